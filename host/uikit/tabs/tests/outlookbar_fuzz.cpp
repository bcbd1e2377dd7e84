// Fuzz entry for the outlook bar's saved custom pages (the
// "KitOutlookCustomPages" value: the page count, each page's id and name,
// the count of page buttons shown), read by LoadState into a fresh bar on
// the headless display. Whatever the bytes, every page the bar then holds
// is a window of its own id, and a value read in full saves and reads back
// as the same pages.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "kitdockbars.h"
#include "kitoutlookbar.h"
#include "kitoutlookwnd.h"
#include "kitregistry.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Fuzz\\Outlook\\";
constexpr UINT kBarId = 3001;

struct Scene {
  Scene() : workspace(0x60710) {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    frame = new kit::DockSiteFrame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
  }
  kit::FakeWorkspace workspace;
  kit::DockSiteFrame* frame = nullptr;
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

std::unique_ptr<CKitOutlookBar> MakeBar(CWnd* parent) {
  auto bar = std::make_unique<CKitOutlookBar>();
  NV_FUZZ_CHECK(bar->Create("Shortcuts", parent, CRect(0, 0, 200, 400), kBarId, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                            BAR_STYLE_RESIZE));
  return bar;
}

// The pages in order with their ids and labels, and the buttons shown.
std::string Describe(CKitOutlookBar& bar) {
  std::string out;
  std::set<int> ids;
  for (POSITION pos = bar.GetCustomPages().GetHeadPosition(); pos;) {
    CKitOutlookBarPane* page = bar.GetCustomPages().GetNext(pos);
    NV_FUZZ_CHECK(page != nullptr && ::IsWindow(page->GetSafeHwnd()));
    const int id = page->GetDlgCtrlID();
    NV_FUZZ_CHECK(ids.insert(id).second);
    NV_FUZZ_CHECK(CKitOutlookBar::IsCustomPageIdUsed(static_cast<UINT>(id)));
    out += std::to_string(id) + ",";
  }
  CKitOutlookWnd* pane = bar.GetOutlookWnd();
  for (int i = 0; i < pane->GetTabsNum(); ++i) {
    CString label;
    pane->GetTabLabel(i, label);
    out += std::string(label) + ";";
  }
  return out + "|" + std::to_string(pane->GetVisiblePageButtons());
}

void WriteValue(CKitOutlookBar& bar, const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  NV_FUZZ_CHECK(reg.CreateKey(bar.StateKey(kProfile, kBarId, (UINT)-1)));
  NV_FUZZ_CHECK(reg.Write("KitOutlookCustomPages", const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  {
    std::unique_ptr<CKitOutlookBar> bar = MakeBar(scene.frame);
    WriteValue(*bar, data, size);
    const BOOL complete = bar->LoadState(kProfile);
    Pump();
    const std::string loaded = Describe(*bar);
    if (complete) {
      NV_FUZZ_CHECK(bar->SaveState(kProfile));
      bar.reset();
      std::unique_ptr<CKitOutlookBar> again = MakeBar(scene.frame);
      NV_FUZZ_CHECK(again->LoadState(kProfile));
      NV_FUZZ_CHECK(Describe(*again) == loaded);
    }
  }
  Pump();
  // Every page went with its bar, and its id with it.
  for (UINT i = 0; i < static_cast<UINT>(CKitOutlookBar::kMaxCustomPages); ++i)
    NV_FUZZ_CHECK(!CKitOutlookBar::IsCustomPageIdUsed(CKitOutlookBar::kFirstCustomPageId + i));
  return 0;
}
