// Module state, class factories and registration of control modules.
//
// Each program and each shared object has a module state of its own: its
// instance and resource handles, its application object, its factories and
// its object and lock counts. A thread runs in one module's state at a
// time; AFX_MANAGE_STATE switches for a scope. AfxGetResourceHandle and the
// loaders that use it read the current state, so a string or a dialog of a
// shared object loads from it while its code runs, and the program's own
// ids keep theirs.
//
// AfxGetStaticModuleState is defined in every translation unit that
// includes this header (internal linkage): the address of its own static
// anchor tells which module the calling code belongs to, so each program
// and shared object finds its state without a registration step.
#pragma once

#include <mfc/app.h>
#include <mfc/olectl.h>

#include <atomic>
#include <mutex>
#include <vector>

class COleObjectFactory;

struct NVAPI AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  CWinApp* m_pCurrentWinApp = nullptr;
  BOOL m_bDLL = FALSE;
  LPCSTR m_lpszCurrentAppName = nullptr;
  std::mutex m_lock;
  std::vector<COleObjectFactory*> m_factoryList;
  std::atomic<LONG> m_nObjectCount{0};
  std::atomic<LONG> m_nLockCount{0};
  // The module's application object has run InitInstance (and not yet ExitInstance).
  BOOL m_bInitDone = FALSE;
};

// The state of the module holding pAddress (made on first use).
NVAPI AFX_MODULE_STATE* AFXAPI AfxModuleStateFromAddress(const void* pAddress);
// The state the calling thread runs in (the program's when none was set).
NVAPI AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// The program's own state.
NVAPI AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// Sets the thread's state; returns the previous one.
NVAPI AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// The state of the module this code is compiled into.
static inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static const char anchor = 0;
  static AFX_MODULE_STATE* const state = AfxModuleStateFromAddress(&anchor);
  return state;
}

class NVAPI AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState) : m_pPrevState(AfxSetModuleState(pNewState)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevState); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

// ---------------------------------------------------------------- counts

// Locks of the application by its objects: while one is held the program does
// not end when its main window closes. The last unlock ends a program the user
// no longer controls (AfxOleOnReleaseAllObjects).
NVAPI void AFXAPI AfxOleLockApp();
NVAPI void AFXAPI AfxOleUnlockApp();
// Whether the user started and runs the program (TRUE until the main window is
// closed while objects keep it, or the program was started for its objects).
NVAPI void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
NVAPI BOOL AFXAPI AfxOleGetUserCtrl();
// The last object or lock went: a program out of the user's control closes its
// main window, or ends when it has none. Safe from any thread.
NVAPI void AFXAPI AfxOleOnReleaseAllObjects();
// Objects and locks of the current module; S_OK when both are zero. The
// module's application object runs ExitInstance when the answer is yes.
NVAPI HRESULT AFXAPI AfxDllCanUnloadNow();
// The factory of the current module for rclsid.
NVAPI HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
// Runs the current module's InitInstance once (done by the entry points).
NVAPI BOOL AFXAPI AfxOleInitModule();

// ---------------------------------------------------------------- factories

class NVAPI COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)
 public:
  // Made as a static object of the module that serves the class; pModuleState
  // is that module's (the macros pass it).
  COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID,
                    AFX_MODULE_STATE* pModuleState);
  ~COleObjectFactory() override;

  REFCLSID GetClassID() const { return m_clsid; }
  LPCSTR GetProgID() const { return m_lpszProgID; }
  // Writes (TRUE) or removes (FALSE) the class's keys.
  virtual BOOL UpdateRegistry(BOOL bRegister);
  // Every factory of the current module.
  static BOOL PASCAL UpdateRegistryAll(BOOL bRegister);
  // Makes an object of the class, in the factory's module state.
  virtual CCmdTarget* OnCreateObject();

  IClassFactory* GetInterface() { return &m_xClassFactory; }
  AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }

  const CLSID& m_clsid;
  CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCSTR m_lpszProgID;

 private:
  class XClassFactory : public IClassFactory {
   public:
    explicit XClassFactory(COleObjectFactory* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL fLock) override;

   private:
    COleObjectFactory* m_p;
  } m_xClassFactory{this};
  AFX_MODULE_STATE* m_pModuleState;
};
typedef COleObjectFactory COleObjectFactoryEx;

#define DECLARE_OLECREATE_EX(class_name)                                                      \
 public:                                                                                      \
  class class_name##Factory : public COleObjectFactoryEx {                                    \
   public:                                                                                    \
    class_name##Factory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,    \
                        LPCSTR lpszProgID, AFX_MODULE_STATE* pState)                          \
        : COleObjectFactoryEx(clsid, pRuntimeClass, bMultiInstance, lpszProgID, pState) {}    \
    BOOL UpdateRegistry(BOOL bRegister) override;                                             \
  };                                                                                          \
  friend class class_name##Factory;                                                           \
  static class_name##Factory factory;                                                         \
  static const GUID guid;

#define IMPLEMENT_OLECREATE_EX(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                    \
  class_name::class_name##Factory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), \
                                                      FALSE, external_name, AfxGetStaticModuleState());

// The type library of a control class (its libid and version).
#define DECLARE_OLETYPELIB(class_name)  \
 public:                                \
  static const GUID& GetTypeLibID();    \
  static WORD GetTypeLibMajor();        \
  static WORD GetTypeLibMinor();

#define IMPLEMENT_OLETYPELIB(class_name, tlid, wVerMajor, wVerMinor) \
  const GUID& class_name::GetTypeLibID() { return (tlid); }          \
  WORD class_name::GetTypeLibMajor() { return (wVerMajor); }         \
  WORD class_name::GetTypeLibMinor() { return (wVerMinor); }

// ---------------------------------------------------------------- registration

// AfxOleRegisterControlClass flags.
#define afxRegDefault 0x0000
#define afxRegInsertable 0x0001
#define afxRegApartmentThreading 0x0002
#define afxRegFreeThreading 0x0004

// Writes CLSID\{clsid} (type name from string idTypeName of hInstance,
// InprocServer32 with ThreadingModel, ProgID, Control, Insertable,
// ToolboxBitmap32, MiscStatus, TypeLib, Version) and the ProgID's keys.
NVAPI BOOL AFXAPI AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                             UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid,
                                             WORD wVerMajor, WORD wVerMinor);
NVAPI BOOL AFXAPI AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName,
                                                  int nRegFlags = afxRegApartmentThreading);
// Removes the class's key, and the ProgID's when it names the class, but
// only when the class's server entry names the current module: a class key
// that another module registered stays.
NVAPI BOOL AFXAPI AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID);
// The type library is the table the module registered in the process.
NVAPI BOOL AFXAPI AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName = nullptr,
                                        LPCSTR pszHelpDir = nullptr);
NVAPI BOOL AFXAPI AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor = 0, WORD wVerMinor = 0, LCID lcid = 0);

// ---------------------------------------------------------------- the module object

// The application object of a control module: one per shared object.
// InitInstance runs before the module's first object or registration,
// ExitInstance when the module agrees to be unloaded.
class NVAPI COleControlModule : public CWinApp {
  DECLARE_DYNAMIC(COleControlModule)
 public:
  // Defined once as a static object of the module: its address names the module.
  COleControlModule();
  ~COleControlModule() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  AFX_MODULE_STATE* m_pModuleState;
};
