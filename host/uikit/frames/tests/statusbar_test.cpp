// The status bar on a headless frame: pane layout with the message pane and
// the size grip, the special message-pane index, setters that repaint only
// on change, progress, animation on the manual clock, the idle update, the
// text messages of the window and double clicks. What the looks draw of a
// pane is checked with the looks.
#include <gtest/gtest.h>

#include <win/testing.h>
#include <win/testsandbox.h>
#include <mfc/threadtips.h>

#include <functional>
#include <string>
#include <vector>

#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitpopupmenu.h"
#include "kitstatusbar.h"
#include "kitvisualmanager.h"
#include "menutestkit.h"

namespace {

constexpr UINT kMessage = 0, kCaps = ID_INDICATOR_CAPS, kNum = ID_INDICATOR_NUM, kScroll = ID_INDICATOR_SCRL;
constexpr UINT kLong = 0x7000, kMissing = 0x7001;

// Counts the panes it draws.
class Bar : public CKitStatusBar {
 public:
  void OnDrawPane(CDC* pDC, StatusPane* pSBP) override {
    ++drawn;
    CKitStatusBar::OnDrawPane(pDC, pSBP);
  }
  int drawn = 0;
};

class Frame : public CKitFrameWnd {
 public:
  std::vector<UINT> commands;
  BOOL capsOn = TRUE;
  BOOL numChecked = FALSE;

 protected:
  afx_msg void OnRange(UINT id) { commands.push_back(id); }
  afx_msg void OnUpdateCaps(CCmdUI* pCmdUI) {
    pCmdUI->Enable(capsOn);
    pCmdUI->SetText("CAPS!");
  }
  afx_msg void OnUpdateNum(CCmdUI* pCmdUI) { pCmdUI->SetCheck(numChecked); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CKitFrameWnd)
  ON_COMMAND_RANGE(kCaps, kScroll, OnRange)
  ON_UPDATE_COMMAND_UI(kCaps, OnUpdateCaps)
  ON_UPDATE_COMMAND_UI(kNum, OnUpdateNum)
END_MESSAGE_MAP()

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    frame_ = new Frame;
    ASSERT_TRUE(frame_->Create(nullptr, "Status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
    ASSERT_TRUE(bar_.Create(frame_));
    static const UINT ids[] = {kMessage, kCaps, kNum, kScroll};
    ASSERT_TRUE(bar_.SetIndicators(ids, 4));
    bar_.SetWindowPos(nullptr, 0, 250, 580, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    if (::IsWindow(frame_->GetSafeHwnd())) frame_->DestroyWindow();
    NvClockSetManual(FALSE);
  }
  CRect PaneRect(int i) {
    CRect r;
    bar_.GetItemRect(i, r);
    return r;
  }
  int TextWidth(const char* text) {
    CClientDC dc(nullptr);
    HGDIOBJ old = dc.SelectObject(bar_.GetCurrentFont());
    const int cx = dc.GetTextExtent(text, static_cast<int>(strlen(text))).cx;
    dc.SelectObject(old);
    return cx;
  }

  Frame* frame_ = nullptr;
  Bar bar_;
};

// The docking code knows the status bar only as a class the frames register:
// it stays shown while the frame's other bars hide for print preview.
TEST_F(StatusBarTest, StaysShownWhileTheOtherBarsHideForPreview) {
  EXPECT_TRUE(KitIsBarKeptShown(&bar_));
  CKitDockManager* manager = frame_->GetDockManager();
  ASSERT_NE(manager, nullptr);
  manager->SetPrintPreviewMode(TRUE);
  EXPECT_TRUE(bar_.IsWindowVisible());
  EXPECT_EQ(manager->m_lstHiddenBars.Find(&bar_), nullptr);
  manager->SetPrintPreviewMode(FALSE);
  EXPECT_TRUE(bar_.IsWindowVisible());
}

TEST_F(StatusBarTest, PanesLayOutAfterTheStretchingMessagePane) {
  ASSERT_EQ(bar_.GetCount(), 4);
  EXPECT_STREQ(bar_.GetPaneText(1), "CAP");
  EXPECT_EQ(bar_.GetPaneStyle(0), static_cast<UINT>(SBPS_STRETCH | SBPS_NOBORDERS));
  // A sizable frame: the grip takes the right end.
  CRect inside;
  bar_.GetClientRect(inside);
  bar_.CalcInsideRect(inside, TRUE);
  const int grip = std::min(GetSystemMetrics(SM_CXVSCROLL) + 1, inside.Height());
  EXPECT_EQ(bar_.m_cxSizeBox, grip);
  EXPECT_FALSE(bar_.GetSizeBox().IsRectEmpty());
  const int right = inside.right - grip;
  struct Case {
    int index;
    int width;  // 0: stretches
  } cases[] = {{1, TextWidth("CAP") + 4}, {2, TextWidth("NUM") + 4}, {3, TextWidth("SCRL") + 4}};
  EXPECT_EQ(PaneRect(3).right, right);
  for (const Case& c : cases) EXPECT_EQ(PaneRect(c.index).Width(), c.width) << c.index;
  EXPECT_EQ(PaneRect(0).left, inside.left);
  EXPECT_EQ(PaneRect(1).left, PaneRect(0).right + 2);
  // Index 255 names the message pane.
  EXPECT_TRUE(bar_.SetPaneText(255, "Ready"));
  EXPECT_STREQ(bar_.GetPaneText(0), "Ready");
  EXPECT_EQ(bar_.CommandToIndex(kNum), 2);
  EXPECT_EQ(bar_.CommandToIndex(0x1234), -1);

  // A maximized frame shows no grip and the panes reach the border.
  frame_->ShowWindow(SW_MAXIMIZE);
  bar_.SetWindowPos(nullptr, 0, 250, 580, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(bar_.m_cxSizeBox, 0);
  EXPECT_TRUE(bar_.GetSizeBox().IsRectEmpty());
  EXPECT_EQ(PaneRect(3).right, inside.right) << "the grip's width is given back";
}

// The grip sizes the frame it sits in: a drag from it moves the frame's
// bottom-right corner, and the bar keeps its own size.
TEST_F(StatusBarTest, DraggingTheSizeGripSizesTheFrame) {
  CRect frameBefore;
  frame_->GetWindowRect(frameBefore);
  CRect grip = bar_.GetSizeBox();
  ASSERT_FALSE(grip.IsRectEmpty());
  bar_.ClientToScreen(grip);
  const CPoint from = grip.CenterPoint();
  EXPECT_EQ(bar_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), HTBOTTOMRIGHT);
  // Inwards: the test's input goes to the window under each point as it is
  // queued, so the pointer stays over the frame.
  nv::test::Drag(POINT{from.x, from.y}, POINT{from.x - 50, from.y - 40}, 2);
  nv::test::RunUntilIdle();
  CRect frameAfter, barAfter;
  frame_->GetWindowRect(frameAfter);
  bar_.GetWindowRect(barAfter);
  EXPECT_EQ(frameAfter.TopLeft(), frameBefore.TopLeft());
  EXPECT_EQ(frameAfter.Width(), frameBefore.Width() - 50);
  EXPECT_EQ(frameAfter.Height(), frameBefore.Height() - 40);
  // The bar did not size itself away: it still runs along the frame's bottom.
  EXPECT_TRUE(bar_.IsWindowVisible());
  EXPECT_GT(barAfter.Height(), 10);
  EXPECT_GT(barAfter.Width(), frameAfter.Width() / 2);
  EXPECT_TRUE(frameAfter.PtInRect(barAfter.BottomRight() - CSize(1, 1)));
}

TEST_F(StatusBarTest, NarrowBarsAndOddIndicatorSets) {
  // Panes that start beyond the limit get nothing.
  bar_.SetWindowPos(nullptr, 0, 250, 60, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(PaneRect(3).IsRectEmpty());
  // Without a stretching pane, index 255 names nothing.
  static const UINT noMessage[] = {kCaps, kNum};
  ASSERT_TRUE(bar_.SetIndicators(noMessage, 2));
  EXPECT_FALSE(bar_.SetPaneText(255, "x"));
  EXPECT_EQ(bar_.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), -1);
  // An id without a string fails and says so; the panes before it stay.
  static const UINT missing[] = {kMessage, kMissing, kCaps};
  EXPECT_FALSE(bar_.SetIndicators(missing, 3));
  EXPECT_EQ(bar_.GetItemID(0), kMessage);
  // A parent without a sizing border gives no grip.
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
  CKitStatusBar other;
  ASSERT_TRUE(other.Create(&plain));
  static const UINT ids[] = {kMessage, kCaps};
  ASSERT_TRUE(other.SetIndicators(ids, 2));
  other.SetWindowPos(nullptr, 0, 70, 300, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(other.m_cxSizeBox, 0);
  other.DestroyWindow();
  plain.DestroyWindow();
}

TEST_F(StatusBarTest, SettersRepaintOnlyWhenSomethingChanged) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"text", [&] { bar_.SetPaneText(0, "Working"); }},
      {"style", [&] { bar_.SetPaneStyle(1, SBPS_POPOUT); }},
      {"text colour", [&] { bar_.SetPaneTextColor(1, RGB(200, 0, 0)); }},
      {"background", [&] { bar_.SetPaneBackgroundColor(2, RGB(0, 0, 200)); }},
      {"progress", [&] { bar_.SetPaneProgress(3, 40); }},
  };
  bar_.EnablePaneProgressBar(3, 100, TRUE);
  for (const Case& c : cases) {
    bar_.drawn = 0;
    c.change();
    EXPECT_GT(bar_.drawn, 0) << c.what << " changed";
    bar_.drawn = 0;
    c.change();
    EXPECT_EQ(bar_.drawn, 0) << c.what << " again";
  }
  // Progress is clamped to 0 .. total; a gradient bar shows no percentage.
  bar_.SetPaneProgress(3, 150);
  EXPECT_EQ(bar_.GetPaneProgress(3), 100);
  bar_.SetPaneProgress(3, -5);
  EXPECT_EQ(bar_.GetPaneProgress(3), 0);
  EXPECT_EQ(bar_.GetPaneProgress(9), -1);
  bar_.EnablePaneProgressBar(3, 100, FALSE, RGB(0, 0, 255), RGB(0, 255, 255));
  // Tooltips are kept, and a removed icon keeps its room.
  bar_.SetTipText(1, "Caps lock");
  EXPECT_STREQ(bar_.GetTipText(1), "Caps lock");
  EXPECT_TRUE(bar_.GetBarStyle() & CBRS_TOOLTIPS);
  const int before = PaneRect(1).Width();
  bar_.SetPaneIcon(1, LoadIcon(nullptr, IDI_APPLICATION));
  const int withIcon = PaneRect(1).Width();
  EXPECT_GT(withIcon, before);
  bar_.SetPaneIcon(1, static_cast<HICON>(nullptr));
  bar_.RecalcLayout();
  EXPECT_EQ(PaneRect(1).Width(), withIcon);
}

TEST_F(StatusBarTest, TextMessagesAddressThePaneWithIdZero) {
  EXPECT_EQ(bar_.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello there")), 0);
  EXPECT_STREQ(bar_.GetPaneText(0), "Hello there");
  EXPECT_EQ(bar_.SendMessage(WM_GETTEXTLENGTH), 11);
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(bar_.SendMessage(WM_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_STREQ(buffer, "Hello");
  EXPECT_EQ(bar_.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  // The frame's prompts land there too.
  frame_->SetMessageText("Prompt");
  EXPECT_STREQ(bar_.GetPaneText(0), "Prompt");
  EXPECT_EQ(bar_.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(bar_.GetCurrentFont()));
}

TEST_F(StatusBarTest, IdleUpdateEnablesChecksAndSetsTexts) {
  frame_->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_STREQ(bar_.GetPaneText(1), "CAPS!");
  EXPECT_EQ(bar_.GetPaneStyle(1) & SBPS_DISABLED, 0u);
  EXPECT_EQ(bar_.GetPaneStyle(2) & SBPS_POPOUT, 0u);
  EXPECT_NE(bar_.GetPaneStyle(3) & SBPS_DISABLED, 0u) << "no handler: disabled";
  frame_->capsOn = FALSE;
  frame_->numChecked = TRUE;
  frame_->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_NE(bar_.GetPaneStyle(1) & SBPS_DISABLED, 0u);
  EXPECT_NE(bar_.GetPaneStyle(2) & SBPS_POPOUT, 0u);
}

TEST_F(StatusBarTest, DoubleClicksPostThePaneIdOnlyWhenEnabled) {
  const CPoint at = PaneRect(2).CenterPoint();
  bar_.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty());
  bar_.EnablePaneDoubleClick();
  bar_.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kNum});
  // The grip answers the sizing hit code.
  CRect grip = bar_.GetSizeBox();
  CPoint pt(grip.right - 2, grip.CenterPoint().y);
  bar_.ClientToScreen(&pt);
  EXPECT_EQ(bar_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTBOTTOMRIGHT);
}

TEST_F(StatusBarTest, AnimationCyclesOnTheClockAndStops) {
  HIMAGELIST frames = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}) {
    CClientDC screen(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 16, 16);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 16, 16, c);
    mem.SelectObject(old);
    ImageList_Add(frames, static_cast<HBITMAP>(bmp.GetSafeHandle()), nullptr);
  }
  bar_.SetPaneAnimation(2, frames, 100);
  ImageList_Destroy(frames);  // the bar keeps its own copy
  std::vector<COLORREF> seen;
  for (int i = 0; i < 4; ++i) {
    CRect r = PaneRect(2);
    seen.push_back(nv::test::WindowPixel(bar_.GetSafeHwnd(), r.left + 2 + 8, r.CenterPoint().y));
    nv::test::RunFor(100);
  }
  EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)}));
  // A plain icon stops it.
  bar_.SetPaneIcon(2, static_cast<HICON>(nullptr));
  bar_.drawn = 0;
  nv::test::RunFor(300);
  EXPECT_EQ(bar_.drawn, 0);
}

// An animation frame paints over what lay on the image: the shadow of an
// open menu that falls there is drawn again.
TEST_F(StatusBarTest, AnAnimationFrameRedrawsTheShadowOfAnOpenMenuOverIt) {
  // Counts the times its window changes: the shadow is redrawn by taking it
  // off the window and putting it back.
  class Popup : public CKitPopupMenu {
   public:
    int moves = 0;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_WINDOWPOSCHANGED) ++moves;
      return CKitPopupMenu::WindowProc(message, wParam, lParam);
    }
  };
  HIMAGELIST frames = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
    CClientDC screen(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 16, 16);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 16, 16, c);
    mem.SelectObject(old);
    ImageList_Add(frames, static_cast<HBITMAP>(bmp.GetSafeHandle()), nullptr);
  }
  bar_.SetPaneAnimation(2, frames, 100);
  ImageList_Destroy(frames);
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
  CKitPopupMenu::EnableMenuShadows(TRUE);
  const int depth = CKitVisualManager::GetInstance()->GetMenuShadowDepth();
  CKitVisualManager::GetInstance()->SetMenuShadowDepth(6);
  auto* popup = new Popup;
  ASSERT_TRUE(popup->Create(frame_, 50, 50, menutest::Commands(2)));
  nv::test::RunUntilIdle();
  ASSERT_GT(popup->GetShadowDepth(), 0) << "the menu casts a shadow";
  // The menu's right shadow strip over the pane's image, the menu inside
  // the frame.
  CRect image = PaneRect(2), window;
  bar_.ClientToScreen(image);
  popup->GetWindowRect(window);
  popup->SetWindowPos(nullptr, image.left + 4 - window.Width(), image.bottom - window.Height(), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();
  popup->moves = 0;
  nv::test::RunFor(100);
  EXPECT_GT(popup->moves, 0) << "the shadow over the new frame was drawn again";
  popup->SendMessage(WM_CLOSE);
  nv::test::RunUntilIdle();
  CKitVisualManager::GetInstance()->SetMenuShadowDepth(depth);
}

// A pane's tooltip shows in the status bar's font.
TEST_F(StatusBarTest, PaneTooltipsTakeTheStatusFont) {
  bar_.SetTipText(1, "Caps Lock");
  CRect pane = PaneRect(1);
  MSG move{bar_.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(pane.CenterPoint().x, pane.CenterPoint().y), 0, {0, 0}};
  bar_.FilterToolTipMessage(&move);
  HWND tip = NvGetThreadToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(tip, WM_GETFONT, 0, 0)),
            static_cast<HFONT>(globalData.fontStatus.GetSafeHandle()));
}

// A second set of indicators gives back the first set's texts and
// tooltips (the leak checker sees the rest).
TEST_F(StatusBarTest, ReplacingIndicatorsFreesTheOldPanes) {
  for (int i = 0; i < 4; ++i) bar_.SetTipText(i, "A tooltip text of some length");
  static const UINT ids[] = {kMessage, kLong};
  ASSERT_TRUE(bar_.SetIndicators(ids, 2));
  EXPECT_TRUE(bar_.GetTipText(1).IsEmpty());
  EXPECT_STREQ(bar_.GetPaneText(1), "A much longer indicator text");
  for (int i = 0; i < 2; ++i) bar_.SetTipText(i, "Another");
}

}  // namespace
