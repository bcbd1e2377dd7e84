// Zerovid's toolbars and menu bar with the real mouse on a private X server
// under a window manager, as a person meets them: a right click on the
// standard toolbar or on the menu bar opens the menu of toolbars (never the
// pane menu with its Hide); a floating toolbar's frame widens when a button is
// Alt-dragged onto it and shrinks back when the button goes, and grows for
// text labels and shrinks back without them; a menu Alt-dragged from the
// menu bar onto the standard toolbar moves there; Alt alone takes the keys
// to the menu bar, the Alt of an Alt-drag does not; in
// customize mode the right edge of the selected port box shows the resize
// cursor and a gripper the move cursor; after a change of the desktop's fonts
// the port box holds the new font, never a deleted one, and widens to its
// names.
// The window manager is told to leave Alt-drags to the programs (a desktop
// whose manager takes them gives the program no Alt-drag at all). Every
// input is handled by the program before the next; the places and the menus
// shown are the program's own answers (the frame's toolbar-place and
// shown-menu messages), and the desktop's font change is made inside the
// program, where the desktop's news comes from.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/MainFrame.h"
#include "app/PanePlaces.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include "program_x_test_support.h"

NV_TEST_SANDBOX();

namespace {

using program_test::ReadText;
using program_test::WaitFor;

struct Rect {
  long l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
  long W() const { return r - l; }
  long H() const { return b - t; }
  long CentreX() const { return (l + r) / 2; }
  long CentreY() const { return (t + b) / 2; }
  bool Inside(const Rect& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
};

std::string Show(const Rect& r) {
  return std::to_string(r.l) + "," + std::to_string(r.t) + "," + std::to_string(r.r) + "," + std::to_string(r.b);
}

// The cursor the X server shows, as XFIXES gives it.
struct CursorImage {
  int w = 0, h = 0, hx = 0, hy = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorImage&) const = default;
};

// The commands of the pane menu a bar shows of its own: Floating, Docking,
// Auto Hide and Hide.
const std::set<LRESULT> kPaneMenuCommands = {
    static_cast<LRESULT>(static_cast<UINT>(-102)), static_cast<LRESULT>(static_cast<UINT>(-103)),
    static_cast<LRESULT>(static_cast<UINT>(-104)), static_cast<LRESULT>(static_cast<UINT>(-105))};
constexpr LRESULT kStandardToolbarItem = ID_STANDARD_TOOLBAR;  // "Standard Toolbar" of the toolbars menu
constexpr LRESULT kCustomizeItem = 32770;                      // "Customize..."

class ZerovidToolbars : public program_test::ProgramOnX {
 protected:
  void SetUp() override {
    ProgramOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    int event = 0, error = 0;
    if (!XFixesQueryExtension(m_dpy, &event, &error)) GTEST_SKIP() << "the X server has no XFIXES";
    unsetenv("DISPLAY");
    unsetenv("NORVALE_DISPLAY");
    const std::string wm = nv::test::PrivateXServer::FindProgram("openbox");
    if (wm.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    std::vector<std::string> args{"--sm-disable"};
    const std::string config = program_test::AltFreeOpenboxConfig(m_tmp.path().string());
    if (!config.empty()) args.insert(args.end(), {"--config-file", config});
    m_wm = std::make_unique<nv::test::ChildProcess>(wm.c_str(), args,
                                                    std::vector<std::string>{"DISPLAY=" + m_server.Display()});
    ASSERT_TRUE(nv::test::XWaitForWindowManager(m_dpy)) << "the window manager did not start";
  }
  void TearDown() override {
    nv::test::XInputTarget() = 0;
    if (m_dpy)
      for (KeySym held : {XK_Alt_L, XK_Control_L}) nv::test::XKeyState(m_dpy, held, false);
    ProgramOnX::TearDown();
    m_wm.reset();
  }

  // Zerovid against the fake modem, started and ready for input.
  void Start() {
    std::vector<std::string> env{"DISPLAY=" + m_server.Display(), "NORVALE_DISPLAY=x11"};
    m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{}, env);
    const std::string where = After("zerovid-demo: the fake modem is on ");
    const size_t logAt = where.find("its log is ");
    ASSERT_NE(logAt, std::string::npos) << where;
    const std::string log = where.substr(logAt + 11);
    ASSERT_TRUE(WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, program_test::kFrameTitle, true)) != 0; }));
    nv::test::XInputTarget() = m_frame;
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("REQUEST 85") != std::string::npos; }));
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  }

  // What Zerovid tells of a toolbar and its buttons.
  LRESULT Bar(UINT id, ToolbarField field, int button = 0) {
    static const UINT message = ::RegisterWindowMessage(kToolbarPlaceMessage);
    HWND main = MainWindow();
    if (main == nullptr) return kNoPane;
    return ::SendMessage(main, message, MAKEWPARAM(id, button), static_cast<LPARAM>(field));
  }
  Rect BarRect(UINT id, ToolbarField first, int button = 0) {
    const int f = static_cast<int>(first);
    return {Bar(id, first, button), Bar(id, static_cast<ToolbarField>(f + 1), button),
            Bar(id, static_cast<ToolbarField>(f + 2), button), Bar(id, static_cast<ToolbarField>(f + 3), button)};
  }
  Rect ButtonRect(UINT id, int button) { return BarRect(id, ToolbarField::kButtonLeft, button); }
  int IndexOf(UINT id, UINT command) {
    const LRESULT count = Bar(id, ToolbarField::kButtonCount);
    for (int i = 0; i < count; ++i)
      if (Bar(id, ToolbarField::kButtonCommand, i) == static_cast<LRESULT>(command)) return i;
    return -1;
  }

  // The commands of the menu shown now (none: no menu shows).
  std::vector<LRESULT> ShownMenu() {
    static const UINT message = ::RegisterWindowMessage(kShownMenuMessage);
    HWND main = MainWindow();
    std::vector<LRESULT> commands;
    if (main == nullptr) return commands;
    const LRESULT count = ::SendMessage(main, message, 0, static_cast<LPARAM>(MenuField::kItemCount));
    for (LRESULT i = 0; i < count; ++i)
      commands.push_back(::SendMessage(main, message, static_cast<WPARAM>(i), static_cast<LPARAM>(MenuField::kItemCommand)));
    return commands;
  }
  Rect ShownMenuItem(LRESULT command) {
    static const UINT message = ::RegisterWindowMessage(kShownMenuMessage);
    HWND main = MainWindow();
    const std::vector<LRESULT> commands = ShownMenu();
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i] != command) continue;
      auto field = [&](MenuField f) { return ::SendMessage(main, message, i, static_cast<LPARAM>(f)); };
      return {field(MenuField::kItemLeft), field(MenuField::kItemTop), field(MenuField::kItemRight),
              field(MenuField::kItemBottom)};
    }
    return {};
  }

  CursorImage ShownCursor() {
    CursorImage c;
    if (XFixesCursorImage* img = XFixesGetCursorImage(m_dpy)) {
      c.w = img->width;
      c.h = img->height;
      c.hx = img->xhot;
      c.hy = img->yhot;
      c.pixels.assign(img->pixels, img->pixels + static_cast<size_t>(img->width) * img->height);
      XFree(img);
    }
    return c;
  }
  // The picture the server shows for a shape of its cursor font, over a
  // window of the test's own at the point.
  CursorImage FontCursor(unsigned shape, long x, long y) {
    XSetWindowAttributes at{};
    at.override_redirect = True;
    at.cursor = XCreateFontCursor(m_dpy, shape);
    ::Window probe = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), static_cast<int>(x - 20), static_cast<int>(y - 20),
                                   40, 40, 0, CopyFromParent, InputOnly, CopyFromParent,
                                   CWOverrideRedirect | CWCursor, &at);
    XMapRaised(m_dpy, probe);
    XSync(m_dpy, False);
    CursorImage image;
    WaitFor([&] { return (image = ShownCursor()).w > 0 && ShownCursor() == image; }, 5000);
    XDestroyWindow(m_dpy, probe);
    XFreeCursor(m_dpy, at.cursor);
    XSync(m_dpy, False);
    return image;
  }

  // The screen for a look, in the build tree's review folder.
  void Shot(const std::string& what) {
    ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
    const std::string path = std::string(ZEROVID_REVIEW_DIR) + "/toolbars-" + what + ".png";
    program_test::SaveScreenPng(m_dpy, path);
  }

  void Move(long x, long y) { nv::test::XPointerTo(m_dpy, static_cast<int>(x), static_cast<int>(y)); }
  void Steps(long fromX, long fromY, long toX, long toY, int steps) {
    nv::test::XMoveInSteps(m_dpy, static_cast<int>(fromX), static_cast<int>(fromY), static_cast<int>(toX),
                           static_cast<int>(toY), steps);
  }
  void Button(bool down) { nv::test::XLeftButton(m_dpy, down); }
  void Hold(KeySym key, bool down) { nv::test::XKeyState(m_dpy, key, down); }
  // Starts an Alt-drag (with Ctrl: a copy) of the button at `from`: pressed
  // with the keys held and pulled `down` pixels off its bar, the button and
  // the keys left held for the caller to carry on from there.
  void AltPull(const Rect& from, long down, bool copy = false) {
    Move(from.CentreX(), from.CentreY());
    Hold(XK_Alt_L, true);
    if (copy) Hold(XK_Control_L, true);
    Button(true);
    Steps(from.CentreX(), from.CentreY(), from.CentreX(), from.CentreY() + down, 3);
  }

  // A point of the frame's view, clear of the bars and the panes, a third
  // of the frame down unless asked lower.
  void ViewPoint(long* x, long* y, double down = 1.0 / 3) {
    XWindowAttributes at{};
    XGetWindowAttributes(m_dpy, m_frame, &at);
    int fx = 0, fy = 0;
    ::Window child;
    XTranslateCoordinates(m_dpy, m_frame, DefaultRootWindow(m_dpy), 0, 0, &fx, &fy, &child);
    *x = fx + at.width / 5;
    *y = fy + static_cast<long>(at.height * down);
  }

  // A right click on a point, then the commands of the menu it opened.
  std::vector<LRESULT> RightClickMenu(long x, long y) {
    nv::test::XRightClick(m_dpy, static_cast<int>(x), static_cast<int>(y));
    std::vector<LRESULT> menu;
    WaitFor([&] { return !(menu = ShownMenu()).empty(); }, 20000);
    return menu;
  }
  void CloseMenu() {
    Key(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return ShownMenu().empty(); }, 20000)) << "the menu stays open";
  }

  // Customize mode through the toolbars menu's Customize item.
  void Customize() {
    const Rect grip = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kHandleLeft);
    ASSERT_FALSE(grip.Empty());
    RightClickMenu(grip.CentreX(), grip.CentreY());
    const Rect item = ShownMenuItem(kCustomizeItem);
    ASSERT_FALSE(item.Empty()) << "no Customize item in the toolbars menu";
    nv::test::XInputTarget() = 0;  // the sheet's window takes over the keyboard
    nv::test::XClick(m_dpy, static_cast<int>(item.CentreX()), static_cast<int>(item.CentreY()));
    ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kCustomizing) == TRUE; }))
        << "customize mode did not start";
    nv::test::XInputTarget() = m_frame;
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  }

  // The standard toolbar torn off its row by its gripper and dropped over
  // the view (`down` of the frame down), where it floats. The pointer leaves
  // the gripper only once the toolbar has taken the press: a press handled
  // after the pointer moved on would find it at the drop point already, and
  // the toolbar would never move.
  void FloatStandardToolbar(double down = 1.0 / 3) {
    const Rect grip = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kHandleLeft);
    ASSERT_FALSE(grip.Empty());
    long vx = 0, vy = 0;
    ViewPoint(&vx, &vy, down);
    Move(grip.CentreX(), grip.CentreY());
    Button(true);
    const bool took = WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kDragging) == TRUE; });
    if (!took) Button(false);
    ASSERT_TRUE(took) << "the toolbar never took the press on its gripper";
    Steps(grip.CentreX(), grip.CentreY(), grip.CentreX() + 10, grip.CentreY() + 60, 4);
    Steps(grip.CentreX() + 10, grip.CentreY() + 60, vx, vy, 4);
    Button(false);
    ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kState) == static_cast<LRESULT>(PaneState::kFloating); }))
        << "the toolbar did not float";
  }

  nv::test::TempDir m_tmp{"zerovid-toolbars"};
  std::unique_ptr<nv::test::ChildProcess> m_wm;
};

// The toolbars menu, with the standard toolbar's item and Customize, and
// without the pane menu's Floating, Docking, Auto Hide and Hide: from the
// standard toolbar's gripper, one of its buttons and the menu bar's gripper.
TEST_F(ZerovidToolbars, ARightClickOnAToolbarOrTheMenuBarOpensTheToolbarsMenu) {
  Start();
  const Rect toolbarGrip = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kHandleLeft);
  const Rect button = ButtonRect(ID_STANDARD_TOOLBAR, 0);
  const Rect menuGrip = BarRect(ID_MENU_BAR, ToolbarField::kHandleLeft);
  ASSERT_FALSE(toolbarGrip.Empty());
  ASSERT_FALSE(button.Empty());
  ASSERT_FALSE(menuGrip.Empty());
  const struct {
    const char* where;
    const char* shot;
    Rect at;
  } cases[] = {{"the standard toolbar's gripper", "toolbar", toolbarGrip},
               {"a button of the standard toolbar", "button", button},
               {"the menu bar's gripper", "menubar", menuGrip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<LRESULT> menu = RightClickMenu(c.at.CentreX(), c.at.CentreY());
    Shot(std::string("menu-") + c.shot);
    ASSERT_FALSE(menu.empty()) << "no menu opened";
    const std::set<LRESULT> items(menu.begin(), menu.end());
    EXPECT_TRUE(items.count(kStandardToolbarItem)) << "not the toolbars menu";
    EXPECT_TRUE(items.count(kCustomizeItem)) << "not the toolbars menu";
    for (LRESULT pane : kPaneMenuCommands) EXPECT_FALSE(items.count(pane)) << "the pane menu's item " << pane;
    CloseMenu();
    // The toolbar is where it was: nothing hid it.
    EXPECT_EQ(Bar(ID_STANDARD_TOOLBAR, ToolbarField::kState), static_cast<LRESULT>(PaneState::kDocked));
  }
}

// The bottom edge of the floating standard toolbar's frame dragged down with
// the mouse wraps its buttons into rows that fill the new height, every
// button inside the frame; moved a little further, the edge keeps the rows
// and the frame its size.
TEST_F(ZerovidToolbars, TheBottomEdgeOfAToolbarsFloatingFrameWrapsItIntoRows) {
  Start();
  FloatStandardToolbar();
  if (HasFatalFailure()) return;
  const LRESULT count = Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount);
  // The rows the buttons stand in; -1 when one is outside the frame.
  auto rows = [&] {
    const Rect frame = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    std::set<long> tops;
    for (int i = 0; i < count; ++i) {
      if (Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCommand, i) == 0) continue;  // separators
      const Rect b = ButtonRect(ID_STANDARD_TOOLBAR, i);
      if (b.Empty() || !b.Inside(frame)) return -1;
      tops.insert(b.t);
    }
    return static_cast<int>(tops.size());
  };
  // The bottom edge taken a pixel inside the frame and moved down by dy.
  auto dragBottom = [&](long dy) {
    const Rect frame = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    const long x = frame.l + frame.W() / 3, y = frame.b - 1;
    Move(x, y);
    Button(true);
    Steps(x, y, x, y + dy, 4);
    Button(false);
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  };
  const Rect before = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  ASSERT_EQ(rows(), 1);
  Shot("edge-one-row");

  const long row = ButtonRect(ID_STANDARD_TOOLBAR, 0).H() + 5;
  dragBottom(2 * row);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return rows() > 1; })) << "still one row in " << Show(BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft));
  const Rect wrapped = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  const int wrappedRows = rows();
  Shot("edge-rows");
  EXPECT_GT(wrapped.H(), before.H()) << Show(before) << " then " << Show(wrapped);
  EXPECT_LT(wrapped.W(), before.W()) << Show(before) << " then " << Show(wrapped);
  EXPECT_EQ(wrapped.t, before.t) << "the top edge stays where it was";

  dragBottom(3);
  if (HasFatalFailure()) return;
  EXPECT_EQ(rows(), wrappedRows);
  const Rect after = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  EXPECT_EQ(Show(after), Show(wrapped)) << "the frame keeps the size of its rows";

  // Within one drag, up past a row (the frame widens to fewer rows) and
  // back down a pixel at a time: at every step the frame is as wide as the
  // rows it shows and holds every button, also where the pointer's height is
  // the height the frame snapped to.
  auto buttonsWidth = [&] {
    long l = LONG_MAX, r = LONG_MIN;
    for (int i = 0; i < count; ++i) {
      const Rect b = ButtonRect(ID_STANDARD_TOOLBAR, i);
      if (b.Empty()) continue;
      l = std::min(l, b.l);
      r = std::max(r, b.r);
    }
    return r - l;
  };
  const Rect start = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  const long x = start.l + start.W() / 3, y = start.b - 1;
  Move(x, y);
  Button(true);
  Steps(x, y, x, y - row, 4);
  for (long k = 1; k <= row; ++k) {
    Move(x, y - row + k);
    const Rect frame = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    const long width = buttonsWidth();
    EXPECT_LE(frame.W(), width + 24) << "the frame " << Show(frame) << " is wider than its rows (" << width
                                     << ") with the pointer " << row - k << " px above where it took the edge";
    EXPECT_NE(rows(), -1) << "a button outside the frame " << Show(frame);
    if (HasFailure()) break;
  }
  Button(false);
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
}

// The standard toolbar torn off its row floats; a button copied onto it with
// Ctrl+Alt makes its frame wider, its one row still one row, until every
// button shows; the copy Alt-dragged off it again makes the frame shrink back
// to its size before.
TEST_F(ZerovidToolbars, AFloatingToolbarsFrameGrowsAndShrinksWithItsButtons) {
  Start();
  FloatStandardToolbar();
  if (HasFatalFailure()) return;
  long vx = 0, vy = 0;
  ViewPoint(&vx, &vy);
  const Rect before = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  const LRESULT count = Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount);
  Shot("floating");

  // Ctrl+Alt: the first button copied to the end of the toolbar.
  const Rect first = ButtonRect(ID_STANDARD_TOOLBAR, 0);
  const Rect last = ButtonRect(ID_STANDARD_TOOLBAR, static_cast<int>(count - 1));
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(last.Empty());
  AltPull(first, 40, true);
  Steps(first.CentreX(), first.CentreY() + 40, last.r - 2, last.CentreY(), 4);
  Button(false);
  Hold(XK_Control_L, false);
  Hold(XK_Alt_L, false);
  ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount) == count + 1; }))
      << "the copy did not land";
  const Rect grown = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  Shot("floating-grown");
  EXPECT_GT(grown.W(), before.W()) << "the frame as wide as before: " << Show(before) << " then " << Show(grown);
  EXPECT_EQ(grown.H(), before.H()) << "the row wrapped in two: " << Show(before) << " then " << Show(grown);
  for (int i = 0; i <= count; ++i) {
    const Rect b = ButtonRect(ID_STANDARD_TOOLBAR, i);
    if (Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCommand, i) == 0) continue;  // separators
    EXPECT_TRUE(!b.Empty() && b.Inside(grown)) << "button " << i << " at " << Show(b) << " outside " << Show(grown);
  }

  // The copy Alt-dragged off the toolbar into the view goes: the frame is as before.
  const Rect copy = ButtonRect(ID_STANDARD_TOOLBAR, static_cast<int>(count));
  ASSERT_FALSE(copy.Empty());
  AltPull(copy, 40);
  Steps(copy.CentreX(), copy.CentreY() + 40, vx + 40, vy + 200, 4);
  Button(false);
  Hold(XK_Alt_L, false);
  ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount) == count; }))
      << "the copy did not go";
  const Rect after = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  Shot("floating-shrunk");
  EXPECT_EQ(after.W(), before.W()) << Show(before) << " then " << Show(after);
  EXPECT_EQ(after.H(), before.H()) << Show(before) << " then " << Show(after);
}

// The standard toolbar floating, set to show text labels in the Toolbars
// page of the customize sheet (its name picked in the list, "Show text
// labels" checked by its key): the frame grows until every button with its
// label shows; unchecked, the frame is back to its size before. The toolbar
// floats low in the frame, where the sheet leaves it in sight.
TEST_F(ZerovidToolbars, ShowingTextLabelsResizesTheFrameOfAFloatingBar) {
  Start();
  FloatStandardToolbar(0.75);
  if (HasFatalFailure()) return;
  const Rect before = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  const LRESULT count = Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount);
  Customize();
  if (HasFatalFailure()) return;
  // The sheet has the keys: its next page (Toolbars), the list (its label's
  // key), the standard toolbar's entry by its first letter, then the text
  // labels' check box by its key.
  Key(XK_Tab, XK_Control_L);
  Key(XK_t, XK_Alt_L);
  Key(XK_s);
  Key(XK_s, XK_Alt_L);
  const bool grew = WaitFor([&] {
    const Rect now = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    return now.W() > before.W() || now.H() > before.H();
  }, 20000);
  Shot("text-labels");
  ASSERT_TRUE(grew) << "the frame kept its size " << Show(before);
  const Rect labelled = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
  EXPECT_GT(labelled.H(), before.H()) << "the labels under the images took no room: " << Show(before) << " then "
                                      << Show(labelled);
  for (int i = 0; i < count; ++i) {
    if (Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCommand, i) == 0) continue;  // separators
    const Rect b = ButtonRect(ID_STANDARD_TOOLBAR, i);
    EXPECT_TRUE(!b.Empty() && b.Inside(labelled)) << "button " << i << " at " << Show(b) << " outside " << Show(labelled);
  }
  Key(XK_s, XK_Alt_L);
  const bool shrank = WaitFor([&] {
    const Rect now = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    return now.W() == before.W() && now.H() == before.H();
  }, 20000);
  Shot("text-labels-off");
  EXPECT_TRUE(shrank) << Show(before) << " then " << Show(BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft));
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kCustomizing) == FALSE; }))
      << "the sheet did not close";
}

// A menu of the menu bar Alt-dragged onto the standard toolbar moves there:
// the menu bar has it no more, the toolbar shows it at its end, and the
// toolbars are out of customize mode once it is dropped.
TEST_F(ZerovidToolbars, AnAltDragMovesAMenuOntoTheStandardToolbar) {
  Start();
  const LRESULT menus = Bar(ID_MENU_BAR, ToolbarField::kButtonCount);
  const LRESULT buttons = Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount);
  ASSERT_GT(menus, 0);
  ASSERT_GT(buttons, 0);
  const Rect help = ButtonRect(ID_MENU_BAR, static_cast<int>(menus - 1));
  const Rect last = ButtonRect(ID_STANDARD_TOOLBAR, static_cast<int>(buttons - 1));
  ASSERT_FALSE(help.Empty());
  ASSERT_FALSE(last.Empty());
  long vx = 0, vy = 0;
  ViewPoint(&vx, &vy);
  AltPull(help, 60);
  Steps(help.CentreX(), help.CentreY() + 60, vx, vy, 4);
  Steps(vx, vy, last.r - 2, last.CentreY(), 4);
  Button(false);
  Hold(XK_Alt_L, false);
  ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount) == buttons + 1; }))
      << "the standard toolbar did not take the menu";
  Shot("alt-drag-dropped");
  EXPECT_EQ(Bar(ID_MENU_BAR, ToolbarField::kButtonCount), menus - 1) << "the menu stays on the menu bar";
  const Rect moved = ButtonRect(ID_STANDARD_TOOLBAR, static_cast<int>(buttons));
  EXPECT_TRUE(!moved.Empty() && moved.Inside(BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft)))
      << "the moved menu does not show on the toolbar: " << Show(moved);
  EXPECT_EQ(Bar(ID_STANDARD_TOOLBAR, ToolbarField::kCustomizing), FALSE) << "customize mode outlives the drag";
}

// Alt pressed and released alone walks into the menu bar (it takes the
// keyboard, its first menu highlighted) and out again; an Alt held for an
// Alt-drag of a toolbar button leaves the menu bar as it was when it is
// released after the drop.
TEST_F(ZerovidToolbars, OnlyAltAloneTakesTheKeysToTheMenuBar) {
  Start();
  auto keyboardMode = [&] { return Bar(ID_MENU_BAR, ToolbarField::kFocused) == TRUE; };
  ASSERT_FALSE(keyboardMode());
  Key(XK_Alt_L);
  ASSERT_TRUE(WaitFor(keyboardMode)) << "Alt alone did not reach the menu bar";
  EXPECT_EQ(Bar(ID_MENU_BAR, ToolbarField::kHotButton), 0) << "the first menu is not highlighted";
  Shot("alt-alone");
  Key(XK_Alt_L);
  ASSERT_TRUE(WaitFor([&] { return !keyboardMode(); })) << "Alt again did not leave the menu bar";

  // The standard toolbar's first button Alt-dragged into the view: it goes.
  const LRESULT count = Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount);
  ASSERT_GT(count, 1);
  const Rect first = ButtonRect(ID_STANDARD_TOOLBAR, 0);
  ASSERT_FALSE(first.Empty());
  long vx = 0, vy = 0;
  ViewPoint(&vx, &vy);
  AltPull(first, 40);
  Steps(first.CentreX(), first.CentreY() + 40, vx, vy, 4);
  Button(false);
  ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonCount) == count - 1; }))
      << "the button did not go";
  Hold(XK_Alt_L, false);
  Shot("alt-drag-released");
  EXPECT_FALSE(keyboardMode()) << "the Alt of the drag took the keyboard to the menu bar";
  EXPECT_EQ(Bar(ID_MENU_BAR, ToolbarField::kHotButton), -1) << "a menu is highlighted after the drag";
}

// In customize mode, with the port box selected by a click: its right edge
// shows the resize cursor, its middle does not, the gripper shows the
// move cursor.
TEST_F(ZerovidToolbars, InCustomizeModeThePortBoxsEdgeAndTheGripperShowTheirCursors) {
  Start();
  const int port = IndexOf(ID_STANDARD_TOOLBAR, ID_PORT_SELECTOR);
  ASSERT_GE(port, 0) << "no port box on the standard toolbar";
  const Rect box = ButtonRect(ID_STANDARD_TOOLBAR, port);
  const Rect grip = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kHandleLeft);
  ASSERT_FALSE(box.Empty());
  ASSERT_FALSE(grip.Empty());
  Customize();
  if (HasFatalFailure()) return;
  nv::test::XClick(m_dpy, static_cast<int>(box.CentreX()), static_cast<int>(box.CentreY()));
  ASSERT_TRUE(WaitFor([&] { return Bar(ID_STANDARD_TOOLBAR, ToolbarField::kSelectedButton) == port; }))
      << "the click did not select the port box";
  // Two moves onto each point, as a hand comes: the cursor follows the
  // last, and the program has handled both.
  auto cursorAt = [&](long x, long y) {
    Move(x + 1, y);
    Move(x, y);
    CursorImage shown;
    WaitFor([&] { return (shown = ShownCursor()).w > 0 && ShownCursor() == shown; }, 5000);
    return shown;
  };
  const CursorImage middle = cursorAt(box.CentreX(), box.CentreY());
  const CursorImage edge = cursorAt(box.r - 2, box.CentreY());
  Shot("customize-edge");
  const CursorImage gripper = cursorAt(grip.CentreX(), grip.CentreY());
  // The framework's resize cursor, whose hot spot is its middle (7, 7).
  EXPECT_FALSE(edge == middle) << "the edge shows the cursor of the middle";
  EXPECT_EQ(edge.hx, 7);
  EXPECT_EQ(edge.hy, 7);
  EXPECT_TRUE(gripper == FontCursor(XC_fleur, grip.CentreX(), grip.CentreY())) << "not the move cursor over the gripper";
  Key(XK_Escape);
}

// The desktop's menu font made larger, as a person's change of the desktop's
// fonts comes to Zerovid (its windows told of the new metrics): the fonts
// are made again and the old ones deleted; the port box holds the new font,
// not a deleted one, each time, widens so that its names still show, and its
// list opens in it.
TEST_F(ZerovidToolbars, AfterAFontChangeThePortBoxDrawsWithTheNewFont) {
  Start();
  const int port = IndexOf(ID_STANDARD_TOOLBAR, ID_PORT_SELECTOR);
  ASSERT_GE(port, 0);
  ASSERT_EQ(Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonFontLive, port), TRUE);
  static const UINT fonts = ::RegisterWindowMessage(kDesktopFontsMessage);
  Rect before = ButtonRect(ID_STANDARD_TOOLBAR, port);
  for (int change = 1; change <= 2; ++change) {
    SCOPED_TRACE(change);
    ASSERT_EQ(::SendMessage(MainWindow(), fonts, 3, 0), TRUE) << "the desktop refused the new fonts";
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
    EXPECT_EQ(Bar(ID_STANDARD_TOOLBAR, ToolbarField::kButtonFontLive, port), TRUE)
        << "the port box holds a font deleted by the change";
    // Its longest name, "<Port Not Connected>", grows with the font: the box
    // widens with it.
    const Rect after = ButtonRect(ID_STANDARD_TOOLBAR, port);
    EXPECT_GT(after.W(), before.W()) << "the port box keeps its width: " << Show(before) << " then " << Show(after);
    const Rect bar = BarRect(ID_STANDARD_TOOLBAR, ToolbarField::kLeft);
    EXPECT_TRUE(after.Inside(bar)) << "the box " << Show(after) << " runs out of its toolbar " << Show(bar);
    before = after;
  }
  // The list opened by a click on the box's arrow, for a look.
  const Rect box = ButtonRect(ID_STANDARD_TOOLBAR, port);
  ASSERT_FALSE(box.Empty());
  nv::test::XClick(m_dpy, static_cast<int>(box.r - 6), static_cast<int>(box.CentreY()));
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  Shot("port-after");
  Key(XK_Escape);
}

}  // namespace
