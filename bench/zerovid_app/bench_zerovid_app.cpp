// Zerovid's program pieces:
//  - saving and loading a .dlq document with the point windows of all four
//    charts full (13 channels of 370 points each; aim: under 10 ms each);
//  - start-up to the first complete paint of the main window on the
//    headless display, without a modem (aim: under 500 ms);
//  - closing the main window with the layout and settings saved (aim: under
//    100 ms);
//  - a G3 device's link-quality report every 100 ms for 10 s into the main
//    window's panes and charts, repainting as they go (aim: the user-interface
//    thread busy under 5 % of the wall time).
// The registry is a database of the benchmark's own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <mfc.h>
#include <win/displaytest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "protocol/HostMessage.h"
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
    // The store and the files it keeps beside it while open.
    std::atexit([] {
      for (const char* end : {"", "-journal", "-wal", "-shm", "-stamp"}) ::unlink((db + end).c_str());
    });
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

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A G3 link-quality report with 12 sub-band SNR bytes: some errors on each
// of the three modulations, 100 ms period.
std::vector<BYTE> MakeReport(int n) {
  std::vector<BYTE> r(124, 0);
  auto put16 = [&](size_t at, unsigned v) {
    r[at] = static_cast<BYTE>(v);
    r[at + 1] = static_cast<BYTE>(v >> 8);
  };
  auto put32 = [&](size_t at, unsigned v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put16(0, 90 + n % 7);  // RSSI
  put16(2, 15 + n % 3);  // SNR
  for (unsigned m = 0; m < 3; ++m) {
    put16(4 + 2 * m, 1 + (n + m) % 4);      // packets in error
    put16(20 + 2 * m, 100);                 // packets
    put32(36 + 4 * m, 10 + (n + m) % 20);   // bits in error
    put32(68 + 4 * m, 100000);              // bits
  }
  put32(100, 100);
  put32(104, 21000);
  put32(108, 960);
  for (size_t i = 112; i < 124; ++i) r[i] = 12;
  return r;
}

void BM_ReportsEvery100ms(benchmark::State& state) {
  PrepareProgram();
  auto app = std::make_unique<CZerovidApp>();
  if (!app->InitInstance()) {
    state.SkipWithError("start-up failed");
    return;
  }
  CMainFrame& frame = *app->GetMainFrame();
  CMainView& view = *frame.GetMainView();
  frame.GetDeviceState().m_nDeviceType = DeviceTypeG3;
  frame.SetupForDeviceType();
  view.AttachPanes();
  Paint(frame);
  nv::test::RunUntilIdle();
  double busy = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    int n = 0;
    for (auto next = start; next - start < std::chrono::seconds(10); next += std::chrono::milliseconds(100)) {
      std::this_thread::sleep_until(next);
      const std::vector<BYTE> report = MakeReport(n++);
      view.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(report.size()), report);
      nv::test::RunUntilIdle();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    busy = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
  }
  state.counters["busy_percent"] = busy;
  state.counters["reports"] = view.GetReportsProcessed();
  Close(app);
}
BENCHMARK(BM_ReportsEvery100ms)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
