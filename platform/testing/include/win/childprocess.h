// Other processes for tests and benchmarks. ChildProcess: a program run with
// arguments and extra environment ("NAME=value", put before the test's own),
// its standard output read line by line, killed and reaped when the object
// goes; one that could not start reads "<not started>". When a read ends
// early, Ending() tells the line that ended it and how the process ended
// (its exit code or the signal that ended it). CommandProcess: a
// program driven through its standard input one command line at a time,
// whose answers and events come back as lines. RunProgram: a program run to
// its end.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nv::test {

class ChildProcess {
 public:
  ChildProcess(const char* program, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // Close-on-exec: the child keeps only its standard output (the dup), so
    // the output ends when the child's does, and no other child holds it.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program, &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    out_ = fds[0];
    if (pid_ < 0) {
      close(out_);
      out_ = -1;
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    Kill();
    if (out_ >= 0) close(out_);
  }
  // The next line, waiting in real time at most `ms`: by default a last
  // guard only, as a program's first line comes once it has started, and a
  // sanitizer build takes many seconds to start on a busy machine.
  std::string Line(int ms = 120000) {
    if (out_ < 0) return last_ = "<not started>";
    std::string line;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return last_ = line + "<no answer>";
      char c;
      if (read(out_, &c, 1) != 1) return last_ = line + "<eof>";
      if (c == '\n') return last_ = line;
      line += c;
    }
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      pid_ = -1;
      waited_ = true;
    }
  }
  // The process, -1 when it did not start or was waited for.
  pid_t Pid() const { return pid_; }
  // Waits for the process to end by itself; its exit code, or -1 when it
  // did not exit by itself (Signal() then tells what ended it) or did not
  // start. Asked again, the same answer.
  int Wait() {
    if (pid_ > 0) {
      waitpid(pid_, &status_, 0);
      pid_ = -1;
      waited_ = true;
    }
    return waited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  // The signal that ended the process once waited for, 0 when none did.
  int Signal() const { return waited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  // The last line read (as Line() returned it), and how the process ended:
  // "exit N", "signal N", or "still running" when it has not ended within
  // `ms` (its output may end shortly before it does). For the message of a
  // read that ended early.
  std::string Ending(int ms = 5000) {
    std::string how;
    if (pid_ > 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (waitpid(pid_, &status_, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
          how = "still running";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (how.empty()) {
        pid_ = -1;
        waited_ = true;
      }
    }
    if (how.empty()) {
      how = !waited_                ? std::string("not started")
            : WIFSIGNALED(status_) ? "signal " + std::to_string(WTERMSIG(status_))
                                    : "exit " + std::to_string(WEXITSTATUS(status_));
    }
    return "last line \"" + last_ + "\", " + how;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  bool waited_ = false;
  std::string last_;
};

// A program that reads command lines on its standard input and writes one
// "OK <command> ..." line per command, with event lines in between (say
// "READY" when it is up). Asked to "quit" when the object goes, and killed
// when it has not ended ten seconds later.
class CommandProcess {
 public:
  // Where the program runs: in this process's group, or (as a terminal runs
  // a job) in a process group of its own, which Pid() then names, with
  // SIGINT and SIGHUP doing what they do by default (as a job control shell
  // starts a job), whatever this process ignores.
  enum class Group { kSame, kOwn };
  explicit CommandProcess(const char* program, const std::vector<std::string>& args = {},
                          Group group = Group::kSame) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (group == Group::kOwn) {
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGINT);
      sigaddset(&defaults, SIGHUP);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
      posix_spawnattr_setpgroup(&attr, 0);
      posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    if (posix_spawn(&pid_, program, &fa, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  CommandProcess(const CommandProcess&) = delete;
  CommandProcess& operator=(const CommandProcess&) = delete;
  ~CommandProcess() {
    if (pid_ > 0) {
      Send("quit");
      int status = 0;
      const auto end = Clock::now() + std::chrono::seconds(10);
      while (waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Kill();
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }

  void Send(const std::string& cmd) {
    const std::string line = cmd + "\n";
    if (in_ >= 0) (void)!write(in_, line.data(), line.size());
  }
  // The next output line; "" when none came within `ms` or the output ended.
  // By default a last guard only: a command's answer may wait for servers
  // the program starts, and a sanitizer build takes many seconds to start
  // on a busy machine.
  std::string Line(int ms = 120000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || out_ < 0) return "";
      pollfd pfd{out_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return "";
      buf_.append(buf, static_cast<size_t>(n));
    }
  }
  // Runs a command; its "OK ..." line, or "<no answer>". Events that come
  // first are kept.
  std::string Do(const std::string& cmd) {
    Send(cmd);
    return Answer(cmd.substr(0, cmd.find(' ')));
  }
  // The "OK <word> ..." line still to come; the events before it are kept.
  std::string Answer(const std::string& word) {
    for (;;) {
      std::string line = Line();
      if (line.empty()) return "<no answer>";
      if (line.rfind("OK " + word, 0) == 0) return line;
      events.push_back(line);
    }
  }
  // Reads events until `done` holds or `ms` have passed.
  bool CollectUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      const std::string line = Line(static_cast<int>(left));
      if (line.empty()) return done();
      events.push_back(line);
    }
    return true;
  }
  // Every event line starting with `prefix`.
  std::vector<std::string> Events(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }
  void Kill() {
    if (pid_ > 0) {
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
  }
  pid_t Pid() const { return pid_; }

  std::vector<std::string> events;

 private:
  using Clock = std::chrono::steady_clock;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buf_;
};

// Runs a program (argument 0 is its path) to its end; its exit code, or -1
// when it did not start or did not exit by itself.
inline int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nv::test
