// Calls between processes: the marshal buffer that proxies and stubs are
// written against, the base of hand-written interface proxies, and the
// tables through which a proxy/stub module hands its code to the runtime.
//
// An interface pointer that crosses a process boundary becomes an object
// reference (the exporting process, the object, the interface); the
// receiving process gets a proxy whose methods send the call and whose stub
// counterpart in the exporting process makes it. Methods are numbered by
// their vtable slot (3 is the first method after IUnknown's).
//
// A proxy of IFoo:
//
//   class FooProxy : public nv::com::InterfaceProxy<IFoo> {
//    public:
//     STDMETHODIMP Lookup(LONG key, BSTR* pValue) override {
//       if (!pValue) return E_POINTER;
//       *pValue = nullptr;
//       return Call(3, [&](nv::com::MarshalWriter& in) { in.I4(key); },
//                   [&](nv::com::MarshalReader& out) { return out.Bstr(pValue); });
//     }
//   };
//
// and its stub, which reads what the proxy wrote, calls the object and
// writes the [out] values (always, also when the method failed):
//
//   HRESULT FooStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out) {
//     auto* p = static_cast<IFoo*>(object);
//     switch (method) {
//       case 3: {
//         LONG key;
//         if (!in.I4(&key)) return in.Status();
//         BSTR value = nullptr;
//         HRESULT hr = p->Lookup(key, &value);
//         out.Bstr(value);
//         SysFreeString(value);
//         return hr;
//       }
//     }
//     return RPC_E_INVALIDMETHOD;
//   }
//
//   static const nv::com::InterfaceMarshaller kMarshallers[] = {NV_INTERFACE_MARSHALLER(IFoo, FooProxy, FooStub)};
//
// The module that carries them answers DllGetClassObject for its proxy/stub
// class with nv::com::CreateProxyStubFactory(kMarshallers, ...) and registers
// them with nv::com::RegisterProxyStubs (Interface\{iid}\ProxyStubClsid32).
// Dispatch interfaces and interfaces registered for the automation
// marshaller (their type library marks them dual or oleautomation) need no
// code: the runtime marshals them from their description. There a
// by-reference parameter of a vtable member is an [out] parameter (its value
// comes back, none goes in); by-reference arguments of IDispatch::Invoke are
// [in, out].
//
// Ownership follows COM: a stub frees what it unmarshalled ([in] texts,
// interfaces, VARIANTs) after the call and frees its [out] values after
// writing them; a proxy's caller owns the [out] values the proxy read.
#pragma once

#include <com/automation.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace nv::com {

namespace detail {
class ProxyManager;
class Connection;
struct ProxyAccess;
struct PendingCall;
}  // namespace detail

// The body of a request or a reply being written. A failure (an interface
// that cannot be marshalled, a VARIANT of a type that cannot travel) is
// remembered; the call then fails with Status() and nothing is sent.
class NVAPI MarshalWriter {
 public:
  // A writer of plain data (no interface pointers), for tests and tools.
  MarshalWriter();
  ~MarshalWriter();
  MarshalWriter(const MarshalWriter&) = delete;
  MarshalWriter& operator=(const MarshalWriter&) = delete;

  void Byte(BYTE v) { Put(&v, 1); }
  void I2(SHORT v) { Put(&v, 2); }
  void U2(USHORT v) { Put(&v, 2); }
  void I4(LONG v) { Put(&v, 4); }
  void U4(ULONG v) { Put(&v, 4); }
  void I8(LONGLONG v) { Put(&v, 8); }
  void U8(ULONGLONG v) { Put(&v, 8); }
  void R4(FLOAT v) { Put(&v, 4); }
  void R8(DOUBLE v) { Put(&v, 8); }
  void Guid(REFGUID g) { Put(&g, sizeof g); }
  // A BSTR; NULL and the empty text stay apart.
  void Bstr(BSTR s);
  // A zero-terminated wide text (not a BSTR); arrives as a BSTR.
  void Text(const OLECHAR* s);
  // `count` bytes (a NULL pointer with a count of 0 is fine).
  void Bytes(const void* data, ULONG count);
  // A VARIANT by value (a VT_BYREF one travels as the value it points to).
  bool Variant(const VARIANT* v);
  // A SAFEARRAY (NULL allowed) of scalars, BSTRs, VARIANTs or interfaces.
  bool SafeArray(SAFEARRAY* psa);
  // An interface pointer (NULL allowed) as an object reference for `iid`.
  bool Interface(IUnknown* p, REFIID iid);
  template <class Q>
  bool Interface(Q* p) {
    return Interface(p, __uuidof(Q));
  }

  // S_OK, or the first failure.
  HRESULT Status() const { return m_status; }
  bool Fail(HRESULT hr);
  // The bytes written so far (the body, without the runtime's header).
  const BYTE* Data() const;
  size_t Size() const;

 private:
  friend class detail::Connection;
  friend struct detail::ProxyAccess;
  explicit MarshalWriter(detail::Connection* conn);
  void Put(const void* p, size_t n);
  // Gives back what marshalled interfaces took when the body is never sent.
  void Abort();

  std::vector<char> m_buf;  // the runtime's header space, then the body
  detail::Connection* m_conn = nullptr;
  HRESULT m_status = S_OK;
  std::vector<ULONGLONG> m_undo;  // (kind, id) pairs to undo on Abort
};

// The body of a received request or reply. Every read checks the length
// first; a read past the end (or of malformed data) fails, clears its output
// and makes every later read fail too.
class NVAPI MarshalReader {
 public:
  // A reader of plain data, for tests and tools.
  MarshalReader(const void* data, size_t size);
  MarshalReader(const MarshalReader&) = delete;
  MarshalReader& operator=(const MarshalReader&) = delete;

  bool Byte(BYTE* v) { return Get(v, 1); }
  bool I2(SHORT* v) { return Get(v, 2); }
  bool U2(USHORT* v) { return Get(v, 2); }
  bool I4(LONG* v) { return Get(v, 4); }
  bool U4(ULONG* v) { return Get(v, 4); }
  bool I8(LONGLONG* v) { return Get(v, 8); }
  bool U8(ULONGLONG* v) { return Get(v, 8); }
  bool R4(FLOAT* v) { return Get(v, 4); }
  bool R8(DOUBLE* v) { return Get(v, 8); }
  bool Guid(GUID* g) { return Get(g, sizeof *g); }
  // A new BSTR (NULL when NULL was sent); the caller frees it.
  bool Bstr(BSTR* s);
  // The bytes written with MarshalWriter::Bytes, in place: valid while the
  // reader's message lives (during a stub call, until the stub returns).
  bool Bytes(const BYTE** data, ULONG* count);
  // A VARIANT the caller clears (its previous contents are not looked at).
  bool Variant(VARIANT* v);
  bool SafeArray(SAFEARRAY** ppsa);
  // An interface pointer of `iid` (NULL when NULL was sent), with a reference
  // the caller owns.
  bool Interface(REFIID iid, void** ppv);
  template <class Q>
  bool Interface(Q** pp) {
    return Interface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

  HRESULT Status() const { return m_status; }
  bool Fail(HRESULT hr);
  size_t Remaining() const { return m_end - m_pos; }

 private:
  friend class detail::Connection;
  friend struct detail::ProxyAccess;
  MarshalReader(const void* data, size_t size, detail::Connection* conn);
  bool Get(void* p, size_t n);

  const BYTE* m_pos;
  const BYTE* m_end;
  detail::Connection* m_conn = nullptr;
  HRESULT m_status = S_OK;
};

// A callable handed down a call and used only while the call runs: the
// address of the caller's lambda (or other callable) and a function that
// calls it, so passing one copies and allocates nothing. Empty when made from
// nullptr or from an empty callable.
template <class Signature>
class CallbackRef;
template <class R, class... Args>
class CallbackRef<R(Args...)> {
 public:
  CallbackRef() = default;
  CallbackRef(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, CallbackRef> &&
                                             std::is_invocable_r_v<R, F&, Args...>>>
  CallbackRef(F&& f) {  // implicit, as std::function converts
    if constexpr (std::is_constructible_v<bool, F&>)
      if (!static_cast<bool>(f)) return;
    m_target = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
    m_call = &Invoke<std::remove_reference_t<F>>;
  }
  explicit operator bool() const { return m_call != nullptr; }
  R operator()(Args... args) const { return m_call(m_target, std::forward<Args>(args)...); }

 private:
  template <class F>
  static R Invoke(void* target, Args... args) {
    return std::invoke(*static_cast<F*>(target), std::forward<Args>(args)...);
  }
  void* m_target = nullptr;
  R (*m_call)(void*, Args...) = nullptr;
};

// The base of every interface proxy. A proxy belongs to the proxy manager of
// its remote object, which is the object's identity on this side: IUnknown
// calls of every proxy go there.
class NVAPI ProxyBase {
 public:
  ProxyBase() = default;
  virtual ~ProxyBase();
  ProxyBase(const ProxyBase&) = delete;
  ProxyBase& operator=(const ProxyBase&) = delete;

  // The remote object's identity on this side.
  IUnknown* Outer() const;
  // The interface this proxy marshals.
  const IID& Iid() const { return m_iid; }

 protected:
  // Calls method `method` (vtable slot) of the remote object: `in` writes the
  // arguments, `out` (called whenever the stub ran, also when the method
  // failed) reads the [out] values and returns false when they are bad.
  // Returns the method's result, or the failure of the call itself
  // (RPC_E_DISCONNECTED when the other process is gone).
  HRESULT Call(ULONG method, CallbackRef<void(MarshalWriter&)> in, CallbackRef<bool(MarshalReader&)> out = {});

 private:
  friend struct detail::ProxyAccess;
  detail::ProxyManager* m_manager = nullptr;
  IID m_iid{};
};

template <class I>
class InterfaceProxy : public I, public ProxyBase {
 public:
  using Interface = I;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Outer()->QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() override { return Outer()->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Outer()->Release(); }
};

// Makes a proxy and gives its interface pointer (no reference counting of its
// own: it lives as long as its proxy manager).
using ProxyFactory = ProxyBase* (*)(IUnknown** ppInterface);
// Calls `method` on `object` (a pointer of the marshaller's interface):
// reads the arguments from `in`, writes the [out] values to `out` and returns
// the method's result (RPC_E_INVALID_DATA style failures for bad input).
using StubFunction = HRESULT (*)(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out);

struct InterfaceMarshaller {
  const IID* iid;
  const char* name;  // the interface's name, for the registry
  ProxyFactory createProxy;
  StubFunction stub;
};

template <class P>
ProxyBase* NewInterfaceProxy(IUnknown** ppInterface) {
  auto* p = new (std::nothrow) P;
  if (p) *ppInterface = static_cast<typename P::Interface*>(p);
  return p;
}

#define NV_INTERFACE_MARSHALLER(I, ProxyClass, StubFunc) \
  ::nv::com::InterfaceMarshaller { &__uuidof(I), #I, &::nv::com::NewInterfaceProxy<ProxyClass>, &(StubFunc) }

}  // namespace nv::com

// What the class object of a proxy/stub class answers: the marshaller of an
// interface the module carries.
NV_INTERFACE(IProxyStubFactory) : public IUnknown {
  STDMETHOD(GetMarshaller)(REFIID riid, const nv::com::InterfaceMarshaller** ppMarshaller) = 0;
};
NV_DECLARE_UUID(IProxyStubFactory, "3C1F6E7A-52B4-4C0D-8E2A-6D9B1F0A7C45");
NV_DEFINE_GUID(IID_IProxyStubFactory, "3C1F6E7A-52B4-4C0D-8E2A-6D9B1F0A7C45");

namespace nv::com {

// The class object of a module's proxy/stub class over its table (the table
// must live as long as the module; the runtime keeps such modules loaded).
NVAPI HRESULT CreateProxyStubFactory(const InterfaceMarshaller* table, UINT count, REFIID riid, void** ppv);
// Writes (or removes) CLSID\{clsid}\InprocServer32 naming the module that
// holds `table` and Interface\{iid}\ProxyStubClsid32 = {clsid} for each entry.
NVAPI HRESULT RegisterProxyStubs(REFCLSID clsid, const InterfaceMarshaller* table, UINT count, BOOL bRegister);
// Makes marshallers known to this process without the registry (a program
// that carries the proxies of its own interfaces).
NVAPI HRESULT RegisterInterfaceMarshallers(const InterfaceMarshaller* table, UINT count);

// A call sent by one thread whose reply another collects: a thread that
// must never wait for a peer (it reads a device for several clients) hands
// a call on at once and leaves the waiting to the client's own thread, which
// still makes one call at a time. The collecting thread makes the object
// (a reply that comes while it waits wakes it) and the sending thread calls
// through a proxy inside SendWithoutWaiting. Until somebody waits for it,
// the reply is taken in by whoever reads the connection.
class NVAPI DeferredReply {
 public:
  DeferredReply();  // on the thread that will collect the reply
  ~DeferredReply();  // collects a reply still outstanding first
  DeferredReply(const DeferredReply&) = delete;
  DeferredReply& operator=(const DeferredReply&) = delete;

  // A call went out and its reply is not collected yet.
  bool Outstanding() const;
  // ... and its reply is in: Collect returns at once, on any thread.
  bool Arrived() const;
  // The reply of a collector outside a single-threaded apartment comes
  // without waking this process and waits on the connection until somebody
  // reads it. This takes it in (with any other replies waiting there) when
  // it waits there now and nobody else is reading; it never waits. Gives
  // Arrived().
  bool TakeIn();
  // Waits for the reply (on the collecting thread, or anywhere once it
  // arrived): the method's result, or the call's failure
  // (RPC_E_SERVER_DIED when the other process went).
  HRESULT Collect();

 private:
  friend struct detail::ProxyAccess;
  std::unique_ptr<detail::PendingCall> m_call;
  std::shared_ptr<detail::Connection> m_conn;  // while a call is outstanding
};

// Runs `call`, which makes one call through a proxy, in a mode where the
// call is only sent, its reply left to `reply`. The call must not be one
// with [out] values. Gives what the proxy answered: S_OK when the call went
// out (reply.Collect() then gives its result); E_PENDING when it would have
// had to wait for the connection (nothing was sent: make the call the usual
// way); another failure when it could not be made at all. `call` must be a
// call through a proxy (see IsProxy): an object of this process would run
// the call on the spot.
NVAPI HRESULT SendWithoutWaiting(DeferredReply& reply, const std::function<HRESULT()>& call);
// True when p is a proxy of an object in another process.
NVAPI bool IsProxy(IUnknown* p);

// Serves the calls waiting for the calling thread's single-threaded
// apartment; true when any ran. A message loop serves them by itself; this is
// for loops that wait without one.
NVAPI bool ServeIncomingCalls();

}  // namespace nv::com

// The server process's reference count: raised for every object and lock
// that keeps a local server alive; when it falls to 0 the server's class
// objects are suspended, so that new activations start a new server instead
// of reaching one that is about to end.
STDAPI_(ULONG) CoAddRefServerProcess();
STDAPI_(ULONG) CoReleaseServerProcess();
// Cuts every remote connection to an object of this process: the references
// other processes hold are dropped and their calls fail.
STDAPI CoDisconnectObject(LPUNKNOWN pUnk, DWORD dwReserved);
