/*
 * Encodes PHY settings into the four set messages, decodes the parameter reply, and turns tone
 * masks into dialog text and back. The device type and firmware choose a transmit and a receive
 * layout, and these two choices fix the mask size and sub-band tail for both the length
 * calculation and the builders. A reply is read by its length alone, and the device type matters
 * only when its masks are described. The two preset tables serve both directions: typed names
 * become bytes, and received bytes become names. Nothing here keeps state between calls.
 */
#include "transfer/PhyParams.h"

#include <algorithm>
#include <cstring>

#include "model/DeviceState.h"
#include "model/Text.h"

namespace {

// Order matters: an entry's index is also its position in the dialog list, and ParseToneMask and
// DescribeReplyToneMasks both rely on that. New entries must keep the Cenelec ones in front.
const ToneMaskPreset kSetA[] = {
    {"Cenelec A 36", {0x17, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x0000003F"},
    {"Cenelec A 25", {0x17, 0x24, 0xFF, 0xFF, 0x00, 0xF8, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x0000003F"},
    {"Cenelec B", {0x3F, 0x10, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x00000007"},
    {"Cenelec BC", {0x3F, 0x1A, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x0000001F"},
    {"Cenelec BCD", {0x3F, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x0000003F"},
    {"FCC Low Band", {0x1F, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x00000FFF"},
    {"FCC High Band", {0x43, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00}, "0x00000FFF"},
    {"FCC Full Band", {0x1F, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "0x00FFFFFF"},
};
// Length of the leading part of kSetA that is listed without FCC. Since it is a prefix, positions
// are the same in the five-name and eight-name lists.
constexpr size_t kSetACenelec = 5;

const ToneMaskPreset kSetB[] = {
    {"Cenelec A 36", {0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00}, ""},
    {"Cenelec A 25", {0x00, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0xFC, 0x07, 0x00, 0x00, 0x00, 0x00}, ""},
    {"Cenelec B", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}, ""},
    {"Cenelec BC", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x01}, ""},
};

bool IsG3(WORD deviceType) {
  return deviceType == DeviceTypeG3;
}

// Appends the first n bytes. n may be at most kToneMaskLong, the size of the mask arrays; with the
// short size the last two bytes are left out.
void PutMask(std::vector<BYTE>& out, const BYTE* mask, size_t n) {
  out.insert(out.end(), mask, mask + n);
}

// Writes the tail that follows the transmit mask: six words, one selection dword, or nothing for
// the short layout. The sizes must match subBands in GetPhySetPayloadLength.
void PutSubBands(std::vector<BYTE>& out, const PhyParams& p, PhyTxLayout layout) {
  if (layout == PhyTxLayout::LongWithFlags) {
    // Any nonzero flag goes out as 1, so the caller's exact value is not kept.
    for (WORD f : p.subBandFlags) AppendWord(out, f ? 1 : 0);
  } else if (layout == PhyTxLayout::LongWithSelection) {
    AppendDword(out, p.subBandSelection);
  }
}

size_t TxMaskSize(PhyTxLayout layout) {
  return layout == PhyTxLayout::Short ? kToneMaskShort : kToneMaskLong;
}

size_t RxMaskSize(PhyRxLayout layout) {
  return layout == PhyRxLayout::Short ? kToneMaskShort : kToneMaskLong;
}

WORD Le16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Le32(const BYTE* p) {
  // Each byte is promoted to int before its shift. The top one is cast first because a value of
  // 0x80 or more shifted by 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Folds only A to Z, so the result doesn't depend on the locale. An empty text matches every
// entry, which is why ParseToneMask tests for it before searching.
bool StartsWithNoCase(std::string_view entry, std::string_view text) {
  if (text.size() > entry.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(entry[i]) != lower(text[i])) return false;
  }
  return true;
}

// A dotted piece read as "%x" would: blanks, an optional 0x, hex digits;
// no digits reads as 0. Saturates far above a byte.
unsigned long HexPiece(std::string_view piece) {
  size_t at = 0;
  while (at < piece.size() && (piece[at] == ' ' || piece[at] == '\t')) ++at;
  // The prefix is skipped even when no digit follows, so "0x" alone gives 0.
  if (at + 1 < piece.size() && piece[at] == '0' && (piece[at + 1] == 'x' || piece[at + 1] == 'X')) at += 2;
  unsigned long value = 0;
  for (; at < piece.size(); ++at) {
    const char c = piece[at];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      // The first character that is no hex digit ends the number without an error: "1G" reads as
      // 1.
      break;
    }
    // Capping at each digit keeps a long piece from wrapping round to a small value: once at
    // 0x10000 it stays there, and the caller's test against 0xFF still refuses it.
    value = std::min<unsigned long>(value * 16 + static_cast<unsigned long>(digit), 0x10000);
  }
  return value;
}

// The preset whose bytes equal the mask, or -1.
int FindPreset(std::span<const ToneMaskPreset> set, const BYTE* mask) {
  // All twelve bytes must match, so a mask that differs from a preset in one bit is shown as typed
  // bytes instead.
  for (size_t i = 0; i < set.size(); ++i) {
    if (std::memcmp(set[i].bytes, mask, kToneMaskLong) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

PhyTxLayout GetPhyTxLayout(WORD deviceType, DWORD firmware) {
  if (!IsG3(deviceType) || firmware < kFirmwareVersion_1_3_1_0) return PhyTxLayout::Short;
  return firmware >= kFirmwareVersion_2_0_0_0 ? PhyTxLayout::LongWithSelection : PhyTxLayout::LongWithFlags;
}

PhyRxLayout GetPhyRxLayout(WORD deviceType, DWORD firmware) {
  return IsG3(deviceType) && firmware > kFirmwareVersion_1_3_1_0 ? PhyRxLayout::Long : PhyRxLayout::Short;
}

// Must be kept in step with the builders below: the constants are the fixed fields before the
// mask. For example, SET_PHY_TX_TEST_MODE takes 16 + 10 = 26 bytes in the short layout, 16 + 12 +
// 12 = 40 with flags and 16 + 12 + 4 = 32 with a selection.
size_t GetPhySetPayloadLength(BYTE type, WORD deviceType, DWORD firmware) {
  const PhyTxLayout tx = GetPhyTxLayout(deviceType, firmware);
  const PhyRxLayout rx = GetPhyRxLayout(deviceType, firmware);
  const size_t subBands = tx == PhyTxLayout::LongWithFlags ? 12 : tx == PhyTxLayout::LongWithSelection ? 4 : 0;
  switch (type) {
    case SET_PHY_TX_SYSTEM_PARAMS:
      return 6 + TxMaskSize(tx) + subBands;
    case SET_PHY_RX_SYSTEM_PARAMS:
      return 4 + RxMaskSize(rx);
    case SET_PHY_TX_TEST_MODE:
      return 16 + TxMaskSize(tx) + subBands;
    case SET_PHY_RX_TEST_MODE:
      return 6 + RxMaskSize(rx);
    default:
      return 0;
  }
}

// Code 1 with static byte 0x55 gives 0x0155; code 2 gives 0x0200 whatever the static byte is.
WORD MakeDataPatternWord(BYTE code, BYTE staticByte) {
  return static_cast<WORD>((code << 8) | (code == PhyPatternStaticByte ? staticByte : 0));
}

// The order of the appends is the wire layout. Flag bits outside the message's own set are
// dropped, so FEC and AGC together (0x0003) go out as 0x0001 here.
CHostMessage BuildSetPhyTxSystemParams(const PhyParams& p, WORD deviceType, DWORD firmware) {
  const PhyTxLayout layout = GetPhyTxLayout(deviceType, firmware);
  std::vector<BYTE> payload;
  AppendWord(payload, p.flags & kPhyTxSystemFlags);
  AppendWord(payload, p.modulation);
  AppendWord(payload, p.txLevel);
  PutMask(payload, p.txToneMask, TxMaskSize(layout));
  PutSubBands(payload, p, layout);
  return CHostMessage::MakePlain(SET_PHY_TX_SYSTEM_PARAMS, kHostFlagFromHost, payload);
}

CHostMessage BuildSetPhyRxSystemParams(const PhyParams& p, WORD deviceType, DWORD firmware) {
  std::vector<BYTE> payload;
  AppendWord(payload, p.flags & kPhyRxSystemFlags);
  AppendWord(payload, p.rxGain);
  PutMask(payload, p.rxToneMask, RxMaskSize(GetPhyRxLayout(deviceType, firmware)));
  return CHostMessage::MakePlain(SET_PHY_RX_SYSTEM_PARAMS, kHostFlagFromHost, payload);
}

// The fields up to the mask have the same order as the start of the reply that ParsePhyParamsReply
// reads.
CHostMessage BuildSetPhyTxTestMode(const PhyParams& p, WORD deviceType, DWORD firmware) {
  const PhyTxLayout layout = GetPhyTxLayout(deviceType, firmware);
  std::vector<BYTE> payload;
  AppendWord(payload, p.flags & kPhyTxTestFlags);
  AppendWord(payload, p.modulation);
  AppendWord(payload, p.txLevel);
  AppendWord(payload, p.ppduLength);
  AppendDword(payload, p.interPpduTime);
  AppendWord(payload, p.ppduCount);
  AppendWord(payload, p.txPattern);
  PutMask(payload, p.txToneMask, TxMaskSize(layout));
  PutSubBands(payload, p, layout);
  return CHostMessage::MakePlain(SET_PHY_TX_TEST_MODE, kHostFlagFromHost, payload);
}

CHostMessage BuildSetPhyRxTestMode(const PhyParams& p, WORD deviceType, DWORD firmware) {
  std::vector<BYTE> payload;
  AppendWord(payload, p.flags & kPhyRxTestFlags);
  AppendWord(payload, p.rxGain);
  AppendWord(payload, p.rxPattern);
  PutMask(payload, p.rxToneMask, RxMaskSize(GetPhyRxLayout(deviceType, firmware)));
  return CHostMessage::MakePlain(SET_PHY_RX_TEST_MODE, kHostFlagFromHost, payload);
}

bool ParsePhyParamsReply(std::span<const BYTE> payload, PhyParamsReply& reply) {
  // Decoding into a local leaves the caller's reply untouched on failure. It also starts zeroed,
  // so short masks end in two zero bytes and sub-band fields the form lacks stay 0.
  PhyParamsReply r;
  r.length = payload.size();
  size_t subBandBytes = 0;
  switch (payload.size()) {
    case kPhyReplyShort:
      r.form = PhyReplyForm::ShortMasks;
      r.maskSize = kToneMaskShort;
      break;
    case kPhyReplySelection:
      r.form = PhyReplyForm::SubBandSelection;
      subBandBytes = 4;
      break;
    case kPhyReplyFlags:
      r.form = PhyReplyForm::SubBandFlags;
      subBandBytes = 12;
      break;
    default:
      r.form = PhyReplyForm::LongMasks;
      break;
  }
  const size_t n = r.maskSize;
  // 26 counts the fixed fields around the two masks. The three named lengths fit exactly: 26 + 20
  // = 46, 26 + 24 + 4 = 54 and 26 + 24 + 12 = 62. Other lengths need at least 26 + 24 = 50, so
  // this check keeps the reads below inside the payload.
  if (payload.size() < 26 + 2 * n + subBandBytes) return false;

  const BYTE* b = payload.data();
  PhyParams& p = r.params;
  p.flags = Le16(b + 0);
  p.modulation = Le16(b + 2);
  p.txLevel = Le16(b + 4);
  p.ppduLength = Le16(b + 6);
  p.interPpduTime = Le32(b + 8);
  p.ppduCount = Le16(b + 12);
  p.txPattern = Le16(b + 14);
  std::memcpy(p.txToneMask, b + 16, n);
  // From here on offsets shift with the mask size: rxGain is at 26 with 10-byte masks and at 28
  // with 12-byte ones.
  p.rxGain = Le16(b + 16 + n);
  p.rxPattern = Le16(b + 18 + n);
  p.agcGainMin = Le16(b + 20 + n);
  p.agcGainMax = Le16(b + 22 + n);
  p.agcGainStep = Le16(b + 24 + n);
  std::memcpy(p.rxToneMask, b + 26 + n, n);
  const BYTE* sub = b + 26 + 2 * n;
  if (r.form == PhyReplyForm::SubBandFlags) {
    for (size_t i = 0; i < kSubBands; ++i) p.subBandFlags[i] = Le16(sub + 2 * i);
  } else if (r.form == PhyReplyForm::SubBandSelection) {
    p.subBandSelection = Le32(sub);
  }
  reply = r;
  return true;
}

std::span<const ToneMaskPreset> GetToneMaskSetA() {
  return kSetA;
}

std::span<const ToneMaskPreset> GetToneMaskSetB() {
  return kSetB;
}

std::vector<std::string> GetToneMaskListNames(WORD deviceType, DWORD firmware, bool fcc) {
  std::vector<std::string> names;
  // An empty list tells the dialog that there are no presets. The fcc argument has an effect only
  // from firmware 2.0.0.0.
  if (!IsG3(deviceType) || firmware < kFirmwareVersion_1_3_1_0) return names;
  if (firmware < kFirmwareVersion_2_0_0_0) {
    for (const ToneMaskPreset& p : kSetB) names.emplace_back(p.name);
  } else {
    const size_t count = fcc ? std::size(kSetA) : kSetACenelec;
    for (size_t i = 0; i < count; ++i) names.emplace_back(kSetA[i].name);
  }
  return names;
}

std::string FormatToneMask(std::span<const BYTE> mask) {
  std::string text;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (i) text += '.';
    text += FormatText("%02X", mask[i]);
  }
  return text;
}

size_t GetToneMaskRequiredCount(WORD deviceType, DWORD firmware) {
  return IsG3(deviceType) && firmware > kFirmwareVersion_1_3_1_0 ? kToneMaskLong : kToneMaskShort;
}

std::string GetToneMaskFormatError(size_t count) {
  std::string pattern;
  for (size_t i = 0; i < count; ++i) pattern += i ? ".xx" : "xx";
  return "The Tone Mask has to be in the hex format of \"" + pattern + "\".";
}

bool ParseToneMask(std::string_view text, WORD deviceType, DWORD firmware, std::span<const std::string> listNames,
                   BYTE out[kToneMaskLong], std::string* error) {
  std::fill(out, out + kToneMaskLong, 0);
  const bool g3 = IsG3(deviceType);
  // How many pieces are read, and how many must be there.
  const size_t n = !g3 || firmware > kFirmwareVersion_1_3_1_0 ? kToneMaskLong : kToneMaskShort;
  // The number read can exceed the number required: another device than a G3 reads up to 12 pieces
  // but needs 10, so 11 pieces are refused. Where both are equal, pieces past the limit are not
  // looked at.
  const size_t required = GetToneMaskRequiredCount(deviceType, firmware);

  // A predefined mask by (the beginning of) its name. An empty text names
  // no entry: it stands for a mask of zeros.
  if (!text.empty() && g3 && firmware > kFirmwareVersion_1_3_1_0) {
    for (size_t i = 0; i < listNames.size(); ++i) {
      // The first match wins, so "cenelec b" picks "Cenelec B" although "Cenelec BC" also begins
      // with it.
      if (!StartsWithNoCase(listNames[i], text)) continue;
      const std::span<const ToneMaskPreset> set =
          firmware >= kFirmwareVersion_2_0_0_0 ? GetToneMaskSetA() : GetToneMaskSetB();
      // The list comes from the caller and may be longer than the table. A match past its end
      // falls through to the hexadecimal reading.
      if (i < set.size()) {
        std::memcpy(out, set[i].bytes, n);
        return true;
      }
      break;
    }
  }

  // Dotted hexadecimal bytes.
  size_t count = 0;
  size_t at = 0;
  while (count < n) {
    const size_t dot = text.find('.', at);
    // A trailing dot leaves at equal to the text's size, which substr accepts. An empty piece
    // counts as a zero byte.
    const std::string_view piece = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    const unsigned long value = HexPiece(piece);
    // The oversized piece is not stored, and reading ends there; the bytes before it stay in out.
    if (value > 0xFF) break;
    out[count++] = static_cast<BYTE>(value);
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  // Must come before the count check: the loop has counted one piece for an empty text, which
  // would be refused.
  if (text.empty()) {
    std::fill(out, out + kToneMaskLong, 0);
    return true;
  }
  if (count != required) {
    if (error != nullptr) *error = GetToneMaskFormatError(required);
    return false;
  }
  return true;
}

// Short masks are shown as bytes for any device. The long forms need a G3, and the form, not the
// firmware, picks the preset table; a reply of LongMasks form changes no field.
ReplyToneMaskTexts DescribeReplyToneMasks(const PhyParamsReply& reply, WORD deviceType) {
  ReplyToneMaskTexts texts;
  const PhyParams& p = reply.params;
  if (reply.form == PhyReplyForm::ShortMasks) {
    texts.tx = FormatToneMask(std::span<const BYTE>(p.txToneMask, kToneMaskShort));
    texts.rx = FormatToneMask(std::span<const BYTE>(p.rxToneMask, kToneMaskShort));
    return texts;
  }
  if (!IsG3(deviceType)) return texts;
  std::span<const ToneMaskPreset> set;
  if (reply.form == PhyReplyForm::SubBandFlags) {
    set = GetToneMaskSetB();
  } else if (reply.form == PhyReplyForm::SubBandSelection) {
    set = GetToneMaskSetA();
  } else {
    return texts;
  }
  auto describe = [&set](const BYTE* mask, std::optional<std::string>& text, int& position) {
    position = FindPreset(set, mask);
    text = position >= 0 ? std::string(set[static_cast<size_t>(position)].name)
                         : FormatToneMask(std::span<const BYTE>(mask, kToneMaskLong));
  };
  describe(p.txToneMask, texts.tx, texts.txPosition);
  describe(p.rxToneMask, texts.rx, texts.rxPosition);
  if (reply.form == PhyReplyForm::SubBandSelection) texts.selection = FormatText("0x%08x", p.subBandSelection);
  return texts;
}

// Callers must send the code, not the list position, as the two can differ: a Tessel with txRobo
// gets codes 0, 3 and 4 at positions 0, 1 and 2.
std::vector<PhyCodeName> GetModulationList(WORD deviceType, bool txRobo) {
  if (IsG3(deviceType)) return {{"ROBO", 0}, {"BPSK", 1}, {"QPSK", 2}, {"D8PSK", 3}};
  std::vector<PhyCodeName> list = {{"DBPSK", 0}};
  if (deviceType != DeviceTypeTessel) {
    list.push_back({"DQPSK", 1});
    list.push_back({"D8PSK", 2});
  }
  if (txRobo) {
    list.push_back({"DBPSK+1/4 REP", 3});
    list.push_back({"DBPSK+1/8 REP", 4});
  }
  return list;
}

// G3 levels are the plain numbers 0 to 32. Others have eight steps of 3 dB each, so position 2
// reads " 2 (MOL): 6 dB".
std::vector<std::string> GetTransmitLevelTexts(WORD deviceType) {
  std::vector<std::string> texts;
  if (IsG3(deviceType)) {
    for (int i = 0; i <= 32; ++i) texts.push_back(std::to_string(i));
  } else {
    texts.push_back(" 0 (MOL): max");
    for (int i = 1; i <= 7; ++i) texts.push_back(FormatText(" %d (MOL): %d dB", i, 3 * i));
  }
  return texts;
}

// Names follow the order of PhyDataPattern, whose codes start at 1, so a list position is one less
// than its code.
std::vector<std::string> GetDataPatternNames(WORD deviceType) {
  std::vector<std::string> names = {"Static byte", "Ramp data"};
  if (!IsG3(deviceType)) names.emplace_back("PRIME Cert data");
  return names;
}

// The position counts only with FEC on, where the first list entry has about half the limit of the
// others.
int GetMaxPpduLength(bool fec, int modulationPosition) {
  if (!fec) return 756;
  return modulationPosition == 0 ? 377 : 755;
}
