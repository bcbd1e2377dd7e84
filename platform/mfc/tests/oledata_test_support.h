// What the OLE data transfer tests and their peer process share: a test
// format, a small bitmap, and a text that says what a bitmap holds.
#pragma once

#include <com.h>
#include <mfc.h>

#include <cstdio>
#include <string>

inline CLIPFORMAT TestFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormat("NvOleTestFormat")); }

// An 8x4 bitmap, red with one blue pixel at (5, 2).
inline HBITMAP TestBitmap() {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 8, 4);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 8, 4};
  FillRect(dc, &all, red);
  DeleteObject(red);
  SetPixel(dc, 5, 2, RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return b;
}

// "WxH <pixel 0,0> <pixel 5,2>", the pixels as COLORREF values in hex.
inline std::string DescribeBitmap(HBITMAP b) {
  if (!b) return "<null>";
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d %06lx %06lx", static_cast<int>(bm.bmWidth), static_cast<int>(bm.bmHeight),
                static_cast<unsigned long>(GetPixel(dc, 0, 0)), static_cast<unsigned long>(GetPixel(dc, 5, 2)));
  SelectObject(dc, old);
  DeleteDC(dc);
  return text;
}
