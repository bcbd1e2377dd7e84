// The automation marshaller: proxies and stubs made from an interface's
// description instead of code. Dispatch interfaces travel as IDispatch calls
// (GetIDsOfNames, Invoke with their arguments); vtable interfaces described
// for automation (dual or oleautomation) get a proxy whose vtable is built
// from the members' proxy thunks, and a stub that calls through the
// members' invoke thunks.
//
// By-reference parameters of vtable members are [out] parameters: their
// value comes back, nothing goes in. By-reference arguments of Invoke are
// [in, out], as automation defines them.
#include <com/typelib.h>
#include <win/assert.h>

#include <cstring>
#include <memory>
#include <typeinfo>

#include "rpc.h"

namespace nv::com::detail {

namespace {

// Upper bound on names and arguments, checked by the proxies before anything is sent and by the
// stubs before they size vectors from a count read off the wire.
constexpr UINT kMaxArgs = 1024;

const IID& InterfaceIid(VARTYPE vt, const IID* declared) {
  if (declared) return *declared;
  return vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
}

// One value of a declared type; `a` holds it as ArgTraits put it there.
void WriteTyped(MarshalWriter& w, VARTYPE vt, const VARIANT* a, const IID* iid) {
  if (vt == VT_VARIANT) {
    w.Variant(a);
  } else if (vt == VT_BSTR) {
    // A string argument may arrive as a plain OLECHAR pointer instead of a BSTR. The receiving
    // ReadTyped reads both with Bstr, so Text and Bstr must keep producing the same wire form.
    if (a->vt == VT_LPWSTR) w.Text(static_cast<const OLECHAR*>(a->byref));
    else w.Bstr(a->bstrVal);
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    w.Interface(a->punkVal, InterfaceIid(vt, iid));
  } else if (vt & VT_ARRAY) {
    w.SafeArray(a->parray);
  } else {
    // Scalars travel by width, not by type: a four-byte float goes out through ulVal as its bit
    // pattern, and ReadTyped puts the same four bytes back.
    switch (ScalarBytes(vt)) {
      case 1: w.Byte(a->bVal); break;
      case 2: w.U2(a->uiVal); break;
      case 4: w.U4(a->ulVal); break;
      case 8: w.U8(a->ullVal); break;
      default: w.Fail(DISP_E_BADVARTYPE); break;
    }
  }
}

// One value of a declared type into the storage it has (target).
bool ReadTyped(MarshalReader& r, VARTYPE vt, void* target, const IID* iid) {
  if (vt == VT_VARIANT) return r.Variant(static_cast<VARIANT*>(target));
  if (vt == VT_BSTR) return r.Bstr(static_cast<BSTR*>(target));
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) return r.Interface(InterfaceIid(vt, iid), static_cast<void**>(target));
  // Arrays are recognised by the flag, after the exact comparisons above: VT_ARRAY | VT_BSTR is
  // not equal to VT_BSTR, so an array of strings ends up here.
  if (vt & VT_ARRAY) return r.SafeArray(static_cast<SAFEARRAY**>(target));
  switch (ScalarBytes(vt)) {
    case 1: return r.Byte(static_cast<BYTE*>(target));
    case 2: return r.U2(static_cast<USHORT*>(target));
    case 4: return r.U4(static_cast<ULONG*>(target));
    case 8: return r.U8(static_cast<ULONGLONG*>(target));
  }
  return r.Fail(DISP_E_BADVARTYPE);
}

// Clears what an [out] pointer of a declared type points to before the call.
void ClearOut(VARTYPE vt, void* target) {
  // Overwrites without freeing, since an [out] pointer may refer to uninitialised storage. A type
  // ScalarBytes gives no size for is left untouched.
  if (vt == VT_VARIANT) VariantInit(static_cast<VARIANT*>(target));
  else if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || (vt & VT_ARRAY)) *static_cast<void**>(target) = nullptr;
  else if (size_t n = ScalarBytes(vt)) std::memset(target, 0, n);
}

// ---- IDispatch over the wire --------------------------------------------------------

HRESULT RemoteGetTypeInfoCount(ProxyBase* p, UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  // Method numbers are vtable slots: 0 to 2 belong to IUnknown, so the IDispatch members are 3 to
  // 6. DispatchStub switches on the same numbers.
  return ManagerCall(ProxyAccess::Manager(p), p->Iid(), 3, nullptr, [&](MarshalReader& r) {
    ULONG n;
    bool ok = r.U4(&n);
    *pctinfo = n;
    return ok;
  });
}

HRESULT RemoteGetTypeInfo(ProxyBase* p, UINT index, LCID lcid, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  GUID guid = GUID_NULL;
  HRESULT hr = ManagerCall(
      ProxyAccess::Manager(p), p->Iid(), 4,
      [&](MarshalWriter& w) {
        // StubGetTypeInfo reads these two in the same order; the wire carries no field names, so
        // both ends must change together.
        w.U4(index);
        w.U4(lcid);
      },
      [&](MarshalReader& r) { return r.Guid(&guid); });
  if (FAILED(hr)) return hr;
  // Type information does not travel: the description of the interface the
  // object names is looked up here (it is registered for both sides).
  return GetInterfaceTypeInfo(GUID_NULL, 0, 0, guid, ppTInfo);
}

HRESULT RemoteGetIDsOfNames(ProxyBase* p, REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count > kMaxArgs) return E_INVALIDARG;
  // Preset so that the caller finds DISPID_UNKNOWN, not leftovers, if the call fails before any
  // ids come back.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return ManagerCall(
      ProxyAccess::Manager(p), p->Iid(), 5,
      [&](MarshalWriter& w) {
        w.Guid(riid);
        w.U4(count);
        // Written as Text but read with Bstr by StubGetIDsOfNames, which relies on the shared wire
        // form of the two.
        for (UINT i = 0; i < count; ++i) w.Text(names[i]);
        w.U4(lcid);
      },
      [&](MarshalReader& r) {
        ULONG n;
        // The stub echoes the count. Any other value is refused, because the caller's array has
        // room for exactly `count` ids.
        if (!r.U4(&n) || n != count) return r.Fail(RPC_E_INVALID_DATA);
        for (UINT i = 0; i < count; ++i) {
          LONG id;
          if (!r.I4(&id)) return false;
          ids[i] = id;
        }
        return true;
      });
}

// Puts the value that came back for a by-reference argument where the
// caller's argument points, freeing what was there.
bool StoreByRef(VARIANT* arg, VARIANT* value) {
  // Leaves the type of the value pointed to: VT_BYREF | VT_I4 is 0x4003, which gives 0x0003,
  // VT_I4.
  VARTYPE base = static_cast<VARTYPE>(arg->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    // The new VARIANT is moved bit by bit, so its strings or pointers now belong to the caller's
    // argument. StoreByRef consumes `value` on each of its paths, and its caller must not clear it
    // afterwards.
    VariantClear(arg->pvarVal);
    *arg->pvarVal = *value;
    return true;
  }
  // The caller's storage has the size and ownership rules of its declared type, so a value of
  // another type is dropped instead of being written over it.
  if (value->vt != base) {
    VariantClear(value);
    return false;
  }
  // A VARIANT wrapped around the old pointer lets VariantClear pick the right way to free it: the
  // string, the reference or the array. The new pointer is in place before the old one is let go.
  VARIANT old;
  VariantInit(&old);
  old.vt = base;
  if (base == VT_BSTR || base == VT_UNKNOWN || base == VT_DISPATCH || (base & VT_ARRAY)) {
    old.byref = *static_cast<void**>(arg->byref);
    *static_cast<void**>(arg->byref) = value->byref;
    VariantClear(&old);
    return true;
  }
  size_t n = ScalarBytes(base);
  if (!n) {
    VariantClear(value);
    return false;
  }
  // The members of the VARIANT's value union share one address, so copying n bytes from llVal
  // yields the value whatever its scalar type.
  std::memcpy(arg->byref, &value->llVal, n);
  return true;
}

// Sends the arguments to StubInvoke and takes the answer back into the caller's own storage.
// Result and exception record are reset first, so they are defined even when the call never gets
// through.
HRESULT RemoteInvoke(ProxyBase* p, DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result,
                     EXCEPINFO* excep, UINT* argErr) {
  if (!dp) return E_INVALIDARG;
  if (dp->cArgs > kMaxArgs || dp->cNamedArgs > dp->cArgs || (dp->cArgs && !dp->rgvarg) ||
      (dp->cNamedArgs && !dp->rgdispidNamedArgs))
    return E_INVALIDARG;
  if (result) VariantInit(result);
  if (excep) std::memset(excep, 0, sizeof *excep);
  // A mismatched by-reference value is only noted here, not returned as a read failure, so that
  // the rest of the answer is still read and delivered.
  bool badByRef = false;
  HRESULT hr = ManagerCall(
      ProxyAccess::Manager(p), p->Iid(), 6,
      [&](MarshalWriter& w) {
        w.I4(dispid);
        w.Guid(riid);
        w.U4(lcid);
        w.U2(flags);
        w.U4(dp->cArgs);
        w.U4(dp->cNamedArgs);
        for (UINT i = 0; i < dp->cNamedArgs; ++i) w.I4(dp->rgdispidNamedArgs[i]);
        for (UINT i = 0; i < dp->cArgs; ++i) {
          // Zero marks an argument by value. Otherwise the full type goes ahead, VT_BYREF
          // included, because the Variant that follows is read on the other side as the plain
          // value pointed to and must match that type.
          w.U2(dp->rgvarg[i].vt & VT_BYREF ? dp->rgvarg[i].vt : 0);
          w.Variant(&dp->rgvarg[i]);
        }
        // Tells the stub which optional outputs the caller passed pointers for. It sends back only
        // those, and the reading code below tests the same pointers, so the two stay in step.
        w.Byte(result != nullptr);
        w.Byte(excep != nullptr);
        w.Byte(argErr != nullptr);
      },
      [&](MarshalReader& r) {
        for (UINT i = 0; i < dp->cArgs; ++i) {
          // By-value arguments have no place in the answer; WriteInvokeAnswer skips them too.
          if (!(dp->rgvarg[i].vt & VT_BYREF)) continue;
          VARIANT v;
          if (!r.Variant(&v)) return false;
          if (!StoreByRef(&dp->rgvarg[i], &v)) badByRef = true;
        }
        if (result && !r.Variant(result)) return false;
        if (excep) {
          USHORT code;
          ULONG ctx;
          LONG scode;
          if (!r.U2(&code) || !r.Bstr(&excep->bstrSource) || !r.Bstr(&excep->bstrDescription) ||
              !r.Bstr(&excep->bstrHelpFile) || !r.U4(&ctx) || !r.I4(&scode))
            return false;
          excep->wCode = code;
          excep->dwHelpContext = ctx;
          excep->scode = scode;
        }
        if (argErr) {
          ULONG e;
          if (!r.U4(&e)) return false;
          *argErr = e;
        }
        return true;
      });
  // A failure reported by the call itself takes precedence over the mismatch.
  if (SUCCEEDED(hr) && badByRef) hr = RPC_E_INVALID_DATA;
  return hr;
}

// ---- the proxy of a dispatch interface ---------------------------------------------

class DispatchProxy final : public InterfaceProxy<IDispatch> {
 public:
  // These four share their remote code with the dual half of VtableProxy, which reaches it through
  // thunks instead of overrides.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override { return RemoteGetTypeInfoCount(this, pctinfo); }
  STDMETHODIMP GetTypeInfo(UINT i, LCID lcid, ITypeInfo** pp) override { return RemoteGetTypeInfo(this, i, lcid, pp); }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return RemoteGetIDsOfNames(this, riid, names, n, lcid, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei,
                      UINT* argErr) override {
    return RemoteInvoke(this, id, riid, lcid, flags, dp, result, ei, argErr);
  }
};

// ---- the proxy of a vtable interface ------------------------------------------------

class VtableProxy final : public ProxyBase {
 public:
  // What the interface pointer points to: the vtable, then the way back.
  struct Object {
    // Must stay the first member: callers treat the interface pointer as the address of a vtable
    // pointer.
    void* const* vtbl;
    VtableProxy* owner;
  };

  // Builds the table once from the description, which is kept by pointer and must outlive the
  // proxy.
  VtableProxy(const InterfaceDesc* d) : desc(d) {
    dual = (d->flags & TYPEFLAG_FDUAL) != 0;
    // The slot of the first described member: three IUnknown slots, plus four of IDispatch for a
    // dual interface.
    base = dual ? 7 : 3;
    // A vtable as the compiler lays it out: offset to the top and the
    // run-time type in front of the slots, so that typeid, dynamic_cast and
    // checked builds see a proper object of the interface.
    const std::type_info* type = dual ? &typeid(IDispatch) : &typeid(IUnknown);
    // The first member that can name its C++ interface type decides; without one the type stays
    // IDispatch or IUnknown.
    for (UINT i = 0; i < d->cMembers; ++i)
      if (d->members[i].sig && d->members[i].sig->interfaceType) {
        type = d->members[i].sig->interfaceType();
        break;
      }
    // Two entries in front, then the slots. A dual interface with 5 members takes 2 + 7 + 5 = 14
    // entries, and its first member sits at vtbl[7], which is storage[9]. The vector must not be
    // resized afterwards, since object.vtbl points into it.
    storage.resize(2 + base + d->cMembers);
    storage[0] = nullptr;
    storage[1] = const_cast<std::type_info*>(type);
    void** vtbl = storage.data() + 2;
    vtbl[0] = reinterpret_cast<void*>(&QueryInterfaceThunk);
    vtbl[1] = reinterpret_cast<void*>(&AddRefThunk);
    vtbl[2] = reinterpret_cast<void*>(&ReleaseThunk);
    if (dual) {
      vtbl[3] = reinterpret_cast<void*>(&GetTypeInfoCountThunk);
      vtbl[4] = reinterpret_cast<void*>(&GetTypeInfoThunk);
      vtbl[5] = reinterpret_cast<void*>(&GetIDsOfNamesThunk);
      vtbl[6] = reinterpret_cast<void*>(&InvokeThunk);
    }
    for (UINT i = 0; i < d->cMembers; ++i) {
      const Signature* s = d->members[i].sig;
      // A member without a proxy thunk still occupies its slot and answers E_NOTIMPL; leaving it
      // out would shift the members after it.
      vtbl[base + i] = s && s->proxyThunk ? s->proxyThunk() : reinterpret_cast<void*>(&NotImplementedThunk);
    }
    object.vtbl = vtbl;
    object.owner = this;
  }

  // `self` is the address of `object`, not of the proxy, so it has to go through the owner pointer
  // and cannot be cast to VtableProxy.
  static VtableProxy* Of(void* self) { return static_cast<Object*>(self)->owner; }

  // Identity and reference count belong to the outer object, so the three IUnknown thunks go there
  // instead of to this proxy.
  static HRESULT STDMETHODCALLTYPE QueryInterfaceThunk(void* self, REFIID riid, void** ppv) {
    return Of(self)->Outer()->QueryInterface(riid, ppv);
  }
  static ULONG STDMETHODCALLTYPE AddRefThunk(void* self) { return Of(self)->Outer()->AddRef(); }
  static ULONG STDMETHODCALLTYPE ReleaseThunk(void* self) { return Of(self)->Outer()->Release(); }
  static HRESULT STDMETHODCALLTYPE GetTypeInfoCountThunk(void* self, UINT* p) {
    return RemoteGetTypeInfoCount(Of(self), p);
  }
  static HRESULT STDMETHODCALLTYPE GetTypeInfoThunk(void* self, UINT i, LCID lcid, ITypeInfo** pp) {
    return RemoteGetTypeInfo(Of(self), i, lcid, pp);
  }
  static HRESULT STDMETHODCALLTYPE GetIDsOfNamesThunk(void* self, REFIID riid, LPOLESTR* names, UINT n, LCID lcid,
                                                      DISPID* ids) {
    return RemoteGetIDsOfNames(Of(self), riid, names, n, lcid, ids);
  }
  static HRESULT STDMETHODCALLTYPE InvokeThunk(void* self, DISPID id, REFIID riid, LCID lcid, WORD flags,
                                               DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei, UINT* argErr) {
    return RemoteInvoke(Of(self), id, riid, lcid, flags, dp, result, ei, argErr);
  }
  static HRESULT STDMETHODCALLTYPE NotImplementedThunk(void*) { return E_NOTIMPL; }

  // Runs one member remotely. `args` has one VARIANT for each parameter, followed by one for the
  // result if there is one; by-reference entries hold the caller's pointer in byref. The member is
  // found by the address of its Signature, not by its contents, so its position decides the method
  // number.
  HRESULT Call(const Signature* sig, VARIANT** args) {
    UINT index = 0;
    while (index < desc->cMembers && desc->members[index].sig != sig) ++index;
    if (index == desc->cMembers) return E_NOTIMPL;
    const UINT n = sig->cParams;
    const UINT total = n + (sig->vtResult != VT_EMPTY ? 1 : 0);
    auto declared = [&](UINT i) -> VARTYPE {
      // The result is treated as one more [out] parameter at index n: a VT_I4 result is declared
      // as VT_I4 | VT_BYREF.
      return i < n ? sig->vts[i] : static_cast<VARTYPE>(sig->vtResult | VT_BYREF);
    };
    // Also asked for index n when there is a result, so a non-null iids table needs an entry for
    // it.
    auto iid = [&](UINT i) -> const IID* { return sig->iids ? sig->iids[i] : nullptr; };
    for (UINT i = 0; i < total; ++i) {
      VARTYPE vt = declared(i);
      // Done before the call so that the caller's [out] storage is defined even if nothing comes
      // back.
      if ((vt & VT_BYREF) && args[i]->byref) ClearOut(static_cast<VARTYPE>(vt & ~VT_BYREF), args[i]->byref);
    }
    return ManagerCall(
        ProxyAccess::Manager(this), Iid(), base + index,
        [&](MarshalWriter& w) {
          for (UINT i = 0; i < total; ++i) {
            VARTYPE vt = declared(i);
            // Only whether the pointer is non-null goes in. For an [in] long and an [out] string
            // the request is thus one U4 and one byte.
            if (vt & VT_BYREF) w.Byte(args[i]->byref != nullptr);
            else WriteTyped(w, vt, args[i], iid(i));
          }
        },
        [&](MarshalReader& r) {
          for (UINT i = 0; i < total; ++i) {
            VARTYPE vt = declared(i);
            // The stub sends no value for a null pointer, so none may be read for it.
            if (!(vt & VT_BYREF) || !args[i]->byref) continue;
            if (!ReadTyped(r, static_cast<VARTYPE>(vt & ~VT_BYREF), args[i]->byref, iid(i))) return false;
          }
          return true;
        });
  }

  const InterfaceDesc* desc;
  bool dual = false;
  UINT base = 3;
  std::vector<void*> storage;  // offset to top, type, then the vtable
  Object object{};
};

}  // namespace

// Reached with the raw interface pointer as `self`, which is what Of expects.
HRESULT VtblProxyCall(void* self, const Signature* sig, VARIANT** args) { return VtableProxy::Of(self)->Call(sig, args); }

ProxyBase* CreateDispatchProxy(const Marshaller*, IUnknown** ppItf) {
  return NewInterfaceProxy<DispatchProxy>(ppItf);
}

// Gives null, with *ppItf untouched, when there is no description to build a vtable from or the
// proxy cannot be allocated.
ProxyBase* CreateVtableProxy(const Marshaller* m, IUnknown** ppItf) {
  if (!m->desc) return nullptr;
  auto* p = new (std::nothrow) VtableProxy(m->desc);
  // The caller gets the address of the embedded Object, whose first three slots are those of
  // IUnknown; that layout is what makes the cast work.
  if (p) *ppItf = reinterpret_cast<IUnknown*>(&p->object);
  return p;
}

namespace {

// IDispatch::GetTypeInfoCount for a remote caller.
HRESULT StubGetTypeInfoCount(IDispatch* d, MarshalWriter& out) {
  UINT n = 0;
  HRESULT hr = d->GetTypeInfoCount(&n);
  // Written even when the call failed, hence the zero above.
  out.U4(n);
  return hr;
}

// IDispatch::GetTypeInfo for a remote caller: only the type's GUID travels.
HRESULT StubGetTypeInfo(IDispatch* d, MarshalReader& in, MarshalWriter& out) {
  ULONG index, lcid;
  if (!in.U4(&index) || !in.U4(&lcid)) return in.Status();
  ITypeInfo* ti = nullptr;
  HRESULT hr = d->GetTypeInfo(index, lcid, &ti);
  GUID guid = GUID_NULL;
  if (SUCCEEDED(hr) && ti) {
    TYPEATTR* a = nullptr;
    // The attributes belong to the type information, so the GUID is copied out and they are given
    // back before `ti` is released.
    if (SUCCEEDED(ti->GetTypeAttr(&a)) && a) {
      guid = a->guid;
      ti->ReleaseTypeAttr(a);
    }
  }
  if (ti) ti->Release();
  // GUID_NULL goes out when no type was obtained, which keeps the shape of the answer the same.
  out.Guid(guid);
  return hr;
}

// IDispatch::GetIDsOfNames for a remote caller.
HRESULT StubGetIDsOfNames(IDispatch* d, MarshalReader& in, MarshalWriter& out) {
  IID iid;
  ULONG count, lcid;
  if (!in.Guid(&iid) || !in.U4(&count)) return in.Status();
  if (count > kMaxArgs) return E_INVALIDARG;
  // Starting from null lets the loop below free the whole vector even if reading stopped halfway,
  // as SysFreeString accepts null.
  std::vector<BSTR> names(count, nullptr);
  bool ok = true;
  for (ULONG i = 0; ok && i < count; ++i) ok = in.Bstr(&names[i]);
  ok = ok && in.U4(&lcid);
  HRESULT hr = in.Status();
  // At least one entry, so that data() is a real address even for a count of zero.
  std::vector<DISPID> ids(count ? count : 1, DISPID_UNKNOWN);
  if (ok) hr = d->GetIDsOfNames(iid, names.data(), count, lcid, ids.data());
  for (BSTR b : names) SysFreeString(b);
  if (!ok) return hr;
  // The ids go out whatever hr says: when some names are unknown the object fails the call but may
  // still have filled in the others.
  out.U4(count);
  for (ULONG i = 0; i < count; ++i) out.I4(ids[i]);
  return hr;
}

// The arguments of a remote Invoke: args[i] is what the callee sees;
// store[i] holds the value a by-reference argument points to, and byref[i]
// its type (0 for one by value).
bool ReadInvokeArgs(MarshalReader& in, ULONG cArgs, std::vector<VARIANT>& args, std::vector<VARIANT>& store,
                    std::vector<USHORT>& byref) {
  // The vectors are sized by the caller and must not grow afterwards, because args[i] is given
  // pointers into `store`.
  NV_ASSERT(args.size() >= cArgs && store.size() >= cArgs && byref.size() >= cArgs, "a place for every argument");
  bool ok = true;
  for (ULONG i = 0; ok && i < cArgs; ++i) {
    ok = in.U2(&byref[i]);
    if (!ok) break;
    if (!byref[i]) {
      ok = in.Variant(&args[i]);
      continue;
    }
    ok = in.Variant(&store[i]);
    if (!ok) break;
    VARTYPE base = static_cast<VARTYPE>(byref[i] & ~VT_BYREF);
    // The callee will trust the declared type when it follows the pointer. A string reference over
    // a value that came as VT_I4 would have it use a number as an address, so the two must agree;
    // VT_BYREF | VT_VARIANT takes any content.
    if (!(byref[i] & VT_BYREF) || (base != VT_VARIANT && store[i].vt != base)) {
      ok = in.Fail(RPC_E_INVALID_DATA);
      break;
    }
    args[i].vt = byref[i];
    // A variant reference points to the whole VARIANT, other types to the value inside it. Since
    // the callee then changes only the value, store[i].vt still tells its type when it is sent
    // back.
    args[i].byref = base == VT_VARIANT ? static_cast<void*>(&store[i]) : static_cast<void*>(&store[i].llVal);
  }
  return ok;
}

// What a remote Invoke sends back: the by-reference arguments as the callee
// left them, then each of the result, the exception and the argument error
// the caller asked for.
void WriteInvokeAnswer(MarshalWriter& out, ULONG cArgs, const std::vector<USHORT>& byref, std::vector<VARIANT>& store,
                       VARIANT* result, const EXCEPINFO* ei, const UINT* argErr) {
  // The order here is the one RemoteInvoke reads in: references by index, then result, exception
  // and argument error.
  for (ULONG i = 0; i < cArgs; ++i)
    if (byref[i]) out.Variant(&store[i]);
  if (result) out.Variant(result);
  if (ei) {
    out.U2(ei->wCode);
    out.Bstr(ei->bstrSource);
    out.Bstr(ei->bstrDescription);
    out.Bstr(ei->bstrHelpFile);
    out.U4(ei->dwHelpContext);
    out.I4(ei->scode);
  }
  if (argErr) out.U4(*argErr);
}

// IDispatch::Invoke for a remote caller.
HRESULT StubInvoke(IDispatch* d, MarshalReader& in, MarshalWriter& out) {
  LONG dispid;
  IID riid;
  ULONG lcid, cArgs, cNamed;
  USHORT flags;
  if (!in.I4(&dispid) || !in.Guid(&riid) || !in.U4(&lcid) || !in.U2(&flags) || !in.U4(&cArgs) || !in.U4(&cNamed))
    return in.Status();
  // Checked before the counts size the vectors below, and so that the named arguments are a subset
  // of the arguments.
  if (cArgs > kMaxArgs || cNamed > cArgs) return RPC_E_INVALID_DATA;
  std::vector<DISPID> named(cNamed ? cNamed : 1);
  for (ULONG i = 0; i < cNamed; ++i)
    if (!in.I4(&named[i])) return in.Status();
  std::vector<VARIANT> args(cArgs ? cArgs : 1), store(cArgs ? cArgs : 1);
  std::vector<USHORT> byref(cArgs ? cArgs : 1, 0);
  // Initialised before reading starts, so that cleanup can clear entries that were never reached.
  for (auto& v : args) VariantInit(&v);
  for (auto& v : store) VariantInit(&v);
  bool ok = ReadInvokeArgs(in, cArgs, args, store, byref);
  BYTE wantResult = 0, wantExcep = 0, wantArgErr = 0;
  ok = ok && in.Byte(&wantResult) && in.Byte(&wantExcep) && in.Byte(&wantArgErr);
  auto cleanup = [&] {
    for (ULONG i = 0; i < cArgs; ++i) {
      // A by-reference argument only points into `store`, which owns the value; it is freed there,
      // once.
      if (!byref[i]) VariantClear(&args[i]);
      VariantClear(&store[i]);
    }
  };
  if (!ok) {
    cleanup();
    return in.Status();
  }
  DISPPARAMS dp{cArgs ? args.data() : nullptr, cNamed ? named.data() : nullptr, cArgs, cNamed};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO ei;
  std::memset(&ei, 0, sizeof ei);
  UINT argErr = 0;
  HRESULT hr = d->Invoke(dispid, riid, lcid, flags, &dp, wantResult ? &result : nullptr,
                         wantExcep ? &ei : nullptr, wantArgErr ? &argErr : nullptr);
  // The deferred function is only callable on this side, so the texts must be filled in before the
  // record is written out.
  if (hr == DISP_E_EXCEPTION && ei.pfnDeferredFillIn) {
    ei.pfnDeferredFillIn(&ei);
    ei.pfnDeferredFillIn = nullptr;
  }
  WriteInvokeAnswer(out, cArgs, byref, store, wantResult ? &result : nullptr, wantExcep ? &ei : nullptr,
                    wantArgErr ? &argErr : nullptr);
  // The answer has been written by now, so the stub's own copies can be freed. VariantClear and
  // SysFreeString cope with a result or texts that were never set.
  VariantClear(&result);
  SysFreeString(ei.bstrSource);
  SysFreeString(ei.bstrDescription);
  SysFreeString(ei.bstrHelpFile);
  cleanup();
  return hr;
}

}  // namespace

HRESULT DispatchStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  // No QueryInterface takes place: `object` must already be the IDispatch pointer, or that of an
  // interface derived from it.
  auto* d = static_cast<IDispatch*>(object);
  switch (method) {
    case 3: return StubGetTypeInfoCount(d, out);
    case 4: return StubGetTypeInfo(d, in, out);
    case 5: return StubGetIDsOfNames(d, in, out);
    case 6: return StubInvoke(d, in, out);
  }
  return RPC_E_INVALIDMETHOD;
}

// Counterpart of VtableProxy::Call: rebuilds the arguments in the same order, calls through the
// member's invoke thunk and writes the [out] values back. `m->desc` must be set.
HRESULT VtableStub(const Marshaller* m, IUnknown* itf, ULONG method, MarshalReader& in, MarshalWriter& out) {
  const InterfaceDesc* desc = m->desc;
  const bool dual = (desc->flags & TYPEFLAG_FDUAL) != 0;
  const ULONG base = dual ? 7 : 3;
  if (dual && method >= 3 && method < 7) return DispatchStub(itf, method, in, out);
  // The lower bound is tested first because the subtraction is unsigned and would wrap. With a
  // dual interface, method 9 is member 9 - 7 = 2.
  if (method < base || method - base >= desc->cMembers) return RPC_E_INVALIDMETHOD;
  const Signature* sig = desc->members[method - base].sig;
  if (!sig || !sig->invoke) return RPC_E_INVALIDMETHOD;
  const UINT n = sig->cParams;
  const UINT total = n + (sig->vtResult != VT_EMPTY ? 1 : 0);
  auto declared = [&](UINT i) -> VARTYPE {
    return i < n ? sig->vts[i] : static_cast<VARTYPE>(sig->vtResult | VT_BYREF);
  };
  auto iid = [&](UINT i) -> const IID* { return sig->iids ? sig->iids[i] : nullptr; };
  // `vals` is what the invoke thunk sees, `store` the storage its [out] pointers refer to. Neither
  // may be resized once args and byref point into them.
  std::vector<VARIANT> vals(total ? total : 1), store(total ? total : 1);
  std::vector<VARIANT*> args(total ? total : 1);
  for (auto& v : vals) VariantInit(&v);
  for (auto& v : store) VariantInit(&v);
  bool ok = true;
  for (UINT i = 0; ok && i < total; ++i) {
    VARTYPE vt = declared(i);
    args[i] = &vals[i];
    if (vt & VT_BYREF) {
      BYTE present;
      ok = in.Byte(&present);
      VARTYPE b = static_cast<VARTYPE>(vt & ~VT_BYREF);
      // Typed even when the caller passed null; byref then stays null and the callee sees a null
      // pointer, as in a local call.
      vals[i].vt = vt;
      if (ok && present) {
        if (b != VT_VARIANT) store[i].vt = b;  // so that clearing frees what the callee returned
        vals[i].byref = b == VT_VARIANT ? static_cast<void*>(&store[i]) : static_cast<void*>(&store[i].llVal);
      }
      continue;
    }
    // Read whole, because the VARIANT brings its own type; setting vt to VT_VARIANT afterwards
    // would destroy it.
    if (vt == VT_VARIANT) {
      ok = in.Variant(&vals[i]);
      continue;
    }
    ok = ReadTyped(in, vt, &vals[i].llVal, iid(i));
    // The type is set only once the value has arrived. After a failed read the entry is still
    // VT_EMPTY and cleanup does not try to free it.
    if (ok) vals[i].vt = vt;
  }
  auto cleanup = [&] {
    for (UINT i = 0; i < total; ++i) {
      if (!(vals[i].vt & VT_BYREF)) VariantClear(&vals[i]);
      VariantClear(&store[i]);
    }
  };
  if (!ok) {
    cleanup();
    return in.Status();
  }
  HRESULT hr = sig->invoke(itf, args.data());
  // The [out] values go back whatever hr is, and only for pointers that were present, just as Call
  // expects them.
  for (UINT i = 0; i < total; ++i) {
    VARTYPE vt = declared(i);
    if (!(vt & VT_BYREF) || !vals[i].byref) continue;
    VARTYPE b = static_cast<VARTYPE>(vt & ~VT_BYREF);
    if (b == VT_VARIANT) {
      out.Variant(&store[i]);
    } else {
      // A bitwise copy for WriteTyped to read from. It must not be cleared, as store[i] still owns
      // the value and cleanup frees it.
      VARIANT view = store[i];
      view.vt = b;
      WriteTyped(out, b, &view, iid(i));
    }
  }
  cleanup();
  return hr;
}

}  // namespace nv::com::detail
