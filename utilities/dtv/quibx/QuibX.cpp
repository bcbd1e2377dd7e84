// QuibX: the packet control with tagged framing, its property page, its type
// tables and the module's entry points.
#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>
#include <mfc/olepage.h>

#include <ControlIds.h>
#include <DravelTypeInfo.h>
#include <TransportCategory.h>

#include "dravel_support/ControlModuleEntryPoints.h"
#include "dravel_support/PacketControl.h"
#include "dravel_support/TaggedCollector.h"
#include "resource.h"

namespace {

// ---------------------------------------------------------------- type tables

const nv::com::MemberDesc kControlMembers[] = {
    NV_DISP_PROPGET(PACKETCTL_DISPID_INFO, "Info", VT_BSTR),
    NV_DISP_PROPPUT(PACKETCTL_DISPID_INFO, "Info", VT_BSTR),
    NV_DISP_PROPGET(PACKETCTL_DISPID_CONNECT, "Connect", VT_BSTR),
    NV_DISP_PROPPUT(PACKETCTL_DISPID_CONNECT, "Connect", VT_BSTR),
    NV_DISP_METHOD(QUIBX_DISPID_BROWSE, "Browse", "strDefaultConnecInfo", VT_BSTR, VT_BSTR),
    NV_DISP_METHOD(QUIBX_DISPID_WRITE, "Write", "Data", VT_I4, VT_VARIANT),
    NV_DISP_METHOD(QUIBX_DISPID_CHANGESETTINGS, "ChangeSettings", "strSettings", VT_I2, VT_BSTR),
    NV_DISP_METHOD(QUIBX_DISPID_SETUPDIALOG, "SetupDialog", "hParentWindow", VT_EMPTY, VT_I4),
    NV_DISP_METHOD(QUIBX_DISPID_REQUESTPACKET, "RequestPacket", "nFormat", VT_I2, VT_I2),
    NV_DISP_METHOD(QUIBX_DISPID_CLEARPACKETS, "ClearPackets", "", VT_I2),
};
// Each row must agree with the event map and the firing calls further down in id, name, argument
// order and types. OnPacket, for example, lists four names and the types I2, I2, I2, VARIANT, the
// same sequence as its VTS_ string.
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(PACKETCTL_EVENTID_ONDATA, "OnData", "Data", VT_EMPTY, VT_VARIANT),
    NV_DISP_METHOD(PACKETCTL_EVENTID_ONRESET, "OnReset", "", VT_EMPTY),
    NV_DISP_METHOD(QUIBX_EVENTID_ONCONNECTCHANGED, "OnConnectChanged", "strConnectInfo", VT_EMPTY, VT_BSTR),
    NV_DISP_METHOD(QUIBX_EVENTID_ONPACKET, "OnPacket", "nType,nTag,nLength,varData", VT_EMPTY, VT_I2, VT_I2, VT_I2,
                   VT_VARIANT),
};
// The member count is computed from the table, so a new row needs no second edit here.
const nv::com::InterfaceDesc kControlIface = {&DIID__DQuibX, "_DQuibX", "Dispatch interface for QuibX Control",
                                              TKIND_DISPATCH, TYPEFLAG_FHIDDEN, kControlMembers,
                                              sizeof kControlMembers / sizeof kControlMembers[0]};
const nv::com::InterfaceDesc kEventIface = {&DIID__DQuibXEvents, "_DQuibXEvents", "Event interface for QuibX Control",
                                            TKIND_DISPATCH, 0, kEventMembers,
                                            sizeof kEventMembers / sizeof kEventMembers[0]};
// The length of this list is written by hand as the 3 in kLib; an interface added here stays out
// of the library until that number is raised too.
const nv::com::InterfaceDesc* const kIfaces[] = {&kControlIface, &kEventIface, &dravel::kIDravelManagerEventsDesc};
// One default for each direction: the first entry is the interface a container calls, the FSOURCE
// one is the interface the control calls back on. Both ids must stay the ones the control's
// constructor gives to InitializeIIDs.
const nv::com::CoClassEntry kCoEntries[] = {{&DIID__DQuibX, IMPLTYPEFLAG_FDEFAULT},
                                            {&DIID__DQuibXEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const nv::com::CoClassDesc kCoClass = {&CLSID_QuibXCtrl, "QuibX", "QuibX Control",
                                       TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kCoEntries, 2};
// Version 1.0 is repeated in IMPLEMENT_OLETYPELIB and in the control's registration below; all
// three must change together, or the control looks for a library version that is not registered.
const nv::com::TypeLibDesc kLib = {&LIBID_QUIBXLib, "QUIBXLib", "QuibX ActiveX Control module", "QuibX.hlp", 1, 0, 0, 0,
                                   kIfaces, 3, &kCoClass, 1};
nv::com::TypeLibRegistration g_lib(kLib);

}  // namespace

// ---------------------------------------------------------------- the module objects

// The ATL module counts the event sinks that are alive, and registers the
// type library under the module's file.
BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()
static CComModule _Module;

// Ties the ATL module's lifetime to the MFC module's, so that both kinds of code in this binary
// share one start and one end.
class CQuibXModule : public COleControlModule {
 public:
  BOOL InitInstance() override {
    BOOL ok = COleControlModule::InitInstance();
    // Runs whatever the base class returned; only the base's result reaches the caller.
    _Module.Init(ObjectMap, AfxGetInstanceHandle(), &LIBID_QUIBXLib);
    return ok;
  }
  int ExitInstance() override {
    // The reverse of the start order: the ATL module ends while the MFC module is still up.
    _Module.Term();
    return COleControlModule::ExitInstance();
  }
};

// MFC needs one module object, and constructing this global is what makes it known before
// InitInstance runs.
CQuibXModule theApp;

// ---------------------------------------------------------------- the page

class CQuibXPropPage : public COlePropertyPage {
  DECLARE_DYNCREATE(CQuibXPropPage)
  DECLARE_OLECREATE_EX(CQuibXPropPage)

 public:
  // The page has no data exchange of its own: it shows its dialog template and sets no property of
  // the control.
  CQuibXPropPage() : COlePropertyPage(IDD_PROPPAGE_QUIBX, IDS_QUIBX_PPG_CAPTION) {}
};

// The extra macro level is needed because the parts argument is a single macro standing for a
// comma-separated class id. It is expanded here first, so IMPLEMENT_OLECREATE_EX then sees
// separate arguments; used directly, it would count as one.
#define QUIBX_OLECREATE_EX(class_name, progid, parts) IMPLEMENT_OLECREATE_EX(class_name, progid, parts)

IMPLEMENT_DYNCREATE(CQuibXPropPage, COlePropertyPage)
QUIBX_OLECREATE_EX(CQuibXPropPage, QUIBX_PAGE_PROGID, QUIBX_CLSID_QuibXPropPage_PARTS)

BOOL CQuibXPropPage::CQuibXPropPageFactory::UpdateRegistry(BOOL bRegister) {
  if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_QUIBX_PPG);
  // A page is registered without a program id, hence the null here; the control's factory below
  // passes its own.
  return AfxOleUnregisterClass(m_clsid, nullptr);
}

// ---------------------------------------------------------------- the control

class CQuibXCtrl : public dravel_support::CPacketControl<quibx::CPacketCollector> {
  DECLARE_DYNCREATE(CQuibXCtrl)
  DECLARE_OLECREATE_EX(CQuibXCtrl)
  DECLARE_OLETYPELIB(CQuibXCtrl)
  DECLARE_PROPPAGEIDS(CQuibXCtrl)
  DECLARE_OLECTLTYPE(CQuibXCtrl)

 public:
  CQuibXCtrl() {
    // These ids let MFC find the control's dispatch and event descriptions in the type library.
    InitializeIIDs(&DIID__DQuibX, &DIID__DQuibXEvents);
    // Inside a constructor this call cannot reach an override in a class derived from this one.
    OnResetState();
  }
  DISPID ConnectChangedEventId() const override { return QUIBX_EVENTID_ONCONNECTCHANGED; }

 protected:
  // The class qualifier is essential: without it this wrapper, and the next one, would call itself
  // forever. Both give the dispatch map a member of this class with the exact signature its entry
  // states.
  short RequestPacket(short nFormat) { return quibx::CPacketCollector::RequestPacket(nFormat); }
  short ClearPackets() { return quibx::CPacketCollector::ClearPackets(); }

  void OnFramedPacket(BYTE nType, BYTE nTag, SHORT nLength, std::span<const BYTE> payload) override {
    // The payload is passed ahead of the numbers, although the event carries its VARIANT last. The
    // bytes are widened without a sign, so a type of 0xFF arrives as 255 and not as -1.
    FirePacket(QUIBX_EVENTID_ONPACKET, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT), payload,
               static_cast<short>(nType), static_cast<short>(nTag), static_cast<short>(nLength));
  }

  // The event map names these typed wrappers. FireEvent reads its variable arguments by the VTS_
  // string alone, so a string that disagrees with the values after it makes it misread them, with
  // no compile error.
  void FireOnData(const VARIANT* v) { FireEvent(PACKETCTL_EVENTID_ONDATA, EVENT_PARAM(VTS_VARIANT), v); }
  void FireOnReset() { FireEvent(PACKETCTL_EVENTID_ONRESET, EVENT_PARAM(VTS_NONE)); }
  // VTS_BSTR takes a plain string here; MFC makes the BSTR for the call itself.
  void FireOnConnectChanged(LPCTSTR s) { FireEvent(QUIBX_EVENTID_ONCONNECTCHANGED, EVENT_PARAM(VTS_BSTR), s); }
  void FireOnPacket(short t, short g, short n, const VARIANT* v) {
    FireEvent(QUIBX_EVENTID_ONPACKET, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT), t, g, n, v);
  }

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};

// The run-time class and both maps name COleControl as the base, passing over the CPacketControl
// template. Inherited members such as Write or SetupDialog are therefore reachable by automation
// only through their own entries here.
IMPLEMENT_DYNCREATE(CQuibXCtrl, COleControl)

BEGIN_DISPATCH_MAP(CQuibXCtrl, COleControl)
  DISP_PROPERTY_EX_ID(CQuibXCtrl, "Info", PACKETCTL_DISPID_INFO, GetInfo, SetInfo, VT_BSTR)
  DISP_PROPERTY_EX_ID(CQuibXCtrl, "Connect", PACKETCTL_DISPID_CONNECT, GetConnect, SetConnect, VT_BSTR)
  DISP_FUNCTION_ID(CQuibXCtrl, "Browse", QUIBX_DISPID_BROWSE, Browse, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CQuibXCtrl, "Write", QUIBX_DISPID_WRITE, Write, VT_I4, VTS_VARIANT)
  DISP_FUNCTION_ID(CQuibXCtrl, "ChangeSettings", QUIBX_DISPID_CHANGESETTINGS, ChangeSettings, VT_I2, VTS_BSTR)
  DISP_FUNCTION_ID(CQuibXCtrl, "SetupDialog", QUIBX_DISPID_SETUPDIALOG, SetupDialog, VT_EMPTY, VTS_I4)
  DISP_FUNCTION_ID(CQuibXCtrl, "RequestPacket", QUIBX_DISPID_REQUESTPACKET, RequestPacket, VT_I2, VTS_I2)
  DISP_FUNCTION_ID(CQuibXCtrl, "ClearPackets", QUIBX_DISPID_CLEARPACKETS, ClearPackets, VT_I2, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CQuibXCtrl, COleControl)
  EVENT_CUSTOM_ID("OnData", PACKETCTL_EVENTID_ONDATA, FireOnData, VTS_VARIANT)
  EVENT_CUSTOM_ID("OnReset", PACKETCTL_EVENTID_ONRESET, FireOnReset, VTS_NONE)
  EVENT_CUSTOM_ID("OnConnectChanged", QUIBX_EVENTID_ONCONNECTCHANGED, FireOnConnectChanged, VTS_BSTR)
  EVENT_CUSTOM_ID("OnPacket", QUIBX_EVENTID_ONPACKET, FireOnPacket, VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT)
END_EVENT_MAP()

BEGIN_PROPPAGEIDS(CQuibXCtrl, 1)
  PROPPAGEID(CLSID_QuibXPropPage)
END_PROPPAGEIDS(CQuibXCtrl)

QUIBX_OLECREATE_EX(CQuibXCtrl, QUIBX_PROGID, QUIBX_CLSID_QuibXCtrl_PARTS)
IMPLEMENT_OLETYPELIB(CQuibXCtrl, LIBID_QUIBXLib, 1, 0)
IMPLEMENT_OLECTLTYPE(CQuibXCtrl, IDS_QUIBX, PACKETCTL_OLEMISC)

BOOL CQuibXCtrl::CQuibXCtrlFactory::UpdateRegistry(BOOL bRegister) {
  // PACKETCTL_OLEMISC is also given to IMPLEMENT_OLECTLTYPE, so the status bits in the registry
  // equal those the running control reports.
  if (bRegister)
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_QUIBX, IDB_QUIBX,
                                      afxRegInsertable | afxRegApartmentThreading, PACKETCTL_OLEMISC,
                                      CQuibXCtrl::GetTypeLibID(), 1, 0);
  return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// ---------------------------------------------------------------- entry points

DRAVEL_CONTROL_MODULE_ENTRY_POINTS(LIBID_QUIBXLib)
