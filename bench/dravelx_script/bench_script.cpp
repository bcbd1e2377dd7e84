// Speed of the script engine. Targets: at least 1,000,000 statements per
// second in a loop of arithmetic, and a pattern wait that takes 1 MB arriving
// in 64-byte chunks, with the match at the very end, at 20 MB/s or more.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/ScriptEngine.h"
#include "script_test_support.h"

namespace {

using dravelx::CScriptEngine;

// Eight arithmetic statements per pass, plus the loop's own End.
constexpr int kStatementsPerPass = 9;
constexpr int kPasses = 20000;

void BM_ArithmeticLoop(benchmark::State& state) {
  const std::string script = "Set(n, 0) Set(m, $10) Loop(" + std::to_string(kPasses) +
                             ") Inc(n) Add(n, 3) Sub(n, 2) Mul(m, 3) Div(m, 3) Mod(m, 7) Add(m, 16) Dec(n) End";
  CScriptEngine* e = CScriptEngine::Create();
  e->SetScriptText(script);
  for (auto _ : state) {
    if (!e->RunSynchronously(~0ULL)) state.SkipWithError("the loop did not end");
  }
  e->Release();
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPasses * kStatementsPerPass,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond);

// The engine on its thread waits for a 4-byte pattern with two captures;
// the transport delivers 1 MB of other bytes in 64-byte chunks, the pattern
// in the last one. Timed from the first chunk to the script's end.
void BM_WaitForDataOverChunks(benchmark::State& state) {
  constexpr size_t kTotal = 1 << 20;
  constexpr size_t kChunk = 64;
  std::vector<BYTE> stream(kTotal);
  for (size_t i = 0; i < kTotal; ++i) stream[i] = static_cast<BYTE>(0x20 + i % 64);
  const BYTE tail[] = {0xA5, 0x5A, 0x01, 0x02};
  std::copy(std::begin(tail), std::end(tail), stream.end() - 4);

  script_test::ScriptHarness h;
  for (auto _ : state) {
    state.PauseTiming();
    h.delivered.clear();
    h.Start("WaitForData($A5 $5A &a &b, -1) IfNot(a, $01) Fail(\"capture\") End");
    if (!h.WaitForWait()) {
      state.SkipWithError("the script did not start waiting");
      break;
    }
    state.ResumeTiming();
    for (size_t at = 0; at < kTotal; at += kChunk)
      h.comm->Feed(std::vector<BYTE>(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + kChunk)));
    if (!h.WaitCleared()) {
      state.SkipWithError("the wait did not end");
      break;
    }
    state.PauseTiming();
    if (h.engine->VariableExists("Failed")) state.SkipWithError("the capture is wrong");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}
BENCHMARK(BM_WaitForDataOverChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
