// Test support of the shared-port tests: fake lines mapped to COM numbers, a
// port table on the test thread, a client that records what it is fired, and
// a pump that serves the test thread's queue like the server's main loop.
#pragma once

#include "dravel_test_support.h"
#include "MySerialPort.h"

#include <win/comm_testing.h>
#include <win/testing.h>

#include <chrono>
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

// A client that records every event it is fired, in order.
class RecordingClient : public IPortClient {
 public:
  void HoldClient() override { ++holds; }
  void ReleaseClient() override { --holds; }
  void FireReceiveData(const VARIANT& data) override { data_.push_back(BytesOf(data)); }
  void FireConnectInfoChange(BSTR text) override { texts.push_back(nv::com::ToUtf8(text)); }
  HRESULT GetClientConnectionInfo(BSTR* text) override {
    if (!infoOk) return S_FALSE;
    *text = SysAllocString(nv::com::Utf8ToUtf16(info).c_str());
    return S_OK;
  }
  HRESULT ResetAllThroughManager() override {
    ++resets;
    return hasManager ? S_OK : E_FAIL;
  }

  std::string AllData() const {
    std::string s;
    for (const auto& d : data_) s += d;
    return s;
  }
  std::vector<std::string> data_;
  std::vector<std::string> texts;
  std::string info = "COM3, info";
  bool infoOk = true;
  bool hasManager = true;
  int resets = 0;
  int holds = 0;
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
