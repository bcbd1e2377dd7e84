// The controls of the ipc module that the platform's test library offers to
// tests (<win/mailslottest.h>): what the mailslot relay refused. This header
// is seen only by the ipc module and the test library.
#pragma once
#include <win/types.h>

// Each entry behaves as the test entry point of the same name.
struct NvIpcControl {
  DWORD (*mailslotRelayRefused)();
};

NVAPI const NvIpcControl& NvIpcInternalControl();

// The module's side of the controls, in its sources.
namespace nv::ipc::control {
DWORD MailslotRelayRefused();
}  // namespace nv::ipc::control
