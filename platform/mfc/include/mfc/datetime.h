// COleDateTime and COleDateTimeSpan.
//
// A date is a DATE: days since 30 December 1899 00:00, the fraction being the
// time of day. Before that day the integral part counts back but the fraction
// still counts forward in absolute value (-1.25 is 29 December 1899 06:00),
// so arithmetic and comparisons work on the linear day count and convert.
// Dates run from 1 January 100 to 31 December 9999; parts are rounded to the
// nearest second.
#pragma once

#include <mfc/cstring.h>
#include <mfc/object.h>

#include <ctime>

typedef double DATE;

#define AFX_OLE_DATETIME_ERROR (-1)
#ifndef VAR_TIMEVALUEONLY
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)
#endif

class CArchive;

class NVAPI COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc) {}
  COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }
  void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24.0; }
  double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
  double GetTotalSeconds() const { return m_span * 24.0 * 60.0 * 60.0; }
  // Whole days, and the hour, minute and second parts (-23..23, -59..59) of
  // the span rounded to the nearest second.
  LONG GetDays() const;
  LONG GetHours() const;
  LONG GetMinutes() const;
  LONG GetSeconds() const;

  operator double() const { return m_span; }
  COleDateTimeSpan& operator=(double dblSpanSrc) {
    m_span = dblSpanSrc;
    m_status = valid;
    return *this;
  }

  bool operator==(const COleDateTimeSpan& s) const { return m_status == s.m_status && m_span == s.m_span; }
  bool operator!=(const COleDateTimeSpan& s) const { return !(*this == s); }
  bool operator<(const COleDateTimeSpan& s) const { return m_span < s.m_span; }
  bool operator>(const COleDateTimeSpan& s) const { return m_span > s.m_span; }
  bool operator<=(const COleDateTimeSpan& s) const { return m_span <= s.m_span; }
  bool operator>=(const COleDateTimeSpan& s) const { return m_span >= s.m_span; }

  COleDateTimeSpan operator+(const COleDateTimeSpan& s) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& s) const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
  COleDateTimeSpan operator-() const;

  // %D total days, %H hours, %M minutes, %S seconds, %% a percent sign.
  CString Format(LPCSTR pFormat) const;

  double m_span = 0.0;
  DateTimeSpanStatus m_status = valid;
};

class NVAPI COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  // Local time now (the platform clock, which tests can drive).
  static COleDateTime GetCurrentTime();

  COleDateTime() = default;
  COleDateTime(DATE dtSrc);
  COleDateTime(const SYSTEMTIME& st);
  COleDateTime(const FILETIME& ft);  // UTC, converted to local time
  explicit COleDateTime(time_t t);   // local time
  COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  COleDateTime(WORD wDosDate, WORD wDosTime);

  COleDateTime& operator=(DATE dtSrc);
  COleDateTime& operator=(const SYSTEMTIME& st);
  COleDateTime& operator=(const FILETIME& ft);

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator DATE() const { return m_dt; }

  BOOL GetAsSystemTime(SYSTEMTIME& st) const;

  // Parts; AFX_OLE_DATETIME_ERROR when the date is not valid.
  int GetYear() const;
  int GetMonth() const;      // 1..12
  int GetDay() const;        // 1..31
  int GetHour() const;       // 0..23
  int GetMinute() const;     // 0..59
  int GetSecond() const;     // 0..59
  int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
  int GetDayOfYear() const;  // 1 = 1 January

  // 0 when set; 1 (and the status invalid) for parts out of range.
  int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
  int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

  // Accepts "YYYY-MM-DD" or "M/D/YYYY", optionally followed by a time
  // "H:MM[:SS]" with an optional AM/PM, or a time alone. On failure the
  // status becomes invalid and false is returned.
  bool ParseDateTime(LPCSTR lpszDate, DWORD dwFlags = 0, LCID lcid = 0);

  // strftime codes (month and day names of the C library's current locale).
  CString Format(LPCSTR pFormat) const;
  // "M/D/YYYY h:mm:ss AM" (date alone at midnight, time alone on day 0).
  CString Format(DWORD dwFlags = 0, LCID lcid = 0) const;

  // Valid dates compare by the moment they stand for.
  bool operator==(const COleDateTime& d) const;
  bool operator!=(const COleDateTime& d) const { return !(*this == d); }
  bool operator<(const COleDateTime& d) const;
  bool operator>(const COleDateTime& d) const { return d < *this; }
  bool operator<=(const COleDateTime& d) const { return !(d < *this); }
  bool operator>=(const COleDateTime& d) const { return !(*this < d); }

  COleDateTime operator+(const COleDateTimeSpan& s) const;
  COleDateTime operator-(const COleDateTimeSpan& s) const;
  COleDateTime& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
  COleDateTime& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
  COleDateTimeSpan operator-(const COleDateTime& d) const;

  // Conversions between a DATE and the linear day count.
  static double DoubleFromDate(DATE dt);
  static DATE DateFromDouble(double d);

  DATE m_dt = 0.0;
  DateTimeStatus m_status = valid;
};

// Archive forms: LONG status, then the double (12 bytes each).
NVAPI CArchive& operator<<(CArchive& ar, const COleDateTime& dt);
NVAPI CArchive& operator>>(CArchive& ar, COleDateTime& dt);
NVAPI CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& span);
NVAPI CArchive& operator>>(CArchive& ar, COleDateTimeSpan& span);
