// Calendar date helpers shared with the planner's recurrence rules.
#include "kitcontrols.h"

int CKitCalendar::GetDaysInMonth(int nMonth, int nYear) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (nMonth < 1 || nMonth > 12) return 31;
  if (nMonth == 2 && nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0)) return 29;
  return kDays[nMonth - 1];
}
