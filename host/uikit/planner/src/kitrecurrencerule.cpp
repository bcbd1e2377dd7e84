// Recurrence rules and their registrator.
//
// Rules arrive from archives, the clipboard and property lists, so every
// setter refuses values that would stop a rule from advancing, loading such a
// value is an archive error, and the next occurrence is always strictly later
// than the one it follows (or there is none).
#include <cmath>

#include "kitcontrols.h"
#include "kitrecurrence.h"

// Each rule yields the dates of a repeating appointment: the base class tests the start, the end
// and forward progress, and a derived class supplies the pattern through NextCandidate.
// GetFirstOccurrence may leap close to the wanted date with SkipTowards and then walks with
// GetNextOccurrence, while IsBeyondCount judges a count limit from a date's position, so no
// running tally is kept. Property lists carry the fields for copying and comparing, and Serialize
// carries them through archives in a fixed order. The count and skip arithmetic relies on the
// start lying on the pattern, which is what AdjustStartDate arranges. The registrator turns a
// numeric ID into a new rule of the registered class.
IMPLEMENT_SERIAL(CKitRecurrenceBaseRule, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitRecurrenceRuleDaily, CKitRecurrenceBaseRule, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitRecurrenceRuleWeekly, CKitRecurrenceBaseRule, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitRecurrenceRuleMonthly, CKitRecurrenceBaseRule, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitRecurrenceRuleYearly, CKitRecurrenceBaseRule, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNCREATE(CKitRecurrenceRuleRegistrator, CObject)

using kitplanner::DateOnly;
using kitplanner::WholeDays;

namespace {

// Moves a date by whole days; FALSE when the result leaves the date range.
BOOL AddDays(const COleDateTime& date, double days, COleDateTime& out) {
  // Valid dates run from year 100 to 9999, about 3.6 million days, so a longer shift could not
  // land inside and is refused before any date arithmetic.
  if (!std::isfinite(days) || std::fabs(days) > 4e6) return FALSE;
  COleDateTime r = date + COleDateTimeSpan(days);
  if (r.GetStatus() != COleDateTime::valid) return FALSE;
  // The result is written last, so out keeps its old value on failure and may be the same object
  // as date. The AdjustStartDate methods depend on both.
  out = r;
  return TRUE;
}

// Monday 1 .. Sunday 7.
int MondayIndex(const COleDateTime& date) {
  // GetDayOfWeek counts from Sunday as 1, so Sunday becomes 0 here and is then moved to the end of
  // the week as 7.
  int n = date.GetDayOfWeek() - 1;
  return n == 0 ? 7 : n;
}

COleDateTime MondayOf(const COleDateTime& date) {
  COleDateTime r = date;
  // Wednesday 1 May 2024 has index 3, so it moves back 2 days to 29 April. If the Monday falls
  // outside the date range, r stays the date passed in.
  AddDays(DateOnly(date), -(MondayIndex(date) - 1), r);
  return r;
}

// The year is a long long so that a sum with a huge span can be tested before it is narrowed to
// int.
BOOL MakeDate(long long year, int month, int day, COleDateTime& out) {
  if (year < 100 || year > 9999) return FALSE;
  int y = static_cast<int>(year);
  int last = CKitCalendar::GetDaysInMonth(month, y);
  // A day past the end of the month becomes its last day: 31 in February 2024 gives the 29th.
  // Rules on day 29, 30 or 31 therefore skip no month.
  COleDateTime r(y, month, day > last ? last : day, 0, 0, 0);
  if (r.GetStatus() != COleDateTime::valid) return FALSE;
  out = r;
  return TRUE;
}

// Property values read with their id's own type only: a property of another
// type is ignored, as an out-of-range value is.
const CKitAppointmentProperty* Typed(const CKitAppointmentPropertyList& props, DWORD id, VARTYPE vt) {
  CKitAppointmentBaseProperty* p = props.Get(id);
  if (p == nullptr || !p->IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty))) return nullptr;
  auto* q = static_cast<const CKitAppointmentProperty*>(p);
  // The stored type must match exactly, since the getters that follow read the value as that type.
  return q->GetType() == vt ? q : nullptr;
}

// On FALSE the value is left untouched, and callers pass an uninitialised DWORD, so they may read
// it only after TRUE.
BOOL GetNumber(const CKitAppointmentPropertyList& props, DWORD id, DWORD& value) {
  const CKitAppointmentProperty* p = Typed(props, id, VT_I4);
  if (p == nullptr) return FALSE;
  value = p->GetDWORD();
  return TRUE;
}

// The Serialize methods call this after reading into locals and before assigning them, so a
// refused value never reaches the fields it was meant for.
void CheckRange(BOOL bOk) {
  if (!bOk) AfxThrowArchiveException(CArchiveException::generic);
}

}  // namespace

// ---------------------------------------------------------------------------
// Base rule

void CKitRecurrenceBaseRule::SetDateStart(const COleDateTime& date) {
  // An invalid date leaves the old start in place. The time is dropped because occurrences are
  // compared as whole days and the time of day is kept in the two spans.
  if (date.GetStatus() == COleDateTime::valid) m_dtDateStart = DateOnly(date);
}

void CKitRecurrenceBaseRule::SetLimitDate(const COleDateTime& date) {
  if (date.GetStatus() == COleDateTime::valid) m_dtLimitDate = DateOnly(date);
}

void CKitRecurrenceBaseRule::SetTime(const COleDateTimeSpan& start, const COleDateTimeSpan& finish) {
  double s = start.GetTotalDays();
  double f = finish.GetTotalDays();
  if (!std::isfinite(s) || !std::isfinite(f) || std::fabs(f) > 4e6) return;
  // Only the time of day of the start counts; whole days are dropped.
  m_spanTimeStart = COleDateTimeSpan(0, start.GetHours(), start.GetMinutes(), start.GetSeconds());
  // The finish keeps its whole days, which is how an occurrence runs past midnight: 22:00 to 1 day
  // 3:00 ends on the following day.
  m_spanTimeFinish = COleDateTimeSpan(f);
  // Rounding to the second, or dropping the days of a negative start, can
  // carry the start past the finish. The archive reader takes reversed times
  // swapped, so such a rule would load back as another one: the finish is
  // held at the start instead.
  if (m_spanTimeFinish < m_spanTimeStart) m_spanTimeFinish = m_spanTimeStart;
}

// The copy travels through the property list, so a field that a derived class leaves out of
// GetProperties or SetProperties would be lost here and overlooked by IsEqual. The ID is not in
// the list and is copied by hand. The caller owns the result.
CKitRecurrenceBaseRule* CKitRecurrenceBaseRule::CreateCopy() const {
  auto* pRule = static_cast<CKitRecurrenceBaseRule*>(GetRuntimeClass()->CreateObject());
  if (pRule == nullptr) return nullptr;
  CKitAppointmentPropertyList props;
  GetProperties(props);
  pRule->SetProperties(props);
  pRule->m_dwID = m_dwID;
  return pRule;
}

void CKitRecurrenceBaseRule::GetProperties(CKitAppointmentPropertyList& props) const {
  // The list is emptied first, so an override must call the base before adding its own entries.
  props.RemoveAll();
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_DATE_START, new CKitAppointmentProperty(m_dtDateStart));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_START, new CKitAppointmentProperty(m_spanTimeStart));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH, new CKitAppointmentProperty(m_spanTimeFinish));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE, new CKitAppointmentProperty(m_dwLimitType));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT, new CKitAppointmentProperty(m_dwLimitCount));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE, new CKitAppointmentProperty(m_dtLimitDate));
}

void CKitRecurrenceBaseRule::SetProperties(const CKitAppointmentPropertyList& props) {
  // An empty list changes nothing, and a list with some of the properties changes just those.
  if (props.GetCount() == 0) return;
  if (auto* p = Typed(props, KIT_RECURRENCE_RULE_PROPERTY_DATE_START, VT_DATE)) SetDateStart(p->GetDateTime());
  const CKitAppointmentProperty* ps = Typed(props, KIT_RECURRENCE_RULE_PROPERTY_TIME_START, VT_R8);
  const CKitAppointmentProperty* pf = Typed(props, KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH, VT_R8);
  // Both times go through one SetTime call because it holds the finish at or after the start. A
  // missing one is filled from the current value: a finish of 8:00 alone, against a start of 9:00,
  // ends up as 9:00.
  if (ps != nullptr || pf != nullptr)
    SetTime(ps ? ps->GetDateTimeSpan() : m_spanTimeStart, pf ? pf->GetDateTimeSpan() : m_spanTimeFinish);
  DWORD dw;
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE, dw)) SetLimitType(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT, dw)) SetLimitCount(dw);
  if (auto* p = Typed(props, KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE, VT_DATE)) SetLimitDate(p->GetDateTime());
}

// The date passed in should be an occurrence, since the pattern steps on from it. On FALSE next is
// not written.
BOOL CKitRecurrenceBaseRule::GetNextOccurrence(const COleDateTime& date, COleDateTime& next) const {
  if (date < m_dtDateStart) return FALSE;
  COleDateTime candidate;
  if (!NextCandidate(date, candidate) || candidate.GetStatus() != COleDateTime::valid) return FALSE;
  // GetFirstOccurrence loops until it reaches its date, so a candidate that failed to move forward
  // would keep it there forever.
  if (!(date < candidate)) return FALSE;
  // The limit date is inclusive: an occurrence on that very day still counts.
  if (m_dwLimitType == LIMIT_DATE && m_dtLimitDate < candidate) return FALSE;
  if (m_dwLimitType == LIMIT_COUNT && IsBeyondCount(candidate)) return FALSE;
  next = candidate;
  return TRUE;
}

// Finds the first occurrence on or after the date. A date before the start gives FALSE rather than
// the start, so a caller with an earlier date has to ask from the start itself.
BOOL CKitRecurrenceBaseRule::GetFirstOccurrence(const COleDateTime& date, COleDateTime& first) const {
  COleDateTime d = m_dtDateStart;
  if (date < d) return FALSE;
  // The start itself is subject to the end: no occurrence after a count of 0
  // or with a limit date before the start.
  if (m_dwLimitType == LIMIT_COUNT && m_dwLimitCount == 0) return FALSE;
  if (m_dwLimitType == LIMIT_DATE && m_dtLimitDate < d) return FALSE;
  // Far from the start, jump to a pattern date near the wanted one; the
  // ends are tests of a date's place, so they apply to it as to any step.
  COleDateTime skip;
  // A skip is used only if it lies after the start and not after the date; otherwise the walk
  // begins at the start.
  if (SkipTowards(date, skip) && d < skip && !(date < skip)) {
    if (m_dwLimitType == LIMIT_DATE && m_dtLimitDate < skip) return FALSE;
    if (m_dwLimitType == LIMIT_COUNT && IsBeyondCount(skip)) return FALSE;
    d = skip;
  }
  // With a daily span of 3 from 1 June and a wanted date of 6 June, the walk goes 1, 4, 7 and
  // returns 7 June.
  while (d < date) {
    COleDateTime n;
    if (!GetNextOccurrence(d, n)) return FALSE;
    d = n;
  }
  first = d;
  return TRUE;
}

// Without an occurrence the result is a default-constructed date, so a caller that must tell the
// two apart should use GetFirstOccurrence and its return value.
COleDateTime CKitRecurrenceBaseRule::FirstOccurrenceFrom(const COleDateTime& date) const {
  COleDateTime d;
  return GetFirstOccurrence(date, d) ? d : COleDateTime();
}

COleDateTime CKitRecurrenceBaseRule::NextOccurrenceAfter(const COleDateTime& date) const {
  COleDateTime d;
  return GetNextOccurrence(date, d) ? d : COleDateTime();
}

BOOL CKitRecurrenceBaseRule::IsEqual(const CKitRecurrenceBaseRule& rule) const {
  if (this == &rule) return TRUE;
  // The ID and the class are compared first because neither is in the property lists. Lists of two
  // classes could match by chance, since the numbered properties mean different things in each.
  if (m_dwID != rule.m_dwID || GetRuntimeClass() != rule.GetRuntimeClass()) return FALSE;
  CKitAppointmentPropertyList a, b;
  GetProperties(a);
  rule.GetProperties(b);
  return a.IsEqual(b);
}

void CKitRecurrenceBaseRule::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The loading branch below reads in exactly this order, and derived classes append their
    // fields after it, so a change here makes existing archives unreadable.
    ar << m_dtDateStart << m_spanTimeStart << m_spanTimeFinish << m_dwLimitType << m_dtLimitDate << m_dwLimitCount;
    return;
  }
  COleDateTime dtStart = kitplanner::ReadDate(ar);
  COleDateTimeSpan spanStart = kitplanner::ReadSpan(ar);
  COleDateTimeSpan spanFinish = kitplanner::ReadSpan(ar);
  DWORD dwLimitType;
  ar >> dwLimitType;
  COleDateTime dtLimit = kitplanner::ReadDate(ar);
  DWORD dwLimitCount;
  ar >> dwLimitCount;
  // LIMIT_DATE is the highest limit type accepted; a new type with a larger value needs this bound
  // raised.
  CheckRange(dwLimitType <= LIMIT_DATE);
  // Times given the wrong way round are taken swapped.
  if (spanFinish < spanStart) std::swap(spanStart, spanFinish);
  m_dtDateStart = DateOnly(dtStart);
  // Goes through SetTime so that a loaded start is also reduced to a time of day.
  SetTime(spanStart, spanFinish);
  m_dwLimitType = dwLimitType;
  m_dtLimitDate = DateOnly(dtLimit);
  m_dwLimitCount = dwLimitCount;
}

// ---------------------------------------------------------------------------
// Daily

void CKitRecurrenceRuleDaily::GetProperties(CKitAppointmentPropertyList& props) const {
  CKitRecurrenceBaseRule::GetProperties(props);
  // The numbered properties are reused by every rule class: property 1 is the kind here but the
  // span in the weekly rule. A list is meaningful only to the class that filled it.
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(m_dwKind));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(m_dwSpan));
}

void CKitRecurrenceRuleDaily::SetProperties(const CKitAppointmentPropertyList& props) {
  CKitRecurrenceBaseRule::SetProperties(props);
  DWORD dw;
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_1, dw)) SetKind(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_2, dw)) SetSpan(dw);
}

// Kind 1 runs on weekdays, so a Saturday start moves 2 days and a Sunday start 1 day, both to
// Monday. The weekday is taken once, before either shift, so at most one applies.
void CKitRecurrenceRuleDaily::AdjustStartDate() {
  if (m_dwKind != 1) return;
  int dow = m_dtDateStart.GetDayOfWeek();
  if (dow == 1) AddDays(m_dtDateStart, 1, m_dtDateStart);
  if (dow == 7) AddDays(m_dtDateStart, 2, m_dtDateStart);
}

// Kind 0 steps by the span. Otherwise the next day is taken and a weekend is jumped: Friday gives
// Saturday, then 2 more days give Monday.
BOOL CKitRecurrenceRuleDaily::NextCandidate(const COleDateTime& date, COleDateTime& next) const {
  if (m_dwKind == 0) return AddDays(DateOnly(date), m_dwSpan, next);
  if (!AddDays(DateOnly(date), 1, next)) return FALSE;
  int dow = next.GetDayOfWeek();
  if (dow == 1) return AddDays(next, 1, next);
  if (dow == 7) return AddDays(next, 2, next);
  return TRUE;
}

BOOL CKitRecurrenceRuleDaily::SkipTowards(const COleDateTime& date, COleDateTime& skip) const {
  LONG n = WholeDays(DateOnly(date) - m_dtDateStart);
  // The weekday skip below lands 7 to 13 days before the date, so 14 days of distance keep it
  // after the start.
  if (n < 14) return FALSE;
  // Rounds down to a multiple of the span: 20 days with a span of 3 gives day 18. With a span of
  // 30 it gives day 0, the start itself, which the caller rejects.
  if (m_dwKind == 0) return AddDays(m_dtDateStart, static_cast<double>(n - n % static_cast<LONG>(m_dwSpan)), skip);
  // The Monday of the week before: a weekday, and never after the date.
  return AddDays(MondayOf(DateOnly(date)), -7, skip);
}

BOOL CKitRecurrenceRuleDaily::IsBeyondCount(const COleDateTime& candidate) const {
  if (m_dwKind == 0) {
    // Occurrences fall on days 0, span, 2 * span and so on: a count of 10 with a span of 3 ends on
    // day 27, and day 30 is the first beyond. The product is a double because it can exceed a
    // DWORD.
    double limit = static_cast<double>(m_dwLimitCount) * m_dwSpan;
    return WholeDays(candidate - m_dtDateStart) >= limit;
  }
  COleDateTime w = MondayOf(m_dtDateStart);
  // Counts the days including both ends, less 2 for each weekend crossed since the Monday of the
  // start week. From Wednesday 1 May 2024 to Monday 6 May that is 6 - 2 = 4 occurrences.
  long long n = static_cast<long long>(WholeDays(candidate - m_dtDateStart)) + 1 -
                2LL * (WholeDays(candidate - w) / 7);
  return n > static_cast<long long>(m_dwLimitCount);
}

void CKitRecurrenceRuleDaily::Serialize(CArchive& ar) {
  CKitRecurrenceBaseRule::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dwKind << m_dwSpan;
    return;
  }
  DWORD dwKind, dwSpan;
  ar >> dwKind >> dwSpan;
  // A span of 0 would make each candidate equal to the date before it.
  CheckRange(dwKind <= 1 && dwSpan != 0);
  m_dwKind = dwKind;
  m_dwSpan = dwSpan;
}

// ---------------------------------------------------------------------------
// Weekly

void CKitRecurrenceRuleWeekly::SetDays(DWORD dwDays) {
  // The mask has Monday as 1 up to Sunday as 64. Refusing 0 also keeps the day count above zero,
  // which IsBeyondCount divides by.
  if (dwDays == 0 || dwDays > 127 || dwDays == m_dwDays) return;
  m_dwDays = dwDays;
  m_dwFirstDay = 0;
  m_dwLastDay = 0;
  m_dwDayCount = 0;
  // Derives the first day, last day and number of days from the mask: 5, Monday and Wednesday,
  // gives 1, 4 and 2. The mask must therefore change only together with these.
  for (DWORD flag = 1; flag <= 64; flag <<= 1) {
    if ((dwDays & flag) == 0) continue;
    if (m_dwFirstDay == 0) m_dwFirstDay = flag;
    m_dwLastDay = flag;
    ++m_dwDayCount;
  }
}

DWORD CKitRecurrenceRuleWeekly::GetNextDay(DWORD dwFlag) const {
  // Looks later in the same week only: with mask 5, Monday's flag 1 gives 4. The zero test stops a
  // flag of 0, which shifting would never carry past 64.
  for (DWORD flag = dwFlag << 1; flag != 0 && flag <= 64; flag <<= 1)
    if ((m_dwDays & flag) != 0) return flag;
  return 1;
}

// Gives the weekday numbering of COleDateTime, Sunday 1 to Saturday 7, or 0 when the value is not
// a single day flag.
int CKitRecurrenceRuleWeekly::DayFlagToDayOfWeek(DWORD dwFlag) {
  switch (dwFlag) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 8: return 5;
    case 16: return 6;
    case 32: return 7;
    case 64: return 1;
    default: return 0;
  }
}

DWORD CKitRecurrenceRuleWeekly::DayOfWeekToDayFlag(int nDayOfWeek) {
  switch (nDayOfWeek) {
    case 1: return 64;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    case 6: return 16;
    case 7: return 32;
    // Monday, day 2, is answered here, as is a number outside 1 to 7, so the result is always one
    // day flag.
    default: return 1;
  }
}

namespace {
// Monday 1 .. Sunday 7 of a day flag.
int FlagIndex(DWORD dwFlag) {
  int n = CKitRecurrenceRuleWeekly::DayFlagToDayOfWeek(dwFlag) - 1;
  return n == 0 ? 7 : n;
}
}  // namespace

void CKitRecurrenceRuleWeekly::GetProperties(CKitAppointmentPropertyList& props) const {
  CKitRecurrenceBaseRule::GetProperties(props);
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(m_dwSpan));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(m_dwDays));
}

void CKitRecurrenceRuleWeekly::SetProperties(const CKitAppointmentPropertyList& props) {
  CKitRecurrenceBaseRule::SetProperties(props);
  DWORD dw;
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_1, dw)) SetSpan(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_2, dw)) SetDays(dw);
}

void CKitRecurrenceRuleWeekly::AdjustStartDate() {
  int s = MondayIndex(m_dtDateStart);
  int f = FlagIndex(m_dwFirstDay);
  if (s == f) return;
  // The start moves forward to the first day of the mask, even when its own day is in the mask.
  // With Monday and Wednesday, a start on Wednesday 1 May 2024 moves 1 - 3 + 7 = 5 days to Monday
  // 6 May.
  int d = f - s;
  if (d < 0) d += 7;
  AddDays(m_dtDateStart, d, m_dtDateStart);
}

BOOL CKitRecurrenceRuleWeekly::NextCandidate(const COleDateTime& date, COleDateTime& next) const {
  int s = MondayIndex(date);
  // After the last day of a week the span counts whole weeks from that week's Monday. With mask 5
  // and a span of 2, Wednesday 8 May 2024 goes back to 6 May, then 14 days on to 20 May.
  if (s == FlagIndex(m_dwLastDay))
    return AddDays(MondayOf(date), static_cast<double>(m_dwSpan) * 7 + FlagIndex(m_dwFirstDay) - 1, next);
  int n = FlagIndex(GetNextDay(DayOfWeekToDayFlag(date.GetDayOfWeek())));
  int d = n - s;
  if (d < 0) d += 7;
  return AddDays(DateOnly(date), d, next);
}

BOOL CKitRecurrenceRuleWeekly::SkipTowards(const COleDateTime& date, COleDateTime& skip) const {
  // Only from an adjusted start do the pattern weeks keep their span.
  if (MondayIndex(m_dtDateStart) != FlagIndex(m_dwFirstDay)) return FALSE;
  COleDateTime first = MondayOf(m_dtDateStart);
  LONG weeks = WholeDays(MondayOf(DateOnly(date)) - first) / 7;
  if (weeks < 2) return FALSE;
  // The first day of the mask in the last week of the pattern before the
  // date's week.
  LONG k = (weeks - 1) / static_cast<LONG>(m_dwSpan);
  // For a start on Monday 6 May 2024, a span of 2 and a date 5 weeks later, k is (5 - 1) / 2 = 2
  // and the skip is 4 weeks on, 3 June. Using weeks - 1 keeps it before the date's week.
  return AddDays(first, static_cast<double>(k) * 7 * m_dwSpan + FlagIndex(m_dwFirstDay) - 1, skip);
}

BOOL CKitRecurrenceRuleWeekly::IsBeyondCount(const COleDateTime& candidate) const {
  DWORD r = m_dwLimitCount % m_dwDayCount;
  DWORD q = m_dwLimitCount / m_dwDayCount;
  // The count is split into q full weeks of the pattern and r days of the next, and total is the
  // day offset from the start week's Monday where the allowed occurrences end. With mask 5, a span
  // of 1 and a count of 3, total is 7 + 1 = 8: Monday at offset 7 is allowed, Wednesday at 9 is
  // not.
  double total = static_cast<double>(q) * 7 * m_dwSpan;
  if (r > 0) {
    DWORD walked = 0, found = 0;
    for (DWORD flag = 1; flag <= 64; flag <<= 1) {
      ++walked;
      if ((m_dwDays & flag) != 0 && ++found == r) break;
    }
    total += walked;
  }
  return WholeDays(candidate - MondayOf(m_dtDateStart)) >= total;
}

void CKitRecurrenceRuleWeekly::Serialize(CArchive& ar) {
  CKitRecurrenceBaseRule::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dwSpan << m_dwDays;
    return;
  }
  DWORD dwSpan, dwDays;
  ar >> dwSpan >> dwDays;
  CheckRange(dwSpan != 0 && dwDays != 0 && dwDays <= 127);
  m_dwSpan = dwSpan;
  // Set through SetDays so that the first day, last day and day count follow the loaded mask.
  SetDays(dwDays);
}

// ---------------------------------------------------------------------------
// Monthly

void CKitRecurrenceRuleMonthly::GetProperties(CKitAppointmentPropertyList& props) const {
  CKitRecurrenceBaseRule::GetProperties(props);
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(m_dwKind));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(m_dwDay));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_3, new CKitAppointmentProperty(m_dwSpan));
}

void CKitRecurrenceRuleMonthly::SetProperties(const CKitAppointmentPropertyList& props) {
  CKitRecurrenceBaseRule::SetProperties(props);
  DWORD dw;
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_1, dw)) SetKind(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_2, dw)) SetDay(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_3, dw)) SetSpan(dw);
}

void CKitRecurrenceRuleMonthly::AdjustStartDate() {
  // Kind 1 is a single occurrence on the start date.
  if (m_dwKind != 0) return;
  // The month is kept and the day is clamped to it, so day 31 with a start in April gives the
  // 30th.
  MakeDate(m_dtDateStart.GetYear(), m_dtDateStart.GetMonth(), static_cast<int>(m_dwDay), m_dtDateStart);
}

BOOL CKitRecurrenceRuleMonthly::NextCandidate(const COleDateTime& date, COleDateTime& next) const {
  if (m_dwKind != 0) return FALSE;
  // Months are counted from 0 so that division carries the year: November is 10, a span of 3 makes
  // 13, which is February of the next year. The day comes from the rule and not from the date, so
  // 31 January, 29 February and 31 March follow one another without sticking at 29.
  long long m = static_cast<long long>(date.GetMonth()) - 1 + m_dwSpan;
  return MakeDate(date.GetYear() + m / 12, static_cast<int>(m % 12) + 1, static_cast<int>(m_dwDay), next);
}

BOOL CKitRecurrenceRuleMonthly::IsBeyondCount(const COleDateTime& candidate) const {
  // Gives the occurrence's number, counting the start as 1: from January to May with a span of 2
  // it is (4 + 2) / 2 = 3, which is beyond a count of 2.
  long long n = (candidate.GetMonth() + 12LL * (candidate.GetYear() - m_dtDateStart.GetYear()) + m_dwSpan -
                 m_dtDateStart.GetMonth()) /
                static_cast<long long>(m_dwSpan);
  return n > static_cast<long long>(m_dwLimitCount);
}

void CKitRecurrenceRuleMonthly::Serialize(CArchive& ar) {
  CKitRecurrenceBaseRule::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dwKind << m_dwDay << m_dwSpan;
    return;
  }
  DWORD dwKind, dwDay, dwSpan;
  ar >> dwKind >> dwDay >> dwSpan;
  // Days 29 to 31 are valid in any rule because MakeDate shortens them to fit the month.
  CheckRange(dwKind <= 1 && dwDay >= 1 && dwDay <= 31 && dwSpan != 0);
  m_dwKind = dwKind;
  m_dwDay = dwDay;
  m_dwSpan = dwSpan;
}

// ---------------------------------------------------------------------------
// Yearly

void CKitRecurrenceRuleYearly::GetProperties(CKitAppointmentPropertyList& props) const {
  CKitRecurrenceBaseRule::GetProperties(props);
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_1, new CKitAppointmentProperty(m_dwKind));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_2, new CKitAppointmentProperty(m_dwMonth));
  props.Add(KIT_RECURRENCE_RULE_PROPERTY_3, new CKitAppointmentProperty(m_dwDay));
}

void CKitRecurrenceRuleYearly::SetProperties(const CKitAppointmentPropertyList& props) {
  CKitRecurrenceBaseRule::SetProperties(props);
  DWORD dw;
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_1, dw)) SetKind(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_2, dw)) SetMonth(dw);
  if (GetNumber(props, KIT_RECURRENCE_RULE_PROPERTY_3, dw)) SetDay(dw);
}

void CKitRecurrenceRuleYearly::AdjustStartDate() {
  if (m_dwKind != 0) return;
  COleDateTime d;
  if (!MakeDate(m_dtDateStart.GetYear(), static_cast<int>(m_dwMonth), static_cast<int>(m_dwDay), d)) return;
  // Takes the first matching date on or after the start: for 3 March and a start of 10 May 2024
  // that is 3 March 2025. If next year is out of range, the start stays as it was.
  if (d < m_dtDateStart &&
      !MakeDate(m_dtDateStart.GetYear() + 1LL, static_cast<int>(m_dwMonth), static_cast<int>(m_dwDay), d))
    return;
  m_dtDateStart = d;
}

BOOL CKitRecurrenceRuleYearly::NextCandidate(const COleDateTime& date, COleDateTime& next) const {
  if (m_dwKind != 0) return FALSE;
  // Built from the rule's own day, so a 29 February rule falls on the 28th in common years and
  // returns to the 29th in leap years.
  return MakeDate(date.GetYear() + 1LL, static_cast<int>(m_dwMonth), static_cast<int>(m_dwDay), next);
}

BOOL CKitRecurrenceRuleYearly::IsBeyondCount(const COleDateTime& candidate) const {
  // The start year counts as 1, so 2026 is the third occurrence of a rule that starts in 2024.
  long long n = static_cast<long long>(candidate.GetYear()) - m_dtDateStart.GetYear() + 1;
  return n > static_cast<long long>(m_dwLimitCount);
}

void CKitRecurrenceRuleYearly::Serialize(CArchive& ar) {
  CKitRecurrenceBaseRule::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dwKind << m_dwMonth << m_dwDay;
    return;
  }
  DWORD dwKind, dwMonth, dwDay;
  ar >> dwKind >> dwMonth >> dwDay;
  CheckRange(dwKind <= 1 && dwMonth >= 1 && dwMonth <= 12 && dwDay >= 1 && dwDay <= 31);
  m_dwKind = dwKind;
  m_dwMonth = dwMonth;
  m_dwDay = dwDay;
}

// ---------------------------------------------------------------------------
// Registrator

CKitRecurrenceRuleRegistrator& CKitRecurrenceRuleRegistrator::Get() {
  // Created on the first call, so it can be used from the initialisers of other static objects.
  static CKitRecurrenceRuleRegistrator s_registrator;
  return s_registrator;
}

DWORD CKitRecurrenceRuleRegistrator::Register(CRuntimeClass* pClass) {
  // CreateRule casts without checking, so the base class and the ability to create objects are
  // established here. The ID returned is the position counted from 1, and 0 means refused.
  // Registering a class twice gives it two IDs.
  if (pClass == nullptr || !pClass->IsDerivedFrom(RUNTIME_CLASS(CKitRecurrenceBaseRule)) ||
      pClass->m_pfnCreateObject == nullptr)
    return 0;
  m_Classes.push_back(pClass);
  return GetCount();
}

BOOL CKitRecurrenceRuleRegistrator::Unregister(DWORD dwID) {
  if (dwID == 0 || dwID > GetCount()) return FALSE;
  // IDs are positions, so removing one moves later classes down: after removing 2 of 3, the old 3
  // is 2. Rules already created keep the ID they were given.
  m_Classes.erase(m_Classes.begin() + (dwID - 1));
  return TRUE;
}

// The caller owns the new rule, which carries the ID it was made from. An unknown ID gives
// nullptr.
CKitRecurrenceBaseRule* CKitRecurrenceRuleRegistrator::CreateRule(DWORD dwID) const {
  if (dwID == 0 || dwID > GetCount()) return nullptr;
  auto* pRule = static_cast<CKitRecurrenceBaseRule*>(m_Classes[dwID - 1]->CreateObject());
  if (pRule != nullptr) pRule->SetID(dwID);
  return pRule;
}

DWORD CKitRecurrenceRuleRegistrator::GetRuleIDs(CArray<DWORD, DWORD>& ids) const {
  ids.RemoveAll();
  for (DWORD i = 1; i <= GetCount(); ++i) ids.Add(i);
  return GetCount();
}
