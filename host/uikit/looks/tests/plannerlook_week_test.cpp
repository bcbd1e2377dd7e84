// The week view in the look's colours: a selected day's caption in the
// highlight, another day's in the face colour, the line between the columns.
#include "kitglobals.h"
#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;
using View = CKitPlannerView;

class MonthWeekTest : public PlannerWindowTest {
 protected:
  CKitPlannerViewMonth* Month() { return static_cast<CKitPlannerViewMonth*>(View()); }
  // The weekday (1 Sunday .. 7 Saturday) of each day rectangle, with the
  // rectangles' column (by left edge) and whether it is a half cell.
  struct Cell {
    int dow;
    int left;
    bool half;
  };
  std::vector<Cell> Cells() {
    std::vector<Cell> out;
    const auto& rects = View()->GetViewRects();
    COleDateTime d = View()->GetDateStart();
    for (INT_PTR i = 0; i < rects.GetSize(); ++i, d += COleDateTimeSpan(1, 0, 0, 0)) {
      const bool half = (i + 1 < rects.GetSize() && rects[i + 1].left == rects[i].left &&
                         rects[i + 1].top > rects[i].top && rects[i + 1].top < rects[i].bottom + 3) ||
                        (i > 0 && rects[i - 1].left == rects[i].left && rects[i - 1].bottom + 1 == rects[i].top &&
                         rects[i - 1].top >= rects[i].top - rects[i].Height() - 2);
      out.push_back({d.GetDayOfWeek(), rects[i].left, half});
    }
    return out;
  }
};

// The week view at chosen pixels: a selected day's caption in the
// highlight, another day's in the face colour, the line between the columns.
TEST_F(MonthWeekTest, WeekViewPixelsAtChosenPoints) {
  Make(CSize(500, 600));
  planner_->SetType(2);
  planner_->SetSelection(D(2024, 3, 15), D(2024, 3, 15));
  CRect client;
  planner_->GetClientRect(client);
  kit::MemDC dc(client.Width(), client.Height());
  dc.cdc().SetBkMode(TRANSPARENT);
  CFont* pOld = View()->SelectFont(&dc.cdc());
  planner_->OnDraw(&dc.cdc());
  if (pOld) dc.cdc().SelectObject(pOld);
  const auto& rects = View()->GetViewRects();
  // Friday 15 March, selected: its caption strip in the highlight.
  EXPECT_EQ(dc.Pixel(rects[4].left + 4, rects[4].top + 3), globalData.clrHilite);
  // Tuesday 12 March: the plain caption face.
  EXPECT_EQ(dc.Pixel(rects[1].left + 4, rects[1].top + 3), globalData.clrBtnFace);
  // The column line, in the button text colour.
  EXPECT_EQ(dc.Pixel(rects[0].right, (rects[0].top + rects[0].bottom) / 2), globalData.clrBtnText);
}

}  // namespace
