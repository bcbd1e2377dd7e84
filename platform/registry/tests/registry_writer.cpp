// A second process for the multi-process registry tests.
//   registry_writer DB write TAG COUNT   writes TAG-0 .. TAG-(COUNT-1) under
//                                        HKCU\Software\Race and opens the
//                                        shared subkeys Sub0..Sub9 on the way
//   registry_writer DB set NAME VALUE    sets one text value there
//   registry_writer DB delete PATH -     deletes the tree HKCU\PATH
// Exits 0 when every call succeeded.
#include <win/registry.h>
#include <win/registry_testing.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  if (NvRegistryUseDatabase(argv[1]) != ERROR_SUCCESS) return 3;
  HKEY k = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS) {
    return 4;
  }
  int failures = 0;
  if (std::strcmp(argv[2], "write") == 0) {
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      std::string name = std::string(argv[3]) + "-" + std::to_string(i);
      DWORD v = static_cast<DWORD>(i);
      if (RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS) {
        ++failures;
      }
      HKEY sub = nullptr;
      std::string subName = "Sub" + std::to_string(i % 10);
      if (RegCreateKeyEx(k, subName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
          ERROR_SUCCESS) {
        ++failures;
      } else {
        RegCloseKey(sub);
      }
    }
  } else if (std::strcmp(argv[2], "set") == 0) {
    if (RegSetValueEx(k, argv[3], 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[4]),
                      static_cast<DWORD>(std::strlen(argv[4]) + 1)) != ERROR_SUCCESS) {
      ++failures;
    }
  } else if (std::strcmp(argv[2], "delete") == 0) {
    if (SHDeleteKey(HKEY_CURRENT_USER, argv[3]) != ERROR_SUCCESS) ++failures;
  } else {
    return 2;
  }
  RegCloseKey(k);
  if (failures) std::fprintf(stderr, "registry_writer: %d failed calls\n", failures);
  return failures ? 1 : 0;
}
