// The day and work-week views at a fixed size, time and locale: columns of
// overlapping appointments, boxes across midnight, the all-day area, the
// selection snapped to the time step, dates under points, hit areas, keys,
// resizing with the mouse, captions, drawing checked at chosen pixels, and
// the clock icons against the test's own composition of their bitmaps.
#include "kitglobals.h"
#include "kitlocalres.h"
#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;
using View = CKitPlannerView;

class DayViewTest : public PlannerWindowTest {
 protected:
  CRect RectOf(CKitAppointment* a, const COleDateTime& date) { return a->GetRectDraw(date); }
  // The grid's top for a row of the day, with the view's scrolling.
  int RowTop(int row) {
    return Day()->GetViewRects()[0].top - 1 + (row - Day()->GetScrollPos()) * Day()->GetRowHeight();
  }
  // Paints the control into a memory DC as its WM_PAINT does.
  void Paint(kit::MemDC& dc) {
    dc.cdc().SetBkMode(TRANSPARENT);
    CFont* pOld = View()->SelectFont(&dc.cdc());
    planner_->OnDraw(&dc.cdc());
    if (pOld) dc.cdc().SelectObject(pOld);
  }
};

TEST_F(DayViewTest, OverlappingAppointmentsShareTheDayInColumns) {
  Make();
  planner_->SetTimeStepIndex(1);
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  const COleDateTime d = D(2024, 3, 13);
  CKitAppointment* a = AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 11), "a");
  CKitAppointment* b = AddApp(D(2024, 3, 13, 9, 30), D(2024, 3, 13, 10), "b");
  CKitAppointment* c = AddApp(D(2024, 3, 13, 10, 30), D(2024, 3, 13, 12), "c");
  CKitAppointment* e = AddApp(D(2024, 3, 13, 14), D(2024, 3, 13, 15), "e");
  CKitAppointment* f = AddApp(D(2024, 3, 13, 15), D(2024, 3, 13, 16), "f");
  const CRect day = Day()->GetViewRects()[0];
  const int R = Day()->GetRowHeight();
  const int w = day.Width() / 2;
  const struct {
    CKitAppointment* app;
    CRect rect;
  } cases[] = {
      // The long one stops short of the second column (3 pixels for the shadow).
      {a, CRect(day.left, RowTop(18), day.left + w - 3, RowTop(22))},
      {b, CRect(day.left + w, RowTop(19), day.right - 6, RowTop(20))},
      {c, CRect(day.left + w, RowTop(21), day.right - 6, RowTop(24))},
      // Touching boxes do not overlap: both take the full width.
      {e, CRect(day.left, RowTop(28), day.right - 6, RowTop(30))},
      {f, CRect(day.left, RowTop(30), day.right - 6, RowTop(32))},
  };
  for (const auto& k : cases) EXPECT_EQ(RectOf(k.app, d), k.rect) << k.app->GetDescription().GetString() << " R=" << R;
}

TEST_F(DayViewTest, ABoxAcrossMidnightRunsToTheEndOfOneDayAndFromTheTopOfTheNext) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  ASSERT_EQ(View()->GetDayCount(), 2);
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  CKitAppointment* a = AddApp(D(2024, 3, 13, 22), D(2024, 3, 14, 2), "late");
  const CRect d0 = Day()->GetViewRects()[0], d1 = Day()->GetViewRects()[1];
  EXPECT_EQ(RectOf(a, D(2024, 3, 13)), CRect(d0.left, RowTop(22), d0.right - 6, RowTop(24)));
  EXPECT_EQ(RectOf(a, D(2024, 3, 14)), CRect(d1.left, d1.top - 1, d1.right - 6, RowTop(2)));
  // The second day's box is not part of the first day.
  EXPECT_FALSE(View::IsAppointmentInDate(AddApp(D(2024, 3, 13, 22), D(2024, 3, 14), "to midnight"), D(2024, 3, 14)));
}

TEST_F(DayViewTest, TheAllDayAreaStacksLongAppointments) {
  Make();
  const int R = Day()->GetRowHeight();
  // Without long appointments the area is still one row.
  EXPECT_GE(Day()->GetAllDayHeight(), R + 2);
  EXPECT_EQ(Day()->GetViewRect().top, Day()->GetCaptionHeight() + Day()->GetAllDayHeight());
  CKitAppointment* a = AddApp(D(2024, 3, 12, 9), D(2024, 3, 14, 9), "conference");
  CKitAppointment* b = AddApp(D(2024, 3, 13), D(2024, 3, 13), "holiday", TRUE);
  const int R2 = Day()->GetRowHeight();
  EXPECT_GE(Day()->GetAllDayHeight(), 2 * (R2 + 2));
  const CRect ra = RectOf(a, D(2024, 3, 13)), rb = RectOf(b, D(2024, 3, 13));
  EXPECT_EQ(ra.top, Day()->GetCaptionHeight() + 1);
  EXPECT_EQ(rb.top, ra.top + R2 + 2);
  EXPECT_EQ(rb.Height(), R2);
  EXPECT_TRUE(a->IsVisibleDraw(D(2024, 3, 13)));
  EXPECT_TRUE(b->IsVisibleDraw(D(2024, 3, 13)));
  // A hit in the all-day area finds the long appointment.
  EXPECT_EQ(planner_->GetAppointmentFromPoint(rb.CenterPoint()), b);
  EXPECT_EQ(planner_->HitTest(rb.CenterPoint()), View::HT_APPOINTMENT);
}

TEST_F(DayViewTest, TheSelectionSnapsToWholeSteps) {
  Make();
  const struct {
    int step;
    COleDateTime s, e, wantS, wantE;
  } cases[] = {
      {3, D(2024, 3, 13, 10, 7, 0), D(2024, 3, 13, 10, 52, 59), D(2024, 3, 13, 10, 0, 0), D(2024, 3, 13, 10, 59, 59)},
      {3, D(2024, 3, 13, 10, 52, 59), D(2024, 3, 13, 10, 7, 0), D(2024, 3, 13, 10, 59, 59), D(2024, 3, 13, 10, 0, 0)},
      {1, D(2024, 3, 13, 10, 30, 0), D(2024, 3, 13, 10, 30, 0), D(2024, 3, 13, 10, 30, 0), D(2024, 3, 13, 10, 59, 59)},
      // Both ends before the range: both at its first moment.
      {0, D(2024, 3, 12, 10, 0, 0), D(2024, 3, 12, 11, 0, 0), D(2024, 3, 13, 0, 0, 0), D(2024, 3, 13, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    planner_->SetTimeStepIndex(c.step);
    planner_->SetSelection(c.s, c.e);
    EXPECT_EQ(planner_->GetSelectionStart(), c.wantS) << c.s.Format("%H:%M:%S").GetString();
    EXPECT_EQ(planner_->GetSelectionEnd(), c.wantE) << c.e.Format("%H:%M:%S").GetString();
  }
  // A selection made upwards still covers its steps.
  planner_->SetTimeStepIndex(0);
  planner_->SetSelection(D(2024, 3, 13, 12, 0, 0), D(2024, 3, 13, 10, 0, 0));
  EXPECT_TRUE(View()->IsDateInSelection(D(2024, 3, 13, 11, 0, 0)));
  EXPECT_FALSE(View()->IsDateInSelection(D(2024, 3, 13, 13, 0, 0)));
}

TEST_F(DayViewTest, AreasAndDatesUnderPoints) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  CKitPlannerViewDay* v = Day();
  const CRect scale = v->GetTimeScaleRect();
  const CRect grid = v->GetViewRect();
  const int R = v->GetRowHeight();
  const struct {
    const char* what;
    CPoint point;
    int area;
    COleDateTime date;
  } cases[] = {
      {"time scale at 14:00", CPoint(scale.left + 10, grid.top + 14 * R + 2), View::HT_TIMESCALE,
       D(2024, 3, 13, 14, 0, 0)},
      {"above the time scale", CPoint(scale.left + 10, 3), View::HT_NOWHERE, COleDateTime()},
      {"caption of the second day", CPoint(v->GetViewRects()[1].left + 5, 3), View::HT_CAPTION, D(2024, 3, 14)},
      {"all-day area", CPoint(grid.left + 20, v->GetCaptionHeight() + 2), View::HT_ALLDAY, D(2024, 3, 13)},
      {"grid, second day, 09:00", CPoint(v->GetViewRects()[1].left + 20, grid.top + 9 * R + 1), View::HT_CLIENT,
       D(2024, 3, 14, 9, 0, 0)},
      {"last pixels of the last day", CPoint(grid.right - 1, grid.top + 2), View::HT_CLIENT, D(2024, 3, 14, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(planner_->HitTestArea(c.point), c.area);
    if (c.area != View::HT_NOWHERE) {
      EXPECT_EQ(v->GetDateFromPoint(c.point), c.date);
    }
  }
}

TEST_F(DayViewTest, KeysMoveAndExtendTheSelection) {
  Make();
  planner_->SetFocus();
  const struct {
    const char* what;
    UINT vk;
    bool shift;
    COleDateTime s, e, date;
  } steps[] = {
      {"home: the first working hour", VK_HOME, false, D(2024, 3, 13, 9, 0, 0), D(2024, 3, 13, 9, 59, 59),
       D(2024, 3, 13)},
      {"shift and down extend", VK_DOWN, true, D(2024, 3, 13, 9, 0, 0), D(2024, 3, 13, 10, 59, 59), D(2024, 3, 13)},
      {"end: the step before the last working hour", VK_END, false, D(2024, 3, 13, 17, 0, 0),
       D(2024, 3, 13, 17, 59, 59), D(2024, 3, 13)},
      {"next page to the day's last step", VK_NEXT, false, D(2024, 3, 13, 23, 0, 0), D(2024, 3, 13, 23, 59, 59),
       D(2024, 3, 13)},
      {"down on the last step stays", VK_DOWN, false, D(2024, 3, 13, 23, 0, 0), D(2024, 3, 13, 23, 59, 59),
       D(2024, 3, 13)},
      {"right: the same time on the next day", VK_RIGHT, false, D(2024, 3, 14, 23, 0, 0),
       D(2024, 3, 14, 23, 59, 59), D(2024, 3, 14)},
      {"left: back again", VK_LEFT, false, D(2024, 3, 13, 23, 0, 0), D(2024, 3, 13, 23, 59, 59), D(2024, 3, 13)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Key(s.vk, s.shift);
    EXPECT_EQ(planner_->GetSelectionStart(), s.s);
    EXPECT_EQ(planner_->GetSelectionEnd(), s.e);
    EXPECT_EQ(planner_->GetDate(), s.date);
    EXPECT_EQ(planner_->GetDateStart(), s.date);
  }
}

// Up past the first row shown scrolls the grid up a row, as Down past the
// last one scrolls it down, so the selection stays in sight.
TEST_F(DayViewTest, UpAboveTheFirstRowShownScrollsUp) {
  Make();
  planner_->SetTimeStepIndex(1);  // more steps than the grid shows
  planner_->SetFocus();
  Key(VK_NEXT);
  const int bottom = Day()->GetScrollPos();
  ASSERT_GT(bottom, 0) << "the day's last step is shown at the bottom";
  for (int i = 0; i < 96 && Day()->GetScrollPos() == bottom; ++i) Key(VK_UP);
  EXPECT_EQ(Day()->GetScrollPos(), bottom - 1);
  const int minutes = (bottom - 1) * Day()->GetStepMinutes();
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 13, minutes / 60, minutes % 60, 0)) << "the first row shown";
}

TEST_F(DayViewTest, TheWorkWeekRunsMondayToFridayWhateverTheFirstDay) {
  SYSTEMTIME st{2024, 3, 0, 17, 12, 0, 0, 0};  // Sunday 17 March 2024
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  NvClockSetSystemTime(&ft);
  planner_ = std::make_unique<RangePlanner>();
  Make();
  ASSERT_EQ(Planner::GetFirstDayOfWeek(), 0);
  planner_->SetType(1);
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 3, 11));
  EXPECT_EQ(planner_->GetDateEnd(), D(2024, 3, 15, 23, 59, 59));
  EXPECT_EQ(View()->GetViewRects().GetSize(), 5);
  // A date interval leaves the work week alone.
  View()->SetDateInterval(D(2024, 4, 1), D(2024, 4, 2));
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 3, 11));
  // Left from Monday goes to the Monday before, with the range.
  planner_->SetFocus();
  Key(VK_LEFT);
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 4, 9, 0, 0));
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 3, 4));
  Key(VK_RIGHT);
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 5, 9, 0, 0));
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 3, 4));
}

TEST_F(DayViewTest, ResizingTheFinishEdgeWithTheMouse) {
  Make();
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  CKitAppointment* a = AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "resize me");
  const CRect r = RectOf(a, D(2024, 3, 13));
  const CPoint edge(r.left + 30, r.bottom - 2);
  ASSERT_EQ(planner_->HitTest(edge), View::HT_APPOINTMENT_BOTTOM);
  const CPoint from = Screen(edge);
  nv::test::MouseDown(from.x, from.y);
  nv::test::RunUntilIdle();
  const CPoint down = Screen(At(0, 12));
  nv::test::MouseMove(down.x, down.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(QueriedAt(0)->GetFinish(), D(2024, 3, 13, 13, 0, 0));
  // Above its start the finish stops at the start.
  const CPoint up = Screen(At(0, 8));
  nv::test::MouseMove(up.x, up.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(QueriedAt(0)->GetFinish(), D(2024, 3, 13, 10, 0, 0));
  owner_.notes.clear();
  nv::test::MouseUp(up.x, up.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 13, 10, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 3, 13, 10, 59, 59));
  EXPECT_TRUE(planner_->GetSelectedAppointmentsCount() == 0 || !QueriedAt(0)->IsEditing());
}

TEST_F(DayViewTest, CaptionsFallBackToShorterFormatsAsColumnsNarrow) {
  Make();
  EXPECT_EQ(View()->GetCaptionFormat(), "dddd d MMMM");
  planner_->SetType(1);
  planner_->MoveWindow(0, 0, 260, 600);
  EXPECT_EQ(View()->GetCaptionFormat(), "d.M");
}

// ---------------------------------------------------------------- drawing

TEST_F(DayViewTest, TimedAppointmentsDrawBarsGripsAndShadows) {
  Make();
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  const COLORREF red = RGB(255, 0, 0);
  CKitAppointment* a = AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "box");
  a->SetDurationColor(red);
  CKitAppointment* z = AddApp(D(2024, 3, 13, 15), D(2024, 3, 13, 15), "zero");
  z->SetDurationColor(red);
  planner_->AdjustLayout(FALSE);
  CRect client;
  planner_->GetClientRect(client);
  const CRect r = RectOf(QueriedAt(0), D(2024, 3, 13));
  const CRect rz = RectOf(QueriedAt(1), D(2024, 3, 13));

  kit::MemDC plain(client.Width(), client.Height());
  Paint(plain);
  // The duration bar fills the whole box of an aligned appointment; the
  // zero-length one shows a triangle at its top.
  EXPECT_EQ(plain.Pixel(r.left + 3, r.CenterPoint().y), red);
  EXPECT_EQ(plain.Pixel(rz.left + 4, rz.top + 1), red);
  EXPECT_NE(plain.Pixel(rz.left + 1, rz.top + 4), red);
  const COLORREF shadowed = plain.Pixel(r.right + 1, r.CenterPoint().y);

  planner_->SelectAppointment(QueriedAt(0));
  kit::MemDC selected(client.Width(), client.Height());
  Paint(selected);
  // Selected: grips four rows high in the duration colour right above and
  // below the box, framed with it; no shadow.
  for (int y : {r.top - 4, r.top - 1, r.bottom, r.bottom + 3}) EXPECT_EQ(selected.Pixel(r.left + 3, y), red) << y;
  for (int y : {r.top - 5, r.bottom + 4})
    EXPECT_EQ(selected.Pixel(r.left + 3, y), globalData.clrWindowText) << "the frame at " << y;
  EXPECT_NE(plain.Pixel(r.left + 3, r.top - 3), red);
  const COLORREF clear = selected.Pixel(r.right + 1, r.CenterPoint().y);
  EXPECT_NE(shadowed, clear);
  EXPECT_LT(GetRValue(shadowed) + GetGValue(shadowed) + GetBValue(shadowed),
            GetRValue(clear) + GetGValue(clear) + GetBValue(clear));
}

TEST(PlannerClockIcons, IconsAreTheFacesWithTheirHandsLaidOver) {
  CKitPlannerClockIcons icons;
  ASSERT_EQ(icons.GetIconSize(), CSize(15, 15));
  EXPECT_EQ(icons.GetImageList().GetImageCount(), 288);
  EXPECT_EQ(CKitPlannerClockIcons::IconIndex(0, 0), 0);
  EXPECT_EQ(CKitPlannerClockIcons::IconIndex(14, 37), 175);
  EXPECT_EQ(CKitPlannerClockIcons::IconIndex(23, 59), 287);

  CBitmap faces, hands;
  {
    CKitLocalResource scope;
    ASSERT_TRUE(faces.LoadBitmap(17060));
    ASSERT_TRUE(hands.LoadBitmap(17061));
  }
  CDC dcFaces, dcHands;
  dcFaces.CreateCompatibleDC(nullptr);
  dcHands.CreateCompatibleDC(nullptr);
  dcFaces.SelectObject(&faces);
  dcHands.SelectObject(&hands);
  const COLORREF paper = RGB(0, 128, 0);
  const struct {
    int hour, minute;
  } cases[] = {{0, 0}, {9, 24}, {9, 25}, {14, 37}, {23, 59}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
    kit::MemDC dc(15, 15, paper);
    icons.DrawIcon(&dc.cdc(), CPoint(0, 0), c.hour, c.minute);
    const int face = 2 * c.hour + (c.minute / 5 > 4 ? 1 : 0);
    const int hand = c.minute / 5 + (c.hour > 11 ? 12 : 0);
    int mismatches = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        const bool faceWhite = dcFaces.GetPixel(face * 15 + x, y) == RGB(255, 255, 255);
        const bool handWhite = dcHands.GetPixel(hand * 15 + x, y) == RGB(255, 255, 255);
        const bool white = c.hour > 11 ? (faceWhite || handWhite) : (faceWhite && handWhite);
        // White is the mask colour: the paper shows through.
        mismatches += dc.Pixel(x, y) != (white ? paper : RGB(0, 0, 0));
      }
    EXPECT_EQ(mismatches, 0);
  }
  // An hour outside the day draws nothing.
  kit::MemDC dc(15, 15, paper);
  icons.DrawIcon(&dc.cdc(), CPoint(0, 0), 24, 0);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 15, 15), paper));
}

}  // namespace
