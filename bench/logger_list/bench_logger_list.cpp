// The Logger's list with 1,000,000 events in the store and the list, on the
// headless display at the size of the log window: scrolling one page (cache
// hint and paint of the visible rows), a filter change (full refresh),
// sorting by Level and by Information, and events produced at full speed on
// another thread while the list scrolls along.
#include <benchmark/benchmark.h>

#include <win/displaytest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger/LoggerProfile.h"
#include "logger/StringPool.h"
#include "logger/ViewSchemes.h"

namespace {

constexpr int kEvents = 1000000;

struct PostingHost : IEventStoreHost {
  std::atomic<HWND> view{nullptr};
  std::atomic<long> notices{0};
  void PostViewMessage(UINT message, WPARAM wParam) override {
    if (message == WM_LOGGER_VIEW_UPDATE) ++notices;
    ::PostMessage(view.load(), message, wParam, 0);
  }
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

CLogEvent Sample(int i) {
  static const char* words[] = {"timeout", "retry", "sync", "link", "crc", "frame", "ack", "nack"};
  CLogEvent e;
  e.m_level = static_cast<BYTE>(1 + i % 8);
  e.m_text.Assign("modem " + std::to_string(i % 1000) + " reports " + words[i % 8] + " on channel " +
                  std::to_string(i % 7));
  e.m_fileName.Assign("C:\\work\\plc\\src\\module" + std::to_string(i % 50) + ".c");
  e.m_line = static_cast<WORD>(100 + i % 900);
  e.m_time = 1700000000 + i / 100;
  e.m_milliseconds = static_cast<WORD>(i % 1000);
  return e;
}

struct World {
  CLoggerProfile profile;
  CViewSchemeList schemes{profile};
  CEventStore store;
  PostingHost host;
  CWnd frame;
  CDataView* view = nullptr;

  explicit World(int events) {
    static bool once = [] {
      nv::test::UseHeadless(1280, 1024);
      NvRegisterControlClasses();
      return true;
    }();
    (void)once;
    store.SetViewScheme(&schemes.m_current);
    store.SetHost(&host);
    DataViewContext context;
    context.store = &store;
    context.schemes = &schemes;
    context.profile = &profile;
    CDataView::SetContext(context);
    frame.CreateEx(0, nullptr, "Logger", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 1024), nullptr, 0);
    view = new CDataView;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 1024), &frame, AFX_IDW_PANE_FIRST,
                 nullptr);
    host.view = view->GetSafeHwnd();
    view->OnInitialUpdate();
    std::vector<CLogEvent> samples;
    for (int i = 0; i < 4096; ++i) samples.push_back(Sample(i));
    for (int i = 0; i < events; ++i) store.AddNewEvent(samples[static_cast<size_t>(i) % samples.size()]);
    Pump();
    nv::test::RunUntilIdle();
  }
  ~World() {
    view->DestroyWindow();
    frame.DestroyWindow();
    CWnd::DeleteTempMap();
    store.SetHost(nullptr);
    store.ClearStore();
    CStringPool::Instance().Clear();
  }
};

void BM_ScrollOnePage(benchmark::State& state) {
  World w(kEvents);
  CListCtrl& list = w.view->GetListCtrl();
  w.view->SendMessage(WM_VSCROLL, SB_TOP, 0);
  for (auto _ : state) {
    w.view->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    w.view->UpdateWindow();
    if (list.GetTopIndex() > kEvents - 200) w.view->SendMessage(WM_VSCROLL, SB_TOP, 0);
  }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

void BM_FilterChangeFullRefresh(benchmark::State& state) {
  World w(kEvents);
  bool strict = false;
  for (auto _ : state) {
    strict = !strict;
    w.schemes.m_current.m_viewFilter.SetRules(nullptr, strict ? "1-6" : "", nullptr);
    w.view->Refresh(true);
  }
}
BENCHMARK(BM_FilterChangeFullRefresh)->Unit(benchmark::kMillisecond);

void SortBy(benchmark::State& state, int column) {
  World w(kEvents);
  CLogListModel& model = w.view->Model();
  for (auto _ : state) {
    model.m_sortColumn = column;
    model.m_ascending = !model.m_ascending;
    w.view->Refresh(true);
  }
}
void BM_SortByLevel(benchmark::State& state) { SortBy(state, 1); }
void BM_SortByInformation(benchmark::State& state) { SortBy(state, 6); }
BENCHMARK(BM_SortByLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByInformation)->Unit(benchmark::kMillisecond)->Iterations(2);

// Events from another thread at full speed; the list takes them in as the
// notices come, the last row in view. "notices" counts the append notices
// posted per 200,000 events.
void BM_EventsShownWhileScrolling(benchmark::State& state) {
  World w(0);
  std::vector<CLogEvent> samples;
  for (int i = 0; i < 4096; ++i) samples.push_back(Sample(i));
  const int perIteration = 200000;
  long notices = w.host.notices.load();
  for (auto _ : state) {
    std::atomic<bool> done{false};
    auto start = std::chrono::steady_clock::now();
    std::thread producer([&] {
      for (int i = 0; i < perIteration; ++i) w.store.AddNewEvent(samples[static_cast<size_t>(i) % samples.size()]);
      done = true;
    });
    while (!done || w.view->GetListCtrl().GetItemCount() < static_cast<int>(w.store.GetEventCount())) {
      Pump();
      w.view->UpdateWindow();
    }
    producer.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    w.store.ClearStore();
    w.view->Refresh(true);
    state.ResumeTiming();
  }
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(perIteration) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  // The store posts a notice only while none waits, so a burst of events
  // costs one notice, not one per event.
  state.counters["notices"] = static_cast<double>(w.host.notices.load() - notices) / state.iterations();
}
BENCHMARK(BM_EventsShownWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
