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
      // What would not be copied is not drawn either.
      CRect drawn;
      mem.GetDC().GetClipBox(drawn);
      EXPECT_EQ(drawn, CRect(0, 0, 8, 20));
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

// The off-screen bitmap is kept from one paint to the next: a later paint
// must not show what an earlier one drew where it draws nothing itself, a
// paint inside another gets its own bitmap, and a larger window grows it.
TEST(KitMemDCTest, AKeptBitmapStartsEachPaintBlack) {
  CWnd small, large;
  ASSERT_TRUE(small.CreateEx(0, AfxRegisterWndClass(0), "small", WS_POPUP, CRect(0, 0, 30, 20), nullptr, 0));
  ASSERT_TRUE(large.CreateEx(0, AfxRegisterWndClass(0), "large", WS_POPUP, CRect(0, 0, 60, 40), nullptr, 0));
  const COLORREF white = RGB(255, 255, 255), red = RGB(200, 0, 0), blue = RGB(0, 0, 200), black = RGB(0, 0, 0);
  {
    kit::MemDC target(30, 20, white);
    CKitMemDC mem(target.cdc(), &small);
    mem.GetDC().FillSolidRect(CRect(0, 0, 30, 20), red);
  }
  struct Case {
    const char* what;
    CRect clip;  // empty: the whole target
    CRect hole;  // left out of the clip
  } cases[] = {{"whole window", CRect(), CRect()},
               {"part of it", CRect(2, 2, 12, 12), CRect()},
               {"around a hole", CRect(), CRect(15, 2, 25, 12)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC target(30, 20, white);
    if (!c.clip.IsRectEmpty()) target.cdc().IntersectClipRect(c.clip);
    if (!c.hole.IsRectEmpty()) target.cdc().ExcludeClipRect(c.hole);
    {
      CKitMemDC mem(target.cdc(), &small);
      mem.GetDC().FillSolidRect(CRect(0, 0, 4, 4), blue);
    }
    const CPoint inside = c.clip.IsRectEmpty() ? CPoint(20, 15) : CPoint(10, 10);
    EXPECT_EQ(target.Pixel(inside.x, inside.y), black) << "nothing of the earlier paint";
    EXPECT_EQ(target.Pixel(3, 3), blue);
    if (!c.clip.IsRectEmpty()) {
      EXPECT_EQ(target.Pixel(20, 15), white);
    }
    if (!c.hole.IsRectEmpty()) {
      EXPECT_EQ(target.Pixel(20, 5), white) << "the hole keeps the target's pixels";
    }
  }
  {
    // One paint inside another, then a window larger than any before.
    kit::MemDC outerTarget(30, 20, white), innerTarget(60, 40, white);
    {
      CKitMemDC outer(outerTarget.cdc(), &small);
      outer.GetDC().FillSolidRect(CRect(0, 0, 30, 20), red);
      {
        CKitMemDC inner(innerTarget.cdc(), &large);
        ASSERT_TRUE(inner.IsMemDC());
        inner.GetDC().FillSolidRect(CRect(50, 30, 60, 40), blue);
      }
    }
    EXPECT_EQ(outerTarget.Pixel(29, 19), red);
    EXPECT_EQ(innerTarget.Pixel(55, 35), blue);
    EXPECT_EQ(innerTarget.Pixel(10, 10), black);
    kit::MemDC target(60, 40, white);
    {
      CKitMemDC mem(target.cdc(), &large);
      mem.GetDC().FillSolidRect(CRect(40, 25, 60, 40), blue);
    }
    EXPECT_EQ(target.Pixel(59, 39), blue);
    EXPECT_EQ(target.Pixel(5, 5), black);
  }
  small.DestroyWindow();
  large.DestroyWindow();
}

}  // namespace
