// The mfc module's test entry points, over its control hook.
#include <win/allocationtest.h>
#include <win/propframetest.h>

#include "mfc_control.h"

void NvMfcFailAllocation(long nth) { NvMfcInternalControl().failAllocation(nth); }
unsigned long NvMfcAllocationCount() { return NvMfcInternalControl().allocationCount(); }
AFX_PROPFRAME_HOOK AFXAPI AfxOleSetPropertyFrameHook(AFX_PROPFRAME_HOOK pfn) {
  return NvMfcInternalControl().setPropertyFrameHook(pfn);
}
