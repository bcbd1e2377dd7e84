// A second process for the cross-process tests: the helper program run with a
// command, an argument and optional extra environment, read line by line.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace nv::test {

class IpcHelper {
 public:
  // `env` entries ("NAME=value") are put before the test's own environment.
  IpcHelper(const char* cmd, const std::string& arg, const std::vector<std::string>& env = {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    const char* argv[] = {NV_IPC_HELPER, cmd, arg.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, NV_IPC_HELPER, &fa, nullptr, const_cast<char**>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    out_ = fds[0];
  }
  IpcHelper(const IpcHelper&) = delete;
  IpcHelper& operator=(const IpcHelper&) = delete;
  ~IpcHelper() {
    Kill();
    close(out_);
  }
  // The helper's next line, waiting in real time at most `ms`.
  std::string Line(int ms = 20000) {
    std::string line;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return line + "<no answer>";
      char c;
      if (read(out_, &c, 1) != 1) return line + "<eof>";
      if (c == '\n') return line;
      line += c;
    }
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace nv::test
