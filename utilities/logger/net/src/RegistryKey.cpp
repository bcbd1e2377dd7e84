/*
 * Reads and writes registry values below Software, company, application and section. The setters
 * only store these parts; the get and set calls build the path in OpenBase, open the sub-key below
 * it and close their handles before they return, so no handle outlives a call. Opening creates
 * what is missing, so even a read can leave a new key behind. Without a root and a company, reads
 * give their default or fail, and writes fail.
 */
#include "logger/RegistryKey.h"

#include <win/kernel.h>
#include <win/resource.h>

#include <cstring>

namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Closes a key when it goes out of scope.
struct KeyHolder {
  HKEY key;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

CRegistryKey::CRegistryKey(HKEY root, const char* company, const char* application, const char* section) : m_root(root) {
  if (company) m_company = company;
  SetPath(application, section);
}

void CRegistryKey::SetBase(HKEY root, const char* company) {
  m_root = root;
  if (company)
    m_company = company;
  else
    m_company.reset();
}

void CRegistryKey::SetBaseFromResource(HKEY root, UINT stringId) {
  std::string text;
  if (!NvLoadString(GetModuleHandle(nullptr), stringId, text)) text.clear();
  if (text.size() > kMaxText) text.resize(kMaxText);
  m_root = root;
  m_company = text;
}

void CRegistryKey::SetPath(const char* application, const char* section) {
  if (application)
    m_application = application;
  else
    m_application.reset();
  if (section)
    m_section = section;
  else
    m_section.reset();
}

// A part that is not set drops out of the path: Co, App and Sec give Software\Co\App\Sec, and
// without the application Software\Co\Sec. The caller must close the key.
HKEY CRegistryKey::OpenBase() const {
  if (!m_root || !m_company) return nullptr;
  std::string path = "Software\\" + *m_company;
  if (m_application) path += "\\" + *m_application;
  if (m_section) path += "\\" + *m_section;
  HKEY key = nullptr;
  if (RegCreateKeyEx(m_root, path.c_str(), 0, nullptr, 0, kAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY CRegistryKey::OpenSubKey(const char* subKey) const {
  KeyHolder base{OpenBase()};
  if (!base.key) return nullptr;
  HKEY key = nullptr;
  if (RegCreateKeyEx(base.key, subKey ? subKey : "", 0, nullptr, 0, kAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

int CRegistryKey::GetInt(const char* subKey, const char* valueName, int defaultValue) const {
  KeyHolder key{OpenSubKey(subKey)};
  if (!key.key) return defaultValue;
  BYTE bytes[4];
  DWORD size = sizeof bytes;
  // The size decides, not the type: a longer value fails the query, a shorter one fails the test,
  // and both give the default.
  if (RegQueryValueEx(key.key, valueName, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != 4)
    return defaultValue;
  int value;
  std::memcpy(&value, bytes, 4);
  return value;
}

bool CRegistryKey::SetInt(const char* subKey, const char* valueName, int value) const {
  KeyHolder key{OpenSubKey(subKey)};
  if (!key.key) return false;
  DWORD v = static_cast<DWORD>(value);
  return RegSetValueEx(key.key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) == ERROR_SUCCESS;
}

std::string CRegistryKey::GetString(const char* subKey, const char* valueName, const char* defaultValue) const {
  char buffer[kMaxText + 1];
  GetStringBuf(subKey, valueName, defaultValue, buffer, sizeof buffer);
  return buffer;
}

bool CRegistryKey::GetStringBuf(const char* subKey, const char* valueName, const char* defaultValue, char* buffer,
                                size_t bufferSize) const {
  if (!buffer || bufferSize == 0) return true;
  KeyHolder key{OpenSubKey(subKey)};
  if (key.key) {
    DWORD size = static_cast<DWORD>(bufferSize);
    DWORD type = 0;
    // A stored text too long for the buffer fails the query, so the caller gets the default and
    // not a cut text. A default that is too long is cut.
    if (RegQueryValueEx(key.key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // A stored text may lack its NUL, so one is put after the bytes read, or over the last byte
      // when they fill the buffer: with 8 bytes in a buffer of 8, index 7 is overwritten.
      buffer[size < bufferSize ? size : bufferSize - 1] = '\0';
      return true;
    }
  }
  const char* text = defaultValue ? defaultValue : "";
  size_t n = std::strlen(text);
  if (n > bufferSize - 1) n = bufferSize - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return true;
}

bool CRegistryKey::SetString(const char* subKey, const char* valueName, const char* text) const {
  // A null name deletes the sub-key with everything below it. With a name, a null text deletes
  // just that value.
  if (!valueName) {
    if (!subKey || !*subKey) return false;  // never the base key itself
    KeyHolder base{OpenBase()};
    return base.key && SHDeleteKey(base.key, subKey) == ERROR_SUCCESS;
  }
  KeyHolder key{OpenSubKey(subKey)};
  if (!key.key) return false;
  if (!text) return RegDeleteValue(key.key, valueName) == ERROR_SUCCESS;
  return RegSetValueEx(key.key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool CRegistryKey::GetBinary(const char* subKey, const char* valueName, std::vector<BYTE>& data) const {
  data.clear();
  KeyHolder key{OpenSubKey(subKey)};
  if (!key.key) return false;
  DWORD size = 0;
  // This query only asks for the size. If the value grows before the next one, that query fails
  // and data is emptied; if it shrinks, the last resize trims the surplus.
  if (RegQueryValueEx(key.key, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  data.resize(size);
  if (RegQueryValueEx(key.key, valueName, nullptr, nullptr, data.empty() ? nullptr : data.data(), &size) !=
      ERROR_SUCCESS) {
    data.clear();
    return false;
  }
  data.resize(size);
  return true;
}

bool CRegistryKey::SetBinary(const char* subKey, const char* valueName, const BYTE* data, DWORD size) const {
  KeyHolder key{OpenSubKey(subKey)};
  if (!key.key) return false;
  return RegSetValueEx(key.key, valueName, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}
