// The gdi module's controls for the platform's test library.
#include "gdi_control.h"

const NvGdiControl& NvGdiInternalControl() {
  using namespace nv::gdi::control;
  static constexpr NvGdiControl kControl{&ObjectCount, &AttachRecorder, &CreateRecordingDC};
  return kControl;
}

std::atomic<const NvGdiHooks*> NvGdiHooksSlot{nullptr};
