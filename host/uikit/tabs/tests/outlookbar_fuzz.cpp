// Fuzz entry for the outlook bar's saved custom pages (the
// "KitOutlookCustomPages" value: the page count, each page's id and name,
// the count of page buttons shown), read by LoadState into a fresh bar on
// the headless display. Whatever the bytes, every page the bar then holds
// is a window of its own id, a value read in full saves and reads back as
// the same pages, and once the bar is gone so are its pages' ids.
//
// The frame and a bar are made once per process. An input loads into the
// bar as made; a bar that took pages is destroyed after the input and a new
// one made, and one that took none must still describe as made. The bar is
// hidden while it loads, so that the pages it adds one by one are laid out
// without a paint each, and shown once it has loaded, so that whatever it
// took is painted.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_windows.h"
#include "kitdockbars.h"
#include "kitlinkedareas.h"
#include "kitoutlookbar.h"
#include "kitoutlookwnd.h"
#include "kitregistry.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfileKey[] = "Software\\Norvale Fuzz\\Outlook";
constexpr char kProfile[] = "Software\\Norvale Fuzz\\Outlook\\";
constexpr UINT kBarId = 3001;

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

bool AnyCustomPageId() {
  for (UINT i = 0; i < static_cast<UINT>(CKitOutlookBar::kMaxCustomPages); ++i)
    if (CKitOutlookBar::IsCustomPageIdUsed(CKitOutlookBar::kFirstCustomPageId + i)) return true;
  return false;
}

struct Scene {
  Scene() : workspace(0x60710) {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    nv::fuzz::UseScratchRegistry();
    frame = new kit::DockSiteFrame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    NewBar();
    made = Describe(*bar);
    madeButtons = bar->GetOutlookWnd()->GetVisiblePageButtons();
  }
  // A bar as made, hidden.
  void NewBar() {
    bar = std::make_unique<CKitOutlookBar>();
    NV_FUZZ_CHECK(bar->Create("Shortcuts", frame, CRect(0, 0, 200, 400), kBarId, WS_CHILD | CBRS_LEFT,
                              BAR_STYLE_RESIZE));
  }
  void Show() {
    bar->ShowWindow(SW_SHOWNOACTIVATE);
    bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  // The bar as made again: one that holds pages goes, and its pages' ids
  // with it; one that holds none shows its buttons as made.
  void Reset() {
    if (!bar->GetCustomPages().IsEmpty()) {
      bar.reset();
      nv::fuzz::Pump();
      NV_FUZZ_CHECK(!AnyCustomPageId());
      NewBar();
    } else {
      bar->ShowWindow(SW_HIDE);
      bar->GetOutlookWnd()->SetVisiblePageButtons(madeButtons);
    }
    NV_FUZZ_CHECK(Describe(*bar) == made);
  }

  kit::FakeWorkspace workspace;
  kit::DockSiteFrame* frame = nullptr;
  std::unique_ptr<CKitOutlookBar> bar;
  std::string made;
  int madeButtons = 0;
};

Scene& TheScene() {
  // The harness starts as a program on its areas does: their needs filled
  // before the first window.
  static Scene* scene = [] {
    KitInstallLinkedAreas();
    return new Scene;
  }();
  return *scene;
}

void WriteValue(CKitOutlookBar& bar, const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  NV_FUZZ_CHECK(reg.CreateKey(bar.StateKey(kProfile, kBarId, (UINT)-1)));
  NV_FUZZ_CHECK(reg.Write("KitOutlookCustomPages", const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  // Only this input's value is there: what an earlier one saved (the bar's
  // own docking state and its pages' among it) is not read by this one.
  // Emptying the profile costs the registry a walk of its tree, so it is
  // done only after an input that saved.
  static bool saved = false;
  if (saved) ::RegDeleteTree(HKEY_CURRENT_USER, kProfileKey);
  saved = false;
  WriteValue(*scene.bar, data, size);
  const BOOL complete = scene.bar->LoadState(kProfile);
  scene.Show();
  nv::fuzz::Pump();
  const std::string loaded = Describe(*scene.bar);
  if (complete) {
    saved = true;
    NV_FUZZ_CHECK(scene.bar->SaveState(kProfile));
    scene.Reset();
    NV_FUZZ_CHECK(scene.bar->LoadState(kProfile));
    NV_FUZZ_CHECK(Describe(*scene.bar) == loaded);
  }
  scene.Reset();
  // Every page went with its bar, and its id with it.
  NV_FUZZ_CHECK(!AnyCustomPageId());
  nv::fuzz::Idle();
  return 0;
}
