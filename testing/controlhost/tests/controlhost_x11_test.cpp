// The packet control's SetupDialog on a real X server (Xvfb): given the
// host's window, the serial server shows its settings dialog as an X window
// of its own process, transient for the host's window in controlhost's
// process; closed from outside, the call returns.
#include "controlhost_test_support.h"

#include <win/testsandbox.h>
#include <win/xvfb.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

NV_TEST_SANDBOX();

namespace {

using namespace controlhost_test;

// The X server comes first: the programs the tests start show on it.
class XEnvironment : public PortEnvironment {
 public:
  void SetUp() override {
    server = std::make_unique<nv::test::Xvfb>();
    if (server->Ok()) {
      setenv("NORVALE_DISPLAY", "x11", 1);
      dpy = XOpenDisplay(server->Name().c_str());
    }
    PortEnvironment::SetUp();
  }
  void TearDown() override {
    PortEnvironment::TearDown();
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    server.reset();
  }
  static inline std::unique_ptr<nv::test::Xvfb> server;
  static inline Display* dpy = nullptr;
};

std::string NameOf(::Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(XEnvironment::dpy, w, &name) && name) {
    s = name;
    XFree(name);
  }
  return s;
}

long PidOf(::Window w) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(XEnvironment::dpy, w, XInternAtom(XEnvironment::dpy, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// The top-level X window with this title (0: none).
::Window TopLevelNamed(const char* title) {
  Display* dpy = XEnvironment::dpy;
  ::Window root = DefaultRootWindow(dpy), parent, *kids = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(dpy, root, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i)
      if (NameOf(kids[i]) == title) found = kids[i];
    if (kids) XFree(kids);
  }
  return found;
}

// Waits for another process to make the window (or, with gone, to destroy it).
::Window WaitForTopLevel(const char* title, bool gone = false) {
  for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
    ::Window w = TopLevelNamed(title);
    if (gone ? w == 0 : w != 0) return w ? w : 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

TEST(ControlHostX11, TheSerialSettingsDialogIsTransientForTheHostsWindowAndEndsWhenClosedFromOutside) {
  if (!XEnvironment::server->Ok()) GTEST_SKIP() << XEnvironment::server->Why();
  ASSERT_TRUE(XEnvironment::dpy);
  Host h(QUIBX_PROGID);
  ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
  const ::Window host = TopLevelNamed("QuibX host");
  ASSERT_NE(host, 0u);

  h.Send("setup self");
  const ::Window dialog = WaitForTopLevel("Dravel - Serial Port Settings");
  ASSERT_NE(dialog, 0u);
  ::Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(XEnvironment::dpy, dialog, &owner));
  EXPECT_EQ(owner, host);
  // Two processes: the dialog is the serial server's, the owner the host's.
  EXPECT_GT(PidOf(dialog), 0);
  EXPECT_GT(PidOf(host), 0);
  EXPECT_NE(PidOf(dialog), PidOf(host));
  EXPECT_TRUE(h.Events("OK setup").empty());

  // The close button of a desktop's window manager: the dialog cancels and
  // the host's call returns.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = dialog;
  ev.xclient.message_type = XInternAtom(XEnvironment::dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(XEnvironment::dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(XEnvironment::dpy, dialog, False, NoEventMask, &ev);
  XFlush(XEnvironment::dpy);
  EXPECT_EQ(h.Answer("setup"), "OK setup");
  EXPECT_NE(WaitForTopLevel("Dravel - Serial Port Settings", true), 0u);
}

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new XEnvironment);

}  // namespace
