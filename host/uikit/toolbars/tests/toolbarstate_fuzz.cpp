// Fuzz entry for a toolbar's saved "Buttons" state, read as LoadState reads
// the registry value, into a toolbar of a headless frame that holds plain
// buttons, a separator and a menu button with a sub-menu.
#include "barstate_fuzz.h"
#include "kitlinkedareas.h"

namespace {

struct Scene {
  Scene() {
    frame = barfuzz::NewFrame();
    bar = new CKitToolBar;
    NV_FUZZ_CHECK(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE900));
    bar->SetOwner(frame);
    bar->InsertButton(new CKitToolbarButton(100, -1, "One"));
    auto* separator = new CKitToolbarButton;
    separator->m_nStyle = TBBS_SEPARATOR;
    bar->InsertButton(separator);
    bar->InsertButton(barfuzz::NewMenuButton(200, "&Menu"));
    bar->InsertButton(new CKitToolbarButton(101, -1, "Two"));
    bar->SetWindowText("Fuzz bar");
    start = barfuzz::StateOf(*bar);
  }
  kit::DockSiteFrame* frame = nullptr;
  CKitToolBar* bar = nullptr;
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
