// The gdi module's test support (<win/gditest.h>): the colour depth display
// DCs report, the direct path of thin lines, font families hidden from
// enumeration and the recorder of the recording printer, which the module
// reaches through its hook slot, filled when this library loads; and the
// entry points that ask the module itself.
#include <win/gditest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "gdi_control.h"

namespace {

std::atomic<int> g_screenBitsPixel{0};
std::atomic<bool> g_directLines{true};
std::atomic<NvGdiRecorder*> g_printerRecorder{nullptr};

std::mutex g_hiddenMutex;
std::set<std::string>& HiddenFaces() {
  static auto* hidden = new std::set<std::string>;
  return *hidden;
}

std::string Lower(const char* s) {
  std::string r;
  for (; s && *s; ++s) r += static_cast<char>(*s >= 'A' && *s <= 'Z' ? *s + 32 : *s);
  return r;
}

int ScreenBitsPixel() { return g_screenBitsPixel.load(); }
bool DirectLines() { return g_directLines.load(std::memory_order_relaxed); }
bool FontFamilyHidden(const char* lowerFace) {
  std::lock_guard<std::mutex> g(g_hiddenMutex);
  return HiddenFaces().count(lowerFace) != 0;
}
NvGdiRecorder* PrinterRecorder() { return g_printerRecorder.load(); }

constexpr NvGdiHooks kHooks{&ScreenBitsPixel, &DirectLines, &FontFamilyHidden, &PrinterRecorder};
[[maybe_unused]] const bool g_installed = (NvGdiHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

extern "C" {

void WINAPI NvGdiSetScreenBitsPixel(int bpp) { g_screenBitsPixel.store(bpp > 0 ? bpp : 0); }
BOOL WINAPI NvGdiSetDirectLines(BOOL enable) { return g_directLines.exchange(enable != FALSE) ? TRUE : FALSE; }
void WINAPI NvGdiHideFontFamily(LPCSTR face, BOOL hide) {
  if (!face) return;
  std::lock_guard<std::mutex> g(g_hiddenMutex);
  if (hide)
    HiddenFaces().insert(Lower(face));
  else
    HiddenFaces().erase(Lower(face));
}
DWORD WINAPI NvGdiObjectCount() { return NvGdiHooksSlot.control.objectCount(); }
BOOL WINAPI NvGdiAttachRecorder(HDC hdc, NvGdiRecorder* recorder) {
  return NvGdiHooksSlot.control.attachRecorder(hdc, recorder);
}
HDC WINAPI NvGdiCreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder) {
  return NvGdiHooksSlot.control.createRecordingDC(cx, cy, recorder);
}

}  // extern "C"

void NvGdiSetPrinterRecorder(NvGdiRecorder* recorder) { g_printerRecorder.store(recorder); }
