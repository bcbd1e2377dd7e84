// The calendar bar, the month picker and the calendar menu button, with the
// wall clock on 15 March 2024: notifications by constructor, the style
// word, a clicked day as a command from a control bar and from a popup, the
// date shared by every button and bar of a command, tear-off, day lists,
// the month picker's rows, timing and closing, and the archive forms.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <cstring>
#include <vector>

#include "kitcalendarbar.h"
#include "kitstartup.h"
#include "kittesting.h"
#include "kittoolbarkit.h"

namespace {

// The command that buttons, bars and popups have in common here. Dates are kept per command id, so
// whatever carries this id sees the same date.
constexpr UINT kCmdDate = 410;

COleDateTime D(int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); }

// A frame that records commands and the calendar notifications it hears.
class DateFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  std::vector<LPARAM> selChanges;

 protected:
  // A WM_COMMAND with a zero lParam comes from no child control, so it is recorded and swallowed
  // before the frame can route it. Commands with a control handle pass through. The calendar
  // notification is recorded with its lParam and still goes on to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && lParam == 0) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    if (message == KITM_CALENDAR_ON_SELCHANGED) selChanges.push_back(lParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// Writes the object to memory and returns the raw bytes, so that tests can compare the archive
// form byte for byte. The archive is closed and destroyed in its own scope first, because it
// buffers: the file's length is complete only after the flush.
std::vector<BYTE> Store(CObject& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The counterpart of Store. The memory file works directly on the vector's buffer, so the vector
// must outlive the call. The const_cast is needed only for the constructor's signature, since a
// loading archive just reads.
void Load(const std::vector<BYTE>& bytes, CObject& object) {
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
  ar.Close();
}

class CalendarBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    SYSTEMTIME st{2024, 3, 5, 15, 10, 30, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    NvClockSetSystemTime(&ft);
    // Command dates are static and outlive a test. Without this reset, and the one in TearDown, a
    // date chosen in one test would be the starting date of the next test's buttons.
    CKitCalendarMenuButton::ResetCommandDates();
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    // On the heap because a frame window deletes itself when it is destroyed. TearDown therefore
    // calls DestroyWindow and never delete.
    frame_ = new DateFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Dates", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 720, 560)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // Customize mode is a static switch that a test may leave on. It has to go off here or later
    // tests could not open a popup.
    CKitToolBar::SetCustomizeMode(FALSE);
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    CKitCalendarMenuButton::ResetCommandDates();
    NvClockSetManual(FALSE);
  }
  // The day must lie in a displayed month, otherwise GetDayRect fails and the expectation reports
  // it.
  static CPoint DayOnScreen(CKitCalendar& cal, const COleDateTime& d) {
    CRect r;
    EXPECT_TRUE(cal.GetDayRect(d, r));
    CPoint p = r.CenterPoint();
    cal.ClientToScreen(&p);
    return p;
  }
  void Click(CPoint p) {
    nv::test::MouseDown(p.x, p.y);
    nv::test::MouseUp(p.x, p.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(1000, 100);  // no double click with the next one
  }

  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
  DateFrame* frame_ = nullptr;
};

// ---------------------------------------------------------------- the bar

TEST_F(CalendarBarTest, NotificationsFollowTheConstructor) {
  CKitCalendarBar plain;
  ASSERT_TRUE(plain.CreateControl(frame_, CRect(0, 0, 220, 200), 501));
  plain.SetDate(D(2024, 3, 20));
  ASSERT_EQ(frame_->selChanges.size(), 1u);
  EXPECT_EQ(frame_->selChanges[0], reinterpret_cast<LPARAM>(plain.GetSafeHwnd())) << "the bar's handle";

  // The constructor with a date and a command leaves owner notification off. The count checked
  // below stays at 1, which is the message from the plain bar.
  CKitCalendarBar dated(D(2024, 7, 4), kCmdDate);
  EXPECT_FALSE(dated.m_bNotifyOwner);
  ASSERT_TRUE(dated.CreateControl(frame_, CRect(0, 0, 220, 200), 502));
  EXPECT_EQ(dated.GetCalendar().GetMonthDate(0), D(2024, 7, 1)) << "opens on the date's month";
  dated.SetDate(D(2024, 7, 9));
  EXPECT_EQ(frame_->selChanges.size(), 1u) << "no notification from a dated bar";

  // The copy takes the source's current date, 9 July, not the 4 July it was built with. The
  // command and the multiple selection flag come from the arguments: TRUE sets that bit in the
  // style word, FALSE clears it.
  CKitCalendarBar copy(dated, 77, TRUE);
  EXPECT_TRUE(copy.m_bNotifyOwner);
  EXPECT_EQ(copy.GetCommandID(), 77u);
  EXPECT_EQ(copy.GetDate(), D(2024, 7, 9));
  EXPECT_EQ(copy.GetCalendarStyle(), 0x1Bu | CKitCalendarBar::CBR_MULTISELECTION);
  CKitCalendarBar single(dated, 78, FALSE);
  EXPECT_EQ(single.GetCalendarStyle(), 0x1Bu & ~static_cast<DWORD>(CKitCalendarBar::CBR_MULTISELECTION));
}

TEST_F(CalendarBarTest, StyleWordSizeAndDayLists) {
  CKitCalendarBar bar;
  // The last argument makes the bar a plain control: one month only, no gripper or borders, and
  // the frame as owner.
  ASSERT_TRUE(bar.CreateControl(frame_, CRect(0, 0, 240, 220), 503, TRUE));
  EXPECT_TRUE(bar.m_bIsControl);
  EXPECT_TRUE(bar.GetCalendar().m_bSingleMonth);
  EXPECT_TRUE(bar.GetCalendar().m_bMultipleSelection);
  EXPECT_FALSE(bar.GetBarStyle() & (CBRS_GRIPPER | CBRS_BORDER_ANY));
  EXPECT_EQ(bar.GetOwner(), frame_);
  CKitCalendar& cal = bar.GetCalendar();
  // The size of a single-month bar is one month block plus the margin on both sides.
  EXPECT_EQ(bar.CalcSize(FALSE), cal.m_sizeMonth + CSize(2 * cal.m_nHorzMargin, 2 * cal.m_nVertMargin));

  // Day numbers refer to the displayed month, March 2024 by the fixed clock. Of 3, 5 and 40 the
  // first two are selected and come back in that order.
  CList<int, int> days;
  days.AddTail(3);
  days.AddTail(5);
  days.AddTail(40);  // no such day: left out
  bar.SelectDays(days);
  EXPECT_TRUE(cal.IsDateSelected(D(2024, 3, 3)));
  EXPECT_TRUE(cal.IsDateSelected(D(2024, 3, 5)));
  CList<int, int>& selected = bar.GetSelectedDays();
  ASSERT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected.GetHead(), 3);
  EXPECT_EQ(selected.GetTail(), 5);
  bar.MarkDays(days);
  EXPECT_TRUE(cal.IsDateMarked(D(2024, 3, 5)));

  // Week numbers on, multiple selection off: the selection goes, also a single date.
  bar.SetCalendarStyle(CKitCalendarBar::CBR_WEEKNUMBER, CKitCalendarBar::CBR_WEEKNUMBER | 0x04);
  EXPECT_TRUE(cal.m_bWeekNumbers);
  // The second argument of SetCalendarStyle is a mask: bits in it take their value from the first
  // argument. The week number bit is in both, so it goes on, while 0x04 is only in the mask, so
  // multiple selection goes off.
  EXPECT_FALSE(cal.m_bMultipleSelection);
  EXPECT_TRUE(cal.m_mapSelected.empty());
  // Multiple selection is already off at this point. The next call changes no flag, yet it still
  // clears the single date set here.
  cal.SetDate(D(2024, 3, 9));
  bar.SetCalendarStyle(0, 0x04);
  EXPECT_TRUE(cal.m_mapSelected.empty());
  bar.SelectDays(days);
  EXPECT_TRUE(cal.m_mapSelected.empty()) << "no day lists without multiple selection";
}

TEST_F(CalendarBarTest, AClickedDayOnAControlBarIsItsCommand) {
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
  toolbar.InsertButton(new CKitCalendarMenuButton(kCmdDate, "Date"));
  // Read back from the toolbar, so that the checks look at the button the toolbar really holds.
  auto* button = static_cast<CKitCalendarMenuButton*>(toolbar.GetButton(0));
  EXPECT_EQ(button->GetDate().m_dt, 0.0) << "a command never chosen has the null date";

  CKitCalendarBar bar;
  // The default constructor gave this bar no command, so the control id passed here is what a
  // clicked day sends. Being the button's command as well, it also links the two dates.
  ASSERT_TRUE(bar.CreateControl(frame_, CRect(200, 60, 420, 260), kCmdDate));
  nv::test::RunUntilIdle();
  Click(DayOnScreen(bar.GetCalendar(), D(2024, 3, 21)));
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kCmdDate});
  EXPECT_EQ(button->GetDate(), D(2024, 3, 21));
  EXPECT_EQ(CKitCalendarMenuButton::GetCommandDate(kCmdDate), D(2024, 3, 21));
  // This button is never put on a toolbar, so its date can only come from the one stored for the
  // command at construction.
  CKitCalendarMenuButton later(kCmdDate, "Date");
  EXPECT_EQ(later.GetDate(), D(2024, 3, 21)) << "a new button starts from the command's date";
  toolbar.DestroyWindow();
}

TEST_F(CalendarBarTest, BarArchiveHoldsTheFlagAndTheCommand) {
  CKitCalendarBar bar(D(2024, 5, 1), 99);
  const std::vector<BYTE> bytes = Store(bar);
  ASSERT_GE(bytes.size(), 8u);
  // The flag as four zero bytes, then 99 as a four-byte integer, lowest byte first. Only the tail
  // is compared, so the length of the base class's part does not matter.
  const BYTE tail[8] = {0, 0, 0, 0, 99, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 8, tail, 8), 0);
  CKitCalendarBar loaded;
  Load(bytes, loaded);
  // A default-built bar does notify its owner, so this FALSE must come from the archive.
  EXPECT_FALSE(loaded.m_bNotifyOwner);
  EXPECT_EQ(loaded.GetCommandID(), 99u);
}

// ---------------------------------------------------------------- the month picker

class MonthPickerTest : public CalendarBarTest {
 protected:
  void SetUp() override {
    CalendarBarTest::SetUp();
    // Created at a token size first, because the size of a month block is read from the calendar
    // once it exists. The window is then widened to two blocks with a few pixels to spare, which
    // gives two months side by side.
    ASSERT_TRUE(cal_.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame_, 5));
    nv::test::RunUntilIdle();
    cal_.MoveWindow(CRect(CPoint(10, 10), CSize(cal_.m_sizeMonth.cx * 2 + 4, cal_.m_sizeMonth.cy + 2)));
    ASSERT_EQ(cal_.m_nMonths, 2);
    cal_.m_nMonth = 3;  // the member was built before the clock was set
    cal_.m_nYear = 2024;
    // Makes the layout take up the month and year just written to the members.
    cal_.RecalcLayout(TRUE);
    ASSERT_EQ(cal_.GetMonthDate(0), D(2024, 3, 1));
  }
  void TearDown() override {
    cal_.DestroyWindow();
    CalendarBarTest::TearDown();
  }
  // Presses on the caption of the second month: the picker that opens.
  CKitMonthPickerWnd* PressCaption() {
    // The press is not released here: the picker works while the button is held, so the caller
    // ends it with a MouseUp or a key. The caption is hit-tested before the conversion because
    // HitTestCaption takes client coordinates. The open picker is found as the window that holds
    // the mouse capture; with no capture the result is null.
    CRect month;
    cal_.GetMonthRect(1, month);
    CPoint p(month.CenterPoint().x, month.top + cal_.m_sizeCell.cy / 2 + 1);
    CRect caption;
    if (cal_.HitTestCaption(p, caption) != 1) return nullptr;
    cal_.ClientToScreen(&p);
    nv::test::MouseDown(p.x, p.y);
    nv::test::RunUntilIdle();
    return static_cast<CKitMonthPickerWnd*>(CWnd::FromHandlePermanent(::GetCapture()));
  }
  CRect Window(CWnd* w) {
    CRect r;
    w->GetWindowRect(r);
    return r;
  }

  CKitCalendar cal_;
};

TEST_F(MonthPickerTest, RowsAroundTheClickedMonthAndTheChoice) {
  CKitMonthPickerWnd* picker = PressCaption();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(cal_.m_bMonthPickerOpen);
  // The clicked month sits in the middle of seven rows, three below the top. April was clicked, so
  // the list starts at January and row 3 is highlighted.
  EXPECT_EQ(picker->m_nTopMonth, 1);
  EXPECT_EQ(picker->m_nTopYear, 2024);
  EXPECT_EQ(picker->m_nHighlighted, 3) << "April";
  EXPECT_EQ(picker->m_strMonthNames[5], "June");
  const CRect window = Window(picker);
  // Seven rows plus one border pixel at the top and one at the bottom. The border is also why the
  // row positions below start at top + 1.
  EXPECT_EQ(window.Height(), 7 * picker->m_nRowHeight + 2);

  // Row 5 is June: the second month shows June, the first May.
  const CPoint june(window.CenterPoint().x, window.top + 1 + 5 * picker->m_nRowHeight + picker->m_nRowHeight / 2);
  nv::test::MouseMove(june.x, june.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(picker->m_nHighlighted, 5);
  nv::test::MouseUp(june.x, june.y);
  nv::test::RunUntilIdle();
  // The choice applies to the month whose caption was pressed. That is the second one, so the
  // first shown month is June less one.
  EXPECT_EQ(cal_.GetMonthDate(0), D(2024, 5, 1));
  EXPECT_EQ(cal_.GetMonthDate(1), D(2024, 6, 1));
  EXPECT_FALSE(cal_.m_bMonthPickerOpen) << "the picker is gone";
}

TEST_F(MonthPickerTest, HoldingBelowScrollsFasterTheFartherAway) {
  // Two rows below the window the list scrolls every 100 ms, ten rows below every 50 ms, and
  // beside it not at all.
  struct Case {
    int rowsBelow;  // 0: beside the window
    DWORD step;     // the expected period
  } cases[] = {{2, 100}, {10, 50}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowsBelow);
    CKitMonthPickerWnd* picker = PressCaption();
    ASSERT_NE(picker, nullptr);
    const CRect window = Window(picker);
    const CPoint at = c.rowsBelow ? CPoint(window.CenterPoint().x, window.bottom + c.rowsBelow * picker->m_nRowHeight)
                                  : CPoint(window.right + 30, window.CenterPoint().y);
    nv::test::MouseMove(at.x, at.y);  // leaves the rows: the timer restarts with the base delay
    nv::test::RunUntilIdle();
    EXPECT_EQ(picker->m_nHighlighted, -1);
    // Year and month as one running number, so that a difference counts rows even across a year's
    // end. January 2024 gives 2024 * 12 + 1 = 24289.
    const int start = picker->m_nTopYear * 12 + picker->m_nTopMonth;
    // The first scroll comes after the base delay of 200 ms whatever the distance. Only then does
    // the distance set the period: 4 * 100 = 400 ms at two rows and 4 * 50 = 200 ms at ten both
    // give four more scrolls.
    nv::test::RunFor(200, 10);
    const int afterFirst = picker->m_nTopYear * 12 + picker->m_nTopMonth;
    nv::test::RunFor(c.step ? 4 * c.step : 400, 10);
    const int afterMore = picker->m_nTopYear * 12 + picker->m_nTopMonth;
    if (c.step) {
      EXPECT_EQ(afterFirst - start, 1) << "the first scroll after the base delay";
      EXPECT_EQ(afterMore - afterFirst, 4);
    } else {
      EXPECT_EQ(afterMore, start) << "beside the window nothing scrolls";
    }
    // Released outside: the calendar stays.
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(cal_.GetMonthDate(0), D(2024, 3, 1));
    EXPECT_FALSE(cal_.m_bMonthPickerOpen);
    nv::test::RunFor(1000, 100);  // no double click with the next press
  }
}

TEST_F(MonthPickerTest, EscapeClosesWithoutAChange) {
  CKitMonthPickerWnd* picker = PressCaption();
  ASSERT_NE(picker, nullptr);
  // The key is handed straight to PreTranslateMessage. The mouse button is still down from
  // PressCaption, so the final capture check shows that closing itself gave up the capture, not a
  // release of the button.
  MSG esc{picker->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(picker->PreTranslateMessage(&esc));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(cal_.m_bMonthPickerOpen);
  EXPECT_EQ(cal_.GetMonthDate(0), D(2024, 3, 1));
  EXPECT_EQ(::GetCapture(), nullptr);
}

// ---------------------------------------------------------------- the menu button and popup

class CalendarPopupTest : public CalendarBarTest {
 protected:
  void SetUp() override {
    CalendarBarTest::SetUp();
    ASSERT_TRUE(toolbar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    toolbar_.SetWindowPos(nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    toolbar_.InsertButton(new CKitCalendarMenuButton(kCmdDate, "Due"));
    button_ = static_cast<CKitCalendarMenuButton*>(toolbar_.GetButton(0));
    button_->SetRect(CRect(0, 0, 40, 22));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    toolbar_.DestroyWindow();
    CalendarBarTest::TearDown();
  }
  // Only for a closed button: with the popup open, OnClick closes it instead. The result is null
  // when the click is not taken or no calendar popup came up.
  CCalendarPopup* Open() {
    if (!button_->OnClick(&toolbar_, FALSE)) return nullptr;
    nv::test::RunUntilIdle();
    return DYNAMIC_DOWNCAST(CCalendarPopup, button_->GetPopupMenu());
  }

  CKitToolBar toolbar_;
  CKitCalendarMenuButton* button_ = nullptr;
};

TEST_F(CalendarPopupTest, AChosenDayRunsTheCommandOnceAndReachesEveryButtonAndBar) {
  // FALSE stores the date without running the command. The single entry in the frame's commands at
  // the end counts on that.
  button_->SetDate(D(2024, 8, 10), FALSE);
  CKitToolBar second;
  ASSERT_TRUE(second.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 302));
  second.InsertButton(new CKitCalendarMenuButton(kCmdDate, "Due too"));
  auto* twin = static_cast<CKitCalendarMenuButton*>(second.GetButton(0));
  EXPECT_EQ(twin->GetDate(), D(2024, 8, 10));
  // Built with another date on purpose: it must follow to 22 August when the day is chosen in the
  // popup. Like other bars built from a date and a command it does not notify, so the check for no
  // notifications covers it too.
  CKitCalendarBar torn(D(2024, 1, 1), kCmdDate);
  ASSERT_TRUE(torn.CreateControl(frame_, CRect(400, 200, 620, 400), kCmdDate));

  CCalendarPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  CKitCalendarBar& bar = popup->m_wndCalendarBar;
  EXPECT_EQ(popup->GetMenuBar(), &bar);
  EXPECT_TRUE(bar.IsLocked());
  CKitCalendar& cal = bar.GetCalendar();
  EXPECT_FALSE(cal.m_bWeekNumbers);
  EXPECT_FALSE(cal.m_bMultipleSelection);
  EXPECT_TRUE(cal.m_mapSelected.empty()) << "no day is highlighted";
  // The popup opens on the month of the button's date, not on the month of the wall clock.
  EXPECT_EQ(cal.GetMonthDate(0), D(2024, 8, 1));
  CRect window;
  popup->GetWindowRect(window);
  EXPECT_GE(window.Width(), bar.CalcSize(FALSE).cx);

  Click(DayOnScreen(cal, D(2024, 8, 22)));  // the popup and its bar are gone now
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kCmdDate});
  EXPECT_EQ(button_->GetDate(), D(2024, 8, 22));
  EXPECT_EQ(twin->GetDate(), D(2024, 8, 22));
  EXPECT_EQ(torn.GetDate(), D(2024, 8, 22));
  EXPECT_EQ(CKitCalendarMenuButton::GetCommandDate(kCmdDate), D(2024, 8, 22));
  EXPECT_TRUE(frame_->selChanges.empty()) << "the popup's selection changes say nothing";
  second.DestroyWindow();
}

TEST_F(CalendarPopupTest, ClickingTheButtonAgainClosesAndCustomizingOpensNothing) {
  ASSERT_NE(Open(), nullptr);
  // The second click closes the popup and still counts as handled.
  EXPECT_TRUE(button_->OnClick(&toolbar_, FALSE));
  nv::test::RunUntilIdle();
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
}

TEST_F(CalendarPopupTest, TearOffBuildsACalendarToolbarForTheCommand) {
  {
    // An id the tear-off manager handed out stays the manager's.
    kit::FakeTearOff tearOff;
    // The fake manager owns the ids 900 to 909. Id 905 falls inside, so the button keeps bar id 0,
    // and the empty log shows that the manager was not even called.
    tearOff.firstId = 900;
    tearOff.lastId = 909;
    button_->EnableTearOff(905, 2, 3);
    EXPECT_EQ(button_->GetTearOffBarID(), 0u);
    EXPECT_TRUE(tearOff.log.empty());
  }
  // Outside the manager's range the id is taken. The two further arguments land in the second and
  // third values.
  button_->EnableTearOff(800, 2, 3);
  EXPECT_EQ(button_->GetTearOffBarID(), 800u);
  EXPECT_EQ(button_->m_nValue2, 2);
  EXPECT_EQ(button_->m_nValue3, 3);
  button_->SetDate(D(2024, 6, 6), FALSE);
  CCalendarPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  auto* torn = DYNAMIC_DOWNCAST(CKitCalendarBar, popup->BuildTearOffToolBar(frame_, 800, "Due date"));
  ASSERT_NE(torn, nullptr);
  // The torn-off bar carries two ids: 800 is its own as a window, while the command it sends is
  // the button's. Unlike a bar built directly from a date and a command, it notifies its owner.
  EXPECT_EQ(torn->GetDlgCtrlID(), 800);
  EXPECT_EQ(torn->GetCommandID(), kCmdDate);
  EXPECT_TRUE(torn->m_bNotifyOwner);
  EXPECT_FALSE(torn->GetCalendar().m_bMultipleSelection);
  EXPECT_TRUE(torn->GetBarStyle() & CBRS_TOOLTIPS);
  CString caption;
  torn->GetWindowText(caption);
  EXPECT_EQ(caption, "Due date");
  torn->DestroyWindow();  // deletes itself
  // No day was chosen, so the popup is still open and has to be closed before the test goes on.
  button_->OnCancelMode();
  nv::test::RunUntilIdle();

  // A popup whose button is of another class builds nothing.
  CCalendarPopup loose(D(2024, 1, 1), kCmdDate);
  EXPECT_EQ(loose.BuildTearOffToolBar(frame_, 801, "x"), nullptr);
}

TEST_F(CalendarPopupTest, CopiesAndLoadedButtonsShareTheCommandsDate) {
  button_->SetDate(D(2024, 9, 1), FALSE);
  button_->m_nValue1 = 11;
  button_->m_nValue4 = 44;

  CKitCalendarMenuButton copy(kCmdDate + 1, "Other");
  // The date comes along with the values. The lookup below uses the copy's id as it stands after
  // this call, so the stored date must be filed under that id.
  copy.CopyFrom(*button_);
  EXPECT_EQ(copy.GetDate(), D(2024, 9, 1));
  EXPECT_EQ(CKitCalendarMenuButton::GetCommandDate(copy.m_nID), D(2024, 9, 1)) << "under the copy's command";
  EXPECT_EQ(copy.m_nValue4, 44);

  // The archive holds the four values after the menu button's form; the
  // date comes from the command's other buttons.
  CKitCalendarMenuButton source(kCmdDate, "Due");
  source.m_nValue1 = 1, source.m_nValue2 = 2, source.m_nValue3 = 3, source.m_nValue4 = 4;
  // Written to the member directly, past SetDate, so the command's stored date stays 1 September.
  // If the date were part of the archive, the loaded button would show the year 2000 instead.
  source.m_dateCalendar = D(2000, 1, 1);
  const std::vector<BYTE> bytes = Store(source);
  ASSERT_GE(bytes.size(), 16u);
  // Four four-byte integers, lowest byte first, in the order of the values' numbers.
  const BYTE tail[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 16, tail, 16), 0);
  // Starts without a command. Its id has to come from the archive before the command's date can be
  // looked up.
  CKitCalendarMenuButton loaded;
  Load(bytes, loaded);
  EXPECT_EQ(loaded.m_nValue3, 3);
  EXPECT_EQ(loaded.GetDate(), D(2024, 9, 1));
}

}  // namespace
