// The XOR drag outline on the screen, the tab-shaped outline over a pane
// the window would join as a tab, and the placeholder tab in a tabbed bar.
#include "kitdragframe.h"

#include <cstdlib>

#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitmultiminiframewnd.h"
#include "kitsmartdocking.h"
#include "kittabhost.h"

// ---------------------------------------------------------------- placeholder bar

IMPLEMENT_DYNCREATE(CKitDummyDockingControlBar, CKitDockingControlBar)

BOOL CKitDummyDockingControlBar::CreatePlaceholder(CWnd* pParentWnd) {
  return CreateEx(0, "", pParentWnd, CRect(0, 0, 0, 0), FALSE, ID_PLACEHOLDER, WS_CHILD, 0x20,
                  BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_RESIZE | BAR_STYLE_CLOSE);
}

LRESULT CKitDummyDockingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      DoPaint(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return FALSE;
    default:
      return CKitDockingControlBar::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- drag frame

namespace {

BOOL SmartDockingRuns(const CKitDockManager* manager) { return manager != nullptr && manager->IsSmartDockingStarted(); }

// The XOR frame of a rectangle; drawn twice it is gone.
void XorFrame(const CRect& rect, int nWidth) {
  CWindowDC dc(CWnd::GetDesktopWindow());
  dc.DrawDragRect(rect, CSize(nWidth, nWidth), nullptr, CSize(0, 0));
}

}  // namespace

CKitDragFrameImpl::CKitDragFrameImpl() : m_nOldThickness(globalData.nDragFrameThicknessFloat) {}

CKitDragFrameImpl::~CKitDragFrameImpl() {
  if (m_pWndDummy == nullptr) return;
  if (m_pWndDummy->GetSafeHwnd()) m_pWndDummy->DestroyWindow();
  delete m_pWndDummy;
}

void CKitDragFrameImpl::Init(CWnd* pDraggedWnd) {
  m_pDraggedWnd = pDraggedWnd;
  m_nOldThickness = globalData.nDragFrameThicknessFloat;
  CWnd* host = nullptr;
  if (pDraggedWnd != nullptr && pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) {
    host = static_cast<CKitMiniFrameWnd*>(pDraggedWnd)->GetOwnerFrame();
  } else if (pDraggedWnd != nullptr && pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar))) {
    auto* bar = static_cast<CKitBaseControlBar*>(pDraggedWnd);
    auto* mini = static_cast<CKitMiniFrameWnd*>(bar->GetParentMiniFrame(TRUE));
    host = mini != nullptr ? static_cast<CWnd*>(mini->GetOwnerFrame()) : bar->GetDockSiteFrameWnd();
  }
  // Without one (a bar in a dialog, or not yet docked anywhere) the drag
  // steps do nothing.
  m_pDockManager = globalUtils.GetDockManager(host);
}

void CKitDragFrameImpl::ResetState() {
  m_ptHot = CPoint(-1, -1);
  m_rectDrag.SetRectEmpty();
  m_rectExpectedDocked.SetRectEmpty();
  m_pOldTargetBar = nullptr;
  m_pTabbedBar = nullptr;
  m_bDockToTab = FALSE;
  m_bDragStarted = FALSE;
  m_nInsertedTabID = -1;
}

BOOL CKitDragFrameImpl::ShowsTabStrip(CKitBaseControlBar* pBar) {
  CKitTabHost* host = pBar != nullptr ? pBar->GetTabHost() : nullptr;
  CKitTabStrip* tabs = host != nullptr ? host->GetTabStrip() : nullptr;
  if (tabs == nullptr || tabs->GetTabStripWnd()->GetSafeHwnd() == nullptr) return FALSE;
  const int visible = tabs->GetVisibleTabsNum();
  return visible > 1 || (visible == 1 && !tabs->IsHideSingleTab());
}

BOOL CKitDragFrameImpl::CreateDummy() {
  if (m_pWndDummy != nullptr && m_pWndDummy->GetSafeHwnd()) return TRUE;
  if (m_pDockManager == nullptr || m_pDockManager->GetDockSite() == nullptr) return FALSE;
  CWnd* parent = KitGetTopLevelFrame(m_pDockManager->GetDockSite());
  if (parent == nullptr) parent = m_pDockManager->GetDockSite();
  if (m_pWndDummy == nullptr) m_pWndDummy = new CKitDummyDockingControlBar;
  return m_pWndDummy->CreatePlaceholder(parent);
}

void CKitDragFrameImpl::MoveDragFrame(BOOL bForceMove) {
  m_pOldTargetBar = nullptr;
  if (m_pDraggedWnd == nullptr || m_pDockManager == nullptr) return;
  CreateDummy();
  CPoint cursor;
  ::GetCursorPos(&cursor);
  const CPoint step = cursor - m_ptHot;
  if (m_rectDrag.IsRectEmpty() && std::abs(step.x) < ::GetSystemMetrics(SM_CXDRAG) &&
      std::abs(step.y) < ::GetSystemMetrics(SM_CYDRAG) && !bForceMove)
    return;

  if (!m_bDragStarted) m_pDockManager->LockUpdate(TRUE);
  m_bDragStarted = TRUE;
  const CRect old = !m_rectExpectedDocked.IsRectEmpty() ? m_rectExpectedDocked : m_rectDrag;
  BOOL first = FALSE;
  if (m_rectDrag.IsRectEmpty()) {
    m_pDraggedWnd->GetWindowRect(m_rectDrag);
    if (m_pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitControlBar))) {
      auto* bar = static_cast<CKitControlBar*>(m_pDraggedWnd);
      if (bar->GetParentMiniFrame(TRUE) == nullptr) {
        // A docked bar's outline takes the size it last floated at.
        const CSize size = bar->GetRecentDockInfo().m_rectRecentFloatingRect.Size();
        m_rectDrag = CRect(m_rectDrag.TopLeft(), size);
        if (!m_rectDrag.PtInRect(m_ptHot)) m_rectDrag.OffsetRect(m_ptHot.x - 5 - m_rectDrag.left, 0);
      }
    }
    // A new drag: what an earlier drop left is forgotten.
    m_bDockToTab = FALSE;
    first = TRUE;
  }

  CRect docked;
  BOOL asTab = FALSE;
  CKitBaseControlBar* target = nullptr;
  m_pDockManager->CalcExpectedDockedRect(m_pDraggedWnd, cursor, docked, asTab, target);

  // Leaving the bar that shows the tab, or no longer over its tab place:
  // the tab goes and the plain outline starts afresh.
  if (m_pTargetBar != nullptr && IsTabShown() && (m_pTargetBar != target || !asTab)) {
    RemoveTabPlaceholder(m_pTargetBar);
    first = TRUE;
  }
  m_pTargetBar = target;

  // A floating frame may join a pane as a tab, and so may a dragged pane;
  // a toolbar never does.
  const BOOL mayTab = m_pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)) ||
                      (m_pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) &&
                       static_cast<CKitBaseControlBar*>(m_pDraggedWnd)->CanBeTabbed());
  if (mayTab && target != nullptr && asTab) {
    if (ShowsTabStrip(target)) {
      ShowTabPlaceholder(target, first);
      return;
    }
    if (!IsTabShown()) {
      if (!first) EraseOutline();
      DrawTabOutline(target, FALSE);
      m_pTabbedBar = target;
      m_nInsertedTabID = 1;
    }
    return;
  }

  m_rectDrag.OffsetRect(step);
  m_ptHot = cursor;
  m_rectExpectedDocked = docked;
  const int width = docked.IsRectEmpty() ? globalData.nDragFrameThicknessFloat : globalData.nDragFrameThicknessDock;
  CRect rectNew = docked;
  if (rectNew.IsRectEmpty()) {
    if (!m_rectDrag.PtInRect(cursor))
      m_rectDrag.OffsetRect(cursor.x - m_rectDrag.CenterPoint().x, cursor.y - 5 - m_rectDrag.top);
    rectNew = m_rectDrag;
  }
  if (SmartDockingRuns(m_pDockManager)) {
    // With the markers up a window that would float shows no outline; one
    // that would dock shows the place marker there.
    if (docked.IsRectEmpty())
      m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
    else
      DrawOutline(old, rectNew, first, width, m_nOldThickness);
    return;
  }
  DrawOutline(old, rectNew, first || !m_bOutlineDrawn, width, m_nOldThickness);
  m_bOutlineDrawn = TRUE;
  m_rectOutlineDrawn = rectNew;
  m_nOldThickness = width;
}

void CKitDragFrameImpl::DrawOutline(const CRect& rectOld, const CRect& rectNew, BOOL bFirstTime, int nNewWidth,
                                    int nOldWidth) {
  // With the markers up the place marker shows it; nothing is drawn.
  if (SmartDockingRuns(m_pDockManager)) {
    m_pDockManager->GetSmartDockingManagerNoCreate()->ShowPlaceMarker(rectNew);
    return;
  }
  CWindowDC dc(CWnd::GetDesktopWindow());
  const CSize sizeNew(nNewWidth, nNewWidth), sizeOld(nOldWidth, nOldWidth);
  if (bFirstTime)
    dc.DrawDragRect(rectNew, sizeNew, nullptr, sizeOld);
  else
    dc.DrawDragRect(rectNew, sizeNew, rectOld, sizeOld);
}

void CKitDragFrameImpl::EraseOutline() {
  if (!m_bOutlineDrawn) return;
  XorFrame(m_rectOutlineDrawn, m_nOldThickness);
  m_bOutlineDrawn = FALSE;
}

void CKitDragFrameImpl::EraseDragFrame(BOOL bClearState) {
  if (m_pDockManager == nullptr) return;
  const BOOL smart = SmartDockingRuns(m_pDockManager);
  if (smart) m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
  // A tab shown at the drop stays for the caller to read; the plain outline
  // goes.
  if (IsTabShown())
    m_bDockToTab = TRUE;
  else if (!smart)
    EraseOutline();
  if (bClearState) {
    RemoveTabPlaceholder(nullptr);
    EraseOutline();
    m_rectDrag.SetRectEmpty();
    m_rectExpectedDocked.SetRectEmpty();
    m_pOldTargetBar = m_pTargetBar;
    m_pTargetBar = nullptr;
  }
  if (m_bDragStarted) m_pDockManager->LockUpdate(FALSE);
  m_bDragStarted = FALSE;
}

void CKitDragFrameImpl::CalcTabOutline(const CRect& rectTarget, CRect& rectBody, CRect& rectTab, CRect& rectJoint) {
  rectBody = rectTarget;
  rectTab = rectTarget;
  const int height = globalData.GetTextHeight(TRUE);
  auto tabsOnTop = KitGetTabLinks().tabsOnTop;
  const BOOL top = tabsOnTop != nullptr && tabsOnTop();
  if (top) {
    rectBody.top += height;
    rectTab.bottom = rectTab.top + height;
  } else {
    rectBody.bottom -= height;
    rectTab.top = rectTab.bottom - height;
  }
  rectTab.left += 10;
  rectTab.right = rectTab.left + 40;
  // A narrow pane keeps the tab inside its outline.
  if (rectTab.right >= rectBody.right) rectTab.right = rectBody.right - globalData.nDragFrameThicknessDock - 4;
  const int w = globalData.nDragFrameThicknessDock;
  const int edge = top ? rectTab.bottom : rectTab.top;
  rectJoint = CRect(rectTab.left + w, edge - w, rectTab.right - w, edge + w);
}

void CKitDragFrameImpl::DrawTabOutline(CKitBaseControlBar* pTargetBar, BOOL bErase) {
  const BOOL smart = SmartDockingRuns(m_pDockManager);
  if (bErase) {
    if (smart) {
      m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
    } else if (m_bTabOutline) {
      // The same frames once more, where they were drawn.
      CRect body, tab, joint;
      CalcTabOutline(m_rectTabTarget, body, tab, joint);
      const int w = globalData.nDragFrameThicknessDock;
      XorFrame(tab, w);
      XorFrame(body, w);
      XorFrame(joint, w);
    }
    m_bTabOutline = FALSE;
    return;
  }
  if (pTargetBar == nullptr || pTargetBar->GetSafeHwnd() == nullptr) return;
  pTargetBar->GetWindowRect(m_rectTabTarget);
  CRect body, tab, joint;
  CalcTabOutline(m_rectTabTarget, body, tab, joint);
  if (smart) {
    m_pDockManager->GetSmartDockingManagerNoCreate()->ShowTabbedPlaceMarker(body, 10, tab.Width(), tab.Height());
  } else {
    // The joint, drawn over both, takes away the line between tab and body.
    const int w = globalData.nDragFrameThicknessDock;
    XorFrame(tab, w);
    XorFrame(body, w);
    XorFrame(joint, w);
  }
  m_bTabOutline = TRUE;
}

void CKitDragFrameImpl::ShowTabPlaceholder(CKitBaseControlBar* pTabbedBar, BOOL bFirstTime) {
  if (IsTabShown() || pTabbedBar == nullptr || m_pDraggedWnd == nullptr) return;
  CKitTabHost* host = pTabbedBar->GetTabHost();
  CKitTabStrip* tabs = host != nullptr ? host->GetTabStrip() : nullptr;
  if (tabs == nullptr || tabs->GetTabStripWnd()->GetSafeHwnd() == nullptr) return;
  const BOOL smart = SmartDockingRuns(m_pDockManager);
  // The tab alone shows where the window goes: whatever showed the last
  // place goes, the outline or, with the markers up, the place marker (the
  // cursor may come from a side marker of this very bar).
  if (!bFirstTime) {
    if (smart)
      m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
    else
      EraseOutline();
  }
  CString label;
  m_pDraggedWnd->GetWindowText(label);
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, m_pDraggedWnd))
    if (CWnd* first = multi->GetFirstVisibleBar()) first->GetWindowText(label);
  if (!CreateDummy()) return;
  // The tab strip paints its new tab while updates are let through.
  if (m_bDragStarted && !smart) m_pDockManager->LockUpdate(FALSE);
  m_pWndDummy->SetParent(tabs->GetTabStripWnd());
  tabs->AddTab(m_pWndDummy, label, static_cast<UINT>(-1), TRUE);
  pTabbedBar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  if (m_bDragStarted && !smart) m_pDockManager->LockUpdate(TRUE);
  if (smart && m_pDraggedWnd->IsWindowVisible()) {
    m_pDraggedWnd->ShowWindow(SW_HIDE);
    m_bDraggedHidden = TRUE;
  }
  m_nInsertedTabID = tabs->GetTabFromHwnd(m_pWndDummy->GetSafeHwnd());
  m_pTabbedBar = pTabbedBar;
}

void CKitDragFrameImpl::ShowTabPlaceholder(CWnd* pWnd) {
  if (pWnd == nullptr) return;
  auto* tabbed = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWnd);
  if (tabbed != nullptr && ShowsTabStrip(tabbed)) {
    m_pTargetBar = tabbed;
    ShowTabPlaceholder(tabbed, TRUE);
    return;
  }
  if (IsTabShown()) return;
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pWnd);
  if (pane == nullptr) return;
  DrawTabOutline(pane, FALSE);
  m_pTargetBar = pane;
  m_pTabbedBar = pane;
  m_nInsertedTabID = 1;
}

void CKitDragFrameImpl::RemoveTabPlaceholder(CKitBaseControlBar* pBar) {
  // The tab goes from the bar that shows it.
  CKitBaseControlBar* holder = m_pTabbedBar != nullptr ? m_pTabbedBar : pBar;
  const BOOL smart = SmartDockingRuns(m_pDockManager);
  if (holder != nullptr && IsTabShown()) {
    CKitTabHost* tabbed = holder->GetTabHost();
    if (tabbed == nullptr || m_bTabOutline || m_pWndDummy == nullptr || m_pWndDummy->GetSafeHwnd() == nullptr) {
      DrawTabOutline(holder, TRUE);
    } else {
      m_pWndDummy->ShowWindow(SW_HIDE);
      const BOOL locked = m_bDragStarted && !smart && m_pDockManager != nullptr;
      if (locked) m_pDockManager->LockUpdate(FALSE);
      CKitTabStrip* tabs = tabbed->GetTabStrip();
      if (tabs != nullptr && tabs->GetTabStripWnd()->GetSafeHwnd() && tabs->GetTabWnd(m_nInsertedTabID) == m_pWndDummy)
        tabs->RemoveTab(m_nInsertedTabID, TRUE);
      // Back under the frame, so that it does not go with the tabbed bar.
      if (CWnd* frame = m_pDockManager != nullptr ? KitGetTopLevelFrame(m_pDockManager->GetDockSite()) : nullptr)
        m_pWndDummy->SetParent(frame);
      if (holder->GetSafeHwnd())
        holder->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      if (locked) m_pDockManager->LockUpdate(TRUE);
    }
  }
  if (m_bDraggedHidden) {
    if (m_pDraggedWnd != nullptr && m_pDraggedWnd->GetSafeHwnd()) m_pDraggedWnd->ShowWindow(SW_SHOWNOACTIVATE);
    m_bDraggedHidden = FALSE;
  }
  m_nInsertedTabID = -1;
  m_pTabbedBar = nullptr;
}
