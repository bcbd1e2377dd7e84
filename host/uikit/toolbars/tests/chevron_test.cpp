// The chevron's Toolbar Options popup (hidden buttons with separators, the
// Customize entry, the Add or Remove Buttons sub-menu, the command of the
// right hidden button), the Add or Remove Buttons check items (hide, show,
// add back, Reset Toolbar) and the rows toggle of two partner toolbars.
#include <gtest/gtest.h>
#include <win/binding.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcustomizebutton.h"
#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitglobals.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittesting.h"
#include "kittoolbarkit.h"
#include "menutestkit.h"

namespace {

using menutest::MenuFrame;
using menutest::Texts;

// These ids double as the commands the tests expect back. PartnerTest derives its buttons from kA
// + i, so its two toolbars carry 100 and 101.
constexpr UINT kA = 100, kB = 101, kC = 102, kCustomize = 250;

// A toolbar that records a reset.
class ResettableBar : public CKitToolBar {
 public:
  // Counts the call and reports success but leaves the buttons alone, so the list opened after a
  // Reset still has the same items at the same indices.
  BOOL RestoreOriginalState() override {
    ++restored;
    return TRUE;
  }
  int restored = 0;
};

// Fixture with one toolbar whose buttons are Alpha (0), a separator (1), Beta (2) and Gamma (3),
// followed by the chevron. The indices passed to Open() refer to this order.
class ChevronTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Chevron", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    ASSERT_TRUE(bar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    // With the frame as owner, a chosen command ends up in frame_->commands, which the tests
    // compare.
    bar_.SetOwner(frame_);
    bar_.SetWindowText("Standard");
    for (UINT id : {kA, 0u, kB, kC}) {
      // Id 0 also falls through to the text "Gamma". What makes it a separator is the style set on
      // the next line.
      auto* button = new CKitToolbarButton(id, -1, id == kA ? "Alpha" : id == kB ? "Beta" : "Gamma");
      if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
      bar_.AddButton(button);
    }
    // The last argument controls the Add or Remove Buttons entry. With FALSE the popup offers
    // Customize directly; tests that need the sub-menu call this again with TRUE.
    bar_.EnableCustomizeButton(TRUE, kCustomize, "Customize...", FALSE);
    bar_.SetWindowPos(nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
    chevron_ = bar_.GetCustomizeButton();
    ASSERT_NE(chevron_, nullptr);
  }
  void TearDown() override {
    // The forbidden list is static, so an id left in it would keep that button out of the popups
    // of later tests.
    CKitToolBar::m_lstForbiddenCommands.RemoveAll();
    bar_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  // Puts the toolbar's buttons at the indices into the hidden list, as the
  // layout does, and opens the Toolbar Options popup.
  CKitPopupMenu* Open(const std::vector<int>& hidden) {
    // Whatever the layout had hidden is replaced, so the popup's content depends on the given
    // indices and not on the toolbar's width. The list only refers to the toolbar's buttons, and
    // an index may be given twice, as the separator is in {1, 0, 3, 4, 1}.
    chevron_->m_lstHiddenButtons.RemoveAll();
    for (int index : hidden) chevron_->m_lstHiddenButtons.AddTail(bar_.GetButton(index));
    if (!chevron_->OpenPopupMenu(&bar_)) return nullptr;
    nv::test::RunUntilIdle();
    return chevron_->GetPopupMenu();
  }
  void Choose(CKitPopupMenu* popup, int item) {
    // Goes through the popup's own keyboard handling: the item is made hot, then Enter is sent.
    // The index counts popup items, separators included, so in Alpha, -, Gamma the last one is 2.
    // A command that runs closes the popup, after which the caller's pointer must not be used.
    popup->GetMenuBar()->m_iHotButton = item;
    popup->SendMessage(WM_KEYDOWN, VK_RETURN);
    nv::test::RunUntilIdle();
  }
  MenuFrame* frame_ = nullptr;
  ResettableBar bar_;
  CCustomizeButton* chevron_ = nullptr;
};

TEST_F(ChevronTest, HiddenButtonsWithSeparatorsAndTheCustomizeEntry) {
  // Hidden: separator, Alpha, separator, Gamma... built as [-, A, -, C, -]
  // from the bar's separator.
  auto* separator2 = new CKitToolbarButton;
  separator2->m_nStyle = TBBS_SEPARATOR;
  // Inserting at 3 moves Gamma from 3 to 4, which gives the hidden list below a separator between
  // two buttons as well as one at each end.
  bar_.InsertButton(separator2, 3);
  // bar: A(0) -(1) B(2) -(3) C(4) chevron
  CKitPopupMenu* popup = Open({1, 0, 3, 4, 1});
  ASSERT_NE(popup, nullptr);
  // Of the hidden {1, 0, 3, 4, 1} both uses of separator 1 are dropped and separator 3 stays. The
  // "-" before Customize comes from the popup itself: it also appears in the next test, where no
  // separator is hidden.
  EXPECT_EQ(Texts(*popup->GetMenuBar()), (std::vector<std::string>{"Alpha", "-", "Gamma", "-", "Customize..."}))
      << "no leading or trailing separator of the hidden list";
  EXPECT_TRUE(popup->IsRightAligned());
  Choose(popup, 2);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kC}));
  // The chevron lets go of its popup once a command has run, so a later Open() starts afresh.
  EXPECT_EQ(chevron_->GetPopupMenu(), nullptr);
}

TEST_F(ChevronTest, TheRightCommandRunsWhenAnItemFailedToInsert) {
  // Fault: the hidden button was found by the item's position, corrected
  // only for leading separators; an item that failed to insert shifted the
  // mapping and the wrong command ran.
  CKitToolBar::m_lstForbiddenCommands.AddTail(kA);  // Alpha cannot be inserted
  CKitPopupMenu* popup = Open({0, 2, 3});
  ASSERT_NE(popup, nullptr);
  // Alpha leaves no gap: Beta is item 0 of the popup but position 1 of the hidden list. Looking up
  // the command by position would yield kA here instead of kB.
  EXPECT_EQ(Texts(*popup->GetMenuBar()), (std::vector<std::string>{"Beta", "Gamma", "-", "Customize..."}));
  Choose(popup, 0);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kB}));

  popup = Open({0, 2, 3});
  ASSERT_NE(popup, nullptr);
  Choose(popup, 1);
  // The frame's record accumulates, so kB from the first popup is still in front of kC.
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kB, kC}));
}

TEST_F(ChevronTest, AddOrRemoveButtonsListsTheToolbar) {
  bar_.EnableCustomizeButton(TRUE, kCustomize, "Customize...", TRUE);
  CKitPopupMenu* popup = Open({});
  ASSERT_NE(popup, nullptr);
  // With the sub-menu enabled, Customize is no longer at the top level; it becomes the last entry
  // of the sub-menu, after the toolbar's own entry.
  EXPECT_EQ(Texts(*popup->GetMenuBar()), (std::vector<std::string>{"&Add or Remove Buttons"}));
  EXPECT_TRUE(popup->IsRecentlyUsedMenusSuspended());
  EXPECT_EQ(popup->GetMenuKind(), 1);
  CKitToolbarMenuButton* addRemove = popup->GetMenuItem(0);
  EXPECT_TRUE(addRemove->m_bArrowDownInMenu);
  const CObList& entries = addRemove->GetCommands();
  ASSERT_EQ(entries.GetCount(), 2);
  auto* entry = static_cast<CKitToolbarMenuButton*>(entries.GetHead());
  EXPECT_EQ(std::string(entry->m_strText), "Standard");
  ASSERT_EQ(entry->GetCommands().GetCount(), 1);
  auto* placeholder = static_cast<CKitToolbarButton*>(entry->GetCommands().GetHead());
  EXPECT_EQ(placeholder->m_nID, 1u);
  // The entry does not hold the button list itself, only one button whose text is the control id
  // in decimal. 300 is the id given to Create in SetUp.
  EXPECT_EQ(std::string(placeholder->m_strText), "300") << "the toolbar's control id";
  EXPECT_EQ(static_cast<CKitToolbarButton*>(entries.GetTail())->m_nID, kCustomize);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  // The popup ran with recently used menus suspended. The setting is static, so it is switched
  // back on for whatever opens next.
  CKitMenuBar::SetRecentlyUsedMenus(TRUE);

  // Untitled toolbars are named so.
  bar_.SetWindowText("");
  popup = Open({});
  ASSERT_NE(popup, nullptr);
  auto* untitled = static_cast<CKitToolbarMenuButton*>(popup->GetMenuItem(0)->GetCommands().GetHead());
  EXPECT_EQ(std::string(untitled->m_strText), "<Untitled>");
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  // While customizing the chevron opens nothing.
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_EQ(Open({}), nullptr);
  // The mode is static too; left on, it would keep the chevron of every later test from opening.
  CKitToolBar::SetCustomizeMode(FALSE);
}

// ---------------------------------------------------------------- Add or Remove Buttons items

class CustomizeItemsTest : public ChevronTest {
 protected:
  // The button list of the toolbar as a popup would show it, with Reset.
  CKitPopupMenu* OpenList() {
    auto* popup = new CKitPopupMenu;
    // The target is set on the class, not on an item, so it must name this toolbar before any item
    // is used.
    CKitCustomizeMenuButton::SetTargetToolBar(&bar_);
    for (int i = 0; i < bar_.GetCount(); ++i) {
      CKitToolbarButton* button = bar_.GetButton(i);
      // Skipped buttons still count in i, so the items get the toolbar indices 0, 2 and 3 while
      // their positions in the popup are 0, 1 and 2. Mixing up the two numberings would hide the
      // wrong button.
      if (button == chevron_ || (button->m_nStyle & TBBS_SEPARATOR)) continue;
      CKitCustomizeMenuButton item(button->m_nID, nullptr, -1, button->m_strText);
      // TRUE, FALSE goes with a button that is on the toolbar. The missing Delta below passes the
      // reverse.
      item.SetItemIndex(i, TRUE, FALSE);
      popup->InsertItem(item);
    }
    CKitCustomizeMenuButton reset((UINT)-20, nullptr, -1, "&Reset Toolbar");
    // Reset stands for no button, so it carries a marker in place of an index.
    reset.SetItemIndex(CKitCustomizeMenuButton::kResetToolbar);
    popup->InsertItem(reset);
    popup->SetMenuKind(0);
    if (!popup->Create(frame_, 50, 50, nullptr)) return nullptr;
    nv::test::RunUntilIdle();
    return popup;
  }
  CKitCustomizeMenuButton* Item(CKitPopupMenu* popup, int index) {
    // Yields null when the item is of another class, so callers may only dereference indices they
    // know to hold a customize item.
    return DYNAMIC_DOWNCAST(CKitCustomizeMenuButton, popup->GetMenuItem(index));
  }
};

TEST_F(CustomizeItemsTest, HidingAndShowingKeepTheMenuOpen) {
  CKitPopupMenu* popup = OpenList();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 4);  // Alpha, Beta, Gamma, Reset
  EXPECT_TRUE(Item(popup, 0)->IsChecked());
  // Alpha is followed by a separator: both hide and come back together.
  EXPECT_TRUE(Item(popup, 0)->OnClickMenuItem());
  EXPECT_FALSE(bar_.GetButton(0)->IsVisible());
  EXPECT_FALSE(bar_.GetButton(1)->IsVisible());
  EXPECT_FALSE(Item(popup, 0)->IsChecked());
  EXPECT_TRUE(::IsWindow(popup->GetSafeHwnd())) << "the menu stays open";
  EXPECT_TRUE(Item(popup, 0)->OnClickMenuItem());
  EXPECT_TRUE(bar_.GetButton(0)->IsVisible());
  EXPECT_TRUE(bar_.GetButton(1)->IsVisible());
  EXPECT_TRUE(Item(popup, 0)->IsChecked());
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(CustomizeItemsTest, AButtonAddedBackShiftsTheItemsAfterIt) {
  // The reset list holds Delta, gone from the toolbar: added back at 2.
  auto* delta = new CKitToolbarButton(103, -1, "Delta");
  bar_.m_lstResetItems.AddTail(new CKitToolbarButton(kA, -1, "Alpha"));
  // An entry with id 0 takes up position 1, which puts Delta at 2 in the reset list.
  bar_.m_lstResetItems.AddTail(new CKitToolbarButton(0, -1, ""));
  bar_.m_lstResetItems.AddTail(delta);
  CKitPopupMenu* popup = OpenList();
  ASSERT_NE(popup, nullptr);
  CKitCustomizeMenuButton missing(103, nullptr, -1, "Delta");
  // There is no toolbar button behind this item yet, so the 2 is Delta's place in the reset list.
  missing.SetItemIndex(2, FALSE, TRUE);
  // The popup now reads Alpha, Delta, Beta, Gamma, Reset, which moves Reset from item 3 to item 4.
  const int at = popup->InsertItem(missing, 1);
  ASSERT_EQ(at, 1);
  EXPECT_FALSE(Item(popup, at)->IsChecked());
  // The menu stays shown while the button comes back: it never hides.
  static int hides;
  // The callback captures nothing and so cannot reach a local; the counter is static and needs
  // zeroing in case the test runs more than once in a process.
  hides = 0;
  auto watch = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void*) -> LRESULT {
    // A window can be hidden through ShowWindow or through SetWindowPos, hence the two messages.
    // Counting them also catches a hide that is undone before the click returns, which a
    // visibility check afterwards would miss.
    if (msg == WM_SHOWWINDOW && wParam == FALSE) ++hides;
    if (msg == WM_WINDOWPOSCHANGING && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW)) ++hides;
    return nv::CallNextSubclass(hwnd, msg, wParam, lParam);
  };
  ASSERT_TRUE(nv::PushSubclass(popup->GetSafeHwnd(), watch, nullptr));
  EXPECT_TRUE(Item(popup, at)->OnClickMenuItem());
  // The watch ends before CloseMenu, where hiding is expected.
  nv::RemoveSubclass(popup->GetSafeHwnd(), watch, nullptr);
  EXPECT_EQ(hides, 0) << "the menu hid while the button came back";
  EXPECT_EQ(bar_.GetButton(2)->m_nID, 103u);
  EXPECT_TRUE(bar_.GetButton(3)->m_nStyle & TBBS_SEPARATOR) << "a separator follows it";
  EXPECT_TRUE(Item(popup, at)->IsBound());
  EXPECT_TRUE(Item(popup, at)->IsChecked());
  // Beta was at 2 and Gamma at 3: now 3 and 4 (and the new separator at 3
  // pushes nothing of the items); Reset keeps its marker.
  EXPECT_EQ(Item(popup, 0)->GetItemIndex(), 0);
  EXPECT_EQ(Item(popup, 2)->GetItemIndex(), 3);
  EXPECT_EQ(Item(popup, 3)->GetItemIndex(), 4);
  EXPECT_EQ(Item(popup, 4)->GetItemIndex(), CKitCustomizeMenuButton::kResetToolbar);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(CustomizeItemsTest, ResetAsksUnlessTheToolbarIsUserDefined) {
  CKitPopupMenu* popup = OpenList();
  ASSERT_NE(popup, nullptr);
  // Answers are used in order: the first Reset gets Cancel, the second OK. A third question would
  // raise the count above 2.
  nv::test::ScriptedMessageBoxes answers({IDCANCEL, IDOK});
  Choose(popup, 3);
  ASSERT_EQ(answers.Count(), 1u);
  EXPECT_NE(answers.Boxes()[0].text.find("reset the toolbar 'Standard'"), std::string::npos);
  EXPECT_EQ(bar_.restored, 0) << "Cancel keeps the toolbar";
  popup = OpenList();
  Choose(popup, 3);
  EXPECT_EQ(bar_.restored, 1);

  // A user-defined toolbar's Reset is disabled and does nothing.
  frame_->firstUserToolbar = 300;
  frame_->lastUserToolbar = 310;
  popup = OpenList();
  ASSERT_NE(popup, nullptr);
  CKitCustomizeMenuButton* reset = Item(popup, 3);
  EXPECT_FALSE(reset->IsItemEnabled());
  Choose(popup, 3);
  EXPECT_EQ(answers.Count(), 2u);
  EXPECT_TRUE(::IsWindow(popup->GetSafeHwnd())) << "a disabled item keeps the menu open";
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(CustomizeItemsTest, ItemSizes) {
  kit::MemDC dc(10, 10);
  CKitCustomizeMenuButton separator;
  separator.SetSeparator();
  EXPECT_EQ(CSize(separator.CalculateSize(&dc.cdc(), CSize(20, 20), TRUE)), CSize(0, 4));
  CKitCustomizeMenuButton item(kA, nullptr, -1, "Alpha");
  TEXTMETRIC tm{};
  // The metrics must come from the font the item is measured with, or the average width below
  // would not match.
  dc.cdc().SelectObject(&globalData.fontRegular);
  dc.cdc().GetTextMetrics(&tm);
  // The 5 is the length of "Alpha": the text is taken as one average character width per letter.
  const int expected = 5 * tm.tmAveCharWidth + 2 * CKitToolBar::GetMenuButtonSize().cx + 3 * 2 + 50;
  EXPECT_EQ(item.CalculateSize(&dc.cdc(), CSize(20, 20), TRUE).cx, expected);
  // In a menu the shortcut, drawn after a tab, counts: "Alpha\tCtrl+A".
  kit::FakeKeyboard keyboard({{kA, "Ctrl+A"}});
  item.m_bInPopupMenu = TRUE;
  // The 7 extra widths are the tab plus the six characters of "Ctrl+A".
  EXPECT_EQ(item.CalculateSize(&dc.cdc(), CSize(20, 20), TRUE).cx, expected + 7 * tm.tmAveCharWidth);
}

// ---------------------------------------------------------------- partner toolbars

class PartnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    // Both pointers refer to the same dock bar; refusing_ only gives access to the refuseRows
    // switch.
    top_ = frame_.AddDockBar(CBRS_ALIGN_TOP, refusing_ = new kit::RefusingDockBar);
    const char* names[] = {"Standard", "Format"};
    for (int i = 0; i < 2; ++i) {
      CKitToolBar& bar = bars_[i];
      ASSERT_TRUE(bar.Create(&frame_.wnd(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 310 + i));
      bar.SetOwner(&frame_.wnd());
      bar.SetWindowText(names[i]);
      bar.AddButton(new CKitToolbarButton(kA + i, -1, names[i]));
      bar.EnableCustomizeButton(TRUE, kCustomize, "Customize...", TRUE);
      // Docked this way, each toolbar gets a row of its own, so every test starts from two rows.
      ASSERT_TRUE(top_->DockControlBar(&bar, DOCK_BY_NONE));
    }
    nv::test::RunUntilIdle();
    ASSERT_EQ(top_->GetRows().GetCount(), 2);
  }
  void TearDown() override {
    // The toolbars' windows go while frame_ and its dock bars still exist, since members are
    // destroyed only after TearDown.
    for (CKitToolBar& bar : bars_) bar.DestroyWindow();
    nv::test::RunUntilIdle();
    CKitMenuBar::SetRecentlyUsedMenus(TRUE);
    NvClockSetManual(FALSE);
  }
  // The Toolbar Options popup of the bar's chevron, and its texts.
  CKitPopupMenu* Open(CKitToolBar& bar) {
    if (!bar.GetCustomizeButton()->OpenPopupMenu(&bar)) return nullptr;
    nv::test::RunUntilIdle();
    return bar.GetCustomizeButton()->GetPopupMenu();
  }
  std::vector<std::string> OptionTexts(CKitToolBar& bar) {
    CKitPopupMenu* popup = Open(bar);
    if (!popup) return {};
    std::vector<std::string> texts = Texts(*popup->GetMenuBar());
    // Closing without a choice runs no command, so reading the texts leaves the rows as they were.
    popup->CloseMenu(FALSE);
    nv::test::RunUntilIdle();
    return texts;
  }
  void ChooseFirst(CKitToolBar& bar) {
    CKitPopupMenu* popup = Open(bar);
    ASSERT_NE(popup, nullptr);
    // Item 0 is the rows toggle only while the partners can be arranged; otherwise it is Add or
    // Remove Buttons.
    popup->GetMenuBar()->m_iHotButton = 0;
    popup->SendMessage(WM_KEYDOWN, VK_RETURN);
    nv::test::RunUntilIdle();
  }
  int RowIndex(CKitToolBar& bar) const {
    POSITION pos = top_->GetRows().Find(bar.GetDockBarRow());
    int index = 0;
    // Counts the rows ahead of the toolbar's row. If the row is not found, pos is null, the loop
    // runs to the end and -1 is returned. Toolbars sharing a row get the same index.
    for (POSITION at = top_->GetRows().GetHeadPosition(); at && at != pos; top_->GetRows().GetNext(at)) ++index;
    return pos ? index : -1;
  }

  kit::DockFrame frame_{CSize(600, 300)};
  CKitDockBar* top_ = nullptr;
  kit::RefusingDockBar* refusing_ = nullptr;
  CKitToolBar bars_[2];
};

TEST_F(PartnerTest, TheRowsToggleMovesThePartnersBetweenOneRowAndTwo) {
  EXPECT_EQ(OptionTexts(bars_[1]), std::vector<std::string>{"&Add or Remove Buttons"}) << "no partner";

  // One call links both sides, and the toolbar it is called on becomes the first of the pair.
  bars_[0].LinkPartnerToolBar(&bars_[1]);
  EXPECT_EQ(bars_[1].GetPartnerToolBar(), &bars_[0]);
  EXPECT_FALSE(bars_[0].ArePartnersOnOneRow());
  // The text names the arrangement the command leads to, not the current one, and either partner's
  // chevron offers it.
  EXPECT_EQ(OptionTexts(bars_[1]), (std::vector<std::string>{"S&how Buttons on One Row", "&Add or Remove Buttons"}));
  ChooseFirst(bars_[1]);
  // The row that lost its toolbar is removed, which takes the count from 2 to 1.
  EXPECT_EQ(top_->GetRows().GetCount(), 1);
  EXPECT_TRUE(bars_[1].ArePartnersOnOneRow());

  EXPECT_EQ(OptionTexts(bars_[0]), (std::vector<std::string>{"S&how Buttons on Two Rows", "&Add or Remove Buttons"}));
  ChooseFirst(bars_[0]);
  ASSERT_EQ(top_->GetRows().GetCount(), 2);
  EXPECT_FALSE(bars_[0].ArePartnersOnOneRow());
  // The first of the pair gets the new row in the shared row's place; the
  // second moves to the start of the row it keeps.
  EXPECT_EQ(RowIndex(bars_[0]), 0);
  EXPECT_EQ(RowIndex(bars_[1]), 1);
  CRect dock, second;
  top_->GetWindowRect(dock);
  bars_[1].GetWindowRect(second);
  EXPECT_EQ(second.left, dock.left);
}

TEST_F(PartnerTest, PartnersThatCannotBeArrangedStayWhereTheyAre) {
  // Unlinked; linked across two dock bars; linked, but the dock bar makes
  // no new row.
  CKitDockBar* bottom = frame_.AddDockBar(CBRS_ALIGN_BOTTOM);
  CKitToolBar other;
  ASSERT_TRUE(other.Create(&frame_.wnd(), WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 320));
  other.AddButton(new CKitToolbarButton(kC, -1, "Other"));
  ASSERT_TRUE(bottom->DockControlBar(&other, DOCK_BY_NONE));

  bars_[0].PutPartnersOnOneRow();
  EXPECT_EQ(top_->GetRows().GetCount(), 2) << "unlinked";

  bars_[0].LinkPartnerToolBar(&other);
  // Partners can only share a row within one dock bar, and this one is docked at the bottom.
  EXPECT_FALSE(bars_[0].CanArrangePartners());
  bars_[0].PutPartnersOnOneRow();
  EXPECT_EQ(other.GetParentDockBar(), bottom);
  EXPECT_EQ(top_->GetRows().GetCount(), 2);

  bars_[0].LinkPartnerToolBar(&bars_[1]);
  EXPECT_EQ(other.GetPartnerToolBar(), nullptr) << "the earlier link went";
  bars_[0].PutPartnersOnOneRow();
  ASSERT_TRUE(bars_[0].ArePartnersOnOneRow());
  // Switched on only now, because a shared row is needed before a split can be refused.
  refusing_->refuseRows = true;
  bars_[0].PutPartnersOnTwoRows();
  // The new row has to be obtained before the first toolbar leaves the shared one; otherwise a
  // refusal would leave it without a row.
  EXPECT_TRUE(bars_[0].ArePartnersOnOneRow()) << "the first toolbar stays docked";
  EXPECT_EQ(top_->GetRows().GetCount(), 1);
  refusing_->refuseRows = false;
  // The local toolbar's window is destroyed here, while the frame it is docked in is still alive.
  other.DestroyWindow();
}

TEST_F(PartnerTest, AToolbarThatGoesUnlinksItsPartner) {
  // Allocated on the heap so that the test decides when it is deleted.
  auto* gone = new CKitToolBar;
  ASSERT_TRUE(gone->Create(&frame_.wnd(), WS_CHILD | CBRS_TOP, 330));
  bars_[0].LinkPartnerToolBar(gone);
  EXPECT_TRUE(gone->m_bPartnerLinked);
  EXPECT_FALSE(gone->m_bPartnerFirst);
  delete gone;
  // The link is a plain pointer on each side. If the deleted toolbar did not clear its partner's,
  // opening the popup below would read freed memory.
  EXPECT_EQ(bars_[0].GetPartnerToolBar(), nullptr);
  EXPECT_FALSE(bars_[0].CanArrangePartners());
  EXPECT_EQ(OptionTexts(bars_[0]), std::vector<std::string>{"&Add or Remove Buttons"});
}

}  // namespace
