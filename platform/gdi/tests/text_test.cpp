// Text: metrics consistency, DrawText layout, prefixes, ellipses, rotated text and symbols.
// No test assumes a particular pixel size of a face; every expectation is derived from the
// metrics the engine reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gdi_test_support.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

HFONT makeFont(LONG height, const char* face = "Tahoma", LONG weight = FW_NORMAL, LONG escapement = 0) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

SIZE extent(HDC dc, const char* s) {
  SIZE sz{};
  GetTextExtentPoint32(dc, s, static_cast<int>(std::strlen(s)), &sz);
  return sz;
}

// The text is drawn black, anti-aliased: anything not white is ink.
TEST(GdiText, MetricsAreConsistent) {
  Canvas c(10, 10);
  for (LONG h : {-11L, -13L, -20L, 16L, 24L}) {
    Use f(c.dc, makeFont(h));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << h;
    if (h > 0) EXPECT_EQ(tm.tmHeight, h);  // a positive height asks for the cell
    else EXPECT_GE(tm.tmHeight, -h);      // a negative one for the em, the cell is larger
    EXPECT_EQ(tm.tmInternalLeading, h < 0 ? tm.tmHeight + h : tm.tmInternalLeading);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // the bit means variable pitch
    // The extent of a string is the sum of its characters' widths.
    const char* s = "Hello, World";
    SIZE sz = extent(c.dc, s);
    int widths[128];
    ASSERT_TRUE(GetCharWidth32(c.dc, 0, 127, widths));
    int sum = 0;
    for (const char* p = s; *p; ++p) sum += widths[static_cast<int>(*p)];
    EXPECT_EQ(sz.cx, sum);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    int fit = 0;
    int dx[32];
    SIZE ex{};
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, s, 12, widths['H'] + widths['e'], &fit, dx, &ex));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[11], sz.cx);
  }
  // Bold is wider; a fixed-pitch face gives every character one width.
  SIZE regular, bold;
  {
    Use f(c.dc, makeFont(-13));
    regular = extent(c.dc, "Bold text");
  }
  {
    Use f(c.dc, makeFont(-13, "Tahoma", FW_BOLD));
    bold = extent(c.dc, "Bold text");
  }
  EXPECT_GT(bold.cx, regular.cx);
  Use mono(c.dc, makeFont(-13, "Courier New"));
  EXPECT_EQ(extent(c.dc, "iiii").cx, extent(c.dc, "WWWW").cx);
  char face[LF_FACESIZE];
  GetTextFace(c.dc, LF_FACESIZE, face);
  EXPECT_STREQ(face, "Courier New");
}

TEST(GdiText, TextOutAlignmentPlacesTheCell) {
  Canvas c(120, 60);
  Use f(c.dc, makeFont(-16));
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  SIZE sz = extent(c.dc, "HHH");
  SetBkMode(c.dc, TRANSPARENT);
  TextOut(c.dc, 10, 10, "HHH", 3);
  RECT ink = c.inkBox();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + sz.cx);
  EXPECT_GE(ink.top, 10);
  // Capitals sit on the baseline, an ascent below the top.
  EXPECT_NEAR(ink.bottom, 10 + tm.tmAscent, 1);
  c.clear(kWhite);
  SetTextAlign(c.dc, TA_RIGHT | TA_BASELINE);
  TextOut(c.dc, 100, 40, "HHH", 3);
  ink = c.inkBox();
  EXPECT_LE(ink.right, 100);
  EXPECT_GE(ink.left, 100 - sz.cx);
  EXPECT_NEAR(ink.bottom, 40, 1);
  // An opaque background fills exactly the text cell.
  c.clear(kWhite);
  SetTextAlign(c.dc, TA_LEFT | TA_TOP);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  TextOut(c.dc, 5, 5, "HHH", 3);
  EXPECT_EQ(c.at(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(c.at(5 + sz.cx - 1, 5 + tm.tmHeight - 1), RGB(0, 0, 255));
  EXPECT_EQ(c.at(5 + sz.cx, 5), kWhite);
  EXPECT_EQ(c.at(5, 5 + tm.tmHeight), kWhite);
  // TA_UPDATECP moves the current position by the extent.
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 3, 3, nullptr);
  TextOut(c.dc, 0, 0, "HHH", 3);
  POINT cur;
  GetCurrentPositionEx(c.dc, &cur);
  EXPECT_EQ(cur.x, 3 + sz.cx);
}

TEST(GdiText, FillSolidRectAndDraw3dRectCorners) {
  // The drawing framework's solid rectangles are opaque ExtTextOut calls; negative sizes are
  // normalised, which gives the 3-D rectangle's corner ownership.
  Canvas c(8, 7);
  auto fillSolid = [&](int x, int y, int cx, int cy, COLORREF clr) {
    SetBkColor(c.dc, clr);
    RECT r{x, y, x + cx, y + cy};
    ExtTextOut(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  };
  const COLORREF tl = RGB(255, 0, 0), br = RGB(0, 0, 255);
  int x = 1, y = 1, cx = 5, cy = 4;
  fillSolid(x, y, cx - 1, 1, tl);
  fillSolid(x, y, 1, cy - 1, tl);
  fillSolid(x + cx, y, -1, cy, br);
  fillSolid(x, y + cy, cx, -1, br);
  EXPECT_EQ(c.map(tl, kWhite), rows({"........", ".####?..", ".#...?..", ".#...?..", ".?????..", "........", "........"}));
  EXPECT_EQ(c.at(5, 1), br);  // top-right belongs to the bottom-right colour
  EXPECT_EQ(c.at(1, 4), br);  // so does bottom-left
}

TEST(GdiText, CalcRectAgreesWithDrawing) {
  struct Case {
    const char* text;
    UINT fmt;
  };
  const Case cases[] = {
      {"Single line", DT_SINGLELINE},
      {"Two\nlines here", 0},
      {"Several words that wrap across the box", DT_WORDBREAK},
      {"Tab\tstop", DT_EXPANDTABS | DT_SINGLELINE},
      {"&Prefix", DT_SINGLELINE},
  };
  for (const auto& tc : cases) {
    Canvas c(200, 150);
    Use f(c.dc, makeFont(-13));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    SetBkMode(c.dc, TRANSPARENT);
    RECT calc{10, 10, 90, 10};
    int h = DrawText(c.dc, tc.text, -1, &calc, tc.fmt | DT_CALCRECT);
    EXPECT_EQ(h, calc.bottom - calc.top) << tc.text;
    EXPECT_EQ(h % tm.tmHeight, 0) << tc.text;
    RECT draw = calc;
    DrawText(c.dc, tc.text, -1, &draw, tc.fmt);
    RECT ink = c.inkBox();
    EXPECT_GE(ink.left, calc.left) << tc.text;
    EXPECT_LE(ink.right, calc.right + 1) << tc.text;
    EXPECT_GE(ink.top, calc.top) << tc.text;
    EXPECT_LE(ink.bottom, calc.bottom) << tc.text;
    // The ink fills most of the rectangle's width and reaches its last line.
    EXPECT_GT(ink.right, calc.right - tm.tmMaxCharWidth) << tc.text;
    EXPECT_GT(ink.bottom, calc.bottom - tm.tmHeight) << tc.text;
  }
}

TEST(GdiText, WordBreakAndLineCounts) {
  Canvas c(10, 10);
  Use f(c.dc, makeFont(-13));
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  int twoWords = extent(c.dc, "aaa bbb").cx;
  RECT r{0, 0, twoWords, 0};
  EXPECT_EQ(DrawText(c.dc, "aaa bbb ccc", -1, &r, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(r.right, twoWords);
  // A box narrower than any word puts every word on its own line and keeps words whole.
  RECT narrow{0, 0, 2, 0};
  EXPECT_EQ(DrawText(c.dc, "aaa bbb ccc", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(narrow.right, extent(c.dc, "aaa").cx);
  // Line ends count; single-line mode ignores them.
  RECT m{0, 0, 100, 0};
  EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc", -1, &m, DT_CALCRECT), 3 * tm.tmHeight);
  RECT s{0, 0, 100, 0};
  EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc", -1, &s, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  RECT e{5, 5, 100, 5};
  EXPECT_EQ(DrawText(c.dc, "", -1, &e, DT_CALCRECT), 0);
  EXPECT_EQ(e.right, 5);
}

TEST(GdiText, VerticalAlignmentReturnsTheOffset) {
  Canvas c(100, 60);
  Use f(c.dc, makeFont(-13));
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  RECT r{0, 0, 100, 60};
  int v = DrawText(c.dc, "Mid", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  EXPECT_EQ(v, (60 - tm.tmHeight) / 2 + tm.tmHeight);
  RECT ink = c.inkBox();
  EXPECT_GE(ink.top, (60 - tm.tmHeight) / 2);
  EXPECT_LE(ink.bottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);
  int mid = (ink.left + ink.right) / 2;
  EXPECT_NEAR(mid, 50, 2);
  c.clear(kWhite);
  EXPECT_EQ(DrawText(c.dc, "Low", -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT), 60);
  ink = c.inkBox();
  EXPECT_LE(ink.right, 100);
  EXPECT_GT(ink.top, 60 - tm.tmHeight - 1);
}

TEST(GdiText, EllipsesFit) {
  Canvas c(200, 40);
  Use f(c.dc, makeFont(-13));
  const int width = 60;
  char buf[64] = "A rather long caption that cannot fit";
  RECT r{10, 0, 10 + width, 20};
  DrawText(c.dc, buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  size_t n = std::strlen(buf);
  ASSERT_GT(n, 3u);
  EXPECT_STREQ(buf + n - 3, "...");
  EXPECT_EQ(std::strncmp(buf, "A rather", 3), 0);
  EXPECT_LE(extent(c.dc, buf).cx, width);
  EXPECT_LE(c.inkBox().right, 10 + width);
  // The path ellipsis keeps the file name and cuts the middle.
  char path[64] = "C:\\Program Files\\Suite\\Tools\\monitor.cfg";
  int nameW = extent(c.dc, "...\\monitor.cfg").cx;
  RECT p{0, 20, nameW + 20, 40};
  DrawText(c.dc, path, -1, &p, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING);
  n = std::strlen(path);
  ASSERT_GT(n, 12u);
  EXPECT_STREQ(path + n - 12, "\\monitor.cfg");
  EXPECT_NE(std::strstr(path, "..."), nullptr);
  EXPECT_LE(extent(c.dc, path).cx, nameW + 20);
  // Text that fits is left alone.
  char fits[16] = "OK";
  RECT q{0, 0, 100, 20};
  DrawText(c.dc, fits, -1, &q, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_STREQ(fits, "OK");
}

// The end ellipsis keeps the longest head (without trailing spaces; cut at a
// space for the word ellipsis) that fits with the dots, at every width.
TEST(GdiText, EllipsisKeepsTheLongestHeadThatFits) {
  Canvas c(400, 20);
  Use f(c.dc, makeFont(-13));
  const std::string text = "1000123:6 event  text of a row";
  const int dots = extent(c.dc, "...").cx;
  for (UINT word : {0u, static_cast<UINT>(DT_WORD_ELLIPSIS)}) {
    for (int width = 0; width <= extent(c.dc, text.c_str()).cx + 2; width += 3) {
      char buf[64];
      std::strcpy(buf, text.c_str());
      RECT r{0, 0, width, 20};
      DrawText(c.dc, buf, -1, &r, DT_SINGLELINE | DT_NOPREFIX | (word ? word : DT_END_ELLIPSIS) | DT_MODIFYSTRING);
      std::string want = text;
      if (extent(c.dc, text.c_str()).cx > width) {
        size_t head = 0;
        for (size_t keep = 0; keep < text.size(); ++keep) {
          size_t h = keep;
          if (word)
            while (h > 0 && text[h - 1] != ' ') --h;
          while (h > 0 && text[h - 1] == ' ') --h;
          if (extent(c.dc, text.substr(0, h).c_str()).cx + dots <= width) head = h;
        }
        want = text.substr(0, head) + "...";
        while (!want.empty() && extent(c.dc, want.c_str()).cx > width) want.pop_back();
      }
      EXPECT_EQ(std::string(buf), want) << "width " << width << (word ? " word" : "");
    }
  }
}

// Coloured text on a coloured ground gives the same pixels whether the clip is
// one rectangle or a region of several, upright and rotated.
TEST(GdiText, GlyphPixelsDoNotDependOnTheClipShape) {
  for (LONG esc : {0L, 900L}) {
    Canvas simple(120, 120, RGB(30, 60, 200)), complex(120, 120, RGB(30, 60, 200));
    for (Canvas* c : {&simple, &complex}) {
      Use f(c->dc, makeFont(-15, "Tahoma", FW_NORMAL, esc));
      SetTextColor(c->dc, RGB(250, 200, 10));
      SetBkMode(c->dc, TRANSPARENT);
      HRGN clip = CreateRectRgn(7, 9, 101, 103);
      if (c == &complex) {
        HRGN extra = CreateRectRgn(110, 110, 115, 115);
        CombineRgn(clip, clip, extra, RGN_OR);
        DeleteObject(extra);
      }
      SelectClipRgn(c->dc, clip);
      DeleteObject(clip);
      RECT r{3, 5, 118, 60};
      if (esc) TextOut(c->dc, 20, 110, "Wavy glyphs 0123", 16);
      else DrawText(c->dc, "Wavy glyphs 0123 that run past the clip", -1, &r, DT_SINGLELINE | DT_NOCLIP);
      RECT cell{40, 70, 90, 90};
      if (!esc) DrawText(c->dc, "cut by the cell", -1, &cell, DT_SINGLELINE);
    }
    int ink = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        ASSERT_EQ(simple.at(x, y), complex.at(x, y)) << x << "," << y << " esc " << esc;
        if (simple.at(x, y) != RGB(30, 60, 200)) ++ink;
      }
    EXPECT_GT(ink, 50) << esc;
  }
}

TEST(GdiText, PrefixUnderlinesTheNextCharacter) {
  Canvas with(80, 30), without(80, 30);
  Use f1(with.dc, makeFont(-16)), f2(without.dc, makeFont(-16));
  TEXTMETRIC tm{};
  GetTextMetrics(with.dc, &tm);
  RECT r{0, 0, 80, 30};
  DrawText(with.dc, "a&Wb", -1, &r, DT_SINGLELINE);
  DrawText(without.dc, "aWb", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  int a = extent(with.dc, "a").cx, w = extent(with.dc, "W").cx;
  // The pictures differ only by the underline: below the baseline, under the W.
  int diff = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (with.at(x, y) != without.at(x, y)) {
        ++diff;
        EXPECT_GE(x, a);
        EXPECT_LT(x, a + w);
        EXPECT_GE(y, tm.tmAscent);
        EXPECT_LT(y, tm.tmHeight);
      }
  EXPECT_GE(diff, w / 2);
  // "&&" is one ampersand; DT_NOPREFIX shows the text as it is.
  RECT cr{0, 0, 200, 0};
  DrawText(with.dc, "R&&D", -1, &cr, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(cr.right, extent(with.dc, "R&D").cx);
  RECT np{0, 0, 200, 0};
  DrawText(with.dc, "R&&D", -1, &np, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(np.right, extent(with.dc, "R&&D").cx);
}

TEST(GdiText, RotatedTextBounds) {
  for (LONG esc : {900L, 2700L}) {
    Canvas c(80, 120);
    Use f(c.dc, makeFont(-16, "Arial", FW_NORMAL, esc));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    SIZE sz = extent(c.dc, "Caption");
    SetBkMode(c.dc, TRANSPARENT);
    const int x = 40, y = 60;
    TextOut(c.dc, x, y, "Caption", 7);
    RECT ink = c.inkBox();
    if (esc == 900) {
      // Upwards from the reference point; the cell lies to its right.
      EXPECT_GE(ink.left, x);
      EXPECT_LE(ink.right, x + tm.tmHeight);
      EXPECT_LE(ink.bottom, y + 1);
      EXPECT_GE(ink.top, y - sz.cx);
    } else {
      // Downwards; the cell lies to the left.
      EXPECT_LE(ink.right, x + 1);
      EXPECT_GE(ink.left, x - tm.tmHeight);
      EXPECT_GE(ink.top, y);
      EXPECT_LE(ink.bottom, y + sz.cx);
    }
    EXPECT_GT(ink.bottom - ink.top, sz.cx - tm.tmMaxCharWidth) << esc;
    EXPECT_LT(ink.right - ink.left, tm.tmHeight + 1) << esc;
  }
}

TEST(GdiText, SymbolGlyphsScaleToTheCell) {
  for (LONG size : {12L, 24L}) {
    Canvas c(40, 40);
    Use f(c.dc, makeFont(-size, "Marlett"));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, size);
    EXPECT_EQ(extent(c.dc, "r").cx, size);
    SetBkMode(c.dc, TRANSPARENT);
    for (char ch : {'0', '1', '2', 'r', '3', '4', '5', '6', 'a', 'h', 'o'}) {
      c.clear(kWhite);
      TextOut(c.dc, 4, 4, &ch, 1);
      RECT ink = c.inkBox();
      EXPECT_LT(ink.left, ink.right) << ch;
      EXPECT_GE(ink.left, 4) << ch;
      EXPECT_GE(ink.top, 4) << ch;
      EXPECT_LE(ink.right, 4 + size) << ch;
      EXPECT_LE(ink.bottom, 4 + size) << ch;
    }
    // The down arrow is wide at the top, the up arrow at the bottom.
    auto rowInk = [&](int y) {
      int n = 0;
      for (int x = 0; x < 40; ++x) n += c.at(x, y) != kWhite;
      return n;
    };
    c.clear(kWhite);
    TextOut(c.dc, 4, 4, "6", 1);
    RECT ink = c.inkBox();
    EXPECT_GT(rowInk(ink.top), rowInk(ink.bottom - 1));
    c.clear(kWhite);
    TextOut(c.dc, 4, 4, "5", 1);
    ink = c.inkBox();
    EXPECT_LT(rowInk(ink.top), rowInk(ink.bottom - 1));
  }
}

TEST(GdiText, ClippedAndOpaqueExtTextOut) {
  Canvas c(60, 30);
  Use f(c.dc, makeFont(-16));
  SetBkColor(c.dc, RGB(0, 255, 0));
  RECT r{5, 5, 20, 25};
  ExtTextOut(c.dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWW", 6, nullptr);
  EXPECT_EQ(c.at(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(c.at(19, 24), RGB(0, 255, 0));
  RECT ink = c.inkBox();
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.right, 20);  // the text is cut at the rectangle
  // Invalid UTF-8 bytes draw as themselves rather than vanishing.
  SIZE bad = extent(c.dc, "\xE9t\xE9");
  EXPECT_GT(bad.cx, extent(c.dc, "t").cx);
}

}  // namespace
