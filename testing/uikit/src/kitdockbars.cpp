// The docking test kit: sized bars and a plain frame with dock bars.
#include "kitdockbars.h"

#include <win/assert.h>

#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitstartup.h"

namespace kit {

SizedBar::SizedBar(CSize horz, CSize vert, CSize minimum) : horz_(horz), vert_(vert == CSize(0, 0) ? CSize(horz.cy, horz.cx) : vert) {
  m_sizeMin = minimum;
  m_dwControlBarStyle = BAR_STYLE_FLOAT;
  m_dwAllowedAlignment = CBRS_ALIGN_ANY;
}

// Destroying the window here, while the object is still a SizedBar, lets the messages of the
// teardown reach this class's overrides.
SizedBar::~SizedBar() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL SizedBar::Create(CWnd* pParent, UINT nID, DWORD dwStyle) {
  m_nID = nID;
  // A frame parent is the dock site itself; for any other parent, such as a dock bar, it is the
  // frame above it.
  m_pDockSite = pParent->IsFrameWnd() ? static_cast<CFrameWnd*>(pParent) : pParent->GetParentFrame();
  return CWnd::Create(globalData.RegisterWindowClass("KitControlBar"), "", dwStyle, CRect(CPoint(0, 0), horz_),
                      pParent, nID);
}

CSize SizedBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL bHorz) { return bHorz ? horz_ : vert_; }

BOOL SizedBar::FloatControlBar(CRect rect, int nDockMethod, BOOL bShow) {
  // Recorded before the choice below, so the list holds the swallowed requests as well as those
  // passed on to the base class.
  floats.push_back(rect);
  return recordFloats ? TRUE : CKitControlBar::FloatControlBar(rect, nDockMethod, bShow);
}

CKitControlBar* SizedBar::DockAtCursor(BOOL& bDocked) {
  // Cleared first, so a dropped call reports "not docked" along with its null result.
  bDocked = FALSE;
  return dropFloats ? nullptr : CKitControlBar::DockAtCursor(bDocked);
}

CRect SizedBar::Placed() const {
  CRect r;
  GetWindowRect(r);
  // Without a parent the rectangle stays in screen coordinates.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(r);
  return r;
}

CKitDockBarRow* RefusingDockBar::CreateRow(CKitDockBar* pParentBar, int nOffset, int nRowHeight) {
  return refuseRows ? nullptr : CKitDockBar::CreateRow(pParentBar, nOffset, nRowHeight);
}

class DockFrame::Frame : public CFrameWnd {
 public:
  // Each bar keeps its thickness and takes the full length of what is left. In a 400 x 300 client,
  // a top bar 30 thick gets (0, 0, 400, 30); a left bar 50 thick added next gets (0, 30, 50, 300),
  // leaving (50, 30, 400, 300). Adding them the other way round would give the left bar the full
  // height.
  void RecalcLayout(BOOL /*bNotify*/ = TRUE) override {
    if (!GetSafeHwnd()) return;
    CRect rest;
    GetClientRect(rest);
    for (CKitDockBar* bar : bars) {
      if (!bar->GetSafeHwnd()) continue;
      CRect r;
      bar->GetWindowRect(r);
      const int thick = bar->IsHorizontal() ? r.Height() : r.Width();
      CRect place = rest;
      switch (bar->GetCurrentAlignment()) {
        case CBRS_ALIGN_TOP:
          place.bottom = place.top + thick;
          rest.top = place.bottom;
          break;
        case CBRS_ALIGN_BOTTOM:
          place.top = place.bottom - thick;
          rest.bottom = place.top;
          break;
        case CBRS_ALIGN_LEFT:
          place.right = place.left + thick;
          rest.left = place.right;
          break;
        // Right alignment, and whatever else is not matched above, goes to the right edge.
        default:
          place.left = place.right - thick;
          rest.right = place.left;
          break;
      }
      // The rows fit the new length before the dock bar takes it.
      const int length = bar->IsHorizontal() ? place.Width() : place.Height();
      // Once earlier bars have used up the client area no length is left, and the rows stay as
      // they are.
      if (length > 0) bar->RefitRows(CRect(CPoint(0, 0), place.Size()));
      CRect now;
      bar->GetWindowRect(now);
      ScreenToClient(now);
      // The qualified call goes straight to CWnd, past any override in the dock bar's class, and
      // an unchanged place causes no move.
      if (now != place) bar->CWnd::MoveWindow(place, FALSE);
    }
  }
  std::vector<CKitDockBar*> bars;
};

DockFrame::DockFrame(CSize client) : frame_(new Frame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // The adjusted rectangle starts at negative coordinates, because the borders and caption grow
  // outwards from (0, 0); shifting it keeps the size.
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Dock host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    delete frame_;
    frame_ = nullptr;
  }
}

CFrameWnd& DockFrame::wnd() { return *frame_; }

DockFrame::~DockFrame() {
  // A CFrameWnd deletes itself once its window is gone, so there is no delete here.
  if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
}

CKitDockBar* DockFrame::AddDockBar(DWORD alignment, CKitDockBar* bar) {
  if (bar == nullptr) bar = new CKitDockBar;
  if (!bar->Create(alignment | WS_VISIBLE, CRect(0, 0, 0, 0), frame_)) {
    delete bar;
    return nullptr;
  }
  // Joining at the end of the list means this bar gets its strip from what the earlier ones left.
  frame_->bars.push_back(bar);
  frame_->RecalcLayout();
  return bar;
}

void DockFrame::Resize(CSize client) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // The size passed is the whole window's, worked out from the wanted client size; SWP_NOMOVE
  // makes the two zeros irrelevant.
  frame_->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CRect DockFrame::Placed(CWnd* wnd) const {
  CRect r;
  wnd->GetWindowRect(r);
  frame_->ScreenToClient(r);
  return r;
}

}  // namespace kit

namespace kit {

DockSiteFrame::DockSiteFrame() { m_dockManager.Create(this); }

void DockSiteFrame::DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  m_dockManager.DockControlBar(pBar, nDockBarID, lpRect);
}

void DockSiteFrame::RecalcLayout(BOOL bNotify) {
  // The flag ends recursion: a layout that calls back into this method returns at once.
  if (inLayout_ || !GetSafeHwnd()) return;
  inLayout_ = TRUE;
  m_dockManager.RecalcLayout(bNotify);
  inLayout_ = FALSE;
}

BOOL DockSiteFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The frame's own handlers come first; the manager sees only commands they left unhandled.
  if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_dockManager.ProcessControlBarContextMenuCommand(nID, nCode, pExtra, pHandlerInfo);
}

void DockSiteFrame::AddLayoutBar(CKitBaseControlBar* pBar) { m_dockManager.AddControlBar(pBar); }

BOOL DockSiteFrame::AdjustSiteLayout() {
  // A call made during a running adjustment is skipped, yet still answers TRUE.
  if (!m_dockManager.IsInAdjustLayout()) m_dockManager.AdjustDockingLayout();
  return TRUE;
}

BOOL DockSiteFrame::AllowCloseDockingBar(CKitDockingControlBar* pBar) {
  closeDockingBarAsked.push_back(static_cast<CWnd*>(pBar));
  return refuseClose ? FALSE : TRUE;
}

BOOL DockSiteFrame::AllowCloseMiniFrame(CKitMiniFrameWnd* pMiniFrame) {
  closeMiniFrameAsked.push_back(static_cast<CWnd*>(pMiniFrame));
  return refuseClose ? FALSE : TRUE;
}

BOOL DockSiteFrame::NotifyMiniFrameMoved(CWnd* pMiniFrame) { return m_dockManager.OnMiniFrameMove(pMiniFrame); }

LRESULT DockSiteFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == KITM_ON_PRESS_CLOSE_BUTTON) {
    ++closeMessages;
    return closeMessageAnswer;
  }
  if (message == DIRIRAREVI_POPUPMENU) {
    menuAsked.push_back(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    return refuseMenu ? 0 : 1;
  }
  // Floating bars are windows of their own: they hear the idle update too.
  if (message == WM_IDLEUPDATECMDUI) m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
  // Switched off before the base class sees the message, so it is already off while the child
  // windows are destroyed.
  if (message == WM_DESTROY) m_dockManager.m_bEnableLayout = FALSE;
  const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
    // The manager's own re-layout waits for the frame's.
    m_dockManager.m_bFrameSizing = TRUE;
    AdjustSiteLayout();
    m_dockManager.m_bFrameSizing = FALSE;
  }
  // Runs after the layout, and for minimizing too, which the block above leaves out: FALSE when
  // minimized, TRUE for any other size change.
  if (message == WM_SIZE) m_dockManager.ShowFloatingFrames(wParam != SIZE_MINIMIZED);
  return result;
}

DockSiteHost::DockSiteHost(CSize client) : frame_(new DockSiteFrame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Dock site", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    delete frame_;
    frame_ = nullptr;
  }
}

DockSiteHost::~DockSiteHost() {
  if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
}

CRect DockSiteHost::Placed(CWnd* wnd) const {
  CRect r;
  wnd->GetWindowRect(r);
  frame_->ScreenToClient(r);
  return r;
}

// Shows nothing: it copies the items into plain values, which stay readable after the menu is
// destroyed, and returns the preset answer.
UINT ScriptedMenus::TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* /*pWndOwner*/, BOOL /*bRightAlign*/) {
  std::vector<Item> items;
  const int count = ::GetMenuItemCount(hmenuPopup);
  for (int i = 0; i < count; ++i) {
    const UINT state = ::GetMenuState(hmenuPopup, static_cast<UINT>(i), MF_BYPOSITION);
    char text[256] = "";
    ::GetMenuString(hmenuPopup, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
    items.push_back({::GetMenuItemID(hmenuPopup, i), text, (state & (MF_GRAYED | MF_DISABLED)) == 0,
                     (state & MF_CHECKED) != 0, (state & MF_SEPARATOR) != 0});
  }
  menus.push_back(items);
  handles.push_back(hmenuPopup);
  points.emplace_back(x, y);
  // Runs after the menu is recorded and before the answer is read, so the callback can inspect the
  // newest entry and still choose the command.
  if (whileOpen) whileOpen();
  lastCommand = answer;
  return answer;
}

CWnd* ScriptedMenus::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL /*bOwnMessage*/,
                                   BOOL /*bKeepHandle*/, BOOL bRightAlign) {
  const UINT command = TrackPopupMenu(hmenuPopup, x, y, pWndOwner, bRightAlign);
  // The popup closes: a dock site owner tells its dock manager, as a frame
  // does when its popup goes.
  if (CKitDockSite* site = KitDockSiteOf(pWndOwner)) {
    if (CKitDockManager* manager = site->GetDockSiteManager()) manager->OnClosePopupMenu();
  }
  // Posted rather than sent, so the command arrives only when messages are next pumped, after this
  // call has returned. An answer of 0 posts nothing.
  if (command != 0 && pWndOwner != nullptr && pWndOwner->GetSafeHwnd() != nullptr)
    pWndOwner->PostMessage(WM_COMMAND, command, 0);
  return nullptr;
}

}  // namespace kit
