// Proxies and stubs of the runtime's own interfaces: class objects,
// connection points and the standard enumerators.
#include <com/connpt.h>

#include <cstring>
#include <memory>

#include "rpc.h"

namespace nv::com::detail {

namespace {

// Enumerators ask for at most this many elements per call across processes.
constexpr ULONG kMaxBatch = 4096;

// ---- IClassFactory -------------------------------------------------------------

class ClassFactoryProxy : public InterfaceProxy<IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;  // an outer object cannot span processes
    // Methods are numbered by their place in the interface, after QueryInterface, AddRef and
    // Release (0 to 2), so 3 is the first one. The stub's switch must use the same numbers.
    // ManagerCall runs the second callback when the stub ran, even if the method failed.
    return Call(3, [&](MarshalWriter& w) { w.Guid(riid); }, [&](MarshalReader& r) { return r.Interface(riid, ppv); });
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    return Call(4, [&](MarshalWriter& w) { w.I4(lock); });
  }
};

// A stub reads the arguments in the order the proxy wrote them, calls the real object and writes
// the [out] values. Its return value travels in the reply header, unless the writer has failed:
// then ServeCall sends the writer's status instead.
HRESULT ClassFactoryStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* cf = static_cast<IClassFactory*>(object);
  switch (method) {
    case 3: {
      IID iid;
      if (!in.Guid(&iid)) return in.Status();
      IUnknown* p = nullptr;
      HRESULT hr = cf->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&p));
      // On failure a null is written, so the reply still has the interface slot that the proxy
      // reads whatever the result.
      out.Interface(SUCCEEDED(hr) ? p : nullptr, iid);
      // Released only after marshalling: by then the export table holds its own reference, and an
      // earlier release could have destroyed a newly created object.
      if (p) p->Release();
      return hr;
    }
    case 4: {
      LONG lock;
      if (!in.I4(&lock)) return in.Status();
      return cf->LockServer(lock);
    }
  }
  // Numbers 0 to 2 end here too: the proxy manager answers the IUnknown methods itself or through
  // system requests.
  return RPC_E_INVALIDMETHOD;
}

// ---- connection points -----------------------------------------------------------

class ContainerProxy : public InterfaceProxy<IConnectionPointContainer> {
 public:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return Call(3, nullptr, [&](MarshalReader& r) { return r.Interface(pp); });
  }
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return Call(4, [&](MarshalWriter& w) { w.Guid(riid); }, [&](MarshalReader& r) { return r.Interface(pp); });
  }
};

HRESULT ContainerStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* c = static_cast<IConnectionPointContainer*>(object);
  switch (method) {
    case 3: {
      IEnumConnectionPoints* e = nullptr;
      HRESULT hr = c->EnumConnectionPoints(&e);
      out.Interface(SUCCEEDED(hr) ? e : nullptr);
      if (e) e->Release();
      return hr;
    }
    case 4: {
      IID iid;
      if (!in.Guid(&iid)) return in.Status();
      IConnectionPoint* p = nullptr;
      HRESULT hr = c->FindConnectionPoint(iid, &p);
      out.Interface(SUCCEEDED(hr) ? p : nullptr);
      if (p) p->Release();
      return hr;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

class ConnectionPointProxy : public InterfaceProxy<IConnectionPoint> {
 public:
  STDMETHODIMP GetConnectionInterface(IID* piid) override {
    if (!piid) return E_POINTER;
    *piid = IID_NULL;
    return Call(3, nullptr, [&](MarshalReader& r) { return r.Guid(piid); });
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return Call(4, nullptr, [&](MarshalReader& r) { return r.Interface(pp); });
  }
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    // The sink travels as plain IUnknown, for which EnsureInterface needs no stub. When the
    // connection point asks its proxy for the sink's real interface, ProxyManager::QueryInterface
    // sends that question back here, and the stub is made then.
    return Call(5, [&](MarshalWriter& w) { w.Interface(sink, IID_IUnknown); },
                [&](MarshalReader& r) {
                  ULONG c;
                  bool ok = r.U4(&c);
                  *cookie = c;
                  return ok;
                });
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // With no reply values to read, this call can also go through SendWithoutWaiting; ManagerCall
    // answers E_PENDING there to calls that have a reply reader.
    return Call(6, [&](MarshalWriter& w) { w.U4(cookie); });
  }
  STDMETHODIMP EnumConnections(IEnumConnections** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return Call(7, nullptr, [&](MarshalReader& r) { return r.Interface(pp); });
  }
};

HRESULT ConnectionPointStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* cp = static_cast<IConnectionPoint*>(object);
  switch (method) {
    case 3: {
      IID iid = IID_NULL;
      HRESULT hr = cp->GetConnectionInterface(&iid);
      // Written whatever the result; IID_NULL goes out if the object left iid untouched.
      out.Guid(iid);
      return hr;
    }
    case 4: {
      IConnectionPointContainer* c = nullptr;
      HRESULT hr = cp->GetConnectionPointContainer(&c);
      out.Interface(SUCCEEDED(hr) ? c : nullptr);
      if (c) c->Release();
      return hr;
    }
    case 5: {
      IUnknown* sink = nullptr;
      // A null interface reads as success and leaves sink null, so false here means bad data or a
      // reference that could not be taken.
      if (!in.Interface(&sink)) return in.Status();
      DWORD cookie = 0;
      HRESULT hr = cp->Advise(sink, &cookie);
      // Drops only the reference that unmarshalling gave this stub. A connection point that keeps
      // the sink holds its own; otherwise this may be the last one, and the proxy manager then
      // gives the remote reference back.
      if (sink) sink->Release();
      out.U4(cookie);
      return hr;
    }
    case 6: {
      ULONG cookie;
      if (!in.U4(&cookie)) return in.Status();
      return cp->Unadvise(cookie);
    }
    case 7: {
      IEnumConnections* e = nullptr;
      HRESULT hr = cp->EnumConnections(&e);
      out.Interface(SUCCEEDED(hr) ? e : nullptr);
      if (e) e->Release();
      return hr;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

// ---- enumerators ------------------------------------------------------------------

// How the elements of an enumerator travel.
template <class T, const IID* Iid>
struct InterfaceItem {
  static void Write(MarshalWriter& w, T* v) { w.Interface(*v, *Iid); }
  static bool Read(MarshalReader& r, T* v) { return r.Interface(*Iid, reinterpret_cast<void**>(v)); }
  static void Free(T* v) {
    if (*v) (*v)->Release();
    *v = nullptr;
  }
};

// Interface first, then cookie: Write and Read must keep the same order, as nothing on the wire
// marks the fields.
struct ConnectDataItem {
  static void Write(MarshalWriter& w, CONNECTDATA* v) {
    w.Interface(v->pUnk, IID_IUnknown);
    w.U4(v->dwCookie);
  }
  static bool Read(MarshalReader& r, CONNECTDATA* v) {
    ULONG c = 0;
    bool ok = r.Interface(&v->pUnk) && r.U4(&c);
    v->dwCookie = c;
    return ok;
  }
  static void Free(CONNECTDATA* v) {
    if (v->pUnk) v->pUnk->Release();
    v->pUnk = nullptr;
  }
};

struct VariantItem {
  // A value that cannot travel is not reported here: it marks the writer failed, and ServeCall
  // then drops the whole reply, including elements already written, and sends the error.
  static void Write(MarshalWriter& w, VARIANT* v) { w.Variant(v); }
  static bool Read(MarshalReader& r, VARIANT* v) { return r.Variant(v); }
  static void Free(VARIANT* v) { VariantClear(v); }
};

// Text and Bstr share one wire form, a byte count and UTF-16 bytes, so a string written by one is
// read by the other. The copy into task memory is needed because callers of IEnumString free the
// strings with CoTaskMemFree. For "ab" the count is 4, SysStringLen gives 2, and three characters
// are allocated, the last for the terminator.
struct StringItem {
  static void Write(MarshalWriter& w, LPOLESTR* v) { w.Text(*v); }
  static bool Read(MarshalReader& r, LPOLESTR* v) {
    *v = nullptr;
    BSTR b = nullptr;
    if (!r.Bstr(&b)) return false;
    // A null string arrives as success with b null, and *v stays null.
    if (b) {
      UINT n = SysStringLen(b);
      *v = static_cast<LPOLESTR>(CoTaskMemAlloc((n + 1) * sizeof(OLECHAR)));
      if (*v) {
        std::memcpy(*v, b, n * sizeof(OLECHAR));
        (*v)[n] = 0;
      }
      SysFreeString(b);
      // Recorded in the reader, so that ManagerCall returns E_OUTOFMEMORY and not its general
      // RPC_E_INVALID_DATA.
      if (!*v) return r.Fail(E_OUTOFMEMORY);
    }
    return true;
  }
  static void Free(LPOLESTR* v) {
    CoTaskMemFree(*v);
    *v = nullptr;
  }
};

template <class IEnum, class T, class Item>
class EnumProxy : public InterfaceProxy<IEnum> {
 public:
  STDMETHODIMP Next(ULONG celt, T* rg, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!rg) return E_POINTER;
    // Without fetched the caller could not learn how many elements arrived, so it is optional only
    // when one is asked for.
    if (!fetched && celt != 1) return E_INVALIDARG;
    // Clears just the part a reply can fill: for celt = 10000 that is the first 4096 elements.
    std::memset(static_cast<void*>(rg), 0, sizeof(T) * (celt < kMaxBatch ? celt : kMaxBatch));
    ULONG got = 0;
    HRESULT hr = this->Call(
        3, [&](MarshalWriter& w) { w.U4(celt < kMaxBatch ? celt : kMaxBatch); },
        [&](MarshalReader& r) {
          ULONG n;
          // The count comes from another process and is checked before anything is stored: 12
          // elements in answer to a request for 10 would run past the caller's array.
          if (!r.U4(&n) || n > celt || n > kMaxBatch) return r.Fail(RPC_E_INVALID_DATA);
          for (ULONG i = 0; i < n; ++i) {
            // If element 3 cannot be read, elements 2, 1 and 0 are freed and got stays 0, so the
            // caller is told of no elements.
            if (!Item::Read(r, &rg[i])) {
              while (i-- > 0) Item::Free(&rg[i]);
              return false;
            }
          }
          got = n;
          return true;
        });
    if (fetched) *fetched = got;
    // Fewer than asked for (also because of the batch limit) is S_FALSE.
    if (SUCCEEDED(hr) && got < celt) hr = S_FALSE;
    return hr;
  }
  STDMETHODIMP Skip(ULONG celt) override {
    // No elements travel, so celt needs no batch limit, and the object's S_FALSE comes back
    // unchanged. The this-> is required because Call belongs to a base class that depends on a
    // template parameter.
    return this->Call(4, [&](MarshalWriter& w) { w.U4(celt); });
  }
  STDMETHODIMP Reset() override { return this->Call(5, nullptr); }
  STDMETHODIMP Clone(IEnum** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return this->Call(6, nullptr, [&](MarshalReader& r) { return r.Interface(pp); });
  }
};

template <class IEnum, class T, class Item>
HRESULT EnumStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* e = static_cast<IEnum*>(object);
  switch (method) {
    case 3: {
      ULONG celt;
      if (!in.U4(&celt)) return in.Status();
      // Checked before the allocation, so a request cannot choose its size freely. EnumProxy caps
      // what it asks for at the same limit.
      if (celt > kMaxBatch) return E_INVALIDARG;
      // The trailing () zeroes the elements, so slots that Next leaves alone hold null pointers or
      // VT_EMPTY.
      std::unique_ptr<T[]> items(new (std::nothrow) T[celt ? celt : 1]());
      if (!items) return E_OUTOFMEMORY;
      ULONG got = 0;
      HRESULT hr = e->Next(celt, items.get(), &got);
      // Both loops below trust got; an enumerator that claims more than celt would take them past
      // the end of items.
      if (FAILED(hr) || got > celt) got = 0;
      out.U4(got);
      for (ULONG i = 0; i < got; ++i) Item::Write(out, &items[i]);
      // Writing makes copies or takes references of its own, so the elements Next handed over are
      // still the stub's to free.
      for (ULONG i = 0; i < got; ++i) Item::Free(&items[i]);
      return hr;
    }
    case 4: {
      ULONG celt;
      if (!in.U4(&celt)) return in.Status();
      return e->Skip(celt);
    }
    case 5:
      return e->Reset();
    case 6: {
      IEnum* c = nullptr;
      HRESULT hr = e->Clone(&c);
      out.Interface(SUCCEEDED(hr) ? c : nullptr);
      if (c) c->Release();
      return hr;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

using CPItem = InterfaceItem<IConnectionPoint*, &IID_IConnectionPoint>;
using UnkItem = InterfaceItem<IUnknown*, &IID_IUnknown>;

using EnumCPProxy = EnumProxy<IEnumConnectionPoints, IConnectionPoint*, CPItem>;
using EnumConnProxy = EnumProxy<IEnumConnections, CONNECTDATA, ConnectDataItem>;
using EnumVariantProxy = EnumProxy<IEnumVARIANT, VARIANT, VariantItem>;
using EnumUnknownProxy = EnumProxy<IEnumUnknown, IUnknown*, UnkItem>;
using EnumStringProxy = EnumProxy<IEnumString, LPOLESTR, StringItem>;

// Proxy and stub of a row must use the same element type and item struct, since Item::Read expects
// what Item::Write sent. The EnumStub entries stand in parentheses because the commas between
// their template arguments would otherwise split the macro's arguments.
const InterfaceMarshaller kBuiltin[] = {
    NV_INTERFACE_MARSHALLER(IClassFactory, ClassFactoryProxy, ClassFactoryStub),
    NV_INTERFACE_MARSHALLER(IConnectionPointContainer, ContainerProxy, ContainerStub),
    NV_INTERFACE_MARSHALLER(IConnectionPoint, ConnectionPointProxy, ConnectionPointStub),
    NV_INTERFACE_MARSHALLER(IEnumConnectionPoints, EnumCPProxy,
                            (EnumStub<IEnumConnectionPoints, IConnectionPoint*, CPItem>)),
    NV_INTERFACE_MARSHALLER(IEnumConnections, EnumConnProxy,
                            (EnumStub<IEnumConnections, CONNECTDATA, ConnectDataItem>)),
    NV_INTERFACE_MARSHALLER(IEnumVARIANT, EnumVariantProxy, (EnumStub<IEnumVARIANT, VARIANT, VariantItem>)),
    NV_INTERFACE_MARSHALLER(IEnumUnknown, EnumUnknownProxy, (EnumStub<IEnumUnknown, IUnknown*, UnkItem>)),
    NV_INTERFACE_MARSHALLER(IEnumString, EnumStringProxy, (EnumStub<IEnumString, LPOLESTR, StringItem>)),
};

}  // namespace

// The table is static: the caller gets a pointer to it and must not free it. count must not be
// null.
const InterfaceMarshaller* BuiltinMarshallers(UINT* count) {
  *count = sizeof kBuiltin / sizeof kBuiltin[0];
  return kBuiltin;
}

}  // namespace nv::com::detail
