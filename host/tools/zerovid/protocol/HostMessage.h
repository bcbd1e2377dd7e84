// The host message protocol spoken with the PLC modem.
//
// Every message is a 4-byte header (type, flags, 16-bit length, all numbers
// little-endian) and a payload. Two families share the header:
//   CRC family (types 0 to 15 and 0x94): the header is followed by two CRC
//     words (header CRC, payload CRC) and the payload; length = payload + 4.
//   Plain family (0x80 to 0x9F but 0x94): the payload follows the header
//     directly; length = payload size.
// On the wire a message is 4 + length bytes rounded up to an even count; the
// pad byte we send is always 0.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <span>
#include <vector>

enum HostMessageType : BYTE {
  DATA_TRANSFER = 0x00,
  GET_SYSTEM_INFO = 0x01,
  GET_PHY_PIB = 0x02,
  GET_MAC_PIB = 0x03,
  RESET_DEVICE = 0x05,
  // Three types the device may send that nothing gives a meaning to: they
  // are asked for and arrive, and nothing comes of them.
  UNNAMED_07 = 0x07,
  UNNAMED_0A = 0x0A,
  UNNAMED_0B = 0x0B,
  SET_SYSTEM_CONFIG = 0x0C,
  SET_MAC_PIB = 0x0D,
  CLEAR_PHY_PIB = 0x0E,
  CLEAR_MAC_PIB = 0x0F,
  CONTROL_SETUP = 0x80,
  LINK_QUALITY_REPORT = 0x81,
  CHANNEL_SYNC_STATUS = 0x82,
  ESTIMATION_PERIODS = 0x85,
  GET_PHY_PARAMS = 0x8A,
  SET_PHY_TX_SYSTEM_PARAMS = 0x8B,
  SET_PHY_RX_SYSTEM_PARAMS = 0x8C,
  SET_PHY_TX_TEST_MODE = 0x8D,
  SET_PHY_RX_TEST_MODE = 0x8E,
  MAC_COMMAND = 0x93,
  FIRMWARE_FLASH = 0x94,
  // The requests of the legacy broadcast-receiver panes, named by what they
  // ask for; their replies are never asked for.
  LEGACY_SERVICE_INFORMATION_DATABASE = 0x96,
  LEGACY_NETWORK_INFO = 0x97,
  LEGACY_PLATFORM_INFO = 0x98,
  LEGACY_CHANNEL_PARAMS = 0x99,
  LEGACY_CELL_FREQUENCY_LIST = 0x9A,
  LEGACY_MPE_PARAMS = 0x9B,
  LEGACY_TABLE_DUMP = 0x9C,
  LEGACY_IP_RELATED_MPE_PARAMS = 0x9D,
  LEGACY_UNUSED_9E = 0x9E,
  LEGACY_VERSION_INFO = 0x9F,
};

// A FIRMWARE_FLASH reply, as data after the header: the CRC words, the
// number of the packet it answers, and its status.
constexpr size_t kFlashReplyNumberAt = 4;
constexpr size_t kFlashReplyStatusAt = 6;
enum FlashReplyStatus : WORD {
  FlashReplyAck = 0,
  FlashReplyAbort = 1,
  FlashReplyBadCrc = 2,
  FlashReplyMissing = 3,
  FlashReplyEraseInProgress = 4,
  FlashReplyEraseComplete = 5,
  FlashReplyNoFlashUtility = 6,
  FlashReplyDfuMode = 7,
  FlashReplyEraseError = 8,
};

// Flags byte of sent messages.
constexpr BYTE kHostFlagFromHost = 0x80;   // on every message the host sends
constexpr BYTE kHostFlagAckRequest = 0x40;  // DATA_TRANSFER: acknowledge this one
constexpr BYTE kHostFlagCounterMask = 0x0F; // DATA_TRANSFER: message counter modulo 16

// CONTROL_SETUP flag bits.
constexpr DWORD kControlSetupSyncParameter = 0x1;
constexpr DWORD kControlSetupLinkQualityReport = 0x2;
constexpr DWORD kControlSetupMacStatistics = 0x4;

#pragma pack(push, 1)
struct HostMessageHeader {
  BYTE type;
  BYTE flags;
  WORD length;
};
struct HostMessageCrcs {
  WORD headerCrc;
  WORD payloadCrc;
};
#pragma pack(pop)
static_assert(sizeof(HostMessageHeader) == 4 && sizeof(HostMessageCrcs) == 4);

// The start of a CRC-family request as its builder begins it: the header
// with the message's type, the host flag and the length of an empty request
// (4, the CRC words), and both CRC words zero. The builder sets the final
// length and the CRCs once the payload is in.
#pragma pack(push, 1)
struct CrcRequestHeader {
  HostMessageHeader header;
  HostMessageCrcs crcs;

 protected:
  CrcRequestHeader(BYTE type, WORD length) : header{type, kHostFlagFromHost, length}, crcs{0, 0} {}
};
struct GetSystemInfoMsg : CrcRequestHeader {
  GetSystemInfoMsg() : CrcRequestHeader(GET_SYSTEM_INFO, 4) {}
};
struct GetPhyPibMsg : CrcRequestHeader {
  GetPhyPibMsg() : CrcRequestHeader(GET_PHY_PIB, 4) {}
};
struct GetMacPibMsg : CrcRequestHeader {
  GetMacPibMsg() : CrcRequestHeader(GET_MAC_PIB, 4) {}
};
// The reset carries its 2-byte zero payload, so its length counts it.
struct ResetDeviceMsg : CrcRequestHeader {
  ResetDeviceMsg() : CrcRequestHeader(RESET_DEVICE, 6) {}
  WORD payload = 0;
};
struct SetSystemConfigMsg : CrcRequestHeader {
  SetSystemConfigMsg() : CrcRequestHeader(SET_SYSTEM_CONFIG, 4) {}
};
struct ClearPhyPibMsg : CrcRequestHeader {
  ClearPhyPibMsg() : CrcRequestHeader(CLEAR_PHY_PIB, 4) {}
};
struct ClearMacPibMsg : CrcRequestHeader {
  ClearMacPibMsg() : CrcRequestHeader(CLEAR_MAC_PIB, 4) {}
};
#pragma pack(pop)
static_assert(sizeof(CrcRequestHeader) == 8 && sizeof(ResetDeviceMsg) == 10);

constexpr UINT kHostHeaderSize = 4;
constexpr UINT kHostCrcsSize = 4;
// The largest payloads the 16-bit length field can describe.
constexpr UINT kMaxCrcPayload = 0xFFFF - kHostCrcsSize;
constexpr UINT kMaxPlainPayload = 0xFFFF;

enum class HostFamily { None, Crc, Plain };
HostFamily GetHostFamily(BYTE type);

// One row of the message type table.
struct HostMessageInfo {
  BYTE type;
  const char* name;  // empty for the unnamed types
  HostFamily family;
  bool requested;    // the port connection asks QuibX for this type
};
std::span<const HostMessageInfo> GetHostMessageTable();
const HostMessageInfo* FindHostMessageInfo(BYTE type);
// The types QuibX is asked to deliver, in table order.
std::vector<BYTE> GetRequestedHostTypes();

// Attribute id lists of the frame's fixed requests.
extern const WORD kGetPhyPibIds[14];
extern const WORD kPrimeMacPibIds1[25];
extern const WORD kPrimeMacPibIds2[4];
extern const WORD kPrimeMacPibIds3[3];
extern const WORD kClearPhyPibIds[7];
extern const WORD kClearPrimeMacPibIds[6];

// A message in its wire form, ready to be written: GetSize() is the byte count
// to send (header, CRC words, payload and pad byte). An empty message means
// it could not be built (payload too long for the length field, or memory).
class CHostMessage {
 public:
  enum { crcNone = 0, crcHeader = 1, crcPayload = 2, crcBoth = 3 };

  CHostMessage() = default;

  // A CRC-family message; crcs says which CRC words are computed (the
  // others stay 0, as the data layer's receive replies and file packets need).
  static CHostMessage MakeCrc(BYTE type, BYTE flags, std::span<const BYTE> payload, int crcs = crcBoth);
  // A request begun by its record: its type and flags, the payload after it.
  static CHostMessage MakeCrc(const CrcRequestHeader& start, std::span<const BYTE> payload) {
    return MakeCrc(start.header.type, start.header.flags, payload);
  }
  static CHostMessage MakePlain(BYTE type, BYTE flags, std::span<const BYTE> payload);

  bool IsEmpty() const { return m_bytes.empty(); }
  const BYTE* GetData() const { return m_bytes.data(); }
  UINT GetSize() const { return static_cast<UINT>(m_bytes.size()); }
  const std::vector<BYTE>& GetBytes() const { return m_bytes; }
  BYTE GetType() const;
  BYTE GetFlags() const;
  WORD GetLengthField() const;
  // The payload bytes (after the CRC words in the CRC family), without pad.
  std::span<const BYTE> GetPayload() const;

 private:
  std::vector<BYTE> m_bytes;
};

// Checks a complete message as it lies in memory (header first).
enum class HostCheck {
  Ok,
  TooShort,        // fewer bytes than the header and its length field announce
  UnknownType,     // neither family
  BadLength,       // a CRC-family length below 4
  BadHeaderCrc,
  BadPayloadCrc,
};
// With zeroMeansNoCrc, a CRC word of 0 counts as "not carried", as the data
// layer's replies and file packets leave them.
HostCheck CheckHostMessage(std::span<const BYTE> message, bool zeroMeansNoCrc = true);

// A received message as QuibX delivers it (type, flags, the header's length
// field, the bytes after the header as far as they arrived): whether its
// CRC words match the header and the payload. A word of 0 is one the sender
// left out and is not checked. Messages of the plain family, and those too
// short to carry the two words, have nothing to check.
bool HostCrcsMatch(BYTE type, BYTE flags, WORD length, std::span<const BYTE> data);

// A message as QuibX delivers it: type, flags (its nTag), the length field
// (its nLength) and the bytes after the header, padded to even (its varData).
// Every read checks the bytes are there.
class CReceivedMessage {
 public:
  CReceivedMessage(BYTE type, BYTE flags, SHORT nLength, std::span<const BYTE> data);

  BYTE GetType() const { return m_type; }
  BYTE GetFlags() const { return m_flags; }
  WORD GetLength() const { return m_length; }
  HostFamily GetFamily() const { return GetHostFamily(m_type); }

  // The bytes the length field covers that actually arrived (pad excluded).
  std::span<const BYTE> GetData() const { return m_data; }
  // CRC family: the payload after the two CRC words; plain: all data.
  std::span<const BYTE> GetPayload() const;
  // CRC family: the attributes after the status word (data byte 6 on).
  std::span<const BYTE> GetAttributes() const;
  // The reply status: the word at data byte 4 in the CRC family, the byte at
  // data byte 0 in the plain family. false when the reply is too short.
  bool GetStatus(WORD& status) const;

  bool ReadByte(size_t offset, BYTE& value) const;
  bool ReadWord(size_t offset, WORD& value) const;
  bool ReadDword(size_t offset, DWORD& value) const;

 private:
  BYTE m_type;
  BYTE m_flags;
  WORD m_length;
  std::span<const BYTE> m_data;
};

// The fixed requests of the message type table.
CHostMessage BuildGetSystemInfo();
CHostMessage BuildGetPhyPib();
// part 0, 1 or 2 of the three PRIME requests, sent 100 ms apart.
CHostMessage BuildGetMacPibPrime(int part);
// G3: one record {32-bit id, 16 zero bits} per attribute, in map order.
CHostMessage BuildGetMacPibG3(std::span<const DWORD> ids);
CHostMessage BuildResetDevice();
CHostMessage BuildClearPhyPib();
CHostMessage BuildClearMacPibPrime();
CHostMessage BuildClearMacPibG3(std::span<const DWORD> ids);
CHostMessage BuildSetSystemConfig(std::span<const BYTE> tlvRecords);
CHostMessage BuildSetMacPib(std::span<const BYTE> records);
CHostMessage BuildControlSetup(DWORD flags, WORD reportPeriod);
CHostMessage BuildEstimationPeriods();
CHostMessage BuildGetPhyParams();
// n 16-bit words, each holding one byte value, after the 16-bit count n.
CHostMessage BuildMacCommand(std::span<const BYTE> values);
// A data packet: flags 0x80 plus the ack request bit and counter given.
CHostMessage BuildDataTransfer(BYTE extraFlags, std::span<const BYTE> payload);
// The empty DATA_TRANSFER that acknowledges a received one.
CHostMessage BuildDataTransferAck();

// Legacy pane-refresh requests (plain family, replies never requested).
// Service information database, network and platform info, table dump,
// version info: empty.
CHostMessage BuildLegacyRequest(BYTE type);
// Channel parameters, cell frequency list: one 32-bit argument.
CHostMessage BuildLegacyRequest(BYTE type, DWORD argument);
// MPE parameters: a byte, three zero bytes and a 32-bit argument.
CHostMessage BuildLegacyRequest9B(BYTE first, DWORD second);
// IP-related MPE parameters: 16 argument bytes.
CHostMessage BuildLegacyRequest9D(std::span<const BYTE, 16> argument);

// Little-endian writers for payload builders.
void AppendWord(std::vector<BYTE>& out, WORD value);
void AppendDword(std::vector<BYTE>& out, DWORD value);
