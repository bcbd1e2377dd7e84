/*
 * Tests log events against criteria, each made of a sequence, a level and a text rule, and groups
 * them into schemes with filters, highlights and tools. Copying, loading and editing all pass
 * through SetRules, which parses the texts and raises a generation number shared by the whole
 * process. A scheme compares that number with the one of its copied rules to learn when they are
 * stale, and then tests events without taking the criteria's locks. The text line of an event is
 * built on demand by CMatchLine and can be shared by many tests.
 */
#include "logger/Criterion.h"

#include <win/shell.h>

#include <atomic>

#include "logger/LogEvent.h"
#include "logger/LoggerProfile.h"
#include "logger/LoggerText.h"

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// See CCriterion::RulesGeneration; starts above the 0 of a scheme that never took its rules.
std::atomic<unsigned long> g_rulesGeneration{1};

// Each row holds the text colour, then the background. A COLORREF is 0x00BBGGRR, so 0x0000FF is
// red and 0xFF0000 is blue.
const COLORREF DefaultHighlightColors[CViewScheme::kHighlights][2] = {
    {0x006400, 0xEDE1FF}, {0xC00000, 0xE6FFFF}, {0x000000, 0xFEFCD3}, {0x000000, 0xDCDCFF},
    {0x000000, 0xFFE1F0}, {0x000000, 0xD5FFD5}, {0xFFFFFF, 0xDEDEBE}, {0x000000, 0xD9E1FF},
    {0xFFFFFF, 0x606060}, {0xFFFFFF, 0x808080}, {0xFFFFFF, 0xC0C0C0}, {0xFFFFFF, 0x0000FF},
    {0xFFFFFF, 0xFF0000}, {0x000000, 0x00FF00}, {0x000000, 0x00FFFF},
};

}  // namespace

// ---- CCriterion ----

CCriterion::CCriterion(const CCriterion& other) { *this = other; }

CCriterion::~CCriterion() = default;

CCriterion::State CCriterion::CaptureLocked() const {
  State st;
  st.name = m_name;
  st.type = m_type;
  st.seq = m_rules.seq.GetText();
  st.lvl = m_rules.lvl.GetText();
  st.txt = m_rules.txt.GetText();
  return st;
}

// The caller holds m_lock and SetRules takes it again, which works because the mutex is recursive.
// Going through SetRules also raises the generation, so copied rules of a scheme become stale.
void CCriterion::ApplyLocked(const State& st) {
  m_name = st.name;
  m_type = st.type;
  SetRules(st.seq.c_str(), st.lvl.c_str(), st.txt.c_str());  // re-parsed
}

CCriterion& CCriterion::operator=(const CCriterion& other) {
  if (this == &other) return *this;
  // The state passes through a local so that the two locks are never held together; otherwise a =
  // b on one thread and b = a on another could deadlock.
  State st;
  {
    Guard source(other.m_lock);
    st = other.CaptureLocked();
  }
  Guard guard(m_lock);
  ApplyLocked(st);
  return *this;
}

// A null argument leaves that rule as it is, while "" clears it, so one rule can be changed alone.
void CCriterion::SetRules(const char* seq, const char* lvl, const char* txt) {
  Guard guard(m_lock);
  CCriterionRules& r = m_rules;
  if (seq) r.seq.SetText(seq);
  if (lvl) r.lvl.SetText(lvl);
  if (txt) r.txt.SetText(txt);
  // A number rule without numeric terms holds for every value, so it counts as absent even when it
  // has a text. Otherwise such a rule alone would make the criterion match every event.
  const bool seqAbsent = r.seq.GetText().empty() || r.seq.NumericTermCount() == 0;
  const bool lvlAbsent = r.lvl.GetText().empty() || r.lvl.NumericTermCount() == 0;
  r.empty = seqAbsent && lvlAbsent && r.txt.GetText().empty();
  // After the change and before the lock goes: whoever reads the new value
  // and then takes this criterion's rules gets the new ones.
  g_rulesGeneration.fetch_add(1, std::memory_order_release);
}

// One number serves all criteria: a change to any of them makes each scheme copy its rules again
// at its next request.
unsigned long CCriterion::RulesGeneration() { return g_rulesGeneration.load(std::memory_order_acquire); }

// The copy carries the parsed terms, so it can be tested without this lock and without parsing
// again.
CCriterionRules CCriterion::CopyRules() const {
  Guard guard(m_lock);
  return m_rules;
}

void CCriterion::GetRules(std::string& seq, std::string& lvl, std::string& txt) const {
  Guard guard(m_lock);
  seq = m_rules.seq.GetText();
  lvl = m_rules.lvl.GetText();
  txt = m_rules.txt.GetText();
}

bool CCriterion::IsEmpty() const {
  Guard guard(m_lock);
  return m_rules.empty;
}

// The generation stays as it is, since names take no part in matching. The profile keys do follow
// the name, so values saved before are not found under the new one.
void CCriterion::SetName(std::string name) {
  Guard guard(m_lock);
  m_name = std::move(name);
}

std::string CCriterion::GetName() const {
  Guard guard(m_lock);
  return m_name;
}

LONG CCriterion::GetType() const {
  Guard guard(m_lock);
  return m_type;
}

// Asks the level rule alone. An empty criterion admits every level here, although Matches refuses
// every event for it.
bool CCriterion::AdmitsLevel(DWORD level) const {
  Guard guard(m_lock);
  return m_rules.lvl.ContainsNumber(level);
}

// Joins text, file name and port name with tabs on the first call and returns the same string
// afterwards. The reference is good only as long as this object lives.
const std::string& CMatchLine::Get() {
  if (!m_built) {
    if (m_event.m_port == nullptr) {
      // An event of another process (most of a busy log): its texts come from the
      // pool straight into the line, without a string of their own each.
      m_line.reserve(128);
      m_event.m_text.AppendText(m_line);
      m_line += '\t';
      const size_t file = m_line.size();
      if (m_event.m_fileName.AppendText(m_line)) {
        const size_t slash = m_line.rfind('\\');
        // The search covers the whole line, so a backslash in the event text must not count. With
        // the text "a\b" and the file "c:\x.cpp", file is 4 and slash is 6: three characters go
        // and "x.cpp" stays.
        if (slash != std::string::npos && slash >= file) m_line.erase(file, slash + 1 - file);
      }
      m_line += '\t';
      m_line += "<No Port>";
    } else {
      m_line = m_event.GetDisplayText();
      m_line += '\t';
      m_line += m_event.GetFileName(false);
      m_line += '\t';
      m_line += m_event.GetPortName();
    }
    // Folded once here, because MatchLoweredText expects a lowered line and several criteria may
    // test the same one.
    for (char& c : m_line) c = logger::FoldChar(c);
    m_built = true;
  }
  return m_line;
}

// Builds a line for this one test; to try several criteria on one event, pass a shared CMatchLine
// to the other overload.
bool CCriterion::Matches(const CLogEvent& event) const {
  CMatchLine line(event);
  return Matches(event, line);
}

bool CCriterionRules::Matches(const CLogEvent& event, CMatchLine& line) const {
  // Without this test an empty criterion would match everything, as each of its rules holds by
  // itself, and the first blank highlight would take every event.
  if (empty) return false;
  if (!seq.ContainsNumber(event.m_sequence)) return false;
  // The number tests come before the text because they are cheap. With levels "1-3", an event of
  // level 5 is refused here and its line is never built.
  if (!lvl.ContainsNumber(event.m_level)) return false;
  if (txt.TermCount() == 0) return true;  // a rule without terms holds for every line
  return txt.MatchLoweredText(line.Get());
}

bool CCriterion::Matches(const CLogEvent& event, CMatchLine& line) const {
  Guard guard(m_lock);
  return m_rules.Matches(event, line);
}

// The scheme "Net" gives "Criteria\Net"; a null or empty name gives plain "Criteria".
std::string CCriterion::ProfileSection(const char* schemeName) {
  std::string section = "Criteria";
  if (schemeName && *schemeName) {
    section += '\\';
    section += schemeName;
  }
  return section;
}

// Criteria of a scheme share one section, so the name keeps their keys apart: "Fore Highlight
// Color 3". Callers hold m_lock, since m_name is read here.
std::string CCriterion::Key(const char* word) const { return std::string(word) + " " + m_name; }

void CCriterion::LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  const std::string section = ProfileSection(schemeName);
  // The default is "", so a rule missing from the profile becomes empty rather than keeping its
  // earlier text.
  std::string seq = profile.GetProfileStringEx(section.c_str(), Key("Seq").c_str(), "", iniPath);
  std::string lvl = profile.GetProfileStringEx(section.c_str(), Key("Lvl").c_str(), "", iniPath);
  std::string txt = profile.GetProfileStringEx(section.c_str(), Key("Txt").c_str(), "", iniPath);
  SetRules(seq.c_str(), lvl.c_str(), txt.c_str());
}

void CCriterion::SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  const std::string section = ProfileSection(schemeName);
  profile.WriteProfileStringEx(section.c_str(), Key("Seq").c_str(), m_rules.seq.GetText().c_str(), iniPath);
  profile.WriteProfileStringEx(section.c_str(), Key("Lvl").c_str(), m_rules.lvl.GetText().c_str(), iniPath);
  profile.WriteProfileStringEx(section.c_str(), Key("Txt").c_str(), m_rules.txt.GetText().c_str(), iniPath);
}

// Rules are compared as texts, not by meaning: "1-3" and "1;2;3" count as different.
bool IsEqualCriterion(const CCriterion& a, const CCriterion& b) {
  if (&a == &b) return true;
  std::string as, al, at, bs, bl, bt;
  a.GetRules(as, al, at);
  b.GetRules(bs, bl, bt);
  return a.GetName() == b.GetName() && a.GetType() == b.GetType() && as == bs && al == bl && at == bt;
}

// ---- CHighlight ----

CHighlight::CHighlight(const CHighlight& other) : CCriterion() { *this = other; }

CHighlight& CHighlight::operator=(const CHighlight& other) {
  if (this == &other) return *this;
  // The base operator is not called, so that the criterion and its colours are read under one lock
  // and set under one lock, never half old and half new.
  State st;
  COLORREF fore, back;
  LONG bold, italics;
  {
    Guard source(other.m_lock);
    st = other.CaptureLocked();
    fore = other.m_fore;
    back = other.m_back;
    bold = other.m_bold;
    italics = other.m_italics;
  }
  Guard guard(m_lock);
  ApplyLocked(st);
  m_fore = fore;
  m_back = back;
  m_bold = bold;
  m_italics = italics;
  return *this;
}

void CHighlight::LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  CCriterion::LoadProfile(profile, schemeName, iniPath);
  const std::string section = ProfileSection(schemeName);
  // The present value is the default, so a missing key keeps the colour that the constructor or an
  // earlier load gave.
  m_fore = static_cast<COLORREF>(
      profile.GetProfileIntEx(section.c_str(), Key("Fore").c_str(), static_cast<int>(m_fore), iniPath));
  m_back = static_cast<COLORREF>(
      profile.GetProfileIntEx(section.c_str(), Key("Back").c_str(), static_cast<int>(m_back), iniPath));
  m_bold = profile.GetProfileIntEx(section.c_str(), Key("Bold").c_str(), m_bold, iniPath);
  m_italics = profile.GetProfileIntEx(section.c_str(), Key("Italics").c_str(), m_italics, iniPath);
}

void CHighlight::SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  CCriterion::SaveProfile(profile, schemeName, iniPath);
  const std::string section = ProfileSection(schemeName);
  profile.WriteProfileIntEx(section.c_str(), Key("Fore").c_str(), static_cast<int>(m_fore), iniPath);
  profile.WriteProfileIntEx(section.c_str(), Key("Back").c_str(), static_cast<int>(m_back), iniPath);
  profile.WriteProfileIntEx(section.c_str(), Key("Bold").c_str(), m_bold, iniPath);
  profile.WriteProfileIntEx(section.c_str(), Key("Italics").c_str(), m_italics, iniPath);
}

bool IsEqualHighlight(const CHighlight& a, const CHighlight& b) {
  return IsEqualCriterion(a, b) && a.m_bold == b.m_bold && a.m_italics == b.m_italics && a.m_fore == b.m_fore &&
         a.m_back == b.m_back;
}

// ---- CTool ----

CTool::CTool(const CTool& other) : CCriterion() { *this = other; }

CTool& CTool::operator=(const CTool& other) {
  if (this == &other) return *this;
  State st;
  std::string cmd, args, folder;
  {
    Guard source(other.m_lock);
    st = other.CaptureLocked();
    cmd = other.m_cmd;
    args = other.m_args;
    folder = other.m_folder;
  }
  Guard guard(m_lock);
  ApplyLocked(st);
  // Set under the same lock as the rules, so Run cannot pick up a new command with old arguments.
  m_cmd = std::move(cmd);
  m_args = std::move(args);
  m_folder = std::move(folder);
  return *this;
}

void CTool::LoadProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  CCriterion::LoadProfile(profile, schemeName, iniPath);
  const std::string section = ProfileSection(schemeName);
  // As with the highlight colours, a missing key keeps the present value.
  m_cmd = profile.GetProfileStringEx(section.c_str(), Key("Cmd").c_str(), m_cmd.c_str(), iniPath);
  m_args = profile.GetProfileStringEx(section.c_str(), Key("Args").c_str(), m_args.c_str(), iniPath);
  m_folder = profile.GetProfileStringEx(section.c_str(), Key("Folder").c_str(), m_folder.c_str(), iniPath);
}

void CTool::SaveProfile(CLoggerProfile& profile, const char* schemeName, const char* iniPath) {
  Guard guard(m_lock);
  CCriterion::SaveProfile(profile, schemeName, iniPath);
  const std::string section = ProfileSection(schemeName);
  profile.WriteProfileStringEx(section.c_str(), Key("Cmd").c_str(), m_cmd.c_str(), iniPath);
  profile.WriteProfileStringEx(section.c_str(), Key("Args").c_str(), m_args.c_str(), iniPath);
  profile.WriteProfileStringEx(section.c_str(), Key("Folder").c_str(), m_folder.c_str(), iniPath);
}

void CTool::Run() const {
  std::string cmd, args, folder;
  {
    // Copied out so that the lock is not held while the shell works, which may take a while.
    Guard guard(m_lock);
    cmd = m_cmd;
    args = m_args;
    folder = m_folder;
  }
  // The shell's open action, as a double click would start it; what it answers
  // is not looked at, and nobody is told when the command does not start.
  ::ShellExecute(nullptr, nullptr, cmd.c_str(), args.empty() ? nullptr : args.c_str(),
                 folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
}

bool IsEqualTool(const CTool& a, const CTool& b) {
  return IsEqualCriterion(a, b) && a.m_cmd == b.m_cmd && a.m_args == b.m_args && a.m_folder == b.m_folder;
}

// ---- CViewScheme ----

bool GetDefaultHighlightColors(int index, COLORREF& fore, COLORREF& back) {
  // A refused index leaves fore and back untouched.
  if (index < 0 || index >= CViewScheme::kHighlights) return false;
  fore = DefaultHighlightColors[index][0];
  back = DefaultHighlightColors[index][1];
  return true;
}

CViewScheme::CViewScheme() {
  for (int i = 0; i < kHighlights; ++i) {
    CHighlight& h = m_highlights[i];
    // The names must be set before any load or save, because the profile keys are made from them.
    // Index 0 becomes "Highlight Color 1".
    h.SetName("Highlight Color " + logger::Decimal(static_cast<long long>(i + 1)));
    GetDefaultHighlightColors(i, h.m_fore, h.m_back);
    h.m_bold = 0;
    h.m_italics = 0;
  }
}

CViewScheme::CViewScheme(const CViewScheme& other) : CViewScheme() { *this = other; }

CViewScheme::~CViewScheme() = default;

// The copied rules in m_rules are left out on purpose of correctness: assigning the members raises
// the generation, so the next call of Rules takes a fresh copy from this scheme's own criteria.
CViewScheme& CViewScheme::operator=(const CViewScheme& other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_viewFilter = other.m_viewFilter;
  m_filterNewLogs = other.m_filterNewLogs;
  m_critical = other.m_critical;
  m_tool1 = other.m_tool1;
  m_tool2 = other.m_tool2;
  for (int i = 0; i < kHighlights; ++i) m_highlights[i] = other.m_highlights[i];
  return *this;
}

CCriterion& CViewScheme::Member(int i) {
  switch (i) {
    case kViewFilter: return m_viewFilter;
    case kFilterNewLogs: return m_filterNewLogs;
    case kCritical: return m_critical;
    case kTool1: return m_tool1;
    case kTool2: return m_tool2;
    // The index is not checked; it must lie below kMembers. CSchemeRules uses the same numbering,
    // so kFirstHighlight + 2 is the third highlight in both.
    default: return m_highlights[i - kFirstHighlight];
  }
}

const CCriterion& CViewScheme::Member(int i) const { return const_cast<CViewScheme*>(this)->Member(i); }

void CViewScheme::Load(CLoggerProfile& profile, const char* name, const char* iniPath) {
  m_name = name ? name : "";
  for (int i = 0; i < kMembers; ++i) Member(i).LoadProfile(profile, m_name.c_str(), iniPath);
}

// Writes under the given name and leaves m_name alone, so saving under another name does not
// rename the scheme.
void CViewScheme::Save(CLoggerProfile& profile, const char* name, const char* iniPath) {
  for (int i = 0; i < kMembers; ++i) Member(i).SaveProfile(profile, name, iniPath);
}

const CHighlight* CViewScheme::FindHighlight(const CLogEvent& event) const {
  CMatchLine line(event);
  return FindHighlight(event, line);
}

const CHighlight* CViewScheme::FindHighlight(const CLogEvent& event, CMatchLine& line) const {
  return FindHighlight(*Rules(), event, line);
}

const CHighlight* CViewScheme::FindHighlight(const CSchemeRules& rules, const CLogEvent& event,
                                             CMatchLine& line) const {
  // The lowest index wins: when the second and the fifth highlight both match, the second is
  // returned. The test uses the copied rules, but the pointer leads into this scheme, so it shows
  // current colours and must not outlive the scheme.
  for (int i = 0; i < kHighlights; ++i)
    if (rules.Member(kFirstHighlight + i).Matches(event, line)) return &m_highlights[i];
  return nullptr;
}

// Callers share one unchanging copy and may keep it while a newer one replaces it here. The
// copying takes each criterion's lock inside m_rulesLock, so calling this with a criterion's lock
// held would reverse the order and risk a deadlock.
std::shared_ptr<const CSchemeRules> CViewScheme::Rules() const {
  std::lock_guard<std::mutex> guard(m_rulesLock);
  // The generation is read before the copy is taken: a change that comes
  // during the copy leaves it stale by one, and the next call takes it again.
  const unsigned long generation = CCriterion::RulesGeneration();
  if (!m_rules || m_rulesGeneration != generation) {
    m_rules = std::make_shared<const CSchemeRules>(*this);
    m_rulesGeneration = generation;
  }
  return m_rules;
}

CSchemeRules::CSchemeRules(const CViewScheme& scheme) {
  // Each criterion is locked in turn, not all together. A change in between can give a mixed set,
  // but it also raises the generation, so the next call of Rules replaces it.
  for (int i = 0; i < CViewScheme::kMembers; ++i) m_members[i] = scheme.Member(i).CopyRules();
}

// The name counts too: schemes with the same criteria under different names are not equal.
bool CViewScheme::IsEqual(const CViewScheme& a, const CViewScheme& b) {
  if (a.m_name != b.m_name) return false;
  if (!IsEqualCriterion(a.m_viewFilter, b.m_viewFilter) || !IsEqualCriterion(a.m_filterNewLogs, b.m_filterNewLogs) ||
      !IsEqualCriterion(a.m_critical, b.m_critical) || !IsEqualTool(a.m_tool1, b.m_tool1) ||
      !IsEqualTool(a.m_tool2, b.m_tool2))
    return false;
  for (int i = 0; i < kHighlights; ++i)
    if (!IsEqualHighlight(a.m_highlights[i], b.m_highlights[i])) return false;
  return true;
}
