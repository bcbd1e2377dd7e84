// Saved toolbar state across runs on a private X server: in the demo
// program an Alt-drag moves Save from the first toolbar to the second and
// the port chooser's list chooses COM2; Ctrl+Q quits, and the next run on
// the same registry shows Save on the second toolbar and COM2 chosen.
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

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSave = 101, kCut = 200, kPorts = 32900;

// What the demo tells: each bar's buttons in order with their centres, the
// port chooser's drop-down arrow, its open list's items and its selection.
struct Places {
  std::map<std::string, std::vector<std::pair<unsigned, std::pair<int, int>>>> bars;
  std::pair<int, int> arrow{-1, -1};
  std::map<int, std::pair<int, int>> items;
  std::string combo;
  std::vector<unsigned> Ids(const std::string& bar) const {
    std::vector<unsigned> out;
    if (auto it = bars.find(bar); it != bars.end())
      for (const auto& button : it->second) out.push_back(button.first);
    return out;
  }
  std::pair<int, int> At(const std::string& bar, unsigned id) const {
    if (auto it = bars.find(bar); it != bars.end())
      for (const auto& button : it->second)
        if (button.first == id) return button.second;
    return {-1, -1};
  }
};

Places Read(nv::test::ChildProcess& demo) {
  Places p;
  for (std::string line = demo.Line(); line != "ready" && line.find('<') == std::string::npos; line = demo.Line()) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "button") {
      std::string bar;
      unsigned id = 0;
      int x = 0, y = 0;
      in >> bar >> id >> x >> y;
      p.bars[bar].push_back({id, {x, y}});
    } else if (kind == "arrow") {
      in >> p.arrow.first >> p.arrow.second;
    } else if (kind == "item") {
      int n = 0, x = 0, y = 0;
      in >> n >> x >> y;
      p.items[n] = {x, y};
    } else if (kind == "combo") {
      p.combo = line.substr(6);
    }
  }
  return p;
}

#ifdef NV_HAVE_XTEST
void Key(Display* dpy, KeySym sym, KeySym modifier = 0) { nv::test::XKey(dpy, sym, modifier); }

void MoveTo(Display* dpy, std::pair<int, int> p) { nv::test::XPointerTo(dpy, p.first, p.second); }

void Button(Display* dpy, bool down) { nv::test::XLeftButton(dpy, down); }

Places Ask(Display* dpy, nv::test::ChildProcess& demo) {
  Key(dpy, XK_e, XK_Control_L);
  return Read(demo);
}
#endif

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

TEST(ToolbarStateGui, AnAltDragAndAChoiceComeBackAtTheNextRun) {
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "dragging needs the XTEST extension's library (libxtst-dev)";
#else
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
  nv::test::TempDir state("toolbarstate-gui");
  ASSERT_TRUE(state.Ok());
  const std::vector<std::string> env{"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11",
                                     "NORVALE_REGISTRY=" + (state.path() / "registry.db").string()};
  {
    nv::test::ChildProcess demo(UIKIT_TOOLBARSTATE_DEMO, {}, env);
    Places start = Read(demo);
    ASSERT_EQ(start.Ids("a"), (std::vector<unsigned>{100, 101, 102}));
    ASSERT_EQ(start.Ids("b"), (std::vector<unsigned>{200, 201, kPorts}));
    EXPECT_EQ(start.combo, "0 COM1");
    const ::Window xwin = nv::test::XTopLevelNamed(dpy, "Toolbar state demo", true);
    ASSERT_TRUE(xwin);
    // Each input below is handled by the demo before the next is given.
    nv::test::XInputTarget() = xwin;

    // Alt held: Save is dragged onto the right half of Cut.
    const auto from = start.At("a", kSave);
    auto to = start.At("b", kCut);
    to.first += 6;
    MoveTo(dpy, from);
    nv::test::XKeyState(dpy, XK_Alt_L, true);
    Button(dpy, true);
    nv::test::XMoveInSteps(dpy, from.first, from.second, to.first, to.second, 8);
    Button(dpy, false);
    nv::test::XKeyState(dpy, XK_Alt_L, false);
    const Places dragged = Ask(dpy, demo);
    EXPECT_EQ(dragged.Ids("a"), (std::vector<unsigned>{100, 102}));
    EXPECT_EQ(dragged.Ids("b"), (std::vector<unsigned>{200, kSave, 201, kPorts}));

    // The port chooser: its list opens under the painted field and COM2 is chosen.
    ASSERT_GE(dragged.arrow.first, 0);
    MoveTo(dpy, dragged.arrow);
    Button(dpy, true);
    Button(dpy, false);
    const Places open = Ask(dpy, demo);
    ASSERT_EQ(open.items.count(1), 1u) << "the list is open";
    MoveTo(dpy, open.items.at(1));
    Button(dpy, true);
    Button(dpy, false);
    EXPECT_EQ(Ask(dpy, demo).combo, "1 COM2");

    Key(dpy, XK_q, XK_Control_L);
    EXPECT_EQ(demo.Wait(), 0);
    nv::test::XInputTarget() = 0;
  }
  // The next run on the same registry.
  nv::test::ChildProcess again(UIKIT_TOOLBARSTATE_DEMO, {"--quit"}, env);
  const Places back = Read(again);
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(back.Ids("a"), (std::vector<unsigned>{100, 102}));
  EXPECT_EQ(back.Ids("b"), (std::vector<unsigned>{200, kSave, 201, kPorts}));
  EXPECT_EQ(back.combo, "1 COM2");
  XCloseDisplay(dpy);
#endif
}

}  // namespace
