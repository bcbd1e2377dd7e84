// Zerovid's program pieces:
//  - saving and loading a .dlq document with the point windows of all four
//    charts full (13 channels of 370 points each; aim: under 10 ms each);
//  - start-up to the first complete paint of the main window on the
//    headless display, without a modem (aim: under 500 ms);
//  - closing the main window with the layout and settings saved (aim: under
//    100 ms).
// The registry is a database of the benchmark's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <mfc.h>
#include <win/displaytest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/ZerovidApp.h"
#include "app/ZerovidDoc.h"
#include "charts/ChartEx.h"

namespace {

class CChartFrame : public CWnd, public IDocumentFrame {
 public:
  CChartFrame() {
    for (CChartEx& chart : m_charts) {
      chart.SetMaxPoints(370);
      for (int s = 1; s <= 370; ++s) {
        chart.SetSampleIndex(s);
        CString label;
        if (s % 60 == 0) label.Format("%02d:%02d", s / 3600, (s / 60) % 60);
        for (int c = 0; c < 13; ++c) {
          if ((s + c) % 97 == 0) {
            chart.AddEmptyPoint(c);
          } else {
            chart.AddPoint(-1.0 - ((s * 7 + c * 13) % 60) / 10.0, c, label, 0xFFFFFF);
          }
        }
      }
    }
  }
  void ResetPanes() override {
    for (CChartEx& chart : m_charts) chart.ResetChannels(-1, TRUE);
  }
  void SetupStatisticsModulations() override {}
  void SetupChartLegends() override {}
  void SerializeCharts(CArchive& ar) override {
    SerializeParts(ar, {&m_charts[0], &m_charts[1], &m_charts[2], &m_charts[3]});
  }
  CChartEx m_charts[4];
};

struct Document {
  Document() {
    app.m_pMainWnd = &frame;
    path = "/tmp/bench_zerovid_app_" + std::to_string(::getpid()) + ".dlq";
  }
  ~Document() {
    app.m_pMainWnd = nullptr;
    ::unlink(path.c_str());
  }
  CWinApp app{"Zerovid"};
  CChartFrame frame;
  CZerovidDoc doc;
  std::string path;
};

void BM_SaveFullDocument(benchmark::State& state) {
  Document d;
  for (auto _ : state) {
    if (!d.doc.OnSaveDocument(d.path.c_str())) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveFullDocument)->Unit(benchmark::kMillisecond);

void BM_LoadFullDocument(benchmark::State& state) {
  Document d;
  if (!d.doc.OnSaveDocument(d.path.c_str())) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (!d.doc.OnOpenDocument(d.path.c_str())) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadFullDocument)->Unit(benchmark::kMillisecond);

// A registry of the benchmark's own with port 0 (no connection is tried),
// and the headless display.
void PrepareProgram() {
  static const bool once = [] {
    static const std::string db = "/tmp/bench_zerovid_app_" + std::to_string(::getpid()) + ".reg";
    ::setenv("NORVALE_REGISTRY", db.c_str(), 1);
    std::atexit([] { ::unlink(db.c_str()); });
    nv::test::UseHeadless(1280, 1024);
    CWinApp probe("Zerovid");
    probe.SetRegistryKey("Norvale");
    probe.WriteProfileInt("General", "Port", 0);
    return true;
  }();
  (void)once;
}

void Paint(CWnd& wnd) {
  wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

// Closes the main window as the user does and leaves as the main loop does.
void Close(std::unique_ptr<CZerovidApp>& app) {
  if (CMainFrame* frame = app->GetMainFrame()) frame->SendMessage(WM_CLOSE);
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) ::DispatchMessage(&msg);
  app->ExitInstance();
  app.reset();
}

void BM_StartToFirstPaint(benchmark::State& state) {
  PrepareProgram();
  for (auto _ : state) {
    auto app = std::make_unique<CZerovidApp>();
    if (!app->InitInstance()) {
      state.SkipWithError("start-up failed");
      break;
    }
    Paint(*app->GetMainFrame());
    state.PauseTiming();
    Close(app);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_CloseWithStateSave(benchmark::State& state) {
  PrepareProgram();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<CZerovidApp>();
    const bool started = app->InitInstance() != FALSE;
    if (started) Paint(*app->GetMainFrame());
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("start-up failed");
      break;
    }
    Close(app);
  }
}
BENCHMARK(BM_CloseWithStateSave)->Unit(benchmark::kMillisecond);

}  // namespace
