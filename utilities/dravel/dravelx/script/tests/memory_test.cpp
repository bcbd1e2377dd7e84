// A statement whose memory cannot be had fails the run with "Failed", never
// with a short value or a success. This program runs with the address
// sanitizer's allocator refusing every block above 1 MiB (returning null, as
// a process under a memory cap sees it), so that values within the script
// limit still meet a failing allocation.
#include <gtest/gtest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "script_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIPT_MEMORY_TEST 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCRIPT_MEMORY_TEST 1
#endif

#ifdef SCRIPT_MEMORY_TEST
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1"; }
#endif

namespace {

using namespace script_test;
using dravelx::CDataBuffer;
using dravelx::CScriptEngine;

class ScriptMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef SCRIPT_MEMORY_TEST
    GTEST_SKIP() << "needs the address sanitizer's allocator to refuse large blocks";
#endif
  }
};

TEST_F(ScriptMemoryTest, AStatementWithoutItsMemoryFailsTheRun) {
  struct Case {
    const char* script;
    const char* failed;
  } cases[] = {
      // The report's case, within the limit: the width is taken, its memory is not there.
      {"Set(x, $01) Set(x, Hex($00, $180000)) Set(after, 1)", "Out of memory for 1572864 bytes"},
      {"Set(x, $01) Set(x, Str2Hex(\"01\", $180000)) Set(after, 1)", "Out of memory for 1572864 bytes"},
      {"Set(x, $01) Set(y, Hex($00, $C0000)) Set(x, y y) Set(after, 1)", "Out of memory for 1572864 bytes"},
      {"Set(x, $01) Set(y, Hex($00, $C0000)) Set(x, Hex2Str(y)) Set(after, 1)", "Out of memory for 1572864 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CScriptEngine* e = CScriptEngine::Create();
    e->SetScriptText(c.script);
    ASSERT_TRUE(e->RunSynchronously(1000));
    EXPECT_EQ(e->GetVariableText("Failed"), c.failed);
    CDataBuffer x(256);
    ASSERT_TRUE(e->GetVariableValue("x", &x));
    EXPECT_EQ(ToHex(x), "01");  // as it was: no short value stored
    EXPECT_FALSE(e->VariableExists("after"));
    e->Release();
  }
}

// Received bytes that cannot be kept fail the wait that waits for them, and
// with it the run; the end report says so.
TEST_F(ScriptMemoryTest, AWaitWhoseBytesCannotBeKeptFailsTheRun) {
  ScriptHarness h;
  h.Start("Set(x, $01) WaitForAny($180000) Set(after, 1)");
  ASSERT_TRUE(h.WaitForWait());
  std::vector<BYTE> chunk(0x10000, 0x5A);
  for (int i = 0; i < 24 && h.engine->IsWaitPending(); ++i) h.comm->Feed(chunk);
  ASSERT_TRUE(h.WaitCleared());
  ASSERT_GE(h.delivered.size(), 2u);
  const auto& ended = h.delivered[h.delivered.size() - 2];
  EXPECT_EQ(ended.kind, dravelx::ScriptReport::ended);
  EXPECT_FALSE(ended.bSuccess);
  EXPECT_EQ(ended.strDescription.rfind("Out of memory for ", 0), 0u) << ended.strDescription;
  EXPECT_FALSE(h.engine->VariableExists("IncomingData"));
  EXPECT_FALSE(h.engine->VariableExists("after"));
}

}  // namespace
