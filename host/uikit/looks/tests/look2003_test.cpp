// The gradient look: scheme detection through the fake visual style, the
// palette of each branch worked out here, the global bar colours it sets,
// and its bar, button and menu hooks against reference gradients.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitfaketheme.h"
#include "kitglobals.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"
#include "menuimages.h"
#include "kitstatusbar.h"

namespace {

using Fake = kit::FakeThemeProvider;
using DM = CKitDrawManager;
using VM = CKitVisualManager;
// A fresh surface reads back as this white wherever nothing was painted, so tests that give
// kit::MemDC no fill colour use it to check that pixels were left alone.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// S and B keep the expected palette formulas short. They call the draw manager's own colour
// arithmetic, so the tests pin which colours and factors go into each palette entry, not how
// scaling or blending rounds.
COLORREF S(COLORREF c, int p) { return DM::ScaleColorByPercent(c, p); }
COLORREF B(COLORREF c1, COLORREF c2, double r, int k1, int k2) { return DM::BlendColorsHSV(c1, c2, r, k1, k2); }

// The accent colours the fake style gives the standard schemes.
constexpr COLORREF kC1 = Fake::kAccents[0], kC2 = Fake::kAccents[1], kC3 = Fake::kAccents[2],
                   kC4 = Fake::kAccents[3], kC5 = Fake::kAccents[4];

// Class-wide flags of the look, put back after each test.
class FlagsScope {
 public:
  // The initialisers run in the order the members are declared, and each only copies a static
  // flag, so the scope must be built before a test changes any of them.
  FlagsScope()
      : always_(CKitVisualManager2003::m_bAlwaysUseSystemTheme),
        status_(CKitVisualManager2003::m_bThemedStatusBar),
        scheme_(CKitVisualManager2003::m_bSchemeColors) {}
  // The statics are written directly, not through the class-wide setters, so putting them back
  // does not ask for a palette refresh while a fixture is being torn down.
  ~FlagsScope() {
    CKitVisualManager2003::m_bAlwaysUseSystemTheme = always_;
    CKitVisualManager2003::m_bThemedStatusBar = status_;
    CKitVisualManager2003::m_bSchemeColors = scheme_;
  }

 private:
  BOOL always_, status_, scheme_;
};

// A reference gradient drawn by the draw manager on a surface of its own.
bool SameAsGradient(const kit::MemDC& dc, const CRect& rect, COLORREF c1, COLORREF c2, BOOL horz, int p1 = 0,
                    int p2 = 0, std::string* where = nullptr) {
  // The reference has the size of the tested surface, so the same coordinates can be compared on
  // both and a rectangle reaching past the edge is cut off alike.
  kit::MemDC ref(dc.width(), dc.height());
  DM dm(ref.cdc());
  dm.FillGradient(rect, c1, c2, horz, p1, p2);
  // Only pixels inside the rectangle are compared. Whatever the hook painted outside it goes
  // unnoticed here, so callers that care check the surroundings with RectIs or Pixel.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (dc.Pixel(x, y) != ref.Pixel(x, y)) {
        // The scan goes row by row and stops at the first difference, so the text names the
        // topmost mismatch, and the leftmost one in that row. On a match the string stays as the
        // caller left it.
        if (where) *where = std::to_string(x) + "," + std::to_string(y);
        return false;
      }
  return true;
}

// The look a test makes is the global one (the class-wide setters refresh
// the global look): no look an earlier test left stays global.
struct LookFixture : ::testing::Test {
  // GoogleTest calls SetUp after the fixture's members are built, so the flags are already saved
  // when the old global look goes away.
  void SetUp() override { CKitVisualManager::DestroyInstance(FALSE); }
  FlagsScope flags_;
  // Fixing the menu images at 16 x 16 is what lets later tests write the image column as plain
  // arithmetic: 16 plus a margin of 3 on both sides plus 1 makes 23 pixels.
  kit::MenuImageSizeScope images_{CSize(16, 16)};
};

TEST_F(LookFixture, WithoutAProviderTheSystemColourPaletteIsUsed) {
  for (kit::Scheme scheme : {kit::Scheme::ClassicGrey, kit::Scheme::Coloured}) {
    SCOPED_TRACE(kit::SchemeName(scheme));
    kit::SchemeScope s(scheme);
    // The look is built inside the scheme scope because its constructor works out the palette at
    // once. Being declared later, it is also destroyed before the scheme is put back.
    CKitVisualManager2003 vm;
    const KitGlobalData& g = globalData;
    EXPECT_EQ(vm.m_nScheme, -1);
    EXPECT_FALSE(vm.m_bStandardScheme);
    EXPECT_FALSE(vm.IsWinXPThemeUsed());
    // The value -1 means that no themed highlight was worked out. Other tests use the same mark to
    // tell the system palette from the accent palette.
    EXPECT_EQ(vm.m_clrThemedHighlight, (COLORREF)-1);
    // The global bar colours are the system's own.
    EXPECT_EQ(g.clrBarFace, ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(g.clrBarShadow, ::GetSysColor(COLOR_BTNSHADOW));
    // The two checks above tie the bar face to the button face, so the toolbar A row blends that
    // colour with itself.
    const COLORREF base = g.clrBarFace;
    // Many expected values are other fields of the same look, so the table pins how entries derive
    // from each other. The checked B row, for instance, is the highlight scaled to 120 percent
    // twice over, one step beyond pressed A.
    struct Row {
      const char* name;
      COLORREF got, want;
    } rows[] = {
        {"toolbar A", vm.m_clrToolBarA, B(base, ::GetSysColor(COLOR_BTNFACE), 0.93, 2, 1)},
        {"frame A", vm.m_clrFrameA, B(base, ::GetSysColor(COLOR_3DLIGHT), 0.99, 2, 1)},
        {"toolbar B", vm.m_clrToolBarB, B(base, ::GetSysColor(COLOR_WINDOW), 1.03, 1, 1)},
        {"frame B", vm.m_clrFrameB, vm.m_clrToolBarB},
        {"vertical A", vm.m_clrToolBarVertA, vm.m_clrToolBarB},
        {"vertical B", vm.m_clrToolBarVertB, S(vm.m_clrToolBarA, 98)},
        {"hot A", vm.m_clrHotA, vm.m_clrHighlight},
        {"hot B", vm.m_clrHotB, vm.m_clrHighlightDn},
        {"pressed A", vm.m_clrPressedA, S(vm.m_clrHighlight, 120)},
        {"pressed B", vm.m_clrPressedB, vm.m_clrHighlightDn},
        {"checked B", vm.m_clrCheckedB, S(S(vm.m_clrHighlight, 120), 120)},
        {"customize A", vm.m_clrCustomizeA, g.clrBarShadow},
        {"customize B", vm.m_clrCustomizeB, S(g.clrBarShadow, 125)},
        {"edge", vm.m_clrToolBarEdge, S(vm.m_clrToolBarA, 70)},
        {"corner top", vm.m_clrCornerTop, g.clrBarLight},
        {"gripper", vm.m_clrGripperDark, g.clrBarShadow},
        {"separator", vm.m_clrSeparator2003, g.clrBarShadow},
        {"caption strip B", vm.m_clrCaptionStripB, g.clrBarDkShadow},
        {"planner caption", vm.m_clrPlannerCaption, vm.m_clrHighlight},
        {"planner line", vm.m_clrPlannerLine2003, vm.m_clrMenuItemBorder},
        {"tasks pane A", vm.m_clrTasksPaneA, vm.m_clrFrameA},
        {"special caption A", vm.m_clrSpecialCaptionA, B(vm.m_clrCustomizeA, vm.m_clrCustomizeB, 1.0, 1, 1)},
        {"group border", vm.m_clrGroupBorder, vm.m_clrToolBarB},
        {"disabled", vm.GetToolbarDisabledColor(), B(vm.m_clrToolBarA, vm.m_clrToolBarB, 0.92, 1, 1)},
        {"shadow base", vm.m_clrMenuShadowBase, g.clrBarFace},
        {"planner work", vm.m_clrPlannerWork, RGB(255, 255, 213)},
    };
    // Non-fatal checks let one run report every row that differs, each with its name.
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
  }
}

// The scheme number depends on both names: the style file must be Luna, with or without folder and
// extension, and the colour scheme then picks 1, 2 or 3. A known scheme name under another file
// gives 0.
TEST_F(LookFixture, StandardSchemesOfTheFakeStyleInAnyLetterCase) {
  kit::SchemeScope s(kit::Scheme::Coloured);
  struct Case {
    const char* file;
    const char* scheme;
    int want;
  } cases[] = {
      {"C:\\Themes\\Luna\\Luna.style", "normalcolor", 1},
      {"luna.STYLE", "HOMESTEAD", 2},
      {"LUNA", "Metallic", 3},
      {"C:\\Themes\\Other.style", "normalcolor", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    // Each case has its own provider, which must be set up before the look is built because the
    // constructor reads the names and accents straight away.
    Fake theme;
    theme.SetThemeName(c.file, c.scheme);
    theme.SetAccents();
    CKitVisualManager2003 vm;
    EXPECT_EQ(vm.m_nScheme, c.want);
    EXPECT_TRUE(vm.IsWinXPThemeUsed());
    const KitGlobalData& g = globalData;
    // Scheme 0 still counts as themed, as the check above shows, but it takes the system palette.
    // The accent formulas below do not apply to it, so the case ends here.
    if (c.want == 0) {
      EXPECT_EQ(vm.m_clrThemedHighlight, (COLORREF)-1);
      EXPECT_EQ(g.clrBarFace, ::GetSysColor(COLOR_BTNFACE));
      continue;
    }
    EXPECT_TRUE(vm.m_bStandardScheme);
    // With a standard scheme the base of the blends is the menu highlight colour, whereas the
    // system palette starts from the bar face.
    const COLORREF base = ::GetSysColor(COLOR_MENUHILIGHT), window = ::GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(vm.GetBaseThemeColor(), base);
    COLORREF face = 0;
    switch (c.want) {
      case 1: face = B(base, window, 1.0, 1, 1); break;
      case 2: face = B(S(base, 120), B(base, window, 1.0, 2, 1), 1.0, 2, 1); break;
      case 3:
        // The silver face blends two colours and scales the result to 95 percent. The first of
        // them is the formula of toolbar A for this scheme, checked at the end of the loop.
        face = S(B(B(base, ::GetSysColor(COLOR_BTNFACE), 0.75, 2, 1), B(base, window, 1.03, 1, 1), 1.0, 1, 1), 95);
        break;
    }
    EXPECT_EQ(g.clrBarFace, face);
    // The light bar colours are scaled from the face just worked out, so a wrong face makes these
    // two checks fail as well.
    EXPECT_EQ(g.clrBarHilite, S(face, 130));
    EXPECT_EQ(g.clrBarLight, S(face, 110));
    // Step b overwrites the dark shadow always and the shadow except for silver.
    EXPECT_EQ(g.clrBarDkShadow, B(kC4, base, 0.63, 1, 3));
    // For scheme 3 the shadow stays 70 percent of the face, while schemes 1 and 2 blend it from
    // the fifth accent.
    EXPECT_EQ(g.clrBarShadow, c.want == 3 ? S(face, 70) : B(kC5, base, 1.4, 1, 3));
    EXPECT_EQ(vm.m_clrThemedHighlight, B(kC1, kC2, 1.3, 1, 1));
    EXPECT_EQ(vm.m_clrHotA, B(kC1, kC3, 1.55, 2, 1));
    EXPECT_EQ(vm.m_clrHotB, B(kC1, kC2, 1.03, 2, 1));
    EXPECT_EQ(vm.m_clrPressedA, B(kC1, kC3, 1.03, 1, 2));
    EXPECT_EQ(vm.m_clrCustomizeB, B(kC5, base, 1.2, 1, 3));
    // The edge is toolbar A darkened to 50 percent, or 80 for silver. The system palette uses 70,
    // so the three factors tell the branches apart.
    EXPECT_EQ(vm.m_clrToolBarEdge, S(vm.m_clrToolBarA, c.want == 3 ? 80 : 50));
    EXPECT_EQ(vm.m_clrMenuItemBorder, S(vm.m_clrToolBarVertB, 40));
    EXPECT_EQ(vm.m_clrMenuBorder, S(base, 80));
    // With a standard scheme both planner colours are constants. In the system palette they follow
    // the highlight and the menu item border.
    EXPECT_EQ(vm.m_clrPlannerCaption, RGB(249, 203, 95));
    EXPECT_EQ(vm.m_clrPlannerLine2003, RGB(187, 85, 3));
    EXPECT_EQ(vm.m_clrToolBarA, c.want == 2   ? S(base, 120)
                                : c.want == 3 ? B(base, ::GetSysColor(COLOR_BTNFACE), 0.75, 2, 1)
                                              : B(base, ::GetSysColor(COLOR_BTNFACE), 0.93, 2, 1));
  }
}

TEST_F(LookFixture, AFailedColourReadTakesTheSystemBranch) {
  kit::SchemeScope s(kit::Scheme::Coloured);
  for (bool withColorEntry : {true, false}) {
    SCOPED_TRACE(withColorEntry ? "accent read fails" : "provider without colour reads");
    // Clearing one bit of the mask gives a provider with every entry point but the colour read.
    // The two runs thus reach the same fallback by a missing value and by a missing function.
    Fake theme(withColorEntry ? Fake::kAll : (Fake::kAll & ~Fake::kGetColor));
    theme.SetThemeName("Luna.style", "NormalColor");
    // The accent hint reads fine (so the scheme is blue) but c3 is missing.
    theme.SetColor("BUTTON", 1, 0, 3823, kC1);
    theme.SetColor("BUTTON", 2, 0, 3823, kC2);
    CKitVisualManager2003 vm;
    // The scheme is still recognised although the palette falls back, so a scheme number above 0
    // does not by itself mean that the accent colours are in use.
    EXPECT_EQ(vm.m_nScheme, 1);
    // The themed highlight is blended from the first two accents alone, and both were supplied in
    // the first run. It is unset all the same: one missing accent drops the whole accent palette,
    // not just the entries that need it.
    EXPECT_EQ(vm.m_clrThemedHighlight, (COLORREF)-1);
    EXPECT_EQ(vm.m_clrHotA, vm.m_clrHighlight);
    EXPECT_EQ(vm.m_clrCustomizeA, globalData.clrBarShadow);
  }
}

TEST_F(LookFixture, SchemeColoursOffDemotesToOtherAndRefreshes) {
  kit::SchemeScope s(kit::Scheme::Coloured);
  Fake theme;
  theme.SetThemeName("Luna.style", "metallic");
  theme.SetAccents();
  CKitVisualManager2003 vm;
  ASSERT_EQ(vm.m_nScheme, 3);
  // The count is taken after construction so that the check below measures only what the setter's
  // refresh opens.
  const int opens = theme.Opens("BUTTON");
  // The setter is static and is given no look. It reaches this one because the look under test is
  // the global one.
  CKitVisualManager2003::SetSchemeColors(FALSE);
  // The result is 0 and not -1: the theme is still in use and only its scheme colours are turned
  // down.
  EXPECT_EQ(vm.m_nScheme, 0);
  EXPECT_EQ(vm.m_clrThemedHighlight, (COLORREF)-1);
  EXPECT_EQ(vm.m_clrHotA, vm.m_clrHighlight);
  EXPECT_EQ(vm.m_clrHotB, vm.m_clrHighlightDn);
  EXPECT_EQ(globalData.clrBarFace, ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(theme.Opens("BUTTON"), opens + 1) << "a refresh reopens the themes";
  CKitVisualManager2003::SetSchemeColors(TRUE);
  // Turning the flag back on detects the scheme again from the provider's names, so the demotion
  // to 0 loses nothing.
  EXPECT_EQ(vm.m_nScheme, 3);
}

TEST_F(LookFixture, NotAlwaysUsingTheSystemThemeNeedsAWindowTheme) {
  kit::SchemeScope s(kit::Scheme::Coloured);
  Fake theme;  // its GetWindowTheme answers no theme
  theme.SetAccents();
  // The flag is changed before the look exists, so the constructor already sees it. With no window
  // theme to be had it ends at -1, as if there were no provider.
  CKitVisualManager2003::SetAlwaysUseSystemTheme(FALSE);
  CKitVisualManager2003 vm;
  EXPECT_EQ(vm.m_nScheme, -1);
  CKitVisualManager2003::SetAlwaysUseSystemTheme(TRUE);
  // No theme name was set here, so the provider's default names are what give scheme 1. The
  // Look2003Test fixture relies on the same defaults.
  EXPECT_EQ(vm.m_nScheme, 1);
}

TEST_F(LookFixture, LowColourKeepsAComputedPaletteAndAppliesItsTable) {
  for (kit::Scheme scheme : {kit::Scheme::EightBit, kit::Scheme::BlackHighContrast}) {
    SCOPED_TRACE(kit::SchemeName(scheme));
    kit::SchemeScope s(scheme);
    CKitVisualManager2003 vm;
    const KitGlobalData& g = globalData;
    // In low colour the disabled colour is a plain system colour, where the full palette blends it
    // from toolbar A and B.
    EXPECT_EQ(vm.GetToolbarDisabledColor(), g.clrBtnHilite);
    EXPECT_EQ(vm.m_clrToolBarB, g.clrBarLight);
    EXPECT_EQ(vm.m_clrFrameB, g.clrBarLight);
    EXPECT_EQ(vm.m_clrTasksPaneA, g.clrWindow);
    EXPECT_EQ(vm.m_clrGroupCaptionB, g.clrBarFace);
    EXPECT_EQ(vm.m_clrGroupBorder, g.clrBtnShadow);
    // Fields outside the table come from the unthemed palette of the first refresh.
    EXPECT_EQ(vm.m_clrHotA, vm.m_clrHighlight);
    EXPECT_EQ(vm.m_clrGripperDark, g.clrBarShadow);

    // Toolbar backgrounds are the flat look's.
    CKitToolBar toolbar;
    toolbar.SetBarStyle(CBRS_ALIGN_TOP);
    kit::MemDC dc(40, 20);
    // The empty last rectangle means no clipping: the check below finds the whole bar painted.
    // Most background tests here pass it for that reason.
    vm.OnFillBarBackground(&dc.cdc(), &toolbar, CRect(0, 0, 40, 20), CRect(0, 0, 0, 0));
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), vm.m_clrBarBkgnd));
  }
}

TEST_F(LookFixture, ConstructorFieldsAndPlannerWorkColour) {
  kit::SchemeScope s(kit::Scheme::ClassicGrey);
  CKitVisualManager2003 vm;
  EXPECT_FALSE(vm.m_bShadowHighlightedImage);
  EXPECT_FALSE(vm.m_bFadeInactiveImage);
  EXPECT_EQ(vm.m_nMenuShadowDepth, 3);
  EXPECT_EQ(vm.m_nGroupCaptionHeight, 18);
  EXPECT_EQ(vm.m_nTasksHorzOffset, 8);
  // White is a special case that skips the hue and lightness arithmetic applied to the two colours
  // below.
  EXPECT_EQ(vm.GetPlannerWorkColor(kWhite), globalData.clrBtnFace) << "a white planner shows the button face";
  double H, S_, L;
  // Mind the argument order: RGBToHLS hands back hue, saturation, lightness, while HLSToRGB takes
  // hue, lightness, saturation. Swapping the last two would still compile, as all of them are
  // doubles.
  DM::RGBToHLS(RGB(255, 0, 0), &H, &S_, &L);
  EXPECT_EQ(vm.GetPlannerWorkColor(RGB(255, 0, 0)), DM::HLSToRGB(H * 0.84, L * 0.95, S_));
  DM::RGBToHLS(RGB(200, 150, 100), &H, &S_, &L);
  // This colour keeps its hue and drops to 84 percent lightness, while pure red above has its hue
  // scaled and its lightness cut only to 95 percent.
  EXPECT_EQ(vm.GetPlannerWorkColor(RGB(200, 150, 100)), DM::HLSToRGB(H, L * 0.84, S_));
}

// The scheme and the provider are members, so they exist before SetUp builds the look and outlive
// it, since TearDown deletes it before the members go.
class Look2003Test : public LookFixture {
 protected:
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Fake theme_;
  // A pointer, because the look cannot be built with the members: SetUp must first remove the old
  // global look and give the provider its accents.
  CKitVisualManager2003* vm_ = nullptr;
  void SetUp() override {
    // The override hides the base SetUp, so it has to be called by hand, and first, or a look left
    // by an earlier test would still be global when the new one is made.
    LookFixture::SetUp();
    theme_.SetAccents();
    vm_ = new CKitVisualManager2003;
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so the look
    // is deleted in that case too.
    ASSERT_TRUE(vm_->m_bStandardScheme);
  }
  void TearDown() override { delete vm_; }
};

TEST_F(Look2003Test, BarBackgroundsByKind) {
  struct Case {
    const char* what;
    CKitBaseControlBar* bar;
    COLORREF c1, c2;
    // FALSE makes the colour change along x and TRUE makes it change from row to row. A horizontal
    // toolbar therefore uses TRUE and a vertical one FALSE.
    BOOL horz;
    // Passed on as the first percentage of FillGradient: 25 for the toolbars, 0 for the other
    // bars.
    int endFlat;
  };
  CKitToolBar horzBar, vertBar;
  horzBar.SetBarStyle(CBRS_ALIGN_TOP);
  vertBar.SetBarStyle(CBRS_ALIGN_LEFT);
  // Without borders the gradient covers exactly the given rectangle.
  horzBar.SetBorders();
  vertBar.SetBorders();
  CKitCaptionBar caption;
  CKitToolBox toolbox;
  CKitToolBoxPage toolboxPage;
  const Case cases[] = {
      {"horizontal toolbar", &horzBar, vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE, 25},
      {"vertical toolbar", &vertBar, vm_->m_clrToolBarVertA, vm_->m_clrToolBarVertB, FALSE, 25},
      {"caption bar", &caption, vm_->m_clrCaptionStripB, vm_->m_clrCaptionStripA, TRUE, 0},
      {"toolbox", &toolbox, vm_->m_clrFrameB, vm_->m_clrFrameA, FALSE, 0},
      {"toolbox page", &toolboxPage, vm_->m_clrFrameB, vm_->m_clrFrameA, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(60, 30);
    vm_->OnFillBarBackground(&dc.cdc(), c.bar, CRect(0, 0, 60, 30), CRect(0, 0, 0, 0));
    std::string where;
    EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 60, 30), c.c1, c.c2, c.horz, c.endFlat, 0, &where)) << where;
  }
}

TEST_F(Look2003Test, MenuBarGradientRunsAcrossTheDesktopWidth) {
  CKitMenuBar bar;
  bar.SetBarStyle(CBRS_ALIGN_TOP);
  kit::MemDC narrow(300, 10), wide(300, 10);
  // The clip rectangle equals the bar here, which lets the check at x = 100 show that nothing is
  // painted past it.
  vm_->OnFillBarBackground(&narrow.cdc(), &bar, CRect(0, 0, 100, 10), CRect(0, 0, 100, 10));
  vm_->OnFillBarBackground(&wide.cdc(), &bar, CRect(0, 0, 300, 10), CRect(0, 0, 300, 10));
  // A gradient stretched over each bar would reach its end colour at 100 in one and at 300 in the
  // other, so equal colours at equal x show that the width of the bar plays no part.
  for (int x = 0; x < 100; x += 7) EXPECT_EQ(narrow.Pixel(x, 5), wide.Pixel(x, 5)) << x;
  EXPECT_EQ(narrow.Pixel(100, 5), kWhite) << "the clip rectangle still limits it";
  // The gradient spans the desktop width plus 10, whatever the bar's width.
  kit::MemDC ref(300, 10);
  {
    DM dm(ref.cdc());
    dm.FillGradient(CRect(0, 0, globalData.rectVirtual.Width() + 10, 10), vm_->m_clrFrameA, vm_->m_clrFrameB, FALSE);
  }
  for (int x = 0; x < 300; x += 13) EXPECT_EQ(wide.Pixel(x, 5), ref.Pixel(x, 5)) << x;
}

TEST_F(Look2003Test, PopupMenuImageColumnIsAGradient) {
  for (BOOL none : {FALSE, TRUE}) {
    CKitPopupMenuBar bar;
    bar.m_bNoImageColumn = none;
    kit::MemDC dc(100, 40);
    vm_->OnFillBarBackground(&dc.cdc(), &bar, CRect(0, 0, 100, 40), CRect(0, 0, 0, 0));
    // The image width of 16, a margin of 3 on both sides and 1 more pixel put the start of the
    // item area at x = 23.
    const int column = 16 + 2 * 3 + 1;
    EXPECT_TRUE(dc.RectIs(CRect(column, 0, 100, 40), vm_->m_clrMenuLight));
    EXPECT_EQ(dc.Pixel(3, 0), vm_->m_clrMenuLight) << "the column leaves the top row";
    if (none) {
      EXPECT_TRUE(dc.RectIs(CRect(0, 0, 100, 40), vm_->m_clrMenuLight));
    } else {
      std::string where;
      // The gradient covers rows 1 to 38 of 40, leaving the top and bottom rows in the plain menu
      // colour.
      EXPECT_TRUE(SameAsGradient(dc, CRect(0, 1, column, 39), vm_->m_clrToolBarB, vm_->m_clrToolBarA, FALSE, 35, 0,
                                 &where))
          << where;
    }
  }
}

TEST_F(Look2003Test, ButtonStatesFillGradientsThroughTheHighlightedArea) {
  struct Case {
    const char* what;
    UINT style;
    VM::ButtonState state;
    COLORREF c1, c2;
  } cases[] = {
      {"hot", 0, VM::ButtonHighlighted, vm_->m_clrHotB, vm_->m_clrHotA},
      {"pressed", 0x20000, VM::ButtonPressed, vm_->m_clrPressedB, vm_->m_clrPressedA},
      {"checked", 0x10000, VM::ButtonPressed, vm_->m_clrCheckedB, vm_->m_clrCheckedA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolbarButton button(1, 0);
    button.m_nStyle = c.style;
    kit::MemDC dc(24, 22);
    vm_->OnFillButtonInterior(&dc.cdc(), &button, CRect(0, 0, 24, 22), c.state);
    // A checked 24 x 22 button is filled from its top-left corner and loses one pixel at the right
    // and bottom. The other states are inset by one at the left and top and by two at the right
    // and bottom.
    const CRect fill = (c.style & 0x10000) ? CRect(0, 0, 23, 21) : CRect(1, 1, 22, 20);
    std::string where;
    EXPECT_TRUE(SameAsGradient(dc, fill, c.c1, c.c2, TRUE, 0, 0, &where)) << where;
  }
  // A popup item highlighted takes the style's flat highlight.
  CKitPopupMenuBar menu;
  CKitToolbarMenuButton item;
  // The parent bar is what makes this a popup item. Without it the button would not be taken as
  // belonging to a menu.
  item.m_pParentBar = &menu;
  kit::MemDC dc(40, 20);
  vm_->OnFillHighlightedArea(&dc.cdc(), CRect(0, 0, 40, 20), &vm_->m_brHighlight, &item);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), vm_->m_clrThemedHighlight));
}

TEST_F(Look2003Test, GripperDotsAlsoInHighContrast) {
  for (bool highContrast : {false, true}) {
    SCOPED_TRACE(highContrast ? "high contrast" : "coloured");
    // Declared outside the if so that the high-contrast scheme lasts through the drawing and the
    // checks, to the end of the pass.
    std::unique_ptr<kit::SchemeScope> hc;
    if (highContrast) {
      hc = std::make_unique<kit::SchemeScope>(kit::Scheme::BlackHighContrast);
      // The look keeps the palette it worked out when it was built, so it has to be told to work
      // it out again under the new scheme.
      vm_->OnUpdateSystemColors();
    }
    kit::MemDC dc(10, 30);
    vm_->OnDrawBarGripper(&dc.cdc(), CRect(0, 0, 10, 30), TRUE, nullptr);
    // Strip x 6..9; 30 long: 6 dots starting 3 in.
    EXPECT_EQ(dc.Pixel(6, 3), vm_->m_clrGripperDark);
    EXPECT_EQ(dc.Pixel(7, 4), vm_->m_clrGripperDark);
    // The light part of a dot lies one pixel right of and below the dark part: (7, 4) is dark, (8,
    // 5) is light, and (6, 5) belongs to neither.
    EXPECT_EQ(dc.Pixel(8, 5), globalData.clrBtnHilite);
    EXPECT_EQ(dc.Pixel(6, 5), kWhite);
    // Dots repeat every 4 pixels, so the sixth starts at 3 + 5 * 4 = 23. A seventh would start at
    // 27, which the next check finds empty.
    EXPECT_EQ(dc.Pixel(6, 23), vm_->m_clrGripperDark);
    EXPECT_EQ(dc.Pixel(6, 27), kWhite);
    EXPECT_EQ(dc.Pixel(5, 3), kWhite);
  }
}

TEST_F(Look2003Test, CustomizeChevronAtRestHotAndWithGlyphs) {
  struct Case {
    const char* what;
    BOOL hot, menu, hidden;
    COLORREF dark, light;
  } cases[] = {
      {"at rest", FALSE, FALSE, FALSE, vm_->m_clrCustomizeA, vm_->m_clrCustomizeB},
      {"hot", TRUE, FALSE, FALSE, vm_->m_clrHotB, vm_->m_clrHotA},
      {"with menu and hidden buttons", FALSE, TRUE, TRUE, vm_->m_clrCustomizeA, vm_->m_clrCustomizeB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(14, 40);
    vm_->OnDrawCustomizeButton(&dc.cdc(), CRect(0, 0, 12, 40), TRUE, c.hot, c.menu, c.hidden);
    EXPECT_EQ(dc.Pixel(5, 0), c.light);
    // The corner is the light colour darkened to 90 percent, which sets it apart from the rest of
    // the top row.
    EXPECT_EQ(dc.Pixel(0, 0), S(c.light, 90));
    EXPECT_EQ(dc.Pixel(5, 39), c.dark);
    EXPECT_EQ(dc.Pixel(10, 39), c.light);
    const CRect body(2, 2, 12, 38);
    kit::MemDC ref(14, 40);
    {
      DM dm(ref.cdc());
      dm.FillGradient(body, c.dark, c.light, TRUE);
    }
    // Glyph pixels are those that leave the gradient.
    auto glyph = [&](int top, int bottom) {
      for (int y = top; y < bottom; ++y)
        for (int x = body.left; x < body.right; ++x)
          if (dc.Pixel(x, y) != ref.Pixel(x, y)) return true;
      return false;
    };
    // The whole body can be compared with the gradient only when no glyph is drawn on it.
    if (!c.menu && !c.hidden) {
      std::string where;
      EXPECT_TRUE(SameAsGradient(dc, body, c.dark, c.light, TRUE, 0, 0, &where)) << where;
    }
    // The body spans rows 2 to 37, so the menu glyph is looked for in rows 27 to 37, the
    // hidden-buttons glyph in rows 2 to 12, and rows 14 to 25 must stay bare. Comparing for
    // equality also checks that a glyph is absent when it was not asked for.
    EXPECT_EQ(glyph(body.bottom - 11, body.bottom), c.menu != FALSE) << "menu glyph at the far end";
    EXPECT_EQ(glyph(body.top, body.top + 11), c.hidden != FALSE) << "hidden-buttons glyph at the near end";
    EXPECT_FALSE(glyph(body.top + 12, body.bottom - 12)) << "the middle stays plain";
  }
}

TEST_F(Look2003Test, ChevronWithoutItsToolbarWindowDrawsNothing) {
  CCustomizeButton chevron(100);
  kit::MemDC dc(20, 20);
  // Fill and border are both called on one surface, so a single pixel from either of them would
  // break the check for white.
  vm_->OnFillButtonInterior(&dc.cdc(), &chevron, CRect(0, 0, 20, 20), VM::ButtonHighlighted);
  vm_->OnDrawButtonBorder(&dc.cdc(), &chevron, CRect(0, 0, 20, 20), VM::ButtonHighlighted);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 20), kWhite));
  EXPECT_TRUE(chevron.IsDefaultDraw());
}

TEST_F(Look2003Test, DockingCaptionsAndComboParts) {
  kit::MemDC dc(60, 20);
  EXPECT_EQ(vm_->OnDrawDockingBarCaption(&dc.cdc(), nullptr, TRUE, CRect(0, 0, 60, 20), CRect()),
            globalData.clrBarText);
  EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 60, 20), vm_->m_clrHotB, vm_->m_clrHotA, TRUE));
  // The inactive caption is drawn over the active one on the same surface. That works because the
  // fill covers the whole rectangle, and any pixel it left would show as a mismatch.
  vm_->OnDrawDockingBarCaption(&dc.cdc(), nullptr, FALSE, CRect(0, 0, 60, 20), CRect());
  EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 60, 20), vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE));

  kit::MemDC border(30, 20);
  vm_->OnDrawComboBorder(&border.cdc(), CRect(0, 0, 30, 20), TRUE, FALSE, FALSE, nullptr);
  // The frame is read at (1, 1), one pixel inside the rectangle.
  EXPECT_EQ(border.Pixel(1, 1), globalData.clrBtnShadow) << "a disabled combo is framed in the shadow";
  vm_->OnDrawComboBorder(&border.cdc(), CRect(0, 0, 30, 20), FALSE, FALSE, TRUE, nullptr);
  EXPECT_EQ(border.Pixel(1, 1), vm_->m_clrMenuItemBorder);
}

TEST_F(Look2003Test, ThemedElementsGoThroughTheProvider) {
  CKitButton button;
  button.m_bHighlighted = TRUE;
  kit::MemDC dc(30, 20);
  EXPECT_TRUE(vm_->OnDrawPushButton(&dc.cdc(), CRect(0, 0, 30, 20), &button, 0));
  // The provider paints a part in a colour made from its part and state numbers, so one pixel
  // shows which pair the look asked for: part 1 in state 2 for a highlighted button.
  EXPECT_EQ(dc.Pixel(15, 10), Fake::PartColour(1, 2));
  // The list of draws grows over calls, so it is emptied before each hook whose draws are counted.
  theme_.ClearDraws();
  vm_->OnDrawDateTimeCheckBox(&dc.cdc(), CRect(0, 0, 13, 13), TRUE, TRUE, TRUE);
  ASSERT_EQ(theme_.Draws().size(), 1u);
  EXPECT_EQ(theme_.Draws()[0].state, 6) << "a focused box takes the hot states";

  CKitStatusBar status;
  theme_.ClearDraws();
  vm_->OnFillBarBackground(&dc.cdc(), &status, CRect(0, 0, 30, 20), CRect(0, 0, 0, 0));
  ASSERT_EQ(theme_.Draws().size(), 1u);
  EXPECT_EQ(theme_.Draws()[0].cls, "STATUS");
  CKitVisualManager2003::SetThemedStatusBar(FALSE);
  // The list is emptied after the setter and not before it, so only the fill itself can add a
  // draw.
  theme_.ClearDraws();
  vm_->OnFillBarBackground(&dc.cdc(), &status, CRect(0, 0, 30, 20), CRect(0, 0, 0, 0));
  EXPECT_TRUE(theme_.Draws().empty());
}

TEST_F(Look2003Test, ARefreshFollowsSystemColourChanges) {
  const INT idx[] = {COLOR_WINDOW};
  const COLORREF window[] = {RGB(250, 250, 200)};
  ::SetSysColors(1, idx, window);
  // The global colours are read again before the look refreshes, because its palette is worked out
  // from them.
  globalData.UpdateSysColors();
  const int opens = theme_.Opens("TOOLBAR");
  vm_->OnUpdateSystemColors();
  EXPECT_EQ(theme_.Opens("TOOLBAR"), opens + 1);
  // Together with the count above this shows that a refresh replaces the theme handles: one more
  // open was made, yet just 16 are held at the same time.
  EXPECT_EQ(theme_.OpenNow(), 16);
  EXPECT_EQ(vm_->m_clrToolBarB, B(vm_->GetBaseThemeColor(), RGB(250, 250, 200), 1.03, 1, 1));
}

TEST_F(Look2003Test, DockedToolbarHasCutCornersAndAnEdge) {
  CKitToolBar toolbar;  // no window: counts as docked
  toolbar.SetBarStyle(CBRS_ALIGN_TOP);
  // The odd fill colour marks pixels that were never painted. White would not do, as the light
  // palette colours could be mistaken for it.
  kit::MemDC dc(60, 26, RGB(1, 2, 3));
  // The last argument asks for the non-client look with corners and edge. The second half of the
  // test passes FALSE and gets a plain gradient.
  vm_->OnFillBarBackground(&dc.cdc(), &toolbar, CRect(0, 0, 60, 26), CRect(0, 0, 0, 0), TRUE);
  EXPECT_EQ(dc.Pixel(0, 0), RGB(1, 2, 3)) << "top-left corner cut";
  EXPECT_EQ(dc.Pixel(59, 0), RGB(1, 2, 3)) << "top-right corner cut";
  for (CPoint p : {CPoint(1, 0), CPoint(0, 1), CPoint(58, 0), CPoint(59, 1)})
    EXPECT_EQ(dc.Pixel(p.x, p.y), vm_->m_clrCornerTop) << p.x << "," << p.y;
  EXPECT_EQ(dc.Pixel(1, 24), vm_->m_clrCornerBottom);
  EXPECT_EQ(dc.Pixel(58, 24), vm_->m_clrCornerBottom);
  EXPECT_TRUE(dc.RectIs(CRect(2, 25, 59, 26), vm_->m_clrToolBarEdge)) << dc.FirstMismatch(CRect(2, 25, 59, 26), 0);
  kit::MemDC column(60, 26);
  // The reference is one pixel wide and starts at row 1, because row 0 of that column is the cut
  // corner. Starting at 0 would shift every colour below it.
  DM(column.cdc()).FillGradient(CRect(0, 1, 1, 26), vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE);
  EXPECT_EQ(dc.Pixel(0, 25), column.Pixel(0, 25)) << "the left column runs to the bottom";
  EXPECT_EQ(dc.Pixel(0, 12), column.Pixel(0, 12));

  // Without the non-client flag it is one plain gradient over the client
  // grown by the bar's borders, painted only inside the client.
  toolbar.SetBorders(3, 2, 5, 4);
  kit::MemDC plain(70, 40, RGB(1, 2, 3));
  vm_->OnFillBarBackground(&plain.cdc(), &toolbar, CRect(5, 6, 65, 32), CRect(0, 0, 0, 0), FALSE);
  kit::MemDC ref(70, 40, RGB(1, 2, 3));
  DM(ref.cdc()).FillGradient(CRect(2, 4, 70, 36), vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE, 25, 0);
  std::string where;
  // The inner break leaves only the row, so the outer condition on the text is what ends the scan
  // at the first mismatch.
  for (int y = 0; y < 40 && where.empty(); ++y)
    for (int x = 0; x < 70; ++x) {
      // PtInRect leaves out the right and bottom edges, which matches the pixels a fill of the
      // same rectangle covers.
      const bool inside = CRect(5, 6, 65, 32).PtInRect(CPoint(x, y));
      if (plain.Pixel(x, y) != (inside ? ref.Pixel(x, y) : RGB(1, 2, 3))) {
        where = std::to_string(x) + "," + std::to_string(y);
        break;
      }
    }
  EXPECT_EQ(where, "") << "first pixel off the grown gradient";
}

// Toolbar separators: a dark and a light line side by side, shortened at
// both ends to the images' extent; menus and dialog toolbars take the flat
// look's single line.
TEST_F(Look2003Test, SeparatorsAreADarkAndALightLineAlongTheImages) {
  CKitToolBar toolbar;
  const CSize button = toolbar.GetButtonSize(), image = toolbar.GetImageSize();
  // The line is shortened by half the space between button and image, and never by less than 0
  // when the image is the larger. A button 22 high with an image 16 high would give 3, so the dark
  // line would run over rows 3 to 25 of the 30.
  const int dy = std::max(0, (button.cy - image.cy) / 2), dx = std::max(0, (button.cx - image.cx) / 2);
  const COLORREF dark = vm_->m_clrSeparator2003, light = globalData.clrBarHilite;
  {
    SCOPED_TRACE("horizontal toolbar");
    kit::MemDC dc(8, 30, RGB(1, 2, 3));
    vm_->OnDrawSeparator(&dc.cdc(), &toolbar, CRect(0, 0, 8, 30), TRUE);
    EXPECT_TRUE(dc.RectIs(CRect(3, dy, 4, 30 - dy - 1), dark)) << dc.FirstMismatch(CRect(3, dy, 4, 30 - dy - 1), dark);
    // The light line is the dark one moved by one pixel right and down, so it starts a row later
    // and ends a row later. The two checks that follow look at the free pixel this leaves at one
    // end of each line.
    EXPECT_TRUE(dc.RectIs(CRect(4, dy + 1, 5, 30 - dy), light));
    EXPECT_EQ(dc.Pixel(3, 30 - dy - 1), RGB(1, 2, 3));
    EXPECT_EQ(dc.Pixel(4, dy), RGB(1, 2, 3));
    // With dy at 0 there is no row above the line, and the pixel asked for would lie off the
    // surface.
    if (dy > 0) {
      EXPECT_EQ(dc.Pixel(3, dy - 1), RGB(1, 2, 3));
    }
  }
  {
    SCOPED_TRACE("vertical toolbar");
    kit::MemDC dc(30, 8, RGB(1, 2, 3));
    // The final argument turns the line: on a vertical toolbar it runs along x, so the shortening
    // comes from the widths.
    vm_->OnDrawSeparator(&dc.cdc(), &toolbar, CRect(0, 0, 30, 8), FALSE);
    EXPECT_TRUE(dc.RectIs(CRect(dx, 3, 30 - dx - 1, 4), dark)) << dc.FirstMismatch(CRect(dx, 3, 30 - dx - 1, 4), dark);
    EXPECT_TRUE(dc.RectIs(CRect(dx + 1, 4, 30 - dx, 5), light));
    EXPECT_EQ(dc.Pixel(30 - dx - 1, 3), RGB(1, 2, 3));
  }
  CKitPopupMenuBar menu;
  CKitToolBar dialogBar;
  dialogBar.SetDialogControl(TRUE);
  for (CKitToolBar* bar : {static_cast<CKitToolBar*>(&menu), &dialogBar}) {
    SCOPED_TRACE(bar == &menu ? "popup menu" : "dialog toolbar");
    kit::MemDC dc(60, 8, RGB(1, 2, 3));
    vm_->OnDrawSeparator(&dc.cdc(), bar, CRect(0, 0, 60, 8), FALSE);
    // Rows 3 and 4 are the only ones left for the line, so the two checks bound its place without
    // fixing the row.
    EXPECT_TRUE(dc.RectIs(CRect(0, 5, 60, 8), RGB(1, 2, 3))) << "one line only";
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 60, 3), RGB(1, 2, 3)));
  }
}

// The tear-off caption: the menu background with a face (or, active, the
// hot gradient and a frame) and a row of gripper dots along its bottom.
TEST_F(Look2003Test, TearOffCaptionHasGripperDotsOnTheFaceOrTheHotGradient) {
  for (BOOL active : {FALSE, TRUE}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    kit::MemDC dc(100, 12);
    vm_->OnDrawTearOffCaption(&dc.cdc(), CRect(0, 0, 100, 12), active);
    EXPECT_EQ(dc.Pixel(0, 0), vm_->m_clrMenuLight);
    EXPECT_EQ(dc.Pixel(99, 11), vm_->m_clrMenuLight);
    // Inside (1, 1, 99, 11) the dots run along the bottom four rows: 23
    // dots, the first 3 pixels in.
    EXPECT_EQ(dc.Pixel(4, 7), vm_->m_clrGripperDark);
    EXPECT_EQ(dc.Pixel(6, 9), globalData.clrBtnHilite);
    // The dots are 4 pixels apart, so the last of the 23 starts at 4 + 22 * 4 = 92.
    EXPECT_EQ(dc.Pixel(4 + 22 * 4, 7), vm_->m_clrGripperDark);
    if (active) {
      EXPECT_EQ(dc.Pixel(1, 1), vm_->m_clrMenuBorder);
      EXPECT_EQ(dc.Pixel(98, 10), vm_->m_clrMenuBorder);
      kit::MemDC ref(100, 12);
      DM(ref.cdc()).FillGradient(CRect(1, 1, 99, 11), vm_->m_clrHotB, vm_->m_clrHotA, TRUE);
      // Row 3 lies above the dots, which begin at row 7, so the fill can be read there
      // undisturbed.
      EXPECT_EQ(dc.Pixel(50, 3), ref.Pixel(50, 3));
    } else {
      EXPECT_EQ(dc.Pixel(50, 3), globalData.clrBarFace);
      EXPECT_EQ(dc.Pixel(1, 1), globalData.clrBarFace);
    }
  }
}

// The combo box's drop button: the toolbar gradient in a window-coloured
// frame at rest, the hot or pressed fill with a line on its left when hot or
// dropped, the glyph alone when disabled.
TEST_F(Look2003Test, ComboDropButtonByState) {
  struct Case {
    const char* what;
    BOOL disabled, dropped, hot;
    // The order is that of the arguments to FillGradient, so the hot and pressed fills name their
    // B colour first and the toolbar fill its A colour.
    COLORREF c1, c2;  // the fill's gradient; -1: no fill
    COLORREF edge;    // the left column
  } cases[] = {
      {"at rest", FALSE, FALSE, FALSE, vm_->m_clrToolBarA, vm_->m_clrToolBarB, globalData.clrWindow},
      {"hot", FALSE, FALSE, TRUE, vm_->m_clrHotB, vm_->m_clrHotA, vm_->m_clrMenuItemBorder},
      {"dropped", FALSE, TRUE, FALSE, vm_->m_clrPressedB, vm_->m_clrPressedA, vm_->m_clrMenuItemBorder},
      {"disabled", TRUE, FALSE, FALSE, (COLORREF)-1, (COLORREF)-1, RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A button much taller than its glyph leaves bare gradient above and below it, at rows 3 and
    // 36.
    kit::MemDC dc(16, 40, RGB(1, 2, 3));
    vm_->OnDrawComboDropButton(&dc.cdc(), CRect(0, 0, 16, 40), c.disabled, c.dropped, c.hot, nullptr);
    EXPECT_TRUE(dc.RectIs(CRect(0, 1, 1, 39), c.edge));
    // Disabled draws no fill, so the background colour must still show near the top and there is
    // no gradient to compare with.
    if (c.c1 == (COLORREF)-1) {
      EXPECT_EQ(dc.Pixel(8, 3), RGB(1, 2, 3));
      continue;
    }
    kit::MemDC ref(16, 40);
    DM(ref.cdc()).FillGradient(CRect(0, 0, 16, 40), c.c1, c.c2, TRUE);
    EXPECT_EQ(dc.Pixel(8, 3), ref.Pixel(8, 3)) << "above the glyph";
    EXPECT_EQ(dc.Pixel(8, 36), ref.Pixel(8, 36)) << "below the glyph";
  }
}

// A menu dropped from a toolbar's chevron never joins it; one dropped from a
// menu button does.
TEST_F(Look2003Test, MenuOfTheChevronDoesNotJoinIt) {
  CCustomizeButton chevron(100);
  CKitToolbarMenuButton button;
  for (CKitToolbarMenuButton* parent : {static_cast<CKitToolbarMenuButton*>(&chevron), &button}) {
    SCOPED_TRACE(parent == &chevron ? "chevron" : "menu button");
    // The button sits right above the menu, its bottom edge on the menu's top edge at y = 0, as it
    // would for a menu dropped downwards.
    parent->SetRect(CRect(10, -20, 40, 0));
    CKitPopupMenu menu;
    menu.m_pParentButton = parent;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
    kit::MemDC dc(80, 60);
    vm_->OnDrawMenuBorder(&dc.cdc(), &menu, CRect(0, 0, 80, 60));
    // A joined menu has a gap in its top border, painted in the bar's background between the
    // button's sides. Comparing with the kind of parent requires the gap for the menu button and
    // rules it out for the chevron.
    EXPECT_EQ(dc.RectIs(CRect(11, 0, 38, 1), vm_->m_clrBarBkgnd), parent == &button);
    EXPECT_TRUE(vm_->m_bConnectMenuToParent) << "the setting is back after the call";
  }
}

// The rows of menus and the commands list: the rarely used items' column,
// the commands list's items, the opened item and the show-all row.
TEST_F(Look2003Test, MenuRowsTakeTheGradientColumn) {
  const int column = 16 + 2 * 3 + 1;
  {
    SCOPED_TRACE("rarely used items");
    kit::MemDC dc(80, 40, RGB(1, 2, 3));
    // The row starts at x = 1, yet the fill is expected from 0: it is widened to the left edge and
    // ends at column + 1, which is 24.
    vm_->OnHighlightRarelyUsedMenuItems(&dc.cdc(), CRect(1, 0, 80, 40));
    EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, column + 1, 40), vm_->m_clrMenuRarelyUsed, vm_->m_clrToolBarA, FALSE));
    EXPECT_TRUE(dc.RectIs(CRect(column + 1, 0, 80, 40), RGB(1, 2, 3)));
  }
  {
    SCOPED_TRACE("commands list, not selected");
    kit::MemDC dc(80, 20, RGB(1, 2, 3));
    EXPECT_EQ(vm_->OnFillCommandsListBackground(&dc.cdc(), CRect(0, 0, 80, 20), FALSE), globalData.clrBarText);
    // The commands list has a narrower image column than a menu: 16 + 3 + 2 = 21 pixels.
    EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 16 + 3 + 2, 20), vm_->m_clrToolBarB, vm_->m_clrToolBarA, FALSE));
    EXPECT_TRUE(dc.RectIs(CRect(16 + 3 + 2, 0, 80, 20), vm_->m_clrMenuLight));
  }
  {
    SCOPED_TRACE("commands list, selected");
    kit::MemDC dc(80, 20, RGB(1, 2, 3));
    const COLORREF fill = vm_->m_clrThemedHighlight;
    const COLORREF text = vm_->OnFillCommandsListBackground(&dc.cdc(), CRect(10, 0, 80, 20), TRUE);
    // Text turns black only when all three channels of the fill are above 128. One dark channel is
    // enough for white text, so a strong yellow such as (255, 255, 0) would take white.
    const bool light = GetRValue(fill) > 128 && GetGValue(fill) > 128 && GetBValue(fill) > 128;
    EXPECT_EQ(text, light ? RGB(0, 0, 0) : kWhite);
    EXPECT_EQ(dc.Pixel(0, 10), vm_->m_clrMenuItemBorder) << "widened to the left edge";
    EXPECT_EQ(dc.Pixel(5, 10), fill);
  }
  {
    SCOPED_TRACE("opened item");
    kit::MemDC dc(40, 20, RGB(1, 2, 3));
    vm_->OnDrawOpenedMenuItem(&dc.cdc(), nullptr, CRect(0, 0, 40, 20));
    EXPECT_EQ(dc.Pixel(0, 0), vm_->m_clrMenuBorder);
    EXPECT_TRUE(dc.RectIs(CRect(1, 1, 39, 19), vm_->m_clrToolBarB));
  }
  {
    SCOPED_TRACE("show-all row");
    kit::MemDC dc(40, 40, RGB(1, 2, 3));
    vm_->OnDrawShowAllMenuItems(&dc.cdc(), CRect(0, 0, 40, 40), VM::ButtonRegular);
    // The ring lies in the 16 x 16 square whose corner is 7 up and left of the centre.
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 13), RGB(1, 2, 3)));
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 13, 40), RGB(1, 2, 3)));
    EXPECT_TRUE(dc.RectIs(CRect(0, 29, 40, 40), RGB(1, 2, 3)));
    int ring = 0;
    for (int y = 13; y < 29; ++y)
      for (int x = 13; x < 29; ++x) ring += dc.Pixel(x, y) != RGB(1, 2, 3);
    // The square has 256 pixels. A lower bound on the painted ones shows that the ring was drawn
    // without fixing its exact shape.
    EXPECT_GT(ring, 100);
  }
}

}  // namespace
