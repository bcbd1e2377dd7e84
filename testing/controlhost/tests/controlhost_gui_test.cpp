// The controls in controlhost on a private X server: a DravelX script's
// prompt opens dialog 145 as a window of the display, from the script's own
// thread, and what the user types there is read as script source; QuibX's
// SetupDialog with the host's window shows the serial server's dialog as a
// window of that server's process, transient for the host's window.
#include "controlhost_test_support.h"

#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <cstdlib>

NV_TEST_SANDBOX();

namespace controlhost_test {
namespace {

// The test's own connection to the display: it looks for windows and types.
class Keyboard {
 public:
  explicit Keyboard(Display* dpy) : m_dpy(dpy) {}

  // The top-level window with this title once the server shows it (or,
  // with shown false, once it exists, shown or not).
  ::Window FindShown(const char* title, bool shown = true, int realMs = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(realMs);
    for (;;) {
      ::Window found = nv::test::XTopLevelNamed(m_dpy, title, shown);
      if (found || Clock::now() > end) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Waits until no top-level window has this title.
  bool WaitGone(const char* title, int realMs = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(realMs);
    while (nv::test::XTopLevelNamed(m_dpy, title)) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Keys as a user presses them, into the window that has the focus.
  void Type(::Window w, const std::string& text) {
    for (char c : text) Tap(w, static_cast<KeySym>(static_cast<unsigned char>(c)));
  }
  void Tap(::Window w, KeySym sym) {
    KeyCode code = XKeysymToKeycode(m_dpy, sym);
    bool shift = XkbKeycodeToKeysym(m_dpy, code, 0, 0) != sym;
#ifdef NV_HAVE_XTEST
    (void)w;
    KeyCode shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(m_dpy, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(m_dpy, shiftCode, False, CurrentTime);
#else
    // Sent events: the shift key goes down and up around the key as well.
    KeyCode shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_L);
    auto send = [&](KeyCode k, bool down, unsigned state) {
      XEvent ev{};
      ev.xkey.type = down ? KeyPress : KeyRelease;
      ev.xkey.window = w;
      ev.xkey.root = DefaultRootWindow(m_dpy);
      ev.xkey.keycode = k;
      ev.xkey.state = state;
      ev.xkey.same_screen = True;
      XSendEvent(m_dpy, w, True, down ? KeyPressMask : KeyReleaseMask, &ev);
    };
    if (shift) send(shiftCode, true, 0);
    send(code, true, shift ? ShiftMask : 0);
    send(code, false, shift ? ShiftMask : 0);
    if (shift) send(shiftCode, false, ShiftMask);
#endif
    XSync(m_dpy, False);
  }

 private:
  Display* m_dpy;
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// One private X server for the program, made before the tests: the servers
// controlhost starts on demand outlive a test and keep the display they
// were started with. controlhost, and those servers, show their windows there.
class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<nv::test::PrivateXServer>(1024, 768);
    if (!server->Ok()) return;
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    dpy = XOpenDisplay(server->Display().c_str());
    if (dpy) XSetErrorHandler(IgnoreXErrors);
  }
  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    server.reset();
    unsetenv("DISPLAY");
    unsetenv("NORVALE_DISPLAY");
  }
  static inline std::unique_ptr<nv::test::PrivateXServer> server;
  static inline Display* dpy = nullptr;
};

TEST(ControlHostGui, AScriptsPromptTakesWhatTheUserTypes) {
  if (!XServerEnvironment::server->Ok()) GTEST_SKIP() << XServerEnvironment::server->Why();
  Display* dpy = XServerEnvironment::dpy;
  ASSERT_TRUE(dpy);
  {
    Host h(DRAVELX_PROGID);
    ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
    ASSERT_EQ(h.Do("script Set(x, ?)"), "OK script");
    ASSERT_EQ(h.Do("run"), "OK run 1");
    Keyboard keys(dpy);
    ::Window dialog = keys.FindShown("Data");
    ASSERT_TRUE(dialog);
    XSetInputFocus(dpy, dialog, RevertToParent, CurrentTime);
    keys.Type(dialog, "$0102");
    keys.Tap(dialog, XK_Return);
    ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 4").empty(); }));
    EXPECT_EQ(h.Events("EVENT 3 "), std::vector<std::string>{"EVENT 3 1,\"\""});
    // A 16-bit literal is stored least significant byte first.
    EXPECT_EQ(h.Do("var? x"), "OK var? [02 01]");
  }
}

// SetupDialog with the host's window: the serial server's settings dialog is
// a window of that server's process, transient for the host's window in
// controlhost's process. Closed from outside, the host's call returns.
TEST(ControlHostGui, TheSerialSettingsDialogIsTransientForTheHostsWindowInAnotherProcess) {
  if (!XServerEnvironment::server->Ok()) GTEST_SKIP() << XServerEnvironment::server->Why();
  Display* dpy = XServerEnvironment::dpy;
  ASSERT_TRUE(dpy);
  Host h(QUIBX_PROGID);
  ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
  Keyboard look(dpy);
  const ::Window host = look.FindShown("QuibX host", false);  // the host's dialog stays hidden
  ASSERT_TRUE(host);

  h.Send("setup self");
  const ::Window dialog = look.FindShown("Dravel - Serial Port Settings");
  ASSERT_TRUE(dialog);
  ::Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(dpy, dialog, &owner));
  EXPECT_EQ(owner, host);
  EXPECT_GT(nv::test::XWindowPid(dpy, dialog), 0);
  EXPECT_GT(nv::test::XWindowPid(dpy, host), 0);
  EXPECT_NE(nv::test::XWindowPid(dpy, dialog), nv::test::XWindowPid(dpy, host));
  EXPECT_TRUE(h.Events("OK setup").empty());

  nv::test::XAskToClose(dpy, dialog);
  EXPECT_EQ(h.Answer("setup"), "OK setup");
  EXPECT_TRUE(look.WaitGone("Dravel - Serial Port Settings"));
}

[[maybe_unused]] ::testing::Environment* const g_xserver =
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
}  // namespace controlhost_test
