// A port on a pseudo-terminal: throughput of the reader's loop (comm-event
// wait, then reads of what is queued) and the latency from a write on the
// master to the completion of the wait and the read.
#include <win/comm_testing.h>
#include <win/kernel.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

NV_TEST_SANDBOX();

namespace {

// One port on a pseudo-terminal, opened as the serial transport opens it.
struct Rig {
  Rig() {
    pty = std::make_unique<nv::TestPty>(5);
    port = CreateFile("COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 5000};
    SetCommTimeouts(port, &t);
    SetupComm(port, 16384, 16384);
    SetCommMask(port, EV_RXCHAR | EV_ERR);
    wov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    rov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~Rig() {
    CloseHandle(port);
    CloseHandle(wov.hEvent);
    CloseHandle(rov.hEvent);
    pty.reset();
  }
  bool Ok() const { return port != INVALID_HANDLE_VALUE && pty->Ok(); }

  // One round of the reader: wait for EV_RXCHAR, then drain the queue.
  // Returns the bytes read (0 on failure).
  size_t WaitAndRead(char* buf, DWORD size) {
    DWORD mask = 0, n = 0;
    if (!WaitCommEvent(port, &mask, &wov)) {
      if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port, &wov, &n, TRUE)) return 0;
    }
    size_t total = 0;
    for (;;) {
      if (!ReadFile(port, buf, size, &n, &rov)) return total;
      total += n;
      if (n < size) return total;
    }
  }

  std::unique_ptr<nv::TestPty> pty;
  HANDLE port = INVALID_HANDLE_VALUE;
  OVERLAPPED wov{}, rov{};
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_Throughput(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.Ok()) {
    state.SkipWithError("no pseudo-terminal port");
    return;
  }
  const size_t perIteration = 4 << 20;
  std::vector<char> chunk(16384, 'd');
  std::vector<char> buf(16384);
  for (auto _ : state) {
    std::thread writer([&] {
      for (size_t sent = 0; sent < perIteration;) {
        ssize_t n = write(rig.pty->Master(), chunk.data(), std::min(chunk.size(), perIteration - sent));
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
      }
    });
    size_t got = 0;
    while (got < perIteration) {
      size_t n = rig.WaitAndRead(buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0 && GetLastError() != ERROR_SUCCESS && GetLastError() != ERROR_IO_PENDING) break;
      got += n;
    }
    writer.join();
    if (got != perIteration) {
      state.SkipWithError("short read");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}
BENCHMARK(BM_Throughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Latency(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.Ok()) {
    state.SkipWithError("no pseudo-terminal port");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> samples;
  samples.reserve(100000);
  char buf[64];
  for (auto _ : state) {
    // The reader waits already, as the transport's reader does between bursts.
    DWORD mask = 0, n = 0;
    if (WaitCommEvent(rig.port, &mask, &rig.wov) || GetLastError() != ERROR_IO_PENDING) {
      state.SkipWithError("wait did not pend");
      break;
    }
    auto t0 = Clock::now();
    if (write(rig.pty->Master(), "x", 1) != 1 || !GetOverlappedResult(rig.port, &rig.wov, &n, TRUE) ||
        !ReadFile(rig.port, buf, sizeof buf, &n, &rig.rov) || n != 1) {
      state.SkipWithError("round failed");
      break;
    }
    auto t1 = Clock::now();
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  }
}
BENCHMARK(BM_Latency)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
