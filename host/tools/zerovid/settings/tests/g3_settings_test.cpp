// The G3 MAC and ADP settings dialogs over the G3 attribute objects: the
// checks of the form, the records sent, and what Refresh and a reply do to
// the form.
#include <algorithm>
#include <map>

#include "model/G3Attributes.h"
#include "settings/G3Settings.h"
#include "settings_test_support.h"

namespace {

using Mac = CG3MacSettingsLogic;
using Adp = CG3AdpSettingsLogic;

// The result of FindPib is dereferenced unchecked, so the id must name an existing attribute.
// ULONGLONG is wide enough for the eight-byte value that the first test puts into 0x7D.
ULONGLONG ValueOf(DWORD id) {
  return FindPib(id)->GetValue();
}

// Writes the shared attribute object behind the form's back, which is how the tests play the
// device. An open form goes on showing its old text until OnMacPibReply.
void SetAttribute(DWORD id, ULONGLONG value) {
  FindPib(id)->SetValue(value);
}

// The attribute objects are the program's own; each test leaves them as it
// found them.
class G3SettingsTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // The raw bytes of each attribute are copied before the first SetAttribute below. Saving later
    // would make TearDown restore the test values instead of the program's own.
    for (DWORD id : GetPibIds()) {
      auto bytes = FindPib(id)->GetValueBytes();
      m_saved[id] = Bytes(bytes.begin(), bytes.end());
    }
    // The expected texts and bounds rest on these values. For example, 0x4F = 3 and 0x57 = 8 are
    // the minimum and maximum backoff exponents, hence "between 3 and 8" for the maximum. They
    // also keep the fields valid, so that a test meets just the error it provokes.
    SetAttribute(0x4E, 4);
    SetAttribute(0x4F, 3);
    SetAttribute(0x57, 8);
    SetAttribute(0x59, 5);
    SetAttribute(0x10, 4);
    SetAttribute(0x06, 1);  // the lowest the form accepts
    SetAttribute(0x1B, 52);
  }
  void TearDown() override {
    // Restores through SetValueBytes, the counterpart of the GetValueBytes used for saving.
    // GoogleTest runs TearDown after a failed ASSERT too, so a broken test does not leak its
    // values into the next one.
    for (auto& [id, bytes] : m_saved) FindPib(id)->SetValueBytes(bytes.data(), static_cast<UINT>(bytes.size()));
    ManualClockTest::TearDown();
  }

  // Opens the form and then drops the traffic and the request count that OnInitDialog caused, so
  // the tests count just what they trigger themselves. A test that checks the opening request must
  // call OnInitDialog directly.
  template <class Logic>
  void Open(Logic& logic) {
    logic.SetVisible(true);
    logic.OnInitDialog();
    frame.m_messages.clear();
    frame.m_nRequestG3MacPibs = 0;
  }

  // The ids one Apply sends, in the map's order.
  static std::vector<DWORD> WritableIds(bool adp) {
    std::vector<DWORD> out;
    for (DWORD id : GetPibIds()) {
      // kLastAdpNibId splits the id range: ids up to it belong to the ADP form, higher ones to the
      // MAC form. The order of GetPibIds is kept because the payload comparisons depend on it.
      if (!FindPib(id)->IsReadOnly() && (id <= kLastAdpNibId) == adp) out.push_back(id);
    }
    return out;
  }

  // The logic objects are built from frame and host as locals of the test body, so these fixture
  // members outlive them.
  CRecordingFrame frame;
  CManualDialogHost host;
  std::map<DWORD, Bytes> m_saved;
};

TEST_F(G3SettingsTest, TheFormOpensWithTheAttributesAndAsksForFreshOnes) {
  SetAttribute(0x51, 2);  // only 1 means promiscuous
  // Eight different bytes, so a swapped or truncated conversion would show. The form prints them
  // as one decimal number, 72623859790382856.
  SetAttribute(0x7D, 0x0102030405060708ull);
  Mac mac{frame, host};
  mac.OnInitDialog();
  EXPECT_EQ(frame.m_nRequestG3MacPibs, 1);
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MIN_BACKOFF_EXPONENT), "3");
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_PAN_COORD_EXT_ADDRESS), "72623859790382856");
  EXPECT_EQ(mac.Controls().GetCheck(Mac::IDC_PROMISCUOUS_MODE), 0);
  EXPECT_FALSE(mac.Controls().IsEnabled(Mac::IDC_PAN_ID));
  EXPECT_TRUE(mac.Controls().IsEnabled(Mac::IDC_MAX_FRAME_RETRIES));
  EXPECT_FALSE(mac.IsApplyEnabled());
  // Storing writes the check state back.
  mac.Controls().SetText(Mac::IDC_MAX_FRAME_RETRIES, "6");
  ASSERT_TRUE(mac.OnApply());
  // Only the retries were edited, yet 0x51 went from 2 to 0: Apply stores the whole form, and the
  // cleared check box reads as 0. The id is not among the four that the MAC form sends, so this
  // changes just the attribute object.
  EXPECT_EQ(ValueOf(0x51), 0u);

  Adp adp{frame, host};
  adp.OnInitDialog();
  EXPECT_EQ(adp.Controls().GetText(Adp::IDC_MAX_HOPS), "4");
  EXPECT_EQ(adp.Controls().GetText(Adp::IDC_TONE_MASK), "");
  EXPECT_FALSE(adp.Controls().IsEnabled(Adp::IDC_TONE_MASK));
}

// Each case gets its own frame, host and dialog, and expects exactly one message. In "not a
// number" both fields are bad, but the checks stop at the first failure, so the retries value 9 is
// not reported.
TEST_F(G3SettingsTest, MacChecksRunInTableOrderWithTheBackoffExponentCrossBounds) {
  const struct {
    const char* name;
    std::vector<std::pair<int, const char*>> edits;
    const char* message;
    int focus;
  } cases[] = {
      // The minimum meets the maximum the form held before this exchange.
      {"min above the max", {{Mac::IDC_MAX_BACKOFF_EXPONENT, "3"}, {Mac::IDC_MIN_BACKOFF_EXPONENT, "5"}},
       "Enter an integer between 0 and 3.", Mac::IDC_MIN_BACKOFF_EXPONENT},
      {"max below the new min", {{Mac::IDC_MIN_BACKOFF_EXPONENT, "6"}, {Mac::IDC_MAX_BACKOFF_EXPONENT, "5"}},
       "Enter an integer between 6 and 8.", Mac::IDC_MAX_BACKOFF_EXPONENT},
      {"max above 8", {{Mac::IDC_MAX_BACKOFF_EXPONENT, "9"}}, "Enter an integer between 3 and 8.",
       Mac::IDC_MAX_BACKOFF_EXPONENT},
      {"not a number", {{Mac::IDC_MAX_CSMA_BACKOFFS, "4x"}, {Mac::IDC_MAX_FRAME_RETRIES, "9"}}, "Enter an integer.",
       Mac::IDC_MAX_CSMA_BACKOFFS},
      {"signed 64-bit address", {{Mac::IDC_MAC_COORD_EXT_ADDRESS, "-1"}}, "Enter a positive integer.",
       Mac::IDC_MAC_COORD_EXT_ADDRESS},
      {"retries", {{Mac::IDC_MAX_FRAME_RETRIES, "8"}}, "Enter an integer between 0 and 7.",
       Mac::IDC_MAX_FRAME_RETRIES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame f;
    CManualDialogHost h;
    Mac mac{f, h};
    mac.SetVisible(true);
    mac.OnInitDialog();
    // Each edit is typed and handled, as the window does.
    for (size_t i = 0; i < c.edits.size(); ++i) {
      mac.Controls().SetText(c.edits[i].first, c.edits[i].second);
      // The last edit is typed here but handled further down, after the boxes are cleared, so a
      // message from an earlier edit cannot be counted. In the first case the maximum 3 is taken
      // in this loop, and the minimum 5 is then checked against it.
      if (i + 1 < c.edits.size()) mac.OnFieldChanged();
    }
    f.m_boxes.clear();
    mac.OnFieldChanged();
    ASSERT_EQ(BoxTexts(f), std::vector<std::string>{c.message});
    EXPECT_EQ(h.m_nFocus, c.focus);
    // Read after the edits, to show that a refused Apply or OK leaves the stored maximum exponent
    // alone. OnOK returns nothing, so its refusal shows in the host not having ended.
    const ULONGLONG before = ValueOf(0x57);
    // Apply and OK refuse while the check fails.
    EXPECT_FALSE(mac.OnApply());
    mac.OnOK();
    EXPECT_FALSE(h.m_bEnded);
    EXPECT_TRUE(f.Writes().empty());
    EXPECT_EQ(ValueOf(0x57), before);
  }
}

TEST_F(G3SettingsTest, MacApplySendsTheFourWritableAttributes) {
  Mac mac{frame, host};
  Open(mac);
  mac.Controls().SetText(Mac::IDC_MAX_FRAME_RETRIES, "3");
  mac.OnFieldChanged();
  EXPECT_TRUE(mac.IsApplyEnabled());
  ASSERT_TRUE(mac.OnApply());
  EXPECT_FALSE(mac.IsApplyEnabled());
  EXPECT_EQ(ValueOf(0x59), 3u);
  ASSERT_EQ(frame.Writes().size(), 1u);
  const Bytes w = frame.Writes()[0];
  EXPECT_EQ(w[0], SET_MAC_PIB);
  // The length field counts what follows the four header bytes: 44 + 4 gives the 48 bytes checked
  // next.
  EXPECT_EQ(Le16At(w, 2), 44);
  EXPECT_EQ(w.size(), 48u);
  EXPECT_EQ(CheckHostMessage(w, false), HostCheck::Ok);
  Bytes expected;
  // The expected records are built from the objects after Apply, when the retries already hold 3.
  // The match therefore shows that the form was stored before the message was put together.
  for (DWORD id : WritableIds(false)) AppendPibRecord(expected, id, FindPib(id)->GetValueBytes());
  EXPECT_EQ(CrcPayloadOf(w), expected);
  std::vector<DWORD> ids = WritableIds(false);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<DWORD>{0x4E, 0x4F, 0x57, 0x59}));
  EXPECT_EQ(frame.m_waits, std::vector<DWORD>{250});
  // Open has reset the counter, so this one request is the read-back made by Apply itself.
  EXPECT_EQ(frame.m_nRequestG3MacPibs, 1);
}

TEST_F(G3SettingsTest, AdpOkSendsAllEighteenWritableNibsAndCloses) {
  Adp adp{frame, host};
  Open(adp);
  // Nothing was edited, and OK still sends the full set of writable attributes.
  adp.OnOK();
  EXPECT_TRUE(host.m_bEnded);
  EXPECT_EQ(host.m_nEndResult, IDOK);
  ASSERT_EQ(frame.Writes().size(), 1u);
  const Bytes w = frame.Writes()[0];
  EXPECT_EQ(Le16At(w, 2), 184);
  EXPECT_EQ(w.size(), 188u);
  Bytes expected;
  for (DWORD id : WritableIds(true)) AppendPibRecord(expected, id, FindPib(id)->GetValueBytes());
  EXPECT_EQ(WritableIds(true).size(), 18u);
  EXPECT_EQ(CrcPayloadOf(w), expected);
  EXPECT_EQ(frame.m_waits, std::vector<DWORD>{1000});
  EXPECT_EQ(frame.m_nRequestG3MacPibs, 1);
}

TEST_F(G3SettingsTest, AdpRangesIncludingTheWhole16BitsOfTheRangelessFields) {
  const struct {
    int id;
    DWORD attribute;
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {
      {Adp::IDC_MAX_HOPS, 0x10, "0", "Enter an integer between 1 and 8."},
      {Adp::IDC_SPY_MODE, 0x1E, "2", "Enter an integer between 0 and 1."},
      {Adp::IDC_WEAK_LQI, 0x1B, "70000", "Enter an integer between 0 and 65535."},
      {Adp::IDC_RREQ_RETRIES, 0x19, "-1", "Enter an integer between 0 and 65535."},
      {Adp::IDC_DISCOVERY_ATTEMPTS_SPEED, 0x06, "", "Enter an integer."},
      {Adp::IDC_WEAK_LQI, 0x1B, "65535", ""},
      {Adp::IDC_BROADCAST_LOG_TTL, 0x02, " 3600 ", ""},
  };
  // SetUp runs once for the whole table, so an accepted value stays in its attribute for the later
  // rows. The 65535 stored in 0x1B is within its range and does not disturb the last row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CRecordingFrame f;
    CManualDialogHost h;
    Adp adp{f, h};
    adp.OnInitDialog();
    adp.Controls().SetText(c.id, c.text);
    adp.OnFieldChanged();
    if (*c.message == '\0') {
      EXPECT_TRUE(f.m_boxes.empty());
      EXPECT_TRUE(adp.OnApply());
      EXPECT_EQ(ValueOf(c.attribute), ParseNumber(c.text));
      continue;
    }
    EXPECT_EQ(BoxTexts(f), std::vector<std::string>{c.message});
    EXPECT_EQ(h.m_nFocus, c.id);
    // A later Apply does not send the refused field as it stands.
    const ULONGLONG before = ValueOf(c.attribute);
    EXPECT_FALSE(adp.OnApply());
    EXPECT_TRUE(f.Writes().empty());
    EXPECT_EQ(ValueOf(c.attribute), before);
  }
}

TEST_F(G3SettingsTest, RefreshWaitsForTheReplyThatThenFillsTheForm) {
  Mac mac{frame, host};
  Open(mac);
  // The device's answer comes later, when the attribute objects change.
  mac.OnRefresh();
  EXPECT_EQ(frame.m_nRequestG3MacPibs, 1);
  EXPECT_TRUE(frame.m_waits.empty());
  // The object now holds 7 while the form still shows 5, as Refresh only posts a request and does
  // not wait. The reply is passed with empty data because the form is filled from the attribute
  // objects.
  SetAttribute(0x59, 7);
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MAX_FRAME_RETRIES), "5");
  // No unapplied edits: the reply fills the form without a question.
  mac.OnMacPibReply({});
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MAX_FRAME_RETRIES), "7");
  EXPECT_FALSE(mac.IsApplyEnabled());

  // With unapplied edits the user decides.
  mac.Controls().SetText(Mac::IDC_MAX_CSMA_BACKOFFS, "2");
  mac.OnFieldChanged();
  SetAttribute(0x59, 1);
  frame.m_boxAnswers = {IDNO};
  mac.OnMacPibReply({});
  ASSERT_EQ(BoxTexts(frame),
            std::vector<std::string>{"MAC Settings received from the device, do you want to update the form?"});
  // Answering No keeps the whole form, including the retries the device has since changed to 1,
  // and leaves the edit ready to be applied.
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MAX_FRAME_RETRIES), "7");
  EXPECT_TRUE(mac.IsApplyEnabled());
  frame.m_boxAnswers = {IDYES};
  mac.OnMacPibReply({});
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MAX_FRAME_RETRIES), "1");
  // Answering Yes replaces all of it: the unapplied 2 is lost and the stored 4 comes back.
  EXPECT_EQ(mac.Controls().GetText(Mac::IDC_MAX_CSMA_BACKOFFS), "4");
  EXPECT_FALSE(mac.IsApplyEnabled());
}

TEST_F(G3SettingsTest, AfterApplyTheDevicesAnswerShowsSilently) {
  Adp adp{frame, host};
  Open(adp);
  // The device takes 9 hops but reports 8 back.
  frame.m_onRequestG3MacPibs = [&] {
    // This runs inside OnApply, when it asks for the attributes again. The form wrote 7 and the
    // object now says 8, so the final text proves that the reply was shown, and the empty box list
    // that no question was asked.
    SetAttribute(0x10, 8);
    adp.OnMacPibReply({});
  };
  adp.Controls().SetText(Adp::IDC_MAX_HOPS, "7");
  adp.OnFieldChanged();
  ASSERT_TRUE(adp.OnApply());
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(adp.Controls().GetText(Adp::IDC_MAX_HOPS), "8");
}

TEST_F(G3SettingsTest, CancelSendsNothingAndKeepsTheAttributes) {
  Mac mac{frame, host};
  Open(mac);
  mac.Controls().SetText(Mac::IDC_MAX_CSMA_BACKOFFS, "1");
  mac.OnFieldChanged();
  mac.OnCancel();
  EXPECT_TRUE(host.m_bEnded);
  EXPECT_EQ(host.m_nEndResult, IDCANCEL);
  EXPECT_TRUE(frame.Writes().empty());
  // The typed 1 was handled by OnFieldChanged but lived in the form alone; the attribute is not
  // written before Apply or OK.
  EXPECT_EQ(ValueOf(0x4E), 4u);
}

}  // namespace
