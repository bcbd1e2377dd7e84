// The user module's controls for the platform's test library.
#include "user_control.h"

const NvUserControl& NvUserInternalControl() {
  using namespace nv::user::control;
  static constexpr NvUserControl kControl{
      &SetMessageBoxAnswerer, &SetSoundSink,          &SetModalDialogHook,  &SetSystemMetric,
      &SetMonitors,           &ResetSystemParameters, &SignalClosesBegun,   &GetWindowSurface,
      &SelectDisplay,
  };
  return kControl;
}
