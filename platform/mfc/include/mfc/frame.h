// Frames: the top-level (or MDI child) windows that hold bars and views.
//
// A frame loads its menu, accelerators, icon and title from one resource id
// (LoadFrame), lays its bars out around the pane with id AFX_IDW_PANE_FIRST
// (RecalcLayout), keeps the active view and routes commands: first to the
// active view (which passes them to its document and that to its
// template), then to itself, then to the application.
//
// Work that needs a settled window (menu swap, title, layout) is delayed to
// the frame's next idle pass through m_nIdleFlags.
#pragma once

#include <mfc/wnd.h>

#include <vector>

class CView;
class CControlBar;
class CDockBar;
class CDockState;
class CDocument;
class CDocTemplate;
struct CCreateContext;
struct CPrintPreviewState;

// Frame styles (kept in the low bits the window styles leave free).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Ids of the standard bars and their menu commands.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PREVIEW_BAR 0xE802
#define AFX_IDW_RESIZE_BAR 0xE803
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_DIALOGBAR 0xE805
#ifndef ID_VIEW_TOOLBAR
#define ID_VIEW_TOOLBAR 0xE800
#define ID_VIEW_STATUS_BAR 0xE801
#define ID_VIEW_REBAR 0xE804
#endif
#ifndef ID_HELP
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
#endif
#define AFX_IDS_APP_TITLE 0xE000

// Mini frames: a frame follows the activation of the frame it belongs to.
#define MFS_SYNCACTIVE 0x00000100L
#define MFS_4THICKFRAME 0x00000200L
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L
#define MFS_BLOCKSYSMENU 0x00001000L

class NVAPI CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  static const CRect rectDefault;

  BOOL IsFrameWnd() const override { return TRUE; }

  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // Menu, accelerators, icon and title of nIDResource; the title is the
  // text of the string up to its first '\n'.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadAccelTable(LPCSTR lpszResourceName);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

  // ------------------------------------------------------------- views
  CView* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CFrameWnd* GetActiveFrame() { return this; }
  virtual CDocument* GetActiveDocument();
  virtual void ActivateFrame(int nCmdShow = -1);

  // ------------------------------------------------------------ layout
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  enum BorderCmd { borderGet = 1, borderRequest = 2, borderSet = 3 };
  virtual BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder);
  void DelayRecalcLayout(BOOL bNotify = TRUE);
  BOOL m_bInRecalcLayout = FALSE;
  CRect m_rectBorder;

  // ----------------------------------------------------- title and menus
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
  void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
  CString GetTitle() const { return m_strTitle; }
  void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
  virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
  virtual void DelayUpdateFrameMenu(HMENU hMenuAlt);
  HMENU m_hMenuDefault = nullptr;
  HMENU m_hMenuAlt = nullptr;
  CString m_strTitle;

  // ------------------------------------------------- messages and prompts
  // The prompt of a command: its string up to the first '\n' (the tool tip
  // follows it).
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  void SetMessageText(LPCSTR lpszText);
  void SetMessageText(UINT nID);
  virtual CWnd* GetMessageBar();
  UINT m_nIDTracking = 0;
  UINT m_nIDLastMessage = 0;

  // --------------------------------------------------------- accelerators
  HACCEL m_hAccelTable = nullptr;
  virtual HACCEL GetDefaultAccelerator();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL m_bAutoMenuEnable = TRUE;

  // ------------------------------------------------------------ commands
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // -------------------------------------------------------------- help
  BOOL m_bHelpMode = FALSE;
  virtual void ExitHelpMode();
  // Whether help mode may start now: not over a print preview.
  virtual BOOL CanEnterHelpMode() { return !m_bPreviewMode; }
  // Shift+F1: a help-cursor loop until a click names a window (TRUE, with
  // its help id in *pContext), Escape or another command ends it.
  BOOL EnterHelpMode(DWORD* pContext);

  // ----------------------------------------------- preview and modal state
  virtual void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState);
  BOOL m_bPreviewMode = FALSE;
  virtual void BeginModalState();
  virtual void EndModalState();
  BOOL InModalState() const { return m_cModalStack != 0; }
  // Sends WM_FLOATSTATUS to the popups this frame owns.
  void NotifyFloatingWindows(DWORD dwFlags);
  // The caption and the synchronised palettes follow the activation, which
  // `active` now has (null: no window of this thread).
  void SyncActivation(HWND active);

  // ----------------------------------------------------------- control bars
  // Dock bars along the sides dwDockStyle names (CBRS_ALIGN_*).
  void EnableDocking(DWORD dwDockStyle);
  // Into the dock bar nDockBarID, or (0) the first one the bar may use.
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
  // Into a floating frame of its own at point (screen); dwStyle's
  // CBRS_ALIGN_* bit picks its orientation (none: across).
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  CControlBar* GetControlBar(UINT nID);
  void SaveBarState(LPCSTR lpszProfileName) const;
  void LoadBarState(LPCSTR lpszProfileName);
  void GetDockState(CDockState& state) const;
  void SetDockState(const CDockState& state);
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  std::vector<CControlBar*> m_listControlBars;
  CRuntimeClass* m_pFloatingFrameClass = nullptr;
  afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

  // --------------------------------------------------------- bar toggles
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

  enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
  UINT m_nIdleFlags = 0;
  UINT m_nIDHelp = 0;

 protected:
  CView* m_pViewActive = nullptr;
  // Set once the window got as far as WM_CREATE: only then does the window
  // own the object (a creation that fails leaves it to its creator).
  BOOL m_bWindowMade = FALSE;
  int m_cModalStack = 0;
  std::vector<HWND> m_disabledForModal;
  HMENU m_hMenuLoaded = nullptr;  // a menu this frame loaded for itself, freed with it
  BOOL m_bSharedAccel = FALSE;    // m_hAccelTable belongs to a template
  BOOL OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg LRESULT OnActivateTopLevel(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnContextHelp();
  DECLARE_MESSAGE_MAP()
};

// A small frame with a thin caption (tool palettes, floating bars).
class NVAPI CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)
 public:
  CMiniFrameWnd();
  BOOL Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd = nullptr, UINT nID = 0);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  using CFrameWnd::Create;

  DWORD m_dwMiniStyle = 0;
  BOOL m_bActive = FALSE;

 protected:
  afx_msg LRESULT OnFloatStatus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
