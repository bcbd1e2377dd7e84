// Local mailslot throughput: 1 KB messages written and read back through a
// slot of this process, in a temporary session directory. The target is at
// least 100,000 messages a second.
// Cross-process WM_COPYDATA: round trips of 506-byte blocks to a window of
// another process (bench_ipc_sink). The target is at least 20,000 a second.
#include <win32.h>
#include <win/kernel.h>
#include <win/mailslot.h>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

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

void BM_CrossProcessCopyData506(benchmark::State& state) {
  static TempSession session;
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  char arg0[] = "bench_ipc_sink";
  char* argv[] = {arg0, nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, NV_BENCH_SINK, &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string line;
  char c;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  HWND sink = line.empty() ? nullptr : reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(line, nullptr, 16)));
  if (!sink || !IsWindow(sink)) {
    state.SkipWithError("no sink process");
    if (pid > 0) kill(pid, SIGKILL);
  } else {
    std::vector<BYTE> record(506, 0x5A);
    COPYDATASTRUCT cds{1, 506, record.data()};
    for (auto _ : state) {
      if (SendMessage(sink, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 506) {
        state.SkipWithError("lost a record");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
    PostMessage(sink, WM_CLOSE, 0, 0);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_CrossProcessCopyData506);

}  // namespace
