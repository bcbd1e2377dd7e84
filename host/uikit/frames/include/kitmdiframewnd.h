// The framework's multiple-document frame. It carries the SDI frame's
// companions (frame implementation, dock manager) and adds the MDI client
// area with its tabs and tab groups, the Window menu's list of windows on the
// framework's popup menus and a maximized child's buttons on the menu bar.
#pragma once

#include <mfc.h>

#include "kitdockmanager.h"
#include "kitframedocksite.h"
#include "kitframeimpl.h"
#include "kitmainclientareawnd.h"
#include "kittoolbarlinks.h"

class CKitBaseControlBar;
class CKitControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;
class CKitMenuBar;
class CKitPopupMenu;
class CKitToolbarButton;
class CKitToolbarMenuButton;
class COleClientItem;

class CKitMDIFrameWnd : public CMDIFrameWnd, public CKitToolbarFrameHooks, public CKitFrameDockSite {
  DECLARE_DYNCREATE(CKitMDIFrameWnd)
 public:
  CKitMDIFrameWnd();
  ~CKitMDIFrameWnd() override;
  // The dock manager hears of the frame's mini frames that move.
  BOOL NotifyMiniFrameMoved(CWnd* pMiniFrame) override { return OnMoveMiniFrame(pMiniFrame); }

  // The framework's docking, not the platform frame's.
  using CKitFrameDockSite::AddControlBar;
  using CKitFrameDockSite::DockControlBar;
  using CKitFrameDockSite::EnableDocking;
  using CKitFrameDockSite::GetControlBar;
  using CKitFrameDockSite::ShowControlBar;

  // While FALSE the MDI operations switch the client's redrawing off around
  // their work; the framework leaves it TRUE.
  static BOOL m_bNoRedrawSuspend;

  CKitFrameImpl* GetFrameImpl() { return &m_frameImpl; }
  CKitMainClientAreaWnd* GetClientArea() { return &m_wndClientArea; }
  UINT GetDefaultResId() const { return m_frameImpl.m_nIDDefaultResource; }
  CKitMenuBar* GetMenuBar() const { return m_frameImpl.GetMenuBar(); }
  BOOL SetMenuBar(CKitMenuBar* pMenuBar) override {
    m_frameImpl.SetMenuBar(pMenuBar);
    return TRUE;
  }
  // The menu bar loaded the default menu afresh: the frame shows it when no
  // child is open, and the frame implementation builds the bar from it.
  void OnDefaultMenuReloaded(HMENU hMenu) override { m_frameImpl.m_hDefaultMenu = hMenu; }
  // The menus were built afresh: the client's list of windows goes to the
  // new Window menu.
  void OnMenuBarMenusReloaded(HMENU hMenu) override { OnUpdateFrameMenu(hMenu); }

  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Help without a context while Shift+F1 help runs starts it again;
  // anything else is the window's help.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  // Shift+F1 help (ID_CONTEXT_HELP) with the toolbars' buttons answering
  // for themselves.
  afx_msg void EnterContextHelp();
  void RecalcLayout(BOOL bNotify = TRUE) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  HMENU GetWindowMenuPopup(HMENU hMenuBar) override;
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;
  BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) override;

  // Called by a popup menu before it shows itself: FALSE keeps it hidden.
  // The Window menu gets the list of open windows here.
  BOOL ShowPopupMenu(CKitPopupMenu* pMenuPopup);

  // MDI tabs and tab groups: the client area's.
  void EnableMDITabs(BOOL bEnable = TRUE, BOOL bIcons = TRUE, int nLocation = 1, BOOL bTabCloseButton = FALSE,
                     int nStyle = 3, BOOL bTabCustomTooltips = FALSE);
  void EnableMDITabbedGroups(BOOL bEnable, const MDITabSettings& settings) {
    m_wndClientArea.EnableMDITabbedGroups(bEnable, settings);
  }
  BOOL AreMDITabs(int* pnType = nullptr) const;
  BOOL IsMemberOfMDITabGroup(CWnd* pWnd) { return m_wndClientArea.IsMemberOfMDITabGroup(pWnd); }
  DWORD GetMDITabsContextMenuAllowedItems() { return m_wndClientArea.GetMDITabsContextMenuAllowedItems(); }
  BOOL IsFullScreen() const { return m_frameImpl.IsFullScreen(); }
  void SetFullScreenCommand(UINT nID, BOOL bShowMenu = TRUE, BOOL bTabsArea = TRUE) {
    m_frameImpl.SetFullScreenCommand(nID, bShowMenu, bTabsArea);
  }
  void ShowFullScreen() { m_frameImpl.ShowFullScreen(); }

  // The Windows dialog's item on the Window menu.
  void EnableWindowsDialog(UINT uiCmdID, LPCTSTR lpszMenuText, BOOL bShowAllways = FALSE,
                           BOOL bShowHelpButton = FALSE);
  void EnableWindowsDialog(UINT uiCmdID, UINT uiMenuTextResId, BOOL bShowAllways = FALSE,
                           BOOL bShowHelpButton = FALSE);

  // Runs the Windows dialog; the program routes the command it gave
  // EnableWindowsDialog here.
  void ShowWindowsDialog();
  void SetPrintPreviewFrame(CFrameWnd* pFrame) { m_pPreviewFrame = pFrame; }
  CFrameWnd* GetPrintPreviewFrame() const { return m_pPreviewFrame; }

  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  BOOL AdjustDockingLayoutOfSite(HDWP hdwp) override {
    AdjustDockingLayout(hdwp);
    return TRUE;
  }
  virtual BOOL OnShowMDITabContextMenu(CPoint /*point*/, DWORD /*dwAllowedItems*/, BOOL /*bDrop*/) { return FALSE; }
  virtual BOOL OnSetMenu(HMENU hmenu);
  virtual BOOL OnShowPopupMenu(CKitPopupMenu* pMenuPopup);
  virtual BOOL OnShowAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID);
  virtual void OnClosePopupMenu(CKitPopupMenu* pMenuPopup = nullptr);
  BOOL OnDrawMenuImage(CDC* /*pDC*/, const CKitToolbarMenuButton* /*pMenuButton*/, const CRect& /*rectImage*/) override {
    return FALSE;
  }
  virtual BOOL OnMenuButtonToolHitTest(CKitToolbarButton* /*pButton*/, NV_TOOLHIT* /*pTI*/) { return FALSE; }
  virtual BOOL GetToolbarButtonToolTipText(CKitToolbarButton* /*pButton*/, CString& /*strTTText*/) { return FALSE; }
  virtual BOOL OnEraseMDIClientBackground(CDC* /*pDC*/) { return FALSE; }
  virtual void OnDrawMenuLogo(CDC* /*pDC*/, CKitPopupMenu* /*pMenu*/, const CRect& /*rectLogo*/) {}
  virtual BOOL OnTearOffMenu(CKitPopupMenu* /*pMenuPopup*/, CKitControlBar* /*pBar*/) { return TRUE; }
  virtual BOOL ShowControlBars(BOOL bShow);
  virtual void AdjustClientArea();
  virtual BOOL OnCloseMiniFrame(CKitMiniFrameWnd* /*pWnd*/) { return TRUE; }
  virtual BOOL OnCloseDockingBar(CKitDockingControlBar* /*pWnd*/) { return TRUE; }
  virtual BOOL LoadMDIState(LPCTSTR lpszProfileName);
  virtual BOOL SaveMDIState(LPCTSTR lpszProfileName);
  // Reopens a document of a saved layout and returns its child; a frame
  // that saves its layout must open its documents here.
  virtual CKitMDIChildWnd* CreateDocumentWindow(LPCTSTR lpcszDocName, CObject* pObj);
  // A further window of a document already reopened: New Window.
  virtual CKitMDIChildWnd* CreateNewWindow(LPCTSTR lpcszDocName, CObject* pObj);
  // The class of the objects this frame's children hand out with their
  // document names, which the two above take back when a saved layout is
  // read; null (the default) when they hand out none. A saved layout is
  // read with objects of this class only: an archive can name any class of
  // the program, and making one of another is no business of a layout.
  virtual CRuntimeClass* GetDocumentObjectClass() const { return nullptr; }
  virtual COleClientItem* GetInPlaceActiveItem();
  // Whether a bar may show the control-bar menu (the answer to the
  // registered message the bar sends).
  virtual BOOL OnShowControlBarsPopupMenu(CWnd* /*pBar*/, CPoint /*point*/) { return TRUE; }

  INT_PTR OnButtonToolHitTest(const CKitToolbarButton* pButton, NV_TOOLHIT* pTI) override {
    return OnMenuButtonToolHitTest(const_cast<CKitToolbarButton*>(pButton), pTI);
  }
  BOOL OnGetButtonToolTipText(const CKitToolbarButton* pButton, CString& strTTText) override {
    return GetToolbarButtonToolTipText(const_cast<CKitToolbarButton*>(pButton), strTTText);
  }
  BOOL IsUserDefinedToolbar(const CKitToolBar* pToolBar) const override {
    return m_frameImpl.IsUserDefinedToolbar(pToolBar);
  }
  // A menu torn off into a bar asks OnTearOffMenu; the bar joins the frame
  // implementation's list, which owns it.
  BOOL OnMenuTornOff(CKitPopupMenu* pMenuPopup, CKitToolBar* pBar) override;
  BOOL AddTearOffToolbar(CKitToolBar* pBar) override;
  BOOL RemoveTearOffToolbar(CKitToolBar* pBar) override { return m_frameImpl.RemoveTearOffToolbar(pBar); }

  CKitMainClientAreaWnd m_wndClientArea;
  HMENU m_hWindowMenu = nullptr;
  BOOL m_bInContextHelp = FALSE;
  BOOL m_bSubclassMDIClient = TRUE;
  UINT m_uiWindowsDlgCmd = 0;
  CString m_strWindowsDlgText;
  BOOL m_bWindowsDlgAlways = FALSE;
  BOOL m_bWindowsDlgHelpButton = FALSE;
  BOOL m_bWasMaximized = FALSE;
  BOOL m_bMinimized = FALSE;
  BOOL m_bClosing = FALSE;
  int m_nMDIStateId = 0;
  CFrameWnd* m_pPreviewFrame = nullptr;

 protected:
  afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateBarMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnBarToggle(UINT nID);
  afx_msg void OnWindowNew();
  // The registered toolbar messages: a new user toolbar (lParam its name),
  // deleting one (lParam the toolbar), and whether a bar may show the
  // control-bar menu (wParam the bar, lParam the screen point).
  afx_msg LRESULT OnToolbarCreateNew(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnToolbarDelete(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
  // Every dock bar's rows arranged again (the MDI frame's answer to the end
  // of a sizing drag).
  afx_msg LRESULT OnRelayoutDockBars(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  CKitFrameImpl m_frameImpl;
};
