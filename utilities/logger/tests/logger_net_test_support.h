// Shared by the tests of the mailslot members: the test's mailslot relay port
// and computer name, and a pump that serves the test thread's windows until a
// condition holds.
#pragma once
#include <win/childprocess.h>
#include <win/mailslottest.h>

#include <gtest/gtest.h>

#include <win/user.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lognet {

// A UDP port nobody uses now, for this program's relay (other programs of the
// suite may run theirs at the same time).
inline int FreeUdpPort() {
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

// This program is computer ALPHA; BETA is a second name for the same address,
// for peer processes that play another computer. The relay port is chosen
// once per program: slots opened under one port do not hear another.
inline void UseTestNetwork() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  nv::test::UseMailslotPort(FreeUdpPort());
  setenv("NORVALE_MAILSLOT_BROADCAST", "127.0.0.1", 1);
  setenv("NORVALE_HOSTS", "ALPHA=127.0.0.1;BETA=127.0.0.1", 1);
  setenv("NORVALE_COMPUTERNAME", "ALPHA", 1);
}

// Dispatches the thread's messages until done() holds; false when it did not
// within realMs of real time (datagrams travel through other threads, so the
// wait is for an event, not a delay).
inline bool PumpUntil(const std::function<bool()>& done, int realMs = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Serves the thread's messages for a short real time, for checks that
// something does NOT arrive.
inline void PumpFor(int realMs) {
  PumpUntil([] { return false; }, realMs);
}

#ifdef LOGGER_PEER
// The peer program (or another test program) run with arguments and extra environment ("NAME=value",
// put before the test's own), read line by line.
class PeerProcess : public nv::test::ChildProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                       const char* program = LOGGER_PEER)
      : ChildProcess(program, args, WithHeadless(env)) {}

 private:
  static std::vector<std::string> WithHeadless(std::vector<std::string> env) {
    env.push_back("NORVALE_DISPLAY=headless");
    return env;
  }
};
#endif

}  // namespace lognet
