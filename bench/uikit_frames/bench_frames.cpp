// Frame speed on the headless display and a temporary registry: saving and
// loading the layout of a frame with 3 toolbars, 13 panes, a keyboard table
// and the context menu manager (aim: under 30 ms each); the frame's
// pre-processing of a key with 20 toolbars of 30 buttons (aim: under 20 us);
// a status-bar text change repainted (aim: under 0.5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <win/displaytest.h>
#include <win/registry_testing.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kitcontextmenu.h"
#include "kitdockingcontrolbar.h"
#include "kitframewnd.h"
#include "kitkeyboardmanager.h"
#include "kitstatusbar.h"
#include "kittoolbar.h"
#include "kitworkspace.h"

namespace {

// The process's application, registry database and display, made once.
struct World {
  World() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
    NvRegistryUseDatabase((dir / "registry.db").c_str());
    nv::test::UseHeadless(1920, 1080);
    app.SetRegistryKey("FramesBench");
    workspace.InitKeyboardManager();
    workspace.InitContextMenuManager();
    workspace.InitMouseManager();
  }
  ~World() {
    NvRegistryClose();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  CWinApp app{"FramesBench"};
  CKitWorkspace workspace{TRUE};
};

World& TheWorld() {
  static World world;
  return world;
}

// A frame with toolbars of buttons, docking panes and a status bar.
struct Frame {
  CKitFrameWnd* wnd = new CKitFrameWnd;  // deletes itself with its window
  std::vector<CKitToolBar*> toolbars;
  std::vector<CKitDockingControlBar*> panes;
  CKitStatusBar status;

  Frame(int nToolbars, int nButtons, int nPanes) {
    TheWorld();
    wnd->Create(nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1600, 1000));
    wnd->EnableDocking(CBRS_ALIGN_ANY);
    for (int t = 0; t < nToolbars; ++t) {
      auto* bar = new CKitToolBar;
      bar->Create(wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE800 + t);
      bar->SetOwner(wnd);
      for (int b = 0; b < nButtons; ++b) bar->AddButton(new CKitToolbarButton(1000 + t * 100 + b, b % 10));
      wnd->AddControlBar(bar);
      wnd->DockControlBar(bar);
      toolbars.push_back(bar);
    }
    for (int p = 0; p < nPanes; ++p) {
      auto* pane = new CKitDockingControlBar;
      pane->CreateEx(0, "Pane", wnd, CRect(0, 0, 120, 90), TRUE, 0x7E00 + p,
                     WS_CHILD | WS_VISIBLE | (p % 2 != 0 ? CBRS_LEFT : CBRS_RIGHT));
      wnd->AddControlBar(pane);
      wnd->DockControlBar(pane);
      panes.push_back(pane);
    }
    status.Create(wnd);
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    status.SetIndicators(indicators, 1);
    std::vector<ACCEL> keys;
    for (int k = 0; k < 30; ++k)
      keys.push_back({static_cast<BYTE>(FVIRTKEY | FCONTROL), static_cast<WORD>('A' + k % 26), static_cast<WORD>(1000 + k)});
    wnd->m_hAccelTable = CreateAcceleratorTable(keys.data(), static_cast<int>(keys.size()));
    wnd->RecalcLayout();
    nv::test::RunUntilIdle();
  }
  ~Frame() {
    if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
    for (CKitToolBar* bar : toolbars) delete bar;
    for (CKitDockingControlBar* pane : panes) delete pane;
  }
};

void BM_SaveState(benchmark::State& state) {
  Frame frame(3, 20, 13);
  for (auto _ : state) benchmark::DoNotOptimize(TheWorld().workspace.SaveState(frame.wnd));
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) {
  Frame frame(3, 20, 13);
  TheWorld().workspace.SaveState(frame.wnd);
  for (auto _ : state) benchmark::DoNotOptimize(TheWorld().workspace.LoadState(frame.wnd));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

void BM_PreTranslateKey(benchmark::State& state) {
  Frame frame(20, 30, 0);
  MSG msg{frame.wnd->GetSafeHwnd(), WM_KEYDOWN, 'Q', 0, 0, {0, 0}};
  for (auto _ : state) benchmark::DoNotOptimize(frame.wnd->PreTranslateMessage(&msg));
}
BENCHMARK(BM_PreTranslateKey)->Unit(benchmark::kMicrosecond);

void BM_StatusTextRepaint(benchmark::State& state) {
  Frame frame(1, 10, 0);
  frame.status.SetWindowPos(nullptr, 0, 970, 1600, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  int n = 0;
  char text[32];
  for (auto _ : state) {
    snprintf(text, sizeof text, "Received %d packets", ++n);
    frame.status.SetPaneText(0, text);  // repaints the pane at once
  }
}
BENCHMARK(BM_StatusTextRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
