// The intake window with real sender processes: port registration, event
// records and their refusals, and activation requests answered from the
// intake thread.
#include <gtest/gtest.h>

#include <win/atom.h>
#include <win/registry.h>
#include <win/user.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "logger/AddInPort.h"
#include "logger_client.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/RegistryKey.h"
#include "logger_net_test_support.h"
#include "logger_test_support.h"

namespace {

using lognet::PeerProcess;
using lognet::PumpUntil;

// Runs the sender with its steps and collects one line per step.
std::vector<std::string> Sender(const std::vector<std::string>& steps) {
  PeerProcess p(steps, {}, LOGGER_SENDER);
  std::vector<std::string> lines;
  for (size_t i = 0; i < steps.size(); ++i) lines.push_back(p.Line());
  return lines;
}

class LogIntakeTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale");
    app.SetProfile("Logger", 0);
  }
  void TearDown() override { intake.Stop(); }

  int StoredBaseId() { return CRegistryKey(HKEY_CURRENT_USER, "Norvale", "Logger").GetInt("General", "BaseID", -1); }

  CLoggerAppCore app;
  CMyThread intake{store, app};
};

TEST_F(LogIntakeTest, PortRegistrationFromAnotherProcess) {
  ASSERT_TRUE(intake.Start());
  EXPECT_EQ(Sender({"reg:Alpha", "reg:ALPHA", "reg:Beta", "reg:alpha"}),
            (std::vector<std::string>{"1", "1", "2", "1"}));
  EXPECT_EQ(StoredBaseId(), 3);
  // A string atom nobody holds cannot be read.
  EXPECT_EQ(SendMessage(intake.m_wndIntake.GetWindow(), WM_LOGGER_REGISTER_PORT, 0, 0xFFF0), 0);
}

TEST_F(LogIntakeTest, NewIdsStartAtThePersistedBaseId) {
  store.SetBaseId(40);
  ASSERT_TRUE(intake.Start());
  EXPECT_EQ(Sender({"reg:Gamma", "reg:Delta"}), (std::vector<std::string>{"40", "41"}));
  EXPECT_EQ(StoredBaseId(), 42);
}

TEST_F(LogIntakeTest, RecordsAndTheirRefusals) {
  ASSERT_TRUE(intake.Start());
  ASSERT_EQ(Sender({"reg:Alpha"}), std::vector<std::string>{"1"});
  // Before the list view exists events are taken and held (the sender hears
  // TRUE); they enter the store first, in their order, once it is there.
  EXPECT_EQ(Sender({"send:1:early", "send:1:second"}), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(store.GetEventCount(), 0u);
  EXPECT_EQ(intake.m_wndIntake.GetHeldCount(), 2u);
  intake.m_wndIntake.SetListViewExists(true);
  EXPECT_EQ(Sender({"send:1:hello", "send:0:unregistered", "send:2:past the ports", "other", "short:1"}),
            (std::vector<std::string>{"1", "0", "0", "1", "0"}));
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  ASSERT_EQ(store.GetEventCount(), 3u);
  EXPECT_EQ(store.Events()[0].GetDisplayText(), "early");
  EXPECT_EQ(store.Events()[1].GetDisplayText(), "second");
  const CLogEvent& e = store.Events()[2];
  EXPECT_EQ(e.GetDisplayText(), "hello");
  EXPECT_EQ(e.GetPortName(), "<No Port>");
  EXPECT_EQ(e.m_line, 12);
  EXPECT_EQ(e.m_level, 3);
}

LRESULT CALLBACK ReplyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (seen && msg == WM_LOGGER_PORT_ACTIVATED) seen->push_back(std::to_string(wp) + "=" + std::to_string(lp));
  return DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(LogIntakeTest, ActivationRequestsAndTheirAnswers) {
  std::thread::id intakeThread;
  std::vector<std::thread::id> hookThreads;
  app.m_activatePort = [&](CAddInPort& p) {
    hookThreads.push_back(std::this_thread::get_id());
    p.m_active = p.m_portId != 1;  // port 1's add-in refuses
    return p.IsActive();
  };
  app.m_deactivatePort = [&](CAddInPort& p) {
    hookThreads.push_back(std::this_thread::get_id());
    p.m_active = false;
  };
  intake.m_onStarted = [&] { intakeThread = std::this_thread::get_id(); };
  for (int id = 0; id < 2; ++id) {
    auto* p = new CAddInPort;
    p->m_classText = "A";
    p->m_portId = id;
    app.AppendPort(p);
  }
  ASSERT_TRUE(intake.Start());

  WNDCLASS wc{};
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = "IntakeReplyDouble";
  RegisterClass(&wc);
  std::vector<std::string> seenA, seenB;
  HWND a = CreateWindow("IntakeReplyDouble", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindow("IntakeReplyDouble", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtr(a, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seenA));
  SetWindowLongPtr(b, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seenB));

  EXPECT_FALSE(intake.m_wndIntake.RequestPortActivation(-1, true, a));
  EXPECT_FALSE(intake.m_wndIntake.RequestPortActivation(2, true, a));
  ASSERT_TRUE(intake.m_wndIntake.RequestPortActivation(0, true, a));
  ASSERT_TRUE(PumpUntil([&] { return seenA.size() == 1; }));
  EXPECT_EQ(seenA[0], "0=1");
  ASSERT_TRUE(intake.m_wndIntake.RequestPortActivation(1, true, a));
  ASSERT_TRUE(PumpUntil([&] { return seenA.size() == 2; }));
  EXPECT_EQ(seenA[1], "1=0");  // refused: still inactive
  ASSERT_TRUE(intake.m_wndIntake.RequestPortActivation(0, false, a));
  ASSERT_TRUE(PumpUntil([&] { return seenA.size() == 3; }));
  EXPECT_EQ(seenA[2], "0=0");

  // A second request before the first is handled replaces its reply window:
  // the first request's add-in holds the intake thread until the second is in.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  app.m_activatePort = [&](CAddInPort& p) {
    hookThreads.push_back(std::this_thread::get_id());
    entered.set_value();
    released.wait();
    p.m_active = true;
    return true;
  };
  ASSERT_TRUE(intake.m_wndIntake.RequestPortActivation(0, true, a));
  entered.get_future().wait();
  ASSERT_TRUE(intake.m_wndIntake.RequestPortActivation(1, false, b));
  release.set_value();
  ASSERT_TRUE(PumpUntil([&] { return seenB.size() == 1; }));
  lognet::PumpFor(50);
  EXPECT_EQ(seenA.size(), 3u);  // the first requester hears nothing
  EXPECT_EQ(seenB.size(), 1u);

  intake.Stop();
  for (const std::thread::id& t : hookThreads) EXPECT_EQ(t, intakeThread);
  EXPECT_EQ(hookThreads.size(), 4u);
  app.m_activatePort = nullptr;  // the hooks refer to this test's locals
  app.m_deactivatePort = nullptr;
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(LogIntakeTest, TheClientFindsANewLoggerAfterTheOldOneEnded) {
  // The client keeps the window it found; when that one is gone it looks again.
  ASSERT_TRUE(intake.Start());
  WORD id = LoggerRegisterPort("Again");
  ASSERT_EQ(id, 1);
  intake.m_wndIntake.SetListViewExists(true);
  EXPECT_TRUE(LoggerSendEvent(id, 2, "first", "a.c", 1));
  intake.Stop();
  EXPECT_FALSE(LoggerSendEvent(id, 2, "nobody", "a.c", 2));
  CMyThread next{store, app};
  next.m_wndIntake.SetListViewExists(true);
  ASSERT_TRUE(next.Start());
  EXPECT_TRUE(LoggerSendEvent(id, 2, "second", "a.c", 3));
  // A refusal by a live window is its answer: no second look.
  EXPECT_FALSE(LoggerSendEvent(99, 2, "unknown port", "a.c", 4));
  next.Stop();
  EXPECT_EQ(store.GetEventCount(), 2u);
}

// The bytes of the client's event record, as a window of the intake's class
// receives them: running Loggers of other builds and programs that write the
// record themselves rely on this layout, byte for byte.
std::vector<BYTE> g_caught;
ULONG_PTR g_caughtData = 0;

LRESULT CALLBACK CatchingWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 0x0400 + 1) return 0x1234;  // port registration: the id to use
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_caughtData = cds->dwData;
    const BYTE* p = static_cast<const BYTE*>(cds->lpData);
    g_caught.assign(p, p + cds->cbData);
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(LoggerClientWire, TheEventRecordKeepsItsLayout) {
  // The intakes of earlier tests left the class registered with their procedure.
  UnregisterClass("PellionDebugWindow", nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = &CatchingWndProc;
  wc.lpszClassName = "PellionDebugWindow";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND hwnd = CreateWindowEx(0, "PellionDebugWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(LoggerFindWindow(), hwnd);
  EXPECT_EQ(LoggerRegisterPort("Wire"), 0x1234);

  struct Case {
    const char* what;
    const char* text;
    const char* file;
    size_t textBytes, fileBytes;  // the bytes of each text that go out, before the NULs
  };
  const std::string longText(300, 't'), longFile(300, 'f');
  const Case cases[] = {
      {"short texts", "hi", "a.c", 2, 3},
      {"texts cut to their fields less the NUL", longText.c_str(), longFile.c_str(), 239, 259},
      {"no texts", nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_caught.clear();
    ASSERT_TRUE(LoggerSendEvent(0xA1B2, 0xC3, c.text, c.file, 0x5678));
    EXPECT_EQ(g_caughtData, 1u);
    std::vector<BYTE> want(506, 0);
    want[0] = 0xB2;  // port id, little-endian
    want[1] = 0xA1;
    want[2] = 0xC3;  // level; byte 3 stays 0
    if (c.textBytes) std::memcpy(&want[4], c.text, c.textBytes);   // text: bytes 4..243
    if (c.fileBytes) std::memcpy(&want[244], c.file, c.fileBytes);  // file name: bytes 244..503
    want[504] = 0x78;  // line, little-endian
    want[505] = 0x56;
    EXPECT_EQ(g_caught, want);
  }

  DestroyWindow(hwnd);
  // Later tests of this program register the class with the intake's own procedure.
  UnregisterClass("PellionDebugWindow", nullptr);
}

}  // namespace
