// The owner-drawn button on the headless display with the manual clock and a
// parent that records what it hears: clicks for each mouse script, check
// boxes and radio groups by mouse and keys, tooltips, sizes, borders and
// images as pixels.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <utility>
#include <vector>

#include "res/button_test_ids.h"
#include "kitbutton.h"
#include "kitglobals.h"
#include "kitpopupmenu.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

class ButtonDialog : public CDialog {
 public:
  ButtonDialog() : CDialog(IDD_BUTTONS) {}
  CKitButton push, check;
  CKitButton radio[4];
  std::vector<std::pair<int, int>> heard;  // control id, notification

  int Count(int id, int code = BN_CLICKED) const {
    int n = 0;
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

CPoint Center(CWnd& w) {
  CRect r;
  w.GetWindowRect(r);
  return r.CenterPoint();
}

CPoint Outside(CWnd& w) {
  CRect r;
  w.GetWindowRect(r);
  return CPoint(r.right + 30, r.bottom + 30);
}

// Runs the queue the way the application's loop does for this window: its
// own filter first (stopping at the window, so the dialog manager keeps out).
void Pump(CWnd& w) {
  MSG msg;
  for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (!CWnd::WalkPreTranslateTree(w.GetSafeHwnd(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  nv::test::RunUntilIdle();
}

void KeyTo(CWnd& w, UINT vk) {
  w.SetFocus();
  nv::test::RunUntilIdle();
  nv::test::Key(vk);
  Pump(w);
}

// A bitmap of one colour.
HBITMAP Solid(int cx, int cy, COLORREF c) {
  uint32_t* bits = nullptr;
  HBITMAP bmp = NvGdiCreateDib32(cx, cy, &bits);
  for (int i = 0; i < cx * cy; ++i) bits[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  return bmp;
}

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
    w.Invalidate();
    w.UpdateWindow();
    nv::test::RunUntilIdle();
  }
  COLORREF Px(CWnd& w, int x, int y) { return nv::test::WindowPixel(w.GetSafeHwnd(), x, y); }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  ButtonDialog dlg_;
};

TEST_F(KitButtonTest, StylesBecomeOwnerDrawnWithTheirFlags) {
  EXPECT_EQ(dlg_.push.GetStyle() & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_EQ(dlg_.check.GetStyle() & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_EQ(dlg_.radio[0].GetStyle() & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_FALSE(dlg_.push.IsCheckBox() || dlg_.push.IsRadioButton());
  EXPECT_TRUE(dlg_.check.IsCheckBox() && dlg_.check.IsAutoCheck());
  EXPECT_TRUE(dlg_.radio[0].IsRadioButton() && dlg_.radio[0].IsAutoCheck());
  // A button made by Create ends owner-drawn too, without the default look.
  CKitButton made;
  ASSERT_TRUE(made.Create("Made", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, CRect(150, 5, 200, 25), &dlg_, 3000));
  EXPECT_EQ(made.GetStyle() & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
  CKitButton box;
  ASSERT_TRUE(box.Create("Box", WS_CHILD | BS_AUTOCHECKBOX | BS_RIGHT, CRect(150, 30, 200, 50), &dlg_, 3001));
  EXPECT_EQ(box.GetStyle() & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_TRUE(box.IsCheckBox() && box.IsAutoCheck());
  EXPECT_EQ(box.m_nTextAlign, CKitButton::ALIGN_RIGHT);
}

TEST_F(KitButtonTest, ClicksPerMouseScript) {
  CKitButton& b = dlg_.push;
  enum Step { Down, Up, UpOut, MoveIn, MoveOut, Double, Wait300, Wait100 };
  struct Case {
    const char* what;
    BOOL clickOnPress;
    int repeat;
    std::vector<Step> steps;
    int clicks;
    int doubles;
  } cases[] = {
      {"a click", FALSE, 0, {Down, Up}, 1, 0},
      {"off and back before the release", FALSE, 0, {Down, MoveOut, MoveIn, Up}, 1, 0},
      {"released outside", FALSE, 0, {Down, MoveOut, UpOut}, 0, 0},
      {"a double click adds its own click", FALSE, 0, {Double}, 2, 1},
      {"report on press", TRUE, 0, {Down, Up}, 1, 0},
      {"auto-repeat while held", FALSE, 100, {Down, Wait300, Up}, 4, 0},
      {"auto-repeat pauses outside", FALSE, 100, {Down, Wait100, MoveOut, Wait300, MoveIn, Wait100, Up}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.m_bClickOnPress = c.clickOnPress;
    b.SetAutoRepeatDelay(c.repeat);
    dlg_.heard.clear();
    const CPoint in = Center(b), out = Outside(b);
    for (Step s : c.steps) {
      switch (s) {
        case Down:
          nv::test::MouseDown(in.x, in.y);
          nv::test::RunUntilIdle();
          if (c.clickOnPress) {
            EXPECT_EQ(dlg_.Count(IDC_PUSH), 1) << "the press is the click";
          }
          break;
        case Up: nv::test::MouseUp(in.x, in.y); break;
        case UpOut: nv::test::MouseUp(out.x, out.y); break;
        case MoveIn: nv::test::MouseMove(in.x, in.y); break;
        case MoveOut: nv::test::MouseMove(out.x, out.y); break;
        case Double: nv::test::DoubleClick(in.x, in.y); break;
        case Wait300: nv::test::RunFor(300); break;
        case Wait100: nv::test::RunFor(100); break;
      }
      nv::test::RunUntilIdle();
    }
    EXPECT_EQ(dlg_.Count(IDC_PUSH), c.clicks);
    EXPECT_EQ(dlg_.Count(IDC_PUSH, BN_DOUBLECLICKED), c.doubles);
    EXPECT_FALSE(b.IsPushed());
    nv::test::MouseMove(out.x, out.y);
    nv::test::RunUntilIdle();
    // The double-click time passes before the next script.
    nv::test::RunFor(1000, 100);
  }
  b.m_bClickOnPress = FALSE;
  b.SetAutoRepeatDelay(0);
}

TEST_F(KitButtonTest, HoverTrackingFollowsTheLook) {
  CKitButton& b = dlg_.push;
  const CPoint in = Center(b), out = Outside(b);
  // A classic 3-D button does not follow the mouse while no button is down.
  nv::test::MouseMove(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b.IsHighlighted());
  // A flat one does, and lets the mouse go when it leaves.
  b.m_nBorderStyle = CKitButton::BUTTONSTYLE_FLAT;
  nv::test::MouseMove(in.x + 1, in.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(b.IsHighlighted());
  EXPECT_EQ(CWnd::GetCapture(), &b);
  nv::test::MouseMove(out.x, out.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b.IsHighlighted());
  EXPECT_NE(CWnd::GetCapture(), &b);
  // Disabling returns a pressed button to idle.
  nv::test::MouseDown(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(b.IsPressed());
  b.EnableWindow(FALSE);
  EXPECT_FALSE(b.IsPressed() || b.IsHighlighted() || b.m_bPressStarted);
  nv::test::MouseUp(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(dlg_.Count(IDC_PUSH), 0);
  b.EnableWindow(TRUE);
}

TEST_F(KitButtonTest, CheckBoxByMouseSpaceAndEnter) {
  CKitButton& box = dlg_.check;
  const CPoint in = Center(box), out = Outside(box);
  nv::test::Click(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(box.GetCheck(), 1);
  // Released outside: no click, no toggle.
  nv::test::RunFor(1000, 100);
  nv::test::MouseDown(in.x, in.y);
  nv::test::MouseMove(out.x, out.y);
  nv::test::MouseUp(out.x, out.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(dlg_.Count(IDC_CHECK), 1);

  KeyTo(box, VK_SPACE);
  EXPECT_FALSE(box.IsChecked());
  EXPECT_EQ(dlg_.Count(IDC_CHECK), 2);
  KeyTo(box, VK_RETURN);
  EXPECT_EQ(dlg_.Count(IDC_CHECK), 3) << "Enter clicks a button that is not the default one";
  EXPECT_FALSE(box.IsChecked()) << "Enter only clicks";

  // Not while a popup menu is open.
  CKitPopupMenu menu;
  CKitPopupMenu::m_pActiveMenu = &menu;
  KeyTo(dlg_.push, VK_RETURN);
  CKitPopupMenu::m_pActiveMenu = nullptr;
  EXPECT_EQ(dlg_.Count(IDC_PUSH), 0);
  KeyTo(dlg_.push, VK_RETURN);
  EXPECT_EQ(dlg_.Count(IDC_PUSH), 1);

  // The check state never passes through the system button.
  box.SetCheck(1);
  EXPECT_TRUE(box.m_bIsChecked);
  EXPECT_EQ(box.GetCheck(), 1);
  dlg_.push.SetCheck(1);
  EXPECT_EQ(dlg_.push.GetCheck(), 0) << "a push button has no check";
}

TEST_F(KitButtonTest, RadioGroupByMouseKeysAndChecks) {
  CKitButton* r = dlg_.radio;
  r[2].ShowWindow(SW_HIDE);
  r[3].EnableWindow(FALSE);
  nv::test::RunUntilIdle();

  // A checked member that is disabled or hidden loses the check too.
  r[3].m_bIsChecked = TRUE;
  r[2].m_bIsChecked = TRUE;
  nv::test::Click(Center(r[0]).x, Center(r[0]).y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(r[0].IsChecked());
  EXPECT_FALSE(r[2].IsChecked());
  EXPECT_FALSE(r[3].IsChecked());
  nv::test::RunFor(1000, 100);
  nv::test::Click(Center(r[1]).x, Center(r[1]).y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(r[1].IsChecked());
  EXPECT_FALSE(r[0].IsChecked()) << "a click takes the check from the group";

  // Arrows skip the hidden, the disabled and the system radio button and
  // wrap around the group.
  dlg_.heard.clear();
  KeyTo(r[1], VK_DOWN);
  EXPECT_TRUE(r[0].IsChecked());
  EXPECT_FALSE(r[1].IsChecked());
  EXPECT_EQ(CWnd::GetFocus(), &r[0]);
  EXPECT_EQ(dlg_.Count(IDC_RADIO1), 1);
  KeyTo(r[0], VK_LEFT);
  EXPECT_TRUE(r[1].IsChecked());
  EXPECT_EQ(CWnd::GetFocus(), &r[1]);
  EXPECT_EQ(dlg_.Count(IDC_RADIO2), 1);

  // With no other candidate the arrow does nothing.
  r[0].EnableWindow(FALSE);
  dlg_.heard.clear();
  KeyTo(r[1], VK_RIGHT);
  EXPECT_TRUE(r[1].IsChecked());
  EXPECT_TRUE(dlg_.heard.empty());
  r[0].EnableWindow(TRUE);

  // BM_SETCHECK clears the others both ways.
  r[0].SetCheck(1);
  EXPECT_TRUE(r[0].IsChecked());
  EXPECT_FALSE(r[1].IsChecked());
  r[1].m_bIsChecked = TRUE;
  r[0].SetCheck(0);
  EXPECT_FALSE(r[0].IsChecked());
  EXPECT_FALSE(r[1].IsChecked()) << "unchecking one clears the others too";
}

TEST_F(KitButtonTest, TooltipsAndClippedText) {
  CKitButton& b = dlg_.push;
  b.SetTooltip("Pushes");
  ASSERT_TRUE(b.GetToolTipCtrl().GetSafeHwnd());
  CString tip;
  b.GetToolTipCtrl().GetText(tip, &b, 1);
  EXPECT_EQ(tip, "Pushes");
  b.SetTooltip("Pushes harder");
  b.GetToolTipCtrl().GetText(tip, &b, 1);
  EXPECT_EQ(tip, "Pushes harder");

  // A text that does not fit becomes the tooltip at the next paint; one
  // that fits, or runs over several lines, takes it away.
  CKitButton narrow;
  ASSERT_TRUE(narrow.Create("A caption far too long to fit", WS_CHILD | WS_VISIBLE, CRect(220, 5, 260, 25), &dlg_,
                            3002));
  narrow.SetTipWhenClipped(TRUE);
  Repaint(narrow);
  ASSERT_TRUE(narrow.GetToolTipCtrl().GetSafeHwnd());
  narrow.GetToolTipCtrl().GetText(tip, &narrow, 1);
  EXPECT_EQ(tip, "A caption far too long to fit");
  EXPECT_FALSE(narrow.m_bTipCheckPending);
  struct Case {
    const char* text;
    int width;
    bool active;
  } cases[] = {{"Fits", 120, false}, {"A caption far too long to fit", 40, true}, {"Two\nlines far too long", 41, false}};
  for (const Case& c : cases) {
    narrow.SetWindowText(c.text);
    narrow.MoveWindow(220, 5, c.width, 20);  // a size change asks for the check again
    EXPECT_TRUE(narrow.m_bTipCheckPending);
    Repaint(narrow);
    // Hovering shows the tip only while it is active.
    const CPoint out = Outside(narrow), in = Center(narrow);
    nv::test::MouseMove(out.x, out.y);
    Pump(narrow);
    nv::test::MouseMove(in.x, in.y);
    Pump(narrow);
    nv::test::RunFor(2000, 50);
    EXPECT_EQ(narrow.GetToolTipCtrl().IsWindowVisible() != FALSE, c.active) << c.text;
    narrow.GetToolTipCtrl().Pop();
  }
}

TEST_F(KitButtonTest, SizeToContent) {
  CKitButton& b = dlg_.push;
  HBITMAP img = Solid(16, 15, RGB(255, 0, 0));
  CClientDC dc(&b);
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  const CSize ok = dc.GetTextExtent("OK", 2);
  dc.SelectObject(old);
  struct Case {
    const char* text;
    bool image, top;
    CSize size;
  } cases[] = {
      {"", false, false, CSize(10, 10)},
      {"", true, false, CSize(26, 25)},
      {"", true, true, CSize(26, 25)},
      {"OK", false, false, CSize(ok.cx + 20, ok.cy + 10)},
      {"OK", true, false, CSize(ok.cx + 16 + 20, std::max<int>(ok.cy, 15) + 10)},
      {"OK", true, true, CSize(std::max<int>(ok.cx, 16) + 20, ok.cy + 15 + 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.image ? " image" : "") + (c.top ? " on top" : ""));
    b.SetWindowText(c.text);
    b.CleanUp();
    if (c.image) b.SetImage(img, FALSE);
    b.m_bImageTop = c.top;
    EXPECT_EQ(b.SizeToContent(TRUE), c.size);
    CRect before;
    b.GetWindowRect(before);
    EXPECT_EQ(b.SizeToContent(), c.size);
    CRect after;
    b.GetWindowRect(after);
    EXPECT_EQ(after.Size(), c.size);
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
  }
  ::DeleteObject(img);
  b.m_bImageTop = FALSE;
}

TEST_F(KitButtonTest, BordersByStyleAndState) {
  CKitButton b;
  ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 5, 190, 35), &dlg_, 3003));
  const COLORREF face = globalData.clrBtnFace, hi = globalData.clrBtnHilite, dk = globalData.clrBtnDkShadow,
                 sh = globalData.clrBtnShadow, lt = globalData.clrBtnLight;
  const COLORREF tinted = RGB((2 * GetRValue(face) + GetRValue(hi)) / 3, (2 * GetGValue(face) + GetGValue(hi)) / 3,
                              (2 * GetBValue(face) + GetBValue(hi)) / 3);
  struct Case {
    const char* what;
    int style;
    BOOL hot, down, checked;
    // Outer and inner frame, top-left then bottom-right corners, and the middle.
    COLORREF outerTL, outerBR, innerTL, innerBR, middle;
  } cases[] = {
      {"3-D", 0, FALSE, FALSE, FALSE, hi, dk, lt, sh, face},
      {"3-D pressed", 0, TRUE, TRUE, FALSE, dk, hi, sh, lt, face},
      {"3-D held outside", 0, FALSE, TRUE, FALSE, hi, dk, lt, sh, face},
      {"flat", 1, FALSE, FALSE, FALSE, face, face, face, face, face},
      {"flat hot", 1, TRUE, FALSE, FALSE, hi, dk, face, face, face},
      {"flat pressed", 1, TRUE, TRUE, FALSE, dk, hi, face, face, face},
      {"semi-flat", 2, FALSE, FALSE, FALSE, hi, dk, face, face, face},
      {"semi-flat hot", 2, TRUE, FALSE, FALSE, hi, dk, lt, sh, face},
      {"no border", 3, TRUE, TRUE, FALSE, face, face, face, face, face},
      {"checked", 0, FALSE, FALSE, TRUE, dk, hi, sh, lt, tinted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.m_nBorderStyle = c.style;
    b.m_bHot = c.hot;
    b.m_bDown = c.down;
    b.m_bIsChecked = c.checked;
    Repaint(b);
    EXPECT_EQ(Px(b, 0, 0), c.outerTL);
    EXPECT_EQ(Px(b, 39, 29), c.outerBR);
    EXPECT_EQ(Px(b, 1, 1), c.innerTL);
    EXPECT_EQ(Px(b, 38, 28), c.innerBR);
    EXPECT_EQ(Px(b, 20, 15), c.middle);
  }
  b.m_bHot = b.m_bDown = b.m_bIsChecked = FALSE;
  b.m_nBorderStyle = 0;

  // The content area as the border leaves it: 2 pixels on each side, and
  // the classic look moves a pressed face by the shift.
  struct Area {
    BOOL down, themed;
    CRect rect;
  } areas[] = {{FALSE, FALSE, CRect(2, 2, 38, 28)}, {TRUE, FALSE, CRect(4, 4, 38, 28)}, {TRUE, TRUE, CRect(2, 2, 38, 28)}};
  kit::MemDC dc(40, 30);
  for (const Area& a : areas) {
    b.m_bDown = b.m_bHot = a.down;
    CKitButton::SetThemedDrawing(a.themed);
    CRect rect(0, 0, 40, 30);
    b.OnDrawBorder(&dc.cdc(), rect, 0);
    EXPECT_EQ(rect, a.rect) << a.down << a.themed;
  }
  CKitButton::SetThemedDrawing(FALSE);
  b.m_bDown = b.m_bHot = FALSE;
}

TEST_F(KitButtonTest, ImagesTextAndGlyphsAsPixels) {
  CKitButton b;
  ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 5, 190, 35), &dlg_, 3004));
  const COLORREF red = RGB(255, 0, 0), face = globalData.clrBtnFace;
  // An image without text is centred in the content area (2, 2, 38, 28).
  b.SetImage(Solid(10, 10, red));
  Repaint(b);
  EXPECT_EQ(Px(b, 15, 10), red);
  EXPECT_EQ(Px(b, 24, 19), red);
  EXPECT_EQ(Px(b, 14, 10), face);
  EXPECT_EQ(Px(b, 25, 19), face);
  // A taller one keeps to the top; a wider one overhangs both sides alike.
  b.SetImage(Solid(10, 40, red));
  Repaint(b);
  EXPECT_EQ(Px(b, 15, 2), red);
  EXPECT_EQ(Px(b, 15, 1), globalData.clrBtnLight);
  b.SetImage(Solid(50, 10, red));
  Repaint(b);
  EXPECT_EQ(Px(b, 0, 12), red);
  EXPECT_EQ(Px(b, 39, 12), red);

  // Hot, disabled and checked strips are picked by state.
  const COLORREF green = RGB(0, 200, 0), blue = RGB(0, 0, 200), black = RGB(0, 0, 0);
  b.SetImage(Solid(10, 10, red), TRUE, Solid(10, 10, green), TRUE, Solid(10, 10, blue));
  b.SetCheckedStateImage(Solid(10, 10, black));
  struct Case {
    const char* what;
    BOOL hot, enabled, checked;
    COLORREF pixel;
  } cases[] = {
      {"normal", FALSE, TRUE, FALSE, red},
      {"hot", TRUE, TRUE, FALSE, green},
      {"disabled", FALSE, FALSE, FALSE, blue},
      {"checked", FALSE, TRUE, TRUE, black},
  };
  for (const Case& c : cases) {
    b.EnableWindow(c.enabled);
    b.m_bHot = c.hot;
    b.m_bIsChecked = c.checked;
    Repaint(b);
    // A pressed or checked face moves by the shift.
    const int shift = c.checked ? 2 : 0;
    EXPECT_EQ(Px(b, 16 + shift, 11 + shift), c.pixel) << c.what;
  }
  b.EnableWindow(TRUE);
  b.m_bIsChecked = b.m_bHot = FALSE;

  // Without a disabled strip the strip draws its own disabled image: the
  // shape in the shadow colour (its highlight copy, one pixel down and
  // right, falls outside the cell the strip copies).
  b.SetImage(Solid(10, 10, black), TRUE);
  b.EnableWindow(FALSE);
  Repaint(b);
  EXPECT_EQ(Px(b, 15, 10), globalData.clrBtnShadow);
  EXPECT_EQ(Px(b, 24, 19), globalData.clrBtnShadow);
  EXPECT_EQ(Px(b, 25, 20), face);
  b.EnableWindow(TRUE);

  // A standard glyph replaces own images.
  b.SetStdImage(CMenuImages::GlyphCheck);
  EXPECT_EQ(b.m_sizeButtonImage, CMenuImages::Size());
  EXPECT_EQ(b.m_imgNormal.GetCount(), 0);
  kit::MemDC dc(40, 30, face);
  b.OnDraw(&dc.cdc(), CRect(2, 2, 38, 28), 0);
  kit::MemDC glyph(9, 9, face);
  CMenuImages::Draw(&glyph.cdc(), CMenuImages::GlyphCheck, CPoint(0, 0));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dc.Pixel(15 + x, 10 + y), glyph.Pixel(x, y)) << x << "," << y;

  // BM_SETIMAGE and BM_GETIMAGE work on the normal strip.
  HBITMAP solid = Solid(8, 8, green);
  b.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(solid));
  EXPECT_EQ(b.m_sizeButtonImage, CSize(8, 8));
  EXPECT_NE(b.SendMessage(BM_GETIMAGE, IMAGE_BITMAP), 0);
  HICON icon = reinterpret_cast<HICON>(b.SendMessage(BM_GETIMAGE, IMAGE_ICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(b.SendMessage(BM_GETIMAGE, 7), 0);
  b.SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(b.m_imgNormal.GetPixel(3, 3), green);
  ::DestroyIcon(icon);
  ::DeleteObject(solid);
}

TEST_F(KitButtonTest, DisabledTextIsEmbossed) {
  CKitButton b;
  ASSERT_TRUE(b.Create("WWW", WS_CHILD | WS_VISIBLE, CRect(150, 5, 210, 35), &dlg_, 3005));
  b.m_clrTextNormal = RGB(200, 0, 0);
  auto count = [&](COLORREF c) {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) n += Px(b, x, y) == c;
    return n;
  };
  Repaint(b);
  EXPECT_GT(count(RGB(200, 0, 0)), 0);
  EXPECT_EQ(count(globalData.clrGrayedText), 0);
  b.EnableWindow(FALSE);
  Repaint(b);
  EXPECT_EQ(count(RGB(200, 0, 0)), 0);
  EXPECT_GT(count(globalData.clrGrayedText), 0);
  b.m_bDisabledLook = FALSE;
  Repaint(b);
  EXPECT_GT(count(RGB(200, 0, 0)), 0);
}

TEST_F(KitButtonTest, HoverCursorAndFont) {
  CKitButton& b = dlg_.push;
  globalData.hcurHand = nullptr;
  b.SetHoverCursorHand();
  ASSERT_NE(b.m_hCursorOver, nullptr);
  EXPECT_EQ(globalData.hcurHand, b.m_hCursorOver) << "the hand is loaded once for everyone";
  const CPoint in = Center(b);
  nv::test::MouseMove(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::CurrentCursor(), b.m_hCursorOver);

  CFont font;
  font.CreatePointFont(120, "Arial");
  b.SetFont(&font);
  EXPECT_EQ(b.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(font.GetSafeHandle()));
  b.UseRegularUIFont();
  EXPECT_EQ(b.m_hFontOwn, globalData.fontRegular.GetSafeHandle());
  b.UseRegularUIFont(FALSE);
  EXPECT_EQ(b.m_hFontOwn, nullptr);
}

}  // namespace
