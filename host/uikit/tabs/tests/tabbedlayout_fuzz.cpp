// Fuzz entry for saved docking layouts that hold tabbed bars: each tabbed
// bar is written whole inside the layout (its tabs' ids, the bar, its
// docked place and its tab window's state). A frame is built once with two
// panes tabbed together at the left, one at the bottom and a floating pair
// tabbed together; each input is read as a saved layout. Whatever the
// bytes, the reader either refuses them and leaves every pane where it was,
// or takes them, and applying them keeps every pane a window of the frame.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "kitbarcontainer.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"

namespace {

struct Scene {
  Scene() {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    frame = new CKitFrameWnd;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    CKitDockManager& manager = *frame->GetDockManager();
    manager.EnableDocking(CBRS_ALIGN_ANY);
    manager.EnableAutoHideBars(CBRS_ALIGN_ANY);
    const UINT ids[] = {601, 602, 603, 604, 605};
    for (int i = 0; i < 5; ++i) {
      panes[i] = new CKitDockingControlBar;
      NV_FUZZ_CHECK(panes[i]->CreateEx(0, "Pane", frame, CRect(0, 0, 200, 150), TRUE, ids[i],
                                       WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
      panes[i]->SetEnabledAlignment(CBRS_ALIGN_ANY);
    }
    panes[0]->DockToFrameWindow(CBRS_ALIGN_LEFT);
    NV_FUZZ_CHECK(panes[1]->AttachToTabWnd(panes[0], DOCK_ON_LOAD, TRUE) != nullptr);
    panes[2]->DockToFrameWindow(CBRS_ALIGN_BOTTOM);
    panes[3]->DockToFrameWindow(CBRS_ALIGN_RIGHT);
    NV_FUZZ_CHECK(panes[4]->AttachToTabWnd(panes[3], DOCK_ON_LOAD, TRUE) != nullptr);
    CWnd* tabbed = panes[3]->GetParent() != nullptr ? panes[3]->GetParent()->GetParent() : nullptr;
    if (auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, tabbed))
      bar->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE);
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }
  std::string Snapshot() const {
    std::string s;
    for (CKitDockingControlBar* pane : panes) {
      CRect r;
      pane->GetWindowRect(r);
      s += std::to_string(reinterpret_cast<uintptr_t>(pane->GetParent()->GetSafeHwnd())) + ":" +
           std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + std::to_string(pane->IsWindowVisible()) + "|";
    }
    s += std::to_string(frame->GetDockManager()->GetBars().GetCount());
    return s;
  }

  CKitFrameWnd* frame = nullptr;
  CKitDockingControlBar* panes[5] = {};
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  CKitDockManager& manager = *scene.frame->GetDockManager();
  const std::string before = scene.Snapshot();
  if (!manager.LoadLayoutFromBytes(data, static_cast<UINT>(size))) {
    NV_FUZZ_CHECK(manager.GetLoadedBars().IsEmpty() && manager.GetLoadedMiniFrames().IsEmpty());
    NV_FUZZ_CHECK(scene.Snapshot() == before);
    return 0;
  }
  manager.ApplyLoadedState();
  Scene::Pump();
  for (CKitDockingControlBar* pane : scene.panes) NV_FUZZ_CHECK(::IsWindow(pane->GetSafeHwnd()));
  CKitReleasedContainerList::RemoveAll();
  return 0;
}
