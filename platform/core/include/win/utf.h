// UTF-8 and UTF-16: the one conversion every module uses.
//
// Text is UTF-8 in char strings and UTF-16 in wide ones (BSTR, resources,
// archives, the clipboard's wide formats). Decoding is strict: overlong forms,
// encoded surrogates and values above U+10FFFF are ill-formed. What becomes of
// ill-formed input is the caller's choice:
//   - Invalid::kReplace: each maximal ill-formed subsequence becomes one
//     U+FFFD, and decoding resumes right after it (the practice Unicode
//     recommends; "\xE2\x82" gives one U+FFFD, "\xC0\xAF" gives two);
//   - Invalid::kLatin1: each byte that does not start a well-formed sequence
//     stands for itself as U+0080..U+00FF, so text from an older 8-bit source
//     still shows every byte (the drawing code measures and draws such text).
// A lone surrogate in UTF-16 always becomes U+FFFD.
//
// Header only: the resource compiler runs at build time without the platform
// library and uses it as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nv::utf {

enum class Invalid { kReplace, kLatin1 };

inline constexpr char32_t kReplacement = 0xFFFD;

inline constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one value from s[0..n), n > 0, and returns the bytes used. *valid
// (when given) tells whether those bytes were well-formed.
inline size_t DecodeUtf8(const char* text, size_t n, char32_t* out, Invalid invalid = Invalid::kReplace,
                         bool* valid = nullptr) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  unsigned char c = s[0];
  if (valid) *valid = true;
  if (c < 0x80) {
    *out = c;
    return 1;
  }
  size_t len;
  char32_t cp;
  // The second byte's range excludes overlong forms, surrogates and values
  // above U+10FFFF, so a sequence is ill-formed at its first bad byte.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    len = 0;
    cp = 0;
  }
  size_t used = len == 0 ? 1 : 0;
  if (len != 0) {
    size_t i = 1;
    for (; i < len; ++i) {
      if (i >= n || s[i] < lo || s[i] > hi) break;
      cp = (cp << 6) | (s[i] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (i == len) {
      *out = cp;
      return len;
    }
    used = i;
  }
  if (valid) *valid = false;
  if (invalid == Invalid::kLatin1) {
    *out = c;
    return 1;
  }
  *out = kReplacement;
  return used;
}

// Appends one value; a surrogate or a value above U+10FFFF appends U+FFFD.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The UTF-16 units of one value (1 or 2); a surrogate or a value above
// U+10FFFF gives U+FFFD.
inline size_t EncodeUtf16(char32_t cp, char16_t units[2]) {
  if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x10000) {
    units[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

inline void AppendUtf16(std::u16string& out, char32_t cp) {
  char16_t units[2];
  out.append(units, EncodeUtf16(cp, units));
}

// Decodes one value from s[0..n), n > 0, and returns the units used; a lone
// surrogate gives U+FFFD (*valid false).
inline size_t DecodeUtf16(const char16_t* s, size_t n, char32_t* out, bool* valid = nullptr) {
  char32_t c = s[0];
  if (valid) *valid = true;
  if (c >= 0xD800 && c <= 0xDBFF && n > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
    *out = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(s[1]) - 0xDC00);
    return 2;
  }
  if (IsSurrogate(c)) {
    if (valid) *valid = false;
    c = kReplacement;
  }
  *out = c;
  return 1;
}

// Calls f(value) for each value of the text, decoded as DecodeUtf8 does.
template <class F>
void ForEachUtf8(std::string_view text, Invalid invalid, F&& f) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    i += DecodeUtf8(text.data() + i, text.size() - i, &cp, invalid);
    f(cp);
  }
}

inline std::u16string Utf8ToUtf16(std::string_view text, Invalid invalid = Invalid::kReplace) {
  std::u16string out;
  out.reserve(text.size());
  ForEachUtf8(text, invalid, [&out](char32_t cp) { AppendUtf16(out, cp); });
  return out;
}

inline std::u32string Utf8ToUtf32(std::string_view text, Invalid invalid = Invalid::kReplace) {
  std::u32string out;
  out.reserve(text.size());
  ForEachUtf8(text, invalid, [&out](char32_t cp) { out += cp; });
  return out;
}

inline std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    i += DecodeUtf16(text.data() + i, text.size() - i, &cp);
    AppendUtf8(out, cp);
  }
  return out;
}

inline std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

}  // namespace nv::utf
