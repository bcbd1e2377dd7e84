// Tone mask texts and the PHY tables: typed texts to bytes, bytes back to
// texts, the reply's forms, and the code lists.
#include <cstring>

#include "model/DeviceState.h"
#include "transfer/PhyParams.h"
#include "transfer_test_support.h"

namespace {

// Checks the conversions between tone masks and their texts, the reading of PHY parameter replies,
// and the code lists offered for each device type. Typed text becomes 12 mask bytes, either from
// dotted hex fields or from a preset name, and device type and firmware decide which of these is
// accepted. Replies are built byte by byte, with their length selecting the form, and their masks
// are then turned back into texts. The tests share no state beyond these constants, so each can be
// read alone.
constexpr DWORD k1310 = 0x01030100;
constexpr DWORD k2000 = 0x02000000;

const char kTenFields[] = "The Tone Mask has to be in the hex format of \"xx.xx.xx.xx.xx.xx.xx.xx.xx.xx\".";
const char kTwelveFields[] = "The Tone Mask has to be in the hex format of \"xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx\".";

// Taking the array by reference fixes its length at 12 when compiling, so a shorter buffer cannot
// be passed by mistake.
Bytes Mask(const BYTE (&mask)[12]) {
  return Bytes(mask, mask + 12);
}

}  // namespace

TEST(ToneMaskText, TypedTextsToBytes) {
  struct Case {
    const char* what;
    WORD type;
    DWORD firmware;
    bool fcc;
    const char* text;
    Bytes bytes;  // 12 bytes; empty: refused
    // Null means that the text must be accepted; otherwise this is the exact message expected.
    const char* error;
  };
  // The parentheses matter: they make twelve zero bytes, while braces would make a list of the two
  // bytes 12 and 0.
  const Bytes zeros(12, 0);
  // clang-format off
  const Case cases[] = {
      {"PRIME: ten fields", DeviceTypePrimeIec432, k2000, false,
       "01.02.03.04.05.06.07.08.09.0A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}, nullptr},
      {"PRIME: twelve fields are too many", DeviceTypePrimeIec432, k2000, false,
       "1.2.3.4.5.6.7.8.9.a.b.c", {}, kTenFields},
      {"three fields for ten", DeviceTypeTorv, 0, false,
       "1.2.3", {}, kTenFields},
      {"G3 at 1.3.1.0: ten fields, the last two bytes 0", DeviceTypeG3, k1310, false,
       "ff.fe.fd.fc.fb.fa.f9.f8.f7.f6", {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0xF6, 0, 0}, nullptr},
      {"G3 at 1.3.1.0: a list name is no mask there", DeviceTypeG3, k1310, false,
       "Cenelec B", {}, kTenFields},
      {"G3 above 1.3.1.0: a name of set B, any case", DeviceTypeG3, k1310 + 1, false,
       "cenelec b", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F, 0, 0}, nullptr},
      {"G3 above 1.3.1.0: the first entry the text begins", DeviceTypeG3, k1310 + 1, false,
       "Cenelec A", {0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0, 0}, nullptr},
      {"G3 above 1.3.1.0: ten fields are too few", DeviceTypeG3, k1310 + 1, false,
       "1.2.3.4.5.6.7.8.9.10", {}, kTwelveFields},
      {"G3 from 2.0.0.0: a name of set A", DeviceTypeG3, k2000, false,
       "Cenelec B", {0x3F, 0x10, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
      {"G3 from 2.0.0.0: FCC masks with the FCC list", DeviceTypeG3, k2000, true,
       "FCC H", {0x43, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0}, nullptr},
      {"G3 from 2.0.0.0: no FCC masks without it", DeviceTypeG3, k2000, false,
       "FCC H", {}, kTwelveFields},
      {"an empty text is a mask of zeros", DeviceTypeG3, k2000, false,
       "", zeros, nullptr},
      {"a piece above a byte ends the reading", DeviceTypePrimeIec432, 0, false,
       "1.2.3.4.5.6.7.8.9.1FF", {}, kTenFields},
      {"0x prefixes and blanks read as %x would", DeviceTypePrimeIec432, 0, false,
       "0x1. 2.3.4.5.6.7.8.9.0XA", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}, nullptr},
      {"a piece that is no number is 0", DeviceTypePrimeIec432, 0, false,
       "zz.2.3.4.5.6.7.8.9.a", {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}, nullptr},
  };
  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> list = GetToneMaskListNames(c.type, c.firmware, c.fcc);
    BYTE out[12];
    // The filler exposes bytes that the parser leaves unwritten. Ten typed fields must still set
    // bytes 10 and 11 to 0, so a remaining 0xEE fails the comparison.
    std::memset(out, 0xEE, sizeof out);
    std::string error;
    const bool ok = ParseToneMask(c.text, c.type, c.firmware, list, out, &error);
    ASSERT_EQ(ok, c.error == nullptr) << error;
    if (ok) {
      EXPECT_EQ(Mask(out), c.bytes);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(ToneMaskText, BytesRoundTripThroughTheirText) {
  // Every preset by name, and dotted bytes of both sizes.
  for (DWORD firmware : {k1310 + 1, k2000}) {
    const std::vector<std::string> list = GetToneMaskListNames(DeviceTypeG3, firmware, true);
    const auto set = firmware >= k2000 ? GetToneMaskSetA() : GetToneMaskSetB();
    ASSERT_EQ(list.size(), set.size());
    for (size_t i = 0; i < set.size(); ++i) {
      BYTE out[12];
      ASSERT_TRUE(ParseToneMask(list[i], DeviceTypeG3, firmware, list, out));
      EXPECT_EQ(std::memcmp(out, set[i].bytes, 12), 0) << list[i];
    }
  }
  for (size_t n : {size_t(10), size_t(12)}) {
    const WORD type = n == 10 ? DeviceTypePrimeIec432 : DeviceTypeG3;
    for (int seed = 0; seed < 50; ++seed) {
      // Starts zeroed so that with ten fields the last two bytes are 0, as the parser must return
      // them; the comparison covers all 12.
      BYTE mask[12] = {};
      // Values wrap at a byte, which spreads them over the range: seed 7 gives 259 for the first
      // byte, stored as 3.
      for (size_t i = 0; i < n; ++i) mask[i] = static_cast<BYTE>(seed * 37 + i * 11);
      const std::string text = FormatToneMask(std::span<const BYTE>(mask, n));
      // Two digits for each byte and a dot between neighbours: 29 characters for ten bytes, 35 for
      // twelve.
      ASSERT_EQ(text.size(), 3 * n - 1);
      BYTE out[12];
      // The empty name list leaves dotted hex as the only way to read the text.
      ASSERT_TRUE(ParseToneMask(text, type, k2000, {}, out)) << text;
      EXPECT_EQ(std::memcmp(out, mask, 12), 0) << text;
    }
  }
  const BYTE sample[12] = {0x17, 0x24, 0xFF, 0, 0xA, 0, 0, 0, 0, 1, 2, 3};
  // The span ends after ten bytes, so the 2 and 3 at the end of the sample must not appear. Digits
  // are upper case and padded to two.
  EXPECT_EQ(FormatToneMask(std::span<const BYTE>(sample, 10)), "17.24.FF.00.0A.00.00.00.00.01");
}

TEST(PhyParamsReplyForms, FieldsOfEveryForm) {
  // A reply laid out by hand: the fields, then masks of n bytes, then the
  // sub-band part of the form.
  auto build = [](size_t length, size_t n, size_t subBand) {
    // Eight words, a mask, five words and a second mask take 26 + 2n bytes: 46 for n = 10 and 50
    // for n = 12. The sub-band part adds 4 or 12 to the latter, giving 54 and 62.
    Bytes b;
    auto w = [&b](WORD v) {
      b.push_back(static_cast<BYTE>(v));
      b.push_back(static_cast<BYTE>(v >> 8));
    };
    w(0x0ABC);
    w(3);
    w(17);
    w(300);
    w(0x5678);
    w(0x0001);  // inter-PPDU time 0x00015678
    w(9);
    w(0x0142);
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<BYTE>(0x10 + i));
    w(4);
    w(0x0200);
    w(1);
    w(21);
    w(3);
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<BYTE>(0x40 + i));
    // Gives the bytes 00 00 01 00 repeated. Read as words, low byte first, they are 0, 1, 0, 1 and
    // so on; the first four read as one DWORD are 0x00010000.
    for (size_t i = 0; i < subBand; ++i) b.push_back(static_cast<BYTE>(i % 2 == 0 ? (i / 2) % 2 : 0));
    // Only the 70-byte case grows here, by 20 zeros, to show that a longer reply is still read as
    // the long form.
    b.resize(length, 0);
    return b;
  };
  struct Case {
    size_t length;
    PhyReplyForm form;
    size_t n;
    size_t subBand;
  };
  const Case cases[] = {{46, PhyReplyForm::ShortMasks, 10, 0},
                        {54, PhyReplyForm::SubBandSelection, 12, 4},
                        {62, PhyReplyForm::SubBandFlags, 12, 12},
                        {50, PhyReplyForm::LongMasks, 12, 0},
                        {70, PhyReplyForm::LongMasks, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    PhyParamsReply r;
    ASSERT_TRUE(ParsePhyParamsReply(build(c.length, c.n, c.subBand), r));
    EXPECT_EQ(r.form, c.form);
    EXPECT_EQ(r.maskSize, c.n);
    const PhyParams& p = r.params;
    EXPECT_EQ(p.flags, 0x0ABC);
    EXPECT_EQ(p.modulation, 3);
    EXPECT_EQ(p.txLevel, 17);
    EXPECT_EQ(p.ppduLength, 300);
    EXPECT_EQ(p.interPpduTime, 0x15678u);
    EXPECT_EQ(p.ppduCount, 9);
    EXPECT_EQ(p.txPattern, 0x0142);
    EXPECT_EQ(p.txToneMask[0], 0x10);
    EXPECT_EQ(p.txToneMask[c.n - 1], 0x10 + c.n - 1);
    EXPECT_EQ(p.rxGain, 4);
    EXPECT_EQ(p.rxPattern, 0x0200);
    EXPECT_EQ(p.agcGainMin, 1);
    EXPECT_EQ(p.agcGainMax, 21);
    EXPECT_EQ(p.agcGainStep, 3);
    // The receive mask lies behind the transmit mask, so a wrong mask size would shift it and the
    // words before it. Its last byte is 0x49 for ten bytes and 0x4B for twelve.
    EXPECT_EQ(p.rxToneMask[c.n - 1], 0x40 + c.n - 1);
    if (c.form == PhyReplyForm::SubBandFlags) {
      EXPECT_EQ(p.subBandFlags[0], 0);
      EXPECT_EQ(p.subBandFlags[1], 1);
    }
    if (c.form == PhyReplyForm::SubBandSelection) {
      EXPECT_EQ(p.subBandSelection, 0x00010000u);
    }
  }
  // Shorter than the form its length selects: refused, nothing read.
  for (size_t length : {0, 20, 45, 47, 49}) {
    PhyParamsReply r;
    EXPECT_FALSE(ParsePhyParamsReply(Bytes(length, 1), r)) << length;
  }
}

TEST(PhyParamsReplyForms, MaskTextsOfAReply) {
  PhyParamsReply r;
  r.form = PhyReplyForm::SubBandSelection;
  r.length = 54;
  std::memcpy(r.params.rxToneMask, GetToneMaskSetA()[2].bytes, 12);
  // Counting bytes match no preset, so the text falls back to dotted hex and the position to -1.
  for (int i = 0; i < 12; ++i) r.params.txToneMask[i] = static_cast<BYTE>(i);
  r.params.subBandSelection = 0x3F;
  // A 54-byte G3 reply whose receive mask is row 2 of set A shows
  // "Cenelec B", whatever the transmit mask is.
  ReplyToneMaskTexts t = DescribeReplyToneMasks(r, DeviceTypeG3);
  EXPECT_EQ(t.rx, "Cenelec B");
  EXPECT_EQ(t.rxPosition, 2);
  EXPECT_EQ(t.tx, "00.01.02.03.04.05.06.07.08.09.0A.0B");
  EXPECT_EQ(t.txPosition, -1);
  EXPECT_EQ(t.selection, "0x0000003f");

  r.form = PhyReplyForm::SubBandFlags;
  // In this form the name comes from set B, while the 54-byte form above looked in set A; the
  // selection text is absent as well.
  std::memcpy(r.params.txToneMask, GetToneMaskSetB()[3].bytes, 12);
  t = DescribeReplyToneMasks(r, DeviceTypeG3);
  EXPECT_EQ(t.tx, "Cenelec BC");
  EXPECT_FALSE(t.selection.has_value());

  // Others with long masks: left as they were. Short masks: dotted.
  EXPECT_FALSE(DescribeReplyToneMasks(r, DeviceTypePrimeIec432).tx.has_value());
  r.form = PhyReplyForm::LongMasks;
  EXPECT_FALSE(DescribeReplyToneMasks(r, DeviceTypeG3).rx.has_value());
  // The transmit mask still holds the preset just shown as "Cenelec BC", but a short form gives no
  // name, only the first ten bytes.
  r.form = PhyReplyForm::ShortMasks;
  t = DescribeReplyToneMasks(r, DeviceTypeTessel);
  EXPECT_EQ(t.tx, "00.00.00.00.00.00.00.80.FF.FF");
}

TEST(PhyTables, CodeListsOfEachDevice) {
  auto names = [](const std::vector<PhyCodeName>& list) {
    std::vector<std::string> out;
    for (const PhyCodeName& e : list) out.emplace_back(e.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(GetModulationList(DeviceTypeG3, true)), (V{"ROBO", "BPSK", "QPSK", "D8PSK"}));
  EXPECT_EQ(names(GetModulationList(DeviceTypePrimeIec432, false)), (V{"DBPSK", "DQPSK", "D8PSK"}));
  EXPECT_EQ(names(GetModulationList(DeviceTypeTessel, false)), (V{"DBPSK"}));
  const auto robo = GetModulationList(DeviceTypeTorv, true);
  // Stops the test before robo[4] is read if the list is shorter.
  ASSERT_EQ(robo.size(), 5u);
  EXPECT_EQ(std::string(robo[4].name), "DBPSK+1/8 REP");
  EXPECT_EQ(robo[4].code, 4);

  const auto levels = GetTransmitLevelTexts(DeviceTypePrimeIp);
  ASSERT_EQ(levels.size(), 8u);
  EXPECT_EQ(levels[0], " 0 (MOL): max");
  EXPECT_EQ(levels[7], " 7 (MOL): 21 dB");
  EXPECT_EQ(GetTransmitLevelTexts(DeviceTypeG3).size(), 33u);
  EXPECT_EQ(GetDataPatternNames(DeviceTypeG3).size(), 2u);
  EXPECT_EQ(GetDataPatternNames(DeviceTypeTorv).back(), "PRIME Cert data");
  // The pattern goes into the high byte and the static value into the low one. The ramp has no use
  // for a value, so the 0x7F passed with it is dropped.
  EXPECT_EQ(MakeDataPatternWord(PhyPatternStaticByte, 0x7F), 0x017F);
  EXPECT_EQ(MakeDataPatternWord(PhyPatternRamp, 0x7F), 0x0200);

  EXPECT_EQ(GetMaxPpduLength(true, 0), 377);
  EXPECT_EQ(GetMaxPpduLength(true, 3), 755);
  EXPECT_EQ(GetMaxPpduLength(false, 0), 756);

  EXPECT_TRUE(GetToneMaskListNames(DeviceTypePrimeIec432, k2000, true).empty());
  EXPECT_TRUE(GetToneMaskListNames(DeviceTypeG3, k1310 - 1, true).empty());
  EXPECT_EQ(GetToneMaskListNames(DeviceTypeG3, k1310, false).size(), 4u);
  EXPECT_EQ(GetToneMaskListNames(DeviceTypeG3, k2000, false).size(), 5u);
  EXPECT_EQ(GetToneMaskListNames(DeviceTypeG3, k2000, true).size(), 8u);
}
