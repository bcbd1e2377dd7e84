// The planner control in a window: views and dates with the notifications
// they send, the appointment operations with the owner's veto and series
// removal, the freed occurrences and emptied entries of the queried array,
// archiving, mouse capture, time-range drags, the edit timer, keys and
// tooltips.
#include <functional>

#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;

TEST_F(PlannerWindowTest, FirstDayOfWeekFollowsTheLocalesClock) {
  const struct {
    const char* locale;
    int firstDay;
  } cases[] = {{"en-US", 0}, {"de-DE", 1}};
  for (const auto& c : cases) {
    nv::SetLocaleTable(*nv::BuiltinLocale(c.locale));
    Planner p;
    EXPECT_EQ(Planner::GetFirstDayOfWeek(), c.firstDay) << c.locale;
  }
}

TEST_F(PlannerWindowTest, ConstructionShowsTodayAtTheFirstWorkingHour) {
  Make();
  EXPECT_EQ(planner_->GetType(), Planner::PLANNER_TYPE_DAY);
  EXPECT_EQ(planner_->GetDate(), D(2024, 3, 13));
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 3, 13));
  EXPECT_EQ(planner_->GetDateEnd(), D(2024, 3, 13, 23, 59, 59));
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 13, 9, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 3, 13, 9, 59, 59));
  // The rule classes keep the ids 1 to 4 however many controls are made.
  Planner other;
  CArray<DWORD, DWORD> ids;
  Planner::GetRuleIDs(ids);
  ASSERT_EQ(ids.GetSize(), 4);
  std::unique_ptr<CKitRecurrenceBaseRule> rule(Planner::CreateRule(2));
  EXPECT_TRUE(rule->IsKindOf(RUNTIME_CLASS(CKitRecurrenceRuleWeekly)));
}

// A font the owner passes with WM_SETFONT stays the owner's: the planner
// uses it and does not delete it when it goes.
TEST_F(PlannerWindowTest, TheOwnersFontOutlivesThePlanner) {
  Make();
  LOGFONT lf{};
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, "Tahoma");
  HFONT font = ::CreateFontIndirect(&lf);
  ASSERT_NE(font, nullptr);
  planner_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(planner_->SendMessage(WM_GETFONT)), font);
  planner_->DestroyWindow();
  planner_.reset();
  LOGFONT back{};
  EXPECT_EQ(::GetObject(font, sizeof back, &back), static_cast<int>(sizeof back)) << "the font is still there";
  ::DeleteObject(font);
  planner_ = std::make_unique<RangePlanner>();  // for the tear-down
}

// The planner and its calendar point at each other: whichever goes first,
// or a calendar replaced by another, leaves the other no pointer to it.
TEST_F(PlannerWindowTest, ThePlannerAndItsCalendarForgetEachOtherWhenOneGoes) {
  Make();
  auto first = std::make_unique<CKitCalendar>();
  CKitCalendar second;
  ASSERT_TRUE(first->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 180), &owner_, 77));
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 200, 200, 380), &owner_, 78));
  planner_->SetCalendar(first.get());
  EXPECT_EQ(first->GetPlanner(), planner_.get());
  planner_->SetCalendar(&second);
  EXPECT_EQ(first->GetPlanner(), nullptr) << "replaced";
  planner_->SetCalendar(first.get());
  first->DestroyWindow();
  first.reset();
  EXPECT_EQ(planner_->GetCalendar(), nullptr) << "the calendar went first";
  // Another planner taking the calendar, or the calendar letting go.
  planner_->SetCalendar(&second);
  {
    Planner other;
    other.SetCalendar(&second);
    EXPECT_EQ(planner_->GetCalendar(), nullptr) << "taken by another planner";
    EXPECT_EQ(second.GetPlanner(), &other);
  }
  EXPECT_EQ(second.GetPlanner(), nullptr) << "that planner went";
  planner_->SetCalendar(&second);
  second.SetPlanner(nullptr);
  EXPECT_EQ(planner_->GetCalendar(), nullptr) << "let go by the calendar";
  planner_->SetCalendar(&second);
  planner_->DestroyWindow();
  planner_.reset();
  EXPECT_EQ(second.GetPlanner(), nullptr) << "the planner went first";
  second.DestroyWindow();
  planner_ = std::make_unique<RangePlanner>();  // for the tear-down
}

TEST_F(PlannerWindowTest, SwitchingTypesAndDates) {
  Make();
  struct Step {
    const char* what;
    std::function<void(Planner&)> call;
    Planner::PlannerType type;
    COleDateTime first, last;
    int typeChanges, dateChanges;
  } steps[] = {
      {"to the work week", [](Planner& p) { p.SetType(1); }, Planner::PLANNER_TYPE_WORK_WEEK, D(2024, 3, 11),
       D(2024, 3, 15, 23, 59, 59), 1, 0},
      {"the same type again", [](Planner& p) { p.SetType(1); }, Planner::PLANNER_TYPE_WORK_WEEK, D(2024, 3, 11),
       D(2024, 3, 15, 23, 59, 59), 0, 0},
      {"Saturday of the shown week", [](Planner& p) { p.SetDate(D(2024, 3, 16)); }, Planner::PLANNER_TYPE_WORK_WEEK,
       D(2024, 3, 11), D(2024, 3, 15, 23, 59, 59), 0, 1},
      {"a day of the next week", [](Planner& p) { p.SetDate(D(2024, 3, 20)); }, Planner::PLANNER_TYPE_WORK_WEEK,
       D(2024, 3, 18), D(2024, 3, 22, 23, 59, 59), 0, 1},
      {"back to one day", [](Planner& p) { p.SetType(0); }, Planner::PLANNER_TYPE_DAY, D(2024, 3, 20),
       D(2024, 3, 20, 23, 59, 59), 1, 0},
      {"two days from a calendar", [](Planner& p) { p.SetDateInterval(D(2024, 4, 1), D(2024, 4, 2)); },
       Planner::PLANNER_TYPE_DAY, D(2024, 4, 1), D(2024, 4, 2, 23, 59, 59), 0, 1},
      {"the month of 1 April, weeks from Monday", [](Planner& p) { p.SetType(3); }, Planner::PLANNER_TYPE_MONTH,
       D(2024, 4, 1), D(2024, 5, 5, 23, 59, 59), 1, 0},
      {"seven days from the first day of a week: the week from its Monday",
       [](Planner& p) { p.SetDateInterval(D(2024, 4, 7), D(2024, 4, 13)); }, Planner::PLANNER_TYPE_WEEK,
       D(2024, 4, 8), D(2024, 4, 14, 23, 59, 59), 1, 1},
      {"ten days: a month view of two weeks",
       [](Planner& p) { p.SetDateInterval(D(2024, 4, 10), D(2024, 4, 20)); }, Planner::PLANNER_TYPE_MONTH,
       D(2024, 4, 8), D(2024, 4, 21, 23, 59, 59), 1, 1},
      {"a date in the shown month view moves nothing", [](Planner& p) { p.SetDate(D(2024, 4, 16)); },
       Planner::PLANNER_TYPE_MONTH, D(2024, 4, 8), D(2024, 4, 21, 23, 59, 59), 0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    owner_.notes.clear();
    s.call(*planner_);
    EXPECT_EQ(planner_->GetType(), s.type);
    EXPECT_EQ(planner_->GetDateStart(), s.first);
    EXPECT_EQ(planner_->GetDateEnd(), s.last);
    EXPECT_EQ(owner_.Count(KIT_PLANNER_TYPE_CHANGED), s.typeChanges);
    EXPECT_EQ(owner_.Count(KIT_PLANNER_DATE_CHANGED), s.dateChanges);
  }
  // With notifications off the parent hears nothing.
  owner_.notes.clear();
  planner_->EnableNotifications(FALSE);
  planner_->SetType(1);
  planner_->SetDate(D(2024, 5, 6));
  AddApp(D(2024, 5, 6, 9), D(2024, 5, 6, 10), "quiet");
  EXPECT_TRUE(owner_.notes.empty());
}

// A new date keeps the selection's time of day and length. A switch into
// the day or the work-week view keeps the selection where it fits in the
// new range (Wednesday 10:00 stays Wednesday 10:00); one that does not fit,
// or one coming from the week or month view, becomes the first working
// hour of the new range's first day.
TEST_F(PlannerWindowTest, SelectionFollowsANewDateAndANewType) {
  Make();
  planner_->SetTimeStepIndex(1);
  planner_->SetSelection(D(2024, 3, 13, 10, 0, 0), D(2024, 3, 13, 11, 29, 59));
  planner_->SetDate(D(2024, 3, 20));
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 20, 10, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 3, 20, 11, 29, 59));
  const struct {
    const char* what;
    std::function<void(Planner&)> before;
    int type;
    COleDateTime start, end;
  } steps[] = {
      {"Wednesday in the day view, then the work week: it fits", nullptr, 1, D(2024, 3, 20, 10, 0, 0),
       D(2024, 3, 20, 11, 29, 59)},
      {"Wednesday 14:00 in the work week, then the day view: it fits",
       [](Planner& p) { p.SetSelection(D(2024, 3, 20, 14, 0, 0), D(2024, 3, 20, 14, 29, 59)); }, 0,
       D(2024, 3, 20, 14, 0, 0), D(2024, 3, 20, 14, 29, 59)},
      {"the month view, then the work week: its Monday's first working step", [](Planner& p) { p.SetType(3); }, 1,
       D(2024, 3, 18, 9, 0, 0), D(2024, 3, 18, 9, 29, 59)},
      {"Monday, then the day view of Wednesday: out of its range", nullptr, 0, D(2024, 3, 20, 9, 0, 0),
       D(2024, 3, 20, 9, 29, 59)},
      {"the week view, then the day view: its first working step", [](Planner& p) { p.SetType(2); }, 0,
       D(2024, 3, 20, 9, 0, 0), D(2024, 3, 20, 9, 29, 59)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.before) s.before(*planner_);
    planner_->SetType(s.type);
    EXPECT_EQ(planner_->GetSelectionStart(), s.start);
    EXPECT_EQ(planner_->GetSelectionEnd(), s.end);
  }
}

TEST_F(PlannerWindowTest, WorkingHoursAndTimeStepLayTheViewOutAgain) {
  Make();
  CKitPlannerViewDay* v = Day();
  EXPECT_EQ(v->GetScrollMax(), 23);
  planner_->SetTimeStepIndex(6);
  EXPECT_EQ(v->GetScrollMax(), 287);
  EXPECT_EQ(v->GetTimeStep(), COleDateTimeSpan(0, 0, 5, 0));
  planner_->SetTimeStepIndex(1);
  EXPECT_EQ(v->GetScrollMax(), 47);
  planner_->SetWorkingHours(8, 16);
  EXPECT_EQ(planner_->GetFirstWorkingHour(), 8);
  // From the week view the work week starts at the new first working hour.
  planner_->SetType(2);
  planner_->SetType(1);
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 11, 8, 0, 0));
}

// ----------------------------------------------------------- operations

TEST_F(PlannerWindowTest, AddUpdateRemoveWithTheOwnersVeto) {
  Make();
  CKitAppointment* a = AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "a");
  ASSERT_EQ(owner_.Count(KIT_PLANNER_ADD_APPOINTMENT), 1);
  EXPECT_EQ(owner_.notes.back().lParam, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(Queried(), 1);

  const COleDateTime old = a->GetStart();
  a->SetInterval(D(2024, 3, 13, 14), D(2024, 3, 13, 15));
  EXPECT_TRUE(planner_->UpdateAppointment(a, old));
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);

  planner_->SelectAppointment(QueriedAt(0));
  owner_.removeAnswer = -1;
  EXPECT_FALSE(planner_->RemoveAppointment(a));
  EXPECT_EQ(Queried(), 1);
  EXPECT_TRUE(a->IsSelected());
  owner_.removeAnswer = 0;
  EXPECT_TRUE(planner_->RemoveAppointment(a));
  EXPECT_EQ(Queried(), 0);
  EXPECT_TRUE(planner_->GetStorage()->IsEmpty());
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_APPOINTMENT), 2);

  // Removing everything from an empty storage tells nobody.
  owner_.notes.clear();
  EXPECT_TRUE(planner_->RemoveAllAppointments());
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_ALL_APPOINTMENTS), 0);
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "b");
  EXPECT_TRUE(planner_->RemoveAllAppointments());
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_ALL_APPOINTMENTS), 1);
}

TEST_F(PlannerWindowTest, RemovingOccurrencesOfASeries) {
  Make();
  planner_->SetType(1);
  CKitAppointment* master = AddDaily(D(2024, 3, 11), "stand-up");
  ASSERT_EQ(Queried(), 5);

  // Answer 0: only that date goes; the next query shows the others again.
  owner_.removeAnswer = 0;
  EXPECT_TRUE(planner_->RemoveAppointment(QueriedAt(2)));
  ASSERT_EQ(Queried(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(CKitPlannerView::DayOf(QueriedAt(i)->GetStart()), D(2024, 3, 13));
  EXPECT_EQ(planner_->FindRecurrence(master->GetRecurrenceID()), master);

  // Answer 1 for three selected occurrences: asked once, the series goes.
  owner_.notes.clear();
  owner_.removeAnswer = 1;
  for (int i = 0; i < 3; ++i) planner_->SelectAppointment(QueriedAt(i));
  const DWORD id = master->GetRecurrenceID();
  planner_->RemoveSelectedAppointments();
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_APPOINTMENT), 1);
  EXPECT_EQ(planner_->FindRecurrence(id), nullptr);
  EXPECT_EQ(Queried(), 0);
  EXPECT_EQ(planner_->GetSelectedAppointmentsCount(), 0);
}

TEST_F(PlannerWindowTest, AddingAnOccurrenceTellsTheOwnerOfItsSeries) {
  Make();
  CKitAppointment* master = AddDaily(D(2024, 3, 11), "stand-up");
  ASSERT_EQ(Queried(), 1);
  // The storage takes the occurrence in as an exception and frees it; the
  // owner hears of the series, and nothing reads the freed object.
  CKitAppointment* clone = CKitAppointment::CreateRecurrenceClone(master, D(2024, 3, 14));
  clone->SetDescription("moved stand-up");
  owner_.notes.clear();
  EXPECT_TRUE(planner_->AddAppointment(clone));
  ASSERT_EQ(owner_.Count(KIT_PLANNER_ADD_APPOINTMENT), 1);
  EXPECT_EQ(owner_.notes.back().lParam, reinterpret_cast<LPARAM>(master));
  planner_->SetDate(D(2024, 3, 14));
  ASSERT_EQ(Queried(), 1);
  EXPECT_EQ(QueriedAt(0)->GetDescription(), "moved stand-up");
  EXPECT_TRUE(QueriedAt(0)->IsChangedOccurrence());
}

// An occurrence updated with a query again: the query frees it, so the
// owner hears of its series.
TEST_F(PlannerWindowTest, UpdatingAnOccurrenceTellsTheOwnerOfItsSeries) {
  Make();
  CKitAppointment* master = AddDaily(D(2024, 3, 11), "stand-up");
  ASSERT_EQ(Queried(), 1);
  CKitAppointment* occurrence = QueriedAt(0);
  ASSERT_TRUE(occurrence->IsRecurrenceClone());
  const COleDateTime old = occurrence->GetStart();
  occurrence->SetDescription("late stand-up");
  owner_.notes.clear();
  EXPECT_TRUE(planner_->UpdateAppointment(occurrence, old));
  ASSERT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);
  EXPECT_EQ(owner_.notes.back().lParam, reinterpret_cast<LPARAM>(master));
  ASSERT_EQ(Queried(), 1);
  EXPECT_EQ(QueriedAt(0)->GetDescription(), "late stand-up");
}

TEST_F(PlannerWindowTest, RemovalWithoutQueryLeavesNoHoleInTheQueriedArray) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "first");
  CKitAppointment* b = AddApp(D(2024, 3, 13, 11), D(2024, 3, 13, 12), "second");
  CKitAppointment* c = AddApp(D(2024, 3, 13, 13), D(2024, 3, 13, 14), "third");
  ASSERT_EQ(Queried(), 3);
  EXPECT_TRUE(planner_->RemoveAppointment(b, FALSE, FALSE));
  ASSERT_EQ(Queried(), 2);
  for (int i = 0; i < Queried(); ++i) EXPECT_NE(QueriedAt(i), nullptr);
  // Sorting, laying out, drawing and hit tests walk the array.
  const COleDateTime old = c->GetStart();
  c->SetInterval(D(2024, 3, 13, 8), D(2024, 3, 13, 9));
  EXPECT_TRUE(planner_->UpdateAppointment(c, old, FALSE, TRUE));
  EXPECT_EQ(QueriedAt(0), c);
  planner_->AdjustLayout(TRUE);
  EXPECT_EQ(planner_->GetAppointmentFromPoint(At(0, 11)), nullptr);
}

TEST_F(PlannerWindowTest, AQueryEmptiesTheSelection) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "a");
  planner_->SelectAppointment(QueriedAt(0));
  EXPECT_EQ(planner_->GetSelectedAppointmentsCount(), 1);
  planner_->QueryAppointments();
  EXPECT_EQ(planner_->GetSelectedAppointmentsCount(), 0);
  EXPECT_FALSE(QueriedAt(0)->IsSelected());
  // A view switch keeps what was selected when it is still shown.
  planner_->SelectAppointment(QueriedAt(0));
  planner_->SetType(1);
  ASSERT_EQ(planner_->GetSelectedAppointmentsCount(), 1);
  EXPECT_TRUE(QueriedAt(0)->IsSelected());
}

TEST_F(PlannerWindowTest, ArchivingAllAppointments) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "plain");
  AddDaily(D(2024, 3, 11), "series");
  Bytes bytes = Store([&](CArchive& ar) { planner_->SerializeAppointments(ar); });

  RangePlanner other;
  ASSERT_TRUE(other.Create(WS_CHILD, CRect(0, 0, 300, 400), &owner_, 8));
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { other.SerializeAppointments(ar); }), -1);
  ASSERT_EQ(other.GetQueriedAppointments().GetSize(), 2);
  // A cut-off archive loads nothing and leaves the storage empty.
  Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  EXPECT_NE(Load(cut, [&](CArchive& ar) { other.SerializeAppointments(ar); }), -1);
  EXPECT_TRUE(other.GetStorage()->IsEmpty());
  other.DestroyWindow();
}

// ---------------------------------------------------------------- input

TEST_F(PlannerWindowTest, CaptureStartsOnAClickAndEndsOnEscapeOrAnotherButton) {
  Make();
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "escape" : "right button");
    const CPoint p = Screen(At(0, 10));
    nv::test::MouseDown(p.x, p.y);
    nv::test::RunUntilIdle();
    ASSERT_TRUE(planner_->IsCaptured());
    EXPECT_EQ(::GetCapture(), planner_->GetSafeHwnd());
    EXPECT_EQ(View()->m_CaptureStart, D(2024, 3, 13, 10));
    if (how == 0)
      Key(VK_ESCAPE);
    else
      nv::test::MouseDown(p.x, p.y, 1);
    nv::test::RunUntilIdle();
    EXPECT_FALSE(planner_->IsCaptured());
    EXPECT_EQ(View()->m_CaptureStart, COleDateTime());
    nv::test::MouseUp(p.x, p.y, how == 0 ? 0 : 1);
    nv::test::MouseUp(p.x, p.y);
    nv::test::RunFor(1000);  // no double click with the next press
  }
}

TEST_F(PlannerWindowTest, DraggingOverEmptyTimeSelectsARangeSnappedToTheStep) {
  Make();
  planner_->SetTimeStepIndex(1);
  planner_->SetDate(D(2024, 3, 13));
  Day()->OnVScroll(SB_THUMBPOSITION, 16, nullptr);
  const CPoint from = Screen(At(0, 10, 0)), to = Screen(At(0, 11, 30));
  nv::test::MouseDown(from.x, from.y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(to.x, to.y);
  nv::test::RunUntilIdle();
  nv::test::MouseUp(to.x, to.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(planner_->ranges.size(), 1u);
  EXPECT_EQ(planner_->ranges[0].first, D(2024, 3, 13, 10, 0, 0));
  EXPECT_EQ(planner_->ranges[0].second, D(2024, 3, 13, 12, 0, 0));
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 13, 10, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 3, 13, 11, 59, 59));
}

TEST_F(PlannerWindowTest, ADragStartsOnlyOutsideTheSystemDragRectangle) {
  Make();
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 12), "drag me");
  const CPoint p = Screen(At(0, 11));
  nv::test::MouseDown(p.x, p.y);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(planner_->IsCaptured());
  ASSERT_EQ(planner_->GetSelectedAppointmentsCount(), 1);
  planner_->m_ptCaptureCurrent = planner_->m_ptCaptureStart + CPoint(1, 0);
  EXPECT_FALSE(planner_->CanStartDragDrop());
  planner_->m_ptCaptureCurrent = planner_->m_ptCaptureStart + CPoint(::GetSystemMetrics(SM_CXDRAG), 0);
  EXPECT_TRUE(planner_->CanStartDragDrop());
  nv::test::MouseUp(p.x, p.y);
  nv::test::RunUntilIdle();
}

// Enter and Escape reach the editor through the message loop's
// pre-translation, which the test's pump does not run: they are handed over
// as the loop would.
bool EditorKey(CKitPlannerManagerCtrl& planner, UINT vk) {
  auto* pEdit = dynamic_cast<CKitAppointmentEdit*>(planner.GetDlgItem(CKitPlannerManagerCtrl::EDIT_ID));
  if (pEdit == nullptr) return false;
  MSG msg{pEdit->GetSafeHwnd(), WM_KEYDOWN, vk, 0, 0, {0, 0}};
  const bool bTaken = pEdit->PreTranslateMessage(&msg) != FALSE;
  nv::test::RunUntilIdle();
  return bTaken;
}

TEST_F(PlannerWindowTest, TheEditorOpensAfterTheEditTimeAndCommitsOrCancels) {
  Make();
  CKitAppointment* a = AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 12), "old text");
  const CPoint text = At(0, 11) + CPoint(30, 0);
  // A click on the text selects the appointment and arms the edit timer;
  // the editor opens a third of the double-click time later.
  Click(text);
  ASSERT_TRUE(a->IsSelected());
  EXPECT_NE(View()->m_nEditTimer, 0u);
  EXPECT_FALSE(a->IsEditing());
  nv::test::RunFor(::GetDoubleClickTime() / 3 + 20);
  ASSERT_TRUE(a->IsEditing());
  ASSERT_NE(planner_->GetDlgItem(Planner::EDIT_ID), nullptr);
  nv::test::Key(VK_END);
  nv::test::Type(" new");
  nv::test::RunUntilIdle();
  EXPECT_TRUE(EditorKey(*planner_, VK_RETURN));
  EXPECT_FALSE(a->IsEditing());
  EXPECT_EQ(planner_->GetDlgItem(Planner::EDIT_ID), nullptr);
  EXPECT_EQ(QueriedAt(0)->GetDescription(), "old text new");
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);

  // Escape keeps the text.
  nv::test::RunFor(1000);
  Click(text);
  nv::test::RunFor(::GetDoubleClickTime() / 3 + 20);
  ASSERT_TRUE(QueriedAt(0)->IsEditing());
  nv::test::Type("xyz");
  nv::test::RunUntilIdle();
  EXPECT_TRUE(EditorKey(*planner_, VK_ESCAPE));
  EXPECT_EQ(QueriedAt(0)->GetDescription(), "old text new");
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);

  // A double click stops the timer: no editor, and the owner hears of it.
  nv::test::RunFor(1000);
  const CPoint s = Screen(text);
  nv::test::DoubleClick(s.x, s.y);
  nv::test::RunFor(::GetDoubleClickTime());
  EXPECT_FALSE(QueriedAt(0)->IsEditing());
  EXPECT_EQ(owner_.Count(KIT_PLANNER_LBUTTONDBLCLK), 1);

  // A new layout commits what was typed.
  nv::test::RunFor(1000);
  Click(text);
  nv::test::RunFor(::GetDoubleClickTime() / 3 + 20);
  ASSERT_TRUE(QueriedAt(0)->IsEditing());
  nv::test::Key(VK_END);
  nv::test::Type("!");
  nv::test::RunUntilIdle();
  planner_->AdjustLayout(TRUE);
  EXPECT_EQ(QueriedAt(0)->GetDescription(), "old text new!");

  // Another view before the timer fired: no editor, then or on coming back,
  // and no timer left armed there.
  nv::test::RunFor(1000);
  Click(text);
  ASSERT_NE(View()->m_nEditTimer, 0u);
  const int type = planner_->GetType();
  planner_->SetType(3);
  nv::test::RunFor(::GetDoubleClickTime());
  planner_->SetType(type);
  nv::test::RunFor(::GetDoubleClickTime());
  EXPECT_FALSE(QueriedAt(0)->IsEditing());
  EXPECT_EQ(View()->m_nEditTimer, 0u);
}

TEST_F(PlannerWindowTest, KeysReachTheOwnerAfterTheView) {
  Make();
  planner_->SetFocus();
  Key(VK_DOWN);
  ASSERT_EQ(owner_.Count(KIT_PLANNER_KEYDOWN), 1);
  EXPECT_EQ(owner_.notes.back().wParam, static_cast<WPARAM>(VK_DOWN));
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 13, 10, 0, 0));
  // A key that moves the shown day tells of the new date too.
  owner_.notes.clear();
  Key(VK_RIGHT);
  EXPECT_EQ(planner_->GetDate(), D(2024, 3, 14));
  EXPECT_EQ(owner_.Count(KIT_PLANNER_DATE_CHANGED), 1);
}

TEST_F(PlannerWindowTest, TooltipsForTextsThatDoNotFit) {
  Make(CSize(200, 600));
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "a description far too long for a narrow column");
  AddApp(D(2024, 3, 13, 13), D(2024, 3, 13, 14), "ok");
  planner_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(planner_->GetToolTipCount(), 1);
  planner_->EnableAppointmentToolTips(FALSE);
  EXPECT_EQ(planner_->GetToolTipCount(), 0);
}

TEST_F(PlannerWindowTest, TheNowTimerRunsWhileTodayIsShown) {
  Make();
  CKitPlannerViewDay* v = Day();
  EXPECT_NE(v->GetNowTimer(), 0u);
  EXPECT_EQ(v->GetNow(), D(2024, 3, 13, 10, 30));
  nv::test::RunFor(60000, 1000);
  EXPECT_EQ(v->GetNow(), D(2024, 3, 13, 10, 31));
  planner_->SetDate(D(2024, 3, 20));
  EXPECT_EQ(v->GetNowTimer(), 0u);
  // A change of the system time redraws the scale at once.
  SYSTEMTIME st{2024, 3, 3, 20, 8, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  NvClockSetSystemTime(&ft);
  planner_->SendMessage(WM_TIMECHANGE);
  EXPECT_EQ(v->GetNow(), D(2024, 3, 20, 8, 0));
}

}  // namespace
