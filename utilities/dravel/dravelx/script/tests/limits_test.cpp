// What a script may ask of its host: counts and widths above the limit fail
// the run before anything is allocated, values that would grow beyond it
// fail it as well, long statements look at the stop flag between slices, a
// pending wait keeps only what it can still match, and error texts show
// unprintable bytes as \xNN.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "script/ScriptLimits.h"
#include "script_test_support.h"

namespace {

using namespace script_test;
using dravelx::CDataBuffer;
using dravelx::CScriptEngine;
using dravelx::kMaxScriptValue;

// A run on the calling thread, without a transport.
struct SyncRun {
  explicit SyncRun(const std::string& script, ULONGLONG steps = 100000) {
    e = CScriptEngine::Create();
    e->SetScriptText(script);
    ended = e->RunSynchronously(steps);
  }
  ~SyncRun() { e->Release(); }
  std::string Failed() { return e->VariableExists("Failed") ? e->GetVariableText("Failed") : "(none)"; }
  UINT Length(const char* name) {
    CDataBuffer v(256);
    return e->GetVariableValue(name, &v) ? v.GetLength() : 0;
  }
  CScriptEngine* e = nullptr;
  BOOL ended = FALSE;
};

TEST(ScriptLimits, CountsAndValuesAboveTheLimitFailTheRun) {
  namespace fs = std::filesystem;
  nv::test::TempDir tmp("script-limits");
  const fs::path big = tmp.path() / "big.bin";
  {
    std::ofstream out(big, std::ios::binary);
  }
  fs::resize_file(big, 5u << 20);  // sparse: costs no disk
  const std::string bigFile = big.string();

  struct Case {
    std::string script;
    std::string failed;
    const char* absent;  // a variable the failing statement must not have set
  } cases[] = {
      // The figures of the report: 2^31 - 1 and 2^28 never reach an allocation.
      {"Set(x, Hex($00, $7FFFFFFF)) Set(after, 1)", "'Hex' : 2147483647 bytes exceed the limit of 4194304", "x"},
      {"Set(x, Str2Hex(\"01\", $10000000)) Set(after, 1)", "'Str2Hex' : 268435456 bytes exceed the limit of 4194304",
       "x"},
      {"Set(a, 1) Set(x, val(a, $400001)) Set(after, 1)", "'val' : 4194305 bytes exceed the limit of 4194304", "x"},
      {"WaitForAny($7FFFFFFF, 10) Set(after, 1)", "'WaitForAny' : 2147483647 bytes exceed the limit of 4194304",
       "IncomingData"},
      {"Set(x, Hex($00, $200001)) Set(y, Hex2Str(x)) Set(after, 1)",
       "'Hex2Str' : 4194306 bytes exceed the limit of 4194304", "y"},
      // Joining values and queueing bytes are held to the same limit.
      {"Set(x, Hex($00, $200000)) Set(x, x x) Set(y, x x) Set(after, 1)",
       "Value of 8388608 bytes exceeds the limit of 4194304", "y"},
      {"Loop Hex($00, $100000) End Set(after, 1)", "Send queue of 5242880 bytes exceeds the limit of 4194304",
       "after"},
      {"SendFile(\"" + bigFile + "\") Set(after, 1)", "'SendFile' : 5242880 bytes exceed the limit of 4194304",
       "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SyncRun run(c.script);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.Failed(), c.failed);
    EXPECT_FALSE(run.e->VariableExists(c.absent));
    EXPECT_FALSE(run.e->VariableExists("after"));  // the run ended there
  }
  // Up to the limit everything is given.
  SyncRun full("Set(x, Hex($01, $400000)) Set(y, Str2Hex(\"0A\", $400000)) Set(z, Hex2Str(Hex($FF, $200000)))");
  EXPECT_EQ(full.Failed(), "(none)");
  EXPECT_EQ(full.Length("x"), kMaxScriptValue);
  EXPECT_EQ(full.Length("y"), kMaxScriptValue);
  EXPECT_EQ(full.Length("z"), kMaxScriptValue);
  CDataBuffer y(256);
  ASSERT_TRUE(full.e->GetVariableValue("y", &y));
  EXPECT_EQ(y.ByteAt(0), 0x0A);
  EXPECT_EQ(y.ByteAt(1), 0x00);
}

// Long statements work in slices and look at the stop flag between them: a
// stop raised during the first slice ends the statement there, without a
// result and without running what follows.
TEST(ScriptLimits, LongStatementsLookAtTheStopFlagBetweenSlices) {
  struct Case {
    std::string statement;
    int boundaries;  // between the slices of its work
  } cases[] = {
      {"Set(x, Str2Hex(\"\", $400000))", 63},       // 4 MiB made, 64 KiB at a time
      {"Set(x, Hex2Str(Hex($00, $200000)))", 31},  // 2 MiB read
  };
  for (const Case& c : cases) {
    const std::string& statement = c.statement;
    SCOPED_TRACE(statement);
    // Undisturbed, the statement passes every slice boundary.
    {
      CScriptEngine* e = CScriptEngine::Create();
      int slices = 0;
      e->SetSliceHook([&] { ++slices; });
      e->SetScriptText(statement);
      ASSERT_TRUE(e->RunSynchronously(100));
      EXPECT_EQ(slices, c.boundaries);
      EXPECT_TRUE(e->VariableExists("x"));
      e->Release();
    }
    // Stopped in the first slice.
    CScriptEngine* e = CScriptEngine::Create();
    int slices = 0;
    e->SetSliceHook([&] {
      if (++slices == 1) e->StopEngine(FALSE);
    });
    e->SetScriptText(statement + " Set(after, 1)");
    ASSERT_TRUE(e->RunSynchronously(100));
    EXPECT_EQ(slices, 1);
    EXPECT_FALSE(e->VariableExists("x"));
    EXPECT_FALSE(e->VariableExists("after"));
    EXPECT_FALSE(e->VariableExists("Failed"));
    e->Release();
  }
}

// On the script thread: a script that does nothing but long statements stops
// when the host asks, and the host's call returns. The guard is generous; the
// slices above are what keep it short.
TEST(ScriptLimits, HostStopEndsARunOfLongStatements) {
  ScriptHarness h;
  h.Start("Loop Set(x, Str2Hex(\"\", $400000)) Set(y, Hex2Str(Hex($00, $200000))) End");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!h.engine->VariableExists("y")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loop never went round";
    std::this_thread::yield();
  }
  auto stopped = std::async(std::launch::async, [&] {
    auto start = std::chrono::steady_clock::now();
    h.engine->StopEngine(TRUE);
    return std::chrono::steady_clock::now() - start;
  });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_LT(stopped.get(), std::chrono::seconds(5));
  EXPECT_FALSE(h.engine->IsThreadAlive());
}

// A queue longer than a frame goes to the transport a slice at a time; a stop
// between slices leaves the rest unsent. One frame's worth is one write.
TEST(ScriptLimits, APurgeLongerThanAFrameGoesInSlicesAndStops) {
  {
    ScriptHarness h;
    int slices = 0;
    h.engine->SetSliceHook([&] { ++slices; });
    h.Start("Hex($00, $10000) Purge Hex($01, $32000) Purge");
    ASSERT_TRUE(h.WaitCleared());
    EXPECT_EQ(h.comm->Written().size(), 0x10000u + 0x32000u);
    EXPECT_EQ(slices, 3);  // 64 KiB at once; 200 KiB as 64 + 64 + 64 + 8
  }
  ScriptHarness h;
  h.engine->SetSliceHook([&] { h.engine->StopEngine(FALSE); });
  h.Start("Hex($01, $32000) Purge Set(after, 1)");
  ASSERT_TRUE(h.WaitCleared());
  EXPECT_EQ(h.comm->Written().size(), size_t{dravelx::kScriptSlice});
  EXPECT_FALSE(h.engine->VariableExists("after"));
}

class ScriptReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

// While a wait is pending and the device streams bytes that never match, the
// receive buffer keeps only what a match could still begin with; a count
// keeps at most the count.
TEST_F(ScriptReceiveTest, APendingWaitKeepsOnlyWhatItCanStillMatch) {
  ScriptHarness h;
  h.Start("WaitForData($AA $55 $AA $55) WaitForAny(1000) $01 Purge Delay($FFFFFFFF)");
  ASSERT_TRUE(h.WaitForWait());
  std::vector<BYTE> chunk(4096, 0x00);
  for (int i = 0; i < 256; ++i) {  // 1 MiB
    h.comm->Feed(chunk);
    ASSERT_LE(h.engine->GetReceivedCount(), 3u);
  }
  h.comm->Feed({0xAA, 0x55, 0xAA});
  h.comm->Feed({0x55, 0x07});
  // The pattern matched; the byte after it stays for the next wait.
  ASSERT_TRUE(h.WaitForWait());
  EXPECT_EQ(h.engine->GetReceivedCount(), 1u);
  for (int i = 0; i < 10; ++i) h.comm->Feed(std::vector<BYTE>(99, 0x11));
  EXPECT_EQ(h.engine->GetReceivedCount(), 991u);
  h.comm->Feed(std::vector<BYTE>(4096, 0x22));
  // Satisfied: the 1000 bytes went to IncomingData, the rest waits.
  ASSERT_TRUE(h.comm->WaitWritten(1));
  EXPECT_EQ(h.engine->GetReceivedCount(), 991u + 4096u - 1000u);
  // With nothing waiting, a long stream leaves its last 512 bytes.
  h.comm->Feed(std::vector<BYTE>(100000, 0x33));
  EXPECT_EQ(h.engine->GetReceivedCount(), 512u);
}

// A stop while the matcher is busy on a long pattern is taken between its
// slices, on the thread that delivers the data.
TEST_F(ScriptReceiveTest, TheMatcherLooksAtTheStopFlagBetweenSlices) {
  ScriptHarness h;
  // A pattern of 1 MiB whose last byte never comes: every start compares it
  // almost whole.
  h.Start("WaitForData(Hex(Hex($00, $FFFFF) $01, $100000))");
  ASSERT_TRUE(h.WaitForWait());
  int slices = 0;
  h.engine->SetSliceHook([&] {
    if (++slices == 3) h.engine->StopEngine(FALSE);
  });
  h.comm->Feed(std::vector<BYTE>(0x100000 + 64, 0x00));
  EXPECT_EQ(slices, 3);
  h.engine->SetSliceHook({});
  ASSERT_TRUE(h.WaitCleared());
}

TEST(ScriptErrorText, UnprintableBytesShowAsEscapes) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"Plain text, 42!", "Plain text, 42!"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n\x7F", "\\x09\\x0D\\x0A\\x7F"},
      // Every byte from 0x80 up, well-formed UTF-8 or not: U+009B is a
      // terminal's control sequence introducer, U+202E turns the text around.
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\\xC3\\xA9 \\xE2\\x82\\xAC"},
      {"\xC2\x9B" "2J", "\\xC2\\x9B" "2J"},
      {"\xE2\x80\xAE" "txt.exe", "\\xE2\\x80\\xAE" "txt.exe"},
      {"\xC3", "\\xC3"},                  // cut short
      {"\xC0\x80", "\\xC0\\x80"},          // overlong
      {"\x80\xFF\xFE", "\\x80\\xFF\\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(dravelx::PrintableText(c.bytes), c.shown);

  // As the interpreter reports them: an unknown command, a file name.
  SyncRun garbage(std::string("\x01\xFF\x1B[2J(1)"));
  EXPECT_EQ(garbage.Failed(), "'\\x01\\xFF\\x1B[2J' : unknown command");
  SyncRun utf8(std::string("\xC2\x9B" "2J\xC3\xA9(1)"));
  EXPECT_EQ(utf8.Failed(), "'\\xC2\\x9B" "2J\\xC3\\xA9' : unknown command");
  SyncRun file("SendFile(\"/nonexistent/\x07\xC3\xA9\")");
  EXPECT_EQ(file.Failed(), "Failed Openning File /nonexistent/\\x07\\xC3\\xA9");
}

}  // namespace
