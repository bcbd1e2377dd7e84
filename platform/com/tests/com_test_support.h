// Test support of the COM tests: a temporary registry per test and a helper
// that lists a registry subtree.
#pragma once

#include <com.h>
#include <win/registry.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace comtest {

// Every test runs against a registry of its own, in a single-threaded apartment.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir = tmp_.path();
    db = dir / "registry.db";
    ASSERT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    NvRegistryClose();
  }

 private:
  nv::test::TempDir tmp_{"nvcom"};

 protected:
  std::filesystem::path dir;
  std::filesystem::path db;
};

// "path" for every key below root\path (including it) and "path=name" for
// every value, with the given prefix in front of each path.
inline void ListTree(HKEY root, const std::string& path, const std::string& shown, std::set<std::string>* out) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  out->insert(shown);
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    if (RegEnumValue(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out->insert(shown + "=" + std::string(name, len));
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    if (RegEnumKeyEx(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string sub(name, len);
    ListTree(root, path + "\\" + sub, shown + "\\" + sub, out);
  }
  RegCloseKey(k);
}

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

inline bool KeyExists(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

}  // namespace comtest
