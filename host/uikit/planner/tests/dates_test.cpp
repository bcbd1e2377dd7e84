// The date facts the rules rely on, the calendar's month lengths and the
// planner's shared statics.
#include <random>

#include "kitcontrols.h"
#include "kitplanner.h"
#include "planner_test_util.h"

namespace {

// Pins the serial-date arithmetic that the other expectations build on: whole days count from 30
// December 1899, weekdays run from 1 for Sunday to 7 for Saturday, and the day of the year starts
// at 1.
TEST(PlannerDates, DateTypeFacts) {
  struct Case {
    COleDateTime date;
    double value;
    int dayOfWeek;
    int dayOfYear;
  };
  // A negative serial keeps its time of day as a positive fraction: -1.25 is day -1 plus 0.25 of a
  // day, so 29 December 06:00 and not 28 December 18:00. The last two rows are the ends of the
  // range that the type accepts.
  const Case cases[] = {
      {D(1899, 12, 30), 0.0, 7, 364},
      {D(1899, 12, 29, 6, 0, 0), -1.25, 6, 363},  // before the zero date the fraction counts forward
      {D(1899, 12, 31, 12, 0, 0), 1.5, 1, 365},
      {D(1900, 3, 1), 61.0, 5, 60},
      {D(2024, 2, 29), 45351.0, 5, 60},
      {D(2024, 12, 31), 45657.0, 3, 366},
      {D(100, 1, 1), -657434.0, 6, 1},
      {D(9999, 12, 31), 2958465.0, 6, 365},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.date.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(c.date.m_dt, c.value);
    EXPECT_EQ(c.date.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(c.date.GetDayOfYear(), c.dayOfYear);
  }
  // Day steps cross the zero date without a gap.
  EXPECT_EQ(D(1899, 12, 28) + COleDateTimeSpan(3, 0, 0, 0), D(1899, 12, 31));
  // Subtracting two from the raw serial would be wrong here. 31 December 10:00 is about 1.4167,
  // and two days less is -0.5833 on a continuous scale, but 29 December 10:00 is stored as
  // -1.4167.
  EXPECT_EQ(D(1899, 12, 31, 10, 0, 0) - COleDateTimeSpan(2, 0, 0, 0), D(1899, 12, 29, 10, 0, 0));
  // One day past the last date the type can hold must show in the status, so callers have to check
  // it after adding a span.
  EXPECT_NE((D(9999, 12, 31) + COleDateTimeSpan(1, 0, 0, 0)).GetStatus(), COleDateTime::valid);
}

// A span is first rounded to the nearest second and then cut towards zero to whole days. 0.4 s
// short of a day counts as a full day, while 0.6 s short becomes 86399 s and gives 0; the negative
// rows mirror this.
TEST(PlannerDates, WholeDaysRoundsHalfSeconds) {
  const double sec = 1.0 / 86400.0;
  const struct {
    double days;
    LONG whole;
  } cases[] = {{0.0, 0}, {1.0 - 0.4 * sec, 1}, {1.0 - 0.6 * sec, 0}, {2.0, 2}, {2.9, 2}, {-1.0 + 0.4 * sec, -1}, {-1.0 + 0.6 * sec, 0}};
  for (const auto& c : cases) EXPECT_EQ(kitplanner::WholeDays(COleDateTimeSpan(c.days)), c.whole) << c.days;
  EXPECT_EQ(kitplanner::WholeDays(D(1899, 12, 31) - D(1899, 12, 28)), 3);
}

// The Gregorian leap rule applies back to year 100: century years have 29 days in February only
// when divisible by 400, so 2000 and 400 do, and 1900 and 100 do not.
TEST(PlannerDates, DaysInMonth) {
  const struct {
    int month, year, days;
  } cases[] = {{2, 2000, 29}, {2, 1900, 28}, {2, 2024, 29}, {2, 2023, 28}, {4, 2023, 30},
               {12, 2023, 31}, {1, 100, 31},  {2, 400, 29},  {2, 100, 28}};
  for (const auto& c : cases)
    EXPECT_EQ(CKitCalendar::GetDaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  EXPECT_EQ(CKitCalendar::GetDaysInMonth(D(2024, 2, 10)), 29);
}

// The second argument is the weekday a week begins on, 1 for Sunday and 2 for Monday. A Sunday in
// a Monday-based week therefore goes back six days, from 5 May to 29 April, and keeps its 09:30.
TEST(PlannerStatics, WeekDaysSameDayRounding) {
  // 5 May 2024 is a Sunday.
  EXPECT_EQ(CKitPlannerView::GetFirstWeekDay(D(2024, 5, 5, 9, 30), 2), D(2024, 4, 29, 9, 30));
  EXPECT_EQ(CKitPlannerView::GetFirstWeekDay(D(2024, 5, 6), 2), D(2024, 5, 6));
  EXPECT_EQ(CKitPlannerView::GetFirstWeekDay(D(2024, 5, 6), 1), D(2024, 5, 5));
  EXPECT_TRUE(CKitPlannerView::IsSameDay(D(2024, 5, 5), D(2024, 5, 5, 23, 59, 59)));
  EXPECT_FALSE(CKitPlannerView::IsSameDay(D(2024, 5, 5), D(2023, 5, 5)));
  // Two hours apart across the zero date. On a continuous scale these are about -0.04 and 0.04,
  // which both truncate to 0, so comparing truncated values of that kind would merge the two days.
  EXPECT_FALSE(CKitPlannerView::IsSameDay(D(1899, 12, 29, 23), D(1899, 12, 30, 1)));
  const int steps[] = {60, 30, 20, 15, 10, 6, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CKitPlannerView::GetTimeStepMinutes(i), steps[i]);
  // An index outside the table on either side gives 60 minutes, the same step as index 0.
  EXPECT_EQ(CKitPlannerView::GetTimeStepMinutes(-1), 60);
  EXPECT_EQ(CKitPlannerView::GetTimeStepMinutes(7), 60);
  EXPECT_EQ(CKitPlannerView::RoundToInt(2.5), 3);
  EXPECT_EQ(CKitPlannerView::RoundToInt(2.49), 2);
  EXPECT_EQ(CKitPlannerView::RoundToInt(0.0), 0);
  EXPECT_EQ(CKitPlannerView::RoundToInt(7.0), 7);
}

// A timed appointment does not cover the day whose midnight it finishes on, but one of zero length
// still belongs to its own day. For an all-day appointment the finish date counts as covered, so 3
// to 5 May includes the 5th. A null appointment is in no day.
TEST(PlannerStatics, AppointmentInDate) {
  CKitAppointment late(D(2024, 5, 3, 22), D(2024, 5, 4), "");
  EXPECT_TRUE(CKitPlannerView::IsAppointmentInDate(&late, D(2024, 5, 3)));
  EXPECT_FALSE(CKitPlannerView::IsAppointmentInDate(&late, D(2024, 5, 4)));
  CKitAppointment empty(D(2024, 5, 3), D(2024, 5, 3), "");
  EXPECT_TRUE(CKitPlannerView::IsAppointmentInDate(&empty, D(2024, 5, 3, 12)));
  CKitAppointment allDay(D(2024, 5, 3), D(2024, 5, 5), "");
  allDay.SetAllDay(TRUE);
  EXPECT_TRUE(CKitPlannerView::IsAppointmentInDate(&allDay, D(2024, 5, 5)));
  EXPECT_FALSE(CKitPlannerView::IsAppointmentInDate(&allDay, D(2024, 5, 6)));
  EXPECT_FALSE(CKitPlannerView::IsAppointmentInDate(nullptr, D(2024, 5, 5)));
}

TEST(PlannerStatics, CompareAppointments) {
  // Each appointment is handed to a unique_ptr in the table, so the raw pointers passed to the
  // comparison live until the test ends.
  auto app = [](COleDateTime s, COleDateTime f, const char* text, bool allDay = false) {
    auto* p = new CKitAppointment(s, f, text);
    if (allDay) p->SetAllDay(TRUE);
    return std::unique_ptr<CKitAppointment>(p);
  };
  // The rows follow the order of precedence: all-day, multi-day, earlier start, longer duration,
  // then text. Where an earlier key should decide, the descriptions would give the opposite order,
  // so a skipped key shows up. In the text rows, "b" before "C" proves case is ignored, since by
  // character code "C" comes first.
  const struct {
    const char* what;
    std::unique_ptr<CKitAppointment> a, b;
    int expected;
  } cases[] = {
      {"all-day before a midnight start", app(D(2024, 5, 3), D(2024, 5, 3), "z", true),
       app(D(2024, 5, 3), D(2024, 5, 3, 1), "a"), -1},
      {"all-day before 09:00", app(D(2024, 5, 3), D(2024, 5, 3), "z", true), app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"),
       -1},
      {"multi-day before a short one that starts earlier", app(D(2024, 5, 3, 10), D(2024, 5, 4, 10), "z"),
       app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"), -1},
      {"earlier start first", app(D(2024, 5, 3, 8), D(2024, 5, 3, 9), "z"), app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"),
       -1},
      {"longer first", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"), app(D(2024, 5, 3, 9), D(2024, 5, 3, 11), "b"), 1},
      {"same first letter: case-sensitive", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "abC"),
       app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "abc"), -1},
      {"first letters differ: case-insensitive", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "b"),
       app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "C"), -1},
      {"first letters differ only in case: case-sensitive", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"),
       app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "A"), 1},
      {"empty description: case-insensitive", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), ""),
       app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "A"), -1},
      {"equal", app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "x"), app(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "x"), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CKitPlannerView::CompareAppointments(c.a.get(), c.b.get()), c.expected) << c.what;
    // Swapping the arguments must flip the sign, and equal stays 0; a sort needs this to give a
    // consistent order.
    EXPECT_EQ(CKitPlannerView::CompareAppointments(c.b.get(), c.a.get()), -c.expected) << c.what;
  }
}

TEST(PlannerStatics, SortAppointments) {
  CKitPlannerView::SortAppointments(static_cast<CKitAppointment**>(nullptr), 0);  // nothing to read
  CKitAppointment one(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "x");
  CKitAppointment* single[] = {&one};
  CKitPlannerView::SortAppointments(single, 1);
  EXPECT_EQ(single[0], &one);

  // The fixed seed makes the generator produce the same sequence on every run.
  std::mt19937 rng(7);
  std::vector<std::unique_ptr<CKitAppointment>> owned;
  // Holds borrowed pointers for the sort to rearrange; the objects stay in owned, and growing that
  // vector does not move them.
  std::vector<CKitAppointment*> apps;
  for (int i = 0; i < 500; ++i) {
    COleDateTime s = D(2024, 5, 1 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 24));
    // Lengths are 0 to 59 whole hours, so zero-length and multi-day appointments both occur. With
    // few distinct starts and only four one-letter descriptions, many keys tie.
    COleDateTime f = s + COleDateTimeSpan(static_cast<double>(rng() % 60) / 24.0);
    owned.push_back(std::make_unique<CKitAppointment>(s, f, CString(std::string(1, char('a' + rng() % 4)).c_str())));
    if (rng() % 5 == 0) owned.back()->SetAllDay(TRUE);
    apps.push_back(owned.back().get());
  }
  CKitPlannerView::SortAppointments(apps.data(), static_cast<int>(apps.size()));
  // Checks neighbours only: 0 is accepted because equal appointments may stand in either order,
  // and 1 means the pair is reversed.
  for (size_t i = 1; i < apps.size(); ++i)
    ASSERT_NE(CKitPlannerView::CompareAppointments(apps[i - 1], apps[i]), 1) << i;
}

class PlannerTimeText : public ::testing::Test {
 protected:
  // The locale table is shared by the whole process, so it is put back to en-US even when an
  // expectation failed; otherwise later tests would format under the last locale used.
  void TearDown() override { nv::SetLocaleTable(*nv::BuiltinLocale("en-US")); }
  // Leaves the chosen locale installed after returning, which matters to code that runs after a
  // call.
  static CString Format(const char* locale, COleDateTime t, DWORD flags, BOOL system = FALSE) {
    nv::SetLocaleTable(*nv::BuiltinLocale(locale));
    return CKitPlannerView::FormatTime(t, flags, system);
  }
};

TEST_F(PlannerTimeText, FormatTimeUnderBothLocales) {
  const COleDateTime morning = D(2024, 5, 3, 9, 5, 7);
  const COleDateTime evening = D(2024, 5, 3, 21, 5, 7);
  // Without the system flag, the AM or PM text follows the digits with no space, and the flags can
  // be combined: 21:05:07 with no seconds and a forced 24-hour clock gives "21:05" even under
  // en-US.
  const struct {
    const char* locale;
    COleDateTime time;
    DWORD flags;
    const char* text;
  } cases[] = {
      {"en-US", morning, 0, "9:05:07AM"},
      {"en-US", morning, TIME_NOSECONDS, "9:05AM"},
      {"en-US", evening, TIME_NOMINUTESORSECONDS, "9PM"},
      {"en-US", evening, TIME_NOSECONDS | TIME_FORCE24HOURFORMAT, "21:05"},
      {"de-DE", morning, 0, "09:05:07"},
      {"de-DE", morning, TIME_NOSECONDS, "09:05"},
      {"de-DE", evening, TIME_NOMINUTESORSECONDS, "21"},
      {"de-DE", evening, TIME_FORCE24HOURFORMAT, "21:05:07"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(Format(c.locale, c.time, c.flags).GetString(), c.text) << c.locale << " " << c.flags;
  // The last row of the table left de-DE installed, so the locale is set again before the 12-hour
  // checks.
  nv::SetLocaleTable(*nv::BuiltinLocale("en-US"));
  EXPECT_FALSE(CKitPlannerView::Is24HourTime());
  EXPECT_STREQ(CKitPlannerView::GetTimeDesignator(TRUE).GetString(), "AM");
  EXPECT_STREQ(CKitPlannerView::GetTimeDesignator(FALSE).GetString(), "PM");
  nv::SetLocaleTable(*nv::BuiltinLocale("de-DE"));
  EXPECT_TRUE(CKitPlannerView::Is24HourTime());
  // The locale's own format, as the system writes it.
  EXPECT_STREQ(Format("en-US", morning, TIME_NOSECONDS, TRUE).GetString(), "9:05 AM");
}

}  // namespace
