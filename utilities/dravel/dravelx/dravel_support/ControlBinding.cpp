/*
 * Connects a control's host to a chain of transport objects built from a connect string. Incoming
 * data arrives through a COM event sink and goes either to the host's packet collector or straight
 * out as an event, depending on packet mode; a second sink carries resets from the manager. Each
 * sink holds an atomic pointer to its owner, cleared before the binding lets the sink go, so late
 * events find nobody. Connecting starts with a full disconnect, and outgoing writes and settings
 * go through the top transport of the chain.
 */
#include "dravel_support/ControlBinding.h"

#include <com.h>
#include <win32.h>

namespace dravel_support {

namespace {

// The caller owns the result and must free it with SysFreeString. The length is passed explicitly,
// so an embedded null does not cut the text short.
BSTR AllocBstr(const std::string& text) {
  std::u16string w = nv::com::Utf8ToUtf16(text);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Holds the apartment open for the control's lifetime; it takes no part in
// the data flow.
void KeeperThreadProc(HANDLE hEvent) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  WaitForSingleObject(hEvent, INFINITE);
  CoUninitialize();
}

// Stands in for a control that is being destroyed: the binding's own
// destructor may still disconnect, and must not call into a half-gone control.
class CNullHost : public IBindingHost {
 public:
  void FireData(const VARIANT&) override {}
  void FireReset() override {}
  void FireConnectChanged(const std::string&) override {}
  BOOL IsPacketMode() override { return FALSE; }
  void FeedCollector(const VARIANT&) override {}
  void ResetCollector() override {}
  void SetModified() override {}
};
CNullHost g_nullHost;

}  // namespace

// ---------------------------------------------------------------- sinks

void CCommEventSink::SetOwner(CCommEventOwner* pOwner) { m_pOwner.store(pOwner); }

// The owner is loaded once, so the null test and the call use the same pointer even if SetOwner
// runs in between. Without an owner the answer is S_FALSE, which is still a success code to the
// transport.
STDMETHODIMP CCommEventSink::OnRecieveData(VARIANT varData) {
  CCommEventOwner* owner = m_pOwner.load();
  if (!owner) return S_FALSE;
  return owner->OnTransportData(varData) ? S_OK : S_FALSE;
}

STDMETHODIMP CCommEventSink::OnConnectInfoChange(BSTR bstrNewConnectInfo) {
  CCommEventOwner* owner = m_pOwner.load();
  if (!owner) return E_FAIL;
  return owner->OnTransportInfoChange(bstrNewConnectInfo);
}

void CManagerEventSink::SetOwner(CManagerResetOwner* pOwner) { m_pOwner.store(pOwner); }

STDMETHODIMP CManagerEventSink::OnResetData() {
  CManagerResetOwner* owner = m_pOwner.load();
  if (!owner) return E_FAIL;
  owner->OnManagerReset();
  return S_OK;
}

// The cookie written here identifies the subscription; UnadviseOn needs it again together with the
// same object and interface id.
HRESULT AdviseOn(IUnknown* pObject, REFIID iid, IUnknown* pSink, DWORD* pdwCookie) {
  if (!pObject) return E_POINTER;
  CComPtr<IConnectionPointContainer> container;
  HRESULT hr = pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  CComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(iid, &point);
  if (FAILED(hr)) return hr;
  return point->Advise(pSink, pdwCookie);
}

HRESULT UnadviseOn(IUnknown* pObject, REFIID iid, DWORD dwCookie) {
  if (!pObject) return E_POINTER;
  CComPtr<IConnectionPointContainer> container;
  HRESULT hr = pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  CComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(iid, &point);
  if (FAILED(hr)) return hr;
  return point->Unadvise(dwCookie);
}

// ---------------------------------------------------------------- the binding

CControlBinding::CControlBinding(IBindingHost* pHost) : m_pHost(pHost) {
  // On failure the binding still works without a chain: Browse returns its default text, and
  // connecting a non-empty text fails and clears it.
  if (FAILED(CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_ALL, IID_IDravelChain,
                              reinterpret_cast<void**>(&m_pChain))))
    m_pChain = nullptr;
  // A manual-reset event stays signalled, so the keeper thread ends even if SetEvent runs before
  // it starts waiting.
  m_hKeeperEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (m_hKeeperEvent) m_keeper = std::thread(KeeperThreadProc, m_hKeeperEvent);
}

CControlBinding::~CControlBinding() {
  m_pHost = &g_nullHost;
  Shutdown();
  if (m_pChain) m_pChain->Release();
  m_pChain = nullptr;
}

// The event is set before the join, or the join would wait forever, and the handle is closed only
// after the thread that waits on it has ended. A second call, such as the destructor's after an
// earlier one, finds no handle and no joinable thread.
void CControlBinding::Shutdown() {
  if (m_hKeeperEvent) SetEvent(m_hKeeperEvent);
  DisconnectTransport();
  if (m_keeper.joinable()) m_keeper.join();
  if (m_hKeeperEvent) CloseHandle(m_hKeeperEvent);
  m_hKeeperEvent = nullptr;
}

void CControlBinding::SetConnect(const std::string& text) {
  // Disconnecting, or connecting the text the collected bytes came from
  // again, picks the stream up where it was: a frame half received stays.
  // Another connection's first byte starts a frame.
  const bool sameSource = text.empty() || text == m_frameSource;
  // An empty text leaves the remembered source alone: connecting A, then nothing, then A again
  // keeps a partial frame, while A, nothing, then B drops it.
  if (!text.empty()) m_frameSource = text;
  m_connect = text;
  ConnectTransport(sameSource);
}

void CControlBinding::ConnectTransport(bool keepPartialFrame) {
  DisconnectTransport();
  // Dropped before connecting: the calls below serve incoming calls while they
  // wait, and the new connection's first bytes may arrive during them.
  if (!keepPartialFrame) m_pHost->ResetCollector();
  if (!m_connect.empty()) {
    bool ok = false;
    BSTR info = AllocBstr(m_connect);
    if (m_pChain && SUCCEEDED(m_pChain->CreateUsingChainInfo(info, &m_pTop, nullptr)) && m_pTop &&
        SUCCEEDED(CComObject<CCommEventSink>::CreateInstance(&m_pCommSink))) {
      // CreateInstance returns an object with a reference count of zero, so this AddRef takes the
      // binding's own reference, which DisconnectTransport releases.
      m_pCommSink->AddRef();
      // Set before advising, because events may arrive as soon as the subscription exists.
      m_pCommSink->SetOwner(this);
      if (FAILED(AdviseOn(m_pTop, IID__IDravelCommEvents, m_pCommSink->GetUnknown(), &m_dwCookie))) {
        m_pCommSink->SetOwner(nullptr);
        m_pCommSink->Release();
        m_pCommSink = nullptr;
        m_dwCookie = 0;
      } else if (SUCCEEDED(CComObject<CManagerEventSink>::CreateInstance(&m_pManagerSink))) {
        m_pManagerSink->AddRef();
        m_pManagerSink->SetOwner(this);
        // Without DravelManager the control stays connected; it just never
        // hears of a reset.
        m_manager.Connect(m_pManagerSink);
        ok = true;
      }
    }
    SysFreeString(info);
    // Reached with ok false when any step above failed, perhaps with the transport already
    // created. The connect text is emptied so that it never names a connection that was not made,
    // and the disconnect releases whatever was built.
    if (!ok) {
      m_connect.clear();
      DisconnectTransport();
      m_pHost->SetModified();
    }
  }
  if (m_pChain) {
    BSTR info = AllocBstr(m_connect);
    BSTR display = nullptr;
    if (SUCCEEDED(m_pChain->GetDisplayString(info, &display))) m_info = nv::com::ToUtf8(display);
    SysFreeString(display);
    SysFreeString(info);
  }
  m_pHost->SetModified();
}

// Also runs with nothing connected or after a partly failed connect, so each member is tested
// before use. The subscription is ended while m_pTop and its cookie are still valid, then the
// transport is disconnected and released.
void CControlBinding::DisconnectTransport() {
  m_pHost->OnBeforeDisconnect();
  if (m_pTop) {
    UnadviseOn(m_pTop, IID__IDravelCommEvents, m_dwCookie);
    m_pTop->Disconnect();
    m_pTop->Release();
    m_pTop = nullptr;
  }
  m_manager.Disconnect();
  // A transport or the manager in another process may still hold a sink
  // for a moment: it must find no owner there.
  if (m_pManagerSink) {
    m_pManagerSink->SetOwner(nullptr);
    m_pManagerSink->Release();
    m_pManagerSink = nullptr;
  }
  m_dwCookie = 0;
  if (m_pCommSink) {
    m_pCommSink->SetOwner(nullptr);
    m_pCommSink->Release();
    m_pCommSink = nullptr;
  }
}

// Suppressed data is dropped but still answered with 1, so the sink reports S_OK to the transport.
int CControlBinding::OnTransportData(const VARIANT& data) {
  if (m_bSuppress.load()) return 1;
  if (m_pHost->IsPacketMode())
    m_pHost->FeedCollector(data);
  else
    m_pHost->FireData(data);
  return 1;
}

HRESULT CControlBinding::OnTransportInfoChange(BSTR text) {
  m_pHost->FireConnectChanged(nv::com::ToUtf8(text));
  return S_OK;
}

void CControlBinding::OnManagerReset() {
  // Suppression silences only the event; the collector is reset regardless, so bytes from before
  // the reset are not joined to later ones.
  if (!m_bSuppress.load()) m_pHost->FireReset();
  m_pHost->ResetCollector();
}

std::string CControlBinding::Browse(const std::string& defaultText) {
  if (!m_pChain) return defaultText;
  BSTR def = AllocBstr(defaultText);
  BSTR chosen = nullptr;
  HRESULT hr = m_pChain->SetupChain(def, &chosen);
  // Only S_OK counts as a choice; another success code such as S_FALSE gives back the default
  // text, like a failure.
  std::string result = hr == S_OK ? nv::com::ToUtf8(chosen) : defaultText;
  SysFreeString(chosen);
  SysFreeString(def);
  return result;
}

// Returns the byte count reported by the transport, or 0 when unconnected, refused, empty or
// failed.
long CControlBinding::Write(const VARIANT& data) {
  if (!m_pTop || m_connect.empty()) return 0;
  const VARIANT* v = &data;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  SAFEARRAY* psa = nullptr;
  if (v->vt == (VT_ARRAY | VT_UI1))
    psa = v->parray;
  else if (v->vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v->pparray)
    psa = *v->pparray;
  // Anything but a one-dimensional byte array is refused without a word to
  // the transport: the controls never throw to their host.
  if (!psa || SafeArrayGetDim(psa) != 1) return 0;
  // The transport is given a private copy, so nothing it does during the call touches the caller's
  // array.
  SAFEARRAY* copy = nullptr;
  if (FAILED(SafeArrayCopy(psa, &copy)) || !copy) return 0;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(copy, 1, &lo);
  SafeArrayGetUBound(copy, 1, &hi);
  // Both bounds are inclusive: 1 to 10 gives 10 bytes. The starting values 0 and -1 give 0, so
  // nothing is sent if the bounds cannot be read.
  LONG count = hi - lo + 1;
  LONG written = 0;
  BYTE* p = nullptr;
  if (count > 0 && SUCCEEDED(SafeArrayAccessData(copy, reinterpret_cast<void**>(&p)))) {
    if (FAILED(m_pTop->WriteData(count, p, &written))) written = 0;
    SafeArrayUnaccessData(copy);
  }
  SafeArrayDestroy(copy);
  return written;
}

// Offers the settings to each layer from the top down and stops at the first that accepts them,
// returning 1, or 0 if none does.
short CControlBinding::ChangeSettings(const std::string& settings) {
  if (!m_pTop) return 0;
  BSTR text = AllocBstr(settings);
  IDravelComm* current = m_pTop;
  // The loop releases each layer it visits, so the top one needs an extra reference to leave
  // m_pTop's own intact.
  current->AddRef();
  short result = 0;
  while (current) {
    IDravelComm* below = nullptr;
    if (FAILED(current->GetNextDravel(&below))) below = nullptr;
    HRESULT hr = current->Connect(text, below);
    current->Release();
    if (SUCCEEDED(hr)) {
      // On success the lower layer's reference is no longer needed; on failure it passes to
      // current for the next round.
      if (below) below->Release();
      result = 1;
      break;
    }
    current = below;
  }
  SysFreeString(text);
  return result;
}

// Walks down the chain until one layer's dialog call succeeds. The text a dialog returns is freed
// unused.
void CControlBinding::SetupDialog(long hParentWindow) {
  if (!m_pTop) return;
  BSTR empty = SysAllocString(u"");
  IDravelComm* current = m_pTop;
  current->AddRef();
  while (current) {
    BSTR chosen = nullptr;
    HRESULT hr = current->SetupDialog(static_cast<INT>(hParentWindow), empty, FALSE, &chosen);
    SysFreeString(chosen);
    if (SUCCEEDED(hr)) {
      current->Release();
      break;
    }
    // The next layer must be fetched before current is released, since that release may drop the
    // last reference held here.
    IDravelComm* below = nullptr;
    if (FAILED(current->GetNextDravel(&below))) below = nullptr;
    current->Release();
    current = below;
  }
  SysFreeString(empty);
}

}  // namespace dravel_support
