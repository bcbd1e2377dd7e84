// The week and month views at a fixed size: cells for several first days
// with and without the weekend in one cell, rows of appointments and the
// down icon of a full cell, bars of long appointments, week-wise scrolling,
// keys, captions, the down icon's click and the drawing of a selected
// appointment.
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

TEST_F(MonthWeekTest, WeekCellsForSeveralFirstDays) {
  Make();
  const struct {
    int firstDay;  // 0 Sunday
    COleDateTime first;
    int leftColumn[3];  // weekdays of the first column, 1 Sunday
  } cases[] = {
      {1, D(2024, 3, 11), {2, 3, 4}},
      {0, D(2024, 3, 11), {2, 3, 4}},  // Sunday behaves as Monday
      {3, D(2024, 3, 13), {4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first day " << c.firstDay);
    planner_->SetType(0);
    planner_->SetFirstDayOfWeek(c.firstDay);
    planner_->SetDate(D(2024, 3, 13));
    planner_->SetType(2);
    EXPECT_EQ(planner_->GetDateStart(), c.first);
    const auto& rects = View()->GetViewRects();
    ASSERT_EQ(rects.GetSize(), 7);
    const int left0 = rects[0].left;
    COleDateTime d = c.first;
    int column0 = 0;
    for (int i = 0; i < 7; ++i, d += COleDateTimeSpan(1, 0, 0, 0)) {
      if (rects[i].left == left0) {
        ASSERT_LT(column0, 3);
        EXPECT_EQ(d.GetDayOfWeek(), c.leftColumn[column0++]);
      }
      // Saturday and Sunday share a cell: Saturday on top.
      if (d.GetDayOfWeek() == 7) {
        ASSERT_LT(i + 1, 7);
        EXPECT_EQ(rects[i].left, rects[i + 1].left);
        EXPECT_EQ(rects[i].bottom + 1, rects[i + 1].top);
      }
    }
    EXPECT_EQ(column0, 3);
  }
}

TEST_F(MonthWeekTest, MonthCellsWithAndWithoutTheWeekendInOneCell) {
  Make();
  planner_->SetType(3);
  // The 12-hour locale starts weeks on Sunday; with the weekend in one cell
  // the view starts them on Monday.
  ASSERT_EQ(Planner::GetFirstDayOfWeek(), 0);
  EXPECT_TRUE(planner_->IsWeekendInOneCell());
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 2, 26));
  EXPECT_EQ(planner_->GetDateEnd(), D(2024, 3, 31, 23, 59, 59));
  const auto& rects = View()->GetViewRects();
  ASSERT_EQ(rects.GetSize(), 35);
  // Saturday 2 March over Sunday 3 March in the last column.
  EXPECT_EQ(rects[5].left, rects[6].left);
  EXPECT_EQ(rects[5].bottom + 1, rects[6].top);
  EXPECT_EQ(rects[5].right, View()->GetViewRect().right);
  EXPECT_EQ(rects[6].bottom, rects[4].bottom);
  // Without it: seven columns from Sunday, the range recomputed.
  planner_->SetWeekendInOneCell(FALSE);
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 2, 25));
  ASSERT_EQ(rects.GetSize(), 35);
  for (int j = 1; j < 7; ++j) EXPECT_GT(rects[j].left, rects[j - 1].left);
  EXPECT_EQ(rects[6].right, View()->GetViewRect().right);
  EXPECT_EQ(rects[7].top, rects[0].bottom + 1);
  // One pixel between cells.
  EXPECT_EQ(rects[1].left, rects[0].right + 1);
}

TEST_F(MonthWeekTest, AFullCellHidesRowsAndShowsADownIcon) {
  Make(CSize(500, 400));
  planner_->SetType(3);
  const int R = View()->GetRowHeight();
  const CRect cell = View()->GetViewRects()[16];  // Wednesday 13 March
  const int fit = (cell.Height() - R - 1) / (R + 2);
  ASSERT_GT(fit, 0);
  for (int i = 0; i < fit + 2; ++i) AddApp(D(2024, 3, 13, 8 + i), D(2024, 3, 13, 8 + i, 30), "meeting");
  int visible = 0;
  for (int i = 0; i < Queried(); ++i) visible += QueriedAt(i)->IsVisibleDraw(D(2024, 3, 13)) ? 1 : 0;
  EXPECT_LE(visible, fit);
  EXPECT_GE(visible, fit - 1);
  ASSERT_EQ(View()->GetDownRects().GetSize(), 1);
  const CRect icon = View()->GetDownRects()[0];
  EXPECT_EQ(icon.BottomRight(), cell.BottomRight());
  // The icon's click shows the day, unless the owner takes it.
  owner_.removeAnswer = 0;
  Click(icon.CenterPoint());
  EXPECT_EQ(planner_->GetType(), Planner::PLANNER_TYPE_DAY);
  EXPECT_EQ(planner_->GetDate(), D(2024, 3, 13));
  EXPECT_EQ(owner_.Count(KIT_PLANNER_ICONUPDOWN_CLICK), 1);
  for (const Note& n : owner_.notes) {
    if (n.message == KIT_PLANNER_ICONUPDOWN_CLICK) {
      EXPECT_EQ(n.wParam, static_cast<WPARAM>(View::HT_DOWNICON));
    }
  }
  // Everything removed: no icon is left to show or click.
  planner_->SetType(3);
  ASSERT_EQ(View()->GetDownRects().GetSize(), 1);
  EXPECT_TRUE(planner_->RemoveAllAppointments(TRUE));
  EXPECT_EQ(View()->GetDownRects().GetSize(), 0);
}

TEST_F(MonthWeekTest, ALongAppointmentKeepsItsRowAcrossAWeekAndSplitsAtSunday) {
  Make();
  planner_->SetType(3);
  // Thursday 14 to Sunday 17 March, all day; a short one on Friday first.
  AddApp(D(2024, 3, 15, 9), D(2024, 3, 15, 10), "short");
  CKitAppointment* bar = AddApp(D(2024, 3, 14), D(2024, 3, 17), "trip", TRUE);
  const CKitAppointmentDSExMap& parts = bar->GetDrawParts();
  ASSERT_EQ(parts.GetCount(), 2);
  const CRect thu = bar->GetRectDraw(D(2024, 3, 14));
  const CRect sat = bar->GetRectDraw(D(2024, 3, 16));
  const CRect sun = bar->GetRectDraw(D(2024, 3, 17));
  // One bar from Thursday to Saturday's upper half, in its first row.
  EXPECT_EQ(thu, sat);
  EXPECT_EQ(thu.left, View()->GetViewRects()[17].left + 1);
  EXPECT_EQ(thu.right, View()->GetViewRects()[19].right - 1);
  EXPECT_EQ(thu.top, View()->GetViewRects()[17].top + View()->GetRowHeight() + 1);
  // Sunday's lower half starts a new part in its first free row.
  EXPECT_EQ(sun.top, View()->GetViewRects()[20].top + View()->GetRowHeight() + 1);
  // The short one on Friday sits below the bar.
  EXPECT_GT(QueriedAt(0) == bar ? QueriedAt(1)->GetRectDraw(D(2024, 3, 15)).top
                                : QueriedAt(0)->GetRectDraw(D(2024, 3, 15)).top,
            thu.top);
}

TEST_F(MonthWeekTest, ScrollingMovesByWeeks) {
  Make();
  const struct {
    int type;
    UINT code;
    int times;
    int days;
  } cases[] = {
      {3, SB_LINEDOWN, 1, 7}, {3, SB_PAGEDOWN, 1, 35}, {3, SB_LINEUP, 2, -14}, {2, SB_LINEDOWN, 6, 42},
      {2, SB_LINEUP, 1, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
    planner_->SetType(0);
    planner_->SetDate(D(2024, 3, 13));
    planner_->SetType(c.type);
    const COleDateTime first = planner_->GetDateStart(), date = planner_->GetDate();
    const COleDateTime sel = planner_->GetSelectionStart();
    for (int i = 0; i < c.times; ++i) View()->OnVScroll(c.code, 0, nullptr);
    const COleDateTimeSpan shift(c.days, 0, 0, 0);
    EXPECT_EQ(planner_->GetDateStart(), first + shift);
    EXPECT_EQ(planner_->GetDate(), date + shift);
    EXPECT_EQ(planner_->GetSelectionStart(), sel + shift);
  }
  // The week's bar offers 25 weeks each way from where it was activated.
  EXPECT_EQ(View()->GetScrollMax(), 50);
  EXPECT_EQ(View()->GetScrollPos(), 24);
}

TEST_F(MonthWeekTest, KeysMoveBetweenDaysColumnsAndWeeks) {
  Make();
  planner_->SetFocus();
  planner_->SetType(2);  // Monday 11 to Sunday 17 March
  planner_->SetSelection(D(2024, 3, 14), D(2024, 3, 14));
  EXPECT_EQ(planner_->GetSelectionStart(), D(2024, 3, 14, 0, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 3, 14, 23, 59, 59));
  const struct {
    const char* what;
    UINT vk;
    COleDateTime sel, first;
  } steps[] = {
      {"right from Thursday: next Monday", VK_RIGHT, D(2024, 3, 18), D(2024, 3, 18)},
      {"left from Monday: the Thursday before", VK_LEFT, D(2024, 3, 14), D(2024, 3, 11)},
      {"down: Friday", VK_DOWN, D(2024, 3, 15), D(2024, 3, 11)},
      {"next page: a week on", VK_NEXT, D(2024, 3, 22), D(2024, 3, 18)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Key(s.vk);
    EXPECT_EQ(planner_->GetSelectionStart(), s.sel);
    EXPECT_EQ(planner_->GetDateStart(), s.first);
  }
  // Month: an arrow past the last day scrolls a week and selects that day
  // alone, Shift or not.
  planner_->SetType(3);
  const COleDateTime last = CKitPlannerView::DayOf(planner_->GetDateEnd());
  planner_->SetSelection(last, last);
  const COleDateTime first = planner_->GetDateStart();
  Key(VK_RIGHT, true);
  EXPECT_EQ(planner_->GetDateStart(), first + COleDateTimeSpan(7, 0, 0, 0));
  EXPECT_EQ(planner_->GetSelectionStart(), last + COleDateTimeSpan(1, 0, 0, 0));
  EXPECT_EQ(planner_->GetSelectionEnd(), D(2024, 4, 1, 23, 59, 59));
}

TEST_F(MonthWeekTest, MonthCaptionsNameTheMonthOnTheFirstCellAndEachFirstDay) {
  Make(CSize(700, 500));
  planner_->SetDate(D(2025, 1, 15));
  planner_->SetType(3);
  EXPECT_EQ(planner_->GetDateStart(), D(2024, 12, 30));
  EXPECT_EQ(View()->GetCaptionFormat(), "dddd");
  CRect client;
  planner_->GetClientRect(client);
  kit::MemDC dc(client.Width(), client.Height());
  dc.cdc().SetBkMode(TRANSPARENT);
  CFont* pOld = View()->SelectFont(&dc.cdc());
  dc.recorder().clear();
  planner_->OnDraw(&dc.cdc());
  if (pOld) dc.cdc().SelectObject(pOld);
  std::string calls;
  for (const NvGdiCall& call : dc.recorder().calls()) calls += call.text + "\n";
  for (const char* text : {"30 December", "1 January 2025", "1 February", "Monday", "Sat/Sun"})
    EXPECT_NE(calls.find(text), std::string::npos) << text;
}

TEST_F(MonthWeekTest, ASelectedAppointmentIsFilledWithTheHighlight) {
  Make();
  planner_->SetType(3);
  CKitAppointment* a = AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "review");
  planner_->SelectAppointment(QueriedAt(0));
  const CRect r = a->GetRectDraw(D(2024, 3, 13));
  CRect client;
  planner_->GetClientRect(client);
  kit::MemDC dc(client.Width(), client.Height());
  dc.cdc().SetBkMode(TRANSPARENT);
  CFont* pOld = View()->SelectFont(&dc.cdc());
  planner_->OnDraw(&dc.cdc());
  if (pOld) dc.cdc().SelectObject(pOld);
  EXPECT_EQ(dc.Pixel(r.left + 1, r.top + 1), globalData.clrHilite);
  EXPECT_EQ(dc.Pixel(r.right - 2, r.bottom - 2), globalData.clrHilite);
  // Unselected with default colours: no fill of its own.
  planner_->ClearAppointmentSelection();
  kit::MemDC plain(client.Width(), client.Height());
  plain.cdc().SetBkMode(TRANSPARENT);
  pOld = View()->SelectFont(&plain.cdc());
  planner_->OnDraw(&plain.cdc());
  if (pOld) plain.cdc().SelectObject(pOld);
  EXPECT_NE(plain.Pixel(r.right - 2, r.bottom - 2), globalData.clrHilite);
}

}  // namespace

namespace {

// One piece of a short appointment drawn by the week and month views at
// several widths: times as text while two reference widths fit, clock icons
// when asked for (always with a tooltip), images until one does not fit,
// which then hides the description.
TEST_F(MonthWeekTest, APieceShowsWhatFitsAndAsksForATooltipOtherwise) {
  Make();
  planner_->SetType(2);
  CKitPlannerView* v = View();
  kit::MemDC dc(400, 40);
  CFont* pOld = v->SelectFont(&dc.cdc());
  CString ref = COleDateTime(2005, 1, 1, 23, 59, 0).Format("%H:%M%p");
  ref.MakeLower();
  const int tw = dc.cdc().GetTextExtent(ref).cx;
  const CSize g = CKitPlannerManagerCtrl::GetImageSize();
  ASSERT_EQ(g, CSize(16, 16));
  struct Case {
    const char* what;
    int width;  // of the piece, 5 pixels of it kept free on each side
    int images;
    BOOL icons;
    BOOL finishShown;
    const char* text;
    BOOL tooltip;
  } cases[] = {
      {"room for the start time only", 2 * tw + 10, 0, FALSE, FALSE, "short", TRUE},
      {"one pixel short of two reference widths", 2 * tw + 10 - 1, 0, FALSE, FALSE, "short", TRUE},
      {"start and finish with room to spare", 6 * tw, 0, FALSE, TRUE, "x", FALSE},
      {"clock icons always ask for a tooltip", 6 * tw, 0, TRUE, TRUE, "x", TRUE},
      {"three images where one fits hide the text", 10 + 5 + 1 + 2 * 16, 3, FALSE, FALSE, "x", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    planner_->SetTimeIconsShown(c.icons);
    planner_->SetFinishTimeShown(c.finishShown);
    CKitAppointment a(D(2024, 3, 13, 9), D(2024, 3, 13, 10), c.text);
    for (int i = 0; i < c.images; ++i) a.AddImage(i);
    CKitAppointmentDrawStructEx part;
    part.SetRect(CRect(0, 5, c.width, 5 + v->GetRowHeight()));
    part.SetBorder(CKitAppointmentDrawStruct::BORDER_BOTH);
    part.SetVisible(TRUE);
    dc.recorder().clear();
    v->DrawAppointment(&dc.cdc(), &a, &part);
    EXPECT_EQ(part.IsToolTipNeeded(), c.tooltip);
    std::string texts;
    for (const NvGdiCall& call : dc.recorder().calls()) texts += call.text + "|";
    const bool timesShown = texts.find("9:00am") != std::string::npos;
    EXPECT_EQ(timesShown, !c.icons && c.width - 10 >= 2 * tw) << texts;
    if (c.images == 3) {
      EXPECT_EQ(texts.find("x|"), std::string::npos) << texts;
    }
  }
  if (pOld) dc.cdc().SelectObject(pOld);
}

}  // namespace
