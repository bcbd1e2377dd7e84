// The week and month views: ranges of whole weeks, cells, one row per
// appointment, captions, week-wise scrolling and keys.
#include <algorithm>
#include <vector>

#include "kitappointment.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kitplannerlayout.h"
#include "kitplannerviewmonth.h"
#include "kitplannerviewweek.h"

// Two calendar views show runs of whole weeks, with cell i of m_ViewRects standing for m_DateStart
// plus i days. Activation, date changes and scrolling set that range, layout then cuts the cells
// and gives each appointment a rectangle per day, and painting reads both. Scrolling and the
// arrow, Home and End keys go through helpers shared by the two views, which shift range, date and
// selection together. Drawing and appointment placement are skipped while the number of cells
// differs from the number of days, so a changed range needs a new layout before it shows.
IMPLEMENT_DYNCREATE(CKitPlannerViewWeek, CKitPlannerView)
IMPLEMENT_DYNCREATE(CKitPlannerViewMonth, CKitPlannerView)

using kitplanner::IsZeroDate;

namespace {
const COleDateTimeSpan kOneDay(1, 0, 0, 0);
COleDateTimeSpan Days(int n) { return COleDateTimeSpan(n, 0, 0, 0); }
COleDateTime EndOfDay(const COleDateTime& d) { return COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59); }
// An all-day appointment counts as long even when it covers a single day. The month view places
// long ones above the others and keeps them level from day to day.
bool IsLong(const CKitAppointment* p) { return p->IsAllDay() || p->IsMultiDay(); }

// Whole days on both ends, the direction kept.
void WholeDaySelection(COleDateTime& a, COleDateTime& b) {
  // Two times on the same day count as a forward selection even when a is the later one, so one
  // day always becomes 00:00:00 to 23:59:59. Backwards, from the 10th to the 8th, a becomes the
  // 10th at 23:59:59 and b the 8th at 00:00:00: both end days are covered whole and a stays the
  // later one.
  if (a < b || CKitPlannerView::IsSameDay(a, b)) {
    a = CKitPlannerView::DayOf(a);
    b = EndOfDay(b);
  } else {
    b = CKitPlannerView::DayOf(b);
    a = EndOfDay(a);
  }
}

// The scroll codes of the week-wise views: the new position, unclamped.
bool NewWeekPosition(UINT nSBCode, UINT nPos, int nOld, int nPage, int nMax, int& nNew) {
  // Positions count weeks, not pixels. nNew is written only when TRUE is returned, so the caller
  // has to give it a value first.
  switch (nSBCode) {
    case SB_LINEUP:
      nNew = nOld - 1;
      return true;
    case SB_LINEDOWN:
      nNew = nOld + 1;
      return true;
    case SB_PAGEUP:
      nNew = nOld - nPage;
      return true;
    case SB_PAGEDOWN:
      nNew = nOld + nPage;
      return true;
    case SB_TOP:
      nNew = 0;
      return true;
    case SB_BOTTOM:
      nNew = nMax;
      return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      nNew = static_cast<int>(nPos);
      return true;
    default:
      return false;
  }
}
// Scrolling the week-wise views: range, date and selection move by the
// weeks the position moved. FALSE when the position stays.
BOOL ScrollWeeks(CKitPlannerView& v, UINT nSBCode, UINT nPos) {
  // SB_ENDSCROLL lies above SB_BOTTOM and moves nothing, so it ends here.
  if (nSBCode > SB_BOTTOM) return FALSE;
  int nNew = v.m_nScrollPos;
  if (!NewWeekPosition(nSBCode, nPos, v.m_nScrollPos, v.m_nScrollPage, v.m_nScrollMax, nNew) || nNew == v.m_nScrollPos)
    return FALSE;
  // One position is seven days: in the month view a page up takes the position from 125 to 120 and
  // everything back 35 days. Shifting by whole weeks keeps the first day of the range on the same
  // weekday.
  const COleDateTimeSpan shift = Days(7 * (nNew - v.m_nScrollPos));
  v.m_nScrollPos = nNew;
  v.m_Date += shift;
  v.m_DateStart += shift;
  v.m_DateEnd += shift;
  // The selection moves by the same shift, so it stays on the same cells and keeps its times and
  // direction. The range is already the new one when the appointments are queried below.
  v.SetSelection(v.m_SelStart + shift, v.m_SelEnd + shift, TRUE);
  v.QueryAppointments();
  return TRUE;
}

// Home and End in the week-wise views: the first or last day of the week,
// with Shift the run from or to it.
void HomeEnd(CKitPlannerView& v, UINT nChar, BOOL bShift, COleDateTime d) {
  // The caller passes the first day of the week, so six days more is its last day.
  if (nChar == VK_END) d += Days(6);
  if (!bShift) {
    v.m_Date = d;
    v.SetSelection(d, d, TRUE);
  } else if (nChar == VK_HOME) {
    // The old date is saved because m_Date is overwritten before it serves as the other end of the
    // run.
    const COleDateTime old = v.m_Date;
    v.m_Date = d;
    v.SetSelection(d, old, TRUE);
  } else {
    // With Shift and End the run starts at the day where the selection ended, which also becomes
    // the current date, and not at the old selection start.
    v.m_Date = CKitPlannerView::DayOf(v.m_SelEnd);
    v.SetSelection(v.m_Date, d, TRUE);
  }
}
}  // namespace

// =================================================================== week

CKitPlannerViewWeek::CKitPlannerViewWeek() { m_DateEnd = m_DateStart + COleDateTimeSpan(6, 23, 59, 59); }

// First day numbers are one-based here, while GetFirstDayOfWeek counts from zero, hence the + 1 at
// the callers. A week set to start on day 1 starts on day 2 instead, so the week view never begins
// on a Sunday.
COleDateTime CKitPlannerViewWeek::GetWeekStart(const COleDateTime& date, int nFirstDay) {
  return GetFirstWeekDay(date, nFirstDay == 1 ? 2 : nFirstDay);
}

COleDateTime CKitPlannerViewWeek::CalcRangeStart(const COleDateTime& date) {
  return GetWeekStart(DayOf(date), CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1);
}

// Every selection is widened to whole days before the base gets it, so callers may pass any time
// of day.
void CKitPlannerViewWeek::SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw) {
  COleDateTime a = sel1, b = sel2;
  WholeDaySelection(a, b);
  CKitPlannerView::SetSelection(a, b, bRedraw);
}

// The range is worked out anew for every date; a date inside the shown week gives the same week
// again. It is set before the base call, so the base already finds the week that holds the date.
void CKitPlannerViewWeek::SetDate(const COleDateTime& date) {
  const COleDateTime d = DayOf(date);
  m_DateStart = CalcRangeStart(d);
  m_DateEnd = EndOfDay(m_DateStart + Days(6));
  CKitPlannerView::SetDate(d);
}

void CKitPlannerViewWeek::SetFinishTimeShown(BOOL bShow) {
  if (bShow == m_bFinishTimeShown) return;
  m_bFinishTimeShown = bShow;
  AdjustLayout(TRUE);
}

void CKitPlannerViewWeek::SetTimeIconsShown(BOOL bShow) {
  if (bShow == m_bTimeIconsShown) return;
  m_bTimeIconsShown = bShow;
  AdjustLayout(TRUE);
}

// The formats run from the longest to the shortest; keep that order when adding one.
void CKitPlannerViewWeek::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd d MMMM");
  sa.Add("dddd d MMM");
  sa.Add("ddd d MMM");
  sa.Add("ddd d");
}

// A view that is already active ignores the call. The date comes from the old view if there is
// one, otherwise the view keeps its own. The old selection is taken over as it is, even where it
// reaches past this week; an unset one is replaced by the single current day.
void CKitPlannerViewWeek::OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) {
  if (m_bActive) return;
  if (pOldView != nullptr) m_Date = pOldView->GetDate();
  m_pPlanner = pPlanner;
  m_DateStart = CalcRangeStart(DayOf(m_Date));
  m_DateEnd = EndOfDay(m_DateStart + Days(6));
  if (pOldView != nullptr && !IsZeroDate(pOldView->GetSelectionStart()))
    SetSelection(pOldView->GetSelectionStart(), pOldView->GetSelectionEnd(), FALSE);
  else
    SetSelection(m_Date, m_Date, FALSE);
  // The planner is attached only while range and selection are prepared. It is cleared again
  // before the base activation, which gets it as an argument.
  m_pPlanner = nullptr;
  CKitPlannerView::OnActivate(pPlanner, pOldView);
}

void CKitPlannerViewWeek::AdjustScrollSizes(CDC*, const CRect&) { UpdateScrollBar(); }

void CKitPlannerViewWeek::AdjustRects() {
  kitplanner::WeekCells(m_rectView, CKitPlannerManagerCtrl::GetFirstDayOfWeek(), CSize(1, 1), m_ViewRects);
}

void CKitPlannerViewWeek::UpdateScrollBar() {
  // The first pass puts the position in the middle, 25 of 50, to leave room for scrolling both
  // ways. Later passes find the page and maximum already set and keep the position the user
  // scrolled to.
  if (m_nScrollPage != 1 && m_nScrollMax != 50) {
    m_nScrollPage = 1;
    m_nScrollMax = 50;
    m_nScrollPos = 25;
  }
  CKitPlannerView::UpdateScrollBar();
}

// Each day stacks its appointments from row 0, so one that spans several days gets a rectangle in
// every cell and may sit on a different row in each. Without anything to place, or with cells that
// do not match the range, only the icon rectangles are cleared.
void CKitPlannerViewWeek::AdjustAppointments() {
  if (m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if ((queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) || m_ViewRects.GetSize() != GetDayCount()) {
    ClearUpDownRects();
    return;
  }
  const BOOL bDrag = IsDragFeedbackShown();
  std::vector<CKitAppointment*> all;
  // Dragged appointments go in first and so take the top rows of their days.
  if (bDrag)
    for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) all.push_back(m_DragAppointments[i]);
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) all.push_back(queried[i]);
  // Old rectangles are dropped from all appointments before the first new one is set, because the
  // loop below adds them day by day.
  for (CKitAppointment* p : all) p->ResetDraw();
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    CRect c = m_ViewRects[i];
    // The caption strip and one pixel under it stay free.
    c.top += m_nRowHeight + 1;
    c.DeflateRect(1, 0);
    int j = 0;
    for (CKitAppointment* p : all) {
      if (!IsAppointmentInDate(p, d)) continue;
      // Rows are two pixels apart: with a row height of 18 they start 0, 20 and 40 pixels below
      // the caption. Rows past the cell's bottom get rectangles too; the check after the loop
      // deals with what is visible.
      const int top = c.top + j * (m_nRowHeight + 2);
      p->SetRectDraw(CRect(c.left, top, c.right, top + m_nRowHeight), d);
      ++j;
    }
    CheckVisibleAppointments(d, c, TRUE);
  }
  CheckVisibleUpDownIcons(TRUE);
  m_bUpdateToolTips = TRUE;
}

// Any type but 0 gives the same icon, placed in the lower right corner. For a rectangle ending at
// 200, 100 and an icon of 16 by 8 it covers 184, 92 to 200, 100.
void CKitPlannerViewWeek::AddUpDownRect(BYTE nType, const CRect& rect) {
  if (nType == 0 || m_pPlanner == nullptr) return;
  const CSize size = m_pPlanner->GetUpDownIconSize();
  CRect r(CPoint(rect.right - size.cx, rect.bottom - size.cy), size);
  m_DownRects.Add(r);
}

void CKitPlannerViewWeek::OnPaint(CDC* pDC, const CRect& rectClient) {
  // The order matters: the client part fills the background, so appointments and then icons have
  // to be drawn after it.
  OnDrawClient(pDC, rectClient);
  OnDrawAppointments(pDC, CRect(0, 0, 0, 0), COleDateTime());
  OnDrawUpDownIcons(pDC);
  UpdateToolTips();
}

void CKitPlannerViewWeek::OnDrawClient(CDC* pDC, const CRect& rect) {
  // Cells and days are walked in step below and cell 0 is read directly, so the counts have to
  // agree.
  if (m_ViewRects.GetSize() != GetDayCount()) return;
  OnFillBackground(pDC, rect, TRUE);
  const COleDateTime today = DayOf(COleDateTime::GetCurrentTime());
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect& r = m_ViewRects[i];
    // In a cell lower than a text row the caption is cut to the cell, so it does not run into the
    // one below.
    const CRect s(r.left, r.top, r.right, r.top + std::min(m_nRowHeight, static_cast<int>(r.Height())));
    const BOOL bSelected = IsDateInSelection(d);
    const BOOL bToday = IsSameDay(d, today);
    const COLORREF clr = OnFillCaption(pDC, s, bToday, bSelected, FALSE);
    OnDrawDateCaption(pDC, s, d, clr, 2, bToday && bSelected);
  }
  CPen pen(PS_SOLID, 0, globalData.clrBtnText);
  CPen* pOld = pDC->SelectObject(&pen);
  // The upright line follows the right edge of the first cell, over the full height. The loop then
  // draws a line just above each cell that is not at the top of the view.
  pDC->MoveTo(m_ViewRects[0].right, rect.top);
  pDC->LineTo(m_ViewRects[0].right, rect.bottom);
  for (INT_PTR i = 1; i < m_ViewRects.GetSize(); ++i) {
    const CRect& r = m_ViewRects[i];
    if (r.top == m_rectView.top) continue;
    pDC->MoveTo(r.left, r.top - 1);
    pDC->LineTo(r.right, r.top - 1);
  }
  // The pen is local and must not be selected when it is destroyed, so the old one goes back
  // first.
  pDC->SelectObject(pOld);
}

BOOL CKitPlannerViewWeek::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // The base is called only when the range really moved.
  if (!ScrollWeeks(*this, nSBCode, nPos)) return FALSE;
  return CKitPlannerView::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CKitPlannerViewWeek::OnKeyDown(UINT nChar, UINT, UINT) {
  if (m_pPlanner == nullptr) return TRUE;
  // While an appointment is captured, any key just cancels that operation and does nothing else.
  if (m_pCaptureAppointment != nullptr) {
    m_pPlanner->SendMessage(WM_CANCELMODE);
    return TRUE;
  }
  const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
  const int nFirst = CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1;
  switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
      // Paging moves m_Date along with the range; the selection is then reduced to that one day,
      // with or without Shift.
      OnVScroll(nChar == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0, nullptr);
      SetSelection(m_Date, m_Date, TRUE);
      return TRUE;
    case VK_HOME:
    case VK_END:
      HomeEnd(*this, nChar, bShift, GetWeekStart(DayOf(m_Date), nFirst));
      return TRUE;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      break;
    default:
      return TRUE;
  }
  // The selection's end keeps its 23:59:59: a move onto the last day's
  // midnight still counts as past the week.
  COleDateTime d = m_SelEnd;
  if (nChar == VK_UP) {
    d -= kOneDay;
  } else if (nChar == VK_DOWN) {
    d += kOneDay;
  } else {
    // Left and right move three days, and one more when that leaves the week or lands on its last
    // day. In a week from Monday, right from Tuesday gives Friday, right from Thursday passes
    // Sunday's midnight and gives the next Monday, and left from Monday gives the Thursday before.
    const COleDateTime L = m_DateStart + Days(6);
    if (d == L) d -= kOneDay;
    d += nChar == VK_LEFT ? -Days(3) : Days(3);
    if (d < m_DateStart)
      d -= kOneDay;
    else if (d > L)
      d += kOneDay;
  }
  BOOL bMoved = FALSE;
  // d was worked out before scrolling and is an absolute date, so the shift does not affect it.
  // From a selection end inside the week a key moves at most four days, so one week of scrolling
  // brings d into view.
  if (d < m_DateStart) {
    OnVScroll(SB_LINEUP, 0, nullptr);
    bMoved = TRUE;
  } else if (d >= m_DateStart + Days(GetDayCount())) {
    OnVScroll(SB_LINEDOWN, 0, nullptr);
    bMoved = TRUE;
  }
  // Once the week has moved, Shift no longer extends: the selection restarts at d. m_Date may take
  // over a time of 23:59:59 here, which is why its readers pass it through DayOf.
  if (!bShift || bMoved) {
    m_Date = d;
    SetSelection(d, d, TRUE);
  } else {
    // The start stays as the anchor and only the end moves. m_Date follows when d is not later
    // than it: from Wednesday, Shift with Down leaves it on Wednesday, Shift with Up moves it to
    // Tuesday.
    SetSelection(m_SelStart, d, TRUE);
    if (!(d > m_Date)) m_Date = d;
  }
  return TRUE;
}

// ================================================================== month

CKitPlannerViewMonth::CKitPlannerViewMonth() { m_DateEnd = EndOfDay(m_DateStart + Days(m_nDays - 1)); }

// With Saturday and Sunday in one cell a week must not start on Sunday, or the pair would be split
// between two rows; such a week starts on Monday.
COleDateTime CKitPlannerViewMonth::GetFirstWeekDay(const COleDateTime& date, int nFirstDay) const {
  if (m_bWeekendInOneCell && nFirstDay == 1) nFirstDay = 2;
  return CKitPlannerView::GetFirstWeekDay(date, nFirstDay);
}

// The range starts with the week that holds the 1st, so it can begin up to six days before the
// month.
COleDateTime CKitPlannerViewMonth::CalcRangeStart(const COleDateTime& date) {
  const COleDateTime first(date.GetYear(), date.GetMonth(), 1, 0, 0, 0);
  return GetFirstWeekDay(first, CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1);
}

// Only the range changes here; the caller has to bring m_Date and the layout into line. m_nDays
// must be set beforehand.
void CKitPlannerViewMonth::Rebase(const COleDateTime& firstDay) {
  m_DateStart = DayOf(firstDay);
  m_DateEnd = EndOfDay(m_DateStart + Days(m_nDays - 1));
}

void CKitPlannerViewMonth::SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw) {
  COleDateTime a = sel1, b = sel2;
  WholeDaySelection(a, b);
  CKitPlannerView::SetSelection(a, b, bRedraw);
}

void CKitPlannerViewMonth::SetDate(const COleDateTime& date) {
  const COleDateTime d = DayOf(date);
  // A date already in view leaves the range alone, so choosing a day does not make the weeks jump.
  // Otherwise the week of the date becomes the first row, unlike on activation, which starts from
  // the 1st of the month.
  if (d < m_DateStart || d > m_DateEnd)
    Rebase(GetFirstWeekDay(d, CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1));
  CKitPlannerView::SetDate(d);
}

void CKitPlannerViewMonth::SetDateInterval(const COleDateTime& date1, const COleDateTime& date2) {
  int n = kitplanner::WholeDays(date2 - date1);
  // The difference is rounded up to whole weeks and held between two and six: 30 days become 35, 7
  // become 14. The result must stay a multiple of 7, as layout and drawing divide it into rows.
  n = ((n + 6) / 7) * 7;
  m_nDays = std::clamp(n, 14, 42);
  Rebase(GetFirstWeekDay(DayOf(date1), CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1));
  // The date is brought into the new range first; otherwise SetDate would move the range to the
  // date's week.
  if (m_Date < m_DateStart || m_Date > m_DateEnd) m_Date = m_DateStart;
  SetDate(m_Date);
}

void CKitPlannerViewMonth::SetWeekendInOneCell(BOOL bSet) {
  if (bSet == m_bWeekendInOneCell) return;
  m_bWeekendInOneCell = bSet;
  // With weeks starting on Monday the setting changes only the cells, not the first day, so a new
  // layout is enough.
  if (CKitPlannerManagerCtrl::GetFirstDayOfWeek() == 1) {
    AdjustLayout(TRUE);
    return;
  }
  // With Sunday as first day the range start has to move: switching on takes a start on Sunday the
  // 14th back to Monday the 8th. A date that drops off the end that way makes SetDate move the
  // range once more.
  Rebase(GetFirstWeekDay(m_DateStart, CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1));
  SetDate(m_Date);
}

void CKitPlannerViewMonth::SetFinishTimeShown(BOOL bShow) {
  if (bShow == m_bFinishTimeShown) return;
  m_bFinishTimeShown = bShow;
  AdjustLayout(TRUE);
}

void CKitPlannerViewMonth::SetTimeIconsShown(BOOL bShow) {
  if (bShow == m_bTimeIconsShown) return;
  m_bTimeIconsShown = bShow;
  AdjustLayout(TRUE);
}

void CKitPlannerViewMonth::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd");
  sa.Add("ddd");
}

void CKitPlannerViewMonth::OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) {
  if (m_bActive) return;
  if (pOldView != nullptr) m_Date = pOldView->GetDate();
  m_pPlanner = pPlanner;
  // Activation always returns to five weeks, whatever SetDateInterval had set.
  m_nDays = 35;
  Rebase(CalcRangeStart(DayOf(m_Date)));
  // Five weeks can end before the month does: if the 1st falls on the last day of its week, the
  // 35th cell is the 29th. A date past the end is replaced by the first day of the range.
  if (m_Date < m_DateStart || m_Date > m_DateEnd) m_Date = m_DateStart;
  if (pOldView != nullptr && !IsZeroDate(pOldView->GetSelectionStart()))
    SetSelection(pOldView->GetSelectionStart(), pOldView->GetSelectionEnd(), FALSE);
  else
    SetSelection(m_Date, m_Date, FALSE);
  m_pPlanner = nullptr;
  CKitPlannerView::OnActivate(pPlanner, pOldView);
}

void CKitPlannerViewMonth::AdjustScrollSizes(CDC*, const CRect&) {
  // The weekday header takes one row off the top of the view, and AdjustRects divides only what is
  // left. Each call takes it off again, so m_rectView has to be the full area on entry.
  m_nHeaderHeight = m_nRowHeight;
  UpdateScrollBar();
  m_rectView.top += m_nHeaderHeight;
}

void CKitPlannerViewMonth::AdjustRects() {
  kitplanner::MonthCells(m_rectView, GetDayCount() / 7, m_bWeekendInOneCell, CKitPlannerManagerCtrl::GetFirstDayOfWeek(),
                         CSize(1, 1), m_ViewRects);
}

void CKitPlannerViewMonth::UpdateScrollBar() {
  // As in the week view, the position starts in the middle and is then left alone; a page is five
  // weeks.
  if (m_nScrollPage != 5 && m_nScrollMax != 250) {
    m_nScrollPage = 5;
    m_nScrollMax = 250;
    m_nScrollPos = 125;
  }
  CKitPlannerView::UpdateScrollBar();
}

// Long appointments are placed first, in sorted order, and try to keep their row from one day to
// the next; the others fill the rows left over. Each appointment gets one rectangle per day it
// touches.
void CKitPlannerViewMonth::AdjustAppointments() {
  if (m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if ((queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) || m_ViewRects.GetSize() != GetDayCount()) {
    ClearUpDownRects();
    return;
  }
  const BOOL bDrag = IsDragFeedbackShown();
  std::vector<CKitAppointment*> shorts, longs;
  auto gather = [&](CKitAppointment* p) {
    p->ResetDraw();
    (IsLong(p) ? longs : shorts).push_back(p);
  };
  if (bDrag)
    for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) gather(m_DragAppointments[i]);
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) gather(queried[i]);
  if (longs.size() > 1) SortAppointments(longs.data(), static_cast<int>(longs.size()));
  std::vector<CKitAppointment*> order(longs);
  order.insert(order.end(), shorts.begin(), shorts.end());

  const int rowH = m_nRowHeight + 2;
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect c = m_ViewRects[i];
    CRect area = c;
    area.top += m_nRowHeight + 1;
    area.DeflateRect(1, 0);
    // When the weekend shares a cell, Saturday is the upper half: it has the same top as the day
    // before but a different bottom.
    const BOOL bSameRow = i == 0 || m_ViewRects[i - 1].top == c.top;
    const BOOL bSameBottom = i == 0 || m_ViewRects[i - 1].bottom == c.bottom;
    std::vector<int> used;
    for (CKitAppointment* p : order) {
      if (!IsAppointmentInDate(p, d)) continue;
      // This takes the lowest free row of the day: with rows 0 and 2 used, it is row 1.
      int row = 0;
      while (std::find(used.begin(), used.end(), row) != used.end()) ++row;
      CRect r(area.left, area.top + row * rowH, area.right, area.top + row * rowH + m_nRowHeight);
      const BOOL bLong = IsLong(p);
      const BOOL bHasParts = !p->GetDrawParts().IsEmpty();
      // A long appointment takes over the height it had the day before, so its bar runs straight
      // across the week. That works only next to a cell with the same top; in a new week, or in
      // the lower weekend half, it keeps the free row just found.
      if (bLong && bHasParts && i > 0 && m_ViewRects[i - 1].top == c.top) {
        const CRect prev = p->GetRectDraw(d - kOneDay);
        if (!prev.IsRectEmpty() && p->GetDrawParts().Get(d - kOneDay) != nullptr) {
          r.top = prev.top;
          r.bottom = prev.bottom;
        }
      }
      // An appointment can run past midnight without counting as long, and then has parts on two
      // days.
      const BOOL bShortSplit = !bLong && !IsSameDay(p->GetStart(), p->GetFinish());
      if (((bSameRow && !bSameBottom) || bShortSplit) && bHasParts) {
        if (r.bottom > c.bottom || r.bottom >= area.bottom || !bLong) {
          CRect lower = r;
          lower.OffsetRect(0, 1);
          p->SetRectDraw(lower, d);
        }
      }
      p->SetRectDraw(r, d);
      // The row is worked out from the rectangle, since that may come from the day before and
      // differ from row. With a row step of 20, a top 40 pixels down marks row 2 as used.
      used.push_back((r.top - area.top) / rowH);
    }
    CheckVisibleAppointments(d, area, TRUE);
  }
  CheckVisibleUpDownIcons(TRUE);
  m_bUpdateToolTips = TRUE;
}

void CKitPlannerViewMonth::AddUpDownRect(BYTE nType, const CRect& rect) {
  if (nType == 0 || m_pPlanner == nullptr) return;
  const CSize size = m_pPlanner->GetUpDownIconSize();
  CRect r(CPoint(rect.right - size.cx, rect.bottom - size.cy), size);
  m_DownRects.Add(r);
}

void CKitPlannerViewMonth::OnPaint(CDC* pDC, const CRect& rectClient) {
  // Only the area under the header is passed on, so the background fill leaves the header strip
  // alone.
  OnDrawClient(pDC, m_rectView);
  if (m_nHeaderHeight != 0)
    OnDrawWeekdayHeader(pDC, CRect(m_rectView.left, rectClient.top, rectClient.right,
                                   rectClient.top + m_nHeaderHeight));
  OnDrawAppointments(pDC, CRect(0, 0, 0, 0), COleDateTime());
  OnDrawUpDownIcons(pDC);
  UpdateToolTips();
}

void CKitPlannerViewMonth::OnDrawClient(CDC* pDC, const CRect& rect) {
  // The grid lines read the first seven cells directly, so at least one full week is needed.
  if (m_ViewRects.GetSize() != GetDayCount() || m_ViewRects.GetSize() < 7) return;
  // The shade follows whether the month's number is odd. Neighbouring months always differ in
  // that, December and January included, so the month borders show up.
  OnFillBackground(pDC, rect, m_Date.GetMonth() % 2 == 1);
  CPen pen(PS_SOLID, 0, globalData.clrBtnText);
  CPen* pOld = pDC->SelectObject(&pen);
  // Vertical lines between the cells of the first week.
  int prevLeft = m_ViewRects[0].left;
  for (int j = 1; j < 7; ++j) {
    const int x = m_ViewRects[j].left - 1;
    // Saturday and Sunday in one cell have the same left edge and need no line between them.
    if (m_ViewRects[j].left == prevLeft) continue;
    prevLeft = m_ViewRects[j].left;
    pDC->MoveTo(x, rect.top);
    pDC->LineTo(x, rect.bottom);
  }
  const int weeks = GetDayCount() / 7;
  for (int i = 0; i < weeks; ++i) {
    // The seventh cell reaches the bottom of its row even when it is only the lower half of the
    // weekend cell.
    const CRect& last = m_ViewRects[i * 7 + 6];
    pDC->MoveTo(rect.left, last.bottom);
    pDC->LineTo(rect.right, last.bottom);
    if (m_bWeekendInOneCell)
      for (int j = 0; j < 6; ++j) {
        const CRect& a = m_ViewRects[i * 7 + j];
        const CRect& b = m_ViewRects[i * 7 + j + 1];
        if (a.left == b.left) {
          pDC->MoveTo(a.left, a.bottom);
          pDC->LineTo(a.right, a.bottom);
        }
      }
  }
  pDC->SelectObject(pOld);

  const COleDateTime today = DayOf(COleDateTime::GetCurrentTime());
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    CRect c = m_ViewRects[i];
    // A cell too low for its caption is left out; the date still advances in the loop header.
    if (c.Height() + 2 < m_nRowHeight) continue;
    if (d.GetMonth() != m_Date.GetMonth()) OnFillBackground(pDC, c, d.GetMonth() % 2 == 1);
    CRect caption(c.left, c.top, c.right, c.top + m_nRowHeight + 1);
    const BOOL bFirstOfMonth = d.GetDay() == 1;
    const BOOL bNewYear = bFirstOfMonth && d.GetMonth() == 1;
    // The month is named in the first cell and on each 1st, and the year is added on 1 January;
    // other cells show just the day number.
    CString strFormat = (i == 0 || bFirstOfMonth) ? (bNewYear ? "d MMMM yyyy" : "d MMMM") : "d";
    CString str = FormatDate(d, strFormat);
    // A text that does not fit, with four pixels to spare, gets the short month, so "1 January
    // 2024" becomes "1 Jan 24". The bare day number has no shorter form.
    if (pDC->GetTextExtent(str).cx > caption.Width() - 4 && strFormat != "d") {
      strFormat = bNewYear ? "d MMM yy" : "d MMM";
      str = FormatDate(d, strFormat);
    }
    COLORREF clr = globalData.clrBtnText;
    const BOOL bToday = IsSameDay(d, today);
    const BOOL bSelected = IsDateInSelection(d);
    // Today's fill wins over the selection's; a selected today is marked through the last argument
    // of OnDrawCaption instead.
    if (bToday) {
      caption.bottom--;
      clr = OnFillCaption(pDC, caption, TRUE, FALSE, FALSE);
    } else if (bSelected) {
      clr = OnFillCaption(pDC, caption, FALSE, TRUE, FALSE);
    }
    OnDrawCaption(pDC, caption, str, clr, 2, bToday && bSelected);
  }
}

void CKitPlannerViewMonth::OnDrawWeekdayHeader(CDC* pDC, const CRect& rect) {
  if (m_ViewRects.GetSize() == 0) return;
  const int cellW = m_ViewRects[0].Width();
  OnDrawHeader(pDC, rect, cellW);
  CRect box(rect.left, rect.top, rect.left + cellW, rect.bottom);
  // Only weekday names are shown, so any week would do; the one of the current date is used.
  COleDateTime d = GetFirstWeekDay(DayOf(m_Date), CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1);
  const int columns = m_bWeekendInOneCell ? 6 : 7;
  for (int i = 0; i < columns; ++i) {
    CString str;
    // The shared weekend column shows both names and uses up two days, so six columns still cover
    // seven days.
    if (m_bWeekendInOneCell && d.GetDayOfWeek() == 7) {
      str = FormatDate(d, "ddd") + "/" + FormatDate(d + kOneDay, "ddd");
      d += Days(2);
    } else {
      str = FormatDate(d, m_strCaptionFormat);
      d += kOneDay;
    }
    const COLORREF clr = OnFillCaption(pDC, box, FALSE, FALSE, FALSE);
    OnDrawCaption(pDC, box, str, clr, 1, FALSE);
    // The extra pixel is the gap between cells and keeps the names above their columns.
    box.OffsetRect(cellW + 1, 0);
  }
}

BOOL CKitPlannerViewMonth::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!ScrollWeeks(*this, nSBCode, nPos)) return FALSE;
  return CKitPlannerView::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CKitPlannerViewMonth::OnKeyDown(UINT nChar, UINT, UINT) {
  if (m_pPlanner == nullptr) return TRUE;
  if (m_pCaptureAppointment != nullptr) {
    m_pPlanner->SendMessage(WM_CANCELMODE);
    return TRUE;
  }
  const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
  const int nFirst = CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1;
  COleDateTime t;
  switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
      // A page is five weeks here, whatever number of weeks is shown.
      OnVScroll(nChar == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0, nullptr);
      SetSelection(m_Date, m_Date, TRUE);
      return TRUE;
    case VK_HOME:
    case VK_END:
      HomeEnd(*this, nChar, bShift, GetFirstWeekDay(DayOf(m_Date), nFirst));
      return TRUE;
    case VK_LEFT:
      t = m_SelEnd - kOneDay;
      break;
    case VK_RIGHT:
      t = m_SelEnd + kOneDay;
      break;
    case VK_UP:
      t = m_SelEnd - Days(7);
      break;
    case VK_DOWN:
      t = m_SelEnd + Days(7);
      break;
    default:
      return TRUE;
  }
  BOOL bScrolled = FALSE;
  // No arrow key moves more than seven days, so from a selection end in view one week of scrolling
  // is enough. t is an absolute date and is not affected by the shift.
  if (t < m_DateStart) {
    OnVScroll(SB_LINEUP, 0, nullptr);
    bScrolled = TRUE;
  } else if (t >= m_DateStart + Days(GetDayCount())) {
    OnVScroll(SB_LINEDOWN, 0, nullptr);
    bScrolled = TRUE;
  }
  // As in the week view, scrolling ends a Shift selection and starts a new one on the day reached;
  // without scrolling the start stays fixed and m_Date follows only to earlier days.
  if (!bShift || bScrolled) {
    m_Date = t;
    SetSelection(t, t, TRUE);
  } else {
    SetSelection(m_SelStart, t, TRUE);
    if (!(t > m_Date)) m_Date = t;
  }
  return TRUE;
}
