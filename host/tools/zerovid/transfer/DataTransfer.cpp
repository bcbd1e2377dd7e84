/*
 * Builds the payloads of DATA_TRANSFER messages and reads numbers and CRCs back out of received
 * ones. The message builders append to one vector in wire order: device prefix, magic and
 * sub-type, then the body, and hand the result to CHostMessage::MakeCrc. Building a text or file
 * packet for a G3 device changes the DeviceState, because it uses up a message handle; building a
 * reply does not.
 */
#include "transfer/DataTransfer.h"

#include "protocol/Crc16.h"

BYTE GetG3FirmwareFlag(DWORD firmwareVersion) {
  return firmwareVersion > kFirmwareVersion_1_3_1_0 ? 2 : 0;
}

void AppendSendPrefix(std::vector<BYTE>& out, DeviceState& device) {
  if (device.IsG3()) {
    // The handle is used up when the message is built, not when it is sent, so build each message
    // once.
    out.push_back(device.m_nTxTag++);
    out.push_back(GetG3FirmwareFlag(device.m_dwFirmwareVersion));
  } else {
    AppendWord(out, 1);
    out.insert(out.end(), 8, 0);
  }
}

void AppendReplyPrefix(std::vector<BYTE>& out, const DeviceState& device) {
  if (device.IsG3()) {
    out.insert(out.end(), kG3Prefix, 0);
  } else {
    AppendWord(out, 1);
    out.insert(out.end(), 8, 0);
  }
}

void AppendPlcHeader(std::vector<BYTE>& out, WORD subType) {
  AppendDword(out, kPlcMagic);
  AppendWord(out, subType);
}

BYTE GetTransferFlags(DWORD counter, bool rpy) {
  // Counter 0x13 with RPY gives 0x80 | 0x03 | 0x40 = 0xC3.
  return static_cast<BYTE>(kHostFlagFromHost | (counter & kHostFlagCounterMask) | (rpy ? kHostFlagAckRequest : 0));
}

CHostMessage BuildTextMessage(DeviceState& device, std::string_view text, BYTE flags) {
  std::vector<BYTE> payload;
  payload.reserve(kHostPrefix + kPlcHeaderSize + text.size());
  AppendSendPrefix(payload, device);
  AppendPlcHeader(payload, PlcSubTypeText);
  payload.insert(payload.end(), text.begin(), text.end());
  return CHostMessage::MakeCrc(DATA_TRANSFER, flags, payload, CHostMessage::crcBoth);
}

CHostMessage BuildFilePacket(DeviceState& device, WORD subType, DWORD number, std::span<const BYTE> data, BYTE flags) {
  // The length field has 16 bits. The test comes before the prefix so that a refused packet uses
  // no G3 handle.
  if (data.size() > 0xFFFF) return CHostMessage();
  std::vector<BYTE> payload;
  payload.reserve(kHostPrefix + kFilePacketHeaderSize + data.size());
  AppendSendPrefix(payload, device);
  // The prefix is 2 or 10 bytes long, so the CRC range and the CRC field are both placed relative
  // to this position.
  const size_t magicAt = payload.size();
  AppendPlcHeader(payload, subType);
  AppendDword(payload, number);
  AppendWord(payload, static_cast<WORD>(data.size()));
  // The CRC field must be 0 while the CRC is computed; it is filled in afterwards.
  AppendWord(payload, 0);
  payload.insert(payload.end(), data.begin(), data.end());
  const WORD crc = Crc16(payload.data() + magicAt, payload.size() - magicAt);
  payload[magicAt + kFilePacketCrc] = static_cast<BYTE>(crc);
  payload[magicAt + kFilePacketCrc + 1] = static_cast<BYTE>(crc >> 8);
  return CHostMessage::MakeCrc(DATA_TRANSFER, flags, payload, CHostMessage::crcHeader);
}

std::vector<BYTE> MakeStartData(DWORD fileLength, std::string_view name) {
  std::vector<BYTE> data;
  data.reserve(4 + name.size() + 1);
  AppendDword(data, fileLength);
  data.insert(data.end(), name.begin(), name.end());
  data.push_back(0);
  return data;
}

CHostMessage BuildTransferReply(const DeviceState& device, DWORD number, WORD status,
                                std::optional<WORD> missingCount) {
  std::vector<BYTE> payload;
  payload.reserve(kHostPrefix + kReplySize + 2);
  AppendReplyPrefix(payload, device);
  AppendPlcHeader(payload, PlcSubTypeReply);
  AppendDword(payload, number);
  AppendWord(payload, 0);
  AppendWord(payload, 0);
  AppendWord(payload, status);
  if (missingCount) AppendWord(payload, *missingCount);
  // The reply carries no CRC of any kind: the receiver's replies leave both
  // message CRC words 0.
  return CHostMessage::MakeCrc(DATA_TRANSFER, kHostFlagFromHost, payload, CHostMessage::crcNone);
}

std::optional<WORD> ComputePacketCrc(std::span<const BYTE> packet) {
  if (packet.size() < kFilePacketHeaderSize) return std::nullopt;
  static constexpr BYTE kZero[2] = {0, 0};
  WORD crc;
  Crc16Init(crc);
  Crc16Update(crc, packet.data(), kFilePacketCrc);
  // Two zero bytes stand in for the stored CRC, so the packet need not be copied or changed. A
  // 20-byte packet is fed as 12 + 2 + 6 bytes.
  Crc16Update(crc, kZero, 2);
  Crc16Update(crc, packet.data() + kFilePacketHeaderSize, packet.size() - kFilePacketHeaderSize);
  Crc16Final(crc);
  return crc;
}

bool ReadLe16(std::span<const BYTE> data, size_t offset, WORD& value) {
  // Testing the offset first keeps the unsigned subtraction from wrapping. On failure value is
  // left as it was, so callers set it beforehand.
  if (offset > data.size() || data.size() - offset < 2) return false;
  value = static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
  return true;
}

bool ReadLe32(std::span<const BYTE> data, size_t offset, DWORD& value) {
  if (offset > data.size() || data.size() - offset < 4) return false;
  value =
      data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) | (static_cast<DWORD>(data[offset + 3]) << 24);
  return true;
}
