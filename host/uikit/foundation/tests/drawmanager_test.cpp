// The draw manager: colour arithmetic worked out from its formulas, and the
// pixels of gradients, rings, highlighted, greyed and shadowed areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kittesting.h"

namespace {

using DM = CKitDrawManager;
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST(DrawManagerColours, ScalingAndMixing) {
  struct Case {
    const char* what;
    COLORREF got, expect;
  } cases[] = {
      {"percent caps at 255", DM::ScaleColorByPercent(0x808080, 250), 0xFFFFFF},
      {"percent scales down", DM::ScaleColorByPercent(RGB(200, 100, 10), 50), RGB(100, 50, 5)},
      {"black lightened", DM::ScaleColorChannels(kBlack, 1.2, 1.2, 1.2), 0x333333},
      {"black darkened stays", DM::ScaleColorChannels(kBlack, 0.8, 0.8, 0.8), kBlack},
      // Each channel by its own factor: trunc(c * f + 0.5), above 254 -> 255.
      {"per channel", DM::ScaleColorChannels(RGB(100, 200, 250), 0.5, 1.1, 1.02),
       RGB(50, static_cast<int>(200 * 1.1 + 0.5), 255)},
      {"mix 25", DM::MixColors(kWhite, kBlack, 25), 0x3F3F3F},
      {"mix 100", DM::MixColors(RGB(1, 2, 3), RGB(9, 9, 9), 100), RGB(1, 2, 3)},
      {"blend no weights", DM::BlendColorsHSV(RGB(10, 20, 30), RGB(40, 50, 60), 1.4, 0, 0), 0},
      {"hls red", DM::HLSToRGB(0, 0.5, 1), 0x0000FF},
      {"hls grey", DM::HLSToRGB(0.3, 0.5, 0), RGB(127, 127, 127)},
      {"hls degrees green", DM::HLSToRGBDegrees(120, 0.5, 1), RGB(0, 255, 0)},
      {"hsv blue", DM::HSVToRGB(240, 1, 1), RGB(0, 0, 255)},
      {"hsv grey", DM::HSVToRGB(77, 0, 0.5), RGB(128, 128, 128)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect) << c.what;
  EXPECT_EQ(DM::ScaleChannel(0, 1.5), static_cast<int>(0.5 * 255 + 0.5));
  EXPECT_EQ(DM::ScaleChannel(250, 1.02), 255);  // 255.5 -> 255
  EXPECT_EQ(DM::ScaleChannel(249, 1.02), 254);  // 254.48 -> 254 stays
}

TEST(DrawManagerColours, ColourSpaceConversions) {
  double H, S, L, V;
  DM::RGBToHLS(RGB(90, 90, 90), &H, &S, &L);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 0);
  EXPECT_DOUBLE_EQ(L, 90 / 255.0);
  DM::RGBToHSV(RGB(90, 90, 90), &H, &S, &V);
  EXPECT_EQ(H, 60);
  DM::RGBToHSV(kBlack, &H, &S, &V);
  EXPECT_EQ(H, -1);
  EXPECT_EQ(S, 0);

  // Round trips over a spread of colours: HLS exactly up to truncation, HSV to the nearest value.
  for (int r = 0; r < 256; r += 51)
    for (int g = 5; g < 256; g += 50)
      for (int b = 10; b < 256; b += 49) {
        COLORREF c = RGB(r, g, b);
        DM::RGBToHLS(c, &H, &S, &L);
        EXPECT_GE(H, 0);
        EXPECT_LT(H, 1);
        COLORREF back = DM::HLSToRGB(H, L, S);
        EXPECT_LE(std::abs(GetRValue(back) - r), 1) << std::hex << c;
        EXPECT_LE(std::abs(GetGValue(back) - g), 1) << std::hex << c;
        EXPECT_LE(std::abs(GetBValue(back) - b), 1) << std::hex << c;
        DM::RGBToHSV(c, &H, &S, &V);
        EXPECT_EQ(DM::HSVToRGB(H, S, V), c) << std::hex << c;
      }

  // BlendColorsHSV keeps the mix's hue and color2's value.
  COLORREF c1 = RGB(200, 40, 40), c2 = RGB(40, 40, 200);
  COLORREF mix = RGB((200 + 3 * 40) / 4, 40, (40 + 3 * 200) / 4);
  double Hm, Sm, Vm, H2, S2, V2;
  DM::RGBToHSV(mix, &Hm, &Sm, &Vm);
  DM::RGBToHSV(c2, &H2, &S2, &V2);
  EXPECT_EQ(DM::BlendColorsHSV(c1, c2, 1, 1, 3), DM::HSVToRGB(Hm, (Sm + 3 * S2) / 4, V2));
  COLORREF plain = DM::HSVToRGB(Hm, (Sm + 3 * S2) / 4, V2);
  DM::RGBToHLS(plain, &H, &S, &L);
  EXPECT_EQ(DM::BlendColorsHSV(c1, c2, 1.4, 1, 3), DM::HLSToRGB(H, std::min(1.0, 1.4 * L), S));
}

// The colour of band i of a 64-band gradient.
COLORREF band(COLORREF s, COLORREF f, int i) {
  return RGB((GetRValue(s) * (64 - i) + GetRValue(f) * i) / 64, (GetGValue(s) * (64 - i) + GetGValue(f) * i) / 64,
             (GetBValue(s) * (64 - i) + GetBValue(f) * i) / 64);
}

TEST(DrawManagerPixels, HorizontalGradientBandsRunBottomToTop) {
  kit::MemDC dc(10, 100);
  DM dm(dc.cdc());
  dm.FillGradient(CRect(0, 0, 10, 100), kBlack, kWhite, TRUE);
  EXPECT_EQ(dc.Pixel(5, 99), kBlack);
  EXPECT_EQ(dc.Pixel(5, 0), RGB(251, 251, 251));
  // Bands are 1 or 2 rows high and lighten upward; each row is one colour.
  int run = 1;
  for (int y = 98; y >= 0; --y) {
    ASSERT_TRUE(dc.RectIs(CRect(0, y, 10, y + 1), dc.Pixel(0, y))) << y;
    if (dc.Pixel(0, y) == dc.Pixel(0, y + 1)) {
      ++run;
    } else {
      EXPECT_GT(GetRValue(dc.Pixel(0, y)), GetRValue(dc.Pixel(0, y + 1)));
      EXPECT_LE(run, 2) << y;
      run = 1;
    }
  }
  // Same colours: one plain fill.
  dc.recorder().clear();
  dm.FillGradient(CRect(0, 0, 10, 100), RGB(1, 2, 3), RGB(1, 2, 3), TRUE);
  EXPECT_EQ(dc.recorder().size(), 1u);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 10, 100), RGB(1, 2, 3)));
}

TEST(DrawManagerPixels, FlatParts) {
  const COLORREF s = RGB(200, 0, 0), f = RGB(0, 0, 200);
  {
    kit::MemDC dc(100, 4);
    DM(dc.cdc()).FillGradient(CRect(0, 0, 100, 4), s, f, FALSE, 30, 30);
    EXPECT_EQ(dc.FirstMismatch(CRect(0, 0, 30, 4), s), "");
    EXPECT_EQ(dc.FirstMismatch(CRect(79, 0, 100, 4), f), "");  // 30 percent of the 70 left
    // The gradient's 49 pixels leave band 0 empty: band 1 comes first.
    EXPECT_EQ(dc.Pixel(30, 0), band(s, f, 1));
    EXPECT_EQ(dc.Pixel(78, 0), band(s, f, 63));
  }
  {
    // Horizontal: the finish colour on top, the start colour at the bottom.
    kit::MemDC dc(4, 100);
    DM(dc.cdc()).FillGradient(CRect(0, 0, 4, 100), s, f, TRUE, 20, 50);
    EXPECT_EQ(dc.FirstMismatch(CRect(0, 0, 4, 20), f), "");
    EXPECT_EQ(dc.FirstMismatch(CRect(0, 60, 4, 100), s), "");
    EXPECT_EQ(dc.Pixel(0, 59), band(s, f, 1));  // band 0 of a 40-row run is empty
    EXPECT_EQ(dc.Pixel(0, 20), band(s, f, 63));
  }
  {
    // Flats adding up to more than 100: only the flats are drawn.
    kit::MemDC dc(100, 2, RGB(1, 1, 1));
    DM(dc.cdc()).FillGradient(CRect(0, 0, 100, 2), s, f, FALSE, 60, 60);
    EXPECT_EQ(dc.FirstMismatch(CRect(0, 0, 60, 2), s), "");
    EXPECT_EQ(dc.FirstMismatch(CRect(60, 0, 76, 2), RGB(1, 1, 1)), "");
    EXPECT_EQ(dc.FirstMismatch(CRect(76, 0, 100, 2), f), "");
  }
}

bool samePixels(kit::MemDC& a, kit::MemDC& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(DrawManagerPixels, StraightAnglesEqualThePlainGradient) {
  const COLORREF s = RGB(250, 120, 10), f = RGB(10, 60, 240);
  const CRect r(3, 2, 67, 50);
  struct Case {
    int angle;
    COLORREF from, to;
    BOOL horz;
  } cases[] = {{0, s, f, FALSE}, {360, s, f, FALSE}, {90, s, f, TRUE}, {180, f, s, FALSE}, {270, f, s, TRUE}};
  for (const auto& c : cases) {
    kit::MemDC a(70, 52), b(70, 52);
    EXPECT_TRUE(DM(a.cdc()).FillGradientByAngle(r, s, f, c.angle));
    DM(b.cdc()).FillGradient(r, c.from, c.to, c.horz);
    EXPECT_TRUE(samePixels(a, b)) << c.angle;
  }
}

TEST(DrawManagerPixels, SlantedAngleGradient) {
  const COLORREF s = kBlack, f = kWhite;
  kit::MemDC dc(64, 64, RGB(1, 2, 3));
  ASSERT_TRUE(DM(dc.cdc()).FillGradientByAngle(CRect(0, 0, 64, 64), s, f, 45));
  // No pixel is left unpainted, colours lighten to the right along every row,
  // and the bands lean: the same colour sits further left lower down.
  for (int y = 0; y < 64; ++y)
    for (int x = 1; x < 64; ++x) {
      ASSERT_NE(dc.Pixel(x, y), RGB(1, 2, 3)) << x << "," << y;
      ASSERT_GE(GetRValue(dc.Pixel(x, y)), GetRValue(dc.Pixel(x - 1, y))) << x << "," << y;
    }
  EXPECT_GT(GetRValue(dc.Pixel(20, 60)), GetRValue(dc.Pixel(20, 2)));
}

// The gradients as they were drawn band by band, one platform fill per band,
// as the reference for the fills made in one call.
void bandByBandGradient(HDC dc, CRect rect, COLORREF s, COLORREF f, BOOL horz, int p1, int p2) {
  auto fill = [dc](const CRect& r, COLORREF c) {
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
  };
  if (s == f) return fill(rect, s);
  if (p1 > 0 && p1 <= 100) {
    CRect flat = rect;
    if (horz) {
      flat.bottom = flat.top + flat.Height() * p1 / 100;
      rect.top = flat.bottom;
    } else {
      flat.right = flat.left + flat.Width() * p1 / 100;
      rect.left = flat.right;
    }
    fill(flat, horz ? f : s);
  }
  if (p2 > 0 && p2 <= 100) {
    CRect flat = rect;
    if (horz) {
      flat.top = flat.bottom - flat.Height() * p2 / 100;
      rect.bottom = flat.top;
    } else {
      flat.left = flat.right - flat.Width() * p2 / 100;
      rect.right = flat.left;
    }
    fill(flat, horz ? s : f);
  }
  if (p1 + p2 > 100) return;
  const int w = rect.Width(), h = rect.Height();
  for (int i = 0; i < 64; ++i) {
    CRect part = horz ? CRect(rect.left, rect.bottom - (((i + 1) * h) >> 6), rect.right, rect.bottom - ((i * h) >> 6))
                      : CRect(rect.left + ((i * w) >> 6), rect.top, rect.left + (((i + 1) * w) >> 6), rect.bottom);
    if (part.Width() > 0 && part.Height() > 0) fill(part, band(s, f, i));
  }
}

void bandByBandSlanted(HDC dc, const CRect& rect, COLORREF s, COLORREF f, int angle) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  uint32_t* bits = nullptr;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP dib = NvGdiCreateDib32(w, h, &bits);
  HGDIOBJ oldBitmap = ::SelectObject(mem, dib);
  HGDIOBJ oldPen = ::SelectObject(mem, ::GetStockObject(NULL_PEN));
  const double a = (angle + 180) * 3.1415926 / 180;
  const int dx = static_cast<int>(h * std::cos(a));
  const int run = w + std::abs(dx), x0 = dx < 1 ? 0 : -dx;
  for (int i = 0; i < 64; ++i) {
    const int x1 = x0 + ((i * run) >> 6), x2 = x0 + (((i + 1) * run) >> 6);
    if (x1 == x2) continue;
    HBRUSH br = ::CreateSolidBrush(band(s, f, i));
    HGDIOBJ oldBrush = ::SelectObject(mem, br);
    POINT pts[4] = {{x1, 0}, {x2, 0}, {x2 + dx, h}, {x1 + dx, h}};
    ::Polygon(mem, pts, 4);
    ::SelectObject(mem, oldBrush);
    ::DeleteObject(br);
  }
  ::SelectObject(mem, oldPen);
  ::BitBlt(dc, rect.left, rect.top, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBitmap);
  ::DeleteObject(dib);
  ::DeleteDC(mem);
}

// Gradients filled in one call give the pixels of the band-by-band drawing,
// over rectangles (tiny, thin, empty, reversed, partly outside), directions,
// flat parts, angles and colours, through clips and a moved origin.
TEST(DrawManagerPixels, GradientsInOneCallMatchTheBandByBandDrawing) {
  const CRect rects[] = {{3, 2, 67, 50}, {0, 0, 1, 1}, {5, 5, 8, 60}, {10, 10, 10, 30}, {40, 30, 20, 10}, {-20, -5, 90, 20}, {2, 40, 70, 43}};
  const struct {
    COLORREF s, f;
  } colours[] = {{RGB(250, 120, 10), RGB(10, 60, 240)}, {kBlack, kWhite}, {RGB(7, 7, 7), RGB(8, 9, 7)}, {0xFFBFBF, 0xFFFFFF}};
  const struct {
    int p1, p2;
  } flats[] = {{0, 0}, {25, 0}, {30, 30}, {0, 50}, {60, 60}, {100, 0}, {-5, 120}};
  const int angles[] = {45, 30, 135, 200, 315, 89};
  struct Clip {
    const char* name;
    int kind;  // 0 none, 1 a rectangle, 2 an ellipse
    POINT origin;
  } clips[] = {{"none", 0, {0, 0}}, {"rectangle", 1, {0, 0}}, {"ellipse", 2, {0, 0}}, {"origin", 2, {-3, 4}}};
  auto prepare = [](kit::MemDC& dc, const Clip& c) {
    ::SetViewportOrgEx(dc.hdc(), c.origin.x, c.origin.y, nullptr);
    if (c.kind == 1) ::IntersectClipRect(dc.hdc(), 6, 4, 50, 45);
    if (c.kind == 2) {
      HRGN e = ::CreateEllipticRgn(0, 0, 70, 52);
      ::SelectClipRgn(dc.hdc(), e);
      ::DeleteObject(e);
    }
  };
  for (const Clip& clip : clips)
    for (const CRect& r : rects)
      for (const auto& c : colours) {
        for (BOOL horz : {FALSE, TRUE})
          for (const auto& fl : flats) {
            kit::MemDC a(70, 52, RGB(1, 2, 3)), b(70, 52, RGB(1, 2, 3));
            prepare(a, clip);
            prepare(b, clip);
            DM(a.cdc()).FillGradient(r, c.s, c.f, horz, fl.p1, fl.p2);
            bandByBandGradient(b.hdc(), r, c.s, c.f, horz, fl.p1, fl.p2);
            ASSERT_TRUE(samePixels(a, b)) << clip.name << " " << r.left << "," << r.top << "," << r.right << ","
                                          << r.bottom << " horz " << horz << " flats " << fl.p1 << "/" << fl.p2;
          }
        for (int angle : angles) {
          kit::MemDC a(70, 52, RGB(1, 2, 3)), b(70, 52, RGB(1, 2, 3));
          prepare(a, clip);
          prepare(b, clip);
          ASSERT_TRUE(DM(a.cdc()).FillGradientByAngle(r, c.s, c.f, angle));
          bandByBandSlanted(b.hdc(), r, c.s, c.f, angle);
          ASSERT_TRUE(samePixels(a, b)) << clip.name << " " << r.left << "," << r.top << "," << r.right << ","
                                        << r.bottom << " angle " << angle;
        }
      }
}

TEST(DrawManagerPixels, RingGradient) {
  const COLORREF face = RGB(0, 128, 0), border = RGB(200, 0, 200), outside = RGB(5, 5, 5);
  kit::MemDC dc(41, 41, outside);
  ASSERT_TRUE(DM(dc.cdc()).FillRingGradient(CRect(0, 0, 41, 41), kBlack, kWhite, border, 0, 3, face));
  EXPECT_EQ(dc.Pixel(20, 20), face);
  EXPECT_EQ(dc.Pixel(0, 0), outside);    // corners lie outside the ring
  EXPECT_EQ(dc.Pixel(40, 19), border);   // angle 0 of ring 0, one row up
  // The inner rings run from the start colour at the angle (right) round to
  // the finish colour opposite it and back.
  EXPECT_EQ(dc.Pixel(39, 19), kBlack);
  int lightest = 0, greys = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      COLORREF c = dc.Pixel(x, y);
      if (c == face || c == border || c == outside) continue;
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
      ++greys;
      if (GetRValue(c) > lightest) lightest = GetRValue(c);
      if (GetRValue(c) > 250) {
        EXPECT_LT(x, 20) << "the light end lies opposite the start";
      }
    }
  EXPECT_GE(lightest, 250);
  EXPECT_GT(greys, 2 * 100);  // two inner rings of about 120 pixels each
}

TEST(DrawManagerPixels, HighlightRect) {
  const COLORREF key = RGB(255, 0, 255), nearKey = RGB(250, 4, 251), body = RGB(100, 50, 20);
  auto paint = [&](kit::MemDC& dc) {
    dc.Fill(body);
    SetPixel(dc.hdc(), 1, 1, key);
    SetPixel(dc.hdc(), 2, 1, nearKey);
  };
  const CRect r(0, 0, 8, 4);
  struct Case {
    const char* what;
    int percent, tolerance;
    COLORREF blend;
    COLORREF bodyAfter, nearAfter;
  } cases[] = {
      {"scale 150", 150, 0, kNone, RGB(150, 75, 30), RGB(255, 6, 255)},
      {"scale 150, tolerance 10", 150, 10, kNone, RGB(150, 75, 30), nearKey},
      {"blend 50 to white", 50, 0, kWhite, RGB(178, 153, 138), RGB(253, 130, 253)},
      {"-1 toward highlight", -1, 0, kNone,
       RGB((200 + 255) / 3, (100 + 255) / 3, (40 + 255) / 3), RGB((500 + 255) / 3, (8 + 255) / 3, (502 + 255) / 3)},
  };
  kit::SchemeScope scheme(kit::Scheme::ClassicGrey);
  for (const auto& c : cases) {
    kit::MemDC dc(8, 4);
    paint(dc);
    EXPECT_TRUE(DM(dc.cdc()).HighlightRect(r, c.percent, key, c.tolerance, c.blend)) << c.what;
    EXPECT_EQ(dc.Pixel(5, 2), c.bodyAfter) << c.what;
    EXPECT_EQ(dc.Pixel(1, 1), key) << c.what;
    EXPECT_EQ(dc.Pixel(2, 1), c.nearAfter) << c.what;
  }
  kit::MemDC dc(8, 4);
  paint(dc);
  dc.recorder().clear();
  EXPECT_TRUE(DM(dc.cdc()).HighlightRect(r, 100));
  EXPECT_EQ(dc.recorder().size(), 0u);
  EXPECT_FALSE(DM(dc.cdc()).HighlightRect(r, 120, kNone, 0, kWhite));
  EXPECT_EQ(dc.Pixel(5, 2), body);
}

TEST(DrawManagerPixels, GrayRect) {
  kit::SchemeScope scheme(kit::Scheme::ClassicGrey);
  kit::MemDC dc(6, 3, RGB(255, 0, 0));
  SetPixel(dc.hdc(), 0, 0, RGB(0, 255, 0));
  ASSERT_TRUE(DM(dc.cdc()).GrayRect(CRect(0, 0, 6, 3), -1, RGB(0, 255, 0), kWhite));
  EXPECT_EQ(dc.Pixel(3, 1), RGB(191, 191, 191));  // grey of red 127, then half-way to white
  EXPECT_EQ(dc.Pixel(0, 0), RGB(0, 255, 0));      // the transparent colour stays
  // A percentage scales the grey; no disabled colour means the highlight colour.
  kit::MemDC dc2(2, 2, RGB(0, 0, 255));
  ASSERT_TRUE(DM(dc2.cdc()).GrayRect(CRect(0, 0, 2, 2), 50));
  EXPECT_EQ(dc2.Pixel(1, 1), RGB(64, 64, 64));
  kit::MemDC dc3(2, 2, RGB(0, 0, 255));
  ASSERT_TRUE(DM(dc3.cdc()).GrayRect(CRect(0, 0, 2, 2)));
  EXPECT_EQ(dc3.Pixel(1, 1), RGB(127 + (255 - 127) / 2, 191, 191));
}

TEST(DrawManagerPixels, EightBitDisplaysGetTheDither) {
  kit::SchemeScope scheme(kit::Scheme::EightBit);
  for (int which = 0; which < 2; ++which) {
    kit::MemDC dc(8, 8, RGB(9, 9, 9));
    DM dm(dc.cdc());
    EXPECT_TRUE(which ? dm.GrayRect(CRect(0, 0, 8, 8), -1) : dm.HighlightRect(CRect(0, 0, 8, 8), 150));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(dc.Pixel(x, y), (x + y) % 2 ? dc.Pixel(1, 0) : dc.Pixel(0, 0)) << which;
    std::vector<COLORREF> two = {dc.Pixel(0, 0), dc.Pixel(1, 0)};
    std::sort(two.begin(), two.end());
    std::vector<COLORREF> expect = {globalData.clrBtnFace, GetSysColor(COLOR_BTNHIGHLIGHT)};
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(two, expect);
  }
}

TEST(DrawManagerPixels, ShadowReplayEqualsOneCall) {
  const CRect menu(10, 10, 60, 50);
  kit::MemDC once(80, 70, RGB(200, 200, 200)), twice(80, 70, RGB(200, 200, 200));
  ASSERT_TRUE(DM(once.cdc()).DrawShadow(menu, 6, 100, 70));
  CBitmap bottom, right;
  DM dm(twice.cdc());
  ASSERT_TRUE(dm.DrawShadow(menu, 6, 100, 70, &bottom, &right));
  ASSERT_NE(bottom.GetSafeHandle(), nullptr);
  ASSERT_NE(right.GetSafeHandle(), nullptr);
  ASSERT_TRUE(dm.DrawShadow(menu, 6, 100, 70, &bottom, &right));
  EXPECT_TRUE(samePixels(once, twice));
  // The shadow darkens to the right and below; of the menu only its last row
  // takes part (the shadow's rows sit one above their positions).
  EXPECT_LT(GetRValue(once.Pixel(62, 30)), 200);
  EXPECT_LT(GetRValue(once.Pixel(30, 52)), 200);
  EXPECT_EQ(once.FirstMismatch(CRect(10, 10, 60, 49), RGB(200, 200, 200)), "");
  EXPECT_EQ(once.FirstMismatch(CRect(0, 0, 80, 10), RGB(200, 200, 200)), "");
}

TEST(DrawManagerPixels, ShadowToTheLeftMirrorsTheRightOne) {
  kit::MemDC right(80, 70, RGB(200, 200, 200)), left(80, 70, RGB(200, 200, 200));
  ASSERT_TRUE(DM(right.cdc()).DrawShadow(CRect(10, 10, 60, 50), 5, 100, 75, nullptr, nullptr, RGB(0, 0, 255)));
  ASSERT_TRUE(DM(left.cdc()).DrawShadow(CRect(20, 10, 70, 50), 5, 100, 75, nullptr, nullptr, RGB(0, 0, 255), FALSE));
  // Column x of the right shadow (at 10 + x) is column 70 - x of the left one.
  for (int y = 0; y < 70; ++y)
    for (int x = 40; x < 57; ++x) ASSERT_EQ(right.Pixel(10 + x, y), left.Pixel(70 - x, y)) << x << "," << y;
  EXPECT_EQ(left.FirstMismatch(CRect(21, 0, 70, 49), RGB(200, 200, 200)), "");
  EXPECT_LT(GetRValue(left.Pixel(17, 30)), 200);
  EXPECT_GT(GetBValue(left.Pixel(17, 30)), GetRValue(left.Pixel(17, 30)));  // tinted by the base colour
}

// Shadows of many shapes on a patterned background, against the shading
// rule worked on a copy of the whole area: each of the depth's steps darkens
// four runs of pixels (the shadow's rows one above their positions), the
// outer ones to the first brightness, the inner ones further, optionally
// mixed a quarter with a base colour. Nothing else changes.
TEST(DrawManagerPixels, ShadowMatchesTheShadingRuleAndTouchesNothingElse) {
  struct Case {
    CRect rect;
    int depth, minBright, maxBright;
    COLORREF base;
    BOOL right;
  } cases[] = {
      {CRect(10, 8, 60, 40), 4, 100, 80, kNone, TRUE},    // the chart legend's
      {CRect(10, 8, 60, 40), 6, 100, 70, kNone, TRUE},    // a menu's
      {CRect(20, 8, 70, 40), 5, 100, 75, RGB(0, 0, 255), FALSE},
      {CRect(10, 8, 13, 40), 6, 100, 75, kNone, TRUE},    // narrower than deep
      {CRect(10, 8, 60, 9), 4, 100, 80, RGB(9, 99, 199), TRUE},  // one row high
      {CRect(10, 8, 60, 11), 5, 100, 60, kNone, FALSE},   // lower than deep
      {CRect(70, 50, 90, 70), 4, 100, 80, kNone, TRUE},   // running off the bitmap
  };
  auto pattern = [](int x, int y) { return RGB((x * 37 + y * 11) & 0xFF, (x * 5 + y * 23) & 0xFF, (x * y) & 0xFF); };
  for (const Case& c : cases) {
    kit::MemDC dc(80, 60);
    std::vector<COLORREF> expect;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        ::SetPixel(dc.hdc(), x, y, pattern(x, y));
        expect.push_back(pattern(x, y));
      }
    const int d = c.depth, w = c.rect.Width(), h = c.rect.Height(), W = w + d;
    const int left = c.right ? c.rect.left : c.rect.left - d, step = (c.maxBright - c.minBright) / d;
    auto shade = [&](int x, int y, int p) {
      const int col = c.right ? x : W - x, row = y - 1;
      if (col < 0 || row < 0 || col >= W || row >= h + d) return;
      const int px = left + col, py = c.rect.top + row;
      if (px < 0 || py < 0 || px >= 80 || py >= 60) return;
      COLORREF& at = expect[static_cast<size_t>(py * 80 + px)];
      int ch[3] = {GetRValue(at), GetGValue(at), GetBValue(at)};
      const int base[3] = {GetRValue(c.base), GetGValue(c.base), GetBValue(c.base)};
      for (int i = 0; i < 3; ++i) {
        ch[i] = std::min(255, ch[i] * p / 100);
        if (c.base != kNone) ch[i] = std::min(255, (3 * ch[i] + base[i]) / 4);
      }
      at = RGB(ch[0], ch[1], ch[2]);
    };
    for (int i = 0; i < d; ++i) {
      const int outer = c.maxBright - (d - i) * step, inner = c.maxBright - i * step;
      for (int y = h; y <= h + d - i - 1; ++y) shade(i + d, y, outer);
      for (int x = 2 * d - i; x <= w + i - 1; ++x) shade(x, h + i, inner);
      for (int y = 2 * d - i; y <= h + i; ++y) shade(w + i, y, inner);
      for (int x = w; x <= w + d - i - 1; ++x) shade(x, i + d, outer);
    }
    ASSERT_TRUE(DM(dc.cdc()).DrawShadow(c.rect, d, c.minBright, c.maxBright, nullptr, nullptr, c.base, c.right));
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        ASSERT_EQ(dc.Pixel(x, y), expect[static_cast<size_t>(y * 80 + x)])
            << x << "," << y << " of the shadow of " << c.rect.left << "," << c.rect.top << " depth " << d;
  }
}

// The effects of a thread share one work image, kept from one effect to the
// next and grown as needed. Effects of many sizes in a row, each over what
// the one before left in the image, draw what each draws on a thread of its
// own, where the image is new.
TEST(DrawManagerPixels, EffectsInARowDrawWhatEachDrawsAlone) {
  const std::function<BOOL(DM&)> effects[] = {
      [](DM& dm) { return dm.HighlightRect(CRect(2, 3, 70, 50), 150); },
      [](DM& dm) { return dm.DrawShadow(CRect(10, 8, 60, 40), 4, 100, 80); },
      [](DM& dm) { return dm.FillGradientByAngle(CRect(5, 5, 78, 58), RGB(255, 191, 191), kWhite, 45); },
      [](DM& dm) { return dm.FillGradientByAngle(CRect(20, 10, 41, 33), kBlack, RGB(0, 0, 255), 135); },
      [](DM& dm) { return dm.GrayRect(CRect(0, 0, 80, 60), 50); },
      [](DM& dm) {
        return dm.FillRingGradient(CRect(10, 10, 50, 40), RGB(255, 0, 0), RGB(0, 255, 0), kNone, 30, 3, RGB(9, 9, 9));
      },
      [](DM& dm) { return dm.DrawShadow(CRect(30, 20, 70, 50), 6, 100, 70, nullptr, nullptr, RGB(0, 0, 255), FALSE); },
      [](DM& dm) { return dm.HighlightRect(CRect(40, 30, 44, 33), -1); },
  };
  auto draw = [](const std::function<BOOL(DM&)>& effect) {
    kit::MemDC dc(80, 60);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        ::SetPixel(dc.hdc(), x, y, RGB((x * 37 + y * 11) & 0xFF, (x * 5 + y * 23) & 0xFF, (x * y) & 0xFF));
    DM dm(dc.cdc());
    EXPECT_TRUE(effect(dm));
    return dc.Pixels();
  };
  for (size_t i = 0; i < std::size(effects); ++i) {
    const std::vector<COLORREF> inARow = draw(effects[i]);
    std::vector<COLORREF> alone;
    std::thread([&] { alone = draw(effects[i]); }).join();
    EXPECT_TRUE(inARow == alone) << "effect " << i;
  }
}

TEST(DrawManagerPixels, FailedOffScreenImageLeavesNoMarks) {
  kit::SchemeScope scheme(kit::Scheme::ClassicGrey);
  kit::MemDC dc(20, 20, RGB(7, 7, 7));
  DM dm(dc.cdc());
  const CRect huge(0, 0, 30000, 30000);  // larger than any bitmap the platform makes
  EXPECT_FALSE(dm.HighlightRect(huge, 150));
  EXPECT_FALSE(dm.GrayRect(huge, 50));
  EXPECT_FALSE(dm.FillGradientByAngle(huge, kBlack, kWhite, 45));
  EXPECT_FALSE(dm.FillRingGradient(huge, kBlack, kWhite, kNone, 0, 2));
  EXPECT_FALSE(dm.DrawShadow(huge, 4, 100, 80));
  EXPECT_EQ(dc.recorder().size(), 0u);
  EXPECT_EQ(dc.FirstMismatch(CRect(0, 0, 20, 20), RGB(7, 7, 7)), "");
}

}  // namespace
