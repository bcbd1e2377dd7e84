// Small registry helpers for the COM runtime (UTF-8 key paths, RAII keys).
#pragma once

#include <win/registry.h>

#include <string>
#include <vector>

namespace nv::com::reg {

class Key {
 public:
  Key() = default;
  ~Key() { Close(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  Key(Key&& o) noexcept : m_h(o.m_h) { o.m_h = nullptr; }

  LONG Open(HKEY root, const std::string& path, REGSAM sam = KEY_READ) {
    Close();
    return RegOpenKeyEx(root, path.c_str(), 0, sam, &m_h);
  }
  LONG Create(HKEY root, const std::string& path) {
    Close();
    return RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_h, nullptr);
  }
  void Close() {
    if (m_h) RegCloseKey(m_h);
    m_h = nullptr;
  }
  HKEY get() const { return m_h; }
  explicit operator bool() const { return m_h != nullptr; }

 private:
  HKEY m_h = nullptr;
};

// A text value (REG_SZ or REG_EXPAND_SZ); name null or "" is the default value.
bool ReadString(HKEY key, const char* name, std::string* out);
bool ReadString(HKEY root, const std::string& path, const char* name, std::string* out);
LONG WriteString(HKEY key, const char* name, const std::string& value);
std::vector<std::string> SubKeyNames(HKEY key);
bool HasSubKeys(HKEY key);
bool KeyExists(HKEY root, const std::string& path);
// Deletes a key with everything below it; a missing key is not an error.
LONG DeleteTree(HKEY root, const std::string& path);

}  // namespace nv::com::reg
