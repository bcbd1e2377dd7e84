// The raster core: brushes resolved for a DC, clipped span painting, and pen rasterisation.
#include "raster.h"

#include "gdi_control.h"

#include <atomic>
#include <cmath>

namespace nv::gdi {

const BrushObj* brushFromHandle(HBRUSH hbr, BrushPtr& keep) {
  auto v = reinterpret_cast<uintptr_t>(hbr);
  if (v >= 1 && v <= NV_SYSCOLOR_COUNT) {
    // (HBRUSH)(COLOR_x + 1): the system colour's brush.
    keep = sysColorBrushObj(static_cast<int>(v - 1));
  } else {
    keep = get<BrushObj>(hbr);
  }
  return keep.get();
}

BrushSrc resolveBrush(DCObj* dc, const BrushObj* b, bool monoDst, bool /*forShape*/) {
  BrushSrc r;
  if (!b || b->style == BS_NULL) return r;
  auto conv = [monoDst](COLORREF c) { return monoDst ? monoPixel(c) : toPixel(c); };
  r.org = dc->st.brushOrg;
  if (b->style == BS_SOLID) {
    r.kind = BrushSrc::Solid;
    r.color = conv(b->dcBrush ? dc->st.dcBrush : b->solidColor());
    return r;
  }
  if (b->pattern.empty() || b->pw <= 0 || b->ph <= 0) return r;
  r.kind = BrushSrc::Pattern;
  r.pw = b->pw;
  r.ph = b->ph;
  r.pix.resize(b->pattern.size());
  if (b->style == BS_HATCHED) {
    uint32_t fg = conv(b->color), bg = conv(dc->st.bk);
    bool transparentBg = dc->st.bkMode == TRANSPARENT;
    r.opaque.assign(b->pattern.size(), 1);
    for (size_t i = 0; i < b->pattern.size(); ++i) {
      bool on = b->pattern[i] != 0;
      r.pix[i] = on ? fg : bg;
      if (!on && transparentBg) {
        r.opaque[i] = 0;
        r.anyTransparent = true;
      }
    }
  } else if (b->monoPattern) {
    // Set bits (white) take the background colour, clear bits the text colour.
    uint32_t fg = conv(dc->st.text), bg = conv(dc->st.bk);
    for (size_t i = 0; i < b->pattern.size(); ++i) r.pix[i] = b->pattern[i] ? bg : fg;
  } else {
    for (size_t i = 0; i < b->pattern.size(); ++i) r.pix[i] = monoDst ? monoPixel(toColor(b->pattern[i])) : b->pattern[i];
  }
  return r;
}

Target targetOf(DrawScope& scope) {
  Target t;
  if (!scope.ok() || !scope.bmp()) return t;
  t.s = scope.surface();
  POINT o = scope.dc()->devOrigin();
  t.ox = o.x;
  t.oy = o.y;
  t.clip = &scope.dc()->clipRegion();
  t.mono = t.s->mono;
  return t;
}

void paintSolidRun(uint32_t* dst, int n, uint8_t code, uint32_t p, bool mono) {
  if (code == 0xF0) {
    fillPixels(dst, n, p);
    return;
  }
  if (code == 0xAA) return;
  for (int i = 0; i < n; ++i) dst[i] = rop3(code, dst[i], 0, p);
  if (mono)
    for (int i = 0; i < n; ++i) dst[i] &= kMonoWhite;
}

void paintRun(uint32_t* dst, int x, int y, int n, uint8_t code, const BrushSrc& b, bool mono) {
  if (b.kind == BrushSrc::None) {
    if (!ropUsesPattern(code)) paintSolidRun(dst, n, code, 0, mono);
    return;
  }
  if (b.kind == BrushSrc::Solid) {
    paintSolidRun(dst, n, code, b.color, mono);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!b.opaqueAt(x + i, y)) continue;
    dst[i] = rop3(code, dst[i], 0, b.at(x + i, y));
  }
  if (mono)
    for (int i = 0; i < n; ++i) dst[i] &= kMonoWhite;
}

void normalizeSpans(std::vector<RECT>& spans) {
  if (spans.size() < 2) return;
  std::sort(spans.begin(), spans.end(),
            [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  size_t o = 0;
  for (size_t i = 1; i < spans.size(); ++i) {
    RECT& last = spans[o];
    const RECT& s = spans[i];
    if (s.top == last.top && s.left <= last.right) {
      last.right = std::max(last.right, s.right);
    } else {
      spans[++o] = s;
    }
  }
  spans.resize(o + 1);
}

Region spansToRegion(std::vector<RECT> spans) { return Region::fromSpans(spans); }

void paintSpans(const Target& t, const std::vector<RECT>& spans, uint8_t code, const BrushSrc& b) {
  for (const RECT& s : spans)
    clipSpan(t, s.top, s.left, s.right,
             [&](uint32_t* d, int x, int y, int n) { paintRun(d, x, y, n, code, b, t.mono); });
}

void paintSpansSolid(const Target& t, const std::vector<RECT>& spans, uint8_t code, uint32_t pixel) {
  for (const RECT& s : spans)
    clipSpan(t, s.top, s.left, s.right,
             [&](uint32_t* d, int, int, int n) { paintSolidRun(d, n, code, pixel, t.mono); });
}

void paintRegion(const Target& t, const Region& r, uint8_t code, const BrushSrc& b) {
  Region c = Region::combine(r, *t.clip, RGN_AND);
  for (const RECT& q : c.rects())
    for (LONG y = q.top; y < q.bottom; ++y) paintRun(t.px(q.left, y), q.left, y, q.right - q.left, code, b, t.mono);
}

// ------------------------------------------------------------------ pens
namespace {
// Lengths of the on and off runs of the cosmetic styles.
const std::vector<int>& stylePattern(const PenObj* p) {
  static const std::vector<int> none;
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3}, alt{1, 1};
  switch (p->style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    case PS_ALTERNATE: return alt;
    default: return none;
  }
}

bool styleOn(const PenObj* p, int index) {
  if (p->style == PS_USERSTYLE && !p->user.empty()) {
    int total = 0;
    for (DWORD v : p->user) total += static_cast<int>(std::max<DWORD>(v, 1));
    int pos = index % total;
    for (size_t i = 0; i < p->user.size(); ++i) {
      int len = static_cast<int>(std::max<DWORD>(p->user[i], 1));
      if (pos < len) return (i % 2) == 0;
      pos -= len;
    }
    return true;
  }
  const std::vector<int>& pat = stylePattern(p);
  if (pat.empty()) return true;
  int total = 0;
  for (int v : pat) total += v;
  int pos = index % total;
  for (size_t i = 0; i < pat.size(); ++i) {
    if (pos < pat[i]) return (i % 2) == 0;
    pos -= pat[i];
  }
  return true;
}
}  // namespace

void penDot(int width, int x, int y, std::vector<RECT>& out) {
  if (width <= 1) {
    out.push_back(RECT{x, y, x + 1, y + 1});
    return;
  }
  int lo = -(width / 2), hi = (width - 1) / 2;  // offsets covered, inclusive
  if (width < 4) {
    for (int dy = lo; dy <= hi; ++dy) out.push_back(RECT{x + lo, y + dy, x + hi + 1, y + dy + 1});
    return;
  }
  double rad = width / 2.0;
  double cx = (lo + hi + 1) / 2.0;  // centre of the covered square, relative to x
  for (int dy = lo; dy <= hi; ++dy) {
    double py = dy + 0.5 - cx;
    double q = rad * rad - py * py;
    if (q < 0) continue;
    double hw = std::sqrt(q);
    int a = static_cast<int>(std::ceil(cx - hw - 0.5)), b = static_cast<int>(std::ceil(cx + hw - 0.5));
    a = std::max(a, lo);
    b = std::min(b, hi + 1);
    if (a < b) out.push_back(RECT{x + a, y + dy, x + b, y + dy + 1});
  }
}

namespace {
// Adds the pixel (x, y) to one-pixel-high spans, widening the last span when the pixel
// continues it on the same row: a horizontal line is one span, not one per pixel.
inline void addPixel(std::vector<RECT>& out, int x, int y) {
  if (!out.empty()) {
    RECT& last = out.back();
    if (last.top == y && last.bottom == y + 1) {
      if (last.right == x) {
        last.right = x + 1;
        return;
      }
      if (last.left == x + 1) {
        last.left = x;
        return;
      }
    }
  }
  out.push_back(RECT{x, y, x + 1, y + 1});
}
}  // namespace

void penLine(const PenObj* pen, int x0, int y0, int x1, int y1, PenRaster& out, bool includeEnd) {
  int width = pen->width;
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int n = std::max(dx, dy) + (includeEnd ? 1 : 0);
  bool styled = width <= 1 && (pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME);
  if (dy == 0 && width <= 1 && !styled) {
    // A thin solid horizontal line is one span (grid lines, frames).
    if (n > 0) out.on.push_back(sx > 0 ? RECT{x0, y0, x0 + n, y0 + 1} : RECT{x0 - n + 1, y0, x0 + 1, y0 + 1});
    return;
  }
  int x = x0, y = y0;
  int err = (dx >= dy ? dx : dy) / 2;
  for (int i = 0; i < n; ++i) {
    if (width > 1) {
      penDot(width, x, y, out.on);
    } else if (styled) {
      addPixel(styleOn(pen, out.styleIndex) ? out.on : out.off, x, y);
      ++out.styleIndex;
    } else {
      addPixel(out.on, x, y);
    }
    if (dx >= dy) {
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    } else {
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}

void strokePen(DrawScope& scope, const Target& t, const PenRaster& pr) {
  DCObj* dc = scope.dc();
  const PenObj* pen = dc->st.pen.obj.get();
  if (!pen || pen->style == PS_NULL || !t.ok()) return;
  uint8_t code = rop2to3(dc->st.rop2);
  COLORREF c = dc->penColor();
  uint32_t pix = t.mono ? monoPixel(c) : toPixel(c);
  // Segments meet and cross, so some pixels come twice. A mix that gives the
  // same pixel when applied twice paints the spans as they are; any other
  // (XOR, NOT ...) paints each pixel once, from the sorted and merged spans.
  const int rop2 = dc->st.rop2;
  const bool twiceIsOnce = rop2 == R2_COPYPEN || rop2 == R2_NOTCOPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE ||
                           rop2 == R2_NOP || rop2 == R2_MASKPEN || rop2 == R2_MERGEPEN;
  auto paint = [&](const std::vector<RECT>& spans, uint32_t p) {
    if (twiceIsOnce) {
      paintSpansSolid(t, spans, code, p);
      return;
    }
    std::vector<RECT> merged = spans;
    normalizeSpans(merged);
    paintSpansSolid(t, merged, code, p);
  };
  paint(pr.on, pix);
  if (!pr.off.empty() && dc->st.bkMode == OPAQUE) paint(pr.off, t.mono ? monoPixel(dc->st.bk) : toPixel(dc->st.bk));
}

// ------------------------------------------------------------------ direct lines
namespace {

// A segment as penLine steps it, seen along its major axis u (the longer of x and y; x on a tie)
// with the minor axis v: pixel i sits at u0 + su * i and v0 + sv * k(i), where k(i) is the number
// of minor steps taken, the least k with err0 - i * d + k * D >= 0 (D and d the major and minor
// lengths, err0 = D / 2). k grows with i, so a clip rectangle keeps one run of i, found from the
// rectangle's edges without visiting the pixels outside it.
struct Stepper {
  int64_t D, d, n, err0, u0, v0;
  int su, sv;
};

// Quotients rounded down and up; the divisor is positive.
template <class T>
T floorDiv(T a, T b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
template <class T>
T ceilDiv(T a, T b) {
  return -floorDiv(-a, b);
}

// The steps [ia, ib] of s inside [uLo, uHi) x [vLo, vHi), and the minor step count k and error
// term at ia. T holds products of a length and a step count: 64 bits do while the major length
// is below 2^31, lines between the far ends of the coordinate range need more.
template <class T>
bool clipSteps(const Stepper& s, int64_t uLo, int64_t uHi, int64_t vLo, int64_t vHi, int64_t& ia, int64_t& ib,
               int64_t& k, int64_t& err) {
  T a = s.su > 0 ? uLo - s.u0 : s.u0 - (uHi - 1), b = s.su > 0 ? uHi - 1 - s.u0 : s.u0 - uLo;
  a = std::max<T>(a, 0);
  b = std::min<T>(b, s.n - 1);
  // Minor step counts whose minor coordinate is inside; a segment takes 0 to d of them.
  T kLo = s.sv > 0 ? vLo - s.v0 : s.v0 - (vHi - 1), kHi = s.sv > 0 ? vHi - 1 - s.v0 : s.v0 - vLo;
  kLo = std::max<T>(kLo, 0);
  kHi = std::min<T>(kHi, s.d);
  if (kLo > kHi) return false;
  if (s.d > 0) {
    // k(i) <= K exactly while i * d <= K * D + err0.
    a = std::max<T>(a, floorDiv<T>((kLo - 1) * s.D + s.err0, s.d) + 1);
    b = std::min<T>(b, floorDiv<T>(kHi * s.D + s.err0, s.d));
  }
  if (a > b) return false;
  const T ka = s.D == 0 ? 0 : std::max<T>(0, ceilDiv<T>(a * s.d - s.err0, s.D));
  ia = static_cast<int64_t>(a);
  ib = static_cast<int64_t>(b);
  k = static_cast<int64_t>(ka);
  err = static_cast<int64_t>(s.err0 - a * s.d + ka * s.D);
  return true;
}
}  // namespace

namespace {
// Tests may send every line the general way, to compare the two paths.
bool DirectLinesAllowed() {
  const NvGdiHooks* hooks = NvGdiHooksSlot.load(std::memory_order_acquire);
  return !hooks || hooks->directLines();
}
}  // namespace

bool DirectLines::apply(DCObj* dc, const Target& t) {
  const PenObj* pen = dc->st.pen.obj.get();
  return t.ok() && pen && pen->width <= 1 && (pen->style == PS_SOLID || pen->style == PS_INSIDEFRAME) &&
         dc->st.rop2 == R2_COPYPEN && DirectLinesAllowed();
}

bool DirectLines::contains(const RECT& box) const {
  const auto& rects = t_.clip->rects();
  if (rects.size() != 1) return false;
  const RECT& c = rects[0];
  return box.left >= c.left && box.right < c.right && box.top >= c.top && box.bottom < c.bottom;
}

void DirectLines::line(int x0, int y0, int x1, int y1, bool includeEnd) const {
  const int64_t dx = std::abs(int64_t{x1} - x0), dy = std::abs(int64_t{y1} - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool xMajor = dx >= dy;
  Stepper st;
  st.D = xMajor ? dx : dy;
  st.d = xMajor ? dy : dx;
  st.n = st.D + (includeEnd ? 1 : 0);
  if (st.n <= 0) return;
  st.err0 = st.D / 2;
  st.u0 = xMajor ? x0 : y0;
  st.v0 = xMajor ? y0 : x0;
  st.su = xMajor ? sx : sy;
  st.sv = xMajor ? sy : sx;
  const bool narrow = st.D < (int64_t{1} << 31);
  const int xl = std::min(x0, x1), xr = std::max(x0, x1), yt = std::min(y0, y1), yb = std::max(y0, y1);
  const ptrdiff_t stride = t_.s->stride;
  const ptrdiff_t stepU = xMajor ? st.su : st.su * stride, stepV = xMajor ? st.sv * stride : st.sv;
  for (const RECT& c : t_.clip->rects()) {
    if (c.top > yb) break;  // bands are sorted by top
    if (c.bottom <= yt || c.left > xr || c.right <= xl) continue;
    if (xl >= c.left && xr < c.right && yt >= c.top && yb < c.bottom) {
      lineInside(x0, y0, x1, y1, includeEnd);
      continue;
    }
    // The segment leaves the rectangle: only the steps inside it.
    const int64_t uLo = xMajor ? c.left : c.top, uHi = xMajor ? c.right : c.bottom;
    const int64_t vLo = xMajor ? c.top : c.left, vHi = xMajor ? c.bottom : c.right;
    int64_t ia = 0, ib = 0, k = 0, err = 0;
    if (!(narrow ? clipSteps<int64_t>(st, uLo, uHi, vLo, vHi, ia, ib, k, err)
                 : clipSteps<__int128>(st, uLo, uHi, vLo, vHi, ia, ib, k, err)))
      continue;
    const int64_t u = st.u0 + st.su * ia, v = st.v0 + st.sv * k;
    uint32_t* p = t_.px(static_cast<int>(xMajor ? u : v), static_cast<int>(xMajor ? v : u));
    const auto count = static_cast<int>(ib - ia + 1);
    if (st.d == 0 && xMajor) fillPixels(st.su > 0 ? p : p - (count - 1), count, pixel_);
    else stepPixels(p, count, pixel_, stepU, stepV, err, st.D, st.d);
  }
}

}  // namespace nv::gdi
