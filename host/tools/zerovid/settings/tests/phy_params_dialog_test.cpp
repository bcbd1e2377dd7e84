// The PHY parameters dialog: the controls each device and firmware gets,
// the enable rules, which set message each change sends, and the reply.
#include "settings/PhyParamsDialog.h"
#include "settings_test_support.h"
#include "transfer/PhyParams.h"

namespace {

using L = CPhyParamsLogic;

constexpr DWORD kFw1 = 0x01020000;  // before the long tone masks
constexpr DWORD kFw13 = 0x01030200;
constexpr DWORD kFw2 = 0x02000000;

// A 46-byte reply (10-byte masks): flags, modulation, level, ...
struct PhyReply {
  // Words that a test does not set stay 0. That is not neutral for the two data pattern words,
  // where 0 is an invalid pattern and raises a message.
  Bytes b = Bytes(46, 0);
  // Stores the low byte first, so Word(14, 0x0107) puts 07 at offset 14 and 01 at 15. at() throws
  // when the offset leaves the reply, and returning the object allows the calls to be chained.
  PhyReply& Word(size_t at, WORD v) {
    b.at(at) = static_cast<BYTE>(v);
    b.at(at + 1) = static_cast<BYTE>(v >> 8);
    return *this;
  }
};

// One dialog over its own frame and host.
struct PhyDialog {
  // Device type, firmware and the FCC flag must be set before OnInitDialog, which builds the lists
  // and the caption from them. Clearing the messages afterwards drops the GET_PHY_PARAMS request,
  // so SentTypes lists just what the test causes.
  void Open(WORD type, DWORD firmware, bool fcc = false) {
    frame.m_device.m_nDeviceType = type;
    frame.m_device.m_dwFirmwareVersion = firmware;
    logic.SetFcc(fcc);
    logic.SetVisible(true);
    logic.OnInitDialog();
    frame.m_messages.clear();
  }
  // Setting a control does not tell the logic about it. Click, Type and Select therefore all
  // follow with OnControlChanged, as the window would on a user's action.
  void Click(int id, int check) {
    logic.Controls().SetCheck(id, check);
    logic.OnControlChanged(id);
  }
  void Type(int id, const std::string& text) {
    logic.Controls().SetText(id, text);
    logic.OnControlChanged(id);
  }
  void Select(int id, int position) {
    logic.Controls().SetCurSel(id, position);
    logic.OnControlChanged(id);
  }
  // The result is 1 when the user declines the update, and 0 when the reply was taken or was too
  // short to use.
  LRESULT Reply(const Bytes& payload) {
    return logic.TakePhyParamsReply(payload);
  }
  // The first byte of a message is its type; the order of sending is kept.
  std::vector<BYTE> SentTypes() const {
    std::vector<BYTE> out;
    for (const Bytes& w : frame.Writes()) out.push_back(w[0]);
    return out;
  }

  // The order of these members matters: logic is initialized from frame and host, so it must come
  // after them, and it is then destroyed before them.
  CRecordingFrame frame;
  CManualDialogHost host;
  L logic{frame, host};
};

using PhyParamsDialogTest = ManualClockTest;

TEST_F(PhyParamsDialogTest, ListsAndCaptionsByDeviceAndFirmware) {
  // For type 3 the firmware decides the mask names: none with kFw1, four with kFw13, five with
  // kFw2, and eight when FCC is set as well. FCC adds nothing under kFw13. The sub-band boxes show
  // for the two older versions, the selection text for kFw2.
  const struct {
    WORD type;
    DWORD firmware;
    bool fcc;
    const char* caption;
    size_t modulations, levels, patterns;
    std::vector<std::string> masks;
    bool subBandsShown, selectionShown;
  } cases[] = {
      {1, 0, false, "PRIME PHY Parameters", 3, 8, 3, {}, false, false},
      {5, 0, false, "Tessel PHY Parameters", 1, 8, 3, {}, false, false},
      {4, 0, false, "Torv PHY Parameters", 3, 8, 3, {}, false, false},
      {3, kFw1, false, "G3 PHY Parameters", 4, 33, 2, {}, true, false},
      {3, kFw13, true, "G3 PHY Parameters", 4, 33, 2,
       {"Cenelec A 36", "Cenelec A 25", "Cenelec B", "Cenelec BC"}, true, false},
      {3, kFw2, false, "G3 PHY Parameters", 4, 33, 2,
       {"Cenelec A 36", "Cenelec A 25", "Cenelec B", "Cenelec BC", "Cenelec BCD"}, false, true},
      {3, kFw2, true, "G3 PHY Parameters", 4, 33, 2,
       {"Cenelec A 36", "Cenelec A 25", "Cenelec B", "Cenelec BC", "Cenelec BCD", "FCC Low Band", "FCC High Band",
        "FCC Full Band"},
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << std::hex << c.firmware << " " << c.fcc);
    CRecordingFrame f;
    CManualDialogHost h;
    f.m_device.m_nDeviceType = c.type;
    f.m_device.m_dwFirmwareVersion = c.firmware;
    L dlg{f, h};
    dlg.SetFcc(c.fcc);
    dlg.OnInitDialog();
    const auto& ctl = dlg.Controls();
    EXPECT_EQ(dlg.GetCaption(), c.caption);
    EXPECT_EQ(ctl.GetCount(L::IDC_MODULATION), static_cast<int>(c.modulations));
    EXPECT_EQ(ctl.GetCount(L::IDC_LEVEL), static_cast<int>(c.levels));
    EXPECT_EQ(ctl.GetCount(L::IDC_TX_PATTERN), static_cast<int>(c.patterns));
    EXPECT_EQ(ctl.Get(L::IDC_TX_MASK).items, c.masks);
    EXPECT_EQ(ctl.Get(L::IDC_RX_MASK).items, c.masks);
    EXPECT_EQ(ctl.Get(L::IDC_SUB_BAND_1).shown, c.subBandsShown);
    EXPECT_EQ(ctl.Get(L::IDC_SUB_BAND_SELECTION).shown, c.selectionShown);
    EXPECT_EQ(ctl.GetText(L::IDC_PRM), c.type == 3 ? "TMR" : "PRM");
    EXPECT_EQ(ctl.GetText(L::IDC_INTER_PPDU_UNIT), c.type == 3 ? "1 ms" : "10 us");
    EXPECT_EQ(ctl.IsEnabled(L::IDC_FEC), c.type != 3);
    EXPECT_EQ(ctl.IsEnabled(L::IDC_PRM), c.type != 5);
    // Position 1 is FEC on. Types 3 and 5 both start with it, but only type 3 also locks the list.
    EXPECT_EQ(ctl.GetCurSel(L::IDC_FEC), c.type == 3 || c.type == 5 ? 1 : 0);
    EXPECT_FALSE(dlg.IsApplyEnabled());
    ASSERT_EQ(f.Writes().size(), 1u);
    // The last two bytes are the payload length, 0. Opening the dialog sends this request and
    // nothing else.
    EXPECT_EQ(f.Writes()[0], (Bytes{GET_PHY_PARAMS, 0x80, 0, 0}));
  }
  // A sub-band box is enabled only from 1.3.1.0.
  PhyDialog d;
  d.Open(3, kFw1);
  EXPECT_FALSE(d.logic.Controls().IsEnabled(L::IDC_SUB_BAND_1));
}

TEST_F(PhyParamsDialogTest, EnableRules) {
  // Checks: T transmit test, R receive test, C continuous, M sweep MCS,
  // P sweep PPDU length, a AGC off, p PRM off.
  const int kIds[] = {L::IDC_RX_TEST_MODE, L::IDC_TX_TEST_MODE, L::IDC_SWEEP_MCS, L::IDC_PPDU_COUNT,
                      L::IDC_PPDU_LENGTH,  L::IDC_TX_PATTERN,   L::IDC_TX_BYTE,   L::IDC_RX_PATTERN,
                      L::IDC_GAIN,         L::IDC_MODULATION,   L::IDC_LEVEL,     L::IDC_FEC};
  // The position in the enabled string is the index in kIds. "T" without C opens the PPDU count
  // (index 3) and closes the MCS sweep (index 2); "TC" does the reverse. A PPDU length sweep
  // closes the length field, and an MCS sweep closes modulation and FEC but leaves the level open.
  // With PRM on, type 1 closes modulation and level while type 3 keeps them open.
  const struct {
    WORD type;
    const char* checks;
    const char* enabled;  // one letter per id above
  } cases[] = {
      {1, "C", "YY.........Y"},
      {1, "Cp", "YY.......YYY"},
      {1, "TC", ".YY.YYY....Y"},
      {1, "T", ".Y.YYYY....Y"},
      {1, "TCP", ".YYY.YY....Y"},
      {1, "TCMp", ".YYYYYY...Y."},
      {1, "RC", "Y......Y...Y"},
      {1, "Ca", "YY......Y..Y"},
      {3, "C", "YY.......YY."},
      {3, "TCM", ".YYYYYY...Y."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.checks);
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    // The dialog already exists here, which is fine because the device type is read in
    // OnInitDialog and not in the constructor.
    f.m_device.m_nDeviceType = c.type;
    f.m_device.m_dwFirmwareVersion = kFw2;
    dlg.OnInitDialog();
    const std::string checks = c.checks;
    auto has = [&](char ch) { return checks.find(ch) != std::string::npos ? 1 : 0; };
    auto& ctl = dlg.Controls();
    ctl.SetCheck(L::IDC_TX_TEST_MODE, has('T'));
    ctl.SetCheck(L::IDC_RX_TEST_MODE, has('R'));
    ctl.SetCheck(L::IDC_CONTINUOUS, has('C'));
    ctl.SetCheck(L::IDC_SWEEP_MCS, has('M'));
    ctl.SetCheck(L::IDC_SWEEP_PPDU_LENGTH, has('P'));
    // The letters a and p mean off, so a case without them runs with AGC and PRM checked.
    ctl.SetCheck(L::IDC_AGC, has('a') ? 0 : 1);
    ctl.SetCheck(L::IDC_PRM, has('p') ? 0 : 1);
    // One notification after all the boxes are set is enough, since the enable states are worked
    // out from the whole form and not just from the control that changed.
    dlg.OnControlChanged(L::IDC_TX_TEST_MODE);
    std::string got;
    for (int id : kIds) got += ctl.IsEnabled(id) ? 'Y' : '.';
    EXPECT_EQ(got, c.enabled);
  }
}

TEST_F(PhyParamsDialogTest, TransmitRoboAddsTheRepetitionModulationsWhichForceFec) {
  PhyDialog d;
  d.Open(1, 0);
  // With PRM on, the modulation list of a type 1 device is disabled, so it is switched off first,
  // as a user would have to do.
  d.Click(L::IDC_PRM, 0);
  d.Click(L::IDC_TX_ROBO, 1);
  EXPECT_EQ(d.logic.Controls().Get(L::IDC_MODULATION).items,
            (std::vector<std::string>{"DBPSK", "DQPSK", "D8PSK", "DBPSK+1/4 REP", "DBPSK+1/8 REP"}));
  // Position 4 is "DBPSK+1/8 REP", one of the two entries that ROBO appended. Choosing it turns
  // FEC on and locks the list.
  d.Select(L::IDC_MODULATION, 4);
  EXPECT_EQ(d.logic.Controls().GetCurSel(L::IDC_FEC), 1);
  EXPECT_FALSE(d.logic.Controls().IsEnabled(L::IDC_FEC));
  // Removing ROBO shortens the list to three entries, so position 4 no longer exists. The
  // selection falls back to 0, which needs no forced FEC, and the FEC list opens again.
  d.Click(L::IDC_TX_ROBO, 0);
  EXPECT_EQ(d.logic.Controls().GetCount(L::IDC_MODULATION), 3);
  EXPECT_EQ(d.logic.Controls().GetCurSel(L::IDC_MODULATION), 0);
  EXPECT_TRUE(d.logic.Controls().IsEnabled(L::IDC_FEC));
}

// The test-mode messages ask for a point-to-point connection first, the system parameter messages
// do not. When both sides changed, transmit goes out before receive.
TEST_F(PhyParamsDialogTest, EachSideSendsItsOwnMessage) {
  const struct {
    const char* name;
    std::function<void(PhyDialog&)> edit;
    std::vector<BYTE> sent;
    int pointToPoint;
  } cases[] = {
      {"transmit system", [](PhyDialog& t) { t.Select(L::IDC_LEVEL, 3); }, {SET_PHY_TX_SYSTEM_PARAMS}, 0},
      {"receive system", [](PhyDialog& t) { t.Click(L::IDC_RX_ROBO, 1); }, {SET_PHY_RX_SYSTEM_PARAMS}, 0},
      {"both", [](PhyDialog& t) {
         t.Click(L::IDC_TX_ROBO, 1);
         t.Click(L::IDC_AGC, 0);
       },
       {SET_PHY_TX_SYSTEM_PARAMS, SET_PHY_RX_SYSTEM_PARAMS}, 0},
      {"transmit test", [](PhyDialog& t) {
         t.Click(L::IDC_TX_TEST_MODE, 1);
         // Transmit test mode checks the PPDU length, so a valid one is needed for Apply to get
         // through.
         t.Type(L::IDC_PPDU_LENGTH, "100");
       },
       {SET_PHY_TX_TEST_MODE}, 1},
      {"receive test", [](PhyDialog& t) { t.Click(L::IDC_RX_TEST_MODE, 1); }, {SET_PHY_RX_TEST_MODE}, 1},
      {"nothing", [](PhyDialog&) {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhyDialog d;
    d.Open(1, 0);
    c.edit(d);
    EXPECT_TRUE(d.logic.OnApply()) << (d.frame.m_boxes.empty() ? "" : d.frame.m_boxes[0].text);
    EXPECT_EQ(d.SentTypes(), c.sent);
    EXPECT_EQ(d.frame.m_nEnsurePointToPoint, c.pointToPoint);
    // One delay of 250 for each message sent, hence an empty list when nothing changed.
    EXPECT_EQ(d.host.m_delays, std::vector<DWORD>(c.sent.size(), 250));
    EXPECT_FALSE(d.logic.IsApplyEnabled());
  }
}

TEST_F(PhyParamsDialogTest, TurningTransmitTestOffSendsTheTestMessageWithTheBitCleared) {
  PhyDialog d;
  d.Open(1, 0);
  d.Click(L::IDC_TX_TEST_MODE, 1);
  d.Type(L::IDC_PPDU_LENGTH, "10");
  ASSERT_TRUE(d.logic.OnApply());
  // Drops the message that switched the test on, so that Writes()[0] below is the one that
  // switches it off.
  d.frame.m_messages.clear();
  d.Click(L::IDC_TX_TEST_MODE, 0);
  ASSERT_TRUE(d.logic.OnApply());
  ASSERT_EQ(d.SentTypes(), std::vector<BYTE>{SET_PHY_TX_TEST_MODE});
  const Bytes w = d.frame.Writes()[0];
  // The flags are the first payload word, right after the four header bytes. The test message has
  // to be sent once more with its bit clear, since that is how the device learns that the test is
  // over.
  EXPECT_EQ(Le16At(w, 4) & PhyFlagTxTestMode, 0);
  EXPECT_EQ(Le16At(w, 2), 26);  // PRIME: the short layout
}

TEST_F(PhyParamsDialogTest, PpduChecksKeepTheDialogOpen) {
  // The FEC setting picks the upper limit, 377 with FEC and 756 without. The rows test each limit
  // and the value just above it, plus 0 below the common minimum of 1.
  const struct {
    int fec;
    const char* length;
    const char* message;  // empty: accepted
  } cases[] = {
      {1, "377", ""},
      {1, "378", "PPDU Length 378 should be between between 1 and 377."},
      {0, "756", ""},
      {0, "757", "PPDU Length 757 should be between between 1 and 756."},
      {0, "0", "PPDU Length 0 should be between between 1 and 756."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    PhyDialog d;
    d.Open(1, 0);
    // The length is checked in transmit test mode, so the mode must be on for these rows to mean
    // anything.
    d.Click(L::IDC_TX_TEST_MODE, 1);
    d.Select(L::IDC_FEC, c.fec);
    d.Type(L::IDC_PPDU_LENGTH, c.length);
    d.logic.OnOK();
    if (*c.message == '\0') {
      EXPECT_TRUE(d.host.m_bEnded);
      continue;
    }
    EXPECT_EQ(BoxTexts(d.frame), std::vector<std::string>{c.message});
    EXPECT_EQ(d.host.m_nFocus, L::IDC_PPDU_LENGTH);
    EXPECT_FALSE(d.host.m_bEnded);
    EXPECT_TRUE(d.frame.Writes().empty());
    // The refused edits stay pending, so the user can correct the length and apply again.
    EXPECT_TRUE(d.logic.IsApplyEnabled());
  }
  // A sweep needs at least one PPDU per setting.
  PhyDialog d;
  d.Open(1, 0);
  d.Click(L::IDC_TX_TEST_MODE, 1);
  d.Click(L::IDC_SWEEP_MCS, 1);
  d.Type(L::IDC_PPDU_COUNT, "0");
  // A valid length, so the PPDU count of 0 is the sole reason left for refusing.
  d.Type(L::IDC_PPDU_LENGTH, "5");
  EXPECT_FALSE(d.logic.OnApply());
  EXPECT_EQ(BoxTexts(d.frame), std::vector<std::string>{"PPDU Number must be greater than 0."});
}

TEST_F(PhyParamsDialogTest, ReplyDecodingWithOutOfRangeValues) {
  // Words 14 and 28 carry the data pattern in the high byte, counted from 1, so 0x0000 is invalid
  // and so is 0x0400 with three patterns. Rows about other fields set 0x0100 there to keep the
  // pattern messages away.
  const struct {
    const char* name;
    WORD type;
    PhyReply reply;
    std::vector<std::string> boxes;
    std::function<void(const L&)> check;
  } cases[] = {
      {"plain PRIME reply", 1,
       PhyReply().Word(0, PhyFlagFec | PhyFlagTxRobo | PhyFlagContinuous).Word(2, 4).Word(4, 6).Word(6, 300)
           .Word(14, 0x0107).Word(26, 5).Word(28, 0x0200).Word(30, 1).Word(32, 40).Word(34, 3),
       {},
       [](const L& l) {
         // Modulation 4 is accepted because the flags include PhyFlagTxRobo. Without that flag
         // even 3 is refused for type 1, as the third row shows.
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_MODULATION), 4);
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_LEVEL), 6);
         EXPECT_EQ(l.Controls().GetText(L::IDC_PPDU_LENGTH), "300");
         EXPECT_EQ(l.Controls().GetText(L::IDC_TX_BYTE), "7");
         // The word 0x0200 has pattern 2 in its high byte, which is list position 1.
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_RX_PATTERN), 1);
         EXPECT_EQ(l.Controls().GetText(L::IDC_GAIN), "5");
         EXPECT_EQ(l.Controls().GetText(L::IDC_AGC_MAX), "40");
         EXPECT_EQ(l.Controls().GetText(L::IDC_TX_MASK), "00.00.00.00.00.00.00.00.00.00");
       }},
      {"values out of range", 1, PhyReply().Word(2, 5).Word(4, 8).Word(14, 0x0400).Word(26, 8).Word(28, 0x0000),
       {"Unsupported Modulation value received from device.", "Unsupported Transmit Level received from device.",
        "Invalid TX Data Pattern received from device, resetting back to 0.",
        "Unsupported Gain value received from device.",
        "Invalid RX Data Pattern received from device, resetting back to 0."},
       [](const L& l) {
         // An unsupported modulation or gain goes back to 0, whereas an unsupported level leaves
         // the list where it was. The two look alike here because the level was already at 0.
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_MODULATION), 0);
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_LEVEL), 0);  // unchanged
         EXPECT_EQ(l.Controls().GetText(L::IDC_GAIN), "0");
       }},
      {"repetition without ROBO", 1, PhyReply().Word(2, 3).Word(14, 0x0100).Word(28, 0x0100),
       {"Invalid Modulation value (ROBO mode not specified) received from device."},
       [](const L& l) { EXPECT_EQ(l.Controls().GetCurSel(L::IDC_MODULATION), 0); }},
      {"G3 level above 32", 3, PhyReply().Word(2, 3).Word(4, 33).Word(14, 0x0100).Word(28, 0x0100),
       {"Unsupported Transmit Level 33 received from device."},
       [](const L& l) {
         // The same value 3 that type 1 refuses without ROBO is an ordinary entry for type 3,
         // which has four modulations.
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_MODULATION), 3);
         EXPECT_EQ(l.Controls().GetCurSel(L::IDC_LEVEL), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhyDialog d;
    d.Open(c.type, kFw1);
    // A bad value does not reject the reply: it gets its own message, the other fields are still
    // taken, and the result stays 0.
    EXPECT_EQ(d.Reply(c.reply.b), 0);
    EXPECT_EQ(BoxTexts(d.frame), c.boxes);
    c.check(d.logic);
    EXPECT_FALSE(d.logic.IsApplyEnabled());
  }
}

TEST_F(PhyParamsDialogTest, AReplyAsksOnlyOverUnappliedEdits) {
  PhyDialog d;
  d.Open(1, 0);
  // Level 2 differs from both the initial 0 and the edited 5, so the final check shows where the
  // value came from.
  const Bytes reply = PhyReply().Word(4, 2).Word(14, 0x0100).Word(28, 0x0100).b;
  d.frame.m_nBoxAnswer = IDNO;
  d.Select(L::IDC_LEVEL, 5);
  EXPECT_EQ(d.Reply(reply), 1);
  EXPECT_EQ(BoxTexts(d.frame),
            std::vector<std::string>{"PHY Parameters received from the device, do you want to update the form?"});
  EXPECT_EQ(d.logic.Controls().GetCurSel(L::IDC_LEVEL), 5);
  // A short reply changes nothing.
  d.frame.m_boxes.clear();
  // Twenty bytes are too few for a reply, and it is dropped before the question is asked, even
  // though an edit is pending.
  EXPECT_EQ(d.Reply(Bytes(20, 0)), 0);
  EXPECT_TRUE(d.frame.m_boxes.empty());
  d.frame.m_nBoxAnswer = IDYES;
  EXPECT_EQ(d.Reply(reply), 0);
  EXPECT_EQ(d.logic.Controls().GetCurSel(L::IDC_LEVEL), 2);
}

TEST_F(PhyParamsDialogTest, ChoosingAMaskSetsBothListsAndTheSelection) {
  PhyDialog d;
  d.Open(3, kFw2);
  // Position 2 is "Cenelec B". The same index into GetToneMaskSetA gives the selection text
  // expected below.
  d.logic.Controls().SetCurSel(L::IDC_TX_MASK, 2);
  d.logic.OnMaskSelected(L::IDC_TX_MASK);
  EXPECT_EQ(d.logic.Controls().GetCurSel(L::IDC_RX_MASK), 2);
  EXPECT_EQ(d.logic.Controls().GetText(L::IDC_SUB_BAND_SELECTION), GetToneMaskSetA()[2].selection);
  EXPECT_TRUE(d.logic.IsApplyEnabled());
  // A mask text that does not read stops its message only.
  d.Type(L::IDC_RX_MASK, "01.02");
  // OnApply still succeeds although "01.02" is no complete mask: the receive message is left out,
  // the transmit message goes out, and the focus moves to the field to correct.
  ASSERT_TRUE(d.logic.OnApply());
  EXPECT_EQ(d.SentTypes(), std::vector<BYTE>{SET_PHY_TX_SYSTEM_PARAMS});
  EXPECT_EQ(d.host.m_nFocus, L::IDC_RX_MASK);
}

}  // namespace
