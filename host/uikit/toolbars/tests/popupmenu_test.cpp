// Popup menus on the headless display with the manual clock and a work area
// set by the test: measuring tables, import, the menu delay, placement
// against the work area, keyboard and chain closing, recent files, many
// popups with refusals, animation, scrolling and what a closed popup leaves
// on the screen.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/usertest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittoolbarkit.h"
#include "menutestkit.h"

namespace {

using menutest::Commands;
using menutest::kFirst;
using menutest::Menu;
using menutest::MenuFrame;
using menutest::Texts;

// The work area the popups must fit in. It is 40 rows shorter than the 800 by 600 screen that
// SetUp installs, so a popup placed against the screen instead of the work area ends up at the
// wrong height and fails the placement test.
const CRect kWork(0, 0, 800, 560);

// A menu item of a fixed size.
class FixedItem : public CKitToolbarMenuButton {
 public:
  // The given size comes back from CalculateSize whatever the device context, default size or
  // orientation, so the expected bar sizes follow from plain sums and not from a font.
  FixedItem(int cx, int cy, LPCTSTR text = "item", UINT style = 0) : size_(cx, cy) {
    m_nID = kFirst;
    m_strText = text;
    m_bShowText = TRUE;
    m_nStyle = style;
  }
  SIZE CalculateSize(CDC*, const CSize&, BOOL) override { return size_; }

 private:
  CSize size_;
};

CKitToolbarButton* Separator() {
  auto* separator = new CKitToolbarButton;
  separator->m_nStyle = TBBS_SEPARATOR;
  return separator;
}

// ---------------------------------------------------------------- measuring and import

TEST(PopupMenuBarMeasure, ColumnsSeparatorsTabsAndTheMaximumWidth) {
  // The items are factories rather than buttons, so a row of the table holds no live object and
  // each bar gets buttons made for it alone. A maxWidth of -1 stands for no limit.
  struct Case {
    const char* what;
    std::vector<std::function<CKitToolbarButton*()>> items;
    int maxWidth;
    CSize size;
    std::vector<UINT> columns;
  };
  // The inner lambda captures by copy because it runs after this call has returned, when
  // references to the parameters would dangle. The text is copied as a pointer, which is enough
  // for the string literals used here.
  auto item = [](int cx, int cy, LPCTSTR text = "item", UINT style = 0) {
    return [=]() -> CKitToolbarButton* { return new FixedItem(cx, cy, text, style); };
  };
  auto separator = []() -> CKitToolbarButton* { return Separator(); };
  // The expected sizes are sums with a border of 2 each way. Three items give 120 + 2 wide and 3 *
  // 20 + 2 high. With a break, the widest items are 70 and 90 with 1 between the columns, so the
  // right edges are 70 + 1 = 71 and 71 + 90 + 2 = 163. The height comes from the taller second
  // column, 20 + 30 + 20 = 70, plus 2. An empty bar still has a size of its own but no column.
  const Case cases[] = {
      {"empty", {}, -1, CSize(52, 22), {}},
      {"three items", {item(80, 20), item(120, 20), item(100, 20)}, -1, CSize(122, 62), {122}},
      {"a separator adds 8", {item(80, 20), separator, item(120, 20), item(100, 20)}, -1, CSize(122, 70), {122}},
      {"a shortcut adds 10", {item(80, 20), item(100, 20, "a\tb")}, -1, CSize(112, 42), {112}},
      {"a break starts a column",
       {item(50, 20), item(60, 20), item(70, 20), item(40, 20, "x", TBBS_BREAK), item(90, 30), item(40, 20)},
       -1,
       CSize(70 + 1 + 90 + 2, 70 + 2),
       {71, 163}},
      {"the maximum width", {item(99, 20), item(40, 20)}, 100, CSize(100, 42), {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitPopupMenuBar bar;
    for (const auto& make : c.items) bar.AddButton(make());
    // The limit has to be set before CalcSize, which measures the items, fills m_arColumnRight and
    // marks the texts that do not fit.
    bar.SetMaxWidth(c.maxWidth);
    EXPECT_EQ(bar.CalcSize(FALSE), c.size);
    std::vector<UINT> columns;
    for (int i = 0; i < bar.m_arColumnRight.GetSize(); ++i) columns.push_back(bar.m_arColumnRight[i]);
    EXPECT_EQ(columns, c.columns);
    // Only the case with a limit has its texts checked. The guard also keeps GetButton away from
    // the bar without items.
    if (c.maxWidth > 0) {
      EXPECT_FALSE(bar.GetButton(0)->m_bTextFits) << "99 > 100 - 2";
      EXPECT_TRUE(bar.GetButton(1)->m_bTextFits);
    }
  }
}

TEST(PopupMenuBarImport, SeparatorsCollapseAndRareCommandsHide) {
  // Counts 101 and 103 as frequent and leaves 102 out, so 102 is the one that can hide. The basic
  // list gets an id that is in no menu here.
  kit::ProgramUsage usage;
  usage.Frequent({101, 103});
  CKitToolBar::m_lstBasicCommands.AddTail(999u);  // rare commands need a basic list
  // The entry with id -1 opens a sub-menu and the one with a null text closes it, so "x" belongs
  // to "&More" and does not appear among the bar's own buttons. The leading, doubled and trailing
  // separators are there to be dropped.
  HMENU menu = Menu({{0, "-"},
                     {101, "&Open"},
                     {0, "-"},
                     {0, "-"},
                     {102, "&Rare"},
                     {103, "&Save", MF_GRAYED | MF_CHECKED},
                     {(UINT)-1, "&More"},
                     {104, "x"},
                     {0, nullptr},
                     {0, "-"}});
  CKitPopupMenuBar bar;
  ASSERT_TRUE(bar.ImportFromMenu(menu, TRUE));
  EXPECT_EQ(Texts(bar), (std::vector<std::string>{"&Open", "-", "&Rare", "&Save", "&More"}))
      << "no separator first, twice or last";
  EXPECT_TRUE(bar.IsAllCommandsShown());
  // Both flags are compared at once: masking with one of them alone would let the loss of the
  // other pass. Button 3 is "&Save", since one separator is left at position 1.
  EXPECT_EQ(bar.GetButton(3)->m_nStyle & (TBBS_DISABLED | TBBS_CHECKED),
            static_cast<UINT>(TBBS_DISABLED | TBBS_CHECKED));
  EXPECT_EQ(bar.GetButton(4)->m_nID, (UINT)-1);

  // With the rarely used commands hidden: Rare goes, its mnemonic stays.
  CKitMenuBar::SetShowAllCommands(FALSE);
  // The same bar is filled again without clearing it first; the exact list of texts shows that an
  // import replaces the earlier buttons and does not add to them.
  ASSERT_TRUE(bar.ImportFromMenu(menu, FALSE));
  EXPECT_EQ(Texts(bar), (std::vector<std::string>{"&Open", "-", "&Save", "&More"}));
  EXPECT_FALSE(bar.IsAllCommandsShown());
  UINT hidden = 0;
  // The map goes from the mnemonic's upper-case letter to the command id, so a key press can still
  // find a command that has no button.
  EXPECT_TRUE(bar.m_mapHiddenMnemonics.Lookup('R', hidden));
  EXPECT_EQ(hidden, 102u);
  // A null menu is refused, but the bar is emptied all the same: a caller cannot count on the old
  // buttons after a failed import.
  EXPECT_FALSE(bar.ImportFromMenu(nullptr, TRUE));
  EXPECT_EQ(bar.GetCount(), 0);
  ::DestroyMenu(menu);
  // The list is static and shared by every bar, so it is cleared before the grid is built. An
  // entry left in it would let the import below, which does not ask for all commands, hide items
  // and move the breaks.
  CKitToolBar::m_lstBasicCommands.RemoveAll();

  // A grid of 10 items in 3 rows breaks after positions 2, 5 and 8.
  HMENU ten = Commands(10);
  CKitPopupMenuBar grid;
  grid.m_bGridMode = TRUE;
  // The break flag sits on the last item of each group of three: 0 to 2, 3 to 5 and 6 to 8. Item 9
  // starts a fourth group that never fills, so it carries no flag.
  grid.m_nGridRows = 3;
  ASSERT_TRUE(grid.ImportFromMenu(ten, FALSE));
  std::vector<int> breaks;
  for (int i = 0; i < grid.GetCount(); ++i)
    if (grid.GetButton(i)->m_bRowBreak) breaks.push_back(i);
  EXPECT_EQ(breaks, (std::vector<int>{2, 5, 8}));
  ::DestroyMenu(ten);

  // Export gives the items back as a menu.
  HMENU back = bar.ExportToMenu();
  // The null import above emptied this bar, so the menu made from it has no items. A count of 0
  // still proves that a real menu came back, because GetMenuItemCount returns -1 for a bad handle.
  EXPECT_EQ(::GetMenuItemCount(back), 0);
  ::DestroyMenu(back);
}

TEST(PopupMenuBarDelay, ReadOnceFromTheRegistryAndLimited) {
  const struct {
    const char* value;  // null: no value
    // The delay is capped at 5000, so "9000" becomes 5000, and a negative value ends at the cap
    // too. Zero is kept as a valid delay, while a missing value gives the default of 500.
    UINT delay;
  } cases[] = {{"400", 400}, {"9000", 5000}, {"0", 0}, {nullptr, 500}, {"-5", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "missing");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // The missing case has to delete the value, because the round before it wrote "0" under the
    // same name.
    if (c.value)
      RegSetValueEx(key, "MenuShowDelay", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                    static_cast<DWORD>(strlen(c.value) + 1));
    else
      RegDeleteValue(key, "MenuShowDelay");
    RegCloseKey(key);
    // The delay is kept after its first read, so without this reset each round would get the
    // answer of the first one.
    CKitPopupMenuBar::ResetMenuShowDelay();
    EXPECT_EQ(CKitPopupMenuBar::GetMenuShowDelay(), c.delay);
  }
  CKitPopupMenuBar::ResetMenuShowDelay();
}

// ---------------------------------------------------------------- popups on the display

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock comes before any window, so timers advance only when a test calls RunFor
    // and tick counts are exact.
    NvClockSetManual(TRUE);
    const RECT screen{0, 0, 800, 600};
    ASSERT_TRUE(NvUserSetMonitors(1, &screen, &kWork));
    // Popups are at their final size as soon as Open returns; only the animation test switches a
    // type on.
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    CKitMenuBar::SetShowAllCommands(FALSE);
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // The animation type is static, and a test that stops at a failed assertion may leave it
    // changed for the next one.
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    // The frame goes and its messages are drained while the test's monitors and clock still stand;
    // only then are those put back.
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    const RECT screen{0, 0, 800, 600};
    NvUserSetMonitors(1, &screen, nullptr);
    NvClockSetManual(FALSE);
  }
  // A context menu (no parent button) at the screen point; null when it was not made.
  CKitPopupMenu* Open(HMENU menu, int x, int y, BOOL rightAligned = FALSE) {
    // The alignment is set before Create, which is where the popup is placed. After a failed
    // Create the pointer is dropped and not deleted, because a refused popup deletes itself.
    auto* popup = new CKitPopupMenu;
    popup->SetRightAligned(rightAligned);
    if (!popup->Create(frame_, x, y, menu)) return nullptr;
    nv::test::RunUntilIdle();
    return popup;
  }
  static CRect Window(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(r);
    return r;
  }
  static void Key(CKitPopupMenu* popup, UINT vk) {
    // The key is handled inside SendMessage and what it posts is drained after it. The popup may
    // be gone by the time this returns, so callers that expect a close take its window handle
    // first.
    popup->SendMessage(WM_KEYDOWN, vk);
    nv::test::RunUntilIdle();
  }
  MenuFrame* frame_ = nullptr;
};

TEST_F(PopupTest, PlacementAgainstTheWorkArea) {
  // Off the right edge: back inside by its width, one pixel in.
  CKitPopupMenu* popup = Open(Commands(3), 760, 100);
  ASSERT_NE(popup, nullptr);
  const CSize size = popup->GetFinalSize();
  // The size is read from the popup and not written as a number, so the check holds for any font.
  // A menu 100 wide would start at 800 - 100 - 1 = 699.
  EXPECT_EQ(Window(popup).left, kWork.right - size.cx - 1);
  EXPECT_EQ(popup->GetDropDirection(), CKitPopupMenu::DROP_DIRECTION_NONE);
  // After the close the handle is all that may be used, as the popup object goes with its window.
  const HWND hwnd = popup->GetSafeHwnd();
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));

  // Right aligned: the right edge at the requested x.
  popup = Open(Commands(3), 300, 100, TRUE);
  ASSERT_NE(popup, nullptr);
  // The requested x is the last pixel column inside the menu, hence the - 1: a menu 100 wide
  // starts at 201 and covers 201 to 300.
  EXPECT_EQ(Window(popup).left + popup->GetFinalSize().cx - 1, 300);
  popup->CloseMenu(FALSE);

  // Below the bottom: it opens upwards from the point.
  popup = Open(Commands(3), 100, 540);
  ASSERT_NE(popup, nullptr);
  // Three items do not fit in the 20 rows between 540 and the work area's bottom at 560, so the
  // menu's lower edge meets the point instead.
  EXPECT_EQ(Window(popup).top, 540 - popup->GetFinalSize().cy);
  popup->CloseMenu(FALSE);

  // Taller than the work area: from its top, as high as it, scrolling.
  popup = Open(Commands(60), 100, 100);
  // Sixty items fit neither below the point nor above it, so the requested y of 100 is given up.
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Window(popup).top, kWork.top);
  EXPECT_EQ(popup->GetFinalSize().cy, kWork.Height());
  EXPECT_TRUE(popup->HasScrollButtons());
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(PopupTest, SubMenusFlipLeftAndEscapeClosesOneLevel) {
  // At x 700 only 100 columns are left to the right of the parent's left edge, which forces the
  // sub-menu to the other side.
  CKitPopupMenu* popup = Open(Menu({{(UINT)-1, "&More"}, {200, "&Inner"}, {0, nullptr}, {101, "&Plain"}}), 700, 100);
  ASSERT_NE(popup, nullptr);
  Key(popup, VK_HOME);
  EXPECT_EQ(popup->GetMenuBar()->m_iHotButton, 0);
  Key(popup, VK_RIGHT);
  CKitToolbarMenuButton* more = popup->GetMenuItem(0);
  ASSERT_NE(more->GetPopupMenu(), nullptr) << "Right opens the sub-menu";
  CKitPopupMenu* sub = more->GetPopupMenu();
  EXPECT_EQ(sub->GetParentPopupMenu(), popup);
  EXPECT_EQ(sub->GetDropDirection(), CKitPopupMenu::DROP_DIRECTION_LEFT) << "no room on the right";
  // The sub-menu's right edge may touch the parent's left edge but not pass it, so neither covers
  // the other's items.
  EXPECT_LE(Window(sub).left + sub->GetFinalSize().cx, Window(popup).left);
  EXPECT_EQ(sub->GetMenuBar()->m_iHotButton, 0) << "its first item selected";

  const HWND subHwnd = sub->GetSafeHwnd(), popupHwnd = popup->GetSafeHwnd();
  Key(sub, VK_ESCAPE);
  EXPECT_FALSE(::IsWindow(subHwnd));
  EXPECT_TRUE(::IsWindow(popupHwnd)) << "Escape closes one level";
  // The parent item must forget the closed sub-menu. A stale pointer here would be used by the
  // next Right key.
  EXPECT_EQ(more->GetPopupMenu(), nullptr);

  // A command in the sub-menu closes the whole chain and reaches the frame.
  Key(popup, VK_RIGHT);
  sub = more->GetPopupMenu();
  ASSERT_NE(sub, nullptr);
  // Return goes to the innermost popup, which runs its hot item, the 200 selected when it opened.
  // The single entry in the frame's list shows that the command arrived once.
  Key(sub, VK_RETURN);
  EXPECT_FALSE(::IsWindow(popupHwnd));
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{200}));
}

TEST_F(PopupTest, KeyboardWrapsAndRunsMnemonics) {
  // The positions are Alpha 0, separator 1, Beta 2, Gamma 3 and Delta 4, and the hot button below
  // is counted in them, separator included.
  CKitPopupMenu* popup =
      Open(Menu({{101, "&Alpha"}, {0, "-"}, {102, "&Beta"}, {300, "&Gamma", MF_GRAYED}, {104, "&Delta"}}), 50, 50);
  ASSERT_NE(popup, nullptr);
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  Key(popup, VK_HOME);
  EXPECT_EQ(bar->m_iHotButton, 0);
  Key(popup, VK_UP);
  EXPECT_EQ(bar->m_iHotButton, 4) << "Up on the first wraps to the last";
  Key(popup, VK_DOWN);
  EXPECT_EQ(bar->m_iHotButton, 0);
  Key(popup, VK_DOWN);
  EXPECT_EQ(bar->m_iHotButton, 2) << "separators are skipped";
  Key(popup, VK_END);
  EXPECT_EQ(bar->m_iHotButton, 4);

  // A disabled item's mnemonic closes the menu without a command (the
  // frame has no handler for 300, so the item stays grey).
  const HWND hwnd = popup->GetSafeHwnd();
  // The handle was taken before this key because the popup does not outlive it.
  Key(popup, 'G');
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_TRUE(frame_->commands.empty());

  popup = Open(Menu({{101, "&Alpha"}, {102, "&Beta"}}), 50, 50);
  ASSERT_NE(popup, nullptr);
  Key(popup, 'B');
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{102}));
}

TEST_F(PopupTest, RecentFilesReplaceThePlaceholder) {
  // The popup finds the recent files through the application object, so one has to exist while the
  // menus are made.
  CWinApp app("MenuTest");
  const struct {
    std::vector<const char*> files;
    std::vector<std::string> texts;
  } cases[] = {
      {{"/tmp/c.txt", "/tmp/b.txt", "/tmp/a.txt"}, {"&Open", "-", "&1 a.txt", "&2 b.txt", "&3 c.txt", "-", "E&xit"}},
      {{}, {"&Open", "-", "E&xit"}},
  };
  for (const auto& c : cases) {
    CRecentFileList list(0, "Recent", "File%d", 4);
    // Add puts each file in front of the earlier ones, so c, b, a added in that order are listed
    // as a, b, c. With /tmp as the current directory they show without their path.
    for (const char* file : c.files) list.Add(file);
    app.m_pRecentFileList = &list;
    ::SetCurrentDirectory("/tmp");
    CKitPopupMenu* popup =
        Open(Menu({{101, "&Open"}, {0, "-"}, {0xE110, "Recent File"}, {0, "-"}, {102, "E&xit"}}), 50, 50);
    ASSERT_NE(popup, nullptr);
    // With no files the placeholder goes and the separators on both sides of it collapse into one.
    EXPECT_EQ(Texts(*popup->GetMenuBar()), c.texts);
    if (!c.files.empty()) {
      // Item 4 is the third file, after "&Open", a separator and two files. The ids count up from
      // the placeholder's, so it has 0xE110 + 2.
      EXPECT_EQ(popup->GetMenuItem(4)->m_nID, 0xE112u);
    }
    popup->CloseMenu(FALSE);
    nv::test::RunUntilIdle();
    // The list is a local of this round, so the application must let go of it before it is
    // destroyed.
    app.m_pRecentFileList = nullptr;
  }
}

TEST_F(PopupTest, AThousandPopupsWithRefusalsLeakNothing) {
  // Refused popups delete themselves after their window was made; the
  // others close through the chain. AddressSanitizer watches both.
  int made = 0;
  for (int i = 0; i < 1000; ++i) {
    // Every third popup is refused, from 0 to 999, which makes 334 refusals and leaves 666 popups
    // made. The flag must be set before Open, since the refusal happens while the popup is being
    // created.
    frame_->refuse = i % 3 == 0;
    CKitPopupMenu* popup = Open(Commands(1 + i % 5), 20 + i % 700, 20 + i % 500);
    if (frame_->refuse) {
      EXPECT_EQ(popup, nullptr);
      continue;
    }
    ASSERT_NE(popup, nullptr);
    ++made;
    // Odd rounds close through CloseMenu and even ones destroy the window directly, so both ways
    // out must free the popup and tell the frame.
    if (i % 2)
      popup->CloseMenu(FALSE);
    else
      popup->DestroyWindow();
    nv::test::RunUntilIdle();
  }
  frame_->refuse = false;
  EXPECT_EQ(made, 666);
  EXPECT_EQ(frame_->closed, 1000) << "the frame hears every popup go, refused ones too";
}

// ---------------------------------------------------------------- animation, scrolling, the screen

TEST_F(PopupTest, AnimationsEndAfterTheirTicks) {
  // Slide grows one row per tick from one row; fade adds 10 percent per
  // tick and ends above 100; unfold also ends once the width is full.
  auto ticksOf = [&](CKitPopupMenu::ANIMATION_TYPE type) {
    CKitPopupMenu::SetAnimationType(type);
    CKitPopupMenu* popup = Open(Commands(10), 100, 100);
    EXPECT_NE(popup, nullptr);
    // The lambda returns a value, so a fatal assertion, which returns nothing, cannot be used in
    // it. A result of 0 makes the checks on slide and fade below fail as well.
    if (!popup) return 0;
    EXPECT_FALSE(popup->IsAtRest());
    int ticks = 0;
    // The limit of 50 ends the loop if an animation never comes to rest; the tick counts below
    // then fail instead of the test hanging.
    while (!popup->IsAtRest() && ticks < 50) {
      // Advances the clock by one interval in one step, so each pass is a single tick of the
      // animation.
      nv::test::RunFor(CKitPopupMenu::GetAnimationInterval(), CKitPopupMenu::GetAnimationInterval());
      ++ticks;
    }
    EXPECT_TRUE(popup->GetMenuBar()->IsWindowVisible()) << "the items show once it is done";
    // All measures are taken before the close, after which the popup can no longer be asked.
    const CSize final = popup->GetFinalSize();
    const int row = popup->GetMenuBar()->GetRowHeight(), column = popup->GetMenuBar()->GetColumnWidth();
    const int depth = popup->GetShadowDepth();
    popup->CloseMenu(FALSE);
    nv::test::RunUntilIdle();
    if (type == CKitPopupMenu::AnimationSlide) {
      // From one row: done when rows + ticks rows, less the shadow, reach the height.
      EXPECT_EQ(ticks, (final.cy + depth - row + row - 1) / row);
    } else if (type == CKitPopupMenu::AnimationUnfold) {
      const int byRows = (final.cy + depth - row + row - 1) / row;
      const int byColumns = (final.cx + depth - column + column - 1) / column;
      // Width and height grow together and the first to be full ends the animation, so the smaller
      // count is expected.
      EXPECT_EQ(ticks, std::min(byRows, byColumns));
    }
    return ticks;
  };
  EXPECT_GE(ticksOf(CKitPopupMenu::AnimationSlide), 9);
  ticksOf(CKitPopupMenu::AnimationUnfold);
  // After ten ticks the fade stands at 100, which is not yet above 100, so it takes an eleventh.
  EXPECT_EQ(ticksOf(CKitPopupMenu::AnimationFade), 11);

  // Unfolding against the right edge grows from the right.
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationUnfold);
  CKitPopupMenu* popup = Open(Commands(3), 790, 100);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->m_bAnimateFromLeft);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(PopupTest, ATallMenuScrollsWhileTheButtonIsHovered) {
  CKitPopupMenu* popup = Open(Commands(50), 100, 100);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->HasScrollButtons());
  EXPECT_FALSE(popup->CanScrollUp());
  EXPECT_TRUE(popup->CanScrollDown());
  // A copy, because ClientToScreen changes the rectangle in place and the popup still needs its
  // own in client coordinates.
  CRect down = popup->m_rectScrollDownButton;
  popup->ClientToScreen(down);
  nv::test::MouseMove(down.CenterPoint().x, down.CenterPoint().y);
  nv::test::RunUntilIdle();
  nv::test::RunFor(80, 80);
  // One row per 80 ms of hovering: the first run gives row 1 and the 160 ms below add two more.
  EXPECT_EQ(popup->GetMenuBar()->GetScrollRow(), 1);
  EXPECT_TRUE(popup->CanScrollUp()) << "the upper button shows at once";
  nv::test::RunFor(160, 80);
  EXPECT_EQ(popup->GetMenuBar()->GetScrollRow(), 3);
  // Row 580 lies below the work area, where no part of the popup can be.
  nv::test::MouseMove(10, 580);
  nv::test::RunFor(80, 80);
  EXPECT_EQ(popup->GetMenuBar()->GetScrollRow(), 3) << "the scroll stops off the button";
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

// Held on the lower button, the scroll goes on until the last item shows
// whole; the lower button then goes and gives the items its room.
TEST_F(PopupTest, HoveringTheLowerButtonScrollsUntilTheLastItemShows) {
  CKitPopupMenu* popup = Open(Commands(50), 100, 100);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->CanScrollDown());
  CRect down = popup->m_rectScrollDownButton;
  popup->ClientToScreen(down);
  nv::test::MouseMove(down.CenterPoint().x, down.CenterPoint().y);
  nv::test::RunUntilIdle();
  // Sixty steps are more than the 50 items, so the scroll must reach its end however many items
  // are in sight at once.
  nv::test::RunFor(80 * 60, 80);
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  EXPECT_FALSE(popup->CanScrollDown());
  EXPECT_TRUE(popup->m_rectScrollDownButton.IsRectEmpty());
  CRect last, client;
  // Both rectangles are in the bar's own client coordinates. The last item has to end inside the
  // client area and start below its top, so scrolling past the end would fail too.
  bar->GetItemRect(bar->GetCount() - 1, last);
  bar->GetClientRect(client);
  EXPECT_LE(last.bottom, client.bottom) << "the last item is cut off";
  EXPECT_GT(last.top, 0);
  // The way back up ends at the first item.
  CRect up = popup->m_rectScrollUpButton;
  ASSERT_FALSE(up.IsRectEmpty());
  popup->ClientToScreen(up);
  nv::test::MouseMove(up.CenterPoint().x, up.CenterPoint().y);
  nv::test::RunUntilIdle();
  nv::test::RunFor(80 * 60, 80);
  EXPECT_EQ(bar->GetScrollRow(), 0);
  // The lower button comes back once there are items below again.
  EXPECT_TRUE(popup->CanScrollDown());
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

// Down, Up, End and Home keep the hot item whole in sight, the upper
// button coming and going as the menu scrolls.
TEST_F(PopupTest, KeysKeepTheHotItemInSightOfATallMenu) {
  CKitPopupMenu* popup = Open(Commands(50), 100, 100);
  ASSERT_NE(popup, nullptr);
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  // Tells whether the hot item lies fully inside the bar, not cut at either edge.
  auto whole = [&] {
    CRect hot, client;
    bar->GetItemRect(bar->m_iHotButton, hot);
    bar->GetClientRect(client);
    return hot.top >= client.top && hot.bottom <= client.bottom;
  };
  Key(popup, VK_HOME);
  // Starts from item 0 and stops at item 49, so no key wraps round. It is checked after every key,
  // since an item hidden for one step only would not show at the end.
  for (int i = 1; i < 50; ++i) {
    Key(popup, VK_DOWN);
    ASSERT_EQ(bar->m_iHotButton, i);
    ASSERT_TRUE(whole()) << "down to item " << i;
  }
  for (int i = 48; i >= 0; --i) {
    Key(popup, VK_UP);
    ASSERT_EQ(bar->m_iHotButton, i);
    ASSERT_TRUE(whole()) << "up to item " << i;
  }
  Key(popup, VK_END);
  EXPECT_TRUE(whole());
  Key(popup, VK_HOME);
  EXPECT_TRUE(whole());
  EXPECT_EQ(bar->GetScrollRow(), 0);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(PopupTest, AClosedPopupLeavesTheScreenAsItWas) {
  nv::test::RunUntilIdle();
  const CRect area(100, 100, 260, 200);
  // Reads every third pixel each way, 54 by 34 points of the 160 by 100 area. The order is fixed,
  // so two snapshots can be compared as vectors.
  auto snapshot = [&]() {
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; y += 3)
      for (int x = area.left; x < area.right; x += 3) pixels.push_back(nv::test::ScreenPixel(x, y));
    return pixels;
  };
  const std::vector<COLORREF> before = snapshot();
  CKitPopupMenu* popup = Open(Commands(4), 110, 110);
  ASSERT_NE(popup, nullptr);
  // Proves that the menu was drawn inside the sampled area; without it the last comparison would
  // hold even if nothing had appeared.
  EXPECT_NE(snapshot(), before) << "the menu shows";
  popup->CloseMenu(FALSE);
  // The uncovered windows repaint while the messages are drained, so the second snapshot must wait
  // for that.
  nv::test::RunUntilIdle();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
