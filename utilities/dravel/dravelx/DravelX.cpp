// DravelX: the scripting packet control with class-coded framing, its
// property page, its type tables and the module's entry points.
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
#include "script/ScriptEngine.h"
#include "script/ScriptLibrary.h"
#include "script/ScriptPromptDialog.h"

#include <atomic>
#include <mutex>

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
// Ids, order and types here have to agree with the event map and the FireEvent calls below.
// OnPacketEx, for instance, has three VT_I2 and a VT_VARIANT here, and VTS_I2 VTS_I2 VTS_I2
// VTS_VARIANT there.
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
// The member count is computed from the table, so a new row needs no change here.
const nv::com::InterfaceDesc kControlIface = {&DIID__DDravelX, "_DDravelX", "Dispatch interface for DravelX Control",
                                              TKIND_DISPATCH, TYPEFLAG_FHIDDEN, kControlMembers,
                                              sizeof kControlMembers / sizeof kControlMembers[0]};
const nv::com::InterfaceDesc kEventIface = {&DIID__DDravelXEvents, "_DDravelXEvents",
                                            "Event interface for DravelX Control", TKIND_DISPATCH, 0, kEventMembers,
                                            sizeof kEventMembers / sizeof kEventMembers[0]};
// The literal 3 in kLib is the length of this array and has to change with it; the 2 in kCoClass
// belongs to kCoEntries in the same way.
const nv::com::InterfaceDesc* const kIfaces[] = {&kControlIface, &kEventIface, &dravel::kIDravelManagerEventsDesc};
// The source flag marks the events interface as one that the control calls and the host
// implements.
const nv::com::CoClassEntry kCoEntries[] = {{&DIID__DDravelX, IMPLTYPEFLAG_FDEFAULT},
                                            {&DIID__DDravelXEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const nv::com::CoClassDesc kCoClass = {&CLSID_DravelXCtrl, "DravelX", "DravelX Control",
                                       TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, kCoEntries, 2};
const nv::com::TypeLibDesc kLib = {&LIBID_DRAVELXLib, "DRAVELXLib", "DravelX ActiveX Control module", "DravelX.hlp",
                                   1, 0, 0, 0, kIfaces, 3, &kCoClass, 1};
// Built from kLib during static initialization, so before InitInstance runs.
nv::com::TypeLibRegistration g_lib(kLib);

}  // namespace

// ---------------------------------------------------------------- the module objects

BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()
static CComModule _Module;

// Nests the ATL module's life inside the MFC module's: _Module is set up after the base's
// InitInstance and ended before the base's ExitInstance. Its object map is empty because the
// control and the page get their class factories from MFC's macros.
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

// MFC expects one application object per module; its constructor makes it the one that AfxGetApp
// and the resource functions work with.
CDravelXModule theApp;

// ---------------------------------------------------------------- the page

class CDravelXPropPage : public COlePropertyPage {
  DECLARE_DYNCREATE(CDravelXPropPage)
  DECLARE_OLECREATE_EX(CDravelXPropPage)

 public:
  CDravelXPropPage() : COlePropertyPage(IDD_PROPPAGE_DRAVELX, IDS_DRAVELX_PPG_CAPTION) {}
};

// The extra step expands the parts macro first. IMPLEMENT_OLECREATE_EX takes the class id as
// eleven separate arguments, and a direct use would hand it the unexpanded macro name as a single
// one.
#define DRAVELX_OLECREATE_EX(class_name, progid, parts) IMPLEMENT_OLECREATE_EX(class_name, progid, parts)

IMPLEMENT_DYNCREATE(CDravelXPropPage, COlePropertyPage)
DRAVELX_OLECREATE_EX(CDravelXPropPage, DRAVELX_PAGE_PROGID, DRAVELX_CLSID_DravelXPropPage_PARTS)

BOOL CDravelXPropPage::CDravelXPropPageFactory::UpdateRegistry(BOOL bRegister) {
  if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_DRAVELX_PPG);
  // No prog id is passed, as a property page is registered without one.
  return AfxOleUnregisterClass(m_clsid, nullptr);
}

// ---------------------------------------------------------------- the script's windows

// The windows a script opens, on its own thread: dialog 145 comes from this
// module's resources (the thread switches to the module's state for it), and
// the message box is owned by the host's main window when there is one.
class CModuleScriptUi : public dravelx::IScriptUserInterface {
 public:
  explicit CModuleScriptUi(AFX_MODULE_STATE* pState) : m_pState(pState) {}
  // Set by the host's thread before a run starts; read by the run's thread.
  void SetOwnerWindow(HWND hOwner) { m_hOwner.store(hOwner); }

  int Prompt(dravelx::ScriptPromptRequest& request, dravelx::CScriptSettings& settings) override {
    // Has to come before AfxGetResourceHandle, which answers for the current module state; on the
    // script's thread that need not be this module's. The macro restores the former state on
    // return.
    AFX_MANAGE_STATE(m_pState);
    dravelx::CScriptDialogUi ui(AfxGetResourceHandle(), m_hOwner.load());
    return ui.Prompt(request, settings);
  }
  int MessageBox(const std::string& strText, const std::string& strCaption,
                 const std::atomic<bool>* pStop) override {
    AFX_MANAGE_STATE(m_pState);
    // Built anew for each box, so each one reads the owner window that was set last.
    dravelx::CScriptDialogUi ui(AfxGetResourceHandle(), m_hOwner.load());
    return ui.MessageBox(strText, strCaption, pStop);
  }

 private:
  AFX_MODULE_STATE* m_pState;
  // Atomic because the host's thread writes it while a script's thread may read it.
  std::atomic<HWND> m_hOwner{nullptr};
};

// ---------------------------------------------------------------- the control

class CDravelXCtrl : public dravel_support::CPacketControl<dravelx::CPacketCollector>, public dravelx::IScriptOwner {
  DECLARE_DYNCREATE(CDravelXCtrl)
  DECLARE_OLECREATE_EX(CDravelXCtrl)
  DECLARE_OLETYPELIB(CDravelXCtrl)
  DECLARE_PROPPAGEIDS(CDravelXCtrl)
  DECLARE_OLECTLTYPE(CDravelXCtrl)

 public:
  CDravelXCtrl() : m_scriptUi(GetModuleState()) {
    // MFC needs both interface ids before the control is first used through Automation or fires an
    // event.
    InitializeIIDs(&DIID__DDravelX, &DIID__DDravelXEvents);
    OnResetState();
  }
  // The script's thread reports to this object and opens windows through m_scriptUi, so the engine
  // is stopped and detached here, before any member is destroyed.
  ~CDravelXCtrl() override {
    DropEngine();
    m_libraries.ClearLibraries();
  }
  DISPID ConnectChangedEventId() const override { return DRAVELX_EVENTID_ONCONNECTCHANGED; }

  void OnFinalRelease() override {
    // Disconnecting stops and drops the script; an engine that is still held
    // after it goes under the control lock.
    m_binding.Shutdown();
    dravelx::CScriptEngine* e = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_scriptLock);
      std::swap(e, m_pEngine);
    }
    if (e) ReleaseEngine(e);
    // Comes last: MFC's final release deletes the control, so no member may be touched after it.
    CPacketControl::OnFinalRelease();
  }

  // A disconnect ends the script first (its own transport goes with it).
  void OnBeforeDisconnect() override { DropEngine(); }

  // ------------------------------------------------ IScriptOwner
  // Called on the script thread. The events belong to the host's thread: the
  // reports go there by post, and the suppression flag is tested again when
  // they arrive, since the host may have begun to stop the script meanwhile.
  // One queue carries both, so a run's OnScriptEnd comes before its
  // OnScriptCleared.
  void OnScriptStarted(int) override {}
  void OnScriptConnectFailed(int, int) override {}
  void OnScriptEnded(int, BOOL bSuccess, const std::string& strDescription) override {
    if (m_binding.IsEventSuppressed()) return;
    short ok = bSuccess ? 1 : 0;
    // The description is captured by value, since the reference belongs to the script thread's
    // call, which may have returned before the posted function runs.
    PostToControlThread([this, ok, strDescription] {
      if (!m_binding.IsEventSuppressed()) FireOnScriptEnd(ok, strDescription.c_str());
    });
  }
  void OnScriptCleared(int) override {
    if (m_binding.IsEventSuppressed()) return;
    PostToControlThread([this] {
      if (!m_binding.IsEventSuppressed()) FireOnScriptCleared();
    });
  }
  void OnVariableSet(int, const std::string&, const dravelx::CDataBuffer&) override {}
  void OnVariableDeleted(int, const std::string&) override {}

 protected:
  // Returns a newly made BSTR that passes to the caller, as Automation expects of a property.
  BSTR GetScriptText() { return dravel_support::Utf8ToBstr(m_scriptText); }
  // A null text counts as empty, which makes RunScript return 0. An engine already running is not
  // told of the new text; RunScript gives it to the next one.
  void SetScriptText(LPCTSTR s) {
    m_scriptText = s ? s : "";
    SetModifiedFlag();
  }

  // Replaces any current script by a new one and returns 1 once it has started. The conditions are
  // tested before anything is stopped, so a call with no connection or an empty text returns 0 and
  // leaves a running script alone.
  short RunScript() {
    if (!m_binding.IsConnected() || m_binding.GetConnect().empty() || m_scriptText.empty()) return 0;
    for (;;) {
      // Called without the lock, because DropEngine takes it itself and std::mutex is not
      // recursive; it also waits for the old script's thread.
      DropEngine();
      // The guard lasts for one pass: the continue below releases it before DropEngine needs the
      // lock again.
      std::lock_guard<std::mutex> guard(m_scriptLock);
      // A call that came in while the old script was being stopped may have
      // started one of its own: that one is stopped too, so that never two
      // scripts run at once.
      if (m_pEngine) continue;
      dravelx::CScriptEngine* e = dravelx::CScriptEngine::Create();
      if (e == nullptr) return 0;
      // Text, owner, connection and user interface are all set before RunEngine, since the
      // script's thread may use them as soon as it starts.
      e->SetScriptText(m_scriptText);
      e->SetOwner(this, 0);
      m_settings.m_bAnswerWithDefaults = 1;
      e->SetConnectionInfo(m_binding.GetConnect(), &m_settings, nullptr);
      // Found here on the caller's thread and stored, so the script's thread need not ask the
      // host's site for it.
      m_scriptUi.SetOwnerWindow(HostMainWindow());
      e->SetUserInterface(&m_scriptUi);
      if (!e->RunEngine()) {
        // This engine never reached m_pEngine, so nobody else can hold it through the control and
        // there is nothing to stop.
        ReleaseEngine(e);
        return 0;
      }
      // Stored only after a successful start and still under the lock, so other methods never see
      // an engine that is half set up.
      m_pEngine = e;
      return 1;
    }
  }

  // Stops the script but leaves the engine in m_pEngine, so the variable methods still reach it
  // until the next run or a disconnect. It therefore returns 1 even if the script had already
  // ended by itself, and 0 only when there is no engine.
  short StopScript() {
    dravelx::CScriptEngine* e = HoldEngine();
    if (e == nullptr) return 0;
    StopQuietly(e);
    // Gives back the reference from HoldEngine, which kept the engine alive through the wait even
    // if another call dropped it meanwhile.
    e->Release();
    return 1;
  }

  // The result stays VT_EMPTY when there is no engine or it does not know the name. The lock is
  // held across the lookup so that the engine cannot be swapped out and released in the middle of
  // it.
  VARIANT GetVariableValue(LPCTSTR strVariable) {
    VARIANT v;
    VariantInit(&v);
    std::lock_guard<std::mutex> guard(m_scriptLock);
    dravelx::CDataBuffer value(256);
    if (m_pEngine && m_pEngine->GetVariableValue(strVariable ? strVariable : "", &value)) v = value.ToVariant();
    return v;
  }

  void SetVariableValue(LPCTSTR strVariable, const VARIANT& varValue) {
    const VARIANT* v = &varValue;
    // Scripting hosts often pass a variable as a reference to another VARIANT; one such level is
    // removed, so an array held in a variable is treated like an array passed directly.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    // The bytes of a one-dimensional array, one per element; anything else
    // sets nothing.
    dravelx::CDataBuffer bytes(256);
    // The conversion needs no engine and is done before the lock is taken, which keeps the locked
    // part to the one engine call.
    if (!bytes.AppendVariant(*v)) return;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // With no engine the value is dropped without notice, as the method has no result to report it
    // with.
    if (m_pEngine) m_pEngine->SetVariableBytes(strVariable ? strVariable : "", bytes.GetData(), bytes.GetLength());
  }

  short IsVariableExists(LPCTSTR strVariable) {
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // The && binds tighter than the conditional, so a missing engine gives 0 just as an unknown
    // name does.
    return m_pEngine && m_pEngine->VariableExists(strVariable ? strVariable : "") ? 1 : 0;
  }

  short DeleteVariable(LPCTSTR strVariable) {
    std::string name = strVariable ? strVariable : "";
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Test and deletion share one hold of the lock, so two callers deleting the same name through
    // the control cannot both get 1.
    if (!m_pEngine || !m_pEngine->VariableExists(name)) return 0;
    m_pEngine->DeleteVariable(name);
    return 1;
  }

  // The library set belongs to the control and not to an engine, so stopping or replacing a script
  // leaves it as it is.
  void ClearLibraries() { m_libraries.ClearLibraries(); }
  short LoadLibrary(LPCTSTR strFileName) { return m_libraries.LoadLibrary(strFileName ? strFileName : ""); }

  // The qualified name matters in these three methods: each hides the collector's method of the
  // same name, and an unqualified call would call itself without end.
  short RequestPacket(short nFormat) { return dravelx::CPacketCollector::RequestPacket(nFormat); }
  short RequestPacketEx(short nType, short nFormat) {
    return dravelx::CPacketCollector::RequestPacketEx(nType, nFormat);
  }
  short ClearPackets() { return dravelx::CPacketCollector::ClearPackets(); }

  // The parameter list gives the order the host sees, numbers first and data last, although
  // FirePacket is given the payload ahead of the numbers.
  void OnPacket(SHORT nFormat, SHORT nExtended, std::span<const BYTE> payload) override {
    FirePacket(DRAVELX_EVENTID_ONPACKET, EVENT_PARAM(VTS_I2 VTS_I2 VTS_VARIANT), payload, static_cast<short>(nFormat),
               static_cast<short>(nExtended));
  }
  void OnPacketEx(SHORT nFormat, SHORT nType, SHORT nExtended, std::span<const BYTE> payload) override {
    FirePacket(DRAVELX_EVENTID_ONPACKETEX, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT), payload,
               static_cast<short>(nFormat), static_cast<short>(nType), static_cast<short>(nExtended));
  }

  // FireEvent is variadic and reads its arguments by the VTS list alone. The compiler does not
  // notice a list that disagrees with the arguments, so both have to be changed together.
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

 private:
  // The engine with a reference for the caller, or null.
  dravelx::CScriptEngine* HoldEngine() {
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Counted under the lock; otherwise DropEngine on another thread could release the last
    // reference between reading the pointer and counting it.
    if (m_pEngine) m_pEngine->AddRef();
    return m_pEngine;
  }
  // Stops the script and waits for its thread, outside the control lock (the
  // thread may need the host's thread meanwhile: the wait serves it). Its
  // reports and events are dropped for the span.
  void StopQuietly(dravelx::CScriptEngine* e) {
    // Stops can overlap, because the wait serves the host's thread and a served call may stop a
    // script too. Only the first one in turns suppression on and only the last one out turns it
    // off: with two, the count goes 0, 1, 2, 1, 0 and events stay suppressed from the first 1 to
    // the final 0.
    if (m_nStopping++ == 0) m_binding.SetEventSuppression(TRUE);
    e->StopEngine(TRUE);
    if (--m_nStopping == 0) m_binding.SetEventSuppression(FALSE);
  }
  void ReleaseEngine(dravelx::CScriptEngine* e) {
    // Owner and user interface are cleared before the release, so an engine that someone else
    // still holds no longer points at this control.
    e->SetOwner(nullptr, 0);
    e->SetUserInterface(nullptr);
    e->Release();
  }
  // Stops and lets go of the current engine, if any.
  void DropEngine() {
    // Taking the pointer out under the lock makes one caller the engine's sole releaser: of two
    // calls at once, the first gets the engine and the second finds null and returns. The stop
    // itself runs after the lock is free, since it may take long and may serve calls that need the
    // lock.
    dravelx::CScriptEngine* e = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_scriptLock);
      std::swap(e, m_pEngine);
    }
    if (e == nullptr) return;
    // Stopped while the owner is still set, and detached only when the thread has been waited for.
    StopQuietly(e);
    ReleaseEngine(e);
  }
  // The top-level window of the host's window that holds the control.
  HWND HostMainWindow() {
    HWND h = nullptr;
    IOleWindow* w = nullptr;
    // The site need not offer IOleWindow, for instance in a host without windows; the result is
    // then null and the script's windows have no owner.
    if (m_pClientSite && SUCCEEDED(m_pClientSite->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
      if (FAILED(w->GetWindow(&h))) h = nullptr;
      w->Release();
    }
    // GA_ROOT follows the chain of parents and not of owners, so a control inside a dialog yields
    // that dialog and not the window that owns it.
    return h ? ::GetAncestor(h, GA_ROOT) : nullptr;
  }

  // The control lock: the engine pointer and the variable calls into it.
  std::mutex m_scriptLock;
  // Holds one reference. It is null before the first run and after a drop, but stays set when a
  // script ends by itself, so a non-null pointer does not mean that a script is running.
  dravelx::CScriptEngine* m_pEngine = nullptr;
  // Passed to the engine by address, so it has to outlive the engine; the destructor drops the
  // engine first.
  dravelx::CScriptSettings m_settings;
  dravelx::CScriptLibrarySet m_libraries;
  CModuleScriptUi m_scriptUi;
  // Number of StopQuietly calls under way; events are suppressed while it is above 0.
  std::atomic<int> m_nStopping{0};

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};

// COleControl is named as the base here and in both maps, so a lookup goes from this class's
// entries straight to COleControl's. Members inherited from the template base, such as GetInfo and
// Browse, are therefore listed in this class's own dispatch map.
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
  // The status bits are the same constant that IMPLEMENT_OLECTLTYPE uses, and 1, 0 is the type
  // library version given to IMPLEMENT_OLETYPELIB; the registry and the control have to give a
  // host the same answers.
  if (bRegister)
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_DRAVELX, IDB_DRAVELX,
                                      afxRegInsertable | afxRegApartmentThreading, PACKETCTL_OLEMISC,
                                      CDravelXCtrl::GetTypeLibID(), 1, 0);
  // Unlike the page, the control was registered with a prog id, which is passed so that its key is
  // removed too.
  return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// ---------------------------------------------------------------- entry points

DRAVEL_CONTROL_MODULE_ENTRY_POINTS(LIBID_DRAVELXLib)
