// Test doubles for the script engine: an in-memory transport and chain, a
// scripted user interface, and a harness that runs one engine on its thread
// and collects its reports on the test thread.
#pragma once

#include <com.h>
#include <win32.h>
#include <win/testsandbox.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "DravelInterfaces.h"
#include "script/ScriptEngine.h"

namespace script_test {

std::vector<BYTE> ParseHex(const std::string& text);  // "01 02 AA*3"
std::string ToHex(const BYTE* p, size_t n);
std::string ToHex(const dravelx::CDataBuffer& b);

// A transport that records what is written and hands fed bytes to its sink.
class FakeComm : public IDravelComm, public IConnectionPointContainer, public IConnectionPoint {
 public:
  FakeComm() = default;
  virtual ~FakeComm() = default;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override;

  STDMETHOD(Connect)(BSTR strConnectInfo, IDravelComm* pTarget) override;
  STDMETHOD(Disconnect)() override { return S_OK; }
  STDMETHOD(SetupDialog)(INT, BSTR, LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(GetDescription)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(GetIcon)(INT*) override { return E_NOTIMPL; }
  STDMETHOD(WriteData)(LONG lSize, BYTE* pData, LONG* pWritten) override;
  STDMETHOD(GetConnectionInfo)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(GetNextDravel)(IDravelComm** pp) override;
  STDMETHOD(EnumPorts)(IEnumDravelPorts**) override { return E_NOTIMPL; }
  STDMETHOD(GetShortName)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(Reset)() override { return S_OK; }

  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;
  STDMETHOD(GetConnectionInterface)(IID*) override { return E_NOTIMPL; }
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer**) override { return E_NOTIMPL; }
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  STDMETHOD(Unadvise)(DWORD dwCookie) override;
  STDMETHOD(EnumConnections)(IEnumConnections**) override { return E_NOTIMPL; }

  // Delivers bytes as the transport's receive event, on the calling thread.
  void Feed(const std::vector<BYTE>& bytes);
  std::vector<BYTE> Written();
  // Real-time wait until at least n bytes were written.
  bool WaitWritten(size_t n, int realMs = 5000);
  bool HasSink();

  HRESULT m_adviseResult = S_OK;
  HRESULT m_connectResult = S_OK;
  FakeComm* m_pBelow = nullptr;
  std::vector<std::string> m_connectTexts;

 private:
  std::atomic<ULONG> m_refs{1};
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::vector<BYTE> m_written;
  _IDravelCommEvents* m_pSink = nullptr;
};

class FakeChain : public IDravelChain {
 public:
  explicit FakeChain(FakeComm* comm) : m_pComm(comm) {}
  virtual ~FakeChain() = default;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(SetupChain)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(GetChainInfo)(IDravelComm*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(CreateUsingChainInfo)(BSTR bstrChainInfo, IDravelComm** pp, BSTR) override;
  STDMETHOD(GetDisplayString)(BSTR, BSTR*) override { return E_NOTIMPL; }

  HRESULT m_createResult = S_OK;
  std::string m_strLastInfo;

 private:
  std::atomic<ULONG> m_refs{1};
  FakeComm* m_pComm;
};

struct PromptAnswer {
  int result = IDOK;
  std::string value;
  bool useDefault = false;  // the "Continue With Default" button
};

class ScriptedUi : public dravelx::IScriptUserInterface {
 public:
  int Prompt(dravelx::ScriptPromptRequest& request, dravelx::CScriptSettings& settings) override;
  int MessageBox(const std::string& text, const std::string& caption, const std::atomic<bool>* pStop) override;

  std::mutex lock;
  std::deque<PromptAnswer> answers;
  std::deque<int> boxAnswers;
  std::vector<dravelx::ScriptPromptRequest> prompts;
  std::vector<std::pair<std::string, std::string>> boxes;
};

// One engine wired to a fake chain, a scripted UI and a report queue drained
// on the test thread.
class ScriptHarness {
 public:
  ScriptHarness();
  ~ScriptHarness();

  void Start(const std::string& script);
  // Drains reports until the cleared report (real time); false on timeout.
  bool WaitCleared(int realMs = 10000);
  // Real-time wait until the engine waits for data.
  bool WaitForWait(int realMs = 5000);
  // Waits until the script blocks in a new delay or timed wait.
  bool WaitBlocked(int realMs = 5000);
  // Waits for the script to block with a timeout (unless WaitBlocked saw it
  // already), then moves the clock.
  bool StepClock(ULONGLONG ms, int realMs = 5000);
  void DrainReports();

  dravelx::CScriptEngine* engine = nullptr;
  FakeComm* comm = nullptr;
  FakeChain* chain = nullptr;
  ScriptedUi ui;
  dravelx::CScriptSettings settings;
  std::vector<dravelx::ScriptReport> delivered;
  DWORD deliveredOnThread = 0;
  bool wrongThread = false;

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_woken = false;
  DWORD m_nSeenBlocks = 0;
  bool m_bBlockSeen = false;
  dravelx::CScriptReportQueue* m_pQueue = nullptr;
};

}  // namespace script_test
