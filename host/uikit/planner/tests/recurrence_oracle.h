// The recurrence oracle of the planner tests: the calendar walked one day at
// a time, each day tested against the pattern's definition, written apart
// from the rules it checks.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "planner_test_util.h"

namespace oracle {

// Days are counted from 30 December 1899.

struct Civil {
  int y, m, d;
};
// Turns a day number into a date by integer arithmetic on years that begin in March, which puts
// the leap day last. Day 0 shifts to 693899: era 4, year 299 of the era, day 304 of that year,
// month 9 after March, hence 30 December 1899.
inline Civil CivilFromDays(long z) {
  z += 719468 - 25569;
  // An era is 400 years, 146097 days. Division cuts toward zero, so negative numbers are lowered
  // first to make the quotient round down.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a March-based year, so they belong to the next calendar year.
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}
// Months count from 1. February has 29 days in 2024 and 2000 but 28 in 1900.
inline int MonthLength(int y, int m) {
  static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : k[m - 1];
}
// Monday 0 .. Sunday 6.
inline int Weekday(long n) { return static_cast<int>(((n % 7) + 7 + 5) % 7); }

struct Settings {
  int type;  // 1 daily, 2 weekly, 3 monthly, 4 yearly
  // What these mean depends on the type. Kind 1 is Monday to Friday for a daily rule, and the
  // start day alone for a monthly or yearly one. The span counts days, weeks or months; mask bit 0
  // is Monday.
  DWORD kind = 0, span = 1, mask = 1, day = 1, month = 1;
  // Type 1 stops after limitCount occurrences, type 2 after limitDate, which itself still counts;
  // 0 sets no limit.
  DWORD limitType = 0, limitCount = 10;
  long start = 0, limitDate = 0;  // day numbers
  // Both count from midnight of the occurrence's own day, so a finish of 1.5 means noon on the
  // next day.
  double timeStart = 0, timeFinish = 0;  // in days
};

// Gives the day from which spans and counts are reckoned, which need not be the given start.
inline long AdjustedStart(const Settings& s) {
  long n = s.start;
  Civil c = CivilFromDays(n);
  switch (s.type) {
    case 1:
      if (s.kind == 1)
        while (Weekday(n) >= 5) ++n;
      return n;
    case 2: {
      // The lowest day in the mask decides, even if another comes sooner: from a Wednesday with
      // Tuesday and Friday set, the start moves to the next Tuesday. The mask needs at least one
      // of its seven bits, or the search would not end.
      int first = 0;
      while (!(s.mask & (1u << first))) ++first;
      while (Weekday(n) != first) ++n;
      return n;
    }
    case 3:
      // This can move the start back: 20 May with day 7 becomes 7 May. A day beyond the month's
      // end becomes its last day.
      if (s.kind == 0) n += std::min<int>(s.day, MonthLength(c.y, c.m)) - c.d;
      return n;
    default:
      if (s.kind == 0) {
        for (long k = n;; ++k) {
          Civil x = CivilFromDays(k);
          if (x.m == static_cast<int>(s.month) && x.d == std::min<int>(s.day, MonthLength(x.y, x.m))) return k;
        }
      }
      return n;
  }
}

inline bool OnPattern(const Settings& s, long start, long n) {
  Civil a = CivilFromDays(start), c = CivilFromDays(n);
  switch (s.type) {
    case 1:
      return s.kind == 0 ? (n - start) % s.span == 0 : Weekday(n) < 5;
    case 2: {
      // Both dates are taken back to their Mondays, so the difference is a whole number of
      // calendar weeks whichever weekdays they fall on.
      long weeks = ((n - Weekday(n)) - (start - Weekday(start))) / 7;
      return (s.mask & (1u << Weekday(n))) != 0 && weeks % s.span == 0;
    }
    case 3: {
      if (s.kind == 1) return n == start;
      // From November 2024 to February 2025 this gives 12 + (2 - 11) = 3 months.
      long months = (c.y - a.y) * 12L + (c.m - a.m);
      return months % s.span == 0 && c.d == std::min<int>(s.day, MonthLength(c.y, c.m));
    }
    default:
      if (s.kind == 1) return n == start;
      return c.m == static_cast<int>(s.month) && c.d == std::min<int>(s.day, MonthLength(c.y, c.m));
  }
}

// The occurrence dates up to a last day.
inline std::vector<long> OracleDates(const Settings& s, long last) {
  std::vector<long> out;
  long start = AdjustedStart(s);
  for (long n = start; n <= last; ++n) {
    // Tested before a date is added, so a count limit is never exceeded; days off the pattern
    // don't use it up.
    if (s.limitType == 1 && out.size() >= s.limitCount) break;
    if (s.limitType == 2 && n > s.limitDate) break;
    if (OnPattern(s, start, n)) out.push_back(n);
  }
  return out;
}

inline COleDateTime FromDay(long n) { return COleDateTime(static_cast<double>(n)); }
// A date-time as a linear count of days (the stored value runs backwards in
// its fraction before the zero date).
inline double Linear(const COleDateTime& t) {
  // For -1.25 the whole part is -1 and the fraction counts forward, giving -0.75, that is 6:00 on
  // day -1.
  double whole = std::trunc(t.m_dt);
  return whole + std::fabs(t.m_dt - whole);
}

inline std::unique_ptr<CKitRecurrenceBaseRule> MakeRule(const Settings& s) {
  std::unique_ptr<CKitRecurrenceBaseRule> rule(TestRegistrator().CreateRule(s.type));
  CKitAppointmentPropertyList props;
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_DATE_START, new CKitAppointmentProperty(FromDay(s.start)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_START, new CKitAppointmentProperty(COleDateTimeSpan(s.timeStart)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH, new CKitAppointmentProperty(COleDateTimeSpan(s.timeFinish)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE, new CKitAppointmentProperty(s.limitType));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT, new CKitAppointmentProperty(s.limitCount));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE, new CKitAppointmentProperty(FromDay(s.limitDate)));
  // The three numbered properties change meaning with the rule type. A weekly rule has no kind and
  // begins with its span, and only monthly and yearly rules use the third.
  DWORD p1 = 0, p2 = 0, p3 = 0;
  switch (s.type) {
    case 1: p1 = s.kind; p2 = s.span; break;
    case 2: p1 = s.span; p2 = s.mask; break;
    case 3: p1 = s.kind; p2 = s.day; p3 = s.span; break;
    default: p1 = s.kind; p2 = s.month; p3 = s.day; break;
  }
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(p1));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(p2));
  if (s.type >= 3) props.Add(KIT_RECURRENCE_RULE_PROPERTY_3, new CKitAppointmentProperty(p3));
  rule->SetProperties(props);
  return rule;
}

// The order of the draws is part of each test case: one draw more or fewer changes all settings
// that follow from the same seed. A weekly rule skips the draw for kind.
inline Settings RandomSettings(std::mt19937& rng) {
  Settings s;
  s.type = 1 + static_cast<int>(rng() % 4);
  s.kind = (s.type != 2 && rng() % 4 == 0) ? 1 : 0;
  s.span = 1 + rng() % 5;
  // From 1 to 127, never 0, which AdjustedStart needs to find a first weekday.
  s.mask = 1 + rng() % 127;
  s.day = 1 + rng() % 31;
  s.month = 1 + rng() % 12;
  s.limitType = rng() % 3;
  s.limitCount = 1 + rng() % 30;
  // Starts on both sides of 30 December 1899, and in our century.
  s.start = (rng() % 3 == 0) ? 45000 + static_cast<long>(rng() % 2000) : -1000 + static_cast<long>(rng() % 2000);
  s.limitDate = s.start + static_cast<long>(rng() % 1200);
  s.timeStart = static_cast<double>(rng() % 1440) / 1440.0;
  // The length is 0 to 5759 minutes, just under four days, so occurrences may be empty, cross
  // midnight or overlap one another.
  s.timeFinish = s.timeStart + static_cast<double>(rng() % (4 * 1440)) / 1440.0;
  return s;
}

using Key = std::tuple<long, long, long, std::string>;  // clone date, start and finish in seconds, text

// Rounding to whole seconds takes out floating-point noise, so that keys from the two sides can be
// compared exactly.
inline long Seconds(double linearDays) { return std::lround(linearDays * 86400.0); }

}  // namespace oracle
