// QuibX's packet path end to end: 64-byte frames written on the master side
// of a pseudo-terminal that the serial server has open, to the OnPacket event
// of QuibX running in controlhost. Targets: at least 20,000 events per second,
// median latency from write to event under 1 ms.
#include <benchmark/benchmark.h>

#include <ControlIds.h>
#include <DravelIds.h>

#include <com.h>
#include <win32.h>
#include <win/comm_testing.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

NV_TEST_SANDBOX();

namespace {

using Clock = std::chrono::steady_clock;
using nv::test::RunProgram;

// controlhost with QuibX; counts the lines it prints.
class Host {
 public:
  // Starts the child, then drives it in lockstep: it waits for the first line, sends a command,
  // waits for one line in reply, and so on. ok becomes true when all four waits and all three
  // writes have succeeded; an early return leaves it false.
  Host() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string exe = CONTROLHOST;
    std::string arg = QUIBX_PROGID;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy of out[1] closed, read on out[0] returns 0 as soon as no other
    // process holds the write end, so WaitLines fails at once instead of sitting out its timeout.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    ok = WaitLines(1, 60000);  // READY
    for (const char* cmd :
         {"connect " DRAVEL_CLSID_Dravel_SerialPort "COM3", "clear", "request 65"}) {
      std::string line = std::string(cmd) + "\n";
      ok = ok && write(m_in, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && WaitLines(1, 60000);
    }
  }
  ~Host() {
    if (m_in >= 0) {
      (void)!write(m_in, "quit\n", 5);
      close(m_in);
    }
    int st;
    if (m_pid > 0) waitpid(m_pid, &st, 0);
    if (m_out >= 0) close(m_out);
  }
  // Waits until n more lines have been printed.
  bool WaitLines(unsigned long long n, int timeoutMs = 10000) {
    // The target counts from the lines seen at entry: with lines at 4 and n at 2000, the loop runs
    // until 2004. One read may bring in more than was asked for; the surplus raises the next
    // call's starting point and does not count towards it.
    const unsigned long long want = lines + n;
    while (lines < want) {
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      char buf[65536];
      ssize_t r = read(m_out, buf, sizeof buf);
      if (r <= 0) return false;
      lines += static_cast<unsigned long long>(std::count(buf, buf + r, '\n'));
    }
    return true;
  }
  unsigned long long lines = 0;
  bool ok = false;

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
};

struct Rig {
  std::unique_ptr<nv::TestPty> pty;
  std::unique_ptr<Host> host;
  bool ok = false;

  Rig() {
    CoInitialize(nullptr);
    pty = std::make_unique<nv::TestPty>(0);
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    std::string path = pty->SlavePath();
    // The port name must map to the slave side before the host starts, because its connect command
    // names COM3. The size includes the terminating null.
    RegSetValueEx(k, "COM3", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), static_cast<DWORD>(path.size() + 1));
    RegCloseKey(k);
    DWORD zero = 0;  // no idle resets while measuring
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(k);
    // Registration stops at the first program that fails; host then stays null, so callers must
    // test ok before they use it.
    ok = RunProgram({SERIAL_SERVER, "/RegServer"}) == 0 && RunProgram({MANAGER_SERVER, "/RegServer"}) == 0 &&
         RunProgram({REGSVR, "/s", QUIBX_MODULE}) == 0 && RunProgram({REGSVR, "/s", CHAIN_MODULE}) == 0;
    // Write relies on non-blocking mode: a full terminal buffer makes write fail at once, and the
    // loop then waits in poll for room.
    fcntl(pty->Master(), F_SETFL, fcntl(pty->Master(), F_GETFL) | O_NONBLOCK);
    if (ok) {
      host = std::make_unique<Host>();
      ok = host->ok;
    }
  }
  void Write(const BYTE* data, size_t n) {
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
};

Rig& TheRig() {
  // Built on the first call and kept for the rest of the process, so both benchmarks share one
  // host and neither times its startup.
  static Rig* rig = new Rig;
  return *rig;
}

// One 64-byte frame of the requested type: header and 60 payload bytes.
std::vector<BYTE> Frames(size_t count) {
  std::vector<BYTE> out;
  for (size_t i = 0; i < count; ++i) {
    // 0x41 is 65, the type the host asked for with "request 65". The second byte is the low 8 bits
    // of i, so frame 256 carries 0 again.
    BYTE frame[64] = {0x41, static_cast<BYTE>(i), 60, 0};
    for (int j = 4; j < 64; ++j) frame[j] = static_cast<BYTE>(i + static_cast<size_t>(j));
    out.insert(out.end(), frame, frame + 64);
  }
  return out;
}

void BM_PacketEvents(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ok) {
    state.SkipWithError("the servers or the host did not start");
    return;
  }
  const size_t count = 2000;
  std::vector<BYTE> frames = Frames(count);
  for (auto _ : state) {
    rig.Write(frames.data(), frames.size());
    if (!rig.host->WaitLines(count)) {
      state.SkipWithError("events did not arrive");
      return;
    }
  }
  state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                      benchmark::Counter::kIsRate);
}
// The work is done in other processes while this thread waits in poll, so its CPU time would make
// the rate far too high; wall time is used.
BENCHMARK(BM_PacketEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PacketLatency(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ok) {
    state.SkipWithError("the servers or the host did not start");
    return;
  }
  std::vector<BYTE> frame = Frames(1);
  std::vector<double> us;
  for (auto _ : state) {
    auto t0 = Clock::now();
    rig.Write(frame.data(), frame.size());
    if (!rig.host->WaitLines(1)) {
      state.SkipWithError("the event did not arrive");
      return;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  // With 2000 sorted samples this takes index 1000, the upper of the two middle values.
  if (!us.empty()) state.counters["median_us"] = us[us.size() / 2];
}
BENCHMARK(BM_PacketLatency)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
