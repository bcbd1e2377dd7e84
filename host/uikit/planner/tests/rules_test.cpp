// Recurrence rules: start adjustment, next occurrences and ends, the
// registrator, equality, and rules that must always advance.
#include <random>

#include "planner_test_util.h"

namespace {

// The occurrences from the (adjusted) start, at most n. The BOOL forms are
// used since the zero date is itself a date a rule can fall on.
std::vector<COleDateTime> Walk(CKitRecurrenceBaseRule& rule, int n) {
  // AdjustStartDate comes first so that the walk begins at the adjusted start. For the weekday
  // rule set to Saturday 4 May 2024 the walk then opens with Monday 6 May.
  rule.AdjustStartDate();
  std::vector<COleDateTime> out;
  COleDateTime d;
  BOOL more = rule.GetFirstOccurrence(rule.GetDateStart(), d);
  // The size test ends the walk of a rule without an end. After the n-th date one more occurrence
  // is asked for and dropped.
  while (static_cast<int>(out.size()) < n && more) {
    out.push_back(d);
    // The same variable is passed as input and output, so GetNextOccurrence has to finish reading
    // the former date before it writes the next one.
    more = rule.GetNextOccurrence(d, d);
  }
  return out;
}

// Each table row pairs a rule with the exact dates its walk must give. The single-date queries
// after the table use the same builders, so a change to a builder affects both parts.
TEST(PlannerRules, PatternsAndEnds) {
  // Kind 0 steps by span days and kind 1 takes weekdays. The count limits occurrences, not days:
  // five weekdays from 6 May end on 10 May.
  auto daily = [](COleDateTime start, DWORD kind, DWORD span, DWORD count) {
    auto r = std::make_unique<CKitRecurrenceRuleDaily>();
    r->SetDateStart(start);
    r->SetKind(kind);
    r->SetSpan(span);
    r->SetLimitType(CKitRecurrenceBaseRule::LIMIT_COUNT);
    r->SetLimitCount(count);
    return std::unique_ptr<CKitRecurrenceBaseRule>(std::move(r));
  };
  // The days are a bit mask with Monday as 1 and Sunday as 64, so 1 | 4 is Monday and Wednesday.
  // Starting from Tuesday 7 May with span 2, the expected walk passes over Wednesday 8 May, begins
  // on Monday 13 May, takes the 15th and then skips a week to the 27th.
  auto weekly = [](COleDateTime start, DWORD days, DWORD span, DWORD count) {
    auto r = std::make_unique<CKitRecurrenceRuleWeekly>();
    r->SetDateStart(start);
    r->SetDays(days);
    r->SetSpan(span);
    r->SetLimitType(CKitRecurrenceBaseRule::LIMIT_COUNT);
    r->SetLimitCount(count);
    return std::unique_ptr<CKitRecurrenceBaseRule>(std::move(r));
  };
  // With kind 0 no limit is set, so such a walk is stopped only by its n. Kind 1 ignores the day
  // and keeps the start itself: day 5 with a start of 20 February gives 20 February.
  auto monthly = [](COleDateTime start, DWORD day, DWORD span, DWORD kind = 0) {
    auto r = std::make_unique<CKitRecurrenceRuleMonthly>();
    r->SetDateStart(start);
    r->SetDay(day);
    r->SetSpan(span);
    r->SetKind(kind);
    // An end far off lets the walk look past the single occurrence of kind 1.
    if (kind == 1) {
      r->SetLimitType(CKitRecurrenceBaseRule::LIMIT_DATE);
      r->SetLimitDate(D(2100, 1, 1));
    }
    return std::unique_ptr<CKitRecurrenceBaseRule>(std::move(r));
  };
  // As in the monthly builder, kind 0 leaves the rule without an end and kind 1 gets a distant
  // one, so that a stop after one date comes from the kind and not from the limit.
  auto yearly = [](COleDateTime start, DWORD month, DWORD day, DWORD kind = 0) {
    auto r = std::make_unique<CKitRecurrenceRuleYearly>();
    r->SetDateStart(start);
    r->SetMonth(month);
    r->SetDay(day);
    r->SetKind(kind);
    if (kind == 1) {
      r->SetLimitType(CKitRecurrenceBaseRule::LIMIT_DATE);
      r->SetLimitDate(D(2100, 1, 1));
    }
    return std::unique_ptr<CKitRecurrenceBaseRule>(std::move(r));
  };
  // The unique_ptr makes a case movable but not copyable, so the table is built in place and
  // looped over by reference.
  struct Case {
    const char* what;
    std::unique_ptr<CKitRecurrenceBaseRule> rule;
    std::vector<COleDateTime> dates;
  };
  // A day missing from a month is cut to the month's last day, counted afresh from the rule's own
  // day and not from the previous date. Day 31 gives 31 January, 29 February, then 31 March again;
  // 29 February falls on the 28th for three years and returns to the 29th in 2028. The row around
  // 30 December 1899 passes through the date whose value is 0.
  Case cases[] = {
      {"weekdays from Saturday, count 5", daily(D(2024, 5, 4), 1, 1, 5),
       {D(2024, 5, 6), D(2024, 5, 7), D(2024, 5, 8), D(2024, 5, 9), D(2024, 5, 10)}},
      {"weekdays over a weekend", daily(D(2024, 5, 9), 1, 1, 4), {D(2024, 5, 9), D(2024, 5, 10), D(2024, 5, 13), D(2024, 5, 14)}},
      {"every 3 days, count 4", daily(D(2024, 3, 1), 0, 3, 4), {D(2024, 3, 1), D(2024, 3, 4), D(2024, 3, 7), D(2024, 3, 10)}},
      {"across the zero date", daily(D(1899, 12, 28), 0, 1, 4),
       {D(1899, 12, 28), D(1899, 12, 29), D(1899, 12, 30), D(1899, 12, 31)}},
      {"Monday and Wednesday every 2 weeks from Tuesday, count 3", weekly(D(2024, 5, 7), 1 | 4, 2, 3),
       {D(2024, 5, 13), D(2024, 5, 15), D(2024, 5, 27)}},
      {"Sunday only, count 2", weekly(D(2024, 5, 6), 64, 1, 2), {D(2024, 5, 12), D(2024, 5, 19)}},
      {"day 31 monthly", monthly(D(2024, 1, 31), 31, 1), {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}},
      {"day 15 every 3 months", monthly(D(2023, 11, 15), 15, 3), {D(2023, 11, 15), D(2024, 2, 15), D(2024, 5, 15)}},
      {"monthly start moves to the day", monthly(D(2024, 2, 20), 31, 1), {D(2024, 2, 29), D(2024, 3, 31)}},
      {"monthly kind 1: once", monthly(D(2024, 2, 20), 5, 1, 1), {D(2024, 2, 20)}},
      {"29 February yearly", yearly(D(2024, 2, 29), 2, 29),
       {D(2024, 2, 29), D(2025, 2, 28), D(2026, 2, 28), D(2027, 2, 28), D(2028, 2, 29)}},
      {"yearly start after the day moves a year on", yearly(D(2024, 3, 20), 3, 10), {D(2025, 3, 10), D(2026, 3, 10)}},
      {"yearly kind 1: once", yearly(D(2024, 3, 20), 3, 10, 1), {D(2024, 3, 20)}},
  };
  // A rule with an end is walked one step further to see that it stops.
  for (Case& c : cases) {
    int n = static_cast<int>(c.dates.size()) + (c.rule->GetLimitType() == CKitRecurrenceBaseRule::LIMIT_NONE ? 0 : 1);
    // Walk adjusts the start inside the rule itself, so a rule from the table is changed by this
    // call.
    EXPECT_EQ(Walk(*c.rule, n), c.dates) << c.what;
  }

  // The occurrence after Friday 10 May of the weekday rule with count 5 is none.
  auto fiveDays = daily(D(2024, 5, 4), 1, 1, 5);
  fiveDays->AdjustStartDate();
  // NextOccurrenceAfter reports "none" as the zero date. That is enough here because these dates
  // lie far from 1899; a walk that can cross that date needs the BOOL forms.
  EXPECT_TRUE(kitplanner::IsZeroDate(fiveDays->NextOccurrenceAfter(D(2024, 5, 10))));
  fiveDays->SetLimitType(CKitRecurrenceBaseRule::LIMIT_NONE);
  // With the limit lifted the same question has an answer: the weekend is skipped and Monday 13
  // May follows.
  EXPECT_EQ(fiveDays->NextOccurrenceAfter(D(2024, 5, 10)), D(2024, 5, 13));
  // Before the start there is nothing.
  EXPECT_TRUE(kitplanner::IsZeroDate(fiveDays->NextOccurrenceAfter(D(2024, 5, 1))));
  // FirstOccurrenceFrom does not move forward to the start either: asked from 1 May it gives none,
  // although the first occurrence is on 6 May.
  EXPECT_TRUE(kitplanner::IsZeroDate(fiveDays->FirstOccurrenceFrom(D(2024, 5, 1))));
  EXPECT_EQ(fiveDays->FirstOccurrenceFrom(D(2024, 5, 11)), D(2024, 5, 13));

  // An end by date keeps the limit date itself.
  auto limited = monthly(D(2024, 1, 10), 10, 1);
  limited->SetLimitType(CKitRecurrenceBaseRule::LIMIT_DATE);
  // The limit carries a time of 15:00, yet 10 March still counts. The walk asks for up to five
  // dates and gets three, since 10 April lies past the limit.
  limited->SetLimitDate(D(2024, 3, 10, 15));
  EXPECT_EQ(Walk(*limited, 5), (std::vector<COleDateTime>{D(2024, 1, 10), D(2024, 2, 10), D(2024, 3, 10)}));
}

// A refused value leaves the former setting in place; it is not clamped to the nearest valid one.
// The first checks therefore read back the defaults.
TEST(PlannerRules, SettersAndPropertiesIgnoreValuesOutOfRange) {
  CKitRecurrenceRuleDaily daily;
  daily.SetSpan(0);
  daily.SetKind(2);
  EXPECT_EQ(daily.GetSpan(), 1u);
  EXPECT_EQ(daily.GetKind(), 0u);
  CKitRecurrenceRuleWeekly weekly;
  // The mask has seven bits, so valid values run from 1 to 127. Both edges just outside are tried,
  // and the default of Monday stays.
  weekly.SetDays(0);
  weekly.SetDays(128);
  weekly.SetSpan(0);
  EXPECT_EQ(weekly.GetDays(), 1u);
  EXPECT_EQ(weekly.GetSpan(), 1u);
  // Tuesday, Friday and Saturday. The next day after 2 is 16, but after the last set day
  // GetNextDay answers 1, which is not in this mask, so a caller must not take that answer for a
  // chosen day.
  weekly.SetDays(2 | 16 | 32);
  EXPECT_EQ(weekly.GetFirstDay(), 2u);
  EXPECT_EQ(weekly.GetLastDay(), 32u);
  EXPECT_EQ(weekly.GetDayCount(), 3u);
  EXPECT_EQ(weekly.GetNextDay(2), 16u);
  EXPECT_EQ(weekly.GetNextDay(32), 1u);
  CKitRecurrenceRuleMonthly monthly;
  monthly.SetDay(0);
  monthly.SetDay(32);
  monthly.SetSpan(0);
  monthly.SetKind(3);
  EXPECT_EQ(monthly.GetDay(), 1u);
  EXPECT_EQ(monthly.GetSpan(), 1u);
  EXPECT_EQ(monthly.GetKind(), 0u);
  CKitRecurrenceRuleYearly yearly;
  yearly.SetMonth(13);
  yearly.SetMonth(0);
  yearly.SetDay(40);
  EXPECT_EQ(yearly.GetMonth(), 1u);
  EXPECT_EQ(yearly.GetDay(), 1u);
  // The limit types tested as valid in this file stop below 3, so 3 is ignored like the other
  // values out of range.
  yearly.SetLimitType(3);
  EXPECT_EQ(yearly.GetLimitType(), 0u);

  CKitAppointmentPropertyList props;
  monthly.GetProperties(props);
  // The property is removed before a new one is added under the same id, so that the list holds
  // the replacement alone. One zero is given as a number and the other as text, to cover both
  // forms a property can have.
  props.Remove(KIT_RECURRENCE_RULE_PROPERTY_2);
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(DWORD(0)));
  props.Remove(KIT_RECURRENCE_RULE_PROPERTY_3);
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_3, new CKitAppointmentProperty(CString("0")));
  CKitRecurrenceRuleMonthly fromProps;
  // Day 12 and span 2 differ from the defaults of 1, so the checks can tell a setting that was
  // kept from one that was reset.
  fromProps.SetDay(12);
  fromProps.SetSpan(2);
  fromProps.SetProperties(props);
  EXPECT_EQ(fromProps.GetDay(), 12u);
  EXPECT_EQ(fromProps.GetSpan(), 2u);

  // Day flags and days of the week.
  for (DWORD flag = 1; flag <= 64; flag <<= 1)
    EXPECT_EQ(CKitRecurrenceRuleWeekly::DayOfWeekToDayFlag(CKitRecurrenceRuleWeekly::DayFlagToDayOfWeek(flag)), flag);
  // The value 3 has two bits set and is no single day, and 9 is no day of the week. Each
  // conversion answers with a fixed fallback, 0 and 1, instead of failing.
  EXPECT_EQ(CKitRecurrenceRuleWeekly::DayFlagToDayOfWeek(3), 0);
  EXPECT_EQ(CKitRecurrenceRuleWeekly::DayOfWeekToDayFlag(9), 1u);
}

// Ids are given out from 1, and 0 stands for a refused registration. Registering a class again
// makes a second entry with its own id.
TEST(PlannerRules, RegistratorAndEquality) {
  CKitRecurrenceRuleRegistrator reg;
  EXPECT_EQ(reg.Register(RUNTIME_CLASS(CKitRecurrenceRuleDaily)), 1u);
  EXPECT_EQ(reg.Register(RUNTIME_CLASS(CKitRecurrenceRuleDaily)), 2u);
  // The class has to derive from the rule base; an appointment class and a null pointer are both
  // turned down.
  EXPECT_EQ(reg.Register(RUNTIME_CLASS(CKitAppointment)), 0u);
  EXPECT_EQ(reg.Register(nullptr), 0u);
  // CreateRule hands over a new object that the caller must delete, already marked with the id it
  // was created under. Ids outside the list give null.
  std::unique_ptr<CKitRecurrenceBaseRule> second(reg.CreateRule(2));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsKindOf(RUNTIME_CLASS(CKitRecurrenceRuleDaily)));
  EXPECT_EQ(second->GetID(), 2u);
  EXPECT_EQ(reg.CreateRule(0), nullptr);
  EXPECT_EQ(reg.CreateRule(3), nullptr);
  CArray<DWORD, DWORD> ids;
  EXPECT_EQ(reg.GetRuleIDs(ids), 2u);
  EXPECT_EQ(ids.GetSize(), 2);
  EXPECT_TRUE(reg.Unregister(1));
  // Two classes were registered, yet 2 is refused once Unregister(1) has left one entry. Do not
  // rely on a number staying valid after a removal.
  EXPECT_FALSE(reg.Unregister(2));
  EXPECT_EQ(reg.GetCount(), 1u);

  std::unique_ptr<CKitRecurrenceBaseRule> first(TestRegistrator().CreateRule(RULE_DAILY));
  EXPECT_FALSE(first->IsEqual(*second));  // same settings, other ids
  // The copy keeps the id as well as the settings, which it needs to compare equal, because
  // IsEqual looks at both.
  std::unique_ptr<CKitRecurrenceBaseRule> copy(second->CreateCopy());
  EXPECT_TRUE(copy->IsEqual(*second));
  EXPECT_EQ(copy->GetID(), 2u);
  static_cast<CKitRecurrenceRuleDaily*>(copy.get())->SetSpan(4);
  EXPECT_TRUE(copy->IsNotEqual(*second));
  EXPECT_EQ(&CKitRecurrenceRuleRegistrator::Get(), &CKitRecurrenceRuleRegistrator::Get());
}

TEST(PlannerRules, ArchiveFormsAndRefusedValues) {
  CKitRecurrenceRuleMonthly rule;
  rule.SetDateStart(D(2024, 1, 31, 13));
  rule.SetTime(COleDateTimeSpan(1, 9, 0, 0), COleDateTimeSpan(0, 10, 0, 0));
  rule.SetDay(31);
  rule.SetSpan(2);
  // SetTime was given one day and nine hours as the start, and nine hours remain.
  EXPECT_EQ(rule.GetTimeStart(), COleDateTimeSpan(0, 9, 0, 0));  // whole days dropped
  // Serialize is called directly, so the bytes hold the fields alone, without the class header
  // that WriteObject puts in front.
  Bytes bytes = Store([&](CArchive& ar) { rule.Serialize(ar); });
  ByteWriter w;
  // The start date is written without its 13:00. Then come the two times, limit type, limit date,
  // limit count with its default of 10, kind, day and span. This order is the stored format, so
  // changing it makes existing archives unreadable.
  w.date(D(2024, 1, 31).m_dt).date(COleDateTimeSpan(0, 9, 0, 0).m_span).date(COleDateTimeSpan(0, 10, 0, 0).m_span);
  w.u32(0).date(0).u32(10).u32(0).u32(31).u32(2);
  EXPECT_EQ(bytes, w.b);

  // The remaining fields hold acceptable values, so when a row is refused the cause is the one
  // argument that is out of range.
  auto monthlyBytes = [](uint32_t limitType, uint32_t kind, uint32_t day, uint32_t span) {
    ByteWriter b;
    b.newClass("CKitRecurrenceRuleMonthly").date(D(2024, 1, 1).m_dt).date(0).date(0).u32(limitType).date(0).u32(1);
    b.u32(kind).u32(day).u32(span);
    return b.b;
  };
  const struct {
    const char* what;
    Bytes bytes;
  } bad[] = {
      {"limit type 3", monthlyBytes(3, 0, 1, 1)}, {"kind 2", monthlyBytes(0, 2, 1, 1)},
      {"day 0", monthlyBytes(0, 0, 0, 1)},        {"day 32", monthlyBytes(0, 0, 32, 1)},
      {"span 0", monthlyBytes(0, 0, 1, 0)},
      {"weekly mask 0", [] {
         ByteWriter b;
         // A weekly rule stores its span before the day mask, so the last two numbers are span 1
         // and mask 0.
         b.newClass("CKitRecurrenceRuleWeekly").date(0).date(0).date(0).u32(0).date(0).u32(1).u32(1).u32(0);
         return b.b;
       }()},
      {"weekly mask 128", [] {
         ByteWriter b;
         b.newClass("CKitRecurrenceRuleWeekly").date(0).date(0).date(0).u32(0).date(0).u32(1).u32(1).u32(128);
         return b.b;
       }()},
      {"yearly month 13", [] {
         ByteWriter b;
         b.newClass("CKitRecurrenceRuleYearly").date(0).date(0).date(0).u32(0).date(0).u32(1).u32(0).u32(13).u32(1);
         return b.b;
       }()},
      {"span not a number", [] {
         ByteWriter b;
         // The bad value sits in the start time. Comparisons with it are false, so a plain test
         // for too small or too large would let it through.
         b.newClass("CKitRecurrenceRuleDaily").date(0).date(std::nan(""), 0).date(0).u32(0).date(0).u32(1).u32(0).u32(1);
         return b.b;
       }()},
  };
  for (const auto& c : bad) {
    CObject* p = nullptr;
    // Load gives -1 when reading succeeds. On a refusal the assignment to p does not happen, so
    // the pointer stays null and no half-read rule reaches the caller.
    EXPECT_NE(Load(c.bytes, [&](CArchive& ar) { p = ar.ReadObject(RUNTIME_CLASS(CKitRecurrenceBaseRule)); }), -1) << c.what;
    EXPECT_EQ(p, nullptr) << c.what;
    delete p;
  }
}

// Times that only cross once normalised: the start is rounded to the second
// and loses its whole days, which can carry it past the finish. Read from an
// archive or set directly, the rule must write a form that reads back as the
// same rule.
TEST(PlannerRules, NormalisedTimesReadBackTheSame) {
  constexpr double kSecond = 1.0 / 86400.0;
  // In the first row 2.6 seconds round to 3, past the finish of 2.7, so the finish is raised to 3
  // as well. In the third row -1.5 days lose the whole day and become -0.5, which again pulls the
  // finish up from -1.25. A finish on the next day keeps its whole day, since only the start drops
  // them.
  const struct {
    const char* what;
    double start, finish;          // as stored, in days
    double wantStart, wantFinish;  // once read
  } cases[] = {
      {"start rounds up past the finish", 2.6 * kSecond, 2.7 * kSecond, 3 * kSecond, 3 * kSecond},
      {"reversed within one second", 2.63671876 * kSecond, 2.63671875 * kSecond, 3 * kSecond, 3 * kSecond},
      {"negative start drops its days", -1.5, -1.25, -0.5, -0.5},
      {"ordinary times stay", 9.0 / 24, 10.0 / 24, 9.0 / 24, 10.0 / 24},
      {"finish on the next day stays", 22.0 / 24, 1 + 3.0 / 24, 22.0 / 24, 1 + 3.0 / 24},
  };
  // WriteObject stores the class with the fields, which lets ReadObject build the right rule type
  // from the bytes alone.
  auto write = [](CObject* p) { return Store([&](CArchive& ar) { ar.WriteObject(p); }); };
  auto read = [](const Bytes& bytes) {
    CObject* p = nullptr;
    EXPECT_EQ(Load(bytes, [&](CArchive& ar) { p = ar.ReadObject(RUNTIME_CLASS(CKitRecurrenceBaseRule)); }), -1);
    return std::unique_ptr<CKitRecurrenceBaseRule>(static_cast<CKitRecurrenceBaseRule*>(p));
  };
  for (const auto& c : cases) {
    ByteWriter b;
    b.newClass("CKitRecurrenceRuleDaily").date(D(2024, 5, 6).m_dt).date(c.start).date(c.finish);
    b.u32(0).date(0).u32(1).u32(0).u32(1);
    std::unique_ptr<CKitRecurrenceBaseRule> first = read(b.b);
    ASSERT_NE(first, nullptr) << c.what;
    // The tolerance is in days; 1e-9 is less than a tenth of a millisecond, far below the
    // one-second rounding under test.
    EXPECT_NEAR(first->GetTimeStart().GetTotalDays(), c.wantStart, 1e-9) << c.what;
    EXPECT_NEAR(first->GetTimeFinish().GetTotalDays(), c.wantFinish, 1e-9) << c.what;
    Bytes once = write(first.get());
    std::unique_ptr<CKitRecurrenceBaseRule> second = read(once);
    ASSERT_NE(second, nullptr) << c.what;
    // The comparison is with the first written form, not with the bytes built by hand, because
    // reading may rightly change those. From then on another round trip must alter nothing.
    EXPECT_EQ(write(second.get()), once) << c.what;

    // The setter keeps the same order, so what it makes also reads back.
    CKitRecurrenceRuleDaily set;
    set.SetTime(COleDateTimeSpan(c.start), COleDateTimeSpan(c.finish));
    EXPECT_FALSE(set.GetTimeFinish() < set.GetTimeStart()) << c.what;
    Bytes fromSetter = write(&set);
    std::unique_ptr<CKitRecurrenceBaseRule> again = read(fromSetter);
    ASSERT_NE(again, nullptr) << c.what;
    EXPECT_EQ(write(again.get()), fromSetter) << c.what;
  }
}

// Random settings, out-of-range values included, through setters,
// properties and archives: every walk ends, every step strictly later.
TEST(PlannerRules, RandomRulesAlwaysAdvance) {
  // The fixed seed repeats the same run in a given build. Another compiler may evaluate the
  // arguments of one call in a different order and so build other rules from the same numbers.
  std::mt19937 rng(1234);
  const DWORD odd[] = {0, 1, 2, 3, 7, 12, 13, 31, 32, 64, 127, 128, 255, 0xFFFFFFFF, 0x80000000};
  // About one value in three is drawn from the whole 32-bit range; the rest come from the list of
  // values on and around the limits of the settings.
  auto pick = [&] { return (rng() % 3 == 0) ? static_cast<DWORD>(rng()) : odd[rng() % std::size(odd)]; };
  for (int i = 0; i < 1200; ++i) {
    std::unique_ptr<CKitRecurrenceBaseRule> rule(TestRegistrator().CreateRule(1 + rng() % 4));
    // The years 1890 to 1909 lie on both sides of the zero date, and days up to 28 exist in every
    // month.
    COleDateTime start = D(1890 + static_cast<int>(rng() % 20), 1 + rng() % 12, 1 + rng() % 28);
    if (rng() % 50 == 0) {
      // About one rule in fifty starts in the last month the date type can hold, so its next step,
      // limit date or query range can run past the end.
      start = D(9999, 12, 1 + rng() % 31);
    }
    CKitAppointmentPropertyList props;
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_DATE_START, new CKitAppointmentProperty(start));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE, new CKitAppointmentProperty(DWORD(rng() % 4)));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT, new CKitAppointmentProperty(pick()));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE, new CKitAppointmentProperty(start + COleDateTimeSpan(rng() % 900)));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(pick()));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(pick()));
    props.Add(KIT_RECURRENCE_RULE_PROPERTY_3, new CKitAppointmentProperty(pick()));
    rule->SetProperties(props);
    // The same rule through an archive must read back or be refused.
    Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(rule.get()); });
    CObject* pRead = nullptr;
    // The properties may have carried nonsense, but what the rule kept of them has to load again:
    // only -1 passes.
    ASSERT_EQ(Load(bytes, [&](CArchive& ar) { pRead = ar.ReadObject(RUNTIME_CLASS(CKitRecurrenceBaseRule)); }), -1);
    std::unique_ptr<CObject> read(pRead);

    CKitRecurrence recurrence;
    // The unique_ptr still owns the rule and deletes it at the end of the round, so neither this
    // call nor SetRecurrenceRule below may take the pointer over.
    recurrence.SetRule(rule.get());
    CKitAppointment master;
    master.SetRecurrenceRule(rule.get());
    master.SetRecurrenceID(1);
    CArray<CKitAppointment*, CKitAppointment*> found;
    // The range opens up to 39 days before the start, so it covers the first occurrences as well
    // as the time before them.
    COleDateTime from = start - COleDateTimeSpan(rng() % 40);
    master.GetRecurrence()->Query(found, from, from + COleDateTimeSpan(400));
    bool increasing = true;
    for (INT_PTR k = 1; k < found.GetSize(); ++k)
      if (!(found[k - 1]->GetStart() < found[k]->GetStart())) increasing = false;
    // The clones are freed before the assertion, because a failing ASSERT leaves the function at
    // once.
    for (INT_PTR k = 0; k < found.GetSize(); ++k) delete found[k];
    ASSERT_TRUE(increasing) << i;
  }
}

}  // namespace
