// The date-time control: parts and texts under the English and the German
// locale, typing and stepping as a table (the hour on a 12-hour clock,
// letters that are not letters, two-digit years, month ends, limits), the
// check box, the spin, and the drop-down calendar's ways of closing.
#include <gtest/gtest.h>
#include <win/localetest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcalendarbar.h"
#include "kitdatetimectrl.h"
#include "kittesting.h"

namespace {

using DT = CKitDateTimeCtrl;

// Seconds are fixed at zero, so a comparison against V() also demands that the control's value
// carries no seconds.
COleDateTime V(int y, int m, int d, int h = 0, int mi = 0) { return COleDateTime(y, m, d, h, mi, 0); }

// Stands in for the window that owns the control and counts its change notices. They arrive as
// BN_CLICKED from id 7, the id Make() gives the control, so the two numbers have to stay the same.
class Parent : public CWnd {
 public:
  int changes = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 7) ++changes;
    return CWnd::OnCommand(wParam, lParam);
  }
};

// Copies the current locale table and puts the copy back at the end of the scope. The tests
// declare it ahead of the control, so the control is destroyed while its locale is still in force.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : saved_(nv::CurrentLocale()) { nv::SetLocaleTable(*nv::BuiltinLocale(name)); }
  ~LocaleScope() { nv::SetLocaleTable(saved_); }

 private:
  nv::LocaleTable saved_;
};

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    // SYSTEMTIME has the day of the week in third place, ahead of the day. The fields here
    // therefore read March 2024, weekday 5, day 15, 10:30:00, not 5 March 15:10:30. The tests that
    // expect "now" or "today" rely on 15 March 10:30.
    SYSTEMTIME st{2024, 3, 5, 15, 10, 30, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    NvClockSetSystemTime(&ft);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 600, 400),
                                 nullptr, 0));
  }
  void TearDown() override {
    parent_.DestroyWindow();
    nv::test::RunUntilIdle();
    // Manual time is a setting outside the fixture, so it is switched off again for the tests that
    // run afterwards in the same program.
    NvClockSetManual(FALSE);
  }
  // The rectangle is only a starting size, since the control fits itself to its content. Tests
  // that need a certain month style set it before this call. A failed assertion here leaves Make()
  // only; the calling test runs on.
  void Make(DT& dt) {
    ASSERT_TRUE(dt.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 20, 20), &parent_, 7));
    nv::test::RunUntilIdle();
  }
  // Gives -1 for a part the current locale does not show, as with AM/PM under de-DE. A caller that
  // indexes m_aPartRect with the result must ask for a part that is there.
  static int PartIndex(DT& dt, int kind) {
    for (int i = 0; i < dt.m_nParts; ++i)
      if (dt.m_aPartKind[i] == kind) return i;
    return -1;
  }
  // Sets the index and the kind together, because the control holds both and they must agree.
  // Nothing else is touched: no message is sent and a pending digit stays as it was.
  static void Select(DT& dt, int kind) {
    dt.m_nCurPart = PartIndex(dt, kind);
    dt.m_nCurPartKind = kind;
  }
  // Clicks are given in screen coordinates, while the control's and the calendar's rectangles are
  // in client coordinates.
  CPoint Screen(CWnd& w, CPoint p) {
    w.ClientToScreen(&p);
    return p;
  }

  // Declared before parent_, so the scheme is set before the parent object is built and outlives
  // it.
  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
  Parent parent_;
};

TEST_F(DateTimeTest, PartsAndTextsFollowTheLocale) {
  struct Case {
    const char* locale;
    std::vector<int> kinds;
    const char* numeric;  // value text with numeric months
    const char* named;    // the month part with abbreviated names
  } cases[] = {
      {"en-US", {DT::PART_CHECKBOX, DT::PART_MONTH, DT::PART_DAY, DT::PART_YEAR, DT::PART_HOUR, DT::PART_MINUTE,
                 DT::PART_AMPM},
       "03/05/2024 02:07 PM", "Mar"},
      {"de-DE", {DT::PART_CHECKBOX, DT::PART_DAY, DT::PART_MONTH, DT::PART_YEAR, DT::PART_HOUR, DT::PART_MINUTE},
       "05.03.2024 14:07", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    LocaleScope locale(c.locale);
    DT dt;
    // Style 2 shows the month as digits, \"03\" in the expected text; style 0, used further down,
    // shows the short name \"Mar\".
    dt.m_nMonthStyle = 2;
    Make(dt);
    dt.SetValue(V(2024, 3, 5, 14, 7));
    // Has to stop the test on a mismatch, because the loop after it reads c.kinds up to m_nParts.
    ASSERT_EQ(dt.m_nParts, static_cast<int>(c.kinds.size()));
    for (int i = 0; i < dt.m_nParts; ++i) EXPECT_EQ(dt.m_aPartKind[i], c.kinds[i]) << i;
    EXPECT_EQ(std::string(dt.FormatValueText()), c.numeric);
    EXPECT_EQ(dt.GetCurrentPart(), 1) << "the first part after the check box";
    // The parts sit left to right with room for their widest text.
    for (int i = 2; i < dt.m_nParts; ++i) EXPECT_GT(dt.m_aPartRect[i].left, dt.m_aPartRect[i - 1].right - 1) << i;
    CRect window;
    dt.GetWindowRect(window);
    EXPECT_EQ(window.Width(), dt.m_nWidth + 2) << "sized to its content";
    if (c.named) {
      // Changed after creation, which is enough here because only the text of one part is asked
      // for and the layout is not looked at again.
      dt.m_nMonthStyle = 0;
      EXPECT_EQ(std::string(dt.PartText(DT::PART_MONTH, V(2024, 3, 5))), c.named);
    }
    dt.DestroyWindow();
  }
}

// Each row sets a value, picks a part, sends the keys and compares the value and the number of
// notices. In the first row '3' gives 3 February; 31 and then 30 do not exist in February 2024, so
// both further digits leave the 3 standing and one notice is counted.
TEST_F(DateTimeTest, TypingAndSteppingTable) {
  LocaleScope locale("en-US");
  struct Case {
    const char* what;
    COleDateTime value;
    int part;
    int monthStyle;
    std::vector<UINT> keys;
    COleDateTime result;
    // Notices expected, one for each key that alters the value. For month 12 typed over January,
    // '1' means January again and tells nothing, then '2' makes it December: one. For hour 12
    // typed over 15:00, '1' gives 13:00 and '2' gives 12:00: two.
    int changes;
  } cases[] = {
      {"day 3 then refused 31 and 30", V(2024, 2, 10, 9), DT::PART_DAY, 2, {'3', '1', '0'}, V(2024, 2, 3, 9), 1},
      {"two-digit year 95", V(2024, 2, 10), DT::PART_YEAR, 2, {'9', '5'}, V(1995, 2, 10), 2},
      {"two-digit year 05", V(2024, 2, 10), DT::PART_YEAR, 2, {'0', '5'}, V(2005, 2, 10), 2},
      {"12 in the afternoon is noon", V(2024, 2, 10, 15), DT::PART_HOUR, 2, {'1', '2'}, V(2024, 2, 10, 12), 2},
      {"12 in the morning is midnight", V(2024, 2, 10, 9), DT::PART_HOUR, 2, {'1', '2'}, V(2024, 2, 10, 0), 2},
      {"a single 7 in the afternoon", V(2024, 2, 10, 15), DT::PART_HOUR, 2, {'7'}, V(2024, 2, 10, 19), 1},
      {"F1 is no letter", V(2024, 2, 10, 9), DT::PART_AMPM, 2, {VK_F1, VK_MULTIPLY}, V(2024, 2, 10, 9), 0},
      {"P switches to the afternoon", V(2024, 2, 10, 9), DT::PART_AMPM, 2, {'P'}, V(2024, 2, 10, 21), 1},
      {"A switches to the morning", V(2024, 2, 10, 21), DT::PART_AMPM, 2, {'A', 'A'}, V(2024, 2, 10, 9), 1},
      {"numeric month 12", V(2024, 1, 10), DT::PART_MONTH, 2, {'1', '2'}, V(2024, 12, 10), 1},
      {"month letters cycle", V(2024, 3, 31), DT::PART_MONTH, 0, {'J', 'J'}, V(2024, 7, 31), 2},
      {"month letter keeps the month end", V(2024, 3, 31), DT::PART_MONTH, 0, {'A'}, V(2024, 4, 30), 1},
      {"up from 31 January", V(2024, 1, 31), DT::PART_MONTH, 2, {VK_UP}, V(2024, 2, 29), 1},
      {"up from 30 January", V(2023, 1, 30), DT::PART_MONTH, 2, {VK_UP}, V(2023, 2, 28), 1},
      {"down from minute 00", V(2024, 2, 10, 9, 0), DT::PART_MINUTE, 2, {VK_DOWN}, V(2024, 2, 10, 9, 59), 1},
      {"day wraps up", V(2024, 2, 29), DT::PART_DAY, 2, {VK_UP}, V(2024, 2, 1), 1},
      {"year keeps 29 February valid", V(2024, 2, 29), DT::PART_YEAR, 2, {VK_UP}, V(2025, 2, 28), 1},
      {"end and home", V(2024, 4, 10), DT::PART_DAY, 2, {VK_END}, V(2024, 4, 30), 1},
      {"home at the first day", V(2024, 4, 1), DT::PART_DAY, 2, {VK_HOME}, V(2024, 4, 1), 0},
      {"space steps AM/PM", V(2024, 2, 10, 9), DT::PART_AMPM, 2, {VK_SPACE}, V(2024, 2, 10, 21), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DT dt;
    dt.m_nMonthStyle = c.monthStyle;
    Make(dt);
    dt.SetValue(c.value);
    Select(dt, c.part);
    // Cleared after SetValue, so that only the keys are counted.
    parent_.changes = 0;
    // These are virtual key codes, not characters. VK_F1 has the same number as a lower-case 'p'
    // and VK_MULTIPLY the same as 'j', so code that took them for characters would switch 9:00 to
    // the afternoon in the F1 row.
    for (UINT key : c.keys) dt.SendMessage(WM_KEYDOWN, key, 0);
    EXPECT_EQ(COleDateTime(dt.GetValue()), c.result);
    EXPECT_EQ(parent_.changes, c.changes);
    // The next row creates a new control under the same parent with the same id, so this one goes
    // first.
    dt.DestroyWindow();
  }
}

// Follows a half-typed number: when a digit completes the entry and moves to the next part, when
// it waits for a second one, and what makes it forgotten.
TEST_F(DateTimeTest, PendingDigitsAndMovingOn) {
  LocaleScope locale("en-US");
  DT dt;
  dt.m_nMonthStyle = 2;
  Make(dt);
  dt.SetValue(V(2024, 2, 10, 9, 30));
  Select(dt, DT::PART_MONTH);
  dt.SendMessage(WM_KEYDOWN, '5');
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 5, 10, 9, 30));
  EXPECT_EQ(dt.GetCurrentPartKind(), DT::PART_DAY) << "a month digit above 1 is the whole entry";
  // 2 could still become 20 to 29, so the day waits for another digit; 27 is complete and the year
  // becomes current.
  dt.SendMessage(WM_KEYDOWN, '2');
  dt.SendMessage(WM_KEYDOWN, '7');
  EXPECT_EQ(dt.GetCurrentPartKind(), DT::PART_YEAR);
  // -1 stands for no digit waiting.
  EXPECT_EQ(dt.m_nPendingDigit, -1);
  // The last part does not move on; later digits pair with the pending one.
  Select(dt, DT::PART_AMPM);
  Select(dt, DT::PART_MINUTE);
  dt.SendMessage(WM_KEYDOWN, '4');
  // Pairs with the 4 before it to make 45; on its own it would have set minute 5.
  dt.SendMessage(WM_KEYDOWN, '5');
  EXPECT_EQ(COleDateTime(dt.GetValue()).GetMinute(), 45);
  EXPECT_EQ(dt.GetCurrentPartKind(), DT::PART_AMPM);
  // Another key drops the pending digit.
  Select(dt, DT::PART_MINUTE);
  dt.SendMessage(WM_KEYDOWN, '1');
  dt.SendMessage(WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(dt.m_nPendingDigit, -1);
  EXPECT_EQ(dt.GetCurrentPartKind(), DT::PART_HOUR);
}

// The steps build on each other: the limits set in one block still hold in the next, until the
// last block lifts them.
TEST_F(DateTimeTest, Limits) {
  LocaleScope locale("en-US");
  DT dt;
  Make(dt);
  dt.SetValue(V(2024, 3, 5, 10));
  parent_.changes = 0;
  // The value, 5 March 10:00, lies below this limit and stays. The single notice counted further
  // down therefore comes from the second, lower limit.
  dt.SetMaxValue(V(2024, 3, 10));
  EXPECT_EQ(COleDateTime(dt.GetMaxValue()), V(2024, 3, 9, 23, 59)) << "midnight means the day before";
  dt.SetMaxValue(V(2024, 3, 4));
  EXPECT_EQ(COleDateTime(dt.GetMaxValue()), V(2024, 3, 3, 23, 59));
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 3, 23, 59)) << "a later value is lowered to the limit";
  EXPECT_EQ(parent_.changes, 1);
  // A limit with a time of day is kept as given; only one at midnight is moved to the minute
  // before.
  dt.SetMaxValue(V(2024, 3, 20, 12));
  dt.SetMinValue(V(2024, 3, 1, 8));
  dt.SetMinValue(V(2024, 4, 1));  // would cross the upper limit: refused
  EXPECT_EQ(COleDateTime(dt.GetMinValue()), V(2024, 3, 1, 8));
  // Typing and stepping stay inside.
  dt.SetValue(V(2024, 3, 18, 10));
  Select(dt, DT::PART_DAY);
  // 2 March 10:00 is still after the lower limit of 1 March 8:00, so the first digit is taken. The
  // second would make 25 March, past 20 March 12:00, and the 2 stays.
  dt.SendMessage(WM_KEYDOWN, '2');
  dt.SendMessage(WM_KEYDOWN, '5');
  EXPECT_EQ(COleDateTime(dt.GetValue()).GetDay(), 2) << "25 is beyond the limit";
  dt.SetValue(V(2024, 3, 20, 10));
  // One day on would be 21 March 10:00, past the limit, so the value lands on 20 March 12:00 and
  // even its time of day changes.
  dt.SendMessage(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 20, 12)) << "a step past the upper limit gives the limit";
  dt.SetValue(V(2024, 3, 1, 9));
  Select(dt, DT::PART_HOUR);
  // From 9:00 to 8:00 lands exactly on the lower limit, which is itself an allowed value.
  dt.SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 1, 8));
  // The zero date lifts the upper limit rather than setting one.
  dt.SetMinValue(V(100, 1, 1));
  dt.SetMaxValue(0);
  dt.SetValue(V(2030, 1, 1));
  Select(dt, DT::PART_YEAR);
  dt.SendMessage(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(COleDateTime(dt.GetValue()).GetYear(), 2031);
}

TEST_F(DateTimeTest, CheckBoxAndSpin) {
  LocaleScope locale("en-US");
  DT dt;
  Make(dt);
  dt.SetValue(V(2024, 3, 5, 10));
  // Taken once and used for both clicks on the box; the control does not move in between.
  const CPoint box = Screen(dt, dt.m_rectCheck.CenterPoint());
  nv::test::Click(box.x, box.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(dt.m_bValueChecked);
  EXPECT_EQ(dt.GetValue(), 0.0);
  EXPECT_FALSE(dt.m_wndSpin.IsWindowEnabled());
  // Unchecked, only the check box takes clicks.
  nv::test::RunFor(1000, 100);
  const CPoint day = Screen(dt, dt.m_aPartRect[PartIndex(dt, DT::PART_DAY)].CenterPoint());
  nv::test::Click(day.x, day.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.GetCurrentPartKind(), DT::PART_CHECKBOX);
  // Checked again, the old value is back; a zero value becomes now, told.
  nv::test::RunFor(1000, 100);
  nv::test::Click(box.x, box.y);
  nv::test::RunUntilIdle();
  // While unchecked, GetValue() gave 0, yet the control had kept the date and time.
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 5, 10));
  dt.SetValue(0);
  EXPECT_FALSE(dt.m_bValueChecked);
  parent_.changes = 0;
  dt.ToggleChecked();
  // The test clock's time, 15 March 10:30, as set in SetUp().
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 15, 10, 30));
  EXPECT_EQ(parent_.changes, 1);

  // The spin steps the current part: up adds, down takes away.
  nv::test::RunFor(1000, 100);
  nv::test::Click(day.x, day.y);
  nv::test::RunUntilIdle();
  // The spin acts on the current part, so the clicks below mean nothing unless the day is
  // selected.
  ASSERT_EQ(dt.GetCurrentPartKind(), DT::PART_DAY);
  CRect spin;
  dt.m_wndSpin.GetWindowRect(spin);
  nv::test::RunFor(1000, 100);
  // Three pixels from the top edge hits the up half; the click near the bottom edge further down
  // hits the down half.
  nv::test::Click(spin.CenterPoint().x, spin.top + 3);
  nv::test::RunUntilIdle();
  EXPECT_EQ(COleDateTime(dt.GetValue()).GetDay(), 16);
  nv::test::RunFor(1000, 100);
  nv::test::Click(spin.CenterPoint().x, spin.bottom - 3);
  nv::test::RunUntilIdle();
  EXPECT_EQ(COleDateTime(dt.GetValue()).GetDay(), 15);
  EXPECT_EQ(CWnd::GetFocus(), &dt) << "the spin gives the focus back";
}

// Opens the calendar again for each way of closing it and checks the value, the notices and often
// the focus. The value carries over: the day picked in one block is where the next one starts.
TEST_F(DateTimeTest, DropCalendarClosingPaths) {
  LocaleScope locale("en-US");
  DT dt;
  Make(dt);
  dt.SetValue(V(2024, 3, 5, 10, 20));
  const CPoint drop = Screen(dt, dt.m_rectDropButton.CenterPoint());
  // Returns the control's own pointer, null when nothing opened. It goes back to null when the
  // calendar closes, so a calendar from an earlier call must not be used after that.
  auto open = [&]() -> CKitCalendar* {
    nv::test::RunFor(1000, 100);
    nv::test::Click(drop.x, drop.y);
    nv::test::RunUntilIdle();
    return dt.m_pDropCalendar;
  };

  CKitCalendar* cal = open();
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(cal->IsWindowVisible());
  CRect owner, popup;
  dt.GetWindowRect(owner);
  cal->GetWindowRect(popup);
  EXPECT_EQ(CPoint(popup.right, popup.top), CPoint(owner.right, owner.bottom)) << "under the control, right-aligned";
  EXPECT_EQ(cal->GetDate(), V(2024, 3, 5));
  // Escape: no date.
  parent_.changes = 0;
  // Handed straight to PreTranslateMessage, because a message passed with SendMessage goes to the
  // window procedure and skips that step.
  MSG esc{cal->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(cal->PreTranslateMessage(&esc));
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.m_pDropCalendar, nullptr);
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 5, 10, 20));
  EXPECT_EQ(parent_.changes, 0);

  // A day: taken with the time of day kept, and told.
  cal = open();
  ASSERT_NE(cal, nullptr);
  CRect cell;
  ASSERT_TRUE(cal->GetDayRect(V(2024, 3, 21), cell));
  // Worked out before the click, since the click closes the calendar.
  const CPoint dayPoint = Screen(*cal, cell.CenterPoint());
  nv::test::Click(dayPoint.x, dayPoint.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.m_pDropCalendar, nullptr);
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 21, 10, 20));
  EXPECT_EQ(parent_.changes, 1);
  EXPECT_EQ(CWnd::GetFocus(), &dt);

  // A greyed day only scrolls; the Today button takes today.
  cal = open();
  ASSERT_NE(cal, nullptr);
  CRect cells[42];
  int offset, prevDays;
  cal->ComputeDayCells(0, cells, offset, prevDays);
  // March 2024 begins on a Friday, so the first cells hold days of February and cells[0] is a
  // greyed one.
  ASSERT_GT(offset, 0);
  nv::test::Click(Screen(*cal, cells[0].CenterPoint()).x, Screen(*cal, cells[0].CenterPoint()).y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(dt.m_pDropCalendar, cal) << "still open";
  EXPECT_EQ(cal->GetMonthDate(0), V(2024, 2, 1));
  CRect today;
  cal->m_wndTodayButton.GetWindowRect(today);
  nv::test::RunFor(1000, 100);
  nv::test::Click(today.CenterPoint().x, today.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.m_pDropCalendar, nullptr);
  // The date comes from the test clock, 15 March, but the time stays the control's own 10:20 and
  // does not become the clock's 10:30.
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 15, 10, 20));

  // The drop button again: closed, no date, and it stays closed.
  cal = open();
  ASSERT_NE(cal, nullptr);
  parent_.changes = 0;
  // The press both takes the focus from the calendar and lands on the button that opens it, so one
  // click must not close it and then open it again.
  nv::test::Click(drop.x, drop.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.m_pDropCalendar, nullptr);
  EXPECT_EQ(parent_.changes, 0);
  EXPECT_EQ(CWnd::GetFocus(), &dt);

  // The focus going elsewhere: no date.
  cal = open();
  ASSERT_NE(cal, nullptr);
  parent_.changes = 0;
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP | WS_VISIBLE, CRect(700, 600, 750, 650),
                             nullptr, 0));
  // Moves the focus without any mouse press, so the calendar has to close on the loss of focus
  // alone.
  other.SetFocus();
  nv::test::RunUntilIdle();
  EXPECT_EQ(dt.m_pDropCalendar, nullptr);
  EXPECT_EQ(COleDateTime(dt.GetValue()), V(2024, 3, 15, 10, 20));
  EXPECT_EQ(parent_.changes, 0);
  other.DestroyWindow();
}

}  // namespace
