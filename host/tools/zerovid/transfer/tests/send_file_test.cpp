// The Send file dialog's state machine on the manual clock: what it sends,
// when, and what each confirmation and receiver reply does to it.
#include <win32.h>

#include <functional>

#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"
#include "model/ZerovidView.h"
#include "transfer/DataTransfer.h"
#include "transfer/SendFileLogic.h"
#include "transfer_test_support.h"

namespace {

using L = CSendFileLogic;

struct Sent {
  BYTE flags = 0;
  WORD subType = 0;
  DWORD number = 0;
  Bytes data;
  size_t size = 0;  // bytes handed to the frame
};

class SendFileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    frame.m_device.m_nDeviceType = DeviceTypePrimeIec432;
    frame.m_device.m_bRpyFlowControl = false;
    view.SetMainFrame(&frame);
    frame.m_onMessage = [this](const CRecordingFrame::Message& m) {
      if (m.what == CRecordingFrame::Heard::TxStatus) view.UpdateTxTransferPane(&m.status);
      if (m.what == CRecordingFrame::Heard::TxTotals) view.AddTxTotals(&m.status);
    };
    host.Attach(&logic);
    host.m_onShow = [this](bool show) { logic.OnShowWindow(show); };
    logic.OnInitDialog();
    host.ShowWindow(true);
  }

  void MakeFile(size_t size, const std::string& name = "payload.bin") {
    content.resize(size);
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<BYTE>(i * 31 + 7);
    WriteWholeFile(Folder() / name, content);
    logic.SetPath((Folder() / name).string());
  }

  void Run() { host.RunUntilIdle(); }
  void Advance(DWORD ms) {
    NvClockAdvance(ms);
    Run();
  }
  void Confirm(WORD status = 0) {
    logic.OnSendConfirmation(status);
    Run();
  }
  void Reply(DWORD number, WORD status, WORD count = 0) {
    Bytes r = {0x24, 0x50, 0x4C, 0x43, 4, 0};
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<BYTE>(number >> (8 * i)));
    r.insert(r.end(), {0, 0, 0, 0, static_cast<BYTE>(status), static_cast<BYTE>(status >> 8)});
    if (status == TransferReplyMissing) r.insert(r.end(), {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8)});
    logic.OnReceiverReply(r);
    Run();
  }
  void Press() {
    logic.OnSend();
    Run();
  }

  // Packets sent since the last call.
  std::vector<Sent> Take() {
    std::vector<Sent> out;
    const auto writes = frame.Writes();
    const size_t magic = 8 + (frame.m_device.IsG3() ? kG3Prefix : kHostPrefix);
    for (size_t i = m_seen; i < writes.size(); ++i) {
      const Bytes& w = writes[i];
      Sent s;
      s.size = w.size();
      s.flags = w[1];
      EXPECT_EQ(Le32At(w, magic), kPlcMagic);
      s.subType = Le16At(w, magic + 4);
      s.number = Le32At(w, magic + 6);
      const WORD d = Le16At(w, magic + 10);
      s.data.assign(w.begin() + static_cast<std::ptrdiff_t>(magic + 14),
                    w.begin() + static_cast<std::ptrdiff_t>(magic + 14 + d));
      out.push_back(s);
    }
    m_seen = writes.size();
    return out;
  }
  // Sends the start and has it acknowledged; the first data packet is out.
  void StartAcknowledged() {
    Press();
    Confirm();
    Reply(kPacketStart, TransferReplyAck);
  }

  std::string Status() const { return logic.Controls().GetText(L::IDC_STATUS); }
  std::string TxPane(int item) { return frame.TransferInfo().Value(0, item); }

  CRecordingFrame frame;
  CZerovidView view;
  CManualDialogHost host;
  CSendFileLogic logic{frame, host};
  Bytes content;

 private:
  size_t m_seen = 0;
};

}  // namespace

TEST_F(SendFileTest, ThousandBytesInPacketsOf128) {
  MakeFile(1000);
  Press();
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketStart);
  EXPECT_EQ(sent[0].subType, PlcSubTypeFileAcked);
  Bytes start = {0xE8, 0x03, 0x00, 0x00};
  start.insert(start.end(), {'p', 'a', 'y', 'l', 'o', 'a', 'd', '.', 'b', 'i', 'n', 0});
  EXPECT_EQ(sent[0].data, start);
  EXPECT_EQ(Status(), "Sending file start...");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SEND), "Abort");
  EXPECT_FALSE(logic.Controls().IsEnabled(IDC_CLOSE));
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_PACKET_SIZE));

  // The confirmation starts the timeout; the acknowledgement the next step.
  Confirm();
  EXPECT_EQ(host.TimerPeriod(kTransferTimerId), 10000u);
  Reply(kPacketStart, TransferReplyAck);
  Bytes received;
  for (DWORD n = 1; n <= 9; ++n) {
    sent = Take();
    ASSERT_EQ(sent.size(), 1u) << n;
    EXPECT_EQ(sent[0].number, n);
    EXPECT_EQ(sent[0].data.size(), n < 9 ? 114u : 88u);
    EXPECT_EQ(sent[0].size, 32 + sent[0].data.size());
    EXPECT_EQ(sent[0].flags, 0x80 | (n & 0x0F));  // the counter goes on per packet
    received.insert(received.end(), sent[0].data.begin(), sent[0].data.end());
    EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, static_cast<LONGLONG>(received.size()));
    Confirm();
    Reply(n, TransferReplyAck);
  }
  EXPECT_EQ(received, content);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketEnd);
  EXPECT_EQ(Status(), "Sending file end...");
  EXPECT_EQ(view.GetTransfer().m_nTotalTxFiles, 1u);
  Confirm();
  Reply(kPacketEnd, TransferReplyAck);

  EXPECT_FALSE(logic.IsSending());
  EXPECT_EQ(logic.GetState(), L::StateIdle);
  EXPECT_FALSE(logic.IsFileOpen());
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SEND), "Send");
  EXPECT_TRUE(logic.Controls().IsEnabled(IDC_CLOSE));
  // A finished transfer: a full bar and nothing more to say.
  EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).rangeHigh, 1);
  EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, 1);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(view.GetTransfer().m_nTotalTxPackets, 9u);
  EXPECT_EQ(view.GetTransfer().m_nTotalTxBytes, 1000u + 9 * 14);
  EXPECT_TRUE(Take().empty());
}

TEST_F(SendFileTest, StreamModesNeedNoReceiver) {
  struct Case {
    WORD device;
    int stream, noNacks;
    WORD subType;
  };
  const Case cases[] = {
      {DeviceTypePrimeIec432, 1, 0, PlcSubTypeFileErrorsOnly},
      {DeviceTypePrimeIec432, 1, 1, PlcSubTypeFileStream},
      // G3 streams without NACKs or not at all.
      {DeviceTypeG3, 1, 0, PlcSubTypeFileStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subType);
    frame.m_device.m_nDeviceType = c.device;
    MakeFile(300);
    logic.Controls().SetCheck(L::IDC_STREAM, c.stream);
    logic.Controls().SetCheck(L::IDC_NO_NACKS, c.noNacks);
    logic.OnStreamClicked();
    EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_TIMEOUT));
    EXPECT_EQ(logic.Controls().IsEnabled(L::IDC_NO_NACKS), c.device != DeviceTypeG3);
    Press();
    // Confirmations alone drive it: start, three data packets, end.
    std::vector<DWORD> numbers;
    for (int guard = 0; guard < 10 && logic.IsSending(); ++guard) {
      for (const Sent& s : Take()) {
        EXPECT_EQ(s.subType, c.subType);
        numbers.push_back(s.number);
      }
      Confirm();
    }
    for (const Sent& s : Take()) numbers.push_back(s.number);
    EXPECT_EQ(numbers, (std::vector<DWORD>{0, 1, 2, 3, kPacketEnd}));
    EXPECT_FALSE(logic.IsSending());
    // Acknowledgements are ignored while streaming.
    Reply(kPacketEnd, TransferReplyAck);
    EXPECT_TRUE(Take().empty());
    Confirm();
    EXPECT_EQ(logic.GetState(), L::StateIdle);
    EXPECT_TRUE(Take().empty());
    logic.Controls().SetCheck(L::IDC_STREAM, 0);
    logic.OnStreamClicked();
  }
}

TEST_F(SendFileTest, NackResendsAndTheResendLimit) {
  MakeFile(1000);
  StartAcknowledged();
  for (DWORD n = 1; n <= 3; ++n) {
    Confirm();
    Reply(n, TransferReplyAck);
  }
  Take();

  // A NACK for packet 4: packet 4 once more, attempt 1 of 5.
  Confirm();
  Reply(4, TransferReplyNack);
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, 4u);
  EXPECT_EQ(Status(), "Resend attempt 1 of 5.");
  EXPECT_EQ(TxPane(3), "1");  // the NACK is an error
  EXPECT_EQ(TxPane(4), "1");  // and a resend

  // Missing packets: the count as errors, and a resend.
  Confirm();
  Reply(4, TransferReplyMissing, 3);
  EXPECT_EQ(TxPane(7), "Missing 3 packets from RX received.");
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(TxPane(3), "4");

  // Timeouts: attempts 3, 4, 5, then the limit.
  for (int attempt = 3; attempt <= 5; ++attempt) {
    Confirm();
    Advance(10000);
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, 4u);
    EXPECT_EQ(Status(), "Resend attempt " + std::to_string(attempt) + " of 5.");
  }
  Confirm();
  Advance(10000);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketAbort);
  EXPECT_EQ(TxPane(7), "Resend count 5 exceeded.");
  EXPECT_FALSE(logic.IsSending());
  EXPECT_FALSE(logic.IsFileOpen());
  EXPECT_EQ(logic.GetState(), L::StateIdle);
  // A late confirmation sends nothing more.
  Confirm();
  Advance(60000);
  EXPECT_TRUE(Take().empty());
}

TEST_F(SendFileTest, DuplicateAndInvalidAcknowledgements) {
  MakeFile(2000);
  StartAcknowledged();
  for (DWORD n = 1; n <= 8; ++n) {
    Confirm();
    Reply(n, TransferReplyAck);
  }
  Take();
  ASSERT_EQ(logic.GetAwaitedPacket(), 9u);
  Confirm();

  Reply(7, TransferReplyAck);
  EXPECT_EQ(Status(), "Duplicate ACK, ignoring...");
  EXPECT_EQ(TxPane(7), "Ignoring duplicate ACK Pkt #7, expected 9.");
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(logic.IsSending());

  Reply(11, TransferReplyAck);
  EXPECT_EQ(TxPane(7), "Invalid ACK Pkt #11, expected 9.");
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketAbort);
  EXPECT_FALSE(logic.IsSending());
  EXPECT_EQ(frame.TransferInfo().Value(2, 4), "2");  // errors in the totals
}

TEST_F(SendFileTest, AbortsFromTheUserAndFromTheReceiver) {
  MakeFile(1000);
  StartAcknowledged();
  Take();
  Confirm();

  // "No" leaves it running.
  frame.m_nBoxAnswer = IDNO;
  Press();
  EXPECT_EQ(frame.m_boxes.back().text, "Abort current file transfer?");
  EXPECT_TRUE(logic.IsSending());
  EXPECT_TRUE(Take().empty());

  frame.m_nBoxAnswer = IDYES;
  Press();
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketAbort);
  EXPECT_EQ(TxPane(7), "Aborted.");
  EXPECT_FALSE(logic.IsSending());
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SEND), "Send");

  // The receiver gives up.
  StartAcknowledged();
  Take();
  Confirm();
  Reply(kPacketAbort, TransferReplyAck);
  EXPECT_EQ(TxPane(7), "Abort from RX received.");
  EXPECT_EQ(view.GetTransfer().m_nTotalTxAborts, 1u);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketAbort);
  EXPECT_FALSE(logic.IsSending());

  // Replies while idle only change the status text.
  Reply(kPacketAbort, TransferReplyAck);
  EXPECT_EQ(Status(), "Aborted.");
  Reply(3, TransferReplyNack);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(logic.GetState(), L::StateIdle);
}

// A transfer that stops short is no success: when it is over (the abort
// packet sent, the file closed, Send again), the status still says why it
// stopped and the bar shows how far it got.
TEST_F(SendFileTest, AStoppedTransferSaysWhyAndShowsHowFarItGot) {
  struct Case {
    const char* why;
    std::function<void()> stop;
  } cases[] = {
      {"Resend count 5 exceeded.",
       [&] {
         for (int attempt = 1; attempt <= 6; ++attempt) {
           Confirm();
           Advance(10000);
         }
       }},
      {"Aborted.",
       [&] {
         Confirm();
         frame.m_nBoxAnswer = IDYES;
         Press();
       }},
      {"Abort from RX received.",
       [&] {
         Confirm();
         Reply(kPacketAbort, TransferReplyAck);
       }},
      {"Invalid ACK, aborting...",
       [&] {
         Confirm();
         Reply(11, TransferReplyAck);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MakeFile(1000);
    StartAcknowledged();
    for (DWORD n = 1; n <= 3; ++n) {
      Confirm();
      Reply(n, TransferReplyAck);
    }
    Take();  // four data packets of 114 bytes are out
    c.stop();
    const auto sent = Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().number, kPacketAbort);
    EXPECT_FALSE(logic.IsSending());
    EXPECT_FALSE(logic.IsFileOpen());
    EXPECT_EQ(logic.Controls().GetText(L::IDC_SEND), "Send");
    EXPECT_EQ(Status(), c.why);
    EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).rangeHigh, 1000);
    EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, 4 * 114);
    Confirm();  // the abort's own confirmation changes nothing
    EXPECT_EQ(Status(), c.why);
  }
  // The next transfer starts afresh and, finished, says nothing.
  MakeFile(10);
  StartAcknowledged();
  Confirm();
  Reply(1, TransferReplyAck);
  Confirm();
  Reply(kPacketEnd, TransferReplyAck);
  EXPECT_FALSE(logic.IsSending());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, 1);
}

TEST_F(SendFileTest, UnacknowledgedEndGoesOnceMoreThenCloses) {
  MakeFile(10);
  StartAcknowledged();
  Confirm();
  Reply(1, TransferReplyAck);
  Take();
  Confirm();
  Advance(10000);
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, kPacketEnd);
  EXPECT_FALSE(logic.IsSending());
  EXPECT_FALSE(logic.IsFileOpen());
  EXPECT_EQ(view.GetTransfer().m_nTotalTxFiles, 1u);  // counted once
}

TEST_F(SendFileTest, KeepsGoingWhileHidden) {
  MakeFile(500);
  Press();
  logic.OnClose();
  EXPECT_FALSE(host.m_bVisible);
  EXPECT_EQ(frame.MessagesOf(CRecordingFrame::Heard::SendFileEnable).back().value, 1u);
  Confirm();
  Reply(kPacketStart, TransferReplyAck);
  for (DWORD n = 1; n <= 5; ++n) {
    Confirm();
    Reply(n, TransferReplyAck);
  }
  Confirm();
  Reply(kPacketEnd, TransferReplyAck);
  EXPECT_FALSE(logic.IsSending());
  EXPECT_EQ(view.GetTransfer().m_nTotalTxFiles, 1u);
}

// The device's confirmations reach this dialog whoever sent: Transfer
// Messages' texts too. Hidden and idle it leaves them alone, so a text's
// failed send is no error of a file transfer; shown, it reports them.
TEST_F(SendFileTest, ConfirmationsWhileIdleAreTakenOnlyWhenShown) {
  logic.OnClose();
  ASSERT_FALSE(host.m_bVisible);
  const std::string status = Status(), lastError = TxPane(7), errors = TxPane(3);
  Confirm(0x10);
  EXPECT_EQ(Status(), status);
  EXPECT_EQ(TxPane(7), lastError);
  EXPECT_EQ(TxPane(3), errors);
  EXPECT_TRUE(frame.Writes().empty());

  host.ShowWindow(true);
  Confirm(0x10);
  EXPECT_EQ(Status(), "Packet Send returned error 0x10.");
  EXPECT_EQ(TxPane(7), "Packet Send returned error 0x10.");
  EXPECT_TRUE(frame.Writes().empty());
}

// A transfer that ends while hidden (here at the resend limit) still takes
// the confirmation of the abort packet that ended it.
TEST_F(SendFileTest, AHiddenTransferTakesItsAbortsConfirmation) {
  MakeFile(300);
  StartAcknowledged();
  logic.OnClose();
  ASSERT_FALSE(host.m_bVisible);
  for (int attempt = 0; attempt <= 5; ++attempt) {
    Confirm();
    Advance(10000);
  }
  const auto sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().number, kPacketAbort);
  EXPECT_EQ(logic.GetState(), L::StateIdle);
  Confirm(0x10);
  EXPECT_EQ(TxPane(7), "Packet Send returned error 0x10.");
  // Its confirmation in, the next one is a stranger's again.
  Confirm(0x11);
  EXPECT_EQ(TxPane(7), "Packet Send returned error 0x10.");
}

TEST_F(SendFileTest, RefusesBadValuesBeforeSending) {
  MakeFile(10);
  struct Case {
    const char* packetSize;
    const char* timeout;
    const char* box;
    int focus;
  };
  const Case cases[] = {
      {"14", "10", "Please enter a packet size between 15 and 1024.", L::IDC_PACKET_SIZE},
      {"1025", "10", "Please enter a packet size between 15 and 1024.", L::IDC_PACKET_SIZE},
      {"12x", "10", "Please enter an integer between 0 and 2147483647.", L::IDC_PACKET_SIZE},
      {"128", "-1", "Please enter an integer between 0 and 2147483.", L::IDC_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packetSize);
    logic.Controls().SetText(L::IDC_PACKET_SIZE, c.packetSize);
    logic.Controls().SetText(L::IDC_TIMEOUT, c.timeout);
    Press();
    ASSERT_FALSE(frame.m_boxes.empty());
    EXPECT_EQ(frame.m_boxes.back().text, c.box);
    EXPECT_EQ(host.m_nFocus, c.focus);
    EXPECT_FALSE(logic.IsSending());
  }
  logic.Controls().SetText(L::IDC_PACKET_SIZE, "15");
  logic.Controls().SetText(L::IDC_TIMEOUT, "10");
  logic.SetPath((Folder() / "missing.bin").string());
  Press();
  EXPECT_EQ(frame.m_boxes.back().text, "Error opening file " + (Folder() / "missing.bin").string() + ".");
  EXPECT_FALSE(logic.IsSending());
  EXPECT_TRUE(Take().empty());

  // Send needs a path.
  logic.Controls().SetText(L::IDC_PATH, "");
  logic.OnPathChanged();
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_SEND));
  EXPECT_EQ(host.m_profile["General/SendFile"], (Folder() / "missing.bin").string());
}

TEST_F(SendFileTest, TesselTakesSmallPacketsWithAPause) {
  frame.m_device.m_nDeviceType = DeviceTypeTessel;
  host.ShowWindow(false);
  host.ShowWindow(true);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_PACKET_SIZE), "80");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_TIMEOUT), "1");
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_PACKET_SIZE));
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_STREAM));
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_NO_NACKS));
  MakeFile(100);
  StartAcknowledged();
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].data.size(), 66u);
  EXPECT_EQ(host.m_delays, (std::vector<DWORD>{20}));
  Confirm();
  EXPECT_EQ(host.TimerPeriod(kTransferTimerId), 1000u);
}

TEST_F(SendFileTest, RpyFlowControlAndConfirmationErrors) {
  frame.m_device.m_bRpyFlowControl = true;
  MakeFile(10);
  Press();
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags, 0xC0);
  // Its RPY acknowledgement is fine; the reply's own acknowledgement is the
  // dispatcher's business, so nothing but packets goes out from here.
  logic.OnRpyAcknowledgement(0);
  Confirm(0x10);
  EXPECT_EQ(TxPane(7), "Packet Send returned error 0x10.");
  Reply(kPacketStart, TransferReplyAck);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, 1u);
  EXPECT_EQ(frame.Writes().size(), 2u);

  // Without RPY flow control an RPY acknowledgement is an error, when shown.
  frame.m_device.m_bRpyFlowControl = false;
  frame.m_nBoxAnswer = IDYES;
  Press();  // abort
  MakeFile(10);
  Press();
  logic.OnRpyAcknowledgement(0);
  EXPECT_EQ(TxPane(7), "Received RPY acknowledgement, but not set to use RPY.");
}

TEST_F(SendFileTest, ShowingAndStreamRules) {
  // Visible: Send File is off in the frame; hidden: on again.
  EXPECT_EQ(frame.MessagesOf(CRecordingFrame::Heard::SendFileEnable).back().value, 0u);
  host.ShowWindow(false);
  EXPECT_EQ(frame.MessagesOf(CRecordingFrame::Heard::SendFileEnable).back().value, 1u);
  host.ShowWindow(true);

  // PRIME: No NACKs only with Stream; the timeout only without.
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_NO_NACKS));
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_TIMEOUT));
  logic.Controls().SetCheck(L::IDC_STREAM, 1);
  logic.OnStreamClicked();
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_NO_NACKS));
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_TIMEOUT));

  // G3: No NACKs is never the user's and follows Stream.
  frame.m_device.m_nDeviceType = DeviceTypeG3;
  logic.OnStreamClicked();
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_NO_NACKS));
  EXPECT_EQ(logic.Controls().GetCheck(L::IDC_NO_NACKS), 1);
  logic.Controls().SetCheck(L::IDC_STREAM, 0);
  logic.OnStreamClicked();
  EXPECT_EQ(logic.Controls().GetCheck(L::IDC_NO_NACKS), 0);
}

TEST_F(SendFileTest, ARepeatedAcknowledgementSkipsNothing) {
  // The last data packet's ACK arrives twice before the next step runs: the
  // repeat must not move the transfer past its end packet.
  MakeFile(10);
  StartAcknowledged();
  Confirm();
  const Bytes ack = {0x24, 0x50, 0x4C, 0x43, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  logic.OnReceiverReply(ack);
  host.RunDue();  // the step finds the data finished and heads for the end
  ASSERT_EQ(logic.GetState(), L::StateEnd);
  logic.OnReceiverReply(ack);
  Run();
  EXPECT_EQ(TxPane(7), "Ignoring duplicate ACK Pkt #1, expected 1.");
  std::vector<DWORD> numbers;
  for (const Sent& s : Take()) numbers.push_back(s.number);
  EXPECT_EQ(numbers, (std::vector<DWORD>{0, 1, kPacketEnd}));
  Confirm();
  Reply(kPacketEnd, TransferReplyAck);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(logic.GetState(), L::StateIdle);
  EXPECT_EQ(view.GetTransfer().m_nTotalTxFiles, 1u);
  EXPECT_EQ(view.GetTransfer().m_nTotalTxAborts, 0u);
}

// On a fast line the device's answers to a packet come while the packet is
// still going out (the write serves the events that arrive meanwhile): the
// confirmation, and the receiver's acknowledgement unless streaming. The
// transfer goes on at once all the same, the clock standing: every packet
// once, in order, and no timeout, resend or duplicate on the way.
TEST_F(SendFileTest, AnswersThatComeWhileThePacketGoesOut) {
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream);
    MakeFile(1000);
    logic.Controls().SetCheck(L::IDC_STREAM, stream ? 1 : 0);
    logic.OnStreamClicked();
    std::vector<DWORD> answered;
    const auto reports = frame.m_onMessage;
    frame.m_onMessage = [&](const CRecordingFrame::Message& m) {
      reports(m);
      if (m.what != CRecordingFrame::Heard::Write) return;
      const DWORD number = Le32At(m.bytes, 8 + kHostPrefix + 6);
      answered.push_back(number);
      logic.OnSendConfirmation(0);
      if (stream) return;
      Bytes ack = {0x24, 0x50, 0x4C, 0x43, 4, 0};
      for (int i = 0; i < 4; ++i) ack.push_back(static_cast<BYTE>(number >> (8 * i)));
      ack.insert(ack.end(), {0, 0, 0, 0, 0, 0});
      logic.OnReceiverReply(ack);
    };
    Press();
    frame.m_onMessage = reports;
    std::vector<DWORD> numbers;
    for (const Sent& s : Take()) numbers.push_back(s.number);
    EXPECT_EQ(numbers, (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kPacketEnd}));
    EXPECT_EQ(answered, numbers);
    EXPECT_FALSE(logic.IsSending());
    EXPECT_EQ(logic.GetState(), L::StateIdle);
    EXPECT_EQ(logic.Controls().GetText(L::IDC_SEND), "Send");
    EXPECT_EQ(view.GetTransfer().m_nTotalTxFiles, stream ? 2u : 1u);
    EXPECT_EQ(view.GetTransfer().m_nTotalTxResends, 0u);
    EXPECT_EQ(view.GetTransfer().m_nTotalTxErrors, 0u);
    EXPECT_EQ(view.GetTransfer().m_strTxLastError, "");
    EXPECT_FALSE(host.HasTimer(kTransferTimerId)) << "a timeout left running";
  }
}
