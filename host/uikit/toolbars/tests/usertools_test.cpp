// User tools on toolbars and in menus, with the application's tools manager
// a fake whose icons are squares of one colour: a tool's button shows its
// program's icon, takes its label as tooltip, runs the tool when clicked,
// stays enabled without a handler and keeps its text and icon through a
// reset; the tools' menu entry counts as a system command; a menu item of a
// tool, and one of a tab window's tab list, show their icons; the clean-up
// at exit forgets the commands' usage.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <vector>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarsneeds.h"

namespace {

constexpr UINT kEntry = 60, kTool = 61, kLastTool = 69, kOther = 70, kUnhandled = 71;
constexpr int kButton = 23, kRow = 22;
constexpr COLORREF kIcon = RGB(0, 160, 0);

// Records the commands that reach it; it handles kOther only, so that
// command UI disables what has no handler.
class Frame : public kit::HookFrame {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return kit::HookFrame::WindowProc(message, wParam, lParam);
  }
  afx_msg void OnOther() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, kit::HookFrame)
  ON_COMMAND(kOther, OnOther)
END_MESSAGE_MAP()

class UserToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitToolBar::SetSizes(CSize(kButton, kRow), CSize(16, 15));
    CKitCommandManager::CleanUpGlobal();
    CKitToolBar::ResetAllImages();
    ASSERT_TRUE(CKitToolBar::GetImages()->Load(201, nullptr, TRUE));
    frame_ = new Frame;
    ASSERT_TRUE(frame_->Create(nullptr, "Tools", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    bar_ = new CKitToolBar;
    ASSERT_TRUE(bar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    bar_->SetOwner(frame_);
    for (UINT id : {kTool, kOther, kUnhandled})
      bar_->AddButton(new CKitToolbarButton(id, 0, id == kTool ? "&Tool 1" : "Other"));
    bar_->SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    bar_->PositionButtons();
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    bar_->DestroyWindow();
    delete bar_;
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    CKitToolBar::SetCustomizeMode(FALSE);
    CKitToolBar::ResetAllImages();
    NvClockSetManual(FALSE);
  }
  CPoint At(int index) const {
    CPoint p = bar_->GetButton(index)->Rect().CenterPoint();
    bar_->ClientToScreen(&p);
    return p;
  }
  // How many pixels of a button's rectangle show the tools' icon colour.
  int IconPixels(kit::MemDC& dc, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc.Pixel(x, y) == kIcon;
    return n;
  }

  kit::FakeUserTools tools_{kEntry, kTool, kLastTool};
  Frame* frame_ = nullptr;
  CKitToolBar* bar_ = nullptr;
};

TEST_F(UserToolsTest, AToolsButtonShowsItsIconAndLabelAndRunsTheTool) {
  // The icon in the image's place; the other button draws from the strip.
  kit::MemDC dc(300, 40, RGB(255, 255, 255));
  bar_->DoPaint(&dc.cdc());
  EXPECT_GE(IconPixels(dc, bar_->GetButton(0)->Rect()), 16 * 15) << "the tool's icon is not shown";
  EXPECT_EQ(IconPixels(dc, bar_->GetButton(1)->Rect()), 0);
  // Its button's text (the tool's label, without the mnemonic) is its tip.
  NV_TOOLHIT hit{};
  CPoint centre = bar_->GetButton(0)->Rect().CenterPoint();
  ASSERT_EQ(bar_->OnToolHitTest(centre, &hit), static_cast<INT_PTR>(kTool));
  ASSERT_NE(hit.lpszText, nullptr);
  EXPECT_STREQ(hit.lpszText, "Tool 1");
  free(hit.lpszText);

  // A click runs the tool; the frame gets no command for it. The other
  // button's command goes to the frame as always.
  for (int i : {0, 1}) {
    nv::test::Click(At(i).x, At(i).y);
    nv::test::RunUntilIdle();
    NvClockAdvance(1000);
  }
  EXPECT_EQ(tools_.invoked, std::vector<UINT>{kTool});
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kOther});

  // Without a handler of its own a command is disabled, a tool is not.
  bar_->OnUpdateCmdUI(frame_, TRUE);
  EXPECT_FALSE(bar_->GetButtonStyle(0) & TBBS_DISABLED) << "the tool was disabled";
  EXPECT_FALSE(bar_->GetButtonStyle(1) & TBBS_DISABLED);
  EXPECT_TRUE(bar_->GetButtonStyle(2) & TBBS_DISABLED);
}

TEST_F(UserToolsTest, AToolKeepsItsTextAndIconThroughResets) {
  CKitToolbarButton* tool = bar_->GetButton(0);
  // The toolbars have no default image for it: a plain command would turn to
  // its text; the tool stays as it is.
  tool->LoadDefaultText();
  EXPECT_TRUE(tool->m_bShowImage);
  EXPECT_EQ(tool->m_strText, "&Tool 1");

  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  bar_->m_iSelectedButton = 0;
  CKitToolBar::m_pSelectedToolBar = bar_;
  bar_->SendMessage(WM_COMMAND, 16910, 0);  // Reset to Default
  EXPECT_TRUE(tool->m_bShowImage) << "the reset hid the tool's icon";
  EXPECT_EQ(tool->m_strText, "&Tool 1");
  bar_->SendMessage(WM_COMMAND, 16911, 0);  // Copy Button Image
  EXPECT_EQ(tools_.copied, std::vector<UINT>{kTool}) << "the tool's icon was not copied";
  EXPECT_TRUE(CKitToolBar::SetCustomizeMode(FALSE));
}

TEST_F(UserToolsTest, TheToolsEntryIsASystemCommandAndTheCleanUpForgetsUsage) {
  EXPECT_TRUE(CKitToolBar::IsSystemCommand(kEntry));
  EXPECT_FALSE(CKitToolBar::IsSystemCommand(kTool));
  CKitToolbarButton entry(kEntry, 0);
  EXPECT_FALSE(entry.IsEditable()) << "the tools' entry edited as a command";

  kit::ProgramUsage usage;
  usage->AddCmd(kOther);
  ASSERT_EQ(usage->GetCount(kOther), 1u);
  CKitToolBar::CleanUpImages();
  EXPECT_EQ(usage->GetCount(kOther), 0u);
  EXPECT_EQ(usage->GetTotal(), 0u);
  ASSERT_TRUE(CKitToolBar::GetImages()->Load(201, nullptr, TRUE));
}

// A menu item of a tool shows the tool's icon; an item of a tab window's
// tab list shows its tab's icon; any other item its image or nothing.
TEST_F(UserToolsTest, MenuItemsShowToolAndTabIcons) {
  constexpr UINT kTabItem = 80;
  constexpr COLORREF kTabColour = RGB(200, 0, 200);
  // A 16 x 16 icon of one colour.
  std::vector<uint32_t> colour(16 * 16, 0xFF000000u | (GetRValue(kTabColour) << 16) | GetBValue(kTabColour));
  std::vector<BYTE> mask(16 * 2, 0);
  ICONINFO info{TRUE, 0, 0, ::CreateBitmap(16, 16, 1, 1, mask.data()), ::CreateBitmap(16, 16, 1, 32, colour.data())};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(info.hbmMask);
  ::DeleteObject(info.hbmColor);
  ASSERT_NE(icon, nullptr);
  static HICON tabIcon;
  tabIcon = icon;
  HICON (*before)(UINT) = KitGetToolbarsNeeds().tabsMenuIcon;
  KitGetToolbarsNeeds().tabsMenuIcon = [](UINT id) -> HICON { return id == kTabItem ? tabIcon : nullptr; };

  const struct {
    const char* name;
    UINT id;
    COLORREF shows;
  } cases[] = {{"a tool", kTool, kIcon}, {"a tab of the tab list", kTabItem, kTabColour}, {"a command", kOther, CLR_INVALID}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A tool's item has an image of its own (the tool's icon stands in for it).
    CKitToolbarMenuButton item(c.id, nullptr, c.id == kTool ? 0 : -1, "Item");
    item.m_bInPopupMenu = TRUE;
    kit::MemDC dc(200, 22, RGB(255, 255, 255));
    item.DrawMenuItem(&dc.cdc(), CRect(0, 0, 200, 22), CKitToolBar::GetImages(), FALSE, FALSE, TRUE);
    // The image column: the menu image's width and the margins at the left.
    int shown = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 24; ++x) shown += c.shows != CLR_INVALID && dc.Pixel(x, y) == c.shows;
    if (c.shows == CLR_INVALID)
      EXPECT_EQ(IconPixels(dc, CRect(0, 0, 24, 22)), 0);
    else
      EXPECT_GE(shown, 12 * 12) << "the icon is not in the image column";
  }
  KitGetToolbarsNeeds().tabsMenuIcon = before;
  ::DestroyIcon(icon);
}

}  // namespace
