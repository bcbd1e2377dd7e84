// The PRIME MAC settings dialog: range checks, Apply enabling, the bytes of
// SET_MAC_PIB and the walk of a reply.
#include "settings/PrimeMacSettings.h"
#include "settings_test_support.h"

namespace {

using L = CMACSettingsLogic;

// Each test gets one visible dialog that is already open, with the frame's message list emptied,
// so Writes() counts only what the test itself causes. Table tests instead build a frame, host and
// dialog per case, so one case's edits and boxes can't leak into the next.
class PrimeMacTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    logic.SetVisible(true);
    logic.OnInitDialog();
    // Opening sends a read request, and without this clear it would be counted as the test's first
    // write.
    frame.m_messages.clear();
  }

  LRESULT Reply(const Bytes& list) { return logic.TakeMacPibReply(list); }

  CRecordingFrame frame;
  CManualDialogHost host;
  // It must stay below frame and host: members are built in declaration order and the constructor
  // takes both.
  L logic{frame, host};
};

TEST_F(PrimeMacTest, OpeningShowsDefaultsAndAsksForTheSixTimingAttributes) {
  // A separate frame is needed because the fixture has already dropped its own opening request.
  CRecordingFrame f;
  CManualDialogHost h;
  L fresh{f, h};
  fresh.OnInitDialog();
  EXPECT_EQ(fresh.Controls().GetText(L::IDC_MIN_SWITCH_SEARCH_TIME), "24");
  EXPECT_EQ(fresh.Controls().GetText(L::IDC_CTL_RETX_TIMER), "15");
  EXPECT_FALSE(fresh.IsApplyEnabled());
  EXPECT_FALSE(fresh.Controls().IsEnabled(L::IDC_ACTION_REG_REJECT));
  EXPECT_FALSE(fresh.Controls().Get(L::IDC_BEACONS_PER_FRAME).shown);
  ASSERT_EQ(f.Writes().size(), 1u);
  const Bytes w = f.Writes()[0];
  EXPECT_EQ(w[0], GET_MAC_PIB);
  EXPECT_EQ(w[1], 0x80);
  // The length counts the two CRC words as well as the payload: six ids of 2 bytes make 12, plus 4
  // gives 16.
  EXPECT_EQ(Le16At(w, 2), 16);
  // Ids go out as words, low byte first, so 0x10, 0 is attribute 0x10.
  EXPECT_EQ(CrcPayloadOf(w), (Bytes{0x10, 0, 0x11, 0, 0x12, 0, 0x14, 0, 0x15, 0, 0x18, 0}));
}

TEST_F(PrimeMacTest, ApplyFollowsTheDifferenceFromTheSnapshot) {
  logic.Controls().SetText(L::IDC_MAX_PROMOTION_PDU, "3");
  logic.UpdateApplyState();
  EXPECT_TRUE(logic.IsApplyEnabled());
  logic.Controls().SetText(L::IDC_MAX_PROMOTION_PDU, "0x2");  // the same value, written in hexadecimal
  logic.UpdateApplyState();
  EXPECT_FALSE(logic.IsApplyEnabled());
  logic.Controls().SetCheck(L::IDC_ACTION_UNREGISTER, 1);
  logic.UpdateApplyState();
  EXPECT_TRUE(logic.IsApplyEnabled());
}

TEST_F(PrimeMacTest, OutOfRangeStopsApplyAndOkAtTheFirstFailingEdit) {
  // Limits are inclusive, so the rows sit just outside them: 15 is below 16, and 0x21 is 33, one
  // above 32. Text that is no number gets the same range message. The beacons field is hidden but
  // still checked.
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {L::IDC_MIN_SWITCH_SEARCH_TIME, "15", "Please enter a value between 16 and 32."},
      {L::IDC_MIN_SWITCH_SEARCH_TIME, "0x21", "Please enter a value between 16 and 32."},
      {L::IDC_MAX_PROMOTION_PDU, "5", "Please enter a value between 1 and 4."},
      {L::IDC_PROMOTION_PDU_TX_PERIOD, "1", "Please enter a value between 2 and 8."},
      {L::IDC_BEACONS_PER_FRAME, "6", "Please enter a value between 1 and 5."},
      {L::IDC_SCP_MAX_TX_ATTEMPTS, "abc", "Please enter a value between 2 and 5."},
      {L::IDC_CTL_RETX_TIMER, "21", "Please enter a value between 2 and 20."},
      {L::IDC_MAX_CTL_RETX, "-1", "Please enter a value between 3 and 5."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    dlg.OnInitDialog();
    dlg.Controls().SetText(L::IDC_ACTION_REG_REJECT, "1");  // an edit worth keeping
    dlg.Controls().SetText(c.id, c.text);
    // 9 is outside 3 to 5 too, so the other rows hold a second bad field. A single box with the
    // first field's message then proves that checking stops there. The row that tests this very
    // field keeps its own text.
    dlg.Controls().SetText(L::IDC_MAX_CTL_RETX, c.id == L::IDC_MAX_CTL_RETX ? c.text : "9");  // a later failure
    dlg.UpdateApplyState();
    for (bool ok : {false, true}) {
      f.m_boxes.clear();
      // The opening request is still in the list, so the count is compared with its earlier value
      // and not with zero.
      const size_t writes = f.Writes().size();
      if (ok) dlg.OnOK(); else EXPECT_FALSE(dlg.OnApply());
      EXPECT_EQ(BoxTexts(f), std::vector<std::string>{c.message});
      EXPECT_EQ(f.m_boxes[0].type, static_cast<UINT>(MB_ICONERROR));
      EXPECT_EQ(h.m_nFocus, c.id);
      EXPECT_EQ(f.Writes().size(), writes);
      // The dialog stays open with the user's edits and Apply.
      EXPECT_FALSE(h.m_bEnded);
      EXPECT_TRUE(dlg.IsApplyEnabled());
      EXPECT_EQ(dlg.Controls().GetText(L::IDC_ACTION_REG_REJECT), "1");
    }
  }
}

TEST_F(PrimeMacTest, ApplySendsTheChangedAttributesOneByteEach) {
  // A payload is a run of records: id word, length word, then the value, low bytes first. {0x11,
  // 0, 1, 0, 3} is attribute 0x11, one byte, value 3.
  const struct {
    const char* name;
    std::function<void(CDialogControls&)> edit;
    Bytes payload;  // empty: nothing sent
  } cases[] = {
      {"one field", [](CDialogControls& c) { c.SetText(L::IDC_MAX_PROMOTION_PDU, "3"); }, {0x11, 0, 1, 0, 3}},
      {"table order, low byte",
       [](CDialogControls& c) {
         // The edits are made in another order than the records come out, so the order sent
         // follows the dialog's table and not the user. 258 is 0x102, and its single byte on the
         // wire is 2.
         c.SetText(L::IDC_MAX_CTL_RETX, "4");
         c.SetText(L::IDC_MIN_SWITCH_SEARCH_TIME, "0x20");
         c.SetText(L::IDC_ACTION_PRO_REJECT, "258");
       },
       {0x10, 0, 1, 0, 0x20, 0x18, 0, 1, 0, 4, 0x62, 0, 1, 0, 2}},
      {"both actions checked",
       [](CDialogControls& c) {
         c.SetCheck(L::IDC_ACTION_UNREGISTER, 1);
         c.SetCheck(L::IDC_ACTION_CONN_CLOSE, 1);
         c.SetText(L::IDC_ACTION_REG_REJECT, "1");
       },
       {0x61, 0, 1, 0, 1, 0x60, 0, 1, 0, 1, 0x64, 0, 1, 0, 1}},
      {"the hidden field has no attribute", [](CDialogControls& c) { c.SetText(L::IDC_BEACONS_PER_FRAME, "4"); }, {}},
      {"no change", [](CDialogControls&) {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    dlg.OnInitDialog();
    f.m_messages.clear();
    c.edit(dlg.Controls());
    EXPECT_TRUE(dlg.OnApply());
    // Apply goes off even when nothing was sent, as after editing the hidden field, so the form
    // must have become the new snapshot.
    EXPECT_FALSE(dlg.IsApplyEnabled());
    if (c.payload.empty()) {
      EXPECT_TRUE(f.Writes().empty());
      continue;
    }
    ASSERT_EQ(f.Writes().size(), 1u);
    const Bytes w = f.Writes()[0];
    EXPECT_EQ(w[0], SET_MAC_PIB);
    EXPECT_EQ(w[1], 0x80);
    EXPECT_EQ(Le16At(w, 2), c.payload.size() + 4);
    // Header and CRC words take 8 bytes and the total is rounded up to an even size: a payload of
    // 5 gives 13, sent as 14.
    EXPECT_EQ(w.size(), (c.payload.size() + 9) & ~size_t{1});
    EXPECT_EQ(CrcPayloadOf(w), c.payload);
    EXPECT_EQ(CheckHostMessage(w, false), HostCheck::Ok);
  }
}

// The first Apply leaves the checked box in the snapshot. Clearing it is therefore a difference
// that enables Apply, yet an unchecked action yields no record, so OK closes the dialog with the
// write count still at one.
TEST_F(PrimeMacTest, AnActionUncheckedAgainIsNotSent) {
  logic.Controls().SetCheck(L::IDC_ACTION_CONN_CLOSE, 1);
  ASSERT_TRUE(logic.OnApply());
  ASSERT_EQ(frame.Writes().size(), 1u);
  logic.Controls().SetCheck(L::IDC_ACTION_CONN_CLOSE, 0);
  logic.UpdateApplyState();
  EXPECT_TRUE(logic.IsApplyEnabled());
  logic.OnOK();
  EXPECT_EQ(frame.Writes().size(), 1u);
  EXPECT_TRUE(host.m_bEnded);
  EXPECT_EQ(host.m_nEndResult, IDOK);
}

TEST_F(PrimeMacTest, ReplyWalkSkipsUnknownIdsAndStopsAtATruncatedAttribute) {
  // Record by record: 0x10 sets 30; 0x33 raises a box and is stepped over by its length; 0x15
  // takes four of its five bytes, giving 9, but the walk still advances by all five, or 0x18 would
  // not be found. The last record announces two bytes and has one, so its field keeps the value it
  // had.
  const Bytes list = {
      0x10, 0, 1, 0, 0x1E,                  // 30
      0x33, 0, 1, 0, 7,                     // no such slot
      0x15, 0, 5, 0, 9, 0, 0, 0, 0xAA,      // longer than a field: cut to 4 bytes
      0x18, 0, 1, 0, 4,                     //
      0x12, 0, 2, 0, 6,                     // runs past the end
  };
  EXPECT_EQ(Reply(list), 0);
  EXPECT_EQ(BoxTexts(frame), std::vector<std::string>{"Unrecognized Attribute ID 0x33 received from device!"});
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MIN_SWITCH_SEARCH_TIME), "30");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_CTL_RETX_TIMER), "9");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CTL_RETX), "4");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_PROMOTION_PDU_TX_PERIOD), "5");
  // A reply refreshes the snapshot together with the form, so taking it leaves nothing to apply.
  EXPECT_FALSE(logic.IsApplyEnabled());
}

TEST_F(PrimeMacTest, AShortValueReplacesOnlyTheLowBytes) {
  logic.Controls().SetText(L::IDC_CTL_RETX_TIMER, "0x1234");
  // The result is not checked because 0x1234 is far above the limit of 20. What matters is that
  // the field holds this value when the reply comes in.
  logic.OnApply();
  EXPECT_EQ(Reply({0x15, 0, 1, 0, 0x07}), 0);
  // The single byte 0x07 replaces 0x34 and the upper byte 0x12 stays.
  EXPECT_EQ(logic.GetField(5), 0x1207u);
}

TEST_F(PrimeMacTest, AReplyOverUnappliedEditsAsksFirst) {
  const Bytes list = {0x11, 0, 1, 0, 4};
  // No edits: silent.
  EXPECT_EQ(Reply(list), 0);
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_PROMOTION_PDU), "4");

  logic.Controls().SetText(L::IDC_MAX_PROMOTION_PDU, "1");
  logic.UpdateApplyState();
  frame.m_nBoxAnswer = IDNO;
  // A return of 1 means the user refused the reply; 0 means it was taken. The refused value must
  // leave both the edit and the enabled Apply alone.
  EXPECT_EQ(Reply({0x11, 0, 1, 0, 3}), 1);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "MAC Settings received from the device, do you want to update the form?");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_PROMOTION_PDU), "1");
  EXPECT_TRUE(logic.IsApplyEnabled());

  // The refusal left the edit pending, so the same reply now meets the same state with the other
  // answer. It replaces the edit and becomes the new snapshot.
  frame.m_nBoxAnswer = IDYES;
  EXPECT_EQ(Reply({0x11, 0, 1, 0, 3}), 0);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_PROMOTION_PDU), "3");
  EXPECT_FALSE(logic.IsApplyEnabled());
}

}  // namespace
