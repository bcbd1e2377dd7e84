// The pixel-effect painter and the colour arithmetic of the framework.
#include "kitdrawmanager.h"

#include <win/assert.h>
#include <win/gdisurface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kitglobals.h"

// Paints pixel effects, gradients, rings and shadows on the device context m_dc, and converts and
// mixes colours for them. Highlighting, greying, slanted gradients, rings and new shadows go
// through a WorkImage: the constructor gets a 32-bit bitmap and fills it as asked, the method
// edits it, and CopyBack puts the result on the target. WorkImage borrows the thread's KeptImage
// when that is free and big enough, and otherwise makes a bitmap of its own, so ok() must be
// checked before any pixel is touched. Straight gradients need no pixel access and are painted
// directly as solid bands. The colour functions at the end keep no state.
IMPLEMENT_DYNAMIC(CKitDrawManager, CObject)

namespace {

// Marks an optional colour as not given. RGB() leaves the top byte zero, so no real colour, white
// included, equals this value.
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
constexpr double kPi = 3.1415926;

// A work pixel: blue in the low byte, then green, red and a reserved byte.
inline uint32_t toPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline int pixR(uint32_t p) { return (p >> 16) & 0xFF; }
inline int pixG(uint32_t p) { return (p >> 8) & 0xFF; }
inline int pixB(uint32_t p) { return p & 0xFF; }
// Each channel is cut to its low 8 bits, not clamped: 256 would become 0. Callers therefore limit
// their results to 255 first.
inline uint32_t makePixel(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

// MulDiv: the product in 64 bits, rounded half away from zero.
int mulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

// The work image of the thread's effects, kept from one effect to the next.
// A live chart repaints its legend's shadow many times a second, and a new
// image each time is a bitmap to allocate, clear and free again for a few
// hundred pixels of shadow. The kept image grows to the largest request up to
// kKeptPixels; a larger one, or one made while the kept image is in use, gets
// an image of its own as before.
constexpr long kKeptPixels = 1L << 18;  // 1 MB

// Owns a memory DC with its bitmap selected and the pointer to the bitmap's pixels; the three are
// created and released together. w is also the row stride of bits, in pixels. Copying is disabled
// because two owners would free the same handles.
struct KeptImage {
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
  bool busy = false;

  KeptImage() = default;
  KeptImage(const KeptImage&) = delete;
  KeptImage& operator=(const KeptImage&) = delete;
  ~KeptImage() { Release(); }

  // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
  // object goes back first. Clearing the members makes a second call harmless.
  void Release() {
    if (old) ::SelectObject(dc, old);
    if (dib) ::DeleteObject(dib);
    if (dc) ::DeleteDC(dc);
    dc = nullptr;
    dib = nullptr;
    old = nullptr;
    bits = nullptr;
    w = h = 0;
  }
  // Marks the image in use when it is (or can be grown to) at least cx x cy.
  bool Take(int cx, int cy) {
    if (busy || static_cast<long>(cx) * cy > kKeptPixels) return false;
    if (cx > w || cy > h) {
      // Each side grows separately, so requests that alternate between wide and tall soon fit
      // without a new bitmap. If the combined size passes the limit, the image takes just the
      // requested size: 1024 x 100 followed by 100 x 1024 would need 1024 x 1024, so it becomes
      // 100 x 1024.
      int gw = std::max(cx, w), gh = std::max(cy, h);
      if (static_cast<long>(gw) * gh > kKeptPixels) gw = cx, gh = cy;
      uint32_t* newBits = nullptr;
      HBITMAP newDib = NvGdiCreateDib32(gw, gh, &newBits);
      if (!newDib) return false;
      HDC newDc = ::CreateCompatibleDC(nullptr);
      if (!newDc) {
        ::DeleteObject(newDib);
        return false;
      }
      // The old image is given up only now that both new objects exist, so a failed allocation
      // above keeps the smaller image usable.
      Release();
      dc = newDc;
      dib = newDib;
      bits = newBits;
      old = ::SelectObject(dc, dib);
      w = gw;
      h = gh;
    }
    busy = true;
    return true;
  }
};
// One per thread, so the busy flag needs no lock. It is freed when the thread ends.
thread_local KeptImage t_kept;

// A private 32-bit copy of a rectangle of the target, top row first. The
// copy's reserved bytes are cleared so colour comparisons see the colour only.
class WorkImage {
 public:
  // What the image holds at first: the target's pixels under the rectangle,
  // black (as a new bitmap), or nothing defined: the caller copies in the
  // parts it reads (CopyIn) and reads nothing else.
  enum class Start { Copy, Black, Parts };

  // Every early return leaves ok_ false, and the destructor then frees whatever had been created
  // by that point.
  WorkImage(CDC& target, const CRect& rect, Start start = Start::Copy) : target_(target), rect_(rect) {
    w_ = rect.Width();
    h_ = rect.Height();
    if (w_ > 0 && h_ > 0 && t_kept.Take(w_, h_)) {
      kept_ = true;
      mem_ = t_kept.dc;
      bits_ = t_kept.bits;
      // The kept bitmap may be wider than this image, so rows are t_kept.w pixels apart, not w_.
      // Pixels right of w_ or below h_ are leftovers of earlier effects.
      stride_ = t_kept.w;
      if (start == Start::Black)
        for (int y = 0; y < h_; ++y) std::fill_n(bits_ + static_cast<long>(y) * stride_, w_, 0u);
    } else {
      mem_ = ::CreateCompatibleDC(target.GetSafeHdc());
      if (!mem_) return;
      dib_ = NvGdiCreateDib32(w_, h_, &bits_);  // a new bitmap starts black
      if (!dib_) return;
      old_ = ::SelectObject(mem_, dib_);
      stride_ = w_;
    }
    if (start == Start::Copy) CopyIn(CRect(0, 0, w_, h_));
    ok_ = true;
  }
  // A borrowed image is only marked free again; its DC and bitmap stay for the next effect. An
  // owned one is taken apart in the order GDI requires.
  ~WorkImage() {
    if (kept_) {
      t_kept.busy = false;
      return;
    }
    if (old_) ::SelectObject(mem_, old_);
    if (dib_) ::DeleteObject(dib_);
    if (mem_) ::DeleteDC(mem_);
  }
  WorkImage(const WorkImage&) = delete;
  WorkImage& operator=(const WorkImage&) = delete;

  bool ok() const { return ok_; }
  int width() const { return w_; }
  int height() const { return h_; }
  HDC dc() const { return mem_; }
  // There is no bounds check: x and y must be inside the image, and callers with computed points
  // test inside() first. Rows are found by stride_, which can exceed the width.
  uint32_t& at(int x, int y) { return bits_[static_cast<long>(y) * stride_ + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  void CopyBack() { CopyBack(CRect(0, 0, w_, h_)); }
  // One part of the image (image coordinates) in from the target, and back.
  void CopyIn(const CRect& part) {
    if (part.IsRectEmpty()) return;
    ::BitBlt(mem_, part.left, part.top, part.Width(), part.Height(), target_.GetSafeHdc(), rect_.left + part.left,
             rect_.top + part.top, SRCCOPY);
    for (int y = part.top; y < part.bottom; ++y) {
      uint32_t* row = &at(part.left, y);
      for (int x = 0, n = part.Width(); x < n; ++x) row[x] &= 0x00FFFFFFu;
    }
  }
  void CopyBack(const CRect& part) {
    if (part.IsRectEmpty()) return;
    ::BitBlt(target_.GetSafeHdc(), rect_.left + part.left, rect_.top + part.top, part.Width(), part.Height(), mem_,
             part.left, part.top, SRCCOPY);
  }

 private:
  CDC& target_;
  CRect rect_;
  int w_ = 0, h_ = 0, stride_ = 0;
  bool kept_ = false;
  HDC mem_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
  bool ok_ = false;
};

void fillSolid(CDC& dc, const CRect& r, COLORREF color) {
  HBRUSH br = ::CreateSolidBrush(color);
  ::FillRect(dc.GetSafeHdc(), &r, br);
  ::DeleteObject(br);
}

// The light pattern that stands in for pixel effects on low-colour displays.
void fillDithered(CDC& dc, const CRect& r) {
  ::FillRect(dc.GetSafeHdc(), &r, static_cast<HBRUSH>(globalData.brLight.GetSafeHandle()));
}

// Colour of band i of 64: start weighted 64 - i and finish weighted i. Band 0 is exactly the start
// colour, while band 63 stops just short of the finish: from 0 to 255 it gives 255 * 63 / 64 =
// 251.
COLORREF bandColor(COLORREF start, COLORREF finish, int i) {
  auto ch = [i](int s, int f) { return (s * (64 - i) + f * i) >> 6; };
  return RGB(ch(GetRValue(start), GetRValue(finish)), ch(GetGValue(start), GetGValue(finish)),
             ch(GetBValue(start), GetBValue(finish)));
}

}  // namespace

// Three modes: -1 mixes in a third of the system highlight colour, a percentage without clrBlend
// scales the brightness, and a percentage with clrBlend moves each pixel that far towards it.
// Pixels matching clrTransparent are left alone. 100 returns at once, even when a blend colour is
// given.
BOOL CKitDrawManager::HighlightRect(CRect rect, int nPercentage, COLORREF clrTransparent, int nTolerance,
                                    COLORREF clrBlend) {
  if (nPercentage == 100 || rect.IsRectEmpty()) return TRUE;
  if (globalData.nBitsPerPixel <= 8) {
    fillDithered(m_dc, rect);
    return TRUE;
  }
  // Blending past 100 percent would overshoot the blend colour, so it is refused before anything
  // is drawn.
  if (clrBlend != kNone && nPercentage > 100) return FALSE;

  WorkImage img(m_dc, rect);
  if (!img.ok()) return FALSE;
  const bool hasTransparent = clrTransparent != kNone;
  const uint32_t transparent = toPixel(clrTransparent);
  const COLORREF hilite = globalData.clrBtnHilite;
  const double factor = nPercentage / 100.0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      uint32_t& p = img.at(x, y);
      if (hasTransparent) {
        // A tolerance below 1 asks for an exact match. Otherwise each channel must differ by less
        // than the tolerance, so 10 accepts differences up to 9.
        bool same = nTolerance < 1 ? p == transparent
                                   : std::abs(pixR(p) - pixR(transparent)) < nTolerance &&
                                         std::abs(pixG(p) - pixG(transparent)) < nTolerance &&
                                         std::abs(pixB(p) - pixB(transparent)) < nTolerance;
        if (same) continue;
      }
      int r = pixR(p), g = pixG(p), b = pixB(p);
      // Two parts pixel to one part highlight: 100 with a highlight of 255 becomes (200 + 255) / 3
      // = 151.
      if (nPercentage == -1) {
        r = (2 * r + GetRValue(hilite)) / 3;
        g = (2 * g + GetGValue(hilite)) / 3;
        b = (2 * b + GetBValue(hilite)) / 3;
      } else if (clrBlend == kNone) {
        r = ScaleChannel(r, factor);
        g = ScaleChannel(g, factor);
        b = ScaleChannel(b, factor);
      } else {
        // mulDiv takes the negative distance when the target channel is darker: from 200 to 100 at
        // 50 percent is 200 - 50 = 150.
        auto blend = [nPercentage](int c, int to) { return std::min(255, c + mulDiv(to - c, nPercentage, 100)); };
        r = blend(r, GetRValue(clrBlend));
        g = blend(g, GetGValue(clrBlend));
        b = blend(b, GetBValue(clrBlend));
      }
      p = makePixel(r, g, b);
    }
  }
  img.CopyBack();
  return TRUE;
}

// Each pixel is reduced to a grey of its own lightness, then either moved halfway to clrDisabled
// (nPercentage -1) or scaled by the percentage. clrDisabled has no effect in the second case.
BOOL CKitDrawManager::GrayRect(CRect rect, int nPercentage, COLORREF clrTransparent, COLORREF clrDisabled) {
  if (rect.IsRectEmpty()) return TRUE;
  if (globalData.nBitsPerPixel <= 8) {
    fillDithered(m_dc, rect);
    return TRUE;
  }
  if (clrDisabled == kNone) clrDisabled = globalData.clrBtnHilite;

  WorkImage img(m_dc, rect);
  if (!img.ok()) return FALSE;
  const bool hasTransparent = clrTransparent != kNone;
  const uint32_t transparent = toPixel(clrTransparent);
  const double factor = nPercentage / 100.0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      uint32_t& p = img.at(x, y);
      if (hasTransparent && p == transparent) continue;
      double H, S, L;
      RGBToHLS(RGB(pixR(p), pixG(p), pixB(p)), &H, &S, &L);
      // Zero saturation makes HLSToRGB ignore the hue and return L in all three channels. Pure red
      // has L = 0.5 and becomes 127; with -1 and a white clrDisabled it ends at 127 + 128 / 2 =
      // 191.
      COLORREF grey = HLSToRGB(H, L, 0);
      int r = GetRValue(grey), g = GetGValue(grey), b = GetBValue(grey);
      if (nPercentage == -1) {
        r = std::min(255, r + (GetRValue(clrDisabled) - r) / 2);
        g = std::min(255, g + (GetGValue(clrDisabled) - g) / 2);
        b = std::min(255, b + (GetBValue(clrDisabled) - b) / 2);
      } else {
        r = ScaleChannel(r, factor);
        g = ScaleChannel(g, factor);
        b = ScaleChannel(b, factor);
      }
      p = makePixel(r, g, b);
    }
  }
  img.CopyBack();
  return TRUE;
}

// With bHorz the bands are stacked from the bottom up, so colorStart is at the bottom and
// colorFinish at the top; otherwise colorStart is at the left. That is why the flat part at the
// top takes colorFinish and the one at the left takes colorStart.
void CKitDrawManager::FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz,
                                   int nStartFlatPercentage, int nEndFlatPercentage) {
  if (colorStart == colorFinish) {
    fillSolid(m_dc, rect, colorStart);
    return;
  }
  if (nStartFlatPercentage > 0 && nStartFlatPercentage <= 100) {
    if (bHorz) {
      CRect flat = rect;
      flat.bottom = flat.top + flat.Height() * nStartFlatPercentage / 100;
      fillSolid(m_dc, flat, colorFinish);
      rect.top = flat.bottom;
    } else {
      CRect flat = rect;
      flat.right = flat.left + flat.Width() * nStartFlatPercentage / 100;
      fillSolid(m_dc, flat, colorStart);
      rect.left = flat.right;
    }
  }
  // rect has already lost the first flat part, so this percentage is taken of what remains: at a
  // height of 200 with 50 and 50, the first part is 100 rows and this one 50.
  if (nEndFlatPercentage > 0 && nEndFlatPercentage <= 100) {
    if (bHorz) {
      CRect flat = rect;
      flat.top = flat.bottom - flat.Height() * nEndFlatPercentage / 100;
      fillSolid(m_dc, flat, colorStart);
      rect.bottom = flat.top;
    } else {
      CRect flat = rect;
      flat.left = flat.right - flat.Width() * nEndFlatPercentage / 100;
      fillSolid(m_dc, flat, colorFinish);
      rect.right = flat.left;
    }
  }
  if (nStartFlatPercentage + nEndFlatPercentage > 100) return;

  const int w = rect.Width(), h = rect.Height();
  // Neighbouring bands compute their common edge with the same expression, so rounding leaves
  // neither gap nor overlap. Below 64 pixels some bands are empty and skipped: at a height of 10,
  // band 6 is the first to get a row (7 * 10 / 64 = 1).
  for (int i = 0; i < 64; ++i) {
    CRect band;
    if (bHorz)
      band = CRect(rect.left, rect.bottom - (((i + 1) * h) >> 6), rect.right, rect.bottom - ((i * h) >> 6));
    else
      band = CRect(rect.left + ((i * w) >> 6), rect.top, rect.left + (((i + 1) * w) >> 6), rect.bottom);
    if (band.Width() <= 0 || band.Height() <= 0) continue;
    fillSolid(m_dc, band, bandColor(colorStart, colorFinish, i));
  }
}

BOOL CKitDrawManager::FillGradientByAngle(CRect rect, COLORREF colorStart, COLORREF colorFinish, int nAngle) {
  if (colorStart == colorFinish) {
    fillSolid(m_dc, rect, colorStart);
    return TRUE;
  }
  // Right angles need no slanted strips and go to FillGradient. 180 and 270 are 0 and 90 with the
  // colours swapped.
  switch (nAngle) {
    case 0:
    case 360: FillGradient(rect, colorStart, colorFinish, FALSE); return TRUE;
    case 90: FillGradient(rect, colorStart, colorFinish, TRUE); return TRUE;
    case 180: FillGradient(rect, colorFinish, colorStart, FALSE); return TRUE;
    case 270: FillGradient(rect, colorFinish, colorStart, TRUE); return TRUE;
    default: break;
  }
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return TRUE;
  WorkImage img(m_dc, rect, WorkImage::Start::Black);
  if (!img.ok()) return FALSE;
  // Without a pen the polygons have no outline, which would otherwise draw a line between the
  // strips.
  HGDIOBJ oldPen = ::SelectObject(img.dc(), ::GetStockObject(NULL_PEN));
  double a = (nAngle + 180) * kPi / 180;
  // dx is how far a strip shifts sideways between the top and the bottom edge. The run is widened
  // by that amount so the strips span both edges. For w = 200, h = 100 and 45 degrees, dx is -70
  // and run 270: the top edge covers 0 to 270 and the bottom one -70 to 200. A positive dx starts
  // the strips at -dx instead.
  int dx = static_cast<int>(h * std::cos(a));
  int run = w + std::abs(dx);
  int x0 = dx < 1 ? 0 : -dx;
  for (int i = 0; i < 64; ++i) {
    int x1 = x0 + ((i * run) >> 6);
    int x2 = x0 + (((i + 1) * run) >> 6);
    if (x1 == x2) continue;
    HBRUSH br = ::CreateSolidBrush(bandColor(colorStart, colorFinish, i));
    HGDIOBJ oldBrush = ::SelectObject(img.dc(), br);
    POINT pts[4] = {{x1, 0}, {x2, 0}, {x2 + dx, h}, {x1 + dx, h}};
    ::Polygon(img.dc(), pts, 4);
    ::SelectObject(img.dc(), oldBrush);
    ::DeleteObject(br);
  }
  ::SelectObject(img.dc(), oldPen);
  // The polygons may reach past the rectangle, but only its own width and height are copied to the
  // target.
  img.CopyBack();
  return TRUE;
}

// Draws nWidth one-pixel rings, each inside the last, into a copy of the target, so pixels no ring
// or face touches keep their look. The colour runs from colorStart at nAngle to colorFinish half a
// turn on, and back again. A border colour replaces the gradient on the outermost ring.
BOOL CKitDrawManager::FillRingGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, COLORREF colorBorder,
                                       int nAngle, int nWidth, COLORREF clrFace) {
  if (rect.IsRectEmpty()) return TRUE;
  WorkImage img(m_dc, rect);
  if (!img.ok()) return FALSE;

  CRect r(0, 0, img.width(), img.height());
  const int xc = (r.left + r.right) / 2, yc = (r.top + r.bottom) / 2;
  const double start = nAngle * kPi / 180, end = start + 6.2831852, step = 2 * kPi / 360;
  // The change per degree is spread over 180 steps, because the gradient reaches its finish after
  // half a turn.
  const double dr = ((GetRValue(colorFinish) + 0.5) - GetRValue(colorStart)) / 360 * 2;
  const double dg = ((GetGValue(colorFinish) + 0.5) - GetGValue(colorStart)) / 360 * 2;
  const double db = ((GetBValue(colorFinish) + 0.5) - GetBValue(colorStart)) / 360 * 2;
  // The clamp is needed at the far end: from 0 to 255, step 180 gives 255.5 + 0.5 = 256, which
  // makePixel would wrap to 0.
  auto channel = [](int s, int index, double d) {
    double v = s + index * d + 0.5;
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
  };
  // Points land one row above their y, as the ring's rows were always counted.
  auto set = [&img](int x, int y, uint32_t px) {
    if (img.inside(x, y - 1)) img.at(x, y - 1) = px;
  };

  for (int k = 0; k < nWidth && !r.IsRectEmpty(); ++k) {
    const int radius = std::min(r.Width(), r.Height()) / 2;
    // The excess of width over height. The ring is a circle of the shorter side, cut in two halves
    // that are moved apart by this amount and joined by straight runs.
    const int e = r.Width() - r.Height();
    // The face goes in once, before the first ring, so the rings lie on top. GDI may batch its
    // drawing, so it is flushed before the loop below writes pixels through the pointer.
    if (k == 0 && clrFace != kNone) {
      HBRUSH br = ::CreateSolidBrush(clrFace);
      HGDIOBJ oldBrush = ::SelectObject(img.dc(), br);
      HGDIOBJ oldPen = ::SelectObject(img.dc(), ::GetStockObject(NULL_PEN));
      if (e == 0) {
        ::Ellipse(img.dc(), r.left, r.top, r.right, r.bottom);
      } else if (e < 0) {
        int d = r.Width();
        ::Ellipse(img.dc(), r.left, r.top, r.right, r.top + d);
        ::Ellipse(img.dc(), r.left, r.bottom - d, r.right, r.bottom);
        CRect mid(r.left, r.top + d / 2, r.right, r.bottom - d / 2);
        ::FillRect(img.dc(), &mid, br);
      } else {
        int d = r.Height();
        ::Ellipse(img.dc(), r.left, r.top, r.left + d, r.bottom);
        ::Ellipse(img.dc(), r.right - d, r.top, r.right, r.bottom);
        CRect mid(r.left + d / 2, r.top, r.right - d / 2, r.bottom);
        ::FillRect(img.dc(), &mid, br);
      }
      ::SelectObject(img.dc(), oldPen);
      ::SelectObject(img.dc(), oldBrush);
      ::DeleteObject(br);
      ::GdiFlush();
    }

    bool havePrev = false;
    int prevX = 0, prevY = 0;
    int n = 0;
    // One step past the full turn brings the last point back to the first and closes the ring.
    for (double t = start; t < end + step; t += step, ++n) {
      uint32_t px;
      if (k == 0 && colorBorder != kNone) {
        px = toPixel(colorBorder);
      } else {
        // Counts up for the first half turn and down for the second, so both halves meet in the
        // same colours: steps 90 and 270 both use index 90.
        int index = t <= (start + end) / 2 ? n : 360 - n;
        px = makePixel(channel(GetRValue(colorStart), index, dr), channel(GetGValue(colorStart), index, dg),
                       channel(GetBValue(colorStart), index, db));
      }
      int x = static_cast<int>(std::cos(t) * radius) + xc;
      int y = static_cast<int>(std::sin(t) * radius) + yc;
      if (e > 0) {
        x += x > xc ? e / 2 : -(e / 2);
        // Two successive points on opposite sides of the centre have been pulled apart, so the row
        // between them is filled to form the straight edge. The tall case does the same along a
        // column.
        if (havePrev && (prevX > xc) != (x > xc))
          for (int xx = std::min(prevX, x); xx < std::max(prevX, x); ++xx) set(xx, y, px);
      } else if (e < 0) {
        int half = -e / 2;
        y += y > yc ? half : -half;
        if (havePrev && (prevY > yc) != (y > yc))
          for (int yy = std::min(prevY, y); yy < std::max(prevY, y); ++yy) set(x, yy, px);
      }
      set(x, y, px);
      havePrev = true;
      prevX = x;
      prevY = y;
    }
    r.DeflateRect(1, 1);
  }
  img.CopyBack();
  return TRUE;
}

// Darkens the target below the rectangle and beside it, to the right or, without bRightShadow, to
// the left. If both bitmaps already hold something, their pixels are put back and nothing is
// computed, so a caller wanting a fresh shadow must pass them without handles. A NULL bitmap is
// allowed and simply not saved.
BOOL CKitDrawManager::DrawShadow(CRect rect, int nDepth, int iMinBrightness, int iMaxBrightness,
                                 CBitmap* pBmpSaveBottom, CBitmap* pBmpSaveRight, COLORREF clrBase,
                                 BOOL bRightShadow) {
  const int d = nDepth;
  if (d == 0 || rect.IsRectEmpty()) return TRUE;
  const int w = rect.Width(), h = rect.Height();
  const int leftX = bRightShadow ? rect.left : rect.left - d;
  const CPoint rightAt = bRightShadow ? CPoint(rect.right, rect.top) : CPoint(rect.left - d, rect.top);
  const CPoint bottomAt = bRightShadow ? CPoint(rect.left, rect.bottom) : CPoint(rect.left - d, rect.bottom);

  if (pBmpSaveBottom && pBmpSaveRight && pBmpSaveBottom->GetSafeHandle() && pBmpSaveRight->GetSafeHandle()) {
    // The shadow was drawn here before: put the saved result back unchanged.
    HDC mem = ::CreateCompatibleDC(m_dc.GetSafeHdc());
    if (!mem) return FALSE;
    HGDIOBJ old = ::SelectObject(mem, pBmpSaveRight->GetSafeHandle());
    ::BitBlt(m_dc.GetSafeHdc(), rightAt.x, rightAt.y, d, h + d, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, pBmpSaveBottom->GetSafeHandle());
    ::BitBlt(m_dc.GetSafeHdc(), bottomAt.x, bottomAt.y, w + d, d, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    return TRUE;
  }

  const int W = w + d, H = h + d;
  WorkImage img(m_dc, CRect(leftX, rect.top, leftX + W, rect.top + H), WorkImage::Start::Parts);
  if (!img.ok()) return FALSE;
  // Only two strips of the image change: the rows from the last one of the
  // rectangle down (the shadow's rows sit one above their positions), and
  // beside the rectangle the columns of the side shadow. Only they go
  // through the image; the rectangle's inside stays where it is.
  const CRect bottom(0, h - 1, W, H);
  // A left shadow needs d + 1 columns: shade mirrors position x to column W - x, so position w
  // falls on column d, the rectangle's own first column.
  const CRect side(bRightShadow ? w : 0, 0, bRightShadow ? W : d + 1, h - 1);
  img.CopyIn(bottom);
  img.CopyIn(side);
  // Brightness change per pixel of depth, in whole percent. With 50 to 100 and a depth of 5 it is
  // 10, so pOuter runs 50, 60, 70, 80, 90 and pInner 100, 90, 80, 70, 60. A range smaller than the
  // depth gives 0, and all runs use iMaxBrightness.
  const int step = (iMaxBrightness - iMinBrightness) / d;
  const bool hasBase = clrBase != kNone;
  const int base[3] = {GetRValue(clrBase), GetGValue(clrBase), GetBValue(clrBase)};

  // Scales the pixel to p percent, then mixes in a quarter of the base colour if there is one: 200
  // at 50 percent is 100, and with a black base (300 + 0) / 4 = 75.
  auto darken = [&](uint32_t px, int p) {
    int c[3] = {pixR(px), pixG(px), pixB(px)};
    for (int i = 0; i < 3; ++i) {
      c[i] = std::min(255, c[i] * p / 100);
      if (hasBase) c[i] = std::min(255, (3 * c[i] + base[i]) / 4);
    }
    return makePixel(c[0], c[1], c[2]);
  };
  // Whether every pixel of r lies in one of the two strips (the side strip
  // ends where the bottom one begins).
  auto inStrips = [&](const CRect& r) {
    auto within = [](const CRect& outer, const CRect& inner) {
      return inner.IsRectEmpty() || (inner.left >= outer.left && inner.right <= outer.right &&
                                     inner.top >= outer.top && inner.bottom <= outer.bottom);
    };
    return within(side, CRect(r.left, r.top, r.right, std::min(r.bottom, bottom.top))) &&
           within(bottom, CRect(r.left, std::max(r.top, bottom.top), r.right, r.bottom));
  };
  // Darkens to p percent the shadow positions x0..x1 by y0..y1 (ends
  // included): a run along one row or column. A position's pixel is in the
  // column mirrored for a left shadow, one row up; those off the image stay.
  auto shade = [&](int x0, int x1, int y0, int y1, int p) {
    const int c0 = std::max(bRightShadow ? x0 : W - x1, 0), c1 = std::min(bRightShadow ? x1 : W - x0, W - 1);
    const int r0 = std::max(y0 - 1, 0), r1 = std::min(y1 - 1, H - 1);
    // Runs turn empty when the rectangle is small against the depth: with w = 4, d = 5 and i = 0
    // the bottom run would go from 10 to 3, and nothing is drawn.
    if (c0 > c1 || r0 > r1) return;
    NV_ASSERT(inStrips(CRect(c0, r0, c1 + 1, r1 + 1)), "a shadow pixel outside its strips");
    for (int row = r0; row <= r1; ++row) {
      uint32_t* px = &img.at(0, row);
      for (int col = c0; col <= c1; ++col) px[col] = darken(px[col], p);
    }
  };

  // Each step of the depth darkens four runs: down the outer edge of the
  // bottom-left corner, along the bottom, up the side and along the top of
  // the side's corner. A pixel two runs reach is darkened twice, in this order.
  for (int i = 0; i < d; ++i) {
    const int pOuter = iMaxBrightness - (d - i) * step;
    const int pInner = iMaxBrightness - i * step;
    shade(i + d, i + d, h, h + d - i - 1, pOuter);
    shade(2 * d - i, w + i - 1, h + i, h + i, pInner);
    shade(w + i, w + i, 2 * d - i, h + i, pInner);
    shade(w, w + d - i - 1, i + d, i + d, pOuter);
  }
  // Only the strips that were copied in may go back; the rest of the image was never filled and
  // would put stray pixels on the target.
  img.CopyBack(bottom);
  img.CopyBack(side);

  // Reads the finished shadow from the target, so it must run after the strips are copied back.
  // Any earlier bitmap is replaced. A failure here does not change the result, since the shadow is
  // already drawn.
  auto save = [this](CBitmap* bmp, int cx, int cy, CPoint from, int copyCx, int copyCy) {
    if (!bmp) return;
    bmp->DeleteObject();
    if (!bmp->CreateCompatibleBitmap(&m_dc, cx, cy)) return;
    HDC mem = ::CreateCompatibleDC(m_dc.GetSafeHdc());
    if (!mem) return;
    HGDIOBJ old = ::SelectObject(mem, bmp->GetSafeHandle());
    ::BitBlt(mem, 0, 0, copyCx, copyCy, m_dc.GetSafeHdc(), from.x, from.y, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  };
  save(pBmpSaveRight, d + 1, h + d, rightAt, d, h + d);
  save(pBmpSaveBottom, w + d, d + 1, bottomAt, w + d, d);
  return TRUE;
}

// Truncates and caps at 255: 200 at 150 percent would be 300 and gives 255. Unlike ScaleChannel,
// it leaves black black.
COLORREF CKitDrawManager::ScaleColorByPercent(COLORREF color, int nPercentage) {
  auto ch = [nPercentage](int c) { return std::min(255, c * nPercentage / 100); };
  return RGB(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

// At a factor of 1.2, 100 becomes 120 and 0 becomes 0.2 * 255 = 51.
int CKitDrawManager::ScaleChannel(int value, double factor) {
  // Black scaled up is lightened by the factor's excess, or it would stay black.
  int v = (value == 0 && factor > 1) ? static_cast<int>((factor - 1) * 255 + 0.5)
                                     : static_cast<int>(value * factor + 0.5);
  return v > 254 ? 255 : v;
}

// The factors apply in the order red, green, blue.
COLORREF CKitDrawManager::ScaleColorChannels(COLORREF color, double fLow, double fMiddle, double fHigh) {
  return RGB(ScaleChannel(GetRValue(color), fLow), ScaleChannel(GetGValue(color), fMiddle),
             ScaleChannel(GetBValue(color), fHigh));
}

// nPercentage is the share of color1: 25 percent of 200 with 100 gives (5000 + 7500) / 100 = 125.
COLORREF CKitDrawManager::MixColors(COLORREF color1, COLORREF color2, int nPercentage) {
  auto ch = [nPercentage](int a, int b) { return (nPercentage * a + (100 - nPercentage) * b) / 100; };
  return RGB(ch(GetRValue(color1), GetRValue(color2)), ch(GetGValue(color1), GetGValue(color2)),
             ch(GetBValue(color1), GetBValue(color2)));
}

// All results lie in 0..1, hue included, and any output pointer may be null. Greys get hue and
// saturation 0. Note the parameter order H, S, L, while HLSToRGB takes H, L, S.
void CKitDrawManager::RGBToHLS(COLORREF rgb, double* H, double* S, double* L) {
  double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, s = 0, h = 0;
  if (mx != mn) {
    s = l < 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    double delta = mx - mn;
    if (r == mx)
      h = (g - b) / delta;
    else if (g == mx)
      h = (b - r) / delta + 2;
    else
      h = (r - g) / delta + 4;
    // The hue was counted in sixths of the circle, with red at 0, green at 2 and blue at 4.
    // Magenta comes out as -1, so -1/6 is wrapped to 5/6.
    h /= 6;
    if (h < 0) h += 1;
  }
  if (H) *H = h;
  if (S) *S = s;
  if (L) *L = l;
}

// One channel of the colour: it rises from m1 to m2 over the first sixth of the circle, stays at
// m2 to the half, falls back by two thirds and is m1 after that. The wrap adds or takes off one
// turn, enough for the thirds HLSToRGB adds to a hue in 0..1.
double CKitDrawManager::HueToRGB(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

COLORREF CKitDrawManager::HLSToRGB(double H, double L, double S) {
  if (S == 0) {
    int v = static_cast<int>(L * 255);
    return RGB(v, v, v);
  }
  // m2 and m1 are the largest and smallest channel values, centred on L. Red, green and blue read
  // the same curve a third of a turn apart. At L = 0.5 and S = 1 they are 1 and 0.
  double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  double m1 = 2 * L - m2;
  return RGB(static_cast<int>(255 * HueToRGB(m1, m2, H + 1.0 / 3)), static_cast<int>(255 * HueToRGB(m1, m2, H)),
             static_cast<int>(255 * HueToRGB(m1, m2, H - 1.0 / 3)));
}

BYTE CKitDrawManager::HueToRGBDegrees(float m1, float m2, float h) {
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  float v;
  if (h < 60)
    v = m1 + (m2 - m1) * h / 60;
  else if (h < 180)
    v = m2;
  else if (h < 240)
    v = m1 + (m2 - m1) * (240 - h) / 60;
  else
    v = m1;
  return static_cast<BYTE>(static_cast<int>(v * 255));
}

// The same conversion as HLSToRGB, but with the hue in degrees and the arithmetic in single
// precision, so the two can differ by rounding. L and S remain 0..1.
COLORREF CKitDrawManager::HLSToRGBDegrees(double H, double L, double S) {
  if (S == 0) {
    BYTE v = static_cast<BYTE>(static_cast<int>(L * 255));
    return RGB(v, v, v);
  }
  float l = static_cast<float>(L), s = static_cast<float>(S), h = static_cast<float>(H);
  float m2 = l <= 0.5f ? l + s * l : l + s - l * s;
  float m1 = 2 * l - m2;
  return RGB(HueToRGBDegrees(m1, m2, h + 120), HueToRGBDegrees(m1, m2, h), HueToRGBDegrees(m1, m2, h - 120));
}

// Hue is in degrees, saturation and value in 0..1; output pointers may be null. Colours without a
// hue get fixed values: -1 for black, 60 for other greys. Their saturation is 0, and HSVToRGB then
// ignores the hue.
void CKitDrawManager::RGBToHSV(COLORREF rgb, double* H, double* S, double* V) {
  double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double v = mx, s = 0, h = -1;
  if (v != 0) {
    s = (mx - mn) / mx;
    if (mx == mn) {
      h = 60;
    } else {
      double delta = mx - mn;
      if (r == mx)
        h = (g - b) / delta;
      else if (g == mx)
        h = (b - r) / delta + 2;
      else
        h = (r - g) / delta + 4;
      h *= 60;
      if (h < 0) h += 360;
    }
  }
  if (H) *H = h;
  if (S) *S = s;
  if (V) *V = v;
}

COLORREF CKitDrawManager::HSVToRGB(double H, double S, double V) {
  double r, g, b;
  if (S == 0) {
    r = g = b = V;
  } else {
    double h = H / 60;
    // The circle has six sectors of 60 degrees; i is the sector and f the position within it. p is
    // the lowest channel, q falls and t rises across the sector. The default case serves sector 5,
    // the last for hues below 360.
    int i = static_cast<int>(std::floor(h));
    double f = h - i;
    double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    switch (i) {
      case 0: r = V, g = t, b = p; break;
      case 1: r = q, g = V, b = p; break;
      case 2: r = p, g = V, b = t; break;
      case 3: r = p, g = q, b = V; break;
      case 4: r = t, g = p, b = V; break;
      default: r = V, g = p, b = q; break;
    }
  }
  auto ch = [](double x) { return static_cast<int>(x * 255 + 0.5); };
  return RGB(ch(r), ch(g), ch(b));
}

// Takes the hue from the k1 : k2 mix of both colours, the saturation from a weighted average of
// the mix and color2, and the value from color2 alone. Negative weights, or two zeros, give black
// and avoid a division by zero.
COLORREF CKitDrawManager::BlendColorsHSV(COLORREF color1, COLORREF color2, double dblLumRatio, int k1, int k2) {
  if (k1 < 0 || k2 < 0 || k1 + k2 == 0) return 0;
  auto mixCh = [k1, k2](int a, int b) { return (k1 * a + k2 * b) / (k1 + k2); };
  COLORREF mix = RGB(mixCh(GetRValue(color1), GetRValue(color2)), mixCh(GetGValue(color1), GetGValue(color2)),
                     mixCh(GetBValue(color1), GetBValue(color2)));
  double H, S1, V1, H2, S2, V2;
  RGBToHSV(mix, &H, &S1, &V1);
  RGBToHSV(color2, &H2, &S2, &V2);
  COLORREF result = HSVToRGB(H, (k1 * S1 + k2 * S2) / (k1 + k2), V2);
  if (dblLumRatio != 1) {
    double h, s, l;
    RGBToHLS(result, &h, &s, &l);
    // Lightness is capped at 1: a ratio of 1.5 on 0.8 would be 1.2 and gives white. The arguments
    // switch to H, L, S order here.
    result = HLSToRGB(h, std::min(1.0, dblLumRatio * l), s);
  }
  return result;
}
