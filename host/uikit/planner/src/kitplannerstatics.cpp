// The planner's shared date, order and time-text helpers.
#include <cmath>
#include <cstring>

#include "kitappointment.h"
#include "kitplanner.h"

// Supplies the planner views with date arithmetic, the order in which appointments are listed, and
// time texts built from the user's locale settings. The functions read no view state: what they
// need comes in as arguments or from the locale. The day test decides which appointments belong to
// a shown day, and the sort puts an array of them in the order of the comparison function. That
// order rests on start, length and description, so an appointment whose interval changes has to be
// sorted again.
COleDateTime CKitPlannerView::GetFirstWeekDay(const COleDateTime& date, int nFirstDay) {
  // Days count from 1 for Sunday. With nFirstDay 2 (Monday), a Wednesday gives (4 - 2 + 7) % 7 = 2
  // days back and a Sunday (1 - 2 + 7) % 7 = 6; the 7 keeps the left side from going negative.
  int n = (date.GetDayOfWeek() - nFirstDay + 7) % 7;
  return date - COleDateTimeSpan(n, 0, 0, 0);
}

BOOL CKitPlannerView::IsSameDay(const COleDateTime& d1, const COleDateTime& d2) {
  return d1.GetYear() == d2.GetYear() && d1.GetDayOfYear() == d2.GetDayOfYear();
}

BOOL CKitPlannerView::IsAppointmentInDate(const CKitAppointment* pApp, const COleDateTime& date) {
  if (pApp == nullptr) return FALSE;
  // Views and prints ask this for every appointment and every shown day:
  // from 30 December 1899 on, a date's day is the whole part of its value
  // (rounded to the second as the date's fields are), with no conversion.
  const double x = date.m_dt, xs = pApp->GetStart().m_dt, xf = pApp->GetFinish().m_dt;
  // Negative values must take the slow path: there the fraction counts forward from the day, so
  // -1.25 is 06:00 on 29 December 1899, while floor would give -2, the day before.
  if (x >= 0 && xs >= 0 && xf >= 0) {
    constexpr double kHalfSecond = 0.5 / 86400.0;
    const double d = std::floor(x + kHalfSecond), s = std::floor(xs + kHalfSecond);
    if (pApp->IsAllDay()) return s <= d && d <= std::floor(xf + kHalfSecond);
    // A timed finish is exclusive: one from Monday 22:00 to Tuesday 00:00 is not on Tuesday. The
    // second test keeps an appointment that both starts and finishes at midnight, which the first
    // would drop from its only day.
    return (s <= d && d < xf) || (s == d && d == xf);
  }
  COleDateTime d = kitplanner::DateOnly(date);
  COleDateTime s = kitplanner::DateOnly(pApp->GetStart());
  if (pApp->IsAllDay()) return s <= d && d <= kitplanner::DateOnly(pApp->GetFinish());
  const COleDateTime& f = pApp->GetFinish();
  return (s <= d && d < f) || (s == d && d == f);
}

namespace {
int Sign(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int CompareNoCase(const CString& a, const CString& b) {
  int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
  for (int i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Fold(a[i])), y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return Sign(a.GetLength() - b.GetLength());
}
int CompareCase(const CString& a, const CString& b) {
  int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
  int c = n == 0 ? 0 : std::memcmp(a.GetString(), b.GetString(), n);
  // memcmp promises only a sign, while SortAppointments tests for exactly -1, so the result is
  // reduced to -1, 0 or 1.
  return c != 0 ? Sign(c) : Sign(a.GetLength() - b.GetLength());
}
}  // namespace

int CKitPlannerView::CompareAppointments(const CKitAppointment* a, const CKitAppointment* b) {
  if (a == b) return 0;
  BOOL bLongA = a->IsAllDay() || a->IsMultiDay();
  BOOL bLongB = b->IsAllDay() || b->IsMultiDay();
  // Within one day all-day and multi-day appointments come first, even before an earlier timed
  // one. After that the earlier start wins, then the longer duration, then the description.
  if (IsSameDay(a->GetStart(), b->GetStart()) && bLongA != bLongB) return bLongA ? -1 : 1;
  if (a->GetStart() < b->GetStart()) return -1;
  if (b->GetStart() < a->GetStart()) return 1;
  COleDateTimeSpan da = a->GetDuration(), db = b->GetDuration();
  if (da > db) return -1;
  if (da < db) return 1;
  const CString& sa = a->GetDescription();
  const CString& sb = b->GetDescription();
  if (!sa.IsEmpty() && !sb.IsEmpty() && Fold(sa[0]) == Fold(sb[0])) return CompareCase(sa, sb);
  return CompareNoCase(sa, sb);
}

void CKitPlannerView::SortAppointments(CKitAppointment** a, int nCount) {
  if (a == nullptr || nCount < 2) return;
  // Without recursion or allocation: the larger part is pushed and the
  // smaller one sorted at once, so the stacks stay logarithmic.
  int lbStack[2048], ubStack[2048];
  int sp = 0;
  lbStack[sp] = 0;
  ubStack[sp] = nCount - 1;
  ++sp;
  while (sp > 0) {
    --sp;
    int lb = lbStack[sp], ub = ubStack[sp];
    while (lb < ub) {
      int m = (lb + ub) >> 1;
      CKitAppointment* pivot = a[m];
      int i = lb, j = ub;
      do {
        while (CompareAppointments(a[i], pivot) == -1) ++i;
        while (CompareAppointments(pivot, a[j]) == -1) --j;
        if (i <= j) {
          if (i < j) std::swap(a[i], a[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      // With bounds 0 to 9 the middle is 4: if i ends at 3, part 3 to 9 is pushed and 0 to j goes
      // on at once.
      if (i < m) {
        if (i < ub) {
          lbStack[sp] = i;
          ubStack[sp] = ub;
          ++sp;
        }
        ub = j;
      } else {
        if (j > lb) {
          lbStack[sp] = lb;
          ubStack[sp] = j;
          ++sp;
        }
        lb = i;
      }
    }
  }
}

int CKitPlannerView::GetTimeStepMinutes(int nStep) {
  static const int kSteps[7] = {60, 30, 20, 15, 10, 6, 5};
  return (nStep >= 0 && nStep < 7) ? kSteps[nStep] : 60;
}

BOOL CKitPlannerView::Is24HourTime() {
  char buf[10] = {};
  GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_ITIME, buf, 10);
  return buf[0] == '1';
}

CString CKitPlannerView::GetTimeDesignator(BOOL bAM) {
  char buf[10] = {};
  GetLocaleInfo(LOCALE_USER_DEFAULT, bAM ? LOCALE_S1159 : LOCALE_S2359, buf, 10);
  return CString(buf);
}

int CKitPlannerView::RoundToInt(double x) {
  // Halves round upwards, also below zero: 2.5 gives 3, and -2.5 gives -2.
  double r = x - std::trunc(x - 0.5);
  return static_cast<int>(r >= 0.5 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

CString CKitPlannerView::FormatTime(const COleDateTime& time, DWORD dwFlags, BOOL bSystemFormat) {
  SYSTEMTIME st = {};
  time.GetAsSystemTime(st);
  CString strFormat;
  if (!bSystemFormat) {
    auto info = [](DWORD type) {
      char buf[80] = {};
      GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, 80);
      return CString(buf);
    };
    BOOL b24 = (dwFlags & TIME_FORCE24HOURFORMAT) != 0 || info(LOCALE_ITIME).Left(1) == "1";
    CString strHour = b24 ? "H" : "h";
    if (info(LOCALE_ITLZERO).Left(1) == "1") strHour += strHour;
    // Quotes make the separator literal text in the format picture, so its characters are not read
    // as format letters.
    CString strSep = "'" + info(LOCALE_STIME) + "'";
    strFormat = strHour;
    if ((dwFlags & TIME_NOMINUTESORSECONDS) == 0) {
      strFormat += strSep + "mm";
      if ((dwFlags & TIME_NOSECONDS) == 0) strFormat += strSep + "ss";
    }
    if (!b24) {
      CString strMark = "'" + GetTimeDesignator(time.GetHour() <= 11) + "'";
      CString strPos = info(LOCALE_ITIMEMARKPOSN);
      if (strPos.Left(1) == "0")
        strFormat += strMark;
      else if (strPos.Left(1) == "1")
        strFormat = strMark + strFormat;
    }
  }
  char buf[260] = {};
  GetTimeFormat(LOCALE_USER_DEFAULT, dwFlags, &st, bSystemFormat ? nullptr : strFormat.GetString(), buf, 260);
  return CString(buf);
}
