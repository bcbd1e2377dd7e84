// DravelManager's process: registration from the command line, or the local
// server of the one manager object, with its icon in the notification area.
#include "DravelManager.h"

#include <DravelTypeInfo.h>
#include <LocalServer.h>

namespace {

NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELMANAGER, dravel::kManagerServerScript);
NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELMANAGER_CLASS, dravel::kManagerClassScript);
nv::com::TypeLibRegistration g_typeLib(dravel::kDravelManagerLib);

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_DravelManager, CDravelManager)
END_OBJECT_MAP()

dravel::CLocalServerModule _Module;

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  _Module.Init(ObjectMap, GetModuleHandle(nullptr), &LIBID_DRAVELMANAGERLib);
  int code = 0;
  switch (dravel::ParseServerSwitch(argc, argv)) {
    case dravel::ServerSwitch::UnregServer: {
      HRESULT hr = _Module.UpdateRegistryFromResource(dravel::IDR_DRAVELMANAGER, FALSE);
      HRESULT hr2 = _Module.UnregisterServer(TRUE);
      code = static_cast<int>(FAILED(hr) ? hr : hr2);
      break;
    }
    case dravel::ServerSwitch::RegServer: {
      // The manager is not a transport: no category.
      HRESULT hr = _Module.UpdateRegistryFromResource(dravel::IDR_DRAVELMANAGER, TRUE);
      if (SUCCEEDED(hr)) hr = _Module.RegisterServer(TRUE);
      code = static_cast<int>(hr);
      break;
    }
    case dravel::ServerSwitch::Run: {
      _Module.StartMonitor();
      // The singleton's class object builds the one manager object (and its icon) here.
      _Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
      MSG msg;
      for (;;) {
        BOOL r = GetMessage(&msg, nullptr, 0, 0);
        if (r == 0) break;
        if (r == -1) continue;
        DispatchMessage(&msg);
      }
      _Module.RevokeClassObjects();
      Sleep(1000);
      break;
    }
  }
  // The manager object, and with it the icon, goes with the class object.
  _Module.Term();
  CoUninitialize();
  return code;
}
