// Zerovid end to end with real processes: the application runs in the test
// (headless), its packet control reaches the serial server, which opens a
// COM port mapped to a fake modem program's pseudo-terminal. Every wait is
// for a condition, with a generous limit.
#include <win/testsandbox.h>

#include <unistd.h>
#include <win/session.h>
#include <win/waittest.h>

#include <algorithm>
#include <sstream>

#include <ControlIds.h>

#include <functional>

#include "kitfoundationneeds.h"
#include "kitkeyboardlink.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarlinks.h"
#include "kitworkspacelink.h"
#include "program_test_support.h"
#include "sabrel/converter.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using namespace program_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegisterAll();
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// The panes and legends set up for a G3 device: the System Information
// pane shows it, the Statistics pane has the three G3 modulations, and the
// error-rate charts name their channels after those modulations.
void ExpectSetUpForG3(CMainFrame& frame) {
  EXPECT_FALSE(std::string(frame.PaneBar(FramePane::SystemInfo).GetTreeCtrl().GetItemText(
                               frame.PaneBar(FramePane::SystemInfo).GetItem(1, 3)))
                   .empty());
  EXPECT_NE(frame.PaneBar(FramePane::Statistics).GetItem(5, 3), nullptr);
  EXPECT_EQ(frame.PaneBar(FramePane::Statistics).GetItem(5, 4), nullptr);
  EXPECT_NE(frame.PaneBar(FramePane::Statistics).GetItem(6, 3), nullptr);
  for (CChartBar* bar : {&frame.ChartPane(FrameChartBar::Per), &frame.ChartPane(FrameChartBar::Ber)}) {
    EXPECT_EQ(std::string(bar->GetChart()->GetSeries(0).m_strName), "ROBO");
    EXPECT_EQ(std::string(bar->GetChart()->GetSeries(2).m_strName), "QPSK");
  }
}

TEST_F(ProgramStack, AG3ModemIsReadAtStartUpAndItsReportsFillThePanesAndCharts) {
  CMainFrame& frame = Start(21, "3");
  ASSERT_TRUE(frame.IsConnected());
  EXPECT_EQ(frame.GetDeviceState().m_nDeviceType, DeviceTypeG3);
  ExpectSetUpForG3(frame);

  // The start-up tells the device the report set-up Control Setup shows:
  // link-quality reports every 3 units of the period (300 ms from this
  // modem). They arrive without anyone opening the dialog and go to the
  // charts.
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  const ControlSetupValues& shown = frame.GetDeviceState().m_controlSetup;
  EXPECT_TRUE(shown.m_bLinkQualityReport);
  EXPECT_EQ(shown.m_nReportOutputPeriod, 3u);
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

// A system information reply that comes after the start-up's wait (a
// slow device or line; here the modem holds it until the next request)
// still sets the panes and legends up for the device's type, and the
// reports that follow go to the charts.
TEST_F(ProgramStack, ASystemInformationReplyAfterTheStartUpWaitSetsThePanesUp) {
  CMainFrame& frame = Start(26, "3", {"--late-system-info"});
  ASSERT_TRUE(frame.IsConnected());
  EXPECT_EQ(frame.GetDeviceState().m_nDeviceType, DeviceTypeG3);
  ExpectSetUpForG3(frame);

  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  const CHostMessage setup = BuildControlSetup(kControlSetupLinkQualityReport, 1);
  frame.Write(std::span<const BYTE>(setup.GetData(), setup.GetSize()));
  EXPECT_TRUE(PumpUntil([&] { return view->GetReportsProcessed() >= 3; }));
  EXPECT_GT(view->GetStatusChart().GetSampleIndex(), 0);

  // The start-up went on without the device type: both start-up requests.
  EXPECT_TRUE(PumpUntil([&] { return RequestTypes(m_log).size() >= 3; }));
  const std::vector<std::string> types = RequestTypes(m_log);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 3), (std::vector<std::string>{"01", "80", "85"}));
}

// A port chosen in the toolbar's selector goes from the drop-down list
// through the toolbar and the frame to the view, which connects to the
// item's port; the selector then shows the port actually connected.
TEST_F(ProgramStack, ChoosingInThePortSelectorDisconnectsAndConnectsAgain) {
  // A box the program shows on the way (a failed connect) is answered and
  // reported, instead of waiting for a user who is not there.
  nv::test::ScriptedMessageBoxes boxes;
  CMainFrame& frame = Start(23, "3");
  ASSERT_TRUE(frame.IsConnected());
  CKitToolbarComboBoxButton* ports = frame.GetPortComboBox();
  ASSERT_NE(ports, nullptr);
  CComboBox* list = ports->GetComboWindow();
  ASSERT_TRUE(list != nullptr && list->GetSafeHwnd());
  EXPECT_EQ(ports->GetItemData(), 23u);
  const int com23 = list->GetCurSel();

  // As the list tells its toolbar when the user picks an item.
  const auto choose = [&](int index) {
    list->SetCurSel(index);
    frame.m_wndStdToolBar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PORT_SELECTOR, CBN_SELENDOK),
                                      reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
  };
  choose(0);
  EXPECT_TRUE(PumpUntil([&] { return !frame.IsConnected(); }));
  EXPECT_EQ(frame.GetPort(), 0);
  EXPECT_EQ(list->GetCurSel(), 0);

  const auto setUps = [&] {
    const std::vector<std::string> types = RequestTypes(m_log);
    return std::count(types.begin(), types.end(), "80");
  };
  const auto before = setUps();
  choose(com23);
  EXPECT_TRUE(PumpUntil([&] { return frame.IsConnected(); }));
  EXPECT_EQ(frame.GetPort(), 23);
  EXPECT_EQ(list->GetCurSel(), com23);
  // The device on the port chosen hears the report set-up Control Setup
  // shows, as at start-up.
  EXPECT_TRUE(PumpUntil([&] { return setUps() > before; }));
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "box: " << box.text;
}

// The index of the port selector's item for a port; -1 without one.
int ItemOf(CKitToolbarComboBoxButton& ports, int port) {
  for (int i = 0; i < ports.GetItemCount(); ++i)
    if (ports.GetItemData(i) == static_cast<DWORD_PTR>(port)) return i;
  return -1;
}

// A port picked in the toolbar's selector, as the list tells its toolbar
// when the user picks an item (the same item again too).
void Choose(CMainFrame& frame, int index) {
  CKitToolbarComboBoxButton* ports = frame.GetPortComboBox();
  ASSERT_NE(ports, nullptr);
  CComboBox* list = ports->GetComboWindow();
  ASSERT_TRUE(list != nullptr && list->GetSafeHwnd());
  list->SetCurSel(index);
  frame.m_wndStdToolBar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PORT_SELECTOR, CBN_SELENDOK),
                                    reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
}

// The fake modem ends while Zerovid runs, and its terminal goes, as an
// unplugged adapter's device does: within seconds the port shows as lost,
// by its name and with the reason, in a box and in the status bar, and the
// commands find no port. Picked while nothing is there, the port says that
// it cannot be opened and why. Once a modem is back on the same port,
// picking it connects it again, and the new modem is asked what it is.
TEST_F(ProgramStack, AVanishedModemShowsAsALostPortThatConnectsAgainWhenPicked) {
  nv::test::ScriptedMessageBoxes boxes;
  const std::string link = m_tmp / "com29";
  const auto modemOn = [&](const std::string& log) {
    auto modem = std::make_unique<nv::test::ChildProcess>(
        FAKEMODEM_PROGRAM, std::vector<std::string>{"--pty", "--type", "3", "--log", log});
    const std::string line = modem->Line();
    EXPECT_EQ(line.rfind("PTY ", 0), 0u) << line;
    ::unlink(link.c_str());
    EXPECT_EQ(::symlink(line.substr(4).c_str(), link.c_str()), 0);
    return modem;
  };
  m_modem = modemOn(m_log);
  ASSERT_TRUE(dravel_test::MapComPort(29, link));
  {
    CWinApp probe("Zerovid");
    probe.SetRegistryKey("Norvale");
    probe.WriteProfileInt("General", "Port", 29);
  }
  m_run = std::make_unique<ProgramRun>();
  ASSERT_TRUE(m_run->Started());
  CMainFrame& frame = m_run->Frame();
  ASSERT_TRUE(frame.IsConnected()) << WhyNotConnected(&frame);
  ASSERT_TRUE(PumpUntil([&] { return frame.PortConnection().GetState() == PortState::Connected; }));
  const auto status = [&] { return std::string(static_cast<LPCSTR>(frame.m_wndStatusBar.GetPaneText(0))); };

  m_modem.reset();
  ::unlink(link.c_str());
  ASSERT_TRUE(PumpUntil([&] { return frame.PortConnection().GetState() == PortState::Lost; }));
  EXPECT_FALSE(frame.IsConnected());
  EXPECT_EQ(frame.GetPort(), 29) << "the port chosen stays the frame's";
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Port Connection Failed\n\nCOM29 is lost: its device is gone (an I/O error on the line).\n"
            "Pick COM29 again once the device is back, or pick another port.");
  EXPECT_EQ(status(), "COM29 is lost: its device is gone. Pick it again once the device is back.");
  frame.SendMessage(WM_COMMAND, ID_GET_SYSTEM_INFO);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "Port is not connected");

  CKitToolbarComboBoxButton* ports = frame.GetPortComboBox();
  ASSERT_NE(ports, nullptr);
  const int com29 = ItemOf(*ports, 29);
  ASSERT_GT(com29, 0);
  Choose(frame, com29);
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 3; }));
  EXPECT_EQ(boxes.Boxes()[2].text, "Port Connection Failed\n\nCOM29: there is no such port: no device is "
                                   "attached to it.");
  EXPECT_EQ(frame.PortConnection().GetState(), PortState::Failed);
  EXPECT_NE(status().find("COM29: Port Connection Failed"), std::string::npos) << status();

  const std::string again = m_tmp / "again.log";
  m_modem = modemOn(again);
  Choose(frame, com29);
  ASSERT_TRUE(PumpUntil([&] { return frame.IsConnected(); }));
  EXPECT_EQ(frame.GetPort(), 29);
  EXPECT_TRUE(PumpUntil([&] { return !RequestTypes(again).empty() && RequestTypes(again)[0] == "01"; }));
  EXPECT_TRUE(PumpUntil([&] { return frame.PortConnection().GetState() == PortState::Connected; }));
  EXPECT_TRUE(PumpUntil([&] { return status() == "Ready"; })) << status();
  EXPECT_EQ(boxes.Count(), 3u);
}

// The modem on one port ends, and another port is connected before Zerovid
// has heard of it: the serial server's word that the old line is gone comes
// in while the control leaves that line for the new one. It is the old
// line's: the new port stays connected, and nothing says it is lost.
TEST_F(ProgramStack, ALineGoneWhileAnotherPortIsTakenLeavesTheNewPortConnected) {
  nv::test::ScriptedMessageBoxes boxes;
  CMainFrame& frame = Start(19, "3");
  ASSERT_TRUE(frame.IsConnected());
  const std::string otherLog = m_tmp / "modem20.log";
  auto other = std::make_unique<nv::test::ChildProcess>(
      FAKEMODEM_PROGRAM, std::vector<std::string>{"--pty", "--type", "3", "--log", otherLog});
  const std::string line = other->Line();
  ASSERT_EQ(line.rfind("PTY ", 0), 0u) << line;
  ASSERT_TRUE(dravel_test::MapComPort(20, line.substr(4)));

  // The modem on COM19 ends; the server has told the control's line, and
  // the frame has handled nothing since.
  m_modem.reset();
  const std::string serverLog = nv::SessionSubdirectoryPath("log") + "/kqserialport.log";
  const auto serverSaid = [&] {
    std::ifstream in(serverLog);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(nv::test::WaitUntil(
      [&] { return serverSaid().find("COM19: the device is gone") != std::string::npos; }))
      << serverSaid();
  EXPECT_EQ(frame.ConnectPort(20), 1);
  ASSERT_TRUE(PumpUntil([&] { return frame.PortConnection().GetState() == PortState::Connected; }))
      << static_cast<int>(frame.PortConnection().GetState());
  EXPECT_TRUE(PumpUntil([&] { return !RequestTypes(otherLog).empty(); }));
  // Whatever the old line said has been handled once the device answers
  // a request made after the connection.
  const LRESULT handled = frame.AnswerProgramState(ProgramField::kRepliesHandled);
  frame.SendMessage(WM_COMMAND, ID_GET_SYSTEM_INFO);
  ASSERT_TRUE(PumpUntil([&] { return frame.AnswerProgramState(ProgramField::kRepliesHandled) > handled; }));
  EXPECT_TRUE(frame.IsConnected());
  EXPECT_EQ(frame.GetPort(), 20);
  EXPECT_EQ(frame.PortConnection().GetState(), PortState::Connected);
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "box: " << box.text;
}

// One bit of the system information reply spoilt on the line (its device
// type byte: a G3 device would read as PRIME IP) makes its CRC words wrong:
// the reply is dropped and counted where the line's health shows, and the
// system information is asked for again. The device shows as what it is.
TEST_F(ProgramStack, ASystemInformationReplySpoiltOnTheLineIsDroppedAndAskedAgain) {
  CMainFrame& frame = Start(27, "3", {"--flip", "01:30:0"});
  ASSERT_TRUE(frame.IsConnected());
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame.GetDeviceState().m_nDeviceType, DeviceTypeG3);
  EXPECT_EQ(view->GetBadCrcReplies(), 1u);
  EXPECT_EQ(Value(frame.PaneBar(FramePane::SystemInfo), 1, 3).rfind("G3", 0), 0u) << Value(frame.PaneBar(FramePane::SystemInfo), 1, 3);
  EXPECT_EQ(Value(frame.PaneBar(FramePane::Statistics), 1, 6), "1");
  const std::vector<std::string> types = RequestTypes(m_log);
  EXPECT_GE(std::count(types.begin(), types.end(), "01"), 2);
  ExpectSetUpForG3(frame);
}

// A device that floods Zerovid with one error reply (twenty SET_MAC_PIB
// errors a second): the person sees one box for it and a count in the
// status bar, and everything else the device sends goes on being handled.
TEST_F(ProgramStack, AFloodOfOneErrorReplyIsOneBoxWhileTheReportsGoOn) {
  nv::test::ScriptedMessageBoxes boxes;
  CMainFrame& frame = Start(28, "3", {"--repeat", "0D000600000000000100:50:60"});
  ASSERT_TRUE(frame.IsConnected());
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return frame.DeviceErrors().GetRepeats() >= 59; }));
  EXPECT_TRUE(PumpUntil([&] { return view->GetReportsProcessed() >= 3; }));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error 0x0001 setting MAC PIB.");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(frame.DeviceErrors().GetStatusText(), "Error 0x0001 setting MAC PIB. (came again 59 times)");
}

// The same with Transfer Messages open: a device that answers it again and
// again with a send error (a G3 confirmation with status 0x10, fifty a
// second) gets one box and a count, and the device's reports go on being
// handled meanwhile.
TEST_F(ProgramStack, AFloodOfSendErrorsToTransferMessagesIsOneBoxWhileTheReportsGoOn) {
  nv::test::ScriptedMessageBoxes boxes;
  CMainFrame& frame = Start(36, "3", {"--repeat", "000008000000000000001000:20:500"});
  ASSERT_TRUE(frame.IsConnected());
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  frame.SendMessage(WM_COMMAND, ID_SEND_MESSAGE);
  ASSERT_TRUE(frame.m_dlgSendMessage.IsWindowVisible());
  const DWORD reports = view->GetReportsProcessed();
  ASSERT_TRUE(PumpUntil([&] { return frame.DeviceErrors().GetRepeats() >= 50 || boxes.Count() > 1; }));
  EXPECT_TRUE(PumpUntil([&] { return view->GetReportsProcessed() >= reports + 3; }));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Packet Send returned error 0x10.");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(frame.DeviceErrors().GetStatusText().rfind("Packet Send returned error 0x10. (came again ", 0), 0u)
      << frame.DeviceErrors().GetStatusText();
  // The texts' confirmations are no file transfer's: Send File, hidden and
  // idle, left the transfer pane's last error alone.
  CMessageBar& transfer = frame.PaneBar(FramePane::TransferInfo);
  const HTREEITEM lastError = transfer.GetItem(0, 7);
  ASSERT_NE(lastError, nullptr);
  const CString line = transfer.GetTreeCtrl().GetItemText(lastError);
  EXPECT_EQ(std::string(line).find("Packet Send"), std::string::npos) << std::string(line);
}

// Every seam Zerovid's behaviour goes through is filled by Zerovid's own
// wiring, as it starts: the control's two events reach the host dialog
// (packets to the view, a line gone to the frame), the port connection finds
// the selector and hears the device's replies, the view's errors go to the
// frame's boxes one at a time, a port that cannot be reached is explained,
// and the framework's links (workspace, keyboard and context-menu managers,
// command usage counter) are the application's. A seam left empty fails
// here by name.
TEST_F(ProgramStack, EverySeamTheProgramNeedsIsFilledByItsOwnWiring) {
  ChooseNoPort();
  m_run = std::make_unique<ProgramRun>();
  ASSERT_TRUE(m_run->Started());
  CMainFrame& frame = m_run->Frame();
  CDravelXWrapper& host = frame.QuibXHost();
  // Whether the host dialog takes the control's event (dispatch id) with
  // one text argument, as the control raises it.
  const auto takes = [&](DISPID dispid, VARIANT* args, UINT count) {
    DISPPARAMS params{args, nullptr, count, 0};
    AFX_EVENT event{};
    event.m_eventKind = AFX_EVENT::event;
    event.m_dispid = dispid;
    event.m_pDispParams = &params;
    UINT argError = 0;
    event.m_puArgError = &argError;
    return host.OnCmdMsg(CDravelXWrapper::IDC_QUIBX, CN_EVENT, &event, nullptr) != FALSE;
  };
  const struct Seam {
    const char* what;
    std::function<bool()> filled;
  } seams[] = {
      {"the control's packets reach the view", [&] { return host.m_pView == frame.GetMainView() && host.m_pView; }},
      {"the control's OnPacket event is taken",
       [&] {
         VARIANT args[4];
         for (VARIANT& a : args) VariantInit(&a);
         args[3].vt = args[2].vt = args[1].vt = VT_I2;
         args[3].iVal = 0x95;  // a type nobody handles
         return takes(QUIBX_EVENTID_ONPACKET, args, 4);
       }},
      {"the control's OnConnectChanged event is taken",
       [&] {
         VARIANT text;
         text.vt = VT_BSTR;
         text.bstrVal = SysAllocString(u"ErrOverrun ");
         const bool taken = takes(QUIBX_EVENTID_ONCONNECTCHANGED, &text, 1);
         VariantClear(&text);
         return taken;
       }},
      {"the port connection finds the port selector", [&] { return frame.GetPortComboBox() != nullptr; }},
      {"the port connection hears the device's replies",
       [&] { return frame.ReplyReaders().Contains(&frame.PortConnection()); }},
      {"a port that cannot be reached is explained", [&] { return !frame.ExplainPortFailure(49).empty(); }},
      {"the view's errors wait for the frame's one box at a time",
       [&] {
         IMainFrame& model = frame;
         model.ReportDeviceError("Error 0x0001 setting MAC PIB.", MB_ICONWARNING);
         return frame.DeviceErrors().HasWaiting();
       }},
      {"the workspace is the application's", [&] { return CKitWorkspaceLink::Get() == &m_run->App(); }},
      {"the keyboard manager is the application's", [&] { return CKitKeyboardLink::Get() != nullptr; }},
      {"the context-menu manager is the application's",
       [&] {
         return KitGetFoundationNeeds().contextMenuManager != nullptr &&
                KitGetFoundationNeeds().contextMenuManager() != nullptr;
       }},
  };
  for (const Seam& seam : seams) EXPECT_TRUE(seam.filled()) << seam.what;
  nv::test::ScriptedMessageBoxes boxes;
  PumpUntil([&] { return !frame.DeviceErrors().HasWaiting(); });
}

// The program itself: started with COMn on the command line, it connects
// to the modem, sends its start-up requests, and closes cleanly when its
// window is told to close, keeping the port it used.
TEST_F(ProgramStack, TheProgramConnectsAndClosesCleanlyKeepingItsPort) {
  m_modem = StartModem(25, "3");
  CWinApp probe("Zerovid");
  probe.SetRegistryKey("Norvale");
  probe.WriteProfileInt("General", "Port", 3);
  nv::test::ChildProcess program(ZEROVID_PROGRAM, {"COM25"});
  ASSERT_GT(program.Pid(), 0);
  // The program's window of that title, found in the session by its title
  // and process; null while it has none.
  auto programWindow = [&](const char* title) -> HWND {
    for (HWND h = ::FindWindowEx(nullptr, nullptr, nullptr, title); h != nullptr;
         h = ::FindWindowEx(nullptr, h, nullptr, title)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(h, &pid);
      if (pid == static_cast<DWORD>(program.Pid())) return h;
    }
    return nullptr;
  };
  const ULONGLONG end = GetTickCount64() + kLimitMs;
  while (RequestTypes(m_log).size() < 3 && GetTickCount64() < end) PumpMessagesUntil(20);
  // Whether its window came up and what port it was given, to tell a start
  // that never reached the port from one that never got going.
  EXPECT_EQ(RequestTypes(m_log), (std::vector<std::string>{"01", "80", "85"}))
      << "its main window " << (programWindow("Zerovid v1.0.0.0") != nullptr ? "is up" : "is not up")
      << "; the stored port: " << probe.GetProfileInt("General", "Port", 0);
  // Its main window closes on a WM_CLOSE from here as on its close box.
  HWND main = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (main = programWindow("Zerovid v1.0.0.0")) != nullptr; }));
  ASSERT_TRUE(::PostMessage(main, WM_CLOSE, 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(main); }));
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
  EXPECT_TRUE(PumpUntil([&] { return !Value(frame.PaneBar(FramePane::PhyPib), 0, 4).empty(); }));
  frame.SendMessage(WM_COMMAND, ID_CLEAR_PHY_PIBS);
  frame.SendMessage(WM_COMMAND, ID_GET_MAC_PIBS);
  frame.SendMessage(WM_COMMAND, ID_CLEAR_MAC_PIBS);
  // The modem logs a request once it has read it off the line, which on a
  // busy machine can be after the command has returned.
  for (const char* type : {"02", "0E", "03", "0F"}) {
    EXPECT_TRUE(PumpUntil([&] {
      const std::vector<std::string> types = RequestTypes(m_log);
      return std::find(types.begin(), types.end(), type) != types.end();
    })) << type;
  }
  EXPECT_GT(frame.PaneBar(FramePane::MacPib).GetCategoryCount(), 2);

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
  nv::test::ScriptedMessageBoxes boxes({}, IDYES);
  const FlashRun run = FlashFile(frame, file);
  EXPECT_EQ(run.runs, 1);
  EXPECT_EQ(run.status, "Finished.");
  EXPECT_GE(run.positions.size(), 2u);
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "box: " << box.text;
  ASSERT_TRUE(PumpUntil([&] { return std::ifstream(m_image).good(); }));
  EXPECT_EQ(ReadBytes(m_image), image);
}

// A firmware file as a linker writes one: S2 records of 32 bytes whose
// addresses count 16-bit words, in sections with holes between them, among
// records of other kinds (an S1 and an S3 record that binary flashing and
// Sabrel both pass over).
std::string WordAddressedFirmware(unsigned seed, std::initializer_list<std::pair<unsigned, int>> sections) {
  std::string text = "S00600004844521B\n";
  auto line = [&text](int type, unsigned address, int addressBytes, const std::vector<BYTE>& data) {
    std::vector<BYTE> body{static_cast<BYTE>(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) body.push_back(static_cast<BYTE>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (BYTE b : body) sum += b;
    body.push_back(static_cast<BYTE>(~sum));
    char hex[4];
    text += "S" + std::to_string(type);
    for (BYTE b : body) {
      std::snprintf(hex, sizeof hex, "%02X", b);
      text += hex;
    }
    text += "\n";
  };
  for (const auto& [start, records] : sections) {
    for (int r = 0; r < records; ++r) {
      std::vector<BYTE> data(32);
      for (BYTE& b : data) b = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
      line(2, start + 16 * static_cast<unsigned>(r), 3, data);
    }
  }
  line(1, 0x0100, 2, {1, 2, 3, 4});
  line(3, 0x01000000, 4, {5, 6, 7, 8});
  return text + "S804000000FB\n";
}

// Sabrel's conversion of the file, as a flat image: each section's bytes at
// twice its word address from the first one's, a hole between sections
// erased (0xFF).
std::vector<BYTE> SabrelImage(const std::string& firmware) {
  std::ostringstream messages;
  sabrel::SbinConverter converter(messages);
  std::istringstream lines(firmware);
  std::string reason;
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(converter.AddLine(line, reason)) << reason;
  EXPECT_TRUE(converter.Finish(reason)) << reason;
  const std::vector<uint8_t> sbin = converter.SbinFile();
  auto le = [&sbin](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | sbin.at(at + static_cast<size_t>(i));
    return v;
  };
  std::vector<BYTE> image;
  uint32_t first = 0;
  size_t at = 2;
  for (uint32_t s = 0; s < le(0, 2); ++s) {
    const uint32_t start = le(at + 2, 4), length = le(at + 6, 4);
    at += 14;
    if (s == 0) first = start;
    image.resize(2 * static_cast<size_t>(start - first), 0xFF);
    image.insert(image.end(), sbin.begin() + static_cast<std::ptrdiff_t>(at),
                 sbin.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  EXPECT_EQ(at, sbin.size());
  return image;
}

// The modem builds the image Sabrel makes of the same file, byte for byte,
// and writes it anew at the end of every flash.
TEST_F(ProgramStack, EveryFlashLeavesTheImageSabrelMakesOfTheFile) {
  CMainFrame& frame = Start(25, "3");
  ASSERT_TRUE(frame.IsConnected());
  nv::test::ScriptedMessageBoxes boxes({}, IDYES);
  const std::string files[] = {WordAddressedFirmware(1, {{0x300000, 40}, {0x310000, 24}}),
                               WordAddressedFirmware(2, {{0x308000, 30}, {0x308200, 10}, {0x320000, 4}})};
  for (const std::string& firmware : files) {
    const std::string file = m_tmp / "fw.s19";
    std::ofstream(file) << firmware;
    const std::vector<BYTE> expected = SabrelImage(firmware);
    ASSERT_GT(expected.size(), 2u * 0x10000u) << "the sections' hole is in the image";
    const FlashRun run = FlashFile(frame, file);
    EXPECT_EQ(run.status, "Finished.");
    EXPECT_TRUE(PumpUntil([&] { return ReadBytes(m_image) == expected; }));
    const std::vector<BYTE> flashed = ReadBytes(m_image);
    ASSERT_EQ(flashed.size(), expected.size());
    EXPECT_TRUE(flashed == expected) << "the flashed image differs from Sabrel's";
  }
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "box: " << box.text;
}

}  // namespace
