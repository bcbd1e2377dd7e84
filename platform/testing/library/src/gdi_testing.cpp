// The gdi module's test entry points, over its control hook.
#include <win/gditest.h>

#include "gdi_control.h"

extern "C" {

void WINAPI NvGdiSetScreenBitsPixel(int bpp) { NvGdiInternalControl().setScreenBitsPixel(bpp); }
BOOL WINAPI NvGdiSetDirectLines(BOOL enable) { return NvGdiInternalControl().setDirectLines(enable); }
void WINAPI NvGdiHideFontFamily(LPCSTR face, BOOL hide) { NvGdiInternalControl().hideFontFamily(face, hide); }
DWORD WINAPI NvGdiObjectCount() { return NvGdiInternalControl().objectCount(); }
BOOL WINAPI NvGdiAttachRecorder(HDC hdc, NvGdiRecorder* recorder) {
  return NvGdiInternalControl().attachRecorder(hdc, recorder);
}
HDC WINAPI NvGdiCreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder) {
  return NvGdiInternalControl().createRecordingDC(cx, cy, recorder);
}

}  // extern "C"

void NvGdiSetPrinterRecorder(NvGdiRecorder* recorder) { NvGdiInternalControl().setPrinterRecorder(recorder); }
