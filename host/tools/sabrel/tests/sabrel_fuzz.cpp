// Fuzz entry for Sabrel's input. The bytes are an S-record file: every line
// goes through the converter and, where the converter takes it, through the
// record decoder too. The CRC of a run computed at once must equal the
// byte-by-byte CRC.
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sabrel/converter.h"
#include "sabrel/crc32.h"
#include "sabrel/srecord.h"

namespace {

using namespace sabrel;

std::string Canonical(const SRecord& r, int addressLength) {
  std::string line = "S";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X%02X", r.type, r.count);
  line += buf;
  for (int i = addressLength - 1; i >= 0; --i) {
    std::snprintf(buf, sizeof buf, "%02X", (r.address >> (8 * i)) & 0xFF);
    line += buf;
  }
  for (int32_t i = 0; i < r.dataLength; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", r.data[i]);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, "%02X", r.checksum & 0xFF);
  return line + buf;
}

bool AllHex(std::string_view text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The converter is the strict reader (it refuses any character that is not
// hex); the record decoder is the plain one. On a line the converter takes,
// both must read the same record, and that record written out in canonical
// form must read back the same again.
void CheckLine(std::string_view line) {
  if (line.size() < 4 || line.substr(0, 2) != "S2") return;
  std::ostringstream sink;
  SbinConverter strict(sink);
  std::string reason;
  if (!strict.AddLine(line, reason)) return;
  SRecord first;
  uint32_t type = 0;
  NV_FUZZ_CHECK(DecodeSRecord(first, line, type));
  NV_FUZZ_CHECK(AllHex(line.substr(1, 2 * first.count + 3)));
  SRecord second;
  uint32_t type2 = 0;
  const std::string again = Canonical(first, AddressLength(first.type));
  NV_FUZZ_CHECK(DecodeSRecord(second, again, type2));
  NV_FUZZ_CHECK(type2 == type && second.address == first.address && second.dataLength == first.dataLength);
  NV_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(second.data), second.dataLength) ==
                std::string_view(reinterpret_cast<const char*>(first.data), first.dataLength));
}

// The input's bytes added as a block (and as swapped words), then a run of
// up to 64 KiB of one byte value from the first three input bytes, against
// the same bytes added one at a time.
void CheckRun(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const uint8_t value = data[0];
  const uint64_t n = static_cast<uint64_t>(data[1]) << 8 | data[2];
  const size_t words = (size - 3) / 2 * 2;
  Crc32 atOnce, byByte;
  atOnce.Add(data + 3, size - 3);
  atOnce.AddSwappedPairs(data + 3, words);
  for (size_t i = 3; i < size; ++i) byByte.Add(data[i]);
  for (size_t i = 0; i < words; ++i) byByte.Add(data[3 + (i ^ 1)]);
  atOnce.AddRun(value, n);
  for (uint64_t i = 0; i < n; ++i) byByte.Add(value);
  NV_FUZZ_CHECK(atOnce.Value() == byByte.Value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckRun(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ostringstream sink;
  SbinConverter converter(sink);
  std::string reason;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CheckLine(line);
    (void)converter.AddLine(line, reason);
    begin = end + 1;
  }
  (void)converter.Finish(reason);
  return 0;
}
