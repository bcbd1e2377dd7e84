// The settings dialogs against the fake modem, in one thread: what Apply
// writes reaches the modem, the modem's replies come back through the
// view's dispatcher to the open dialog among the frame's reply readers, and
// waits deliver whatever arrived meanwhile.
#include <memory>

#include "ModemLoopback.h"
#include "doubles/RecordingChart.h"
#include "model/G3Attributes.h"
#include "settings/G3Settings.h"
#include "settings/PhyParamsDialog.h"
#include "settings/PrimeMacSettings.h"
#include "settings/SystemConfig.h"
#include "settings_test_support.h"

namespace {

using fakemodem::CFakeModem;
using fakemodem::DeviceModel;

// A test calls Connect(), opens a dialog through one of the smart pointers and pumps the loop.
// Writes then reach the modem, and its replies come back through the view to the open member,
// which hands them to the dialog that exists.
class SettingsLoopbackTest : public ManualClockTest {
 protected:
  void Connect(BYTE type) {
    // The loop was built on the old modem, so it has to go before that modem is replaced below.
    loop.reset();
    modem = std::make_unique<CFakeModem>(DeviceModel::Make(type));
    view.SetMainFrame(&frame);
    view.SetStatusChart(&status);
    frame.InitSystemInfoPane();
    loop = std::make_unique<fakemodem::CModemLoopback>(*modem, frame, view);
    // The replies reach the dialog that is open, as its window would put
    // it among the frame's readers.
    frame.ReplyReaders().Add(&open);
    // Waits inside a dialog run this handler, so an Apply that waits for a reply gets it before it
    // returns. The loop is looked up at each call, which keeps the handler valid after another
    // Connect().
    frame.m_onPump = [this](DWORD) { loop->Pump(); };
    frame.m_onRequestG3MacPibs = [this] { frame.WriteToDevice(BuildGetMacPibG3(GetPibIds()).GetBytes()); };
    // The system information exchange is finished before a test opens its dialog.
    frame.WriteToDevice(BuildGetSystemInfo().GetBytes());
    loop->Pump();
  }
  void TearDown() override {
    // The attribute objects are the program's; leave them as found.
    for (auto& [id, bytes] : saved) FindPib(id)->SetValueBytes(bytes.data(), static_cast<UINT>(bytes.size()));
    ManualClockTest::TearDown();
  }
  // Call this before Connect(), since replies from the modem may change the shared attribute
  // objects.
  void SaveAttributes() {
    for (DWORD id : GetPibIds()) {
      auto bytes = FindPib(id)->GetValueBytes();
      saved[id] = Bytes(bytes.begin(), bytes.end());
    }
  }

  CRecordingFrame frame;
  CRecordingChart status;
  CZerovidView view;
  CManualDialogHost host;
  std::unique_ptr<CFakeModem> modem;
  // Declared after the modem, frame and view it joins, so it is destroyed before them.
  std::unique_ptr<fakemodem::CModemLoopback> loop;
  std::unique_ptr<CSystemConfigLogic> config;
  std::unique_ptr<CG3MacSettingsLogic> g3;
  std::unique_ptr<CPhyParamsLogic> phy;
  // Whichever of the three exists.
  struct COpenDialog : IReplyReader {
    // The pointers are examined when a reply arrives, not here, so dialogs may come and go between
    // replies. With no matching dialog the reply is dropped.
    explicit COpenDialog(SettingsLoopbackTest& test) : t(test) {}
    void OnSystemInfoReply(std::span<const BYTE> data) override {
      if (t.config) t.config->OnSystemInfoReply(data);
    }
    void OnMacPibReply(std::span<const BYTE> records) override {
      if (t.g3) t.g3->OnMacPibReply(records);
    }
    void OnPhyParamsReply(std::span<const BYTE> payload) override {
      if (t.phy) t.phy->OnPhyParamsReply(payload);
    }
    SettingsLoopbackTest& t;
  } open{*this};
  std::map<DWORD, Bytes> saved;
};

TEST_F(SettingsLoopbackTest, SystemConfigurationReadBackMatchesOrNot) {
  for (BYTE type : {1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(type));
    frame.m_boxes.clear();
    Connect(type);
    config = std::make_unique<CSystemConfigLogic>(frame, host);
    config->SetVisible(true);
    config->OnInitDialog();
    loop->Pump();
    ASSERT_EQ(config->GetDeviceType(), type);
    auto& c = config->Controls();
    c.SetText(CSystemConfigLogic::IDC_MAX_CONN, "3");
    c.SetText(CSystemConfigLogic::IDC_RX_MAX_HOLD_PPDU, "2");
    // The two ports must differ, because an IPv4 device, type 2, is refused when they are the
    // same.
    c.SetCurSel(CSystemConfigLogic::IDC_HOST_PORT, 1);
    c.SetCurSel(CSystemConfigLogic::IDC_DIAG_PORT, 0);
    if (type == 1) c.SetText(CSystemConfigLogic::IDC_DEST_ADDR, "77");
    if (type == 2) c.SetText(CSystemConfigLogic::IDC_GATEWAY, "192.168.1.254");
    if (type == 3) {
      c.SetText(CSystemConfigLogic::IDC_G3_PAN_ID, "4660");
      c.SetText(CSystemConfigLogic::IDC_SEGMENT_LENGTH, "256");
    }
    config->UpdateApplyState();
    frame.m_boxAnswers = {IDYES};  // reset the device
    // The write, the reset question, the reset and the read-back all happen inside this call, as
    // its waits pump the loop. Exactly one box afterwards means the values read back matched.
    ASSERT_TRUE(config->OnApply()) << (frame.m_boxes.empty() ? "" : frame.m_boxes.back().text);
    EXPECT_EQ(BoxTexts(frame),
              std::vector<std::string>{"Device must be reset for new settings to take affect, reset device now?"});
    EXPECT_EQ(modem->Model().macMaxConn, 3);
    EXPECT_EQ(c.GetText(CSystemConfigLogic::IDC_MAX_CONN), "3");
    EXPECT_FALSE(config->IsVerifyPending());

    // A device that keeps its values fails the check.
    modem->Model().keepsSystemConfig = true;
    frame.m_boxes.clear();
    // Without a reset the read-back still takes place: the form wrote 2, the modem still reports
    // 3, and the check fails.
    frame.m_boxAnswers = {IDNO};
    c.SetText(CSystemConfigLogic::IDC_MAX_CONN, "2");
    config->UpdateApplyState();
    ASSERT_TRUE(config->OnApply());
    // The reset question comes first in the list, so the error is looked for at the end.
    EXPECT_EQ(BoxTexts(frame).back(),
              "Error!  Values refreshed from the device do not match values written to the device!");
    EXPECT_EQ(c.GetText(CSystemConfigLogic::IDC_MAX_CONN), "3");
    // The next Connect() asks for system information, and open would pass that reply to this
    // dialog if it still existed.
    config.reset();
  }
}

TEST_F(SettingsLoopbackTest, G3MacApplyReachesTheModemAndRefreshShowsItsValues) {
  // Taken before Connect(), while the attributes are still as the program left them.
  SaveAttributes();
  Connect(3);
  g3 = std::make_unique<CG3MacSettingsLogic>(frame, host);
  g3->SetVisible(true);
  g3->OnInitDialog();
  loop->Pump();
  using D = CG3MacSettingsLogic;
  // The form shows the device's values once its reply arrives.
  const auto& attrs = modem->Model().g3Attributes;
  const Bytes& retries = attrs.at(0x59).value;
  // The modem keeps the value as bytes, low byte first, so two are joined: {2, 0} would read as 2.
  EXPECT_EQ(g3->Controls().GetText(D::IDC_MAX_FRAME_RETRIES), std::to_string(retries[0] | (retries[1] << 8)));

  g3->Controls().SetText(D::IDC_MAX_FRAME_RETRIES, "6");
  g3->OnFieldChanged();
  ASSERT_TRUE(g3->OnApply()) << (frame.m_boxes.empty() ? "" : frame.m_boxes.back().text);
  loop->Pump();
  EXPECT_EQ(modem->Model().g3Attributes.at(0x59).value[0], 6);
  EXPECT_TRUE(frame.m_boxes.empty());

  // The device changes on its own; Refresh shows it in the open form.
  modem->Model().g3Attributes.at(0x4E).value = {2, 0};
  g3->OnRefresh();
  loop->Pump();
  EXPECT_EQ(g3->Controls().GetText(D::IDC_MAX_CSMA_BACKOFFS), "2");
  // Still 6 after a refresh from the device, so the earlier Apply really was stored there.
  EXPECT_EQ(g3->Controls().GetText(D::IDC_MAX_FRAME_RETRIES), "6");
  EXPECT_FALSE(g3->IsApplyEnabled());
  g3.reset();
}

TEST_F(SettingsLoopbackTest, PhyParametersReadAndWriteEachDeviceType) {
  for (BYTE type : {1, 3, 4, 5}) {
    SCOPED_TRACE(static_cast<int>(type));
    frame.m_boxes.clear();
    Connect(type);
    phy = std::make_unique<CPhyParamsLogic>(frame, host);
    phy->SetVisible(true);
    phy->OnInitDialog();
    loop->Pump();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(frame.m_boxes.empty()) << frame.m_boxes.front().text;
    EXPECT_FALSE(phy->IsApplyEnabled());
    // The list position is also the level the modem stores, as the check after Apply shows.
    const int level = type == 3 ? 20 : 5;
    phy->Controls().SetCurSel(CPhyParamsLogic::IDC_LEVEL, level);
    phy->OnControlChanged(CPhyParamsLogic::IDC_LEVEL);
    // Flipping the reported state makes this a change whatever the modem started with.
    phy->Controls().SetCheck(CPhyParamsLogic::IDC_RX_ROBO, 1 - phy->Controls().GetCheck(CPhyParamsLogic::IDC_RX_ROBO));
    phy->OnControlChanged(CPhyParamsLogic::IDC_RX_ROBO);
    ASSERT_TRUE(phy->OnApply());
    loop->Pump();
    EXPECT_EQ(modem->Model().phy.txLevel, level);
    // Read back: the form shows what the modem now holds.
    phy->OnRefresh();
    loop->Pump();
    EXPECT_EQ(phy->Controls().GetCurSel(CPhyParamsLogic::IDC_LEVEL), level);
    EXPECT_FALSE(phy->IsApplyEnabled());
    EXPECT_TRUE(frame.m_boxes.empty()) << frame.m_boxes.front().text;
    phy.reset();
  }
}

// The modem's own values pass every form's checks: each settings dialog,
// filled from the device and applied unchanged, says nothing.
TEST_F(SettingsLoopbackTest, FormsFilledFromTheModemApplyUnchanged) {
  SaveAttributes();
  for (BYTE type : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(static_cast<int>(type));
    frame.m_boxes.clear();
    Connect(type);
    config = std::make_unique<CSystemConfigLogic>(frame, host);
    config->SetVisible(true);
    config->OnInitDialog();
    loop->Pump();
    EXPECT_TRUE(config->OnApply());
    config.reset();
    if (type == 3) {
      g3 = std::make_unique<CG3MacSettingsLogic>(frame, host);
      g3->OnInitDialog();
      loop->Pump();
      EXPECT_TRUE(g3->OnApply());
      g3.reset();
      CG3AdpSettingsLogic adp(frame, host);
      adp.OnInitDialog();
      loop->Pump();
      EXPECT_TRUE(adp.OnApply());
    } else {
      CMACSettingsLogic mac(frame, host);
      // The open member forwards only to the three dialogs it knows, so this one joins the readers
      // itself.
      frame.ReplyReaders().Add(&mac);
      mac.OnInitDialog();
      loop->Pump();
      EXPECT_EQ(mac.GetField(0), 24u);
      EXPECT_TRUE(mac.OnApply());
      // The dialog is a local object and must leave the list before it is destroyed, or the frame
      // would keep a dangling pointer.
      frame.ReplyReaders().Remove(&mac);
    }
    EXPECT_TRUE(frame.m_boxes.empty()) << frame.m_boxes.front().text;
  }
}

}  // namespace
