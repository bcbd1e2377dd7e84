// The global UI data: colours and brushes per colour scheme, the font set,
// window classes, parent backgrounds and the library's exit clean-up.
#include <gtest/gtest.h>
#include <win/fontenum.h>
#include <win/gditest.h>
#include <win/testsandbox.h>

#include <cctype>
#include <string>
#include <vector>

#include "kitfoundationneeds.h"
#include "kitglobals.h"
#include "kittesting.h"

// Compares the shared globalData record with the live system settings. A test changes colours,
// fonts or hooks, refreshes the record through UpdateSysColors or UpdateFonts, and then checks its
// fields, or pixels painted with its brushes, against what the system reports. The record and the
// hook table of KitGetFoundationNeeds outlive a single test, so a test that installs hooks takes
// them out again at its end. The tests that run KitLibraryCleanUp finish with UpdateFonts, because
// the clean-up lets go of the fonts.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

using kit::Scheme;

class GlobalsBySchemeTest : public ::testing::TestWithParam<Scheme> {};

// Runs once for each scheme in the list below. The steps build on each other: the cached fields
// are compared first, then two system colours are overwritten to tell cached from uncached
// answers, and only after the scheme is set again is the brush painted.
TEST_P(GlobalsBySchemeTest, CachedColoursBarCopiesAndLightBrush) {
  kit::SchemeScope scheme(GetParam());
  const KitGlobalData& g = globalData;

  // The rows copy their colours when the array is built, so they hold the record as it was before
  // SetSysColors further down. `bar` is the record's second copy of the same colour and must equal
  // `field` in these schemes.
  struct Cached {
    int index;
    COLORREF field, bar;
  } cached[] = {
      {COLOR_BTNFACE, g.clrBtnFace, g.clrBarFace},        {COLOR_BTNSHADOW, g.clrBtnShadow, g.clrBarShadow},
      {COLOR_BTNHIGHLIGHT, g.clrBtnHilite, g.clrBarHilite}, {COLOR_3DDKSHADOW, g.clrBtnDkShadow, g.clrBarDkShadow},
      {COLOR_3DLIGHT, g.clrBtnLight, g.clrBarLight},      {COLOR_BTNTEXT, g.clrBtnText, g.clrBarText},
      {COLOR_WINDOW, g.clrWindow, g.clrBarWindow},
  };
  for (const auto& c : cached) {
    EXPECT_EQ(c.field, GetSysColor(c.index)) << c.index;
    EXPECT_EQ(c.bar, c.field) << c.index;
    EXPECT_EQ(g.GetCachedSysColor(c.index), c.field) << c.index;
  }

  // Cached indexes answer the record until the next refresh; others ask the system.
  COLORREF face = g.clrBtnFace;
  // COLOR_BTNFACE stands for the indexes kept in the record and COLOR_MENU for those passed on to
  // the system. Changing both at once shows the difference: before the refresh the first still
  // answers `face`, while the second already answers RGB(4, 5, 6).
  const INT idx[] = {COLOR_BTNFACE, COLOR_MENU};
  const COLORREF val[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  SetSysColors(2, idx, val);
  EXPECT_EQ(g.GetCachedSysColor(COLOR_BTNFACE), face);
  EXPECT_EQ(g.GetCachedSysColor(COLOR_MENU), RGB(4, 5, 6));
  globalData.UpdateSysColors();
  EXPECT_EQ(g.GetCachedSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
  // SetSysColors has replaced two of the scheme's colours, so the scheme is applied once more
  // before the brush and contrast checks, which are about its own colours.
  kit::SchemeScope again(GetParam());

  // The light brush read back as pixels.
  kit::MemDC dc(16, 16);
  CRect all(0, 0, 16, 16);
  FillRect(dc.hdc(), &all, static_cast<HBRUSH>(g.brLight.GetSafeHandle()));
  COLORREF f = g.clrBtnFace, h = GetSysColor(COLOR_BTNHIGHLIGHT);
  // Above 8 bits per pixel the brush is one solid colour halfway between face and highlight. At 8
  // bits it is a pattern of the two, so the pixels are compared with each other instead of with a
  // blend.
  if (g.nBitsPerPixel > 8) {
    // Integer division drops the fraction, so an uneven distance rounds towards `a`, the face
    // colour: 192 and 255 give 192 + 63 / 2 = 223, and 255 and 192 give 255 - 31 = 224. Swapping
    // the arguments can therefore change the result by one.
    auto mid = [](int a, int b) { return a + (b - a) / 2; };
    COLORREF expect = RGB(mid(GetRValue(f), GetRValue(h)), mid(GetGValue(f), GetGValue(h)),
                          mid(GetBValue(f), GetBValue(h)));
    EXPECT_EQ(dc.FirstMismatch(all, expect), "");
  } else {
    EXPECT_EQ(g.nBitsPerPixel, 8);
    // A checkerboard of the two colours (its phase is the pattern's business).
    EXPECT_NE(dc.Pixel(0, 0), dc.Pixel(1, 0));
    EXPECT_TRUE((dc.Pixel(0, 0) == f && dc.Pixel(1, 0) == h) || (dc.Pixel(0, 0) == h && dc.Pixel(1, 0) == f));
    // The first two pixels fix the phase and the rest must follow it: where x + y is odd the pixel
    // equals the one at (1, 0), where it is even the one at (0, 0).
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(dc.Pixel(x, y), (x + y) % 2 ? dc.Pixel(1, 0) : dc.Pixel(0, 0)) << x << "," << y;
  }

  bool contrast = GetParam() == Scheme::BlackHighContrast;
  EXPECT_EQ(g.bIsBlackHighContrast, contrast);
  // Two separate conditions switch high-colour images off: the black high contrast scheme and the
  // 8-bit display.
  EXPECT_EQ(g.CanUseHighColorImages(), !contrast && GetParam() != Scheme::EightBit);
}

INSTANTIATE_TEST_SUITE_P(Schemes, GlobalsBySchemeTest,
                         ::testing::Values(Scheme::ClassicGrey, Scheme::Coloured, Scheme::EightBit,
                                           Scheme::BlackHighContrast),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so other characters are replaced. The cast matters
                           // because isalnum is undefined for negative char values.
                           std::string n = kit::SchemeName(info.param);
                           for (auto& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Pins the blend to a literal, so a mistake shared by the brush and the formula in the test above
// would still show.
TEST(GlobalsTest, ClassicMidColourOfTheLightBrush) {
  kit::SchemeScope scheme(Scheme::ClassicGrey);
  kit::MemDC dc(4, 4);
  CRect all(0, 0, 4, 4);
  FillRect(dc.hdc(), &all, static_cast<HBRUSH>(globalData.brLight.GetSafeHandle()));
  EXPECT_EQ(dc.Pixel(1, 1), RGB(0xDF, 0xDF, 0xDF));
}

// The structure starts zeroed, so if GetLogFont fills nothing the caller compares against height 0
// and an empty face name instead of stray memory.
LOGFONT logFont(CFont& f) {
  LOGFONT lf{};
  f.GetLogFont(&lf);
  return lf;
}

// In a LOGFONT a negative height means character height and a positive one cell height, so losing
// the sign would change the font's real size. The expected values agree with two thirds of the
// size plus one, rounded down: 11 gives 24 / 3 = 8, 12 gives 26 / 3 = 8 and 1 gives 4 / 3 = 1.
TEST(GlobalsTest, SmallFontHeightKeepsTheSign) {
  struct Case {
    LONG menu, small;
  } cases[] = {{-11, -8}, {-12, -8}, {12, 8}, {11, 8}, {-1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KitSmallFontHeight(c.menu), c.small) << c.menu;
    kit::MenuFontScope menu("Tahoma", c.menu);
    globalData.UpdateFonts();
    EXPECT_EQ(logFont(globalData.fontSmall).lfHeight, c.small) << c.menu;
    EXPECT_EQ(logFont(globalData.fontRegular).lfHeight, c.menu);
  }
}

// A menu face of Segoe UI is replaced by Tahoma, or by MS Sans Serif when Tahoma cannot be found,
// while the Shift-JIS row keeps the menu's own face.
TEST(GlobalsTest, FaceChoice) {
  struct Case {
    const char* menuFace;
    BYTE charset;
    bool hideTahoma;
    const char* expect;
  } cases[] = {
      {"Segoe UI", ANSI_CHARSET, false, "Tahoma"},
      {"Segoe UI", DEFAULT_CHARSET, true, "MS Sans Serif"},
      {"MS UI Gothic", SHIFTJIS_CHARSET, false, "MS UI Gothic"},
  };
  for (const auto& c : cases) {
    kit::MenuFontScope menu(c.menuFace, -11, c.charset);
    // Tahoma has to be hidden before UpdateFonts, which makes the choice, and is shown again
    // straight after so that the next row starts with it available. The fonts already made keep
    // their face.
    NvGdiHideFontFamily("Tahoma", c.hideTahoma);
    globalData.UpdateFonts();
    NvGdiHideFontFamily("Tahoma", FALSE);
    for (CFont* f : {&globalData.fontRegular, &globalData.fontBold, &globalData.fontUnderline,
                     &globalData.fontStatus, &globalData.fontSmall})
      EXPECT_STREQ(logFont(*f).lfFaceName, c.expect) << c.menuFace;
    EXPECT_STREQ(logFont(globalData.fontMarlett).lfFaceName, "Marlett");
    EXPECT_STREQ(logFont(globalData.fontVert).lfFaceName, "Arial");
    EXPECT_EQ(logFont(globalData.fontBold).lfWeight, FW_BOLD);
    EXPECT_TRUE(logFont(globalData.fontUnderline).lfUnderline);
    // Escapement counts tenths of a degree anticlockwise, so 2700 is 270 degrees and the text runs
    // downwards.
    EXPECT_EQ(logFont(globalData.fontVert).lfEscapement, 2700);
  }
}

TEST(GlobalsTest, TextHeightsComeFromTheFontMetrics) {
  globalData.UpdateFonts();
  HDC dc = GetDC(nullptr);
  for (bool horz : {true, false}) {
    CFont& font = horz ? globalData.fontRegular : globalData.fontVert;
    HGDIOBJ old = SelectObject(dc, font.GetSafeHandle());
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    SelectObject(dc, old);
    // Two pixels are added to the font's own height, so a tmHeight of 13 gives 15. The vertical
    // height is measured with fontVert, not with the menu face.
    EXPECT_EQ(globalData.GetTextHeight(horz), tm.tmHeight + 2) << horz;
  }
  ReleaseDC(nullptr, dc);

  // A larger menu font set through SetMenuFont raises the horizontal height.
  LOGFONT big = logFont(globalData.fontRegular);
  int before = globalData.GetTextHeight(TRUE);
  big.lfHeight = -30;
  ASSERT_TRUE(globalData.SetMenuFont(&big, TRUE));
  EXPECT_GT(globalData.GetTextHeight(TRUE), before);
  EXPECT_EQ(big.lfWeight, logFont(globalData.fontRegular).lfWeight);  // the caller's weight is put back
  // Drops the 30-pixel menu font, which would otherwise stay in the shared record for the tests
  // that follow.
  globalData.UpdateFonts();
}

TEST(GlobalsTest, PlatformFactsAndDefaults) {
  const KitGlobalData& g = globalData;
  EXPECT_FALSE(g.bIsWindowsNT4);
  EXPECT_FALSE(g.bIsWindows9x);
  EXPECT_TRUE(g.bIsAlphaSupported);
  EXPECT_FALSE(g.bIsRemoteSession);
  EXPECT_TRUE(g.IsWindowsLayerSupportAvailable());
  EXPECT_FALSE(g.IsAccessibilitySupport());
  EXPECT_EQ(globalData.GetAccObjectResult(nullptr, 1), 0);
  EXPECT_EQ(g.sizeSmallIcon, CSize(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
  EXPECT_FALSE(g.rectVirtual.IsRectEmpty());
}

TEST(GlobalsTest, RegisterWindowClassRegistersOnce) {
  CString a = globalData.RegisterWindowClass("KitTest");
  CString b = globalData.RegisterWindowClass("KitTest");
  EXPECT_EQ(a, b);
  // Only the start of the name is fixed: the requested name and a colon. Callers have to use the
  // returned string, as the GetClassInfo check below does.
  EXPECT_EQ(a.Find("KitTest:"), 0);
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), a, &wc));
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_NE(globalData.RegisterWindowClass("KitOther"), a);
}

// A parent that counts WM_ERASEBKGND and paints what it is asked to.
int g_erases = 0;
LRESULT CALLBACK parentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    ++g_erases;
    // Larger than the 300 by 200 parent on purpose: what ends up coloured is then decided by the
    // clip and origin the caller has set on the DC, not by this rectangle.
    CRect r(0, 0, 400, 400);
    HBRUSH br = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(reinterpret_cast<HDC>(wp), &r, br);
    DeleteObject(br);
    return 1;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

int g_themeCalls = 0;
// Reports success without drawing, which is enough for the caller to skip the WM_ERASEBKGND path.
// The counter tells whether the entry was used.
HRESULT WINAPI themeParent(HWND, HDC, const RECT*) {
  ++g_themeCalls;
  return S_OK;
}

TEST(GlobalsTest, ParentBackgroundThroughThemeThenEraseFallBack) {
  WNDCLASS wc{};
  wc.lpfnWndProc = parentProc;
  wc.lpszClassName = "KitTestParent";
  RegisterClass(&wc);
  HWND parent = CreateWindowEx(0, "KitTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  // The child lies at (20, 10) in its parent, so the DC's origin has to be shifted while the
  // parent paints and restored afterwards.
  HWND child = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 10, 50, 30, parent, nullptr, nullptr,
                              nullptr);
  CWnd wnd;
  wnd.Attach(child);
  kit::MemDC dc(50, 30);

  // With a theme entry that paints, the parent hears nothing.
  KitOptionalServices saved = KitGetOptionalServices();
  KitGetOptionalServices().pfnDrawThemeParentBackground = themeParent;
  globalData.pfnDrawThemeParentBackground = themeParent;
  g_erases = 0;
  EXPECT_TRUE(globalData.DrawParentBackground(&wnd, &dc.cdc()));
  EXPECT_EQ(g_themeCalls, 1);
  EXPECT_EQ(g_erases, 0);

  // After the library's clean-up the theme entry is gone: WM_ERASEBKGND paints.
  KitLibraryCleanUp();
  KitGetOptionalServices() = saved;
  // Covers 20 of the child's 50 columns, so columns 20 to 49 must stay white although the parent
  // fills far more.
  CRect part(0, 0, 20, 30);
  EXPECT_TRUE(globalData.DrawParentBackground(&wnd, &dc.cdc(), &part));
  EXPECT_EQ(g_themeCalls, 1);
  EXPECT_EQ(g_erases, 1);
  EXPECT_TRUE(dc.RectIs(part, RGB(10, 200, 30)));
  EXPECT_TRUE(dc.RectIs(CRect(20, 0, 50, 30), RGB(255, 255, 255)));  // the clip held
  EXPECT_EQ(dc.cdc().GetWindowOrg(), CPoint(0, 0));                   // the origin is back

  // Detached first so that the destructor of `wnd` has no window to destroy; the child goes with
  // its parent.
  wnd.Detach();
  DestroyWindow(parent);
  globalData.UpdateFonts();
}

// A floating frame is seen through to the frame it belongs to, as the
// floating frames' area tells through the hook it installs; without the hook
// every window is an ordinary one.
CFrameWnd* g_owner = nullptr;
// The hook below captures nothing, so it reads the window to recognise and the owner to report
// from these globals.
HWND g_floating = nullptr;

TEST(GlobalsTest, ParentFrameAsksTheFloatingFramesHook) {
  auto* frame = new CFrameWnd;  // deletes itself when destroyed
  ASSERT_TRUE(frame->Create(nullptr, "Host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100)));
  CWnd floating, child;
  ASSERT_TRUE(floating.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 60, 30), nullptr, 0));
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), &floating, 1));
  EXPECT_EQ(KitGetParentFrame(&child), nullptr);

  g_owner = frame;
  g_floating = floating.GetSafeHwnd();
  KitGetFoundationNeeds().floatingFrameOwner = [](CWnd* pWnd, CFrameWnd** ppOwner) -> BOOL {
    // FALSE means the window is no floating frame and the search goes on as usual. TRUE ends it
    // even when the owner is null, which is why the later check with g_owner cleared expects no
    // frame at all.
    if (pWnd->GetSafeHwnd() != g_floating) return FALSE;
    *ppOwner = g_owner;
    return TRUE;
  };
  EXPECT_EQ(KitGetParentFrame(&child), frame);
  EXPECT_EQ(KitGetParentFrame(&floating), frame);
  g_owner = nullptr;  // a floating frame that belongs to no frame
  EXPECT_EQ(KitGetParentFrame(&child), nullptr);
  KitGetFoundationNeeds().floatingFrameOwner = nullptr;

  child.DestroyWindow();
  floating.DestroyWindow();
  frame->DestroyWindow();
}

// A change of colours tells the areas above (the docking code's markers);
// the menu glyphs' part is checked with the glyphs.
int g_colourChanges = 0;

TEST(GlobalsTest, AColourChangeTellsTheAreasAbove) {
  KitFoundationNeeds& needs = KitGetFoundationNeeds();
  const auto saved = needs.sysColorsChanged;
  needs.sysColorsChanged = [] { ++g_colourChanges; };
  globalData.UpdateSysColors();
  EXPECT_EQ(g_colourChanges, 1);
  // An empty hook is a valid state: the refresh must skip it without a call, so the count stays at
  // 1.
  needs.sysColorsChanged = nullptr;
  globalData.UpdateSysColors();
  EXPECT_EQ(g_colourChanges, 1) << "nothing installed, nothing told";
  needs.sysColorsChanged = saved;
}

std::vector<std::string> g_order;

TEST(GlobalsTest, LibraryCleanUpRunsEachAreasHookAfterTheGlobalData) {
  KitFoundationNeeds& needs = KitGetFoundationNeeds();
  const KitFoundationNeeds saved = needs;
  needs.cleanUpToolbars = [] {
    // globalData has already let go of its fonts when the first hook runs.
    g_order.push_back(globalData.fontRegular.GetSafeHandle() ? "toolbars-early" : "toolbars");
  };
  needs.cleanUpFrames = [] { g_order.push_back("frames"); };
  needs.cleanUpDocking = [] { g_order.push_back("docking"); };
  // The fonts must exist before the clean-up, or the first hook would find no handle whatever the
  // order and the check would prove nothing.
  globalData.UpdateFonts();
  KitLibraryCleanUp();
  // The toolbars' images and commands, then the frames' keyboard manager,
  // then the docking code's released containers.
  EXPECT_EQ(g_order, (std::vector<std::string>{"toolbars", "frames", "docking"}));
  EXPECT_EQ(globalData.pfnSetLayeredWindowAttributes, nullptr);
  // With the entry point cleared the call must answer FALSE and not go through the null pointer.
  EXPECT_FALSE(globalData.SetLayeredAttrib(nullptr, 0, 255, 0));

  // A program without an area's hook cleans up the rest.
  g_order.clear();
  needs.cleanUpFrames = nullptr;
  // Runs on data that has already been cleaned up, so this also requires a second clean-up to be
  // harmless.
  KitLibraryCleanUp();
  EXPECT_EQ(g_order, (std::vector<std::string>{"toolbars", "docking"}));
  needs = saved;
  globalData.UpdateFonts();
}

}  // namespace
