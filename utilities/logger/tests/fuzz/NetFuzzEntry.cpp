// libFuzzer target over the readers of mailslot datagrams: the first byte picks
// the reader (message frame, information record, network command), the rest is
// the datagram. Every reader must stay inside the bytes it was given, and what
// it accepts must read back the same when written again.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "logger/AsyncNetWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A copy of exactly the datagram's size, so the sanitizer sees any read past it.
  std::vector<BYTE> bytes(data + 1, data + size);
  const BYTE* p = bytes.empty() ? nullptr : bytes.data();
  switch (data[0] % 3) {
    case 0: {
      AsyncNetMessage m;
      if (ParseAsyncNetMessage(p, bytes.size(), m)) NV_FUZZ_CHECK(BuildAsyncNetMessage(m) == bytes);
      break;
    }
    case 1: {
      AsyncNetInfo info;
      int fields = ReadAsyncNetInfo(p, bytes.size(), info);
      NV_FUZZ_CHECK(fields >= 0 && fields <= 9);
      if (fields == 9) {
        AsyncNetInfo again;
        std::vector<BYTE> rebuilt = BuildAsyncNetInfo(info);
        NV_FUZZ_CHECK(ReadAsyncNetInfo(rebuilt.data(), rebuilt.size(), again) == 9);
        NV_FUZZ_CHECK(again.user == info.user && again.programFolder == info.programFolder);
      }
      break;
    }
    default: {
      NetCmd cmd;
      if (ParseNetCmd(p, bytes.size(), cmd)) {
        std::vector<BYTE> rebuilt = BuildNetCmd(cmd);
        // Bytes after the third text are ignored; what came before reads back the same.
        NV_FUZZ_CHECK(rebuilt.size() <= bytes.size());
        NV_FUZZ_CHECK(std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin()));
      }
      break;
    }
  }
  return 0;
}
