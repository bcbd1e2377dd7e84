/*
 * Builds outgoing messages as byte frames and checks and reads incoming ones, with all numbers
 * little-endian. A frame has a four-byte header of type, flags and length. In the Crc family two
 * CRC words follow, counted in the length, and then the payload; in the Plain family the payload
 * follows the header directly. The Build functions assemble a payload and hand it to MakeCrc or
 * MakePlain, which return an empty message when it is too large or memory runs out.
 * CheckHostMessage takes a whole frame, while HostCrcsMatch and CReceivedMessage take the header
 * fields and the data after them separately.
 */
#include "protocol/HostMessage.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "protocol/Crc16.h"

namespace {

// The last column feeds GetRequestedHostTypes. GetHostFamily works from the type number and
// doesn't read the family column, so a new row must agree with its ranges.
constexpr HostMessageInfo kTable[] = {
    {DATA_TRANSFER, "DATA_TRANSFER", HostFamily::Crc, true},
    {GET_SYSTEM_INFO, "GET_SYSTEM_INFO", HostFamily::Crc, true},
    {GET_PHY_PIB, "GET_PHY_PIB", HostFamily::Crc, true},
    {GET_MAC_PIB, "GET_MAC_PIB", HostFamily::Crc, true},
    {RESET_DEVICE, "RESET_DEVICE", HostFamily::Crc, true},
    {UNNAMED_07, "", HostFamily::Crc, true},
    {UNNAMED_0A, "", HostFamily::Crc, true},
    {UNNAMED_0B, "", HostFamily::Crc, true},
    {SET_SYSTEM_CONFIG, "SET_SYSTEM_CONFIG", HostFamily::Crc, true},
    {SET_MAC_PIB, "SET_MAC_PIB", HostFamily::Crc, true},
    {CLEAR_PHY_PIB, "CLEAR_PHY_PIB", HostFamily::Crc, false},
    {CLEAR_MAC_PIB, "CLEAR_MAC_PIB", HostFamily::Crc, false},
    {CONTROL_SETUP, "CONTROL_SETUP", HostFamily::Plain, false},
    {LINK_QUALITY_REPORT, "LINK_QUALITY_REPORT", HostFamily::Plain, true},
    {CHANNEL_SYNC_STATUS, "CHANNEL_SYNC_STATUS", HostFamily::Plain, true},
    {ESTIMATION_PERIODS, "ESTIMATION_PERIODS", HostFamily::Plain, true},
    {GET_PHY_PARAMS, "GET_PHY_PARAMS", HostFamily::Plain, true},
    {SET_PHY_TX_SYSTEM_PARAMS, "SET_PHY_TX_SYSTEM_PARAMS", HostFamily::Plain, true},
    {SET_PHY_RX_SYSTEM_PARAMS, "SET_PHY_RX_SYSTEM_PARAMS", HostFamily::Plain, true},
    {SET_PHY_TX_TEST_MODE, "SET_PHY_TX_TEST_MODE", HostFamily::Plain, true},
    {SET_PHY_RX_TEST_MODE, "SET_PHY_RX_TEST_MODE", HostFamily::Plain, true},
    {MAC_COMMAND, "MAC_COMMAND", HostFamily::Plain, true},
    {FIRMWARE_FLASH, "FIRMWARE_FLASH", HostFamily::Crc, true},
    {LEGACY_SERVICE_INFORMATION_DATABASE, "", HostFamily::Plain, false},
    {LEGACY_NETWORK_INFO, "", HostFamily::Plain, false},
    {LEGACY_PLATFORM_INFO, "", HostFamily::Plain, false},
    {LEGACY_CHANNEL_PARAMS, "", HostFamily::Plain, false},
    {LEGACY_CELL_FREQUENCY_LIST, "", HostFamily::Plain, false},
    {LEGACY_MPE_PARAMS, "", HostFamily::Plain, false},
    {LEGACY_TABLE_DUMP, "", HostFamily::Plain, false},
    {LEGACY_IP_RELATED_MPE_PARAMS, "", HostFamily::Plain, false},
    {LEGACY_UNUSED_9E, "", HostFamily::Plain, false},
    {LEGACY_VERSION_INFO, "", HostFamily::Plain, false},
};

// Put together byte by byte, so p needs no alignment and the byte order of the machine doesn't
// matter.
WORD ReadLe16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

void WriteLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Two bytes per id, low byte first: 0xA0 becomes A0 00.
std::vector<BYTE> WordList(std::span<const WORD> ids) {
  std::vector<BYTE> out;
  out.reserve(ids.size() * 2);
  for (WORD id : ids) AppendWord(out, id);
  return out;
}

}  // namespace

// Fourteen ids make a payload of 28 bytes, so the length field of the request is 32 with the CRC
// words.
const WORD kGetPhyPibIds[14] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA8,
                                0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
// The three lists share no id and are sent as separate requests, chosen by the part number in
// BuildGetMacPibPrime.
const WORD kPrimeMacPibIds1[25] = {0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                   0x20, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x40, 0x41,
                                   0x42, 0x43, 0x44, 0x45, 0x52, 0x56, 0x57};
const WORD kPrimeMacPibIds2[4] = {0x21, 0x29, 0x2B, 0x53};
const WORD kPrimeMacPibIds3[3] = {0x27, 0x28, 0x2A};
// The same ids as the first seven of kGetPhyPibIds.
const WORD kClearPhyPibIds[7] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA8};
const WORD kClearPrimeMacPibIds[6] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45};

void AppendWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// Low byte first: 0x12345678 is appended as 78 56 34 12.
void AppendDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// FIRMWARE_FLASH is tested before the Plain range, so it belongs to the Crc family wherever its
// number lies. Types from 16 to 0x7F, and from 0xA0 up, have no family unless they are
// FIRMWARE_FLASH.
HostFamily GetHostFamily(BYTE type) {
  if (type <= 15 || type == FIRMWARE_FLASH) return HostFamily::Crc;
  if (type >= 0x80 && type <= 0x9F) return HostFamily::Plain;
  return HostFamily::None;
}

std::span<const HostMessageInfo> GetHostMessageTable() {
  return kTable;
}

// Null for a type without a row. A row may still have an empty name, so finding one doesn't mean
// there is text to show.
const HostMessageInfo* FindHostMessageInfo(BYTE type) {
  auto it = std::find_if(std::begin(kTable), std::end(kTable), [type](const HostMessageInfo& i) { return i.type == type; });
  return it == std::end(kTable) ? nullptr : &*it;
}

// Keeps the order of the table.
std::vector<BYTE> GetRequestedHostTypes() {
  std::vector<BYTE> types;
  for (const HostMessageInfo& info : kTable) {
    if (info.requested) types.push_back(info.type);
  }
  return types;
}

// ---------------------------------------------------------------------------

CHostMessage CHostMessage::MakeCrc(BYTE type, BYTE flags, std::span<const BYTE> payload, int crcs) {
  CHostMessage m;
  // m is still empty here, and that is how a failure is reported.
  if (payload.size() > kMaxCrcPayload) return m;
  // The field counts the CRC words but not the pad. A payload of 3 bytes gives length 7 and a
  // frame of 12 bytes: 4 header, 4 CRC, 3 payload and 1 pad.
  const UINT length = static_cast<UINT>(payload.size()) + kHostCrcsSize;
  // Header and payload, rounded up to an even count: the pad byte is ours
  // and zero, never whatever happened to follow the payload.
  const UINT wire = (length + kHostHeaderSize + 1) & ~1u;
  try {
    m.m_bytes.assign(wire, 0);
  } catch (const std::bad_alloc&) {
    return CHostMessage();
  }
  BYTE* p = m.m_bytes.data();
  p[0] = type;
  p[1] = flags;
  WriteLe16(p + 2, static_cast<WORD>(length));
  if (!payload.empty()) std::copy(payload.begin(), payload.end(), p + 8);
  // Must come after type, flags and length are written, since it covers exactly those four bytes.
  // A CRC that isn't asked for stays 0 from the fill above.
  if (crcs & crcHeader) WriteLe16(p + 4, Crc16(p, kHostHeaderSize));
  // Runs over the payload alone, so the pad byte has no part in it.
  if ((crcs & crcPayload) && !payload.empty()) WriteLe16(p + 6, Crc16(payload.data(), payload.size()));
  return m;
}

CHostMessage CHostMessage::MakePlain(BYTE type, BYTE flags, std::span<const BYTE> payload) {
  CHostMessage m;
  if (payload.size() > kMaxPlainPayload) return m;
  // Without CRC words the length is just the payload size: 5 bytes give length 5 and a frame of 10
  // with the pad.
  const UINT length = static_cast<UINT>(payload.size());
  // Frames are even on the wire; every plain request of the table has an
  // even payload, and an odd one gets the same zero pad as the CRC family.
  const UINT wire = (length + kHostHeaderSize + 1) & ~1u;
  try {
    m.m_bytes.assign(wire, 0);
  } catch (const std::bad_alloc&) {
    return CHostMessage();
  }
  BYTE* p = m.m_bytes.data();
  p[0] = type;
  p[1] = flags;
  WriteLe16(p + 2, static_cast<WORD>(length));
  if (!payload.empty()) std::copy(payload.begin(), payload.end(), p + kHostHeaderSize);
  return m;
}

// An empty message also reports 0 here, so 0 alone doesn't tell that a type was set.
BYTE CHostMessage::GetType() const {
  return m_bytes.empty() ? 0 : m_bytes[0];
}

BYTE CHostMessage::GetFlags() const {
  return m_bytes.size() < 2 ? 0 : m_bytes[1];
}

WORD CHostMessage::GetLengthField() const {
  return m_bytes.size() < 4 ? 0 : ReadLe16(m_bytes.data() + 2);
}

// Takes the size from the length field, not from the buffer, which keeps the pad byte out. The
// subspans rely on the buffer holding as many bytes as that field says, as MakeCrc and MakePlain
// arrange. The result points into this message and is valid no longer than its bytes.
std::span<const BYTE> CHostMessage::GetPayload() const {
  if (m_bytes.size() < kHostHeaderSize) return {};
  const size_t length = GetLengthField();
  if (GetHostFamily(GetType()) == HostFamily::Crc) {
    if (length < kHostCrcsSize) return {};
    return std::span<const BYTE>(m_bytes).subspan(8, length - kHostCrcsSize);
  }
  return std::span<const BYTE>(m_bytes).subspan(kHostHeaderSize, length);
}

// The order matters: each check makes sure the bytes exist that the next one reads. With
// zeroMeansNoCrc a CRC field of 0 is skipped; without it, 0 passes only if the computed CRC is 0
// too, as it is for an empty payload.
HostCheck CheckHostMessage(std::span<const BYTE> message, bool zeroMeansNoCrc) {
  if (message.size() < kHostHeaderSize) return HostCheck::TooShort;
  const HostFamily family = GetHostFamily(message[0]);
  if (family == HostFamily::None) return HostCheck::UnknownType;
  const size_t length = ReadLe16(message.data() + 2);
  // Bytes beyond the stated length, such as the pad, are accepted and left out of the CRC.
  if (message.size() < kHostHeaderSize + length) return HostCheck::TooShort;
  if (family == HostFamily::Plain) return HostCheck::Ok;
  if (length < kHostCrcsSize) return HostCheck::BadLength;
  const WORD headerCrc = ReadLe16(message.data() + 4);
  const WORD payloadCrc = ReadLe16(message.data() + 6);
  if (!(zeroMeansNoCrc && headerCrc == 0) && headerCrc != Crc16(message.data(), kHostHeaderSize)) {
    return HostCheck::BadHeaderCrc;
  }
  if (!(zeroMeansNoCrc && payloadCrc == 0) && payloadCrc != Crc16(message.data() + 8, length - kHostCrcsSize)) {
    return HostCheck::BadPayloadCrc;
  }
  return HostCheck::Ok;
}

// True also when there is nothing to compare: another family, or a length or data too short to
// hold the two CRC words. A CRC field of 0 counts as not given.
bool HostCrcsMatch(BYTE type, BYTE flags, WORD length, std::span<const BYTE> data) {
  if (GetHostFamily(type) != HostFamily::Crc || length < kHostCrcsSize || data.size() < kHostCrcsSize) return true;
  // The header arrives as separate values, so its four bytes are put back in wire order for the
  // CRC.
  const BYTE header[kHostHeaderSize] = {type, flags, static_cast<BYTE>(length), static_cast<BYTE>(length >> 8)};
  const WORD headerCrc = ReadLe16(data.data());
  const WORD payloadCrc = ReadLe16(data.data() + 2);
  if (headerCrc != 0 && headerCrc != Crc16(header, kHostHeaderSize)) return false;
  // The payload as far as the length field reaches into what arrived.
  const size_t end = std::min<size_t>(length, data.size());
  // With length 10 and 12 bytes of data, end is 10 and six payload bytes are covered. Both sizes
  // were checked to be at least kHostCrcsSize, so the subtraction can't wrap.
  return payloadCrc == 0 || payloadCrc == Crc16(data.data() + kHostCrcsSize, end - kHostCrcsSize);
}

// ---------------------------------------------------------------------------

CReceivedMessage::CReceivedMessage(BYTE type, BYTE flags, SHORT nLength, std::span<const BYTE> data)
    : m_type(type), m_flags(flags), m_length(static_cast<WORD>(nLength)) {
  // A view, not a copy, so the caller's buffer must outlive this object. The length was converted
  // to unsigned first, so -1 counts as 65535 and the size of data becomes the limit.
  m_data = data.first(std::min<size_t>(data.size(), m_length));
}

// m_data starts after the header, so in the Crc family the two CRC words still stand in front of
// the payload.
std::span<const BYTE> CReceivedMessage::GetPayload() const {
  if (GetFamily() != HostFamily::Crc) return m_data;
  return m_data.size() <= kHostCrcsSize ? std::span<const BYTE>() : m_data.subspan(kHostCrcsSize);
}

// Skips the CRC words and the status word, 4 + 2 bytes, as laid out in the Crc family; the family
// itself isn't checked. Empty when nothing follows.
std::span<const BYTE> CReceivedMessage::GetAttributes() const {
  return m_data.size() <= 6 ? std::span<const BYTE>() : m_data.subspan(6);
}

// The Crc family has a status word right after the CRC words, at offset 4. Otherwise it is a
// single byte at offset 0, widened to a word. Status keeps its value when the data is too short.
bool CReceivedMessage::GetStatus(WORD& status) const {
  if (GetFamily() == HostFamily::Crc) return ReadWord(4, status);
  BYTE b = 0;
  if (!ReadByte(0, b)) return false;
  status = b;
  return true;
}

bool CReceivedMessage::ReadByte(size_t offset, BYTE& value) const {
  if (offset >= m_data.size()) return false;
  value = m_data[offset];
  return true;
}

bool CReceivedMessage::ReadWord(size_t offset, WORD& value) const {
  // Compares the bytes left instead of computing offset + 2, which could wrap for a huge offset.
  // Offsets count from the end of the header, CRC words included.
  if (offset > m_data.size() || m_data.size() - offset < 2) return false;
  value = ReadLe16(m_data.data() + offset);
  return true;
}

bool CReceivedMessage::ReadDword(size_t offset, DWORD& value) const {
  if (offset > m_data.size() || m_data.size() - offset < 4) return false;
  const BYTE* p = m_data.data() + offset;
  // The top byte is made a DWORD before the shift, because a value of 0x80 or more shifted by 24
  // would run into the sign bit of an int.
  value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
  return true;
}

// ---------------------------------------------------------------------------

CHostMessage BuildGetSystemInfo() {
  // Header CRC set; an empty payload has a zero payload CRC.
  return CHostMessage::MakeCrc(GetSystemInfoMsg(), {});
}

CHostMessage BuildGetPhyPib() {
  return CHostMessage::MakeCrc(GetPhyPibMsg(), WordList(kGetPhyPibIds));
}

// Parts are numbered 0 to 2; another number gives an empty message.
CHostMessage BuildGetMacPibPrime(int part) {
  switch (part) {
    case 0: return CHostMessage::MakeCrc(GetMacPibMsg(), WordList(kPrimeMacPibIds1));
    case 1: return CHostMessage::MakeCrc(GetMacPibMsg(), WordList(kPrimeMacPibIds2));
    case 2: return CHostMessage::MakeCrc(GetMacPibMsg(), WordList(kPrimeMacPibIds3));
    default: return CHostMessage();
  }
}

// Six bytes per id: the id as four bytes and then a zero word. The id 0x0102 becomes 02 01 00 00
// 00 00.
CHostMessage BuildGetMacPibG3(std::span<const DWORD> ids) {
  std::vector<BYTE> payload;
  payload.reserve(ids.size() * 6);
  for (DWORD id : ids) {
    AppendDword(payload, id);
    AppendWord(payload, 0);
  }
  return CHostMessage::MakeCrc(GetMacPibMsg(), payload);
}

CHostMessage BuildResetDevice() {
  const ResetDeviceMsg reset;
  // The payload is one word taken from the default-constructed message, split low byte first.
  const BYTE zeroWord[2] = {static_cast<BYTE>(reset.payload), static_cast<BYTE>(reset.payload >> 8)};
  return CHostMessage::MakeCrc(reset, zeroWord);
}

CHostMessage BuildClearPhyPib() {
  return CHostMessage::MakeCrc(ClearPhyPibMsg(), WordList(kClearPhyPibIds));
}

CHostMessage BuildClearMacPibPrime() {
  return CHostMessage::MakeCrc(ClearMacPibMsg(), WordList(kClearPrimeMacPibIds));
}

// Four bytes per id, without the zero word that BuildGetMacPibG3 adds after each.
CHostMessage BuildClearMacPibG3(std::span<const DWORD> ids) {
  std::vector<BYTE> payload;
  payload.reserve(ids.size() * 4);
  for (DWORD id : ids) AppendDword(payload, id);
  return CHostMessage::MakeCrc(ClearMacPibMsg(), payload);
}

CHostMessage BuildSetSystemConfig(std::span<const BYTE> tlvRecords) {
  return CHostMessage::MakeCrc(SetSystemConfigMsg(), tlvRecords);
}

CHostMessage BuildSetMacPib(std::span<const BYTE> records) {
  return CHostMessage::MakeCrc(SET_MAC_PIB, kHostFlagFromHost, records);
}

// The payload is 6 bytes: the flags first, then the period.
CHostMessage BuildControlSetup(DWORD flags, WORD reportPeriod) {
  std::vector<BYTE> payload;
  AppendDword(payload, flags);
  AppendWord(payload, reportPeriod);
  return CHostMessage::MakePlain(CONTROL_SETUP, kHostFlagFromHost, payload);
}

CHostMessage BuildEstimationPeriods() {
  return CHostMessage::MakePlain(ESTIMATION_PERIODS, kHostFlagFromHost, {});
}

CHostMessage BuildGetPhyParams() {
  return CHostMessage::MakePlain(GET_PHY_PARAMS, kHostFlagFromHost, {});
}

CHostMessage BuildMacCommand(std::span<const BYTE> values) {
  // Two bytes go to the count and two to each value, so the limit is worked out backwards from the
  // largest payload. Multiplying the size instead could wrap.
  if (values.size() > (kMaxPlainPayload - 2) / 2) return CHostMessage();
  std::vector<BYTE> payload;
  payload.reserve(2 + 2 * values.size());
  AppendWord(payload, static_cast<WORD>(values.size()));
  // Each byte is widened to a word, so the values 1 and 2 give 02 00 01 00 02 00, count first.
  for (BYTE v : values) AppendWord(payload, v);
  return CHostMessage::MakePlain(MAC_COMMAND, kHostFlagFromHost, payload);
}

CHostMessage BuildDataTransfer(BYTE extraFlags, std::span<const BYTE> payload) {
  // Callers can add the acknowledge request and the counter bits; other bits in extraFlags are
  // dropped, and the from-host flag is set in every case.
  const BYTE flags = kHostFlagFromHost | (extraFlags & (kHostFlagAckRequest | kHostFlagCounterMask));
  return CHostMessage::MakeCrc(DATA_TRANSFER, flags, payload);
}

// No payload, so just the header CRC is asked for and the payload CRC field stays 0.
CHostMessage BuildDataTransferAck() {
  return CHostMessage::MakeCrc(DATA_TRANSFER, kHostFlagFromHost, {}, CHostMessage::crcHeader);
}

// The type isn't checked here. It must be one of the Plain family, or GetPayload would look for
// CRC words that were never written.
CHostMessage BuildLegacyRequest(BYTE type) {
  return CHostMessage::MakePlain(type, kHostFlagFromHost, {});
}

CHostMessage BuildLegacyRequest(BYTE type, DWORD argument) {
  std::vector<BYTE> payload;
  AppendDword(payload, argument);
  return CHostMessage::MakePlain(type, kHostFlagFromHost, payload);
}

CHostMessage BuildLegacyRequest9B(BYTE first, DWORD second) {
  // Three zero bytes fill the first value up to four, so the second starts at offset 4 and the
  // payload is 8 bytes.
  std::vector<BYTE> payload = {first, 0, 0, 0};
  AppendDword(payload, second);
  return CHostMessage::MakePlain(LEGACY_MPE_PARAMS, kHostFlagFromHost, payload);
}

// The fixed extent of the span makes 16 bytes part of the signature, so no size check is needed
// here.
CHostMessage BuildLegacyRequest9D(std::span<const BYTE, 16> argument) {
  return CHostMessage::MakePlain(LEGACY_IP_RELATED_MPE_PARAMS, kHostFlagFromHost, argument);
}
