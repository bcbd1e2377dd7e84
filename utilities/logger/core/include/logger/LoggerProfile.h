// The Logger's profile accessors: one code path for the registry profile of the
// running instance and for an ini file (the export and import of criteria).
#pragma once

#include <memory>
#include <string>

#include "logger/IniFile.h"

// Where a profile without a file lives. The application supplies its registry
// profile; tests supply a store of their own.
class IProfileStore {
 public:
  virtual ~IProfileStore() = default;
  virtual int GetProfileInt(const char* section, const char* key, int defaultValue) = 0;
  virtual bool WriteProfileInt(const char* section, const char* key, int value) = 0;
  virtual std::string GetProfileString(const char* section, const char* key, const char* defaultValue) = 0;
  virtual bool WriteProfileString(const char* section, const char* key, const char* value) = 0;
};

// The four accessors with an optional file. Without a file (nullptr or empty) they
// use the registry store; with a file they use the one ini-file object, which is
// closed (written back when changed), pointed at the new file and read first when
// the file differs from its current one (compared without regard to case).
class CLoggerProfile {
 public:
  explicit CLoggerProfile(IProfileStore* registry = nullptr);
  ~CLoggerProfile();

  void SetRegistryStore(IProfileStore* registry) { m_registry = registry; }

  int GetProfileIntEx(const char* section, const char* key, int defaultValue, const char* file);
  bool WriteProfileIntEx(const char* section, const char* key, int value, const char* file);
  std::string GetProfileStringEx(const char* section, const char* key, const char* defaultValue,
                                 const char* file);
  bool WriteProfileStringEx(const char* section, const char* key, const char* value, const char* file);

  // Writes the ini object back to its file when it changed, empties it and points
  // it at no file.
  void CloseIniFile();
  CIniFile& GetIniFile() { return m_ini; }

 private:
  void UseIniFile(const char* file);

  IProfileStore* m_registry;
  CIniFile m_ini;
  bool m_iniDirty = false;
};
