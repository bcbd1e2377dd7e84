// The message loop of the test programs' single-threaded apartments: the
// thread message queue when the platform has one, else a wait that serves
// incoming calls.
#pragma once

#include <com.h>
#include <win32.h>

#include <atomic>
#include <chrono>
#include <functional>

#if __has_include(<win/user.h>)
#include <win/user.h>
#define COMX_MESSAGE_QUEUE 1
#else
#define COMX_MESSAGE_QUEUE 0
#endif

namespace comx {

// Serves incoming calls (and messages) until pred() holds or the time (real,
// milliseconds) is up; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
#if COMX_MESSAGE_QUEUE
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
#endif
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
#if COMX_MESSAGE_QUEUE
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
#else
    while (!m_quit.load()) {
      nv::com::ServeIncomingCalls();
      if (m_quit.load()) break;
      MsgWaitForMultipleObjects(1, &m_event, FALSE, INFINITE, QS_ALLINPUT);
    }
#endif
  }
  void Quit() {
#if COMX_MESSAGE_QUEUE
    PostThreadMessage(m_tid, WM_QUIT, 0, 0);
#else
    m_quit.store(true);
    SetEvent(m_event);
#endif
  }
  ~MainLoop() { CloseHandle(m_event); }

 private:
  DWORD m_tid;
  HANDLE m_event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> m_quit{false};
};

}  // namespace comx
