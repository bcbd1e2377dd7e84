// The interface both sides of the cross-process benchmark carry, with its
// hand-written proxy and stub (made known to each process directly).
#pragma once

#include <com.h>

NV_INTERFACE(IBenchEcho) : public IUnknown {
  // The smallest call: one integer in, one out.
  STDMETHOD(Ping)(LONG value, LONG* echo) = 0;
  // A byte array sized by a count; the count received comes back.
  STDMETHOD(Send)(LONG count, BYTE* data, LONG* received) = 0;
};
NV_DECLARE_UUID(IBenchEcho, "3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6C01");
NV_DEFINE_GUID(IID_IBenchEcho, "3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6C01");
NV_DEFINE_GUID(CLSID_BenchEcho, "3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6C02");

namespace benchcomx {

class EchoProxy : public nv::com::InterfaceProxy<IBenchEcho> {
 public:
  STDMETHODIMP Ping(LONG value, LONG* echo) override {
    if (!echo) return E_POINTER;
    return Call(3, [&](nv::com::MarshalWriter& w) { w.I4(value); },
                [&](nv::com::MarshalReader& r) { return r.I4(echo); });
  }
  STDMETHODIMP Send(LONG count, BYTE* data, LONG* received) override {
    if (!received) return E_POINTER;
    if (count < 0 || (count && !data)) return E_INVALIDARG;
    return Call(4, [&](nv::com::MarshalWriter& w) { w.Bytes(data, static_cast<ULONG>(count)); },
                [&](nv::com::MarshalReader& r) { return r.I4(received); });
  }
};

inline HRESULT EchoStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out) {
  auto* p = static_cast<IBenchEcho*>(object);
  LONG result = 0;
  HRESULT hr;
  if (method == 3) {
    LONG v;
    if (!in.I4(&v)) return in.Status();
    hr = p->Ping(v, &result);
  } else if (method == 4) {
    const BYTE* data;
    ULONG count;
    if (!in.Bytes(&data, &count)) return in.Status();
    hr = p->Send(static_cast<LONG>(count), const_cast<BYTE*>(data), &result);
  } else {
    return RPC_E_INVALIDMETHOD;
  }
  out.I4(result);
  return hr;
}

inline const nv::com::InterfaceMarshaller kMarshallers[] = {NV_INTERFACE_MARSHALLER(IBenchEcho, EchoProxy, EchoStub)};

}  // namespace benchcomx
