// Fuzz entry for the script language and library files, shared by the
// libFuzzer target and the unit test that replays it over generated input.
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a script, or a library file, the line "\n===\n" and a script.
// A library file whose first byte is a control character is read as an
// archive, any other as the line format. Checks that:
// - a library that fails to open keeps no item, and one that opens registers
//   every labelled item; an archive saved and read again gives the same
//   items, and dropping that copy leaves the first library's items callable;
// - the script, run twice from scratch with a step budget and no transport,
//   ends the same way both times (ended or not, "Failed", the bytes queued),
//   so nothing it does depends on memory it did not set;
// - a run cut short by the budget stops cleanly.
// Reads outside a buffer and leaks are left to the sanitizers. Returns false
// when a property does not hold.
bool FuzzScriptOneInput(const uint8_t* data, size_t size);
