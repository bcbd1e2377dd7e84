// Zerovid end to end with real processes: the application runs in the test
// (headless), its packet control reaches the serial server, which opens a
// COM port mapped to a fake modem program's pseudo-terminal. Every wait is
// for a condition, with a generous limit.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/testsandbox.h>

#include <com.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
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
#include "transfer/FirmwareFlash.h"
#include "transfer/SendMessageLogic.h"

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
        FAKEMODEM_PROGRAM,
        std::vector<std::string>{"--pty", "--type", type, "--report-period", "100", "--log", m_log, "--image",
                                 m_image});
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

  // The modem and Zerovid started on it, connected.
  CMainFrame& Start(int port, const char* type) {
    m_modem = StartModem(port, type);
    m_app = std::make_unique<CZerovidApp>();
    EXPECT_TRUE(m_app->InitInstance());
    CMainFrame* frame = m_app->GetMainFrame();
    EXPECT_TRUE(frame != nullptr && frame->IsConnected()) << "not connected to COM" << port;
    return *frame;
  }
  void TearDown() override {
    if (!m_app) return;
    if (CMainFrame* frame = m_app->GetMainFrame()) frame->SendMessage(WM_CLOSE);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) ::DispatchMessage(&msg);
    m_app->ExitInstance();
    m_app.reset();
  }
  // The value part of a pane line ("name = value").
  static std::string Value(CMessageBar& pane, int category, int item) {
    HTREEITEM line = pane.GetItem(category, item);
    if (line == nullptr) return "<none>";
    const std::string text = static_cast<LPCSTR>(pane.GetTreeCtrl().GetItemText(line));
    const size_t at = text.find(" = ");
    return at == std::string::npos ? std::string() : text.substr(at + 3);
  }
  // Whether the log holds the line.
  bool Logged(const std::string& text) {
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  nv::test::TempDir m_tmp;
  std::string m_log = m_tmp / "modem.log";
  std::string m_image = m_tmp / "flashed.bin";
  std::unique_ptr<nv::test::ChildProcess> m_modem;
  std::unique_ptr<CZerovidApp> m_app;
};

// The S-record file of a small image: 48 bytes at 0x010000 in three
// records of 24-bit addresses.
std::vector<BYTE> WriteFirmware(const std::string& path) {
  std::vector<BYTE> image;
  std::ofstream out(path);
  out << "S00600004844521B\n";
  for (int r = 0; r < 3; ++r) {
    const int address = 0x010000 + 16 * r;
    int sum = 0x14 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    char line[64];
    std::snprintf(line, sizeof line, "S214%06X", address);
    out << line;
    for (int b = 0; b < 16; ++b) {
      const BYTE v = static_cast<BYTE>((r * 16 + b) * 7);
      image.push_back(v);
      sum += v;
      std::snprintf(line, sizeof line, "%02X", v);
      out << line;
    }
    std::snprintf(line, sizeof line, "%02X\n", (~sum) & 0xFF);
    out << line;
  }
  out << "S804010000FA\n";
  return image;
}

TEST_F(ProgramStack, AG3ModemIsReadAtStartUpAndItsReportsFillThePanesAndCharts) {
  CMainFrame& frame = Start(21, "3");
  ASSERT_TRUE(frame.IsConnected());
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
  TearDown();
  CWinApp probe("Zerovid");
  probe.SetRegistryKey("Norvale");
  EXPECT_EQ(probe.GetProfileInt("General", "Port", 0), 21u);
}

// The program itself: started with COMn on the command line, it connects
// to the modem, sends its start-up requests, and closes cleanly when told
// to stop, keeping the port it used.
TEST_F(ProgramStack, TheProgramConnectsAndClosesCleanlyKeepingItsPort) {
  m_modem = StartModem(25, "3");
  CWinApp probe("Zerovid");
  probe.SetRegistryKey("Norvale");
  probe.WriteProfileInt("General", "Port", 3);
  nv::test::ChildProcess program(ZEROVID_PROGRAM, {"COM25"});
  ASSERT_GT(program.Pid(), 0);
  const ULONGLONG end = GetTickCount64() + kLimitMs;
  while (RequestTypes(m_log).size() < 3 && GetTickCount64() < end) PumpMessagesUntil(20);
  EXPECT_EQ(RequestTypes(m_log), (std::vector<std::string>{"01", "80", "85"}));
  ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(probe.GetProfileInt("General", "Port", 0), 25u);
}

// A Tessel device gets neither start-up request.
TEST_F(ProgramStack, ATesselDeviceGetsNoStartUpRequests) {
  CMainFrame& frame = Start(22, "5");
  ASSERT_TRUE(frame.IsConnected());
  EXPECT_EQ(frame.GetDeviceState().m_nDeviceType, DeviceTypeTessel);
  EXPECT_EQ(RequestTypes(m_log), (std::vector<std::string>{"01"}));
}

// The PIB commands read the device's attributes into their panes and clear
// them; a message from Transfer Messages goes on the air.
TEST_F(ProgramStack, PibsAreReadAndClearedAndAMessageGoesOnTheAir) {
  CMainFrame& frame = Start(23, "3");
  ASSERT_TRUE(frame.IsConnected());
  frame.SendMessage(WM_COMMAND, ID_GET_PHY_PIBS);
  EXPECT_TRUE(PumpUntil([&] { return !Value(frame.m_wndPhyPibBar, 0, 4).empty(); }));
  frame.SendMessage(WM_COMMAND, ID_CLEAR_PHY_PIBS);
  frame.SendMessage(WM_COMMAND, ID_GET_MAC_PIBS);
  frame.SendMessage(WM_COMMAND, ID_CLEAR_MAC_PIBS);
  const std::vector<std::string> types = RequestTypes(m_log);
  for (const char* type : {"02", "0E", "03", "0F"})
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
  EXPECT_GT(frame.m_wndMacPibBar.GetCategoryCount(), 2);

  nv::test::ScriptedMessageBoxes boxes({IDYES});
  frame.SendMessage(WM_COMMAND, ID_SEND_MESSAGE);
  CSendMessageDlg& dlg = frame.m_dlgSendMessage;
  ASSERT_TRUE(dlg.IsWindowVisible());
  SetDlgItemText(dlg.m_hWnd, CSendMessageLogic::IDC_MESSAGE, "Hello, modem");
  SendMessage(GetDlgItem(dlg.m_hWnd, CSendMessageLogic::IDC_SEND), BM_CLICK, 0, 0);
  // "Hello, modem" in the packet the modem put on the air.
  EXPECT_TRUE(PumpUntil([&] { return Logged("48656C6C6F2C206D6F64656D"); }));
}

// Flash Firmware sends an S-record file; the progress bar advances and the
// modem's image is the file's.
TEST_F(ProgramStack, AFirmwareFileIsFlashedWithTheProgressAdvancing) {
  CMainFrame& frame = Start(24, "3");
  ASSERT_TRUE(frame.IsConnected());
  const std::string file = m_tmp / "fw.s19";
  const std::vector<BYTE> image = WriteFirmware(file);
  using F = CFirmwareFlashLogic;
  nv::test::ScriptedMessageBoxes boxes({}, IDYES);
  std::string status;
  std::vector<int> positions;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        SetDlgItemText(dlg, F::IDC_PATH, file.c_str());
        // The records' bytes, not their text.
        SendDlgItemMessage(dlg, F::IDC_TEXT, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(GetDlgItem(dlg, F::IDC_FLASH), BM_CLICK, 0, 0);
        PumpUntil([&] {
          const int pos = static_cast<int>(SendDlgItemMessage(dlg, F::IDC_PROGRESS, PBM_GETPOS, 0, 0));
          if (positions.empty() || positions.back() != pos) positions.push_back(pos);
          char text[128] = {};
          GetDlgItemText(dlg, F::IDC_STATUS, text, sizeof text);
          status = text;
          char button[32] = {};
          GetDlgItemText(dlg, F::IDC_FLASH, button, sizeof button);
          // Done once the dialog is back to "Flash".
          return (status == "Finished." || status.find("rror") != std::string::npos) &&
                 std::string(button) == "Flash";
        });
        SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
      },
      nv::test::DialogMatch::Template(F::IDD));
  frame.SendMessage(WM_COMMAND, ID_FLASH_FIRMWARE);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(status, "Finished.");
  EXPECT_GE(positions.size(), 2u);
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "box: " << box.text;
  ASSERT_TRUE(PumpUntil([&] { return std::ifstream(m_image).good(); })) << [&] {
    std::ifstream log(m_log);
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  }();
  std::ifstream in(m_image, std::ios::binary);
  const std::vector<BYTE> flashed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(flashed, image);
}

}  // namespace
