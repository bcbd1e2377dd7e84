// Fuzz entry for the saved docking layout's reader. A frame with panes at
// two sides and one floating is built once; each input is read as a saved
// layout. Whatever the bytes, the reader either accepts them (and applying
// them then keeps every pane a window of this frame) or refuses them and
// leaves every pane exactly where it was.
#include "fuzz_engine.h"
#include "kitlayoutfuzz.h"
#include "kitlinkedareas.h"

namespace {

kit::LayoutFuzzScene& TheScene() {
  static kit::LayoutFuzzScene* scene = [] {
    // The harness starts as a program on the docking code does: its needs
    // filled before the first window.
    KitInstallLinkedAreas();
    auto* s = new kit::LayoutFuzzScene;
    CKitDockingControlBar* panes[3] = {};
    const UINT ids[] = {501, 502, 503};
    for (int i = 0; i < 3; ++i) panes[i] = s->AddPane(ids[i], WS_VISIBLE | CBRS_ALIGN_LEFT, 0);
    panes[0]->DockToFrameWindow(CBRS_ALIGN_LEFT);
    panes[1]->DockToWindow(panes[0], CBRS_ALIGN_BOTTOM);
    panes[2]->DockToFrameWindow(CBRS_ALIGN_RIGHT);
    return s;
  }();
  return *scene;
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return TheScene().ReadLayout(data, size); }
