// The serial server's per-user settings: HKCU\Software\Norvale\Dravel\General
// with "ResetTimeout" (receive-idle delay) and one "Port%d" text per port.
#pragma once

#include <win32.h>

#include <string>

class CProfileEx {
 public:
  static constexpr DWORD kDefaultResetTimeout = 500;

  // "ResetTimeout", or 500 when absent or not a DWORD. 0 switches the idle reset off.
  DWORD GetResetTimeout() const;
  // A REG_SZ value; empty when it cannot be read or does not fit 256 bytes.
  std::string GetString(const char* valueName) const;
  // Writes the text as REG_SZ; NULL deletes the value. Returns success.
  bool SetString(const char* text, const char* valueName) const;

  // The stored text of a port and its writer ("Port%d").
  std::string GetPortText(int port) const;
  bool SetPortText(int port, const char* text) const;

  static std::string PortValueName(int port) { return "Port" + std::to_string(port); }
  static std::string KeyPath();

 private:
  HKEY Open() const;  // creates missing keys; NULL on failure
};
