// Internal seams of the COM runtime.
#pragma once

#include <com/runtime.h>

#include <string>

namespace nv::com::detail {

// Classes the platform serves itself, without registration (the component
// categories manager). CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT GetBuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// Local-server activation (CLSCTX_LOCAL_SERVER): the class object of a class
// whose LocalServer32 names `command`, from a running server or one started
// for the purpose. This is where the out-of-process half of COM plugs in.
HRESULT GetLocalServerClassObject(REFCLSID clsid, const std::string& command, REFIID riid, void** ppv);
// Whether a local server's answer says it is on its way out: it said it is
// stopping, or the call was cut off as it went. Asking again waits for it to
// go and starts another.
bool LocalServerWent(HRESULT hr);

// A class object registered with CLSCTX_LOCAL_SERVER is offered to other
// processes; withdrawn again when it is revoked.
HRESULT PublishClassObject(REFCLSID clsid, IUnknown* punk, DWORD flags, DWORD cookie);
void WithdrawClassObject(DWORD cookie);
// The class object registered for local-server use, with a reference, unless
// it is suspended or a single-use one already served (null then).
IUnknown* TakeLocalServerClass(REFCLSID clsid);

// A thread leaves its single-threaded apartment: objects exported from it are
// disconnected and calls queued for it fail.
void EndSingleThreadedApartment();

}  // namespace nv::com::detail
