// Pixel rules of the raster engine on small bitmaps.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

#include <win/gditest.h>

#include "gdi_test_support.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// ------------------------------------------------------------------ objects and selection
TEST(GdiObjects, SelectionReturnsPreviousAndHandlesGoStale) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ prev = SelectObject(c.dc, pen);
  EXPECT_EQ(prev, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(c.dc, prev), pen);
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(c.dc, pen), nullptr);

  // A bitmap selected into a DC cannot be deleted or selected into a second DC.
  EXPECT_FALSE(DeleteObject(c.bmp));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bmp), nullptr);
  DeleteDC(other);

  // Stock objects survive DeleteObject.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(GdiObjects, CompatibleBitmapOfNewMemoryDCIsMonochrome) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
  BITMAP bm{};
  ASSERT_EQ(GetObject(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = NvGdiCreateScreenDC();
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  ASSERT_EQ(GetObject(color, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  NvGdiSetScreenBitsPixel(8);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 8);
  NvGdiSetScreenBitsPixel(32);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
  DeleteObject(mono);
  DeleteObject(color);
  DeleteDC(screen);
  DeleteDC(mem);
}

TEST(GdiObjects, SaveAndRestoreStateAndOrigins) {
  Canvas c(8, 8);
  SetTextColor(c.dc, kRed);
  int level = SaveDC(c.dc);
  EXPECT_EQ(level, 1);
  SetTextColor(c.dc, kBlue);
  SetWindowOrgEx(c.dc, 10, 10, nullptr);
  SaveDC(c.dc);
  SetTextColor(c.dc, kGreen);
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetTextColor(c.dc), kBlue);
  // Window origin (10, 10): logical (10, 10) is device (0, 0).
  RECT r{10, 10, 12, 12};
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.at(0, 0), kBlack);
  EXPECT_EQ(c.at(1, 1), kBlack);
  EXPECT_EQ(c.at(2, 2), kWhite);
  EXPECT_TRUE(RestoreDC(c.dc, level));
  EXPECT_EQ(GetTextColor(c.dc), kRed);
  POINT org;
  GetWindowOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 0);
  EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing saved any more
}

TEST(GdiObjects, PalettesAreRecordedOnly) {
  Canvas c(2, 2);
  struct {
    WORD ver, n;
    PALETTEENTRY e[2];
  } lp{0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  HPALETTE old = SelectPalette(c.dc, pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc), 0u);
  EXPECT_EQ(SelectPalette(c.dc, old, FALSE), pal);
  PALETTEENTRY e[2];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
  EXPECT_EQ(e[1].peBlue, 255);
  // The nearest entry by colour distance; the first of two equally near.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 30, 40)), 0u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 0, 180)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(128, 0, 128)), 0u);
  DeleteObject(pal);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 255)), CLR_INVALID);
}

TEST(GdiObjects, ObjectsAndDrawingFromSeveralThreads) {
  // Each thread draws on its own bitmap while all of them create and delete objects and share
  // one font; the handle table must stay consistent.
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  DWORD before = NvGdiObjectCount();
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      Canvas c(40, 20);
      SelectObject(c.dc, font);
      for (int i = 0; i < 200; ++i) {
        HBRUSH br = CreateSolidBrush(RGB(t * 40, i & 0xFF, 0));
        RECT r{0, 0, 40, 20};
        FillRect(c.dc, &r, br);
        TextOut(c.dc, 0, 0, "abc", 3);
        DeleteObject(br);
      }
      ok[static_cast<size_t>(t)] = c.at(39, 19) == RGB(t * 40, 199, 0);
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_TRUE(v);
  EXPECT_EQ(NvGdiObjectCount(), before);
  DeleteObject(font);
}

// ------------------------------------------------------------------ lines
struct LineCase {
  int x0, y0, x1, y1;
  const char* expect;  // 6 x 6 map
};

TEST(GdiLines, EndPointIsExcluded) {
  const LineCase cases[] = {
      {1, 1, 5, 1, "......\n.####.\n......\n......\n......\n......\n"},
      {2, 0, 2, 4, "..#...\n..#...\n..#...\n..#...\n......\n......\n"},
      {0, 0, 4, 4, "#.....\n.#....\n..#...\n...#..\n......\n......\n"},
      {5, 3, 1, 3, "......\n......\n......\n..####\n......\n......\n"},
      {5, 1, 0, 3, "......\n....##\n..##..\n.#....\n......\n......\n"},
      {0, 4, 5, 2, "......\n......\n....#.\n..##..\n##....\n......\n"},
      {3, 3, 3, 3, "......\n......\n......\n......\n......\n......\n"},
  };
  for (const auto& lc : cases) {
    Canvas c(6, 6);
    MoveToEx(c.dc, lc.x0, lc.y0, nullptr);
    LineTo(c.dc, lc.x1, lc.y1);
    EXPECT_EQ(c.map(kBlack), lc.expect) << lc.x0 << "," << lc.y0 << " -> " << lc.x1 << "," << lc.y1;
    POINT cur;
    GetCurrentPositionEx(c.dc, &cur);
    EXPECT_EQ(cur.x, lc.x1);
  }
}

TEST(GdiLines, DashedPenPaintsGapsOnlyWhenOpaque) {
  Canvas c(30, 2);
  Use pen(c.dc, CreatePen(PS_DASH, 1, kBlack));
  SetBkColor(c.dc, kRed);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 30, 0);
  // 18 on, 6 off, then on again.
  EXPECT_EQ(c.at(17, 0), kBlack);
  EXPECT_EQ(c.at(18, 0), kRed);
  EXPECT_EQ(c.at(23, 0), kRed);
  EXPECT_EQ(c.at(24, 0), kBlack);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 30, 1);
  EXPECT_EQ(c.at(20, 1), kWhite);
}

TEST(GdiLines, RopNotTwiceRestoresThePicture) {
  Canvas c(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) SetPixel(c.dc, x, y, RGB(x * 6, y * 6, (x + y) * 3));
  std::vector<uint32_t> before(c.bits, c.bits + 40 * 40);
  Use pen(c.dc, CreatePen(PS_SOLID, 3, kBlack));
  Use brush(c.dc, GetStockObject(NULL_BRUSH), false);
  SetROP2(c.dc, R2_NOT);
  auto band = [&] {
    MoveToEx(c.dc, 2, 3, nullptr);
    LineTo(c.dc, 35, 30);
    Rectangle(c.dc, 5, 5, 30, 20);
    Ellipse(c.dc, 8, 10, 38, 36);
  };
  band();
  EXPECT_NE(std::memcmp(before.data(), c.bits, before.size() * 4), 0);
  band();
  EXPECT_EQ(std::memcmp(before.data(), c.bits, before.size() * 4), 0);
}

TEST(GdiLines, APolylineOverItselfCoversTheSamePixelsWhateverTheMix) {
  // A zig-zag whose segments run back over one another, thin and wide,
  // solid and dashed: copying paints exactly the pixels that inverting
  // turns black (each once, or the second pass would turn them back).
  const POINT zigzag[] = {{2, 20}, {37, 5}, {4, 18}, {36, 30}, {3, 21}, {20, 2}, {20, 38}};
  struct Case {
    int style, width;
  } cases[] = {{PS_SOLID, 1}, {PS_SOLID, 3}, {PS_DOT, 1}};
  for (const Case& k : cases) {
    Canvas copied(40, 40), inverted(40, 40);
    for (Canvas* c : {&copied, &inverted}) {
      Use pen(c->dc, CreatePen(k.style, k.width, kBlack));
      SetBkMode(c->dc, TRANSPARENT);
      SetROP2(c->dc, c == &copied ? R2_COPYPEN : R2_NOT);
      Polyline(c->dc, zigzag, static_cast<int>(std::size(zigzag)));
    }
    EXPECT_GT(copied.count(kBlack), 60) << k.style << "/" << k.width;
    EXPECT_EQ(copied.map(kBlack), inverted.map(kBlack)) << k.style << "/" << k.width;
  }
}

// Thin solid pens drawn over with R2_COPYPEN step straight through the surface; every other pen
// and mix goes through the general rasteriser. Each scene is drawn both ways, on each kind of
// target and through each kind of clip, and the two pictures must agree pixel for pixel.
namespace lines {

struct PenCase {
  const char* name;
  int style, width, rop;
  bool ext = false;        // an ExtCreatePen cosmetic pen
  bool dcPen = false;      // the DC_PEN stock pen
  bool opaque = true;      // background mode
};

enum TargetKind { kTopDown, kBottomUp, kMono, kSurface };
enum ClipKind { kNoClip, kRectClip, kComplexClip };

constexpr int kW = 48, kH = 40;

// Rays from the middle to every point of a square ring that reaches past the canvas, out or in:
// every octant and slope, horizontal, vertical and diagonal.
void rays(HDC dc, bool inward) {
  const POINT mid{24, 20};
  constexpr int r = 22;
  for (int i = -r; i < r; ++i)
    for (POINT p : {POINT{mid.x + i, mid.y - r}, POINT{mid.x + r, mid.y + i}, POINT{mid.x - i, mid.y + r},
                    POINT{mid.x - r, mid.y - i}}) {
      const POINT a = inward ? p : mid, b = inward ? mid : p;
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    }
}

// Short and degenerate segments, lines from far outside across every clip edge, lines along the
// edges, and the other callers of the rasteriser: Polyline over itself, PolylineTo, a polygon's
// outline, and an arc (whose last point is drawn).
void oddments(HDC dc) {
  const int segs[][4] = {
      {3, 3, 3, 3},     {10, 3, 11, 3},   {10, 5, 9, 5},    {12, 7, 12, 8},   {14, 8, 14, 7},   {16, 9, 17, 10},
      {-300, 17, 310, 25}, {310, 30, -300, 26}, {10, -400, 30, 400}, {33, 400, 31, -400},
      {-50, -40, 90, 70}, {90, -30, -60, 80}, {-9, 2, 60, 3},  {2, 45, 2, -7},   {-20, -20, -3, -1},
      {60, 60, 100, 45}, {0, 5, 48, 5},   {0, 34, 48, 34},  {0, 35, 48, 35},  {6, 0, 6, 40},    {41, 0, 41, 40},
      {42, 40, 42, 0},  {5, 4, 43, 36},   {43, 4, 5, 36},   {47, 39, 0, 0},   {1, 38, 46, 1},
  };
  for (const auto& q : segs) {
    MoveToEx(dc, q[0], q[1], nullptr);
    LineTo(dc, q[2], q[3]);
  }
  const POINT zig[] = {{2, 20}, {45, 5}, {4, 18}, {44, 37}, {3, 21}, {20, 2}, {20, 39}, {20, 39}, {21, 39}};
  Polyline(dc, zig, static_cast<int>(std::size(zig)));
  // Corners just past the clip rectangle's right and bottom edges (the viewport moves it by 2, -1).
  const POINT right[] = {{10, 10}, {40, 20}, {10, 12}}, bottom[] = {{10, 10}, {20, 36}, {12, 10}};
  Polyline(dc, right, static_cast<int>(std::size(right)));
  Polyline(dc, bottom, static_cast<int>(std::size(bottom)));
  MoveToEx(dc, 30, 30, nullptr);
  const POINT tail[] = {{35, 12}, {40, 33}, {8, 25}};
  PolylineTo(dc, tail, static_cast<DWORD>(std::size(tail)));
  HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const POINT tri[] = {{10, 30}, {30, 8}, {46, 38}};
  Polygon(dc, tri, static_cast<int>(std::size(tri)));
  Arc(dc, 8, 6, 40, 34, 40, 20, 8, 6);
  SelectObject(dc, old);
}

// The scene drawn on a fresh target, read back as 32-bit pixels.
std::vector<uint32_t> draw(int scene, TargetKind target, ClipKind clip, const PenCase& pc, bool direct) {
  Canvas read(kW, kH);
  HBITMAP bmp = nullptr;
  HDC mem = nullptr, dc = nullptr;
  HGDIOBJ oldBmp = nullptr;
  if (target == kSurface) {
    // A window's surface: the DC's origin inside it and a visible region of two rectangles.
    dc = NvGdiCreateSurfaceDC(read.bmp);
    NvGdiSetSurfaceDCOrigin(dc, 3, 2);
    HRGN vis = CreateRectRgn(3, 2, 46, 20);
    HRGN lower = CreateRectRgn(8, 20, 40, 39);
    CombineRgn(vis, vis, lower, RGN_OR);
    NvGdiSetSurfaceDCVisRgn(dc, vis);
    DeleteObject(vis);
    DeleteObject(lower);
  } else {
    if (target == kMono) {
      bmp = CreateBitmap(kW, kH, 1, 1, nullptr);
    } else {
      BITMAPINFO bmi = NvGdiDib32Info(kW, kH);
      if (target == kBottomUp) bmi.bmiHeader.biHeight = kH;
      void* bits = nullptr;
      bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    mem = CreateCompatibleDC(nullptr);
    oldBmp = SelectObject(mem, bmp);
    dc = mem;
  }
  // A background of stripes, so that every mix shows.
  RECT all{0, 0, kW, kH};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int x = 0; x < kW; x += 5) {
    RECT bar{x, 0, x + 2, kH};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  if (clip == kRectClip) {
    IntersectClipRect(dc, 6, 5, 42, 35);
  } else if (clip == kComplexClip) {
    // A ring with a hole and a notch: many bands, several rectangles to a band.
    HRGN ring = CreateEllipticRgn(4, 3, 44, 37);
    HRGN hole = CreateRectRgn(14, 12, 34, 28);
    HRGN notch = CreateRectRgn(0, 16, 48, 19);
    CombineRgn(ring, ring, hole, RGN_XOR);
    CombineRgn(ring, ring, notch, RGN_DIFF);
    SelectClipRgn(dc, ring);
    DeleteObject(ring);
    DeleteObject(hole);
    DeleteObject(notch);
  }
  SetViewportOrgEx(dc, 2, -1, nullptr);
  HPEN pen = nullptr;
  if (pc.dcPen) {
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, RGB(200, 30, 60));
  } else if (pc.ext) {
    LOGBRUSH lb{BS_SOLID, RGB(0, 90, 200), 0};
    pen = ExtCreatePen(static_cast<DWORD>(PS_COSMETIC | pc.style), 1, &lb, 0, nullptr);
  } else {
    pen = CreatePen(pc.style, pc.width, RGB(20, 180, 90));
  }
  HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
  SetROP2(dc, pc.rop);
  SetBkMode(dc, pc.opaque ? OPAQUE : TRANSPARENT);
  SetBkColor(dc, RGB(250, 200, 0));
  const BOOL before = NvGdiSetDirectLines(direct);
  if (scene == 2) oddments(dc);
  else rays(dc, scene == 1);
  NvGdiSetDirectLines(before);
  if (oldPen) SelectObject(dc, oldPen);
  if (pen) DeleteObject(pen);
  if (target != kSurface) {
    BitBlt(read.dc, 0, 0, kW, kH, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
    DeleteObject(bmp);
  } else {
    DeleteDC(dc);
  }
  return std::vector<uint32_t>(read.bits, read.bits + kW * kH);
}

}  // namespace lines

TEST(GdiLines, DirectLinesDrawTheGeneralRasterisersPixels) {
  using namespace lines;
  const PenCase pens[] = {
      // Drawn directly.
      {"solid", PS_SOLID, 1, R2_COPYPEN},
      {"solid width 0", PS_SOLID, 0, R2_COPYPEN},
      {"inside frame", PS_INSIDEFRAME, 1, R2_COPYPEN},
      {"DC pen", PS_SOLID, 1, R2_COPYPEN, false, true},
      {"cosmetic solid", PS_SOLID, 1, R2_COPYPEN, true},
      // Through the general rasteriser.
      {"xor", PS_SOLID, 1, R2_XORPEN},
      {"not copy", PS_SOLID, 1, R2_NOTCOPYPEN},
      {"mask", PS_SOLID, 1, R2_MASKPEN},
      {"dash opaque", PS_DASH, 1, R2_COPYPEN},
      {"dot transparent", PS_DOT, 1, R2_COPYPEN, false, false, false},
      {"alternate", PS_ALTERNATE, 1, R2_COPYPEN, true},
      {"wide", PS_SOLID, 3, R2_COPYPEN},
      {"wide xor", PS_SOLID, 2, R2_XORPEN},
  };
  const char* targetNames[] = {"top-down", "bottom-up", "mono", "surface"};
  const char* clipNames[] = {"no clip", "rect clip", "complex clip"};
  const char* sceneNames[] = {"rays out", "rays in", "oddments"};
  for (int scene = 0; scene < 3; ++scene)
    for (TargetKind target : {kTopDown, kBottomUp, kMono, kSurface})
      for (ClipKind clip : {kNoClip, kRectClip, kComplexClip})
        for (const PenCase& pc : pens) {
          const std::vector<uint32_t> direct = draw(scene, target, clip, pc, TRUE);
          const std::vector<uint32_t> general = draw(scene, target, clip, pc, FALSE);
          int differ = 0, first = -1;
          for (int i = 0; i < kW * kH; ++i)
            if (direct[static_cast<size_t>(i)] != general[static_cast<size_t>(i)]) {
              if (first < 0) first = i;
              ++differ;
            }
          EXPECT_EQ(differ, 0) << sceneNames[scene] << ", " << targetNames[target] << ", " << clipNames[clip] << ", "
                               << pc.name << ": first at (" << first % kW << ", " << first / kW << ")";
        }
}

TEST(GdiLines, DirectLinesBetweenTheEndsOfTheCoordinateRange) {
  // Lines whose lengths are near 2^32 are clipped by arithmetic, not stepped: the diagonal lands
  // on the diagonal, the long horizontal fills its row and the shallow line its columns once.
  Canvas c(40, 30);
  Use pen(c.dc, CreatePen(PS_SOLID, 1, kBlack));
  const int lo = -2147483647, hi = 2147483647;
  MoveToEx(c.dc, lo, lo, nullptr);
  LineTo(c.dc, hi, hi);
  EXPECT_EQ(c.count(kBlack), 30);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(c.at(y, y), kBlack) << y;
  c.clear(kWhite);
  MoveToEx(c.dc, hi, 7, nullptr);
  LineTo(c.dc, lo, 7);
  EXPECT_EQ(c.count(kBlack), 40);
  c.clear(kWhite);
  MoveToEx(c.dc, lo, lo / 2, nullptr);
  LineTo(c.dc, hi, hi / 2 + 10);
  for (int x = 0; x < 40; ++x) {
    int inColumn = 0;
    for (int y = 0; y < 30; ++y) inColumn += c.at(x, y) == kBlack;
    EXPECT_EQ(inColumn, 1) << x;
  }
}

// ------------------------------------------------------------------ shapes
TEST(GdiShapes, PolygonFillMatchesItsRegionThroughAClip) {
  // A self-crossing star in both fill modes, painted through a clip of two
  // rectangles: the fill covers exactly its region's pixels inside the clip.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas filled(40, 40), region(40, 40);
    for (Canvas* c : {&filled, &region}) {
      HRGN clip = CreateRectRgn(0, 0, 18, 40);
      HRGN right = CreateRectRgn(24, 5, 40, 30);
      CombineRgn(clip, clip, right, RGN_OR);
      SelectClipRgn(c->dc, clip);
      DeleteObject(right);
      DeleteObject(clip);
      SetPolyFillMode(c->dc, mode);
    }
    {
      Use pen(filled.dc, GetStockObject(NULL_PEN), false);
      Use brush(filled.dc, CreateSolidBrush(kBlack));
      Polygon(filled.dc, star, 5);
    }
    HRGN shape = CreatePolygonRgn(star, 5, mode);
    HBRUSH black = CreateSolidBrush(kBlack);
    FillRgn(region.dc, shape, black);
    DeleteObject(black);
    DeleteObject(shape);
    EXPECT_GT(filled.count(kBlack), 200) << mode;
    EXPECT_EQ(filled.map(kBlack), region.map(kBlack)) << mode;
  }
}

TEST(GdiShapes, RectangleWithoutPenLeavesRightAndBottomEdges) {
  Canvas c(6, 6);
  {
    Use pen(c.dc, GetStockObject(NULL_PEN), false);
    Use brush(c.dc, GetStockObject(BLACK_BRUSH), false);
    Rectangle(c.dc, 1, 1, 5, 5);
  }
  EXPECT_EQ(c.map(kBlack), rows({"......", ".###..", ".###..", ".###..", "......", "......"}));
  c.clear(kWhite);
  Use brush(c.dc, CreateSolidBrush(kRed));
  Rectangle(c.dc, 1, 1, 5, 5);
  EXPECT_EQ(c.at(1, 1), kBlack);
  EXPECT_EQ(c.at(4, 4), kBlack);
  EXPECT_EQ(c.at(2, 2), kRed);
  EXPECT_EQ(c.at(3, 3), kRed);
  EXPECT_EQ(c.at(5, 5), kWhite);
}

TEST(GdiShapes, EllipseAndRoundRectStayInsideTheirBox) {
  Canvas c(24, 24);
  Use brush(c.dc, CreateSolidBrush(kRed));
  Ellipse(c.dc, 2, 3, 20, 15);
  RECT ink = c.inkBox();
  EXPECT_EQ(ink.left, 2);
  EXPECT_EQ(ink.top, 3);
  EXPECT_EQ(ink.right, 20);
  EXPECT_EQ(ink.bottom, 15);
  EXPECT_EQ(c.at(2, 3), kWhite);    // corners stay outside
  EXPECT_EQ(c.at(11, 9), kRed);     // centre is filled
  EXPECT_EQ(c.at(11, 3), kBlack);   // the outline runs along the box
  c.clear(kWhite);
  RoundRect(c.dc, 1, 1, 21, 21, 8, 8);
  EXPECT_EQ(c.at(1, 1), kWhite);
  EXPECT_EQ(c.at(10, 1), kBlack);
  EXPECT_EQ(c.at(1, 10), kBlack);
  EXPECT_EQ(c.at(10, 10), kRed);
  ink = c.inkBox();
  EXPECT_EQ(ink.right, 21);
  EXPECT_EQ(ink.bottom, 21);
}

TEST(GdiShapes, PolygonFillModes) {
  const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(21, 21);
    Use pen(c.dc, GetStockObject(NULL_PEN), false);
    Use brush(c.dc, GetStockObject(BLACK_BRUSH), false);
    SetPolyFillMode(c.dc, mode);
    Polygon(c.dc, star, 5);
    EXPECT_EQ(c.at(10, 11), mode == WINDING ? kBlack : kWhite) << mode;  // the inner pentagon
    EXPECT_EQ(c.at(10, 3), kBlack);                                        // a point of the star
    EXPECT_EQ(c.at(1, 18), kWhite);
  }
  // A polygon over the corners of a rectangle covers exactly the rectangle's pixels.
  Canvas c(6, 6);
  Use pen(c.dc, GetStockObject(NULL_PEN), false);
  Use brush(c.dc, GetStockObject(BLACK_BRUSH), false);
  const POINT sq[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
  Polygon(c.dc, sq, 4);
  EXPECT_EQ(c.map(kBlack), rows({"......", ".###..", ".###..", "......", "......", "......"}));
}

TEST(GdiShapes, PieClippedByEllipseAndPolygonRegion) {
  // The chart's pie: a quarter of a circle, clipped by an elliptic region intersected with a
  // polygon region (the left half of the picture).
  Canvas c(40, 40);
  HRGN ell = CreateEllipticRgn(0, 0, 40, 40);
  const POINT half[] = {{0, 0}, {20, 0}, {20, 40}, {0, 40}};
  HRGN poly = CreatePolygonRgn(half, 4, WINDING);
  ASSERT_EQ(CombineRgn(ell, ell, poly, RGN_AND), COMPLEXREGION);
  SelectClipRgn(c.dc, ell);
  Use pen(c.dc, GetStockObject(NULL_PEN), false);
  Use brush(c.dc, GetStockObject(BLACK_BRUSH), false);
  // Counter-clockwise from 12 o'clock round to 6 o'clock: the left half of the circle.
  Pie(c.dc, 0, 0, 40, 40, 20, 0, 20, 40);
  EXPECT_EQ(c.at(10, 20), kBlack);
  EXPECT_EQ(c.at(30, 20), kWhite);  // right half: outside the pie and the clip
  EXPECT_EQ(c.at(1, 1), kWhite);    // outside the ellipse
  SelectClipRgn(c.dc, nullptr);
  c.clear(kWhite);
  // Without clip the pie is a quarter from 3 o'clock to 12 o'clock.
  Pie(c.dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(c.at(30, 10), kBlack);
  EXPECT_EQ(c.at(10, 10), kWhite);
  EXPECT_EQ(c.at(30, 30), kWhite);
  DeleteObject(ell);
  DeleteObject(poly);
}

// ------------------------------------------------------------------ brushes
TEST(GdiBrushes, MonochromePatternUsesTextAndBackgroundAndIsAnchoredAtDeviceOrigin) {
  const WORD pat[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, pat);
  HBRUSH br = CreatePatternBrush(bits);
  DeleteObject(bits);  // the brush keeps its own copy
  Canvas c(12, 4);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  RECT all{0, 0, 12, 4};
  FillRect(c.dc, &all, br);
  // Set bits take the background colour, clear bits the text colour.
  EXPECT_EQ(c.at(0, 0), kBlue);
  EXPECT_EQ(c.at(1, 0), kRed);
  EXPECT_EQ(c.at(0, 1), kRed);
  EXPECT_EQ(c.at(9, 0), kRed);  // the pattern repeats every 8 pixels
  // A rectangle that starts elsewhere does not restart the pattern.
  c.clear(kWhite);
  RECT part{3, 2, 6, 4};
  FillRect(c.dc, &part, br);
  EXPECT_EQ(c.at(3, 2), kRed);
  EXPECT_EQ(c.at(4, 2), kBlue);
  // Logical origins move the rectangle, not the pattern.
  c.clear(kWhite);
  SetViewportOrgEx(c.dc, 1, 0, nullptr);
  RECT first{0, 0, 1, 1};
  FillRect(c.dc, &first, br);
  EXPECT_EQ(c.at(1, 0), kRed);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // The brush origin does move it.
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &first, br);
  EXPECT_EQ(c.at(0, 0), kRed);
  DeleteObject(br);
}

TEST(GdiBrushes, PatInvertTwiceRestoresAndColourPatternKeepsColours) {
  Canvas c(8, 8, RGB(10, 20, 30));
  uint32_t* p = nullptr;
  HBITMAP pb = NvGdiCreateDib32(2, 1, &p);
  p[0] = 0x00FF0000;  // red
  p[1] = 0x0000FF00;  // green
  HBRUSH br = CreatePatternBrush(pb);
  DeleteObject(pb);
  {
    Use b(c.dc, br, false);
    SetTextColor(c.dc, kBlue);  // colour patterns ignore the text and background colours
    PatBlt(c.dc, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(c.at(0, 3), kRed);
    EXPECT_EQ(c.at(1, 3), kGreen);
    Use g(c.dc, CreateSolidBrush(RGB(0x55, 0x0F, 0xF0)));
    std::vector<uint32_t> before(c.bits, c.bits + 64);
    PatBlt(c.dc, 1, 1, 5, 5, PATINVERT);
    EXPECT_EQ(c.at(2, 2), RGB(0xFF ^ 0x55, 0x0F, 0xF0));
    PatBlt(c.dc, 1, 1, 5, 5, PATINVERT);
    EXPECT_EQ(std::memcmp(before.data(), c.bits, 64 * 4), 0);
  }
  DeleteObject(br);
}

TEST(GdiBrushes, SystemColourBrushFollowsTheColour) {
  Canvas c(2, 1);
  RECT r{0, 0, 1, 1};
  FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(c.at(0, 0), GetSysColor(COLOR_BTNFACE));
  COLORREF old = GetSysColor(COLOR_BTNFACE);
  INT idx = COLOR_BTNFACE;
  COLORREF val = RGB(1, 2, 3);
  SetSysColors(1, &idx, &val);
  RECT r2{1, 0, 2, 1};
  FillRect(c.dc, &r2, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(c.at(1, 0), RGB(1, 2, 3));
  SetSysColors(1, &idx, &old);
}

// ------------------------------------------------------------------ raster operations
// Each of the 8 pixels holds one combination of pattern, source and destination bits
// (pixel i: P = bit 2, S = bit 1, D = bit 0); the result must follow the code's truth table.
void checkTruthTable(DWORD rop, bool mono) {
  SCOPED_TRACE(testing::Message() << std::hex << rop << (mono ? " mono" : " colour"));
  auto make = [mono](HDC& dc, HBITMAP& bm) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(8, 1, 1, mono ? 1 : 32, nullptr);
    SelectObject(dc, bm);
  };
  HDC dst, src;
  HBITMAP dbm, sbm;
  make(dst, dbm);
  make(src, sbm);
  uint32_t patBits[8];
  for (int i = 0; i < 8; ++i) {
    SetPixel(dst, i, 0, (i & 1) ? kWhite : kBlack);
    SetPixel(src, i, 0, (i & 2) ? kWhite : kBlack);
    patBits[i] = (i & 4) ? 0x00FFFFFF : 0;
  }
  uint32_t* pv = nullptr;
  HBITMAP pat = NvGdiCreateDib32(8, 1, &pv);
  std::memcpy(pv, patBits, sizeof patBits);
  HBRUSH br = CreatePatternBrush(pat);
  HGDIOBJ oldBr = SelectObject(dst, br);
  ASSERT_TRUE(BitBlt(dst, 0, 0, 8, 1, src, 0, 0, rop));
  auto code = static_cast<unsigned>((rop >> 16) & 0xFF);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetPixel(dst, i, 0), (code >> i) & 1 ? kWhite : kBlack) << "combination " << i;
  SelectObject(dst, oldBr);
  DeleteObject(br);
  DeleteObject(pat);
  DeleteDC(dst);
  DeleteDC(src);
  DeleteObject(dbm);
  DeleteObject(sbm);
}

TEST(GdiRaster, TernaryOperationsFollowTheirTruthTables) {
  const DWORD rops[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
                        MERGEPAINT, PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS,
                        0x00B8074A /* PSDPxax */, 0x00E20746 /* DSPDxax */, 0x00990066 /* DSxn */};
  for (DWORD rop : rops) {
    checkTruthTable(rop, false);
    checkTruthTable(rop, true);
  }
}

// With a solid brush the pattern bit is the same across the row, which blits take as
// whole rows: every code, both brush colours, rows long enough for the wide loops and a
// tail. Pixel i holds source bit (i & 2) and destination bit (i & 1).
TEST(GdiRaster, EveryTernaryCodeWithASolidBrushFollowsItsTruthTable) {
  constexpr int W = 37;
  for (bool mono : {false, true}) {
    HDC dst = CreateCompatibleDC(nullptr), src = CreateCompatibleDC(nullptr);
    HBITMAP dbm = CreateBitmap(W, 1, 1, mono ? 1 : 32, nullptr), sbm = CreateBitmap(W, 1, 1, mono ? 1 : 32, nullptr);
    HGDIOBJ oldD = SelectObject(dst, dbm), oldS = SelectObject(src, sbm);
    for (int i = 0; i < W; ++i) SetPixel(src, i, 0, (i & 2) ? kWhite : kBlack);
    for (int p = 0; p < 2; ++p) {
      HBRUSH br = CreateSolidBrush(p ? kWhite : kBlack);
      HGDIOBJ oldBr = SelectObject(dst, br);
      for (unsigned code = 0; code < 256; ++code) {
        for (int i = 0; i < W; ++i) SetPixel(dst, i, 0, (i & 1) ? kWhite : kBlack);
        ASSERT_TRUE(BitBlt(dst, 0, 0, W, 1, src, 0, 0, (code << 16) | 0x20));
        for (int i = 0; i < W; ++i) {
          unsigned bit = static_cast<unsigned>(p << 2) | (i & 3);
          ASSERT_EQ(GetPixel(dst, i, 0), (code >> bit) & 1 ? kWhite : kBlack)
              << std::hex << "code " << code << (mono ? " mono" : " colour") << " brush " << p << " pixel " << std::dec << i;
        }
      }
      SelectObject(dst, oldBr);
      DeleteObject(br);
    }
    SelectObject(dst, oldD);
    SelectObject(src, oldS);
    DeleteDC(dst);
    DeleteDC(src);
    DeleteObject(dbm);
    DeleteObject(sbm);
  }
}

TEST(GdiRaster, MonochromeAndColourConversions) {
  // Monochrome source on a colour destination: 0 -> text colour, 1 -> background colour.
  const WORD bits[1] = {0x00A0};  // 1 0 1 0 in the first four pixels
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  Canvas c(4, 2);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kGreen);
  BitBlt(c.dc, 0, 0, 4, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(0, 0), kGreen);
  EXPECT_EQ(c.at(1, 0), kRed);
  EXPECT_EQ(c.at(2, 0), kGreen);
  EXPECT_EQ(c.at(3, 0), kRed);

  // Colour source on a monochrome destination: the source's background colour becomes white.
  SetPixel(c.dc, 0, 1, RGB(10, 20, 30));
  SetPixel(c.dc, 1, 1, kBlack);
  SetPixel(c.dc, 2, 1, RGB(10, 20, 30));
  SetPixel(c.dc, 3, 1, kWhite);
  SetBkColor(c.dc, RGB(10, 20, 30));
  BitBlt(mdc, 0, 0, 4, 1, c.dc, 0, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(mdc, 2, 0), kWhite);
  EXPECT_EQ(GetPixel(mdc, 3, 0), kBlack);  // white is not the background colour
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(GdiRaster, StretchBltScalesAndMirrors) {
  Canvas src(4, 1);
  const COLORREF cols[4] = {kRed, kGreen, kBlue, kBlack};
  for (int i = 0; i < 4; ++i) SetPixel(src.dc, i, 0, cols[i]);
  Canvas c(8, 2);
  StretchBlt(c.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.at(i, 0), cols[i / 2]) << i;
  StretchBlt(c.dc, 3, 1, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.at(i, 1), cols[3 - i]) << i;
}

// Extents or places so far out that the sums worked out from them would
// overflow (INT_MIN has no positive counterpart) are refused whole: the call
// fails, says why, and the destination is untouched.
TEST(GdiRaster, BlitsRefuseCoordinatesBeyondTheirRange) {
  Canvas src(4, 4, kRed);
  Canvas c(4, 4);
  struct Case {
    int xd, yd, wd, hd, xs, ys, ws, hs;
  } cases[] = {
      {0, 0, 4, 4, 0, 0, 4, INT_MIN},  {0, 0, INT_MIN, 4, 0, 0, 4, 4}, {0, 0, 4, 4, INT_MAX, 0, 4, 4},
      {INT_MAX, 0, 4, 4, 0, 0, 4, 4},  {0, 0, 4, 1 << 29, 0, 0, 4, 4}, {0, INT_MIN, 4, 4, 0, 0, 4, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.xd << "," << k.yd << " " << k.wd << "x" << k.hd << " from " << k.xs << ","
                                    << k.ys << " " << k.ws << "x" << k.hs);
    SetLastError(0);
    EXPECT_FALSE(StretchBlt(c.dc, k.xd, k.yd, k.wd, k.hd, src.dc, k.xs, k.ys, k.ws, k.hs, SRCCOPY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(c.at(x, y), RGB(255, 255, 255)) << x << "," << y;
  }
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, INT_MIN, 4, src.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(c.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, SRCCOPY)) << "an ordinary blit after them";
  EXPECT_EQ(c.at(3, 3), kRed);
}

TEST(GdiRaster, OverlappingBlitWithinOneBitmap) {
  Canvas c(6, 1);
  for (int i = 0; i < 6; ++i) SetPixel(c.dc, i, 0, RGB(i * 10, 0, 0));
  BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(c.at(i, 0), RGB((i - 1) * 10, 0, 0));
}

// Large copies into a window's surface (which stream their stores) and into
// a memory bitmap land every pixel, whatever the destination's alignment and
// however the clip cuts the rows, and touch nothing outside.
TEST(GdiRaster, LargeCopiesLandEveryPixelWhateverTheAlignment) {
  Canvas src(420, 200);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) src.bits[y * src.w + x] = static_cast<uint32_t>(x * 7919 + y * 104729) & 0x00FFFFFFu;
  for (bool surface : {true, false}) {
    for (int dx : {0, 1, 2, 3, 5}) {
      Canvas dst(440, 220, RGB(1, 2, 3));
      const uint32_t fill = dst.raw(0, 0);
      HDC dc = surface ? NvGdiCreateSurfaceDC(dst.bmp) : dst.dc;
      ASSERT_NE(dc, nullptr);
      HRGN clip = CreateRectRgn(0, 0, 440, 100);
      HRGN lower = CreateRectRgn(dx + 13, 100, dx + 390, 220);
      CombineRgn(clip, clip, lower, RGN_OR);
      SelectClipRgn(dc, clip);
      ASSERT_TRUE(BitBlt(dc, dx, 3, 410, 190, src.dc, 2, 1, SRCCOPY));
      for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
          const bool copied = x >= dx && x < dx + 410 && y >= 3 && y < 193 && (y < 100 || (x >= dx + 13 && x < dx + 390));
          const uint32_t expect = copied ? src.raw(x - dx + 2, y - 3 + 1) : fill;
          ASSERT_EQ(dst.raw(x, y), expect) << (surface ? "surface" : "memory") << " offset " << dx << " at " << x << "," << y;
        }
      DeleteObject(lower);
      DeleteObject(clip);
      if (surface) DeleteDC(dc);
    }
  }
}

TEST(GdiRaster, AlphaBlendOfPremultipliedSource) {
  Canvas src(2, 1);
  src.bits[0] = 0x80800000;  // red at half coverage, pre-multiplied: 128 of 255
  src.bits[1] = 0x00000000;  // fully transparent
  Canvas c(2, 1, kWhite);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(c.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, bf));
  COLORREF p = c.at(0, 0);
  EXPECT_EQ(GetRValue(p), 255);
  EXPECT_NEAR(GetGValue(p), 127, 1);
  EXPECT_NEAR(GetBValue(p), 127, 1);
  EXPECT_EQ(c.at(1, 0), kWhite);
  // A constant alpha scales the source's coverage as well.
  c.clear(kWhite);
  bf.SourceConstantAlpha = 128;
  AlphaBlend(c.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, bf);
  p = c.at(0, 0);
  EXPECT_EQ(GetRValue(p), 255);
  EXPECT_NEAR(GetGValue(p), 191, 1);
  // Without per-pixel alpha the constant alpha mixes the colours.
  c.clear(kWhite);
  bf.AlphaFormat = 0;
  src.bits[0] = 0x00000000;
  AlphaBlend(c.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf);
  EXPECT_NEAR(GetRValue(c.at(0, 0)), 127, 1);
  // A source rectangle outside the source fails and draws nothing.
  EXPECT_FALSE(AlphaBlend(c.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, bf));
}

TEST(GdiRaster, TransparentBltSkipsTheKeyColour) {
  Canvas src(3, 1);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 1, 0, RGB(255, 0, 255));
  SetPixel(src.dc, 2, 0, kBlue);
  Canvas c(6, 1, kGreen);
  ASSERT_TRUE(TransparentBlt(c.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, RGB(255, 0, 255)));
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(1, 0), kRed);
  EXPECT_EQ(c.at(2, 0), kGreen);
  EXPECT_EQ(c.at(3, 0), kGreen);
  EXPECT_EQ(c.at(4, 0), kBlue);
}

// ------------------------------------------------------------------ clipping and regions
TEST(GdiClip, ClipRectanglesAndRegionKinds) {
  Canvas c(10, 10);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(IntersectClipRect(c.dc, 2, 2, 8, 8), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc, 4, 4, 6, 6), COMPLEXREGION);
  RECT all{0, 0, 10, 10};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.at(1, 1), kWhite);
  EXPECT_EQ(c.at(2, 2), kBlack);
  EXPECT_EQ(c.at(4, 4), kWhite);
  EXPECT_EQ(c.at(7, 7), kBlack);
  EXPECT_EQ(c.at(8, 8), kWhite);
  EXPECT_FALSE(PtVisible(c.dc, 5, 5));
  EXPECT_TRUE(PtVisible(c.dc, 3, 5));
  EXPECT_EQ(IntersectClipRect(c.dc, 20, 20, 30, 30), NULLREGION);
  EXPECT_EQ(GetClipBox(c.dc, &box), NULLREGION);
  EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
  // The clip region is in device units: a window origin does not move it.
  HRGN r = CreateRectRgn(0, 0, 2, 2);
  SelectClipRgn(c.dc, r);
  SetWindowOrgEx(c.dc, 5, 5, nullptr);
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 7);
  DeleteObject(r);
}

TEST(GdiRegions, SetOperationsAndHitTests) {
  struct Case {
    int mode;
    int kind;
    POINT in[2];
    POINT out[2];
  };
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{2, 2}, {12, 12}}},
      {RGN_OR, COMPLEXREGION, {{2, 2}, {12, 12}}, {{12, 2}, {2, 12}}},
      {RGN_XOR, COMPLEXREGION, {{2, 2}, {12, 12}}, {{7, 7}, {12, 2}}},
      {RGN_DIFF, COMPLEXREGION, {{2, 2}, {9, 4}}, {{7, 7}, {12, 12}}},
  };
  for (const auto& tc : cases) {
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, tc.mode), tc.kind) << tc.mode;
    for (const POINT& p : tc.in) EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << tc.mode << " " << p.x << "," << p.y;
    for (const POINT& p : tc.out) EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << tc.mode << " " << p.x << "," << p.y;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
  // XOR of a region with itself is empty; an offset region moves.
  HRGN a = CreateRectRgn(0, 0, 4, 4);
  HRGN e = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(e, a, a, RGN_XOR), NULLREGION);
  EXPECT_EQ(OffsetRgn(a, 10, 20), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_TRUE(PtInRegion(a, 13, 23));
  EXPECT_FALSE(PtInRegion(a, 14, 23));
  // Polygon regions follow their fill mode.
  const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 10, 11));
  EXPECT_TRUE(PtInRegion(wind, 10, 11));
  EXPECT_TRUE(PtInRegion(alt, 10, 3));
  HRGN sq = CreatePolygonRgn(std::vector<POINT>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4, ALTERNATE);
  HRGN rc = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(sq, rc));
  for (HRGN h : {a, e, alt, wind, sq, rc}) DeleteObject(h);
}

TEST(GdiClip, SurfaceDCDrawsThroughOriginAndVisibleRegion) {
  Canvas surf(20, 20);
  HDC dc = NvGdiCreateSurfaceDC(surf.bmp);
  ASSERT_NE(dc, nullptr);
  NvGdiSetSurfaceDCOrigin(dc, 5, 5);
  HRGN vis = CreateRectRgn(5, 5, 10, 12);
  NvGdiSetSurfaceDCVisRgn(dc, vis);
  DeleteObject(vis);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 7);
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(surf.at(4, 5), kWhite);
  EXPECT_EQ(surf.at(5, 5), kBlack);
  EXPECT_EQ(surf.at(9, 11), kBlack);
  EXPECT_EQ(surf.at(10, 11), kWhite);
  EXPECT_EQ(surf.at(9, 12), kWhite);
  // The DC's own clip is in its device units, inside the visible region.
  IntersectClipRect(dc, 0, 0, 1, 1);
  surf.clear(kWhite);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(surf.count(kBlack), 1);
  EXPECT_EQ(surf.at(5, 5), kBlack);
  EXPECT_EQ(SelectObject(dc, surf.bmp), nullptr);  // the surface stays
  DeleteDC(dc);
}

TEST(GdiFill, FloodFillSurfaceAndBorder) {
  Canvas c(10, 10);
  RECT frame{2, 2, 8, 8};
  FrameRect(c.dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  Use red(c.dc, CreateSolidBrush(kRed));
  ASSERT_TRUE(ExtFloodFill(c.dc, 4, 4, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(c.at(3, 3), kRed);
  EXPECT_EQ(c.at(6, 6), kRed);
  EXPECT_EQ(c.at(2, 2), kBlack);
  EXPECT_EQ(c.at(1, 1), kWhite);
  EXPECT_EQ(c.count(kRed), 16);
  // A seed that does not have the colour fills nothing.
  EXPECT_FALSE(ExtFloodFill(c.dc, 0, 0, kBlack, FLOODFILLSURFACE));
  // Fill up to a border colour: everything outside the frame.
  Use blue(c.dc, CreateSolidBrush(kBlue));
  ASSERT_TRUE(ExtFloodFill(c.dc, 0, 0, kBlack, FLOODFILLBORDER));
  EXPECT_EQ(c.count(kBlue), 100 - 36);
  // A colour covering the whole image recolours all of it.
  Canvas d(5, 5);
  Use g(d.dc, CreateSolidBrush(kGreen));
  ExtFloodFill(d.dc, 2, 2, kWhite, FLOODFILLSURFACE);
  EXPECT_EQ(d.count(kGreen), 25);
}

TEST(GdiFill, FrameRgnAndInvertRect) {
  Canvas c(8, 8);
  HRGN r = CreateRectRgn(1, 1, 7, 7);
  FrameRgn(c.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1);
  EXPECT_EQ(c.at(1, 3), kBlack);
  EXPECT_EQ(c.at(2, 3), kBlack);
  EXPECT_EQ(c.at(3, 3), kWhite);
  EXPECT_EQ(c.at(3, 1), kBlack);
  EXPECT_EQ(c.at(3, 2), kWhite);
  RECT inv{0, 0, 2, 2};
  InvertRect(c.dc, &inv);
  EXPECT_EQ(c.at(0, 0), kBlack);
  EXPECT_EQ(c.at(1, 1), kWhite);
  DeleteObject(r);
}

// Many solid fills in one call paint what the fills made one by one paint: FillRect with a
// solid brush per rectangle, Polygon with a null pen and a solid brush per polygon. Over clip
// regions, origins, a monochrome target, mix and fill modes.
TEST(GdiFill, SolidFillsInOneCallMatchTheFillsMadeOneByOne) {
  const RECT rects[] = {{2, 3, 20, 9}, {5, 5, 5, 9}, {9, 9, 4, 12}, {-6, -4, 3, 40}, {15, 1, 40, 12}, {0, 10, 27, 14}};
  const COLORREF rectColors[] = {RGB(200, 10, 10), RGB(1, 2, 3), RGB(9, 9, 9), 0x02123456, RGB(10, 200, 10), RGB(0, 0, 0)};
  // A parallelogram, a star (its middle is inside only when winding), one partly off the
  // bitmap, one flat as a line, one of two points.
  const POINT pts[] = {{1, 1},  {9, 1},   {14, 20}, {6, 20},           // 4
                       {15, 2}, {22, 18}, {8, 8},   {24, 8}, {10, 18},  // 5
                       {-5, 4}, {5, -3},  {30, 25},                     // 3
                       {3, 22}, {20, 22}, {25, 22},                     // 3
                       {2, 2},  {20, 20}};                              // 2
  const INT counts[] = {4, 5, 3, 3, 2};
  const COLORREF polyColors[] = {RGB(250, 120, 10), RGB(10, 60, 240), RGB(0, 0, 0), RGB(90, 90, 90), RGB(1, 1, 1)};
  struct Setup {
    const char* name;
    int clip;  // 0 none, 1 a rectangle, 2 an ellipse and a rectangle
    POINT origin;
    bool mono;
    int rop2, fillMode;
  } setups[] = {
      {"plain", 0, {0, 0}, false, R2_COPYPEN, ALTERNATE}, {"clip rect", 1, {0, 0}, false, R2_COPYPEN, WINDING},
      {"clip region", 2, {0, 0}, false, R2_XORPEN, ALTERNATE}, {"origin", 0, {3, -2}, false, R2_COPYPEN, WINDING},
      {"origin and clip", 2, {-4, 5}, false, R2_NOTCOPYPEN, WINDING}, {"mono", 1, {0, 0}, true, R2_COPYPEN, ALTERNATE},
  };
  struct Target {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp;
    HGDIOBJ old;
    Target(bool mono) {
      bmp = mono ? CreateCompatibleBitmap(dc, 28, 26) : NvGdiCreateDib32(28, 26, nullptr);
      old = SelectObject(dc, bmp);
      RECT all{0, 0, 28, 26};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Target() {
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(bmp);
    }
  };
  auto prepare = [](const Target& t, const Setup& s) {
    SetViewportOrgEx(t.dc, s.origin.x, s.origin.y, nullptr);
    SetROP2(t.dc, s.rop2);
    SetPolyFillMode(t.dc, s.fillMode);
    if (s.clip == 1) IntersectClipRect(t.dc, 4, 2, 21, 19);
    if (s.clip == 2) {
      HRGN e = CreateEllipticRgn(0, 0, 24, 20), r = CreateRectRgn(18, 14, 28, 26);
      CombineRgn(e, e, r, RGN_OR);
      SelectClipRgn(t.dc, e);
      DeleteObject(e);
      DeleteObject(r);
    }
  };
  auto same = [](const Target& a, const Target& b) {
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 28; ++x)
        if (GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y)) return ::testing::AssertionFailure() << "at " << x << "," << y;
    return ::testing::AssertionSuccess();
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    Target one(s.mono), each(s.mono);
    prepare(one, s);
    prepare(each, s);
    ASSERT_TRUE(NvGdiFillSolidRects(one.dc, rects, rectColors, 6));
    for (int i = 0; i < 6; ++i) {
      HBRUSH b = CreateSolidBrush(rectColors[i] & 0xFFFFFF);
      FillRect(each.dc, &rects[i], b);
      DeleteObject(b);
    }
    EXPECT_TRUE(same(one, each)) << "rectangles";
    ASSERT_TRUE(NvGdiFillSolidPolygons(one.dc, pts, counts, polyColors, 5));
    HGDIOBJ oldPen = SelectObject(each.dc, GetStockObject(NULL_PEN));
    for (int i = 0, first = 0; i < 5; first += counts[i++]) {
      HBRUSH b = CreateSolidBrush(polyColors[i]);
      HGDIOBJ oldBrush = SelectObject(each.dc, b);
      Polygon(each.dc, pts + first, counts[i]);
      SelectObject(each.dc, oldBrush);
      DeleteObject(b);
    }
    SelectObject(each.dc, oldPen);
    EXPECT_TRUE(same(one, each)) << "polygons";
  }
}

TEST(GdiFill, SolidFillsInOneCallRefuseBadArgumentsAndAreRecordedOnce) {
  Canvas c(8, 8);
  const RECT r[] = {{0, 0, 4, 4}, {4, 4, 8, 8}};
  const COLORREF colors[] = {kRed, kBlue};
  const POINT pts[] = {{0, 0}, {8, 0}, {8, 8}, {1, 1}};
  const INT tooShort[] = {3, 1};
  EXPECT_FALSE(NvGdiFillSolidRects(c.dc, r, colors, -1));
  EXPECT_FALSE(NvGdiFillSolidRects(c.dc, nullptr, colors, 2));
  EXPECT_FALSE(NvGdiFillSolidRects(c.dc, r, nullptr, 2));
  EXPECT_FALSE(NvGdiFillSolidRects(nullptr, r, colors, 2));
  EXPECT_FALSE(NvGdiFillSolidPolygons(c.dc, pts, nullptr, colors, 1));
  // A polygon of one point refuses the whole call: the first is not drawn either.
  EXPECT_FALSE(NvGdiFillSolidPolygons(c.dc, pts, tooShort, colors, 2));
  EXPECT_EQ(c.count(kWhite), 64);
  EXPECT_TRUE(NvGdiFillSolidRects(c.dc, nullptr, nullptr, 0));
  EXPECT_TRUE(NvGdiFillSolidPolygons(c.dc, nullptr, nullptr, nullptr, 0));

  NvGdiRecorder rec;
  NvGdiAttachRecorder(c.dc, &rec);
  EXPECT_TRUE(NvGdiFillSolidRects(c.dc, r, colors, 2));
  const INT three[] = {3};
  EXPECT_TRUE(NvGdiFillSolidPolygons(c.dc, pts, three, colors + 1, 1));
  NvGdiAttachRecorder(c.dc, nullptr);
  EXPECT_EQ(rec.lines(), (std::vector<std::string>{"FillSolidRects(0,0,4,4,4,4,8,8) colors=FF0000,0000FF",
                                                   "FillSolidPolygons(0,0,8,0,8,8) counts=3 colors=0000FF fill=alternate"}));
  EXPECT_EQ(c.at(0, 3), kRed);
  EXPECT_EQ(c.at(6, 2), kBlue);
  EXPECT_EQ(c.at(6, 6), kBlue);
}

// ------------------------------------------------------------------ bitmaps
TEST(GdiBitmaps, Dib32IsTopDownZeroedAndRefusesEmptySizes) {
  uint32_t* p = nullptr;
  HBITMAP bm = NvGdiCreateDib32(3, 2, &p);
  ASSERT_NE(bm, nullptr);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0u) << i;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetPixel(dc, 2, 0, RGB(1, 2, 3));  // top right
  SetPixel(dc, 0, 1, RGB(4, 5, 6));  // bottom left
  EXPECT_EQ(p[2] & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(p[3] & 0xFFFFFF, 0x040506u);
  SelectObject(dc, old);
  DeleteDC(dc);
  BITMAP info{};
  ASSERT_TRUE(GetObject(bm, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmWidthBytes, 12);
  DeleteObject(bm);

  for (SIZE bad : {SIZE{0, 1}, SIZE{1, 0}, SIZE{-2, 2}, SIZE{2, -2}}) {
    p = reinterpret_cast<uint32_t*>(&bad);
    EXPECT_EQ(NvGdiCreateDib32(bad.cx, bad.cy, &p), nullptr);
    EXPECT_EQ(p, nullptr);
  }
}

TEST(GdiBitmaps, BottomUpSectionStoresTheBottomRowFirst) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 3;
  bmi.bmiHeader.biHeight = 2;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  SetPixel(dc, 0, 1, kRed);  // bottom-left
  EXPECT_EQ(static_cast<uint32_t*>(p)[0], 0x00FF0000u);
  static_cast<uint32_t*>(p)[5] = 0x000000FF;  // top-right, written directly
  EXPECT_EQ(GetPixel(dc, 2, 0), kBlue);
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, p);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(GdiBitmaps, PalettisedSectionKeepsItsFormat) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD pal[16];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = 4;
  bi.h.biHeight = -2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 4;
  bi.pal[0] = RGBQUAD{0, 0, 0, 0};
  bi.pal[1] = RGBQUAD{0, 0, 255, 0};      // red
  bi.pal[2] = RGBQUAD{128, 128, 128, 0};  // grey
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  BITMAP b{};
  GetObject(bm, sizeof b, &b);
  EXPECT_EQ(b.bmBitsPixel, 4);
  EXPECT_EQ(b.bmWidthBytes, 4);
  auto* bytes = static_cast<uint8_t*>(p);
  bytes[0] = 0x12;  // red, grey
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(128, 128, 128));
  RECT r{0, 1, 2, 2};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &r, red);
  EXPECT_EQ(bytes[4], 0x11);  // drawing writes palette indexes back
  // A colour the table lacks is stored as the nearest entry, and reads back as that entry.
  SetPixel(dc, 3, 1, RGB(120, 130, 125));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(128, 128, 128));
  EXPECT_EQ(bytes[5] & 0x0F, 2);
  // Bits written directly after drawing are what the next drawing call sees.
  bytes[0] = 0x21;
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 1, 0), kRed);
  DeleteObject(red);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(GdiBitmaps, DIBitsRoundTrip) {
  Canvas c(3, 2);
  SetPixel(c.dc, 0, 0, kRed);
  SetPixel(c.dc, 2, 1, kBlue);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Asking with a zero bit count reports the bitmap's format.
  ASSERT_TRUE(GetDIBits(c.dc, c.bmp, 0, 0, nullptr, &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(bmi.bmiHeader.biWidth, 3);
  EXPECT_EQ(bmi.bmiHeader.biBitCount, 32);
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> buf(2 * 12, 0xEE);
  ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, buf.data(), &bmi, DIB_RGB_COLORS), 2);
  // Bottom-up rows of 12 bytes (9 padded to 12): the first row is the bottom one.
  EXPECT_EQ(buf[6], 255);  // blue byte of pixel (2, 1)
  EXPECT_EQ(buf[12 + 2], 255);  // red byte of pixel (0, 0)
  Canvas d(3, 2, kBlack);
  ASSERT_EQ(SetDIBits(d.dc, d.bmp, 0, 2, buf.data(), &bmi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(d.at(0, 0), kRed);
  EXPECT_EQ(d.at(2, 1), kBlue);
  EXPECT_EQ(d.at(1, 1), kWhite);
}

TEST(GdiBitmaps, BadSizesAndFormatsAreRefused) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 4;
  bmi.bmiHeader.biHeight = 4;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 7;
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
  EXPECT_EQ(p, nullptr);
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biWidth = -4;
  EXPECT_EQ(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
  bmi.bmiHeader.biWidth = 1 << 20;
  bmi.bmiHeader.biHeight = 1 << 20;
  EXPECT_EQ(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
}

}  // namespace
