// libFuzzer target: random streams into both packet collectors.
#include <cstdlib>

#include "collector_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzCollectorsOneInput(data, size)) std::abort();
  return 0;
}
