#include "LocalServer.h"

#include <win32.h>
#include <win/closesignals.h>
#include <win/session.h>
#include <win/user.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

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

bool StartedOnDemand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a && (a[0] == '-' || a[0] == '/') && strcasecmp(a + 1, "Embedding") == 0) return true;
  }
  return false;
}

std::string DetachFromStarter(const char* program) {
  // The client that started the server may be read to its end by a shell
  // (out=$(client)); a server holding the client's output would keep that
  // reader waiting for the server's whole life.
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    dup2(in, 0);
    close(in);
  }
  std::string log;
  std::string dir = nv::SessionSubdirectory("log");
  if (!dir.empty()) {
    const char* slash = program ? std::strrchr(program, '/') : nullptr;
    std::string name = slash ? slash + 1 : (program && *program ? program : "server");
    log = dir + "/" + name + ".log";
  }
  int out = log.empty() ? -1 : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) {
    log.clear();
    out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
    close(out);
  }
  return log;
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
    if (m_bActivity || GetLockCount() != 0) continue;
    // No client may take a class object from here on: one that asks is told
    // the server is stopping and starts another. A client that took one just
    // before holds a lock now, and the server stays for it.
    CoSuspendClassObjects();
    if (GetLockCount() == 0) {
      PostThreadMessage(m_dwMainThreadId, WM_QUIT, 0, 0);
      return;
    }
    CoResumeClassObjects();
  }
}

int CLocalServerModule::Run(int argc, char** argv, const ServerDescription& server) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Init(server.objectMap, GetModuleHandle(nullptr), server.libid);
  int code = 0;
  switch (ParseServerSwitch(argc, argv)) {
    case ServerSwitch::UnregServer: {
      HRESULT hr = UpdateRegistryFromResource(server.appIdResource, FALSE);
      HRESULT hr2 = UnregisterServer(TRUE);
      code = static_cast<int>(FAILED(hr) ? hr : hr2);
      break;
    }
    case ServerSwitch::RegServer: {
      if (server.registerExtra) server.registerExtra();
      HRESULT hr = UpdateRegistryFromResource(server.appIdResource, TRUE);
      if (SUCCEEDED(hr)) hr = RegisterServer(TRUE);
      code = static_cast<int>(hr);
      break;
    }
    case ServerSwitch::Run: {
      if (StartedOnDemand(argc, argv)) DetachFromStarter(argc > 0 ? argv[0] : nullptr);
      StartMonitor();
      // A class object that cannot be registered still leaves the loop to the monitor.
      RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
      // SIGTERM, SIGINT and SIGHUP end the loop as the idle monitor does, so
      // that the objects (a tray icon, open ports) are let go of in order.
      NvQuitOnSignals();
      MSG msg;
      for (;;) {
        BOOL r = GetMessage(&msg, nullptr, 0, 0);
        if (r == 0) break;
        if (r == -1) continue;
        if (!server.serveThreadMessage || !server.serveThreadMessage(msg)) DispatchMessage(&msg);
      }
      RevokeClassObjects();
      // Let the other threads finish what they are doing.
      Sleep(1000);
      break;
    }
  }
  if (server.beforeExit) server.beforeExit();
  // The objects the class objects keep (a singleton, its icon) go here.
  Term();
  CoUninitialize();
  // Until here a signal finds the loop gone and changes nothing: the end
  // above runs to its close.
  NvStopCloseOnSignals();
  return code;
}

}  // namespace dravel
