// The docking demo's frame on a private X server, worked with the keyboard
// and the mouse: Alt alone moves the focus to the menu bar and back, the
// prompt of the toolbar button under the mouse shows in the status bar, and
// a toolbar button dragged with Alt held moves, and the window, moved and
// closed, comes back at the same place with the same layout and buttons.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the demo tells after its start and after each Ctrl+E.
struct Places {
  std::vector<int> window;
  std::string focus;
  std::string status;
  std::map<std::string, std::pair<int, int>> buttons;
  std::vector<std::string> order;  // the toolbar's buttons from left to right
  std::vector<std::string> panes;  // "pane ..." lines, the layout
};

Places Read(nv::test::ChildProcess& demo) {
  Places p;
  for (std::string line = demo.Line(); line != "ready" && !line.empty(); line = demo.Line()) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "window") {
      p.window.resize(4);
      in >> p.window[0] >> p.window[1] >> p.window[2] >> p.window[3];
    } else if (kind == "focus") {
      in >> p.focus;
    } else if (kind == "status") {
      p.status = line.size() > 7 ? line.substr(7) : "";
    } else if (kind == "button") {
      std::string name;
      int x = 0, y = 0;
      in >> name >> x >> y;
      p.buttons[name] = {x, y};
      p.order.push_back(name);
    } else if (kind == "pane") {
      p.panes.push_back(line);
    }
  }
  return p;
}

#ifdef NV_HAVE_XTEST
void Key(Display* dpy, KeySym sym, KeySym modifier = 0) { nv::test::XKey(dpy, sym, modifier); }

// Asks the demo where things are (Ctrl+E) and reads its answer.
Places Ask(Display* dpy, nv::test::ChildProcess& demo) {
  Key(dpy, XK_e, XK_Control_L);
  return Read(demo);
}
#endif

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

TEST(DockDemoFrameGui, AltPromptAndPlaceAcrossRuns) {
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "typing needs the XTEST extension's library (libxtst-dev)";
#else
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
  const std::vector<std::string> env{"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"};

  Places moved;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--events"}, env);
    Places start = Read(demo);
    const ::Window xwin = nv::test::XTopLevelNamed(dpy, "Docking demo", true);
    ASSERT_TRUE(xwin);
    // Each input below is handled by the demo before the next is given.
    nv::test::XInputTarget() = xwin;
    // The pointer rests in the frame's middle, away from any bar.
    nv::test::XPointerTo(dpy, (start.window[0] + start.window[2]) / 2, (start.window[1] + start.window[3]) / 2);

    // Alt alone: to the menu bar, and back.
    Key(dpy, XK_Alt_L);
    EXPECT_EQ(Ask(dpy, demo).focus, "menubar");
    Key(dpy, XK_Alt_L);
    EXPECT_EQ(Ask(dpy, demo).focus, "frame");

    // The pointer on the Open button: its prompt in the message pane.
    ASSERT_EQ(start.buttons.count("Open"), 1u);
    const auto open = start.buttons["Open"];
    nv::test::XPointerTo(dpy, open.first, open.second);
    nv::test::XPointerTo(dpy, open.first + 1, open.second);
    EXPECT_EQ(Ask(dpy, demo).status, "Opens an existing document");

    // Alt held: Save is dragged onto the left half of Open, before it.
    ASSERT_EQ(start.order, (std::vector<std::string>{"Open", "Save"}));
    const auto save = start.buttons["Save"];
    nv::test::XPointerTo(dpy, save.first, save.second);
    nv::test::XKeyState(dpy, XK_Alt_L, true);
    nv::test::XLeftButton(dpy, true);
    nv::test::XMoveInSteps(dpy, save.first, save.second, open.first - 6, save.second, 8);
    nv::test::XLeftButton(dpy, false);
    nv::test::XKeyState(dpy, XK_Alt_L, false);
    EXPECT_EQ(Ask(dpy, demo).order, (std::vector<std::string>{"Save", "Open"}));

    // The desktop moves the window; Ctrl+Q closes it there.
    XMoveWindow(dpy, xwin, 150, 90);
    ASSERT_TRUE(nv::test::XInputHandled(dpy, xwin));
    moved = Ask(dpy, demo);
    ASSERT_EQ(moved.window.size(), 4u);
    EXPECT_NE(moved.window, start.window);
    Key(dpy, XK_q, XK_Control_L);
    demo.Wait();
    nv::test::XInputTarget() = 0;
  }
  // The next start shows the window where it was left, with the same layout.
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--events", "--quit"}, env);
  const Places back = Read(again);
  again.Wait();
  EXPECT_EQ(back.window, moved.window);
  EXPECT_EQ(back.panes, moved.panes);
  EXPECT_EQ(back.order, (std::vector<std::string>{"Save", "Open"})) << "the moved button stays where it was put";
  XCloseDisplay(dpy);
#endif
}

}  // namespace
