// The frame a floating bar belongs to, seen through its floating frame.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitstandins.h"

namespace {

TEST(MiniFrameOwnerTest, ParentFrameSeesThroughFloatingFrames) {
  kit::FixedBar docked(CSize(0, 20)), floating(CSize(80, 20));
  kit::FrameHost host(CSize(300, 200));
  ASSERT_NE(host.get(), nullptr);
  ASSERT_TRUE(host->AddBar(docked, CBRS_ALIGN_TOP));
  EXPECT_EQ(KitGetParentFrame(&docked), host.get());

  // A floating frame is a top-level window; its bar still belongs to the host.
  CKitMiniFrameWnd mini;
  ASSERT_TRUE(mini.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 100, 40), nullptr, 0));
  ASSERT_TRUE(floating.Create(&mini, 1, CBRS_ALIGN_TOP));
  mini.m_pOwnerFrame = host.get();
  EXPECT_EQ(KitGetParentFrame(&floating), host.get());
  EXPECT_EQ(KitGetParentFrame(&mini), host.get());

  // Without an owner frame, or without a window, there is none.
  mini.m_pOwnerFrame = nullptr;
  EXPECT_EQ(KitGetParentFrame(&floating), nullptr);
  CWnd noWindow;
  EXPECT_EQ(KitGetParentFrame(&noWindow), nullptr);
  EXPECT_EQ(KitGetParentFrame(nullptr), nullptr);
  floating.DestroyWindow();
  mini.DestroyWindow();
}

}  // namespace
