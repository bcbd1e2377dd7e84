// What the gui tests ask of a private X server's windows (see xservertest.h),
// through the test's own connection: a top-level window by its title, the
// process a window says it belongs to, and a close request as a desktop's
// close button sends it.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace nv::test {

// The top-level window titled `title` (0: none); with `shown`, only one the
// server shows.
inline ::Window XTopLevelNamed(Display* dpy, const char* title, bool shown = false) {
  ::Window root = DefaultRootWindow(dpy), parent, *kids = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(dpy, root, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(dpy, kids[i], &name) && name && !std::strcmp(name, title) &&
          (!shown || (XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable)))
        found = kids[i];
      if (name) XFree(name);
    }
    if (kids) XFree(kids);
  }
  return found;
}

// The process a window says it belongs to (_NET_WM_PID); -1 when it says none.
inline long XWindowPid(Display* dpy, ::Window w) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &n, &after, &data) == Success &&
      data && n == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Asks a window to close (WM_DELETE_WINDOW), as a desktop's close button does.
inline void XAskToClose(Display* dpy, ::Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &ev);
  XSync(dpy, False);
}

}  // namespace nv::test
