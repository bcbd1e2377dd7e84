#include "sabrel/crc32.h"

namespace sabrel {

void Crc32::Add(const uint8_t* bytes, std::size_t n) {
  const auto& t = detail::kCrcTable;
  uint32_t c = crc_;
  for (std::size_t i = 0; i < n; ++i) c = (c << 8) ^ t[((c >> 24) ^ bytes[i]) & 0xFF];
  crc_ = c;
}

void Crc32::AddRun(uint8_t b, uint64_t n) {
  const auto& t = detail::kCrcTable;
  uint32_t c = crc_;
  for (uint64_t i = 0; i < n; ++i) c = (c << 8) ^ t[((c >> 24) ^ b) & 0xFF];
  crc_ = c;
}

uint32_t Crc32Of(std::string_view bytes) {
  Crc32 crc;
  crc.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return crc.Value();
}

}  // namespace sabrel
