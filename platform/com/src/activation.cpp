// Apartments, activation of classes from the registry, registered class
// objects, in-process server modules and ProgIDs.
#include "activation.h"

#include <com/automation.h>
#include <com/datatransfer.h>

#include "regutil.h"

#include <com/marshal.h>

#include <win/system.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace nv::com {

namespace {

// ---- apartments ---------------------------------------------------------------

std::atomic<int> g_mtaThreads{0};    // threads in the multithreaded apartment
std::atomic<int> g_initThreads{0};   // threads in any apartment

struct ThreadApartment {
  NvApartmentKind kind = NvApartmentKind::None;
  unsigned count = 0;
  // A thread that ends without leaving its apartment leaves it here.
  ~ThreadApartment() {
    if (count == 0) return;
    if (kind == NvApartmentKind::MultiThreaded) g_mtaThreads.fetch_sub(1);
    g_initThreads.fetch_sub(1);
  }
};

thread_local ThreadApartment t_apartment;

// A thread may use COM when it joined an apartment, or implicitly the
// multithreaded one while some other thread holds it open.
bool ComUsable() { return t_apartment.count > 0 || g_mtaThreads.load() > 0; }

// ---- in-process server modules --------------------------------------------------

struct ServerModule {
  std::string path;
  void* handle = nullptr;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
  int busy = 0;           // calls into the module in progress
  bool checking = false;  // CoFreeUnusedLibraries is asking it
};

struct Modules {
  std::mutex lock;
  std::condition_variable idle;
  std::vector<std::unique_ptr<ServerModule>> list;
};

Modules& M() {
  static Modules* m = new Modules;  // used until the very end of the process
  return *m;
}

// Loading and unloading of server modules: the one place that talks to the
// module loader.
void* LoadServerModule(const std::string& path) { return LoadLibrary(path.c_str()); }
void* ServerModuleExport(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void UnloadServerModule(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::string NormalizePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// The module of the path, loaded once; busy is raised for the caller.
HRESULT AcquireModule(const std::string& rawPath, ServerModule** out) {
  std::string path = NormalizePath(rawPath);
  Modules& m = M();
  {
    std::unique_lock<std::mutex> g(m.lock);
    for (auto& mod : m.list) {
      if (mod->path != path) continue;
      m.idle.wait(g, [&] { return !mod->checking; });
      ++mod->busy;
      *out = mod.get();
      return S_OK;
    }
  }
  // Load outside the lock: the module's initialisers may use COM themselves.
  void* h = LoadServerModule(path);
  if (!h) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(ServerModuleExport(h, "DllGetClassObject"));
  auto can = reinterpret_cast<LPFNCANUNLOADNOW>(ServerModuleExport(h, "DllCanUnloadNow"));
  if (!get) {
    UnloadServerModule(h);
    return CO_E_ERRORINDLL;
  }
  std::unique_lock<std::mutex> g(m.lock);
  for (auto& mod : m.list) {
    if (mod->path != path) continue;
    // Another thread loaded it meanwhile: drop our extra load reference.
    m.idle.wait(g, [&] { return !mod->checking; });
    ++mod->busy;
    *out = mod.get();
    g.unlock();
    UnloadServerModule(h);
    return S_OK;
  }
  auto mod = std::make_unique<ServerModule>();
  mod->path = path;
  mod->handle = h;
  mod->getClassObject = get;
  mod->canUnloadNow = can;
  mod->busy = 1;
  *out = mod.get();
  m.list.push_back(std::move(mod));
  return S_OK;
}

void ReleaseModule(ServerModule* mod) {
  std::lock_guard<std::mutex> g(M().lock);
  --mod->busy;
}

HRESULT InprocClassObject(REFCLSID clsid, const std::string& path, REFIID riid, void** ppv) {
  ServerModule* mod = nullptr;
  HRESULT hr = AcquireModule(path, &mod);
  if (FAILED(hr)) return hr;
  hr = mod->getClassObject(clsid, riid, ppv);
  if (FAILED(hr) && ppv) *ppv = nullptr;
  ReleaseModule(mod);
  return hr;
}

void FreeUnusedModules() {
  Modules& m = M();
  std::vector<ServerModule*> candidates;
  {
    std::lock_guard<std::mutex> g(m.lock);
    for (auto& mod : m.list) {
      if (mod->busy == 0 && !mod->checking && mod->canUnloadNow) {
        mod->checking = true;
        candidates.push_back(mod.get());
      }
    }
  }
  std::vector<void*> unload;
  for (ServerModule* mod : candidates) {
    bool can = mod->canUnloadNow() == S_OK;
    std::lock_guard<std::mutex> g(m.lock);
    mod->checking = false;
    if (can && mod->busy == 0) {
      for (auto it = m.list.begin(); it != m.list.end(); ++it) {
        if (it->get() == mod) {
          unload.push_back(mod->handle);
          m.list.erase(it);
          break;
        }
      }
    }
  }
  m.idle.notify_all();
  for (void* h : unload) UnloadServerModule(h);
}

// ---- class objects registered by the process -------------------------------------

struct RegisteredClass {
  DWORD cookie;
  CLSID clsid;
  IUnknown* punk;
  DWORD context;
  DWORD flags;
  bool suspended;
  bool used;  // single-use objects serve one request
};

struct ClassTable {
  std::mutex lock;
  std::vector<RegisteredClass> entries;
  DWORD nextCookie = 1;
};

ClassTable& C() {
  static ClassTable* t = new ClassTable;
  return *t;
}

// A registered class object for the request, with a reference, or null.
IUnknown* FindRegisteredClass(REFCLSID clsid, DWORD context) {
  std::lock_guard<std::mutex> g(C().lock);
  for (RegisteredClass& e : C().entries) {
    if (e.clsid != clsid || e.suspended || e.used || !(e.context & context)) continue;
    if ((e.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0) e.used = true;
    e.punk->AddRef();
    return e.punk;
  }
  return nullptr;
}

std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

// The class object, from this process, an in-process server or a local
// server; `local` learns which local server handed it out, if one did.
HRESULT GetClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, LPVOID* ppv,
                      detail::LocalActivation& local) {
  *ppv = nullptr;
  local.server = 0;
  if (!ComUsable()) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER))) return E_INVALIDARG;

  // Class objects this process registered itself come first.
  if (IUnknown* punk = FindRegisteredClass(rclsid, dwClsContext)) {
    HRESULT hr = punk->QueryInterface(riid, ppv);
    punk->Release();
    return hr;
  }
  if (dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) {
    HRESULT hr = detail::GetBuiltinClassObject(rclsid, riid, ppv);
    if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  }

  std::string key = ClassKey(rclsid);
  if (!reg::KeyExists(HKEY_CLASSES_ROOT, key)) return REGDB_E_CLASSNOTREG;
  HRESULT result = REGDB_E_CLASSNOTREG;
  std::string path;
  if ((dwClsContext & CLSCTX_INPROC_SERVER) && reg::ReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, &path) &&
      !path.empty()) {
    result = InprocClassObject(rclsid, path, riid, ppv);
    if (SUCCEEDED(result)) return result;
  }
  std::string command;
  if ((dwClsContext & CLSCTX_LOCAL_SERVER) && reg::ReadString(HKEY_CLASSES_ROOT, key + "\\LocalServer32", nullptr, &command) &&
      !command.empty()) {
    HRESULT hr = detail::GetLocalServerClassObject(rclsid, command, riid, ppv, local);
    if (SUCCEEDED(hr) || result == REGDB_E_CLASSNOTREG) result = hr;
  }
  return result;
}

}  // namespace

NvApartmentKind CurrentApartment() { return t_apartment.count ? t_apartment.kind : NvApartmentKind::None; }

namespace detail {
IUnknown* TakeLocalServerClass(REFCLSID clsid) { return FindRegisteredClass(clsid, CLSCTX_LOCAL_SERVER); }
}  // namespace detail

}  // namespace nv::com

using namespace nv::com;

extern "C" {

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  NvApartmentKind kind =
      (dwCoInit & COINIT_APARTMENTTHREADED) ? NvApartmentKind::SingleThreaded : NvApartmentKind::MultiThreaded;
  ThreadApartment& t = t_apartment;
  if (t.count == 0) {
    t.kind = kind;
    t.count = 1;
    if (kind == NvApartmentKind::MultiThreaded) g_mtaThreads.fetch_add(1);
    g_initThreads.fetch_add(1);
    return S_OK;
  }
  if (t.kind != kind) return RPC_E_CHANGED_MODE;
  ++t.count;
  return S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  ThreadApartment& t = t_apartment;
  if (t.count == 0) return;
  if (--t.count > 0) return;
  if (t.kind == NvApartmentKind::MultiThreaded) g_mtaThreads.fetch_sub(1);
  if (t.kind == NvApartmentKind::SingleThreaded) detail::EndSingleThreadedApartment();
  t.kind = NvApartmentKind::None;
  // The last apartment of the process closing: modules nobody uses go.
  if (g_initThreads.fetch_sub(1) == 1) FreeUnusedModules();
}

// OleInitialize calls still in force on this thread: windows that take drops
// register only where OLE is up.
static thread_local int t_oleInits = 0;

HRESULT OleInitialize(LPVOID pvReserved) {
  HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) ++t_oleInits;
  return hr;
}

void OleUninitialize() {
  // The last call of the thread lets go of what it left on the clipboard; the
  // data stay there.
  if (t_oleInits > 0 && --t_oleInits == 0) OleFlushClipboard();
  CoUninitialize();
}

DWORD CoGetCurrentProcess() { return static_cast<DWORD>(getpid()); }

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (pServerInfo) return E_NOTIMPL;  // no remote machines
  detail::LocalActivation local = detail::BeginLocalActivation();
  return GetClassObject(rclsid, dwClsContext, riid, ppv, local);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // A local server can end between handing out its class object and being
  // asked for an object: it answers that it is stopping, or the call is cut
  // off as it goes (LocalServerWent). Such a server may still hand out its
  // class object for a while (a loaded machine, its own work at exit): wait
  // until it has gone, then find or start the next one. All within the
  // activation's start time-out, after which its answer is reported.
  detail::LocalActivation local = detail::BeginLocalActivation();
  for (;;) {
    IClassFactory* cf = nullptr;
    HRESULT hr = GetClassObject(rclsid, dwClsContext, IID_IClassFactory, reinterpret_cast<void**>(&cf), local);
    if (FAILED(hr)) return hr;
    hr = cf->CreateInstance(pUnkOuter, riid, ppv);
    cf->Release();
    if (SUCCEEDED(hr)) return hr;
    *ppv = nullptr;
    if (!detail::LocalServerWent(hr) || local.server == 0) return hr;
    if (!detail::AwaitLocalServerGone(rclsid, local)) return hr;
  }
}

HRESULT CoCreateInstanceEx(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsCtx, COSERVERINFO* pServerInfo,
                           DWORD dwCount, MULTI_QI* pResults) {
  if (!pResults || dwCount == 0) return E_INVALIDARG;
  if (pServerInfo) return E_NOTIMPL;
  for (DWORD i = 0; i < dwCount; ++i) {
    pResults[i].pItf = nullptr;
    pResults[i].hr = E_NOINTERFACE;
  }
  IUnknown* punk = nullptr;
  HRESULT hr = CoCreateInstance(rclsid, pUnkOuter, dwClsCtx, IID_IUnknown, reinterpret_cast<void**>(&punk));
  if (FAILED(hr)) {
    for (DWORD i = 0; i < dwCount; ++i) pResults[i].hr = hr;
    return hr;
  }
  DWORD got = 0;
  for (DWORD i = 0; i < dwCount; ++i) {
    if (!pResults[i].pIID) continue;
    pResults[i].hr = punk->QueryInterface(*pResults[i].pIID, reinterpret_cast<void**>(&pResults[i].pItf));
    if (SUCCEEDED(pResults[i].hr)) ++got;
  }
  punk->Release();
  if (got == 0) return E_NOINTERFACE;
  return got == dwCount ? S_OK : CO_S_NOTALLINTERFACES;
}

void CoFreeUnusedLibraries() { FreeUnusedModules(); }

void CoFreeUnusedLibrariesEx(DWORD, DWORD) { FreeUnusedModules(); }

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  *lpdwRegister = 0;
  if (!ComUsable()) return CO_E_NOTINITIALIZED;
  DWORD context = dwClsContext;
  // A multiple-use local-server registration also serves this process.
  if ((flags & REGCLS_MULTIPLEUSE) && (context & CLSCTX_LOCAL_SERVER)) context |= CLSCTX_INPROC_SERVER;
  DWORD cookie;
  pUnk->AddRef();
  {
    std::lock_guard<std::mutex> g(C().lock);
    cookie = C().nextCookie++;
    C().entries.push_back(
        {cookie, rclsid, pUnk, context, static_cast<DWORD>(flags & ~REGCLS_SUSPENDED), (flags & REGCLS_SUSPENDED) != 0, false});
  }
  if (dwClsContext & CLSCTX_LOCAL_SERVER) {
    HRESULT hr = detail::PublishClassObject(rclsid, pUnk, flags, cookie);
    if (FAILED(hr)) {
      CoRevokeClassObject(cookie);
      return hr;
    }
  }
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* punk = nullptr;
  bool published = false;
  {
    std::lock_guard<std::mutex> g(C().lock);
    auto& v = C().entries;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it->cookie == dwRegister) {
        punk = it->punk;
        published = (it->context & CLSCTX_LOCAL_SERVER) != 0;
        v.erase(it);
        break;
      }
    }
  }
  if (!punk) return CO_E_OBJNOTREG;
  if (published) detail::WithdrawClassObject(dwRegister);
  punk->Release();
  return S_OK;
}

HRESULT CoSuspendClassObjects() {
  std::lock_guard<std::mutex> g(C().lock);
  for (RegisteredClass& e : C().entries) e.suspended = true;
  return S_OK;
}

HRESULT CoResumeClassObjects() {
  std::lock_guard<std::mutex> g(C().lock);
  for (RegisteredClass& e : C().entries) e.suspended = false;
  return S_OK;
}

HRESULT OleRun(LPUNKNOWN pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

namespace {
std::atomic<ULONG> g_serverProcessRefs{0};
}

ULONG CoAddRefServerProcess() { return g_serverProcessRefs.fetch_add(1) + 1; }

ULONG CoReleaseServerProcess() {
  ULONG n = g_serverProcessRefs.load();
  do {
    if (n == 0) return 0;
  } while (!g_serverProcessRefs.compare_exchange_weak(n, n - 1));
  // The last object or lock went: no new client may reach this server now.
  if (n == 1) CoSuspendClassObjects();
  return n - 1;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  std::string progid = ToUtf8(lpszProgID);
  // A ProgID names one key: never a path into another part of the registry.
  for (int depth = 0; depth < 4; ++depth) {
    if (progid.empty() || progid.find('\\') != std::string::npos || progid.size() > 255) return CO_E_CLASSSTRING;
    std::string text;
    GUID g;
    if (reg::ReadString(HKEY_CLASSES_ROOT, progid + "\\CLSID", nullptr, &text)) {
      if (!GuidFromString(text, &g)) return CO_E_CLASSSTRING;
      *lpclsid = g;
      return S_OK;
    }
    // A version-independent ProgID without its own CLSID follows CurVer.
    if (!reg::ReadString(HKEY_CLASSES_ROOT, progid + "\\CurVer", nullptr, &text)) return CO_E_CLASSSTRING;
    progid = text;
  }
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  std::string key = ClassKey(clsid);
  std::string progid;
  if (!reg::KeyExists(HKEY_CLASSES_ROOT, key)) return REGDB_E_CLASSNOTREG;
  if (!reg::ReadString(HKEY_CLASSES_ROOT, key + "\\ProgID", nullptr, &progid) || progid.empty())
    return REGDB_E_CLASSNOTREG;
  std::u16string w = Utf8ToUtf16(progid);
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (!p) return E_OUTOFMEMORY;
  std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
  *lplpszProgID = p;
  return S_OK;
}

}  // extern "C"

bool nv::com::OleInitializedOnThread() { return t_oleInits > 0; }
