// Message rates (SendMessage on the same thread and to another thread,
// PostMessage through the message loop) and the full repaint of a
// 1280x1024 window with 200 children that fill their client areas, on the
// headless display.
#include <benchmark/benchmark.h>
#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/user.h>

#include <atomic>
#include <thread>

namespace {

// Four benchmarks share two window procedures: Counter answers WM_USER with wParam + 1, so the
// sends yield results that can be summed, and Filler paints its whole client area with the brush
// handle kept in its GWLP_USERDATA. Each benchmark calls Setup first, because the display and the
// window classes must be there before a window is created. Windows are created and destroyed
// outside the timed loops, by the thread that owns them.
LRESULT CALLBACK Counter(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) return static_cast<LRESULT>(wp) + 1;
  return DefWindowProc(h, m, wp, lp);
}

LRESULT CALLBACK Filler(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming back.
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = reinterpret_cast<HBRUSH>(GetWindowLongPtr(h, GWLP_USERDATA));
    // The top-level window never gets a brush in its user data, so it takes the stock grey one,
    // which needs no deletion.
    FillRect(dc, &r, b ? b : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

const char* Class(const char* name, WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  RegisterClass(&wc);
  return name;
}

void Setup() {
  // The initializer of a local static runs once per process, so the benchmarks can all call Setup
  // without registering a class twice.
  static bool once = [] {
    nv::test::UseHeadless(1280, 1024);
    Class("BenchCounter", Counter);
    Class("BenchFiller", Filler);
    return true;
  }();
  (void)once;
}

void BM_SendMessageSameThread(benchmark::State& state) {
  Setup();
  HWND w = CreateWindowEx(0, "BenchCounter", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  LRESULT sum = 0;
  for (auto _ : state) sum += SendMessage(w, WM_USER, 1, 0);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  DestroyWindow(w);
}
BENCHMARK(BM_SendMessageSameThread);

void BM_PostMessageAndLoop(benchmark::State& state) {
  Setup();
  HWND w = CreateWindowEx(0, "BenchCounter", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const int batch = 1000;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessage(w, WM_USER, 1, 0);
    MSG m;
    // Takes as many messages as were posted, since GetMessage would block on an empty queue.
    for (int i = 0; i < batch; ++i) {
      GetMessage(&m, nullptr, 0, 0);
      DispatchMessage(&m);
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  DestroyWindow(w);
}
BENCHMARK(BM_PostMessageAndLoop);

void BM_SendMessageCrossThread(benchmark::State& state) {
  Setup();
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND h = CreateWindowEx(0, "BenchCounter", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    target = h;
    MSG m;
    while (!stop && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  while (!target) std::this_thread::yield();
  LRESULT sum = 0;
  for (auto _ : state) sum += SendMessage(target, WM_USER, 1, 0);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  // The flag must be set before the post: WM_NULL only wakes GetMessage, and a worker that woke
  // and still read false would block again, leaving join waiting.
  stop = true;
  PostMessage(target, WM_NULL, 0, 0);
  worker.join();
}
BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();

// A 1280x1024 top-level window holding 200 children (20 by 10) that fill
// their client areas; one iteration invalidates everything and paints it all
// (erase, WM_PAINT of every window, presentation of the surface).
void BM_FullRepaint200Children(benchmark::State& state) {
  Setup();
  HWND top = CreateWindowEx(0, "BenchFiller", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 1024, nullptr,
                            nullptr, nullptr, nullptr);
  std::vector<HBRUSH> brushes;
  // Cells are 64 by 102 pixels, so child 27 (column 7, row 1) sits at (448, 102); ten rows cover
  // 1020 pixels and leave the last 4 to the parent.
  const int cols = 20, rows = 10, cw = 1280 / cols, ch = 1024 / rows;
  for (int i = 0; i < cols * rows; ++i) {
    HWND c = CreateWindowEx(0, "BenchFiller", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, (i % cols) * cw,
                            (i / cols) * ch, cw, ch, top, reinterpret_cast<HMENU>(static_cast<uintptr_t>(i + 1)),
                            nullptr, nullptr);
    HBRUSH b = CreateSolidBrush(RGB(i * 7 % 256, i * 13 % 256, i * 29 % 256));
    brushes.push_back(b);
    SetWindowLongPtr(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
  }
  nv::test::RunUntilIdle();
  for (auto _ : state) {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    NvUserFlushSurfaces();
  }
  // The children hold the brush handles, so the windows go before the brushes.
  DestroyWindow(top);
  for (HBRUSH b : brushes) DeleteObject(b);
}
BENCHMARK(BM_FullRepaint200Children)->Unit(benchmark::kMillisecond);

}  // namespace
