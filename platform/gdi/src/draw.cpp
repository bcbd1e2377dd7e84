// Lines, shapes, brush fills, pixels and flood fill.
#include <cmath>

#include "raster.h"

namespace nv::gdi {

// Text form of a brush for recorded calls. A missing brush and a BS_NULL brush both read "null",
// so neither can be told from the other in a record. A pattern brush gives only its size, such as
// "pattern:8x8", and never its pixels.
std::string brushDesc(DCObj* dc, const BrushObj* b) {
  if (!b || b->style == BS_NULL) return "null";
  switch (b->style) {
    // A brush flagged dcBrush has no fixed colour of its own here: the colour is read from the DC
    // at the time of the call, so the same brush can be described differently after the DC brush
    // colour changes.
    case BS_SOLID: return "solid:" + hexColor(b->dcBrush ? dc->st.dcBrush : b->solidColor());
    case BS_HATCHED: return "hatch" + std::to_string(b->hatch) + ":" + hexColor(b->color);
    default:
      return std::string(b->monoPattern ? "monopattern:" : "pattern:") + std::to_string(b->pw) + "x" +
             std::to_string(b->ph);
  }
}

std::string penDesc(DCObj* dc, const PenObj* p) {
  if (!p || p->style == PS_NULL) return "null";
  // Indexed directly by the PS_ value, so the order must follow those constants. The "null" entry
  // is never reached, because PS_NULL returned above, but it keeps "insideframe" and the later
  // names at their right index.
  static const char* names[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null", "insideframe", "user", "alternate"};
  std::string s = p->style <= PS_ALTERNATE ? names[p->style] : "solid";
  return s + ":" + std::to_string(p->width) + ":" + hexColor(p->dcPen ? dc->st.dcPen : p->color);
}

namespace {
// Empty for the default R2_COPYPEN, so ordinary calls record nothing about it. Otherwise the text
// starts with a space because callers append it straight after the pen or brush text, for example
// " rop2=7" for R2_XORPEN.
std::string ropWord(DCObj* dc) {
  return dc->st.rop2 == R2_COPYPEN ? std::string() : " rop2=" + std::to_string(dc->st.rop2);
}
std::string shapeState(DCObj* dc) {
  return "pen=" + penDesc(dc, dc->st.pen.obj.get()) + " brush=" + brushDesc(dc, dc->st.brush.obj.get()) + ropWord(dc);
}

// Both a missing pen and a PS_NULL pen count as no pen. Code that reads the pen's width or style
// without a null check relies on this having returned true first.
bool hasPen(DCObj* dc) {
  const PenObj* p = dc->st.pen.obj.get();
  return p && p->style != PS_NULL;
}

// Fills and outlines a shape given as a region (device coordinates): the brush paints the
// interior, the pen the outer band of the pen's width.
void fillAndFrame(DrawScope& s, const Target& t, const Region& shape) {
  DCObj* dc = s.dc();
  Region interior = shape;
  if (hasPen(dc)) {
    // A pen of width 0 still draws an outline one pixel wide.
    int w = std::max(1, dc->st.pen.obj->width);
    for (int i = 0; i < w; ++i) {
      // Each pass peels one pixel off every side by intersecting the region with itself moved in
      // four directions. The copies are all taken before interior changes, so the four cuts start
      // from the same shape. A 10x10 square with a pen of width 2 goes to 8x8 and then 6x6,
      // leaving a band of 64 pixels. A shape too thin for the pen ends with an empty interior, and
      // the whole of it becomes outline.
      Region a = interior, b = interior, c = interior, d = interior;
      a.offset(1, 0);
      b.offset(-1, 0);
      c.offset(0, 1);
      d.offset(0, -1);
      interior = Region::combine(interior, a, RGN_AND);
      interior = Region::combine(interior, b, RGN_AND);
      interior = Region::combine(interior, c, RGN_AND);
      interior = Region::combine(interior, d, RGN_AND);
    }
  }
  BrushSrc b = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, true);
  uint8_t code = rop2to3(dc->st.rop2);
  // The interior is painted without the band, and the band is the shape minus the interior, so no
  // pixel gets both brush and pen. With a rop2 that reads the destination, an overlap would
  // combine such pixels twice.
  if (b.kind != BrushSrc::None) paintRegion(t, interior, code, b);
  if (hasPen(dc)) {
    Region outline = Region::combine(shape, interior, RGN_DIFF);
    COLORREF c = dc->penColor();
    BrushSrc pb;
    pb.kind = BrushSrc::Solid;
    pb.color = t.mono ? monoPixel(c) : toPixel(c);
    paintRegion(t, outline, code, pb);
  }
}

// The rectangle a shape call covers, in device coordinates: without a pen the right and bottom
// edges are left out, as the pen would have drawn them.
RECT shapeBox(DCObj* dc, int l, int t, int r, int b) {
  RECT q{l + dc->dx(), t + dc->dy(), r + dc->dx(), b + dc->dy()};
  // Has to come before the trimming below, which takes a pixel off the right and bottom and so
  // needs the edges in order. Without a pen, corners (0,0) and (10,10) give a box of 9x9 pixels;
  // with a pen it is 10x10.
  normalizeRect(q);
  if (!hasPen(dc)) {
    q.right -= 1;
    q.bottom -= 1;
  }
  return q;
}

// A vertex with fractional device coordinates, where pixel n covers n to n+1 and has its centre at
// n + 0.5.
struct PtF {
  double x, y;
};

// Scan converts one closed polygon, the last vertex joining the first. For each pixel row it finds
// where the edges cross the line through the row's centres, sorts the crossings by x and turns
// them into one-row rectangles. Results are appended to out, which is not cleared.
void polygonSpansF(const std::vector<PtF>& pts, int fillMode, std::vector<RECT>& out) {
  // The same centre sampling as polygonSpans, for fractional vertices.
  int n = static_cast<int>(pts.size());
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = 1e18, maxY = -1e18;
  for (int i = 0; i < n; ++i) {
    const PtF& a = pts[static_cast<size_t>(i)];
    const PtF& b = pts[static_cast<size_t>((i + 1) % n)];
    minY = std::min(minY, a.y);
    maxY = std::max(maxY, a.y);
    // A horizontal edge cannot cross a row's centre line in a single point, and keeping it would
    // make the slope below divide by zero.
    if (a.y == b.y) continue;
    // Edges are stored with y0 < y1 so the range test needs one form only. The original direction
    // survives in dir, which the winding count needs.
    if (a.y < b.y) edges.push_back({a.x, a.y, b.x, b.y, 1});
    else edges.push_back({b.x, b.y, a.x, a.y, -1});
  }
  if (edges.empty()) return;
  struct Hit {
    double x;
    int dir;
  };
  std::vector<Hit> hits;
  for (auto y = static_cast<LONG>(std::floor(minY)); y < static_cast<LONG>(std::ceil(maxY)); ++y) {
    double cy = y + 0.5;
    hits.clear();
    for (const Edge& e : edges) {
      // The range includes the top end and leaves out the bottom one, so a vertex lying exactly on
      // the centre line and shared by an upper and a lower edge counts once, not twice. Counting
      // it twice would upset the pairing of crossings.
      if (cy < e.y0 || cy >= e.y1) continue;
      hits.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.x < b.x; });
    auto emit = [&](double xa, double xb) {
      // A pixel belongs to the span when its centre is at or after xa and before xb. Crossings at
      // 2.3 and 5.7 give x0 = 2 and x1 = 6, so pixels 2 to 5 with centres 2.5 to 5.5. Two spans
      // meeting at the same crossing neither overlap nor leave a gap, and a span holding no centre
      // is dropped.
      auto x0 = static_cast<LONG>(std::ceil(xa - 0.5)), x1 = static_cast<LONG>(std::ceil(xb - 0.5));
      if (x0 < x1) out.push_back(RECT{x0, y, x1, y + 1});
    };
    if (fillMode == WINDING) {
      int wind = 0;
      double start = 0;
      for (const Hit& h : hits) {
        int before = wind;
        wind += h.dir;
        // A span opens when the count leaves zero and closes when it returns there. Crossings in
        // between, where the outline overlaps itself, leave no hole and no double painting.
        if (before == 0 && wind != 0) start = h.x;
        else if (before != 0 && wind == 0) emit(start, h.x);
      }
    } else {
      for (size_t i = 0; i + 1 < hits.size(); i += 2) emit(hits[i].x, hits[i + 1].x);
    }
  }
}

// Strokes count segments with the DC's pen: seg(i, a, b) sets segment i's device end points and
// answers whether its end point is drawn too.
template <class Seg>
void strokeSegments(DrawScope& s, const Target& t, size_t count, Seg&& seg) {
  // There are two routes: straight to the pixels when DirectLines::apply accepts the DC and
  // target, otherwise all segments gathered in one PenRaster and stroked together at the end. The
  // direct route can call seg more than once for the same index, so seg must give the same answer
  // each time and have no side effects.
  DCObj* dc = s.dc();
  POINT a{}, b{};
  if (DirectLines::apply(dc, t)) {
    const COLORREF c = dc->penColor();
    const DirectLines lines(t, t.mono ? monoPixel(c) : toPixel(c));
    // A chart's series inside its plot: one look at the bounds spares every segment the clip.
    if (count == 0) return;
    // Seeds the box with a real point, so that the minimum and maximum do not take in the origin.
    // This is why a count of zero has to return first.
    seg(0, a, b);
    RECT box{a.x, a.y, a.x, a.y};
    for (size_t i = 0; i < count; ++i) {
      seg(i, a, b);
      box = RECT{std::min({box.left, a.x, b.x}), std::min({box.top, a.y, b.y}), std::max({box.right, a.x, b.x}),
                 std::max({box.bottom, a.y, b.y})};
    }
    // One segment reaching outside sends the whole set down the slower route, where each line is
    // handled by lines.line instead.
    if (lines.contains(box)) {
      for (size_t i = 0; i < count; ++i) {
        const bool end = seg(i, a, b);
        lines.lineInside(a.x, a.y, b.x, b.y, end);
      }
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      const bool end = seg(i, a, b);
      lines.line(a.x, a.y, b.x, b.y, end);
    }
    return;
  }
  const PenObj* pen = dc->st.pen.obj.get();
  PenRaster pr;
  for (size_t i = 0; i < count; ++i) {
    const bool end = seg(i, a, b);
    penLine(pen, a.x, a.y, b.x, b.y, pr, end);
  }
  strokePen(s, t, pr);
}

// Points of an elliptic arc inside box (device coordinates), counter-clockwise from the radial
// through (xs, ys) to the radial through (xe, ye). The ellipse passes through pixel centres of
// the box's outer pixels.
std::vector<PtF> arcPoints(const RECT& box, int xs, int ys, int xe, int ye) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  // Device y grows downwards, so it is negated to make growing angles run counter-clockwise on the
  // screen.
  double a1 = std::atan2(-(ys - cy), xs - cx), a2 = std::atan2(-(ye - cy), xe - cx);
  // Keeps the sweep positive. When both radials have the same angle this adds a full turn, so the
  // result is the whole ellipse and not an empty arc.
  if (a2 <= a1) a2 += 2 * M_PI;
  // The mean radius times the angle is roughly the arc's length, so the points lie about a pixel
  // apart. A full circle in a 100x100 box gets (50 + 50) * 6.28 / 2, about 314 steps. Tiny arcs
  // still get 8.
  int steps = std::max(8, static_cast<int>((rx + ry) * (a2 - a1) / 2));
  std::vector<PtF> pts;
  pts.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    double a = a1 + (a2 - a1) * i / steps;
    pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return pts;
}

enum ArcKind { kArc, kChord, kPie };
// Shared body of Arc, Chord and Pie. One polygon serves both steps: first the brush fills it,
// unless the kind is kArc, then the pen strokes it, so the outline lies on top. The kinds differ
// in whether the centre is added, whether there is a fill and whether the outline is closed.
BOOL arcShape(HDC hdc, const char* op, ArcKind kind, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record(op, {l, t, r, b, x1, y1, x2, y2}, std::string(), shapeState(dc));
  Target tg = targetOf(s);
  // Having no target to draw on counts as success, and the call has already been recorded by then.
  // The other shape calls do the same.
  if (!tg.ok()) return TRUE;
  RECT box{l + dc->dx(), t + dc->dy(), r + dc->dx(), b + dc->dy()};
  normalizeRect(box);
  // Such a small box draws nothing but succeeds. The scaling below divides by the width and
  // height, so an empty box must not get that far.
  if (box.right - box.left < 2 || box.bottom - box.top < 2) return TRUE;
  int ddx = dc->dx(), ddy = dc->dy();
  std::vector<PtF> arc = arcPoints(box, x1 + ddx, y1 + ddy, x2 + ddx, y2 + ddy);
  // The fill polygon runs through the centres of the outline pixels.
  std::vector<PtF> poly = arc;
  for (auto& p : poly) {
    // Squeezes the arc from the full box to the centres of its outer pixels. In a box 10 wide, x =
    // left becomes left + 0.5 and x = right becomes left + 9.5. Rounding down for the pen then
    // gives pixels left to left + 9, never the excluded right edge.
    p.x = box.left + 0.5 + (p.x - box.left) * (box.right - box.left - 1.0) / (box.right - box.left);
    p.y = box.top + 0.5 + (p.y - box.top) * (box.bottom - box.top - 1.0) / (box.bottom - box.top);
  }
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // The centre needs no such scaling, since the scaling leaves the middle of the box where it is.
  // Added last, it links the arc's end to its start through the two radii.
  if (kind == kPie) poly.push_back({cx, cy});
  if (kind != kArc) {
    BrushSrc br = resolveBrush(dc, dc->st.brush.obj.get(), tg.mono, true);
    if (br.kind != BrushSrc::None) {
      std::vector<PtF> fillPoly = poly;
      std::vector<RECT> spans;
      polygonSpansF(fillPoly, WINDING, spans);
      paintRegion(tg, Region::fromSpans(spans), rop2to3(dc->st.rop2), br);
    }
  }
  if (hasPen(dc)) {
    auto ip = [](const PtF& p) { return POINT{static_cast<LONG>(std::floor(p.x)), static_cast<LONG>(std::floor(p.y))}; };
    std::vector<POINT> pts;
    for (const PtF& p : poly) pts.push_back(ip(p));
    const size_t n = pts.size();
    // An arc stays open, so n points make n - 1 segments. A chord or pie has one more, from the
    // last point back to the first, which the modulo below supplies.
    const size_t segs = kind == kArc ? n - 1 : n;
    strokeSegments(s, tg, segs, [&](size_t i, POINT& a, POINT& c) {
      a = pts[i];
      c = pts[(i + 1) % n];
      // Only the last segment of an open arc draws its own end pixel. Everywhere else that pixel
      // is the start of the following segment, and drawing it twice would show with a rop2 that
      // reads the destination.
      return kind == kArc && i + 1 == segs;
    });
  }
  return TRUE;
}

// A FillRect-style brush fill of a device rectangle with a ternary code.
void fillDeviceRect(const Target& t, RECT r, uint8_t code, const BrushSrc& b) {
  clipRect(t, r, [&](uint32_t* d, int x, int y, int n) { paintRun(d, x, y, n, code, b, t.mono); });
}
}  // namespace

}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

// ------------------------------------------------------------------ lines
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DrawScope s(hdc, false);
  if (!s.ok()) return FALSE;
  s.record("MoveTo", {x, y});
  // The old position must be handed out before it is overwritten. It is kept without the DC
  // offset, which drawing calls add when they use it.
  if (lppt) *lppt = s.dc()->st.cur;
  s.dc()->st.cur = POINT{x, y};
  return TRUE;
}

// The current position moves even when there is no target or no pen, so a following LineTo starts
// from the right place. The line's last pixel is left undrawn, as is usual in GDI, so that a
// connected line can begin there.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  POINT from = dc->st.cur;
  // Testing recording() here means the description strings are built only when somebody will
  // receive them.
  if (s.recording())
    s.record("LineTo", {from.x, from.y, x, y}, std::string(), "pen=" + penDesc(dc, dc->st.pen.obj.get()) + ropWord(dc));
  dc->st.cur = POINT{x, y};
  Target t = targetOf(s);
  if (!t.ok() || !hasPen(dc)) return TRUE;
  strokeSegments(s, t, 1, [&](size_t, POINT& a, POINT& b) {
    a = POINT{from.x + dc->dx(), from.y + dc->dy()};
    b = POINT{x + dc->dx(), y + dc->dy()};
    return false;
  });
  return TRUE;
}

// Neither reads nor moves the current position. Each joint is drawn once, as the start of the next
// segment, and the final point of the last segment is left out.
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording()) {
    NvGdiCall c;
    c.op = "Polyline";
    for (int i = 0; i < cpt; ++i) {
      c.args.push_back(apt[i].x);
      c.args.push_back(apt[i].y);
    }
    c.state = "pen=" + penDesc(dc, dc->st.pen.obj.get()) + ropWord(dc);
    s.add(std::move(c));
  }
  Target t = targetOf(s);
  if (!t.ok() || !hasPen(dc)) return TRUE;
  const int ox = dc->dx(), oy = dc->dy();
  strokeSegments(s, t, static_cast<size_t>(cpt - 1), [&](size_t i, POINT& a, POINT& b) {
    a = POINT{apt[i].x + ox, apt[i].y + oy};
    b = POINT{apt[i + 1].x + ox, apt[i + 1].y + oy};
    return false;
  });
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  if (!apt || cpt == 0) return FALSE;
  POINT cur;
  if (!GetCurrentPositionEx(hdc, &cur)) return FALSE;
  std::vector<POINT> pts;
  // Putting the current position in front means that even a single given point makes the two that
  // Polyline requires.
  pts.push_back(cur);
  pts.insert(pts.end(), apt, apt + cpt);
  BOOL ok = Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
  // The position moves to the last point even if Polyline failed; only the return value tells of
  // the failure. In a recording the call appears as a Polyline followed by a MoveTo.
  MoveToEx(hdc, apt[cpt - 1].x, apt[cpt - 1].y, nullptr);
  return ok;
}

// Each polyline is a separate call with its own record. A count below 2 makes that call fail and
// stops the loop, but the polylines before it have already been drawn. With csz zero nothing is
// drawn and the result is TRUE.
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  if (!apt || !asz) return FALSE;
  for (DWORD i = 0; i < csz; ++i) {
    if (!Polyline(hdc, apt, static_cast<int>(asz[i]))) return FALSE;
    apt += asz[i];
  }
  return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All counts are checked before anything is recorded or painted, so a bad one leaves no
  // half-drawn figure.
  for (int i = 0; i < csz; ++i)
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording()) {
    NvGdiCall c;
    c.op = csz == 1 ? "Polygon" : "PolyPolygon";
    int total = 0;
    for (int i = 0; i < csz; ++i) total += asz[i];
    for (int i = 0; i < total; ++i) {
      c.args.push_back(apt[i].x);
      c.args.push_back(apt[i].y);
    }
    c.state = shapeState(dc) + (dc->st.polyFill == WINDING ? " fill=winding" : " fill=alternate");
    s.add(std::move(c));
  }
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  int total = 0;
  for (int i = 0; i < csz; ++i) total += asz[i];
  // The points are moved to device coordinates in a copy, since the caller's array is const and
  // the record above holds them without the offset.
  std::vector<POINT> dev(apt, apt + total);
  for (POINT& p : dev) {
    p.x += dc->dx();
    p.y += dc->dy();
  }
  BrushSrc b = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, true);
  uint8_t code = rop2to3(dc->st.rop2);
  if (b.kind != BrushSrc::None) {
    // The scan gives each row's spans in order and apart, so they are painted
    // straight through the clip, each pixel once.
    std::vector<RECT> spans;
    polygonSpans(dev.data(), asz, csz, dc->st.polyFill, spans);
    paintSpans(t, spans, code, b);
  }
  if (hasPen(dc)) {
    // Every polygon closed: each point starts the segment to the next point of its polygon.
    std::vector<size_t> next(dev.size());
    size_t first = 0;
    for (int k = 0; k < csz; ++k) {
      const auto n = static_cast<size_t>(asz[k]);
      // With counts 3 and 4 the table is 1, 2, 0, 4, 5, 6, 3: the modulo wraps inside each
      // polygon, so no line joins one polygon to the next.
      for (size_t i = 0; i < n; ++i) next[first + i] = first + (i + 1) % n;
      first += n;
    }
    strokeSegments(s, t, dev.size(), [&](size_t i, POINT& a, POINT& b) {
      a = dev[i];
      b = dev[next[i]];
      return false;
    });
  }
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) { return PolyPolygon(hdc, apt, &cpt, 1); }

// ------------------------------------------------------------------ shapes
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("Rectangle", {left, top, right, bottom}, std::string(), shapeState(dc));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  RECT box = shapeBox(dc, left, top, right, bottom);
  // Tested before a wide pen enlarges the box, so an empty rectangle draws nothing whatever the
  // pen's width.
  if (box.left >= box.right || box.top >= box.bottom) return TRUE;
  if (!hasPen(dc)) {
    BrushSrc b = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, true);
    if (b.kind != BrushSrc::None) fillDeviceRect(t, box, rop2to3(dc->st.rop2), b);
    return TRUE;
  }
  const PenObj* pen = dc->st.pen.obj.get();
  if (pen->width > 1 && pen->style != PS_INSIDEFRAME) {
    // A wide pen is centred on the rectangle's outline.
    int grow = pen->width / 2;
    InflateRect(&box, grow, grow);
    box.right -= 1 - (pen->width & 1);
    box.bottom -= 1 - (pen->width & 1);
  }
  fillAndFrame(s, t, Region(box));
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("RoundRect", {left, top, right, bottom, width, height}, std::string(), shapeState(dc));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  RECT box = shapeBox(dc, left, top, right, bottom);
  std::vector<RECT> spans;
  roundRectSpans(box.left, box.top, box.right, box.bottom, width, height, spans);
  // The box is not enlarged for wide pens as in Rectangle, so the whole band lies inside the
  // rounded shape. Ellipse works the same way.
  fillAndFrame(s, t, Region::fromSpans(spans));
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("Ellipse", {left, top, right, bottom}, std::string(), shapeState(dc));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  RECT box = shapeBox(dc, left, top, right, bottom);
  std::vector<RECT> spans;
  ellipseSpans(box.left, box.top, box.right, box.bottom, spans);
  fillAndFrame(s, t, Region::fromSpans(spans));
  return TRUE;
}

BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  return arcShape(hdc, "Pie", kPie, left, top, right, bottom, xr1, yr1, xr2, yr2);
}
BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return arcShape(hdc, "Chord", kChord, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return arcShape(hdc, "Arc", kArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

// ------------------------------------------------------------------ pixels
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DrawScope s(hdc);
  if (!s.ok()) return CLR_INVALID;
  if (s.recording())
    s.record("SetPixel", {x, y}, std::string(), "color=" + hexColor(color));
  Target t = targetOf(s);
  int dx = x + s.dc()->dx(), dy = y + s.dc()->dy();
  if (!t.ok() || !t.clip->contains(dx, dy)) return CLR_INVALID;
  uint32_t p = t.mono ? monoPixel(color) : toPixel(color);
  *t.px(dx, dy) = p;
  // Returns the colour converted back from the stored pixel, which can differ from the one asked
  // for, above all on a mono target.
  return toColor(p);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DrawScope s(hdc, false);
  if (!s.ok()) return CLR_INVALID;
  Target t = targetOf(s);
  int dx = x + s.dc()->dx(), dy = y + s.dc()->dy();
  if (!t.ok() || !t.clip->contains(dx, dy)) return CLR_INVALID;
  // Clearing the top byte keeps any real pixel from being mistaken for CLR_INVALID, which has all
  // bits set. Points outside the clip do return CLR_INVALID, even though this call only reads.
  return toColor(*t.px(dx, dy)) & 0xFFFFFF;
}

// Finds the whole connected area first and paints it afterwards. The tests read the target's
// pixels, so painting during the search would change their answers.
BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("ExtFloodFill", {x, y, static_cast<long>(type)}, std::string(),
             "color=" + hexColor(color) + " brush=" + brushDesc(dc, dc->st.brush.obj.get()));
  Target t = targetOf(s);
  int sx = x + dc->dx(), sy = y + dc->dy();
  if (!t.ok() || !t.clip->contains(sx, sy)) return FALSE;
  // The top byte is dropped here and in the test below, so pixels are compared by colour alone.
  uint32_t ref = (t.mono ? monoPixel(color) : toPixel(color)) & 0x00FFFFFF;
  auto inside = [&](int px, int py) {
    uint32_t v = *t.px(px, py) & 0x00FFFFFF;
    // A surface fill spreads over pixels of the given colour; a border fill spreads over
    // everything until it meets that colour.
    return type == FLOODFILLSURFACE ? v == ref : v != ref;
  };
  if (!inside(sx, sy)) return FALSE;
  RECT box = t.clip->box();
  int bw = box.right - box.left, bh = box.bottom - box.top;
  // One byte for each pixel of the clip's bounding box, so the memory used follows the clip's size
  // and not the size of the filled area.
  std::vector<uint8_t> seen(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
  auto mark = [&](int px, int py) -> uint8_t& {
    return seen[static_cast<size_t>(py - box.top) * static_cast<size_t>(bw) + static_cast<size_t>(px - box.left)];
  };
  auto ok = [&](int px, int py) {
    // The bounds tests must stay first, because mark indexes the array without a check and callers
    // do ask about pixels just outside the box.
    return px >= box.left && px < box.right && py >= box.top && py < box.bottom && !mark(px, py) &&
           t.clip->contains(px, py) && inside(px, py);
  };
  std::vector<RECT> spans;
  std::vector<POINT> stack{POINT{sx, sy}};
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    // The same run can be put on the stack from the row above and from the row below. Whichever
    // copy comes off second finds its pixel marked and is dropped here, so the spans never
    // overlap.
    if (!ok(p.x, p.y)) continue;
    int x0 = p.x, x1 = p.x;
    while (ok(x0 - 1, p.y)) --x0;
    while (ok(x1 + 1, p.y)) ++x1;
    for (int i = x0; i <= x1; ++i) mark(i, p.y) = 1;
    spans.push_back(RECT{x0, p.y, x1 + 1, p.y + 1});
    for (int ny : {p.y - 1, p.y + 1}) {
      bool run = false;
      for (int i = x0; i <= x1; ++i) {
        bool can = ok(i, ny);
        // One seed for each unbroken run is enough, as the run is widened both ways when taken off
        // the stack. If the row covers 2 to 9 and the next row is open at 2 to 4 and 7 to 9, the
        // seeds are 2 and 7.
        if (can && !run) stack.push_back(POINT{i, ny});
        run = can;
      }
    }
  }
  BrushSrc b = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, true);
  paintSpans(t, spans, 0xF0, b);
  return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

// ------------------------------------------------------------------ brush fills
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return FALSE;
  BrushPtr keep;
  // The brush is looked up before the DC is opened, so a bad handle records nothing. The pointer b
  // is used up to the last line, so keep has to stay in scope as long.
  const BrushObj* b = brushFromHandle(hbr, keep);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DrawScope s(hDC);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("FillRect", {lprc->left, lprc->top, lprc->right, lprc->bottom}, std::string(), "brush=" + brushDesc(dc, b));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  RECT r{lprc->left + dc->dx(), lprc->top + dc->dy(), lprc->right + dc->dx(), lprc->bottom + dc->dy()};
  // The edges are not put in order, so a reversed rectangle paints nothing, unlike in PatBlt. It
  // still counts as success.
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  // 0xF0 is the ternary code that copies the brush, as in PATCOPY. The DC's rop2 plays no part in
  // this fill.
  fillDeviceRect(t, r, 0xF0, resolveBrush(dc, b, t.mono, false));
  return TRUE;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return FALSE;
  BrushPtr keep;
  const BrushObj* b = brushFromHandle(hbr, keep);
  if (!b) return FALSE;
  DrawScope s(hDC);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("FrameRect", {lprc->left, lprc->top, lprc->right, lprc->bottom}, std::string(),
             "brush=" + brushDesc(dc, b));
  Target t = targetOf(s);
  RECT r{lprc->left + dc->dx(), lprc->top + dc->dy(), lprc->right + dc->dx(), lprc->bottom + dc->dy()};
  if (!t.ok() || r.left >= r.right || r.top >= r.bottom) return TRUE;
  // The frame as four rectangles that do not overlap: the top and bottom rows
  // whole, the side columns between them.
  const BrushSrc brush = resolveBrush(dc, b, t.mono, false);
  fillDeviceRect(t, RECT{r.left, r.top, r.right, r.top + 1}, 0xF0, brush);
  // The size tests keep thin frames from painting a row or column twice. A 5x4 rectangle takes 5 +
  // 5 + 2 + 2 = 14 pixels; one row high, only the top row is painted.
  if (r.bottom - r.top > 1) fillDeviceRect(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, 0xF0, brush);
  if (r.bottom - r.top > 2) {
    fillDeviceRect(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, 0xF0, brush);
    if (r.right - r.left > 1) fillDeviceRect(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, 0xF0, brush);
  }
  return TRUE;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  DrawScope s(hDC);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  s.record("InvertRect", {lprc->left, lprc->top, lprc->right, lprc->bottom});
  Target t = targetOf(s);
  RECT r{lprc->left + dc->dx(), lprc->top + dc->dy(), lprc->right + dc->dx(), lprc->bottom + dc->dy()};
  if (!t.ok() || r.left >= r.right || r.top >= r.bottom) return TRUE;
  // 0x55 inverts the destination and uses neither brush nor source, so an empty BrushSrc will do.
  fillDeviceRect(t, r, 0x55, BrushSrc());
  return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  // The ternary code sits in bits 16 to 23 of the rop: PATCOPY, 0x00F00021, gives 0xF0. Codes that
  // need a source bitmap, such as that of SRCCOPY, are refused before recording, since this call
  // has none to offer.
  auto code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  if (ropUsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char ropHex[16];
  std::snprintf(ropHex, sizeof ropHex, "%06X", static_cast<unsigned>(rop & 0xFFFFFF));
  if (s.recording())
    s.record("PatBlt", {x, y, w, h}, std::string(),
             std::string("rop=") + ropHex + " brush=" + brushDesc(dc, dc->st.brush.obj.get()));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  RECT r{x + dc->dx(), y + dc->dy(), x + w + dc->dx(), y + h + dc->dy()};
  // A negative width or height is allowed: x = 10 with w = -4 covers pixels 6 to 9.
  normalizeRect(r);
  fillDeviceRect(t, r, code, resolveBrush(dc, dc->st.brush.obj.get(), t.mono, false));
  return TRUE;
}

// ------------------------------------------------------------------ regions on DCs
BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  RegionPtr rg = get<RegionObj>(hrgn);
  BrushPtr keep;
  const BrushObj* b = brushFromHandle(hbr, keep);
  if (!rg || !b) return FALSE;
  Region r;
  {
    // The region is copied under its lock and drawn from the copy, so the lock is not held while
    // painting and the later offset does not move the caller's region.
    std::lock_guard<std::mutex> g(rg->m);
    r = rg->rgn;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  // Taken before the offset, so the record holds the region's bounds in the caller's coordinates.
  // Only the bounding box is recorded, not the shape.
  RECT box = r.box();
  if (s.recording())
    s.record("FillRgn", {box.left, box.top, box.right, box.bottom}, std::string(), "brush=" + brushDesc(dc, b));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  r.offset(dc->dx(), dc->dy());
  paintRegion(t, r, 0xF0, resolveBrush(dc, b, t.mono, false));
  return TRUE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  // Borrows the brush selected into the DC, so the call is recorded as a FillRgn.
  HGDIOBJ br = GetCurrentObject(hdc, OBJ_BRUSH);
  return br ? FillRgn(hdc, hrgn, static_cast<HBRUSH>(br)) : FALSE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  RegionPtr rg = get<RegionObj>(hrgn);
  BrushPtr keep;
  const BrushObj* b = brushFromHandle(hbr, keep);
  if (!rg || !b || w < 0 || h < 0) return FALSE;
  Region r;
  {
    std::lock_guard<std::mutex> g(rg->m);
    r = rg->rgn;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  RECT box = r.box();
  if (s.recording())
    s.record("FrameRgn", {box.left, box.top, box.right, box.bottom, w, h}, std::string(), "brush=" + brushDesc(dc, b));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  // The frame is the region minus the region shrunk by w horizontally and h vertically.
  Region inner = r;
  // Every shift from 1 to w is applied to the original region, so a pixel stays inside only if its
  // w neighbours on both sides belong to the region. Shifting by w alone would step over gaps
  // narrower than that. For a 10x10 square with w = 2 and h = 1 the inner part is 6x8, leaving a
  // frame of 52 pixels. With both zero the frame is empty.
  for (int i = 1; i <= w; ++i) {
    Region a = r, c = r;
    a.offset(i, 0);
    c.offset(-i, 0);
    inner = Region::combine(Region::combine(inner, a, RGN_AND), c, RGN_AND);
  }
  for (int i = 1; i <= h; ++i) {
    Region a = r, c = r;
    a.offset(0, i);
    c.offset(0, -i);
    inner = Region::combine(Region::combine(inner, a, RGN_AND), c, RGN_AND);
  }
  Region frame = Region::combine(r, inner, RGN_DIFF);
  frame.offset(dc->dx(), dc->dy());
  paintRegion(t, frame, 0xF0, resolveBrush(dc, b, t.mono, false));
  return TRUE;
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  RegionPtr rg = get<RegionObj>(hrgn);
  if (!rg) return FALSE;
  Region r;
  {
    std::lock_guard<std::mutex> g(rg->m);
    r = rg->rgn;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  RECT box = r.box();
  s.record("InvertRgn", {box.left, box.top, box.right, box.bottom});
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  r.offset(s.dc()->dx(), s.dc()->dy());
  // The same destination inversion as InvertRect, so a second call with the same region and clip
  // restores the colours.
  paintRegion(t, r, 0x55, BrushSrc());
  return TRUE;
}

}  // extern "C"
