// The day and work-week views: range, now timer, geometry and layout of
// appointments, drawing, hit tests, selection snapping, keys and scrolling.
#include <win/assert.h>

#include <cmath>
#include <vector>

#include "kitappointment.h"
#include "kitappointmentpaint.h"
#include "kitappointmentstorage.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kitplannerlayout.h"
#include "kitplannerlook.h"
#include "kitvisualmanager.h"

// Turns a run of days into columns of time rows, with a band for all-day appointments above and a
// time scale at the left, and maps points, keys and drags back to times. Layout goes in steps that
// feed one another: AdjustScrollSizes fixes the row, caption and band heights, AdjustRects cuts
// the grid into day columns, and AdjustAppointments places the appointments at the current scroll
// row. Painting, hit tests and keys read these shared fields, so they must agree on row height,
// scroll row and column rounding. SetSelection puts the earlier end of a selection on second 0 and
// the later one on second 59, whichever was passed first. The work-week class swaps in its own
// range rules: five days, moved by a week.
IMPLEMENT_DYNCREATE(CKitPlannerViewDay, CKitPlannerView)
IMPLEMENT_DYNCREATE(CKitPlannerViewWorkWeek, CKitPlannerViewDay)

using kitplanner::IsZeroDate;

namespace {
const COleDateTimeSpan kOneDay(1, 0, 0, 0);
COleDateTime WithTime(const COleDateTime& day, int h, int m, int s) {
  return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), h, m, s);
}
int MinuteOfDay(const COleDateTime& t) { return t.GetHour() * 60 + t.GetMinute(); }
// A time of the same day a number of minutes from the start of the day,
// built from its fields so that equal times compare equal.
COleDateTime AtMinute(const COleDateTime& day, int nMinutes, int nSecond) {
  // Minutes outside the day go through span arithmetic instead and change the date: 1450 gives
  // 0:10 on the next day, -30 gives 23:30 on the day before.
  if (nMinutes >= 0 && nMinutes < 1440) return WithTime(day, nMinutes / 60, nMinutes % 60, nSecond);
  return WithTime(day, 0, 0, nSecond) + COleDateTimeSpan(0, 0, nMinutes, 0);
}
// Decides where an appointment lives: long ones go to the all-day band, the others to the time
// grid. Layout, visibility, drawing and editing all ask this, so a change here moves appointments
// between the two areas everywhere at once.
bool IsLong(const CKitAppointment* p) { return p->IsAllDay() || p->IsMultiDay(); }
}  // namespace

CKitPlannerViewDay::CKitPlannerViewDay() { m_DateEnd = m_DateStart + COleDateTimeSpan(0, 23, 59, 59); }

// Passes FALSE so that the timer goes without a last repaint of the time scale.
CKitPlannerViewDay::~CKitPlannerViewDay() { StopNowTimer(FALSE); }

int CKitPlannerViewDay::GetTimeStepIndex() const { return m_pPlanner != nullptr ? m_pPlanner->GetTimeStepIndex() : 0; }
// Without a planner the working day is 9 to 18. OnActivate therefore attaches the planner before
// it works out the first selection, or the planner's own hours would be ignored.
int CKitPlannerViewDay::GetFirstWorkingHour() const {
  return m_pPlanner != nullptr ? m_pPlanner->GetFirstWorkingHour() : 9;
}
int CKitPlannerViewDay::GetLastWorkingHour() const {
  return m_pPlanner != nullptr ? m_pPlanner->GetLastWorkingHour() : 18;
}

// ------------------------------------------------------------------ range

COleDateTime CKitPlannerViewDay::CalcRangeStart(const COleDateTime&) {
  // The argument is unused; the answer depends on m_Date, which callers must set first. A date
  // outside the range moves the start by one day towards it, however far away it is, so a range of
  // several days slides one column at a time.
  if (m_DateStart <= m_Date && m_Date <= m_DateEnd) return m_DateStart;
  return m_Date < m_DateStart ? m_DateStart - kOneDay : m_DateStart + kOneDay;
}

void CKitPlannerViewDay::SetDate(const COleDateTime& date) {
  const COleDateTime d = DayOf(date);
  // The day count is read before the range is overwritten, so the new range keeps the length
  // reported for the old one. With 3 days and a date of the 10th at 15:20, the range runs from the
  // 10th at 0:00:00 to the 12th at 23:59:59.
  const int n = GetDayCount();
  m_DateStart = d;
  m_DateEnd = d + COleDateTimeSpan(n - 1, 23, 59, 59);
  CKitPlannerView::SetDate(d);
}

// Both ends are stored before SetDate runs, because SetDate asks GetDayCount for the length and
// rebuilds the end from it.
void CKitPlannerViewDay::SetDateInterval(const COleDateTime& date1, const COleDateTime& date2) {
  m_DateStart = DayOf(date1);
  m_DateEnd = DayOf(date2) + COleDateTimeSpan(0, 23, 59, 59);
  SetDate(date1);
}

COleDateTime CKitPlannerViewDay::GetNextRangeStart() const { return m_DateStart + kOneDay; }
COleDateTime CKitPlannerViewDay::GetPrevRangeStart() const { return m_DateStart - kOneDay; }

// The first step of the working day on the first day of the range. With work from 9 and steps of
// 30 minutes it is 9:00:00 to 9:29:59; the end stops a second before the next step so that
// neighbouring steps do not overlap.
void CKitPlannerViewDay::SelectFirstWorkingStep(COleDateTime& start, COleDateTime& end) const {
  start = WithTime(m_DateStart, GetFirstWorkingHour(), 0, 0);
  end = start + COleDateTimeSpan(0, 0, GetStepMinutes() - 1, 59);
}

void CKitPlannerViewDay::OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) {
  if (m_bActive) return;
  // Attached for the moment so that SelectFirstWorkingStep below reads this planner's working
  // hours. It is cleared again before the base class activation, which receives the planner as an
  // argument.
  m_pPlanner = pPlanner;
  if (pOldView != nullptr) m_Date = pOldView->GetDate();
  m_DateStart = DayOf(m_Date);
  m_DateEnd = m_DateStart + COleDateTimeSpan(0, 23, 59, 59);
  COleDateTime start, end;
  SelectFirstWorkingStep(start, end);
  m_pPlanner = nullptr;
  CKitPlannerView::OnActivate(pPlanner, pOldView);
  // SetSelection ignores calls while m_bActive is false, so the selection computed above can be
  // applied only after the base class has activated the view.
  SetSelection(start, end, TRUE);
}

void CKitPlannerViewDay::OnDeactivate(CKitPlannerManagerCtrl* pPlanner) {
  // Killing the timer needs the planner's window, so this comes before the base class handles the
  // deactivation.
  StopNowTimer(FALSE);
  CKitPlannerView::OnDeactivate(pPlanner);
}

COleDateTimeSpan CKitPlannerViewDay::GetTimeStep() const {
  const int m = GetStepMinutes();
  return COleDateTimeSpan(0, m / 60, m % 60, 0);
}

// Ordered from the longest text to the shortest: a Tuesday can read "Tuesday 5 March", "Tuesday 5
// Mar", "Tue 5 Mar" or "5.3".
void CKitPlannerViewDay::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd d MMMM");
  sa.Add("dddd d MMM");
  sa.Add("ddd d MMM");
  sa.Add("d.M");
}

// -------------------------------------------------------------- now timer

BOOL CKitPlannerViewDay::IsNowInRange() const {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  return m_DateStart <= now && now <= m_DateEnd;
}

// Starts a timer that fires once a minute, unless one is already running; a repeated call leaves
// the running timer and m_dtNow alone. With bTick the time scale is also redrawn at once instead
// of after the first minute.
void CKitPlannerViewDay::StartNowTimer(BOOL bTick) {
  if (m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return;
  if (m_nNowTimer == 0) {
    m_dtNow = COleDateTime::GetCurrentTime();
    m_nNowTimer = static_cast<UINT>(m_pPlanner->SetTimer(CKitPlannerManagerCtrl::NOW_TIMER_ID, 60000));
  }
  if (bTick) OnTimer(CKitPlannerManagerCtrl::NOW_TIMER_ID);
}

void CKitPlannerViewDay::StopNowTimer(BOOL bTick) {
  // With no window there is no timer left to kill, so the marker is just cleared and a later start
  // can set a new one.
  if (m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) {
    m_nNowTimer = 0;
    return;
  }
  if (!bTick && m_nNowTimer == 0) return;
  if (m_nNowTimer != 0) {
    m_pPlanner->KillTimer(CKitPlannerManagerCtrl::NOW_TIMER_ID);
    // Cleared before the tick below: OnTimer may call StopNowTimer again when now is out of range,
    // and the zero makes that inner call return at once.
    m_nNowTimer = 0;
  }
  if (bTick) OnTimer(CKitPlannerManagerCtrl::NOW_TIMER_ID);
}

// Redraws the time scale alone, straight to the window, so that the time line moves without
// repainting the appointments. Other timer ids go to the base class.
BOOL CKitPlannerViewDay::OnTimer(UINT_PTR nIDEvent) {
  if (m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return FALSE;
  if (nIDEvent != CKitPlannerManagerCtrl::NOW_TIMER_ID) return CKitPlannerView::OnTimer(nIDEvent);
  const BOOL bNow = IsNowInRange();
  // When midnight carries the current time out of the range, the timer stops here, and the drawing
  // below runs once more without the time line, which wipes the old one.
  if (!bNow) StopNowTimer(FALSE);
  m_dtNow = COleDateTime::GetCurrentTime();
  CClientDC dc(m_pPlanner);
  // A new device context fills the background behind text, which would blot out the time line
  // where a label crosses it.
  const int nOldMode = dc.SetBkMode(TRANSPARENT);
  OnDrawTimeScale(&dc, m_rcTimeScale, bNow);
  dc.SetBkMode(nOldMode);
  return TRUE;
}

// ----------------------------------------------------------------- layout

void CKitPlannerViewDay::AdjustScrollSizes(CDC*, const CRect& rect) {
  if (IsNowInRange())
    StartNowTimer(FALSE);
  else
    StopNowTimer(FALSE);
  const int R0 = m_nRowHeight;
  const int S = GetStepsPerDay();
  m_rcTimeScale = rect;
  // The width of the time scale follows the row height: rows of 16 pixels give 3 * 16 + 5 = 53.
  m_rcTimeScale.right = rect.left + 3 * R0 + 5;
  m_rectView.left = m_rcTimeScale.right;

  // All-day rows: the most long appointments that share one day.
  std::vector<CKitAppointment*> counted;
  if (m_pPlanner != nullptr) {
    // Dragged appointments count too, so the band grows while one is dragged over it. OnDragOver
    // asks for a full layout in those cases for this reason.
    if (IsDragFeedbackShown())
      for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) counted.push_back(m_DragAppointments[i]);
    const auto& queried = GetQueriedAppointments();
    for (INT_PTR i = 0; i < queried.GetSize(); ++i) counted.push_back(queried[i]);
  }
  const int nRows = kitplanner::CountAllDayRows(counted, m_DateStart, GetDayCount());

  // Shares the height among the time rows, the caption and the all-day rows, but not below R0.
  // With a height of 600, 48 steps and one all-day row, 600 / 50 = 12, so a minimum of 16 wins and
  // the grid has to scroll.
  const int R1 = std::max(R0, rect.Height() / (S + 1 + nRows));
  m_nRowHeight = R1;
  m_nCaptionHeight = R1;
  m_nAllDayHeight = nRows * (R1 + 2);
  m_rectView.top += m_nCaptionHeight;

  const int G = m_rectView.Height();
  // Tries again with what is really left under the caption and the band, so that rows stretch to
  // fill a tall window. In the example of 600 pixels, (584 - 18) / 48 = 11 is under 16 and nothing
  // changes.
  const int H2 = (G - m_nAllDayHeight) / S;
  if (H2 > R0) m_nRowHeight = H2;
  const int rest = G - m_nAllDayHeight;
  // The all-day rows alone need more than there is: the band takes all of the height and the grid
  // is left with none.
  if (rest < 0) {
    m_nAllDayHeight = G;
  } else {
    const int t = rest / m_nRowHeight;
    // If not all steps fit, the band absorbs the part of a row left over: 566 pixels hold 35 rows
    // of 16, so 6 go to the band and 560 stay. If all fit, the grid gets exactly S rows and the
    // band the rest.
    if (t < S)
      m_nAllDayHeight += rest - t * m_nRowHeight;
    else
      m_nAllDayHeight = G - S * m_nRowHeight;
  }
  m_rectView.top += m_nAllDayHeight;
  UpdateScrollBar();
  // Snaps the stored selection again, since the step length may have changed since it was made.
  // FALSE leaves out the redraw.
  SetSelection(m_SelStart, m_SelEnd, FALSE);
}

// Makes one column for each day from the rounded width. It appends to m_ViewRects, and
// AdjustAppointments places nothing unless the number of columns equals the day count.
void CKitPlannerViewDay::AdjustRects() {
  const int n = GetDayCount();
  if (n <= 0) return;
  const int W = RoundToInt(static_cast<double>(m_rectView.Width()) / n);
  CRect r = m_rectView;
  r.right = r.left + W;
  for (int i = 0; i < n; ++i) {
    // The last column takes up the rounding error: 502 pixels over 5 days give four columns of 100
    // and one of 102. GetDateFromPoint must round in the same way or clicks near a border would
    // hit the wrong day.
    if (i == n - 1) r.right = m_rectView.right;
    m_ViewRects.Add(r);
    r.OffsetRect(W, 0);
  }
}

void CKitPlannerViewDay::UpdateScrollBar() {
  const int S = GetStepsPerDay();
  m_nScrollPage = m_nRowHeight > 0 ? m_rectView.Height() / m_nRowHeight : 0;
  // The maximum is the index of the last row, not the number of rows.
  m_nScrollMax = S - 1;
  if (m_nScrollMax == m_nScrollPage) m_nScrollPage--;
  if (m_nScrollMax <= m_nScrollPage)
    m_nScrollPos = 0;
  else
    m_nScrollPos = std::min(m_nScrollPos, m_nScrollMax - m_nScrollPage + 1);
  CKitPlannerView::UpdateScrollBar();
}

// Gives appointments a rectangle for each day they touch. Timed ones are boxed from their times
// and then set side by side where they overlap; long ones first share one row and are then
// stacked. It needs the heights and columns of the current layout, and ends by marking what can be
// seen.
void CKitPlannerViewDay::AdjustAppointments() {
  if (m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if ((queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) || m_ViewRects.GetSize() != GetDayCount()) {
    ClearUpDownRects();
    return;
  }
  const BOOL bShadow = HasAppointmentShadow();
  const BOOL bDrag = IsDragFeedbackShown();
  const int M = GetStepMinutes();
  const int nOffset = m_nScrollPos * m_nRowHeight;

  std::vector<CKitAppointment*> sources;
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) sources.push_back(queried[i]);
  const size_t nQueried = sources.size();
  if (bDrag)
    for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) sources.push_back(m_DragAppointments[i]);
  // Drops the rectangles of the previous layout, as those of days no longer shown would otherwise
  // remain.
  for (CKitAppointment* p : sources) p->ResetDraw();

  std::vector<CKitAppointment*> longList;
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    CRect day = m_ViewRects[i];
    // The column is moved up by the rows scrolled away, so the boxes come out in window
    // coordinates and must be recomputed after scrolling.
    day.OffsetRect(0, -nOffset);
    // Queried and dragged appointments are arranged in separate passes, so a dragged one floats
    // over the others instead of pushing them into narrower columns.
    for (int pass = 0; pass < 2; ++pass) {
      const size_t from = pass == 0 ? 0 : nQueried, to = pass == 0 ? nQueried : sources.size();
      std::vector<CKitAppointment*> dayList;
      for (size_t k = from; k < to; ++k) {
        CKitAppointment* a = sources[k];
        if (!IsAppointmentInDate(a, d)) continue;
        if (IsLong(a)) {
          // A long appointment turns up on several days but must take part in the stacking once.
          if (std::find(longList.begin(), longList.end(), a) == longList.end()) longList.push_back(a);
          continue;
        }
        a->SetRectDraw(kitplanner::TimedBox(a, d, day, m_nRowHeight, M, 1, 6), d);
        dayList.push_back(a);
      }
      kitplanner::ArrangeColumns(
          dayList, d, day, bShadow ? 3 : 0,
          [](CKitAppointment* p, const COleDateTime& dt) { return p->GetRectDraw(dt); },
          [](CKitAppointment* p, const CRect& r, const COleDateTime& dt) { p->SetRectDraw(r, dt); });
    }
  }

  if (!longList.empty()) {
    // The starting row right under the caption, the same for all long appointments; StackLongRows
    // then moves them apart by the row height plus a gap of 2 pixels.
    CRect r(0, m_nCaptionHeight + 1, 0, m_nCaptionHeight + 1 + m_nRowHeight);
    for (CKitAppointment* a : longList) {
      COleDateTime dd = m_DateStart;
      for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, dd += kOneDay) {
        r.left = m_ViewRects[i].left;
        r.right = m_ViewRects[i].right;
        if (IsAppointmentInDate(a, dd)) a->SetRectDraw(r, dd);
      }
    }
    kitplanner::StackLongRows(
        longList, m_nRowHeight + 2,
        [](CKitAppointment* a) {
          const CKitAppointmentDSExMap& parts = a->GetDrawParts();
          // Until the stacking all parts have the same top and bottom, so the first one stands for
          // the appointment's row. Without parts there is a single rectangle.
          return parts.IsEmpty() ? a->GetRectDraw() : CRect(parts.GetByIndex(0)->GetRect());
        },
        [](CKitAppointment* a, const CRect& rc) {
          const CKitAppointmentDSExMap& parts = a->GetDrawParts();
          if (parts.IsEmpty()) {
            a->SetRectDraw(rc);
            return;
          }
          // Every part of the appointment sits in the same row.
          for (int p = 0; p < parts.GetCount(); ++p) {
            CRect pr = parts.GetByIndex(p)->GetRect();
            pr.top = rc.top;
            pr.bottom = rc.bottom;
            parts.GetByIndex(p)->SetRect(pr);
          }
        });
  }

  COleDateTime dd = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, dd += kOneDay) CheckVisibleAppointments(dd, m_rectView, FALSE);
  CheckVisibleUpDownIcons(FALSE);
  m_bUpdateToolTips = TRUE;
}

// Marks appointments as seen or hidden for one day, or regardless of the day when the date is
// zero. In the loose mode more than one pixel of height must show; in the full mode the whole
// height must, ending above the lower edge of the clip.
void CKitPlannerViewDay::CheckVisibleAppointments(const COleDateTime& date, const CRect& rectClip, BOOL bFullVisible) {
  if (m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return;
  auto check = [&](CKitAppointment* pApp) {
    if (pApp == nullptr || (!IsZeroDate(date) && !IsAppointmentInDate(pApp, date))) return;
    CRect c = rectClip;
    if (IsLong(pApp)) {
      // Long appointments are clipped by the band directly above the grid instead. With a grid
      // from 40 and a band of 24 pixels the clip runs from 16 to 40.
      c.top = rectClip.top - m_nAllDayHeight;
      c.bottom = c.top + m_nAllDayHeight;
    }
    const CRect ar = pApp->GetRectDraw(date);
    CRect i;
    i.IntersectRect(ar, c);
    const BOOL bVisible =
        (!bFullVisible && i.Height() > 1) || (bFullVisible && i.Height() == ar.Height() && i.bottom < c.bottom);
    pApp->SetVisibleDraw(bVisible, date);
  };
  if (IsDragFeedbackShown())
    for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) check(m_DragAppointments[i]);
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) check(queried[i]);
}

// Bit 1 asks for the up icon and bit 2 for the down icon. The view has at most one of each, placed
// in the time scale whatever day asked for it, so repeated calls for further days change nothing.
void CKitPlannerViewDay::AddUpDownRect(BYTE nType, const CRect&) {
  if (m_pPlanner == nullptr) return;
  const CSize size = m_pPlanner->GetUpDownIconSize();
  if ((nType & 1) && m_UpRects.GetSize() == 0) {
    CRect r(CPoint(m_rcTimeScale.right - size.cx, m_rcTimeScale.top + m_nCaptionHeight + m_nAllDayHeight + 1), size);
    m_UpRects.Add(r);
  }
  if ((nType & 2) && m_DownRects.GetSize() == 0) {
    CRect r(CPoint(m_rcTimeScale.right - size.cx, m_rcTimeScale.bottom - size.cy - 1), size);
    m_DownRects.Add(r);
  }
}

// -------------------------------------------------------------- hit tests

int CKitPlannerViewDay::HitTestArea(const CPoint& point) const {
  if (m_rcTimeScale.PtInRect(point)) {
    // Points beside the caption and the all-day band are nowhere, which also makes GetDropEffect
    // refuse a drop there.
    if (point.y > m_rcTimeScale.top + m_nCaptionHeight + m_nAllDayHeight) {
      if (m_UpRects.GetSize() == 1 && m_UpRects[0].PtInRect(point)) return HT_UPICON;
      if (m_DownRects.GetSize() == 1 && m_DownRects[0].PtInRect(point)) return HT_DOWNICON;
      return HT_TIMESCALE;
    }
    return HT_NOWHERE;
  }
  if (m_rectView.left <= point.x && point.x <= m_rectView.right) {
    if (0 <= point.y && point.y < m_nCaptionHeight) return HT_CAPTION;
    if (m_nCaptionHeight <= point.y && point.y < m_nCaptionHeight + m_nAllDayHeight) return HT_ALLDAY;
    if (m_rectView.PtInRect(point)) return HT_CLIENT;
  }
  return HT_NOWHERE;
}

int CKitPlannerViewDay::HitTest(const CPoint& point) const {
  // The area comes first, and appointments are looked for just in the all-day band and the grid.
  // When none is hit the area itself is the answer.
  int nHit = HitTestArea(point);
  if (nHit == HT_ALLDAY || nHit == HT_CLIENT) {
    const int nApp = HitTestAppointment(point);
    if (nApp != HT_NOWHERE) nHit = nApp;
  }
  return nHit;
}

DROPEFFECT CKitPlannerViewDay::GetDropEffect(DWORD dwKeyState, const CPoint& point) const {
  if (HitTestArea(point) == HT_NOWHERE) return DROPEFFECT_NONE;
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// The reverse of the layout: the column gives the day and the row gives the time, rounded down to
// a step. Points on or above the grid's top edge give midnight of their day, which is what the
// caption and the all-day band need.
COleDateTime CKitPlannerViewDay::GetDateFromPoint(const CPoint& point) const {
  CRect area = m_rectView;
  if (!m_rcTimeScale.IsRectEmpty()) area.left = m_rcTimeScale.right;
  const CPoint p = point - area.TopLeft();
  COleDateTime date = m_Date;
  const int n = GetDayCount();
  if (n > 1) {
    // The same rounding as in AdjustRects. The index is held within the range because the last
    // column may be wider than w and a point may lie outside the area.
    const int w = RoundToInt(static_cast<double>(area.Width()) / n);
    int nDay = w > 0 ? p.x / w : 0;
    if (nDay >= n) nDay = n - 1;
    if (nDay < 0) nDay = 0;
    date = m_DateStart + COleDateTimeSpan(nDay, 0, 0, 0);
  }
  if (point.y > m_rectView.top) {
    // Scrolled rows are added back before dividing. With the grid at 40, rows of 16, scroll row 18
    // and y = 75, (75 + 288 - 40) / 16 = 20, which at 30 minutes a step is 10:00.
    const int rows = m_nRowHeight > 0 ? (point.y + m_nScrollPos * m_nRowHeight - m_rectView.top) / m_nRowHeight : 0;
    const int nMinutes = rows * GetStepMinutes();
    date = DayOf(date) + COleDateTimeSpan(0, nMinutes / 60, nMinutes % 60, 0);
    // The time scale belongs to no column, so a point on it takes the view's current date instead
    // of the first day.
    if (m_rcTimeScale.PtInRect(point)) date = WithTime(m_Date, date.GetHour(), date.GetMinute(), 0);
  } else {
    date = DayOf(date);
  }
  return date;
}

BOOL CKitPlannerViewDay::IsDateInSelection(const COleDateTime& date) const {
  const COleDateTime& lo = m_SelStart < m_SelEnd ? m_SelStart : m_SelEnd;
  const COleDateTime& hi = m_SelStart < m_SelEnd ? m_SelEnd : m_SelStart;
  // The first step is compared by its fields. OnDrawClient builds its times by adding spans, and
  // such a sum can differ from the stored start in the last bits, which would leave the first
  // selected row unpainted.
  if (IsSameDay(lo, date) && IsSameDay(hi, date) && date.GetHour() == lo.GetHour() &&
      date.GetMinute() == lo.GetMinute() && date.GetSecond() == lo.GetSecond())
    return TRUE;
  return CKitPlannerView::IsDateInSelection(date);
}

// Extends the ends to whole steps. With steps of 30 minutes, 9:10 to 10:40 becomes 9:00:00 to
// 10:59:59. The order passed in is kept: 11:00 to 10:00 becomes 11:29:59 to 10:00:00, so the first
// value stays the anchor while a selection is extended backwards.
void CKitPlannerViewDay::SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw) {
  if (!m_bActive) return;
  const int M = GetStepMinutes();
  COleDateTime s = sel1, e = sel2;
  const BOOL bEqual = s == e;
  auto onStep = [M](const COleDateTime& t) {
    // Second 59 marks the end of a step and goes to the step's last minute; other seconds go to
    // its beginning.
    if (t.GetSecond() == 59) return WithTime(t, t.GetHour(), (t.GetMinute() / M) * M + M - 1, 59);
    return WithTime(t, t.GetHour(), (t.GetMinute() / M) * M, 0);
  };
  // From a step's last minute back to its first: 9:29 is minute 569, and 569 - 30 + 1 = 540 is
  // 9:00.
  auto stepBegin = [M](const COleDateTime& t) { return AtMinute(t, MinuteOfDay(t) - M + 1, 0); };
  auto stepEnd = [M](const COleDateTime& t, int nMinute) { return AtMinute(t, t.GetHour() * 60 + nMinute + M - 1, 59); };
  if (!bEqual) {
    s = onStep(s);
    e = onStep(e);
  }
  if (s < e || bEqual) {
    // A single time selects its own step whichever end it names: 9:00:00 gets the end 9:29:59, and
    // 9:29:59 gets the start 9:00:00.
    if (s.GetSecond() == 59) s = stepBegin(s);
    if (e.GetSecond() == 0) e = stepEnd(e, bEqual ? s.GetMinute() : e.GetMinute());
  } else if (s > e) {
    if (e.GetSecond() == 59) e = stepBegin(e);
    if (s.GetSecond() == 0) s = stepEnd(s, s.GetMinute());
  }
  CKitPlannerView::SetSelection(s, e, bRedraw);
}

// ---------------------------------------------------------------- drawing

void CKitPlannerViewDay::OnPaint(CDC* pDC, const CRect& rectClient) {
  if (pDC == nullptr) return;
  OnDrawClient(pDC, m_rectView);
  OnDrawDurationBars(pDC);
  if (m_nAllDayHeight > 0) {
    CRect a = m_rectView;
    a.bottom = m_rectView.top;
    a.top = a.bottom - m_nAllDayHeight;
    OnDrawAllDayArea(pDC, a);
    CRgn rgn;
    rgn.CreateRectRgnIndirect(a);
    // Keeps long appointments that do not fit from spilling into the caption or the grid. The clip
    // is lifted afterwards, or the steps that follow could not draw outside the band.
    pDC->SelectClipRgn(&rgn);
    OnDrawAppointments(pDC, a, COleDateTime());
    pDC->SelectClipRgn(nullptr);
  }
  {
    CRgn rgn;
    rgn.CreateRectRgnIndirect(m_rectView);
    pDC->SelectClipRgn(&rgn);
    OnDrawAppointments(pDC, m_rectView, COleDateTime());
    pDC->SelectClipRgn(nullptr);
  }
  if (!m_rcTimeScale.IsRectEmpty()) OnDrawTimeScale(pDC, m_rcTimeScale, IsNowInRange());
  if (m_nCaptionHeight > 0)
    OnDrawCaptions(pDC, CRect(m_rectView.left, rectClient.top, rectClient.right, rectClient.top + m_nCaptionHeight));
  UpdateToolTips();
}

void CKitPlannerViewDay::OnDrawClient(CDC* pDC, const CRect& rect) {
  const int M = GetStepMinutes();
  const int P = GetStepsPerHour();
  CPen penHour[2], penStep[2];
  for (int w = 0; w < 2; ++w) {
    penHour[w].CreatePen(PS_SOLID, 0, GetTimeBarColor(w == 1, TRUE));
    penStep[w].CreatePen(PS_SOLID, 0, GetTimeBarColor(w == 1, FALSE));
  }
  OnFillBackground(pDC, rect, FALSE);
  // One past the last row to paint, counted from midnight and not from the scroll row, and never
  // past the end of the day.
  const int nRows = m_nRowHeight > 0 ? std::min(rect.Height() / m_nRowHeight + m_nScrollPos, 24 * P) : 0;
  CPen* pOldPen = pDC->SelectObject(&penStep[0]);
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect& col = m_ViewRects[i];
    const int dow = d.GetDayOfWeek();
    // COleDateTime counts weekdays from Sunday as 1, so 7 is Saturday. Both are painted as
    // non-working whatever the hour.
    const BOOL bWeekend = dow == 1 || dow == 7;
    int y = col.top;
    for (int k = m_nScrollPos; k < nRows; ++k, y += m_nRowHeight) {
      const COleDateTime t = d + COleDateTimeSpan(0, 0, k * M, 0);
      const BOOL bWorking =
          k >= GetFirstWorkingHour() * P && k < GetLastWorkingHour() * P && !bWeekend;
      CRect cell(col.left + 7, y, col.right, y + m_nRowHeight - 1);
      if (IsDateInSelection(t))
        pDC->FillRect(cell, &globalData.brHilite);
      else if (bWorking)
        OnFillBackground(pDC, cell, TRUE);
      const int w = bWorking ? 1 : 0;
      // The line lies under the row, so the darker or lighter hour pen belongs to the last step of
      // an hour: with two steps an hour, rows 1, 3, 5 and so on.
      pDC->SelectObject((k + 1) % P == 0 ? &penHour[w] : &penStep[w]);
      pDC->MoveTo(cell.left, cell.bottom);
      pDC->LineTo(cell.right, cell.bottom);
    }
  }
  CPen penText(PS_SOLID, 0, globalData.clrBtnText);
  pDC->SelectObject(&penText);
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i) {
    const CRect& col = m_ViewRects[i];
    // A strip of 6 pixels at the left of the column is kept free for the duration bars, with a
    // line after it; the cells above start at 7 to match.
    pDC->FillRect(CRect(col.left, rect.top, col.left + 6, rect.bottom), &globalData.brWindow);
    if (i > 0) {
      pDC->MoveTo(col.left, rect.top);
      pDC->LineTo(col.left, rect.bottom);
    }
    pDC->MoveTo(col.left + 6, rect.top);
    pDC->LineTo(col.left + 6, rect.bottom);
  }
  pDC->SelectObject(pOldPen);
}

// Shows long appointments in the strip beside the time rows as well, so that their hours can be
// read off the scale. Those without a duration colour are skipped.
void CKitPlannerViewDay::OnDrawDurationBars(CDC* pDC) {
  if (m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return;
  const int M = GetStepMinutes();
  const int S = GetStepsPerDay();
  const int nOffset = m_nScrollPos * m_nRowHeight;
  const int nDays = GetDayCount();
  auto bar = [&](CKitAppointment* a, BOOL bQueried) {
    if (a == nullptr || !IsLong(a) || a->GetDurationColor() == CLR_DEFAULT) return;
    if (bQueried && IsHiddenByOwnDrag(a)) return;
    COleDateTime s = DayOf(a->GetStart()), f = DayOf(a->GetFinish());
    BOOL bStartClipped = FALSE, bFinishClipped = FALSE;
    // A clipped end is remembered, because its time of day belongs to a day that is not shown and
    // must not shorten the bar.
    if (s < m_DateStart) {
      s = m_DateStart;
      bStartClipped = TRUE;
    }
    if (f > DayOf(m_DateEnd)) {
      f = DayOf(m_DateEnd);
      bFinishClipped = TRUE;
    }
    const int first = kitplanner::WholeDays(s - m_DateStart);
    // One past the last column the appointment touches, at most the number of days.
    const int last = std::min(first + kitplanner::WholeDays(f - s) + 1, nDays);
    CBrush br(a->GetDurationColor());
    for (int i = first; i < last && i < m_ViewRects.GetSize(); ++i) {
      if (i < 0) continue;
      const CRect& col = m_ViewRects[i];
      // After the deflate the bar starts on the column's edge in the first column and one pixel
      // later in the others, which keeps the line between the days visible.
      CRect r(i == 0 ? col.left - 1 : col.left, col.top - 1, col.left + 7, col.top + S * m_nRowHeight - 1);
      r.DeflateRect(1, 0);
      if (!a->IsAllDay()) {
        r.OffsetRect(0, -nOffset);
        if (i == last - 1 && !bFinishClipped)
          r.bottom = r.top + RoundToInt(static_cast<double>(m_nRowHeight) * MinuteOfDay(a->GetFinish()) / M);
        if (i == first && !bStartClipped)
          r.top += RoundToInt(static_cast<double>(m_nRowHeight) * MinuteOfDay(a->GetStart()) / M);
      }
      // Cuts off what has been scrolled above the column or runs below it.
      r.IntersectRect(r, col);
      pDC->FillRect(r, &br);
    }
  };
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) bar(queried[i], TRUE);
  for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) bar(m_DragAppointments[i], FALSE);
}

void CKitPlannerViewDay::OnDrawAllDayArea(CDC* pDC, const CRect& rect) {
  pDC->FillSolidRect(rect, globalData.clrBtnShadow);
  if (GetDayCount() <= 1) return;
  CPen pen(PS_SOLID, 0, globalData.clrBtnText);
  CPen* pOld = pDC->SelectObject(&pen);
  for (INT_PTR i = 1; i < m_ViewRects.GetSize(); ++i) {
    pDC->MoveTo(m_ViewRects[i].left, rect.top);
    pDC->LineTo(m_ViewRects[i].left, rect.bottom - 1);
  }
  pDC->SelectObject(pOld);
}

// Draws the long appointments when rect lies off the grid and the timed ones when it meets it.
// Given a date, it returns the directions in which timed appointments are hidden: 1 for above and
// 2 for below, the same bits AddUpDownRect takes. With a zero date nothing is tested and the
// result is 0.
BYTE CKitPlannerViewDay::OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date) {
  if (m_pPlanner == nullptr) return 0;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return 0;
  const BOOL bHasDate = !IsZeroDate(date);
  CRect x;
  const BOOL bInGrid = x.IntersectRect(rect, m_rectView);
  BYTE flags = 0;
  std::vector<CKitAppointment*> last;
  auto draw = [&](CKitAppointment* a, BOOL bQueried) {
    if (a == nullptr || (bHasDate && !IsAppointmentInDate(a, date))) return;
    const BOOL bLong = IsLong(a);
    if (bLong == bInGrid) return;
    // Selected appointments wait until the others are drawn, as their frame may overlap
    // neighbours. The originals of a running drag are left out of this and handled below.
    if (a->IsSelected() && (!bQueried || !IsDragDrop() || GetDragEffect() == DROPEFFECT_NONE)) {
      last.push_back(a);
      return;
    }
    if (!bHasDate || a->IsVisibleDraw(date)) {
      if (bQueried && a->IsSelected() && IsDragDrop() && GetDragEffect() != DROPEFFECT_NONE) {
        // During a drag the original stays on screen if it is being copied or has not moved yet,
        // and disappears if it is being moved. It is drawn as unselected so that the dragged one
        // stands out, and the flag must be put back straight after.
        if ((GetDragEffect() & DROPEFFECT_COPY) != 0 || IsCaptureUnchanged()) {
          a->SetSelected(FALSE);
          a->OnDraw(pDC, this, date);
          a->SetSelected(TRUE);
        }
      } else {
        a->OnDraw(pDC, this, date);
      }
    } else if (!bLong) {
      if (rect.IsRectEmpty())
        flags |= 1;
      else
        flags |= rect.top < a->GetRectDraw(date).bottom ? 2 : 1;
    }
  };
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) draw(queried[i], TRUE);
  for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) draw(m_DragAppointments[i], FALSE);
  // Selected appointments go on top, the last selected first.
  for (auto it = last.rbegin(); it != last.rend(); ++it) {
    CKitAppointment* a = *it;
    if (!bHasDate) {
      a->OnDraw(pDC, this, date);
    } else if (IsLong(a)) {
      if (a->IsVisibleDraw(date)) a->OnDraw(pDC, this, date);
    } else {
      CRect r = a->GetRectDraw(date);
      // The frame of a selected piece reaches 5 pixels above and below its box, so it may show
      // although the box itself is out of sight.
      r.InflateRect(0, 5);
      if (a->IsSelected() && x.IntersectRect(r, rect)) a->OnDraw(pDC, this, date);
    }
  }
  return flags;
}

namespace {

// What the steps that draw one piece in a day view share.
struct DayPiece {
  CKitAppointment* a;
  CRect part;  // the piece's rectangle
  int nBorder;
  BOOL bLong;
  BOOL bZero = FALSE;       // a timed appointment that finishes as it starts
  BOOL bUnaligned = FALSE;  // its times fall between the rows of the scale
};

COLORREF DurationColor(const CKitAppointment* a) {
  return a->GetDurationColor() == CLR_DEFAULT ? globalData.clrWindow : a->GetDurationColor();
}

// Where times fall on the time scale, in rows of nStepMinutes: x for the
// start, y for the finish (the day's end when it finishes on a later day).
struct ScaleRows {
  double x, y;
};

// Fractions show how far a time lies inside a row: with steps of 30 minutes, 9:10 to 10:15 gives x
// = 18.33 and y = 20.5.
ScaleRows RowsOf(const COleDateTime& s, const COleDateTime& f, int nStepMinutes) {
  return {static_cast<double>(MinuteOfDay(s)) / nStepMinutes,
          CKitPlannerView::IsSameDay(s, f) ? static_cast<double>(MinuteOfDay(f)) / nStepMinutes
                                           : 1440.0 / nStepMinutes};
}

// The mark in a timed piece's duration bar: a corner for an appointment
// without length, else the part of the bar's whole rows that its times
// cover, in its duration colour.
void DrawDurationMark(CDC* pDC, const CRect& bar, const CKitAppointment* a, const ScaleRows& rows, BOOL bZero) {
  const double rx = std::floor(rows.x), ry = std::ceil(rows.y);
  CBrush brDuration(DurationColor(a));
  if (bZero) {
    CPen penText(PS_SOLID, 0, globalData.clrBtnText);
    CPoint pts[3] = {CPoint(bar.left, bar.top), CPoint(bar.right, bar.top), CPoint(bar.right, bar.top + bar.Width())};
    CBrush* pOldBrush = pDC->SelectObject(&brDuration);
    // The triangle is filled without an outline, then its slanted side alone is drawn with the
    // text pen.
    CPen* pOldPen = static_cast<CPen*>(pDC->SelectStockObject(NULL_PEN));
    pDC->Polygon(pts, 3);
    pDC->SelectObject(&penText);
    pDC->MoveTo(bar.left, bar.top);
    pDC->LineTo(bar.right, bar.top + bar.Width());
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
  } else if (ry > rx) {
    // k is the height of one row within the bar. For 9:10 to 10:15 the bar covers rows 18 to 21;
    // at 48 pixels k is 16, so the mark starts 5 pixels below the top and ends 8 above the bottom.
    const double k = bar.Height() / (ry - rx);
    CRect d(bar.left, bar.top + static_cast<int>((rows.x - rx) * k), bar.right,
            bar.bottom - static_cast<int>(k * (ry - rows.y)));
    // The right side of the mark's frame falls on the line that DrawDurationBar draws beside the
    // bar.
    d.right++;
    pDC->FillRect(d, &brDuration);
    pDC->Draw3dRect(d, globalData.clrBtnText, globalData.clrBtnText);
  }
}

// The duration bar at a timed piece's left and the line after it; rc loses
// the bar. Returns whether the appointment's times fall between the rows of
// the time scale.
BOOL DrawDurationBar(const CKitPlannerViewDay& view, CDC* pDC, const DayPiece& p, CRect& rc) {
  NV_ASSERT(!p.bLong, "only a timed piece has a duration bar");
  const int M = view.GetStepMinutes();
  const CKitAppointment* a = p.a;
  COleDateTime s = a->GetStart(), f = a->GetFinish();
  // The mark shows just the hours of this piece's day, so the times are cut to it first; the
  // alignment test below goes back to the full times.
  kitplanner::ClipToPieceDay(s, f, p.nBorder);
  const CRect bar(rc.left, rc.top, rc.left + 6, rc.bottom);
  pDC->FillRect(bar, &globalData.brWindow);
  ScaleRows rows = RowsOf(s, f, M);
  DrawDurationMark(pDC, bar, a, rows, p.bZero);
  // Whether the whole appointment sits on the rows counts, not this piece.
  if (!CKitPlannerView::IsSameDay(s, f) || s != a->GetStart() || f != a->GetFinish())
    rows = RowsOf(a->GetStart(), a->GetFinish(), M);
  const BOOL bUnaligned = rows.x != std::floor(rows.x) || rows.y != std::ceil(rows.y);
  CPen penText(PS_SOLID, 0, globalData.clrBtnText);
  CPen* pOldPen = pDC->SelectObject(&penText);
  pDC->MoveTo(bar.right, rc.top);
  pDC->LineTo(bar.right, rc.bottom);
  pDC->SelectObject(pOldPen);
  // The bar and its line take 7 pixels; the body starts after them.
  rc.left = bar.right + 1;
  return bUnaligned;
}

// Fills a piece's body: a selected long one in the button face, else in the
// appointment's background. Returns the colour its text is written in.
COLORREF FillBody(CDC* pDC, const DayPiece& p, const CRect& rc) {
  const BOOL bSelectedLong = p.bLong && p.a->IsSelected();
  if (bSelectedLong) {
    pDC->FillRect(rc, &globalData.brBtnFace);
  } else {
    pDC->FillSolidRect(rc, p.a->GetBackgroundColor() == CLR_DEFAULT ? globalData.clrWindow : p.a->GetBackgroundColor());
  }
  return bSelectedLong                                 ? globalData.clrBtnText
         : p.a->GetForegroundColor() == CLR_DEFAULT ? globalData.clrWindowText
                                                      : p.a->GetForegroundColor();
}

// The times of an appointment that sits between the rows of the scale, at
// the body's left. Returns the width they take with a space after them, 0
// when it has none.
int DrawUnalignedTimes(CDC* pDC, const DayPiece& p, const CRect& rc) {
  CString t = p.a->GetStartText();
  // An appointment without length shows its start alone instead of the same time twice.
  if (!p.a->GetFinishText().IsEmpty() && !p.bZero) t += "-" + p.a->GetFinishText();
  if (t.IsEmpty()) return 0;
  CRect box = kitplanner::PieceTextBox(rc);
  pDC->DrawText(t, box, DT_NOPREFIX);
  return pDC->GetTextExtent(t).cx + pDC->GetTextExtent(" ").cx;
}

// The description in rcText: centred on a long piece without images when it
// fits; under the times of a narrow unaligned one, from the piece's left.
// Returns whether it was cut.
BOOL DrawDescription(CDC* pDC, const DayPiece& p, CRect rcText, const CSize& szText, BOOL bImages) {
  UINT nFormat = DT_NOPREFIX;
  if (p.bLong && !bImages && szText.cx < rcText.Width()) nFormat |= DT_CENTER;
  // When the description does not fit beside the times but there is height for more than two
  // lines, it moves to a second line and starts right after the duration bar.
  if (!p.bLong && p.bUnaligned && rcText.Width() < szText.cx + 4 && rcText.Height() > 2 * szText.cy) {
    rcText.left = p.part.left + 7;
    rcText.top += szText.cy;
  }
  CRect box = kitplanner::PieceTextBox(rcText);
  pDC->DrawText(p.a->GetDescription(), box, nFormat);
  return box.Width() < szText.cx;
}

// The images, the times of an unaligned appointment and the description,
// in the body rc. Returns whether a tooltip must show what did not fit.
BOOL DrawContent(CDC* pDC, const DayPiece& p, CRect rc) {
  const CSize sizeImage = CKitPlannerManagerCtrl::GetImageSize();
  const int xRun = rc.left + (p.bLong ? 1 : 4);
  const kitplanner::PieceImages fit = kitplanner::FitImages(p.a, rc.right - xRun, sizeImage);
  const CString& strDesc = p.a->GetDescription();
  // If the images do not all fit, the description and the times are left out and the tooltip takes
  // over.
  const BOOL bText = !strDesc.IsEmpty() && !fit.bCut;
  const CSize szText = bText ? pDC->GetTextExtent(strDesc) : CSize(0, 0);
  if (!fit.images.empty()) rc.left = kitplanner::DrawImageRow(pDC, fit.images, sizeImage, rc, xRun, p.bLong, szText.cx);
  CRect rcText = rc;
  if (!p.bLong && !fit.bCut && p.bUnaligned) rcText.left += DrawUnalignedTimes(pDC, p, rc);
  const BOOL bCut = bText && DrawDescription(pDC, p, rcText, szText, !fit.images.empty());
  return bCut || fit.bCut;
}

// Where a click edits the piece's text and the rectangle hit tests take:
// the frame rc (a timed piece's from past its bar, inside the view), off
// the view's top edge.
void SetEditRects(CKitAppointmentDrawStructEx* pDS, const DayPiece& p, const CRect& rc, const CRect& rectView) {
  CRect e = rc;
  if (p.bLong) {
    // Where the appointment continues on another day there is no side frame, so the edit area is a
    // pixel wider there to make up for the deflate below.
    if (!(p.nBorder & CKitAppointmentDrawStruct::BORDER_START)) e.left--;
    if (!(p.nBorder & CKitAppointmentDrawStruct::BORDER_FINISH)) e.right++;
    e.InflateRect(0, 1);
  } else {
    e.left = p.part.left + 8;
    e.IntersectRect(e, rectView);
  }
  // A piece cut off by the top of the grid has no frame line there, so just its sides and bottom
  // are drawn in.
  if (e.top == rectView.top) {
    e.DeflateRect(1, 0);
    e.bottom--;
  } else {
    e.DeflateRect(1, 1);
  }
  pDS->SetRectEdit(e);
  CRect eHit = e;
  if (p.bLong) eHit.DeflateRect(0, 1);
  pDS->SetRectEditHitTest(eHit);
}

// The frame of a timed piece; a selected one has tabs in its duration
// colour above the start and below the finish of the appointment.
void DrawTimedFrame(CDC* pDC, const DayPiece& p, const CRect& rc) {
  const COLORREF clrFrame = globalData.clrWindowText;
  pDC->Draw3dRect(rc, clrFrame, clrFrame);
  if (!p.a->IsSelected()) return;
  const COLORREF clrDuration = DurationColor(p.a);
  CRect box = rc;
  if (p.nBorder & CKitAppointmentDrawStruct::BORDER_START) {
    // Four rows right above the box, between its frame and the one of the
    // box grown by five.
    pDC->FillSolidRect(CRect(rc.left + 1, rc.top - 4, rc.right - 1, rc.top), clrDuration);
    box.top -= 5;
  }
  if (p.nBorder & CKitAppointmentDrawStruct::BORDER_FINISH) {
    pDC->FillSolidRect(CRect(rc.left + 1, rc.bottom, rc.right - 1, rc.bottom + 4), clrDuration);
    box.bottom += 5;
  }
  pDC->Draw3dRect(box, clrFrame, clrFrame);
}

}  // namespace

// Draws one piece from the inside out, the frame last so that the fill and the text do not cover
// it. Along the way it stores in pDS the edit and hit rectangles and whether a tooltip is needed,
// so these are current only after a paint.
void CKitPlannerViewDay::DrawAppointment(CDC* pDC, CKitAppointment* a, CKitAppointmentDrawStructEx* pDS) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || a == nullptr || pDS == nullptr) return;
  DayPiece p{a, pDS->GetRect(), pDS->GetBorder(), IsLong(a)};
  p.bZero = !p.bLong && a->GetStart() == a->GetFinish();
  // A long piece keeps 4 pixels off the day's sides, a timed one starts
  // with its duration bar.
  CRect rc = p.part;
  if (p.bLong)
    rc.DeflateRect(4, 0);
  else
    p.bUnaligned = DrawDurationBar(*this, pDC, p, rc);
  // FillBody runs first, as the argument, and paints the body; the colour it returns then applies
  // to the content until clrOld is put back.
  const COLORREF clrOld = pDC->SetTextColor(FillBody(pDC, p, rc));
  if (a->IsMultiDay() && !a->IsAllDay() && GetClockIconSize() != CSize(0, 0))
    kitplanner::DrawLongClockIcons(*this, pDC, rc, p.nBorder, a->GetStart(), a->GetFinish());
  const BOOL bToolTip = DrawContent(pDC, p, rc);
  pDC->SetTextColor(clrOld);

  // The content steps worked on a narrowed rectangle; the frame and edit area start again from the
  // whole piece.
  rc = p.part;
  if (p.bLong) rc.DeflateRect(4, 0);
  SetEditRects(pDS, p, rc, m_rectView);
  if (HasAppointmentShadow() && !p.bLong && !a->IsSelected()) kitplanner::DrawPieceShadow(pDC, rc);
  if (p.bLong)
    kitplanner::DrawLongFrame(pDC, rc, p.nBorder, a->IsSelected());
  else
    DrawTimedFrame(pDC, p, rc);
  pDS->SetToolTipNeeded(bToolTip);
}

void CKitPlannerViewDay::OnDrawTimeLine(CDC* pDC, const CRect& rect) {
  CKitPlannerLook::GetInstance()->OnDrawPlannerTimeLine(pDC, this, rect);
}

// Draws the hours from midnight on, starting above the visible part when scrolled, and then paints
// the corner beside the caption and the all-day band over whatever stuck out. The line at the
// current time uses m_dtNow, which the timer code keeps, so it is only as fresh as the last tick.
void CKitPlannerViewDay::OnDrawTimeScale(CDC* pDC, const CRect& rect, BOOL bDrawTimeLine) {
  if (pDC == nullptr) return;
  const BOOL b24 = Is24HourTime();
  CString strAM = GetTimeDesignator(TRUE), strPM = GetTimeDesignator(FALSE);
  strAM.MakeLower();
  strPM.MakeLower();
  pDC->FillRect(rect, &globalData.brBtnFace);
  const COLORREF clrOld = pDC->SetTextColor(globalData.clrBarText);
  CPen pen(PS_SOLID, 0, globalData.clrBtnShadow);
  CPen* pOldPen = pDC->SelectObject(&pen);
  const int top = m_nCaptionHeight + m_nAllDayHeight;
  // One pixel higher than the first row, so that the hour lines meet the lines under the grid's
  // rows. With 40 pixels above the grid, scroll row 18 and rows of 16, y is 40 - 288 - 1 = -249.
  int y = rect.top + top - m_nScrollPos * m_nRowHeight - 1;
  const int P = GetStepsPerHour();
  const UINT nFormat = DT_SINGLELINE | DT_RIGHT | (P == 1 ? DT_VCENTER : 0);
  CFont* pOldFont = SelectFont(pDC);
  LOGFONT lf = {};
  GetFont()->GetLogFont(&lf);
  lf.lfHeight *= 2;
  CFont fontBig;
  fontBig.CreateFontIndirect(&lf);

  if (bDrawTimeLine) {
    // The distance of the current time from midnight: at 10:15 with two steps of 16 pixels an
    // hour, 10.25 * 2 * 16 = 328.
    const int t = RoundToInt((m_dtNow.GetMinute() / 60.0 + m_dtNow.GetHour()) * P * m_nRowHeight);
    const int h = P < 2 ? m_nRowHeight / 4 : m_nRowHeight / 2;
    OnDrawTimeLine(pDC, CRect(rect.left + 5, y + t - h, rect.right, y + t));
  }
  int nShown = 0;
  for (int hour = 0; hour < 24; ++hour) {
    CRect r(rect.left + 5, y, rect.right - 5, y + P * m_nRowHeight);
    if (r.bottom < top) {
      // Hours scrolled out of sight still have to move y on, or the later ones would be drawn too
      // high.
      y = r.bottom;
      continue;
    }
    if (P > 2)
      for (int k = 1; k < P; ++k) {
        const int yy = r.top + k * m_nRowHeight;
        if (yy < top) continue;
        pDC->MoveTo(r.right - 18, yy);
        pDC->LineTo(r.right, yy);
      }
    y = r.bottom;
    pDC->MoveTo(r.left, y);
    pDC->LineTo(r.right, y);
    if (r.top >= top || r.bottom > top) {
      // Counts hours whose top is in view, allowing for the pixel taken off y, so that the first
      // of them can be told apart below.
      if (r.top >= top - 1) nShown++;
      // In the 12-hour form hour 0 and hour 12 both read 12, and 13 reads 1.
      const int nNumber = b24 ? hour : (hour == 0 || hour == 12 ? 12 : (hour > 12 ? hour - 12 : hour));
      CString str;
      if (P == 1) {
        if (!b24 && nNumber == 12)
          str.Format("12 %s", (hour < 12 ? strAM : strPM).GetString());
        else
          str.Format("%2d:00", nNumber);
        pDC->DrawText(str, r, nFormat);
      } else {
        CString strMinutes = "00";
        // The am or pm mark replaces "00" at 12 and at the first hour that is fully in view, so a
        // scrolled view still tells the half of the day.
        if (!b24 && (nNumber == 12 || nShown == 1)) strMinutes = hour < 12 ? strAM : strPM;
        CRect rm(r.right - 18, r.top, r.right, r.top + m_nRowHeight);
        pDC->DrawText(strMinutes, rm, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        CFont* pPrev = pDC->SelectObject(&fontBig);
        str.Format("%d", nNumber);
        CRect rn(r.left, r.top, r.right - 18, r.bottom);
        pDC->DrawText(str, rn, DT_SINGLELINE | DT_RIGHT);
        pDC->SelectObject(pPrev);
      }
    }
  }
  if (pOldFont != nullptr) pDC->SelectObject(pOldFont);
  // Labels and ticks of a partly scrolled hour reach into this corner, so it is cleared after the
  // loop and its lines are drawn last.
  pDC->FillRect(CRect(rect.left, rect.top, rect.right, rect.top + top), &globalData.brBtnFace);
  pDC->MoveTo(rect.left, rect.top + top - 1);
  pDC->LineTo(rect.right - 5, rect.top + top - 1);
  pDC->MoveTo(rect.right - 1, rect.top);
  pDC->LineTo(rect.right - 1, rect.bottom);
  pDC->SelectObject(pOldPen);
  // The icons lie on the time scale and have to come after its background.
  OnDrawUpDownIcons(pDC);
  pDC->SetTextColor(clrOld);
}

void CKitPlannerViewDay::OnDrawCaptions(CDC* pDC, const CRect& rect) {
  if (m_ViewRects.GetSize() == 0) return;
  OnDrawHeader(pDC, rect, m_ViewRects[0].Width());
  const COleDateTime today = DayOf(COleDateTime::GetCurrentTime());
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect c(m_ViewRects[i].left, rect.top, m_ViewRects[i].right, rect.bottom);
    const COLORREF clr = OnFillCaption(pDC, c, d == today, FALSE, FALSE);
    OnDrawDateCaption(pDC, c, d, clr, 1, FALSE);
  }
}

// ------------------------------------------------------- keys, scrolling

BOOL CKitPlannerViewDay::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // SB_ENDSCROLL is above SB_BOTTOM and asks for no movement.
  if (nSBCode > SB_BOTTOM) return FALSE;
  const int nOld = m_nScrollPos;
  int row = nOld;
  switch (nSBCode) {
    case SB_LINEUP:
      row--;
      break;
    case SB_LINEDOWN:
      row++;
      break;
    case SB_PAGEUP:
      row -= m_nScrollPage;
      break;
    case SB_PAGEDOWN:
      row += m_nScrollPage;
      break;
    case SB_TOP:
      row = 0;
      break;
    case SB_BOTTOM:
      row = m_nScrollMax;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      row = static_cast<int>(nPos);
      break;
    default:
      break;
  }
  row = std::max(row, 0);
  const int e = m_nScrollMax - m_nScrollPage;
  if (e == 1 && row > 0)
    row = 1;
  else
    row = std::min(row, e + 1);
  if (row == nOld) return FALSE;
  m_nScrollPos = row;
  return CKitPlannerView::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CKitPlannerViewDay::OnKeyDown(UINT nChar, UINT, UINT) {
  if (m_pPlanner == nullptr) return TRUE;
  // Any key during a drag or resize cancels it and does nothing else.
  if (m_pCaptureAppointment != nullptr) {
    m_pPlanner->SendMessage(WM_CANCELMODE);
    return TRUE;
  }
  const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
  const int M = GetStepMinutes();
  COleDateTime a = m_SelStart, e = m_SelEnd;
  // The keys move the beginning of the last step, not its end: 9:29:59 becomes 9:00:00.
  // SetSelection later extends it to a whole step again.
  if (e.GetSecond() == 59) e = AtMinute(e, MinuteOfDay(e) - M + 1, 0);
  const COleDateTimeSpan step(0, 0, M, 0);
  switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT: {
      const int nOld = m_nScrollPos;
      OnVScroll(nChar == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0, nullptr);
      // When the view is already at its end, the key goes to the first or last step of the day. 60
      // - M gives the last step's minute: 23:30 for steps of 30 minutes, 23:00 for 60.
      if (m_nScrollPos == nOld)
        e = nChar == VK_PRIOR ? DayOf(m_Date) : WithTime(m_Date, 23, 60 - M, 0);
      else
        e += COleDateTimeSpan(0, 0, (nChar == VK_PRIOR ? -1 : 1) * m_nScrollPage * M, 0);
      if (!bShift) a = e;
      SetSelection(a, e, TRUE);
      return TRUE;
    }
    case VK_HOME:
    case VK_END: {
      e = nChar == VK_HOME ? WithTime(m_Date, GetFirstWorkingHour(), 0, 0)
                           : WithTime(m_Date, GetLastWorkingHour() - 1, 60 - M, 0);
      if (!bShift) a = e;
      const int row = MinuteOfDay(e) / M;
      if (row < m_nScrollPos || row > m_nScrollPos + m_nScrollPage)
        OnVScroll(SB_THUMBPOSITION, static_cast<UINT>(nChar == VK_HOME ? row : std::max(row - m_nScrollPage + 1, 0)),
                  nullptr);
      SetSelection(a, e, TRUE);
      return TRUE;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      COleDateTimeSpan dayStep = kOneDay;
      BOOL bMoved = FALSE;
      // With Shift the moving end decides whether the edge of the range is reached; without it the
      // outer end in the direction of the key does.
      const COleDateTime lo = bShift ? e : (a < e ? a : e);
      const COleDateTime hi = bShift ? e : (a < e ? e : a);
      if (nChar == VK_LEFT && IsSameDay(lo, m_DateStart)) {
        // At the edge the step is the distance between ranges. In the work week that is 7 days, so
        // the selection keeps its weekday and does not land on a weekend.
        dayStep = m_DateStart - GetPrevRangeStart();
        bMoved = TRUE;
      }
      if (nChar == VK_RIGHT && IsSameDay(hi, m_DateEnd)) {
        dayStep = GetNextRangeStart() - m_DateStart;
        bMoved = TRUE;
      }
      if (nChar == VK_LEFT) {
        e -= dayStep;
        // Shift extends by moving one end, but when the range changes both ends move, so that the
        // selection stays inside the days shown.
        if (!(bShift && !bMoved)) a -= dayStep;
      } else {
        e += dayStep;
        if (!(bShift && !bMoved)) a += dayStep;
      }
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      BOOL bMoved = FALSE;
      const int n = GetDayCount();
      if (nChar == VK_UP) {
        e -= step;
        if (e < m_DateStart && n > 1) {
          e += step;
          // Going up from the first step of a range with several days undoes the step and moves a
          // whole range back at the same time of day. A single day stops at midnight instead, and
          // Down mirrors both cases.
          e -= m_DateStart - GetPrevRangeStart();
          bMoved = TRUE;
        } else if (e < DayOf(m_Date)) {
          e = DayOf(m_Date);
        }
      } else {
        e += step;
        if (e > m_DateEnd && n > 1) {
          e -= step;
          e += GetNextRangeStart() - m_DateStart;
          bMoved = TRUE;
        } else {
          const COleDateTime lastStep = WithTime(m_Date, 23, 60 - M, 0);
          if (e > lastStep) e = lastStep;
        }
      }
      // A move to another range starts a new selection even with Shift, as the anchor would no
      // longer be in view.
      if (!bShift || bMoved) a = e;
      break;
    }
    default:
      return TRUE;
  }
  // The four arrows.
  const int n = GetDayCount();
  BOOL bChanged = FALSE;
  if (!IsSameDay(e, m_Date)) {
    m_Date = DayOf(e);
    bChanged = m_Date < m_DateStart || m_Date > m_DateEnd;
  }
  if (bChanged) {
    // m_Date has to be set before this call, because the day view's CalcRangeStart looks at it and
    // not at the argument.
    m_DateStart = CalcRangeStart(m_Date);
    m_DateEnd = m_DateStart + COleDateTimeSpan(n - 1, 23, 59, 59);
  }
  // The redraw is left out when the range changed, since the new layout that follows repaints the
  // view anyway.
  SetSelection(a, e, !bChanged);
  if (bChanged) {
    QueryAppointments();
    AdjustLayout(TRUE);
  } else if (m_nScrollMax != 0) {
    // The time of the first row shown: the grid's top edge itself belongs to
    // no row (it reads as midnight), the pixel below it to the first.
    const COleDateTime t = GetDateFromPoint(m_rectView.TopLeft() + CPoint(0, 1));
    const COleDateTime b = GetDateFromPoint(m_rectView.BottomRight());
    if (nChar == VK_UP) {
      if (MinuteOfDay(e) < MinuteOfDay(t)) OnVScroll(SB_LINEUP, 0, nullptr);
    } else if (!(MinuteOfDay(b) > MinuteOfDay(e))) {
      OnVScroll(SB_LINEDOWN, 0, nullptr);
    }
  }
  return TRUE;
}

// Widened to the left so that dragging over the time scale counts as well.
CRect CKitPlannerViewDay::GetDragScrollRect() const {
  CRect r = CKitPlannerView::GetDragScrollRect();
  r.left = m_rcTimeScale.left;
  return r;
}

// Compares the effect, time and area under the pointer with those of the previous call and
// rebuilds the dragged copies when one has changed. m_AdjustAction tells the caller how much to
// lay out again; 0 means nothing.
DROPEFFECT CKitPlannerViewDay::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  const DROPEFFECT effect = GetDropEffect(dwKeyState, point);
  const DROPEFFECT effectBefore = GetDragEffect();
  const BOOL bEffectChanged = effect != effectBefore;
  const BOOL bUnchanged0 = IsCaptureUnchanged();
  const int nAreaBefore = m_nCaptureAreaCurrent;
  m_AdjustAction = 0;
  BOOL bDateChanged = FALSE, bAreaChanged = FALSE;
  if (effect != DROPEFFECT_NONE) {
    const COleDateTime d = GetDateFromPoint(point);
    if (!IsZeroDate(d) && d != m_CaptureCurrent) {
      m_CaptureCurrent = d;
      bDateChanged = TRUE;
    }
    int nArea = HitTestArea(point);
    bAreaChanged = nArea != m_nCaptureAreaCurrent;
    // The caption band belongs to the all-day area while dragging over it.
    if (nArea == HT_CAPTION && m_nCaptureAreaCurrent == HT_ALLDAY) {
      nArea = HT_ALLDAY;
      bAreaChanged = FALSE;
    }
    m_nCaptureAreaCurrent = nArea;
  }
  const BOOL bAllDay = m_nCaptureAreaCurrent == HT_ALLDAY;
  if (bEffectChanged || bDateChanged || bAreaChanged) {
    // The old copies go before new ones are loaded for the new place, in the all-day form with 2
    // or the timed form with 1.
    EmptyDragFeedback();
    if (effect == DROPEFFECT_NONE) {
      // Leaving the all-day band can take a row away from it, which shifts the grid and needs a
      // full layout; elsewhere placing the appointments again is enough.
      m_AdjustAction = (effectBefore != DROPEFFECT_NONE && nAreaBefore == HT_ALLDAY)
                           ? KIT_PLANNER_ADJUST_ACTION_LAYOUT
                           : KIT_PLANNER_ADJUST_ACTION_APPOINTMENTS;
      return DROPEFFECT_NONE;
    }
    if (!LoadDragFeedback(pDataObject, bAllDay ? 2 : 1)) return DROPEFFECT_NONE;
  }
  if (!bEffectChanged && !bDateChanged && !bAreaChanged && IsCaptureUnchanged() == bUnchanged0) return effect;
  // Whenever the all-day band is entered, left or dragged within, its number of rows may change
  // and with it the height of everything below. Moves inside the grid leave the heights alone.
  if ((bAreaChanged && (nAreaBefore == HT_ALLDAY || bAllDay)) ||
      (bEffectChanged && ((m_nCaptureArea == HT_ALLDAY && bAllDay) || (effectBefore == DROPEFFECT_NONE && bAllDay))) ||
      (bDateChanged && bAllDay))
    m_AdjustAction = KIT_PLANNER_ADJUST_ACTION_LAYOUT;
  else
    m_AdjustAction = KIT_PLANNER_ADJUST_ACTION_APPOINTMENTS;
  return effect;
}

void CKitPlannerViewDay::EditAppointment(CKitAppointment* pApp) {
  if (pApp == nullptr || m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return;
  // A timed appointment whose edit area starts above the grid is not opened, as the editor would
  // cover the band or the caption. Long ones lie above the grid by design and are exempt.
  if (pApp->GetRectEdit().top >= m_rectView.top || IsLong(pApp)) pApp->BeginEdit(m_pPlanner);
}

// -------------------------------------------------------------- work week

CKitPlannerViewWorkWeek::CKitPlannerViewWorkWeek() { m_DateEnd = m_DateStart + COleDateTimeSpan(4, 23, 59, 59); }

// Unlike the day view this uses its argument, so any date leads straight to the start of its own
// week, however far away.
COleDateTime CKitPlannerViewWorkWeek::CalcRangeStart(const COleDateTime& date) {
  return GetFirstWeekDay(DayOf(date), 2);
}

void CKitPlannerViewWorkWeek::SetDate(const COleDateTime& date) {
  const COleDateTime d = DayOf(date);
  m_DateStart = CalcRangeStart(d);
  // The range has a fixed length: 4 days and 23:59:59 after the start is the last second of the
  // fifth day.
  m_DateEnd = m_DateStart + COleDateTimeSpan(4, 23, 59, 59);
  CKitPlannerView::SetDate(d);
}

void CKitPlannerViewWorkWeek::OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) {
  if (m_bActive) return;
  if (pOldView != nullptr) m_Date = pOldView->GetDate();
  // Attached early for the working hours and cleared again, as in the day view. The first
  // selection falls on the first day of the week, even when m_Date is a later one.
  m_pPlanner = pPlanner;
  m_DateStart = CalcRangeStart(DayOf(m_Date));
  m_DateEnd = m_DateStart + COleDateTimeSpan(4, 23, 59, 59);
  COleDateTime start, end;
  SelectFirstWorkingStep(start, end);
  m_pPlanner = nullptr;
  CKitPlannerView::OnActivate(pPlanner, pOldView);
  SetSelection(start, end, TRUE);
}

// Seven days and not five, so that the next range begins on the same weekday and the days between
// are skipped.
COleDateTime CKitPlannerViewWorkWeek::GetNextRangeStart() const { return m_DateStart + COleDateTimeSpan(7, 0, 0, 0); }
COleDateTime CKitPlannerViewWorkWeek::GetPrevRangeStart() const { return m_DateStart - COleDateTimeSpan(7, 0, 0, 0); }
