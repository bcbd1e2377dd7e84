// The in-place tooltip: as wide as its text and inside the work area, still
// when asked twice the same, and the mouse passed on to its owner.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <string>
#include <vector>

#include "kitinplacetooltip.h"

namespace {

class Owner : public CWnd {
 public:
  std::vector<std::string> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_MOUSEMOVE && message <= 0x20D)
      heard.push_back(std::to_string(message) + " " + std::to_string(static_cast<short>(LOWORD(lParam))) + "," +
                      std::to_string(static_cast<short>(HIWORD(lParam))));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class InplaceTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &saved_, 0);
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 300),
                                nullptr, 0));
    ASSERT_TRUE(tip_.Create(&owner_));
  }
  void TearDown() override {
    tip_.DestroyWindow();
    owner_.DestroyWindow();
    ::SystemParametersInfo(SPI_SETWORKAREA, 0, &saved_, 0);
  }
  int TextWidth(const CString& text) {
    CClientDC dc(&tip_);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    const int width = dc.GetTextExtent(text).cx;
    ::SelectObject(dc.GetSafeHdc(), old);
    return width;
  }
  CRect Placed() {
    CRect r;
    tip_.GetWindowRect(r);
    return r;
  }
  RECT saved_{};
  Owner owner_;
  CKitInplaceToolTipCtrl tip_;
};

// Placed over the rectangle, as wide as the text with its margins, and moved
// or cut to stay inside the work area.
TEST_F(InplaceTipTest, ClampedToTheWorkArea) {
  const CString text("A label cut short in its column");
  const int w = TextWidth(text) + 2 * tip_.m_nTextMargin;
  const struct {
    const char* name;
    CRect work;
    CRect asked;
    CRect expected;
  } cases[] = {
      {"fits", CRect(0, 0, 1024, 738), CRect(200, 150, 210, 168), CRect(200, 150, 200 + w, 168)},
      {"past the right edge", CRect(0, 0, 600, 738), CRect(550, 150, 560, 168), CRect(600 - w, 150, 600, 168)},
      {"left of the left edge", CRect(300, 0, 1024, 738), CRect(250, 150, 260, 168), CRect(300, 150, 300 + w, 168)},
      {"wider than the work area", CRect(100, 0, 100 + w / 2, 738), CRect(120, 150, 130, 168),
       CRect(100, 150, 100 + w / 2, 168)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT work = c.work;
    ASSERT_TRUE(::SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
    tip_.Deactivate();
    tip_.Track(c.asked, text);
    EXPECT_EQ(Placed(), c.expected);
    EXPECT_TRUE(tip_.IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow() == tip_.GetSafeHwnd(), false) << "never active";
  }
}

TEST_F(InplaceTipTest, TheSameRequestChangesNothing) {
  tip_.Track(CRect(200, 150, 210, 168), "Text");
  const CRect first = Placed();
  tip_.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  tip_.Track(CRect(200, 150, 210, 168), "Text");
  EXPECT_EQ(Placed().TopLeft(), CPoint(0, 0)) << "not placed again";
  tip_.Track(CRect(200, 150, 210, 168), "Other");
  EXPECT_EQ(Placed().TopLeft(), first.TopLeft());
}

// With the owner laid out right to left the tip grows leftwards.
TEST_F(InplaceTipTest, RightToLeftGrowsLeftwards) {
  owner_.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  const CString text("Text");
  tip_.Track(CRect(300, 150, 400, 168), text);
  EXPECT_EQ(Placed(), CRect(400 - TextWidth(text) - 2 * tip_.m_nTextMargin, 150, 400, 168));
}

// A click on the tip reaches the owner at the same screen point and hides
// the tip; a move only passes through.
TEST_F(InplaceTipTest, TheMouseGoesToTheOwner) {
  tip_.Track(CRect(200, 150, 210, 168), "Text");
  MSG move{tip_.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), 0, {0, 0}};
  EXPECT_TRUE(tip_.PreTranslateMessage(&move));
  EXPECT_TRUE(tip_.IsWindowVisible());
  MSG click{tip_.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), 0, {0, 0}};
  EXPECT_TRUE(tip_.PreTranslateMessage(&click));
  EXPECT_FALSE(tip_.IsWindowVisible());
  // Tip (200, 150) + (5, 6) on the screen is (105, 56) in the owner at (100, 100).
  EXPECT_EQ(owner_.heard, (std::vector<std::string>{std::to_string(WM_MOUSEMOVE) + " 105,56",
                                                    std::to_string(WM_LBUTTONDOWN) + " 105,56"}));
}

}  // namespace
