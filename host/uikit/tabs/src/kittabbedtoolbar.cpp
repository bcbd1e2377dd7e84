// The tabbed toolbar: toolbars as the tabs of one tab window, sized to the
// largest of them.
#include <win/assert.h>

#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitstartup.h"
#include "kittabbedtoolbar.h"
#include "kittabwnd.h"
#include "kittoolbarbutton.h"

// Hosts whole toolbars as pages of one tab window, which is made inside the bar on WM_CREATE and
// deleted on WM_NCDESTROY or in the destructor. A bar can be added once that window exists; before
// that AddTab returns FALSE. Adding ends in RecalcLayout, which sizes the tab window from the
// largest page and has the surrounding frame lay itself out, while CalcFixedLayout reports the tab
// window's size as the bar's own. The drag handlers at the end bring a tab forward while a toolbar
// button is dragged over it.
CKitTabbedToolbar::CKitTabbedToolbar() { SetBorders(0, 0, 0, 0); }

CKitTabbedToolbar::~CKitTabbedToolbar() {
  // Destroyed here, while the object is still of this class, so that its own WindowProc sees
  // WM_NCDESTROY and clears m_pTabWnd; the delete below then gets null.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  delete m_pTabWnd;
}

BOOL CKitTabbedToolbar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, DWORD dwControlBarStyle) {
  if (dwControlBarStyle & BAR_STYLE_FLOAT) dwStyle |= CBRS_GRIPPER;
  // Docked at the top or the bottom only.
  dwStyle &= ~static_cast<DWORD>(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT);
  SetBarStyle(dwStyle & CBRS_ALL);
  SetBarAlignment(dwStyle & CBRS_ALIGN_ANY);
  SetEnabledAlignment(dwStyle & CBRS_ALIGN_ANY);
  return CKitControlBar::Create(globalData.RegisterWindowClass("KitTabbedToolBar"),
                                (dwStyle & 0xFFFF0000) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID,
                                dwControlBarStyle);
}

LRESULT CKitTabbedToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    if (CKitToolBar::WindowProc(message, wParam, lParam) == -1) return -1;
    NV_ASSERT(m_pTabWnd == nullptr, "one tab window");
    CRect client;
    GetClientRect(client);
    m_pTabWnd = new CKitTabWnd;
    if (!m_pTabWnd->Create(CKitBaseTabWnd::STYLE_RAISED, client, this, 101, CKitBaseTabWnd::LOCATION_TOP)) {
      TRACE("Failed to create tab window\n");
      delete m_pTabWnd;
      // Cleared because returning -1 makes Windows destroy the bar, and WM_NCDESTROY deletes the
      // pointer again.
      m_pTabWnd = nullptr;
      return -1;
    }
    m_pTabWnd->AutoDestroyWindow(FALSE);
    m_pTabWnd->HideSingleTab(FALSE);
    m_pTabWnd->m_bEnableWrapper = FALSE;
    m_pTabWnd->EnableTabSwap(FALSE);
    return 0;
  }
  if (message == KITM_ONCHANGE_ACTIVE_TAB) return 0;
  if (message == WM_NCDESTROY) {
    const LRESULT result = CKitToolBar::WindowProc(message, wParam, lParam);
    delete m_pTabWnd;
    m_pTabWnd = nullptr;
    return result;
  }
  return CKitToolBar::WindowProc(message, wParam, lParam);
}

BOOL CKitTabbedToolbar::AddTab(CKitControlBar* pNewBar, BOOL bVisible, BOOL bSetActive, BOOL bDetachable) {
  if (m_pTabWnd == nullptr || pNewBar == nullptr) return FALSE;
  // The tab window becomes the parent, but the frame around this bar becomes the owner.
  pNewBar->SetParent(m_pTabWnd);
  pNewBar->SetOwner(KitGetParentFrame(this));
  pNewBar->SetBarStyle(pNewBar->GetBarStyle() & ~CBRS_GRIPPER);
  CString label;
  pNewBar->GetWindowText(label);
  m_pTabWnd->AddTab(pNewBar, label, (UINT)-1, bDetachable);
  // The new tab is taken to be the last one, so with three tabs its index is 2.
  const int index = m_pTabWnd->GetTabsNum() - 1;
  if (bSetActive) m_pTabWnd->SetActiveTab(index);
  m_pTabWnd->ShowTab(index, bVisible, TRUE, FALSE);
  RecalcLayout();
  return TRUE;
}

void CKitTabbedToolbar::RecalcLayout() {
  if (m_pTabWnd != nullptr && m_pTabWnd->GetSafeHwnd() != nullptr) {
    const CSize largest = m_pTabWnd->GetMaxWindowSize();
    const int border = m_pTabWnd->GetTabBorderSize();
    const int strip = m_pTabWnd->GetTabsHeight();
    CRect old;
    m_pTabWnd->GetWindowRect(old);
    // For a largest page of 200 x 26, a border of 1 and a strip of 20, the tab window becomes 202
    // wide and 20 + 26 + 2 + 2 = 50 high. If it was 150 wide before, the bar is stretched by 52.
    const int width = largest.cx + 2 * border;
    m_pTabWnd->SetWindowPos(nullptr, 0, 0, width, strip + largest.cy + 2 * border + 2, SWP_NOACTIVATE | SWP_NOZORDER);
    m_pTabWnd->RecalcLayout();
    HDWP none = nullptr;
    StretchBar(width - old.Width(), none);
    // A floating bar lays out its mini frame, a docked one the parent frame.
    if (CWnd* mini = GetParentMiniFrame(TRUE))
      static_cast<CKitMiniFrameWnd*>(mini)->RecalcLayout();
    else if (CFrameWnd* frame = KitGetParentFrame(this))
      frame->RecalcLayout();
  }
  CKitToolBar::RecalcLayout();
}

CSize CKitTabbedToolbar::CalcFixedLayout(BOOL, BOOL) {
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, TRUE);
  CSize size(0, 0);
  if (m_pTabWnd != nullptr && m_pTabWnd->GetSafeHwnd() != nullptr) {
    CRect rect;
    m_pTabWnd->GetWindowRect(rect);
    size = rect.Size();
  }
  // The inside of an empty rectangle has a negative size, so subtracting it adds the borders: with
  // 2 taken off each side the width is -4, and 202 becomes 206.
  return CSize(size.cx - inside.Width(), size.cy - inside.Height());
}

// ----------------------------------------------- buttons dragged over tabs

DROPEFFECT CKitTabWnd::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitTabWnd::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (GetSafeHwnd() == nullptr || !GetParent()->IsKindOf(RUNTIME_CLASS(CKitTabbedToolbar))) return DROPEFFECT_NONE;
  // Made only to see that it is a button.
  CKitToolbarButton* button = CKitToolbarButton::CreateFromOleData(pDataObject);
  if (button == nullptr) return DROPEFFECT_NONE;
  delete button;
  const int under = GetTabFromPoint(point);
  if (under < 0) return DROPEFFECT_NONE;
  if (under != m_iActiveTab) SetActiveTab(under);
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}
