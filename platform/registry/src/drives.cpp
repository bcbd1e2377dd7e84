// The drive table: HKLM\Software\Norvale\Platform\Drives holds one value per
// drive letter ("C" or "C:") naming the folder the letter maps to. The kernel
// maps paths without knowing the registry; this module lends it the lookup.
#include <win/kernel.h>
#include <win/kprovider.h>
#include <win/registry.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace nv {
namespace {

// The drive table's folder for a letter, or "" (the kernel then uses its default).
std::string RegistryDrive(char letter) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvale\\Platform\\Drives", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  std::string result;
  const char names[2][3] = {{letter, 0, 0}, {letter, ':', 0}};
  for (const char* name : {names[0], names[1]}) {
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > 65536) continue;
    std::string value(size, '\0');
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      continue;
    value.resize(strnlen(value.data(), std::min<size_t>(size, value.size())));
    if (type == REG_EXPAND_SZ) {
      DWORD need = ExpandEnvironmentStrings(value.c_str(), nullptr, 0);
      std::string expanded(need, '\0');
      DWORD got = ExpandEnvironmentStrings(value.c_str(), expanded.data(), need);
      if (got && got <= need) value.assign(expanded.c_str());
    }
    if (!value.empty()) {
      result = value;
      break;
    }
  }
  RegCloseKey(key);
  return result;
}

const bool g_installed = [] {
  SetDriveTable(&RegistryDrive);
  return true;
}();

}  // namespace
}  // namespace nv
