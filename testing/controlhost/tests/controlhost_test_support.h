// What the controlhost tests share: controlhost as a child process with its
// command lines, the session they run in (the servers and both controls
// registered, a pseudo-terminal as COM5), and the fake modem serving that
// terminal's master side.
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
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "DravelTestSession.h"
#include "fakemodem/FakeModem.h"

extern char** environ;

namespace controlhost_test {

using dravel_test::MapComPort;

using Clock = std::chrono::steady_clock;
using nv::test::RunProgram;

// controlhost with its stdin and stdout.
class Host : public nv::test::CommandProcess {
 public:
  explicit Host(const char* progid) : CommandProcess(CONTROLHOST, {progid}) { EXPECT_EQ(Line(), "READY"); }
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
    int fl = fcntl(pty->Master(), F_GETFL);
    fcntl(pty->Master(), F_SETFL, fl | O_NONBLOCK);
    // No idle resets: the test asks the manager for its resets itself.
    dravel_test::RegisterServers(SERIAL_SERVER, MANAGER_SERVER, REGSVR, {QUIBX_MODULE, DRAVELX_MODULE, CHAIN_MODULE});
  }
  void TearDown() override {
    pty.reset();
    CoUninitialize();
  }
  static inline std::unique_ptr<nv::TestPty> pty;
};

inline int Master() { return Environment::pty->Master(); }

inline const std::string kChain = std::string(DRAVEL_CLSID_Dravel_SerialPort) + "COM5";

inline std::string Hex(std::span<const BYTE> b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += kDigits[b[i] >> 4];
    s += kDigits[b[i] & 15];
  }
  return s;
}

using fakemodem::Bytes;

// The fake modem on the terminal's master side, served by a thread of its
// own: what the port receives goes to the modem (and is kept, byte for
// byte), and what the modem sends goes out in chunks of random sizes, each
// its own write, or whole when asked.
class ModemOnPort {
 public:
  explicit ModemOnPort(int master, unsigned seed = 12345) : m_master(master), m_random(seed) {
    // The report period counts milliseconds here (a device counts seconds).
    m_modem.Model().reportUnitMs = 1;
    m_modem.SetOutput([this](std::span<const BYTE> bytes) {
      std::lock_guard<std::mutex> l(m_mu);
      m_frames.emplace_back(bytes.begin(), bytes.end());
      m_pending.push_back(Bytes(bytes.begin(), bytes.end()));
      m_changed.notify_all();
    });
    // What an earlier test left in the terminal is not this test's.
    BYTE junk[4096];
    while (read(m_master, junk, sizeof junk) > 0) {
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~ModemOnPort() {
    {
      std::lock_guard<std::mutex> l(m_mu);
      m_stop = true;
    }
    m_thread.join();
  }

  // Runs f with the modem on the modem's thread and waits for it.
  template <class F>
  auto Run(F f) -> decltype(f(std::declval<fakemodem::CFakeModem&>())) {
    using R = decltype(f(std::declval<fakemodem::CFakeModem&>()));
    auto task = std::make_shared<std::packaged_task<R()>>([this, f] { return f(m_modem); });
    std::future<R> result = task->get_future();
    {
      std::lock_guard<std::mutex> l(m_mu);
      m_actions.push_back([task] { (*task)(); });
    }
    return result.get();
  }
  // Each send of the modem leaves in one write.
  void SendWhole(bool whole) {
    std::lock_guard<std::mutex> l(m_mu);
    m_whole = whole;
  }
  // Every send of the modem so far, one entry per send.
  std::vector<Bytes> Frames() {
    std::lock_guard<std::mutex> l(m_mu);
    return m_frames;
  }
  // The bytes the port received so far.
  Bytes Received() {
    std::lock_guard<std::mutex> l(m_mu);
    return m_received;
  }
  // Waits (in real time, at most timeoutMs) until the port has received n bytes.
  bool WaitForReceived(size_t n, int timeoutMs = 20000) {
    std::unique_lock<std::mutex> l(m_mu);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= n; });
  }
  // Waits until everything the modem sent has been written to the port.
  bool WaitUntilWritten(int timeoutMs = 20000) {
    std::unique_lock<std::mutex> l(m_mu);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_pending.empty(); });
  }

 private:
  void Serve() {
    BYTE buf[4096];
    for (;;) {
      std::vector<std::function<void()>> actions;
      bool writing;
      {
        std::lock_guard<std::mutex> l(m_mu);
        if (m_stop) return;
        actions.swap(m_actions);
        writing = !m_pending.empty();
      }
      for (auto& a : actions) a();
      pollfd p{m_master, POLLIN, 0};
      if (poll(&p, 1, writing || !actions.empty() ? 0 : 2) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(m_master, buf, sizeof buf);
        if (n > 0) {
          {
            std::lock_guard<std::mutex> l(m_mu);
            m_received.insert(m_received.end(), buf, buf + n);
            m_changed.notify_all();
          }
          m_modem.Receive(std::span<const BYTE>(buf, static_cast<size_t>(n)));
        }
      }
      m_modem.Tick(GetTickCount64());
      WriteSome();
    }
  }
  // One chunk of what waits to go out (all of one send when whole).
  void WriteSome() {
    std::lock_guard<std::mutex> l(m_mu);
    if (m_pending.empty()) return;
    Bytes& front = m_pending.front();
    size_t n = m_whole ? front.size() - m_sentOfFront : std::min<size_t>(1 + m_random() % 40, front.size() - m_sentOfFront);
    ssize_t w = write(m_master, front.data() + m_sentOfFront, n);
    if (w > 0) m_sentOfFront += static_cast<size_t>(w);
    if (m_sentOfFront == front.size()) {
      m_pending.pop_front();
      m_sentOfFront = 0;
      m_changed.notify_all();
    }
  }

  int m_master;
  fakemodem::CFakeModem m_modem;  // only the modem thread touches it
  std::mt19937 m_random;
  std::mutex m_mu;
  std::condition_variable m_changed;
  bool m_stop = false;                          // (m_mu)
  bool m_whole = false;                         // (m_mu)
  std::vector<std::function<void()>> m_actions;  // (m_mu)
  std::vector<Bytes> m_frames;                   // (m_mu)
  std::deque<Bytes> m_pending;                   // (m_mu)
  size_t m_sentOfFront = 0;                      // (m_mu)
  Bytes m_received;                              // (m_mu)
  std::thread m_thread;
};

// The OnPacket line a whole frame of the tagged framing becomes: type, tag,
// the length field as a signed short, and the payload with its pad byte.
inline std::string PacketEvent(const Bytes& frame) {
  if (frame.size() < 4) return "<short frame>";
  const WORD n = static_cast<WORD>(frame[2] | (frame[3] << 8));
  return "EVENT " + std::to_string(QUIBX_EVENTID_ONPACKET) + " " + std::to_string(frame[0]) + "," +
         std::to_string(frame[1]) + "," + std::to_string(static_cast<short>(n)) + ",[" +
         Hex(std::span<const BYTE>(frame).subspan(4)) + "]";
}

}  // namespace controlhost_test
