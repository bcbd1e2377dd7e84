// Identifier texts, new identifiers and task memory.
#include <com/runtime.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nv::com {

// Converts identifiers between GUID structures and their 38-character braced text, draws new
// random ones and supplies task memory from the C heap. The formatter here feeds the
// wide-character exports, and one parser template serves both narrow and wide input, so the text
// written is also the text accepted. Strings handed out through a pointer come from
// CoTaskMemAlloc, and the caller releases them with CoTaskMemFree.
std::string GuidToString(REFGUID g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

namespace {

template <class Ch>
int Hex(Ch c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the registry form: "{" 8-4-4-4-12 hexadecimal digits "}", nothing around it.
template <class Ch>
bool ParseBraced(const Ch* s, size_t len, GUID* out) {
  // The length is tested first, so an empty text is never dereferenced and index 37 is in range.
  if (len != 38 || s[0] != '{' || s[37] != '}') return false;
  const Ch* p = s + 1;
  // Counted after the opening brace, the digit groups start at 0, 9, 14, 19 and 24, with the
  // dashes between them.
  if (p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-') return false;
  // Reads count digits at pos as one number, high digit first: "1F" gives 1 * 16 + 15 = 31.
  auto field = [&](int pos, int count, unsigned long long* v) {
    *v = 0;
    for (int i = 0; i < count; ++i) {
      int d = Hex(p[pos + i]);
      if (d < 0) return false;
      *v = *v * 16 + static_cast<unsigned>(d);
    }
    return true;
  };
  unsigned long long a, b, c, d[8];
  if (!field(0, 8, &a) || !field(9, 4, &b) || !field(14, 4, &c)) return false;
  if (!field(19, 2, &d[0]) || !field(21, 2, &d[1])) return false;
  for (int i = 0; i < 6; ++i)
    if (!field(24 + 2 * i, 2, &d[2 + i])) return false;
  // Filled locally and copied out last, so a malformed text leaves the caller's GUID unchanged.
  GUID g;
  g.Data1 = static_cast<DWORD>(a);
  g.Data2 = static_cast<WORD>(b);
  g.Data3 = static_cast<WORD>(c);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(d[i]);
  *out = g;
  return true;
}

}  // namespace

bool GuidFromString(std::string_view text, GUID* guid) {
  if (!guid) return false;
  return ParseBraced(text.data(), text.size(), guid);
}

}  // namespace nv::com

using nv::com::GuidToString;

extern "C" {

// malloc(0) may return null, which callers would take for lack of memory, so zero bytes become
// one.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

// Size zero becomes one because realloc may otherwise free the block. A null pv allocates, and on
// failure the old block stays valid.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues until all 16 are there.
  while (got < sizeof bytes) {
    ssize_t r = getrandom(bytes + got, sizeof bytes - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    got += static_cast<size_t>(r);
  }
  // A random (version 4, RFC 4122 variant) identifier.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // Keeps six random bits and forces the top two to binary 10: 0xFF becomes 0xBF.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  GUID g;
  // The bytes are joined high byte first on any machine, so the version nibble set in bytes[6]
  // becomes the first digit of the third group.
  g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *pguid = g;
  return S_OK;
}

// Returns the characters written including the terminator, or 0 with the buffer untouched when it
// cannot hold all 39.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  std::string s = GuidToString(rguid);
  for (int i = 0; i < 38; ++i) lpsz[i] = static_cast<OLECHAR>(s[static_cast<size_t>(i)]);
  lpsz[38] = 0;
  return 39;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz) return E_INVALIDARG;
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!p) {
    *lplpsz = nullptr;
    return E_OUTOFMEMORY;
  }
  StringFromGUID2(rclsid, p, 39);
  *lplpsz = p;
  return S_OK;
}

HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

// A null text counts as a malformed one. The output is written only on success.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!lpsz) return CO_E_CLASSSTRING;
  size_t len = nv::com::OleStrLen(lpsz);
  GUID g;
  if (!nv::com::ParseBraced(lpsz, len, &g)) return CO_E_CLASSSTRING;
  *pclsid = g;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  // Same parser; only the malformed-text code is exchanged for its interface counterpart, other
  // results pass through.
  HRESULT hr = CLSIDFromString(lpsz, lpiid);
  return hr == CO_E_CLASSSTRING ? CO_E_IIDSTRING : hr;
}

}  // extern "C"
