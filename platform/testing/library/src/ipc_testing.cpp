// The ipc module's test support (<win/mailslottest.h>): the count of
// datagrams the mailslot relay refused, which the module reports through its
// hook slot, filled when this library loads.
#include <win/mailslottest.h>

#include <atomic>

#include "ipc_hooks.h"

namespace {

std::atomic<DWORD> g_refused{0};

void RelayRefused() { g_refused.fetch_add(1); }

constexpr NvIpcHooks kHooks{&RelayRefused};
[[maybe_unused]] const bool g_installed = (NvIpcHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

extern "C" DWORD WINAPI NvMailslotRelayRefused(void) { return g_refused.load(); }
