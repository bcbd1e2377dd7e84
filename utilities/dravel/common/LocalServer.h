// What the two local servers (DravelSerialPort, DravelManager) share: the
// registration switches of their command line and the module object whose
// lock count ends the process 5000 ms after the last client left.
#pragma once

#include <com.h>

#include <atomic>

namespace dravel {

enum class ServerSwitch { Run, RegServer, UnregServer };

// Tokens start with "-" or "/" and compare without regard to case; the first
// token that is a switch decides, "UnregServer" being tested before "RegServer".
ServerSwitch ParseServerSwitch(int argc, char** argv);

// The module of a local server: every object and every lock taken through a
// class object counts. When the count falls to 0 the shutdown monitor is
// signalled; after a quiet idle delay with the count still 0 it posts WM_QUIT
// to the main thread.
class CLocalServerModule : public CComModule {
 public:
  static constexpr DWORD kIdleMs = 5000;

  CLocalServerModule();
  ~CLocalServerModule() override;

  LONG Lock() override;
  LONG Unlock() override;

  // Starts the monitor for the calling (main) thread. A server that nobody
  // uses ends too: the monitor starts as if the last client had just left.
  void StartMonitor(DWORD idleMs = kIdleMs);

 private:
  void Monitor();

  HANDLE m_hShutdown = nullptr;
  std::atomic<bool> m_bActivity{false};
  DWORD m_dwMainThreadId = 0;
  DWORD m_dwIdleMs = kIdleMs;
  HANDLE m_hThread = nullptr;
};

}  // namespace dravel
