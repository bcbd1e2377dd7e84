// The script thread and what it reports: report order and thread, transport
// failures, stops from the host, several engines in one process, the windows
// a script opens, and teardown while data still arrives.
#include <gtest/gtest.h>
#include <win/testing.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "script/ScriptLibrary.h"
#include "script_test_support.h"

namespace {

using namespace script_test;
using dravelx::CDataBuffer;
using dravelx::ScriptReport;

// Puts each test on the manual clock, so a script's delay or timeout passes only when the test
// steps the time. TearDown gives the real clock back, which the stress test at the end relies on.
class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

std::vector<ScriptReport::Kind> Kinds(const std::vector<ScriptReport>& r) {
  std::vector<ScriptReport::Kind> k;
  for (auto& x : r) k.push_back(x.kind);
  return k;
}

TEST_F(ScriptEngineTest, ReportsArriveOnTheOwnersThreadInOrder) {
  ScriptHarness h;
  // n outlives a repeat of the script. In the first run Inc makes it 1, so the Else branch sets
  // RepeatScript and the script starts over; in the second it is 2, so RepeatScript is cleared and
  // the thread ends. That gives two started and ended pairs but a single cleared report.
  h.Start("Fail(\"bad reply\") Inc(n) If(n, $02) Clear(RepeatScript) Else Set(RepeatScript) End");
  ASSERT_TRUE(h.WaitCleared());
  EXPECT_FALSE(h.wrongThread);
  EXPECT_EQ(Kinds(h.delivered), (std::vector<ScriptReport::Kind>{ScriptReport::started, ScriptReport::ended,
                                                                  ScriptReport::started, ScriptReport::ended,
                                                                  ScriptReport::cleared}));
  EXPECT_FALSE(h.delivered[1].bSuccess);
  EXPECT_EQ(h.delivered[1].strDescription, "bad reply");
  EXPECT_EQ(h.delivered[1].nId, 7);
}

// The number in brackets tells which step failed: 1 for creating the transport, 2 for the advise
// call, 3 when no transport can be found for the name. The code after it is the HRESULT in
// hexadecimal.
TEST_F(ScriptEngineTest, TransportFailuresNameTheirStep) {
  struct Case {
    HRESULT create, advise;
    bool chain;
    const char* failed;
  } cases[] = {
      {static_cast<HRESULT>(0x80070002), S_OK, true, "Port Error [1] 80070002"},
      {S_OK, static_cast<HRESULT>(0x80040200), true, "Port Error [2] 80040200"},
      {S_OK, S_OK, false, "Port Error [3] 80004005"},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    h.chain->m_createResult = c.create;
    h.comm->m_adviseResult = c.advise;
    // The harness engine already has a fake chain, so the third case replaces it with a new engine
    // that gets a null chain and a name that leads to no transport.
    if (!c.chain) {
      h.engine->Release();
      h.engine = dravelx::CScriptEngine::Create();
      h.engine->SetConnectionInfo("NoSuchTransport", &h.settings, nullptr);
    }
    dravelx::CScriptReportQueue* owner = nullptr;
    std::unique_ptr<dravelx::CScriptReportQueue> own;
    if (!c.chain) {
      // The new engine was not set up by the harness, so this case collects the reports in a queue
      // of its own and drains it here.
      own = std::make_unique<dravelx::CScriptReportQueue>();
      owner = own.get();
      h.engine->SetOwner(owner, 1);
    }
    h.Start("$01");
    if (c.chain) {
      ASSERT_TRUE(h.WaitCleared());
      EXPECT_EQ(Kinds(h.delivered), (std::vector<ScriptReport::Kind>{ScriptReport::connectFailed,
                                                                      ScriptReport::ended, ScriptReport::cleared}));
      EXPECT_EQ(h.delivered[1].strDescription, c.failed);
      EXPECT_TRUE(h.comm->Written().empty());
    } else {
      h.engine->StopEngine(TRUE);  // joins: the thread has ended once this returns
      std::vector<ScriptReport> got;
      owner->Drain([&](const ScriptReport& r) { got.push_back(r); });
      ASSERT_EQ(got.size(), 3u);
      EXPECT_EQ(got[1].strDescription, c.failed);
      // own is declared after h and so destroyed before it; the engine must let go of the queue
      // while the queue still exists.
      h.engine->SetOwner(nullptr, 0);
    }
  }
}

TEST_F(ScriptEngineTest, StopFromTheHostEndsALongDelayWithoutTheClock) {
  ScriptHarness h;
  DWORD before = GetTickCount();
  h.Start("$01 Delay(60000) $02");
  // Waits until the script is really blocked in its delay; a stop sent earlier could end the run
  // before the delay was reached and prove nothing about it.
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 5000));
  EXPECT_EQ(h.engine->GetRunState(), dravelx::CScriptEngine::running);
  h.engine->StopEngine(TRUE);
  EXPECT_FALSE(h.engine->IsThreadAlive());
  // The manual clock was never stepped, so an unchanged tick count shows that the stop itself woke
  // the script and not the end of the 60 seconds.
  EXPECT_EQ(GetTickCount(), before);
  // The byte before the delay was only queued, and a stopped run does not write its queue.
  EXPECT_TRUE(h.comm->Written().empty());
  ASSERT_TRUE(h.WaitCleared(1000));
}

TEST_F(ScriptEngineTest, RunningAgainStopsAndJoinsTheFirstRun) {
  ScriptHarness h;
  // The counter is an "@" variable, so it lives in the shared table and counts across both runs: 1
  // after the first, 2 after the second.
  h.Start("Inc(@RunAgain) $AA Delay(60000) $BB");
  ASSERT_TRUE(h.WaitBlocked());
  ASSERT_TRUE(h.engine->RunEngine());
  ASSERT_TRUE(h.WaitBlocked());
  h.DrainReports();
  // The first thread reported its end and its exit before the second began.
  EXPECT_EQ(Kinds(h.delivered), (std::vector<ScriptReport::Kind>{ScriptReport::started, ScriptReport::ended,
                                                                  ScriptReport::cleared, ScriptReport::started}));
  h.engine->StopEngine(TRUE);
  EXPECT_TRUE(h.comm->Written().empty());
  CDataBuffer v(256);
  ASSERT_TRUE(h.engine->GetVariableValue("@RunAgain", &v));
  EXPECT_EQ(ToHex(v), "02");
  // The shared table outlives the test and stores its names without the "@", so the counter is
  // removed here under its bare name, lest a repeated test start from 2.
  dravelx::SharedVariables().Delete("RunAgain");
}

TEST_F(ScriptEngineTest, AtVariablesAreSharedByEveryEngine) {
  ScriptHarness a, b;
  a.Start("Set(@EngineShared, $05) Set(mine, 1)");
  ASSERT_TRUE(a.WaitCleared());
  // Both spellings must reach the variable that the first engine made: copy receives 05 before the
  // second Set changes the shared value to 06. The name keeps the spelling of its first store, and
  // mine stays private to the first engine.
  b.Start("Set(copy, @engineshared) Set(@ENGINESHARED, $06)");
  ASSERT_TRUE(b.WaitCleared());
  CDataBuffer v(256);
  ASSERT_TRUE(b.engine->GetVariableValue("copy", &v));
  EXPECT_EQ(ToHex(v), "05");
  ASSERT_TRUE(a.engine->GetVariableValue("@EngineShared", &v));
  EXPECT_EQ(ToHex(v), "06");
  EXPECT_EQ(dravelx::SharedVariables().StoredName("engineshared"), "EngineShared");
  EXPECT_FALSE(b.engine->GetVariableValue("mine", &v));
  dravelx::SharedVariables().Delete("EngineShared");
}

TEST_F(ScriptEngineTest, MessageBoxTextsAndCancel) {
  ScriptHarness h;
  h.ui.boxAnswers = {IDOK, IDCANCEL};
  // The first Purge writes 01. The second box is cancelled, which ends the script before 02 is
  // queued, so 01 is all that the transport sees.
  h.Start("MsgBox() $01 Purge MsgBox(\"Go on?\", \"Step 2\") $02 Purge");
  ASSERT_TRUE(h.WaitCleared());
  ASSERT_EQ(h.ui.boxes.size(), 2u);
  EXPECT_EQ(h.ui.boxes[0], std::make_pair(std::string("< No Message Given >"), std::string("Message")));
  EXPECT_EQ(h.ui.boxes[1], std::make_pair(std::string("Go on?"), std::string("Step 2")));
  EXPECT_EQ(ToHex(h.comm->Written().data(), h.comm->Written().size()), "01");
}

TEST_F(ScriptEngineTest, PromptShowsLabelAndDefaultAndContinueWithDefault) {
  ScriptHarness h;
  h.ui.answers.push_back({IDOK, "", true});
  // Covers the three ways to write a prompt: Get with its default and label as arguments, a token
  // that carries both, and a bare one with neither.
  h.Start("Set(a, Get(7, \"Speed\")) Set(b, ?Count=5) Set(c, ?)");
  ASSERT_TRUE(h.WaitCleared());
  // After "Continue With Default" the prompt with a default asks no more; the
  // one without a default still asks, with the button disabled.
  ASSERT_EQ(h.ui.prompts.size(), 2u);
  EXPECT_EQ(h.ui.prompts[0].strLabel, "&Speed:");
  EXPECT_EQ(h.ui.prompts[0].strValue, "7");
  EXPECT_TRUE(h.ui.prompts[0].bDefaultButtonEnabled);
  EXPECT_FALSE(h.ui.prompts[1].bDefaultButtonEnabled);
  CDataBuffer v(256);
  ASSERT_TRUE(h.engine->GetVariableValue("a", &v));
  EXPECT_EQ(ToHex(v), "07");
  ASSERT_TRUE(h.engine->GetVariableValue("b", &v));
  EXPECT_EQ(ToHex(v), "05");
  // The refused prompt stopped the script before c was set.
  EXPECT_FALSE(h.engine->GetVariableValue("c", &v));
}

TEST_F(ScriptEngineTest, RandStaysWithinItsBounds) {
  dravelx::CScriptEngine* e = dravelx::CScriptEngine::Create();
  e->SetScriptText("Loop(200) Rand(1, 6) End Loop(50) Rand() End");
  ASSERT_TRUE(e->RunSynchronously(100000));
  CDataBuffer q = e->GetSendQueue();
  // One byte for each Rand call, 200 with bounds and 50 without. Only the first 200 are checked
  // for range, as Rand without arguments promises none.
  ASSERT_EQ(q.GetLength(), 250u);
  for (UINT i = 0; i < 200; ++i) {
    EXPECT_GE(q.ByteAt(static_cast<int>(i)), 1);
    EXPECT_LE(q.ByteAt(static_cast<int>(i)), 6);
  }
  e->Release();
}

// A run on the caller's thread has nobody to step the clock or deliver data:
// with the manual clock standing still, its delays and waits must not block.
// SendFile takes plain files only (a directory or device would be read
// without end).
TEST_F(ScriptEngineTest, SynchronousRunNeitherDelaysNorWaitsAndSendsPlainFilesOnly) {
  dravelx::CScriptEngine* e = dravelx::CScriptEngine::Create();
  e->SetScriptText("SendFile(\"/\") Delay(60000) WaitForData($0D, 5000) IfNot(Timeout) Fail(\"no timeout\") End "
                   "WaitForAny(4) $01");
  ASSERT_TRUE(e->RunSynchronously(1000));
  // The failed SendFile leaves its text but does not stop the run, since 01 is still queued at the
  // end. Had the wait returned without setting Timeout, Fail would have put "no timeout" here
  // instead.
  EXPECT_EQ(e->GetVariableText("Failed"), "Failed Openning File /");
  EXPECT_EQ(ToHex(e->GetSendQueue()), "01");
  e->Release();
}

TEST_F(ScriptEngineTest, SetConnectionOffersTheTextDownTheChain) {
  ScriptHarness h;
  FakeComm* below = new FakeComm();
  h.comm->m_pBelow = below;
  // The upper object refuses the connection text, and the one below it must still be offered the
  // same text.
  h.comm->m_connectResult = E_FAIL;
  h.Start("SetConnection(\"COM5:9600\")");
  ASSERT_TRUE(h.WaitCleared());
  EXPECT_EQ(h.comm->m_connectTexts, std::vector<std::string>{"COM5:9600"});
  EXPECT_EQ(below->m_connectTexts, std::vector<std::string>{"COM5:9600"});
  // Unlinked before the release, so that the upper object is not left with a pointer to a freed
  // one.
  h.comm->m_pBelow = nullptr;
  below->Release();
}

TEST_F(ScriptEngineTest, ReceiveEventChecksItsArgument) {
  dravelx::CScriptEngine* e = dravelx::CScriptEngine::Create();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  EXPECT_EQ(e->OnRecieveData(v), E_INVALIDARG);
  v.vt = VT_ARRAY | VT_UI1;
  // An empty array is valid input and adds nothing: the count checked further down is 3, from the
  // second array alone.
  v.parray = SafeArrayCreateVector(VT_UI1, 0, 0);
  EXPECT_EQ(e->OnRecieveData(v), S_OK);
  VariantClear(&v);
  // An array by reference is taken through its reference.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 3);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_ARRAY | VT_UI1;
  ref.pparray = &psa;
  EXPECT_EQ(e->OnRecieveData(ref), S_OK);
  EXPECT_EQ(e->GetReceivedCount(), 3u);
  // Two different nulls must both be refused: a reference to a null array pointer, and a null
  // reference.
  SAFEARRAY* none = nullptr;
  ref.pparray = &none;
  EXPECT_EQ(e->OnRecieveData(ref), E_INVALIDARG);
  ref.pparray = nullptr;
  EXPECT_EQ(e->OnRecieveData(ref), E_INVALIDARG);
  // A by-reference VARIANT does not own its array, so the test frees it itself.
  SafeArrayDestroy(psa);
  e->Release();
}

// Runs on the real clock: scripts end by themselves while the test stops,
// releases and feeds data into a wait inside a library item. The sanitizers
// catch an engine used after it is freed.
TEST(ScriptEngineStress, StopReleaseAndDataRaceTheScriptsOwnEnd) {
  namespace fs = std::filesystem;
  nv::test::TempDir tmp("script-stress");
  fs::path lib = tmp.path() / "stress.txt";
  {
    // The inner scope closes the stream, so the text is on disk before the library opens the file.
    std::ofstream out(lib, std::ios::binary);
    out << "R[Label=stressreply]:WaitForData($02 &len $03, 50) Return(len)\r\n";
  }
  dravelx::CDravelerDoc library;
  ASSERT_TRUE(library.OnOpenDocument(lib.string().c_str()));
  for (int i = 0; i < 60; ++i) {
    FakeComm* comm = new FakeComm();
    FakeChain* chain = new FakeChain(comm);
    dravelx::CScriptReportQueue owner;
    dravelx::CScriptSettings settings;
    dravelx::CScriptEngine* e = dravelx::CScriptEngine::Create();
    e->SetOwner(&owner, i);
    e->SetConnectionInfo("COM1", &settings, chain);
    // Odd rounds start with the library item and its wait, even rounds queue a byte first, so that
    // the stop meets the script at different points.
    e->SetScriptText(i % 2 ? "Set(l, stressreply) $01" : "$01 Set(l, stressreply)");
    ASSERT_TRUE(e->RunEngine());
    std::atomic<bool> done{false};
    std::thread feeder([&] {
      while (!done.load()) comm->Feed({0x02, static_cast<BYTE>(i), 0x03});
    });
    // Rotates between a stop that waits for the thread, one that does not, and a pause of 0 to
    // 1200 microseconds in which the script may end by itself.
    switch (i % 3) {
      case 0: e->StopEngine(TRUE); break;
      case 1: e->StopEngine(FALSE); break;
      default: std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 7))); break;
    }
    // Two threads stop the same engine at once, possibly after it has already ended; both calls
    // must return.
    std::thread stopper([e] { e->StopEngine(TRUE); });
    e->StopEngine(TRUE);
    stopper.join();
    // The feeder uses comm and, through it, the engine, so it must be joined before either is
    // released. The owner queue is local to the round and is detached before the engine's release.
    done = true;
    feeder.join();
    e->SetOwner(nullptr, 0);
    e->Release();
    chain->Release();
    comm->Release();
  }
  library.DeleteContents();
  fs::remove(lib);
}

}  // namespace
