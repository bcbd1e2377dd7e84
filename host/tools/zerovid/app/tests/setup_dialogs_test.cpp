// Control Setup and the pane set-ups: what they show and enable, what they
// read back, and the one request Control Setup sends.
#include <gtest/gtest.h>

#include "app/SetupDialogs.h"
#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"

namespace {

using C = CControlSetupLogic;

// The frame and the host stand before the logic because members are built in declaration order and
// the logic's constructor is handed references to both. Moving the logic up would hand it objects
// not yet built; on destruction it goes first.
struct ControlSetup {
  ControlSetup() { host.Attach(&logic); }
  CRecordingFrame frame;
  CManualDialogHost host;
  CControlSetupLogic logic{frame, host};
};

}  // namespace

// Byte 4 of the request gathers the three boxes: synchronisation adds 1, link quality 2 and MAC
// statistics 4, so all three give 0x07 and synchronisation alone 0x01. The last two bytes are the
// period, low byte first: 300 is 0x012C and goes out as 2C 01, while 65537 is 0x10001 and keeps
// only 01 00.
TEST(ControlSetup, OkSendsTheRequestWithWhatWasReadAndEnds) {
  struct Case {
    int runMode;
    WORD deviceType;
    bool link, sync, mac;
    const char* period;
    std::vector<BYTE> bytes;
    bool syncEnabled, macEnabled;
  } cases[] = {
      {0, 1, true, true, true, "3", {0x80, 0x80, 0x06, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00}, true, true},
      // Operational: the synchronisation box is grey but still sent.
      {1, 3, false, true, false, "300", {0x80, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2C, 0x01}, false, true},
      // Tessel: no MAC statistics to choose; only the low 16 bits of the period.
      {0, 5, true, false, false, "65537", {0x80, 0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    // A new dialog and frame for each row, so the writes compared below hold only this row's
    // request.
    ControlSetup d;
    // The device type and the run mode are set before OnInitDialog, because the enabled states are
    // checked right after it with nothing else called in between.
    d.frame.m_device.m_nDeviceType = c.deviceType;
    d.logic.m_nRunMode = c.runMode;
    d.logic.OnInitDialog();
    CDialogControls& controls = d.logic.Controls();
    // These starting values are the same in every row: run mode and device type change only which
    // boxes are enabled, not what they show.
    EXPECT_EQ(controls.GetText(C::IDC_REPORT_OUTPUT_PERIOD), "3");
    EXPECT_EQ(controls.GetCheck(C::IDC_LINK_QUALITY_REPORT), 1);
    EXPECT_EQ(controls.GetCheck(C::IDC_SYNC_PARAMETER), 1);
    EXPECT_EQ(controls.GetCheck(C::IDC_MAC_STATISTICS), 0);
    EXPECT_EQ(controls.IsEnabled(C::IDC_SYNC_PARAMETER), c.syncEnabled);
    EXPECT_EQ(controls.IsEnabled(C::IDC_MAC_STATISTICS), c.macEnabled);
    controls.SetCheck(C::IDC_LINK_QUALITY_REPORT, c.link);
    controls.SetCheck(C::IDC_SYNC_PARAMETER, c.sync);
    controls.SetCheck(C::IDC_MAC_STATISTICS, c.mac);
    controls.SetText(C::IDC_REPORT_OUTPUT_PERIOD, c.period);
    d.logic.OnOK();
    EXPECT_TRUE(d.host.m_bEnded);
    EXPECT_EQ(d.host.m_nEndResult, IDOK);
    // The whole list of writes is compared, so a second request would fail here as surely as a
    // wrong byte.
    EXPECT_EQ(d.frame.Writes(), std::vector<std::vector<BYTE>>{c.bytes});
    EXPECT_EQ(d.logic.m_bSyncParameter, c.sync);
    EXPECT_EQ(d.logic.m_bMacStatistics, c.mac);
  }
}

// The texts cover no digits at all, a sign, characters before or after the digits, a letter O in
// place of a zero, a hexadecimal form, and 5000000000, which is above the 32-bit limit of
// 4294967295.
TEST(ControlSetup, APeriodThatDoesNotReadSendsNothingAndStaysOpen) {
  for (const char* period : {"", "abc", "-3", " x1", "10s", "1O", "0x4", "5000000000"}) {
    SCOPED_TRACE(period);
    ControlSetup d;
    d.logic.OnInitDialog();
    // Checked so that it differs from the member's FALSE: if OnOK stored the boxes before it
    // refused the period, the member would show it below.
    d.logic.Controls().SetCheck(C::IDC_MAC_STATISTICS, 1);
    d.logic.Controls().SetText(C::IDC_REPORT_OUTPUT_PERIOD, period);
    d.logic.OnOK();
    EXPECT_FALSE(d.host.m_bEnded);
    EXPECT_TRUE(d.frame.Writes().empty());
    ASSERT_EQ(d.frame.m_boxes.size(), 1u);
    EXPECT_EQ(d.frame.m_boxes[0].text, kEnterPositiveInteger);
    EXPECT_EQ(d.host.m_nFocus, C::IDC_REPORT_OUTPUT_PERIOD);
    // The caller's values are untouched.
    EXPECT_FALSE(d.logic.m_bMacStatistics);
    EXPECT_EQ(d.logic.m_nReportOutputPeriod, 3u);
  }
}

TEST(PaneSetup, TheUpdatePeriodFollowsAutomaticUpdate) {
  CRecordingFrame frame;
  CManualDialogHost host;
  CNetworkInfoLogic logic(frame, host);
  // Set before OnInitDialog, which carries the member into its check box.
  logic.m_bPlatformInfo = TRUE;
  logic.OnInitDialog();
  CDialogControls& c = logic.Controls();
  EXPECT_EQ(c.GetText(CPaneSetupLogic::IDC_UPDATE_PERIOD), "10");
  EXPECT_FALSE(c.IsEnabled(CPaneSetupLogic::IDC_UPDATE_PERIOD));
  EXPECT_EQ(c.GetCheck(CNetworkInfoLogic::IDC_PLATFORM_INFO), 1);
  // The test sets the box and then calls the click handler itself; the handler is what brings the
  // period's enabled state into line.
  c.SetCheck(CPaneSetupLogic::IDC_AUTO_UPDATE, 1);
  logic.OnAutoUpdateClicked();
  EXPECT_TRUE(c.IsEnabled(CPaneSetupLogic::IDC_UPDATE_PERIOD));
  c.SetCheck(CPaneSetupLogic::IDC_AUTO_UPDATE, 0);
  logic.OnAutoUpdateClicked();
  EXPECT_FALSE(c.IsEnabled(CPaneSetupLogic::IDC_UPDATE_PERIOD));

  // A bad period keeps everything; a good one is taken with the checks.
  c.SetCheck(CPaneSetupLogic::IDC_AUTO_UPDATE, 1);
  // Both checks now differ from their members, so the failed OnOK can be seen to have stored
  // neither.
  c.SetCheck(CNetworkInfoLogic::IDC_NETWORK_INFO, 1);
  c.SetText(CPaneSetupLogic::IDC_UPDATE_PERIOD, "soon");
  EXPECT_FALSE(logic.OnOK());
  EXPECT_FALSE(logic.m_bAutoUpdate);
  EXPECT_FALSE(logic.m_bNetworkInfo);
  c.SetText(CPaneSetupLogic::IDC_UPDATE_PERIOD, "30");
  EXPECT_TRUE(logic.OnOK());
  EXPECT_TRUE(host.m_bEnded);
  EXPECT_EQ(logic.m_nUpdatePeriod, 30u);
  EXPECT_TRUE(logic.m_bAutoUpdate);
  EXPECT_TRUE(logic.m_bNetworkInfo);
}

TEST(PaneSetup, ChannelLevelLabelsFollowTheLevelTyped) {
  CRecordingFrame frame;
  CManualDialogHost host;
  CChannelInfoLogic logic(frame, host);
  logic.m_nLevel = 2;
  logic.OnInitDialog();
  using L = CChannelInfoLogic;
  CDialogControls& c = logic.Controls();
  EXPECT_EQ(c.GetText(L::IDC_LEVEL_DESCRIPTION), "Transport Stream");
  EXPECT_EQ(c.GetText(L::IDC_LEVEL_ID_DESCRIPTION), "TS_NW_ID");
  // The labels accept a hexadecimal level, so 0x4 names the network just as 4 would. OnOK is
  // stricter and refuses the same text further down.
  struct Case {
    const char* level;
    const char* name;
    const char* id;
  } cases[] = {
      {"1", "Platform", "Platform ID"},
      {"0x4", "Network", "Network ID"},
      {"3", "<Invalid Level>", "<Invalid Level Specified>"},
      {"", "<Invalid Level>", "<Invalid Level Specified>"},
  };
  for (const Case& k : cases) {
    c.SetText(L::IDC_LEVEL, k.level);
    logic.OnLevelChanged();
    EXPECT_EQ(c.GetText(L::IDC_LEVEL_DESCRIPTION), k.name) << k.level;
    EXPECT_EQ(c.GetText(L::IDC_LEVEL_ID_DESCRIPTION), k.id) << k.level;
  }
  // 256 is one past the top of the range, and the other three are not plain decimal numbers. The
  // same dialog is used throughout, so the boxes pile up and the newest is the one checked; the
  // level stays at the 2 it was given at the start.
  for (const char* level : {"256", "", "0x4", "4 levels"}) {
    SCOPED_TRACE(level);
    c.SetText(L::IDC_LEVEL, level);
    EXPECT_FALSE(logic.OnOK());
    EXPECT_EQ(frame.m_boxes.back().text, "Enter an integer between 0 and 255.");
    EXPECT_EQ(logic.m_nLevel, 2);
  }
  c.SetText(L::IDC_LEVEL, "4");
  // This time the change arrives as the edit's notification instead of a direct call to
  // OnLevelChanged, and the true result says it was handled.
  EXPECT_TRUE(logic.OnControlNotify(L::IDC_LEVEL, EN_CHANGE));
  c.SetText(L::IDC_LEVEL_ID, "77");
  c.SetText(L::IDC_TS_NETWORK_ID, "9");
  EXPECT_TRUE(logic.OnOK());
  EXPECT_EQ(logic.m_nLevel, 4);
  EXPECT_EQ(logic.m_dwLevelId, 77u);
  EXPECT_EQ(logic.m_dwTsNetworkId, 9u);
  // The text forms of the two edits come from the same texts, and the labels
  // are kept as the dialog's own values too.
  EXPECT_EQ(logic.m_strLevel, "4");
  EXPECT_EQ(logic.m_strLevelId, "77");
  EXPECT_EQ(logic.m_strLevelDescription, "Network");
  EXPECT_EQ(logic.m_strLevelIdDescription, "Network ID");
}

TEST(SetupEstimatePeriod, EachPeriodShowsWhatItAmountsToAsItIsTyped) {
  CRecordingFrame frame;
  CManualDialogHost host;
  CSetupEstimatePeriodLogic logic(frame, host);
  using E = CSetupEstimatePeriodLogic;
  logic.OnInitDialog();
  CDialogControls& c = logic.Controls();
  EXPECT_EQ(c.GetText(E::IDC_REPORT_PERIOD), "2");
  // 2^(10 + 10) bits, 2^10 packets of 204 bytes, 2^10 packets; the run
  // time's exponents have three digits.
  EXPECT_EQ(c.GetText(E::IDC_BER_BITS), "1.04858e+006 bits");
  // 1024 packets of 204 bytes of 8 bits make 1671168 bits, shown to six significant digits.
  EXPECT_EQ(c.GetText(E::IDC_VBER_BITS), "1.67117e+006 bits");
  EXPECT_EQ(c.GetText(E::IDC_PER_PACKETS), "1024 packets");
  // Each typed text is an exponent: 3 gives 2^3 = 8 packets, and 0x2 gives 2^(2 + 10) = 4096 bits.
  // An empty text counts as 0, leaving one packet of 204 * 8 = 1632 bits.
  struct Case {
    int id;
    const char* typed;
    int shown;
    const char* text;
  } cases[] = {
      {E::IDC_PER_PERIOD, "3", E::IDC_PER_PACKETS, "8 packets"},
      {E::IDC_BER_PERIOD, "0x2", E::IDC_BER_BITS, "4096 bits"},
      {E::IDC_VBER_PERIOD, "", E::IDC_VBER_BITS, "1632 bits"},
  };
  for (const Case& k : cases) {
    c.SetText(k.id, k.typed);
    EXPECT_TRUE(logic.OnControlNotify(k.id, EN_CHANGE)) << k.typed;
    EXPECT_EQ(c.GetText(k.shown), k.text) << k.typed;
  }
  EXPECT_EQ(logic.m_strPerPackets, "8 packets");
  // Send takes the texts as they are; Cancel says so and ends as usual.
  c.SetText(E::IDC_REPORT_PERIOD, "7");
  logic.OnOK();
  EXPECT_EQ(host.m_nEndResult, IDOK);
  EXPECT_EQ(logic.m_strReportPeriod, "7");
  // Checked before the cancel notification below, which sets the flag on this same dialog.
  EXPECT_FALSE(logic.m_bCancelled);
  EXPECT_FALSE(logic.OnControlNotify(IDCANCEL, BN_CLICKED));
  EXPECT_TRUE(logic.m_bCancelled);
}

TEST(TableDump, TheTableIdIsAPositiveInteger) {
  CRecordingFrame frame;
  CManualDialogHost host;
  CTableDumpLogic logic(frame, host);
  logic.OnInitDialog();
  EXPECT_EQ(logic.Controls().GetText(CTableDumpLogic::IDC_TABLE_ID), "0");
  logic.Controls().SetText(CTableDumpLogic::IDC_TABLE_ID, "-1");
  logic.OnOK();
  EXPECT_FALSE(host.m_bEnded);
  // An ASSERT, not an EXPECT, since the next line indexes the first box and must not run when
  // there is none.
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, kEnterPositiveInteger);
  EXPECT_EQ(logic.m_nTableId, 0u);
  // The dialog that refused -1 is used again, which shows that a refusal leaves it able to accept
  // a good number.
  logic.Controls().SetText(CTableDumpLogic::IDC_TABLE_ID, "66");
  logic.OnOK();
  EXPECT_EQ(host.m_nEndResult, IDOK);
  EXPECT_EQ(logic.m_nTableId, 66u);
}
