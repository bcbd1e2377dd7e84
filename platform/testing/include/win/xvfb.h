// A private X server for gui tests: Xvfb started on a free display number,
// DISPLAY and NORVALE_DISPLAY=x11 set for this process (and the programs it
// starts), the server killed when the object goes or the test process dies.
// Start it before the first window of the process exists.
//
//   nv::test::Xvfb server;                      // in a test environment's SetUp
//   if (!server.Ok()) GTEST_SKIP() << server.Why();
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

class Xvfb {
 public:
  explicit Xvfb(const char* screen = "1280x1024x24") {
    const std::string program = Find("Xvfb");
    if (program.empty()) {
      why_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The server goes with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-br",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number when it is ready; a generous
    // limit covers a loaded machine.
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
      why_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Ok() const { return !display_.empty(); }
  const std::string& Why() const { return why_; }
  const std::string& Display() const { return display_; }

 private:
  static std::string Find(const char* name) {
    const char* path = getenv("PATH");
    const std::string p = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= p.size();) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      const std::string candidate = p.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "";
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace nv::test
