// What the two local servers (DravelSerialPort, DravelManager) share: the
// registration switches of their command line, the module object whose lock
// count ends the process 5000 ms after the last client left, and the one
// Run that both programs' main calls.
#pragma once

#include <com.h>
#include <win/user.h>

#include <atomic>
#include <string>

namespace dravel {

enum class ServerSwitch { Run, RegServer, UnregServer };

// Tokens start with "-" or "/" and compare without regard to case; the first
// token that is a switch decides, "UnregServer" being tested before "RegServer".
ServerSwitch ParseServerSwitch(int argc, char** argv);

// True when the command line holds "-Embedding" (or "/Embedding", any case):
// the COM runtime started the server for a client.
bool StartedOnDemand(int argc, char** argv);

// Leaves the standard streams of whoever started the process: input from
// /dev/null, output and errors appended to "<session>/log/<program>.log".
// Gives back the log's path ("" when only /dev/null could be had).
std::string DetachFromStarter(const char* program);

// The module of a local server: every object and every lock taken through a
// class object counts. When the count falls to 0 the shutdown monitor is
// signalled; after a quiet idle delay with the count still 0 it stops handing
// out class objects and, the count being 0 still, posts WM_QUIT to the main
// thread.
// What tells one server from the other.
struct ServerDescription {
  _ATL_OBJMAP_ENTRY* objectMap = nullptr;
  const GUID* libid = nullptr;
  UINT appIdResource = 0;  // the registry script of the server's AppID
  // Extra registration (/RegServer), before the scripts run; may be null.
  void (*registerExtra)() = nullptr;
  // Thread messages the server serves itself instead of dispatching; may be null.
  bool (*serveThreadMessage)(const MSG& msg) = nullptr;
  // Called on the way out, before the module ends; may be null.
  void (*beforeExit)() = nullptr;
};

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

  // The whole process: registers (/RegServer), unregisters (/UnregServer),
  // or serves until the monitor ends the loop. Gives back the exit code (the
  // HRESULT of the registration, 0 after serving).
  int Run(int argc, char** argv, const ServerDescription& server);

 private:
  void Monitor();

  HANDLE m_hShutdown = nullptr;
  std::atomic<bool> m_bActivity{false};
  DWORD m_dwMainThreadId = 0;
  DWORD m_dwIdleMs = kIdleMs;
  HANDLE m_hThread = nullptr;
};

}  // namespace dravel
