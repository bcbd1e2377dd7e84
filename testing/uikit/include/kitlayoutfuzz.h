// The harness of the fuzz entries for saved docking layouts. A frame on the
// headless display is built once and its panes placed by the entry; each
// input is then read as a saved layout. Whatever the bytes, the reader
// either refuses them, keeps nothing of them and leaves every pane exactly
// where it was, or takes them, and applying them keeps every pane a window
// of the frame.
#pragma once
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_windows.h"
#include "kitbarcontainer.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitdockbars.h"

namespace kit {

class LayoutFuzzScene {
 public:
  // A frame that docks and pins away on every side.
  LayoutFuzzScene() {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    frame = new DockSiteFrame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    CKitDockManager& manager = *frame->GetDockManager();
    manager.EnableDocking(CBRS_ALIGN_ANY);
    manager.EnableAutoHideBars(CBRS_ALIGN_ANY);
  }

  // A pane of the frame that may dock on any side, not placed yet.
  CKitDockingControlBar* AddPane(UINT id, DWORD style, DWORD tabbedStyle) {
    auto* pane = new CKitDockingControlBar;
    NV_FUZZ_CHECK(pane->CreateEx(0, "Pane", frame, CRect(0, 0, 200, 150), TRUE, id, style, tabbedStyle,
                                 BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    panes.push_back(pane);
    return pane;
  }

  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }

  // Each pane's parent, place, visibility and default slider, and how many
  // bars the dock manager lists.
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

  // One input read as a saved layout, and applied when it is taken.
  int ReadLayout(const uint8_t* data, size_t size) {
    Read(data, size);
    nv::fuzz::Idle();
    return 0;
  }

  DockSiteFrame* frame = nullptr;
  std::vector<CKitDockingControlBar*> panes;

 private:
  void Read(const uint8_t* data, size_t size) {
    CKitDockManager& manager = *frame->GetDockManager();
    const std::string before = Snapshot();
    if (!manager.LoadLayoutFromBytes(data, static_cast<UINT>(size))) {
      NV_FUZZ_CHECK(manager.GetLoadedBars().IsEmpty() && manager.GetLoadedMiniFrames().IsEmpty());
      NV_FUZZ_CHECK(Snapshot() == before);
      return;
    }
    manager.ApplyLoadedState();
    Pump();
    for (CKitDockingControlBar* pane : panes) NV_FUZZ_CHECK(::IsWindow(pane->GetSafeHwnd()));
    CKitReleasedContainerList::RemoveAll();
  }
};

}  // namespace kit
