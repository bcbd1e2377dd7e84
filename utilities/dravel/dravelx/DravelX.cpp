// DravelX: the scripting packet control with class-coded framing, its
// property page, its type tables and the module's entry points. The script
// members answer as a control without a script engine does.
#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>
#include <mfc/olepage.h>

#include <ControlIds.h>
#include <DravelTypeInfo.h>
#include <TransportCategory.h>

#include "dravel_support/ClassCodedCollector.h"
#include "dravel_support/ControlModuleEntryPoints.h"
#include "dravel_support/PacketControl.h"
#include "resource.h"

namespace {

// ---------------------------------------------------------------- type tables

const nv::com::MemberDesc kControlMembers[] = {
    NV_DISP_PROPGET(PACKETCTL_DISPID_INFO, "Info", VT_BSTR),
    NV_DISP_PROPPUT(PACKETCTL_DISPID_INFO, "Info", VT_BSTR),
    NV_DISP_PROPGET(PACKETCTL_DISPID_CONNECT, "Connect", VT_BSTR),
    NV_DISP_PROPPUT(PACKETCTL_DISPID_CONNECT, "Connect", VT_BSTR),
    NV_DISP_PROPGET(DRAVELX_DISPID_SCRIPTTEXT, "ScriptText", VT_BSTR),
    NV_DISP_PROPPUT(DRAVELX_DISPID_SCRIPTTEXT, "ScriptText", VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_BROWSE, "Browse", "strDefaultConnecInfo", VT_BSTR, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_WRITE, "Write", "Data", VT_I4, VT_VARIANT),
    NV_DISP_METHOD(DRAVELX_DISPID_RUNSCRIPT, "RunScript", "", VT_I2),
    NV_DISP_METHOD(DRAVELX_DISPID_STOPSCRIPT, "StopScript", "", VT_I2),
    NV_DISP_METHOD(DRAVELX_DISPID_GETVARIABLEVALUE, "GetVariableValue", "strVariable", VT_VARIANT, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_SETVARIABLEVALUE, "SetVariableValue", "strVariable,varValue", VT_EMPTY, VT_BSTR,
                   VT_VARIANT),
    NV_DISP_METHOD(DRAVELX_DISPID_ISVARIABLEEXISTS, "IsVariableExists", "strVariable", VT_I2, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_DELETEVARIABLE, "DeleteVariable", "strVariable", VT_I2, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_CLEARLIBRARIES, "ClearLibraries", "", VT_EMPTY),
    NV_DISP_METHOD(DRAVELX_DISPID_LOADLIBRARY, "LoadLibrary", "strFileName", VT_I2, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_CHANGESETTINGS, "ChangeSettings", "strSettings", VT_I2, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_DISPID_SETUPDIALOG, "SetupDialog", "hParentWindow", VT_EMPTY, VT_I4),
    NV_DISP_METHOD(DRAVELX_DISPID_REQUESTPACKET, "RequestPacket", "nFormat", VT_I2, VT_I2),
    NV_DISP_METHOD(DRAVELX_DISPID_REQUESTPACKETEX, "RequestPacketEx", "nType,nFormat", VT_I2, VT_I2, VT_I2),
    NV_DISP_METHOD(DRAVELX_DISPID_CLEARPACKETS, "ClearPackets", "", VT_I2),
};
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(PACKETCTL_EVENTID_ONDATA, "OnData", "Data", VT_EMPTY, VT_VARIANT),
    NV_DISP_METHOD(PACKETCTL_EVENTID_ONRESET, "OnReset", "", VT_EMPTY),
    NV_DISP_METHOD(DRAVELX_EVENTID_ONSCRIPTEND, "OnScriptEnd", "bSuccess,strStateDesc", VT_EMPTY, VT_I2, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_EVENTID_ONSCRIPTCLEARED, "OnScriptCleared", "", VT_EMPTY),
    NV_DISP_METHOD(DRAVELX_EVENTID_ONCONNECTCHANGED, "OnConnectChanged", "strConnectInfo", VT_EMPTY, VT_BSTR),
    NV_DISP_METHOD(DRAVELX_EVENTID_ONPACKET, "OnPacket", "nFormat,nExtended,varData", VT_EMPTY, VT_I2, VT_I2,
                   VT_VARIANT),
    NV_DISP_METHOD(DRAVELX_EVENTID_ONPACKETEX, "OnPacketEx", "nFormat,nType,nExtended,varData", VT_EMPTY, VT_I2,
                   VT_I2, VT_I2, VT_VARIANT),
};
const nv::com::InterfaceDesc kControlIface = {&DIID__DDravelX, "_DDravelX", "Dispatch interface for DravelX Control",
                                              TKIND_DISPATCH, TYPEFLAG_FHIDDEN, kControlMembers,
                                              sizeof kControlMembers / sizeof kControlMembers[0]};
const nv::com::InterfaceDesc kEventIface = {&DIID__DDravelXEvents, "_DDravelXEvents",
                                            "Event interface for DravelX Control", TKIND_DISPATCH, 0, kEventMembers,
                                            sizeof kEventMembers / sizeof kEventMembers[0]};
const nv::com::InterfaceDesc* const kIfaces[] = {&kControlIface, &kEventIface, &dravel::kIDravelManagerEventsDesc};
const nv::com::CoClassEntry kCoEntries[] = {{&DIID__DDravelX, IMPLTYPEFLAG_FDEFAULT},
                                            {&DIID__DDravelXEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const nv::com::CoClassDesc kCoClass = {&CLSID_DravelXCtrl, "DravelX", "DravelX Control",
                                       TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kCoEntries, 2};
const nv::com::TypeLibDesc kLib = {&LIBID_DRAVELXLib, "DRAVELXLib", "DravelX ActiveX Control module", "DravelX.hlp",
                                   1, 0, 0, 0, kIfaces, 3, &kCoClass, 1};
nv::com::TypeLibRegistration g_lib(kLib);

}  // namespace

// ---------------------------------------------------------------- the module objects

BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()
static CComModule _Module;

class CDravelXModule : public COleControlModule {
 public:
  BOOL InitInstance() override {
    BOOL ok = COleControlModule::InitInstance();
    _Module.Init(ObjectMap, AfxGetInstanceHandle(), &LIBID_DRAVELXLib);
    return ok;
  }
  int ExitInstance() override {
    _Module.Term();
    return COleControlModule::ExitInstance();
  }
};

CDravelXModule theApp;

// ---------------------------------------------------------------- the page

class CDravelXPropPage : public COlePropertyPage {
  DECLARE_DYNCREATE(CDravelXPropPage)
  DECLARE_OLECREATE_EX(CDravelXPropPage)

 public:
  CDravelXPropPage() : COlePropertyPage(IDD_PROPPAGE_DRAVELX, IDS_DRAVELX_PPG_CAPTION) {}
};

#define DRAVELX_OLECREATE_EX(class_name, progid, parts) IMPLEMENT_OLECREATE_EX(class_name, progid, parts)

IMPLEMENT_DYNCREATE(CDravelXPropPage, COlePropertyPage)
DRAVELX_OLECREATE_EX(CDravelXPropPage, DRAVELX_PAGE_PROGID, DRAVELX_CLSID_DravelXPropPage_PARTS)

BOOL CDravelXPropPage::CDravelXPropPageFactory::UpdateRegistry(BOOL bRegister) {
  if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_DRAVELX_PPG);
  return AfxOleUnregisterClass(m_clsid, nullptr);
}

// ---------------------------------------------------------------- the control

class CDravelXCtrl : public dravel_support::CPacketControl<dravelx::CPacketCollector> {
  DECLARE_DYNCREATE(CDravelXCtrl)
  DECLARE_OLECREATE_EX(CDravelXCtrl)
  DECLARE_OLETYPELIB(CDravelXCtrl)
  DECLARE_PROPPAGEIDS(CDravelXCtrl)
  DECLARE_OLECTLTYPE(CDravelXCtrl)

 public:
  CDravelXCtrl() {
    InitializeIIDs(&DIID__DDravelX, &DIID__DDravelXEvents);
    OnResetState();
  }
  DISPID ConnectChangedEventId() const override { return DRAVELX_EVENTID_ONCONNECTCHANGED; }

 protected:
  BSTR GetScriptText() { return dravel_support::Utf8ToBstr(m_scriptText); }
  void SetScriptText(LPCTSTR s) {
    m_scriptText = s ? s : "";
    SetModifiedFlag();
  }
  // Without a script engine nothing runs, nothing stops and no variable exists.
  short RunScript() { return 0; }
  short StopScript() { return 0; }
  VARIANT GetVariableValue(LPCTSTR) {
    VARIANT v;
    VariantInit(&v);
    return v;
  }
  void SetVariableValue(LPCTSTR, const VARIANT&) {}
  short IsVariableExists(LPCTSTR) { return 0; }
  short DeleteVariable(LPCTSTR) { return 0; }
  void ClearLibraries() {}
  short LoadLibrary(LPCTSTR) { return 0; }

  short RequestPacket(short nFormat) { return dravelx::CPacketCollector::RequestPacket(nFormat); }
  short RequestPacketEx(short nType, short nFormat) {
    return dravelx::CPacketCollector::RequestPacketEx(nType, nFormat);
  }
  short ClearPackets() { return dravelx::CPacketCollector::ClearPackets(); }

  void OnPacket(SHORT nFormat, SHORT nExtended, std::span<const BYTE> payload) override {
    FirePacket(DRAVELX_EVENTID_ONPACKET, EVENT_PARAM(VTS_I2 VTS_I2 VTS_VARIANT), payload, static_cast<short>(nFormat),
               static_cast<short>(nExtended));
  }
  void OnPacketEx(SHORT nFormat, SHORT nType, SHORT nExtended, std::span<const BYTE> payload) override {
    FirePacket(DRAVELX_EVENTID_ONPACKETEX, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT), payload,
               static_cast<short>(nFormat), static_cast<short>(nType), static_cast<short>(nExtended));
  }

  void FireOnData(const VARIANT* v) { FireEvent(PACKETCTL_EVENTID_ONDATA, EVENT_PARAM(VTS_VARIANT), v); }
  void FireOnReset() { FireEvent(PACKETCTL_EVENTID_ONRESET, EVENT_PARAM(VTS_NONE)); }
  void FireOnScriptEnd(short ok, LPCTSTR s) {
    FireEvent(DRAVELX_EVENTID_ONSCRIPTEND, EVENT_PARAM(VTS_I2 VTS_BSTR), ok, s);
  }
  void FireOnScriptCleared() { FireEvent(DRAVELX_EVENTID_ONSCRIPTCLEARED, EVENT_PARAM(VTS_NONE)); }
  void FireOnConnectChanged(LPCTSTR s) { FireEvent(DRAVELX_EVENTID_ONCONNECTCHANGED, EVENT_PARAM(VTS_BSTR), s); }
  void FireOnPacket(short f, short e, const VARIANT* v) {
    FireEvent(DRAVELX_EVENTID_ONPACKET, EVENT_PARAM(VTS_I2 VTS_I2 VTS_VARIANT), f, e, v);
  }
  void FireOnPacketEx(short f, short t, short e, const VARIANT* v) {
    FireEvent(DRAVELX_EVENTID_ONPACKETEX, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT), f, t, e, v);
  }

  std::string m_scriptText;

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};

IMPLEMENT_DYNCREATE(CDravelXCtrl, COleControl)

BEGIN_DISPATCH_MAP(CDravelXCtrl, COleControl)
  DISP_PROPERTY_EX_ID(CDravelXCtrl, "Info", PACKETCTL_DISPID_INFO, GetInfo, SetInfo, VT_BSTR)
  DISP_PROPERTY_EX_ID(CDravelXCtrl, "Connect", PACKETCTL_DISPID_CONNECT, GetConnect, SetConnect, VT_BSTR)
  DISP_PROPERTY_EX_ID(CDravelXCtrl, "ScriptText", DRAVELX_DISPID_SCRIPTTEXT, GetScriptText, SetScriptText, VT_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "Browse", DRAVELX_DISPID_BROWSE, Browse, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "Write", DRAVELX_DISPID_WRITE, Write, VT_I4, VTS_VARIANT)
  DISP_FUNCTION_ID(CDravelXCtrl, "RunScript", DRAVELX_DISPID_RUNSCRIPT, RunScript, VT_I2, VTS_NONE)
  DISP_FUNCTION_ID(CDravelXCtrl, "StopScript", DRAVELX_DISPID_STOPSCRIPT, StopScript, VT_I2, VTS_NONE)
  DISP_FUNCTION_ID(CDravelXCtrl, "GetVariableValue", DRAVELX_DISPID_GETVARIABLEVALUE, GetVariableValue, VT_VARIANT,
                   VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "SetVariableValue", DRAVELX_DISPID_SETVARIABLEVALUE, SetVariableValue, VT_EMPTY,
                   VTS_BSTR VTS_VARIANT)
  DISP_FUNCTION_ID(CDravelXCtrl, "IsVariableExists", DRAVELX_DISPID_ISVARIABLEEXISTS, IsVariableExists, VT_I2,
                   VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "DeleteVariable", DRAVELX_DISPID_DELETEVARIABLE, DeleteVariable, VT_I2, VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "ClearLibraries", DRAVELX_DISPID_CLEARLIBRARIES, ClearLibraries, VT_EMPTY, VTS_NONE)
  DISP_FUNCTION_ID(CDravelXCtrl, "LoadLibrary", DRAVELX_DISPID_LOADLIBRARY, LoadLibrary, VT_I2, VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "ChangeSettings", DRAVELX_DISPID_CHANGESETTINGS, ChangeSettings, VT_I2, VTS_BSTR)
  DISP_FUNCTION_ID(CDravelXCtrl, "SetupDialog", DRAVELX_DISPID_SETUPDIALOG, SetupDialog, VT_EMPTY, VTS_I4)
  DISP_FUNCTION_ID(CDravelXCtrl, "RequestPacket", DRAVELX_DISPID_REQUESTPACKET, RequestPacket, VT_I2, VTS_I2)
  DISP_FUNCTION_ID(CDravelXCtrl, "RequestPacketEx", DRAVELX_DISPID_REQUESTPACKETEX, RequestPacketEx, VT_I2,
                   VTS_I2 VTS_I2)
  DISP_FUNCTION_ID(CDravelXCtrl, "ClearPackets", DRAVELX_DISPID_CLEARPACKETS, ClearPackets, VT_I2, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CDravelXCtrl, COleControl)
  EVENT_CUSTOM_ID("OnData", PACKETCTL_EVENTID_ONDATA, FireOnData, VTS_VARIANT)
  EVENT_CUSTOM_ID("OnReset", PACKETCTL_EVENTID_ONRESET, FireOnReset, VTS_NONE)
  EVENT_CUSTOM_ID("OnScriptEnd", DRAVELX_EVENTID_ONSCRIPTEND, FireOnScriptEnd, VTS_I2 VTS_BSTR)
  EVENT_CUSTOM_ID("OnScriptCleared", DRAVELX_EVENTID_ONSCRIPTCLEARED, FireOnScriptCleared, VTS_NONE)
  EVENT_CUSTOM_ID("OnConnectChanged", DRAVELX_EVENTID_ONCONNECTCHANGED, FireOnConnectChanged, VTS_BSTR)
  EVENT_CUSTOM_ID("OnPacket", DRAVELX_EVENTID_ONPACKET, FireOnPacket, VTS_I2 VTS_I2 VTS_VARIANT)
  EVENT_CUSTOM_ID("OnPacketEx", DRAVELX_EVENTID_ONPACKETEX, FireOnPacketEx, VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT)
END_EVENT_MAP()

BEGIN_PROPPAGEIDS(CDravelXCtrl, 1)
  PROPPAGEID(CLSID_DravelXPropPage)
END_PROPPAGEIDS(CDravelXCtrl)

DRAVELX_OLECREATE_EX(CDravelXCtrl, DRAVELX_PROGID, DRAVELX_CLSID_DravelXCtrl_PARTS)
IMPLEMENT_OLETYPELIB(CDravelXCtrl, LIBID_DRAVELXLib, 1, 0)
IMPLEMENT_OLECTLTYPE(CDravelXCtrl, IDS_DRAVELX, PACKETCTL_OLEMISC)

BOOL CDravelXCtrl::CDravelXCtrlFactory::UpdateRegistry(BOOL bRegister) {
  if (bRegister)
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_DRAVELX, IDB_DRAVELX,
                                      afxRegInsertable | afxRegApartmentThreading, PACKETCTL_OLEMISC,
                                      CDravelXCtrl::GetTypeLibID(), 1, 0);
  return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// ---------------------------------------------------------------- entry points

DRAVEL_CONTROL_MODULE_ENTRY_POINTS(LIBID_DRAVELXLib)
