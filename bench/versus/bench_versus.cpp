// Side by side with the tools a user would pick instead. Each comparison runs
// our code and the peer on the same work in the same run, the two taking
// turns (the machine may be shared with other work, which then weighs on
// both alike), and prints both figures and the ratio: above 1 means we are
// faster.
//
//   bench_versus [--benchmark_filter=WORD]   runs the groups whose name holds WORD
//
// A peer that is not installed (scripts/setup installs them) is reported and
// its row skipped. Everything is made in one temporary folder that goes at the end.
#include <win/gdi.h>
#include <win/registry.h>

#include <com.h>
#include <sqlite3.h>
#include <DravelIds.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if VERSUS_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "comx_bench.h"
#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/LoggerProfile.h"
#include "logger/ViewSchemes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The fastest of `runs` timings of f, in seconds.
double Best(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

// The fastest of `runs` timings of each of ours and the peer's, the two
// taking turns so that both meet the same load on a shared machine.
std::pair<double, double> BestInTurns(int runs, const std::function<void()>& ours,
                                      const std::function<void()>& peer) {
  double a = 1e300, b = 1e300;
  for (int i = 0; i < runs; ++i) {
    a = std::min(a, Best(1, ours));
    b = std::min(b, Best(1, peer));
  }
  return {a, b};
}

std::string g_dir;  // the run's temporary folder

// One printed comparison. Times in seconds for the same work: the ratio is the
// peer's time over ours, unless the caller paired the runs and gives it.
void Row(const char* work, const char* peer, double ours, double theirs, const char* unit = nullptr,
         double perRun = 0, double ratio = 0) {
  if (ours <= 0 || theirs <= 0) {
    std::printf("  %-44s %-34s %s\n", work, peer, "(failed)");
    return;
  }
  if (ratio <= 0) ratio = theirs / ours;
  if (unit && perRun > 0)
    std::printf("  %-44s %-34s ours %10.3g %-9s peer %10.3g %-9s ratio %5.2f\n", work, peer, perRun / ours, unit,
                perRun / theirs, unit, ratio);
  else
    std::printf("  %-44s %-34s ours %8.2f ms  peer %8.2f ms  ratio %5.2f\n", work, peer, ours * 1e3, theirs * 1e3,
                ratio);
  std::fflush(stdout);
}

// The machine's load as a group starts: the figures of a shared machine mean
// little without it.
void PrintLoad(const char* group) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("[%s: load average %.2f %.2f %.2f on %ld processors]\n", group, load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
}

void Missing(const char* work, const char* peer) { std::printf("  %-44s %-34s (peer not installed)\n", work, peer); }

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= p.size()) {
    size_t to = p.find(':', from);
    if (to == std::string::npos) to = p.size();
    if (access((p.substr(from, to - from) + "/" + program).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Runs a program with its output thrown away; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::printf("  %s exited with status %d\n", args[0].c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return false;
}

// ---- Sabrel ------------------------------------------------------------------------------

// S2 records of 32 data bytes. Sabrel's addresses count 16-bit words, the
// peers' count bytes; the two files hold the same payload in lines of the same
// length and differ only in their address fields. Sabrel's file has a hole
// every 64 KiB, as firmware does; 16 MiB of bytes fill the whole 24-bit space
// of the peers' file, which leaves it none.
std::string MakeSRecords(size_t payload, bool wordAddresses) {
  std::string text = "S00F000068656C6C6F202020202000003C\r\n";
  text.reserve(payload * 5 / 2);
  char line[128];
  uint32_t address = wordAddresses ? 0x300000 : 0;
  uint32_t seed = 1;
  for (size_t done = 0; done < payload; done += 32) {
    unsigned sum = 36 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    int n = std::snprintf(line, sizeof line, "S224%06X", static_cast<unsigned>(address));
    for (int i = 0; i < 32; ++i) {
      seed = seed * 1103515245u + 12345u;
      unsigned b = (seed >> 16) & 0xFF;
      sum += b;
      n += std::snprintf(line + n, sizeof line - n, "%02X", b);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\r\n", ~sum & 0xFF);
    text += line;
    address += wordAddresses ? 16 : 32;
    if (wordAddresses && (done + 32) % 65536 == 0) address += 0x100;
  }
  return text + "S804000000FB\r\n";
}

// The machine's own memory copy rate, in bytes per second: the best of a few
// copies of 64 MiB from one buffer to another, each byte read once and written
// once. The floor for a program that reads its input and writes its output.
double MemoryCopyRate() {
  const size_t size = size_t{64} << 20;
  std::vector<char> from(size, 1), to(size, 0);
  const double best = Best(5, [&] {
    std::memcpy(to.data(), from.data(), size);
    from[static_cast<size_t>(to[size / 2]) * 4096] ^= 1;  // each copy is used, and differs from the last
  });
  return static_cast<double>(size) / best;
}

void CompareSabrel() {
  std::printf("S-record file to binary image (16 MiB payload)\n");
  const std::string words = g_dir + "/words.s19", bytes = g_dir + "/bytes.s19";
  const std::string wordsText = MakeSRecords(16 << 20, true);
  std::ofstream(words, std::ios::binary) << wordsText;
  std::ofstream(bytes, std::ios::binary) << MakeSRecords(16 << 20, false);
  bool converted = true;
  auto sabrel = [&] { converted = Run({SABREL_EXE, "-i", words, "-o", g_dir + "/fw.sbin"}) && converted; };
  // A peer that fails is reported, never timed as if it had done the work.
  if (OnPath("objcopy")) {
    bool ok = true;
    const auto [ours, peer] = BestInTurns(3, sabrel, [&] {
      ok = Run({"objcopy", "-I", "srec", "-O", "binary", bytes, g_dir + "/fw.bin"}) && ok;
    });
    Row("sabrel (also computes the CRC-32)", "objcopy -I srec -O binary", converted ? ours : 0, ok ? peer : 0);
    if (converted)
      std::printf("  sabrel reads %.2f GB/s of S-record text (%.1f MB in %.1f ms, the whole run); memory copies "
                  "%.2f GB/s here\n",
                  static_cast<double>(wordsText.size()) / ours / 1e9, static_cast<double>(wordsText.size()) / 1e6,
                  ours * 1e3, MemoryCopyRate() / 1e9);
  } else {
    Missing("sabrel", "objcopy");
  }
  if (OnPath("srec_cat")) {
    bool ok = true;
    const auto [ours, peer] =
        BestInTurns(3, sabrel, [&] { ok = Run({"srec_cat", bytes, "-o", g_dir + "/fw2.bin", "-binary"}) && ok; });
    Row("sabrel (also computes the CRC-32)", "srec_cat -o -binary", converted ? ours : 0, ok ? peer : 0);
  } else {
    Missing("sabrel", "srec_cat");
  }
}

// ---- the serial relay --------------------------------------------------------------------
// Bytes written on the master side of a pseudo-terminal, to whoever reads them
// at the far end of the relay: our serial server with its clients in their own
// processes, socat carrying one pty pair's slave to another's, and a plain
// poll() loop that copies the port to four client processes. Every client of
// ours and of the fan-out reports on a pipe its running byte total and the
// moment (CLOCK_MONOTONIC, nanoseconds) it received them, so that a delivery
// is timed to the client that takes it, not to the benchmark reading that
// client's report; socat's far end is read directly.

// A pseudo-terminal in raw mode; its slave stays open (and so keeps its
// settings) for the life of the pair.
struct RawPty {
  int master = -1, slave = -1;
  std::string path;
  RawPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave >= 0 && tcgetattr(slave, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(slave, TCSANOW, &tio);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~RawPty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool Ok() const { return master >= 0 && slave >= 0; }
};

// Where relayed bytes come out: a client's pipe of stamped running totals, or
// the far pty's master that carries the bytes themselves.
struct Outlet {
  int fd = -1;
  bool totals = true;
  unsigned long long got = 0;
  long long reached = 0;  // when the last Pump's bytes had all arrived (monotonic ns)
};

// A client's report: its running total and when it received the bytes.
struct Stamp {
  unsigned long long total;
  long long ns;
};

long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Writes `n` bytes of `data` to `in` while draining every outlet, until each
// has received `n` more bytes. False when nothing moves for ten seconds.
bool Pump(int in, const char* data, size_t n, std::vector<Outlet>& outs) {
  std::vector<unsigned long long> want;
  for (const Outlet& o : outs) want.push_back(o.got + n);
  size_t sent = 0;
  std::vector<pollfd> fds;
  std::vector<size_t> which;
  char buf[65536];
  for (;;) {
    fds.clear();
    which.clear();
    if (sent < n) fds.push_back({in, POLLOUT, 0});
    for (size_t i = 0; i < outs.size(); ++i)
      if (outs[i].got < want[i]) {
        fds.push_back({outs[i].fd, POLLIN, 0});
        which.push_back(i);
      }
    if (fds.empty()) return true;
    // Try first, wait only when there is nothing to do.
    bool moved = false;
    if (sent < n) {
      ssize_t w = write(in, data + sent, n - sent);
      if (w > 0) {
        sent += static_cast<size_t>(w);
        moved = true;
      }
    }
    if (!moved && poll(fds.data(), fds.size(), 10000) <= 0) return false;
    size_t first = sent < n ? 1 : 0;
    for (size_t k = 0; k < which.size(); ++k) {
      if (!moved && !(fds[first + k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Outlet& o = outs[which[k]];
      ssize_t r = read(o.fd, buf, sizeof buf);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return false;
      if (r <= 0) continue;
      const unsigned long long before = o.got;
      long long at = 0;
      if (!o.totals) {
        o.got += static_cast<unsigned long long>(r);
        at = MonotonicNs();
      } else {
        // Whole reports only: each is written at once, and the buffer holds a whole number of them.
        for (size_t off = 0; off + sizeof(Stamp) <= static_cast<size_t>(r); off += sizeof(Stamp)) {
          Stamp st;
          std::memcpy(&st, buf + off, sizeof st);
          if (o.got < want[which[k]] && st.total >= want[which[k]]) at = st.ns;
          o.got = st.total;
        }
      }
      if (before < want[which[k]] && o.got >= want[which[k]]) o.reached = at;
    }
  }
}

struct RelayFigures {
  double median = 0, p99 = 0;  // microseconds to the last outlet
  double mbps = 0;             // megabytes per second to every outlet
};

// A relay under test: where its bytes go in and where they come out.
struct Relay {
  int in = -1;
  std::vector<Outlet> outs;
  bool ok = false;
  // Warms the relay up; false when it does not carry bytes.
  bool Ready() {
    for (const Outlet& o : outs) fcntl(o.fd, F_SETFL, fcntl(o.fd, F_GETFL) | O_NONBLOCK);
    char msg[64];
    std::memset(msg, 'r', sizeof msg);
    ok = true;
    for (int i = 0; i < 200 && ok; ++i) ok = Pump(in, msg, sizeof msg, outs);
    return ok;
  }
  // The time each of `trips` 64-byte writes takes to reach the last outlet,
  // in microseconds.
  void Trips(int trips, std::vector<double>* us) {
    char msg[64];
    std::memset(msg, 'r', sizeof msg);
    for (int i = 0; i < trips && ok; ++i) {
      const long long t0 = MonotonicNs();
      ok = Pump(in, msg, sizeof msg, outs);
      long long last = t0;
      for (const Outlet& o : outs) last = std::max(last, o.reached);
      us->push_back(static_cast<double>(last - t0) / 1e3);
    }
  }
  // Seconds for 4 MiB to reach every outlet.
  double Stream() {
    static const std::vector<char> chunk(size_t{4} << 20, 'x');
    const auto t0 = Clock::now();
    ok = ok && Pump(in, chunk.data(), chunk.size(), outs);
    return Seconds(t0);
  }
};

// Ours and the peer take turns, a batch at a time, so that both meet the
// same load on a machine that others share; the median and the 99th
// percentile are of every round trip each side made, the throughput its
// best stream.
std::pair<RelayFigures, RelayFigures> Alternate(Relay& ours, Relay& peer) {
  constexpr int kRounds = 10, kTrips = 300, kStreams = 3;
  std::vector<double> a, b;
  for (int i = 0; i < kRounds; ++i) {
    ours.Trips(kTrips, &a);
    peer.Trips(kTrips, &b);
  }
  double bestA = 1e300, bestB = 1e300;
  for (int i = 0; i < kStreams; ++i) {
    bestA = std::min(bestA, ours.Stream());
    bestB = std::min(bestB, peer.Stream());
  }
  auto figures = [](std::vector<double>& us, double best, bool ok) {
    RelayFigures f;
    if (!ok || us.empty()) return f;
    std::sort(us.begin(), us.end());
    f.median = us[us.size() / 2];
    f.p99 = us[us.size() * 99 / 100];
    f.mbps = (size_t{4} << 20) / best / 1e6;
    return f;
  };
  return {figures(a, bestA, ours.ok), figures(b, bestB, peer.ok)};
}

void RelayRows(const char* who, const char* peer, const RelayFigures& ours, const RelayFigures& theirs) {
  if (ours.median <= 0 || theirs.median <= 0) {
    std::printf("  %-44s %-34s %s\n", who, peer, "(failed)");
    return;
  }
  std::printf("  %-44s %-34s ours %8.1f us  peer %8.1f us  ratio %5.2f\n", (std::string(who) + ", median").c_str(), peer,
              ours.median, theirs.median, theirs.median / ours.median);
  std::printf("  %-44s %-34s ours %8.1f us  peer %8.1f us  ratio %5.2f\n", (std::string(who) + ", p99").c_str(), peer,
              ours.p99, theirs.p99, theirs.p99 / ours.p99);
  std::printf("  %-44s %-34s ours %8.1f MB/s peer %8.1f MB/s ratio %5.2f\n", (std::string(who) + ", throughput").c_str(),
              peer, ours.mbps, theirs.mbps, ours.mbps / theirs.mbps);
  std::fflush(stdout);
}

pid_t Spawn(const std::vector<std::string>& args, int in = -1, int out = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Reap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Our clients: each a process with the serial transport connected through the
// chain, reporting totals on stdout until its stdin closes.
struct RelayClient {
  pid_t pid = -1;
  int stdinFd = -1;
  Outlet out;
  bool Start() {
    int in[2], o[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(o, O_CLOEXEC)) return false;
    pid = Spawn({DRAVEL_BENCH_CLIENT, std::string(DRAVEL_CLSID_Dravel_SerialPort) + "COM3", "--stamped"}, in[0],
                o[1]);
    close(in[0]);
    close(o[1]);
    stdinFd = in[1];
    out.fd = o[0];
    pollfd p{out.fd, POLLIN, 0};
    unsigned long long status = 1;
    return pid > 0 && poll(&p, 1, 60000) == 1 && read(out.fd, &status, 8) == 8 && status == 0;
  }
  void Stop() {
    if (stdinFd >= 0) close(stdinFd);
    if (pid > 0)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    if (out.fd >= 0) close(out.fd);
    stdinFd = out.fd = -1;
    pid = -1;
  }
};

bool RegisterRelay(const std::string& port) {
  HKEY k = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                 nullptr);
  RegSetValueEx(k, "COM3", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()), static_cast<DWORD>(port.size() + 1));
  RegCloseKey(k);
  // The receive-idle reset keeps the delay users have: its bookkeeping is part
  // of every chunk's way through the server.
  return Run({DRAVEL_SERIAL_SERVER, "/RegServer"}) && Run({DRAVEL_MANAGER_SERVER, "/RegServer"}) &&
         Run({DRAVEL_REGSVR, "/s", DRAVEL_CHAIN_MODULE});
}

// Our serial server on a pseudo-terminal, with clients added one by one.
struct OurRelay {
  RawPty pty;
  std::vector<RelayClient> clients;
  Relay relay;
  bool Start() {
    if (!pty.Ok() || !RegisterRelay(pty.path)) return false;
    // The serial server opens the port itself.
    close(pty.slave);
    pty.slave = -1;
    relay.in = pty.master;
    return true;
  }
  // A client more; totals run on, each client counting from when it joined.
  bool AddClient() {
    clients.emplace_back();
    if (!clients.back().Start()) return false;
    relay.outs.push_back(clients.back().out);
    return relay.Ready();
  }
  ~OurRelay() {
    for (RelayClient& c : clients) c.Stop();
  }
};

// socat carrying one pty pair's slave to another's.
struct SocatRelay {
  RawPty a, b;
  pid_t pid = -1;
  Relay relay;
  bool Start() {
    if (!a.Ok() || !b.Ok()) return false;
    pid = Spawn({"socat", "-b65536", "FILE:" + a.path + ",raw,echo=0", "FILE:" + b.path + ",raw,echo=0"});
    if (pid <= 0) return false;
    relay.in = a.master;
    relay.outs = {{b.master, false, 0}};
    fcntl(b.master, F_SETFL, fcntl(b.master, F_GETFL) | O_NONBLOCK);
    // socat is ready once a byte goes through.
    const char hello = 'h';
    return Pump(a.master, &hello, 1, relay.outs) && relay.Ready();
  }
  ~SocatRelay() { Reap(pid); }
};

// The plain fan-out: one process polls the port and writes what it reads to
// each client's socket in turn; each client process counts and reports.
struct FanOutRelay {
  RawPty pty;
  std::vector<pid_t> pids;
  pid_t relayPid = -1;
  Relay relay;
  bool Start(size_t clients) {
    if (!pty.Ok()) return false;
    std::vector<int> sockets;
    for (size_t i = 0; i < clients; ++i) {
      int sv[2], rep[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) || pipe2(rep, O_CLOEXEC)) return false;
      pid_t pid = fork();
      if (pid == 0) {
        Stamp st{0, 0};
        char buf[65536];
        for (;;) {
          ssize_t n = read(sv[1], buf, sizeof buf);
          if (n <= 0) _exit(0);
          st.ns = MonotonicNs();
          st.total += static_cast<unsigned long long>(n);
          if (write(rep[1], &st, sizeof st) != sizeof st) _exit(0);
        }
      }
      close(sv[1]);
      close(rep[1]);
      pids.push_back(pid);
      sockets.push_back(sv[0]);
      relay.outs.push_back({rep[0], true, 0});
    }
    relayPid = fork();
    if (relayPid == 0) {
      char buf[65536];
      pollfd p{pty.slave, POLLIN, 0};
      for (;;) {
        if (poll(&p, 1, -1) <= 0) continue;
        ssize_t n = read(pty.slave, buf, sizeof buf);
        if (n <= 0) _exit(0);
        for (int s : sockets)
          for (ssize_t done = 0; done < n;) {
            ssize_t w = write(s, buf + done, static_cast<size_t>(n - done));
            if (w <= 0) _exit(0);
            done += w;
          }
      }
    }
    for (int s : sockets) close(s);
    relay.in = pty.master;
    return relayPid > 0 && relay.Ready();
  }
  ~FanOutRelay() {
    Reap(relayPid);
    for (pid_t pid : pids) Reap(pid);
    for (const Outlet& o : relay.outs) close(o.fd);
  }
};

// Processes that only burn processor time, for as long as they live. With
// `apart`, in a session of their own, as another terminal's or another
// user's work runs: the scheduler shares processor time between sessions
// before it shares a session's among its processes, so busy processes of the
// benchmark's own session hold the relays and their clients back more than
// those of another session do.
std::vector<pid_t> StartBusy(int n, bool apart = false) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      if (apart) setsid();
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopBusy(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

// The relays' rows: on a quiet machine, beside busy processes of this
// session, and beside busy processes of another.
struct BusyKind {
  int n;
  bool apart;
};
constexpr BusyKind kRelayBusy[] = {{0, false}, {6, false}, {6, true}};

std::string Busy(const char* work, BusyKind busy) {
  if (!busy.n) return work;
  return std::string(work) + ", " + std::to_string(busy.n) + (busy.apart ? " busy apart" : " busy");
}

void CompareRelay() {
  std::printf("Serial relay: 64-byte writes at the port's far end until the last client has them (timed by "
              "that client's clock reading), and 4 MiB streams; ours and the peer take turns, on a quiet "
              "machine, beside 6 busy processes of the benchmark's session (\"6 busy\") and beside 6 of a "
              "session of their own (\"6 busy apart\")\n");
  OurRelay ours;
  const bool started = ours.Start() && ours.AddClient();
  if (!OnPath("socat")) {
    Missing("relay, one client", "socat");
  } else {
    SocatRelay socat;
    const bool peer = socat.Start();
    for (BusyKind busy : kRelayBusy) {
      const std::vector<pid_t> pids = StartBusy(busy.n, busy.apart);
      const auto [a, b] =
          started && peer ? Alternate(ours.relay, socat.relay) : std::pair<RelayFigures, RelayFigures>();
      StopBusy(pids);
      RelayRows(Busy("relay, one client", busy).c_str(), "socat between two pty pairs", a, b);
    }
  }
  bool four = started;
  while (four && ours.clients.size() < 4) four = ours.AddClient();
  FanOutRelay fan;
  const bool peer = fan.Start(4);
  for (BusyKind busy : kRelayBusy) {
    const std::vector<pid_t> pids = StartBusy(busy.n, busy.apart);
    const auto [a, b] = four && peer ? Alternate(ours.relay, fan.relay) : std::pair<RelayFigures, RelayFigures>();
    StopBusy(pids);
    RelayRows(Busy(busy.n ? "relay, four clients (last)" : "relay, four clients (last client)", busy).c_str(),
              "poll() fan-out to four processes", a, b);
  }
}

// ---- Logger store ------------------------------------------------------------------------

struct NullHost : IEventStoreHost {
  void PostViewMessage(UINT, WPARAM) override {}
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

struct LoggerWorld {
  CLoggerProfile profile;
  CViewSchemeList schemes{profile};
  CEventStore store;
  CLogToFile logToFile;
  CLogDocumentCore doc{store, schemes, logToFile};
  NullHost host;
  std::vector<CLogEvent> samples;
  std::vector<std::string> texts, files;

  LoggerWorld() {
    CViewScheme& s = schemes.m_current;
    // Criteria as a user sets them: most events pass, few are marked.
    s.m_viewFilter.SetRules(nullptr, "1-8", "~heartbeat");
    s.m_filterNewLogs.SetRules(nullptr, nullptr, "spurious|ignore me");
    s.m_critical.SetRules(nullptr, "9-10", "fatal");
    s.m_tool1.SetRules(nullptr, nullptr, "crash dump");
    s.m_tool2.SetRules("1000000000-", nullptr, nullptr);
    const char* words[] = {"timeout", "retry", "sync", "link", "crc", "frame", "ack", "nack",
                           "phy",     "mac",   "adp",  "boot", "tx",  "rx",    "lqi", "rssi"};
    for (int i = 0; i < CViewScheme::kHighlights; ++i) s.m_highlights[i].SetRules(nullptr, nullptr, words[i]);
    store.SetViewScheme(&s);
    store.SetHost(&host);
    for (int i = 0; i < 4096; ++i) {
      CLogEvent e;
      e.m_level = static_cast<BYTE>(1 + i % 8);
      texts.push_back("modem " + std::to_string(i % 1000) + " reports " + words[i % 16] + " on channel " +
                      std::to_string(i % 7));
      files.push_back("C:\\work\\plc\\src\\module" + std::to_string(i % 50) + ".c");
      e.m_text.Assign(texts.back());
      e.m_fileName.Assign(files.back());
      e.m_line = static_cast<WORD>(100 + i % 900);
      e.m_time = 1700000000 + i;
      e.m_milliseconds = static_cast<WORD>(i % 1000);
      samples.push_back(e);
    }
  }

  // A new log of n events, each listed and coloured as the view does.
  size_t Fill(size_t n) {
    store.ClearStore();
    size_t highlighted = 0;
    for (size_t i = 0; i < n; ++i) {
      const CLogEvent& e = samples[i % samples.size()];
      store.AddNewEvent(e);
      highlighted += schemes.m_current.FindHighlight(e) != nullptr;
    }
    return highlighted;
  }
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The same events as rows, inserted with one prepared statement in one transaction.
bool SqliteInsert(sqlite3* db, const LoggerWorld& w, size_t n) {
  if (!Exec(db, "DELETE FROM events") || !Exec(db, "BEGIN")) return false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO events VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  for (size_t i = 0; i < n && ok; ++i) {
    const CLogEvent& e = w.samples[i % w.samples.size()];
    const std::string& text = w.texts[i % w.texts.size()];
    const std::string& file = w.files[i % w.files.size()];
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_int(st, 2, e.m_level);
    sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, file.data(), static_cast<int>(file.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 5, e.m_line);
    sqlite3_bind_int64(st, 6, e.m_time);
    sqlite3_bind_int(st, 7, e.m_milliseconds);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return Exec(db, "COMMIT") && ok;
}

sqlite3* SqliteOpen(const std::string& name) {
  sqlite3* db = nullptr;
  if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) return nullptr;
  Exec(db, "PRAGMA journal_mode=OFF");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE IF NOT EXISTS events(seq INTEGER, level INTEGER, text TEXT, file TEXT, line INTEGER, "
           "time INTEGER, ms INTEGER)");
  return db;
}

struct RowRead {
  int64_t seq;
  int level, line, ms;
  int64_t time;
  std::string text, file;
};

void CompareLogger() {
  constexpr size_t kEvents = 1000000;
  std::printf("Logger: 1,000,000 events (criteria and 15 highlights active)\n");
  LoggerWorld w;
  w.Fill(kEvents);  // the memory a log takes stays for the next one
  sqlite3* mem = SqliteOpen(":memory:");
  SqliteInsert(mem, w, kEvents);
  const auto [intake, inserts] = BestInTurns(
      3, [&] { w.Fill(kEvents); },
      [&] {
        if (!SqliteInsert(mem, w, kEvents)) std::printf("  sqlite insert failed\n");
      });
  sqlite3_close(mem);
  Row("events into the store", "SQLite in-memory prepared inserts", intake, inserts, "events/s", kEvents);

  const std::string lgr = g_dir + "/million.lgr";
  if (w.doc.Save(lgr) != static_cast<long>(kEvents)) std::printf("  save failed\n");
  const std::string dbPath = g_dir + "/million.db";
  sqlite3* file = SqliteOpen(dbPath);
  SqliteInsert(file, w, kEvents);
  sqlite3_close(file);
  auto load = [&] {
    if (!w.doc.Load(lgr)) std::printf("  load failed\n");
  };
  const auto [loaded, read] = BestInTurns(3, load, [&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT seq, level, text, file, line, time, ms FROM events", -1, &st, nullptr);
    std::vector<RowRead> rows;
    rows.reserve(kEvents);
    while (sqlite3_step(st) == SQLITE_ROW) {
      RowRead r;
      r.seq = sqlite3_column_int64(st, 0);
      r.level = sqlite3_column_int(st, 1);
      r.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
      r.file.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3));
      r.line = sqlite3_column_int(st, 4);
      r.time = sqlite3_column_int64(st, 5);
      r.ms = sqlite3_column_int(st, 6);
      rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows.size() != kEvents) std::printf("  sqlite read %zu rows\n", rows.size());
  });
  Row(".lgr file loaded", "SQLite file read into rows", loaded, read, "events/s", kEvents);
  w.store.ClearStore();
}

// ---- raster ------------------------------------------------------------------------------

struct Surface {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
  Surface(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    std::memset(bits, 0x80, static_cast<size_t>(w) * h * 4);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

void CompareRaster() {
  constexpr int W = 1280, H = 1024, kReps = 100;
  std::printf("Raster: 1280x1024, 32-bit pixels, %d operations per timing\n", kReps);
#if VERSUS_HAVE_PIXMAN
  Surface a(W, H), b(W, H);
  HBRUSH br = CreateSolidBrush(RGB(12, 34, 56));
  RECT r{0, 0, W, H};
  const auto [fill, pixFill] = BestInTurns(
      5,
      [&] {
        for (int i = 0; i < kReps; ++i) FillRect(a.dc, &r, br);
      },
      [&] {
        for (int i = 0; i < kReps; ++i) pixman_fill(b.bits, W, 32, 0, 0, W, H, 0x000C2238);
      });
  DeleteObject(br);
  Row("FillRect", "pixman_fill", fill, pixFill, "Mpix/s", 1e-6 * W * H * kReps);
  const auto [blit, pixBlt] = BestInTurns(
      5,
      [&] {
        for (int i = 0; i < kReps; ++i) BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY);
      },
      [&] {
        for (int i = 0; i < kReps; ++i) pixman_blt(a.bits, b.bits, W, W, 32, 32, 0, 0, 0, 0, W, H);
      });
  Row("BitBlt SRCCOPY", "pixman_blt", blit, pixBlt, "Mpix/s", 1e-6 * W * H * kReps);
#else
  Missing("FillRect, BitBlt", "pixman");
#endif
}

// ---- cross-process calls -----------------------------------------------------------------

// A child that answers every 64-byte message on its socket with the same bytes:
// the bare cost of a round trip between two processes.
struct PingPong {
  int fd = -1;
  pid_t pid = -1;
  bool Start() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(sv[0]);
      char buf[64];
      for (;;) {
        size_t got = 0;
        while (got < sizeof buf) {
          ssize_t n = read(sv[1], buf + got, sizeof buf - got);
          if (n <= 0) _exit(0);
          got += static_cast<size_t>(n);
        }
        if (write(sv[1], buf, sizeof buf) != static_cast<ssize_t>(sizeof buf)) _exit(0);
      }
    }
    close(sv[1]);
    fd = sv[0];
    return pid > 0;
  }
  // Seconds for `trips` round trips (0 when the child is gone).
  double Trips(int trips) {
    char msg[64] = {1};
    const auto t0 = Clock::now();
    for (int i = 0; i < trips; ++i) {
      if (write(fd, msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) return 0;
      size_t got = 0;
      while (got < sizeof msg) {
        ssize_t n = read(fd, msg + got, sizeof msg - got);
        if (n <= 0) return 0;
        got += static_cast<size_t>(n);
      }
    }
    return Seconds(t0);
  }
  ~PingPong() {
    if (fd >= 0) close(fd);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

void PrepareComServer() {
  nv::com::RegisterInterfaceMarshallers(benchcomx::kMarshallers, 1);
  HKEY k = nullptr;
  std::string key = "CLSID\\" + nv::com::GuidToString(CLSID_BenchEcho) + "\\LocalServer32";
  RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  std::string exe = BENCH_COMX_SERVER;
  RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()), static_cast<DWORD>(exe.size() + 1));
  RegCloseKey(k);
}

// Round trips of the smallest call from a thread of the given apartment
// kind, taking turns with the ping-pong a batch at a time so that both meet
// the same load. Gives the median batch time of each (seconds for `trips`)
// and the median of the rounds' ratios.
struct Paired {
  double ours = 0, theirs = 0, ratio = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Paired ComVersusPingPong(DWORD init, PingPong& pp, int trips) {
  constexpr int kRounds = 9;
  Paired f;
  std::thread([&] {
    CoInitializeEx(nullptr, init);
    {
      CComPtr<IBenchEcho> p;
      if (SUCCEEDED(CoCreateInstance(CLSID_BenchEcho, nullptr, CLSCTX_LOCAL_SERVER, IID_IBenchEcho,
                                     reinterpret_cast<void**>(&p)))) {
        LONG echo = 0, v = 0;
        for (int i = 0; i < 1000; ++i) p->Ping(++v, &echo);  // warm
        pp.Trips(1000);
        std::vector<double> ours, theirs, ratios;
        for (int r = 0; r < kRounds; ++r) {
          const double peer = pp.Trips(trips);
          const auto t0 = Clock::now();
          bool ok = true;
          for (int i = 0; i < trips && ok; ++i) ok = SUCCEEDED(p->Ping(++v, &echo));
          const double t = ok ? Seconds(t0) : 0;
          if (peer <= 0 || t <= 0) break;
          ours.push_back(t);
          theirs.push_back(peer);
          ratios.push_back(peer / t);
        }
        if (ours.size() == kRounds) f = {Median(ours), Median(theirs), Median(ratios)};
      }
    }
    CoUninitialize();
  }).join();
  return f;
}

void CompareCom() {
  constexpr int kTrips = 5000;
  std::printf("Cross-process calls: round trips of a one-integer call vs 64-byte socket ping-pong, taking turns "
              "in batches of %d\n", kTrips);
  PrepareComServer();
  for (int busy : {0, 6, 8}) {
    std::vector<pid_t> pids = StartBusy(busy);
    PingPong pp;
    Paired sta, mta;
    if (pp.Start()) {
      sta = ComVersusPingPong(COINIT_APARTMENTTHREADED, pp, kTrips);
      mta = ComVersusPingPong(COINIT_MULTITHREADED, pp, kTrips);
    }
    StopBusy(pids);
    const char* peer = "Unix-socket ping-pong";
    const std::string busyText = busy ? ", " + std::to_string(busy) + " busy processes" : "";
    Row(("COM round trip, STA caller" + busyText).c_str(), peer, sta.ours, sta.theirs, "calls/s", kTrips, sta.ratio);
    Row(("COM round trip, MTA caller" + busyText).c_str(), peer, mta.ours, mta.theirs, "calls/s", kTrips, mta.ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
  }
  for (char& c : filter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string dir = std::filesystem::temp_directory_path().string() + "/nvbench-versus-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  g_dir = dir;
  // Our own registry and session directory: the COM server is registered and
  // started in them, never in the user's.
  setenv("NORVALE_REGISTRY", (dir + "/registry.db").c_str(), 1);
  setenv("NORVALE_SESSION", (dir + "/session").c_str(), 1);

  std::printf("Side by side with the peers (ratio above 1: we are faster)\n");
  const std::pair<const char*, void (*)()> groups[] = {
      {"sabrel", CompareSabrel},
      {"relay", CompareRelay},
      {"logger", CompareLogger},
      {"raster", CompareRaster},
      {"com", CompareCom},
  };
  for (const auto& [name, run] : groups)
    if (filter.empty() || std::string(name).find(filter) != std::string::npos || filter.find(name) != std::string::npos) {
      PrintLoad(name);
      run();
    }

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
