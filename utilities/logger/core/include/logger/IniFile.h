// CIniFile: one ini file held in memory, parsed and written by this class (it does
// not go through the private-profile functions).
//
// Sections and names compare without regard to letter case. Nothing but '[' ... ']'
// and the first '=' is special: blanks stay part of names and values and ';' starts
// no comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CIniFile {
 public:
  CIniFile() = default;
  explicit CIniFile(std::string path) : m_path(std::move(path)) {}

  void SetPath(std::string path) { m_path = std::move(path); }
  const std::string& GetPath() const { return m_path; }

  // Adds the file's sections and values to those held. False when the file does not
  // exist (the error is unchanged) or cannot be opened or read ("Unable to open ini file.").
  bool ReadFile();
  // Writes every section that has names, replacing the file; failure is silent.
  void WriteFile() const;

  // The text forms behind ReadFile and WriteFile.
  void ParseText(std::string_view content);
  std::string RenderText() const;

  void Reset();
  int NumKeys() const { return static_cast<int>(m_sections.size()); }
  int NumValues(std::string_view section) const;
  int FindKey(std::string_view section) const;
  int FindValue(int key, std::string_view name) const;

  std::string GetValue(std::string_view section, std::string_view name, std::string_view defaultValue = {});
  int GetValueI(std::string_view section, std::string_view name, int defaultValue = 0);
  double GetValueF(std::string_view section, std::string_view name, double defaultValue = 0.0);
  bool SetValue(std::string_view section, std::string_view name, std::string_view value, bool create = true);
  bool SetValueI(std::string_view section, std::string_view name, int value, bool create = true);
  bool SetValueF(std::string_view section, std::string_view name, double value, bool create = true);
  bool DeleteValue(std::string_view section, std::string_view name);
  bool DeleteKey(std::string_view section);
  std::vector<std::string> GetKeyValues(std::string_view section) const;
  std::vector<std::string> GetKeyNames(std::string_view section) const;
  std::string GetKeyName(int key) const;

  const std::string& GetError() const { return m_error; }
  // When set, SetValue replaces the value of a name that exists instead of adding a
  // second entry of that name.
  void SetUniqueNames(int unique) { m_uniqueNames = unique; }
  int GetUniqueNames() const { return m_uniqueNames; }

 private:
  struct Section {
    std::vector<std::string> values;
    std::vector<std::string> names;
  };

  std::string m_path;
  std::vector<Section> m_sections;
  std::vector<std::string> m_sectionNames;
  std::string m_error;
  int m_uniqueNames = 0;
};
