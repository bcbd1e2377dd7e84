// The looks' hooks that read real windows on the headless display: a docked
// toolbar on its dock bar and its chevron, tab buttons, bars in a rebar,
// popup menus joined to the buttons they dropped from, a docking pane's
// gripper title, and the menu shadow drawn over the screen image.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <memory>
#include <string>
#include <vector>

#include "kitdockkit.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitfaketheme.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitstandins.h"
#include "kittabs.h"
#include "kitvisualmanager2003.h"
#include "kitvisualmanagerxp.h"

namespace {

using Fake = kit::FakeThemeProvider;
using DM = CKitDrawManager;
using VM = CKitVisualManager;
constexpr COLORREF kPaper = RGB(1, 2, 3);  // no hook paints this colour

// The first pixel of `area` where `dc` differs from `ref`, counting only the
// pixels `ref` painted (those that are not paper); "" when none.
std::string FirstDifference(const kit::MemDC& dc, const kit::MemDC& ref, const CRect& area) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (ref.Pixel(x, y) != kPaper && dc.Pixel(x, y) != ref.Pixel(x, y))
        return std::to_string(x) + "," + std::to_string(y);
  return "";
}

int CountPainted(const kit::MemDC& dc) {
  int n = 0;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x) n += dc.Pixel(x, y) != kPaper;
  return n;
}

// A window's pixel as the headless display keeps it.
COLORREF WindowPixel(CWnd& wnd, int x, int y) {
  CWindowDC dc(&wnd);
  return dc.GetPixel(x, y);
}

// Gives a popup menu a window at a screen rectangle. The object keeps it:
// destroying the object destroys the window (never DestroyWindow on a menu
// object the test owns: the frame would delete itself).
void ShowMenu(CKitPopupMenu& menu, const CRect& screen, bool visible = true) {
  ASSERT_TRUE(menu.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP | (visible ? WS_VISIBLE : 0),
                            screen, nullptr, 0));
  // The popup's own creation places it for its items; the test wants it here.
  menu.SetWindowPos(nullptr, screen.left, screen.top, screen.Width(), screen.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- the gradient look on a dock bar

// The gradient look, global while the test runs, with a standard scheme of
// the fake visual style; a frame with a top and a left dock bar.
class GradientLookWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theme_.SetAccents();
    VM::DestroyInstance(FALSE);
    vm_ = new CKitVisualManager2003;
    ASSERT_EQ(VM::GetInstance(), vm_);
    ASSERT_TRUE(vm_->m_bStandardScheme);
    top_ = frame_.AddDockBar(CBRS_ALIGN_TOP);
    left_ = frame_.AddDockBar(CBRS_ALIGN_LEFT);
    ASSERT_TRUE(top_ && left_);
  }
  void TearDown() override { delete vm_; }

  // A toolbar of `buttons` buttons docked on a dock bar. No images are
  // loaded, so the buttons take the default size and draw nothing at rest.
  void Dock(CKitToolBar& bar, CKitDockBar* dock, int buttons, UINT customizeCmd = 0) {
    for (int i = 0; i < buttons; ++i) bar.AddButton(new CKitToolbarButton(100 + i, 0));
    if (customizeCmd) bar.EnableCustomizeButton(TRUE, customizeCmd, "Customize...");
    const DWORD side = dock == top_ ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    ASSERT_TRUE(bar.Create(&frame_.wnd(), WS_CHILD | WS_VISIBLE | side, 200 + next_++));
    ASSERT_TRUE(dock->DockControlBar(&bar, DOCK_BY_NONE));
    ASSERT_EQ(bar.GetParent(), dock);
  }
  // Dock bars keep their bars until told: a bar that goes first leaves.
  static void Undock(CKitToolBar& bar) {
    if (auto* dock = DYNAMIC_DOWNCAST(CKitDockBar, bar.GetParent())) dock->RemoveControlBar(&bar);
    bar.DestroyWindow();
  }
  // The bar's window rectangle in its own window coordinates, and where its
  // client area lies in them.
  static CRect WindowRect(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return CRect(0, 0, r.Width(), r.Height());
  }
  static CPoint ClientOrigin(CWnd& wnd) {
    CRect window;
    wnd.GetWindowRect(window);
    CPoint origin(0, 0);
    wnd.ClientToScreen(&origin);
    return origin - window.TopLeft();
  }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Fake theme_;
  CKitVisualManager2003* vm_ = nullptr;
  kit::DockFrame frame_{CSize(500, 300)};
  CKitDockBar* top_ = nullptr;
  CKitDockBar* left_ = nullptr;
  UINT next_ = 0;
};

// Painted by its own window: the cut corners show the dock bar's gradient,
// the edge and corner pixels are the look's, and the client area continues
// one gradient that spans the bar's borders.
TEST_F(GradientLookWindowsTest, PaintedWindowShowsTheDockBarInItsCornersAndOneGradientAcrossItsBorders) {
  CKitToolBar bar;
  Dock(bar, top_, 3);
  bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  const CRect window = WindowRect(bar);
  ASSERT_GT(window.Width(), 20);

  // The dock bar's own background where the toolbar lies on it.
  CRect dockClient;
  top_->GetClientRect(dockClient);
  kit::MemDC dock(dockClient.Width(), dockClient.Height(), kPaper);
  vm_->OnFillBarBackground(&dock.cdc(), top_, dockClient, dockClient, FALSE);
  CRect placed;
  bar.GetWindowRect(placed);
  top_->ScreenToClient(placed);
  EXPECT_EQ(WindowPixel(bar, 0, 0), dock.Pixel(placed.left, placed.top)) << "top-left corner";
  EXPECT_EQ(WindowPixel(bar, window.right - 1, 0), dock.Pixel(placed.right - 1, placed.top)) << "top-right corner";
  EXPECT_EQ(WindowPixel(bar, 1, 0), vm_->m_clrCornerTop);
  EXPECT_EQ(WindowPixel(bar, window.right - 2, window.bottom - 2), vm_->m_clrCornerBottom);
  EXPECT_EQ(WindowPixel(bar, window.Width() / 2, window.bottom - 1), vm_->m_clrToolBarEdge);

  // The client area: its buttons draw nothing at rest and without images,
  // so all of it is the gradient over the client grown by the borders.
  CRect client;
  bar.GetClientRect(client);
  const CRect borders = bar.GetBorders();
  CRect grown = client;
  grown.InflateRect(borders.left, borders.top, borders.right, borders.bottom);
  kit::MemDC ref(client.Width(), client.Height(), kPaper);
  DM(ref.cdc()).FillGradient(grown, vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE, 25, 0);
  const CPoint origin = ClientOrigin(bar);
  std::string where;
  for (int y = 0; y < client.Height() && where.empty(); ++y)
    for (int x = 0; x < client.Width(); ++x)
      if (WindowPixel(bar, origin.x + x, origin.y + y) != ref.Pixel(x, y)) {
        where = std::to_string(x) + "," + std::to_string(y);
        break;
      }
  EXPECT_EQ(where, "") << "first client pixel off the grown gradient";
  Undock(bar);
}

// A floating toolbar has no borders to span: its gradient covers its
// client area alone.
TEST_F(GradientLookWindowsTest, FloatingToolbarsGradientCoversItsClientAlone) {
  auto* floating = new CKitMiniFrameWnd;
  ASSERT_TRUE(floating->Create("Floating", WS_VISIBLE, CRect(300, 300, 450, 360), nullptr));
  CKitToolBar bar;
  bar.AddButton(new CKitToolbarButton(100, 0));
  ASSERT_TRUE(bar.Create(floating, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 200));
  ASSERT_FALSE(bar.IsDocked());
  ASSERT_NE(bar.GetBorders(), CRect(0, 0, 0, 0));
  const CRect client(0, 0, 80, 30);
  kit::MemDC dc(80, 30, kPaper), ref(80, 30, kPaper);
  vm_->OnFillBarBackground(&dc.cdc(), &bar, client, client, FALSE);
  DM(ref.cdc()).FillGradient(client, vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE, 25, 0);
  EXPECT_EQ(FirstDifference(dc, ref, client), "");
  bar.DestroyWindow();
  floating->DestroyWindow();
}

// The chevron of a docked toolbar is drawn with the bar's non-client area:
// from the button to the window's far edge, hot while its menu is dropped
// or the button pressed, with the menu glyph at the far end and the
// hidden-buttons glyph at the near end.
TEST_F(GradientLookWindowsTest, ChevronIsDrawnToTheWindowsEdgeWithTheBackground) {
  struct Case {
    const char* what;
    bool vertical;
    bool dropped;
    UINT style;
    int length;  // 0: as laid out; else the client length the bar is squeezed to
    BOOL hot;
  } cases[] = {
      {"at rest", false, false, 0, 0, FALSE},
      {"menu dropped down", false, true, 0, 0, TRUE},
      {"pressed", false, false, TBBS_PRESSED, 0, TRUE},
      {"with hidden buttons", false, false, 0, 60, FALSE},
      {"vertical, dropped", true, true, 0, 0, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolBar bar;
    Dock(bar, c.vertical ? left_ : top_, 5, 900);
    if (c.length) {
      CRect inside(0, 0, 0, 0);
      bar.CalcInsideRect(inside, TRUE);
      bar.SetWindowPos(nullptr, 0, 0, c.length - inside.Width(), WindowRect(bar).Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      bar.PositionButtons();
    }
    auto* chevron = bar.GetCustomizeButton();
    ASSERT_NE(chevron, nullptr);
    ASSERT_FALSE(chevron->Rect().IsRectEmpty());
    ASSERT_EQ(!chevron->GetInvisibleButtons().IsEmpty(), c.length != 0);
    CKitPopupMenu menu;  // no window: enough to count as dropped down
    if (c.dropped) chevron->m_pOpenPopup = &menu;
    chevron->m_nStyle |= c.style;

    const CRect window = WindowRect(bar);
    kit::MemDC dc(window.Width(), window.Height(), kPaper);
    vm_->OnFillBarBackground(&dc.cdc(), &bar, window, window, TRUE);

    // Where the chevron lies in window coordinates, and what reaches the
    // window's edge beyond it.
    CRect button = chevron->Rect();
    button.OffsetRect(ClientOrigin(bar));
    CRect expected = window;
    if (c.vertical) {
      expected.top = button.top;
      EXPECT_EQ(chevron->GetExtraSize(), CSize(window.right - button.right, 0));
    } else {
      expected.left = button.left;
      EXPECT_EQ(chevron->GetExtraSize(), CSize(0, window.bottom - button.bottom));
    }
    kit::MemDC ref(window.Width(), window.Height(), kPaper);
    vm_->OnDrawCustomizeButton(&ref.cdc(), expected, !c.vertical, c.hot, TRUE, c.length != 0);
    EXPECT_EQ(FirstDifference(dc, ref, window), "");
    chevron->m_pOpenPopup = nullptr;
    Undock(bar);
  }
}

// The chevron's own paint reaches the client's far edge and the extra size,
// and takes the glyphs from the button.
TEST_F(GradientLookWindowsTest, ChevronButtonFillsToTheClientEdgeAndDrawsTheGlyphsItself) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    CKitToolBar bar;
    Dock(bar, vertical ? left_ : top_, 3, 900);
    auto* chevron = bar.GetCustomizeButton();
    ASSERT_NE(chevron, nullptr);
    chevron->SetExtraSize(vertical ? 3 : 0, vertical ? 0 : 2);
    chevron->SetDefaultDraw(TRUE);
    CRect client;
    bar.GetClientRect(client);
    kit::MemDC dc(client.Width() + 6, client.Height() + 6, kPaper);
    vm_->OnFillButtonInterior(&dc.cdc(), chevron, chevron->Rect(), VM::ButtonHighlighted);
    EXPECT_FALSE(chevron->IsDefaultDraw()) << "the look drew the glyphs";

    CRect expected = chevron->Rect();
    if (vertical)
      expected.bottom = client.bottom;
    else
      expected.right = client.right;
    expected.right += vertical ? 3 : 0;
    expected.bottom += vertical ? 0 : 2;
    kit::MemDC ref(dc.width(), dc.height(), kPaper);
    vm_->OnDrawCustomizeButton(&ref.cdc(), expected, !vertical, TRUE, TRUE, FALSE);
    EXPECT_EQ(FirstDifference(dc, ref, CRect(0, 0, dc.width(), dc.height())), "");
    EXPECT_EQ(CountPainted(dc), CountPainted(ref)) << "nothing beyond the chevron";
    Undock(bar);
  }
}

// A toolbar's menu button whose menu is open takes the toolbar's gradient,
// reaching down to the menu.
TEST_F(GradientLookWindowsTest, DroppedMenuButtonTakesTheToolbarGradientToItsMenu) {
  CKitToolBar toolbar;
  CKitToolbarMenuButton button;
  button.m_pParentBar = &toolbar;
  CKitPopupMenu menu;
  ShowMenu(menu, CRect(100, 122, 220, 200));
  menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
  button.m_pOpenPopup = &menu;
  kit::MemDC dc(60, 40, kPaper);
  vm_->OnFillButtonInterior(&dc.cdc(), &button, CRect(0, 0, 50, 22), VM::ButtonHighlighted);
  button.m_pOpenPopup = nullptr;
  // One pixel in from (0, 0, 49, 21) grown 4 toward the menu.
  const CRect fill(1, 1, 48, 24);
  kit::MemDC ref(60, 40, kPaper);
  DM(ref.cdc()).FillGradient(fill, vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE);
  EXPECT_EQ(FirstDifference(dc, ref, CRect(0, 0, 60, 40)), "");
  EXPECT_EQ(CountPainted(dc), fill.Width() * fill.Height());
}

// A tab window's scroll button shows the strip behind it: the strip's
// gradient, taken where the button lies in the tab window.
TEST_F(GradientLookWindowsTest, TabButtonShowsTheStripWhereItLies) {
  for (auto location : {CKitBaseTabWnd::LOCATION_TOP, CKitBaseTabWnd::LOCATION_BOTTOM}) {
    SCOPED_TRACE(location == CKitBaseTabWnd::LOCATION_TOP ? "tabs at the top" : "tabs at the bottom");
    CKitTabWnd tabs;
    ASSERT_TRUE(tabs.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 110),
                              &frame_.wnd(), 1));
    tabs.m_location = location;
    const bool top = location == CKitBaseTabWnd::LOCATION_TOP;
    tabs.m_rectTabStrip = top ? CRect(0, 0, 300, 22) : CRect(0, 78, 300, 100);
    const CRect at = top ? CRect(250, 6, 266, 18) : CRect(250, 82, 266, 94);
    CKitTabButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, at, &tabs, 2));

    kit::MemDC dc(at.Width(), at.Height(), kPaper);
    vm_->OnFillTabButton(&dc.cdc(), CRect(0, 0, at.Width(), at.Height()), &button, &tabs);
    kit::MemDC strip(300, 100, kPaper);
    vm_->OnEraseTabsArea(&strip.cdc(), top ? CRect(0, 0, 300, 22) : CRect(0, 78, 300, 100), &tabs);
    std::string where;
    for (int y = 0; y < at.Height() && where.empty(); ++y)
      for (int x = 0; x < at.Width(); ++x)
        if (dc.Pixel(x, y) != strip.Pixel(at.left + x, at.top + y)) {
          where = std::to_string(x) + "," + std::to_string(y);
          break;
        }
    EXPECT_EQ(where, "") << "first pixel that is not the strip's";
  }
}

// Stands for the rebar, which the toolbars area has yet to build: the
// gradient look knows it by its class name.
class CKitReBar : public CKitControlBar {
  DECLARE_DYNAMIC(CKitReBar)
};
IMPLEMENT_DYNAMIC(CKitReBar, CKitControlBar)

// A rebar and the bars in it are a flat button face in every scheme.
TEST(GradientLookRebar, BarsInARebarAreFlatInEveryScheme) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  kit::FrameHost host(CSize(300, 200));
  const struct {
    const char* style;  // null: no visual style
    int scheme;
  } cases[] = {{nullptr, -1}, {"NormalColor", 1}, {"HomeStead", 2}, {"Metallic", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    std::unique_ptr<Fake> theme;
    if (c.style) {
      theme = std::make_unique<Fake>();
      theme->SetThemeName("Luna.style", c.style);
      theme->SetAccents();
    }
    CKitVisualManager2003 look;
    ASSERT_EQ(look.m_nScheme, c.scheme);
    CKitReBar rebar;
    ASSERT_TRUE(rebar.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 30), host.get(),
                               1));
    CKitToolBar inside;
    ASSERT_TRUE(inside.Create(&rebar, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 2));
    CKitToolBar outside;
    outside.SetBarStyle(CBRS_ALIGN_TOP);
    for (CKitBaseControlBar* bar : {static_cast<CKitBaseControlBar*>(&rebar), static_cast<CKitBaseControlBar*>(&inside)}) {
      kit::MemDC dc(40, 20, kPaper);
      look.OnFillBarBackground(&dc.cdc(), bar, CRect(0, 0, 40, 20), CRect(5, 5, 30, 15));
      EXPECT_TRUE(dc.RectIs(CRect(5, 5, 30, 15), globalData.clrBtnFace));
      EXPECT_EQ(CountPainted(dc), 25 * 10) << "only the clip rectangle";
    }
    kit::MemDC free(40, 20, kPaper);
    look.OnFillBarBackground(&free.cdc(), &outside, CRect(0, 0, 40, 20), CRect(5, 5, 30, 15));
    EXPECT_FALSE(free.RectIs(CRect(5, 5, 30, 15), globalData.clrBtnFace)) << "a toolbar outside keeps its gradient";
  }
}

// ---------------------------------------------------------------- the flat look's menus

// The flat look, and a frame whose top holds a 600 x 24 menu bar window
// with a menu button at (40, 1, 90, 23) of its client area.
class MenuWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bar_.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 300));
    bar_.SetWindowPos(nullptr, 0, 0, 600, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    button_.SetRect(CRect(40, 1, 90, 23));
    button_.m_pParentBar = &bar_;
    bar_.ClientToScreen(&origin_);
  }
  // A rectangle of the bar's client area on the screen.
  CRect OnScreen(CRect r) const {
    r.OffsetRect(origin_);
    return r;
  }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  kit::MenuImageSizeScope images_{CSize(16, 16)};
  CKitVisualManagerXP vm_{TRUE};
  kit::FrameHost host_{CSize(600, 300)};
  CKitMenuBar bar_;
  CKitToolbarMenuButton button_;
  CPoint origin_{0, 0};
};

// The strip that joins a menu to its button is found where the button lies
// over the menu's window, not where its rectangle says in the bar.
TEST_F(MenuWindowsTest, JoinFollowsTheButtonOnTheScreen) {
  struct Case {
    const char* what;
    CKitPopupMenu::DropDirection dir;
    CRect menu;   // in the bar's client coordinates
    CRect strip;  // in the menu's
  } cases[] = {
      {"below the button", CKitPopupMenu::DROP_DIRECTION_BOTTOM, CRect(30, 23, 150, 103), CRect(11, 0, 58, 1)},
      {"right of the button", CKitPopupMenu::DROP_DIRECTION_RIGHT, CRect(90, -5, 210, 75), CRect(0, 7, 1, 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitPopupMenu menu;
    ShowMenu(menu, OnScreen(c.menu));
    menu.m_pParentButton = &button_;
    menu.m_nDropDirection = c.dir;
    kit::MemDC dc(120, 80);
    vm_.OnDrawMenuBorder(&dc.cdc(), &menu, CRect(0, 0, 120, 80));
    EXPECT_TRUE(dc.RectIs(c.strip, vm_.m_clrBarBkgnd)) << dc.FirstMismatch(c.strip, vm_.m_clrBarBkgnd);
    const bool row = c.strip.Height() == 1;
    const CPoint before = row ? CPoint(c.strip.left - 1, 0) : CPoint(0, c.strip.top - 1);
    const CPoint after = row ? CPoint(c.strip.right, 0) : CPoint(0, c.strip.bottom);
    EXPECT_EQ(dc.Pixel(before.x, before.y), vm_.m_clrMenuBorder);
    EXPECT_EQ(dc.Pixel(after.x, after.y), vm_.m_clrMenuBorder);
  }
}

// A menu-bar button whose menu is open is framed in the menu's border
// colour and reaches toward the menu (4 pixels, or 1 when the menu is the
// narrower), casting a shadow unless the menu says none; a menu that never
// showed leaves the button's usual frame.
TEST_F(MenuWindowsTest, DroppedButtonReachesItsOpenMenu) {
  struct Case {
    const char* what;
    int menuWidth;
    bool visible, wasShown, noShadow;
    int reach;  // -1: the usual frame
    bool shadow;
  } cases[] = {
      {"open menu wider than the button", 120, true, false, false, 4, true},
      {"open menu narrower than the button", 30, true, false, false, 1, true},
      {"hidden, but it has shown", 120, false, true, false, 4, true},
      {"menu without shadow", 120, true, false, true, 4, false},
      {"menu that never showed", 120, false, false, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitPopupMenu menu;
    ShowMenu(menu, OnScreen(CRect(40, 23, 40 + c.menuWidth, 103)), c.visible);
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
    menu.m_bFramePainted = c.wasShown;
    menu.m_bNoShadow = c.noShadow;
    button_.m_pOpenPopup = &menu;
    kit::MemDC dc(70, 40);
    vm_.OnDrawButtonBorder(&dc.cdc(), &button_, CRect(0, 0, 50, 22), VM::ButtonPressed);
    if (c.reach < 0) {
      EXPECT_EQ(dc.Pixel(10, 20), vm_.m_clrMenuItemBorder);
      EXPECT_EQ(dc.Pixel(10, 21), RGB(255, 255, 255));
    } else {
      EXPECT_EQ(dc.Pixel(10, 20 + c.reach), vm_.m_clrMenuBorder) << "bottom edge moved toward the menu";
      EXPECT_EQ(dc.Pixel(48, 10), vm_.m_clrMenuBorder);
      EXPECT_EQ(dc.Pixel(10, 19 + c.reach), RGB(255, 255, 255)) << "the frame alone, no fill";
    }
    EXPECT_EQ(dc.Pixel(51, 12) != RGB(255, 255, 255), c.shadow) << "shadow right of the button";
    button_.m_pOpenPopup = nullptr;
  }
}

// A sub-menu of a toolbar-options menu opens the two border columns that
// face its parent menu, over the height of its first item, on the side and
// end where the parent lies.
TEST_F(MenuWindowsTest, ToolbarOptionsSubMenuOpensTheColumnsFacingItsParent) {
  kit::PopupMenu parent;
  ShowMenu(parent, CRect(300, 100, 420, 260));
  CKitToolbarMenuButton options;
  options.m_bToolBarOptions = TRUE;
  struct Case {
    const char* what;
    CRect screen;
    BOOL suspended;
    CRect strip;  // empty: the border stays whole
  } cases[] = {
      {"left of the parent and above it", CRect(150, 50, 270, 130), TRUE, CRect(118, 59, 120, 75)},
      {"right of the parent and below it", CRect(420, 120, 540, 200), TRUE, CRect(0, 1, 2, 16)},
      {"parent showing its rarely used items", CRect(150, 50, 270, 130), FALSE, CRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent.m_bRecentlyUsedSuspended = c.suspended;
    kit::PopupMenu sub(120, 20);
    ShowMenu(sub, c.screen);
    // Items added after the window: the stand-in's own rows, not a layout.
    sub.AddItem(1, "One");
    sub.AddItem(2, "Two");
    options.m_pParentBar = parent.GetMenuBar();
    sub.m_pParentButton = &options;
    kit::MemDC dc(120, 80);
    vm_.OnDrawMenuBorder(&dc.cdc(), &sub, CRect(0, 0, 120, 80));
    if (c.strip.IsRectEmpty()) {
      EXPECT_TRUE(dc.RectIs(CRect(119, 0, 120, 80), vm_.m_clrMenuBorder));
      continue;
    }
    EXPECT_TRUE(dc.RectIs(c.strip, vm_.m_clrBarBkgnd)) << dc.FirstMismatch(c.strip, vm_.m_clrBarBkgnd);
    EXPECT_NE(dc.Pixel(c.strip.left, c.strip.top - 1), vm_.m_clrBarBkgnd);
    EXPECT_NE(dc.Pixel(c.strip.left, c.strip.bottom), vm_.m_clrBarBkgnd);
  }
}

// The opened item of a toolbar-options menu widens 10 pixels to the right
// unless its menu starts 200 or more pixels left of the frame, and 10 to the
// left when the menu ends less than 200 pixels inside the frame's right edge.
TEST_F(MenuWindowsTest, OpenedToolbarOptionsItemWidensNearTheFramesEdges) {
  CRect frame;
  host_->GetWindowRect(frame);
  struct Case {
    const char* what;
    int menuLeft;  // screen; the menu is 100 wide
    int left, right;
  } cases[] = {
      {"199 pixels left of the frame", frame.left - 199, 20, 70},
      {"200 pixels left of the frame", frame.left - 200, 20, 60},
      {"at the frame's right edge", frame.right - 100, 10, 70},
  };
  CKitToolbarMenuButton item;
  item.m_bToolBarOptions = TRUE;
  item.m_pParentBar = &bar_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitPopupMenu menu;
    ShowMenu(menu, CRect(c.menuLeft, frame.top + 40, c.menuLeft + 100, frame.top + 140));
    item.m_pOpenPopup = &menu;
    kit::MemDC dc(100, 30);
    COLORREF text = 0;
    vm_.OnHighlightMenuItem(&dc.cdc(), &item, CRect(20, 5, 60, 25), text);
    EXPECT_EQ(dc.Pixel(c.left, 15), vm_.m_clrMenuBorder);
    EXPECT_EQ(dc.Pixel(c.right - 1, 15), vm_.m_clrMenuBorder);
    EXPECT_EQ(dc.Pixel(c.left - 1, 15), RGB(255, 255, 255));
    EXPECT_EQ(dc.Pixel(c.right, 15), RGB(255, 255, 255));
    EXPECT_EQ(dc.Pixel(c.left + 5, 15), vm_.m_clrBarBkgnd);
    item.m_pOpenPopup = nullptr;
  }
}

// In a menu's window the separator starts right of the image column (of
// double width in the menu that lists a toolbar's buttons) and runs on to
// the client's edge when that is less than 50 pixels further; the
// background's image column takes the same width in both looks.
TEST_F(MenuWindowsTest, MenuBarInItsWindowAlignsSeparatorsAndImageColumn) {
  struct Case {
    const char* what;
    int sideBarMode;
    int gap;  // from the separator's right end to the client's right edge
    int firstX;
    bool toEdge;
  } cases[] = {
      {"ordinary menu, near the edge", 2, 49, 2 + 16 + 3 + 1, true},
      {"ordinary menu, far from the edge", 2, 50, 2 + 16 + 3 + 1, false},
      {"toolbar's buttons menu", 0, 60, 2 + 2 * 16 + 3 * 3 + 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitPopupMenu menu;
    ShowMenu(menu, CRect(100, 100, 300, 200));
    menu.SetSideBarMode(c.sideBarMode);
    CKitPopupMenuBar* bar = menu.GetMenuBar();
    // The popup made its bar with its window.
    ASSERT_NE(bar->GetSafeHwnd(), nullptr);
    bar->SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    bar->GetClientRect(client);
    const int right = client.right - c.gap, lastX = c.toEdge ? client.right - 1 : right - 1;

    kit::MemDC line(220, 10, kPaper);
    vm_.OnDrawSeparator(&line.cdc(), bar, CRect(2, 0, right, 10), FALSE);
    EXPECT_EQ(line.Pixel(c.firstX - 1, 5), kPaper);
    EXPECT_NE(line.Pixel(c.firstX, 5), kPaper);
    EXPECT_NE(line.Pixel(lastX, 5), kPaper);
    EXPECT_EQ(line.Pixel(lastX + 1, 5), kPaper);

    const int column = c.sideBarMode == 0 ? 2 * 16 + 4 * 3 + 4 : 16 + 2 * 3 + 1;
    kit::MemDC back(200, 100, kPaper);
    vm_.OnFillBarBackground(&back.cdc(), bar, CRect(0, 0, 200, 100), CRect());
    EXPECT_TRUE(back.RectIs(CRect(0, 0, column, 100), vm_.m_clrBarBkgnd));
    EXPECT_TRUE(back.RectIs(CRect(column, 0, 200, 100), vm_.m_clrMenuLight));
    {
      CKitVisualManager2003 look;
      kit::MemDC gradient(200, 100, kPaper);
      look.OnFillBarBackground(&gradient.cdc(), bar, CRect(0, 0, 200, 100), CRect());
      EXPECT_NE(gradient.Pixel(column - 1, 50), look.m_clrMenuLight);
      EXPECT_TRUE(gradient.RectIs(CRect(column, 0, 200, 100), look.m_clrMenuLight));
    }
  }
}

// A docking pane's gripper in the flat look is the whole deflated strip
// with the pane's window title written over it.
TEST_F(MenuWindowsTest, DockingPaneGripperCarriesItsTitle) {
  kit::KitFrameHost host(CSize(400, 300));
  for (const char* title : {"Output", ""}) {
    SCOPED_TRACE(*title ? "titled" : "untitled");
    CKitDockingControlBar pane;
    ASSERT_TRUE(pane.CreateEx(0, title, host.get(), CRect(0, 0, 200, 150), FALSE, 700, WS_VISIBLE | CBRS_ALIGN_LEFT,
                              0, BAR_STYLE_ALL));
    kit::MemDC dc(120, 20, kPaper);
    dc.cdc().SetBkMode(TRANSPARENT);
    vm_.OnDrawBarGripper(&dc.cdc(), CRect(0, 0, 120, 20), FALSE, &pane);
    // Dots on the bar face, and the title's (smoothed) letters.
    int text = 0, dots = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x) {
        const COLORREF c = dc.Pixel(x, y);
        dots += c == vm_.m_clrGripper;
        text += c != vm_.m_clrGripper && c != globalData.clrBarFace && c != kPaper;
      }
    EXPECT_EQ(text > 30, *title != 0) << text << " title pixels";
    EXPECT_GT(dots, 50) << "the gripper pattern";
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 4, 20), kPaper)) << "deflated by 4";
    EXPECT_TRUE(dc.RectIs(CRect(116, 0, 120, 20), kPaper));
  }
}

// The menu shadow reads what lies under the menu from the screen: drawn for
// a joined button, it darkens the screen image except over the button.
TEST_F(MenuWindowsTest, ShadowOverTheScreenLeavesTheJoinedButtonAlone) {
  const COLORREF under = RGB(120, 180, 240);
  CWnd below;
  ASSERT_TRUE(below.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(under)), "", WS_POPUP | WS_VISIBLE,
                             CRect(100, 100, 400, 300), nullptr, 0));
  const CRect menu(150, 150, 250, 230), button(245, 160, 280, 180);
  for (bool joined : {true, false}) {
    SCOPED_TRACE(joined ? "joined to a button" : "free");
    // Painted and shown on the screen image again: the last pass darkened it.
    below.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    nv::test::RunUntilIdle();
    CWindowDC screen(nullptr);
    ASSERT_EQ(screen.GetPixel(251, 170), under);
    vm_.OnDrawMenuShadow(&screen, menu, joined ? button : CRect(0, 0, 0, 0), 4, 100, 75, nullptr, nullptr, FALSE);
    EXPECT_EQ(screen.GetPixel(251, 170) == under, joined) << "beside the button";
    EXPECT_NE(screen.GetPixel(251, 200), under) << "below the button";
    EXPECT_NE(screen.GetPixel(200, 231), under) << "under the menu";
    EXPECT_EQ(screen.GetPixel(200, 200), under) << "the menu's own area";
  }
  below.DestroyWindow();
}

}  // namespace
