// Tab window speed on the headless display: laying out 100 tabs in each of
// the eight styles (aim: under 1 ms), painting a 30-tab strip off screen
// (under 2 ms), and switching between 20 tabbed panes with the repaint
// (under 5 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include <memory>
#include <vector>

#include "benchframe.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kittabwnd.h"

namespace {

using Frame = bench::Frame;

// A tab window across the frame with n tabs whose windows are plain pages.
struct Tabs {
  CKitTabWnd wnd;
  std::vector<std::unique_ptr<CWnd>> pages;
  Tabs(CWnd* parent, CKitBaseTabWnd::Style style, int n, CSize size) {
    wnd.Create(style, CRect(CPoint(0, 0), size), parent, 10, CKitBaseTabWnd::LOCATION_TOP);
    wnd.AutoDestroyWindow(FALSE);
    for (int i = 0; i < n; ++i) {
      auto page = std::make_unique<CWnd>();
      page->CreateEx(0, AfxRegisterWndClass(0), "page", WS_CHILD, CRect(0, 0, 10, 10), &wnd, 100 + i);
      CString label;
      label.Format("Document %d", i);
      wnd.AddTab(page.get(), label);
      pages.push_back(std::move(page));
    }
  }
  ~Tabs() {
    wnd.RemoveAllTabs();
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
  }
};

void BM_LayOutHundredTabs(benchmark::State& state) {
  Frame frame(CSize(1600, 400));
  const auto style = static_cast<CKitBaseTabWnd::Style>(state.range(0));
  Tabs tabs(frame.wnd, style, 100, CSize(1600, 300));
  for (auto _ : state) {
    tabs.wnd.AdjustTabs();
    tabs.wnd.AdjustTabsScroll();
  }
}
BENCHMARK(BM_LayOutHundredTabs)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

void BM_PaintThirtyTabStripOffScreen(benchmark::State& state) {
  Frame frame(CSize(1600, 400));
  Tabs tabs(frame.wnd, CKitBaseTabWnd::STYLE_RAISED_SCROLLED, 30, CSize(1600, 300));
  CClientDC screen(&tabs.wnd);
  CDC mem;
  mem.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, 1600, 300);
  CBitmap* old = mem.SelectObject(&bitmap);
  for (auto _ : state) tabs.wnd.PaintOn(&mem, CRect(0, 0, 1600, 300));
  mem.SelectObject(old);
}
BENCHMARK(BM_PaintThirtyTabStripOffScreen)->Unit(benchmark::kMicrosecond);

void BM_SwitchTwentyTabbedPanes(benchmark::State& state) {
  Frame frame(CSize(1200, 800));
  CKitDockManager& manager = *frame.wnd->GetDockManager();
  manager.EnableDocking(CBRS_ALIGN_ANY);
  std::vector<std::unique_ptr<CKitDockingControlBar>> panes;
  for (int i = 0; i < 20; ++i) {
    auto pane = std::make_unique<CKitDockingControlBar>();
    CString name;
    name.Format("Pane %d", i);
    pane->CreateEx(0, name, frame.wnd, CRect(0, 0, 300, 400), TRUE, 2000 + i,
                   WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL);
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    if (i == 0)
      pane->DockToFrameWindow(CBRS_ALIGN_LEFT);
    else
      pane->AttachToTabWnd(panes[0].get(), DOCK_ON_LOAD, FALSE);
    panes.push_back(std::move(pane));
  }
  nv::test::RunUntilIdle();
  CWnd* tabWnd = panes[0]->GetParent();
  auto* tabs = DYNAMIC_DOWNCAST(CKitTabWnd, tabWnd);
  int next = 0;
  for (auto _ : state) {
    next = (next + 1) % 20;
    tabs->SetActiveTab(next);
    tabs->GetParent()->UpdateWindow();
  }
}
BENCHMARK(BM_SwitchTwentyTabbedPanes)->Unit(benchmark::kMicrosecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
