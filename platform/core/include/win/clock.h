// The clock: one monotonic millisecond clock behind GetTickCount, timeGetTime
// and the performance counter, and the wall clock in FILETIME/SYSTEMTIME form.
// Tests can switch the process to a manual clock through the test library
// (<win/testing.h>).
#pragma once
#include <win/types.h>

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes, UTC = local + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

extern "C" {
// Whether the process runs on the tests' manual clock: the clocks stand
// still until a test moves them, and waits with a timeout end only when a
// test moves the clock past their deadline.
NVAPI BOOL WINAPI NvClockIsManual(void);

// Milliseconds of the monotonic clock; the 32-bit forms wrap after 49.7 days.
NVAPI DWORD WINAPI GetTickCount();
NVAPI ULONGLONG WINAPI GetTickCount64();
NVAPI DWORD WINAPI timeGetTime();
NVAPI UINT WINAPI timeBeginPeriod(UINT uPeriod);
NVAPI UINT WINAPI timeEndPeriod(UINT uPeriod);
// The same clock in 100-nanosecond units (frequency 10 MHz).
NVAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
NVAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

NVAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
NVAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
NVAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
NVAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
NVAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
NVAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
NVAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
NVAPI LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
NVAPI BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                                  const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);
NVAPI DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
}
