// The recurrence: exceptions and range queries, against the Part's cases and
// against an oracle that walks the calendar day by day.
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "planner_test_util.h"

namespace {

using AppArray = CArray<CKitAppointment*, CKitAppointment*>;

struct Owned {
  AppArray ar;
  ~Owned() {
    for (INT_PTR i = 0; i < ar.GetSize(); ++i) delete ar[i];
  }
  std::vector<COleDateTime> Starts() const {
    std::vector<COleDateTime> out;
    for (INT_PTR i = 0; i < ar.GetSize(); ++i) out.push_back(ar[i]->GetStart());
    return out;
  }
};

std::unique_ptr<CKitAppointment> Master(CKitRecurrenceBaseRule& rule, DWORD id = 1) {
  auto app = std::make_unique<CKitAppointment>();
  app->SetDescription("series");
  app->SetRecurrenceRule(&rule);
  app->SetRecurrenceID(id);
  return app;
}


TEST(PlannerRecurrence, OccurrencesRunningIntoTheRange) {
  const struct {
    const char* what;
    COleDateTimeSpan start, finish;
    bool june9;
  } cases[] = {
      {"20:00 to 10:00 the next day", COleDateTimeSpan(0, 20, 0, 0), COleDateTimeSpan(1, 10, 0, 0), true},
      {"12:00 to midnight ends at the range's start", COleDateTimeSpan(0, 12, 0, 0), COleDateTimeSpan(1, 0, 0, 0), false},
      {"23:00 to 01:00 crosses into the range", COleDateTimeSpan(0, 23, 0, 0), COleDateTimeSpan(1, 1, 0, 0), true},
      {"23:00 to 23:59 ends before it", COleDateTimeSpan(0, 23, 0, 0), COleDateTimeSpan(0, 23, 59, 0), false},
  };
  for (const auto& c : cases) {
    CKitRecurrenceRuleDaily rule;
    rule.SetDateStart(D(2024, 6, 1));
    rule.SetTime(c.start, c.finish);
    auto master = Master(rule);
    Owned found;
    master->GetRecurrence()->Query(found.ar, D(2024, 6, 10), D(2024, 6, 10, 23, 59, 59));
    std::vector<COleDateTime> dates;
    for (INT_PTR i = 0; i < found.ar.GetSize(); ++i) dates.push_back(found.ar[i]->GetRecurrenceDate());
    std::vector<COleDateTime> expected;
    if (c.june9) expected.push_back(D(2024, 6, 9));
    expected.push_back(D(2024, 6, 10));
    EXPECT_EQ(dates, expected) << c.what;
  }
}

TEST(PlannerRecurrence, ChangedAndDeletedOccurrences) {
  CKitRecurrenceRuleWeekly rule;
  rule.SetDateStart(D(2024, 5, 7));  // a Tuesday
  rule.SetDays(2);
  rule.SetTime(COleDateTimeSpan(0, 10, 0, 0), COleDateTimeSpan(0, 11, 0, 0));
  auto master = Master(rule);
  CKitRecurrence* pRec = master->GetRecurrence();

  // Tuesday 14 May moved to Friday 24 May.
  std::unique_ptr<CKitAppointment> moved(pRec->GetOccurrence(D(2024, 5, 14)));
  moved->SetInterval(D(2024, 5, 24, 10), D(2024, 5, 24, 11));
  CKitAppointmentPropertyList props;
  moved->GetProperties(props);
  pRec->SetException(D(2024, 5, 14), props, FALSE);
  {
    Owned week2;
    pRec->Query(week2.ar, D(2024, 5, 13), D(2024, 5, 19, 23, 59, 59));
    EXPECT_TRUE(week2.Starts().empty());
    Owned week3;
    pRec->Query(week3.ar, D(2024, 5, 20), D(2024, 5, 26, 23, 59, 59));
    EXPECT_EQ(week3.Starts(), (std::vector<COleDateTime>{D(2024, 5, 24, 10), D(2024, 5, 21, 10)}));
    EXPECT_TRUE(week3.ar[0]->IsChangedOccurrence());
  }
  // Deleting 28 May hides it; its neighbours stay.
  std::unique_ptr<CKitAppointment> gone(pRec->GetOccurrence(D(2024, 5, 28)));
  gone->GetProperties(props);
  pRec->SetException(D(2024, 5, 28), props, TRUE);
  EXPECT_EQ(pRec->GetOccurrence(D(2024, 5, 28)), nullptr);
  {
    Owned range;
    pRec->Query(range.ar, D(2024, 5, 20), D(2024, 6, 9, 23, 59, 59));
    EXPECT_EQ(range.Starts(),
              (std::vector<COleDateTime>{D(2024, 5, 24, 10), D(2024, 5, 21, 10), D(2024, 6, 4, 10)}));
  }

  // Only the description changed: only the description is stored.
  std::unique_ptr<CKitAppointment> renamed(pRec->GetOccurrence(D(2024, 6, 4)));
  renamed->SetDescription("retro");
  renamed->GetProperties(props);
  pRec->SetException(D(2024, 6, 4), props, FALSE);
  auto* pEx = pRec->GetException(D(2024, 6, 4));
  ASSERT_NE(pEx, nullptr);
  EXPECT_EQ(pEx->m_Properties.GetCount(), 1);
  EXPECT_TRUE(pEx->m_Properties.PropertyExists(KIT_APPOINTMENT_PROPERTY_DESCRIPTION));
  // The moved one holds its start and finish.
  EXPECT_TRUE(pRec->GetException(D(2024, 5, 14))->m_Properties.PropertyExists(KIT_APPOINTMENT_PROPERTY_DATE_START));
  EXPECT_TRUE(pRec->GetException(D(2024, 5, 14))->m_Properties.PropertyExists(KIT_APPOINTMENT_PROPERTY_DATE_FINISH));
  // Nothing differs: nothing is stored.
  std::unique_ptr<CKitAppointment> same(pRec->GetOccurrence(D(2024, 6, 11)));
  same->GetProperties(props);
  pRec->SetException(D(2024, 6, 11), props, FALSE);
  EXPECT_FALSE(pRec->HasException(D(2024, 6, 11)));
  // A deleted one stays deleted.
  pRec->SetException(D(2024, 5, 28), props, FALSE);
  EXPECT_TRUE(pRec->GetException(D(2024, 5, 28))->m_bDeleted);

  // A new rule drops every exception.
  master->SetRecurrenceRule(&rule);
  EXPECT_TRUE(master->GetRecurrence()->IsExceptionsEmpty());
}

// ---------------------------------------------------------------------------
// The oracle: the calendar walked one day at a time, each day tested against
// the pattern's definition. Days are counted from 30 December 1899.

struct Civil {
  int y, m, d;
};
Civil CivilFromDays(long z) {
  z += 719468 - 25569;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}
int MonthLength(int y, int m) {
  static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : k[m - 1];
}
// Monday 0 .. Sunday 6.
int Weekday(long n) { return static_cast<int>(((n % 7) + 7 + 5) % 7); }

struct Settings {
  int type;  // 1 daily, 2 weekly, 3 monthly, 4 yearly
  DWORD kind = 0, span = 1, mask = 1, day = 1, month = 1;
  DWORD limitType = 0, limitCount = 10;
  long start = 0, limitDate = 0;  // day numbers
  double timeStart = 0, timeFinish = 0;  // in days
};

long AdjustedStart(const Settings& s) {
  long n = s.start;
  Civil c = CivilFromDays(n);
  switch (s.type) {
    case 1:
      if (s.kind == 1)
        while (Weekday(n) >= 5) ++n;
      return n;
    case 2: {
      int first = 0;
      while (!(s.mask & (1u << first))) ++first;
      while (Weekday(n) != first) ++n;
      return n;
    }
    case 3:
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

bool OnPattern(const Settings& s, long start, long n) {
  Civil a = CivilFromDays(start), c = CivilFromDays(n);
  switch (s.type) {
    case 1:
      return s.kind == 0 ? (n - start) % s.span == 0 : Weekday(n) < 5;
    case 2: {
      long weeks = ((n - Weekday(n)) - (start - Weekday(start))) / 7;
      return (s.mask & (1u << Weekday(n))) != 0 && weeks % s.span == 0;
    }
    case 3: {
      if (s.kind == 1) return n == start;
      long months = (c.y - a.y) * 12L + (c.m - a.m);
      return months % s.span == 0 && c.d == std::min<int>(s.day, MonthLength(c.y, c.m));
    }
    default:
      if (s.kind == 1) return n == start;
      return c.m == static_cast<int>(s.month) && c.d == std::min<int>(s.day, MonthLength(c.y, c.m));
  }
}

// The occurrence dates up to a last day.
std::vector<long> OracleDates(const Settings& s, long last) {
  std::vector<long> out;
  long start = AdjustedStart(s);
  for (long n = start; n <= last; ++n) {
    if (s.limitType == 1 && out.size() >= s.limitCount) break;
    if (s.limitType == 2 && n > s.limitDate) break;
    if (OnPattern(s, start, n)) out.push_back(n);
  }
  return out;
}

COleDateTime FromDay(long n) { return COleDateTime(static_cast<double>(n)); }
// A date-time as a linear count of days (the stored value runs backwards in
// its fraction before the zero date).
double Linear(const COleDateTime& t) {
  double whole = std::trunc(t.m_dt);
  return whole + std::fabs(t.m_dt - whole);
}

std::unique_ptr<CKitRecurrenceBaseRule> MakeRule(const Settings& s) {
  std::unique_ptr<CKitRecurrenceBaseRule> rule(TestRegistrator().CreateRule(s.type));
  CKitAppointmentPropertyList props;
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_DATE_START, new CKitAppointmentProperty(FromDay(s.start)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_START, new CKitAppointmentProperty(COleDateTimeSpan(s.timeStart)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH, new CKitAppointmentProperty(COleDateTimeSpan(s.timeFinish)));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE, new CKitAppointmentProperty(s.limitType));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT, new CKitAppointmentProperty(s.limitCount));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE, new CKitAppointmentProperty(FromDay(s.limitDate)));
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

Settings RandomSettings(std::mt19937& rng) {
  Settings s;
  s.type = 1 + static_cast<int>(rng() % 4);
  s.kind = (s.type != 2 && rng() % 4 == 0) ? 1 : 0;
  s.span = 1 + rng() % 5;
  s.mask = 1 + rng() % 127;
  s.day = 1 + rng() % 31;
  s.month = 1 + rng() % 12;
  s.limitType = rng() % 3;
  s.limitCount = 1 + rng() % 30;
  // Starts on both sides of 30 December 1899, and in our century.
  s.start = (rng() % 3 == 0) ? 45000 + static_cast<long>(rng() % 2000) : -1000 + static_cast<long>(rng() % 2000);
  s.limitDate = s.start + static_cast<long>(rng() % 1200);
  s.timeStart = static_cast<double>(rng() % 1440) / 1440.0;
  s.timeFinish = s.timeStart + static_cast<double>(rng() % (4 * 1440)) / 1440.0;
  return s;
}

using Key = std::tuple<long, long, long, std::string>;  // clone date, start and finish in seconds, text

long Seconds(double linearDays) { return std::lround(linearDays * 86400.0); }

TEST(PlannerRecurrence, QueryMatchesTheCalendarWalk) {
  std::mt19937 rng(2024);
  for (int iter = 0; iter < 2000; ++iter) {
    Settings s = RandomSettings(rng);
    auto rule = MakeRule(s);
    auto master = Master(*rule);
    CKitRecurrence* pRec = master->GetRecurrence();

    const long from = s.start - 30 + static_cast<long>(rng() % 1300);
    const long to = from + static_cast<long>(rng() % 60);
    std::vector<long> dates = OracleDates(s, to + 10);

    // Changed and deleted occurrences, the same on both sides.
    struct Change {
      bool deleted;
      double start, finish;  // linear days
      std::string text;
    };
    std::map<long, Change> changes;
    for (long n : dates) {
      if (rng() % 6 != 0) continue;
      std::unique_ptr<CKitAppointment> clone(pRec->GetOccurrence(FromDay(n)));
      ASSERT_NE(clone, nullptr);
      CKitAppointmentPropertyList props;
      Change c{rng() % 3 == 0, Linear(clone->GetStart()), Linear(clone->GetFinish()), "series"};
      if (!c.deleted) {
        if (rng() % 2) {
          c.text = "moved " + std::to_string(n);
          clone->SetDescription(c.text.c_str());
        } else {
          double shift = static_cast<double>(static_cast<int>(rng() % 7) - 3) + static_cast<double>(rng() % 48) / 48.0;
          double len = static_cast<double>(rng() % 96) / 48.0;
          c.start += shift;
          c.finish = c.start + len;
          COleDateTime st = clone->GetStart() + COleDateTimeSpan(shift);
          clone->SetInterval(st, st + COleDateTimeSpan(len));
          c.start = Linear(clone->GetStart());
          c.finish = Linear(clone->GetFinish());
        }
      }
      clone->GetProperties(props);
      pRec->SetException(FromDay(n), props, c.deleted);
      changes[n] = c;
    }

    // The oracle's answer: each occurrence, as changed, that starts in the
    // range or is still running at its start.
    const double rFrom = static_cast<double>(from), rTo = static_cast<double>(to) + 86399.0 / 86400.0;
    std::multiset<Key> expected;
    for (long n : dates) {
      double st = static_cast<double>(n) + s.timeStart, fi = static_cast<double>(n) + s.timeFinish;
      std::string text = "series";
      auto it = changes.find(n);
      if (it != changes.end()) {
        if (it->second.deleted) continue;
        st = it->second.start;
        fi = it->second.finish;
        text = it->second.text;
      }
      bool in = (st >= rFrom - 1e-9 && st <= rTo + 1e-9) || (st < rFrom - 1e-9 && fi > rFrom + 1e-9);
      if (in) expected.insert({n, Seconds(st), Seconds(fi), text});
    }

    Owned found;
    pRec->Query(found.ar, FromDay(from), FromDay(to) + COleDateTimeSpan(0, 23, 59, 59));
    std::multiset<Key> actual;
    for (INT_PTR i = 0; i < found.ar.GetSize(); ++i) {
      CKitAppointment* p = found.ar[i];
      actual.insert({static_cast<long>(p->GetRecurrenceDate().m_dt), Seconds(Linear(p->GetStart())),
                     Seconds(Linear(p->GetFinish())), std::string(p->GetDescription().GetString())});
    }
    ASSERT_EQ(actual, expected) << "iteration " << iter << " type " << s.type << " kind " << s.kind << " span "
                                << s.span << " mask " << s.mask << " day " << s.day << " month " << s.month
                                << " limit " << s.limitType << " start " << s.start << " from " << from;
  }
}

}  // namespace
