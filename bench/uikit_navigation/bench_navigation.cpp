// Navigation bars on the headless display: laying out a tasks pane of 20
// groups of 50 tasks (aim: under 2 ms) and painting it off screen (under
// 5 ms), and laying out again a navigation pane of 30 pages (under 1 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include <memory>
#include <vector>

#include "benchframe.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitoutlookbar.h"

namespace {

using Frame = bench::Frame;

// A tasks pane of 20 groups of 50 command tasks.
struct Pane {
  CKitTasksPane pane;
  explicit Pane(CWnd* parent) {
    pane.CreateEx(0, "Tasks", parent, CRect(0, 0, 260, 900), FALSE, 4001, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0,
                  BAR_STYLE_RESIZE);
    pane.SetWindowPos(nullptr, 0, 0, 260, 900, SWP_NOZORDER | SWP_NOACTIVATE);
    for (int g = 0; g < 20; ++g) {
      CString name;
      name.Format("Group %d", g);
      const int group = pane.AddGroup(0, name);
      for (int t = 0; t < 50; ++t) {
        CString task;
        task.Format("Task %d of group %d", t, g);
        pane.AddTask(group, task, -1, static_cast<UINT>(1000 + g * 50 + t));
      }
    }
    pane.RefreshLayout(FALSE);
  }
};

void BM_LayOutTasksPane(benchmark::State& state) {
  Frame frame(CSize(600, 900));
  Pane pane(frame.wnd);
  for (auto _ : state) benchmark::DoNotOptimize(pane.pane.LayoutTasks(FALSE));
}
BENCHMARK(BM_LayOutTasksPane)->Unit(benchmark::kMillisecond);

void BM_PaintTasksPane(benchmark::State& state) {
  Frame frame(CSize(600, 900));
  Pane pane(frame.wnd);
  CClientDC screen(&pane.pane);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, 260, 900);
  CBitmap* old = dc.SelectObject(&bitmap);
  for (auto _ : state) pane.pane.DrawContents(&dc, CRect(0, 0, 260, 900));
  dc.SelectObject(old);
}
BENCHMARK(BM_PaintTasksPane)->Unit(benchmark::kMillisecond);

void BM_RelayOutNavigationPane(benchmark::State& state) {
  Frame frame(CSize(600, 900));
  CKitOutlookBar bar;
  bar.SetNavigationPaneStyle(TRUE);
  bar.Create("Shortcuts", frame.wnd, CRect(0, 0, 240, 880), 3001, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
             BAR_STYLE_RESIZE);
  bar.SetWindowPos(nullptr, 0, 0, 240, 880, SWP_NOZORDER | SWP_NOACTIVATE);
  std::vector<std::unique_ptr<CWnd>> pages;
  for (int i = 0; i < 30; ++i) {
    auto page = std::make_unique<CWnd>();
    page->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), &bar, 200 + i);
    CString label;
    label.Format("Page %d", i);
    bar.GetOutlookWnd()->AddTab(page.get(), label, static_cast<UINT>(-1), TRUE);
    pages.push_back(std::move(page));
  }
  CKitOutlookWnd* pane = bar.GetOutlookWnd();
  for (auto _ : state) pane->RecalcLayout();
  bar.DestroyWindow();
}
BENCHMARK(BM_RelayOutNavigationPane)->Unit(benchmark::kMillisecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
