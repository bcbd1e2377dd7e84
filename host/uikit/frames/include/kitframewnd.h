// The framework's single-document frame: an MFC frame that embeds a dock
// manager (bars, panes and floating mini frames) and a frame implementation
// (menu bar, keyboard and mouse routing while menus are open, user and
// torn-off toolbars, saved layout). The frame forwards to both and offers
// the hooks popup menus, toolbars and mini frames call back into.
#pragma once

#include <mfc.h>

#include "kitdockmanager.h"
#include "kitframedocksite.h"
#include "kitframeimpl.h"
#include "kittoolbarlinks.h"
#include "kittoplevelframe.h"

class CKitBaseControlBar;
class CKitControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;
class CKitMenuBar;
class CKitPopupMenu;
class CKitToolbarButton;
class CKitToolbarMenuButton;
class COleClientItem;

class CKitFrameWnd : public CFrameWnd, public CKitToolbarFrameHooks, public CKitFrameDockSite {
  DECLARE_DYNCREATE(CKitFrameWnd)
 public:
  CKitFrameWnd();

  // The framework's docking, not the platform frame's.
  using CKitFrameDockSite::AddControlBar;
  using CKitFrameDockSite::DockControlBar;
  using CKitFrameDockSite::EnableDocking;
  using CKitFrameDockSite::GetControlBar;
  using CKitFrameDockSite::ShowControlBar;

  CKitFrameImpl* GetFrameImpl() { return &m_frameImpl; }
  // The resource id the frame was loaded from.
  UINT GetDefaultResId() const { return m_frameImpl.m_nIDDefaultResource; }
  CKitMenuBar* GetMenuBar() const { return m_frameImpl.GetMenuBar(); }
  BOOL IsMenuBarAvailable() const { return m_frameImpl.GetMenuBar() != nullptr; }
  // A menu bar made on this frame hands itself over (and is built from the
  // frame's menu).
  BOOL SetMenuBar(CKitMenuBar* pMenuBar) override {
    m_frameImpl.SetMenuBar(pMenuBar);
    return TRUE;
  }
  void OnDefaultMenuReloaded(HMENU hMenu) override { m_frameImpl.m_hDefaultMenu = hMenu; }

  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Commands the normal routing leaves go to the control-bar menu.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // The bars hide while a preview runs, and the top-level frame knows which
  // frame shows it.
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;
  // While the menu bar shows, the frame carries no menu of its own, unless
  // an item is active in place (its server's menu is merged as a menu).
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  void DelayUpdateFrameMenu(HMENU hMenuAlt) override;
  // A new menu for the frame builds the menu bar again (from the frame's
  // default menu for none); FALSE without a menu bar. The window itself
  // never carries the menu.
  virtual BOOL OnSetMenu(HMENU hmenu);
  LRESULT OnSetMenu(WPARAM wParam, LPARAM lParam);
  // An object active in place gets the space inside the docked bars; it
  // may ask for any border there.
  BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) override;

  // Full-screen mode: the command that toggles it; the program routes that
  // command to ShowFullScreen.
  void SetFullScreenCommand(UINT nID, BOOL bShowMenu = TRUE, BOOL bTabsArea = TRUE) {
    m_frameImpl.SetFullScreenCommand(nID, bShowMenu, bTabsArea);
  }
  void ShowFullScreen() { m_frameImpl.ShowFullScreen(); }
  BOOL IsFullScreen() const { return m_frameImpl.IsFullScreen(); }
  void SetPrintPreviewFrame(CFrameWnd* pFrame) { m_pPreviewFrame = pFrame; }
  CFrameWnd* GetPrintPreviewFrame() const { return m_pPreviewFrame; }

  // Called by a popup menu before it shows itself: FALSE keeps it hidden.
  BOOL ShowPopupMenu(CKitPopupMenu* pMenuPopup);

  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  virtual void AdjustClientArea();
  // The item of the active view's document that is active in place; null
  // at the first missing link.
  virtual COleClientItem* GetInPlaceActiveItem();
  virtual BOOL OnShowPopupMenu(CKitPopupMenu* pMenuPopup);
  BOOL OnShowAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID) override;
  virtual void OnClosePopupMenu(CKitPopupMenu* pMenuPopup = nullptr);
  virtual BOOL OnDrawMenuImage(CDC* /*pDC*/, const CKitToolbarMenuButton* /*pMenuButton*/, const CRect& /*rectImage*/) override {
    return FALSE;
  }
  virtual BOOL OnMenuButtonToolHitTest(CKitToolbarButton* /*pButton*/, NV_TOOLHIT* /*pTI*/) { return FALSE; }
  virtual BOOL GetToolbarButtonToolTipText(CKitToolbarButton* /*pButton*/, CString& /*strTTText*/) { return FALSE; }
  virtual void OnDrawMenuLogo(CDC* /*pDC*/, CKitPopupMenu* /*pMenu*/, const CRect& /*rectLogo*/) {}
  virtual BOOL OnTearOffMenu(CKitPopupMenu* /*pMenuPopup*/, CKitControlBar* /*pBar*/) { return TRUE; }
  virtual BOOL ShowControlBars(BOOL bShow);
  virtual BOOL OnCloseMiniFrame(CKitMiniFrameWnd* /*pWnd*/) { return TRUE; }
  virtual BOOL OnCloseDockingBar(CKitDockingControlBar* /*pWnd*/) { return TRUE; }
  // The bars and mini frames ask the frame through its dock site.
  BOOL AdjustSiteLayout() override {
    AdjustDockingLayout();
    return TRUE;
  }
  BOOL AdjustDockingLayoutOfSite(HDWP hdwp) override {
    AdjustDockingLayout(hdwp);
    return TRUE;
  }
  BOOL AllowCloseDockingBar(CKitDockingControlBar* pBar) override { return OnCloseDockingBar(pBar); }
  BOOL AllowCloseMiniFrame(CKitMiniFrameWnd* pMiniFrame) override { return OnCloseMiniFrame(pMiniFrame); }
  BOOL NotifyMiniFrameMoved(CWnd* pMiniFrame) override { return OnMoveMiniFrame(pMiniFrame); }
  // Whether a bar may show the control-bar menu (the answer to the
  // registered message the bar sends); the framework's frames agree.
  virtual BOOL OnShowControlBarsPopupMenu(CWnd* /*pBar*/, CPoint /*point*/) { return TRUE; }

  // The toolbars' seam, answered by the hooks above.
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

  // Help without a context while Shift+F1 help runs starts it again;
  // anything else is the window's help.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  // Shift+F1 help with the toolbars' buttons answering for themselves.
  void EnterContextHelp();

  BOOL m_bInContextHelp = FALSE;
  BOOL m_bWasMaximized = FALSE;
  BOOL m_bMinimized = FALSE;
  CFrameWnd* m_pPreviewFrame = nullptr;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnUpdateBarMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnBarToggle(UINT nID);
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
