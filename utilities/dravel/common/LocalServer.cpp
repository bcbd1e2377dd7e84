#include "LocalServer.h"

#include <win32.h>
#include <win/user.h>

#include <strings.h>

namespace dravel {

ServerSwitch ParseServerSwitch(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a || (a[0] != '-' && a[0] != '/')) continue;
    if (strcasecmp(a + 1, "UnregServer") == 0) return ServerSwitch::UnregServer;
    if (strcasecmp(a + 1, "RegServer") == 0) return ServerSwitch::RegServer;
  }
  return ServerSwitch::Run;
}

CLocalServerModule::CLocalServerModule() { m_hShutdown = CreateEvent(nullptr, FALSE, FALSE, nullptr); }

CLocalServerModule::~CLocalServerModule() {
  // The monitor thread is detached; it only ever waits on the event, which
  // stays valid until the process ends.
  if (m_hThread) CloseHandle(m_hThread);
}

LONG CLocalServerModule::Lock() {
  m_bActivity = true;
  return CComModule::Lock();
}

LONG CLocalServerModule::Unlock() {
  LONG n = CComModule::Unlock();
  if (n == 0) {
    m_bActivity = true;
    SetEvent(m_hShutdown);
  }
  return n;
}

void CLocalServerModule::StartMonitor(DWORD idleMs) {
  m_dwMainThreadId = GetCurrentThreadId();
  m_dwIdleMs = idleMs;
  m_hThread = CreateThread(
      nullptr, 0,
      [](LPVOID self) -> DWORD {
        static_cast<CLocalServerModule*>(self)->Monitor();
        return 0;
      },
      this, 0, nullptr);
  SetEvent(m_hShutdown);
}

void CLocalServerModule::Monitor() {
  for (;;) {
    WaitForSingleObject(m_hShutdown, INFINITE);
    // Every new signal within the idle delay starts the wait again.
    do {
      m_bActivity = false;
    } while (WaitForSingleObject(m_hShutdown, m_dwIdleMs) == WAIT_OBJECT_0);
    if (!m_bActivity && GetLockCount() == 0) {
      PostThreadMessage(m_dwMainThreadId, WM_QUIT, 0, 0);
      return;
    }
  }
}

}  // namespace dravel
