// The com module's test support (<com/lane_testing.h>): whether new
// connections take lanes, whether a sender stalls after its doorbells and
// whether spinning threads look at their lanes,
// which the module asks through its hook slot, filled when this library
// loads; and what a proxy's connection has rung and holds, which the module
// itself answers.
#include <com/lane_testing.h>

#include <atomic>

#include "com_control.h"

namespace {

std::atomic<bool> g_lanesEnabled{true};
std::atomic<bool> g_stallAfterDoorbells{false};
std::atomic<bool> g_lanesLookedAt{true};

bool LanesEnabled() { return g_lanesEnabled.load(std::memory_order_relaxed); }
bool StallAfterDoorbells() { return g_stallAfterDoorbells.load(std::memory_order_relaxed); }
bool LanesLookedAt() { return g_lanesLookedAt.load(std::memory_order_relaxed); }

constexpr NvComHooks kHooks{&LanesEnabled, &StallAfterDoorbells, &LanesLookedAt};
[[maybe_unused]] const bool g_installed = (NvComHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

extern "C" {

void WINAPI NvComUseLanes(BOOL use) { g_lanesEnabled.store(use != FALSE, std::memory_order_relaxed); }
BOOL WINAPI NvComProxyUsesLane(IUnknown* p) { return NvComHooksSlot.control.proxyUsesLane(p); }
ULONG WINAPI NvComProxyDoorbells(IUnknown* p) { return NvComHooksSlot.control.proxyDoorbells(p); }
ULONG WINAPI NvComProxyDoorbellsWaiting(IUnknown* p) { return NvComHooksSlot.control.proxyDoorbellsWaiting(p); }
void WINAPI NvComStallAfterDoorbells(BOOL stall) {
  g_stallAfterDoorbells.store(stall != FALSE, std::memory_order_relaxed);
}
void WINAPI NvComLookAtLanes(BOOL look) { g_lanesLookedAt.store(look != FALSE, std::memory_order_relaxed); }

}  // extern "C"
