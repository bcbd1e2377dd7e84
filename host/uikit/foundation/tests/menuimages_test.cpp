// The menu glyphs: where each glyph comes from, its colour in every state
// and scheme, transparency, mirroring, rebuilding and a missing bitmap.
// Nothing here depends on what a glyph looks like.
#include <gtest/gtest.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbarimages.h"
#include "menuimages.h"

// The sandbox of the menus' test program (this file and the menu-state
// cache's tests): a private temporary folder and the headless display.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr COLORREF kGround = RGB(0, 200, 0);  // in no scheme, so glyph pixels stand out
constexpr int N = CMenuImages::kGlyphSize;

// Which pixels of a glyph drawn at (0, 0) are not background.
std::vector<bool> Ink(const kit::MemDC& dc, int cx = N, int cy = N) {
  // Row by row, so the pixel (x, y) sits at y * cx + x; the tests below index the result that way
  // with cx equal to N.
  std::vector<bool> ink;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) ink.push_back(dc.Pixel(x, y) != kGround);
  return ink;
}

// Uses a fresh surface for each call, so nothing from another glyph can count as ink. A failed
// draw is reported, but the function still returns a mask.
std::vector<bool> Drawn(CMenuImages::GlyphId id, CMenuImages::GlyphState state = CMenuImages::GlyphBlack) {
  kit::MemDC dc(N, N, kGround);
  EXPECT_TRUE(CMenuImages::Draw(&dc.cdc(), id, CPoint(0, 0), state));
  return Ink(dc);
}

class MenuImagesTest : public ::testing::Test {
 protected:
  // Mirroring and the bitmap id are static settings shared by the whole program. Resetting them
  // here also covers a test that a failed ASSERT ends early.
  void TearDown() override {
    CKitToolBarImages::EnableMirroring(FALSE);
    CMenuImages::SetBitmapId(CMenuImages::kBitmapId);
  }
};

TEST_F(MenuImagesTest, EachGlyphComesFromItsOwnCell) {
  // The bitmap as the resource holds it, unmapped.
  CKitToolBarImages raw;
  // Has to be off before Load, because the comparison below takes exactly RGB(0, 0, 0) as ink and
  // mapping to system colours could change it.
  raw.m_bMapToSysColors = FALSE;
  raw.SetImageSize(CSize(N, N));
  ASSERT_TRUE(raw.Load(CMenuImages::kBitmapId));
  ASSERT_EQ(raw.GetCount(), static_cast<int>(CMenuImages::GlyphCount));

  std::set<std::vector<bool>> distinct;
  for (int id = 0; id < CMenuImages::GlyphCount; ++id) {
    SCOPED_TRACE(id);
    std::vector<bool> expected;
    // The cells lie side by side, so glyph `id` starts at column id * N: pixel (3, 1) of glyph 2
    // is read at (2 * N + 3, 1).
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) expected.push_back(raw.GetPixel(id * N + x, y) == RGB(0, 0, 0));
    const auto drawn = Drawn(static_cast<CMenuImages::GlyphId>(id));
    EXPECT_EQ(drawn, expected);
    // Without this an empty cell would pass, as a glyph that draws nothing equals a cell that
    // holds nothing.
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), true), 0);
    distinct.insert(drawn);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(CMenuImages::GlyphCount)) << "two cells hold the same art";
}

TEST_F(MenuImagesTest, StatesFollowTheScheme) {
  for (auto scheme : {kit::Scheme::ClassicGrey, kit::Scheme::Coloured}) {
    SCOPED_TRACE(kit::SchemeName(scheme));
    kit::SchemeScope scope(scheme);
    // Built after the scheme is in force, so GetSysColor reads that scheme's colours. The state is
    // a plain int so that the table can hold 7 and -1, which are no named states.
    const struct {
      int state;
      COLORREF expected;
    } cases[] = {
        {CMenuImages::GlyphBlack, ::GetSysColor(COLOR_BTNTEXT)},
        {CMenuImages::GlyphGray, ::GetSysColor(COLOR_BTNSHADOW)},
        {CMenuImages::GlyphLtGray, ::GetSysColor(COLOR_BTNFACE)},
        {CMenuImages::GlyphWhite, ::GetSysColor(COLOR_BTNHIGHLIGHT)},
        {CMenuImages::GlyphDkGray, RGB(72, 72, 72)},  // no system colour of its own
        {7, ::GetSysColor(COLOR_BTNHIGHLIGHT)},       // unknown states draw white
        {-1, ::GetSysColor(COLOR_BTNHIGHLIGHT)},
    };
    // The shape comes from the default black state and serves for each state: only the colour may
    // change, and the pixels outside the shape must keep the ground.
    const auto shape = Drawn(CMenuImages::GlyphClose);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.state);
      kit::MemDC dc(N, N, kGround);
      ASSERT_TRUE(CMenuImages::Draw(&dc.cdc(), CMenuImages::GlyphClose, CPoint(0, 0),
                                    static_cast<CMenuImages::GlyphState>(c.state)));
      for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
          EXPECT_EQ(dc.Pixel(x, y), shape[y * N + x] ? c.expected : kGround) << x << "," << y;
    }
  }
}

TEST_F(MenuImagesTest, DrawsAtThePointAndScales) {
  kit::MemDC dc(40, 40, kGround);
  ASSERT_TRUE(CMenuImages::Draw(&dc.cdc(), CMenuImages::GlyphCheck, CPoint(5, 7)));
  const auto shape = Drawn(CMenuImages::GlyphCheck);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) EXPECT_EQ(dc.Pixel(5 + x, 7 + y) != kGround, shape[y * N + x]) << x << "," << y;
  // The seven rows above and the five columns to the left of the drawing point must stay
  // untouched.
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 7), kGround));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 5, 40), kGround));

  kit::MemDC big(2 * N, 2 * N, kGround);
  ASSERT_TRUE(CMenuImages::Draw(&big.cdc(), CMenuImages::GlyphCheck, CPoint(0, 0), CMenuImages::GlyphBlack,
                                CSize(2 * N, 2 * N)));
  const auto ink = Ink(big, 2 * N, 2 * N);
  // At twice the size each ink pixel becomes a block of 2 by 2, hence four times the count. Only
  // the number of pixels is compared, not where they lie.
  EXPECT_EQ(std::count(ink.begin(), ink.end(), true), 4 * std::count(shape.begin(), shape.end(), true));
}

TEST_F(MenuImagesTest, MirroredForRightToLeft) {
  const auto right = Drawn(CMenuImages::GlyphArrowRight);
  const auto close = Drawn(CMenuImages::GlyphPinHorz);
  CKitToolBarImages::EnableMirroring(TRUE);
  // The glyph images already loaded were built without mirroring; dropping them makes the next
  // Draw load them again under the new setting. The same pair of calls is needed on the way back.
  CMenuImages::CleanUp();
  for (auto id : {CMenuImages::GlyphArrowRight, CMenuImages::GlyphPinHorz}) {
    SCOPED_TRACE(id);
    const auto& plain = id == CMenuImages::GlyphArrowRight ? right : close;
    const auto mirrored = Drawn(id);
    // Column x must show what column N - 1 - x held before, so column 0 is compared with column N
    // - 1, while the rows stay as they were.
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) EXPECT_EQ(mirrored[y * N + x], plain[y * N + (N - 1 - x)]) << x << "," << y;
  }
  CKitToolBarImages::EnableMirroring(FALSE);
  CMenuImages::CleanUp();
  EXPECT_EQ(Drawn(CMenuImages::GlyphArrowRight), right);
}

TEST_F(MenuImagesTest, RebuiltAfterCleanUpAndAfterAColourChange) {
  kit::SchemeScope classic(kit::Scheme::ClassicGrey);
  EXPECT_TRUE(CMenuImages::Load());
  CMenuImages::CleanUp();
  EXPECT_EQ(CMenuImages::Size(), CSize(N, N));
  EXPECT_TRUE(CMenuImages::Load());
  KitLibraryCleanUp();
  // No Load comes first: Draw has to fetch the images by itself after the library's clean-up.
  const auto afterExit = Drawn(CMenuImages::GlyphClose);
  EXPECT_NE(std::count(afterExit.begin(), afterExit.end(), true), 0);
  globalData.UpdateFonts();
  {
    // A new scheme recolours the glyphs without any call of the caller's.
    kit::SchemeScope coloured(kit::Scheme::Coloured);
    kit::MemDC dc(N, N, kGround);
    CMenuImages::Draw(&dc.cdc(), CMenuImages::GlyphMaximize, CPoint(0, 0), CMenuImages::GlyphGray);
    // Reads a single pixel and relies on this glyph having ink in its top-left corner. Were the
    // images of the previous scheme still in use, the old shadow colour would show here.
    EXPECT_EQ(dc.Pixel(0, 0), ::GetSysColor(COLOR_BTNSHADOW));
  }
  // The inner scheme has ended, so the classic shadow colour must be back, again without a call to
  // Load or CleanUp.
  kit::MemDC dc(N, N, kGround);
  CMenuImages::Draw(&dc.cdc(), CMenuImages::GlyphMaximize, CPoint(0, 0), CMenuImages::GlyphGray);
  EXPECT_EQ(dc.Pixel(0, 0), RGB(128, 128, 128));
}

TEST_F(MenuImagesTest, MissingBitmapDrawsNothing) {
  CMenuImages::SetBitmapId(31999);
  EXPECT_FALSE(CMenuImages::Load());
  // The size does not depend on a loaded bitmap, so layout code gets the same answer when loading
  // fails.
  EXPECT_EQ(CMenuImages::Size(), CSize(N, N));
  kit::MemDC dc(N, N, kGround);
  EXPECT_FALSE(CMenuImages::Draw(&dc.cdc(), CMenuImages::GlyphClose, CPoint(0, 0)));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, N, N), kGround));
  // The failed load must not be remembered: once a valid id is set, Load has to succeed.
  CMenuImages::SetBitmapId(CMenuImages::kBitmapId);
  EXPECT_TRUE(CMenuImages::Load()) << "the next use tries again";
}

}  // namespace
