// The tab window: strip, tabs, buttons and page in each style and location;
// tabs that shrink or scroll; the files-menu mode; the drawing order the
// look sees; keys and the close button.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitglobals.h"
#include "kittabslook.h"
#include "kittabwnd.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "menuimages.h"
#include "tabtestkit.h"

namespace {

using tabkit::TabFixture;
using Style = CKitBaseTabWnd::Style;

// Records the tabs the look is asked to draw, in order ("2" inactive, "*1" active).
class RecordingLook : public CKitVisualManager, public CKitTabsLook {
  DECLARE_DYNCREATE(RecordingLook)
 public:
  void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd) override {
    drawn.push_back((bIsActive ? "*" : "") + std::to_string(iTab));
    CKitTabsLook::OnDrawTab(pDC, rectTab, iTab, bIsActive, pTabWnd);
  }
  static std::vector<std::string> drawn;
};
IMPLEMENT_DYNCREATE(RecordingLook, CKitVisualManager)
std::vector<std::string> RecordingLook::drawn;

class TabWndTest : public TabFixture {
 protected:
  void SetUp() override {
    TabFixture::SetUp();
    ASSERT_TRUE(images_.Create(16, 16, ILC_COLOR32, 0, 1));
    CWindowDC screen(nullptr);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 16, 16));
    images_.Add(&bitmap, (COLORREF)-1);
  }
  void TearDown() override {
    DropTabs();
    images_.DeleteImageList();
    CKitVisualManager::SetDefaultManager(nullptr);
    TabFixture::TearDown();
  }
  // n tabs that show only their image: their width is image + margins,
  // whatever the font.
  CKitTabWnd& IconTabs(int n, Style style, CKitBaseTabWnd::Location location, CSize size = CSize(400, 200)) {
    CKitTabWnd& tabs = MakeTabs(n, {}, 0, style, location, size);
    const BOOL images = tabs.AttachImageList(images_.GetSafeHandle());
    for (int i = 0; i < n; ++i) {
      if (images) tabs.SetTabIcon(i, 0);
      tabs.SetTabIconOnly(i, TRUE);
    }
    return tabs;
  }
  CImageList images_;
};

// Strip, tab rectangles, overlap, buttons and page for each style at the top
// and the bottom, from the style's rules.
TEST_F(TabWndTest, LayoutPerStyleAndLocation) {
  const int textH = globalData.GetTextHeight();
  const int raisedH = std::max(16 + 7, textH + 5);
  const int flatH = ::GetSystemMetrics(SM_CYHSCROLL) + CKitBaseTabWnd::TabTextMargin / 2;
  const int compactH = std::max(16 + 4, textH + 2);
  const struct {
    Style style;
    int H;
    int imageWidth;  // the flat styles take no image list
    int extra;       // added to a tab's width
    int overlap;
    int buttons;     // placed buttons (the close button is off)
  } styles[] = {
      {CKitBaseTabWnd::STYLE_RAISED, raisedH, 16, 0, 0, 0},
      {CKitBaseTabWnd::STYLE_FLAT, flatH, 0, 0, 0, 4},
      {CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL, flatH, 0, 0, 0, 4},
      {CKitBaseTabWnd::STYLE_RAISED_SCROLLED, raisedH, 16, 0, 0, 2},
      {CKitBaseTabWnd::STYLE_SLANTED, raisedH, 16, raisedH + 8, raisedH - 5, 2},
      {CKitBaseTabWnd::STYLE_SLANTED_COMPACT, compactH, 16, compactH - 4, compactH - 5, 2},
      {CKitBaseTabWnd::STYLE_HALF_SLANTED, raisedH, 16, raisedH / 2, raisedH / 2, 0},
      {CKitBaseTabWnd::STYLE_HALF_SLANTED_SCROLLED, raisedH, 16, raisedH / 2, raisedH / 2, 2},
  };
  for (const auto& s : styles) {
    for (auto location : {CKitBaseTabWnd::LOCATION_TOP, CKitBaseTabWnd::LOCATION_BOTTOM}) {
      const bool top = location == CKitBaseTabWnd::LOCATION_TOP;
      SCOPED_TRACE(std::to_string(s.style) + (top ? " top" : " bottom"));
      CKitTabWnd& tabs = IconTabs(3, s.style, location);
      const bool flat = s.style == CKitBaseTabWnd::STYLE_FLAT || s.style == CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL;
      const bool overlapping = s.overlap > 0 && s.style != CKitBaseTabWnd::STYLE_RAISED;
      const int B = 2;
      EXPECT_EQ(tabs.GetTabsHeight(), s.H);

      int S = CMenuImages::Size().cx + CKitVisualManager::GetInstance()->GetButtonExtraBorder().cx + 4;
      if (!flat) S = std::min(s.H - 4, S + 2);
      const int T = s.buttons * (S + 3);
      CRect strip;
      tabs.GetTabsRect(strip);
      // The strip's edges along the window.
      if (flat) {
        EXPECT_EQ(strip.Height(), s.H);
        EXPECT_EQ(strip.top, top ? B - 1 : 200 - (B - 1) - s.H);
        EXPECT_EQ(strip.left, 2 + T + 1);
        if (s.style == CKitBaseTabWnd::STYLE_FLAT) {
          EXPECT_EQ(strip.right, 397);
        }
      } else {
        EXPECT_EQ(strip, CRect(2 + (overlapping && s.buttons ? S : 0), top ? 0 : 200 - s.H, 398 - T, top ? s.H : 200));
      }
      // The tabs: side by side, each overlapping the next by the style's amount.
      const int full = s.imageWidth + CKitBaseTabWnd::TabImageMargin + 2 * CKitBaseTabWnd::TabTextMargin + s.extra;
      const int lower = top && !flat ? 2 : 0;
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CRect rect;
        ASSERT_TRUE(tabs.GetTabRect(i, rect));
        const int left = strip.left + i * (full - s.overlap + 1);
        EXPECT_EQ(rect, CRect(left, strip.top + lower, left + full + (flat ? s.H / 2 : 0), strip.top + s.H - 2 + lower));
      }
      // The page: the client less the border, on the far side of the strip.
      const CRect page = tabs.GetWindowArea();
      EXPECT_EQ(page.left, 3);
      EXPECT_EQ(page.right, 397);
      if (top) {
        EXPECT_EQ(page.top, strip.bottom + B);
        EXPECT_EQ(page.bottom, 197);
      } else {
        EXPECT_EQ(page.top, 3);
        EXPECT_EQ(page.bottom, flat ? strip.top : strip.top - B);
      }
      // Buttons: the placed ones S wide; in the overlapping styles the first
      // sits left of the strip.
      int placed = 0;
      for (CKitTabButton* button : {&tabs.m_btnFirst, &tabs.m_btnLeft, &tabs.m_btnRight, &tabs.m_btnLast, &tabs.m_btnClose}) {
        if (button->GetSafeHwnd() == nullptr) continue;
        CRect r;
        button->GetWindowRect(r);
        tabs.ScreenToClient(r);
        if (r.IsRectEmpty()) continue;
        ++placed;
        EXPECT_EQ(r.Width(), S);
        if (overlapping && button == &tabs.m_btnLeft) {
          EXPECT_EQ(r.right, strip.left - 1);
        }
      }
      EXPECT_EQ(placed, s.buttons);
      EXPECT_EQ(tabs.m_wndHorzScroll.GetSafeHwnd() != nullptr, s.style == CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL);
    }
  }
}

// The flat strip follows the system: a settings change takes the new
// scroll bar height as the strip's, a colour change the new window colour
// as the active tab's fill (also under a text colour of its own). The
// raised strip keeps its height.
TEST_F(TabWndTest, TheFlatStripFollowsSettingsAndColours) {
  NONCLIENTMETRICS saved{};
  saved.cbSize = sizeof(saved);
  ASSERT_TRUE(::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(saved), &saved, 0));
  const int oldScroll = ::GetSystemMetrics(SM_CYHSCROLL);
  auto brushColour = [](CKitTabWnd& tabs) {
    LOGBRUSH lb{};
    tabs.m_brActiveTab.GetLogBrush(&lb);
    return lb.lbColor;
  };
  for (Style style : {CKitBaseTabWnd::STYLE_FLAT, CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL,
                      CKitBaseTabWnd::STYLE_RAISED}) {
    SCOPED_TRACE(style);
    const bool flat = style != CKitBaseTabWnd::STYLE_RAISED;
    CKitTabWnd& tabs = MakeTabs(3, {}, 1, style);
    const int before = tabs.GetTabsHeight();
    {
      NONCLIENTMETRICS taller = saved;
      taller.iScrollHeight = oldScroll + 9;
      ASSERT_TRUE(::SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(taller), &taller, 0));
      tabs.SendMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
      ::SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(saved), &saved, 0);
    }
    CRect strip;
    tabs.GetTabsRect(strip);
    if (flat) {
      EXPECT_EQ(tabs.GetTabsHeight(), oldScroll + 9 + CKitBaseTabWnd::TabTextMargin / 2);
      EXPECT_EQ(strip.Height(), tabs.GetTabsHeight()) << "laid out again";
    } else {
      EXPECT_EQ(tabs.GetTabsHeight(), before);
    }
    tabs.SendMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(tabs.GetTabsHeight(), before) << "and back";
    if (!flat) continue;

    // With the default text colour and with one of its own.
    for (COLORREF text : {static_cast<COLORREF>(-1), RGB(200, 0, 0)}) {
      SCOPED_TRACE(text);
      tabs.SetActiveTabTextColor(text);
      EXPECT_EQ(brushColour(tabs), globalData.clrWindow);
      {
        kit::SchemeScope scheme(kit::Scheme::Coloured);
        ASSERT_NE(globalData.clrWindow, brushColour(tabs));
        tabs.SendMessage(WM_SYSCOLORCHANGE);
        EXPECT_EQ(brushColour(tabs), globalData.clrWindow);
      }
      tabs.SendMessage(WM_SYSCOLORCHANGE);
      EXPECT_EQ(brushColour(tabs), globalData.clrWindow) << "and back";
    }
    tabs.SetActiveTabColor(RGB(1, 2, 3));
    {
      kit::SchemeScope scheme(kit::Scheme::Coloured);
      tabs.SendMessage(WM_SYSCOLORCHANGE);
      EXPECT_EQ(brushColour(tabs), RGB(1, 2, 3)) << "a colour of its own stays";
    }
  }
}

// Tabs that do not fit: without scroll buttons they share the strip, with
// them they keep their widths and the strip scrolls.
TEST_F(TabWndTest, TabsShrinkOrScroll) {
  for (Style style : {CKitBaseTabWnd::STYLE_RAISED, CKitBaseTabWnd::STYLE_RAISED_SCROLLED}) {
    SCOPED_TRACE(style);
    // 14 tabs of 60 pixels (a 48-pixel label) in a 300-pixel strip.
    CKitTabWnd& tabs = MakeTabs(14, {}, 0, style, CKitBaseTabWnd::LOCATION_TOP, CSize(304, 100));
    for (int i = 0; i < 14; ++i) tabs.m_arTabs[i]->m_bIconOnly = TRUE;
    tabs.SetTabMaxWidth(0);
    CRect strip;
    tabs.GetTabsRect(strip);
    const int full = CKitBaseTabWnd::TabImageMargin + 2 * CKitBaseTabWnd::TabTextMargin;  // 12 each, 14 fit
    CRect rect;
    tabs.GetTabRect(13, rect);
    EXPECT_EQ(rect.Width(), full);

    // Wider tabs: labels give them their width.
    for (int i = 0; i < 14; ++i) tabs.m_arTabs[i]->m_bIconOnly = FALSE;
    tabs.RecalcLayout();
    int widest = 0;
    for (int i = 0; i < 14; ++i) widest = std::max(widest, tabs.m_arTabs[i]->m_nFullWidth);
    ASSERT_GT(widest * 14, strip.Width());
    if (style == CKitBaseTabWnd::STYLE_RAISED) {
      const int share = strip.Width() / 14 - 1;
      for (int i = 0; i < 14; ++i) {
        tabs.GetTabRect(i, rect);
        EXPECT_LE(rect.Width(), tabs.m_arTabs[i]->m_nFullWidth);
        EXPECT_GE(rect.Width(), std::min(share, tabs.m_arTabs[i]->m_nFullWidth));
      }
      tabs.GetTabRect(13, rect);
      EXPECT_LE(rect.right, strip.right + 14) << "the shared tabs end near the strip's end";
      EXPECT_EQ(tabs.GetScrollOffsetMax(), 0);
    } else {
      for (int i = 0; i < 14; ++i) {
        tabs.GetTabRect(i, rect);
        EXPECT_EQ(rect.Width(), tabs.m_arTabs[i]->m_nFullWidth);
      }
      EXPECT_EQ(tabs.GetScrollOffsetMax(), tabs.GetTabsTotalWidth() - strip.Width());
      // The last tab scrolls into view and the offset stays within its range.
      EXPECT_TRUE(tabs.EnsureVisible(13));
      tabs.GetTabRect(13, rect);
      EXPECT_LE(rect.right, strip.right);
      EXPECT_LE(tabs.GetScrollOffset(), tabs.GetScrollOffsetMax());
      EXPECT_TRUE(tabs.EnsureVisible(0));
      tabs.GetTabRect(0, rect);
      EXPECT_EQ(rect.left, strip.left);
      EXPECT_EQ(tabs.GetScrollOffset(), 0);
      EXPECT_FALSE(tabs.m_btnLeft.IsWindowEnabled());
      EXPECT_TRUE(tabs.m_btnRight.IsWindowEnabled());
    }
  }
}

// The right button clicked scrolls by 20 pixels, up to the limit.
TEST_F(TabWndTest, ScrollButtonsMoveTheStrip) {
  CKitTabWnd& tabs = MakeTabs(14, {}, 0, CKitBaseTabWnd::STYLE_RAISED_SCROLLED, CKitBaseTabWnd::LOCATION_TOP,
                              CSize(304, 100));
  ASSERT_GT(tabs.GetScrollOffsetMax(), 20);
  tabs.SendMessage(WM_COMMAND, MAKEWPARAM(0xFFFF, BN_CLICKED), reinterpret_cast<LPARAM>(tabs.m_btnRight.GetSafeHwnd()));
  EXPECT_EQ(tabs.GetScrollOffset(), 20);
  for (int i = 0; i < 100; ++i)
    tabs.SendMessage(WM_COMMAND, MAKEWPARAM(0xFFFF, BN_CLICKED),
                     reinterpret_cast<LPARAM>(tabs.m_btnRight.GetSafeHwnd()));
  EXPECT_EQ(tabs.GetScrollOffset(), tabs.GetScrollOffsetMax());
  EXPECT_FALSE(tabs.m_btnRight.IsWindowEnabled());
  tabs.SendMessage(WM_COMMAND, MAKEWPARAM(0xFFFF, BN_CLICKED), reinterpret_cast<LPARAM>(tabs.m_btnLeft.GetSafeHwnd()));
  EXPECT_EQ(tabs.GetScrollOffset(), tabs.GetScrollOffsetMax() - 20);
}

// In files-menu mode tabs that do not fit are left out; the active first tab
// is clipped instead; activating a left-out tab brings it to the front.
TEST_F(TabWndTest, FilesMenuModeCutsTabs) {
  CKitTabWnd& tabs = MakeTabs(14, {}, 0, CKitBaseTabWnd::STYLE_RAISED_SCROLLED, CKitBaseTabWnd::LOCATION_TOP,
                              CSize(304, 100));
  tabs.EnableActiveFilesMenu(TRUE);
  EXPECT_TRUE(tabs.m_bTabsCut);
  CRect strip, rect;
  tabs.GetTabsRect(strip);
  tabs.GetTabRect(13, rect);
  EXPECT_TRUE(rect.IsRectEmpty());
  EXPECT_EQ(tabs.m_btnRight.m_nStdGlyph, CKitTabWnd::kGlyphBarDown);
  CWnd* last = tabs.GetTabWnd(13);
  EXPECT_TRUE(tabs.SetActiveTab(13));
  EXPECT_EQ(tabs.GetTabWnd(0), last) << "the chosen tab moved to the front";
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  tabs.GetTabRect(0, rect);
  EXPECT_FALSE(rect.IsRectEmpty());
}

TEST_F(TabWndTest, HidingTheSingleTabAndTheResizeEdge) {
  CKitTabWnd& tabs = MakeTabs(1, {}, 0);
  tabs.HideSingleTab(TRUE);
  EXPECT_EQ(tabs.GetTabsHeight(), 0);
  CRect rect;
  tabs.GetTabRect(0, rect);
  EXPECT_TRUE(rect.IsRectEmpty());
  tabs.AddTab(Page(7), "second");
  EXPECT_GT(tabs.GetTabsHeight(), 0);

  tabs.SetResizeMode(CKitTabWnd::RESIZE_VERT);
  EXPECT_EQ(tabs.m_rectResizeEdge, CRect(395, 0, 400, 200));
  const CRect page = tabs.GetWindowArea();
  EXPECT_EQ(page.left, 3);
  EXPECT_EQ(page.right, 394 - 3 + 4) << "the page reaches two pixels further towards the edge";
}

// Inactive tabs are drawn last to first, then the active one; tabs outside
// the paint's clip are skipped; a strip of five pixels or less shows none.
TEST_F(TabWndTest, DrawingOrder) {
  CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(RecordingLook));
  CKitTabWnd& tabs = MakeTabs(4, {2}, 1);
  kit::MemDC dc(400, 200);
  RecordingLook::drawn.clear();
  tabs.PaintOn(&dc.cdc(), CRect(0, 0, 400, 200));
  EXPECT_EQ(RecordingLook::drawn, (std::vector<std::string>{"3", "0", "*1"}));

  CRect first;
  tabs.GetTabRect(0, first);
  RecordingLook::drawn.clear();
  tabs.PaintOn(&dc.cdc(), first);
  EXPECT_EQ(RecordingLook::drawn, (std::vector<std::string>{"0"}));

  tabs.m_rectTabStrip.bottom = tabs.m_rectTabStrip.top + 5;
  RecordingLook::drawn.clear();
  tabs.PaintOn(&dc.cdc(), CRect(0, 0, 400, 200));
  EXPECT_TRUE(RecordingLook::drawn.empty());
}

// Ctrl+PgDn and Ctrl+PgUp walk the visible tabs round and are always eaten.
TEST_F(TabWndTest, ControlPageKeysWrap) {
  CKitTabWnd& tabs = MakeTabs(4, {1}, 3);
  const auto press = [&](CKitTabWnd& t, WPARAM key) {
    nv::test::KeyDown(VK_CONTROL);
    nv::test::RunUntilIdle();
    MSG msg{t.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    const BOOL eaten = t.PreTranslateMessage(&msg);
    nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    return eaten;
  };
  EXPECT_TRUE(press(tabs, VK_NEXT));
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_TRUE(press(tabs, VK_NEXT));
  EXPECT_EQ(tabs.GetActiveTab(), 2) << "the hidden tab is passed over";
  EXPECT_TRUE(press(tabs, VK_PRIOR));
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_TRUE(press(tabs, VK_PRIOR));
  EXPECT_EQ(tabs.GetActiveTab(), 3);

  CKitTabWnd& single = MakeTabs(1, {}, 0);
  EXPECT_TRUE(press(single, VK_NEXT)) << "eaten with nowhere to go";
  EXPECT_EQ(single.GetActiveTab(), 0);
}

// The overlapping styles give the sloped corner of the active tab to the tab
// before it.
TEST_F(TabWndTest, SlopedCornerBelongsToThePreviousTab) {
  CKitTabWnd& tabs = IconTabs(3, CKitBaseTabWnd::STYLE_SLANTED, CKitBaseTabWnd::LOCATION_TOP);
  ASSERT_TRUE(tabs.SetActiveTab(1));
  CRect rect;
  tabs.GetTabRect(1, rect);
  CPoint corner(rect.left + 1, rect.top + 1), middle(rect.CenterPoint());
  EXPECT_EQ(tabs.GetTabFromPoint(corner), 0);
  EXPECT_EQ(tabs.GetTabFromPoint(middle), 1);
  CPoint outside(1, 150);
  EXPECT_EQ(tabs.GetTabFromPoint(outside), -1);
}

}  // namespace

namespace {

// The open-tabs menu lists the visible tabs sorted without regard to case,
// their ampersands shown as such; the chosen tab becomes active.
TEST_F(TabWndTest, OpenTabsMenu) {
  kit::ScriptedMenus menus;
  CKitTabWnd& tabs = MakeTabs(5, {3}, 0, CKitBaseTabWnd::STYLE_RAISED_SCROLLED);
  const char* labels[] = {"Bravo", "a&b", "R&&D", "hidden", "Charlie"};
  for (int i = 0; i < 5; ++i) tabs.SetTabLabel(i, labels[i]);
  tabs.EnableActiveFilesMenu(TRUE);
  menus.answer = CKitTabWnd::TabsMenuCommand(4);
  tabs.SendMessage(WM_COMMAND, MAKEWPARAM(0xFFFF, BN_CLICKED), reinterpret_cast<LPARAM>(tabs.m_btnRight.GetSafeHwnd()));
  ASSERT_EQ(menus.menus.size(), 1u);
  std::vector<std::string> texts;
  std::vector<UINT> ids;
  for (const auto& item : menus.menus[0]) {
    texts.push_back(item.text);
    ids.push_back(item.id);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a&&b", "Bravo", "Charlie", "R&&D"}));
  EXPECT_EQ(ids, (std::vector<UINT>{CKitTabWnd::TabsMenuCommand(1), CKitTabWnd::TabsMenuCommand(0),
                                    CKitTabWnd::TabsMenuCommand(4), CKitTabWnd::TabsMenuCommand(2)}));
  CRect button;
  tabs.m_btnRight.GetWindowRect(button);
  EXPECT_EQ(menus.points[0], CPoint(button.left, button.bottom));
  EXPECT_EQ(tabs.GetActiveTab(), 4);
  EXPECT_EQ(CKitTabWnd::GetTabsMenuIcon(CKitTabWnd::TabsMenuCommand(4)), nullptr) << "the icons go with the menu";
}

// The close button closes the active window, and is off for a window whose
// system menu greys Close.
TEST_F(TabWndTest, CloseButtonFollowsTheSystemMenu) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0, CKitBaseTabWnd::STYLE_RAISED_SCROLLED);
  tabs.m_bCloseButton = TRUE;
  tabs.RecalcLayout();
  CWnd* greyed = tabs.GetTabWnd(1);
  greyed->ModifyStyle(0, WS_SYSMENU);
  greyed->GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  ASSERT_TRUE(tabs.SetActiveTab(1));
  EXPECT_FALSE(tabs.m_btnClose.IsWindowEnabled());
  ASSERT_TRUE(tabs.SetActiveTab(0));
  EXPECT_TRUE(tabs.m_btnClose.IsWindowEnabled());
  CRect rect;
  tabs.m_btnClose.GetWindowRect(rect);
  EXPECT_FALSE(rect.IsRectEmpty());
  const HWND first = tabs.GetTabWnd(0)->GetSafeHwnd();
  tabs.SendMessage(WM_COMMAND, MAKEWPARAM(0xFFFF, BN_CLICKED), reinterpret_cast<LPARAM>(tabs.m_btnClose.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindow(first)) << "WM_CLOSE reached the active window";
}

// A list view that records the scrolling the tab window passes on.
class ScrollList : public CListCtrl {
 public:
  std::vector<std::string> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == LVM_SCROLL) heard.push_back("scroll " + std::to_string(static_cast<int>(wParam)));
    if (message == WM_HSCROLL) heard.push_back("hscroll " + std::to_string(LOWORD(wParam)));
    return CListCtrl::WindowProc(message, wParam, lParam);
  }
};

// The shared scroll bar: a list view tab moves by pixels before it gets the
// scroll itself.
TEST_F(TabWndTest, SharedScrollBarDrivesAListView) {
  CKitTabWnd& tabs = MakeTabs(0, {}, -1, CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL);
  ScrollList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | WS_HSCROLL, CRect(0, 0, 100, 100), &tabs, 200));
  for (int c = 0; c < 4; ++c) list.InsertColumn(c, "Column", LVCFMT_LEFT, 300);
  list.InsertItem(0, "row");
  tabs.AutoDestroyWindow(FALSE);
  tabs.AddTab(&list, "List");
  EXPECT_TRUE(tabs.m_arTabs[0]->m_bIsListView);
  EXPECT_TRUE(tabs.SynchronizeScrollBar());
  SCROLLINFO shared{};
  shared.cbSize = sizeof shared;
  shared.fMask = SIF_ALL;
  tabs.m_wndHorzScroll.GetScrollInfo(&shared);
  EXPECT_EQ(shared.nMax, 1199) << "the shared bar took the list's range";
  parent().heard.clear();
  list.heard.clear();
  tabs.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 120),
                   reinterpret_cast<LPARAM>(tabs.m_wndHorzScroll.GetSafeHwnd()));
  ASSERT_EQ(list.heard.size(), 2u);
  EXPECT_EQ(list.heard[0].rfind("scroll ", 0), 0u);
  EXPECT_EQ(list.heard[1], "hscroll " + std::to_string(SB_THUMBTRACK));
  EXPECT_EQ(parent().heard, std::vector<std::string>{"hscroll " + std::to_string(SB_THUMBTRACK) + " 120"});
  tabs.RemoveAllTabs();
}

}  // namespace
