/*
 * Runs COM add-ins for the logger: it creates the object of a port's class, gives it an event sink
 * to call, and turns the BSTRs and VARIANTs of those calls into plain C++ values for
 * CAddInSinkCore. The application core asks through callbacks that do their work on the intake
 * thread, which also loads the add-ins when it starts and deactivates them when it stops. An event
 * goes from the add-in to the sink, on to the core and through TakeEvent to the intake window. A
 * port is active while its m_addIn is set.
 */
#include "logger/AddInHost.h"

#include <win/user.h>

#include <memory>
#include <vector>

#include "logger/EventStore.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"

namespace {

std::string Text(BSTR s) {
  return s ? nv::com::Utf16ToUtf8(std::u16string_view(s, SysStringLen(s))) : std::string();
}

// The array a VARIANT carries, by value or by reference; null for none.
SAFEARRAY* ArrayOf(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) return nullptr;
  if (v.vt & VT_BYREF) return v.pparray ? *v.pparray : nullptr;
  return v.parray;
}

// The element count of the array's first dimension (0 when it has none).
ULONG FirstDimensionCount(SAFEARRAY* sa) {
  LONG low = 0, high = -1;
  if (!sa || FAILED(SafeArrayGetLBound(sa, 1, &low)) || FAILED(SafeArrayGetUBound(sa, 1, &high))) return 0;
  // Both bounds are inclusive: 0 to 4 gives 5 elements, while an empty array has its upper bound
  // below the lower and gives 0.
  return high < low ? 0 : static_cast<ULONG>(high - low + 1);
}

// Copies the raw bytes of the first dimension, so 3 elements of 4 bytes give 12 bytes that outlive
// the VARIANT. isArray is set only once the data can be read; an empty or unreadable array looks
// the same as no array.
AddInArguments ArgumentsOf(const VARIANT& v) {
  AddInArguments args;
  SAFEARRAY* sa = ArrayOf(v);
  ULONG count = FirstDimensionCount(sa);
  if (count == 0) return args;
  UINT size = SafeArrayGetElemsize(sa);
  void* data = nullptr;
  if (size == 0 || FAILED(SafeArrayAccessData(sa, &data))) return args;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  args.isArray = true;
  args.elementSize = size;
  args.bytes.assign(bytes, bytes + static_cast<size_t>(count) * size);
  SafeArrayUnaccessData(sa);
  return args;
}

AddInValue ValueOf(const VARIANT& v) {
  // Without the VT_BYREF bit both forms compare alike. An array keeps its VT_ARRAY bit, matches no
  // case and ends as monostate.
  VARTYPE vt = v.vt & ~VT_BYREF;
  bool byRef = (v.vt & VT_BYREF) != 0;
  if (vt == VT_I4) return static_cast<int32_t>(byRef ? (v.plVal ? *v.plVal : 0) : v.lVal);
  if (vt == VT_BSTR) return Text(byRef ? (v.pbstrVal ? *v.pbstrVal : nullptr) : v.bstrVal);
  if (vt == VT_VARIANT && byRef && v.pvarVal) return ValueOf(*v.pvarVal);
  return std::monostate{};
}

// The list of a value-name definition: an array of VARIANTs, or for a list of
// trace ids also a plain array of 32-bit integers.
std::vector<AddInValue> ValuesOf(const VARIANT& v) {
  std::vector<AddInValue> values;
  SAFEARRAY* sa = ArrayOf(v);
  ULONG count = FirstDimensionCount(sa);
  VARTYPE vt = VT_EMPTY;
  if (count == 0 || FAILED(SafeArrayGetVartype(sa, &vt))) return values;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(sa, &data))) return values;
  for (ULONG i = 0; i < count; ++i) {
    // An element of another type still takes its place in the list, as monostate.
    if (vt == VT_VARIANT)
      values.push_back(ValueOf(static_cast<const VARIANT*>(data)[i]));
    else if (vt == VT_I4 || vt == VT_UI4 || vt == VT_INT || vt == VT_UINT)
      values.push_back(static_cast<int32_t>(static_cast<const LONG*>(data)[i]));
    else
      values.push_back(std::monostate{});
  }
  SafeArrayUnaccessData(sa);
  return values;
}

// The event sink of one activation: a COM object the add-in calls, dual, its
// IDispatch served from the registered add-in library. While it exists the
// program's module stays locked.
class CAddInEventSink : public CComObjectRootEx<CComMultiThreadModel>,
                        public IDispatchImpl<ILoggerAddInEvents, &IID_ILoggerAddInEvents, &LIBID_LoggerAddInLib>,
                        public CAddInEventSinkBase {
 public:
  BEGIN_COM_MAP(CAddInEventSink)
  COM_INTERFACE_ENTRY(ILoggerAddInEvents)
  COM_INTERFACE_ENTRY(IDispatch)
  END_COM_MAP()

  ~CAddInEventSink() override {
    // m_host is null when Init never ran; the module was then never locked either.
    if (m_host) m_host->App().UnlockModule();
  }

  // Has to run before the add-in gets the sink: the interface methods use m_core and m_host
  // unchecked.
  void Init(CAddInHost* host, CAddInPort* port) {
    m_host = host;
    m_host->App().LockModule();
    m_core = std::make_unique<CAddInSinkCore>(host->Store());
    m_core->m_take = [host](const CLogEvent& e) { host->TakeEvent(e); };
    m_core->SetPort(port);
  }

  IUnknown* GetSinkUnknown() override { return GetUnknown(); }
  // The add-in may hold the sink longer than the port is active. Without a port the core ignores
  // source paths, formats and value names, and events carry a null port.
  void ClearPort() override { m_core->SetPort(nullptr); }
  ULONG ReleaseSink() override { return Release(); }

  STDMETHOD(OnLogEvent)(LONG, LONG level, ULONG traceId, ULONG fileIndex, BSTR fileName, LONG line, BSTR text,
                        VARIANT arguments) override {
    m_core->OnLogEvent(static_cast<BYTE>(level), traceId, fileIndex, Text(fileName), static_cast<WORD>(line),
                       Text(text), ArgumentsOf(arguments));
    return S_OK;
  }
  STDMETHOD(AddSourcePath)(ULONG fileIndex, BSTR path) override {
    m_core->AddSourcePath(fileIndex, Text(path));
    return S_OK;
  }
  STDMETHOD(DefineTraceFormat)(ULONG traceId, BSTR format, ULONG fileIndex, BSTR fileName, SHORT line) override {
    m_core->DefineTraceFormat(traceId, Text(format), fileIndex, Text(fileName), static_cast<WORD>(line));
    return S_OK;
  }
  STDMETHOD(SetTraceFlag)(SHORT value) override {
    m_core->SetTraceFlag(static_cast<WORD>(value));
    m_host->SetTraceFlag(value != 0);
    return S_OK;
  }
  STDMETHOD(Reserved1)(LONG) override { return E_NOTIMPL; }
  STDMETHOD(Reserved2)(LONG, LONG) override { return E_NOTIMPL; }
  STDMETHOD(RefreshView)() override {
    if (m_host->ListViewExists()) SendMessage(m_host->GetListView(), WM_LOGGER_VIEW_UPDATE, 2, 0);
    return S_OK;
  }
  STDMETHOD(ResetPort)() override {
    m_core->ResetPort();
    return S_OK;
  }
  STDMETHOD(ForwardToView)(VARIANT names, VARIANT widths) override {
    // The view gets the addresses of this call's own parameters. That works because SendMessage
    // returns only after the view has handled the message; a posted one would find them gone.
    if (m_host->ListViewExists())
      SendMessage(m_host->GetListView(), WM_LOGGER_VIEW_COLUMNS, reinterpret_cast<WPARAM>(&names),
                  reinterpret_cast<LPARAM>(&widths));
    return E_NOTIMPL;
  }
  STDMETHOD(DefineValueNames)(ULONG traceId, SHORT argIndex, VARIANT values) override {
    m_core->DefineValueNames(traceId, argIndex, ValuesOf(values));
    return S_OK;
  }

 private:
  CAddInHost* m_host = nullptr;
  std::unique_ptr<CAddInSinkCore> m_core;
};

}  // namespace

CAddInHost::CAddInHost(CEventStore& store, CLoggerAppCore& app, CMyThread& intake)
    : m_store(store), m_app(app), m_intake(intake) {
  // The lambdas below write their results through references to locals, so they depend on
  // RunOnIntakeThread returning only after the work is done.
  m_app.m_activatePort = [this](CAddInPort& port) {
    bool ok = false;
    m_intake.RunOnIntakeThread([&] { ok = Activate(port); });
    return ok;
  };
  m_app.m_deactivatePort = [this](CAddInPort& port) {
    m_intake.RunOnIntakeThread([&] { Deactivate(port); });
  };
  m_app.m_setupPort = [this](CAddInPort& port) {
    bool ok = false;
    m_intake.RunOnIntakeThread([&] { ok = Setup(port); }, true);
    return ok;
  };
  m_app.m_portStatusText = [this](CAddInPort& port, std::string& text) {
    bool ok = false;
    m_intake.RunOnIntakeThread([&] { ok = GetStatusText(port, text); });
    return ok;
  };
  m_intake.m_onStarted = [this] { m_app.LoadAddIns(); };
  m_intake.m_onStopping = [this] { DeactivateAll(); };
}

// The callbacks capture this object and must not outlive it. The ports are deactivated by the
// m_onStopping hook, not here, so the intake has to stop while the hook is still set.
CAddInHost::~CAddInHost() {
  m_app.m_activatePort = nullptr;
  m_app.m_deactivatePort = nullptr;
  m_app.m_setupPort = nullptr;
  m_app.m_portStatusText = nullptr;
  m_intake.m_onStarted = nullptr;
  m_intake.m_onStopping = nullptr;
}

ILoggerAddInEvents* CAddInHost::CreateSink(CAddInPort& port) {
  CComObject<CAddInEventSink>* sink = nullptr;
  if (FAILED(CComObject<CAddInEventSink>::CreateInstance(&sink))) return nullptr;
  // CreateInstance hands out an object with a count of 0. This first reference goes to the caller,
  // who has to release it.
  sink->AddRef();
  sink->Init(this, &port);
  return sink;
}

void CAddInHost::TakeEvent(const CLogEvent& event) { m_intake.m_wndIntake.Take(event); }

bool CAddInHost::ListViewExists() const { return m_intake.m_wndIntake.ListViewExists() && m_listView.load() != nullptr; }

// Fails for a port that is already active. From the moment m_addIn is set, each failure goes
// through Deactivate, which leaves the port as inactive as before.
bool CAddInHost::Activate(CAddInPort& port) {
  if (port.m_addIn) return false;
  CLSID clsid;
  std::u16string classText = nv::com::Utf8ToUtf16(port.m_classText);
  // A text that starts with a brace is read as a class id, any other as a ProgID to look up.
  HRESULT hr = port.m_classText.starts_with('{') ? CLSIDFromString(classText.c_str(), &clsid)
                                                  : CLSIDFromProgID(classText.c_str(), &clsid);
  if (FAILED(hr)) return false;
  CComPtr<ILoggerAddIn> addIn;
  {
    CComPtr<IUnknown> unknown;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                          IID_IUnknown, reinterpret_cast<void**>(&unknown));
    // OleRun brings the object into its running state before it is asked for the add-in interface.
    if (FAILED(hr) || !unknown || FAILED(OleRun(unknown))) return false;
    if (FAILED(unknown->QueryInterface(IID_ILoggerAddIn, reinterpret_cast<void**>(&addIn))) || !addIn) return false;
  }
  // Set before the first call to the add-in, since Deactivate returns at once for a port without
  // m_addIn.
  port.m_addIn = addIn;
  port.m_active = true;
  if (FAILED(addIn->SetPortId(AddInPortNumber(m_app.GetInstanceNumber(), port.m_portId)))) {
    addIn->Setup();  // the add-in's own settings, shown once; its answer does not matter
    Deactivate(port);
    return false;
  }
  CComObject<CAddInEventSink>* sink = nullptr;
  if (FAILED(CComObject<CAddInEventSink>::CreateInstance(&sink))) {
    Deactivate(port);
    return false;
  }
  sink->AddRef();
  sink->Init(this, &port);
  // Stored before the advise, so that Deactivate finds and releases the sink when the advise or
  // Start fails. The advise comes first so that events sent during Start already have a sink.
  port.m_sink = sink;
  if (FAILED(AtlAdvise(addIn, sink->GetUnknown(), IID_ILoggerAddInEvents, &port.m_cookie)) ||
      FAILED(addIn->Start())) {
    Deactivate(port);
    return false;
  }
  return true;
}

// Takes back a full or partial activation: a missing sink or a zero cookie is skipped, but Stop is
// called even when Start was never reached.
void CAddInHost::Deactivate(CAddInPort& port) {
  if (!port.m_addIn) return;
  if (CAddInEventSinkBase* sink = port.m_sink) {
    // Cut off first: a call that still comes in during the unadvise no longer reaches the port.
    sink->ClearPort();
    if (port.m_cookie) AtlUnadvise(port.m_addIn, IID_ILoggerAddInEvents, port.m_cookie);
    port.m_sink = nullptr;
    sink->ReleaseSink();
  }
  port.m_addIn->Stop();
  port.m_addIn.Release();
  port.m_active = false;
  port.m_cookie = 0;
}

bool CAddInHost::Setup(CAddInPort& port) {
  bool wasActive = port.m_addIn != nullptr;
  if (!wasActive && !Activate(port)) return false;
  // Held for the call: a window the add-in shows may let another request
  // deactivate the port meanwhile.
  CComPtr<ILoggerAddIn> addIn = port.m_addIn;
  HRESULT hr = addIn->Setup();
  // A port activated just for its settings is closed again. If it was deactivated meanwhile, this
  // does nothing.
  if (!wasActive) Deactivate(port);
  return hr == S_OK;
}

bool CAddInHost::GetStatusText(CAddInPort& port, std::string& text) {
  if (!port.m_addIn) return false;
  BSTR status = nullptr;
  CComPtr<ILoggerAddIn> addIn = port.m_addIn;
  HRESULT hr = addIn->GetStatusText(&status);
  // The caller's text changes only on S_OK; other success codes count as no answer.
  if (hr == S_OK) text = Text(status);
  SysFreeString(status);
  return hr == S_OK;
}

void CAddInHost::DeactivateAll() {
  // The cast relies on each port of the application core being a CAddInPort.
  for (const CPortRef& ref : m_app.GetPorts()) Deactivate(*static_cast<CAddInPort*>(ref.get()));
}
