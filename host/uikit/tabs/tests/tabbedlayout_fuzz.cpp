// Fuzz entry for saved docking layouts that hold tabbed bars: each tabbed
// bar is written whole inside the layout (its tabs' ids, the bar, its
// docked place and its tab window's state). A frame is built once with two
// panes tabbed together at the left, one at the bottom and a floating pair
// tabbed together; each input is read as a saved layout. Whatever the
// bytes, the reader either refuses them and leaves every pane where it was,
// or takes them, and applying them keeps every pane a window of the frame.
#include "fuzz_engine.h"
#include "kitbasetabbedbar.h"
#include "kitlayoutfuzz.h"
#include "kitlinkedareas.h"
#include "kittabs.h"

namespace {

kit::LayoutFuzzScene& TheScene() {
  static kit::LayoutFuzzScene* scene = [] {
    // The harness starts as a program on these areas does: what they give
    // the docking code (the tabbed bars among it) is filled first.
    KitInstallLinkedAreas();
    auto* s = new kit::LayoutFuzzScene;
    CKitDockingControlBar* panes[5] = {};
    const UINT ids[] = {601, 602, 603, 604, 605};
    for (int i = 0; i < 5; ++i) panes[i] = s->AddPane(ids[i], WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20);
    panes[0]->DockToFrameWindow(CBRS_ALIGN_LEFT);
    NV_FUZZ_CHECK(panes[1]->AttachToTabWnd(panes[0], DOCK_ON_LOAD, TRUE) != nullptr);
    panes[2]->DockToFrameWindow(CBRS_ALIGN_BOTTOM);
    panes[3]->DockToFrameWindow(CBRS_ALIGN_RIGHT);
    NV_FUZZ_CHECK(panes[4]->AttachToTabWnd(panes[3], DOCK_ON_LOAD, TRUE) != nullptr);
    CWnd* tabbed = panes[3]->GetParent() != nullptr ? panes[3]->GetParent()->GetParent() : nullptr;
    if (auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, tabbed))
      bar->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE);
    kit::LayoutFuzzScene::Pump();
    return s;
  }();
  return *scene;
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return TheScene().ReadLayout(data, size); }
