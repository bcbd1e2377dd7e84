// Test support of the drawing family: the colour depth display DCs report,
// the direct path of thin lines, font families hidden from enumeration, the
// count of live objects, and the call recorders (NvGdiRecorder, in
// <win/gdisurface.h>) on DCs and printers. In the test library
// nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/gdiprint.h>
#include <win/gdisurface.h>

extern "C" {
// BITSPIXEL that display DCs report (32 by default, and again after 0); 8
// takes the low-colour paths.
NVAPI void WINAPI NvGdiSetScreenBitsPixel(int bpp);
// Thin solid lines drawn over with R2_COPYPEN go straight into the surface (on
// by default). Off, they take the general pen rasteriser, which draws the
// same pixels: tests compare the two. Returns the previous setting.
NVAPI BOOL WINAPI NvGdiSetDirectLines(BOOL enable);
// Hides a family from EnumFontFamilies(Ex) (case-insensitive), or shows it again.
NVAPI void WINAPI NvGdiHideFontFamily(LPCSTR face, BOOL hide);
// Number of live GDI objects (pens, brushes, fonts, bitmaps, regions, DCs,
// icons, image lists), to find leaked handles.
NVAPI DWORD WINAPI NvGdiObjectCount();
// Attaches a recorder to a DC (NULL detaches). The recorder must outlive the attachment.
NVAPI BOOL WINAPI NvGdiAttachRecorder(HDC hdc, NvGdiRecorder* recorder);
// A memory DC holding a 32-bit bitmap of cx by cy (filled white), with a
// recorder attached. DeleteDC frees the bitmap too.
NVAPI HDC WINAPI NvGdiCreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder);
}

// The recorder that DCs of NV_PRINTER_RECORDER list their calls on (NULL: none).
NVAPI void NvGdiSetPrinterRecorder(NvGdiRecorder* recorder);
