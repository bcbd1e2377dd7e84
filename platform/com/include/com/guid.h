// GUIDs: interface, class, type-library and category identifiers.
//
// An interface type is tied to its identifier with NV_DECLARE_UUID, after
// which __uuidof(Interface) yields it; the identifier text is checked when
// the header is compiled, so a typo is a build error rather than a class that
// silently never matches.
#pragma once

#include <win/types.h>

#include <cstring>
#include <functional>
#include <type_traits>

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;

typedef GUID IID;
typedef GUID CLSID;
typedef GUID CATID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const CATID& REFCATID;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }
inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

namespace nv::com {

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Thrown only during constant evaluation: makes a malformed literal a compile error.
struct BadGuidLiteral {};
}  // namespace detail

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces, at
// compile time.
template <size_t N>
consteval GUID MakeGuid(const char (&text)[N]) {
  const char* s = text;
  size_t len = N - 1;
  if (len == 38) {
    if (s[0] != '{' || s[37] != '}') throw detail::BadGuidLiteral{};
    ++s;
    len = 36;
  }
  if (len != 36) throw detail::BadGuidLiteral{};
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw detail::BadGuidLiteral{};
  auto hex = [&](int pos, int count) -> unsigned long long {
    unsigned long long v = 0;
    for (int i = 0; i < count; ++i) {
      int d = detail::HexDigit(s[pos + i]);
      if (d < 0) throw detail::BadGuidLiteral{};
      v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
  };
  GUID g{};
  g.Data1 = static_cast<DWORD>(hex(0, 8));
  g.Data2 = static_cast<WORD>(hex(9, 4));
  g.Data3 = static_cast<WORD>(hex(14, 4));
  g.Data4[0] = static_cast<BYTE>(hex(19, 2));
  g.Data4[1] = static_cast<BYTE>(hex(21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(hex(24 + 2 * i, 2));
  return g;
}

}  // namespace nv::com

namespace nv::com {
template <class T>
struct TypeTag {};
}  // namespace nv::com

// Ties an interface or class type to its identifier. Use it in the namespace
// of the type, naming the type without qualification. Lookup is exact: an
// interface derived from a declared one has no identifier until it declares
// its own, so it can never be asked for under its base's.
#define NV_DECLARE_UUID(Type, text)                                            \
  struct nv_uuid_holder_##Type {                                               \
    static constexpr GUID value = ::nv::com::MakeGuid(text);                   \
  };                                                                           \
  [[maybe_unused]] constexpr nv_uuid_holder_##Type nv_uuid_lookup(::nv::com::TypeTag<Type>) { return {}; } \
  static_assert(true, "")

#ifndef __uuidof
#define __uuidof(T) (decltype(nv_uuid_lookup(::nv::com::TypeTag<std::remove_cv_t<T>>{}))::value)
#endif

// Defines a named identifier constant in a header (one definition program-wide).
#define NV_DEFINE_GUID(name, text) inline constexpr GUID name = ::nv::com::MakeGuid(text)

inline constexpr GUID GUID_NULL = {};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
#define CATID_NULL GUID_NULL

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};
