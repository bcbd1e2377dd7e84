// The session of a test that runs the transport servers as processes of
// their own: COM ports mapped to devices for every process of the session,
// and the servers and control modules registered without idle resets (a
// test that wants resets asks the manager itself).
#pragma once

#include <win32.h>
#include <win/childprocess.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace dravel_test {

// Maps COMn to a device for every process of the session.
inline bool MapComPort(int n, const std::string& device) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &k, nullptr) != ERROR_SUCCESS)
    return false;
  std::string name = "COM" + std::to_string(n);
  LONG r = RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                         static_cast<DWORD>(device.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

// Registers the serial server and the manager (their own command lines) and
// each module with regsvr; switches the serial server's idle reset off.
inline void RegisterServers(const char* serialServer, const char* managerServer, const char* regsvr,
                            std::initializer_list<const char*> modules) {
  HKEY k = nullptr;
  DWORD off = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k, "ResetTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(k);
  ASSERT_EQ(nv::test::RunProgram({serialServer, "/RegServer"}), 0);
  ASSERT_EQ(nv::test::RunProgram({managerServer, "-regserver"}), 0);
  for (const char* module : modules) ASSERT_EQ(nv::test::RunProgram({regsvr, "/s", module}), 0) << module;
}

}  // namespace dravel_test
