// Auto-hide: panes pinned away to a button on their side's strip, the strip
// and its toolbars, the buttons, the slide animation and the hide check, and
// the dock manager's services that place auto-hidden panes and hide whole
// groups of bars (print preview, all bars, a minimized frame).
#include <algorithm>
#include <cstdlib>

#include "kitautohide.h"
#include "kitbarcontainer.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitmemdc.h"
#include "kitmultiminiframewnd.h"
#include "kitdockinglinks.h"
#include "kitslider.h"
#include "kittabhost.h"
#include <win/assert.h>
#include "kitvisualmanager.h"
#include "kitdockinglook.h"


// Pixels a strip is thicker than its toolbars. DockControlBar adds them when it makes the row and
// CalcSize takes them off the row's thickness again, so a toolbar 22 high gives a row of 24 and
// its buttons stay 22.
int CKitAutoHideDockBar::m_nExtraSpace = 2;
// The class AddBarButton creates its buttons from. It must be CKitAutoHideButton or derive from it
// and be creatable at run time; with null or another class AddBarButton returns null and the pane
// gets no button.
CRuntimeClass* CKitAutoHideToolBar::m_pAutoHideButtonRTC = RUNTIME_CLASS(CKitAutoHideButton);
// Milliseconds between the first mouse move over a button and the check that slides its pane out.
// Further moves do not start the wait again.
int CKitAutoHideToolBar::m_nShowAHWndDelay = 400;
int CKitAutoHideButton::m_nEdge = 1;
int CKitAutoHideButton::m_nInset = 2;
// Space between icon and title along the strip. OnDraw also uses it as the height of the small
// rectangle that anchors a vertical title.
int CKitAutoHideButton::m_nIconGap = 10;
// Extra length of a button whose pane has no small icon, on top of m_nInset.
int CKitAutoHideButton::m_nNoIconExtra = 20;
// Number of steps an animated slide is divided into: a pane 200 wide moves 200 / 12 = 16 pixels a
// step. The rounding means a few pixels can remain after the twelfth step, which a further step
// covers.
int CKitDockingControlBar::m_nSlideSteps = 12;
int CKitDockingControlBar::m_nSlideDelay = 1;
int CKitDockingControlBar::m_nAutoHideCheckDelay = 700;
// Read by HideBarsInList while all bars are being hidden: TRUE takes docking panes, strips,
// sliders and floating frames along, FALSE leaves those four on screen. Print preview hides them
// whatever it says.
BOOL CKitDockManager::m_bHideDockingBarsToo = TRUE;

namespace {

// The manager is found through the frame the bar docks in, not kept in the bar, so the callers
// test the result for null.
CKitDockManager* ManagerOf(const CKitBaseControlBar* bar) {
  return globalUtils.GetDockManager(bar->GetDockSiteFrameWnd());
}

// FALSE for a null window or one without a handle, so a missing dock site counts as left to right.
BOOL IsRtl(const CWnd* wnd) { return wnd != nullptr && wnd->GetSafeHwnd() && (wnd->GetExStyle() & WS_EX_LAYOUTRTL); }

// Screen coordinates. A null or windowless argument gives an empty rectangle, which lets callers
// pass a slider that may not exist.
CRect WindowRectOf(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd != nullptr && wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

// Asks the window for its small icon. The handle still belongs to the window, so callers draw it
// and must not destroy it; null means the button is laid out without an icon.
HICON SmallIconOf(CWnd* wnd) {
  return wnd != nullptr && wnd->GetSafeHwnd() ? reinterpret_cast<HICON>(wnd->SendMessage(WM_GETICON, ICON_SMALL))
                                              : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the strip

BOOL CKitAutoHideDockBar::DockControlBar(CKitControlBar* pBar, int nDockMethod, LPCRECT lpRect) {
  // The strip keeps its toolbars in one row: the first toolbar makes it and later ones join the
  // row at the head of the list. FALSE means the bar was not accepted or the row could not be
  // made.
  if (!CanAcceptBar(pBar)) return FALSE;
  const CSize size = pBar->CalcFixedLayout(FALSE, IsHorizontal());
  const int thickness = (IsHorizontal() ? size.cy : size.cx) + m_nExtraSpace;
  // Docking a toolbar that is already here succeeds without adding it to the row a second time.
  if (m_lstControlBars.Find(pBar) != nullptr) return TRUE;
  CKitDockBarRow* row = m_lstDockBarRows.IsEmpty() ? nullptr : static_cast<CKitDockBarRow*>(m_lstDockBarRows.GetHead());
  if (row == nullptr) {
    row = AddRow(nullptr, thickness);
    if (row == nullptr) return FALSE;
    const DWORD side = GetCurrentAlignment();
    row->SetExtraThickness(m_nExtraSpace, side == CBRS_ALIGN_RIGHT || side == CBRS_ALIGN_BOTTOM);
  }
  pBar->AttachToDockBar(this, nDockMethod);
  // The row counts hidden bars just for this one add; the flag is cleared at once so that later
  // layouts of the row run without it.
  row->m_bCountHidden = TRUE;
  row->AddControlBar(pBar, DOCK_TO_RECT, lpRect, TRUE);
  row->m_bCountHidden = FALSE;
  ShowWindow(SW_SHOW);
  m_lstControlBars.AddTail(pBar);
  AdjustFrameLayout();
  // Measured after AdjustFrameLayout, which may have given the strip a new size.
  CRect client;
  GetClientRect(client);
  RefitRows(client);
  return TRUE;
}

LRESULT CKitAutoHideDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CKitDockBar::WindowProc(message, wParam, lParam);
  // Painted here, not in an erase: a paint without one would leave on the
  // strip whatever lay there before it.
  CPaintDC dc(this);
  // The background is composed in memory and reaches the screen in one go, which avoids flicker.
  CKitMemDC memDC(dc, this);
  CRect client;
  GetClientRect(client);
  CKitDockingLook::GetInstance()->OnFillBarBackground(&memDC.GetDC(), this, client, client);
  return 0;
}

// The rectangle is ignored: toolbars are placed one after the other from the strip's start offset
// plus the margin. With an offset of 24 and a margin of 4 the first toolbar starts at 28. Callers
// may therefore pass an empty rectangle, as CKitAutoHideToolBar::SetActiveInGroup does.
void CKitAutoHideDockBar::RefitRows(CRect /*rectNewClientArea*/) {
  if (m_lstDockBarRows.IsEmpty()) return;
  auto* row = static_cast<CKitDockBarRow*>(m_lstDockBarRows.GetHead());
  row->PlaceBarsInSequence(m_nOffsetStart + globalData.nAutoHideButtonMargin, globalData.nAutoHideButtonSpacing);
  // Where buttons overlap, moving one uncovers parts of its neighbours, so the whole row is drawn
  // again.
  if (CKitVisualManager::GetInstance()->HasOverlappedAutoHideButtons()) row->RedrawControlBars();
}

// The strip's window rectangle in screen coordinates, shortened at both ends by the corner offsets
// that UpdateAutoHideDockBarOffsets sets. The trimming runs along the strip's length; its
// thickness is untouched.
void CKitAutoHideDockBar::GetAlignRect(CRect& rect) const {
  GetWindowRect(rect);
  if (IsHorizontal()) {
    rect.left += m_nOffsetStart;
    rect.right -= m_nOffsetEnd;
  } else {
    rect.top += m_nOffsetStart;
    rect.bottom -= m_nOffsetEnd;
  }
}

// Brings the panes of one toolbar group back to their docked places, or of every group on the
// strip when the argument is null.
void CKitAutoHideDockBar::UnSetAutoHideMode(CKitAutoHideToolBar* pFirstToolBarInGroup) {
  if (pFirstToolBarInGroup == nullptr) {
    // The group starts are collected before anything is restored, because restoring takes toolbars
    // off the strip and would change m_lstControlBars under the loop.
    CObList starts(10);
    for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
      auto* bar = static_cast<CKitControlBar*>(m_lstControlBars.GetNext(pos));
      if (bar->m_bGroupStart) starts.AddTail(bar);
    }
    for (POSITION pos = starts.GetHeadPosition(); pos != nullptr;)
      UnSetAutoHideMode(static_cast<CKitAutoHideToolBar*>(starts.GetNext(pos)));
    return;
  }
  CKitDockBarRow* row = FindRowByBar(pFirstToolBarInGroup);
  CObList group(10);
  if (row != nullptr) row->GetGroupBars(pFirstToolBarInGroup, group);
  // A toolbar the row finds no group for is restored by itself, its panes docking independently.
  if (group.IsEmpty()) {
    pFirstToolBarInGroup->UnSetAutoHideMode(nullptr);
    return;
  }
  CKitDockingControlBar* first = nullptr;
  for (POSITION pos = group.GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = static_cast<CKitAutoHideToolBar*>(group.GetNext(pos));
    if (first == nullptr) {
      // The first pane must be read before its toolbar is restored: that removes the toolbar's
      // buttons and may delete the toolbar. This pane docks on its own, and the panes of the
      // remaining toolbars become tabs of it.
      first = toolbar->GetFirstBar();
      toolbar->UnSetAutoHideMode(nullptr);
    } else {
      toolbar->UnSetAutoHideMode(first);
    }
  }
}

// ---------------------------------------------------------------- the toolbar

CKitAutoHideToolBar::~CKitAutoHideToolBar() {
  // The timer can be stopped only while the window exists. When the window went first,
  // WM_NCDESTROY has already stopped the timer and zeroed the id.
  if (m_nDisplayAHWndTimerID != 0 && GetSafeHwnd()) KillTimer(m_nDisplayAHWndTimerID);
  CleanUpButtons();
}

// Deletes the buttons, which the toolbar owns; a pane merely points to its button and toolbar.
void CKitAutoHideToolBar::CleanUpButtons() {
  while (!m_lstAutoHideButtons.IsEmpty()) {
    auto* button = static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.RemoveHead());
    // A pane still pinned here (its frame destroys this bar first) must not
    // keep the toolbar or the button once they are gone.
    CKitDockingControlBar* pane = button->GetAutoHideWindow();
    // A pane that has meanwhile been given another toolbar keeps its new links.
    if (pane != nullptr && pane->GetAutoHideToolBar() == this) pane->SetAutoHideParents(nullptr, nullptr);
    delete button;
  }
  m_pHighlightedButton = nullptr;
}

// Makes the button for a pane, links the pane to it and appends it to the list. Null is returned
// for a null pane, an unsuitable button class or a failed Create, and then nothing is added.
CKitAutoHideButton* CKitAutoHideToolBar::AddBarButton(CKitDockingControlBar* pBar, DWORD dwAlignment) {
  if (pBar == nullptr || !pBar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) return nullptr;
  CObject* made = m_pAutoHideButtonRTC != nullptr ? m_pAutoHideButtonRTC->CreateObject() : nullptr;
  if (made == nullptr || !made->IsKindOf(RUNTIME_CLASS(CKitAutoHideButton))) {
    delete made;
    return nullptr;
  }
  auto* button = static_cast<CKitAutoHideButton*>(made);
  if (!button->Create(this, pBar, dwAlignment)) {
    delete button;
    return nullptr;
  }
  // The toolbar is created with an empty rectangle, so the first button gives it its size: 0 x 0
  // plus a button of 80 x 22 makes 80 x 22. CalcFixedLayout answers with the window's size, and
  // DockControlBar takes the strip's thickness from that. Later buttons are accounted for in
  // CalcLayoutForLength.
  if (m_lstAutoHideButtons.IsEmpty() && GetSafeHwnd()) {
    CRect window;
    GetWindowRect(window);
    window.right += button->GetSize().cx;
    window.bottom += button->GetSize().cy;
    CWnd::SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER);
  }
  m_lstAutoHideButtons.AddTail(button);
  return button;
}

// Deletes the pane's button, and with the last button takes the toolbar off its strip and destroys
// it. For a toolbar with m_bAutoDelete set the object is gone on return, so a caller must not use
// it again without knowing that buttons remain. FALSE when the pane has no button here.
BOOL CKitAutoHideToolBar::RemoveBarButton(CKitDockingControlBar* pBar) {
  if (m_nDisplayAHWndTimerID != 0) {
    KillTimer(m_nDisplayAHWndTimerID);
    m_nDisplayAHWndTimerID = 0;
  }
  CKitAutoHideButton* button = ButtonByBar(pBar);
  if (button == nullptr) return FALSE;
  if (m_pHighlightedButton == button) m_pHighlightedButton = nullptr;
  m_lstAutoHideButtons.RemoveAt(m_lstAutoHideButtons.Find(button));
  delete button;
  if (m_lstAutoHideButtons.IsEmpty()) {
    if (CKitDockBar* strip = m_pParentDockBar) {
      strip->RemoveControlBar(this);
      // The link to the strip is cut before the window is destroyed, and the strip closes the gap
      // and gives back the space while it is still at hand.
      m_pParentDockBar = nullptr;
      CRect client;
      strip->GetClientRect(client);
      strip->RefitRows(client);
      strip->AdjustFrameLayout();
    }
    // PostNcDestroy may delete this object during the call, so nothing after it may touch a
    // member.
    DestroyWindow();
  }
  return TRUE;
}

// Shows or hides the button without removing it. With bDelay the toolbar's own visibility is left
// as it is until UpdateVisibleState runs, which suits changing several buttons in a row.
BOOL CKitAutoHideToolBar::ShowBarButton(CKitDockingControlBar* pBar, BOOL bShow, BOOL bDelay) {
  CKitAutoHideButton* button = ButtonByBar(pBar);
  if (button == nullptr) return FALSE;
  button->SetVisible(bShow);
  if (!bDelay) UpdateVisibleState();
  return TRUE;
}

// The toolbar follows its buttons: it is shown when at least one is visible and hidden when none
// is. A toolbar that is already on screen is not shown again, and one without a strip is left
// alone.
void CKitAutoHideToolBar::UpdateVisibleState() {
  const int visible = GetVisibleButtonCount();
  if (m_pParentDockBar == nullptr) return;
  if (visible > 0 && !IsWindowVisible())
    m_pParentDockBar->ShowControlBar(this, TRUE, FALSE, TRUE);
  else if (visible == 0)
    m_pParentDockBar->ShowControlBar(this, FALSE, FALSE, FALSE);
}

int CKitAutoHideToolBar::GetVisibleButtonCount() const {
  int count = 0;
  for (POSITION pos = m_lstAutoHideButtons.GetHeadPosition(); pos != nullptr;)
    if (static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetNext(pos))->IsVisible()) ++count;
  return count;
}

CKitAutoHideButton* CKitAutoHideToolBar::ButtonByBar(const CKitDockingControlBar* pBar) const {
  for (POSITION pos = m_lstAutoHideButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetNext(pos));
    if (button->GetAutoHideWindow() == pBar) return button;
  }
  return nullptr;
}

// The point is in the toolbar's client coordinates, and so are the button rectangles once WM_PAINT
// has shifted them into place. The first pass looks just at active buttons because the active one
// is painted last and lies on top where buttons overlap; the second takes the first visible hit.
CKitAutoHideButton* CKitAutoHideToolBar::ButtonFromPoint(CPoint pt) const {
  for (int pass = 0; pass < 2; ++pass) {
    for (POSITION pos = m_lstAutoHideButtons.GetHeadPosition(); pos != nullptr;) {
      auto* button = static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetNext(pos));
      if (!button->IsVisible() || (pass == 0 && !button->IsActive())) continue;
      if (button->GetRect().PtInRect(pt)) return button;
    }
  }
  return nullptr;
}

CKitDockingControlBar* CKitAutoHideToolBar::GetFirstBar() const {
  return m_lstAutoHideButtons.IsEmpty()
             ? nullptr
             : static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetHead())->GetAutoHideWindow();
}

void CKitAutoHideToolBar::UnSetAutoHideMode(CKitDockingControlBar* pFirstBarInGroup) {
  // Each pane removes its own button; the last one takes the toolbar away.
  CObList buttons(10);
  // The loop runs over a copy, as each restored pane deletes its button from m_lstAutoHideButtons.
  // After the last one the toolbar itself may be deleted, so the loop uses no member once the copy
  // is made.
  buttons.AddTail(&m_lstAutoHideButtons);
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitAutoHideButton*>(buttons.GetNext(pos))->RestoreDocked(pFirstBarInGroup);
}

// Adds up the button lengths along the strip and takes the largest thickness across it: horizontal
// buttons of 80 x 22 and 60 x 24 give 140 x 24. The window is resized to the result, which
// CalcFixedLayout then reports. Both parameters are ignored.
CSize CKitAutoHideToolBar::CalcLayoutForLength(int /*nLength*/, DWORD /*dwMode*/) {
  if (m_lstAutoHideButtons.IsEmpty()) return CSize(0, 0);
  // The buttons lie one after the other along the strip.
  CSize size(0, 0);
  BOOL horizontal = TRUE;
  for (POSITION pos = m_lstAutoHideButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetNext(pos));
    const CSize one = button->CalcSize();
    horizontal = button->IsHorizontal();
    if (horizontal) {
      size.cx += one.cx;
      size.cy = std::max(size.cy, one.cy);
    } else {
      size.cy += one.cy;
      size.cx = std::max(size.cx, one.cx);
    }
  }
  if (GetSafeHwnd()) CWnd::SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  return size;
}

// Reports the size the window has now and computes nothing, so the window must have been sized by
// AddBarButton or CalcLayoutForLength before the strip asks.
CSize CKitAutoHideToolBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL /*bHorz*/) {
  CRect window = WindowRectOf(this);
  return window.Size();
}

// Keeps one toolbar of a group active: turning this one on turns its neighbours off. Those calls
// pass FALSE and return early, so they do not spread further.
void CKitAutoHideToolBar::SetActiveInGroup(BOOL bActive) {
  CKitControlBar::SetActiveInGroup(bActive);
  if (!bActive || m_pDockBarRow == nullptr) return;
  CObList group(10);
  m_pDockBarRow->GetGroupBars(this, group);
  for (POSITION pos = group.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitControlBar*>(group.GetNext(pos));
    if (bar != this) bar->SetActiveInGroup(FALSE);
  }
  // A button's length can depend on being active (m_bTextOnActiveOnly), so the toolbars are placed
  // anew. The strip ignores the rectangle.
  if (m_pParentDockBar != nullptr) m_pParentDockBar->RefitRows(CRect(0, 0, 0, 0));
}

LRESULT CKitAutoHideToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep coordinates left of or above the client area negative. The value has a
  // meaning for the mouse messages alone; the timer case asks for the cursor instead.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  switch (message) {
    case WM_PAINT: {
      CPaintDC paint(this);
      CKitMemDC memDC(paint, this);
      CDC& dc = memDC.GetDC();
      CRect client;
      GetClientRect(client);
      CKitDockingLook::GetInstance()->OnFillBarBackground(&dc, this, client, client);
      // The buttons lie one after the other; the active one is drawn last.
      CKitAutoHideButton* active = nullptr;
      CPoint origin(0, 0);
      for (POSITION pos = m_lstAutoHideButtons.GetHeadPosition(); pos != nullptr;) {
        auto* button = static_cast<CKitAutoHideButton*>(m_lstAutoHideButtons.GetNext(pos));
        if (!button->IsVisible()) continue;
        if (button->IsActive()) {
          active = button;
          continue;
        }
        // Each button draws itself at (0, 0), so the origin is moved to its place. OnDraw resets
        // m_rect to (0, 0), and the offset afterwards turns it into the client rectangle that
        // ButtonFromPoint tests. With buttons 80 and 60 wide the second one gets a left edge of
        // 80.
        dc.SetViewportOrg(origin);
        button->OnDraw(&dc);
        button->m_rect.OffsetRect(origin);
        origin += button->IsHorizontal() ? CPoint(button->GetSize().cx, 0) : CPoint(0, button->GetSize().cy);
      }
      if (active != nullptr) {
        dc.SetViewportOrg(origin);
        active->OnDraw(&dc);
        active->m_rect.OffsetRect(origin);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      CKitAutoHideButton* button = ButtonFromPoint(point);
      // The wait starts once: while m_bReadyToDisplayAHWnd is set, more moves change nothing. It
      // does not start for a pane whose window is already on screen.
      if (button == nullptr || m_bReadyToDisplayAHWnd || button->GetAutoHideWindow() == nullptr ||
          button->GetAutoHideWindow()->IsWindowVisible())
        break;
      m_bReadyToDisplayAHWnd = TRUE;
      if (m_nDisplayAHWndTimerID != 0) KillTimer(m_nDisplayAHWndTimerID);
      m_nDisplayAHWndTimerID = SetTimer(TIMER_DISPLAY, static_cast<UINT>(m_nShowAHWndDelay), nullptr);
      break;
    }
    case WM_TIMER:
      if (wParam == TIMER_DISPLAY) {
        // The cursor is read when the wait ends, so moving off the buttons cancels the slide and
        // moving to another button slides out that one's pane.
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        CKitAutoHideButton* button = ButtonFromPoint(cursor);
        // The timer serves one wait. It is stopped and the ready flag cleared whether or not a
        // pane slides out, so that the next mouse move can start a new wait.
        KillTimer(m_nDisplayAHWndTimerID);
        m_nDisplayAHWndTimerID = 0;
        const BOOL ready = m_bReadyToDisplayAHWnd;
        m_bReadyToDisplayAHWnd = FALSE;
        if (button != nullptr && ready && button->GetAutoHideWindow() != nullptr &&
            !button->GetAutoHideWindow()->IsWindowVisible())
          button->SlideBar(TRUE);
      }
      break;
    case WM_LBUTTONDOWN:
      if (CKitAutoHideButton* button = ButtonFromPoint(point); button != nullptr && button->GetAutoHideWindow())
        button->GetAutoHideWindow()->SetFocus();
      break;
    case WM_NCDESTROY:
      // The last point where the window handle is valid. Zeroing the id keeps the destructor from
      // stopping the timer again.
      if (m_nDisplayAHWndTimerID != 0) KillTimer(m_nDisplayAHWndTimerID);
      m_nDisplayAHWndTimerID = 0;
      break;
    default:
      break;
  }
  return CKitControlBar::WindowProc(message, wParam, lParam);
}

void CKitAutoHideToolBar::PostNcDestroy() {
  // Toolbars made by AddAutoHideBar delete themselves with their window; others stay with whoever
  // created them.
  if (m_bAutoDelete) delete this;
}

// ---------------------------------------------------------------- the button

BOOL CKitAutoHideButton::Create(CKitAutoHideToolBar* pParentBar, CKitDockingControlBar* pAutoHideWnd,
                                DWORD dwAlignment) {
  // Ties button, toolbar and pane together. At least one side bit is required, because the side
  // decides the direction of the layout and which border is left out; other style bits are masked
  // off.
  NV_ASSERT((dwAlignment & CBRS_ALIGN_ANY) != 0 && pAutoHideWnd != nullptr, "a button stands for a pane on a side");
  if ((dwAlignment & CBRS_ALIGN_ANY) == 0 || pAutoHideWnd == nullptr) return FALSE;
  m_pParentBar = pParentBar;
  m_pAutoHideWindow = pAutoHideWnd;
  m_dwAlignment = dwAlignment & CBRS_ALIGN_ANY;
  pAutoHideWnd->SetAutoHideParents(pParentBar, this);
  // CalcSize reads the pane, the toolbar and the side, so it comes after they are set.
  m_rect = CRect(CPoint(0, 0), CalcSize());
  m_bVisible = TRUE;
  return TRUE;
}

// Hands the button to another pane, as ReplaceControlBar does. The pane it stood for before is not
// told, so the caller clears that pane's links first.
void CKitAutoHideButton::AttachBar(CKitDockingControlBar* pBar) {
  m_pAutoHideWindow = pBar;
  if (pBar != nullptr) pBar->SetAutoHideParents(m_pParentBar, this);
}

// The title's size as it lies on the strip, including m_nInset in both directions. Zero when pane
// or toolbar is missing, the pane has no window or the title is empty.
CSize CKitAutoHideButton::MeasureText() const {
  if (m_pAutoHideWindow == nullptr || m_pParentBar == nullptr || !m_pAutoHideWindow->GetSafeHwnd()) return CSize(0, 0);
  CString text;
  m_pAutoHideWindow->GetWindowText(text);
  CSize size(0, 0);
  if (!text.IsEmpty() && m_pParentBar->GetSafeHwnd()) {
    CWindowDC dc(m_pParentBar);
    CFont* old = dc.SelectObject(IsHorizontal() ? &globalData.fontRegular : &globalData.fontVert);
    size = dc.GetTextExtent(text);
    dc.SelectObject(old);
    size += CSize(m_nInset, m_nInset);
    // The extent is measured along the text, so a side strip swaps it: a title of 60 x 14 becomes
    // 62 x 16 with the inset and 16 x 62 on the left or right.
    if (!IsHorizontal()) std::swap(size.cx, size.cy);
  }
  // An inactive button that shows its title only when active gives up the title's length but keeps
  // its thickness, so the strip does not grow or shrink as buttons are activated.
  if (!IsActiveInGroup() && m_bTextOnActiveOnly) (IsHorizontal() ? size.cx : size.cy) = 0;
  return size;
}

// Inset and edges give a base of 2 + 2 * 1 = 4 in both directions. On a horizontal strip, an icon
// of 16 x 16 and a title of 62 x 16 make the length 4 + 16 + 62 + (10 + 16) = 108 and the
// thickness 20. The icon alone gives 4 + 16 + 3 = 23, and the title alone 4 + 62 + 22 = 88.
CSize CKitAutoHideButton::CalcSize() const {
  CSize size(m_nInset + 2 * m_nEdge, m_nInset + 2 * m_nEdge);
  if (m_pAutoHideWindow == nullptr) return size;
  const HICON icon = SmallIconOf(m_pAutoHideWindow);
  const CSize text = MeasureText();
  const CSize iconSize = icon != nullptr ? globalData.sizeSmallIcon : CSize(0, 0);
  const BOOL horz = IsHorizontal();
  const int textAlong = horz ? text.cx : text.cy;
  int extra = 0;
  if (icon != nullptr && textAlong > 0)
    extra = m_nIconGap + (horz ? iconSize.cx : iconSize.cy);
  else if (icon != nullptr)
    extra = m_nInset + 1;
  else
    extra = m_nInset + m_nNoIconExtra;
  if (horz) {
    size.cx += iconSize.cx + text.cx + extra;
    size.cy += std::max(text.cy, iconSize.cy);
  } else {
    size.cx += std::max(text.cx, iconSize.cx);
    size.cy += iconSize.cy + text.cy + extra;
  }
  // Once the toolbar is in a row, a button is at least as thick as the row less the strip's extra
  // space, so buttons with and without icons line up.
  if (m_pParentBar != nullptr && m_pParentBar->GetDockBarRow() != nullptr) {
    CKitDockBarRow* row = m_pParentBar->GetDockBarRow();
    const int thickness = row->GetMaxBarThickness(TRUE) - CKitAutoHideDockBar::m_nExtraSpace;
    (horz ? size.cy : size.cx) = std::max(static_cast<int>(horz ? size.cy : size.cx), thickness);
  }
  return size;
}

void CKitAutoHideButton::FillBackground(CDC* pDC, CRect rect) {
  CKitDockingLook::GetInstance()->OnFillAutoHideButtonBackground(pDC, rect, this);
}

void CKitAutoHideButton::DrawBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize) {
  CKitDockingLook::GetInstance()->OnDrawAutoHideButtonBorder(pDC, rectBounds, rectBorderSize, this);
}

// Draws at the origin the caller has set on the DC and recomputes m_rect from (0, 0); the caller
// has to shift m_rect to the button's place afterwards.
void CKitAutoHideButton::OnDraw(CDC* pDC) {
  m_rect = CRect(CPoint(0, 0), CalcSize());
  // The side turned to the frame's outer edge gets no border: the top one here, for a strip at the
  // top, and the matching one in each case below.
  CRect border(m_nEdge, 0, m_nEdge, m_nEdge);
  switch (m_dwAlignment) {
    case CBRS_ALIGN_LEFT:
      border = CRect(0, m_nEdge, m_nEdge, m_nEdge);
      break;
    case CBRS_ALIGN_RIGHT:
      border = CRect(m_nEdge, m_nEdge, 0, m_nEdge);
      break;
    case CBRS_ALIGN_BOTTOM:
      border = CRect(m_nEdge, m_nEdge, m_nEdge, 0);
      break;
    default:
      break;
  }
  FillBackground(pDC, m_rect);
  DrawBorder(pDC, m_rect, border);
  if (m_pAutoHideWindow == nullptr) return;
  CRect content(m_rect.left + border.left, m_rect.top + border.top, m_rect.right - border.right,
                m_rect.bottom - border.bottom);
  content.DeflateRect(m_nInset, m_nInset);
  const BOOL horz = IsHorizontal();
  const HICON icon = SmallIconOf(m_pAutoHideWindow);
  const CSize iconSize = globalData.sizeSmallIcon;
  // Without an icon the title starts m_nInset further in. With one, the icon is centred across the
  // strip (a height of 20 and an icon of 16 leave 2 above it) and the title starts m_nIconGap
  // after it.
  if (icon == nullptr) {
    (horz ? content.left : content.top) += m_nInset;
  } else {
    const CPoint at = horz ? CPoint(content.left, content.top + (content.Height() - iconSize.cy) / 2)
                           : CPoint(content.left + (content.Width() - iconSize.cx) / 2, content.top);
    ::DrawIconEx(pDC->GetSafeHdc(), at.x, at.y, icon, iconSize.cx, iconSize.cy, 0, nullptr, DI_NORMAL);
    (horz ? content.left : content.top) += (horz ? iconSize.cx : iconSize.cy) + m_nIconGap;
  }
  CString text;
  m_pAutoHideWindow->GetWindowText(text);
  // A button without an icon shows its title even when inactive, as nothing else would tell which
  // pane it stands for.
  if (text.IsEmpty() || !(IsActiveInGroup() || icon == nullptr || !m_bTextOnActiveOnly)) return;
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  CFont* old = pDC->SelectObject(horz ? &globalData.fontRegular : &globalData.fontVert);
  pDC->SetTextColor(CKitDockingLook::GetInstance()->GetAutoHideButtonTextColor(this));
  if (horz) {
    pDC->DrawText(text, content, DT_SINGLELINE | DT_VCENTER);
  } else {
    TEXTMETRIC tm;
    pDC->GetTextMetrics(&tm);
    CRect vertical = content;
    // This rectangle merely anchors the rotated title; it is far shorter than the text, and
    // DT_NOCLIP lets the title run on down the strip. For a content width of 16 and a font height
    // of 13 its left edge is (16 - 13 + 1) / 2 = 2 pixels from the right.
    vertical.left = content.right - (content.Width() - tm.tmHeight + 1) / 2;
    vertical.bottom = content.top + m_nIconGap;
    pDC->DrawText(text, vertical, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  }
  pDC->SelectObject(old);
  pDC->SetBkMode(oldMode);
}

// Starts a slide only when the pane is not already in the wanted state, but sets the toolbar's
// active state in either case.
void CKitAutoHideButton::SlideBar(BOOL bShow) {
  if (m_pAutoHideWindow == nullptr) return;
  const BOOL shown = m_pAutoHideWindow->IsWindowVisible();
  if ((!shown && bShow) || (shown && !bShow)) m_pAutoHideWindow->Slide(bShow, TRUE);
  if (m_pParentBar != nullptr) m_pParentBar->SetActiveInGroup(bShow);
}

void CKitAutoHideButton::RestoreDocked(CKitDockingControlBar* pFirstBarInGroup) {
  // RestoreFromAutoHide makes the toolbar delete this button, so no member may be used after the
  // call.
  if (m_pAutoHideWindow != nullptr) m_pAutoHideWindow->RestoreFromAutoHide(pFirstBarInGroup);
}

// ---------------------------------------------------------------- the pane

BOOL CKitDockingControlBar::IsVisible() const {
  // An auto-hidden pane counts as not visible even while it is slid out. Code that needs to know
  // whether its window is on screen asks IsWindowVisible or the WS_VISIBLE style.
  return m_bAutoHideMode ? FALSE : CKitControlBar::IsVisible();
}

BOOL CKitDockingControlBar::CanAutoHide() const {
  // A pane can be pinned away only if it has a default slider on a side where EnableAutoHideBars
  // has made a strip. For a floating pane the parent that counts is the parent of its mini frame.
  if (!CKitControlBar::CanAutoHide() || !GetSafeHwnd()) return FALSE;
  CWnd* parent = GetParent();
  if (CWnd* mini = GetParentMiniFrame(TRUE)) parent = mini->GetParent();
  if (parent == nullptr) return FALSE;
  CKitDockManager* manager = ManagerOf(this);
  CKitSlider* slider = GetDefaultSlider();
  return manager != nullptr && slider != nullptr && (slider->GetCurrentAlignment() & manager->m_dwAutoHideSides);
}

void CKitDockingControlBar::ToggleAutoHide() {
  CKitSlider* slider = GetDefaultSlider();
  // The side is the one the pane's slider is on now, and the slide is animated.
  if (CanAutoHide() && slider != nullptr) SetAutoHideMode(!m_bAutoHideMode, slider->GetCurrentAlignment(), nullptr, TRUE);
}

// Turning the mode on undocks the pane, gives it a new slider at the frame's edge, puts a button
// on that side's strip and slides the pane away. The toolbar returned can be passed in with the
// next pane to put its button beside this one. Null means it failed. Turning it off returns the
// toolbar passed in.
CKitAutoHideToolBar* CKitDockingControlBar::SetAutoHideMode(BOOL bMode, DWORD dwAlignment,
                                                            CKitAutoHideToolBar* pCurrAutoHideToolBar,
                                                            BOOL bUseTimer) {
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  // Leaving the mode goes through the strip, so the whole group comes back together and not just
  // this pane.
  if (!bMode) {
    if (m_pAutoHideToolBar != nullptr) {
      if (auto* strip = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, m_pAutoHideToolBar->GetParentDockBar()))
        strip->UnSetAutoHideMode(m_pAutoHideToolBar);
    }
    return pCurrAutoHideToolBar;
  }
  CKitDockManager* manager = ManagerOf(this);
  CFrameWnd* frame = GetDockSiteFrameWnd();
  // A slide must end at one of the four edges.
  if (manager == nullptr || frame == nullptr ||
      (side != CBRS_ALIGN_LEFT && side != CBRS_ALIGN_RIGHT && side != CBRS_ALIGN_TOP && side != CBRS_ALIGN_BOTTOM))
    return nullptr;
  // Set before the pane is moved because Slide and OffsetRectForSlide do nothing without it. Both
  // failure paths below must clear it again before they dock the pane.
  m_bAutoHideMode = TRUE;
  // Taken before undocking, in the frame's client coordinates: it is the area the pane leaves,
  // repainted further down.
  CRect before = WindowRectOf(this);
  frame->ScreenToClient(before);
  // The place must be recorded while the pane is still docked; docking by DOCK_BY_DOUBLE_CLICK,
  // here on failure and later in RestoreFromAutoHide, goes back to it.
  StoreRecentDockInfo();
  UndockControlBar(FALSE);

  CKitSlider* slider = CreateDefaultSlider(side, frame);
  if (slider == nullptr) {
    m_bAutoHideMode = FALSE;
    Dock(this, nullptr, DOCK_BY_DOUBLE_CLICK);
    return nullptr;
  }
  // The slider and both alignments must be in place before AddAutoHideBar, which finds the strip
  // by the pane's alignment and asks the pane for its default slider.
  m_hDefaultSlider = slider->GetSafeHwnd();
  slider->SetAutoHideMode(TRUE);
  slider->AddControlBar(this);
  SetBarAlignment(side);
  slider->SetBarAlignment(side);
  CKitAutoHideToolBar* toolbar = manager->AddAutoHideBar(this, pCurrAutoHideToolBar);
  if (toolbar == nullptr) {
    // No strip on that side: the pane goes back where it was.
    m_bAutoHideMode = FALSE;
    m_hDefaultSlider = nullptr;
    slider->RemoveControlBar(this);
    Dock(this, nullptr, DOCK_BY_DOUBLE_CLICK);
    return nullptr;
  }
  // Pane, slider and the area left behind are painted at once, before the slide starts moving
  // windows over them. A pane that was hidden is shown first, so that the slide below starts from
  // the same state.
  if (GetStyle() & WS_VISIBLE) {
    slider->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    frame->RedrawWindow(before, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  } else {
    ShowWindow(SW_SHOW);
  }
  if (bUseTimer) {
    m_nAutoHideCheckTimer = SetTimer(TIMER_AUTOHIDE_CHECK, static_cast<UINT>(m_nAutoHideCheckDelay), nullptr);
    Slide(FALSE, TRUE);
    // The focus goes to the frame so that it does not stay in a pane that is sliding out of sight.
    frame->SetFocus();
  } else {
    Slide(FALSE, FALSE);
  }
  // Nothing moves; SWP_FRAMECHANGED has the pane's non-client area worked out again now that the
  // mode has changed.
  CWnd::SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_FRAMECHANGED);
  return toolbar;
}

// Takes the pane off the strip and docks it again, on its own or as a tab of pFirstBarInGroup.
// FALSE means docking failed; by then the button, the slider link and the auto-hide state are
// already gone.
BOOL CKitDockingControlBar::RestoreFromAutoHide(CKitDockingControlBar* pFirstBarInGroup) {
  m_bAutoHideMode = FALSE;
  if (m_nAutoHideCheckTimer != 0) KillTimer(m_nAutoHideCheckTimer);
  if (m_nSlideTimer != 0) KillTimer(m_nSlideTimer);
  m_nAutoHideCheckTimer = m_nSlideTimer = 0;
  m_bSliding = FALSE;
  // Read before the button is removed, since removing the last button can delete the toolbar. The
  // pane's own links are cleared first for the same reason.
  const BOOL activate = m_pAutoHideToolBar != nullptr && m_pAutoHideToolBar->m_bGroupActive;
  CKitAutoHideToolBar* toolbar = m_pAutoHideToolBar;
  m_pAutoHideToolBar = nullptr;
  m_pAutoHideButton = nullptr;
  if (toolbar != nullptr) toolbar->RemoveBarButton(this);
  // The slider is looked up before its handle is cleared, as it is still needed to take the pane
  // out.
  CKitSlider* slider = GetDefaultSlider();
  m_hDefaultSlider = nullptr;
  if (slider != nullptr) slider->RemoveControlBar(this);
  if (pFirstBarInGroup == nullptr || pFirstBarInGroup == this) {
    if (!Dock(this, nullptr, DOCK_BY_DOUBLE_CLICK)) return FALSE;
  } else {
    // A pane of a tab group becomes a tab of the group's first again.
    if (AttachToTabWnd(pFirstBarInGroup, DOCK_ON_LOAD, activate, nullptr) == nullptr) return FALSE;
  }
  ShowControlBar(TRUE, FALSE, activate);
  AdjustDockingLayout();
  return TRUE;
}

// Starts an animated slide, or with bUseTimer FALSE hides the pane at once. Any slide or hide
// check still running is stopped first, so two timers never move the pane against each other.
// Nothing happens unless the pane is auto-hidden.
void CKitDockingControlBar::Slide(BOOL bSlideOut, BOOL bUseTimer) {
  if (!m_bAutoHideMode) return;
  if (m_nSlideTimer != 0) KillTimer(m_nSlideTimer);
  m_nSlideTimer = 0;
  if (m_nAutoHideCheckTimer != 0) KillTimer(m_nAutoHideCheckTimer);
  m_nAutoHideCheckTimer = 0;
  CRect window = WindowRectOf(this);
  const BOOL horz = (GetCurrentAlignment() & CBRS_ORIENT_HORZ) != 0;
  CKitSlider* slider = GetDefaultSlider();
  // The whole extent in one step: for the move without a timer, and in a remote session, where
  // many small moves would be slow to send.
  if (!bUseTimer || globalData.bIsRemoteSession) m_nSlideStep = horz ? window.Height() : window.Width();
  // This path goes in and hides, whatever bSlideOut says. The window rectangle is saved first, in
  // screen coordinates.
  if (!bUseTimer) {
    m_rectSaved = window;
    OnSlide(FALSE);
    ShowWindow(SW_HIDE);
    if (slider != nullptr) slider->ShowWindow(SW_HIDE);
    m_bSliding = FALSE;
    return;
  }
  CKitDockManager* manager = ManagerOf(this);
  // Before a pane comes out, the other ones go in, and it is placed with its slider at the frame's
  // edge while still hidden. Showing it before aligning would flash it at its old position.
  if (bSlideOut && manager != nullptr) {
    manager->HideAutoHideBars(this, FALSE);
    if (slider != nullptr) manager->AlignAutoHideBar(slider, FALSE);
    ShowWindow(SW_SHOWNOACTIVATE);
    if (slider != nullptr) slider->ShowWindow(SW_SHOWNOACTIVATE);
  }
  BringWindowToTop();
  if (slider != nullptr) slider->BringWindowToTop();
  // With m_bRaiseBarsOnSlide the manager's bars are raised after the pane, so the pane passes
  // beneath them.
  if (manager != nullptr && m_bRaiseBarsOnSlide) manager->BringBarsToTop(0, TRUE);
  m_nSlideTimer = SetTimer(bSlideOut ? TIMER_SLIDE_OUT : TIMER_SLIDE_IN, static_cast<UINT>(m_nSlideDelay), nullptr);
  // At least one pixel: a pane less than 12 pixels deep would otherwise get a step of 0 and never
  // arrive.
  if (!globalData.bIsRemoteSession) m_nSlideStep = std::max(1, (horz ? window.Height() : window.Width()) / m_nSlideSteps);
  m_bSliding = TRUE;
}

// Moves the rectangle one step away from its strip, or towards it when sliding in. Left and right
// change sign in a right-to-left frame because its client x axis is mirrored: with a step of 16 a
// pane on the left comes out by +16, or by -16 when mirrored.
void CKitDockingControlBar::OffsetRectForSlide(CRect& rect, BOOL bSlideOut, BOOL bRTL) const {
  if (!m_bAutoHideMode) return;
  const int s = m_nSlideStep;
  const int dir = bSlideOut ? 1 : -1;
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_LEFT:
      rect.OffsetRect((bRTL ? -s : s) * dir, 0);
      break;
    case CBRS_ALIGN_RIGHT:
      rect.OffsetRect((bRTL ? s : -s) * dir, 0);
      break;
    case CBRS_ALIGN_TOP:
      rect.OffsetRect(0, s * dir);
      break;
    case CBRS_ALIGN_BOTTOM:
      rect.OffsetRect(0, -s * dir);
      break;
    default:
      break;
  }
}

namespace {

// The auto-hide strip a pane's toolbar sits on, in the dock site's client
// coordinates; empty without one.
CRect StripRect(const CKitDockingControlBar* bar, const CKitAutoHideToolBar* toolbar) {
  CRect strip(0, 0, 0, 0);
  if (toolbar != nullptr && toolbar->GetParentDockBar() != nullptr) {
    toolbar->GetParentDockBar()->GetWindowRect(strip);
    if (CFrameWnd* site = bar->GetDockSiteFrameWnd()) site->ScreenToClient(strip);
  }
  return strip;
}

}  // namespace

// The shift that closes the gap when the last step out has carried the pane past its strip. With a
// strip ending at 24, a pane at 16 that steps by 16 lands at 32 and gets 24 - 32 = -8. Zero while
// the pane still overlaps the strip. The rectangle is in the dock site's client coordinates.
CPoint CKitDockingControlBar::CalcSlideCorrection(const CRect& rect, BOOL bRTL) const {
  const CRect a = StripRect(this, m_pAutoHideToolBar);
  const CRect& r = rect;
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_RIGHT:
      if (!bRTL && a.left > r.right) return CPoint(a.left - r.right, 0);
      if (bRTL && a.right < r.left) return CPoint(a.right - r.left, 0);
      break;
    case CBRS_ALIGN_LEFT:
      if (!bRTL && a.right < r.left) return CPoint(a.right - r.left, 0);
      if (bRTL && r.right < a.left) return CPoint(a.left - r.right, 0);
      break;
    case CBRS_ALIGN_TOP:
      if (a.bottom < r.top) return CPoint(0, a.bottom - r.top);
      break;
    case CBRS_ALIGN_BOTTOM:
      if (r.bottom < a.top) return CPoint(0, a.top - r.bottom);
      break;
    default:
      break;
  }
  return CPoint(0, 0);
}

// Out is finished when the pane has cleared the strip, in when it lies wholly behind the strip's
// inner edge. For a strip on the left ending at 24, that is a left edge of 24 or more going out
// and a right edge of 24 or less going in. A pane no longer auto-hidden answers TRUE, which ends
// the slide.
BOOL CKitDockingControlBar::CheckStopSlideCondition(BOOL bSlideOut) {
  if (!m_bAutoHideMode) return TRUE;
  const BOOL rtl = IsRtl(GetDockSiteFrameWnd());
  const CRect a = StripRect(this, m_pAutoHideToolBar);
  CRect r = WindowRectOf(this);
  if (CFrameWnd* site = GetDockSiteFrameWnd()) site->ScreenToClient(r);
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_BOTTOM:
      return bSlideOut ? a.top >= r.bottom : r.top >= a.top;
    case CBRS_ALIGN_RIGHT:
      if (bSlideOut) return rtl ? r.left >= a.right : a.left >= r.right;
      return rtl ? a.right >= r.right : r.left >= a.left;
    case CBRS_ALIGN_LEFT:
      if (bSlideOut) return rtl ? a.left >= r.right : r.left >= a.right;
      return rtl ? r.left >= a.left : a.right >= r.right;
    case CBRS_ALIGN_TOP:
      return bSlideOut ? r.top >= a.bottom : a.bottom >= r.bottom;
    default:
      return FALSE;
  }
}

// One step of the slide. Pane and slider are moved by the same amounts, so the slider stays on the
// pane's inner edge. FALSE when the pane is not auto-hidden and has no slider.
BOOL CKitDockingControlBar::OnSlide(BOOL bSlideOut) {
  CKitSlider* slider = GetDefaultSlider();
  if (!m_bAutoHideMode && slider == nullptr) return FALSE;
  CFrameWnd* site = GetDockSiteFrameWnd();
  const BOOL rtl = IsRtl(site);
  CRect bar = WindowRectOf(this), edge = WindowRectOf(slider);
  if (site != nullptr) {
    site->ScreenToClient(bar);
    site->ScreenToClient(edge);
  }
  OffsetRectForSlide(bar, bSlideOut, rtl);
  OffsetRectForSlide(edge, bSlideOut, rtl);
  // The correction applies to coming out, where the pane must end flush with the strip; going in,
  // it may pass beneath the strip.
  if (bSlideOut) {
    const CPoint correction = CalcSlideCorrection(bar, rtl);
    bar.OffsetRect(correction);
    edge.OffsetRect(correction);
  }
  CWnd::SetWindowPos(nullptr, bar.left, bar.top, bar.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (slider != nullptr)
    slider->CWnd::SetWindowPos(nullptr, edge.left, edge.top, edge.Width(), edge.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// Slides the pane in unless it is still in use: active, being resized, with a menu or caption tip
// open, or with the cursor over the pane, its slider or its button. TRUE when the slide was
// started.
BOOL CKitDockingControlBar::CheckAutoHideCondition() {
  if (m_bActive || m_bResizing || !m_bAutoHideMode || KitMenuOpen() ||
      m_wndCaptionTips.IsVisible())
    return FALSE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CKitSlider* slider = GetDefaultSlider();
  // Walking up the parents makes a control inside the pane count as the pane.
  for (CWnd* wnd = CWnd::WindowFromPoint(cursor); wnd != nullptr; wnd = wnd->GetParent()) {
    if (wnd == this || (slider != nullptr && wnd == slider)) return FALSE;
  }
  // The area counts as well, even where another window lies over it at the cursor.
  CRect keep = WindowRectOf(this);
  if (slider != nullptr) {
    const CRect edge = WindowRectOf(slider);
    keep.UnionRect(&keep, &edge);
  }
  if (keep.PtInRect(cursor)) return FALSE;
  if (m_pAutoHideButton != nullptr && m_pAutoHideToolBar != nullptr && m_pAutoHideToolBar->GetSafeHwnd()) {
    // The button's rectangle is in the toolbar's client coordinates, the cursor in screen
    // coordinates.
    CRect button = m_pAutoHideButton->GetRect();
    m_pAutoHideToolBar->ClientToScreen(button);
    if (button.PtInRect(cursor)) return FALSE;
  }
  Slide(FALSE, TRUE);
  return TRUE;
}

// ---------------------------------------------------------------- the dock manager

BOOL CKitDockManager::EnableAutoHideBars(DWORD dwDockStyle) {
  // Strips are made in this order whatever combination of sides is asked for, so the resulting
  // layout does not depend on the caller.
  static const DWORD kOrder[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
  for (DWORD side : kOrder) {
    // Sides that already have a strip are skipped, so the call can be repeated to add more.
    if (!(dwDockStyle & side) || (m_dwAutoHideSides & side)) continue;
    if (!(m_dwDockSides & side)) EnableDocking(side);
    if (!AddDockBar(side, RUNTIME_CLASS(CKitAutoHideDockBar))) return FALSE;
    // Recorded after the strip exists, because CanAutoHide relies on it. If a later side fails,
    // the earlier ones stay enabled.
    m_dwAutoHideSides |= side;
  }
  AdjustDockingLayout(nullptr);
  return TRUE;
}

// Puts a button for the pane on its side's strip, on the given toolbar or on a new one. The pane's
// alignment must already be set. Null when the pane is null, that side has no strip or the toolbar
// window cannot be made.
CKitAutoHideToolBar* CKitDockManager::AddAutoHideBar(CKitDockingControlBar* pBar,
                                                     CKitAutoHideToolBar* pCurrAutoHideToolBar) {
  if (pBar == nullptr) return nullptr;
  const DWORD side = pBar->GetCurrentAlignment();
  auto* strip = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, FindDockBarByAlignment(side, FALSE));
  if (strip == nullptr) return nullptr;
  CKitAutoHideToolBar* toolbar = pCurrAutoHideToolBar;
  const BOOL made = toolbar == nullptr;
  if (made) {
    toolbar = new CKitAutoHideToolBar;
    if (!toolbar->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pDockSite, 1, 0)) {
      delete toolbar;
      return nullptr;
    }
    // Set only after Create has succeeded: a failed Create can also reach PostNcDestroy, and the
    // object would then be deleted twice.
    toolbar->m_bAutoDelete = TRUE;
  }
  toolbar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  CKitSlider* slider = pBar->GetDefaultSlider();
  NV_ASSERT(slider != nullptr, "an auto-hidden pane keeps its default slider");
  // The button comes before docking because it gives the empty toolbar its size, from which the
  // strip takes its thickness.
  toolbar->AddBarButton(pBar, side);
  if (made) {
    if (!(strip->GetStyle() & WS_VISIBLE)) strip->ShowWindow(SW_SHOW);
    toolbar->Dock(strip, nullptr, DOCK_TO_RECT);
  }
  AdjustDockingLayout(nullptr);
  if (slider != nullptr) {
    AddControlBar(slider, TRUE, TRUE, FALSE);
    AlignAutoHideBar(slider, TRUE);
    // The slider is raised last and so ends up above the pane, where it can be grabbed.
    pBar->BringWindowToTop();
    slider->BringWindowToTop();
  }
  return toolbar;
}

// Sends in the auto-hidden panes that are on screen, except the one given. Slide calls it before a
// pane comes out; the calls made here slide in and so do not lead back to it. The style is tested
// because IsVisible is FALSE for these panes.
void CKitDockManager::HideAutoHideBars(CKitDockingControlBar* pBarToExclude, BOOL bImmediately) {
  for (POSITION pos = m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstAutoHideSliders.GetNext(pos));
    CKitDockingControlBar* bar = slider != nullptr ? slider->GetFirstControlBar() : nullptr;
    if (bar == nullptr || bar == pBarToExclude) continue;
    if (bar->GetStyle() & WS_VISIBLE) bar->Slide(FALSE, !bImmediately);
  }
}

// With bIsVisible the slider is cut to its own thickness and fitted to the outer edge. Without it,
// slider and pane are moved together to where a slide out begins.
void CKitDockManager::AlignAutoHideBar(CKitSlider* pDefaultSlider, BOOL bIsVisible) {
  if (pDefaultSlider == nullptr || m_pDockSite == nullptr) return;
  CRect r = WindowRectOf(pDefaultSlider);
  const BOOL horz = pDefaultSlider->IsHorizontal();
  const DWORD side = pDefaultSlider->GetCurrentAlignment();
  const BOOL rtl = IsRtl(m_pDockSite);
  CRect edge = m_rectOuterEdge;
  if (bIsVisible) {
    const CSize size = pDefaultSlider->CalcFixedLayout(FALSE, horz);
    // The thickness is applied from the slider's outer side, so that side stays where it is.
    if (horz) {
      if (side & CBRS_ALIGN_TOP)
        r.bottom = r.top + size.cy;
      else
        r.top = r.bottom - size.cy;
    } else {
      if (side & CBRS_ALIGN_LEFT)
        r.right = r.left + size.cx;
      else
        r.left = r.right - size.cx;
    }
    m_pDockSite->ClientToScreen(edge);
    AlignRectToBounds(edge, r, side, horz, TRUE);
    HDWP none = nullptr;
    pDefaultSlider->RepositionInArea(r, none);
    return;
  }
  CKitDockingControlBar* bar = pDefaultSlider->GetFirstControlBar();
  if (bar == nullptr) return;
  CRect b = WindowRectOf(bar);
  CWnd* parent = pDefaultSlider->GetParent();
  if (parent != nullptr) {
    // m_rectOuterEdge is in client coordinates, so both rectangles are converted before they are
    // compared with it and stretched to its full length.
    parent->ScreenToClient(r);
    parent->ScreenToClient(b);
  }
  if (horz) {
    r.left = b.left = edge.left;
    r.right = b.right = edge.right;
  } else {
    r.top = b.top = edge.top;
    r.bottom = b.bottom = edge.bottom;
  }
  // The slider is put on the frame's edge and the pane moves with it, which leaves the pane just
  // outside. On the left with the edge at 24, a pane at 0 to 200 and its slider at 200 move by 24
  // - 200 = -176: the pane lies at -176 to 24, ready to step out.
  CPoint offset(0, 0);
  switch (side) {
    case CBRS_ALIGN_LEFT:
      offset.x = rtl ? edge.right - r.right : edge.left - r.left;
      break;
    case CBRS_ALIGN_RIGHT:
      offset.x = rtl ? edge.left - r.left : edge.right - r.right;
      break;
    case CBRS_ALIGN_TOP:
      offset.y = edge.top - r.top;
      break;
    case CBRS_ALIGN_BOTTOM:
      offset.y = edge.bottom - r.bottom;
      break;
    default:
      break;
  }
  r.OffsetRect(offset);
  b.OffsetRect(offset);
  pDefaultSlider->CWnd::SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  bar->CWnd::SetWindowPos(nullptr, b.left, b.top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  // The pane may have been stretched to a new length, so its contents are laid out again.
  bar->RecalcLayout();
}

// Where two strips meet at a corner, the one that reaches into it gets an offset equal to the
// other's thickness. If a left strip 22 wide begins at the bottom of the top strip, the top
// strip's start offset becomes 22.
void CKitDockManager::UpdateAutoHideDockBarOffsets(CKitAutoHideDockBar* pAutoHideDockBar) {
  if (pAutoHideDockBar == nullptr) return;
  const DWORD xSide = pAutoHideDockBar->GetCurrentAlignment();
  const CRect x = WindowRectOf(pAutoHideDockBar);
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    auto* other = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, m_lstBars.GetNext(pos));
    if (other == nullptr || other == pAutoHideDockBar) continue;
    const CRect y = WindowRectOf(other);
    // Parallel strips share no corner, and an empty rectangle means the strip takes up no space.
    if (y.IsRectEmpty() || other->IsHorizontal() == pAutoHideDockBar->IsHorizontal()) continue;
    const DWORD ySide = other->GetCurrentAlignment();
    // The touching edges show which strip holds the corner. A pair is matched in one order only,
    // so passing the bottom strip sets nothing: its corners are handled by the calls for the left
    // and the right strip.
    if (xSide == CBRS_ALIGN_LEFT && ySide == CBRS_ALIGN_TOP) {
      if (x.top == y.bottom) other->m_nOffsetStart = x.Width();
      if (x.right == y.left) pAutoHideDockBar->m_nOffsetStart = y.Height();
    } else if (xSide == CBRS_ALIGN_TOP && ySide == CBRS_ALIGN_RIGHT) {
      if (x.right == y.left) other->m_nOffsetStart = x.Height();
      if (x.bottom == y.top) pAutoHideDockBar->m_nOffsetEnd = y.Width();
    } else if (xSide == CBRS_ALIGN_RIGHT && ySide == CBRS_ALIGN_BOTTOM) {
      if (x.bottom == y.top) other->m_nOffsetEnd = x.Width();
      if (x.left == y.right) pAutoHideDockBar->m_nOffsetEnd = y.Height();
    } else if (xSide == CBRS_ALIGN_LEFT && ySide == CBRS_ALIGN_BOTTOM) {
      if (x.bottom == y.top) other->m_nOffsetStart = x.Width();
      if (x.right == y.left) pAutoHideDockBar->m_nOffsetEnd = y.Height();
    }
  }
}

// Hides bars and notes each one in m_lstHiddenBars, so that restoring shows exactly those and not
// bars that were hidden already.
void CKitDockManager::HideBarsInList(CObList& lstBars) {
  for (POSITION pos = lstBars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, lstBars.GetNext(pos));
    if (bar == nullptr) continue;
    // Print preview gets here with m_bAllBarsHidden still FALSE and so hides everything.
    // ShowAllBars sets that flag first, which leaves the choice to m_bHideDockingBarsToo.
    if (m_bHideDockingBarsToo || !m_bAllBarsHidden) {
      if (bar->IsVisible() && !KitIsBarKeptShown(bar)) {
        bar->ShowControlBar(FALSE, TRUE, FALSE);
        m_lstHiddenBars.AddTail(bar);
      }
      for (POSITION mpos = m_lstMiniFrames.GetHeadPosition(); mpos != nullptr;) {
        auto* mini = static_cast<CWnd*>(m_lstMiniFrames.GetNext(mpos));
        // The frames are gone through for each bar, but one that is already hidden is skipped and
        // so is listed once.
        if (mini->GetSafeHwnd() && mini->IsWindowVisible()) {
          mini->ShowWindow(SW_HIDE);
          m_lstHiddenBars.AddTail(mini);
        }
      }
    } else if (bar->IsVisible() && !KitIsBarKeptShown(bar) &&
               !bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) &&
               !bar->IsKindOf(RUNTIME_CLASS(CKitAutoHideDockBar)) && !bar->IsKindOf(RUNTIME_CLASS(CKitSlider))) {
      bar->ShowControlBar(FALSE, TRUE, FALSE);
      m_lstHiddenBars.AddTail(bar);
    }
  }
}

void CKitDockManager::SetPrintPreviewMode(BOOL bPreview) {
  if (bPreview) {
    // With all bars hidden already, just the flag changes: m_lstHiddenBars then belongs to
    // ShowAllBars, and clearing it would lose the bars to bring back.
    if (m_bPrintPreview || m_bAllBarsHidden) {
      m_bPrintPreview = TRUE;
      return;
    }
    m_lstHiddenBars.RemoveAll();
    HideBarsInList(m_lstAutoHideSliders);
    HideBarsInList(m_lstBars);
    m_bPrintPreview = TRUE;
    return;
  }
  // Bars that ShowAllBars has hidden stay hidden when the preview ends.
  if (!m_bPrintPreview || m_bAllBarsHidden) {
    m_bPrintPreview = FALSE;
    return;
  }
  for (POSITION pos = m_lstHiddenBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstHiddenBars.GetNext(pos);
    if (!obj->IsKindOf(RUNTIME_CLASS(CWnd))) continue;
    auto* wnd = static_cast<CWnd*>(obj);
    if (!wnd->GetSafeHwnd()) continue;
    // The list holds bars and floating frames: bars are shown through ShowControlBar, frames as
    // plain windows and without taking the activation.
    if (wnd->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)))
      static_cast<CKitBaseControlBar*>(wnd)->ShowControlBar(TRUE, TRUE, FALSE);
    else
      wnd->ShowWindow(SW_SHOWNOACTIVATE);
  }
  m_bPrintPreview = FALSE;
}

// Hides all bars or brings back those it hid. FALSE, with nothing changed, when they are already
// in the wanted state.
BOOL CKitDockManager::ShowAllBars(BOOL bShow) {
  if (!bShow) {
    if (m_bAllBarsHidden) return FALSE;
    m_lstHiddenBars.RemoveAll();
    // Must be set before the bars are hidden, because HideBarsInList chooses by it.
    m_bAllBarsHidden = TRUE;
    HideBarsInList(m_lstAutoHideSliders);
    HideBarsInList(m_lstBars);
  } else {
    if (!m_bAllBarsHidden) return FALSE;
    m_bAllBarsHidden = FALSE;
    for (POSITION pos = m_lstHiddenBars.GetHeadPosition(); pos != nullptr;) {
      CObject* obj = m_lstHiddenBars.GetNext(pos);
      if (!obj->IsKindOf(RUNTIME_CLASS(CWnd)) || !static_cast<CWnd*>(obj)->GetSafeHwnd()) continue;
      if (obj->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)))
        static_cast<CKitBaseControlBar*>(obj)->ShowControlBar(TRUE, TRUE, FALSE);
      else
        static_cast<CWnd*>(obj)->ShowWindow(SW_SHOW);
    }
  }
  // The bars were shown or hidden with the layout delayed, so it is done once here for all of
  // them.
  AdjustDockingLayout(nullptr);
  return TRUE;
}

void CKitDockManager::ShowFloatingFrames(BOOL bShow) {
  if (m_pDockSite == nullptr) return;
  if (bShow) {
    // Window handles are kept instead of pointers, so a frame destroyed in the meantime is
    // recognised and skipped. A frame that has lost its last bar stays hidden.
    for (POSITION pos = m_lstHiddenFloatingFrames.GetHeadPosition(); pos != nullptr;) {
      const HWND hwnd = m_lstHiddenFloatingFrames.GetNext(pos);
      if (!::IsWindow(hwnd)) continue;
      auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, CWnd::FromHandlePermanent(hwnd));
      if (mini != nullptr && mini->GetControlBarCount() > 0) mini->ShowWindow(SW_SHOWNOACTIVATE);
    }
    m_lstHiddenFloatingFrames.RemoveAll();
    return;
  }
  // An MDI child's floating frames all go with it; outside an MDI child
  // only the floating toolbars go with the frame.
  const BOOL mdiChild = m_pDockSite->IsKindOf(RUNTIME_CLASS(CMDIChildWnd));
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* mini = static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos));
    if (!mini->GetSafeHwnd() || !mini->IsWindowVisible()) continue;
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, mini->GetControlBar());
    if (!mdiChild && (bar == nullptr || !bar->IsToolBar())) continue;
    mini->ShowWindow(SW_HIDE);
    // Listed once even if the frame is hidden twice before it is shown again.
    if (m_lstHiddenFloatingFrames.Find(mini->GetSafeHwnd()) == nullptr)
      m_lstHiddenFloatingFrames.AddTail(mini->GetSafeHwnd());
  }
}

// The answers of the frames are dropped and the result is always TRUE.
BOOL CKitDockManager::SendMessageToMiniFrames(UINT uMessage, WPARAM wParam, LPARAM lParam) {
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* mini = static_cast<CWnd*>(m_lstMiniFrames.GetNext(pos));
    if (mini->GetSafeHwnd()) mini->SendMessage(uMessage, wParam, lParam);
  }
  return TRUE;
}

// Clears out containers left without bars, in the default sliders and in the floating frames that
// hold several panes.
void CKitDockManager::ReleaseEmptyContainers() {
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstBars.GetNext(pos));
    if (slider != nullptr && slider->IsDefault()) slider->ReleaseEmptyContainers();
  }
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, m_lstMiniFrames.GetNext(pos)))
      multi->GetContainerManager().ReleaseEmptyContainers();
  }
}

// Puts a new pane in the exact place of another: on the auto-hide strip, as a tab, or docked or
// floating. The new pane must have a window and no place of its own yet. FALSE when it cannot be
// done.
BOOL CKitDockManager::ReplaceControlBar(CKitDockingControlBar* pOriginalBar, CKitDockingControlBar* pNewBar) {
  if (pOriginalBar == nullptr || pNewBar == nullptr || pOriginalBar == pNewBar || !pOriginalBar->GetSafeHwnd() ||
      !pNewBar->GetSafeHwnd())
    return FALSE;
  // A pane that already has a place would end up in two.
  if (pNewBar->GetDefaultSlider() != nullptr || pNewBar->GetParentMiniFrame(TRUE) != nullptr ||
      pNewBar->IsAutoHideMode())
    return FALSE;
  // Parent and position are read first, since each of the three cases below moves or detaches the
  // old pane.
  CWnd* parent = pOriginalBar->GetParent();
  CRect rect;
  pOriginalBar->GetWindowRect(rect);
  if (parent != nullptr) parent->ScreenToClient(rect);
  pOriginalBar->StoreRecentDockInfo();
  pNewBar->CopyDockingBarState(pOriginalBar);

  if (pOriginalBar->IsAutoHideMode()) {
    CKitSlider* slider = pOriginalBar->GetDefaultSlider();
    if (slider == nullptr) return FALSE;
    // The old pane goes in at once, without a timer, so no slide is under way while the panes are
    // exchanged.
    pOriginalBar->Slide(FALSE, FALSE);
    pNewBar->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
    pNewBar->ShowWindow(SW_HIDE);
    slider->ReplaceControlBar(pOriginalBar, pNewBar);
    // Both are fetched before the old pane's links are cleared, as it is the one that knows them.
    CKitAutoHideButton* button = pOriginalBar->GetAutoHideButton();
    CKitAutoHideToolBar* toolbar = pOriginalBar->GetAutoHideToolBar();
    // The old pane no longer stands on the strip: its timers stop and it
    // forgets its slider and button.
    if (pOriginalBar->m_nAutoHideCheckTimer != 0) pOriginalBar->KillTimer(pOriginalBar->m_nAutoHideCheckTimer);
    if (pOriginalBar->m_nSlideTimer != 0) pOriginalBar->KillTimer(pOriginalBar->m_nSlideTimer);
    pOriginalBar->m_nAutoHideCheckTimer = pOriginalBar->m_nSlideTimer = 0;
    pOriginalBar->m_bSliding = FALSE;
    pOriginalBar->m_bAutoHideMode = FALSE;
    pOriginalBar->m_hDefaultSlider = nullptr;
    pOriginalBar->SetAutoHideParents(nullptr, nullptr);
    if (button != nullptr) button->AttachBar(pNewBar);
    if (parent != nullptr && pNewBar->GetParent() != parent) pNewBar->SetParent(parent);
    pNewBar->m_bAutoHideMode = TRUE;
    // Starts the new pane's own hide check, the old pane's timers having been stopped.
    pNewBar->m_nAutoHideCheckTimer = pNewBar->SetTimer(CKitDockingControlBar::TIMER_AUTOHIDE_CHECK,
                                                       static_cast<UINT>(CKitDockingControlBar::m_nAutoHideCheckDelay),
                                                       nullptr);
    AlignAutoHideBar(slider, TRUE);
    pNewBar->CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                                SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // The button may now carry a longer or shorter title.
    if (toolbar != nullptr && toolbar->GetSafeHwnd()) AdjustDockingLayout(nullptr);
    return TRUE;
  }

  HWND hWndTab = nullptr;
  if (CKitTabStrip* tabs = pOriginalBar->IsTabbed() ? pOriginalBar->GetParentTabWnd(hWndTab) : nullptr) {
    // A tab: the new bar takes its tab, with the old bar's label and the
    // new bar's icon, right where the old one stood.
    const int index = tabs->GetTabFromHwnd(hWndTab);
    // hWndTab is the window standing in the tab, which may be a wrapper, so the tab is looked up
    // by it and not by the pane.
    if (index < 0) return FALSE;
    CString label;
    pOriginalBar->GetWindowText(label);
    if (!tabs->AddTab(pNewBar, label, (UINT)-1, TRUE)) return FALSE;
    // The new tab is added at the end, moved behind the old one, and drops into its place when
    // that is removed. Replacing B in A B C: A B C N, then A B N C, then A N C. Until the removal
    // the new tab's index is index + 1, which is why the icon is set there.
    tabs->MoveTab(tabs->GetTabsNum() - 1, index + 1);
    tabs->SetTabHicon(index + 1, reinterpret_cast<HICON>(pNewBar->SendMessage(WM_GETICON, ICON_SMALL, 0)));
    tabs->RemoveTab(index, TRUE);
    pNewBar->EnableGripper(FALSE);
    // The pane must be a child of the tab window to be shown in it, so it is moved there if adding
    // the tab has not done so.
    if (pNewBar->GetParent() != tabs->GetTabStripWnd()) pNewBar->SetParent(tabs->GetTabStripWnd());
    return TRUE;
  }

  if (!pOriginalBar->ReplaceControlBar(pNewBar, DOCK_BY_NONE, TRUE)) return FALSE;
  if (parent != nullptr && pNewBar->GetParent() != parent) pNewBar->SetParent(parent);
  // The new pane takes over the old one's rectangle, in the parent's client coordinates, before
  // the layout is adjusted.
  pNewBar->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
  // A floating frame is laid out around the new pane, and its border and caption are repainted.
  if (CWnd* mini = pNewBar->GetParentMiniFrame(TRUE)) {
    static_cast<CKitMiniFrameWnd*>(mini)->RecalcLayout();
    mini->SendMessage(WM_NCPAINT);
  }
  AdjustDockingLayout(nullptr);
  return TRUE;
}
