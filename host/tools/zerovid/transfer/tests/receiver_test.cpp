// The receiving side of the data transfer layer: confirmations, text,
// replies, and the file receiver's state table, with the files it writes.
#include <win/testing.h>
#include <win32.h>

#include <cstring>
#include <deque>

#include "doubles/RecordingFrame.h"
#include "model/Text.h"
#include "transfer/DataTransfer.h"
#include "transfer/DataTransferReceiver.h"
#include "transfer_test_support.h"

namespace {

// One reply the receiver sent, read back from its bytes.
struct Reply {
  DWORD number = 0;
  WORD status = 0;
  WORD count = 0;
  WORD length = 0;   // the header's length field
  ULONGLONG at = 0;  // the clock when it left
};

class ReceiverTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    frame.m_device.m_nDeviceType = DeviceTypePrimeIec432;
    view.SetMainFrame(&frame);
    receiver.SetDelay([this](DWORD ms) {
      delays.push_back(ms);
      NvClockAdvance(ms);
    });
    frame.m_onMessage = [this](const CRecordingFrame::Message& m) {
      if (m.what == CRecordingFrame::Heard::Write) writeTimes.push_back(GetTickCount64());
    };
  }

  void UseDevice(WORD type) { frame.m_device.m_nDeviceType = type; }
  bool IsG3() const { return frame.m_device.m_nDeviceType == DeviceTypeG3; }

  // A file packet as it travels (magic first), built as a sender builds it.
  Bytes Packet(WORD subType, DWORD number, const Bytes& data) {
    DeviceState sender;
    sender.m_nDeviceType = DeviceTypeG3;
    const CHostMessage m = BuildFilePacket(sender, subType, number, data, 0x80);
    const std::span<const BYTE> payload = m.GetPayload();
    return Bytes(payload.begin() + kG3Prefix, payload.end());
  }
  Bytes Start(WORD subType, DWORD length, const std::string& name) {
    return Packet(subType, kPacketStart, MakeStartData(length, name));
  }

  // The device hands a packet over: its prefix in front.
  void Deliver(const Bytes& packet) {
    Bytes payload;
    if (IsG3()) {
      payload = {0x11, 0x22};
    } else {
      payload.assign(kDevicePrefix, 0xEE);
      payload[0] = 3;
      payload[1] = 0;
    }
    payload.insert(payload.end(), packet.begin(), packet.end());
    receiver.OnDataTransfer(payload);
  }

  // Replies sent since the last call.
  std::vector<Reply> TakeReplies() {
    std::vector<Reply> out;
    const auto writes = frame.Writes();
    const size_t prefix = IsG3() ? kG3Prefix : kHostPrefix;
    for (size_t i = m_seen; i < writes.size(); ++i) {
      const Bytes& w = writes[i];
      Reply r;
      r.length = Le16At(w, 2);
      const size_t at = 8 + prefix;
      EXPECT_EQ(Le32At(w, at), kPlcMagic);
      EXPECT_EQ(Le16At(w, at + 4), PlcSubTypeReply);
      r.number = Le32At(w, at + 6);
      r.status = Le16At(w, at + 14);
      if (r.status == TransferReplyMissing) r.count = Le16At(w, at + 16);
      r.at = i < writeTimes.size() ? writeTimes[i] : 0;
      out.push_back(r);
    }
    m_seen = writes.size();
    return out;
  }

  std::string RxPane(int item) { return frame.TransferInfo().Value(1, item); }
  std::string RxTotal(int item) { return frame.TransferInfo().Value(3, item); }

  CRecordingFrame frame;
  CZerovidView view;
  CDataTransferReceiver receiver{view};
  std::vector<DWORD> delays;
  std::vector<ULONGLONG> writeTimes;

 private:
  size_t m_seen = 0;
};

Bytes Data(size_t n, BYTE seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + i * 7);
  return b;
}

}  // namespace

TEST_F(ReceiverTest, ConfirmationsTextAndRepliesGoToTheirDialogs) {
  for (WORD type : {DeviceTypeG3, DeviceTypePrimeIec432}) {
    SCOPED_TRACE(type);
    UseDevice(type);
    frame.m_messages.clear();
    // A send confirmation with its status.
    if (type == DeviceTypeG3) {
      receiver.OnDataTransfer(Bytes{7, 0, 0x10, 0x00});
    } else {
      Bytes confirmation(kDevicePrefix, 0);
      confirmation[0] = 2;
      confirmation[10] = 0x10;
      receiver.OnDataTransfer(confirmation);
      // Kinds other than confirmation and data are dropped.
      confirmation[0] = 5;
      receiver.OnDataTransfer(confirmation);
    }
    // A text message and a file receiver's reply.
    Bytes text = {0x24, 0x50, 0x4C, 0x43, 1, 0};
    text.insert(text.end(), {'h', 'e', 'y'});
    Deliver(text);
    const Bytes reply = {0x24, 0x50, 0x4C, 0x43, 4, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Deliver(reply);
    // No magic: nothing.
    Deliver(Bytes{0x24, 0x50, 0x4C, 0x44, 1, 0, 'x'});

    const auto confirmations = frame.MessagesOf(CRecordingFrame::Heard::SendConfirmation);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].value, 0x10u);
    const auto texts = frame.MessagesOf(CRecordingFrame::Heard::TextReceived);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].value, 3u);
    const auto replies = frame.MessagesOf(CRecordingFrame::Heard::ReceiverReply);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].value, reply.size());
    EXPECT_TRUE(frame.Writes().empty());
  }
  EXPECT_EQ(view.GetTransfer().m_nTotalRxMessages, 2u);
  EXPECT_EQ(RxTotal(3), "2");
}

TEST_F(ReceiverTest, AcknowledgedFileArrivesWhole) {
  UseDevice(DeviceTypeG3);
  const Bytes one = Data(114, 1), two = Data(40, 9);
  Deliver(Start(PlcSubTypeFileAcked, 154, "report.bin"));
  EXPECT_TRUE(receiver.IsReceiving());
  EXPECT_TRUE(frame.m_device.m_bFileReceiving);
  EXPECT_FALSE(frame.m_device.m_bSendFileEnabled);
  EXPECT_EQ(receiver.GetReceivePath(), ".\\Files\\report.bin");
  Deliver(Packet(PlcSubTypeFileAcked, 1, one));
  Deliver(Packet(PlcSubTypeFileAcked, 2, two));
  EXPECT_EQ(RxPane(0), ".\\Files\\report.bin");
  EXPECT_EQ(RxPane(1), "3");                                // packets, start included
  EXPECT_EQ(RxPane(2), std::to_string(3 * 14 + 15 + 154));  // bytes from the magic on
  Deliver(Packet(PlcSubTypeFileAcked, kPacketEnd, {}));

  const auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 4u);
  const DWORD numbers[] = {0, 1, 2, kPacketEnd};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(replies[i].number, numbers[i]);
    EXPECT_EQ(replies[i].status, TransferReplyAck);
    EXPECT_EQ(replies[i].length, 22u);
  }
  Bytes expected = one;
  expected.insert(expected.end(), two.begin(), two.end());
  EXPECT_EQ(ReadWholeFile(Received("report.bin")), expected);
  EXPECT_FALSE(receiver.IsReceiving());
  EXPECT_FALSE(frame.m_device.m_bFileReceiving);
  EXPECT_TRUE(frame.m_device.m_bSendFileEnabled);
  EXPECT_EQ(view.GetTransfer().m_nTotalRxFiles, 1u);
  EXPECT_EQ(RxPane(0), "");
}

TEST_F(ReceiverTest, SubTypesDecideWhatIsAnswered) {
  // Stream (5) never answers, whatever goes wrong; errors-only (3) answers
  // only errors; acknowledged (2) answers everything.
  struct Case {
    WORD subType;
    size_t cleanReplies;  // start, 1, 2, end without faults
    size_t faultReplies;  // bad CRC, a gap
  };
  const Case cases[] = {{PlcSubTypeFileStream, 0, 0}, {PlcSubTypeFileErrorsOnly, 0, 2}, {PlcSubTypeFileAcked, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subType);
    TakeReplies();
    Deliver(Start(c.subType, 8, "clean.bin"));
    Deliver(Packet(c.subType, 1, Data(4, 1)));
    Deliver(Packet(c.subType, 2, Data(4, 2)));
    Deliver(Packet(c.subType, kPacketEnd, {}));
    EXPECT_EQ(TakeReplies().size(), c.cleanReplies);
    EXPECT_EQ(ReadWholeFile(Received("clean.bin")).size(), 8u);

    Deliver(Start(c.subType, 8, "faults.bin"));
    TakeReplies();
    Bytes bad = Packet(c.subType, 1, Data(4, 1));
    bad[16] ^= 1;
    Deliver(bad);
    Deliver(Packet(c.subType, 3, Data(4, 3)));
    const auto replies = TakeReplies();
    size_t errors = 0;
    for (const Reply& r : replies) errors += r.status != TransferReplyAck;
    EXPECT_EQ(errors, c.faultReplies);
    Deliver(Packet(c.subType, kPacketAbort, {}));
  }
}

TEST_F(ReceiverTest, MissingAndDuplicatePackets) {
  Deliver(Start(PlcSubTypeFileAcked, 0, "gaps.bin"));
  for (DWORD n = 1; n <= 4; ++n) Deliver(Packet(PlcSubTypeFileAcked, n, Data(2, static_cast<BYTE>(n))));
  TakeReplies();

  // 7 while 5 is expected: a missing-packet status for 5 counting 2, then 7
  // is written and acknowledged, and 8 comes next.
  Deliver(Packet(PlcSubTypeFileAcked, 7, Data(2, 7)));
  auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].status, TransferReplyMissing);
  EXPECT_EQ(replies[0].number, 5u);
  EXPECT_EQ(replies[0].count, 2u);
  EXPECT_EQ(replies[0].length, 32u);  // the count inside the length field
  EXPECT_EQ(replies[1].status, TransferReplyAck);
  EXPECT_EQ(replies[1].number, 7u);
  EXPECT_EQ(receiver.GetExpectedPacket(), 8u);
  EXPECT_EQ(RxPane(7), "Missing packets, expected 5, received 7 (ttl: 2).");
  EXPECT_EQ(RxPane(4), "2");

  // A repeat of 3: acknowledged again, not written.
  Deliver(Packet(PlcSubTypeFileAcked, 3, Data(2, 3)));
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, TransferReplyAck);
  EXPECT_EQ(replies[0].number, 3u);
  EXPECT_EQ(receiver.GetBytesWritten(), 10u);
  EXPECT_EQ(receiver.GetExpectedPacket(), 8u);
  EXPECT_EQ(RxPane(7), "Duplicate packet, expected 8, received 3.");

  // Errors-only transfers count a lower number as missing and go back.
  Deliver(Start(PlcSubTypeFileErrorsOnly, 0, "back.bin"));
  Deliver(Packet(PlcSubTypeFileErrorsOnly, 1, Data(2, 1)));
  Deliver(Packet(PlcSubTypeFileErrorsOnly, 2, Data(2, 2)));
  TakeReplies();
  Deliver(Packet(PlcSubTypeFileErrorsOnly, 1, Data(2, 1)));
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, TransferReplyMissing);
  EXPECT_EQ(replies[0].number, 3u);
  EXPECT_EQ(replies[0].count, 2u);
  EXPECT_EQ(receiver.GetExpectedPacket(), 2u);
}

TEST_F(ReceiverTest, BadLengthAndBadCrc) {
  Deliver(Start(PlcSubTypeFileAcked, 0, "bad.bin"));
  TakeReplies();

  // Acknowledged: a short packet is NACKed for the expected number and not
  // written; so is one whose CRC does not match.
  Bytes shortPacket = Packet(PlcSubTypeFileAcked, 1, Data(10, 1));
  shortPacket.resize(shortPacket.size() - 3);
  Deliver(shortPacket);
  EXPECT_EQ(RxPane(7), "Pkt #1: Bad length 21, expected 24.");
  Bytes damaged = Packet(PlcSubTypeFileAcked, 1, Data(10, 1));
  const WORD sent = Le16At(damaged, 12);
  damaged[20] ^= 0xFF;
  const WORD computed = ComputePacketCrc(damaged).value();
  Deliver(damaged);
  EXPECT_EQ(RxPane(7), FormatText("Pkt #1: Bad CRC 0x%04x, expected 0x%04x (len: 24).", computed, sent));
  auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 2u);
  for (const Reply& r : replies) {
    EXPECT_EQ(r.status, TransferReplyNack);
    EXPECT_EQ(r.number, 1u);
  }
  EXPECT_EQ(receiver.GetBytesWritten(), 0u);
  EXPECT_EQ(receiver.GetExpectedPacket(), 1u);
  EXPECT_EQ(RxPane(3), "2");  // CRC errors

  // Errors-only goes on after the NACK, but writes only what arrived.
  Deliver(Start(PlcSubTypeFileErrorsOnly, 7, "cut.bin"));
  TakeReplies();
  Bytes cut = Packet(PlcSubTypeFileErrorsOnly, 1, Data(10, 1));
  cut.resize(cut.size() - 3);
  Deliver(cut);
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 2u);  // bad length, then bad CRC: both NACKs
  EXPECT_EQ(replies[0].status, TransferReplyNack);
  EXPECT_EQ(receiver.GetBytesWritten(), 7u);
  Deliver(Packet(PlcSubTypeFileErrorsOnly, kPacketEnd, {}));
  const Bytes ten = Data(10, 1);
  EXPECT_EQ(ReadWholeFile(Received("cut.bin")), Bytes(ten.begin(), ten.begin() + 7));

  // Too short to hold a packet header at all: answered, nothing else.
  Deliver(Start(PlcSubTypeFileAcked, 0, "tiny.bin"));
  TakeReplies();
  Deliver(Bytes{0x24, 0x50, 0x4C, 0x43, 2, 0, 1, 0});
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, TransferReplyNack);
  EXPECT_TRUE(receiver.IsReceiving());
}

TEST_F(ReceiverTest, StartEndAndAbortTable) {
  // A second start in the middle of a file discards it and counts an abort.
  Deliver(Start(PlcSubTypeFileAcked, 100, "first.bin"));
  Deliver(Packet(PlcSubTypeFileAcked, 1, Data(10, 1)));
  Deliver(Start(PlcSubTypeFileAcked, 4, "second.bin"));
  EXPECT_FALSE(std::filesystem::exists(Received("first.bin")));
  EXPECT_EQ(view.GetTransfer().m_nTotalRxAborts, 1u);
  EXPECT_EQ(receiver.GetExpectedPacket(), 1u);

  // An end whose length is wrong: acknowledged transfers drop the file.
  Deliver(Packet(PlcSubTypeFileAcked, 1, Data(3, 1)));
  Deliver(Packet(PlcSubTypeFileAcked, kPacketEnd, {}));
  EXPECT_FALSE(std::filesystem::exists(Received("second.bin")));
  EXPECT_EQ(RxPane(7), "Bad file length 3, expected 4.");
  EXPECT_EQ(view.GetTransfer().m_nTotalRxAborts, 2u);
  // ... errors-only transfers keep it.
  Deliver(Start(PlcSubTypeFileErrorsOnly, 4, "kept.bin"));
  Deliver(Packet(PlcSubTypeFileErrorsOnly, 1, Data(3, 1)));
  Deliver(Packet(PlcSubTypeFileErrorsOnly, kPacketEnd, {}));
  EXPECT_EQ(ReadWholeFile(Received("kept.bin")).size(), 3u);
  EXPECT_EQ(view.GetTransfer().m_nTotalRxFiles, 1u);

  // An abort from the sender drops the partial file and is acknowledged.
  Deliver(Start(PlcSubTypeFileAcked, 10, "dropped.bin"));
  Deliver(Packet(PlcSubTypeFileAcked, 1, Data(3, 1)));
  TakeReplies();
  Deliver(Packet(PlcSubTypeFileAcked, kPacketAbort, {}));
  auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].number, kPacketAbort);
  EXPECT_EQ(replies[0].status, TransferReplyAck);
  EXPECT_FALSE(std::filesystem::exists(Received("dropped.bin")));
  EXPECT_EQ(RxPane(7), "Abort from TX received.");
  EXPECT_FALSE(frame.m_device.m_bFileReceiving);

  // Data while idle: the sender is told to stop.
  Deliver(Packet(PlcSubTypeFileAcked, 5, Data(3, 1)));
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].number, kPacketAbort);
  EXPECT_EQ(replies[0].status, TransferReplyAbort);
  EXPECT_EQ(RxPane(7), "Pkt but not receiving.");

  // The user's abort.
  Deliver(Start(PlcSubTypeFileAcked, 10, "user.bin"));
  Deliver(Packet(PlcSubTypeFileAcked, 1, Data(3, 1)));
  TakeReplies();
  receiver.AbortReceive();
  replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, TransferReplyAbort);
  EXPECT_FALSE(std::filesystem::exists(Received("user.bin")));
  EXPECT_FALSE(receiver.IsReceiving());
  EXPECT_TRUE(receiver.GetReceivePath().empty());
}

TEST_F(ReceiverTest, ReceivedNamesNeverLeaveTheFilesFolder) {
  struct Case {
    const char* name;
    const char* path;  // null: refused
  };
  const Case cases[] = {
      {"plain.txt", ".\\Files\\plain.txt"},
      {"../escape.txt", ".\\Files\\escape.txt"},
      {"..\\..\\escape2.txt", ".\\Files\\escape2.txt"},
      {"/tmp/absolute.txt", ".\\Files\\absolute.txt"},
      {"C:\\Windows\\drive.txt", ".\\Files\\drive.txt"},
      {"sub/dir/", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CDataTransferReceiver::MakeReceivePath(c.name), c.path ? c.path : "");
  }

  // A refused name is a failure to create the file: the sender is told.
  Deliver(Start(PlcSubTypeFileAcked, 0, ".."));
  const auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, TransferReplyAbort);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Error creating file .\\Files\\...");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(receiver.IsReceiving());

  Deliver(Start(PlcSubTypeFileAcked, 2, "../../outside.bin"));
  Deliver(Packet(PlcSubTypeFileAcked, 1, Bytes{1, 2}));
  Deliver(Packet(PlcSubTypeFileAcked, kPacketEnd, {}));
  EXPECT_TRUE(std::filesystem::exists(Received("outside.bin")));
  EXPECT_FALSE(std::filesystem::exists(Folder().parent_path() / "outside.bin"));
}

TEST_F(ReceiverTest, TesselAcknowledgementsWaitTwentyMilliseconds) {
  UseDevice(DeviceTypeTessel);
  Deliver(Start(PlcSubTypeFileAcked, 0, "t.bin"));
  const ULONGLONG arrived = GetTickCount64();
  Deliver(Packet(PlcSubTypeFileAcked, 2, Bytes{1}));  // a gap: status, then ACK
  const auto replies = TakeReplies();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].status, TransferReplyAck);
  EXPECT_EQ(replies[0].at, arrived);  // the start's ACK waited before we read the clock
  EXPECT_EQ(replies[1].status, TransferReplyMissing);
  EXPECT_EQ(replies[1].at, arrived);  // at once
  EXPECT_EQ(replies[2].status, TransferReplyAck);
  EXPECT_EQ(replies[2].at, arrived + 20);
  EXPECT_EQ(delays, (std::vector<DWORD>{20, 20}));
}

TEST_F(ReceiverTest, TruncatedPayloadsAreHarmless) {
  // Every cut of every kind of message: nothing is read past the end.
  const Bytes messages[] = {Start(PlcSubTypeFileAcked, 5, "cut.bin"), Packet(PlcSubTypeFileAcked, 1, Data(5, 1)),
                            Packet(PlcSubTypeFileStream, kPacketEnd, {}),
                            Bytes{0x24, 0x50, 0x4C, 0x43, 4, 0, 9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0}};
  for (WORD type : {DeviceTypeG3, DeviceTypePrimeIp}) {
    UseDevice(type);
    for (const Bytes& m : messages) {
      for (size_t n = 0; n <= m.size(); ++n) Deliver(Bytes(m.begin(), m.begin() + n));
    }
    for (size_t n = 0; n < 20; ++n) receiver.OnDataTransfer(Bytes(n, 2));
  }
  SUCCEED();
}

// A sender on a fast line can have its next packet here while this side's
// acknowledgement is still going out (the write serves what arrives
// meanwhile): each packet still finds the reception moved on, and a second
// file that starts right after the first one's end is received as well.
TEST_F(ReceiverTest, APacketThatComesWhileTheReplyGoesOut) {
  UseDevice(DeviceTypeG3);
  const Bytes one = Data(114, 1), two = Data(114, 5), three = Data(30, 9), other = Data(50, 3);
  std::deque<Bytes> next = {Packet(PlcSubTypeFileAcked, 1, one),
                            Packet(PlcSubTypeFileAcked, 2, two),
                            // 3 is lost on the way: the missing-packet status goes out with 4's reply.
                            Packet(PlcSubTypeFileAcked, 4, three),
                            Packet(PlcSubTypeFileAcked, kPacketEnd, {}),
                            Start(PlcSubTypeFileAcked, 50, "second.bin"),
                            Packet(PlcSubTypeFileAcked, 1, other),
                            Packet(PlcSubTypeFileAcked, kPacketEnd, {})};
  frame.m_onMessage = [&](const CRecordingFrame::Message& m) {
    // The sender goes on with each acknowledgement.
    if (m.what != CRecordingFrame::Heard::Write || next.empty()) return;
    if (Le16At(m.bytes, 8 + kG3Prefix + 14) != TransferReplyAck) return;
    const Bytes packet = next.front();
    next.pop_front();
    Deliver(packet);
  };
  Deliver(Start(PlcSubTypeFileAcked, 258, "first.bin"));
  frame.m_onMessage = nullptr;
  EXPECT_TRUE(next.empty());

  std::vector<std::pair<DWORD, WORD>> replies;
  for (const Reply& r : TakeReplies()) replies.emplace_back(r.number, r.status);
  EXPECT_EQ(replies, (std::vector<std::pair<DWORD, WORD>>{{0, TransferReplyAck},
                                                         {1, TransferReplyAck},
                                                         {2, TransferReplyAck},
                                                         {3, TransferReplyMissing},
                                                         {4, TransferReplyAck},
                                                         {kPacketEnd, TransferReplyAck},
                                                         {0, TransferReplyAck},
                                                         {1, TransferReplyAck},
                                                         {kPacketEnd, TransferReplyAck}}));
  Bytes first = one;
  first.insert(first.end(), two.begin(), two.end());
  first.insert(first.end(), three.begin(), three.end());
  EXPECT_EQ(ReadWholeFile(Received("first.bin")), first);
  EXPECT_EQ(ReadWholeFile(Received("second.bin")), other);
  EXPECT_FALSE(receiver.IsReceiving());
  EXPECT_FALSE(frame.m_device.m_bFileReceiving);
  EXPECT_EQ(view.GetTransfer().m_nTotalRxMissing, 1u);
}
