// The display's clipboard (the CLIPBOARD selection of a private X server, see
// xservertest.h) as a desktop program uses it, for the gui tests that check
// what the suite's programs copy and paste there:
//
//   std::string text;
//   nv::test::XClipboardRead(dpy, "UTF8_STRING", &text);   // a paste
//   nv::test::XClipboardOwner copy(":5", "text");           // a copy
//
// Both take texts in pieces (INCR) as a desktop program does. A read blocks
// its thread until the owner answers: the program that owns the selection
// must go on running meanwhile (a test that owns it itself reads from another
// thread and pumps its messages).
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nv::test {

namespace xclip_detail {

// Waits for an event of the type for `w`, reading the connection as it goes;
// false once `end` has passed.
inline bool NextEvent(Display* dpy, ::Window w, int type, XEvent* ev, std::chrono::steady_clock::time_point end) {
  for (;;) {
    if (XCheckTypedWindowEvent(dpy, w, type, ev)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 5);
  }
}

inline std::string Property(Display* dpy, ::Window w, Atom property, Atom* type, int* format) {
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  *type = None;
  *format = 0;
  if (XGetWindowProperty(dpy, w, property, 0, 1L << 24, True, AnyPropertyType, type, format, &n, &after, &data) ==
          Success &&
      data) {
    const size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    out.assign(reinterpret_cast<const char*>(data), n * unit);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace xclip_detail

// Asks the owner of CLIPBOARD for the selection as `target` (for example
// "UTF8_STRING", "STRING", "TARGETS") and puts what it answers in *out; the
// atoms of an ATOM answer (TARGETS) come as their names, one a line. False
// when nobody owns it, the owner refuses, or no answer comes within limitMs.
inline bool XClipboardRead(Display* dpy, const char* target, std::string* out, int limitMs = 20000) {
  using namespace xclip_detail;
  out->clear();
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom want = XInternAtom(dpy, target, False);
  const Atom into = XInternAtom(dpy, "NV_TEST_PASTE", False);
  const Atom incr = XInternAtom(dpy, "INCR", False);
  XSetWindowAttributes at{};
  at.event_mask = PropertyChangeMask;
  const ::Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWEventMask, &at);
  XConvertSelection(dpy, clipboard, want, into, w, CurrentTime);
  XFlush(dpy);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  bool ok = false;
  XEvent ev;
  if (NextEvent(dpy, w, SelectionNotify, &ev, end) && ev.xselection.property != None) {
    Atom type;
    int format;
    std::string data = Property(dpy, w, into, &type, &format);
    if (type == incr) {
      // In pieces: each is a new value of the property, the last one empty.
      data.clear();
      for (;;) {
        if (!NextEvent(dpy, w, PropertyNotify, &ev, end)) break;
        if (ev.xproperty.atom != into || ev.xproperty.state != PropertyNewValue) continue;
        const std::string piece = Property(dpy, w, into, &type, &format);
        // A change from before the transfer (the owner's INCR itself) finds
        // the property gone.
        if (type == None) continue;
        if (piece.empty()) {
          ok = true;
          break;
        }
        data += piece;
        end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
      }
    } else {
      ok = type != None;
    }
    if (ok && type == XA_ATOM && format == 32) {
      const long* atoms = reinterpret_cast<const long*>(data.data());
      for (size_t i = 0; i < data.size() / sizeof(long); ++i) {
        char* name = XGetAtomName(dpy, static_cast<Atom>(atoms[i]));
        if (name) {
          *out += name;
          *out += '\n';
          XFree(name);
        }
      }
    } else if (ok) {
      *out = data;
    }
  }
  XDestroyWindow(dpy, w);
  XFlush(dpy);
  return ok;
}

// A desktop program that copied a text: owns CLIPBOARD on a connection and a
// thread of its own and serves the text as each of `targets` (an answer
// larger than `piece` bytes goes in pieces of that size) until it is
// destroyed or another program takes the selection.
class XClipboardOwner {
 public:
  XClipboardOwner(const std::string& display, std::string text, std::vector<std::string> targets = {"UTF8_STRING"},
                  size_t piece = 0)
      : text_(std::move(text)), names_(std::move(targets)), piece_(piece) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    w_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(dpy_, clipboard_, w_, CurrentTime);
    owns_ = XGetSelectionOwner(dpy_, clipboard_) == w_;
    thread_ = std::thread([this] { Serve(); });
  }
  ~XClipboardOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(dpy_);
  }
  XClipboardOwner(const XClipboardOwner&) = delete;
  XClipboardOwner& operator=(const XClipboardOwner&) = delete;

  // It took the selection.
  bool Owns() const { return owns_; }
  // Requests answered with the text so far.
  int Served() const { return served_; }

 private:
  struct Sending {
    ::Window requestor;
    Atom property;
    Atom type;
    size_t offset;
    bool done;
  };

  void Serve() {
    const Atom targets = XInternAtom(dpy_, "TARGETS", False);
    const Atom incr = XInternAtom(dpy_, "INCR", False);
    std::vector<Atom> offered;
    for (const std::string& n : names_) offered.push_back(XInternAtom(dpy_, n.c_str(), False));
    std::vector<Sending> sending;
    while (!stop_) {
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      if (!XPending(dpy_)) poll(&p, 1, 5);
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == SelectionClear) owns_ = false;
        if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
          for (Sending& s : sending) {
            if (s.requestor != ev.xproperty.window || s.property != ev.xproperty.atom || s.done) continue;
            const size_t n = std::min(piece_, text_.size() - s.offset);
            XChangeProperty(dpy_, s.requestor, s.property, s.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data() + s.offset), static_cast<int>(n));
            s.offset += n;
            s.done = n == 0;
          }
        }
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent& rq = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = rq.requestor;
        reply.xselection.selection = rq.selection;
        reply.xselection.target = rq.target;
        reply.xselection.time = rq.time;
        reply.xselection.property = None;
        const Atom property = rq.property != None ? rq.property : rq.target;
        if (rq.target == targets) {
          std::vector<long> list{static_cast<long>(targets)};
          for (Atom a : offered) list.push_back(static_cast<long>(a));
          XChangeProperty(dpy_, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
          reply.xselection.property = property;
        } else if (std::find(offered.begin(), offered.end(), rq.target) != offered.end()) {
          if (piece_ == 0 || text_.size() <= piece_) {
            XChangeProperty(dpy_, rq.requestor, property, rq.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
          } else {
            XSelectInput(dpy_, rq.requestor, PropertyChangeMask);
            long size = static_cast<long>(text_.size());
            XChangeProperty(dpy_, rq.requestor, property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            sending.push_back(Sending{rq.requestor, property, rq.target, 0, false});
          }
          reply.xselection.property = property;
          ++served_;
        }
        XSendEvent(dpy_, rq.requestor, False, NoEventMask, &reply);
      }
      XFlush(dpy_);
    }
  }

  std::string text_;
  std::vector<std::string> names_;
  size_t piece_;
  Display* dpy_ = nullptr;
  Atom clipboard_ = None;
  ::Window w_ = 0;
  std::atomic<bool> owns_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace nv::test
