// Module states, class factories, registration of controls and pages, and
// the control module's application object.
#include <mfc/app.h>
#include <mfc/olemodule.h>
#include <mfc/olecontainer.h>

#include "resources.h"

#include <win/registry.h>
#include <win/system.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

// Keeps one state record per loaded module and, per thread, a pointer to the record that thread
// runs in. Factories add themselves to their module's list; a class request searches that list,
// and the factory found switches to its own module before it creates an object. Object and lock
// counts in the record decide whether the module may unload. The registry half writes and removes
// the class, ProgID and type library entries. Code that enters a module has to switch the state
// first, or lookups and counts go to the program's record.
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)
IMPLEMENT_DYNAMIC(COleControlModule, CWinApp)

namespace {

// The lock guards the map alone. A record's factory list has a lock of its own, m_lock.
struct States {
  std::mutex lock;
  // Callers keep raw pointers to the records. They stay valid because each record has its own
  // allocation and nothing here erases an entry.
  std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>> byModule;
};

States& S() {
  static States* s = new States;  // outlives every module's static objects
  return *s;
}

// Null means that no module was chosen on this thread, and AfxGetModuleState then falls back to
// the program's state. A switch on one thread is not seen by another.
thread_local AFX_MODULE_STATE* t_pState = nullptr;

HMODULE ModuleOf(const void* p) {
  HMODULE h = nullptr;
  // Looks the module up by an address inside it. The reference count is left alone, so the handle
  // returned does not keep the module loaded.
  if (!::GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(p), &h))
    return nullptr;
  return h;
}

// The state of a shared object the thread runs in; null for the program's.
AFX_MODULE_STATE* ActiveDllState() {
  // Reads the thread's pointer directly, without the fallback to the program's state.
  AFX_MODULE_STATE* s = t_pState;
  return s && s->m_bDLL ? s : nullptr;
}

std::string GuidText(REFGUID g) {
  // The text form with braces takes 38 characters and a terminator, 39 in all, so the conversion
  // fits.
  OLECHAR buf[40] = {};
  StringFromGUID2(g, buf, 40);
  return nv::com::ToUtf8(buf);
}

std::string ModulePath(HINSTANCE h) {
  char path[4096] = {};
  DWORD n = ::GetModuleFileName(h, path, sizeof path);
  // A truncated path comes back with n equal to the buffer size, 4096, and is turned into an empty
  // string like a failure, so a cut path is not returned as if it were whole.
  return std::string(path, n < sizeof path ? n : 0);
}

// Opens the key or creates it, so registering again overwrites the old value. A null name sets the
// key's default value.
bool SetString(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  if (::RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  // The size of a REG_SZ value counts the terminator: "Both" is stored as 5 bytes.
  LSTATUS rc = ::RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

// For keys whose mere presence carries the meaning, such as Control and Insertable. No value is
// written.
bool MakeKey(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  if (::RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(k);
  return true;
}

bool GetString(HKEY root, const std::string& key, const char* name, std::string& out) {
  HKEY k = nullptr;
  if (::RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char buf[4096] = {};
  // One byte is held back, so the zeroed buffer stays terminated even when the value fills the
  // rest.
  DWORD type = 0, size = sizeof buf - 1;
  LSTATUS rc = ::RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  ::RegCloseKey(k);
  // A value of another type, REG_EXPAND_SZ included, counts as absent.
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  // The size read normally includes the terminator, which strnlen drops. It stops at size when the
  // value was stored without one.
  out.assign(buf, strnlen(buf, size));
  return true;
}

// Id 0 or a string that can't be loaded gives an empty name, not an error.
std::string TypeName(HINSTANCE h, UINT ids) {
  char buf[512] = {};
  int n = ids ? ::LoadString(h, ids, buf, sizeof buf) : 0;
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

bool WriteServerKeys(HINSTANCE hInstance, const std::string& clsidKey, int nRegFlags) {
  std::string server = clsidKey + "\\InprocServer32";
  if (!SetString(HKEY_CLASSES_ROOT, server, nullptr, ModulePath(hInstance))) return false;
  // Free threading wins when both flags are set and gives "Both". With neither flag no model is
  // written, and COM then places objects of the class in the main single-threaded apartment.
  if (nRegFlags & (afxRegApartmentThreading | afxRegFreeThreading))
    return SetString(HKEY_CLASSES_ROOT, server, "ThreadingModel",
                     (nRegFlags & afxRegFreeThreading) ? "Both" : "Apartment");
  return true;
}

}  // namespace

// ------------------------------------------------------------ module states

AFX_MODULE_STATE* AFXAPI AfxModuleStateFromAddress(const void* pAddress) {
  HMODULE h = ModuleOf(pAddress);
  HMODULE program = ::GetModuleHandle(nullptr);
  // An address outside the loaded modules, such as one on the heap, is given the program's record.
  if (!h) h = program;
  std::lock_guard<std::mutex> lock(S().lock);
  auto& slot = S().byModule[h];
  // The first request for a module fills its slot. Later ones find the same record, whichever
  // address inside the module they pass.
  if (!slot) {
    slot = std::make_unique<AFX_MODULE_STATE>();
    slot->m_hCurrentInstanceHandle = h;
    slot->m_hCurrentResourceHandle = h;
    // ActiveDllState tests this flag to tell a shared object from the program.
    slot->m_bDLL = h != program;
  }
  return slot.get();
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() {
  // The lambda runs once and later calls skip the map lock. It uses the same slot as
  // AfxModuleStateFromAddress, so both give the same record for the program, whichever runs first.
  static AFX_MODULE_STATE* s = [] {
    HMODULE program = ::GetModuleHandle(nullptr);
    std::lock_guard<std::mutex> lock(S().lock);
    auto& slot = S().byModule[program];
    if (!slot) {
      slot = std::make_unique<AFX_MODULE_STATE>();
      slot->m_hCurrentInstanceHandle = program;
      slot->m_hCurrentResourceHandle = program;
    }
    return slot.get();
  }();
  return s;
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() { return t_pState ? t_pState : AfxGetAppModuleState(); }

AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState) {
  // This is the state in effect, not the raw pointer: on a thread that had none, the caller gets
  // the program's record. Setting that back later reads the same through AfxGetModuleState.
  AFX_MODULE_STATE* prev = AfxGetModuleState();
  t_pState = pNewState;
  return prev;
}

namespace nv::mfc {
// This and the accessors below answer for a shared object only. Null or false means that no shared
// object's state is active on the thread.
HINSTANCE ModuleInstance() {
  AFX_MODULE_STATE* s = ActiveDllState();
  return s ? s->m_hCurrentInstanceHandle : nullptr;
}
HINSTANCE ModuleResource() {
  AFX_MODULE_STATE* s = ActiveDllState();
  return s ? s->m_hCurrentResourceHandle : nullptr;
}
bool SetModuleResource(HINSTANCE h) {
  AFX_MODULE_STATE* s = ActiveDllState();
  if (!s) return false;
  s->m_hCurrentResourceHandle = h;
  return true;
}
CWinApp* ModuleApp() {
  AFX_MODULE_STATE* s = ActiveDllState();
  return s ? s->m_pCurrentWinApp : nullptr;
}
AFX_MODULE_STATE* DllModuleState() { return ActiveDllState(); }
// A null state makes the scope do nothing at either end, which m_switched remembers. Nested scopes
// must end in reverse order, as locals do, or the wrong state is put back.
ModuleStateScope::ModuleStateScope(AFX_MODULE_STATE* p) : m_prev(nullptr), m_switched(p != nullptr) {
  if (m_switched) m_prev = AfxSetModuleState(p);
}
ModuleStateScope::~ModuleStateScope() {
  if (m_switched) AfxSetModuleState(m_prev);
}
}  // namespace nv::mfc

// ------------------------------------------------------------ counts

namespace {
// Starts as true, so releasing the last lock does not close the program until
// AfxOleSetUserCtrl(FALSE) has been called.
std::atomic<bool> g_userCtrl{true};
}  // namespace

void AFXAPI AfxOleLockApp() { ++AfxGetModuleState()->m_nLockCount; }
void AFXAPI AfxOleUnlockApp() {
  // Only the call that takes the count from 1 to 0 can end the program, and only when
  // AfxOleCanExitApp agrees.
  if (--AfxGetModuleState()->m_nLockCount == 0 && AfxOleCanExitApp()) AfxOleOnReleaseAllObjects();
}
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { g_userCtrl = bUserCtrl != FALSE; }
BOOL AFXAPI AfxOleGetUserCtrl() { return g_userCtrl ? TRUE : FALSE; }

void AFXAPI AfxOleOnReleaseAllObjects() {
  if (g_userCtrl) return;  // the user ends the program by closing it
  CWinApp* app = AfxGetApp();
  if (!app) return;
  HWND main = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // The message is posted, not sent, so the release that led here can finish first. A main window
  // goes through its normal closing; without one, WM_QUIT ends the message loop of the
  // application's thread.
  if (main && ::IsWindow(main))
    ::PostMessage(main, WM_CLOSE, 0, 0);
  else
    ::PostThreadMessage(app->m_nThreadID, WM_QUIT, 0, 0);
}

BOOL AFXAPI AfxOleInitModule() {
  AFX_MODULE_STATE* s = AfxGetModuleState();
  if (s->m_bInitDone) return TRUE;
  // Set before InitInstance runs, so a call that comes back here from inside it returns at once
  // instead of recursing.
  s->m_bInitDone = TRUE;
  if (s->m_bDLL && s->m_pCurrentWinApp) return s->m_pCurrentWinApp->InitInstance();
  return TRUE;
}

HRESULT AFXAPI AfxDllCanUnloadNow() {
  AFX_MODULE_STATE* s = AfxGetModuleState();
  // A live object, a held class factory or an open LockServer is enough to keep the module loaded.
  if (s->m_nObjectCount.load() != 0 || s->m_nLockCount.load() != 0) return S_FALSE;
  if (s->m_bInitDone && s->m_bDLL && s->m_pCurrentWinApp) {
    // Cleared so that InitInstance runs again if the module stays loaded and is used once more.
    s->m_bInitDone = FALSE;
    s->m_pCurrentWinApp->ExitInstance();
  }
  return S_OK;
}

HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // A class request may be the first call into a module, so its InitInstance has to run before the
  // search.
  AfxOleInitModule();
  AFX_MODULE_STATE* s = AfxGetModuleState();
  COleObjectFactory* found = nullptr;
  {
    // The lock covers the search alone. With two factories for one class the later in the list
    // wins, since the loop doesn't stop at the first match.
    std::lock_guard<std::mutex> lock(s->m_lock);
    for (COleObjectFactory* f : s->m_factoryList)
      if (f->GetClassID() == rclsid) found = f;
  }
  if (!found) return CLASS_E_CLASSNOTAVAILABLE;
  return found->GetInterface()->QueryInterface(riid, ppv);
}

// ------------------------------------------------------------ factories

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID, AFX_MODULE_STATE* pModuleState)
    : m_clsid(clsid),
      m_pRuntimeClass(pRuntimeClass),
      m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID),
      m_pModuleState(pModuleState ? pModuleState : AfxGetAppModuleState()) {
  // This list is how AfxDllGetClassObject and UpdateRegistryAll find the factory. It holds plain
  // pointers, so the destructor has to take the entry out again.
  std::lock_guard<std::mutex> lock(m_pModuleState->m_lock);
  m_pModuleState->m_factoryList.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
  std::lock_guard<std::mutex> lock(m_pModuleState->m_lock);
  auto& list = m_pModuleState->m_factoryList;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == this) {
      list.erase(it);
      break;
    }
  }
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
  // Without a class of its own, a factory registers a plain in-process server.
  if (!bRegister) return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
  std::string key = "CLSID\\" + GuidText(m_clsid);
  if (!WriteServerKeys(m_pModuleState->m_hCurrentInstanceHandle, key, afxRegApartmentThreading)) return FALSE;
  if (m_lpszProgID) {
    SetString(HKEY_CLASSES_ROOT, key + "\\ProgID", nullptr, m_lpszProgID);
    SetString(HKEY_CLASSES_ROOT, std::string(m_lpszProgID) + "\\CLSID", nullptr, GuidText(m_clsid));
  }
  return TRUE;
}

BOOL PASCAL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  AfxOleInitModule();
  AFX_MODULE_STATE* s = AfxGetModuleState();
  std::vector<COleObjectFactory*> list;
  {
    std::lock_guard<std::mutex> lock(s->m_lock);
    // The loop below works on a copy so that m_lock is free while it runs. The mutex is not
    // recursive, and a factory built or destroyed meanwhile needs it.
    list = s->m_factoryList;
  }
  BOOL ok = TRUE;
  for (COleObjectFactory* f : list) {
    AFX_MANAGE_STATE(f->m_pModuleState);
    // One failure doesn't stop the others from being registered or removed; it only makes the
    // result FALSE.
    if (!f->UpdateRegistry(bRegister)) ok = FALSE;
  }
  return ok;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  // A factory without a runtime class yields null, which CreateInstance reports as a failure.
  CObject* p = m_pRuntimeClass ? m_pRuntimeClass->CreateObject() : nullptr;
  return p && p->IsKindOf(RUNTIME_CLASS(CCmdTarget)) ? static_cast<CCmdTarget*>(p) : nullptr;
}

HRESULT COleObjectFactory::XClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// The factory is a static object of its module: references keep the module
// loaded (the lock count), not the object alive.
ULONG COleObjectFactory::XClassFactory::AddRef() { return static_cast<ULONG>(++m_p->m_pModuleState->m_nLockCount); }
// The number returned is the module's whole lock count, shared with LockServer and AfxOleLockApp,
// not a count for this interface.
ULONG COleObjectFactory::XClassFactory::Release() { return static_cast<ULONG>(--m_p->m_pModuleState->m_nLockCount); }

HRESULT COleObjectFactory::XClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // Has to come before the next two calls. AfxOleInitModule works on the current state, and a
  // property page built by OnCreateObject stores it and counts itself there.
  AFX_MANAGE_STATE(m_p->m_pModuleState);
  AfxOleInitModule();
  CCmdTarget* obj = m_p->OnCreateObject();
  auto* host = dynamic_cast<nv::mfc::ole::IComObjectHost*>(obj);
  // Reached both when nothing was created and when the object has no IComObjectHost. Deleting null
  // does nothing.
  if (!host) {
    delete obj;
    return E_OUTOFMEMORY;
  }
  // The control learns its class before an interface to it is handed out.
  if (auto* ctl = dynamic_cast<COleControl*>(obj)) ctl->SetClassID(m_p->m_clsid);
  // Holds the object during the query. If the query fails, this is the reference whose release
  // below ends the object.
  host->ExternalAddRef();
  HRESULT hr = host->ExternalQueryInterface(riid, ppv);
  host->ExternalRelease();  // the object goes when nobody took an interface
  return hr;
}

// Every TRUE needs a matching FALSE, or AfxDllCanUnloadNow keeps answering S_FALSE.
HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
  if (fLock) ++m_p->m_pModuleState->m_nLockCount;
  else --m_p->m_pModuleState->m_nLockCount;
  return S_OK;
}

// ------------------------------------------------------------ registration

BOOL AFXAPI AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                       UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid,
                                       WORD wVerMajor, WORD wVerMinor) {
  const std::string key = "CLSID\\" + GuidText(clsid);
  const std::string name = TypeName(hInstance, idTypeName);
  const std::string path = ModulePath(hInstance);
  // The chain stops at the first failure and leaves the keys already written; a later registration
  // writes over them. MiscStatus holds "0" as the general value, and its subkey 1, the content
  // aspect, holds dwMiscStatus in decimal. Version 1 and 0 become "1.0".
  bool ok = SetString(HKEY_CLASSES_ROOT, key, nullptr, name) && WriteServerKeys(hInstance, key, nRegFlags) &&
            MakeKey(HKEY_CLASSES_ROOT, key + "\\Control") &&
            SetString(HKEY_CLASSES_ROOT, key + "\\ToolboxBitmap32", nullptr, path + ", " + std::to_string(idBitmap)) &&
            SetString(HKEY_CLASSES_ROOT, key + "\\MiscStatus", nullptr, "0") &&
            SetString(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", nullptr, std::to_string(dwMiscStatus)) &&
            SetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", nullptr, GuidText(tlid)) &&
            SetString(HKEY_CLASSES_ROOT, key + "\\Version", nullptr,
                      std::to_string(wVerMajor) + "." + std::to_string(wVerMinor));
  if (ok && (nRegFlags & afxRegInsertable)) ok = MakeKey(HKEY_CLASSES_ROOT, key + "\\Insertable");
  // A null or empty ProgID is skipped. Otherwise class and name point at each other, and
  // AfxOleUnregisterClass uses the link from name to class to see whether the name still belongs
  // to it.
  if (ok && pszProgID && *pszProgID) {
    ok = SetString(HKEY_CLASSES_ROOT, key + "\\ProgID", nullptr, pszProgID) &&
         SetString(HKEY_CLASSES_ROOT, pszProgID, nullptr, name) &&
         SetString(HKEY_CLASSES_ROOT, std::string(pszProgID) + "\\CLSID", nullptr, GuidText(clsid));
    if (ok && (nRegFlags & afxRegInsertable)) ok = MakeKey(HKEY_CLASSES_ROOT, std::string(pszProgID) + "\\Insertable");
  }
  return ok ? TRUE : FALSE;
}

// A page needs no ProgID or Control key here: OleCreatePropertyFrame creates it by its class id.
BOOL AFXAPI AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName, int nRegFlags) {
  const std::string key = "CLSID\\" + GuidText(clsid);
  return SetString(HKEY_CLASSES_ROOT, key, nullptr, TypeName(hInstance, idTypeName)) &&
         WriteServerKeys(hInstance, key, nRegFlags);
}

BOOL AFXAPI AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID) {
  const std::string clsidText = GuidText(clsid);
  const std::string key = "CLSID\\" + clsidText;
  // Taken from the current module, so the state of the module that registered the class has to be
  // active, as UpdateRegistryAll arranges.
  const std::string mine = ModulePath(AfxGetInstanceHandle());
  std::string server;
  // Stays true when no server path can be read, so a ProgID left behind by the class can still be
  // removed.
  bool classGone = true;
  if (GetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, server)) {
    // Another module may have taken the class over since: its key stays.
    if (server != mine) {
      classGone = false;
    } else {
      LSTATUS rc = ::RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
      // A key that is already gone counts as removed.
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return FALSE;
    }
  }
  if (classGone && pszProgID && *pszProgID) {
    std::string named;
    // The name is deleted only while it still points at this class. Both sides come from GuidText
    // in the same format, so comparing text is enough.
    if (GetString(HKEY_CLASSES_ROOT, std::string(pszProgID) + "\\CLSID", nullptr, named) && named == clsidText)
      ::RegDeleteTree(HKEY_CLASSES_ROOT, pszProgID);
  }
  return TRUE;
}

BOOL AFXAPI AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName, LPCSTR) {
  // Without a file name the library is looked for in the module's own file.
  std::string path = pszFileName ? pszFileName : ModulePath(hInstance);
  return SUCCEEDED(nv::com::RegisterModuleTypeLib(&tlid, path, TRUE));
}

BOOL AFXAPI AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid) {
  // Version 0.0 is taken as "none given": the current module's file then identifies the library
  // and lcid is not used.
  if (wVerMajor == 0 && wVerMinor == 0)
    return SUCCEEDED(nv::com::RegisterModuleTypeLib(&tlid, ModulePath(AfxGetInstanceHandle()), FALSE));
  return SUCCEEDED(UnRegisterTypeLib(tlid, wVerMajor, wVerMinor, lcid, SYS_WIN32));
}

// ------------------------------------------------------------ the module object

COleControlModule::COleControlModule() : m_pModuleState(AfxModuleStateFromAddress(this)) {
  // The object's own address selects the state, so a static module object finds the record of the
  // library it lives in. One on the heap would get the program's.
  m_pModuleState->m_pCurrentWinApp = this;
  m_hInstance = m_pModuleState->m_hCurrentInstanceHandle;
}

COleControlModule::~COleControlModule() {
  // Leaves the pointer alone when a module object built later has replaced this one.
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
}

BOOL COleControlModule::InitInstance() { return TRUE; }
int COleControlModule::ExitInstance() { return 0; }
