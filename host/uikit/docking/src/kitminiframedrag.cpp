// Dragging a mini frame by its caption: the frame follows the mouse, asks
// its owner's dock manager whether to dock, and drops, cancels or goes back
// to the bar's recent docked place.
#include "kitdocking.h"
#include "kitdockinglinks.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kitsmartdocking.h"

namespace {

CKitControlBar* AsControlBar(CWnd* wnd) {
  return wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CKitControlBar)) ? static_cast<CKitControlBar*>(wnd) : nullptr;
}

}  // namespace

void CKitMiniFrameWnd::EnterDragMode(HWND hWndToDestroy) {
  if (m_bCaptured) return;
  SetCapture();
  if (m_hWndToDestroy == nullptr) m_hWndToDestroy = hWndToDestroy;
  m_bCaptured = true;
  SetDragMode(TRUE);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  m_dragFrame.m_ptHot = cursor;
  const int mode = GetDockMode();
  if ((mode & DOCK_MODE_IMMEDIATE) && !(mode & DOCK_MODE_SMART)) ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
  m_ptDragStart = cursor;
  if (CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame())) manager->SortMiniFramesByZOrder();
}

void CKitMiniFrameWnd::SetDragMode(BOOL bDragging) {
  CKitControlBar* bar = AsControlBar(GetControlBar());
  if (bar != nullptr) bar->SetDragMode(bDragging);
  if (bDragging) return;
  if (m_hWndToDestroy != nullptr) {
    if (::IsWindow(m_hWndToDestroy)) ::DestroyWindow(m_hWndToDestroy);
    m_hWndToDestroy = nullptr;
  }
  if (bar != nullptr && bar->m_hwndMiniFrameToDestroy != nullptr) {
    if (bar->m_hwndMiniFrameToDestroy != GetSafeHwnd() && ::IsWindow(bar->m_hwndMiniFrameToDestroy))
      ::DestroyWindow(bar->m_hwndMiniFrameToDestroy);
    bar->m_hwndMiniFrameToDestroy = nullptr;
  }
}

void CKitMiniFrameWnd::SaveRecentFloatingState() {
  GetWindowRect(m_rectRecentFloating);
  if (CKitControlBar* bar = AsControlBar(GetControlBar())) {
    bar->GetRecentDockInfo().m_rectRecentFloatingRect = m_rectRecentFloating;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    bar->ScreenToClient(&cursor);
    bar->m_ptClientHotSpot = cursor;
  }
}

BOOL CKitMiniFrameWnd::NotifyOwnerOfMove() {
  CFrameWnd* owner = GetOwnerFrame();
  if (auto* site = KitDockSiteOf(owner)) return site->NotifyMiniFrameMoved(this);
  return FALSE;
}

void CKitMiniFrameWnd::StartDockTimer(UINT nPeriod) {
  KillTimer(TIMER_DOCK);
  m_nDockTimerId = static_cast<UINT>(SetTimer(TIMER_DOCK, nPeriod, nullptr));
}

void CKitMiniFrameWnd::KillDockTimer() {
  if (m_nDockTimerId != 0) KillTimer(TIMER_DOCK);
  m_nDockTimerId = 0;
}

BOOL CKitMiniFrameWnd::DockFrameToTarget(int nKind, CKitBaseControlBar* pTarget, BOOL /*bUnused*/) {
  if (nKind == 0) return TRUE;
  // A bar that may not hold tabs takes none.
  if (nKind == 2 && (pTarget == nullptr || !pTarget->CanBeAttached())) return TRUE;
  if (pTarget != nullptr && pTarget->GetParentMiniFrame(TRUE) != nullptr) return TRUE;
  const bool wasDragging = m_bCaptured;
  if (m_bCaptured) {
    ::ReleaseCapture();
    m_bCaptured = false;
    SetDragMode(FALSE);
  }
  m_nDockKind = nKind;
  m_pDockTarget = pTarget;
  BOOL docked = FALSE;
  if (CKitBaseControlBar* bar = DockFrame(docked)) {
    bar->AdjustDockingLayout();
    if (wasDragging && bar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) static_cast<CKitControlBar*>(bar)->EnterDragMode(FALSE);
  }
  return FALSE;
}

CKitBaseControlBar* CKitMiniFrameWnd::DockFrame(BOOL& bDocked) {
  bDocked = FALSE;
  CKitControlBar* bar = AsControlBar(GetControlBar());
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  if (manager == nullptr) return nullptr;
  const int mode = GetDockMode();
  if ((mode & DOCK_MODE_IMMEDIATE) && !((mode & DOCK_MODE_SMART) && manager->IsSmartDockingStarted())) {
    CKitBaseControlBar* target = m_pDockTarget;
    const int kind = m_nDockKind;
    m_nDockKind = 0;
    m_pDockTarget = nullptr;
    if (kind == 2 && target != nullptr) {
      // Held over a pane's caption or tab strip: the bar becomes its tab.
      auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, bar);
      auto* onto = DYNAMIC_DOWNCAST(CKitDockingControlBar, target);
      if (pane == nullptr || onto == nullptr) {
        manager->StopSmartDocking();
        return pane;
      }
      bDocked = TRUE;
      manager->StopSmartDocking();
      return pane->AttachToTabWnd(onto, DOCK_BY_MOUSE, TRUE, nullptr);
    }
    if (kind == 1 && bar != nullptr &&
        (target != nullptr ? target->IsKindOf(RUNTIME_CLASS(CKitDockBar)) || target->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))
                           : bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)))) {
      // The bar leaves this frame, which goes once it is empty. A pane docks
      // beside the target pane, or at the frame side under the cursor.
      bDocked = bar->DockByMouse(target);
      return bDocked ? bar : nullptr;
    }
    return nullptr;
  }
  if (!(mode & (DOCK_MODE_OUTLINE | DOCK_MODE_SMART))) return nullptr;

  // The drop of an outline or smart drag: the bar docks where the cursor
  // is, else the frame takes the outline's place.
  m_nDockKind = 0;
  m_pDockTarget = nullptr;
  const CRect rectOutline = m_dragFrame.m_rectDrag;
  m_dragFrame.EraseDragFrame(TRUE);
  const BOOL suspended = CKitDockManager::m_bLayoutSuspended;
  CKitDockManager::m_bLayoutSuspended = TRUE;
  const HWND self = GetSafeHwnd();
  CFrameWnd* parent = GetOwnerFrame();
  CKitBaseControlBar* docked = DockAtDropPoint(bDocked);
  CKitDockManager::m_bLayoutSuspended = suspended;
  manager->StopSmartDocking();
  if (parent != nullptr && parent->GetSafeHwnd()) parent->RecalcLayout(TRUE);
  // Docking may have taken the frame away with its last bar.
  if (!::IsWindow(self)) return docked;
  if (docked != nullptr && docked->GetParentMiniFrame(TRUE) != this) return docked;
  if (!bDocked && !rectOutline.IsRectEmpty())
    CWnd::SetWindowPos(nullptr, rectOutline.left, rectOutline.top, rectOutline.Width(), rectOutline.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  if (!bDocked && !IsWindowVisible() && GetVisibleBarCount() > 0) ShowWindow(SW_SHOW);
  return docked;
}

BOOL CKitMiniFrameWnd::CanDockAtCursor() {
  if (::GetKeyState(VK_CONTROL) < 0) return FALSE;
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  if (manager == nullptr) return TRUE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect rect;
  BOOL tab = FALSE;
  CKitBaseControlBar* target = nullptr;
  manager->CalcExpectedDockedRect(this, cursor, rect, tab, target);
  // Over a caption or a tab strip the bar would join the target as a tab.
  return !rect.IsRectEmpty() || (tab && target != nullptr);
}

CKitBaseControlBar* CKitMiniFrameWnd::DockAtDropPoint(BOOL& bDocked) {
  bDocked = FALSE;
  // A pane docks beside a pane or at a frame side; any other bar on the dock
  // bar under the cursor.
  CKitControlBar* bar = AsControlBar(GetControlBar());
  if (bar == nullptr || !CanDockAtCursor()) return nullptr;
  if (!bar->IsWindowVisible() && (bar->GetDockMode() & DOCK_MODE_OUTLINE)) bar->ShowWindow(SW_SHOW);
  CKitControlBar* docked = bar->DockAtCursor(bDocked);
  return bDocked ? docked : nullptr;
}

BOOL CKitMiniFrameWnd::CanBeDockedToBar(const CKitDockingControlBar* pDockingBar) const {
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetControlBar());
  return pDockingBar != nullptr && bar != nullptr && pDockingBar->CanAcceptBar(bar);
}

void CKitMiniFrameWnd::MoveDragFrame(BOOL bForce) { m_dragFrame.MoveDragFrame(bForce); }

void CKitMiniFrameWnd::DockToRecentPlace() {
  CKitControlBar* bar = AsControlBar(GetControlBar());
  if (bar == nullptr || !(bar->GetEnabledAlignment() & CBRS_ALIGN_ANY)) return;
  SaveRecentFloatingState();
  bar->Dock(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK);
}

void CKitMiniFrameWnd::MoveByOffset(int dx, int dy) {
  CRect r;
  GetWindowRect(r);
  r.OffsetRect(dx, dy);
  MoveWindow(r, TRUE);
}

// ---------------------------------------------------------------- mouse

void CKitMiniFrameWnd::StartCaptionDrag() {
  m_bMovedSinceDown = FALSE;
  EnterDragMode(nullptr);
  SaveRecentFloatingState();
  CKitControlBar* bar = AsControlBar(GetControlBar());
  if (bar != nullptr) bar->m_bPassedToMiniFrame = TRUE;
  if (bar == nullptr || !bar->IsToolBar())
    CWnd::SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CKitMiniFrameWnd::FollowMouse() {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  const int mode = GetDockMode();
  if (!m_bMovedSinceDown) {
    if (cursor == m_ptDragStart) return;
    m_bMovedSinceDown = TRUE;
    // In the smart mode the markers show for a pane that docks somewhere.
    CWnd* held = GetFirstVisibleBar() != nullptr ? GetFirstVisibleBar() : GetControlBar();
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, held);
    if ((mode & DOCK_MODE_SMART) && manager != nullptr && pane != nullptr &&
        (pane->GetEnabledAlignment() & CBRS_ALIGN_ANY))
      manager->StartSmartDocking(this);
  }
  globalUtils.m_bUseCursorMonitor = TRUE;
  CKitSmartDockingManager* smart = (mode & DOCK_MODE_SMART) && manager != nullptr && manager->IsSmartDockingStarted()
                                       ? manager->GetSmartDockingManagerNoCreate()
                                       : nullptr;
  const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
  // On another pane's caption or tab strip the frame would become its tab.
  CKitDockingControlBar* tabTarget = nullptr;
  const BOOL tabArea = smart != nullptr && !ctrl && FindTabTarget(manager, cursor, tabTarget);
  if (smart != nullptr) {
    smart->HighlightMarkerAt(cursor);
    if (ctrl) {
      smart->SetMarkersVisible(FALSE);
    } else if (tabArea) {
      // The tab stands for the frame instead of the markers; one shown on
      // another bar goes first.
      smart->SetMarkersVisible(FALSE);
      if (m_dragFrame.IsTabShown() && m_dragFrame.m_pTabbedBar != tabTarget) m_dragFrame.RemoveTabPlaceholder();
      m_dragFrame.ShowTabPlaceholder(tabTarget);
    } else {
      smart->SetMarkersVisible(TRUE);
      PlaceCentralGroup(manager, smart, cursor);
    }
  }
  if (mode & DOCK_MODE_OUTLINE) {
    // Only the outline moves; the frame stays until the drop.
    m_dragFrame.MoveDragFrame(FALSE);
  } else if (smart != nullptr && smart->GetHighlightedMarker() != -1 && !ctrl) {
    // Over a marker the frame stays put; the outline object follows the
    // cursor and shows where the frame would land (as a tab over the
    // centre marker). The frame's own anchor stays.
    const CPoint anchor = m_dragFrame.m_ptHot;
    m_dragFrame.MoveDragFrame(FALSE);
    m_dragFrame.m_ptHot = anchor;
  } else if (mode & DOCK_MODE_IMMEDIATE) {
    if (smart != nullptr && !tabArea) {
      m_dragFrame.RemoveTabPlaceholder();
      smart->HidePlaceMarker();
    }
    if (tabArea) {
      // The frame waits over the tab place for the drop.
      globalUtils.m_bUseCursorMonitor = FALSE;
      return;
    }
    // The owner's dock manager may dock the frame's bar right here; then the
    // frame is left alone (it may be gone already).
    HWND self = GetSafeHwnd();
    const BOOL keepMoving = NotifyOwnerOfMove();
    if (keepMoving && ::IsWindow(self) && m_bCaptured) {
      const CPoint offset = cursor - m_dragFrame.m_ptHot;
      CRect r;
      GetWindowRect(r);
      r.OffsetRect(offset);
      CWnd::SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      m_dragFrame.m_ptHot = cursor;
      m_dragFrame.m_rectDrag = r;
    }
  }
  globalUtils.m_bUseCursorMonitor = FALSE;
}

BOOL CKitMiniFrameWnd::FindTabTarget(CKitDockManager* pManager, CPoint point, CKitDockingControlBar*& pTarget) {
  pTarget = nullptr;
  CWnd* held = GetFirstVisibleBar() != nullptr ? GetFirstVisibleBar() : GetControlBar();
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, held);
  if (pManager == nullptr || bar == nullptr) return FALSE;
  // Another floating frame's caption.
  if (CKitMiniFrameWnd* other = pManager->MiniFrameFromPoint(point, this, FALSE)) {
    auto* first = DYNAMIC_DOWNCAST(CKitDockingControlBar, other->GetFirstVisibleBar());
    if (first != nullptr && first->CanBeAttached() && bar->CanBeAttached() && first->CanAcceptMiniFrame(this) &&
        globalUtils.CanDockAsTab(bar) && first->GetEnabledAlignment() == bar->GetEnabledAlignment()) {
      CRect caption, window;
      other->GetCaptionRect(caption);
      other->GetWindowRect(window);
      caption.OffsetRect(window.TopLeft());
      if (caption.PtInRect(point)) {
        pTarget = first;
        return TRUE;
      }
    }
  }
  // A docking bar's caption strip or tab area.
  auto* pane = DYNAMIC_DOWNCAST(
      CKitDockingControlBar, pManager->ControlBarFromPoint(point, CKitDockManager::m_nDockSensitivity, TRUE, nullptr, TRUE, bar));
  if (pane == nullptr) return FALSE;
  const BOOL floats = pane->GetParentMiniFrame(TRUE) != nullptr;
  // Only a bar that would take the frame's bar offers its tab place.
  const BOOL candidate = (!floats || globalUtils.CanDockAsTab(bar)) &&
                         pane->GetEnabledAlignment() == bar->GetEnabledAlignment() && bar->CanBeAttached() &&
                         pane->CanBeAttached() && pane->CanAcceptBar(bar);
  CRect window, tabTop, tabBottom;
  pane->GetWindowRect(window);
  pane->GetTabArea(tabTop, tabBottom);
  if ((window.PtInRect(point) && point.y < window.top + pane->GetCaptionHeight()) || tabTop.PtInRect(point) ||
      tabBottom.PtInRect(point)) {
    pTarget = pane;
    return candidate;
  }
  return FALSE;
}

void CKitMiniFrameWnd::PlaceCentralGroup(CKitDockManager* pManager, CKitSmartDockingManager* pSmart, CPoint point) {
  CWnd* held = GetFirstVisibleBar() != nullptr ? GetFirstVisibleBar() : GetControlBar();
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, held);
  if (bar == nullptr) return;
  const DWORD sides = bar->GetEnabledAlignment() & CBRS_ALIGN_ANY;
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pManager->ControlBarFromPoint(point, CKitDockManager::m_nDockSensitivity,
                                                                                   TRUE, nullptr, TRUE, bar));
  const BOOL paneFloats = pane != nullptr && pane->GetParentMiniFrame(TRUE) != nullptr;
  if (pane != nullptr && pane->GetParentMiniFrame(TRUE) != this && pane->CanAcceptBar(bar) &&
      (!paneFloats || (bar->GetBarStyle() & CBRS_FLOAT_MULTI)) &&
      (((sides & pane->GetCurrentAlignment()) && pane->GetDefaultSlider() != nullptr) ||
       (paneFloats && pane->GetEnabledAlignment() == bar->GetEnabledAlignment()))) {
    // Over a pane: the group on it, with the centre marker that makes the
    // frame a tab of the pane when both may be tabs of one bar.
    const BOOL centre = CanBeAttached() && pane->CanBeAttached() &&
                        pane->GetEnabledAlignment() == bar->GetEnabledAlignment();
    CRect rect;
    pane->GetWindowRect(rect);
    pSmart->PlaceCentralGroup(rect, centre, sides);
    pSmart->SetCentralGroupVisible(TRUE, CBRS_ALIGN_ANY);
    return;
  }
  CRect client;
  pManager->GetClientAreaBounds(client);
  if (CFrameWnd* owner = GetOwnerFrame()) owner->ClientToScreen(client);
  if (client.PtInRect(point)) {
    pSmart->PlaceCentralGroup(client, FALSE, sides);
    pSmart->SetCentralGroupVisible(TRUE, sides);
    return;
  }
  const int marker = pSmart->GetHighlightedMarker();
  if (marker < 0 || marker > 3) pSmart->SetCentralGroupVisible(FALSE, sides);
}

void CKitMiniFrameWnd::DropFrame() {
  m_bMovedSinceDown = FALSE;
  ::ReleaseCapture();
  m_bCaptured = false;
  SetDragMode(FALSE);
  if (CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame())) manager->EndMiniFrameDrag(this);
  KillDockTimer();
  const HWND self = GetSafeHwnd();
  BOOL docked = FALSE;
  // Once its bar docked the frame may be gone.
  if (DockFrame(docked) != nullptr || docked || !::IsWindow(self)) return;
  m_dragFrame.ResetState();
}

void CKitMiniFrameWnd::CancelDrag(BOOL bToRecentPlace) {
  StopCaptionButtonsTracking();
  if (!m_bCaptured) return;
  // Escape in an outline drag gives the drag up like any cancellation.
  if (GetDockMode() & DOCK_MODE_OUTLINE) bToRecentPlace = FALSE;
  KillDockTimer();
  if (CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame())) {
    manager->EndMiniFrameDrag(this);
    // A tab shown for the frame goes before the markers do.
    m_dragFrame.RemoveTabPlaceholder();
    m_dragFrame.EraseDragFrame(TRUE);
    manager->StopSmartDocking();
  }
  if (!bToRecentPlace && (GetDockMode() & DOCK_MODE_OUTLINE)) {
    // An outline drag given up: the outline goes, and a frame that is not
    // shown sends its bar back to where it was docked.
    m_dragFrame.EraseDragFrame(TRUE);
    CKitControlBar* bar = AsControlBar(GetControlBar());
    if (!IsWindowVisible() && bar != nullptr && bar->GetParent() == this) {
      const HWND self = GetSafeHwnd();
      if (!bar->Dock(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK)) return;
      bar->ShowControlBar(TRUE, FALSE, TRUE);
      if (!::IsWindow(self)) return;
    }
  }
  ::ReleaseCapture();
  if (!bToRecentPlace) {
    m_bCaptured = false;
    SetDragMode(FALSE);
    return;
  }
  // Escape while the frame itself moves: the bar goes back to where it was
  // docked; the drag flag stays until the button comes up.
  CKitControlBar* bar = AsControlBar(GetControlBar());
  if (bar != nullptr && (bar->GetEnabledAlignment() & CBRS_ALIGN_ANY)) {
    bar->GetRecentDockInfo().m_rectRecentFloatingRect = m_rectRecentFloating;
    m_bCaptured = false;
    SetDragMode(FALSE);
    bar->Dock(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK);
  }
}

// ---------------------------------------------------------------- tear-off

BOOL CKitMiniFrameWnd::StartTearOff(CWnd* pMenu) {
  if (pMenu != nullptr && pMenu->GetSafeHwnd()) {
    pMenu->ShowWindow(SW_HIDE);
    if (const auto tornOff = KitGetDockingLinks().onMenuTornOff) tornOff(pMenu);
  }
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetControlBar());
  if (bar == nullptr) return FALSE;
  // What is waiting to be painted is painted first.
  MSG msg;
  while (::PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    ::DispatchMessage(&msg);
  }
  if (CWnd::GetCapture() != nullptr) return FALSE;
  bar->SetCapture();
  CRect window;
  GetWindowRect(window);
  CPoint cursor(window.CenterPoint().x, window.top + 5);
  ::SetCursorPos(cursor.x, cursor.y);
  const CPoint offset = cursor - window.TopLeft();
  BOOL success = FALSE, done = FALSE;
  while (!done && CWnd::GetCapture() == bar) {
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    switch (msg.message) {
      case WM_LBUTTONUP:
        success = done = TRUE;
        break;
      case WM_RBUTTONDOWN:
        done = TRUE;
        break;
      case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE) done = TRUE;
        break;
      case WM_MOUSEMOVE: {
        CPoint at;
        ::GetCursorPos(&at);
        CWnd::SetWindowPos(nullptr, at.x - offset.x, at.y - offset.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      }
      default:
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
        break;
    }
  }
  if (CWnd::GetCapture() == bar) ::ReleaseCapture();
  if (pMenu != nullptr && ::IsWindow(pMenu->GetSafeHwnd())) {
    if (success) {
      pMenu->SendMessage(WM_CLOSE);
      if (CFrameWnd* top = KitGetTopLevelFrame(GetOwnerFrame())) top->SetFocus();
    } else {
      pMenu->ShowWindow(SW_SHOWNOACTIVATE);
    }
  }
  if (success) return TRUE;
  // Cancelled: the torn-off toolbar goes, and the frame with it. The frame
  // that listed the bar forgets it and it is deleted; a bar no frame listed
  // only loses its window (one torn off a popup deletes itself with it, any
  // other stays its owner's to delete).
  RemoveControlBar(bar, FALSE, FALSE);
  const auto discard = KitGetDockingLinks().discardTornOffToolbar;
  if (bar->IsToolBar() && discard != nullptr) {
    discard(KitGetTopLevelFrame(GetOwnerFrame()), bar);
  } else if (bar->GetSafeHwnd()) {
    bar->DestroyWindow();
  }
  return FALSE;
}
