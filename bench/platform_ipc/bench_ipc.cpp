// Interprocess traffic, in a temporary session directory:
// - local mailslot throughput: 1 KB messages written and read back through a
//   slot of this process; the target is at least 100,000 messages a second;
// - cross-process WM_COPYDATA: round trips of 506-byte blocks to a window of
//   another process (ipc_copydata_sink); the target is at least 20,000 a
//   second;
// - how long a send waits on after its receiver was killed (it should end as
//   soon as the process is gone).
#include <win32.h>
#include <win/kernel.h>
#include <win/mailslot.h>
#include <win/mailslottest.h>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// One for the whole program: the platform reads the session directory once,
// and the sink processes inherit it.
struct TempSession {
  TempSession() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
    setenv("NORVALE_SESSION", (dir / "session").c_str(), 1);
    // A port of its own, so that the relay does not meet a real one.
    nv::test::UseMailslotPort(40000 + getpid() % 20000);
  }
  ~TempSession() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

void UseTempSession() { static TempSession session; }

void BM_LocalMailslot1K(benchmark::State& state) {
  UseTempSession();
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\bench\\intake", 0, 0, nullptr);
  HANDLE writer =
      CreateFile("\\\\.\\mailslot\\bench\\intake", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (slot == INVALID_HANDLE_VALUE || writer == INVALID_HANDLE_VALUE) {
    state.SkipWithError("no mailslot");
    return;
  }
  std::string msg(1024, 'm');
  char buf[2048];
  // A burst, then the reader drains it. A local slot is a datagram socket,
  // whose queue holds only as many datagrams as the kernel allows
  // (net.unix.max_dgram_qlen, 10 by default) before a writer waits for the
  // reader: a single thread doing both stays below that.
  const int batch = 8;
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

// A sink process: its window handle, and its standard output for the lines it
// says afterwards.
struct Sink {
  pid_t pid = -1;
  int out = -1;
  HWND hwnd = nullptr;

  Sink() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char arg0[] = "ipc_copydata_sink";
    char* argv[] = {arg0, nullptr};
    int spawned = posix_spawn(&pid, NV_BENCH_SINK, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    out = fds[0];
    if (spawned != 0) {
      pid = -1;
      return;
    }
    std::string line = Line();
    if (!line.empty()) hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(line, nullptr, 16)));
    if (hwnd && !IsWindow(hwnd)) hwnd = nullptr;
  }
  ~Sink() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
  std::string Line() {
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
};

void BM_CrossProcessCopyData506(benchmark::State& state) {
  UseTempSession();
  Sink sink;
  if (!sink.hwnd) {
    state.SkipWithError("no sink process");
    return;
  }
  std::vector<BYTE> record(506, 0x5A);
  COPYDATASTRUCT cds{1, 506, record.data()};
  for (auto _ : state) {
    if (SendMessage(sink.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 506) {
      state.SkipWithError("lost a record");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  PostMessage(sink.hwnd, WM_CLOSE, 0, 0);
  waitpid(sink.pid, nullptr, 0);
  sink.pid = -1;
}
BENCHMARK(BM_CrossProcessCopyData506);

// From the kill of a receiver that holds a send unanswered to the send's
// return. Each iteration starts a sink of its own (not timed).
void BM_SendEndsAfterReceiverKilled(benchmark::State& state) {
  UseTempSession();
  for (auto _ : state) {
    Sink sink;
    if (!sink.hwnd) {
      state.SkipWithError("no sink process");
      break;
    }
    std::chrono::steady_clock::time_point returned;
    LRESULT result = -1;
    std::thread sender([&] {
      result = SendMessage(sink.hwnd, WM_USER, 0, 0);  // never answered
      returned = std::chrono::steady_clock::now();
    });
    bool blocking = sink.Line() == "blocking";
    auto killed = std::chrono::steady_clock::now();
    kill(sink.pid, SIGKILL);
    sender.join();
    waitpid(sink.pid, nullptr, 0);
    sink.pid = -1;
    if (!blocking || result != 0) {
      state.SkipWithError("the send did not reach the sink or was answered");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(returned - killed).count());
  }
}
BENCHMARK(BM_SendEndsAfterReceiverKilled)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
