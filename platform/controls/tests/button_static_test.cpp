// Buttons and statics: check states, clicks by mouse and keyboard, radio
// groups, owner drawing, dialog codes, statics' notifications and colours.
#include "controls_test_support.h"

// Drives BUTTON and STATIC controls through window messages and simulated input, then checks two
// things: what the control answers about itself, and what its parent was told. Controls are built
// with Make, and Log() holds the notifications and drawing requests the parent received. Messages
// sent with SendMessage take effect before the next line, while input made through nv::test
// directly is followed by RunUntilIdle before anything is read. The log accumulates within a test,
// so Log().Clear() separates the steps of the longer ones.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

class ButtonTest : public ControlsTest {};

// Each row sets a check value on a fresh button and reads back what the style lets it keep. The
// 3-state rows show the clamp: 7 is stored as BST_INDETERMINATE (2), while a two-state box turns 2
// into BST_CHECKED (1).
TEST_F(ButtonTest, SetCheckFollowsTheButtonKind) {
  struct Case {
    DWORD type;
    WPARAM set;
    LRESULT expect;
  } cases[] = {
      {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},       // push buttons have no check
      {BS_DEFPUSHBUTTON, BST_CHECKED, BST_UNCHECKED},
      {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
      {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},
      {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED},  // two states only
      {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_AUTO3STATE, 7, BST_INDETERMINATE},
      {BS_RADIOBUTTON, BST_CHECKED, BST_CHECKED},
      {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
  };
  int id = 100;
  for (const Case& c : cases) {
    HWND b = Make(WC_BUTTON, c.type, 10, 10, 100, 20, id++, "b");
    SendMessage(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.expect) << "type " << c.type;
    // The low two bits of BM_GETSTATE hold the check state. The mask drops the pushed and focus
    // bits, so both messages must agree on the same value.
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 3, c.expect) << "type " << c.type;
    DestroyWindow(b);
  }
}

// Tab should reach a radio group at its checked button, so BM_SETCHECK removes WS_TABSTOP when it
// unchecks and restores it when it checks. The button starts with the style, so the first
// expectation proves a removal.
TEST_F(ButtonTest, RadioButtonsCarryTheTabStopWithTheirCheck) {
  HWND r = Make(WC_BUTTON, BS_RADIOBUTTON | WS_TABSTOP, 10, 10, 100, 20, 1, "r");
  SendMessage(r, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(GetWindowLong(r, GWL_STYLE) & WS_TABSTOP);
  SendMessage(r, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(GetWindowLong(r, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, MouseClickTogglesAutoCheckBoxAndNotifies) {
  HWND b = Make(WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 120, 20, 7, "Check");
  ClickAt(b, 5, 10);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  // BN_CLICKED is 0. The braces make a vector holding one zero; parentheses would make an empty
  // vector and reverse the meaning of the check.
  EXPECT_EQ(Log().Codes(b), std::vector<int>{BN_CLICKED});
  EXPECT_EQ(GetFocus(), b);
  ClickAt(b, 5, 10);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Pressed on the button, released elsewhere: no click.
  Log().Clear();
  // The button is 120 by 20, so (300, 300) lies well outside it. The press captures the mouse,
  // which is how the button still hears of the release out there.
  POINT in = At(b, 5, 10), out = At(b, 300, 300);
  nv::test::MouseDown(in.x, in.y);
  nv::test::MouseMove(out.x, out.y);
  nv::test::MouseUp(out.x, out.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(Log().Codes(b).empty());
  // A capture left behind would send later mouse input to this button, so an abandoned click must
  // give it up too.
  EXPECT_EQ(GetCapture(), nullptr);
}

// BM_CLICK runs the same path as a user's click: it advances the check from 0 to 1, 2 and back to
// 0, and it notifies the parent, hence three codes for three clicks.
TEST_F(ButtonTest, Auto3StateCyclesThroughTheThreeStates) {
  HWND b = Make(WC_BUTTON, BS_AUTO3STATE, 10, 10, 120, 20, 7, "Three");
  std::vector<LRESULT> seen;
  for (int i = 0; i < 3; ++i) {
    SendMessage(b, BM_CLICK, 0, 0);
    seen.push_back(SendMessage(b, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  EXPECT_EQ(Log().Codes(b).size(), 3u);
}

TEST_F(ButtonTest, AutoRadioClickUnchecksItsGroupOnly) {
  // WS_GROUP on a1 and b1 splits the four buttons into {a1, a2} and {b1, b2}. Creation order
  // matters, since a group runs from one WS_GROUP sibling to the next.
  HWND a1 = Make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1, "a1");
  HWND a2 = Make(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 30, 100, 20, 2, "a2");
  HWND b1 = Make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 60, 100, 20, 3, "b1");
  HWND b2 = Make(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 80, 100, 20, 4, "b2");
  // Both groups start with their first button checked, so a click that reached past its own group
  // would show up as b1 losing its check.
  SendMessage(a1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(b1, BM_SETCHECK, BST_CHECKED, 0);
  ClickAt(a2, 5, 10);
  EXPECT_EQ(SendMessage(a1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(a2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(b1, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(b2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Keyboard focus arriving on an unchecked automatic radio button selects it.
  SetFocus(b2);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(b2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(b1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonTest, SpaceClicksTheFocusedButton) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 80, 24, 5, "Push");
  SetFocus(b);
  nv::test::RunUntilIdle();
  // A push button clicks on the release of Space, not on the press: the press shows BST_PUSHED and
  // notifies nobody, and the release clears it and sends BN_CLICKED.
  nv::test::KeyDown(VK_SPACE);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(Log().Codes(b).empty());
  nv::test::KeyUp(VK_SPACE);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Log().Codes(b), std::vector<int>{BN_CLICKED});
}

TEST_F(ButtonTest, DialogCodesAndStyleChanges) {
  struct Case {
    DWORD type;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_CHECKBOX, DLGC_BUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
  };
  // WM_GETDLGCODE is how a dialog learns what a control is. A group box answers DLGC_STATIC
  // although its class is BUTTON, so keyboard handling passes over it.
  for (const Case& c : cases) {
    HWND b = Make(WC_BUTTON, c.type, 10, 10, 80, 24, 5, "x");
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << c.type;
    DestroyWindow(b);
  }
  // The dialog manager moves the default look with BM_SETSTYLE.
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 80, 24, 5, "OK");
  // The new type replaces the old one in the low style bits, and TRUE asks for a repaint. The
  // dialog code must follow the changed style, not the one the button was created with.
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  // The pixel read below needs the repaint to have happened. It sits on the left edge, halfway
  // down the 24 pixel high button.
  nv::test::RunUntilIdle();
  // The default button wears a dark outer frame.
  EXPECT_EQ(nv::test::WindowPixel(b, 0, 12), GetSysColor(COLOR_WINDOWFRAME));
}

TEST_F(ButtonTest, OwnerDrawButtonAsksItsParentWithTheState) {
  HWND b = Make(WC_BUTTON, BS_OWNERDRAW, 10, 10, 80, 24, 42, "od");
  // No input has been given yet, so these requests come from the first paint. The newest one is
  // examined because a button may be drawn more than once.
  auto draws = Log().Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().draw.CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(draws.back().draw.CtlID, 42u);
  EXPECT_EQ(draws.back().draw.hwndItem, b);
  EXPECT_EQ(draws.back().draw.rcItem.right, 80);
  EXPECT_FALSE(draws.back().draw.itemState & ODS_SELECTED);
  Log().Clear();
  POINT p = At(b, 5, 5);
  nv::test::MouseDown(p.x, p.y);
  nv::test::RunUntilIdle();
  draws = Log().Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().draw.itemState & ODS_SELECTED);
  // The press moves the focus to the button as well as pushing it, so the last drawing request
  // must carry both flags.
  EXPECT_TRUE(draws.back().draw.itemState & ODS_FOCUS);
  nv::test::MouseUp(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(b), std::vector<int>{BN_CLICKED});
  // A double click on an owner-drawn button is reported as such.
  ClickAt(parent_, 590, 490);  // so that the next click does not pair with the last
  Log().Clear();
  // The first press and release give BN_CLICKED and the second press gives BN_DOUBLECLICKED. The
  // second release adds no further click.
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(b), (std::vector<int>{BN_CLICKED, BN_DOUBLECLICKED}));
}

TEST_F(ButtonTest, ImagesAreKeptPerType) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 40, 5);
  HBITMAP bmp = CreateBitmap(16, 16, 1, 32, nullptr);
  EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  // BM_SETIMAGE answers the image it replaces, and zero clears the slot. Here the bitmap comes
  // back to the caller, who still owns it and deletes it once the button is gone.
  EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  DestroyWindow(b);
  DeleteObject(bmp);
}

class StaticTest : public ControlsTest {};

// Without SS_NOTIFY a static is transparent to the mouse, so the press lands on the window
// beneath. With the style, the static keeps the press and reports STN_CLICKED instead.
TEST_F(StaticTest, NotifyStyleDecidesWhoGetsTheClick) {
  HWND quiet = Make(WC_STATIC, SS_LEFT, 10, 10, 100, 20, 1, "quiet");
  HWND loud = Make(WC_STATIC, SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 2, "loud");
  ClickAt(quiet, 5, 5);
  EXPECT_EQ(Log().Count(WM_LBUTTONDOWN), 1);  // passed through to the parent
  EXPECT_TRUE(Log().Codes(quiet).empty());
  Log().Clear();
  ClickAt(loud, 5, 5);
  EXPECT_EQ(Log().Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Log().Codes(loud), std::vector<int>{STN_CLICKED});
  // A click elsewhere keeps the double click below from pairing with the click just made on the
  // same spot.
  ClickAt(parent_, 590, 490);
  Log().Clear();
  POINT p = At(loud, 5, 5);
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(loud), (std::vector<int>{STN_CLICKED, STN_DBLCLK}));
  EXPECT_EQ(SendMessage(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticTest, ParentBrushPaintsTheBackground) {
  // The brush must be in place before Make, so that the first paint already finds it. The empty
  // text leaves nothing but background at the sampled middle of the control.
  Log().ctlBrush = CreateSolidBrush(RGB(200, 10, 10));
  HWND s = Make(WC_STATIC, SS_LEFT, 10, 10, 100, 20, 1, "");
  EXPECT_EQ(nv::test::WindowPixel(s, 50, 10), RGB(200, 10, 10));
  auto colours = Log().Of(WM_CTLCOLORSTATIC);
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back().from, s);
  // The order matters: the control that paints with the brush goes first, then the brush, and the
  // log's handle is cleared last so that no later paint is offered a deleted brush.
  DestroyWindow(s);
  DeleteObject(Log().ctlBrush);
  Log().ctlBrush = nullptr;
}

TEST_F(StaticTest, ImagesOwnerDrawAndText) {
  HWND icon = Make(WC_STATIC, SS_ICON | SS_CENTERIMAGE, 10, 10, 40, 40, 1);
  HICON i1 = LoadIcon(nullptr, IDI_APPLICATION);
  HICON i2 = LoadIcon(nullptr, IDI_ERROR);
  // Both setters answer the previous image: nothing at first, then i1. STM_SETICON and
  // STM_SETIMAGE share one slot, so STM_GETICON sees i2. The icons come from LoadIcon and are
  // shared, so they are not destroyed here.
  EXPECT_EQ(SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(i1), 0), 0);
  EXPECT_EQ(SendMessage(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(i2)), reinterpret_cast<LRESULT>(i1));
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(i2));
  EXPECT_EQ(SendMessage(icon, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

  HWND od = Make(WC_STATIC, SS_OWNERDRAW, 10, 60, 50, 20, 77);
  auto draws = Log().Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().draw.CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(draws.back().draw.CtlID, 77u);
  EXPECT_EQ(draws.back().draw.hwndItem, od);

  // Text changes repaint: a black text pixel appears somewhere in the label.
  HWND t = Make(WC_STATIC, SS_LEFT, 10, 100, 100, 20, 3, "");
  SetWindowText(t, "WWWW");
  nv::test::RunUntilIdle();
  EXPECT_EQ(Text(t), "WWWW");
  bool ink = false;
  // The scan covers the top left 40 by 16 pixels and stops at the first exact match. The label
  // started empty, so one matching pixel is enough to prove a repaint with the new text.
  for (int x = 0; x < 40 && !ink; ++x)
    for (int y = 0; y < 16 && !ink; ++y) ink = nv::test::WindowPixel(t, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_TRUE(ink);
}

}  // namespace

namespace {

// Alt pressed and released while Space holds the button down lets it up
// without a click; the Space release that follows clicks nothing.
TEST_F(ButtonTest, AltReleaseWhileSpaceIsHeldCancelsTheClick) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 80, 24, 5, "Push");
  SetFocus(b);
  nv::test::RunUntilIdle();
  // Messages are sent straight to the button here, so each state can be read at once without
  // running the message loop.
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, WM_SYSKEYUP, VK_MENU, 0);
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The button is no longer pushed when this release arrives, so there is no press left for it to
  // complete.
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(Log().Codes(b).empty());
}

}  // namespace
