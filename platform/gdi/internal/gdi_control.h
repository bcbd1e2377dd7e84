// The gdi module's side of the platform's test library (<win/gditest.h>).
// This header is seen only by the gdi module and the test library: a program
// never changes what the screen and the installed fonts are for the whole
// process, nor watches its own drawing.
#pragma once
#include <win/gdisurface.h>

#include <atomic>

// The slot through which the test library changes the colour depth display
// DCs report, turns off the direct path of thin lines, hides font families
// from enumeration and gives the recording printer its recorder. A program
// leaves it empty.
struct NvGdiHooks {
  // The depth display DCs report; 0 for the real one.
  int (*screenBitsPixel)();
  // False while thin solid lines must take the general path.
  bool (*directLines)();
  // True when enumeration leaves out the family (its name in lower case).
  bool (*fontFamilyHidden)(const char* lowerFace);
  // The recorder of the DCs the recording printer makes, or null.
  NvGdiRecorder* (*printerRecorder)();
};

// What the test library still asks of the module itself. Each entry behaves
// as the test entry point of the same name.
struct NvGdiControl {
  DWORD (*objectCount)();
  BOOL (*attachRecorder)(HDC hdc, NvGdiRecorder* recorder);
  HDC (*createRecordingDC)(int cx, int cy, NvGdiRecorder* recorder);
};

// The one name the module exports for the test library. The hooks are empty
// in a program; the test library fills them when it loads, and finds the
// module's controls beside them.
struct NvGdiSlot : std::atomic<const NvGdiHooks*> {
  const NvGdiControl control;
};
NVAPI extern NvGdiSlot NvGdiHooksSlot;

// The module's side of the controls, in its sources.
namespace nv::gdi::control {
DWORD ObjectCount();
BOOL AttachRecorder(HDC hdc, NvGdiRecorder* recorder);
HDC CreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder);
}  // namespace nv::gdi::control
