// Fuzz entry for registry scripts. A script is parsed whole before anything
// is written, so a script that does not list never registers (one that lists
// may still fail to register, on a name the registry refuses); once it is
// registered, every key and value it lists can be read from the registry.
// The registry is this program's own (NORVALE_REGISTRY), never the user's.
#include <com.h>
#include <win/registry.h>

#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

HKEY Root(const std::string& key, std::string* path) {
  const size_t slash = key.find('\\');
  const std::string root = key.substr(0, slash);
  *path = slash == std::string::npos ? std::string() : key.substr(slash + 1);
  if (root == "HKCR") return HKEY_CLASSES_ROOT;
  if (root == "HKCU") return HKEY_CURRENT_USER;
  if (root == "HKLM") return HKEY_LOCAL_MACHINE;
  if (root == "HKU") return HKEY_USERS;
  return nullptr;
}

bool Readable(const nv::com::ScriptItem& item) {
  std::string path;
  HKEY root = Root(item.key, &path);
  if (root == nullptr) return false;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  if (item.isValue) {
    DWORD size = 0;
    ok = RegQueryValueEx(key, item.valueName.empty() ? nullptr : item.valueName.c_str(), nullptr, nullptr, nullptr,
                         &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  // Scripts reach the registrar as C strings (a module's text, an OLE
  // string): a NUL ends them before any byte after it is seen.
  if (script.find('\0') != std::string::npos) return 0;
  nv::com::CRegObject ro;
  ro.AddReplacement(std::string("MODULE"), "/opt/fuzz/module.so");
  std::vector<nv::com::ScriptItem> items;
  const bool parses = ro.ListItems(script, &items) == S_OK;
  const HRESULT hr = ro.StringRegister(script);
  if (!parses) NV_FUZZ_CHECK(FAILED(hr));
  if (FAILED(hr)) return 0;
  // A key deleted later in the same script, or a ForceRemove key named again
  // (it is replaced whole), loses what the script wrote before by design;
  // only the items of scripts without either are checked whole.
  bool deletes = false;
  std::set<std::string> forced;
  for (const auto& item : items) {
    deletes = deletes || item.deleteKey;
    if (item.forceRemove && !item.isValue) deletes = deletes || !forced.insert(item.key).second;
  }
  if (!deletes)
    for (const auto& item : items) NV_FUZZ_CHECK(Readable(item));
  (void)ro.StringUnregister(script);
  return 0;
}
