// The planner in a document view: edit commands enabled by the planner's
// state, notifications turned into the view's virtual operations, one
// document with one page per print, and the preview showing the page the
// print draws; and the calendar kept in step with the shown dates.
#include <win/gdiprint.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/shelltest.h>

#include "kitcalendarbar.h"
#include "planner_test_ids.h"
#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;

// Shared log of the view's overrides, in call order. SetUp empties it again once the window is up,
// and a test that compares the whole list clears it after its own preparations, since those are
// logged too.
std::vector<std::string> g_calls;

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

class CTestView : public CKitPlannerManagerView {
  DECLARE_DYNCREATE(CTestView)
 public:
  // What OnAppointmentRemoved answers. With 0 the removal goes ahead; with -1 RemoveAppointment
  // returns FALSE.
  LRESULT removeAnswer = 0;
  BOOL iconAnswer = FALSE;

 protected:
  void OnAppointmentAdded(CKitAppointment* p) override { g_calls.push_back("added " + Text(p)); }
  void OnAppointmentUpdated(CKitAppointment* p) override { g_calls.push_back("updated " + Text(p)); }
  // Logged before answering, so a refused removal leaves its entry as well.
  LRESULT OnAppointmentRemoved(CKitAppointment* p) override {
    g_calls.push_back("removed " + Text(p));
    return removeAnswer;
  }
  void OnAllAppointmentsRemoved() override { g_calls.push_back("all removed"); }
  void OnTypeChanged(int a, int b) override { g_calls.push_back("type " + std::to_string(a) + "-" + std::to_string(b)); }
  void OnDateChanged() override { g_calls.push_back("date"); }
  // Only the key code is kept: VK_DOWN reads "key 40".
  void OnKeyDownNotify(UINT key, UINT, UINT) override { g_calls.push_back("key " + std::to_string(key)); }
  BOOL OnUpDownIconClick(BOOL bUp) override {
    g_calls.push_back(bUp ? "icon up" : "icon down");
    return iconAnswer;
  }
  // Hours and minutes only, so a comparison with the log says nothing about the dates.
  void OnSelectTimeRange(const COleDateTime& s, const COleDateTime& f) override {
    g_calls.push_back("range " + std::string(s.Format("%H:%M").GetString()) + "-" + f.Format("%H:%M").GetString());
  }
  static std::string Text(CKitAppointment* p) { return p ? p->GetDescription().GetString() : "?"; }
};
IMPLEMENT_DYNCREATE(CTestView, CKitPlannerManagerView)

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("PlannerTest") { m_nThreadID = ::GetCurrentThreadId(); }
};

// Runs the view inside a real frame, document and template, so that commands and notifications
// take the framework's own routes. A failed ASSERT in SetUp skips the test body but still runs
// TearDown, which therefore can't count on a main window.
class PlannerViewTest : public PlannerWindowTest {
 protected:
  void SetUp() override {
    PlannerWindowTest::SetUp();
    // The base's owner window would cover the frame.
    owner_.ShowWindow(SW_HIDE);
    g_calls.clear();
    // The document manager takes ownership of the template; TearDown frees it with the manager.
    app_.AddDocTemplate(new CSingleDocTemplate(IDR_PLANNER_TEST, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                               RUNTIME_CLASS(CTestView)));
    // With a single template registered, this creates document, frame and view without asking, and
    // the frame becomes the main window.
    app_.OnFileNew();
    frame_ = dynamic_cast<CTestFrame*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(0, 0, 700, 600);
    frame_->ShowWindow(SW_SHOW);
    frame_->SetForegroundWindow();
    nv::test::RunUntilIdle();
    view_ = dynamic_cast<CTestView*>(frame_->GetActiveView());
    ASSERT_NE(view_, nullptr);
    // Creating and showing the window may have logged calls of its own.
    g_calls.clear();
  }
  void TearDown() override {
    // The recorder is a local of the print test, so the printer must not keep pointing to it.
    NvGdiSetPrinterRecorder(nullptr);
    if (app_.m_pMainWnd) app_.m_pMainWnd->SendMessage(WM_CLOSE);
    // Closing has to finish before the document manager goes: the document still refers to its
    // template while it is destroyed.
    nv::test::RunUntilIdle();
    app_.NvDeleteDocManager();
    PlannerWindowTest::TearDown();
  }
  Planner& P() { return view_->GetPlanner(); }
  // Asks the view for a command's state the way a menu update does. The probe has no menu or
  // control behind it; it just stores what the handler passes to Enable. It starts at FALSE, so a
  // command that no handler answers also reads as disabled.
  BOOL Enabled(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    struct Probe : CCmdUI {
      BOOL on = FALSE;
      void Enable(BOOL b = TRUE) override { on = b; }
    } probe;
    probe.m_nID = id;
    view_->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    return probe.on;
  }

  CTestApp app_;
  CTestFrame* frame_ = nullptr;
  CTestView* view_ = nullptr;
};

TEST_F(PlannerViewTest, TheControlFillsTheViewAndTheEditCommandsFollowItsState) {
  CRect client, planner;
  view_->GetClientRect(client);
  P().GetWindowRect(planner);
  // GetWindowRect answers in screen coordinates, the client rectangle is relative to the view.
  view_->ScreenToClient(planner);
  EXPECT_EQ(planner, client);
  P().SetDate(D(2024, 3, 13));
  EXPECT_FALSE(Enabled(ID_EDIT_COPY));
  EXPECT_FALSE(Enabled(ID_EDIT_CUT));
  P().AddAppointment(new CKitAppointment(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "review"));
  P().SelectAppointment(P().GetQueriedAppointments()[0]);
  EXPECT_TRUE(Enabled(ID_EDIT_COPY));
  EXPECT_TRUE(Enabled(ID_EDIT_CUT));
  view_->SendMessage(WM_COMMAND, ID_EDIT_COPY);
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
  view_->SetReadOnly(TRUE);
  // Copying changes nothing in the planner, so read-only blocks just cut and paste.
  EXPECT_TRUE(Enabled(ID_EDIT_COPY));
  EXPECT_FALSE(Enabled(ID_EDIT_CUT));
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  view_->SetReadOnly(FALSE);
  // Paste in the week view lands on the selected day, keeping the time.
  view_->SetType(2);
  P().SetSelection(D(2024, 3, 15), D(2024, 3, 15));
  view_->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
  // The whole list is searched because the original of Wednesday 13 March lies in the same week as
  // the pasted copy of Friday 15 March.
  BOOL bFound = FALSE;
  for (INT_PTR i = 0; i < P().GetQueriedAppointments().GetSize(); ++i)
    bFound |= SameTime(P().GetQueriedAppointments()[i]->GetStart(), D(2024, 3, 15, 9, 0));
  EXPECT_TRUE(bFound);
}

TEST_F(PlannerViewTest, NotificationsBecomeTheViewsOperations) {
  P().SetDate(D(2024, 3, 13));
  g_calls.clear();
  CKitAppointment* a = new CKitAppointment(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "a");
  P().AddAppointment(a);
  // The refusal keeps the appointment in the planner, which goes on owning it until
  // RemoveAllAppointments.
  view_->removeAnswer = -1;
  EXPECT_FALSE(P().RemoveAppointment(a));
  view_->SetType(3);
  P().RemoveAllAppointments();
  P().SendMessage(WM_KEYDOWN, VK_DOWN, 1);
  // The date change comes before the key: the planner acts on the key first and then reports it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"added a", "removed a", "type 0-3", "all removed", "date", "key 40"}))
      << "down moves the month view's day a week on";
  // The control's time-range hook reaches the view it sits in.
  g_calls.clear();
  P().OnSelectTimeRange(D(2024, 3, 13, 10), D(2024, 3, 13, 13));
  // Searched for rather than compared whole, so other calls may be logged around it.
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "range 10:00-13:00"), g_calls.end());
}

TEST_F(PlannerViewTest, OnePrintIsOneDocumentOfOnePageAndThePreviewShowsIt) {
  P().SetDate(D(2024, 3, 13));
  view_->SetType(2);
  P().AddAppointment(new CKitAppointment(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "review"));
  NvGdiRecorder rec;
  NvGdiSetPrinterRecorder(&rec);
  nv::test::CommonDialogAnswer answer;
  answer.ok = true;
  answer.printer = NV_PRINTER_RECORDER;
  {
    // Answers the print dialog with OK and the recording printer; the script lasts for this one
    // command.
    nv::test::ScriptedCommonDialogs dialogs({answer});
    view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  }
  std::vector<std::string> ops;
  // The recorder also holds the drawing calls; just the document and page brackets matter here.
  for (const NvGdiCall& c : rec.calls())
    if (c.op == "StartDoc" || c.op == "StartPage" || c.op == "EndPage" || c.op == "EndDoc") ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"StartDoc", "StartPage", "EndPage", "EndDoc"}));
  EXPECT_EQ(P().GetPrinter(), nullptr);

  // The preview shows the page: the header band's grey at its top.
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  nv::test::RunUntilIdle();
  auto* preview = dynamic_cast<CPreviewView*>(frame_->GetActiveView());
  ASSERT_NE(preview, nullptr);
  preview->RedrawWindow();
  const CRect page = preview->GetPageRect(0);
  CClientDC dc(preview);
  // Sampled at mid-width, 4 pixels below the page's top edge. The tolerance of 10 accepts 218 to
  // 238 for red and blue.
  const COLORREF header = dc.GetPixel(page.left + page.Width() / 2, page.top + 4);
  EXPECT_NEAR(GetRValue(header), 228, 10);
  EXPECT_NEAR(GetBValue(header), 228, 10);
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->GetActiveView(), view_);
}

TEST_F(PlannerWindowTest, TheCalendarFollowsTheShownDatesAndItsMarks) {
  Make(CSize(400, 500));
  CKitCalendar calendar;
  ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE, CRect(410, 0, 600, 200), &owner_, 9));
  // Without it the calendar couldn't hold the five days selected further down.
  calendar.EnableMultipleSelection(TRUE);
  planner_->SetCalendar(&calendar);
  planner_->SetDate(D(2024, 3, 20));
  CList<DATE, DATE&> dates;
  calendar.GetSelectedDates(dates);
  ASSERT_EQ(dates.GetCount(), 1);
  EXPECT_EQ(COleDateTime(dates.GetHead()), D(2024, 3, 20));
  planner_->SetType(1);
  dates.RemoveAll();
  calendar.GetSelectedDates(dates);
  EXPECT_EQ(dates.GetCount(), 5);
  // Marks: a timed appointment marks its days; an all-day one none.
  AddApp(D(2024, 3, 21, 22), D(2024, 3, 23), "late");
  // "late" runs from 22:00 on the 21st to midnight at the start of the 23rd, so it marks the 21st
  // and 22nd but not the 23rd, where it has no time.
  AddApp(D(2024, 3, 25), D(2024, 3, 25), "free", TRUE);
  EXPECT_TRUE(calendar.IsDateMarked(D(2024, 3, 21)));
  EXPECT_TRUE(calendar.IsDateMarked(D(2024, 3, 22)));
  EXPECT_FALSE(calendar.IsDateMarked(D(2024, 3, 23)));
  EXPECT_FALSE(calendar.IsDateMarked(D(2024, 3, 25)));
  // The calendar is a local and the planner outlives it, so the link is cut before the window is
  // destroyed.
  planner_->SetCalendar(nullptr);
  calendar.DestroyWindow();
}

}  // namespace
