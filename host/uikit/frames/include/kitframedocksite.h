// The docking half that every framework frame shares (the SDI and MDI
// frames, an MDI child, both in-place frames and the stand-in for a
// container's frame): the frame's own dock manager and the calls bars,
// panes and programs make on the frame, each passed to that manager. A frame
// whose docking differs overrides the virtual ones.
//
//   if (auto* site = dynamic_cast<CKitFrameDockSite*>(pParentWnd)) site->AddControlBar(this);
#pragma once

#include <mfc.h>

#include "kitdockmanager.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"

class CKitBaseControlBar;

class CKitFrameDockSite : public CKitDockSite {
 public:
  CKitFrameDockSite() = default;
  ~CKitFrameDockSite() override = default;
  CKitFrameDockSite(const CKitFrameDockSite&) = delete;
  CKitFrameDockSite& operator=(const CKitFrameDockSite&) = delete;

  CKitDockManager* GetDockManager() { return &m_dockManager; }
  CKitDockManager* GetDockSiteManager() override { return &m_dockManager; }
  BOOL TakesLayoutBars() const override { return TRUE; }
  void AddLayoutBar(CKitBaseControlBar* pBar) override { AddControlBar(pBar); }

  // Dock bars on the sides (CBRS_ALIGN_* bits), and the strips of
  // auto-hidden panes inside them.
  BOOL EnableDocking(DWORD dwDockStyle);
  BOOL EnableAutoHideBars(DWORD dwDockStyle);
  // A bar the frame lays out, at the end of its list (or the start); never
  // an auto-hide bar.
  BOOL AddControlBar(CKitBaseControlBar* pControlBar, BOOL bTail = TRUE);
  BOOL InsertControlBar(CKitBaseControlBar* pControlBar, CKitBaseControlBar* pTarget, BOOL bAfter = TRUE);
  virtual void RemoveControlBarFromDockManager(CKitBaseControlBar* pControlBar, BOOL bDestroy = TRUE,
                                               BOOL bAdjustLayout = FALSE, BOOL bAutoHide = FALSE);
  virtual void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  // A toolbar docked right before another docked toolbar, in its row.
  virtual BOOL DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour);
  // The bar under a screen point (widened by the sensitivity unless exact),
  // whatever its visibility.
  CKitBaseControlBar* ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                          CRuntimeClass* pRTCBarType);
  // The bar right under a screen point and the side of it a dragged bar
  // would dock on.
  CKitBaseControlBar* ControlBarAndAlignmentFromPoint(CPoint point, int nSensitivity, DWORD& dwAlignment,
                                                      CRuntimeClass* pRTCBarType);
  // Whether a screen point is on the frame's outer docking edge or on the
  // edge of its client area, and on which side.
  BOOL HitTestDockEdge(CPoint point, DWORD& dwBarAlignment, BOOL& bOuterEdge);
  // The bar with the id, floating ones too; null when none has it.
  CKitBaseControlBar* GetControlBar(UINT nID);
  // The bar's own showing and hiding.
  void ShowControlBar(CKitBaseControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
  // A floating mini frame of the frame is being dragged: TRUE while it
  // keeps floating, FALSE once it docked.
  virtual BOOL OnMoveMiniFrame(CWnd* pFrame);
  // Every frame follows the mini frames it owns, the in-place and container
  // frames as much as the SDI and MDI ones.
  BOOL NotifyMiniFrameMoved(CWnd* pMiniFrame) override { return OnMoveMiniFrame(pMiniFrame); }

 protected:
  CKitDockManager m_dockManager;
};
