#include "MySerialPort.h"

#include "LineErrors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include <win/comm.h>
#include <win/userwait.h>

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
// When the port that received last goes idle (0: never), and that port (under
// g_timerLock). A chunk only moves these; the timer is started when none runs
// and, when it fires early, starts again for the rest. Starting and killing a
// timer per chunk would wake the timer thread for every chunk.
ULONGLONG g_idleDue = 0;
CMySerialPort* g_idlePort = nullptr;
ULONGLONG g_timerDue = 0;  // when the running timer fires
// Chunks received by the whole server, numbered from 1 (under g_timerLock).
uint64_t g_rxSeq = 0;
// While an idle reset runs: the number of the last chunk it may drop.
std::atomic<uint64_t> g_resetHorizon{CClientFeed::kAllData};

std::atomic<size_t> g_backlogLimit{CClientFeed::kDefaultBacklogLimit};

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
  std::vector<Client> left;
  {
    std::lock_guard<std::mutex> g(m_csClients);
    left.swap(m_clients);
  }
  for (Client& c : left) CClientFeed::Retire(std::move(c.feed));
  // The server ends: give feeds still inside a call a moment to return.
  CClientFeed::ReapRetired(2000);
}

void CMySerialPort::SetIdleDelay(DWORD ms) { g_idleDelay = ms; }
DWORD CMySerialPort::GetIdleDelay() { return g_idleDelay; }
void CMySerialPort::SetBacklogLimit(size_t bytes) { g_backlogLimit = bytes; }
size_t CMySerialPort::GetBacklogLimit() { return g_backlogLimit; }

void CMySerialPort::StopIdleTimer() {
  UINT old;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    old = g_idleTimer;
    g_idleTimer = 0;
    g_idleDue = 0;
    g_idlePort = nullptr;
  }
  if (old) timeKillEvent(old);
}

int CMySerialPort::AddClient(IPortClient* client) {
  // Feeds that ended since the last change are joined here, never waited for.
  CClientFeed::ReapRetired(0);
  std::shared_ptr<CClientFeed> feed = CClientFeed::Start(client, g_backlogLimit);
  std::lock_guard<std::mutex> g(m_csClients);
  m_clients.push_back({client, std::move(feed)});
  return ++m_nClients;
}

int CMySerialPort::RemoveClient(IPortClient* client) {
  std::vector<std::shared_ptr<CClientFeed>> gone;
  int n;
  {
    std::lock_guard<std::mutex> g(m_csClients);
    for (auto it = m_clients.begin(); it != m_clients.end();) {
      if (it->client == client) {
        gone.push_back(std::move(it->feed));
        it = m_clients.erase(it);
      } else {
        ++it;
      }
    }
    n = --m_nClients;
  }
  // Closed here, so the client may go at once; a call in progress on the
  // feed's thread ends by itself.
  for (auto& f : gone) CClientFeed::Retire(std::move(f));
  return n;
}

std::vector<IPortClient*> CMySerialPort::Clients() {
  std::lock_guard<std::mutex> g(m_csClients);
  std::vector<IPortClient*> out;
  for (const Client& c : m_clients) out.push_back(c.client);
  return out;
}

std::shared_ptr<CClientFeed> CMySerialPort::FeedOf(IPortClient* client) {
  std::lock_guard<std::mutex> g(m_csClients);
  for (const Client& c : m_clients)
    if (c.client == client) return c.feed;
  return nullptr;
}

void CMySerialPort::Post(UINT msg, WPARAM wParam) {
  PostThreadMessage(m_dwOwnerThreadId, msg, wParam, reinterpret_cast<LPARAM>(this));
}

void CMySerialPort::OnAwakeChange(bool bAwake) {
  CSerialPort::OnAwakeChange(bAwake);
  Post(WM_PORT_ERROR, 0);
}

DWORD CMySerialPort::WaitForWrite(const std::function<bool()>& ended) {
  for (;;) {
    const DWORD r = nv::WaitServing(0, nullptr, 0, INFINITE, QS_POSTMESSAGE, ended);
    if (r != WAIT_OBJECT_0 || ended()) return r;
    // Something was posted: the ports' messages are served here, the rest
    // waits for the message loop.
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_PORT_ERROR, WM_PORT_GONE, PM_REMOVE))
      DispatchThreadMessage(msg);
  }
}

void CMySerialPort::OnThreadStart() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void CMySerialPort::OnThreadEnd() { CoUninitialize(); }

int CMySerialPort::OnReceive(const BYTE* bytes, DWORD count) {
  // A chunk on any port starts the one idle time again, for this port.
  // A running timer that would fire too late (the delay was shortened) is
  // replaced; it may already be firing, finds it is no longer the current one
  // and posts nothing, so it is stopped outside the lock.
  UINT old = 0;
  uint64_t seq;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    seq = ++g_rxSeq;
    DWORD delay = g_idleDelay;
    g_idleDue = delay ? GetTickCount64() + delay : 0;
    g_idlePort = this;
    if (delay && (!g_idleTimer || g_timerDue > g_idleDue)) {
      old = g_idleTimer;
      g_idleTimer = timeSetEvent(delay, 55, &ReceiveIdleTimerProc, 0,
                                 TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
      g_timerDue = g_idleDue;
    }
  }
  if (old) timeKillEvent(old);
  // One copy of the chunk, shared by every client's feed.
  SharedChunk chunk;
  try {
    chunk = std::make_shared<const std::vector<BYTE>>(bytes, bytes + count);
  } catch (...) {
    // Out of memory: every client is told of the loss, as of a line overrun.
    FireLineErrors(CE_OVERRUN);
    return 0;
  }
  FireReceiveData(chunk, seq);
  return 0;
}

void CMySerialPort::FireReceiveData(const SharedChunk& chunk, uint64_t seq) {
  std::lock_guard<std::mutex> g(m_csClients);
  // The clients the reader sends the chunk to itself are woken together
  // once each has it: on a busy machine the first one woken would otherwise
  // run on this thread's cpu before the others are even told. The feeds the
  // chunk is queued on are woken at the burst's end (OnBurstEnd).
  nv::WakeBatch wakes;
  for (const Client& c : m_clients)
    if (c.feed) c.feed->QueueData(chunk, seq);
}

void CMySerialPort::OnBurstEnd() {
  // A feed whose thread woke at a burst's first chunk would send it alone,
  // and the rest of the burst in a second event. A feed the reader sent
  // every chunk to itself has nothing queued, and its thread sleeps on.
  std::lock_guard<std::mutex> g(m_csClients);
  for (const Client& c : m_clients)
    if (c.feed) c.feed->WakeIfPending();
}

void CALLBACK CMySerialPort::ReceiveIdleTimerProc(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  CMySerialPort* port = nullptr;
  uint64_t seq = 0;
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    if (g_idleTimer != id) return;  // stopped, or replaced
    g_idleTimer = 0;
    if (!g_idleDue || !g_idlePort) return;
    ULONGLONG now = GetTickCount64();
    if (now < g_idleDue) {
      // Data came after the timer started: wait for the rest of its delay.
      g_idleTimer = timeSetEvent(static_cast<UINT>(g_idleDue - now), 55, &ReceiveIdleTimerProc, 0,
                                 TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
      g_timerDue = g_idleDue;
      return;
    }
    g_idleDue = 0;
    port = g_idlePort;
    seq = g_rxSeq;
  }
  port->Post(WM_PORT_IDLE, static_cast<WPARAM>(seq));
}

void CMySerialPort::OnCommError(DWORD errors) {
  // Straight onto the feeds, behind the bytes read before the error.
  if (errors) FireLineErrors(errors);
}

void CMySerialPort::OnLineGone(DWORD error) {
  // Every client hears it as an I/O error of the port, behind the bytes read
  // before the line went.
  FireLineErrors(CE_IOE);
  std::fprintf(stderr, "kqserialport: COM%d: the device is gone (error %lu); the port is closed until a client "
               "connects again\n", GetPortNumber(), static_cast<unsigned long>(error));
  Post(WM_PORT_GONE, static_cast<WPARAM>(GetOpenCount()));
}

bool CMySerialPort::CloseIfLineGone(DWORD openCount) {
  if (!IsOpen() || !IsLineGone() || GetOpenCount() != openCount) return false;
  Close();
  return true;
}

template <class F>
void CMySerialPort::ForEachClient(F&& f) {
  std::vector<IPortClient*> copy;
  {
    std::lock_guard<std::mutex> g(m_csClients);
    for (const Client& c : m_clients) {
      c.client->HoldClient();
      copy.push_back(c.client);
    }
  }
  for (IPortClient* c : copy) f(c);
  for (IPortClient* c : copy) c->ReleaseClient();
}

void CMySerialPort::FireConnectInfoChange(BSTR text) {
  std::u16string t(text ? text : u"", text ? SysStringLen(text) : 0);
  std::lock_guard<std::mutex> g(m_csClients);
  for (const Client& c : m_clients)
    if (c.feed) c.feed->PushText(t);
}

void CMySerialPort::FireLineErrors(DWORD errors) {
  CComBSTR text(LineErrorText(errors));
  FireConnectInfoChange(text);
}

void CMySerialPort::FireConnectionInfo() {
  ForEachClient([&](IPortClient* c) {
    BSTR text = nullptr;
    if (c->GetClientConnectionInfo(&text) == S_OK) {
      if (auto feed = FeedOf(c)) feed->PushText(std::u16string(text ? text : u"", text ? SysStringLen(text) : 0));
    }
    SysFreeString(text);
  });
}

void CMySerialPort::OnIdle(uint64_t lastSeq) {
  // The timer fired while the main thread was busy and data came in since:
  // that data is not idle, and a reset now would drop it.
  {
    std::lock_guard<std::mutex> g(g_timerLock);
    if (g_rxSeq != lastSeq) return;
  }
  uint64_t outer = g_resetHorizon.exchange(lastSeq);
  ResetAllClients();
  g_resetHorizon = outer;
}

void CMySerialPort::ResetAllClients() {
  ForEachClient([&](IPortClient* c) { c->ResetAllThroughManager(); });
}

void CMySerialPort::ResetClient(IPortClient* client, bool tellLoss) {
  if (auto feed = FeedOf(client)) feed->DropData(g_resetHorizon, tellLoss);
}

size_t CMySerialPort::Backlog(IPortClient* client) {
  auto feed = FeedOf(client);
  return feed ? feed->Backlog() : 0;
}

uint64_t CMySerialPort::DroppedBytes(IPortClient* client) {
  auto feed = FeedOf(client);
  return feed ? feed->DroppedBytes() : 0;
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
  if (msg.hwnd || (msg.message != WM_PORT_ERROR && msg.message != WM_PORT_IDLE && msg.message != WM_PORT_GONE))
    return false;
  auto* port = reinterpret_cast<CMySerialPort*>(msg.lParam);
  {
    std::lock_guard<std::mutex> g(LiveLock());
    if (!Live().count(port)) return true;
  }
  switch (msg.message) {
    case WM_PORT_ERROR:
      if (msg.wParam) port->FireLineErrors(static_cast<DWORD>(msg.wParam));
      else port->FireConnectionInfo();
      break;
    case WM_PORT_IDLE:
      port->OnIdle(static_cast<uint64_t>(msg.wParam));
      break;
    case WM_PORT_GONE:
      port->CloseIfLineGone(static_cast<DWORD>(msg.wParam));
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
