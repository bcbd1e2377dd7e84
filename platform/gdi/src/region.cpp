// Regions: banded rectangle lists, their set operations, and the scan conversion of polygons,
// ellipses and rounded rectangles that regions and shapes share.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace nv::gdi {

// Keeps the invariant that an empty region is an empty list: a rectangle with no width or no
// height after normalising is not stored, so the scans here need no test for degenerate entries.
Region::Region(const RECT& r) {
  RECT n = r;
  normalizeRect(n);
  if (n.left < n.right && n.top < n.bottom) rects_.push_back(n);
}

// The bands are sorted by top and do not overlap, so the first rectangle gives the top and the
// last one the bottom. Left and right can be set by any band and need the full scan: {0,0,4,1} and
// {2,1,9,2} give {0,0,9,2}.
RECT Region::box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

// Returns the half-open index range of the band that covers row y, or an empty range. The binary
// search works only while the bottoms never decrease along the list, which the banded form
// guarantees.
std::pair<size_t, size_t> Region::rowRange(int y) const {
  // Bands are sorted by top; binary search the first rectangle whose bottom is below y.
  auto it = std::partition_point(rects_.begin(), rects_.end(), [y](const RECT& r) { return r.bottom <= y; });
  // The band found may start further down, when y lies above the region or in a gap between two
  // bands; such a row has no rectangles.
  if (it == rects_.end() || it->top > y) return {0, 0};
  size_t first = static_cast<size_t>(it - rects_.begin());
  size_t last = first;
  while (last < rects_.size() && rects_[last].top == it->top) ++last;
  return {first, last};
}

bool Region::contains(int x, int y) const {
  auto [f, l] = rowRange(y);
  for (size_t i = f; i < l; ++i)
    if (x >= rects_[i].left && x < rects_[i].right) return true;
  return false;
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect. Stopping
// at the first top at or below r.bottom relies on the band order.
bool Region::intersects(const RECT& r) const {
  for (const RECT& q : rects_) {
    if (q.top >= r.bottom) break;
    if (q.bottom > r.top && q.left < r.right && q.right > r.left) return true;
  }
  return false;
}

void Region::offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Comparing the lists pairwise is enough to compare the areas, because the builders below give an
// area one form only: touching spans are joined within a band, and equal adjoining bands are fused
// by appendBand.
bool Region::operator==(const Region& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

namespace {
// A half-open horizontal piece [x0, x1) of one band; the band's top and bottom are kept by the
// caller.
struct Span {
  LONG x0, x1;
};

// Appends a band, merging it into the previous one when it continues it with the same spans.
void appendBand(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom, const std::vector<Span>& spans) {
  // An empty strip leaves a gap in the list. The next band then fails the bottom == top test below
  // and cannot be fused across the gap.
  if (spans.empty()) return;
  if (!out.empty() && out.back().bottom == top) {
    size_t n = out.size() - lastBandStart;
    if (n == spans.size()) {
      bool same = true;
      for (size_t i = 0; i < n && same; ++i)
        same = out[lastBandStart + i].left == spans[i].x0 && out[lastBandStart + i].right == spans[i].x1;
      if (same) {
        // The same columns continue, so the previous band grows downwards: [0,10) on rows 0..5
        // followed by [0,10) on rows 5..8 becomes one rectangle of rows 0..8.
        for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
        return;
      }
    }
  }
  // The caller must pass the same variable for the whole build, since the next call counts and
  // compares the previous band's rectangles from this index.
  lastBandStart = out.size();
  for (const Span& s : spans) out.push_back(RECT{s.x0, top, s.x1, bottom});
}

// Decides one elementary piece from its membership in a and in b. RGN_COPY has no case because
// combine answers it before any sweep.
bool keep(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Spans of the band of `rects` that covers [y0, ...) starting the search at index i.
void bandSpans(const std::vector<RECT>& rects, size_t& i, LONG y0, std::vector<Span>& out) {
  // The index i only moves forward, so calls for one list must come with rising y0. Testing y0
  // alone is enough: combine cuts at every top and bottom, so a band covers a strip entirely or
  // not at all.
  out.clear();
  while (i < rects.size() && rects[i].bottom <= y0) ++i;
  if (i >= rects.size() || rects[i].top > y0) return;
  for (size_t j = i; j < rects.size() && rects[j].top == rects[i].top; ++j) out.push_back({rects[j].left, rects[j].right});
}

// Cuts the row at every span end, so that each piece between neighbouring cuts is wholly inside or
// outside each input. For [0,10) minus [4,6) the cuts are 0, 4, 6, 10; the pieces [0,4) and [6,10)
// are kept. Both inputs must be sorted and free of overlaps, as ia and ib only advance.
void combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode, std::vector<Span>& out) {
  out.clear();
  std::vector<LONG> xs;
  xs.reserve((a.size() + b.size()) * 2);
  for (const Span& s : a) {
    xs.push_back(s.x0);
    xs.push_back(s.x1);
  }
  for (const Span& s : b) {
    xs.push_back(s.x0);
    xs.push_back(s.x1);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    LONG x0 = xs[k], x1 = xs[k + 1];
    while (ia < a.size() && a[ia].x1 <= x0) ++ia;
    while (ib < b.size() && b[ib].x1 <= x0) ++ib;
    bool inA = ia < a.size() && a[ia].x0 <= x0;
    bool inB = ib < b.size() && b[ib].x0 <= x0;
    if (keep(inA, inB, mode)) {
      // Joins a kept piece to the one it touches: [0,5) or [5,9) gives [0,9), not two spans.
      // Without this, equal areas could have different lists and operator== would fail.
      if (!out.empty() && out.back().x1 == x0) out.back().x1 = x1;
      else out.push_back({x0, x1});
    }
  }
}
}  // namespace

namespace {
// For rectangles that do not overlap the result has left >= right or top >= bottom; the caller has
// to test for that.
RECT intersectRects(const RECT& p, const RECT& q) {
  return RECT{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right), std::min(p.bottom, q.bottom)};
}
bool containsRect(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}
}  // namespace

// Answers the trivial cases first, then sweeps both regions from top to bottom in strips and
// rebuilds the banded form through appendBand.
Region Region::combine(const Region& a, const Region& b, int mode) {
  Region res;
  if (mode == RGN_COPY) return a;
  if (mode == RGN_AND && (a.empty() || b.empty())) return res;
  if ((mode == RGN_OR || mode == RGN_XOR) && b.empty()) return a;
  if ((mode == RGN_OR || mode == RGN_XOR) && a.empty()) return b;
  if (mode == RGN_DIFF && (a.empty() || b.empty())) return a;
  if (mode == RGN_AND) {
    // Clipping to a rectangle is most of what painting asks (a cell, a row, the
    // window): answer it without the band sweep. Both inputs are in banded form,
    // so a region inside the other's one rectangle is already the result.
    if (a.rects_.size() == 1 && b.rects_.size() == 1) {
      RECT i = intersectRects(a.rects_[0], b.rects_[0]);
      if (i.left < i.right && i.top < i.bottom) res.rects_.push_back(i);
      return res;
    }
    if (a.rects_.size() == 1 && containsRect(a.rects_[0], b.box())) return b;
    if (b.rects_.size() == 1 && containsRect(b.rects_[0], a.box())) return a;
  }

  // Collects every top and bottom as a cut. For {0,0,10,10} or {5,5,15,15} the cuts are 0, 5, 10,
  // 15, and the strips hold [0,10), [0,15) and [5,15), so the union has three bands.
  std::vector<LONG> ys;
  ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
  for (const RECT& r : a.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  // ia, ib and lastBand carry the sweep's position from strip to strip; the span vectors are
  // reused to avoid an allocation per strip.
  std::vector<Span> sa, sb, so;
  size_t ia = 0, ib = 0, lastBand = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    bandSpans(a.rects_, ia, y0, sa);
    bandSpans(b.rects_, ib, y0, sb);
    combineSpans(sa, sb, mode, so);
    appendBand(res.rects_, lastBand, y0, y1, so);
  }
  return res;
}

Region Region::intersect(const RECT& r) const { return combine(*this, Region(r), RGN_AND); }

// Builds a region from one-row spans in any order, overlaps included. Only top, left and right are
// read, each entry counting as a single row, and the caller's vector is left sorted.
Region Region::fromSpans(std::vector<RECT>& spans) {
  Region res;
  std::sort(spans.begin(), spans.end(), [](const RECT& p, const RECT& q) {
    return p.top != q.top ? p.top < q.top : p.left < q.left;
  });
  std::vector<Span> row;
  size_t lastBand = 0;
  size_t i = 0;
  while (i < spans.size()) {
    LONG y = spans[i].top;
    row.clear();
    for (; i < spans.size() && spans[i].top == y; ++i) {
      const RECT& s = spans[i];
      if (s.left >= s.right) continue;
      // After sorting by left, a span that overlaps or touches the last one extends it. The max
      // matters when it lies inside: [0,10) followed by [2,5) must stay [0,10).
      if (!row.empty() && s.left <= row.back().x1) row.back().x1 = std::max(row.back().x1, s.right);
      else row.push_back({s.left, s.right});
    }
    appendBand(res.rects_, lastBand, y, y + 1, row);
  }
  return res;
}

// ------------------------------------------------------------------ scan conversion
// A pixel belongs to a filled figure when its centre (x + 0.5, y + 0.5) is inside, so a polygon
// over the integer corners of a rectangle covers exactly the rectangle's pixels.
void polygonSpans(const POINT* pts, const int* counts, int nPolys, int fillMode, std::vector<RECT>& out) {
  // An edge is stored from its upper to its lower end, with dir keeping the original direction (1
  // down, -1 up). Two polygons sharing an edge thus compute the same crossing for it, whichever
  // way each runs.
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  LONG minY = 0, maxY = 0;
  bool first = true;
  const POINT* p = pts;
  for (int k = 0; k < nPolys; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      // The modulo closes the polygon by joining the last point to the first.
      const POINT& b = p[(i + 1) % n];
      if (first) {
        minY = maxY = a.y;
        first = false;
      }
      minY = std::min(minY, a.y);
      maxY = std::max(maxY, a.y);
      // A horizontal edge crosses no row centre, and would divide by zero in the interpolation
      // below.
      if (a.y == b.y) continue;
      if (a.y < b.y) edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
      else edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    p += n;
  }
  struct Hit {
    double x;
    int dir;
  };
  std::vector<Hit> hits;
  for (LONG y = minY; y < maxY; ++y) {
    double cy = y + 0.5;
    hits.clear();
    for (const Edge& e : edges) {
      // Vertices have whole coordinates and cy ends in .5, so a scan line never passes through a
      // vertex, and each closed polygon adds an even number of hits.
      if (cy < e.y0 || cy >= e.y1) continue;
      double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      hits.push_back({x, e.dir});
    }
    if (hits.size() < 2) continue;
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.x < b.x; });
    auto emit = [&](double xa, double xb) {
      // Rounds to the first pixel whose centre is at or right of the crossing: 2.5 gives 2, 2.6
      // gives 3. Using the same rule for the exclusive right end lets figures that share an edge
      // meet without a gap or a doubled pixel.
      auto x0 = static_cast<LONG>(std::ceil(xa - 0.5));
      auto x1 = static_cast<LONG>(std::ceil(xb - 0.5));
      if (x0 < x1) out.push_back(RECT{x0, y, x1, y + 1});
    };
    // A span runs from where the winding count leaves zero to where it returns. Directions 1, 1,
    // -1, -1 give one span from the first hit to the last, while the alternate rule below gives
    // two with a hole between.
    if (fillMode == WINDING) {
      int wind = 0;
      double start = 0;
      for (const Hit& h : hits) {
        int before = wind;
        wind += h.dir;
        if (before == 0 && wind != 0) start = h.x;
        else if (before != 0 && wind == 0) emit(start, h.x);
      }
    } else {
      for (size_t i = 0; i + 1 < hits.size(); i += 2) emit(hits[i].x, hits[i + 1].x);
    }
  }
}

namespace {
// Span [x0, x1) of row ey of an ellipse filling a w x h box, relative to the box.
bool ellipseRow(int w, int h, int ey, int& x0, int& x1) {
  // Solves the ellipse equation at the row's centre. In a 4 x 4 box, row 0 has dy = -0.75 and a
  // half width of about 1.32, giving [1,3); row 1 gives [0,4).
  double a = w / 2.0, b = h / 2.0;
  double dy = (ey + 0.5 - b) / b;
  double q = 1.0 - dy * dy;
  if (q <= 0) return false;
  double hw = a * std::sqrt(q);
  x0 = static_cast<int>(std::ceil(a - hw - 0.5));
  x1 = static_cast<int>(std::ceil(a + hw - 0.5));
  if (x0 >= x1) {
    // A very flat row still keeps the middle pixel so that outlines stay closed.
    x0 = static_cast<int>(std::floor(a - 0.5));
    // This happens with even widths: at width 4 and a half width of 0.1 both ends round to 2, and
    // the row becomes [1,2).
    x1 = x0 + 1;
  }
  return true;
}
}  // namespace

// Corners may come in either order; right and bottom are excluded, and a box without area adds no
// spans.
void ellipseSpans(int l, int t, int r, int b, std::vector<RECT>& out) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  for (int ey = 0; ey < h; ++ey) {
    int x0, x1;
    if (ellipseRow(w, h, ey, x0, x1)) out.push_back(RECT{l + x0, t + ey, l + x1, t + ey + 1});
  }
}

void roundRectSpans(int l, int t, int r, int b, int ew, int eh, std::vector<RECT>& out) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  // The corner ellipse's size loses its sign and is limited to the rectangle, so the top and
  // bottom corner rows cannot overlap.
  ew = std::min(std::abs(ew), w);
  eh = std::min(std::abs(eh), h);
  if (ew < 2 || eh < 2) {
    for (int y = t; y < b; ++y) out.push_back(RECT{l, y, r, y + 1});
    return;
  }
  // Rows within half of the top or bottom edge take their ends from the ellipse, the others are
  // full. With ten rows and eh = 4, rows 0 and 1 use ellipse rows 0 and 1, and rows 8 and 9 use 2
  // and 3. An odd eh leaves its middle row out.
  int half = eh / 2;
  for (int y = t; y < b; ++y) {
    int ey = -1;
    if (y - t < half) ey = y - t;
    else if (b - 1 - y < half) ey = eh - 1 - (b - 1 - y);
    if (ey < 0) {
      out.push_back(RECT{l, y, r, y + 1});
      continue;
    }
    int x0, x1;
    if (!ellipseRow(ew, eh, ey, x0, x1)) continue;
    // The ellipse's left end is placed at l and its right end is shifted to end at r: with l = 0,
    // r = 20, ew = 4 and ellipse row [1,3) the span is [1,19).
    out.push_back(RECT{l + x0, y, r - ew + x1, y + 1});
  }
}

}  // namespace nv::gdi

using namespace nv::gdi;

namespace {
HRGN newRegion(Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(addObject(o));
}
}  // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) { return newRegion(Region(RECT{x1, y1, x2, y2})); }

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

// A box without area still yields a handle, to an empty region.
HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  std::vector<RECT> spans;
  ellipseSpans(x1, y1, x2, y2, spans);
  return newRegion(Region::fromSpans(spans));
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  std::vector<RECT> spans;
  roundRectSpans(x1, y1, x2, y2, w, h, spans);
  return newRegion(Region::fromSpans(spans));
}

HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
  if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // All counts are checked before polygonSpans walks the points with them. Two points are accepted
  // but enclose nothing, as both edges cross each row at the same x.
  for (int i = 0; i < cPoly; ++i) {
    if (pc[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  std::vector<RECT> spans;
  polygonSpans(pptl, pc, cPoly, iMode, spans);
  return newRegion(Region::fromSpans(spans));
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  return CreatePolyPolygonRgn(pptl, &cPoint, 1, iMode);
}

HRGN WINAPI ExtCreateRegion(const void* /*lpx*/, DWORD nCount, const RGNDATA* lpData) {
  // The size is tested against the header before any header field is read, and then against the
  // header plus the number of rectangles it announces.
  if (!lpData || nCount < sizeof(RGNDATAHEADER) || lpData->rdh.iType != RDH_RECTANGLES ||
      nCount < sizeof(RGNDATAHEADER) + lpData->rdh.nCount * sizeof(RECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* rects = reinterpret_cast<const RECT*>(lpData->Buffer);
  Region acc;
  // Adding the rectangles one by one lets them come in any order and overlap; combine restores the
  // banded form each time.
  for (DWORD i = 0; i < lpData->rdh.nCount; ++i) acc = Region::combine(acc, Region(rects[i]), RGN_OR);
  return newRegion(std::move(acc));
}

DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Held until the copy is done, so that the size, the count and the rectangles describe the same
  // state of the region.
  std::lock_guard<std::mutex> g(r->m);
  const auto& rects = r->rgn.rects();
  DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  // A null buffer is a query for the size in bytes, header included; it is not an error.
  if (!lpRgnData) return need;
  if (nCount < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = RDH_RECTANGLES;
  lpRgnData->rdh.nCount = static_cast<DWORD>(rects.size());
  lpRgnData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  lpRgnData->rdh.rcBound = r->rgn.box();
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  RegionPtr d = get<RegionObj>(hrgnDst);
  RegionPtr a = get<RegionObj>(hrgnSrc1);
  // The second source is not looked up for RGN_COPY, so its handle may be anything, null included.
  RegionPtr b = iMode == RGN_COPY ? nullptr : get<RegionObj>(hrgnSrc2);
  if (!d || !a || (iMode != RGN_COPY && !b) || iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // Each source is copied under its own lock and no two locks are held together. The destination
  // may therefore also be a source, and calls naming the same regions in different orders cannot
  // deadlock.
  Region ra, rb;
  {
    std::lock_guard<std::mutex> g(a->m);
    ra = a->rgn;
  }
  if (b) {
    std::lock_guard<std::mutex> g(b->m);
    rb = b->rgn;
  }
  Region res = Region::combine(ra, rb, iMode);
  std::lock_guard<std::mutex> g(d->m);
  d->rgn = std::move(res);
  return d->rgn.kind();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  RegionPtr a = get<RegionObj>(hrgn1), b = get<RegionObj>(hrgn2);
  // ERROR is zero, so callers see an invalid handle as FALSE.
  if (!a || !b) return ERROR;
  // Copying the first region avoids holding both mutexes; with the same handle passed twice, the
  // second lock would be on a mutex this thread already holds.
  Region ra;
  {
    std::lock_guard<std::mutex> g(a->m);
    ra = a->rgn;
  }
  std::lock_guard<std::mutex> g(b->m);
  return ra == b->rgn ? TRUE : FALSE;
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r) return ERROR;
  std::lock_guard<std::mutex> g(r->m);
  r->rgn.offset(x, y);
  return r->rgn.kind();
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r || !lprc) return ERROR;
  std::lock_guard<std::mutex> g(r->m);
  *lprc = r->rgn.box();
  return r->rgn.kind();
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> g(r->m);
  // Replaces the contents inside the existing object, so the handle stays the same.
  r->rgn = Region(RECT{left, top, right, bottom});
  return TRUE;
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> g(r->m);
  return r->rgn.contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  RegionPtr r = get<RegionObj>(hrgn);
  if (!r || !lprect) return FALSE;
  // Works on a copy because the caller's rectangle is const, and intersects expects its edges in
  // order.
  RECT q = *lprect;
  normalizeRect(q);
  std::lock_guard<std::mutex> g(r->m);
  return r->rgn.intersects(q) ? TRUE : FALSE;
}

}  // extern "C"
