// The docking pane's caption: its height, the buttons it shows and where,
// the hit test, tooltips, the close button's veto and the active caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <win/displaytest.h>

#include "kitdockbars.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kitvisualmanager.h"

namespace {

using Pane = CKitDockingControlBar;

class CaptionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(host_.get(), nullptr); }
  void TearDown() override {
    Pane::SetMenuButtonShown(FALSE);
    Pane::SetHideUnusableButtons(TRUE);
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
  }
  // Docked at the left, where panes may auto-hide, unless asked to float
  // loose in the frame.
  void Make(Pane& pane, DWORD kitStyle, BOOL caption = TRUE, BOOL dock = TRUE) {
    ASSERT_TRUE(pane.CreateEx(0, "Output", host_.get(), CRect(0, 0, 200, 150), FALSE, 700,
                              WS_VISIBLE | (caption ? WS_CAPTION : 0) | CBRS_ALIGN_LEFT, 0, kitStyle));
    if (!dock) return;
    ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
    ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
  }
  static CRect Button(Pane& pane, UINT hit) {
    CKitCaptionButton* b = pane.FindButtonByHit(hit);
    return b != nullptr && !b->m_bHidden ? b->GetRect() : CRect(0, 0, 0, 0);
  }

  kit::DockSiteHost host_{CSize(400, 300)};
};

TEST_F(CaptionTest, CaptionHeightFollowsTheTextHeight) {
  Pane captioned, bare;
  Make(captioned, BAR_STYLE_ALL, TRUE, FALSE);
  Make(bare, BAR_STYLE_ALL, FALSE);
  EXPECT_EQ(captioned.GetCaptionHeight(), globalData.GetTextHeight(TRUE) + 5);
  EXPECT_EQ(captioned.GetStyle() & WS_CAPTION, 0u);
  CRect client;
  captioned.GetClientRect(client);
  EXPECT_EQ(client.Height(), 150 - captioned.GetCaptionHeight());
  EXPECT_EQ(bare.GetCaptionHeight(), 0);
  for (UINT hit : {Pane::HIT_CLOSE, Pane::HIT_PIN, Pane::HIT_MENU}) EXPECT_TRUE(Button(bare, hit).IsRectEmpty()) << hit;
}

// A caption button is its glyph with 3 pixels on either side and 4 above
// and below, grown by what the look adds; with no addition 15 x 17.
TEST_F(CaptionTest, ButtonsAreTheGlyphAndItsMarginsAndWhatTheLookAdds) {
  class Roomy : public CKitVisualManager {
   public:
    Roomy() : CKitVisualManager(TRUE) {}
    CSize GetCaptionButtonExtraBorder() const override { return CSize(2, 3); }
  };
  EXPECT_EQ(CKitCaptionButton::GetSize(), CSize(15, 17));
  CKitCaptionButton hidden(Pane::HIT_CLOSE, FALSE);
  hidden.Move(CPoint(40, 2), TRUE);
  EXPECT_EQ(hidden.GetRect(), CRect(40, 2, 40, 2));
  Roomy roomy;
  CKitVisualManager* const look = CKitVisualManager::m_pVisManager;
  CKitVisualManager::m_pVisManager = &roomy;
  EXPECT_EQ(CKitCaptionButton::GetSize(), CSize(17, 20));
  CKitVisualManager::m_pVisManager = look;
}

// The title runs between the buttons: past the last shown left-aligned one
// and short of the last shown right-aligned one, 4 pixels clear of each.
TEST_F(CaptionTest, TheTitleStaysClearOfTheButtonsOnBothEnds) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  const CRect caption(0, 0, 200, pane.GetCaptionHeight() - 2);
  const CRect close = Button(pane, Pane::HIT_CLOSE);
  const CRect pin = Button(pane, Pane::HIT_PIN);
  ASSERT_FALSE(pin.IsRectEmpty());
  CRect text = pane.CalcCaptionTextRect(caption);
  EXPECT_EQ(text.left, 4);
  EXPECT_EQ(text.right, std::min(close.left, pin.left) - 4);
  EXPECT_EQ(text.top, 1);
  // Two buttons on the left (as the tasks pane's back and forward): the
  // title starts past the second.
  auto* back = new CKitCaptionButton(23, TRUE);
  auto* forward = new CKitCaptionButton(24, TRUE);
  back->Move(CPoint(2, 1));
  forward->Move(CPoint(2 + CKitCaptionButton::GetSize().cx + 2, 1));
  pane.m_arrCaptionButtons.Add(back);
  pane.m_arrCaptionButtons.Add(forward);
  text = pane.CalcCaptionTextRect(caption);
  EXPECT_EQ(text.left, forward->GetRect().right + 4);
  // A hidden one does not count.
  forward->m_bHidden = TRUE;
  text = pane.CalcCaptionTextRect(caption);
  EXPECT_EQ(text.left, back->GetRect().right + 4);
}

TEST_F(CaptionTest, TheWholeNonClientAreaIsPainted) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  nv::test::RunUntilIdle();
  CRect window;
  pane.GetWindowRect(window);
  // Something else drew over the bar (another pane sliding across it).
  {
    CWindowDC dc(&pane);
    dc.FillSolidRect(0, 0, window.Width(), pane.GetCaptionHeight(), RGB(255, 0, 0));
  }
  pane.SendMessage(WM_NCPAINT, 1);
  CWindowDC after(&pane);
  // The caption, and the rows between it and the client area.
  for (int y : {1, pane.GetCaptionHeight() - 2, pane.GetCaptionHeight() - 1})
    EXPECT_NE(after.GetPixel(window.Width() / 2, y), RGB(255, 0, 0)) << y;
}

TEST_F(CaptionTest, ButtonsLineUpFromTheRightAndHideWhenUnusable) {
  const int w = CKitCaptionButton::GetSize().cx;
  struct Case {
    const char* what;
    DWORD style;
    BOOL showMenu, hideUnusable;
    int closeRight, pinRight, menuRight;  // 0: hidden
  } cases[] = {
      {"all", BAR_STYLE_ALL, FALSE, TRUE, 198, 196 - w, 0},
      {"with the menu button", BAR_STYLE_ALL, TRUE, TRUE, 198, 196 - w, 194 - 2 * w},
      {"cannot close", BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE, FALSE, TRUE, 0, 198, 0},
      {"cannot auto-hide", BAR_STYLE_FLOAT | BAR_STYLE_CLOSE, FALSE, TRUE, 198, 0, 0},
      {"unusable shown", BAR_STYLE_FLOAT, FALSE, FALSE, 198, 196 - w, 0},
  };
  for (const Case& c : cases) {
    Pane::SetMenuButtonShown(c.showMenu);
    Pane::SetHideUnusableButtons(c.hideUnusable);
    Pane pane;
    Make(pane, c.style);
    EXPECT_EQ(Button(pane, Pane::HIT_CLOSE).right, c.closeRight) << c.what;
    EXPECT_EQ(Button(pane, Pane::HIT_PIN).right, c.pinRight) << c.what;
    EXPECT_EQ(Button(pane, Pane::HIT_MENU).right, c.menuRight) << c.what;
    if (c.closeRight != 0) {
      EXPECT_EQ(Button(pane, Pane::HIT_CLOSE).top, (pane.GetCaptionHeight() - CKitCaptionButton::GetSize().cy) / 2);
    }
  }
}

TEST_F(CaptionTest, HitTestOverCaptionButtonsAndClient) {
  host_.manager().EnableDocking(CBRS_ALIGN_ANY);
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  CRect w;
  pane.GetWindowRect(w);
  const CRect close = Button(pane, Pane::HIT_CLOSE) + w.TopLeft();
  const CRect pin = Button(pane, Pane::HIT_PIN) + w.TopLeft();
  struct Case {
    const char* what;
    CPoint pt;
    BOOL detect;
    UINT hit;
  } cases[] = {
      {"outside", CPoint(w.right + 1, w.top + 5), FALSE, HTNOWHERE},
      {"close", close.CenterPoint(), FALSE, Pane::HIT_CLOSE},
      {"pin", pin.CenterPoint(), FALSE, Pane::HIT_PIN},
      {"caption", CPoint(w.left + 10, w.top + 5), FALSE, HTCLIENT},
      {"caption, asked", CPoint(w.left + 10, w.top + 5), TRUE, HTCAPTION},
      {"client", CPoint(w.left + 10, w.bottom - 5), TRUE, HTCLIENT},
  };
  for (const Case& c : cases) EXPECT_EQ(pane.HitTest(c.pt, c.detect), c.hit) << c.what;
}

TEST_F(CaptionTest, TooltipsAndAutoHideAllWithCtrl) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  auto tip = [&](UINT tool) {
    CString text;
    pane.GetButtonTooltip(tool, text);
    return std::string(text);
  };
  EXPECT_EQ(tip(1), "Close");
  EXPECT_EQ(tip(2), "Auto Hide");
  EXPECT_EQ(tip(3), "Window Position");
  CString none;
  EXPECT_FALSE(pane.GetButtonTooltip(4, none));
  nv::test::KeyDown(VK_CONTROL);
  nv::test::RunUntilIdle();
  EXPECT_EQ(tip(2), "Auto Hide All");
  pane.m_bAutoHideAllAllowed = FALSE;
  EXPECT_EQ(tip(2), "Auto Hide");
}

TEST_F(CaptionTest, TheCaptionTipsLieOverTheButtons) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  ASSERT_TRUE(pane.m_wndCaptionTips.Exists());
  EXPECT_EQ(pane.m_wndCaptionTips.GetToolCount(), 3);
  CRect window, client;
  pane.GetWindowRect(window);
  pane.GetClientRect(client);
  pane.ClientToScreen(client);
  const CPoint offset = window.TopLeft() - client.TopLeft();
  EXPECT_EQ(pane.m_wndCaptionTips.GetToolRect(1), Button(pane, Pane::HIT_CLOSE) + offset);
  EXPECT_EQ(pane.m_wndCaptionTips.GetToolRect(2), Button(pane, Pane::HIT_PIN) + offset);
  // The hidden menu button's tool covers nothing.
  EXPECT_TRUE(pane.m_wndCaptionTips.GetToolRect(3).IsRectEmpty());
  NMTTDISPINFO info{};
  info.hdr.hwndFrom = pane.m_wndCaptionTips.m_wnd.GetSafeHwnd();
  info.hdr.idFrom = 2;
  info.hdr.code = TTN_NEEDTEXT;
  ASSERT_TRUE(pane.SendMessage(WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&info)));
  EXPECT_STREQ(info.lpszText, "Auto Hide");
}

TEST_F(CaptionTest, CloseButtonHidesUnlessTheFrameVetoes) {
  host_.manager().EnableDocking(CBRS_ALIGN_ANY);
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  auto clickClose = [&] {
    CRect w;
    pane.GetWindowRect(w);
    const CPoint at = (Button(pane, Pane::HIT_CLOSE) + w.TopLeft()).CenterPoint();
    nv::test::MouseMove(at.x, at.y + 60);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::Click(at.x, at.y);
    nv::test::RunUntilIdle();
  };
  // The frame's hook refuses: the message is not even sent.
  host_->refuseClose = true;
  clickClose();
  EXPECT_TRUE(pane.IsWindowVisible());
  ASSERT_EQ(host_->closeDockingBarAsked.size(), 1u);
  EXPECT_EQ(host_->closeDockingBarAsked[0], &pane);
  EXPECT_EQ(host_->closeMessages, 0);
  // The frame answers the registered message: it handled the close.
  host_->refuseClose = false;
  host_->closeMessageAnswer = 1;
  clickClose();
  EXPECT_TRUE(pane.IsWindowVisible());
  EXPECT_EQ(host_->closeMessages, 1);
  // Neither: the pane hides.
  host_->closeMessageAnswer = 0;
  clickClose();
  EXPECT_FALSE(pane.IsWindowVisible());
  EXPECT_EQ(host_->closeMessages, 2);
}

// A look that counts the docking captions it draws.
class CaptionLook : public CKitVisualManager, public CKitDockingLook {
 public:
  CaptionLook() : CKitVisualManager(TRUE) {}
  COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                   CRect rectButtons) override {
    ++captions;
    return CKitDockingLook::OnDrawDockingBarCaption(pDC, pBar, bActive, rectCaption, rectButtons);
  }
  int captions = 0;
};

// A new title is painted on the caption at once; a changed caption font
// gives the caption its new height, while a bar showing no caption keeps
// none.
TEST_F(CaptionTest, TheCaptionFollowsTitleAndSettings) {
  Pane pane, bare;
  Make(pane, BAR_STYLE_ALL);
  Make(bare, BAR_STYLE_ALL, FALSE);
  CaptionLook look;
  CKitVisualManager* const before = CKitVisualManager::m_pVisManager;
  nv::test::RunUntilIdle();
  CKitVisualManager::m_pVisManager = &look;
  pane.SetWindowText("Messages");
  nv::test::RunUntilIdle();
  const int drawn = look.captions;
  CKitVisualManager::m_pVisManager = before;
  EXPECT_GE(drawn, 1);

  const int height = globalData.GetTextHeight(TRUE) + 5;
  pane.m_nCaptionHeight = 7;
  pane.SendMessage(WM_SETTINGCHANGE);
  EXPECT_EQ(pane.GetCaptionHeight(), height);
  bare.SendMessage(WM_SETTINGCHANGE);
  EXPECT_EQ(bare.GetCaptionHeight(), 0);
}

// At idle time the pane's own controls take their states from the frame:
// a button that nothing handles goes grey.
TEST_F(CaptionTest, ControlsInsideTakeTheirCommandStates) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  CButton button;
  ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 60, 25), &pane, 4711));
  ASSERT_TRUE(button.IsWindowEnabled());
  pane.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(button.IsWindowEnabled());
  button.DestroyWindow();
}

// The right button takes the focus into the pane; the context menu stays
// shut while a caption drag may start.
TEST_F(CaptionTest, RightClicksFocusAndContextMenus) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  host_->SetFocus();
  pane.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 40));
  EXPECT_EQ(CWnd::GetFocus(), &pane);

  kit::ScriptedMenus menus;
  CRect window;
  pane.GetWindowRect(window);
  const LPARAM at = MAKELPARAM(window.left + 20, window.top + 40);
  pane.m_bPrepareToFloat = true;
  pane.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane.GetSafeHwnd()), at);
  EXPECT_TRUE(menus.menus.empty());
  pane.m_bPrepareToFloat = false;
  pane.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane.GetSafeHwnd()), at);
  EXPECT_EQ(menus.menus.size(), 1u);
}

TEST_F(CaptionTest, FocusInsideMakesTheCaptionActive) {
  Pane pane;
  Make(pane, BAR_STYLE_ALL);
  CWnd child;
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &pane, 1));
  EXPECT_FALSE(pane.IsActive());
  child.SetFocus();
  pane.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(pane.IsActive());
  host_->SetFocus();
  pane.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(pane.IsActive());
  child.DestroyWindow();
}

// A menu button shows the glyph of its hit code as every caption button
// does: the options button of a floating toolbar its large arrow, a pane's
// menu button the arrows of the pane's orientation.
TEST(CaptionButtonTest, GlyphsByHitAndHiddenButtonsHaveNoSize) {
  struct Case {
    UINT hit;
    BOOL horz, maximized;
    int glyph;
  } cases[] = {
      {8, TRUE, TRUE, CMenuImages::GlyphArrowLeft},   {8, TRUE, FALSE, CMenuImages::GlyphArrowRight},
      {8, FALSE, TRUE, CMenuImages::GlyphArrowDownLarge}, {8, FALSE, FALSE, CMenuImages::GlyphArrowUp},
      {9, TRUE, TRUE, CMenuImages::GlyphPinHorz},     {9, TRUE, FALSE, CMenuImages::GlyphPinVert},
      {19, TRUE, FALSE, CMenuImages::GlyphClose},     {20, FALSE, FALSE, CMenuImages::GlyphClose},
      {23, TRUE, FALSE, CMenuImages::GlyphBack},      {24, TRUE, FALSE, CMenuImages::GlyphForward},
      {25, TRUE, FALSE, CMenuImages::GlyphArrowDownLarge}, {7, TRUE, FALSE, -1},
  };
  for (const Case& c : cases) {
    CKitCaptionButton button(c.hit, FALSE);
    CKitCaptionMenuButton menuButton(c.hit, FALSE);
    EXPECT_EQ(button.GetIconID(c.horz, c.maximized), c.glyph) << c.hit << " " << c.horz << c.maximized;
    EXPECT_EQ(menuButton.GetIconID(c.horz, c.maximized), c.glyph) << c.hit << " " << c.horz << c.maximized;
  }
  CKitCaptionButton button(19, FALSE);
  button.Move(CPoint(30, 4), TRUE);
  EXPECT_EQ(button.GetRect(), CRect(30, 4, 30, 4));
  button.Move(CPoint(30, 4));
  EXPECT_EQ(button.GetRect().Size(), CKitCaptionButton::GetSize());
}

}  // namespace
