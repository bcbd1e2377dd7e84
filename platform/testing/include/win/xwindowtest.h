// What the gui tests ask of a private X server's windows (see xservertest.h),
// through the test's own connection: a top-level window by its title, the
// process a window says it belongs to, a close request as a desktop's
// close button sends it, and a window manager that has started.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <win/waittest.h>

#include <cstring>

namespace nv::test {

// The top-level window titled `title` (0: none); with `shown`, only one the
// server shows. Under a window manager a program's top-level window sits
// inside the manager's frame: it is looked for there too (a window the
// manager manages carries WM_STATE), never among a program's own children.
inline ::Window XTopLevelNamed(Display* dpy, const char* title, bool shown = false) {
  const ::Window top = DefaultRootWindow(dpy);
  const Atom wmCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  const Atom wmState = XInternAtom(dpy, "WM_STATE", True);
  auto hasProperty = [&](::Window w, Atom name) {
    if (name == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(dpy, w, name, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                                        &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
  };
  const bool managed = hasProperty(top, wmCheck);
  auto matches = [&](::Window w) {
    char* name = nullptr;
    XWindowAttributes a{};
    const bool match = XFetchName(dpy, w, &name) && name && !std::strcmp(name, title) &&
                       (!shown || (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable));
    if (name) XFree(name);
    return match;
  };
  // A window manager's frame holds the client two levels down at most.
  auto inFrame = [&](auto& self, ::Window w, int depth) -> ::Window {
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      if (hasProperty(kids[i], wmState)) {
        if (matches(kids[i])) found = kids[i];
      } else if (depth > 0) {
        found = self(self, kids[i], depth - 1);
      }
    }
    if (kids) XFree(kids);
    return found;
  };
  ::Window root = top, parent, *kids = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(dpy, top, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      if (matches(kids[i]))
        found = kids[i];
      else if (managed && !hasProperty(kids[i], wmState))
        found = inFrame(inFrame, kids[i], 1);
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

// Waits until a window manager runs on the display: it names itself on the
// root window once it manages the screen. False when none did within
// `limitMs` (a last guard only).
inline bool XWaitForWindowManager(Display* dpy, int limitMs = 60000) {
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  return WaitUntil(
      [&] {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type, &format, &n,
                           &after, &data);
        if (data) XFree(data);
        return type != None;
      },
      limitMs);
}

}  // namespace nv::test
