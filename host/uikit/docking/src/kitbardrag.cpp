// Dragging a control bar: a docked bar follows the mouse in its dock bar and
// floats when pulled out of it; a floating bar docks back onto a dock bar;
// double clicks toggle between the recent docked and floating places.
#include "kitdockbar.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"

namespace {

// wParam of the button-up a bar sends itself when it floats by mouse: it
// ends the bar's own drag but keeps a mini frame left for destruction.
constexpr WPARAM kFloatButtonUp = 0xFFFF;

CKitDockManager* ManagerOf(CWnd* frame) { return globalUtils.GetDockManager(frame); }

}  // namespace

BEGIN_MESSAGE_MAP(CKitControlBar, CKitBaseControlBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_CANCELMODE()
  ON_WM_CHAR()
  ON_WM_CONTEXTMENU()
  ON_WM_NCDESTROY()
  ON_WM_STYLECHANGED()
END_MESSAGE_MAP()

// ---------------------------------------------------------------- starting and ending a drag

void CKitControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bCaptured || !CanFloat()) {
    CKitBaseControlBar::OnLButtonDown(nFlags, point);
    return;
  }
  CKitMiniFrameWnd* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  if ((GetDockMode() & DOCK_MODE_IMMEDIATE) || mini != nullptr) {
    StoreRecentDockInfo();
    if (mini == nullptr) {
      EnterDragMode(TRUE);
      m_bPassedToMiniFrame = FALSE;
      CKitBaseControlBar::OnLButtonDown(nFlags, point);
    } else if (mini->GetControlBarCount() == 1) {
      // A lone floating bar: the frame drags itself as a whole.
      MapWindowPoints(mini, &point, 1);
      mini->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
      m_bPassedToMiniFrame = TRUE;
    } else {
      EnterDragMode(TRUE);
      m_bPassedToMiniFrame = FALSE;
    }
    return;
  }
  if (GetDockMode() & DOCK_MODE_OUTLINE) {
    m_dragFrame.Init(this);
    EnterDragMode(TRUE);
  }
  CKitBaseControlBar::OnLButtonDown(nFlags, point);
}

void CKitControlBar::EnterDragMode(BOOL bChangeHotPoint) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  UpdateLayoutRect();
  if (bChangeHotPoint) {
    m_ptClientHotSpot = cursor;
    ScreenToClient(&m_ptClientHotSpot);
  }
  if (m_bCaptured || !IsDocked()) return;
  SetCapture();
  m_bCaptured = true;
  m_ptDragLast = cursor;
  m_dragFrame.m_ptHot = cursor;
  SetDragMode(TRUE);
  GetWindowRect(m_rectDragStart);
}

void CKitControlBar::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bCaptured) {
    CKitBaseControlBar::OnMouseMove(nFlags, point);
    return;
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  const CPoint offset = cursor - m_ptDragLast;
  if (offset == CPoint(0, 0)) return;
  if (GetDockMode() & DOCK_MODE_IMMEDIATE) {
    m_rectDragStart.OffsetRect(offset);
    m_ptDragLast = cursor;
    // The dock bar moves the bar, swaps rows, or floats it.
    if (m_pParentDockBar != nullptr) m_pParentDockBar->MoveControlBar(this, nFlags, offset.x, offset.y);
  } else if (GetDockMode() & DOCK_MODE_OUTLINE) {
    // Only the outline moves; the bar stays until the drop.
    m_dragFrame.MoveDragFrame(FALSE);
  }
}

void CKitControlBar::EndDrag(BOOL bDestroyLeftFrame) {
  if (GetCapture() == this) ::ReleaseCapture();
  m_bCaptured = false;
  if (bDestroyLeftFrame && m_hwndMiniFrameToDestroy != nullptr) {
    if (::IsWindow(m_hwndMiniFrameToDestroy)) ::DestroyWindow(m_hwndMiniFrameToDestroy);
    m_hwndMiniFrameToDestroy = nullptr;
  }
  SetDragMode(FALSE);
}

void CKitControlBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bCaptured) {
    EndDrag(nFlags != kFloatButtonUp);
    if ((GetDockMode() & DOCK_MODE_OUTLINE) && m_dragFrame.IsDrawing()) {
      const CRect rect = m_dragFrame.m_rectDrag;
      m_dragFrame.EraseDragFrame(TRUE);
      StoreRecentDockInfo();
      BOOL docked = FALSE;
      CKitControlBar* target = nullptr;
      // Where the outline showed the bar as a tab, it becomes that tab (also
      // of a pane floating on its own, whose caption is its frame's).
      auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, this);
      auto* tabOf = m_dragFrame.m_bDockToTab ? DYNAMIC_DOWNCAST(CKitDockingControlBar, m_dragFrame.m_pOldTargetBar)
                                             : nullptr;
      if (pane != nullptr && tabOf != nullptr && tabOf != pane && pane->CanBeAttached() && tabOf->CanAcceptBar(pane)) {
        pane->UndockControlBar(FALSE);
        docked = pane->AttachToTabWnd(tabOf, DOCK_BY_OUTLINE, TRUE) != nullptr;
        target = docked ? pane : nullptr;
      }
      if (!docked) target = DockAtCursor(docked);
      if (!docked && !rect.IsRectEmpty() && target != this) FloatControlBar(rect, DOCK_BY_OUTLINE, TRUE);
      return;
    }
  } else if (CWnd* mini = GetParentMiniFrame(TRUE); mini != nullptr && mini->IsWindowVisible() && !m_bDblClickPending) {
    MapWindowPoints(mini, &point, 1);
    mini->SendMessage(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
    return;
  }
  m_bDblClickPending = false;
  if (m_pDockBarRow != nullptr) m_pDockBarRow->UpdateBarsLayout(FALSE, nullptr);
  CKitBaseControlBar::OnLButtonUp(nFlags, point);
}

void CKitControlBar::OnCancelMode() {
  CKitBaseControlBar::OnCancelMode();
  if (!m_bCaptured) return;
  if (m_dragFrame.IsDrawing()) m_dragFrame.EraseDragFrame(TRUE);
  EndDrag(TRUE);
}

void CKitControlBar::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) OnCancelMode();
  CKitBaseControlBar::OnChar(nChar, nRepCnt, nFlags);
}

void CKitControlBar::CancelDragOnDoubleClick() {
  // The button-up that follows is not handed to the new mini frame.
  m_bDblClickPending = true;
  StoreRecentDockInfo();
  if (m_bCaptured) EndDrag(TRUE);
}

void CKitControlBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CancelDragOnDoubleClick();
  if (!CanFloat()) return;
  FloatControlBar(m_recentDockInfo.m_rectRecentFloatingRect, DOCK_BY_DOUBLE_CLICK, TRUE);
  CKitBaseControlBar::OnLButtonDblClk(nFlags, point);
}

void CKitControlBar::OnAfterChangeParent(CWnd* /*pOldParent*/) {
  UpdateLayoutRect();
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CKitDockBar))) {
    m_pParentDockBar = nullptr;
    m_pDockBarRow = nullptr;
  }
}

CKitControlBar* CKitControlBar::DockAtCursor(BOOL& bDocked) {
  bDocked = FALSE;
  CKitDockManager* manager = ManagerOf(m_pDockSite);
  if (manager == nullptr) return this;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CWnd* mini = GetParentMiniFrame(TRUE);
  CRect rect;
  BOOL tab = FALSE;
  CKitBaseControlBar* target = nullptr;
  manager->CalcExpectedDockedRect(mini != nullptr ? mini : this, cursor, rect, tab, target);
  auto* dockBar = DYNAMIC_DOWNCAST(CKitDockBar, target);
  // Nowhere to dock (or Ctrl held): the bar floats where the outline is.
  if (dockBar == nullptr || rect.IsRectEmpty()) return nullptr;
  // Its own dock bar keeps it; rows are rearranged by an immediate drag.
  if (dockBar == m_pParentDockBar) return this;
  bDocked = Dock(dockBar, rect, DOCK_BY_OUTLINE);
  return bDocked ? this : nullptr;
}

// ---------------------------------------------------------------- recent place

void CKitControlBar::StoreRecentDockInfo() {
  m_recentDockInfo.m_pRecentDockBarRow = m_pDockBarRow;
  m_recentDockInfo.m_pRecentDockBar = m_pParentDockBar;
  if (m_pParentDockBar != nullptr) {
    m_recentDockInfo.m_nRecentRowIndex = m_pParentDockBar->GetRowIndex(m_pDockBarRow);
    m_recentDockInfo.m_dwRecentAlignmentToFrame = m_pParentDockBar->GetCurrentAlignment();
  }
  StoreRecentDockedRect();
}

// ---------------------------------------------------------------- floating

CKitMiniFrameWnd* CKitControlBar::CreateDefaultMiniframe(CRect rectInitial) {
  CObject* made = m_pMiniFrameRTC != nullptr ? m_pMiniFrameRTC->CreateObject() : nullptr;
  auto* mini = made != nullptr && made->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)) ? static_cast<CKitMiniFrameWnd*>(made)
                                                                                  : nullptr;
  if (mini == nullptr) {
    delete made;
    return nullptr;
  }
  // A mini frame refused before its window exists is still ours to delete;
  // once the window exists it deletes its object itself.
  if (!mini->Create(nullptr, WS_POPUP, rectInitial, KitGetParentFrame(this))) {
    if (mini->GetSafeHwnd())
      mini->DestroyWindow();
    else
      delete mini;
    return nullptr;
  }
  return mini;
}

BOOL CKitControlBar::FloatControlBar(CRect rect, int nDockMethod, BOOL bShow) {
  if ((!IsDocked() && !IsTabbed()) || !CanFloat()) return TRUE;
  // Where the bar was, in the dock site: painted again once it floats.
  CRect rectFormer;
  GetWindowRect(rectFormer);
  if (m_pDockSite != nullptr && m_pDockSite->GetSafeHwnd()) m_pDockSite->ScreenToClient(rectFormer);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CPoint hotSpot = m_ptClientHotSpot;
  ClientToScreen(&hotSpot);
  if (!OnBeforeFloat(rect, nDockMethod)) return TRUE;

  const CRect margins(16, 16, 16, 16);
  globalUtils.AdjustRectToWorkArea(rect, &margins);
  CKitMiniFrameWnd* mini = CreateDefaultMiniframe(rect);
  if (mini == nullptr) return FALSE;

  CKitDockManager* manager = ManagerOf(m_pDockSite);
  if (nDockMethod != DOCK_BY_MOUSE && manager != nullptr && !CKitDockManager::m_bRestoringLayout)
    StoreRecentDockInfo();
  mini->m_rectRecentFloating = m_recentDockInfo.m_rectRecentFloatingRect;

  if (nDockMethod == DOCK_BY_MOUSE) SendMessage(WM_LBUTTONUP, kFloatButtonUp, MAKELPARAM(cursor.x, cursor.y));

  CKitDockBar* oldDockBar = m_pParentDockBar;
  if (oldDockBar != nullptr) oldDockBar->RemoveControlBar(this);
  m_pParentDockBar = nullptr;
  m_pDockBarRow = nullptr;
  OnBeforeChangeParent(mini, FALSE);
  CWnd* oldParent = oldDockBar != nullptr ? static_cast<CWnd*>(oldDockBar) : GetParent();
  SetParent(mini);
  OnAfterChangeParent(oldParent);
  mini->AddControlBar(this);
  CWnd::SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  // A pane takes the frame's client area at its recent floating place; a
  // toolbar sizes the frame to itself.
  if (!IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) mini->SizeToBar();
  mini->RecalcLayout();

  if (nDockMethod == DOCK_BY_MOUSE && (GetDockMode() & DOCK_MODE_IMMEDIATE)) {
    mini->EnterDragMode(nullptr);
    mini->m_bBlockMove = true;
  }
  OnAfterFloat();
  m_dwBarStyle |= CBRS_FLOATING;
  if (bShow) mini->RecalcLayout();

  if (nDockMethod == DOCK_BY_MOUSE) {
    // The grab point stays under the cursor.
    CRect frame;
    mini->GetWindowRect(frame);
    CPoint spot = hotSpot;
    CPoint inFrame = m_ptClientHotSpot;
    ClientToScreen(&inFrame);
    if (inFrame.x < frame.left || inFrame.x >= frame.right) inFrame.x = frame.CenterPoint().x;
    if (inFrame.y < frame.top || inFrame.y >= frame.bottom) inFrame.y = frame.top + mini->GetCaptionHeight() / 2;
    (void)spot;
    mini->CWnd::SetWindowPos(nullptr, frame.left + cursor.x - inFrame.x, frame.top + cursor.y - inFrame.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->m_dragFrame.m_ptHot = cursor;
  }
  if (!bShow) return TRUE;
  mini->ShowWindow(SW_SHOWNA);
  if (manager != nullptr && oldDockBar != nullptr) manager->AdjustDockingLayout();
  if (m_pDockSite != nullptr && m_pDockSite->GetSafeHwnd()) {
    // The place the bar left is drawn at once by what lies there now, and
    // the view takes the room it gave up.
    m_pDockSite->RecalcLayout();
    m_pDockSite->RedrawWindow(rectFormer, nullptr,
                              RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE | RDW_NOINTERNALPAINT |
                                  RDW_INVALIDATE);
  }
  // Keys (Escape) reach the frame while it is dragged.
  if (CanFocus()) mini->SetFocus();
  return TRUE;
}

void CKitControlBar::OnAfterFloat() {
  SetBarAlignment(CBRS_ALIGN_TOP);
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) mini->m_bPinned = m_bPinState;
}

// ---------------------------------------------------------------- docking

BOOL CKitControlBar::CanBeDocked(CKitDockBar* pDockBar) const {
  return pDockBar != nullptr && (GetEnabledAlignment() & pDockBar->GetCurrentAlignment()) != 0;
}

BOOL CKitControlBar::OnBeforeDock(CKitBaseControlBar*& /*pDockBar*/, LPCRECT /*lpRect*/, int /*nDockMethod*/) {
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) m_bPinState = mini->m_bPinned;
  return TRUE;
}

BOOL CKitControlBar::Dock(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) {
  if (!OnBeforeDock(pDockBar, lpRect, nDockMethod)) return FALSE;
  if (!DockControlBar(pDockBar, lpRect, nDockMethod)) return FALSE;
  OnAfterDock(pDockBar, lpRect, nDockMethod);
  return TRUE;
}

BOOL CKitControlBar::DockByMouse(CKitBaseControlBar* pDockBar) { return Dock(pDockBar, nullptr, DOCK_BY_MOUSE); }

BOOL CKitControlBar::DockControlBar(CKitBaseControlBar* pTarget, LPCRECT lpRect, int nDockMethod) {
  // A control bar docks on dock bars only.
  if (pTarget != nullptr && !pTarget->IsKindOf(RUNTIME_CLASS(CKitDockBar))) return FALSE;
  auto* pDockBar = static_cast<CKitDockBar*>(pTarget);
  if (nDockMethod == DOCK_BY_DOUBLE_CLICK) {
    pDockBar = m_recentDockInfo.m_pRecentDockBar;
    if (pDockBar == nullptr) {
      if (CKitDockManager* manager = ManagerOf(m_pDockSite)) manager->DockControlBar(this);
      return TRUE;
    }
  }
  if (pDockBar == nullptr || !CanBeDocked(pDockBar) || !pDockBar->CanAcceptBar(this)) return FALSE;
  CRect window;
  GetWindowRect(window);
  auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  const BOOL followDrag = mini == nullptr || mini->m_bCaptured;

  // The bar leaves its mini frame before it joins the dock bar; an empty
  // frame dragged by the mouse is kept hidden until the drag ends.
  CKitDockBar* oldDockBar = m_pParentDockBar;
  if (oldDockBar != nullptr && oldDockBar != pDockBar) oldDockBar->RemoveControlBar(this);
  if (mini != nullptr) MoveToParent(nullptr, nDockMethod);
  m_dwBarStyle &= ~CBRS_FLOATING;
  switch (nDockMethod) {
    case DOCK_BY_MOUSE:
      if (!pDockBar->DockControlBar(this, DOCK_BY_MOUSE, &window)) return FALSE;
      if (followDrag) ResumeDrag();
      break;
    case DOCK_BY_DOUBLE_CLICK:
    case DOCK_TO_RECT:
      if (!pDockBar->DockControlBar(this, nDockMethod, lpRect)) return FALSE;
      break;
    case DOCK_BY_OUTLINE:
      // Dropped after an outline drag: into the row under the cursor, where
      // the outline showed it; the button is up, so no drag goes on.
      if (!pDockBar->DockControlBar(this, DOCK_BY_MOUSE, lpRect)) return FALSE;
      break;
    default:
      AttachToDockBar(pDockBar, nDockMethod);
      break;
  }
  if (CKitDockManager* manager = ManagerOf(m_pDockSite)) manager->AdjustDockingLayout();
  return TRUE;
}

void CKitControlBar::UndockControlBar(BOOL bDelay) {
  if (m_pParentDockBar == nullptr) return;
  m_pParentDockBar->RemoveControlBar(this);
  if (!bDelay) AdjustDockingLayout();
}

void CKitControlBar::RestoreDockState(CKitDockManager* pDockManager) {
  if (pDockManager == nullptr) return;
  // Floated at its recent floating place by the caller: it only shows or
  // hides there.
  if (m_bRecentFloatingState) {
    ShowControlBar(GetRecentVisibleState(), TRUE, FALSE);
    return;
  }
  CKitDockBar* dockBar = pDockManager->FindDockBarByAlignment(m_recentDockInfo.m_dwRecentAlignmentToFrame, TRUE);
  if (dockBar == nullptr) return;
  // The recent place is kept in the dock bar's client coordinates; the
  // dock bar takes a rectangle on the screen. While a loaded layout is
  // applied it takes the row by the recent row index.
  CRect rect = m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect;
  if (dockBar->GetSafeHwnd() != nullptr) dockBar->ClientToScreen(rect);
  pDockManager->DockControlBar(this, dockBar->GetDockBarID(), &rect);
  if (m_pParentDockBar == nullptr || m_pDockBarRow == nullptr || GetParent() != m_pParentDockBar) return;
  CKitDockBarRow* row = m_pDockBarRow;
  m_pParentDockBar->ShowControlBar(this, GetRecentVisibleState(), TRUE, FALSE);
  row->GrowShrunkBars();
}

BOOL CKitControlBar::CheckFloatingDockPosition(int nSensitivity, CKitDockBar*& pDockBar) {
  pDockBar = nullptr;
  CKitDockManager* manager = ManagerOf(m_pDockSite);
  if (manager == nullptr) return FALSE;
  CPoint pt;
  ::GetCursorPos(&pt);
  CKitBaseControlBar* found = manager->ControlBarFromPoint(pt, nSensitivity, FALSE, RUNTIME_CLASS(CKitDockBar));
  pDockBar = static_cast<CKitDockBar*>(found);
  if (pDockBar == nullptr || !CanBeDocked(pDockBar)) return FALSE;
  CRect d, w;
  pDockBar->GetWindowRect(d);
  CWnd* mover = GetParentMiniFrame(TRUE);
  (mover != nullptr ? mover : this)->GetWindowRect(w);
  if (d.PtInRect(pt)) return TRUE;
  // The nearer the grab point to the bar's edge facing the dock bar, the
  // closer the cursor has to come.
  double part, extent;
  int distance;
  if (pt.x < d.left) {
    part = w.right - pt.x, extent = w.Width(), distance = d.left - pt.x;
  } else if (pt.x > d.right) {
    part = pt.x - w.left, extent = w.Width(), distance = pt.x - d.right;
  } else if (pt.y < d.top) {
    part = w.bottom - pt.y, extent = w.Height(), distance = d.top - pt.y;
  } else {
    part = pt.y - w.top, extent = w.Height(), distance = pt.y - d.bottom;
  }
  const double threshold = extent > 0 ? nSensitivity * part / extent : 0.0;
  return distance <= threshold;
}
