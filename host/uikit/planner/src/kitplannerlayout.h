// Layout steps that the day views and the day print share: on screen and on
// paper they differ only in where an appointment's rectangle is kept (its
// drawing or its printed pieces) and in the scale of their gaps.
#pragma once

#include <functional>
#include <vector>

#include "kitappointment.h"
#include "kitplannerview.h"

namespace kitplanner {

using GetRect = std::function<CRect(CKitAppointment*, const COleDateTime&)>;
using SetRect = std::function<void(CKitAppointment*, const CRect&, const COleDateTime&)>;

// The most all-day or multi-day appointments that share one of nDays days
// from dtFirst (at least 1).
int CountAllDayRows(const std::vector<CKitAppointment*>& apps, const COleDateTime& dtFirst, int nDays);

// The box of a timed appointment in a day column: whole rows of the time
// scale from its start's row to its finish's (one row when it has no
// length); on the day it starts across midnight it runs to the day's end,
// on the next day from the grid's top. nInset lifts the box onto the line
// above its row, nRightGap keeps the column's right edge free.
CRect TimedBox(const CKitAppointment* a, const COleDateTime& date, const CRect& day, int nRowHeight, int nStepMinutes,
               int nInset, int nRightGap);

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

// The seven day cells of a week page: two columns of three cells, the
// Saturday cell split into Saturday above Sunday; the week starts on
// nFirstDay (0 Sunday .. 6 Saturday, Sunday taken as Monday). gap is the
// space between cells.
void WeekCells(const CRect& rect, int nFirstDay, const CSize& gap, CArray<CRect, CRect&>& cells);

// The day cells of whole weeks: a row per week, seven columns or six with
// Saturday above Sunday in one cell; nFirstDay as the planner keeps it.
void MonthCells(const CRect& rect, int nWeeks, BOOL bWeekendInOneCell, int nFirstDay, const CSize& gap,
                CArray<CRect, CRect&>& cells);

}  // namespace kitplanner
