// The mfc module's controls for the platform's test library.
#include "mfc_control.h"

const NvMfcControl& NvMfcInternalControl() {
  using namespace nv::mfc::control;
  static constexpr NvMfcControl kControl{&FailAllocation, &AllocationCount, &SetPropertyFrameHook};
  return kControl;
}
