// Fuzz entry for the menu cache's files: the bytes stand in a menu's cache
// file, as a damaged temporary file would, and the menu bar of a headless
// frame reads them as it does on every change of menu. Whatever the bytes,
// the bar either refuses them and keeps its buttons, or takes them, and
// then what it stores for the menu reads back as the same buttons.
#include "barstate_fuzz.h"
#include "fuzz_engine.h"
#include "fuzz_windows.h"
#include "kitlinkedareas.h"
#include "kitmenubar.h"
#include "menuhash.h"

namespace {

// Writes the bytes it holds, as a bar's Serialize would have.
class RawState : public CObject {
 public:
  RawState(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring() && size_ > 0) ar.Write(data_, static_cast<UINT>(size_));
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Scene {
  Scene() {
    nv::fuzz::UseScratchTemp();
    frame = barfuzz::NewFrame();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, 100, "&Open");
    ::AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(file, MF_STRING, 101, "E&xit");
    HMENU menu = ::CreateMenu();
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenu(menu, MF_STRING, 120, "&Help");
    ::SetMenu(frame->GetSafeHwnd(), menu);
    bar = new CKitMenuBar;
    NV_FUZZ_CHECK(bar->Create(frame));
    cached = ::CreateMenu();
  }
  kit::DockSiteFrame* frame = nullptr;
  CKitMenuBar* bar = nullptr;
  HMENU cached = nullptr;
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

void Check(Scene& scene, const uint8_t* data, size_t size) {
  CKitMenuBar& bar = *scene.bar;
  RawState raw(data, size);
  if (!g_menuHash.SaveMenuState(scene.cached, &raw)) return;
  const std::vector<BYTE> start = barfuzz::StateOf(bar);
  const std::string before = barfuzz::Describe(bar);
  if (!g_menuHash.LoadMenuBar(scene.cached, &bar)) {
    NV_FUZZ_CHECK(barfuzz::Describe(bar) == before);
    return;
  }
  const std::string loaded = barfuzz::Describe(bar);
  NV_FUZZ_CHECK(g_menuHash.SaveMenuBar(scene.cached, &bar) || bar.GetCount() == 0);
  if (bar.GetCount() > 0) {
    NV_FUZZ_CHECK(g_menuHash.LoadMenuBar(scene.cached, &bar));
    NV_FUZZ_CHECK(barfuzz::Describe(bar) == loaded);
  }
  // The bar as it was, for the next input.
  NV_FUZZ_CHECK(barfuzz::Apply(bar, start));
  NV_FUZZ_CHECK(barfuzz::Describe(bar) == before);
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(TheScene(), data, size);
  nv::fuzz::Idle();
  return 0;
}
