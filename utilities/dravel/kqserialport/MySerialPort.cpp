#include "MySerialPort.h"

#include "LineErrors.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace {

// Ports alive in the process, so that a message for a port that is gone is dropped.
std::mutex& LiveLock() {
  static std::mutex m;
  return m;
}
std::set<CMySerialPort*>& Live() {
  static std::set<CMySerialPort*> s;
  return s;
}

// The one receive-idle timer of the server.
std::atomic<DWORD> g_idleDelay{500};
std::mutex g_timerLock;
UINT g_idleTimer = 0;

CPortTable* g_currentTable = nullptr;

}  // namespace

CMySerialPort::CMySerialPort() : m_dwOwnerThreadId(GetCurrentThreadId()) {
  std::lock_guard<std::mutex> g(LiveLock());
  Live().insert(this);
}

CMySerialPort::~CMySerialPort() {
  StopIdleTimer();
  {
    std::lock_guard<std::mutex> g(LiveLock());
    Live().erase(this);
  }
  Close();
}

void CMySerialPort::SetIdleDelay(DWORD ms) { g_idleDelay = ms; }
DWORD CMySerialPort::GetIdleDelay() { return g_idleDelay; }

void CMySerialPort::StopIdleTimer() {
  UINT old;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    old = g_idleTimer;
    g_idleTimer = 0;
  }
  if (old) timeKillEvent(old);
}

int CMySerialPort::AddClient(IPortClient* client) {
  std::lock_guard<std::mutex> g(m_csClients);
  m_clients.push_back(client);
  return ++m_nClients;
}

int CMySerialPort::RemoveClient(IPortClient* client) {
  std::lock_guard<std::mutex> g(m_csClients);
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
  return --m_nClients;
}

std::vector<IPortClient*> CMySerialPort::Clients() {
  std::lock_guard<std::mutex> g(m_csClients);
  return m_clients;
}

void CMySerialPort::Post(UINT msg, WPARAM wParam) {
  PostThreadMessage(m_dwOwnerThreadId, msg, wParam, reinterpret_cast<LPARAM>(this));
}

void CMySerialPort::OnAwakeChange(bool bAwake) {
  CSerialPort::OnAwakeChange(bAwake);
  Post(WM_PORT_ERROR, 0);
}

void CMySerialPort::OnThreadStart() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void CMySerialPort::OnThreadEnd() { CoUninitialize(); }

int CMySerialPort::OnReceive(const BYTE* bytes, DWORD count) {
  std::lock_guard<std::mutex> data(m_csData);
  // A chunk on any port starts the one idle timer again, for this port. A
  // timer replaced here may already be firing; it finds it is no longer the
  // current one and posts nothing, so the old one is stopped outside the lock.
  UINT old;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    old = g_idleTimer;
    DWORD delay = g_idleDelay;
    g_idleTimer = delay ? timeSetEvent(delay, 55, &ReceiveIdleTimerProc, reinterpret_cast<DWORD_PTR>(this),
                                       TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS)
                        : 0;
  }
  if (old) timeKillEvent(old);
  // A chunk that cannot be kept is dropped; the message goes all the same.
  m_received.Append(count, bytes);
  Post(WM_PORT_DATA, 0);
  return 0;
}

void CALLBACK CMySerialPort::ReceiveIdleTimerProc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  bool current;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    current = g_idleTimer == id;
    if (current) g_idleTimer = 0;
  }
  if (current && user) reinterpret_cast<CMySerialPort*>(user)->Post(WM_PORT_IDLE, 0);
}

void CMySerialPort::OnCommError(DWORD errors) {
  if (errors) Post(WM_PORT_ERROR, errors);
}

template <class F>
void CMySerialPort::ForEachClient(F&& f) {
  std::vector<IPortClient*> copy;
  {
    std::lock_guard<std::mutex> g(m_csClients);
    copy = m_clients;
    for (IPortClient* c : copy) c->HoldClient();
  }
  for (IPortClient* c : copy) f(c);
  for (IPortClient* c : copy) c->ReleaseClient();
}

void CMySerialPort::DeliverData() {
  VARIANT v;
  {
    std::lock_guard<std::mutex> g(m_csData);
    v = m_received.ToVariant();
    m_received.Clear();
  }
  FireReceiveData(v);
  VariantClear(&v);
}

void CMySerialPort::FireReceiveData(const VARIANT& data) {
  ForEachClient([&](IPortClient* c) { c->FireReceiveData(data); });
}

void CMySerialPort::FireConnectInfoChange(BSTR text) {
  ForEachClient([&](IPortClient* c) { c->FireConnectInfoChange(text); });
}

void CMySerialPort::FireLineErrors(DWORD errors) {
  CComBSTR text(LineErrorText(errors));
  FireConnectInfoChange(text);
}

void CMySerialPort::FireConnectionInfo() {
  ForEachClient([&](IPortClient* c) {
    BSTR text = nullptr;
    if (c->GetClientConnectionInfo(&text) == S_OK) c->FireConnectInfoChange(text);
    SysFreeString(text);
  });
}

void CMySerialPort::ResetAllClients() {
  ForEachClient([&](IPortClient* c) { c->ResetAllThroughManager(); });
}

void CMySerialPort::ClearReceived() {
  std::lock_guard<std::mutex> g(m_csData);
  m_received.Clear();
}

DWORD CMySerialPort::ReceivedSize() {
  std::lock_guard<std::mutex> g(m_csData);
  return m_received.Size();
}

void CMySerialPort::ApplySettings(int dtr, int baud, int parity, int dataBits, int stopBits, int flow,
                                  int sleepTimeout) {
  SetDtrSetting(dtr != 0);
  PulseRts();
  SetBaudRate(baud);
  SetLineFormat(parity, dataBits, stopBits);
  SetFlowControl(flow);
  SetSleepTimeout(sleepTimeout);
}

bool CMySerialPort::DispatchThreadMessage(const MSG& msg) {
  if (msg.hwnd || (msg.message != WM_PORT_DATA && msg.message != WM_PORT_ERROR && msg.message != WM_PORT_IDLE))
    return false;
  auto* port = reinterpret_cast<CMySerialPort*>(msg.lParam);
  {
    std::lock_guard<std::mutex> g(LiveLock());
    if (!Live().count(port)) return true;
  }
  switch (msg.message) {
    case WM_PORT_DATA:
      port->DeliverData();
      break;
    case WM_PORT_ERROR:
      if (msg.wParam) port->FireLineErrors(static_cast<DWORD>(msg.wParam));
      else port->FireConnectionInfo();
      break;
    case WM_PORT_IDLE:
      port->ResetAllClients();
      break;
  }
  return true;
}

CPortTable::CPortTable() {
  for (auto& p : m_ports) p = std::make_unique<CMySerialPort>();
  m_previous = g_currentTable;
  g_currentTable = this;
}

CPortTable::~CPortTable() {
  if (g_currentTable == this) g_currentTable = m_previous;
  for (auto& p : m_ports) p.reset();
}

CMySerialPort* CPortTable::Get(int n) { return (n >= 1 && n <= kPorts) ? m_ports[n - 1].get() : nullptr; }

CPortTable* CPortTable::Current() { return g_currentTable; }
