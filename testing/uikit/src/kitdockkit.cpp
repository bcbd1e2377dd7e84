// The docking test kit on a framework frame: a toolbar of fixed wraps and a
// frame whose hooks record what they were asked.
#include "kitdockkit.h"

#include "kitdockbarrow.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitstartup.h"

namespace kit {

// The question is recorded before it is answered, so a refused close is counted as well. The FALSE
// returned under refuseClose is the veto itself.
BOOL KitFrame::OnCloseMiniFrame(CKitMiniFrameWnd* pWnd) {
  closeMiniFrameAsked.push_back(pWnd);
  return refuseClose ? FALSE : TRUE;
}

BOOL KitFrame::OnCloseDockingBar(CKitDockingControlBar* pWnd) {
  closeDockingBarAsked.push_back(pWnd);
  return refuseClose ? FALSE : TRUE;
}

// KITM_ON_PRESS_CLOSE_BUTTON ends here and does not reach the base class, so the sender gets
// closeMessageAnswer and nothing else.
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

KitFrameHost::KitFrameHost(CSize client) : frame_(new KitFrame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // AdjustWindowRectEx grows the rectangle outwards and leaves left and top negative. The shift
  // keeps its size, so the client area still comes out as asked.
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
