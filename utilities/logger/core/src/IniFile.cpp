/*
 * Holds an ini file in memory as ordered sections of name and value pairs, and converts between
 * that form and text. Parallel vectors carry the data: a section's index is the same in
 * m_sectionNames and m_sections, and a value's index is the same in its section's names and
 * values. Lookups are linear and ignore case, and the getters, setters and deleters go through
 * them. ParseText feeds each entry through SetValue, and RenderText writes the sections back in
 * stored order.
 */
#include "logger/IniFile.h"

#include <cstdio>
#include <cstdlib>

#include "logger/LoggerText.h"

void CIniFile::Reset() {
  m_sections.clear();
  m_sectionNames.clear();
}

int CIniFile::FindKey(std::string_view section) const {
  for (size_t i = 0; i < m_sectionNames.size(); ++i)
    if (logger::EqualNoCase(m_sectionNames[i], section)) return static_cast<int>(i);
  return -1;
}

// Accepts the -1 of a failed FindKey, so callers can chain the two lookups without a check between
// them. With duplicate names the first one wins.
int CIniFile::FindValue(int key, std::string_view name) const {
  if (key < 0 || static_cast<size_t>(key) >= m_sections.size()) return -1;
  const Section& s = m_sections[key];
  for (size_t i = 0; i < s.names.size(); ++i)
    if (logger::EqualNoCase(s.names[i], name)) return static_cast<int>(i);
  return -1;
}

// Returns -1 for an absent section, but 0 for one whose values have all been deleted.
int CIniFile::NumValues(std::string_view section) const {
  int key = FindKey(section);
  return key < 0 ? -1 : static_cast<int>(m_sections[key].names.size());
}

std::string CIniFile::GetKeyName(int key) const {
  return key < 0 || static_cast<size_t>(key) >= m_sectionNames.size() ? std::string() : m_sectionNames[key];
}

// A miss records its reason in m_error; a hit leaves any earlier message there.
std::string CIniFile::GetValue(std::string_view section, std::string_view name, std::string_view defaultValue) {
  int key = FindKey(section);
  if (key < 0) {
    m_error = "Unable to locate specified key.";
    return std::string(defaultValue);
  }
  int value = FindValue(key, name);
  if (value < 0) {
    m_error = "Unable to locate specified value.";
    return std::string(defaultValue);
  }
  return m_sections[key].values[value];
}

// An empty stored value counts as missing and yields the default.
int CIniFile::GetValueI(std::string_view section, std::string_view name, int defaultValue) {
  std::string v = GetValue(section, name, {});
  return v.empty() ? defaultValue : logger::TextToInt(v);
}

double CIniFile::GetValueF(std::string_view section, std::string_view name, double defaultValue) {
  std::string v = GetValue(section, name, {});
  return v.empty() ? defaultValue : std::strtod(v.c_str(), nullptr);
}

// With create false nothing is added, neither section nor value. With m_uniqueNames off, an
// existing name is not replaced: a further entry is appended.
bool CIniFile::SetValue(std::string_view section, std::string_view name, std::string_view value, bool create) {
  int key = FindKey(section);
  if (key < 0) {
    if (!create) return false;
    m_sectionNames.emplace_back(section);
    m_sections.emplace_back();
    key = static_cast<int>(m_sections.size()) - 1;
  }
  Section& s = m_sections[key];
  if (m_uniqueNames) {
    int existing = FindValue(key, name);
    if (existing >= 0) {
      s.values[existing].assign(value);
      return true;
    }
  }
  if (!create) return false;
  s.names.emplace_back(name);
  s.values.emplace_back(value);
  return true;
}

bool CIniFile::SetValueI(std::string_view section, std::string_view name, int value, bool create) {
  return SetValue(section, name, logger::Decimal(static_cast<long long>(value)), create);
}

// Six digits follow the point, so 0.5 is stored as 5.000000e-01 and digits past the seventh are
// lost.
bool CIniFile::SetValueF(std::string_view section, std::string_view name, double value, bool create) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%e", value);
  return SetValue(section, name, buf, create);
}

bool CIniFile::DeleteValue(std::string_view section, std::string_view name) {
  int key = FindKey(section);
  int value = FindValue(key, name);
  if (value < 0) return false;
  Section& s = m_sections[key];
  s.names.erase(s.names.begin() + value);
  s.values.erase(s.values.begin() + value);
  return true;
}

// Later sections move down by one, so key indexes obtained earlier no longer hold.
bool CIniFile::DeleteKey(std::string_view section) {
  int key = FindKey(section);
  if (key < 0) return false;
  m_sections.erase(m_sections.begin() + key);
  m_sectionNames.erase(m_sectionNames.begin() + key);
  return true;
}

std::vector<std::string> CIniFile::GetKeyValues(std::string_view section) const {
  int key = FindKey(section);
  return key < 0 ? std::vector<std::string>() : m_sections[key].values;
}

std::vector<std::string> CIniFile::GetKeyNames(std::string_view section) const {
  int key = FindKey(section);
  return key < 0 ? std::vector<std::string>() : m_sections[key].names;
}

// Adds to what is already held; call Reset first for a fresh load. Entries ahead of the first
// header go to the section with the empty name.
void CIniFile::ParseText(std::string_view content) {
  // Text-mode reading: Ctrl+Z ends the file, CR LF ends a line like LF does.
  size_t eof = content.find('\x1A');
  if (eof != std::string_view::npos) content = content.substr(0, eof);
  std::string section;
  while (!content.empty()) {
    size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    // Without the npos test, nl + 1 would wrap to 0 and the last line would be read forever.
    content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = logger::UpToNul(line);  // a line is a C string: a NUL ends what is kept of it
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      size_t first = line.find_first_not_of('[');
      size_t last = line.find_last_not_of(']');
      // Repeated brackets are stripped: "[[a]]" gives first = 2 and last = 2, hence "a". For "[]"
      // last is 0 and first is 1, hence the empty name.
      section = first == std::string_view::npos || last == std::string_view::npos || last < first
                    ? std::string()
                    : std::string(line.substr(first, last - first + 1));
      continue;
    }
    // Only the first '=' splits, so "a=b=c" is name "a" with value "b=c". Spaces around it are
    // kept.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      SetValue(section, {}, line.substr(1), true);
    else
      SetValue(section, line.substr(0, eq), line.substr(eq + 1), true);
  }
}

std::string CIniFile::RenderText() const {
  std::string out;
  for (size_t k = 0; k < m_sections.size(); ++k) {
    const Section& s = m_sections[k];
    // A section left without values is dropped from the text, so it does not survive a write and
    // reread.
    if (s.names.empty()) continue;
    out += "[";
    out += m_sectionNames[k];
    out += "]\r\n";
    for (size_t i = 0; i < s.names.size(); ++i) {
      out += s.names[i];
      out += "=";
      out += s.values[i];
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}
