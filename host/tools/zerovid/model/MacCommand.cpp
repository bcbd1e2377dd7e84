/*
 * Turns a typed list of byte values into one raw MAC command for the modem. The text is cut into
 * tokens at the separators, each token is read as a 32-bit number, and the first one above 255
 * ends the parse. SendMacCommand shows that value in a box, or reports a message that could not be
 * built; only when both checks pass do the bytes go to the frame.
 */
#include "model/MacCommand.h"

#include <cctype>

#include "model/MainFrame.h"
#include "model/Text.h"
#include "protocol/HostMessage.h"

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == ';';
}

// Leading digits of the base, saturating: every value past 255 is refused
// the same way, however long the digit run.
bool ReadDigits(std::string_view text, int base, DWORD& value) {
  value = 0;
  size_t n = 0;
  for (; n < text.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    int digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = std::tolower(c) - 'a' + 10;
    } else {
      break;
    }
    const ULONGLONG next = static_cast<ULONGLONG>(value) * base + digit;
    value = next > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(next);
  }
  return n > 0;
}

// The prefix must be a lower-case "0x": "0X1F" goes to the decimal reader, which stops at the X
// and gives 0. Digits count up to the first other character, so "12ab" is 12.
DWORD ReadToken(std::string_view token) {
  DWORD value = 0;
  if (token.size() > 2 && token[0] == '0' && token[1] == 'x' && ReadDigits(token.substr(2), 16, value)) return value;
  // Decimal takes a sign as the C library does: "-1" is 4294967295 and so
  // out of range, not 1.
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (ReadDigits(token, 10, value)) {
    if (!negative || value == 0) return value;
    // A negative number never wraps round into the byte range.
    const DWORD wrapped = 0u - value;
    // "-4294967295" would wrap to 1 and pass as a byte, so such results become the largest value
    // instead.
    return wrapped > 255 ? wrapped : 0xFFFFFFFFu;
  }
  return 0;
}

}  // namespace

MacCommandParse ParseMacCommand(std::string_view text) {
  MacCommandParse result;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i >= text.size()) break;
    size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const DWORD value = ReadToken(text.substr(i, end - i));
    if (value > 255) {
      result.ok = false;
      result.badValue = value;
      // A refused text leaves no partial list behind.
      result.values.clear();
      return result;
    }
    result.values.push_back(static_cast<BYTE>(value));
    i = end;
  }
  return result;
}

bool SendMacCommand(IMainFrame& frame, std::string_view text) {
  const MacCommandParse parse = ParseMacCommand(text);
  if (!parse.ok) {
    // The cast turns 4294967295, the value held for a typed "-1", back into -1 for the box.
    frame.MessageBox(FormatText("Error parsing value string.  A value of %d was parsed.  Values must be between 0 "
                                "and 255.",
                                static_cast<int>(parse.badValue))
                         .c_str(),
                     nullptr, MB_ICONWARNING);
    return false;
  }
  const CHostMessage message = BuildMacCommand(parse.values);
  if (message.IsEmpty()) {
    frame.MessageBox("Out of memory!", nullptr, MB_ICONERROR);
    return false;
  }
  frame.WriteToDevice(message.GetBytes());
  return true;
}
