// Input as a user gives it, injected into a private X server (see
// xservertest.h) through the XTEST extension: keys with a modifier held
// around them, pointer moves, the left button, drags in steps. Each call
// waits until the server has taken its events, then rests `settleMs` so
// that the program under test can answer before the next input.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

namespace nv::test {

inline void XRest(int ms) {
  if (ms > 0) poll(nullptr, 0, ms);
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
  XRest(settleMs);
}

// One key going down or up alone (a modifier held across other input).
inline void XKeyState(Display* dpy, KeySym sym, bool down, int settleMs = 0) {
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
  XSync(dpy, False);
  XRest(settleMs);
}

// The pointer to a point of the screen.
inline void XPointerTo(Display* dpy, int x, int y, int settleMs = 0) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  XRest(settleMs);
}

// The left button going down or up where the pointer is.
inline void XLeftButton(Display* dpy, bool down, int settleMs = 0) {
  XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
  XSync(dpy, False);
  XRest(settleMs);
}

// A left click at a point.
inline void XClick(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}

// The pointer moved from one point to another in `steps` equal steps,
// resting `stepMs` after each; the button is left as it is.
inline void XMoveInSteps(Display* dpy, int fromX, int fromY, int toX, int toY, int steps, int stepMs = 0) {
  for (int i = 1; i <= steps; ++i)
    XPointerTo(dpy, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, stepMs);
}

}  // namespace nv::test
