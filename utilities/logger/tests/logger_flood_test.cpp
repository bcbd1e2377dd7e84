// The real Logger against another program of this machine that writes what it
// likes to the Logger's control channel through the mailslot relay, as any
// local process can: a flood of texts shows one message box at a time, a few
// texts wait for it and the rest are dropped and counted on the program's
// error output; a flood of joins under new, long sender names leaves the
// Logger's memory where it was.
//
// The test program moves itself into a network namespace of its own before
// any thread starts (with a user namespace when it is not root), so that the
// relay's port and whatever reaches it are the test's alone. Where that is
// not possible the tests say so and skip.
//
// The test follows the Logger through what the Logger itself shows: the
// answers to pings sent after each batch (every datagram before a ping has
// been through the Logger's reader and handlers once its answer comes), the
// message boxes it has open (their captions name the sender), and the lines
// it writes.
#include <gtest/gtest.h>

#include <win/childprocess.h>
#include <win/testsandbox.h>
#include <win/user.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "logger/AsyncGlobalComm.h"
#include "logger/AsyncNetWire.h"
#include "logger/LoggerNetworkControl.h"
#include "logger_client.h"
#include "logger_net_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{640, 480});

namespace {

std::string g_noNamespace;  // why the program could not get a network of its own

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Before any thread starts: a user namespace can only be entered by a
// process with one thread.
std::string EnterPrivateNetwork() {
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("no network namespace: ") + strerror(errno);
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "no user namespace mapping";
  }
  if (std::system("ip link set lo up >/dev/null 2>&1") != 0) return "the ip command is missing or failed";
  return {};
}

// The test's own member of the control group, at the instance after the
// Logger's: the Logger answers the pings sent in its name here.
class Witness : public CAsyncGlobalComm {
 public:
  int pongs = 0;

 protected:
  void OnPingReply(const std::string&) override { ++pongs; }
};

// The Logger, headless, with its standard error read line by line.
class Logger {
 public:
  Logger()
      : m_process("/bin/sh",
                  // The sanitizer keeps freed blocks aside for a while; without
                  // that the resident size counts what the program holds, not
                  // what it let go.
                  {"-c", "export ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0:detect_leaks=0\"; exec \"$0\" 2>&1",
                   LOGGER_PROGRAM},
                  {"NORVALE_DISPLAY=headless"}) {}

  // The next line it writes that holds `part` (the lines before it are passed over).
  std::string LineWith(const std::string& part) {
    for (;;) {
      std::string line = m_process.Line();
      if (line.find(part) != std::string::npos || line.ends_with("<eof>") || line.ends_with("<no answer>"))
        return line;
    }
  }
  bool Alive() const {
    std::ifstream stat("/proc/" + std::to_string(m_process.Pid()) + "/stat");
    std::string pid, name, state;
    return stat >> pid >> name >> state && state != "Z";
  }
  // Resident memory in KiB.
  long Resident() const {
    std::ifstream status("/proc/" + std::to_string(m_process.Pid()) + "/status");
    std::string word;
    long kib = -1;
    while (status >> word)
      if (word == "VmRSS:") status >> kib;
    return kib;
  }

 private:
  nv::test::ChildProcess m_process;
};

class LoggerFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_noNamespace.empty()) GTEST_SKIP() << g_noNamespace;
    m_port = std::atoi(std::getenv("NORVALE_MAILSLOT_PORT"));
    m_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(m_sock, 0);
    m_logger = std::make_unique<Logger>();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!LoggerFindWindow()) {
      ASSERT_TRUE(m_logger->Alive()) << "the Logger ended while starting";
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the intake window never came";
      lognet::PumpFor(20);
    }
    // The Logger opened its control member (instance 1) before its intake window.
    ASSERT_TRUE(m_witness.Open(CLoggerNetworkControl::kGroup, "Logger", 2));
    ASSERT_EQ(m_witness.GetInstance(), 2);
    ASSERT_TRUE(Sync());
  }
  void TearDown() override {
    m_witness.Close();
    m_logger.reset();
    if (m_sock >= 0) close(m_sock);
  }

  // One datagram to the Logger's control slot through the relay's port.
  bool Send(const std::string& sender, BYTE type, const std::vector<BYTE>& payload) {
    AsyncNetMessage m;
    m.sequence = ++m_sequence;
    m.senderId = sender;
    m.group = CLoggerNetworkControl::kGroup;
    m.type = type;
    m.payload = payload;
    std::vector<BYTE> frame = BuildAsyncNetMessage(m);
    std::string packet = "kq\\asyncnet\\loggerne\\1";
    packet.push_back('\0');
    packet.append(frame.begin(), frame.end());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(m_port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(m_sock, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(packet.size());
  }

  // A ping in the witness's name, until the Logger answers one: whatever was
  // sent before has been read and handled by then. A ping lost on the way is
  // sent again; a Logger that ended answers none.
  bool Sync() {
    const int before = m_witness.pongs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && m_logger->Alive()) {
      if (!Send(m_witness.GetSenderId(), ANT_PING, {})) return false;
      if (lognet::PumpUntil([&] { return m_witness.pongs > before; }, 3000)) return true;
    }
    return false;
  }

  static std::string Sender(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "T%04d:2", i);
    return id;
  }
  static HWND Box(int i) { return FindWindow(nullptr, ("Message From " + Sender(i)).c_str()); }

  int m_port = 0;
  int m_sock = -1;
  DWORD m_sequence = 1000;
  std::unique_ptr<Logger> m_logger;
  Witness m_witness;
};

TEST_F(LoggerFloodTest, TextsShowOneBoxAtATimeAndTheRestAreCounted) {
  constexpr int kTexts = 1200;  // more than a sanitizer build's stack took nested
  constexpr int kWaiting = static_cast<int>(CAsyncGlobalComm::kMaxWaitingTexts);
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "text " + std::to_string(i);
    std::vector<BYTE> payload(text.begin(), text.end());
    payload.push_back(0);
    ASSERT_TRUE(Send(Sender(i), ANT_TEXT, payload));
    // The relay hands datagrams on without waiting: a batch must fit the
    // slot's queue, which the system keeps as short as ten datagrams.
    if (i % 8 == 7) {
      ASSERT_TRUE(Sync()) << "after text " << i << ": the Logger does not answer";
    }
  }
  ASSERT_TRUE(Sync());
  // The first text's box is open, alone; the pings were answered meanwhile.
  EXPECT_NE(Box(0), nullptr);
  for (int i : {1, 2, kWaiting, kWaiting + 1, kTexts - 1}) EXPECT_EQ(Box(i), nullptr) << Sender(i);

  // Closing a box (its close box answers OK) shows the next text that waits,
  // in the order they came.
  for (int i = 0; i <= kWaiting; ++i) {
    HWND box = nullptr;
    ASSERT_TRUE(lognet::PumpUntil([&] { return (box = Box(i)) != nullptr; }, 30000)) << "no box for " << Sender(i);
    ASSERT_TRUE(PostMessage(box, WM_CLOSE, 0, 0));
    ASSERT_TRUE(lognet::PumpUntil([&] { return !IsWindow(box); }, 30000));
  }
  EXPECT_EQ(m_logger->LineWith("text messages were dropped"),
            "mailslot groups: " + std::to_string(kTexts - 1 - kWaiting) +
                " text messages were dropped; at most 16 wait while a text's message box is open");
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Box(kWaiting + 1), nullptr);

  // Later texts show again.
  ASSERT_TRUE(Send(Sender(9999), ANT_TEXT, {'a', 'g', 'a', 'i', 'n', 0}));
  HWND box = nullptr;
  ASSERT_TRUE(lognet::PumpUntil([&] { return (box = Box(9999)) != nullptr; }, 30000));
  PostMessage(box, WM_CLOSE, 0, 0);
}

TEST_F(LoggerFloodTest, NewSenderNamesLeaveTheMemoryAsItWas) {
  constexpr int kSenders = 1000;
  constexpr size_t kNameSize = 60000;
  NetCmd join;
  join.command = NetCmd::Join;
  const std::vector<BYTE> payload = BuildNetCmd(join);
  // A first round settles what the Logger allocates anyway for such datagrams.
  auto flood = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      std::string name = std::to_string(i);
      name.resize(kNameSize, 'n');
      ASSERT_TRUE(Send(name + ":2", ANT_DATA, payload));
      // A few of these fill the relay's socket.
      if (i % 2 == 1) {
        ASSERT_TRUE(Sync()) << "after name " << i << ": the Logger does not answer";
      }
    }
    ASSERT_TRUE(Sync());
  };
  flood(0, 50);
  const long before = m_logger->Resident();
  ASSERT_GT(before, 0);
  flood(50, kSenders);
  const long after = m_logger->Resident();
  // Each name kept once would be 60 MB.
  EXPECT_LT(after - before, 20 * 1024) << before << " KiB before, " << after << " KiB after";
}

}  // namespace

int main(int argc, char** argv) {
  g_noNamespace = EnterPrivateNetwork();
  // Before the first member reads the computer's name.
  lognet::UseTestNetwork();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
