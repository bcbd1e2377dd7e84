// Zerovid's dialogs against the fake modem with real processes: the
// program's frame hosts QuibX on its template, QuibX's chain reaches the serial
// server, which opens a COM port mapped to the pseudo-terminal of a fake
// modem program. Every wait here is for a condition, with a generous limit.
#include <win/testsandbox.h>

#include "dialogs_stack_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using namespace dialogs_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    NvRegisterControlClasses();
    RegisterServers();
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

class DialogStackTest : public StackTest {};

// Connected to a G3 modem: the System Information pane fills; G3 MAC Apply
// reaches the modem, and a Refresh over unapplied edits shows what the
// device answered, once it answered; System Configuration Apply with a reset
// passes its read-back check.
TEST_F(DialogStackTest, G3ModemSettingsRoundTrip) {
  Modem modem(11, {"--pty", "--type", "3"});
  Connect(modem, DeviceTypeG3);
  EXPECT_EQ(program_test::PaneValue(frame->PaneBar(FramePane::SystemInfo), 1, 3), "G3 - Point-to-Point mode");
  EXPECT_EQ(program_test::PaneValue(frame->PaneBar(FramePane::SystemInfo), 3, 1), "4");  // MAC_Max_Conn

  nv::test::ScriptedMessageBoxes boxes({IDYES});
  using D = CG3MacSettingsLogic;
  bool filled = false, applied = false, refreshed = false;
  Run(FrameDialog::G3MacSettings, D::IDD, [&](HWND dlg) {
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
  Run(FrameDialog::SystemConfig, S::IDD, [&](HWND dlg) {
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
  Run(FrameDialog::SystemConfig, S::IDD, [&](HWND dlg) {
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
  const Case cases[] = {{1, 13, 5}, {2, 18, 4}, {3, 14, 20}, {4, 15, 6}, {5, 16, 3}};
  using P = CPhyParamsLogic;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Modem modem(c.port, {"--pty", "--type", std::to_string(c.type)});
    Connect(modem, c.type);
    nv::test::ScriptedMessageBoxes boxes({IDYES});
    bool read = false, written = false;
    Run(FrameDialog::PhyParams, P::IDD, [&](HWND dlg) {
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
  frame->SendMessage(WM_COMMAND, ID_SEND_MESSAGE);
  CSendMessageDlg& dlg = frame->m_dlgSendMessage;
  ASSERT_TRUE(dlg.IsWindowVisible());
  SetDlgItemText(dlg.m_hWnd, CSendMessageLogic::IDC_MESSAGE, "Hello, modem");
  Click(dlg.m_hWnd, CSendMessageLogic::IDC_SEND);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(dlg.m_hWnd, CSendMessageLogic::IDC_RECEIVED) == "Hello, modem"; }));
}

}  // namespace
