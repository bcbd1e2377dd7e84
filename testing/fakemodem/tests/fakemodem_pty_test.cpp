// The fake modem program on a pseudo-terminal, reached the way Zerovid
// reaches a modem: a COM port through the platform's port map, QuibX's
// packet collector on the received bytes, and the view's dispatcher.
#include <win32.h>
#include <win/comm.h>
#include <win/comm_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "doubles/RecordingFrame.h"
#include "dravel_support/TaggedCollector.h"
#include "model/G3Attributes.h"
#include "model/ZerovidView.h"
#include "protocol/HostMessage.h"

extern char** environ;

namespace {

constexpr int kPort = 7;
// Guards against a hang only; nothing here waits for a time to pass.
constexpr auto kHangGuard = std::chrono::seconds(20);

// The program, started with a pipe on its standard output.
class CModemProgram {
 public:
  explicit CModemProgram(std::vector<std::string> args, const std::string& comPorts = "") {
    int pipefd[2];
    if (pipe(pipefd) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    args.insert(args.begin(), FAKEMODEM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment, with the port map's variable when one is given.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("NORVALE_COMPORTS=", 0) != 0) env.emplace_back(*e);
    }
    if (!comPorts.empty()) env.push_back("NORVALE_COMPORTS=" + comPorts);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, FAKEMODEM_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
      m_pid = -1;
      close(pipefd[0]);
      return;
    }
    m_out = pipefd[0];
    // First line: "PTY <path>" or "PORT COMn".
    std::string line;
    char c;
    while (line.size() < 512) {
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0 || read(m_out, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    if (line.rfind("PTY ", 0) == 0) m_path = line.substr(4);
    m_first = line;
  }
  ~CModemProgram() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    if (m_out >= 0) close(m_out);
  }
  const std::string& Path() const { return m_path; }
  const std::string& FirstLine() const { return m_first; }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_path;
  std::string m_first;
};

class CViewCollector : public quibx::CPacketCollector {
 public:
  explicit CViewCollector(CZerovidView& view) : m_view(view) {
    for (BYTE type : GetRequestedHostTypes()) RequestPacket(type);
  }

 protected:
  void OnFramedPacket(BYTE nType, BYTE nTag, SHORT nLength, std::span<const BYTE> payload) override {
    m_view.OnDevicePacket(nType, nTag, nLength, payload);
  }

 private:
  CZerovidView& m_view;
};

class FakeModemPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NORVALE_COMPORTS");
    NvComPortMapClear();
    view.SetMainFrame(&frame);
    view.SetStatusChart(&status);
    // The frame's writes go to the port, as the frame hands bytes to QuibX.
    frame.m_onMessage = [this](const CRecordingFrame::Message& m) {
      if (m.what != CRecordingFrame::Heard::Write || port == INVALID_HANDLE_VALUE) return;
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(port, m.bytes.data(), static_cast<DWORD>(m.bytes.size()), &written, nullptr));
      EXPECT_EQ(written, m.bytes.size());
    };
  }
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    NvComPortMapClear();
  }

  bool Open(const std::string& device) {
    if (!NvComPortMapSet(kPort, device.c_str())) return false;
    port = CreateFile(("COM" + std::to_string(kPort)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(port, &dcb);
    // A read returns with the first bytes, or after 200 ms with none.
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, 200, 0, 5000};
    return SetCommTimeouts(port, &t) != FALSE;
  }

  void Request(const CHostMessage& m) {
    frame.WriteToDevice(m.GetBytes());
  }

  // Feeds received bytes to the collector until done() or the guard.
  bool ReceiveUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    BYTE buffer[1024];
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      DWORD n = 0;
      if (!ReadFile(port, buffer, sizeof buffer, &n, nullptr)) return false;
      if (n > 0) collector.Feed(buffer, n);
    }
    return true;
  }

  CRecordingFrame frame;
  CRecordingChart status;
  CZerovidView view;
  CViewCollector collector{view};
  HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(FakeModemPtyTest, G3DeviceOverASerialPort) {
  CModemProgram program({"--type", "3", "--pty", "--report-unit", "1"});
  ASSERT_FALSE(program.Path().empty());
  ASSERT_TRUE(Open(program.Path())) << GetLastError();

  // The full system information exchange.
  Request(BuildGetSystemInfo());
  ASSERT_TRUE(ReceiveUntil([this] { return !frame.MessagesOf(CRecordingFrame::Heard::SystemInfoReply).empty(); }));
  CRecordingPane& info = frame.SystemInfo();
  EXPECT_EQ(frame.MessagesOf(CRecordingFrame::Heard::SystemInfoReply)[0].value, 62u);
  EXPECT_EQ(info.Text(1, 0), "Hardware Revision = Rev. D.1");
  EXPECT_EQ(info.Text(1, 1), "Firmware Version = 1.3.1.0");
  EXPECT_EQ(info.Text(1, 2), "Serial Number = [8] 4e.56.00.01.23.45.67.89");
  EXPECT_EQ(info.Text(1, 3), "Device Type = G3 - Point-to-Point mode");
  EXPECT_EQ(info.Text(1, 4), "Use RPY Flow Control = YES");
  EXPECT_EQ(info.Text(1, 5), "EUI = 00:80:e1:12:34:56");
  EXPECT_EQ(info.Text(1, 6), "Host Port = SCI-A");
  EXPECT_EQ(info.Text(1, 7), "Diag Port = SCI-B");
  EXPECT_EQ(info.Text(3, 3), "Default MAC ARQ = Enabled");
  EXPECT_EQ(info.Text(3, 6), "G3_MAC_Segment_Length = 128");
  EXPECT_EQ(info.Text(7, 1), "G3 Long Address = 00.80.e1.ff.fe.12.34.56");
  EXPECT_EQ(info.Text(7, 3), "G3 Short Address = 1");
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypeG3);

  // The G3 attribute table, one request for all 47.
  Request(BuildGetMacPibG3(GetPibIds()));
  ASSERT_TRUE(ReceiveUntil([this] { return !frame.MessagesOf(CRecordingFrame::Heard::MacPibReply).empty(); }));
  EXPECT_EQ(frame.MacPib().Value(1, 8), "30749");
  EXPECT_EQ(frame.MacPib().Children(frame.MacPib().GetItem(0, 10)).size(), 2u);

  // Reports once CONTROL_SETUP asks for them.
  frame.SetupStatisticsModulations();
  Request(BuildControlSetup(kControlSetupLinkQualityReport, 20));
  ASSERT_TRUE(ReceiveUntil([this] { return view.GetReportsProcessed() >= 3; }));
  EXPECT_EQ(frame.Statistics().Value(4, 0), "94");
  Request(BuildControlSetup(0, 20));
}

// What a test of a host program reads: the device first, then a line per
// message taken and per packet the host put on the air.
TEST_F(FakeModemPtyTest, LogsTheRequestsAndAirPacketsItTook) {
  nv::test::TempDir tmp;
  const std::string log = tmp / "modem.log";
  CModemProgram program({"--type", "1", "--pty", "--log", log});
  ASSERT_FALSE(program.Path().empty());
  ASSERT_TRUE(Open(program.Path())) << GetLastError();
  Request(BuildGetSystemInfo());
  // A text packet: the 10-byte host prefix (kind 1), then the text.
  std::vector<BYTE> packet(10, 0);
  packet[0] = 1;
  packet.push_back('h');
  packet.push_back('i');
  Request(BuildDataTransfer(0, packet));
  Request(BuildEstimationPeriods());
  auto read = [&] {
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  std::string text;
  while ((text = read()).find("REQUEST 85") == std::string::npos && std::chrono::steady_clock::now() < end) {
    BYTE buffer[256];
    DWORD n = 0;
    ReadFile(port, buffer, sizeof buffer, &n, nullptr);  // keeps the modem's replies flowing
  }
  EXPECT_EQ(text.rfind("DEVICE 1 0x01030100\n", 0), 0u) << text;
  EXPECT_NE(text.find("REQUEST 01 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("REQUEST 00 12\n"), std::string::npos) << text;
  EXPECT_NE(text.find("AIR 6869\n"), std::string::npos) << text;
  EXPECT_LT(text.find("REQUEST 01"), text.find("REQUEST 85"));
}

// Served on a COM port of the port map: the host here is the other end of
// a pseudo-terminal pair, speaking raw bytes.
TEST(FakeModemPort, ServesAMappedComPort) {
  nv::TestPty pty(0);
  ASSERT_TRUE(pty.Ok());
  CModemProgram program({"--port", "9", "--type", "5"}, "COM9=" + pty.SlavePath());
  ASSERT_EQ(program.FirstLine(), "PORT COM9");

  const CHostMessage request = BuildGetSystemInfo();
  ASSERT_EQ(write(pty.Master(), request.GetData(), request.GetSize()), static_cast<ssize_t>(request.GetSize()));
  std::vector<BYTE> reply;
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (reply.size() < 4 + 50 && std::chrono::steady_clock::now() < end) {
    pollfd p{pty.Master(), POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    BYTE buffer[256];
    const ssize_t n = read(pty.Master(), buffer, sizeof buffer);
    if (n > 0) reply.insert(reply.end(), buffer, buffer + n);
  }
  ASSERT_EQ(reply.size(), 4u + 50u);  // Tessel: LLC tail without the address
  EXPECT_EQ(CheckHostMessage(reply, false), HostCheck::Ok);
  EXPECT_EQ(reply[0], GET_SYSTEM_INFO);
  EXPECT_EQ(reply[4 + 26], DeviceTypeTessel);
}

}  // namespace
