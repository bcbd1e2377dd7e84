// An X server of a test's own: Xvfb started on a free display number, made
// the process's display (DISPLAY, and NORVALE_DISPLAY=x11 so that the
// platform picks the X11 backend), and ended with the object. Programs the
// test starts afterwards inherit the display.
//
//   nv::test::XvfbServer x;                 // before the first window
//   if (!x.Ok()) GTEST_SKIP() << x.Error();
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace nv::test {

class XvfbServer {
 public:
  explicit XvfbServer(int width = 1280, int height = 1024) {
    int fds[2];
    if (pipe(fds) != 0) {
      error_ = "no pipe for Xvfb";
      return;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      error_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    // Xvfb writes its display number once it listens.
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Ok() const { return !display_.empty(); }
  // Why there is no server (empty when there is one).
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace nv::test
