#include <com/text.h>

#include <win/utf.h>

namespace nv::com {

std::u16string Utf8ToUtf16(std::string_view text) { return utf::Utf8ToUtf16(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return utf::Utf16ToUtf8(text); }

}  // namespace nv::com
