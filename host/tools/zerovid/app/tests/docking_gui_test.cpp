// Zerovid's panes arranged with the real mouse on a private X server under a
// window manager, as a person arranges them on a desktop, in each docking
// mode: each pane of the information group is torn off its tab and floats
// where the mouse let it go, a floating pane dragged onto the group's caption
// or tab strip becomes a tab again, a chart pane floated docks at another
// edge. After the arrangements Zerovid is closed by the window manager's
// close and started again, and every pane is back where it was. With the
// smart markers, a floating pane held on the group's centre marker shows
// only the tab it would become, whichever marker it came from. The view
// takes the room a docked pane leaves at once, a tab pulled out of its strip
// leaves nothing of the drag drawn on it, and a floating pane is Zerovid's
// own window on the desktop: under another program's active window, gone
// while Zerovid is minimised. Every input is handled by the program before
// the next (the input check); the places are the program's own answers (the
// frame's pane-place message).
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/FrameCommands.h"
#include "app/MainFrame.h"
#include "app/PanePlaces.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "program_x_test_support.h"

NV_TEST_SANDBOX();

namespace {

using program_test::ReadText;
using program_test::WaitFor;

struct Rect {
  long l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
  bool Contains(long x, long y) const { return x >= l && x < r && y >= t && y < b; }
  long CentreX() const { return (l + r) / 2; }
  long CentreY() const { return (t + b) / 2; }
};

std::string Show(const Rect& r) {
  return std::to_string(r.l) + "," + std::to_string(r.t) + "," + std::to_string(r.r) + "," + std::to_string(r.b);
}

bool Near(const Rect& a, const Rect& b, long by = 2) {
  return std::labs(a.l - b.l) <= by && std::labs(a.t - b.t) <= by && std::labs(a.r - b.r) <= by &&
         std::labs(a.b - b.b) <= by;
}

// What Zerovid tells of one pane.
struct Pane {
  PaneState state = PaneState::kHidden;
  long side = 0;
  Rect window, handle, pin, group;
  long tab = -1;
  bool active = false;
  bool dragging = false;
};

// The information group's panes, in the order Zerovid makes their tabs, and
// the chart panes.
struct PaneName {
  UINT id;
  const char* name;
};
constexpr PaneName kGroup[] = {{ID_VIEW_STATISTICS, "Statistics"},
                            {ID_VIEW_TRANSFER_INFO, "Transfer Information"},
                            {ID_VIEW_PHY_PIB, "PHY PIB"},
                            {ID_VIEW_MAC_PIB, "MAC PIB"},
                            {ID_VIEW_SYSTEM_INFO, "System Information"}};
constexpr PaneName kBer{ID_VIEW_BER, "Log (Bit Error Rate)"};
constexpr PaneName kPer{ID_VIEW_PER, "Log (Packet Error Rate)"};

std::string ShowPane(const Pane& p) {
  static const char* const kStates[] = {"hidden", "docked", "tab", "floating", "autohide"};
  std::string s = kStates[static_cast<int>(p.state)];
  s += " side " + std::to_string(p.side) + " at " + Show(p.window);
  if (p.state == PaneState::kTab) s += " tab " + std::to_string(p.tab) + " of " + Show(p.group);
  return s;
}

struct Mode {
  const char* name;
  UINT value;  // the registry's DockingMode
};

class ZerovidPanes : public program_test::ProgramOnX, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    ProgramOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This program asks Zerovid across processes and shows nothing: it keeps
    // off the displays, which come and go with each test. Zerovid and the
    // window manager are told this test's server.
    unsetenv("DISPLAY");
    unsetenv("NORVALE_DISPLAY");
    // A window manager, as on a person's desktop: it frames the windows,
    // places them and closes them.
    const std::string wm = nv::test::PrivateXServer::FindProgram("openbox");
    if (wm.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    m_wm = std::make_unique<nv::test::ChildProcess>(wm.c_str(), std::vector<std::string>{"--sm-disable"},
                                                    std::vector<std::string>{"DISPLAY=" + m_server.Display()});
    ASSERT_TRUE(nv::test::XWaitForWindowManager(m_dpy)) << "the window manager did not start";
    CWinApp settings("Zerovid");
    settings.SetRegistryKey("Norvale");
    settings.WriteProfileInt("General", "DockingMode", static_cast<int>(GetParam().value));
  }
  void TearDown() override {
    ProgramOnX::TearDown();
    m_wm.reset();
  }

  static ::Window WindowProperty(::Window w, Atom name, Display* dpy) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(dpy, w, name, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        data && n == 1 && format == 32)
      value = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return value;
  }
  ::Window WindowProperty(::Window w, Atom name) { return WindowProperty(w, name, m_dpy); }

  // The shown window titled `title`, framed by the window manager or not.
  ::Window Shown(const char* title) { return nv::test::XTopLevelNamed(m_dpy, title, true); }

  // Zerovid started against the fake modem, its frame shown and every input
  // from now on handled before the next is given. The demo registers the
  // servers in the test's registry at the first start only: once is enough.
  void Start() {
    std::vector<std::string> env{"DISPLAY=" + m_server.Display(), "NORVALE_DISPLAY=x11"};
    if (m_registered) env.push_back("ZEROVID_DEMO_REGISTERED=1");
    m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{}, env);
    const std::string where = After("zerovid-demo: the fake modem is on ");
    const size_t logAt = where.find("its log is ");
    ASSERT_NE(logAt, std::string::npos) << where;
    const std::string log = where.substr(logAt + 11);
    m_registered = true;
    ASSERT_TRUE(WaitFor([&] { return (m_frame = Shown(program_test::kFrameTitle)) != 0; }));
    nv::test::XInputTarget() = m_frame;
    // Started: the last thing the program asks the modem as it starts.
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("REQUEST 85") != std::string::npos; }));
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  }
  // Closed as the window manager's close button closes it; the program ends.
  void Close() {
    nv::test::XInputTarget() = 0;
    nv::test::XAskToClose(m_dpy, m_frame);
    EXPECT_EQ(m_demo->Wait(), 0);
    m_demo.reset();
    m_frame = 0;
  }

  Pane Ask(UINT id) {
    static const UINT message = ::RegisterWindowMessage(kPanePlaceMessage);
    HWND main = MainWindow();
    Pane p;
    if (main == nullptr) return p;
    auto field = [&](PaneField f) { return static_cast<long>(::SendMessage(main, message, id, static_cast<LPARAM>(f))); };
    p.state = static_cast<PaneState>(field(PaneField::kState));
    p.side = field(PaneField::kSide);
    p.window = {field(PaneField::kLeft), field(PaneField::kTop), field(PaneField::kRight), field(PaneField::kBottom)};
    p.handle = {field(PaneField::kHandleLeft), field(PaneField::kHandleTop), field(PaneField::kHandleRight),
                field(PaneField::kHandleBottom)};
    p.pin = {field(PaneField::kPinLeft), field(PaneField::kPinTop), field(PaneField::kPinRight),
             field(PaneField::kPinBottom)};
    p.tab = field(PaneField::kTabIndex);
    p.group = {field(PaneField::kGroupLeft), field(PaneField::kGroupTop), field(PaneField::kGroupRight),
               field(PaneField::kGroupBottom)};
    p.active = field(PaneField::kActive) != 0;
    p.dragging = field(PaneField::kDragging) == TRUE;
    return p;
  }
  std::map<UINT, Pane> AskAll() {
    std::map<UINT, Pane> all;
    for (const auto& n : kGroup) all[n.id] = Ask(n.id);
    all[kBer.id] = Ask(kBer.id);
    all[kPer.id] = Ask(kPer.id);
    return all;
  }
  static const char* NameOf(UINT id) {
    for (const auto& n : kGroup)
      if (n.id == id) return n.name;
    return id == kBer.id ? kBer.name : id == kPer.id ? kPer.name : "?";
  }

  // The frame's client area on the screen, as the window manager placed it.
  Rect FrameRect() {
    XWindowAttributes at{};
    Rect r;
    if (!XGetWindowAttributes(m_dpy, m_frame, &at)) return r;
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(m_dpy, m_frame, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
    return {x, y, x + at.width, y + at.height};
  }
  // Whether the top-level window holding `upper` (its window manager's
  // frame) is stacked above the one holding `lower`.
  bool StackedAbove(::Window upper, ::Window lower) {
    const ::Window rootWindow = DefaultRootWindow(m_dpy);
    auto topOf = [&](::Window w) {
      for (int depth = 0; depth < 8; ++depth) {
        ::Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(m_dpy, w, &root, &parent, &kids, &n)) return w;
        if (kids) XFree(kids);
        if (parent == 0 || parent == rootWindow) return w;
        w = parent;
      }
      return w;
    };
    const ::Window a = topOf(upper), b = topOf(lower);
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(m_dpy, rootWindow, &root, &parent, &kids, &n)) return false;
    int at = -1, bt = -1;  // bottom first
    for (unsigned i = 0; i < n; ++i) {
      if (kids[i] == a) at = static_cast<int>(i);
      if (kids[i] == b) bt = static_cast<int>(i);
    }
    if (kids) XFree(kids);
    return at >= 0 && bt >= 0 && at > bt;
  }

  // The frame's docking area (Zerovid's answer for no pane).
  Rect DockArea() {
    static const UINT message = ::RegisterWindowMessage(kPanePlaceMessage);
    HWND main = MainWindow();
    if (main == nullptr) return {};
    auto field = [&](PaneField f) {
      return static_cast<long>(::SendMessage(main, message, kDockArea, static_cast<LPARAM>(f)));
    };
    return {field(PaneField::kLeft), field(PaneField::kTop), field(PaneField::kRight), field(PaneField::kBottom)};
  }
  // The frame's view (the RSSI/SNR chart), as Zerovid tells it.
  Rect View() {
    static const UINT message = ::RegisterWindowMessage(kPanePlaceMessage);
    HWND main = MainWindow();
    if (main == nullptr) return {};
    auto field = [&](PaneField f) { return static_cast<long>(::SendMessage(main, message, kView, static_cast<LPARAM>(f))); };
    return {field(PaneField::kLeft), field(PaneField::kTop), field(PaneField::kRight), field(PaneField::kBottom)};
  }
  // Presses at a point (a caption), pulls away and brings the pointer to the
  // frame's left edge, where the pane docks: held there without markers
  // (immediate: until it docked), with them let go on the left edge's
  // marker.
  void DragToTheLeftEdge(UINT id, long fromX, long fromY) {
    const bool smart = std::string(GetParam().name) == "smart";
    const Rect frame = FrameRect();
    const Rect area = DockArea();
    // The marker: 16 pixels inside the docking area's left side, 31 wide, in
    // the middle of its height. Without markers: on the edge, a third of the
    // way down.
    const long ex = smart ? area.l + 16 + 15 : frame.l + 4;
    const long ey = smart ? area.CentreY() : frame.t + (frame.b - frame.t) / 3;
    const Pane before = Ask(id);
    Move(fromX, fromY);
    Button(true);
    nv::test::XMoveInSteps(m_dpy, static_cast<int>(fromX), static_cast<int>(fromY), static_cast<int>(fromX - 20),
                           static_cast<int>(fromY + 20), 3);
    AwaitDragTaken(id, before, fromX - 20, fromY + 20);
    nv::test::XMoveInSteps(m_dpy, static_cast<int>(fromX - 20), static_cast<int>(fromY + 20), static_cast<int>(ex + 10),
                           static_cast<int>(ey), 6);
    if (std::string(GetParam().name) == "immediate")
      EXPECT_TRUE(HoldUntil(ex, ey, id, [](const Pane& p) { return p.side == CBRS_ALIGN_LEFT; }))
          << NameOf(id) << " held at the left edge never docked there";
    else
      Move(ex, ey);
    Button(false);
  }

  // A free point of the main view: left of the group, above the charts,
  // away from the middle (where the smart markers stand) and the edges.
  // The three points lie apart, so that a frame floating at one leaves
  // the others free.
  void ViewPoint(long* x, long* y, int which = 0) {
    const Pane group = Ask(kGroup[0].id);
    const Pane chart = Ask(kBer.id);
    const Rect frame = FrameRect();
    const long left = frame.l + 40, right = (group.group.Empty() ? group.window : group.group).l - 40;
    const long top = frame.t + 120, bottom = chart.window.Empty() ? frame.b - 60 : chart.window.t - 40;
    static const int kAcross[] = {1, 2, 4}, kDown[] = {1, 3, 4};
    *x = left + (right - left) * kAcross[which] / 5;
    *y = top + (bottom - top) * kDown[which] / 5;
  }

  void Move(long x, long y) {
    nv::test::XPointerTo(m_dpy, static_cast<int>(x), static_cast<int>(y));
    m_at = {x, y};
  }
  void Button(bool down) {
    nv::test::XLeftButton(m_dpy, down);
    if (down) m_pressed = m_at;
  }
  // A point of the rectangle's middle row away from the last press: a
  // press near the one before, soon after it and on the same window, is a
  // double click (a double-clicked tab floats at its recent place), and
  // the next tab often stands where the last one was pulled from.
  std::pair<long, long> PressPointIn(const Rect& r) const {
    const long y = r.CentreY(), quarter = (r.r - r.l) / 4;
    long best = r.CentreX();
    for (long x : {r.CentreX(), r.l + quarter, r.r - quarter})
      if (std::labs(x - m_pressed.first) > std::labs(best - m_pressed.first)) best = x;
    return {best, y};
  }
  // Holds the pointer at a point, with the small moves of a resting hand,
  // until the pane's place satisfies `done`; the real time limit is a last
  // guard only.
  bool HoldUntil(long x, long y, UINT id, const std::function<bool(const Pane&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0;; ++i) {
      Move(x + (i & 1), y);
      if (done(Ask(id))) break;
      if (std::chrono::steady_clock::now() > limit) return false;
      poll(nullptr, 0, 20);
    }
    Move(x, y);
    return true;
  }

  // Presses the pane's tab, pulls it up out of the strip and lets it go at
  // the point: the pane floats there.
  void TearOff(UINT id, long toX, long toY) {
    const Pane before = Ask(id);
    ASSERT_EQ(before.state, PaneState::kTab) << NameOf(id) << ": " << ShowPane(before);
    const auto [x, y] = PressPointIn(before.handle);
    // Onto the tab as a hand comes: the pointer may already rest on that
    // very point after the last drop, and a tab that never saw it arrive is
    // not pressed.
    Move(x + 3, y);
    Move(x, y);
    Button(true);
    // Out of the strip into the group's own area: the tab comes off.
    nv::test::XMoveInSteps(m_dpy, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x),
                           static_cast<int>(y - 40), 4);
    // Then at once to the drop point, and a rest there.
    Move(toX + 6, toY + 6);
    Move(toX, toY);
    Button(false);
    const Pane after = AfterDrag(id, [&](const Pane& p) { return p.state == PaneState::kFloating; });
    EXPECT_EQ(after.state, PaneState::kFloating) << NameOf(id) << ": " << ShowPane(after);
    // The frame stands where the mouse let it go: the point is on it.
    EXPECT_TRUE(after.window.Contains(toX, toY))
        << NameOf(id) << " floats at " << Show(after.window) << ", let go at " << toX << "," << toY;
  }

  // Whether a window of the program's own drawing (a popup the window
  // manager leaves alone, with no title: a marker, or the place marker
  // that shows where a dragged pane would dock) is shown over the point.
  bool PopupOver(long x, long y) {
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    bool over = false;
    if (!XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &kids, &n)) return false;
    for (unsigned i = 0; i < n && !over; ++i) {
      XWindowAttributes a{};
      char* name = nullptr;
      const bool named = XFetchName(m_dpy, kids[i], &name) && name && *name;
      if (name) XFree(name);
      over = !named && XGetWindowAttributes(m_dpy, kids[i], &a) && a.map_state == IsViewable && a.override_redirect &&
             x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
    }
    if (kids) XFree(kids);
    return over;
  }

  // Drags a floating pane by its caption onto a point and holds it there
  // until it is a tab (outline and smart: once the button comes up).
  void DropAsTab(UINT id, long toX, long toY) {
    const Pane before = Ask(id);
    ASSERT_EQ(before.state, PaneState::kFloating) << NameOf(id) << ": " << ShowPane(before);
    const long x = before.handle.l + 20, y = before.handle.CentreY();
    Move(x, y);
    Button(true);
    nv::test::XMoveInSteps(m_dpy, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + 30),
                           static_cast<int>(y + 20), 3);
    AwaitDragTaken(id, before, x + 30, y + 20);
    Move(toX + 4, toY + 2);
    if (std::string(GetParam().name) == "immediate")
      EXPECT_TRUE(HoldUntil(toX, toY, id, [](const Pane& p) { return p.state == PaneState::kTab; }))
          << NameOf(id) << " held over " << toX << "," << toY << " never became a tab";
    else
      Move(toX, toY);
    Button(false);
    const Pane after = AfterDrag(id, [](const Pane& p) { return p.state == PaneState::kTab; });
    EXPECT_EQ(after.state, PaneState::kTab) << NameOf(id) << ": " << ShowPane(after);
  }

  // Two presses of the left button at a point, quick enough and close
  // enough to be a double click.
  void DoubleClick(long x, long y) {
    Move(x, y);
    for (int i = 0; i < 2; ++i) {
      XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
      XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
    }
    XSync(m_dpy, False);
    nv::test::XSettle(m_dpy, 0);
    m_pressed = m_at;
  }

  // Waits for the pane's place to satisfy `done` (a click that the window
  // manager held may reach the program after its answer that it handled
  // its input); the real time limit is a last guard only.
  bool WaitForPane(UINT id, const std::function<bool(const Pane&)>& done) {
    return WaitFor([&] { return done(Ask(id)); });
  }

  // The pane once a drag that began with a press on one of Zerovid's framed
  // windows has been handled. The window manager holds such a press (it
  // focuses and raises windows on presses) until it lets it through, and
  // all pointer input after it with it; the program's answer that it has
  // handled its input can come before any of that reached it, the pane
  // still where it was. So the pane is awaited in the state the drag gives
  // it (`moved`: the press got through, and what was held behind it), then
  // asked again behind all input sent: its final place. The real time limit
  // is a last guard only.
  Pane AfterDrag(UINT id, const std::function<bool(const Pane&)>& moved) {
    WaitForPane(id, moved);
    nv::test::XSettle(m_dpy, 0);
    return Ask(id);
  }
  // Waits, amid a drag, for the pane to have left `before` (the press that
  // began the drag got through the window manager), the pointer resting at
  // x,y with a hand's small moves; the input sent since is then handled.
  // The program takes where the pointer is when it handles the press as the
  // drag's start, and a press the window manager let through only after the
  // pointer stopped starts a drag that has not moved yet: the next move
  // takes it. False when it never moved.
  bool DragTook(UINT id, const Pane& before, long x, long y) {
    const bool took = HoldUntil(
        x, y, id, [&](const Pane& p) { return p.state != before.state || !Near(p.window, before.window, 0); });
    nv::test::XSettle(m_dpy, 0);
    return took;
  }
  // Before the pointer goes on from a pull to a drop point, waits for the
  // program to have taken the press: a press handled late takes the drop
  // point as the drag's start, and the drag then never moves. In the smart
  // mode the drag must also have moved the pane (see DragTook): the markers
  // come with its first move, and a drag that has not moved when the button
  // comes up drops nothing. An outline drag moves only its outline, from the
  // first move after the press: the pointer moves a pixel back and forth
  // until the pane reports that it holds the mouse. An immediate drag is held
  // at its drop point until it took.
  void AwaitDragTaken(UINT id, const Pane& before, long x, long y) {
    const std::string mode = GetParam().name;
    bool took = true;
    if (mode == "smart") {
      took = DragTook(id, before, x, y);
      EXPECT_TRUE(took) << NameOf(id) << " pulled away stayed " << ShowPane(Ask(id));
    } else if (mode == "outline") {
      took = HoldUntil(x, y, id, [](const Pane& p) { return p.dragging; });
      EXPECT_TRUE(took) << NameOf(id) << " pulled away was never dragged: " << ShowPane(Ask(id));
    }
    // What the screen showed under the held pointer, for a drag that never began.
    if (!took) Shot("drag-not-taken-" + std::to_string(id));
  }

  // The items of the popup menu Zerovid has open (none when it has none).
  std::vector<UINT> OpenMenu() {
    static const UINT message = ::RegisterWindowMessage(kPanePlaceMessage);
    std::vector<UINT> items;
    HWND main = MainWindow();
    if (main == nullptr) return items;
    const LRESULT count = ::SendMessage(main, message, kOpenMenu, -1);
    for (LRESULT i = 0; i < count; ++i)
      items.push_back(static_cast<UINT>(::SendMessage(main, message, kOpenMenu, static_cast<LPARAM>(i))));
    return items;
  }
  static bool Lists(const std::vector<UINT>& items, UINT id) {
    for (UINT item : items)
      if (item == id) return true;
    return false;
  }

  // The layout the program starts with when it has none saved (the
  // arrangements of an earlier test of this run are kept from one start to
  // the next).
  void ForgetLayout() {
    CWinApp settings("Zerovid");
    settings.SetRegistryKey("Norvale");
    settings.DelRegTree(HKEY_CURRENT_USER, CString("Software\\Norvale\\Zerovid\\GUI Settings"));
  }

  // Every pane where it was at `before`, but for the one named.
  void ExpectOthersStay(const std::map<UINT, Pane>& before, UINT except, const std::string& what) {
    const std::map<UINT, Pane> now = AskAll();
    for (const auto& [id, was] : before) {
      if (id == except) continue;
      const Pane& is = now.at(id);
      SCOPED_TRACE(std::string(NameOf(id)) + " " + what + ": was " + ShowPane(was) + ", is " + ShowPane(is));
      EXPECT_EQ(is.state, was.state);
      if (was.state == PaneState::kTab) {
        EXPECT_TRUE(Near(is.group, was.group));
      } else {
        EXPECT_TRUE(Near(is.window, was.window));
      }
    }
  }

  // Closes Zerovid as a window manager does, starts it again and compares
  // every pane's place with the one before.
  void Restart(const std::string& what) {
    const std::map<UINT, Pane> before = AskAll();
    Shot(what + "-before");
    Close();
    Start();
    const std::map<UINT, Pane> after = AskAll();
    Shot(what + "-after");
    for (const auto& [id, was] : before) {
      const Pane& now = after.at(id);
      SCOPED_TRACE(std::string(NameOf(id)) + " after " + what + ": was " + ShowPane(was) + ", is " + ShowPane(now));
      EXPECT_EQ(now.state, was.state);
      EXPECT_EQ(now.side, was.side);
      switch (was.state) {
        case PaneState::kTab:
          EXPECT_EQ(now.tab, was.tab);
          EXPECT_EQ(now.active, was.active);
          EXPECT_TRUE(Near(now.group, was.group));
          break;
        case PaneState::kFloating:
        case PaneState::kDocked:
          EXPECT_TRUE(Near(now.window, was.window));
          break;
        default:
          break;
      }
    }
    // The tabs that shared a group share one again.
    for (const auto& [a, wasA] : before) {
      for (const auto& [b, wasB] : before) {
        if (a < b && wasA.state == PaneState::kTab && wasB.state == PaneState::kTab) {
          EXPECT_EQ(Near(wasA.group, wasB.group, 0), Near(after.at(a).group, after.at(b).group, 0))
              << NameOf(a) << " and " << NameOf(b) << " after " << what;
        }
      }
    }
  }

  // The screen's pixels in a rectangle, row by row.
  std::vector<unsigned long> Screen(const Rect& r) {
    std::vector<unsigned long> pixels;
    const int w = static_cast<int>(r.r - r.l), h = static_cast<int>(r.b - r.t);
    XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), static_cast<int>(r.l), static_cast<int>(r.t),
                              static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  // The screen's pixel at a point, as a person sees it.
  unsigned long ScreenPixel(long x, long y) {
    XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), static_cast<int>(x), static_cast<int>(y), 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // The screen for a look, in the build tree's review folder.
  void Shot(const std::string& what) {
    ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
    const std::string path = std::string(ZEROVID_REVIEW_DIR) + "/panes-" + GetParam().name + "-" + what + ".png";
    program_test::SaveScreenPng(m_dpy, path);
  }

  std::unique_ptr<nv::test::ChildProcess> m_wm;
  bool m_registered = false;
  std::pair<long, long> m_at{-100, -100}, m_pressed{-100, -100};
};

// Every arrangement is checked at once (where the pane ended) and by one
// restart at the end, as Zerovid's start against the modem is what takes
// the time: the group's panes torn off and put back as tabs by their
// caption or their tab strip, PHY PIB left floating, a chart floated and
// docked at the left edge.
TEST_P(ZerovidPanes, PanesTornOffFloatedAndDockedComeBackAfterARestart) {
  Start();
  Shot("start");
  const std::map<UINT, Pane> start = AskAll();
  for (const auto& n : kGroup)
    ASSERT_EQ(start.at(n.id).state, PaneState::kTab) << n.name << ": " << ShowPane(start.at(n.id));
  // Zerovid gives its frame no auto-hide strips: no pane offers its pin.
  for (const auto& [id, pane] : start) EXPECT_TRUE(pane.pin.Empty()) << NameOf(id) << ": " << ShowPane(pane);
  ASSERT_EQ(start.at(kBer.id).state, PaneState::kDocked) << ShowPane(start.at(kBer.id));
  ASSERT_EQ(start.at(kPer.id).state, PaneState::kDocked) << ShowPane(start.at(kPer.id));

  // Each pane of the group torn off and dropped in the view, then put back
  // on the group: by its caption, or by its tab strip. PHY PIB stays
  // floating, at a point of its own, clear of where the others drop.
  constexpr size_t kStaysFloating = 2;
  long x = 0, y = 0;
  for (size_t i = 0; i < std::size(kGroup); ++i) {
    SCOPED_TRACE(kGroup[i].name);
    ViewPoint(&x, &y, i == kStaysFloating ? 2 : static_cast<int>(i & 1));
    TearOff(kGroup[i].id, x, y);
    if (HasFailure()) return;
    if (i == kStaysFloating) continue;
    const UINT other = kGroup[i == 0 ? 1 : 0].id;
    const Pane target = Ask(other);
    ASSERT_EQ(target.state, PaneState::kTab) << ShowPane(target);
    if (i % 2 == 0)
      DropAsTab(kGroup[i].id, target.group.l + 30, target.group.t + 8);
    else
      DropAsTab(kGroup[i].id, target.handle.CentreX(), target.handle.CentreY());
    if (HasFailure()) return;
  }
  Shot("torn-off");

  // A chart floated by its caption and let go in the view.
  const Pane per = Ask(kPer.id);
  const long cx = per.handle.l + 30, cy = per.handle.CentreY();
  Move(cx, cy);
  Button(true);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cx + 10),
                         static_cast<int>(cy - 60), 4);
  // Where the pulled pane's frame follows the pointer, it floats before the
  // pointer goes on; an outline drag leaves the pane docked until the drop,
  // and the wait is for its press.
  if (std::string(GetParam().name) == "immediate") {
    EXPECT_TRUE(DragTook(kPer.id, per, cx + 10, cy - 60))
        << "pulled by its caption the chart stayed " << ShowPane(Ask(kPer.id));
  } else {
    AwaitDragTaken(kPer.id, per, cx + 10, cy - 60);
  }
  ViewPoint(&x, &y, 0);
  Move(x + 5, y + 5);
  Move(x, y);
  Button(false);
  const Pane floated = AfterDrag(kPer.id, [](const Pane& p) { return p.state == PaneState::kFloating; });
  ASSERT_EQ(floated.state, PaneState::kFloating) << ShowPane(floated);
  EXPECT_TRUE(floated.window.Contains(x, y)) << "floats at " << Show(floated.window) << ", let go at " << x << "," << y;
  Shot("chart-floating");

  // Then docked at the left edge: held at the edge, or with the markers
  // dropped on the left edge's marker, as a hand does.
  const bool smart = std::string(GetParam().name) == "smart";
  const Rect frame = FrameRect();
  const Rect area = DockArea();
  ASSERT_FALSE(area.Empty());
  const long fx = floated.handle.l + 20, fy = floated.handle.CentreY();
  // The marker: 16 pixels inside the docking area's left side, 31 wide, in
  // the middle of its height. Without markers: on the edge, a third of the
  // way down, clear of where the marker would be.
  const long ex = smart ? area.l + 16 + 15 : frame.l + 4;
  const long ey = smart ? area.CentreY() : frame.t + (frame.b - frame.t) / 3;
  Move(fx, fy);
  Button(true);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fx - 20),
                         static_cast<int>(fy), 3);
  AwaitDragTaken(kPer.id, floated, fx - 20, fy);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(fx - 20), static_cast<int>(fy), static_cast<int>(ex + 10),
                         static_cast<int>(ey), 4);
  if (std::string(GetParam().name) == "immediate")
    EXPECT_TRUE(HoldUntil(ex, ey, kPer.id, [](const Pane& p) { return p.state == PaneState::kDocked; }))
        << "held at the left edge, the pane never docked";
  else
    Move(ex, ey);
  Button(false);
  const Pane left =
      AfterDrag(kPer.id, [](const Pane& p) { return p.state == PaneState::kDocked && p.side == CBRS_ALIGN_LEFT; });
  EXPECT_EQ(left.state, PaneState::kDocked) << ShowPane(left);
  EXPECT_EQ(left.side, CBRS_ALIGN_LEFT) << ShowPane(left);

  // One pane floating, four tabs in their new order, a chart on the left.
  const std::map<UINT, Pane> arranged = AskAll();
  EXPECT_EQ(arranged.at(kGroup[kStaysFloating].id).state, PaneState::kFloating);
  for (size_t i = 0; i < std::size(kGroup); ++i) {
    if (i == kStaysFloating) continue;
    EXPECT_EQ(arranged.at(kGroup[i].id).state, PaneState::kTab) << kGroup[i].name;
  }

  // A dialog opened now (Functions > Send File, from the keyboard) comes
  // over the floating pane, as the window manager raises it.
  Key(XK_Escape);
  Key(XK_Alt_L);
  Key(XK_Right);
  Key(XK_Right);
  Key(XK_Return);
  Key(XK_Down);
  Key(XK_Return);
  ::Window dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = Shown("Send file")) != 0; })) << "no Send file dialog";
  const ::Window floating = Shown("PHY PIB");
  ASSERT_NE(floating, 0u);
  EXPECT_TRUE(WaitFor([&] { return StackedAbove(dialog, floating); }, 10000))
      << "the floating pane stays over the dialog";
  Shot("dialog-over-floating");
  Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return Shown("Send file") == 0; })) << "the Send file dialog did not close";

  Restart("arranged");
}

// With the markers a floating pane held over the group's bottom marker
// shows the place below the group where it would dock; moved on onto the
// centre marker it would join the group as a tab: a tab in the group's
// strip stands for it, the pane's own frame hides and the place below the
// group is no longer shown. The drop makes it the group's tab.
TEST_P(ZerovidPanes, OverTheGroupsCentreMarkerOnlyAPlaceholderTabShows) {
  if (std::string(GetParam().name) != "smart") GTEST_SKIP() << "the markers show in the smart mode only";
  Start();
  const UINT phy = kGroup[2].id;
  // Torn off the group, unless an earlier arrangement left it floating
  // (the layout is kept from one start to the next).
  if (Ask(phy).state == PaneState::kTab) {
    long x = 0, y = 0;
    ViewPoint(&x, &y, 2);
    TearOff(phy, x, y);
    if (HasFailure()) return;
  }
  ASSERT_EQ(Ask(phy).state, PaneState::kFloating) << ShowPane(Ask(phy));
  const Rect group = Ask(kGroup[0].id).group;
  ASSERT_FALSE(group.Empty());
  // The central group stands over the middle of the pane group: the centre
  // marker there, the bottom marker 30 pixels below it. The strip's middle
  // lies below both, where the place below the group shows.
  const long cx = group.CentreX(), cy = group.CentreY();
  const long stripY = group.b - 12;
  const Pane floating = Ask(phy);
  const long fx = floating.handle.l + 20, fy = floating.handle.CentreY();
  Move(fx, fy);
  Button(true);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fx + 30),
                         static_cast<int>(fy + 20), 3);
  ASSERT_TRUE(DragTook(phy, floating, fx + 30, fy + 20))
      << "pulled by its caption PHY PIB stayed " << ShowPane(Ask(phy));
  // Into the group from below, as a hand comes up onto the markers.
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(fx + 30), static_cast<int>(fy + 20), static_cast<int>(cx),
                         static_cast<int>(cy + 70), 4);
  Move(cx, cy + 31);
  Move(cx, cy + 30);
  ASSERT_TRUE(Shown("PHY PIB") != 0) << "over the bottom marker the pane's frame shows";
  EXPECT_TRUE(PopupOver(cx, stripY)) << "over the bottom marker the place below the group shows";
  Shot("bottom-marker");
  Move(cx, cy + 1);
  Move(cx, cy);
  Shot("centre-marker");
  EXPECT_EQ(Shown("PHY PIB"), 0u) << "over the centre marker the tab stands for the pane";
  EXPECT_FALSE(PopupOver(cx, stripY)) << "over the centre marker the place below the group still shows";
  Button(false);
  const Pane after = AfterDrag(phy, [](const Pane& p) { return p.state == PaneState::kTab; });
  EXPECT_EQ(after.state, PaneState::kTab) << ShowPane(after);
  EXPECT_FALSE(PopupOver(cx, stripY));
  Close();
}

// The information group docked at the frame's left edge, beside the chart
// of the view: the view moves over at once into the room the group left
// and keeps clear of the group; so it does when the slider between them is
// dragged.
TEST_P(ZerovidPanes, TheViewTakesTheRoomADockedPaneLeavesAtOnce) {
  // From the layout Zerovid starts with, whatever the tests before left.
  ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\GUI Settings");
  Start();
  const Pane before = Ask(kGroup[0].id);
  ASSERT_EQ(before.state, PaneState::kTab) << ShowPane(before);
  ASSERT_EQ(before.side, CBRS_ALIGN_RIGHT) << ShowPane(before);
  const Rect viewBefore = View();
  ASSERT_FALSE(viewBefore.Empty());
  ASSERT_LE(viewBefore.r, before.group.l) << "the view " << Show(viewBefore) << ", the group " << Show(before.group);

  // By the group's caption to the left edge.
  DragToTheLeftEdge(kGroup[0].id, before.group.l + 40, before.group.t + 8);
  const Pane left = AfterDrag(kGroup[0].id, [](const Pane& p) { return p.side == CBRS_ALIGN_LEFT; });
  ASSERT_EQ(left.side, CBRS_ALIGN_LEFT) << ShowPane(left);
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  Shot("group-at-the-left");
  const Rect view = View();
  EXPECT_GE(view.l, left.group.r) << "the view " << Show(view) << " lies under the group " << Show(left.group);
  EXPECT_GE(view.r, before.group.r - 8) << "the view " << Show(view) << " leaves the group's old place "
                                        << Show(before.group) << " empty";

  // The slider between the group and the view dragged 60 pixels right: the
  // group widens and the view gives way at once.
  ASSERT_GT(view.l, left.group.r) << "no slider between " << Show(left.group) << " and " << Show(view);
  const long sx = (left.group.r + view.l) / 2, sy = (view.t + view.b) / 2;
  Move(sx + 1, sy);
  Move(sx, sy);
  Button(true);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sx + 60),
                         static_cast<int>(sy), 6);
  Button(false);
  const Pane wider = AfterDrag(kGroup[0].id, [&](const Pane& p) { return p.group.r > left.group.r + 30; });
  EXPECT_GT(wider.group.r, left.group.r + 30) << "the slider did not move: " << Show(wider.group);
  const Rect after = View();
  Shot("slider-dragged");
  EXPECT_GE(after.l, wider.group.r) << "the view " << Show(after) << " lies under the group " << Show(wider.group);
  EXPECT_EQ(after.r, view.r) << "the view " << Show(after) << " was " << Show(view);
  Close();
}

// A tab pulled out of the group's strip: the strip shows the group without
// it at once, while the drag goes on (an outline, or the pane itself, or
// the markers, by the mode) far from it. Nothing of what the drag drew
// over the strip stays there: the screen shows the strip as Zerovid
// painted it, as it shows it again once a window that covered it went.
TEST_P(ZerovidPanes, ATabPulledOutOfItsStripLeavesNothingDrawnOnIt) {
  ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\GUI Settings");
  Start();
  const UINT phy = kGroup[2].id;
  const Pane tab = Ask(phy);
  ASSERT_EQ(tab.state, PaneState::kTab) << ShowPane(tab);
  const Rect strip{tab.group.l, tab.handle.t, tab.group.r, tab.handle.b};
  const Rect frame = FrameRect();
  const long x = tab.handle.CentreX(), y = tab.handle.CentreY();
  Move(x + 3, y);
  Move(x, y);
  Button(true);
  // Up out of the strip, where the drag first shows over it, then far away
  // to the frame's lower left.
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x),
                         static_cast<int>(y - 40), 4);
  ASSERT_TRUE(DragTook(phy, tab, x, y - 40)) << "pulled out of the strip PHY PIB stayed " << ShowPane(Ask(phy));
  const long farX = frame.l + 60, farY = frame.b - 80;
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(x), static_cast<int>(y - 40), static_cast<int>(farX),
                         static_cast<int>(farY), 6);
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  const std::vector<unsigned long> during = Screen(strip);
  Shot("tab-dragged-far");
  // A window over the strip for a moment (one the window manager leaves
  // alone: nothing takes the keyboard from the drag); Zerovid shows the
  // strip again where it went.
  XSetWindowAttributes at{};
  at.override_redirect = True;
  at.background_pixel = 0x00FF00;
  const ::Window cover = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), static_cast<int>(strip.l),
                                       static_cast<int>(strip.t), static_cast<unsigned>(strip.r - strip.l),
                                       static_cast<unsigned>(strip.b - strip.t), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &at);
  XMapRaised(m_dpy, cover);
  XSync(m_dpy, False);
  ASSERT_TRUE(WaitFor([&] { return ScreenPixel(strip.CentreX(), strip.CentreY()) == 0x00FF00; }));
  XDestroyWindow(m_dpy, cover);
  XSync(m_dpy, False);
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  const std::vector<unsigned long> shownAgain = Screen(strip);
  ASSERT_EQ(during.size(), shownAgain.size());
  long first = -1, count = 0;
  for (size_t i = 0; i < during.size(); ++i) {
    if (during[i] == shownAgain[i]) continue;
    ++count;
    if (first < 0) first = strip.l + static_cast<long>(i % static_cast<size_t>(strip.r - strip.l));
  }
  EXPECT_EQ(count, 0) << "during the drag " << count << " pixels of the strip " << Show(strip)
                      << " showed what the drag drew there (the first at x " << first << ")";
  Button(false);
  EXPECT_TRUE(WaitFor([&] { return Ask(phy).state == PaneState::kFloating; })) << ShowPane(Ask(phy));
  Close();
}

// A window of another program, shown by a connection of its own: a plain
// undecorated square of one colour where it is asked to stand.
class OtherProgram {
 public:
  OtherProgram(const std::string& display, long x, long y, long w, long h, unsigned long colour) {
    m_dpy = XOpenDisplay(display.c_str());
    if (m_dpy == nullptr) return;
    m_win = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), static_cast<int>(x), static_cast<int>(y),
                                static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, colour);
    XStoreName(m_dpy, m_win, "another program");
    if (XSizeHints* hints = XAllocSizeHints()) {
      hints->flags = USPosition | USSize;
      hints->x = static_cast<int>(x);
      hints->y = static_cast<int>(y);
      hints->width = static_cast<int>(w);
      hints->height = static_cast<int>(h);
      XSetWMNormalHints(m_dpy, m_win, hints);
      XFree(hints);
    }
    // No frame of the window manager's: the square is all of it.
    const Atom motif = XInternAtom(m_dpy, "_MOTIF_WM_HINTS", False);
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(m_dpy, m_win, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XMapWindow(m_dpy, m_win);
    XSync(m_dpy, False);
  }
  ~OtherProgram() {
    if (m_dpy == nullptr) return;
    XDestroyWindow(m_dpy, m_win);
    XCloseDisplay(m_dpy);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  ::Window Window() const { return m_win; }
  bool Shown() {
    XWindowAttributes a{};
    return m_dpy != nullptr && XGetWindowAttributes(m_dpy, m_win, &a) && a.map_state == IsViewable;
  }
  // Asked of the window manager as a task bar asks it: the window comes up
  // and takes the keyboard.
  void Activate() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = m_win;
    ev.xclient.message_type = XInternAtom(m_dpy, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // from a pager or task bar
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_dpy, DefaultRootWindow(m_dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(m_dpy, False);
  }

 private:
  Display* m_dpy = nullptr;
  ::Window m_win = 0;
};

// A floating pane belongs to Zerovid as a tool window belongs to its
// program on a desktop: another program's window activated over it covers
// it, and it goes away while Zerovid is minimised, by the desktop (a task
// bar's minimise) or by Zerovid's own minimise button, and comes back with
// Zerovid.
TEST_P(ZerovidPanes, AFloatingPaneIsZerovidsOwnWindowOnTheDesktop) {
  Start();
  const UINT phy = kGroup[2].id;
  if (Ask(phy).state == PaneState::kTab) {
    long x = 0, y = 0;
    ViewPoint(&x, &y, 2);
    TearOff(phy, x, y);
    if (HasFailure()) return;
  }
  const Pane pane = Ask(phy);
  ASSERT_EQ(pane.state, PaneState::kFloating) << ShowPane(pane);
  ::Window floating = 0;
  ASSERT_TRUE(WaitFor([&] { return (floating = Shown("PHY PIB")) != 0; }));

  // Another program's window over the pane, given the keyboard: the pane
  // lies under it and the screen shows the other window there.
  constexpr unsigned long kMagenta = 0xFF00FF;
  const Atom active = XInternAtom(m_dpy, "_NET_ACTIVE_WINDOW", False);
  {
    OtherProgram other(m_server.Display(), pane.window.l - 30, pane.window.t - 30,
                       pane.window.r - pane.window.l + 60, pane.window.b - pane.window.t + 60, kMagenta);
    ASSERT_TRUE(WaitFor([&] { return other.Shown(); })) << "the other program's window never showed";
    other.Activate();
    ASSERT_TRUE(WaitFor([&] { return WindowProperty(DefaultRootWindow(m_dpy), active) == other.Window(); }))
        << "the other program never became the active one";
    EXPECT_TRUE(WaitFor([&] { return StackedAbove(other.Window(), floating); }, 10000))
        << "the floating pane stays above another program's active window";
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(pane.window.CentreX(), pane.window.CentreY()) == kMagenta; }, 10000))
        << "the floating pane shows through another program's window";
    Shot("under-another-program");
  }

  // Minimised by the desktop (as a task bar does it), once the keyboard is
  // back with Zerovid, then brought back by it: the pane goes and comes
  // with the frame.
  ASSERT_TRUE(WaitFor([&] { return WindowProperty(DefaultRootWindow(m_dpy), active) == m_frame; }))
      << "the keyboard never came back to Zerovid";
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  XIconifyWindow(m_dpy, m_frame, DefaultScreen(m_dpy));
  XSync(m_dpy, False);
  EXPECT_TRUE(WaitFor([&] { return Shown("PHY PIB") == 0; }, 10000))
      << "the floating pane stays on the screen while the desktop has Zerovid minimised";
  Shot("minimised-by-the-desktop");
  {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = m_frame;
    ev.xclient.message_type = active;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;
    XSendEvent(m_dpy, DefaultRootWindow(m_dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(m_dpy, False);
  }
  ASSERT_TRUE(WaitFor([&] { return Shown(program_test::kFrameTitle) != 0; })) << "Zerovid never came back";
  EXPECT_TRUE(WaitFor([&] { return Shown("PHY PIB") != 0; }, 10000)) << "the floating pane did not come back";

  // Minimised by its own button (the caption's middle one of three at the
  // right): the pane goes with the frame.
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  const Rect frame = FrameRect();
  RECT border{0, 0, 0, 0};
  ::AdjustWindowRectEx(&border, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const long buttonW = ::GetSystemMetrics(SM_CXSIZE) - 2;
  const long captionY = frame.t - border.left + (::GetSystemMetrics(SM_CYCAPTION) - 1) / 2;
  const long minimiseX = frame.r + border.left - 2 - buttonW - 2 - buttonW - buttonW / 2;
  Move(minimiseX, captionY);
  Button(true);
  Button(false);
  EXPECT_TRUE(WaitFor([&] { return Shown("PHY PIB") == 0; }, 10000))
      << "the floating pane stays on the screen while Zerovid is minimised";
  Shot("minimised");
  // Closed while minimised, started again: the pane floats where it was.
  Close();
  Start();
  const Pane again = Ask(phy);
  EXPECT_EQ(again.state, PaneState::kFloating) << ShowPane(again);
  EXPECT_TRUE(Near(again.window, pane.window)) << "was " << Show(pane.window) << ", is " << Show(again.window);
  ::Window floatingAgain = 0;
  EXPECT_TRUE(WaitFor([&] { return (floatingAgain = Shown("PHY PIB")) != 0; }, 10000))
      << "the floating pane did not come back";
  // The layout comes back before the frame is shown; the frame, shown last,
  // still has its own windows over it.
  EXPECT_TRUE(WaitFor([&] { return floatingAgain != 0 && StackedAbove(floatingAgain, m_frame); }, 10000))
      << "the floating pane came back under Zerovid's main window";
  Shot("floating-again");
  Close();
}

// A tab torn off the information group floats; a double click on its
// floating caption sends it home: back into the group, at the place it had
// among the tabs and in front, every other pane where it was. The layout
// saved then comes back whole after a restart.
TEST_P(ZerovidPanes, ATornOffTabDoubleClickedGoesBackIntoItsGroupWhereItWas) {
  ForgetLayout();
  Start();
  const std::map<UINT, Pane> start = AskAll();
  const UINT phy = kGroup[2].id;
  ASSERT_EQ(start.at(phy).state, PaneState::kTab) << ShowPane(start.at(phy));
  long x = 0, y = 0;
  ViewPoint(&x, &y, 2);
  TearOff(phy, x, y);
  if (HasFailure()) return;
  const Pane floating = Ask(phy);
  DoubleClick(floating.handle.l + 20, floating.handle.CentreY());
  EXPECT_TRUE(WaitForPane(phy, [](const Pane& p) { return p.state == PaneState::kTab; }))
      << "a double click on its floating caption did not send PHY PIB home";
  Shot("tab-home");
  const Pane home = Ask(phy);
  EXPECT_EQ(home.state, PaneState::kTab) << ShowPane(home);
  EXPECT_EQ(home.tab, start.at(phy).tab) << ShowPane(home);
  EXPECT_TRUE(home.active) << "the pane that came home is the group's front tab";
  EXPECT_TRUE(Near(home.group, start.at(phy).group)) << ShowPane(home) << ", was " << ShowPane(start.at(phy));
  // The others kept their places, their order among the tabs too.
  ExpectOthersStay(start, phy, "after PHY PIB came home");
  for (const auto& n : kGroup) EXPECT_EQ(Ask(n.id).tab, start.at(n.id).tab) << n.name;
  Restart("tab-home");
}

// The information group floated whole by a double click on its caption: a
// double click on one of its tabs there docks that pane at its own docked
// place, beside the group's old place; a double click on the docked pane's
// caption sends it back into the floating group, where it was among the
// tabs, not to a frame edge. The layout saved then comes back whole after a
// restart.
TEST_P(ZerovidPanes, APaneDockedOutOfAFloatingGroupGoesBackIntoIt) {
  ForgetLayout();
  Start();
  const UINT phy = kGroup[2].id, mac = kGroup[3].id;
  const Pane start = Ask(mac);
  ASSERT_EQ(start.state, PaneState::kTab) << ShowPane(start);
  DoubleClick(start.group.l + 40, start.group.t + 8);
  EXPECT_TRUE(WaitForPane(mac, [](const Pane& p) { return p.state == PaneState::kTab && p.side == 0; }))
      << "a double click on its caption did not float the group";
  const Pane inFloating = Ask(mac);
  ASSERT_EQ(inFloating.state, PaneState::kTab) << ShowPane(inFloating);
  ASSERT_EQ(inFloating.side, 0) << "the group floats: " << ShowPane(inFloating);
  Shot("floating-group");

  // Docked out of the floating group.
  auto [ax, ay] = PressPointIn(inFloating.handle);
  DoubleClick(ax, ay);
  EXPECT_TRUE(WaitForPane(mac, [](const Pane& p) { return p.state == PaneState::kDocked; }))
      << "a double click on its tab did not dock MAC PIB";
  const Pane docked = Ask(mac);
  ASSERT_EQ(docked.state, PaneState::kDocked) << ShowPane(docked);
  EXPECT_EQ(Ask(phy).state, PaneState::kTab) << "PHY PIB stays in the floating group: " << ShowPane(Ask(phy));
  Shot("docked-out");

  // And back into the floating group by its docked caption.
  DoubleClick(docked.handle.l + 30, docked.handle.CentreY());
  EXPECT_TRUE(WaitForPane(mac, [](const Pane& p) { return p.state == PaneState::kTab; }))
      << "a double click on its docked caption did not send MAC PIB back into its group";
  const Pane back = Ask(mac);
  EXPECT_EQ(back.state, PaneState::kTab) << ShowPane(back);
  EXPECT_EQ(back.side, 0) << ShowPane(back);
  EXPECT_TRUE(Near(back.group, Ask(phy).group, 0)) << ShowPane(back) << ", PHY PIB " << ShowPane(Ask(phy));
  EXPECT_EQ(back.tab, inFloating.tab) << ShowPane(back);
  EXPECT_TRUE(back.active) << "the pane that came back is its group's front tab";
  Shot("back-in-floating-group");
  Restart("floating-group");
}

// The information group floated whole by a double click on its caption
// floats there again after a restart, and a double click on its floating
// caption then docks it back on the side it was docked to before the
// restart, as wide as it was there. (Its old place in that side's layout is
// gone with the restart: it docks inside the bars of the other sides.)
TEST_P(ZerovidPanes, AGroupFloatedBeforeARestartDocksBackWhereItWasAfterIt) {
  ForgetLayout();
  Start();
  const UINT stats = kGroup[0].id;
  const Pane start = Ask(stats);
  ASSERT_EQ(start.state, PaneState::kTab) << ShowPane(start);
  auto floated = [](const Pane& p) { return p.state == PaneState::kTab && p.side == 0; };
  DoubleClick(start.group.l + 40, start.group.t + 8);
  // Once, on a machine loaded well beyond its processors, the group stayed
  // docked where it was: the picture of that, and the places, tell what the
  // double click met; a person double-clicks again.
  if (!WaitFor([&] { return floated(Ask(stats)); }, 20000)) {
    Shot("group-not-floated");
    const Pane now = Ask(stats);
    std::printf("the first double click at %ld,%ld (group then %s) left the group %s: again\n", start.group.l + 40,
                start.group.t + 8, Show(start.group).c_str(), ShowPane(now).c_str());
    DoubleClick(now.group.l + 40, now.group.t + 8);
  }
  EXPECT_TRUE(WaitForPane(stats, floated)) << "a double click on its caption did not float the group";
  ASSERT_EQ(Ask(stats).side, 0) << ShowPane(Ask(stats));
  Restart("group-floating");
  if (HasFailure()) return;
  const Pane floating = Ask(stats);
  ASSERT_EQ(floating.side, 0) << ShowPane(floating);
  DoubleClick(floating.group.l + 40, floating.group.t + 8);
  EXPECT_TRUE(WaitForPane(stats, [](const Pane& p) { return p.state == PaneState::kTab && p.side != 0; }))
      << "a double click on its floating caption did not dock the group";
  Shot("group-docked-after-restart");
  const Pane home = Ask(stats);
  EXPECT_EQ(home.side, start.side) << ShowPane(home) << ", was " << ShowPane(start);
  EXPECT_NEAR(home.group.l, start.group.l, 4) << ShowPane(home) << ", was " << ShowPane(start);
  EXPECT_NEAR(home.group.r, start.group.r, 4) << ShowPane(home) << ", was " << ShowPane(start);
  EXPECT_NEAR(home.group.t, start.group.t, 4) << ShowPane(home) << ", was " << ShowPane(start);
  for (const auto& n : kGroup) EXPECT_TRUE(Near(Ask(n.id).group, home.group, 0)) << n.name;
}

// A right click on a floating pane's caption opens its window position
// menu; one on the empty part of the toolbars' row opens the frame's menu
// of bars, which lists the standard toolbar.
TEST_P(ZerovidPanes, RightClicksOnAFloatingCaptionAndOnTheToolbarRowOpenTheirMenus) {
  if (std::string(GetParam().name) != "outline") GTEST_SKIP() << "the menus do not depend on the docking mode";
  ForgetLayout();
  Start();
  const UINT phy = kGroup[2].id;
  long x = 0, y = 0;
  ViewPoint(&x, &y, 2);
  TearOff(phy, x, y);
  if (HasFailure()) return;
  const Pane floating = Ask(phy);
  nv::test::XRightClick(m_dpy, static_cast<int>(floating.handle.l + 20), static_cast<int>(floating.handle.CentreY()));
  std::vector<UINT> items;
  EXPECT_TRUE(WaitFor([&] { return !(items = OpenMenu()).empty(); })) << "no menu on the floating caption";
  Shot("floating-caption-menu");
  // Floating, Docking, Auto Hide, Hide.
  for (UINT id : {static_cast<UINT>(-102), static_cast<UINT>(-103), static_cast<UINT>(-104), static_cast<UINT>(-105)})
    EXPECT_TRUE(Lists(items, id)) << "the position menu lacks item " << static_cast<int>(id);
  Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return OpenMenu().empty(); })) << "the menu did not close";

  const Pane toolbar = Ask(ID_STANDARD_TOOLBAR);
  ASSERT_EQ(toolbar.state, PaneState::kDocked) << ShowPane(toolbar);
  const Rect frame = FrameRect();
  const long rx = toolbar.window.r + 40, ry = toolbar.window.CentreY();
  ASSERT_LT(rx, frame.r - 10) << "the toolbar fills its row: " << Show(toolbar.window);
  nv::test::XRightClick(m_dpy, static_cast<int>(rx), static_cast<int>(ry));
  EXPECT_TRUE(WaitFor([&] { return !(items = OpenMenu()).empty(); })) << "no menu on the toolbars' row";
  Shot("toolbar-row-menu");
  EXPECT_TRUE(Lists(items, ID_STANDARD_TOOLBAR)) << "the menu of bars does not list the standard toolbar";
  EXPECT_FALSE(Lists(items, static_cast<UINT>(-102))) << "the toolbars' row shows a window position menu";
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return OpenMenu().empty(); })) << "the menu did not close";
  Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, ZerovidPanes,
                         ::testing::Values(Mode{"outline", 2}, Mode{"immediate", 1}, Mode{"smart", 0x80}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
