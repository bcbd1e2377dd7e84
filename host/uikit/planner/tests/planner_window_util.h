// The planner in a window for the control and view tests: the wall clock
// fixed on Wednesday 13 March 2024, 10:30, a chosen locale, a fixed menu
// font, and an owner that records the registered notifications and answers
// removals as told.
#pragma once

#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/localetest.h>
#include <win/testing.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kitappointment.h"
#include "kitappointmentstorage.h"
#include "kitplanner.h"
#include "kitrecurrence.h"
#include "kitstartup.h"
#include "kittesting.h"
#include "planner_test_util.h"

// Times built by arithmetic on the date type carry rounding: equal to the
// second is equal.
inline ::testing::AssertionResult SameTime(const COleDateTime& a, const COleDateTime& b) {
  // m_dt counts days, so 0.5 / 86400 is half a second: 10:30:00 equals 10:30:00.4 but not
  // 10:30:01.
  if (std::fabs(a.m_dt - b.m_dt) < 0.5 / 86400.0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.Format("%Y-%m-%d %H:%M:%S").GetString() << " is not "
                                       << b.Format("%Y-%m-%d %H:%M:%S").GetString();
}

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class RecordingOwner : public CWnd {
 public:
  std::vector<Note> notes;
  // Only KIT_PLANNER_REMOVE_APPOINTMENT is answered with this, so a test sets it before the action
  // that removes.
  LRESULT removeAnswer = 0;
  int Count(UINT message) const {
    int n = 0;
    for (const Note& note : notes) n += note.message == message;
    return n;
  }

 protected:
  // A listed notification is recorded and answered here without reaching CWnd; everything else
  // takes the normal window path.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const UINT kinds[] = {KIT_PLANNER_ADD_APPOINTMENT,      KIT_PLANNER_UPDATE_APPOINTMENT,
                          KIT_PLANNER_REMOVE_APPOINTMENT,   KIT_PLANNER_REMOVE_ALL_APPOINTMENTS,
                          KIT_PLANNER_TYPE_CHANGED,         KIT_PLANNER_DATE_CHANGED,
                          KIT_PLANNER_LBUTTONDBLCLK,        KIT_PLANNER_KEYDOWN,
                          KIT_PLANNER_ICONUPDOWN_CLICK};
    for (UINT kind : kinds)
      if (message == kind) {
        notes.push_back({message, wParam, lParam});
        return message == KIT_PLANNER_REMOVE_APPOINTMENT ? removeAnswer : 0;
      }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A planner that hears the time ranges the mouse selects.
class RangePlanner : public CKitPlannerManagerCtrl {
 public:
  std::vector<std::pair<COleDateTime, COleDateTime>> ranges;
  void OnSelectTimeRange(const COleDateTime& s, const COleDateTime& f) override { ranges.emplace_back(s, f); }
};

// A test calls Make() first, since SetUp creates the owner window but leaves the planner without
// one; after that it drives the planner by real input and reads the results from the view or from
// owner_.notes.
class PlannerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nv::SetLocaleTable(*nv::BuiltinLocale(Locale()));
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));  // drop targets
    // The clock is fixed before the planner is constructed, so whatever it takes as today is 13
    // March.
    NvClockSetManual(TRUE);
    // The third field is the day of the week, 3 for Wednesday, which SystemTimeToFileTime ignores;
    // the day of the month is the fourth.
    SYSTEMTIME st{2024, 3, 3, 13, 10, 30, 0, 0};  // Wednesday 13 March 2024, 10:30
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    NvClockSetSystemTime(&ft);
    planner_ = std::make_unique<RangePlanner>();
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(10, 10, 610, 710),
                                nullptr, 0));
  }
  void TearDown() override {
    // The child window goes before its C++ object and its owner, and OLE is closed once both
    // windows are gone. The clock and the locale are process-wide, so they are put back for the
    // next test.
    if (planner_->GetSafeHwnd()) planner_->DestroyWindow();
    planner_.reset();
    owner_.DestroyWindow();
    OleUninitialize();
    NvClockSetManual(FALSE);
    nv::SetLocaleTable(*nv::BuiltinLocale("en-US"));
  }
  // SetUp runs on the finished object, so a derived fixture's override already picks the locale
  // there.
  virtual const char* Locale() const { return "en-US"; }
  void Make(CSize size = CSize(500, 600)) {
    ASSERT_TRUE(planner_->Create(WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &owner_, 7));
    // Pending messages are run before the notes are cleared, so that a test counts only what it
    // causes itself.
    nv::test::RunUntilIdle();
    owner_.notes.clear();
  }
  CKitPlannerView* View() { return planner_->GetCurrentView(); }
  // The cast is unchecked: call this only while a day view is current.
  CKitPlannerViewDay* Day() { return static_cast<CKitPlannerViewDay*>(planner_->GetCurrentView()); }
  CPoint Screen(CPoint p) {
    planner_->ClientToScreen(&p);
    return p;
  }
  // The client point of a time in a day column of the day views.
  CPoint At(int nDay, int nHour, int nMinute = 0) {
    CKitPlannerViewDay* v = Day();
    const int M = v->GetStepMinutes();
    // With 30-minute steps and a scroll position of 16, 9:15 gives 555 / 30 - 16 = row 2, and the
    // point lies halfway down that row. A time scrolled off the top gives a negative row and a
    // point above the column.
    const int row = (nHour * 60 + nMinute) / M - v->GetScrollPos();
    const CRect col = v->GetViewRects()[nDay];
    return CPoint(col.left + 20, col.top + row * v->GetRowHeight() + v->GetRowHeight() / 2);
  }
  void Click(CPoint client, UINT keys = 0) {
    const CPoint p = Screen(client);
    // The MK_ flags become key presses held around the whole click, released in reverse order.
    if (keys & MK_CONTROL) nv::test::KeyDown(VK_CONTROL);
    if (keys & MK_SHIFT) nv::test::KeyDown(VK_SHIFT);
    nv::test::MouseDown(p.x, p.y);
    nv::test::MouseUp(p.x, p.y);
    if (keys & MK_SHIFT) nv::test::KeyUp(VK_SHIFT);
    if (keys & MK_CONTROL) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
  }
  void Key(UINT vk, bool shift = false) {
    if (shift) nv::test::KeyDown(VK_SHIFT);
    nv::test::Key(vk);
    if (shift) nv::test::KeyUp(VK_SHIFT);
    nv::test::RunUntilIdle();
  }
  CKitAppointment* AddApp(const COleDateTime& s, const COleDateTime& f, const char* text, BOOL bAllDay = FALSE) {
    auto* p = new CKitAppointment(s, f, text);
    // Set before adding, so the planner first sees the appointment as an all-day one.
    if (bAllDay) p->SetAllDay(TRUE);
    EXPECT_TRUE(planner_->AddAppointment(p));
    return p;
  }
  // A daily series from the first day, 09:00 to 10:00, without end.
  CKitAppointment* AddDaily(const COleDateTime& first, const char* text) {
    CKitRecurrenceRuleDaily rule;
    rule.SetDateStart(first);
    rule.SetTime(COleDateTimeSpan(0, 9, 0, 0), COleDateTimeSpan(0, 10, 0, 0));
    // The appointment gets no start or finish of its own; the day and hours are set on the rule
    // alone.
    auto* p = new CKitAppointment;
    p->SetDescription(text);
    p->SetRecurrenceRule(&rule);
    EXPECT_TRUE(planner_->AddAppointment(p));
    return p;
  }
  int Queried() { return static_cast<int>(planner_->GetQueriedAppointments().GetSize()); }
  CKitAppointment* QueriedAt(int i) { return planner_->GetQueriedAppointments()[i]; }

  // Members are built in this order and destroyed in reverse: scheme and font are in force before
  // the owner and planner exist and outlast both.
  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
  kit::MenuFontScope font_{"MS Sans Serif", -11};
  RecordingOwner owner_;
  std::unique_ptr<RangePlanner> planner_;
};
