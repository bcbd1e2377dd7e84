// Layout steps shared by the day views and the day print.
#include "kitplannerlayout.h"

#include <algorithm>

#include "kitplannerview.h"

namespace kitplanner {

// The answer is the largest number of all-day and multi-day appointments that share one day, and
// at least 1, so the band keeps a row when it is empty.
int CountAllDayRows(const std::vector<CKitAppointment*>& apps, const COleDateTime& dtFirst, int nDays) {
  std::vector<int> counters(static_cast<size_t>(std::max(nDays, 1)), 0);
  const COleDateTimeSpan oneDay(1, 0, 0, 0);
  for (const CKitAppointment* p : apps) {
    if (p == nullptr || !(p->IsAllDay() || p->IsMultiDay())) continue;
    // For a single day the dates are not looked at: the caller must pass only appointments of that
    // day.
    if (nDays < 2) {
      counters[0]++;
      continue;
    }
    COleDateTime s = DateOnly(p->GetStart());
    COleDateTime f = p->GetFinish();
    if (p->IsAllDay())
      f += oneDay;
    else if (f.GetHour() != 0 || f.GetMinute() != 0)
      f = DateOnly(f) + oneDay;
    if (s < dtFirst) s = dtFirst;
    const LONG nFirst = WholeDays(s - dtFirst);
    // Half a second is added before the cut to whole days, so a difference stored as 2.9999999
    // still counts as 3.
    const LONG nLen = static_cast<LONG>((f - s).GetTotalDays() + 0.5 / 86400.0);
    for (LONG i = std::max<LONG>(nFirst, 0); i < nFirst + nLen && i < nDays; ++i) counters[static_cast<size_t>(i)]++;
  }
  int nRows = 1;
  for (int c : counters) nRows = std::max(nRows, c);
  return nRows;
}

CRect TimedBox(const CKitAppointment* a, const COleDateTime& d, const CRect& day, int R, int M, int nInset,
               int nRightGap) {
  auto minuteOfDay = [](const COleDateTime& t) { return t.GetHour() * 60 + t.GetMinute(); };
  CRect r = day;
  // The start is rounded down to a slot and the finish below rounded up. With M = 30 and R = 20,
  // 10:40 to 11:10 gives 640 / 30 = 21 and 699 / 30 = 23, so the box runs from 420 to 460, two
  // rows.
  r.top = day.top - nInset + (minuteOfDay(a->GetStart()) / M) * R;
  r.right = day.right - nRightGap;
  if (a->GetStart() == a->GetFinish()) {
    r.bottom = r.top + R;
    return r;
  }
  int fm = minuteOfDay(a->GetFinish());
  // An appointment over midnight is cut per day: 23:00 to 1:00 runs to the end on its first day
  // and from the top on the next.
  if (!CKitPlannerView::IsSameDay(a->GetStart(), a->GetFinish())) {
    if (CKitPlannerView::IsSameDay(a->GetStart(), d))
      fm = 1440;
    else
      r.top = day.top - nInset;
  }
  r.bottom = day.top - nInset + ((fm + M - 1) / M) * R;
  return r;
}

// The first round moves colliding appointments into further columns, the second sets the left
// edges, the third the right ones. Each round reads what the one before stored, so get must return
// what set was given.
void ArrangeColumns(const std::vector<CKitAppointment*>& dayList, const COleDateTime& d, const CRect& day, int nGap,
                    const GetRect& get, const SetRect& set) {
  if (dayList.size() < 2) return;
  std::vector<std::vector<CKitAppointment*>> columns;
  columns.push_back(dayList);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].empty()) continue;
    CKitAppointment* prev = columns[c][0];
    for (size_t j = 1; j < columns[c].size();) {
      CKitAppointment* a = columns[c][j];
      CRect x;
      // Only the last appointment kept in the column is compared, so the list should come in order
      // of time. After the erase j already points to the next one.
      if (x.IntersectRect(get(a, d), get(prev, d))) {
        if (c + 1 == columns.size()) columns.emplace_back();
        columns[c + 1].push_back(a);
        columns[c].erase(columns[c].begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        prev = a;
        ++j;
      }
    }
  }
  const int k = static_cast<int>(columns.size());
  if (k < 2) return;
  const int w = day.Width() / k;
  for (int c = 0; c < k; ++c)
    for (CKitAppointment* a : columns[static_cast<size_t>(c)]) {
      CRect r = get(a, d);
      r.left = day.left + c * w;
      set(a, r, d);
    }
  for (int c = 0; c < k; ++c)
    for (CKitAppointment* a : columns[static_cast<size_t>(c)])
      for (int c2 = c + 1; c2 < k; ++c2) {
        BOOL bMeets = FALSE;
        for (CKitAppointment* b : columns[static_cast<size_t>(c2)]) {
          CRect x;
          if (x.IntersectRect(get(a, d), get(b, d))) {
            bMeets = TRUE;
            break;
          }
        }
        if (bMeets) {
          CRect r = get(a, d);
          // The nearest column it meets decides: once narrowed, the box no longer reaches later
          // columns. At a width of 300 with three columns and a gap of 2, a box in the first that
          // meets only the third ends at 198.
          r.right = day.left + c2 * w - nGap;
          set(a, r, d);
        }
      }
}

void StackLongRows(const std::vector<CKitAppointment*>& longs, int nStep,
                   const std::function<CRect(CKitAppointment*)>& first,
                   const std::function<void(CKitAppointment*, const CRect&)>& move) {
  for (size_t i = 1; i < longs.size(); ++i) {
    CRect ra = first(longs[i]);
    for (size_t k = 0; k < i;) {
      const CRect rb = first(longs[k]);
      CRect x;
      if (x.IntersectRect(ra, rb)) {
        ra.top = rb.top + nStep;
        ra.bottom = rb.bottom + nStep;
        move(longs[i], ra);
        // The new place may hit a row already passed, so the check starts over. With a step of 20,
        // three equal boxes at 0 end up at 0, 20 and 40. The step must clear a box's height, or
        // the loop would not end.
        k = 0;
      } else {
        ++k;
      }
    }
  }
}

// Two columns of three cells, one of them halved for the weekend, give seven cells in day order,
// appended to the array. The halved one is number 6 - f: the last for a week that starts on Monday
// (1).
void WeekCells(const CRect& P, int nFirstDay, const CSize& gap, CArray<CRect, CRect&>& cells) {
  const int w = P.Width() / 2, h = P.Height() / 3;
  const int f = nFirstDay == 0 ? 1 : nFirstDay;
  CRect r(P.left, P.top, P.left + w, P.top + h);
  for (int i = 0; i < 6; ++i) {
    // Ends the left column exactly at the bottom of P, whatever division and gaps add up to.
    if (i == 2) r.bottom = P.bottom;
    if (i == 3) r = CRect(P.left + w + gap.cx, P.top, P.right, P.top + h);
    if (i == 6 - f) {
      CRect upper(r.left, r.top, r.right, r.top + r.Height() / 2);
      CRect lower(r.left, upper.bottom + gap.cy, r.right, r.bottom);
      cells.Add(upper);
      cells.Add(lower);
    } else {
      cells.Add(r);
    }
    r.OffsetRect(0, h + gap.cy);
  }
}

void MonthCells(const CRect& P, int nWeeks, BOOL bWeekendInOneCell, int nFirstDay, const CSize& gap,
                CArray<CRect, CRect&>& cells) {
  if (nWeeks <= 0) return;
  const int columns = bWeekendInOneCell ? 6 : 7;
  const int w = CKitPlannerView::RoundToInt(static_cast<double>(P.Width()) / columns) - gap.cx;
  const int h = CKitPlannerView::RoundToInt(static_cast<double>(P.Height()) / nWeeks) - gap.cy;
  // In the shared cell Sunday has to follow Saturday, so a week from Sunday starts on Monday
  // instead.
  const int fd = (bWeekendInOneCell && nFirstDay == 0) ? 1 : nFirstDay;
  for (int i = 0; i < nWeeks; ++i) {
    const int top = P.top + (h + gap.cy) * i;
    const int bottom = i == nWeeks - 1 ? P.bottom : top + h;
    int left = P.left;
    int satBottom = top;
    for (int j = 0; j < 7; ++j) {
      // Saturday comes out as -1 and Sunday as 0: with fd = 1 that is j = 5 and j = 6.
      const int e = fd + j - 7;
      CRect r(left, top, left + w, bottom);
      BOOL bSaturday = FALSE;
      if (bWeekendInOneCell && e == -1) {
        r.bottom = top + h / 2;
        if (j == 5) r.right = P.right;
        satBottom = r.bottom;
        bSaturday = TRUE;
      } else if (bWeekendInOneCell && e == 0) {
        // Sunday under Saturday, as wide as it.
        r.top = satBottom + gap.cy;
        r.bottom = bottom;
        if (j == 6) r.right = P.right;
      } else if (j == 6) {
        r.right = P.right;
      }
      cells.Add(r);
      // After a halved Saturday the column stays, so that Sunday lands below it.
      if (!bSaturday) left += w + gap.cx;
    }
  }
}

}  // namespace kitplanner
