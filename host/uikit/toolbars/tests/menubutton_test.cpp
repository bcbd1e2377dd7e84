// Menu buttons: the Windows menu form both ways (breaks, grey, default
// item, tear-off captions, separators), the archive under each data
// version, copies, tear-off ids, the split arrow's click zone, and how
// items draw in a popup and on a toolbar.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kittesting.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"
#include "kittoolbarmenubutton.h"
#include "menuhash.h"
#include "menuimages.h"

namespace {

struct MenuItem {
  UINT id;          // 0 separator, -1 popup
  const char* text;
  UINT flags;
};

// A popup menu of the items; a popup item takes the rest as its own items
// up to a {0, nullptr, 0} end marker.
HMENU BuildMenu(const std::vector<MenuItem>& items) {
  HMENU menu = ::CreatePopupMenu();
  std::vector<HMENU> stack{menu};
  for (const MenuItem& item : items) {
    if (item.id == 0 && item.text == nullptr) {
      stack.pop_back();
      continue;
    }
    if (item.id == 0) {
      ::AppendMenu(stack.back(), MF_SEPARATOR, 0, nullptr);
    } else if (item.id == (UINT)-1) {
      HMENU sub = ::CreatePopupMenu();
      ::AppendMenu(stack.back(), MF_POPUP | item.flags, reinterpret_cast<UINT_PTR>(sub), item.text);
      stack.push_back(sub);
    } else {
      ::AppendMenu(stack.back(), MF_STRING | item.flags, item.id, item.text);
    }
  }
  return menu;
}

CKitToolbarMenuButton* Item(const CKitToolbarMenuButton& button, int index) {
  POSITION pos = button.m_lstSubItems.FindIndex(index);
  return pos ? static_cast<CKitToolbarMenuButton*>(button.m_lstSubItems.GetAt(pos)) : nullptr;
}

std::string MenuText(HMENU menu, int pos) {
  char text[256] = {};
  ::GetMenuString(menu, pos, text, sizeof(text), MF_BYPOSITION);
  return text;
}

std::vector<BYTE> Store(const std::vector<CObject*>& objects) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    for (CObject* object : objects) object->Serialize(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void Load(const std::vector<BYTE>& bytes, const std::vector<CObject*>& objects) {
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  for (CObject* object : objects) object->Serialize(ar);
  ar.Close();
}

void Append32(std::vector<BYTE>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

TEST(MenuButtonMenus, ImportAndExportKeepWhatAWindowsMenuCarries) {
  kit::FakeTearOff tearOff;
  HMENU menu = BuildMenu({{100, "&Open\tCtrl+O", 0},
                          {0, "", 0},
                          {101, "&Break", MF_MENUBREAK},
                          {102, "&Grey", MF_GRAYED},
                          {(UINT)-1, "\x01" "7\x01&Tools", 0},
                          {200, "&Alpha", 0},
                          {0, nullptr, 0},
                          {103, "&Last", 0}});
  ::SetMenuDefaultItem(menu, 100, FALSE);
  CKitToolbarMenuButton button(0, menu, -1, "&File");
  ::DestroyMenu(menu);

  ASSERT_EQ(button.m_lstSubItems.GetCount(), 6);
  const struct {
    UINT id;
    const char* text;
    UINT style;
    BOOL isDefault;
  } expected[] = {{100, "&Open\tCtrl+O", 0, TRUE}, {0, "", 0, FALSE},         {101, "&Break", TBBS_BREAK, FALSE},
                  {102, "&Grey", TBBS_DISABLED, FALSE}, {(UINT)-1, "&Tools", 0, FALSE}, {103, "&Last", 0, FALSE}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CKitToolbarMenuButton* item = Item(button, i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_nID, expected[i].id);
    EXPECT_EQ(std::string(item->m_strText), expected[i].text);
    EXPECT_EQ(item->m_nStyle, expected[i].style);
    EXPECT_EQ(item->IsDefaultItem(), expected[i].isDefault);
  }
  CKitToolbarMenuButton* tools = Item(button, 4);
  EXPECT_EQ(tools->GetTearOffBarID(), 7u) << "the caption's id, through the tear-off manager";
  EXPECT_EQ(tearOff.inUse[7], 1);
  ASSERT_EQ(tools->m_lstSubItems.GetCount(), 1);
  EXPECT_EQ(Item(*tools, 0)->m_nID, 200u);

  // Several default items: the last one wins on export.
  Item(button, 5)->m_bDefaultItem = TRUE;
  HMENU out = button.CreateMenu();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(::GetMenuItemCount(out), 6);
  EXPECT_EQ(::GetMenuDefaultItem(out, FALSE, GMDI_USEDISABLED), 103u);
  EXPECT_TRUE(::GetMenuState(out, 2, MF_BYPOSITION) & MF_MENUBREAK);
  const UINT grey = ::GetMenuState(out, 3, MF_BYPOSITION);
  EXPECT_TRUE(grey & MF_DISABLED) << "grey comes back as disabled";
  EXPECT_FALSE(grey & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(out, 4, MF_BYPOSITION) & MF_MENUBARBREAK) << "a tear-off sub-menu";
  EXPECT_EQ(MenuText(out, 4), "\x01" "7\x01&Tools");
  EXPECT_EQ(::GetMenuItemID(out, 1), 0u);
  ::DestroyMenu(out);

  // The copy keeps what a menu carries, the tear-off id counted once more.
  CKitToolbarMenuButton copy(button);
  EXPECT_TRUE(copy.CompareWith(button));
  EXPECT_EQ(tearOff.inUse[7], 2);
  Item(copy, 0)->m_nID = 999;
  EXPECT_FALSE(copy.CompareWith(button)) << "sub-items compare in order";

  // Not a menu: nothing read.
  EXPECT_EQ(copy.CreateFromMenu(reinterpret_cast<HMENU>(0x1234)), 0);
  EXPECT_TRUE(copy.m_lstSubItems.IsEmpty());
  EXPECT_EQ(tearOff.inUse[7], 1) << "deleted sub-items release their ids";
}

TEST(MenuButtonMenus, PlainCommandsHaveNoMenuUnlessTheyAlwaysDropDown) {
  CKitToolbarMenuButton command(100, nullptr, -1, "Go");
  EXPECT_EQ(command.CreateMenu(), nullptr);
  command.m_bAlwaysDropDown = TRUE;
  HMENU empty = command.CreateMenu();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(::GetMenuItemCount(empty), 0);
  ::DestroyMenu(empty);
  CKitToolbarMenuButton separatorHolder(0, nullptr, -1);
  HMENU none = separatorHolder.CreateMenu();
  ASSERT_NE(none, nullptr) << "command 0 always has a (possibly empty) menu";
  ::DestroyMenu(none);

  // Different lengths never compare equal.
  HMENU two = BuildMenu({{1, "a", 0}, {2, "b", 0}});
  HMENU one = BuildMenu({{1, "a", 0}});
  CKitToolbarMenuButton a(5, two, -1), b(5, one, -1);
  EXPECT_FALSE(a.CompareWith(b));
  ::DestroyMenu(two);
  ::DestroyMenu(one);
}

TEST(MenuButtonMenus, TearOffIdsAreCountedOutBeforeIn) {
  kit::FakeTearOff tearOff;
  {
    CKitToolbarMenuButton button;
    button.SetTearOffId(5);
    button.SetTearOffId(5);
    button.SetTearOffId(9);
    EXPECT_EQ(tearOff.log, (std::vector<int>{5, -5, 9}));
  }
  EXPECT_EQ(tearOff.log.back(), -9) << "the destructor releases the id";
}

// The archive: the base form, the tear-off id, the grid fields under the
// version gate, the sub-item list.
class MenuButtonArchive : public ::testing::Test {
 protected:
  // The expected bytes of a button without sub-items, from the tables: the
  // plain button's form, then the tear-off id, the grid flag and rows when
  // present, then an empty object list (a 16-bit count of 0).
  std::vector<BYTE> Expected(const CKitToolbarMenuButton& button, bool grid) {
    CKitToolbarButton plain(button.m_nID, -1, button.m_strText);
    plain.m_nStyle = button.m_nStyle;
    plain.m_bShowText = button.m_bShowText;
    plain.m_bShowImage = button.m_bShowImage;
    std::vector<BYTE> bytes = Store({&plain});
    Append32(bytes, button.GetTearOffBarID());
    if (grid) {
      Append32(bytes, static_cast<uint32_t>(button.IsMenuPaletteMode()));
      Append32(bytes, static_cast<uint32_t>(button.GetPaletteRows()));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
  }
};

TEST_F(MenuButtonArchive, GridFieldsFollowTheDataVersionOnBothSides) {
  const struct {
    int version;
    bool grid;
  } cases[] = {{0x6051F, false}, {0x60520, true}, {0x70000, false}, {0x70001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    kit::FakeWorkspace workspace(c.version);
    CKitToolbarMenuButton button(300, nullptr, -1, "Grid");
    button.SetSubItemsGrid(TRUE, 3);
    EXPECT_EQ(Store({&button}), Expected(button, c.grid));

    // Both sides agree at every version: a button after one read with or
    // without the fields is read from its own place. State of the
    // framework's version 7.0.0 holds no grid fields.
    HMENU items = BuildMenu({{1, "one", 0}, {2, "two", 0}});
    CKitToolbarMenuButton first(301, items, -1, "First"), second(302, nullptr, -1, "Second");
    ::DestroyMenu(items);
    first.SetSubItemsGrid(TRUE, 3);
    const std::vector<BYTE> bytes = Store({&first, &second});
    CKitToolbarMenuButton firstBack, secondBack;
    Load(bytes, {&firstBack, &secondBack});
    EXPECT_EQ(firstBack.m_lstSubItems.GetCount(), 2);
    EXPECT_EQ(firstBack.IsMenuPaletteMode(), c.grid ? TRUE : FALSE);
    EXPECT_EQ(firstBack.GetPaletteRows(), c.grid ? 3 : 1);
    EXPECT_EQ(secondBack.m_nID, 302u);
    EXPECT_EQ(std::string(secondBack.m_strText), "Second");
  }
}

TEST_F(MenuButtonArchive, TheMenuCacheAlwaysKeepsTheGrid) {
  // No workspace: only the cache's own saving and restoring carry the grid.
  HMENU key = ::CreatePopupMenu();
  CKitToolbarMenuButton button(310, nullptr, -1, "Palette");
  button.SetSubItemsGrid(TRUE, 4);
  EXPECT_EQ(Store({&button}), Expected(button, false));
  CMenuHash& cache = KitGetMenuHash();
  ASSERT_TRUE(cache.SaveMenuState(key, &button));
  CKitToolbarMenuButton back;
  ASSERT_TRUE(cache.LoadMenuState(key, &back));
  EXPECT_TRUE(back.IsMenuPaletteMode());
  EXPECT_EQ(back.GetPaletteRows(), 4);
  cache.RemoveMenu(key);
  ::DestroyMenu(key);
}

// A toolbar on the headless display with one split button (a command with
// sub-items) 24 pixels wide at x = 10.
class SplitButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    frame_ = new kit::HookFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Split", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    ASSERT_TRUE(bar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    bar_.SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    HMENU items = BuildMenu({{1, "one", 0}});
    CKitToolbarMenuButton split(100, items, -1, "Split");
    ::DestroyMenu(items);
    ASSERT_EQ(bar_.InsertButtonCopy(split), 0);
    button_ = static_cast<CKitToolbarMenuButton*>(bar_.GetButton(0));
    nv::test::RunUntilIdle();
    button_->SetRect(kRect);
  }
  const CRect kRect{10, 2, 34, 24};
  void TearDown() override {
    CKitToolBar::SetLargeIcons(FALSE);
    bar_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  // Clicks the button with the cursor at client x; whether the arrow part
  // was hit, and the click's answer.
  std::pair<BOOL, BOOL> ClickAt(int x) {
    CPoint at(x, 10);
    bar_.ClientToScreen(&at);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    button_->SetRect(kRect);  // wherever the bar's own layout put it
    const BOOL result = button_->OnClick(&bar_, FALSE);
    const BOOL arrow = button_->IsMenuClicked();
    if (button_->GetPopupMenu()) button_->OnCancelMode();
    nv::test::RunUntilIdle();
    return {arrow, result};
  }
  kit::HookFrame* frame_ = nullptr;
  CKitToolBar bar_;
  CKitToolbarMenuButton* button_ = nullptr;
};

TEST_F(SplitButtonTest, OnlyTheArrowPartOpensThePopup) {
  ASSERT_TRUE(button_->m_bShowArrow);
  // Small icons: the last 9 + 2 pixels; large icons: the last 18 + 2.
  const struct {
    BOOL large;
    int x;
    BOOL arrow;
  } cases[] = {{FALSE, 22, FALSE}, {FALSE, 23, TRUE}, {FALSE, 33, TRUE}, {TRUE, 13, FALSE}, {TRUE, 14, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    CKitToolBar::SetLargeIcons(c.large);
    const auto [arrow, result] = ClickAt(c.x);
    EXPECT_EQ(arrow, c.arrow);
    EXPECT_EQ(result, c.arrow) << "outside the arrow the toolbar runs the command";
  }
}

TEST_F(SplitButtonTest, ASecondClickClosesThePopup) {
  CPoint at(30, 10);
  bar_.ClientToScreen(&at);
  nv::test::MouseMove(at.x, at.y);
  nv::test::RunUntilIdle();
  button_->SetRect(kRect);
  ASSERT_TRUE(button_->OnClick(&bar_, FALSE));
  ASSERT_NE(button_->GetPopupMenu(), nullptr);
  EXPECT_TRUE(button_->IsDroppedDown());
  EXPECT_TRUE(button_->OnClick(&bar_, FALSE));
  nv::test::RunUntilIdle();
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
  EXPECT_FALSE(button_->IsDroppedDown());
}

// ---------------------------------------------------------------- drawing and size

// Text drawing calls of a recording DC: text and the rectangle it went to.
struct TextCall {
  std::string text;
  CRect rect;
  long format;
};

std::vector<TextCall> Texts(const NvGdiRecorder& recorder) {
  std::vector<TextCall> out;
  for (const NvGdiCall& call : recorder.find("DrawText")) {
    if (call.args.size() < 5) continue;
    out.push_back({call.text, CRect(call.args[0], call.args[1], call.args[2], call.args[3]), call.args[4]});
  }
  return out;
}

class MenuItemDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    CKitToolBar::SetMenuSizes(CSize(23, 22), CSize(16, 15));
    item_.m_bInPopupMenu = TRUE;
    item_.m_bShowText = TRUE;
    item_.SetRect(CRect(0, 0, 200, 20));
  }
  std::vector<TextCall> Draw(BOOL highlighted = FALSE) {
    dc_.recorder().clear();
    item_.OnDraw(&dc_.cdc(), item_.Rect(), nullptr, TRUE, FALSE, highlighted);
    return Texts(dc_.recorder());
  }
  kit::MemDC dc_{220, 30};
  CKitToolbarMenuButton item_{100, nullptr, -1, "Open\tCtrl+O"};
};

TEST_F(MenuItemDrawing, TextShortcutAndTriangleTakeTheirPlaces) {
  std::vector<TextCall> texts = Draw();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Open");
  EXPECT_EQ(texts[0].rect.left, 28) << "after the image column: margin 2, image 16, frame, margin, 2 and 3";
  EXPECT_EQ(texts[1].text, "Ctrl+O");
  EXPECT_EQ(texts[1].rect.right, 200 - (CMenuImages::Size().cx + 3));
  EXPECT_TRUE(texts[1].format & DT_RIGHT);

  // Text that does not fit ends in "...", an empty one is only "...".
  item_.m_strText = "";
  item_.m_bTextFits = FALSE;
  texts = Draw();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "...");

  // The triangle of a sub-menu: right, left in right to left, down.
  item_.m_bTextFits = TRUE;
  item_.m_strText = "More";
  item_.m_nID = (UINT)-1;
  texts = Draw();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "4");
  item_.m_bArrowDownInMenu = TRUE;
  texts = Draw();
  EXPECT_EQ(texts.back().text, "6");
}

TEST_F(MenuItemDrawing, SizeAddsShortcutArrowAndMargins) {
  item_.m_strText = "Open";
  {
    kit::FakeKeyboard keyboard({{100, "Ctrl+O"}});
    item_.CalculateSize(&dc_.cdc(), CSize(18, 17), TRUE);
    EXPECT_EQ(std::string(item_.m_strText), "Open\tCtrl+O") << "the shortcut comes from the keyboard manager";
  }
  kit::FakeKeyboard none({});
  const CSize inMenu = item_.CalculateSize(&dc_.cdc(), CSize(18, 17), TRUE);
  EXPECT_EQ(std::string(item_.m_strText), "Open") << "without a shortcut the text stays cut";
  CKitToolbarMenuButton plain(100, nullptr, -1, "Open");
  plain.m_bShowText = TRUE;
  const CSize onToolbar = plain.CalculateSize(&dc_.cdc(), CSize(18, 17), TRUE);
  EXPECT_EQ(inMenu.cx - onToolbar.cx, (CMenuImages::Size().cx - 2) + 18 + 6 - 4)
      << "a menu item adds its arrow room and the default width + 6, and no margins";

  // With large icons a toolbar arrow takes 2 x 9 - 2.
  plain.m_bShowArrow = TRUE;
  const CSize small = plain.CalculateSize(&dc_.cdc(), CSize(18, 17), TRUE);
  CKitToolBar::SetLargeIcons(TRUE);
  const CSize large = plain.CalculateSize(&dc_.cdc(), CSize(18, 17), TRUE);
  CKitToolBar::SetLargeIcons(FALSE);
  EXPECT_EQ(large.cx - small.cx, CMenuImages::Size().cx);
  EXPECT_EQ(large.cx - onToolbar.cx, 2 * CMenuImages::Size().cx - 2);
}

TEST_F(MenuItemDrawing, AGridButtonIsDrawnUncheckedButStaysChecked) {
  CKitToolbarMenuButton grid(100, nullptr, -1, "Grid");
  grid.SetSubItemsGrid(TRUE, 2);
  grid.m_nStyle = TBBS_CHECKED;
  grid.OnDraw(&dc_.cdc(), CRect(0, 0, 40, 22), nullptr, TRUE, FALSE, FALSE);
  EXPECT_EQ(grid.m_nStyle, static_cast<UINT>(TBBS_CHECKED)) << "drawing never changes the model";
}

}  // namespace
