// The month calendar: layout, painting, hit tests, selection, mouse, arrows
// and keys.
#include "kitcalendarbar.h"

#include <win/assert.h>
#include <win/locale.h>

#include <algorithm>

#include "kitdatetimectrl.h"
#include "kitcontrolslook.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitpopupmenu.h"
#include "kitstartup.h"
#include "menuimages.h"

namespace {

// Resource id of the cursor that OnSetCursor shows over the week numbers' column.
constexpr UINT kCalendarCursor = 17066;

// Midnight of the given day. The selection, mark and colour maps look days up by such values, so
// two times on one day meet in one key.
COleDateTime Day(int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); }

CString LocaleText(DWORD type) {
  // The zeroed buffer makes a failed lookup come back as an empty string instead of stray bytes.
  char buf[128] = {};
  ::GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
  return buf;
}

// The day grid of a month: below its caption and weekday names, between
// the week numbers' column and the right margin.
CRect MonthGrid(const CKitCalendar& cal, int nIndex) {
  // OnDrawMonth puts the line under the weekday names at 2 * cell height + 2 below the month's
  // top; the + 4 here starts the first week just clear of it. HitTestWeek adds the same offset by
  // hand, so the two must change together.
  CRect grid;
  cal.GetMonthRect(nIndex, grid);
  grid.top += 2 * cal.m_sizeCell.cy + 4;
  grid.left += cal.m_nWeekColumnWidth;
  grid.right -= cal.m_nRightMargin;
  return grid;
}

}  // namespace

// Builds a locale name in the C runtime's Language_Country form from the user's Windows settings,
// for instance English_United States. The calendar opens such a scope around Format calls that
// print weekday or month names.
CKitUserLocaleScope::CKitUserLocaleScope() {
  m_strLocale = LocaleText(LOCALE_SENGLANGUAGE) + "_" + LocaleText(LOCALE_SENGCOUNTRY);
}

IMPLEMENT_DYNCREATE(CKitCalendar, CWnd)

BEGIN_MESSAGE_MAP(CKitCalendar, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_SIZE()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_WM_CANCELMODE()
  ON_WM_KILLFOCUS()
  ON_BN_CLICKED(ID_TODAY_BUTTON, OnToday)
END_MESSAGE_MAP()

CKitCalendar::CKitCalendar() {
  // RecalcLayout writes the seven names by index, so the array needs its size before the first
  // layout.
  m_arWeekdayNames.SetSize(7);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  m_nMonth = now.GetMonth();
  m_nYear = now.GetYear();
  SetDate(now);
}

// The handler may die before the calendar it is set on. ForgetPlanner clears the pointers on both
// sides, so later drags or keys in the calendar do not reach a dead handler.
CKitCalendarDropHandler::~CKitCalendarDropHandler() {
  if (m_pLinkedCalendar != nullptr) m_pLinkedCalendar->ForgetPlanner(this);
}

// The planner linked to it must not reach it any more.
CKitCalendar::~CKitCalendar() { ForgetPlanner(m_pPlanner); }

// Cuts the link between calendar and handler from either end: both destructors and SetPlanner come
// through here. A handler that is not the current one is ignored, so a late or repeated call does
// no harm to a newer link.
void CKitCalendar::ForgetPlanner(CKitCalendarDropHandler* pPlanner) {
  if (pPlanner == nullptr || m_pPlanner != pPlanner) return;
  // Both pointers are cleared before the callback, so a call back into this function from there
  // finds nothing left to undo.
  m_pPlanner = nullptr;
  if (pPlanner->m_pLinkedCalendar == this) pPlanner->m_pLinkedCalendar = nullptr;
  // The handler forgets this calendar too. (From the handler's own
  // destructor this reaches the interface's empty version.)
  pPlanner->OnCalendarGone(this);
}

// Gregorian leap years: 2024 and 2000 give February 29 days, 1900 and 2023 give 28. A month
// outside 1..12 yields 31 rather than reading past the table.
int CKitCalendar::GetDaysInMonth(int nMonth, int nYear) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (nMonth < 1 || nMonth > 12) return 31;
  if (nMonth == 2 && nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0)) return 29;
  return kDays[nMonth - 1];
}

COleDateTime CKitCalendar::TruncateToDay(const COleDateTime& date) {
  return Day(date.GetYear(), date.GetMonth(), date.GetDay());
}

// ------------------------------------------------------------------ creation

BOOL CKitCalendar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // Makes either a child window or, with WS_POPUP, a top-level popup with no parent window. The
  // date control that opened the popup is kept in m_pOwnerDateTime, which OnCreate uses for
  // placing and CloseOwnerPopup for reporting the chosen day.
  const CString cls = globalData.RegisterWindowClass("KitCalendar");
  if (dwStyle & WS_POPUP) {
    // OnNcCalcSize and OnNcPaint test this style to reserve and draw the popup's one-pixel frame.
    dwStyle |= WS_BORDER;
    // Set before CreateEx because WM_CREATE arrives inside that call and OnCreate already reads
    // it. A parent of another class leaves it null.
    m_pOwnerDateTime = DYNAMIC_DOWNCAST(CKitDateTimeCtrl, pParentWnd);
    // The popup deletes itself once its window is gone; a popup that never
    // came up stays its creator's to delete.
    if (!CreateEx(WS_EX_PALETTEWINDOW, cls, "", dwStyle, rect, nullptr, 0)) return FALSE;
    // Raised only after success: while CreateEx runs, PostNcDestroy must not delete an object that
    // the caller still holds.
    m_bAutoDelete = TRUE;
    return TRUE;
  }
  return CWnd::Create(cls, "", dwStyle, rect, pParentWnd, nID);
}

// A child calendar keeps the rectangle it was given. A popup sizes itself here to one month plus
// margins and the Today strip, hangs under its date control with right edges aligned, and is then
// pushed into the monitor's work area.
int CKitCalendar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Created empty and hidden; RecalcLayout gives it font, size and place and decides whether it
  // shows.
  m_wndTodayButton.Create("Today", WS_CHILD, CRect(0, 0, 0, 0), this, ID_TODAY_BUTTON);
  if (!(GetStyle() & WS_POPUP)) return 0;

  // The popup's size comes from the measured month and button, so a layout must have run first.
  // The one for WM_SIZE may not have happened yet.
  if (m_sizeMonth == CSize(0, 0)) RecalcLayout(FALSE);
  int strip = 0;
  if (m_bTodayButton && m_wndTodayButton.GetSafeHwnd()) {
    CRect button;
    m_wndTodayButton.GetClientRect(button);
    // RecalcLayout takes 8 pixels around the button and the popup's frame takes 2, so height + 10
    // leaves the month its full height. With less and a vertical margin of 0, RecalcLayout would
    // find the month too tall and hide the button.
    strip = button.Height() + 10;
  }
  const CSize size(m_sizeMonth.cx + 2 * m_nHorzMargin, m_sizeMonth.cy + strip + 2 * m_nVertMargin);
  CRect rect;
  GetWindowRect(rect);
  rect = CRect(rect.TopLeft(), size);
  if (m_pOwnerDateTime && m_pOwnerDateTime->GetSafeHwnd()) {
    CRect owner;
    m_pOwnerDateTime->GetWindowRect(owner);
    rect = CRect(CPoint(owner.right - size.cx, owner.bottom), size);
  }
  // Kept inside the work area of its monitor.
  CRect work;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (::GetMonitorInfo(::MonitorFromPoint(rect.TopLeft(), MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
  else ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // The left edge wins over the right, and below the top wins over the bottom. With a work area of
  // 0..1920, a popup at -20 moves right by 20, and one ending at 1950 moves left by 30.
  if (rect.left < work.left) rect.OffsetRect(work.left - rect.left, 0);
  else if (rect.right > work.right) rect.OffsetRect(work.right - rect.right, 0);
  if (rect.top < work.top) rect.OffsetRect(0, work.top - rect.top);
  else if (rect.bottom > work.bottom) rect.OffsetRect(0, work.bottom - rect.bottom);
  // A changed size brings OnSize, which lays the calendar out again for the final rectangle.
  SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW);
  SetFocus();
  return 0;
}

// The last call a window object gets, so the popup can free itself here. Nothing may touch a
// member after the delete.
void CKitCalendar::PostNcDestroy() {
  CWnd::PostNcDestroy();
  if (m_bAutoDelete) delete this;
}

// Takes one pixel off each side of the client area for the border that OnNcPaint draws. Without
// the style the default handling applies.
void CKitCalendar::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  if (GetStyle() & WS_BORDER) {
    ::InflateRect(&lpncsp->rgrc[0], -1, -1);
    return;
  }
  CWnd::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CKitCalendar::OnNcPaint() {
  if (GetStyle() & WS_BORDER) CKitVisualManager::GetInstance()->OnDrawControlBorder(this);
}

void CKitCalendar::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout(TRUE);
}

// OnPaint fills the whole client area through a memory DC, so erasing first would only add
// flicker.
BOOL CKitCalendar::OnEraseBkgnd(CDC*) { return TRUE; }

// ------------------------------------------------------------------ options

void CKitCalendar::EnableMultipleSelection(BOOL bEnable) {
  m_bMultipleSelection = bEnable;
  // A single selected day survives the switch; several are dropped without a notification, since
  // single selection could not tell which one to keep.
  if (!bEnable && m_mapSelected.size() > 1) {
    m_mapSelected.clear();
    if (GetSafeHwnd()) {
      Invalidate();
      UpdateWindow();
    }
  }
  RecalcLayout(TRUE);
}

// Counts from 0 for Sunday, while COleDateTime::GetDayOfWeek counts from 1. The + 1 and + 6 terms
// in the layout and hit tests bridge that difference.
void CKitCalendar::SetFirstDayOfWeek(int nDay) {
  NV_ASSERT(nDay >= 0 && nDay <= 6, "the first day of the week is 0 (Sunday) .. 6");
  m_nFirstDayOfWeek = nDay;
  RecalcLayout(TRUE);
}

void CKitCalendar::EnableTodayButton(BOOL bEnable) {
  m_bTodayButton = bEnable;
  RecalcLayout(TRUE);
}

void CKitCalendar::EnableWeekNumbers(BOOL bEnable) {
  m_bWeekNumbers = bEnable;
  RecalcLayout(TRUE);
}

void CKitCalendar::EnableSingleMonthMode(BOOL bEnable) {
  m_bSingleMonth = bEnable;
  RecalcLayout(TRUE);
}

void CKitCalendar::SetVertMargin(int nMargin) {
  m_nVertMargin = nMargin;
  RecalcLayout(TRUE);
}

void CKitCalendar::SetHorzMargin(int nMargin) {
  m_nHorzMargin = nMargin;
  RecalcLayout(TRUE);
}

void CKitCalendar::EnableGradientFillCaption(BOOL bEnable) {
  m_bGradientCaption = bEnable;
  // The gradient changes no sizes, so a repaint is enough here where the other options need a new
  // layout.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ------------------------------------------------------------------ layout

void CKitCalendar::RecalcLayout(BOOL bRedraw) {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  CFont* oldFont = dc.SelectObject(&globalData.fontRegular);
  CRect client;
  GetClientRect(client);

  if (m_bTodayButton && m_wndTodayButton.GetSafeHwnd()) {
    m_wndTodayButton.SetFont(&globalData.fontRegular);
    CString text;
    m_wndTodayButton.GetWindowText(text);
    const CSize size = dc.GetTextExtent(text) + CSize(10, 8);
    const int x = client.CenterPoint().x - size.cx / 2, y = client.bottom - 4 - size.cy;
    m_wndTodayButton.SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndTodayButton.EnableWindow(TRUE);
    // The months get what is left above the button, so the row count below is taken from the
    // reduced height.
    client.bottom = y - 4;
  } else if (m_wndTodayButton.GetSafeHwnd()) {
    m_wndTodayButton.ShowWindow(SW_HIDE);
    m_wndTodayButton.EnableWindow(FALSE);
  }
  // RedrawMonths repaints this area, which leaves out the button's strip.
  m_rectMonths = client;

  // The widest and tallest digit set the cell size, so any two-digit day fits whatever the font.
  int W = 0, H = 0;
  for (int d = 0; d <= 9; ++d) {
    CString digit;
    digit.Format("%d", d);
    const CSize ext = dc.GetTextExtent(digit);
    W = std::max<int>(W, ext.cx);
    H = std::max<int>(H, ext.cy);
  }
  dc.SelectObject(&globalData.fontSmall);
  const int width99 = dc.GetTextExtent("99").cx;
  // Reserved even when week numbers are off, so switching them on does not move the day cells.
  m_nWeekColumnWidth = width99 + W;
  m_nRightMargin = 2 * W + 2;
  // With digits 7 wide and 13 high a cell is 19 by 15. If "99" in the small font is 12 wide, the
  // week column is 19, the right margin 16 and a month 168 by 125.
  m_sizeCell = CSize(2 * W + 5, H + 2);
  // A single month grows its cells by half, 19 by 15 becoming 28 by 22, but not beyond a seventh
  // of the free width or an eighth of the free height. The eight rows are the caption, the weekday
  // names and six weeks.
  if (m_bSingleMonth) {
    m_sizeCell.cx = std::min<int>(m_sizeCell.cx * 3 / 2,
                                  (client.Width() - 2 * m_nHorzMargin - m_nWeekColumnWidth - m_nRightMargin) / 7);
    m_sizeCell.cy = std::min<int>(m_sizeCell.cy * 3 / 2, (client.Height() - 2 * m_nVertMargin) / 8);
  }
  m_sizeMonth = CSize(7 * m_sizeCell.cx + m_nWeekColumnWidth + m_nRightMargin, 8 * m_sizeCell.cy + 5);
  int rows = 1;
  m_nColumns = 1;
  // The size test guards the divisions. With months of 168 by 125, a client of 340 by 260 shows 2
  // columns and 2 rows, hence 4 months; a smaller client still shows one.
  if (!m_bSingleMonth && m_sizeMonth.cx > 0 && m_sizeMonth.cy > 0) {
    m_nColumns = std::max<int>(1, client.Width() / m_sizeMonth.cx);
    rows = std::max<int>(1, client.Height() / m_sizeMonth.cy);
  }
  m_nMonths = m_nColumns * rows;
  dc.SelectObject(oldFont);

  if (m_bTodayButton && m_wndTodayButton.GetSafeHwnd()) {
    // When the strip leaves too little height for even one month, the button gives way.
    if (m_sizeMonth.cy > m_rectMonths.Height()) {
      m_wndTodayButton.ShowWindow(SW_HIDE);
      m_wndTodayButton.EnableWindow(FALSE);
    } else {
      m_wndTodayButton.ShowWindow(SW_SHOWNOACTIVATE);
    }
  }

  {
    CKitUserLocaleScope scope;
    COleDateTime day = TruncateToDay(COleDateTime::GetCurrentTime());
    for (int j = 0; j < 7; ++j) {
      // GetDayOfWeek gives 1 for Sunday to 7 for Saturday. With Monday first (1), column 0 wants 2
      // and column 6 wants 7 % 7 + 1 = 1, Sunday. The loop below steps from today to the next such
      // day, at most six steps, just to have a date whose name can be formatted.
      const int wanted = (j + m_nFirstDayOfWeek) % 7 + 1;
      COleDateTime d = day;
      while (d.GetDayOfWeek() != wanted) d += COleDateTimeSpan(1, 0, 0, 0);
      const CString name = d.Format("%a");
      m_arWeekdayNames[j] = name.IsEmpty() ? CString() : name.Left(1);
    }
  }

  // GetMonthRect reads the month size, columns and month count, so the arrows are placed after
  // those are final. They sit at the outer ends of the top row's captions.
  CRect first, last;
  GetMonthRect(0, first);
  GetMonthRect(m_nColumns - 1, last);
  m_rectPrev = CRect(first.TopLeft(), CSize(m_sizeCell.cx, m_sizeCell.cy + 2));
  m_rectNext = CRect(last.right - m_sizeCell.cx, last.top, last.right, last.top + m_sizeCell.cy + 2);

  m_dateFirst = Day(m_nYear, m_nMonth, 1);
  const COleDateTime lastMonth = GetMonthDate(m_nMonths - 1);
  // The last shown day ends at 23:59:59, so a value with a time of day on that date still counts
  // as shown.
  m_dateLast = COleDateTime(lastMonth.GetYear(), lastMonth.GetMonth(), GetDaysInMonth(lastMonth), 23, 59, 59);

  // Set only by PrevMonth and NextMonth. The whole selection moves by as many days as it takes to
  // bring its earliest day into the shown months, so several days keep their distances.
  if (m_bKeepSelectionVisible && !m_mapSelected.empty()) {
    const COleDateTime s = GetDate();
    COleDateTime candidate = s;
    int y = s.GetYear(), m = s.GetMonth();
    // The day number comes from the original date at each step and is cut to the month's length.
    // From 31 January to February 2023 it gives the 28th, a shift of 28 days; a loop that goes on
    // to March would try 31 again.
    auto make = [&]() { return Day(y, m, std::min(s.GetDay(), GetDaysInMonth(m, y))); };
    if (s < m_dateFirst) {
      while (candidate < m_dateFirst) {
        if (++m > 12) m = 1, ++y;
        candidate = make();
      }
    } else if (s > m_dateLast) {
      while (candidate > m_dateLast) {
        if (--m < 1) m = 12, --y;
        candidate = make();
      }
    }
    // ShiftSelection notifies the parent or owner, so their handlers run while this layout is
    // still in progress; the shown date range is already up to date by then.
    if (candidate != s) ShiftSelection(candidate - s);
  }

  m_arWeekNumbers.RemoveAll();
  if (m_bWeekNumbers) {
    for (int i = 0; i < m_nMonths; ++i) {
      const COleDateTime F = GetMonthDate(i);
      // j and f are the places of 1 January and of the month's first day in their weeks, 1 to 7.
      // For February 2023 with Sunday first, j is 1, f is 4 and the day of the year 32, so (32 -
      // 3) / 7 + 1 gives week 5.
      const int j = (Day(F.GetYear(), 1, 1).GetDayOfWeek() + 6 - m_nFirstDayOfWeek) % 7 + 1;
      const int f = (F.GetDayOfWeek() + 6 - m_nFirstDayOfWeek) % 7 + 1;
      // One number per month, for its first row; DrawWeekNumbers counts on from it for the rows
      // below.
      m_arWeekNumbers.Add((F.GetDayOfYear() - (f - j)) / 7 + 1);
    }
  }
  if (bRedraw) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Months are laid out row by row and centred across the client area: with 2 columns, index 3 is
// column 1 of row 1. For 2 months of 168 in a width of 340 the offset is 2; months wider than the
// client start at its left edge. An index outside the shown months gives FALSE and an empty
// rectangle.
BOOL CKitCalendar::GetMonthRect(int nIndex, CRect& rect) const {
  rect.SetRectEmpty();
  if (nIndex < 0 || nIndex >= m_nMonths || m_nColumns <= 0 || !GetSafeHwnd()) return FALSE;
  CRect client;
  GetClientRect(client);
  const int offset = std::max<int>(0, (client.Width() - m_sizeMonth.cx * m_nColumns) / 2);
  const int column = nIndex % m_nColumns, row = nIndex / m_nColumns;
  rect = CRect(CPoint(client.left + offset + column * m_sizeMonth.cx, client.top + row * m_sizeMonth.cy), m_sizeMonth);
  return TRUE;
}

// Turns a place in the grid into the first day of its month. With November shown first, index 3
// gives 10 + 3 = 13, so February of the next year.
COleDateTime CKitCalendar::GetMonthDate(int nIndex) const {
  const int months = m_nMonth - 1 + nIndex;
  // C++ division rounds toward zero, so negative counts are shifted by 11 first: -1 gives year - 1
  // here and month 12 below.
  const int year = m_nYear + (months >= 0 ? months / 12 : (months - 11) / 12);
  const int month = ((months % 12) + 12) % 12 + 1;
  return Day(year, month, 1);
}

// The reverse of GetMonthDate: with November 2023 first, February 2024 gives 12 + (2 - 11) = 3. A
// month that is not shown gives -1.
int CKitCalendar::FindMonthIndex(int nYear, int nMonth) const {
  const int index = (nYear - m_nYear) * 12 + (nMonth - m_nMonth);
  return index >= 0 && index < m_nMonths ? index : -1;
}

int CKitCalendar::GetMonthRectByDate(int nYear, int nMonth, CRect& rect) const {
  const int index = FindMonthIndex(nYear, nMonth);
  if (index < 0 || !GetMonthRect(index, rect)) {
    rect.SetRectEmpty();
    return -1;
  }
  return index;
}

// Lays out six weeks of seven cells for one month; painting, GetDayRect and HitTestDay share it,
// so what is drawn is also what is hit. Cell k holds day k - nFirstOffset + 1, which falls below 1
// or above the month's length for neighbouring months.
void CKitCalendar::ComputeDayCells(int nIndex, CRect* cells, int& nFirstOffset, int& nPrevMonthDays) const {
  const CRect grid = MonthGrid(*this, nIndex);
  const COleDateTime F = GetMonthDate(nIndex);
  const int n = GetDaysInMonth(F);
  // The number of cells before the 1st. For a Wednesday (4) it is 10 % 7 = 3 with Sunday first,
  // and 9 % 7 = 2 with Monday first.
  nFirstOffset = (F.GetDayOfWeek() - m_nFirstDayOfWeek + 6) % 7;
  nPrevMonthDays = 0;
  // Only the first month shows days of the month before; for the others the count stays 0, which
  // DrawDayCell asserts on.
  if (nIndex == 0) nPrevMonthDays = GetDaysInMonth(F - COleDateTimeSpan(1, 0, 0, 0));
  for (int k = 0; k < 42; ++k) {
    const int day = k - nFirstOffset + 1;
    // Days of the month before appear in the first month only, and those of the month after in the
    // last one only. Elsewhere the cell stays empty, as the neighbouring month is itself on show.
    if ((day < 1 && nIndex != 0) || (day > n && nIndex != m_nMonths - 1)) {
      cells[k].SetRectEmpty();
      continue;
    }
    cells[k] = CRect(CPoint(grid.left + (k % 7) * m_sizeCell.cx, grid.top + (k / 7) * m_sizeCell.cy), m_sizeCell);
  }
}

// Finds a day in its own month only. A date that appears just as a greyed neighbour gives FALSE,
// because its month has no index.
BOOL CKitCalendar::GetDayRect(int nYear, int nMonth, int nDay, CRect& rect) const {
  rect.SetRectEmpty();
  const int index = FindMonthIndex(nYear, nMonth);
  if (index < 0) return FALSE;
  CRect cells[42];
  int offset, prev;
  ComputeDayCells(index, cells, offset, prev);
  const int k = nDay - 1 + offset;
  if (k < 0 || k >= 42) return FALSE;
  rect = cells[k];
  return !rect.IsRectEmpty();
}

BOOL CKitCalendar::GetDayRect(const COleDateTime& date, CRect& rect) const {
  return GetDayRect(date.GetYear(), date.GetMonth(), date.GetDay(), rect);
}

int CKitCalendar::FindMonthOfPoint(CPoint pt) const {
  for (int i = 0; i < m_nMonths; ++i) {
    CRect rect;
    if (GetMonthRect(i, rect) && rect.PtInRect(pt)) return i;
  }
  return -1;
}

// Gives the day under the point, or a default date that callers test with IsNull. where tells
// whether the cell belongs to the month itself (0), the month before (-1) or the one after (1).
// pCell is written only when a cell is hit.
COleDateTime CKitCalendar::HitTestDay(CPoint pt, int& where, CRect* pCell) const {
  where = 0;
  const int i = FindMonthOfPoint(pt);
  if (i < 0) return COleDateTime();
  CRect cells[42];
  int offset, prevDays;
  ComputeDayCells(i, cells, offset, prevDays);
  const COleDateTime F = GetMonthDate(i);
  const int n = GetDaysInMonth(F);
  for (int k = 0; k < 42; ++k) {
    if (cells[k].IsRectEmpty() || !cells[k].PtInRect(pt)) continue;
    if (pCell) *pCell = cells[k];
    const int day = k - offset + 1;
    if (day < 1) {
      where = -1;
      const COleDateTime prev = F - COleDateTimeSpan(1, 0, 0, 0);
      // day is 0 or negative here. With two leading cells after a month of 31 days, day -1 becomes
      // 30 and day 0 becomes 31.
      return Day(prev.GetYear(), prev.GetMonth(), day + prevDays);
    }
    if (day > n) {
      where = 1;
      // The first day plus the month's length is the first of the next month, which also carries
      // the year over after December.
      const COleDateTime next = F + COleDateTimeSpan(n, 0, 0, 0);
      return Day(next.GetYear(), next.GetMonth(), day - n);
    }
    return Day(F.GetYear(), F.GetMonth(), day);
  }
  return COleDateTime();
}

// Drags use this form, so they cannot run onto the greyed neighbours.
COleDateTime CKitCalendar::HitTestDayInMonth(CPoint pt) const {
  int where;
  const COleDateTime date = HitTestDay(pt, where);
  return where == 0 ? date : COleDateTime();
}

// Gives the first day of the week whose row holds the point, either across the month's full width
// or, with bColumnOnly, in the week numbers' column. That day may belong to the month before.
COleDateTime CKitCalendar::HitTestWeek(CPoint pt, BOOL bColumnOnly) const {
  const int i = FindMonthOfPoint(pt);
  if (i < 0) return COleDateTime();
  CRect month;
  GetMonthRect(i, month);
  const COleDateTime F = GetMonthDate(i);
  for (int r = 0; r < 6; ++r) {
    CRect band(month.left, month.top + 2 * m_sizeCell.cy + 4 + r * m_sizeCell.cy, month.right,
               month.top + 2 * m_sizeCell.cy + 4 + (r + 1) * m_sizeCell.cy);
    if (bColumnOnly) band.right = band.left + m_nWeekColumnWidth;
    if (!band.PtInRect(pt)) continue;
    // Adding 7 * r lands somewhere in row r; the loop steps back to the day that starts it. In
    // July 2023, with Sunday first, row 5 goes from 5 August back to 30 July.
    COleDateTime d = F + COleDateTimeSpan(7 * r, 0, 0, 0);
    while (d.GetDayOfWeek() != m_nFirstDayOfWeek + 1) d -= COleDateTimeSpan(1, 0, 0, 0);
    // A sixth row that starts in another month holds no day of this one, so it is no week to
    // select.
    if (r == 5 && (d.GetMonth() != F.GetMonth() || d.GetYear() != F.GetYear())) return COleDateTime();
    return d;
  }
  return COleDateTime();
}

int CKitCalendar::HitTestCaption(CPoint pt, CRect& rectCaption) const {
  for (int i = 0; i < m_nMonths; ++i) {
    CRect month;
    GetMonthRect(i, month);
    CRect caption(month.left, month.top, month.right, month.top + m_sizeCell.cy + 2);
    // A cell's width and 2 pixels are cut from both ends, which keeps the arrows out of the area
    // that opens the month picker. rectCaption is set only on a hit.
    caption.DeflateRect(m_sizeCell.cx + 2, 0);
    if (caption.PtInRect(pt)) {
      rectCaption = caption;
      return i;
    }
  }
  return -1;
}

void CKitCalendar::PrevMonth() {
  if (--m_nMonth < 1) {
    m_nMonth = 12;
    --m_nYear;
  }
  // The flag is up for this one layout, so a resize or a changed option does not drag the
  // selection along.
  m_bKeepSelectionVisible = TRUE;
  RecalcLayout(TRUE);
  m_bKeepSelectionVisible = FALSE;
}

void CKitCalendar::NextMonth() {
  if (++m_nMonth > 12) {
    m_nMonth = 1;
    ++m_nYear;
  }
  m_bKeepSelectionVisible = TRUE;
  RecalcLayout(TRUE);
  m_bKeepSelectionVisible = FALSE;
}

// ------------------------------------------------------------------ painting

void CKitCalendar::OnPaint() {
  CPaintDC paint(this);
  CKitMemDC mem(paint, this);
  CDC* pDC = &mem.GetDC();
  // Fetched again on each paint, so a change of look shows without further calls. The caption and
  // day cells read m_colors afterwards.
  CKitControlsLook::GetInstance()->GetCalendarColors(this, m_colors);
  CRect client;
  GetClientRect(client);
  pDC->FillRect(client, &globalData.brWindow);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(globalData.clrWindowText);
  CFont* oldFont = pDC->SelectObject(&globalData.fontRegular);
  CRect clip;
  pDC->GetClipBox(clip);
  for (int i = 0; i < m_nMonths; ++i) {
    CRect month, common;
    GetMonthRect(i, month);
    if (common.IntersectRect(month, clip)) OnDrawMonth(pDC, month, i);
  }
  const COLORREF text = m_colors.clrCaptionText;
  // Caption text with all three components above 192 counts as light and gets white arrows;
  // otherwise they are black.
  const bool light = GetRValue(text) > 192 && GetGValue(text) > 192 && GetBValue(text) > 192;
  const auto state = light ? CMenuImages::GlyphWhite : CMenuImages::GlyphBlack;
  const CSize glyph = CMenuImages::Size();
  auto centred = [&](const CRect& r) {
    return CPoint(r.left + (r.Width() - glyph.cx) / 2, r.top + (r.Height() - glyph.cy) / 2);
  };
  // Drawn after the months, whose captions would otherwise paint over the arrows.
  if (m_nMonths > 0) {
    CMenuImages::Draw(pDC, CMenuImages::GlyphArrowLeftLarge, centred(m_rectPrev), state);
    CMenuImages::Draw(pDC, CMenuImages::GlyphArrowRightLarge, centred(m_rectNext), state);
  }
  pDC->SelectObject(oldFont);
}

namespace {

// The band of a month's caption, its name and year centred on it: across
// the month, or across the control when it shows one month.
CRect DrawMonthCaption(CKitCalendar& cal, CDC* pDC, const CRect& rect, const COleDateTime& month) {
  CRect caption = rect;
  caption.bottom = caption.top + cal.m_sizeCell.cy + 2;
  if (cal.m_bSingleMonth) {
    CRect client;
    cal.GetClientRect(client);
    caption.left = client.left + cal.m_nHorzMargin;
    caption.right = client.right - cal.m_nHorzMargin;
    caption.top += cal.m_nVertMargin;
  } else {
    caption.DeflateRect(1, 0);
    caption.top += 1;
  }
  const COLORREF c = cal.m_colors.clrCaption;
  if (cal.m_bGradientCaption) {
    // A light caption runs from 80 percent of its colour up to the colour itself; a darker one
    // starts at the colour and brightens to 120 percent.
    const bool light = GetRValue(c) > 192 && GetGValue(c) > 192 && GetBValue(c) > 192;
    CKitDrawManager dm(*pDC);
    if (light) dm.FillGradient(caption, CKitDrawManager::ScaleColorByPercent(c, 80), c, TRUE, 0, 0);
    else dm.FillGradient(caption, c, CKitDrawManager::ScaleColorByPercent(c, 120), TRUE, 0, 0);
  } else {
    pDC->FillSolidRect(caption, c);
  }
  // The scope is held while Format writes the month's name, and ends with the function.
  CKitUserLocaleScope scope;
  const CString title = month.Format("%B %Y");
  CRect text = caption;
  text.right -= 2;
  pDC->SetTextColor(cal.m_colors.clrCaptionText);
  pDC->DrawText(title, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  return caption;
}

// What the day cells of one month are drawn from.
struct MonthDays {
  COleDateTime first;  // the month's first day
  int nDays;           // in the month
  int nPrevDays;       // in the month before, when the cells show its last days
  UINT textFlags;
  COleDateTime today;
  BOOL ctrlDown;
  BOOL dragging;  // a drag selects from..to (a Ctrl drag toggles)
  COleDateTime dragFrom, dragTo;
};

// Marked days' numbers are bold; the font changes only where the marking
// does from one drawn cell to the next.
class BoldDays {
 public:
  explicit BoldDays(CDC* pDC) : m_pDC(pDC) {}
  // Saves the earlier font on the change to bold and puts it back on the change to normal; calls
  // that alter nothing cost nothing.
  void Set(bool bold) {
    if (bold && !m_on) {
      m_pBefore = m_pDC->SelectObject(&globalData.fontBold);
      m_on = true;
    } else if (!bold && m_on) {
      m_pDC->SelectObject(m_pBefore);
      m_on = false;
    }
  }
  // Must follow the last cell: there is no destructor to do it, and a marked last day would leave
  // the bold font in the DC for whatever is drawn next.
  void End() {
    if (m_on) m_pDC->SelectObject(m_pBefore);
  }

 private:
  CDC* m_pDC;
  CFont* m_pBefore = nullptr;
  bool m_on = false;
};

// One day cell: its number (greyed for a day of the month before or after,
// in the day's own colour when it has one), the selection's fill, and the
// border around today. nDay counts from the month's first (below 1 and
// above its length for the months around it).
void DrawDayCell(const CKitCalendar& cal, CDC* pDC, const MonthDays& md, const CRect& cell, int nDay, BoldDays& bold) {
  COLORREF textColor = globalData.clrWindowText;
  const bool own = nDay >= 1 && nDay <= md.nDays;
  BOOL selected = FALSE;
  COleDateTime date;
  if (own) {
    date = Day(md.first.GetYear(), md.first.GetMonth(), nDay);
    selected = cal.IsDateSelected(date);
    // Previews what OnLButtonUp will do. In a Ctrl drag from the 10th to the 12th with the 11th
    // already selected, the 10th and 12th show as selected and the 11th does not.
    if (md.dragging && date >= md.dragFrom && date <= md.dragTo) selected = !(md.ctrlDown && selected);
    const COLORREF ownColor = cal.GetDateColor(date);
    if (ownColor != (COLORREF)-1) textColor = ownColor;
  } else {
    NV_ASSERT(nDay >= 1 || md.nPrevDays > 0, "only the first month shows days of the month before");
    // Turns the running count into the number to print: 0 after a month of 31 days becomes 31, and
    // 32 in a month of 31 days becomes 1.
    nDay = nDay < 1 ? nDay + md.nPrevDays : nDay - md.nDays;
  }
  if (!own && !selected) textColor = globalData.clrGrayedText;
  CRect text = cell;
  if (!cal.m_bSingleMonth) text.OffsetRect(-1, 0);
  if (selected) {
    CBrush selBrush(cal.m_colors.clrSelected);
    pDC->FillRect(cell, &selBrush);
    // The look's selected text colour replaces a day's own colour, except when it equals the plain
    // window text; then the day's own colour stays.
    if (cal.m_colors.clrSelectedText != globalData.clrWindowText) textColor = cal.m_colors.clrSelectedText;
  }
  // For a neighbour's cell date was not filled in, so the own test has to come first.
  bold.Set(own && cal.IsDateMarked(date));
  CString number;
  number.Format("%d", nDay);
  pDC->SetTextColor(textColor);
  pDC->DrawText(number, text, md.textFlags);
  // today carries a time of day, so the parts are compared instead of the values.
  if (own && date.GetYear() == md.today.GetYear() && date.GetMonth() == md.today.GetMonth() &&
      date.GetDay() == md.today.GetDay())
    pDC->Draw3dRect(cell, cal.m_colors.clrTodayBorder, cal.m_colors.clrTodayBorder);
}

// The rows of day cells drawn, and the bottom of the last one.
struct DrawnRows {
  int count = 0;
  int lastBottom = -1;
};

// The day cells of a month that meet the clip box; a month that is not the
// last one shown stops at its own last day.
DrawnRows DrawDayCells(const CKitCalendar& cal, CDC* pDC, const MonthDays& md, const CRect (&cells)[42], int offset,
                       BOOL last) {
  CRect clip;
  pDC->GetClipBox(clip);
  BoldDays bold(pDC);
  DrawnRows rows;
  for (int k = 0; k < 42; ++k) {
    if (cells[k].IsRectEmpty()) continue;
    const int day = k - offset + 1;
    if (day > md.nDays && !last) break;
    CRect common;
    // Cells outside the clip box are skipped, which keeps RedrawDate of one day cheap.
    if (!common.IntersectRect(cells[k], clip)) continue;
    DrawDayCell(cal, pDC, md, cells[k], day, bold);
    // Rows are counted by their place in the grid, not among the cells the
    // clip lets through: a repaint of one day low in the month still draws
    // the week numbers and their line down to it.
    rows.count = std::max(rows.count, k / 7 + 1);
    rows.lastBottom = std::max(rows.lastBottom, static_cast<int>(cells[k].bottom));
  }
  bold.End();
  return rows;
}

// The week numbers left of the rows drawn, small and grey; a control of
// several months draws the line between them and the days with the
// current pen, down from yLine.
void DrawWeekNumbers(const CKitCalendar& cal, CDC* pDC, const CRect& grid, int yLine, int nFirstWeek, int nRows,
                     UINT textFlags) {
  const CSize cellSize = cal.m_sizeCell;
  CFont* old = pDC->SelectObject(&globalData.fontSmall);
  // Starts the separating line; each LineTo below carries it on by one row from where the last one
  // ended, so the order of these calls matters.
  pDC->MoveTo(grid.left - 1, yLine);
  pDC->SetTextColor(globalData.clrGrayedText);
  for (int r = 0; r < nRows; ++r) {
    CRect cell(grid.left - cellSize.cx, grid.top + 1 + r * cellSize.cy, grid.left, grid.top + 1 + (r + 1) * cellSize.cy);
    if (!cal.m_bSingleMonth) cell.right -= 4;
    int week = nFirstWeek + r;
    // A count that reaches 54 is shown as week 1.
    if (week == 54) week = 1;
    CString text;
    text.Format("%d", week);
    pDC->DrawText(text, cell, textFlags);
    if (!cal.m_bSingleMonth) pDC->LineTo(grid.left - 1, grid.top + (r + 1) * cellSize.cy);
  }
  pDC->SelectObject(old);
}

}  // namespace

void CKitCalendar::OnDrawMonth(CDC* pDC, CRect rect, int nMonthIndex) {
  MonthDays md;
  md.first = GetMonthDate(nMonthIndex);
  md.nDays = GetDaysInMonth(md.first);
  md.textFlags = DT_SINGLELINE | DT_VCENTER | (m_bSingleMonth ? DT_CENTER : DT_RIGHT);
  md.today = COleDateTime::GetCurrentTime();
  // Read at paint time, so pressing or releasing Ctrl during a drag changes the preview at the
  // next repaint.
  md.ctrlDown = ::GetAsyncKeyState(VK_CONTROL) < 0;
  md.dragFrom = m_dateDragAnchor;
  md.dragTo = m_dateDragCurrent;
  md.dragging = !IsNull(m_dateDragAnchor);
  if (md.dragging) {
    // The ends are ordered before the week is added. Both are first days of weeks: dragging from
    // the 12th back to the 5th must give 5 to 18, the whole of both weeks.
    if (md.dragTo < md.dragFrom) std::swap(md.dragFrom, md.dragTo);
    if (m_bWeekDrag) md.dragTo += COleDateTimeSpan(6, 0, 0, 0);
  }

  const CRect caption = DrawMonthCaption(*this, pDC, rect, md.first);
  // The weekday names under the caption, and a line under them.
  rect.left += m_nWeekColumnWidth;
  rect.right -= m_nRightMargin;
  rect.top = caption.bottom;
  CRect row(rect.left, rect.top, rect.right, rect.top + m_sizeCell.cy + 1);
  for (int k = 0; k < 7; ++k) {
    CRect name(row.left + k * m_sizeCell.cx - 1, row.top, row.left + (k + 1) * m_sizeCell.cx - 1, row.bottom);
    pDC->DrawText(m_arWeekdayNames[k], name, md.textFlags);
  }
  CPen pen(PS_SOLID, 1, globalData.clrBtnShadow);
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->MoveTo(row.left, row.bottom - 1);
  pDC->LineTo(row.right + 2, row.bottom - 1);

  CRect cells[42];
  int offset;
  ComputeDayCells(nMonthIndex, cells, offset, md.nPrevDays);
  // Cells are drawn before the week numbers, because the number of rows drawn tells how far down
  // the numbers go.
  const DrawnRows rows = DrawDayCells(*this, pDC, md, cells, offset, nMonthIndex == m_nMonths - 1);
  const CRect grid = MonthGrid(*this, nMonthIndex);
  if (m_bWeekNumbers && nMonthIndex < m_arWeekNumbers.GetSize())
    DrawWeekNumbers(*this, pDC, grid, row.bottom - 1, m_arWeekNumbers[nMonthIndex], rows.count, md.textFlags);
  // A line under the last drawn row sets off the Today button, in a single-month calendar or a
  // popup. Without a drawn row there is no bottom to put it at.
  if (m_bTodayButton && rows.count > 0 && (m_bSingleMonth || (GetStyle() & WS_POPUP))) {
    pDC->MoveTo(grid.left, rows.lastBottom);
    pDC->LineTo(grid.right + 2, rows.lastBottom);
  }
  // The pen is local and must leave the DC before it is destroyed.
  pDC->SelectObject(oldPen);
}

// ------------------------------------------------------------------ selection

COleDateTime CKitCalendar::GetDate() const {
  return m_mapSelected.empty() ? COleDateTime() : COleDateTime(m_mapSelected.begin()->first);
}

BOOL CKitCalendar::IsDateSelected(const COleDateTime& date) const {
  return m_mapSelected.count(TruncateToDay(date)) > 0;
}

BOOL CKitCalendar::IsDateSelected(int nYear, int nMonth, int nDay) const {
  return IsDateSelected(Day(nYear, nMonth, nDay));
}

// Repaints at once, so a drag follows the mouse without waiting for a later WM_PAINT.
void CKitCalendar::RedrawMonths() {
  if (GetSafeHwnd()) RedrawWindow(m_rectMonths, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Replaces the selection with the day or, with bAdd in multiple selection, adds to it. A day
// outside the shown months brings its month to the front, which lays out and repaints even when
// bRedraw is FALSE.
void CKitCalendar::SelectDate(const COleDateTime& date, BOOL bAdd, BOOL bNotify, BOOL bRedraw) {
  const COleDateTime prev = GetDate();
  if (!m_bMultipleSelection) bAdd = FALSE;
  const COleDateTime day = TruncateToDay(date);
  // The day is already the whole selection, so there is no repaint and no notification.
  if (m_mapSelected.size() == 1 && day == prev) return;
  if (bAdd && IsDateSelected(day)) return;
  BOOL several = FALSE;
  if (!bAdd) {
    several = m_mapSelected.size() > 1;
    m_mapSelected.clear();
  }
  m_mapSelected[day] = TRUE;
  if (day < m_dateFirst || day > m_dateLast) {
    m_nMonth = day.GetMonth();
    m_nYear = day.GetYear();
    RecalcLayout(TRUE);
  } else if (bRedraw && GetSafeHwnd()) {
    // Clearing several days can leave stale fills in more than one place, so the months are
    // repainted; otherwise the old and the new cell are enough.
    if (several) {
      RedrawMonths();
    } else {
      if (!bAdd && !IsNull(prev)) RedrawDate(prev);
      RedrawDate(day);
    }
  }
  if (bNotify) OnSelectionChanged();
  // Set by selection changes in general, not just those from the mouse. OnLButtonDown lowers it
  // and OnLButtonUp reads it to see whether there is something to report.
  m_bSelChangedByMouse = TRUE;
}

// Returns early when the day was not selected, so a notification stands for a real change.
void CKitCalendar::UnselectDate(const COleDateTime& date, BOOL bNotify, BOOL bRedraw) {
  const COleDateTime day = TruncateToDay(date);
  if (!m_mapSelected.erase(day)) return;
  m_bSelChangedByMouse = TRUE;
  if (bRedraw && GetSafeHwnd()) RedrawDate(day);
  if (bNotify) OnSelectionChanged();
}

void CKitCalendar::ClearSelection(BOOL bNotify, BOOL bRedraw) {
  if (m_mapSelected.empty()) return;
  m_mapSelected.clear();
  m_bSelChangedByMouse = TRUE;
  if (bRedraw) RedrawMonths();
  if (bNotify) OnSelectionChanged();
}

// Replaces the selection in multiple selection mode and does nothing in single mode. Months that
// held an old day or receive a new one are collected first, so both get repainted.
void CKitCalendar::SetSelectedDates(const CList<DATE, DATE&>& lstDates, BOOL bNotify, BOOL bRedraw) {
  if (!m_bMultipleSelection) return;
  std::map<int, bool> affected;
  for (const auto& entry : m_mapSelected) {
    const COleDateTime d(entry.first);
    const int index = FindMonthIndex(d.GetYear(), d.GetMonth());
    if (index >= 0) affected[index] = true;
  }
  m_mapSelected.clear();
  BOOL moved = FALSE, first = TRUE;
  for (POSITION pos = lstDates.GetHeadPosition(); pos;) {
    const DATE value = lstDates.GetNext(pos);
    const COleDateTime d(value);
    m_mapSelected[value] = TRUE;
    // Only the first date of the list can move the view; later dates outside it are selected
    // without being brought into sight.
    if (first && (d < m_dateFirst || d > m_dateLast)) {
      m_nMonth = d.GetMonth();
      m_nYear = d.GetYear();
      moved = TRUE;
    }
    first = FALSE;
    const int index = FindMonthIndex(d.GetYear(), d.GetMonth());
    if (index >= 0) affected[index] = true;
  }
  m_bSelChangedByMouse = TRUE;
  if (moved) {
    RecalcLayout(bRedraw);
  } else if (bRedraw && GetSafeHwnd()) {
    // Past half of the shown months one full repaint is used: with 4 shown, three affected months
    // repaint everything, while two are invalidated one by one.
    if (static_cast<int>(affected.size()) > m_nMonths / 2) {
      RedrawMonths();
    } else {
      for (const auto& entry : affected) {
        CRect rect;
        if (GetMonthRect(entry.first, rect)) InvalidateRect(rect);
      }
      UpdateWindow();
    }
  }
  if (bNotify) OnSelectionChanged();
}

// Appends in date order and leaves what the list already holds.
void CKitCalendar::GetSelectedDates(CList<DATE, DATE&>& lstDates) const {
  for (const auto& entry : m_mapSelected) {
    DATE value = entry.first;
    lstDates.AddTail(value);
  }
}

void CKitCalendar::ShiftSelection(const COleDateTimeSpan& span) {
  std::map<DATE, BOOL> old;
  // The old map is swapped out first: with overlapping ranges, shifting in place would overwrite
  // or revisit days not yet moved.
  old.swap(m_mapSelected);
  for (const auto& entry : old) m_mapSelected[COleDateTime(entry.first) + span] = TRUE;
  m_bSelChangedByMouse = TRUE;
  OnSelectionChanged();
}

void CKitCalendar::RedrawDate(const COleDateTime& date) {
  if (!GetSafeHwnd()) return;
  CRect rect;
  if (!GetDayRect(date, rect)) return;
  // The extra 3 pixels take in what is drawn at the cell's edge.
  rect.InflateRect(3, 3);
  RedrawWindow(rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// SendMessage returns only after the owner has handled the change, so the handler runs inside the
// call that changed the selection.
void CKitCalendar::OnSelectionChanged() {
  if (!GetSafeHwnd()) return;
  // A calendar bar decides for itself what a change of its calendar means.
  if (auto* bar = DYNAMIC_DOWNCAST(CKitCalendarBar, GetParent())) {
    bar->OnCalendarSelChanged();
    return;
  }
  if (CWnd* owner = GetOwner())
    owner->SendMessage(KITM_CALENDAR_ON_SELCHANGED, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ------------------------------------------------------------------ marks and colours

void CKitCalendar::MarkDates(const CArray<DATE, DATE&>& arDates, BOOL bRedraw) {
  m_mapMarked.clear();
  for (INT_PTR i = 0; i < arDates.GetSize(); ++i) {
    const COleDateTime d(arDates[i]);
    if (d >= m_dateFirst && d <= m_dateLast) m_mapMarked[TruncateToDay(d)] = TRUE;
  }
  if (bRedraw) RedrawMonths();
}

BOOL CKitCalendar::IsDateMarked(const COleDateTime& date) const { return m_mapMarked.count(TruncateToDay(date)) > 0; }

BOOL CKitCalendar::IsDateMarked(int nYear, int nMonth, int nDay) const { return IsDateMarked(Day(nYear, nMonth, nDay)); }

// The colour -1 stands for none and removes the entry; GetDateColor gives the same value for a day
// without one.
void CKitCalendar::SetDateColor(const COleDateTime& date, COLORREF color, BOOL bRedraw) {
  const COleDateTime day = TruncateToDay(date);
  if (color == (COLORREF)-1) m_mapDateColors.erase(day);
  else m_mapDateColors[day] = color;
  if (bRedraw) RedrawDate(day);
}

COLORREF CKitCalendar::GetDateColor(const COleDateTime& date) const {
  auto it = m_mapDateColors.find(TruncateToDay(date));
  return it == m_mapDateColors.end() ? (COLORREF)-1 : it->second;
}

// Links a handler for dropped appointments, or with null unlinks the current one. An old handler
// is released first, so its OnCalendarGone runs before the new link exists.
BOOL CKitCalendar::SetPlanner(CKitCalendarDropHandler* pPlanner) {
  if (m_pPlanner != pPlanner) ForgetPlanner(m_pPlanner);
  // A handler is set on one calendar at a time: another one it was set on
  // lets go of it.
  if (pPlanner != nullptr && pPlanner->m_pLinkedCalendar != nullptr && pPlanner->m_pLinkedCalendar != this)
    pPlanner->m_pLinkedCalendar->ForgetPlanner(pPlanner);
  m_pPlanner = pPlanner;
  if (pPlanner != nullptr) pPlanner->m_pLinkedCalendar = this;
  return m_dropTarget.Register(this);
}

// ------------------------------------------------- dropped appointments

DROPEFFECT CKitCalendar::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // A new drag starts with no rectangle on screen, so OnDragOver has nothing old to erase.
  m_rectDropFeedback.SetRectEmpty();
  return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitCalendar::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // DrawDragRect needs the earlier rectangle to wipe it off, so it is saved before the new one is
  // found.
  const CRect rectOld = m_rectDropFeedback;
  m_rectDropFeedback.SetRectEmpty();
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (m_pPlanner != nullptr && m_pPlanner->IsDropData(pDataObject) && m_pPlanner->TakesDrops()) {
    int where = 0;
    CRect cell;
    const COleDateTime day = HitTestDay(point, where, &cell);
    // Only days of the month itself take a drop; greyed neighbours give no effect and no
    // rectangle. Ctrl turns a move into a copy.
    if (!IsNull(day) && where == 0) {
      effect = (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
      m_rectDropFeedback = cell;
    }
  }
  if (GetSafeHwnd() != nullptr && rectOld != m_rectDropFeedback) {
    CClientDC dc(this);
    // Passing no earlier rectangle on the first draw keeps DrawDragRect from inverting an area
    // that was not drawn.
    dc.DrawDragRect(m_rectDropFeedback, CSize(2, 2), rectOld.IsRectEmpty() ? nullptr : &rectOld, CSize(2, 2));
  }
  return effect;
}

void CKitCalendar::OnDragLeave() {
  if (m_rectDropFeedback.IsRectEmpty()) return;
  if (GetSafeHwnd() != nullptr) {
    CClientDC dc(this);
    dc.DrawDragRect(CRect(0, 0, 0, 0), CSize(2, 2), &m_rectDropFeedback, CSize(2, 2));
  }
  m_rectDropFeedback.SetRectEmpty();
}

BOOL CKitCalendar::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  // The rectangle comes off before the drop is handled, since the planner may repaint or change
  // the calendar.
  OnDragLeave();
  if (m_pPlanner == nullptr) return FALSE;
  if (dropEffect != DROPEFFECT_COPY && dropEffect != DROPEFFECT_MOVE) return FALSE;
  int where = 0;
  const COleDateTime day = HitTestDay(point, where);
  if (IsNull(day) || where != 0) return FALSE;
  return m_pPlanner->OnDropOnDate(pDataObject, dropEffect, day);
}

// The drop target passes on only drags of the planner's appointments.
BOOL CKitCalendarDropTarget::Register(CKitCalendar* pCalendar) {
  // Registering happens once; a later SetPlanner finds the window registered and succeeds at once.
  if (m_pCalendar != nullptr) return TRUE;
  m_pCalendar = pCalendar;
  return COleDropTarget::Register(pCalendar);
}

DROPEFFECT CKitCalendarDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // Tested on each event because the target stays registered after ForgetPlanner has cleared the
  // planner.
  if (m_pCalendar == nullptr || m_pCalendar->m_pPlanner == nullptr || !m_pCalendar->m_pPlanner->IsDropData(pDataObject))
    return DROPEFFECT_NONE;
  return m_pCalendar->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitCalendarDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (m_pCalendar == nullptr || m_pCalendar->m_pPlanner == nullptr || !m_pCalendar->m_pPlanner->IsDropData(pDataObject))
    return DROPEFFECT_NONE;
  return m_pCalendar->OnDragOver(pDataObject, dwKeyState, point);
}

BOOL CKitCalendarDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  if (m_pCalendar == nullptr || m_pCalendar->m_pPlanner == nullptr || !m_pCalendar->m_pPlanner->IsDropData(pDataObject))
    return FALSE;
  return m_pCalendar->OnDrop(pDataObject, dropEffect, point);
}

void CKitCalendarDropTarget::OnDragLeave(CWnd*) {
  if (m_pCalendar != nullptr) m_pCalendar->OnDragLeave();
}

// ------------------------------------------------------------------ input

void CKitCalendar::CloseOwnerPopup(const COleDateTime& date) {
  if (IsPopup() && m_pOwnerDateTime) m_pOwnerDateTime->CloseCalendarPopup(date);
}

// Tries the arrows, the caption, the week numbers' column and then the days, in that order. In
// multiple selection the press only starts a drag that OnLButtonUp turns into a selection; in
// single selection the day is selected at once.
void CKitCalendar::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  m_bSelChangedByMouse = FALSE;
  SetFocus();
  // With the capture the button's release arrives here even outside the window; it ends the drag
  // and the arrow's repeat.
  SetCapture();
  if (m_rectPrev.PtInRect(point) || m_rectNext.PtInRect(point)) {
    m_bRepeatForward = m_rectNext.PtInRect(point) && !m_rectPrev.PtInRect(point);
    if (m_bRepeatForward) NextMonth();
    else PrevMonth();
    m_bRepeatStart = TRUE;
    m_nRepeatTicks = 0;
    m_rectRepeat = m_bRepeatForward ? m_rectNext : m_rectPrev;
    // The first step is made at the press itself; holding the button adds one every 300 ms until
    // OnTimer speeds it up.
    SetTimer(TIMER_REPEAT, 300, nullptr);
    return;
  }
  CRect caption;
  if (const int month = HitTestCaption(point, caption); month >= 0) {
    // The picker is made with new and deletes itself, so the pointer must not be used after
    // Create.
    auto* picker = new CKitMonthPickerWnd(this, month);
    CPoint centre = caption.CenterPoint();
    ClientToScreen(&centre);
    picker->Create(centre.x, centre.y);  // a picker that fails deletes itself
    return;
  }
  m_bWeekDrag = FALSE;
  if (m_bWeekNumbers && m_bMultipleSelection) {
    m_dateDragCurrent = HitTestWeek(point, TRUE);
    if (!IsNull(m_dateDragCurrent)) {
      m_bWeekDrag = TRUE;
      m_dateDragAnchor = m_dateDragCurrent;
      // Without Ctrl the old selection goes at the press, unannounced; OnLButtonUp sends one
      // notification for the finished result.
      if (!(nFlags & MK_CONTROL)) ClearSelection(FALSE, TRUE);
      DragTo(point);
      return;
    }
  }
  int where;
  m_dateDragCurrent = HitTestDay(point, where);
  if (IsNull(m_dateDragCurrent)) return;
  m_dateDragAnchor = m_dateDragCurrent;
  if (m_bMultipleSelection && where == 0) {
    if (!(nFlags & MK_CONTROL)) {
      m_bSelChangedByMouse = TRUE;
      ClearSelection(FALSE, TRUE);
    }
    DragTo(point);
    return;
  }
  // Copied because both drag dates may be wiped before it is used.
  const COleDateTime date = m_dateDragCurrent;
  if (where == -1) PrevMonth();
  if (where == 1) NextMonth();
  // Clearing the anchor makes OnLButtonUp leave early, so a press on a greyed day turns the month
  // and selects the day but does not count as a click there.
  if (where != 0) m_dateDragAnchor = m_dateDragCurrent = COleDateTime();
  SelectDate(date, FALSE, TRUE, TRUE);
}

void CKitCalendar::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (nFlags & MK_LBUTTON) DragTo(point);
}

// Moves the free end of the drag and repaints the preview; the selection itself stays as it is
// until the button is released. Off the days the last good end is kept.
void CKitCalendar::DragTo(CPoint point) {
  if (IsNull(m_dateDragAnchor) || !m_bMultipleSelection) return;
  const COleDateTime end = m_bWeekDrag ? HitTestWeek(point, FALSE) : HitTestDayInMonth(point);
  if (IsNull(end)) return;
  const COleDateTime previous = m_dateDragCurrent;
  m_dateDragCurrent = end;
  CRect month;
  // While both the old and new end lie in one month, repainting that month is enough; a drag
  // across months or by weeks may change several.
  if (!m_bWeekDrag && end.GetMonth() == previous.GetMonth() && end.GetYear() == previous.GetYear() &&
      GetMonthRectByDate(end.GetYear(), end.GetMonth(), month) >= 0)
    RedrawWindow(month, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  else
    RedrawMonths();
}

void CKitCalendar::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  if (GetCapture() == this) ::ReleaseCapture();
  KillTimer(TIMER_REPEAT);
  if (IsNull(m_dateDragAnchor)) return;
  if (m_bMultipleSelection) {
    COleDateTime from = m_dateDragAnchor, to = m_dateDragCurrent;
    if (to < from) std::swap(from, to);
    // The end is a week's first day, so six more days take in its whole week, as in OnDrawMonth.
    if (m_bWeekDrag) to += COleDateTimeSpan(6, 0, 0, 0);
    for (COleDateTime d = from; d <= to; d += COleDateTimeSpan(1, 0, 0, 0)) {
      // Each day is toggled with Ctrl and added without it. Repaints and notifications are held
      // back, so the loop ends in one of each below.
      if ((nFlags & MK_CONTROL) && IsDateSelected(d)) UnselectDate(d, FALSE, FALSE);
      else SelectDate(d, TRUE, FALSE, FALSE);
      m_bSelChangedByMouse = TRUE;
    }
  } else {
    SelectDate(m_dateDragAnchor, TRUE, FALSE, FALSE);
  }
  // Press and release on the same day count as a click; a drag over several days leaves this empty
  // and closes nothing.
  const COleDateTime clicked = m_dateDragAnchor == m_dateDragCurrent ? m_dateDragAnchor : COleDateTime();
  m_dateDragAnchor = m_dateDragCurrent = COleDateTime();
  m_bWeekDrag = FALSE;
  RedrawMonths();
  if (m_bSelChangedByMouse) {
    m_bSelChangedByMouse = FALSE;
    // Single selection was already reported at the press.
    if (m_bMultipleSelection) OnSelectionChanged();
  }
  if (IsNull(clicked)) return;
  // A bar parent may close the popup this calendar lives in: nothing of the
  // calendar is touched after it.
  if (auto* bar = DYNAMIC_DOWNCAST(CKitCalendarBar, GetParent()))
    bar->OnDateClicked(clicked);
  else
    CloseOwnerPopup(clicked);
}

BOOL CKitCalendar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_bWeekNumbers && m_bMultipleSelection) {
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (!IsNull(HitTestWeek(pt, TRUE))) {
      // The cursor is loaded on first use and kept in globalData for later calls.
      if (!globalData.hcurCalendarSelect) {
        CKitLocalResource scope;
        globalData.hcurCalendarSelect = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kCalendarCursor));
      }
      ::SetCursor(globalData.hcurCalendarSelect);
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CKitCalendar::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_REPEAT) return;
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  // Off the arrow the timer keeps running without turning months, so coming back with the button
  // held resumes the steps.
  if (!m_rectRepeat.PtInRect(pt)) return;
  if (m_bRepeatForward) NextMonth();
  else PrevMonth();
  // Ten ticks over the arrow pass at 300 ms; the eleventh finds the counter at 10 and changes the
  // pace to 100 ms.
  if (m_bRepeatStart && m_nRepeatTicks++ >= 10) {
    m_bRepeatStart = FALSE;
    KillTimer(TIMER_REPEAT);
    SetTimer(TIMER_REPEAT, 100, nullptr);
  }
}

// Windows sends this when another window, such as a message box, interrupts the mouse; otherwise
// the arrow's repeat would run on without a button release to stop it.
void CKitCalendar::OnCancelMode() {
  if (GetCapture() == this) ::ReleaseCapture();
  KillTimer(TIMER_REPEAT);
  CWnd::OnCancelMode();
}

void CKitCalendar::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  // The null test matters: with focus going to no window and no button created, both handles would
  // be null and compare equal.
  const bool toToday = pNewWnd && pNewWnd->GetSafeHwnd() == m_wndTodayButton.GetSafeHwnd();
  // A popup closes when it loses focus, except to its own Today button, whose click could not
  // arrive otherwise, or to the month picker.
  if (!toToday && !m_bMonthPickerOpen) CloseOwnerPopup(COleDateTime());
}

void CKitCalendar::OnToday() {
  // The click left the focus on the button; it goes back to the calendar before anything else.
  SetFocus();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // Outside a popup this brings today's month into view and selects nothing; a popup also hands
  // today to its date control.
  if (now < m_dateFirst || now > m_dateLast) {
    m_nMonth = now.GetMonth();
    m_nYear = now.GetYear();
    RecalcLayout(TRUE);
  }
  CloseOwnerPopup(now);
}

BOOL CKitCalendar::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_ESCAPE && IsPopup() && m_pOwnerDateTime) {
      m_pOwnerDateTime->CloseCalendarPopup(COleDateTime());
      return TRUE;
    }
    // Keys other than a popup's Escape go to the window the planner names, unless a popup menu is
    // open and needs them itself.
    CWnd* keyTarget = m_pPlanner != nullptr ? m_pPlanner->GetKeyTarget() : nullptr;
    if (keyTarget && keyTarget->GetSafeHwnd() && !CKitPopupMenu::GetActiveMenu()) {
      keyTarget->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  if (pMsg->message == WM_LBUTTONUP && pMsg->hwnd == m_wndTodayButton.GetSafeHwnd()) {
    CRect rect;
    m_wndTodayButton.GetWindowRect(rect);
    CPoint pt;
    ::GetCursorPos(&pt);
    // A press on the button took the focus. If the mouse is released outside it no click follows,
    // so OnToday would not return the focus and it is done here.
    if (!rect.PtInRect(pt)) SetFocus();
  }
  return CWnd::PreTranslateMessage(pMsg);
}
