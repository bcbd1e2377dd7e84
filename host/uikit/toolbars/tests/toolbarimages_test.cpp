// Image strips: loading, appending, colour mapping and replacement,
// mirroring, copies and the draw pass. The framework's glyph bitmap (black
// on magenta, 9 x 9 cells) serves as the strip.
#include <gtest/gtest.h>

#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbarimages.h"

namespace {

constexpr UINT kGlyphs = 16129;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGround = RGB(0, 200, 0);

class ToolBarImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strip_.m_bMapToSysColors = FALSE;
    strip_.SetImageSize(CSize(9, 9));
    ASSERT_TRUE(strip_.Load(kGlyphs));
  }
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  CKitToolBarImages strip_;
};

TEST_F(ToolBarImagesTest, LoadingAndAppending) {
  EXPECT_TRUE(strip_.IsValid());
  EXPECT_EQ(strip_.GetCount(), 35);
  EXPECT_EQ(strip_.GetBitsPerPixel(), 24);
  strip_.SetImageSize(CSize(5, 9));
  EXPECT_EQ(strip_.GetCount(), 63) << "the count follows the image size";
  strip_.SetImageSize(CSize(9, 9));

  // A missing bitmap fails and leaves the strip as it was.
  const COLORREF before = strip_.GetPixel(45, 4);
  EXPECT_FALSE(strip_.Load(31999));
  EXPECT_FALSE(strip_.Load(31999, nullptr, TRUE));
  EXPECT_EQ(strip_.GetCount(), 35);
  EXPECT_EQ(strip_.GetPixel(45, 4), before);

  // Appending places the second copy after the first.
  ASSERT_TRUE(strip_.Load(kGlyphs, nullptr, TRUE));
  EXPECT_EQ(strip_.GetCount(), 70);
  for (int x = 0; x < 315; x += 7)
    for (int y = 0; y < 9; y += 2) EXPECT_EQ(strip_.GetPixel(x, y), strip_.GetPixel(315 + x, y)) << x << "," << y;
}

TEST_F(ToolBarImagesTest, MappingToAndFromSystemColours) {
  const struct {
    COLORREF standard;
    int sys;
  } cases[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
               {RGB(128, 128, 128), COLOR_BTNSHADOW},
               {RGB(192, 192, 192), COLOR_BTNFACE},
               {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  auto swap = [](COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sys);
    const COLORREF sys = ::GetSysColor(c.sys);
    EXPECT_EQ(CKitToolBarImages::MapToSysColor(c.standard), sys);
    EXPECT_EQ(CKitToolBarImages::MapFromSysColor(sys), c.standard);
    EXPECT_EQ(CKitToolBarImages::MapToSysColor(swap(c.standard), TRUE), swap(sys));
    EXPECT_EQ(CKitToolBarImages::MapFromSysColor(swap(sys), TRUE), swap(c.standard));
  }
  EXPECT_EQ(CKitToolBarImages::MapToSysColor(kMagenta), kMagenta);
  EXPECT_EQ(CKitToolBarImages::MapFromSysColor(RGB(1, 2, 3)), RGB(1, 2, 3));

  // Loading with the mapping on turns the black glyphs into the text colour.
  CKitToolBarImages mapped;
  mapped.SetImageSize(CSize(9, 9));
  ASSERT_TRUE(mapped.Load(kGlyphs));
  for (int x = 0; x < 315; ++x)
    for (int y = 0; y < 9; ++y) {
      const COLORREF raw = strip_.GetPixel(x, y);
      EXPECT_EQ(mapped.GetPixel(x, y), raw == RGB(0, 0, 0) ? ::GetSysColor(COLOR_BTNTEXT) : raw);
    }
}

TEST_F(ToolBarImagesTest, ReplacingColours) {
  CKitToolBarImages empty;
  EXPECT_FALSE(empty.ReplaceColor(RGB(0, 0, 0), RGB(1, 1, 1)));
  EXPECT_FALSE(strip_.ReplaceColor(RGB(0, 0, 0))) << "a source colour needs a target";

  CKitToolBarImages copy;
  ASSERT_TRUE(strip_.CopyTo(copy));
  EXPECT_EQ(copy.GetCount(), 35);
  ASSERT_TRUE(copy.ReplaceColor(RGB(0, 0, 0), RGB(10, 20, 30)));
  int replaced = 0;
  for (int x = 0; x < 315; ++x)
    for (int y = 0; y < 9; ++y) {
      const COLORREF raw = strip_.GetPixel(x, y);
      EXPECT_EQ(copy.GetPixel(x, y), raw == RGB(0, 0, 0) ? RGB(10, 20, 30) : raw);
      replaced += raw == RGB(0, 0, 0);
    }
  EXPECT_GT(replaced, 0);
  EXPECT_NE(strip_.GetPixel(9 * 5 + 1, 1), RGB(10, 20, 30)) << "the copy owns its pixels";

  ASSERT_TRUE(copy.ReplaceColor());  // standard colours to system colours
  EXPECT_EQ(copy.GetPixel(9 * 6, 0), RGB(10, 20, 30)) << "not a standard colour";
}

TEST_F(ToolBarImagesTest, MirroringReversesEachCell) {
  CKitToolBarImages mirrored;
  ASSERT_TRUE(strip_.CopyTo(mirrored));
  ASSERT_TRUE(mirrored.Mirror());
  for (int cell = 0; cell < 35; ++cell)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(mirrored.GetPixel(cell * 9 + x, y), strip_.GetPixel(cell * 9 + 8 - x, y))
            << cell << ": " << x << "," << y;
}

TEST_F(ToolBarImagesTest, DrawPass) {
  kit::MemDC dc(20, 20, kGround);
  EXPECT_FALSE(strip_.Draw(&dc.cdc(), 0, 0, 5)) << "outside a pass";
  CKitImageDrawState ds;
  ASSERT_TRUE(strip_.PrepareDrawImage(ds));
  EXPECT_EQ(strip_.GetImageSize(TRUE), CSize(9, 9));
  EXPECT_FALSE(strip_.Draw(&dc.cdc(), 0, 0, -1));
  EXPECT_FALSE(strip_.Draw(&dc.cdc(), 0, 0, 35));
  // Without a transparent colour the cell is copied as it is.
  EXPECT_TRUE(strip_.Draw(&dc.cdc(), 0, 0, 5));
  strip_.EndDrawImage(ds);
  EXPECT_EQ(strip_.GetImageSize(TRUE), CSize(0, 0));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dc.Pixel(x, y), strip_.GetPixel(45 + x, y));

  // With one, that colour leaves the target as it was.
  EXPECT_EQ(strip_.SetTransparentColor(kMagenta), (COLORREF)-1);
  dc.Fill(kGround);
  ASSERT_TRUE(strip_.PrepareDrawImage(ds));
  EXPECT_TRUE(strip_.Draw(&dc.cdc(), 3, 4, 5));
  strip_.EndDrawImage(ds);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const COLORREF src = strip_.GetPixel(45 + x, y);
      EXPECT_EQ(dc.Pixel(3 + x, 4 + y), src == kMagenta ? kGround : src) << x << "," << y;
    }
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 4), kGround));
}

}  // namespace

namespace {

// A bitmap of solid cells, one colour per cell, each cx x cy.
HBITMAP Cells(std::initializer_list<COLORREF> colours, int cx, int cy) {
  uint32_t* bits = nullptr;
  const int n = static_cast<int>(colours.size());
  HBITMAP bmp = NvGdiCreateDib32(cx * n, cy, &bits);
  int i = 0;
  for (COLORREF c : colours) {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
        bits[y * cx * n + i * cx + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    ++i;
  }
  return bmp;
}

TEST(ToolBarImagesAddTest, BitmapsIconsAndTheDisabledRendering) {
  kit::SchemeScope scheme{kit::Scheme::Coloured};
  CKitToolBarImages strip;
  strip.SetImageSize(CSize(4, 3));
  HBITMAP first = Cells({RGB(1, 2, 3), RGB(4, 5, 6)}, 4, 3);
  EXPECT_EQ(strip.AddImage(first), 0);
  // A taller bitmap appended after a short strip: the old rows are copied,
  // the rows below them start empty.
  HBITMAP taller = Cells({RGB(7, 8, 9)}, 4, 5);
  EXPECT_EQ(strip.AddImage(taller), 2);
  EXPECT_EQ(strip.GetCount(), 3);
  EXPECT_EQ(strip.GetPixel(5, 2), RGB(4, 5, 6));
  EXPECT_EQ(strip.GetPixel(5, 4), RGB(0, 0, 0));
  EXPECT_EQ(strip.GetPixel(9, 4), RGB(7, 8, 9));
  EXPECT_NE(strip.GetImageWell(), nullptr);
  EXPECT_EQ(strip.AddImage(nullptr), -1);
  ::DeleteObject(first);
  ::DeleteObject(taller);

  // An image made into an icon and back keeps its pixels; the transparent
  // colour becomes the icon's mask and comes back as the colour under it.
  CKitToolBarImages icons;
  icons.SetImageSize(CSize(4, 3));
  HBITMAP two = Cells({RGB(200, 0, 0), RGB(0, 0, 200)}, 2, 3);
  icons.AddImage(two);
  ::DeleteObject(two);
  icons.SetTransparentColor(RGB(0, 0, 200));
  HICON icon = icons.ExtractIcon(0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icons.ExtractIcon(1), nullptr);
  CKitToolBarImages back;
  back.SetImageSize(CSize(4, 3));
  back.SetTransparentColor(RGB(0, 255, 0));
  EXPECT_EQ(back.AddIcon(icon), 0);
  ::DestroyIcon(icon);
  EXPECT_EQ(back.GetPixel(1, 1), RGB(200, 0, 0));
  EXPECT_EQ(back.GetPixel(3, 1), RGB(0, 255, 0));

  // Disabled: the dark shape in the shadow colour over its highlight, one
  // pixel down and right; the transparent part stays untouched.
  kit::MemDC dc(10, 10, RGB(1, 1, 1));
  CKitImageDrawState ds;
  ASSERT_TRUE(icons.PrepareDrawImage(ds));
  EXPECT_TRUE(icons.DrawDisabled(&dc.cdc(), 2, 2, 0));
  icons.EndDrawImage(ds);
  EXPECT_EQ(dc.Pixel(2, 2), globalData.clrBtnShadow);
  EXPECT_EQ(dc.Pixel(4, 5), globalData.clrBtnHilite);
  EXPECT_EQ(dc.Pixel(5, 2), RGB(1, 1, 1));
}

}  // namespace
