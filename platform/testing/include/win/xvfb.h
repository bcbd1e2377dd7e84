// A private X server (Xvfb) for the gui tests:
//
//   nv::test::Xvfb x("1280x1024x24");
//   if (!x.Ok()) GTEST_SKIP() << x.Why();
//   ... DISPLAY names it now; x.Name() is ":<n>" ...
//
// The server is started with -displayfd and waited for (a bounded wait), is
// killed with the object and also when the test process dies. DISPLAY is set
// for the process and the programs it starts; the platform's own choice of
// display is the caller's (NORVALE_DISPLAY).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nv::test {

class Xvfb {
 public:
  explicit Xvfb(const char* screen = "1280x1024x24") {
    const char* path = ::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::string program;
    for (size_t start = 0; start <= dirs.size() && program.empty();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
      if (::access(candidate.c_str(), X_OK) == 0) program = candidate;
      start = end + 1;
    }
    if (program.empty()) {
      why_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server goes with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) ::dup2(devnull, 2);
      ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-br",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      why_ = "cannot start Xvfb";
      return;
    }
    // The server writes its display number and a line end when it is ready.
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      char c;
      if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Ok() const { return !name_.empty(); }
  // Why there is no server (empty when there is one).
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string why_;
};

}  // namespace nv::test
