// The usage text exactly as the program prints it.
#pragma once

namespace sabrel::test {

// Holds expected program messages as exact literals; the adjacent pieces join into one string, so
// spacing, leading newlines and the closing newline all count in a comparison.
inline constexpr char kUsage[] =
    "\nsabrel -i inputFile -o outputFile <-h inputHexFile> <-a appboot.hex> <-b bit.hex> <-d dfu.hex> "
    "<-f flashimage.hex> <-?>\n"
    "\n    inputFile         : input s record file"
    "\n    outputFile        : KQ binary file for S record (sbin)"
    "\n    inputHexFile      : input Intel Hex File"
    "\n    appboot.hex       : input APPBOOT Hex File"
    "\n    BIT.hex           : input BIT Hex File"
    "\n    dfu.hex           : input DFU Hex File"
    "\n    flashimage.hex    : output whole flash Hex File"
    "\n         -? will display this help\n";

// The newline at the end is part of the expected text.
inline constexpr char kUnknown[] = "Unknown Command Line Parameter\n";

}  // namespace sabrel::test
