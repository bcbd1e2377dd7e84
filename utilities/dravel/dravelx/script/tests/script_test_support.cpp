/*
 * Stands in for the transport, the chain that creates it and the user, so a test can run a script
 * engine and watch it. What the script sends collects in the fake transport, and bytes fed to that
 * transport reach the engine through its registered sink. Reports come back through a queue whose
 * callback only wakes the test, which then drains it on its own thread. For timed waits, a test
 * first sees the engine block and only then advances the manual clock.
 */
#include "script_test_support.h"

#include <win/testing.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace script_test {

// Reads blank-separated hex bytes, each with an optional decimal repeat count: "5A*3 01" gives 5A
// 5A 5A 01, and "00*16" gives sixteen zeros. A token that does not start with a number makes stoul
// throw.
std::vector<BYTE> ParseHex(const std::string& text) {
  std::vector<BYTE> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    size_t star = tok.find('*');
    unsigned long count = 1;
    if (star != std::string::npos) {
      count = std::stoul(tok.substr(star + 1));
      tok = tok.substr(0, star);
    }
    BYTE b = static_cast<BYTE>(std::stoul(tok, nullptr, 16));
    out.insert(out.end(), count, b);
  }
  return out;
}

std::string ToHex(const BYTE* p, size_t n) {
  std::string s;
  // Room for the longest piece: a space, two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

std::string ToHex(const dravelx::CDataBuffer& b) {
  return ToHex(b.GetData(), b.GetLength());
}

// ---------------------------------------------------------------------------

STDMETHODIMP FakeComm::QueryInterface(REFIID riid, void** ppv) {
  // IUnknown is answered through the same base as IDravelComm, because COM compares objects by
  // that pointer. Each interface needs its own cast, since the bases lie at different addresses.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDravelComm))
    *ppv = static_cast<IDravelComm*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = static_cast<IConnectionPointContainer*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPoint))
    *ppv = static_cast<IConnectionPoint*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) FakeComm::Release() {
  // The count is copied first, since the member is gone after the delete.
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP FakeComm::Connect(BSTR strConnectInfo, IDravelComm*) {
  CComBSTR copy(strConnectInfo);
  std::string text;
  if (strConnectInfo) {
    for (const OLECHAR* p = strConnectInfo; *p; ++p) text += static_cast<char>(*p);
  }
  std::lock_guard<std::mutex> guard(m_lock);
  // The text is recorded even when the preset result is a failure, so a test can check attempts
  // that were refused.
  m_connectTexts.push_back(text);
  return m_connectResult;
}

STDMETHODIMP FakeComm::WriteData(LONG lSize, BYTE* pData, LONG* pWritten) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (lSize > 0 && pData) m_written.insert(m_written.end(), pData, pData + lSize);
  if (pWritten) *pWritten = lSize;
  // Wakes WaitWritten, which counts the bytes again.
  m_cv.notify_all();
  return S_OK;
}

STDMETHODIMP FakeComm::GetNextDravel(IDravelComm** pp) {
  *pp = m_pBelow;
  // With nothing below, the caller gets a null pointer together with S_OK.
  if (m_pBelow) m_pBelow->AddRef();
  return S_OK;
}

STDMETHODIMP FakeComm::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!IsEqualIID(riid, IID__IDravelCommEvents)) return CONNECT_E_NOCONNECTION;
  *ppCP = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// Holds one sink at a time: a second Advise replaces the first. The reference obtained from
// QueryInterface is the one kept, and it is given back by Unadvise or by the next Advise.
STDMETHODIMP FakeComm::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (FAILED(m_adviseResult)) return m_adviseResult;
  _IDravelCommEvents* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(IID__IDravelCommEvents, reinterpret_cast<void**>(&sink)))) return E_NOINTERFACE;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pSink) m_pSink->Release();
  m_pSink = sink;
  *pdwCookie = 1;
  return S_OK;
}

STDMETHODIMP FakeComm::Unadvise(DWORD) {
  _IDravelCommEvents* sink;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The sink is taken out under the lock but released after it, so code run by that release can
    // call back into this object without a deadlock.
    sink = m_pSink;
    m_pSink = nullptr;
  }
  if (sink) sink->Release();
  return S_OK;
}

bool FakeComm::HasSink() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pSink != nullptr;
}

void FakeComm::Feed(const std::vector<BYTE>& bytes) {
  _IDravelCommEvents* sink;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    sink = m_pSink;
    // This extra reference keeps the sink alive if another thread calls Unadvise during the
    // delivery. The call itself is made without the lock, because the sink may answer with
    // WriteData, which takes the same lock.
    if (sink) sink->AddRef();
  }
  if (sink == nullptr) return;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  SafeArrayAccessData(psa, &data);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  SafeArrayUnaccessData(psa);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = psa;
  sink->OnRecieveData(v);
  // The variant owns the array by now, so clearing it frees the array as well.
  VariantClear(&v);
  sink->Release();
}

std::vector<BYTE> FakeComm::Written() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_written;
}

// Counts everything written since the object was made, not since the call, so it returns at once
// if n bytes are already there.
bool FakeComm::WaitWritten(size_t n, int realMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_cv.wait_for(guard, std::chrono::milliseconds(realMs), [&] { return m_written.size() >= n; });
}

STDMETHODIMP FakeChain::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDravelChain)) {
    *ppv = static_cast<IDravelChain*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeChain::Release() {
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP FakeChain::CreateUsingChainInfo(BSTR bstrChainInfo, IDravelComm** pp, BSTR) {
  m_strLastInfo.clear();
  if (bstrChainInfo) {
    for (const OLECHAR* p = bstrChainInfo; *p; ++p) m_strLastInfo += static_cast<char>(*p);
  }
  *pp = nullptr;
  if (FAILED(m_createResult)) return m_createResult;
  *pp = m_pComm;
  // The caller receives a reference of its own, and repeated calls hand out the same transport.
  m_pComm->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------

int ScriptedUi::Prompt(dravelx::ScriptPromptRequest& request, dravelx::CScriptSettings& settings) {
  std::lock_guard<std::mutex> guard(lock);
  // Stored before an answer is applied, so the test sees the default value that the script
  // offered.
  prompts.push_back(request);
  // An unexpected prompt is cancelled, whereas a message box without a prepared answer gets IDOK.
  if (answers.empty()) return IDCANCEL;
  PromptAnswer a = answers.front();
  answers.pop_front();
  // Leaves the request's value alone, so the offered default becomes the answer, and turns on
  // defaults for later prompts.
  if (a.useDefault) {
    settings.m_bAnswerWithDefaults = 1;
    return IDOK;
  }
  if (a.result == IDOK) request.strValue = a.value;
  return a.result;
}

int ScriptedUi::MessageBox(const std::string& text, const std::string& caption, const std::atomic<bool>*) {
  std::lock_guard<std::mutex> guard(lock);
  boxes.emplace_back(text, caption);
  if (boxAnswers.empty()) return IDOK;
  int r = boxAnswers.front();
  boxAnswers.pop_front();
  return r;
}

// ---------------------------------------------------------------------------

ScriptHarness::ScriptHarness() {
  comm = new FakeComm();
  chain = new FakeChain(comm);
  // The callback touches only the flag and the condition variable; reports are handed out later,
  // by DrainReports.
  m_pQueue = new dravelx::CScriptReportQueue([this] {
    std::lock_guard<std::mutex> guard(m_lock);
    m_woken = true;
    m_cv.notify_all();
  });
  engine = dravelx::CScriptEngine::Create();
  engine->SetOwner(m_pQueue, 7);
  engine->SetUserInterface(&ui);
  engine->SetConnectionInfo("COM1", &settings, chain);
}

ScriptHarness::~ScriptHarness() {
  // The engine is stopped and released before the queue goes, because it holds a pointer to it.
  // Reports still queued are drained before the delete.
  engine->StopEngine(TRUE);
  engine->Release();
  DrainReports();
  delete m_pQueue;
  chain->Release();
  comm->Release();
}

void ScriptHarness::Start(const std::string& script) {
  engine->SetScriptText(script);
  engine->RunEngine();
}

void ScriptHarness::DrainReports() {
  DWORD self = GetCurrentThreadId();
  m_pQueue->Drain([&](const dravelx::ScriptReport& r) {
    if (GetCurrentThreadId() != self) wrongThread = true;
    delivered.push_back(r);
  });
}

// Looks through all reports delivered so far, so one "cleared" left from an earlier run satisfies
// it at once. A single deadline covers all the rounds.
bool ScriptHarness::WaitCleared(int realMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    DrainReports();
    for (auto& r : delivered) {
      if (r.kind == dravelx::ScriptReport::cleared) return true;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    // The flag stays set until consumed, so a report arriving between the drain and this wait is
    // not missed.
    if (!m_cv.wait_until(guard, deadline, [&] { return m_woken; })) return false;
    m_woken = false;
  }
}

// Polls in real time, so it works while the manual clock stands still.
bool ScriptHarness::WaitForWait(int realMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!engine->IsWaitPending()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool ScriptHarness::WaitBlocked(int realMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  // The count moves before the thread blocks; the previous wait of the same
  // thread is over by then, so the waiter below is the new one.
  while (engine->GetBlockCount() <= m_nSeenBlocks) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Remembering the count makes the next call demand a newer block: after 3 it waits for at least
  // 4. The clock check below has its own timeout, so the whole call can take about twice realMs.
  m_nSeenBlocks = engine->GetBlockCount();
  m_bBlockSeen = true;
  return NvClockWaitForTimedWaiters(1, static_cast<DWORD>(realMs)) != FALSE;
}

bool ScriptHarness::StepClock(ULONGLONG ms, int realMs) {
  // If the test has already called WaitBlocked, that block is used here. Waiting for another could
  // time out, since the engine may not move until the clock does.
  if (!m_bBlockSeen && !WaitBlocked(realMs)) return false;
  m_bBlockSeen = false;
  NvClockAdvance(ms);
  return true;
}

}  // namespace script_test
