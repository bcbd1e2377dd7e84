// The pieces of the language that stand alone: the scan-pattern matcher, the
// variable tables and the prompt's parsing.
#include <gtest/gtest.h>

#include "script/ScriptCommandTable.h"
#include "script/ScriptPrompt.h"
#include "script/VariableTable.h"

namespace {

using namespace dravelx;

// The count returned is the number of captures filled, and matching stops at the first part that
// fails. "?%[^= ]=%[^ ]" on "?Name" captures "Name", finds no '=' and returns 1. On "?=5" the
// first set has no character to take, so the result is 0 and nothing is captured.
TEST(ScanPattern, MatchesLikeScanfWithUnboundedCaptures) {
  struct Case {
    const char* pattern;
    std::string text;
    int count;
    std::vector<std::string> caps;
  } cases[] = {
      {"$%[0-9a-fA-F]", "$1AZ", 1, {"1A"}},
      {"$%[0-9a-fA-F]", "$", 0, {}},
      {"0x%[0-9a-fA-F]", "0x00ff", 1, {"00ff"}},
      {"%[0-9]", "12ab", 1, {"12"}},
      {"%%%[0-9]", "%12", 1, {"12"}},
      {"%%%[0-9]", "%x", 0, {}},
      {"\"%[^\"]", "\"a b\"", 1, {"a b"}},
      {"\"%[^\"]", "\"\"", 0, {}},
      {"?%[^= ]=%[^ ]", "?Count=5", 2, {"Count", "5"}},
      {"?%[^= ]=%[^ ]", "?Name", 1, {"Name"}},
      {"?%[^= ]=%[^ ]", "?=5", 0, {}},
      {"?=%[^ ]", "?=5", 1, {"5"}},
      {"&%[^ \t\r\n]", "&len", 1, {"len"}},
      {"%[0-9]", std::string(5000, '7'), 1, {std::string(5000, '7')}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> caps;
    EXPECT_EQ(ScanPattern(c.pattern, c.text, &caps), c.count) << c.pattern << " on " << c.text;
    EXPECT_EQ(caps, c.caps) << c.pattern << " on " << c.text;
  }
}

TEST(VariableTable, NamesFoldCaseAndKeepTheirFirstSpelling) {
  CVariableTable t;
  t.SetText("Count", "a");
  // Writing under another case replaces the value "a" with "bc" but leaves the stored spelling as
  // "Count".
  t.SetText("COUNT", "bc");
  EXPECT_EQ(t.StoredName("count"), "Count");
  EXPECT_EQ(t.GetText("count"), "bc");
  // Reading a missing name creates it, empty.
  EXPECT_FALSE(t.Exists("fresh"));
  EXPECT_EQ(t.GetText("fresh"), "");
  EXPECT_TRUE(t.Exists("fresh"));
  t.Delete("nothing");  // deleting a missing name does nothing
  t.Delete("FRESH");
  EXPECT_FALSE(t.Exists("fresh"));
  CDataBuffer out(256);
  // GetValue reports a missing name through its result, where GetText would give an empty text.
  EXPECT_FALSE(t.GetValue("fresh", &out));
}

TEST(VariableTable, ValuesKeepTheirLabels) {
  CVariableTable t;
  CDataBuffer v(256);
  BYTE b[] = {1, 0xEE, 3};
  v.Append(b, 3);
  v.AddLabel(1, 1, "n");
  t.SetValue("p", v);
  CDataBuffer out(256);
  ASSERT_TRUE(t.GetValue("p", &out));
  // This must be an ASSERT: the next line indexes the first label, which an empty list does not
  // have.
  ASSERT_EQ(out.GetLabels().size(), 1u);
  EXPECT_EQ(out.GetLabels()[0].name, "n");
}

TEST(PromptParsing, LabelAndDefaultFromTokenOrArguments) {
  std::string longLabel(300, 'L'), longDefault(300, '7');
  struct Case {
    std::string token;
    // With no arguments the token itself is split at '='. Otherwise word1 gives the default,
    // quotes included, and text2 the label, so "Get" with "7" and "Speed" yields label "Speed",
    // default "7".
    int args;
    std::string word1, text2;
    std::string label, def;
  } cases[] = {
      {"?Count=5", 0, "", "", "Count", "5"},
      {"?Name", 0, "", "", "Name", ""},
      {"?=$0A", 0, "", "", "", "$0A"},
      {"?", 0, "", "", "", ""},
      {"Get", 2, "7", "Speed", "Speed", "7"},
      {"?", 1, "\"ab\"", "", "", "\"ab\""},
      // Labels and defaults of any length stay whole.
      {"?" + longLabel + "=" + longDefault, 0, "", "", longLabel, longDefault},
  };
  for (const Case& c : cases) {
    PromptSpec s = ParsePromptStatement(c.token, c.args, c.word1, c.text2);
    EXPECT_EQ(s.strLabel, c.label) << c.token;
    EXPECT_EQ(s.strDefault, c.def) << c.token;
  }
}

// The '&' goes before the first non-blank character unless a single '&' is already present; a
// doubled "&&" does not count as one. A colon is added only if missing, and an empty label stays
// empty.
TEST(PromptParsing, LabelGetsAccessKeyAndColon) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Count", "&Count:"},
      {"Speed:", "&Speed:"},
      {"&Rate", "&Rate:"},
      {"Ra&te", "Ra&te:"},
      {"A&&B", "&A&&B:"},
      {"  12 bytes", "  &12 bytes:"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPromptLabel(c.in), c.out) << c.in;
}

}  // namespace
