// The controls of the com module that the platform's test library offers to
// tests (<com/lane_testing.h>): whether connections take lanes, what a
// proxy's connection has rung and holds, and a sender stalled after its
// doorbells. This header is seen only by the com module and the test
// library: a program never changes how its process talks to its peers.
#pragma once
#include <com/unknown.h>
#include <win/types.h>

// Each entry behaves as the test entry point of the same name.
struct NvComControl {
  void (*useLanes)(BOOL use);
  BOOL (*proxyUsesLane)(IUnknown* p);
  ULONG (*proxyDoorbells)(IUnknown* p);
  ULONG (*proxyDoorbellsWaiting)(IUnknown* p);
  void (*stallAfterDoorbells)(BOOL stall);
};

NVAPI const NvComControl& NvComInternalControl();

// The module's side of the controls, in its sources.
namespace nv::com::control {
void UseLanes(BOOL use);
BOOL ProxyUsesLane(IUnknown* p);
ULONG ProxyDoorbells(IUnknown* p);
ULONG ProxyDoorbellsWaiting(IUnknown* p);
void StallAfterDoorbells(BOOL stall);
}  // namespace nv::com::control
