// The document window of the framework's MDI frame: a dock manager of its
// own, and it tells the client area when its text, icon or activation
// changes.
#pragma once

#include <mfc.h>

#include "kitdockmanager.h"
#include "kitframedocksite.h"
#include "kittoolbarlinks.h"

class CKitBaseControlBar;
class CKitMDIFrameWnd;
class CKitTabWnd;
class CKitToolbarButton;

class CKitMDIChildWnd : public CMDIChildWnd, public CKitToolbarFrameHooks, public CKitFrameDockSite {
  DECLARE_DYNCREATE(CKitMDIChildWnd)
 public:
  CKitMDIChildWnd();
  // The dock manager hears of the child's mini frames that move.
  BOOL NotifyMiniFrameMoved(CWnd* pMiniFrame) override { return OnMoveMiniFrame(pMiniFrame); }

  // The framework's docking, not the platform frame's.
  using CKitFrameDockSite::AddControlBar;
  using CKitFrameDockSite::DockControlBar;
  using CKitFrameDockSite::EnableDocking;
  using CKitFrameDockSite::GetControlBar;
  using CKitFrameDockSite::ShowControlBar;

  // A bar docked into a child may float only while this is TRUE.
  static BOOL m_bEnableFloatingBars;
  // Set while one child's activation runs: the tab activation it causes is
  // not handled again.
  static BOOL m_bInMDITabActivation;

  CKitMDIFrameWnd* GetKitMDIFrame() const { return m_pMDIFrame; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  void ActivateFrame(int nCmdShow = -1) override;
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

  // Docks a bar into the child (the rectangle is not used); unless
  // floating bars are enabled it may not float any more. A bar that neither
  // floats nor asks to be docked is only registered.
  void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr) override;
  // The child counts every such docking as done.
  BOOL DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) override;

  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  BOOL AdjustDockingLayoutOfSite(HDWP hdwp) override {
    AdjustDockingLayout(hdwp);
    return TRUE;
  }
  // The tooltip of a button of a toolbar docked in the child; FALSE leaves
  // the button's own.
  virtual BOOL GetToolbarButtonToolTipText(CKitToolbarButton* /*pButton*/, CString& /*strTTText*/) { return FALSE; }
  BOOL OnGetButtonToolTipText(const CKitToolbarButton* pButton, CString& strTTText) override {
    return GetToolbarButtonToolTipText(const_cast<CKitToolbarButton*>(pButton), strTTText);
  }
  virtual CString GetFrameText() const;
  virtual HICON GetFrameIcon() const;
  virtual BOOL CanShowOnMDITabs() { return TRUE; }
  virtual BOOL CanShowOnWindowsList() { return TRUE; }
  virtual BOOL IsReadOnly() { return FALSE; }
  // The active document's path name (empty without one); a derived child
  // may hand out an object to be saved with it (the caller deletes it).
  virtual CString GetDocumentName(CObject** pObj);

  CKitTabWnd* m_pEscapeCancelWnd = nullptr;
  CKitMDIFrameWnd* m_pMDIFrame = nullptr;
  BOOL m_bToBeDestroyed = FALSE;
  BOOL m_bWasMaximized = FALSE;
  BOOL m_bMinimized = FALSE;
  CRect m_rectOriginal{0, 0, 0, 0};

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg LRESULT OnMDIActivate(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  // Places the view pane in what the bars leave free.
  void AdjustClientArea();
  // Sizes the child so that its client area covers the MDI client's.
  void CoverClient();
  CWnd* GetMDIClient() const { return GetParent(); }
};
