// Zerovid on a real X server against a fake G3 modem, as a user would see
// it: the panes fill and the charts draw, a pane toggled from the View menu,
// a message sent, a firmware file flashed while the progress bar moves. The
// window's image is saved for review.
#include <win/displaytest.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include "program_test_support.h"

NV_TEST_SANDBOX();

namespace {

using namespace program_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<nv::test::PrivateXServer>();
    if (!server->Ok()) return;
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegisterAll();
  }
  void TearDown() override {
    if (server->Ok()) CoUninitialize();
    server.reset();
  }
  static inline std::unique_ptr<nv::test::PrivateXServer> server;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

class ProgramGui : public ProgramStack {
 protected:
  void SetUp() override {
    if (!Environment::server->Ok()) GTEST_SKIP() << Environment::server->Why();
    ProgramStack::SetUp();
  }
};

TEST_F(ProgramGui, AUserSeesTheModemMessagesAndAFlash) {
  CMainFrame& frame = Start(31, "3");
  ASSERT_TRUE(frame.IsConnected());
  frame.MoveWindow(0, 0, 1200, 900);
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);

  // Link-quality reports every 100 ms: the status chart and both error-rate
  // charts take points.
  const CHostMessage setup = BuildControlSetup(kControlSetupLinkQualityReport, 100);
  frame.Write(std::span<const BYTE>(setup.GetData(), setup.GetSize()));
  EXPECT_TRUE(PumpUntil([&] {
    return view->GetReportsProcessed() >= 20 && frame.m_wndPerBar.GetSampleIndex() > 1 &&
           frame.m_wndBerBar.GetSampleIndex() > 1;
  }));
  EXPECT_FALSE(Value(frame.m_wndSystemInfoBar, 1, 3).empty());
  EXPECT_FALSE(Value(frame.m_wndStatisticsBar, 4, 0).empty());

  // The View menu's MAC PIB item shows the pane; PHY PIB shows too.
  frame.SendMessage(WM_COMMAND, ID_VIEW_MAC_PIB);
  EXPECT_TRUE(frame.IsPaneVisible(ID_VIEW_MAC_PIB));
  EXPECT_TRUE(frame.m_wndMacPibBar.IsWindowVisible());
  frame.SendMessage(WM_COMMAND, ID_GET_MAC_PIBS);

  // A message from Transfer Messages goes on the air.
  nv::test::ScriptedMessageBoxes boxes({}, IDYES);
  frame.SendMessage(WM_COMMAND, ID_SEND_MESSAGE);
  CSendMessageDlg& dlg = frame.m_dlgSendMessage;
  ASSERT_TRUE(dlg.IsWindowVisible());
  SetDlgItemText(dlg.m_hWnd, CSendMessageLogic::IDC_MESSAGE, "Hello from the screen");
  SendMessage(GetDlgItem(dlg.m_hWnd, CSendMessageLogic::IDC_SEND), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return Logged("48656C6C6F2066726F6D207468652073637265656E"); }));
  dlg.ShowWindow(SW_HIDE);

  // The firmware file flashed, the progress bar moving on the screen.
  const std::string file = m_tmp / "fw.s19";
  const std::vector<BYTE> image = WriteFirmware(file);
  const FlashRun run = FlashFile(frame, file);
  EXPECT_EQ(run.status, "Finished.");
  EXPECT_GE(run.positions.size(), 3u);
  ASSERT_TRUE(PumpUntil([&] { return std::ifstream(m_image).good(); }));
  EXPECT_EQ(ReadBytes(m_image), image);

  // A few more reports, then the picture.
  const DWORD seen = view->GetReportsProcessed();
  PumpUntil([&] { return view->GetReportsProcessed() >= seen + 5; });
  frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
  const std::string shot = std::string(ZEROVID_REVIEW_DIR) + "/zerovid.png";
  EXPECT_TRUE(nv::test::SaveWindowPng(frame.GetSafeHwnd(), shot.c_str())) << shot;
}

}  // namespace
