// printf-style formatting into a std::string, for the pane texts.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The panes' number texts. A real value has 7 significant digits, a whole
// number keeping its decimal point ("1600."), the exponent form where the
// fixed one would not fit ("1.e+010"); a hexadecimal value is "0x" and its
// lower-case digits, a negative one its 32-bit two's complement.
std::string PaneDoubleText(double value);
std::string PaneHexText(int value);
