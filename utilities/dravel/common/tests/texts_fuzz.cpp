// Fuzz entry for the transports' texts. Byte 0 picks the reader:
// - the serial settings text: what it names, written out and read again with
//   the same presets, reads back the same; the UTF-16 reader agrees with the
//   byte reader on ASCII text;
// - the chain text (the rest as UTF-16 units): its entries, written out again
//   one after another, read back as the same entries.
#include <com.h>

#include <string>
#include <vector>

#include "ChainInfo.h"
#include "ConnectInfo.h"
#include "fuzz_check.h"

namespace {

using namespace dravel;

// Settings a transport starts from before reading a text.
struct Settings {
  int port = 1, baud = 9600, parity = 0, dataBits = 8, stopBits = 0, flow = 0, dtr = 1, sleep = 2000;
  void Parse(std::string_view text) {
    ParseConnectInfo(text, &port, &baud, &parity, &dataBits, &stopBits, &flow, &dtr, &sleep);
  }
  void Parse(const OLECHAR* text) {
    ParseConnectInfo(text, &port, &baud, &parity, &dataBits, &stopBits, &flow, &dtr, &sleep);
  }
  bool operator==(const Settings&) const = default;
};

void CheckConnectInfo(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Settings first;
  first.Parse(text);
  // Values the text form cannot carry are left out of it, as documented:
  // ports outside 1..64, sleep timeouts below -1.
  if (first.port < 1 || first.port > 64 || first.sleep < -1) return;
  const std::string written = FormatConnectInfoText(first.sleep, first.port, first.baud, first.parity,
                                                    first.dataBits, first.stopBits, first.flow, -1, first.dtr);
  Settings second;
  second.Parse(written);
  NV_FUZZ_CHECK(second == first);

  bool ascii = true;
  for (size_t i = 0; i < size; ++i) ascii = ascii && data[i] != 0 && data[i] < 0x80;
  if (ascii) {
    const std::u16string wide(text.begin(), text.end());
    Settings fromWide;
    fromWide.Parse(wide.c_str());
    NV_FUZZ_CHECK(fromWide == first);
  }
}

void CheckChainInfo(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  std::vector<ChainEntry> first;
  const size_t count = ParseChainInfo(text, &first);
  NV_FUZZ_CHECK(count == first.size());
  std::u16string written;
  for (const ChainEntry& e : first) written += FormatChainEntry(e.clsid, e.connectInfo);
  std::vector<ChainEntry> second;
  NV_FUZZ_CHECK(ParseChainInfo(written, &second) == count);
  for (size_t i = 0; i < count; ++i) {
    NV_FUZZ_CHECK(IsEqualGUID(second[i].clsid, first[i].clsid));
    NV_FUZZ_CHECK(second[i].connectInfo == first[i].connectInfo);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    CheckConnectInfo(data + 1, size - 1);
  else
    CheckChainInfo(data + 1, size - 1);
  return 0;
}
