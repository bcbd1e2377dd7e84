// The framework's frames for in-place editing.
#include "kitoleframes.h"

#include <win/binding.h>

#include "kitbasecontrolbar.h"
#include "kitframesmanagers.h"
#include "kitframewnd.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"
#include "kitstartup.h"

// ---- the container's frame -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CKitOleCntrFrameWnd, COleCntrFrameWnd)

CKitOleCntrFrameWnd::CKitOleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame) : COleCntrFrameWnd(pInPlaceFrame) {}

// Tears down from the outside in: the window hook goes first, so that no message of the container
// reaches an object half gone, then the floating frames, the docked bars and last the stale
// entries of the shared toolbar list.
CKitOleCntrFrameWnd::~CKitOleCntrFrameWnd() {
  if (m_hWndWatched != nullptr) nv::RemoveSubclass(m_hWndWatched, &ContainerProc, this);
  m_hWndWatched = nullptr;
  // The bars made in the container's window are the server's: they go with
  // the activation, and their floating frames with them.
  std::vector<CWnd*> floating;
  // The frames are gathered before any is destroyed, because the manager's list can change while a
  // frame goes.
  for (POSITION pos = m_dockManager.GetMiniFrames().GetHeadPosition(); pos != nullptr;)
    floating.push_back(static_cast<CWnd*>(m_dockManager.GetMiniFrames().GetNext(pos)));
  for (CWnd* frame : floating)
    if (::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
  // The stand-in has left the container's window by now (m_hWnd is null):
  // its bars are those that dock here. Each leaves the dock manager as it
  // goes, and none is left naming a stand-in that is gone.
  std::vector<HWND> bars;
  for (POSITION pos = m_dockManager.GetBars().GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitBaseControlBar*>(m_dockManager.GetBars().GetNext(pos));
    // Handles are kept rather than pointers: destroying one bar can take another with it, and a
    // handle can still be tested with IsWindow when the object is no longer there.
    if (bar->m_pDockSite == this) bars.push_back(bar->GetSafeHwnd());
  }
  m_dockManager.m_bEnableLayout = FALSE;
  for (HWND bar : bars)
    if (bar != nullptr && ::IsWindow(bar)) ::DestroyWindow(bar);
  // Toolbars whose windows went are no toolbars any more.
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos != nullptr;) {
    // GetNext moves pos on, so the entry's own position is kept for RemoveAt and the walk
    // continues from the next one.
    POSITION here = pos;
    auto* toolbar = static_cast<CWnd*>(toolbars.GetNext(pos));
    // The permanent map gives the object that owns a handle. A toolbar without a window looks up
    // to null, which differs from the toolbar, so it is dropped as well.
    if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) toolbars.RemoveAt(here);
  }
}

BOOL CKitOleCntrFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  m_dockManager.Create(this);
  return COleCntrFrameWnd::PreCreateWindow(cs);
}

// Null while there is no in-place frame, while that frame has no window, or when its active
// document is not a server document. NegotiateBorders then does nothing.
COleServerDoc* CKitOleCntrFrameWnd::ServerDoc() const {
  if (m_pInPlaceFrame == nullptr || m_pInPlaceFrame->GetSafeHwnd() == nullptr) return nullptr;
  return dynamic_cast<COleServerDoc*>(m_pInPlaceFrame->GetActiveDocument());
}

void CKitOleCntrFrameWnd::NegotiateBorders() {
  // TRUE says that the interface is that of the container's frame window, not of its document
  // window.
  if (COleServerDoc* doc = ServerDoc()) doc->OnResizeBorder(nullptr, m_pInPlaceFrame->m_lpFrame, TRUE);
}

// The deferred positioning handle is not used: a change of the bars here means agreeing on border
// space with the container, not moving windows in the caller's batch.
void CKitOleCntrFrameWnd::AdjustDockingLayout(HDWP /*hdwp*/) { NegotiateBorders(); }

void CKitOleCntrFrameWnd::WatchWindow() {
  // m_hWndWatched also serves as the mark that the hook is in place. It is set only when the hook
  // was installed, so a second call adds none and the destructor removes only what is there.
  if (m_hWndWatched != nullptr || m_hWnd == nullptr) return;
  if (nv::PushSubclass(m_hWnd, &ContainerProc, this)) m_hWndWatched = m_hWnd;
}

LRESULT CKitOleCntrFrameWnd::ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object) {
  auto* self = static_cast<CKitOleCntrFrameWnd*>(object);
  // This is the last message a window gets. The next procedure handles it first, then the hook is
  // removed, and the null handle keeps the destructor from unhooking a window that is gone.
  if (msg == WM_NCDESTROY) {
    const LRESULT result = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
    nv::RemoveSubclass(hwnd, &ContainerProc, self);
    self->m_hWndWatched = nullptr;
    return result;
  }
  // The proposed rectangle is read before the window takes it.
  BOOL resized = FALSE;
  if (msg == WM_SIZING && lParam != 0) {
    const auto* proposed = reinterpret_cast<const RECT*>(lParam);
    RECT now{};
    ::GetWindowRect(hwnd, &now);
    // Only a change of size counts: from 800 by 600 to a proposed 820 by 600 gives TRUE, while the
    // same size at another place gives FALSE.
    resized = proposed->right - proposed->left != now.right - now.left ||
              proposed->bottom - proposed->top != now.bottom - now.top;
  }
  const LRESULT result = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
  // The borders are negotiated after the window has handled the message. A minimized window has no
  // room to share out, so that case is passed over.
  if ((msg == WM_SIZE && wParam != SIZE_MINIMIZED) || resized) self->NegotiateBorders();
  return result;
}

BOOL CKitOleCntrFrameWnd::ShowControlBars(BOOL bShow) {
  const BOOL result = m_dockManager.ShowAllBars(bShow);
  AdjustDockingLayout();
  return result;
}

void CKitOleCntrFrameWnd::RecalcLayout(BOOL bNotify) {
  // Laying out the bars can lead back here. The flag ends such a nested call, and without a window
  // there is nothing to arrange.
  if (m_bInRecalcLayout || m_hWnd == nullptr) return;
  m_bInRecalcLayout = TRUE;
  // This pass does the layout that may be pending for idle time, so the request is dropped.
  m_nIdleFlags &= ~idleLayout;
  // The space is agreed with the container first, as the bars are then laid out within it.
  NegotiateBorders();
  m_dockManager.AdjustDockingLayout(nullptr);
  m_dockManager.RecalcLayout(bNotify);
  // In print preview the view is fitted to the area that the bars leave free, so this has to
  // follow their layout.
  if (m_dockManager.m_bPrintPreview && m_pInPlaceFrame != nullptr && m_pInPlaceFrame->GetSafeHwnd() != nullptr) {
    if (auto* preview = DYNAMIC_DOWNCAST(CKitPrintPreviewView, m_pInPlaceFrame->GetActiveView())) {
      CRect rect;
      m_dockManager.GetClientAreaBounds(rect);
      preview->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
  m_bInRecalcLayout = FALSE;
  if (m_pInPlaceFrame != nullptr && m_pInPlaceFrame->GetSafeHwnd() != nullptr) m_pInPlaceFrame->RecalcLayout(bNotify);
}

void CKitOleCntrFrameWnd::OnIdleUpdateCmdUI() {
  COleCntrFrameWnd::OnIdleUpdateCmdUI();
  m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
  for (POSITION pos = m_dockManager.GetBars().GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CWnd*>(m_dockManager.GetBars().GetNext(pos));
    if (bar->GetSafeHwnd() == nullptr) continue;
    // TRUE asks for items without a handler to be disabled. The message goes to the bar itself and
    // then to its descendants at every depth, but only to those with a permanent object.
    bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    bar->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  }
}

void CKitOleCntrFrameWnd::RemoveControlBarFromDockManager(CKitBaseControlBar* pControlBar, BOOL bDestroy,
                                                          BOOL bAdjustLayout, BOOL bAutoHide) {
  m_dockManager.RemoveControlBarFromDockManager(pControlBar, bDestroy, bAdjustLayout, bAutoHide);
  // The borders are negotiated even when bAdjustLayout is FALSE, since that argument reaches only
  // the dock manager.
  AdjustDockingLayout();
}

void CKitOleCntrFrameWnd::DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  m_dockManager.DockControlBar(pBar, nDockBarID, lpRect);
  AdjustDockingLayout();
}

BOOL CKitOleCntrFrameWnd::DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) {
  m_dockManager.DockControlBarNextTo(pBar, pNeighbour);
  return TRUE;
}

// ---- the in-place frames ---------------------------------------------------------------

template <class Base>
CKitOleInPlaceFrame<Base>::CKitOleInPlaceFrame() : m_frameImpl(this) {
  // The manager is made and handed to m_frameImpl in the constructor, so both can be used before
  // the frame has a window.
  m_dockManager.Create(this);
  m_frameImpl.SetDockManager(&m_dockManager);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::PreCreateWindow(CREATESTRUCT& cs) {
  m_frameImpl.SetDockManager(&m_dockManager);
  return CFrameWnd::PreCreateWindow(cs);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                                          CCreateContext* pContext) {
  // The id is stored before OnLoadFrame, and both come before the window is created, so that
  // messages sent during creation already meet a prepared helper.
  m_frameImpl.m_nIDDefaultResource = nIDResource;
  m_frameImpl.OnLoadFrame();
  // The in-place frame is always a child of the container's window.
  return CFrameWnd::LoadFrame(nIDResource, (dwDefaultStyle | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP), pParentWnd,
                              pContext);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_MOUSEMOVE: {
      // The coordinates are signed and relative to the window the message is for, which may be a
      // child. The cast to short keeps negatives: a word of 0xFFF6 is -10, not 65526. The helper
      // gets screen coordinates.
      CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      ::ClientToScreen(pMsg->hwnd, &pt);
      if (m_frameImpl.ProcessMouseMove(pt)) return TRUE;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: {
      CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      ::ClientToScreen(pMsg->hwnd, &pt);
      if (m_frameImpl.ProcessMouseClick(pMsg->message, pt, pMsg->hwnd)) return TRUE;
      // Handling the click can destroy the window it was meant for. The message then counts as
      // handled, so that it is not dispatched to a dead handle.
      if (!::IsWindow(pMsg->hwnd)) return TRUE;
      break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP: {
      // Messages of the non-client area carry screen coordinates already, so nothing is converted
      // here.
      const CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      if (m_frameImpl.ProcessMouseClick(pMsg->message, pt, pMsg->hwnd)) return TRUE;
      break;
    }
    case WM_KEYDOWN:
      // A plain F1 is the container's and MFC's help, whatever a menu wants.
      if (!CKitFrameImpl::IsF1HelpKey(pMsg) && m_frameImpl.ProcessKeyboard(static_cast<int>(pMsg->wParam)))
        return TRUE;
      break;
    default:
      break;
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::OnCommand(WPARAM wParam, LPARAM lParam) {
  BOOL result = FALSE;
  // The helper sees a command first. If it claims the command, its own result is returned and the
  // base never gets it.
  if (m_frameImpl.PreFrameCommand(wParam, result)) return result;
  return Base::OnCommand(wParam, lParam);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (Base::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Only a command that the usual route leaves unhandled is offered to the context menu of the
  // bars.
  return m_dockManager.ProcessControlBarContextMenuCommand(nID, nCode, pExtra, pHandlerInfo);
}

template <class Base>
void CKitOleInPlaceFrame<Base>::RecalcLayout(BOOL bNotify) {
  Base::RecalcLayout(bNotify);
  // The flag is tested after the base's pass: a call made while an outer one still arranges the
  // bars ends here.
  if (this->m_bInRecalcLayout || this->GetSafeHwnd() == nullptr) return;
  this->m_bInRecalcLayout = TRUE;
  m_dockManager.AdjustDockingLayout(nullptr);
  m_dockManager.RecalcLayout(bNotify);
  if (m_dockManager.m_bPrintPreview) {
    if (auto* preview = DYNAMIC_DOWNCAST(CKitPrintPreviewView, this->GetActiveView())) {
      CRect rect;
      m_dockManager.GetClientAreaBounds(rect);
      preview->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
  this->m_bInRecalcLayout = FALSE;
}

template <class Base>
void CKitOleInPlaceFrame<Base>::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  m_dockManager.SetPrintPreviewMode(bPreview);
  // The base can rewrite this mask of visible bars while it switches modes. The caller's value is
  // put back, and the layout runs once more when the switch is complete.
  const DWORD states = pState != nullptr ? pState->dwStates : 0;
  CFrameWnd::OnSetPreviewMode(bPreview, pState);
  if (pState != nullptr) pState->dwStates = states;
  this->RecalcLayout(TRUE);
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::OnCreateControlBars(CFrameWnd* /*pWndFrame*/, CFrameWnd* /*pWndDoc*/) {
  if (dynamic_cast<CKitOleCntrFrameWnd*>(this->m_pMainFrame) != nullptr) return TRUE;
  if (this->m_pMainFrame == nullptr) return FALSE;
  auto* standIn = new CKitOleCntrFrameWnd(this);
  // The window belongs to the container and must outlive the swap. Deleting a CWnd that still
  // holds a handle destroys the window, so the old object is detached first.
  HWND hwnd = this->m_pMainFrame->Detach();
  delete this->m_pMainFrame;
  this->m_pMainFrame = standIn;
  standIn->Attach(hwnd);
  // This has to follow Attach, because WatchWindow does nothing while there is no handle.
  standIn->WatchWindow();
  // The server's bars dock in the container's window and leave the
  // container its bottom strip.
  standIn->GetDockManager()->Create(standIn);
  standIn->GetDockManager()->m_bOleContainer = TRUE;
  return TRUE;
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::ShowControlBars(BOOL bShow) {
  const BOOL result = m_dockManager.ShowAllBars(bShow);
  AdjustDockingLayout();
  return result;
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::AdjustDockingLayout(HDWP hdwp) {
  m_dockManager.AdjustDockingLayout(hdwp);
  return TRUE;
}

template <class Base>
void CKitOleInPlaceFrame<Base>::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  // A request for context help is diverted into that mode, other calls go to the base. The test
  // and EnterContextHelp share m_bInContextHelp, so a help call made while the mode is being
  // entered can be told from a new one. HtmlHelp works the same way.
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    Base::WinHelp(dwData, nCmd);
}

template <class Base>
void CKitOleInPlaceFrame<Base>::HtmlHelp(DWORD_PTR dwData, UINT nCmd) {
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    Base::HtmlHelp(dwData, nCmd);
}

template <class Base>
void CKitOleInPlaceFrame<Base>::EnterContextHelp() {
  m_frameImpl.EnterContextHelp(m_bInContextHelp, [this] { this->OnContextHelp(); });
}

template <class Base>
BOOL CKitOleInPlaceFrame<Base>::ShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  // The helper can refuse the menu, which ends the matter with FALSE. If the menu has already been
  // shown by then, OnShowPopupMenu is not asked; otherwise its answer decides.
  if (!m_frameImpl.OnShowPopupMenu(pMenuPopup, this)) return FALSE;
  if (pMenuPopup != nullptr && pMenuPopup->WasShown()) return TRUE;
  return OnShowPopupMenu(pMenuPopup);
}

template <class Base>
void CKitOleInPlaceFrame<Base>::ClosePopupMenu() {
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  // The message is sent, not posted, so the popup has dealt with it before the caller goes on, for
  // instance to destroy the child windows.
  if (popup != nullptr && ::IsWindow(popup->GetSafeHwnd())) popup->SendMessage(WM_CLOSE);
}

template <class Base>
void CKitOleInPlaceFrame<Base>::OnActivateFrame(UINT nState) {
  if (nState == WA_INACTIVE) {
    // During toolbar customizing the menu stays active even when the frame loses activation.
    if (!CKitToolBar::GetCustomizeModeFlag()) m_frameImpl.DeactivateMenu();
    ClosePopupMenu();
  } else if (nState == WA_CLICKACTIVE) {
    this->UpdateWindow();
  }
  if (nState != WA_INACTIVE) {
    if (CFrameWnd* standIn = KitGetFramesManagers().pTopLevelStandIn; standIn != this) {
      m_hwndPrevTopLevelFrame = standIn != nullptr ? standIn->GetSafeHwnd() : nullptr;
      KitGetFramesManagers().pTopLevelStandIn = this;
    }
  } else if (KitGetFramesManagers().pTopLevelStandIn == this) {
    // The predecessor is kept as a handle and looked up again, so one whose window has gone in the
    // meantime gives null instead of a dangling pointer.
    KitGetFramesManagers().pTopLevelStandIn = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(m_hwndPrevTopLevelFrame));
  }
}

template <class Base>
void CKitOleInPlaceFrame<Base>::OnDestroyFrame() {
  ClosePopupMenu();
  // A frame can be destroyed without having been deactivated, so the role is handed back here too.
  if (KitGetFramesManagers().pTopLevelStandIn == this)
    KitGetFramesManagers().pTopLevelStandIn = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(m_hwndPrevTopLevelFrame));
  m_frameImpl.DeactivateMenu();
  if (this->m_hAccelTable != nullptr) {
    ::DestroyAcceleratorTable(this->m_hAccelTable);
    // Set to null so that no later step uses or frees the table again.
    this->m_hAccelTable = nullptr;
  }
  // Layout is switched off before the children go, as their bars leave one by one.
  m_dockManager.m_bEnableLayout = FALSE;
  CKitFrameImpl::DestroyChildWindows(this->GetSafeHwnd(), nullptr);
}

template <class Base>
LRESULT CKitOleInPlaceFrame<Base>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE: {
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      OnActivateFrame(LOWORD(wParam));
      return result;
    }
    case WM_CLOSE:
      m_frameImpl.OnCloseFrame();
      break;
    case WM_DESTROY:
      // The child windows still exist at this message, so the menu, the bars and the accelerator
      // table are cleared away before the base does its own part.
      OnDestroyFrame();
      break;
    case WM_MENUCHAR:
      if (m_frameImpl.OnMenuChar(LOWORD(wParam))) return static_cast<LRESULT>(0xFFFF0002u);
      break;
    case WM_IDLEUPDATECMDUI: {
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
      if (CKitOleCntrFrameWnd* standIn = GetContainerFrameWindow()) standIn->OnIdleUpdateCmdUI();
      (void)result;
      return 0;
    }
    default:
      // No accessibility objects are offered.
      if (message == KITM_GETOBGECT) return 0;
      if (message == DIRIRAREVI_POPUPMENU) return TRUE;
      // Creating takes the name in lParam and returns the toolbar pointer as the result; deleting
      // takes such a pointer in lParam.
      if (message == DIRIRAREVI_CREATE)
        return reinterpret_cast<LRESULT>(m_frameImpl.CreateNewToolBar(reinterpret_cast<LPCTSTR>(lParam)));
      if (message == DIRIRAREVI_DELETE) return m_frameImpl.DeleteToolBar(reinterpret_cast<CKitToolBar*>(lParam));
      break;
  }
  return Base::WindowProc(message, wParam, lParam);
}

// The template's bodies stand in this source file, so other sources can link only to the two
// instances made here. A further base class needs its own line.
template class CKitOleInPlaceFrame<COleIPFrameWnd>;
template class CKitOleInPlaceFrame<COleDocIPFrameWnd>;

// Both in-place frames answer the View menu's bar items as the
// single-document frame does.
#define KIT_OLE_IPFRAME_MESSAGE_MAP(theClass, baseClass)  \
  BEGIN_MESSAGE_MAP(theClass, baseClass)                  \
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateBarMenu) \
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateBarMenu)  \
  ON_UPDATE_COMMAND_UI(ID_VIEW_REBAR, OnUpdateBarMenu)    \
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarToggle)          \
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarToggle)             \
  ON_COMMAND_EX(ID_VIEW_REBAR, OnBarToggle)               \
  END_MESSAGE_MAP()

// The message map chains straight to COleIPFrameWnd, past the template, so entries for both frames
// belong in the macro above. A map in the template would not be searched.
IMPLEMENT_DYNCREATE(CKitOleIPFrameWnd, COleIPFrameWnd)
KIT_OLE_IPFRAME_MESSAGE_MAP(CKitOleIPFrameWnd, COleIPFrameWnd)
CKitOleIPFrameWnd::CKitOleIPFrameWnd() = default;

IMPLEMENT_DYNCREATE(CKitOleDocIPFrameWnd, COleDocIPFrameWnd)
KIT_OLE_IPFRAME_MESSAGE_MAP(CKitOleDocIPFrameWnd, COleDocIPFrameWnd)
CKitOleDocIPFrameWnd::CKitOleDocIPFrameWnd() = default;

// Takes the place of the template's version: it calls COleDocIPFrameWnd directly and leaves out
// the separate AdjustDockingLayout step before the manager's RecalcLayout.
void CKitOleDocIPFrameWnd::RecalcLayout(BOOL bNotify) {
  COleDocIPFrameWnd::RecalcLayout(bNotify);
  if (m_bInRecalcLayout || GetSafeHwnd() == nullptr) return;
  m_bInRecalcLayout = TRUE;
  m_dockManager.RecalcLayout(bNotify);
  if (m_dockManager.m_bPrintPreview) {
    if (auto* preview = DYNAMIC_DOWNCAST(CKitPrintPreviewView, GetActiveView())) {
      CRect rect;
      m_dockManager.GetClientAreaBounds(rect);
      preview->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
  m_bInRecalcLayout = FALSE;
}
