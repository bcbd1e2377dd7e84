// Criteria, highlights, tools and view schemes: the Logger's one way of selecting
// events, used for filtering, alarms, colouring, automation and search.
#pragma once

#include <win/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "logger/RangeList.h"

class CArchive;
class CLogEvent;
class CLoggerProfile;

// The line a Txt rule is tested against (display text, TAB, short file name, TAB,
// port name), lower-cased. It is built on first use and shared by every criterion
// that tests the same event.
class CMatchLine {
 public:
  explicit CMatchLine(const CLogEvent& event) : m_event(event) {}
  const std::string& Get();

 private:
  const CLogEvent& m_event;
  bool m_built = false;
  std::string m_line;
};

// The three rules of a criterion, parsed: what a match is tested against.
struct CCriterionRules {
  CRangeList seq;
  CRangeList lvl;
  CRangeList txt;
  bool empty = true;  // no rule with terms: the criterion holds for nothing

  bool Matches(const CLogEvent& event, CMatchLine& line) const;
};

class CCriterion {
 public:
  enum { TYPE_CRITERION = 0, TYPE_HIGHLIGHT = 1, TYPE_TOOL = 2 };

  CCriterion() = default;
  explicit CCriterion(std::string name) : m_name(std::move(name)) {}
  CCriterion(const CCriterion& other);
  CCriterion& operator=(const CCriterion& other);
  virtual ~CCriterion();

  // Archive form: the three rule texts as archive strings; name and type are not kept.
  virtual void Serialize(CArchive& ar);
  // Profile form, under "Criteria" or "Criteria\<scheme>"; a null or empty ini path
  // means the registry profile.
  virtual void LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath);
  virtual void SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath);

  // Each given rule replaces that rule; a null one is left as it is.
  void SetRules(const char* seq, const char* lvl, const char* txt);
  void GetRules(std::string& seq, std::string& lvl, std::string& txt) const;
  bool Matches(const CLogEvent& event) const;
  bool Matches(const CLogEvent& event, CMatchLine& line) const;
  // The Lvl rule's membership test, as the level buttons read it.
  bool AdmitsLevel(DWORD level) const;
  bool IsEmpty() const;

  void SetName(std::string name);
  std::string GetName() const;
  LONG GetType() const;

  static std::string ProfileSection(const char* schemeName);

  // Rises whenever the rules of any criterion change: a copy of rules taken
  // at one value is current as long as the value stays.
  static unsigned long RulesGeneration();
  CCriterionRules CopyRules() const;

 protected:
  std::string Key(const char* word) const;  // "<word> <name>"

  // Copying takes the source's state under the source's lock, then sets it under the
  // target's: no two criterion locks are ever held at once, so copies in both
  // directions cannot deadlock.
  struct State {
    std::string name, seq, lvl, txt;
    LONG type = TYPE_CRITERION;
  };
  State CaptureLocked() const;
  void ApplyLocked(const State& state);

  mutable std::recursive_mutex m_lock;
  std::string m_name;
  LONG m_type = TYPE_CRITERION;
  CCriterionRules m_rules;

  friend bool IsEqualCriterion(const CCriterion& a, const CCriterion& b);
};

class CHighlight : public CCriterion {
 public:
  CHighlight() { m_type = TYPE_HIGHLIGHT; }
  explicit CHighlight(std::string name) : CCriterion(std::move(name)) { m_type = TYPE_HIGHLIGHT; }
  CHighlight(const CHighlight& other);
  CHighlight& operator=(const CHighlight& other);

  void LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) override;
  void SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) override;

  COLORREF m_fore = 0x000000;
  COLORREF m_back = 0xFF0000;
  LONG m_bold = 0;
  LONG m_italics = 0;
};

class CTool : public CCriterion {
 public:
  CTool() { m_type = TYPE_TOOL; }
  explicit CTool(std::string name) : CCriterion(std::move(name)) { m_type = TYPE_TOOL; }
  CTool(const CTool& other);
  CTool& operator=(const CTool& other);

  void LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) override;
  void SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) override;
  // Opens Cmd with Args in Folder with the shell's open action (a program
  // starts, a document opens in its program); the result is not examined.
  void Run() const;

  std::string m_cmd;
  std::string m_args;
  std::string m_folder;
};

bool IsEqualCriterion(const CCriterion& a, const CCriterion& b);
bool IsEqualHighlight(const CHighlight& a, const CHighlight& b);
bool IsEqualTool(const CTool& a, const CTool& b);

// The default text and back colours of the fifteen highlights (and of the colour
// combo's "Color %d" entries); false outside 0..14.
bool GetDefaultHighlightColors(int index, COLORREF& fore, COLORREF& back);

class CSchemeRules;

class CViewScheme {
 public:
  static constexpr int kHighlights = 15;
  static constexpr int kMembers = 5 + kHighlights;
  enum { kViewFilter, kFilterNewLogs, kCritical, kTool1, kTool2, kFirstHighlight };

  CViewScheme();
  CViewScheme(const CViewScheme& other);
  CViewScheme& operator=(const CViewScheme& other);
  virtual ~CViewScheme();

  void Load(CLoggerProfile& profile, const char* name, const char* iniPath);
  void Save(CLoggerProfile& profile, const char* name, const char* iniPath);
  // The first highlight (1 to 15) that matches the event, or none.
  const CHighlight* FindHighlight(const CLogEvent& event) const;
  const CHighlight* FindHighlight(const CLogEvent& event, CMatchLine& line) const;
  static bool IsEqual(const CViewScheme& a, const CViewScheme& b);

  // Member i in the fixed order: View Filter, Filter New Logs, Critical, Tool 1,
  // Tool 2, Highlight Color 1 .. 15.
  CCriterion& Member(int i);
  const CCriterion& Member(int i) const;

  // The rules of every member as they are now, taken once and kept until a
  // criterion changes: a path that tests many criteria per event tests them
  // against this copy, without a lock per criterion.
  std::shared_ptr<const CSchemeRules> Rules() const;
  // The first highlight whose rules in `rules` (taken from this scheme) match.
  const CHighlight* FindHighlight(const CSchemeRules& rules, const CLogEvent& event, CMatchLine& line) const;

  std::string m_name;
  CCriterion m_viewFilter{"View Filter"};
  CCriterion m_filterNewLogs{"Filter New Logs"};
  CCriterion m_critical{"Critical"};
  CTool m_tool1{"Tool 1"};
  CTool m_tool2{"Tool 2"};
  CHighlight m_highlights[kHighlights];

 private:
  // Rules(): the copy and the generation it was taken at (neither is copied
  // with the scheme).
  mutable std::mutex m_rulesLock;
  mutable std::shared_ptr<const CSchemeRules> m_rules;
  mutable unsigned long m_rulesGeneration = 0;
};

// The rules of a scheme's members, in Member order, as they were at one moment.
class CSchemeRules {
 public:
  explicit CSchemeRules(const CViewScheme& scheme);
  const CCriterionRules& Member(int i) const { return m_members[i]; }

 private:
  CCriterionRules m_members[CViewScheme::kMembers];
};
