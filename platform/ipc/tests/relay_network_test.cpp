// The relay of the mailslots takes datagrams from this machine only, unless
// the user allowed their sender: a datagram from another host is refused and
// counted by default, and handed to the slot once its address or network is
// allowed.
//
// "Another host" is real here: the program moves itself into a network
// namespace of its own (with a user namespace when it is not root), joined by
// a veth pair to a second namespace that plays the other host, 10.213.0.2;
// this machine is 10.213.0.1 on that link. Where namespaces or the ip command
// are not available, the test says so and skips.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <win/kernel.h>
#include <win/mailslot.h>
#include <win/mailslottest.h>

namespace {

std::string g_noNamespace;  // why the program could not get a network of its own

bool WriteFile(const char* path, const std::string& text) {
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
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "no user namespace mapping";
  }
  if (std::system("ip link set lo up >/dev/null 2>&1") != 0) return "the ip command is missing or failed";
  return {};
}

// The other host: a thread in a network namespace of its own, joined to this
// one by a veth pair. Sockets it makes stay in its namespace whichever thread
// uses them.
class OtherHost {
 public:
  OtherHost() {
    if (std::system("ip link add nvrelay0 type veth peer name nvrelay1 >/dev/null 2>&1") != 0) {
      m_why = "no veth pair";
      return;
    }
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_tid != 0 || !m_why.empty(); });
    if (!m_why.empty()) return;
    std::string move = "ip link set nvrelay1 netns " + std::to_string(m_tid) + " >/dev/null 2>&1";
    if (std::system(move.c_str()) != 0 ||
        std::system("ip addr add 10.213.0.1/24 dev nvrelay0 && ip link set nvrelay0 up") != 0) {
      m_why = "the link could not be set up";
    }
    m_moved = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_sock >= 0 || !m_why.empty(); });
  }
  ~OtherHost() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_done = true;
      m_moved = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_sock >= 0) close(m_sock);
    std::system("ip link del nvrelay0 >/dev/null 2>&1");
  }
  const std::string& Why() const { return m_why; }

  // A datagram to the relay's port of this machine, as written by a remote
  // mailslot writer: the slot's name, a zero byte, the message.
  bool Send(int port, const std::string& slot, const std::string& message) {
    return SendFrom(m_sock, "10.213.0.1", port, slot, message);
  }

  static bool SendFrom(int sock, const char* to, int port, const std::string& slot, const std::string& message) {
    std::string packet = slot;
    packet.push_back('\0');
    packet += message;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to, &a.sin_addr);
    return sendto(sock, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(packet.size());
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (unshare(CLONE_NEWNET) != 0) {
      m_why = std::string("no second namespace: ") + strerror(errno);
      m_changed.notify_all();
      return;
    }
    m_tid = static_cast<pid_t>(syscall(SYS_gettid));
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_moved; });
    if (m_why.empty() && !m_done) {
      // A child of this thread runs in its namespace.
      if (std::system("ip addr add 10.213.0.2/24 dev nvrelay1 && ip link set nvrelay1 up && ip link set lo up") != 0) {
        m_why = "the other end could not be set up";
      } else {
        m_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "10.213.0.2", &a.sin_addr);
        if (m_sock < 0 || bind(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) m_why = "no socket there";
      }
    }
    m_changed.notify_all();
    // The namespace lives while its thread does.
    m_changed.wait(lock, [&] { return m_done; });
  }

  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  pid_t m_tid = 0;
  bool m_moved = false;
  bool m_done = false;
  int m_sock = -1;
  std::string m_why;
};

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
  bool taken = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  close(s);
  return taken;
}

// A socket of this machine with the given source address.
int LocalSocket(const char* from) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from, &a.sin_addr);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return s;
}

// The next message of the slot, waiting up to ten seconds of real time.
std::string Next(HANDLE slot) {
  SetMailslotInfo(slot, 10000);
  char buf[256];
  DWORD got = 0;
  if (!ReadFile(slot, buf, sizeof buf, &got, nullptr)) return "(nothing)";
  return std::string(buf, got);
}

bool WaitFor(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(RelayNetwork, AnotherHostIsRefusedUntilTheUserAllowsIt) {
  if (!g_noNamespace.empty()) GTEST_SKIP() << g_noNamespace;
  OtherHost other;
  if (!other.Why().empty()) GTEST_SKIP() << other.Why();
  const int port = FreePort();
  nv::test::UseMailslotPort(port);
  setenv("NORVALE_HOSTS", "NEAR=10.213.0.2;FAR=10.213.9.9", 1);
  const int loopback = LocalSocket("127.0.0.1");
  const int secondLoopback = LocalSocket("127.0.0.2");  // the loopback network is this machine

  struct Case {
    const char* allow;  // nullptr: not set (the default)
    bool taken;
  } cases[] = {
      {nullptr, false},          {"", false},
      {"10.213.1.0/24", false},  {"FAR", false},
      {"10.213.0.2", true},      {"10.213.0.0/24", true},
      {"10.0.0.0/8; 192.168.0.0/16", true},
      {"NEAR", true},            {"*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allow ? std::string("allowed: '") + c.allow + "'" : std::string("nothing set"));
    // The setting is read when a process takes the port: none holds it now.
    ASSERT_TRUE(WaitFor([&] { return !PortTaken(port); }));
    if (c.allow)
      setenv("NORVALE_MAILSLOT_ALLOW", c.allow, 1);
    else
      unsetenv("NORVALE_MAILSLOT_ALLOW");
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\netcheck", 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    const DWORD refused = NvMailslotRelayRefused();
    ASSERT_TRUE(other.Send(port, "netcheck", "from afar"));
    if (c.taken) {
      EXPECT_EQ(Next(slot), "from afar");
    } else {
      ASSERT_TRUE(WaitFor([&] { return NvMailslotRelayRefused() == refused + 1; }));
    }
    // This machine always reaches its slots, from any loopback address.
    ASSERT_TRUE(OtherHost::SendFrom(loopback, "127.0.0.1", port, "netcheck", "from here"));
    EXPECT_EQ(Next(slot), "from here");
    ASSERT_TRUE(OtherHost::SendFrom(secondLoopback, "127.0.0.1", port, "netcheck", "from 127.0.0.2"));
    EXPECT_EQ(Next(slot), "from 127.0.0.2");
    EXPECT_EQ(NvMailslotRelayRefused(), refused + (c.taken ? 0 : 1));
    CloseHandle(slot);
  }
  close(loopback);
  close(secondLoopback);
  unsetenv("NORVALE_MAILSLOT_ALLOW");
}

}  // namespace

int main(int argc, char** argv) {
  g_noNamespace = EnterPrivateNetwork();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
