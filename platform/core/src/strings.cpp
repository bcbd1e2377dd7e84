// Text conversion between UTF-8 and UTF-16, and the lstr* helpers.
#include <cstdio>
#include <cstring>

#include "kernel_internal.h"

namespace {

bool IsUtf8Page(UINT cp) {
  return cp == CP_ACP || cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar from s[0..n); returns the bytes used (the maximal
// invalid subpart when invalid, *ok false).
size_t DecodeUtf8(const unsigned char* s, size_t n, char32_t* out, bool* ok) {
  unsigned char c = s[0];
  *ok = true;
  if (c < 0x80) {
    *out = c;
    return 1;
  }
  size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *ok = false;
    *out = kReplacement;
    return 1;
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= n || s[i] < lo || s[i] > hi) {
      *ok = false;
      *out = kReplacement;
      return i;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  *out = cp;
  return len;
}

}  // namespace

using namespace nv;

extern "C" UINT WINAPI GetACP() { return CP_UTF8; }
extern "C" UINT WINAPI GetOEMCP() { return CP_UTF8; }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
  if (!IsUtf8Page(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
      (lpWideCharStr && static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n = cbMultiByte < 0 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  size_t outLen = 0;
  for (size_t i = 0; i < n;) {
    char32_t cp;
    bool ok;
    i += DecodeUtf8(s + i, n - i, &cp, &ok);
    if (!ok && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    size_t units = cp >= 0x10000 ? 2 : 1;
    if (cchWideChar > 0) {
      if (outLen + units > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      if (units == 2) {
        cp -= 0x10000;
        lpWideCharStr[outLen] = static_cast<WCHAR>(0xD800 + (cp >> 10));
        lpWideCharStr[outLen + 1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
      } else {
        lpWideCharStr[outLen] = static_cast<WCHAR>(cp);
      }
    }
    outLen += units;
    if (outLen > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(outLen);
}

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
    ++n;
  } else {
    n = static_cast<size_t>(cchWideChar);
  }
  size_t outLen = 0;
  for (size_t i = 0; i < n;) {
    char32_t cp = lpWideCharStr[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF && i < n && lpWideCharStr[i] >= 0xDC00 && lpWideCharStr[i] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lpWideCharStr[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (dwFlags & WC_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      cp = kReplacement;
    }
    unsigned char buf[4];
    size_t len;
    if (cp < 0x80) {
      buf[0] = static_cast<unsigned char>(cp);
      len = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 2;
    } else if (cp < 0x10000) {
      buf[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 3;
    } else {
      buf[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 4;
    }
    if (cbMultiByte > 0) {
      if (outLen + len > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(lpMultiByteStr + outLen, buf, len);
    }
    outLen += len;
    if (outLen > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(outLen);
}

extern "C" int WINAPI lstrlen(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }

extern "C" int WINAPI lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

extern "C" LPSTR WINAPI lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return strcpy(dst, src);
}

extern "C" LPSTR WINAPI lstrcpyn(LPSTR dst, LPCSTR src, int iMaxLength) {
  if (!dst || !src || iMaxLength <= 0) return iMaxLength == 0 ? dst : nullptr;
  size_t room = static_cast<size_t>(iMaxLength) - 1;
  size_t n = strnlen(src, room);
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

extern "C" LPSTR WINAPI lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return strcat(dst, src);
}

extern "C" int WINAPI lstrcmp(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int c = strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

extern "C" int WINAPI lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  // ASCII folding only, whatever the locale.
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

extern "C" int WINAPI wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer || !format) return -1;
  int n = vsnprintf(buffer, 1024, format, args);
  return n < 0 ? -1 : (n > 1023 ? 1023 : n);
}

extern "C" int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buffer, format, args);
  va_end(args);
  return n;
}
