// The framework frame a user-interface benchmark works in, on a headless
// display of 1920 x 1080 made once per program: a visible CKitFrameWnd whose
// client area has the given size (with `Size::Window`, whose whole window
// has it), docking on every side when asked; destroyed with the object.
#pragma once
#include <win/displaytest.h>

#include "kitframewnd.h"

namespace bench {

struct Frame {
  enum class Size { Client, Window };
  enum class Docking { Off, On };

  CKitFrameWnd* wnd = new CKitFrameWnd;  // deletes itself with its window

  explicit Frame(CSize size, Docking docking = Docking::Off, Size meaning = Size::Client) {
    static bool once = nv::test::UseHeadless(1920, 1080);
    (void)once;
    CRect rect(CPoint(0, 0), size);
    if (meaning == Size::Client) {
      ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
      rect.OffsetRect(-rect.left, -rect.top);
    }
    wnd->Create(nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect);
    if (docking == Docking::On) wnd->EnableDocking(CBRS_ALIGN_ANY);
  }
  ~Frame() {
    if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
};

}  // namespace bench
