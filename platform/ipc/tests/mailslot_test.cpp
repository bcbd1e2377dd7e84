// Mailslots: names held by one process, exact message sizes, the end of a
// blocked read when the slot closes, and remote and broadcast names reaching
// slots of two other processes (two "computers" on 127.0.0.1) through the
// relay, also after the relaying process was killed.
#include <win/kernel.h>
#include <win/mailslot.h>
#include <win/mailslottest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>

#include <win/testsandbox.h>
#include <win/waittest.h>

#include "ipc_test_support.h"

namespace {

using nv::test::IpcHelper;

// A UDP port nobody uses now, for the relay of this test program and its
// helpers (others may run the suite on this machine at the same time).
int FreePort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool PortTaken(int port) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  bool taken = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  close(s);
  return taken;
}

class Mailslots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = FreePort();
    nv::test::UseMailslotPort(port_);
    setenv("NORVALE_MAILSLOT_BROADCAST", "127.0.0.1", 1);
    setenv("NORVALE_HOSTS", "ALPHA=127.0.0.1;Beta=127.0.0.1", 1);
  }
  static int port_;
};
int Mailslots::port_ = 0;

bool Write(const char* name, const std::string& msg, DWORD* error = nullptr) {
  HANDLE h = CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return false;
  }
  DWORD done = 0;
  BOOL ok = WriteFile(h, msg.data(), static_cast<DWORD>(msg.size()), &done, nullptr);
  if (error) *error = ok ? 0 : GetLastError();
  CloseHandle(h);
  return ok && done == msg.size();
}

TEST_F(Mailslots, NameHeldUntilItsHolderDies) {
  IpcHelper holder("hold-slot", "\\\\.\\mailslot\\Pellion\\Intake");
  ASSERT_EQ(holder.Line(), "ready");
  EXPECT_EQ(CreateMailslot("\\\\.\\MAILSLOT\\pellion\\intake", 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Writers reach the holder by any spelling of the name.
  EXPECT_TRUE(Write("\\\\.\\mailslot\\PELLION\\INTAKE", "hello"));
  EXPECT_EQ(holder.Line(), "got hello");
  holder.Kill();
  HANDLE h = CreateMailslot("\\\\.\\mailslot\\pellion\\intake", 0, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Closed, the name is free at once, and writers find nobody.
  DWORD error = 0;
  EXPECT_FALSE(Write("\\\\.\\mailslot\\pellion\\intake", "x", &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  h = CreateMailslot("\\\\.\\mailslot\\pellion\\intake", 0, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(CreateMailslot("\\\\.\\pipe\\intake", 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(Mailslots, MessagesKeepTheirExactSize) {
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\sizes", 100, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  DWORD maxSize = 0, next = 0, count = 0, timeout = 1;
  ASSERT_TRUE(GetMailslotInfo(slot, &maxSize, &next, &count, &timeout));
  EXPECT_EQ(maxSize, 100u);
  EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(timeout, 0u);

  struct Sent {
    size_t size;
    bool kept;
  };
  const Sent sent[] = {{10, true}, {101, false}, {100, true}, {0, true}, {5000, false}, {1, true}};
  for (size_t i = 0; i < std::size(sent); ++i)
    ASSERT_TRUE(Write("\\\\.\\mailslot\\sizes", std::string(sent[i].size, static_cast<char>('a' + i))))
        << "the writer cannot tell the reader's maximum";
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(count, 4u) << "oversized messages are dropped, not cut";
  EXPECT_EQ(next, 10u);

  for (size_t i = 0; i < std::size(sent); ++i) {
    if (!sent[i].kept) continue;
    std::string expected(sent[i].size, static_cast<char>('a' + i));
    char buf[200];
    DWORD got = 0;
    if (!expected.empty()) {
      // One byte short: refused, and the message stays for the next read.
      EXPECT_FALSE(ReadFile(slot, buf, static_cast<DWORD>(expected.size() - 1), &got, nullptr));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr));
      EXPECT_EQ(next, expected.size());
    }
    ASSERT_TRUE(ReadFile(slot, buf, sizeof buf, &got, nullptr)) << i;
    EXPECT_EQ(std::string(buf, got), expected);
  }
  char buf[8];
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(slot, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
  EXPECT_TRUE(SetMailslotInfo(slot, 250));
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, nullptr, nullptr, &timeout));
  EXPECT_EQ(timeout, 250u);

  // Only writers write; the slot's handle only reads.
  EXPECT_FALSE(WriteFile(slot, "x", 1, &got, nullptr));
  EXPECT_EQ(CreateFile("\\\\.\\mailslot\\sizes", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  CloseHandle(slot);
}

TEST_F(Mailslots, ClosingTheSlotEndsABlockedRead) {
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\closing", 0, MAILSLOT_WAIT_FOREVER, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  std::promise<void> reading;
  auto reader = std::async(std::launch::async, [&] {
    char buf[64];
    DWORD got = 0;
    reading.set_value();
    BOOL ok = ReadFile(slot, buf, sizeof buf, &got, nullptr);
    return ok ? DWORD(0) : GetLastError();
  });
  reading.get_future().wait();
  // The reader is blocked (or about to be); nothing arrives for it.
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  CloseHandle(slot);
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read must end";
  EXPECT_EQ(reader.get(), static_cast<DWORD>(ERROR_HANDLE_EOF));
}

TEST_F(Mailslots, RemoteLimitsAndComputerName) {
  DWORD error = 0;
  EXPECT_FALSE(Write("\\\\ALPHA\\mailslot\\x", std::string(65001, 'x'), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(Write("\\\\ALPHA\\mailslot\\x", std::string(65000, 'x')));

  // The forced name is looked at in a child: changing this process's
  // environment while the relay thread reads it would race.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("NORVALE_COMPUTERNAME", "bench7.lab.example", 1);
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    _exit(GetComputerName(name, &size) && strcmp(name, "BENCH7") == 0 && size == 6 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "forced computer name \"bench7.lab.example\" read as BENCH7";
}

TEST_F(Mailslots, ASlotHearsBroadcastsFromTheMomentItExists) {
  // This process holds no slot now, so it has given the relay port up.
  ASSERT_TRUE(nv::test::WaitUntil([&] { return !PortTaken(port_); }, 20000))
      << "a process without slots keeps the port from others";
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\early", 0, 5000, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  // Sent at once, before the relay has had any turn of its own.
  ASSERT_TRUE(Write("\\\\*\\mailslot\\early", "first"));
  char buf[16];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(slot, buf, sizeof buf, &got, nullptr)) << "the broadcast was lost";
  EXPECT_EQ(std::string(buf, got), "first");
  CloseHandle(slot);
}

// Reads the helper's lines until `expected` messages arrived or a second of
// silence; returns how often each text came.
std::map<std::string, int> Received(IpcHelper& h, size_t expected) {
  std::map<std::string, int> seen;
  size_t total = 0;
  for (;;) {
    std::string line = h.Line(total >= expected ? 1000 : 20000);
    if (line.rfind("got ", 0) != 0) break;
    ++seen[line.substr(4)];
    ++total;
  }
  return seen;
}

TEST_F(Mailslots, RemoteAndBroadcastReachEverySlotOnceAlsoAfterTheRelayDies) {
  const std::string root = nv::test::Sandbox::Root();
  auto computer = [&](const char* name) {
    return std::vector<std::string>{std::string("NORVALE_COMPUTERNAME=") + name,
                                    "NORVALE_SESSION=" + root + "/computer-" + name};
  };
  // An earlier test's slot may have left this process holding the port for a
  // moment; the relay under test must be Alpha's, so wait until it is free.
  ASSERT_TRUE(nv::test::WaitUntil([&] { return !PortTaken(port_); }, 20000))
      << "a process without slots keeps the port from others";
  IpcHelper alpha("hold-slot", "\\\\.\\mailslot\\sync", computer("ALPHA"));
  ASSERT_EQ(alpha.Line(), "ready");
  // Alpha came first: it holds the port before Beta starts.
  ASSERT_TRUE(nv::test::WaitUntil([&] { return PortTaken(port_); }, 20000));
  IpcHelper beta("hold-slot", "\\\\.\\mailslot\\SYNC", computer("BETA"));
  ASSERT_EQ(beta.Line(), "ready");

  ASSERT_TRUE(Write("\\\\alpha\\mailslot\\sync", "to-alpha"));
  ASSERT_TRUE(Write("\\\\*\\mailslot\\Sync", "to-all"));
  for (IpcHelper* h : {&alpha, &beta}) {
    std::map<std::string, int> seen = Received(*h, 2);
    EXPECT_EQ(seen, (std::map<std::string, int>{{"to-alpha", 1}, {"to-all", 1}}))
        << "both computers are 127.0.0.1: each slot gets each message once";
  }

  // The relay dies; Beta takes the port over within about a second. Messages
  // sent before that are lost (UDP), none is delivered twice.
  alpha.Kill();
  std::map<std::string, int> seen;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; seen.empty() && std::chrono::steady_clock::now() < limit; ++i) {
    ASSERT_TRUE(Write("\\\\*\\mailslot\\sync", "again-" + std::to_string(i)));
    std::string line = beta.Line(200);
    if (line.rfind("got ", 0) == 0) ++seen[line.substr(4)];
  }
  ASSERT_FALSE(seen.empty()) << "no relay took over";
  ASSERT_TRUE(Write("\\\\BETA\\mailslot\\sync", "last"));
  for (const auto& [text, n] : Received(beta, 1)) seen[text] += n;
  EXPECT_EQ(seen["last"], 1);
  for (const auto& [text, n] : seen) EXPECT_EQ(n, 1) << text;
}

}  // namespace
