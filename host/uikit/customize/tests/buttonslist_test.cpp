// The buttons image list: the grid's layout and scroll bar, selection by
// mouse, keys and image, its notifications, scrolling, and the disabled look.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <memory>
#include <vector>

#include "kitbuttonslist.h"
#include "kitglobals.h"
#include "kittoolbarbutton.h"
#include "kittoolbarimages.h"

// Puts a CButtonsList of 100 x 80 pixels on a popup parent and drives it through keys, mouse
// clicks, WM_VSCROLL messages and direct calls. The fixture makes ten probe buttons but leaves
// adding them to the tests, because the number added decides whether the list overflows. Results
// come back by three ways: the parent counts notifications, the probe list opens up the scroll
// state, and the probe buttons record how they were drawn. Tests that send input or look at
// painting call RunUntilIdle before they read results.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT kListId = 40;

// Keeps how each draw of it was asked for.
class ProbeButton : public CKitToolbarButton {
 public:
  // Ids start at 1000, so no id equals an image index: SelectButton(4) can only mean the button
  // with image 4, whose id is 1004.
  explicit ProbeButton(int image) : CKitToolbarButton(1000 + image, image, nullptr, TRUE) {}
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz, BOOL bCustomizeMode,
              BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons) override {
    // Recorded before the base class draws, while the state set for this one draw is still in
    // place. The disabled test compares it with the members as they stand afterwards.
    draws.push_back({(m_nStyle & TBBS_DISABLED) != 0, bHighlight != FALSE, m_bLocked != FALSE});
    CKitToolbarButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                              bGrayDisabledButtons);
  }
  struct Draw {
    bool disabled, highlighted, locked;
  };
  std::vector<Draw> draws;
};

// Reads the list's scroll state.
class ProbeList : public CButtonsList {
 public:
  int Pos() const { return m_nScrollPos; }
  int Max() const { return m_nScrollMax; }
  int PageRows() const { return m_nPageRows; }
  BOOL HasScrollBar() const { return m_wndScrollBar.GetSafeHwnd() != nullptr; }
};

class Parent : public CWnd {
 public:
  int clicks = 0;
 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The low word is the control's id and the high word the notification code, so commands from
    // elsewhere do not disturb the count.
    if (LOWORD(wParam) == kListId && HIWORD(wParam) == BN_CLICKED) ++clicks;
    return CWnd::OnCommand(wParam, lParam);
  }
};

class ButtonsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A strip of twelve 16 x 15 images.
    images_.SetImageSize(CSize(16, 15));
    HDC screen = ::GetDC(nullptr);
    // 16 * 12 = 192 pixels wide, so images 0 to 11 exist. The buttons take 0 to 9, which leaves 11
    // as an image in the strip that no button has.
    HBITMAP strip = ::CreateCompatibleBitmap(screen, 16 * 12, 15);
    ::ReleaseDC(nullptr, screen);
    ASSERT_GE(images_.AddImage(strip), 0);
    ::DeleteObject(strip);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "list parent", WS_POPUP | WS_VISIBLE,
                                 CRect(50, 50, 350, 250), nullptr, 0));
    ASSERT_TRUE(list_.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 90), &parent_, kListId));
    list_.SetImages(&images_);
    for (int i = 0; i < 10; ++i) buttons_.push_back(std::make_unique<ProbeButton>(i));
    // Distance between the tops of two rows: image height 15 plus 7 makes a 22-pixel cell, and 5
    // more separate the rows, 27 in all.
    pitch_ = 15 + 7 + 5;
  }
  void TearDown() override {
    // The list was given raw pointers, and buttons_ is destroyed before list_ because members go
    // in reverse order. Detaching first keeps the list from outliving buttons it still refers to.
    list_.RemoveButtons();
    parent_.DestroyWindow();
  }
  void AddAll() {
    for (auto& b : buttons_) list_.AddButton(b.get());
  }
  CPoint ScreenOf(int x, int y) {
    CPoint p(x, y);
    list_.ClientToScreen(&p);
    return p;
  }

  CKitToolBarImages images_;
  Parent parent_;
  ProbeList list_;
  std::vector<std::unique_ptr<ProbeButton>> buttons_;
  int pitch_ = 0;
};

// Cells start at x = 4, 30 and 56; a fourth would end at 104, past the width of 100. Rows start at
// y = 5, 32 and 59, and the third would end at 81, one pixel past the height of 80. So six buttons
// fit and the seventh overflows.
TEST_F(ButtonsListTest, CellsWrapAndTheFirstOverflowMakesTheScrollBar) {
  // Three 22-pixel cells fit in a row of the 100-pixel control, two rows in its height.
  for (int i = 0; i < 6; ++i) list_.AddButton(buttons_[i].get());
  EXPECT_FALSE(list_.HasScrollBar());
  list_.AddButton(buttons_[6].get());
  EXPECT_TRUE(list_.HasScrollBar());
  for (int i = 7; i < 10; ++i) list_.AddButton(buttons_[i].get());

  EXPECT_EQ(buttons_[0]->Rect(), CRect(4, 5, 26, 27));
  EXPECT_EQ(buttons_[2]->Rect(), CRect(56, 5, 78, 27));
  EXPECT_EQ(buttons_[3]->Rect(), CRect(4, 5 + pitch_, 26, 27 + pitch_));
  EXPECT_EQ(buttons_[9]->Rect().top, 5 + 3 * pitch_);
  // Ten buttons make four rows and two fit, so the range is 2 * 27 = 54, although 28 would be
  // enough to uncover the last row.
  EXPECT_EQ(list_.Max(), 2 * pitch_);  // whole rows
  EXPECT_EQ(list_.PageRows(), 2);
  EXPECT_EQ(buttons_[0]->GetParentWnd(), &list_);
  list_.RemoveButtons();
  EXPECT_EQ(buttons_[0]->GetParentWnd(), nullptr);
  EXPECT_EQ(list_.Max(), 0);
  // Emptying the list disables the scroll bar but keeps the control.
  EXPECT_FALSE(list_.GetScrollBarCtrl(SB_VERT)->IsWindowEnabled());
}

TEST_F(ButtonsListTest, SelectionNotifiesOnceAndScrollsIntoView) {
  AddAll();
  list_.SetFocus();
  struct Step {
    const char* what;
    std::function<void()> act;
    int selected;  // index of buttons_, -1 none
    int clicks, pos;
  };
  // Each step starts from the state the one before left, and clicks is a running total, so the
  // order matters. End scrolls just far enough: the last row ends at 86 + 22 = 108, less the
  // height of 80 gives 28, which is not a whole number of rows. Button 8 then shows at 31 to 53,
  // so Left leaves the position alone.
  const Step steps[] = {
      {"End: the last, scrolled to the bottom row", [] { nv::test::Key(VK_END); }, 9, 1, 5 + 3 * pitch_ + 22 - 80},
      {"Left: the one before, in view", [] { nv::test::Key(VK_LEFT); }, 8, 2, 5 + 3 * pitch_ + 22 - 80},
      {"Home: the first, scrolled back", [] { nv::test::Key(VK_HOME); }, 0, 3, 0},
      {"Up at the first: nothing", [] { nv::test::Key(VK_UP); }, 0, 3, 0},
      {"Down: the next in order", [] { nv::test::Key(VK_DOWN); }, 1, 4, 0},
      {"re-select the same: no notice", [&] { list_.SelectButton(buttons_[1].get()); }, 1, 4, 0},
      {"an image no button has", [&] { EXPECT_FALSE(list_.SelectButton(11)); }, 1, 4, 0},
      {"by image", [&] { EXPECT_TRUE(list_.SelectButton(4)); }, 4, 5, 0},
      {"click between cells: kept",
       [&] { CPoint p = ScreenOf(28, 10); nv::test::Click(p.x, p.y); }, 4, 5, 0},
      {"click a cell", [&] { CPoint p = ScreenOf(60, 10); nv::test::Click(p.x, p.y); }, 2, 6, 0},
      {"none after a selection: one notice", [&] { EXPECT_TRUE(list_.SelectButton(-1)); }, -1, 7, 0},
      {"Right without a selection: the first", [] { nv::test::Key(VK_RIGHT); }, 0, 8, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    nv::test::RunUntilIdle();
    EXPECT_EQ(list_.GetSelectedButton(), s.selected < 0 ? nullptr : buttons_[s.selected].get());
    EXPECT_EQ(parent_.clicks, s.clicks);
    EXPECT_EQ(list_.Pos(), s.pos);
  }
}

TEST_F(ButtonsListTest, ScrollCodesMoveByRowsWithinTheRange) {
  AddAll();
  struct Row {
    UINT code, thumb;
    int pos;
  };
  const int P = pitch_;
  // Also a sequence, with P = 27 and a limit of 54. Page down from 27 would reach 81 and stops at
  // 54. A thumb position goes to the nearest row: 13 is under half a row and gives 0, 41 is over
  // one and a half and gives 54. Thumb tracking leaves the position as it is.
  const Row rows[] = {
      {SB_LINEDOWN, 0, P},          {SB_PAGEDOWN, 0, 2 * P},      {SB_LINEDOWN, 0, 2 * P},
      {SB_LINEUP, 0, P},            {SB_THUMBPOSITION, 13, 0},    {SB_THUMBPOSITION, 41, 2 * P},
      {SB_THUMBTRACK, 0, 2 * P},    {SB_TOP, 0, 0},               {SB_PAGEUP, 0, 0},
      {SB_BOTTOM, 0, 2 * P},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "code " << r.code << " thumb " << r.thumb);
    list_.SendMessage(WM_VSCROLL, MAKEWPARAM(r.code, r.thumb),
                      reinterpret_cast<LPARAM>(list_.GetScrollBarCtrl(SB_VERT)->GetSafeHwnd()));
    EXPECT_EQ(list_.Pos(), r.pos);
  }
}

TEST_F(ButtonsListTest, EmptyListIgnoresHomeAndEnd) {
  list_.SetFocus();
  nv::test::Key(VK_END);
  nv::test::Key(VK_HOME);
  nv::test::RunUntilIdle();
  EXPECT_EQ(parent_.clicks, 0);
  EXPECT_EQ(list_.GetSelectedButton(), nullptr);
}

TEST_F(ButtonsListTest, DisabledListDrawsEveryButtonDisabledOnTheFace) {
  for (int i = 0; i < 3; ++i) list_.AddButton(buttons_[i].get());
  list_.SelectButton(buttons_[1].get());
  nv::test::RunUntilIdle();
  // Enabled: the selected one is highlighted, the ground is the window colour.
  ASSERT_FALSE(buttons_[1]->draws.empty());
  EXPECT_TRUE(buttons_[1]->draws.back().highlighted);
  // Three buttons fill only the first row, which ends at y = 27, so this pixel is background.
  EXPECT_EQ(nv::test::WindowPixel(list_.GetSafeHwnd(), 50, 60), globalData.clrWindow);

  list_.EnableWindow(FALSE);
  // Lets the repaint caused by disabling run, so that draws.back() is a draw made in the disabled
  // state.
  nv::test::RunUntilIdle();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(buttons_[i]->draws.empty());
    EXPECT_TRUE(buttons_[i]->draws.back().disabled);
    EXPECT_FALSE(buttons_[i]->draws.back().highlighted);
    EXPECT_TRUE(buttons_[i]->draws.back().locked);
    // Both marks are the drawing's only.
    EXPECT_EQ(buttons_[i]->m_nStyle & TBBS_DISABLED, 0u);
    EXPECT_FALSE(buttons_[i]->m_bLocked);
  }
  EXPECT_EQ(nv::test::WindowPixel(list_.GetSafeHwnd(), 50, 60), globalData.clrBtnFace);
}

}  // namespace
