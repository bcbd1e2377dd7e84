// Fuzz entry for both packet collectors, shared by the libFuzzer target and
// the unit test that replays it over pseudo-random input.
#pragma once

#include <cstddef>
#include <cstdint>

// Feeds the stream to both collectors whole, in chunks, and with resets and
// nested feeds from inside the packet callbacks. Returns false when cutting
// the stream in chunks changed the frames raised, or an event's payload does
// not match its frame; a read outside a buffer is left to the sanitizers.
bool FuzzCollectorsOneInput(const uint8_t* data, size_t size);
