// Text conversion between UTF-8 and UTF-16, and the lstr* helpers.
#include <cstdio>
#include <cstring>

#include <win/crt.h>
#include <win/utf.h>

#include "kernel_internal.h"

namespace {

// All of these mean UTF-8 here. Any other code page makes both conversions fail with
// ERROR_INVALID_PARAMETER.
bool IsUtf8Page(UINT cp) {
  return cp == CP_ACP || cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

}  // namespace

using namespace nv;

extern "C" UINT WINAPI GetACP() { return CP_UTF8; }
extern "C" UINT WINAPI GetOEMCP() { return CP_UTF8; }

// Converts one code point at a time. With cchWideChar 0 nothing is written and the return value is
// the number of units needed, so callers can measure first and convert second.
extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
  if (!IsUtf8Page(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
      (lpWideCharStr && static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Of the accepted flags only MB_ERR_INVALID_CHARS changes the result. The others are tolerated
  // and have no effect.
  if (dwFlags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A negative length takes in the terminator, which is then converted and counted too. With an
  // explicit length the output is terminated only if the input range contains the zero.
  size_t n = cbMultiByte < 0 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  size_t outLen = 0;
  for (size_t i = 0; i < n;) {
    char32_t cp;
    bool ok;
    i += utf::DecodeUtf8(lpMultiByteStr + i, n - i, &cp, utf::Invalid::kReplace, &ok);
    if (!ok && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    char16_t units[2];
    size_t count = utf::EncodeUtf16(cp, units);
    if (cchWideChar > 0) {
      // Checked for the whole code point before writing, so a surrogate pair is never split. Units
      // written earlier stay in the buffer on failure.
      if (outLen + count > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      for (size_t k = 0; k < count; ++k) lpWideCharStr[outLen + k] = static_cast<WCHAR>(units[k]);
    }
    outLen += count;
    if (outLen > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(outLen);
}

// The mirror of MultiByteToWideChar, with the same rules for measuring with size 0 and for
// negative lengths.
extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
  if (!IsUtf8Page(CodePage) || !lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
      (lpMultiByteStr && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 has no default character.
  if (lpDefaultChar || lpUsedDefaultChar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~(WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n;
  if (cchWideChar < 0) {
    n = 0;
    while (lpWideCharStr[n]) ++n;
    // Counts the terminator, so that it is converted as well.
    ++n;
  } else {
    n = static_cast<size_t>(cchWideChar);
  }
  size_t outLen = 0;
  std::string buf;
  for (size_t i = 0; i < n;) {
    char32_t cp;
    bool ok;
    i += utf::DecodeUtf16(lpWideCharStr + i, n - i, &cp, &ok);
    if (!ok && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    buf.clear();
    utf::AppendUtf8(buf, cp);
    size_t len = buf.size();
    if (cbMultiByte > 0) {
      // The room is tested for the complete sequence: a 3-byte character with 2 bytes left fails
      // instead of being cut.
      if (outLen + len > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(lpMultiByteStr + outLen, buf.data(), len);
    }
    outLen += len;
    // The result is returned as an int, so a longer output cannot be reported.
    if (outLen > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(outLen);
}

// Counts bytes, not characters. NULL counts as empty.
extern "C" int WINAPI lstrlen(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }

extern "C" int WINAPI lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// dst must have room for src and its terminator, as no size is checked.
extern "C" LPSTR WINAPI lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return strcpy(dst, src);
}

extern "C" LPSTR WINAPI lstrcpyn(LPSTR dst, LPCSTR src, int iMaxLength) {
  // A zero length hands dst back untouched, while a negative one gives NULL.
  if (!dst || !src || iMaxLength <= 0) return iMaxLength == 0 ? dst : nullptr;
  size_t room = static_cast<size_t>(iMaxLength) - 1;
  size_t n = strnlen(src, room);
  // True only if text was cut. For "ab" plus a 3-byte character and iMaxLength 5, room is 4. Bytes
  // 4 and 3 are continuations, so the cut moves back to 2 and "ab" remains.
  if (n == room && src[n] != '\0') {
    // Back up to the start of a UTF-8 sequence that fits whole.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(src[start]) & 0xC0) == 0x80) --start;
    n = start;
  }
  memcpy(dst, src, n);
  dst[n] = '\0';
  return dst;
}

// dst must already be terminated and have room for both texts.
extern "C" LPSTR WINAPI lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return strcat(dst, src);
}

extern "C" int WINAPI lstrcmp(LPCSTR a, LPCSTR b) {
  // NULL sorts before any string and equals only NULL.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int c = strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

extern "C" int WINAPI lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  // ASCII folding only, whatever the locale.
  for (;; ++a, ++b) {
    // Unsigned, so bytes above 0x7F sort after ASCII.
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    // Folding to lower case affects order too: '_' (0x5F) sorts before every letter.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// The caller's buffer must hold 1024 bytes, since that limit is passed on whatever its real size.
// Longer output is reported as 1023, leaving a byte for the terminator.
extern "C" int WINAPI wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer || !format) return -1;
  int n = NvVsnprintf(buffer, 1024, format, args);
  return n < 0 ? -1 : (n > 1023 ? 1023 : n);
}

// Has the same 1024-byte requirement, through wvsprintf.
extern "C" int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buffer, format, args);
  va_end(args);
  return n;
}
