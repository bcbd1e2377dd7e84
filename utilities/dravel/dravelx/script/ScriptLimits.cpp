#include "script/ScriptLimits.h"

#include <cstdio>

namespace dravelx {

namespace {

// Length of the well-formed UTF-8 sequence of two or more bytes at text[i],
// or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8Sequence(std::string_view text, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = at(i);
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

void ThrowAboveLimit(const std::string& statement, ULONGLONG nBytes) {
  throw CScriptFailure("'" + PrintableText(statement) + "' : " + std::to_string(nBytes) +
                       " bytes exceed the limit of " + std::to_string(kMaxScriptValue));
}

void ThrowValueAboveLimit(const char* what, ULONGLONG nBytes) {
  throw CScriptFailure(std::string(what) + " of " + std::to_string(nBytes) + " bytes exceeds the limit of " +
                       std::to_string(kMaxScriptValue));
}

void ThrowOutOfMemory(ULONGLONG nBytes) {
  throw CScriptFailure("Out of memory for " + std::to_string(nBytes) + " bytes", nBytes);
}

std::string PrintableText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (size_t n = c >= 0x80 ? Utf8Sequence(bytes, i) : 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    char esc[5];
    std::snprintf(esc, sizeof esc, "\\x%02X", c);
    out += esc;
    ++i;
  }
  return out;
}

}  // namespace dravelx
