// The slot through which the platform's test library plans failures of the
// MFC-style classes' storage and sees their property frames open. A program
// leaves it empty: it never makes its own allocations fail nor presses its
// property frames' buttons. This header is seen only by the mfc module and
// the test library.
#pragma once
#include <win/types.h>

#include <atomic>

struct NvMfcHooks {
  // Every allocation of the classes comes here first; it may throw the
  // memory exception to fail it.
  void (*allocating)();
  // A property frame is open and about to run its loop.
  void (*propertyFrameOpen)(HWND frame);
};

// Empty in a program; the test library fills it when it loads.
NVAPI extern std::atomic<const NvMfcHooks*> NvMfcHooksSlot;
