// Interfaces and identifiers of the cross-process test programs: a local
// server (two roles, so that one server can call another), a client program,
// and the proxy/stub module that marshals the interfaces.
#pragma once

#include <com.h>

#include <cstdlib>
#include <string>

// A sink the test server calls back (hand-written proxy and stub).
NV_INTERFACE(IComxSink) : public IUnknown {
  STDMETHOD(OnEvent)(LONG value, BSTR text, VARIANT data) = 0;
};
NV_DECLARE_UUID(IComxSink, "B69B8256-E48A-4498-88E9-16DE2F8123D0");
NV_DEFINE_GUID(IID_IComxSink, "B69B8256-E48A-4498-88E9-16DE2F8123D0");

// The test server's main interface (hand-written proxy and stub).
NV_INTERFACE(IComxTest) : public IUnknown {
  STDMETHOD(Add)(LONG a, LONG b, LONG* sum) = 0;                             // 3
  STDMETHOD(Echo)(BSTR text, BSTR* copy) = 0;                                // 4
  // A byte array sized by a count; the sum of its bytes.
  STDMETHOD(Sum)(LONG count, BYTE* data, LONG* sum) = 0;                     // 5
  // The server's process id, the thread the call ran on, and whether the
  // server was started with -Embedding.
  STDMETHOD(GetInfo)(LONG* pid, LONG* tid, LONG* embedding) = 0;             // 6
  // A new object of the server.
  STDMETHOD(Spawn)(IComxTest** child) = 0;                                   // 7
  STDMETHOD(Advise)(IComxSink* sink, LONG* cookie) = 0;                      // 8
  STDMETHOD(Unadvise)(LONG cookie) = 0;                                      // 9
  // Calls every sink advised on any object of the server, `count` times each,
  // on the server's main thread, before it returns.
  STDMETHOD(Fire)(LONG count) = 0;                                           // 10
  // Activates the peer server, advises a sink of its own there and has the
  // peer fire into it: the thread the callback ran on, the server's main
  // thread, and whether the callback came while the call to the peer was
  // still outstanding.
  STDMETHOD(CallPeer)(LONG* callbackTid, LONG* mainTid, LONG* during) = 0;   // 11
  STDMETHOD(Keep)(IUnknown* object) = 0;                                     // 12
  STDMETHOD(Give)(IUnknown** object) = 0;                                    // 13
  // Calls target->Add(a, b) from this server.
  STDMETHOD(Relay)(IComxTest* target, LONG a, LONG b, LONG* sum) = 0;        // 14
  // Blocks the server's thread for ms milliseconds (real time); the file
  // comx::NapMarker names is there while it does.
  STDMETHOD(Nap)(LONG ms) = 0;                                               // 15
  // Objects of the server alive now.
  STDMETHOD(Live)(LONG* objects) = 0;                                        // 16
  // Cuts this object's remote connections (CoDisconnectObject) during the call.
  STDMETHOD(Cut)() = 0;                                                      // 17
  // Answered later: the server's stub takes the answer of Hold over and
  // parks it under `key` (the object is not called); Answer sends it with
  // `value` (S_OK; E_INVALIDARG when nothing is parked under the key), Forget
  // drops it unsent, and IsParked says whether one is parked there (S_OK)
  // or not (S_FALSE). A Hold that cannot be answered later fails at once.
  STDMETHOD(Hold)(LONG key, LONG* value) = 0;                                // 18
  STDMETHOD(Answer)(LONG key, LONG value) = 0;                               // 19
  STDMETHOD(Forget)(LONG key) = 0;                                           // 20
  STDMETHOD(IsParked)(LONG key) = 0;                                         // 21
};
NV_DECLARE_UUID(IComxTest, "5512C52D-0EF9-4292-939F-25F8C06FC1FB");
NV_DEFINE_GUID(IID_IComxTest, "5512C52D-0EF9-4292-939F-25F8C06FC1FB");

// A dual interface the automation marshaller serves from its description.
NV_INTERFACE(IComxAuto) : public IDispatch {
  STDMETHOD(Scale)(DOUBLE x, LONG k, DOUBLE* result) = 0;
  STDMETHOD(Join)(BSTR a, BSTR b, BSTR* result) = 0;
  // The element count of a byte array, or the length of a text.
  STDMETHOD(Measure)(VARIANT data, LONG* length) = 0;
  STDMETHOD(MakeBytes)(LONG count, VARIANT* data) = 0;
  STDMETHOD(Twin)(IComxAuto** other) = 0;
  STDMETHOD(get_Name)(BSTR* name) = 0;
  STDMETHOD(put_Name)(BSTR name) = 0;
  // Raises OnNotify and OnTick `count` times on every sink.
  STDMETHOD(Notify)(LONG count) = 0;
  // Adds 1 to the integer a by-reference VARIANT holds (through Invoke).
  STDMETHOD(Bump)(VARIANT* value) = 0;
};
NV_DECLARE_UUID(IComxAuto, "026FCAEB-0C82-4E65-876A-4C94E681CDF8");
NV_DEFINE_GUID(IID_IComxAuto, "026FCAEB-0C82-4E65-876A-4C94E681CDF8");

// An automation-compatible vtable event interface.
NV_INTERFACE(IComxNotify) : public IUnknown {
  STDMETHOD(OnNotify)(LONG n, VARIANT data) = 0;
};
NV_DECLARE_UUID(IComxNotify, "60E1D5C8-146B-4DDE-930E-40DA3EE0B498");
NV_DEFINE_GUID(IID_IComxNotify, "60E1D5C8-146B-4DDE-930E-40DA3EE0B498");

// A dispatch event interface: OnTick(n, text) with dispatch id 1.
NV_DEFINE_GUID(DIID__DComxEvents, "08C2B784-C519-474D-83C1-9863A13AE28D");

NV_DEFINE_GUID(LIBID_ComxLib, "1E2F1A58-FB7B-472E-BAF0-25E07D34AC96");
// The proxy/stub class of the module.
NV_DEFINE_GUID(CLSID_ComxProxyStub, "ECE08513-0947-4487-B4DD-7CD3A0970DDD");
// Classes of the server: role "main" serves ComxServer and ComxAuto, role
// "peer" ComxPeer, role "lonely" ComxLonely (a server of its own for the
// shutdown test), role "race" ComxRace (for racing activations), role
// "stall" ComxStall (stops after each doorbell it rings until its peer has
// read what it wrote); role "mute" starts and never registers anything;
// role "ending" ComxEnding (the first server of a test stops as its class
// object is first used, the ones after it serve); role "dying" ComxDying
// (every server stops so).
NV_DEFINE_GUID(CLSID_ComxServer, "EA1C520D-B6D5-4573-93EF-D37717CDB4E5");
NV_DEFINE_GUID(CLSID_ComxAuto, "1A02CDD9-24C4-443F-9E3F-561253CDCD20");
NV_DEFINE_GUID(CLSID_ComxPeer, "DF9BA302-59D7-499E-AB2B-940496124648");
NV_DEFINE_GUID(CLSID_ComxLonely, "19A7A0BB-F6A4-4849-AA23-F8C4A4DEFBB6");
NV_DEFINE_GUID(CLSID_ComxMute, "F0E1B008-8B2F-4A50-8906-B4D2EC94B6D1");
NV_DEFINE_GUID(CLSID_ComxRace, "7D3C9A40-2E61-4B8F-A5C2-0F4E8B17D963");
NV_DEFINE_GUID(CLSID_ComxStall, "4FB2CCDC-69D0-4154-B015-576A863A60DD");
NV_DEFINE_GUID(CLSID_ComxEnding, "B7E25C41-0D93-4A6E-8F1B-3C9D27A46E58");
NV_DEFINE_GUID(CLSID_ComxDying, "3E8A1F62-7C4B-4D95-B0A3-6F2E91D5C847");

namespace comx {

// The file a server process keeps while it naps (IComxTest::Nap), in the
// session's folder: a test that needs the server inside a call waits for it.
inline std::string NapMarker(long pid) {
  const char* session = std::getenv("NORVALE_SESSION");
  return std::string(session && *session ? session : "/tmp") + "/nvcomx-napping-" + std::to_string(pid);
}

}  // namespace comx
