// The day view in the look's colours: the now marker in the active caption
// colour, following the clock, and the working hours shaded apart.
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

// Working hours are shaded on white, the rest and the weekend on grey.
TEST_F(DayViewTest, WorkingTimeIsShadedApart) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 15), D(2024, 3, 16));  // Friday and Saturday
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  CRect client;
  planner_->GetClientRect(client);
  kit::MemDC dc(client.Width(), client.Height());
  Paint(dc);
  auto holds = [&](int day, int hour, COLORREF colour) {
    const CPoint p = At(day, hour) + CPoint(30, 0);
    return dc.Pixel(p.x, p.y) == colour || dc.Pixel(p.x + 1, p.y) == colour;
  };
  const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128);
  EXPECT_TRUE(holds(0, 14, white));
  EXPECT_FALSE(holds(0, 14, grey));
  EXPECT_TRUE(holds(0, 20, grey));
  EXPECT_TRUE(holds(1, 14, grey)) << "Saturday is not working time";
  planner_->SetWorkingHours(12, 22);
  Paint(dc);
  EXPECT_TRUE(holds(0, 20, white));
  EXPECT_TRUE(holds(0, 10, grey));
}

TEST_F(DayViewTest, TheNowMarkerFollowsTheClock) {
  Make();
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  CKitPlannerViewDay* v = Day();
  const CRect scale = v->GetTimeScaleRect();
  const int R = v->GetRowHeight();
  auto markerAt = [&](int hour, int minute) {
    CRect client;
    planner_->GetClientRect(client);
    kit::MemDC dc(client.Width(), client.Height());
    Paint(dc);
    const int y = v->GetViewRect().top - 1 + View::RoundToInt((minute / 60.0 + hour) * R);
    return dc.Pixel(scale.left + 8, y - 2) == globalData.clrActiveCaption;
  };
  EXPECT_TRUE(markerAt(10, 30));
  EXPECT_FALSE(markerAt(14, 0));
  SYSTEMTIME st{2024, 3, 3, 13, 14, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  NvClockSetSystemTime(&ft);
  planner_->SendMessage(WM_TIMECHANGE);
  EXPECT_TRUE(markerAt(14, 0));
  EXPECT_FALSE(markerAt(10, 30));
}

}  // namespace
