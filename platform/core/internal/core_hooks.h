// The slot through which the platform's test library stands in for the
// process's clock and locale, and watches its timed waits. A program leaves
// the slot empty: the clock is the system's, the locale the user's. This
// header is seen only by the core module and the test library.
#pragma once
#include <win/locale.h>
#include <win/types.h>

#include <atomic>
#include <cstddef>

struct NvCoreHooks {
  // While it returns true, the clock the hooks keep stands in for the real
  // one: *ms is its monotonic reading and, when wall100ns is not null,
  // *wall100ns its wall clock (100 ns intervals since 1601).
  bool (*manualClock)(ULONGLONG* ms, ULONGLONG* wall100ns);
  // The number of threads in a wait with a finite timeout is now `count`.
  // Called with the kernel's lock held: it must not call into the platform.
  void (*timedWaitersChanged)(size_t count);
  // The locale table in place of the process's own, or null.
  const nv::LocaleTable* (*localeTable)();
};

// Empty in a program; the test library fills it when it loads.
NVAPI extern std::atomic<const NvCoreHooks*> NvCoreHooksSlot;

// What the hooks ask of the core in turn:
// - the hooks' clock moved (or stopped or started standing in): waits with a
//   timeout and the clock's listeners look at it again;
NVAPI void NvCoreClockMoved();
// - the built-in table of a locale name ("de-DE", "de_DE.UTF-8"), or null.
NVAPI const nv::LocaleTable* NvCoreBuiltinLocale(const char* name);
