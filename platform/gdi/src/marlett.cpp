// The symbol glyphs that the system asks of the "Marlett" face, drawn as shapes scaled to the
// requested cell: caption buttons, arrows, check marks, bullets and the size grip.
#include <algorithm>
#include <cmath>

#include "font.h"

namespace nv::gdi {
namespace {

struct Cell {
  int s;
  std::vector<uint8_t>& cov;
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < s && y < s) cov[static_cast<size_t>(y) * s + x] = 255;
  }
  void rect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y);
  }
  // Outline of a box with a thicker top edge (a window).
  void window(int x0, int y0, int x1, int y1, int top) {
    rect(x0, y0, x1, y0 + top);
    rect(x0, y0, x0 + 1, y1);
    rect(x1 - 1, y0, x1, y1);
    rect(x0, y1 - 1, x1, y1);
  }
  void poly(std::initializer_list<std::pair<double, double>> pts) {
    std::vector<std::pair<double, double>> p(pts);
    size_t n = p.size();
    for (int y = 0; y < s; ++y) {
      double cy = y + 0.5;
      std::vector<double> xs;
      for (size_t i = 0; i < n; ++i) {
        auto [ax, ay] = p[i];
        auto [bx, by] = p[(i + 1) % n];
        if (ay == by) continue;
        if ((cy >= std::min(ay, by)) && (cy < std::max(ay, by))) xs.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        int x0 = static_cast<int>(std::ceil(xs[i] - 0.5)), x1 = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
        for (int x = x0; x < x1; ++x) set(x, y);
      }
    }
  }
  // A straight stroke of the given thickness between two points.
  void stroke(double x0, double y0, double x1, double y1, double t) {
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (len == 0) return;
    double nx = -dy / len * t / 2, ny = dx / len * t / 2;
    poly({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}});
  }
  void disc(double cx, double cy, double r) {
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        double ddx = x + 0.5 - cx, ddy = y + 0.5 - cy;
        if (ddx * ddx + ddy * ddy <= r * r) set(x, y);
      }
  }
  // A solid triangle pointing in a direction, centred in the cell: 0 left, 1 right, 2 up, 3 down.
  void arrow(int dir) {
    int base = std::max(3, (s * 4 / 9) | 1);  // odd, so the tip sits on a pixel centre
    int depth = (base + 1) / 2;
    int cx = s / 2, cy = s / 2;
    for (int i = 0; i < depth; ++i) {
      int half = depth - 1 - i;  // row i from the base: half-width shrinks to the tip
      for (int k = -half; k <= half; ++k) {
        switch (dir) {
          case 0: set(cx + depth / 2 - i, cy + k); break;
          case 1: set(cx - depth / 2 + i, cy + k); break;
          case 2: set(cx + k, cy + depth / 2 - i); break;
          default: set(cx + k, cy - depth / 2 + i); break;
        }
      }
    }
  }
};

}  // namespace

void drawSymbolGlyph(uint32_t cp, int size, Glyph& g) {
  int s = std::max(1, size);
  g.w = g.h = s;
  g.left = 0;
  g.top = s;
  g.advance = s;
  g.cov.assign(static_cast<size_t>(s) * s, 0);
  Cell c{s, g.cov};
  int t = std::max(1, s / 8);       // stroke thickness
  int m = std::max(1, s * 2 / 9);   // margin
  switch (cp) {
    case '0': {  // minimize: a bar at the bottom
      int bh = std::max(2, s / 7);
      c.rect(m, s - m - bh, s - m - (s - 2 * m) / 3, s - m);
      break;
    }
    case '1':  // maximize: a window
      c.window(m, m, s - m, s - m, std::max(2, s / 7));
      break;
    case '2': {  // restore: two overlapping windows
      int off = std::max(2, s / 5);
      int top = std::max(1, s / 9);
      c.window(m + off, m, s - m, s - m - off, top);
      // The front window hides what lies behind it.
      for (int y = m + off; y < s - m; ++y)
        for (int x = m; x < s - m - off; ++x) g.cov[static_cast<size_t>(y) * s + x] = 0;
      c.window(m, m + off, s - m - off, s - m, top);
      break;
    }
    case 'r': {  // close: a cross
      double a = m, b = s - m;
      c.stroke(a, a, b, b, t + 0.5);
      c.stroke(b, a, a, b, t + 0.5);
      break;
    }
    case 's': {  // help: a question mark of strokes
      double cx = s / 2.0;
      c.stroke(cx - s * 0.18, s * 0.3, cx, s * 0.2, t);
      c.stroke(cx, s * 0.2, cx + s * 0.18, s * 0.32, t);
      c.stroke(cx + s * 0.18, s * 0.32, cx, s * 0.5, t);
      c.stroke(cx, s * 0.5, cx, s * 0.62, t);
      c.rect(static_cast<int>(cx - t / 2.0), s * 3 / 4, static_cast<int>(cx - t / 2.0) + t, s * 3 / 4 + t);
      break;
    }
    case '3': c.arrow(0); break;  // left
    case '4': c.arrow(1); break;  // right
    case '5': c.arrow(2); break;  // up
    case '6': c.arrow(3); break;  // down
    case '8': c.arrow(1); break;  // menu sub-menu arrow
    case 'a':
    case 'b': {  // check mark
      double w = std::max(1.5, s / 7.0);
      c.stroke(s * 0.22, s * 0.5, s * 0.42, s * 0.7, w);
      c.stroke(s * 0.42, s * 0.7, s * 0.78, s * 0.3, w);
      break;
    }
    case 'h':
    case 'i':  // bullet
      c.disc(s / 2.0, s / 2.0, s / 6.0 + 0.5);
      break;
    case 'n':  // radio button interior
      c.disc(s / 2.0, s / 2.0, s / 2.0 - 1);
      break;
    case 'l':
    case 'm':
    case 'j':
    case 'k': {  // radio button rings (parts): the full ring
      double r = s / 2.0 - 0.5;
      for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
          double d = std::hypot(x + 0.5 - s / 2.0, y + 0.5 - s / 2.0);
          if (d <= r && d > r - 1.2) c.set(x, y);
        }
      break;
    }
    case 'o':
    case 'p': {  // size grip: three diagonal strokes in the bottom-right corner ('p' one pixel
                 // further in, for the highlight drawn under the shadow strokes)
      int shift = cp == 'p' ? 1 : 0;
      int step = std::max(3, s / 4);
      for (int k = 1; k <= 3; ++k) {
        int d = k * step - shift;
        for (int i = 0; i < d; ++i) c.set(s - 1 - i, s - d + i);
      }
      break;
    }
    case 'x': {  // small close
      double a = s * 0.3, b = s * 0.7;
      c.stroke(a, a, b, b, t);
      c.stroke(b, a, a, b, t);
      break;
    }
    case 't':  // small up arrow
      c.arrow(2);
      break;
    case 'u':  // small down arrow
      c.arrow(3);
      break;
    default: break;
  }
}

}  // namespace nv::gdi
