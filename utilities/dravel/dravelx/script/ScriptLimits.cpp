/*
 * Builds the CScriptFailure messages for oversized values and failed allocations, and turns raw
 * bytes into printable ASCII so a message can quote a statement.
 */
#include "script/ScriptLimits.h"

#include <cstdio>

namespace dravelx {

void ThrowAboveLimit(const std::string& statement, ULONGLONG nBytes) {
  throw CScriptFailure("'" + PrintableText(statement) + "' : " + std::to_string(nBytes) +
                       " bytes exceed the limit of " + std::to_string(kMaxScriptValue));
}

void ThrowValueAboveLimit(const char* what, ULONGLONG nBytes) {
  throw CScriptFailure(std::string(what) + " of " + std::to_string(nBytes) + " bytes exceeds the limit of " +
                       std::to_string(kMaxScriptValue));
}

void ThrowOutOfMemory(ULONGLONG nBytes) {
  // Unlike the limit failures, this one also carries the byte count as a separate argument.
  throw CScriptFailure("Out of memory for " + std::to_string(nBytes) + " bytes", nBytes);
}

std::string PrintableText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Unsigned matters: byte 0xE9 must reach %02X as E9, not sign-extended to FFFFFFE9.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    // Holds backslash, x, two hex digits and the NUL.
    char esc[5];
    std::snprintf(esc, sizeof esc, "\\x%02X", c);
    out += esc;
  }
  return out;
}

}  // namespace dravelx
