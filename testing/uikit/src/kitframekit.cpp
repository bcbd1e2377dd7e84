// The kit's headless SDI frame.
#include "kitframekit.h"

namespace kit {

// The steps build on one another, and ok_ is set on the last line, so a return on any failed step
// skips it. A frame passed in the options is taken over, and deleted if its window cannot be
// created.
SdiFrame::SdiFrame(const Options& options) : frame_(options.frame != nullptr ? options.frame : new CKitFrameWnd) {
  CRect rect(CPoint(0, 0), options.client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, options.menuId != 0, 0);
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Kit SDI frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    delete frame_;
    frame_ = nullptr;
    return;
  }
  // The plain handle is kept so that the destructor can ask whether the window still exists
  // without touching the frame object.
  hwnd_ = frame_->GetSafeHwnd();
  if (options.menuId != 0) {
    // The frame's own menu, which the menu bar takes over when it registers.
    HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(options.menuId));
    if (menu == nullptr) return;
    ::SetMenu(frame_->GetSafeHwnd(), menu);
  }
  if (!menuBar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE, 0xE806)) return;
  frame_->GetFrameImpl()->SetMenuBar(&menuBar_);
  if (!toolbar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, kToolbarId)) return;
  toolbar_.SetOwner(frame_);
  for (UINT id : options.buttons) {
    // An id of 0 stands for a separator: it gets image -1 and the separator style, while other ids
    // get image 0.
    auto* button = new CKitToolbarButton(id, id != 0 ? 0 : -1);
    if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
    toolbar_.AddButton(button);
  }
  if (!status_.Create(frame_)) return;
  if (!options.indicators.empty() &&
      !status_.SetIndicators(options.indicators.data(), static_cast<int>(options.indicators.size())))
    return;
  // The frame must accept docking before the loop below docks the panes, the first on the left and
  // the second on the right.
  frame_->EnableDocking(CBRS_ALIGN_ANY);
  for (int i = 0; i < 2; ++i) {
    if (!panes_[i].CreateEx(0, i == 0 ? "First pane" : "Second pane", frame_, CRect(0, 0, 160, 120), TRUE, kPaneIds[i],
                            WS_CHILD | WS_VISIBLE | (i == 0 ? CBRS_LEFT : CBRS_RIGHT)))
      return;
    frame_->AddControlBar(&panes_[i]);
    frame_->DockControlBar(&panes_[i]);
  }
  frame_->RecalcLayout();
  ok_ = true;
}

SdiFrame::~SdiFrame() {
  // A frame that closed itself went with its window.
  if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

}  // namespace kit
