/*
 * Pins the wire format of the host protocol from both ends: messages built for sending are
 * compared with literal bytes and then passed through the checker, while received data and TLV
 * records are parsed from literal bytes, including damaged and cut-short ones. The three layers
 * build on each other, so a wrong CRC at the bottom also shows up in the message tests. The tests
 * share no state and can run in any order. Table-driven loops work on a fresh message, copy or
 * buffer per row.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protocol/Crc16.h"
#include "protocol/HostMessage.h"
#include "protocol/TlvAttribute.h"

namespace {

using Bytes = std::vector<BYTE>;

// The start value is 0, so empty input gives 0, and 0x31C3 is the well-known CRC-16/XMODEM check
// value for the digits 1 to 9. The one-shot, bytewise and split forms have to agree, because
// callers may feed a message in pieces.
TEST(Crc16, CheckValues) {
  struct Case {
    Bytes data;
    WORD crc;
  };
  const Case cases[] = {
      {{}, 0x0000},
      {{0x40, 0x00, 0x56}, 0x279E},
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x31C3},
      {{'a', 'b', 'c'}, 0x9DD6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc16(c.data.data(), c.data.size()), c.crc);
    // Byte by byte gives the same value as the whole buffer.
    WORD acc;
    // The accumulator has no value until Crc16Init sets it, and it must be set again before each
    // new run or the previous result would carry over.
    Crc16Init(acc);
    for (BYTE b : c.data) Crc16UpdateByte(acc, b);
    Crc16Final(acc);
    EXPECT_EQ(acc, c.crc);
    // And so does any split of the buffer.
    for (size_t k = 0; k <= c.data.size(); ++k) {
      // k runs from 0 to the full size, so an empty first part and an empty second part are both
      // covered. Empty data still makes one pass, with two updates of length 0.
      Crc16Init(acc);
      Crc16Update(acc, c.data.data(), k);
      Crc16Update(acc, c.data.data() + k, c.data.size() - k);
      EXPECT_EQ(acc, c.crc);
    }
  }
  // A null pointer is not read even with a nonzero length; the result equals that of empty input.
  EXPECT_EQ(Crc16(nullptr, 5), 0);
}

// Every fixed request of the message type table, byte for byte. The CRC
// words were computed independently of this code.
TEST(HostRequests, FixedRequestsByteForByte) {
  // In the G3 read request each id takes six bytes: the 32-bit value, low byte first, then two
  // zero bytes. 0x0000012A becomes 2A 01 00 00 00 00, and two ids give a length field of 4 + 12 =
  // 0x10.
  const std::array<DWORD, 2> g3Ids = {0x00000001, 0x0000012A};
  // The G3 clear request packs its ids as plain 32-bit values without the two extra bytes, so two
  // of them give 4 + 8 = 0x0C.
  const std::array<DWORD, 2> g3Counters = {0x10, 0x20};
  const std::array<BYTE, 16> sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // MAC_COMMAND sends a 16-bit count and then widens each byte to 16 bits, so three values take 2
  // + 6 = 8 bytes. 0xFF checks that widening adds a zero byte and does not extend the sign.
  const std::array<BYTE, 3> macValues = {0x01, 0xFF, 0x7E};
  struct Case {
    const char* what;
    CHostMessage message;
    Bytes expect;
  };
  // CRC-family rows have a 4-byte header, the header CRC, the payload CRC and then the payload;
  // plain rows go straight from header to payload. Multi-byte fields are low byte first.
  // RESET_DEVICE shows a payload CRC of 0 although it has a payload, because the CRC of two zero
  // bytes is 0.
  const Case cases[] = {
      {"GET_SYSTEM_INFO", BuildGetSystemInfo(), {0x01, 0x80, 0x04, 0x00, 0x2A, 0x81, 0x00, 0x00}},
      {"RESET_DEVICE", BuildResetDevice(), {0x05, 0x80, 0x06, 0x00, 0xB9, 0x2D, 0x00, 0x00, 0x00, 0x00}},
      {"GET_PHY_PIB", BuildGetPhyPib(),
       {0x02, 0x80, 0x20, 0x00, 0xD4, 0xD0, 0x41, 0x53, 0xA0, 0x00, 0xA1, 0x00, 0xA2, 0x00, 0xA3, 0x00, 0xA4, 0x00,
        0xA5, 0x00, 0xA8, 0x00, 0xB0, 0x00, 0xB1, 0x00, 0xB2, 0x00, 0xB3, 0x00, 0xB4, 0x00, 0xB5, 0x00, 0xB6, 0x00}},
      {"GET_MAC_PIB PRIME 1", BuildGetMacPibPrime(0),
       {0x03, 0x80, 0x36, 0x00, 0xB5, 0x0F, 0x16, 0x6B, 0x10, 0x00, 0x11, 0x00, 0x12, 0x00, 0x14, 0x00, 0x15,
        0x00, 0x16, 0x00, 0x17, 0x00, 0x18, 0x00, 0x19, 0x00, 0x20, 0x00, 0x22, 0x00, 0x23, 0x00, 0x24, 0x00,
        0x25, 0x00, 0x26, 0x00, 0x2C, 0x00, 0x40, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45,
        0x00, 0x52, 0x00, 0x56, 0x00, 0x57, 0x00}},
      {"GET_MAC_PIB PRIME 2", BuildGetMacPibPrime(1),
       {0x03, 0x80, 0x0C, 0x00, 0xEB, 0xE5, 0xEC, 0x33, 0x21, 0x00, 0x29, 0x00, 0x2B, 0x00, 0x53, 0x00}},
      {"GET_MAC_PIB PRIME 3", BuildGetMacPibPrime(2),
       {0x03, 0x80, 0x0A, 0x00, 0x4D, 0x4F, 0xE9, 0xA6, 0x27, 0x00, 0x28, 0x00, 0x2A, 0x00}},
      {"GET_MAC_PIB G3", BuildGetMacPibG3(g3Ids),
       {0x03, 0x80, 0x10, 0x00, 0xF5, 0xA3, 0x2E, 0x1A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x01, 0x00,
        0x00, 0x00, 0x00}},
      {"CLEAR_PHY_PIB", BuildClearPhyPib(),
       {0x0E, 0x80, 0x12, 0x00, 0x11, 0xFC, 0x87, 0x65, 0xA0, 0x00, 0xA1, 0x00, 0xA2, 0x00, 0xA3, 0x00, 0xA4,
        0x00, 0xA5, 0x00, 0xA8, 0x00}},
      {"CLEAR_MAC_PIB PRIME", BuildClearMacPibPrime(),
       {0x0F, 0x80, 0x10, 0x00, 0xC7, 0xEC, 0xCD, 0x4B, 0x40, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44,
        0x00, 0x45, 0x00}},
      {"CLEAR_MAC_PIB G3", BuildClearMacPibG3(g3Counters),
       {0x0F, 0x80, 0x0C, 0x00, 0xD9, 0xAA, 0xFA, 0x0A, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}},
      {"DATA_TRANSFER acknowledgement", BuildDataTransferAck(), {0x00, 0x80, 0x04, 0x00, 0x9E, 0xF7, 0x00, 0x00}},
      {"CONTROL_SETUP", BuildControlSetup(kControlSetupLinkQualityReport | kControlSetupMacStatistics, 0x01F4),
       {0x80, 0x80, 0x06, 0x00, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x01}},
      {"ESTIMATION_PERIODS", BuildEstimationPeriods(), {0x85, 0x80, 0x00, 0x00}},
      {"GET_PHY_PARAMS", BuildGetPhyParams(), {0x8A, 0x80, 0x00, 0x00}},
      {"MAC_COMMAND", BuildMacCommand(macValues),
       {0x93, 0x80, 0x08, 0x00, 0x03, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x7E, 0x00}},
      {"legacy 0x96", BuildLegacyRequest(0x96), {0x96, 0x80, 0x00, 0x00}},
      {"legacy 0x99", BuildLegacyRequest(0x99, 0x11223344), {0x99, 0x80, 0x04, 0x00, 0x44, 0x33, 0x22, 0x11}},
      {"legacy 0x9B", BuildLegacyRequest9B(0x05, 0xAABBCCDD),
       {0x9B, 0x80, 0x08, 0x00, 0x05, 0x00, 0x00, 0x00, 0xDD, 0xCC, 0xBB, 0xAA}},
      {"legacy 0x9D", BuildLegacyRequest9D(sixteen),
       {0x9D, 0x80, 0x10, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    // The literal bytes catch a mistake that builder and checker share, which the CheckHostMessage
    // call alone would let through.
    EXPECT_EQ(c.message.GetBytes(), c.expect) << c.what;
    EXPECT_EQ(CheckHostMessage(c.message.GetBytes(), false), HostCheck::Ok) << c.what;
  }
  // The PRIME list is split over requests 0 to 2; an index past the last one gives an empty
  // message, not a request without ids.
  EXPECT_TRUE(BuildGetMacPibPrime(3).IsEmpty());
}

TEST(HostMessages, LengthAndPaddingRules) {
  struct Case {
    BYTE type;
    size_t payload;
    WORD length;  // the header's length field
    UINT wire;    // bytes handed to the frame
  };
  // In the CRC family the length field counts the two CRC words but not the header: 5 payload
  // bytes give length 9 and 4 + 9 = 13 bytes, padded to 14. In the plain family it counts the
  // payload alone: 3 bytes give length 3 and 4 + 3 = 7, padded to 8.
  const Case cases[] = {
      {GET_SYSTEM_INFO, 0, 4, 8},  // empty CRC-family request: 8 bytes
      {SET_SYSTEM_CONFIG, 1, 5, 10},
      {SET_SYSTEM_CONFIG, 5, 9, 14},  // odd: one pad byte, not counted in length
      {SET_SYSTEM_CONFIG, 6, 10, 14},
      {FIRMWARE_FLASH, 3, 7, 12},
      {GET_PHY_PARAMS, 0, 0, 4},  // empty plain request: 4 bytes
      {SET_PHY_TX_SYSTEM_PARAMS, 30, 30, 34},
      {SET_PHY_RX_TEST_MODE, 18, 18, 22},
      {0x9E, 3, 3, 8},  // an odd plain payload keeps the frame even too
  };
  for (const Case& c : cases) {
    Bytes payload(c.payload);
    // The fill is nonzero throughout (0xC0 up to 0xDD for 30 bytes), so a zero pad byte cannot be
    // mistaken for payload.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(0xC0 + i);
    // The family follows from the type, so a row cannot pair a type with the wrong layout.
    CHostMessage m = GetHostFamily(c.type) == HostFamily::Crc ? CHostMessage::MakeCrc(c.type, 0x80, payload)
                                                              : CHostMessage::MakePlain(c.type, 0x80, payload);
    ASSERT_FALSE(m.IsEmpty());
    EXPECT_EQ(m.GetLengthField(), c.length) << int(c.type) << "/" << c.payload;
    EXPECT_EQ(m.GetSize(), c.wire) << int(c.type) << "/" << c.payload;
    EXPECT_EQ(m.GetSize() % 2, 0u);
    // The pad byte, where there is one, is zero.
    if (m.GetSize() > 4u + c.length) {
      EXPECT_EQ(m.GetBytes().back(), 0);
    }
    // GetPayload must leave out both the CRC words and the pad byte.
    EXPECT_EQ(Bytes(m.GetPayload().begin(), m.GetPayload().end()), payload);
    EXPECT_EQ(CheckHostMessage(m.GetBytes(), false), HostCheck::Ok);
  }
  // Payloads the 16-bit length cannot describe are refused, not truncated.
  EXPECT_TRUE(CHostMessage::MakeCrc(SET_MAC_PIB, 0x80, Bytes(kMaxCrcPayload + 1)).IsEmpty());
  // The limit itself is still accepted, which together with the line above fixes the exact
  // boundary.
  EXPECT_FALSE(CHostMessage::MakeCrc(SET_MAC_PIB, 0x80, Bytes(kMaxCrcPayload)).IsEmpty());
  EXPECT_TRUE(CHostMessage::MakePlain(MAC_COMMAND, 0x80, Bytes(kMaxPlainPayload + 1)).IsEmpty());
  // 40000 would fit in 16 bits, but the command needs 2 + 2 * 40000 = 80002 bytes, so the limit
  // has to apply to the encoded size and not to the number of values.
  EXPECT_TRUE(BuildMacCommand(Bytes(40000)).IsEmpty());
}

TEST(HostMessages, DataTransferFlags) {
  const Bytes body = {1, 2, 3};
  CHostMessage m = BuildDataTransfer(kHostFlagAckRequest | 0x1D, body);  // counter modulo 16
  // The expected byte is 0xCD. Only the low four bits of 0x1D survive as 0x0D; if bit 0x10 got
  // through, the counter would spill into the flag bits.
  EXPECT_EQ(m.GetFlags(), 0x80 | 0x40 | 0x0D);
  EXPECT_EQ(CheckHostMessage(m.GetBytes(), false), HostCheck::Ok);
}

TEST(HostMessages, FamiliesAndTypeTable) {
  struct Case {
    BYTE type;
    HostFamily family;
  };
  // The rows sit on both sides of each range edge: 15 and 16, 0x7F and 0x80, 0x9F and 0xA0. 0x94
  // is a CRC-family type inside the plain range, so a simple range test on the type is not enough.
  const Case cases[] = {{0, HostFamily::Crc},      {15, HostFamily::Crc},      {16, HostFamily::None},
                        {0x7F, HostFamily::None},  {0x80, HostFamily::Plain},  {0x93, HostFamily::Plain},
                        {0x94, HostFamily::Crc},   {0x9F, HostFamily::Plain},  {0xA0, HostFamily::None}};
  // The cast makes a failure print the type as a number; a BYTE would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(GetHostFamily(c.type), c.family) << int(c.type);
  // The family is available from the table and from GetHostFamily, and a new table entry must keep
  // the two in agreement.
  for (const HostMessageInfo& info : GetHostMessageTable()) EXPECT_EQ(GetHostFamily(info.type), info.family);
  // The comparison covers order as well as content, so adding or removing a requested type means
  // updating this ascending list.
  EXPECT_EQ(GetRequestedHostTypes(), (Bytes{0x00, 0x01, 0x02, 0x03, 0x05, 0x07, 0x0A, 0x0B, 0x0C, 0x0D, 0x81,
                                            0x82, 0x85, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x93, 0x94}));
  ASSERT_NE(FindHostMessageInfo(0x93), nullptr);
  EXPECT_STREQ(FindHostMessageInfo(0x93)->name, "MAC_COMMAND");
  // A number between CRC-family types need not have a table entry, so callers of the lookup have
  // to handle null.
  EXPECT_EQ(FindHostMessageInfo(0x04), nullptr);
}

TEST(HostMessages, CheckRejectsBrokenMessages) {
  // Ten bytes: header at 0 to 3, header CRC at 4 and 5, payload CRC at 6 and 7, payload at 8 and
  // 9. The offsets in the rows below depend on this layout.
  const Bytes good = BuildResetDevice().GetBytes();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    HostCheck result;
  };
  // Some rows break more than one rule and so fix the order of the checks. A changed type or a
  // length of 2 also spoils the header CRC, yet UnknownType and BadLength are reported first. A
  // length of 0x40 would need 4 + 64 = 68 bytes where 10 exist. The payload row fails although its
  // CRC word is 0, so here a zero word is still compared.
  const Case cases[] = {
      {"intact", [](Bytes&) {}, HostCheck::Ok},
      {"three bytes", [](Bytes& m) { m.resize(3); }, HostCheck::TooShort},
      {"length beyond the bytes", [](Bytes& m) { m[2] = 0x40; }, HostCheck::TooShort},
      {"unknown type", [](Bytes& m) { m[0] = 0x20; }, HostCheck::UnknownType},
      {"CRC family length 2", [](Bytes& m) { m[2] = 2; }, HostCheck::BadLength},
      {"header CRC", [](Bytes& m) { m[4] ^= 1; }, HostCheck::BadHeaderCrc},
      {"flags changed", [](Bytes& m) { m[1] = 0x00; }, HostCheck::BadHeaderCrc},
      {"payload changed", [](Bytes& m) { m[8] = 1; }, HostCheck::BadPayloadCrc},
  };
  for (const Case& c : cases) {
    Bytes m = good;
    c.damage(m);
    EXPECT_EQ(CheckHostMessage(m, false), c.result) << c.what;
  }
}

// A received message as QuibX hands it over: its CRC words must match the
// header and the payload that arrived; a word the sender left 0 is not
// checked, and the plain family carries none.
TEST(ReceivedMessages, CrcWordsMatchWhatArrived) {
  const Bytes payload = {0x00, 0x00, 0x34, 0x12, 0x03};  // odd: the frame carries a pad byte
  // The frame is 14 bytes: header, CRC words at 4 to 7, payload at 8 to 12 and the pad byte at 13,
  // with a length field of 4 + 5 = 9.
  const Bytes sent = CHostMessage::MakeCrc(GET_SYSTEM_INFO, 0x00, payload).GetBytes();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;  // the whole frame, header first
    bool match;
  };
  // The two words are judged separately: with only the header word cleared, a changed payload
  // still fails. Cut to 9 bytes, the words are there but the payload is not, so the payload CRC
  // fails. Cut to 6, only two data bytes remain, too few to hold both words, and there is nothing
  // to compare.
  const Case cases[] = {
      {"as sent", [](Bytes&) {}, true},
      {"a payload bit", [](Bytes& m) { m[10] ^= 0x04; }, false},
      {"the type byte (the device type of a reply)", [](Bytes& m) { m[0] = GET_PHY_PIB; }, false},
      {"the flags byte", [](Bytes& m) { m[1] ^= 0x80; }, false},
      {"the length field", [](Bytes& m) { m[2] -= 2; }, false},
      {"the header CRC", [](Bytes& m) { m[4] ^= 1; }, false},
      {"the payload CRC", [](Bytes& m) { m[7] ^= 0x10; }, false},
      {"the pad byte", [](Bytes& m) { m.back() ^= 0xFF; }, true},
      {"both words left 0, payload changed", [](Bytes& m) { m[4] = m[5] = m[6] = m[7] = 0, m[9] ^= 1; }, true},
      {"header word left 0, payload changed", [](Bytes& m) { m[4] = m[5] = 0, m[9] ^= 1; }, false},
      {"cut short after the words", [](Bytes& m) { m.resize(9); }, false},
      {"cut inside the words", [](Bytes& m) { m.resize(6); }, true},
  };
  for (const Case& c : cases) {
    Bytes m = sent;
    c.change(m);
    const std::span<const BYTE> data = std::span<const BYTE>(m).subspan(kHostHeaderSize);
    // Read from the changed frame, not from the original, so that the row that alters the length
    // field reaches the header CRC.
    const WORD length = static_cast<WORD>(m[2] | (m[3] << 8));
    EXPECT_EQ(HostCrcsMatch(m[0], m[1], length, data), c.match) << c.what;
  }
  // The plain family has nothing to check, whatever its bytes.
  const Bytes report = {0xFF, 0xFF, 0x01, 0x02};
  EXPECT_TRUE(HostCrcsMatch(LINK_QUALITY_REPORT, 0, 4, report));
}

TEST(ReceivedMessages, LayoutOfBothFamilies) {
  // A GET_PHY_PIB reply: CRC words, status 0, one TLV record, pad byte.
  const Bytes crcData = {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xA0, 0x00, 0x01, 0x00, 0x7F, 0xEE};
  // The length of 11 is 4 bytes of CRC words, 2 of status and a 5-byte record; the twelfth byte is
  // padding.
  CReceivedMessage reply(GET_PHY_PIB, 0x00, 11, crcData);
  // Preset to a value the reply does not hold, so a GetStatus that returned true without writing
  // would be noticed.
  WORD status = 0xFFFF;
  ASSERT_TRUE(reply.GetStatus(status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(reply.GetData().size(), 11u);  // the pad byte is not data
  EXPECT_EQ(Bytes(reply.GetAttributes().begin(), reply.GetAttributes().end()), (Bytes{0xA0, 0x00, 0x01, 0x00, 0x7F}));
  // The payload starts after the CRC words and still includes the status: 11 - 4 = 7. The
  // attributes start two bytes later.
  EXPECT_EQ(reply.GetPayload().size(), 7u);

  // A plain status reply: the status is data byte 0.
  const Bytes plainData = {0x03, 0x00};
  CReceivedMessage plain(SET_PHY_RX_TEST_MODE, 0x00, 2, plainData);
  ASSERT_TRUE(plain.GetStatus(status));
  EXPECT_EQ(status, 3);

  // Shorter than its layout: every read says so instead of reading on.
  const Bytes shortData = {0x11, 0x22, 0x33, 0x44, 0x05};
  // The header promises 6 bytes but 5 arrived. The 16-bit status would occupy bytes 4 and 5, so
  // half of it is missing.
  CReceivedMessage truncated(RESET_DEVICE, 0x00, 6, shortData);
  EXPECT_FALSE(truncated.GetStatus(status));
  EXPECT_TRUE(truncated.GetAttributes().empty());
  DWORD dw = 0;
  // Offset 2 needs bytes 2 to 5 and byte 5 did not arrive; offset 1 needs bytes 1 to 4 and just
  // fits.
  EXPECT_FALSE(truncated.ReadDword(2, dw));
  EXPECT_TRUE(truncated.ReadDword(1, dw));
  EXPECT_EQ(dw, 0x05443322u);
  // Adding the two bytes of a word to this offset would wrap round to 1 and look in range, so the
  // bounds check must not rely on that sum.
  EXPECT_FALSE(truncated.ReadWord(SIZE_MAX, status));
  CReceivedMessage empty(LINK_QUALITY_REPORT, 0, -2, {});  // a length field of 0xFFFE, nothing arrived
  // The signed length is read back as unsigned, so -2 is 65534 and not a negative size. GetData is
  // still limited to what arrived.
  EXPECT_EQ(empty.GetLength(), 0xFFFE);
  EXPECT_TRUE(empty.GetData().empty());
  EXPECT_FALSE(empty.GetStatus(status));
}

TEST(TlvAttribute, ValueAndLength) {
  CTlvAttribute a;
  EXPECT_EQ(a.GetId(), 0);
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetValue(), 0u);

  const BYTE two[] = {0x34, 0x12};
  // SetValue takes its length from the array, and GetValue reads low byte first, filling missing
  // high bytes with zero.
  a.SetValue(two);
  EXPECT_EQ(a.GetValue(), 0x1234u);

  const BYTE six[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  a.SetValue(six);
  EXPECT_EQ(a.GetValue(), 0x04030201u);  // the first four bytes only

  ASSERT_TRUE(a.SetLength(4));
  ASSERT_TRUE(a.SetLength(2));  // 4 to 2 keeps the first two bytes
  EXPECT_EQ(Bytes(a.GetBytes().begin(), a.GetBytes().end()), (Bytes{0x01, 0x02}));
  ASSERT_TRUE(a.SetLength(4));  // 2 to 4 appends two zero bytes
  EXPECT_EQ(Bytes(a.GetBytes().begin(), a.GetBytes().end()), (Bytes{0x01, 0x02, 0x00, 0x00}));
  ASSERT_TRUE(a.SetLength(0));
  EXPECT_EQ(a.GetData(), nullptr);
  // Unlike SetValue, SetData works with the length already set and does not change it, so
  // SetLength has to come first.
  a.SetData(six);  // length 0: nothing copied
  EXPECT_EQ(a.GetLength(), 0);
}

TEST(TlvAttribute, StoreAndLoadRoundTrip) {
  std::vector<CTlvAttribute> attrs(3);
  attrs[0].SetId(0x0003);
  attrs[0].SetValue(Bytes{0xAA, 0xBB, 0xCC});
  attrs[1].SetId(0xFFFF);  // empty value
  // The largest id with no value: the record is just its 4-byte head and must not be taken for the
  // end of the walk.
  attrs[2].SetId(0x1234);
  // 300 is 0x012C, so both bytes of the length field are needed; a reader that used only the low
  // byte would stop after 44.
  attrs[2].SetValue(Bytes(300, 0x5A));
  Bytes wire;
  // StoreTo appends, so the records end up back to back in one buffer, with no padding after the
  // odd 3-byte value.
  for (const CTlvAttribute& a : attrs) a.StoreTo(wire);
  EXPECT_EQ(wire.size(), (4u + 3) + 4 + (4 + 300));
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 7), (Bytes{0x03, 0x00, 0x03, 0x00, 0xAA, 0xBB, 0xCC}));

  CTlvReader reader(wire);
  CTlvAttribute a;
  for (const CTlvAttribute& expected : attrs) {
    // The same attribute is loaded again for each record, so the empty second record also shows
    // that no bytes of the first one stay behind.
    ASSERT_TRUE(reader.Next(a));
    EXPECT_EQ(a.GetId(), expected.GetId());
    EXPECT_EQ(Bytes(a.GetBytes().begin(), a.GetBytes().end()),
              Bytes(expected.GetBytes().begin(), expected.GetBytes().end()));
  }
  // Next returns false both at a clean end and at a cut-off record; only IsTruncated tells the two
  // apart.
  EXPECT_FALSE(reader.Next(a));
  EXPECT_FALSE(reader.IsTruncated());

  // Store refuses a buffer that is too small and writes nothing.
  BYTE small[6];
  std::memset(small, 0xEE, sizeof small);
  // The record needs 4 + 3 = 7 bytes and 6 are offered. The 0xEE fill shows whether the head was
  // written before the size was checked.
  EXPECT_EQ(attrs[0].Store(small, sizeof small), 0u);
  EXPECT_EQ(small[0], 0xEE);
  BYTE exact[7];
  EXPECT_EQ(attrs[0].Store(exact, sizeof exact), 7u);
}

TEST(TlvAttribute, TruncatedInputStopsTheWalk) {
  struct Case {
    const char* what;
    Bytes data;
    size_t records;  // complete records before the walk stops
    bool truncated;
  };
  // In the second row the first record uses 4 + 1 = 5 bytes and leaves 2, less than a head. In the
  // third the head claims 5 value bytes and 3 follow. The last row is 4 + 5 = 9 bytes, used up
  // exactly, so it is not truncated.
  const Case cases[] = {
      {"empty", {}, 0, false},
      {"two bytes of head left", {0x01, 0x00, 0x01, 0x00, 0x09, 0x02, 0x00}, 1, true},
      {"value longer than the data", {0x01, 0x00, 0x05, 0x00, 1, 2, 3}, 0, true},
      {"length 0xFFFF, nothing after", {0x01, 0x00, 0xFF, 0xFF}, 0, true},
      {"exact", {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x42}, 2, false},
  };
  for (const Case& c : cases) {
    // Each case in a buffer of its own size, so a read past it would be seen.
    auto heap = std::make_unique<BYTE[]>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), heap.get());
    CTlvReader reader(std::span<const BYTE>(heap.get(), c.data.size()));
    CTlvAttribute a;
    size_t n = 0;
    while (reader.Next(a)) ++n;
    EXPECT_EQ(n, c.records) << c.what;
    EXPECT_EQ(reader.IsTruncated(), c.truncated) << c.what;
    // A stopped reader stays stopped: calling Next again must not resume in the middle of a
    // record.
    EXPECT_FALSE(reader.Next(a)) << c.what;
  }
  // A failed load leaves the attribute as it was.
  CTlvAttribute kept;
  kept.SetId(7);
  kept.SetValue(Bytes{1, 2});
  const BYTE truncated[] = {0x09, 0x00, 0x04, 0x00, 0xAA};
  // Three ways to fail: a whole head with 1 of its 4 value bytes, half a head, and a null pointer
  // with a nonzero size.
  EXPECT_EQ(kept.Load(truncated, sizeof truncated), 0u);
  EXPECT_EQ(kept.Load(truncated, 2), 0u);
  EXPECT_EQ(kept.Load(nullptr, 100), 0u);
  // The first failed load had a readable head with id 9 and length 4, so Load may change the
  // attribute only once the value is known to fit.
  EXPECT_EQ(kept.GetId(), 7);
  EXPECT_EQ(kept.GetValue(), 0x0201u);
}

}  // namespace
