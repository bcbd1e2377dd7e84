// The mfc module's test support: planned failures of the MFC-style classes'
// storage (<win/allocationtest.h>) and the hook of property frames
// (<win/propframetest.h>). The module reaches them through its hook slot,
// which this library fills when it loads.
#include <mfc/exceptions.h>
#include <win/allocationtest.h>
#include <win/propframetest.h>

#include <atomic>

#include "mfc_hooks.h"

namespace {

// Per thread, so a test's plan never fails an allocation of a platform
// thread that happens to run at the same time.
thread_local long t_nFailIn = 0;
thread_local unsigned long t_nCount = 0;

std::atomic<AFX_PROPFRAME_HOOK> g_frameHook{nullptr};

void Allocating() {
  ++t_nCount;
  if (t_nFailIn > 0 && --t_nFailIn == 0) AfxThrowMemoryException();
}

void PropertyFrameOpen(HWND frame) {
  if (AFX_PROPFRAME_HOOK hook = g_frameHook.load()) hook(frame);
}

constexpr NvMfcHooks kHooks{&Allocating, &PropertyFrameOpen};
[[maybe_unused]] const bool g_installed = (NvMfcHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

void NvMfcFailAllocation(long nth) { t_nFailIn = nth > 0 ? nth : 0; }
unsigned long NvMfcAllocationCount() { return t_nCount; }
AFX_PROPFRAME_HOOK AFXAPI AfxOleSetPropertyFrameHook(AFX_PROPFRAME_HOOK pfn) { return g_frameHook.exchange(pfn); }
