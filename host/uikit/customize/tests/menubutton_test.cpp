// The menu button: what reaches the parent when the menu is chosen from,
// dismissed or absent, the split part, and the size it asks for.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <vector>

#include "kitmenubutton.h"
#include "menuimages.h"

// Plays mouse and keyboard input at a menu button and checks what its parent hears. The parent
// takes a snapshot of the button at each click notification, since the menu result and the pushed
// look have to be right at that moment and not just afterwards. The keys meant for the menu are
// queued right behind the action that opens it, and the queue is drained after that. The tests
// then compare the number of notifications, the chosen command and the button's final state.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT kButtonId = 55;

class Parent : public CWnd {
 public:
  struct Notice {
    int result;
    bool menuShown;  // the button still looked opened
  };
  std::vector<Notice> notices;
  // Must be set before a click arrives, because the command handler reads through it without a
  // check.
  CKitMenuButton* button = nullptr;

 protected:
  // Copies the state while the notification is being handled; by the time a test looks, the button
  // is no longer pushed.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED)
      notices.push_back({button->m_nMenuResult, button->IsPushed() != FALSE});
    return CWnd::OnCommand(wParam, lParam);
  }
};

class MenuButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_ = ::CreatePopupMenu();
    ::AppendMenu(menu_, MF_STRING, 701, "First");
    ::AppendMenu(menu_, MF_STRING, 702, "Second");
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "page", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300),
                                 nullptr, 0));
    ASSERT_TRUE(button_.Create("Macros", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 34), &parent_,
                               kButtonId));
    parent_.button = &button_;
    button_.m_hMenu = menu_;
    button_.m_bStayPressed = TRUE;
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // The button's window goes first, so it is gone before the menu it refers to; the fixture, not
    // the button, destroys the menu.
    parent_.DestroyWindow();
    ::DestroyMenu(menu_);
  }
  CPoint At(int x, int y) {
    CPoint p(x, y);
    // The mouse helpers are given screen positions, so button-relative points are converted here.
    button_.ClientToScreen(&p);
    return p;
  }
  // Opens the menu with the action, then plays the keys in it; a pressed
  // mouse button is released after the menu closed.
  void InMenu(const std::function<void()>& open, std::vector<UINT> keys) {
    open();
    // The keys go in before the queue is drained, so they are already waiting when the menu's own
    // loop begins to read.
    for (UINT k : keys) nv::test::Key(k);
    nv::test::RunUntilIdle();
    POINT p;
    ::GetCursorPos(&p);
    nv::test::MouseUp(p.x, p.y);
    nv::test::RunUntilIdle();
  }

  HMENU menu_ = nullptr;
  Parent parent_;
  CKitMenuButton button_;
};

TEST_F(MenuButtonTest, ChoosingNotifiesOnceDismissingNever) {
  // Each click at its own place: two at one spot would make a double click.
  int x = 10;
  auto click = [&] {
    // The offset grows before use, so the clicks land at 30 and 50, both within the 100-pixel
    // button.
    CPoint p = At(x += 20, 12);
    nv::test::MouseMove(p.x, p.y);
    nv::test::MouseDown(p.x, p.y);
  };
  auto space = [&] {
    button_.SetFocus();
    nv::test::Key(VK_SPACE);
  };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::vector<UINT> keys;
    int result;
    size_t notices;
  };
  // The first Down highlights First and the second one Second, hence 702. An Escape row following
  // a choice also shows that the old result is reset to 0.
  const Case cases[] = {
      {"click, second item", click, {VK_DOWN, VK_DOWN, VK_RETURN}, 702, 1},
      {"click, Escape", click, {VK_ESCAPE}, 0, 0},
      {"Space, first item", space, {VK_DOWN, VK_RETURN}, 701, 1},
      {"Down, Escape", [&] { button_.SetFocus(); nv::test::Key(VK_DOWN); }, {VK_ESCAPE}, 0, 0},
      // The framework's popup is asked for, but without a context menu
      // manager the system's shows.
      {"framework popup without a manager", [&] {
         // This stays set for the rows that follow, so the row belongs at the end of the table.
         button_.m_bSystemMenu = FALSE;
         space();
       }, {VK_DOWN, VK_DOWN, VK_RETURN}, 702, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent_.notices.clear();
    InMenu(c.open, c.keys);
    EXPECT_EQ(button_.m_nMenuResult, c.result);
    // An assertion rather than an expectation, as the first notice is read below.
    ASSERT_EQ(parent_.notices.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(parent_.notices[0].result, c.result);
      EXPECT_TRUE(parent_.notices[0].menuShown);
    }
    EXPECT_FALSE(button_.IsPushed());
  }
}

TEST_F(MenuButtonTest, EnterOpensTheMenuInsteadOfTheDefaultButton) {
  // Queued ahead of the call below, so that the menu it opens finds its input ready.
  for (UINT k : {VK_DOWN, VK_RETURN}) nv::test::Key(k);
  MSG msg{button_.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  // TRUE says the message was consumed, which keeps a dialog from passing Enter on to its default
  // button.
  EXPECT_TRUE(button_.PreTranslateMessage(&msg));
  nv::test::RunUntilIdle();
  ASSERT_EQ(parent_.notices.size(), 1u);
  EXPECT_EQ(parent_.notices[0].result, 701);
}

TEST_F(MenuButtonTest, WithoutAMenuNothingHappens) {
  button_.m_hMenu = nullptr;
  button_.SetFocus();
  for (UINT k : {VK_SPACE, VK_DOWN}) nv::test::Key(k);
  CPoint p = At(20, 12);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  // A double click neither leaves the face pressed nor sends anything.
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(button_.IsPressed());
  // Well outside the 100 x 24 button, so leaving it after the double click is covered too.
  nv::test::MouseMove(p.x + 300, p.y + 200);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(parent_.notices.empty());
  EXPECT_EQ(button_.m_nMenuResult, 0);
}

TEST_F(MenuButtonTest, SplitPartIsAPlainButton) {
  button_.m_bSplitClick = TRUE;
  // A stale value, so that the 0 seen by the parent must have been written by the plain click.
  button_.m_nMenuResult = 99;
  CPoint left = At(20, 12);
  nv::test::Click(left.x, left.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(parent_.notices.size(), 1u);
  EXPECT_EQ(parent_.notices[0].result, 0);

  parent_.notices.clear();
  // Five pixels inside the right edge, which falls on the menu part; the click at 20 above fell on
  // the plain part.
  CPoint strip = At(100 - 5, 12);
  InMenu([&] {
    nv::test::MouseMove(strip.x, strip.y);
    nv::test::MouseDown(strip.x, strip.y);
  }, {VK_DOWN, VK_RETURN});
  ASSERT_EQ(parent_.notices.size(), 1u);
  EXPECT_EQ(parent_.notices[0].result, 701);
}

TEST_F(MenuButtonTest, SizeToContentAddsTheGlyph) {
  CRect before;
  button_.GetWindowRect(before);
  // The qualified call measures the plain button without the glyph. TRUE asks for the size alone
  // and leaves the window as it is, while FALSE further down applies it.
  const CSize base = button_.CKitButton::SizeToContent(TRUE);
  const CSize calc = button_.SizeToContent(TRUE);
  EXPECT_EQ(calc, CSize(base.cx + CMenuImages::Size().cx, base.cy));
  CRect after;
  button_.GetWindowRect(after);
  EXPECT_EQ(after.Size(), before.Size());
  EXPECT_EQ(button_.SizeToContent(FALSE), calc);
  button_.GetWindowRect(after);
  EXPECT_EQ(after.Size(), calc);
}

}  // namespace
