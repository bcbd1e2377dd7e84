// What the tests of the X11 display share: a private X server (Xvfb) for the
// whole test program, the test's own connection to look at what it shows and
// to give input as a user does, and a child program whose standard output
// the test reads.
//
// Every wait here is bounded: a display that never answers fails the test
// instead of hanging it.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/display.h>
#include <win/kernel.h>
#include <win/user.h>
#include <win/clipboard.h>
#include <win/xclipboardtest.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
#ifdef NV_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

extern char** environ;

namespace x11_test {

inline Display* g_dpy = nullptr;  // the test's own connection: it looks and injects
inline std::string g_skip;

// How long the test waits for the demo's answer, a line or a pixel: generous,
// since the demo runs beside the whole test suite on a small, busy machine.
inline constexpr int kWaitMs = 20000;

// Reads one line from fd within ms milliseconds ("" when none came).
inline std::string ReadLine(int fd, std::string& buffer, int ms) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    size_t nl = buffer.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return line;
    }
    DWORD now = GetTickCount();
    if (now >= end) return "";
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(end - now)) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return "";
    buffer.append(buf, static_cast<size_t>(n));
  }
}

inline std::unique_ptr<nv::test::PrivateXServer> g_server;

class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = std::make_unique<nv::test::PrivateXServer>(1280, 1024);
    if (!g_server->Ok()) {
      g_skip = g_server->Why();
      return;
    }
    std::string display = g_server->Display();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    g_dpy = XOpenDisplay(display.c_str());
    if (!g_dpy) {
      g_skip = "cannot connect to Xvfb";
      return;
    }
    // A desktop panel 24 pixels high along the bottom.
    SetWorkArea(0, 0, 1280, 1000);
  }
  static void SetWorkArea(long x, long y, long w, long h) {
    long v[4] = {x, y, w, h};
    XChangeProperty(g_dpy, DefaultRootWindow(g_dpy), XInternAtom(g_dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(v), 4);
    XSync(g_dpy, False);
  }
  void TearDown() override {
    if (g_dpy) XCloseDisplay(g_dpy);
    g_server.reset();
  }
};


// ------------------------------------------------------------ the test's eyes and hands

inline ::Window FindWindowNamed(const char* title, int ms = kWaitMs) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    ::Window found = nv::test::XTopLevelNamed(g_dpy, title);
    if (found || GetTickCount() >= end) return found;
    poll(nullptr, 0, 10);
  }
}

// What the server shows at (x, y) of a window (the root: the screen).
inline COLORREF ShownPixel(::Window w, int x, int y) {
  XImage* img = XGetImage(g_dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return CLR_INVALID;
  unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Pumps this thread's messages until `done` holds or ms milliseconds pass.
inline bool PumpUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done()) return true;
    DWORD now = GetTickCount();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(end - now, 20), QS_ALLINPUT);
  }
}

// Reads what the server has said to this process so far and handles it:
// a round trip brings every report in, a wait hands them to the queues and
// the pump handles them.
inline void HandleWhatTheServerSaid() {
  nv::display::Current().Sync();
  int rounds = 0;
  PumpUntil([&] { return ++rounds > 2; });
}

// Waits (for another process) until the server shows colour c at (x, y) of w.
inline bool WaitForPixel(::Window w, int x, int y, COLORREF c, int ms = kWaitMs) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    if (ShownPixel(w, x, y) == c) return true;
    if (GetTickCount() >= end) return false;
    poll(nullptr, 0, 10);
  }
}

// Input as a user gives it: through the XTEST extension when the build has
// it, else as events sent to the window under the point.
inline ::Window g_target = 0;  // where sent events go without XTEST

inline void MovePointer(int x, int y) {
#ifdef NV_HAVE_XTEST
  XTestFakeMotionEvent(g_dpy, -1, x, y, CurrentTime);
#else
  XWarpPointer(g_dpy, None, DefaultRootWindow(g_dpy), 0, 0, 0, 0, x, y);
  XEvent ev{};
  ev.xmotion.type = MotionNotify;
  ev.xmotion.window = g_target;
  ev.xmotion.root = DefaultRootWindow(g_dpy);
  ev.xmotion.x_root = x;
  ev.xmotion.y_root = y;
  ev.xmotion.same_screen = True;
  XSendEvent(g_dpy, g_target, True, PointerMotionMask, &ev);
#endif
  XSync(g_dpy, False);
}

inline void Button(unsigned button, bool down) {
#ifdef NV_HAVE_XTEST
  XTestFakeButtonEvent(g_dpy, button, down ? True : False, CurrentTime);
#else
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  XQueryPointer(g_dpy, DefaultRootWindow(g_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  XEvent ev{};
  ev.xbutton.type = down ? ButtonPress : ButtonRelease;
  ev.xbutton.window = g_target;
  ev.xbutton.root = root;
  ev.xbutton.x_root = rx;
  ev.xbutton.y_root = ry;
  ev.xbutton.button = button;
  ev.xbutton.same_screen = True;
  XSendEvent(g_dpy, g_target, True, down ? ButtonPressMask : ButtonReleaseMask, &ev);
#endif
  XSync(g_dpy, False);
}

inline void KeyEvent(KeySym sym, bool down) {
  KeyCode code = XKeysymToKeycode(g_dpy, sym);
#ifdef NV_HAVE_XTEST
  XTestFakeKeyEvent(g_dpy, code, down ? True : False, CurrentTime);
#else
  XEvent ev{};
  ev.xkey.type = down ? KeyPress : KeyRelease;
  ev.xkey.window = g_target;
  ev.xkey.root = DefaultRootWindow(g_dpy);
  ev.xkey.keycode = code;
  ev.xkey.same_screen = True;
  XSendEvent(g_dpy, g_target, True, down ? KeyPressMask : KeyReleaseMask, &ev);
#endif
  XSync(g_dpy, False);
}

inline void Tap(KeySym sym) {
  KeyEvent(sym, true);
  KeyEvent(sym, false);
}

inline void AskToClose(::Window w) { nv::test::XAskToClose(g_dpy, w); }

// ------------------------------------------------------------ a program of its own, from outside

struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string buffer;
  bool ticked = false;
  // The next line the program wrote, past the timer's "tick" that may come at any point.
  std::string Next(int ms = kWaitMs) {
    for (;;) {
      std::string line = ReadLine(out, buffer, ms);
      if (line != "tick") return line;
      ticked = true;
    }
  }
  // Starts `program` with `args`, its standard output read line by line
  // by Next; false when it could not be started.
  bool Start(const char* program, std::vector<const char*> args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    args.insert(args.begin(), program);
    args.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execv(program, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    return pid > 0;
  }
  // Waits for the program to end: its exit status, or -1 when it did not
  // exit by itself (a signal) or could not be waited for.
  int Wait() {
    int status = 0;
    const bool waited = waitpid(pid, &status, 0) == pid;
    pid = -1;
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

}  // namespace x11_test

// Skips the test when the X server could not be had.
#define NEED_X()                                               \
  do {                                                         \
    if (!x11_test::g_skip.empty()) GTEST_SKIP() << x11_test::g_skip; \
  } while (0)
