// The notification-area icons in an X11 system tray (the freedesktop
// system-tray protocol): each visible icon is a small window of ours that
// asks the owner of the _NET_SYSTEM_TRAY_S<screen> selection to dock it, and
// paints the icon's picture. Mouse input on it becomes the icon's callback
// message. With no tray owner nothing shows; icons dock when one appears.
//
// The tray has a display connection and a thread of its own, so it works the
// same whichever backend shows the windows, and never waits on the program's
// threads: the bookkeeping hands it copies of the icons through a queue.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <win/kernel.h>

#include "shell_internal.h"

// Last: Xlib's macros (None, True, Bool ...) must not reach the platform's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nv::shell {

namespace {

constexpr long kRequestDock = 0;
constexpr long kBeginMessage = 1;
constexpr int kDefaultSize = 24;
constexpr unsigned long kBalloonTimeoutMs = 10000;

// X errors on our connection (a tray that went away between two requests)
// are expected and ignored; errors of other connections go to the handlers
// that were there before.
std::atomic<Display*> g_ourDisplays[4];
XErrorHandler g_previousHandler = nullptr;

bool IsOurs(Display* d) {
  for (auto& o : g_ourDisplays)
    if (o.load() == d) return true;
  return false;
}

int OnXError(Display* d, XErrorEvent* e) {
  if (IsOurs(d)) return 0;
  return g_previousHandler ? g_previousHandler(d, e) : 0;
}

// A lost connection of ours ends the tray (the connection's exit handler
// marks it); the default handler would end the process.
XIOErrorHandler g_previousIOHandler = nullptr;

int OnXIOError(Display* d) {
  if (IsOurs(d)) return 0;
  return g_previousIOHandler ? g_previousIOHandler(d) : 0;
}

void InstallErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previousHandler = XSetErrorHandler(OnXError);
    g_previousIOHandler = XSetIOErrorHandler(OnXIOError);
  });
}

bool Register(Display* d) {
  for (auto& o : g_ourDisplays) {
    Display* none = nullptr;
    if (o.compare_exchange_strong(none, d)) return true;
  }
  return false;
}

void Unregister(Display* d) {
  for (auto& o : g_ourDisplays) {
    Display* mine = d;
    o.compare_exchange_strong(mine, nullptr);
  }
}

int MaskShift(unsigned long mask) {
  int s = 0;
  if (!mask) return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

class X11Tray final : public TrayPresenter {
 public:
  static std::unique_ptr<TrayPresenter> Open();
  ~X11Tray() override;
  void Update(const TrayItem& item) override { Queue({false, item.token, item}); }
  void Remove(uint64_t token) override { Queue({true, token, {}}); }

 private:
  struct Command {
    bool remove;
    uint64_t token;
    TrayItem item;
  };
  struct Icon {
    TrayItem item;
    Window win = 0;
    bool docked = false;
    int w = kDefaultSize;
    int h = kDefaultSize;
    Time lastPress = 0;
    int lastButton = -1;
    int lastX = 0, lastY = 0;
    bool dblDown[3] = {false, false, false};
  };

  explicit X11Tray(Display* d);
  void Queue(Command c);
  void Run();
  void Apply(Command& c);
  void Handle(XEvent& ev);
  void FindManager();
  void LoseManager();
  void CreateWindow(Icon& icon);
  void DestroyWindow(Icon& icon);
  void Paint(Icon& icon);
  void SetName(Icon& icon);
  void SendBalloon(Icon& icon);
  void ReportPlace(Icon& icon);
  Icon* ByWindow(Window w);

  Display* dpy_;
  int screen_;
  Window root_;
  Atom selection_, opcode_, manager_, xembedInfo_, messageData_, trayVisual_, netWmName_, utf8_;
  Window owner_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool argb_ = false;
  std::map<uint64_t, Icon> icons_;
  long messageId_ = 0;

  std::mutex m_;
  std::deque<Command> commands_;
  bool stop_ = false;
  std::atomic<bool> dead_{false};
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

X11Tray::X11Tray(Display* d) : dpy_(d) {
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  char name[64];
  snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen_);
  selection_ = XInternAtom(dpy_, name, False);
  opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
  manager_ = XInternAtom(dpy_, "MANAGER", False);
  xembedInfo_ = XInternAtom(dpy_, "_XEMBED_INFO", False);
  messageData_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_MESSAGE_DATA", False);
  trayVisual_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_VISUAL", False);
  netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
  // A tray that starts later announces itself on the root window.
  XSelectInput(dpy_, root_, StructureNotifyMask);
}

std::unique_ptr<TrayPresenter> X11Tray::Open() {
  InstallErrorHandler();
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  if (!Register(d)) {
    XCloseDisplay(d);
    return nullptr;
  }
  fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
  std::unique_ptr<X11Tray> t(new X11Tray(d));
  XSetIOErrorExitHandler(
      d, [](Display*, void* self) { static_cast<X11Tray*>(self)->dead_ = true; }, t.get());
  if (pipe2(t->wake_, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  t->FindManager();
  XFlush(d);
  t->thread_ = std::thread([p = t.get()] { p->Run(); });
  return t;
}

X11Tray::~X11Tray() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
  }
  if (thread_.joinable()) thread_.join();
  if (!dead_) {
    for (auto& [token, icon] : icons_) DestroyWindow(icon);
    if (colormap_) XFreeColormap(dpy_, colormap_);
    XCloseDisplay(dpy_);
    Unregister(dpy_);
  }
  // A connection lost in the middle of a request may still hold its lock:
  // it is never touched again (and stays listed, so it is not a leak).
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

void X11Tray::Queue(Command c) {
  {
    std::lock_guard<std::mutex> lock(m_);
    commands_.push_back(std::move(c));
  }
  if (write(wake_[1], "x", 1) < 0) {
    // The pipe is full: the thread is already due to wake.
  }
}

void X11Tray::Run() {
  const int xfd = ConnectionNumber(dpy_);
  for (;;) {
    std::deque<Command> todo;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_) return;
      todo.swap(commands_);
    }
    if (dead_) return;
    for (Command& c : todo) Apply(c);
    while (!dead_ && XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Handle(ev);
    }
    if (dead_) return;
    // Flushing can read events into Xlib's queue, where poll() would not see them.
    if (XEventsQueued(dpy_, QueuedAfterFlush) > 0) continue;
    pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char buf[64];
      while (read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
  }
}

void X11Tray::Apply(Command& c) {
  auto it = icons_.find(c.token);
  if (c.remove) {
    if (it != icons_.end()) {
      DestroyWindow(it->second);
      icons_.erase(it);
    }
    return;
  }
  if (it == icons_.end()) it = icons_.emplace(c.token, Icon{}).first;
  Icon& icon = it->second;
  bool balloon = !c.item.info.empty();
  icon.item = std::move(c.item);
  if (icon.item.hidden) {
    DestroyWindow(icon);
    return;
  }
  if (!icon.win) {
    CreateWindow(icon);
  } else {
    SetName(icon);
    Paint(icon);
  }
  if (balloon) SendBalloon(icon);
}

// Finds the tray owner and docks every visible icon with it.
void X11Tray::FindManager() {
  XGrabServer(dpy_);
  Window owner = XGetSelectionOwner(dpy_, selection_);
  if (owner) XSelectInput(dpy_, owner, StructureNotifyMask);
  XUngrabServer(dpy_);
  XFlush(dpy_);
  if (!owner) return;
  owner_ = owner;

  // The tray may ask for a visual with an alpha channel.
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  argb_ = false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, owner_, trayVisual_, 0, 1, False, XA_VISUALID, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_VISUALID && format == 32 && count == 1) {
    VisualID id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
    XVisualInfo want{};
    want.visualid = id;
    int n = 0;
    XVisualInfo* vi = XGetVisualInfo(dpy_, VisualIDMask, &want, &n);
    if (vi && n > 0 && vi->depth == 32 && vi->c_class == TrueColor) {
      if (colormap_) XFreeColormap(dpy_, colormap_);
      colormap_ = XCreateColormap(dpy_, root_, vi->visual, AllocNone);
      visual_ = vi->visual;
      depth_ = 32;
      argb_ = true;
    }
    if (vi) XFree(vi);
  }
  if (data) XFree(data);

  for (auto& [token, icon] : icons_)
    if (!icon.item.hidden) {
      DestroyWindow(icon);
      CreateWindow(icon);
    }
}

void X11Tray::LoseManager() {
  owner_ = 0;
  // Our windows would be handed back to the root window; drop them until a
  // new tray appears.
  for (auto& [token, icon] : icons_) DestroyWindow(icon);
}

void X11Tray::CreateWindow(Icon& icon) {
  if (!owner_) return;
  XSetWindowAttributes a{};
  unsigned long mask = CWEventMask;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | PointerMotionMask;
  if (argb_) {
    a.colormap = colormap_;
    a.background_pixel = 0;
    a.border_pixel = 0;
    mask |= CWColormap | CWBackPixel | CWBorderPixel;
  } else {
    a.background_pixmap = ParentRelative;
    mask |= CWBackPixmap;
  }
  icon.w = icon.h = kDefaultSize;
  icon.win = XCreateWindow(dpy_, root_, 0, 0, kDefaultSize, kDefaultSize, 0, depth_, InputOutput, visual_, mask, &a);
  if (!icon.win) return;
  long info[2] = {0, 1};  // XEmbed version 0, mapped
  XChangeProperty(dpy_, icon.win, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(info), 2);
  XClassHint hint;
  char resName[] = "norvale-tray", resClass[] = "Norvale";
  hint.res_name = resName;
  hint.res_class = resClass;
  XSetClassHint(dpy_, icon.win, &hint);
  SetName(icon);

  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = owner_;
  ev.xclient.message_type = opcode_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kRequestDock;
  ev.xclient.data.l[2] = static_cast<long>(icon.win);
  XSendEvent(dpy_, owner_, False, NoEventMask, &ev);
  XFlush(dpy_);
}

void X11Tray::DestroyWindow(Icon& icon) {
  if (icon.win) XDestroyWindow(dpy_, icon.win);
  icon.win = 0;
  if (icon.docked) {
    icon.docked = false;
    SetTrayDocked(icon.item.token, false, RECT{});
  }
}

// The tip is the window's name: trays that show names show it.
void X11Tray::SetName(Icon& icon) {
  if (!icon.win) return;
  const std::string& tip = icon.item.tip;
  XChangeProperty(dpy_, icon.win, netWmName_, utf8_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
  XStoreName(dpy_, icon.win, tip.c_str());
}

// Balloons go to trays that show messages; others ignore them.
void X11Tray::SendBalloon(Icon& icon) {
  if (!icon.win || !owner_) return;
  std::string text = icon.item.infoTitle.empty() ? icon.item.info : icon.item.infoTitle + "\n" + icon.item.info;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = icon.win;
  ev.xclient.message_type = opcode_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kBeginMessage;
  ev.xclient.data.l[2] = static_cast<long>(kBalloonTimeoutMs);
  ev.xclient.data.l[3] = static_cast<long>(text.size());
  ev.xclient.data.l[4] = ++messageId_;
  XSendEvent(dpy_, owner_, False, NoEventMask, &ev);
  for (size_t off = 0; off < text.size(); off += 20) {
    XEvent part{};
    part.xclient.type = ClientMessage;
    part.xclient.window = icon.win;
    part.xclient.message_type = messageData_;
    part.xclient.format = 8;
    memcpy(part.xclient.data.b, text.data() + off, std::min<size_t>(20, text.size() - off));
    XSendEvent(dpy_, owner_, False, NoEventMask, &part);
  }
}

void X11Tray::Paint(Icon& icon) {
  if (!icon.win || icon.w <= 0 || icon.h <= 0) return;
  const TrayItem& it = icon.item;
  XClearWindow(dpy_, icon.win);
  if (it.argb.empty() || it.width <= 0 || it.height <= 0) return;
  if (visual_->c_class != TrueColor) return;

  // The picture fills the largest centred square, each window pixel the
  // average of the icon pixels under it.
  const int side = std::min(icon.w, icon.h);
  const int ox = (icon.w - side) / 2, oy = (icon.h - side) / 2;
  std::vector<uint32_t> scaled(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    int sy0 = y * it.height / side, sy1 = std::max(sy0 + 1, (y + 1) * it.height / side);
    for (int x = 0; x < side; ++x) {
      int sx0 = x * it.width / side, sx1 = std::max(sx0 + 1, (x + 1) * it.width / side);
      uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          uint32_t p = it.argb[static_cast<size_t>(sy) * it.width + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 0xFF;
          ++n;
        }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= (sum[c] / n) << (c * 8);
      scaled[static_cast<size_t>(y) * side + x] = p;
    }
  }

  XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(side), static_cast<unsigned>(side), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(calloc(static_cast<size_t>(img->bytes_per_line) * side, 1));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  const int rs = MaskShift(visual_->red_mask), gs = MaskShift(visual_->green_mask), bs = MaskShift(visual_->blue_mask);
  const int rbits = __builtin_popcountl(visual_->red_mask), gbits = __builtin_popcountl(visual_->green_mask),
            bbits = __builtin_popcountl(visual_->blue_mask);
  std::vector<char> maskBits(static_cast<size_t>((side + 7) / 8) * side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint32_t p = scaled[static_cast<size_t>(y) * side + x];
      uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (!argb_) {
        // Without an alpha channel: straight colours where the icon covers at least half.
        if (a < 128) continue;
        maskBits[static_cast<size_t>(y) * ((side + 7) / 8) + x / 8] |= static_cast<char>(1 << (x % 8));
        r = std::min<uint32_t>(255, r * 255 / a);
        g = std::min<uint32_t>(255, g * 255 / a);
        b = std::min<uint32_t>(255, b * 255 / a);
      }
      unsigned long px = ((static_cast<unsigned long>(r) >> (8 - std::min(8, rbits))) << rs) |
                         ((static_cast<unsigned long>(g) >> (8 - std::min(8, gbits))) << gs) |
                         ((static_cast<unsigned long>(b) >> (8 - std::min(8, bbits))) << bs);
      if (argb_) px |= static_cast<unsigned long>(a) << 24;
      XPutPixel(img, x, y, px);
    }
  GC gc = XCreateGC(dpy_, icon.win, 0, nullptr);
  Pixmap clip = 0;
  if (!argb_) {
    clip = XCreateBitmapFromData(dpy_, icon.win, maskBits.data(), static_cast<unsigned>(side),
                                 static_cast<unsigned>(side));
    XSetClipMask(dpy_, gc, clip);
    XSetClipOrigin(dpy_, gc, ox, oy);
  }
  XPutImage(dpy_, icon.win, gc, img, 0, 0, ox, oy, static_cast<unsigned>(side), static_cast<unsigned>(side));
  if (clip) XFreePixmap(dpy_, clip);
  XFreeGC(dpy_, gc);
  XDestroyImage(img);  // frees the pixels too
}

void X11Tray::ReportPlace(Icon& icon) {
  if (!icon.win || !icon.docked) return;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy_, icon.win, root_, 0, 0, &x, &y, &child);
  SetTrayDocked(icon.item.token, true, RECT{x, y, x + icon.w, y + icon.h});
}

X11Tray::Icon* X11Tray::ByWindow(Window w) {
  for (auto& [token, icon] : icons_)
    if (icon.win == w) return &icon;
  return nullptr;
}

void X11Tray::Handle(XEvent& ev) {
  switch (ev.type) {
    case ClientMessage:
      // A tray started: MANAGER on the root window names our selection.
      if (ev.xclient.window == root_ && ev.xclient.message_type == manager_ &&
          static_cast<Atom>(ev.xclient.data.l[1]) == selection_ && !owner_)
        FindManager();
      return;
    case DestroyNotify:
      if (owner_ && ev.xdestroywindow.window == owner_) {
        LoseManager();
        FindManager();
      }
      return;
    case ReparentNotify:
      if (Icon* icon = ByWindow(ev.xreparent.window)) {
        icon->docked = ev.xreparent.parent != root_;
        if (icon->docked) ReportPlace(*icon);
        else SetTrayDocked(icon->item.token, false, RECT{});
      }
      return;
    case ConfigureNotify:
      if (Icon* icon = ByWindow(ev.xconfigure.window)) {
        bool resized = icon->w != ev.xconfigure.width || icon->h != ev.xconfigure.height;
        icon->w = ev.xconfigure.width;
        icon->h = ev.xconfigure.height;
        ReportPlace(*icon);
        if (resized) Paint(*icon);
      }
      return;
    case Expose:
      if (ev.xexpose.count == 0)
        if (Icon* icon = ByWindow(ev.xexpose.window)) Paint(*icon);
      return;
    case MotionNotify:
      if (Icon* icon = ByWindow(ev.xmotion.window)) {
        const TrayItem& it = icon->item;
        POINT pt{ev.xmotion.x_root, ev.xmotion.y_root};
        if (it.callbackMessage) {
          WPARAM wp = it.version >= NOTIFYICON_VERSION_4 ? MAKEWPARAM(pt.x, pt.y) : it.id;
          LPARAM lp = it.version >= NOTIFYICON_VERSION_4 ? MAKELPARAM(WM_MOUSEMOVE, it.id) : WM_MOUSEMOVE;
          PostMessage(it.hwnd, it.callbackMessage, wp, lp);
        }
      }
      return;
    case ButtonPress:
    case ButtonRelease: {
      Icon* icon = ByWindow(ev.xbutton.window);
      if (!icon) return;
      int button = ev.xbutton.button == Button1 ? 0 : ev.xbutton.button == Button3 ? 1
                                                    : ev.xbutton.button == Button2 ? 2 : -1;
      if (button < 0) return;  // wheel
      const TrayItem& it = icon->item;
      POINT pt{ev.xbutton.x_root, ev.xbutton.y_root};
      bool down = ev.type == ButtonPress;
      bool dbl = false;
      if (down) {
        // Give up the implicit grab at once, so that the menu the program
        // opens for this press can take the pointer.
        XUngrabPointer(dpy_, ev.xbutton.time);
        XFlush(dpy_);
        // A second press soon and near enough is a double click; a third starts again.
        Time t = ev.xbutton.time;
        dbl = icon->lastButton == button && t - icon->lastPress <= GetDoubleClickTime() &&
              std::abs(pt.x - icon->lastX) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
              std::abs(pt.y - icon->lastY) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        icon->lastButton = dbl ? -1 : button;
        icon->lastPress = t;
        icon->lastX = pt.x;
        icon->lastY = pt.y;
        icon->dblDown[button] = dbl;
      } else {
        dbl = icon->dblDown[button];
        icon->dblDown[button] = false;
      }
      PostTrayButton(it.hwnd, it.callbackMessage, it.id, it.version, button, down, dbl, pt);
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::unique_ptr<TrayPresenter> CreateX11TrayPresenter() { return X11Tray::Open(); }

}  // namespace nv::shell
