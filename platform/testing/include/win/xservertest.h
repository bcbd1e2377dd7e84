// A private X server for the tests that need a real display:
//
//   nv::test::PrivateXServer x(1280, 1024);
//   if (!x.Ok()) GTEST_SKIP() << x.Why();
//   setenv("DISPLAY", x.Display().c_str(), 1);
//
// Xvfb is started with a screen of the given size and asked for a free
// display number, which it writes once it accepts connections. The server
// dies with the test program however that ends, and is stopped when the
// object goes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nv::test {

class PrivateXServer {
 public:
  explicit PrivateXServer(int width = 1280, int height = 1024) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
      why_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-br", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      char c;
      if (poll(&p, 1, 20000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (pid_ < 0 || number.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ok() const { return !display_.empty(); }
  // ":N", empty when the server is not there.
  const std::string& Display() const { return display_; }
  // Why not, when it is not.
  const std::string& Why() const { return why_; }

  static std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      std::string candidate = p.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "";
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace nv::test
