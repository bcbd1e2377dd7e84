// Layout steps that the day views and the day print share: on screen and on
// paper they differ only in where an appointment's rectangle is kept (its
// drawing or its printed pieces) and in the scale of their gaps.
#pragma once

#include <functional>
#include <vector>

#include "kitappointment.h"

namespace kitplanner {

using GetRect = std::function<CRect(CKitAppointment*, const COleDateTime&)>;
using SetRect = std::function<void(CKitAppointment*, const CRect&, const COleDateTime&)>;

// The most all-day or multi-day appointments that share one of nDays days
// from dtFirst (at least 1).
int CountAllDayRows(const std::vector<CKitAppointment*>& apps, const COleDateTime& dtFirst, int nDays);

// Puts the overlapping boxes of one day side by side: columns of equal
// width, each box reaching right over free columns up to the first that
// holds an overlapping box (less nGap), or keeping its right edge.
void ArrangeColumns(const std::vector<CKitAppointment*>& dayList, const COleDateTime& date, const CRect& day, int nGap,
                    const GetRect& get, const SetRect& set);

// Long appointments each sit in the first row (rows nStep apart) that they
// share with no earlier one. first gives an appointment's first piece, move
// stores a new top and bottom for all its pieces.
void StackLongRows(const std::vector<CKitAppointment*>& longs, int nStep, const std::function<CRect(CKitAppointment*)>& first,
                   const std::function<void(CKitAppointment*, const CRect&)>& move);

}  // namespace kitplanner
