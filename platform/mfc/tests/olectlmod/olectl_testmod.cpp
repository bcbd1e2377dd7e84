// A control module as the suite's controls are built: a module object, one
// control with two properties, three methods and three events, one property
// page, its type table and its registration. The tests load it by path.
#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>
#include <mfc/olepage.h>

#include <string>
#include <thread>

#include "olectl_testmod.h"

namespace {

// ---------------------------------------------------------------- type table

const nv::com::MemberDesc kControlMembers[] = {
    NV_DISP_PROPGET(DISPID_TESTCTL_CAPTION, "Caption", VT_BSTR),
    NV_DISP_PROPPUT(DISPID_TESTCTL_CAPTION, "Caption", VT_BSTR),
    NV_DISP_PROPGET(DISPID_TESTCTL_LEVEL, "Level", VT_I2),
    NV_DISP_PROPPUT(DISPID_TESTCTL_LEVEL, "Level", VT_I2),
    NV_DISP_METHOD(DISPID_TESTCTL_ADD, "Add", "a,b", VT_I4, VT_I2, VT_I4),
    NV_DISP_METHOD(DISPID_TESTCTL_DESCRIBE, "Describe", "value", VT_BSTR, VT_VARIANT),
    NV_DISP_METHOD(DISPID_TESTCTL_RUN, "Run", "mode", VT_EMPTY, VT_I2),
};
// Event ids start again at 1, so Done shares its number with Caption. That is no clash, because
// events belong to an interface of their own.
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(EVENTID_TESTCTL_DONE, "Done", "text", VT_EMPTY, VT_BSTR),
    NV_DISP_METHOD(EVENTID_TESTCTL_DATA, "Data", "kind,bytes", VT_EMPTY, VT_I2, VT_VARIANT),
    NV_DISP_METHOD(EVENTID_TESTCTL_COUNT, "Count", "n", VT_EMPTY, VT_I4),
};
// The member count comes from the array itself, so a row added to the table is picked up without
// another edit.
const nv::com::InterfaceDesc kControlIface = {&DIID_DNvTestCtl, "_DNvTestCtl", nullptr, TKIND_DISPATCH, 0,
                                              kControlMembers, sizeof kControlMembers / sizeof kControlMembers[0]};
const nv::com::InterfaceDesc kEventIface = {&DIID_DNvTestCtlEvents, "_DNvTestCtlEvents", nullptr, TKIND_DISPATCH,
                                            0, kEventMembers, sizeof kEventMembers / sizeof kEventMembers[0]};
const nv::com::InterfaceDesc* const kIfaces[] = {&kControlIface, &kEventIface};
// Both entries are defaults, one for incoming calls and one, marked as source, for events. A
// container uses the source entry to find the interface it must implement to receive them.
const nv::com::CoClassEntry kCoEntries[] = {{&DIID_DNvTestCtl, IMPLTYPEFLAG_FDEFAULT},
                                            {&DIID_DNvTestCtlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// The trailing 2 is the length of kCoEntries written by hand, so it has to change along with that
// array.
const nv::com::CoClassDesc kCoClass = {&CLSID_NvTestCtl, "NvTestCtl", nullptr, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                                       kCoEntries, 2};
// Version 1.0 here is repeated in IMPLEMENT_OLETYPELIB, in the control's registration and in
// DllUnregisterServer; the four must agree. The literal counts 2 and 1 cover kIfaces and the
// single class.
const nv::com::TypeLibDesc kLib = {&LIBID_NvTestCtlLib, "NvTestCtlLib", nullptr, nullptr, 1, 0, 0, 0,
                                   kIfaces, 2, &kCoClass, 1};
// Defined after kLib, so the descriptors are in place when this object is constructed while the
// module loads.
nv::com::TypeLibRegistration g_lib(kLib);

// The lookup uses the resources of the current module state. A caller on a thread that has not
// switched to this module would search elsewhere. A string that is not found comes back empty.
CString ModuleString(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Converts by length, not up to a terminator, so embedded nulls survive. The returned BSTR is
// newly allocated and belongs to the caller; an empty string gives an allocated empty BSTR.
BSTR ToBstr(const CString& s) {
  std::u16string w = nv::com::Utf8ToUtf16(std::string_view(s.GetString(), static_cast<size_t>(s.GetLength())));
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

}  // namespace

// ---------------------------------------------------------------- the module object

class CTestCtlModule : public COleControlModule {
 public:
  // Counts before calling the base class, so a start that the base class refuses is counted too.
  BOOL InitInstance() override {
    ++m_nInits;
    return COleControlModule::InitInstance();
  }
  int ExitInstance() override {
    ++m_nExits;
    return COleControlModule::ExitInstance();
  }
  int m_nInits = 0;
  int m_nExits = 0;
};

// The framework finds the module through this one global object, and the exported counters read it
// directly.
CTestCtlModule theApp;

// ---------------------------------------------------------------- the module's dialog

class CModuleDialog : public CDialog {
 public:
  CModuleDialog() : CDialog(IDD_MODULE_DIALOG) {}
  LRESULT OnLoadText(WPARAM, LPARAM) {
    // Looks the string up by id when the message arrives, so the result shows which module's
    // resources are current in the dialog's message handler.
    CString s = ModuleString(IDS_MODULE_TEXT);
    SetDlgItemText(IDC_MODULE_TEXT, s);
    return s.GetLength();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CModuleDialog, CDialog)
  ON_MESSAGE(WM_TESTCTL_LOADTEXT, OnLoadText)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- the page

class CNvTestCtlPage : public COlePropertyPage {
  DECLARE_DYNCREATE(CNvTestCtlPage)
  DECLARE_OLECREATE_EX(CNvTestCtlPage)

 public:
  CNvTestCtlPage() : COlePropertyPage(IDD_PROPPAGE_TESTCTL, IDS_TESTCTL_PPG) {}
  CString m_caption;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // DDP_Text comes before DDX_Text so that, on loading, the property value is already in
    // m_caption when DDX_Text shows it in the edit item 1001.
    DDP_Text(pDX, 1001, m_caption, "Caption");
    DDX_Text(pDX, 1001, m_caption);
  }
};

// The class id spelled out in the second macro must equal CLSID_NvTestCtlPage, since the control's
// page list refers to the page by that constant.
IMPLEMENT_DYNCREATE(CNvTestCtlPage, COlePropertyPage)
IMPLEMENT_OLECREATE_EX(CNvTestCtlPage, "NvTest.TestCtlPage.1", 0x8C41D7A4, 0x2F61, 0x4B5E, 0xA0, 0xC3, 0x6E, 0x1F,
                       0x0B, 0x9D, 0x2A, 0x41)

BOOL CNvTestCtlPage::CNvTestCtlPageFactory::UpdateRegistry(BOOL bRegister) {
  // The page registers without a ProgID, which is why the removal below passes null for it.
  if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_TESTCTL_PPG);
  return AfxOleUnregisterClass(m_clsid, nullptr);
}

// ---------------------------------------------------------------- the control

class CNvTestCtl : public COleControl {
  DECLARE_DYNCREATE(CNvTestCtl)
  DECLARE_OLECREATE_EX(CNvTestCtl)
  DECLARE_OLETYPELIB(CNvTestCtl)
  DECLARE_PROPPAGEIDS(CNvTestCtl)
  DECLARE_OLECTLTYPE(CNvTestCtl)

 public:
  CNvTestCtl() {
    // Must name the same two interfaces as the type table, because the control hands out its
    // dispatch and event interfaces under these ids.
    InitializeIIDs(&DIID_DNvTestCtl, &DIID_DNvTestCtlEvents);
    // Runs DoPropExchange with an exchange that supplies defaults. Inside this constructor the
    // virtual call reaches this class's own override, and the members are already constructed, so
    // the control starts with an empty caption and level 1.
    OnResetState();
  }
  ~CNvTestCtl() override {
    // The module must not go while its thread still runs the module's code.
    if (m_worker.joinable()) {
      // The worker itself may drop the last reference when its post fails, and then this
      // destructor runs on the worker. A thread cannot join itself, so that case detaches.
      if (m_worker.get_id() == std::this_thread::get_id()) m_worker.detach();
      else m_worker.join();
    }
    delete m_pDialog;
  }

  void DoPropExchange(CPropExchange* pPX) override {
    DWORD loaded = 0;
    // MAKELONG takes the low word first, so this is major 1, minor 0. The version has to be
    // exchanged before the properties because it precedes them in the saved data. A binary stream
    // holds values by position, so the PX calls below must keep their order.
    pPX->ExchangeVersion(loaded, MAKELONG(0, 1), TRUE);
    PX_String(pPX, "Caption", m_caption, "");
    PX_Short(pPX, "Level", m_level, 1);
  }

 protected:
  BSTR GetCaption() { return ToBstr(m_caption); }
  void SetCaption(LPCTSTR s) {
    m_caption = s;
    // Marks the control as changed, so that the container knows there is something to save.
    SetModifiedFlag();
  }
  short GetLevel() { return m_level; }
  void SetLevel(short n) {
    m_level = n;
    SetModifiedFlag();
  }
  long Add(short a, long b) { return a + b; }
  // The module's string 200 and what the value is.
  BSTR Describe(const VARIANT& v) {
    CString s = ModuleString(IDS_MODULE_TEXT);
    CString what;
    // Matches only a byte array held by value. Any type that neither branch handles yields the
    // module string with nothing appended.
    if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) {
      // Bounds are inclusive, so 0 to 3 gives 3 - 0 + 1 = 4 bytes. The starting values describe an
      // empty array and give 0 if the bounds cannot be read.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      what.Format(": %ld bytes", static_cast<long>(hi - lo + 1));
    } else if (v.vt == VT_BSTR) {
      what = ": ";
      what += nv::com::ToUtf8(v.bstrVal).c_str();
    }
    return ToBstr(s + what);
  }
  void Run(short mode) {
    switch (mode) {
      case TESTCTL_RUN_EVENTS: {
        VARIANT bytes;
        VariantInit(&bytes);
        bytes.vt = VT_ARRAY | VT_UI1;
        bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
        BYTE* p = nullptr;
        SafeArrayAccessData(bytes.parray, reinterpret_cast<void**>(&p));
        for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(0xA0 + i);
        SafeArrayUnaccessData(bytes.parray);
        // The handlers run before this returns, so the array A0 A1 A2 A3 stays alive for them and
        // is freed only afterwards.
        FireData(static_cast<short>(m_level), &bytes);
        VariantClear(&bytes);
        // The long factor widens the product: level 1 sends 1000, and level 32767 sends 32767000,
        // which a short could not hold.
        FireCount(m_level * 1000L);
        FireDone(m_caption);
        break;
      }
      // An earlier worker is joined first, because assigning to a std::thread that is still
      // joinable ends the process.
      case TESTCTL_RUN_THREAD: {
        // A thread of the module: it switches to the module's state first,
        // and hands its result to the control's thread.
        if (m_worker.joinable()) m_worker.join();
        // Taken on the calling thread before the worker exists, so the control cannot be destroyed
        // before the worker has used it. Exactly one ExternalRelease pairs with it, in the posted
        // call or in the failure branch.
        ExternalAddRef();
        m_worker = std::thread([this] {
          AFX_MANAGE_STATE(AfxGetStaticModuleState());
          CString text = ModuleString(IDS_MODULE_TEXT);
          // The reference goes back with the result, so that the last
          // release happens on the control's thread, after the event.
          if (!PostToControlThread([this, text] {
                // The text was captured by value, since the worker's own string may be gone by the
                // time this runs.
                FireDone(text);
                ExternalRelease();
              }))
            ExternalRelease();
        });
        break;
      }
      case TESTCTL_RUN_DIALOG: {
        // The dialog is created on the first call and kept, so later calls report the caption of
        // the same window. Without a window the event still fires, with an empty caption.
        if (!m_pDialog) {
          m_pDialog = new CModuleDialog;
          m_pDialog->Create(IDD_MODULE_DIALOG, nullptr);
        }
        CString caption;
        if (m_pDialog->m_hWnd) m_pDialog->GetWindowText(caption);
        FireDone(caption);
        break;
      }
      // Unknown modes are ignored: no event fires and no error is returned.
      default:
        break;
    }
  }

  // FireEvent takes variable arguments, so the compiler cannot check them. The VTS list must match
  // the arguments in number, order and type, and also the row in the event map.
  void FireDone(LPCTSTR text) { FireEvent(EVENTID_TESTCTL_DONE, EVENT_PARAM(VTS_BSTR), text); }
  void FireData(short kind, const VARIANT* bytes) {
    FireEvent(EVENTID_TESTCTL_DATA, EVENT_PARAM(VTS_I2 VTS_VARIANT), kind, bytes);
  }
  void FireCount(long n) { FireEvent(EVENTID_TESTCTL_COUNT, EVENT_PARAM(VTS_I4), n); }

  CString m_caption;
  short m_level = 1;
  CModuleDialog* m_pDialog = nullptr;
  std::thread m_worker;

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};

// The maps below repeat the names, ids and types of the member tables at the top. Nothing ties
// them together at compile time; NvTestCtlCheckMaps compares the two at run time.
IMPLEMENT_DYNCREATE(CNvTestCtl, COleControl)

BEGIN_DISPATCH_MAP(CNvTestCtl, COleControl)
  DISP_PROPERTY_EX_ID(CNvTestCtl, "Caption", DISPID_TESTCTL_CAPTION, GetCaption, SetCaption, VT_BSTR)
  DISP_PROPERTY_EX_ID(CNvTestCtl, "Level", DISPID_TESTCTL_LEVEL, GetLevel, SetLevel, VT_I2)
  DISP_FUNCTION_ID(CNvTestCtl, "Add", DISPID_TESTCTL_ADD, Add, VT_I4, VTS_I2 VTS_I4)
  DISP_FUNCTION_ID(CNvTestCtl, "Describe", DISPID_TESTCTL_DESCRIBE, Describe, VT_BSTR, VTS_VARIANT)
  DISP_FUNCTION_ID(CNvTestCtl, "Run", DISPID_TESTCTL_RUN, Run, VT_EMPTY, VTS_I2)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CNvTestCtl, COleControl)
  EVENT_CUSTOM_ID("Done", EVENTID_TESTCTL_DONE, FireDone, VTS_BSTR)
  EVENT_CUSTOM_ID("Data", EVENTID_TESTCTL_DATA, FireData, VTS_I2 VTS_VARIANT)
  EVENT_CUSTOM_ID("Count", EVENTID_TESTCTL_COUNT, FireCount, VTS_I4)
END_EVENT_MAP()

BEGIN_PROPPAGEIDS(CNvTestCtl, 1)
  PROPPAGEID(CLSID_NvTestCtlPage)
END_PROPPAGEIDS(CNvTestCtl)

IMPLEMENT_OLECREATE_EX(CNvTestCtl, NVTESTCTL_PROGID, 0x8C41D7A1, 0x2F61, 0x4B5E, 0xA0, 0xC3, 0x6E, 0x1F, 0x0B, 0x9D,
                       0x2A, 0x41)
IMPLEMENT_OLETYPELIB(CNvTestCtl, LIBID_NvTestCtlLib, 1, 0)
IMPLEMENT_OLECTLTYPE(CNvTestCtl, IDS_TESTCTL, NVTESTCTL_MISC)

BOOL CNvTestCtl::CNvTestCtlFactory::UpdateRegistry(BOOL bRegister) {
  // The status bits and the type library version are the same ones given to the class macros
  // above, so what the registry says matches what the control reports.
  if (bRegister)
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_TESTCTL, IDB_TESTCTL,
                                      afxRegInsertable | afxRegApartmentThreading, NVTESTCTL_MISC,
                                      CNvTestCtl::GetTypeLibID(), 1, 0);
  return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// ---------------------------------------------------------------- entry points

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // Every entry point is called by the host under its own module state. The switch must come
  // first, so that factories and resources are looked up in this module, and it is undone on
  // return.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}

STDAPI DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The type library goes first, and a failure there returns before any class is touched. The two
  // error codes tell the caller which half failed.
  if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_NvTestCtlLib)) return SELFREG_E_TYPELIB;
  return COleObjectFactoryEx::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!AfxOleUnregisterTypeLib(LIBID_NvTestCtlLib, 1, 0)) return SELFREG_E_TYPELIB;
  return COleObjectFactoryEx::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}

// For the tests: the module object's InitInstance and ExitInstance counts,
// the map check against the table, and the window of the module's dialog.
extern "C" NVAPI int NvTestCtlInitCount() { return theApp.m_nInits; }
extern "C" NVAPI int NvTestCtlExitCount() { return theApp.m_nExits; }
extern "C" NVAPI HRESULT NvTestCtlCheckMaps(char* problem, int cchProblem) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A control built directly on the stack, without its class factory; it exists only to give the
  // check its maps.
  CNvTestCtl probe;
  CString text;
  HRESULT hr = AfxOleCheckControlTypeInfo(&probe, kLib, CLSID_NvTestCtl, &text);
  // The buffer is optional. The text is cut to fit and always terminated: with a size of 8, at
  // most 7 characters are copied and the last byte is zero.
  if (problem && cchProblem > 0) {
    strncpy(problem, text.GetString(), static_cast<size_t>(cchProblem - 1));
    problem[cchProblem - 1] = 0;
  }
  return hr;
}
