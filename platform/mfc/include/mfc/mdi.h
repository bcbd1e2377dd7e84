// Multiple-document frames: an MDI frame holds an "MDICLIENT" window whose
// children are MDI child frames, one per document window.
//
// The client window keeps the children in creation order, the active one,
// the maximized state and the Window menu: after the frame's own items it
// lists the first nine children with ids from idFirstChild (0xFF00 for the
// frames here) and, past nine, "More Windows..." at idFirstChild + 9. Each
// child frame carries the menu and accelerators of its template; the MDI
// frame shows the active child's menu and its own when no child is open.
#pragma once

#include <mfc/frame.h>

#ifndef MDIS_ALLCHILDSTYLES
#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004

typedef struct tagCLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;  // handed to the child as its creation parameter
} MDICREATESTRUCT, *LPMDICREATESTRUCT;
#endif

#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define AFX_IDM_WINDOW_FIRST 0xE130
#define AFX_IDM_WINDOW_LAST 0xE13F
#ifndef ID_WINDOW_NEW
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_WINDOW_SPLIT 0xE135
#endif
#ifndef SC_NEXTWINDOW
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#endif

// Registers the "MDICLIENT" window class of the process (once).
NVAPI BOOL WINAPI NvRegisterMdiClientClass();
// Default processing of an MDI frame (Window menu ids activate children; the
// client fills the frame's client area) and of an MDI child (activation,
// closing through the client, system commands).
NVAPI LRESULT WINAPI DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
NVAPI LRESULT WINAPI DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab move to the next
// one (with Shift the previous one). TRUE when the key was taken.
NVAPI BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);

class CMDIChildWnd;

class NVAPI CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();

  HWND m_hWndMDIClient = nullptr;

  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  // The Window popup of a menu bar: the popup holding a command of the
  // Window range.
  virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDINext();
  void MDIPrev();
  void MDIMaximize(CWnd* pWnd);
  void MDIRestore(CWnd* pWnd);
  void MDITile(int nType = MDITILE_HORIZONTAL);
  void MDICascade(int nType = 0);
  void MDIIconArrange();
  CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
  HMENU MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu);

  CFrameWnd* GetActiveFrame() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  afx_msg BOOL OnMDIWindowCmd(UINT nID);
  afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
  afx_msg void OnWindowNew();
  DECLARE_MESSAGE_MAP()
};

class NVAPI CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();

  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL DestroyWindow() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CMDIFrameWnd* GetMDIFrame() const;
  // Prompts and other messages of a child go to its MDI frame's bar.
  CWnd* GetMessageBar() override;
  // The menu and accelerators shown while this child is active.
  void SetHandles(HMENU hMenu, HACCEL hAccel);
  HMENU m_hMenuShared = nullptr;

  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void ActivateFrame(int nCmdShow = -1) override;
  using CFrameWnd::OnUpdateFrameMenu;
  virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg LRESULT OnMDIActivateMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// Kept for type tests: a splitter holds one pane and does not split.
class NVAPI CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd() = default;
  int GetRowCount() const { return 1; }
  int GetColumnCount() const { return 1; }
  CWnd* GetPane(int, int) const { return GetDlgItem(AFX_IDW_PANE_FIRST); }
};
