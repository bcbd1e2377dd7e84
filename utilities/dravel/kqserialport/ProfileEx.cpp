/*
 * Reads and writes single values under one per-user registry key. Each access opens the key and
 * closes it again, so no handle outlives a call. A failed read yields the default timeout or an
 * empty string, so callers cannot tell a missing text from an empty one.
 */
#include "ProfileEx.h"

#include <win/registry.h>

#include <cstdio>
#include <cstring>

std::string CProfileEx::KeyPath() {
  char company[64];
  std::snprintf(company, sizeof company, "%s\\%s", "Software", "Norvale");
  return std::string(company) + "\\" + "Dravel" + "\\General";
}

HKEY CProfileEx::Open() const {
  HKEY key = nullptr;
  // Creates the key when it is absent, so a first read finds no value instead of no key. The
  // caller must close the handle.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, KeyPath().c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

DWORD CProfileEx::GetResetTimeout() const {
  HKEY key = Open();
  if (!key) return kDefaultResetTimeout;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueEx(key, "ResetTimeout", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return kDefaultResetTimeout;
  return value;
}

std::string CProfileEx::GetString(const char* valueName) const {
  HKEY key = Open();
  if (!key) return std::string();
  char buf[256];
  DWORD type = 0, size = sizeof buf;
  LONG r = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  // A value over 256 bytes fails with ERROR_MORE_DATA and reads as empty, not cut short.
  if (r != ERROR_SUCCESS || type != REG_SZ || size > sizeof buf) return std::string();
  // The stored size may or may not count a terminator; never read past it.
  return std::string(buf, strnlen(buf, size));
}

bool CProfileEx::SetString(const char* text, const char* valueName) const {
  HKEY key = Open();
  if (!key) return false;
  LONG r;
  // Null deletes the value, while "" stores an empty string of one byte, its terminator.
  if (text) {
    r = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
  } else {
    r = RegDeleteValue(key, valueName);
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

std::string CProfileEx::GetPortText(int port) const { return GetString(PortValueName(port).c_str()); }

// A null text removes the port's entry, after which GetPortText returns an empty string.
bool CProfileEx::SetPortText(int port, const char* text) const {
  return SetString(text, PortValueName(port).c_str());
}
