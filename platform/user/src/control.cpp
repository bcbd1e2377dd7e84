// The user module's controls for the platform's test library.
#include "user_control.h"

const NvUserControl& NvUserInternalControl() {
  using namespace nv::user::control;
  static constexpr NvUserControl kControl{
      &SetMonitors, &ResetSystemParameters, &GetWindowSurface, &SelectDisplay,
  };
  return kControl;
}

std::atomic<const NvUserHooks*> NvUserHooksSlot{nullptr};
