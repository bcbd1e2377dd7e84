// Menu speed on the headless display: opening a 500-item popup from a menu
// handle (import, measure, place, first paint; aim: under 5 ms), rebuilding
// a menu bar from a menu of 10 titles and 300 commands (aim: under 5 ms),
// and switching a menu bar to another menu and back through the menu cache
// (aim: under 5 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include <cstdio>

#include "benchframe.h"
#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"

namespace {

struct Frame : bench::Frame {
  Frame() : bench::Frame(CSize(1200, 800), Docking::Off, Size::Window) {}
};

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

HMENU Commands(UINT first, int count) {
  HMENU menu = ::CreatePopupMenu();
  char text[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "Command number %d\tCtrl+%d", i, i % 10);
    ::AppendMenu(menu, MF_STRING, first + i, text);
  }
  return menu;
}

// A menu bar menu: `titles` popups of `each` commands.
HMENU TitleMenu(int titles, int each, UINT first) {
  HMENU menu = ::CreateMenu();
  char text[32];
  for (int t = 0; t < titles; ++t) {
    std::snprintf(text, sizeof text, "&Title %d", t);
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Commands(first + t * each, each)), text);
  }
  return menu;
}

void BM_Open500ItemPopup(benchmark::State& state) {
  Frame frame;
  HMENU menu = Commands(1000, 500);
  for (auto _ : state) {
    auto* popup = new CKitPopupMenu;
    popup->SetAutoDestroy(FALSE);
    if (!popup->Create(frame.wnd, 20, 20, menu)) {
      state.SkipWithError("the popup did not open");
      break;
    }
    popup->UpdateWindow();
    popup->GetMenuBar()->UpdateWindow();
    state.PauseTiming();
    popup->DestroyWindow();
    Pump();
    state.ResumeTiming();
  }
  ::DestroyMenu(menu);
}
BENCHMARK(BM_Open500ItemPopup)->Unit(benchmark::kMillisecond);

void BM_RebuildMenuBar(benchmark::State& state) {
  Frame frame;
  HMENU menu = TitleMenu(10, 30, 2000);
  CKitMenuBar bar;
  bar.Create(frame.wnd);
  bar.SetWindowPos(nullptr, 0, 0, 1200, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  for (auto _ : state) bar.CreateFromMenu(menu, FALSE, TRUE);
  bar.DestroyWindow();
  ::DestroyMenu(menu);
}
BENCHMARK(BM_RebuildMenuBar)->Unit(benchmark::kMillisecond);

void BM_SwitchMenusThroughTheCache(benchmark::State& state) {
  Frame frame;
  HMENU a = TitleMenu(10, 30, 2000), b = TitleMenu(8, 20, 4000);
  CKitMenuBar bar;
  bar.Create(frame.wnd);
  bar.SetWindowPos(nullptr, 0, 0, 1200, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  bar.CreateFromMenu(a, TRUE, FALSE);
  bar.CreateFromMenu(b, FALSE, FALSE);
  for (auto _ : state) {
    bar.CreateFromMenu(a, FALSE, FALSE);
    bar.CreateFromMenu(b, FALSE, FALSE);
  }
  bar.DestroyWindow();
  ::DestroyMenu(a);
  ::DestroyMenu(b);
}
BENCHMARK(BM_SwitchMenusThroughTheCache)->Unit(benchmark::kMillisecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
