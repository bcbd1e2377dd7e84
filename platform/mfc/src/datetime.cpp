// COleDateTime and COleDateTimeSpan.
#include <mfc/archive.h>
#include <mfc/datetime.h>

#include <win/kernel.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "spanformat.h"

namespace {

// Converts between calendar fields and the DATE form, a double whose whole part counts days from
// 30 December 1899 and whose fraction is the time of day, and does arithmetic on dates and spans.
// Fields go through DateFromParts into a DATE, and PartsFromDate takes them out again for the
// getters and both Format methods. A DATE before day 0 does not run evenly, so comparisons and
// sums first pass through DoubleFromDate, and sums return through DateFromDouble. A status travels
// beside each value, and it must be valid before a getter or Format gives out parts.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;
// Day numbers of 1 January 100 and 31 December 9999.
constexpr long long kMinDay = -657434;
constexpr long long kMaxDay = 2958465;
// 30 December 1899 counted from 1 January 1970.
constexpr long long kDay0FromUnix = -25569;

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is taken to start in March, so that the leap day falls at its end; January and
  // February count with the year before.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the distance from 1 March of year 0 to 1 January 1970. For 1 January 1970 the era is
  // 4 and doe is 135080, so 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March: 0 to 9 become months 3 to 12, while 10 and 11 become January and
  // February, which the next line moves into the following year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// m must be 1 to 12 because it indexes the table; DateFromParts tests the month before it calls.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

struct DateParts {
  int year, month, day, hour, minute, second;
  int dayOfWeek;  // 1 Sunday .. 7 Saturday
  int dayOfYear;  // 1..366
};

// Before day 0 the time of day makes the number smaller, so the last moment of the first day lies
// just above kMinDay - 1. isfinite keeps NaN and infinity away from the later casts to integers.
bool InRange(DATE dt) { return std::isfinite(dt) && dt > kMinDay - 1.0 && dt < kMaxDay + 1.0; }

// Splits a date into its parts, rounded to the nearest second.
bool PartsFromDate(DATE dt, DateParts& p) {
  if (!InRange(dt)) return false;
  double linear = COleDateTime::DoubleFromDate(dt);
  // Rounding the whole value, not the time alone, lets a carry reach the date: 23:59:59.6 becomes
  // 00:00:00 of the next day.
  long long total = static_cast<long long>(std::floor(linear * kSecondsPerDay + 0.5));
  // Floor division, which keeps secs within 0 to 86399. DATE -1.25 is -0.75 on the even scale and
  // total is -64800, so days is -1 and secs 21600: 06:00 on 29 December 1899.
  long long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  long long secs = total - days * 86400;
  CivilFromDays(days + kDay0FromUnix, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs % 3600 / 60);
  p.second = static_cast<int>(secs % 60);
  // Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. The added 7 keeps the remainder from being
  // negative for earlier days.
  p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
  p.dayOfYear = static_cast<int>(days + kDay0FromUnix - DaysFromCivil(p.year, 1, 1)) + 1;
  return true;
}

bool DateFromParts(int y, int mo, int d, int h, int mi, int s, DATE& dt) {
  if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 59)
    return false;
  long long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kDay0FromUnix;
  double time = (h * 3600.0 + mi * 60.0 + s) / kSecondsPerDay;
  // Day and time are added on the even scale and encoded afterwards. 1 January 1900 at 12:00 is
  // day 2 plus 0.5, so 2.5.
  dt = COleDateTime::DateFromDouble(static_cast<double>(days) + time);
  return true;
}

// Total seconds of a span, rounded to the nearest second (half away from 0).
long long SpanSeconds(double span) {
  double r = span * kSecondsPerDay;
  return static_cast<long long>(r < 0 ? std::ceil(r - 0.5) : std::floor(r + 0.5));
}

// The limit of 1e9 days keeps the day count within 32 bits and the seconds, below 8.64e13, within
// a long long.
bool SpanInRange(double span) { return std::isfinite(span) && std::fabs(span) < 1.0e9; }

}  // namespace

// ---------------------------------------------------------------------------
// COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
  SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
  // The fields may be negative or exceed their usual range: 0 days and 36 hours make 1.5.
  m_span = lDays + nHours / 24.0 + nMins / (24.0 * 60.0) + nSecs / kSecondsPerDay;
  m_status = valid;
}

LONG COleDateTimeSpan::GetDays() const {
  if (m_status != valid || !SpanInRange(m_span)) return AFX_OLE_DATETIME_ERROR;
  // Moves half a second away from 0 before the fraction is cut, so that the days agree with the
  // rounding in SpanSeconds.
  return static_cast<LONG>(std::trunc(m_span + (m_span < 0 ? -kHalfSecond : kHalfSecond)));
}

LONG COleDateTimeSpan::GetHours() const {
  if (m_status != valid || !SpanInRange(m_span)) return AFX_OLE_DATETIME_ERROR;
  // The remainder takes the sign of the span, so the hours run from -23 to 23. A span of -1.5 is
  // -129600 seconds; % 86400 leaves -43200, which is -12 hours beside the -1 from GetDays.
  return static_cast<LONG>(SpanSeconds(m_span) % 86400 / 3600);
}

LONG COleDateTimeSpan::GetMinutes() const {
  if (m_status != valid || !SpanInRange(m_span)) return AFX_OLE_DATETIME_ERROR;
  return static_cast<LONG>(SpanSeconds(m_span) % 3600 / 60);
}

LONG COleDateTimeSpan::GetSeconds() const {
  if (m_status != valid || !SpanInRange(m_span)) return AFX_OLE_DATETIME_ERROR;
  return static_cast<LONG>(SpanSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const {
  COleDateTimeSpan result;
  // Null outranks invalid when the operands differ.
  if (m_status == null || s.m_status == null)
    result.m_status = null;
  else if (m_status == invalid || s.m_status == invalid)
    result.m_status = invalid;
  else
    result.m_span = m_span + s.m_span;
  return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan result(*this);
  result.m_span = -m_span;
  return result;
}

CString COleDateTimeSpan::Format(LPCSTR pFormat) const {
  if (m_status != valid) return CString();
  return nv::mfc::FormatSpanText(pFormat, static_cast<long long>(GetDays()), static_cast<long>(GetHours()),
                                 static_cast<long>(GetMinutes()), static_cast<long>(GetSeconds()));
}

// ---------------------------------------------------------------------------
// COleDateTime

double COleDateTime::DoubleFromDate(DATE dt) {
  if (dt >= 0) return dt;
  // Before day 0 a DATE holds the day as a negative whole number and the time as the size of the
  // fraction: -1.25 is day -1 at 06:00. The result, -1 + 0.25 = -0.75, lies on a scale where later
  // moments are larger numbers.
  double whole = std::trunc(dt);
  return whole + std::fabs(dt - whole);
}

DATE COleDateTime::DateFromDouble(double d) {
  if (d >= 0) return d;
  // Floor finds the day, and the time since its midnight is then subtracted: -0.75 has day -1 and
  // time 0.25, which gives -1.25.
  double whole = std::floor(d);
  return whole - (d - whole);
}

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return COleDateTime(st);
}

COleDateTime::COleDateTime(DATE dtSrc) { *this = dtSrc; }

COleDateTime::COleDateTime(const SYSTEMTIME& st) { *this = st; }

COleDateTime::COleDateTime(const FILETIME& ft) { *this = ft; }

COleDateTime::COleDateTime(time_t t) {
  struct tm tmLocal;
  if (localtime_r(&t, &tmLocal) == nullptr) {
    m_status = invalid;
    return;
  }
  SetDateTime(tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour, tmLocal.tm_min,
              tmLocal.tm_sec);
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(WORD wDosDate, WORD wDosTime) {
  // The date word packs 7 bits of year from 1980, 4 of month and 5 of day; the time word packs 5
  // bits of hour, 6 of minute and 5 of two-second steps. 0x5021 is 40, 1, 1: 1 January 2020. A
  // date word of 0 has month 0 and so becomes invalid.
  SetDateTime(1980 + (wDosDate >> 9), (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, wDosTime >> 11, (wDosTime >> 5) & 0x3F,
              (wDosTime & 0x1F) * 2);
}

COleDateTime& COleDateTime::operator=(DATE dtSrc) {
  // An out-of-range number is kept beside the invalid status, whereas SetDateTime stores 0 when it
  // fails.
  m_dt = dtSrc;
  m_status = InRange(dtSrc) ? valid : invalid;
  return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft) {
  // 100 ns units since 1601 (UTC) to seconds since 1970, then local time.
  ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The subtraction is done in signed arithmetic, so that moments before 1970 come out negative
  // instead of wrapping.
  long long secs = static_cast<long long>(t / 10000000ULL) - 11644473600LL;
  time_t tt = static_cast<time_t>(secs);
  struct tm tmLocal;
  if (localtime_r(&tt, &tmLocal) == nullptr) {
    m_dt = 0;
    m_status = invalid;
    return *this;
  }
  SetDateTime(tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour, tmLocal.tm_min,
              tmLocal.tm_sec);
  return *this;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  DateParts p;
  // On FALSE the caller's st is left untouched.
  if (m_status != valid || !PartsFromDate(m_dt, p)) return FALSE;
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDayOfWeek = static_cast<WORD>(p.dayOfWeek - 1);
  st.wDay = static_cast<WORD>(p.day);
  st.wHour = static_cast<WORD>(p.hour);
  st.wMinute = static_cast<WORD>(p.minute);
  st.wSecond = static_cast<WORD>(p.second);
  st.wMilliseconds = 0;
  return TRUE;
}

#define NV_DATE_PART(name, field)                                                       \
  int COleDateTime::name() const {                                                      \
    DateParts p;                                                                        \
    return m_status == valid && PartsFromDate(m_dt, p) ? p.field : AFX_OLE_DATETIME_ERROR; \
  }
NV_DATE_PART(GetYear, year)
NV_DATE_PART(GetMonth, month)
NV_DATE_PART(GetDay, day)
NV_DATE_PART(GetHour, hour)
NV_DATE_PART(GetMinute, minute)
NV_DATE_PART(GetSecond, second)
NV_DATE_PART(GetDayOfWeek, dayOfWeek)
NV_DATE_PART(GetDayOfYear, dayOfYear)
#undef NV_DATE_PART

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  // Returns 0 on success and 1 on failure. A failure replaces the earlier date with 0 and invalid
  // instead of leaving it in place.
  DATE dt;
  if (!DateFromParts(nYear, nMonth, nDay, nHour, nMin, nSec, dt)) {
    m_dt = 0;
    m_status = invalid;
    return 1;
  }
  m_dt = dt;
  m_status = valid;
  return 0;
}

bool COleDateTime::operator==(const COleDateTime& d) const {
  // The even scale makes two encodings of one moment equal: -0.5 and 0.5 both mean noon on day 0.
  // The comparison is exact, without rounding to the second.
  if (m_status == valid && d.m_status == valid) return DoubleFromDate(m_dt) == DoubleFromDate(d.m_dt);
  return m_status == d.m_status && m_dt == d.m_dt;
}

bool COleDateTime::operator<(const COleDateTime& d) const { return DoubleFromDate(m_dt) < DoubleFromDate(d.m_dt); }

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& s) const {
  COleDateTime result;
  if (m_status == null || s.m_status == COleDateTimeSpan::null) {
    result.m_status = null;
  } else if (m_status == invalid || s.m_status == COleDateTimeSpan::invalid) {
    result.m_status = invalid;
  } else {
    // Half a day added to -1.25 goes -0.75, -0.25, -1.75, which is 18:00 of the same day; adding
    // to the raw value would land on the next one. The assignment from DATE also checks the range,
    // so a sum outside the years 100 to 9999 becomes invalid.
    result = DateFromDouble(DoubleFromDate(m_dt) + s.m_span);
  }
  return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& d) const {
  COleDateTimeSpan result;
  if (m_status == null || d.m_status == null)
    result.m_status = COleDateTimeSpan::null;
  else if (m_status == invalid || d.m_status == invalid)
    result.m_status = COleDateTimeSpan::invalid;
  else
    result.m_span = DoubleFromDate(m_dt) - DoubleFromDate(d.m_dt);
  return result;
}

CString COleDateTime::Format(LPCSTR pFormat) const {
  if (m_status == null) return CString();
  DateParts p;
  // The status is tested before the format, so an invalid date gives this text even when pFormat
  // is null or empty.
  if (m_status != valid || !PartsFromDate(m_dt, p)) return CString("Invalid DateTime");
  if (pFormat == nullptr || *pFormat == '\0') return CString();
  struct tm t = {};
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  t.tm_hour = p.hour;
  t.tm_min = p.minute;
  t.tm_sec = p.second;
  t.tm_wday = p.dayOfWeek - 1;
  t.tm_yday = p.dayOfYear - 1;
  t.tm_isdst = -1;
  // The names and the %c, %x and %X formats come from the locale table.
  return CString(nv::FormatTime(pFormat, t).c_str());
}

CString COleDateTime::Format(DWORD dwFlags, LCID) const {
  if (m_status == null) return CString();
  DateParts p;
  if (m_status != valid || !PartsFromDate(m_dt, p)) return CString("Invalid DateTime");
  bool bDayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  bool bMidnight = p.hour == 0 && p.minute == 0 && p.second == 0;
  // Without flags, 2.5 shows date and time, 2.0 only the date, 0.25 only the time since it lies on
  // day 0, and 0.0 both. A flag forces its own half and drops the other; both flags together leave
  // the string empty.
  bool bDate = !(dwFlags & VAR_TIMEVALUEONLY) && ((dwFlags & VAR_DATEVALUEONLY) || !bDayZero || bMidnight);
  bool bTime = !(dwFlags & VAR_DATEVALUEONLY) && ((dwFlags & VAR_TIMEVALUEONLY) || !bMidnight || bDayZero);
  // The locale's short date and time formats.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDay = static_cast<WORD>(p.day);
  st.wHour = static_cast<WORD>(p.hour);
  st.wMinute = static_cast<WORD>(p.minute);
  st.wSecond = static_cast<WORD>(p.second);
  CString out;
  char buf[128];
  if (bDate) {
    // Years before 1601 are outside the formatter's range; they keep the
    // picture with the year written out.
    if (p.year >= 1601 && GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, sizeof buf) > 0)
      out = buf;
    else
      out.Format("%d/%d/%d", p.month, p.day, p.year);
  }
  if (bTime && GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, sizeof buf) > 0) {
    if (!out.IsEmpty()) out += ' ';
    out += buf;
  }
  return out;
}

namespace {

struct Scanner {
  const char* p;
  void SkipSpace() {
    while (*p == ' ' || *p == '\t') ++p;
  }
  bool Number(int& n, int maxDigits) {
    SkipSpace();
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    n = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && digits < maxDigits) {
      n = n * 10 + (*p++ - '0');
      ++digits;
    }
    // A number longer than maxDigits fails instead of being split: "20245" with a limit of 4 is
    // refused.
    return !std::isdigit(static_cast<unsigned char>(*p));
  }
  bool Char(char ch) {
    // Blanks stay skipped even when the character does not match, so a caller that wants to try
    // another reading must restore p itself.
    SkipSpace();
    if (*p != ch) return false;
    ++p;
    return true;
  }
};

}  // namespace

bool COleDateTime::ParseDateTime(LPCSTR lpszDate, DWORD dwFlags, LCID) {
  auto fail = [this] {
    m_dt = 0;
    m_status = invalid;
    return false;
  };
  if (lpszDate == nullptr) return fail();
  Scanner s{lpszDate};
  // The defaults are day 0 at midnight, so a text with only a time yields a DATE between 0 and 1.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  bool bHaveDate = false;

  // A date, unless the text starts with a time (a number followed by ':').
  const char* save = s.p;
  int a;
  // The separator decides the order of the fields: "2024-03-05" is year, month, day and "3/5/2024"
  // is month, day, year. Two-digit years are not expanded, so SetDateTime refuses them as below
  // 100.
  if (s.Number(a, 4)) {
    if (s.Char('-')) {
      year = a;
      if (!s.Number(month, 2) || !s.Char('-') || !s.Number(day, 2)) return fail();
      bHaveDate = true;
    } else if (s.Char('/')) {
      month = a;
      if (!s.Number(day, 2) || !s.Char('/') || !s.Number(year, 4)) return fail();
      bHaveDate = true;
    } else {
      // The number may be the hour of a time, so the scan goes back to let the time branch read it
      // again.
      s.p = save;
    }
  } else {
    s.p = save;
  }
  if (bHaveDate) {
    s.SkipSpace();
    if (*s.p == 'T') ++s.p;
  }
  s.SkipSpace();
  if (*s.p != '\0') {
    if (!s.Number(hour, 2) || !s.Char(':') || !s.Number(minute, 2)) return fail();
    if (s.Char(':') && !s.Number(second, 2)) return fail();
    s.SkipSpace();
    if ((s.p[0] == 'A' || s.p[0] == 'a' || s.p[0] == 'P' || s.p[0] == 'p') && (s.p[1] == 'M' || s.p[1] == 'm')) {
      if (hour < 1 || hour > 12) return fail();
      bool pm = s.p[0] == 'P' || s.p[0] == 'p';
      // % 12 turns 12 into 0 before the offset: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
      hour = hour % 12 + (pm ? 12 : 0);
      s.p += 2;
    }
    s.SkipSpace();
    if (*s.p != '\0') return fail();
  } else if (!bHaveDate) {
    return fail();
  }
  // The flags act before SetDateTime checks the fields, so a part that is dropped cannot make the
  // parse fail through its range.
  if (dwFlags & VAR_TIMEVALUEONLY) year = 1899, month = 12, day = 30;
  if (dwFlags & VAR_DATEVALUEONLY) hour = minute = second = 0;
  if (SetDateTime(year, month, day, hour, minute, second) != 0) return fail();
  return true;
}

// ---------------------------------------------------------------------------
// Archive forms

CArchive& operator<<(CArchive& ar, const COleDateTime& dt) {
  // The status goes first as a LONG, then the double; operator>> reads them in the same order and
  // widths, so both must change together.
  return ar << static_cast<LONG>(dt.m_status) << dt.m_dt;
}

CArchive& operator>>(CArchive& ar, COleDateTime& dt) {
  LONG status;
  double value;
  ar >> status >> value;
  // A status outside the known ones, or a value outside the date range,
  // loads as an invalid date rather than as a value no part can be taken of.
  dt.m_dt = value;
  if (status == COleDateTime::valid || status == COleDateTime::null || status == COleDateTime::error)
    dt.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
  else
    dt.m_status = COleDateTime::invalid;
  if (dt.m_status == COleDateTime::valid && !InRange(value)) dt.m_status = COleDateTime::invalid;
  return ar;
}

CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& span) {
  return ar << static_cast<LONG>(span.m_status) << span.m_span;
}

CArchive& operator>>(CArchive& ar, COleDateTimeSpan& span) {
  LONG status;
  double value;
  ar >> status >> value;
  span.m_span = value;
  if (status == COleDateTimeSpan::valid || status == COleDateTimeSpan::null)
    span.m_status = static_cast<COleDateTimeSpan::DateTimeSpanStatus>(status);
  else
    span.m_status = COleDateTimeSpan::invalid;
  // Only NaN and infinity are refused here; a finite span of 1e9 days or more stays valid, and the
  // getters return the error value for it.
  if (span.m_status == COleDateTimeSpan::valid && !std::isfinite(value)) span.m_status = COleDateTimeSpan::invalid;
  return ar;
}
