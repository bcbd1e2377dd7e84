#include "logger/RangeList.h"

#include "logger/LoggerText.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool StartsNumeric(std::string_view s) { return s.empty() || (s[0] >= '0' && s[0] <= '9'); }

// Whether `word` occurs in `line`. Lines are short and words shorter, and most
// words are tested against every event: candidates are the places where both
// the first and the last byte of the word fit, sixteen places at a time, and
// only those are compared whole.
bool Contains(std::string_view line, std::string_view word) {
  const size_t m = word.size(), n = line.size();
  if (m == 0) return true;
  if (m > n) return false;
  const char* p = line.data();
  const char* w = word.data();
  const size_t middle = m > 2 ? m - 2 : 0;
  size_t i = 0;
#if defined(__SSE2__)
  const size_t places = n - m + 1;  // where the word may start
  if (places >= 16) {
    const __m128i first = _mm_set1_epi8(w[0]);
    const __m128i last = _mm_set1_epi8(w[m - 1]);
    // The places from `at` on, sixteen of them, less those below `from`. Both
    // loads stay inside the line: at + 16 <= places.
    auto block = [&](size_t at, size_t from) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
      unsigned mask =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
      mask &= ~((1u << (from - at)) - 1);
      while (mask) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
        if (std::memcmp(p + at + bit + 1, w + 1, middle) == 0) return true;
        mask &= mask - 1;
      }
      return false;
    };
    for (; i + 16 <= places; i += 16)
      if (block(i, i)) return true;
    // The rest in one block that ends at the last place.
    return i < places && block(places - 16, i);
  }
#endif
  for (; i + m <= n; ++i)
    if (p[i] == w[0] && p[i + m - 1] == w[m - 1] && std::memcmp(p + i + 1, w + 1, middle) == 0) return true;
  return false;
}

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
      h = Contains(lowered, m_lowTexts[i]);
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
