// Platform-side drawing services beyond the drawing API itself:
//  - the seam the window manager and the display backend use to make window and screen DCs
//    (a DC over a surface bitmap, with an origin and a visible region);
//  - the screen's surface and its reported colour depth;
//  - reading and writing image files;
//  - the call recorder that tests attach to a DC (through the test library, <win/gditest.h>)
//    to see what was drawn on it.
#pragma once
#include <win/gdi.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

extern "C" {

// A DC that draws on hbmSurface (any colour bitmap; the window manager keeps one per top-level
// window). Device point (0, 0) lies at the origin in surface pixels; drawing is limited to the
// visible region (in surface pixels; NULL = the whole surface) intersected with the DC's own clip
// region. The surface cannot be replaced with SelectObject. DeleteDC releases the DC.
NVAPI HDC WINAPI NvGdiCreateSurfaceDC(HBITMAP hbmSurface);
NVAPI BOOL WINAPI NvGdiSetSurfaceDCOrigin(HDC hdc, int x, int y);
NVAPI BOOL WINAPI NvGdiGetSurfaceDCOrigin(HDC hdc, LPPOINT ppt);
NVAPI BOOL WINAPI NvGdiSetSurfaceDCVisRgn(HDC hdc, HRGN hrgnVis);  // the region is copied
// Puts a DC back to the state of a new one (objects, colours, modes, origins, clip, saved
// states); GetDC hands out DCs from a cache and resets them first.
NVAPI BOOL WINAPI NvGdiResetDC(HDC hdc);

// The screen: CreateDC("DISPLAY") and GetDC(NULL) draw on the desktop surface. Until the backend
// installs its own it is a memory surface of the work-area size (1024 x 768 by default).
NVAPI HBITMAP WINAPI NvGdiGetDesktopSurface();
NVAPI BOOL WINAPI NvGdiSetDesktopSurface(HBITMAP hbm);  // NULL puts the default surface back
NVAPI BOOL WINAPI NvGdiSetDesktopSize(int cx, int cy);  // resizes the default surface
NVAPI HDC WINAPI NvGdiCreateScreenDC();
// Called before a screen DC reads or draws the desktop surface's pixels and before
// NvGdiGetDesktopSurface hands it out: a display that composes its screen image on demand brings
// it up to date there. The hook may take a lock of its own but must not draw through gdi (a DC
// may be locked while it runs). NULL removes the hook.
typedef void (*NVDESKTOPUSE)(void* context);
NVAPI void WINAPI NvGdiSetDesktopUseHook(NVDESKTOPUSE hook, void* context);
// Display DCs report 32 BITSPIXEL, and thin solid lines drawn over with R2_COPYPEN go straight
// into the surface; tests change both through the test library (<win/gditest.h>).

// Many solid fills in one call, for pictures made of bands (gradients). Rectangle i is filled
// with colors[i] exactly as FillRect with a solid brush of that colour fills it; polygon i
// (asz[i] points, at least 2, taken in turn from apt) exactly as Polygon fills it with a null
// pen, a solid brush of colors[i] and the DC's fill mode and mix mode. Fills are made in order.
// FALSE, drawing nothing, on a bad argument.
NVAPI BOOL WINAPI NvGdiFillSolidRects(HDC hdc, const RECT* prc, const COLORREF* colors, int count);
NVAPI BOOL WINAPI NvGdiFillSolidPolygons(HDC hdc, const POINT* apt, const INT* asz, const COLORREF* colors, int count);

// Image files. Loading gives a DIB section: .bmp files keep their depth (1, 4, 8, 16, 24 or 32
// bits), .png files become 32-bit with straight alpha. fuLoad takes LR_LOADMAP3DCOLORS,
// LR_LOADTRANSPARENT, LR_MONOCHROME and LR_CREATEDIBSECTION (without it a compatible bitmap is
// returned). Failures return NULL with the last error set (ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_DATA for a damaged or unsupported file).
NVAPI HBITMAP WINAPI NvGdiLoadBitmapFile(LPCSTR path, UINT fuLoad);
NVAPI HBITMAP WINAPI NvGdiLoadBitmapMemory(const void* data, size_t size, UINT fuLoad);
// A packed DIB (BITMAPINFOHEADER, colour table, bits), as bitmap resources are stored.
NVAPI HBITMAP WINAPI NvGdiLoadPackedDIB(const void* data, size_t size, UINT fuLoad);
// An .ico or .cur file image; picks the entry closest to cx by cy (0 = the first entry's size).
NVAPI HICON WINAPI NvGdiLoadIconMemory(const void* data, size_t size, int cx, int cy, BOOL fIcon);
// Writes a bitmap as .png (by the extension, case-insensitive) or else .bmp. 32-bit bitmaps are
// written with their alpha byte; others as 24-bit colour (or with their colour table for
// palettised DIB sections).
NVAPI BOOL WINAPI NvGdiSaveBitmapFile(HBITMAP hbm, LPCSTR path);
// Writes a rectangle of what a DC shows (its bitmap or surface) as .png or .bmp.
NVAPI BOOL WINAPI NvGdiSaveDCFile(HDC hdc, const RECT* prc, LPCSTR path);

// Called after SetSysColors changed the table, outside gdi's locks; the window
// manager installs it to tell every window (WM_SYSCOLORCHANGE) and repaint.
typedef void (*NVSYSCOLORSCHANGED)();
NVAPI void WINAPI NvGdiSetSysColorsChangedHook(NVSYSCOLORSCHANGED hook);

// A 32-bit top-down DIB section of cx by cy pixels, the layout of every surface
// and image of the platform: BGRA, rows of cx * 4 bytes, the first row on top.
// *ppBits (when given) receives the pixels, which start zeroed. NULL (and
// *ppBits NULL) on failure or when either size is not positive.
NVAPI HBITMAP WINAPI NvGdiCreateDib32(int cx, int cy, uint32_t** ppBits);
}

// The header of such a bitmap, for CreateDIBSection, GetDIBits and SetDIBits.
inline BITMAPINFO NvGdiDib32Info(int cx, int cy) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// One drawing call seen on a DC: the function name, its numeric arguments in logical coordinates
// (in the function's own order; a RECT argument counts as four numbers), the text it drew, and
// the state it drew with as "key=value" words (pen, brush, colours, font, raster operation).
struct NvGdiCall {
  std::string op;
  std::vector<long> args;
  std::string text;
  std::string state;
  // "FillRect(0,0,10,10) brush=solid:C0C0C0"; text in double quotes after the numbers.
  NVAPI std::string str() const;
  // The value of one state word ("" when absent): call.get("brush") == "solid:C0C0C0".
  NVAPI std::string get(const std::string& key) const;
};

// Collects the calls made on the DCs it is attached to. Only the outermost call is listed
// (DrawEdge is one entry, not the fills it is made of). Thread-safe.
class NVAPI NvGdiRecorder {
 public:
  NvGdiRecorder();
  ~NvGdiRecorder();
  NvGdiRecorder(const NvGdiRecorder&) = delete;
  NvGdiRecorder& operator=(const NvGdiRecorder&) = delete;

  std::vector<NvGdiCall> calls() const;
  std::vector<NvGdiCall> find(const std::string& op) const;
  std::vector<std::string> lines() const;  // str() of every call
  size_t size() const;
  void clear();
  void add(NvGdiCall call);

 private:
  mutable std::mutex m_;
  std::vector<NvGdiCall> calls_;
};
