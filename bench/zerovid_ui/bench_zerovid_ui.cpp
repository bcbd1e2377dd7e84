// Zerovid's charts and panes on the headless display:
//  - a full repaint of an 800 x 300 chart with two channels of 2,000 points,
//    gradient, grid, labels and legend (aim: under 2 ms);
//  - a full repaint of a 13-channel chart with its 370-point window full
//    (aim: under 2 ms);
//  - ten chart bars each fed 100 points a second, repainting as they go
//    (aim: the user-interface thread busy under 10 % of the wall time);
//  - rebuilding the G3 MAC PIB headings and writing every value (aim: under
//    5 ms).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <win/displaytest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "charts/ChartBar.h"
#include "charts/ChartEx.h"
#include "kitframewnd.h"
#include "model/DeviceState.h"
#include "model/G3Attributes.h"
#include "model/PaneHeadings.h"
#include "panes/MessageBar.h"
#include "benchframe.h"

namespace {

// The charts' window is the whole frame window's size.
struct Frame : bench::Frame {
  explicit Frame(CSize size) : bench::Frame(size, Docking::Off, Size::Window) {}
};

// A memory DC of the chart's size, as a paint's target.
struct Target {
  explicit Target(CSize size) : size(size) {
    dc.Attach(::CreateCompatibleDC(nullptr));
    bitmap = ::CreateCompatibleBitmap(::GetDC(nullptr), size.cx, size.cy);
    old = ::SelectObject(dc.GetSafeHdc(), bitmap);
  }
  ~Target() {
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteDC(dc.Detach());
    ::DeleteObject(bitmap);
  }
  CSize size;
  CDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void Configure(CChartEx& chart, int channels) {
  chart.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
  chart.SetLegend(TRUE, TRUE);
  chart.SetLegendSampleText("8.8888888%");
  chart.SetMinLabelWidth(60);
  chart.SetValueRange(-8, 0);
  chart.SetLogScale(TRUE);
  for (int c = 0; c < channels; ++c) {
    chart.SetSeriesLine(c, RGB(20 * c, 255 - 15 * c, 100), 1, PS_SOLID);
    CString name;
    name.Format("Channel %d", c);
    chart.SetSeriesName(c, name);
  }
}

// One sample per point: every channel a value, a gap now and then, a time
// label every 60 samples.
void Feed(CChartEx& chart, int channels, int samples) {
  for (int s = 1; s <= samples; ++s) {
    chart.SetSampleIndex(s);
    CString label;
    if (s % 60 == 0) label.Format("%02d:%02d", s / 3600, (s / 60) % 60);
    for (int c = 0; c < channels; ++c) {
      if ((s + c) % 97 == 0) {
        chart.AddEmptyPoint(c);
      } else {
        chart.AddPoint(-1.0 - ((s * 7 + c * 13) % 60) / 10.0, c, label, 0xFFFFFF);
      }
    }
    if ((s + 0) % 97 == 0) chart.AddXLabel(label);
  }
}

// A full repaint into a memory DC of the pane's size: the chart drawn
// off-screen and copied.
void Repaint(benchmark::State& state, int channels, int window, int samples) {
  CChartEx chart;
  Configure(chart, channels);
  chart.SetMaxPoints(window);
  Feed(chart, channels, samples);
  Target target(CSize(800, 300));
  const CRect client(0, 0, 800, 300);
  for (auto _ : state) chart.PaintTo(target.dc, client);
}

void BM_RepaintTwoChannelsOf2000Points(benchmark::State& state) { Repaint(state, 2, 2000, 2000); }
BENCHMARK(BM_RepaintTwoChannelsOf2000Points)->Unit(benchmark::kMillisecond);

void BM_RepaintThirteenChannelsFullWindow(benchmark::State& state) { Repaint(state, 13, 370, 400); }
BENCHMARK(BM_RepaintThirteenChannelsFullWindow)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Ten bars, each fed a point every 10 ms for 10 s of wall time, the queue run
// after every round so that the charts repaint as they go. Each round passes
// the bars the sample index the program passes them, the status chart's:
// the samples its window holds, so at most the 370 of a full window. The
// figure is the thread's CPU time over the wall time, in percent.
void BM_TenChartBarsFedLive(benchmark::State& state) {
  constexpr int kStatusWindow = 370;
  Frame frame(CSize(1600, 1000));
  std::vector<std::unique_ptr<CChartBar>> bars;
  for (int b = 0; b < 10; ++b) {
    bars.push_back(std::make_unique<CChartBar>());
    bars.back()->CreateEx(0, "Chart", frame.wnd, CRect(0, 100 * b, 800, 100 * b + 100), TRUE, 0xE900 + b,
                          WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF);
    Configure(*bars.back()->GetChart(), 3);
  }
  nv::test::RunUntilIdle();
  double busy = 0;
  nv::test::TakePresentCount();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    int sample = 0;
    for (auto next = start; next - start < std::chrono::seconds(10); next += std::chrono::milliseconds(10)) {
      std::this_thread::sleep_until(next);
      ++sample;
      for (auto& bar : bars) {
        bar->SetSampleIndex(std::min(sample, kStatusWindow));
        for (int c = 0; c < 3; ++c) bar->AddPoint(-1.0 - ((sample + c) % 50) / 10.0, c, sample % 60 ? "" : "00:01", 0xFFFFFF);
      }
      nv::test::RunUntilIdle();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    busy = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
  }
  state.counters["busy_percent"] = busy;
  state.counters["presents"] = nv::test::TakePresentCount();
}
BENCHMARK(BM_TenChartBarsFedLive)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RebuildG3MacPibHeadingsAndValues(benchmark::State& state) {
  Frame frame(CSize(800, 600));
  CMessageBar pane;
  pane.CreateEx(0, "MAC PIB", frame.wnd, CRect(0, 0, 300, 500), TRUE, 0xE950, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20,
                0xF);
  for (auto _ : state) {
    BuildMacPibHeadings(pane, DeviceTypeG3);
    pane.SetTreeRedraw(FALSE);
    for (PibPosition position = GetFirstPibPosition(); position;) GetNextPib(position)->UpdateTreeValue(&pane);
    pane.ExpandAll();
    pane.SetTreeRedraw(TRUE);
  }
}
BENCHMARK(BM_RebuildG3MacPibHeadingsAndValues)->Unit(benchmark::kMillisecond);

}  // namespace
