// The image paint area: each tool on a small bitmap against the pixels it
// must change, the rubber band, the picker, and the colour mapping under a
// coloured scheme and on a control too small for the image.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kitglobals.h"
#include "kitimagepaintarea.h"
#include "kittesting.h"
#include "kittoolbarimages.h"

// Drives a CImagePaintArea with simulated mouse input and compares the outcome with expected
// pixels. Make builds a white bitmap and a control showing it, At turns an image pixel into a
// screen point, Drag sends the press, moves and release, and Painted or Stored reads back what
// reached the bitmap. WindowPixel reads what the control shows instead, which matters where screen
// and bitmap differ: during a rubber band and under a coloured scheme. Make must come first in a
// test, since the other helpers use its bitmap, size and window.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Keeps the reported colours in order, so a test can check both how often the picker called back
// and with what.
class Host : public CKitImagePaintHost {
 public:
  void OnPickColor(COLORREF color) override { picked.push_back(color); }
  std::vector<COLORREF> picked;
};

using Pixels = std::set<std::pair<int, int>>;

class PaintAreaTest : public ::testing::Test {
 protected:
  // A w x h 32-bit image filled white, in a control of the given client size.
  void Make(int w, int h, CSize control) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes a top-down bitmap, whose first row in memory is the top one.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // bitmap_ owns the handle from here on. It outlives area_, which is declared later and so
    // destroyed earlier.
    bitmap_.Attach(dib);
    w_ = w;
    h_ = h;
    FillImage(kWhite);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "editor", WS_POPUP | WS_VISIBLE,
                                 CRect(20, 20, 420, 420), nullptr, 0));
    ASSERT_TRUE(area_.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(CPoint(10, 10), control), &parent_, 16513));
    area_.SetBitmap(&bitmap_);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // Destroying the parent takes the child control with it while the fixture's members are still
    // alive. The check covers a Make that failed before the window existed.
    if (parent_.GetSafeHwnd()) parent_.DestroyWindow();
  }
  void FillImage(COLORREF color) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap_);
    dc.FillSolidRect(0, 0, w_, h_, color);
    // A bitmap can be selected into one memory DC at a time; left selected here, bitmap_ could not
    // be selected into the next one.
    dc.SelectObject(old);
  }
  COLORREF Stored(int x, int y) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap_);
    COLORREF c = dc.GetPixel(x, y);
    dc.SelectObject(old);
    return c;
  }
  // The pixels that differ from white.
  Pixels Painted() {
    // A set makes the comparison with the expected pixels independent of the scan order.
    Pixels p;
    for (int x = 0; x < w_; ++x)
      for (int y = 0; y < h_; ++y)
        if (Stored(x, y) != kWhite) p.insert({x, y});
    return p;
  }
  // Screen point at the centre of pixel (x, y)'s cell.
  CPoint At(int x, int y) {
    // The 1 skips the control's border, and the half cell lands between the grid lines. With 13 x
    // 14 cells, pixel (1, 1) gives 1 + 13 + 6 = 20 and 1 + 14 + 7 = 22 in client coordinates.
    const CSize cell = area_.GetCellSize();
    CPoint p(1 + x * cell.cx + cell.cx / 2, 1 + y * cell.cy + cell.cy / 2);
    area_.ClientToScreen(&p);
    return p;
  }
  // Equal points make this a click. Otherwise the halfway move gives the control a position
  // between the two ends before the last one.
  void Drag(CPoint from, CPoint to) {
    nv::test::MouseMove(from.x, from.y);
    nv::test::MouseDown(from.x, from.y);
    nv::test::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    nv::test::MouseMove(to.x, to.y);
    nv::test::MouseUp(to.x, to.y);
    nv::test::RunUntilIdle();
  }

  Host host_;
  CBitmap bitmap_;
  int w_ = 0, h_ = 0;
  CWnd parent_;
  CImagePaintArea area_{&host_};
};

TEST_F(PaintAreaTest, CellsComeFromTheClientLessItsBorder) {
  Make(16, 15, CSize(220, 220));
  // The border takes one pixel on each side, leaving 218. Across, 218 / 16 is 13 with 10 left
  // over; down, 218 / 15 is 14 with 8 left over. Those remainders are the margin probed below at x
  // = 215 and y = 216.
  EXPECT_EQ(area_.GetCellSize(), CSize(13, 14));
  // The empty margin right of and below the grid keeps the face colour.
  EXPECT_EQ(nv::test::WindowPixel(area_.GetSafeHwnd(), 215, 100), globalData.clrBtnFace);
  EXPECT_EQ(nv::test::WindowPixel(area_.GetSafeHwnd(), 100, 216), globalData.clrBtnFace);
  // A white pixel's cell shows white inside its grid lines.
  EXPECT_EQ(nv::test::WindowPixel(area_.GetSafeHwnd(), 1 + 13 + 6, 1 + 14 + 7), kWhite);
}

TEST_F(PaintAreaTest, EachToolChangesThePixelsItShould) {
  // Sized so that cells are exactly 10 x 10 with no margin: 80 pixels of grid and 2 of border.
  Make(8, 8, CSize(8 * 10 + 2, 8 * 10 + 2));
  struct Case {
    const char* what;
    CImagePaintArea::PaintMode mode;
    std::function<void()> act;
    Pixels expected;
  };
  auto all = [] {
    Pixels p;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) p.insert({x, y});
    return p;
  };
  const Case cases[] = {
      {"pencil click", CImagePaintArea::PaintPencil, [&] { Drag(At(3, 2), At(3, 2)); }, {{3, 2}}},
      {"pencil dragged off the grid clamps to the edge", CImagePaintArea::PaintPencil,
       [&] {
         CPoint from = At(6, 1), off = At(6, 1);
         // The press is at client x = 1 + 60 + 5 = 66, so the halfway move is at 166 and the last
         // at 266, both outside the 82-pixel control. Pixel (7, 1) can therefore come only from
         // clamping.
         off.x += 200;
         Drag(from, off);
       },
       {{6, 1}, {7, 1}}},
      {"line", CImagePaintArea::PaintLine, [&] { Drag(At(1, 1), At(4, 1)); }, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"line back to its start", CImagePaintArea::PaintLine,
       [&] {
         // Drag can't go out and come back, so the moves are sent one by one. The line shrinks to
         // no length and must still leave its starting pixel.
         nv::test::MouseDown(At(2, 5).x, At(2, 5).y);
         nv::test::MouseMove(At(5, 5).x, At(5, 5).y);
         nv::test::MouseMove(At(2, 5).x, At(2, 5).y);
         nv::test::MouseUp(At(2, 5).x, At(2, 5).y);
         nv::test::RunUntilIdle();
       },
       {{2, 5}}},
      {"rectangle (2, 2) to (5, 4)", CImagePaintArea::PaintRect, [&] { Drag(At(2, 2), At(5, 4)); },
       {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
      {"rectangle dragged backwards", CImagePaintArea::PaintRect, [&] { Drag(At(5, 4), At(2, 2)); },
       {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
      {"fill over a one-colour image", CImagePaintArea::PaintFill, [&] { Drag(At(4, 4), At(4, 4)); }, all()},
      {"a click outside the grid", CImagePaintArea::PaintPencil,
       [&] {
         CPoint p(8 * 10 + 1, 8 * 10 + 1);  // the border pixel after the last cell
         area_.ClientToScreen(&p);
         nv::test::MouseDown(p.x, p.y);
         nv::test::RunUntilIdle();
         // The press hit no cell, so it must not start a drag and take the mouse.
         EXPECT_EQ(::GetCapture(), nullptr);
         nv::test::MouseUp(p.x, p.y);
         nv::test::RunUntilIdle();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one bitmap and control, so each starts from a white image; otherwise Painted
    // would also return the previous case's pixels.
    FillImage(kWhite);
    area_.SetColor(kBlue);
    area_.SetMode(c.mode);
    c.act();
    EXPECT_EQ(Painted(), c.expected);
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  // The ellipse keeps within its box and touches each side.
  FillImage(kWhite);
  area_.SetMode(CImagePaintArea::PaintEllipse);
  Drag(At(1, 1), At(6, 5));
  const Pixels e = Painted();
  ASSERT_FALSE(e.empty());
  // The starting bounds lie outside the range 0 to 7, so the first pixel replaces all four.
  int minX = 8, maxX = -1, minY = 8, maxY = -1;
  for (auto [x, y] : e) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(std::make_pair(minX, maxX), std::make_pair(1, 6));
  EXPECT_EQ(std::make_pair(minY, maxY), std::make_pair(1, 5));
  EXPECT_EQ(e.count({1, 1}), 0u);  // a corner is not on the ellipse
}

TEST_F(PaintAreaTest, RubberBandDrawnTwiceErasesAndPickerHandsTheColourOver) {
  Make(8, 8, CSize(82, 82));
  // Samples the control at every third pixel, 28 x 28 points, which is dense enough to meet the
  // band's lines.
  auto shot = [&] {
    std::vector<COLORREF> s;
    for (int y = 0; y < 82; y += 3)
      for (int x = 0; x < 82; x += 3) s.push_back(nv::test::WindowPixel(area_.GetSafeHwnd(), x, y));
    return s;
  };
  area_.SetMode(CImagePaintArea::PaintRect);
  const auto before = shot();
  nv::test::MouseMove(At(1, 1).x, At(1, 1).y);
  nv::test::MouseDown(At(1, 1).x, At(1, 1).y);
  nv::test::MouseMove(At(5, 5).x, At(5, 5).y);
  nv::test::RunUntilIdle();
  EXPECT_NE(shot(), before);  // the band shows
  nv::test::MouseMove(At(1, 1).x, At(1, 1).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(shot(), before);  // and is gone again
  ::SendMessage(area_.GetSafeHwnd(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(::GetCapture(), nullptr);
  // This release follows the cancelled drag, so it must not commit a rectangle; the image stays
  // white.
  nv::test::MouseUp(At(1, 1).x, At(1, 1).y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(Painted().empty());

  area_.SetColor(kBlue);
  area_.SetMode(CImagePaintArea::PaintPencil);
  Drag(At(6, 6), At(6, 6));
  EXPECT_EQ(Painted(), Pixels({{6, 6}}));
  // Another pixel first: two quick clicks on one spot would be a double click.
  area_.SetMode(CImagePaintArea::PaintColorPicker);
  Drag(At(2, 2), At(2, 2));
  Drag(At(6, 6), At(6, 6));
  ASSERT_EQ(host_.picked.size(), 2u);
  EXPECT_EQ(host_.picked[0], kWhite);
  EXPECT_EQ(host_.picked[1], kBlue);
}

// Under a coloured scheme the standard grey stands for the shadow colour:
// every tool stores the same mapped value, and the grid and the picker show
// the grey again.
TEST_F(PaintAreaTest, EveryToolMapsTheSameWayUnderAColouredScheme) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  Make(8, 8, CSize(82, 82));
  const COLORREF stored = CKitToolBarImages::MapToSysColor(kGrey, FALSE);
  // Without a real difference between the two colours the checks below would pass even if no tool
  // mapped anything.
  ASSERT_NE(stored, kGrey);
  area_.SetColor(kGrey);
  struct Case {
    CImagePaintArea::PaintMode mode;
    std::pair<int, int> from, to, probe;
  };
  const Case cases[] = {
      {CImagePaintArea::PaintPencil, {1, 1}, {1, 1}, {1, 1}},
      {CImagePaintArea::PaintLine, {1, 3}, {4, 3}, {2, 3}},
      {CImagePaintArea::PaintRect, {1, 5}, {3, 6}, {1, 5}},
      {CImagePaintArea::PaintEllipse, {4, 4}, {7, 7}, {5, 4}},
      {CImagePaintArea::PaintFill, {7, 0}, {7, 0}, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FillImage(kWhite);
    area_.SetMode(c.mode);
    Drag(At(c.from.first, c.from.second), At(c.to.first, c.to.second));
    EXPECT_EQ(Stored(c.probe.first, c.probe.second), stored);
    // FillImage writes to the bitmap behind the control's back, so the whole control is repainted
    // before its pixels are read.
    area_.Invalidate();
    nv::test::RunUntilIdle();
    // At returns a screen point, while WindowPixel is given client coordinates here.
    const CPoint cell = [&] {
      CPoint p = At(c.probe.first, c.probe.second);
      area_.ScreenToClient(&p);
      return p;
    }();
    EXPECT_EQ(nv::test::WindowPixel(area_.GetSafeHwnd(), cell.x, cell.y), kGrey);
  }
  area_.SetMode(CImagePaintArea::PaintColorPicker);
  // The last case filled a one-colour image, so pixel (1, 1) also holds the stored value, and the
  // picker must turn it back into the grey.
  Drag(At(1, 1), At(1, 1));
  ASSERT_EQ(host_.picked.size(), 1u);
  EXPECT_EQ(host_.picked[0], kGrey);
}

TEST_F(PaintAreaTest, ControlSmallerThanTheImageDrawsNoGridAndHitsNothing) {
  Make(16, 15, CSize(12, 40));
  // Ten pixels inside the border can't hold 16 columns, so the width rounds down to 0. The height
  // would still be 38 / 15 = 2; one zero side is enough to leave no grid.
  EXPECT_EQ(area_.GetCellSize().cx, 0);
  for (auto mode : {CImagePaintArea::PaintPencil, CImagePaintArea::PaintRect, CImagePaintArea::PaintFill}) {
    area_.SetMode(mode);
    CPoint p(5, 5);
    area_.ClientToScreen(&p);
    nv::test::MouseDown(p.x, p.y);
    nv::test::MouseMove(p.x + 3, p.y + 3);
    nv::test::MouseUp(p.x + 3, p.y + 3);
    nv::test::RunUntilIdle();
  }
  EXPECT_TRUE(Painted().empty());
  // The samples start at (0, 0), so the outer edge is checked for the plain face colour too.
  for (int y = 0; y < 40; y += 4)
    for (int x = 0; x < 12; x += 2) EXPECT_EQ(nv::test::WindowPixel(area_.GetSafeHwnd(), x, y), globalData.clrBtnFace);
}

}  // namespace
