/*
 * Keeps a list of named schemes, stored in a profile, next to a current and a previous scheme held
 * as copies. SelectScheme moves the current scheme to previous, derives the trace flags from the
 * new view filter and then calls the change callback. Because the selection is a copy, deleting a
 * list entry does not alter it.
 */
#include "logger/ViewSchemes.h"

#include <algorithm>

#include "logger/LoggerProfile.h"
#include "logger/LoggerText.h"

namespace {
std::string NameKey(int i) { return "Name" + logger::Decimal(static_cast<long long>(i)); }
}  // namespace

void CViewSchemeList::LoadSchemeList(const char* file) {
  // Schemes are added to whatever the list already holds; a negative Count reads nothing.
  const int count = std::min(m_profile.GetProfileIntEx("ViewNames", "Count", 0, file), kMaxSchemes);
  for (int i = 0; i < count; ++i) {
    std::string name = m_profile.GetProfileStringEx("ViewNames", NameKey(i).c_str(), "", file);
    if (name.empty()) continue;
    auto scheme = std::make_unique<CViewScheme>();
    scheme->Load(m_profile, name.c_str(), file);
    AddScheme(name.c_str(), std::move(scheme));
  }
}

void CViewSchemeList::SaveSchemeList(const char* file) {
  m_profile.WriteProfileIntEx("ViewNames", "Count", static_cast<int>(m_list.size()), file);
  for (size_t i = 0; i < m_list.size(); ++i) {
    CViewScheme& s = *m_list[i];
    m_profile.WriteProfileStringEx("ViewNames", NameKey(static_cast<int>(i)).c_str(), s.m_name.c_str(), file);
    s.Save(m_profile, s.m_name.c_str(), file);
  }
}

// Names are matched without regard to case. A match is overwritten in place, so its index and
// pointers from GetScheme stay valid; scheme must not be null.
int CViewSchemeList::AddScheme(const char* name, std::unique_ptr<CViewScheme> scheme) {
  scheme->m_name = name ? name : "";
  for (size_t i = 0; i < m_list.size(); ++i) {
    if (logger::EqualNoCase(m_list[i]->m_name, scheme->m_name)) {
      *m_list[i] = *scheme;
      return static_cast<int>(i);
    }
  }
  m_list.push_back(std::move(scheme));
  return static_cast<int>(m_list.size()) - 1;
}

bool CViewSchemeList::DeleteScheme(int index) {
  if (index < 0 || index >= GetSchemeCount()) return false;
  m_list.erase(m_list.begin() + index);
  return true;
}

CViewScheme* CViewSchemeList::GetScheme(int index) {
  return index < 0 || index >= GetSchemeCount() ? nullptr : m_list[index].get();
}

CViewScheme* CViewSchemeList::FindScheme(const char* name) {
  for (auto& s : m_list)
    if (logger::EqualNoCase(s->m_name, name ? name : "")) return s.get();
  return nullptr;
}

void CViewSchemeList::GetSchemeNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& s : m_list) names.push_back(s->m_name);
}

void CViewSchemeList::DeleteAllSchemes() { m_list.clear(); }

void CViewSchemeList::SelectScheme(const CViewScheme& s) {
  if (&s == &m_current || CViewScheme::IsEqual(s, m_current)) return;
  // Decided before the copies below, which change both sides of the comparison.
  const bool rebuild =
      !IsEqualCriterion(s.m_viewFilter, m_current.m_viewFilter) || !IsEqualCriterion(s.m_critical, m_current.m_critical);
  // Here s is m_previous itself, so the other branch would overwrite it before copying it. The
  // swap avoids that and lets repeated calls toggle between two schemes.
  if (&s == &m_previous) {
    CViewScheme old = m_current;
    m_current = m_previous;
    m_previous = old;
  } else {
    m_previous = m_current;
    m_current = s;
  }
  TraceFlagsFromViewFilter();
  if (m_onSchemeChanged) m_onSchemeChanged(rebuild);
}

void CViewSchemeList::SelectSchemeByIndex(int index) {
  if (CViewScheme* s = GetScheme(index)) SelectScheme(*s);
}

void CViewSchemeList::SelectSchemeByName(const char* name) {
  if (CViewScheme* s = FindScheme(name)) SelectScheme(*s);
}

void CViewSchemeList::SwitchToPreviousScheme() { SelectScheme(m_previous); }

void CViewSchemeList::TraceFlagsFromViewFilter() {
  for (int level = 1; level <= kLevels; ++level)
    m_traceFlags[level - 1] = m_current.m_viewFilter.AdmitsLevel(static_cast<DWORD>(level));
}

// Writes runs of set flags as ranges: levels 1, 2, 3 and 5 alone give "1-3;5". All set gives an
// empty rule, so none set needs a text of its own, "~1-".
std::string CViewSchemeList::LevelRuleFromFlags(const bool (&flags)[kLevels]) {
  std::string rule;
  bool any = false;
  for (int level = 1; level <= kLevels;) {
    if (!flags[level - 1]) {
      ++level;
      continue;
    }
    int last = level;
    while (last < kLevels && flags[last]) ++last;  // flags[last] is level last + 1
    if (level == 1 && last == kLevels) return std::string();
    if (any) rule += ';';
    any = true;
    rule += logger::Decimal(static_cast<long long>(level));
    if (last > level) {
      rule += '-';
      rule += logger::Decimal(static_cast<long long>(last));
    }
    level = last + 1;
  }
  return any ? rule : std::string("~1-");
}

// Changes the current filter directly: m_previous stays as it is and the callback is not called.
void CViewSchemeList::ViewFilterLevelsFromTraceFlags() {
  const std::string rule = LevelRuleFromFlags(m_traceFlags);
  m_current.m_viewFilter.SetRules(nullptr, rule.c_str(), nullptr);
}
