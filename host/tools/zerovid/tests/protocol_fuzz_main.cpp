// libFuzzer target: random messages into the host protocol parsers.
#include <cstdlib>

#include "protocol_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzProtocolOneInput(data, size)) std::abort();
  return 0;
}
