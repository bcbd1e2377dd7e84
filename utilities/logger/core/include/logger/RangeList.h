// CRangeList: one rule of a criterion ("1-3;7", "error|~timeout"), parsed once and
// tested many times against numbers (sequence, level) or a line of text.
#pragma once

#include <win/types.h>

#include <string>
#include <string_view>
#include <vector>

class CRangeList {
 public:
  CRangeList() = default;
  explicit CRangeList(std::string_view text) { SetText(text); }

  // Replaces the rule and parses it into terms.
  void SetText(std::string_view text);
  const std::string& GetText() const { return m_text; }

  // Seq and Lvl rules: a rule without numeric terms holds for every value.
  bool ContainsNumber(DWORD value) const;
  // Txt rule: ';' joins terms into one conjunction, '|' adds an alternative.
  bool MatchText(std::string_view line) const;
  // The same for a line that is lower-cased already.
  bool MatchLoweredText(std::string_view loweredLine) const;

  bool IsNumeric() const { return m_numeric; }
  size_t TermCount() const { return m_lowTexts.size(); }
  // Terms that take part in the number test (none when the rule is not numeric).
  size_t NumericTermCount() const { return m_lowNumbers.size(); }

 private:
  std::string m_text;
  bool m_numeric = true;
  std::vector<BYTE> m_not;
  std::vector<BYTE> m_or;
  std::vector<std::string> m_lowTexts;
  std::vector<std::string> m_highTexts;
  std::vector<DWORD> m_lowNumbers;
  std::vector<DWORD> m_highNumbers;
};
