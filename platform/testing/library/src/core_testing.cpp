// The core module's test support: the manual clock (<win/testing.h>) and the
// locale table of the process (<win/localetest.h>). The core reaches them
// through its hook slot, which this library fills when it loads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <win/clock.h>
#include <win/localetest.h>
#include <win/testing.h>

#include "core_hooks.h"

namespace {

constexpr ULONGLONG kTicksPerMs = 10000;

ULONGLONG FromFileTime(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The manual clock. The monotonic reading is read on every clock call of the
// process, so it is an atomic of its own; the wall clock moves with it from
// the base pair (under mu).
struct ManualClockState {
  std::atomic<bool> manual{false};
  std::atomic<ULONGLONG> ms{0};
  std::mutex mu;
  ULONGLONG wallBase = 0;  // (mu) wall clock at the reading tickBase
  ULONGLONG tickBase = 0;  // (mu)
};

ManualClockState& Clock() {
  static auto* c = new ManualClockState;
  return *c;
}

bool ManualClock(ULONGLONG* ms, ULONGLONG* wall100ns) {
  ManualClockState& c = Clock();
  if (!c.manual.load(std::memory_order_acquire)) return false;
  *ms = c.ms.load();
  if (wall100ns) {
    std::lock_guard<std::mutex> lock(c.mu);
    *wall100ns = c.wallBase + (c.ms.load() - c.tickBase) * kTicksPerMs;
  }
  return true;
}

// The threads in a wait with a timeout, as the core reports them.
struct TimedWaiters {
  std::mutex mu;
  std::condition_variable changed;
  size_t count = 0;  // (mu)
};

TimedWaiters& Waiters() {
  static auto* w = new TimedWaiters;
  return *w;
}

void TimedWaitersChanged(size_t count) {
  TimedWaiters& w = Waiters();
  {
    std::lock_guard<std::mutex> lock(w.mu);
    w.count = count;
  }
  w.changed.notify_all();
}

// The table SetLocaleTable installed. Readers may hold the previous one:
// installed tables are kept for the life of the process (a handful).
std::atomic<const nv::LocaleTable*> g_locale{nullptr};

const nv::LocaleTable* LocaleTable() { return g_locale.load(std::memory_order_acquire); }

constexpr NvCoreHooks kHooks{&ManualClock, &TimedWaitersChanged, &LocaleTable};
[[maybe_unused]] const bool g_installed = (NvCoreHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

extern "C" {

void WINAPI NvClockSetManual(BOOL manual) {
  ManualClockState& c = Clock();
  // The real readings the manual clock starts from, while the platform still
  // reads the real clocks (or our own when it is on already, and unused).
  const ULONGLONG realMs = GetTickCount64();
  FILETIME realWall;
  GetSystemTimeAsFileTime(&realWall);
  {
    std::lock_guard<std::mutex> lock(c.mu);
    bool was = c.manual.load();
    if (manual && !was) {
      c.ms.store(realMs);
      c.tickBase = realMs;
      c.wallBase = FromFileTime(realWall);
    }
    c.manual.store(manual != FALSE, std::memory_order_release);
  }
  NvCoreClockMoved();
}

void WINAPI NvClockAdvance(ULONGLONG milliseconds) {
  if (!Clock().manual.load()) return;
  Clock().ms.fetch_add(milliseconds);
  NvCoreClockMoved();
}

void WINAPI NvClockSetTicks(ULONGLONG milliseconds) {
  ManualClockState& c = Clock();
  if (!c.manual.load()) return;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    // Keep the wall clock where it is.
    c.wallBase = c.wallBase + (c.ms.load() - c.tickBase) * kTicksPerMs;
    c.tickBase = milliseconds;
    c.ms.store(milliseconds);
  }
  NvCoreClockMoved();
}

void WINAPI NvClockSetSystemTime(const FILETIME* utc) {
  ManualClockState& c = Clock();
  if (!utc || !c.manual.load()) return;
  std::lock_guard<std::mutex> lock(c.mu);
  c.wallBase = FromFileTime(*utc);
  c.tickBase = c.ms.load();
}

DWORD WINAPI NvClockTimedWaiters(void) {
  std::lock_guard<std::mutex> lock(Waiters().mu);
  return static_cast<DWORD>(Waiters().count);
}

BOOL WINAPI NvClockWaitForTimedWaiters(DWORD count, DWORD realTimeoutMs) {
  TimedWaiters& w = Waiters();
  std::unique_lock<std::mutex> lock(w.mu);
  return w.changed.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return w.count >= count; }) ? TRUE
                                                                                                             : FALSE;
}

}  // extern "C"

namespace nv {

const LocaleTable* BuiltinLocale(const char* name) { return NvCoreBuiltinLocale(name); }

void SetLocaleTable(const LocaleTable& table) {
  static std::mutex m;
  static auto* kept = new std::vector<std::unique_ptr<LocaleTable>>;
  std::lock_guard<std::mutex> lock(m);
  kept->push_back(std::make_unique<LocaleTable>(table));
  g_locale.store(kept->back().get(), std::memory_order_release);
}

}  // namespace nv
