// The off-screen DC: drawing reaches the target only when the object goes,
// and a window without a client area draws straight into the target.
#include <gtest/gtest.h>
#include <win/testsandbox.h>

#include "kitmemdc.h"
#include "kittesting.h"

NV_TEST_SANDBOX(nv::test::Headless{640, 480});

namespace {

TEST(KitMemDCTest, CopiesTheDrawingWhenItGoes) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "target", WS_POPUP, CRect(0, 0, 30, 20), nullptr, 0));
  kit::MemDC target(30, 20, RGB(255, 255, 255));
  {
    CKitMemDC mem(target.cdc(), &wnd);
    ASSERT_TRUE(mem.IsMemDC());
    mem.GetDC().FillSolidRect(CRect(0, 0, 30, 20), RGB(10, 20, 30));
    mem.GetDC().FillSolidRect(CRect(5, 5, 10, 10), RGB(200, 0, 0));
    EXPECT_EQ(target.Pixel(6, 6), RGB(255, 255, 255)) << "nothing reaches the target before the end";
  }
  EXPECT_EQ(target.Pixel(6, 6), RGB(200, 0, 0));
  EXPECT_EQ(target.Pixel(29, 19), RGB(10, 20, 30));

  wnd.MoveWindow(0, 0, 0, 0);
  CKitMemDC direct(target.cdc(), &wnd);
  EXPECT_FALSE(direct.IsMemDC());
  EXPECT_EQ(&direct.GetDC(), &target.cdc());
  wnd.DestroyWindow();
}

}  // namespace
