/*
 * Wraps registry calls to give strings, name lists and yes/no answers. Path-based reads and
 * existence checks open a temporary Key that closes on return, while functions given an HKEY leave
 * it open for the caller. No state is kept between calls.
 */
#include "regutil.h"

namespace nv::com::reg {

bool ReadString(HKEY key, const char* name, std::string* out) {
  DWORD type = 0, size = 0;
  // The first query passes no buffer and gets only type and byte count; *out stays untouched on
  // any failure.
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::string buf(size, '\0');
  if (size && RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return false;
  // Stored data may or may not end in a NUL: "abc" with size 4 or 3 both give "abc".
  buf.resize(size);
  while (!buf.empty() && buf.back() == '\0') buf.pop_back();
  *out = std::move(buf);
  return true;
}

bool ReadString(HKEY root, const std::string& path, const char* name, std::string* out) {
  Key k;
  if (k.Open(root, path, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  return ReadString(k.get(), name, out);
}

LONG WriteString(HKEY key, const char* name, const std::string& value) {
  // The size counts the terminating NUL, so "abc" writes 4 bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
}

std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char buf[512];
    DWORD len = sizeof buf;
    LONG r = RegEnumKeyEx(key, i, buf, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_MORE_DATA) continue;  // longer than any name we look for
    // Any other error ends the listing, keeping the names gathered so far.
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(buf, len);
  }
  return names;
}

bool HasSubKeys(HKEY key) {
  DWORD subkeys = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
    return false;
  return subkeys != 0;
}

bool KeyExists(HKEY root, const std::string& path) {
  Key k;
  return k.Open(root, path, KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

LONG DeleteTree(HKEY root, const std::string& path) {
  LONG r = RegDeleteTree(root, path.c_str());
  if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  // Removes the key itself if it outlived the tree deletion.
  if (r == ERROR_SUCCESS && KeyExists(root, path)) r = RegDeleteKey(root, path.c_str());
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

}  // namespace nv::com::reg
