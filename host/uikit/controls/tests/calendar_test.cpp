// The month calendar with the wall clock fixed on 15 March 2024: layout and
// hit tests for several grids and first days, week numbers against a count
// of their own, selection gestures with the notifications they send, arrow
// auto-repeat on the manual clock, keys and drops reaching an attached
// planner.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <vector>

#include "kitcalendarbar.h"
#include "kitpopupmenu.h"
#include "kitstartup.h"
#include "kittesting.h"

namespace {

COleDateTime D(int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); }

// The owner: counts the selection notifications.
class Owner : public CWnd {
 public:
  int changes = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == KITM_CALENDAR_ON_SELCHANGED) ++changes;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A planner as the calendar sees it: records the keys it hears and the days
// its data is dropped on; reads only data of its own format.
class RecordingPlanner : public CWnd, public CKitCalendarDropHandler {
 public:
  std::vector<WPARAM> keys;
  std::vector<COleDateTime> drops;
  BOOL takesDrops = TRUE;
  static CLIPFORMAT Format() { return static_cast<CLIPFORMAT>(::RegisterClipboardFormat("CalendarTestAppointments")); }

  BOOL IsDropData(COleDataObject* pDataObject) override { return pDataObject->IsDataAvailable(Format()); }
  BOOL TakesDrops() override { return takesDrops; }
  BOOL OnDropOnDate(COleDataObject*, DROPEFFECT, const COleDateTime& date) override {
    drops.push_back(date);
    return TRUE;
  }
  CWnd* GetKeyTarget() override { return this; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) keys.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    SYSTEMTIME st{2024, 3, 5, 15, 10, 30, 0, 0};  // Friday 15 March 2024, 10:30
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    NvClockSetSystemTime(&ft);
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(20, 20, 720, 620),
                                nullptr, 0));
  }
  void TearDown() override {
    owner_.DestroyWindow();
    NvClockSetManual(FALSE);
  }
  void Make(CKitCalendar& cal, CSize size) {
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &owner_, 5));
    nv::test::RunUntilIdle();
  }
  CPoint ScreenOf(CWnd& w, CPoint p) {
    w.ClientToScreen(&p);
    return p;
  }
  CPoint DayCentre(CKitCalendar& cal, const COleDateTime& d) {
    CRect r;
    EXPECT_TRUE(cal.GetDayRect(d, r));
    return ScreenOf(cal, r.CenterPoint());
  }
  void Click(CPoint p, bool ctrl = false) {
    if (ctrl) nv::test::KeyDown(VK_CONTROL);
    nv::test::MouseDown(p.x, p.y);
    nv::test::MouseUp(p.x, p.y);
    if (ctrl) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    nv::test::RunFor(1000, 100);  // no double click with the next one
  }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Owner owner_;
};

TEST_F(CalendarTest, DaysInMonth) {
  struct Case {
    int month, year, days;
  } cases[] = {{2, 2000, 29}, {2, 1900, 28}, {2, 2024, 29}, {2, 2023, 28}, {4, 2023, 30}, {12, 2023, 31}, {2, -4, 29}};
  for (const Case& c : cases) EXPECT_EQ(CKitCalendar::GetDaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST_F(CalendarTest, LayoutAndHitTestsForSeveralGrids) {
  struct Case {
    int columns, rows;  // window size in month blocks
    int firstDay;
  } cases[] = {{1, 1, 0}, {2, 1, 1}, {3, 2, 0}, {2, 2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " first day " << c.firstDay);
    CKitCalendar cal;
    Make(cal, CSize(10, 10));
    cal.SetFirstDayOfWeek(c.firstDay);
    const CSize month = cal.m_sizeMonth;
    const CSize cell = cal.m_sizeCell;
    ASSERT_GT(month.cx, 0);
    // A little wider than the blocks: they are centred.
    const CSize client(month.cx * c.columns + 7, month.cy * c.rows + 3);
    cal.MoveWindow(CRect(CPoint(0, 0), client));
    ASSERT_EQ(cal.m_nColumns, c.columns);
    ASSERT_EQ(cal.m_nMonths, c.columns * c.rows);
    EXPECT_EQ(cal.m_sizeMonth, CSize(7 * cell.cx + cal.m_nWeekColumnWidth + cal.m_nRightMargin, 8 * cell.cy + 5));
    for (int i = 0; i < cal.m_nMonths; ++i) {
      CRect r;
      ASSERT_TRUE(cal.GetMonthRect(i, r));
      EXPECT_EQ(r.TopLeft(), CPoint(3 + (i % c.columns) * month.cx, (i / c.columns) * month.cy)) << i;
    }
    CRect none;
    EXPECT_FALSE(cal.GetMonthRect(cal.m_nMonths, none));
    EXPECT_TRUE(none.IsRectEmpty());
    CRect first, lastTop;
    cal.GetMonthRect(0, first);
    cal.GetMonthRect(c.columns - 1, lastTop);
    EXPECT_EQ(cal.m_rectPrev, CRect(first.TopLeft(), CSize(cell.cx, cell.cy + 2)));
    EXPECT_EQ(cal.m_rectNext, CRect(lastTop.right - cell.cx, lastTop.top, lastTop.right, lastTop.top + cell.cy + 2));

    // Every month: day 1 in the column its weekday gives, leading days only
    // in the first month and trailing days only in the last.
    for (int i = 0; i < cal.m_nMonths; ++i) {
      const COleDateTime F = cal.GetMonthDate(i);
      EXPECT_EQ(F, D(2024, 3 + i, 1)) << "months follow from the first shown";
      CRect cells[42];
      int offset, prevDays;
      cal.ComputeDayCells(i, cells, offset, prevDays);
      const int column = (F.GetDayOfWeek() - 1 - c.firstDay + 7) % 7;
      EXPECT_EQ(offset, column) << i;
      CRect grid;
      cal.GetMonthRect(i, grid);
      EXPECT_EQ(cells[offset].TopLeft(),
                CPoint(grid.left + cal.m_nWeekColumnWidth + column * cell.cx, grid.top + 2 * cell.cy + 4));
      const bool leading = offset > 0 && !cells[0].IsRectEmpty();
      EXPECT_EQ(leading, i == 0 && offset > 0) << i;
      const int n = CKitCalendar::GetDaysInMonth(F);
      EXPECT_EQ(!cells[41].IsRectEmpty(), i == cal.m_nMonths - 1 || offset + n > 41) << i;
      // The hit tests answer the day under each cell's centre.
      for (int k = 0; k < 42; ++k) {
        if (cells[k].IsRectEmpty()) continue;
        int where;
        const COleDateTime day = cal.HitTestDay(cells[k].CenterPoint(), where);
        const int d = k - offset + 1;
        EXPECT_EQ(where, d < 1 ? -1 : d > n ? 1 : 0) << i << ":" << k;
        if (d >= 1 && d <= n) {
          EXPECT_EQ(day, D(F.GetYear(), F.GetMonth(), d)) << i << ":" << k;
        }
      }
      // The week column answers the first day of that row's week.
      const CPoint inWeekColumn(grid.left + 2, grid.top + 2 * cell.cy + 4 + cell.cy / 2);
      const COleDateTime week = cal.HitTestWeek(inWeekColumn, TRUE);
      EXPECT_EQ(week.GetDayOfWeek(), c.firstDay + 1);
      EXPECT_LE(week, F);
      EXPECT_GT(week + COleDateTimeSpan(7, 0, 0, 0), F);
      // The caption, less the arrows.
      CRect caption;
      EXPECT_EQ(cal.HitTestCaption(CPoint(grid.CenterPoint().x, grid.top + 3), caption), i);
      EXPECT_EQ(cal.HitTestCaption(CPoint(grid.left + 2, grid.top + 3), caption), -1);
    }
    // The weekday row starts with the first day.
    const COleDateTime sample = D(2024, 3, 3 + c.firstDay);  // 3 March 2024 is a Sunday
    EXPECT_EQ(cal.m_arWeekdayNames[0], sample.Format("%a").Left(1));
  }
}

TEST_F(CalendarTest, WeekNumbersAgainstACountOfTheirOwn) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.EnableWeekNumbers();
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx * 4 + 2, cal.m_sizeMonth.cy * 3 + 2);
  ASSERT_EQ(cal.m_nMonths, 12);
  for (int firstDay : {0, 1, 3}) {
    cal.SetFirstDayOfWeek(firstDay);
    ASSERT_EQ(cal.m_arWeekNumbers.GetSize(), 12);
    for (int i = 0; i < 12; ++i) {
      const COleDateTime F = cal.GetMonthDate(i);
      // Weeks counted from the row that holds 1 January.
      const int jan1Column = (D(F.GetYear(), 1, 1).GetDayOfWeek() - 1 - firstDay + 7) % 7;
      EXPECT_EQ(cal.m_arWeekNumbers[i], (jan1Column + F.GetDayOfYear() - 1) / 7 + 1) << firstDay << " " << i;
    }
  }
  // January's first row is week 1.
  cal.SetDate(D(2026, 1, 10));
  EXPECT_EQ(cal.GetMonthDate(0), D(2026, 1, 1));
  EXPECT_EQ(cal.m_arWeekNumbers[0], 1);
  cal.EnableWeekNumbers(FALSE);
  EXPECT_EQ(cal.m_arWeekNumbers.GetSize(), 0);
}

// One day repainted low in the month (a selection click, a colour): the
// line beside the week numbers stays whole next to it.
TEST_F(CalendarTest, RepaintingOneDayKeepsTheWeekNumbersLine) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.EnableWeekNumbers();
  cal.SetFirstDayOfWeek(0);
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx * 2 + 2, cal.m_sizeMonth.cy + 2);
  cal.SetDate(D(2024, 3, 15));
  nv::test::RunUntilIdle();
  CRect sunday, monday;
  ASSERT_TRUE(cal.GetDayRect(D(2024, 3, 24), sunday));
  ASSERT_TRUE(cal.GetDayRect(D(2024, 3, 25), monday));
  ASSERT_LT(sunday.left, monday.left) << "the Sunday starts its row";
  // The line's column: the one left of the Sunday, up to two pixels off.
  const int y = sunday.CenterPoint().y;
  std::vector<COLORREF> before;
  for (int x = sunday.left - 3; x <= sunday.left; ++x) before.push_back(nv::test::WindowPixel(cal.GetSafeHwnd(), x, y));
  cal.RedrawDate(D(2024, 3, 24));
  nv::test::RunUntilIdle();
  std::vector<COLORREF> after;
  for (int x = sunday.left - 3; x <= sunday.left; ++x) after.push_back(nv::test::WindowPixel(cal.GetSafeHwnd(), x, y));
  EXPECT_EQ(after, before);
}

TEST_F(CalendarTest, SingleSelectionClicks) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  EXPECT_EQ(cal.GetDate(), D(2024, 3, 15)) << "today is selected from the start";
  owner_.changes = 0;
  // The selected day again: nothing to tell.
  Click(DayCentre(cal, D(2024, 3, 15)));
  EXPECT_EQ(owner_.changes, 0);
  // Another day: told at the press.
  const CPoint p = DayCentre(cal, D(2024, 3, 20));
  nv::test::MouseDown(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(owner_.changes, 1);
  nv::test::MouseUp(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(owner_.changes, 1);
  EXPECT_EQ(cal.GetDate(), D(2024, 3, 20));
  // A greyed leading day scrolls back and is selected.
  nv::test::RunFor(1000, 100);
  CRect cells[42];
  int offset, prevDays;
  cal.ComputeDayCells(0, cells, offset, prevDays);
  ASSERT_GT(offset, 0);
  Click(ScreenOf(cal, cells[0].CenterPoint()));
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 2, 1));
  EXPECT_EQ(cal.GetDate(), D(2024, 2, 29 - offset + 1));
  // The move of the display carries the selection along first, then the
  // clicked day is selected: each tells the owner.
  EXPECT_EQ(owner_.changes, 3);
  EXPECT_EQ(cal.m_mapSelected.size(), 1u);
}

TEST_F(CalendarTest, MultipleSelectionDragsCtrlAndWeeks) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.EnableMultipleSelection();
  cal.EnableWeekNumbers();
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  owner_.changes = 0;
  const CPoint from = DayCentre(cal, D(2024, 3, 3)), to = DayCentre(cal, D(2024, 3, 12));
  nv::test::Drag(from, to);
  nv::test::RunUntilIdle();
  EXPECT_EQ(cal.m_mapSelected.size(), 10u);
  EXPECT_TRUE(cal.IsDateSelected(2024, 3, 3) && cal.IsDateSelected(2024, 3, 12));
  EXPECT_FALSE(cal.IsDateSelected(2024, 3, 13));
  EXPECT_EQ(owner_.changes, 1) << "one notification, at the release";

  // With Ctrl, the selected days of the drag go and the others come.
  nv::test::RunFor(1000, 100);
  nv::test::KeyDown(VK_CONTROL);
  nv::test::Drag(DayCentre(cal, D(2024, 3, 10)), DayCentre(cal, D(2024, 3, 14)));
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  for (int d = 3; d <= 9; ++d) EXPECT_TRUE(cal.IsDateSelected(2024, 3, d)) << d;
  for (int d = 10; d <= 12; ++d) EXPECT_FALSE(cal.IsDateSelected(2024, 3, d)) << d;
  for (int d = 13; d <= 14; ++d) EXPECT_TRUE(cal.IsDateSelected(2024, 3, d)) << d;
  EXPECT_EQ(owner_.changes, 2);

  // Down the week column: whole weeks, first row day to day + 6.
  nv::test::RunFor(1000, 100);
  CRect grid;
  cal.GetMonthRect(0, grid);
  const int top = grid.top + 2 * cal.m_sizeCell.cy + 4;
  const CPoint w1 = ScreenOf(cal, CPoint(grid.left + 2, top + cal.m_sizeCell.cy + cal.m_sizeCell.cy / 2));
  const CPoint w2 = ScreenOf(cal, CPoint(grid.left + 2, top + 2 * cal.m_sizeCell.cy + cal.m_sizeCell.cy / 2));
  nv::test::Drag(w1, w2);
  nv::test::RunUntilIdle();
  EXPECT_EQ(cal.m_mapSelected.size(), 14u);
  EXPECT_TRUE(cal.IsDateSelected(2024, 3, 3));   // Sunday of the second row
  EXPECT_TRUE(cal.IsDateSelected(2024, 3, 16));  // Saturday of the third
  EXPECT_FALSE(cal.IsDateSelected(2024, 3, 17));
  EXPECT_EQ(owner_.changes, 3);

  // The planner's way in: whole lists, the first date moving the display.
  CList<DATE, DATE&> dates;
  for (DATE d : {DATE(D(2024, 7, 4)), DATE(D(2024, 9, 1))}) dates.AddTail(d);
  cal.SetSelectedDates(dates, TRUE, TRUE);
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 7, 1));
  EXPECT_EQ(cal.m_mapSelected.size(), 2u);
  EXPECT_EQ(owner_.changes, 4);
  CList<DATE, DATE&> back;
  cal.GetSelectedDates(back);
  EXPECT_EQ(back.GetCount(), 2);
}

TEST_F(CalendarTest, ArrowsRepeatSlowThenFast) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  auto shown = [&] {
    const COleDateTime F = cal.GetMonthDate(0);
    return (F.GetYear() - 2024) * 12 + F.GetMonth() - 3;
  };
  const CPoint next = ScreenOf(cal, cal.m_rectNext.CenterPoint());
  nv::test::MouseDown(next.x, next.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(shown(), 1) << "the press scrolls at once";
  nv::test::RunFor(3000, 10);
  EXPECT_EQ(shown(), 11) << "ten more at 300 ms";
  nv::test::RunFor(300, 10);
  EXPECT_EQ(shown(), 12) << "the twelfth step switches to the fast pace";
  nv::test::RunFor(500, 10);
  EXPECT_EQ(shown(), 17);
  // Off the arrow the scrolling pauses without ending.
  nv::test::MouseMove(next.x + 200, next.y + 100);
  nv::test::RunFor(1000, 10);
  EXPECT_EQ(shown(), 17);
  nv::test::MouseMove(next.x, next.y);
  nv::test::RunFor(300, 10);
  EXPECT_EQ(shown(), 20);
  nv::test::MouseUp(next.x, next.y);
  nv::test::RunFor(1000, 10);
  EXPECT_EQ(shown(), 20);
}

TEST_F(CalendarTest, ArrowsCarryTheSelectionToTheMonthEnd) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  cal.SetDate(D(2024, 1, 31));
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 1, 1));
  owner_.changes = 0;
  Click(ScreenOf(cal, cal.m_rectNext.CenterPoint()));
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 2, 1));
  EXPECT_EQ(cal.GetDate(), D(2024, 2, 29));
  EXPECT_EQ(owner_.changes, 1);
}

TEST_F(CalendarTest, MarksColoursAndKeysToThePlanner) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  CArray<DATE, DATE&> marks;
  for (DATE d : {DATE(D(2024, 3, 8)), DATE(D(2024, 5, 8)), DATE(COleDateTime(2024, 3, 9, 14, 0, 0))}) marks.Add(d);
  cal.MarkDates(marks);
  EXPECT_TRUE(cal.IsDateMarked(2024, 3, 8));
  EXPECT_TRUE(cal.IsDateMarked(2024, 3, 9)) << "kept at midnight";
  EXPECT_FALSE(cal.IsDateMarked(2024, 5, 8)) << "outside the displayed months";
  cal.SetDateColor(D(2024, 3, 21), RGB(200, 0, 0));
  EXPECT_EQ(cal.GetDateColor(COleDateTime(2024, 3, 21, 9, 0, 0)), RGB(200, 0, 0));
  cal.SetDateColor(D(2024, 3, 21), (COLORREF)-1);
  EXPECT_EQ(cal.GetDateColor(D(2024, 3, 21)), (COLORREF)-1);

  // Attaching registers the calendar as a drop target for the planner's
  // appointments, which needs OLE on the thread.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  RecordingPlanner planner;
  ASSERT_TRUE(planner.CreateEx(0, AfxRegisterWndClass(0), "planner", WS_CHILD, CRect(0, 0, 10, 10), &owner_, 9));
  EXPECT_TRUE(cal.SetPlanner(&planner));
  MSG key{cal.GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0, 0, {0, 0}};
  EXPECT_TRUE(cal.PreTranslateMessage(&key));
  ASSERT_EQ(planner.keys.size(), 1u);
  EXPECT_EQ(planner.keys[0], static_cast<WPARAM>(VK_RIGHT));
  CKitPopupMenu menu;
  CKitPopupMenu::m_pActiveMenu = &menu;
  EXPECT_FALSE(cal.PreTranslateMessage(&key)) << "not while a popup menu is open";
  CKitPopupMenu::m_pActiveMenu = nullptr;
  EXPECT_EQ(planner.keys.size(), 1u);
  planner.DestroyWindow();
  cal.m_dropTarget.Revoke();
  OleUninitialize();
}

// The calendar's drop target passes on only the planner's own data, and only
// while the planner takes drops; a drop lands on the day under the pointer.
TEST_F(CalendarTest, DropsReachThePlannerOnTheDayUnderThePointer) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  RecordingPlanner planner;
  ASSERT_TRUE(cal.SetPlanner(&planner));
  CRect day;
  ASSERT_TRUE(cal.GetDayRect(D(2024, 3, 21), day));
  const CPoint point = day.CenterPoint();

  auto dataOf = [](CLIPFORMAT format, COleDataSource& source, COleDataObject& data) {
    CSharedFile file;
    file.Write("x", 1);
    source.CacheGlobalData(format, file.Detach());
    data.Attach(source.GetDataObject(), FALSE);
  };
  struct Case {
    const char* what;
    bool ownFormat;
    BOOL takes;
    DWORD keys;
    DROPEFFECT over;
  };
  const Case cases[] = {
      {"the planner's data moves", true, TRUE, 0, DROPEFFECT_MOVE},
      {"Ctrl copies", true, TRUE, MK_CONTROL, DROPEFFECT_COPY},
      {"other data is refused", false, TRUE, 0, DROPEFFECT_NONE},
      {"a read-only planner refuses", true, FALSE, 0, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    planner.takesDrops = c.takes;
    planner.drops.clear();
    COleDataSource source;
    COleDataObject data;
    dataOf(c.ownFormat ? RecordingPlanner::Format() : static_cast<CLIPFORMAT>(CF_TEXT), source, data);
    EXPECT_EQ(cal.m_dropTarget.OnDragEnter(&cal, &data, c.keys, point), c.over);
    EXPECT_EQ(cal.m_dropTarget.OnDragOver(&cal, &data, c.keys, point), c.over);
    if (c.over == DROPEFFECT_NONE) {
      cal.m_dropTarget.OnDragLeave(&cal);
      if (c.ownFormat) continue;
      EXPECT_FALSE(cal.m_dropTarget.OnDrop(&cal, &data, DROPEFFECT_MOVE, point));
      EXPECT_TRUE(planner.drops.empty());
      continue;
    }
    EXPECT_TRUE(cal.m_dropTarget.OnDrop(&cal, &data, c.over, point));
    ASSERT_EQ(planner.drops.size(), 1u);
    EXPECT_EQ(planner.drops[0], D(2024, 3, 21));
  }
  // Not on a day: nothing lands.
  planner.takesDrops = TRUE;
  planner.drops.clear();
  COleDataSource source;
  COleDataObject data;
  dataOf(RecordingPlanner::Format(), source, data);
  EXPECT_FALSE(cal.m_dropTarget.OnDrop(&cal, &data, DROPEFFECT_MOVE, CPoint(-5, -5)));
  EXPECT_TRUE(planner.drops.empty());
  cal.m_dropTarget.Revoke();
  OleUninitialize();
}

TEST_F(CalendarTest, TodayButtonAndSmallWindows) {
  CKitCalendar cal;
  Make(cal, CSize(10, 10));
  cal.EnableTodayButton();
  EXPECT_FALSE(cal.m_wndTodayButton.IsWindowVisible()) << "too small for a month and the button";
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 60);
  EXPECT_TRUE(cal.m_wndTodayButton.IsWindowVisible());
  cal.SetDate(D(2023, 6, 5));
  EXPECT_EQ(cal.GetMonthDate(0), D(2023, 6, 1));
  cal.SendMessage(WM_COMMAND, MAKEWPARAM(CKitCalendar::ID_TODAY_BUTTON, BN_CLICKED),
                  reinterpret_cast<LPARAM>(cal.m_wndTodayButton.GetSafeHwnd()));
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 3, 1)) << "today shown";
  EXPECT_EQ(cal.GetDate(), D(2023, 6, 5)) << "the selection stays";
}

}  // namespace
