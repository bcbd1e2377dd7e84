// The scheme list: adding, replacing, switching back and forth, persistence in the
// profile, and the level trace flags.
#include <gtest/gtest.h>

#include <memory>

#include "TestProfileStore.h"
#include "logger/ViewSchemes.h"

namespace {

class SchemeListTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the profile takes the store's
  // address and the list takes the profile, so they must not be rearranged.
  TestProfileStore store;
  CLoggerProfile profile{&store};
  CViewSchemeList list{profile};
  int refreshes = 0;
  bool lastRebuild = false;

  void SetUp() override {
    list.m_onSchemeChanged = [this](bool rebuild) {
      ++refreshes;
      lastRebuild = rebuild;
    };
  }

  // Sets only the third rule, the one GetRules returns in t, so that one short text tells the
  // schemes apart. The caller passes ownership on to AddScheme.
  std::unique_ptr<CViewScheme> Scheme(const char* txt) {
    auto s = std::make_unique<CViewScheme>();
    s->m_viewFilter.SetRules(nullptr, nullptr, txt);
    return s;
  }
};

TEST_F(SchemeListTest, AddingANameInOtherCaseReplacesTheListedScheme) {
  EXPECT_EQ(list.AddScheme("View", Scheme("a")), 0);
  EXPECT_EQ(list.AddScheme("Other", Scheme("b")), 1);
  // The replacement keeps position 0, so indexes already given out for other schemes stay valid
  // and the count remains 2.
  EXPECT_EQ(list.AddScheme("view", Scheme("c")), 0);
  EXPECT_EQ(list.GetSchemeCount(), 2);
  std::string s, l, t;
  list.FindScheme("VIEW")->m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(t, "c");
  EXPECT_EQ(list.FindScheme("nothing"), nullptr);
  EXPECT_EQ(list.GetScheme(2), nullptr);
  EXPECT_FALSE(list.DeleteScheme(-1));
  EXPECT_TRUE(list.DeleteScheme(0));
  std::vector<std::string> names;
  list.GetSchemeNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"Other"});
}

TEST_F(SchemeListTest, SwitchingAndThePreviousScheme) {
  list.m_current.m_viewFilter.SetRules(nullptr, nullptr, "start");
  // Both schemes start out as "start", so the later checks on the previous scheme begin from a
  // known state.
  list.m_previous = list.m_current;
  list.AddScheme("A", Scheme("a"));
  list.AddScheme("B", Scheme("b"));

  list.SelectSchemeByName("a");
  std::string s, l, t;
  list.m_current.m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(t, "a");
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(lastRebuild);

  // Selecting a scheme equal to the current one changes nothing, not even "previous".
  list.SelectSchemeByIndex(0);
  EXPECT_EQ(refreshes, 1);
  list.m_previous.m_viewFilter.GetRules(s, l, t);
  // Had the repeated selection been stored, the previous scheme would now read "a" and there would
  // be nothing to switch back to.
  EXPECT_EQ(t, "start");

  // Back and forth: twice returns to where it started.
  list.SwitchToPreviousScheme();
  list.m_current.m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(t, "start");
  list.SwitchToPreviousScheme();
  list.m_current.m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(t, "a");

  // Only a highlight differs: the rows are redrawn, not rebuilt.
  auto onlyColour = std::make_unique<CViewScheme>(list.m_current);
  onlyColour->m_highlights[0].m_bold = 1;
  // This replaces the listed scheme but leaves m_current as it was, so selecting "A" again finds a
  // difference.
  list.AddScheme("A", std::move(onlyColour));
  list.SelectSchemeByName("A");
  // The switches before left this flag true, so false also shows that the callback ran.
  EXPECT_FALSE(lastRebuild);

  // Unknown names and indexes are ignored.
  const int before = refreshes;
  list.SelectSchemeByName("nope");
  list.SelectSchemeByIndex(9);
  EXPECT_EQ(refreshes, before);
}

TEST_F(SchemeListTest, ListRoundTripsThroughTheProfile) {
  list.AddScheme("First", Scheme("one"));
  list.AddScheme("Second", Scheme("two"));
  // A changed highlight makes the comparison after loading cover more than the filter texts.
  list.GetScheme(1)->m_highlights[3].m_back = 0x010203;
  list.SaveSchemeList(nullptr);
  EXPECT_EQ(*store.Find("ViewNames", "Count"), "2");
  EXPECT_EQ(*store.Find("ViewNames", "Name1"), "Second");
  EXPECT_EQ(*store.Find("Criteria\\Second", "Txt View Filter"), "two");

  CViewSchemeList loaded(profile);
  loaded.LoadSchemeList(nullptr);
  ASSERT_EQ(loaded.GetSchemeCount(), 2);
  EXPECT_TRUE(CViewScheme::IsEqual(*loaded.GetScheme(1), *list.GetScheme(1)));

  // An empty name is skipped; a damaged count is bounded.
  store.values[TestProfileStore::Key("ViewNames", "Name0")] = "";
  // Only Name0 and Name1 are stored, and Name0 is now empty, so just "Second" loads. Without a
  // bound the loader would try two billion names.
  store.values[TestProfileStore::Key("ViewNames", "Count")] = "2000000000";
  CViewSchemeList damaged(profile);
  damaged.LoadSchemeList(nullptr);
  EXPECT_EQ(damaged.GetSchemeCount(), 1);
}

TEST_F(SchemeListTest, LevelFlagsToRuleAndBack) {
  struct Case {
    std::vector<int> levels;
    const char* rule;
  };
  // Neighbouring levels join into a range and separate runs are divided by ';', so 1, 2, 3, 5
  // becomes "1-3;5". All ten levels need no restriction and give an empty rule; no levels at all
  // must therefore have a rule of its own, "~1-".
  const Case cases[] = {
      {{1, 2, 3, 5}, "1-3;5"}, {{2, 3, 4, 5, 6, 7, 8, 9, 10}, "2-10"}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{}, "~1-"},             {{10}, "10"},                            {{1, 10}, "1;10"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "1-9"},
  };
  for (const Case& c : cases) {
    for (bool& f : list.m_traceFlags) f = false;
    // Levels count from 1 and flags from 0, so level 10 is flag 9.
    for (int level : c.levels) list.m_traceFlags[level - 1] = true;
    list.ViewFilterLevelsFromTraceFlags();
    std::string s, l, t;
    list.m_current.m_viewFilter.GetRules(s, l, t);
    EXPECT_EQ(l, c.rule);
    // And back: the flags read from the rule are the flags that made it.
    bool before[CViewSchemeList::kLevels];
    std::copy(std::begin(list.m_traceFlags), std::end(list.m_traceFlags), before);
    // Every flag is inverted first, so one that the reading back failed to set would show up as a
    // mismatch.
    for (bool& f : list.m_traceFlags) f = !f;
    list.TraceFlagsFromViewFilter();
    for (int i = 0; i < CViewSchemeList::kLevels; ++i) EXPECT_EQ(list.m_traceFlags[i], before[i]) << c.rule;
  }
}

}  // namespace
