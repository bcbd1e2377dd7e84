// A mutex for short sections on hot paths: taking and leaving it free is one
// atomic instruction each, with no call into the C library; a thread that
// finds it taken sleeps on a futex. Not recursive, no owner checks, no
// priority inheritance: for a few lines of work under a lock that is rarely
// contended (a connection's reads and writes).
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace nv {

class LeanMutex {
 public:
  LeanMutex() = default;
  LeanMutex(const LeanMutex&) = delete;
  LeanMutex& operator=(const LeanMutex&) = delete;

  void lock() {
    uint32_t c = kFree;
    if (!m_state.compare_exchange_strong(c, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended(c);
  }
  bool try_lock() {
    uint32_t c = kFree;
    return m_state.compare_exchange_strong(c, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (m_state.exchange(kFree, std::memory_order_release) == kWaited) Futex(FUTEX_WAKE_PRIVATE, 1);
  }

 private:
  // kWaited: held, and a thread may sleep on it (the unlock wakes one).
  enum : uint32_t { kFree = 0, kHeld = 1, kWaited = 2 };

  void LockContended(uint32_t c) {
    // Marked as waited on before each sleep: the holder's unlock then wakes
    // a sleeper; a thread that takes it this way keeps the mark (at worst one
    // wake too many).
    if (c != kWaited) c = m_state.exchange(kWaited, std::memory_order_acquire);
    while (c != kFree) {
      Futex(FUTEX_WAIT_PRIVATE, kWaited);
      c = m_state.exchange(kWaited, std::memory_order_acquire);
    }
  }
  void Futex(int op, uint32_t value) {
    static_assert(sizeof(m_state) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_state), op, value, nullptr, nullptr, 0);
  }

  std::atomic<uint32_t> m_state{kFree};
};

}  // namespace nv
