// The controls of the gdi module that the platform's test library offers to
// tests (<win/gditest.h>): the colour depth display DCs report, the direct
// path of thin lines, font families hidden from enumeration, the count of
// live objects, and the call recorders. This header is seen only by the gdi
// module and the test library: a program never changes what the screen and
// the installed fonts are for the whole process, nor watches its own drawing.
#pragma once
#include <win/gdisurface.h>

// Each entry behaves as the test entry point of the same name.
struct NvGdiControl {
  void (*setScreenBitsPixel)(int bpp);
  BOOL (*setDirectLines)(BOOL enable);
  void (*hideFontFamily)(LPCSTR face, BOOL hide);
  DWORD (*objectCount)();
  BOOL (*attachRecorder)(HDC hdc, NvGdiRecorder* recorder);
  HDC (*createRecordingDC)(int cx, int cy, NvGdiRecorder* recorder);
  void (*setPrinterRecorder)(NvGdiRecorder* recorder);
};

NVAPI const NvGdiControl& NvGdiInternalControl();

// The module's side of the controls, in its sources.
namespace nv::gdi::control {
void SetScreenBitsPixel(int bpp);
BOOL SetDirectLines(BOOL enable);
void HideFontFamily(LPCSTR face, BOOL hide);
DWORD ObjectCount();
BOOL AttachRecorder(HDC hdc, NvGdiRecorder* recorder);
HDC CreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder);
void SetPrinterRecorder(NvGdiRecorder* recorder);
}  // namespace nv::gdi::control
