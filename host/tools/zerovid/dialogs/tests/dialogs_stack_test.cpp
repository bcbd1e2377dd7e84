// Zerovid's dialogs against the fake modem with real processes: the frame
// stand-in hosts QuibX on its template, QuibX's chain reaches the serial
// server, which opens a COM port mapped to the pseudo-terminal of a fake
// modem program. Every wait here is for a condition, with a generous limit.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/testsandbox.h>

#include <com.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameStandIn.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using nv::test::RunProgram;

constexpr DWORD kLimitMs = 20000;

std::string TextOf(HWND dlg, int id) {
  char buf[512] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

void Click(HWND dlg, int id) {
  SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

void Select(HWND dlg, int id, int index) {
  SendDlgItemMessage(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

int Selection(HWND dlg, int id) {
  return static_cast<int>(SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0));
}

bool Enabled(HWND dlg, int id) {
  return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

// The servers and the controls registered; no idle resets.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    NvRegisterControlClasses();
    HKEY k = nullptr;
    DWORD off = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(k);
    ASSERT_EQ(RunProgram({SERIAL_SERVER, "/RegServer"}), 0);
    ASSERT_EQ(RunProgram({MANAGER_SERVER, "-regserver"}), 0);
    ASSERT_EQ(RunProgram({REGSVR, "/s", QUIBX_MODULE}), 0);
    ASSERT_EQ(RunProgram({REGSVR, "/s", CHAIN_MODULE}), 0);
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// A fake modem program on a pseudo-terminal, mapped to COMn.
class Modem {
 public:
  Modem(int port, std::vector<std::string> args) : m_port(port), m_process(FAKEMODEM_PROGRAM, args) {
    const std::string line = m_process.Line();
    if (line.rfind("PTY ", 0) != 0) {
      ADD_FAILURE() << "fakemodem: " << line;
      return;
    }
    const std::string path = line.substr(4);
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    const std::string name = "COM" + std::to_string(port);
    RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                  static_cast<DWORD>(path.size() + 1));
    RegCloseKey(k);
  }
  int Port() const { return m_port; }

 private:
  int m_port;
  nv::test::ChildProcess m_process;
};

class DialogStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = std::make_unique<CFrameStandIn>();
    ASSERT_TRUE(frame->Create());
    ASSERT_NE(frame->QuibX().GetControlUnknown(), nullptr) << "QuibX is not on the host dialog";
  }
  void TearDown() override {
    if (frame) frame->ConnectPort(0);
    frame.reset();
  }

  // Pumps the frame's messages until done() or the limit.
  bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = kLimitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
      if (GetTickCount64() >= end) return false;
      frame->PumpMessagesUntil(10);
    }
    return true;
  }
  // Connects to the modem and waits for its system information.
  void Connect(const Modem& modem, WORD type) {
    frame->m_device.m_nDeviceType = DeviceTypeUnknown;
    ASSERT_EQ(frame->ConnectPort(modem.Port()), 1);
    EXPECT_EQ(frame->m_device.m_nPortNumber, modem.Port());
    ASSERT_TRUE(PumpUntil([&] { return frame->m_device.m_nDeviceType == type; }))
        << "no system information from COM" << modem.Port();
  }
  INT_PTR Run(CDialog& dlg, UINT idd, const std::function<void(HWND)>& script) {
    nv::test::DialogScript s(script, nv::test::DialogMatch::Template(idd));
    const INT_PTR r = frame->RunModal(dlg);
    EXPECT_EQ(s.Runs(), 1);
    return r;
  }
  static std::vector<std::string> Texts(nv::test::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<CFrameStandIn> frame;
};

// Connected to a G3 modem: the System Information pane fills; G3 MAC Apply
// reaches the modem, and a Refresh over unapplied edits shows what the
// device answered, once it answered; System Configuration Apply with a reset
// passes its read-back check.
TEST_F(DialogStackTest, G3ModemSettingsRoundTrip) {
  Modem modem(11, {"--pty", "--type", "3"});
  Connect(modem, DeviceTypeG3);
  CRecordingPane& info = frame->SystemInfo();
  EXPECT_EQ(info.Value(1, 3), "G3 - Point-to-Point mode");
  EXPECT_EQ(info.Value(3, 1), "4");  // MAC_Max_Conn

  nv::test::ScriptedMessageBoxes boxes({IDYES});
  using D = CG3MacSettingsLogic;
  bool filled = false, applied = false, refreshed = false;
  Run(frame->m_dlgG3MacSettings, D::IDD, [&](HWND dlg) {
    // The device's answer to the opening's request fills the form.
    filled = PumpUntil([&] { return TextOf(dlg, D::IDC_MAX_FRAME_RETRIES) == "5"; });
    SetDlgItemText(dlg, D::IDC_MAX_FRAME_RETRIES, "6");
    Click(dlg, D::IDC_APPLY);
    applied = !Enabled(dlg, D::IDC_APPLY);
    // An unapplied edit, then Refresh: the device's 6 replaces it, asked.
    SetDlgItemText(dlg, D::IDC_MAX_FRAME_RETRIES, "2");
    Click(dlg, D::IDC_REFRESH);
    refreshed = PumpUntil([&] { return TextOf(dlg, D::IDC_MAX_FRAME_RETRIES) == "6"; });
    Click(dlg, IDCANCEL);
  });
  EXPECT_TRUE(filled);
  EXPECT_TRUE(applied);
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(Texts(boxes),
            (std::vector<std::string>{"MAC Settings received from the device, do you want to update the form?"}));

  nv::test::ScriptedMessageBoxes resetBoxes({IDYES});
  using S = CSystemConfigLogic;
  bool shown = false;
  std::string maxConnAfter;
  Run(frame->m_dlgSystemConfig, S::IDD, [&](HWND dlg) {
    shown = PumpUntil([&] { return TextOf(dlg, S::IDC_DEVICE_TYPE) == "G3"; });
    SetDlgItemText(dlg, S::IDC_MAX_CONN, "3");
    Click(dlg, S::IDC_APPLY);
    maxConnAfter = TextOf(dlg, S::IDC_MAX_CONN);
    Click(dlg, IDCANCEL);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(maxConnAfter, "3");
  EXPECT_EQ(Texts(resetBoxes),
            (std::vector<std::string>{"Device must be reset for new settings to take affect, reset device now?"}));
  EXPECT_FALSE(frame->m_dlgSystemConfig.Logic().IsVerifyPending());
}

// A modem that keeps its old values fails the read-back check.
TEST_F(DialogStackTest, SystemConfigurationReadBackFailsAgainstAModemThatKeepsItsValues) {
  Modem modem(12, {"--pty", "--type", "1", "--keep-config"});
  Connect(modem, DeviceTypePrimeIec432);
  nv::test::ScriptedMessageBoxes boxes({IDNO});
  using S = CSystemConfigLogic;
  std::string maxConnAfter;
  Run(frame->m_dlgSystemConfig, S::IDD, [&](HWND dlg) {
    PumpUntil([&] { return TextOf(dlg, S::IDC_DEVICE_TYPE) == "PRIME IEC432-LLC Convergence"; });
    SetDlgItemText(dlg, S::IDC_MAX_CONN, "3");
    Click(dlg, S::IDC_APPLY);
    maxConnAfter = TextOf(dlg, S::IDC_MAX_CONN);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(Texts(boxes), (std::vector<std::string>{
                              "Device must be reset for new settings to take affect, reset device now?",
                              "Error!  Values refreshed from the device do not match values written to the device!"}));
  // The form shows what the device holds.
  EXPECT_EQ(maxConnAfter, "4");
}

// The PHY dialog reads each device type's parameters, writes a new level,
// and a Refresh over an unapplied edit brings the device's level back.
TEST_F(DialogStackTest, PhyParametersReadAndWriteEachDeviceType) {
  struct Case {
    WORD type;
    int port;
    int level;
  };
  const Case cases[] = {{1, 13, 5}, {3, 14, 20}, {4, 15, 6}, {5, 16, 3}};
  using P = CPhyParamsLogic;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Modem modem(c.port, {"--pty", "--type", std::to_string(c.type)});
    Connect(modem, c.type);
    nv::test::ScriptedMessageBoxes boxes({IDYES});
    bool read = false, written = false;
    Run(frame->m_dlgPhyParams, P::IDD, [&](HWND dlg) {
      read = PumpUntil([&] { return TextOf(dlg, P::IDC_AGC_MAX) == "21"; });
      Select(dlg, P::IDC_LEVEL, c.level);
      Click(dlg, P::IDC_APPLY);
      Select(dlg, P::IDC_LEVEL, 0);
      Click(dlg, P::IDC_REFRESH);
      written = PumpUntil([&] { return Selection(dlg, P::IDC_LEVEL) == c.level && !Enabled(dlg, P::IDC_APPLY); });
      Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(read);
    EXPECT_TRUE(written);
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{"PHY Parameters received from the device, do you want to update the form?"}));
  }
}

// A text message from Transfer Messages reaches the modem, which sends it
// back as a peer that repeats everything would.
TEST_F(DialogStackTest, TextMessageReachesTheModem) {
  Modem modem(17, {"--pty", "--type", "1", "--echo"});
  Connect(modem, DeviceTypePrimeIec432);
  frame->OnCommand(ID_SEND_MESSAGE);
  CSendMessageDlg& dlg = frame->m_dlgSendMessage;
  ASSERT_TRUE(dlg.IsWindowVisible());
  SetDlgItemText(dlg.m_hWnd, CSendMessageLogic::IDC_MESSAGE, "Hello, modem");
  Click(dlg.m_hWnd, CSendMessageLogic::IDC_SEND);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(dlg.m_hWnd, CSendMessageLogic::IDC_RECEIVED) == "Hello, modem"; }));
}

}  // namespace
