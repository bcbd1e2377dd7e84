// libFuzzer target over the Logger's readers (built with clang only).
#include "LoggerFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return LoggerFuzzOne(data, size); }
