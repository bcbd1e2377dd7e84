#include "script/ScriptEngine.h"

#include <win32.h>
#include <win/userwait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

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
  if ((varData.vt & VT_ARRAY) == 0 || varData.parray == nullptr || SafeArrayGetDim(varData.parray) != 1)
    return E_INVALIDARG;
  SAFEARRAY* psa = varData.parray;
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
  if (bWait && !self) Join();
  return TRUE;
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

  for (;;) {
    m_nRunState = running;
    if (ConnectScriptTransport()) {
      Report([](IScriptOwner& o, int id) { o.OnScriptStarted(id); });
      while (!m_bStop.load()) {
        BOOL more;
        {
          std::lock_guard<std::mutex> guard(m_engineLock);
          more = ExecuteNext();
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

BOOL CScriptEngine::RunSynchronously(ULONGLONG nSteps) {
  m_bSyncRun = true;
  m_dwThreadId = GetCurrentThreadId();
  Rewind();
  ResetEvent(m_hStopEvent);
  m_bStop = false;
  m_nRunState = running;
  BOOL ended = FALSE;
  for (ULONGLONG i = 0; i < nSteps; ++i) {
    if (m_bStop.load() || !ExecuteNext()) {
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
  root->m_sendQueue.Append(pData, nCount);
}

void CScriptEngine::FlushSendQueue() {
  CScriptEngine* root = RootEngine();
  std::lock_guard<std::mutex> guard(root->m_sendLock);
  if (root->m_sendQueue.IsEmpty()) return;
  root->WriteToTransport(root->m_sendQueue.GetData(), root->m_sendQueue.GetLength());
  root->m_sendQueue.Clear();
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
  if (pData && nCount) m_receive.Append(pData, nCount);
  UINT size = m_receive.GetLength();
  if (m_nWaitLength == 0) {
    if (size > 512) m_receive.Erase(0, static_cast<int>(size - 512));
    return;
  }
  if (size < m_nWaitLength) return;
  CScriptEngine* target = m_pWaitInterp ? m_pWaitInterp : this;
  if (m_waitPattern.IsEmpty()) {
    if (!m_strTarget.empty()) target->SetVariableBytes(m_strTarget, m_receive.GetData(), m_nWaitLength);
    m_receive.Erase(0, static_cast<int>(m_nWaitLength));
    m_nWaitLength = 0;
    SetEvent(m_hDataArrived);
    return;
  }
  UINT len = m_waitPattern.GetLength();
  for (UINT i = 0; i + len <= size; ++i) {
    if (target->MatchPattern(m_waitPattern, m_receive.GetData() + i, len)) {
      if (!m_strTarget.empty()) target->SetVariableBytes(m_strTarget, m_receive.GetData() + i, len);
      m_receive.Erase(0, static_cast<int>(i + len));
      m_nWaitLength = 0;
      SetEvent(m_hDataArrived);
      return;
    }
  }
  // No match can begin in these any more.
  m_receive.Erase(0, static_cast<int>(size - len + 1));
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
  bool early;
  {
    std::lock_guard<std::mutex> guard(root->m_waitLock);
    if (bPattern) {
      root->m_waitPattern.AssignBuffer(*ArgumentValue(1));
      root->m_nWaitLength = root->m_waitPattern.GetLength();
    } else {
      root->m_waitPattern.Clear();
      root->m_waitPattern.ClearLabels();
      LONG n = ArgumentNumber(1, big, 0);
      root->m_nWaitLength = n < 0 ? 0 : static_cast<UINT>(n);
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
    if (!pending) {
      DeleteVariable("Timeout");
    } else {
      HANDLE handles[2] = {root->m_hDataArrived, root->m_hStopEvent};
      ++root->m_nBlocks;
      // A run on the caller's thread has no transport to deliver data and
      // nobody to stop it from outside: its waits time out at once.
      DWORD limit = root->m_bSyncRun ? 0 : timeout < 0 ? INFINITE : static_cast<DWORD>(timeout);
      DWORD r = WaitForMultipleObjects(2, handles, FALSE, limit);
      if (r == WAIT_OBJECT_0)
        DeleteVariable("Timeout");
      else if (r == WAIT_TIMEOUT)
        SetVariableText("Timeout", std::string());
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
  Root()->SetVariableText("Failed", text);
}

void CScriptEngine::ReportError(const std::string& text) {
  SetFailed(text);
  m_nRunState = stoppedByScript;
  Root()->StopEngine(FALSE);
}

const ScriptCommandEntry* CScriptEngine::LookupToken(const std::string& token, CDataBuffer& value, std::string& name,
                                                     size_t& consumed) {
  if (CLibraryItemMap::Exists(token)) {
    name = token;
    consumed = token.size();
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
    ReportError("'" + label + "' : calls nested too deep");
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
  GetVariableValue(name, &current);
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
  out.AppendInt(u, width, big);
  SetVariableValue(name, out);
}

void CScriptEngine::SendFile() {
  if (ArgumentCount() < 1) return;
  std::string path = ArgumentText(1);
  // Only plain files: a device or a pipe named here would be read without
  // end (or block the script thread for ever).
  struct stat st {};
  std::FILE* f = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (f == nullptr) {
    SetFailed("Failed Openning File " + path);
    return;
  }
  CDataBuffer bytes(2048);
  BYTE buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.Append(buf, static_cast<UINT>(n));
  std::fclose(f);
  QueueWrite(bytes.GetData(), bytes.GetLength());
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
      if (target->IsWholeLabel()) {
        CDataBuffer pattern(*target);
        CDataBuffer value(n >= 2 ? *ArgumentValue(2) : CDataBuffer(256));
        MatchPattern(pattern, value.GetData(), value.GetLength());
      } else {
        SetVariableValue(ArgumentWord(1), n >= 2 ? *ArgumentValue(2) : CDataBuffer(256));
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
        CDataBuffer v(*ArgumentValue(1));
        LONG width = ArgumentNumber(2, big, 0);
        v.Resize(width < 0 ? 0 : static_cast<UINT>(width), 0);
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
      if (n >= 1) SetVariableValue("ReturnData", *ArgumentValue(1));
      CScriptInterpreter::StopEngine(FALSE);
      break;
    case kCmdStop:
      m_nRunState = stoppedByScript;
      if (n >= 1) SetVariableValue("ReturnData", *ArgumentValue(1));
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
      if (ui && ui->MessageBox(text, caption) == IDCANCEL) Root()->StopEngine(FALSE);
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
        part.Append(v->GetData() + pos, take);
      }
      SetResult(part);
      break;
    }
    case kCmdStr2Hex: {
      if (n < 1) break;
      const CDataBuffer* v = ArgumentValue(1);
      LONG count = n >= 2 ? ArgumentNumber(2, big, 0) : static_cast<LONG>(v->GetLength() / 2);
      if (count < 0) count = 0;
      CDataBuffer out(256);
      if (v->IsWholeLabel()) {
        out.AssignBuffer(*v);
        out.Resize(static_cast<UINT>(count), 0xEE);
        out.SetWholeLabel();
      } else {
        std::string text = v->ToString();
        for (LONG i = 0; i < count; ++i) {
          size_t at = static_cast<size_t>(i) * 2;
          int value = 0, digits = 0;
          while (digits < 2 && at + static_cast<size_t>(digits) < text.size()) {
            int d = HexDigit(text[at + static_cast<size_t>(digits)]);
            if (d < 0) break;
            value = value * 16 + d;
            ++digits;
          }
          BYTE b = static_cast<BYTE>(value);
          out.Append(&b, 1);
        }
      }
      SetResult(out);
      break;
    }
    case kCmdHex2Str: {
      if (n < 1) break;
      const CDataBuffer* v = ArgumentValue(1);
      std::string text;
      char buf[4];
      for (UINT i = 0; i < v->GetLength(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", v->ByteAt(static_cast<int>(i)));
        text += buf;
      }
      CDataBuffer out(256);
      out.Append(text.data(), static_cast<UINT>(text.size()));
      SetResult(out);
      break;
    }
    case kCmdReverse: {
      if (n < 1) break;
      CDataBuffer v(*ArgumentValue(1));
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
