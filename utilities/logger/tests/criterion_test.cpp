// Criteria, highlights, tools and view schemes: matching, equality, copying and the
// profile form.
#include <gtest/gtest.h>

#include <win/shelltest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestProfileStore.h"
#include "logger/AddInPortBase.h"
#include "logger/Criterion.h"
#include "logger/LogEvent.h"

namespace {

// The port is left as constructed, which the "<no port>" case relies on. Tests that build events
// here empty CStringPool when they finish.
CLogEvent Event(DWORD seq, BYTE level, const char* text, const char* file = "") {
  CLogEvent e;
  e.m_sequence = seq;
  e.m_level = level;
  e.m_text.Assign(text);
  e.m_fileName.Assign(file);
  return e;
}

// The first three fields are the sequence, level and text rules in the order SetRules takes them;
// the next three describe the event they are tried on.
struct MatchCase {
  const char* seq;
  const char* lvl;
  const char* txt;
  DWORD eventSeq;
  BYTE eventLevel;
  const char* eventText;
  bool expected;
};

// Rules that are set must hold together: for "5-", "1-3", "boot", event 7 at level 2 passes, while
// the same event at level 4 fails on the level alone. Within a rule, "2;4" lists choices and
// "warn|err" finds either term without regard to case, so "ERROR 5" matches.
TEST(Criterion, MatchesAllThreeRules) {
  const MatchCase cases[] = {
      {"", "", "", 1, 1, "x", false},              // empty: matches nothing
      {"abc", "", "", 1, 1, "x", false},           // letters only: not numeric, still empty
      {"", "", ";", 1, 1, "x", true},              // a text rule without terms holds for all
      {"1-10", "", "", 5, 1, "x", true},
      {"1-10", "", "", 11, 1, "x", false},
      {"", "2;4", "", 1, 4, "x", true},
      {"", "2;4", "", 1, 3, "x", false},
      {"", "~1-", "", 1, 3, "x", false},
      {"", "", "warn|err", 1, 1, "ERROR 5", true},
      {"", "", "warn|err", 1, 1, "fine", false},
      {"5-", "1-3", "boot", 7, 2, "Booting", true},
      {"5-", "1-3", "boot", 7, 4, "Booting", false},
      {"", "", "a.c", 1, 1, "x", true},            // the file name is part of the line
      {"", "", "<no port>", 1, 1, "x", true},      // and so is the port name
      {"", "", "\t", 1, 1, "x", true},
  };
  for (const MatchCase& c : cases) {
    CCriterion crit("Critical");
    crit.SetRules(c.seq, c.lvl, c.txt);
    // The fixed path supplies the "a.c" that one case looks for, since its event text is only "x".
    CLogEvent e = Event(c.eventSeq, c.eventLevel, c.eventText, "C:\\src\\a.c");
    EXPECT_EQ(crit.Matches(e), c.expected) << c.seq << " / " << c.lvl << " / " << c.txt;
  }
  CStringPool::Instance().Clear();
}

// The event text "nothing here" cannot supply "monitor", so the match has to come through the
// event's port. The sequence and level rules stay empty and do not stand in the way.
TEST(Criterion, PortNameTextMatches) {
  CAddInPortBase port;
  port.m_displayName = "Bus Monitor";
  CLogEvent e = Event(1, 1, "nothing here");
  // The event points to the port, which is declared first and so outlives it.
  e.m_port = &port;
  CCriterion crit;
  crit.SetRules(nullptr, nullptr, "monitor 1");
  EXPECT_TRUE(crit.Matches(e));
  CStringPool::Instance().Clear();
}

// A null argument leaves that rule alone, so "1-5", "2", "x" followed by null, "3", null gives
// "1-5", "3", "x". An empty string, by contrast, clears a rule.
TEST(Criterion, SetRulesKeepsNullRulesAndCopiesReparse) {
  CCriterion a("View Filter");
  a.SetRules("1-5", "2", "x");
  a.SetRules(nullptr, "3", nullptr);
  std::string s, l, t;
  a.GetRules(s, l, t);
  EXPECT_EQ(s, "1-5");
  EXPECT_EQ(l, "3");
  EXPECT_EQ(t, "x");

  CCriterion b;
  b = a;
  EXPECT_TRUE(IsEqualCriterion(a, b));
  EXPECT_EQ(b.GetName(), "View Filter");
  b = b;  // self-assignment changes nothing
  EXPECT_TRUE(IsEqualCriterion(a, b));
  // Matching ignores case but equality does not, so two criteria that accept the same events can
  // still compare as different.
  b.SetRules(nullptr, nullptr, "X");
  EXPECT_FALSE(IsEqualCriterion(a, b));  // rule texts compare with case
}

// Both objects of a pair get the same name, so the one field changed before each comparison is
// what decides it.
TEST(Criterion, EqualityOfHighlightsAndTools) {
  CHighlight h1("Highlight Color 1"), h2("Highlight Color 1");
  EXPECT_TRUE(IsEqualHighlight(h1, h2));
  h2.m_bold = 1;
  EXPECT_FALSE(IsEqualHighlight(h1, h2));
  h1 = h2;
  EXPECT_TRUE(IsEqualHighlight(h1, h2));
  EXPECT_EQ(h1.GetType(), CCriterion::TYPE_HIGHLIGHT);

  CTool t1("Tool 1"), t2("Tool 1");
  t2.m_cmd = "notepad";
  EXPECT_FALSE(IsEqualTool(t1, t2));
  t1 = t2;
  EXPECT_TRUE(IsEqualTool(t1, t2));
  t2.m_cmd = "Notepad";
  EXPECT_FALSE(IsEqualTool(t1, t2));
  EXPECT_EQ(t1.GetType(), CCriterion::TYPE_TOOL);
}

// A tool opens its command with the shell: the program with its parameters
// split as a command line, in its folder. A command that is not there starts
// nothing and says nothing.
TEST(Criterion, ToolOpensItsCommandWithTheShell) {
  nv::test::RecordShellLaunches(true);
  // Drops launches recorded earlier, so that the count below covers only this test.
  nv::test::TakeShellLaunches();
  CTool tool("Tool 1");
  tool.m_cmd = "/bin/echo";
  tool.m_args = "-n \"two words\"";
  tool.m_folder = "/";
  tool.Run();
  tool.m_cmd = "/no/such/program";
  tool.Run();
  tool.m_cmd = "/bin/true";
  tool.m_args.clear();
  tool.m_folder.clear();
  tool.Run();
  const std::vector<nv::test::ShellLaunch> started = nv::test::TakeShellLaunches();
  nv::test::RecordShellLaunches(false);
  // Three runs give two launches because the missing program records none; entry 1 is therefore
  // the third run. The assertion stops the test before the indexing below could go out of range.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].argv, (std::vector<std::string>{"/bin/echo", "-n", "two words"}));
  EXPECT_EQ(started[0].directory, "/");
  EXPECT_EQ(started[1].argv, std::vector<std::string>{"/bin/true"});
}

// Members 0 to 4 are the single criteria and 5 to 19 the highlights, so Member(5 + n) carries the
// number n + 1. Colours are COLORREF values with red in the lowest byte: 0x0000FF is red and
// 0x00FFFF yellow.
TEST(ViewScheme, MembersNamesAndDefaultColours) {
  CViewScheme s;
  const char* names[] = {"View Filter", "Filter New Logs", "Critical", "Tool 1", "Tool 2"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Member(i).GetName(), names[i]);
  EXPECT_EQ(s.Member(5).GetName(), "Highlight Color 1");
  EXPECT_EQ(s.Member(19).GetName(), "Highlight Color 15");
  EXPECT_EQ(s.m_highlights[0].m_fore, 0x006400u);
  EXPECT_EQ(s.m_highlights[0].m_back, 0xEDE1FFu);
  EXPECT_EQ(s.m_highlights[14].m_back, 0x00FFFFu);
  COLORREF fore, back;
  EXPECT_TRUE(GetDefaultHighlightColors(11, fore, back));
  EXPECT_EQ(fore, 0xFFFFFFu);
  EXPECT_EQ(back, 0x0000FFu);
  // Valid indexes run from 0 to 14, one for each highlight.
  EXPECT_FALSE(GetDefaultHighlightColors(15, fore, back));
  EXPECT_FALSE(GetDefaultHighlightColors(-1, fore, back));
}

// "booting" contains both "boot" and "oo". Index 4 gets its rule first, yet index 2 wins, so
// position decides and not the order of setting.
TEST(ViewScheme, LowestMatchingHighlightWins) {
  CViewScheme s;
  s.m_highlights[4].SetRules(nullptr, nullptr, "boot");
  s.m_highlights[2].SetRules(nullptr, nullptr, "oo");
  CLogEvent e = Event(1, 1, "booting");
  EXPECT_EQ(s.FindHighlight(e), &s.m_highlights[2]);
  CLogEvent none = Event(1, 1, "quiet");
  EXPECT_EQ(s.FindHighlight(none), nullptr);
  CStringPool::Instance().Clear();
}

// A scheme's rules are taken once and kept; any change to a member, or a
// whole scheme copied over it, shows in the next test of an event.
TEST(ViewScheme, RulesFollowEveryChangeOfTheMembers) {
  CViewScheme s;
  CLogEvent e = Event(1, 3, "link up");
  s.m_highlights[6].SetRules(nullptr, nullptr, "link");
  EXPECT_EQ(s.FindHighlight(e), &s.m_highlights[6]);
  // Holding the shared pointer keeps this copy alive after the scheme moves on to new rules.
  const std::shared_ptr<const CSchemeRules> before = s.Rules();
  EXPECT_EQ(s.Rules(), before);  // nothing changed: the same copy

  s.m_highlights[1].SetRules(nullptr, "3", nullptr);
  EXPECT_EQ(s.FindHighlight(e), &s.m_highlights[1]);
  EXPECT_NE(s.Rules(), before);
  // The copy taken before keeps the rules it had.
  CMatchLine line(e);
  // The old rules choose index 6, as index 1 had no rule when they were taken, but the result
  // still points into the live scheme.
  EXPECT_EQ(s.FindHighlight(*before, e, line), &s.m_highlights[6]);

  CViewScheme other;
  other.m_highlights[9].SetRules(nullptr, nullptr, "up");
  // The copy also replaces highlights 1 and 6 with empty ones, leaving index 9 as the only match.
  s = other;
  EXPECT_EQ(s.FindHighlight(e), &s.m_highlights[9]);
  // An empty string clears the rule, and a highlight without rules matches nothing.
  s.m_highlights[9].SetRules(nullptr, nullptr, "");
  EXPECT_EQ(s.FindHighlight(e), nullptr);
  CStringPool::Instance().Clear();
}

TEST(ViewScheme, EqualityIsCaseSensitive) {
  CViewScheme a, b;
  a.m_critical.SetRules(nullptr, nullptr, "err");
  b = a;
  EXPECT_TRUE(CViewScheme::IsEqual(a, b));
  b.m_critical.SetRules(nullptr, nullptr, "ERR");
  EXPECT_FALSE(CViewScheme::IsEqual(a, b));
  // Copying again before each change leaves a single difference for the next comparison.
  b = a;
  b.m_name = "Other";
  EXPECT_FALSE(CViewScheme::IsEqual(a, b));
  b = a;
  b.m_highlights[7].m_italics = 1;
  EXPECT_FALSE(CViewScheme::IsEqual(a, b));
}

TEST(ViewScheme, ProfileKeyNamesAndSections) {
  TestProfileStore store;
  CLoggerProfile profile(&store);
  CViewScheme s;
  s.m_viewFilter.SetRules("1-", "2", "boot");
  s.m_highlights[2].m_back = 0x123456;
  s.m_highlights[2].m_bold = 1;
  s.m_tool2.m_cmd = "cmd.exe";
  s.Save(profile, "Modem", nullptr);

  EXPECT_EQ(*store.Find("Criteria\\Modem", "Seq View Filter"), "1-");
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Lvl View Filter"), "2");
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Txt View Filter"), "boot");
  // Index 2 is saved under the number 3, and the colour is written as decimal text.
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Back Highlight Color 3"), std::to_string(0x123456));
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Bold Highlight Color 3"), "1");
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Cmd Tool 2"), "cmd.exe");
  EXPECT_EQ(*store.Find("Criteria\\Modem", "Folder Tool 1"), "");
  // 20 members with three rules, 15 highlights with four more values and two tools with three make
  // 126. The count comes before the second save, which adds keys in another section.
  EXPECT_EQ(store.values.size(), 20u * 3 + 15 * 4 + 2 * 3);

  // Without a scheme name the section is "Criteria".
  s.Save(profile, nullptr, nullptr);
  EXPECT_NE(store.Find("Criteria", "Seq View Filter"), nullptr);

  CViewScheme loaded;
  loaded.Load(profile, "Modem", nullptr);
  EXPECT_EQ(loaded.m_name, "Modem");
  // Load sets the name from its argument and equality compares names, so both are cleared to
  // compare the rest.
  loaded.m_name.clear();
  s.m_name.clear();
  EXPECT_TRUE(CViewScheme::IsEqual(loaded, s));
}

TEST(ViewScheme, LoadingFromASectionWithoutKeys) {
  // Rules are cleared; colours and tool commands keep their values.
  TestProfileStore store;
  CLoggerProfile profile(&store);
  CViewScheme s;
  s.m_critical.SetRules("1", "1", "x");
  // This differs from the default 0x006400, so a reset to the default would show as well.
  s.m_highlights[0].m_fore = 0xABCDEF;
  s.m_tool1.m_cmd = "keep";
  s.Load(profile, "Missing", nullptr);
  EXPECT_TRUE(s.m_critical.IsEmpty());
  EXPECT_EQ(s.m_highlights[0].m_fore, 0xABCDEFu);
  EXPECT_EQ(s.m_tool1.m_cmd, "keep");
}

}  // namespace
