// The proxy/stub module of the test interfaces: hand-written proxies and
// stubs for IComxTest and IComxSink, and the type library whose automation
// interfaces the runtime marshals by itself.
#include "comx.h"

#include <com/lateranswer.h>

#include <map>
#include <mutex>

namespace {

using nv::com::MarshalReader;
using nv::com::MarshalWriter;

// ---- IComxSink ---------------------------------------------------------------------

class SinkProxy : public nv::com::InterfaceProxy<IComxSink> {
 public:
  // The first argument of Call is the method's place in the interface: IUnknown takes 0 to 2, so
  // the first own method is 3. SinkStub tests for the same number and reads the arguments in the
  // order written here; change both together. With no reader given, only the HRESULT comes back.
  STDMETHODIMP OnEvent(LONG value, BSTR text, VARIANT data) override {
    return Call(3, [&](MarshalWriter& w) {
      w.I4(value);
      w.Bstr(text);
      w.Variant(&data);
    });
  }
};

HRESULT SinkStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter&) {
  auto* p = static_cast<IComxSink*>(object);
  if (method != 3) return RPC_E_INVALIDMETHOD;
  LONG value;
  CComBSTR text;
  CComVariant data;
  // The reads follow the proxy's order and stop at the first that fails; OnEvent is then not
  // called. text and data start empty, so reading straight into them loses nothing, and their
  // destructors free what was read on either path.
  if (!in.I4(&value) || !in.Bstr(&text.m_str) || !in.Variant(&data)) return in.Status();
  return p->OnEvent(value, text, data);
}

// ---- IComxTest ---------------------------------------------------------------------

bool ReadLong(MarshalReader& r, LONG* p) {
  LONG v = 0;
  bool ok = r.I4(&v);
  if (p) *p = v;
  return ok;
}

// Methods with results refuse a null result pointer before anything is sent. The numbers 3 to 21
// and the order of the fields are a contract with TestStub that no compiler checks, so a new
// method needs its number, its writes and its reads in both places.
class TestProxy : public nv::com::InterfaceProxy<IComxTest> {
 public:
  STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = 0;
    return Call(
        3,
        [&](MarshalWriter& w) {
          w.I4(a);
          w.I4(b);
        },
        [&](MarshalReader& r) { return ReadLong(r, sum); });
  }
  STDMETHODIMP Echo(BSTR text, BSTR* copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    return Call(4, [&](MarshalWriter& w) { w.Bstr(text); }, [&](MarshalReader& r) { return r.Bstr(copy); });
  }
  STDMETHODIMP Sum(LONG count, BYTE* data, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = 0;
    // count goes out as a ULONG, where -1 would become 4294967295 bytes, so negative counts stop
    // here. A null data is accepted only with a count of 0, where there is nothing to read from
    // it.
    if (count < 0) return E_INVALIDARG;
    if (count && !data) return E_POINTER;
    return Call(5, [&](MarshalWriter& w) { w.Bytes(data, static_cast<ULONG>(count)); },
                [&](MarshalReader& r) { return ReadLong(r, sum); });
  }
  STDMETHODIMP GetInfo(LONG* pid, LONG* tid, LONG* embedding) override {
    if (!pid || !tid || !embedding) return E_POINTER;
    return Call(6, nullptr,
                [&](MarshalReader& r) { return ReadLong(r, pid) && ReadLong(r, tid) && ReadLong(r, embedding); });
  }
  STDMETHODIMP Spawn(IComxTest** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    return Call(7, nullptr, [&](MarshalReader& r) { return r.Interface(child); });
  }
  STDMETHODIMP Advise(IComxSink* sink, LONG* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    return Call(8, [&](MarshalWriter& w) { w.Interface(sink); }, [&](MarshalReader& r) { return ReadLong(r, cookie); });
  }
  STDMETHODIMP Unadvise(LONG cookie) override {
    return Call(9, [&](MarshalWriter& w) { w.I4(cookie); });
  }
  STDMETHODIMP Fire(LONG count) override {
    return Call(10, [&](MarshalWriter& w) { w.I4(count); });
  }
  STDMETHODIMP CallPeer(LONG* callbackTid, LONG* mainTid, LONG* during) override {
    if (!callbackTid || !mainTid || !during) return E_POINTER;
    return Call(11, nullptr, [&](MarshalReader& r) {
      return ReadLong(r, callbackTid) && ReadLong(r, mainTid) && ReadLong(r, during);
    });
  }
  STDMETHODIMP Keep(IUnknown* object) override {
    return Call(12, [&](MarshalWriter& w) { w.Interface(object, IID_IUnknown); });
  }
  STDMETHODIMP Give(IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Call(13, nullptr, [&](MarshalReader& r) { return r.Interface(object); });
  }
  STDMETHODIMP Relay(IComxTest* target, LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = 0;
    return Call(
        14,
        [&](MarshalWriter& w) {
          w.Interface(target);
          w.I4(a);
          w.I4(b);
        },
        [&](MarshalReader& r) { return ReadLong(r, sum); });
  }
  STDMETHODIMP Nap(LONG ms) override {
    return Call(15, [&](MarshalWriter& w) { w.I4(ms); });
  }
  STDMETHODIMP Live(LONG* objects) override {
    if (!objects) return E_POINTER;
    *objects = 0;
    return Call(16, nullptr, [&](MarshalReader& r) { return ReadLong(r, objects); });
  }
  STDMETHODIMP Cut() override { return Call(17, nullptr); }
  STDMETHODIMP Hold(LONG key, LONG* value) override {
    if (!value) return E_POINTER;
    *value = 0;
    // The value read here is written by case 19 of the stub, when some later Answer names the same
    // key; the caller waits until then. Forget ends the wait with a failure instead.
    return Call(18, [&](MarshalWriter& w) { w.I4(key); }, [&](MarshalReader& r) { return ReadLong(r, value); });
  }
  STDMETHODIMP Answer(LONG key, LONG value) override {
    return Call(19, [&](MarshalWriter& w) {
      w.I4(key);
      w.I4(value);
    });
  }
  STDMETHODIMP Forget(LONG key) override {
    return Call(20, [&](MarshalWriter& w) { w.I4(key); });
  }
  STDMETHODIMP IsParked(LONG key) override {
    return Call(21, [&](MarshalWriter& w) { w.I4(key); });
  }
};

// The answers of Hold calls, parked by key until Answer or Forget.
std::mutex g_parkedLock;
// One map for the whole process, not one per object: a Hold made through one proxy can be answered
// through another on the same server, as long as the keys agree. It is touched only with
// g_parkedLock held.
std::map<LONG, nv::com::LaterAnswer> g_parked;

// Moves the answer out of the map, so that each one is sent or dropped at most once, and gives
// back an empty one for an unknown key. The lock is released on return: callers send or destroy
// the answer without holding it.
nv::com::LaterAnswer Unpark(LONG key) {
  std::lock_guard<std::mutex> g(g_parkedLock);
  auto it = g_parked.find(key);
  if (it == g_parked.end()) return {};
  nv::com::LaterAnswer a = std::move(it->second);
  g_parked.erase(it);
  return a;
}

// Cases with results call the object with locals and write those whatever the HRESULT was, so the
// reply has the same shape on failure. If a read fails the object is not called. Hold, Answer,
// Forget and IsParked work on g_parked and do not reach the object.
HRESULT TestStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* p = static_cast<IComxTest*>(object);
  switch (method) {
    case 3: {
      LONG a, b, sum = 0;
      if (!in.I4(&a) || !in.I4(&b)) return in.Status();
      HRESULT hr = p->Add(a, b, &sum);
      out.I4(sum);
      return hr;
    }
    case 4: {
      CComBSTR text;
      if (!in.Bstr(&text.m_str)) return in.Status();
      BSTR copy = nullptr;
      HRESULT hr = p->Echo(text, &copy);
      out.Bstr(copy);
      // Echo allocated this string for its caller, which is the stub, so it is freed once written
      // to the reply. SysFreeString accepts the null that Echo gives for a null text.
      SysFreeString(copy);
      return hr;
    }
    case 5: {
      const BYTE* data;
      ULONG count;
      if (!in.Bytes(&data, &count)) return in.Status();
      LONG sum = 0;
      HRESULT hr = p->Sum(static_cast<LONG>(count), const_cast<BYTE*>(data), &sum);
      out.I4(sum);
      return hr;
    }
    case 6: {
      LONG pid = 0, tid = 0, embedding = 0;
      HRESULT hr = p->GetInfo(&pid, &tid, &embedding);
      out.I4(pid);
      out.I4(tid);
      out.I4(embedding);
      return hr;
    }
    case 7: {
      CComPtr<IComxTest> child;
      HRESULT hr = p->Spawn(&child);
      out.Interface(child.p);
      return hr;
    }
    case 8: {
      CComPtr<IComxSink> sink;
      if (!in.Interface(&sink)) return in.Status();
      LONG cookie = 0;
      HRESULT hr = p->Advise(sink, &cookie);
      out.I4(cookie);
      return hr;
    }
    case 9:
    case 10:
    case 15: {
      LONG v;
      if (!in.I4(&v)) return in.Status();
      return method == 9 ? p->Unadvise(v) : method == 10 ? p->Fire(v) : p->Nap(v);
    }
    case 11: {
      LONG a = 0, b = 0, c = 0;
      HRESULT hr = p->CallPeer(&a, &b, &c);
      out.I4(a);
      out.I4(b);
      out.I4(c);
      return hr;
    }
    case 12: {
      CComPtr<IUnknown> o;
      if (!in.Interface(&o)) return in.Status();
      return p->Keep(o);
    }
    case 13: {
      CComPtr<IUnknown> o;
      HRESULT hr = p->Give(&o);
      out.Interface(o.p);
      return hr;
    }
    case 14: {
      CComPtr<IComxTest> target;
      LONG a, b, sum = 0;
      if (!in.Interface(&target) || !in.I4(&a) || !in.I4(&b)) return in.Status();
      HRESULT hr = p->Relay(target, a, b, &sum);
      out.I4(sum);
      return hr;
    }
    case 16: {
      LONG n = 0;
      HRESULT hr = p->Live(&n);
      out.I4(n);
      return hr;
    }
    case 17:
      return p->Cut();
    case 18: {
      LONG key;
      if (!in.I4(&key)) return in.Status();
      // From here the reply to this call belongs to answer, and the S_OK returned below is not
      // what the client gets. The client hears from Answer, or gets a failure when the parked
      // answer is destroyed unsent.
      nv::com::LaterAnswer answer = nv::com::AnswerLater();
      if (!answer) return E_UNEXPECTED;
      // A second Hold under one key drops the first one's answer.
      nv::com::LaterAnswer dropped = Unpark(key);
      // Taken only after Unpark has returned, since that locks the same mutex, which is not
      // recursive. emplace would leave an existing entry in place, hence the removal first.
      // dropped is declared before the guard, so it is destroyed after the unlock.
      std::lock_guard<std::mutex> g(g_parkedLock);
      g_parked.emplace(key, std::move(answer));
      return S_OK;
    }
    case 19: {
      LONG key, value;
      if (!in.I4(&key) || !in.I4(&value)) return in.Status();
      nv::com::LaterAnswer answer = Unpark(key);
      if (!answer) return E_INVALIDARG;
      // Two replies leave here: value goes to the client waiting in Hold, S_OK to the one that
      // called Answer. After Hold(1), Answer(1, 11) makes Hold deliver 11, and another Answer for
      // key 1 gets E_INVALIDARG.
      answer.Send(S_OK, [&](MarshalWriter& w) { w.I4(value); });
      return S_OK;
    }
    case 20: {
      LONG key;
      if (!in.I4(&key)) return in.Status();
      // The answer taken out is a temporary, destroyed unsent at the end of this statement; that
      // makes the waiting Hold fail with RPC_E_DISCONNECTED.
      return Unpark(key) ? S_OK : E_INVALIDARG;
    }
    case 21: {
      LONG key;
      if (!in.I4(&key)) return in.Status();
      std::lock_guard<std::mutex> g(g_parkedLock);
      return g_parked.count(key) ? S_OK : S_FALSE;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

// IComxAuto and IComxNotify are absent because the runtime marshals them from the type library
// below. The entry count, 2, is written out at each use and has to follow this table.
const nv::com::InterfaceMarshaller kMarshallers[] = {
    NV_INTERFACE_MARSHALLER(IComxTest, TestProxy, TestStub),
    NV_INTERFACE_MARSHALLER(IComxSink, SinkProxy, SinkStub),
};

// ---- the type library ----------------------------------------------------------------

const nv::com::MemberDesc kAutoMembers[] = {
    NV_METHOD_RET(IComxAuto, Scale, 1, "x,k"),
    NV_METHOD_RET(IComxAuto, Join, 2, "a,b"),
    NV_METHOD_RET(IComxAuto, Measure, 3, "data"),
    NV_METHOD_RET(IComxAuto, MakeBytes, 4, "count"),
    NV_METHOD_RET(IComxAuto, Twin, 5, ""),
    NV_PROPGET(IComxAuto, get_Name, 6, "Name"),
    NV_PROPPUT(IComxAuto, put_Name, 6, "Name"),
    NV_METHOD(IComxAuto, Notify, 7, "count"),
    NV_METHOD(IComxAuto, Bump, 8, "value"),
};
const nv::com::MemberDesc kNotifyMembers[] = {
    NV_METHOD(IComxNotify, OnNotify, 1, "n,data"),
};
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(1, "OnTick", "n,text", VT_EMPTY, VT_I4, VT_BSTR),
};
const nv::com::InterfaceDesc kAutoItf = {&IID_IComxAuto, "IComxAuto", "IComxAuto Interface", TKIND_INTERFACE,
                                        TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                                        kAutoMembers, sizeof kAutoMembers / sizeof kAutoMembers[0]};
const nv::com::InterfaceDesc kNotifyItf = {&IID_IComxNotify, "IComxNotify", "IComxNotify Interface",
                                          TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION, kNotifyMembers, 1};
const nv::com::InterfaceDesc kEventsItf = {&DIID__DComxEvents, "_DComxEvents", "_DComxEvents Interface",
                                          TKIND_DISPATCH, 0, kEventMembers, 1};
const nv::com::InterfaceDesc* const kInterfaces[] = {&kAutoItf, &kNotifyItf, &kEventsItf};
const nv::com::TypeLibDesc kTypeLib = {&LIBID_ComxLib, "COMXLib", "Comx 1.0 Type Library", nullptr, 1, 0, 0, 0,
                                      kInterfaces, 3, nullptr, 0};
nv::com::TypeLibRegistration g_typeLib(kTypeLib);

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_ComxProxyStub) return CLASS_E_CLASSNOTAVAILABLE;
  return nv::com::CreateProxyStubFactory(kMarshallers, 2, riid, ppv);
}

// Proxies may be in use anywhere in a process: the module stays.
STDAPI DllCanUnloadNow() { return S_FALSE; }

STDAPI DllRegisterServer() {
  HRESULT hr = nv::com::RegisterProxyStubs(CLSID_ComxProxyStub, kMarshallers, 2, TRUE);
  // The address of kTypeLib serves to find the path of the module that holds it. This step is
  // skipped when registering the proxies failed, and that error is returned.
  if (SUCCEEDED(hr)) hr = nv::com::RegisterModuleTypeLib(&LIBID_ComxLib, nv::com::ModulePathOf(&kTypeLib), TRUE);
  return hr;
}

STDAPI DllUnregisterServer() {
  // The result is ignored, so the proxies are unregistered even if this fails, and only their
  // result is reported.
  nv::com::RegisterModuleTypeLib(&LIBID_ComxLib, nv::com::ModulePathOf(&kTypeLib), FALSE);
  return nv::com::RegisterProxyStubs(CLSID_ComxProxyStub, kMarshallers, 2, FALSE);
}
