// Frames for a server built on the framework while one of its documents is
// edited in place inside a container: the in-place frame (for ordinary and
// for document-object servers) carries a frame implementation and a dock
// manager like the single-document frame, and puts a framework stand-in in
// place of the container's frame window, so that the server's bars dock
// there. While an in-place frame is active it is the framework's top-level
// frame.
#pragma once

#include <mfc.h>
#include <mfc/oledoc.h>

#include "kitdockmanager.h"
#include "kitframedocksite.h"
#include "kitframeimpl.h"
#include "kitglobalutils.h"
#include "kittoolbarlinks.h"
#include "kittoplevelframe.h"

class CKitBaseControlBar;
class CKitControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;
class CKitPopupMenu;
class CKitToolbarButton;
class CKitToolbarMenuButton;


// The framework's stand-in for the container's frame window: the server's
// bars dock into its dock manager, and every change of their layout has the
// server's document negotiate its border space with the container again.
class CKitOleCntrFrameWnd : public COleCntrFrameWnd, public CKitFrameDockSite {
  DECLARE_DYNAMIC(CKitOleCntrFrameWnd)
 public:
  explicit CKitOleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame);
  ~CKitOleCntrFrameWnd() override;

  // The framework's docking, not the platform frame's.
  using CKitFrameDockSite::AddControlBar;
  using CKitFrameDockSite::DockControlBar;
  using CKitFrameDockSite::EnableDocking;
  using CKitFrameDockSite::GetControlBar;
  using CKitFrameDockSite::ShowControlBar;
  // The stand-in carries only the server's toolbars.
  BOOL TakesLayoutBars() const override { return FALSE; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  void OnIdleUpdateCmdUI() override;

  virtual BOOL ShowControlBars(BOOL bShow);
  // The container's border space is asked for again; the HDWP is not used.
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);

  // Taking a bar out or docking one has the container's border space
  // negotiated again; docking next to a toolbar always counts as done.
  void RemoveControlBarFromDockManager(CKitBaseControlBar* pControlBar, BOOL bDestroy = TRUE,
                                       BOOL bAdjustLayout = FALSE, BOOL bAutoHide = FALSE) override;
  void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr) override;
  BOOL DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) override;
  // Watches the container's window the stand-in was attached to: a resize
  // of it (not its minimizing) and the user's drag of its edge have the
  // border space negotiated again.
  void WatchWindow();

 protected:
  // The server's document, when the in-place frame has one that is a
  // server document.
  COleServerDoc* ServerDoc() const;
  void NegotiateBorders();

 private:
  static LRESULT ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object);
  HWND m_hWndWatched = nullptr;
};

// What both in-place frames are: a frame implementation and a dock manager
// on one of the platform's in-place frames.
template <class Base>
class CKitOleInPlaceFrame : public Base, public CKitToolbarFrameHooks, public CKitFrameDockSite {
 public:
  CKitOleInPlaceFrame();
  ~CKitOleInPlaceFrame() override = default;

  // The framework's docking, not the platform frame's.
  using CKitFrameDockSite::AddControlBar;
  using CKitFrameDockSite::DockControlBar;
  using CKitFrameDockSite::EnableDocking;
  using CKitFrameDockSite::GetControlBar;
  using CKitFrameDockSite::ShowControlBar;

  CKitFrameImpl* GetFrameImpl() { return &m_frameImpl; }
  UINT GetDefaultResId() const { return m_frameImpl.m_nIDDefaultResource; }
  CKitOleCntrFrameWnd* GetContainerFrameWindow() const {
    return dynamic_cast<CKitOleCntrFrameWnd*>(this->m_pMainFrame);
  }
  BOOL SetMenuBar(CKitMenuBar* pMenuBar) override {
    m_frameImpl.SetMenuBar(pMenuBar);
    return TRUE;
  }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;
  // The container's frame object becomes a framework stand-in (once per
  // activation).
  BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc) override;

  BOOL ShowPopupMenu(CKitPopupMenu* pMenuPopup) override;
  void OnClosePopupMenu(CKitPopupMenu* pMenuPopup) override { m_frameImpl.OnClosePopupMenu(pMenuPopup); }
  BOOL OnShowAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID) override {
    m_frameImpl.BuildAddRemoveButtonsMenu(pMenuPane, uiToolbarID);
    return TRUE;
  }
  BOOL IsUserDefinedToolbar(const CKitToolBar* pToolBar) const override {
    return m_frameImpl.IsUserDefinedToolbar(pToolBar);
  }

  virtual BOOL ShowControlBars(BOOL bShow);
  virtual BOOL AdjustDockingLayout(HDWP hdwp = nullptr);
  virtual BOOL OnShowPopupMenu(CKitPopupMenu* /*pMenuPopup*/) { return TRUE; }
  virtual BOOL OnCloseMiniFrame(CKitMiniFrameWnd* /*pWnd*/) { return TRUE; }
  virtual BOOL OnCloseDockingBar(CKitDockingControlBar* /*pWnd*/) { return TRUE; }

  // Help without a context while Shift+F1 help runs starts it again;
  // anything else is the window's help.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
  // Shift+F1 help with the toolbars' buttons answering for themselves.
  void EnterContextHelp();

  BOOL m_bInContextHelp = FALSE;
  HWND m_hwndPrevTopLevelFrame = nullptr;

 protected:
  // The View menu's status bar, toolbar and rebar items.
  void OnUpdateBarMenu(CCmdUI* pCmdUI) { m_frameImpl.UpdateViewBarItem(pCmdUI); }
  BOOL OnBarToggle(UINT nID) { return m_frameImpl.ToggleViewBar(nID); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnActivateFrame(UINT nState);
  void OnDestroyFrame();
  void ClosePopupMenu();

  CKitFrameImpl m_frameImpl;
};

class CKitOleIPFrameWnd : public CKitOleInPlaceFrame<COleIPFrameWnd> {
  DECLARE_DYNCREATE(CKitOleIPFrameWnd)
 public:
  CKitOleIPFrameWnd();

 protected:
  DECLARE_MESSAGE_MAP()
};

// The document-object server's in-place frame; it lays its bars out without
// adjusting the docking layout first.
class CKitOleDocIPFrameWnd : public CKitOleInPlaceFrame<COleDocIPFrameWnd> {
  DECLARE_DYNCREATE(CKitOleDocIPFrameWnd)
 public:
  CKitOleDocIPFrameWnd();
  void RecalcLayout(BOOL bNotify = TRUE) override;

 protected:
  DECLARE_MESSAGE_MAP()
};
