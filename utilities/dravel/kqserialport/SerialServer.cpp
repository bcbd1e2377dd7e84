// DravelSerialPort's process: registration from the command line, or the
// local server that serves every client of every serial port from one
// process. Its main thread is the only apartment: every COM call, every event
// and every call to DravelManager happens there; the reader threads and the
// idle timer reach it only through the thread messages of the shared ports.
#include "DravelSerial.h"

#include <DravelTypeInfo.h>
#include <LocalServer.h>
#include <TransportCategory.h>

namespace {

NV_REGISTRY_SCRIPT(dravel::IDR_KQSERIALPORT, dravel::kSerialAppIdScript);
NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELSERIAL, dravel::kSerialClassScript);
nv::com::TypeLibRegistration g_typeLib(dravel::kKqSerialPortLib);

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Dravel_SerialPort, CDravelSerial)
END_OBJECT_MAP()

dravel::CLocalServerModule _Module;

int RunServer() {
  _Module.StartMonitor();
  // A class object that cannot be registered still leaves the loop to the monitor.
  _Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
  MSG msg;
  for (;;) {
    BOOL r = GetMessage(&msg, nullptr, 0, 0);
    if (r == 0) break;
    if (r == -1) continue;
    if (!CMySerialPort::DispatchThreadMessage(msg)) DispatchMessage(&msg);
  }
  _Module.RevokeClassObjects();
  // Let the other threads finish what they are doing.
  Sleep(1000);
  return 0;
}

}  // namespace

int SerialServerMain(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  _Module.Init(ObjectMap, GetModuleHandle(nullptr), &LIBID_KQSERIALPORTLib);
  int code = 0;
  switch (dravel::ParseServerSwitch(argc, argv)) {
    case dravel::ServerSwitch::UnregServer: {
      HRESULT hr = _Module.UpdateRegistryFromResource(dravel::IDR_KQSERIALPORT, FALSE);
      HRESULT hr2 = _Module.UnregisterServer(TRUE);
      code = static_cast<int>(FAILED(hr) ? hr : hr2);
      break;
    }
    case dravel::ServerSwitch::RegServer: {
      dravel::RegisterTransportCategory();
      HRESULT hr = _Module.UpdateRegistryFromResource(dravel::IDR_KQSERIALPORT, TRUE);
      if (SUCCEEDED(hr)) hr = _Module.RegisterServer(TRUE);
      code = static_cast<int>(hr);
      break;
    }
    case dravel::ServerSwitch::Run:
      code = RunServer();
      break;
  }
  CMySerialPort::StopIdleTimer();
  _Module.Term();
  CoUninitialize();
  return code;
}

int main(int argc, char** argv) {
  // The port objects record the thread that builds them as the target of
  // their messages: the main thread, before the server starts.
  CPortTable ports;
  return SerialServerMain(argc, argv);
}
