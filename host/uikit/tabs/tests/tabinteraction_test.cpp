// The mouse on a tab window (the headless driver with the manual clock):
// presses that activate, the hot tab, dragging a tab along the strip,
// detaching that is refused, double clicks and renaming in place.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kittabwnd.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "tabtestkit.h"

namespace {

using tabkit::TabFixture;
using Notes = std::vector<std::string>;

class TabInteractionTest : public TabFixture {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
  }
  void TearDown() override {
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // The screen point at a tab's centre, or at an offset from its left edge.
  CPoint At(CKitTabWnd& tabs, int iTab, int dx = -1) {
    CRect rect;
    EXPECT_TRUE(tabs.GetTabRect(iTab, rect));
    CPoint p(dx < 0 ? rect.CenterPoint().x : rect.left + dx, rect.CenterPoint().y);
    tabs.ClientToScreen(&p);
    return p;
  }
  void Move(CPoint p) {
    nv::test::MouseMove(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  void Down(CPoint p) {
    nv::test::MouseDown(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  void Up(CPoint p) {
    nv::test::MouseUp(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  static BOOL Key(CWnd& wnd, WPARAM key) {
    MSG msg{wnd.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    return static_cast<CKitBaseTabWnd&>(wnd).PreTranslateMessage(&msg);
  }
};

TEST_F(TabInteractionTest, PressActivatesWithoutAMove) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  Move(At(tabs, 2));
  EXPECT_EQ(tabs.GetHighlightedTab(), 2);
  Down(At(tabs, 2));
  EXPECT_EQ(tabs.GetActiveTab(), 2);
  EXPECT_EQ(parent().heard, (Notes{"changing 2", "change 2"}));
  Up(At(tabs, 2));
  EXPECT_EQ(parent().heard, (Notes{"changing 2", "change 2"})) << "a click that activates is no move";
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TabInteractionTest, AVetoedPressStartsNoDrag) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  parent().veto = true;
  Move(At(tabs, 1));
  Down(At(tabs, 1));
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_FALSE(tabs.m_bReadyToDetach);
  Up(At(tabs, 1));
}

// Dragging the active tab across wider neighbours swaps it along; the cursor
// is put back on the dragged tab at the offset it was pressed at; the release
// tells the owner where the tab went.
TEST_F(TabInteractionTest, DragReordersAndPutsTheCursorBack) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  tabs.SetTabLabel(0, "A");
  tabs.SetTabLabel(1, "A much longer label");
  tabs.SetTabLabel(2, "Another long label here");
  CWnd* dragged = tabs.GetTabWnd(0);
  Move(At(tabs, 0, 4));
  Down(At(tabs, 0, 4));
  ASSERT_TRUE(tabs.m_bReadyToDetach);
  parent().heard.clear();
  Move(At(tabs, 1));
  EXPECT_EQ(tabs.GetTabWnd(1), dragged);
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  EXPECT_EQ(cursor, At(tabs, 1, 4)) << "back on the dragged tab, 4 pixels in";
  Move(At(tabs, 2));
  EXPECT_EQ(tabs.GetTabWnd(2), dragged);
  Up(At(tabs, 2, 4));
  EXPECT_EQ(parent().heard.back(), "move 0 2");
  EXPECT_FALSE(tabs.m_bReadyToDetach);

  // Reordering off: the drag does nothing.
  tabs.EnableTabSwap(FALSE);
  Move(At(tabs, 2));
  Down(At(tabs, 2));
  Move(At(tabs, 0));
  Up(At(tabs, 0));
  EXPECT_EQ(tabs.GetTabWnd(2), dragged);
}

// A tab whose window is no docking bar cannot float out: dragging it off the
// strip or double-clicking it leaves it where it is.
TEST_F(TabInteractionTest, ARefusedDetachLeavesTheTab) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0);
  Move(At(tabs, 0));
  Down(At(tabs, 0));
  CPoint below(At(tabs, 0));
  below.y += 80;
  Move(below);
  Up(below);
  EXPECT_EQ(tabs.GetTabsNum(), 2);
  EXPECT_FALSE(tabs.DetachTab(DOCK_BY_DOUBLE_CLICK, 0));
  const CPoint p = At(tabs, 0);
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(tabs.GetTabsNum(), 2);
}

// Renaming: a double click on the active tab opens the edit over it; Enter
// asks the owner and applies; Escape keeps the label; an empty text beeps and
// keeps the edit open.
TEST_F(TabInteractionTest, RenamingInPlace) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0, CKitBaseTabWnd::STYLE_FLAT);
  tabs.EnableInPlaceEdit(TRUE);
  ASSERT_TRUE(tabs.IsInPlaceEdit());
  nv::test::SoundRecorder sounds;

  const CPoint inactive = At(tabs, 1);
  nv::test::DoubleClick(inactive.x, inactive.y);
  nv::test::RunUntilIdle();
  // The first click of the double click activated the tab; the second opened it.
  ASSERT_NE(tabs.m_pInPlaceEdit, nullptr);
  EXPECT_EQ(tabs.m_iEditedTab, 1);
  CString text;
  tabs.m_pInPlaceEdit->GetWindowText(text);
  EXPECT_EQ(text, CString("Tab 1"));

  tabs.m_pInPlaceEdit->SetWindowText("");
  EXPECT_TRUE(Key(tabs, VK_RETURN));
  EXPECT_NE(tabs.m_pInPlaceEdit, nullptr) << "an empty label keeps the edit";
  EXPECT_EQ(sounds.Sounds().size(), 1u);

  parent().heard.clear();
  tabs.m_pInPlaceEdit->SetWindowText("Renamed");
  EXPECT_TRUE(Key(tabs, VK_RETURN));
  EXPECT_EQ(tabs.m_pInPlaceEdit, nullptr);
  EXPECT_EQ(parent().heard, (Notes{"rename 1 Renamed"}));
  tabs.GetTabLabel(1, text);
  EXPECT_EQ(text, CString("Renamed"));
  EXPECT_EQ(::GetCapture(), nullptr);

  ASSERT_TRUE(tabs.StartRenameTab(1));
  tabs.m_pInPlaceEdit->SetWindowText("Dropped");
  EXPECT_TRUE(Key(tabs, VK_ESCAPE));
  EXPECT_EQ(tabs.m_pInPlaceEdit, nullptr);
  tabs.GetTabLabel(1, text);
  EXPECT_EQ(text, CString("Renamed"));

  // The owner may refuse a label: the edit stays.
  parent().renameAnswer = 1;
  ASSERT_TRUE(tabs.StartRenameTab(1));
  tabs.m_pInPlaceEdit->SetWindowText("Refused");
  EXPECT_TRUE(Key(tabs, VK_RETURN));
  EXPECT_NE(tabs.m_pInPlaceEdit, nullptr);
  tabs.SendMessage(WM_CANCELMODE);
  EXPECT_EQ(tabs.m_pInPlaceEdit, nullptr);
  tabs.GetTabLabel(1, text);
  EXPECT_EQ(text, CString("Renamed"));
}

}  // namespace
