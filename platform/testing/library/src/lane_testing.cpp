// The com module's test entry points, over its control hook.
#include <com/lane_testing.h>

#include "com_control.h"

extern "C" {

void WINAPI NvComUseLanes(BOOL use) { NvComInternalControl().useLanes(use); }
BOOL WINAPI NvComProxyUsesLane(IUnknown* p) { return NvComInternalControl().proxyUsesLane(p); }
ULONG WINAPI NvComProxyDoorbells(IUnknown* p) { return NvComInternalControl().proxyDoorbells(p); }
ULONG WINAPI NvComProxyDoorbellsWaiting(IUnknown* p) { return NvComInternalControl().proxyDoorbellsWaiting(p); }
void WINAPI NvComStallAfterDoorbells(BOOL stall) { NvComInternalControl().stallAfterDoorbells(stall); }

}  // extern "C"
