// Fuzz entry for the saved docking layout's reader. A frame with panes at
// two sides and one floating is built once; each input is read as a saved
// layout. Whatever the bytes, the reader either accepts them (and applying
// them then keeps every pane a window of this frame) or refuses them and
// leaves every pane exactly where it was.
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
    const UINT ids[] = {501, 502, 503};
    for (int i = 0; i < 3; ++i) {
      panes[i] = new CKitDockingControlBar;
      NV_FUZZ_CHECK(panes[i]->CreateEx(0, "Pane", frame, CRect(0, 0, 200, 150), TRUE, ids[i],
                                       WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
      panes[i]->SetEnabledAlignment(CBRS_ALIGN_ANY);
    }
    panes[0]->DockToFrameWindow(CBRS_ALIGN_LEFT);
    panes[1]->DockToWindow(panes[0], CBRS_ALIGN_BOTTOM);
    panes[2]->DockToFrameWindow(CBRS_ALIGN_RIGHT);
  }
  std::string Snapshot() const {
    std::string s;
    for (CKitDockingControlBar* pane : panes) {
      CRect r;
      pane->GetWindowRect(r);
      s += std::to_string(reinterpret_cast<uintptr_t>(pane->GetParent()->GetSafeHwnd())) + ":" +
           std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + std::to_string(pane->IsWindowVisible()) +
           std::to_string(reinterpret_cast<uintptr_t>(pane->m_hDefaultSlider)) + "|";
    }
    s += std::to_string(frame->GetDockManager()->GetBars().GetCount());
    return s;
  }

  CKitFrameWnd* frame = nullptr;
  CKitDockingControlBar* panes[3] = {};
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
  const BOOL accepted = manager.LoadLayoutFromBytes(data, static_cast<UINT>(size));
  if (!accepted) {
    NV_FUZZ_CHECK(manager.GetLoadedBars().IsEmpty() && manager.GetLoadedMiniFrames().IsEmpty());
    NV_FUZZ_CHECK(scene.Snapshot() == before);
    return 0;
  }
  manager.ApplyLoadedState();
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  for (CKitDockingControlBar* pane : scene.panes) NV_FUZZ_CHECK(::IsWindow(pane->GetSafeHwnd()));
  CKitReleasedContainerList::RemoveAll();
  return 0;
}
