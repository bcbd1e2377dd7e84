// Small text helpers shared by the Logger's core.
//
// Logger texts are the platform's 8-bit text (UTF-8). Case folding touches
// ASCII letters only, which never occur inside a multibyte sequence, so
// byte-wise searches for separators such as ';', '|' or '\\' stay correct.
#pragma once

#include <string>
#include <string_view>

namespace logger {

inline char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldChar(c);
  return out;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// The part after the last backslash; all of it when there is none.
inline std::string_view AfterLastBackslash(std::string_view s) {
  size_t p = s.rfind('\\');
  return p == std::string_view::npos ? s : s.substr(p + 1);
}

// Cuts a text at its first NUL, as the C-string texts of the wire forms end there.
inline std::string_view UpToNul(std::string_view s) {
  size_t p = s.find('\0');
  return p == std::string_view::npos ? s : s.substr(0, p);
}

// printf-free decimal of an unsigned value.
std::string Decimal(unsigned long long v);
std::string Decimal(long long v);

// The leading decimal digits of a text as an unsigned 32-bit value; reading stops at the
// first other character and saturates at 0xFFFFFFFF.
unsigned long LeadingDigits(std::string_view s);

// The C library's decimal text-to-int rule (leading blanks, an optional sign, digits;
// anything after is ignored; 0 when there are no digits), saturating at the int range.
int TextToInt(std::string_view s);

}  // namespace logger
