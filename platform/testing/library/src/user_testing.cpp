// The user module's test entry points of <win/usertest.h>, over its control hook.
#include <win/usertest.h>

#include "user_control.h"

extern "C" {

BOOL WINAPI NvUserSetSystemMetric(int nIndex, int value) {
  return NvUserInternalControl().setSystemMetric(nIndex, value);
}
BOOL WINAPI NvUserSetMonitors(int count, const RECT* monitors, const RECT* work) {
  return NvUserInternalControl().setMonitors(count, monitors, work);
}
void WINAPI NvUserResetSystemParameters() { NvUserInternalControl().resetSystemParameters(); }
BOOL WINAPI NvUserGetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin) {
  return NvUserInternalControl().getWindowSurface(hwnd, bitmap, clientOrigin, windowOrigin);
}

}  // extern "C"

bool nv::display::Select(const char* name) { return NvUserInternalControl().selectDisplay(name); }
