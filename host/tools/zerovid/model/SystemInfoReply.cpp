/*
 * Decodes a system information reply into a record of optional fields. A bounds-checked reader
 * wraps the received bytes, and each fixed offset is read through it, so a missing field becomes
 * nullopt instead of a read past the end. The common fields come first because the device type
 * among them selects the layout of the tail.
 */
#include "model/SystemInfoReply.h"

#include <algorithm>
#include <cstring>

#include "model/DeviceState.h"

namespace {

class CBoundedReader {
 public:
  explicit CBoundedReader(std::span<const BYTE> data) : m_data(data) {}
  // Subtracting after the first test keeps offset + count from overflowing. With 46 bytes, Has(44,
  // 2) holds and Has(45, 2) fails, as only one byte is left.
  bool Has(size_t offset, size_t count) const { return offset <= m_data.size() && m_data.size() - offset >= count; }
  std::optional<BYTE> Byte(size_t offset) const {
    if (!Has(offset, 1)) return std::nullopt;
    return m_data[offset];
  }
  std::optional<WORD> Word(size_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<WORD>(m_data[offset] | (m_data[offset + 1] << 8));
  }
  std::optional<DWORD> Dword(size_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    // Little-endian. The top byte is widened to DWORD first, since shifting a promoted int by 24
    // could reach the sign bit.
    return m_data[offset] | (m_data[offset + 1] << 8) | (m_data[offset + 2] << 16) |
           (static_cast<DWORD>(m_data[offset + 3]) << 24);
  }
  template <size_t N>
  std::optional<std::array<BYTE, N>> Bytes(size_t offset) const {
    if (!Has(offset, N)) return std::nullopt;
    std::array<BYTE, N> out;
    std::memcpy(out.data(), m_data.data() + offset, N);
    return out;
  }

 private:
  std::span<const BYTE> m_data;
};

}  // namespace

SystemInfoReply ParseSystemInfoReply(std::span<const BYTE> data, size_t nLength) {
  SystemInfoReply reply;
  const CBoundedReader r(data.first(std::min(data.size(), nLength)));
  reply.length = nLength;
  reply.firmwareVersion = r.Dword(4);
  reply.serialLength = r.Word(8);
  // Stops at the first missing byte, so a 20-byte reply gives serialPresent 10 and leaves the
  // other serial bytes 0.
  for (size_t i = 0; i < reply.serial.size() && r.Has(10 + i, 1); ++i) {
    reply.serial[i] = *r.Byte(10 + i);
    reply.serialPresent = i + 1;
  }
  reply.deviceType = r.Byte(26);
  reply.deviceMode = r.Byte(27);
  reply.hardwareRevision = r.Word(28);
  reply.eui48 = r.Bytes<6>(30);
  reply.ports = r.Byte(36);
  reply.flags = r.Byte(37);
  reply.rxMaxHoldPpdu = r.Word(38);
  reply.maxConnections = r.Word(40);
  reply.maxConnQueueLength = r.Word(42);
  reply.macFlags = r.Byte(44);
  reply.securityProfile = r.Byte(45);
  if (!reply.deviceType) return reply;

  switch (*reply.deviceType) {
    case DeviceTypePrimeIec432:
    case DeviceTypeTorv:
    case DeviceTypeTessel:
      reply.llcSourceLsap = r.Word(46);
      reply.llcDestinationLsap = r.Word(48);
      reply.llcDestinationAddress = r.Word(50);
      break;
    case DeviceTypePrimeIp:
      reply.ipFlags = r.Byte(46);
      if (!reply.ipFlags) break;
      if (reply.IsIpv6Tail()) {
        reply.ipv6Prefix = r.Bytes<8>(48);
        reply.ipv6Source = r.Bytes<8>(56);
        reply.controlPort = r.Word(64);
      } else {
        reply.ipv4Source = r.Bytes<4>(48);
        reply.ipv4Netmask = r.Bytes<4>(52);
        reply.ipv4Gateway = r.Bytes<4>(56);
        reply.controlPort = r.Word(60);
      }
      break;
    case DeviceTypeG3:
      reply.g3AddressType = r.Word(46);
      reply.g3LongAddress = r.Bytes<8>(48);
      reply.g3PanId = r.Word(56);
      reply.g3ShortAddress = r.Word(58);
      // The test uses the stated length, while the reader still checks that bytes 60 and 61
      // arrived.
      if (nLength == 62) reply.g3SegmentLength = r.Word(60);
      break;
    default:
      break;
  }
  return reply;
}
