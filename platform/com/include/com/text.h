// UTF-8 <-> UTF-16 conversion at the COM boundary: the platform's 8-bit text is
// UTF-8, COM text (BSTR, OLECHAR) is UTF-16. Ill-formed input becomes U+FFFD
// (see <win/utf.h>).
#pragma once

#include <win/types.h>

#include <string>
#include <string_view>

namespace nv::com {

NVAPI std::u16string Utf8ToUtf16(std::string_view text);
NVAPI std::string Utf16ToUtf8(std::u16string_view text);

// Length of a NUL-terminated UTF-16 text; 0 for NULL.
inline size_t OleStrLen(const OLECHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// NULL reads as the empty text.
inline std::string ToUtf8(const OLECHAR* s) { return s ? Utf16ToUtf8(std::u16string_view(s)) : std::string(); }

}  // namespace nv::com
