#include "logger/RangeList.h"

#include "logger/LoggerText.h"

namespace {

bool StartsNumeric(std::string_view s) { return s.empty() || (s[0] >= '0' && s[0] <= '9'); }

}  // namespace

void CRangeList::SetText(std::string_view text) {
  m_text.assign(text);
  m_numeric = true;
  m_not.clear();
  m_or.clear();
  m_lowTexts.clear();
  m_highTexts.clear();
  m_lowNumbers.clear();
  m_highNumbers.clear();

  bool pendingOr = false;
  std::string_view rest = m_text;
  while (!rest.empty()) {
    const bool termOr = pendingOr;
    std::string_view term;
    size_t sep = rest.find_first_of("|;");
    if (sep != std::string_view::npos) {
      term = rest.substr(0, sep);
      pendingOr = rest[sep] == '|';
      rest.remove_prefix(sep + 1);
    } else {
      term = rest;
      rest = {};
    }
    if (term.empty()) continue;  // the separator's or flag passes on to the next term

    std::string lowered = logger::ToLower(term);
    std::string_view t = lowered;
    bool negated = false;
    if (t[0] == '~') {
      negated = true;
      t.remove_prefix(1);
    }
    std::string_view low = t, high;
    bool hasDash = false;
    size_t dash = t.find('-');
    if (dash != std::string_view::npos) {
      hasDash = true;
      low = t.substr(0, dash);
      high = t.substr(dash + 1);
    }

    if (m_numeric) {
      if (StartsNumeric(low) && StartsNumeric(high)) {
        DWORD lowNumber = logger::LeadingDigits(low);
        DWORD highNumber = !hasDash ? lowNumber : high.empty() ? 0xFFFFFFFFu : logger::LeadingDigits(high);
        m_lowNumbers.push_back(lowNumber);
        m_highNumbers.push_back(highNumber);
      } else {
        m_numeric = false;
      }
    }
    m_not.push_back(negated ? 1 : 0);
    m_or.push_back(termOr ? 1 : 0);
    m_lowTexts.emplace_back(low);
    m_highTexts.emplace_back(high);
  }
  if (!m_numeric) {
    m_lowNumbers.clear();
    m_highNumbers.clear();
  }
}

bool CRangeList::ContainsNumber(DWORD value) const {
  if (m_lowNumbers.empty()) return true;
  for (size_t i = 0; i < m_lowNumbers.size(); ++i) {
    bool hit = m_lowNumbers[i] <= value && value <= m_highNumbers[i];
    if (m_not[i]) hit = !hit;
    if (hit) return true;
  }
  return false;
}

bool CRangeList::MatchText(std::string_view line) const {
  if (m_lowTexts.empty()) return true;
  return MatchLoweredText(logger::ToLower(line));
}

bool CRangeList::MatchLoweredText(std::string_view lowered) const {
  if (m_lowTexts.empty()) return true;
  auto hit = [&](size_t i) {
    bool h;
    if (m_highTexts[i].empty())
      h = lowered.find(m_lowTexts[i]) != std::string_view::npos;
    else
      h = lowered.compare(m_lowTexts[i]) >= 0 && lowered.compare(m_highTexts[i]) <= 0;
    return m_not[i] ? !h : h;
  };
  bool anyAnd = false;
  for (size_t i = 0; i < m_lowTexts.size(); ++i) {
    if (m_or[i]) {
      if (hit(i)) return true;
    } else {
      anyAnd = true;
    }
  }
  if (!anyAnd) return false;
  for (size_t i = 0; i < m_lowTexts.size(); ++i)
    if (!m_or[i] && !hit(i)) return false;
  return true;
}
