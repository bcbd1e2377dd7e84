// The chart pane and the status chart: a new pane's chart, the pending-update
// timer on the manual clock, labels that wait for the next repaint, resizing,
// minus infinity, and the status chart's arrows.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <cmath>
#include <limits>

#include "chart_probe.h"
#include "charts/ChartBar.h"
#include "charts/MyChart.h"
#include "kitdockkit.h"
#include "kittesting.h"

namespace {

using charts_test::Lines;

// Runs each test on a real chart bar inside a frame, with time standing still unless a test moves
// it on by RunFor.
class ChartBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock turns manual before the bar exists, so the bar cannot start a timer on the running
    // clock.
    NvClockSetManual(TRUE);
    ASSERT_TRUE(bar_.CreateEx(0, "Log (Bit Error Rate)", host_.get(), CRect(0, 0, 420, 260), TRUE, 0xE810,
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
    // Lets the messages of creation run out, so a test starts with a bar that has settled.
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // The window goes while the clock is still manual. TearDown runs before the members are
    // destroyed, so the host still stands here.
    bar_.DestroyWindow();
    NvClockSetManual(FALSE);
  }
  HWND Chart() { return bar_.GetChart()->GetSafeHwnd(); }
  // A null rectangle asks only whether an update region exists. The call does not validate the
  // region, so asking leaves the pending repaint in place.
  bool NeedsPaint() { return ::GetUpdateRect(Chart(), nullptr, FALSE) != FALSE; }

  // Declared before bar_ and so destroyed after it: the bar's parent must outlive the bar.
  kit::KitFrameHost host_{CSize(640, 480)};
  CChartBar bar_;
};

TEST_F(ChartBarTest, ANewBarShowsAnEmptyChartReadyForItsWindow) {
  CChartEx& chart = *bar_.GetChart();
  ASSERT_NE(Chart(), nullptr);
  EXPECT_EQ(chart.GetDlgCtrlID(), 2);
  EXPECT_EQ(chart.GetParent(), &bar_);
  EXPECT_EQ(chart.GetGradientStart(), 0xFFBFBFu);
  EXPECT_EQ(chart.GetGradientEnd(), 0xFFFFFFu);
  EXPECT_EQ(chart.GetGradientAngle(), 45);
  EXPECT_TRUE(chart.IsLegendShown());
  EXPECT_TRUE(chart.IsLegendRight());
  EXPECT_TRUE(chart.GetSpareFlag());
  EXPECT_EQ(chart.GetMaxPoints(), 370);
  EXPECT_EQ(chart.GetPointCount(), 370);
  EXPECT_EQ(chart.GetLegendSampleText(), "8.8888888%");
  EXPECT_EQ(chart.GetMinLabelWidth(), 60);

  // On screen: the 60-pixel label column, then the plot's light blue fading
  // to white, and the legend's reserve on the right.
  bar_.SetValueRange(-8, 0);
  // Paints first, so that the plot rectangle and the pixels read below belong to the range just
  // set.
  bar_.Redraw();
  nv::test::RunUntilIdle();
  const CRect plot = chart.GetPlotRect();
  EXPECT_EQ(plot.left, 60);
  CRect client;
  chart.GetClientRect(client);
  // The reserve is the sample text plus 50 pixels, but at most a third of the client width: 140 of
  // 420, for example. The plot ends 10 pixels before it.
  const int legend = std::min(charts_test::TextWidthOf(charts_test::GuiFont(), "8.8888888%") + 50, client.Width() / 3);
  EXPECT_EQ(plot.right, client.right - legend - 10);
  const COLORREF corner = nv::test::WindowPixel(Chart(), plot.left + 2, plot.top + 2);
  // The gradient starts at 0xFFBFBF, which as a COLORREF has blue 0xFF and red 0xBF, so near the
  // starting corner blue must exceed red. At the white end the two would be equal.
  EXPECT_GT(GetBValue(corner), GetRValue(corner));
  EXPECT_EQ(nv::test::WindowPixel(Chart(), 3, plot.top + 2), RGB(255, 255, 255));
}

TEST_F(ChartBarTest, PointsWithinASecondLeaveOnePendingTimer) {
  EXPECT_FALSE(bar_.IsTimerPending());
  bar_.SetValueRange(-8, 0);
  // The points fall at 0, 90 and so on to 810 ms, and the loop ends at 900. The checks below then
  // stand at 1790 and 1830 ms, 980 and 1020 after the last point. A timer counted from the first
  // point would be gone by 1790.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(bar_.AddPoint(-3, i % 3));
    nv::test::RunFor(90);
  }
  EXPECT_TRUE(bar_.IsTimerPending());
  nv::test::RunFor(1000 - 90 - 20);  // just short of a second after the last point
  EXPECT_TRUE(bar_.IsTimerPending());
  nv::test::RunFor(40);
  EXPECT_FALSE(bar_.IsTimerPending());
  bar_.AddEmptyPoint(1);
  EXPECT_TRUE(bar_.IsTimerPending());
  nv::test::RunFor(1010);
  EXPECT_FALSE(bar_.IsTimerPending());
  // AddPoint answers TRUE even for a channel the chart refuses.
  EXPECT_TRUE(bar_.AddPoint(1, 13));
}

TEST_F(ChartBarTest, LabelsWaitForTheNextRepaintPointsRepaint) {
  nv::test::RunUntilIdle();
  // Without this, a repaint left over from setup would make the checks below meaningless.
  ASSERT_FALSE(NeedsPaint());
  bar_.AddXLabel("00:10");
  EXPECT_FALSE(NeedsPaint());
  EXPECT_EQ(bar_.GetChart()->GetXLabels().GetSize(), 1);
  bar_.AddPoint(-2, 0, "00:11", 0xFFFFFF);
  EXPECT_TRUE(NeedsPaint());
  // Paints away the update region of the point above, so that the next check sees only what the
  // empty point asks for.
  nv::test::RunUntilIdle();
  bar_.AddEmptyPoint(0);
  EXPECT_TRUE(NeedsPaint());
}

TEST_F(ChartBarTest, ResizingTheBarResizesTheChart) {
  // SWP_NOMOVE makes the two zeros count for nothing; only the size changes.
  bar_.SetWindowPos(nullptr, 0, 0, 300, 180, SWP_NOMOVE | SWP_NOZORDER);
  CRect barClient, chartWindow;
  bar_.GetClientRect(barClient);
  bar_.GetChart()->GetWindowRect(chartWindow);
  // GetWindowRect answers in screen coordinates, so the rectangle is brought into the bar's own
  // before it is compared with the bar's client area.
  bar_.ScreenToClient(chartWindow);
  EXPECT_EQ(chartWindow, barClient);
}

TEST_F(ChartBarTest, ForwardsAndStoresMinusInfinityAsTheBottom) {
  bar_.SetValueRange(-8, 0);
  bar_.SetSeriesName(2, "QPSK");
  EXPECT_TRUE(bar_.SetLegendColour(2, RGB(9, 9, 9)));
  bar_.SetSampleIndex(3);
  bar_.AddPoint(-std::numeric_limits<double>::infinity(), 2, "", 0xFFFFFF);
  const CChartEx& chart = *bar_.GetChart();
  // Sample index 3 puts two gaps before the point, so the value lies at index 2, held to the
  // range's lower end.
  EXPECT_EQ(chart.GetValue(2, 2), -8);
  EXPECT_EQ(bar_.GetSampleIndex(), 3);
  EXPECT_EQ(chart.GetSeries(2).m_strName, "QPSK");
  bar_.ResetChannels(-1, TRUE);
  EXPECT_EQ(chart.GetSeries(2).m_adValues.GetSize(), 0);
  EXPECT_EQ(chart.GetSeries(2).m_strName, "QPSK");
  EXPECT_EQ(chart.GetMin(), -8);
}

// ------------------------------------------------------- status chart

using Status = charts_test::Probe<CMyChart>;

// The position is that of the marked point, not of the shaft. An up arrow lies below its point and
// a down arrow above it.
struct Arrow {
  long x, y;
  bool up;
};

// The arrows drawn, read back from the recorded lines: each is a shaft of
// 8 pixels ending 11 pixels from its point.
std::vector<Arrow> Arrows(const NvGdiRecorder& recorder, const std::string& pen) {
  std::vector<Arrow> arrows;
  for (const NvGdiCall& c : recorder.calls()) {
    // The pen's colour tells the arrows from other lines. The strokes of the head share the pen
    // but are not vertical, so the tests below pass them over.
    if (c.op != "LineTo" || c.get("pen").find(pen) == std::string::npos) continue;
    const auto& a = c.args;
    // For a point at y 100 the up shaft runs from 119 to 111, and 111 - 11 gives the 100 back. The
    // down shaft runs from 81 to 89.
    if (a[0] == a[2] && a[3] - a[1] == -8) arrows.push_back({a[0], a[3] - 11, true});
    if (a[0] == a[2] && a[3] - a[1] == 8) arrows.push_back({a[0], a[3] + 11, false});
  }
  return arrows;
}

TEST(StatusChart, MarkersTable) {
  const char* kPen = ":302010";  // RGB(0x30, 0x20, 0x10) as the recorder writes it
  struct Case {
    const char* what;
    int type;
    int step;  // thinning to arrange (1 or 3)
    // A plain function pointer, so the rows' lambdas must not capture anything.
    void (*feed)(Status&);
    int markedPoint;  // the point whose position the arrow takes; -1 none
    bool up, down;
  } cases[] = {
      {"up", CKitChartCtrl::TypeLine, 1, [](Status& c) {
         for (int i = 0; i < 5; ++i) c.AddPoint(10 * i, 0, nullptr, 0);
         c.MarkLastPointUp(0);
       }, 4, true, false},
      {"down replaces up", CKitChartCtrl::TypeLine, 1, [](Status& c) {
         for (int i = 0; i < 5; ++i) c.AddPoint(10 * i, 0, nullptr, 0);
         c.MarkLastPointUp(0);
         c.MarkLastPointDown(0);
       }, 4, false, true},
      {"both bits", CKitChartCtrl::TypeLine, 1, [](Status& c) {
         for (int i = 0; i < 3; ++i) c.AddPoint(50, 0, nullptr, 0);
         // Writes the data word directly, since the two marking calls replace each other's bit.
         c.SetDataAssociated(0, CMyChart::kMarkUp | CMyChart::kMarkDown);
       }, 2, true, true},
      {"thinned: drawn at its group's first point", CKitChartCtrl::TypeLine, 3, [](Status& c) {
         // With a step of 3 the last point, index 4, belongs to the group that starts at 3. The
         // arrow takes that group's column and the y of value 35, not of 45.
         for (int i = 0; i < 5; ++i) c.AddPoint(10 * i + 5, 0, nullptr, 0);
         c.MarkLastPointDown(0);
       }, 3, false, true},
      {"on an empty point", CKitChartCtrl::TypeLine, 1, [](Status& c) {
         c.AddPoint(60, 0, nullptr, 0);
         c.AddEmptyPoint(0);
         c.MarkLastPointUp(0);
       }, 1, true, false},
      {"bar charts have none", CKitChartCtrl::TypeBar, 1, [](Status& c) {
         for (int i = 0; i < 3; ++i) c.AddPoint(50, 0, nullptr, 0);
         c.MarkLastPointUp(0);
       }, -1, false, false},
  };
  for (const Case& k : cases) {
    Status c;
    c.UseFont(charts_test::GuiFont());
    c.SetChartType(k.type);
    c.SetValueRange(0, 100);
    c.SetSeriesLine(0, RGB(0x30, 0x20, 0x10), 1, PS_SOLID);
    c.SetMaxPoints(10);
    kit::MemDC probe(300, 240);
    // This draw only settles the plot rectangle, whose width the thinning case needs before the
    // points are fed.
    c.DrawChart(probe.cdc(), CRect(0, 0, 300, 240));
    // A window of three times the plot width thins by 3.
    if (k.step == 3) c.SetMaxPoints(3 * c.GetPlotRect().Width());
    k.feed(c);
    kit::MemDC dc(300, 240);
    c.DrawChart(dc.cdc(), CRect(0, 0, 300, 240));
    ASSERT_EQ(c.GetStep(), k.step) << k.what;
    const std::vector<Arrow> arrows = Arrows(dc.recorder(), kPen);
    ASSERT_EQ(arrows.size(), static_cast<size_t>(k.up) + static_cast<size_t>(k.down)) << k.what;
    if (k.markedPoint < 0) continue;
    const CRect plot = c.GetPlotRect();
    // The same whole-number division as the chart's columns: a plot 200 wide with 10 points gives
    // 20 pixels each, and with 600 points thinned by 3 it gives 1.
    const int xstep = plot.Width() * k.step / c.GetPointCount();
    const long x = plot.left + (k.markedPoint / k.step) * xstep;
    const long y = c.ValueToY(c.GetValue(0, k.markedPoint), plot);
    for (const Arrow& a : arrows) {
      EXPECT_EQ(a.x, x) << k.what;
      EXPECT_EQ(a.y, y) << k.what;
      // The shaft's pixels, and the head's end pixels one short of their ends.
      const int d = a.up ? 1 : -1;
      EXPECT_EQ(dc.Pixel(x, y + 15 * d), RGB(0x30, 0x20, 0x10)) << k.what;
      EXPECT_EQ(dc.Pixel(x - 2, y + 14 * d), RGB(0x30, 0x20, 0x10)) << k.what;
      EXPECT_EQ(dc.Pixel(x + 2, y + 14 * d), RGB(0x30, 0x20, 0x10)) << k.what;
    }
  }
  Status empty;
  EXPECT_FALSE(empty.MarkLastPointUp(0));
  EXPECT_FALSE(empty.MarkLastPointDown(13));
}

}  // namespace
