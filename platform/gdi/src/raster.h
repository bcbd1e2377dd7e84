// The raster core: raster operations, brush sampling and clipped span painting.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi_internal.h"

namespace nv::gdi {

// ------------------------------------------------------------------ raster operations
// A ternary raster operation's code byte is a truth table indexed by (P << 2) | (S << 1) | D.
inline uint32_t rop3(uint8_t code, uint32_t d, uint32_t s, uint32_t p) {
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    case 0xC0: return p & s;
    case 0xAA: return d;
    default: break;
  }
  uint32_t r = 0;
  if (code & 0x01) r |= ~p & ~s & ~d;
  if (code & 0x02) r |= ~p & ~s & d;
  if (code & 0x04) r |= ~p & s & ~d;
  if (code & 0x08) r |= ~p & s & d;
  if (code & 0x10) r |= p & ~s & ~d;
  if (code & 0x20) r |= p & ~s & d;
  if (code & 0x40) r |= p & s & ~d;
  if (code & 0x80) r |= p & s & d;
  return r;
}

// One row of a source blit with a constant pattern pixel: d[i] = rop3(code, d[i], s[i], p).
// The operation is chosen once per row and each case is a plain loop over the row the
// compiler turns into wide loads and stores; operations without a case of their own
// use the truth table as masks, still without a branch per pixel.
inline void rop3Row(uint8_t code, uint32_t* __restrict d, const uint32_t* __restrict s, uint32_t p, int n) {
  switch (code) {
    case 0xCC: std::memcpy(d, s, static_cast<size_t>(n) * 4); return;
    case 0xAA: return;
    case 0x33: for (int i = 0; i < n; ++i) d[i] = ~s[i]; return;
    case 0x66: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;
    case 0x88: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;
    case 0xEE: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;
    case 0xC0: for (int i = 0; i < n; ++i) d[i] = s[i] & p; return;
    case 0xBB: for (int i = 0; i < n; ++i) d[i] |= ~s[i]; return;
    case 0x22: for (int i = 0; i < n; ++i) d[i] &= ~s[i]; return;
    case 0x44: for (int i = 0; i < n; ++i) d[i] = s[i] & ~d[i]; return;
    case 0x11: for (int i = 0; i < n; ++i) d[i] = ~(s[i] | d[i]); return;
    case 0xB8: for (int i = 0; i < n; ++i) d[i] = (s[i] & d[i]) | (~s[i] & p); return;
    case 0xE2: for (int i = 0; i < n; ++i) d[i] = (s[i] & p) | (~s[i] & d[i]); return;
    default: break;
  }
  auto m = [code](int bit) -> uint32_t { return (code >> bit) & 1 ? 0xFFFFFFFFu : 0u; };
  // With p fixed, each of the four (s, d) combinations selects one bit pair of the code.
  const uint32_t np = ~p;
  const uint32_t k0 = (np & m(0)) | (p & m(4));  // ~s & ~d
  const uint32_t k1 = (np & m(1)) | (p & m(5));  // ~s &  d
  const uint32_t k2 = (np & m(2)) | (p & m(6));  //  s & ~d
  const uint32_t k3 = (np & m(3)) | (p & m(7));  //  s &  d
  for (int i = 0; i < n; ++i) {
    const uint32_t sv = s[i], dv = d[i];
    d[i] = (k0 & ~sv & ~dv) | (k1 & ~sv & dv) | (k2 & sv & ~dv) | (k3 & sv & dv);
  }
}

// The ternary code of a binary raster operation (R2_*): the pen plays the pattern's part.
inline uint8_t rop2to3(int rop2) {
  unsigned t = static_cast<unsigned>(rop2 - 1) & 15;  // bit (P << 1) | D
  uint8_t code = 0;
  for (int p = 0; p < 2; ++p)
    for (int s = 0; s < 2; ++s)
      for (int d = 0; d < 2; ++d)
        if (t & (1u << ((p << 1) | d))) code = static_cast<uint8_t>(code | (1u << ((p << 2) | (s << 1) | d)));
  return code;
}

inline bool ropUsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
inline bool ropUsesPattern(uint8_t code) { return (((code >> 4) ^ code) & 0x0F) != 0; }

// ------------------------------------------------------------------ brush sampling
// A brush resolved for one drawing call on one DC: what pixel it paints at each device point.
struct BrushSrc {
  enum Kind { None, Solid, Pattern } kind = None;
  uint32_t color = 0;               // Solid
  std::vector<uint32_t> pix;        // Pattern: resolved pixels
  std::vector<uint8_t> opaque;      // Pattern: 0 where a hatch background stays transparent
  bool anyTransparent = false;
  int pw = 0, ph = 0;
  POINT org{0, 0};
  uint32_t at(int x, int y) const {
    int px = (x - org.x) % pw, py = (y - org.y) % ph;
    if (px < 0) px += pw;
    if (py < 0) py += ph;
    return pix[static_cast<size_t>(py * pw + px)];
  }
  bool opaqueAt(int x, int y) const {
    if (!anyTransparent) return true;
    int px = (x - org.x) % pw, py = (y - org.y) % ph;
    if (px < 0) px += pw;
    if (py < 0) py += ph;
    return opaque[static_cast<size_t>(py * pw + px)] != 0;
  }
};

BrushSrc resolveBrush(DCObj* dc, const BrushObj* b, bool monoDst, bool forShape);
const BrushObj* brushFromHandle(HBRUSH hbr, BrushPtr& keep);  // handles (HBRUSH)(COLOR_x + 1) too

// ------------------------------------------------------------------ painting
// Where a drawing call paints: a surface seen through a DC (device coordinates; the surface is
// offset by the DC origin) and clipped by its effective clip region.
struct Target {
  Surface* s = nullptr;
  int ox = 0, oy = 0;
  const Region* clip = nullptr;
  bool mono = false;
  bool ok() const { return s != nullptr && clip != nullptr; }
  uint32_t* px(int x, int y) const { return s->row(y + oy) + (x + ox); }
};
Target targetOf(DrawScope& scope);

// Calls f(dst, xDevice, y, n) for each clipped piece of the span [x0, x1) on row y.
template <class F>
void clipSpan(const Target& t, int y, int x0, int x1, F&& f) {
  if (x0 >= x1) return;
  const auto& rects = t.clip->rects();
  if (rects.size() == 1) {
    // One rectangle (most DCs): no band to look up.
    const RECT& r = rects[0];
    if (y < r.top || y >= r.bottom) return;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    if (a < b) f(t.px(a, y), a, y, b - a);
    return;
  }
  auto [first, last] = t.clip->rowRange(y);
  for (size_t i = first; i < last; ++i) {
    const RECT& r = rects[i];
    if (r.left >= x1) break;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    if (a < b) f(t.px(a, y), a, y, b - a);
  }
}

// Calls f(dst, xDevice, y, n) for each row piece of rect ∩ clip.
template <class F>
void clipRect(const Target& t, RECT r, F&& f) {
  for (const RECT& c : t.clip->rects()) {
    if (c.top >= r.bottom) break;
    if (c.bottom <= r.top) continue;
    int x0 = std::max(r.left, c.left), x1 = std::min(r.right, c.right);
    if (x0 >= x1) continue;
    int y0 = std::max(r.top, c.top), y1 = std::min(r.bottom, c.bottom);
    for (int y = y0; y < y1; ++y) f(t.px(x0, y), x0, y, x1 - x0);
  }
}

// Paints n pixels from dst with a ternary code, source pixels not used.
void paintRun(uint32_t* dst, int x, int y, int n, uint8_t code, const BrushSrc& b, bool mono);
void paintSolidRun(uint32_t* dst, int n, uint8_t code, uint32_t p, bool mono);

// Paints one-pixel-high spans (device coordinates) with a brush or a solid pen colour.
void paintSpans(const Target& t, const std::vector<RECT>& spans, uint8_t code, const BrushSrc& b);
void paintSpansSolid(const Target& t, const std::vector<RECT>& spans, uint8_t code, uint32_t pixel);
void paintRegion(const Target& t, const Region& r, uint8_t code, const BrushSrc& b);

// Sorts and merges spans so that every pixel is painted once.
void normalizeSpans(std::vector<RECT>& spans);
Region spansToRegion(std::vector<RECT> spans);

// Pen rasterisation (device coordinates).
struct PenRaster {
  std::vector<RECT> on;   // pixels in the pen colour
  std::vector<RECT> off;  // gaps of styled pens (painted with the background colour when opaque)
  int styleIndex = 0;     // position in the style pattern, carried from segment to segment
};
void penLine(const PenObj* pen, int x0, int y0, int x1, int y1, PenRaster& out, bool includeEnd);
void penDot(int width, int x, int y, std::vector<RECT>& out);
void strokePen(DrawScope& scope, const Target& t, const PenRaster& pr);

// Lines of a one-pixel solid pen painted over with R2_COPYPEN, the lines charts and grids are
// made of: each segment steps straight through the surface rows, clipped once per segment
// against each clip rectangle, and draws exactly the pixels penLine and strokePen draw.
class DirectLines {
 public:
  // Whether the DC's pen and mix allow it on this target.
  static bool apply(DCObj* dc, const Target& t);
  DirectLines(const Target& t, uint32_t pixel) : t_(t), pixel_(pixel) {}
  void line(int x0, int y0, int x1, int y1, bool includeEnd) const;
  // Whether the points of box (right and bottom included) all lie inside one clip rectangle,
  // and a line between such points, drawn with no clipping at all.
  bool contains(const RECT& box) const;
  void lineInside(int x0, int y0, int x1, int y1, bool includeEnd) const;

  // Stores n pixels from p, one step of stepU each and one of stepV more whenever the error
  // term, less d a step, goes below zero (and is then raised by D).
  static void stepPixels(uint32_t* p, int n, uint32_t pixel, ptrdiff_t stepU, ptrdiff_t stepV, int64_t err,
                         int64_t D, int64_t d) {
    // The minor step without a branch: slopes vary from segment to segment and a branch on
    // the error term is mispredicted about as often as it is taken.
    for (;;) {
      *p = pixel;
      if (--n == 0) break;
      err -= d;
      const int64_t minor = err >> 63;  // all ones when the error term went below zero
      p += stepU + (stepV & minor);
      err += D & minor;
    }
  }

 private:
  const Target& t_;
  uint32_t pixel_;
};

// Inline: a chart's polyline is hundreds of segments a few pixels long each.
inline void DirectLines::lineInside(int x0, int y0, int x1, int y1, bool includeEnd) const {
  // Both ends are on the surface, so the lengths are small.
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  uint32_t* p = t_.px(x0, y0);
  if (dx >= dy) {
    const int n = dx + (includeEnd ? 1 : 0);
    if (n <= 0) return;
    if (dy == 0) fillPixels(sx > 0 ? p : p - (n - 1), n, pixel_);
    else stepPixels(p, n, pixel_, sx, sy * t_.s->stride, dx / 2, dx, dy);
  } else {
    stepPixels(p, dy + (includeEnd ? 1 : 0), pixel_, sy * t_.s->stride, sx, dy / 2, dy, dx);
  }
}

}  // namespace nv::gdi
