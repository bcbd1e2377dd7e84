// Saved toolbar state and combo boxes kept in step, on the headless display
// with a private registry: saving the state of 20 toolbars of 30 buttons
// with the global parameters and the command manager (aim: under 50 ms),
// loading it again (aim: under 30 ms), and selecting an item of a
// 1,000-item combo box whose copies sit on three toolbars (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchframe.h"
#include "kitcmdusagecount.h"
#include "kitcommandmanager.h"
#include "kitframewnd.h"
#include "kitinstall.h"
#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Bench\\ToolbarState\\";
constexpr UINT kPorts = 32900;

struct Frame : bench::Frame {
  Frame() : bench::Frame(CSize(1200, 800), Docking::Off, Size::Window) {}
};

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

// Twenty toolbars of 30 buttons (a separator after every fifth), each with
// its name and its commands counted in the usage statistics.
struct Bars {
  explicit Bars(CWnd* parent) {
    usage.Reset();
    for (int t = 0; t < 20; ++t) {
      auto bar = std::make_unique<CKitToolBar>();
      bar->Create(parent, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE900 + t);
      char name[32];
      std::snprintf(name, sizeof name, "Toolbar %d", t);
      bar->SetWindowText(name);
      for (int b = 0; b < 30; ++b) {
        const UINT id = (b % 6 == 5) ? 0 : 1000 + t * 30 + b;
        auto* button = new CKitToolbarButton(id, id ? b % 16 : -1, id ? "Button" : nullptr);
        if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
        bar->AddButton(button);
        if (id) usage.AddCmd(id);
      }
      bars.push_back(std::move(bar));
    }
    for (UINT id = 1000; id < 1100; ++id) CKitCommandManager::GetCommandManager()->EnableMenuItemImage(id, FALSE);
  }
  ~Bars() {
    for (auto& bar : bars) bar->DestroyWindow();
    usage.Reset();
  }
  void Save() {
    CKitToolBar::SaveParameters(kProfile);
    CKitCommandManager::GetCommandManager()->SaveState(kProfile);
    for (size_t i = 0; i < bars.size(); ++i) bars[i]->SaveState(kProfile, static_cast<int>(i));
  }
  bool Load() {
    bool all = CKitToolBar::LoadParameters(kProfile) && CKitCommandManager::GetCommandManager()->LoadState(kProfile);
    for (size_t i = 0; i < bars.size(); ++i) all = bars[i]->LoadState(kProfile, static_cast<int>(i)) && all;
    return all;
  }
  // The toolbars' own counter: what they save and load.
  CCmdUsageCount& usage = CCmdUsageCount::Get();
  std::vector<std::unique_ptr<CKitToolBar>> bars;
};

void BM_SaveTwentyToolbars(benchmark::State& state) {
  Frame frame;
  Bars bars(frame.wnd);
  for (auto _ : state) bars.Save();
}
BENCHMARK(BM_SaveTwentyToolbars)->Unit(benchmark::kMillisecond);

void BM_LoadTwentyToolbars(benchmark::State& state) {
  Frame frame;
  Bars bars(frame.wnd);
  bars.Save();
  for (auto _ : state) {
    if (!bars.Load()) {
      state.SkipWithError("the saved state did not load");
      break;
    }
  }
}
BENCHMARK(BM_LoadTwentyToolbars)->Unit(benchmark::kMillisecond);

void BM_SelectInComboOnThreeToolbars(benchmark::State& state) {
  Frame frame;
  std::vector<std::unique_ptr<CKitToolBar>> bars;
  std::vector<CKitToolbarComboBoxButton*> combos;
  for (int t = 0; t < 3; ++t) {
    auto bar = std::make_unique<CKitToolBar>();
    bar->Create(frame.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE900 + t);
    bar->SetWindowPos(nullptr, 0, t * 40, 1000, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    auto* combo = new CKitToolbarComboBoxButton(kPorts, -1, CBS_DROPDOWNLIST, 200);
    char text[32];
    for (int i = 0; i < 1000; ++i) {
      std::snprintf(text, sizeof text, "Item %04d", i);
      combo->SetText(text, static_cast<DWORD_PTR>(i));
    }
    bar->AddButton(combo);
    bar->PositionButtons();
    combos.push_back(combo);
    bars.push_back(std::move(bar));
  }
  Pump();
  int next = 0;
  for (auto _ : state) {
    // The user's choice in the first copy: the window selects, the button
    // hears CBN_SELENDOK and the other two copies follow.
    next = (next + 337) % 1000;
    combos[0]->GetComboWindow()->SetCurSel(next);
    combos[0]->NotifyCommand(CBN_SELENDOK);
  }
  if (combos[2]->GetSelectedIndex() != next) state.SkipWithError("the copies did not follow");
  for (auto& bar : bars) bar->DestroyWindow();
}
BENCHMARK(BM_SelectInComboOnThreeToolbars)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("NORVALE_DISPLAY", "headless", 1);
  // Keep the user's registry out of it.
  char dir[] = "/tmp/nvbench-toolbarstate-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("NORVALE_SESSION", (std::string(dir) + "/session").c_str(), 1);
  setenv("NORVALE_REGISTRY", (std::string(dir) + "/registry.db").c_str(), 1);
  KitInstall();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
