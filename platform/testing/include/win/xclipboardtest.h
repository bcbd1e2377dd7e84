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
//
// For the tests of how the suite stands up to other programs:
//
//   nv::test::XHostileClipboardOwner silent(":5", XHostileClipboardOwner::kSilent);
//   nv::test::XClipboardManager manager(":5");   // the desktop's clipboard manager
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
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

// A program that owns CLIPBOARD and answers requests for text badly, each
// on a connection and a thread of its own. Its counters are the test's
// reports of what it saw and did.
class XHostileClipboardOwner {
 public:
  enum Mode {
    kSilent,   // never answers
    kTrickle,  // answers with INCR (a small size), then one byte after each piece is taken, never the end
    kLarge,    // answers with one property of `size` bytes of 'H' (built in appended pieces), no INCR
    kLargeIncr,  // answers with INCR announcing `size` bytes, then sends them in 1 MiB pieces
    kAnswers,  // answers "hello from elsewhere" at once
  };
  XHostileClipboardOwner(const std::string& display, Mode mode, size_t size = 0) : mode_(mode), size_(size) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    w_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(dpy_, clipboard_, w_, CurrentTime);
    owns_ = XGetSelectionOwner(dpy_, clipboard_) == w_;
    thread_ = std::thread([this] { Serve(); });
  }
  ~XHostileClipboardOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(dpy_);
  }
  XHostileClipboardOwner(const XHostileClipboardOwner&) = delete;
  XHostileClipboardOwner& operator=(const XHostileClipboardOwner&) = delete;

  bool Owns() const { return owns_; }
  // The window that owns the selection.
  ::Window Window() const { return w_; }
  // Requests for anything but TARGETS seen so far.
  int Requests() const { return requests_; }
  // Pieces of a transfer in pieces sent so far.
  long Pieces() const { return pieces_; }
  // Gives the selection up and takes it again (as a program that copies
  // over and over), from now on answering as `mode`; returns once it owns
  // it again, or false after limitMs.
  bool TakeAgain(Mode mode, int limitMs = 20000) {
    nextMode_ = mode;
    const int asked = ++retakesAsked_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (retakesDone_ < asked) {
      if (std::chrono::steady_clock::now() >= end) return false;
      poll(nullptr, 0, 2);
    }
    return owns_;
  }

 private:
  void Serve() {
    const Atom targets = XInternAtom(dpy_, "TARGETS", False);
    const Atom incr = XInternAtom(dpy_, "INCR", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    // A transfer in pieces under way.
    ::Window rq = 0;
    Atom rqProperty = None, rqType = None;
    size_t sent = 0;
    bool waitingDelete = false;
    auto due = std::chrono::steady_clock::time_point::max();
    while (!stop_) {
      if (retakesDone_ < retakesAsked_) {
        mode_ = nextMode_.load();
        XSetSelectionOwner(dpy_, clipboard_, None, CurrentTime);
        XSetSelectionOwner(dpy_, clipboard_, w_, CurrentTime);
        owns_ = XGetSelectionOwner(dpy_, clipboard_) == w_;
        rq = 0;
        ++retakesDone_;
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      if (!XPending(dpy_)) poll(&p, 1, 2);
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        // Asked, not taken from the event: it may be older than a take since.
        if (ev.type == SelectionClear) owns_ = XGetSelectionOwner(dpy_, clipboard_) == w_;
        if (ev.type == PropertyNotify && ev.xproperty.window == rq && ev.xproperty.atom == rqProperty &&
            ev.xproperty.state == PropertyDelete && waitingDelete) {
          waitingDelete = false;
          due = std::chrono::steady_clock::now() + std::chrono::milliseconds(mode_ == kTrickle ? 10 : 0);
        }
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        const Atom property = r.property != None ? r.property : r.target;
        reply.xselection.property = property;
        if (r.target != targets) ++requests_;
        if (mode_ == kSilent) continue;
        if (r.target == targets) {
          long list[] = {static_cast<long>(targets), static_cast<long>(utf8), static_cast<long>(XA_STRING)};
          XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(list), 3);
        } else if (mode_ == kTrickle || mode_ == kLargeIncr) {
          long size = mode_ == kTrickle ? 16 : static_cast<long>(size_);
          XSelectInput(dpy_, r.requestor, PropertyChangeMask);
          XChangeProperty(dpy_, r.requestor, property, incr, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
          rq = r.requestor;
          rqProperty = property;
          rqType = r.target;
          sent = 0;
          waitingDelete = true;
          due = std::chrono::steady_clock::time_point::max();
        } else if (mode_ == kLarge) {
          long units = XExtendedMaxRequestSize(dpy_);
          if (units <= 0) units = XMaxRequestSize(dpy_);
          const size_t chunk = static_cast<size_t>(units - 64) * 4;
          const std::string buf(std::min(chunk, size_), 'H');
          for (size_t done = 0; done < size_;) {
            const size_t n = std::min(size_ - done, chunk);
            XChangeProperty(dpy_, r.requestor, property, r.target, 8, done ? PropModeAppend : PropModeReplace,
                            reinterpret_cast<const unsigned char*>(buf.data()), static_cast<int>(n));
            done += n;
          }
        } else {
          static const char hello[] = "hello from elsewhere";
          XChangeProperty(dpy_, r.requestor, property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(hello), static_cast<int>(sizeof hello - 1));
        }
        XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
      }
      if (rq && !waitingDelete && std::chrono::steady_clock::now() >= due) {
        due = std::chrono::steady_clock::time_point::max();
        if (mode_ == kTrickle) {
          XChangeProperty(dpy_, rq, rqProperty, rqType, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>("A"), 1);
          ++pieces_;
          waitingDelete = true;
        } else if (mode_ == kLargeIncr) {
          const size_t n = std::min<size_t>(size_ - sent, 1u << 20);
          const std::string piece(n, 'B');
          XChangeProperty(dpy_, rq, rqProperty, rqType, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(n));
          sent += n;
          ++pieces_;
          waitingDelete = n != 0;
          if (n == 0) rq = 0;
        }
      }
      XFlush(dpy_);
    }
  }

  std::atomic<Mode> mode_;
  std::atomic<Mode> nextMode_{kSilent};
  size_t size_;
  Display* dpy_ = nullptr;
  Atom clipboard_ = None;
  ::Window w_ = 0;
  std::atomic<bool> owns_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<long> pieces_{0};
  std::atomic<int> retakesAsked_{0};
  std::atomic<int> retakesDone_{0};
  std::thread thread_;
};

// The desktop's clipboard manager (the CLIPBOARD_MANAGER convention): owns
// CLIPBOARD_MANAGER, and when a program that ends asks it to (SAVE_TARGETS)
// it reads that program's text, takes CLIPBOARD and offers the text from
// then on, and answers the program. It reads the text as UTF8_STRING, or
// through MULTIPLE as a manager that keeps several targets at once does; a
// silent one never answers.
class XClipboardManager {
 public:
  enum Mode { kSaves, kSavesThroughMultiple, kSilent };
  XClipboardManager(const std::string& display, Mode mode = kSaves) : display_(display), mode_(mode) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    manager_ = XInternAtom(dpy_, "CLIPBOARD_MANAGER", False);
    w_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(dpy_, manager_, w_, CurrentTime);
    owns_ = XGetSelectionOwner(dpy_, manager_) == w_;
    thread_ = std::thread([this] { Serve(); });
  }
  ~XClipboardManager() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    keeper_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }
  XClipboardManager(const XClipboardManager&) = delete;
  XClipboardManager& operator=(const XClipboardManager&) = delete;

  bool Owns() const { return owns_; }
  // SAVE_TARGETS requests seen.
  int Asked() const { return asked_; }
  // The text it kept last ("" while none).
  std::string Saved() const {
    std::lock_guard<std::mutex> l(m_);
    return saved_;
  }

 private:
  // The text of the owner of CLIPBOARD through MULTIPLE (one pair:
  // UTF8_STRING into a property of its own); short texts only.
  bool ReadThroughMultiple(std::string* out) {
    using namespace xclip_detail;
    const Atom clipboard = XInternAtom(dpy_, "CLIPBOARD", False);
    const Atom multiple = XInternAtom(dpy_, "MULTIPLE", False);
    const Atom pairsAtom = XInternAtom(dpy_, "NV_TEST_MULTIPLE", False);
    const Atom into = XInternAtom(dpy_, "NV_TEST_KEPT", False);
    long pairs[] = {static_cast<long>(XInternAtom(dpy_, "UTF8_STRING", False)), static_cast<long>(into)};
    XChangeProperty(dpy_, w_, pairsAtom, XInternAtom(dpy_, "ATOM_PAIR", False), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs), 2);
    XConvertSelection(dpy_, clipboard, multiple, pairsAtom, w_, CurrentTime);
    XFlush(dpy_);
    XEvent ev;
    if (!NextEvent(dpy_, w_, SelectionNotify, &ev, std::chrono::steady_clock::now() + std::chrono::seconds(20)) ||
        ev.xselection.property != pairsAtom)
      return false;
    Atom type;
    int format;
    const std::string answered = Property(dpy_, w_, pairsAtom, &type, &format);
    if (format != 32 || answered.size() < 2 * sizeof(long) ||
        reinterpret_cast<const long*>(answered.data())[1] != static_cast<long>(into))
      return false;
    *out = Property(dpy_, w_, into, &type, &format);
    return type != None;
  }

  void Serve() {
    const Atom saveTargets = XInternAtom(dpy_, "SAVE_TARGETS", False);
    while (!stop_) {
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      if (!XPending(dpy_)) poll(&p, 1, 2);
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent r = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.selection == manager_ && r.target == saveTargets) {
          ++asked_;
          if (mode_ == kSilent) continue;
          std::string text;
          const bool read = mode_ == kSavesThroughMultiple ? ReadThroughMultiple(&text)
                                                           : XClipboardRead(dpy_, "UTF8_STRING", &text, 20000);
          if (read) {
            keeper_ = std::make_unique<XClipboardOwner>(display_, text, std::vector<std::string>{"UTF8_STRING"});
            std::lock_guard<std::mutex> l(m_);
            saved_ = text;
            reply.xselection.property = r.property;
          }
        }
        XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
      }
      XFlush(dpy_);
    }
  }

  std::string display_;
  Mode mode_;
  Display* dpy_ = nullptr;
  Atom manager_ = None;
  ::Window w_ = 0;
  std::unique_ptr<XClipboardOwner> keeper_;  // offers what it kept
  mutable std::mutex m_;
  std::string saved_;
  std::atomic<bool> owns_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> asked_{0};
  std::thread thread_;
};

}  // namespace nv::test
