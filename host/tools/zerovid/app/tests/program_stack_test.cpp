// Zerovid end to end with real processes: the application runs in the test
// (headless), its packet control reaches the serial server, which opens a
// COM port mapped to a fake modem program's pseudo-terminal. Every wait is
// for a condition, with a generous limit.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/controls.h>
#include <win/testsandbox.h>

#include <com.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DravelTestSession.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ShellUtils.h"
#include "app/ZerovidApp.h"
#include "protocol/HostMessage.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

constexpr DWORD kLimitMs = 20000;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    NvRegisterControlClasses();
    dravel_test::RegisterServers(SERIAL_SERVER, MANAGER_SERVER, REGSVR, {QUIBX_MODULE, CHAIN_MODULE});
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Dispatches messages until done() or the limit.
bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + kLimitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    if (!PumpMessagesUntil(10)) return false;
  }
  return true;
}

// The modem's log: the types of the requests it took, in order.
std::vector<std::string> RequestTypes(const std::string& log) {
  std::ifstream in(log);
  std::vector<std::string> types;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, type;
    if (words >> kind >> type && kind == "REQUEST") types.push_back(type);
  }
  return types;
}

class ProgramStack : public ::testing::Test {
 protected:
  void SetUp() override { ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale"); }

  // A fake modem of the type on COMn, logging to the file.
  std::unique_ptr<nv::test::ChildProcess> StartModem(int port, const char* type) {
    auto modem = std::make_unique<nv::test::ChildProcess>(
        FAKEMODEM_PROGRAM, std::vector<std::string>{"--pty", "--type", type, "--report-period", "100", "--log", m_log});
    const std::string line = modem->Line();
    EXPECT_EQ(line.rfind("PTY ", 0), 0u) << line;
    if (line.rfind("PTY ", 0) == 0) {
      EXPECT_TRUE(dravel_test::MapComPort(port, line.substr(4)));
    }
    CWinApp probe("Zerovid");
    probe.SetRegistryKey("Norvale");
    probe.WriteProfileInt("General", "Port", port);
    return modem;
  }

  nv::test::TempDir m_tmp;
  std::string m_log = m_tmp / "modem.log";
};

TEST_F(ProgramStack, AG3ModemIsReadAtStartUpAndItsReportsFillThePanesAndCharts) {
  auto modem = StartModem(21, "3");
  auto app = std::make_unique<CZerovidApp>();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->GetMainFrame();
  ASSERT_TRUE(frame.IsConnected()) << "not connected to COM21";
  EXPECT_EQ(frame.GetDeviceState().m_nDeviceType, DeviceTypeG3);
  // The System Information pane shows the device; the Statistics pane has
  // the three G3 modulations.
  EXPECT_FALSE(std::string(frame.m_wndSystemInfoBar.GetTreeCtrl().GetItemText(
                               frame.m_wndSystemInfoBar.GetItem(1, 3)))
                   .empty());
  EXPECT_NE(frame.m_wndStatisticsBar.GetItem(5, 3), nullptr);
  EXPECT_EQ(frame.m_wndStatisticsBar.GetItem(5, 4), nullptr);

  // The start-up set-up asks for no report; with link-quality reports on,
  // they arrive every 100 ms and go to the charts.
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  const CHostMessage setup = BuildControlSetup(kControlSetupLinkQualityReport, 100);
  frame.Write(std::span<const BYTE>(setup.GetData(), setup.GetSize()));
  EXPECT_TRUE(PumpUntil([&] { return view->GetReportsProcessed() >= 3; }));
  EXPECT_GT(view->GetStatusChart().GetSampleIndex(), 0);

  // Start-up: the system information, then the control set-up and the
  // estimation periods.
  const std::vector<std::string> types = RequestTypes(m_log);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 3), (std::vector<std::string>{"01", "80", "85"}));

  // The program's close: the port goes to the registry.
  frame.SendMessage(WM_CLOSE);
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) ::DispatchMessage(&msg);
  app->ExitInstance();
  app.reset();
  CWinApp probe("Zerovid");
  probe.SetRegistryKey("Norvale");
  EXPECT_EQ(probe.GetProfileInt("General", "Port", 0), 21u);
}

}  // namespace
