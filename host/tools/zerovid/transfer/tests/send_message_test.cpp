// The Transfer Messages dialog: what it sends, and what confirmations,
// RPY acknowledgements and received texts do to it.
#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"
#include "transfer/DataTransferReceiver.h"
#include "transfer/SendMessageLogic.h"
#include "transfer_test_support.h"

namespace {

using L = CSendMessageLogic;

class SendMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.m_device.m_nDeviceType = DeviceTypeG3;
    frame.m_device.m_dwFirmwareVersion = 0x02000000;
    view.SetMainFrame(&frame);
    host.Attach(&logic);
    host.m_onShow = [this](bool show) { logic.OnShowWindow(show); };
    // Received texts, confirmations and RPY acknowledgements reach the
    // dialog among the frame's reply readers.
    frame.ReplyReaders().Add(&logic);
  }

  void Send(const std::string& text) {
    logic.Controls().SetText(L::IDC_MESSAGE, text);
    logic.OnSend();
  }

  CRecordingFrame frame;
  CZerovidView view;
  CDataTransferReceiver receiver{view};
  CManualDialogHost host;
  CSendMessageLogic logic{frame, host};
};

}  // namespace

TEST_F(SendMessageTest, SendsAtOnceAndCountsTheTotals) {
  Send("Hello");
  frame.m_device.m_nDeviceType = DeviceTypeTorv;
  Send("Hello");
  Send("");
  const auto writes = frame.Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].size(), 22u);  // G3: length 17 and a pad byte
  EXPECT_EQ(Le16At(writes[0], 2), 17u);
  EXPECT_EQ(writes[0][9], 2);        // firmware above 1.3.1.0
  EXPECT_EQ(writes[1].size(), 30u);  // others: length 25
  EXPECT_EQ(Le16At(writes[2], 2), 20u);
  EXPECT_EQ(writes[2][1], 0x82);  // the third message's counter
  EXPECT_EQ(frame.m_device.m_nTxTag, 1);

  const auto totals = frame.MessagesOf(CRecordingFrame::Heard::TxTotals);
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(logic.GetMessageCounter(), 3u);
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_SEND));

  // The seventeenth message carries counter bits 0 again.
  for (int i = 3; i < 16; ++i) Send("x");
  Send("x");
  EXPECT_EQ(frame.Writes().back()[1] & 0x0F, 0);
}

TEST_F(SendMessageTest, TotalsRecordOnePacketOneMessageAndTheLengthField) {
  TransferStatus seen;
  frame.m_onMessage = [&seen](const CRecordingFrame::Message& m) {
    if (m.what == CRecordingFrame::Heard::TxTotals) seen = m.status;
  };
  Send("abc");
  EXPECT_EQ(seen.m_nTotalTxPackets, 1u);
  EXPECT_EQ(seen.m_nTotalTxMessages, 1u);
  EXPECT_EQ(seen.m_nTotalTxBytes, 15u);
  EXPECT_EQ(seen.m_nTotalTxFiles, 0u);
}

TEST_F(SendMessageTest, ReceivedTextIsShownAndAcknowledgedOnce) {
  frame.m_device.m_bRpyFlowControl = true;
  // A text from the device asking for an acknowledgement, through the
  // dispatcher: the text reaches the hidden dialog, which shows itself, and
  // exactly one acknowledgement goes back.
  Bytes data = {0, 0, 0, 0, 0x11, 0x22, 0x24, 0x50, 0x4C, 0x43, 1, 0, 'p', 'i', 'n', 'g'};
  view.OnDevicePacket(DATA_TRANSFER, 0xC0, static_cast<SHORT>(data.size()), data);
  EXPECT_TRUE(host.m_bVisible);
  EXPECT_TRUE(logic.IsVisible());
  EXPECT_EQ(logic.Controls().GetText(L::IDC_RECEIVED), "ping");
  const auto writes = frame.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 8u);
  EXPECT_EQ(Le16At(writes[0], 2), 4u);
}

TEST_F(SendMessageTest, ConfirmationsAndRpyAcknowledgementsWhileShown) {
  // Hidden: ignored.
  logic.OnSendConfirmation(0x10);
  logic.OnRpyAcknowledgement(0);
  EXPECT_TRUE(frame.m_boxes.empty());

  host.ShowWindow(true);
  logic.Controls().Enable(L::IDC_SEND, false);
  logic.OnSendConfirmation(0x10);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Packet Send returned error 0x10.");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_SEND));

  // Not using RPY: an RPY acknowledgement is an error.
  logic.OnRpyAcknowledgement(0);
  ASSERT_EQ(frame.m_boxes.size(), 2u);
  EXPECT_EQ(frame.m_boxes[1].text, "ERROR!  Received RPY acknowledgement, but not set to use RPY!");

  // Using RPY: the acknowledgement enables Send, the confirmation does not.
  frame.m_device.m_bRpyFlowControl = true;
  Send("x");
  EXPECT_TRUE(logic.UsesRpy());
  EXPECT_EQ(frame.Writes().back()[1] & 0x40, 0x40);
  logic.Controls().Enable(L::IDC_SEND, false);
  logic.OnSendConfirmation(0);
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_SEND));
  logic.OnRpyAcknowledgement(0);
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_SEND));
  EXPECT_EQ(frame.m_boxes.size(), 2u);

  logic.OnClose();
  EXPECT_FALSE(host.m_bVisible);
}
