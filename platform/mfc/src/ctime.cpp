// CTime and CTimeSpan.
#include <mfc/ctime.h>
#include <win/kernel.h>

#include <string>

#include "spanformat.h"

// Converts between counts of seconds and calendar fields, and formats both. Local fields go
// through FromLocal and mktime, while FILETIME values are moved from the 1601 epoch to 1970 by
// kEpochDelta. In the other direction GetLocalTm and GetGmtTm fill a caller's tm; the part
// getters, GetAsSystemTime and the formatters build on them and answer 0, false or empty text when
// that fails. A span folds its parts into one total: 1 day and 2 hours become 93600 seconds.
CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(((static_cast<__time64_t>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

CString CTimeSpan::Format(LPCSTR pFormat) const {
  return nv::mfc::FormatSpanText(pFormat, static_cast<long long>(GetDays()), static_cast<long>(GetHours()),
                                 static_cast<long>(GetMinutes()), static_cast<long>(GetSeconds()));
}

namespace {

// Takes a full year and a month from 1, where tm counts years from 1900 and months from 0. mktime
// normalises fields out of range, so month 13 becomes January of the next year; its failure value,
// -1, is passed on.
__time64_t FromLocal(int y, int mo, int d, int h, int mi, int s, int dst) {
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // A negative dst lets mktime decide whether daylight time applies; 0 states standard time and a
  // positive value daylight time.
  t.tm_isdst = dst < 0 ? -1 : dst > 0 ? 1 : 0;
  return static_cast<__time64_t>(mktime(&t));
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta = 116444736000000000LL;

}  // namespace

CTime CTime::GetCurrentTime() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  int64_t v = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // One second is 10,000,000 intervals of 100 ns; the division drops the fraction.
  return CTime((v - kEpochDelta) / 10000000);
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(FromLocal(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(FromLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)) {}

// A FILETIME counts UTC, so the daylight argument has no effect.
CTime::CTime(const FILETIME& ft, int) {
  int64_t v = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  m_time = (v - kEpochDelta) / 10000000;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  if (!ptm) return nullptr;
  time_t t = static_cast<time_t>(m_time);
  return localtime_r(&t, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  if (!ptm) return nullptr;
  time_t t = static_cast<time_t>(m_time);
  return gmtime_r(&t, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  struct tm t;
  if (!GetLocalTm(&t)) return false;
  // Clears wMilliseconds, which a time in whole seconds can't supply.
  st = SYSTEMTIME{};
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  return true;
}

// Each getter converts m_time afresh and evaluates expr on the local t. GetDayOfWeek adds 1, so
// Sunday is 1 and Saturday 7.
#define NV_CTIME_PART(name, expr)      \
  int CTime::name() const {            \
    struct tm t;                       \
    return GetLocalTm(&t) ? (expr) : 0; \
  }
NV_CTIME_PART(GetYear, t.tm_year + 1900)
NV_CTIME_PART(GetMonth, t.tm_mon + 1)
NV_CTIME_PART(GetDay, t.tm_mday)
NV_CTIME_PART(GetHour, t.tm_hour)
NV_CTIME_PART(GetMinute, t.tm_min)
NV_CTIME_PART(GetSecond, t.tm_sec)
NV_CTIME_PART(GetDayOfWeek, t.tm_wday + 1)
#undef NV_CTIME_PART

CString CTime::Format(LPCSTR pFormat) const {
  struct tm t;
  if (!pFormat || !GetLocalTm(&t)) return CString();
  return CString(nv::FormatTime(pFormat, t).c_str());
}

CString CTime::FormatGmt(LPCSTR pFormat) const {
  struct tm t;
  if (!pFormat || !GetGmtTm(&t)) return CString();
  return CString(nv::FormatTime(pFormat, t).c_str());
}
