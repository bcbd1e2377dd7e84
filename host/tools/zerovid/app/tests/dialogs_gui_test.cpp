// Every Zerovid dialog opened and closed on a real X server, over the
// program's frame connected to fake modems (a G3 one for the G3 dialogs, a PRIME
// one for the MAC settings of the other device types).
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include "dialogs_stack_test_support.h"

NV_TEST_SANDBOX();

namespace {

using namespace dialogs_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<nv::test::PrivateXServer>();
    if (!server->Ok()) return;
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    NvRegisterControlClasses();
    RegisterServers();
  }
  void TearDown() override {
    if (server->Ok()) CoUninitialize();
    server.reset();
  }
  static inline std::unique_ptr<nv::test::PrivateXServer> server;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

class DialogGuiTest : public StackTest {
 protected:
  void SetUp() override {
    if (!Environment::server->Ok()) GTEST_SKIP() << Environment::server->Why();
    StackTest::SetUp();
  }
  // Runs the command; the dialog it opens is seen on the screen and closed.
  void OpenAndClose(UINT command, UINT idd, const char* caption) {
    SCOPED_TRACE(caption);
    std::string shown;
    bool visible = false;
    nv::test::DialogScript script(
        [&](HWND dlg) {
          char buf[128] = {};
          GetWindowText(dlg, buf, sizeof buf);
          shown = buf;
          visible = IsWindowVisible(dlg) != FALSE;
          // Let the server show it, then close it as the user would.
          frame->PumpMessagesUntil(50);
          Click(dlg, IDCANCEL);
        },
        nv::test::DialogMatch::Template(idd));
    frame->SendMessage(WM_COMMAND, command);
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(shown, caption);
    EXPECT_TRUE(visible);
  }
  void ShowAndClose(UINT command, CModelessDialog& dlg, const char* caption) {
    SCOPED_TRACE(caption);
    frame->SendMessage(WM_COMMAND, command);
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());
    char buf[128] = {};
    dlg.GetWindowText(buf, sizeof buf);
    EXPECT_STREQ(buf, caption);
    frame->PumpMessagesUntil(50);
    Click(dlg.m_hWnd, IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());
  }
};

TEST_F(DialogGuiTest, EveryDialogOpensAndClosesOverTheConnectedFrame) {
  frame->ShowWindow(SW_SHOW);
  nv::test::ScriptedMessageBoxes boxes;
  {
    Modem modem(21, {"--pty", "--type", "3"});
    Connect(modem, DeviceTypeG3);
    OpenAndClose(ID_SET_MAC_PIBS, 1173, "G3 MAC Settings");
    OpenAndClose(ID_SET_ADP_NIBS, 1174, "G3 ADP Settings");
    OpenAndClose(ID_SET_SYSTEM_CONFIG, 1172, "System Configuration");
    OpenAndClose(ID_PHY_PARAMETERS, 11, "G3 PHY Parameters");
    OpenAndClose(ID_FLASH_FIRMWARE, 186, "Firmware Flash");
    OpenAndClose(ID_MAC_COMMAND, 16, "MAC Command");
    ShowAndClose(ID_SEND_MESSAGE, frame->m_dlgSendMessage, "Transfer Messages");
    ShowAndClose(ID_SEND_FILE, frame->m_dlgSendFile, "Send file");
  }
  {
    Modem modem(22, {"--pty", "--type", "1"});
    Connect(modem, DeviceTypePrimeIec432);
    OpenAndClose(ID_SET_MAC_PIBS, 187, "MAC Settings");
  }
  // Nothing went wrong on the way (the replies that came while a dialog was
  // open asked nothing).
  EXPECT_EQ(boxes.Count(), 0u) << boxes.Boxes().front().text;
}

}  // namespace
