// A floating tasks pane's navigation buttons in the looks: a title of any
// length leaves their pixels alone.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitglobals.h"
#include "kittaskspane.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "tabtestkit.h"

namespace {

// A window that records the commands posted to it.
class Owner : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  // Records only commands whose lParam is 0, which is how menus and accelerators send them; a
  // control's notification carries its window handle there and goes on to CWnd. A recorded command
  // returns 0 and is not passed on. The id is the low word of wParam.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && lParam == 0) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class TasksPaneTest : public tabkit::TabFixture {
 protected:
  // Builds from the outside in: manual clock, fixture, owner window, then the pane as the owner's
  // child. TearDown undoes these steps in the opposite order, so a new step here needs its
  // counterpart at the mirrored place there.
  void SetUp() override {
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 380),
                                &parent(), 78));
    pane_ = std::make_unique<CKitTasksPane>();
    ASSERT_TRUE(pane_->CreateEx(0, "Tasks", &owner_, CRect(0, 0, 200, 300), FALSE, 4001,
                                WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
    pane_->SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // The pane object goes before its parent window. Destroying the owner first would destroy the
    // pane's window underneath a CKitTasksPane that still exists.
    pane_.reset();
    if (owner_.GetSafeHwnd() != nullptr) owner_.DestroyWindow();
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  CKitTasksPane& pane() { return *pane_; }
  // Fixed metrics: margins 10, group spacing 5, caption at least 20 with
  // the text 4 down, tasks indented 6, icon gap 3, task spacing 2.
  void FixMetrics() {
    CKitTasksPane& p = pane();
    p.m_nMarginVert = p.m_nMarginHorz = 10;
    p.m_nGroupSpacing = 5;
    p.m_nCaptionMinHeight = 20;
    p.m_nCaptionTextIndent = 4;
    p.m_nCaptionTextTop = 4;
    p.m_nTaskIndent = 6;
    p.m_nIconTextGap = 3;
    p.m_nTaskSpacing = 2;
    // Runs after all the assignments so that the layout is worked out from the fixed numbers and
    // not from a mixture of old and new ones.
    p.RefreshLayout(FALSE);
  }
  // Copies the history into a standard vector, oldest index first, so that a test can compare it
  // whole with an expected list.
  std::vector<int> History() {
    std::vector<int> out;
    for (int i = 0; i < pane().GetHistory().GetSize(); ++i) out.push_back(pane().GetHistory()[i]);
    return out;
  }
  CPoint Screen(CPoint point) {
    pane().ClientToScreen(&point);
    return point;
  }
  void Move(CPoint client) {
    const CPoint at = Screen(client);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
  }
  // Moves to the point before pressing, so the pane has handled the hover by the time the button
  // goes down. The screen position is worked out again after the move because idle work has run in
  // between.
  void Click(CPoint client) {
    Move(client);
    const CPoint at = Screen(client);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(600);  // no double click with the next one
  }
  // Measures with a screen DC and puts the old font back before returning, since a font must not
  // stay selected in a DC when its owner deletes it.
  static int TextHeight(CFont& font) {
    CWindowDC screen(nullptr);
    CFont* old = screen.SelectObject(&font);
    const int h = screen.GetTextExtent("Ag").cy;
    screen.SelectObject(old);
    return h;
  }

  Owner owner_;
  std::unique_ptr<CKitTasksPane> pane_;
};

// Floating on its own, the pane's frame carries the navigation buttons,
// recomputed at every caption paint, both ways.
TEST_F(TasksPaneTest, FloatingFrameShowsTheNavigationWithPages) {
  kit::DockSiteHost host(CSize(640, 480));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  auto floating = std::make_unique<CKitTasksPane>();
  ASSERT_TRUE(floating->CreateEx(0, "Floating", host.get(), CRect(0, 0, 200, 300), TRUE, 4002,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  CKitMiniFrameWnd* made = floating->CreateDefaultMiniframe(CRect(100, 100, 300, 400));
  auto* frame = DYNAMIC_DOWNCAST(CKitTaskPaneMiniFrameWnd, made);
  ASSERT_NE(frame, nullptr) << "its own frame, not a shared one";
  frame->AddControlBar(floating.get());
  frame->SetCaptionButtons(CKitMiniFrameWnd::BUTTON_CLOSE);
  frame->SendMessage(WM_NCPAINT);
  // This pointer is kept and read again after later repaints, so the test also relies on the frame
  // updating its button in place and not replacing it.
  CKitCaptionButton* back = frame->FindButtonByHit(CKitTasksPane::HIT_BACK);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->m_bHidden) << "one page";
  CRect border;
  frame->CalcBorderSize(border);
  EXPECT_EQ(border, CRect(3, 3, 3, 3)) << "a thin frame of its own";
  CRect caption;
  frame->GetCaptionRect(caption);
  EXPECT_EQ(caption.TopLeft(), CPoint(3, 3));
  floating->AddPage("Second");
  frame->SendMessage(WM_NCPAINT);
  EXPECT_FALSE(back->m_bHidden) << "shown once there are pages to move between";
  EXPECT_FALSE(back->m_bEnabled) << "at the first history entry";
  // Back and Forward sit at the left of the caption: the title starts
  // after them and leaves their pixels alone, however long it is.
  CKitCaptionButton* forward = frame->FindButtonByHit(CKitTasksPane::HIT_FORWARD);
  ASSERT_NE(forward, nullptr);
  CRect buttons;
  buttons.UnionRect(back->GetRect(), forward->GetRect());
  // With an empty rectangle the pixel loops below would collect nothing, and the comparison of two
  // empty lists would pass without testing anything.
  ASSERT_FALSE(buttons.IsRectEmpty());
  frame->ShowWindow(SW_SHOWNA);
  frame->GetCaptionRect(caption);
  // Sets the title, repaints the frame synchronously and reads an area back row by row. The window
  // DC has its origin at the window's corner, not the client area's, which is what caption and
  // button rectangles need. The wParam of 1 asks for the whole frame to be repainted.
  auto pixelsIn = [&](const char* title, const CRect& area) {
    floating->SetCaptionText(title);
    frame->SendMessage(WM_NCPAINT, 1);
    CWindowDC dc(frame);
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) pixels.push_back(dc.GetPixel(x, y));
    return pixels;
  };
  auto buttonPixels = [&](const char* title) { return pixelsIn(title, buttons); };
  // The control for the loop below: a long title must change some caption pixels, otherwise equal
  // button pixels would prove nothing about the title keeping clear of them.
  ASSERT_NE(pixelsIn("", caption), pixelsIn("WWWWWWWWWWWWWWWW", caption)) << "the title shows";
  for (const char* name : {"CKitVisualManager", "CKitVisualManager2003"}) {
    SCOPED_TRACE(name);
    kit::LookScope look(name);
    ASSERT_TRUE(look.Ok());
    EXPECT_EQ(buttonPixels(""), buttonPixels("WWWWWWWWWWWWWWWW"));
  }
  floating->SetCaptionText("Floating");
  // Going to the second page adds a step to go back to and leaves none ahead, so after the repaint
  // Back is enabled and Forward is not.
  floating->SetActivePage(1);
  frame->SendMessage(WM_NCPAINT);
  EXPECT_TRUE(back->m_bEnabled);
  EXPECT_FALSE(frame->FindButtonByHit(CKitTasksPane::HIT_FORWARD)->m_bEnabled);
  frame->OnCaptionButtonPressed(CKitTasksPane::HIT_BACK);
  EXPECT_EQ(floating->GetActivePage(), 0);
  floating->SetNavigationToolbar(TRUE);
  frame->SendMessage(WM_NCPAINT);
  EXPECT_TRUE(back->m_bHidden) << "the toolbar navigates instead";
  // The frame lets go of the pane before the pane is deleted, so that it is not left with a
  // pointer to a dead bar.
  frame->RemoveControlBar(floating.get());
  floating.reset();
  if (::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
  nv::test::RunUntilIdle();
}

}  // namespace
