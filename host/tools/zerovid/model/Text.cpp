/*
 * Builds pane texts: FormatText measures and then prints, and the number helpers convert through
 * local buffers.
 */
#include "model/Text.h"

#include <win/crt.h>

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
  // printing pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  va_end(args);
  return text;
}

std::string PaneDoubleText(double value) {
  char buffer[64];
  return _gcvt(value, 7, buffer);
}

std::string PaneHexText(int value) {
  char buffer[40];
  return std::string("0x") + _itoa(value, buffer, 16);
}
