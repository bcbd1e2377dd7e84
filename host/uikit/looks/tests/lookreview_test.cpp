// Switching looks while the program runs, and the review sheets: every hook
// family of each look and scheme drawn on one picture, written into the
// build tree for a person to look at. A sheet fails only when a hook draws
// outside the rectangle it was given.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitfaketheme.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kitstandins.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"
#include "kitstatusbar.h"

#ifndef KIT_REVIEW_DIR
// Used when the build defines no directory of its own; the path is relative, so the sheets then
// land under the working directory of the run.
#define KIT_REVIEW_DIR "review"
#endif

namespace {

using VM = CKitVisualManager;
using Fake = kit::FakeThemeProvider;
// Serves twice: as the untouched background that shows stray drawing, and as the transparent
// colour when a cell is copied to its sheet. A hook that paints exactly this colour therefore
// counts as not having painted.
constexpr COLORREF kPaper = RGB(1, 2, 3);

// ---------------------------------------------------------------- switching

// A window that counts the paints it gets, client and frame.
template <class Base>
class Counting : public Base {
 public:
  // Only ever grows, so tests compare two readings and do not reset it.
  int paints = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Frame paints count too, so one redraw of a window can add two. The message still goes to the
    // base class, which has to validate the window.
    if (message == WM_PAINT || message == WM_NCPAINT) ++paints;
    return Base::WindowProc(message, wParam, lParam);
  }
};

// A global because the link that fills it is a plain function pointer and can carry no state of
// its own.
std::vector<std::string> g_calls;
// What the looks installed for a change of look, run before the recorder.
void (*g_installedChange)() = nullptr;

// The program's windows while the look changes: the main frame, a toolbar
// in another frame (so the main frame's repaint does not reach it), a locked
// one, and a floating frame.
class LookSwitchingTest : public ::testing::Test {
 protected:
  // The links are saved before the recorder replaces one of them, and the look is made last, when
  // all windows exist. Each test thus starts with idle windows, a live look made with nothing
  // selected, and an empty record.
  void SetUp() override {
    theme_.SetAccents();
    saved_ = KitGetVisualManagerLinks();
    // The tabs area's part of a change of look, as it would install it.
    g_installedChange = saved_.onDefaultManagerChanged;
    // Without a capture the lambda converts to the plain pointer the link holds. It calls the link
    // it replaced first, so the tabbed bars still get their real update and the record only adds
    // to it.
    KitGetVisualManagerLinks().onDefaultManagerChanged = [] {
      if (g_installedChange) g_installedChange();
      g_calls.push_back("tabbed bars");
    };
    // A frame window deletes itself once its window is destroyed, so this pointer is never deleted
    // here; TearDown destroys the window instead.
    main_ = new Counting<CFrameWnd>;
    ASSERT_TRUE(main_->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    app_.m_pMainWnd = main_;
    // The cast gives both list entries one type, since a counting toolbar and a plain one would
    // not deduce a common pointer type.
    for (CKitToolBar* bar : {static_cast<CKitToolBar*>(&toolbar_), &locked_}) {
      bar->AddButton(new CKitToolbarButton(100, 0));
      ASSERT_TRUE(bar->Create(other_.get(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 300));
    }
    locked_.m_bLocked = TRUE;
    floating_ = new Counting<CKitMiniFrameWnd>;
    ASSERT_TRUE(floating_->Create("Floating", WS_VISIBLE, CRect(450, 50, 600, 150), nullptr));
    // Paints left over from creating the windows are handled now, so that they do not arrive in
    // the middle of a test and pass for the effect of a change of look.
    nv::test::RunUntilIdle();
    VM::DestroyInstance(FALSE);
    VM::SetDefaultManager(nullptr);
    VM::GetInstance();
    // Last, because selecting no look above is itself a change that can run the recorder.
    g_calls.clear();
  }
  // Also runs when an ASSERT in SetUp gave up half-way, hence the checks for frames that were
  // never made. The look goes before the members do, because it must give its theme data back
  // while theme_ still exists.
  void TearDown() override {
    VM::DestroyInstance(FALSE);
    VM::SetDefaultManager(nullptr);
    // A second time, because the change of look above repaints the windows, and a paint that asks
    // for the look makes a new instance.
    VM::DestroyInstance(FALSE);
    if (floating_ && floating_->GetSafeHwnd()) floating_->DestroyWindow();
    toolbar_.DestroyWindow();
    locked_.DestroyWindow();
    // Cleared before the frame is destroyed, since MFC takes the end of the application's main
    // window as the end of the program and posts a quit message.
    app_.m_pMainWnd = nullptr;
    if (main_ && main_->GetSafeHwnd()) main_->DestroyWindow();
    KitGetVisualManagerLinks() = saved_;
  }
  // Paints of the main frame, the toolbar and the floating frame.
  std::vector<int> Paints() const { return {main_->paints, toolbar_.paints, floating_->paints}; }
  // Every window has to gain at least one paint: from {3, 2, 1} to {4, 2, 2} is false, because the
  // toolbar stayed at 2. Both lists come from Paints(), so they have the same length and order.
  static bool AllGrew(const std::vector<int>& before, const std::vector<int>& after) {
    for (size_t i = 0; i < before.size(); ++i)
      if (after[i] <= before[i]) return false;
    return true;
  }

  // Members are built from here down and destroyed in reverse, so the colours and the fake theme
  // are in place before the application and the toolbars and outlast them.
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Fake theme_;
  KitVisualManagerLinks saved_;
  CWinApp app_{"Looks"};
  Counting<CFrameWnd>* main_ = nullptr;
  kit::FrameHost other_{CSize(300, 100)};
  Counting<CKitToolBar> toolbar_;
  CKitToolBar locked_;
  Counting<CKitMiniFrameWnd>* floating_ = nullptr;
};

TEST_F(LookSwitchingTest, SelectingTheGradientLookRebuildsAndRedraws) {
  // Any mode but the outline one would do; starting elsewhere makes the later check prove that the
  // change of look set the mode.
  CKitDockManager::SetDockMode(DOCK_MODE_IMMEDIATE);
  // Toolbars out of their fixed size: the change of look fits them again,
  // except a locked one.
  for (CKitToolBar* bar : {static_cast<CKitToolBar*>(&toolbar_), &locked_})
    bar->SetWindowPos(nullptr, 0, 0, 7, 5, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read after the resizing, so that paints it has caused by now are not credited to the change of
  // look.
  const std::vector<int> before = Paints();

  VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  // The new instance is made on demand. It may not exist yet, or a repaint may already have asked
  // for it; only an instance of the former look would be wrong.
  EXPECT_TRUE(VM::m_pVisManager == nullptr || VM::m_pVisManager->IsKindOf(RUNTIME_CLASS(CKitVisualManager2003)))
      << "the old instance is gone";
  EXPECT_EQ(CKitDockManager::GetDockMode(), DOCK_MODE_OUTLINE);
  EXPECT_EQ(g_calls, std::vector<std::string>{"tabbed bars"});
  // No messages are pumped in between, so the repaints have to happen before SetDefaultManager
  // returns.
  EXPECT_TRUE(AllGrew(before, Paints())) << "main frame, toolbar and floating frame repaint";
  CRect fitted, kept;
  toolbar_.GetWindowRect(fitted);
  locked_.GetWindowRect(kept);
  // The expected size is asked of the toolbar itself, so the test does not depend on the pixel
  // sizes of a look. The locked bar must still have the 7 by 5 set above.
  EXPECT_EQ(fitted.Size(), toolbar_.CalcFixedLayout(FALSE, TRUE));
  EXPECT_EQ(kept.Size(), CSize(7, 5));

  // The 2003 look (made by the repaint or now) refreshed in its constructor
  // and once more when the instance was made.
  auto* look = dynamic_cast<CKitVisualManager2003*>(VM::GetInstance());
  // Stops here on failure, as everything below goes through the pointer.
  ASSERT_NE(look, nullptr);
  EXPECT_TRUE(look->IsAutoDestroy());
  EXPECT_EQ(look->m_nScheme, 1);
  // Opens is a running total that grows with each refresh, while OpenNow is what is held at the
  // moment. The second must stay at 16 however often the palette is refreshed, or a refresh has
  // kept its old handles.
  EXPECT_EQ(theme_.Opens("TOOLBAR"), 3);
  EXPECT_EQ(theme_.OpenNow(), 16);

  // A system colour change reaches the palette.
  const COLORREF before2 = look->m_clrToolBarB;
  // One system colour is enough: the window colour turns pale green, and the toolbar shade
  // compared below has to follow it.
  const INT idx[] = {COLOR_WINDOW};
  const COLORREF window[] = {RGB(200, 250, 200)};
  ::SetSysColors(1, idx, window);
  // The shared colours are brought up to date before the look is told, so that it does not build
  // its palette from the old ones.
  globalData.UpdateSysColors();
  look->OnUpdateSystemColors();
  EXPECT_NE(look->m_clrToolBarB, before2);
  // Refreshed again (the program's windows hear of the change as well), and
  // every refresh gave back the theme data it replaced.
  EXPECT_GE(theme_.Opens("TOOLBAR"), 4);
  EXPECT_EQ(theme_.OpenNow(), 16);

  VM::DestroyInstance(FALSE);
  // The look held all the open theme data, so nothing may be left once it is gone.
  EXPECT_EQ(theme_.OpenNow(), 0);
}

// The look's class-wide switches: each redraws every window, and those that
// change colours refresh the palette first (the themes are opened again).
TEST_F(LookSwitchingTest, SwitchesOfTheGradientLookRefreshAndRedraw) {
  // The switches belong to the class and would outlast this test. They are put back by plain
  // assignment at the end, which sets the value without another refresh or redraw. The ASSERT
  // below can leave early only before a switch has been changed.
  const BOOL always = CKitVisualManager2003::m_bAlwaysUseSystemTheme,
             status = CKitVisualManager2003::m_bThemedStatusBar,
             scheme = CKitVisualManager2003::m_bSchemeColors;
  VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  auto* look = dynamic_cast<CKitVisualManager2003*>(VM::GetInstance());
  ASSERT_NE(look, nullptr);
  // The cases run in order on one look, and each starts from what the ones before it left: the
  // third expects scheme 1 because the second turned the scheme colours on. The fifth sets FALSE
  // where it is FALSE already and still expects a refresh, so a setter has to act even on an
  // unchanged value.
  struct Case {
    const char* what;
    void (*set)(BOOL);
    BOOL value;
    bool themedMain;  // the main window gets a theme of its own first
    // When false, the setter must redraw without opening the themes again.
    bool refreshes;
    // The value of m_nScheme expected after the call, whether or not this case changes it.
    int scheme;
  } cases[] = {
      {"scheme colours off", &CKitVisualManager2003::SetSchemeColors, FALSE, false, true, 0},
      {"scheme colours on", &CKitVisualManager2003::SetSchemeColors, TRUE, false, true, 1},
      {"no themed status bar", &CKitVisualManager2003::SetThemedStatusBar, FALSE, false, false, 1},
      {"only with a window theme, which the main window lacks", &CKitVisualManager2003::SetAlwaysUseSystemTheme,
       FALSE, false, true, -1},
      {"only with a window theme, which the main window has", &CKitVisualManager2003::SetAlwaysUseSystemTheme,
       FALSE, true, true, 1},
      {"always the system theme", &CKitVisualManager2003::SetAlwaysUseSystemTheme, TRUE, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Done before the setter runs, because the refresh it starts looks at whether the main window
    // has a theme. The window keeps it for the cases that follow.
    if (c.themedMain) theme_.SetWindowThemed(main_->GetSafeHwnd());
    const std::vector<int> before = Paints();
    const int opens = theme_.Opens("TOOLBAR");
    c.set(c.value);
    EXPECT_TRUE(AllGrew(before, Paints()));
    // Exactly one more opening, so a setter that refreshed twice would fail as well.
    EXPECT_EQ(theme_.Opens("TOOLBAR"), opens + (c.refreshes ? 1 : 0));
    EXPECT_EQ(look->m_nScheme, c.scheme);
  }
  // Still off from the third case; none of the later setters may turn it on again.
  EXPECT_FALSE(CKitVisualManager2003::m_bThemedStatusBar);
  CKitVisualManager2003::m_bAlwaysUseSystemTheme = always;
  CKitVisualManager2003::m_bThemedStatusBar = status;
  CKitVisualManager2003::m_bSchemeColors = scheme;
}

// ---------------------------------------------------------------- review sheets

struct Hook {
  // Appears in the trace of a failure and so tells which cell went wrong.
  const char* name;
  // The cell without its margin; it also decides how the cells are laid out on the sheet.
  CSize size;
  // The rectangle does not start at 0,0 but inside the margin, so a hook has to place everything
  // relative to it.
  std::function<void(CKitDefaultLook&, CDC*, CRect)> draw;
  // Pixels a hook may reach past its rectangle by its own rule (an active
  // docking caption is drawn one pixel larger all round).
  int reach = 0;
};

// Builds the list of hooks around a set of sample bars, tabs and buttons that are never created as
// windows. The samples are static because the draw functions use them after this function has
// returned; they are shared by all sheets, so a hook that depends on a position sets it again each
// time.
std::vector<Hook> Hooks() {
  static CKitToolBar toolbar, vertToolbar;
  static CKitMenuBar menubar;
  static CKitPopupMenuBar popup;
  static CKitStatusBar status;
  static CKitCaptionBar captionBar;
  static CKitAutoHideDockBar autoHide;
  static CKitTabWnd tabs, tabs4;
  static CKitToolbarButton hot(1, 0), pressed(2, 0), checked(3, 0);
  static CKitToolbarMenuButton item;
  static CKitPopupMenu menu;
  static CKitToolbarMenuButton menuButton;
  static CKitCaptionButton caption(HTCLOSE, FALSE);
  static CKitMiniFrameWnd floating;
  static CKitAutoHideToolBar ahStrip;
  static CKitAutoHideButton ahButton;
  static bool ready = false;
  // The samples are prepared on the first call only. Without this, each sheet would add three more
  // tabs to both tab windows, making 24 by the eighth sheet.
  if (!ready) {
    ready = true;
    toolbar.SetBarStyle(CBRS_ALIGN_TOP);
    vertToolbar.SetBarStyle(CBRS_ALIGN_LEFT);
    menubar.SetBarStyle(CBRS_ALIGN_TOP);
    for (CKitTabWnd* t : {&tabs, &tabs4}) {
      t->m_location = CKitBaseTabWnd::LOCATION_TOP;
      for (const char* label : {"One", "Two", "Three"}) t->AddTab(nullptr, label);
      // Matches the draw loops below, which pass tab 0 as the active one.
      t->m_iActiveTab = 0;
      t->m_rectTabStrip = CRect(0, 0, 200, 20);
    }
    tabs4.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D_4);
    // Both buttons are later drawn with the same ButtonPressed state, so these style bits are what
    // lets a look tell pressed from checked.
    pressed.m_nStyle = 0x20000;
    checked.m_nStyle = 0x10000;
    item.m_pParentBar = &popup;
    // Spans x 10 to 50 and ends at y 0, directly above a menu whose top is at 0, which fits the
    // drop direction set below.
    menuButton.SetRect(CRect(10, -20, 50, 0));
    menu.m_pParentButton = &menuButton;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
    caption.m_bFocused = TRUE;
    floating.m_pBar = &toolbar;
    ahButton.m_pParentBar = &ahStrip;
    ahButton.m_dwAlignment = CBRS_ALIGN_BOTTOM;
  }
  // Makes a draw function for one bar. The pointer is captured by value and stays good because the
  // bars are static; the whole cell is passed both as the bar's area and as the part to fill.
  auto bar = [](CKitBaseControlBar* b) {
    return [b](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillBarBackground(dc, b, r, r); };
  };
  return {
      {"toolbar", {180, 26}, bar(&toolbar)},
      {"vertical toolbar", {26, 120}, bar(&vertToolbar)},
      {"menu bar", {180, 22}, bar(&menubar)},
      {"popup menu", {120, 60}, bar(&popup)},
      {"status bar", {180, 20}, bar(&status)},
      {"caption bar", {180, 24}, bar(&captionBar)},
      {"auto-hide dock", {100, 24}, bar(&autoHide)},
      {"gripper", {10, 26}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawBarGripper(dc, r, TRUE, &toolbar); }},
      {"separator", {8, 26}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawSeparator(dc, &toolbar, r, TRUE); }},
      {"hot button", {24, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         // Interior first, border second, here and in the next two cells, or the fill would cover
         // the border.
         vm.OnFillButtonInterior(dc, &hot, r, VM::ButtonHighlighted);
         vm.OnDrawButtonBorder(dc, &hot, r, VM::ButtonHighlighted);
       }},
      {"pressed button", {24, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         vm.OnFillButtonInterior(dc, &pressed, r, VM::ButtonPressed);
         vm.OnDrawButtonBorder(dc, &pressed, r, VM::ButtonPressed);
       }},
      {"checked button", {24, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         vm.OnFillButtonInterior(dc, &checked, r, VM::ButtonPressed);
         vm.OnDrawButtonBorder(dc, &checked, r, VM::ButtonPressed);
       }},
      {"menu item", {120, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         COLORREF text;
         vm.OnHighlightMenuItem(dc, &item, r, text);
       }},
      {"menu border", {120, 60}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawMenuBorder(dc, &menu, r); }},
      {"docking caption", {160, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawDockingBarCaption(dc, nullptr, TRUE, r, CRect()); }, 1},
      {"inactive caption", {160, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawDockingBarCaption(dc, nullptr, FALSE, r, CRect()); }},
      {"caption button", CKitCaptionButton::GetSize(),
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         // This hook gets no rectangle: the button knows its own place, so it has to be moved into
         // the cell before each drawing.
         caption.m_ptOrg = r.TopLeft();
         vm.OnDrawCaptionButton(dc, &caption, TRUE, TRUE, FALSE, FALSE);
       }},
      {"floating caption", {120, 18},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillMiniFrameCaption(dc, r, &floating, TRUE); }},
      {"floating border", {120, 60},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawFloatingToolbarBorder(dc, &toolbar, r, CRect(4, 4, 4, 4)); }},
      {"tear-off", {120, 10}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawTearOffCaption(dc, r, TRUE); }},
      {"combo", {80, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         vm.OnDrawComboBorder(dc, r, FALSE, FALSE, TRUE, nullptr);
         // The drop button sits inside the right end of the border. For a cell from 12,12 to 92,34
         // the left edge becomes 78, then the top 14 and the bottom 32, and last the right edge
         // 90. The left edge is taken first, while right is still the full edge.
         CRect button = r;
         button.left = button.right - 14;
         button.DeflateRect(0, 2);
         button.right -= 2;
         vm.OnDrawComboDropButton(dc, button, FALSE, FALSE, TRUE, nullptr);
       }},
      {"tabs area", {200, 22}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnEraseTabsArea(dc, r, &tabs); }},
      {"tabs", {200, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         tabs.m_rectTabStrip = r;
         // From right to left, so that the active tab 0 is drawn last and lies over its neighbour.
         for (int i = 2; i >= 0; --i)
           vm.OnDrawTab(dc, CRect(r.left + i * 60, r.top, r.left + i * 60 + 60, r.top + 20), i, i == 0, &tabs);
       }},
      {"style 4 tabs", {200, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         tabs4.m_rectTabStrip = r;
         // These tabs are 70 wide but only 55 apart, so each overlaps the next by 15 pixels and
         // the drawing order shows. The last one ends at 110 + 70 = 180, inside the 200 of the
         // cell.
         for (int i = 2; i >= 0; --i)
           vm.OnDrawTab(dc, CRect(r.left + i * 55, r.top, r.left + i * 55 + 70, r.top + 20), i, i == 0, &tabs4);
       }},
      {"status pane", {80, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawStatusBarPaneBorder(dc, &status, r, 0, 0); }},
      {"progress", {120, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         vm.OnDrawStatusBarProgress(dc, &status, r, 100, 40, RGB(0, 0, 128), (COLORREF)-1, RGB(255, 255, 255),
                                    TRUE);
       }},
      {"auto-hide button", {80, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillAutoHideButtonBackground(dc, r, &ahButton); }},
      {"tasks pane", {120, 60}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillTasksPaneBackground(dc, r); }},
      {"spin", {16, 22}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawSpinButtons(dc, r, 4, FALSE, nullptr); }},
      {"browse button", {20, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         COLORREF text;
         CRect inner = r;
         // Leaves one pixel free all round, so the 20 by 20 cell gets an 18 by 18 button.
         inner.DeflateRect(1, 1);
         vm.OnDrawBrowseButton(dc, inner, nullptr, VM::ButtonHighlighted, text);
       }},
      {"calculator key", {30, 22},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawCalculatorButton(dc, r, nullptr, VM::ButtonRegular, 0, nullptr); }},
      {"planner today", {120, 20},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillPlannerCaption(dc, nullptr, r, TRUE, FALSE); }},
      {"bar area", {80, 30}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnFillBarArea(dc, r); }},
      {"outlook splitter", {160, 8}, [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawOutlookBarSplitter(dc, r); }},
      {"expand box", {10, 10},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) { vm.OnDrawControlExpandBox(dc, r, FALSE, globalData.clrBarText); }},
      {"scroll button", {20, 14},
       [](CKitDefaultLook& vm, CDC* dc, CRect r) {
         CRect button = r;
         button.top += 2;
         vm.OnDrawScrollButtons(dc, button, 2, 7, TRUE);
       }},
  };
}

// One sheet: a look together with the colours and theme it is made under.
struct Config {
  // Also the name of the picture file, so two configurations with the same name would overwrite
  // each other.
  const char* name;
  // A function and not a finished look, because the look may only be made once the scheme and the
  // theme are in place.
  std::function<std::unique_ptr<VM>()> make;
  kit::Scheme scheme;
  const char* themeScheme;  // null: no provider
};

// Draws each hook on a scratch surface with a margin of paper around its
// cell, checks the margin, then copies the cell onto the sheet.
void DrawSheet(const Config& config) {
  // Scheme, theme and look are made in this order, since a look reads colours and themes while it
  // is built. They go in reverse, so the look returns its theme data before the fake theme ends.
  kit::SchemeScope scheme(config.scheme);
  std::unique_ptr<Fake> theme;
  if (config.themeScheme) {
    theme = std::make_unique<Fake>();
    theme->SetThemeName("Luna.style", config.themeScheme);
    theme->SetAccents();
  }
  std::unique_ptr<VM> vm = config.make();
  const std::vector<Hook> hooks = Hooks();
  // The margin is also how far stray drawing is seen: anything more than 12 pixels outside the
  // cell falls off the scratch surface.
  constexpr int kMargin = 12, kWidth = 640;
  // Only the width wraps. Nothing compares y with the height of 420, so further rows of hooks need
  // this number raised to stay on the picture.
  kit::MemDC sheet(kWidth, 420, RGB(255, 255, 255));
  int x = 4, y = 4, rowHeight = 0;
  for (const Hook& hook : hooks) {
    SCOPED_TRACE(hook.name);
    // The first four cells, 180, 26, 180 and 120 wide, bring x to 534. The next needs 534 + 180 +
    // 4 = 718, more than 640, so it starts a row at y = 4 + 120 + 6 = 130, below the tallest cell
    // so far.
    if (x + hook.size.cx + 4 > kWidth) {
      x = 4;
      y += rowHeight + 6;
      rowHeight = 0;
    }
    kit::MemDC scratch(hook.size.cx + 2 * kMargin, hook.size.cy + 2 * kMargin, kPaper);
    const CRect cell(kMargin, kMargin, kMargin + hook.size.cx, kMargin + hook.size.cy);
    // With a reach of 1, a cell from 12,12 to 172,32 may be painted from 11,11 to 173,33.
    CRect allowed = cell;
    allowed.InflateRect(hook.reach, hook.reach);
    scratch.cdc().SetBkMode(TRANSPARENT);
    // The cast is inside the check as well: a look not derived from CKitDefaultLook throws here
    // and is reported like a hook that throws.
    EXPECT_NO_THROW(hook.draw(dynamic_cast<CKitDefaultLook&>(*vm), &scratch.cdc(), cell));
    // PtInRect leaves out the right and bottom edges, so the first column and row past the cell
    // already count as outside.
    for (int sy = 0; sy < scratch.height(); ++sy)
      for (int sx = 0; sx < scratch.width(); ++sx)
        if (!allowed.PtInRect(CPoint(sx, sy)) && scratch.Pixel(sx, sy) != kPaper) {
          // Given relative to the cell, so -1,5 means one pixel to the left of it.
          ADD_FAILURE() << "drawn outside its rectangle at " << sx - kMargin << "," << sy - kMargin;
          // Ends the outer loop too, so a hook is reported once and not for every stray pixel.
          sy = scratch.height();
          break;
        }
    // What the hook left unpainted shows the sheet's white.
    sheet.cdc().TransparentBlt(x, y, hook.size.cx, hook.size.cy, &scratch.cdc(), kMargin, kMargin, hook.size.cx,
                               hook.size.cy, kPaper);
    x += hook.size.cx + 6;
    rowHeight = std::max(rowHeight, static_cast<int>(hook.size.cy));
  }
  ::mkdir(KIT_REVIEW_DIR, 0755);
  // The result of mkdir is not looked at, because the directory already exists from the second
  // sheet on. If it could not be made, saving the file fails below and names the path.
  const std::string path = std::string(KIT_REVIEW_DIR) + "/" + config.name + ".png";
  const RECT all = {0, 0, sheet.width(), sheet.height()};
  EXPECT_TRUE(NvGdiSaveDCFile(sheet.hdc(), &all, path.c_str())) << path;
}

TEST(LookReview, OneSheetPerLookAndScheme) {
  BOOL savedScheme = CKitVisualManager2003::m_bSchemeColors;
  // A class-wide size that holds for all the sheets; it goes back to -1,-1 after the last one.
  CKitToolBar::m_sizeMenuImage = CSize(16, 16);
  // TRUE makes a temporary look, which draws like the installed one but leaves the docking bars'
  // switches alone.
  auto base = [] { return std::unique_ptr<VM>(new CKitDefaultLook(TRUE)); };
  auto xp = [] { return std::unique_ptr<VM>(new CKitVisualManagerXP(TRUE)); };
  auto look2003 = [] { return std::unique_ptr<VM>(new CKitVisualManager2003); };
  // The blue, olive and silver sheets share the same grey system colours, so what differs between
  // them comes from the theme's colour scheme alone.
  const Config configs[] = {
      {"default", base, kit::Scheme::Coloured, nullptr},
      {"xp", xp, kit::Scheme::Coloured, nullptr},
      {"2003-unthemed", look2003, kit::Scheme::Coloured, nullptr},
      {"2003-blue", look2003, kit::Scheme::ClassicGrey, "NormalColor"},
      {"2003-olive", look2003, kit::Scheme::ClassicGrey, "HomeStead"},
      {"2003-silver", look2003, kit::Scheme::ClassicGrey, "Metallic"},
      {"2003-8bit", look2003, kit::Scheme::EightBit, nullptr},
      {"2003-high-contrast", look2003, kit::Scheme::BlackHighContrast, nullptr},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    DrawSheet(c);
  }
  CKitToolBar::m_sizeMenuImage = CSize(-1, -1);
  CKitVisualManager2003::m_bSchemeColors = savedScheme;
}

}  // namespace
