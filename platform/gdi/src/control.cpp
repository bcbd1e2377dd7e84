// The gdi module's controls for the platform's test library.
#include "gdi_control.h"

const NvGdiControl& NvGdiInternalControl() {
  using namespace nv::gdi::control;
  static constexpr NvGdiControl kControl{
      &SetScreenBitsPixel, &SetDirectLines,    &HideFontFamily,    &ObjectCount,
      &AttachRecorder,     &CreateRecordingDC, &SetPrinterRecorder,
  };
  return kControl;
}
