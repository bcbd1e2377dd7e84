// Logger core throughput: events added through the store with criteria and
// highlights active, and .lgr save and load of 1,000,000 events.
#include <benchmark/benchmark.h>
#include <win/testsandbox.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/LoggerProfile.h"
#include "logger/ViewSchemes.h"

namespace {

// Times adding events to the logger's store, and saving and loading a million of them, with
// filters and highlights set. All benchmarks share one set of objects built on first use, and the
// store keeps its content between them, so each clears or refills it before measuring. The host
// given to the store discards whatever it is sent, which leaves window messages and commands out
// of the figures.
struct NullHost : IEventStoreHost {
  void PostViewMessage(UINT, WPARAM) override {}
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

// Member order matters: schemes is built from profile, and doc from store, schemes and logToFile,
// so those must be declared first.
struct World {
  CLoggerProfile profile;
  CViewSchemeList schemes{profile};
  CEventStore store;
  CLogToFile logToFile;
  CLogDocumentCore doc{store, schemes, logToFile};
  NullHost host;
  std::vector<CLogEvent> samples;

  World() {
    CViewScheme& s = schemes.m_current;
    // Criteria as a user sets them: most events pass, few are marked.
    s.m_viewFilter.SetRules(nullptr, "1-8", "~heartbeat");
    s.m_filterNewLogs.SetRules(nullptr, nullptr, "spurious|ignore me");
    s.m_critical.SetRules(nullptr, "9-10", "fatal");
    s.m_tool1.SetRules(nullptr, nullptr, "crash dump");
    s.m_tool2.SetRules("1000000000-", nullptr, nullptr);
    const char* words[] = {"timeout", "retry", "sync", "link", "crc", "frame", "ack", "nack",
                           "phy",     "mac",   "adp",  "boot", "tx",  "rx",    "lqi", "rssi"};
    // The word list has 16 entries, so kHighlights must not exceed 16.
    for (int i = 0; i < CViewScheme::kHighlights; ++i) s.m_highlights[i].SetRules(nullptr, nullptr, words[i]);
    store.SetViewScheme(&s);
    store.SetHost(&host);
    for (int i = 0; i < 4096; ++i) {
      CLogEvent e;
      e.m_level = static_cast<BYTE>(1 + i % 8);
      e.m_text.Assign("modem " + std::to_string(i % 1000) + " reports " + words[i % 16] + " on channel " +
                      std::to_string(i % 7));
      e.m_fileName.Assign("C:\\work\\plc\\src\\module" + std::to_string(i % 50) + ".c");
      e.m_line = static_cast<WORD>(100 + i % 900);
      e.m_time = 1700000000 + i;
      e.m_milliseconds = static_cast<WORD>(i % 1000);
      samples.push_back(e);
    }
  }

  void Fill(size_t n) {
    store.ClearStore();
    // Reuses the 4096 samples in turn, so event 4096 is sample 0 again and times jump back there.
    for (size_t i = 0; i < n; ++i) store.AddNewEvent(samples[i % samples.size()]);
  }
};

World& TheWorld() {
  static World* w = new World;
  return *w;
}

// The file of a million events, in a folder of the run's own that goes with
// what it holds when the program ends, whichever benchmarks ran.
std::string BenchPath() {
  static nv::test::TempDir dir("nv-bench-logger");
  return dir.Ok() ? dir / "million.lgr" : std::string("/tmp/nv-bench-logger-million.lgr");
}

void BM_AddNewEvent(benchmark::State& state) {
  World& w = TheWorld();
  w.store.ClearStore();
  size_t i = 0, highlighted = 0;
  for (auto _ : state) {
    const CLogEvent& e = w.samples[i++ % w.samples.size()];
    w.store.AddNewEvent(e);
    // The list view colours every row it shows by the first matching highlight.
    highlighted += w.schemes.m_current.FindHighlight(e) != nullptr;
    // Bounds memory however many iterations the library chooses; clearing is kept off the clock.
    if (w.store.GetEventCount() >= 2000000) {
      state.PauseTiming();
      w.store.ClearStore();
      state.ResumeTiming();
    }
  }
  // Uses the count, so the compiler cannot drop the highlight lookups as dead work.
  benchmark::DoNotOptimize(highlighted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  w.store.ClearStore();
}
BENCHMARK(BM_AddNewEvent)->Unit(benchmark::kNanosecond);

void BM_SaveMillion(benchmark::State& state) {
  World& w = TheWorld();
  w.Fill(1000000);
  for (auto _ : state) {
    long n = w.doc.Save(BenchPath());
    // Save's result is compared with the number of events added, so an event lost in filling or
    // saving also fails the run.
    if (n != 1000000) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_SaveMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadMillion(benchmark::State& state) {
  World& w = TheWorld();
  w.Fill(1000000);
  // Writes its own file, so this benchmark also works when a filter leaves out the save benchmark.
  if (w.doc.Save(BenchPath()) != 1000000) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (!w.doc.Load(BenchPath())) state.SkipWithError("load failed");
  }
  // After repeated loads the count must still be one million, which holds only if each load
  // replaces the store's content instead of adding to it.
  if (w.store.GetEventCount() != 1000000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
  w.store.ClearStore();
  std::remove(BenchPath().c_str());
}
BENCHMARK(BM_LoadMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
