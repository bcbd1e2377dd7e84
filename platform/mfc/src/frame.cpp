// Frames and mini frames: creation from a resource id, layout, the active
// view, titles, prompts, accelerators, command routing and the delayed work
// of the idle pass.
#include <mfc/app.h>
#include <mfc/bars.h>
#include <mfc/doc.h>
#include <mfc/frame.h>
#include <mfc/mdi.h>
#include <mfc/olecontainer.h>
#include <mfc/olemodule.h>
#include <mfc/print.h>
#include <mfc/view.h>
#include <win/menu.h>

#include <vector>

#include "docstrings.h"

namespace {

// The text of a string resource up to its first '\n'; empty when missing.
CString FirstField(UINT nID) {
  CString s;
  if (!s.LoadString(nID)) return CString();
  int nl = s.Find('\n');
  return nl < 0 ? s : s.Left(nl);
}

// Where a frame keeps the window that had the keyboard as its modal state began.
constexpr char kActiveBeforeModal[] = "NvActiveBeforeModal";

// Top-level windows of this thread owned, directly or through other owned
// windows, by hOwner.
std::vector<HWND> OwnedPopups(HWND hOwner) {
  // Only top-level windows own others (a child's popups belong to its
  // top-level window).
  if (::GetAncestor(hOwner, GA_ROOT) != hOwner) return {};
  std::vector<HWND> tops;
  ::EnumThreadWindows(::GetCurrentThreadId(),
                      [](HWND h, LPARAM lp) -> BOOL {
                        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                        return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&tops));
  std::vector<HWND> out;
  for (HWND h : tops) {
    if (h == hOwner) continue;
    for (HWND o = ::GetWindow(h, GW_OWNER); o; o = ::GetWindow(o, GW_OWNER)) {
      if (o == hOwner) {
        out.push_back(h);
        break;
      }
    }
  }
  return out;
}

}  // namespace

// ================================================================ CFrameWnd
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ACTIVATE()
  ON_WM_NCACTIVATE()
  ON_MESSAGE(WM_ACTIVATETOPLEVEL, OnActivateTopLevel)
  ON_WM_ENABLE()
  ON_WM_SHOWWINDOW()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_REBAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_REBAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  if (m_hAccelTable && !m_bSharedAccel) ::DestroyAcceleratorTable(m_hAccelTable);
  if (m_hMenuLoaded && ::IsMenu(m_hMenuLoaded)) ::DestroyMenu(m_hMenuLoaded);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  // A frame's own window draws nothing over its panes and bars.
  if (!(cs.style & WS_CHILD)) cs.style |= WS_CLIPCHILDREN;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName && !(dwStyle & WS_CHILD)) {
    menu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
  }
  m_strTitle = lpszWindowName;
  // rectDefault leaves the place and size to the window manager.
  bool placed = rect.left != CW_USEDEFAULT;
  int cx = placed ? rect.right - rect.left : CW_USEDEFAULT;
  int cy = placed ? rect.bottom - rect.top : CW_USEDEFAULT;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                pParentWnd ? pParentWnd->m_hWnd : nullptr, menu, pContext)) {
    if (menu && !::GetMenu(m_hWnd)) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName) {
  if (m_hAccelTable) return FALSE;
  m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), lpszResourceName);
  return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  m_strTitle = FirstField(nIDResource);
  HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icon);
  CString title = m_strTitle;
  if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext)) {
    return FALSE;
  }
  if (!m_hAccelTable) LoadAccelTable(MAKEINTRESOURCE(nIDResource));
  // Without a context nobody else will run the first update.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (Default() == -1) return -1;
  m_bWindowMade = TRUE;
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  return OnCreateHelper(lpcs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (!(GetStyle() & WS_CHILD)) m_hMenuDefault = ::GetMenu(m_hWnd);
  if (!OnCreateClient(lpcs, pContext)) return FALSE;
  // The layout waits for the bars the derived class adds after this.
  DelayRecalcLayout();
  return TRUE;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) {
    if (!CreateView(pContext, AFX_IDW_PANE_FIRST)) return FALSE;
  }
  return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (!pContext || !pContext->m_pNewViewClass) return nullptr;
  auto* view = dynamic_cast<CView*>(pContext->m_pNewViewClass->CreateObject());
  if (!view) return nullptr;
  if (!view->CreateEx(0, nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) {
    // A view whose creation failed is still the creator's.
    delete view;
    return nullptr;
  }
  return view;
}

void CFrameWnd::PostNcDestroy() {
  // Frames belong to their windows; one whose creation never got as far as
  // a window stays with its creator.
  if (m_bWindowMade) delete this;
}

void CFrameWnd::OnDestroy() {
  // A shared menu (a template's) must survive this window.
  if (!(GetStyle() & WS_CHILD) && m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  m_pViewActive = nullptr;
  // Floating bars go before the frame they belong to, and no bar reaches
  // back into this frame after it.
  std::vector<CControlBar*> bars = m_listControlBars;
  m_listControlBars.clear();
  for (CControlBar* bar : bars) {
    if (bar->m_pDockSite == this) bar->m_pDockSite = nullptr;
  }
  for (HWND h : OwnedPopups(m_hWnd)) {
    if (dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(h))) ::DestroyWindow(h);
  }
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    // Objects still held by others keep the program running, out of the
    // user's hands, until the last one goes.
    if (AfxOleCanExitApp())
      AfxPostQuitMessage(0);
    else
      AfxOleSetUserCtrl(FALSE);
  }
  Default();
}

void CFrameWnd::OnClose() {
  // A preview open in this frame ends first, as its Close button would end it: the view it
  // stood in for comes back and the preview's state is freed before the frame goes.
  if (m_bPreviewMode) {
    if (auto* preview = dynamic_cast<CPreviewView*>(GetActiveView())) preview->OnPreviewClose();
  }
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    if (!doc && !app->SaveAllModified()) return;
    // Closing the documents may destroy this frame (and delete it).
    app->CloseAllDocuments(FALSE);
    if (app->m_pMainWnd == nullptr) return;
  }
  if (doc) doc->PreCloseFrame(this);
  DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int, int) {
  Default();
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*) {
  if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
  else Default();
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL) {
  Default();
  // While the frame hears that it lost the activation it is still the active
  // window (GetActiveWindow names it): the window taking it is pWndOther.
  SyncActivation(nState != WA_INACTIVE ? m_hWnd : pWndOther != nullptr ? pWndOther->GetSafeHwnd() : nullptr);
  if (nState != WA_INACTIVE && m_pViewActive) m_pViewActive->OnActivateFrame(nState, this);
}

LRESULT CFrameWnd::OnActivateTopLevel(WPARAM, LPARAM lParam) {
  SyncActivation(reinterpret_cast<HWND>(lParam));
  return 0;
}

void CFrameWnd::SyncActivation(HWND active) {
  if (GetStyle() & WS_CHILD) return;
  BOOL stay = active == m_hWnd;
  if (!stay && active != nullptr && ::GetWindow(active, GW_OWNER) == m_hWnd)
    stay = ::SendMessage(active, WM_FLOATSTATUS, FS_SYNCACTIVE, 0) != 0;
  const BOOL was = (m_nFlags & WF_STAYACTIVE) != 0;
  if (stay) m_nFlags |= WF_STAYACTIVE;
  else m_nFlags &= ~WF_STAYACTIVE;
  NotifyFloatingWindows(stay ? FS_ACTIVATE : FS_DEACTIVATE);
  // The caption was told before what the system saw (dark when the frame
  // itself lost the activation, even to one of its palettes): it is told
  // again what holds.
  if (active != m_hWnd && (stay || was)) SendMessage(WM_NCACTIVATE, stay);
}

BOOL CFrameWnd::OnNcActivate(BOOL bActive) {
  // While one of its synchronised palettes is active the frame keeps an
  // active caption.
  if (m_nFlags & WF_STAYACTIVE) bActive = TRUE;
  return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, bActive, 0));
}

void CFrameWnd::OnEnable(BOOL bEnable) {
  Default();
  // A modal window that disables a top-level frame is modal to all of it:
  // the frame's other pop-ups (a modeless sheet, a floating bar) go still
  // with it and come back with it.
  if (!(GetStyle() & WS_CHILD) && ::GetWindow(m_hWnd, GW_OWNER) == nullptr) {
    if (!bEnable && !InModalState()) {
      m_nFlags |= WF_MODALDISABLE;
      BeginModalState();
    } else if (bEnable && (m_nFlags & WF_MODALDISABLE)) {
      m_nFlags &= ~WF_MODALDISABLE;
      EndModalState();
    }
  }
  NotifyFloatingWindows(bEnable ? FS_ENABLE : FS_DISABLE);
}

void CFrameWnd::OnShowWindow(BOOL bShow, UINT nStatus) {
  Default();
  if (nStatus == 0) NotifyFloatingWindows(bShow ? FS_SHOW : FS_HIDE);
}

void CFrameWnd::NotifyFloatingWindows(DWORD dwFlags) {
  if (GetStyle() & WS_CHILD) return;
  for (HWND h : OwnedPopups(m_hWnd)) {
    if (::IsWindow(h)) ::SendMessage(h, WM_FLOATSTATUS, dwFlags, 0);
  }
}

// ------------------------------------------------------------------- views
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (pViewNew == old) return;
  m_pViewActive = nullptr;
  if (bNotify && old) old->OnActivateView(FALSE, pViewNew, old);
  m_pViewActive = pViewNew;
  if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
  DelayUpdateFrameTitle();
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* view = m_pViewActive;
  if (!view) {
    view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)));
    if (view) SetActiveView(view, FALSE);
  }
  (void)pDoc;
  if (bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    int cmdShow = -1;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) cmdShow = app->m_nCmdShow;
    ActivateFrame(cmdShow);
    if (view && view->m_hWnd) view->OnActivateView(TRUE, view, view);
  }
  OnUpdateFrameTitle(TRUE);
  // A new frame's status bar starts with the idle text, as it shows between prompts.
  if (bMakeVisible && m_nIDLastMessage == 0 && GetMessageBar()) SetMessageText(AFX_IDS_IDLEMESSAGE);
  RecalcLayout();
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) {
    if (!IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic()) nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    BringWindowToTop();
  }
}

// ------------------------------------------------------------------ layout
void CFrameWnd::RecalcLayout(BOOL) {
  if (m_bInRecalcLayout || !m_hWnd) return;
  m_bInRecalcLayout = TRUE;
  m_nIdleFlags &= ~idleLayout;
  // Bars claim their edges; the pane gets the rest less the border space
  // others negotiated.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
  m_bInRecalcLayout = FALSE;
}

void CFrameWnd::DelayRecalcLayout(BOOL) { m_nIdleFlags |= idleLayout; }

BOOL CFrameWnd::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  CRect border, request;
  switch (nBorderCmd) {
    case borderGet:
      // The room left inside the bars.
      RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, lpRectBorder);
      return TRUE;
    case borderRequest: {
      if (!lpRectBorder) return TRUE;
      CRect room;
      RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &room);
      return lpRectBorder->left + lpRectBorder->right <= room.Width() &&
             lpRectBorder->top + lpRectBorder->bottom <= room.Height();
    }
    case borderSet:
      if (lpRectBorder) {
        if (!NegotiateBorderSpace(borderRequest, lpRectBorder)) return FALSE;
        m_rectBorder = *lpRectBorder;
      } else {
        m_rectBorder.SetRectEmpty();
      }
      RecalcLayout();
      return TRUE;
    default:
      return FALSE;
  }
}

// --------------------------------------------------------- title and menus
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  m_nIdleFlags &= ~idleTitle;
  if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && doc) UpdateFrameTitleForDocument(doc->GetTitle());
  else UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName) {
  CString text;
  if (lpszDocName && *lpszDocName) {
    if (GetStyle() & FWS_PREFIXTITLE) {
      text.Format("%s - %s", lpszDocName, static_cast<LPCSTR>(m_strTitle));
    } else if (m_strTitle.IsEmpty()) {
      text = lpszDocName;
    } else {
      text.Format("%s - %s", static_cast<LPCSTR>(m_strTitle), lpszDocName);
    }
  } else {
    text = m_strTitle;
  }
  CString old;
  GetWindowText(old);
  if (old != text) SetWindowText(text);
}

void CFrameWnd::DelayUpdateFrameMenu(HMENU hMenuAlt) {
  m_hMenuAlt = hMenuAlt;
  m_nIdleFlags |= idleMenu;
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  m_nIdleFlags &= ~idleMenu;
  if (GetStyle() & WS_CHILD) return;
  HMENU menu = hMenuAlt ? hMenuAlt : m_hMenuDefault;
  if (::GetMenu(m_hWnd) != menu) ::SetMenu(m_hWnd, menu);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (m_nIdleFlags & idleMenu) OnUpdateFrameMenu(m_hMenuAlt);
  if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
  if (m_nIdleFlags & idleLayout) RecalcLayout();
  m_nIdleFlags = 0;
  return 0;
}

// -------------------------------------------------------- prompts, status
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  rMessage.Empty();
  CString s;
  if (!s.LoadString(nID)) {
    if (nID == AFX_IDS_IDLEMESSAGE) rMessage = nv::mfc::FrameworkString(nID);
    return;
  }
  int nl = s.Find('\n');
  rMessage = nl < 0 ? s : s.Left(nl);
}

CWnd* CFrameWnd::GetMessageBar() { return GetDlgItem(AFX_IDW_STATUS_BAR); }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  if (CWnd* bar = GetMessageBar()) bar->SetWindowText(lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT last = m_nIDLastMessage;
  CString text;
  if (lParam) {
    text = reinterpret_cast<LPCSTR>(lParam);
  } else if (wParam) {
    GetMessageString(static_cast<UINT>(wParam), text);
  }
  m_nIDLastMessage = static_cast<UINT>(wParam);
  m_nIDTracking = static_cast<UINT>(wParam);
  SetMessageText(text);
  return last;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  if (m_nFlags & WF_NOPOPMSG) return 0;
  return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  // Fly-by prompts: the item under the mouse names itself in the status bar.
  if (nFlags == 0xFFFF && !hSysMenu) {
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
  } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    m_nIDTracking = 0;
  } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
    m_nIDTracking = nItemID;  // system commands have prompts of their own ids too
  } else {
    m_nIDTracking = nItemID;
  }
  SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
}

// ------------------------------------------------------------ accelerators
HACCEL CFrameWnd::GetDefaultAccelerator() {
  if (m_hAccelTable) return m_hAccelTable;
  CDocument* doc = GetActiveDocument();
  if (doc) {
    if (auto* t = dynamic_cast<CMultiDocTemplate*>(doc->GetDocTemplate())) return t->m_hAccelTable;
  }
  return nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // An MDI child leaves its keys to the MDI frame, which knows both tables.
  // Another child frame (an in-place frame in a container's window)
  // translates its own table: no frame above it knows that one.
  const BOOL child = (GetStyle() & WS_CHILD) != 0;
  if (child && IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) return FALSE;
  if (!child && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && (::GetKeyState(VK_SHIFT) & 0x8000)) {
    SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    return TRUE;
  }
  HACCEL accel = GetDefaultAccelerator();
  return accel && ::TranslateAccelerator(m_hWnd, accel, pMsg);
}

// ---------------------------------------------------------------- commands
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view first (it passes on to its document and template).
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // A child frame (MDI) leaves the application to the frame around it.
  if (GetStyle() & WS_CHILD) return FALSE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_bHelpMode && lParam == 0) {
    // In help mode a menu command asks for its help instead of running.
    WinHelp(0x10000 + LOWORD(wParam));
    ExitHelpMode();
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pMenu) return;
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // separator
    if (state.m_nID == static_cast<UINT>(-1)) {
      // A popup is updated through its first item.
      state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
      if (!state.m_pSubMenu) continue;
      state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
      if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
      state.DoUpdate(this, FALSE);
    } else {
      state.m_pSubMenu = nullptr;
      state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    // An update handler may have added or removed items.
    UINT count = pMenu->GetMenuItemCount();
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= (state.m_nIndexMax - count);
      while (state.m_nIndex < count && pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID) {
        ++state.m_nIndex;
      }
    }
    state.m_nIndexMax = count;
  }
}

// -------------------------------------------------------------------- help
void CFrameWnd::ExitHelpMode() {
  if (!m_bHelpMode) return;
  m_bHelpMode = FALSE;
  PostMessage(WM_KICKIDLE);  // wakes the help loop if it waits
}

BOOL CFrameWnd::EnterHelpMode(DWORD* pContext) {
  if (m_bHelpMode) return FALSE;
  m_bHelpMode = TRUE;
  HWND self = m_hWnd;
  ::SetCapture(self);
  BOOL picked = FALSE;
  MSG msg;
  while (m_bHelpMode) {
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
      // Quitting under the help loop: pass it on to the loop around.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
      POINT pt = msg.pt;
      DWORD context = 0;
      for (HWND h = ::WindowFromPoint(pt); h && !context; h = ::GetParent(h)) {
        POINT client = pt;
        ::ScreenToClient(h, &client);
        context = static_cast<DWORD>(::SendMessage(h, WM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y)));
        if (h == self) break;
      }
      if (pContext) *pContext = context;
      picked = TRUE;
      break;
    }
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
    if (!::IsWindow(self)) return FALSE;
  }
  ::ReleaseCapture();
  m_bHelpMode = FALSE;
  return picked;
}

void CFrameWnd::OnContextHelp() {
  DWORD context = 0;
  if (EnterHelpMode(&context) && context) WinHelp(context);
}

// ------------------------------------------------------ preview and modal
void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  if (bPreview == m_bPreviewMode) return;
  m_bPreviewMode = bPreview;
  if (bPreview) {
    if (pState) {
      pState->hMenu = ::GetMenu(m_hWnd);
      pState->hAccelTable = m_hAccelTable;
    }
    ::SetMenu(m_hWnd, nullptr);
    m_hAccelTable = nullptr;
  } else if (pState) {
    ::SetMenu(m_hWnd, pState->hMenu);
    m_hAccelTable = pState->hAccelTable;
  }
  // Bars hide in preview and come back after it.
  for (UINT id : {AFX_IDW_TOOLBAR, AFX_IDW_STATUS_BAR, AFX_IDW_REBAR}) {
    if (HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(id))) {
      if (bPreview) {
        if (::IsWindowVisible(bar)) {
          if (pState) pState->dwStates |= 1u << (id - AFX_IDW_CONTROLBAR_FIRST);
          ::ShowWindow(bar, SW_HIDE);
        }
      } else if (pState && (pState->dwStates & (1u << (id - AFX_IDW_CONTROLBAR_FIRST)))) {
        ::ShowWindow(bar, SW_SHOWNA);
      }
    }
  }
  RecalcLayout();
}

void CFrameWnd::BeginModalState() {
  if (m_cModalStack++ > 0) return;
  // The frame and its own windows go still while a modal window of its own
  // runs, but for those that refuse: a window the system made for the modal
  // step itself (a message box, a property frame made before its owner went
  // still) keeps taking input. The window that has the keyboard gets it back
  // at the end.
  m_disabledForModal.clear();
  ::SetProp(m_hWnd, kActiveBeforeModal, ::GetActiveWindow());
  std::vector<HWND> all = OwnedPopups(m_hWnd);
  all.push_back(m_hWnd);
  for (HWND h : all) {
    if (!::IsWindowEnabled(h)) continue;
    if (h != m_hWnd && (CWnd::FromHandlePermanent(h) == nullptr || ::SendMessage(h, WM_DISABLEMODAL, 0, 0) != 0))
      continue;
    ::EnableWindow(h, FALSE);
    m_disabledForModal.push_back(h);
  }
}

void CFrameWnd::EndModalState() {
  if (m_cModalStack == 0 || --m_cModalStack > 0) return;
  for (HWND h : m_disabledForModal) {
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
  }
  m_disabledForModal.clear();
  // A modal window that went while its owner was still left no window to
  // hand the keyboard to: the window of the frame that had it last takes it.
  const auto before = static_cast<HWND>(::RemoveProp(m_hWnd, kActiveBeforeModal));
  if (::GetActiveWindow() == nullptr && IsWindowVisible()) {
    HWND last = before && ::IsWindow(before) && ::IsWindowVisible(before) ? before : ::GetLastActivePopup(m_hWnd);
    if (last && ::IsWindowEnabled(last)) ::SetActiveWindow(last);
  }
}

// -------------------------------------------------------------- bar toggles
BOOL CFrameWnd::OnBarCheck(UINT nID) {
  if (CControlBar* controlBar = GetControlBar(nID)) {
    ShowControlBar(controlBar, !controlBar->IsVisible(), FALSE);
    return TRUE;
  }
  HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(nID));
  if (!bar) return FALSE;
  ::ShowWindow(bar, ::IsWindowVisible(bar) ? SW_HIDE : SW_SHOWNA);
  RecalcLayout();
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  if (CControlBar* controlBar = GetControlBar(pCmdUI->m_nID)) {
    pCmdUI->SetCheck(controlBar->IsVisible());
    return;
  }
  HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(pCmdUI->m_nID));
  if (!bar) {
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck((::GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) != 0);
}

// ============================================================ CMiniFrameWnd
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniFrameWnd, CFrameWnd)
  ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
END_MESSAGE_MAP()

CMiniFrameWnd::CMiniFrameWnd() = default;

BOOL CMiniFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  m_dwMiniStyle = static_cast<DWORD>(cs.style) &
                  (MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME | MFS_BLOCKSYSMENU);
  cs.style &= ~static_cast<LONG>(MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME |
                                 MFS_BLOCKSYSMENU);
  if (m_dwMiniStyle & MFS_THICKFRAME) cs.style |= WS_THICKFRAME;
  cs.dwExStyle |= WS_EX_TOOLWINDOW;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMiniFrameWnd::Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID) {
  m_strTitle = lpWindowName;
  // A pop-up's id slot is its menu: only a child keeps nID.
  HMENU idOrMenu = (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
  return CWnd::CreateEx(dwExStyle, lpClassName, lpWindowName, dwStyle, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                        idOrMenu, nullptr);
}

LRESULT CMiniFrameWnd::OnFloatStatus(WPARAM wParam, LPARAM) {
  BOOL synced = (m_dwMiniStyle & MFS_SYNCACTIVE) != 0;
  if (!synced) return 0;
  if (wParam & (FS_ACTIVATE | FS_DEACTIVATE)) {
    m_bActive = (wParam & FS_ACTIVATE) != 0;
    DefWindowProc(WM_NCACTIVATE, m_bActive, 0);
  }
  // Hidden with its frame, shown again with it; one the user closed stays closed.
  if ((wParam & FS_HIDE) && IsWindowVisible()) {
    m_nFlags |= WF_TEMPHIDE;
    ShowWindow(SW_HIDE);
  }
  if ((wParam & FS_SHOW) && (m_nFlags & WF_TEMPHIDE)) {
    m_nFlags &= ~WF_TEMPHIDE;
    ShowWindow(SW_SHOWNA);
  }
  if (wParam & (FS_ENABLE | FS_DISABLE)) EnableWindow((wParam & FS_ENABLE) != 0);
  return TRUE;
}
