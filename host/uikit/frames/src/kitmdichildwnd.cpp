// The framework's MDI child frame.
#include <vector>

#include <mfc/oledoc.h>
#include <win/assert.h>

#include "kitbasecontrolbar.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"

// Implements an MDI child frame that hosts dockable bars through its own docking manager and can
// act either as a normal child window or as a tab document. The absence of WS_SYSMENU marks a tab
// document: creation and style changes test that bit and stretch such a child over the MDI client,
// keeping its normal place in m_rectOriginal. Text, icon and activation changes are passed on to
// the parent frame's client area so that its tabs follow. Sizing runs from OnSize either to
// AdjustDockingLayout or, around maximizing, to RecalcLayout, and both end by placing the view
// pane in the space the bars leave.
IMPLEMENT_DYNCREATE(CKitMDIChildWnd, CMDIChildWnd)

BOOL CKitMDIChildWnd::m_bEnableFloatingBars = FALSE;
// Static, so one flag guards activation across all children: selecting a tab during one child's
// activation can make another child receive WM_MDIACTIVATE.
BOOL CKitMDIChildWnd::m_bInMDITabActivation = FALSE;

namespace {
// The library bar style bits the child looks at.
constexpr DWORD kBarCanFloat = 0x1;
constexpr DWORD kBarDockInChild = 0x4;
}  // namespace

BEGIN_MESSAGE_MAP(CKitMDIChildWnd, CMDIChildWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CKitMDIChildWnd::CKitMDIChildWnd() = default;

BOOL CKitMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // The docking manager is attached before the window exists, so it is already in place for
  // messages that arrive during creation, such as the first WM_SIZE.
  m_dockManager.Create(this);
  return CMDIChildWnd::PreCreateWindow(cs);
}

// Makes the client area of this child coincide with the MDI client's. Take an 800x600 client and a
// child whose borders are 8 left, right and bottom and 30 on top: the rectangle becomes (-8, -30)
// to (808, 608), so the window is 816x638 and its borders are clipped away.
void CKitMDIChildWnd::CoverClient() {
  CWnd* client = GetMDIClient();
  if (client == nullptr) return;
  CRect rectClient;
  client->GetClientRect(rectClient);
  // The child's own borders go outside the client's visible area.
  CRect window, inside;
  GetWindowRect(window);
  GetClientRect(inside);
  // Both rectangles must be in screen coordinates before their edges are subtracted.
  ClientToScreen(inside);
  rectClient.left -= inside.left - window.left;
  rectClient.top -= inside.top - window.top;
  rectClient.right += window.right - inside.right;
  rectClient.bottom += window.bottom - inside.bottom;
  SetWindowPos(nullptr, rectClient.left, rectClient.top, rectClient.Width(), rectClient.Height(),
               SWP_NOACTIVATE | SWP_NOZORDER);
}

int CKitMDIChildWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  CMDIFrameWnd* frame = GetMDIFrame();
  // Null when the parent frame is of another class, so later uses of m_pMDIFrame test it first.
  m_pMDIFrame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, frame);
  if ((lpCreateStruct->style & WS_SYSMENU) == 0) {
    // A tab document: it covers the client (unless a group will place it).
    CWnd* client = GetMDIClient();
    client->SetRedraw(FALSE);
    // The requested place is recorded before CoverClient overwrites it. WM_STYLECHANGED goes back
    // to it if the child later gains WS_SYSMENU.
    m_rectOriginal.SetRect(lpCreateStruct->x, lpCreateStruct->y, lpCreateStruct->x + lpCreateStruct->cx,
                           lpCreateStruct->y + lpCreateStruct->cy);
    if (m_pMDIFrame != nullptr && !m_pMDIFrame->m_wndClientArea.HasTabGroups()) CoverClient();
    client->SetRedraw(TRUE);
  }
  return CMDIChildWnd::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

// With redraw suspension off limits or no client window, the show command is chosen here: a tab
// document opens maximized, but existing tab groups override that with SW_SHOWNORMAL, since a
// group sets the size. Otherwise nCmdShow is passed on unchanged and the client is frozen while
// the base class activates the child.
void CKitMDIChildWnd::ActivateFrame(int nCmdShow) {
  CWnd* client = GetMDIClient();
  if (CKitMDIFrameWnd::m_bNoRedrawSuspend || client == nullptr || client->GetSafeHwnd() == nullptr) {
    if ((GetStyle() & WS_SYSMENU) == 0) nCmdShow = SW_SHOWMAXIMIZED;
    if (m_pMDIFrame != nullptr && m_pMDIFrame->m_wndClientArea.HasTabGroups()) nCmdShow = SW_SHOWNORMAL;
    CMDIChildWnd::ActivateFrame(nCmdShow);
    return;
  }
  client->SetRedraw(FALSE);
  CMDIChildWnd::ActivateFrame(nCmdShow);
  client->SetRedraw(TRUE);
  // Turning redraw back on does not repaint what changed meanwhile, so the client and all its
  // children are invalidated and painted at once.
  client->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT CKitMDIChildWnd::OnMDIActivate(WPARAM wParam, LPARAM lParam) {
  const HWND activated = reinterpret_cast<HWND>(lParam);
  const BOOL activate = activated == GetSafeHwnd();
  // The child's floating bars show only while it is active.
  m_dockManager.ShowFloatingFrames(activate);
  // A nested activation stops here, after its floating bars were switched. Without this, selecting
  // the tab and activating the child could keep triggering each other.
  if (m_bInMDITabActivation) return 0;
  m_bInMDITabActivation = TRUE;
  const LRESULT result = CMDIChildWnd::OnMDIActivateMsg(wParam, lParam);
  // Only the child being activated selects its tab; the one losing activation gets the same
  // message with another window in lParam.
  if (activate && m_pMDIFrame != nullptr) m_pMDIFrame->m_wndClientArea.SelectChildTab(activated);
  m_bInMDITabActivation = FALSE;
  return result;
}

LRESULT CKitMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
    case WM_SETICON: {
      // The base class stores the new text or icon first, because the tabs are refreshed from it
      // afterwards.
      const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
      if (m_pMDIFrame != nullptr && ::IsWindow(m_pMDIFrame->GetSafeHwnd()))
        m_pMDIFrame->m_wndClientArea.RefreshTabs(message == WM_SETTEXT);
      return result;
    }
    case WM_STYLECHANGED: {
      const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
      const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
      // The XOR leaves only the bits that differ, so style changes that keep WS_SYSMENU as it was
      // end here.
      if (change == nullptr || ((change->styleOld ^ change->styleNew) & WS_SYSMENU) == 0) return result;
      CWnd* client = GetMDIClient();
      const BOOL groups = m_pMDIFrame != nullptr && m_pMDIFrame->m_wndClientArea.HasTabGroups();
      if (change->styleNew & WS_SYSMENU) {
        // A tab document becomes a normal child again.
        if (m_pMDIFrame == nullptr || groups) return result;
        if ((client->GetExStyle() & WS_EX_CLIENTEDGE) == 0)
          client->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        SetWindowPos(nullptr, m_rectOriginal.left, m_rectOriginal.top, m_rectOriginal.Width(),
                     m_rectOriginal.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
      } else {
        // The place is saved only from a normal window. A maximized or minimized rectangle would
        // later be restored as if it were the normal size.
        if ((change->styleOld & (WS_MAXIMIZE | WS_MINIMIZE)) == 0) {
          GetWindowRect(m_rectOriginal);
          // SetWindowPos takes a child's position relative to its parent, so the screen rectangle
          // is converted before it is kept.
          client->ScreenToClient(m_rectOriginal);
        }
        if (client->GetExStyle() & WS_EX_CLIENTEDGE) client->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
        if (m_pMDIFrame != nullptr && !groups) CoverClient();
      }
      return result;
    }
    case WM_SIZING: {
      // While the user drags the child's edge, its bars follow at once.
      const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      CRect now;
      GetWindowRect(now);
      // A drag rectangle of the same size as the window needs no new layout, and neither does a
      // message without a rectangle.
      if (proposed == nullptr || (proposed->right - proposed->left == now.Width() &&
                                  proposed->bottom - proposed->top == now.Height()))
        return result;
      AdjustDockingLayout();
      return 0;
    }
    default:
      return CMDIChildWnd::WindowProc(message, wParam, lParam);
  }
}

void CKitMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
  if (m_pMDIFrame != nullptr) m_pMDIFrame->m_wndClientArea.RefreshTabs(FALSE);
}

CString CKitMDIChildWnd::GetFrameText() const {
  CString text;
  GetWindowText(text);
  return text;
}

// Asks the window for its own small icon first and falls back to the one of its window class, so
// the result is null only when neither has one.
HICON CKitMDIChildWnd::GetFrameIcon() const {
  auto icon = reinterpret_cast<HICON>(::SendMessage(GetSafeHwnd(), WM_GETICON, ICON_SMALL, 0));
  if (icon == nullptr) icon = reinterpret_cast<HICON>(::GetClassLongPtr(GetSafeHwnd(), GCLP_HICONSM));
  return icon;
}

// The document's path serves as its name; a child without a document, or with an unsaved one,
// gives an empty string.
CString CKitMDIChildWnd::GetDocumentName(CObject** /*pObj*/) {
  CDocument* doc = const_cast<CKitMDIChildWnd*>(this)->GetActiveDocument();
  return doc != nullptr ? doc->GetPathName() : CString();
}

// ---- bars --------------------------------------------------------------------------------

void CKitMDIChildWnd::DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID, LPCRECT /*lpRect*/) {
  if (pBar == nullptr) return;
  // The float bit is removed before the branch below tests the style. With floating off, style 0x5
  // becomes 0x4 and the bar still docks by its other bit.
  if (pBar->CanFloat() && !m_bEnableFloatingBars) pBar->SetControlBarStyle(pBar->GetControlBarStyle() & ~kBarCanFloat);
  if ((pBar->GetControlBarStyle() & kBarDockInChild) != 0 || pBar->CanFloat()) {
    pBar->SetEnabledAlignment(CBRS_ALIGN_ANY);
    m_dockManager.DockControlBar(pBar, nDockBarID, nullptr);
  } else {
    // A bar that may neither float nor dock in the child is only registered with the docking
    // manager and gets no docking alignment.
    m_dockManager.AddControlBar(pBar, TRUE);
  }
}

BOOL CKitMDIChildWnd::DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) {
  m_dockManager.DockControlBarNextTo(pBar, pNeighbour);
  return TRUE;
}

void CKitMDIChildWnd::AdjustDockingLayout(HDWP hdwp) {
  // While the docking manager has layout disabled, neither the bars nor the pane move.
  if (!m_dockManager.m_bEnableLayout) return;
  m_dockManager.AdjustDockingLayout(hdwp);
  AdjustClientArea();
}

// Fits the first pane, a view or a splitter, into what the bars leave free, less the border kept
// in m_rectBorder. Does nothing until the pane exists.
void CKitMDIChildWnd::AdjustClientArea() {
  CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  // A splitter gets no WS_CLIPCHILDREN, unlike a plain view; sibling clipping keeps either from
  // painting over the bars.
  pane->ModifyStyle(0, pane->IsKindOf(RUNTIME_CLASS(CSplitterWnd)) ? WS_CLIPSIBLINGS : WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  CRect rect;
  m_dockManager.GetClientAreaBounds(rect);
  rect.left += m_rectBorder.left;
  rect.top += m_rectBorder.top;
  rect.right -= m_rectBorder.right;
  rect.bottom -= m_rectBorder.bottom;
  pane->SetWindowPos(&CWnd::wndBottom, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
}

// Lays out the bars and then the pane. In print preview or with all bars hidden,
// KitLayOutPrintPreview gets the first chance, and the base class does the work if it declines.
void CKitMDIChildWnd::RecalcLayout(BOOL bNotify) {
  if (m_bInRecalcLayout || !GetSafeHwnd() || m_bMinimized) return;
  m_bInRecalcLayout = TRUE;
  if (!m_dockManager.m_bPrintPreview && !m_dockManager.m_bAllBarsHidden) {
    m_dockManager.RecalcLayout(bNotify);
    AdjustClientArea();
  } else if (!KitLayOutPrintPreview(this, m_dockManager, bNotify)) {
    // CFrameWnd::RecalcLayout tests the same flag and would return at once if it were still set.
    m_bInRecalcLayout = FALSE;
    CMDIChildWnd::RecalcLayout(bNotify);
    AdjustClientArea();
  }
  m_bInRecalcLayout = FALSE;
}

void CKitMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
  // The client area is taking the child down.
  if (m_bToBeDestroyed) return;
  m_bMinimized = nType == SIZE_MINIMIZED;
  // Maximizing and the first restore after it need a full RecalcLayout. For example,
  // SIZE_MAXIMIZED sets m_bWasMaximized, the next SIZE_RESTORED still comes this way and clears
  // it, and later edge drags take the shorter path below.
  if (m_bMinimized || nType == SIZE_MAXIMIZED || m_bWasMaximized) {
    CMDIChildWnd::OnSize(nType, cx, cy);
    if (nType == SIZE_MAXIMIZED || (nType == SIZE_RESTORED && m_bWasMaximized)) RecalcLayout(TRUE);
    m_bWasMaximized = nType == SIZE_MAXIMIZED;
    return;
  }
  // The flag tells the docking manager that the frame itself is being sized, so it must span both
  // the base call and the adjustment.
  m_dockManager.m_bFrameSizing = TRUE;
  CMDIChildWnd::OnSize(nType, cx, cy);
  AdjustDockingLayout();
  m_dockManager.m_bFrameSizing = FALSE;
}

void CKitMDIChildWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  if (auto* main = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, AfxGetMainWnd()))
    main->SetPrintPreviewFrame(bPreview ? this : nullptr);
  m_dockManager.SetPrintPreviewMode(bPreview);
  const DWORD states = pState != nullptr ? pState->dwStates : 0;
  CMDIChildWnd::OnSetPreviewMode(bPreview, pState);
  // The base class overwrites dwStates with its own record of visible bars, so the caller's value
  // is put back.
  if (pState != nullptr) pState->dwStates = states;
  AdjustDockingLayout();
  RecalcLayout(TRUE);
}

void CKitMDIChildWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CMDIChildWnd::OnGetMinMaxInfo(lpMMI);
  // In full screen a plain MDI child may grow with the frame.
  if (m_pMDIFrame != nullptr && m_pMDIFrame->IsFullScreen() && !m_pMDIFrame->AreMDITabs())
    m_pMDIFrame->GetFrameImpl()->m_fullScreenMgr.OnGetMinMaxInfo(lpMMI);
}

BOOL CKitMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= 0x109 && m_pMDIFrame != nullptr) {
    // An open popup menu gets the keys, not the child's accelerators.
    CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
    // FALSE leaves the message untranslated, so it is dispatched as usual instead of becoming a
    // command.
    if (popup != nullptr && ::IsWindow(popup->GetSafeHwnd())) return FALSE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_pEscapeCancelWnd != nullptr &&
      CWnd::GetCapture() == m_pEscapeCancelWnd) {
    // Escape cancels a running mouse operation, but only while the registered window really holds
    // the capture. The message is posted, and the key still goes on to the base class.
    m_pEscapeCancelWnd->PostMessage(WM_CANCELMODE);
  }
  return CMDIChildWnd::PreTranslateMessage(pMsg);
}

LRESULT CKitMDIChildWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
  CMDIChildWnd::WindowProc(WM_IDLEUPDATECMDUI, wParam, lParam);
  return 0;
}

void CKitMDIChildWnd::OnDestroy() {
  // The handles are copied first because destroying a floating frame can change the list being
  // walked. IsWindow then skips any that went down with an earlier one.
  std::vector<HWND> floating;
  for (POSITION pos = m_dockManager.GetMiniFrames().GetHeadPosition(); pos != nullptr;)
    if (CWnd* frame = DYNAMIC_DOWNCAST(CWnd, m_dockManager.GetMiniFrames().GetNext(pos))) floating.push_back(frame->GetSafeHwnd());
  for (HWND frame : floating)
    if (::IsWindow(frame)) ::DestroyWindow(frame);
  CKitFrameImpl::DestroyChildWindows(GetSafeHwnd(), nullptr);
  m_pEscapeCancelWnd = nullptr;
  CMDIChildWnd::OnDestroy();
}
