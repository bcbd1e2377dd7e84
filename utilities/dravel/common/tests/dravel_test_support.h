// Test support of the transport tests: a temporary registry per test, in a
// single-threaded apartment, and small helpers for texts and registry reads.
#pragma once

#include <com.h>
#include <win/registry.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dravel_test {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir = tmp_.path();
    ASSERT_EQ(NvRegistryUseDatabase((dir / "registry.db").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    NvRegistryClose();
  }

 private:
  nv::test::TempDir tmp_{"dravel"};

 protected:
  std::filesystem::path dir;
};

inline std::string Utf8(const OLECHAR* s) { return nv::com::ToUtf8(s); }

inline bool KeyExists(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// The text of a REG_SZ value, or a marker that says why there is none.
inline std::string ReadString(HKEY root, const std::string& path, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char buf[1024];
  DWORD size = sizeof buf, type = 0;
  LONG r = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return "<no value>";
  if (type != REG_SZ) return "<not text>";
  return std::string(buf, size && buf[size - 1] == 0 ? size - 1 : size);
}

}  // namespace dravel_test
