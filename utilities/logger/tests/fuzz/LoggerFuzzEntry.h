// One fuzz input through the Logger's readers: the first byte picks the reader, the
// rest is its input. Shared by the libFuzzer target and the unit test that replays
// pseudo-random inputs under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>

int LoggerFuzzOne(const uint8_t* data, size_t size);
