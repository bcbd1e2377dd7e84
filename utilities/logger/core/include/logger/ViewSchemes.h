// The current view scheme, the previous one, the list of named schemes and the ten
// level trace flags that mirror the current View Filter's level rule.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logger/Criterion.h"

class CLoggerProfile;

class CViewSchemeList {
 public:
  static constexpr int kLevels = 10;
  // A damaged "Count" must not make loading walk billions of missing names.
  static constexpr int kMaxSchemes = 10000;

  explicit CViewSchemeList(CLoggerProfile& profile) : m_profile(profile) {}
  CViewSchemeList(const CViewSchemeList&) = delete;
  CViewSchemeList& operator=(const CViewSchemeList&) = delete;

  // Section "ViewNames": "Count" and "Name%d"; each scheme keeps its criteria under
  // its own name in the same place.
  void LoadSchemeList(const char* file);
  void SaveSchemeList(const char* file);

  // Gives the scheme the name; a listed scheme of that name (without regard to case)
  // takes its contents instead of a second entry. Returns the scheme's index.
  int AddScheme(const char* name, std::unique_ptr<CViewScheme> scheme);
  bool DeleteScheme(int index);
  CViewScheme* GetScheme(int index);
  CViewScheme* FindScheme(const char* name);
  void GetSchemeNames(std::vector<std::string>& names) const;
  void DeleteAllSchemes();
  int GetSchemeCount() const { return static_cast<int>(m_list.size()); }

  void SelectScheme(const CViewScheme& scheme);
  void SelectSchemeByIndex(int index);
  void SelectSchemeByName(const char* name);
  void SwitchToPreviousScheme();

  void TraceFlagsFromViewFilter();
  void ViewFilterLevelsFromTraceFlags();
  // The level rule that the flags stand for ("" all levels, "~1-" none).
  static std::string LevelRuleFromFlags(const bool (&flags)[kLevels]);

  // Called after a switch, with true when the View Filter or the Critical criterion
  // changed (the list then rebuilds its rows). The list view sets it while it
  // exists; without a view nothing shows rows.
  std::function<void(bool rebuild)> m_onSchemeChanged;

  CViewScheme m_current;
  CViewScheme m_previous;
  bool m_traceFlags[kLevels] = {};

 private:
  CLoggerProfile& m_profile;
  std::vector<std::unique_ptr<CViewScheme>> m_list;
};
