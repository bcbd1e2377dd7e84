/*
 * Keeps settings in an ini file when a file name is given, and otherwise in the profile store
 * passed to the constructor. One ini file at a time is held in memory: UseIniFile loads it, and
 * writes change only that copy and mark it dirty. The changes go to disk when another file is
 * named or the object is closed or destroyed.
 */
#include "logger/LoggerProfile.h"

#include "logger/LoggerText.h"

namespace {
bool HasFile(const char* file) { return file != nullptr && *file != '\0'; }
}  // namespace

CLoggerProfile::CLoggerProfile(IProfileStore* registry) : m_registry(registry) {
  // The application's ini object keeps one entry per name.
  m_ini.SetUniqueNames(1);
}

CLoggerProfile::~CLoggerProfile() { CloseIniFile(); }

// The write must come before Reset empties the values. Clearing the path makes the next UseIniFile
// load its file afresh, even the same one.
void CLoggerProfile::CloseIniFile() {
  if (m_iniDirty && !m_ini.GetPath().empty()) m_ini.WriteFile();
  m_iniDirty = false;
  m_ini.Reset();
  m_ini.SetPath(std::string());
}

void CLoggerProfile::UseIniFile(const char* file) {
  // The same path in another letter case keeps the loaded copy, with its unsaved changes.
  if (logger::EqualNoCase(m_ini.GetPath(), file)) return;
  CloseIniFile();
  m_ini.SetPath(file);
  m_ini.ReadFile();
}

int CLoggerProfile::GetProfileIntEx(const char* section, const char* key, int defaultValue, const char* file) {
  if (!HasFile(file)) return m_registry ? m_registry->GetProfileInt(section, key, defaultValue) : defaultValue;
  UseIniFile(file);
  return m_ini.GetValueI(section, key, defaultValue);
}

bool CLoggerProfile::WriteProfileIntEx(const char* section, const char* key, int value, const char* file) {
  // Without a store nothing is written and the result is false.
  if (!HasFile(file)) return m_registry && m_registry->WriteProfileInt(section, key, value);
  UseIniFile(file);
  m_iniDirty = true;
  return m_ini.SetValueI(section, key, value, true);
}

std::string CLoggerProfile::GetProfileStringEx(const char* section, const char* key, const char* defaultValue,
                                               const char* file) {
  if (!HasFile(file)) {
    if (m_registry) return m_registry->GetProfileString(section, key, defaultValue ? defaultValue : "");
    return defaultValue ? defaultValue : "";
  }
  UseIniFile(file);
  return m_ini.GetValue(section, key, defaultValue ? defaultValue : "");
}

bool CLoggerProfile::WriteProfileStringEx(const char* section, const char* key, const char* value, const char* file) {
  if (!HasFile(file)) return m_registry && m_registry->WriteProfileString(section, key, value ? value : "");
  UseIniFile(file);
  m_iniDirty = true;
  return m_ini.SetValue(section, key, value ? value : "", true);
}
