// Range lists: the rule grammar of criteria, against numbers and lines of text.
#include <gtest/gtest.h>

#include "logger/RangeList.h"

namespace {

struct NumberCase {
  const char* rule;
  DWORD value;
  bool expected;
};

class RangeListNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(RangeListNumbers, ContainsNumber) {
  const NumberCase& c = GetParam();
  CRangeList rule(c.rule);
  EXPECT_EQ(rule.ContainsNumber(c.value), c.expected) << "rule \"" << c.rule << "\" value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RangeListNumbers,
    ::testing::Values(
        // No terms: every number passes.
        NumberCase{"", 0, true}, NumberCase{"", 0xFFFFFFFFu, true}, NumberCase{";|;", 7, true},
        // Both separators join alternatives for numbers.
        NumberCase{"1-3;7", 1, true}, NumberCase{"1-3;7", 3, true}, NumberCase{"1-3;7", 4, false},
        NumberCase{"1-3;7", 7, true}, NumberCase{"1-3|7", 7, true}, NumberCase{"1-3|7", 0, false},
        // Negations.
        NumberCase{"~5", 5, false}, NumberCase{"~5", 6, true}, NumberCase{"~1;~2", 1, true},
        NumberCase{"~1;~2", 2, true}, NumberCase{"~", 0, false}, NumberCase{"~", 1, true},
        NumberCase{"~1-", 0, true}, NumberCase{"~1-", 1, false}, NumberCase{"~1-", 0xFFFFFFFFu, false},
        // Open ranges.
        NumberCase{"5-", 4, false}, NumberCase{"5-", 5, true}, NumberCase{"5-", 0xFFFFFFFFu, true},
        NumberCase{"-5", 0, true}, NumberCase{"-5", 5, true}, NumberCase{"-5", 6, false},
        // Leading digits count; trailing letters are ignored.
        NumberCase{"12abc", 12, true}, NumberCase{"12abc", 13, false},
        // Not numeric: every value passes (the rule counts as absent).
        NumberCase{"1 - 5", 99, true}, NumberCase{"abc", 3, true}, NumberCase{"1;x", 2, true},
        // Digits beyond 32 bits saturate.
        NumberCase{"99999999999", 0xFFFFFFFFu, true}, NumberCase{"99999999999", 5, false}));

struct TextCase {
  const char* rule;
  const char* line;
  bool expected;
};

class RangeListTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(RangeListTexts, MatchText) {
  const TextCase& c = GetParam();
  CRangeList rule(c.rule);
  EXPECT_EQ(rule.MatchText(c.line), c.expected) << "rule \"" << c.rule << "\" line \"" << c.line << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RangeListTexts,
    ::testing::Values(
        TextCase{"", "anything", true}, TextCase{";;", "anything", true},
        // Case folding both ways.
        TextCase{"error", "an ERROR here", true}, TextCase{"ERROR", "an error here", true},
        TextCase{"error", "fine", false},
        // ';' is And, '|' adds an alternative to the whole conjunction.
        TextCase{"a;b|c", "c", true}, TextCase{"a;b|c", "ab", true}, TextCase{"a;b|c", "a", false},
        TextCase{"a|b;c", "b", true}, TextCase{"a|b;c", "ac", true}, TextCase{"a|b;c", "a", false},
        TextCase{"a|b;c", "c", false}, TextCase{"|x", "x", true}, TextCase{"|x", "y", false},
        // Negation.
        TextCase{"error;~timeout", "error", true}, TextCase{"error;~timeout", "error timeout", false},
        TextCase{"~", "anything", false}, TextCase{"~", "", false},
        // Spaces are ordinary characters.
        TextCase{" a", "ba", false}, TextCase{" a", "b a", true},
        // A range with a high text is a lexical range over the whole line ("1 " to " 5" is empty).
        TextCase{"b-d", "c", true}, TextCase{"b-d", "d", true}, TextCase{"b-d", "da", false},
        TextCase{"b-d", "a", false}, TextCase{"1 - 5", "1 x", false},
        // A range without a high text is a substring.
        TextCase{"5-", "x5y", true}, TextCase{"5-", "x6y", false},
        // Texts that are not ASCII pass through untouched.
        TextCase{"\xC3\xA9t\xC3\xA9", "L'\xC3\xA9t\xC3\xA9", true}));

// Words are found wherever they lie in lines of every length: at the start,
// at the end, across each 16-byte stretch, and not past the line's end.
TEST(RangeList, WordsAreFoundAtEveryPlaceOfLinesOfEveryLength) {
  for (const std::string word : {"q", "qz", "qzq", "timeout", "amuchlongerwordthansixteen"}) {
    const CRangeList rule(word);
    for (size_t n = 0; n <= 70; ++n) {
      const std::string filler(n, 'z');
      EXPECT_FALSE(rule.MatchLoweredText(filler)) << word << " in " << n << " bytes";
      for (size_t at = 0; at + word.size() <= n; ++at) {
        std::string line = filler;
        line.replace(at, word.size(), word);
        ASSERT_TRUE(rule.MatchLoweredText(line)) << word << " at " << at << " of " << n;
        // Only the first and the last byte in place is no match.
        if (word.size() >= 3) {
          std::string near = line;
          near[at + word.size() / 2] = 'y';
          ASSERT_FALSE(rule.MatchLoweredText(near)) << word << " broken at " << at << " of " << n;
        }
      }
      // The word cut by the line's end.
      if (word.size() > 1 && n >= word.size() - 1) {
        std::string cut = filler;
        cut.replace(n - (word.size() - 1), word.size() - 1, word.substr(0, word.size() - 1));
        ASSERT_FALSE(rule.MatchLoweredText(cut)) << word << " cut in " << n;
      }
    }
  }
}

TEST(RangeList, ParsesAndKeepsTheTypedText) {
  CRangeList rule;
  rule.SetText("1-3;7");
  EXPECT_EQ(rule.GetText(), "1-3;7");
  EXPECT_TRUE(rule.IsNumeric());
  EXPECT_EQ(rule.TermCount(), 2u);
  EXPECT_EQ(rule.NumericTermCount(), 2u);

  rule.SetText("1 - 5");
  EXPECT_FALSE(rule.IsNumeric());
  EXPECT_EQ(rule.TermCount(), 1u);
  EXPECT_EQ(rule.NumericTermCount(), 0u);

  rule.SetText("|;|");
  EXPECT_EQ(rule.TermCount(), 0u);
  EXPECT_TRUE(rule.IsNumeric());
}

}  // namespace
