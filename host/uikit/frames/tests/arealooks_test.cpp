// With no look in the program, the current manager is the contract's own
// class: each area's drawing hooks are then answered by the area's own
// bodies, which draw nothing and leave the caller to draw.
#include <gtest/gtest.h>

#include "kitcontrolslook.h"
#include "kitdockinglook.h"
#include "kitframeslook.h"
#include "kittabslook.h"
#include "kittesting.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"

namespace {

TEST(AreaLooksTest, WithNoLookEveryAreaDrawsNothingAndLeavesTheCallerToDraw) {
  CKitVisualManager::DestroyInstance(FALSE);
  CKitVisualManager* manager = CKitVisualManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetRuntimeClass(), RUNTIME_CLASS(CKitVisualManager)) << "a look is linked into this test";

  kit::MemDC dc(20, 20, RGB(1, 2, 3));
  const CRect rect(0, 0, 20, 20);
  CKitDockingLook::GetInstance()->OnFillBarBackground(&dc.cdc(), nullptr, rect, rect);
  CKitDockingLook::GetInstance()->OnDrawBarGripper(&dc.cdc(), rect, TRUE, nullptr);
  CKitToolbarsLook::GetInstance()->OnDrawMenuBorder(&dc.cdc(), nullptr, rect);
  CKitToolbarsLook::GetInstance()->OnDrawButtonBorder(&dc.cdc(), nullptr, rect, CKitVisualManager::ButtonPressed);
  CKitTabsLook::GetInstance()->OnDrawTab(&dc.cdc(), rect, 0, TRUE, nullptr);
  CKitFramesLook::GetInstance()->OnDrawStatusBarSizeBox(&dc.cdc(), nullptr, rect);
  EXPECT_TRUE(dc.RectIs(rect, RGB(1, 2, 3))) << dc.FirstMismatch(rect, RGB(1, 2, 3));

  COLORREF text = RGB(9, 9, 9);
  EXPECT_FALSE(CKitControlsLook::GetInstance()->OnDrawBrowseButton(&dc.cdc(), rect, nullptr,
                                                                   CKitVisualManager::ButtonRegular, text));
  EXPECT_FALSE(CKitControlsLook::GetInstance()->OnDrawCalculatorDisplay(&dc.cdc(), rect, "0", FALSE, nullptr));
  EXPECT_EQ(text, RGB(9, 9, 9));
  CKitCalendarColors colors;
  CKitControlsLook::GetInstance()->GetCalendarColors(nullptr, colors);
  EXPECT_EQ(colors.clrTodayBorder, (COLORREF)-1) << "the calendar keeps its own colours";
}

}  // namespace
