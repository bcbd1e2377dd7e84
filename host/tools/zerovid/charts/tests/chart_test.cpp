// The chart window drawn on a 32-bit memory DC: the value axis and its step,
// thinning, x labels, the legend, the four chart types, the plot area, the
// border, the copy of the clip box, and ranges that leave nothing to scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "chart_probe.h"
#include "charts/KitChartCtrl.h"
#include "kitdockkit.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kittesting.h"

namespace {

using charts_test::Lines;
using charts_test::Probe;
using Chart = Probe<CKitChartCtrl>;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The label text of a value at a step, as the axis writes it.
std::string StepText(double v, double step) {
  char buf[64];
  if (step >= 1) {
    // The cast cuts toward zero, so a base of -0.5 with a step of 1 reads 0, not -1.
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  } else {
    // The limits sit just under 0.01 and 0.1, so that the binary rounding of a step cannot move it
    // into the wrong group: 0.005 gets three decimals, 0.01 to 0.05 two and 0.1 to 0.5 one.
    const int decimals = step < 0.0099 ? 3 : step < 0.099 ? 2 : 1;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  }
  return buf;
}

// The y of a value in a plot, by the mapping rule.
int MapY(double v, double base, double max, const CRect& plot) {
  // Adding half before the cut rounds to the nearest pixel as long as v is not below base. On an
  // axis from 0 to 10 in a plot 100 pixels high, 7 lands 70 pixels above the bottom. max must
  // differ from base.
  return plot.bottom - static_cast<int>(plot.Height() * (v - base) / (max - base) + 0.5);
}

// Works out the expected step independently from the plot height, the font's text height and the
// range, then checks it through the recorded labels: their number, the lowest text and the highest
// text together pin down the step and where the axis starts.
TEST(ChartWindow, ValueStepFollowsPlotHeightTextHeightAndRange) {
  // Sorted smallest first, because the search below stops at the first step that leaves enough
  // room and so ends with the finest one that fits.
  const double candidates[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};
  struct Range {
    double lo, hi;
  } ranges[] = {{0, 100}, {0, 1000}, {0, 1}, {-3, 7}, {3, 7}, {0, 0.01}, {-0.5, 0.25}};
  for (int plotHeight : {60, 100, 240}) {
    for (int fontHeight : {-11, -18}) {
      CFont font;
      ASSERT_TRUE(font.CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma"));
      const int th = charts_test::TextHeightOf(font);
      for (const Range& r : ranges) {
        const std::string what = std::to_string(plotHeight) + " px, th " + std::to_string(th) + ", " +
                                 std::to_string(r.lo) + ".." + std::to_string(r.hi);
        Chart chart;
        chart.UseFont(font);
        chart.AddValue(r.lo, 0);
        chart.AddValue(r.hi, 0);
        // Adds back what the chart takes from the client height when there are no x labels. The
        // halves are whole pixels: with a text height of 13, a plot of 100 needs 100 + 12 + 10 =
        // 122. The assertion after the draw guards this sum, since the expected step depends on
        // the exact plot height.
        const int height = plotHeight + 2 * (th / 2) + 10;
        kit::MemDC dc(400, height);
        chart.DrawChart(dc.cdc(), CRect(0, 0, 400, height));
        ASSERT_EQ(chart.GetPlotRect().Height(), plotHeight) << what;

        const double base = r.lo > 0 ? 0.0 : r.lo;
        double step = 0;
        for (double c : candidates) {
          const int n = static_cast<int>((r.hi - base) / c + 0.5);
          // The test for n also keeps a step far larger than the range from dividing by zero. With
          // 100 pixels, text height 13 and values 0 to 100, a step of 10 leaves 10 pixels per
          // interval, not more than 19, while 20 makes five intervals of 20 pixels and is taken.
          if (n > 0 && plotHeight / n > th * 3 / 2) {
            step = c;
            break;
          }
        }
        const auto labels = chart.Labels();
        // Values 0 to 1000 on 60 pixels end here: even a step of 100 would make ten intervals of 6
        // pixels. The chart then draws neither labels nor lines instead of crowding them.
        if (step == 0) {
          EXPECT_TRUE(labels.empty()) << what;
          EXPECT_TRUE(Lines(dc.recorder()).empty()) << what << ": no grid and no axis";
          continue;
        }
        // The small addend keeps a quotient that should be whole, such as 0.01 / 0.001, from
        // falling just below it and losing a label. One more is counted for the base itself: 0 to
        // 100 by 20 gives six labels.
        const int count = static_cast<int>(std::floor((r.hi - base) / step + 1e-9)) + 1;
        ASSERT_EQ(static_cast<int>(labels.size()), count) << what;
        EXPECT_EQ(labels.front().second, StepText(base, step)) << what;
        // The top label need not be the maximum: for 3 to 7 with a step of 2 the axis starts at 0,
        // has four labels and ends at 6.
        EXPECT_EQ(labels.back().second, StepText(base + (count - 1) * step, step)) << what;
      }
    }
  }
}

TEST(ChartWindow, LongSeriesAreThinnedToOnePointPerColumn) {
  Chart chart;
  chart.UseFont(charts_test::GuiFont());
  for (int i = 0; i < 2000; ++i) chart.AddValue(i % 50, 0);
  // This first draw serves to learn how wide the label column is. The column does not change with
  // the client width, so its right edge plus 300 gives the client for the second draw.
  kit::MemDC probe(400, 200);
  chart.DrawChart(probe.cdc(), CRect(0, 0, 400, 200));
  // A client just wide enough for a 300-pixel plot: every 7th value.
  const int width = chart.GetPlotRect().left + 300;
  kit::MemDC dc(width, 200);
  chart.DrawChart(dc.cdc(), CRect(0, 0, width, 200));
  ASSERT_EQ(chart.GetPlotRect().Width(), 300);
  EXPECT_EQ(chart.GetStep(), 7);
  const auto polylines = dc.recorder().find("Polyline");
  ASSERT_EQ(polylines.size(), 1u);
  // The recording holds x and y in turn. Taking every 7th of 2000 values leaves 2006 / 7 = 286
  // points, hence 572 numbers.
  EXPECT_EQ(polylines[0].args.size(), 2u * ((2000 + 6) / 7));
  // Whole-pixel spacing: 2100 / 2000 comes to 1, so neighbouring points sit one pixel apart and
  // the line ends short of the right edge.
  EXPECT_EQ(polylines[0].args[2] - polylines[0].args[0], 300 * 7 / 2000);
}

TEST(ChartWindow, CrowdedXLabelsAreSkippedButKeepTheirGridLines) {
  Chart chart;
  chart.UseFont(charts_test::GuiFont());
  for (int i = 0; i < 12; ++i) chart.AddValue(i, 0, "WWWW");
  kit::MemDC dc(300, 200);
  chart.DrawChart(dc.cdc(), CRect(0, 0, 300, 200));
  const CRect plot = chart.GetPlotRect();
  // Counts lines that keep one x and run the full plot height. Asking for an x right of the plot's
  // left edge leaves out the y axis, and tick marks or horizontal grid lines fail the other
  // conditions.
  int vertical = 0;
  for (const auto& l : Lines(dc.recorder()))
    if (l[0] == l[2] && l[1] == plot.top && l[3] == plot.bottom && l[0] > plot.left) ++vertical;
  EXPECT_EQ(vertical, 11);  // the first label's line is the y axis
  const int textWidth = charts_test::TextWidthOf(charts_test::GuiFont(), "WWWW");
  std::vector<long> xs;
  for (const NvGdiCall& c : dc.recorder().calls())
    if (c.text == "WWWW" && c.op != "DrawText") xs.push_back(c.args[0]);
  // At least two labels must have been drawn, or the spacing loop below would check nothing; fewer
  // than twelve proves that some were skipped.
  ASSERT_GE(xs.size(), 2u);
  EXPECT_LT(xs.size(), 12u);
  // The recorded x is the middle of a label, so half a width is taken off or added to reach its
  // edges. For a text 40 pixels wide, neighbouring middles must be at least 45 apart.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i] - textWidth / 2, xs[i - 1] + textWidth / 2 + 4);
}

TEST(ChartWindow, LegendWidthRuleCapAndNoLegendWithoutNames) {
  struct Case {
    const char* what;
    int width;
    bool names;
  } cases[] = {{"wide", 600, true}, {"capped at a third", 150, true}, {"no names", 600, false}};
  for (const Case& c : cases) {
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    chart.SetLegend(TRUE, TRUE);
    chart.AddValue(1, 0);
    chart.AddValue(2, 1);
    if (c.names) {
      chart.SetSeriesName(0, "Alpha");
      chart.SetSeriesName(1, "Longer name");
    }
    kit::MemDC dc(c.width, 200);
    chart.DrawChart(dc.cdc(), CRect(0, 0, c.width, 200));
    int legend = 0;
    if (c.names) {
      // The longest name sets the width, with 50 pixels added for the rest of an entry. At a
      // client width of 150 the cap is 50, which that sum always exceeds, so the plot ends at 150
      // - 50 - 10 = 90.
      legend = std::min(charts_test::TextWidthOf(charts_test::GuiFont(), "Longer name") + 50, c.width / 3);
    }
    EXPECT_EQ(chart.GetPlotRect().right, legend ? c.width - legend - 10 : c.width) << c.what;
    int names = 0;
    for (const NvGdiCall& call : dc.recorder().find("DrawText"))
      if (call.text == "Alpha" || call.text == "Longer name") ++names;
    EXPECT_EQ(names, c.names ? 2 : 0) << c.what;
  }
}

TEST(ChartWindow, LineBarAndAreaFixtures) {
  const CRect client(0, 0, 320, 200);
  {
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    // The values span exactly 0 to 10, which fixes the scale used by MapY. The two sevens make a
    // flat stretch for the pixel check, and the mirrored second series runs at 3 there, so it
    // cannot paint over it.
    const double values[] = {0, 7, 7, 10, 0};
    for (double v : values) chart.AddValue(v, 0);
    for (double v : values) chart.AddValue(10 - v, 1);
    chart.SetSeriesLine(0, RGB(255, 0, 0), 1, PS_SOLID);
    chart.SetSeriesLine(1, RGB(0, 0, 255), 1, PS_SOLID);
    kit::MemDC dc(client.Width(), client.Height());
    chart.DrawChart(dc.cdc(), client);
    const CRect plot = chart.GetPlotRect();
    const auto polylines = dc.recorder().find("Polyline");
    ASSERT_EQ(polylines.size(), 2u);
    // Five points share the width as five steps, not four, so the last point lies one step before
    // the right edge.
    const int xstep = plot.Width() / 5;
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(polylines[0].args[2 * k], plot.left + k * xstep);
      EXPECT_EQ(polylines[0].args[2 * k + 1], MapY(values[k], 0, 10, plot));
    }
    EXPECT_EQ(polylines[0].get("pen"), "solid:1:FF0000");
    EXPECT_EQ(polylines[1].get("pen"), "solid:1:0000FF");
    // The flat stretch between points 1 and 2 is red at y(7), off every grid line.
    EXPECT_EQ(dc.Pixel(plot.left + xstep + 3, MapY(7, 0, 10, plot)), RGB(255, 0, 0));
  }
  {
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    chart.SetChartType(CKitChartCtrl::TypeBar);
    chart.AddValue(2, 0);
    chart.AddValue(8, 0);
    chart.SetSeriesFillColour(0, RGB(0, 160, 0));
    kit::MemDC dc(client.Width(), client.Height());
    chart.DrawChart(dc.cdc(), client);
    const CRect plot = chart.GetPlotRect();
    const int xstep = plot.Width() / 2;
    // With a single series the bar fills its step except for one pixel, which keeps neighbouring
    // bars apart.
    EXPECT_EQ(chart.GetBarWidth(), xstep - 1);
    // The middle of the second bar, that of value 8. One pixel halfway up the bar must have the
    // fill colour, and one 3 pixels above its top must not.
    const int x = plot.left + xstep + chart.GetBarWidth() / 2;
    EXPECT_EQ(dc.Pixel(x, (MapY(8, 0, 8, plot) + plot.bottom) / 2), RGB(0, 160, 0));
    EXPECT_NE(dc.Pixel(x, MapY(8, 0, 8, plot) - 3), RGB(0, 160, 0));
  }
  {
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    chart.SetChartType(CKitChartCtrl::TypeArea);
    // Gives 6, 4, 6, 4, so the outline has slopes between its points while the lowest value still
    // leaves a tall filled area.
    for (int i = 0; i < 4; ++i) chart.AddValue(i % 2 ? 4 : 6, 0);
    chart.SetSeriesFillColour(0, RGB(0, 0, 200));
    kit::MemDC dc(client.Width(), client.Height());
    chart.DrawChart(dc.cdc(), client);
    const CRect plot = chart.GetPlotRect();
    const auto polygons = dc.recorder().find("Polygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].args.size(), 2u * 6);  // bottom, four points, bottom
    // An eighth of the width is half a step, between the first two points, where the area reaches
    // about 5. Near the bottom it must be filled; 5 pixels above the y of the maximum nothing of
    // it may show.
    EXPECT_EQ(dc.Pixel(plot.left + plot.Width() / 8, plot.bottom - 3), RGB(0, 0, 200));
    EXPECT_NE(dc.Pixel(plot.left + plot.Width() / 8, MapY(6, 0, 6, plot) - 5), RGB(0, 0, 200));
  }
}

TEST(ChartWindow, PieSlicesFillTheirWedgeOnly) {
  const CRect client(0, 0, 240, 240);
  // Hides the imported Probe template inside this test. Chart was defined before and still names
  // the recording chart.
  struct Probe {
    double degrees;
    // Which channel dominates: 0 red, 1 green, 2 blue, 3 red and green.
    int colour;
  };
  // Angles run counter-clockwise from three o'clock. Four equal values cover 90 degrees each, so
  // the probes sit in the middle of the wedges. In the second case -5 adds nothing to the total,
  // which leaves red on 0 to 180 degrees and blue on 180 to 360, with no green between them.
  struct Case {
    const char* what;
    std::vector<double> values;
    std::vector<Probe> probes;
  } cases[] = {
      {"quarters", {1, 1, 1, 1}, {{45, 0}, {135, 1}, {225, 2}, {315, 3}}},
      {"a negative value is an empty slice", {1, -5, 1}, {{60, 0}, {120, 0}, {240, 2}, {300, 2}}},
  };
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  for (const Case& c : cases) {
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    chart.SetChartType(CKitChartCtrl::TypePie);
    for (size_t i = 0; i < c.values.size(); ++i) chart.AddValue(c.values[i], 0, nullptr, colours[i]);
    kit::MemDC dc(client.Width(), client.Height());
    chart.DrawChart(dc.cdc(), client);
    const CRect plot = chart.GetPlotRect();
    const int side = std::min(plot.Width(), plot.Height());
    const CPoint centre = plot.CenterPoint();
    // The pie keeps 20 pixels from the edge of its square. Probes at 0.4 of this radius stay clear
    // of the centre, where the wedges meet, and of the rim. The corner probe, at 0.9 on both axes,
    // is about 1.27 radii out and so beyond the ellipse.
    const double radius = side / 2 - 20;
    // An empty slice still makes its Pie call, so the count follows the number of values, not of
    // visible wedges.
    EXPECT_EQ(dc.recorder().find("Pie").size(), c.values.size()) << c.what;
    for (const Probe& p : c.probes) {
      const double a = p.degrees * 3.14159265 / 180;
      const COLORREF px = dc.Pixel(centre.x + static_cast<int>(radius * 0.4 * std::cos(a)),
                                   centre.y - static_cast<int>(radius * 0.4 * std::sin(a)));
      // A slice fades from its colour to white, so the exact pixel depends on the gradient.
      // Comparing channels tells the slices apart without tying the test to the shade.
      const int r = GetRValue(px), g = GetGValue(px), b = GetBValue(px);
      switch (p.colour) {
        case 0: EXPECT_TRUE(r > g && r > b) << c.what << " at " << p.degrees; break;
        case 1: EXPECT_TRUE(g > r && g > b) << c.what << " at " << p.degrees; break;
        case 2: EXPECT_TRUE(b > r && b > g) << c.what << " at " << p.degrees; break;
        default: EXPECT_TRUE(r > b && g > b) << c.what << " at " << p.degrees; break;
      }
    }
    // Outside the ellipse, in the corner of its square, nothing was painted.
    EXPECT_EQ(dc.Pixel(centre.x + static_cast<int>(radius * 0.9), centre.y - static_cast<int>(radius * 0.9)), kWhite)
        << c.what;
  }
  Chart empty;
  empty.UseFont(charts_test::GuiFont());
  empty.SetChartType(CKitChartCtrl::TypePie);
  // Neither 0 nor -3 adds to the total, so there is no sum to divide the circle by and no slice
  // may be drawn.
  empty.AddValue(0, 0);
  empty.AddValue(-3, 0);
  kit::MemDC dc(client.Width(), client.Height());
  empty.DrawChart(dc.cdc(), client);
  EXPECT_TRUE(dc.recorder().find("Pie").empty());
}

TEST(ChartWindow, PlotAreaIsTheDrawManagersAngledGradient) {
  Chart chart;
  chart.UseFont(charts_test::GuiFont());
  chart.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
  chart.AddValue(0, 0);
  chart.AddValue(10, 0);
  chart.SetSeriesLine(0, RGB(0xC0, 0xC0, 0xC0), 1, PS_SOLID);  // skipped like the grid
  const CRect client(0, 0, 300, 200);
  kit::MemDC dc(300, 200);
  chart.DrawChart(dc.cdc(), client);
  const CRect plot = chart.GetPlotRect();
  // Drops the last column of an odd width: a plot 251 pixels wide is compared over 250.
  const int endX = plot.left + 2 * (plot.Width() / 2);
  CRect area(plot.left, plot.top, endX, plot.bottom);
  area.DeflateRect(1, 1);
  // Takes back the deflation at the bottom, so the gradient is inset by a pixel on the left, top
  // and right but reaches the plot's lower edge. The reference must use this exact rectangle,
  // since its size decides the colour of each pixel.
  area.bottom += 1;
  kit::MemDC reference(300, 200);
  CKitDrawManager(reference.cdc()).FillGradientByAngle(area, 0xFFBFBF, 0xFFFFFF, 45);
  int compared = 0, differing = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (dc.Pixel(x, y) == RGB(0xC0, 0xC0, 0xC0)) continue;  // a grid line or the series
      ++compared;
      if (dc.Pixel(x, y) != reference.Pixel(x, y)) ++differing;
    }
  }
  // Skipped pixels must stay below a tenth of the area; otherwise zero differences could come from
  // having compared almost nothing.
  EXPECT_GT(compared, area.Width() * area.Height() * 9 / 10);
  EXPECT_EQ(differing, 0);
  // Painted again over other pixels (the chart keeps the gradient it drew),
  // and again after the colours changed.
  kit::MemDC again(300, 200, RGB(10, 20, 30));
  chart.DrawChart(again.cdc(), client);
  for (int y = area.top; y < area.bottom; y += 7)
    for (int x = area.left; x < area.right; x += 5) EXPECT_EQ(again.Pixel(x, y), dc.Pixel(x, y)) << x << "," << y;
  chart.SetPlotAreaGradient(0x00FF00, 0xFFFFFF, 45);
  chart.DrawChart(again.cdc(), client);
  kit::MemDC green(300, 200);
  CKitDrawManager(green.cdc()).FillGradientByAngle(area, 0x00FF00, 0xFFFFFF, 45);
  EXPECT_EQ(again.Pixel(area.left + 3, area.bottom - 3), green.Pixel(area.left + 3, area.bottom - 3));
  // Opposite corners of the reference differ, which shows that a real gradient was compared and
  // not a flat fill.
  EXPECT_NE(reference.Pixel(area.left, area.top), reference.Pixel(area.right - 1, area.bottom - 1));
}

// The background is filled only around the plot area when the plot area
// covers its own rectangle: whatever the target held before, every pixel
// comes out the same, the background shows around the plot, and the border
// lies over the background.
TEST(ChartWindow, EveryPixelIsPaintedWhateverTheTargetHeld) {
  enum Plot { Gradient, Solid, Unfilled };
  enum Data { Line, NoPoints, Pie, EmptyRange, Bars };
  struct Case {
    Plot plot;
    Data data;
    bool border;
    bool legendRight;
  };
  const Case cases[] = {
      {Gradient, Line, false, true},     {Gradient, Line, true, true},      {Gradient, Line, true, false},
      {Solid, Line, true, true},         {Unfilled, Line, true, true},      {Gradient, NoPoints, true, true},
      {Solid, NoPoints, false, false},   {Unfilled, NoPoints, true, true},  {Gradient, Pie, true, true},
      {Gradient, EmptyRange, true, true}, {Gradient, Bars, false, true},    {Solid, Bars, true, false},
  };
  const COLORREF background = RGB(250, 240, 200);
  const CRect client(0, 0, 320, 180);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plot " << c.plot << ", data " << c.data << ", border " << c.border
                                    << ", legend right " << c.legendRight);
    Chart chart;
    chart.UseFont(charts_test::GuiFont());
    chart.UseBorder(c.border ? 2 : 0);
    chart.SetBackgroundColour(background);
    if (c.plot == Gradient) chart.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
    if (c.plot == Solid) chart.SetPlotAreaColour(RGB(200, 220, 255));
    chart.SetLegend(TRUE, c.legendRight ? TRUE : FALSE);
    chart.SetSeriesName(0, "Level");
    chart.SetSeriesLine(0, RGB(200, 0, 0), 1, PS_SOLID);
    if (c.data == Pie) chart.SetChartType(CKitChartCtrl::TypePie);
    if (c.data == Bars) chart.SetChartType(CKitChartCtrl::TypeBar);
    // Two zeros make points without a range, unlike NoPoints, where the series stays empty. Both
    // leave the axis nothing to scale, but here the plot still has a line to draw.
    if (c.data == EmptyRange) {
      chart.AddValue(0, 0);
      chart.AddValue(0, 0);
    } else if (c.data != NoPoints) {
      // Values run from 1 to 11, so they are all positive and the axis starts at 0.
      for (int i = 0; i < 30; ++i) chart.AddValue(1 + (i * 7) % 11, 0);
    }
    // The two fills differ in all three channels. A pixel the chart fails to paint keeps the fill
    // of its own target and is counted as a difference.
    kit::MemDC dark(320, 180, RGB(1, 2, 3));
    kit::MemDC light(320, 180, RGB(254, 0, 254));
    chart.DrawChart(dark.cdc(), client);
    chart.DrawChart(light.cdc(), client);
    int differing = 0;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x) differing += dark.Pixel(x, y) != light.Pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Just inside the border, around a plot of points (a pie's or an empty
    // chart's frame runs along the border).
    const int b = c.border ? 2 : 0;
    if (c.data != NoPoints && c.data != Pie) {
      EXPECT_EQ(dark.Pixel(b, b), background);
      EXPECT_EQ(dark.Pixel(b, 179 - b), background);
      EXPECT_EQ(dark.Pixel(319 - b, 179 - b), background);
    }
    if (c.border) {
      // The border is two pixels deep: shadow on the outer top and left, highlight on the outer
      // bottom and right, and the face colour on the inner ring.
      EXPECT_EQ(dark.Pixel(0, 0), ::GetSysColor(COLOR_BTNSHADOW));
      EXPECT_EQ(dark.Pixel(319, 179), ::GetSysColor(COLOR_BTNHIGHLIGHT));
      EXPECT_EQ(dark.Pixel(1, 1), globalData.clrBtnFace);
    }
  }
}

TEST(ChartWindow, EmptyRangeAndNaNMapToTheBottomWithoutGrid) {
  Chart chart;
  chart.UseFont(charts_test::GuiFont());
  chart.AddValue(5, 0);
  // Without this reset the 5 would stay in the range, and the two zeros would be drawn on an
  // ordinary axis from 0 to 5.
  chart.ClearSeries(-1);
  chart.AddValue(0, 0);
  chart.AddValue(0, 0);
  kit::MemDC dc(300, 200);
  chart.DrawChart(dc.cdc(), CRect(0, 0, 300, 200));
  EXPECT_TRUE(chart.labels.empty());
  EXPECT_TRUE(Lines(dc.recorder()).empty());
  const auto polylines = dc.recorder().find("Polyline");
  ASSERT_EQ(polylines.size(), 1u);
  // Odd positions of the recording are the y values; with no range to map onto, they must equal
  // the plot's bottom.
  for (size_t i = 1; i < polylines[0].args.size(); i += 2) EXPECT_EQ(polylines[0].args[i], chart.GetPlotRect().bottom);

  Chart nan;
  nan.AddValue(1, 0);
  nan.AddValue(std::numeric_limits<double>::quiet_NaN(), 0);
  nan.AddValue(3, 0);
  // The NaN between the two numbers must not enter the range, because one NaN limit would leave
  // the whole chart without a scale.
  EXPECT_EQ(nan.GetMin(), 1);
  EXPECT_EQ(nan.GetMax(), 3);
  EXPECT_EQ(nan.ValueToY(std::numeric_limits<double>::quiet_NaN(), CRect(0, 0, 10, 50)), 50);
}

TEST(ChartWindow, DataRulesAndRejectedSeries) {
  Chart chart;
  EXPECT_FALSE(chart.AddValue(1, 13));
  EXPECT_FALSE(chart.AddValue(1, -1));
  EXPECT_TRUE(chart.AddValue(4, 2, "ignored"));
  EXPECT_TRUE(chart.AddValue(-2, 0, "first"));
  EXPECT_TRUE(chart.AddValue(9, 0));
  EXPECT_EQ(chart.GetXLabels().GetSize(), 2);  // labels come with series 0 only
  EXPECT_EQ(chart.GetMin(), -2);
  EXPECT_EQ(chart.GetMax(), 9);
  // The longest series counts, not the sum: series 0 has two values and series 2 has one.
  EXPECT_EQ(chart.GetPointCount(), 2);
  EXPECT_EQ(chart.CountNonEmptySeries(), 2);
  // A series outside the range answers 0, whereas a bad index within a valid series throws, as
  // checked next.
  EXPECT_EQ(chart.GetValue(13, 0), 0.0);
  EXPECT_THROW(
      {
        try {
          chart.GetValue(2, 5);
        } catch (CException* e) {
          e->Delete();
          // MFC throws a pointer that the catcher must delete. After that a plain int is thrown,
          // which gives EXPECT_THROW a type to check and leaks nothing.
          throw 1;
        }
      },
      int);
  chart.SetSeriesName(0, "keep");
  chart.ClearSeries(0);
  EXPECT_EQ(chart.GetXLabels().GetSize(), 0);
  EXPECT_EQ(chart.GetSeries(0).m_strName, "");
  EXPECT_EQ(chart.GetPointCount(), 2);  // one series reset keeps the scale
  chart.ClearSeries(-1);
  EXPECT_EQ(chart.GetPointCount(), 0);
  EXPECT_EQ(chart.CountNonEmptySeries(), 0);
}

// Supplies a real parent window, which creating a chart and sending it messages require. A new
// frame is made for each test.
class ChartWindowOnScreen : public ::testing::Test {
 protected:
  kit::KitFrameHost host_{CSize(400, 300)};
};

TEST_F(ChartWindowOnScreen, BorderIsDrawnByTheChartAndStyleChangesFollowIt) {
  Chart chart;
  ASSERT_TRUE(chart.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 110), host_.get(), 5));
  EXPECT_EQ(chart.GetBorder(), 2);
  EXPECT_EQ(chart.GetStyle() & WS_BORDER, 0u);
  CRect client;
  chart.GetClientRect(client);
  // The client is as large as the window: the chart has taken WS_BORDER out of the style, so
  // Windows reserves no frame and the chart draws its border inside the client.
  EXPECT_EQ(client.Size(), CSize(200, 100));
  kit::MemDC dc(200, 100);
  chart.DrawChart(dc.cdc(), client);
  EXPECT_EQ(dc.Pixel(0, 0), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(dc.Pixel(199, 99), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(dc.Pixel(1, 1), globalData.clrBtnFace);
  EXPECT_EQ(dc.Pixel(2, 2), RGB(0xC0, 0xC0, 0xC0));  // the empty plot's frame
  EXPECT_EQ(dc.Pixel(3, 3), kWhite);

  ::SetWindowLong(chart.GetSafeHwnd(), GWL_STYLE, static_cast<LONG>(chart.GetStyle() & ~WS_BORDER));
  // The stored style already lacked WS_BORDER, so the write leaves the style as it was; the chart
  // still reads the requested style and drops its border. Asking for the bit again brings the
  // border back, and again the bit itself does not stay.
  EXPECT_EQ(chart.GetBorder(), 0);
  ::SetWindowLong(chart.GetSafeHwnd(), GWL_STYLE, static_cast<LONG>(chart.GetStyle() | WS_BORDER));
  EXPECT_EQ(chart.GetBorder(), 2);
  EXPECT_EQ(chart.GetStyle() & WS_BORDER, 0u);
}

TEST_F(ChartWindowOnScreen, FontMessages) {
  Chart chart;
  ASSERT_TRUE(chart.Create(WS_CHILD, CRect(0, 0, 50, 50), host_.get(), 6));
  // Before any WM_SETFONT the chart reports the stock GUI font.
  EXPECT_EQ(reinterpret_cast<HFONT>(chart.SendMessage(WM_GETFONT)), charts_test::GuiFont());
  CFont font;
  font.CreatePointFont(120, "Arial");
  EXPECT_EQ(chart.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE), 0);
  EXPECT_EQ(reinterpret_cast<HFONT>(chart.SendMessage(WM_GETFONT)), font.GetSafeHandle());
  // Sent with no DC, the message must still return nonzero, which tells Windows that no erasing is
  // left to do.
  EXPECT_TRUE(chart.SendMessage(WM_ERASEBKGND, 0));
}

TEST(ChartWindow, PaintCopiesOnlyTheClipBox) {
  Chart chart;
  chart.UseFont(charts_test::GuiFont());
  chart.AddValue(1, 0);
  chart.AddValue(4, 0);
  const COLORREF sentinel = RGB(255, 0, 255);
  kit::MemDC dc(200, 120, sentinel);
  dc.cdc().IntersectClipRect(20, 30, 80, 60);
  chart.PaintTo(dc.cdc(), CRect(0, 0, 200, 120));
  const auto blits = dc.recorder().find("BitBlt");
  ASSERT_EQ(blits.size(), 1u);
  // The clip box from (20, 30) to (80, 60) becomes a position and a size: 60 wide and 30 high.
  EXPECT_EQ(std::vector<long>(blits[0].args.begin(), blits[0].args.begin() + 4), (std::vector<long>{20, 30, 60, 30}));
  EXPECT_EQ(dc.recorder().size(), 1u);  // the chart itself was drawn off-screen
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 200, 30), sentinel));
  EXPECT_TRUE(dc.RectIs(CRect(80, 30, 200, 60), sentinel));
  // Something inside the clip box must have changed; the checks above would also pass if nothing
  // had been copied.
  EXPECT_EQ(dc.FirstMismatch(CRect(20, 30, 80, 60), sentinel).empty(), false);
}

// A painting chart keeps the legend it drew and puts it back when the next
// paint would draw it from the same entries over the same pixels. A repaint
// after any change draws what a new chart (that has nothing kept) draws.
TEST(ChartWindow, ALegendPutBackIsTheLegendDrawnAgain) {
  // The font and brushes are declared ahead of the charts because a chart stores their handles
  // without owning them, so they have to outlive its paints.
  CFont other;
  ASSERT_TRUE(other.CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma"));
  CBrush hatch, cross;
  ASSERT_TRUE(hatch.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 90, 0)));
  ASSERT_TRUE(cross.CreateHatchBrush(HS_CROSS, RGB(90, 0, 90)));
  auto make = [](Chart& c) {
    c.UseFont(charts_test::GuiFont());
    c.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
    c.SetLegend(TRUE, TRUE);
    c.SetSeriesName(0, "Carrier level");
    c.SetSeriesName(1, "Noise");
    c.SetSeriesLine(0, RGB(200, 0, 0), 1, PS_SOLID);
    c.SetSeriesLine(1, RGB(0, 0, 200), 1, PS_SOLID);
    for (int i = 0; i < 30; ++i) {
      c.AddValue((i * 7) % 11, 0, i % 10 ? "" : "12:00");
      c.AddValue((i * 3) % 5, 1);
    }
  };
  struct Case {
    const char* what;
    std::function<void(Chart&)> change;
    // Changes made before the first paint, nothing by default. A case needs it when its change
    // should differ in one detail from what was painted already.
    std::function<void(Chart&)> before = [](Chart&) {};
  } cases[] = {
      {"nothing", [](Chart&) {}},
      {"a new point", [](Chart& c) { c.AddValue(20, 0, "13:00"); }},
      {"a renamed series", [](Chart& c) { c.SetSeriesName(1, "Floor"); }},
      {"another line colour", [](Chart& c) { c.SetSeriesLine(0, RGB(0, 160, 0), 1, PS_SOLID); }},
      {"bars of a fill colour", [](Chart& c) {
         c.SetChartType(CKitChartCtrl::TypeBar);
         c.SetSeriesFillColour(0, RGB(250, 200, 0));
       }},
      {"areas with a brush", [&](Chart& c) {
         c.SetChartType(CKitChartCtrl::TypeArea);
         c.SetSeriesFillBrush(0, hatch);
       }},
      {"another brush", [&](Chart& c) { c.SetSeriesFillBrush(0, cross); },
       [&](Chart& c) {
         // The area type and the first brush are in place before the first paint, so the later
         // change swaps one brush for another and nothing else.
         c.SetChartType(CKitChartCtrl::TypeArea);
         c.SetSeriesFillBrush(0, hatch);
       }},
      {"another background", [](Chart& c) { c.SetBackgroundColour(RGB(240, 240, 200)); }},
      {"another grid colour", [](Chart& c) { c.SetGridColour(RGB(90, 90, 90)); }},
      {"another text colour", [](Chart& c) { c.SetTextColour(RGB(0, 0, 160)); }},
      {"a third series", [](Chart& c) {
         c.SetSeriesName(2, "Third");
         c.AddValue(4, 2);
       }},
      {"the legend on the left", [](Chart& c) { c.SetLegend(TRUE, FALSE); }},
      {"another font", [&](Chart& c) { c.UseFont(other); }},
  };
  const CRect client(0, 0, 300, 140);
  auto paint = [&](Chart& c) {
    kit::MemDC dc(300, 140, RGB(1, 2, 3));
    c.PaintTo(dc.cdc(), client);
    return dc.Pixels();
  };
  for (const Case& k : cases) {
    Chart live;
    make(live);
    k.before(live);
    // Painted before the change so that the chart has something kept, which a change that goes
    // unnoticed would put back.
    const std::vector<COLORREF> first = paint(live);
    EXPECT_TRUE(paint(live) == first) << k.what << ": painted again unchanged";
    k.change(live);
    Chart fresh;
    make(fresh);
    k.before(fresh);
    k.change(fresh);
    EXPECT_TRUE(paint(live) == paint(fresh)) << k.what;
  }
}

TEST(ChartWindow, ChartsOfOneSizePaintedInTurnsEachShowTheirOwnPicture) {
  // Charts share their off-screen bitmap, gradient and kept legends by size,
  // colours and entries: each must still show its own data, colours, plot
  // area and background, whatever another one painted in between. The
  // fourth chart's legend is the first one's, over another background.
  struct Kind {
    COLORREF start;
    double scale;
    COLORREF background;
  } kinds[] = {{0xFFBFBF, 1.0, kWhite}, {0x80FF80, 3.0, kWhite}, {0xFFBFBF, 1.0, RGB(230, 230, 255)}};
  auto make = [](Chart& chart, const Kind& kind) {
    chart.UseFont(charts_test::GuiFont());
    chart.SetPlotAreaGradient(kind.start, 0xFFFFFF, 45);
    chart.SetBackgroundColour(kind.background);
    chart.SetLegend(TRUE, TRUE);
    chart.SetSeriesName(0, "Level");
    chart.SetSeriesLine(0, RGB(200, 0, 0), 1, PS_SOLID);
    for (int i = 0; i < 40; ++i) chart.AddValue(kind.scale * ((i * 7) % 11), 0);
  };
  const CRect client(0, 0, 260, 140);
  // What each chart shows when it is the only one painting.
  std::vector<COLORREF> alone[3];
  for (int k = 0; k < 3; ++k) {
    // The shared bitmaps belong to a thread, so a new thread starts with none and gives a picture
    // no other chart can have influenced. Joining at once keeps the captured k and the result
    // valid.
    std::thread([&] {
      Chart chart;
      make(chart, kinds[k]);
      kit::MemDC dc(260, 140);
      chart.PaintTo(dc.cdc(), client);
      alone[k] = dc.Pixels();
    }).join();
  }
  Chart charts[4];
  // Charts 1 and 3 are alike, chart 2 differs in gradient and scale, and chart 4 differs from
  // chart 1 in its background alone.
  const int kindOf[4] = {0, 1, 0, 2};
  for (int c = 0; c < 4; ++c) make(charts[c], kinds[kindOf[c]]);
  // From the second round on, a chart paints after the others have used the shared bitmaps, so its
  // own earlier picture is no longer the last one drawn.
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 4; ++c) {
      kit::MemDC dc(260, 140, RGB(1, 2, 3));
      charts[c].PaintTo(dc.cdc(), client);
      // The reference pixels are stored row by row, so (x, y) is at y * 260 + x.
      int differing = 0;
      for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 260; ++x) differing += dc.Pixel(x, y) != alone[kindOf[c]][static_cast<size_t>(y * 260 + x)];
      EXPECT_EQ(differing, 0) << "round " << round << ", chart " << c + 1;
    }
  }
  // The reference pictures must differ, or showing another chart's picture would go unnoticed
  // above.
  EXPECT_NE(alone[0], alone[1]);
  EXPECT_NE(alone[0], alone[2]);
}

}  // namespace
