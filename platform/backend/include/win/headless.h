// The headless display: every window's pixels live in memory, and a screen
// image composes the shown surfaces in z-order over the desktop surface (the
// screen DC reads and draws there). Tests and servers without a display use
// it; the test driver reads its pixels and cursor.
#pragma once
#include <win/display.h>

namespace nv::display {

class NVAPI HeadlessDisplay : public Backend {
 public:
  // The screen image (also the desktop surface of screen DCs).
  virtual HBITMAP ScreenBitmap() = 0;
  // Resizes the screen (before windows are shown; the image is cleared).
  virtual void SetScreenSize(SIZE size) = 0;
  // The cursor last set, and where SetCursorPos last put the pointer.
  virtual HCURSOR CurrentCursor() = 0;
  virtual POINT PointerPosition() = 0;
  // Number of Present calls and the union of their areas (screen coordinates)
  // since the last ResetPresentStats.
  virtual long PresentCount() = 0;
  virtual RECT PresentedArea() = 0;
  virtual void ResetPresentStats() = 0;
  // Composes the whole screen again from the surfaces.
  virtual void Recompose() = 0;
};

// The current backend as the headless display, or null.
NVAPI HeadlessDisplay* AsHeadless(Backend& backend);
NVAPI std::unique_ptr<Backend> CreateHeadless();

}  // namespace nv::display
