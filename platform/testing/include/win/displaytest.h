// The headless display driver for tests: windows shown in memory, input
// injected at screen points, the manual clock stepped, the calling thread's
// queue run until idle, pixels read back and saved as PNG.
//
//   nv::test::UseHeadless();                 // once, before the first window
//   HWND w = CreateWindowEx(...);
//   nv::test::Click(100, 80);                // screen coordinates
//   nv::test::RunUntilIdle();                // dispatches what the input caused
//   EXPECT_EQ(nv::test::WindowPixel(w, 5, 5), RGB(255, 0, 0));
//
// Input goes through the same path as a real display's: the window under the
// point (or the capture) gets it when its thread next retrieves messages.
#pragma once
#include <win/user.h>

namespace nv::test {

// Makes the headless display the process's backend, with a screen of the
// given size. FALSE when windows with surfaces already exist on another
// backend.
NVAPI bool UseHeadless(int width = 1280, int height = 1024);

// Mouse input at screen points; button 0 left, 1 right, 2 middle.
NVAPI void MouseMove(int x, int y);
NVAPI void MouseDown(int x, int y, int button = 0);
NVAPI void MouseUp(int x, int y, int button = 0);
NVAPI void Click(int x, int y, int button = 0);
// Two clicks within the double-click time (the clock does not move between them).
NVAPI void DoubleClick(int x, int y);
// Press at `from`, move in `steps` steps to `to`, release there.
NVAPI void Drag(POINT from, POINT to, int steps = 4, int button = 0);
NVAPI void Wheel(int x, int y, int delta);

// Keyboard input to the foreground window's thread.
NVAPI void KeyDown(UINT vk);
NVAPI void KeyUp(UINT vk);
NVAPI void Key(UINT vk);  // down and up
// Types printable ASCII text (shift as the layout needs it).
NVAPI void Type(const char* text);

// Dispatches the calling thread's messages until none is left (sent, posted,
// input, paint, due timers); returns how many were dispatched. Stops after
// `limit` messages (a window that never validates its paint, a timer of 0 ms).
NVAPI int RunUntilIdle(int limit = 100000);
// Moves the manual clock forward by `ms` in steps of `step`, running the queue
// until idle after each step (timers fire in order). The manual clock must be on.
NVAPI int RunFor(DWORD ms, DWORD step = 10);

// Pixels of a window (client coordinates, or window coordinates with
// client = false) as the window's surface holds them, and of the screen image.
// CLR_INVALID outside.
NVAPI COLORREF WindowPixel(HWND hwnd, int x, int y, bool client = true);
NVAPI COLORREF ScreenPixel(int x, int y);
NVAPI bool SaveWindowPng(HWND hwnd, const char* path);
NVAPI bool SaveScreenPng(const char* path);

// The cursor the windows last set, and the number of presents since the last call.
NVAPI HCURSOR CurrentCursor();
NVAPI long TakePresentCount();

}  // namespace nv::test
