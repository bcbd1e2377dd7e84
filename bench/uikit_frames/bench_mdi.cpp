// MDI speed on the headless display and a temporary registry: laying out 4
// tab groups holding 100 document windows (aim: under 1 ms); activating the
// next of 100 documents with the tabs brought in line (aim: under 1 ms);
// saving and loading the tab layout of 40 documents in 4 groups (aim: under
// 10 ms each).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <win/displaytest.h>
#include <win/registry_testing.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"

namespace {

struct World {
  World() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
    NvRegistryUseDatabase((dir / "registry.db").c_str());
    nv::test::UseHeadless(1920, 1080);
  }
  ~World() {
    NvRegistryClose();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

World& TheWorld() {
  static World world;
  return world;
}

class Doc : public CKitMDIChildWnd {
 public:
  CString name;
  CString GetDocumentName(CObject**) override { return name; }
};

class Frame : public CKitMDIFrameWnd {
 public:
  Doc* Open(const CString& docName) {
    auto* doc = new Doc;
    doc->name = docName;
    if (!doc->Create(nullptr, docName, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, this))
      return nullptr;
    doc->InitialUpdateFrame(nullptr, TRUE);
    return doc;
  }
  CKitMDIChildWnd* CreateDocumentWindow(LPCTSTR name, CObject*) override { return Open(name); }
  CKitMDIChildWnd* CreateNewWindow(LPCTSTR name, CObject*) override { return Open(name); }
};

// A frame with n documents spread over four groups side by side.
Frame* MakeFrame(int n) {
  TheWorld();
  auto* frame = new Frame;
  frame->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1600, 1000));
  frame->EnableMDITabbedGroups(TRUE, MDITabSettings());
  std::vector<Doc*> docs;
  for (int i = 0; i < n; ++i) {
    CString name;
    name.Format("/docs/doc%03d.txt", i);
    docs.push_back(frame->Open(name));
  }
  CKitMainClientAreaWnd& area = frame->m_wndClientArea;
  for (int g = 1; g < 4; ++g) {
    docs[static_cast<size_t>(n * g / 4)]->MDIActivate();
    area.SplitActiveChildToNewGroup(TRUE);
    for (int i = n * g / 4 + 1; i < n * (g + 1) / 4; ++i) {
      docs[static_cast<size_t>(i)]->MDIActivate();
      area.MoveActiveChildToAdjacentGroup(TRUE);
      // Past the group just made, to the last one.
      while (area.MoveActiveChildToAdjacentGroup(TRUE)) {
      }
    }
  }
  nv::test::RunUntilIdle();
  return frame;
}

void BM_LayoutFourGroupsOf100(benchmark::State& state) {
  Frame* frame = MakeFrame(100);
  CKitMainClientAreaWnd& area = frame->m_wndClientArea;
  CRect rect;
  area.GetWindowRect(rect);
  frame->ScreenToClient(rect);
  int i = 0;
  for (auto _ : state) {
    // Alternate widths so that every pass moves the groups.
    CRect r = rect;
    r.right -= (i++ & 1) * 7;
    area.LayoutTabGroups(r);
  }
  state.counters["groups"] = static_cast<double>(area.GetTabGroups().GetCount());
  frame->DestroyWindow();
}
BENCHMARK(BM_LayoutFourGroupsOf100)->Unit(benchmark::kMicrosecond);

void BM_ActivateNextOf100(benchmark::State& state) {
  Frame* frame = MakeFrame(100);
  const HWND client = frame->m_hWndMDIClient;
  for (auto _ : state) {
    const auto active = static_cast<WPARAM>(::SendMessage(client, WM_MDIGETACTIVE, 0, 0));
    ::SendMessage(client, WM_MDINEXT, active, 0);
    frame->m_wndClientArea.RefreshTabs(TRUE);
  }
  frame->DestroyWindow();
}
BENCHMARK(BM_ActivateNextOf100)->Unit(benchmark::kMicrosecond);

void BM_SaveTabLayout40(benchmark::State& state) {
  Frame* frame = MakeFrame(40);
  for (auto _ : state) benchmark::DoNotOptimize(frame->SaveMDIState("SOFTWARE\\Norvale\\MdiBench\\"));
  frame->DestroyWindow();
}
BENCHMARK(BM_SaveTabLayout40)->Unit(benchmark::kMillisecond);

void BM_LoadTabLayout40(benchmark::State& state) {
  Frame* frame = MakeFrame(40);
  frame->SaveMDIState("SOFTWARE\\Norvale\\MdiBench\\");
  for (auto _ : state) benchmark::DoNotOptimize(frame->LoadMDIState("SOFTWARE\\Norvale\\MdiBench\\"));
  state.counters["groups"] = static_cast<double>(frame->m_wndClientArea.GetTabGroups().GetCount());
  frame->DestroyWindow();
}
BENCHMARK(BM_LoadTabLayout40)->Unit(benchmark::kMillisecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
