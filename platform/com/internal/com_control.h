// The com module's side of the platform's test library (<com/lane_testing.h>).
// This header is seen only by the com module and the test library: a program
// never changes how its process talks to its peers.
#pragma once
#include <com/unknown.h>
#include <win/types.h>

#include <atomic>

// The slot through which the test library keeps new connections off lanes,
// stalls a sender after its doorbells and keeps spinning threads from
// looking at lanes. A program leaves it empty.
struct NvComHooks {
  // False while new connections must not take a lane.
  bool (*lanesEnabled)();
  // True while a sender waits, after ringing, until the peer took its calls.
  bool (*stallAfterDoorbells)();
  // False while a thread that spins before it sleeps must not look at its
  // lanes (its peers ring for it as for a sleeper).
  bool (*lanesLookedAt)();
};

// What the test library still asks of the module itself. Each entry behaves
// as the test entry point of the same name.
struct NvComControl {
  BOOL (*proxyUsesLane)(IUnknown* p);
  ULONG (*proxyDoorbells)(IUnknown* p);
  ULONG (*proxyDoorbellsWaiting)(IUnknown* p);
};

// The one name the module exports for the test library. The hooks are empty
// in a program; the test library fills them when it loads, and finds the
// module's controls beside them.
struct NvComSlot : std::atomic<const NvComHooks*> {
  const NvComControl control;
};
NVAPI extern NvComSlot NvComHooksSlot;

// The module's side of the controls, in its sources.
namespace nv::com::control {
BOOL ProxyUsesLane(IUnknown* p);
ULONG ProxyDoorbells(IUnknown* p);
ULONG ProxyDoorbellsWaiting(IUnknown* p);
}  // namespace nv::com::control
