// The slot through which the platform's test library watches the mailslot
// relay of the process. A program leaves it empty. This header is seen only
// by the ipc module and the test library.
#pragma once
#include <win/types.h>

#include <atomic>

struct NvIpcHooks {
  // The relay refused a datagram (nobody allowed its sender). Called on the
  // relay's thread.
  void (*relayRefused)();
};

// Empty in a program; the test library fills it when it loads.
NVAPI extern std::atomic<const NvIpcHooks*> NvIpcHooksSlot;
