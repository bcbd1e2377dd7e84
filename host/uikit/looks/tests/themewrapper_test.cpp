// The visual-style wrapper against no provider and against the test kit's
// fake provider: scheme detection, state choice and what each draw asks of
// the provider.
#include <gtest/gtest.h>

#include <string>

#include "kitcontrols.h"
#include "kitfaketheme.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kitthememanager.h"

namespace {

using Fake = kit::FakeThemeProvider;
// The colour a MemDC shows here when it is made without a fill colour, so finding it after a call
// means that nothing was drawn there.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// No fake is created, so the wrapper finds no provider: its entry pointers and theme handles stay
// null and each draw called here answers FALSE without touching the DC. The scheme is then -1,
// which differs from 0 for a style that was named but not recognised.
TEST(ThemeWrapper, WithoutAProviderEverythingFallsBack) {
  CKitWinXPThemeManager tm;
  EXPECT_FALSE(tm.HasThemeProvider());
  EXPECT_EQ(tm.m_fnOpenThemeData, nullptr);
  EXPECT_EQ(tm.m_fnGetCurrentThemeName, nullptr);
  EXPECT_EQ(tm.m_htButton, nullptr);
  kit::MemDC dc(20, 20);
  EXPECT_FALSE(tm.DrawThemedPushButton(&dc.cdc(), CRect(0, 0, 20, 20), nullptr, 0));
  EXPECT_FALSE(tm.DrawThemedCheckBox(&dc.cdc(), CRect(0, 0, 20, 20), FALSE, TRUE, TRUE));
  EXPECT_FALSE(tm.DrawThemedComboBorder(&dc.cdc(), CRect(0, 0, 20, 20), FALSE, TRUE, TRUE));
  EXPECT_FALSE(tm.DrawThemedStatusProgress(&dc.cdc(), nullptr, CRect(0, 0, 20, 20), 10, 5, 0, 0, 0, TRUE));
  EXPECT_EQ(tm.GetThemeColorScheme(), -1);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 20), kWhite));
}

// The results are -1 when no name can be had, 0 for an unknown style or scheme, and 1, 2 and 3 for
// blue, olive and silver. Folder, extension and letter case of the file do not matter. A failed
// accent read or a hint of 1 turns a known scheme into 0, but a provider without the colour entry
// skips that question.
TEST(ThemeWrapper, ColourSchemeDetection) {
  struct Case {
    const char* what;
    unsigned entries;
    const char* file;
    const char* scheme;
    bool nameFails;
    int accent;  // -1: the accent property is not set (the read fails)
    int want;
  } cases[] = {
      {"no name entry", Fake::kAll & ~Fake::kGetThemeName, "Luna.style", "NormalColor", false, -1, -1},
      {"name call fails", Fake::kAll, "Luna.style", "NormalColor", true, 0, -1},
      {"blue", Fake::kAll, "C:\\Themes\\Luna\\Luna.style", "NormalColor", false, 0, 1},
      {"olive, any case", Fake::kAll, "c:/themes/LUNA.STYLE", "HomeStead", false, 0, 2},
      {"silver", Fake::kAll, "luna", "metallic", false, 0, 3},
      {"other scheme of the style", Fake::kAll, "Luna.style", "Other", false, 0, 0},
      {"other style file", Fake::kAll, "C:\\Themes\\Other.style", "NormalColor", false, 0, 0},
      {"accent read fails", Fake::kAll, "Luna.style", "NormalColor", false, -1, 0},
      {"accent hint is 1", Fake::kAll, "Luna.style", "NormalColor", false, 1, 0},
      {"no colour entry: the hint is not asked", Fake::kAll & ~Fake::kGetColor, "Luna.style", "metallic", false,
       -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake must be in place and set up before the wrapper is built, since the wrapper looks
    // for its provider while being constructed. Both live for one row only, so no name or colour
    // reaches the next.
    Fake theme(c.entries);
    theme.SetThemeName(c.file, c.scheme);
    theme.SetThemeNameFails(c.nameFails);
    if (c.accent >= 0) theme.SetColor("BUTTON", 1, 0, 3823, static_cast<COLORREF>(c.accent));
    CKitWinXPThemeManager tm;
    EXPECT_EQ(tm.GetThemeColorScheme(), c.want);
  }
}

// Construction opens the 16 classes once and OpenThemes closes each before opening it again. That
// gives two opens and one close per class while the number open stays at 16; reopening without
// closing would leave 32.
TEST(ThemeWrapper, OpenThemesClosesAndReopensEveryClass) {
  const char* classes[] = {"TOOLBAR", "REBAR",     "BUTTON",      "STATUS",   "WINDOW",     "COMBOBOX",
                           "PROGRESS", "HEADER",   "SCROLLBAR",   "EXPLORERBAR", "TREEVIEW", "STARTPANEL",
                           "TASKBAND", "TASKBAR",  "SPIN",        "TAB"};
  Fake theme;
  {
    CKitWinXPThemeManager tm;
    EXPECT_EQ(theme.OpenNow(), 16);
    tm.OpenThemes();
    EXPECT_EQ(theme.OpenNow(), 16);
    for (const char* cls : classes) {
      EXPECT_EQ(theme.Opens(cls), 2) << cls;
      EXPECT_EQ(theme.Closes(cls), 1) << cls;
    }
  }
  EXPECT_EQ(theme.OpenNow(), 0) << "the destructor closes them";
}

// A provider that lacks the draw entry still counts as present, but no class is opened, so code
// that needs a theme has to test its handle as well as HasThemeProvider.
TEST(ThemeWrapper, OpenThemesNeedsOpenCloseAndDraw) {
  Fake theme(Fake::kAll & ~Fake::kDrawBackground);
  CKitWinXPThemeManager tm;
  EXPECT_TRUE(tm.HasThemeProvider());
  EXPECT_EQ(theme.OpenNow(), 0);
  EXPECT_EQ(tm.m_htButton, nullptr);
}

TEST(ThemeWrapper, AMissingClassFailsOnlyItsOwnOperations) {
  Fake theme;
  theme.SetClassMissing("BUTTON");
  CKitWinXPThemeManager tm;
  kit::MemDC dc(40, 20);
  EXPECT_FALSE(tm.DrawThemedPushButton(&dc.cdc(), CRect(0, 0, 20, 20), nullptr, 0));
  EXPECT_FALSE(tm.DrawThemedCheckBox(&dc.cdc(), CRect(0, 0, 20, 20), FALSE, FALSE, TRUE));
  EXPECT_TRUE(tm.DrawThemedComboDropButton(&dc.cdc(), CRect(0, 0, 20, 20), FALSE, FALSE, FALSE));
  EXPECT_TRUE(tm.DrawThemedComboBorder(&dc.cdc(), CRect(0, 0, 20, 20), FALSE, FALSE, FALSE));
  // Two calls succeeded but only the drop button reached the provider: the combo border asks
  // nothing of it.
  ASSERT_EQ(theme.Draws().size(), 1u);
  EXPECT_EQ(theme.Draws()[0].cls, "COMBOBOX");
}

// A check box has states 1 normal, 2 hot and 4 disabled, and a checked box adds 4: hot and checked
// gives 2 + 4 = 6. Disabled wins over hot, so a hot, checked, disabled box gets 4 + 4 = 8.
TEST(ThemeWrapper, StatesByFlags) {
  Fake theme;
  CKitWinXPThemeManager tm;
  kit::MemDC dc(20, 20);
  struct Check {
    BOOL hot, checked, enabled;
    int state;
  } checks[] = {{FALSE, FALSE, TRUE, 1}, {FALSE, TRUE, TRUE, 5}, {TRUE, FALSE, TRUE, 2},
                {TRUE, TRUE, TRUE, 6},   {TRUE, FALSE, FALSE, 4}, {TRUE, TRUE, FALSE, 8}};
  for (const Check& c : checks) {
    theme.ClearDraws();
    EXPECT_TRUE(tm.DrawThemedCheckBox(&dc.cdc(), CRect(0, 0, 13, 13), c.hot, c.checked, c.enabled));
    ASSERT_EQ(theme.Draws().size(), 1u);
    EXPECT_EQ(theme.Draws()[0].part, 3);
    EXPECT_EQ(theme.Draws()[0].state, c.state) << c.hot << c.checked << c.enabled;
  }
  // Disabled outranks dropped, and dropped outranks hot: the last row sets all three flags and
  // must give 4.
  struct Combo {
    BOOL disabled, dropped, hot;
    int state;
  } combos[] = {{FALSE, FALSE, FALSE, 1}, {FALSE, FALSE, TRUE, 2}, {FALSE, TRUE, TRUE, 3}, {TRUE, TRUE, TRUE, 4}};
  for (const Combo& c : combos) {
    theme.ClearDraws();
    tm.DrawThemedComboDropButton(&dc.cdc(), CRect(0, 0, 13, 13), c.disabled, c.dropped, c.hot);
    ASSERT_EQ(theme.Draws().size(), 1u);
    EXPECT_EQ(theme.Draws()[0].state, c.state);
  }
  // Pushed counts only together with highlighted, as when the mouse has been dragged off a held
  // button: pushed alone stays at 1. Checked gives 3 by itself.
  struct Push {
    BOOL highlighted, pushed, checked;
    int state;
  } pushes[] = {{FALSE, FALSE, FALSE, 1}, {TRUE, FALSE, FALSE, 2}, {TRUE, TRUE, FALSE, 3}, {FALSE, FALSE, TRUE, 3},
                {FALSE, TRUE, FALSE, 1}};
  for (const Push& c : pushes) {
    theme.ClearDraws();
    CKitButton button;
    button.m_bHighlighted = c.highlighted;
    button.m_bPushed = c.pushed;
    button.m_bChecked = c.checked;
    EXPECT_TRUE(tm.DrawThemedPushButton(&dc.cdc(), CRect(0, 0, 20, 20), &button, 0));
    ASSERT_EQ(theme.Draws().size(), 1u);
    EXPECT_EQ(theme.Draws()[0].part, 1);
    EXPECT_EQ(theme.Draws()[0].state, c.state) << c.highlighted << c.pushed << c.checked;
    // The fake paints a colour that depends on part and state, so this shows that the draw reached
    // the DC passed in and was not just recorded.
    EXPECT_EQ(dc.Pixel(10, 10), Fake::PartColour(1, c.state));
  }
}

TEST(ThemeWrapper, ProgressChunkAndPercentage) {
  Fake theme;
  CKitWinXPThemeManager tm;
  {
    kit::MemDC dc(106, 20);
    EXPECT_TRUE(tm.DrawThemedStatusProgress(&dc.cdc(), nullptr, CRect(0, 0, 106, 20), 200, 50, 0, 0, 0, TRUE));
    ASSERT_EQ(theme.Draws().size(), 2u);
    EXPECT_EQ(theme.Draws()[0].part, 1);
    EXPECT_EQ(theme.Draws()[0].rect, CRect(0, 0, 106, 20));
    EXPECT_EQ(theme.Draws()[1].part, 3);
    // The bar shrinks by 3 on each side, leaving 106 - 6 = 100 pixels for the chunk. 50 of 200 is
    // a quarter, so the chunk runs from 3 to 3 + 25 = 28, and from 3 to 17 vertically.
    EXPECT_EQ(theme.Draws()[1].rect, CRect(3, 3, 28, 17));
    // The "25%" text is drawn over the bar: some pixels at the centre are text.
    bool text = false;
    for (int x = 40; x < 66; ++x)
      for (int y = 5; y < 15; ++y)
        if (dc.Pixel(x, y) == globalData.clrBtnText) text = true;
    EXPECT_TRUE(text);
  }
  // Byte counts: the chunk is still a quarter of the bar.
  theme.ClearDraws();
  {
    kit::MemDC dc(106, 20);
    // Both counts fit a signed 32-bit integer, but 500000000 times the width of 100 does not, so
    // the product must be formed in a wider type for the chunk to keep its size.
    EXPECT_TRUE(tm.DrawThemedStatusProgress(&dc.cdc(), nullptr, CRect(0, 0, 106, 20), 2000000000, 500000000, 0, 0,
                                            0, TRUE));
    ASSERT_EQ(theme.Draws().size(), 2u);
    EXPECT_EQ(theme.Draws()[1].rect, CRect(3, 3, 28, 17));
  }
  theme.ClearDraws();
  kit::MemDC dc(106, 20);
  EXPECT_TRUE(tm.DrawThemedStatusProgress(&dc.cdc(), nullptr, CRect(0, 0, 106, 20), 0, 0, 0, 0, 0, TRUE));
  ASSERT_EQ(theme.Draws().size(), 1u) << "a zero total draws only the bar";
  // The whole bar has the plain part colour: with a zero total there is no division, no chunk and
  // no percentage text, although the text was asked for.
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 106, 20), Fake::PartColour(1, 0)));
}

TEST(ThemeWrapper, ComboBorderDrawsOnlyWhenActiveButAlwaysAnswersTrue) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  Fake theme;
  CKitWinXPThemeManager tm;
  kit::MemDC dc(30, 20);
  EXPECT_TRUE(tm.DrawThemedComboBorder(&dc.cdc(), CRect(0, 0, 30, 20), FALSE, FALSE, FALSE));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 30, 20), kWhite));
  EXPECT_TRUE(tm.DrawThemedComboBorder(&dc.cdc(), CRect(0, 0, 30, 20), FALSE, TRUE, FALSE));
  EXPECT_EQ(dc.Pixel(0, 0), kWhite);
  // The frame lies one pixel inside the rectangle, so in 30 by 20 its corners are (1, 1) and (28,
  // 18) and the outermost pixels stay white. It is drawn in a system colour, which is why the
  // provider has no draw on record.
  EXPECT_EQ(dc.Pixel(1, 1), globalData.clrHilite);
  EXPECT_EQ(dc.Pixel(28, 18), globalData.clrHilite);
  EXPECT_TRUE(theme.Draws().empty());
}

}  // namespace
