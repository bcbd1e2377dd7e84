#include "script/ScriptEngine.h"

#include <win32.h>
#include <win/userwait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "script/ScriptLibrary.h"
#include "script/ScriptPrompt.h"

namespace dravelx {

namespace {

// Library items calling library items: deep enough for any real library,
// shallow enough that a self-calling item fails instead of eating the stack.
constexpr int kMaxCallDepth = 100;

std::string HexResult(const char* fmt, HRESULT hr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned>(hr));
  return buf;
}

CDataBuffer OneByte(BYTE b) {
  CDataBuffer v(256);
  v.Append(&b, 1);
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CScriptEngine* CScriptEngine::Create() {
  return new (std::nothrow) CScriptEngine();
}

CScriptEngine::CScriptEngine() {
  // A transport in another process may hold the engine's sink after the
  // control let go of it: the module that holds its code stays loaded.
  if (nv::com::g_pModule) nv::com::g_pModule->Lock();
  m_hThreadEnded = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  m_hDataArrived = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_pSettings = &m_ownSettings;
}

CScriptEngine::~CScriptEngine() {
  DropChild();
  StopEngine(TRUE);
  {
    std::lock_guard<std::mutex> guard(m_threadLock);
    // Only left when the last reference went on the script thread itself.
    if (m_hThread) CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  DisconnectScriptTransport();
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_sendQueue.Clear();
  }
  if (m_pWaitInterp) m_pWaitInterp->Release();
  if (m_pChain) m_pChain->Release();
  if (m_hThreadEnded) CloseHandle(m_hThreadEnded);
  if (m_hDataArrived) CloseHandle(m_hDataArrived);
  if (nv::com::g_pModule) nv::com::g_pModule->Unlock();
}

STDMETHODIMP CScriptEngine::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID__IDravelCommEvents)) {
    *ppv = static_cast<_IDravelCommEvents*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CScriptEngine::OnRecieveData(VARIANT varData) {
  if ((varData.vt & VT_ARRAY) == 0) return E_INVALIDARG;
  // An array passed by reference holds the address of the array's pointer.
  SAFEARRAY* psa = (varData.vt & VT_BYREF) ? (varData.pparray ? *varData.pparray : nullptr) : varData.parray;
  if (psa == nullptr || SafeArrayGetDim(psa) != 1) return E_INVALIDARG;
  UINT count = psa->rgsabound[0].cElements;
  void* data = nullptr;
  if (count == 0 || FAILED(SafeArrayAccessData(psa, &data))) return S_OK;
  if (data) Root()->OnIncomingData(static_cast<const BYTE*>(data), count);
  SafeArrayUnaccessData(psa);
  return S_OK;
}

void CScriptEngine::SetOwner(IScriptOwner* pOwner, int nId) {
  // Waits for a report in progress: once this returns, the old owner hears
  // nothing more from this engine.
  std::lock_guard<std::mutex> guard(m_ownerLock);
  m_pOwner = pOwner;
  m_nOwnerId = nId;
}

template <class F>
void CScriptEngine::Report(F&& report) {
  std::lock_guard<std::mutex> guard(m_ownerLock);
  if (m_pOwner) report(*m_pOwner, m_nOwnerId);
}

void CScriptEngine::SetConnectionInfo(const std::string& strChainInfo, CScriptSettings* pSettings,
                                      IDravelChain* pChain) {
  m_pSettings = pSettings ? pSettings : &m_ownSettings;
  m_strChainInfo = strChainInfo.empty() ? m_pSettings->m_strDefaultInfo : strChainInfo;
  if (pChain) {
    pChain->AddRef();
    if (m_pChain) m_pChain->Release();
    m_pChain = pChain;
    m_bChainGiven = true;
  }
}

// ---------------------------------------------------------------------------
// Thread and run control.

BOOL CScriptEngine::RunEngine() {
  if (IsThreadAlive()) StopEngine(TRUE);
  Join();  // a thread that ended by itself is closed here
  Rewind();
  ResetEvent(m_hStopEvent);
  m_bStop = false;
  AddRef();  // the thread's own reference, kept to its last access
  DWORD id = 0;
  std::lock_guard<std::mutex> guard(m_threadLock);
  HANDLE h = CreateThread(nullptr, 0, &CScriptEngine::ScriptThreadProc, this, CREATE_SUSPENDED, &id);
  if (h == nullptr) {
    Release();
    return FALSE;
  }
  ResetEvent(m_hThreadEnded);
  m_hThread = h;
  m_dwThreadId = id;
  ResumeThread(h);
  return TRUE;
}

BOOL CScriptEngine::IsThreadAlive() {
  std::lock_guard<std::mutex> guard(m_threadLock);
  return m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

BOOL CScriptEngine::StopEngine(BOOL bWait) {
  bool self = m_dwThreadId.load() == GetCurrentThreadId();
  bool thread;
  {
    std::lock_guard<std::mutex> guard(m_threadLock);
    thread = m_hThread != nullptr;
  }
  bool running = thread || m_bSyncRun;
  // The reading position and the child belong to the thread that runs the
  // script; another thread only raises the flag below.
  if (self || !running) CScriptInterpreter::StopEngine(bWait);
  if (m_pParent != nullptr || !running) return TRUE;
  int expected = running ? 1 : 0;
  m_nRunState.compare_exchange_strong(expected, stopping);
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_sendQueue.Clear();
  }
  m_bStop = true;
  SetEvent(m_hStopEvent);
  // A prompt or message box of the script ends as its Stop or Cancel button
  // would: the host's stop never waits for a user. One that is opening just
  // now sees the flag as it opens (ScriptPromptDialog.cpp).
  if (!self && thread) EndScriptWindows(m_dwThreadId.load());
  if (bWait && !self) Join();
  return TRUE;
}

void CScriptEngine::EndScriptWindows(DWORD dwThreadId) {
  if (dwThreadId == 0) return;
  EnumThreadWindows(
      dwThreadId,
      [](HWND h, LPARAM) -> BOOL {
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      0);
}

void CScriptEngine::Join() {
  if (m_dwThreadId.load() == GetCurrentThreadId()) return;
  HANDLE dup = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_hThread == nullptr) return;
    // Waiting on a copy lets several threads join at once while one of them
    // closes the original.
    if (!DuplicateHandle(GetCurrentProcess(), m_hThread, GetCurrentProcess(), &dup, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      dup = nullptr;
  }
  if (dup) {
    nv::WaitServing(1, &dup, 0, INFINITE, 0);
    CloseHandle(dup);
  }
  std::lock_guard<std::mutex> guard(m_threadLock);
  if (m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) {
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
  }
}

DWORD WINAPI CScriptEngine::ScriptThreadProc(LPVOID pParam) {
  static_cast<CScriptEngine*>(pParam)->ThreadMain();
  return 0;
}

void CScriptEngine::ThreadMain() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (m_pChain == nullptr) {
    IDravelChain* chain = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_ALL, IID_IDravelChain,
                                   reinterpret_cast<void**>(&chain))))
      m_pChain = chain;
  }
  m_nSeed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(GetCurrentThreadId());
  m_bFailedUnstored = false;

  for (;;) {
    m_nRunState = running;
    if (ConnectScriptTransport()) {
      Report([](IScriptOwner& o, int id) { o.OnScriptStarted(id); });
      while (!m_bStop.load()) {
        BOOL more;
        {
          std::lock_guard<std::mutex> guard(m_engineLock);
          more = Step();
        }
        if (!more) break;
      }
      // A stopped script's unsent bytes are dropped, never written late.
      if (!m_bStop.load()) FlushSendQueue();
    } else {
      Report([](IScriptOwner& o, int id) { o.OnScriptConnectFailed(id, 0); });
    }
    {
      CDataBuffer failed(256);
      bool hasFailed = GetVariableValue("Failed", &failed);
      std::string text = hasFailed ? failed.ToString() : std::string();
      if (!hasFailed && m_bFailedUnstored.load()) {
        hasFailed = true;
        text = "Out of memory";
      }
      Report([&](IScriptOwner& o, int id) { o.OnScriptEnded(id, hasFailed ? FALSE : TRUE, text); });
    }
    if (m_bStop.load() || !VariableExists("RepeatScript")) break;
    std::lock_guard<std::mutex> guard(m_engineLock);
    Rewind();
  }

  DisconnectScriptTransport();
  if (m_pChain && !m_bChainGiven) {
    m_pChain->Release();
    m_pChain = nullptr;
  }
  m_nRunState = idle;
  // Cleared goes before thread-ended: whoever waits for the end sees every
  // report already handed over.
  Report([](IScriptOwner& o, int id) { o.OnScriptCleared(id); });
  SetEvent(m_hThreadEnded);
  CoUninitialize();
  Release();  // the last access of this thread to the engine
}

BOOL CScriptEngine::Step() {
  try {
    return ExecuteNext();
  } catch (const CScriptFailure& failure) {
    FailRun(failure.Text());
  } catch (const std::bad_alloc&) {
    FailRun("Out of memory");
  }
  return FALSE;
}

void CScriptEngine::FailRun(const std::string& text) {
  // Storing the text needs memory too; when even that cannot be had the run
  // still ends as a failure (see the ended report).
  try {
    SetFailed(text);
  } catch (const std::bad_alloc&) {
    RootEngine()->m_bFailedUnstored = true;
  }
  m_nRunState = stoppedByScript;
  Root()->StopEngine(FALSE);
}

BOOL CScriptEngine::RunSynchronously(ULONGLONG nSteps) {
  m_bSyncRun = true;
  m_dwThreadId = GetCurrentThreadId();
  Rewind();
  ResetEvent(m_hStopEvent);
  m_bStop = false;
  m_nRunState = running;
  BOOL ended = FALSE;
  m_bFailedUnstored = false;
  for (ULONGLONG i = 0; i < nSteps; ++i) {
    if (m_bStop.load() || !Step()) {
      ended = TRUE;
      break;
    }
  }
  // Without a transport the queue stays for the caller to read.
  if (ended && !m_bStop.load() && m_pTransport) FlushSendQueue();
  m_nRunState = idle;
  m_dwThreadId = 0;
  m_bSyncRun = false;
  return ended;
}

// ---------------------------------------------------------------------------
// Transport.

BOOL CScriptEngine::ConnectScriptTransport() {
  if (m_pTransport) return TRUE;
  DeleteVariable("Failed");
  IDravelChain* chain = m_pChain;
  if (chain) {
    chain->AddRef();
  } else if (FAILED(CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_ALL, IID_IDravelChain,
                                     reinterpret_cast<void**>(&chain)))) {
    chain = nullptr;
  }
  if (chain == nullptr) {
    SetFailed(HexResult("Port Error [3] %08x", E_FAIL));
    return FALSE;
  }
  IDravelComm* comm = nullptr;
  CComBSTR info(m_strChainInfo), def(m_pSettings->m_strDefaultInfo);
  HRESULT hr = chain->CreateUsingChainInfo(info, &comm, def);
  chain->Release();
  if (FAILED(hr) || comm == nullptr) {
    if (comm) comm->Release();
    SetFailed(HexResult("Port Error [1] %08x", FAILED(hr) ? hr : E_FAIL));
    return FALSE;
  }
  IConnectionPointContainer* cpc = nullptr;
  IConnectionPoint* cp = nullptr;
  hr = comm->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (SUCCEEDED(hr)) hr = cpc->FindConnectionPoint(IID__IDravelCommEvents, &cp);
  if (SUCCEEDED(hr)) hr = cp->Advise(static_cast<_IDravelCommEvents*>(this), &m_dwCookie);
  if (cp) cp->Release();
  if (cpc) cpc->Release();
  if (FAILED(hr)) {
    comm->Disconnect();
    comm->Release();
    m_dwCookie = 0;
    SetFailed(HexResult("Port Error [2] %08x", hr));
    return FALSE;
  }
  m_pTransport = comm;
  return TRUE;
}

void CScriptEngine::DisconnectScriptTransport() {
  if (m_pTransport == nullptr) return;
  if (m_dwCookie != 0) {
    IConnectionPointContainer* cpc = nullptr;
    if (SUCCEEDED(m_pTransport->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
      IConnectionPoint* cp = nullptr;
      if (SUCCEEDED(cpc->FindConnectionPoint(IID__IDravelCommEvents, &cp))) {
        cp->Unadvise(m_dwCookie);
        cp->Release();
      }
      cpc->Release();
    }
  }
  m_pTransport->Release();
  m_pTransport = nullptr;
  m_dwCookie = 0;
}

void CScriptEngine::WriteToTransport(const BYTE* pData, UINT nCount) {
  if (m_pParent) {
    m_pParent->WriteToTransport(pData, nCount);
    return;
  }
  if (m_pTransport == nullptr || nCount == 0) return;
  LONG written = 0;
  m_pTransport->WriteData(static_cast<LONG>(nCount), const_cast<BYTE*>(pData), &written);
}

void CScriptEngine::QueueWrite(const BYTE* pData, UINT nCount) {
  CScriptEngine* root = RootEngine();
  std::lock_guard<std::mutex> guard(root->m_sendLock);
  // Bytes wait here until "Purge" or the script's end: a loop that queues
  // without purging fails at the limit instead of taking the host's memory.
  ULONGLONG total = static_cast<ULONGLONG>(root->m_sendQueue.GetLength()) + nCount;
  if (total > kMaxScriptValue) ThrowValueAboveLimit("Send queue", total);
  CheckStored(root->m_sendQueue.Append(pData, nCount), total);
}

void CScriptEngine::FlushSendQueue() {
  CScriptEngine* root = RootEngine();
  // The bytes leave the queue under its lock and are written outside it, so
  // that a stop from the host never waits for the transport to get the lock.
  // A queue longer than a frame is written a slice at a time, with a look at
  // the stop flag between slices; what a stop leaves is never sent.
  UINT length;
  BYTE* bytes;
  {
    std::lock_guard<std::mutex> guard(root->m_sendLock);
    if (root->m_sendQueue.IsEmpty()) return;
    length = root->m_sendQueue.GetLength();
    bytes = root->m_sendQueue.Detach();
  }
  std::unique_ptr<BYTE, void (*)(void*)> owned(bytes, &std::free);
  for (UINT done = 0; done < length;) {
    UINT n = std::min<UINT>(length - done, kScriptSlice);
    root->WriteToTransport(bytes + done, n);
    done += n;
    if (done < length && SliceDone()) break;
  }
}

CDataBuffer CScriptEngine::GetSendQueue() {
  CScriptEngine* root = RootEngine();
  std::lock_guard<std::mutex> guard(root->m_sendLock);
  return CDataBuffer(root->m_sendQueue);
}

// ---------------------------------------------------------------------------
// Receiving and waiting.

void CScriptEngine::OnIncomingData(const BYTE* pData, UINT nCount) {
  if (m_pParent) {
    Root()->OnIncomingData(pData, nCount);
    return;
  }
  std::lock_guard<std::mutex> guard(m_waitLock);
  // This runs on the thread that delivers the transport's events: nothing
  // may leave it. The wait learns of a failure and fails the run.
  ULONGLONG missing = 0;
  try {
    ReceiveLocked(pData, nCount);
  } catch (const CScriptFailure& failure) {
    missing = std::max<ULONGLONG>(1, failure.Missing());
  } catch (...) {
    missing = 1;
  }
  if (missing) {
    m_nReceiveFailed = missing;
    SetEvent(m_hDataArrived);
  }
}

void CScriptEngine::ReceiveLocked(const BYTE* pData, UINT nCount) {
  if (m_nWaitLength == 0) {
    // Nothing waits: only the last 512 bytes are kept for the next wait, so
    // only they are taken in, however much arrives.
    if (pData && nCount >= 512) {
      m_receive.Clear();
      CheckStored(m_receive.Append(pData + (nCount - 512), 512), 512);
    } else if (pData && nCount) {
      CheckStored(m_receive.Append(pData, nCount), static_cast<ULONGLONG>(m_receive.GetLength()) + nCount);
    }
    UINT size = m_receive.GetLength();
    if (size > 512) m_receive.Erase(0, static_cast<int>(size - 512));
    return;
  }
  if (pData && nCount)
    CheckStored(m_receive.Append(pData, nCount), static_cast<ULONGLONG>(m_receive.GetLength()) + nCount);
  UINT size = m_receive.GetLength();
  if (size < m_nWaitLength) return;
  CScriptEngine* target = m_pWaitInterp ? m_pWaitInterp : this;
  if (m_waitPattern.IsEmpty()) {
    if (!m_strTarget.empty()) target->StoreBytes(m_strTarget, m_receive.GetData(), m_nWaitLength);
    m_receive.Erase(0, static_cast<int>(m_nWaitLength));
    m_nWaitLength = 0;
    SetEvent(m_hDataArrived);
    return;
  }
  UINT len = m_waitPattern.GetLength();
  // Each start may compare the whole pattern: the stop flag is looked at
  // after about a slice of comparing, and the starts passed by then are
  // dropped (no match can begin in them).
  const UINT startsPerSlice = std::max<UINT>(1, kScriptSlice / len);
  UINT i = 0;
  for (; i + len <= size; ++i) {
    if (i % startsPerSlice == startsPerSlice - 1 && SliceDone()) break;
    if (target->MatchPattern(m_waitPattern, m_receive.GetData() + i, len)) {
      if (!m_strTarget.empty()) target->StoreBytes(m_strTarget, m_receive.GetData() + i, len);
      m_receive.Erase(0, static_cast<int>(i + len));
      m_nWaitLength = 0;
      SetEvent(m_hDataArrived);
      return;
    }
  }
  // No match can begin in these any more.
  m_receive.Erase(0, static_cast<int>(i));
}

UINT CScriptEngine::GetReceivedCount() {
  CScriptEngine* root = RootEngine();
  std::lock_guard<std::mutex> guard(root->m_waitLock);
  return root->m_receive.GetLength();
}

BOOL CScriptEngine::IsWaitPending() {
  CScriptEngine* root = RootEngine();
  std::lock_guard<std::mutex> guard(root->m_waitLock);
  return root->m_nWaitLength != 0;
}

void CScriptEngine::Wait(bool bPattern) {
  if (ArgumentCount() < 1) return;
  CScriptEngine* root = RootEngine();
  BOOL big = IsBigEndian();
  LONG timeout = ArgumentCount() >= 2 ? ArgumentNumber(2, big, -1) : -1;
  std::string target = ArgumentCount() >= 3 ? ArgumentWord(3) : std::string("IncomingData");
  UINT count = 0;
  if (!bPattern) {
    LONG n = ArgumentNumber(1, big, 0);
    count = n < 0 ? 0 : static_cast<UINT>(n);
    // The receive buffer holds what the wait still needs: never more than
    // the limit.
    CheckCount(ArgumentWord(0), count);
  }
  bool early;
  {
    std::lock_guard<std::mutex> guard(root->m_waitLock);
    if (bPattern) {
      AssignValue(root->m_waitPattern, *ArgumentValue(1));
      root->m_nWaitLength = root->m_waitPattern.GetLength();
    } else {
      root->m_waitPattern.Clear();
      root->m_waitPattern.ClearLabels();
      root->m_nWaitLength = count;
    }
    root->m_strTarget = target;
    if (root->m_nWaitLength != 0) {
      AddRef();
      if (root->m_pWaitInterp) root->m_pWaitInterp->Release();
      root->m_pWaitInterp = this;
    }
    early = root->m_nWaitLength != 0 && root->m_receive.GetLength() >= root->m_nWaitLength;
  }
  bool waited = false;
  {
    std::lock_guard<std::mutex> guard(root->m_waitLock);
    waited = root->m_nWaitLength != 0;
  }
  if (waited) {
    if (early) root->OnIncomingData(nullptr, 0);
    bool pending;
    {
      std::lock_guard<std::mutex> guard(root->m_waitLock);
      pending = root->m_nWaitLength != 0;
    }
    if (!pending && root->m_nReceiveFailed.load() == 0) {
      DeleteVariable("Timeout");
    } else if (pending) {
      HANDLE handles[2] = {root->m_hDataArrived, root->m_hStopEvent};
      ++root->m_nBlocks;
      // A run on the caller's thread has no transport to deliver data and
      // nobody to stop it from outside: its waits time out at once.
      DWORD limit = root->m_bSyncRun ? 0 : timeout < 0 ? INFINITE : static_cast<DWORD>(timeout);
      DWORD r = WaitForMultipleObjects(2, handles, FALSE, limit);
      if (r == WAIT_OBJECT_0 && root->m_nReceiveFailed.load() == 0)
        DeleteVariable("Timeout");
      else if (r == WAIT_TIMEOUT)
        StoreText("Timeout", std::string());
    }
  }
  CScriptEngine* done = nullptr;
  {
    std::lock_guard<std::mutex> guard(root->m_waitLock);
    ResetEvent(root->m_hDataArrived);
    root->m_waitPattern.Clear();
    root->m_waitPattern.ClearLabels();
    root->m_nWaitLength = 0;
    done = root->m_pWaitInterp;
    root->m_pWaitInterp = nullptr;
  }
  if (done) done->Release();
  // The bytes the wait was waiting for, or a capture of them, could not be
  // stored: the wait has no data to give.
  if (ULONGLONG missing = root->m_nReceiveFailed.exchange(0)) ThrowOutOfMemory(missing);
}

void CScriptEngine::Delay() {
  LONG ms = ArgumentCount() >= 1 ? ArgumentNumber(1, IsBigEndian(), static_cast<LONG>(m_nDefaultDelay))
                                 : static_cast<LONG>(m_nDefaultDelay);
  CScriptEngine* root = RootEngine();
  ++root->m_nBlocks;
  // As with the waits: a run on the caller's thread does not block.
  if (root->m_bSyncRun) return;
  WaitForSingleObject(root->GetStopEvent(), ms == -1 ? INFINITE : static_cast<DWORD>(ms));
}

// ---------------------------------------------------------------------------
// Statements.

void CScriptEngine::SetFailed(const std::string& text) {
  // Without the memory for the text the run still ends as a failure.
  if (!Root()->SetVariableText("Failed", text)) RootEngine()->m_bFailedUnstored = true;
}

void CScriptEngine::ReportError(const std::string& text) {
  SetFailed(text);
  m_nRunState = stoppedByScript;
  Root()->StopEngine(FALSE);
}

const ScriptCommandEntry* CScriptEngine::LookupToken(const std::string& token, CDataBuffer& value, std::string& name,
                                                     size_t& consumed) {
  // Library items are tried first: by the whole token, then by the longest
  // part of it before a comment marker (a label may hold a marker itself, and
  // a comment right behind a call must not hide it).
  std::string word = token;
  if (!CLibraryItemMap::Exists(word))
    for (size_t cut : MarkerPositions(token))
      if (CLibraryItemMap::Exists(token.substr(0, cut))) {
        word = token.substr(0, cut);
        break;
      }
  if (CLibraryItemMap::Exists(word)) {
    name = word;
    consumed = word.size();
    return &kLibraryCallEntry;
  }
  return CScriptInterpreter::LookupToken(token, value, name, consumed);
}

void CScriptEngine::OnVariableSet(const std::string& name, const CDataBuffer& value) {
  if (m_pParent)
    m_pParent->OnVariableSet(name, value);
  else
    Report([&](IScriptOwner& o, int id) { o.OnVariableSet(id, name, value); });
}

void CScriptEngine::OnVariableDeleted(const std::string& name) {
  if (m_pParent)
    m_pParent->OnVariableDeleted(name);
  else
    Report([&](IScriptOwner& o, int id) { o.OnVariableDeleted(id, name); });
}

CScriptInterpreter* CScriptEngine::CreateChild(int id) {
  if (id != kCmdLibraryCall) return nullptr;
  std::string label = ArgumentWord(0), script, chain;
  if (!CLibraryItemMap::Find(label, &script, &chain)) return nullptr;
  int depth = 0;
  for (CScriptInterpreter* p = this; p; p = p->GetParent()) ++depth;
  if (depth > kMaxCallDepth) {
    ReportError("'" + PrintableText(label) + "' : calls nested too deep");
    return nullptr;
  }
  CScriptEngine* child = Create();
  if (child == nullptr) return nullptr;
  child->SetScriptText(script);
  child->SetConnectionInfo(chain, m_pSettings, nullptr);
  child->m_nDefaultDelay = m_nDefaultDelay;
  return child;
}

void CScriptEngine::PromptForData() {
  CScriptArgs* list = OpenList();
  if (list == nullptr) return;
  int n = ArgumentCount();
  PromptSpec spec = ParsePromptStatement(ArgumentWord(0), n, ArgumentWord(1), ArgumentText(2));
  CScriptSettings& settings = *m_pSettings;
  std::string answer;
  if (!spec.strDefault.empty() && settings.m_bAnswerWithDefaults) {
    answer = spec.strDefault;
  } else {
    ScriptPromptRequest request;
    request.strLabel = FormatPromptLabel(spec.strLabel);
    request.strValue = spec.strDefault;
    request.bDefaultButtonEnabled = settings.m_bAnswerWithDefaults ? FALSE : TRUE;
    request.pStop = &RootEngine()->m_bStop;
    IScriptUserInterface* ui = RootEngine()->m_pUi;
    // Nobody to ask: the prompt is refused, as with its "Stop" button.
    int r = ui ? ui->Prompt(request, settings) : IDCANCEL;
    if (r != IDOK) {
      StopEngine(FALSE);
      return;
    }
    answer = request.strValue;
  }
  SetResultText(answer);
}

void CScriptEngine::Arithmetic(int id) {
  if (ArgumentCount() < 1) return;
  BOOL big = IsBigEndian();
  std::string name = ArgumentWord(1);
  LONG n = ArgumentCount() >= 2 ? ArgumentNumber(2, big, 1) : 1;
  CDataBuffer current(256);
  LoadVariable(name, &current);
  LONG value = current.GetAsInt32(big, 0);
  int width = current.IsEmpty() ? 1 : static_cast<int>(current.GetLength() > 4 ? 4 : current.GetLength());
  // Signed 32-bit arithmetic that wraps instead of overflowing.
  uint32_t u = static_cast<uint32_t>(value), m = static_cast<uint32_t>(n);
  switch (id) {
    case kCmdAdd: u += m; break;
    case kCmdSub: u -= m; break;
    case kCmdMul: u *= m; break;
    case kCmdDiv:
      if (n != 0 && !(value == INT32_MIN && n == -1)) u = static_cast<uint32_t>(value / n);
      break;
    case kCmdMod:
      if (n != 0) u = (n == -1) ? 0u : static_cast<uint32_t>(value % n);
      break;
    default: break;
  }
  CDataBuffer out(256);
  CheckStored(out.AppendInt(u, width, big), static_cast<ULONGLONG>(width));
  StoreValue(name, out);
}

void CScriptEngine::SendFile() {
  if (ArgumentCount() < 1) return;
  std::string path = ArgumentText(1);
  // Only plain files: a device or a pipe named here would be read without
  // end (or block the script thread for ever).
  struct stat st {};
  std::FILE* f = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (f == nullptr) {
    SetFailed("Failed Openning File " + PrintableText(path));
    return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  // The bytes wait in the send queue, which holds at most the limit.
  if (static_cast<ULONGLONG>(st.st_size) > kMaxScriptValue) ThrowAboveLimit(ArgumentWord(0), st.st_size);
  CDataBuffer bytes(2048);
  std::vector<BYTE> slice(kScriptSlice);
  size_t n;
  while ((n = std::fread(slice.data(), 1, slice.size(), f)) > 0) {
    // A file that grew since it was measured is held to the limit as well.
    ULONGLONG total = static_cast<ULONGLONG>(bytes.GetLength()) + n;
    if (total > kMaxScriptValue) ThrowAboveLimit(ArgumentWord(0), total);
    CheckStored(bytes.Append(slice.data(), static_cast<UINT>(n)), total);
    if (SliceDone()) return;
  }
  QueueWrite(bytes.GetData(), bytes.GetLength());
}

bool CScriptEngine::SliceDone() {
  CScriptEngine* root = RootEngine();
  if (root->m_sliceHook) root->m_sliceHook();
  return root->m_bStop.load();
}

void CScriptEngine::Str2Hex(BOOL big) {
  const CDataBuffer* v = ArgumentValue(1);
  LONG n = ArgumentCount() >= 2 ? ArgumentNumber(2, big, 0) : static_cast<LONG>(v->GetLength() / 2);
  UINT count = n < 0 ? 0 : static_cast<UINT>(n);
  CheckCount(ArgumentWord(0), count);
  CDataBuffer out(256);
  if (v->IsWholeLabel()) {
    AssignValue(out, *v);
    CheckStored(out.Resize(count, 0xEE), count);
    out.SetWholeLabel();
    SetResult(out);
    return;
  }
  // One allocation for the whole result, then the digits slice by slice.
  BYTE* p = count ? out.Reserve(count) : nullptr;
  CheckStored(count == 0 || p != nullptr, count);
  const BYTE* text = v->GetData();
  const size_t size = v->GetLength();
  for (UINT i = 0; i < count;) {
    const UINT end = std::min<UINT>(count, i + kScriptSlice);
    for (; i < end; ++i) {
      size_t at = static_cast<size_t>(i) * 2;
      int value = 0, digits = 0;
      while (digits < 2 && at + static_cast<size_t>(digits) < size) {
        int d = HexDigit(static_cast<char>(text[at + static_cast<size_t>(digits)]));
        if (d < 0) break;
        value = value * 16 + d;
        ++digits;
      }
      p[i] = static_cast<BYTE>(value);
    }
    // The run is being stopped: the statement leaves no result.
    if (i < count && SliceDone()) return;
  }
  SetResult(out);
}

void CScriptEngine::Hex2Str() {
  static const char kDigits[] = "0123456789ABCDEF";
  const CDataBuffer* v = ArgumentValue(1);
  const UINT size = v->GetLength();
  const ULONGLONG length = static_cast<ULONGLONG>(size) * 2;
  CheckCount(ArgumentWord(0), length);
  CDataBuffer out(256);
  BYTE* p = length ? out.Reserve(static_cast<UINT>(length)) : nullptr;
  CheckStored(length == 0 || p != nullptr, length);
  const BYTE* bytes = v->GetData();
  for (UINT i = 0; i < size;) {
    const UINT end = std::min<UINT>(size, i + kScriptSlice);
    for (; i < end; ++i) {
      p[2 * static_cast<size_t>(i)] = static_cast<BYTE>(kDigits[bytes[i] >> 4]);
      p[2 * static_cast<size_t>(i) + 1] = static_cast<BYTE>(kDigits[bytes[i] & 0x0F]);
    }
    if (i < size && SliceDone()) return;
  }
  SetResult(out);
}

void CScriptEngine::SetConnection() {
  if (ArgumentCount() < 1) return;
  CScriptEngine* root = RootEngine();
  IDravelComm* top = root->m_pTransport;
  if (top == nullptr) return;
  CComBSTR text(ArgumentText(1));
  top->AddRef();
  while (top) {
    IDravelComm* below = nullptr;
    if (FAILED(top->GetNextDravel(&below))) below = nullptr;
    HRESULT hr = top->Connect(text, below);
    top->Release();
    if (SUCCEEDED(hr)) {
      if (below) below->Release();
      break;
    }
    top = below;
  }
}

void CScriptEngine::ExecuteStatement(int id) {
  int n = ArgumentCount();
  BOOL big = IsBigEndian();
  switch (id) {
    case kCmdRand: {
      const CDataBuffer* a = ArgumentValue(1);
      const CDataBuffer* b = ArgumentValue(2);
      int low = (a && !a->IsEmpty()) ? a->ByteAt(0) : 0;
      int high = (b && !b->IsEmpty()) ? b->ByteAt(0) : 255;
      BYTE r = static_cast<BYTE>(low);
      if (high > low) r = static_cast<BYTE>(low + rand_r(&RootEngine()->m_nSeed) % (high - low + 1));
      SetResult(OneByte(r));
      break;
    }
    case kCmdSendFile:
      SendFile();
      break;
    case kCmdSet: {
      if (n < 1) break;
      const CDataBuffer* target = ArgumentValue(1);
      CDataBuffer empty(256);
      const CDataBuffer& source = n >= 2 ? *ArgumentValue(2) : empty;
      if (target->IsWholeLabel()) {
        CDataBuffer pattern(256), value(256);
        AssignValue(pattern, *target);
        AssignValue(value, source);
        MatchPattern(pattern, value.GetData(), value.GetLength());
      } else {
        StoreValue(ArgumentWord(1), source);
      }
      break;
    }
    case kCmdVal:
      if (n == 1) {
        if (VariableExists(ArgumentWord(1))) SetResult(*ArgumentValue(1));
        break;
      }
      [[fallthrough]];
    case kCmdHex:
      if (n >= 2) {
        LONG width = ArgumentNumber(2, big, 0);
        UINT w = width < 0 ? 0 : static_cast<UINT>(width);
        CheckCount(ArgumentWord(0), w);
        CDataBuffer v(256);
        AssignValue(v, *ArgumentValue(1));
        CheckStored(v.Resize(w, 0), w);
        SetResult(v);
      }
      break;
    case kCmdClear:
      if (n >= 1) DeleteVariable(ArgumentWord(1));
      break;
    case kCmdFail:
      SetFailed(n >= 1 ? ArgumentText(1) : std::string());
      break;
    case kCmdClearFail:
      Root()->DeleteVariable("Failed");
      break;
    case kCmdWaitForAny:
      Wait(false);
      break;
    case kCmdWaitForData:
      Wait(true);
      break;
    case kCmdDelay:
      Delay();
      break;
    case kCmdBreak:
      for (;;) {
        const ScriptCommandEntry* e = SkipBlock(false);
        if (e == nullptr || e->id == kCmdLoop) break;
      }
      break;
    case kCmdReturn:
      if (n >= 1) StoreValue("ReturnData", *ArgumentValue(1));
      CScriptInterpreter::StopEngine(FALSE);
      break;
    case kCmdStop:
      m_nRunState = stoppedByScript;
      if (n >= 1) StoreValue("ReturnData", *ArgumentValue(1));
      Root()->StopEngine(FALSE);
      break;
    case kCmdPurge:
      FlushSendQueue();
      break;
    case kCmdAdd:
    case kCmdSub:
    case kCmdMul:
    case kCmdDiv:
    case kCmdMod:
      Arithmetic(id);
      break;
    case kCmdSizeOf:
      if (n >= 1) SetResult(OneByte(static_cast<BYTE>(ArgumentValue(1)->GetLength() % 256)));
      break;
    case kCmdMsgBox: {
      std::string text = ArgumentText(1), caption = ArgumentText(2);
      if (text.empty()) text = "< No Message Given >";
      if (caption.empty()) caption = "Message";
      IScriptUserInterface* ui = RootEngine()->m_pUi;
      if (ui && ui->MessageBox(text, caption, &RootEngine()->m_bStop) == IDCANCEL) Root()->StopEngine(FALSE);
      break;
    }
    case kCmdStr:
      if (n >= 1) SetResultText("\"" + std::to_string(ArgumentNumber(1, big, 0)) + "\"");
      break;
    case kCmdPlaceholder: {
      CDataBuffer v = OneByte(0xEE);
      v.AddLabel(0, 1, std::string());
      SetResult(v);
      break;
    }
    case kCmdMid: {
      if (n < 2) break;
      const CDataBuffer* v = ArgumentValue(1);
      LONG start = ArgumentNumber(2, FALSE, 0);
      LONG count = n >= 3 ? ArgumentNumber(3, FALSE, 0) : -1;
      LONG pos = start < 1 ? 0 : start - 1;
      CDataBuffer part(256);
      if (static_cast<ULONG>(pos) < v->GetLength()) {
        UINT avail = v->GetLength() - static_cast<UINT>(pos);
        UINT take = (count < 0 || static_cast<ULONG>(count) > avail) ? avail : static_cast<UINT>(count);
        CheckStored(part.Append(v->GetData() + pos, take), take);
      }
      SetResult(part);
      break;
    }
    case kCmdStr2Hex:
      if (n >= 1) Str2Hex(big);
      break;
    case kCmdHex2Str:
      if (n >= 1) Hex2Str();
      break;
    case kCmdReverse: {
      if (n < 1) break;
      CDataBuffer v(256);
      AssignValue(v, *ArgumentValue(1));
      v.Reverse();
      SetResult(v);
      break;
    }
    case kCmdSetConnection:
      SetConnection();
      break;
    default:
      break;
  }
}

}  // namespace dravelx
