// The four entry points of a packet-control module, the same in QuibX and
// DravelX but for the type library. Expanded once in each module's source, so
// that each exports its own and switches to its own module state; the module
// names its CComModule `_Module`, as the sinks count on it.
#pragma once

#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>

#include <TransportCategory.h>

#include "dravel_support/ControlModule.h"

// The steps are bound here to the framework and ATL calls that carry them out. Each entry point
// switches the module state first, because the framework calls after it look up the instance
// handle and the class factories through that state. A class request goes to the framework's
// factories, and only CLASS_E_CLASSNOTAVAILABLE passes it on to the ATL module; success or another
// error is returned at once. Unloading needs both sides to agree: an ATL lock count of zero, then
// the framework's own answer. Removal names version 1.0 of the type library, so that call must
// follow a change of the library's version.
#define DRAVEL_CONTROL_MODULE_ENTRY_POINTS(libid)                                                              \
  namespace {                                                                                                  \
  dravel_support::ControlModuleSteps ModuleSteps() {                                                           \
    dravel_support::ControlModuleSteps s;                                                                      \
    s.registerTypeLib = [] { return AfxOleRegisterTypeLib(AfxGetInstanceHandle(), libid); };                   \
    s.unregisterTypeLib = [] { return AfxOleUnregisterTypeLib(libid, 1, 0); };                                 \
    s.updateClasses = [](BOOL on) { return COleObjectFactoryEx::UpdateRegistryAll(on); };                      \
    s.registerCategory = [] { return dravel::RegisterTransportCategory(); };                                   \
    s.atlTypeLib = [](BOOL on) { return on ? _Module.RegisterTypeLib() : _Module.UnRegisterTypeLib(); };       \
    return s;                                                                                                  \
  }                                                                                                            \
  }                                                                                                            \
                                                                                                               \
  STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {                                        \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                               \
    HRESULT hr = AfxDllGetClassObject(rclsid, riid, ppv);                                                      \
    if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;                                                            \
    return _Module.DllGetClassObject(rclsid, riid, ppv);                                                       \
  }                                                                                                            \
                                                                                                               \
  /* The sinks count on the ATL module, not on the framework: a transport in */                                \
  /* another process may hold one after the control is gone. */                                               \
  STDAPI DllCanUnloadNow() {                                                                                   \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                               \
    if (_Module.GetLockCount() != 0) return S_FALSE;                                                           \
    return AfxDllCanUnloadNow();                                                                               \
  }                                                                                                            \
                                                                                                               \
  STDAPI DllRegisterServer() {                                                                                 \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                               \
    return dravel_support::RegisterControlModule(ModuleSteps());                                               \
  }                                                                                                            \
                                                                                                               \
  STDAPI DllUnregisterServer() {                                                                               \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                               \
    return dravel_support::UnregisterControlModule(ModuleSteps());                                             \
  }
