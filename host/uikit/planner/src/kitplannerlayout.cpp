// Layout steps shared by the day views and the day print.
#include "kitplannerlayout.h"

#include <algorithm>

#include "kitplannerview.h"

namespace kitplanner {

int CountAllDayRows(const std::vector<CKitAppointment*>& apps, const COleDateTime& dtFirst, int nDays) {
  std::vector<int> counters(static_cast<size_t>(std::max(nDays, 1)), 0);
  const COleDateTimeSpan oneDay(1, 0, 0, 0);
  for (const CKitAppointment* p : apps) {
    if (p == nullptr || !(p->IsAllDay() || p->IsMultiDay())) continue;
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
    const LONG nLen = static_cast<LONG>((f - s).GetTotalDays() + 0.5 / 86400.0);
    for (LONG i = std::max<LONG>(nFirst, 0); i < nFirst + nLen && i < nDays; ++i) counters[static_cast<size_t>(i)]++;
  }
  int nRows = 1;
  for (int c : counters) nRows = std::max(nRows, c);
  return nRows;
}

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
        k = 0;
      } else {
        ++k;
      }
    }
  }
}

}  // namespace kitplanner
