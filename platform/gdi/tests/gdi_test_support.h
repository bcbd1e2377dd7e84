// A small 32-bit canvas for pixel tests: a top-down DIB section selected into a memory DC.
#pragma once
#include <gtest/gtest.h>
#include <win/gdi.h>
#include <win/kernel.h>
#include <win/gdisurface.h>

#include <string>
#include <vector>

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;

  Canvas(int cx, int cy, COLORREF fill = RGB(255, 255, 255)) : w(cx), h(cy) {
    bmp = NvGdiCreateDib32(cx, cy, &bits);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
    clear(fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void clear(COLORREF c) {
    uint32_t p = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    for (int i = 0; i < w * h; ++i) bits[i] = p;
  }
  // The colour at (x, y) read straight from the bits.
  COLORREF at(int x, int y) const {
    uint32_t p = bits[y * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  uint32_t raw(int x, int y) const { return bits[y * w + x]; }
  // One character per pixel: '.' for `bg`, '#' for `fg`, '?' for anything else.
  std::string map(COLORREF fg, COLORREF bg = RGB(255, 255, 255)) const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        COLORREF c = at(x, y);
        s += c == fg ? '#' : c == bg ? '.' : '?';
      }
      s += '\n';
    }
    return s;
  }
  int count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += at(x, y) == c;
    return n;
  }
  // Bounding box of pixels that differ from `bg` (empty when none).
  RECT inkBox(COLORREF bg = RGB(255, 255, 255)) const {
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != bg) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.left >= r.right) r = RECT{0, 0, 0, 0};
    return r;
  }
};

// Selects an object into a DC for a scope and deletes it afterwards.
struct Use {
  HDC dc;
  HGDIOBJ obj, old;
  bool own;
  Use(HDC d, HGDIOBJ o, bool owned = true) : dc(d), obj(o), old(SelectObject(d, o)), own(owned) {}
  ~Use() {
    SelectObject(dc, old);
    if (own) DeleteObject(obj);
  }
};

inline std::string rows(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}
