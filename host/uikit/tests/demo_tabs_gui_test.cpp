// The docking demo's tab groups on a private X server, worked with the mouse
// in each drag mode: a pane dropped on another pane's caption becomes its
// tab, the outline mode showing a tab-shaped outline on the screen first;
// the smart mode's centre marker makes a tab; a double click on a floating
// group sends each pane to its own place; the next start brings docked and
// floating groups back. Every input is handled by the demo before the next
// (the input check), and each step waits for what the demo tells of itself
// (F9 in a drag, the places after a button comes up, the layout at the end).
#include "dockdemogui.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using demogui::NameOf;
using demogui::Point;
using demogui::ReadLayout;
using demogui::Rect;

// What the demo tells up to "ready": the places, and after F9 the drag.
struct Told {
  bool complete = false;
  bool hasDrag = false;
  int frame[4] = {};
  std::map<std::string, Point> caption;  // a point on each pane's caption
  std::map<std::string, Rect> pane;
  std::map<std::string, Point> tab;
  std::map<std::string, bool> active;
  std::map<std::string, Point> pin;  // a docked pane's pin button
  std::map<std::string, std::string> autohide;  // a pinned-away pane: shown, sliding or hidden
  std::string focus;  // the pane that holds the focus
  std::string drag;        // none, plain, tab-outline, tab-marker, placeholder
  std::string dragTarget;  // a pane's name, or "group:A+B"
  Rect dragRect, dragTab;
  int marker = -1;
  bool centreShown = false;
  Point centre;
  bool Tabbed(const std::string& name) const { return tab.count(name) != 0; }
};

Told Read(nv::test::ChildProcess& demo) {
  Told told;
  for (std::string line = demo.Line();; line = demo.Line()) {
    if (line == "ready") {
      told.complete = true;
      break;
    }
    if (line.find('<') != std::string::npos) break;  // no answer, or the demo went
    std::vector<std::string> w = demogui::Words(line);
    if (w.empty()) continue;
    const std::string kind = w[0];
    w.erase(w.begin());
    if (kind == "frame" && w.size() == 4) {
      for (int i = 0; i < 4; ++i) told.frame[i] = std::stoi(w[i]);
    } else if (kind == "pane" && w.size() > 6) {
      const size_t n = w.size();
      const std::string name = NameOf(w, 6);
      told.caption[name] = Point{std::stoi(w[n - 6]), std::stoi(w[n - 5])};
      told.pane[name] = Rect{std::stoi(w[n - 4]), std::stoi(w[n - 3]), std::stoi(w[n - 2]), std::stoi(w[n - 1])};
    } else if (kind == "tab" && w.size() > 3) {
      const size_t n = w.size();
      const std::string name = NameOf(w, 3);
      told.tab[name] = Point{std::stoi(w[n - 3]), std::stoi(w[n - 2])};
      told.active[name] = w[n - 1] == "active";
    } else if (kind == "drag" && !w.empty()) {
      told.hasDrag = true;
      told.drag = w[0];
      const std::vector<std::string> rest(w.begin() + 1, w.end());
      const size_t numbers = told.drag == "placeholder" ? 4 : told.drag.rfind("tab-", 0) == 0 ? 8 : 0;
      if (numbers > 0 && rest.size() > numbers) {
        const size_t n = rest.size();
        told.dragTarget = NameOf(rest, numbers);
        auto at = [&](size_t i) { return std::stoi(rest[n - numbers + i]); };
        told.dragRect = Rect{at(0), at(1), at(2), at(3)};
        if (numbers == 8) told.dragTab = Rect{at(4), at(5), at(6), at(7)};
      }
    } else if (kind == "pin" && w.size() > 2) {
      const size_t n = w.size();
      told.pin[NameOf(w, 2)] = Point{std::stoi(w[n - 2]), std::stoi(w[n - 1])};
    } else if (kind == "autohide" && w.size() > 3) {
      const size_t n = w.size();
      told.autohide[NameOf(w, 3)] = w[n - 3];
    } else if (kind == "focuspane" && !w.empty()) {
      told.focus = NameOf(w, 0);
    } else if (kind == "marker" && w.size() == 1) {
      told.marker = std::stoi(w[0]);
    } else if (kind == "centre" && w.size() == 2) {
      told.centreShown = true;
      told.centre = Point{std::stoi(w[0]), std::stoi(w[1])};
    }
  }
  return told;
}

class DemoTabsGui : public demogui::DemoOnX {
 protected:
  void TearDown() override {
    demo.reset();
    DemoOnX::TearDown();
  }
  std::string Mode() const { return mode; }

#ifdef NV_HAVE_XTEST
  // Starts the demo in the test's mode; its first places.
  Told Start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--mode", Mode(), "--events", "--print-layout"});
    demo = std::make_unique<nv::test::ChildProcess>(UIKIT_DOCK_DEMO, args, env);
    Told told = Read(*demo);
    if (!told.complete) ADD_FAILURE() << "the demo told no \"ready\": " << demo->Ending();
    // Each input below is handled by the demo before the next is given.
    EXPECT_TRUE(Target());
    return told;
  }
  void Move(Point p) { nv::test::XPointerTo(dpy, p.x, p.y); }
  void Button(bool down) { nv::test::XLeftButton(dpy, down); }
  // F9: what the drag shows and the places. A block told meanwhile (after a
  // button came up) is passed over.
  Told Ask() {
    nv::test::XKey(dpy, XK_F9);
    for (int i = 0; i < 4; ++i) {
      Told told = Read(*demo);
      if (told.hasDrag || !told.complete) return told;
    }
    return Told{};
  }
  // Presses at `from`, pulls away in small steps through `via` to `to`.
  void PressAndPull(Point from, Point via, Point to) {
    Move(from);
    Button(true);
    Move(Point{from.x + 3, from.y + 2});
    nv::test::XMoveInSteps(dpy, from.x + 3, from.y + 2, via.x, via.y, 8);
    nv::test::XMoveInSteps(dpy, via.x, via.y, to.x, to.y, 8);
  }
  // Holds the mouse at the point, with the small moves of a resting hand,
  // until what the demo tells satisfies `done`; the real time limit is only
  // a last guard against a demo that never gets there.
  Told HoldUntil(Point at, const std::function<bool(const Told&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Told told;
    for (int i = 0;; ++i) {
      Move(Point{at.x + (i & 1), at.y});
      told = Ask();
      if (done(told) || !told.complete || std::chrono::steady_clock::now() > limit) break;
    }
    Move(at);
    return told;
  }
  // Asks until what the demo tells satisfies `done`. Under a window manager
  // the answer to a question asked right after a click may come before the
  // click itself: the manager holds a button press it grabs until it lets it
  // through, and the question (a key) is not held. Each question waits for
  // its answer; the real time limit is a last guard only.
  Told AskUntil(const std::function<bool(const Told&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Told told;
    for (;;) {
      told = Ask();
      if (done(told) || !told.complete || std::chrono::steady_clock::now() > limit) break;
    }
    return told;
  }
  // Asks until the demo tells the pane inside its own floating frame, as
  // the X server shows that frame.
  Told AskUntilFloating(const std::string& name) {
    return AskUntil([&](const Told& told) {
      const ::Window w = nv::test::XTopLevelNamed(dpy, name.c_str(), true);
      XWindowAttributes a{};
      int x = 0, y = 0;
      ::Window child;
      return w != 0 && told.pane.count(name) && XGetWindowAttributes(dpy, w, &a) &&
             XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) &&
             told.pane.at(name).Inside(Rect{x, y, x + a.width, y + a.height});
    });
  }
  // Lets go and reads what the demo then tells.
  Told Release() {
    Button(false);
    return Ask();
  }
  Point MiddleOf(const Told& told) const {
    return Point{(told.frame[0] + told.frame[2]) / 2, (told.frame[1] + told.frame[3]) / 2};
  }
  // Closes the demo with Ctrl+Q from the frame's middle; each pane's line.
  std::map<std::string, std::string> Quit(const Told& told) {
    Move(MiddleOf(told));
    nv::test::XKey(dpy, XK_q, XK_Control_L);
    std::map<std::string, std::string> layout = ReadLayout(*demo);
    nv::test::XInputTarget() = 0;
    demo->Wait();
    return layout;
  }
  // The screen's pixels in a rectangle (the root window: what shows).
  std::vector<unsigned long> Screen(const Rect& r) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.l, r.t, r.Width(), r.Height(), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
  }
  // Pixels of a band (inside `area`) that differ from `before` (of `area`).
  int Changed(const Rect& area, const std::vector<unsigned long>& before, const Rect& band) {
    const std::vector<unsigned long> now = Screen(area);
    if (now.size() != before.size()) return -1;
    int n = 0;
    for (int y = band.t; y < band.b; ++y)
      for (int x = band.l; x < band.r; ++x) {
        const size_t i = static_cast<size_t>((y - area.t) * area.Width() + (x - area.l));
        n += now[i] != before[i];
      }
    return n;
  }
  // Drags the pane named by its caption onto a point of another caption
  // and holds it there until the demo shows it as that bar's tab: with a
  // tab shape over a plain pane, with a placeholder tab over a tabbed bar
  // (in the immediate mode it is a tab at once). The demo's answer then.
  Told DropOnCaption(const Told& start, const std::string& dragged, Point onCaption, const std::string& target) {
    PressAndPull(start.caption.at(dragged), MiddleOf(start), onCaption);
    const bool group = target.rfind("group:", 0) == 0;
    const std::string shape = group ? "placeholder" : Mode() == "smart" ? "tab-marker" : "tab-outline";
    auto shown = [&](const Told& k) {
      if (Mode() == "immediate") return k.Tabbed(dragged);
      return k.drag == shape && k.dragTarget == target;
    };
    Told told = HoldUntil(onCaption, shown);
    EXPECT_TRUE(shown(told)) << dragged << " was never shown as a tab of " << target << " (" << told.drag << " "
                             << told.dragTarget << ")";
    return told;
  }
  // From the built-in layout, two groups: Find dropped on Project's caption
  // (docked) and Output on Watch's, Watch floated first by a double click.
  // `grouped`: what the demo tells after the last drop.
  void MakeTwoGroups(Told& grouped) {
    Told start = Start({"--reset"});
    ASSERT_TRUE(start.complete);
    DropOnCaption(start, "Find", Point{start.caption["Project"].x + 60, start.caption["Project"].y}, "Project");
    Told docked = Release();
    ASSERT_TRUE(docked.Tabbed("Find"));
    DoubleClick(docked.caption["Watch"]);
    Told floated = AskUntilFloating("Watch");
    DropOnCaption(floated, "Output", floated.caption["Watch"], "Watch");
    grouped = Release();
    ASSERT_TRUE(grouped.Tabbed("Output")) << "Output is no tab of the floating Watch";
  }
#endif

  std::string mode = "smart";
  std::unique_ptr<nv::test::ChildProcess> demo;
};

// The same steps in each drag mode.
class DemoTabsGuiEachMode : public DemoTabsGui, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    mode = GetParam();
    DemoTabsGui::SetUp();
  }
};

// Find dropped on Project's caption: the two are tabs of one bar on the
// left, Find active. In the outline mode a tab-shaped outline shows over
// Project before the drop: its tab's sides and Project's outline are drawn,
// the line between them is open. A floating pane dropped on the group's
// caption joins it as a third tab.
TEST_P(DemoTabsGuiEachMode, APaneDroppedOnACaptionBecomesATab) {
#ifdef NV_HAVE_XTEST
  Told start = Start({"--reset"});
  ASSERT_TRUE(start.complete);
  ASSERT_EQ(start.caption.count("Find"), 1u);
  ASSERT_EQ(start.pane.count("Project"), 1u);
  const Rect project = start.pane["Project"];
  // Project as it shows once the demo has painted everything.
  ASSERT_TRUE(nv::test::XInputHandled(dpy, nv::test::XInputTarget()));
  const std::vector<unsigned long> before = Screen(project);
  const Point onCaption{start.caption["Project"].x + 60, start.caption["Project"].y};
  Told held = DropOnCaption(start, "Find", onCaption, "Project");
  if (Mode() == "outline") {
    ASSERT_EQ(held.drag, "tab-outline") << "no tab-shaped outline over Project";
    const Rect tab = held.dragTab;
    EXPECT_EQ(held.dragRect.l, project.l);
    EXPECT_EQ(held.dragRect.b, project.b);
    ASSERT_GT(tab.Width(), 6);
    // The tab's left side and bottom, the body's left side and its bottom
    // beside the tab are drawn; the joint and the inside are not.
    EXPECT_GT(Changed(project, before, Rect{tab.l, tab.t + 4, tab.l + 3, tab.b - 4}), 0) << "the tab's side";
    EXPECT_GT(Changed(project, before, Rect{tab.l + 4, tab.b - 3, tab.r - 4, tab.b}), 0) << "the tab's bottom";
    EXPECT_GT(Changed(project, before, Rect{project.l, project.t + 40, project.l + 3, project.t + 80}), 0)
        << "the body's side";
    EXPECT_GT(Changed(project, before, Rect{tab.r + 4, tab.t - 3, project.r - 4, tab.t}), 0) << "the body's bottom";
    EXPECT_EQ(Changed(project, before, Rect{tab.l + 3, tab.t - 3, tab.r - 3, tab.t + 3}), 0) << "the open joint";
    EXPECT_EQ(Changed(project, before, Rect{project.l + 4, project.t + 40, project.r - 4, tab.t - 4}), 0)
        << "inside the outline";
  } else if (Mode() == "smart") {
    EXPECT_EQ(held.drag, "tab-marker") << "no tab-shaped place marker over Project";
  }
  Told after = Release();
  ASSERT_TRUE(after.Tabbed("Find")) << "Find is no tab";
  ASSERT_TRUE(after.Tabbed("Project"));
  EXPECT_TRUE(after.active["Find"]);
  EXPECT_EQ(after.focus, "Find");

  // Output, floated by a double click, dragged by its frame onto the
  // group's caption: a placeholder tab stands for it there, and dropped it
  // is the group's third tab.
  DoubleClick(after.caption["Output"]);
  Told floated = Ask();
  ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Output", true)) << "Output does not float";
  const Point onGroup{floated.caption["Project"].x + 60, floated.caption["Project"].y};
  Told placeholder = DropOnCaption(floated, "Output", onGroup, "group:Project+Find");
  if (Mode() != "immediate") {
    EXPECT_EQ(placeholder.drag, "placeholder");
  }
  Told three = Release();
  ASSERT_TRUE(three.Tabbed("Output")) << "Output is no tab of the group";
  EXPECT_TRUE(three.active["Output"]);
  const std::map<std::string, std::string> layout = Quit(three);
  for (const char* name : {"Find", "Project", "Output"})
    EXPECT_EQ(layout.at(name).rfind("tabbed left ", 0), 0u) << name << ": " << layout.at(name);
#endif
}

// The smart mode's central group over a docked pane shows the centre
// marker (the other modes have no markers); the pane dropped there becomes
// its tab.
TEST_F(DemoTabsGui, TheSmartCentreMarkerMakesATab) {
#ifdef NV_HAVE_XTEST
  Told start = Start({"--reset"});
  ASSERT_TRUE(start.complete);
  const Rect project = start.pane["Project"];
  const Point overProject{(project.l + project.r) / 2, (project.t + project.b) / 2 + 60};
  PressAndPull(start.caption["Find"], MiddleOf(start), overProject);
  Told over = HoldUntil(overProject, [](const Told& k) { return k.centreShown; });
  ASSERT_TRUE(over.centreShown) << "no centre marker over Project";
  const Point centre = over.centre;
  nv::test::XMoveInSteps(dpy, overProject.x, overProject.y, centre.x, centre.y, 4);
  Told onCentre = HoldUntil(centre, [](const Told& k) { return k.marker == 8; });
  ASSERT_EQ(onCentre.marker, 8);
  EXPECT_EQ(onCentre.drag, "tab-marker");
  EXPECT_EQ(onCentre.dragTarget, "Project");
  Told after = Release();
  ASSERT_TRUE(after.Tabbed("Find")) << "Find is no tab";
  ASSERT_TRUE(after.Tabbed("Project"));
  EXPECT_TRUE(after.active["Find"]) << "the dropped pane is the group's shown tab";
  EXPECT_EQ(after.focus, "Find");
  const std::map<std::string, std::string> layout = Quit(after);
  EXPECT_EQ(layout.at("Find").rfind("tabbed left ", 0), 0u) << layout.at("Find");
#endif
}

// Watch floated by a double click on its caption; Find dropped on the
// floating frame's caption: one floating group. A double click on the
// group's caption sends Find back to the bottom and Watch to the right.
TEST_P(DemoTabsGuiEachMode, ADoubleClickSendsEachPaneOfAFloatingGroupHome) {
#ifdef NV_HAVE_XTEST
  Told start = Start({"--reset"});
  ASSERT_TRUE(start.complete);
  DoubleClick(start.caption["Watch"]);
  Told floated = Ask();
  ASSERT_TRUE(nv::test::XTopLevelNamed(dpy, "Watch", true)) << "Watch does not float";
  const Point watchCaption = floated.caption["Watch"];
  Told held = DropOnCaption(floated, "Find", watchCaption, "Watch");
  Told grouped = Release();
  ASSERT_TRUE(grouped.Tabbed("Find")) << "Find is no tab of the floating Watch";
  ASSERT_TRUE(grouped.Tabbed("Watch"));
  DoubleClick(grouped.caption["Find"]);
  Told home = Ask();
  EXPECT_FALSE(home.Tabbed("Find"));
  EXPECT_FALSE(home.Tabbed("Watch"));
  const std::map<std::string, std::string> layout = Quit(home);
  EXPECT_EQ(layout.at("Find").rfind("docked bottom ", 0), 0u) << layout.at("Find");
  EXPECT_EQ(layout.at("Watch").rfind("docked right ", 0), 0u) << layout.at("Watch");
  (void)held;
#endif
}

// A docked group (Find with Project) and a floating one (Output with
// Watch): the next start shows both as they were left.
TEST_P(DemoTabsGuiEachMode, TheNextStartBringsTheGroupsBack) {
#ifdef NV_HAVE_XTEST
  std::map<std::string, std::string> first;
  {
    Told grouped;
    ASSERT_NO_FATAL_FAILURE(MakeTwoGroups(grouped));
    first = Quit(grouped);
  }
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first["Output"].rfind("tabbed floating ", 0), 0u) << first["Output"];
  EXPECT_EQ(first["Watch"].rfind("tabbed floating ", 0), 0u) << first["Watch"];
  EXPECT_EQ(first["Find"].rfind("tabbed left ", 0), 0u) << first["Find"];
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--quit", "--print-layout"}, env);
  EXPECT_EQ(ReadLayout(again), first);
  again.Wait();
#endif
}

// Whether two of the demo's pane lines agree: the same words, each number
// within `by` of the other (a window manager may place a frame a pixel or
// two off from where it was).
bool SameLayoutLine(const std::string& a, const std::string& b, int by) {
  const std::vector<std::string> wa = demogui::Words(a), wb = demogui::Words(b);
  if (wa.size() != wb.size()) return false;
  for (size_t i = 0; i < wa.size(); ++i) {
    char* endA = nullptr;
    char* endB = nullptr;
    const long na = std::strtol(wa[i].c_str(), &endA, 10), nb = std::strtol(wb[i].c_str(), &endB, 10);
    const bool numbers = endA != wa[i].c_str() && *endA == 0 && endB != wb[i].c_str() && *endB == 0;
    if (numbers ? std::labs(na - nb) > by : wa[i] != wb[i]) return false;
  }
  return true;
}

// On a desktop with a window manager: a docked group (Find with Project), a
// floating one (Output with Watch) and Properties pinned away; the demo
// closed by the window manager's close and started again shows every pane
// where it was left.
TEST_P(DemoTabsGuiEachMode, UnderAWindowManagerTheCloseButtonKeepsEveryPanesPlace) {
#ifdef NV_HAVE_XTEST
  std::string why;
  if (!StartWindowManager(why)) GTEST_SKIP() << why;
  std::map<std::string, std::string> first;
  {
    Told grouped;
    ASSERT_NO_FATAL_FAILURE(MakeTwoGroups(grouped));
    ASSERT_EQ(grouped.pin.count("Properties"), 1u);
    nv::test::XClick(dpy, grouped.pin["Properties"].x, grouped.pin["Properties"].y);
    Told pinned = AskUntil([](const Told& told) { return told.autohide.count("Properties") != 0; });
    ASSERT_TRUE(pinned.complete);
    ASSERT_EQ(pinned.autohide.count("Properties"), 1u) << "Properties was not pinned away";
    const ::Window frame = nv::test::XInputTarget();
    ASSERT_NE(frame, 0u);
    nv::test::XInputTarget() = 0;
    nv::test::XAskToClose(dpy, frame);
    first = ReadLayout(*demo);
    EXPECT_EQ(demo->Wait(), 0);
    demo.reset();
  }
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first["Find"].rfind("tabbed left ", 0), 0u) << first["Find"];
  EXPECT_EQ(first["Project"].rfind("tabbed left ", 0), 0u) << first["Project"];
  EXPECT_EQ(first["Output"].rfind("tabbed floating ", 0), 0u) << first["Output"];
  EXPECT_EQ(first["Watch"].rfind("tabbed floating ", 0), 0u) << first["Watch"];
  EXPECT_EQ(first["Properties"].rfind("autohide left ", 0), 0u) << first["Properties"];
  nv::test::ChildProcess again(UIKIT_DOCK_DEMO, {"--quit", "--print-layout"}, env);
  const std::map<std::string, std::string> second = ReadLayout(again);
  again.Wait();
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, line] : first)
    EXPECT_TRUE(SameLayoutLine(second.at(name), line, 2)) << name << ": was " << line << ", is " << second.at(name);
#endif
}

INSTANTIATE_TEST_SUITE_P(EachMode, DemoTabsGuiEachMode, ::testing::Values("outline", "immediate", "smart"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
