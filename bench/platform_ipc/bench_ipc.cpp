// Local mailslot throughput: 1 KB messages written and read back through a
// slot of this process, in a temporary session directory. The target is at
// least 100,000 messages a second.
#include <win/kernel.h>
#include <win/mailslot.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TempSession {
  TempSession() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
    setenv("NORVALE_SESSION", (dir / "session").c_str(), 1);
    // A port of its own, so that the relay does not meet a real one.
    setenv("NORVALE_MAILSLOT_PORT", std::to_string(40000 + getpid() % 20000).c_str(), 1);
  }
  ~TempSession() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

void BM_LocalMailslot1K(benchmark::State& state) {
  static TempSession session;
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\bench\\intake", 0, 0, nullptr);
  HANDLE writer =
      CreateFile("\\\\.\\mailslot\\bench\\intake", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (slot == INVALID_HANDLE_VALUE || writer == INVALID_HANDLE_VALUE) {
    state.SkipWithError("no mailslot");
    return;
  }
  std::string msg(1024, 'm');
  char buf[2048];
  const int batch = 64;  // a burst, then the reader drains it
  for (auto _ : state) {
    DWORD done = 0;
    for (int i = 0; i < batch; ++i) WriteFile(writer, msg.data(), 1024, &done, nullptr);
    for (int i = 0; i < batch; ++i) {
      if (!ReadFile(slot, buf, sizeof buf, &done, nullptr) || done != 1024) {
        state.SkipWithError("lost a message");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  CloseHandle(writer);
  CloseHandle(slot);
}
BENCHMARK(BM_LocalMailslot1K);

}  // namespace
