// DravelX's script members as a host meets them, in one process: scripts run
// on their own threads over chains of the test transport, their events reach
// the host's sink on the host's thread, and the host stops, replaces and
// drops them while they run.
#include "control_test_support.h"

#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win/dialogscript.h>
#include <win/testing.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <thread>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace control_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs this thread's messages (the control's posted events among them) until
// done holds. Real time, so that it serves under the manual clock too.
bool PumpUntil(const std::function<bool()>& done, int realMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
}

// Whatever is queued now.
void PumpPending() {
  PumpUntil([] { return true; });
}

std::vector<std::string> ScriptEvents(const Control& x) {
  std::vector<std::string> out;
  for (const Event& e : x.sink.events)
    if (e.id == DRAVELX_EVENTID_ONSCRIPTEND || e.id == DRAVELX_EVENTID_ONSCRIPTCLEARED)
      out.push_back(std::to_string(e.id) + ":" + e.args);
  return out;
}

size_t Cleared(const Control& x) {
  size_t n = 0;
  for (const Event& e : x.sink.events) n += e.id == DRAVELX_EVENTID_ONSCRIPTCLEARED;
  return n;
}

class ScriptMembersTest : public ControlWorld {
 protected:
  void SetUp() override { SetUpWorld(kDravelX); }

  Control& Connected(Control& x, const std::string& name = "dev") {
    x.PutText(PACKETCTL_DISPID_CONNECT, Dev(name));
    EXPECT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), Dev(name));
    return x;
  }
  static std::string Run(Control& x, const std::string& script) {
    x.PutText(DRAVELX_DISPID_SCRIPTTEXT, script);
    return x.Call(DRAVELX_DISPID_RUNSCRIPT);
  }
  static bool WaitCleared(Control& x, size_t n = 1) {
    return PumpUntil([&] { return Cleared(x) >= n; });
  }
  static std::string Var(Control& x, const std::string& name) {
    return x.Call(DRAVELX_DISPID_GETVARIABLEVALUE, {Control::Text(name)});
  }
  static std::string Exists(Control& x, const std::string& name) {
    return x.Call(DRAVELX_DISPID_ISVARIABLEEXISTS, {Control::Text(name)});
  }
  std::string WriteLibrary(const std::string& name, const std::string& text) {
    std::string path = tmp / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  nv::test::TempDir tmp{"dravelx-script"};
};

class ManualClockTest : public ScriptMembersTest {
 protected:
  void SetUp() override {
    ScriptMembersTest::SetUp();
    NvClockSetManual(TRUE);
  }
  void TearDown() override {
    ScriptMembersTest::TearDown();
    NvClockSetManual(FALSE);
  }
  // Waits until one more thread than before blocks in a timed wait: the
  // script's delay.
  static bool ScriptBlocked(DWORD before) { return NvClockWaitForTimedWaiters(before + 1, 20000) != FALSE; }
};

// ---------------------------------------------------------------- without an engine

TEST_F(ScriptMembersTest, WithoutAnEngineTheMembersFallBack) {
  Control& x = Make();
  x.PutText(DRAVELX_DISPID_SCRIPTTEXT, "Set(a, 1)");
  EXPECT_EQ(x.GetText(DRAVELX_DISPID_SCRIPTTEXT), "Set(a, 1)");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_RUNSCRIPT), "0");  // not connected
  Connected(x);
  EXPECT_EQ(Run(x, ""), "0");  // nothing to run
  EXPECT_EQ(LiveTransports(), 1u);
  EXPECT_EQ(x.Call(DRAVELX_DISPID_STOPSCRIPT), "0");
  EXPECT_EQ(Var(x, "a"), "void");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_SETVARIABLEVALUE, {Control::Text("a"), ByteArray({1})}), "void");
  EXPECT_EQ(Exists(x, "a"), "0");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_DELETEVARIABLE, {Control::Text("a")}), "0");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_CLEARLIBRARIES), "void");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(tmp / "missing.txt")}), "0");
  EXPECT_EQ(x.lastHr, S_OK);
  PumpPending();
  EXPECT_TRUE(x.sink.events.empty());
}

// ---------------------------------------------------------------- runs and their events

TEST_F(ScriptMembersTest, EveryRunEndsWithOnScriptEndAndTheThreadWithOnScriptClearedOnTheHostsThread) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> events;
    std::string var, value, written;
  };
  const Case cases[] = {
      {"success", "$01 Set(x, $0102)", {"3:1,\"\"", "4:"}, "x", "[02 01]", "dev:write:01"},
      {"Failed is the description", "Fail(\"bad reply\") $02", {"3:0,\"bad reply\"", "4:"}, "Failed",
       "[62 61 64 20 72 65 70 6C 79]", "dev:write:02"},
      {"one OnScriptEnd per repetition, then the one OnScriptCleared",
       "Inc(n) Set(RepeatScript, 1) If(n, 3) Clear(RepeatScript) End",
       {"3:1,\"\"", "3:1,\"\"", "3:1,\"\"", "4:"}, "n", "[03]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Control& x = Connected(Make());
    g_world.Clear();
    ASSERT_EQ(Run(x, c.script), "1");
    ASSERT_TRUE(WaitCleared(x));
    PumpPending();
    EXPECT_EQ(ScriptEvents(x), c.events);
    for (const Event& e : x.sink.events) EXPECT_EQ(e.thread, GetCurrentThreadId());
    EXPECT_EQ(Var(x, c.var), c.value);
    {
      std::lock_guard<std::recursive_mutex> guard(g_world.lock);
      EXPECT_EQ(g_world.log, c.written.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.written});
    }
    // The script's own transport went with its thread.
    EXPECT_EQ(LiveTransports(), 1u);
    ctl.reset();
  }
}

TEST_F(ScriptMembersTest, AChainThatCannotConnectEndsTheRunWithAPortError) {
  Control& x = Connected(Make());
  g_world.refuse = {"dev"};  // the script's chain is built anew from Connect
  ASSERT_EQ(Run(x, "Set(a, 1)"), "1");
  ASSERT_TRUE(WaitCleared(x));
  std::vector<std::string> events = ScriptEvents(x);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::regex_match(events[0], std::regex("3:0,\"Port Error \\[1\\] [0-9a-f]{8}\""))) << events[0];
  EXPECT_EQ(events[1], "4:");
  EXPECT_EQ(Exists(x, "a"), "0");
}

TEST_F(ManualClockTest, RunScriptTwiceStopsTheFirstQuietlyAndRunsOnlyTheSecond) {
  Control& x = Connected(Make());
  DWORD before = NvClockTimedWaiters();
  ULONGLONG ticks = GetTickCount64();
  ASSERT_EQ(Run(x, "Set(first, 1) Delay(60000) Set(late, 1)"), "1");
  ASSERT_TRUE(ScriptBlocked(before));
  EXPECT_EQ(LiveTransports(), 2u);
  ASSERT_EQ(Run(x, "Set(second, 2)"), "1");
  ASSERT_TRUE(WaitCleared(x));
  PumpPending();
  EXPECT_EQ(ScriptEvents(x), (std::vector<std::string>{"3:1,\"\"", "4:"}));
  // The variables are the second engine's: the first one is gone.
  EXPECT_EQ(Var(x, "second"), "[02]");
  EXPECT_EQ(Exists(x, "first"), "0");
  EXPECT_EQ(LiveTransports(), 1u);
  EXPECT_EQ(GetTickCount64(), ticks);
}

TEST_F(ManualClockTest, StopScriptEndsALongDelayWhileTheClockStandsStill) {
  Control& x = Connected(Make());
  DWORD before = NvClockTimedWaiters();
  ULONGLONG ticks = GetTickCount64();
  ASSERT_EQ(Run(x, "Set(a, 1) $01 Delay(60000) Set(b, 1)"), "1");
  ASSERT_TRUE(ScriptBlocked(before));
  EXPECT_EQ(x.Call(DRAVELX_DISPID_STOPSCRIPT), "1");
  EXPECT_EQ(GetTickCount64(), ticks);
  // Whatever the stopped run reported was posted before its thread ended.
  PumpPending();
  EXPECT_TRUE(ScriptEvents(x).empty());
  // The engine stays, with its variables; its queued byte was never sent.
  EXPECT_EQ(Exists(x, "a"), "1");
  EXPECT_EQ(Exists(x, "b"), "0");
  EXPECT_TRUE(g_world.log.empty());
  EXPECT_EQ(x.Call(DRAVELX_DISPID_STOPSCRIPT), "1");
  EXPECT_EQ(LiveTransports(), 1u);
}

// A disconnect and the control's release stop a running script the same way.
TEST_F(ManualClockTest, ADisconnectOrTheReleaseStopsTheScriptWithoutEvents) {
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "release" : "disconnect");
    Control& x = Connected(Make());
    DWORD before = NvClockTimedWaiters();
    ASSERT_EQ(Run(x, "Set(a, 1) Delay(60000)"), "1");
    ASSERT_TRUE(ScriptBlocked(before));
    if (release) {
      // What a transport in another process may do: hold the script's sink
      // past the control's end. The module must stay loaded meanwhile.
      ASSERT_EQ(LiveTransports(), 2u);
      IUnknown* sink = Top()->FirstSink();
      ASSERT_TRUE(sink);
      auto canUnload = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
      ctl.reset();
      EXPECT_EQ(LiveTransports(), 0u);
      EXPECT_EQ(canUnload(), S_FALSE);
      sink->Release();
      EXPECT_EQ(canUnload(), S_OK);
      continue;
    }
    x.PutText(PACKETCTL_DISPID_CONNECT, "");
    EXPECT_EQ(LiveTransports(), 0u);
    PumpPending();
    EXPECT_TRUE(ScriptEvents(x).empty());
    EXPECT_EQ(Var(x, "a"), "void");
    ctl.reset();
  }
}

// ---------------------------------------------------------------- variables

TEST_F(ScriptMembersTest, VariablesStayReadableAfterTheRunUntilConnectIsWritten) {
  Control& x = Connected(Make());
  ASSERT_EQ(Run(x, "Set(v, $AA $BB $CC) Set(Count, 1)"), "1");
  ASSERT_TRUE(WaitCleared(x));
  EXPECT_EQ(Var(x, "v"), "[AA BB CC]");
  EXPECT_EQ(Exists(x, "v"), "1");
  EXPECT_EQ(Exists(x, "nothing"), "0");
  EXPECT_EQ(Var(x, "nothing"), "void");
  x.Call(DRAVELX_DISPID_SETVARIABLEVALUE, {Control::Text("w"), ByteArray({1, 2, 3})});
  EXPECT_EQ(Var(x, "w"), "[01 02 03]");
  // Names fold case.
  x.Call(DRAVELX_DISPID_SETVARIABLEVALUE, {Control::Text("COUNT"), ByteArray({9})});
  EXPECT_EQ(Var(x, "count"), "[09]");
  // Something that is no array sets nothing.
  x.Call(DRAVELX_DISPID_SETVARIABLEVALUE, {Control::Text("w"), Control::Long(5)});
  EXPECT_EQ(Var(x, "w"), "[01 02 03]");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_DELETEVARIABLE, {Control::Text("w")}), "1");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_DELETEVARIABLE, {Control::Text("w")}), "0");
  EXPECT_EQ(Exists(x, "w"), "0");
  // Writing Connect drops the engine.
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  EXPECT_EQ(Var(x, "v"), "void");
  EXPECT_EQ(Exists(x, "v"), "0");
  PumpPending();
  EXPECT_EQ(ScriptEvents(x), (std::vector<std::string>{"3:1,\"\"", "4:"}));
}

TEST_F(ScriptMembersTest, AtVariablesAreSharedByTheScriptsOfTwoControls) {
  Control& a = Connected(Make(), "a");
  Control b(module, kind.clsid, kind.events);
  Connected(b, "b");
  ASSERT_EQ(Run(a, "Set(@Shared, $2A) Set(mine, 1)"), "1");
  ASSERT_TRUE(WaitCleared(a));
  ASSERT_EQ(Run(b, "Set(got, @SHARED)"), "1");
  ASSERT_TRUE(WaitCleared(b));
  EXPECT_EQ(Var(b, "got"), "[2A]");
  EXPECT_EQ(Var(b, "@shared"), "[2A]");
  EXPECT_EQ(Exists(b, "mine"), "0");  // a name without "@" is each engine's own
  b.Call(DRAVELX_DISPID_SETVARIABLEVALUE, {Control::Text("@shared"), ByteArray({7, 7})});
  EXPECT_EQ(Var(a, "@Shared"), "[07 07]");
  EXPECT_EQ(b.Call(DRAVELX_DISPID_DELETEVARIABLE, {Control::Text("@shared")}), "1");
  EXPECT_EQ(Exists(a, "@shared"), "0");
}

// ---------------------------------------------------------------- libraries and the prompt

TEST_F(ScriptMembersTest, LibrariesLoadOncePerPathIgnoringCaseAndClearLibrariesUnloadsThem) {
  Control& x = Connected(Make());
  std::string path = WriteLibrary("lib.txt", "Reply[Label=reply]:Return($55)\r\n");
  // The same file under a name in other letters (the file system here tells
  // them apart; the control must not).
  std::string other = tmp / "LIB.TXT";
  fs::create_symlink(path, other);
  EXPECT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(path)}), "1");
  WriteLibrary("lib.txt", "Reply[Label=reply]:Return($66)\r\n");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(other)}), "1");
  ASSERT_EQ(Run(x, "Set(r, reply)"), "1");
  ASSERT_TRUE(WaitCleared(x));
  EXPECT_EQ(Var(x, "r"), "[55]");  // the first load answers: nothing was read again
  // A damaged archive is refused and the loaded one stays.
  std::string damaged = WriteLibrary("damaged.lib", std::string("\x01\x00\x00", 3));
  EXPECT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(damaged)}), "0");
  x.PutText(DRAVELX_DISPID_SCRIPTTEXT, "Set(r, reply)");
  ASSERT_EQ(x.Call(DRAVELX_DISPID_RUNSCRIPT), "1");
  ASSERT_TRUE(WaitCleared(x, 2));
  EXPECT_EQ(Var(x, "r"), "[55]");
  x.Call(DRAVELX_DISPID_CLEARLIBRARIES);
  ASSERT_EQ(x.Call(DRAVELX_DISPID_RUNSCRIPT), "1");
  ASSERT_TRUE(WaitCleared(x, 3));
  EXPECT_EQ(Var(x, "r"), "[]");  // "reply" is a plain word again
  // Now the file is read afresh.
  EXPECT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(path)}), "1");
  ASSERT_EQ(x.Call(DRAVELX_DISPID_RUNSCRIPT), "1");
  ASSERT_TRUE(WaitCleared(x, 4));
  EXPECT_EQ(Var(x, "r"), "[66]");
}

// The control answers prompts that have a default with it; a prompt without
// one shows dialog 145 from the module's own resources, on the script thread.
TEST_F(ScriptMembersTest, PromptsTakeTheirDefaultsAndOtherwiseAskInDialog145) {
  Control& x = Connected(Make());
  DWORD dialogThread = 0;
  std::string label;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        dialogThread = GetCurrentThreadId();
        char buf[64] = {};
        GetDlgItemText(dlg, 1001, buf, sizeof buf);
        label = buf;
        SetDlgItemText(dlg, 1011, "$0102");
        SendMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
      },
      nv::test::DialogMatch::Template(145));
  ASSERT_EQ(Run(x, "Set(d, ?Count=7) Set(y, Get(1, \"Speed\")) Set(z, ?)"), "1");
  ASSERT_TRUE(WaitCleared(x));
  EXPECT_EQ(Var(x, "d"), "[07]");
  EXPECT_EQ(Var(x, "y"), "[01]");
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(label, "&Enter Data:");
  EXPECT_NE(dialogThread, GetCurrentThreadId());
  EXPECT_EQ(Var(x, "z"), "[02 01]");
}

// In a container, the box of MsgBox belongs to the top-level window of the
// window that holds the control.
TEST_F(ScriptMembersTest, AMessageBoxIsOwnedByTheHostsTopLevelWindow) {
  auto proc = [&](const char* name) {
    return reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  };
  ASSERT_EQ(proc("DllRegisterServer")(), S_OK);
  AfxEnableControlContainer();
  CWnd frame, panel, holder;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  ASSERT_TRUE(panel.Create(AfxRegisterWndClass(0), "panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 5));
  ASSERT_TRUE(holder.CreateControl(CLSID_DravelXCtrl, "x", WS_VISIBLE, CRect(5, 5, 25, 25), &panel, 1044));
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  holder.SetProperty(PACKETCTL_DISPID_CONNECT, VT_BSTR, Dev("dev").c_str());
  holder.SetProperty(DRAVELX_DISPID_SCRIPTTEXT, VT_BSTR, "MsgBox(\"hello\", \"Title\") Set(done, 1)");
  short started = 0;
  holder.InvokeHelper(DRAVELX_DISPID_RUNSCRIPT, DISPATCH_METHOD, VT_I2, &started, EVENT_PARAM(VTS_NONE));
  ASSERT_EQ(started, 1);
  ASSERT_TRUE(PumpUntil([&] {
    short done = 0;
    holder.InvokeHelper(DRAVELX_DISPID_ISVARIABLEEXISTS, DISPATCH_METHOD, VT_I2, &done, EVENT_PARAM(VTS_BSTR), "done");
    return done == 1;
  }));
  std::vector<nv::test::ScriptedMessageBoxes::Shown> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "hello");
  EXPECT_EQ(shown[0].owner, frame.m_hWnd);
  holder.DestroyWindow();
  frame.DestroyWindow();
  // The script thread may still be on its way out and let go of the
  // transport only as it ends.
  EXPECT_TRUE(PumpUntil([] {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    return g_world.live.empty();
  })) << "the transport outlives the control";
  EXPECT_EQ(proc("DllUnregisterServer")(), S_OK);
}

// ---------------------------------------------------------------- the stress

// On the real clock, under the sanitizers: the host stops, replaces,
// reconnects and releases controls whose scripts end by themselves at about
// that moment, while replies keep arriving in a library item's wait. A
// freed engine or control touched by the script thread, or a capture stored
// into an interpreter that is gone, shows as a sanitizer report.
TEST_F(ScriptMembersTest, StopRunConnectAndReleaseRaceScriptsThatEndByThemselves) {
  std::string path = WriteLibrary("stress.txt", "R[Label=stressreply]:WaitForData($02 &len $03, 5) Return(len)\r\n");
  // Every transport made on a script thread is kept alive by the test while
  // the feeder uses it.
  using Kept = std::shared_ptr<CComObject<CEventTransport>>;
  std::vector<Kept> kept;
  std::mutex keptLock;
  DWORD self = GetCurrentThreadId();
  transportFactory.onCreate = [&](CComObject<CEventTransport>* t) {
    if (t->m_creator == self) return;
    t->AddRef();
    std::lock_guard<std::mutex> guard(keptLock);
    kept.emplace_back(t, [](CComObject<CEventTransport>* p) { p->Release(); });
  };
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    BYTE n = 0;
    while (!done.load()) {
      Kept t;
      {
        std::lock_guard<std::mutex> guard(keptLock);
        if (!kept.empty()) t = kept.back();
      }
      if (t) t->Receive({0x02, ++n, 0x03});
      std::this_thread::yield();
    }
  });
  std::mt19937 rng(2026);
  const char* scripts[] = {"Set(l, stressreply) $01", "$01 Set(l, stressreply) Set(@stress, l)",
                           "Set(RepeatScript, 1) Set(l, stressreply) Inc(k) If(k, 3) Clear(RepeatScript) End"};
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    Control& x = Connected(Make());
    ASSERT_EQ(x.Call(DRAVELX_DISPID_LOADLIBRARY, {Control::Text(path)}), "1");
    x.PutText(DRAVELX_DISPID_SCRIPTTEXT, scripts[i % 3]);
    ASSERT_EQ(x.Call(DRAVELX_DISPID_RUNSCRIPT), "1");
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    switch (rng() % 5) {
      case 0: x.Call(DRAVELX_DISPID_STOPSCRIPT); break;
      case 1: x.Call(DRAVELX_DISPID_RUNSCRIPT); break;
      case 2: x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev")); break;
      case 3: PumpPending(); break;
      default: break;  // straight to the release
    }
    Var(x, "l");
    PumpPending();
    // Every OnScriptCleared closes a series of one or more OnScriptEnd.
    size_t ends = 0;
    for (const Event& e : x.sink.events) {
      EXPECT_EQ(e.thread, self);
      if (e.id == DRAVELX_EVENTID_ONSCRIPTEND) ++ends;
      if (e.id == DRAVELX_EVENTID_ONSCRIPTCLEARED) {
        EXPECT_GT(ends, 0u);
        ends = 0;
      }
    }
    ctl.reset();
    PumpPending();
  }
  done = true;
  feeder.join();
  transportFactory.onCreate = nullptr;
  kept.clear();
  EXPECT_EQ(LiveTransports(), 0u);
}

}  // namespace
}  // namespace control_test
