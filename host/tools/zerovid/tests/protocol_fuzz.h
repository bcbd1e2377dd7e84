// Fuzz entry for the host protocol parsers, shared by the libFuzzer target
// and the unit test that replays it over pseudo-random input.
#pragma once

#include <cstddef>
#include <cstdint>

// Treats the input as a received message (checked, read through
// CReceivedMessage and walked as TLV records) and as a payload to build
// messages and records from. Returns false when a built message does not
// check or a record does not survive store and load; reads outside a buffer
// are left to the sanitizers.
bool FuzzProtocolOneInput(const uint8_t* data, size_t size);
