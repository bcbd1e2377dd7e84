// BSTR: a 32-bit byte count, the UTF-16 text, and a terminating NUL character.
// The pointer handed out points at the text, just after the count.
#include <com/automation.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(DWORD);
// Byte counts must fit the 32-bit prefix with room for the terminator.
constexpr size_t kMaxBytes = 0xFFFFFFF0u;

BSTR AllocBytes(const void* data, size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  DWORD count = static_cast<DWORD>(bytes);
  std::memcpy(block, &count, kPrefix);
  char* text = block + kPrefix;
  if (data) std::memcpy(text, data, bytes);
  else std::memset(text, 0, bytes);
  // Two NUL bytes after the text, plus one for odd byte counts.
  text[bytes] = 0;
  text[bytes + 1] = 0;
  text[bytes + 2] = 0;
  return reinterpret_cast<BSTR>(text);
}

DWORD ByteCount(BSTR s) {
  DWORD n;
  std::memcpy(&n, reinterpret_cast<const char*>(s) - kPrefix, kPrefix);
  return n;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  size_t len = nv::com::OleStrLen(psz);
  return AllocBytes(psz, len * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  return AllocBytes(strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocBytes(psz, len); }

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(nv::com::OleStrLen(psz)));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  // The source may be the old text itself: copy before freeing.
  BSTR fresh = AllocBytes(psz, static_cast<size_t>(len) * sizeof(OLECHAR));
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(reinterpret_cast<char*>(bstrString) - kPrefix);
}

UINT SysStringLen(BSTR pbstr) { return pbstr ? ByteCount(pbstr) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR bstr) { return bstr ? ByteCount(bstr) : 0; }

}  // extern "C"
