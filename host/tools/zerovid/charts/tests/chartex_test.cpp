// The extended chart: samples and gaps across channels, the point window,
// clamping, the y labels, the legend additions, resets, runs drawn apart at
// gaps, and the chart archive with its malformed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "archive_support.h"
#include "chart_probe.h"
#include "charts/ChartEx.h"
#include "kittesting.h"

namespace {

using charts_test::Bytes;
using Chart = charts_test::Probe<CChartEx>;

// One character for each point, oldest first: 1 for a value, 0 for a gap.
std::string Flags(const CChartEx& c, int channel) {
  std::string s;
  for (int i = 0; i < c.GetFlags(channel).GetSize(); ++i) s += c.GetFlags(channel).GetAt(i) ? '1' : '0';
  return s;
}

std::string Label(const CChartEx& c, int i) { return std::string(c.GetXLabels()[i]); }

// A sample index counts from one and names the place the next point takes. Index 10 on an empty
// channel therefore means nine gaps and the value at position 9.
TEST(ChartEx, SamplesPadChannelsWithGapsUpToTheSampleIndex) {
  Chart c;
  c.SetValueRange(0, 100);
  c.SetMaxPoints(50);
  c.SetSampleIndex(10);
  // The label is dropped because only channel 0 feeds the x labels.
  EXPECT_TRUE(c.AddPoint(42, 3, "ignored", RGB(1, 2, 3)));
  EXPECT_EQ(Flags(c, 3), "0000000001");
  // Gaps padded by AddPoint take the colour of the point that caused them; those padded by
  // AddEmptyPoint, further down, are white.
  EXPECT_EQ(c.GetSeries(3).m_adwPointColours[0], RGB(1, 2, 3));
  EXPECT_EQ(c.GetValue(3, 9), 42);
  EXPECT_EQ(c.GetSampleIndex(), 10);
  EXPECT_EQ(c.GetXLabels().GetSize(), 0);

  // Channel 0 pads its labels too, at the same place.
  c.SetSampleIndex(4);
  c.AddPoint(1, 0, "L", 0);
  EXPECT_EQ(Flags(c, 0), "0001");
  ASSERT_EQ(c.GetXLabels().GetSize(), 4);
  EXPECT_EQ(Label(c, 0), "");
  EXPECT_EQ(Label(c, 3), "L");
  EXPECT_EQ(c.GetSampleIndex(), 4);

  // A channel already longer than the index is not padded.
  c.SetSampleIndex(2);
  // Channel 3 holds ten points and the index says 2, so the value is simply appended as the
  // eleventh. The index then follows the channel's new length.
  c.AddPoint(7, 3, nullptr, 0);
  EXPECT_EQ(Flags(c, 3), "00000000011");
  EXPECT_EQ(c.GetSampleIndex(), 11);

  // Empty points pad with white, add no label and leave the index alone.
  c.SetSampleIndex(6);
  // Channel 0 has four points and the index is 6, so one gap is padded at position 4 and the empty
  // point itself goes to 5.
  c.AddEmptyPoint(0);
  EXPECT_EQ(Flags(c, 0), "000100");
  EXPECT_EQ(c.GetSeries(0).m_adwPointColours[4], 0xFFFFFFu);
  EXPECT_EQ(c.GetXLabels().GetSize(), 4);
  EXPECT_EQ(c.GetSampleIndex(), 6);
  // Channel 0 now has six points but four labels. These two bring the labels level again, so the
  // labels that follow line up with their points.
  c.AddXLabel("five");
  c.AddXLabel("six");
  EXPECT_EQ(Label(c, 5), "six");

  // A gap point carries its label; so does a value that is not a number.
  c.SetSampleIndex(7);
  EXPECT_TRUE(c.AddGapPoint(0, "gap"));
  // The point is stored as a gap with the value 0 and must not reach the range, which is checked
  // below.
  c.AddPoint(std::numeric_limits<double>::quiet_NaN(), 0, "nan", 0);
  EXPECT_EQ(Flags(c, 0), "00010000");
  EXPECT_EQ(Label(c, 6), "gap");
  EXPECT_EQ(Label(c, 7), "nan");
  EXPECT_EQ(c.GetValue(0, 7), 0.0);
  EXPECT_EQ(c.GetMin(), 0);
  EXPECT_EQ(c.GetMax(), 100);

  EXPECT_FALSE(c.AddPoint(1, 13, nullptr, 0));
  EXPECT_FALSE(c.AddGapPoint(-1, nullptr));
  // Returns nothing, so only the array sizes compared below can show that the refused channel
  // changed nothing.
  c.AddEmptyPoint(13);
  // Values, colours, flags and data words are parallel arrays: in each channel the four must have
  // the same length at all times.
  for (int ch = 0; ch < CKitChartCtrl::kSeriesCount; ++ch) {
    const INT_PTR n = c.GetSeries(ch).m_adValues.GetSize();
    EXPECT_EQ(c.GetSeries(ch).m_adwPointColours.GetSize(), n);
    EXPECT_EQ(c.GetFlags(ch).GetSize(), n);
    EXPECT_EQ(c.GetDataWords(ch).GetSize(), n);
  }
}

TEST(ChartEx, TheWindowTrimsEveryArrayAndTheLabels) {
  Chart c;
  c.SetValueRange(0, 1000);
  c.SetMaxPoints(370);
  // One sample more than the window holds, so exactly one point has to be dropped, and it has to
  // go from every channel alike.
  for (int s = 1; s <= 371; ++s) {
    c.SetSampleIndex(s);
    c.AddPoint(s, 0, std::to_string(s).c_str(), 0);
    if (s % 2) c.AddPoint(s, 1, nullptr, 0);  // channel 1 misses every other sample
    c.AddEmptyPoint(2);
    // Marks the points of samples 1 and 2. Dropping the first must take the 7 with it and move the
    // 9 to position 0.
    if (s == 1) c.SetDataAssociated(0, 7);
    if (s == 2) c.SetDataAssociated(0, 9);
  }
  // The index follows the length after trimming, so it stays at 370 although 371 was set.
  EXPECT_EQ(c.GetSampleIndex(), 370);
  EXPECT_EQ(c.GetPointCount(), 370);
  for (int ch : {0, 1, 2}) {
    EXPECT_EQ(c.GetSeries(ch).m_adValues.GetSize(), 370) << ch;
    EXPECT_EQ(c.GetSeries(ch).m_adwPointColours.GetSize(), 370) << ch;
    EXPECT_EQ(c.GetFlags(ch).GetSize(), 370) << ch;
    EXPECT_EQ(c.GetDataWords(ch).GetSize(), 370) << ch;
  }
  ASSERT_EQ(c.GetXLabels().GetSize(), 370);
  EXPECT_EQ(Label(c, 0), "2");
  EXPECT_EQ(c.GetValue(0, 0), 2);
  EXPECT_EQ(c.GetDataAssociated(0, 0), 9u);
  EXPECT_EQ(c.GetFlags(1).GetAt(0), FALSE);  // sample 2 was a gap of channel 1
  EXPECT_EQ(c.GetFlags(1).GetAt(1), TRUE);
}

// The chart's arrays after any mix of samples, skipped samples, empty
// points, labels and data words are what padding every channel up to the
// sample index and then trimming to the window gives, step by step, as the
// model below does it. A sample index far past a full window is where the
// chart takes a shorter way, so the mix jumps ahead often.
TEST(ChartEx, SamplesFarAheadOfTheWindowKeepWhatPaddingThenTrimmingGives) {
  // The chart's rules in their plainest form: pad, append, then drop from the front. It is slow
  // but easy to check by eye, and every array of the chart is compared with it.
  struct Model {
    std::vector<double> values[CKitChartCtrl::kSeriesCount];
    std::vector<COLORREF> colours[CKitChartCtrl::kSeriesCount];
    std::vector<bool> flags[CKitChartCtrl::kSeriesCount];
    std::vector<DWORD> words[CKitChartCtrl::kSeriesCount];
    std::vector<std::string> labels;
    // points is the width of the chart in points and starts as the window, so it is 0 at first
    // only for a chart without a window.
    int points = 0, window = 0, sample = 0;
    double lo = 0, hi = 1000;

    // Fills the channel up to one short of the sample index, so that the point appended next lands
    // on it. Index 10 on a channel of 4 adds five gaps, and the point becomes the tenth.
    void Pad(int ch, COLORREF colour, bool withLabels) {
      const size_t length = values[ch].size();
      // Compared as signed numbers: with index 0 the left side is -1, which would wrap to a huge
      // count if it were unsigned.
      if (sample - 1 <= static_cast<int>(length)) return;
      const size_t missing = static_cast<size_t>(sample - 1) - length;
      values[ch].resize(length + missing, 0.0);
      colours[ch].resize(length + missing, colour);
      flags[ch].resize(length + missing, false);
      words[ch].resize(length + missing, 0);
      if (!withLabels || ch != 0) return;
      // Labels that end before the gap are stretched to the padded length with empty text, which
      // also makes up for any they lacked before.
      if (length >= labels.size()) {
        labels.resize(length + missing);
      } else {
        // Labels that reach past the channel's end are moved on by the gap. With two points, four
        // labels and three missing, the third label goes from position 2 to 5.
        labels.insert(labels.begin() + static_cast<long>(length), missing, std::string());
      }
    }
    void Trim() {
      // A window of 0 means no limit.
      if (window <= 0 || points <= window) return;
      const size_t excess = static_cast<size_t>(points - window);
      // The excess is counted on the chart and not on each channel, so all channels move by the
      // same number of columns. A channel shorter than the excess just becomes empty.
      auto drop = [excess](auto& v) { v.erase(v.begin(), v.begin() + static_cast<long>(std::min(excess, v.size()))); };
      for (int ch = 0; ch < CKitChartCtrl::kSeriesCount; ++ch) {
        drop(values[ch]);
        drop(colours[ch]);
        drop(flags[ch]);
        drop(words[ch]);
      }
      drop(labels);
      points = window;
    }
    void Append(int ch, double value, COLORREF colour, bool flag) {
      values[ch].push_back(value);
      colours[ch].push_back(colour);
      flags[ch].push_back(flag);
      words[ch].push_back(0);
      points = std::max(points, static_cast<int>(values[ch].size()));
    }
    void AddPoint(double value, int ch, const std::string& label, COLORREF colour) {
      Pad(ch, colour, true);
      // Clamped before the range is looked at, so a value cannot widen a range that is already
      // set.
      value = std::max(std::min(value, hi), lo);
      // Without a window, the first value collapses the range onto itself. If it is 700, a later
      // 900 is clamped to 700.
      if (points == 0) {
        lo = hi = value;
      } else {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
      }
      // The label is added before Trim, so that the labels are cut together with the points.
      if (ch == 0) labels.push_back(label);
      Append(ch, value, colour, true);
      Trim();
      // Read after trimming, so the index never passes the window when there is one.
      sample = static_cast<int>(values[ch].size());
    }
    // Leaves the labels, the range and the sample index as they are.
    void AddEmptyPoint(int ch) {
      Pad(ch, 0xFFFFFF, false);
      Append(ch, 0.0, 0xFFFFFF, false);
      Trim();
    }
  };

  // No window, the smallest one, and two small enough for the jumps below to pass them many times
  // over.
  for (int window : {0, 1, 5, 12}) {
    SCOPED_TRACE("window " + std::to_string(window));
    Chart c;
    Model m;
    c.SetValueRange(0, 1000);
    c.SetMaxPoints(window);
    // Setting the window also sets the chart's point count, so the model starts with both.
    m.points = m.window = window;
    // A fixed seed gives the same run each time, so a step number in a failure can be found again.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      // The high bits are used because the low bits of such a generator repeat after short
      // periods.
      return (seed >> 16) % n;
    };
    for (int step = 0; step < 1500; ++step) {
      const int ch = static_cast<int>(next(4));
      const unsigned op = next(10);
      if (op < 3) {
        // One index in four is drawn from 0 to 39, mostly far beyond the window; the others stay
        // between 0 and the window plus 2.
        const int index = static_cast<int>(next(4) == 0 ? next(40) : next(window + 3));
        c.SetSampleIndex(index);
        m.sample = index;
      } else if (op < 7) {
        // Values run up to 1199 in a range of 0 to 1000, so some of them need clamping.
        const double value = next(1200);
        const std::string label = next(3) == 0 ? "s" + std::to_string(step) : "";
        const COLORREF colour = next(1000);
        c.AddPoint(value, ch, label.c_str(), colour);
        m.AddPoint(value, ch, label, colour);
      } else if (op < 9) {
        c.AddEmptyPoint(ch);
        m.AddEmptyPoint(ch);
      } else if (next(2) == 0) {
        const std::string label = "x" + std::to_string(step);
        c.AddXLabel(label.c_str());
        m.labels.push_back(label);
      } else if (!m.words[ch].empty()) {
        // Done only when the model's channel has a point, since there is no last point to mark
        // otherwise.
        c.SetDataAssociated(ch, static_cast<DWORD>(step));
        m.words[ch].back() = static_cast<DWORD>(step);
      }
      // Compared after each step and not just at the end: ASSERT stops at the first difference, so
      // the step named is the one that caused it.
      ASSERT_EQ(c.GetPointCount(), m.points) << "step " << step;
      ASSERT_EQ(c.GetSampleIndex(), m.sample) << "step " << step;
      // The mix uses channels 0 to 3 only, so the others have nothing to compare.
      for (int k = 0; k < 4; ++k) {
        const auto& series = c.GetSeries(k);
        ASSERT_EQ(series.m_adValues.GetSize(), static_cast<INT_PTR>(m.values[k].size())) << "step " << step;
        ASSERT_EQ(series.m_adwPointColours.GetSize(), static_cast<INT_PTR>(m.colours[k].size())) << "step " << step;
        ASSERT_EQ(c.GetFlags(k).GetSize(), static_cast<int>(m.flags[k].size())) << "step " << step;
        ASSERT_EQ(c.GetDataWords(k).GetSize(), static_cast<INT_PTR>(m.words[k].size())) << "step " << step;
        for (size_t i = 0; i < m.values[k].size(); ++i) {
          const INT_PTR at = static_cast<INT_PTR>(i);
          ASSERT_EQ(series.m_adValues[at], m.values[k][i]) << "step " << step << " channel " << k << " point " << i;
          ASSERT_EQ(series.m_adwPointColours[at], m.colours[k][i]) << "step " << step << " channel " << k;
          ASSERT_EQ(c.GetFlags(k).GetAt(static_cast<int>(i)) != FALSE, m.flags[k][i]) << "step " << step << " channel " << k;
          ASSERT_EQ(c.GetDataWords(k)[at], m.words[k][i]) << "step " << step << " channel " << k;
        }
      }
      ASSERT_EQ(c.GetXLabels().GetSize(), static_cast<INT_PTR>(m.labels.size())) << "step " << step;
      for (size_t i = 0; i < m.labels.size(); ++i) ASSERT_EQ(Label(c, static_cast<int>(i)), m.labels[i]) << "step " << step;
    }
  }
}

// Infinities are clamped like other numbers and count as values, so their flag is set; only a
// value that is not a number becomes a gap. An empty range of 0 to 0 stores 0 for 12.
TEST(ChartEx, ValuesAreClampedIntoTheRange) {
  struct Case {
    double lo, hi, value, stored;
  } cases[] = {
      {0, 1, 3.5, 1.0},
      {0, 1, -2, 0.0},
      {-8, 0, -std::numeric_limits<double>::infinity(), -8},
      {-8, 0, std::numeric_limits<double>::infinity(), 0},
      {0, 0, 12, 0},
  };
  for (const Case& k : cases) {
    Chart c;
    c.SetMaxPoints(10);
    c.SetValueRange(k.lo, k.hi);
    c.AddPoint(k.value, 0, nullptr, 0);
    EXPECT_EQ(c.GetValue(0, 0), k.stored) << k.value;
    EXPECT_TRUE(c.GetFlags(0).GetAt(0));
  }
}

// Without an index the last point is meant. With two points, index 2 is one past the end and is
// refused for writing, while reading a point or channel that does not exist gives 0.
TEST(ChartEx, DataWordsAddressTheLastOrAGivenPoint) {
  Chart c;
  EXPECT_FALSE(c.SetDataAssociated(0, 1));
  c.AddPoint(1, 0, nullptr, 0);
  c.AddPoint(2, 0, nullptr, 0);
  EXPECT_TRUE(c.SetDataAssociated(0, 5));
  EXPECT_TRUE(c.SetDataAssociated(0, 6, 0));
  EXPECT_FALSE(c.SetDataAssociated(0, 6, 2));
  EXPECT_FALSE(c.SetDataAssociated(13, 6));
  EXPECT_EQ(c.GetDataAssociated(0), 5u);
  EXPECT_EQ(c.GetDataAssociated(0, 0), 6u);
  EXPECT_EQ(c.GetDataAssociated(0, 9), 0u);
  EXPECT_EQ(c.GetDataAssociated(-3, 0), 0u);
}

// The decimals of a step's label format.
int Decimals(double step) { return step >= 1 ? 0 : static_cast<int>(std::lround(-std::floor(std::log10(step) + 1e-9))); }

TEST(ChartEx, YLabelsFromTheStepTablePowersOfTenAndFormats) {
  // Built in ascending order, 1, 2 and 5 times the powers from 10^-8 to 10^1 and then 100, so the
  // first step that fits is also the finest.
  std::vector<double> candidates;
  for (int k = -8; k <= 1; ++k)
    for (double m : {1.0, 2.0, 5.0}) candidates.push_back(m * std::pow(10.0, k));
  candidates.push_back(100);
  ASSERT_EQ(candidates.size(), 31u);
  const int th = charts_test::TextHeightOf(charts_test::GuiFont());

  struct Case {
    const char* what;
    double lo, hi;
    // The height the plot itself must have; the window's height is worked out from it.
    int plotHeight;
    bool log;
    const char* format;
  } cases[] = {
      {"tiny", 0, 0.0000001, 200, false, ""},
      {"small", 0, 0.003, 120, false, ""},
      {"log", -8, 0, 200, true, ""},
      {"log positive", -2, 3, 200, true, ""},
      // Room for half powers of ten: a log axis still labels whole ones.
      {"log tall", -8, 0, 600, true, ""},
      {"format", -20, 100, 150, false, "%.f dB"},
      {"whole", 0, 1000, 400, false, ""},
  };
  for (const Case& k : cases) {
    Chart c;
    c.UseFont(charts_test::GuiFont());
    c.SetValueRange(k.lo, k.hi);
    c.SetMaxPoints(20);
    c.SetLogScale(k.log);
    c.SetValueFormat(k.format);
    // Half a text line above and below the plot and 10 pixels more are the parts of the height
    // that the plot does not get. The check after drawing makes sure the sum still holds.
    const int height = k.plotHeight + 2 * (th / 2) + 10;
    kit::MemDC dc(400, height);
    c.DrawChart(dc.cdc(), CRect(0, 0, 400, height));
    ASSERT_EQ(c.GetPlotRect().Height(), k.plotHeight) << k.what;
    // The axis starts at zero when the range lies wholly above it, otherwise at the range's lower
    // end.
    const double base = k.lo > 0 ? 0 : k.lo;
    double step = 0;
    for (double s : candidates) {
      if (k.log && s < 1) continue;  // a log axis steps by whole powers
      // As the chart counts: held to what a coordinate can be (a step far
      // below the range would not fit an int).
      const int n = static_cast<int>(std::min((k.hi - base) / s + 0.5, 1.0e7));
      // A step fits when its labels lie more than one and a half text lines apart. For 0 to 1000
      // on 400 pixels, a step of 50 gives 20 intervals of 20 pixels, which fits a text height of
      // 13 (limit 19) but not one of 14 (limit 21).
      if (n > 0 && k.plotHeight / n > th * 3 / 2) {
        step = s;
        break;
      }
    }
    ASSERT_GT(step, 0) << k.what;
    const auto labels = c.Labels();
    // Both ends are labelled, hence the added one: -8 to 0 in steps of 1 gives nine. The small
    // term keeps a quotient just under a whole number from losing its last label.
    const int count = static_cast<int>(std::floor((k.hi - base) / step + 1e-6)) + 1;
    ASSERT_EQ(static_cast<int>(labels.size()), count) << k.what;
    for (const auto& [v, text] : labels) {
      char expected[64];
      // The order of these cases matters: the log scale goes before a value format, and a format
      // before the step's own decimals.
      if (k.log) {
        const int n = static_cast<int>(std::trunc(v));
        std::snprintf(expected, sizeof expected, n >= 0 ? "10^%d" : "10^(%d)", n);
      } else if (*k.format) {
        std::snprintf(expected, sizeof expected, k.format, v);
      } else if (step >= 1) {
        std::snprintf(expected, sizeof expected, "%d", static_cast<int>(v));
      } else {
        // The step decides the decimals for all labels: 0.0005 has a log10 of about -3.3, whose
        // floor is -4, so four decimals are shown, also for the label at 0.
        std::snprintf(expected, sizeof expected, "%.*f", Decimals(step), v);
      }
      EXPECT_EQ(text, expected) << k.what << " step " << step;
    }
    if (k.log && k.lo == -8) {
      EXPECT_EQ(labels.front().second, "10^(-8)");
      EXPECT_EQ(labels.back().second, "10^0");
    }
    if (k.log) {
      // What the axis shows: every power of ten of the range once, bottom up.
      std::vector<std::string> drawn;
      // Calls with DT_CALCRECT only measure text, so they are left out and just the text really
      // drawn is kept.
      for (const NvGdiCall& call : dc.recorder().calls())
        if (call.op == "DrawText" && (call.args[4] & DT_CALCRECT) == 0) drawn.push_back(call.text);
      std::vector<std::string> powers;
      // Compared in drawing order, so a missing, repeated or misplaced power fails the test.
      for (int n = static_cast<int>(k.lo); n <= static_cast<int>(k.hi); ++n)
        powers.push_back(n >= 0 ? "10^" + std::to_string(n) : "10^(" + std::to_string(n) + ")");
      EXPECT_EQ(drawn, powers) << k.what;
    }
  }
}

// A log label is a whole power of ten: a value between two has none, and a
// value a rounding error off a whole one is that one.
TEST(ChartEx, LogLabelsNameWholePowersOnly) {
  Chart c;
  c.SetLogScale(TRUE);
  const struct {
    double value;
    const char* text;
  } cases[] = {{-3, "10^(-3)"}, {-2.5, ""}, {0.5, ""}, {-0.9999999999, "10^(-1)"}, {2.0000000001, "10^2"}};
  for (const auto& k : cases) {
    // The text starts filled, so an empty result proves that the chart cleared it and did not just
    // leave it alone.
    CString text = "unchanged";
    c.FormatAxisValue(k.value, text);
    EXPECT_EQ(std::string(text), k.text) << k.value;
  }
}

TEST(ChartEx, EmptyLabelTextDrawsNoTextButKeepsTheGridLine) {
  struct Blank : Chart {
    // Overrides the hook through which the chart gets its label text, so every label comes out
    // empty.
    void FormatAxisValue(double, CString& text) override { text.Empty(); }
  } c;
  c.UseFont(charts_test::GuiFont());
  c.SetValueRange(0, 10);
  c.SetMaxPoints(5);
  kit::MemDC dc(300, 200);
  c.DrawChart(dc.cdc(), CRect(0, 0, 300, 200));
  int texts = 0, grid = 0;
  for (const NvGdiCall& call : dc.recorder().calls()) {
    if (call.op == "DrawText" && (call.args[4] & DT_CALCRECT) == 0) ++texts;
    // A horizontal line starts and ends at the same y.
    if (call.op == "LineTo" && call.args[1] == call.args[3]) ++grid;
  }
  EXPECT_EQ(texts, 0);
  // A lower bound, because the number of grid lines depends on the text height of the font.
  EXPECT_GE(grid, 3);
}

TEST(ChartEx, LabelColumnMinimumLegendSampleAndColourOverrides) {
  const HFONT font = charts_test::GuiFont();
  const int th = charts_test::TextHeightOf(font);
  Chart c;
  c.UseFont(font);
  c.SetValueRange(0, 5);
  c.SetMaxPoints(10);
  c.SetMinLabelWidth(60);
  c.SetLegend(TRUE, TRUE);
  c.SetSeriesName(0, "A");
  c.SetSeriesName(1, "B");
  c.SetSeriesLine(0, RGB(10, 20, 30), 1, PS_SOLID);
  c.SetSeriesLine(1, RGB(40, 50, 60), 1, PS_SOLID);
  // Changes the legend's swatch only. The line keeps its own colour, which comes back after the
  // reset below.
  EXPECT_TRUE(c.SetLegendColour(1, RGB(200, 0, 100)));
  EXPECT_FALSE(c.SetLegendColour(13, 0));
  c.SetLegendSampleText("8.8888888%");
  const int width = 600;
  kit::MemDC dc(width, 200);
  c.DrawChart(dc.cdc(), CRect(0, 0, width, 200));
  EXPECT_EQ(c.GetPlotRect().left, 60);
  // The sample text's share is capped at a third of the width, 200 of 600, but the room for the
  // longest name is not. The larger of the two counts.
  const int legend = std::max(charts_test::TextWidthOf(font, "A") + 50,
                              std::min(charts_test::TextWidthOf(font, "8.8888888%") + 50, width / 3));
  EXPECT_EQ(c.GetPlotRect().right, width - legend - 10);
  // Finds where the name was drawn and reads the pixel 20 to the left of it, halfway down the
  // swatch. For a text height of 13 that is 6 pixels below the text's top.
  auto swatch = [&](const char* name) {
    for (const NvGdiCall& call : dc.recorder().find("DrawText"))
      if (call.text == name) return dc.Pixel(call.args[0] - 20, call.args[1] + 2 + (th - 4) / 2);
    // A name that was not drawn gives a value that no swatch can have, so the comparison fails.
    return CLR_INVALID;
  };
  EXPECT_EQ(swatch("A"), RGB(10, 20, 30));
  EXPECT_EQ(swatch("B"), RGB(200, 0, 100));
  c.ResetLegendColours();
  // Cleared so that the name is found only if the second paint draws it again.
  dc.recorder().clear();
  c.DrawChart(dc.cdc(), CRect(0, 0, width, 200));
  EXPECT_EQ(swatch("B"), RGB(40, 50, 60));
}

// A chart keeps its y labels and text sizes from one paint to the next. A
// repaint after a change of what they depend on draws what a new chart with
// the changed settings draws.
TEST(ChartEx, ARepaintAfterAChangeDrawsWhatANewChartDraws) {
  CFont big, small;
  ASSERT_TRUE(big.CreateFont(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma"));
  ASSERT_TRUE(small.CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New"));
  // Both charts of a case go through this same setup, so they differ only in whether a paint came
  // before the change.
  auto setUp = [](Chart& c) {
    c.UseFont(charts_test::GuiFont());
    c.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
    c.SetLegend(TRUE, TRUE);
    c.SetLegendSampleText("8.8888888%");
    c.SetMinLabelWidth(40);
    c.SetValueRange(-8, 0);
    c.SetLogScale(TRUE);
    c.SetMaxPoints(60);
    c.SetSeriesName(0, "Level");
    c.SetSeriesName(1, "Noise");
    c.SetSeriesLine(1, RGB(0, 0, 200), 1, PS_SOLID);
    // Setting the index for each sample keeps the two channels in step. The values lie between -7
    // and -1 and between -5 and -3, inside the range, so nothing is clamped.
    for (int s = 1; s <= 50; ++s) {
      c.SetSampleIndex(s);
      c.AddPoint(-1.0 - (s % 7), 0, s % 10 ? "" : "12:00", 0xFFFFFF);
      c.AddPoint(-3.0 - (s % 3), 1, "", 0xFFFFFF);
    }
  };
  struct Case {
    const char* what;
    // A std::function and not a plain pointer, because some rows capture the fonts.
    std::function<void(Chart&)> change;
  } cases[] = {
      {"log scale to a value format", [](Chart& c) { c.SetLogScale(FALSE); c.SetValueFormat("%.1f dB"); }},
      {"another value format", [](Chart& c) { c.SetLogScale(FALSE); c.SetValueFormat("[%.2f]"); }},
      {"another range", [](Chart& c) { c.SetValueRange(-3, 5); }},
      {"y labels in a larger font", [&](Chart& c) { c.SetYLabelFont(&big); }},
      {"x labels in a smaller font", [&](Chart& c) { c.SetXLabelFont(&small); }},
      {"another chart font", [&](Chart& c) { c.UseFont(small); }},
      {"the y label font made again larger", [&](Chart& c) {
         // Paints with the small font first, so its sizes are already known to the chart. The same
         // CFont object then gets a new font of another height, which the chart can notice only by
         // looking at the font again.
         c.SetYLabelFont(&small);
         kit::MemDC dc(420, 160);
         c.DrawChart(dc.cdc(), CRect(0, 0, 420, 160));
         // The font stays at its new size after this row, so rows that need the small one have to
         // come before it.
         small.DeleteObject();
         small.CreateFont(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
       }},
      {"new x labels", [](Chart& c) {
         // Goes on from sample 50 to 70 with a window of 60, so the oldest ten points and their
         // labels are also dropped.
         for (int s = 51; s <= 70; ++s) {
           c.SetSampleIndex(s);
           c.AddPoint(-2.0, 0, s % 5 ? "" : "Wide label", 0xFFFFFF);
         }
       }},
      {"a longer channel name", [](Chart& c) { c.SetSeriesName(1, "Noise floor estimate"); }},
      {"a longer legend sample", [](Chart& c) { c.SetLegendSampleText("888.8888888888%"); }},
  };
  // Each paint gets a new memory DC, so nothing but the chart itself carries over from one paint
  // to the next.
  auto pixels = [](Chart& c) {
    kit::MemDC dc(420, 160);
    c.DrawChart(dc.cdc(), CRect(0, 0, 420, 160));
    return dc.Pixels();
  };
  for (const Case& k : cases) {
    Chart painted;
    setUp(painted);
    // This paint matters for more than its pixels: it makes the chart fill in what it keeps
    // between paints, so the change has something stale to leave behind.
    const std::vector<COLORREF> before = pixels(painted);
    k.change(painted);
    Chart fresh;
    setUp(fresh);
    k.change(fresh);
    const std::vector<COLORREF> expected = pixels(fresh);
    // If the change did not show, the comparison below would hold even for a chart that ignored
    // it.
    EXPECT_NE(expected, before) << k.what << ": the change shows";
    EXPECT_TRUE(pixels(painted) == expected) << k.what;
  }
}

TEST(ChartEx, ResetChannels) {
  // Channel 0 ends with one point and channel 4 with five, four of them gaps, so the two lengths
  // and the sample index can be told apart after a reset.
  auto filled = [](Chart& c) {
    c.SetValueRange(-1, 9);
    c.SetMaxPoints(20);
    c.SetSeriesName(0, "zero");
    c.SetSeriesName(4, "four");
    c.SetSeriesLine(4, RGB(1, 1, 1), 3, PS_DASH);
    c.SetLegendColour(4, RGB(2, 2, 2));
    c.SetSampleIndex(1);
    c.AddPoint(1, 0, "a", 0);
    c.SetSampleIndex(5);
    c.AddPoint(2, 4, nullptr, 0);
    c.SetDataAssociated(4, 3);
  };
  {
    Chart c;
    filled(c);
    // Channel -1 means all of them. TRUE keeps the names, pens, range and window, while the
    // points, labels and legend colours go all the same.
    c.ResetChannels(-1, TRUE);
    for (int ch : {0, 4}) {
      EXPECT_EQ(c.GetSeries(ch).m_adValues.GetSize(), 0);
      EXPECT_EQ(c.GetFlags(ch).GetSize(), 0);
      EXPECT_EQ(c.GetDataWords(ch).GetSize(), 0);
    }
    EXPECT_EQ(c.GetXLabels().GetSize(), 0);
    EXPECT_EQ(c.GetSampleIndex(), 0);
    EXPECT_EQ(c.GetMin(), -1);
    EXPECT_EQ(c.GetPointCount(), 20);
    EXPECT_EQ(c.GetSeries(4).m_strName, "four");
    EXPECT_EQ(c.GetSeries(4).m_nPenStyle, PS_DASH);
    EXPECT_FALSE(c.HasLegendColour(4));
  }
  {
    Chart c;
    filled(c);
    // FALSE also takes names and pens back to their defaults and sets the window and the range to
    // 0.
    c.ResetChannels(-1, FALSE);
    EXPECT_EQ(c.GetSeries(4).m_strName, "");
    EXPECT_EQ(c.GetSeries(4).m_nPenWidth, 1);
    EXPECT_EQ(c.GetPointCount(), 0);
    EXPECT_EQ(c.GetMax(), 0);
    EXPECT_EQ(c.GetFlags(4).GetSize(), 0);
  }
  {
    Chart c;
    filled(c);
    // Resets one channel and keeps its settings. The labels go here although channel 0 keeps its
    // point, unlike in the next case.
    c.ResetChannels(4, TRUE);
    EXPECT_EQ(c.GetSeries(4).m_adValues.GetSize(), 0);
    EXPECT_EQ(c.GetSeries(4).m_strName, "four");
    EXPECT_EQ(c.GetSeries(0).m_adValues.GetSize(), 1);
    EXPECT_EQ(c.GetXLabels().GetSize(), 0);
    // Falls from 5 to 1 because channel 4 no longer counts.
    EXPECT_EQ(c.GetSampleIndex(), 1);  // the longest channel left
    EXPECT_FALSE(c.HasLegendColour(4));
  }
  {
    Chart c;
    filled(c);
    c.ResetChannels(4, FALSE);
    EXPECT_EQ(c.GetSeries(4).m_adValues.GetSize(), 0);
    EXPECT_EQ(c.GetFlags(4).GetSize(), 0);
    EXPECT_EQ(c.GetSeries(4).m_strName, "");
    EXPECT_EQ(c.GetXLabels().GetSize(), 1);  // labels go with channel 0 only
    // A reset of one channel leaves the chart's window alone, even with FALSE.
    EXPECT_EQ(c.GetPointCount(), 20);
  }
  {
    Chart c;
    filled(c);
    // A channel out of range changes nothing at all: neither the points nor the index.
    c.ResetChannels(13, FALSE);
    EXPECT_EQ(c.GetSeries(4).m_adValues.GetSize(), 5);
    EXPECT_EQ(c.GetSampleIndex(), 5);
  }
}

TEST(ChartEx, GapsSplitTheSeriesIntoRuns) {
  for (int type : {CKitChartCtrl::TypeLine, CKitChartCtrl::TypeArea, CKitChartCtrl::TypeBar}) {
    Chart c;
    c.UseFont(charts_test::GuiFont());
    c.SetChartType(type);
    c.SetValueRange(0, 10);
    c.SetMaxPoints(6);
    c.SetSeriesLine(0, RGB(255, 0, 0), 1, PS_SOLID);
    c.SetSeriesFillColour(0, RGB(255, 0, 0));
    c.AddPoint(5, 0, nullptr, 0);
    c.AddPoint(5, 0, nullptr, 0);
    // The third of six columns is a gap, so the points form one run of two and one of three.
    c.AddEmptyPoint(0);
    c.AddPoint(5, 0, nullptr, 0);
    c.AddPoint(5, 0, nullptr, 0);
    c.AddPoint(5, 0, nullptr, 0);
    kit::MemDC dc(320, 200);
    c.DrawChart(dc.cdc(), CRect(0, 0, 320, 200));
    const CRect plot = c.GetPlotRect();
    // Six points share the plot's width, so point i lies i times this from the left edge.
    const int xstep = plot.Width() / 6;
    // The y of value 5 in a range of 0 to 10: half the height, rounded up, above the bottom.
    const int y = plot.bottom - (plot.Height() + 1) / 2;
    if (type == CKitChartCtrl::TypeLine) {
      const auto runs = dc.recorder().find("Polyline");
      ASSERT_EQ(runs.size(), 2u);
      // Two coordinates for each point: 4 for the run of two and 6 for the run of three.
      EXPECT_EQ(runs[0].args.size(), 4u);
      EXPECT_EQ(runs[1].args.size(), 6u);
      // Between the second and the fourth point the line's row must be free of its colour, or the
      // gap has been bridged.
      for (int x = plot.left + xstep + 1; x < plot.left + 3 * xstep; ++x) EXPECT_NE(dc.Pixel(x, y), RGB(255, 0, 0)) << x;
      EXPECT_EQ(dc.Pixel(plot.left + xstep / 2, y), RGB(255, 0, 0));
    } else if (type == CKitChartCtrl::TypeArea) {
      const auto runs = dc.recorder().find("Polygon");
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].args.size(), 6u);  // two points and the bottom below the last
      EXPECT_EQ(runs[1].args.size(), 8u);
      EXPECT_NE(dc.Pixel(plot.left + 2 * xstep, plot.bottom - 2), RGB(255, 0, 0));
    } else {
      // One bar for each of the five values and none for the gap.
      EXPECT_EQ(dc.recorder().find("Rectangle").size(), 5u);
      EXPECT_NE(dc.Pixel(plot.left + 2 * xstep + 1, plot.bottom - 2), RGB(255, 0, 0));
    }
  }
}

// The y of a held value, as the series are drawn, against holding the value
// and mapping it with the general rule, over ranges that give a plain scale
// and ranges that do not (empty, reversed, infinite, NaN).
TEST(ChartEx, HeldValuesMapAsTheGeneralRuleMapsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> ranges[] = {
      {0, 10}, {-8, 0}, {-8, -7.9999}, {3, 7}, {-1e300, 1e300}, {1e-12, 2e-12}, {5, 5}, {5, 1}, {-inf, 0}, {0, inf}, {nan, 1}};
  const double values[] = {0, 1, -1, 10, 10.5, -8, -8.000001, 7.9999, 1e-300, -0.0, 1e308, -1e308, inf, -inf, nan, 4.5};
  for (const auto& [lo, hi] : ranges) {
    // Besides a common plot, these have no height, a single row and a great height, where
    // divisions and rounding are most likely to differ.
    for (const CRect& plot : {CRect(10, 5, 300, 105), CRect(0, 0, 50, 0), CRect(0, 3, 9, 4), CRect(0, 0, 10, 777)}) {
      CChartEx c;
      c.SetValueRange(lo, hi);
      // Built after the range is set, because it takes its scale from the chart and the plot here.
      const CKitChartCtrl::YScale toY(c, plot);
      for (double v : values) {
        // The base is applied last, so it wins wherever it lies above the maximum. A NaN passes
        // both comparisons unchanged.
        const double held = std::max(std::min(v, c.GetMax()), c.GetBase());
        EXPECT_EQ(toY.Held(v), toY(held)) << lo << ".." << hi << " h " << plot.Height() << " v " << v;
      }
    }
  }
}

// Long series with gaps around the flag bytes' edges, thinned when the plot
// is narrower than the window, with values outside a range narrowed after
// they were added: the runs drawn are the runs of flagged points, each point
// at its column and its held value's y.
TEST(ChartEx, SeriesRunsFollowTheFlagsAndTheHeldValues) {
  // The chart is 320 pixels wide, so 37 points have a column each, while 1000 have to be thinned.
  for (int window : {37, 300, 1000}) {
    for (int type : {CKitChartCtrl::TypeLine, CKitChartCtrl::TypeArea}) {
      Chart c;
      c.UseFont(charts_test::GuiFont());
      c.SetChartType(type);
      c.SetValueRange(-20, 20);
      c.SetMaxPoints(window);
      c.SetSeriesLine(0, RGB(255, 0, 0), 1, PS_SOLID);
      // Five points more than the window, so the oldest five are dropped and the remaining flags
      // move by a number of bits that is not a whole byte.
      for (int k = 0; k < window + 5; ++k) {
        // Gaps fall on the last of every eight points, on each multiple of 13 and on the eight
        // points from 16 to 23.
        if (k % 8 == 7 || k % 13 == 0 || (k >= 16 && k < 24)) {
          c.AddEmptyPoint(0);
        } else {
          // 41 is prime, so the values go through all whole numbers from -20 to 20 before they
          // repeat, and both ends of the narrower range are passed.
          c.AddPoint(((k * 37) % 41) - 20.0, 0, nullptr, 0);
        }
      }
      c.SetValueRange(-10, 12);  // some values now lie outside
      kit::MemDC dc(320, 200);
      c.DrawChart(dc.cdc(), CRect(0, 0, 320, 200));
      const CRect plot = c.GetPlotRect();
      const int step = c.GetStep();
      // The loop below advances by this step and would not end with a step of 0.
      ASSERT_GT(step, 0);
      if (window == 1000) {
        // Makes sure that the largest window really tests thinning.
        EXPECT_GT(step, 1);
      }
      const int xstep = plot.Width() * step / window;
      const CBitArray& flags = c.GetFlags(0);
      const auto& values = c.GetSeries(0).m_adValues;
      // run collects the points since the last gap; close turns it into the arguments of one
      // drawing call and empties it.
      std::vector<std::vector<long>> expected, run;
      auto close = [&] {
        // A lone point makes no line (Polyline wants two points).
        if (run.empty() || (type == CKitChartCtrl::TypeLine && run.size() < 2)) {
          run.clear();
          return;
        }
        std::vector<long> args;
        for (const auto& p : run) args.insert(args.end(), p.begin(), p.end());
        // An area gets one more corner, on the plot's bottom below the run's last point.
        if (type == CKitChartCtrl::TypeArea) args.insert(args.end(), {run.back()[0], plot.bottom});
        expected.push_back(args);
        run.clear();
      };
      // Only the first point of each group is looked at. A gap there ends the run, and gaps
      // elsewhere in the group go unseen.
      for (int k = 0, x = plot.left; k < std::min<int>(values.GetSize(), window); k += step, x += xstep) {
        if (!flags.GetAt(k)) {
          close();
          continue;
        }
        // The stored values keep what the wider range allowed and are held only for drawing: a 20
        // is drawn at 12.
        const double v = std::max(std::min(values[k], c.GetMax()), c.GetBase());
        run.push_back({x, c.ValueToY(v, plot)});
      }
      // The last run has no gap after it, so it is closed here.
      close();
      std::vector<std::vector<long>> drawn;
      for (const auto& call : dc.recorder().find(type == CKitChartCtrl::TypeLine ? "Polyline" : "Polygon")) {
        drawn.push_back(call.args);
      }
      EXPECT_EQ(drawn, expected) << "window " << window << " type " << type;
    }
  }
}

// ------------------------------------------------------------- archive

Bytes EmptyChannel() {
  // Written in the order in which the archive holds a channel. With no flag bits, no flag bytes
  // follow the two numbers.
  Bytes b;
  charts_test::PutCount(b, 0);      // values
  charts_test::PutCount(b, 0);      // colours
  charts_test::PutI32(b, 0);        // flag bits
  charts_test::PutI32(b, 0);        // flag growth
  charts_test::PutCount(b, 0);      // data words
  return b;
}

TEST(ChartExArchive, StoresThirteenChannelsAndTheLabels) {
  Chart c;
  c.SetValueRange(0, 10);
  c.AddPoint(2.5, 0, "a", RGB(1, 2, 3));
  c.SetDataAssociated(0, 0x11223344);
  // The bytes are put together by hand, so a change of the stored layout fails here even if
  // storing and loading still agree with each other.
  Bytes expected;
  charts_test::PutI32(expected, 13);
  charts_test::PutCount(expected, 1);
  const double v = 2.5;
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // The double goes out as two 32-bit halves, the lower one first.
  charts_test::Put(expected, static_cast<uint32_t>(bits), 4);
  charts_test::Put(expected, static_cast<uint32_t>(bits >> 32), 4);
  charts_test::PutCount(expected, 1);
  charts_test::Put(expected, RGB(1, 2, 3), 4);
  charts_test::PutI32(expected, 1);
  charts_test::PutI32(expected, 0);
  // The first flag is the top bit of its byte, so a single set flag gives 0x80.
  expected.push_back(0x80);
  charts_test::PutCount(expected, 1);
  charts_test::Put(expected, 0x11223344, 4);
  // All thirteen channels are stored, and the twelve without points still take up their counts.
  for (int ch = 1; ch < 13; ++ch) {
    const Bytes e = EmptyChannel();
    expected.insert(expected.end(), e.begin(), e.end());
  }
  charts_test::PutCount(expected, 1);
  // A short label is one byte of length followed by its characters.
  expected.push_back(1);
  expected.push_back('a');
  EXPECT_EQ(charts_test::Stored(c), expected);
}

TEST(ChartExArchive, RoundTripsAroundTheLongFormThresholds) {
  // A count up to 0xFFFE fits the 16-bit form. 0xFFFF is the mark of the long form, so a count of
  // that size is the first to need 32 bits.
  for (int count : {0xFFFE, 0xFFFF}) {
    Chart c;
    c.SetValueRange(0, 1e9);
    // A window larger than both counts, so nothing is trimmed.
    c.SetMaxPoints(0x20000);
    for (int i = 0; i < count; ++i) c.AddPoint(i, 1, nullptr, static_cast<COLORREF>(i));
    // The sample index stands at the count after the loop, so this pads channel 2 with gaps to the
    // same length as channel 1.
    c.AddEmptyPoint(2);
    // The last and first lengths of each form: 254 still fits one byte, 255 needs 16 bits, 0xFFFD
    // is the last that does with them, and 0xFFFE needs 32.
    for (size_t n : {size_t{254}, size_t{255}, size_t{0xFFFD}, size_t{0xFFFE}}) c.AddXLabel(std::string(n, 'q').c_str());
    const Bytes stored = charts_test::Stored(c);
    Chart back;
    // Far narrower than the stored values, to show that loading neither clamps them nor changes
    // the range.
    back.SetValueRange(-5, 5);
    back.SetSeriesName(1, "name");
    // Load answers -1 when the archive was read through, and a number from 0 up when it threw.
    ASSERT_EQ(charts_test::Load(stored, back), -1) << count;
    ASSERT_EQ(back.GetSeries(1).m_adValues.GetSize(), count);
    EXPECT_EQ(back.GetValue(1, count - 1), count - 1);
    EXPECT_EQ(back.GetSeries(1).m_adwPointColours[count - 1], static_cast<COLORREF>(count - 1));
    EXPECT_EQ(back.GetFlags(1).GetSize(), count);
    EXPECT_EQ(back.GetDataWords(1).GetSize(), count);
    EXPECT_EQ(back.GetFlags(2).GetSize(), count);
    EXPECT_FALSE(back.GetFlags(2).GetAt(count - 1));
    ASSERT_EQ(back.GetXLabels().GetSize(), 4);
    EXPECT_EQ(back.GetXLabels()[3].GetLength(), 0xFFFE);
    // What the archive does not hold stays.
    EXPECT_EQ(back.GetSeries(1).m_strName, "name");
    EXPECT_EQ(back.GetMin(), -5);
    // Storing the loaded chart again covers whatever the single checks above leave out.
    EXPECT_EQ(charts_test::Stored(back), stored);
  }
}

TEST(ChartExArchive, AShorterChannelCountEmptiesTheRest) {
  Bytes archive;
  // Fewer channels than the chart has is a valid archive; more than thirteen is not, as the next
  // test shows.
  charts_test::PutI32(archive, 2);
  for (int ch = 0; ch < 2; ++ch) {
    const Bytes e = EmptyChannel();
    archive.insert(archive.end(), e.begin(), e.end());
  }
  charts_test::PutCount(archive, 0);
  Chart c;
  c.SetValueRange(0, 10);
  c.SetSampleIndex(1);
  // One channel the archive holds, the first one it does not, and the last of all.
  for (int ch : {0, 2, 12}) c.AddPoint(3, ch, "s", 0);
  ASSERT_EQ(charts_test::Load(archive, c), -1);
  for (int ch = 0; ch < 13; ++ch) {
    EXPECT_EQ(c.GetSeries(ch).m_adValues.GetSize(), 0) << ch;
    EXPECT_EQ(c.GetFlags(ch).GetSize(), 0) << ch;
  }
  EXPECT_EQ(c.GetXLabels().GetSize(), 0);
}

TEST(ChartExArchive, MalformedArchivesThrowAndLeaveTheChart) {
  Chart source;
  source.SetValueRange(0, 10);
  source.AddPoint(1, 0, "one", 5);
  source.AddPoint(2, 3, nullptr, 6);
  source.AddEmptyPoint(3);
  const Bytes good = charts_test::Stored(source);

  // The chart has a point and a label before loading, so a load that replaced anything before it
  // had read and checked the whole archive would be caught.
  auto check = [](const Bytes& bytes, const std::string& what) {
    Chart c;
    c.SetValueRange(0, 10);
    c.AddPoint(7, 0, "keep", 0);
    EXPECT_GE(charts_test::Load(bytes, c), 0) << what;
    EXPECT_EQ(c.GetSeries(0).m_adValues.GetSize(), 1) << what;
    EXPECT_EQ(c.GetValue(0, 0), 7) << what;
    EXPECT_EQ(c.GetXLabels().GetSize(), 1) << what;
  };
  // Tries every length from nothing to one byte short, so the end comes once inside each field.
  for (size_t cut = 0; cut < good.size(); ++cut) check(Bytes(good.begin(), good.begin() + static_cast<long>(cut)), "cut at " + std::to_string(cut));

  Bytes fourteen = good;
  // The count's lowest byte comes first, so this turns 13 into 14, one more than the chart has.
  fourteen[0] = 14;
  check(fourteen, "14 channels");
  Bytes negative = good;
  // The highest of the four bytes holds the sign.
  negative[3] = 0xFF;
  check(negative, "negative channel count");
  // Channel 0's value count as 0xFFFF and a 32-bit count of -1.
  Bytes hugeCount(good.begin(), good.begin() + 4);
  charts_test::Put(hugeCount, 0xFFFF, 2);
  charts_test::Put(hugeCount, 0xFFFFFFFF, 4);
  // The rest of the good archive follows, so the load has to fail on the count itself and not for
  // want of bytes after it.
  hugeCount.insert(hugeCount.end(), good.begin() + 4, good.end());
  check(hugeCount, "value count -1");
  // The label's length in its longest form, -1.
  Bytes hugeLabel(good.begin(), good.end() - 5);
  hugeLabel.push_back(0xFF);
  charts_test::Put(hugeLabel, 0xFFFF, 2);
  charts_test::Put(hugeLabel, 0xFFFFFFFF, 4);
  check(hugeLabel, "label length -1");
  // Flags shorter than the values: the arrays of a channel must agree.
  Chart odd;
  odd.SetValueRange(0, 10);
  odd.AddPoint(1, 0, nullptr, 0);
  Bytes mismatch = charts_test::Stored(odd);
  // Channel 0: count(2) + 8, count(2) + 4, then the flag bit count.
  mismatch[4 + 10 + 6] = 0;
  // With zero flag bits no flag byte may follow, so the one after the bit count and the growth is
  // taken out. The archive then reads on correctly, and only the disagreement of the lengths is
  // left to find.
  mismatch.erase(mismatch.begin() + 4 + 10 + 6 + 8);
  check(mismatch, "flags shorter than values");
}

}  // namespace
