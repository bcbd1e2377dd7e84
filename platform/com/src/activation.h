// Internal seams of the COM runtime.
#pragma once

#include <com/runtime.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace nv::com::detail {

// Classes the platform serves itself, without registration (the component
// categories manager). CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT GetBuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// One activation of a local server's class: the time it may take in all
// (the start time-out, from its beginning), and the server that handed out
// the class object (its exporter id; 0 when none did).
struct LocalActivation {
  std::chrono::steady_clock::time_point deadline;
  uint64_t server = 0;
};
LocalActivation BeginLocalActivation();

// Local-server activation (CLSCTX_LOCAL_SERVER): the class object of a class
// whose LocalServer32 names `command`, from a running server or one started
// for the purpose. This is where the out-of-process half of COM plugs in.
// A server met on its way out is waited for until it has gone, and another
// is found or started, within the activation's time.
HRESULT GetLocalServerClassObject(REFCLSID clsid, const std::string& command, REFIID riid, void** ppv,
                                  LocalActivation& activation);
// Whether a local server's answer says it is on its way out: it said it is
// stopping, or the call was cut off as it went. The one list of such answers.
bool LocalServerWent(HRESULT hr);
// Waits until the server that handed out the activation's class object has
// gone: its class socket is gone, or another server listens there. False
// when the activation's time ran out first.
bool AwaitLocalServerGone(REFCLSID clsid, const LocalActivation& activation);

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
