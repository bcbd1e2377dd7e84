// The frame's commands over device type and connection: what each opens,
// asks or sends, and how each shows in menus and toolbars.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/FrameCommands.h"
#include "doubles/RecordingFrame.h"

namespace {

// Stands in for the serial link. Each Write becomes one entry of its own, copied because a span
// does not own its bytes, so tests can count writes as well as read them.
class CRecordingLink : public IDeviceLink {
 public:
  bool IsConnected() override { return m_bConnected; }
  void Write(std::span<const BYTE> bytes) override { m_writes.emplace_back(bytes.begin(), bytes.end()); }
  bool m_bConnected = true;
  std::vector<std::vector<BYTE>> m_writes;
};

// The frame's commands over recording windows: what they asked of the
// windows, as short texts.
class CCommandsUnderTest : public CFrameCommands {
 public:
  // Keeps references only, so the frame, link, requests and settings must outlive it.
  CCommandsUnderTest(CRecordingFrame& frame, CRecordingLink& link, CDeviceRequests& requests,
                     ZerovidSettings& settings)
      : m_frame(frame), m_link(link), m_requests(requests), m_settings(settings) {}

  // Returns at once with the answer the test chose, so a modal dialog leaves just a log line with
  // its enum number.
  INT_PTR RunDialog(FrameDialog d) override {
    m_log.push_back("run " + std::to_string(static_cast<int>(d)));
    return m_nAnswer;
  }
  INT_PTR RunControlSetup(ControlSetupValues& v, int nRunMode) override {
    m_log.push_back("control setup mode " + std::to_string(nRunMode));
    // The period changes on OK only, but the tick below is set on Cancel too. A command that
    // handed over the live values instead of a copy would therefore show up in the Cancel case.
    if (m_nAnswer == IDOK) v.m_nReportOutputPeriod = 9;
    v.m_bMacStatistics = TRUE;  // what the user ticked, Cancel or not
    return m_nAnswer;
  }
  // Like a real setup dialog it changes the settings on OK alone. The period of 7 is what the
  // timer test later sees as 7000.
  INT_PTR RunPaneSetup(FrameDialog d, ZerovidSettings& s) override {
    m_log.push_back("setup " + std::to_string(static_cast<int>(d)));
    if (m_nAnswer == IDOK) {
      s.m_bNisAutoRefresh = m_bAutoUpdate;
      s.m_nNisUpdatePeriod = 7;
    }
    return m_nAnswer;
  }
  void ShowDialog(FrameDialog d) override { m_log.push_back("show " + std::to_string(static_cast<int>(d))); }
  void RunPortSetup() override { m_log.push_back("port setup"); }
  bool HasView() override { return m_bView; }
  void AbortReceive() override { m_log.push_back("abort"); }
  void SetRefreshTimer(UINT n) override { m_log.push_back("timer " + std::to_string(n)); }
  void KillRefreshTimer() override { m_log.push_back("kill timer"); }
  void OpenCustomize() override { m_log.push_back("customize"); }
  void RelayoutStandardToolbar() override { m_log.push_back("relayout"); }
  bool IsPaneVisible(UINT id) override { return m_visible.count(id) != 0; }
  // Keeps the set of visible panes up to date, so a second toggle finds what the first one did.
  // The suffixes " a" and " r" record the activate and recalc flags, which tells a toggle from a
  // plain hide.
  void ShowPane(UINT id, bool show, bool activate, bool recalc) override {
    if (show) {
      m_visible.insert(id);
    } else {
      m_visible.erase(id);
    }
    m_log.push_back(std::string(show ? "show pane " : "hide pane ") + std::to_string(id) + (activate ? " a" : "") +
                    (recalc ? " r" : ""));
  }

  std::vector<std::string> m_log;
  std::set<UINT> m_visible;
  INT_PTR m_nAnswer = IDOK;
  bool m_bView = true;
  BOOL m_bAutoUpdate = FALSE;

 protected:
  // State and message boxes go to the same recording frame that the requests use, so both sides
  // see one device and their boxes land in one list in order.
  DeviceState& GetDeviceState() override { return m_frame.GetDeviceState(); }
  int MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override { return m_frame.MessageBox(text, caption, type); }
  bool IsConnected() override { return m_link.IsConnected(); }
  CDeviceRequests& Requests() override { return m_requests; }
  ZerovidSettings& Settings() override { return m_settings; }

 private:
  CRecordingFrame& m_frame;
  CRecordingLink& m_link;
  CDeviceRequests& m_requests;
  ZerovidSettings& m_settings;
};

// What an update handler did to its menu item or button.
struct CommandUi : CCmdUI {
  void Enable(BOOL bOn) override { enabled = bOn != FALSE; }
  void SetCheck(int nCheck) override { check = nCheck; }
  // Recorded in check as well, so a test reads radio items and check marks the same way.
  void SetRadio(BOOL bOn) override {
    check = bOn ? 1 : 0;
    radio = true;
  }
  void SetText(LPCSTR lpszText) override { text = lpszText; }
  // Set from what UpdateCommand returns. An item that no handler touches also reads as disabled,
  // since enabled starts false, and this flag tells the two apart.
  bool hasHandler = false;
  bool enabled = false;
  // Stays -1 when the handler sets no mark, as opposed to 0 for a mark taken away.
  int check = -1;
  bool radio = false;
  std::string text;
};

// One complete set-up per test case: a device type, a connection state and the commands over them.
// The pump hook captures this and the members refer to each other, so an object must stay where it
// was built.
struct Commands {
  explicit Commands(WORD type, bool connected = true) {
    frame.m_device.m_nDeviceType = type;
    link.m_bConnected = connected;
    // The refresh before a send finds the device in point-to-point mode.
    frame.m_onPump = [this](DWORD) { frame.m_device.m_nDeviceMode = DeviceModePointToPoint; };
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : frame.m_boxes) out.push_back(b.text);
    return out;
  }
  // Runs the update handler the way the framework does before it shows a menu item or button, and
  // hands back what the handler set.
  CommandUi Update(UINT id) {
    CommandUi ui;
    ui.m_nID = id;
    ui.hasHandler = commands.UpdateCommand(id, &ui) != FALSE;
    return ui;
  }
  // The order matters: members are built from top to bottom, the requests take the frame, link and
  // settings above them, and the commands take all four.
  CRecordingFrame frame;
  CRecordingLink link;
  ZerovidSettings settings;
  CDeviceRequests requests{frame, link, settings};
  CCommandsUnderTest commands{frame, link, requests, settings};
  CCommandsUnderTest& host = commands;
};

// The same number text that the recording methods put in the log.
std::string Dialog(FrameDialog d) { return std::to_string(static_cast<int>(d)); }

constexpr WORD kTypes[] = {DeviceTypeUnknown, DeviceTypeG3, DeviceTypeTessel, DeviceTypePrimeIp};

}  // namespace

TEST(Commands, DialogCommandsCheckTheConnectionThenOpenByDeviceType) {
  // Entry 0 is the expectation for each type without an entry of its own, entry 3 the one for G3.
  // An empty boxes map means that no message box may appear.
  struct Case {
    UINT id;
    std::map<WORD, std::vector<std::string>> log;  // by device type; missing: the "other" entry (0)
    std::map<WORD, std::vector<std::string>> boxes;
  } cases[] = {
      {ID_FLASH_FIRMWARE, {{0, {"run " + Dialog(FrameDialog::FirmwareFlash)}}}, {}},
      {ID_MAC_COMMAND, {{0, {"run " + Dialog(FrameDialog::MacCommand)}}}, {}},
      {ID_PHY_PARAMETERS, {{0, {"run " + Dialog(FrameDialog::PhyParams)}}}, {}},
      {ID_SET_SYSTEM_CONFIG, {{0, {"run " + Dialog(FrameDialog::SystemConfig)}}}, {}},
      {ID_PORT_SETUP, {{0, {"port setup"}}}, {}},
      {ID_SET_MAC_PIBS,
       {{0, {"run " + Dialog(FrameDialog::MacSettings)}}, {3, {"run " + Dialog(FrameDialog::G3MacSettings)}}},
       {}},
      {ID_SETUP_MAC_PIBS,
       {{0, {"run " + Dialog(FrameDialog::MacSettings)}}, {3, {"run " + Dialog(FrameDialog::G3MacSettings)}}},
       {}},
      {ID_SET_ADP_NIBS,
       {{0, {}}, {3, {"run " + Dialog(FrameDialog::G3AdpSettings)}}},
       {{0, {"ADP NIBs is only available for G3 Device Types"}}, {3, {}}}},
      {ID_SEND_MESSAGE, {{0, {"show " + Dialog(FrameDialog::SendMessage)}}}, {}},
      {ID_SEND_FILE, {{0, {"show " + Dialog(FrameDialog::SendFile)}}}, {}},
      {ID_CONTROL_SETUP, {{0, {"control setup mode 0"}}}, {}},
  };
  for (const Case& c : cases) {
    for (WORD type : kTypes) {
      SCOPED_TRACE(std::to_string(c.id) + " type " + std::to_string(type));
      // Without a connection the command still counts as handled, but one box replaces the dialog.
      // This holds for Set ADP NIBs on other types as well: the connection is checked before the
      // type.
      Commands off(type, false);
      EXPECT_TRUE(off.commands.ExecuteCommand(c.id));
      EXPECT_TRUE(off.host.m_log.empty());
      EXPECT_EQ(off.Boxes(), std::vector<std::string>{"Port is not connected"});

      Commands on(type);
      EXPECT_TRUE(on.commands.ExecuteCommand(c.id));
      // For Set MAC PIBs a G3 device finds entry 3 and expects G3MacSettings, while a Tessel
      // device has no entry and falls back to 0, MacSettings.
      auto log = c.log.count(type) ? c.log.at(type) : c.log.at(0);
      EXPECT_EQ(on.host.m_log, log);
      auto boxes = c.boxes.count(type) ? c.boxes.at(type) : (c.boxes.count(0) ? c.boxes.at(0) : std::vector<std::string>{});
      EXPECT_EQ(on.Boxes(), boxes);
    }
  }
  // Set ADP NIBs reads the G3 attributes before its dialog opens.
  Commands g3(DeviceTypeG3);
  g3.commands.ExecuteCommand(ID_SET_ADP_NIBS);
  // Stops the test unless there is exactly one write, since the next line reads into it.
  ASSERT_EQ(g3.frame.Writes().size(), 1u);
  EXPECT_EQ(g3.frame.Writes()[0][0], 3);
}

TEST(Commands, CommandsWithoutAConnectionTest) {
  Commands c(DeviceTypeUnknown, false);
  // The answer to each box, so the abort and the reset both go ahead after their questions.
  c.frame.m_nBoxAnswer = IDYES;
  c.commands.ExecuteCommand(ID_HELP_TOPICS);
  c.commands.ExecuteCommand(ID_ABORT_FILE_RECEIVE);
  c.commands.ExecuteCommand(ID_RESET_DEVICE);
  c.commands.ExecuteCommand(ID_REFRESH_TABLE_DUMP);
  // Three boxes for four commands: the table dump refresh asks nothing, and none of the four
  // reports the missing connection.
  EXPECT_EQ(c.Boxes(), (std::vector<std::string>{"Help not available.", "Abort current file transfer?",
                                                 "Do you want to reset the device?"}));
  EXPECT_EQ(c.host.m_log, std::vector<std::string>{"abort"});
  // One write reaches the frame and one the link although the port is not connected.
  EXPECT_EQ(c.frame.Writes().size(), 1u);
  EXPECT_EQ(c.link.m_writes.size(), 1u);
  // No view: the abort asks nothing.
  c.host.m_bView = false;
  c.commands.ExecuteCommand(ID_ABORT_FILE_RECEIVE);
  // Still the three boxes from before, so the question was not asked again.
  EXPECT_EQ(c.frame.m_boxes.size(), 3u);
  // Not the frame's: left to others.
  EXPECT_FALSE(c.commands.ExecuteCommand(ID_SEND_DATA));
  EXPECT_FALSE(c.commands.ExecuteCommand(57600));
}

TEST(Commands, ControlSetupKeepsItsValuesOnCancelAndTakesThemOnOk) {
  Commands c(DeviceTypeG3);
  // The double ticks the MAC statistics even now, so the check below fails if a cancelled dialog's
  // values are taken over.
  c.host.m_nAnswer = IDCANCEL;
  c.commands.ExecuteCommand(ID_CONTROL_SETUP_BUTTON);
  EXPECT_EQ(c.frame.m_device.m_controlSetup.m_nReportOutputPeriod, 3u);
  EXPECT_FALSE(c.frame.m_device.m_controlSetup.m_bMacStatistics);
  c.host.m_nAnswer = IDOK;
  // The run mode is passed on to the dialog, which the last log entry shows as mode 1.
  c.frame.m_device.m_nRunMode = 1;
  c.commands.ExecuteCommand(ID_CONTROL_SETUP);
  EXPECT_EQ(c.frame.m_device.m_controlSetup.m_nReportOutputPeriod, 9u);
  EXPECT_TRUE(c.frame.m_device.m_controlSetup.m_bMacStatistics);
  EXPECT_EQ(c.host.m_log.back(), "control setup mode 1");
  // The frame itself sends nothing.
  EXPECT_TRUE(c.frame.Writes().empty());
  EXPECT_TRUE(c.link.m_writes.empty());
}

TEST(Commands, LegacySetupsArmOrStopTimerOne) {
  // Not connected on purpose: the setup commands need no port, as the missing boxes confirm at the
  // end.
  Commands c(DeviceTypeUnknown, false);
  c.host.m_bAutoUpdate = TRUE;
  c.commands.ExecuteCommand(ID_SETUP_NETWORK_INFO);
  c.host.m_bAutoUpdate = FALSE;
  c.commands.ExecuteCommand(ID_SETUP_NETWORK_INFO);
  c.host.m_nAnswer = IDCANCEL;
  c.commands.ExecuteCommand(ID_SETUP_NETWORK_INFO);
  const std::string setup = "setup " + Dialog(FrameDialog::NetworkInfoSetup);
  // OK with automatic refresh on starts the timer with 7 seconds as 7000 milliseconds, OK with it
  // off stops the timer, and Cancel leaves the timer as it is, so the last setup has no entry
  // after it.
  EXPECT_EQ(c.host.m_log, (std::vector<std::string>{setup, "timer 7000", setup, "kill timer", setup}));
  EXPECT_TRUE(c.frame.m_boxes.empty());
}

TEST(Commands, UpdateStatesByDeviceType) {
  struct Case {
    UINT id;
    WORD type;
    bool enabled;
    int check;
  } cases[] = {
      {ID_SET_ADP_NIBS, DeviceTypeUnknown, false, -1}, {ID_SET_ADP_NIBS, DeviceTypeG3, true, -1},
      {ID_SET_ADP_NIBS, DeviceTypeTessel, false, -1},  {ID_SET_ADP_NIBS, DeviceTypePrimeIp, false, -1},
      {ID_VIEW_PHY_PIB, DeviceTypeUnknown, true, 1},   {ID_VIEW_PHY_PIB, DeviceTypeTessel, false, 0},
      {ID_VIEW_MAC_PIB, DeviceTypeTessel, false, 0},   {ID_VIEW_MAC_PIB, DeviceTypeG3, true, 1},
      {ID_VIEW_PER, DeviceTypeTessel, true, 1},        {ID_SEND_DATA, DeviceTypeG3, false, -1},
      {ID_GET_MAC_PIBS, DeviceTypeUnknown, true, -1},  {ID_SET_DIAGNOSTICS_MODE, DeviceTypeG3, true, 1},
      {ID_SET_OPERATIONAL_MODE, DeviceTypeG3, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.id) + " type " + std::to_string(k.type));
    Commands c(k.type);
    // The three panes start out visible, so an unchecked PIB item can only come from the device
    // type. On a Tessel device PER keeps its check while both PIB items lose theirs.
    c.host.m_visible = {ID_VIEW_PHY_PIB, ID_VIEW_MAC_PIB, ID_VIEW_PER};
    const CommandUi ui = c.Update(k.id);
    EXPECT_EQ(ui.enabled, k.enabled);
    EXPECT_EQ(ui.check, k.check);
    // A Tessel device's PIB pane is hidden by the update itself.
    if (k.type == DeviceTypeTessel && (k.id == ID_VIEW_PHY_PIB || k.id == ID_VIEW_MAC_PIB)) {
      // A pane goes by the id of the command that toggles it.
      EXPECT_FALSE(c.host.IsPaneVisible(k.id));
    }
  }
  // The switches the routing and the receive code set.
  Commands c(DeviceTypeG3);
  // The send switch covers files only, so Send Message stays enabled below. A file being received
  // is what enables the abort.
  c.frame.m_device.m_bSendFileEnabled = false;
  c.frame.m_device.m_bFileReceiving = true;
  EXPECT_FALSE(c.Update(ID_SEND_FILE).enabled);
  EXPECT_TRUE(c.Update(ID_SEND_MESSAGE).enabled);
  EXPECT_TRUE(c.Update(ID_ABORT_FILE_RECEIVE).enabled);
}

TEST(Commands, PaneTogglesAndTheRunMode) {
  Commands c(DeviceTypeTessel);
  c.commands.ExecuteCommand(ID_VIEW_BER);
  c.commands.ExecuteCommand(ID_VIEW_BER);
  c.commands.ExecuteCommand(ID_VIEW_MAC_PIB);
  c.commands.ExecuteCommand(ID_VIEW_MAC_PIB);
  // 32805 is the BER pane, shown and then hidden. 32817 is the MAC PIB pane, which a Tessel device
  // never gets to see: both commands hide it, without the activate and recalc flags of a toggle.
  EXPECT_EQ(c.host.m_log, (std::vector<std::string>{"show pane 32805 a r", "hide pane 32805 a r", "hide pane 32817",
                                                    "hide pane 32817"}));
  // Before any report the PIB panes toggle like the others.
  Commands u(DeviceTypeUnknown);
  u.commands.ExecuteCommand(ID_VIEW_PHY_PIB);
  EXPECT_EQ(u.host.m_log, std::vector<std::string>{"show pane 32883 a r"});

  // The connected Tessel device from above again. It changes to mode 1, whereas the unconnected
  // one below has to stay in mode 0.
  c.commands.ExecuteCommand(ID_SET_OPERATIONAL_MODE);
  EXPECT_EQ(c.frame.m_device.m_nRunMode, 1);
  EXPECT_STREQ(CFrameCommands::ModeName(c.frame.m_device.m_nRunMode), "Operational");
  Commands off(DeviceTypeG3, false);
  off.commands.ExecuteCommand(ID_SET_OPERATIONAL_MODE);
  EXPECT_EQ(off.frame.m_device.m_nRunMode, 0);
  EXPECT_STREQ(CFrameCommands::ModeName(0), "Diagnostics");
}

TEST(Commands, TheModeButtonNamesTheRunModeAndTheToolbarFollowsEachChange) {
  Commands c(DeviceTypeG3);
  EXPECT_EQ(c.Update(ID_MODE_BUTTON).text, "Diagnostics");
  // The name is the same as before, so this update must not lay the toolbar out again. Update
  // handlers run over and over while the program idles, and a layout in each of them would be
  // wasted work.
  EXPECT_EQ(c.Update(ID_MODE_BUTTON).text, "Diagnostics");
  c.commands.ExecuteCommand(ID_SET_OPERATIONAL_MODE);
  const CommandUi ui = c.Update(ID_MODE_BUTTON);
  EXPECT_EQ(ui.text, "Operational");
  EXPECT_TRUE(ui.enabled);
  // Unchanged once more, so no third layout follows.
  c.Update(ID_MODE_BUTTON);
  // Laid out once for the first name and once for the change.
  EXPECT_EQ(std::count(c.host.m_log.begin(), c.host.m_log.end(), "relayout"), 2);
  // The mode button itself does nothing.
  c.host.m_log.clear();
  // The log was cleared just before, so an entry here could only come from the button.
  c.commands.ExecuteCommand(ID_MODE_BUTTON);
  EXPECT_TRUE(c.host.m_log.empty());
}

TEST(Commands, TheLegacyAndDeviceCommandsAreEnabledWithoutAPort) {
  Commands c(DeviceTypeUnknown, false);
  // Enabled does not mean that the command will run: the ones that need a connection check it when
  // they are executed and then show their box. Set ADP NIBs is not in the list because an unknown
  // device type disables it.
  for (UINT id : {ID_SETUP_ELEMENTARY_STREAM, ID_REFRESH_SELECTED, ID_REFRESH_ALL, ID_SETUP_CHANNEL_INFO,
                  ID_REFRESH_CHANNEL_SELECTED, ID_REFRESH_CHANNEL_ALL, ID_SETUP_NETWORK_INFO,
                  ID_REFRESH_NETWORK_SELECTED, ID_REFRESH_NETWORK_ALL, ID_SETUP_SIDB_INFO, ID_REFRESH_SIDB_SELECTED,
                  ID_REFRESH_SIDB_ALL, ID_LL_RESET, ID_SET_SYSTEM_CONFIG, ID_GET_PHY_PIBS, ID_CLEAR_PHY_PIBS,
                  ID_GET_MAC_PIBS, ID_SET_MAC_PIBS, ID_CLEAR_MAC_PIBS, ID_MAC_COMMAND, ID_FLASH_FIRMWARE,
                  ID_VIEW_CUSTOMIZE, ID_PORT_SETUP, ID_ESTIMATION_PERIOD_SETUP, ID_HELP_TOPICS}) {
    const CommandUi ui = c.Update(id);
    EXPECT_TRUE(ui.hasHandler && ui.enabled) << id;
  }
}

TEST(Commands, SendCommandsOpenNothingWhenTheProgramQuitsDuringTheSwitch) {
  Commands c(DeviceTypePrimeIp);
  // Replaces the hook that would have put the device into point-to-point mode. The message loop
  // now reports its end while the send command is still waiting for the switch.
  c.frame.m_onPump = [&](DWORD) { c.frame.m_bPumpAlive = FALSE; };
  c.commands.ExecuteCommand(ID_SEND_FILE);
  // Not even the Send File window may open, as the program is already closing.
  EXPECT_TRUE(c.host.m_log.empty());
}
