// Test support of the shared-port tests: fake lines mapped to COM numbers, a
// port table on the test thread, a client that records what it is fired, and
// a pump that serves the test thread's queue like the server's main loop.
#pragma once

#include "dravel_test_support.h"
#include "MySerialPort.h"

#include <win/comm_testing.h>
#include <win/testing.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dravel_test {

// Runs the test thread's queue as the server's main loop does, until `done`
// holds or `realMs` of real time passed. The reader threads and timers work in
// real time, so the wait is measured on the steady clock, not the platform's.
inline bool PumpUntil(const std::function<bool()>& done, int realMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CMySerialPort::DispatchThreadMessage(msg)) DispatchMessage(&msg);
    }
    if (done && done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits for another thread to make `done` hold, without serving the queue.
inline bool WaitFor(const std::function<bool()>& done, int realMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when the port's awake flag and awake event both say `awake` (the
// reader thread sets the one just before the other).
inline bool AwakeStateIs(CMySerialPort* port, bool awake) {
  bool signalled = WaitForSingleObject(port->AwakeEvent(), 0) == WAIT_OBJECT_0;
  return port->IsAwake() == awake && signalled == awake;
}

// Serves what is queued now, without waiting for more.
inline void PumpPending() { PumpUntil([] { return true; }, 0); }

inline std::string BytesOf(const VARIANT& v) {
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return "<not bytes>";
  return std::string(static_cast<const char*>(v.parray->pvData), v.parray->rgsabound[0].cElements);
}

// A client that records every event it is fired, in order. It is its own
// sink: its feed calls it on the feed's thread, so everything it records is
// read through the accessors. A stalled client blocks inside OnRecieveData,
// as a client process that was stopped does, until it is let go.
class RecordingClient : public IPortClient, public _IDravelCommEvents {
 public:
  // A feed may still be returning from its last call.
  ~RecordingClient() override {
    Go();
    WaitFor([&] { return refs.load() == 0; });
  }
  // IPortClient
  void HoldClient() override { ++holds; }
  void ReleaseClient() override { --holds; }
  void CollectSinks(std::vector<_IDravelCommEvents*>* sinks) override {
    AddRef();
    sinks->push_back(this);
  }
  HRESULT GetClientConnectionInfo(BSTR* text) override {
    if (!infoOk) return S_FALSE;
    *text = SysAllocString(nv::com::Utf8ToUtf16(info).c_str());
    return S_OK;
  }
  HRESULT ResetAllThroughManager() override {
    ++resets;
    if (onReset) onReset();
    return hasManager ? S_OK : E_FAIL;
  }
  // _IDravelCommEvents
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelCommEvents) {
      *ppv = static_cast<_IDravelCommEvents*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(OnRecieveData)(VARIANT v) override {
    std::unique_lock<std::mutex> lk(m_mu);
    ++m_entered;
    m_cv.notify_all();
    m_cv.wait(lk, [&] { return !m_stalled; });
    m_data.push_back(BytesOf(v));
    m_events.push_back("D:" + m_data.back());
    return S_OK;
  }
  STDMETHOD(OnConnectInfoChange)(BSTR text) override {
    std::lock_guard<std::mutex> g(m_mu);
    m_texts.push_back(nv::com::ToUtf8(text));
    m_events.push_back("T:" + m_texts.back());
    return S_OK;
  }

  // Blocks every data event from now on; Go lets the blocked one and the rest through.
  void Stall() {
    std::lock_guard<std::mutex> g(m_mu);
    m_stalled = true;
  }
  void Go() {
    std::lock_guard<std::mutex> g(m_mu);
    m_stalled = false;
    m_cv.notify_all();
  }
  // Data events entered so far, also one that is blocked.
  int Entered() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_entered;
  }
  std::vector<std::string> Data() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_data;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_texts;
  }
  // The texts once `n` have come (what came, if fewer did in time).
  std::vector<std::string> TextsOnce(size_t n) {
    WaitFor([&] { return Texts().size() >= n; });
    return Texts();
  }
  // Every event in order: "D:<bytes>" or "T:<text>".
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_events;
  }
  std::string AllData() {
    std::lock_guard<std::mutex> g(m_mu);
    std::string s;
    for (const auto& d : m_data) s += d;
    return s;
  }

  std::string info = "COM3, info";
  std::atomic<bool> infoOk{true};
  std::atomic<bool> hasManager{true};
  std::atomic<int> resets{0};
  std::atomic<int> holds{0};
  std::atomic<int> refs{0};
  // What the manager's ResetAll makes happen (main thread).
  std::function<void()> onReset;

 private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_stalled = false;
  int m_entered = 0;
  std::vector<std::string> m_data;
  std::vector<std::string> m_texts;
  std::vector<std::string> m_events;
};

// A temporary registry and session, and fake lines mapped to COM3 and COM4.
class PortTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    NvComPortMapClear();
    line3 = std::make_unique<nv::FakeSerialLine>("dravel-com3");
    line4 = std::make_unique<nv::FakeSerialLine>("dravel-com4");
    NvComPortMapSet(3, line3->Device().c_str());
    NvComPortMapSet(4, line4->Device().c_str());
    CMySerialPort::SetIdleDelay(0);
    table = std::make_unique<CPortTable>();
  }
  void TearDown() override {
    table.reset();
    CMySerialPort::SetBacklogLimit(CClientFeed::kDefaultBacklogLimit);
    CMySerialPort::SetIdleDelay(500);
    PumpPending();
    line3.reset();
    line4.reset();
    NvComPortMapClear();
    if (NvClockIsManual()) NvClockSetManual(FALSE);
    RegistryTest::TearDown();
  }
  CMySerialPort* Port(int n) { return table->Get(n); }

  std::unique_ptr<nv::FakeSerialLine> line3, line4;
  std::unique_ptr<CPortTable> table;
};

}  // namespace dravel_test
