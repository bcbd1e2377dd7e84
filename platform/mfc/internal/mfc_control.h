// The controls of the mfc module that the platform's test library offers to
// tests (<win/allocationtest.h>, <win/propframetest.h>): planned failures of
// the MFC-style classes' storage, and the hook of property frames. This
// header is seen only by the mfc module and the test library: a program never
// makes its own allocations fail nor presses its property frames' buttons.
#pragma once
#include <mfc/olepage.h>

// Each entry behaves as the test entry point of the same name.
struct NvMfcControl {
  void (*failAllocation)(long nth);
  unsigned long (*allocationCount)();
  AFX_PROPFRAME_HOOK (*setPropertyFrameHook)(AFX_PROPFRAME_HOOK pfn);
};

NVAPI const NvMfcControl& NvMfcInternalControl();

// The module's side of the controls, in its sources.
namespace nv::mfc::control {
void FailAllocation(long nth);
unsigned long AllocationCount();
AFX_PROPFRAME_HOOK SetPropertyFrameHook(AFX_PROPFRAME_HOOK pfn);
}  // namespace nv::mfc::control
