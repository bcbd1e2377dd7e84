// The object side of COM servers, in the familiar template style: thread
// models, object roots, interface maps, CComObject and its variants, class
// factories, coclasses, category maps, registry scripts and the module object
// with its object map and lock count.
//
// In-process server modules are built with hidden visibility (see
// nv_com_server in platform/com/CMakeLists.txt): each module then has its own
// module object, lock count and registry scripts, even where two modules
// instantiate the same templates.
#pragma once

#include <com/categories.h>
#include <com/ptr.h>
#include <com/registrar.h>
#include <com/typelib.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <new>
#include <string>

// ---- critical sections and thread models -----------------------------------

class CComFakeCriticalSection {
 public:
  // These succeed without doing anything, so code written against Lock and Unlock, such as
  // CComCritSecLock, works unchanged and costs nothing where a thread model asks for no locking.
  HRESULT Lock() { return S_OK; }
  HRESULT Unlock() { return S_OK; }
  HRESULT Init() { return S_OK; }
  HRESULT Term() { return S_OK; }
};

// Recursive, like the critical sections the system's code was written for.
class CComCriticalSection {
 public:
  // Waits until the mutex is free. The owning thread may lock again without blocking, but must
  // then unlock as many times before another thread gets in.
  HRESULT Lock() {
    m_sec.lock();
    return S_OK;
  }
  HRESULT Unlock() {
    m_sec.unlock();
    return S_OK;
  }
  // Nothing to prepare or tear down: the mutex is built and destroyed with the object.
  HRESULT Init() { return S_OK; }
  HRESULT Term() { return S_OK; }

 private:
  std::recursive_mutex m_sec;
};

// The three names differ in type only; locking behaves the same in all of them, so a thread model
// may name whichever it likes.
class CComAutoCriticalSection : public CComCriticalSection {};
class CComSafeDeleteCriticalSection : public CComCriticalSection {};
class CComAutoDeleteCriticalSection : public CComCriticalSection {};

// Holds a critical section for a scope.
template <class TLock>
class CComCritSecLock {
 public:
  // With bInitialLock false the section stays free until Lock is called. The flag starts false and
  // is set by a successful Lock, so the destructor does not unlock a section that was not taken.
  explicit CComCritSecLock(TLock& cs, bool bInitialLock = true) : m_cs(cs), m_bLocked(false) {
    if (bInitialLock) Lock();
  }
  ~CComCritSecLock() {
    if (m_bLocked) Unlock();
  }
  CComCritSecLock(const CComCritSecLock&) = delete;
  CComCritSecLock& operator=(const CComCritSecLock&) = delete;
  // The flag remembers that the section is held, not how often, so match each Lock with an Unlock
  // before locking again through the same object.
  HRESULT Lock() {
    HRESULT hr = m_cs.Lock();
    if (SUCCEEDED(hr)) m_bLocked = true;
    return hr;
  }
  // Clearing the flag keeps the destructor from unlocking a second time after an early Unlock.
  void Unlock() {
    m_cs.Unlock();
    m_bLocked = false;
  }

 private:
  TLock& m_cs;
  bool m_bLocked;
};

// Counts stay correct across threads, but the critical sections are the fake ones: for classes
// that need a shared reference count and guard their other state themselves, or have none.
class CComMultiThreadModelNoCS {
 public:
  // Both functions return the new value, not the old one. When several threads release at once,
  // just one of them sees 0 and destroys the object, and the acquire-release order lets it see
  // what the others wrote before they let go.
  static ULONG Increment(LONG* p) { return static_cast<ULONG>(__atomic_add_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  static ULONG Decrement(LONG* p) { return static_cast<ULONG>(__atomic_sub_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  typedef CComFakeCriticalSection AutoCriticalSection;
  typedef CComFakeCriticalSection AutoDeleteCriticalSection;
  typedef CComFakeCriticalSection CriticalSection;
  typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

// Atomic counts together with real, recursive critical sections, for objects that several threads
// call.
class CComMultiThreadModel {
 public:
  static ULONG Increment(LONG* p) { return static_cast<ULONG>(__atomic_add_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  static ULONG Decrement(LONG* p) { return static_cast<ULONG>(__atomic_sub_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  typedef CComAutoCriticalSection AutoCriticalSection;
  typedef CComAutoDeleteCriticalSection AutoDeleteCriticalSection;
  typedef CComCriticalSection CriticalSection;
  typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComSingleThreadModel {
 public:
  // Plain arithmetic: right only while a single thread at a time touches the count.
  static ULONG Increment(LONG* p) { return static_cast<ULONG>(++(*p)); }
  static ULONG Decrement(LONG* p) { return static_cast<ULONG>(--(*p)); }
  typedef CComFakeCriticalSection AutoCriticalSection;
  typedef CComFakeCriticalSection AutoDeleteCriticalSection;
  typedef CComFakeCriticalSection CriticalSection;
  typedef CComSingleThreadModel ThreadModelNoCS;
};

// Objects live in single-threaded apartments unless they say otherwise; the
// module's own state is shared by every thread.
typedef CComSingleThreadModel CComObjectThreadModel;
// CComClassFactory takes its counting and locking from this model, whatever model the objects it
// creates use.
typedef CComMultiThreadModel CComGlobalsThreadModel;

// ---- the module object ------------------------------------------------------

class CAtlModule;

namespace nv::com {

// The module object of the module (program or shared object) this code is
// compiled into; null in a program that has none.
inline __attribute__((visibility("hidden"))) CAtlModule* g_pModule = nullptr;

// Registry scripts compiled into this module, by resource id (see NV_REGISTRY_SCRIPT).
struct RegistryScriptEntry {
  // UpdateModuleRegistryFromResource compares this id and runs the text of the first match. The
  // text is kept as a pointer, so it must live as long as the list is used; a string literal does.
  UINT id;
  const char* text;
  RegistryScriptEntry* next;
};
// Head of a linked list that starts null by constant initialization, before the constructors of
// static registrations run, so they can link themselves in whatever their order. Its address also
// serves to find this module's file name.
inline __attribute__((visibility("hidden"))) RegistryScriptEntry* g_pRegistryScripts = nullptr;

// Links its own entry in at the front: the old head is read into entry.next before the body
// replaces the head. The list then points into this object, so it must not be copied, moved or
// destroyed while the list is in use. If an id is registered twice, the one linked last is found
// first.
struct RegistryScriptRegistration {
  RegistryScriptEntry entry;
  RegistryScriptRegistration(UINT id, const char* text) : entry{id, text, g_pRegistryScripts} {
    g_pRegistryScripts = &entry;
  }
};

// File name of the module that holds the given address.
NVAPI std::string ModulePathOf(const void* address);

// Registers (or removes) a class's implemented and required categories.
struct _ATL_CATMAP_ENTRY {
  // One of the _ATL_CATMAP_ENTRY_ values below; the END value, 0, closes the map.
  int iType;
  const CATID* pcatid;
};

NVAPI HRESULT RegisterClassCategories(REFCLSID clsid, const _ATL_CATMAP_ENTRY* pMap, BOOL bRegister);

// The type library a module describes, registered under the module's file name.
NVAPI HRESULT RegisterModuleTypeLib(const GUID* plibid, const std::string& modulePath, BOOL bRegister);

// Declared ahead of CComModule, which calls it, and defined at the end of the header. The default
// argument stands here because C++ allows it to be given only once.
inline HRESULT UpdateModuleRegistryFromResource(UINT id, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr);
inline HRESULT UpdateModuleRegistryFromScript(const char* text, BOOL bRegister,
                                              _ATL_REGMAP_ENTRY* pMapEntries = nullptr);

}  // namespace nv::com

#define _ATL_CATMAP_ENTRY_END 0
#define _ATL_CATMAP_ENTRY_IMPLEMENTED 1
#define _ATL_CATMAP_ENTRY_REQUIRED 2
using nv::com::_ATL_CATMAP_ENTRY;

class CAtlModule {
 public:
  // From here on objects find the module through the pointer. The module must therefore exist
  // before its objects: one created earlier takes no lock, yet its destructor would release one if
  // a module has appeared since.
  CAtlModule() { nv::com::g_pModule = this; }
  virtual ~CAtlModule() {
    // Another module object may have taken the place since; its pointer must stay.
    if (nv::com::g_pModule == this) nv::com::g_pModule = nullptr;
  }
  CAtlModule(const CAtlModule&) = delete;
  CAtlModule& operator=(const CAtlModule&) = delete;

  // fetch_add gives the old count, hence the correction: going from 0 to 1 returns 1. The methods
  // are virtual, so a derived module can act when the count changes.
  virtual LONG Lock() { return m_nLockCnt.fetch_add(1) + 1; }
  virtual LONG Unlock() { return m_nLockCnt.fetch_sub(1) - 1; }
  virtual LONG GetLockCount() { return m_nLockCnt.load(); }

 protected:
  std::atomic<LONG> m_nLockCnt{0};
};

// ---- object roots and interface maps ---------------------------------------

namespace nv::com {

// An entry is one of three kinds: an interface (piid and cast set), a chained map (chain alone
// set), or the end of the map (all null).
struct _ATL_INTMAP_ENTRY {
  const IID* piid;                                        // null: a chained map
  IUnknown* (*cast)(void* pThis);                         // the interface of the object
  HRESULT (*chain)(void* pThis, REFIID iid, void** ppv);  // for chained maps
};

// Searches the map in order, and the first entry that answers wins. pThis must point to the very
// class the map was declared in, because the entries cast it back from void* without any check. On
// success the caller owns one reference; otherwise *ppvObject is null.
inline HRESULT AtlInternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                         void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  // IUnknown comes from the first entry, whatever interface the caller asks through, so that
  // comparing IUnknown pointers tells whether two interfaces belong to the same object, as COM
  // requires.
  if (iid == IID_IUnknown && pEntries[0].cast) {
    IUnknown* p = pEntries[0].cast(pThis);
    p->AddRef();
    *ppvObject = p;
    return S_OK;
  }
  // A chained entry has no cast and an interface entry has no chain, so only the closing entry has
  // both null.
  for (const _ATL_INTMAP_ENTRY* e = pEntries; e->cast || e->chain; ++e) {
    if (e->piid && *e->piid == iid && e->cast) {
      IUnknown* p = e->cast(pThis);
      p->AddRef();
      *ppvObject = p;
      return S_OK;
    }
    // The chained map adds the reference itself. If it does not know the interface, it leaves
    // *ppvObject null and the search goes on with the next entry.
    if (!e->piid && e->chain && e->chain(pThis, iid, ppvObject) == S_OK) return S_OK;
  }
  return E_NOINTERFACE;
}

}  // namespace nv::com

using nv::com::_ATL_INTMAP_ENTRY;

class CComObjectRootBase {
 public:
  // Starts at 0: a new object has no owner until the first AddRef, which in CComCreator comes from
  // QueryInterface.
  LONG m_dwRef = 0;

  // These hooks are not virtual. A class replaces one by declaring the same name, and the creators
  // and the object templates call it through the full type, so the nearest declaration is found.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
  void InternalFinalConstructAddRef() {}
  void InternalFinalConstructRelease() {}
  // Receives the creator's pv argument before FinalConstruct. CComClassFactory hides it to take
  // its creation function from there.
  void SetVoid(void*) {}
  // CComModule calls this for each class of its object map, with true in Init and false in Term.
  static void WINAPI ObjectMain(bool) {}
  static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                               void** ppvObject) {
    return nv::com::AtlInternalQueryInterface(pThis, pEntries, iid, ppvObject);
  }
};

// The thread model decides two things at once: whether the count is atomic and whether Lock really
// locks.
template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  typedef ThreadModel _ThreadModel;
  typedef typename ThreadModel::AutoCriticalSection _CritSec;
  typedef CComObjectRootEx<ThreadModel> _ComObjectRootType;

  // Changes the count only. Whether 0 destroys the object, or the module is locked, is decided by
  // the AddRef and Release of the template around it.
  ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
  void Lock() { m_critsec.Lock(); }
  void Unlock() { m_critsec.Unlock(); }

 private:
  _CritSec m_critsec;
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// The object holds a reference on itself while FinalConstruct runs, so that
// handing out and releasing an interface there cannot destroy it.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                 \
  void InternalFinalConstructAddRef() { InternalAddRef(); } \
  void InternalFinalConstructRelease() { InternalRelease(); }

// The table is a static inside a function, shared by all objects of the class. Its first entry
// must be an interface, not a chain, because _GetRawUnknown calls that entry's cast unchecked. The
// macro leaves the class in its public section.
#define BEGIN_COM_MAP(x)                                                                  \
 public:                                                                                  \
  typedef x _ComMapClass;                                                                 \
  HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) {                         \
    return ::nv::com::AtlInternalQueryInterface(this, _GetEntries(), iid, ppvObject);     \
  }                                                                                       \
  IUnknown* _GetRawUnknown() { return _GetEntries()[0].cast(this); }                      \
  IUnknown* GetUnknown() { return _GetRawUnknown(); }                                     \
  static const ::nv::com::_ATL_INTMAP_ENTRY* _GetEntries() {                              \
    static const ::nv::com::_ATL_INTMAP_ENTRY _entries[] = {

// Casts to the class first and to the interface second: with several bases an interface lies at an
// offset within the object, and a direct cast from void* would miss it.
#define COM_INTERFACE_ENTRY(I)                                                                      \
  {&__uuidof(I), [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<_ComMapClass*>(p)); }, nullptr},

// For an interface whose id is given by a named constant instead of through __uuidof.
#define COM_INTERFACE_ENTRY_IID(iid, I)                                                             \
  {&(iid), [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<_ComMapClass*>(p)); }, nullptr},

// I reached through I2, for interfaces that more than one base provides.
#define COM_INTERFACE_ENTRY2(I, I2)                                                                 \
  {&__uuidof(I),                                                                                    \
   [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<I2*>(static_cast<_ComMapClass*>(p))); }, nullptr},

#define COM_INTERFACE_ENTRY2_IID(iid, I, I2)                                                        \
  {&(iid),                                                                                          \
   [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<I2*>(static_cast<_ComMapClass*>(p))); }, nullptr},

// The interfaces of a base class's map.
#define COM_INTERFACE_ENTRY_CHAIN(classname)                                                        \
  {nullptr, nullptr, [](void* p, REFIID iid, void** ppv) -> HRESULT {                               \
     classname* b = static_cast<classname*>(static_cast<_ComMapClass*>(p));                        \
     return ::nv::com::AtlInternalQueryInterface(b, classname::_GetEntries(), iid, ppv);           \
   }},

// Closes the table, then declares the IUnknown methods pure. The class stays abstract, and
// CComObject or one of its variants supplies the bodies along with a rule of lifetime. The
// QueryInterface template is for callers with a typed pointer.
#define END_COM_MAP()                                                                     \
      {nullptr, nullptr, nullptr}};                                                       \
    return _entries;                                                                      \
  }                                                                                       \
  virtual ULONG STDMETHODCALLTYPE AddRef() override = 0;                                  \
  virtual ULONG STDMETHODCALLTYPE Release() override = 0;                                 \
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override = 0;          \
  template <class Q>                                                                      \
  HRESULT QueryInterface(Q** pp) {                                                        \
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));                     \
  }

// ---- objects ----------------------------------------------------------------

// The usual object: destroyed at its last Release; each one holds a module lock.
template <class Base>
class CComObject : public Base {
 public:
  typedef Base _BaseClass;
  // The lock is taken before FinalConstruct runs, so the module counts as in use while the object
  // is still being built. The void* exists because CComCreator passes one to every type it makes.
  explicit CComObject(void* = nullptr) {
    if (nv::com::g_pModule) nv::com::g_pModule->Lock();
  }
  virtual ~CComObject() {
    // FinalRelease may hand out and release interfaces of this object. From 0 such a pair would
    // reach 0 again and delete twice; from -1073741823 it goes to -1073741822 and back, far from
    // 0.
    this->m_dwRef = -(INT32_MAX / 2);
    // Called here and not in a base destructor, since the members of Base are still intact at this
    // point.
    this->FinalRelease();
    if (nv::com::g_pModule) nv::com::g_pModule->Unlock();
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    // The count is kept in a local variable because the object, and m_dwRef with it, is gone after
    // the delete.
    ULONG l = this->InternalRelease();
    if (l == 0) delete this;
    return l;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
    return this->_InternalQueryInterface(iid, ppvObject);
  }
  // Repeated here because the override above hides the template of the same name that END_COM_MAP
  // put into Base.
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

  // A new object with no reference held; FinalConstruct has run.
  static HRESULT WINAPI CreateInstance(CComObject<Base>** pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    auto* p = new (std::nothrow) CComObject<Base>();
    if (!p) return E_OUTOFMEMORY;
    p->SetVoid(nullptr);
    // Does nothing unless the class uses DECLARE_PROTECT_FINAL_CONSTRUCT; then the count is 1
    // during FinalConstruct, so an AddRef and Release there go 1, 2, 1 and not 0, 1, 0.
    p->InternalFinalConstructAddRef();
    HRESULT hr = p->FinalConstruct();
    // Lowers the count without destroying at 0, unlike Release. The caller gets an object with
    // count 0 and should AddRef it before passing it to code that might release it.
    p->InternalFinalConstructRelease();
    if (FAILED(hr)) {
      // Deleted directly, as no reference exists to release. The destructor still runs
      // FinalRelease, which must therefore cope with a FinalConstruct that stopped halfway.
      delete p;
      return hr;
    }
    *pp = p;
    return hr;
  }
};

// Like CComObject, without the module lock (for objects the module itself owns).
template <class Base>
class CComObjectNoLock : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComObjectNoLock(void* = nullptr) {}
  virtual ~CComObjectNoLock() {
    // As in CComObject: keeps a reference taken and dropped inside FinalRelease from deleting the
    // object again.
    this->m_dwRef = -(INT32_MAX / 2);
    this->FinalRelease();
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG l = this->InternalRelease();
    if (l == 0) delete this;
    return l;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
    return this->_InternalQueryInterface(iid, ppvObject);
  }
};

// Class factories held by the object map: the module counts as locked while
// anybody besides the map holds the factory.
template <class Base>
class CComObjectCached : public Base {
 public:
  typedef Base _BaseClass;
  explicit CComObjectCached(void* = nullptr) {}
  virtual ~CComObjectCached() {
    this->m_dwRef = -(INT32_MAX / 2);
    this->FinalRelease();
  }
  STDMETHOD_(ULONG, AddRef)() override {
    ULONG l = this->InternalAddRef();
    // The first reference is the map's. A client's first one takes the count from 1 to 2 and locks
    // the module; further ones, 2 to 3 and up, add no lock.
    if (l == 2 && nv::com::g_pModule) nv::com::g_pModule->Lock();
    return l;
  }
  STDMETHOD_(ULONG, Release)() override {
    ULONG l = this->InternalRelease();
    // The mirror of AddRef: falling from 2 to 1 leaves the map alone with the factory and gives
    // back the one lock. The count reaches 0 when the map lets go too, and the factory is
    // destroyed.
    if (l == 0) delete this;
    else if (l == 1 && nv::com::g_pModule) nv::com::g_pModule->Unlock();
    return l;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
    return this->_InternalQueryInterface(iid, ppvObject);
  }
};

// An object whose life is its owner's: every reference is a module lock.
template <class Base>
class CComObjectGlobal : public Base {
 public:
  typedef Base _BaseClass;
  // No creator builds this object, so the constructor runs FinalConstruct itself. A constructor
  // cannot return a result; the owner must check m_hResFinalConstruct before handing the object
  // out.
  explicit CComObjectGlobal(void* = nullptr) {
    this->InternalFinalConstructAddRef();
    m_hResFinalConstruct = this->FinalConstruct();
    this->InternalFinalConstructRelease();
  }
  virtual ~CComObjectGlobal() { this->FinalRelease(); }
  STDMETHOD_(ULONG, AddRef)() override {
    // The object's own count is kept but decides nothing. The returned number is the module's lock
    // count, or a fixed 2 here and 1 in Release without a module, so it says nothing about the
    // references to this object.
    this->InternalAddRef();
    return nv::com::g_pModule ? static_cast<ULONG>(nv::com::g_pModule->Lock()) : 2;
  }
  STDMETHOD_(ULONG, Release)() override {
    this->InternalRelease();
    return nv::com::g_pModule ? static_cast<ULONG>(nv::com::g_pModule->Unlock()) : 1;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
    return this->_InternalQueryInterface(iid, ppvObject);
  }
  HRESULT m_hResFinalConstruct;
};

// ---- creators and class factories --------------------------------------------

typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);
typedef LPCTSTR(WINAPI _ATL_DESCRIPTIONFUNC)();
typedef const _ATL_CATMAP_ENTRY*(_ATL_CATMAPFUNC)();

// T1 is a complete object type such as CComObject<X> or CComObjectCached<X>, not the bare class,
// which is abstract.
template <class T1>
class CComCreator {
 public:
  // What pv means depends on T1: for a class factory it is the function that creates instances,
  // for an ordinary object the outer object of an aggregation.
  static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto* p = new (std::nothrow) T1(pv);
    if (!p) return E_OUTOFMEMORY;
    p->SetVoid(pv);
    p->InternalFinalConstructAddRef();
    HRESULT hr = p->FinalConstruct();
    p->InternalFinalConstructRelease();
    // This takes the first reference, count 0 to 1, which the caller then owns.
    if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
    // Covers both a failed FinalConstruct and an interface the object does not have. Nobody holds
    // a reference in either case, so the object is deleted directly.
    if (FAILED(hr)) delete p;
    return hr;
  }
};

// Stands in where a way of creation is refused: the result is fixed at compile time, and the
// output is still cleared.
template <HRESULT hr>
class CComFailCreator {
 public:
  static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return hr;
  }
};

// Chooses by pv: null, a plain creation, goes to T1; an outer object goes to T2.
template <class T1, class T2>
class CComCreator2 {
 public:
  static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
    return pv ? T2::CreateInstance(pv, riid, ppv) : T1::CreateInstance(pv, riid, ppv);
  }
};

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
 public:
  BEGIN_COM_MAP(CComClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj) override {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    // An aggregated object may be asked only for IUnknown at creation, because the outer object
    // needs the inner one's own IUnknown.
    if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    // Null until SetVoid has run, or when the object map entry carries no creation function.
    if (!m_pfnCreateInstance) return E_UNEXPECTED;
    // The outer object travels as pv, which is what CComCreator2 looks at to pick its creator.
    return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
  }
  // Uses the same count as live objects, so a client can keep the module in use without holding an
  // object. Calls with TRUE and FALSE must balance.
  STDMETHOD(LockServer)(BOOL fLock) override {
    if (nv::com::g_pModule) {
      if (fLock) nv::com::g_pModule->Lock();
      else nv::com::g_pModule->Unlock();
    }
    return S_OK;
  }
  // Reverses the cast in CComModule::GetClassObject, which passes the function as void* through
  // the creator. The creator calls this before FinalConstruct.
  void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

 protected:
  _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
};

// Every creation request answers the one object, built together with the factory.
template <class T>
class CComClassFactorySingleton : public CComClassFactory {
 public:
  // Failure here makes the creator delete the new factory, whose destructor calls FinalRelease and
  // so frees the object. The creation function received by SetVoid is not used.
  HRESULT FinalConstruct() {
    m_pObj = new (std::nothrow) CComObjectGlobal<T>();
    if (!m_pObj) return E_OUTOFMEMORY;
    return m_pObj->m_hResFinalConstruct;
  }
  // The object ends with its factory, however many references clients hold: those only lock the
  // module. The factory must therefore be kept until the module's clients are done.
  void FinalRelease() {
    delete m_pObj;
    m_pObj = nullptr;
  }
  STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj) override {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    // Stricter than the base class: an outer object is refused even when IUnknown is asked for,
    // since one shared object cannot be part of several others.
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (!m_pObj) return E_UNEXPECTED;
    if (FAILED(m_pObj->m_hResFinalConstruct)) return m_pObj->m_hResFinalConstruct;
    return m_pObj->QueryInterface(riid, ppvObj);
  }

 private:
  CComObjectGlobal<T>* m_pObj = nullptr;
};

// Class factories of in-process servers lock the module while a client holds
// them; a local server defines NV_COM_LOCAL_SERVER_MODULE so that the factory
// it registers does not keep it alive.
#ifdef NV_COM_LOCAL_SERVER_MODULE
#define DECLARE_CLASSFACTORY_EX(cf) typedef ::CComCreator<::CComObjectNoLock<cf>> _ClassFactoryCreatorClass;
#else
// The names begin with :: because the macro expands inside classes of any namespace. OBJECT_ENTRY
// reads the resulting type by its name.
#define DECLARE_CLASSFACTORY_EX(cf) typedef ::CComCreator<::CComObjectCached<cf>> _ClassFactoryCreatorClass;
#endif
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(::CComClassFactory)
// Placed in a class derived from CComCoClass, this typedef hides the default one there, so the
// object map picks up the singleton factory without further change.
#define DECLARE_CLASSFACTORY_SINGLETON(obj) DECLARE_CLASSFACTORY_EX(::CComClassFactorySingleton<obj>)

// A null outer object leads to a normal CComObject; any other gives CLASS_E_NOAGGREGATION without
// constructing anything.
#define DECLARE_NOT_AGGREGATABLE(x)                                                             \
 public:                                                                                        \
  typedef ::CComCreator2<::CComCreator<::CComObject<x>>, ::CComFailCreator<CLASS_E_NOAGGREGATION>> \
      _CreatorClass;
// Aggregation is not supported: an outer object is refused like a class that is not aggregatable.
#define DECLARE_AGGREGATABLE(x) DECLARE_NOT_AGGREGATABLE(x)
// Such a class could only be created with an outer object, which is not supported here, so every
// creation fails.
#define DECLARE_ONLY_AGGREGATABLE(x)                                                           \
 public:                                                                                        \
  typedef ::CComFailCreator<CLASS_E_NOAGGREGATION> _CreatorClass;

#define DECLARE_OBJECT_DESCRIPTION(x) \
  static LPCTSTR WINAPI GetObjectDescription() { return x; }

// Supplies defaults for the names OBJECT_ENTRY looks up in a class. A derived class replaces one
// by declaring the same name, as the macros do; nothing here is virtual.
template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
 public:
  DECLARE_CLASSFACTORY()
  DECLARE_AGGREGATABLE(T)
  typedef T _CoClass;
  static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
  static LPCTSTR WINAPI GetObjectDescription() { return nullptr; }
  static const _ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }

  template <class Q>
  static HRESULT CreateInstance(Q** pp) {
    // Goes through T, not this base, so that a creator chosen in the derived class is used. The
    // null means no outer object, and the caller owns the reference in *pp.
    return T::_CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(pp));
  }
};

// ---- category maps ------------------------------------------------------------

#define BEGIN_CATEGORY_MAP(x)                                    \
  static const ::nv::com::_ATL_CATMAP_ENTRY* GetCategoryMap() {  \
    static const ::nv::com::_ATL_CATMAP_ENTRY pMap[] = {
// The address of the id is stored, so catid must be a variable that lives as long as the map, not
// a temporary.
#define IMPLEMENTED_CATEGORY(catid) {_ATL_CATMAP_ENTRY_IMPLEMENTED, &(catid)},
#define REQUIRED_CATEGORY(catid) {_ATL_CATMAP_ENTRY_REQUIRED, &(catid)},
#define END_CATEGORY_MAP()                   \
      {_ATL_CATMAP_ENTRY_END, nullptr}};       \
    return pMap;                               \
  }

// ---- registry scripts ----------------------------------------------------------

// A registry script of this module under a resource id, for
// DECLARE_REGISTRY_RESOURCEID and CComModule::UpdateRegistryFromResource.
#define NV_REGISTRY_SCRIPT_CONCAT2(a, b) a##b
// The extra step lets __LINE__ expand to its number before it is pasted; pasted directly, every
// script would get the same variable name.
#define NV_REGISTRY_SCRIPT_CONCAT(a, b) NV_REGISTRY_SCRIPT_CONCAT2(a, b)
// Defines a static object whose constructor links the script into the module's list at load time,
// so the file that uses it needs no further call.
#define NV_REGISTRY_SCRIPT(id, text)                                                                 \
  static ::nv::com::RegistryScriptRegistration NV_REGISTRY_SCRIPT_CONCAT(nvRegistryScript_, __LINE__)( \
      (id), (text))

// The id is looked up when the class is registered, not when it is compiled; an id without a
// script makes UpdateRegistry fail.
#define DECLARE_REGISTRY_RESOURCEID(x)                                                   \
  static HRESULT WINAPI UpdateRegistry(BOOL bRegister) {                                \
    return ::nv::com::UpdateModuleRegistryFromResource(static_cast<UINT>(x), bRegister); \
  }
#define DECLARE_REGISTRY_SCRIPT(text)                                         \
  static HRESULT WINAPI UpdateRegistry(BOOL bRegister) {                     \
    return ::nv::com::UpdateModuleRegistryFromScript((text), bRegister);      \
  }
// For classes with nothing to write: registration and removal both succeed, so the walk over the
// object map goes on.
#define DECLARE_NO_REGISTRY() \
  static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

// ---- the object map and CComModule -----------------------------------------------

struct _ATL_OBJMAP_ENTRY {
  // A null pointer ends the map. Entries that cannot be created point to CLSID_NULL instead, so
  // they do not cut the walk short.
  const CLSID* pclsid;
  HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
  // Null for a class that clients cannot create; GetClassObject and RegisterClassObjects pass over
  // it.
  _ATL_CREATORFUNC* pfnGetClassObject;
  _ATL_CREATORFUNC* pfnCreateInstance;
  // The cached class factory, null until GetClassObject first needs it. The map owns one
  // reference, which Term releases.
  IUnknown* pCF;
  // The cookie from CoRegisterClassObject; 0 means there is nothing to revoke.
  DWORD dwRegister;
  _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
  _ATL_CATMAPFUNC* pfnGetCategoryMap;
  void(WINAPI* pfnObjectMain)(bool bStarting);
};

// The array is not const, because pCF and dwRegister are filled in while the module runs.
#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, cls)                                                                   \
  {&(clsid), cls::UpdateRegistry, cls::_ClassFactoryCreatorClass::CreateInstance,                   \
   cls::_CreatorClass::CreateInstance, nullptr, 0, cls::GetObjectDescription, cls::GetCategoryMap,  \
   cls::ObjectMain},
// The class still takes part in registration and gets its ObjectMain calls; only the creating
// functions are missing.
#define OBJECT_ENTRY_NON_CREATEABLE(cls)                                                         \
  {&CLSID_NULL, cls::UpdateRegistry, nullptr, nullptr, nullptr, 0, nullptr, cls::GetCategoryMap, \
   cls::ObjectMain},
#define END_OBJECT_MAP() \
  {nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr}};

// Init attaches an object map, the other methods walk it, and Term detaches it. After Term the
// walks find no classes, so class objects must be revoked before it.
class CComModule : public CAtlModule {
 public:
  HINSTANCE m_hInst = nullptr;
  HINSTANCE m_hInstResource = nullptr;
  _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
  GUID m_libid = GUID_NULL;

  // The map is kept by pointer and written to later, so it must outlive the module object's use of
  // it. Without plibid the library id stays GUID_NULL, and the type library methods have no
  // library to name.
  HRESULT Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid = nullptr) {
    m_pObjMap = p;
    m_hInst = m_hInstResource = h;
    if (plibid) m_libid = *plibid;
    // Runs after the fields are set, so an ObjectMain can already use the module. A null map is
    // allowed and means no classes.
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e)
      if (e->pfnObjectMain) e->pfnObjectMain(true);
    return S_OK;
  }
  // Must not run while another thread is in GetClassObject: it changes the map without taking
  // m_csObjMap. A second call does nothing, as the map is detached at the end.
  void Term() {
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      if (e->pCF) e->pCF->Release();
      e->pCF = nullptr;
      if (e->pfnObjectMain) e->pfnObjectMain(false);
    }
    m_pObjMap = nullptr;
  }
  HINSTANCE GetModuleInstance() const { return m_hInst; }
  HINSTANCE GetResourceInstance() const { return m_hInstResource; }
  // The file this module was loaded from.
  std::string GetModulePath() const { return nv::com::ModulePathOf(&nv::com::g_pModule); }

  HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      if (!e->pfnGetClassObject || *e->pclsid != rclsid) continue;
      // Without the lock, two threads asking first at the same moment would each build a factory,
      // and one would be lost with its reference.
      std::lock_guard<std::mutex> lock(m_csObjMap);
      if (!e->pCF) {
        // The instance creator goes in as pv and reaches the factory through SetVoid. The
        // reference returned in pCF belongs to the map.
        HRESULT hr = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance), IID_IUnknown,
                                          reinterpret_cast<void**>(&e->pCF));
        // The creator left pCF null, so the next request tries again.
        if (FAILED(hr)) return hr;
      }
      // Gives the client its own reference, the one that takes a CComObjectCached factory from 1
      // to 2 and locks the module. If riid is not supported, the factory stays cached.
      return e->pCF->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }

  // Registers every class of the map (or the one named), then the type library.
  HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr) {
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      // An id that is not in the map skips every class and is not reported as an error.
      if (pCLSID && *pCLSID != *e->pclsid) continue;
      HRESULT hr = e->pfnUpdateRegistry ? e->pfnUpdateRegistry(TRUE) : S_OK;
      // Stops at the first failure; classes registered before it stay registered.
      if (FAILED(hr)) return hr;
      const _ATL_CATMAP_ENTRY* cats = e->pfnGetCategoryMap ? e->pfnGetCategoryMap() : nullptr;
      if (cats) {
        hr = nv::com::RegisterClassCategories(*e->pclsid, cats, TRUE);
        if (FAILED(hr)) return hr;
      }
    }
    // The type library belongs to the whole module, so it is registered even when pCLSID limits
    // the classes to one.
    return bRegTypeLib ? RegisterTypeLib() : S_OK;
  }
  HRESULT UnregisterServer(BOOL bUnRegTypeLib = FALSE, const CLSID* pCLSID = nullptr) {
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      if (pCLSID && *pCLSID != *e->pclsid) continue;
      const _ATL_CATMAP_ENTRY* cats = e->pfnGetCategoryMap ? e->pfnGetCategoryMap() : nullptr;
      // Categories go before the class's own script, the reverse of registration. The result is
      // ignored so that a failure here does not keep the class itself from being removed.
      if (cats) nv::com::RegisterClassCategories(*e->pclsid, cats, FALSE);
      HRESULT hr = e->pfnUpdateRegistry ? e->pfnUpdateRegistry(FALSE) : S_OK;
      if (FAILED(hr)) return hr;
    }
    return bUnRegTypeLib ? UnRegisterTypeLib() : S_OK;
  }
  HRESULT RegisterTypeLib() { return nv::com::RegisterModuleTypeLib(&m_libid, GetModulePath(), TRUE); }
  HRESULT UnRegisterTypeLib() { return nv::com::RegisterModuleTypeLib(&m_libid, GetModulePath(), FALSE); }

  HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr) {
    return nv::com::UpdateModuleRegistryFromResource(nResID, bRegister, pMapEntries);
  }

  // Class objects of a server program, registered with the COM runtime.
  HRESULT RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags) {
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      // Entries without a factory have nothing a client could ask for.
      if (!e->pfnGetClassObject) continue;
      CComPtr<IUnknown> cf;
      HRESULT hr = GetClassObject(*e->pclsid, IID_IUnknown, reinterpret_cast<void**>(&cf));
      if (SUCCEEDED(hr)) hr = ::CoRegisterClassObject(*e->pclsid, cf, dwClsContext, dwFlags, &e->dwRegister);
      // Classes registered so far keep their cookies, so RevokeClassObjects can still withdraw
      // them after a failure.
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT RevokeClassObjects() {
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid; ++e) {
      if (e->dwRegister) ::CoRevokeClassObject(e->dwRegister);
      // Forgetting the cookie makes a repeated call harmless: nothing is revoked twice.
      e->dwRegister = 0;
    }
    return S_OK;
  }

  // The usual bodies of a module's exported entry points.
  HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }
  HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) { return GetClassObject(rclsid, riid, ppv); }
  // The type library is included by default here, while RegisterServer leaves it out unless asked.
  HRESULT DllRegisterServer(BOOL bRegTypeLib = TRUE) { return RegisterServer(bRegTypeLib); }
  HRESULT DllUnregisterServer(BOOL bUnRegTypeLib = TRUE) { return UnregisterServer(bUnRegTypeLib); }

 private:
  // Held while GetClassObject checks, creates and queries a factory, so each class gets a single
  // one.
  std::mutex m_csObjMap;
};

namespace nv::com {

// Runs the registry script of this module with the given resource id, with
// %MODULE% (the module's file name) and the map's replacements.
inline HRESULT UpdateModuleRegistryFromResource(UINT id, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries) {
  // Passing the address of a variable private to this module makes ModulePathOf name this module's
  // file, not that of the program that loaded it.
  for (RegistryScriptEntry* e = g_pRegistryScripts; e; e = e->next)
    if (e->id == id) return RunModuleRegistryScript(e->text, ModulePathOf(&g_pRegistryScripts), bRegister, pMapEntries);
  return HRESULT_FROM_WIN32(1814L);  // no such resource
}

inline HRESULT UpdateModuleRegistryFromScript(const char* text, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries) {
  // Needs no id and no list: the text comes straight from the caller, as DECLARE_REGISTRY_SCRIPT
  // passes it.
  return RunModuleRegistryScript(text, ModulePathOf(&g_pRegistryScripts), bRegister, pMapEntries);
}

}  // namespace nv::com
