// Bitmap resources with their colours replaced, for toolbar pictures drawn in
// the system's colours.
#include <vector>

#include <win/controls.h>

// Loads a bitmap resource and returns a screen-compatible copy in which pixels of certain colours
// are replaced. The caller's map is used when it has entries; otherwise black, two greys and white
// become the system's button colours. The copy is recoloured pixel by pixel after one blit, and
// the source bitmap is deleted. The caller owns the result; a resource that does not load gives
// null.
NVAPI HBITMAP WINAPI CreateMappedBitmap(HINSTANCE hInstance, INT_PTR idBitmap, UINT /*wFlags*/, LPCOLORMAP lpColorMap,
                                        int iNumMaps) {
  std::vector<COLORMAP> map;
  if (lpColorMap != nullptr && iNumMaps > 0) {
    map.assign(lpColorMap, lpColorMap + iNumMaps);
  } else {
    map = {{RGB(0, 0, 0), ::GetSysColor(COLOR_BTNTEXT)},
           {RGB(128, 128, 128), ::GetSysColor(COLOR_BTNSHADOW)},
           {RGB(192, 192, 192), ::GetSysColor(COLOR_BTNFACE)},
           {RGB(255, 255, 255), ::GetSysColor(COLOR_BTNHIGHLIGHT)}};
  }
  HBITMAP src = ::LoadBitmap(hInstance, reinterpret_cast<LPCSTR>(idBitmap));
  BITMAP bm{};
  if (!src || !::GetObject(src, sizeof(bm), &bm)) {
    if (src) ::DeleteObject(src);
    return nullptr;
  }
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen);
  HDC to = ::CreateCompatibleDC(screen);
  HBITMAP out = ::CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  HGDIOBJ oldFrom = ::SelectObject(from, src);
  HGDIOBJ oldTo = ::SelectObject(to, out);
  ::BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  for (int y = 0; y < bm.bmHeight; ++y) {
    for (int x = 0; x < bm.bmWidth; ++x) {
      const COLORREF c = ::GetPixel(to, x, y);
      // The first matching entry decides, and its result is not looked up again: with A to B and B
      // to C, A ends as B.
      for (const COLORMAP& m : map) {
        if (c == m.from) {
          ::SetPixel(to, x, y, m.to);
          break;
        }
      }
    }
  }
  ::SelectObject(from, oldFrom);
  ::SelectObject(to, oldTo);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(src);
  return out;
}
