// DravelX in controlhost on a private X server: a script's prompt opens
// dialog 145 as a window of the display, from the script's own thread, and
// what the user types there is read as script source.
#include "controlhost_test_support.h"

#include <win/xservertest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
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

  // The top-level window with this title once the server shows it.
  ::Window FindShown(const char* title, int realMs = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(realMs);
    for (;;) {
      ::Window root = DefaultRootWindow(m_dpy), parent, *kids = nullptr;
      unsigned n = 0;
      ::Window found = 0;
      if (XQueryTree(m_dpy, root, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
          char* name = nullptr;
          XWindowAttributes a{};
          if (XFetchName(m_dpy, kids[i], &name) && name && !strcmp(name, title) &&
              XGetWindowAttributes(m_dpy, kids[i], &a) && a.map_state == IsViewable)
            found = kids[i];
          if (name) XFree(name);
        }
        if (kids) XFree(kids);
      }
      if (found || Clock::now() > end) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

TEST(ControlHostGui, AScriptsPromptTakesWhatTheUserTypes) {
  nv::test::PrivateXServer x(1024, 768);
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  // controlhost, and the servers it starts, show their windows there.
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("NORVALE_DISPLAY", "x11", 1);
  Display* dpy = XOpenDisplay(x.Display().c_str());
  ASSERT_TRUE(dpy);
  XSetErrorHandler(IgnoreXErrors);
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
  XCloseDisplay(dpy);
  unsetenv("DISPLAY");
  unsetenv("NORVALE_DISPLAY");
}

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
}  // namespace controlhost_test
