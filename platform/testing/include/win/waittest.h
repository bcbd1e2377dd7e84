// Waiting for what another process, a socket or a window does: the test
// names the state it waits for, and the wait ends when it holds. The limit
// is real time and a last guard only (a program that hangs), never the
// measure of the wait: a loaded machine makes the wait longer, never a
// failure. Real time whatever the platform clock does (a test may have
// stopped it).
#pragma once
#include <poll.h>

#include <chrono>
#include <functional>

namespace nv::test {

// Looks at done() until it holds, at first often, then every 20 ms; false
// when `limitMs` of real time passed first.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (int step = 1;; step = step < 16 ? step * 2 : 20) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    poll(nullptr, 0, step);
  }
}

}  // namespace nv::test
