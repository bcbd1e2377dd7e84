#include "protocol_fuzz.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "protocol/HostMessage.h"
#include "protocol/TlvAttribute.h"

namespace {

bool SameBytes(std::span<const BYTE> a, std::span<const BYTE> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

bool FuzzProtocolOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so any read past the input is a sanitizer error.
  auto copy = std::make_unique<BYTE[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, copy.get());
  const std::span<const BYTE> in(copy.get(), size);

  // As a whole message in memory.
  (void)CheckHostMessage(in, true);
  (void)CheckHostMessage(in, false);

  // As QuibX hands a message over: header fields apart from the data.
  if (size >= 4) {
    const SHORT nLength = static_cast<SHORT>(in[2] | (in[3] << 8));
    CReceivedMessage message(in[0], in[1], nLength, in.subspan(4));
    WORD status = 0;
    (void)message.GetStatus(status);
    DWORD dw = 0;
    for (size_t offset = 0; offset < message.GetData().size() + 2; ++offset) (void)message.ReadDword(offset, dw);
    CTlvReader reader(message.GetAttributes());
    CTlvAttribute attribute;
    while (reader.Next(attribute)) (void)attribute.GetValue();
  }

  // Every record that loads must store back to the same bytes.
  CTlvReader reader(in);
  CTlvAttribute attribute;
  std::vector<BYTE> stored;
  while (reader.Next(attribute)) attribute.StoreTo(stored);
  if (!SameBytes(stored, in.first(reader.GetOffset()))) return false;
  if (reader.GetOffset() != size && !reader.IsTruncated()) return false;

  // Loading at every offset never reads past the end.
  for (size_t offset = 0; offset < size; ++offset) {
    CTlvAttribute a;
    const UINT used = a.Load(in.data() + offset, size - offset);
    if (used != 0 && (used > size - offset || used != a.GetLength() + 4u)) return false;
  }

  // Built messages check and carry the payload unchanged.
  const BYTE selector = size > 0 ? in[0] : 0;
  const BYTE crcType = (selector & 1) ? static_cast<BYTE>(FIRMWARE_FLASH) : static_cast<BYTE>(selector & 0x0F);
  CHostMessage crc = CHostMessage::MakeCrc(crcType, kHostFlagFromHost, in);
  if (crc.IsEmpty() || CheckHostMessage(crc.GetBytes(), false) != HostCheck::Ok) return false;
  if (!SameBytes(crc.GetPayload(), in) || crc.GetSize() % 2 != 0) return false;
  BYTE plainType = static_cast<BYTE>(0x80 | (selector & 0x1F));
  if (plainType == FIRMWARE_FLASH) plainType = MAC_COMMAND;
  CHostMessage plain = CHostMessage::MakePlain(plainType, kHostFlagFromHost, in);
  if (plain.IsEmpty() || CheckHostMessage(plain.GetBytes(), false) != HostCheck::Ok) return false;
  if (!SameBytes(plain.GetPayload(), in)) return false;
  return true;
}
