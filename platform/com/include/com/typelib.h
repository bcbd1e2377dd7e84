// Type libraries described in code.
//
// A module describes its interfaces, their members (dispatch id, kind, name,
// parameter types) and its classes in static tables, and registers the table
// with the process through a TypeLibRegistration object. LoadRegTypeLib,
// RegisterTypeLib, ITypeInfo::Invoke and IDispatchImpl work from these tables;
// RegisterTypeLib writes the usual TypeLib and Interface keys.
//
// Members of vtable interfaces (dual or not) are described from the C++
// method itself, so the parameter types cannot drift from the declaration:
//
//   static const nv::com::MemberDesc kWidgetMembers[] = {
//     NV_METHOD_RET(IWidget, Add, 1, "a,b"),        // HRESULT Add(LONG, LONG, LONG* [retval])
//     NV_PROPGET(IWidget, get_Name, 2, "Name"),     // HRESULT get_Name(BSTR*)
//     NV_PROPPUT(IWidget, put_Name, 2, "Name"),     // HRESULT put_Name(BSTR)
//     NV_METHOD(IWidget, Write, 3, "data,written"), // HRESULT Write(VARIANT, LONG* [out])
//   };
//
// Members of pure dispinterfaces (served by the object's own Invoke, such as
// event interfaces) give their types explicitly:
//
//   NV_DISP_METHOD(4, "OnPacket", "nType,nTag,nLength,varData", VT_EMPTY, VT_I2, VT_I2, VT_I2, VT_VARIANT)
//
// C++ parameter types map to: LONG/INT/BOOL -> VT_I4, SHORT (and VARIANT_BOOL)
// -> VT_I2, BYTE -> VT_UI1, USHORT -> VT_UI2, ULONG/UINT -> VT_UI4, LONGLONG ->
// VT_I8, ULONGLONG -> VT_UI8, FLOAT -> VT_R4, DOUBLE (and DATE) -> VT_R8, CY ->
// VT_CY, BSTR -> VT_BSTR, VARIANT -> VT_VARIANT, IDispatch-derived pointers ->
// VT_DISPATCH, other interface pointers -> VT_UNKNOWN, SAFEARRAY* ->
// VT_ARRAY|VT_UI1; a pointer to any of them is the by-reference form.
#pragma once

#include <com/automation.h>

#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace nv::com {

// Calls one member: args[i] holds parameter i in its declared type (by-reference
// types as VT_BYREF); a [retval] parameter is args[cParams], a VT_BYREF into
// the result.
using InvokeThunk = HRESULT (*)(void* pInterface, VARIANT** args);

struct Signature {
  VARTYPE vtResult;   // type of the [retval], VT_EMPTY when the member has none
  UINT cParams;       // parameters without the [retval]
  const VARTYPE* vts; // declared parameter types
  InvokeThunk invoke; // null for dispinterface members
  // The declared interface of each interface parameter (null for others),
  // [retval] included; null for dispinterface members.
  const IID* const* iids;
  // The address of a function with the member's own signature (the object
  // pointer first) that hands the call to the automation marshaller; the
  // marshaller builds the vtables of remote objects' proxies from these.
  // Null for dispinterface members.
  void* (*proxyThunk)();
  // The C++ interface the member belongs to (the run-time type of such proxies).
  const std::type_info* (*interfaceType)();
};

struct MemberDesc {
  DISPID dispid;
  INVOKEKIND kind;
  const char* name;
  const char* paramNames;  // comma-separated, in parameter order
  const Signature* sig;
  const char* helpString;
  USHORT cOptional;        // trailing parameters that may be omitted (VARIANTs)
};

// Members of a vtable interface are listed in vtable order: the first one is
// slot 3 (slot 7 for dual interfaces, after IDispatch's).
struct InterfaceDesc {
  const IID* iid;
  const char* name;
  const char* helpString;
  TYPEKIND kind;  // TKIND_INTERFACE (vtable or dual) or TKIND_DISPATCH
  WORD flags;     // TYPEFLAG_FDUAL, TYPEFLAG_FOLEAUTOMATION, TYPEFLAG_FHIDDEN ...
  const MemberDesc* members;
  UINT cMembers;
};

struct CoClassEntry {
  const IID* iid;
  INT implFlags;  // IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE
};

struct CoClassDesc {
  const CLSID* clsid;
  const char* name;
  const char* helpString;
  WORD flags;  // TYPEFLAG_FCANCREATE, TYPEFLAG_FCONTROL
  const CoClassEntry* interfaces;
  UINT cInterfaces;
};

struct TypeLibDesc {
  const GUID* libid;
  const char* name;
  const char* helpString;
  const char* helpFile;
  WORD major;
  WORD minor;
  LCID lcid;
  WORD libFlags;
  const InterfaceDesc* const* interfaces;
  UINT cInterfaces;
  const CoClassDesc* coclasses;
  UINT cCoClasses;
};

// Makes a description known to the process for as long as the object lives;
// a module keeps one as a static object, so the description goes away with it.
class NVAPI TypeLibRegistration {
 public:
  explicit TypeLibRegistration(const TypeLibDesc& desc);
  ~TypeLibRegistration();
  TypeLibRegistration(const TypeLibRegistration&) = delete;
  TypeLibRegistration& operator=(const TypeLibRegistration&) = delete;

 private:
  const TypeLibDesc* m_desc;
};

// Type information of an interface of a library known to the process (or
// registered, in which case the module that holds it is loaded).
NVAPI HRESULT GetInterfaceTypeInfo(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** ppTInfo);
// The description of an interface, searched in every library known to the
// process and then through Interface\{iid}\TypeLib. Null when unknown.
NVAPI const InterfaceDesc* FindInterfaceDesc(REFIID iid);

namespace detail {

// The automation marshaller's side of a vtable call made on a proxy: `self`
// is the proxy's interface pointer, `args` the arguments as in InvokeThunk.
NVAPI HRESULT VtblProxyCall(void* self, const Signature* sig, VARIANT** args);

template <class T>
struct ArgTraits {};

template <class T, VARTYPE VT, T VARIANT::*Field>
struct ScalarArg {
  static constexpr VARTYPE vt = VT;
  static constexpr const IID* iid = nullptr;
  // The argument as the marshaller takes it (slot: storage for a VARIANT).
  static VARIANT* Wrap(VARIANT* slot, const T& a) {
    slot->vt = VT;
    slot->*Field = a;
    return slot;
  }
  struct Holder {
    T value;
    explicit Holder(VARIANT* v) : value(v->*Field) {}
    bool ok() const { return true; }
    T get() const { return value; }
  };
};

template <>
struct ArgTraits<SHORT> : ScalarArg<SHORT, VT_I2, &VARIANT::iVal> {};
template <>
struct ArgTraits<USHORT> : ScalarArg<USHORT, VT_UI2, &VARIANT::uiVal> {};
template <>
struct ArgTraits<INT> : ScalarArg<INT, VT_I4, &VARIANT::intVal> {};
template <>
struct ArgTraits<UINT> : ScalarArg<UINT, VT_UI4, &VARIANT::uintVal> {};
template <>
struct ArgTraits<LONGLONG> : ScalarArg<LONGLONG, VT_I8, &VARIANT::llVal> {};
template <>
struct ArgTraits<ULONGLONG> : ScalarArg<ULONGLONG, VT_UI8, &VARIANT::ullVal> {};
// long long is a type of its own where LONGLONG is long.
template <class T>
  requires(std::is_same_v<T, long long> && !std::is_same_v<long long, LONGLONG>)
struct ArgTraits<T> : ScalarArg<LONGLONG, VT_I8, &VARIANT::llVal> {};
template <class T>
  requires(std::is_same_v<T, unsigned long long> && !std::is_same_v<unsigned long long, ULONGLONG>)
struct ArgTraits<T> : ScalarArg<ULONGLONG, VT_UI8, &VARIANT::ullVal> {};
template <>
struct ArgTraits<BYTE> : ScalarArg<BYTE, VT_UI1, &VARIANT::bVal> {};
template <>
struct ArgTraits<CHAR> : ScalarArg<CHAR, VT_I1, &VARIANT::cVal> {};
template <>
struct ArgTraits<FLOAT> : ScalarArg<FLOAT, VT_R4, &VARIANT::fltVal> {};
template <>
struct ArgTraits<DOUBLE> : ScalarArg<DOUBLE, VT_R8, &VARIANT::dblVal> {};
template <>
struct ArgTraits<CY> : ScalarArg<CY, VT_CY, &VARIANT::cyVal> {};
template <>
struct ArgTraits<BSTR> : ScalarArg<BSTR, VT_BSTR, &VARIANT::bstrVal> {};
template <>
struct ArgTraits<IUnknown*> : ScalarArg<IUnknown*, VT_UNKNOWN, &VARIANT::punkVal> {
  static constexpr const IID* iid = &IID_IUnknown;
};
template <>
struct ArgTraits<IDispatch*> : ScalarArg<IDispatch*, VT_DISPATCH, &VARIANT::pdispVal> {
  static constexpr const IID* iid = &IID_IDispatch;
};
template <>
struct ArgTraits<SAFEARRAY*> : ScalarArg<SAFEARRAY*, VT_ARRAY | VT_UI1, &VARIANT::parray> {};
template <>
struct ArgTraits<const OLECHAR*> {
  static constexpr VARTYPE vt = VT_BSTR;
  static constexpr const IID* iid = nullptr;
  // A plain wide text, not a BSTR: the marshaller measures it (VT_LPWSTR).
  static VARIANT* Wrap(VARIANT* slot, const OLECHAR* a) {
    slot->vt = VT_LPWSTR;
    slot->byref = const_cast<OLECHAR*>(a);
    return slot;
  }
  struct Holder {
    const OLECHAR* value;
    explicit Holder(VARIANT* v) : value(v->bstrVal) {}
    bool ok() const { return true; }
    const OLECHAR* get() const { return value; }
  };
};

// VARIANT by value: the callee sees the caller's value and must not clear it.
template <>
struct ArgTraits<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static constexpr const IID* iid = nullptr;
  static VARIANT* Wrap(VARIANT*, const VARIANT& a) { return const_cast<VARIANT*>(&a); }
  struct Holder {
    VARIANT* value;
    explicit Holder(VARIANT* v) : value(v) {}
    bool ok() const { return true; }
    VARIANT get() const { return *value; }
  };
};

// Other interface pointers: the argument is queried for the declared interface.
template <class I>
  requires(std::is_base_of_v<IUnknown, I> && !std::is_same_v<I, IUnknown> && !std::is_same_v<I, IDispatch>)
struct ArgTraits<I*> {
  static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  static constexpr const IID* iid = &__uuidof(I);
  static VARIANT* Wrap(VARIANT* slot, I* a) {
    slot->vt = vt;
    slot->punkVal = a;
    return slot;
  }
  struct Holder {
    I* value = nullptr;
    bool good = true;
    explicit Holder(VARIANT* v) {
      if (v->punkVal && FAILED(v->punkVal->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&value)))) {
        good = false;
        value = nullptr;
      }
    }
    ~Holder() {
      if (value) value->Release();
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool ok() const { return good; }
    I* get() const { return value; }
  };
};

template <class T>
inline constexpr bool kHasArgTraits = requires { ArgTraits<T>::vt; };

// By-reference ([out] or [in, out]) parameters: a pointer to any of the above.
template <class T>
  requires requires { ArgTraits<T>::vt; }
struct ArgTraits<T*> {
  static constexpr VARTYPE vt = ArgTraits<T>::vt == VT_VARIANT ? (VT_VARIANT | VT_BYREF) : (ArgTraits<T>::vt | VT_BYREF);
  static constexpr const IID* iid = ArgTraits<T>::iid;
  static VARIANT* Wrap(VARIANT* slot, T* a) {
    slot->vt = vt;
    slot->byref = a;
    return slot;
  }
  struct Holder {
    T* value;
    explicit Holder(VARIANT* v) : value(static_cast<T*>(v->byref)) {}
    bool ok() const { return true; }
    T* get() const { return value; }
  };
};

template <auto M, bool Retval, class F = decltype(M)>
struct MethodSig;

template <auto M, bool Retval, class I, class... A>
struct MethodSig<M, Retval, HRESULT (I::*)(A...)> {
  static_assert((kHasArgTraits<A> && ... && true), "a parameter type has no automation type");
  static constexpr UINT kAll = sizeof...(A);
  static_assert(!Retval || kAll > 0, "a [retval] member needs a parameter for the result");
  static constexpr UINT kParams = Retval ? kAll - 1 : kAll;
  static constexpr VARTYPE kAllVts[kAll == 0 ? 1 : kAll] = {ArgTraits<A>::vt...};
  static constexpr const IID* kAllIids[kAll == 0 ? 1 : kAll] = {ArgTraits<A>::iid...};

  static constexpr VARTYPE ResultType() {
    if constexpr (Retval) return static_cast<VARTYPE>(kAllVts[kAll - 1] & ~VT_BYREF);
    else return VT_EMPTY;
  }

  template <size_t... Is>
  static HRESULT CallWith(void* p, VARIANT** args, std::index_sequence<Is...>) {
    std::tuple<typename ArgTraits<A>::Holder...> holders{args[Is]...};
    if (!(std::get<Is>(holders).ok() && ... && true)) return DISP_E_TYPEMISMATCH;
    return (static_cast<I*>(p)->*M)(std::get<Is>(holders).get()...);
  }
  static HRESULT Call(void* p, VARIANT** args) { return CallWith(p, args, std::index_sequence_for<A...>{}); }

  // Stands in the vtable of a remote object's proxy.
  template <size_t... Is>
  static HRESULT ProxyWith(void* self, std::index_sequence<Is...>, const A&... a) {
    [[maybe_unused]] VARIANT slots[kAll == 0 ? 1 : kAll];
    VARIANT* args[kAll == 0 ? 1 : kAll] = {ArgTraits<A>::Wrap(&slots[Is], a)...};
    return VtblProxyCall(self, &value, args);
  }
  static HRESULT STDMETHODCALLTYPE Proxy(void* self, A... a) {
    return ProxyWith(self, std::index_sequence_for<A...>{}, a...);
  }
  static void* ProxyAddress() { return reinterpret_cast<void*>(&Proxy); }
  static const std::type_info* InterfaceType() { return &typeid(I); }

  static constexpr Signature value = {ResultType(), kParams, kAllVts, &Call, kAllIids, &ProxyAddress, &InterfaceType};
};

template <VARTYPE Result, VARTYPE... Params>
struct DispSig {
  static constexpr VARTYPE kVts[sizeof...(Params) == 0 ? 1 : sizeof...(Params)] = {Params...};
  static constexpr Signature value = {Result, sizeof...(Params), kVts, nullptr, nullptr, nullptr, nullptr};
};

constexpr const char* HelpOrNull() { return nullptr; }
constexpr const char* HelpOrNull(const char* s) { return s; }

}  // namespace detail
}  // namespace nv::com

// Members of vtable interfaces; an optional last argument is the help string.
#define NV_METHOD(I, M, dispid, params, ...)                                                              \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_FUNC, #M, (params), &::nv::com::detail::MethodSig<&I::M, false>::value,               \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), 0                                                      \
  }
#define NV_METHOD_RET(I, M, dispid, params, ...)                                                          \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_FUNC, #M, (params), &::nv::com::detail::MethodSig<&I::M, true>::value,                \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), 0                                                      \
  }
// The same with the last cOptional parameters (VARIANTs) optional: a missing
// one arrives as VT_ERROR with DISP_E_PARAMNOTFOUND.
#define NV_METHOD_OPT(I, M, dispid, params, cOptional, ...)                                               \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_FUNC, #M, (params), &::nv::com::detail::MethodSig<&I::M, false>::value,               \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), (cOptional)                                            \
  }
#define NV_METHOD_RET_OPT(I, M, dispid, params, cOptional, ...)                                           \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_FUNC, #M, (params), &::nv::com::detail::MethodSig<&I::M, true>::value,                \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), (cOptional)                                            \
  }
#define NV_PROPGET(I, M, dispid, name, ...)                                                               \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_PROPERTYGET, (name), "", &::nv::com::detail::MethodSig<&I::M, true>::value,           \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), 0                                                      \
  }
#define NV_PROPPUT(I, M, dispid, name, ...)                                                               \
  ::nv::com::MemberDesc {                                                                                  \
    (dispid), INVOKE_PROPERTYPUT, (name), "value", &::nv::com::detail::MethodSig<&I::M, false>::value,     \
        ::nv::com::detail::HelpOrNull(__VA_ARGS__), 0                                                      \
  }

// Members of dispinterfaces: explicit result type (VT_EMPTY for none) and parameter types.
#define NV_DISP_METHOD(dispid, name, params, vtResult, ...)                                                  \
  ::nv::com::MemberDesc {                                                                                     \
    (dispid), INVOKE_FUNC, (name), (params), &::nv::com::detail::DispSig<(vtResult)__VA_OPT__(, ) __VA_ARGS__>::value, \
        nullptr, 0                                                                                            \
  }
#define NV_DISP_PROPGET(dispid, name, vt)                                                                   \
  ::nv::com::MemberDesc { (dispid), INVOKE_PROPERTYGET, (name), "", &::nv::com::detail::DispSig<(vt)>::value, nullptr, 0 }
#define NV_DISP_PROPPUT(dispid, name, vt)                                                                   \
  ::nv::com::MemberDesc {                                                                                    \
    (dispid), INVOKE_PROPERTYPUT, (name), "value", &::nv::com::detail::DispSig<VT_EMPTY, (vt)>::value, nullptr, 0 \
  }
