// A run of a script: the interpreter with its own thread, its own transport
// chain, the send queue, the receive buffer with the waits, and the reports to
// its owner. The same class without a thread serves the calls of library
// items.
#pragma once

#include <com.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "DravelInterfaces.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOwner.h"

namespace dravelx {

class CScriptEngine : public CScriptInterpreter, public _IDravelCommEvents {
 public:
  enum RunState { idle = 0, running = 1, stopping = 2, stoppedByScript = 3 };

  // Count 1 for the caller; none when memory runs out.
  static CScriptEngine* Create();

  // The transport event sink; its count is the engine's.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return AddRefInterpreter(); }
  STDMETHOD_(ULONG, Release)() override { return ReleaseInterpreter(); }
  STDMETHOD(OnRecieveData)(VARIANT varData) override;
  STDMETHOD(OnConnectInfoChange)(BSTR) override { return E_FAIL; }

  // A report being made meanwhile (from the script thread or the thread that
  // delivers data) ends before this returns; the old owner gets no later one.
  void SetOwner(IScriptOwner* pOwner, int nId);
  void SetUserInterface(IScriptUserInterface* pUi) { m_pUi = pUi; }
  // An empty text takes the settings' default info. A given chain object is
  // used to build the transport instead of a new one.
  void SetConnectionInfo(const std::string& strChainInfo, CScriptSettings* pSettings, IDravelChain* pChain);
  void SetDefaultDelay(DWORD ms) { m_nDefaultDelay = ms; }

  // Starts the script thread (a running script is stopped and joined first).
  BOOL RunEngine();
  // On the script thread (or with no thread): ends the script where it is.
  // From any other thread: only sets the stop flag and event and drops the
  // unsent bytes; with bWait it then waits for the thread to end and closes
  // it.
  BOOL StopEngine(BOOL bWait) override;
  // Runs the script on the calling thread, without a transport, for at most
  // nSteps steps; TRUE when it ended within them. Delays end at once and
  // waits time out at once: nothing could end them otherwise.
  BOOL RunSynchronously(ULONGLONG nSteps);

  int GetRunState() const { return m_nRunState.load(); }
  BOOL IsThreadAlive();
  // Whether a wait is now waiting for data (tests play transcripts with it).
  BOOL IsWaitPending();
  // How many times the script has begun to block in a delay or a wait; a
  // test that steps the clock tells a new wait from the one it just ended.
  DWORD GetBlockCount() { return RootEngine()->m_nBlocks.load(); }
  // A copy of the bytes queued and not yet written.
  CDataBuffer GetSendQueue();
  // How many received bytes are kept for the waits.
  UINT GetReceivedCount();
  // Tests: called on the working thread after each slice of long work, just
  // before the stop flag is looked at.
  void SetSliceHook(std::function<void()> hook) { RootEngine()->m_sliceHook = std::move(hook); }

  void OnIncomingData(const BYTE* pData, UINT nCount) override;
  void WriteToTransport(const BYTE* pData, UINT nCount) override;
  void QueueWrite(const BYTE* pData, UINT nCount) override;
  void FlushSendQueue();

 protected:
  CScriptEngine();
  ~CScriptEngine() override;

  const ScriptCommandEntry* LookupToken(const std::string& token, CDataBuffer& value, std::string& name,
                                        size_t& consumed) override;
  void OnVariableSet(const std::string& name, const CDataBuffer& value) override;
  void OnVariableDeleted(const std::string& name) override;
  void ExecuteStatement(int id) override;
  void PromptForData() override;
  void ReportError(const std::string& text) override;
  CScriptInterpreter* CreateChild(int id) override;

 private:
  static DWORD WINAPI ScriptThreadProc(LPVOID pParam);
  void ThreadMain();
  // One step of the run; a CScriptFailure (or a failed allocation of the
  // language runtime) raised inside it fails the run here.
  BOOL Step();
  void FailRun(const std::string& text);
  // The bytes received, with the wait lock held; may raise CScriptFailure.
  void ReceiveLocked(const BYTE* pData, UINT nCount);
  // A stop from another thread ends the windows the script thread shows.
  static void EndScriptWindows(DWORD dwThreadId);
  BOOL ConnectScriptTransport();
  void DisconnectScriptTransport();
  void Join();
  CScriptEngine* RootEngine() { return static_cast<CScriptEngine*>(Root()); }
  void Wait(bool bPattern);
  void Delay();
  void SetConnection();
  void Arithmetic(int id);
  void SendFile();
  void SetFailed(const std::string& text);
  // Statements that build long values, slice by slice.
  void Str2Hex(BOOL big);
  void Hex2Str();
  // Between two slices of long work: whether the run is being stopped.
  bool SliceDone();
  template <class F>
  void Report(F&& report);

  // Thread.
  std::mutex m_threadLock;
  HANDLE m_hThread = nullptr;
  std::atomic<DWORD> m_dwThreadId{0};
  bool m_bSyncRun = false;
  HANDLE m_hThreadEnded = nullptr;
  std::mutex m_engineLock;
  std::atomic<int> m_nRunState{idle};
  unsigned m_nSeed = 1;

  // Owner and settings.
  std::mutex m_ownerLock;
  IScriptOwner* m_pOwner = nullptr;
  int m_nOwnerId = 0;
  IScriptUserInterface* m_pUi = nullptr;
  CScriptSettings* m_pSettings = nullptr;
  CScriptSettings m_ownSettings;
  DWORD m_nDefaultDelay = 1000;

  // Transport.
  std::string m_strChainInfo;
  IDravelChain* m_pChain = nullptr;
  IDravelComm* m_pTransport = nullptr;
  DWORD m_dwCookie = 0;

  // Data exchange (used on the root).
  std::mutex m_sendLock;
  CDataBuffer m_sendQueue{2048};
  std::mutex m_waitLock;
  CDataBuffer m_receive{256};
  CDataBuffer m_waitPattern{256};
  UINT m_nWaitLength = 0;
  std::string m_strTarget;
  // The interpreter that runs the wait and receives its captures, counted
  // while the wait lasts: the thread that delivers data never walks the
  // chain of calls, which the script thread may be tearing down.
  CScriptEngine* m_pWaitInterp = nullptr;
  HANDLE m_hDataArrived = nullptr;
  // Received bytes or a capture could not be stored (how many bytes were
  // asked for, at least 1): the wait fails the run.
  std::atomic<ULONGLONG> m_nReceiveFailed{0};
  // The run failed and even its "Failed" text could not be stored.
  std::atomic<bool> m_bFailedUnstored{false};
  std::atomic<DWORD> m_nBlocks{0};
  std::function<void()> m_sliceHook;
  // A chain object handed in is kept across runs; one the thread made is its own.
  bool m_bChainGiven = false;
};

}  // namespace dravelx
