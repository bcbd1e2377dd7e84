// The docking test kit on a framework frame: a toolbar of fixed wraps and a
// frame whose hooks record what they were asked.
#include "kitdockkit.h"

#include "kitdockbarrow.h"
#include "kitframes.h"
#include "kitglobals.h"
#include "kitstartup.h"

namespace kit {

BOOL KitFrame::OnCloseMiniFrame(CKitMiniFrameWnd* pWnd) {
  closeMiniFrameAsked.push_back(pWnd);
  return refuseClose ? FALSE : TRUE;
}

BOOL KitFrame::OnCloseDockingBar(CKitDockingControlBar* pWnd) {
  closeDockingBarAsked.push_back(pWnd);
  return refuseClose ? FALSE : TRUE;
}

LRESULT KitFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == KITM_ON_PRESS_CLOSE_BUTTON) {
    ++closeMessages;
    return closeMessageAnswer;
  }
  return CKitFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL KitFrame::OnShowControlBarsPopupMenu(CWnd* pBar, CPoint /*point*/) {
  menuAsked.push_back(pBar);
  return refuseMenu ? FALSE : TRUE;
}

UINT ScriptedMenuManager::TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* /*pWndOwner*/, BOOL /*bRightAlign*/) {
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
  if (whileOpen) whileOpen();
  m_nLastCommand = answer;
  return answer;
}

CKitPopupMenu* ScriptedMenuManager::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL /*bOwnMessage*/,
                                                  BOOL /*bKeepHandle*/, BOOL bRightAlign) {
  const UINT command = TrackPopupMenu(hmenuPopup, x, y, pWndOwner, bRightAlign);
  if (auto* frame = DYNAMIC_DOWNCAST(CKitFrameWnd, pWndOwner)) frame->OnClosePopupMenu();
  if (command != 0 && pWndOwner != nullptr && pWndOwner->GetSafeHwnd() != nullptr)
    pWndOwner->PostMessage(WM_COMMAND, command, 0);
  return nullptr;
}

KitFrameHost::KitFrameHost(CSize client) : frame_(new KitFrame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Kit frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    delete frame_;
    frame_ = nullptr;
  }
}

KitFrameHost::~KitFrameHost() {
  if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
}

CRect KitFrameHost::Placed(CWnd* wnd) const {
  CRect r;
  wnd->GetWindowRect(r);
  frame_->ScreenToClient(r);
  return r;
}

}  // namespace kit
