// The off-screen DC: drawing reaches the target only when the object goes,
// and then only inside the target's clip box; with off-screen drawing
// switched off everything goes straight to the target. (The program's
// sandbox is declared with the image strips' tests.)
#include <gtest/gtest.h>

#include "kitmemdc.h"
#include "kittesting.h"

namespace {

TEST(KitMemDCTest, CopiesTheDrawingWhenItGoes) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "target", WS_POPUP, CRect(0, 0, 30, 20), nullptr, 0));
  const COLORREF white = RGB(255, 255, 255), ground = RGB(10, 20, 30), red = RGB(200, 0, 0);
  auto draw = [&](CDC& dc) {
    dc.FillSolidRect(CRect(0, 0, 30, 20), ground);
    dc.FillSolidRect(CRect(5, 5, 10, 10), red);
  };
  {
    kit::MemDC target(30, 20, white);
    {
      CKitMemDC mem(target.cdc(), &wnd);
      ASSERT_TRUE(mem.IsMemDC());
      draw(mem.GetDC());
      EXPECT_EQ(target.Pixel(6, 6), white) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(target.Pixel(6, 6), red);
    EXPECT_EQ(target.Pixel(29, 19), ground);
  }
  {
    // A paint of part of the window: the rest of the target keeps its pixels.
    kit::MemDC target(30, 20, white);
    target.cdc().IntersectClipRect(CRect(0, 0, 8, 20));
    {
      CKitMemDC mem(target.cdc(), &wnd);
      draw(mem.GetDC());
    }
    EXPECT_EQ(target.Pixel(6, 6), red);
    EXPECT_EQ(target.Pixel(7, 19), ground);
    EXPECT_EQ(target.Pixel(8, 6), white);
    EXPECT_EQ(target.Pixel(29, 19), white);
  }
  {
    kit::MemDC target(30, 20, white);
    CKitMemDC::m_bUseMemoryDC = FALSE;
    {
      CKitMemDC direct(target.cdc(), &wnd);
      EXPECT_FALSE(direct.IsMemDC());
      EXPECT_EQ(&direct.GetDC(), &target.cdc());
      draw(direct.GetDC());
      EXPECT_EQ(target.Pixel(6, 6), red);
    }
    CKitMemDC::m_bUseMemoryDC = TRUE;
  }
  wnd.DestroyWindow();
}

}  // namespace
