// The PHY parameter messages: GET_PHY_PARAMS (0x8A) and its reply, and the
// four set messages SET_PHY_TX_SYSTEM_PARAMS (0x8B), SET_PHY_RX_SYSTEM_PARAMS
// (0x8C), SET_PHY_TX_TEST_MODE (0x8D) and SET_PHY_RX_TEST_MODE (0x8E), all of
// the plain family; the codes inside them; and the tone masks as the PHY
// parameters dialog shows and reads them.
//
// Layouts depend on the device type and firmware:
//   transmit (0x8B, 0x8D): G3 with 1.3.1.0 <= firmware < 2.0.0.0: 12-byte
//     mask and six sub-band flags; G3 from 2.0.0.0: 12-byte mask and a 32-bit
//     sub-band selection; otherwise a 10-byte mask.
//   receive (0x8C, 0x8E): G3 above 1.3.1.0: 12-byte mask, else 10 bytes.
// The reply's length says its form: 46 (10-byte masks), 54 (12-byte masks
// and a selection), 62 (12-byte masks and six flags), other (12-byte masks).
#pragma once

#include <win/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/HostMessage.h"

// The flag word: one bit per setting, the same in every message.
enum PhyFlag : WORD {
  PhyFlagFec = 0x0001,
  PhyFlagAgc = 0x0002,
  PhyFlagTxTestMode = 0x0004,
  PhyFlagRxTestMode = 0x0008,
  PhyFlagSweepMcs = 0x0010,
  PhyFlagSweepPpduLength = 0x0020,
  PhyFlagContinuous = 0x0040,
  PhyFlagTxRobo = 0x0080,
  PhyFlagRxRobo = 0x0100,
  PhyFlagPrm = 0x0200,  // "TMR" for G3
  PhyFlagTxToneMask = 0x0400,
  PhyFlagRxToneMask = 0x0800,
};
// The bits each set message carries.
constexpr WORD kPhyTxSystemFlags = PhyFlagFec | PhyFlagTxRobo | PhyFlagPrm | PhyFlagTxToneMask;
constexpr WORD kPhyRxSystemFlags = PhyFlagAgc | PhyFlagRxRobo | PhyFlagRxToneMask;
constexpr WORD kPhyTxTestFlags = PhyFlagFec | PhyFlagTxTestMode | PhyFlagSweepMcs | PhyFlagSweepPpduLength |
                                 PhyFlagContinuous | PhyFlagTxRobo | PhyFlagPrm | PhyFlagTxToneMask;
constexpr WORD kPhyRxTestFlags = PhyFlagAgc | PhyFlagRxTestMode | PhyFlagRxRobo | PhyFlagRxToneMask;

constexpr size_t kToneMaskLong = 12;
constexpr size_t kToneMaskShort = 10;
constexpr size_t kSubBands = 6;

// Data pattern codes (high byte of the pattern word).
enum PhyDataPattern : BYTE {
  PhyPatternStaticByte = 1,
  PhyPatternRamp = 2,
  PhyPatternPrimeCert = 3,
};

// Every setting the five messages carry, in wire codes.
struct PhyParams {
  WORD flags = 0;
  WORD modulation = 0;
  WORD txLevel = 0;
  WORD ppduLength = 0;
  DWORD interPpduTime = 0;
  WORD ppduCount = 0;
  WORD txPattern = 0;
  BYTE txToneMask[kToneMaskLong] = {};
  WORD rxGain = 0;
  WORD rxPattern = 0;
  WORD agcGainMin = 0;
  WORD agcGainMax = 0;
  WORD agcGainStep = 0;
  BYTE rxToneMask[kToneMaskLong] = {};
  WORD subBandFlags[kSubBands] = {};
  DWORD subBandSelection = 0;

  bool operator==(const PhyParams&) const = default;
};

enum class PhyTxLayout { Short, LongWithFlags, LongWithSelection };
enum class PhyRxLayout { Short, Long };
PhyTxLayout GetPhyTxLayout(WORD deviceType, DWORD firmware);
PhyRxLayout GetPhyRxLayout(WORD deviceType, DWORD firmware);
// Payload length of a set message (0x8B to 0x8E) for a device; 0 for
// another type.
size_t GetPhySetPayloadLength(BYTE type, WORD deviceType, DWORD firmware);

// The data pattern word: the code in the high byte, the static byte ORed in
// only for a static-byte pattern.
WORD MakeDataPatternWord(BYTE code, BYTE staticByte);

// The set messages: header (flags 0x80) and payload, nothing else.
CHostMessage BuildSetPhyTxSystemParams(const PhyParams& params, WORD deviceType, DWORD firmware);
CHostMessage BuildSetPhyRxSystemParams(const PhyParams& params, WORD deviceType, DWORD firmware);
CHostMessage BuildSetPhyTxTestMode(const PhyParams& params, WORD deviceType, DWORD firmware);
CHostMessage BuildSetPhyRxTestMode(const PhyParams& params, WORD deviceType, DWORD firmware);

// The reply's forms, by its length.
enum class PhyReplyForm { ShortMasks, SubBandSelection, SubBandFlags, LongMasks };
constexpr size_t kPhyReplyShort = 46;
constexpr size_t kPhyReplySelection = 54;
constexpr size_t kPhyReplyFlags = 62;

struct PhyParamsReply {
  PhyParams params;
  PhyReplyForm form = PhyReplyForm::LongMasks;
  size_t maskSize = kToneMaskLong;
  size_t length = 0;
};
// Decodes the 0x8A reply payload. false (and nothing read) when the payload
// is shorter than the form its length selects.
bool ParsePhyParamsReply(std::span<const BYTE> payload, PhyParamsReply& reply);

// Predefined tone masks.
struct ToneMaskPreset {
  const char* name;
  BYTE bytes[kToneMaskLong];
  const char* selection;  // set A: the sub-band selection text it implies
};
// Set A: G3 from firmware 2.0.0.0 (the last three only in the FCC build of
// the mask lists). Set B: G3 above 1.3.1.0 and below 2.0.0.0.
std::span<const ToneMaskPreset> GetToneMaskSetA();
std::span<const ToneMaskPreset> GetToneMaskSetB();
// The names in the dialog's mask lists for a device (empty when it has no
// predefined masks).
std::vector<std::string> GetToneMaskListNames(WORD deviceType, DWORD firmware, bool fcc);

// "%02X.%02X...." of every byte.
std::string FormatToneMask(std::span<const BYTE> mask);
// How many bytes a typed mask must have for a device (10 or 12).
size_t GetToneMaskRequiredCount(WORD deviceType, DWORD firmware);
// The hint the dialog shows for a malformed mask.
std::string GetToneMaskFormatError(size_t count);

// Reads a mask typed into a mask box: the name of a predefined mask (the
// first list entry it begins, case ignored) or dotted hexadecimal bytes.
// out receives 12 bytes, zero past what was read. false with the error text
// when the count of bytes is wrong; an empty text is a mask of zeros.
bool ParseToneMask(std::string_view text, WORD deviceType, DWORD firmware, std::span<const std::string> listNames,
                   BYTE out[kToneMaskLong], std::string* error = nullptr);

// What a reply shows in the two mask boxes and the selection edit; nullopt
// leaves a field as it was.
struct ReplyToneMaskTexts {
  std::optional<std::string> tx;
  int txPosition = -1;  // the preset's list position, -1 for typed bytes
  std::optional<std::string> rx;
  int rxPosition = -1;
  std::optional<std::string> selection;
};
ReplyToneMaskTexts DescribeReplyToneMasks(const PhyParamsReply& reply, WORD deviceType);

// Code tables of the dialog's lists.
struct PhyCodeName {
  const char* name;
  WORD code;
};
// The modulation list (G3 four codes; others DBPSK, DQPSK, D8PSK, Tessel
// DBPSK only, and the two repetition codes with transmit ROBO).
std::vector<PhyCodeName> GetModulationList(WORD deviceType, bool txRobo);
std::vector<std::string> GetTransmitLevelTexts(WORD deviceType);
std::vector<std::string> GetDataPatternNames(WORD deviceType);
// The longest PPDU for FEC on or off and a modulation list position.
int GetMaxPpduLength(bool fec, int modulationPosition);
