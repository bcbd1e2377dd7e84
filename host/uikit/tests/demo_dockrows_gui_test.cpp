// The docking demo's dock rows on a private X server, worked with the mouse:
// after the start, a pane pinned away, slid out and pinned back, the toolbar
// and a pane floated and docked again by double clicks, in each drag mode,
// the menu bar is where it belongs and shows, no docked bar lies over
// another, and every pixel of the dock bars that no bar covers shows the
// dock bar's own background (the screen is read back and compared). A
// toolbar moved out to float, a fixed bar docked on another side and one
// floated come back where they were at the next start.
#include "dockdemogui.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using demogui::Join;
using demogui::Point;
using demogui::Rect;
using demogui::Show;
using demogui::Words;

// Where a bar is, as two starts must agree on it: a docked bar's whole
// line, a floating frame's place (its size follows the bar's layout).
std::string Where(const struct Bar& bar);

// One "bar ..." line of the demo: a menu bar, toolbar or fixed bar.
struct Bar {
  std::string line;  // as told, for comparing two starts
  std::string state, side;
  int row = -1;
  bool shown = false;
  Point grip;
  Rect rect;
};

std::string Where(const Bar& bar) {
  if (bar.state == "floating") return "floating at " + std::to_string(bar.rect.l) + "," + std::to_string(bar.rect.t);
  return bar.line;
}

// One telling of the demo: what it says is where, up to its "ready".
struct Places {
  Rect frame;
  std::map<std::string, Rect> dockbar;                       // side -> rectangle
  std::map<std::string, std::vector<unsigned long>> background;  // side -> colour per column
  std::map<std::string, Bar> bars;
  std::map<std::string, Point> menu, pin, caption;
  std::map<std::string, std::string> autohide;  // pane -> shown|hidden
  std::map<std::string, Point> autohideAt;
};

void Parse(const std::string& line, Places& p) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return;
  const std::string& kind = w[0];
  auto num = [&](size_t i) { return std::stoi(w[i]); };
  if (kind == "frame" && w.size() == 5) {
    p.frame = Rect{num(1), num(2), num(3), num(4)};
  } else if (kind == "dockbar" && w.size() == 6) {
    p.dockbar[w[1]] = Rect{num(2), num(3), num(4), num(5)};
  } else if (kind == "dockbackground" && w.size() >= 2) {
    std::vector<unsigned long>& colours = p.background[w[1]];
    for (size_t i = 2; i + 2 < w.size(); i += 3) {
      const int x0 = num(i), x1 = num(i + 1);
      const unsigned long c = std::stoul(w[i + 2], nullptr, 16);
      if (static_cast<int>(colours.size()) < x1) colours.resize(static_cast<size_t>(x1));
      for (int x = x0; x < x1; ++x) colours[static_cast<size_t>(x)] = c;
    }
  } else if (kind == "bar" && w.size() >= 12) {
    Bar bar;
    bar.line = line;
    bar.state = w[1];
    bar.side = w[2];
    bar.row = num(3);
    bar.shown = w[4] == "shown";
    bar.grip = Point{num(5), num(6)};
    bar.rect = Rect{num(7), num(8), num(9), num(10)};
    p.bars[Join(w, 11, w.size())] = bar;
  } else if ((kind == "menu" || kind == "pin") && w.size() >= 4) {
    (kind == "menu" ? p.menu : p.pin)[Join(w, 1, w.size() - 2)] = Point{num(w.size() - 2), num(w.size() - 1)};
  } else if (kind == "pane" && w.size() >= 8) {
    p.caption[Join(w, 1, w.size() - 6)] = Point{num(w.size() - 6), num(w.size() - 5)};
  } else if (kind == "autohide" && w.size() >= 5) {
    const std::string name = Join(w, 1, w.size() - 3);
    p.autohide[name] = w[w.size() - 3];
    p.autohideAt[name] = Point{num(w.size() - 2), num(w.size() - 1)};
  }
}

// The screen as the server shows it, over a rectangle.
class Screen {
 public:
  Screen(Display* dpy, const Rect& r) : rect_(r) {
    if (r.Empty()) return;
    image_ = XGetImage(dpy, DefaultRootWindow(dpy), r.l, r.t, static_cast<unsigned>(r.r - r.l),
                       static_cast<unsigned>(r.b - r.t), AllPlanes, ZPixmap);
  }
  ~Screen() {
    if (image_ != nullptr) XDestroyImage(image_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool Ok() const { return image_ != nullptr; }
  unsigned long At(int x, int y) const { return XGetPixel(image_, x - rect_.l, y - rect_.t) & 0xFFFFFF; }

 private:
  Rect rect_;
  XImage* image_ = nullptr;
};

// The windows the server shows above the demo's frame (floating frames):
// what lies under them cannot be seen and is not looked at.
std::vector<Rect> WindowsAbove(Display* dpy, ::Window frame) {
  std::vector<Rect> above;
  ::Window root = DefaultRootWindow(dpy), parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return above;
  bool seen = false;
  for (unsigned i = 0; i < n; ++i) {
    if (kids[i] == frame) {
      seen = true;
      continue;
    }
    XWindowAttributes a{};
    if (!seen || !XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable) continue;
    above.push_back(Rect{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width});
  }
  if (kids) XFree(kids);
  return above;
}

// What must hold of the dock bars whenever the demo is at rest: the menu
// bar docked in the top dock bar's first row and seen there with its
// texts; every docked bar inside its dock bar, seen, over no other; and
// every pixel of a dock bar outside its bars in the dock bar's background.
void ExpectDockRowsWhole(Display* dpy, const Places& p, const std::string& when) {
  SCOPED_TRACE(when);
  const std::vector<Rect> above = WindowsAbove(dpy, nv::test::XTopLevelNamed(dpy, "Docking demo", true));
  auto hidden = [&](int x, int y) {
    return std::any_of(above.begin(), above.end(), [&](const Rect& r) { return r.Contains(x, y); });
  };
  ASSERT_EQ(p.bars.count("Menu Bar"), 1u) << "the demo told no menu bar";
  const Bar& menu = p.bars.at("Menu Bar");
  EXPECT_EQ(menu.state, "docked");
  EXPECT_EQ(menu.side, "top");
  EXPECT_EQ(menu.row, 0);
  EXPECT_TRUE(menu.shown) << "another window lies over the menu bar";
  std::vector<std::pair<std::string, const Bar*>> docked;
  for (const auto& [name, bar] : p.bars) {
    if (bar.state != "docked") continue;
    docked.emplace_back(name, &bar);
    ASSERT_EQ(p.dockbar.count(bar.side), 1u) << name;
    EXPECT_TRUE(bar.rect.Inside(p.dockbar.at(bar.side))) << name << " " << Show(bar.rect) << " outside its dock bar "
                                                          << Show(p.dockbar.at(bar.side));
    EXPECT_TRUE(bar.shown) << name << " is covered";
  }
  for (size_t i = 0; i < docked.size(); ++i)
    for (size_t j = i + 1; j < docked.size(); ++j)
      EXPECT_FALSE(docked[i].second->rect.Intersects(docked[j].second->rect))
          << docked[i].first << " " << Show(docked[i].second->rect) << " overlaps " << docked[j].first << " "
          << Show(docked[j].second->rect);

  for (const auto& [side, area] : p.dockbar) {
    if (area.Empty()) continue;
    ASSERT_EQ(p.background.count(side), 1u) << side;
    const std::vector<unsigned long>& colours = p.background.at(side);
    ASSERT_EQ(static_cast<int>(colours.size()), area.r - area.l) << side;
    Screen screen(dpy, area);
    ASSERT_TRUE(screen.Ok());
    int wrong = 0;
    std::string first;
    for (int y = area.t; y < area.b; ++y)
      for (int x = area.l; x < area.r; ++x) {
        bool covered = hidden(x, y);
        for (const auto& [name, bar] : docked) covered = covered || bar->rect.Contains(x, y);
        if (covered) continue;
        const unsigned long want = colours[static_cast<size_t>(x - area.l)];
        if (screen.At(x, y) == want) continue;
        if (wrong++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d) shows %06lx, not %06lx", x, y, screen.At(x, y), want);
          first = text;
        }
      }
    EXPECT_EQ(wrong, 0) << "pixels of the " << side << " dock bar that neither a bar nor its background painted; first "
                        << first;
  }

  // The menu's titles are drawn where the menu bar says they are.
  const Rect& bar = menu.rect;
  Screen screen(dpy, bar);
  ASSERT_TRUE(screen.Ok());
  EXPECT_FALSE(p.menu.empty());
  for (const auto& [title, at] : p.menu) {
    EXPECT_TRUE(bar.Contains(at.x, at.y)) << title;
    if (hidden(at.x, at.y)) continue;
    bool text = false;
    for (int y = std::max(bar.t, at.y - 6); y < std::min(bar.b, at.y + 6); ++y)
      for (int x = std::max(bar.l, at.x - 12); x < std::min(bar.r, at.x + 12); ++x) {
        const unsigned long c = screen.At(x, y);
        text = text || (((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60);
      }
    EXPECT_TRUE(text) << "no text on the screen where the menu bar's " << title << " is";
  }
}

class DockRowsGui : public demogui::DemoOnX {
 protected:
#ifdef NV_HAVE_XTEST
  // Starts the demo and waits for its first telling; every input from now on
  // waits until the demo has handled it.
  Places Start(std::unique_ptr<nv::test::ChildProcess>& demo, const std::vector<std::string>& args) {
    demo = std::make_unique<nv::test::ChildProcess>(UIKIT_DOCK_DEMO, args, env);
    Places p;
    for (std::string line = demo->Line(); line != "ready"; line = demo->Line()) {
      if (line.find('<') != std::string::npos) {
        ADD_FAILURE() << "the demo did not start: " << line;
        return p;
      }
      Parse(line, p);
    }
    EXPECT_TRUE(Target());
    EXPECT_TRUE(nv::test::XInputHandled(dpy, nv::test::XInputTarget()));
    view_ = Point{(p.frame.l + p.frame.r) / 2, (p.frame.t + p.frame.b) / 2};
    return p;
  }

  // Where things are once the demo has handled what it was given. The hand
  // clicks the middle of the frame's view, where nothing reacts to it, and
  // the demo tells its places as the button comes up. (What it told after
  // an earlier button came up may be older than what that button did: a
  // frame that docks at the second press of a double click tells nothing
  // more. And keys would be lost while no window of the demo is active.)
  Places Tell(nv::test::ChildProcess& demo) {
    nv::test::XClick(dpy, view_.x, view_.y);
    EXPECT_TRUE(nv::test::XInputHandled(dpy, nv::test::XInputTarget()));
    Places latest, current;
    bool told = false;
    for (std::string line = demo.Line(0); line.find('<') == std::string::npos; line = demo.Line(0)) {
      if (line == "ready") {
        latest = current;
        current = Places{};
        told = true;
      } else {
        Parse(line, current);
      }
    }
    EXPECT_TRUE(told) << "the demo told nothing when the button came up";
    return latest;
  }

  // The same without moving the hand: asked with Ctrl+E (the demo's frame
  // has the keys).
  Places TellHere(nv::test::ChildProcess& demo) {
    EXPECT_TRUE(nv::test::XInputHandled(dpy, nv::test::XInputTarget()));
    for (std::string line = demo.Line(0); line.find('<') == std::string::npos; line = demo.Line(0)) {
    }
    nv::test::XKey(dpy, XK_e, XK_Control_L);
    Places p;
    for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
      if (line.find('<') != std::string::npos) {
        ADD_FAILURE() << "the demo did not tell its places: " << line;
        break;
      }
      Parse(line, p);
    }
    return p;
  }

  // Presses at `from`, moves there in steps and holds with the small moves
  // of a resting hand until `done` (at most `limitMs`), then lets go.
  // False when `done` never held.
  bool Drag(Point from, Point to, const std::function<bool()>& done, int limitMs = 30000) {
    nv::test::XPointerTo(dpy, from.x, from.y);
    nv::test::XLeftButton(dpy, true);
    nv::test::XMoveInSteps(dpy, from.x, from.y, to.x, to.y, 12);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool seen = !done;
    for (int i = 0; !seen && std::chrono::steady_clock::now() < end; ++i) {
      seen = done();
      if (!seen) nv::test::XPointerTo(dpy, to.x + (i & 1), to.y);
    }
    nv::test::XPointerTo(dpy, to.x, to.y);
    nv::test::XLeftButton(dpy, false);
    return seen;
  }
#endif

  Point view_;  // the middle of the demo's view: a click there changes nothing
};

TEST_F(DockRowsGui, DockRowsStayWholeThroughPinUnpinFloatAndDock) {
#ifdef NV_HAVE_XTEST
  for (const char* mode : {"immediate", "outline", "smart"}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<nv::test::ChildProcess> demo;
    Places p = Start(demo, {"--reset", "--mode", mode, "--events"});
    ASSERT_FALSE(p.frame.Empty());
    p = Tell(*demo);
    ExpectDockRowsWhole(dpy, p, "at the start");
    ASSERT_EQ(p.bars.count("Standard"), 1u);
    EXPECT_EQ(p.bars["Standard"].side, "top");
    EXPECT_EQ(p.bars["Standard"].row, 1);

    // Project pinned away: its button goes on the left strip.
    ASSERT_EQ(p.pin.count("Project"), 1u);
    nv::test::XClick(dpy, p.pin["Project"].x, p.pin["Project"].y);
    p = Tell(*demo);
    ASSERT_EQ(p.autohide.count("Project"), 1u);
    ExpectDockRowsWhole(dpy, p, "after a pane was pinned away");

    // Resting on its button slides it out; its pin, clicked, docks it again.
    const Point button = p.autohideAt["Project"];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; p.autohide["Project"] != "shown" && std::chrono::steady_clock::now() < end; ++i) {
      nv::test::XPointerTo(dpy, button.x + (i & 1), button.y);
      p = TellHere(*demo);
    }
    ASSERT_EQ(p.autohide["Project"], "shown") << "the pane did not slide out";
    ExpectDockRowsWhole(dpy, p, "with the pane slid out");
    ASSERT_EQ(p.pin.count("Project"), 1u);
    nv::test::XClick(dpy, p.pin["Project"].x, p.pin["Project"].y);
    p = Tell(*demo);
    EXPECT_EQ(p.autohide.count("Project"), 0u);
    ExpectDockRowsWhole(dpy, p, "after the pane was pinned back");

    // The toolbar floats by a double click on its gripper, and goes back to
    // the top by a double click on its floating frame's caption.
    DoubleClick(p.bars["Standard"].grip);
    p = Tell(*demo);
    ASSERT_EQ(p.bars["Standard"].state, "floating");
    ExpectDockRowsWhole(dpy, p, "with the toolbar floating");
    DoubleClick(p.bars["Standard"].grip);
    p = Tell(*demo);
    EXPECT_EQ(p.bars["Standard"].state, "docked");
    EXPECT_EQ(p.bars["Standard"].side, "top");
    ExpectDockRowsWhole(dpy, p, "with the toolbar docked again");

    // A pane floats and docks again the same way.
    ASSERT_EQ(p.caption.count("Watch"), 1u);
    DoubleClick(p.caption["Watch"]);
    p = Tell(*demo);
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Watch", true)) << "the pane did not float";
    ExpectDockRowsWhole(dpy, p, "with a pane floating");
    DoubleClick(p.caption["Watch"]);
    p = Tell(*demo);
    EXPECT_FALSE(nv::test::XTopLevelNamed(dpy, "Watch", true)) << "the pane did not dock";
    ExpectDockRowsWhole(dpy, p, "with the pane docked again");

    nv::test::XKey(dpy, XK_q, XK_Control_L);
    demo->Wait();
    nv::test::XInputTarget() = 0;
  }
#endif
}

TEST_F(DockRowsGui, ToolbarsAndFixedBarsComeBackDockedAndFloating) {
#ifdef NV_HAVE_XTEST
  std::map<std::string, std::string> before;
  {
    std::unique_ptr<nv::test::ChildProcess> demo;
    Places p = Start(demo, {"--reset", "--mode", "immediate", "--events"});
    ASSERT_FALSE(p.frame.Empty());
    ASSERT_EQ(p.bars.count("Standard"), 1u);
    ASSERT_EQ(p.bars.count("Debug"), 1u);
    ASSERT_EQ(p.bars.count("Build"), 1u);

    // The toolbar floats, and its frame is taken to the middle of the
    // frame with Ctrl held (it docks nowhere on the way).
    DoubleClick(p.bars["Standard"].grip);
    p = Tell(*demo);
    ASSERT_EQ(p.bars["Standard"].state, "floating");
    const Point floatAt{p.frame.l + 500, p.frame.t + 300};
    nv::test::XKeyState(dpy, XK_Control_L, true);
    Drag(p.bars["Standard"].grip, floatAt, nullptr);
    nv::test::XKeyState(dpy, XK_Control_L, false);
    p = Tell(*demo);
    ASSERT_EQ(p.bars["Standard"].state, "floating");
    EXPECT_TRUE(p.bars["Standard"].rect.Contains(floatAt.x, floatAt.y)) << Show(p.bars["Standard"].rect);

    // Build, dragged out of its row onto the frame's left edge, docks there.
    ASSERT_EQ(p.dockbar.count("left"), 1u);
    const Point edge{p.dockbar["left"].r + 2, (p.frame.t + p.frame.b) / 2};
    // It docks while held, once it has rested over the edge: the demo tells
    // (F9, which leaves the drag going on).
    const bool docked = Drag(p.bars["Build"].grip, edge, [&] {
      nv::test::XKey(dpy, XK_F9);
      Places held;
      std::vector<std::string> lines;
      if (demogui::ReadUntilReady(*demo, lines))
        for (const std::string& line : lines) Parse(line, held);
      return held.bars["Build"].state == "docked" && held.bars["Build"].side == "left";
    });
    EXPECT_TRUE(docked) << "Build never docked while held";
    p = Tell(*demo);
    ASSERT_EQ(p.bars["Build"].state, "docked");
    EXPECT_EQ(p.bars["Build"].side, "left");

    // Debug floats by a double click.
    DoubleClick(p.bars["Debug"].grip);
    p = Tell(*demo);
    ASSERT_EQ(p.bars["Debug"].state, "floating");
    p = Tell(*demo);
    ExpectDockRowsWhole(dpy, p, "before the restart");
    for (const auto& [name, bar] : p.bars) before[name] = Where(bar);

    // The frame has the focus (the last telling's click) for Ctrl+Q.
    nv::test::XKey(dpy, XK_q, XK_Control_L);
    demo->Wait();
    nv::test::XInputTarget() = 0;
  }
  ASSERT_EQ(before.size(), 4u);

  // The next start puts every bar back: into the same rows at the same
  // places, and its floating frames at the same places.
  std::unique_ptr<nv::test::ChildProcess> again;
  Places p = Start(again, {"--mode", "immediate", "--events"});
  p = Tell(*again);
  std::map<std::string, std::string> after;
  for (const auto& [name, bar] : p.bars) after[name] = Where(bar);
  EXPECT_EQ(after, before);
  ExpectDockRowsWhole(dpy, p, "after the restart");
  nv::test::XKey(dpy, XK_q, XK_Control_L);
  again->Wait();
#endif
}

// While another program has the keyboard the floating toolbars are hidden,
// and they come back with the keyboard; floating panes stay shown all along.
TEST_F(DockRowsGui, FloatingToolbarsHideWhileAnotherProgramHasTheKeyboard) {
#ifdef NV_HAVE_XTEST
  std::unique_ptr<nv::test::ChildProcess> demo;
  Places p = Start(demo, {"--reset", "--mode", "immediate", "--events"});
  ASSERT_FALSE(p.frame.Empty());
  DoubleClick(p.bars["Standard"].grip);
  p = Tell(*demo);
  ASSERT_EQ(p.bars["Standard"].state, "floating");
  ASSERT_EQ(p.caption.count("Watch"), 1u);
  DoubleClick(p.caption["Watch"]);
  p = Tell(*demo);
  ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Watch", true)) << "the pane did not float";
  const ::Window toolbar = nv::test::XTopLevelNamed(dpy, "Standard", true);
  ASSERT_TRUE(toolbar) << "the floating toolbar is not shown";
  const ::Window frame = nv::test::XInputTarget();

  // Another program's window takes the keyboard.
  XSetWindowAttributes at{};
  at.override_redirect = True;
  const ::Window other = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &at);
  XMapWindow(dpy, other);
  XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
  XSync(dpy, False);
  ASSERT_TRUE(nv::test::XInputHandled(dpy, frame));
  EXPECT_FALSE(nv::test::XTopLevelNamed(dpy, "Standard", true)) << "the floating toolbar still shows";
  EXPECT_TRUE(nv::test::XTopLevelNamed(dpy, "Watch", true)) << "the floating pane was hidden";

  // The keyboard comes back to the demo's frame.
  XSetInputFocus(dpy, frame, RevertToParent, CurrentTime);
  XSync(dpy, False);
  ASSERT_TRUE(nv::test::XInputHandled(dpy, frame));
  EXPECT_TRUE(nv::test::XTopLevelNamed(dpy, "Standard", true)) << "the floating toolbar did not come back";
  EXPECT_TRUE(nv::test::XTopLevelNamed(dpy, "Watch", true));
  XDestroyWindow(dpy, other);
  XSync(dpy, False);

  p = Tell(*demo);
  EXPECT_EQ(p.bars["Standard"].state, "floating");
  nv::test::XKey(dpy, XK_q, XK_Control_L);
  demo->Wait();
  nv::test::XInputTarget() = 0;
#endif
}

}  // namespace
