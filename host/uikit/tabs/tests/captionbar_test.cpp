// The caption bar across the top of a frame: the height from the
// font and the image, the places of image, text and button for each
// alignment with clamping and clipping, the button's command at the press,
// its drop arrow, and disabled and inert buttons.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitcaptionbar.h"
#include "kitdockbars.h"
#include "kitglobals.h"
#include "kittesting.h"

namespace {

// A dock site frame that records the commands it is sent.
class CommandFrame : public kit::DockSiteFrame {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A menu-style command carries 0 in lParam and its id in the low word of wParam. Ids 500 to
    // 599, the range the tests give their buttons, are recorded and stop here; the rest take the
    // frame's normal path.
    if (message == WM_COMMAND && lParam == 0 && LOWORD(wParam) >= 500 && LOWORD(wParam) < 600) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return kit::DockSiteFrame::WindowProc(message, wParam, lParam);
  }
};

// The screen DC makes this a colour bitmap. The caller owns the handle.
HBITMAP Bitmap(int cx, int cy) {
  CWindowDC screen(nullptr);
  return ::CreateCompatibleBitmap(screen.GetSafeHdc(), cx, cy);
}

class CaptionBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    frame_ = new CommandFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 300)));
    ASSERT_TRUE(frame_->EnableDocking(CBRS_ALIGN_ANY));
    // The last argument of -1 leaves the height to the bar; the height test passes 57 there to fix
    // it.
    ASSERT_TRUE(bar_.Create(WS_CHILD | WS_VISIBLE | CBRS_TOP, frame_, 0xE805, -1));
    frame_->RecalcLayout();
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // The bar goes before its parent frame. Destroying the frame's window also deletes the frame
    // object, so frame_ must not be used after that call.
    if (bar_.GetSafeHwnd() != nullptr) bar_.DestroyWindow();
    if (frame_->GetSafeHwnd() != nullptr) frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  CRect Client() {
    CRect client;
    bar_.GetClientRect(client);
    return client;
  }
  int TextWidth(const char* text) {
    CClientDC dc(&bar_);
    // Measuring in the font itself keeps the expected widths independent of the fonts on the
    // machine.
    CFont* old = dc.SelectObject(&globalData.fontRegular);
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return width;
  }
  CPoint Screen(CPoint point) {
    bar_.ClientToScreen(&point);
    return point;
  }

  CommandFrame* frame_ = nullptr;  // deletes itself with its window
  CKitCaptionBar bar_;
};

TEST_F(CaptionBarTest, HeightFollowsTheFontAndTheImage) {
  TEXTMETRIC tm{};
  {
    CClientDC dc(&bar_);
    CFont* old = dc.SelectObject(&globalData.fontRegular);
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
  }
  const int line = tm.tmHeight + 2;
  // With a font 13 high, line is 15 and the bar asks for 15 + 8 + 4 = 27; its client area is then
  // 27 - 8 = 19.
  EXPECT_EQ(bar_.GetCurrentHeight(), line + 8 + 4) << "an empty bar: the line, the margins and one border";
  CString text;
  bar_.GetWindowText(text);
  EXPECT_EQ(text, "Caption Bar");
  CRect window;
  bar_.GetWindowRect(window);
  EXPECT_EQ(window.Height(), bar_.GetCurrentHeight()) << "the frame gives the bar the height it asks";
  EXPECT_EQ(Client().Height(), window.Height() - 8) << "two border strips";

  HBITMAP tall = Bitmap(20, line + 30);
  bar_.SetBitmap(tall, (COLORREF)-1);
  ::DeleteObject(tall);
  EXPECT_EQ(bar_.GetCurrentHeight(), line + 30 + 8 + 4);
  bar_.RemoveBitmap();
  EXPECT_EQ(bar_.GetCurrentHeight(), line + 12);

  CKitCaptionBar fixed;
  ASSERT_TRUE(fixed.Create(WS_CHILD | WS_VISIBLE | CBRS_TOP, frame_, 0xE806, 57));
  fixed.SetText("Anything", CKitCaptionBar::AlignLeft);
  EXPECT_EQ(fixed.GetCurrentHeight(), 57) << "a fixed height stays";
  fixed.DestroyWindow();
}

TEST_F(CaptionBarTest, ElementsTakeTheirPlaces) {
  const int W = Client().Width();
  // 8 pixels around the label and 10 for the drop arrow, which an enabled button with a command
  // has.
  const int button = TextWidth("Retry") + 8 + 10;
  const int text = TextWidth("Hello");
  // In the first row the 16 pixel image starts at the margin of 4 and ends at 20, and the text
  // follows after a gap of 4. The second row mirrors this from the right, while its button has no
  // margin and starts at 0.
  const struct {
    const char* name;
    int image, textAlign, buttonAlign;
    CRect expectImage;  // left and right only
    // The third row starts where a row without gaps would be centred. With W 600, button 50 and
    // text 30 the image starts at 300 - 8 - 25 - 15 = 252, the button at 252 + 20 = 272 and the
    // text at 272 + 50 + 4 = 326. Each half is rounded down by itself, which matters for odd
    // widths.
    int textLeft;
    int buttonLeft;
  } cases[] = {
      {"image left, text left, button right", CKitCaptionBar::AlignLeft, CKitCaptionBar::AlignLeft,
       CKitCaptionBar::AlignRight, CRect(4, 0, 20, 0), 24, W - button},
      {"button left first touches the edge", CKitCaptionBar::AlignRight, CKitCaptionBar::AlignRight,
       CKitCaptionBar::AlignLeft, CRect(W - 20, 0, W - 4, 0), W - 24 - text, 0},
      {"all centred, shifted by the gaps", CKitCaptionBar::AlignCenter, CKitCaptionBar::AlignCenter,
       CKitCaptionBar::AlignCenter, CRect(W / 2 - 8 - button / 2 - text / 2, 0, W / 2 - 8 - button / 2 - text / 2 + 16, 0),
       W / 2 - 8 - button / 2 - text / 2 + 16 + 4 + button + 4, W / 2 - 8 - button / 2 - text / 2 + 20},
  };
  HICON icon = nullptr;
  {
    ICONINFO info{};
    info.fIcon = TRUE;
    // CreateIconIndirect copies both bitmaps, so the test deletes its own afterwards. Their
    // contents do not matter, as only rectangles are compared.
    info.hbmColor = Bitmap(16, 16);
    info.hbmMask = ::CreateBitmap(16, 16, 1, 1, nullptr);
    icon = ::CreateIconIndirect(&info);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
  }
  ASSERT_NE(icon, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar_.SetIcon(icon, c.image);
    bar_.SetText("Hello", c.textAlign);
    bar_.SetButton("Retry", 500, c.buttonAlign);
    EXPECT_EQ(bar_.GetImageRect().left, c.expectImage.left);
    EXPECT_EQ(bar_.GetImageRect().right, c.expectImage.right);
    EXPECT_EQ(bar_.GetImageRect().Height(), 16);
    EXPECT_EQ(bar_.GetTextRect().left, c.textLeft);
    EXPECT_EQ(bar_.GetButtonRect().left, c.buttonLeft);
    EXPECT_EQ(bar_.GetButtonRect().Width(), button);
    EXPECT_EQ(bar_.GetButtonRect().top, 0);
    EXPECT_EQ(bar_.GetButtonRect().bottom, Client().bottom) << "the button spans the height";
  }
  EXPECT_EQ(bar_.GetAlignment(CKitCaptionBar::ElementImage), CKitCaptionBar::AlignCenter);
  // The bar has to let go of the icon before the handle is destroyed below.
  bar_.RemoveIcon();
  EXPECT_TRUE(bar_.GetImageRect().IsRectEmpty());
  bar_.RemoveButton();
  EXPECT_TRUE(bar_.GetButtonRect().IsRectEmpty());
  ::DestroyIcon(icon);
}

TEST_F(CaptionBarTest, LongTextIsClippedAtItsNeighbours) {
  const int W = Client().Width();
  CString longText;
  for (int i = 0; i < 40; ++i) longText += "word ";
  bar_.SetButton("Retry", 500, CKitCaptionBar::AlignRight);
  bar_.SetText(longText, CKitCaptionBar::AlignLeft);
  const CRect button = bar_.GetButtonRect();
  EXPECT_EQ(bar_.GetTextRect().left, 4);
  // With W 600 and a button 50 wide, the button starts at 550 and the text runs from 4 to 546.
  EXPECT_EQ(bar_.GetTextRect().right, button.left - 4) << "cut at the button grown by the gap";

  // A right-aligned text wider than the bar is clamped to the margin and
  // cut at a left button.
  bar_.SetButton("Retry", 500, CKitCaptionBar::AlignLeft);
  bar_.SetText(longText, CKitCaptionBar::AlignRight);
  // Aligned right, the text would start left of the bar. With a button 50 wide it is left with the
  // room from 54 to W - 4.
  EXPECT_EQ(bar_.GetTextRect().left, bar_.GetButtonRect().right + 4);
  EXPECT_EQ(bar_.GetTextRect().right, W - 4);
}

TEST_F(CaptionBarTest, ButtonSendsOneCommandAtThePress) {
  bar_.SetText("Connection lost", CKitCaptionBar::AlignLeft);
  bar_.SetButton("Retry", 501, CKitCaptionBar::AlignRight);
  nv::test::RunUntilIdle();
  const CPoint at = Screen(bar_.GetButtonRect().CenterPoint());
  nv::test::MouseMove(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(bar_.IsButtonHot());
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{501}) << "sent at the press";
  EXPECT_TRUE(bar_.IsButtonPressed());
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands.size(), 1u) << "the release sends nothing";
  EXPECT_FALSE(bar_.IsButtonPressed());

  // Outside the button nothing is sent.
  const CPoint text = Screen(bar_.GetTextRect().CenterPoint());
  nv::test::MouseMove(text.x, text.y);
  nv::test::Click(text.x, text.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(bar_.IsButtonHot());
  EXPECT_EQ(frame_->commands.size(), 1u);
}

TEST_F(CaptionBarTest, DisabledAndInertButtonsSendNothingAndShowNoArrow) {
  const int label = TextWidth("Retry") + 8;
  bar_.SetButton("Retry", 502, CKitCaptionBar::AlignRight);
  EXPECT_EQ(bar_.GetButtonRect().Width(), label + 10) << "room for the arrow";
  bar_.EnableButton(FALSE);
  EXPECT_EQ(bar_.GetButtonRect().Width(), label) << "no arrow when disabled";
  // Without the arrow the right-aligned button is 10 narrower and its centre has moved, so the
  // point is taken again.
  CPoint at = Screen(bar_.GetButtonRect().CenterPoint());
  nv::test::MouseMove(at.x, at.y);
  nv::test::Click(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(bar_.IsButtonHot()) << "no hot tracking";
  EXPECT_TRUE(frame_->commands.empty());

  // Enabled again, so that id 0 is what keeps the next button from sending.
  bar_.EnableButton(TRUE);
  bar_.SetButton("Label only", 0, CKitCaptionBar::AlignRight);
  EXPECT_EQ(bar_.GetButtonRect().Width(), TextWidth("Label only") + 8);
  at = Screen(bar_.GetButtonRect().CenterPoint());
  nv::test::MouseMove(at.x, at.y);
  nv::test::Click(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty()) << "command id 0 is inert";
}

// The drop arrow: a small filled triangle in the text colour near the
// button's bottom-right corner, drawn only for an enabled button with a
// command.
TEST_F(CaptionBarTest, DropArrowIsATriangleInTheTextColour) {
  // The button is drawn straight into a memory DC with a rectangle of the test's own, so margin
  // and command id are set by hand and no layout is involved.
  bar_.m_nMargin = 4;
  kit::MemDC dc(60, 24);
  dc.cdc().SetTextColor(RGB(200, 0, 0));
  bar_.m_uiBtnID = 503;
  bar_.OnDrawButton(&dc.cdc(), CRect(0, 0, 60, 24), "Go", TRUE);
  // The box is 10 high ending 4 above the bottom; the label leaves 14 to
  // the right: the arrow is centred there.
  const int cx = 46 + 14 / 2;
  bool red = false;
  // The box covers rows 10 to 19, as 24 - 4 - 10 = 10. One red pixel in column 53 is enough, so
  // the exact shape of the triangle is left open.
  for (int y = 10; y < 20; ++y) red = red || dc.Pixel(cx, y) == RGB(200, 0, 0);
  EXPECT_TRUE(red) << "the arrow";
  kit::MemDC none(60, 24);
  none.cdc().SetTextColor(RGB(200, 0, 0));
  // The command id is still 503, so the enabled flag is what differs. A second DC is needed
  // because the first already holds the arrow.
  bar_.OnDrawButton(&none.cdc(), CRect(0, 0, 60, 24), "Go", FALSE);
  for (int y = 10; y < 20; ++y) EXPECT_NE(none.Pixel(cx, y), RGB(200, 0, 0)) << y;
}

}  // namespace
