// libFuzzer target: random device messages into the receive dispatcher.
#include <cstdlib>

#include "dispatcher_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzDispatcherOneInput(data, size)) std::abort();
  return 0;
}
