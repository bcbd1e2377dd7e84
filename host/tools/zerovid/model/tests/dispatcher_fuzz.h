// Fuzz entry for the receive dispatcher, shared by the libFuzzer target and
// the unit test that replays it over pseudo-random input.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the device type the frame starts with; then each message is
// a type selector, the tag, the 16-bit length field, a 16-bit count of the
// data bytes that follow (cut to what is left). Every message's data is
// delivered from an exact-size heap copy, so a read past it is a sanitizer
// error. Returns false when an invariant breaks (a null tree handle used,
// a non-finite chart value, a forwarded count beyond the data).
bool FuzzDispatcherOneInput(const uint8_t* data, size_t size);
