// A test fixture for smart drags with the headless mouse and the manual
// clock, on any host frame the kit offers (a dock site of the docking part,
// or a framework frame).
#pragma once

#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitdockingcontrolbar.h"
#include "kitsmartdocking.h"

namespace kit {

template <class Host>
class SmartDragFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitDockManager::SetDockMode(DOCK_MODE_SMART);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::MouseUp(0, 0);
    nv::test::RunUntilIdle();
    host_.manager().StopSmartDocking();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  std::unique_ptr<CKitDockingControlBar> Docked(UINT id, DWORD side, CSize size, DWORD style = 0) {
    auto pane = std::make_unique<CKitDockingControlBar>();
    EXPECT_TRUE(pane->CreateEx(0, "Pane", host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | style, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  static void MoveTo(CPoint pt) {
    nv::test::MouseMove(pt.x, pt.y);
    nv::test::RunUntilIdle();
  }
  // Presses on the docked pane's caption and pulls it out into the middle:
  // it floats, and its frame carries the drag on with the markers up.
  CPoint PullOut(CKitDockingControlBar& pane) {
    CRect w;
    pane.GetWindowRect(w);
    const CPoint at(w.left + 20, w.top + pane.GetCaptionHeight() / 2);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    // A first small move within the pane, as a hand starts a drag.
    MoveTo(at + CPoint(5, 3));
    for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint(40 * i, -30 * i));
    return at + CPoint(160, -120);
  }
  CKitSmartDockingManager* Smart() { return host_.manager().GetSmartDockingManagerNoCreate(); }
  static CRect WindowOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return r;
  }
  static CPoint GroupMarkerCentre(CKitSDCentralGroup* group, int index) {
    CKitSDCentralGroupMarker* marker = group->GetMarker(index);
    const CSize image = marker->m_Image.GetImageSize();
    CPoint pt = marker->GetImagePos() + CSize(image.cx / 2, image.cy / 2);
    group->GetWindow().ClientToScreen(&pt);
    return pt;
  }

  Host host_{CSize(800, 600)};
};

}  // namespace kit
