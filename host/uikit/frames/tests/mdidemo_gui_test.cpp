// The MDI demo on a private X server: three documents open in a group, the
// last dragged with the pointer into a new group, one activated from the
// Windows dialog, full screen on and off with the keys, and after a restart
// the same groups with the same documents. Then what a user sees of the
// frame's bars: the menu bar above the toolbar, the status bar with its
// prompts and key indicators, print preview's page text, a document tab's
// menu, and full screen with the tab strips shown and its button back.
// Under a window manager: the panes made a floating group of tabs and pinned
// away, the demo closed by the manager's close, and every pane back in its
// place at the next start.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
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
  int frameActive = -1;                                // the frame is the active window
  std::map<std::string, std::vector<int>> bars;        // menubar, toolbar, statusbar, fullscreen
  std::map<std::string, std::pair<int, int>> buttons;  // the toolbar's, by label ("_" for blanks)
  std::string status;                                  // the message pane
  std::vector<std::string> indicators;
  int preview = -1;
  std::vector<std::string> tabMenu;                    // the items of a tab menu that opened
  struct Pane {
    std::string state;            // docked, tabbed, floating, autohide
    std::pair<int, int> caption;  // where a hand takes it (or its button when pinned away)
    std::vector<int> rect;
  };
  std::map<std::string, Pane> panes;
  std::map<std::string, std::pair<int, int>> pins;  // a docked pane's pin button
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
    } else if (kind == "frameactive") {
      in >> p.frameActive;
    } else if (kind == "bar") {
      std::string name;
      std::vector<int> r(4);
      in >> name >> r[0] >> r[1] >> r[2] >> r[3];
      p.bars[name] = r;
    } else if (kind == "button") {
      std::string name;
      int x = 0, y = 0;
      in >> name >> x >> y;
      p.buttons[name] = {x, y};
    } else if (kind == "status") {
      std::getline(in >> std::ws, p.status);
    } else if (kind == "indicator") {
      std::string text;
      std::getline(in >> std::ws, text);
      p.indicators.push_back(text);
    } else if (kind == "preview") {
      in >> p.preview;
    } else if (kind == "tabmenu") {
      for (std::string item; in >> item;) p.tabMenu.push_back(item);
    } else if (kind == "pane") {
      std::string name;
      Places::Pane pane;
      pane.rect.resize(4);
      in >> name >> pane.state >> pane.caption.first >> pane.caption.second >> pane.rect[0] >> pane.rect[1] >>
          pane.rect[2] >> pane.rect[3];
      p.panes[name] = pane;
    } else if (kind == "autohide") {
      std::string name;
      Places::Pane pane;
      pane.state = "autohide";
      in >> name >> pane.caption.first >> pane.caption.second;
      p.panes[name] = pane;
    } else if (kind == "pin") {
      std::string name;
      int x = 0, y = 0;
      in >> name >> x >> y;
      p.pins[name] = {x, y};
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

// Reads the demo's reports until one satisfies `done` (the last one read
// when the demo stops answering first). However many reports come before
// it: the real time limit is a last guard only.
template <class Done>
Places ReadUntil(nv::test::ChildProcess& demo, Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < limit) {
    Places p = Read(demo);
    if (done(p) || (p.window.empty() && p.tabMenu.empty())) return p;
  }
  return {};
}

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
  return nv::test::WaitUntil([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    const ::Window window = nv::test::XTopLevelNamed(dpy, title, true);
    return window != 0 && focus == window;
  });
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

TEST(MdiDemoGui, BarsPromptsPreviewTabMenuAndFullScreen) {
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "the mouse and keys need the XTEST extension's library (libxtst-dev)";
#else
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
  nv::test::TempDir tmp("mdidemobars");
  ASSERT_TRUE(tmp.Ok());
  const std::string dir = tmp.path().string();
  std::vector<std::string> args{"--reset", "--events"};
  for (const char* name : {"one.txt", "two.txt"}) {
    args.push_back(dir + "/" + name);
    std::ofstream(args.back()) << "The document " << name << "\n";
  }
  const std::vector<std::string> env{"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"};
  nv::test::ChildProcess demo(UIKIT_MDI_DEMO, args, env);
  const Places start = Read(demo);
  ASSERT_TRUE(WaitForFocus(dpy, "MDI demo"));
  const ::Window xwin = nv::test::XTopLevelNamed(dpy, "MDI demo", true);
  ASSERT_TRUE(xwin);
  // Each input below is handled by the demo before the next is given.
  nv::test::XInputTarget() = xwin;

  // The menu bar has the top row, the toolbar the row below it, the status
  // bar the bottom with the idle prompt and the key indicators; the
  // documents lie between them.
  for (const char* bar : {"menubar", "toolbar", "statusbar"}) ASSERT_EQ(start.bars.count(bar), 1u) << bar;
  const std::vector<int>& menu = start.bars.at("menubar");
  const std::vector<int>& tools = start.bars.at("toolbar");
  const std::vector<int>& status = start.bars.at("statusbar");
  EXPECT_LE(menu[3], tools[1]) << "the toolbar is not under the menu bar";
  EXPECT_GT(tools[3] - tools[1], 0);
  EXPECT_GT(status[3] - status[1], 0);
  EXPECT_GE(status[3], start.window[3] - 12) << "the status bar at the frame's bottom";
  ASSERT_EQ(start.groupRects.count(0), 1u);
  EXPECT_GE(start.groupRects.at(0)[1], tools[3]);
  EXPECT_LE(start.groupRects.at(0)[3], status[1]);
  EXPECT_EQ(start.status, "Ready");
  ASSERT_EQ(start.indicators.size(), 2u);
  EXPECT_EQ(start.indicators[0].substr(0, 3), "CAP");
  EXPECT_EQ(start.indicators[1].substr(0, 3), "NUM");

  // The pointer resting on a toolbar button shows its prompt.
  ASSERT_EQ(start.buttons.count("New"), 1u);
  const auto newButton = start.buttons.at("New");
  nv::test::XPointerTo(dpy, newButton.first, newButton.second);
  nv::test::XPointerTo(dpy, newButton.first + 1, newButton.second);
  EXPECT_EQ(Ask(dpy, demo).status, "Opens a new empty document");
  nv::test::XPointerTo(dpy, (start.window[0] + start.window[2]) / 2, (start.window[1] + start.window[3]) / 2);

  // A right click on a tab offers the tab's menu; its new vertical group
  // takes the document.
  ASSERT_EQ(start.tabs.count("one.txt"), 1u);
  nv::test::XRightClick(dpy, start.tabs.at("one.txt").first, start.tabs.at("one.txt").second);
  const Places menuShown = ReadUntil(demo, [](const Places& p) { return !p.tabMenu.empty(); });
  EXPECT_EQ(menuShown.tabMenu, (std::vector<std::string>{"Close", "NewVertical", "NewHorizontal"}));
  XKey(dpy, XK_v);
  const Places split = ReadUntil(demo, [](const Places& p) { return p.groups.size() == 2; });
  EXPECT_EQ(split.groups, (std::vector<std::vector<std::string>>{{"two.txt"}, {"one.txt"}}));
  EXPECT_EQ(split.active, "one.txt");

  // Print preview of the active document: its page in the status bar. The
  // first close request ends the preview, not the demo.
  XKey(dpy, XK_p, XK_Control_L);
  const Places preview = ReadUntil(demo, [](const Places& p) { return p.preview == 1; });
  EXPECT_EQ(preview.preview, 1);
  EXPECT_EQ(preview.status, "Page 1");
  XKey(dpy, XK_q, XK_Control_L);
  EXPECT_EQ(Ask(dpy, demo).preview, 0);

  // Full screen: the menu bar on top, the tab strips below it, and the
  // button that ends it.
  XKey(dpy, XK_f, XK_Control_L);
  const Places full = ReadUntil(demo, [](const Places& p) { return p.fullscreen == 1; });
  ASSERT_EQ(full.fullscreen, 1);
  ASSERT_EQ(full.bars.count("menubar"), 1u);
  ASSERT_EQ(full.bars.count("fullscreen"), 1u);
  ASSERT_EQ(full.groupRects.size(), 2u);
  for (const auto& group : full.groupRects) EXPECT_GE(group.second[1], full.bars.at("menubar")[3]) << group.first;
  for (const auto& tab : full.tabs) EXPECT_GT(tab.second.second, full.bars.at("menubar")[3]) << tab.first;

  // Each way out of full screen gives back the frame as it was, active and
  // taking keys (Ctrl+E is answered only by the frame): the floating bar's
  // button, the View menu's command, the shortcut. The mode is entered
  // from the toolbar each time.
  const struct {
    const char* way;
    void (*leave)(Display*, const Places&);
  } ways[] = {
      {"the floating bar's button",
       [](Display* d, const Places& p) {
         const std::vector<int>& bar = p.bars.at("fullscreen");
         nv::test::XClick(d, (bar[0] + bar[2]) / 2, (bar[1] + bar[3]) / 2);
       }},
      {"View > Full Screen",
       [](Display* d, const Places&) {
         XKey(d, XK_v, XK_Alt_L);
         XKey(d, XK_f);
       }},
      {"Ctrl+F", [](Display* d, const Places&) { XKey(d, XK_f, XK_Control_L); }},
  };
  Places normal = Ask(dpy, demo);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    ASSERT_EQ(normal.buttons.count("Full_Screen"), 1u);
    const auto fullButton = normal.buttons.at("Full_Screen");
    nv::test::XClick(dpy, fullButton.first, fullButton.second);
    const Places on = ReadUntil(demo, [](const Places& p) { return p.fullscreen == 1; });
    ASSERT_EQ(on.fullscreen, 1);
    ASSERT_EQ(on.bars.count("fullscreen"), 1u);
    EXPECT_EQ(on.frameActive, 1);
    way.leave(dpy, on);
    ReadUntil(demo, [](const Places& p) { return p.fullscreen == 0; });
    // The server's keyboard is the frame's, and the frame knows it is active.
    ASSERT_TRUE(WaitForFocus(dpy, "MDI demo")) << "the frame does not get the keyboard back";
    normal = Ask(dpy, demo);
    ASSERT_FALSE(normal.window.empty()) << "the frame does not take keys";
    EXPECT_EQ(normal.fullscreen, 0);
    EXPECT_EQ(normal.frameActive, 1) << "the frame lost its activation";
    EXPECT_EQ(normal.window, start.window);
    EXPECT_EQ(normal.bars.count("fullscreen"), 0u);
    EXPECT_EQ(normal.bars.count("statusbar"), 1u);
    ASSERT_EQ(normal.bars.count("menubar"), 1u);
    ASSERT_EQ(normal.bars.count("toolbar"), 1u);
    EXPECT_EQ(normal.bars.at("menubar"), menu);
    EXPECT_EQ(normal.bars.at("toolbar"), tools) << "the toolbar row moved";
  }

  // The layout saved at the end comes back at the next start, with the
  // menu bar above the toolbar, and again after full screen there.
  XKey(dpy, XK_q, XK_Control_L);
  nv::test::XInputTarget() = 0;
  EXPECT_TRUE(Ended(demo)) << "Ctrl+Q closes the demo";

  nv::test::ChildProcess again(UIKIT_MDI_DEMO, {"--events"}, env);
  const Places restarted = Read(again);
  ASSERT_TRUE(WaitForFocus(dpy, "MDI demo"));
  nv::test::XInputTarget() = nv::test::XTopLevelNamed(dpy, "MDI demo", true);
  for (int round = 0; round < 2; ++round) {
    const Places p = round == 0 ? restarted : Ask(dpy, again);
    SCOPED_TRACE(round == 0 ? "after the restart" : "after full screen on and off");
    ASSERT_EQ(p.bars.count("menubar"), 1u);
    ASSERT_EQ(p.bars.count("toolbar"), 1u);
    EXPECT_EQ(p.bars.at("menubar"), menu);
    EXPECT_EQ(p.bars.at("toolbar"), tools);
    EXPECT_EQ(p.frameActive, 1);
    if (round == 0) {
      XKey(dpy, XK_f, XK_Control_L);
      EXPECT_EQ(ReadUntil(again, [](const Places& q) { return q.fullscreen == 1; }).fullscreen, 1);
      XKey(dpy, XK_f, XK_Control_L);
      EXPECT_EQ(ReadUntil(again, [](const Places& q) { return q.fullscreen == 0; }).fullscreen, 0);
    }
  }
  XKey(dpy, XK_q, XK_Control_L);
  nv::test::XInputTarget() = 0;
  EXPECT_TRUE(Ended(again)) << "Ctrl+Q closes the demo";
  XCloseDisplay(dpy);
#endif
}

#ifdef NV_HAVE_XTEST
// A window manager on the server, as on a person's desktop: it frames the
// windows and closes them. Empty when there is none to run (the reason in
// `why`); it has started once it names itself on the root window.
std::unique_ptr<nv::test::ChildProcess> StartWindowManager(Display* dpy, const std::string& display,
                                                           std::string& why) {
  const std::string program = nv::test::PrivateXServer::FindProgram("openbox");
  if (program.empty()) {
    why = "openbox is not installed (Debian package openbox)";
    return nullptr;
  }
  auto wm = std::make_unique<nv::test::ChildProcess>(program.c_str(), std::vector<std::string>{"--sm-disable"},
                                                     std::vector<std::string>{"DISPLAY=" + display});
  if (nv::test::XWaitForWindowManager(dpy)) return wm;
  why = "the window manager did not start";
  return nullptr;
}

// The pane lines the demo prints as it closes (--print-layout), by pane;
// the reading ends with the demo's output.
std::map<std::string, std::string> ReadLayout(nv::test::ChildProcess& demo) {
  std::map<std::string, std::string> layout;
  for (std::string line = demo.Line(); line.find("<eof>") == std::string::npos &&
                                       line.find("<no answer>") == std::string::npos;
       line = demo.Line()) {
    std::istringstream in(line);
    std::string name, state;
    in >> name >> state;
    if ((name == "Files" || name == "Output" || name == "Classes") &&
        (state == "docked" || state == "tabbed" || state == "floating" || state == "autohide" || state == "hidden"))
      layout[name] = line;
  }
  return layout;
}

// Whether two layout lines agree: the same words, each number within `by`
// of the other (a window manager may put a frame a pixel or two off).
bool SameLayoutLine(const std::string& a, const std::string& b, int by) {
  std::istringstream ia(a), ib(b);
  std::string wa, wb;
  while (true) {
    const bool more = static_cast<bool>(ia >> wa), moreB = static_cast<bool>(ib >> wb);
    if (more != moreB) return false;
    if (!more) return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const long na = std::strtol(wa.c_str(), &endA, 10), nb = std::strtol(wb.c_str(), &endB, 10);
    const bool numbers = endA != wa.c_str() && *endA == 0 && endB != wb.c_str() && *endB == 0;
    if (numbers ? std::labs(na - nb) > by : wa != wb) return false;
  }
}
#endif

// On a desktop with a window manager: Output floated by a double click on
// its caption, Files dropped on the floating frame's caption (a floating
// group of two tabs), Classes pinned away. Closed by the window manager's
// close, the demo starts again with every pane where it was left.
TEST(MdiDemoGui, PanesAsFloatingTabsAndPinnedAwayComeBackAfterTheWindowManagersClose) {
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "the mouse and keys need the XTEST extension's library (libxtst-dev)";
#else
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
  std::string why;
  std::unique_ptr<nv::test::ChildProcess> wm = StartWindowManager(dpy, server.Display(), why);
  if (!wm) {
    XCloseDisplay(dpy);
    GTEST_SKIP() << why;
  }
  const std::vector<std::string> env{"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"};
  std::map<std::string, std::string> first;
  {
    nv::test::ChildProcess demo(UIKIT_MDI_DEMO, {"--reset", "--events", "--print-layout"}, env);
    const Places start = Read(demo);
    for (const char* name : {"Files", "Output", "Classes"})
      ASSERT_EQ(start.panes.count(name), 1u) << name << " is not shown";
    ASSERT_EQ(start.panes.at("Output").state, "docked");
    ASSERT_EQ(start.pins.count("Classes"), 1u) << "Classes has no pin";
    const ::Window frame = nv::test::XTopLevelNamed(dpy, "MDI demo", true);
    ASSERT_TRUE(frame);
    // Each input below is handled by the demo before the next is given.
    nv::test::XInputTarget() = frame;

    // A double click on Output's caption, as a hand gives it.
    const auto output = start.panes.at("Output").caption;
    nv::test::XPointerTo(dpy, output.first, output.second);
    for (int i = 0; i < 2; ++i) {
      XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
      XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XSync(dpy, False);
    ASSERT_TRUE(nv::test::XInputHandled(dpy, frame));
    const Places floated = ReadUntil(demo, [](const Places& p) {
      return p.panes.count("Output") && p.panes.at("Output").state == "floating";
    });
    ASSERT_EQ(floated.panes.count("Output"), 1u);
    ASSERT_EQ(floated.panes.at("Output").state, "floating") << "a double click did not float Output";

    // The floating frame first floats over Files' caption: it is taken by
    // its caption into the middle of the documents' area.
    const auto from = floated.panes.at("Output").caption;
    ASSERT_EQ(floated.window.size(), 4u);
    const std::pair<int, int> middle{(floated.window[0] + floated.window[2]) / 2,
                                     (floated.window[1] + floated.window[3]) / 2};
    nv::test::XPointerTo(dpy, from.first, from.second);
    nv::test::XLeftButton(dpy, true);
    nv::test::XMoveInSteps(dpy, from.first, from.second, middle.first, middle.second, 8);
    nv::test::XLeftButton(dpy, false);
    const Places moved = ReadUntil(demo, [&](const Places& p) {
      return p.panes.count("Output") && p.panes.at("Output").caption != from;
    });
    ASSERT_EQ(moved.panes.count("Output"), 1u);
    ASSERT_EQ(moved.panes.at("Output").state, "floating");
    const std::vector<int>& at = moved.panes.at("Output").rect;
    EXPECT_TRUE(middle.first >= at[0] - 20 && middle.first < at[2] + 20 && middle.second >= at[1] - 60 &&
                middle.second < at[3])
        << "Output floats at " << at[0] << "," << at[1] << "," << at[2] << "," << at[3] << ", let go at "
        << middle.first << "," << middle.second;

    // Files by its caption onto the floating frame's caption.
    const auto files = moved.panes.at("Files").caption;
    const auto onto = moved.panes.at("Output").caption;
    nv::test::XPointerTo(dpy, files.first, files.second);
    nv::test::XLeftButton(dpy, true);
    nv::test::XMoveInSteps(dpy, files.first, files.second, files.first + 40, files.second + 30, 4);
    nv::test::XMoveInSteps(dpy, files.first + 40, files.second + 30, onto.first + 30, onto.second, 8);
    nv::test::XPointerTo(dpy, onto.first + 30, onto.second);
    nv::test::XLeftButton(dpy, false);
    const Places grouped = ReadUntil(demo, [](const Places& p) {
      return p.panes.count("Files") && p.panes.at("Files").state == "tabbed";
    });
    ASSERT_EQ(grouped.panes.count("Files"), 1u);
    ASSERT_EQ(grouped.panes.at("Files").state, "tabbed") << "Files is no tab of the floating Output";
    ASSERT_EQ(grouped.panes.at("Output").state, "tabbed");

    // Classes pinned away to its edge.
    ASSERT_EQ(grouped.pins.count("Classes"), 1u);
    nv::test::XClick(dpy, grouped.pins.at("Classes").first, grouped.pins.at("Classes").second);
    const Places pinned = ReadUntil(demo, [](const Places& p) {
      return p.panes.count("Classes") && p.panes.at("Classes").state == "autohide";
    });
    ASSERT_EQ(pinned.panes.count("Classes"), 1u);
    ASSERT_EQ(pinned.panes.at("Classes").state, "autohide") << "the pin did not pin Classes away";

    nv::test::XInputTarget() = 0;
    nv::test::XAskToClose(dpy, frame);
    first = ReadLayout(demo);
    EXPECT_EQ(demo.Wait(), 0);
  }
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first["Files"].rfind("Files tabbed floating ", 0), 0u) << first["Files"];
  EXPECT_EQ(first["Output"].rfind("Output tabbed floating ", 0), 0u) << first["Output"];
  EXPECT_EQ(first["Classes"].rfind("Classes autohide right ", 0), 0u) << first["Classes"];

  nv::test::ChildProcess again(UIKIT_MDI_DEMO, {"--quit", "--print-layout"}, env);
  const std::map<std::string, std::string> second = ReadLayout(again);
  again.Wait();
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, line] : first) {
    ASSERT_EQ(second.count(name), 1u) << name;
    // A pinned-away pane starts hidden on its edge, whether or not it was
    // slid out as the demo closed: its state and edge are what it keeps.
    if (line.find(" autohide ") != std::string::npos)
      EXPECT_EQ(second.at(name).substr(0, second.at(name).find(' ', name.size() + 10)),
                line.substr(0, line.find(' ', name.size() + 10)))
          << name << ": was " << line << ", is " << second.at(name);
    else
      EXPECT_TRUE(SameLayoutLine(second.at(name), line, 2)) << name << ": was " << line << ", is " << second.at(name);
  }
  wm.reset();
  XCloseDisplay(dpy);
#endif
}

}  // namespace
