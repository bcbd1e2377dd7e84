// CRegistryKey: values below Software\<company>[\<application>[\<section>]]
// of a registry root, read and written directly, apart from the
// application's own profile. Each call opens the keys it needs and closes them
// before it returns; failures give the defaults or false.
#pragma once

#include <win/registry.h>

#include <optional>
#include <string>
#include <vector>

class CRegistryKey {
 public:
  static constexpr size_t kMaxText = 260;

  CRegistryKey() = default;
  CRegistryKey(HKEY root, const char* company, const char* application = nullptr, const char* section = nullptr);

  void SetBase(HKEY root, const char* company);
  void SetBaseFromResource(HKEY root, UINT stringId);
  void SetPath(const char* application, const char* section);

  // Opened (created when missing); nullptr on failure. The caller closes it.
  HKEY OpenBase() const;
  HKEY OpenSubKey(const char* subKey) const;

  int GetInt(const char* subKey, const char* valueName, int defaultValue) const;
  bool SetInt(const char* subKey, const char* valueName, int value) const;
  std::string GetString(const char* subKey, const char* valueName, const char* defaultValue = nullptr) const;
  // Always true; a default too long for the buffer is cut to fit.
  bool GetStringBuf(const char* subKey, const char* valueName, const char* defaultValue, char* buffer,
                    size_t bufferSize) const;
  // No value name: the whole subkey goes. No text: the value goes.
  bool SetString(const char* subKey, const char* valueName, const char* text) const;
  bool GetBinary(const char* subKey, const char* valueName, std::vector<BYTE>& data) const;
  bool SetBinary(const char* subKey, const char* valueName, const BYTE* data, DWORD size) const;

 private:
  std::optional<std::string> m_company;
  std::optional<std::string> m_application;
  std::optional<std::string> m_section;
  HKEY m_root = nullptr;
};
