// The XOR drag outline on the screen.
#include "kitdragframe.h"

#include <cstdlib>

#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitsmartdocking.h"
#include "kitframes.h"
#include "kitglobals.h"
#include "kitglobalutils.h"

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
  m_pDockManager = globalUtils.GetDockManager(host);
}

void CKitDragFrameImpl::ResetState() {
  m_ptHot = CPoint(-1, -1);
  m_rectDrag.SetRectEmpty();
  m_rectExpectedDocked.SetRectEmpty();
  m_pOldTargetBar = nullptr;
  m_bDragStarted = FALSE;
}

void CKitDragFrameImpl::MoveDragFrame(BOOL bForceMove) {
  m_pOldTargetBar = nullptr;
  if (m_pDraggedWnd == nullptr || m_pDockManager == nullptr) return;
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
    first = TRUE;
  }

  CRect docked;
  BOOL asTab = FALSE;
  CKitBaseControlBar* target = nullptr;
  m_pDockManager->CalcExpectedDockedRect(m_pDraggedWnd, cursor, docked, asTab, target);
  m_pTargetBar = target;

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
  if (m_pDockManager->IsSmartDockingStarted() && docked.IsRectEmpty()) {
    // With the markers up a window that would float shows no outline.
    m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
    return;
  }
  DrawOutline(old, rectNew, first, width, m_nOldThickness);
  m_nOldThickness = width;
}

void CKitDragFrameImpl::DrawOutline(const CRect& rectOld, const CRect& rectNew, BOOL bFirstTime, int nNewWidth,
                                    int nOldWidth) {
  // With the markers up the place marker shows it; nothing is drawn.
  if (m_pDockManager != nullptr && m_pDockManager->IsSmartDockingStarted()) {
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

void CKitDragFrameImpl::EraseDragFrame(BOOL bClearState) {
  if (m_pDockManager == nullptr) return;
  const BOOL smart = m_pDockManager->IsSmartDockingStarted();
  if (smart) m_pDockManager->GetSmartDockingManagerNoCreate()->HidePlaceMarker();
  if (m_bDragStarted && !smart) {
    // Drawn once more in the same place, the XOR frame is gone.
    const CRect last = GetOutlineRect();
    CWindowDC dc(CWnd::GetDesktopWindow());
    dc.DrawDragRect(last, CSize(m_nOldThickness, m_nOldThickness), nullptr, CSize(0, 0));
  }
  if (bClearState) {
    m_rectDrag.SetRectEmpty();
    m_rectExpectedDocked.SetRectEmpty();
    m_pOldTargetBar = m_pTargetBar;
    m_pTargetBar = nullptr;
  }
  if (m_bDragStarted) m_pDockManager->LockUpdate(FALSE);
  m_bDragStarted = FALSE;
}
