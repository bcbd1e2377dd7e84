// The core module's test entry points (the manual clock), over its control hook.
#include <win/testing.h>

#include "core_control.h"

extern "C" {

void WINAPI NvClockSetManual(BOOL manual) { NvCoreInternalControl().clockSetManual(manual); }
void WINAPI NvClockAdvance(ULONGLONG milliseconds) { NvCoreInternalControl().clockAdvance(milliseconds); }
void WINAPI NvClockSetTicks(ULONGLONG milliseconds) { NvCoreInternalControl().clockSetTicks(milliseconds); }
void WINAPI NvClockSetSystemTime(const FILETIME* utc) { NvCoreInternalControl().clockSetSystemTime(utc); }
DWORD WINAPI NvClockTimedWaiters(void) { return NvCoreInternalControl().clockTimedWaiters(); }
BOOL WINAPI NvClockWaitForTimedWaiters(DWORD count, DWORD realTimeoutMs) {
  return NvCoreInternalControl().clockWaitForTimedWaiters(count, realTimeoutMs);
}

}  // extern "C"
