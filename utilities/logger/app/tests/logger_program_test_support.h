// What the tests of the Logger program share: waiting for what another
// process does, the events of a saved log, and the registry as the program
// keeps it (the tests' sandbox gives the program and the test one registry).
#pragma once

#include <win/registry.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "logger/LgrFile.h"
#include "logger_net_test_support.h"
#include "logger_test_support.h"

// Waits in real time for a condition another process makes true.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    lognet::PumpFor(20);
  }
  return true;
}

// The events of a saved log; -1 while there is no readable file.
inline long EventsIn(const std::string& path) {
  std::vector<BYTE> bytes = ReadAll(path);
  LgrImage image;
  return !bytes.empty() && CLgrFile::Parse(bytes.data(), bytes.size(), image) ? static_cast<long>(image.events.size())
                                                                                 : -1;
}

inline std::string ReadText(const std::string& path) {
  std::vector<BYTE> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// A value under HKEY_CURRENT_USER as text (a number in decimal).
inline std::string ReadValue(const char* key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  char text[512] = {};
  DWORD size = sizeof text - 1, type = 0;
  std::string value = "<no value>";
  if (RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD && size == 4) {
      DWORD v;
      std::memcpy(&v, text, 4);
      value = std::to_string(v);
    } else {
      value = text;
    }
  }
  RegCloseKey(h);
  return value;
}

inline void SetValue(const char* key, const char* name, const std::string& text) {
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) return;
  RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  RegCloseKey(h);
}

inline void SetValue(const char* key, const char* name, DWORD number) {
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) return;
  RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
}
