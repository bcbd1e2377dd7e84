// The docking demo on a private X server, worked with the mouse and the
// keyboard as a user works it, in each drag mode (outline, immediate,
// smart): a pane dragged by its caption to the other side, another onto a
// pane's edge (splitting that side), one dropped in the free middle
// (floating), one pinned away and slid out by resting on its button, Ctrl+Q;
// the next start puts every pane back there. A pane torn off floats at its
// own size under the cursor, its frame stays where it is dropped and docks
// at a frame edge; the toolbar and a fixed bar float and dock on another
// side. The frame's image is saved for review. View > Customize... opens the
// customization sheet, from which a command is dragged onto the toolbar;
// once the sheet is closed the new button runs its command, and the next
// start still has it. Every step waits for the demo to have handled the
// input and reads what the demo tells of its state.
#include "dockdemogui.h"

#include <sys/stat.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using demogui::NameOf;
using demogui::Point;
using demogui::ReadLayout;
using demogui::Words;

// What the demo tells of its panes and bars, up to "ready".
struct Scene {
  int frame[4] = {}, area[4] = {}, client[4] = {};
  std::map<std::string, Point> caption, pin, button, tab;
  std::map<std::string, std::vector<int>> rect;
  std::map<std::string, std::string> strip;  // a pinned-away pane: shown or hidden
  std::map<std::string, bool> active;        // a tab: the active one
  struct Bar {
    std::string state, side;
    Point grab;
    std::vector<int> rect;
  };
  std::map<std::string, Bar> bar;
  // A point in the free middle, clear of every edge and marker.
  Point Free() const { return Point{client[0] + 40, client[1] + 40}; }
  int MidY() const { return (frame[1] + frame[3]) / 2; }
  // Where a hand drops a pane to dock it at the frame's right or left edge:
  // on the edge, or with the smart markers on the marker at that edge (16
  // pixels inside the docking area, 31 wide, in the middle of its height).
  Point Edge(bool right, bool smart) const {
    const int y = (area[1] + area[3]) / 2;
    if (smart) return Point{right ? area[2] - 16 - 15 : area[0] + 16 + 15, y};
    return Point{right ? frame[2] - 3 : frame[0] + 3, y};
  }
};

Scene ReadScene(nv::test::ChildProcess& demo) {
  Scene s;
  std::vector<std::string> lines;
  demogui::ReadUntilReady(demo, lines);
  for (const std::string& line : lines) {
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string kind = words[0];
    words.erase(words.begin());
    auto number = [&](size_t fromEnd) { return std::stoi(words[words.size() - fromEnd]); };
    if (kind == "frame" || kind == "dockarea" || kind == "clientarea") {
      int* to = kind == "frame" ? s.frame : kind == "dockarea" ? s.area : s.client;
      for (int i = 0; i < 4 && i < static_cast<int>(words.size()); ++i) to[i] = std::stoi(words[i]);
    } else if (kind == "pane" && words.size() > 6) {
      s.caption[NameOf(words, 6)] = Point{number(6), number(5)};
      s.rect[NameOf(words, 6)] = {number(4), number(3), number(2), number(1)};
    } else if (kind == "pin" && words.size() > 2) {
      s.pin[NameOf(words, 2)] = Point{number(2), number(1)};
    } else if (kind == "autohide" && words.size() > 3) {
      s.button[NameOf(words, 3)] = Point{number(2), number(1)};
      s.strip[NameOf(words, 3)] = words[words.size() - 3];
    } else if (kind == "tab" && words.size() > 3) {
      s.tab[NameOf(words, 3)] = Point{number(3), number(2)};
      s.active[NameOf(words, 3)] = words.back() == "active";
    } else if (kind == "bar" && words.size() > 10) {
      // "bar STATE SIDE ROW SEEN X Y L T R B NAME", the name perhaps with spaces.
      s.bar[demogui::Join(words, 10, words.size())] =
          Scene::Bar{words[0], words[1], Point{std::stoi(words[4]), std::stoi(words[5])},
                     {std::stoi(words[6]), std::stoi(words[7]), std::stoi(words[8]), std::stoi(words[9])}};
    }
  }
  return s;
}

// The user's hands on the test's own connection. The demo's window is the
// input target: each move, button and key is handled by the demo before the
// next is given (see xinputtest.h).
class Hands {
 public:
  // How long a hand holds a bar still over its place at most, waiting for
  // the demo to dock it: a last guard for a demo that never does.
  static constexpr auto kHoldLimit = std::chrono::seconds(30);
  explicit Hands(Display* dpy) : dpy_(dpy) {}
#ifdef NV_HAVE_XTEST
  void Move(Point p) { nv::test::XPointerTo(dpy_, p.x, p.y); }
  void Button(bool down) { nv::test::XLeftButton(dpy_, down); }
  // Presses at `from` and moves in steps to `to`; the button stays down.
  void PressAndMove(Point from, Point to) {
    Move(from);
    Button(true);
    Move(Point{from.x + 3, from.y + 2});
    nv::test::XMoveInSteps(dpy_, from.x + 3, from.y + 2, to.x, to.y, 12);
  }
  // Small moves at the point, as a resting hand makes, until `done` (what
  // the demo shows once it has worked the drag through); false when it did
  // not come within the guard.
  bool HoldUntil(Point at, const std::function<bool()>& done) {
    const auto end = Clock::now() + kHoldLimit;
    for (int i = 0; !done(); ++i) {
      if (Clock::now() > end) return false;
      Move(Point{at.x + (i & 1), at.y});
    }
    Move(at);
    return true;
  }
  // A drag from `from` to `to`. A bar that docks while it is held (a pane in
  // the immediate mode, a toolbar in every mode) docks once it has rested
  // over its place: with `heldUntil` the hand rests there until that shows.
  bool Drag(Point from, Point to, const std::function<bool()>& heldUntil = nullptr) {
    PressAndMove(from, to);
    const bool seen = !heldUntil || HoldUntil(to, heldUntil);
    Button(false);
    return seen;
  }
  // The same by way of `via`, where the hand waits until `there` (the bar
  // floating clear of every edge) before it goes on: on the way it might
  // otherwise dock again where it came from.
  bool DragVia(Point from, Point via, const std::function<bool()>& there, Point to,
               const std::function<bool()>& heldUntil = nullptr) {
    PressAndMove(from, via);
    bool seen = HoldUntil(via, there);
    nv::test::XMoveInSteps(dpy_, via.x, via.y, to.x, to.y, 12);
    if (heldUntil) seen = HoldUntil(to, heldUntil) && seen;
    Button(false);
    return seen;
  }
  // The window named so floats: a shown top-level window with its name.
  std::function<bool()> Floats(const std::string& title) const {
    return [this, title] { return nv::test::XTopLevelNamed(dpy_, title.c_str(), true) != 0; };
  }
  // The pane named so has floated and docked again: while the button is
  // down the frame it floated in stays, hidden (it goes when the drag ends).
  std::function<bool()> Docks(const std::string& title) const {
    return [this, title] {
      return nv::test::XTopLevelNamed(dpy_, title.c_str()) != 0 &&
             nv::test::XTopLevelNamed(dpy_, title.c_str(), true) == 0;
    };
  }
  // The bar named so is docked at `side`, as the demo tells (F9, which
  // leaves the drag going on) while the button is held.
  std::function<bool()> BarDocked(nv::test::ChildProcess& demo, const std::string& name,
                                  const std::string& side) {
    return [this, &demo, name, side] {
      Key(XK_F9);
      const Scene s = ReadScene(demo);
      const auto bar = s.bar.find(name);
      return bar != s.bar.end() && bar->second.state == "docked" && bar->second.side == side;
    };
  }
  void Click(Point at) {
    Move(at);
    Button(true);
    Button(false);
  }
  void CtrlKey(KeySym sym) { nv::test::XKey(dpy_, sym, XK_Control_L); }
  void Key(KeySym sym) { nv::test::XKey(dpy_, sym); }
  // As a hand types it: Ctrl is down while the key is handled (for keys
  // that read the asynchronous key state).
  void HeldCtrlKey(KeySym sym) {
    nv::test::XKeyState(dpy_, XK_Control_L, true);
    nv::test::XKey(dpy_, sym);
    nv::test::XKeyState(dpy_, XK_Control_L, false);
  }
#endif

 private:
  Display* dpy_;
};

class DockDemoGui : public demogui::DemoOnX {};

// The drag cases, once in each drag mode.
class DockDemoDrag : public DockDemoGui, public ::testing::WithParamInterface<std::string> {
 protected:
  // In the immediate mode a floating pane docks while the button is down,
  // once it rested over its place; in the other modes at the drop.
  bool PanesDockWhileHeld() const { return GetParam() == "immediate"; }
  // A bar that is no pane drags in the immediate mode unless the outline
  // mode is chosen (the smart markers are for panes).
  bool BarsDockWhileHeld() const { return GetParam() != "outline"; }
};

TEST_P(DockDemoDrag, PanesDraggedAroundStayWhereTheyWereLeft) {
#ifdef NV_HAVE_XTEST
  ::mkdir(KIT_REVIEW_DIR, 0755);
  const std::string shot = std::string(KIT_REVIEW_DIR) + "/uikit-dock-demo-" + GetParam() + ".png";
  std::remove(shot.c_str());
  Hands hands(dpy);
  const bool held = PanesDockWhileHeld();

  std::map<std::string, std::string> first;
  {
    nv::test::ChildProcess demo(
        UIKIT_DOCK_DEMO, {"--reset", "--mode", GetParam(), "--events", "--print-layout", "--screenshot", shot}, env);
    Scene s = ReadScene(demo);
    ASSERT_TRUE(Target());
    const Point free = s.Free();
    const bool smart = GetParam() == "smart";
    // A pane that docks while it is held goes by way of the free middle, so
    // that it does not dock again where it came from on the way.
    auto dragPane = [&](const std::string& pane, Point to) {
      if (held)
        EXPECT_TRUE(hands.DragVia(s.caption[pane], free, hands.Floats(pane), to, hands.Docks(pane)))
            << pane << " never floated or docked again while held";
      else
        hands.Drag(s.caption[pane], to);
      s = ReadScene(demo);
    };
    // Output, docked at the bottom, goes to the right edge.
    dragPane("Output", s.Edge(true, smart));
    // Find goes onto the bottom edge of Project: the left side splits (with
    // the markers, onto the left edge's marker).
    const std::vector<int> project = s.rect["Project"];
    dragPane("Find", smart ? s.Edge(false, true) : Point{(project[0] + project[2]) / 2, project[3] - 5});
    // Watch is dropped in the free middle: it floats.
    hands.Drag(s.caption["Watch"], free);
    s = ReadScene(demo);
    EXPECT_TRUE(hands.Floats("Watch")());
    // Properties is pinned away: its button goes on the left strip.
    ASSERT_EQ(s.pin.count("Properties"), 1u);
    hands.Click(s.pin["Properties"]);
    s = ReadScene(demo);
    ASSERT_EQ(s.button.count("Properties"), 1u);
    // Resting on the button slides the pane out; the cursor on the pane
    // keeps it out. The demo tells (Ctrl+E) until it is out.
    const Point onButton = s.button["Properties"];
    const Point onPane{onButton.x + 60, onButton.y + 40};
    auto restUntil = [&](Point at, const std::function<bool()>& done) {
      const auto end = Clock::now() + Hands::kHoldLimit;
      for (int i = 0; Clock::now() < end; ++i) {
        hands.Move(Point{at.x + (i & 1), at.y});
        hands.CtrlKey(XK_e);
        s = ReadScene(demo);
        if (done()) return;
      }
    };
    restUntil(onButton, [&] {
      const std::vector<int>& r = s.rect["Properties"];
      return s.strip["Properties"] == "shown" && onPane.x >= r[0] && onPane.x < r[2] && onPane.y >= r[1] &&
             onPane.y < r[3];
    });
    EXPECT_EQ(s.strip["Properties"], "shown");
    hands.Move(onPane);
    hands.CtrlKey(XK_e);
    s = ReadScene(demo);
    EXPECT_EQ(s.strip["Properties"], "shown") << "the cursor on the pane keeps it out";
    // Once the cursor leaves, it slides back behind the strip.
    const Point away{(s.frame[0] + s.frame[2]) / 2, s.frame[1] + 8};
    restUntil(away, [&] { return s.strip["Properties"] == "hidden"; });
    EXPECT_EQ(s.strip["Properties"], "hidden");
    // Ctrl+Q reaches the frame once it has the focus back.
    hands.CtrlKey(XK_q);
    first = ReadLayout(demo);
    demo.Wait();
  }
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first["Output"].rfind("docked right ", 0), 0u) << first["Output"];
  EXPECT_EQ(first["Find"].rfind("docked left ", 0), 0u) << first["Find"];
  EXPECT_EQ(first["Watch"].rfind("floating ", 0), 0u) << first["Watch"];
  EXPECT_EQ(first["Project"].rfind("docked left ", 0), 0u) << first["Project"];
  EXPECT_EQ(first["Properties"].rfind("autohide left ", 0), 0u) << first["Properties"];
  FILE* png = std::fopen(shot.c_str(), "rb");
  EXPECT_NE(png, nullptr) << shot;
  if (png != nullptr) std::fclose(png);

  // The next start shows the same layout.
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--quit", "--print-layout"}, env);
  EXPECT_EQ(ReadLayout(again), first);
  again.Wait();
#endif
}

// A docked pane torn off floats at its own size under the cursor; its frame
// dragged by the caption stays where it is dropped, and dropped at a frame
// edge it docks there. The toolbar taken by its gripper and a fixed bar
// float the same way and dock again on another side.
TEST_P(DockDemoDrag, BarsFloatWhereTheyAreDroppedAndDockAtAnEdge) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  std::map<std::string, std::string> layout;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--mode", GetParam(), "--events", "--print-layout"},
                                env);
    Scene s = ReadScene(demo);
    ASSERT_TRUE(Target());
    const Point free = s.Free();

    // Output torn off: a frame of the pane's own size (made 400 x 150), the
    // cursor on it where it let go.
    EXPECT_TRUE(hands.Drag(s.caption["Output"], free, PanesDockWhileHeld() ? hands.Floats("Output") : nullptr))
        << "Output never floated while held";
    s = ReadScene(demo);
    ASSERT_TRUE(hands.Floats("Output")()) << "Output did not float";
    std::vector<int> r = s.rect["Output"];
    EXPECT_GT(r[2] - r[0], 300) << "a pane floats at its own width";
    EXPECT_GT(r[3] - r[1], 100) << "a pane floats at its own height";
    EXPECT_TRUE(free.x >= r[0] && free.x < r[2] && free.y >= r[1] - 30 && free.y < r[3])
        << "the frame is under the cursor: " << r[0] << " " << r[1] << " " << r[2] << " " << r[3];

    // Dragged by its caption, the frame stays where it was dropped.
    const Point take = s.caption["Output"];
    hands.Drag(take, Point{take.x + 60, take.y + 30});
    s = ReadScene(demo);
    ASSERT_TRUE(hands.Floats("Output")());
    EXPECT_EQ(s.rect["Output"], (std::vector<int>{r[0] + 60, r[1] + 30, r[2] + 60, r[3] + 30}));

    // Dropped at the frame's right edge, it docks there.
    EXPECT_TRUE(hands.Drag(s.caption["Output"], s.Edge(true, GetParam() == "smart"),
                           PanesDockWhileHeld() ? hands.Docks("Output") : nullptr))
        << "Output never docked while held";
    s = ReadScene(demo);
    EXPECT_FALSE(hands.Floats("Output")()) << "Output still floats";
    EXPECT_EQ(s.rect["Output"][2], s.frame[2]);

    // The toolbar, taken by its gripper, floats; its frame held over the
    // left edge docks it there. A toolbar always follows the mouse itself.
    ASSERT_EQ(s.bar.count("Standard"), 1u);
    ASSERT_EQ(s.bar["Standard"].side, "top");
    EXPECT_TRUE(hands.Drag(s.bar["Standard"].grab, free, hands.Floats("Standard"))) << "the toolbar never floated";
    s = ReadScene(demo);
    EXPECT_EQ(s.bar["Standard"].state, "floating");
    EXPECT_TRUE(hands.Drag(s.bar["Standard"].grab, Point{s.frame[0] + 2, s.MidY()},
                           hands.BarDocked(demo, "Standard", "left")))
        << "the toolbar never docked while held";
    s = ReadScene(demo);
    EXPECT_EQ(s.bar["Standard"].state, "docked");
    EXPECT_EQ(s.bar["Standard"].side, "left");

    // A fixed bar the same, in the drag mode chosen.
    ASSERT_EQ(s.bar.count("Build"), 1u);
    ASSERT_EQ(s.bar["Build"].side, "top");
    EXPECT_TRUE(hands.Drag(s.bar["Build"].grab, free, BarsDockWhileHeld() ? hands.Floats("Build") : nullptr))
        << "Build never floated while held";
    s = ReadScene(demo);
    EXPECT_EQ(s.bar["Build"].state, "floating");
    EXPECT_TRUE(hands.Drag(s.bar["Build"].grab, Point{s.frame[0] + 2, s.MidY() + 80},
                           BarsDockWhileHeld() ? hands.BarDocked(demo, "Build", "left") : nullptr))
        << "Build never docked while held";
    s = ReadScene(demo);
    EXPECT_EQ(s.bar["Build"].state, "docked");
    EXPECT_EQ(s.bar["Build"].side, "left");

    hands.CtrlKey(XK_q);
    layout = ReadLayout(demo);
    demo.Wait();
  }
  EXPECT_EQ(layout["Output"].rfind("docked right ", 0), 0u) << layout["Output"];
#endif
}

// One pane dragged onto another's caption: the two become tabs of one bar;
// Ctrl+PgDn moves to the other tab; a tab dragged out of the strip floats,
// and dragged by its own caption back onto the bar it is a tab again; the
// next start shows the same tabs.
TEST_P(DockDemoDrag, APaneDroppedOnACaptionBecomesATab) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  const bool held = PanesDockWhileHeld();
  std::map<std::string, std::string> layout;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--mode", GetParam(), "--events", "--print-layout"},
                                env);
    Scene s = ReadScene(demo);
    ASSERT_TRUE(Target());
    // Find goes onto Project's caption.
    const Point onProject{s.caption["Project"].x + 40, s.caption["Project"].y};
    EXPECT_TRUE(hands.Drag(s.caption["Find"], onProject, held ? hands.Docks("Find") : nullptr))
        << "Find never docked while held";
    s = ReadScene(demo);
    ASSERT_EQ(s.tab.count("Find"), 1u);
    ASSERT_EQ(s.tab.count("Project"), 1u);
    EXPECT_TRUE(s.active["Find"]);
    // A click in the new tab's pane gives it the focus: Ctrl+PgDn goes
    // round to the other tab.
    const std::vector<int> findRect = s.rect["Find"];
    hands.Click(Point{(findRect[0] + findRect[2]) / 2, (findRect[1] + findRect[3]) / 2});
    s = ReadScene(demo);
    EXPECT_TRUE(s.active["Find"]);
    hands.HeldCtrlKey(XK_Next);
    hands.CtrlKey(XK_e);
    s = ReadScene(demo);
    EXPECT_TRUE(s.active["Project"]);
    EXPECT_FALSE(s.active["Find"]);
    // Find's tab dragged out into the free middle: it floats.
    hands.Drag(s.tab["Find"], s.Free());
    s = ReadScene(demo);
    EXPECT_EQ(s.tab.count("Find"), 0u) << "Find is still a tab";
    // Dragged by its floating frame's caption onto the tabbed bar's caption,
    // it is a tab there again.
    EXPECT_TRUE(hands.Drag(s.caption["Find"], Point{s.caption["Project"].x + 40, s.caption["Project"].y},
                           held ? hands.Docks("Find") : nullptr))
        << "Find never docked back while held";
    s = ReadScene(demo);
    ASSERT_EQ(s.tab.count("Find"), 1u) << "Find did not dock back as a tab";
    ASSERT_EQ(s.tab.count("Project"), 1u);
    EXPECT_TRUE(s.active["Find"]);
    const std::vector<int> findAgain = s.rect["Find"];
    hands.Click(Point{(findAgain[0] + findAgain[2]) / 2, (findAgain[1] + findAgain[3]) / 2});
    s = ReadScene(demo);
    hands.HeldCtrlKey(XK_Next);
    hands.Move(Point{(s.frame[0] + s.frame[2]) / 2, s.frame[1] + 8});
    hands.CtrlKey(XK_q);
    layout = ReadLayout(demo);
    demo.Wait();
  }
  ASSERT_EQ(layout.size(), 6u);
  EXPECT_EQ(layout["Project"].rfind("tabbed left ", 0), 0u) << layout["Project"];
  EXPECT_EQ(layout["Find"].rfind("tabbed left ", 0), 0u) << layout["Find"];
  EXPECT_NE(layout["Project"].find(" 0*"), std::string::npos) << "Ctrl+PgDn came round to Project: "
                                                                  << layout["Project"];
  EXPECT_NE(layout["Find"].find(" 1"), std::string::npos) << layout["Find"];

  // The next start shows the same tabs.
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--quit", "--print-layout"}, env);
  EXPECT_EQ(ReadLayout(again), layout);
  again.Wait();
#endif
}

INSTANTIATE_TEST_SUITE_P(EachMode, DockDemoDrag, ::testing::Values("outline", "immediate", "smart"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(DockDemoGui, SmartMarkersDockAPaneWhereTheyPoint) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  std::map<std::string, std::string> layout;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--mode", "smart", "--events", "--print-layout"}, env);
    Scene s = ReadScene(demo);
    ASSERT_TRUE(Target());
    ASSERT_GT(s.area[2], s.area[0]);
    // The left marker: 16 pixels inside the docking area's left edge, 31
    // pixels wide, in the middle of its height. The pane docks at the drop.
    const Point leftMarker{s.area[0] + 16 + 15, (s.area[1] + s.area[3]) / 2};
    hands.Drag(s.caption["Output"], leftMarker);
    s = ReadScene(demo);
    hands.Move(Point{(s.frame[0] + s.frame[2]) / 2, s.frame[1] + 8});
    hands.CtrlKey(XK_q);
    layout = ReadLayout(demo);
    demo.Wait();
  }
  EXPECT_EQ(layout["Output"].rfind("docked left ", 0), 0u) << layout["Output"];
#endif
}

// The navigation bars of the demo: a task clicked sends its command to the
// frame, a group caption clicked collapses the group, a page button of the
// navigation pane shows its page, a task switches the tasks pane's page; the
// caption bar's button opens the options sheet, whose tree goes to the
// pages of a category; the next start shows the same pages.
TEST_F(DockDemoGui, NavigationBarsWorkAndKeepTheirPages) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  // "KIND NAME... X Y [WORD]": the name may hold spaces.
  struct Place {
    Point at;
    std::string word;
  };
  auto parse = [](const std::string& line, std::string& kind, std::string& name, bool withWord) {
    std::vector<std::string> words = Words(line);
    const size_t tail = withWord ? 3 : 2;
    Place place;
    if (words.size() < tail + 1) return place;
    kind = words[0];
    words.erase(words.begin());
    name = NameOf(words, tail);
    const size_t at = words.size() - tail;
    place.at = Point{std::stoi(words[at]), std::stoi(words[at + 1])};
    if (withWord) place.word = words[at + 2];
    return place;
  };
  std::vector<std::string> printed;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--events", "--print-layout"}, env);
    std::map<std::string, Point> task, group, sheetItem;
    std::map<std::string, std::string> groupState;
    std::map<std::string, Place> page;
    Point optionsButton;
    std::vector<std::string> heard;  // "command ..." and "sheet ..." lines
    auto readPlaces = [&] {
      task.clear();
      group.clear();
      page.clear();
      for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
        ASSERT_EQ(line.find('<'), std::string::npos) << line;
        std::string kind, name;
        if (line.rfind("command ", 0) == 0 || line.rfind("sheet ", 0) == 0) {
          heard.push_back(line);
        } else if (line.rfind("task ", 0) == 0) {
          const Place p = parse(line, kind, name, false);
          task[name] = p.at;
        } else if (line.rfind("group ", 0) == 0) {
          const Place p = parse(line, kind, name, true);
          group[name] = p.at;
          groupState[name] = p.word;
        } else if (line.rfind("outlookpage ", 0) == 0) {
          const Place p = parse(line, kind, name, true);
          page[name] = p;
        } else if (line.rfind("captionbutton ", 0) == 0) {
          std::istringstream in(line);
          in >> kind >> optionsButton.x >> optionsButton.y;
        } else if (line.rfind("sheetitem ", 0) == 0) {
          const Place p = parse(line, kind, name, false);
          sheetItem[name] = p.at;
        }
      }
    };
    // After a click: the places told when the button came up, and again
    // once what the click posted has run (Ctrl+E).
    auto settle = [&] {
      readPlaces();
      hands.CtrlKey(XK_e);
      readPlaces();
    };
    // Straight from the last place: the window under the cursor may see no
    // move before the press (another window held the mouse on the way).
    auto click = [&](Point at) { hands.Click(at); };
    auto heardLine = [&](const std::string& wanted) {
      for (const std::string& line : heard)
        if (line == wanted) return true;
      return false;
    };
    readPlaces();
    ASSERT_TRUE(Target());

    // A task: its command reaches the frame.
    ASSERT_EQ(task.count("Open a file"), 1u);
    click(task["Open a file"]);
    settle();
    EXPECT_TRUE(heardLine("command 57601")) << "ID_FILE_OPEN from the task";

    // A group caption: the group folds away, its tasks are no longer shown.
    ASSERT_EQ(group.count("File tasks"), 1u);
    click(group["File tasks"]);
    readPlaces();
    // The group folds in steps; the demo tells until it has folded.
    for (const auto end = Clock::now() + Hands::kHoldLimit;
         (groupState["File tasks"] != "collapsed" || task.count("Open a file") != 0) && Clock::now() < end;) {
      hands.CtrlKey(XK_e);
      readPlaces();
    }
    EXPECT_EQ(groupState["File tasks"], "collapsed");
    EXPECT_EQ(task.count("Open a file"), 0u) << "collapsed";
    EXPECT_EQ(task.count("Show details"), 1u) << "the other group stays open";

    // A page button of the navigation pane.
    ASSERT_EQ(page.count("Calendar"), 1u);
    EXPECT_EQ(page["Folders"].word, "active");
    click(page["Calendar"].at);
    settle();
    EXPECT_EQ(page["Calendar"].word, "active");
    EXPECT_EQ(page["Folders"].word, "inactive");

    // A task that switches the tasks pane to its second page.
    click(task["Show details"]);
    settle();
    for (const auto end = Clock::now() + Hands::kHoldLimit; task.count("Back to the summary") == 0 && Clock::now() < end;) {
      hands.CtrlKey(XK_e);
      readPlaces();
    }
    EXPECT_EQ(task.count("Back to the summary"), 1u) << "the Details page is shown; heard: " << [&] {
      std::string all;
      for (const std::string& line : heard) all += line + "; ";
      return all;
    }() << " clicked " << task["Show details"].x << "," << task["Show details"].y;

    // The caption bar's button opens the options sheet on its first page;
    // the Display category goes to its first page.
    heard.clear();
    click(optionsButton);
    for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
      ASSERT_EQ(line.find('<'), std::string::npos) << "the options sheet: " << line;
      std::string kind, name;
      if (line.rfind("sheetitem ", 0) == 0) {
        const Place p = parse(line, kind, name, false);
        sheetItem[name] = p.at;
      } else {
        heard.push_back(line);
      }
    }
    EXPECT_TRUE(heardLine("sheet page General")) << "the first page shows";
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Options", true));
    ASSERT_EQ(sheetItem.count("Display"), 1u);
    click(sheetItem["Display"]);
    for (std::string line = demo.Line(); line.rfind("sheet page ", 0) != 0; line = demo.Line())
      ASSERT_EQ(line.find('<'), std::string::npos) << "no page change: " << line;
    hands.Key(XK_Escape);
    for (std::string line = demo.Line(); line != "sheet closed"; line = demo.Line())
      ASSERT_EQ(line.find('<'), std::string::npos) << "the sheet did not close: " << line;

    hands.Move(Point{640, 400});
    hands.CtrlKey(XK_q);
    for (std::string line = demo.Line(); line.find('<') == std::string::npos; line = demo.Line()) printed.push_back(line);
    demo.Wait();
  }
  auto value = [](const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines)
      if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return std::string("none");
  };
  EXPECT_EQ(value(printed, "outlook"), "1");
  EXPECT_EQ(value(printed, "tasks"), "1");

  // The next start shows the same pages.
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--quit", "--print-layout"}, env);
  std::vector<std::string> restored;
  std::string end = again.Line();
  for (; end.find('<') == std::string::npos; end = again.Line()) restored.push_back(end);
  const int exit = again.Wait();
  // What the second start told and how it ended, should a page be missing.
  auto told = [&] {
    std::string all;
    for (const std::string& line : restored) all += line + "; ";
    return all + end + " (exit " + std::to_string(exit) + ")";
  };
  EXPECT_EQ(value(restored, "outlook"), "1") << told();
  EXPECT_EQ(value(restored, "tasks"), "1") << told();
  EXPECT_EQ(exit, 0) << told();
#endif
}

// Where the demo says things are: "KIND NAME X Y" lines, the name perhaps
// with spaces, up to "ready"; the commands that reached the frame meanwhile.
struct Places {
  std::map<std::string, std::map<std::string, Point>> at;  // kind -> name -> point
  std::vector<std::string> commands;
  bool Has(const std::string& kind, const std::string& name) const {
    auto k = at.find(kind);
    return k != at.end() && k->second.count(name) != 0;
  }
  Point Of(const std::string& kind, const std::string& name) const { return at.at(kind).at(name); }
};

Places ReadPlaces(nv::test::ChildProcess& demo) {
  Places places;
  for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
    if (line.find('<') != std::string::npos) {
      ADD_FAILURE() << "the demo told no \"ready\": " << demo.Ending();
      break;
    }
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string kind = words[0];
    words.erase(words.begin());
    if (kind == "command" && words.size() == 1) {
      places.commands.push_back(words[0]);
      continue;
    }
    if (kind != "button" && kind != "menu" && kind != "item" && kind != "category" && kind != "entry" &&
        kind != "close")
      continue;
    if (words.size() < 2) continue;
    places.at[kind][NameOf(words, 2)] = Point{std::stoi(words[words.size() - 2]), std::stoi(words[words.size() - 1])};
  }
  return places;
}

TEST_F(DockDemoGui, ACommandDraggedFromTheCustomizeSheetBecomesAButton) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--events"}, env);
    std::vector<std::string> commands;
    // Reads what the demo tells until the places show what the step made
    // (a step may have made the demo tell twice); asks again with Ctrl+E.
    auto until = [&](const std::function<bool(const Places&)>& done) {
      Places places;
      for (int i = 0; i < 4; ++i) {
        places = ReadPlaces(demo);
        commands.insert(commands.end(), places.commands.begin(), places.commands.end());
        if (done(places)) break;
        hands.CtrlKey(XK_e);
      }
      return places;
    };
    Places places = ReadPlaces(demo);
    ASSERT_TRUE(Target());
    ASSERT_TRUE(places.Has("menu", "View"));
    ASSERT_TRUE(places.Has("button", "Save"));
    EXPECT_FALSE(places.Has("button", "Copy"));
    const Point save = places.Of("button", "Save");

    // View > Customize...
    hands.Click(places.Of("menu", "View"));
    places = until([](const Places& p) { return p.Has("item", "Customize..."); });
    ASSERT_TRUE(places.Has("item", "Customize...")) << "the View menu did not open";
    hands.Click(places.Of("item", "Customize..."));
    places = until([](const Places& p) { return p.Has("category", "Edit"); });
    ASSERT_TRUE(places.Has("category", "Edit")) << "the sheet did not open on its Commands page";

    // The Edit category's Copy, dragged onto the right half of Save.
    hands.Click(places.Of("category", "Edit"));
    places = until([](const Places& p) { return p.Has("entry", "Copy"); });
    ASSERT_TRUE(places.Has("entry", "Copy"));
    hands.Drag(places.Of("entry", "Copy"), Point{save.x + 6, save.y});
    hands.CtrlKey(XK_e);
    places = until([](const Places& p) { return p.Has("button", "Copy"); });
    ASSERT_TRUE(places.Has("button", "Copy")) << "no button was made";
    EXPECT_GT(places.Of("button", "Copy").x, save.x);

    // Closed, the sheet leaves customize mode: the new button runs Copy.
    hands.Click(places.Of("close", ""));
    places = until([](const Places& p) { return !p.Has("close", ""); });
    EXPECT_FALSE(places.Has("close", ""));
    hands.Click(places.Of("button", "Copy"));
    const std::string copy = std::to_string(0x8111);
    auto ran = [&] { return std::find(commands.begin(), commands.end(), copy) != commands.end(); };
    until([&](const Places&) { return ran(); });
    EXPECT_TRUE(ran()) << "Copy did not reach the frame";
    hands.CtrlKey(XK_q);
    demo.Wait();
  }
  // The next start has the button.
  {
    nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--events", "--quit"}, env);
    const Places places = ReadPlaces(again);
    EXPECT_TRUE(places.Has("button", "Copy"));
    again.Wait();
  }
#endif
}

}  // namespace
