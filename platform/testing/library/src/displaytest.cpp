// The headless display driver for tests.
#include <win/display.h>
#include <win/displaytest.h>
#include <win/gdisurface.h>
#include <win/headless.h>
#include <win/kernel.h>
#include <win/testing.h>
#include <win/usertest.h>

#include <cctype>

namespace nv::test {

namespace {

// Every input helper gets the sink through here, so a test may send input before it has created a
// window or read a message.
display::EventSink* SinkNow() {
  // The window manager installs its sink with the first queue of the process.
  GetQueueStatus(QS_ALLINPUT);
  return display::Sink();
}

display::HeadlessDisplay* Headless() { return display::AsHeadless(display::Current()); }

// Reads one pixel straight from the bits of a 32-bit DIB section; any other bitmap, or a point
// outside it, gives CLR_INVALID.
COLORREF ReadPixel(HBITMAP bm, int x, int y) {
  DIBSECTION ds{};
  if (!bm || GetObject(bm, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
    return CLR_INVALID;
  int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
  bool bottomUp = ds.dsBmih.biHeight > 0;
  // A positive biHeight means the last row is stored first: with h = 100, y = 0 is row 99. Rows of
  // 32-bit pixels have no padding, so w serves as the stride.
  int row = bottomUp ? h - 1 - y : y;
  uint32_t p = static_cast<const uint32_t*>(ds.dsBm.bmBits)[static_cast<size_t>(row) * w + x];
  // The DIB holds 0xRRGGBB while a COLORREF has red in the low byte, so the channels are taken
  // apart and put together again.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

bool UseHeadless(int width, int height) {
  // A headless display already in use is kept, so repeated calls only adjust the screen size.
  if (!display::AsHeadless(display::Current()) && !display::Select("headless")) return false;
  display::HeadlessDisplay* h = Headless();
  if (!h) return false;
  SIZE s = h->ScreenSize();
  if (s.cx != width || s.cy != height) {
    h->SetScreenSize(SIZE{width, height});
    // The monitor list must follow the new size, so it becomes one monitor covering the whole
    // screen.
    RECT m{0, 0, width, height};
    NvUserSetMonitors(1, &m, nullptr);
  }
  SinkNow();
  return true;
}

void MouseMove(int x, int y) {
  if (auto* s = SinkNow()) s->MouseMove(POINT{x, y});
}

void MouseDown(int x, int y, int button) {
  if (auto* s = SinkNow()) {
    // The pointer is moved first, so the window under it sees the move before the button, as with
    // a real mouse.
    s->MouseMove(POINT{x, y});
    s->MouseButton(button, true, POINT{x, y}, GetTickCount());
  }
}

void MouseUp(int x, int y, int button) {
  if (auto* s = SinkNow()) {
    s->MouseMove(POINT{x, y});
    s->MouseButton(button, false, POINT{x, y}, GetTickCount());
  }
}

void Click(int x, int y, int button) {
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

// Nothing moves a manual clock between the two clicks, so both then carry the same time.
void DoubleClick(int x, int y) {
  Click(x, y);
  Click(x, y);
}

void Drag(POINT from, POINT to, int steps, int button) {
  if (steps < 1) steps = 1;
  MouseDown(from.x, from.y, button);
  // Multiplying before dividing makes the last step land exactly on the target: 0 to 100 in 4
  // steps gives 25, 50, 75, 100.
  for (int i = 1; i <= steps; ++i)
    MouseMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  MouseUp(to.x, to.y, button);
}

void Wheel(int x, int y, int delta) {
  if (auto* s = SinkNow()) s->MouseWheel(delta, POINT{x, y}, false);
}

void KeyDown(UINT vk) {
  if (auto* s = SinkNow()) {
    UINT scan = MapVirtualKey(vk, MAPVK_VK_TO_VSC);
    // The extended keys: right Ctrl and Alt, the navigation block with the arrows (VK_PRIOR to
    // VK_DOWN), Insert, Delete and the keypad's divide. KeyUp must use the same set.
    bool ext = vk == VK_RCONTROL || vk == VK_RMENU || (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT ||
               vk == VK_DELETE || vk == VK_DIVIDE;
    s->Key(vk, scan, true, ext);
  }
}

void KeyUp(UINT vk) {
  if (auto* s = SinkNow()) {
    UINT scan = MapVirtualKey(vk, MAPVK_VK_TO_VSC);
    bool ext = vk == VK_RCONTROL || vk == VK_RMENU || (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT ||
               vk == VK_DELETE || vk == VK_DIVIDE;
    s->Key(vk, scan, false, ext);
  }
}

void Key(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void Type(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    // The low byte is the virtual key and bit 0x100 asks for Shift: 'A' gives 0x141 on a US
    // layout, so Shift is held around key 0x41. Characters without a key (-1) are skipped.
    SHORT k = VkKeyScan(*p);
    if (k == -1) continue;
    bool shift = (k & 0x100) != 0;
    if (shift) KeyDown(VK_SHIFT);
    Key(k & 0xFF);
    if (shift) KeyUp(VK_SHIFT);
  }
}

// Dispatches up to `limit` messages, which ends the loop even when handlers keep posting new ones,
// and returns how many it dispatched. WM_QUIT is not counted.
int RunUntilIdle(int limit) {
  int n = 0;
  MSG msg;
  while (n < limit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the caller's own loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  NvUserFlushSurfaces();
  return n;
}

int RunFor(DWORD ms, DWORD step) {
  if (!step) step = 1;
  // Messages already queued run before time moves, so timers they set count from the start.
  int n = RunUntilIdle();
  for (DWORD done = 0; done < ms;) {
    // The last step is cut to what is left: 25 ms in steps of 10 advances 10, 10 and 5.
    DWORD d = ms - done < step ? ms - done : step;
    NvClockAdvance(d);
    done += d;
    n += RunUntilIdle();
  }
  return n;
}

COLORREF WindowPixel(HWND hwnd, int x, int y, bool client) {
  HBITMAP bm = nullptr;
  POINT co{}, wo{};
  if (!NvUserGetWindowSurface(hwnd, &bm, &co, &wo)) return CLR_INVALID;
  // The surface covers the whole window, so client and window coordinates differ only in the
  // origin added here.
  POINT o = client ? co : wo;
  return ReadPixel(bm, o.x + x, o.y + y);
}

COLORREF ScreenPixel(int x, int y) {
  NvUserFlushSurfaces();
  display::HeadlessDisplay* h = Headless();
  return h ? ReadPixel(h->ScreenBitmap(), x, y) : CLR_INVALID;
}

bool SaveWindowPng(HWND hwnd, const char* path) {
  HBITMAP bm = nullptr;
  POINT co{}, wo{};
  if (!NvUserGetWindowSurface(hwnd, &bm, &co, &wo)) return false;
  RECT r;
  GetWindowRect(hwnd, &r);
  HDC dc = NvGdiCreateSurfaceDC(bm);
  if (!dc) return false;
  RECT area{wo.x, wo.y, wo.x + (r.right - r.left), wo.y + (r.bottom - r.top)};
  BOOL ok = NvGdiSaveDCFile(dc, &area, path);
  DeleteDC(dc);
  return ok != FALSE;
}

bool SaveScreenPng(const char* path) {
  NvUserFlushSurfaces();
  display::HeadlessDisplay* h = Headless();
  return h && NvGdiSaveBitmapFile(h->ScreenBitmap(), path);
}

HCURSOR CurrentCursor() {
  display::HeadlessDisplay* h = Headless();
  return h ? h->CurrentCursor() : GetCursor();
}

long TakePresentCount() {
  NvUserFlushSurfaces();
  display::HeadlessDisplay* h = Headless();
  if (!h) return 0;
  // Reading and resetting together makes each call report the presents since the one before,
  // including those the flush has just caused.
  long n = h->PresentCount();
  h->ResetPresentStats();
  return n;
}

}  // namespace nv::test
