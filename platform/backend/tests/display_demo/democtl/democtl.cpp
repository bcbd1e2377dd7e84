// The demo's own control module: one control, the greeter, that answers each
// call of its Greet method with a Greeted event carrying the greeting. The
// demo's control dialog hosts it, registering the module first as a setup
// would. The control paints its last greeting, so a look at the screen shows
// the event went round.
#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>

#include "democtl.h"

namespace {

// These tables feed the type library, while calls are carried out through the dispatch map further
// down. Ids, names and types have to agree in both, so a change to a member is made in two places.
// Count takes two entries under one id, one to read and one to write.
const nv::com::MemberDesc kGreeterMembers[] = {
    NV_DISP_PROPGET(DISPID_GREETER_COUNT, "Count", VT_I4),
    NV_DISP_PROPPUT(DISPID_GREETER_COUNT, "Count", VT_I4),
    NV_DISP_METHOD(DISPID_GREETER_GREET, "Greet", "name", VT_EMPTY, VT_BSTR),
};
// This id is 1, as is Count's. The two do not clash because ids are only looked up within their
// own interface.
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(EVENTID_GREETER_GREETED, "Greeted", "text", VT_EMPTY, VT_BSTR),
};
const nv::com::InterfaceDesc kGreeterIface = {&DIID_DNvDemoGreeter, "_DNvDemoGreeter", nullptr, TKIND_DISPATCH, 0,
                                              kGreeterMembers, sizeof kGreeterMembers / sizeof kGreeterMembers[0]};
const nv::com::InterfaceDesc kEventIface = {&DIID_DNvDemoGreeterEvents, "_DNvDemoGreeterEvents", nullptr,
                                            TKIND_DISPATCH, 0, kEventMembers,
                                            sizeof kEventMembers / sizeof kEventMembers[0]};
const nv::com::InterfaceDesc* const kIfaces[] = {&kGreeterIface, &kEventIface};
// Both entries are defaults, but in different directions: the first is the interface clients call,
// the second, marked as a source, is the one the control calls out on.
const nv::com::CoClassEntry kCoEntries[] = {
    {&DIID_DNvDemoGreeter, IMPLTYPEFLAG_FDEFAULT},
    {&DIID_DNvDemoGreeterEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const nv::com::CoClassDesc kCoClass = {&CLSID_NvDemoGreeter, "NvDemoGreeter", nullptr,
                                       TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kCoEntries, 2};
// The 2 and the final 1 are the lengths of kIfaces and of the single class, written by hand, so
// adding an interface means raising the count too.
const nv::com::TypeLibDesc kLib = {&LIBID_NvDemoCtlLib, "NvDemoCtlLib", nullptr, nullptr, 1, 0, 0, 0,
                                   kIfaces, 2, &kCoClass, 1};
nv::com::TypeLibRegistration g_lib(kLib);

// Activate when visible, inside-out, can't link, recompose on resize: the
// usual status of a control.
constexpr DWORD kGreeterMisc = 132241;

}  // namespace

class CDemoCtlModule : public COleControlModule {};

CDemoCtlModule theApp;

class CNvDemoGreeter : public COleControl {
  DECLARE_DYNCREATE(CNvDemoGreeter)
  DECLARE_OLECREATE_EX(CNvDemoGreeter)
  DECLARE_OLETYPELIB(CNvDemoGreeter)
  DECLARE_OLECTLTYPE(CNvDemoGreeter)

 public:
  CNvDemoGreeter() {
    InitializeIIDs(&DIID_DNvDemoGreeter, &DIID_DNvDemoGreeterEvents);
    // Runs DoPropExchange with defaults, so Count starts at 0 by the same path that loads it.
    OnResetState();
  }

  void DoPropExchange(CPropExchange* pPX) override {
    DWORD loaded = 0;
    // The high word is the major version, so this is 1.0. It comes first because the version
    // precedes the properties in saved data.
    pPX->ExchangeVersion(loaded, MAKELONG(0, 1), TRUE);
    // Only the count is persisted; a reloaded control shows the placeholder text until the next
    // Greet.
    PX_Long(pPX, "Count", m_count, 0);
  }

  void OnDraw(CDC* pDC, const CRect& rcBounds, const CRect&) override {
    pDC->FillSolidRect(&rcBounds, RGB(255, 255, 224));
    CBrush frame(RGB(0, 0, 128));
    pDC->FrameRect(&rcBounds, &frame);
    CRect text = rcBounds;
    text.DeflateRect(4, 2);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 128));
    pDC->DrawText(m_last.IsEmpty() ? CString("(no greeting yet)") : m_last, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }

 protected:
  long GetCount() { return m_count; }
  // The painted text keeps the number it was made with. After SetCount(5) the next Greet("Ann")
  // gives "Hello, Ann (6)".
  void SetCount(long n) {
    m_count = n;
    SetModifiedFlag();
  }
  // Counts first, so the first greeting carries 1, and stores the text before firing, so handlers
  // and the next paint see the same greeting.
  void Greet(LPCTSTR name) {
    ++m_count;
    m_last.Format("Hello, %s (%ld)", name, m_count);
    InvalidateControl();
    FireGreeted(m_last);
  }
  // FireEvent takes variable arguments, so the compiler cannot check them against VTS_BSTR; keep
  // the two in step.
  void FireGreeted(LPCTSTR text) { FireEvent(EVENTID_GREETER_GREETED, EVENT_PARAM(VTS_BSTR), text); }

  long m_count = 0;
  CString m_last;

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};

IMPLEMENT_DYNCREATE(CNvDemoGreeter, COleControl)

BEGIN_DISPATCH_MAP(CNvDemoGreeter, COleControl)
  DISP_PROPERTY_EX_ID(CNvDemoGreeter, "Count", DISPID_GREETER_COUNT, GetCount, SetCount, VT_I4)
  DISP_FUNCTION_ID(CNvDemoGreeter, "Greet", DISPID_GREETER_GREET, Greet, VT_EMPTY, VTS_BSTR)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CNvDemoGreeter, COleControl)
  EVENT_CUSTOM_ID("Greeted", EVENTID_GREETER_GREETED, FireGreeted, VTS_BSTR)
END_EVENT_MAP()

IMPLEMENT_OLECREATE_EX(CNvDemoGreeter, NVDEMOGREETER_PROGID, 0xE30F9009, 0x380D, 0x46D7, 0x85, 0xE4, 0x7B, 0x61, 0x46,
                       0xF8, 0x14, 0x18)
IMPLEMENT_OLETYPELIB(CNvDemoGreeter, LIBID_NvDemoCtlLib, 1, 0)
IMPLEMENT_OLECTLTYPE(CNvDemoGreeter, IDS_GREETER, kGreeterMisc)

BOOL CNvDemoGreeter::CNvDemoGreeterFactory::UpdateRegistry(BOOL bRegister) {
  // Reached through UpdateRegistryAll, with the flag choosing between adding and removing the
  // entries.
  if (bRegister)
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_GREETER, IDB_GREETER,
                                      afxRegInsertable | afxRegApartmentThreading, kGreeterMisc,
                                      CNvDemoGreeter::GetTypeLibID(), 1, 0);
  return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // Must come first: it makes this module's state current, instead of the host's, until the
  // function returns.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}

STDAPI DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The type library goes first; if it fails, no class is registered.
  if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_NvDemoCtlLib)) return SELFREG_E_TYPELIB;
  return COleObjectFactoryEx::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!AfxOleUnregisterTypeLib(LIBID_NvDemoCtlLib, 1, 0)) return SELFREG_E_TYPELIB;
  return COleObjectFactoryEx::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}
