// Input as a user gives it, injected into a private X server (see
// xservertest.h) through the XTEST extension: keys with a modifier held
// around them, pointer moves, the left button, drags in steps. Each call
// waits until the server has taken its events.
//
// Whether the program has handled them is its own to say: XInputHandled asks
// the program showing a window and waits for its answer, which comes once the
// window's thread has handled every input sent before the question and has
// nothing left to do (its queue empty, its paints shown). A step of a test
// that waits for that, then for the state the program shows, holds however
// slow the machine is; resting a fixed time does not. Name the program's
// window once (XInputTarget() = w) and every call below asks it before it
// returns: a drag in steps is then followed step by step.
//
// Under a window manager the question can overtake a button press: a
// manager that grabs presses on its clients' windows (to focus or raise
// them) holds the pointer's events until it lets them through, and the
// question does not wait for that. After a click there, wait for the state
// the click makes, not only for the answer.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace nv::test {

// Asks the program that shows `w` (one of its windows: the answer comes from
// that window's thread) whether it has handled all input sent so far. True
// once it answers; false when no answer came within `limitMs` (a program that
// hangs) or the window is gone.
inline bool XInputHandled(Display* dpy, ::Window w, int limitMs = 60000) {
  // A property of format 32 carries 32 bits.
  static uint32_t counter = 0;
  const uint32_t token = (static_cast<uint32_t>(getpid()) << 16) ^ ++counter;
  const Atom check = XInternAtom(dpy, "_NV_INPUT_CHECK", False);
  const Atom handled = XInternAtom(dpy, "_NV_INPUT_HANDLED", False);
  // A window that went away answers with an error, not by ending the test.
  static bool failed;
  failed = false;
  XSync(dpy, False);
  const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  long v = static_cast<long>(token);
  // The question travels behind the input this connection sent before it.
  XChangeProperty(dpy, w, check, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
  XSync(dpy, False);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  bool answered = false;
  for (int round = 0; !failed; ++round) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, handled, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
      answered = n == 1 && format == 32 && static_cast<uint32_t>(*reinterpret_cast<long*>(data)) == token;
      XFree(data);
    }
    if (answered || std::chrono::steady_clock::now() >= end) break;
    poll(nullptr, 0, round < 20 ? 1 : 5);
  }
  XSetErrorHandler(before);
  return answered;
}

// The window whose program the input calls below ask (XInputHandled) before
// they return, so that each step is handled before the next; 0: nobody is
// asked and a call rests the `settleMs` it is given instead.
inline ::Window& XInputTarget() {
  static ::Window target = 0;
  return target;
}

inline void XRest(int ms) {
  if (ms > 0) poll(nullptr, 0, ms);
}

// After input: the target's program handled it, or the given rest. A
// target that closed with the input (a dialog's Escape) ends the wait at
// once; a program that gave no answer for the whole limit is named on the
// test's error output, as the step goes on: a test that then passes slowly,
// or fails a step later, says where the time went.
inline void XSettle(Display* dpy, int settleMs) {
  if (!XInputTarget()) {
    XRest(settleMs);
    return;
  }
  constexpr int kLimitMs = 60000;
  const auto start = std::chrono::steady_clock::now();
  if (XInputHandled(dpy, XInputTarget(), kLimitMs)) return;
  if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLimitMs))
    fprintf(stderr, "xinputtest: the program showing window 0x%lx did not say within %d s that it handled its input\n",
            static_cast<unsigned long>(XInputTarget()), kLimitMs / 1000);
}

// A key pressed and released, with `modifier` (a key such as XK_Control_L;
// 0: none) held around it.
inline void XKey(Display* dpy, KeySym sym, KeySym modifier = 0, int settleMs = 0) {
  const KeyCode key = XKeysymToKeycode(dpy, sym);
  const KeyCode mod = modifier != 0 ? XKeysymToKeycode(dpy, modifier) : 0;
  if (mod) XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
  XTestFakeKeyEvent(dpy, key, True, CurrentTime);
  XTestFakeKeyEvent(dpy, key, False, CurrentTime);
  if (mod) XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, settleMs);
}

// One key going down or up alone (a modifier held across other input).
inline void XKeyState(Display* dpy, KeySym sym, bool down, int settleMs = 0) {
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, settleMs);
}

// The pointer to a point of the screen.
inline void XPointerTo(Display* dpy, int x, int y, int settleMs = 0) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, settleMs);
}

// The left button going down or up where the pointer is.
inline void XLeftButton(Display* dpy, bool down, int settleMs = 0) {
  XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, settleMs);
}

// A left click at a point.
inline void XClick(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, 0);
}

// A right click at a point (a context menu).
inline void XRightClick(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
  XSync(dpy, False);
  XSettle(dpy, 0);
}

// The pointer moved from one point to another in `steps` equal steps, each
// settled as above; the button is left as it is.
inline void XMoveInSteps(Display* dpy, int fromX, int fromY, int toX, int toY, int steps, int stepMs = 0) {
  for (int i = 1; i <= steps; ++i)
    XPointerTo(dpy, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, stepMs);
}

}  // namespace nv::test
