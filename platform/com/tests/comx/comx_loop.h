// The message loop of the test programs' single-threaded apartments: the
// thread message queue when the platform has one, else a wait that serves
// incoming calls.
#pragma once

#include <com.h>
#include <win32.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace comx {

// Serves incoming calls (and messages) until pred() holds or the time (real,
// milliseconds) is up; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    nv::com::ServeIncomingCalls();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return pred();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// The main loop of a server thread, until Quit() is called from any thread.
class MainLoop {
 public:
  MainLoop() : m_tid(GetCurrentThreadId()) {}
  void Run() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  }
  void Quit() {
    PostThreadMessage(m_tid, WM_QUIT, 0, 0);
  }

 private:
  DWORD m_tid;
};

}  // namespace comx
