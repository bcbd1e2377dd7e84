// The three deliverables together, as separate processes: the test starts
// client programs, which start the serial server and the manager on demand,
// in this test program's own registry and session directory, with serial
// ports that are pseudo-terminals.
#include "dravel_test_support.h"

#include <DravelIds.h>

#include <win32.h>
#include <win/comm.h>
#include <win/comm_testing.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>
#include <win/waittest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

NV_TEST_SANDBOX();

namespace {

using Clock = std::chrono::steady_clock;
using nv::test::RunProgram;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

const std::string kSerial = DRAVEL_CLSID_Dravel_SerialPort;

// A client program with its stdin and stdout.
class Client : public nv::test::CommandProcess {
 public:
  explicit Client(Group group = Group::kSame) : CommandProcess(DRAVEL_TEST_CLIENT, {}, group) {
    EXPECT_EQ(Line(), "READY");
  }
  // The bytes of every DATA event, in order, as hex.
  std::string Data() const {
    std::string all;
    for (const auto& e : Events("DATA ")) all += e.substr(5);
    return all;
  }
  int Resets() const { return static_cast<int>(Events("RESET").size()); }
};

std::string ToHex(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += kDigits[c >> 4];
    h += kDigits[c & 15];
  }
  return h;
}

// Processes of a program running in this test's session.
std::vector<pid_t> ServerPids(const std::string& exe) {
  std::vector<pid_t> out;
  const char* session = getenv("NORVALE_SESSION");
  std::string mark = std::string("NORVALE_SESSION=") + (session ? session : "");
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0) continue;
    char link[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    if (exe != link) continue;
    std::ifstream env("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    std::string stat;
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::getline(st, stat);
    size_t close = stat.rfind(')');
    bool zombie = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    if (!zombie && all.find(mark + '\0') != std::string::npos) out.push_back(pid);
  }
  closedir(d);
  return out;
}

std::string RealPath(const char* p) {
  char buf[4096];
  return realpath(p, buf) ? buf : p;
}

// Pseudo-terminals as COM3 and COM4 for every process of the session (the
// port map in the registry), and the three servers registered.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The servers the test starts inherit the sandbox's registry and session.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Settings stored by an earlier run of this program start over.
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel");
    for (int port : {3, 4}) {
      auto pty = std::make_unique<nv::TestPty>(0);
      ASSERT_TRUE(pty->Ok());
      HKEY k = nullptr;
      ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &k, nullptr),
                ERROR_SUCCESS);
      std::string path = pty->SlavePath();
      std::string name = "COM" + std::to_string(port);
      RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                    static_cast<DWORD>(path.size() + 1));
      RegCloseKey(k);
      int fl = fcntl(pty->Master(), F_GETFL);
      fcntl(pty->Master(), F_SETFL, fl | O_NONBLOCK);
      ptys[port] = std::move(pty);
    }
    // The chain last: its proxies and stubs are then in force for the event
    // interface, which the serial server's type library also names.
    ASSERT_EQ(RunProgram({DRAVEL_SERIAL_SERVER, "/RegServer"}), 0);
    ASSERT_EQ(RunProgram({DRAVEL_MANAGER_SERVER, "-regserver"}), 0);
    ASSERT_EQ(RunProgram({DRAVEL_REGSVR, "/s", DRAVEL_CHAIN_MODULE}), 0);
  }
  void TearDown() override {
    for (auto& p : ptys) p.reset();
    CoUninitialize();
  }
  static std::unique_ptr<nv::TestPty> ptys[5];
};
std::unique_ptr<nv::TestPty> Environment::ptys[5];

int Master(int port) { return Environment::ptys[port]->Master(); }

void FeedPort(int port, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(Master(port), bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string ReadPort(int port, size_t want, int timeoutMs = 10000) {
  std::string got;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && Clock::now() < end) {
    char buf[4096];
    ssize_t n = read(Master(port), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

void SetResetTimeout(DWORD ms) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ms), sizeof ms);
  RegCloseKey(k);
}

std::string Chain(int port) { return "connect " + kSerial + "COM" + std::to_string(port); }

bool PortIsFree(int port) {
  std::string name = "COM" + std::to_string(port);
  HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST(ServerTest, TwoClientsReceiveIdenticalStreamsAndWrite) {
  SetResetTimeout(0);
  Client a, b;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  // A client advises its sink after the chain connected it, so the settings
  // text of b's connect reaches a only.
  const std::string settings = "TEXT 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR";
  ASSERT_TRUE(a.CollectUntil([&] { return !a.Events("TEXT").empty(); }));
  EXPECT_EQ(a.Events("TEXT"), (std::vector<std::string>{settings}));
  // A reconnect of b reaches both.
  ASSERT_EQ(b.Do("reconnect 38400"), "OK reconnect 00000000");
  const std::string changed = "TEXT 38400, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR";
  ASSERT_TRUE(a.CollectUntil([&] { return a.Events("TEXT").size() >= 2; }));
  ASSERT_TRUE(b.CollectUntil([&] { return !b.Events("TEXT").empty() && b.Events("TEXT").back() == changed; }));
  EXPECT_EQ(a.Events("TEXT").back(), changed);
  // Each client's delivery runs at its own pace: when b's runs after b
  // advised its sink, b also hears its own connect, before the reconnect.
  std::vector<std::string> bt = b.Events("TEXT");
  EXPECT_TRUE(bt == std::vector<std::string>{changed} || bt == (std::vector<std::string>{settings, changed}));

  std::string sent;
  for (int i = 0; i < 50; ++i) {
    std::string chunk(static_cast<size_t>(1 + (i * 97) % 700), static_cast<char>(i));
    FeedPort(3, chunk);
    sent += chunk;
  }
  const std::string want = ToHex(sent);
  ASSERT_TRUE(a.CollectUntil([&] { return a.Data().size() >= want.size(); }));
  ASSERT_TRUE(b.CollectUntil([&] { return b.Data().size() >= want.size(); }));
  // Each client has its own delivery: the same bytes in the same order, cut
  // into events as fast as each one takes them.
  EXPECT_EQ(a.Data(), want);
  EXPECT_EQ(b.Data(), want);

  EXPECT_EQ(a.Do("write hello"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(3, 5), "hello");
  // Each client keeps its own copy of the settings: a's is the one it connected with.
  EXPECT_EQ(a.Do("info"),
            "OK info 00000000 COM3, 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
  EXPECT_EQ(b.Do("info"),
            "OK info 00000000 COM3, 38400, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
}

TEST(ServerTest, MovingAClientClosesTheOldPortOnlyWhenItIsEmpty) {
  SetResetTimeout(0);
  Client a, b;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(a.Do("reconnect COM4"), "OK reconnect 00000000");
  EXPECT_FALSE(PortIsFree(3));
  EXPECT_FALSE(PortIsFree(4));
  FeedPort(3, "three");
  FeedPort(4, "four");
  ASSERT_TRUE(b.CollectUntil([&] { return b.Data() == ToHex("three"); }));
  ASSERT_TRUE(a.CollectUntil([&] { return a.Data() == ToHex("four"); }));
  ASSERT_EQ(b.Do("reconnect COM4 57600"), "OK reconnect 00000000");
  EXPECT_TRUE(PortIsFree(3));
  ASSERT_EQ(a.Do("disconnect"), "OK disconnect 00000000");
  EXPECT_FALSE(PortIsFree(4));
  ASSERT_EQ(b.Do("disconnect"), "OK disconnect 00000000");
  EXPECT_TRUE(PortIsFree(4));
}

// A program started with its own port names (a fake modem on a new
// pseudo-terminal, a user who changed them) while a server started under
// other names still runs: the port it names is the one it gets.
TEST(ServerTest, ClientsThatNameThePortsOtherwiseGetServersOfTheirOwn) {
  SetResetTimeout(0);
  auto started = [](int port) {
    setenv("NORVALE_COMPORTS", ("COM7=" + Environment::ptys[port]->SlavePath()).c_str(), 1);
    auto client = std::make_unique<Client>();
    unsetenv("NORVALE_COMPORTS");
    return client;
  };
  std::unique_ptr<Client> a = started(3), b = started(4);
  ASSERT_EQ(a->Do(Chain(7)), "OK connect 00000000");
  ASSERT_EQ(b->Do(Chain(7)), "OK connect 00000000");
  EXPECT_EQ(a->Do("write first"), "OK write 00000000 5");
  EXPECT_EQ(b->Do("write other"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(3, 5), "first");
  EXPECT_EQ(ReadPort(4, 5), "other");
  EXPECT_EQ(a->Do("disconnect"), "OK disconnect 00000000");
  EXPECT_EQ(b->Do("disconnect"), "OK disconnect 00000000");
}

TEST(ServerTest, ResetAllFromTheManagerReachesEverySinkOnce) {
  SetResetTimeout(0);
  Client a, b;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(4)), "OK connect 00000000");
  ASSERT_EQ(a.Do("resetall"), "OK resetall 00000000");
  ASSERT_TRUE(b.CollectUntil([&] { return b.Resets() >= 1; }));
  EXPECT_EQ(a.Resets(), 1);
  // A reset drops undelivered bytes in the serial server too; what arrives
  // after it is delivered as usual.
  FeedPort(3, "after");
  ASSERT_TRUE(a.CollectUntil([&] { return a.Data() == ToHex("after"); }));
  b.CollectUntil([] { return false; }, 300);
  EXPECT_EQ(b.Resets(), 1);
}

TEST(ServerTest, IdleResetOncePerClientOfThePortThatReceivedLast) {
  // The server runs on its own real clock. Feeds come every 100 ms against a
  // reset after 1.5 s of quiet. A test starved between two feeds for longer
  // than that (a loaded machine) gave the server a quiet port, so the checks
  // that nothing was reset while the ports were fed stand only when every gap
  // between feeds stayed well below the delay.
  constexpr int kResetMs = 1500;
  SetResetTimeout(kResetMs);
  Client a, b, c;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(4)), "OK connect 00000000");
  ASSERT_EQ(c.Do(Chain(4)), "OK connect 00000000");
  using Clock = std::chrono::steady_clock;
  Clock::duration longestGap{};
  // Feeds COM4 (and COM3 when asked) `rounds` times; true when no gap came
  // near the delay.
  auto feed = [&](int rounds, bool com3) {
    Clock::time_point last = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      if (com3) FeedPort(3, "x");
      FeedPort(4, "y");
      const Clock::time_point now = Clock::now();
      longestGap = std::max(longestGap, now - last);
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return longestGap < std::chrono::milliseconds(kResetMs / 2);
  };
  const auto gapMs = [&] {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count()) + " ms";
  };
  // Both ports keep receiving more often than the delay: no reset.
  if (feed(12, true)) {
    a.CollectUntil([] { return false; }, 100);
    EXPECT_EQ(a.Resets(), 0);
  }
  // COM3 goes quiet for longer than the delay, COM4 keeps receiving: still no reset.
  if (feed(kResetMs / 100 + 6, false)) {
    a.CollectUntil([] { return false; }, 100);
    EXPECT_EQ(a.Resets(), 0);
  } else {
    std::printf("a feed came %s after the one before: the server saw a quiet port\n", gapMs().c_str());
  }
  // COM4 received last and has two clients: ResetAll twice, each time to every sink.
  a.CollectUntil([] { return false; }, 100);
  const int before[3] = {a.Resets(), b.Resets(), c.Resets()};
  ASSERT_TRUE(a.CollectUntil([&] { return a.Resets() >= before[0] + 2; }, 10000));
  ASSERT_TRUE(b.CollectUntil([&] { return b.Resets() >= before[1] + 2; }, 10000));
  ASSERT_TRUE(c.CollectUntil([&] { return c.Resets() >= before[2] + 2; }, 10000));
  a.CollectUntil([] { return false; }, kResetMs * 2);
  EXPECT_EQ(a.Resets(), before[0] + 2);
  EXPECT_EQ(b.Resets(), before[1] + 2);
  EXPECT_EQ(c.Resets(), before[2] + 2);
}

TEST(ServerTest, NoIdleResetWithResetTimeoutZero) {
  SetResetTimeout(0);
  Client a;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  FeedPort(3, "quiet after this");
  ASSERT_TRUE(a.CollectUntil([&] { return !a.Data().empty(); }));
  a.CollectUntil([] { return false; }, 1500);
  EXPECT_EQ(a.Resets(), 0);
}

TEST(ServerTest, AClientWithoutItsOwnDescriptionReachesTheManager) {
  // The registered type library is a file any process can load.
  std::string file = dravel_test::ReadString(
      HKEY_CLASSES_ROOT, std::string("TypeLib\\") + DRAVEL_LIBID_DRAVELMANAGERLib + "\\1.0\\0\\win32");
  EXPECT_NE(file.find(".so"), std::string::npos) << file;
  EXPECT_EQ(RunProgram({DRAVEL_BARE_CLIENT}), 0);
}

TEST(ServerTest, AKilledClientLeavesTheServerWorkingForTheOthers) {
  SetResetTimeout(0);
  auto a = std::make_unique<Client>();
  Client b;
  ASSERT_EQ(a->Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  a->Kill();
  a.reset();
  FeedPort(3, "still here");
  ASSERT_TRUE(b.CollectUntil([&] { return b.Data() == ToHex("still here"); }));
  EXPECT_EQ(b.Do("write ok"), "OK write 00000000 2");
  EXPECT_EQ(ReadPort(3, 2), "ok");
  Client c;
  ASSERT_EQ(c.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do("disconnect"), "OK disconnect 00000000");
  ASSERT_EQ(c.Do("disconnect"), "OK disconnect 00000000");
  // The dead client's transport went with its connection: the port is free.
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!PortIsFree(3) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(PortIsFree(3));
}

// Empties what a pseudo-terminal's device side holds, without waiting.
void DrainPort(int port) {
  char buf[4096];
  while (read(Master(port), buf, sizeof buf) > 0) {
  }
}

// One server process serves every port on one thread. A device that takes
// nothing holds each write to it for the whole write time-out; the clients of
// the other ports go on meanwhile, and the held writes say what they wrote.
TEST(ServerTest, ADeviceThatTakesNothingHoldsUpNoOtherPort) {
  SetResetTimeout(300);
  DrainPort(4);
  Client b, c;
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(c.Do(Chain(4)), "OK connect 00000000");
  // COM4's device never reads: once the line's buffers are full, each of C's
  // writes waits out the time-out. Queued at once; C runs them one by one.
  const std::string big(4000, 'c');
  for (int i = 0; i < 40; ++i) c.Send("write " + big);
  // A held write ends partly written (S_FALSE) or with nothing (E_FAIL).
  auto held = [&] {
    for (const auto& e : c.events)
      if (e.rfind("OK write ", 0) == 0 && e.rfind("OK write 00000000 ", 0) != 0) return true;
    return false;
  };
  int writes = 0;
  while (!held()) {
    const auto t = Clock::now();
    ASSERT_EQ(b.Do("write b"), "OK write 00000000 1");
    // Far below the 5 s a held write takes, also on a busy machine.
    EXPECT_LT(MsSince(t), 1000) << "write " << writes;
    ASSERT_EQ(ReadPort(3, 1), "b");
    ++writes;
    // Until one of C's writes came back held; its wait is the safety net.
    if (!c.CollectUntil(held, 50) && writes > 400) break;
  }
  ASSERT_TRUE(held()) << "no write to COM4 was held back";
  EXPECT_GT(writes, 1);
  // C's next writes are held in turn; COM3's idle reset is not.
  const int resets = b.Resets();
  FeedPort(3, "report");
  const auto fed = Clock::now();
  ASSERT_TRUE(b.CollectUntil([&] { return b.Resets() > resets; }, 10000));
  EXPECT_LT(MsSince(fed), 300 + 1000);
  for (const auto& e : c.events) {
    if (e.rfind("OK write ", 0) != 0 || e.rfind("OK write 00000000 ", 0) == 0) continue;
    const long n = std::atol(e.c_str() + 18);
    if (e.rfind("OK write 00000001 ", 0) == 0) EXPECT_TRUE(n > 0 && n < 4000) << e;
    else EXPECT_EQ(e, "OK write 80004005 0");
  }
  c.Kill();
  DrainPort(4);
  SetResetTimeout(0);
}

// Waits until the device side of a port has bytes to read (a write to the
// port has begun), without taking them.
bool PortHasBytes(int port, int timeoutMs = 20000) {
  pollfd pfd{Master(port), POLLIN, 0};
  return poll(&pfd, 1, timeoutMs) == 1 && (pfd.revents & POLLIN);
}

// A write that has to wait for its device (one that reads slowly) is answered
// as soon as the device has taken its bytes, also while a write to a device
// that takes nothing, begun after it, still waits out its time-out. A second
// client's write to the first port goes out whole behind the first write.
// The client of the stuck device may die with its write under way.
TEST(ServerTest, AWriteThatWaitsIsAnsweredOnceItsBytesAreTakenWhateverWaitsElsewhere) {
  SetResetTimeout(0);
  DrainPort(3);
  DrainPort(4);
  Client b, d;
  auto c = std::make_unique<Client>();
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(d.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(c->Do(Chain(4)), "OK connect 00000000");
  auto answered = [](Client& x) { return !x.Events("OK write").empty(); };
  // More than the line and the pseudo-terminal hold: B's write waits until
  // COM3's device reads, which it does not do yet.
  const std::string slow(128 * 1024, 'b');
  b.Send("write " + slow);
  ASSERT_TRUE(PortHasBytes(3));
  d.Send("write after");
  // COM4's device takes nothing: C's write waits out the write time-out.
  c->Send("write " + std::string(128 * 1024, 'c'));
  ASSERT_TRUE(PortHasBytes(4));
  // C's write has begun; it ends 5000 ms after that, not before.
  const auto cBegan = Clock::now();

  // COM3's device reads: B's write ends, then D's.
  EXPECT_EQ(ReadPort(3, slow.size() + 5, 60000), slow + "after");
  ASSERT_TRUE(b.CollectUntil([&] { return answered(b); }, 60000));
  // B heard of its write while C's still waited (a write answered only
  // after the stuck one would come 5000 ms after C's began, or later).
  EXPECT_LT(MsSince(cBegan), 4000) << "COM3's write was answered after COM4's";
  EXPECT_EQ(b.Events("OK write"), (std::vector<std::string>{"OK write 00000000 131072"}));
  ASSERT_TRUE(d.CollectUntil([&] { return answered(d); }, 60000));
  EXPECT_EQ(d.Events("OK write"), (std::vector<std::string>{"OK write 00000000 5"}));

  // C goes with its write under way; its port closes, and opens again for
  // the next client, which the server serves as usual.
  c->Kill();
  c.reset();
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!PortIsFree(4) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(PortIsFree(4));
  DrainPort(4);
  Client e;
  ASSERT_EQ(e.Do(Chain(4)), "OK connect 00000000");
  EXPECT_EQ(e.Do("write again"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(4, 5), "again");
  EXPECT_EQ(b.Do("write still"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(3, 5), "still");
}

// A client that stops answering (stopped, hung, held in a debugger) gets the
// resets of the whole system late; every other client gets them at once,
// idle resets of any port included, and its calls are served as usual.
TEST(ServerTest, AStoppedClientDelaysOnlyItself) {
  SetResetTimeout(300);
  DrainPort(4);
  Client a, b;
  // A advises the manager first: its sink comes before B's.
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(4)), "OK connect 00000000");
  ASSERT_EQ(kill(a.Pid(), SIGSTOP), 0);
  for (int round = 1; round <= 3; ++round) {
    const int before = b.Resets();
    FeedPort(4, "report");
    // COM4 goes quiet: its idle reset reaches B within a second of the delay.
    const auto fed = Clock::now();
    ASSERT_TRUE(b.CollectUntil([&] { return b.Resets() > before; }, 10000)) << "round " << round;
    EXPECT_LT(MsSince(fed), 300 + 1000) << "round " << round;
    const auto t = Clock::now();
    EXPECT_EQ(b.Do("write ok"), "OK write 00000000 2");
    EXPECT_LT(MsSince(t), 1000) << "round " << round;
    EXPECT_EQ(ReadPort(4, 2), "ok");
  }
  // A reset asked for by a client is answered at once too.
  const auto t = Clock::now();
  EXPECT_EQ(b.Do("resetall"), "OK resetall 00000000");
  EXPECT_LT(MsSince(t), 1000);
  ASSERT_EQ(kill(a.Pid(), SIGCONT), 0);
  // A runs again and gets what was held for it.
  ASSERT_TRUE(a.CollectUntil([&] { return a.Resets() >= 1; }, 10000));
  SetResetTimeout(0);
}

// A client may leave while the server's idle reset of its port is on its way
// through the manager (a program closing as the reset comes): its sink
// disconnects before it answers, so the disconnect is served while the server
// still waits in that client's own reset call. Being the server's only client,
// it drops the server's last hold on the manager there. The server outlives
// the call and serves the client that comes next.
TEST(ServerTest, AClientThatLeavesDuringItsIdleResetLeavesTheServerWorking) {
  SetResetTimeout(300);
  DrainPort(3);
  Client a;
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  const std::vector<pid_t> servers = ServerPids(RealPath(DRAVEL_SERIAL_SERVER));
  ASSERT_EQ(servers.size(), 1u);
  ASSERT_EQ(a.Do("leave-on-reset"), "OK leave-on-reset 00000000");
  FeedPort(3, "report");
  // COM3 goes quiet: its idle reset reaches A, which leaves inside it.
  ASSERT_EQ(a.Answer("left"), "OK left 00000000");
  // A comes back at once (before an idle server ends) and finds the same
  // server, which writes for it and resets it again.
  ASSERT_EQ(a.Do(Chain(3)), "OK connect 00000000");
  EXPECT_EQ(ServerPids(RealPath(DRAVEL_SERIAL_SERVER)), servers);
  EXPECT_EQ(a.Do("write ok"), "OK write 00000000 2");
  EXPECT_EQ(ReadPort(3, 2), "ok");
  const int before = a.Resets();
  FeedPort(3, "again");
  ASSERT_TRUE(a.CollectUntil([&] { return a.Resets() > before; }, 10000));
  EXPECT_EQ(ServerPids(RealPath(DRAVEL_SERIAL_SERVER)), servers);
  SetResetTimeout(0);
}

// The processor time a process has used so far, in ms (user and system).
long long CpuMs(pid_t pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(st, all);
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields 3 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) rest >> field;
  rest >> utime >> stime;
  return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

// Maps COMn to a device path for every process of the session.
void MapPort(int port, const std::string& device) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k, nullptr),
            ERROR_SUCCESS);
  std::string name = "COM" + std::to_string(port);
  RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                static_cast<DWORD>(device.size() + 1));
  RegCloseKey(k);
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string ReadAllOf(int fd, size_t want, int timeoutMs = 10000) {
  std::string got;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && Clock::now() < end) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

std::string LogOf(const std::string& program) {
  std::ifstream in(std::string(getenv("NORVALE_SESSION")) + "/log/" + program + ".log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A device that goes away while its port is open (a USB adapter pulled out, a
// modem program that ended): its clients are told, the server neither spins
// nor keeps the dead port, and the port opens again once the device is back.
// The port is mapped to a link, as adapters are to their by-id names, so the
// device comes back at the same path.
TEST(ServerTest, APortWhoseDeviceIsGoneIsClosedAndOpensAgainWhenItIsBack) {
  SetResetTimeout(0);
  nv::test::TempDir dir;
  const std::string link = dir / "com5-device";
  auto device = std::make_unique<nv::TestPty>(0);
  ASSERT_TRUE(device->Ok());
  ASSERT_EQ(symlink(device->SlavePath().c_str(), link.c_str()), 0);
  MapPort(5, link);
  Client a, b;
  ASSERT_EQ(a.Do(Chain(5)), "OK connect 00000000");
  ASSERT_EQ(b.Do(Chain(5)), "OK connect 00000000");
  ASSERT_EQ(write(device->Master(), "before", 6), 6);
  ASSERT_TRUE(a.CollectUntil([&] { return a.Data() == ToHex("before"); }));
  ASSERT_TRUE(b.CollectUntil([&] { return b.Data() == ToHex("before"); }));
  const std::vector<pid_t> pids = ServerPids(RealPath(DRAVEL_SERIAL_SERVER));
  ASSERT_EQ(pids.size(), 1u);

  // The far end closes, and its name goes as an unplugged adapter's does
  // (the terminal's own path may soon name another program's terminal).
  device->Close();
  unlink(link.c_str());
  // Every client of the port hears of it through the port's error text.
  const std::string gone = "TEXT ErrIOE ";
  ASSERT_TRUE(a.CollectUntil([&] { return Count(a.Events("TEXT"), gone) > 0; }));
  ASSERT_TRUE(b.CollectUntil([&] { return Count(b.Events("TEXT"), gone) > 0; }));
  // Then the server sits still: a reader that kept waiting on the dead line
  // would take a whole processor. The bound is generous, for a loaded machine.
  const long long before = CpuMs(pids[0]);
  a.CollectUntil([] { return false; }, 2000);
  const long long used = CpuMs(pids[0]) - before;
  EXPECT_LT(used, 400) << "ms of processor time in 2 s";
  EXPECT_EQ(Count(a.Events("TEXT"), gone), 1u);
  EXPECT_EQ(Count(b.Events("TEXT"), gone), 1u);
  EXPECT_NE(LogOf("kqserialport").find("COM5"), std::string::npos) << LogOf("kqserialport");
  // The dead port takes nothing.
  EXPECT_EQ(a.Do("write lost"), "OK write 80004005 0");

  // Until the device is back, connecting fails; then it opens the port again.
  EXPECT_EQ(a.Do("reconnect COM5"), "OK reconnect 80004005");
  auto back = std::make_unique<nv::TestPty>(0);
  ASSERT_TRUE(back->Ok());
  ASSERT_EQ(symlink(back->SlavePath().c_str(), link.c_str()), 0);
  ASSERT_EQ(a.Do("reconnect COM5"), "OK reconnect 00000000");
  EXPECT_EQ(a.Do("write again"), "OK write 00000000 5");
  EXPECT_EQ(ReadAllOf(back->Master(), 5), "again");
  ASSERT_EQ(write(back->Master(), "after", 5), 5);
  // The other client never left the port: it receives again too.
  ASSERT_TRUE(a.CollectUntil([&] { return a.Data() == ToHex("before") + ToHex("after"); }));
  ASSERT_TRUE(b.CollectUntil([&] { return b.Data() == ToHex("before") + ToHex("after"); }));
  ASSERT_EQ(a.Do("disconnect"), "OK disconnect 00000000");
  ASSERT_EQ(b.Do("disconnect"), "OK disconnect 00000000");
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
    RegDeleteValue(k, "COM5");
    RegCloseKey(k);
  }
}

// Last: the servers end about 5000 ms after their last client. Everything
// about their idle time is judged against time measured here, so that a
// loaded machine (slow to start a client, slow to answer) only makes a check
// that needs "still within the idle time" stand aside, never fail.
TEST(ServerTest, ServersExitAfterTheirLastClient) {
  constexpr long long kIdleMs = 5000;
  const std::string serial = RealPath(DRAVEL_SERIAL_SERVER);
  const std::string manager = RealPath(DRAVEL_MANAGER_SERVER);
  // The second client is up before the first leaves: its connect then
  // follows the leaving closely, well within the idle time.
  auto a = std::make_unique<Client>();
  Client b;
  ASSERT_EQ(a->Do(Chain(3)), "OK connect 00000000");
  const std::vector<pid_t> before = ServerPids(serial);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(ServerPids(manager).size(), 1u);
  // The servers' idle time cannot start before this moment.
  Clock::time_point left = Clock::now();
  ASSERT_EQ(a->Do("disconnect"), "OK disconnect 00000000");

  // Still there well into the idle time...
  std::this_thread::sleep_until(left + std::chrono::milliseconds(2000));
  const std::vector<pid_t> later = ServerPids(serial);
  if (MsSince(left) < kIdleMs) {
    EXPECT_EQ(later, before) << "gone " << MsSince(left) << " ms after its last client left";
  } else {
    std::printf("the machine is slow: %lld ms passed, past the idle time, before the server was looked for\n",
                MsSince(left));
  }
  // ...and a new client within it is served by the same process.
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  const long long servedAfter = MsSince(left);
  const std::vector<pid_t> serving = ServerPids(serial);
  if (servedAfter < kIdleMs) {
    EXPECT_EQ(serving, before) << "a new server for a client " << servedAfter << " ms after the last one left";
  } else {
    std::printf("the machine is slow: the second client connected %lld ms after the first left\n", servedAfter);
  }
  a.reset();
  left = Clock::now();
  ASSERT_EQ(b.Do("disconnect"), "OK disconnect 00000000");

  auto gone = [&](const std::string& exe) {
    while (!ServerPids(exe).empty() && MsSince(left) < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return MsSince(left);
  };
  long long serialGone = gone(serial);
  long long managerGone = gone(manager);
  // 5000 ms of quiet, then 1000 ms for the other threads to finish; a busy
  // machine may stretch the end (to about 7500 ms beside eight busy
  // processes), never shorten the quiet.
  EXPECT_GE(serialGone, kIdleMs - 500);
  EXPECT_LT(serialGone, 4 * kIdleMs) << "the serial server stayed";
  EXPECT_GE(managerGone, kIdleMs - 500);
  EXPECT_LT(managerGone, 4 * kIdleMs) << "the manager stayed";
  std::printf("the servers ended %lld and %lld ms after their last client left\n", serialGone, managerGone);

  // With no server running: a dash and "UnregServer" in any letter case
  // removes the serial server's registration, the AppID part included.
  const std::string cls = "CLSID\\" + kSerial;
  ASSERT_TRUE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, cls + "\\Implemented Categories"));
  EXPECT_EQ(RunProgram({DRAVEL_SERIAL_SERVER, "-unregSERVER"}), 0);
  EXPECT_FALSE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, cls));
  EXPECT_FALSE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, std::string("AppID\\") + DRAVEL_APPID_KqSerialPort));
  EXPECT_FALSE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial.1"));
  EXPECT_FALSE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + DRAVEL_LIBID_KQSERIALPORTLib));
  EXPECT_TRUE(ServerPids(serial).empty());  // it did not stay to serve
  EXPECT_EQ(RunProgram({DRAVEL_SERIAL_SERVER, "/RegServer"}), 0);
  EXPECT_TRUE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, cls + "\\LocalServer32"));
}

// After the servers have gone (the test above): a client whose output is read
// to its end, as out=$(client) does, is done when the client is, although the
// servers it started keep running.
TEST(ServerTest, ServersStartedOnDemandLeaveTheClientsOutput) {
  const std::string serial = RealPath(DRAVEL_SERIAL_SERVER);
  auto end = Clock::now() + std::chrono::seconds(20);
  while (!ServerPids(serial).empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ServerPids(serial).empty());

  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  std::string exe = DRAVEL_TEST_CLIENT;
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  std::string commands = Chain(3) + "\nquit\n";
  ASSERT_EQ(write(in[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  close(in[1]);

  // Everything the client wrote, up to the end of its output (the limit is a
  // last guard: the client starts both servers first).
  std::string text;
  bool ended = false;
  Clock::time_point start = Clock::now();
  while (MsSince(start) < 120000) {
    pollfd pfd{out[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) {
      ended = true;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  // The output ended while the server the client started still serves (it
  // outlives the client by its idle time): the server does not hold it.
  const size_t serving = ServerPids(serial).size();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(text.find("OK connect 00000000"), std::string::npos) << text;
  EXPECT_TRUE(ended) << "the output stayed open";
  EXPECT_EQ(serving, 1u) << "the output ended only with the server";
  // What the servers say goes to their logs in the session directory.
  std::string logs = std::string(getenv("NORVALE_SESSION")) + "/log/";
  EXPECT_EQ(access((logs + "kqserialport.log").c_str(), F_OK), 0);
  EXPECT_EQ(access((logs + "dravelmanager.log").c_str(), F_OK), 0);
}

// A program started from a terminal is a job there: Ctrl+C and closing the
// terminal signal its whole process group. The servers it started on demand
// serve the other clients too (the Logger beside Zerovid), so those signals
// end the program and not them.
TEST(ServerTest, ServersStartedOnDemandOutliveTheirStartersTerminal) {
  const std::string serial = RealPath(DRAVEL_SERIAL_SERVER);
  const std::string manager = RealPath(DRAVEL_MANAGER_SERVER);
  ASSERT_TRUE(nv::test::WaitUntil([&] { return ServerPids(serial).empty() && ServerPids(manager).empty(); }));

  Client starter(Client::Group::kOwn);
  ASSERT_EQ(starter.Do(Chain(3)), "OK connect 00000000");
  const std::vector<pid_t> servers = ServerPids(serial);
  ASSERT_EQ(servers.size(), 1u);
  ASSERT_EQ(ServerPids(manager).size(), 1u);
  for (pid_t server : {servers[0], ServerPids(manager)[0]})
    EXPECT_EQ(getsid(server), server) << "a server in its starter's session and process group";
  Client other;
  ASSERT_EQ(other.Do(Chain(3)), "OK connect 00000000");

  // The terminal's Ctrl+C, then its closing, to the starter's group.
  ASSERT_EQ(kill(-starter.Pid(), SIGINT), 0);
  kill(-starter.Pid(), SIGHUP);
  int status = 0;
  ASSERT_TRUE(nv::test::WaitUntil([&] { return waitpid(starter.Pid(), &status, WNOHANG) == starter.Pid(); }))
      << "the starter outlived its terminal's signals";
  EXPECT_TRUE(WIFSIGNALED(status)) << "the starter was not ended by its terminal's signal";
  starter.Kill();  // already gone: forgets it

  // The other client is still served, both ways, by the same server.
  EXPECT_EQ(other.Do("write after"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(3, 5), "after");
  FeedPort(3, "back");
  EXPECT_TRUE(other.CollectUntil([&] { return other.Data() == ToHex("back"); })) << other.Data();
  EXPECT_EQ(ServerPids(serial), servers);
  EXPECT_EQ(other.Do("disconnect"), "OK disconnect 00000000");
}

// A program closed and started again as its serial server ends (Zerovid
// closed, and opened again some five seconds later): the server, idle for
// its 5000 ms after its last client, has withdrawn its class but not yet
// gone. The new start is served, by a server started for it. After the
// tests above: the server they leave is this test's first.
TEST(ServerTest, AClientThatComesAsTheServerEndsIsServed) {
  const std::string serial = RealPath(DRAVEL_SERIAL_SERVER);
  const std::string classSocket = std::string(getenv("NORVALE_SESSION")) + "/com/" + kSerial;
  auto a = std::make_unique<Client>();
  ASSERT_EQ(a->Do(Chain(3)), "OK connect 00000000");
  const std::vector<pid_t> first = ServerPids(serial);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(a->Do("disconnect"), "OK disconnect 00000000");
  a.reset();
  // The server on its way out: its class socket goes before the process does.
  ASSERT_TRUE(nv::test::WaitUntil([&] { return access(classSocket.c_str(), F_OK) != 0; }));
  const bool ending = ServerPids(serial) == first;

  Client b;
  ASSERT_EQ(b.Do(Chain(3)), "OK connect 00000000");
  EXPECT_EQ(b.Do("write again"), "OK write 00000000 5");
  EXPECT_EQ(ReadPort(3, 5), "again");
  const std::vector<pid_t> now = ServerPids(serial);
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](pid_t p) { return p != first[0]; }))
      << "no new server started";
  if (!ending) std::printf("the machine is slow: the ending server had gone before the client started\n");
  ASSERT_EQ(b.Do("disconnect"), "OK disconnect 00000000");
}

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
