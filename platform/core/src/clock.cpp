// The platform clock (monotonic milliseconds and the wall clock), the slot
// through which the test library's manual clock stands in for it, and
// FILETIME/SYSTEMTIME conversions.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <win/mutex.h>

#include "core_hooks.h"
#include "kernel_internal.h"

namespace nv {

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDiff = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerMs = 10000;
// 86,400 s times 10,000,000 ticks. Dividing a FILETIME by it gives whole days since 1601-01-01,
// and the remainder is the time of day.
constexpr ULONGLONG kTicksPerDay = 864000000000ULL;

struct Listener {
  int id;
  void (*fn)(void*);
  void* ctx;
};

struct ClockState {
  Mutex mu;
  std::vector<Listener> listeners NV_GUARDED_BY(mu);
  int nextListener NV_GUARDED_BY(mu) = 1;
};

// Made on first use and never deleted, so code that runs while statics are being destroyed can
// still take the lock.
ClockState& C() {
  static ClockState* c = new ClockState;
  return *c;
}

// Both parts are widened before the arithmetic and the remainder is cut, not rounded: 12 s and
// 345,678,901 ns give 12345.
ULONGLONG RealMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

ULONGLONG RealWall100ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 100 + kEpochDiff;
}

// True with the readings of the clock that stands in for the real one.
bool ManualClock(ULONGLONG* ms, ULONGLONG* wall100ns) {
  // The acquire load makes the hooks' contents visible together with a pointer published by a
  // release store. Callers use the outputs only on true, and several pass null for the wall time,
  // so a manual clock has to accept that.
  const NvCoreHooks* hooks = NvCoreHooksSlot.load(std::memory_order_acquire);
  return hooks && hooks->manualClock(ms, wall100ns);
}

// Days since 1601-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // In unsigned arithmetic the -3 wraps and the sum wraps back, so March is month 0 and February
  // month 11. For 1601-01-01 y is 1600, era 4, yoe 0 and doy 1532 / 5 = 306; then 584388 + 306 -
  // 719468 + 134774 is 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t daysSince1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
  return daysSince1970 + 134774;  // 1601-01-01 .. 1970-01-01
}

// Inverse of DaysFromCivil, through the same March-based eras of 400 years or 146,097 days.
void CivilFromDays(int64_t days1601, int64_t* y, unsigned* m, unsigned* d) {
  int64_t z = days1601 - 134774 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that dividing by 365 gives whole years. The last day of an era,
  // 146096, gives (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would spill into
  // year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests the month before it calls
// this.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

ULONGLONG ToU64(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromU64(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// Offset of local time from UTC, in seconds, at a UTC instant (Unix seconds).
long LocalOffsetAt(int64_t unixSec) {
  time_t t = static_cast<time_t>(unixSec);
  tm local;
  // A time whose year does not fit in tm has no local form; it is treated as UTC.
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

ULONGLONG Now() {
  ULONGLONG ms;
  return ManualClock(&ms, nullptr) ? ms : RealMs();
}

int AddClockListener(void (*moved)(void*), void* ctx) {
  MutexLock lock(C().mu);
  int id = C().nextListener++;
  C().listeners.push_back({id, moved, ctx});
  return id;
}

// An unknown cookie removes nothing. A notification pass works on a copy of the list, so ctx has
// to outlive a pass already running.
void RemoveClockListener(int cookie) {
  MutexLock lock(C().mu);
  auto& l = C().listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const Listener& x) { return x.id == cookie; }), l.end());
}

namespace detail {

ULONGLONG WallNow100ns() {
  ULONGLONG ms, wall = 0;
  return ManualClock(&ms, &wall) ? wall : RealWall100ns();
}

// Instants before 1601 become 0, since a FILETIME has no sign. Nanoseconds below 100 are dropped.
FILETIME FileTimeFromUnix(int64_t sec, long nsec) {
  int64_t v = sec * 10000000LL + nsec / 100 + static_cast<int64_t>(kEpochDiff);
  return FromU64(v < 0 ? 0 : static_cast<ULONGLONG>(v));
}

void UnixFromFileTime(const FILETIME& ft, int64_t* sec, long* nsec) {
  int64_t v = static_cast<int64_t>(ToU64(ft)) - static_cast<int64_t>(kEpochDiff);
  int64_t s = v / 10000000LL;
  int64_t r = v % 10000000LL;
  // C++ division rounds toward zero, while nsec must not be negative. One tick before 1970, v =
  // -1, gives s = 0 and r = -1, which becomes -1 s and 999,999,900 ns.
  if (r < 0) {
    r += 10000000LL;
    --s;
  }
  *sec = s;
  *nsec = static_cast<long>(r * 100);
}

}  // namespace detail
}  // namespace nv

using namespace nv;

std::atomic<const NvCoreHooks*> NvCoreHooksSlot{nullptr};

// Timed waiters are woken before the listeners run. The listeners are called from a copy with the
// lock released, so a callback may add or remove listeners without blocking on mu.
void NvCoreClockMoved() {
  detail::WakeTimedWaiters();
  std::vector<Listener> ls;
  {
    MutexLock lock(C().mu);
    ls = C().listeners;
  }
  for (auto& l : ls) l.fn(l.ctx);
}

extern "C" BOOL WINAPI NvClockIsManual(void) {
  ULONGLONG ms;
  return ManualClock(&ms, nullptr) ? TRUE : FALSE;
}

extern "C" ULONGLONG WINAPI GetTickCount64() { return Now(); }
// Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days; elapsed time
// still comes out right by unsigned subtraction.
extern "C" DWORD WINAPI GetTickCount() { return static_cast<DWORD>(Now()); }
extern "C" DWORD WINAPI timeGetTime() { return static_cast<DWORD>(Now()); }
// Accepts a period without changing any timer resolution; only 0 is refused.
extern "C" UINT WINAPI timeBeginPeriod(UINT uPeriod) { return uPeriod ? TIMERR_NOERROR : TIMERR_NOCANDO; }
extern "C" UINT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod ? TIMERR_NOERROR : TIMERR_NOCANDO; }

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return detail::Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG ms;
  if (ManualClock(&ms, nullptr)) {
    // Scaled to 100 ns so that both branches agree with the fixed 10,000,000 per second of
    // QueryPerformanceFrequency.
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ms * kTicksPerMs);
  } else {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
  }
  return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return detail::Fail(ERROR_INVALID_PARAMETER);
  lpFrequency->QuadPart = 10000000;
  return TRUE;
}

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = FromU64(detail::WallNow100ns());
}

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME ft = FromU64(detail::WallNow100ns());
  FileTimeToSystemTime(&ft, lpSystemTime);
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME utc = FromU64(detail::WallNow100ns());
  FILETIME local;
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, lpSystemTime);
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) return detail::Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG v = ToU64(*lpFileTime);
  if (v > 0x7FFFFFFFFFFFFFFFULL) return detail::Fail(ERROR_INVALID_PARAMETER);
  int64_t days = static_cast<int64_t>(v / kTicksPerDay);
  ULONGLONG rest = v % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  lpSystemTime->wYear = static_cast<WORD>(y);
  lpSystemTime->wMonth = static_cast<WORD>(m);
  lpSystemTime->wDay = static_cast<WORD>(d);
  lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  ULONGLONG ms = rest / kTicksPerMs;
  lpSystemTime->wHour = static_cast<WORD>(ms / 3600000);
  lpSystemTime->wMinute = static_cast<WORD>(ms / 60000 % 60);
  lpSystemTime->wSecond = static_cast<WORD>(ms / 1000 % 60);
  lpSystemTime->wMilliseconds = static_cast<WORD>(ms % 1000);
  return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
  if (!st || !lpFileTime) return detail::Fail(ERROR_INVALID_PARAMETER);
  // Year 30827 is the last that fits whole below 2^63 ticks, the limit FileTimeToSystemTime
  // accepts. wDayOfWeek is not looked at.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999)
    return detail::Fail(ERROR_INVALID_PARAMETER);
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  // 1601-01-02 00:00:01.000 has days 1 and 1000 ms, so v is 864,000,000,000 + 10,000,000.
  ULONGLONG v = static_cast<ULONGLONG>(days) * kTicksPerDay +
                (static_cast<ULONGLONG>(st->wHour) * 3600000 + st->wMinute * 60000ULL + st->wSecond * 1000ULL +
                 st->wMilliseconds) *
                    kTicksPerMs;
  *lpFileTime = FromU64(v);
  return TRUE;
}

extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return detail::Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG v = ToU64(*lpFileTime);
  int64_t sec = static_cast<int64_t>(v / 10000000ULL) - static_cast<int64_t>(kEpochDiff / 10000000ULL);
  // The offset is that of the converted instant, not of today: a July time gets July's offset even
  // when asked in January.
  long off = LocalOffsetAt(sec);
  int64_t r = static_cast<int64_t>(v) + static_cast<int64_t>(off) * 10000000LL;
  *lpLocalFileTime = FromU64(r < 0 ? 0 : static_cast<ULONGLONG>(r));
  return TRUE;
}

extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) return detail::Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG v = ToU64(*lpLocalFileTime);
  int64_t sec = static_cast<int64_t>(v / 10000000ULL) - static_cast<int64_t>(kEpochDiff / 10000000ULL);
  // The offset at the local reading taken as UTC, corrected once: right but
  // for the hour a clock change skips or repeats.
  long off = LocalOffsetAt(sec);
  off = LocalOffsetAt(sec - off);
  int64_t r = static_cast<int64_t>(v) - static_cast<int64_t>(off) * 10000000LL;
  *lpFileTime = FromU64(r < 0 ? 0 : static_cast<ULONGLONG>(r));
  return TRUE;
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (!a || !b) return 0;
  ULONGLONG x = ToU64(*a), y = ToU64(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

extern "C" DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi) {
  if (!tzi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  *tzi = TIME_ZONE_INFORMATION{};
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC and Bias minutes west: UTC+2 gives 7200 and so -120.
  tzi->Bias = static_cast<LONG>(-local.tm_gmtoff / 60);
  auto putName = [](WCHAR* out, const char* name) {
    // Stops at 31 characters, so the zeroed struct supplies the terminator.
    for (int i = 0; i < 31 && name && name[i]; ++i) out[i] = static_cast<unsigned char>(name[i]);
  };
  tzset();
  putName(tzi->StandardName, tzname[0]);
  putName(tzi->DaylightName, tzname[1]);
  return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

extern "C" BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* tzi, const SYSTEMTIME* utc,
                                                       LPSYSTEMTIME local) {
  FILETIME ft, lft;
  if (!SystemTimeToFileTime(utc, &ft)) return FALSE;
  // With tzi its Bias is subtracted: -120 minutes adds two hours, and a result before 1601 becomes
  // 0. Without it the process's own zone rules are used.
  if (tzi) {
    int64_t v = static_cast<int64_t>(ToU64(ft)) - static_cast<int64_t>(tzi->Bias) * 600000000LL;
    lft = FromU64(v < 0 ? 0 : static_cast<ULONGLONG>(v));
  } else if (!FileTimeToLocalFileTime(&ft, &lft)) {
    return FALSE;
  }
  return FileTimeToSystemTime(&lft, local);
}
