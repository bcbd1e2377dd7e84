// The docking calls every framework frame passes to its dock manager.
#include "kitframedocksite.h"

#include "kitbasecontrolbar.h"

// Passes a frame's docking calls to its m_dockManager and hands back the manager's answers
// unchanged. Bars, points, alignments and rectangles go through as they came, and some calls add
// fixed arguments that callers cannot choose. Showing a bar is the exception: it goes to the bar
// itself.
BOOL CKitFrameDockSite::EnableDocking(DWORD dwDockStyle) { return m_dockManager.EnableDocking(dwDockStyle); }

BOOL CKitFrameDockSite::EnableAutoHideBars(DWORD dwDockStyle) { return m_dockManager.EnableAutoHideBars(dwDockStyle); }

BOOL CKitFrameDockSite::AddControlBar(CKitBaseControlBar* pControlBar, BOOL bTail) {
  // The two closing FALSE arguments are fixed here, so a frame chooses just the bar and bTail.
  return m_dockManager.AddControlBar(pControlBar, bTail, FALSE, FALSE);
}

BOOL CKitFrameDockSite::InsertControlBar(CKitBaseControlBar* pControlBar, CKitBaseControlBar* pTarget, BOOL bAfter) {
  return m_dockManager.InsertControlBar(pControlBar, pTarget, bAfter);
}

void CKitFrameDockSite::RemoveControlBarFromDockManager(CKitBaseControlBar* pControlBar, BOOL bDestroy,
                                                        BOOL bAdjustLayout, BOOL bAutoHide) {
  m_dockManager.RemoveControlBarFromDockManager(pControlBar, bDestroy, bAdjustLayout, bAutoHide);
}

void CKitFrameDockSite::DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  m_dockManager.DockControlBar(pBar, nDockBarID, lpRect);
}

BOOL CKitFrameDockSite::DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) {
  return m_dockManager.DockControlBarNextTo(pBar, pNeighbour);
}

CKitBaseControlBar* CKitFrameDockSite::ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                                           CRuntimeClass* pRTCBarType) {
  // This route reports no alignment; a caller that needs one uses ControlBarAndAlignmentFromPoint,
  // which in turn offers no bExactBar choice.
  return m_dockManager.ControlBarFromPoint(point, nSensitivity, bExactBar, pRTCBarType, FALSE, nullptr);
}

CKitBaseControlBar* CKitFrameDockSite::ControlBarAndAlignmentFromPoint(CPoint point, int nSensitivity,
                                                                       DWORD& dwAlignment,
                                                                       CRuntimeClass* pRTCBarType) {
  return m_dockManager.ControlBarFromPointWithAlignment(point, nSensitivity, dwAlignment, pRTCBarType, nullptr);
}

BOOL CKitFrameDockSite::HitTestDockEdge(CPoint point, DWORD& dwBarAlignment, BOOL& bOuterEdge) {
  return m_dockManager.HitTestDockEdge(point, dwBarAlignment, bOuterEdge);
}

// The View menu code in kitframeimpl.cpp looks bars up with the same TRUE, so an id leads to the
// same bar by either way.
CKitBaseControlBar* CKitFrameDockSite::GetControlBar(UINT nID) { return m_dockManager.FindControlBarById(nID, TRUE); }

void CKitFrameDockSite::ShowControlBar(CKitBaseControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate) {
  ASSERT(pBar != nullptr);
  // ASSERT stops a debug build alone. This test keeps a release build from calling through a null
  // pointer: the call then does nothing.
  if (pBar != nullptr) pBar->ShowControlBar(bShow, bDelay, bActivate);
}

BOOL CKitFrameDockSite::OnMoveMiniFrame(CWnd* pFrame) { return m_dockManager.OnMiniFrameMove(pFrame); }
