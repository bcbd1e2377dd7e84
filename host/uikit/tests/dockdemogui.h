// What the gui tests of the docking demo share: points and rectangles as
// the demo tells them, the words of its lines, each pane's line as it
// prints them when it closes, and the fixture that gives each test a
// private X server and a connection of its own for the hands.
#pragma once
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace demogui {

struct Point {
  int x = 0, y = 0;
};

// L T R B, as the demo tells rectangles (right and bottom outside).
struct Rect {
  int l = 0, t = 0, r = 0, b = 0;
  int Width() const { return r - l; }
  int Height() const { return b - t; }
  bool Empty() const { return r <= l || b <= t; }
  bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
  bool Intersects(const Rect& o) const { return !Empty() && !o.Empty() && l < o.r && o.l < r && t < o.b && o.t < b; }
  bool Inside(const Rect& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
  bool operator==(const Rect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

inline std::string Show(const Rect& r) {
  return std::to_string(r.l) + "," + std::to_string(r.t) + "," + std::to_string(r.r) + "," + std::to_string(r.b);
}

// A line's words. Names may hold spaces: each kind of line says where its
// name stands among the numbers.
inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Words `from` to `to` (not included), joined by single spaces.
inline std::string Join(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < words.size(); ++i) s += (s.empty() ? "" : " ") + words[i];
  return s;
}

// The name before the last `tail` words.
inline std::string NameOf(const std::vector<std::string>& words, size_t tail) {
  return words.size() > tail ? Join(words, 0, words.size() - tail) : std::string();
}

// Each pane's line when the demo closes, by name: "STATE SIDE L T R B
// [TAB]". A pane pinned away lies behind its strip wherever its last slide
// in ended: only its side and size count ("autohide SIDE W x H").
inline std::map<std::string, std::string> ReadLayout(nv::test::ChildProcess& demo) {
  std::map<std::string, std::string> layout;
  for (std::string line = demo.Line(); line.find('<') == std::string::npos; line = demo.Line()) {
    size_t at = std::string::npos;
    for (const char* state : {" docked ", " tabbed ", " floating ", " autohide ", " hidden "})
      if ((at = line.find(state)) != std::string::npos) break;
    // The navigation bars' pages come after the panes.
    if (at == std::string::npos) break;
    std::string entry = line.substr(at + 1);
    if (entry.rfind("autohide ", 0) == 0) {
      const std::vector<std::string> w = Words(entry);
      if (w.size() >= 6)
        entry = w[0] + " " + w[1] + " " + std::to_string(std::stoi(w[4]) - std::stoi(w[2])) + " x " +
                std::to_string(std::stoi(w[5]) - std::stoi(w[3]));
    }
    layout[line.substr(0, at)] = entry;
  }
  // The demo always has panes: none told means it went or stalled first.
  if (layout.empty()) ADD_FAILURE() << "the demo told no layout: " << demo.Ending();
  return layout;
}

// Every line of the demo up to its next "ready" (not included); false, with
// the failure named, when its output ended or stalled first.
inline bool ReadUntilReady(nv::test::ChildProcess& demo, std::vector<std::string>& lines) {
  for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
    if (line.find('<') != std::string::npos) {
      ADD_FAILURE() << "the demo told no \"ready\": " << demo.Ending();
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Each test drives the demo on a private X server of its own, through a
// connection the fixture opens and closes.
class DemoOnX : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef NV_HAVE_XTEST
    GTEST_SKIP() << "the mouse and keys need the XTEST extension's library (libxtst-dev)";
#else
    server = std::make_unique<nv::test::PrivateXServer>(1280, 1024);
    if (!server->Ok()) GTEST_SKIP() << server->Why();
    dpy = XOpenDisplay(server->Display().c_str());
    ASSERT_TRUE(dpy);
    XSetErrorHandler(IgnoreXErrors);
    env = {"DISPLAY=" + server->Display(), "NORVALE_DISPLAY=x11"};
#endif
  }
  void TearDown() override {
#ifdef NV_HAVE_XTEST
    nv::test::XInputTarget() = 0;
#endif
    if (dpy != nullptr) XCloseDisplay(dpy);
    dpy = nullptr;
    wm.reset();
  }
  // A window manager on the test's server, as on a person's desktop: it
  // frames the windows, places them and closes them. False (the reason
  // given) when there is none to run or it did not start.
  bool StartWindowManager(std::string& why) {
    const std::string program = nv::test::PrivateXServer::FindProgram("openbox");
    if (program.empty()) {
      why = "openbox is not installed (Debian package openbox)";
      return false;
    }
    wm = std::make_unique<nv::test::ChildProcess>(program.c_str(), std::vector<std::string>{"--sm-disable"},
                                                  std::vector<std::string>{"DISPLAY=" + server->Display()});
    // It has started once it names itself on the root window.
    if (nv::test::XWaitForWindowManager(dpy)) return true;
    why = "the window manager did not start";
    return false;
  }
#ifdef NV_HAVE_XTEST
  // The demo's frame shows: every input from now on is handled by the demo
  // before the next is given.
  bool Target() {
    const ::Window w = nv::test::XTopLevelNamed(dpy, "Docking demo", true);
    nv::test::XInputTarget() = w;
    return w != 0;
  }
  // Two presses at one point, as a hand double-clicks: given at once, so
  // the demo sees them close together however late it reads them.
  void DoubleClick(Point at) {
    nv::test::XPointerTo(dpy, at.x, at.y);
    for (int i = 0; i < 2; ++i) {
      XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
      XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XSync(dpy, False);
    ASSERT_TRUE(nv::test::XInputHandled(dpy, nv::test::XInputTarget()));
  }
#endif

  std::unique_ptr<nv::test::PrivateXServer> server;
  Display* dpy = nullptr;
  std::vector<std::string> env;
  std::unique_ptr<nv::test::ChildProcess> wm;
};

}  // namespace demogui
