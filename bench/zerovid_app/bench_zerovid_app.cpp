// Zerovid's program pieces:
//  - saving and loading a .dlq document with the point windows of all four
//    charts full (13 channels of 370 points each; aim: under 10 ms each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <mfc.h>

#include <string>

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

}  // namespace
