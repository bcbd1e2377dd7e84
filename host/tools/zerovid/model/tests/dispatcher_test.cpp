// The receive dispatcher: each message type reaches its action, status
// replies show their errors, and what goes on to the readers of replies.
#include <com.h>

#include "model_test_support.h"
#include "protocol/Crc16.h"

namespace {

using DispatcherTest = ViewTest;

// The data of a CRC-family message with both CRC words made, as the device
// sends it.
Bytes WithCrcs(BYTE type, BYTE tag, Bytes data) {
  const BYTE header[4] = {type, tag, static_cast<BYTE>(data.size()), static_cast<BYTE>(data.size() >> 8)};
  PutWord(data, 0, Crc16(header, 4));
  PutWord(data, 2, Crc16(data.data() + 4, data.size() - 4));
  return data;
}

// A message whose CRC words do not match what arrived (one bit spoilt on
// the line) is dropped before any handler sees it: the panes keep what they
// showed, the count of dropped messages goes up in the Statistics pane, and
// the frame hears of it. One that matches, or whose words were left 0, is
// handled; the plain family carries none.
TEST_F(DispatcherTest, AMessageWithABadCrcIsDroppedAndCounted) {
  frame.InitStatisticsPane();
  SystemInfo g3;
  g3.type = DeviceTypeG3;
  g3.tail.assign(14, 0);
  Deliver(GET_SYSTEM_INFO, WithCrcs(GET_SYSTEM_INFO, 0, g3.Data()));
  ASSERT_EQ(frame.m_device.m_nDeviceType, DeviceTypeG3);
  const std::string shown = frame.SystemInfo().Text(1, 3);

  // Byte 26 (the device type) turned from G3 into PRIME IP on the way.
  Bytes spoilt = WithCrcs(GET_SYSTEM_INFO, 0, g3.Data());
  spoilt[26] ^= 0x01;
  Deliver(GET_SYSTEM_INFO, spoilt);
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypeG3);
  EXPECT_EQ(frame.SystemInfo().Text(1, 3), shown);
  EXPECT_EQ(view.GetBadCrcReplies(), 1u);
  EXPECT_EQ(frame.m_badCrcReplies, std::vector<BYTE>{GET_SYSTEM_INFO});
  EXPECT_EQ(frame.Statistics().Text(1, 6), "Number of replies dropped for a bad CRC = 1");
  EXPECT_TRUE(frame.m_boxes.empty());

  // An error status under a spoilt header shows no box; a status reply
  // whose words were left 0 is handled as before.
  Bytes status = WithCrcs(SET_MAC_PIB, 0, Reply(0x0100));
  status[0] ^= 0x20;
  Deliver(SET_MAC_PIB, status);
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(view.GetBadCrcReplies(), 2u);
  Deliver(SET_MAC_PIB, Reply(0x0100));
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  Deliver(SET_MAC_PIB, WithCrcs(SET_MAC_PIB, 0, Reply(0x0100)));
  EXPECT_EQ(frame.m_boxes.size(), 2u);
  EXPECT_EQ(view.GetBadCrcReplies(), 2u);
  EXPECT_EQ(frame.m_badCrcReplies, (std::vector<BYTE>{GET_SYSTEM_INFO, SET_MAC_PIB}));
}

TEST_F(DispatcherTest, RepliesToReadersByType) {
  MakeDevice(DeviceTypePrimeIec432);
  using H = CRecordingFrame::Heard;
  struct Case {
    BYTE type;
    bool heard;  // false: nothing goes to the frame or a reader
    H what;
  };
  // The two unnamed types the device may send change nothing: they go
  // nowhere, as the other unhandled ones.
  const Case cases[] = {
      {UNNAMED_0A, false, {}},         {UNNAMED_0B, false, {}},  {GET_PHY_PARAMS, true, H::PhyParamsReply},
      {FIRMWARE_FLASH, true, H::FlashReply}, {UNNAMED_07, false, {}}, {0x04, false, {}},
      {0x95, false, {}},               {0xC0, false, {}},        {CONTROL_SETUP, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    frame.m_messages.clear();
    // CRC words left 0 (not checked) where the type has them.
    const Bytes data = {0, 0, 0, 0, 5, 6, 7, 8, 9};
    Deliver(c.type, data);
    if (!c.heard) {
      EXPECT_TRUE(frame.m_messages.empty());
      continue;
    }
    ASSERT_EQ(frame.m_messages.size(), 1u);
    const CRecordingFrame::Message& m = frame.m_messages[0];
    EXPECT_EQ(m.what, c.what);
    EXPECT_EQ(m.value, data.size());
    EXPECT_EQ(m.bytes, data);
  }
  EXPECT_TRUE(frame.m_boxes.empty());
}

TEST_F(DispatcherTest, StatusRepliesShowTheirErrors) {
  MakeDevice(DeviceTypePrimeIec432);
  struct Case {
    BYTE type;
    WORD status;
    const char* text;  // null: no message box
  };
  const Case cases[] = {
      {RESET_DEVICE, 0, nullptr},
      {RESET_DEVICE, 0x12, "Error 0x0012 trying to reset/shutdown device."},
      {SET_SYSTEM_CONFIG, 5, nullptr},
      {SET_SYSTEM_CONFIG, 0, nullptr},
      {SET_SYSTEM_CONFIG, 6, "Error 0x0006 setting system configuration."},
      {SET_MAC_PIB, 0xABCD, "Error 0xabcd setting MAC PIB."},
      {SET_MAC_PIB, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no box");
    frame.m_boxes.clear();
    Deliver(c.type, Reply(c.status));
    if (c.text == nullptr) {
      EXPECT_TRUE(frame.m_boxes.empty());
    } else {
      ASSERT_EQ(frame.m_boxes.size(), 1u);
      EXPECT_EQ(frame.m_boxes[0].text, c.text);
      EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    }
  }
  // Plain-family statuses sit at data byte 0.
  const Case plain[] = {
      {SET_PHY_TX_SYSTEM_PARAMS, 1, "Error setting PHY TX System Parameters."},
      {SET_PHY_RX_SYSTEM_PARAMS, 1, "Error setting PHY RX System Parameters."},
      {SET_PHY_TX_TEST_MODE, 0x100, "Error setting PHY TX Test Mode."},
      {SET_PHY_RX_TEST_MODE, 2, "Error setting PHY RX Test Mode."},
      {MAC_COMMAND, 3, "Error sending MAC Command."},
      {MAC_COMMAND, 0, nullptr},
  };
  for (const Case& c : plain) {
    SCOPED_TRACE(c.text ? c.text : "no box");
    frame.m_boxes.clear();
    Bytes data;
    PutWord(data, 0, c.status);
    Deliver(c.type, data);
    if (c.text == nullptr) {
      EXPECT_TRUE(frame.m_boxes.empty());
    } else {
      ASSERT_EQ(frame.m_boxes.size(), 1u);
      EXPECT_EQ(frame.m_boxes[0].text, c.text);
    }
  }
  // A reply too short to carry its status shows nothing.
  frame.m_boxes.clear();
  Deliver(RESET_DEVICE, Bytes{0, 0, 0, 0, 7});
  Deliver(MAC_COMMAND, Bytes{7});
  EXPECT_TRUE(frame.m_boxes.empty());
}

TEST_F(DispatcherTest, ShortSystemInfoWarnsAndStillForwards) {
  SystemInfo info;
  Bytes data = info.Data();
  data.resize(40);
  Deliver(GET_SYSTEM_INFO, data);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Invalid GET_SYSTEM_INFO packet received, length 40, expected at least 46.");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  const auto forwarded = frame.MessagesOf(CRecordingFrame::Heard::SystemInfoReply);
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_EQ(forwarded[0].value, 40u);
  EXPECT_EQ(forwarded[0].bytes, data);
  // The fields that arrived were still parsed.
  EXPECT_EQ(frame.SystemInfo().Value(1, 1), "1.3.1.0");
}

TEST_F(DispatcherTest, DataTransferAcknowledgements) {
  // An empty DATA_TRANSFER is an acknowledgement for the transfer dialogs.
  MakeDevice(DeviceTypePrimeIec432, 0x80);
  Deliver(DATA_TRANSFER, Bytes(4, 0), 0x4A);
  auto acks = frame.MessagesOf(CRecordingFrame::Heard::RpyAcknowledgement);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].value, 0x4Au);
  EXPECT_TRUE(frame.Writes().empty());

  // Data asking for an acknowledgement gets one when the device uses RPY
  // flow control, after the data is handled.
  struct Case {
    BYTE flags;  // system information flags
    BYTE tag;
    bool acked;
  };
  const Case cases[] = {{0x80, 0x40, true}, {0x80, 0x00, false}, {0x00, 0x40, false}, {0x00, 0x00, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags * 256 + c.tag));
    MakeDevice(DeviceTypePrimeIec432, c.flags);
    Deliver(DATA_TRANSFER, Bytes{0, 0, 0, 0, 1, 2, 3, 4}, c.tag);
    const auto writes = frame.Writes();
    if (!c.acked) {
      EXPECT_TRUE(writes.empty());
      continue;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], BuildDataTransferAck().GetBytes());
    EXPECT_EQ(writes[0].size(), 8u);
    EXPECT_TRUE(frame.MessagesOf(CRecordingFrame::Heard::RpyAcknowledgement).empty());
  }
}

TEST_F(DispatcherTest, DroppedWithoutFramePanesOrForHighTypes) {
  // No main window: nothing happens at all.
  CZerovidView orphan;
  orphan.OnDevicePacket(GET_SYSTEM_INFO, 0, 46, std::span<const BYTE>(SystemInfo().Data()));
  EXPECT_FALSE(orphan.AttachPanes());

  // A frame whose Statistics pane does not exist yet: dropped.
  CRecordingFrame partial;
  partial.RemovePane(FramePane::Statistics);
  CZerovidView view2;
  view2.SetMainFrame(&partial);
  const Bytes info = SystemInfo().Data();
  view2.OnDevicePacket(GET_SYSTEM_INFO, 0, static_cast<SHORT>(info.size()), std::span<const BYTE>(info));
  EXPECT_TRUE(partial.m_messages.empty());
  EXPECT_EQ(partial.m_device.m_nDeviceType, DeviceTypeUnknown);

  // Types above 0x94, and negative ones, are dropped even when delivered.
  Deliver(0x95, Reply(1));
  view.OnDevicePacket(-1, 0, 6, std::span<const BYTE>(Reply(1)));
  EXPECT_TRUE(frame.m_messages.empty());
  EXPECT_TRUE(frame.m_boxes.empty());
}

TEST_F(DispatcherTest, LengthBeyondTheDeliveredBytesIsCut) {
  // The length field claims more than arrived: handlers see only what did.
  const Bytes data = {1, 2, 3, 4};
  Deliver(GET_PHY_PARAMS, data, 0, 400);
  const auto forwarded = frame.MessagesOf(CRecordingFrame::Heard::PhyParamsReply);
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_EQ(forwarded[0].value, 4u);
}

TEST_F(DispatcherTest, VariantCarriesTheBytes) {
  SystemInfo info;
  info.type = DeviceTypeTorv;
  const Bytes data = info.Data();
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(data.size()));
  ASSERT_NE(psa, nullptr);
  void* p = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &p), S_OK);
  std::memcpy(p, data.data(), data.size());
  SafeArrayUnaccessData(psa);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = psa;
  view.OnDevicePacket(GET_SYSTEM_INFO, 0, static_cast<SHORT>(data.size()), v);
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypeTorv);
  EXPECT_EQ(frame.SystemInfo().Value(1, 3), "Torv - Point-to-Point mode");

  // Anything but a byte array is ignored.
  frame.m_messages.clear();
  VARIANT other;
  VariantInit(&other);
  other.vt = VT_I4;
  other.lVal = 5;
  view.OnDevicePacket(GET_SYSTEM_INFO, 0, 46, other);
  EXPECT_TRUE(frame.m_messages.empty());
  VariantClear(&v);
}

}  // namespace
