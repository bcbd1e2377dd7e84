// The serial transport's data path end to end: bytes written on the master
// side of a pseudo-terminal that the serial server has open, to the
// OnRecieveData event in client processes, with one and with four clients on
// the port. Targets: at least 10 MB/s to one client, median latency under 1 ms.
#include <benchmark/benchmark.h>

#include <DravelIds.h>

#include <com.h>
#include <win32.h>
#include <win/comm_testing.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Measures a byte's way from the master side of a pseudo-terminal to client processes, which
// report running totals of received bytes over pipes. One rig, built on first use and shared by
// both benchmarks, maps the port in the registry, registers the servers and then starts clients.
// Clients stay alive from one run to the next, so their totals keep growing; each run therefore
// takes a snapshot and waits for increases over it.
extern char** environ;

// The servers the bench starts share the sandbox's registry and session.
NV_TEST_SANDBOX();

namespace {

using Clock = std::chrono::steady_clock;
using nv::test::RunProgram;

class Client {
 public:
  explicit Client(const std::string& chain) {
    int in[2], out[2];
    // Close-on-exec keeps these descriptors out of clients spawned later. A later client holding a
    // copy of this stdin's write end would keep this one from seeing end of file.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string exe = DRAVEL_BENCH_CLIENT;
    std::string arg = chain;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy of the write end gone, a client that exits gives end of file on
    // m_out, so ReadTotal fails at once instead of waiting out its timeout.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    unsigned long long status = 1;
    // The first 8 bytes are a status rather than a total, so they must be consumed here, before
    // any data is written to the port.
    ok = ReadTotal(&status, 60000) && status == 0;
  }
  ~Client() {
    // Closing stdin is what makes the client quit, so it must come before waitpid, which would
    // otherwise block. m_out stays open until the client is gone, so its last reports still have a
    // reader.
    close(m_in);
    int st;
    waitpid(m_pid, &st, 0);
    close(m_out);
  }
  // The latest total the client reported, waiting up to timeoutMs for news.
  bool ReadTotal(unsigned long long* total, int timeoutMs) {
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    unsigned long long buf[512];
    // Several reports may have queued up, and since each is a running total the newest replaces
    // the rest: 24 bytes read are three totals, and index 24 / 8 - 1 = 2 is taken.
    ssize_t n = read(m_out, buf, sizeof buf);
    if (n < static_cast<ssize_t>(sizeof buf[0])) return false;
    *total = buf[n / sizeof buf[0] - 1];
    return true;
  }
  unsigned long long total = 0;
  bool ok = false;

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
};

struct Rig {
  std::unique_ptr<nv::TestPty> pty;
  std::vector<std::unique_ptr<Client>> clients;
  bool ok = false;

  Rig() {
    CoInitialize(nullptr);
    pty = std::make_unique<nv::TestPty>(0);
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    std::string path = pty->SlavePath();
    // The size includes the terminating null, as REG_SZ data requires.
    RegSetValueEx(k, "COM3", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), static_cast<DWORD>(path.size() + 1));
    RegCloseKey(k);
    DWORD zero = 0;  // no idle resets while measuring
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(k);
    ok = RunProgram({DRAVEL_SERIAL_SERVER, "/RegServer"}) == 0 && RunProgram({DRAVEL_MANAGER_SERVER, "/RegServer"}) == 0 &&
         RunProgram({DRAVEL_REGSVR, "/s", DRAVEL_CHAIN_MODULE}) == 0;
    // Non-blocking, so that a full terminal buffer makes write return and Write can poll for room.
    fcntl(pty->Master(), F_SETFL, fcntl(pty->Master(), F_GETFL) | O_NONBLOCK);
  }
  // Grows or shrinks the set at its back, so the clients at the front keep running along with
  // their totals.
  bool Clients(size_t n) {
    while (clients.size() < n) {
      clients.push_back(std::make_unique<Client>(std::string(DRAVEL_CLSID_Dravel_SerialPort) + "COM3"));
      if (!clients.back()->ok) return false;
    }
    while (clients.size() > n) clients.pop_back();
    return true;
  }
  // The terminal may take only part of a chunk, so this continues from what was accepted and
  // retries after a wait of up to 100 ms.
  void Write(const char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
      ssize_t w = write(pty->Master(), data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else {
        pollfd p{pty->Master(), POLLOUT, 0};
        poll(&p, 1, 100);
      }
    }
  }
  // Waits until every client has received `more` bytes beyond `from` (its own count).
  bool WaitAll(std::vector<unsigned long long>& from, unsigned long long more) {
    for (size_t i = 0; i < clients.size(); ++i) {
      // Raises the caller's entry to the new target, so passing the same vector again continues
      // from there: 500 with 1 more waits for 501.
      from[i] += more;
      while (clients[i]->total < from[i])
        if (!clients[i]->ReadTotal(&clients[i]->total, 10000)) return false;
    }
    return true;
  }
  std::vector<unsigned long long> Totals() const {
    std::vector<unsigned long long> t;
    for (auto& c : clients) t.push_back(c->total);
    return t;
  }
};

Rig& TheRig() {
  // Never deleted, so no client is shut down by a destructor at exit; the clients see their stdin
  // close when this process ends.
  static Rig* rig = new Rig;
  return *rig;
}

void BM_Throughput(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ok || !rig.Clients(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("the servers or clients did not start");
    return;
  }
  std::vector<char> chunk(1 << 20, 'x');
  std::vector<unsigned long long> totals = rig.Totals();
  for (auto _ : state) {
    rig.Write(chunk.data(), chunk.size());
    if (!rig.WaitAll(totals, chunk.size())) {
      state.SkipWithError("data did not arrive");
      return;
    }
  }
  // Each byte counts once however many clients receive it, so the rate is that of the port.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_Throughput)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Latency(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ok || !rig.Clients(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("the servers or clients did not start");
    return;
  }
  std::vector<unsigned long long> totals = rig.Totals();
  std::vector<double> us;
  for (auto _ : state) {
    auto t0 = Clock::now();
    rig.Write("L", 1);
    // The first client's event: the latency of one delivery.
    auto& first = rig.clients.front();
    while (first->total < totals[0] + 1)
      if (!first->ReadTotal(&first->total, 10000)) {
        state.SkipWithError("data did not arrive");
        return;
      }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    // Lets the other clients catch up and advances the targets, so no byte is still under way when
    // the next sample starts. This wait is in the benchmark's own time but not in median_us.
    if (!rig.WaitAll(totals, 1)) {
      state.SkipWithError("data did not arrive");
      return;
    }
  }
  std::sort(us.begin(), us.end());
  // For 2000 sorted samples this is index 1000, the upper of the two middle ones.
  if (!us.empty()) state.counters["median_us"] = us[us.size() / 2];
}
BENCHMARK(BM_Latency)->Arg(1)->Arg(4)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
