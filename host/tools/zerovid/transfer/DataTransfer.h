// The data transfer layer's messages: what a DATA_TRANSFER payload holds
// when Zerovid exchanges text messages and files with a peer through the
// modem.
//
// A payload is a transfer prefix, the 6-byte PlcTransferHeader ("$PLC" and a
// sub-type) and a body. The prefix depends on the device type:
//   G3, host to device:     handle, firmware flag (2 bytes; replies 0, 0)
//   others, host to device: word 1, 8 zero bytes (10 bytes)
//   G3, device to host:     2 bytes, ignored
//   others, device to host: 16 bytes, kind at 0 (2 send confirmation with
//                           its status at 10, 3 data)
// A G3 DATA_TRANSFER whose payload is exactly 4 bytes is a send confirmation
// (status at payload byte 2).
//
// File packet body, offsets from the magic: 6 packet number, 10 data length
// d, 12 packet CRC (CRC-16 over magic..end of data with this field 0; 0 = no
// CRC), 14 the data. Reply body: 6 packet number, 10 and 12 zero, 14 status,
// and for status 3 the missing count at 16.
#pragma once

#include <win/types.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/DeviceState.h"
#include "protocol/HostMessage.h"

// "$PLC" as a little-endian number.
constexpr DWORD kPlcMagic = 0x434C5024;

enum PlcSubType : WORD {
  PlcSubTypeText = 1,
  PlcSubTypeFileAcked = 2,       // every packet acknowledged, errors reported
  PlcSubTypeFileErrorsOnly = 3,  // bad and missing packets reported, no ACK
  PlcSubTypeReply = 4,           // a file receiver's reply to the sender
  PlcSubTypeFileStream = 5,      // no reply at all
};

#pragma pack(push, 1)
struct PlcTransferHeader {
  DWORD magic;
  WORD subType;
};
#pragma pack(pop)
static_assert(sizeof(PlcTransferHeader) == 6);

// Packet numbers with a meaning of their own.
constexpr DWORD kPacketStart = 0;
constexpr DWORD kPacketEnd = 0xFFFFFFFE;
constexpr DWORD kPacketAbort = 0xFFFFFFFF;

// Receiver reply statuses.
enum TransferReplyStatus : WORD {
  TransferReplyAck = 0,
  TransferReplyAbort = 1,
  TransferReplyNack = 2,     // bad length or bad CRC
  TransferReplyMissing = 3,  // missing packets; the count follows
};

// Offsets from the magic.
constexpr UINT kPlcHeaderSize = 6;
constexpr UINT kFilePacketNumber = 6;
constexpr UINT kFilePacketLength = 10;
constexpr UINT kFilePacketCrc = 12;
constexpr UINT kFilePacketHeaderSize = 14;  // the data starts here
constexpr UINT kReplyStatus = 14;
constexpr UINT kReplyMissingCount = 16;
constexpr UINT kReplySize = 16;  // without the missing count

// Host prefix sizes, and what the device puts in front of the header.
constexpr UINT kG3Prefix = 2;
constexpr UINT kHostPrefix = 10;
constexpr UINT kDevicePrefix = 16;
// Kinds of the 16-byte device prefix.
constexpr WORD kDevicePrefixConfirmation = 2;
constexpr WORD kDevicePrefixData = 3;
constexpr UINT kDevicePrefixStatus = 10;
// The payload of a G3 send confirmation, status at byte 2.
constexpr UINT kG3ConfirmationSize = 4;

// The firmware flag of the G3 prefix: set above version 1.3.1.0.
BYTE GetG3FirmwareFlag(DWORD firmwareVersion);

// Appends the host prefix of a text or file packet. For G3 it takes the
// frame's message handle and advances it.
void AppendSendPrefix(std::vector<BYTE>& out, DeviceState& device);
// Appends the prefix of a receiver reply (G3: two zero bytes).
void AppendReplyPrefix(std::vector<BYTE>& out, const DeviceState& device);
void AppendPlcHeader(std::vector<BYTE>& out, WORD subType);

// Flags byte of a text or file packet: 0x80, the counter's low 4 bits and
// 0x40 when the device uses RPY flow control.
BYTE GetTransferFlags(DWORD counter, bool rpy);

// A text message (sub-type 1): both CRC words set, padded with a zero byte
// to even. Advances the G3 message handle.
CHostMessage BuildTextMessage(DeviceState& device, std::string_view text, BYTE flags);

// A file packet of sub-type 2, 3 or 5: header CRC set, payload CRC 0, the
// packet CRC over the packet. Advances the G3 message handle.
CHostMessage BuildFilePacket(DeviceState& device, WORD subType, DWORD number, std::span<const BYTE> data, BYTE flags);
// The start packet's data: 32-bit file length, the name, a zero byte.
std::vector<BYTE> MakeStartData(DWORD fileLength, std::string_view name);

// A file receiver's reply (sub-type 4), both CRC words 0. With a missing
// count the length field covers the count too, so the device passes it on
// and the stream stays in step.
CHostMessage BuildTransferReply(const DeviceState& device, DWORD number, WORD status,
                                std::optional<WORD> missingCount = std::nullopt);

// The packet CRC of a file packet as it lies in memory (magic first): CRC-16
// over the packet with the CRC field counted as 0. nullopt when the packet
// is too short to hold the field.
std::optional<WORD> ComputePacketCrc(std::span<const BYTE> packet);

// Little-endian reads of a span; false when the bytes are not there.
bool ReadLe16(std::span<const BYTE> data, size_t offset, WORD& value);
bool ReadLe32(std::span<const BYTE> data, size_t offset, DWORD& value);
