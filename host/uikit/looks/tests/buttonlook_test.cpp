// A push button drawn through the theme provider in a look that draws
// buttons through it.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <utility>
#include <vector>

#include "button_test_ids.h"
#include "kitbutton.h"
#include "kitfaketheme.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kitvisualmanager.h"

namespace {

// Paints a real button window while a fake theme provider is in place and reads the window's
// pixels back to learn which part state was drawn. The fixture puts the clock under manual
// control, creates the parent dialog and turns themed drawing off. The test then brings in the
// provider and the look, turns themed drawing on and creates its own button on that dialog. Each
// case writes the button's state flags directly, repaints and compares pixels. Themed drawing is a
// static switch shared by the buttons, so the test turns it off again at the end.
class ButtonDialog : public CDialog {
 public:
  ButtonDialog() : CDialog(IDD_BUTTONS) {}
  CKitButton push, check;
  CKitButton radio[4];
  std::vector<std::pair<int, int>> heard;  // control id, notification

  int Count(int id, int code = BN_CLICKED) const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of matching notifications.
    for (const auto& h : heard) n += h.first == id && h.second == code;
    return n;
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_PUSH, push);
    DDX_Control(pDX, IDC_CHECK, check);
    for (int i = 0; i < 4; ++i) DDX_Control(pDX, IDC_RADIO1 + i, radio[i]);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    heard.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

class KitButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_TRUE(dlg_.Create(IDD_BUTTONS));
    // Creation switches the themed drawing on; the classic look is tested
    // unless a test asks for the theme.
    EXPECT_TRUE(CKitButton::s_bStyleSeen);
    CKitButton::SetThemedDrawing(FALSE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  void Repaint(CWnd& w) {
    // Invalidate only marks the window as dirty; UpdateWindow paints it at once, so the pixels
    // read afterwards belong to the flags just set.
    w.Invalidate();
    w.UpdateWindow();
    nv::test::RunUntilIdle();
  }
  COLORREF Px(CWnd& w, int x, int y) { return nv::test::WindowPixel(w.GetSafeHwnd(), x, y); }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  ButtonDialog dlg_;
};

TEST_F(KitButtonTest, ThemedPushButtonThroughTheProvider) {
  kit::FakeThemeProvider theme;
  // A look that draws push buttons through the theme provider.
  kit::LookScope look("CKitVisualManager2003");
  ASSERT_TRUE(look.Ok());
  ASSERT_TRUE(CKitVisualManager::GetInstance()->IsKindOf(look.look()));
  CKitButton::SetThemedDrawing(TRUE);
  CKitButton b;
  ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 5, 190, 35), &dlg_, 3006));
  struct Case {
    BOOL hot, down, classic;
    int state;  // 0: drawn by the button itself
  } cases[] = {{FALSE, FALSE, FALSE, 1}, {TRUE, FALSE, FALSE, 2}, {TRUE, TRUE, FALSE, 3}, {TRUE, TRUE, TRUE, 0}};
  // Neither flag gives state 1, hot alone 2, hot and down 3. With the classic flag set the same
  // hot and down button bypasses the provider, and its corner shows the dark shadow of its own
  // border.
  for (const Case& c : cases) {
    b.m_bHot = c.hot;
    b.m_bDown = c.down;
    b.m_bClassicOnly = c.classic;
    Repaint(b);
    if (c.state) {
      EXPECT_EQ(Px(b, 0, 0), kit::FakeThemeProvider::PartColour(1, c.state)) << c.state;
      EXPECT_EQ(Px(b, 20, 15), kit::FakeThemeProvider::PartColour(1, c.state)) << c.state;
    } else {
      EXPECT_EQ(Px(b, 0, 0), globalData.clrBtnDkShadow);
    }
  }
  b.DestroyWindow();
  CKitButton::SetThemedDrawing(FALSE);
}

}  // namespace
