// The docking demo on a private X server, worked with the mouse and the
// keyboard as a user works it: a pane dragged by its caption to the other
// side, another onto a pane's edge (splitting that side), one dropped in the
// middle (floating), one pinned away and slid out by resting on its button,
// Ctrl+Q; the next start puts every pane back there. The frame's image is
// saved for review. View > Customize... opens the customization sheet, from
// which a command is dragged onto the toolbar; once the sheet is closed the
// new button runs its command, and the next start still has it.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
  int x = 0, y = 0;
};

// The user's hands on the test's own connection.
class Hands {
 public:
  // How long a hand waits for what a drag should show before it lets go and
  // tries the drag again, and how many times it tries.
  static constexpr int kDragLimitMs = 10000;
  static constexpr int kDragTries = 3;
  explicit Hands(Display* dpy) : dpy_(dpy) {}
#ifdef NV_HAVE_XTEST
  void Move(Point p) { nv::test::XPointerTo(dpy_, p.x, p.y, 15); }
  void Button(bool down) { nv::test::XLeftButton(dpy_, down, 30); }
  // Presses at `from`, moves in steps to `to`, holds still there (a
  // floating pane docks only after the cursor has stayed over its place),
  // and lets go. The demo reads the button and the cursor as they are now,
  // not as they were when the move was made, and a lagging demo sees only the
  // last of several moves: on a busy machine it may take a drag for a click,
  // or never see the cursor on the pane at all and so never take the pane
  // along. So the hand holds for `holdMs` and, beyond that, until `done` (what
  // the demo shows once it has worked the drag through), within a generous
  // limit; when that does not come, it lets go and tries again, as a hand
  // would whose pane did not come loose.
  void Drag(Point from, Point to, int holdMs, const std::function<bool()>& done = nullptr) {
    for (int tries = 1;; ++tries) {
      Press(from);
      nv::test::XMoveInSteps(dpy_, from.x, from.y, to.x, to.y, 12, 15);
      const bool seen = Hold(to, holdMs, done);
      Button(false);
      if (seen || tries == kDragTries) return;
    }
  }
  // The same, by way of `via`, where the hand waits until `there` (the pane
  // floating clear of every edge) before it goes on: a demo that lags behind
  // the mouse otherwise may dock the pane again where it came from on the way.
  void DragVia(Point from, Point via, const std::function<bool()>& there, Point to, int holdMs,
               const std::function<bool()>& done) {
    for (int tries = 1;; ++tries) {
      Press(from);
      nv::test::XMoveInSteps(dpy_, from.x, from.y, via.x, via.y, 12, 15);
      if (Hold(via, 100, there) || tries == kDragTries) break;
      Button(false);
    }
    nv::test::XMoveInSteps(dpy_, via.x, via.y, to.x, to.y, 12, 15);
    Hold(to, holdMs, done);
    Button(false);
  }
  // Presses at `from` and makes a first small move within the pane, as a hand
  // starts a drag.
  void Press(Point from) {
    Move(from);
    Button(true);
    Move(Point{from.x + 3, from.y + 2});
  }
  // Small moves while holding (the frame asks at each move whether it may
  // dock) for `holdMs` and, beyond that, until `done`, within the limit.
  // False when `done` did not come.
  bool Hold(Point at, int holdMs, const std::function<bool()>& done) {
    const auto start = Clock::now();
    const auto held = [&](int ms) { return Clock::now() - start >= std::chrono::milliseconds(ms); };
    for (int i = 0; !held(holdMs) || (done && !done() && !held(kDragLimitMs)); ++i) Move(Point{at.x + (i & 1), at.y});
    Move(at);
    return !done || done();
  }
  // The pane named so floats in a frame of its own (a shown top-level
  // window with its name).
  std::function<bool()> Floats(const std::string& pane) const {
    return [this, pane] { return nv::test::XTopLevelNamed(dpy_, pane.c_str(), true) != 0; };
  }
  // The pane named so has floated and docked again: while the button is
  // down the frame it floated in stays, hidden (it goes when the drag ends).
  std::function<bool()> Docks(const std::string& pane) const {
    return [this, pane] {
      return nv::test::XTopLevelNamed(dpy_, pane.c_str()) != 0 &&
             nv::test::XTopLevelNamed(dpy_, pane.c_str(), true) == 0;
    };
  }
  void Click(Point at) {
    Move(at);
    Button(true);
    Button(false);
  }
  // Stays at the point for a while, with the small moves of a resting hand.
  void Rest(Point at, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (int i = 0; Clock::now() < end; ++i) Move(Point{at.x + (i & 1), at.y});
    Move(at);
  }
  void CtrlKey(KeySym sym) { nv::test::XKey(dpy_, sym, XK_Control_L); }
  void Key(KeySym sym) { nv::test::XKey(dpy_, sym); }
  // As a hand types it: Ctrl is down while the key is handled (for keys
  // that read the asynchronous key state).
  void HeldCtrlKey(KeySym sym) {
    nv::test::XKeyState(dpy_, XK_Control_L, true, 100);
    nv::test::XKey(dpy_, sym, 0, 300);
    nv::test::XKeyState(dpy_, XK_Control_L, false, 50);
  }
#endif

 private:
  Display* dpy_;
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Each test drives the demo on a private X server of its own, through a
// connection the fixture opens and closes.
class DockDemoGui : public ::testing::Test {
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
    if (dpy != nullptr) XCloseDisplay(dpy);
  }

  std::unique_ptr<nv::test::PrivateXServer> server;
  Display* dpy = nullptr;
  std::vector<std::string> env;
};

// Each pane's printed line, by name: "NAME STATE SIDE L T R B" ("NAME
// autohide SIDE W x H" for a pane pinned away).
std::map<std::string, std::string> ReadLayout(nv::test::ChildProcess& demo) {
  std::map<std::string, std::string> layout;
  for (int i = 0; i < 6; ++i) {
    const std::string line = demo.Line();
    const size_t state = line.find(" docked ") != std::string::npos     ? line.find(" docked ")
                         : line.find(" tabbed ") != std::string::npos   ? line.find(" tabbed ")
                         : line.find(" floating ") != std::string::npos ? line.find(" floating ")
                         : line.find(" autohide ") != std::string::npos ? line.find(" autohide ")
                                                                        : line.find(" hidden ");
    if (state == std::string::npos) break;
    std::string entry = line.substr(state + 1);
    if (entry.rfind("autohide ", 0) == 0) {
      // Behind its strip a pane lies wherever its last slide in ended: only
      // its side and size count.
      std::istringstream in(entry);
      std::string kind, side;
      int l = 0, t = 0, r = 0, b = 0;
      in >> kind >> side >> l >> t >> r >> b;
      entry = kind + " " + side + " " + std::to_string(r - l) + " x " + std::to_string(b - t);
    }
    layout[line.substr(0, state)] = entry;
  }
  return layout;
}

TEST_F(DockDemoGui, PanesDraggedAroundStayWhereTheyWereLeft) {
#ifdef NV_HAVE_XTEST
  ::mkdir(KIT_REVIEW_DIR, 0755);
  const std::string shot = std::string(KIT_REVIEW_DIR) + "/uikit-dock-demo.png";
  std::remove(shot.c_str());
  Hands hands(dpy);

  std::map<std::string, std::string> first;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO,
                                {"--reset", "--mode", "immediate", "--events", "--print-layout", "--screenshot", shot},
                                env);
    std::map<std::string, Point> caption, pin, button;
    std::map<std::string, std::string> strip;  // a pinned-away pane: shown or hidden
    std::map<std::string, std::vector<int>> rect;
    int frame[4] = {};
    // The places the demo tells: after the start and after each drag.
    auto readPlaces = [&] {
      pin.clear();
      button.clear();
      strip.clear();
      for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
        ASSERT_EQ(line.find('<'), std::string::npos) << line;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "frame") {
          in >> frame[0] >> frame[1] >> frame[2] >> frame[3];
        } else if (kind == "pin" || kind == "autohide") {
          // NAME [STATE] X Y, the name perhaps with a space.
          std::vector<std::string> words;
          for (std::string w; in >> w;) words.push_back(w);
          const size_t n = words.size(), nameWords = n - (kind == "pin" ? 2 : 3);
          std::string name;
          for (size_t i = 0; i < nameWords; ++i) name += (name.empty() ? "" : " ") + words[i];
          const Point at{std::stoi(words[n - 2]), std::stoi(words[n - 1])};
          if (kind == "pin") {
            pin[name] = at;
          } else {
            button[name] = at;
            strip[name] = words[n - 3];
          }
        } else if (kind == "pane") {
          // The name may hold a space ("Call Stack"): six numbers follow it.
          std::vector<std::string> words;
          for (std::string w; in >> w;) words.push_back(w);
          std::string name;
          for (size_t i = 0; i + 6 < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
          std::vector<int> n;
          for (size_t i = words.size() - 6; i < words.size(); ++i) n.push_back(std::stoi(words[i]));
          caption[name] = Point{n[0], n[1]};
          rect[name] = {n[2], n[3], n[4], n[5]};
        }
      }
    };
    readPlaces();
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Docking demo", true));
    const int midY = (frame[1] + frame[3]) / 2;
    // Output, docked at the bottom, goes to the right edge.
    const Point middle{(frame[0] + frame[2]) / 2, midY};
    hands.DragVia(caption["Output"], middle, hands.Floats("Output"), Point{frame[2] - 3, midY}, 1000,
                  hands.Docks("Output"));
    readPlaces();
    // Find goes onto the bottom edge of Project: the left side splits.
    const std::vector<int> project = rect["Project"];
    hands.DragVia(caption["Find"], middle, hands.Floats("Find"), Point{(project[0] + project[2]) / 2, project[3] - 5},
                  1000, hands.Docks("Find"));
    readPlaces();
    // Watch is dropped in the middle of the frame: it floats.
    hands.Drag(caption["Watch"], middle, 100, hands.Floats("Watch"));
    readPlaces();
    // Properties is pinned away: its button goes on the left strip.
    ASSERT_EQ(pin.count("Properties"), 1u);
    hands.Click(pin["Properties"]);
    readPlaces();
    ASSERT_EQ(button.count("Properties"), 1u);
    // Resting on the button slides the pane out; the cursor on the pane
    // keeps it out.
    const Point onButton = button["Properties"];
    hands.Rest(onButton, 1500);
    hands.Rest(Point{onButton.x + 60, onButton.y + 40}, 300);
    hands.CtrlKey(XK_e);
    readPlaces();
    EXPECT_EQ(strip["Properties"], "shown");
    // Once the cursor leaves, it slides back behind the strip.
    const Point away{(frame[0] + frame[2]) / 2, frame[1] + 8};
    hands.Rest(away, 2500);
    hands.CtrlKey(XK_e);
    readPlaces();
    EXPECT_EQ(strip["Properties"], "hidden");
    // Ctrl+Q reaches the frame once it has the focus back.
    hands.Move(away);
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

// One pane dragged onto another's caption: the two become tabs of one bar;
// Ctrl+PgDn moves to the other tab; a tab dragged out of the strip floats,
// and dragged by its own caption back onto the bar it is a tab again; the
// next start shows the same tabs.
TEST_F(DockDemoGui, APaneDroppedOnACaptionBecomesATab) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  std::map<std::string, std::string> layout;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--mode", "immediate", "--events", "--print-layout"},
                                env);
    std::map<std::string, Point> caption, tab;
    std::map<std::string, bool> active;
    int frame[4] = {};
    auto readPlaces = [&] {
      tab.clear();
      active.clear();
      for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "frame") in >> frame[0] >> frame[1] >> frame[2] >> frame[3];
        if (kind == "pane" || kind == "tab") {
          // The name may hold a space: six numbers follow a pane's, two
          // numbers and a word a tab's.
          std::vector<std::string> words;
          for (std::string w; in >> w;) words.push_back(w);
          const size_t numbers = kind == "pane" ? 6 : 3;
          std::string name;
          for (size_t i = 0; i + numbers < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
          const size_t at = words.size() - numbers;
          const Point p{std::stoi(words[at]), std::stoi(words[at + 1])};
          if (kind == "pane") {
            caption[name] = p;
          } else {
            tab[name] = p;
            active[name] = words[at + 2] == "active";
          }
        }
      }
    };
    readPlaces();
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Docking demo", true));
    // Find goes onto Project's caption and rests there until it docks.
    hands.Drag(caption["Find"], Point{caption["Project"].x + 40, caption["Project"].y}, 1000, hands.Docks("Find"));
    readPlaces();
    ASSERT_EQ(tab.count("Find"), 1u);
    ASSERT_EQ(tab.count("Project"), 1u);
    EXPECT_TRUE(active["Find"]);
    // The new tab has the focus: Ctrl+PgDn goes round to the other tab.
    hands.HeldCtrlKey(XK_Next);
    hands.CtrlKey(XK_e);
    readPlaces();
    EXPECT_TRUE(active["Project"]);
    EXPECT_FALSE(active["Find"]);
    // Find's tab dragged out into the middle of the frame: it floats.
    const Point middle{(frame[0] + frame[2]) / 2, (frame[1] + frame[3]) / 2};
    hands.Drag(tab["Find"], middle, 100, hands.Floats("Find"));
    readPlaces();
    EXPECT_EQ(tab.count("Find"), 0u) << "Find is still a tab";
    // Dragged by its floating frame's caption onto the tabbed bar's caption,
    // it is a tab there again.
    hands.Drag(caption["Find"], Point{caption["Project"].x + 40, caption["Project"].y}, 1000, hands.Docks("Find"));
    readPlaces();
    ASSERT_EQ(tab.count("Find"), 1u) << "Find did not dock back as a tab";
    ASSERT_EQ(tab.count("Project"), 1u);
    EXPECT_TRUE(active["Find"]);
    hands.HeldCtrlKey(XK_Next);
    hands.Move(Point{(frame[0] + frame[2]) / 2, frame[1] + 8});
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

TEST_F(DockDemoGui, SmartMarkersDockAPaneWhereTheyPoint) {
#ifdef NV_HAVE_XTEST
  Hands hands(dpy);
  std::map<std::string, std::string> layout;
  {
    nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--mode", "smart", "--events", "--print-layout"}, env);
    std::map<std::string, Point> caption;
    int frame[4] = {}, area[4] = {};
    for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "frame") in >> frame[0] >> frame[1] >> frame[2] >> frame[3];
      if (kind == "dockarea") in >> area[0] >> area[1] >> area[2] >> area[3];
      if (kind == "pane") {
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        std::string name;
        for (size_t i = 0; i + 6 < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
        caption[name] = Point{std::stoi(words[words.size() - 6]), std::stoi(words[words.size() - 5])};
      }
    }
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Docking demo", true));
    ASSERT_GT(area[2], area[0]);
    // The left marker: 16 pixels inside the docking area's left edge, 31
    // pixels wide, in the middle of its height.
    const Point leftMarker{area[0] + 16 + 15, (area[1] + area[3]) / 2};
    hands.Drag(caption["Output"], leftMarker, 400, hands.Floats("Output"));
    for (std::string line = demo.Line(); line != "ready"; line = demo.Line()) {
    }
    hands.Move(Point{(frame[0] + frame[2]) / 2, frame[1] + 8});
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
    std::istringstream in(line);
    in >> kind;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    const size_t tail = withWord ? 3 : 2;
    Place place;
    if (words.size() < tail) return place;
    name.clear();
    for (size_t i = 0; i + tail < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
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
    // A hand rests on the place first: the window sees it come, and the
    // click is not taken with the last one as a double click.
    auto click = [&](Point at) {
      hands.Rest(at, 600);
      hands.Click(at);
    };
    auto heardLine = [&](const std::string& wanted) {
      for (const std::string& line : heard)
        if (line == wanted) return true;
      return false;
    };
    readPlaces();
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Docking demo", true));

    // A task: its command reaches the frame.
    ASSERT_EQ(task.count("Open a file"), 1u);
    click(task["Open a file"]);
    settle();
    EXPECT_TRUE(heardLine("command 57601")) << "ID_FILE_OPEN from the task";

    // A group caption: the group folds away, its tasks are no longer shown.
    ASSERT_EQ(group.count("File tasks"), 1u);
    click(group["File tasks"]);
    readPlaces();
    hands.Rest(Point{group["File tasks"].x, group["File tasks"].y}, 800);  // the animation runs out
    hands.CtrlKey(XK_e);
    readPlaces();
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
    EXPECT_EQ(task.count("Back to the summary"), 1u) << "the Details page is shown";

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
  for (std::string line = again.Line(); line.find('<') == std::string::npos; line = again.Line()) restored.push_back(line);
  again.Wait();
  EXPECT_EQ(value(restored, "outlook"), "1");
  EXPECT_EQ(value(restored, "tasks"), "1");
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
  for (std::string line = demo.Line(); line != "ready" && !line.empty(); line = demo.Line()) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (kind == "command" && words.size() == 1) {
      places.commands.push_back(words[0]);
      continue;
    }
    if (kind != "button" && kind != "menu" && kind != "item" && kind != "category" && kind != "entry" &&
        kind != "close")
      continue;
    if (words.size() < 2) continue;
    std::string name;
    for (size_t i = 0; i + 2 < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
    places.at[kind][name] = Point{std::stoi(words[words.size() - 2]), std::stoi(words[words.size() - 1])};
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
    ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Docking demo", true));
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
    hands.Drag(places.Of("entry", "Copy"), Point{save.x + 6, save.y}, 300);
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
