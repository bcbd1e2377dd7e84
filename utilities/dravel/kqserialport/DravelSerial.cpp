#include "DravelSerial.h"

#include "ProfileEx.h"

#include <ConnectInfo.h>
#include <PortEnum.h>

#include <cstdio>

HRESULT CDravelManagerEvents::OnResetData() {
  if (!m_pOwner) return E_FAIL;
  return m_pOwner->ResetFromManager();
}

void CDravelSerial::FinalRelease() { Disconnect(); }

int CDravelSerial::DeviceSleepValue() const {
  if (!m_pPort || m_pPort->GetSleepTimeout() < 0) return -1;
  return m_pPort->IsAwake() ? 0 : 1;
}

STDMETHODIMP CDravelSerial::Connect(BSTR strConnectInfo, IDravelComm* pTargetDravel) {
  // The serial transport is always the bottom of a chain.
  if (pTargetDravel) return E_INVALIDARG;
  dravel::ConnectInfoValues named;
  std::string text = nv::com::ToUtf8(strConnectInfo);
  named.Parse(text);
  bool portNamed = named.port >= 1 && named.port <= CPortTable::kPorts;
  if (!portNamed && m_nPort <= 0) return E_INVALIDARG;
  CPortTable* table = CPortTable::Current();
  if (!table) return E_FAIL;
  int newPort = portNamed ? named.port : m_nPort;

  // The stored settings of the port, then what the text names over them.
  CProfileEx profile;
  dravel::ConnectInfoValues stored;
  stored.Parse(profile.GetPortText(newPort));
  auto take = [](int* field, int v) {
    if (v != dravel::kNotNamed) *field = v;
  };
  for (const dravel::ConnectInfoValues* v : {&stored, &named}) {
    take(&m_nBaud, v->baud);
    take(&m_nParity, v->parity);
    take(&m_nDataBits, v->dataBits);
    take(&m_nStopBits, v->stopBits);
    take(&m_nFlow, v->flow);
    take(&m_nDtr, v->dtr);
  }

  // Moving to another port leaves the old one first, manager connection
  // included. (The port object tells which port: a closed one has no number.)
  if (m_pPort && portNamed && m_pPort != table->Get(named.port)) Disconnect();
  m_nPort = newPort;

  if (!m_pPort) {
    CMySerialPort* port = table->Get(m_nPort);
    if (!port) return E_FAIL;
    port->AddClient(this);
    m_pPort = port;
  }
  // The first client opens the port, and so does any client of a port whose
  // device went away: the dead port is closed first (if the main thread has
  // not closed it yet), and opens again once the device is back.
  m_pPort->CloseIfLineGone(m_pPort->GetOpenCount());
  if (!m_pPort->IsOpen()) {
    if (!m_pPort->Open(m_nPort)) {
      // Not joined, with the port number kept for a later Connect.
      int port = m_nPort;
      Disconnect();
      m_nPort = port;
      return E_FAIL;
    }
    CMySerialPort::SetIdleDelay(profile.GetResetTimeout());
    m_pPort->StartReader();
  }

  // The line settings belong to the shared port: every client sees them.
  m_pPort->SetDtrSetting(m_nDtr != 0);
  m_pPort->PulseRts();
  m_pPort->SetBaudRate(m_nBaud);
  m_pPort->SetLineFormat(m_nParity, m_nDataBits, m_nStopBits);
  m_pPort->SetFlowControl(m_nFlow);
  if (named.sleepTimeout != dravel::kSleepNotNamed) m_pPort->SetSleepTimeout(named.sleepTimeout);
  int sleep = m_pPort->GetSleepTimeout();

  std::string settings = dravel::FormatConnectInfoText(sleep, -1, m_nBaud, m_nParity, m_nDataBits, m_nStopBits,
                                                       m_nFlow, DeviceSleepValue(), m_nDtr);
  profile.SetPortText(m_nPort, settings.c_str());
  CComBSTR b(settings);
  m_pPort->FireConnectInfoChange(b);

  if (!m_pManagerSink) {
    CComObject<CDravelManagerEvents>* sink = nullptr;
    if (SUCCEEDED(CComObject<CDravelManagerEvents>::CreateInstance(&sink)) && sink) {
      sink->AddRef();
      sink->m_pOwner = this;
      m_pManagerSink = sink;
      m_manager.Connect(sink);
    }
  }
  return S_OK;
}

STDMETHODIMP CDravelSerial::Disconnect() {
  if (!m_pPort) return S_OK;
  CMySerialPort* port = m_pPort;
  m_pPort = nullptr;
  m_nPort = 0;
  if (port->RemoveClient(this) == 0) port->Close();
  m_manager.Disconnect();
  if (m_pManagerSink) {
    // The manager may still hold the sink; it must not reach this object any more.
    m_pManagerSink->m_pOwner = nullptr;
    m_pManagerSink->Release();
    m_pManagerSink = nullptr;
  }
  return S_OK;
}

STDMETHODIMP CDravelSerial::SetupDialog(INT hParent, BSTR strDefConnectInfo, LONG, BSTR*) {
  HWND owner = hParent ? reinterpret_cast<HWND>(static_cast<intptr_t>(hParent)) : GetActiveWindow();
  ShowSerialSettingsDialog(owner, nv::com::ToUtf8(strDefConnectInfo));
  // The dialog's own OK stores and applies; no new text comes back.
  return S_FALSE;
}

STDMETHODIMP CDravelSerial::GetDescription(BSTR* pstrDescription) {
  if (!pstrDescription) return E_POINTER;
  *pstrDescription = CComBSTR("Hello Dravels...").Detach();
  return *pstrDescription ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CDravelSerial::GetIcon(INT* phIcon) {
  if (!phIcon) return E_POINTER;
  HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(201));
  *phIcon = static_cast<INT>(reinterpret_cast<intptr_t>(icon));
  return S_OK;
}

namespace {

// What a write says of itself: nothing written (the device did not wake, the
// write failed, the port closed under it) is a failure, a part of the bytes a
// partial success.
HRESULT WriteResult(LONG size, DWORD written) {
  if (size > 0 && written == 0) return E_FAIL;
  return written < static_cast<DWORD>(size) ? S_FALSE : S_OK;
}

}  // namespace

STDMETHODIMP CDravelSerial::WriteData(LONG lSize, BYTE* pData, LONG* pWritten) {
  if (!m_pPort) return E_FAIL;
  if (lSize < 0) return E_INVALIDARG;
  if (lSize > 0 && !pData) return E_POINTER;
  // The port serves other calls while the write waits; one of them may
  // disconnect this object or drop the client's last reference, so the port
  // is taken here and the object held until the write has returned.
  CMySerialPort* port = m_pPort;
  CComPtr<IUnknown> hold(GetUnknown());
  DWORD written = lSize > 0 ? port->Write(pData, static_cast<DWORD>(lSize)) : 0;
  if (pWritten) *pWritten = static_cast<LONG>(written);
  return WriteResult(lSize, written);
}

STDMETHODIMP_(void) CDravelSerial::WriteLater(LONG lSize, const BYTE* pData, Done done) {
  if (!m_pPort) return done(E_FAIL, 0);
  if (lSize < 0) return done(E_INVALIDARG, 0);
  if (lSize > 0 && !pData) return done(E_POINTER, 0);
  if (lSize == 0) return done(S_OK, 0);
  // The write belongs to the port it was asked of: it goes out behind the
  // writes queued before it (of every client of the port), also when this
  // object leaves the port meanwhile. Its answer goes to the caller alone.
  m_pPort->QueueWrite(pData, static_cast<DWORD>(lSize), [lSize, done = std::move(done)](DWORD written) {
    done(WriteResult(lSize, written), static_cast<LONG>(written));
  });
}

STDMETHODIMP CDravelSerial::GetConnectionInfo(BSTR* pbstrConnectionInfo) {
  if (!pbstrConnectionInfo) return E_POINTER;
  if (!m_pPort) return S_FALSE;
  std::string text = dravel::FormatConnectInfoText(m_pPort->GetSleepTimeout(), m_nPort, m_nBaud, m_nParity,
                                                   m_nDataBits, m_nStopBits, m_nFlow, DeviceSleepValue(), m_nDtr);
  *pbstrConnectionInfo = CComBSTR(text).Detach();
  return *pbstrConnectionInfo ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CDravelSerial::GetNextDravel(IDravelComm** ppIDravelComm) {
  if (!ppIDravelComm) return E_POINTER;
  *ppIDravelComm = nullptr;
  return S_OK;
}

STDMETHODIMP CDravelSerial::EnumPorts(IEnumDravelPorts** ppEnum) {
  if (!ppEnum) return E_POINTER;
  std::vector<std::string> names;
  for (int n = 1; n <= CPortTable::kPorts; ++n)
    if (ComPortExists(n)) names.push_back("COM" + std::to_string(n));
  return dravel::CreatePortEnumerator(names, ppEnum);
}

STDMETHODIMP CDravelSerial::GetShortName(BSTR* pbstrName) {
  if (!pbstrName) return E_POINTER;
  *pbstrName = CComBSTR("Serial Port").Detach();
  return *pbstrName ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CDravelSerial::Reset() {
  // The client asked for it: it knows its bytes went.
  if (m_pPort) m_pPort->ResetClient(this, false);
  return S_OK;
}

HRESULT CDravelSerial::ResetFromManager() {
  // A reset of every transport (the idle reset, the manager's menu): a
  // client that had bytes waiting hears that it lost them.
  if (m_pPort) m_pPort->ResetClient(this, true);
  return S_OK;
}

