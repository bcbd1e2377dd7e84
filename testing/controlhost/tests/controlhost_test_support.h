// What the controlhost tests share: controlhost as a child process with its
// command lines, and the session they run in (the servers and both controls
// registered, a pseudo-terminal as COM5).
#pragma once

#include <ControlIds.h>
#include <DravelIds.h>
#include <DravelInterfaces.h>

#include <com.h>
#include <win32.h>
#include <win/childprocess.h>
#include <win/comm_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace controlhost_test {

// Maps COMn to a device for every process of the session.
inline bool MapComPort(int n, const std::string& device) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &k, nullptr) != ERROR_SUCCESS)
    return false;
  std::string name = "COM" + std::to_string(n);
  LONG r = RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                         static_cast<DWORD>(device.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

using Clock = std::chrono::steady_clock;
using nv::test::RunProgram;

// controlhost with its stdin and stdout.
class Host {
 public:
  explicit Host(const char* progid) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string exe = CONTROLHOST;
    std::string arg = progid;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    if (posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    EXPECT_EQ(Line(), "READY");
  }
  ~Host() {
    if (m_pid > 0) {
      Send("quit");
      int status = 0;
      auto end = Clock::now() + std::chrono::seconds(10);
      while (waitpid(m_pid, &status, WNOHANG) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
  }
  void Send(const std::string& cmd) {
    std::string line = cmd + "\n";
    if (m_in >= 0) (void)!write(m_in, line.data(), line.size());
  }
  std::string Line(int timeoutMs = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = m_buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buf.substr(0, nl);
        m_buf.erase(0, nl + 1);
        return line;
      }
      long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return "";
      pollfd pfd{m_out, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) return "";
      m_buf.append(buf, static_cast<size_t>(n));
    }
  }
  // Runs a command; its "OK ..." line. Events that come first are kept.
  std::string Do(const std::string& cmd) {
    Send(cmd);
    return Answer(cmd.substr(0, cmd.find(' ')));
  }
  std::string Answer(const std::string& word) {
    for (;;) {
      std::string line = Line();
      if (line.empty()) return "<no answer>";
      if (line.rfind("OK " + word, 0) == 0) return line;
      events.push_back(line);
    }
  }
  bool CollectUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      std::string line = Line(static_cast<int>(left));
      if (line.empty()) return done();
      events.push_back(line);
    }
    return true;
  }
  std::vector<std::string> Events(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  std::vector<std::string> events;

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_buf;
};

// A pseudo-terminal as COM5 for every process of the session, and the
// servers and the control registered.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel");
    pty = std::make_unique<nv::TestPty>(0);
    ASSERT_TRUE(pty->Ok());
    ASSERT_TRUE(MapComPort(5, pty->SlavePath()));
    HKEY k = nullptr;
    // No idle resets: the test asks the manager for its resets itself.
    DWORD off = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(k);
    int fl = fcntl(pty->Master(), F_GETFL);
    fcntl(pty->Master(), F_SETFL, fl | O_NONBLOCK);
    ASSERT_EQ(RunProgram({SERIAL_SERVER, "/RegServer"}), 0);
    ASSERT_EQ(RunProgram({MANAGER_SERVER, "-regserver"}), 0);
    ASSERT_EQ(RunProgram({REGSVR, "/s", QUIBX_MODULE}), 0);
    ASSERT_EQ(RunProgram({REGSVR, "/s", DRAVELX_MODULE}), 0);
    ASSERT_EQ(RunProgram({REGSVR, "/s", CHAIN_MODULE}), 0);
  }
  void TearDown() override {
    pty.reset();
    CoUninitialize();
  }
  static inline std::unique_ptr<nv::TestPty> pty;
};

inline int Master() { return Environment::pty->Master(); }

inline void FeedPort(const std::vector<BYTE>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(Master(), bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline std::vector<BYTE> ReadPort(size_t want, int timeoutMs = 10000) {
  std::vector<BYTE> got;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && Clock::now() < end) {
    BYTE buf[4096];
    ssize_t n = read(Master(), buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

inline void DrainPort() { ReadPort(SIZE_MAX, 50); }

inline const std::string kChain = std::string(DRAVEL_CLSID_Dravel_SerialPort) + "COM5";

}  // namespace controlhost_test
