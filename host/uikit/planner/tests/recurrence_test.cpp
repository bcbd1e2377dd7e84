// The recurrence: exceptions and range queries, against worked cases and
// against an oracle that walks the calendar day by day.
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "planner_test_util.h"
#include "recurrence_oracle.h"

using namespace oracle;

namespace {

using AppArray = CArray<CKitAppointment*, CKitAppointment*>;

// Holds a query's results and deletes them at the end of the scope, since Query hands its
// appointments to the caller.
struct Owned {
  AppArray ar;
  ~Owned() {
    for (INT_PTR i = 0; i < ar.GetSize(); ++i) delete ar[i];
  }
  // Keeps the order in which the query returned them; the expectations below depend on it.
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
    // Both spans count from midnight of the occurrence's day, so one day and ten hours is 10:00 on
    // the following morning.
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
    // The range is the single day 10 June, and the daily rule has run since 1 June. What each case
    // decides is whether the occurrence of 9 June still reaches into it.
    master->GetRecurrence()->Query(found.ar, D(2024, 6, 10), D(2024, 6, 10, 23, 59, 59));
    std::vector<COleDateTime> dates;
    // The recurrence date names the day an occurrence belongs to in the series, so one that began
    // the evening before shows up as 9 June.
    for (INT_PTR i = 0; i < found.ar.GetSize(); ++i) dates.push_back(found.ar[i]->GetRecurrenceDate());
    std::vector<COleDateTime> expected;
    // An occurrence that ends exactly at 0:00 on 10 June only touches the range and is left out.
    // The one of 10 June itself is expected in all cases.
    if (c.june9) expected.push_back(D(2024, 6, 9));
    expected.push_back(D(2024, 6, 10));
    EXPECT_EQ(dates, expected) << c.what;
  }
}

// The steps build on one series and its exceptions, so their order matters: later queries still
// see the occurrence moved in the first step.
TEST(PlannerRecurrence, ChangedAndDeletedOccurrences) {
  CKitRecurrenceRuleWeekly rule;
  rule.SetDateStart(D(2024, 5, 7));  // a Tuesday
  // Bit 1, Tuesday, with Monday as bit 0.
  rule.SetDays(2);
  rule.SetTime(COleDateTimeSpan(0, 10, 0, 0), COleDateTimeSpan(0, 11, 0, 0));
  auto master = Master(rule);
  CKitRecurrence* pRec = master->GetRecurrence();

  // Tuesday 14 May moved to Friday 24 May.
  std::unique_ptr<CKitAppointment> moved(pRec->GetOccurrence(D(2024, 5, 14)));
  moved->SetInterval(D(2024, 5, 24, 10), D(2024, 5, 24, 11));
  CKitAppointmentPropertyList props;
  moved->GetProperties(props);
  // The exception is filed under the original date, 14 May, although the occurrence now lies on
  // the 24th. The last argument tells a change from a deletion.
  pRec->SetException(D(2024, 5, 14), props, FALSE);
  {
    Owned week2;
    pRec->Query(week2.ar, D(2024, 5, 13), D(2024, 5, 19, 23, 59, 59));
    // The week of the original date must be empty: the exception replaces the regular occurrence
    // instead of adding to it.
    EXPECT_TRUE(week2.Starts().empty());
    Owned week3;
    pRec->Query(week3.ar, D(2024, 5, 20), D(2024, 5, 26, 23, 59, 59));
    // Changed occurrences come before the regular ones, so the result is not in order of time. The
    // check of ar[0] below relies on this.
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
  // The full property set was passed in, yet the exception keeps only what differs from the
  // series.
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
  // The properties passed last belong to 11 June and the deleted flag was FALSE, but neither
  // brings the occurrence back.
  EXPECT_TRUE(pRec->GetException(D(2024, 5, 28))->m_bDeleted);

  // A new rule drops every exception.
  master->SetRecurrenceRule(&rule);
  // The recurrence is fetched anew from the master here; pRec is not used once the rule has been
  // set again.
  EXPECT_TRUE(master->GetRecurrence()->IsExceptionsEmpty());
}

TEST(PlannerRecurrence, QueryMatchesTheCalendarWalk) {
  // A fixed seed, so every run tests the same 2000 cases and a failing iteration number can be
  // reproduced.
  std::mt19937 rng(2024);
  for (int iter = 0; iter < 2000; ++iter) {
    Settings s = RandomSettings(rng);
    auto rule = MakeRule(s);
    auto master = Master(*rule);
    CKitRecurrence* pRec = master->GetRecurrence();

    // The range begins between 30 days before the start and 1269 days after it and covers 1 to 60
    // days, so some ranges lie partly or wholly before the series.
    const long from = s.start - 30 + static_cast<long>(rng() % 1300);
    const long to = from + static_cast<long>(rng() % 60);
    // The walk goes on past the range because a change can move an occurrence up to three days
    // back into it.
    std::vector<long> dates = OracleDates(s, to + 10);

    // Changed and deleted occurrences, the same on both sides.
    struct Change {
      bool deleted;
      double start, finish;  // linear days
      std::string text;
    };
    // Keyed by the original day number, as the exceptions are, so that a moved occurrence is still
    // found under its old date.
    std::map<long, Change> changes;
    for (long n : dates) {
      if (rng() % 6 != 0) continue;
      std::unique_ptr<CKitAppointment> clone(pRec->GetOccurrence(FromDay(n)));
      // Each date the oracle names must exist for the rule as well, so a disagreement can already
      // show here, before the query.
      ASSERT_NE(clone, nullptr);
      CKitAppointmentPropertyList props;
      Change c{rng() % 3 == 0, Linear(clone->GetStart()), Linear(clone->GetFinish()), "series"};
      if (!c.deleted) {
        if (rng() % 2) {
          c.text = "moved " + std::to_string(n);
          clone->SetDescription(c.text.c_str());
        } else {
          // Shifts by -3 to 3 whole days plus 0 to 47 half hours. The new length is 0 to 95 half
          // hours, so an appointment may end up empty or nearly two days long.
          double shift = static_cast<double>(static_cast<int>(rng() % 7) - 3) + static_cast<double>(rng() % 48) / 48.0;
          double len = static_cast<double>(rng() % 96) / 48.0;
          c.start += shift;
          c.finish = c.start + len;
          COleDateTime st = clone->GetStart() + COleDateTimeSpan(shift);
          clone->SetInterval(st, st + COleDateTimeSpan(len));
          // Takes the times back from the clone in place of the sums above, so the expectation
          // rests on the values the exception is given.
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
    // A multiset, so that an occurrence returned twice does not pass for one.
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
      // The margin of 1e-9 days is under a tenth of a millisecond. A start on either edge of the
      // range counts; a finish on the first edge does not, unless the occurrence also starts
      // there.
      bool in = (st >= rFrom - 1e-9 && st <= rTo + 1e-9) || (st < rFrom - 1e-9 && fi > rFrom + 1e-9);
      if (in) expected.insert({n, Seconds(st), Seconds(fi), text});
    }

    Owned found;
    pRec->Query(found.ar, FromDay(from), FromDay(to) + COleDateTimeSpan(0, 23, 59, 59));
    std::multiset<Key> actual;
    for (INT_PTR i = 0; i < found.ar.GetSize(); ++i) {
      CKitAppointment* p = found.ar[i];
      // The recurrence date has no time of day, so the cast yields the day number the oracle used
      // as its key.
      actual.insert({static_cast<long>(p->GetRecurrenceDate().m_dt), Seconds(Linear(p->GetStart())),
                     Seconds(Linear(p->GetFinish())), std::string(p->GetDescription().GetString())});
    }
    // Stops at the first mismatch and prints the settings, which together with the fixed seed is
    // enough to trace one case by hand.
    ASSERT_EQ(actual, expected) << "iteration " << iter << " type " << s.type << " kind " << s.kind << " span "
                                << s.span << " mask " << s.mask << " day " << s.day << " month " << s.month
                                << " limit " << s.limitType << " start " << s.start << " from " << from;
  }
}

}  // namespace
