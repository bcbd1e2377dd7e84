// The drop-down toolbar on the headless display with the manual clock: a
// quick click fires the button's command, a half-second hold opens the group
// next to the button (below, beside or above it as the work area allows),
// a release over a command fires it and makes it the button's, a release
// outside or switching to another application closes the group; the
// button's archive, its menu form, and a button that goes while its delay
// runs or its group is open.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/usertest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitdropdowntoolbar.h"
#include "kitglobals.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"
#include "kittoolbarmenubutton.h"
#include "menutestkit.h"

namespace {

using menutest::MenuFrame;

constexpr UINT kGroupRes = 307, kLine = 140, kRect = 141, kEllipse = 142, kPlain = 100;
const RECT kScreen{0, 0, 800, 600};
const CRect kWork(0, 0, 800, 560);

class DropDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_TRUE(NvUserSetMonitors(1, &kScreen, &kWork));
    CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Shapes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    ASSERT_TRUE(group_.Create(frame_, WS_CHILD | CBRS_TOP, 310));
    ASSERT_TRUE(group_.LoadToolBarResource(kGroupRes));
    group_.SetOwner(frame_);
    bar_ = NewBar(CBRS_TOP, 300, CRect(0, 0, 300, 30));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    for (CKitToolBar* bar : bars_) {
      bar->DestroyWindow();
      delete bar;
    }
    group_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvUserSetMonitors(1, &kScreen, nullptr);
    NvClockSetManual(FALSE);
  }
  // A toolbar with a plain button and the drop-down button at the place.
  CKitToolBar* NewBar(DWORD align, UINT id, const CRect& place) {
    auto* bar = new CKitToolBar;
    bars_.push_back(bar);
    EXPECT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | align, id));
    bar->SetOwner(frame_);
    bar->InsertButton(new CKitToolbarButton(kPlain, -1, "Plain"));
    bar->InsertButton(new CKitDropDownToolbarButton("Shapes", &group_));
    bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    bar->AdjustLayout();
    return bar;
  }
  static CKitDropDownToolbarButton* DropDown(CKitToolBar* bar) {
    return DYNAMIC_DOWNCAST(CKitDropDownToolbarButton, bar->GetButton(1));
  }
  // The centre of a bar's button in screen coordinates.
  static CPoint Centre(CKitToolBar* bar, int index) {
    CPoint point = bar->GetButton(index)->Rect().CenterPoint();
    bar->ClientToScreen(&point);
    return point;
  }
  static CRect Window(CWnd* wnd) {
    CRect rect;
    wnd->GetWindowRect(rect);
    return rect;
  }
  // Presses the drop-down button and holds it until the group opens.
  CKitDropDownFrame* Hold(CKitToolBar* bar) {
    const CPoint at = Centre(bar, 1);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(500);
    return DropDown(bar)->GetDropDownFrame();
  }
  // Moves over the open group's button at the index and releases there.
  void ReleaseOver(CKitDropDownFrame* frame, int index) {
    CKitDropDownToolBar& copy = frame->GetToolBar();
    const CPoint at = Centre(&copy, index);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
  }
  void QuickClick(CKitToolBar* bar) {
    const CPoint at = Centre(bar, 1);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(300);
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
  }

  MenuFrame* frame_ = nullptr;
  CKitDropDownToolBar group_;
  CKitToolBar* bar_ = nullptr;
  std::vector<CKitToolBar*> bars_;
};

TEST_F(DropDownTest, QuickClickFiresTheShownCommandAndAHoldChoosesAnother) {
  CKitDropDownToolbarButton* button = DropDown(bar_);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->m_nID, kLine);

  QuickClick(bar_);
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kLine});
  EXPECT_EQ(button->GetDropDownFrame(), nullptr);
  EXPECT_FALSE(button->IsDelayRunning());

  // Just short of the delay nothing opens; at the delay the group does.
  const CPoint at = Centre(bar_, 1);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  nv::test::RunFor(490);
  EXPECT_EQ(button->GetDropDownFrame(), nullptr);
  nv::test::RunFor(10);
  CKitDropDownFrame* frame = button->GetDropDownFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetToolBar().GetCount(), 4);
  EXPECT_EQ(frame->GetToolBar().GetButton(3), group_.GetButton(3)) << "the group's own buttons are shown";
  EXPECT_EQ(frame->GetToolBar().GetBarStyle() & CBRS_GRIPPER, 0u);
  EXPECT_EQ(frame_->commands.size(), 1u) << "opening fires nothing";

  // Released over the third command (after the separator): it fires, the
  // group closes and the button shows it from now on.
  const HWND hwnd = frame->GetSafeHwnd();
  ReleaseOver(frame, 3);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kLine, kEllipse}));
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(button->GetDropDownFrame(), nullptr);
  EXPECT_EQ(button->m_nID, kEllipse);
  EXPECT_EQ(button->GetShownImage(), 2);
  EXPECT_EQ(button->m_nStyle & TBBS_PRESSED, 0u);

  QuickClick(bar_);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kLine, kEllipse, kEllipse}));
}

// A drop-down button whose command is disabled is pressed all the same: its
// group opens and offers the commands that are enabled.
TEST_F(DropDownTest, ADisabledButtonStillOpensItsGroup) {
  CKitDropDownToolbarButton* button = DropDown(bar_);
  ASSERT_NE(button, nullptr);
  button->m_nID = 400;  // nobody handles it: the command update disables it
  bar_->UpdateButtonCmdUI(1);
  ASSERT_TRUE(bar_->GetButtonStyle(1) & TBBS_DISABLED);
  CKitDropDownFrame* frame = Hold(bar_);
  ASSERT_NE(frame, nullptr) << "the group of a disabled button did not open";
  const HWND hwnd = frame->GetSafeHwnd();
  ReleaseOver(frame, 0);
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kLine});
  EXPECT_FALSE(::IsWindow(hwnd));
}

// The open group's buttons take their tips from the frame the group drops
// from, as the toolbar's own buttons do.
TEST_F(DropDownTest, TheGroupsTipsComeFromTheFrameItDropsFrom) {
  frame_->tips[kRect] = "Rectangle from the frame";
  CKitDropDownFrame* frame = Hold(bar_);
  ASSERT_NE(frame, nullptr);
  CKitDropDownToolBar& copy = frame->GetToolBar();
  const int index = copy.CommandToIndex(kRect);
  ASSERT_GE(index, 0);
  NV_TOOLHIT hit{};
  EXPECT_EQ(copy.OnToolHitTest(copy.GetButton(index)->Rect().CenterPoint(), &hit), static_cast<INT_PTR>(kRect));
  EXPECT_STREQ(hit.lpszText != nullptr ? hit.lpszText : "", "Rectangle from the frame");
  free(hit.lpszText);
  ReleaseOver(frame, index);
}

TEST_F(DropDownTest, TheGroupOpensBesideTheButtonAsTheWorkAreaAllows) {
  // Anchors of the drop-down against the button's screen rectangle.
  enum class Side { kBelow, kRight, kAbove, kBackInside, kLeftOfTheBar };
  struct Case {
    const char* name;
    DWORD align;
    CRect place;  // of the toolbar in the frame's client area
    int frameTop;
    Side side;
  } cases[] = {
      {"horizontal bar", CBRS_TOP, CRect(0, 0, 300, 30), 0, Side::kBelow},
      {"vertical bar", CBRS_LEFT, CRect(0, 40, 30, 300), 0, Side::kRight},
      {"near the bottom", CBRS_TOP, CRect(0, 300, 300, 330), 200, Side::kAbove},
      {"near the right edge", CBRS_TOP, CRect(540, 0, 590, 30), 0, Side::kBackInside},
      {"vertical bar near the right edge", CBRS_LEFT, CRect(560, 40, 590, 300), 0, Side::kLeftOfTheBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->SetWindowPos(nullptr, 200, c.frameTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CKitToolBar* bar = NewBar(c.align, 320 + static_cast<UINT>(bars_.size()), c.place);
    nv::test::RunUntilIdle();
    CKitDropDownToolbarButton* button = DropDown(bar);
    ASSERT_TRUE(button->OpenDropDown());
    EXPECT_FALSE(button->OpenDropDown()) << "already open";
    CKitDropDownFrame* frame = button->GetDropDownFrame();
    ASSERT_NE(frame, nullptr);
    CRect rect = button->Rect();
    bar->ClientToScreen(rect);
    const CRect placed = Window(frame);
    switch (c.side) {
      case Side::kBelow:
        EXPECT_EQ(placed.TopLeft(), CPoint(rect.left - 1, rect.bottom));
        EXPECT_GT(placed.Height(), placed.Width()) << "the group stands in a column";
        break;
      case Side::kRight:
        EXPECT_EQ(placed.TopLeft(), CPoint(rect.right + 1, rect.top));
        EXPECT_GT(placed.Width(), placed.Height()) << "the group lies in a row";
        break;
      case Side::kAbove:
        EXPECT_EQ(placed.left, rect.left - 1);
        EXPECT_EQ(placed.top, rect.bottom - placed.Height() - rect.Height() - 4);
        EXPECT_LE(placed.bottom, kWork.bottom);
        break;
      case Side::kBackInside:
        EXPECT_EQ(placed.right, kWork.right - 1);
        EXPECT_EQ(placed.top, rect.bottom);
        break;
      case Side::kLeftOfTheBar:
        EXPECT_EQ(placed.right, Window(bar).left);
        EXPECT_EQ(placed.top, rect.top);
        break;
    }
    button->CloseDropDown();
    nv::test::RunUntilIdle();
    EXPECT_EQ(button->GetDropDownFrame(), nullptr);
  }
}

TEST_F(DropDownTest, ReleaseOutsideOrLeavingTheApplicationClosesTheGroup) {
  CKitDropDownToolbarButton* button = DropDown(bar_);
  CKitDropDownFrame* frame = Hold(bar_);
  ASSERT_NE(frame, nullptr);
  // Released far from the group: nothing fires.
  nv::test::MouseMove(500, 300);
  nv::test::RunUntilIdle();
  nv::test::MouseUp(500, 300);
  nv::test::RunUntilIdle();
  EXPECT_EQ(button->GetDropDownFrame(), nullptr);
  EXPECT_TRUE(frame_->commands.empty());
  EXPECT_EQ(button->m_nID, kLine);

  // Another application becomes active: the group closes, except while the
  // toolbars are being customized.
  for (BOOL customizing : {FALSE, TRUE}) {
    SCOPED_TRACE(customizing ? "customizing" : "not customizing");
    ASSERT_TRUE(button->OpenDropDown());
    frame = button->GetDropDownFrame();
    CKitToolBar::m_bCustomizeMode = customizing;
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    nv::test::RunUntilIdle();
    CKitToolBar::m_bCustomizeMode = FALSE;
    EXPECT_EQ(button->GetDropDownFrame() != nullptr, customizing != FALSE);
    button->CloseDropDown();
    nv::test::RunUntilIdle();
  }
}

TEST_F(DropDownTest, SeparatorsAndDisabledCommandsNeverBecomeHot) {
  CKitDropDownFrame* frame = Hold(bar_);
  ASSERT_NE(frame, nullptr);
  CKitDropDownToolBar& copy = frame->GetToolBar();
  copy.GetButton(2)->m_nStyle |= TBBS_DISABLED;
  struct Case {
    int index;
    int hot;
  } cases[] = {{0, 0}, {1, -1}, {2, -1}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const CPoint at = Centre(&copy, c.index);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(copy.m_iHotButton, c.hot);
    for (int i = 0; i < copy.GetCount(); ++i)
      EXPECT_EQ((copy.GetButton(i)->m_nStyle & TBBS_PRESSED) != 0, i == c.hot) << i;
  }
  // A release over the disabled command fires nothing.
  const CPoint at = Centre(&copy, 2);
  nv::test::MouseMove(at.x, at.y);
  nv::test::RunUntilIdle();
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty());
  group_.GetButton(2)->m_nStyle &= ~TBBS_DISABLED;
  DropDown(bar_)->CloseDropDown();
  nv::test::RunUntilIdle();
}

TEST_F(DropDownTest, SelectCommandTakesTheImageOfTheGroupsButton) {
  group_.GetButton(3)->m_bUserImage = TRUE;
  group_.GetButton(3)->m_iUserImage = 7;
  struct Case {
    UINT id;
    int image;
    BOOL user;
  } cases[] = {{kLine, 0, FALSE}, {kRect, 1, FALSE}, {kEllipse, 7, TRUE}, {999, 0, FALSE}};
  CKitDropDownToolbarButton* button = DropDown(bar_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    button->SelectCommand(c.id);
    EXPECT_EQ(button->m_nID, c.id);
    EXPECT_EQ(button->GetShownImage(), c.image);
    EXPECT_EQ(button->m_bShownUserImage, c.user);
  }
  group_.GetButton(3)->m_bUserImage = FALSE;
}

TEST_F(DropDownTest, ArchiveFindsTheGroupByItsResource) {
  CKitDropDownToolbarButton* button = DropDown(bar_);
  button->SelectCommand(kRect);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    button->Serialize(ar);
  }
  const ULONGLONG length = file.GetLength();
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(length));
  // After the base button: the group's resource id, the name, the image.
  const std::vector<BYTE> tail{kGroupRes & 0xFF, kGroupRes >> 8, 0, 0, 6, 'S', 'h', 'a', 'p', 'e', 's', 1, 0, 0, 0};
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

  file.SeekToBegin();
  CKitDropDownToolbarButton loaded;
  {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  EXPECT_EQ(loaded.GetDropDownToolBar(), &group_);
  EXPECT_EQ(loaded.GetName(), CString("Shapes"));
  EXPECT_EQ(loaded.m_nID, kRect);
  EXPECT_EQ(loaded.GetShownImage(), 1);
  EXPECT_TRUE(loaded.IsLocked());

  // Without a live group of that resource the button has none.
  group_.DestroyWindow();
  file.SeekToBegin();
  CKitDropDownToolbarButton orphan;
  {
    CArchive ar(&file, CArchive::load);
    orphan.Serialize(ar);
  }
  EXPECT_EQ(orphan.GetDropDownToolBar(), nullptr);
  EXPECT_FALSE(orphan.OpenDropDown());
}

TEST_F(DropDownTest, MenuFormListsTheGroupUnderTheButtonsName) {
  CKitToolbarMenuButton item;
  ASSERT_TRUE(DropDown(bar_)->ExportToMenuButton(item));
  EXPECT_EQ(item.m_nID, 0u);
  EXPECT_EQ(item.m_strText, CString("Shapes"));
  EXPECT_FALSE(item.m_bShowImage);
  std::vector<std::string> texts;
  for (POSITION pos = item.GetCommands().GetHeadPosition(); pos;) {
    const auto* sub = static_cast<CKitToolbarButton*>(item.GetCommands().GetNext(pos));
    texts.push_back(sub->m_nID == 0 ? "-" : std::to_string(sub->m_nID) + " " + std::string(sub->m_strText));
  }
  // A command string without a line break gives an empty text.
  EXPECT_EQ(texts, (std::vector<std::string>{"140 Line", "-", "141 Rectangle", "142 "}));

  CKitDropDownToolbarButton lone;
  EXPECT_FALSE(lone.ExportToMenuButton(item)) << "no group";
}

TEST_F(DropDownTest, CustomizeMenuGreysWhatComesFromTheGroup) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  for (UINT id : {16910u, 16911u, 16912u, 16913u, 16914u, 16915u, 16916u}) menu.AppendMenu(MF_STRING, id, "x");
  EXPECT_TRUE(DropDown(bar_)->OnCustomizeMenu(&menu));
  for (UINT id : {16910u, 16911u, 16912u, 16913u, 16914u, 16915u, 16916u}) {
    const BOOL grey = (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    EXPECT_EQ(grey, id == 16911 || id >= 16913) << id;
  }
}

TEST_F(DropDownTest, TheButtonDrawsItsArrowAndGrowsForIt) {
  CKitDropDownToolbarButton* button = DropDown(bar_);
  const CRect rect = button->Rect();
  EXPECT_EQ(rect.Width(), 23 + 4);
  bar_->RedrawWindow();
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::WindowPixel(bar_->GetSafeHwnd(), rect.right - 4, rect.bottom - 4),
            globalData.clrBtnDkShadow);
}

TEST_F(DropDownTest, AButtonThatGoesTakesItsDelayAndItsGroupWithIt) {
  // Removed while the delay runs: the timer fires into nothing.
  const CPoint at = Centre(bar_, 1);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(DropDown(bar_)->IsDelayRunning());
  bar_->RemoveButton(1);
  nv::test::RunFor(600);
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty());

  // Removed while its group is open: the group closes with it.
  bar_->InsertButton(new CKitDropDownToolbarButton("Shapes", &group_));
  bar_->AdjustLayout();
  nv::test::RunUntilIdle();
  CKitDropDownFrame* frame = Hold(bar_);
  ASSERT_NE(frame, nullptr);
  const HWND hwnd = frame->GetSafeHwnd();
  bar_->RemoveButton(1);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty());
  EXPECT_EQ(group_.GetCount(), 4) << "the group keeps its buttons";
}

}  // namespace
