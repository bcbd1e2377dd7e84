// Drawing parts: pieces per date, edge flags, hit codes, and what reaches
// the view and the print object.
#include "kitplanner.h"
#include "kitvisualmanager.h"
#include "planner_test_util.h"

namespace {

// Views and print objects that record the pieces handed to them.
class CRecordingView : public CKitPlannerView {
 public:
  void DrawAppointment(CDC*, CKitAppointment* pApp, CKitAppointmentDrawStructEx* pDS) override {
    drawn.push_back({pApp, pDS->GetRect(), pDS->GetBorder()});
    // The view lays the text out as it draws.
    pDS->SetRectEdit(CRect(pDS->GetRect().left + 10, pDS->GetRect().top, pDS->GetRect().right, pDS->GetRect().bottom));
    pDS->SetRectEditHitTest(CRect(pDS->GetRect().left + 5, pDS->GetRect().top + 5, pDS->GetRect().right - 5,
                                  pDS->GetRect().bottom - 5));
    pDS->SetToolTipNeeded(TRUE);
  }
  struct Call {
    CKitAppointment* app;
    CRect rect;
    int border;
  };
  std::vector<Call> drawn;
};

class CRecordingPrint : public CKitPlannerPrint {
 public:
  void DrawAppointment(CDC*, CKitAppointment*, CKitAppointmentDrawStruct* pDS) override {
    printed.push_back({pDS->GetRect(), pDS->GetBorder()});
  }
  std::vector<std::pair<CRect, int>> printed;
};

// Lays out the days of a range, one cell of 100 by 20 per day, seven to a
// row, every piece made visible as a view does.
void LayOut(CKitAppointment& app, COleDateTime first, int days, int firstColumn = 0) {
  for (int i = 0; i < days; ++i) {
    int cell = firstColumn + i;
    CRect rect((cell % 7) * 100, (cell / 7) * 20, (cell % 7) * 100 + 100, (cell / 7) * 20 + 20);
    COleDateTime date = first + COleDateTimeSpan(i, 0, 0, 0);
    app.SetRectDraw(rect, date);
    app.SetVisibleDraw(TRUE, date);
  }
}

std::vector<int> Borders(const CKitAppointment& app) {
  std::vector<int> out;
  for (int i = 0; i < app.GetDrawParts().GetCount(); ++i) out.push_back(app.GetDrawParts().GetByIndex(i)->GetBorder());
  return out;
}

TEST(PlannerDrawParts, RowBreaksAndEdges) {
  // Friday 10 May to Tuesday 14 May, in week rows that end on Sunday.
  CKitAppointment app(D(2024, 5, 10, 9), D(2024, 5, 14, 17), "trip");
  LayOut(app, D(2024, 5, 10), 5, 4);
  EXPECT_EQ(Borders(app), (std::vector<int>{1, 2}));
  EXPECT_EQ(app.GetRectDraw(D(2024, 5, 11)), CRect(400, 0, 700, 20));
  EXPECT_EQ(app.GetRectDraw(D(2024, 5, 14)), CRect(0, 20, 200, 40));

  // Shown from Saturday on: the first piece has no start edge.
  app.ResetDraw();
  LayOut(app, D(2024, 5, 11), 4, 5);
  EXPECT_EQ(Borders(app), (std::vector<int>{0, 2}));

  // 22:00 to midnight: one piece for both days with both edges.
  CKitAppointment late(D(2024, 5, 3, 22), D(2024, 5, 4), "late");
  LayOut(late, D(2024, 5, 3), 2);
  EXPECT_EQ(Borders(late), (std::vector<int>{3}));
  EXPECT_EQ(late.GetRectDraw(D(2024, 5, 4)), late.GetRectDraw(D(2024, 5, 3)));

  // The finish's day laid out without the day before: it keeps its own
  // rectangle.
  CKitAppointment skipped(D(2024, 5, 1, 22), D(2024, 5, 4), "skipped");
  skipped.SetRectDraw(CRect(0, 0, 100, 20), D(2024, 5, 1));
  skipped.SetRectDraw(CRect(300, 0, 400, 20), D(2024, 5, 4));
  EXPECT_EQ(skipped.GetRectDraw(D(2024, 5, 4)), CRect(300, 0, 400, 20));
  EXPECT_EQ(Borders(skipped), (std::vector<int>{1, 2}));

  // One day: the one-piece rectangle, whatever date is passed.
  CKitAppointment day(D(2024, 5, 3, 9), D(2024, 5, 3, 17), "day");
  day.SetRectDraw(CRect(0, 0, 50, 50), D(2024, 5, 3));
  day.SetRectDraw(CRect(0, 0, 60, 60), D(2024, 5, 9));
  EXPECT_TRUE(day.GetDrawParts().IsEmpty());
  EXPECT_EQ(day.GetRectDraw(D(2024, 5, 1)), CRect(0, 0, 60, 60));

  // A date outside every piece falls back to the one-piece rectangle.
  EXPECT_TRUE(app.GetRectDraw(D(2024, 6, 1)).IsRectEmpty());
}

TEST(PlannerDrawParts, HitCodes) {
  CKitAppointment timed(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "timed");
  timed.SetRectDraw(CRect(0, 0, 100, 60));
  timed.SetRectEdit(CRect(10, 0, 100, 60));
  timed.SetRectEditHitTest(CRect(20, 5, 95, 55));
  const struct {
    CPoint point;
    int code;
  } vertical[] = {{CPoint(50, 2), CKitAppointment::HT_TOP},  {CPoint(50, 58), CKitAppointment::HT_BOTTOM},
                  {CPoint(15, 30), CKitAppointment::HT_MOVE}, {CPoint(50, 30), CKitAppointment::HT_BODY},
                  {CPoint(150, 30), CKitAppointment::HT_NOWHERE}};
  for (const auto& c : vertical) EXPECT_EQ(timed.HitTest(c.point), c.code) << c.point.x << "," << c.point.y;
  timed.SetVisibleDraw(FALSE);
  EXPECT_EQ(timed.HitTest(CPoint(50, 30)), CKitAppointment::HT_NOWHERE);

  CKitAppointment bar(D(2024, 5, 3), D(2024, 5, 5), "bar");
  bar.SetAllDay(TRUE);
  CRecordingView view;
  LayOut(bar, D(2024, 5, 3), 3);
  bar.OnDraw(nullptr, &view);  // nothing without a device context
  EXPECT_TRUE(view.drawn.empty());
  CDC dc;
  bar.OnDraw(&dc, &view);
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(bar.HitTest(CPoint(12, 10)), CKitAppointment::HT_LEFT);
  EXPECT_EQ(bar.HitTest(CPoint(298, 10)), CKitAppointment::HT_RIGHT);
  EXPECT_EQ(bar.HitTest(CPoint(150, 10)), CKitAppointment::HT_BODY);
  EXPECT_EQ(bar.HitTest(CPoint(150, 30)), CKitAppointment::HT_NOWHERE);
  CRect tip(0, 0, 100, 20);
  bar.AdjustToolTipRect(tip, TRUE);
  EXPECT_EQ(tip, CRect(4, 0, 96, 20));
  tip = CRect(0, 0, 100, 20);
  timed.AdjustToolTipRect(tip, TRUE);
  EXPECT_EQ(tip, CRect(0, 4, 100, 16));
}

// A bar no wider (or a block no taller) than both edge bands together:
// where both bands hold the point, an appointment drawn in one piece
// answers its start edge, one drawn in pieces its finish edge.
TEST(PlannerDrawParts, WhereBothEdgeBandsHoldThePoint) {
  CKitAppointment day(D(2024, 5, 3), D(2024, 5, 3), "one-piece bar");
  day.SetAllDay(TRUE);
  day.SetRectDraw(CRect(0, 0, 6, 20));
  day.SetRectEdit(CRect(0, 0, 6, 20));
  day.SetRectEditHitTest(CRect(0, 0, 6, 20));
  CKitAppointment block(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "one-piece block");
  block.SetRectDraw(CRect(0, 0, 100, 6));
  block.SetRectEdit(CRect(0, 0, 100, 6));
  block.SetRectEditHitTest(CRect(0, 0, 100, 6));
  CKitAppointment pieces(D(2024, 5, 3), D(2024, 5, 5), "bar in pieces");
  pieces.SetAllDay(TRUE);
  for (int i = 0; i < 3; ++i) {
    const COleDateTime date = D(2024, 5, 3 + i);
    pieces.SetRectDraw(CRect(2 * i, 0, 2 * i + 2, 20), date);
    pieces.SetVisibleDraw(TRUE, date);
  }
  ASSERT_EQ(pieces.GetDrawParts().GetCount(), 1);
  ASSERT_EQ(pieces.GetDrawParts().GetByIndex(0)->GetBorder(), 3);
  const struct {
    const char* what;
    CKitAppointment& app;
    CPoint point;
    int code;
  } cases[] = {
      {"one piece, horizontal", day, CPoint(3, 10), CKitAppointment::HT_LEFT},
      {"one piece, only the finish band", day, CPoint(5, 10), CKitAppointment::HT_RIGHT},
      {"one piece, vertical", block, CPoint(50, 3), CKitAppointment::HT_TOP},
      {"one piece, only the bottom band", block, CPoint(50, 5), CKitAppointment::HT_BOTTOM},
      {"pieces", pieces, CPoint(3, 10), CKitAppointment::HT_RIGHT},
      {"pieces, only the start band", pieces, CPoint(0, 10), CKitAppointment::HT_LEFT},
  };
  for (const auto& c : cases) EXPECT_EQ(c.app.HitTest(c.point), c.code) << c.what;
}

TEST(PlannerDrawParts, DrawingAndPrintingHandOverVisiblePieces) {
  CDC dc;
  CRecordingView view;
  CKitAppointment trip(D(2024, 5, 10, 9), D(2024, 5, 14, 17), "trip");
  for (int i = 0; i < 5; ++i) {
    int cell = 4 + i;
    trip.SetRectDraw(CRect((cell % 7) * 100, (cell / 7) * 20, (cell % 7) * 100 + 100, (cell / 7) * 20 + 20),
                     D(2024, 5, 10) + COleDateTimeSpan(i, 0, 0, 0));
  }
  // New pieces are invisible until the view marks them.
  trip.OnDraw(&dc, &view);
  EXPECT_TRUE(view.drawn.empty());
  trip.SetVisibleDraw(TRUE, D(2024, 5, 13));
  trip.OnDraw(&dc, &view);
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].border, 2);
  trip.OnDraw(&dc, &view, D(2024, 5, 10));  // invisible part
  trip.OnDraw(&dc, &view, D(2024, 5, 14));
  EXPECT_EQ(view.drawn.size(), 2u);
  EXPECT_TRUE(trip.IsToolTipNeeded(D(2024, 5, 14)));
  EXPECT_FALSE(trip.IsToolTipNeeded(D(2024, 5, 10)));

  // One piece: drawn with both edges, and what the view laid out comes back.
  CKitAppointment meeting(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "meeting");
  meeting.ResetDraw();
  meeting.SetRectDraw(CRect(0, 0, 100, 40));
  meeting.OnDraw(&dc, &view);
  EXPECT_EQ(view.drawn.size(), 2u);  // invisible after the reset
  meeting.SetVisibleDraw(TRUE);
  meeting.OnDraw(&dc, &view);
  ASSERT_EQ(view.drawn.size(), 3u);
  EXPECT_EQ(view.drawn[2].border, 3);
  EXPECT_EQ(meeting.GetRectEdit(), CRect(10, 0, 100, 40));
  EXPECT_TRUE(meeting.IsToolTipNeeded());
  EXPECT_TRUE(meeting.PointInRectEditHitTest(CPoint(50, 20)));

  // Printing goes to the print context, and only while one is set.
  CRecordingPrint print;
  meeting.SetRectPrint(CRect(0, 0, 80, 30));
  meeting.OnPrint(&dc, 0, 0, CSize(1, 1), 0);
  EXPECT_TRUE(print.printed.empty());
  meeting.SetPrintContext(&print);
  meeting.OnPrint(&dc, 0, 0, CSize(1, 1), 0);
  meeting.SetPrintContext(nullptr);
  ASSERT_EQ(print.printed.size(), 1u);
  EXPECT_EQ(print.printed[0], std::make_pair(CRect(0, 0, 80, 30), 3));
  meeting.ResetPrint();
  EXPECT_FALSE(meeting.IsVisiblePrint());
}

}  // namespace

// With no look in the program the time bar's lines are the current manager's
// line colour, kept with its system colours.
TEST(PlannerDrawParts, WithNoLookTheTimeBarLinesAreTheManagersLineColour) {
  CKitVisualManager::DestroyInstance(FALSE);
  CKitVisualManager* manager = CKitVisualManager::GetInstance();
  ASSERT_EQ(manager->GetRuntimeClass(), RUNTIME_CLASS(CKitVisualManager)) << "a look is linked into this test";
  CRecordingView view;
  EXPECT_EQ(view.GetTimeBarColor(TRUE, TRUE), RGB(128, 128, 128));
  manager->m_clrPlannerLine = RGB(1, 2, 3);
  EXPECT_EQ(view.GetTimeBarColor(FALSE, FALSE), RGB(1, 2, 3));
  CKitVisualManager::DestroyInstance(FALSE);
}
