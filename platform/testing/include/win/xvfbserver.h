// A private X server for the tests that open real X11 windows:
//
//   nv::test::XvfbServer server;              // Xvfb on a free display
//   if (!server.Ok()) GTEST_SKIP() << server.Why();
//   nv::test::ChildProcess demo(path, {}, {"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"});
//
// The server picks its own display number (-displayfd) and goes with the
// object, or with the test program however that ends.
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

class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1280x1024x24") {
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-br",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (pid_ < 0 || number.empty()) {
      why_ = "Xvfb did not start (Debian package xvfb)";
      Stop();
      return;
    }
    display_ = ":" + number;
  }
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Ok() const { return !display_.empty(); }
  // ":N", or empty when the server is not there.
  const std::string& Display() const { return display_; }
  // Why there is no server.
  const std::string& Why() const { return why_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string display_, why_;
};

}  // namespace nv::test
