// The com module's controls for the platform's test library.
#include "com_control.h"

const NvComControl& NvComInternalControl() {
  using namespace nv::com::control;
  static constexpr NvComControl kControl{&ProxyUsesLane, &ProxyDoorbells, &ProxyDoorbellsWaiting};
  return kControl;
}

std::atomic<const NvComHooks*> NvComHooksSlot{nullptr};
