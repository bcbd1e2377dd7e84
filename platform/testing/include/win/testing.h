// Test support of the kernel family: the manual clock. In the test library
// nvplatform_testing, which only tests and test kits link.
//
// In manual mode the monotonic clock (GetTickCount, timeGetTime, the
// performance counter) stands still until a test moves it, and so does the
// wall clock (it moves by the same steps). Sleep and every wait timeout are
// measured on it: a thread waiting with a timeout is released when a test
// advances the clock past its deadline, and nothing sleeps in real time.
#pragma once
#include <win/clock.h>

extern "C" {
// Switches manual mode on or off. Turning it on starts the manual clock at the
// current real readings; turning it off goes back to the real clocks, and
// waits still running compare their deadlines with the real clock from then on.
// (NvClockIsManual, in <win/clock.h>, tells which mode is on.)
NVAPI void WINAPI NvClockSetManual(BOOL manual);
// Moves the manual clock forward (no effect in real mode).
NVAPI void WINAPI NvClockAdvance(ULONGLONG milliseconds);
// Sets the manual monotonic reading (for example just below the 32-bit wrap).
NVAPI void WINAPI NvClockSetTicks(ULONGLONG milliseconds);
// Sets the manual wall clock.
NVAPI void WINAPI NvClockSetSystemTime(const FILETIME* utc);
// Number of threads now blocked in a wait that has a finite timeout (Sleep
// included). A test waits for the threads it started to get there before it
// advances the clock, so that their deadlines are counted from the reading
// they saw.
NVAPI DWORD WINAPI NvClockTimedWaiters(void);
// Blocks (in real time, up to realTimeoutMs) until at least `count` threads
// are in timed waits; TRUE when they are.
NVAPI BOOL WINAPI NvClockWaitForTimedWaiters(DWORD count, DWORD realTimeoutMs);
}
