// The framework's frame window, as far as docking needs it: the embedded
// dock manager, the docking calls it forwards, its size, destroy and idle
// duties, and the hooks mini frames and docking bars ask.
#pragma once

#include <mfc.h>

#include "kitdockmanager.h"

class CKitBaseControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;

class CKitFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CKitFrameWnd)
 public:
  CKitFrameWnd();

  CKitDockManager* GetDockManager() { return &m_dockManager; }

  BOOL EnableDocking(DWORD dwDockStyle) { return m_dockManager.EnableDocking(dwDockStyle); }
  BOOL AddControlBar(CKitBaseControlBar* pControlBar, BOOL bTail = TRUE) {
    return m_dockManager.AddControlBar(pControlBar, bTail);
  }
  BOOL InsertControlBar(CKitBaseControlBar* pControlBar, CKitBaseControlBar* pTarget, BOOL bAfter = TRUE) {
    return m_dockManager.InsertControlBar(pControlBar, pTarget, bAfter);
  }
  void RemoveControlBarFromDockManager(CKitBaseControlBar* pControlBar, BOOL bDestroy = TRUE,
                                       BOOL bAdjustLayout = FALSE, BOOL bAutoHide = FALSE) {
    m_dockManager.RemoveControlBarFromDockManager(pControlBar, bDestroy, bAdjustLayout, bAutoHide);
  }
  void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr) {
    m_dockManager.DockControlBar(pBar, nDockBarID, lpRect);
  }
  CKitBaseControlBar* ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                          CRuntimeClass* pRTCBarType) {
    return m_dockManager.ControlBarFromPoint(point, nSensitivity, bExactBar, pRTCBarType);
  }
  void AdjustDockingLayout(HDWP hdwp = nullptr);
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // Hooks: whether a floating mini frame may close, what a moved mini frame
  // does (TRUE: keep moving), whether a docking bar may close.
  virtual BOOL OnCloseMiniFrame(CKitMiniFrameWnd* /*pWnd*/) { return TRUE; }
  virtual BOOL OnMoveMiniFrame(CWnd* pFrame);
  virtual BOOL OnCloseDockingBar(CKitDockingControlBar* /*pWnd*/) { return TRUE; }
  // Whether a bar may show the control-bar menu (the answer to the
  // registered message the bar sends); the framework's frames agree.
  virtual BOOL OnShowControlBarsPopupMenu(CWnd* /*pBar*/, CPoint /*point*/) { return TRUE; }
  // Commands the normal routing leaves go to the control-bar menu.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  virtual void OnClosePopupMenu() { m_dockManager.OnClosePopupMenu(); }

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 public:
  // Escape while smart docking markers show cancels the drag.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  DECLARE_MESSAGE_MAP()

  CKitDockManager m_dockManager;
  BOOL m_bWasMaximized = FALSE;
};

// The top-level frame of a window; an activated in-place frame stands in for
// it while it is set.
CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd);
extern CFrameWnd* g_pKitTopLevelFrame;
