// GET_SYSTEM_INFO replies: device state and System Information items.
#include "model_test_support.h"

namespace {

using SystemInfoTest = RealPanesViewTest;
// Bool() runs each TEST_P below twice, with the recording doubles alone and with real windows
// behind them. The second argument must be the suite name the tests use, or they would not run.
INSTANTIATE_TEST_SUITE_P(DoublesAndRealPanes, SystemInfoTest, ::testing::Bool());

// Follows one reply into both places it has to reach, the pane's items and the DeviceState fields.
// Values not set here, such as the 7, 8 and 9 of the MAC items, come from SystemInfo itself.
TEST_P(SystemInfoTest, VersionItemsAndDeviceState) {
  SystemInfo info;
  info.firmware = 0x01030100;
  info.serialLength = 4;
  info.type = DeviceTypePrimeIec432;
  info.mode = DeviceModePointToPoint;
  info.hardwareRevision = 0x0144;
  // 0x0D is 1101 in binary: the low two bits, 01, are the host port and the next two, 11, the diag
  // port.
  info.ports = 0x0D;  // host port 1 (SCI-B), diag port 3 (unknown)
  // 0x80 + 0x40 + 0x20 + 0x01. Bit 6 ends up in m_bIpv6 even though this device type has an LLC
  // tail and no IP addresses.
  info.flags = 0xE1;  // RPY, bit 6, automatic, ROBO
  // Three words, low byte first: 17, 34 and 51 in the LLC items.
  info.tail = {0x11, 0x00, 0x22, 0x00, 0x33, 0x00};
  Deliver(GET_SYSTEM_INFO, info.Data());

  CRecordingPane& p = frame.SystemInfo();
  EXPECT_EQ(p.Text(1, 0), "Hardware Revision = Rev. D.1");
  EXPECT_EQ(p.Text(1, 1), "Firmware Version = 1.3.1.0");
  EXPECT_EQ(p.Text(1, 2), "Serial Number = [4] de.ad.be.ef");
  // The automatic flag is set as well, but a mode other than 0 is named in its place; the AUTO
  // text needs mode 0, as in DeviceTypeAndModeTexts.
  EXPECT_EQ(p.Text(1, 3), "Device Type = PRIME IEC-432 - Point-to-Point mode");
  EXPECT_EQ(p.Text(1, 4), "Use RPY Flow Control = YES");
  EXPECT_EQ(p.Text(1, 5), "EUI = 00:11:22:33:44:55");
  EXPECT_EQ(p.Text(1, 6), "Host Port = SCI-B");
  EXPECT_EQ(p.Text(1, 7), "Diag Port = unknown");
  EXPECT_EQ(p.Text(2, 0), "PHY Mode = ROBO");
  EXPECT_EQ(p.Text(3, 0), "MAC_RX_Max_Hold_Ppdu = 7");
  EXPECT_EQ(p.Text(3, 1), "MAC_Max_Conn = 8");
  EXPECT_EQ(p.Text(3, 2), "MAC_Max_Queue_Len_Per_Conn = 9");
  EXPECT_EQ(p.Text(3, 3), "Default MAC ARQ = Enabled");
  EXPECT_EQ(p.Text(3, 4), "Default MAC PAC = Disabled");
  EXPECT_EQ(p.Text(3, 5), "MAC_Default_Security_Profile = 2");
  EXPECT_EQ(p.Text(6, 0), "LLC Src LSAP = 17");
  EXPECT_EQ(p.Text(6, 1), "LLC Default Dest LSAP = 34");
  EXPECT_EQ(p.Text(6, 2), "LLC Default Dest Addr = 51");
  EXPECT_TRUE(frame.m_boxes.empty());

  const DeviceState& d = frame.m_device;
  EXPECT_EQ(d.m_nDeviceType, DeviceTypePrimeIec432);
  EXPECT_EQ(d.m_nDeviceMode, DeviceModePointToPoint);
  EXPECT_EQ(d.m_dwFirmwareVersion, 0x01030100u);
  EXPECT_EQ(d.m_wSerialLength, 4);
  EXPECT_EQ(d.m_abSerial[0], 0xDE);
  EXPECT_EQ(d.m_abEui48[5], 0x55);
  EXPECT_EQ(d.m_nHostPort, 1);
  EXPECT_TRUE(d.m_bRpyFlowControl);
  EXPECT_TRUE(d.m_bAutomaticMode);
  EXPECT_TRUE(d.m_bIpv6);
}

TEST_P(SystemInfoTest, HardwareRevisionAndFirmwareTexts) {
  // The low byte is the revision letter and the high byte the number after the dot: 0x0144 is 'D'
  // (0x44) and 1. A high byte of 0 drops the number after a letter. A low byte that is no capital
  // letter is shown as a number, as with 0x0203 for 3.2 and 0x0040, the code just before 'A', for
  // 64.0. Zero as a whole has its own text.
  const struct {
    WORD revision;
    const char* text;
  } revisions[] = {{0x0144, "Rev. D.1"}, {0x0044, "Rev. D"}, {0x0203, "Rev. 3.2"}, {0, "pre Rev. D"},
                   {0x005A, "Rev. Z"},   {0x0040, "Rev. 64.0"}};
  for (const auto& c : revisions) {
    SystemInfo info;
    info.hardwareRevision = c.revision;
    Deliver(GET_SYSTEM_INFO, info.Data());
    EXPECT_EQ(frame.SystemInfo().Value(1, 0), c.text);
  }
  SystemInfo info;
  // Each byte is one decimal part, highest first. 0xFF must show as 255, not as a negative number.
  info.firmware = 0xFF000A01;
  Deliver(GET_SYSTEM_INFO, info.Data());
  EXPECT_EQ(frame.SystemInfo().Value(1, 1), "255.0.10.1");
}

TEST_P(SystemInfoTest, SerialNumberTruncation) {
  SystemInfo info;
  // Longer than the 16 bytes the reply has room for. The pane keeps the length as received, [20],
  // while the device state keeps the usable 16, so code that walks m_abSerial by m_wSerialLength
  // stays inside the array.
  info.serialLength = 20;
  for (int i = 0; i < 16; ++i) info.serial[i] = static_cast<BYTE>(i + 1);
  Deliver(GET_SYSTEM_INFO, info.Data());
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Invalid Serial Number Length 20, expected maximum 16, truncating.");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(frame.SystemInfo().Value(1, 2), "[20] 01.02.03.04.05.06.07.08.09.0a.0b.0c.0d.0e.0f.10");
  EXPECT_EQ(frame.m_device.m_wSerialLength, 16);
  EXPECT_EQ(frame.m_device.m_abSerial[15], 0x10);

  // A length of 0 shows the bracket alone.
  info.serialLength = 0;
  Deliver(GET_SYSTEM_INFO, info.Data());
  // The earlier 16 bytes must be gone from the item; the space after the bracket stays.
  EXPECT_EQ(frame.SystemInfo().Value(1, 2), "[0] ");
}

TEST_P(SystemInfoTest, DeviceTypeAndModeTexts) {
  // The text is the type, then the mode after a dash. Mode 0 adds nothing unless flag 0x20 is set,
  // which adds AUTO. The last row has a type and a mode without names: the pane says unknown, yet
  // the device state still takes the raw 9 and 5.
  const struct {
    BYTE type;
    BYTE mode;
    BYTE flags;
    const char* text;
  } cases[] = {
      {1, 0, 0x00, "PRIME IEC-432"},
      {1, 0, 0x20, "PRIME IEC-432 - AUTO"},
      {2, 1, 0x00, "PRIME IP - Kestra - MAC mode"},
      {3, 2, 0x00, "G3 - Kestra - IEC432-LLC mode"},
      {4, 3, 0x00, "Torv - Point-to-Point mode"},
      {5, 4, 0x00, "Tessel - MAC mode"},
      {1, 7, 0x00, "PRIME IEC-432 - Embedded Kestra mode"},
      {9, 5, 0x00, "unknown type - unknown mode"},
  };
  for (const auto& c : cases) {
    SystemInfo info;
    info.type = c.type;
    info.mode = c.mode;
    info.flags = c.flags;
    Deliver(GET_SYSTEM_INFO, info.Data());
    EXPECT_EQ(frame.SystemInfo().Value(1, 3), c.text);
    EXPECT_EQ(frame.m_device.m_nDeviceType, c.type);
    EXPECT_EQ(frame.m_device.m_nDeviceMode, c.mode);
  }
}

TEST_P(SystemInfoTest, PhyModeOnlyForPrimeTypes) {
  // The low two bits of the flags choose the text, and only for types 1 and 2. The G3 row has the
  // ROBO bit set and follows a row that left "unknown" in the item, so it also shows that the old
  // text is emptied.
  const struct {
    BYTE type;
    BYTE flags;
    const char* text;
  } cases[] = {{1, 0x00, "PRIME"}, {2, 0x01, "ROBO"}, {2, 0x02, "unknown"}, {3, 0x01, ""}, {5, 0x00, ""}};
  for (const auto& c : cases) {
    SystemInfo info;
    info.type = c.type;
    info.flags = c.flags;
    Deliver(GET_SYSTEM_INFO, info.Data());
    EXPECT_EQ(frame.SystemInfo().Value(2, 0), c.text) << static_cast<int>(c.type);
  }
}

TEST_P(SystemInfoTest, PrimeIpTails) {
  SystemInfo info;
  info.type = DeviceTypePrimeIp;
  // IPv4: flags at 46, a skipped byte, then address, netmask, gateway, port.
  info.tail = {0x00, 0x99, 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 0x50, 0x00};
  Deliver(GET_SYSTEM_INFO, info.Data());
  CRecordingPane& p = frame.SystemInfo();
  EXPECT_EQ(p.Text(4, 0), "CL IPV4 Source Address = 192.168.1.20");
  EXPECT_EQ(p.Text(4, 1), "CL IPV4 Netmask = 255.255.255.0");
  EXPECT_EQ(p.Text(4, 2), "CL IPV4 Gateway = 192.168.1.1");
  // The port is a word with the low byte first: 50 00 is 0x0050, or 80.
  EXPECT_EQ(p.Text(4, 3), "Control Port = 80");
  EXPECT_EQ(p.Text(5, 0), "CL IPV6 Address Prefix = ");

  // IPv6 empties the IPv4 items.
  info.tail = {0x40, 0x00, 0x01, 0x20, 0xB8, 0x0D, 0, 0, 0, 0, 0x34, 0x12, 0, 0, 0, 0, 1, 0, 0x90, 0x1F};
  Deliver(GET_SYSTEM_INFO, info.Data());
  // Only the tail changed: bit 0x40 in its first byte selects the IPv6 layout. The address parts
  // are words with the low byte first, so 01 20 B8 0D reads 2001:0db8. The port 90 1F is 0x1F90,
  // or 8080.
  EXPECT_EQ(p.Text(5, 0), "CL IPV6 Address Prefix = 2001:0db8:0000:0000");
  EXPECT_EQ(p.Text(5, 1), "CL IPV6 Source Address = 1234:0000:0000:0001");
  EXPECT_EQ(p.Text(5, 2), "Control Port = 8080");
  EXPECT_EQ(p.Text(4, 0), "CL IPV4 Source Address = ");
  EXPECT_EQ(p.Text(4, 3), "Control Port = ");
}

TEST_P(SystemInfoTest, G3TailAndSegmentLength) {
  SystemInfo info;
  info.type = DeviceTypeG3;
  // A two-byte address type, eight bytes of long address, then two words with the low byte first:
  // CD AB is 0xABCD, or 43981, and 34 12 is 0x1234, or 4660. The tail starts at 46, so these 14
  // bytes end at 60.
  info.tail = {0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 0xAB, 0xCD, 0xAB, 0x34, 0x12};  // to 60
  Deliver(GET_SYSTEM_INFO, info.Data());
  CRecordingPane& p = frame.SystemInfo();
  EXPECT_TRUE(view.HasG3SystemInfo());
  EXPECT_EQ(p.Text(7, 0), "G3 Address Type = 2");
  EXPECT_EQ(p.Text(7, 1), "G3 Long Address = 01.02.03.04.05.06.07.ab");
  EXPECT_EQ(p.Text(7, 2), "G3 Pan ID = 43981");
  EXPECT_EQ(p.Text(7, 3), "G3 Short Address = 4660");
  // 60 bytes: no segment length.
  EXPECT_EQ(p.Text(3, 6), "G3_MAC_Segment_Length = ");

  // Exactly 62 bytes carry it.
  info.tail.push_back(0xF4);
  info.tail.push_back(0x01);
  Deliver(GET_SYSTEM_INFO, info.Data());
  EXPECT_EQ(p.Text(3, 6), "G3_MAC_Segment_Length = 500");
  // A longer reply does not, and the old value stays.
  info.tail.push_back(0x00);
  info.tail.push_back(0x00);
  // Changes the word to 0x0110, so the item would turn to 272 if the longer reply were read for
  // it.
  info.tail[14] = 0x10;
  Deliver(GET_SYSTEM_INFO, info.Data());
  EXPECT_EQ(p.Text(3, 6), "G3_MAC_Segment_Length = 500");
}

TEST_P(SystemInfoTest, SwitchingBetweenG3AndPrimeRebuildsTheG3Lines) {
  SystemInfo g3;
  g3.type = DeviceTypeG3;
  g3.tail.assign(14, 0);
  SystemInfo prime;
  prime.type = DeviceTypeTessel;
  prime.tail = {5, 0, 6, 0};

  CRecordingPane& p = frame.SystemInfo();
  // Before any G3 device the category has no items: switching to PRIME must
  // not delete anything else.
  const size_t lines = p.LineCount();
  Deliver(GET_SYSTEM_INFO, prime.Data());
  EXPECT_EQ(p.LineCount(), lines);
  EXPECT_EQ(p.m_nNullDeletes, 0);
  EXPECT_EQ(p.Text(6, 0), "LLC Src LSAP = 5");
  EXPECT_EQ(p.Text(6, 2), "LLC Default Dest Addr = ");  // Tessel has none

  Deliver(GET_SYSTEM_INFO, g3.Data());
  EXPECT_EQ(p.CategoryLines(7).size(), 4u);
  // The count of expansions tells a kept category from one deleted and built again, which would
  // also end with four lines.
  const int expands = p.m_nExpandAll;
  Deliver(GET_SYSTEM_INFO, g3.Data());  // already there: not added again
  EXPECT_EQ(p.CategoryLines(7).size(), 4u);
  EXPECT_EQ(p.m_nExpandAll, expands);

  Deliver(GET_SYSTEM_INFO, prime.Data());
  EXPECT_TRUE(p.CategoryLines(7).empty());
  EXPECT_FALSE(view.HasG3SystemInfo());
  EXPECT_EQ(p.Text(6, 0), "LLC Src LSAP = 5");

  Deliver(GET_SYSTEM_INFO, g3.Data());
  // After a round trip the lines must be back in their first order, each with a value from the new
  // reply.
  EXPECT_EQ(p.CategoryLines(7),
            (std::vector<std::string>{"G3 Address Type = 0", "G3 Long Address = 00.00.00.00.00.00.00.00",
                                      "G3 Pan ID = 0", "G3 Short Address = 0"}));
  EXPECT_EQ(p.m_nNullDeletes, 0);
}

TEST_P(SystemInfoTest, TorvHasNoTailAndEmptiesTheLayerCategories) {
  SystemInfo llc;
  llc.tail = {1, 0, 2, 0, 3, 0};
  Deliver(GET_SYSTEM_INFO, llc.Data());
  // Makes sure the LLC items are filled first; otherwise the empty values checked at the end would
  // prove nothing.
  EXPECT_EQ(frame.SystemInfo().Value(6, 0), "1");
  SystemInfo torv;
  torv.type = DeviceTypeTorv;
  // Read as words these would show 2313 (0x0909) in the LLC items.
  torv.tail = {9, 9, 9, 9, 9, 9, 9, 9};  // ignored
  Deliver(GET_SYSTEM_INFO, torv.Data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame.SystemInfo().Value(6, i), "");
}

// A reply shorter than its layout: the fields that arrived whole are read,
// nothing past the data is, and the rest of the state stays as it was.
TEST_P(SystemInfoTest, ShortRepliesReadOnlyWhatArrived) {
  SystemInfo first;
  first.holdPpdu = 99;
  first.tail = {1, 0, 2, 0, 3, 0};
  Deliver(GET_SYSTEM_INFO, first.Data());

  SystemInfo second;
  second.type = DeviceTypeTessel;
  second.mode = DeviceModeMac;
  second.holdPpdu = 5;
  Bytes data = second.Data();
  data.resize(39);  // the hold PPDU word is cut in half
  Deliver(GET_SYSTEM_INFO, data);
  CRecordingPane& p = frame.SystemInfo();
  EXPECT_EQ(p.Value(1, 3), "Tessel - MAC mode");
  // The byte that did arrive is not used alone: the item keeps 99 from the first reply. The type
  // comes earlier in the data and is already the new one.
  EXPECT_EQ(p.Value(3, 0), "99");
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypeTessel);

  // Cut inside the serial number: no serial, no type; the firmware still.
  SystemInfo third;
  third.firmware = 0x02000000;
  third.serialLength = 8;
  data = third.Data();
  data.resize(14);
  Deliver(GET_SYSTEM_INFO, data);
  EXPECT_EQ(p.Value(1, 1), "2.0.0.0");
  // The new length of 8 arrived, but without all its bytes neither the length nor the serial
  // number is shown, so the item keeps the earlier reply's text.
  EXPECT_EQ(p.Value(1, 2), "[4] de.ad.be.ef");
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypeTessel);
  EXPECT_EQ(frame.m_device.m_dwFirmwareVersion, 0x02000000u);

  // A PRIME IP reply whose tail stops after the address.
  SystemInfo ip;
  ip.type = DeviceTypePrimeIp;
  ip.tail = {0x00, 0x00, 10, 0, 0, 1};
  Deliver(GET_SYSTEM_INFO, ip.Data());
  EXPECT_EQ(p.Value(4, 0), "10.0.0.1");
  EXPECT_EQ(p.Value(4, 1), "");

  // Nothing at all but the CRC words.
  Deliver(GET_SYSTEM_INFO, Bytes(4, 0));
  Deliver(GET_SYSTEM_INFO, Bytes{});
  // Zero bytes or no bytes must not be taken for a type of 0; the one from the last reply that
  // carried a type remains.
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypePrimeIp);
}

}  // namespace
