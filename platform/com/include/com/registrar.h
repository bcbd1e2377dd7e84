// The registrar: runs registry scripts for registration and unregistration.
//
//   HKCR
//   {
//     Sample.Widget.1 = s 'Widget Class'
//     {
//       CLSID = s '%CLSID%'
//     }
//     NoRemove CLSID
//     {
//       ForceRemove %CLSID% = s 'Widget Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// Roots: HKCR, HKCU, HKLM, HKU (or their long names). A key is a name (bare,
// quoted, or a braced class id), optionally "= type value" for its default
// value and a { } block of subkeys and "val name = type value" entries.
// Types: s (text), d (number, decimal or 0x hexadecimal), b (hexadecimal bytes).
// %NAME% is replaced by the value given for NAME ("%%" is a percent sign).
//
// A script is parsed whole before the registry is touched, so a bad script
// changes nothing. Registering creates everything; a ForceRemove key is deleted
// first, a Delete key is deleted and nothing more; a registration that fails
// half-way takes back what it wrote. Unregistering deletes the named values and
// every key the script names unless it is marked NoRemove (a ForceRemove key
// goes with everything below it); any other key keeps standing while subkeys
// that the script does not name are left below it.
#pragma once

#include <com/automation.h>

#include <map>
#include <string>
#include <vector>

struct _ATL_REGMAP_ENTRY {
  LPCOLESTR szKey;
  LPCOLESTR szData;
};

namespace nv::com {

// One key or value a script names, as "HKCR\path\to\key" (and the value name
// for a value, empty for a key's default value).
struct ScriptItem {
  std::string key;
  bool isValue = false;
  std::string valueName;
  bool noRemove = false;
  bool forceRemove = false;
  bool deleteKey = false;
};

class NVAPI CRegObject {
 public:
  HRESULT AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem);
  HRESULT AddReplacement(const std::string& key, const std::string& item);
  HRESULT ClearReplacements();

  HRESULT StringRegister(LPCOLESTR bstrData);
  HRESULT StringUnregister(LPCOLESTR bstrData);
  HRESULT StringRegister(const std::string& script);
  HRESULT StringUnregister(const std::string& script);

  // The keys and values a script names, after replacement; fails on a syntax error.
  HRESULT ListItems(const std::string& script, std::vector<ScriptItem>* items);

 private:
  std::map<std::string, std::string> m_replacements;
};

// A module's script: %MODULE% is the module's file name (and %MODULE_RAW% the same).
NVAPI HRESULT RunModuleRegistryScript(const char* script, const std::string& modulePath, BOOL bRegister,
                                      _ATL_REGMAP_ENTRY* pMapEntries);

}  // namespace nv::com

using nv::com::CRegObject;
