// libFuzzer target: random scripts and library files into the script engine.
#include <cstdlib>

#include "script_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzScriptOneInput(data, size)) std::abort();
  return 0;
}
