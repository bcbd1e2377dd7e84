// The MDI demo on a private X server: three documents open in a group, the
// last dragged with the pointer into a new group, one activated from the
// Windows dialog, full screen on and off with the keys, and after a restart
// the same groups with the same documents.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the demo tells after its start, after a mouse button comes up and
// after Ctrl+E.
struct Places {
  std::vector<int> window;
  std::vector<std::vector<std::string>> groups;        // the labels of each group's tabs
  std::map<std::string, std::pair<int, int>> tabs;     // a tab's centre
  std::map<int, std::vector<int>> groupRects;
  std::string active;
  int fullscreen = -1;
};

Places Read(nv::test::ChildProcess& demo) {
  Places p;
  // A demo that stops answering ends the reading (and the checks fail)
  // instead of waiting for ever.
  for (std::string line = demo.Line();
       line != "ready" && !line.empty() && line.find("<no answer>") == std::string::npos; line = demo.Line()) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "window") {
      p.window.resize(4);
      in >> p.window[0] >> p.window[1] >> p.window[2] >> p.window[3];
    } else if (kind == "group") {
      int index = 0;
      std::vector<int> r(4);
      in >> index >> r[0] >> r[1] >> r[2] >> r[3];
      p.groupRects[index] = r;
      p.groups.resize(static_cast<size_t>(index) + 1);
    } else if (kind == "tab") {
      int group = 0, x = 0, y = 0;
      std::string name;
      in >> group >> name >> x >> y;
      if (static_cast<size_t>(group) < p.groups.size()) p.groups[static_cast<size_t>(group)].push_back(name);
      p.tabs[name] = {x, y};
    } else if (kind == "active") {
      in >> p.active;
    } else if (kind == "fullscreen") {
      in >> p.fullscreen;
    }
  }
  return p;
}

#ifdef NV_HAVE_XTEST
using nv::test::XKey;

// Presses the left button at one point, moves there in steps and lets go:
// the real pointer, as a user drags.
void Drag(Display* dpy, std::pair<int, int> from, std::pair<int, int> to) {
  nv::test::XPointerTo(dpy, from.first, from.second);
  nv::test::XLeftButton(dpy, true);
  nv::test::XMoveInSteps(dpy, from.first, from.second, to.first, to.second, 12);
  nv::test::XLeftButton(dpy, false);
}

Places Ask(Display* dpy, nv::test::ChildProcess& demo) {
  XKey(dpy, XK_e, XK_Control_L);
  return Read(demo);
}

#endif

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether the program ends (its output closes) within a generous limit; a
// program that does not is killed when its object goes.
bool Ended(nv::test::ChildProcess& demo) {
  for (std::string line = demo.Line(); line.find("<no answer>") == std::string::npos; line = demo.Line())
    if (line.find("<eof>") != std::string::npos) return demo.Wait() == 0;
  return false;
}

// Whether the shown top-level window of the title has the keyboard within a
// generous limit: keys sent before would go elsewhere.
bool WaitForFocus(Display* dpy, const char* title) {
  for (int i = 0; i < 400; ++i) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    const ::Window window = nv::test::XTopLevelNamed(dpy, title, true);
    if (window != 0 && focus == window) return true;
    usleep(25000);
  }
  return false;
}

TEST(MdiDemoGui, GroupsTheWindowsDialogFullScreenAndTheGroupsAcrossRuns) {
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "the mouse and keys need the XTEST extension's library (libxtst-dev)";
#else
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
  // Its own folder: runs of this test in other build trees write the same names.
  nv::test::TempDir tmp("mdidemo");
  ASSERT_TRUE(tmp.Ok());
  const std::string dir = tmp.path().string();
  std::vector<std::string> files;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    files.push_back(dir + "/" + name);
    std::ofstream(files.back()) << "The document " << name << "\n";
  }
  const std::vector<std::string> env{"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"};

  Places last;
  {
    std::vector<std::string> args{"--reset", "--events"};
    args.insert(args.end(), files.begin(), files.end());
    nv::test::ChildProcess demo(UIKIT_MDI_DEMO, args, env);
    const Places start = Read(demo);
    ASSERT_EQ(start.groups, (std::vector<std::vector<std::string>>{{"one.txt", "two.txt", "three.txt"}}));
    ASSERT_TRUE(WaitForFocus(dpy, "MDI demo"));
    // The last tab dragged into the right strip of its group opens a new
    // group beside it.
    ASSERT_EQ(start.groupRects.count(0), 1u);
    const std::vector<int>& group = start.groupRects.at(0);
    Drag(dpy, start.tabs.at("three.txt"), {group[2] - 10, (group[1] + group[3]) / 2});
    const Places split = Read(demo);
    EXPECT_EQ(split.groups, (std::vector<std::vector<std::string>>{{"one.txt", "two.txt"}, {"three.txt"}}));
    // The Windows dialog: the first document (the list is sorted) activated
    // with Return, which ends the dialog.
    XKey(dpy, XK_w, XK_Control_L);
    ASSERT_TRUE(WaitForFocus(dpy, "Windows"));
    XKey(dpy, XK_Home);
    XKey(dpy, XK_Return);
    EXPECT_EQ(Read(demo).active, "one.txt");
    EXPECT_FALSE(nv::test::XTopLevelNamed(dpy, "Windows", true));
    // The frame has the keyboard again.
    ASSERT_TRUE(WaitForFocus(dpy, "MDI demo"));
    // Full screen and back with Escape.
    XKey(dpy, XK_f, XK_Control_L);
    EXPECT_EQ(Read(demo).fullscreen, 1);
    XKey(dpy, XK_Escape);
    last = Ask(dpy, demo);
    EXPECT_EQ(last.fullscreen, 0);
    EXPECT_EQ(last.window, start.window);
    XKey(dpy, XK_q, XK_Control_L);
    ASSERT_TRUE(Ended(demo)) << "Ctrl+Q closes the demo";
  }
  // The next start shows the same groups with the same documents.
  nv::test::ChildProcess again(UIKIT_MDI_DEMO, {"--events", "--quit"}, env);
  const Places back = Read(again);
  again.Wait();
  EXPECT_EQ(back.groups, last.groups);
  EXPECT_EQ(back.groups, (std::vector<std::vector<std::string>>{{"one.txt", "two.txt"}, {"three.txt"}}));
  XCloseDisplay(dpy);
  for (const std::string& file : files) std::remove(file.c_str());
#endif
}

}  // namespace
