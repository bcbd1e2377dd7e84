// Which code marshals an interface: the runtime's own marshallers, those a
// program made known, proxy/stub modules named in the registry, and the
// automation marshaller for interfaces described by a type library.
#include <com/object.h>

#include "activation.h"
#include "regutil.h"
#include "rpc.h"

#include <win/system.h>

#include <mutex>

namespace nv::com::detail {

namespace {

// The one mutex guards all three maps. An entry of `local` points into the table a program
// registered, so that table must live on. A Marshaller taken out of `byIid` is not deleted,
// because FindMarshaller hands the bare pointer to callers that keep it past the lock.
struct Cache {
  std::mutex mu;
  std::unordered_map<IID, const Marshaller*> byIid;
  std::unordered_map<IID, const InterfaceMarshaller*> local;  // RegisterInterfaceMarshallers
  std::unordered_map<CLSID, IProxyStubFactory*> factories;    // held for good
};

Cache& C() {
  static Cache* c = new Cache;  // proxies and stubs are used until the very end
  return *c;
}

// Null counts as not described, so callers may pass a failed FindInterfaceDesc straight in. A
// described interface that is neither a dispinterface nor flagged dual or oleautomation is
// refused.
bool AutomationDescribed(const InterfaceDesc* d) {
  return d && (d->kind == TKIND_DISPATCH || (d->flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)));
}

// Without a description the result is kDispatch, which leaves kVtable to interfaces that have one.
// The caller owns the new object.
Marshaller* FromDesc(REFIID iid, const InterfaceDesc* d) {
  auto* m = new Marshaller;
  m->iid = iid;
  m->desc = d;
  m->kind = (!d || d->kind == TKIND_DISPATCH) ? Marshaller::kDispatch : Marshaller::kVtable;
  return m;
}

// The factory of a proxy/stub class, from the module its registration names.
// The module stays loaded for good: its proxies and stubs may be in use
// anywhere in the process.
IProxyStubFactory* FactoryOf(REFCLSID clsid) {
  {
    // The lock is held for the look at the map only, not while the module loads below, since its
    // start-up code may come back into COM.
    std::lock_guard<std::mutex> g(C().mu);
    auto it = C().factories.find(clsid);
    if (it != C().factories.end()) return it->second;
  }
  std::string path;
  if (!reg::ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", nullptr, &path) ||
      path.empty())
    return nullptr;
  HMODULE h = LoadLibrary(path.c_str());
  if (!h) return nullptr;
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(h, "DllGetClassObject")));
  IProxyStubFactory* f = nullptr;
  if (!get || FAILED(get(clsid, IID_IProxyStubFactory, reinterpret_cast<void**>(&f))) || !f) return nullptr;
  // Another thread may have loaded the same factory meanwhile. The first one stored stays and ours
  // is released, so both callers end up with the same pointer.
  std::lock_guard<std::mutex> g(C().mu);
  auto it = C().factories.find(clsid);
  if (it != C().factories.end()) {
    f->Release();
    return it->second;
  }
  // The reference that DllGetClassObject gave passes to the map.
  C().factories[clsid] = f;
  return f;
}

// The order decides who wins: a table the program registered, the runtime's own, IDispatch, the
// class named in the registry, and last a type library description. The result is a new object
// that FindMarshaller caches or deletes; null means nobody marshals the interface.
const Marshaller* Lookup(REFIID iid) {
  {
    std::lock_guard<std::mutex> g(C().mu);
    auto it = C().local.find(iid);
    if (it != C().local.end()) {
      auto* m = new Marshaller;
      m->iid = iid;
      m->table = it->second;
      return m;
    }
  }
  UINT n = 0;
  const InterfaceMarshaller* builtin = BuiltinMarshallers(&n);
  for (UINT i = 0; i < n; ++i) {
    if (*builtin[i].iid == iid) {
      auto* m = new Marshaller;
      m->iid = iid;
      m->table = &builtin[i];
      return m;
    }
  }
  // IDispatch needs no description, and a null one makes FromDesc choose kDispatch.
  if (iid == IID_IDispatch) return FromDesc(iid, nullptr);

  std::string text;
  CLSID ps;
  if (reg::ReadString(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(iid) + "\\ProxyStubClsid32", nullptr, &text) &&
      GuidFromString(text, &ps)) {
    // A missing description is fine here, as FromDesc then falls back to kDispatch.
    // CLSID_PSOAInterface below has no such fallback and yields null without a suitable
    // description.
    if (ps == CLSID_PSDispatch) return FromDesc(iid, FindInterfaceDesc(iid));
    if (ps == CLSID_PSOAInterface) {
      const InterfaceDesc* d = FindInterfaceDesc(iid);
      return AutomationDescribed(d) ? FromDesc(iid, d) : nullptr;
    }
    IProxyStubFactory* f = FactoryOf(ps);
    const InterfaceMarshaller* t = nullptr;
    // A registered class that cannot deliver ends the search: the type library description at the
    // end is tried only for interfaces with no readable registration.
    if (!f || FAILED(f->GetMarshaller(iid, &t)) || !t) return nullptr;
    auto* m = new Marshaller;
    m->iid = iid;
    m->table = t;
    return m;
  }
  // Not registered, but described for automation by a library this process
  // knows (a module that marshals its own events).
  const InterfaceDesc* d = FindInterfaceDesc(iid);
  return AutomationDescribed(d) ? FromDesc(iid, d) : nullptr;
}

// ---- the class object of a module's proxy/stub class --------------------------------

class ProxyStubFactory final : public IProxyStubFactory {
 public:
  // Keeps the pointer and copies nothing, so the table must outlive the factory and whatever
  // GetMarshaller handed out from it.
  ProxyStubFactory(const InterfaceMarshaller* t, UINT n) : m_table(t), m_count(n) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IProxyStubFactory) {
      *ppv = static_cast<IProxyStubFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the member is gone after the delete.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  // The first entry with the interface's id wins. The result points into the table and carries no
  // reference.
  STDMETHODIMP GetMarshaller(REFIID riid, const InterfaceMarshaller** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    for (UINT i = 0; i < m_count; ++i)
      if (*m_table[i].iid == riid) {
        *pp = &m_table[i];
        return S_OK;
      }
    return E_NOINTERFACE;
  }

 private:
  // Starts at zero, so whoever creates the factory must take the first reference, as
  // CreateProxyStubFactory does.
  std::atomic<ULONG> m_refs{0};
  const InterfaceMarshaller* m_table;
  UINT m_count;
};

}  // namespace

// Gives one shared Marshaller per interface. Callers do not own it and must not delete it.
const Marshaller* FindMarshaller(REFIID iid) {
  {
    std::lock_guard<std::mutex> g(C().mu);
    auto it = C().byIid.find(iid);
    if (it != C().byIid.end()) return it->second;
  }
  // Looked up without the lock: it may load a module, whose start-up may use COM.
  const Marshaller* m = Lookup(iid);
  // A miss is not remembered, so an interface registered later is found by the next call.
  if (!m) return nullptr;
  std::lock_guard<std::mutex> g(C().mu);
  auto it = C().byIid.find(iid);
  // Two threads may have looked up the same interface at once. The copy that comes second has been
  // seen by nobody else and can be deleted.
  if (it != C().byIid.end()) {
    delete m;
    return it->second;
  }
  C().byIid[iid] = m;
  return m;
}

// Null when the table entry has no createProxy; *ppItf is cleared first, so it does not keep a
// stale pointer in that case.
ProxyBase* CreateProxy(const Marshaller* m, IUnknown** ppItf) {
  *ppItf = nullptr;
  switch (m->kind) {
    case Marshaller::kTable:
      return m->table->createProxy ? m->table->createProxy(ppItf) : nullptr;
    case Marshaller::kDispatch:
      return CreateDispatchProxy(m, ppItf);
    case Marshaller::kVtable:
      return CreateVtableProxy(m, ppItf);
  }
  return nullptr;
}

// The server side counterpart of CreateProxy: the same `kind` must pick matching code on both
// ends. A table entry without a stub answers RPC_E_INVALIDMETHOD.
HRESULT InvokeStub(const Marshaller* m, IUnknown* itf, ULONG method, MarshalReader& in, MarshalWriter& out) {
  switch (m->kind) {
    case Marshaller::kTable:
      return m->table->stub ? m->table->stub(itf, method, in, out) : RPC_E_INVALIDMETHOD;
    case Marshaller::kDispatch:
      return DispatchStub(itf, method, in, out);
    case Marshaller::kVtable:
      return VtableStub(m, itf, method, in, out);
  }
  return RPC_E_INVALIDMETHOD;
}

}  // namespace nv::com::detail

namespace nv::com {

HRESULT CreateProxyStubFactory(const InterfaceMarshaller* table, UINT count, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!table && count) return E_INVALIDARG;
  auto* f = new (std::nothrow) detail::ProxyStubFactory(table, count);
  if (!f) return E_OUTOFMEMORY;
  // This reference keeps the factory alive across QueryInterface. On success the count goes 1, 2,
  // 1 and the caller holds the last one; on failure it goes 1, 0 and Release deletes the factory.
  f->AddRef();
  HRESULT hr = f->QueryInterface(riid, ppv);
  f->Release();
  return hr;
}

// Writes or removes the keys that Lookup and FactoryOf read: the class with its module path, and
// for each interface the class that marshals it.
HRESULT RegisterProxyStubs(REFCLSID clsid, const InterfaceMarshaller* table, UINT count, BOOL bRegister) {
  if (!table && count) return E_INVALIDARG;
  std::string cls = GuidToString(clsid);
  std::string classKey = "CLSID\\" + cls;
  if (!bRegister) {
    for (UINT i = 0; i < count; ++i) {
      std::string key = "Interface\\" + GuidToString(*table[i].iid);
      std::string named;
      // Only what still names this class: another module may have taken the interface over.
      if (reg::ReadString(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", nullptr, &named) && named == cls)
        reg::DeleteTree(HKEY_CLASSES_ROOT, key);
    }
    reg::DeleteTree(HKEY_CLASSES_ROOT, classKey);
    return S_OK;
  }
  // The module is found by the table's address, so the table has to lie in the module that is to
  // be registered.
  std::string path = ModulePathOf(table);
  reg::Key k;
  // The chain stops at the first failure, and `k` is reused for one key after the other, so each
  // value must be written before the next Create.
  bool ok = k.Create(HKEY_CLASSES_ROOT, classKey) == ERROR_SUCCESS &&
            reg::WriteString(k.get(), nullptr, "PSFactoryBuffer") == ERROR_SUCCESS &&
            k.Create(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32") == ERROR_SUCCESS &&
            reg::WriteString(k.get(), nullptr, path) == ERROR_SUCCESS &&
            reg::WriteString(k.get(), "ThreadingModel", "Both") == ERROR_SUCCESS;
  for (UINT i = 0; ok && i < count; ++i) {
    std::string key = "Interface\\" + GuidToString(*table[i].iid);
    ok = k.Create(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS &&
         reg::WriteString(k.get(), nullptr, table[i].name ? table[i].name : "") == ERROR_SUCCESS &&
         k.Create(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32") == ERROR_SUCCESS &&
         reg::WriteString(k.get(), nullptr, cls) == ERROR_SUCCESS;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

// Keeps pointers into `table`, which must therefore stay in place. Registering an interface again
// replaces its earlier entry.
HRESULT RegisterInterfaceMarshallers(const InterfaceMarshaller* table, UINT count) {
  if (!table && count) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(detail::C().mu);
  for (UINT i = 0; i < count; ++i) {
    // Entries before one without an id stay registered.
    if (!table[i].iid) return E_INVALIDARG;
    detail::C().local[*table[i].iid] = &table[i];
    // Drops the cached answer so that the next FindMarshaller goes through Lookup, which asks
    // `local` first.
    detail::C().byIid.erase(*table[i].iid);
  }
  return S_OK;
}

}  // namespace nv::com
