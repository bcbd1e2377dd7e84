// The display demo on a private X server (Xvfb), driven from outside as a
// user drives it: it opens a real window, paints and reacts to input, and
// its dialogs, controls, bars and print preview show on the server. Each
// test starts the demo program afresh.
#include "x11_test_support.h"

namespace {

using namespace x11_test;

const auto* g_env = ::testing::AddGlobalTestEnvironment(new XServer);

TEST(X11Display, DemoPaintsAndAnswersTheUser) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events"}));
  ASSERT_EQ(demo.Next(), "ready");
  ::Window w = FindWindowNamed("Norvale display demo");
  ASSERT_TRUE(w);
  g_target = w;

  // The frame is at (40, 40); its client area starts 4 right and 23 down;
  // three panels 144 wide, 154 apart, from client (10, 10).
  auto at = [](int cx, int cy) { return POINT{4 + cx, 23 + cy}; };
  const POINT left = at(10 + 72, 10 + 100), middle = at(164 + 5, 15), right = at(318 + 72, 10 + 100);
  EXPECT_EQ(ShownPixel(w, left.x, left.y), RGB(200, 0, 0));
  EXPECT_EQ(ShownPixel(w, middle.x, middle.y), RGB(0, 160, 0));
  EXPECT_EQ(ShownPixel(w, right.x + 20, right.y + 20), RGB(240, 240, 240));
  EXPECT_EQ(ShownPixel(w, 4, 10), GetSysColor(COLOR_ACTIVECAPTION));

  // Hovering turns the left panel blue; leaving it turns it back, and the
  // right panel draws a cross under the pointer.
  MovePointer(40 + left.x, 40 + left.y);
  EXPECT_TRUE(WaitForPixel(w, left.x, left.y, RGB(0, 0, 220)));
  MovePointer(40 + right.x, 40 + right.y);
  EXPECT_TRUE(WaitForPixel(w, left.x, left.y, RGB(200, 0, 0)));
  EXPECT_TRUE(WaitForPixel(w, right.x, right.y, RGB(0, 0, 0)));

  // A click on the right panel turns it yellow.
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(demo.Next(), "click 1");
  EXPECT_TRUE(WaitForPixel(w, right.x + 20, right.y + 20, RGB(250, 220, 0)));

  // Typing reaches the frame as characters, shifted as the layout says.
  Tap(XK_k);
  EXPECT_EQ(demo.Next(), "char 107");
  KeyEvent(XK_Shift_L, true);
  Tap(XK_k);
  KeyEvent(XK_Shift_L, false);
  EXPECT_EQ(demo.Next(), "char 75");
  EXPECT_TRUE(WaitForPixel(w, middle.x, middle.y, RGB(128, 0, 128)));

  // The timer runs: its first tick shows (at the latest within a bounded wait).
  if (!demo.ticked) {
    EXPECT_EQ(ReadLine(demo.out, demo.buffer, kWaitMs), "tick");
  }

  // Closing from the desktop ends the program the ordinary way.
  AskToClose(w);
  EXPECT_EQ(demo.Next(), "close");
  std::string last = demo.Next();
  int ticks = 0;
  EXPECT_EQ(sscanf(last.c_str(), "ticks %d", &ticks), 1) << last;
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(demo.Wait(), 0);
}

TEST(X11Display, DemoDialogTakesTypingAndClicks) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events", "--dialog"}));
  ASSERT_EQ(demo.Next(), "ready");
  ASSERT_EQ(demo.Next(), "dialog open");
  RECT r{};
  std::string line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "dialog rect %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom), 4) << line;
  POINT name{}, verbose{}, ok{};
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at name %d %d", &name.x, &name.y), 2) << line;
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at verbose %d %d", &verbose.x, &verbose.y), 2) << line;
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at ok %d %d", &ok.x, &ok.y), 2) << line;

  // The dialog is a window of its own on the server, active, with the empty
  // name edit drawn in the window colour.
  ::Window dlg = FindWindowNamed("Norvale demo dialog");
  ASSERT_TRUE(dlg);
  ::Window frame = FindWindowNamed("Norvale display demo");
  ASSERT_TRUE(frame);
  g_target = dlg;
  EXPECT_EQ(ShownPixel(dlg, 4, 4), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(ShownPixel(dlg, name.x - r.left, name.y - r.top), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ShownPixel(dlg, 10, r.bottom - r.top - 6), GetSysColor(COLOR_BTNFACE));

  // Typing goes into the name edit (shifted as the layout says), and keeps
  // going there: the disabled frame does not get the keyboard back.
  MovePointer(name.x, name.y);
  Button(1, true);
  Button(1, false);
  KeyEvent(XK_Shift_L, true);
  Tap(XK_a);
  KeyEvent(XK_Shift_L, false);
  EXPECT_EQ(demo.Next(), "edit A");
  // The desktop hands the focus to the frame (as a window manager may when
  // the dialog's first keys arrive): the platform passes it on to the dialog.
  XSetInputFocus(g_dpy, frame, RevertToParent, CurrentTime);
  XSync(g_dpy, False);
  Tap(XK_b);
  EXPECT_EQ(demo.Next(), "edit Ab");
  EXPECT_TRUE(WaitForPixel(dlg, 4, 4, GetSysColor(COLOR_ACTIVECAPTION)));

  // A click checks the check box; OK ends the dialog with what was entered.
  MovePointer(verbose.x, verbose.y);
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(demo.Next(), "check 1");
  MovePointer(ok.x, ok.y);
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(demo.Next(), "dialog ok");
  EXPECT_EQ(demo.Next(), "state name=Ab notes=27 verbose=1 trace=2 band=low modem=1 port=0 rate=115200 level=50");

  // The frame is left, and closes the ordinary way.
  AskToClose(frame);
  EXPECT_EQ(demo.Next(), "close");
  line = demo.Next();
  int ticks = 0;
  EXPECT_EQ(sscanf(line.c_str(), "ticks %d", &ticks), 1) << line;
  EXPECT_EQ(demo.Wait(), 0);
}

// The controls window: the owner-data list shows its custom-drawn tint on
// the server, and hovering a cell brings up the list's tip there.
TEST(X11Display, DemoControlsTintRowsAndShowTips) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events", "--controls"}));
  ASSERT_EQ(demo.Next(), "ready");
  std::string line = demo.Next();
  POINT row{};
  ASSERT_EQ(sscanf(line.c_str(), "controls row %d %d", &row.x, &row.y), 2) << line;
  ::Window w = FindWindowNamed("Norvale controls demo");
  ASSERT_TRUE(w);
  g_target = w;
  ::Window root = DefaultRootWindow(g_dpy);
  EXPECT_TRUE(WaitForPixel(root, row.x, row.y, RGB(255, 214, 120))) << "row 3 tinted by custom draw";
  EXPECT_NE(ShownPixel(root, row.x, row.y + 20), RGB(255, 214, 120)) << "row 4 is not";

  // Resting the pointer on the row brings the tip up after its delay.
  MovePointer(row.x - 20, row.y);
  MovePointer(row.x, row.y);
  line = demo.Next();
  RECT tip{};
  ASSERT_EQ(sscanf(line.c_str(), "controls tip %d %d %d %d", &tip.left, &tip.top, &tip.right, &tip.bottom), 4)
      << line;
  EXPECT_GT(tip.right - tip.left, 20);
  EXPECT_TRUE(WaitForPixel(root, tip.left + 2, tip.top + 2, GetSysColor(COLOR_INFOBK))) << "the tip is on the screen";

  // Closing the frame ends the program, the controls window with it.
  AskToClose(FindWindowNamed("Norvale display demo"));
  EXPECT_EQ(demo.Next(), "close");
}

// The demo's tool bar: a click on Ping runs the document's command, and the
// next idle update writes the count into the status bar's pane on the server.
TEST(X11Display, DemoToolbarButtonUpdatesTheStatusBar) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events", "--bars"}));
  ASSERT_EQ(demo.Next(), "ready");
  POINT ping{};
  RECT pane{};
  std::string line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at ping %d %d", &ping.x, &ping.y), 2) << line;
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "pane %d %d %d %d", &pane.left, &pane.top, &pane.right, &pane.bottom), 4) << line;
  ::Window w = FindWindowNamed("Norvale display demo");
  ASSERT_TRUE(w);
  g_target = w;
  // Dark pixels (text) inside the pane, its sunken border left out.
  auto inkInPane = [&] {
    int ink = 0;
    for (int y = pane.top + 2; y < pane.bottom - 2; ++y)
      for (int x = pane.left + 2; x < pane.right - 2; ++x) {
        COLORREF c = ShownPixel(w, x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96) ++ink;
      }
    return ink;
  };
  ASSERT_GT(pane.right - pane.left, 8);
  EXPECT_EQ(inkInPane(), 0) << "no pings yet: the pane is empty";

  MovePointer(ping.x, ping.y);
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(demo.Next(), "ping 1");
  EXPECT_EQ(demo.Next(), "status Pings: 1");
  EXPECT_TRUE(PumpUntil([&] { return inkInPane() > 0; })) << "the count is drawn in the pane";

  AskToClose(w);
  EXPECT_EQ(demo.Next(), "close");
}

// Dark pixels (text, frames) the server shows inside r of window w, its
// outermost two pixels left out.
int InkIn(::Window w, const RECT& r) {
  int ink = 0;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = r.left + 2; x < r.right - 2; ++x) {
      COLORREF c = ShownPixel(w, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96) ++ink;
    }
  return ink;
}

// Closing the frame ends the program the ordinary way, with nothing left over.
void CloseDemo(Child& demo) {
  AskToClose(FindWindowNamed("Norvale display demo"));
  EXPECT_EQ(demo.Next(), "close");
  std::string line = demo.Next();
  int ticks = 0;
  EXPECT_EQ(sscanf(line.c_str(), "ticks %d", &ticks), 1) << line;
  EXPECT_EQ(demo.Wait(), 0);
}

// The greeter dialog hosts the demo's control: a click on Greet calls the
// control's method, and the control's event puts its text into the dialog,
// where the server shows it.
TEST(X11Display, DemoGreeterButtonCallsTheControlAndShowsItsEvent) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events", "--greeter"}));
  ASSERT_EQ(demo.Next(), "ready");
  ASSERT_EQ(demo.Next(), "greeter open");
  POINT greet{};
  std::string line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at greet %d %d", &greet.x, &greet.y), 2) << line;
  ::Window dlg = FindWindowNamed("Norvale greeter");
  ASSERT_TRUE(dlg);
  g_target = dlg;
  ::Window root = DefaultRootWindow(g_dpy);

  for (int n = 1; n <= 2; ++n) {
    MovePointer(greet.x, greet.y);
    Button(1, true);
    Button(1, false);
    EXPECT_EQ(demo.Next(), "greeted Hello, modem (" + std::to_string(n) + ")");
    RECT text{};
    line = demo.Next();
    ASSERT_EQ(sscanf(line.c_str(), "greeting %d %d %d %d", &text.left, &text.top, &text.right, &text.bottom), 4)
        << line;
    EXPECT_TRUE(PumpUntil([&] { return InkIn(root, text) > 0; })) << "the event's text shows in the dialog";
  }

  // Escape ends the dialog; its control module is let go, the frame closes as usual.
  Tap(XK_Escape);
  EXPECT_EQ(demo.Next(), "greeter closed");
  CloseDemo(demo);
}

// Print Preview from the tool bar: the preview shows the printed page, the
// three panels in their colours on white paper, and Close brings the view back.
TEST(X11Display, DemoPrintPreviewShowsThePage) {
  NEED_X();
  Child demo;
  ASSERT_TRUE(demo.Start(NV_DISPLAY_DEMO, {"--events", "--print"}));
  ASSERT_EQ(demo.Next(), "ready");
  POINT button{}, close{};
  std::string line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at preview %d %d", &button.x, &button.y), 2) << line;
  ::Window w = FindWindowNamed("Norvale display demo");
  ASSERT_TRUE(w);
  g_target = w;
  ::Window root = DefaultRootWindow(g_dpy);
  // The left panel of the view, before and after the preview (as in the first test).
  const POINT left{40 + 4 + 82, 40 + 23 + 110};
  ASSERT_TRUE(WaitForPixel(root, left.x, left.y, RGB(200, 0, 0)));

  MovePointer(button.x, button.y);
  Button(1, true);
  Button(1, false);
  RECT page{};
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "preview page %d %d %d %d", &page.left, &page.top, &page.right, &page.bottom), 4)
      << line;
  line = demo.Next();
  ASSERT_EQ(sscanf(line.c_str(), "at close %d %d", &close.x, &close.y), 2) << line;
  const int pw = page.right - page.left, ph = page.bottom - page.top;
  ASSERT_GT(pw, 100);
  // A4 upright.
  EXPECT_NEAR(ph * 1000 / pw, 1414, 20);
  auto at = [&](int xPerMille, int yPerMille) {
    return ShownPixel(root, page.left + pw * xPerMille / 1000, page.top + ph * yPerMille / 1000);
  };
  // Paper in the corners and below the panels; the panels across the top half:
  // red, green, and the right one's light grey, framed apart from the paper.
  EXPECT_TRUE(WaitForPixel(root, page.left + 2, page.top + 2, RGB(255, 255, 255)));
  EXPECT_EQ(at(980, 980), RGB(255, 255, 255));
  EXPECT_EQ(at(500, 800), RGB(255, 255, 255));
  EXPECT_EQ(at(215, 300), RGB(200, 0, 0));
  EXPECT_EQ(at(500, 300), RGB(0, 160, 0));
  EXPECT_EQ(at(785, 300), RGB(240, 240, 240));
  EXPECT_NE(ShownPixel(root, left.x, left.y), RGB(200, 0, 0)) << "the view is hidden behind the preview";

  MovePointer(close.x, close.y);
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(demo.Next(), "preview closed");
  EXPECT_TRUE(WaitForPixel(root, left.x, left.y, RGB(200, 0, 0))) << "the view is back";
  CloseDemo(demo);
}

}  // namespace
