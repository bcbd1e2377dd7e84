// Fuzz entry for the menu bar's saved "Buttons" state (one per menu), read
// as LoadState reads the registry value, into the menu bar of a headless
// frame built from a menu with a popup, a separator and a command.
#include "barstate_fuzz.h"
#include "kitlinkedareas.h"
#include "kitmenubar.h"

namespace {

struct Scene {
  Scene() {
    frame = barfuzz::NewFrame();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, 100, "&Open");
    HMENU recent = ::CreatePopupMenu();
    ::AppendMenu(recent, MF_STRING, 110, "&1 First");
    ::AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    HMENU menu = ::CreateMenu();
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(menu, MF_STRING, 120, "&Help");
    ::SetMenu(frame->GetSafeHwnd(), menu);
    bar = new CKitMenuBar;
    NV_FUZZ_CHECK(bar->Create(frame));
    start = barfuzz::StateOf(*bar);
  }
  kit::DockSiteFrame* frame = nullptr;
  CKitMenuBar* bar = nullptr;
  std::vector<BYTE> start;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  barfuzz::CheckState(*scene.bar, scene.start, data, size);
  return 0;
}
