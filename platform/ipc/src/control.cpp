// The ipc module's controls for the platform's test library.
#include "ipc_control.h"

const NvIpcControl& NvIpcInternalControl() {
  static constexpr NvIpcControl kControl{&nv::ipc::control::MailslotRelayRefused};
  return kControl;
}
