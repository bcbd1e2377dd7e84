// Test support of the window family: system metrics, the monitors, the
// closes that signals began, the windows' surfaces, and the choice of the
// display backend. In the test library nvplatform_testing, which
// only tests and test kits link.
#pragma once
#include <win/user.h>

extern "C" {
// Sets a system metric (NV_SM_COUNT slots). The screen and its work area are
// set with NvUserSetMonitors.
NVAPI BOOL WINAPI NvUserSetSystemMetric(int nIndex, int value);
// Describes the monitors: count rectangles in screen coordinates, the first is
// the primary monitor and holds (0, 0). work may be NULL (each monitor's work
// area is then its whole rectangle). Windows hear WM_DISPLAYCHANGE.
NVAPI BOOL WINAPI NvUserSetMonitors(int count, const RECT* monitors, const RECT* work);
// Puts every system metric, parameter and colour back to its default.
NVAPI void WINAPI NvUserResetSystemParameters();
// The number of closes a signal began in this process (<win/closesignals.h>).
NVAPI DWORD WINAPI NvSignalClosesBegun(void);
// The surface holding a window's pixels (its top-level window's), and where
// the window's client area and window rectangle lie in it. FALSE for windows
// without one (message-only windows).
NVAPI BOOL WINAPI NvUserGetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin);
}

namespace nv::display {
// Replaces the backend before any window exists ("headless", "x11"). FALSE
// when windows with surfaces already exist.
NVAPI bool Select(const char* name);
}  // namespace nv::display
