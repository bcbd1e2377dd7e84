// The X11 display: one X window per top-level or popup window, the pixels of
// its surface uploaded after paints, X input turned into the window manager's
// events, and drag outlines drawn on the root window.
//
// Locking: one mutex (xm_) guards the connection and every surface; all Xlib
// calls happen under it (the connection is not opened for threads, so Xlib
// does no locking of its own). Dispatch holds a second mutex (dm_) across
// reading and reporting so that input reaches the window manager in order,
// and reports with xm_ released: the sink takes the window manager's lock,
// and the window manager calls surfaces with that lock held.
//
// The clipboard: the suite's text meets the display's CLIPBOARD selection
// (see the section "clipboard" below).
//
// Waking: every thread with a queue polls ConnectionFd. It is an epoll set of
// the X socket and an eventfd: a round trip made outside Dispatch (Sync, a
// property read) can leave events in Xlib's buffer where the socket no longer
// shows them, and then the eventfd is poked.
#include <win/assert.h>
#include <win/clipboard.h>
#include <win/clock.h>
#include <win/display.h>
#include <win/gdi.h>
#include <win/session.h>
#include <win/gdisurface.h>
#include <win/user.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nv::display {
namespace {
// Xlib names its event types with plain macros; the sink's method of the same
// name is called from here, before they exist.
void ReportExpose(EventSink& sink, HWND hwnd, const RECT& r) { sink.Expose(hwnd, r); }
}  // namespace
}  // namespace nv::display

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#ifdef NV_HAVE_XSHAPE
#include <X11/extensions/shape.h>
#endif
#ifdef NV_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

#include "dib.h"
#include "x11.h"

namespace nv::display {

namespace {

using XWindow = ::Window;


// A new bitmap of the new size that keeps the old pixels at its top-left.
Dib Resized(const Dib& old, int w, int h) {
  Dib d = MakeDib(w, h, 0xFFFFFF);
  if (!d.bitmap) return old;
  int cw = std::min(d.w, old.w), ch = std::min(d.h, old.h);
  for (int y = 0; y < ch; ++y)
    memcpy(d.bits + static_cast<size_t>(y) * d.w, old.bits + static_cast<size_t>(y) * old.w,
           static_cast<size_t>(cw) * 4);
  return d;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Number of the lowest set bit and the width of a colour mask.
void MaskShape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

// Requests on windows that are going away (or focus on one not yet shown)
// fail harmlessly; Xlib's default handler would end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Standard cursors and their shapes in the cursor font.
struct StandardCursor {
  LPCSTR id;
  unsigned shape;
};
const StandardCursor kStandardCursors[] = {
    {IDC_ARROW, XC_left_ptr},
    {IDC_IBEAM, XC_xterm},
    {IDC_WAIT, XC_watch},
    {IDC_CROSS, XC_crosshair},
    {IDC_UPARROW, XC_sb_up_arrow},
    {IDC_SIZE, XC_fleur},
    {IDC_SIZEALL, XC_fleur},
    {IDC_ICON, XC_icon},
    {IDC_SIZENWSE, XC_bottom_right_corner},
    {IDC_SIZENESW, XC_bottom_left_corner},
    {IDC_SIZEWE, XC_sb_h_double_arrow},
    {IDC_SIZENS, XC_sb_v_double_arrow},
    {IDC_NO, XC_X_cursor},
    {IDC_HAND, XC_hand2},
    {IDC_APPSTARTING, XC_watch},
    {IDC_HELP, XC_question_arrow},
};

// One thing read from the connection, reported once xm_ is released.
struct Action {
  enum Kind {
    kMove,
    kButton,
    kWheel,
    kKey,
    kExpose,
    kConfigured,
    kClose,
    kFocus,
    kWorkArea,
    kInputCheck,
    kAnswerInputCheck,
    kClipboardOrphaned
  } kind;
  HWND hwnd = nullptr;
  POINT pt{};
  RECT rect{};
  int value = 0;  // button, wheel delta
  bool flag = false;  // button/key down, horizontal wheel, focused
  unsigned long keysym = 0;  // also an input check's token
  unsigned long xwindow = 0;  // the window an input check's answer goes on
  unsigned keycode = 0;
  unsigned long serverTime = 0;  // a move's or button's: when the server took it (ms)
};

class X11Backend;

class X11Surface : public Surface {
 public:
  X11Surface(X11Backend* owner, const SurfaceInfo& info);
  ~X11Surface() override;
  HBITMAP Bitmap() override;
  void Configure(const RECT& screenRect) override;
  void Show(bool visible) override;
  void PlaceBelow(Surface* above) override;
  void Present(const RECT& dirty) override;
  void SetTitle(const char* title) override;
  void SetShape(HRGN region) override;
  void SetLayered(COLORREF key, BYTE alpha, DWORD flags) override;
  void Activate() override;
  void SetFloatingTool() override;
  unsigned long long NativeWindow() override;
  void AnswerInputCheck(unsigned long token) override;

  // All below guarded by the backend's xm_.
  X11Backend* owner;
  HWND hwnd;
  XWindow win = 0;
  XWindow parent = 0;  // a reparenting desktop window manager's frame, or the root
  XWindow transientFor = 0;  // the owner's window named in the transient hint
  bool overrideRedirect = false;
  bool floatingTool = false;  // a floating tool window of its owner, kept by the desktop's window manager
  Dib dib;
  RECT rect;
  bool wantVisible = false;
  bool mapped = false;
  bool focused = false;
  bool pendingFocus = false;
  std::deque<RECT> requested;  // geometry asked of the server, not yet confirmed
  X11Surface* lastAbove = nullptr;
  bool stackKnown = false;
  std::vector<RECT> shape;  // window region (surface coordinates)
  bool shaped = false;
  COLORREF key = 0;
  DWORD layered = 0;
};

class X11Backend : public Backend {
 public:
  static std::unique_ptr<Backend> Create();
  ~X11Backend() override;

  const char* Name() const override { return "x11"; }
  std::string NativeScope() override { return scope_; }
  std::unique_ptr<Surface> CreateSurface(const SurfaceInfo& info) override;
  SIZE ScreenSize() override { return SIZE{screenW_, screenH_}; }
  HBITMAP DesktopSurface() override { return desk_.bitmap; }
  void DesktopDrawn(const RECT& rect) override;
  void SetCursor(HCURSOR cursor) override;
  void WarpPointer(POINT screen) override;
  int ConnectionFd() override { return epfd_; }
  void Dispatch(EventSink& sink) override;
  void Sync() override;
  bool NativeWindowRect(unsigned long long native, RECT* out) override;
  void ActivateNative(unsigned long long native) override;

  // Used by surfaces, with xm_ held.
  class XLock {
   public:
    explicit XLock(X11Backend* b) : b_(b) { b_->xm_.lock(); }
    ~XLock() {
      if (XQLength(b_->dpy_) > 0) b_->Nudge();
      b_->xm_.unlock();
    }
    XLock(const XLock&) = delete;
    XLock& operator=(const XLock&) = delete;

   private:
    X11Backend* b_;
  };
  void CreateWindowLocked(X11Surface* s, const SurfaceInfo& info);
  void DestroyWindowLocked(X11Surface* s);
  void PutLocked(XWindow target, GC gc, const uint32_t* bits, int stride, const RECT& r, int dx, int dy);
  // Shows rectangle r (surface coordinates) of the surface's pixels.
  void PresentLocked(X11Surface* s, const RECT& r);
  void FocusLocked(X11Surface* s);
  void UpdateShapeLocked(X11Surface* s);
  void SetOpacityLocked(X11Surface* s, BYTE alpha, bool on);
  void SetTitleLocked(X11Surface* s, const char* title);
  void MakeFloatingToolLocked(X11Surface* s);
  Display* dpy() { return dpy_; }

 private:
  X11Backend() = default;
  // Connects to the display named by the environment and makes what the
  // backend draws and listens with; false when the display cannot serve.
  // Before the backend is shared: its steps take no lock. In order:
  bool Open();
  // - the connection, the screen and its pixel format (false: no display,
  //   or one with a palette);
  bool ConnectDisplay();
  // - the atoms the backend names;
  void InternAtoms();
  // - whether a window manager runs, and the work area it leaves;
  void ReadDesktop();
  // - key repeat as the window manager counts it, the Num Lock modifier;
  void ReadKeyboard();
  // - the graphics contexts, and the desktop surface;
  bool MakeDrawing();
  // - the descriptors the dispatcher sleeps on;
  bool WatchConnection();
  // - the suite's clipboard meets the display's, handed over at exit.
  void JoinClipboards();
  void Nudge() {
    uint64_t one = 1;
    ssize_t n = write(evfd_, &one, sizeof one);
    (void)n;
  }
  Cursor CursorFor(HCURSOR h);
  Cursor MakeIconCursorLocked(const ICONINFO& ii, const std::vector<uint32_t>& color, const std::vector<uint32_t>& mask,
                              int w, int h);
  // The actions an event of the server makes (none for most), added to
  // `out`, with the state of the surfaces it changes. Its steps, one per
  // kind of event:
  void Translate(XEvent& ev, std::vector<Action>& out);
  // - the pointer moved (a run of moves keeps only the latest position);
  void AddMove(int x, int y, unsigned long time, std::vector<Action>& out);
  // - a button went down or up, or a wheel turned a notch;
  void AddButton(const XButtonEvent& be, bool down, std::vector<Action>& out);
  // - a key went down or up;
  void AddKey(XKeyEvent& ke, bool down, std::vector<Action>& out);
  // - part of a surface was uncovered (one rectangle a surface per batch);
  void AddExpose(X11Surface* s, const XExposeEvent& ee, std::vector<Action>& out);
  // - the desktop's window manager moved or sized a managed surface;
  void ConfiguredLocked(X11Surface* s, const XConfigureEvent& ce, std::vector<Action>& out);
  // - a surface was shown;
  void MappedLocked(X11Surface* s);
  // - a surface got or lost the keyboard;
  void FocusChangedLocked(X11Surface* s, const XFocusChangeEvent& fe, bool in, std::vector<Action>& out);
  // - the window manager asks a surface to close, or pings;
  void ClientMessageLocked(X11Surface* s, const XEvent& ev, std::vector<Action>& out);
  // - a property changed: a driver's input check, the desktop's work area.
  void PropertyChangedLocked(const XPropertyEvent& pe, std::vector<Action>& out);
  void InputCheckLocked(X11Surface* s, std::vector<Action>& out);
  void Deliver(const Action& a, EventSink& sink);
  X11Surface* FindLocked(XWindow w) {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? nullptr : it->second;
  }
  RECT RootRectLocked(X11Surface* s, const XConfigureEvent& ce);
  // The child of the root that holds `w` (its window manager's frame, or
  // `w` itself when nobody reparented it).
  XWindow RootChildLocked(XWindow w);
  // Puts the override-redirect windows stacked under the managed `s` back
  // under its frame, which the window manager has just raised.
  void RestackUnderLocked(X11Surface* s);
  bool ReadWorkAreaLocked(RECT* out);
  void ApplyWorkArea();

  // The clipboard.
  enum class ReadEnd { kText, kRefused, kSilent, kDropped };
  enum class PropertyRead { kRead, kNone, kTooLarge };
  void OpenClipboardLocked();
  void PublishClipboard(const char* utf8);
  ForeignClipboard ForeignClipboardText(std::string* utf8, unsigned long long* serial);
  ForeignClipboard CachedForeignLocked(std::string* utf8);
  void StartReadLocked();
  void AskOwnerLocked();
  void ReadAnswerLocked(const XSelectionEvent& ev);
  void ReadPieceLocked();
  void CheckReadTimeLocked();
  void EndReadLocked(ReadEnd end);
  bool ClipboardEventLocked(XEvent& ev, std::vector<Action>* out);
  void ServeLocked(const XSelectionRequestEvent& rq);
  bool AnswerLocked(XWindow requestor, Atom target, Atom property);
  void SendChunkLocked(size_t index);
  void ClipboardOwnerLocked(XWindow owner, bool gone, std::vector<Action>* out);
  bool SuiteOwnerLocked(XWindow owner);
  void ReadClipboardEventsLocked();
  PropertyRead ReadPropertyLocked(XWindow w, Atom property, size_t max, Atom* type, int* format, std::string* bytes);
  bool ConnectionAliveLocked();
  void HandOverAtExit();
  static Bool IsClipboardEvent(Display*, XEvent* ev, XPointer self);

  friend class X11Surface;

  std::mutex xm_;
  std::mutex dm_;
  Display* dpy_ = nullptr;
  std::string scope_;  // the server and screen, as other processes name them
  int screen_ = 0;
  XWindow root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool direct_ = false;  // the visual's pixels are 0x00RRGGBB like the surfaces'
  int rShift_ = 0, rBits_ = 0, gShift_ = 0, gBits_ = 0, bShift_ = 0, bBits_ = 0;
  int screenW_ = 0, screenH_ = 0;
  int epfd_ = -1;
  int evfd_ = -1;
  // Input checks to answer from the next dispatch, each on its window (xm_).
  std::vector<std::pair<XWindow, unsigned long>> answers_;
  GC gc_ = nullptr;     // uploads
  GC xorGc_ = nullptr;  // drag outlines on the root window
  bool wmPresent_ = false;
  // The last focus request: the surface it was for and its serial number.
  X11Surface* focusAsked_ = nullptr;
  unsigned long focusSerial_ = 0;
  unsigned numLockMask_ = Mod2Mask;
  std::map<XWindow, X11Surface*> byWindow_;
  std::map<HWND, X11Surface*> byHwnd_;
  Dib desk_;
  std::vector<uint32_t> deskShown_;  // what the root shows of the desktop surface
  RECT deskMarked_{};  // holds every pixel of deskShown_ that is not 0
  // Cursors.
  std::once_flag standardOnce_;
  std::vector<std::pair<HCURSOR, unsigned>> standard_;
  std::map<HCURSOR, Cursor> cursors_;
  std::map<unsigned, Cursor> fontCursors_;
  Cursor current_ = 0;
  Cursor blank_ = 0;
  // Work area of the desktop, applied to the window manager's metrics.
  RECT workArea_{};
  bool workAreaKnown_ = false;
  bool workAreaApplied_ = false;
  POINT lastPointer_{-1, -1};
  // How far the program's clock (GetTickCount) stands ahead of the server's;
  // kept by Deliver (dm_ held).
  DWORD clockGap_ = 0;
  bool clockGapKnown_ = false;
  DWORD lastLocal_ = 0;  // the last time given: times never go back
  DWORD LocalTime(unsigned long serverTime);
  struct Atoms {
    Atom protocols, deleteWindow, ping, netWmName, utf8, motifHints, windowType, typeNormal, typeDialog, typeUtility,
        typePopup, pid, activeWindow, workArea, supportingWm, opacity, inputCheck, inputHandled, clipboard, targets,
        text, incr, timestamp, textPlainUtf8, clipData, clipSession, atomPair, clipboardManager, saveTargets,
        multiple, clipSave, clipData1, clipData2, clipData3, wmState, stateSkipTaskbar, stateSkipPager;
  } a_{};

  // The clipboard (all guarded by xm_).
  XWindow clipWin_ = 0;      // owns CLIPBOARD for this process and receives conversions
  std::string session_;      // names the suite's session among the owners of CLIPBOARD
  bool clipOwned_ = false;   // clipWin_ owns CLIPBOARD
  bool awaitingOwn_ = false;  // owner notifications older than this process's last take are passed over
  Time clipTime_ = 0;         // when the server says this process took it (0: not heard yet)
  bool clipHasText_ = false;
  std::string clipText_;     // what it serves: UTF-8, lines ending in LF
  XWindow clipOwner_ = 0;    // the owner of CLIPBOARD as last seen
  bool ownerSuite_ = false;  // ... a window of a process of this session
  bool foreignNewer_ = false;  // a program outside the session took CLIPBOARD after the suite
  unsigned long ownerChange_ = 0;  // counts owner changes: what a fetched text belongs to
  unsigned long cachedChange_ = ULONG_MAX;
  ForeignClipboard cachedKind_ = ForeignClipboard::kNone;
  std::string cachedText_;
  XWindow silentOwner_ = 0;  // an owner that let the last read of its text run out of time
  bool fixes_ = false;
  int fixesEvent_ = 0;
  size_t chunk_ = 0;  // larger answers go in pieces of this size (INCR)
  // Answers going in pieces.
  struct Outgoing {
    XWindow requestor;
    Atom property;
    Atom type;
    std::string data;
    size_t offset;
    bool done;  // the last, empty piece went
  };
  std::vector<Outgoing> outgoing_;
  // The read of a foreign text under way, one at a time. Whichever thread
  // reads the connection carries it on: the one that waits for it, or the
  // message waits once nobody does.
  struct Read {
    bool active = false;
    unsigned long change = 0;  // the owner change whose text it reads
    XWindow owner = 0;
    Atom target = None;    // UTF8_STRING, then STRING
    Atom property = None;  // where the owner puts its answers
    bool ownerLeft = false;  // its owner went, or another took the selection, meanwhile
    bool incr = false;     // it comes in pieces
    std::string data;
    ULONGLONG deadline = 0;  // on GetTickCount64
  } read_;
  unsigned nextProperty_ = 0;
  pid_t pid_ = 0;             // the process that opened the connection
  bool exitLost_ = false;     // the connection broke while the clipboard was handed over at exit
};

// ------------------------------------------------------------------ backend

// The backend whose clipboard goes to the desktop's clipboard manager when
// the process ends (the last one opened).
std::atomic<X11Backend*> g_exitClipboard{nullptr};
// While it does, the connection that may break, and the handler of the
// other connections' breaks.
Display* g_handingOver = nullptr;
XIOErrorHandler g_otherIOError = nullptr;

std::unique_ptr<Backend> X11Backend::Create() {
  std::unique_ptr<X11Backend> b(new X11Backend);
  if (!b->Open()) return nullptr;
  return b;
}

bool X11Backend::Open() {
  if (!ConnectDisplay()) return false;
  InternAtoms();
  ReadDesktop();
  ReadKeyboard();
  if (!MakeDrawing()) return false;
  if (!WatchConnection()) return false;
  JoinClipboards();
  return true;
}

bool X11Backend::ConnectDisplay() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) return false;
  XSetErrorHandler(&IgnoreXError);
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  scope_ = "x11" + std::string(DisplayString(dpy_)) + "/" + std::to_string(root_);
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  screenW_ = DisplayWidth(dpy_, screen_);
  screenH_ = DisplayHeight(dpy_, screen_);
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    // Palette displays are not supported.
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    return false;
  }
  MaskShape(visual_->red_mask, &rShift_, &rBits_);
  MaskShape(visual_->green_mask, &gShift_, &gBits_);
  MaskShape(visual_->blue_mask, &bShift_, &bBits_);
  direct_ = (depth_ == 24 || depth_ == 32) && visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
            visual_->blue_mask == 0xFF;
  return true;
}

void X11Backend::InternAtoms() {
  NV_ASSERT(dpy_ != nullptr, "the display is open");
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "_NET_WM_PING",
                         "_NET_WM_NAME",
                         "UTF8_STRING",
                         "_MOTIF_WM_HINTS",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_PID",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_WORKAREA",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_NET_WM_WINDOW_OPACITY",
                         "_NV_INPUT_CHECK",
                         "_NV_INPUT_HANDLED",
                         "CLIPBOARD",
                         "TARGETS",
                         "TEXT",
                         "INCR",
                         "TIMESTAMP",
                         "text/plain;charset=utf-8",
                         "_NV_CLIPBOARD_DATA",
                         "_NV_CLIPBOARD_SESSION",
                         "ATOM_PAIR",
                         "CLIPBOARD_MANAGER",
                         "SAVE_TARGETS",
                         "MULTIPLE",
                         "_NV_CLIPBOARD_SAVE",
                         "_NV_CLIPBOARD_DATA1",
                         "_NV_CLIPBOARD_DATA2",
                         "_NV_CLIPBOARD_DATA3",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_SKIP_PAGER"};
  static_assert(sizeof(Atoms) == sizeof names / sizeof names[0] * sizeof(Atom), "a name for every atom");
  Atom atoms[std::size(names)];
  XInternAtoms(dpy_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  a_ = Atoms{atoms[0],  atoms[1],  atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],  atoms[7],  atoms[8],
             atoms[9],  atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15], atoms[16], atoms[17],
             atoms[18], atoms[19], atoms[20], atoms[21], atoms[22], atoms[23], atoms[24], atoms[25], atoms[26],
             atoms[27], atoms[28], atoms[29], atoms[30], atoms[31], atoms[32], atoms[33], atoms[34], atoms[35],
             atoms[36]};
}

void X11Backend::ReadDesktop() {
  NV_ASSERT(dpy_ != nullptr && a_.supportingWm != 0, "the display is open and its atoms known");
  // A desktop window manager announces itself on the root window.
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, root_, a_.supportingWm, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    wmPresent_ = n == 1 && format == 32;
    XFree(data);
  }
  workAreaKnown_ = ReadWorkAreaLocked(&workArea_);
  XSelectInput(dpy_, root_, PropertyChangeMask);
}

void X11Backend::ReadKeyboard() {
  NV_ASSERT(dpy_ != nullptr, "the display is open");
  // Key repeat as presses without releases in between, as the window manager counts them.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(dpy_, True, &supported);
  if (XModifierKeymap* map = XGetModifierMapping(dpy_)) {
    KeyCode numLock = XKeysymToKeycode(dpy_, XK_Num_Lock);
    for (int mod = 0; mod < 8 && numLock; ++mod)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[mod * map->max_keypermod + k] == numLock) numLockMask_ = 1u << mod;
    XFreeModifiermap(map);
  }
}

bool X11Backend::MakeDrawing() {
  NV_ASSERT(dpy_ != nullptr && screenW_ > 0 && screenH_ > 0, "the display is open and its size known");
  gc_ = XCreateGC(dpy_, root_, 0, nullptr);
  XGCValues v{};
  v.function = GXxor;
  v.subwindow_mode = IncludeInferiors;
  v.plane_mask = AllPlanes;
  xorGc_ = XCreateGC(dpy_, root_, GCFunction | GCSubwindowMode | GCPlaneMask, &v);

  desk_ = MakeDib(screenW_, screenH_, 0);
  if (!desk_.bitmap) return false;
  deskShown_.assign(static_cast<size_t>(desk_.w) * desk_.h, 0);
  NvGdiSetDesktopSurface(desk_.bitmap);
  return true;
}

bool X11Backend::WatchConnection() {
  NV_ASSERT(dpy_ != nullptr, "the display is open");
  epfd_ = epoll_create1(EPOLL_CLOEXEC);
  evfd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int xfd = ConnectionNumber(dpy_);
  fcntl(xfd, F_SETFD, FD_CLOEXEC);
  if (epfd_ < 0 || evfd_ < 0) return false;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = xfd;
  epoll_ctl(epfd_, EPOLL_CTL_ADD, xfd, &e);
  e.data.fd = evfd_;
  epoll_ctl(epfd_, EPOLL_CTL_ADD, evfd_, &e);
  return true;
}

void X11Backend::JoinClipboards() {
  NV_ASSERT(dpy_ != nullptr, "the display is open");
  OpenClipboardLocked();
  XFlush(dpy_);
  // The suite's clipboard meets the display's from now on.
  ExternalClipboard ext;
  ext.ctx = this;
  ext.publish = [](void* self, const char* utf8) { static_cast<X11Backend*>(self)->PublishClipboard(utf8); };
  ext.foreign = [](void* self, std::string* utf8, unsigned long long* serial) {
    return static_cast<X11Backend*>(self)->ForeignClipboardText(utf8, serial);
  };
  SetExternalClipboard(ext);
  // Text copied here stays on the desktop after this process ends when the
  // desktop runs a clipboard manager: it is handed over at exit.
  pid_ = getpid();
  g_exitClipboard.store(this);
  static const bool atExit = (std::atexit([] {
                                if (X11Backend* b = g_exitClipboard.load()) b->HandOverAtExit();
                              }),
                              true);
  (void)atExit;
}

X11Backend::~X11Backend() {
  X11Backend* self = this;
  g_exitClipboard.compare_exchange_strong(self, nullptr);
  SetExternalClipboard({});
  if (desk_.bitmap) {
    if (NvGdiGetDesktopSurface() == desk_.bitmap) NvGdiSetDesktopSurface(nullptr);
    DeleteObject(desk_.bitmap);
  }
  if (dpy_) {
    for (auto& [h, c] : cursors_)
      if (c) XFreeCursor(dpy_, c);
    for (auto& [s, c] : fontCursors_) XFreeCursor(dpy_, c);
    if (blank_) XFreeCursor(dpy_, blank_);
    if (gc_) XFreeGC(dpy_, gc_);
    if (xorGc_) XFreeGC(dpy_, xorGc_);
    XCloseDisplay(dpy_);
  }
  if (epfd_ >= 0) close(epfd_);
  if (evfd_ >= 0) close(evfd_);
}

bool X11Backend::ReadWorkAreaLocked(RECT* out) {
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(dpy_, root_, a_.workArea, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && n >= 4) {
      // Format-32 properties come as longs.
      const long* v = reinterpret_cast<const long*>(data);
      RECT r{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
             static_cast<LONG>(v[1] + v[3])};
      RECT screen{0, 0, screenW_, screenH_};
      if (IntersectRect(out, &r, &screen) && !IsRectEmpty(out)) ok = true;
    }
    XFree(data);
  }
  return ok;
}

void X11Backend::ApplyWorkArea() {
  RECT work;
  {
    std::lock_guard<std::mutex> lock(xm_);
    if (!workAreaKnown_ || workAreaApplied_) return;
    workAreaApplied_ = true;
    work = workArea_;
  }
  // Quietly: windows that care read it when they size themselves.
  SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0);
}

std::unique_ptr<Surface> X11Backend::CreateSurface(const SurfaceInfo& info) {
  ApplyWorkArea();
  auto s = std::make_unique<X11Surface>(this, info);
  if (!s->dib.bitmap || !s->win) return nullptr;
  return s;
}

void X11Backend::CreateWindowLocked(X11Surface* s, const SurfaceInfo& info) {
  // Menus, tooltips, drop-downs and drag outlines stay out of the desktop
  // window manager's hands; a popup with a caption (a dialog) or a
  // floating tool window is a window of its own like any other.
  s->overrideRedirect = info.popup && !info.floatingTool && (info.style & WS_CAPTION) != WS_CAPTION;
  XSetWindowAttributes at{};
  at.override_redirect = s->overrideRedirect ? True : False;
  at.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                  ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                  PropertyChangeMask;
  at.background_pixmap = None;  // exposed parts are put back from the surface, without a flash
  at.bit_gravity = NorthWestGravity;
  at.cursor = current_;
  unsigned long mask = CWOverrideRedirect | CWEventMask | CWBackPixmap | CWBitGravity | (current_ ? CWCursor : 0);
  int w = std::max(Width(s->rect), 1), h = std::max(Height(s->rect), 1);
  s->win = XCreateWindow(dpy_, root_, s->rect.left, s->rect.top, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                         CopyFromParent, InputOutput, CopyFromParent, mask, &at);
  if (!s->win) return;
  s->parent = root_;
  byWindow_[s->win] = s;
  byHwnd_[s->hwnd] = s;

  XSizeHints* hints = XAllocSizeHints();
  if (hints) {
    hints->flags = USPosition | USSize | PPosition | PSize;
    hints->x = s->rect.left;
    hints->y = s->rect.top;
    hints->width = w;
    hints->height = h;
    XSetWMNormalHints(dpy_, s->win, hints);
    XFree(hints);
  }
  XWMHints* wmh = XAllocWMHints();
  if (wmh) {
    wmh->flags = InputHint | StateHint;
    wmh->input = (info.exStyle & WS_EX_NOACTIVATE) ? False : True;
    wmh->initial_state = NormalState;
    XSetWMHints(dpy_, s->win, wmh);
    XFree(wmh);
  }
  XClassHint* ch = XAllocClassHint();
  if (ch) {
    char resName[] = "norvale";
    char resClass[] = "Norvale";
    ch->res_name = resName;
    ch->res_class = resClass;
    XSetClassHint(dpy_, s->win, ch);
    XFree(ch);
  }
  long pid = static_cast<long>(getpid());
  XChangeProperty(dpy_, s->win, a_.pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  if (info.owner) {
    auto it = byHwnd_.find(info.owner);
    if (it != byHwnd_.end()) {
      s->transientFor = it->second->win;
      XSetTransientForHint(dpy_, s->win, s->transientFor);
    }
  } else if (info.foreignOwner) {
    // Another process's window on this server: the hint only names it.
    XSetTransientForHint(dpy_, s->win, static_cast<XWindow>(info.foreignOwner));
  }
  Atom type = s->overrideRedirect ? a_.typePopup
              : (info.exStyle & WS_EX_TOOLWINDOW)  ? a_.typeUtility
              : info.owner || info.foreignOwner    ? a_.typeDialog
                                                   : a_.typeNormal;
  XChangeProperty(dpy_, s->win, a_.windowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type),
                  1);
  if (!s->overrideRedirect) {
    Atom protocols[2] = {a_.deleteWindow, a_.ping};
    XSetWMProtocols(dpy_, s->win, protocols, 2);
    // The window manager of the platform draws captions and frames itself.
    long motif[5] = {2 /* decorations */, 0, 0, 0, 0};
    XChangeProperty(dpy_, s->win, a_.motifHints, a_.motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
  }
  SetTitleLocked(s, info.title.c_str());
  if (info.floatingTool) MakeFloatingToolLocked(s);
  XFlush(dpy_);
}

void X11Backend::MakeFloatingToolLocked(X11Surface* s) {
  if (s->floatingTool) return;
  // The window manager learns of a window when it is mapped: one shown
  // already goes away and comes back as the desktop's.
  const bool shown = s->wantVisible;
  if (shown) {
    XUnmapWindow(dpy_, s->win);
    s->mapped = false;
  }
  if (s->overrideRedirect) {
    XSetWindowAttributes at{};
    at.override_redirect = False;
    XChangeWindowAttributes(dpy_, s->win, CWOverrideRedirect, &at);
    s->overrideRedirect = false;
  }
  s->floatingTool = true;
  s->stackKnown = false;
  // A utility window of its owner (the transient hint was given with the
  // owner), without a button on a task bar or a pager.
  XChangeProperty(dpy_, s->win, a_.windowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&a_.typeUtility), 1);
  Atom state[2] = {a_.stateSkipTaskbar, a_.stateSkipPager};
  XChangeProperty(dpy_, s->win, a_.wmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state),
                  2);
  // The window manager never gives it the keyboard of its own accord (a
  // click on a floating toolbar leaves the keyboard where it was): the
  // program activates it itself when it should have it.
  if (XWMHints* wmh = XAllocWMHints()) {
    wmh->flags = InputHint | StateHint;
    wmh->input = False;
    wmh->initial_state = NormalState;
    XSetWMHints(dpy_, s->win, wmh);
    XFree(wmh);
  }
  Atom protocols[2] = {a_.deleteWindow, a_.ping};
  XSetWMProtocols(dpy_, s->win, protocols, 2);
  // Its caption and border are the program's own.
  long motif[5] = {2 /* decorations */, 0, 0, 0, 0};
  XChangeProperty(dpy_, s->win, a_.motifHints, a_.motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  if (shown) XMapWindow(dpy_, s->win);
}

void X11Backend::DestroyWindowLocked(X11Surface* s) {
  if (!s->win) return;
  byWindow_.erase(s->win);
  if (focusAsked_ == s) focusAsked_ = nullptr;
  auto it = byHwnd_.find(s->hwnd);
  if (it != byHwnd_.end() && it->second == s) byHwnd_.erase(it);
  for (auto& [w, o] : byWindow_)
    if (o->lastAbove == s) {
      o->lastAbove = nullptr;
      o->stackKnown = false;
    }
  XDestroyWindow(dpy_, s->win);
  XFlush(dpy_);
  s->win = 0;
}

void X11Backend::SetTitleLocked(X11Surface* s, const char* title) {
  std::string t = title ? title : "";
  XChangeProperty(dpy_, s->win, a_.netWmName, a_.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  // The older property for older readers (the text is UTF-8; ASCII reads the same).
  XStoreName(dpy_, s->win, t.c_str());
}

// Uploads rectangle r of a 32-bit 0x00RRGGBB buffer to (dx, dy) of target.
void X11Backend::PutLocked(XWindow target, GC gc, const uint32_t* bits, int stride, const RECT& r, int dx, int dy) {
  const int w = Width(r), h = Height(r);
  if (w <= 0 || h <= 0) return;
  if (direct_) {
    XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(bits)), static_cast<unsigned>(stride),
                               static_cast<unsigned>(r.bottom), 32, stride * 4);
    if (!img) return;
    // Our buffer is in the host's order; Xlib swaps for a server of the other one.
    img->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    img->bitmap_bit_order = img->byte_order;
    XPutImage(dpy_, target, gc, img, r.left, r.top, dx, dy, static_cast<unsigned>(w), static_cast<unsigned>(h));
    img->data = nullptr;
    XDestroyImage(img);
    return;
  }
  // Other true-colour layouts: convert through the visual's masks.
  XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(malloc(static_cast<size_t>(img->bytes_per_line) * h));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  auto chan = [](uint32_t v, int shift, int bits) -> unsigned long {
    return bits >= 8 ? static_cast<unsigned long>(v) << (shift + bits - 8)
                     : static_cast<unsigned long>(v >> (8 - bits)) << shift;
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bits + static_cast<size_t>(r.top + y) * stride + r.left;
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      unsigned long px = chan((p >> 16) & 0xFF, rShift_, rBits_) | chan((p >> 8) & 0xFF, gShift_, gBits_) |
                         chan(p & 0xFF, bShift_, bBits_);
      XPutPixel(img, x, y, px);
    }
  }
  XPutImage(dpy_, target, gc, img, 0, 0, dx, dy, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XDestroyImage(img);
}

void X11Backend::FocusLocked(X11Surface* s) {
  if (!s->mapped) {
    s->pendingFocus = true;
    return;
  }
  s->pendingFocus = false;
  // What `focused` says may be late: the window may have given the keyboard
  // away by an earlier request whose reports are still unread. Only asking
  // the same window twice is left out.
  if (s->focused && focusAsked_ == s) return;
  focusAsked_ = s;
  focusSerial_ = NextRequest(dpy_);
  if (wmPresent_ && !s->overrideRedirect && !s->floatingTool) {
    // Ask the desktop's window manager, which owns the focus policy (a
    // floating tool window takes the keyboard from the program alone).
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = s->win;
    ev.xclient.message_type = a_.activeWindow;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // from an application
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  } else {
    XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
  }
  XFlush(dpy_);
}

void X11Backend::SetOpacityLocked(X11Surface* s, BYTE alpha, bool on) {
  if (on && alpha != 255) {
    unsigned long v = static_cast<unsigned long>(alpha) * 0x01010101UL;
    XChangeProperty(dpy_, s->win, a_.opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v),
                    1);
  } else {
    XDeleteProperty(dpy_, s->win, a_.opacity);
  }
}

void X11Backend::UpdateShapeLocked(X11Surface* s) {
#ifdef NV_HAVE_XSHAPE
  const bool keyed = (s->layered & LWA_COLORKEY) != 0;
  if (!s->shaped && !keyed) {
    XShapeCombineMask(dpy_, s->win, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> rects;
  auto add = [&](int x0, int x1, int y0, int y1) {
    if (x1 <= x0 || y1 <= y0) return;
    rects.push_back(XRectangle{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                               static_cast<unsigned short>(y1 - y0)});
  };
  std::vector<RECT> area = s->shaped ? s->shape : std::vector<RECT>{RECT{0, 0, s->dib.w, s->dib.h}};
  if (!keyed) {
    for (const RECT& r : area) add(r.left, r.right, r.top, r.bottom);
  } else {
    // The colour key cuts its pixels out of the window: runs of other pixels per row.
    const uint32_t k = ((s->key & 0xFF) << 16) | (s->key & 0xFF00) | ((s->key >> 16) & 0xFF);
    for (const RECT& a : area) {
      RECT r{std::max<LONG>(a.left, 0), std::max<LONG>(a.top, 0), std::min<LONG>(a.right, s->dib.w),
             std::min<LONG>(a.bottom, s->dib.h)};
      for (LONG y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = s->dib.bits + static_cast<size_t>(y) * s->dib.w;
        LONG x = r.left;
        while (x < r.right) {
          while (x < r.right && (row[x] & 0xFFFFFF) == k) ++x;
          LONG start = x;
          while (x < r.right && (row[x] & 0xFFFFFF) != k) ++x;
          add(start, x, y, y + 1);
        }
      }
    }
  }
  XShapeCombineRectangles(dpy_, s->win, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                          Unsorted);
#else
  (void)s;
#endif
}

void X11Backend::DesktopDrawn(const RECT& rect) {
  XLock lock(this);
  RECT r;
  RECT screen{0, 0, desk_.w, desk_.h};
  if (!IntersectRect(&r, &rect, &screen)) return;
  // The root shows the desktop surface only as XOR: what changed since the
  // last time is XORed onto it, so drawing an outline twice takes it away
  // again and leaves what other programs show there untouched. Changed runs
  // are gathered into rectangles, merged downwards while they keep their
  // columns (the sides of an outline become two thin rectangles).
  struct Open {
    LONG x0, x1, y0, y1;
  };
  std::vector<Open> open, done;
  std::vector<std::pair<LONG, LONG>> runs;
  constexpr LONG kGap = 8;  // unchanged pixels worth a separate rectangle
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint32_t* now = desk_.bits + static_cast<size_t>(y) * desk_.w;
    uint32_t* shown = deskShown_.data() + static_cast<size_t>(y) * desk_.w;
    runs.clear();
    if (memcmp(now + r.left, shown + r.left, static_cast<size_t>(Width(r)) * 4) != 0) {
      LONG x = r.left;
      while (x < r.right) {
        while (x < r.right && now[x] == shown[x]) ++x;
        if (x >= r.right) break;
        LONG start = x, last = x;
        while (x < r.right && x - last <= kGap) {
          if (now[x] != shown[x]) last = x;
          ++x;
        }
        runs.emplace_back(start, last + 1);
        x = last + 1;
      }
    }
    std::vector<Open> next;
    for (const auto& run : runs) {
      const LONG x0 = run.first, x1 = run.second;
      auto it = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.x0 == x0 && o.x1 == x1; });
      if (it != open.end()) {
        it->y1 = y + 1;
        next.push_back(*it);
        open.erase(it);
      } else {
        next.push_back(Open{x0, x1, y, y + 1});
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  if (done.empty()) return;
  for (const Open& o : done) {
    RECT changed{o.x0, o.y0, o.x1, o.y1};
    UnionRect(&deskMarked_, &deskMarked_, &changed);
  }
  std::vector<uint32_t> diff;
  for (const Open& o : done) {
    const int w = o.x1 - o.x0, h = o.y1 - o.y0;
    diff.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
      uint32_t* now = desk_.bits + static_cast<size_t>(o.y0 + y) * desk_.w + o.x0;
      uint32_t* shown = deskShown_.data() + static_cast<size_t>(o.y0 + y) * desk_.w + o.x0;
      for (int x = 0; x < w; ++x) diff[static_cast<size_t>(y) * w + x] = (now[x] ^ shown[x]) & 0xFFFFFF;
      memcpy(shown, now, static_cast<size_t>(w) * 4);
    }
    PutLocked(root_, xorGc_, diff.data(), w, RECT{0, 0, w, h}, o.x0, o.y0);
  }
  // Drawn away where it was drawn: the marked area shrinks to what is left.
  RECT inside;
  if (IntersectRect(&inside, &deskMarked_, &r) && EqualRect(&inside, &deskMarked_)) {
    RECT left{r.right, r.bottom, r.left, r.top};
    for (LONG y = r.top; y < r.bottom; ++y) {
      const uint32_t* shown = deskShown_.data() + static_cast<size_t>(y) * desk_.w;
      for (LONG x = r.left; x < r.right; ++x) {
        if (!(shown[x] & 0xFFFFFF)) continue;
        left.left = std::min(left.left, x);
        left.right = std::max(left.right, x + 1);
        left.top = std::min(left.top, y);
        left.bottom = std::max(left.bottom, y + 1);
      }
    }
    deskMarked_ = left.left < left.right ? left : RECT{};
  }
  XFlush(dpy_);
}

void X11Backend::PresentLocked(X11Surface* s, const RECT& r) {
  // What the root shows of the desktop surface (a drag outline) lies over
  // the windows as XOR: pixels a window shows again take it with them, so
  // they go up with it, and the outline drawn away later leaves nothing.
  RECT onScreen = r, under;
  OffsetRect(&onScreen, s->rect.left, s->rect.top);
  if (!IntersectRect(&under, &onScreen, &deskMarked_)) {
    PutLocked(s->win, gc_, s->dib.bits, s->dib.w, r, r.left, r.top);
    return;
  }
  const int w = Width(r), h = Height(r);
  std::vector<uint32_t> mixed(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = s->dib.bits + static_cast<size_t>(r.top + y) * s->dib.w + r.left;
    uint32_t* to = mixed.data() + static_cast<size_t>(y) * w;
    memcpy(to, from, static_cast<size_t>(w) * 4);
    const LONG sy = onScreen.top + y;
    if (sy < under.top || sy >= under.bottom) continue;
    const uint32_t* shown = deskShown_.data() + static_cast<size_t>(sy) * desk_.w;
    for (LONG sx = under.left; sx < under.right; ++sx) to[sx - onScreen.left] ^= shown[sx] & 0xFFFFFF;
  }
  PutLocked(s->win, gc_, mixed.data(), w, RECT{0, 0, w, h}, r.left, r.top);
}

Cursor X11Backend::MakeIconCursorLocked(const ICONINFO& ii, const std::vector<uint32_t>& color,
                                        const std::vector<uint32_t>& mask, int w, int h) {
  // A two-colour cursor: opaque pixels dark or light by their brightness.
  const int stride = (w + 7) / 8;
  std::vector<char> src(static_cast<size_t>(stride) * h, 0), msk(static_cast<size_t>(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      bool transparent = (mask[i] & 0xFFFFFF) != 0;
      uint32_t c = color.empty() ? 0 : color[i];
      bool dark;
      if (color.empty()) {
        // Monochrome: the lower half of the mask is the XOR image.
        uint32_t xr = mask[static_cast<size_t>(y + h) * w + x] & 0xFFFFFF;
        dark = xr == 0;
        if (transparent && xr) transparent = false;  // inverted pixels: show dark
      } else {
        int lum = static_cast<int>(((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
        dark = lum < 128;
      }
      if (transparent) continue;
      size_t byte = static_cast<size_t>(y) * stride + x / 8;
      msk[byte] = static_cast<char>(msk[byte] | (1 << (x % 8)));
      if (dark) src[byte] = static_cast<char>(src[byte] | (1 << (x % 8)));
    }
  Pixmap ps = XCreateBitmapFromData(dpy_, root_, src.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
  Pixmap pm = XCreateBitmapFromData(dpy_, root_, msk.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
  XColor fg{}, bg{};
  fg.red = fg.green = fg.blue = 0;
  bg.red = bg.green = bg.blue = 0xFFFF;
  fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
  Cursor c = 0;
  if (ps && pm)
    c = XCreatePixmapCursor(dpy_, ps, pm, &fg, &bg, std::min<unsigned>(ii.xHotspot, static_cast<unsigned>(w - 1)),
                            std::min<unsigned>(ii.yHotspot, static_cast<unsigned>(h - 1)));
  if (ps) XFreePixmap(dpy_, ps);
  if (pm) XFreePixmap(dpy_, pm);
  return c;
}

// Reads a bitmap as 32-bit top-down pixels.
bool ReadBits(HBITMAP bm, std::vector<uint32_t>* out, int* w, int* h) {
  BITMAP info{};
  if (!bm || !GetObject(bm, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  if (info.bmWidth > 256 || info.bmHeight > 512) return false;
  BITMAPINFO bi = NvGdiDib32Info(info.bmWidth, info.bmHeight);
  out->assign(static_cast<size_t>(info.bmWidth) * info.bmHeight, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bm, 0, static_cast<UINT>(info.bmHeight), out->data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  *w = info.bmWidth;
  *h = info.bmHeight;
  return lines == info.bmHeight;
}

Cursor X11Backend::CursorFor(HCURSOR h) {
  std::call_once(standardOnce_, [this] {
    for (const StandardCursor& sc : kStandardCursors)
      if (HCURSOR c = LoadCursor(nullptr, sc.id)) standard_.emplace_back(c, sc.shape);
  });
  if (!h) {
    XLock lock(this);
    if (!blank_) {
      char zero = 0;
      Pixmap p = XCreateBitmapFromData(dpy_, root_, &zero, 1, 1);
      XColor black{};
      if (p) {
        blank_ = XCreatePixmapCursor(dpy_, p, p, &black, &black, 0, 0);
        XFreePixmap(dpy_, p);
      }
    }
    return blank_;
  }
  for (auto& [c, shape] : standard_) {
    if (c != h) continue;
    XLock lock(this);
    auto it = fontCursors_.find(shape);
    if (it != fontCursors_.end()) return it->second;
    Cursor x = XCreateFontCursor(dpy_, shape);
    fontCursors_[shape] = x;
    return x;
  }
  {
    XLock lock(this);
    auto it = cursors_.find(h);
    if (it != cursors_.end()) return it->second;
  }
  // A cursor of the program's own: its pictures, read outside the connection's lock.
  ICONINFO ii{};
  Cursor made = 0;
  if (GetIconInfo(h, &ii)) {
    std::vector<uint32_t> color, mask;
    int cw = 0, chh = 0, mw = 0, mh = 0;
    bool ok = ReadBits(ii.hbmMask, &mask, &mw, &mh);
    if (ok && ii.hbmColor) ok = ReadBits(ii.hbmColor, &color, &cw, &chh) && cw == mw && chh == mh;
    int height = ii.hbmColor ? mh : mh / 2;
    if (ok && height > 0) {
      XLock lock(this);
      made = MakeIconCursorLocked(ii, color, mask, mw, height);
    }
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
  }
  XLock lock(this);
  if (!made) {
    auto it = fontCursors_.find(XC_left_ptr);
    if (it != fontCursors_.end()) return it->second;
    made = XCreateFontCursor(dpy_, XC_left_ptr);
    fontCursors_[XC_left_ptr] = made;
    return made;
  }
  if (cursors_.size() > 64) {
    // Handles of destroyed cursors come back with other pictures: forget the oldest.
    for (auto& [k, c] : cursors_)
      if (c != current_) XFreeCursor(dpy_, c);
    Cursor keep = current_;
    HCURSOR keepKey = nullptr;
    for (auto& [k, c] : cursors_)
      if (c == keep) keepKey = k;
    cursors_.clear();
    if (keepKey) cursors_[keepKey] = keep;
  }
  cursors_[h] = made;
  return made;
}

void X11Backend::SetCursor(HCURSOR cursor) {
  Cursor c = CursorFor(cursor);
  XLock lock(this);
  if (c == current_) return;
  current_ = c;
  // The cursor belongs to the pointer, not to one window: every window shows it.
  for (auto& [w, s] : byWindow_) XDefineCursor(dpy_, w, c);
  XFlush(dpy_);
}

void X11Backend::WarpPointer(POINT screen) {
  XLock lock(this);
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, screen.x, screen.y);
  XFlush(dpy_);
}

void X11Backend::Sync() {
  XLock lock(this);
  XSync(dpy_, False);
}

XWindow X11Backend::RootChildLocked(XWindow w) {
  // A window manager nests its frames a few levels at most.
  for (int depth = 0; depth < 8; ++depth) {
    XWindow root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == 0 || parent == root) return w;
    w = parent;
  }
  return w;
}

void X11Backend::RestackUnderLocked(X11Surface* s) {
  // The window manager raises a managed window in its own time, after the
  // platform placed its override-redirect windows (floating palettes) under
  // it: a dialog shown over a floating pane would stay covered by it.
  if (!wmPresent_ || s->overrideRedirect || !s->win) return;
  // Down the platform's order from `s`: each override-redirect window goes
  // under the one before; a hidden managed window in between is passed
  // over, a shown one is the window manager's to stack, and ends the walk.
  XWindow sibling = RootChildLocked(s->win);
  X11Surface* above = s;
  for (size_t steps = 0; steps < byWindow_.size(); ++steps) {
    X11Surface* next = nullptr;
    for (auto& [w, o] : byWindow_)
      if (o->lastAbove == above && o != s) next = o;
    if (next == nullptr || !next->win) break;
    above = next;
    if (!next->overrideRedirect) {
      if (next->mapped) break;
      continue;
    }
    XWindowChanges ch{};
    ch.sibling = sibling;
    ch.stack_mode = Below;
    XConfigureWindow(dpy_, next->win, CWSibling | CWStackMode, &ch);
    sibling = next->win;
  }
}

RECT X11Backend::RootRectLocked(X11Surface* s, const XConfigureEvent& ce) {
  int x = ce.x, y = ce.y;
  // Coordinates are the parent's: the root's only when nobody reparented us
  // or the desktop's window manager sent the event itself.
  if (!ce.send_event && s->parent != root_) {
    XWindow child;
    if (!XTranslateCoordinates(dpy_, s->win, root_, 0, 0, &x, &y, &child)) {
      x = s->rect.left;
      y = s->rect.top;
    }
  }
  return RECT{x, y, x + ce.width, y + ce.height};
}

void X11Backend::AddMove(int x, int y, unsigned long time, std::vector<Action>& out) {
  POINT p{x, y};
  if (!out.empty() && out.back().kind == Action::kMove) {
    out.back().pt = p;  // only the latest position of a run of moves matters
    out.back().serverTime = time;
  } else {
    Action a{Action::kMove};
    a.pt = p;
    a.serverTime = time;
    out.push_back(a);
  }
  lastPointer_ = p;
}

void X11Backend::AddButton(const XButtonEvent& be, bool down, std::vector<Action>& out) {
  POINT p{be.x_root, be.y_root};
  if (p.x != lastPointer_.x || p.y != lastPointer_.y) AddMove(p.x, p.y, be.time, out);
  Action a{Action::kButton};
  a.pt = p;
  a.flag = down;
  a.serverTime = be.time;
  switch (be.button) {
    case Button1: a.value = 0; break;
    case Button2: a.value = 2; break;
    case Button3: a.value = 1; break;
    case Button4:
    case Button5:
    case 6:
    case 7:
      // Wheel notches come as presses of buttons 4 to 7.
      if (!down) return;
      a.kind = Action::kWheel;
      a.value = (be.button == Button4 || be.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
      a.flag = be.button >= 6;
      break;
    default: return;
  }
  out.push_back(a);
}

void X11Backend::AddKey(XKeyEvent& ke, bool down, std::vector<Action>& out) {
  Action a{Action::kKey};
  a.flag = down;
  a.keycode = ke.keycode;
  a.keysym = XLookupKeysym(&ke, 0);
  if (x11::IsKeypadSym(a.keysym) && (ke.state & numLockMask_)) {
    KeySym alt = XLookupKeysym(&ke, 1);
    if (alt != NoSymbol) a.keysym = alt;
  }
  out.push_back(a);
}

void X11Backend::AddExpose(X11Surface* s, const XExposeEvent& ee, std::vector<Action>& out) {
  NV_ASSERT(s != nullptr, "the caller found the exposed surface");
  RECT r{ee.x, ee.y, ee.x + ee.width, ee.y + ee.height};
  for (Action& a : out)
    if (a.kind == Action::kExpose && a.hwnd == s->hwnd) {
      UnionRect(&a.rect, &a.rect, &r);
      return;
    }
  Action a{Action::kExpose};
  a.hwnd = s->hwnd;
  a.rect = r;
  out.push_back(a);
}

void X11Backend::ConfiguredLocked(X11Surface* s, const XConfigureEvent& ce, std::vector<Action>& out) {
  NV_ASSERT(s != nullptr && !s->overrideRedirect, "only managed windows follow the window manager's moves");
  RECT r = RootRectLocked(s, ce);
  auto it = std::find_if(s->requested.begin(), s->requested.end(), [&](const RECT& q) { return EqualRect(&q, &r); });
  if (it != s->requested.end()) {
    // The answer to what we asked (and the older answers before it).
    s->requested.erase(s->requested.begin(), it + 1);
    return;
  }
  if (EqualRect(&r, &s->rect)) return;
  // The desktop's window manager moved or sized the window: the surface
  // follows at once, the window manager of the platform when it runs.
  s->requested.clear();
  if (Width(r) != Width(s->rect) || Height(r) != Height(s->rect)) {
    Dib d = Resized(s->dib, Width(r), Height(r));
    if (d.bitmap != s->dib.bitmap) {
      DeleteObject(s->dib.bitmap);
      s->dib = d;
    }
  }
  s->rect = r;
  for (Action& a : out)
    if (a.kind == Action::kConfigured && a.hwnd == s->hwnd) {
      a.rect = r;
      return;
    }
  Action a{Action::kConfigured};
  a.hwnd = s->hwnd;
  a.rect = r;
  out.push_back(a);
}

void X11Backend::MappedLocked(X11Surface* s) {
  NV_ASSERT(s != nullptr, "the caller found the shown surface");
  s->mapped = true;
  if (s->pendingFocus) FocusLocked(s);
  RestackUnderLocked(s);
  // Owned windows shown already (before their owner, which shows only now:
  // floating panes of a layout being restored) were taken by the window
  // manager as windows of their own: told their owner again, they go with
  // it. The owner, shown after them, went on top of them: they are raised,
  // as owned windows stand over their owner.
  if (wmPresent_ && !s->overrideRedirect)
    for (auto& [w, o] : byWindow_)
      if (o->transientFor == s->win && !o->overrideRedirect && o->mapped) {
        XSetTransientForHint(dpy_, o->win, s->win);
        if (o->wantVisible) XRaiseWindow(dpy_, o->win);
      }
}

void X11Backend::FocusChangedLocked(X11Surface* s, const XFocusChangeEvent& fe, bool in, std::vector<Action>& out) {
  NV_ASSERT(s != nullptr, "the caller found the surface of the change");
  if (fe.mode == NotifyGrab || fe.mode == NotifyUngrab) return;
  if (fe.detail == NotifyPointer || fe.detail == NotifyInferior) return;
  // Reports the server made before our last focus request tell of a focus
  // that the request has replaced; the changes it makes are reported after
  // it. A window that gave the keyboard to a popup and took it back at once
  // must not lose its activation to the late report of the first change.
  if (focusSerial_ != 0 && static_cast<long>(fe.serial - focusSerial_) < 0) return;
  if (s->focused == in) return;
  s->focused = in;
  // Given the keyboard, a managed window has been raised as well.
  if (in) RestackUnderLocked(s);
  Action a{Action::kFocus};
  a.hwnd = s->hwnd;
  a.flag = in;
  out.push_back(a);
}

void X11Backend::ClientMessageLocked(X11Surface* s, const XEvent& ev, std::vector<Action>& out) {
  NV_ASSERT(s != nullptr && ev.type == ClientMessage, "a message to one of our windows");
  if (ev.xclient.message_type != a_.protocols || ev.xclient.format != 32) return;
  Atom what = static_cast<Atom>(ev.xclient.data.l[0]);
  if (what == a_.deleteWindow) {
    Action a{Action::kClose};
    a.hwnd = s->hwnd;
    out.push_back(a);
  } else if (what == a_.ping) {
    // The desktop's window manager checks that we are alive.
    XEvent reply = ev;
    reply.xclient.window = root_;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
  }
}

void X11Backend::InputCheckLocked(X11Surface* s, std::vector<Action>& out) {
  NV_ASSERT(s != nullptr && s->win != 0, "the check was set on one of our windows");
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, s->win, a_.inputCheck, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) !=
          Success ||
      !data)
    return;
  Action a{Action::kInputCheck};
  a.hwnd = s->hwnd;
  const bool token = n == 1 && format == 32;
  if (token) a.keysym = static_cast<uint32_t>(*reinterpret_cast<long*>(data));
  XFree(data);
  if (token) out.push_back(a);
}

void X11Backend::PropertyChangedLocked(const XPropertyEvent& pe, std::vector<Action>& out) {
  if (pe.atom == a_.inputCheck && pe.state == PropertyNewValue) {
    // A driver of the program (a test) asks to be told once the input it
    // sent before this has been handled: the check travels behind that
    // input, to the thread of the window it was set on.
    if (X11Surface* s = FindLocked(pe.window)) InputCheckLocked(s, out);
    return;
  }
  if (pe.window == root_ && pe.atom == a_.workArea) {
    RECT w;
    if (ReadWorkAreaLocked(&w) && !EqualRect(&w, &workArea_)) {
      workArea_ = w;
      workAreaKnown_ = true;
      Action a{Action::kWorkArea};
      a.rect = w;
      out.push_back(a);
    }
  }
}

void X11Backend::Translate(XEvent& ev, std::vector<Action>& out) {
  if (ClipboardEventLocked(ev, &out)) return;
  switch (ev.type) {
    case MotionNotify:
      if (FindLocked(ev.xmotion.window)) AddMove(ev.xmotion.x_root, ev.xmotion.y_root, ev.xmotion.time, out);
      break;
    case EnterNotify:
    case LeaveNotify:
      if (FindLocked(ev.xcrossing.window) && ev.xcrossing.detail != NotifyInferior)
        AddMove(ev.xcrossing.x_root, ev.xcrossing.y_root, ev.xcrossing.time, out);
      break;
    case ButtonPress:
    case ButtonRelease:
      if (FindLocked(ev.xbutton.window)) AddButton(ev.xbutton, ev.type == ButtonPress, out);
      break;
    case KeyPress:
    case KeyRelease:
      AddKey(ev.xkey, ev.type == KeyPress, out);
      break;
    case Expose:
      if (X11Surface* s = FindLocked(ev.xexpose.window)) AddExpose(s, ev.xexpose, out);
      break;
    case ConfigureNotify:
      if (ev.xconfigure.window == root_) break;
      if (X11Surface* s = FindLocked(ev.xconfigure.window); s && !s->overrideRedirect)
        ConfiguredLocked(s, ev.xconfigure, out);
      break;
    case ReparentNotify:
      if (X11Surface* s = FindLocked(ev.xreparent.window)) s->parent = ev.xreparent.parent;
      break;
    case MapNotify:
      if (X11Surface* s = FindLocked(ev.xmap.window)) MappedLocked(s);
      break;
    case UnmapNotify:
      if (X11Surface* s = FindLocked(ev.xunmap.window)) {
        s->mapped = false;
        s->focused = false;
      }
      break;
    case FocusIn:
    case FocusOut:
      if (X11Surface* s = FindLocked(ev.xfocus.window)) FocusChangedLocked(s, ev.xfocus, ev.type == FocusIn, out);
      break;
    case ClientMessage:
      if (X11Surface* s = FindLocked(ev.xclient.window)) ClientMessageLocked(s, ev, out);
      break;
    case PropertyNotify:
      PropertyChangedLocked(ev.xproperty, out);
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&ev.xmapping);
      break;
    default:
      break;
  }
}

// When the server took an event, on the program's clock. The two clocks stand
// apart by a constant gap, seen as the smallest difference between the
// program's clock as it reads an event and the server's stamp on it (an
// event read at once). A program that was busy reads its input late, and
// still sees the presses of a double click as close together as the hand
// made them. A gap grown far beyond that (the clocks drifted apart, the
// server's wrapped) is taken afresh. Moves teach the gap too. A time never
// goes back behind one given before (the gap shrinks when an event is read
// sooner than any before it).
DWORD X11Backend::LocalTime(unsigned long serverTime) {
  constexpr DWORD kLongestLag = 30000;
  const DWORD now = GetTickCount();
  const DWORD gap = now - static_cast<DWORD>(serverTime);
  if (!clockGapKnown_ || static_cast<int32_t>(gap - clockGap_) < 0 || gap - clockGap_ > kLongestLag) {
    clockGap_ = gap;
    if (!clockGapKnown_) lastLocal_ = static_cast<DWORD>(serverTime) + gap;
    clockGapKnown_ = true;
  }
  DWORD local = static_cast<DWORD>(serverTime) + clockGap_;
  if (static_cast<int32_t>(local - lastLocal_) < 0) local = lastLocal_;
  lastLocal_ = local;
  return local;
}

void X11Backend::Deliver(const Action& a, EventSink& sink) {
  switch (a.kind) {
    case Action::kMove:
      if (a.serverTime != 0) LocalTime(a.serverTime);
      sink.MouseMove(a.pt);
      break;
    case Action::kButton: sink.MouseButton(a.value, a.flag, a.pt, LocalTime(a.serverTime)); break;
    case Action::kWheel: sink.MouseWheel(a.value, a.pt, a.flag); break;
    case Action::kKey: {
      x11::KeyInfo k;
      if (x11::TranslateKey(a.keysym, a.keycode, &k)) sink.Key(k.vk, k.scan, a.flag, k.extended);
      break;
    }
    case Action::kExpose: ReportExpose(sink, a.hwnd, a.rect); break;
    case Action::kConfigured: sink.Configured(a.hwnd, a.rect); break;
    case Action::kClose: sink.CloseRequested(a.hwnd); break;
    case Action::kFocus: sink.FocusChanged(a.hwnd, a.flag); break;
    case Action::kInputCheck: sink.InputCheck(a.hwnd, a.keysym); break;
    case Action::kAnswerInputCheck: {
      XLock lock(this);
      if (!FindLocked(a.xwindow)) break;
      long v = static_cast<long>(a.keysym);
      XChangeProperty(dpy_, a.xwindow, a_.inputHandled, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&v), 1);
      XFlush(dpy_);
      break;
    }
    case Action::kClipboardOrphaned: {
      // The suite's text lost its owner on the display (the process that
      // copied it ended): this process serves it from now on.
      std::string text;
      if (SuiteClipboardText(&text)) PublishClipboard(text.c_str());
      break;
    }
    case Action::kWorkArea: {
      RECT w = a.rect;
      SystemParametersInfo(SPI_SETWORKAREA, 0, &w, 0);
      break;
    }
  }
}

void X11Backend::Dispatch(EventSink& sink) {
  std::lock_guard<std::mutex> order(dm_);
  std::vector<Action> actions;
  {
    std::lock_guard<std::mutex> lock(xm_);
    uint64_t v;
    while (read(evfd_, &v, sizeof v) > 0) {
    }
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Translate(ev, actions);
    }
    // Behind everything the server had sent when they were asked for.
    for (const auto& [window, token] : answers_) {
      Action a{Action::kAnswerInputCheck};
      a.xwindow = window;
      a.keysym = token;
      actions.push_back(a);
    }
    answers_.clear();
  }
  for (const Action& a : actions) Deliver(a, sink);
}

// ------------------------------------------------------------------ other processes' windows

bool X11Backend::NativeWindowRect(unsigned long long native, RECT* out) {
  if (!native || !out) return false;
  XLock lock(this);
  XWindowAttributes at{};
  if (!XGetWindowAttributes(dpy_, static_cast<XWindow>(native), &at) || at.map_state != IsViewable) return false;
  int x = 0, y = 0;
  XWindow child;
  if (!XTranslateCoordinates(dpy_, static_cast<XWindow>(native), root_, 0, 0, &x, &y, &child)) return false;
  *out = RECT{x, y, x + at.width, y + at.height};
  return true;
}

void X11Backend::ActivateNative(unsigned long long native) {
  if (!native) return;
  XLock lock(this);
  XWindowAttributes at{};
  if (!XGetWindowAttributes(dpy_, static_cast<XWindow>(native), &at) || at.map_state != IsViewable) return;
  if (wmPresent_) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<XWindow>(native);
    ev.xclient.message_type = a_.activeWindow;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // from an application
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  } else {
    XSetInputFocus(dpy_, static_cast<XWindow>(native), RevertToParent, CurrentTime);
  }
  XFlush(dpy_);
}

// ------------------------------------------------------------------ clipboard
//
// Text the suite puts on its clipboard is offered on the display's CLIPBOARD
// selection by the process that put it there, as UTF8_STRING (also under
// TEXT and text/plain;charset=utf-8) and as Latin-1 STRING; answers larger
// than a request may carry go in pieces (INCR). The suite's processes of one
// session mark their selection windows with the session, so each can tell a
// text of the suite (read from the session's own clipboard, with its other
// formats) from one a program outside the suite copied later. Such a text
// is read once per change of owner and handed to the suite as CF_TEXT.
// The suite writes lines ending in CR LF, the desktop in LF alone.
// When the process that owned the selection for the suite ends, the other
// processes of the session take it over, so the text stays on offer; and a
// clipboard manager of the desktop, when one runs, is asked to keep it.
//
// Another program's answers are not trusted: a read has one deadline for
// all of it (both names, every piece), a text larger than the suite takes
// is refused whole, and an owner that let a read run out is not waited for
// again: its text is asked for in the background and taken when it comes.

namespace {

// How long the read of a foreign text may take, from the question to the
// last piece.
constexpr ULONGLONG kReadLimitMs = 3000;
// The largest text taken from another program.
constexpr size_t kMaxForeign = 64u << 20;
// How long a process that ends waits for the desktop's clipboard manager to
// take its text.
constexpr ULONGLONG kSaveLimitMs = 3000;

std::string WithoutCr(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// UTF-8 to Latin-1 (STRING); what Latin-1 lacks becomes '?'.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
    else cp = '?', n = 1;
    if (i + n > utf8.size()) n = utf8.size() - i;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp < 0x100 ? static_cast<char>(cp) : '?';
    i += n;
  }
  return out;
}

std::string FromLatin1(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

void X11Backend::OpenClipboardLocked() {
  XSetWindowAttributes at{};
  at.event_mask = PropertyChangeMask;
  clipWin_ = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &at);
  if (!clipWin_) return;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  session_ = std::string(host) + ":" + SessionDirectory();
  XChangeProperty(dpy_, clipWin_, a_.clipSession, a_.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(session_.data()), static_cast<int>(session_.size()));
  long pid = static_cast<long>(getpid());
  XChangeProperty(dpy_, clipWin_, a_.pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  // Pieces of at most a quarter of what one request may carry (its size
  // counts 4-byte units), and never more than 256 KiB.
  long units = XExtendedMaxRequestSize(dpy_);
  if (units <= 0) units = XMaxRequestSize(dpy_);
  chunk_ = std::clamp<size_t>(static_cast<size_t>(units), 4096, 256 * 1024);
#ifdef NV_HAVE_XFIXES
  int error = 0;
  if (XFixesQueryExtension(dpy_, &fixesEvent_, &error)) {
    fixes_ = true;
    XFixesSelectSelectionInput(dpy_, clipWin_, a_.clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
#endif
  ClipboardOwnerLocked(XGetSelectionOwner(dpy_, a_.clipboard), false, nullptr);
}

// Where the process that last offered the suite's text on a display names
// its selection window, for the others of the session.
std::string OwnerFile() {
  const std::string dir = SessionSubdirectory("clipboard");
  return dir.empty() ? dir : dir + "/x11-owner";
}

// Whether a window that owns CLIPBOARD belongs to a process of this
// session: its mark says so; one that is gone already (a process that ended
// right after it copied) is looked up in what the last one left in the
// session.
bool X11Backend::SuiteOwnerLocked(XWindow owner) {
  if (owner == clipWin_) return true;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(dpy_, owner, a_.clipSession, 0, 1024, False, a_.utf8, &type, &format, &n,
                                        &after, &data);
  if (status == Success) {
    const bool ours = data && type == a_.utf8 && format == 8 &&
                      std::string(reinterpret_cast<const char*>(data), n) == session_;
    if (data) XFree(data);
    return ours;
  }
  const std::string file = OwnerFile();
  FILE* f = file.empty() ? nullptr : fopen(file.c_str(), "r");
  if (!f) return false;
  char line[1024] = {};
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  return read && std::string(line) == scope_ + " " + std::to_string(owner) + "\n";
}

// A new owner of CLIPBOARD (None: nobody; gone: the last one went away).
void X11Backend::ClipboardOwnerLocked(XWindow owner, bool gone, std::vector<Action>* out) {
  const bool wasSuite = ownerSuite_ && clipOwner_ != 0;
  const XWindow was = clipOwner_;
  clipOwner_ = owner;
  ++ownerChange_;
  // A silent owner is remembered while it keeps giving the selection up and
  // taking it again; another owner, or its end (after which the server may
  // give its window's number to another program), forgets it.
  if (owner != silentOwner_ && (owner || gone)) silentOwner_ = 0;
  if (read_.active && (gone || (owner && owner != read_.owner))) read_.ownerLeft = true;
  ownerSuite_ = owner && SuiteOwnerLocked(owner);
  if (owner) {
    foreignNewer_ = !ownerSuite_;
  } else if (gone && wasSuite && was != clipWin_ && !foreignNewer_ && out) {
    // The suite's owner ended: its text is served again from here.
    out->push_back(Action{Action::kClipboardOrphaned});
  }
}

// Takes the clipboard's events that have reached the connection already, so
// that an answer about the owner is as fresh as the connection knows it.
void X11Backend::ReadClipboardEventsLocked() {
  XEvent ev;
  std::vector<Action> later;
  while (XCheckIfEvent(dpy_, &ev, &IsClipboardEvent, reinterpret_cast<XPointer>(this))) ClipboardEventLocked(ev, &later);
  // A process that went away with the suite's text: left to the next one that hears of it.
  (void)later;
}

// Reads a property of at most `max` bytes (as the server counts them);
// a larger one is refused before it is fetched, never cut.
X11Backend::PropertyRead X11Backend::ReadPropertyLocked(XWindow w, Atom property, size_t max, Atom* type,
                                                        int* format, std::string* bytes) {
  bytes->clear();
  *type = None;
  *format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // Its size first.
  if (XGetWindowProperty(dpy_, w, property, 0, 0, False, AnyPropertyType, type, format, &n, &after, &data) !=
      Success) {
    return PropertyRead::kNone;
  }
  if (data) XFree(data);
  data = nullptr;
  if (*type == None) return PropertyRead::kNone;
  if (after > max) return PropertyRead::kTooLarge;
  if (after == 0) return PropertyRead::kRead;
  Atom t = None;
  int f = 0;
  if (XGetWindowProperty(dpy_, w, property, 0, static_cast<long>((after + 3) / 4), False, AnyPropertyType, &t, &f, &n,
                         &after, &data) != Success) {
    return PropertyRead::kNone;
  }
  PropertyRead result = PropertyRead::kRead;
  if (t == None) {
    result = PropertyRead::kNone;
  } else if (after != 0) {
    result = PropertyRead::kTooLarge;  // it grew in between
  } else if (data) {
    *type = t;
    *format = f;
    const size_t unit = f == 32 ? sizeof(long) : f == 16 ? sizeof(short) : 1;
    bytes->assign(reinterpret_cast<const char*>(data), n * unit);
  }
  if (data) XFree(data);
  return result;
}

Bool X11Backend::IsClipboardEvent(Display*, XEvent* ev, XPointer self) {
  auto* b = reinterpret_cast<X11Backend*>(self);
#ifdef NV_HAVE_XFIXES
  if (b->fixes_ && ev->type == b->fixesEvent_ + XFixesSelectionNotify) return True;
#endif
  switch (ev->type) {
    case SelectionNotify: return ev->xselection.requestor == b->clipWin_;
    case SelectionRequest: return ev->xselectionrequest.owner == b->clipWin_;
    case SelectionClear: return ev->xselectionclear.window == b->clipWin_;
    case PropertyNotify: {
      if (ev->xproperty.window == b->clipWin_) return True;
      for (const Outgoing& o : b->outgoing_)
        if (o.requestor == ev->xproperty.window) return True;
      return False;
    }
    default: return False;
  }
}

// Handles an event of the clipboard's; false for any other.
bool X11Backend::ClipboardEventLocked(XEvent& ev, std::vector<Action>* out) {
  if (!clipWin_) return false;
#ifdef NV_HAVE_XFIXES
  if (fixes_ && ev.type == fixesEvent_ + XFixesSelectionNotify) {
    const auto& fe = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
    if (fe.selection != a_.clipboard) return true;
    // What happened before this process took the selection last is over.
    if (awaitingOwn_) {
      if (fe.owner != clipWin_) return true;
      awaitingOwn_ = false;
    }
    if (fe.owner == clipWin_) clipTime_ = fe.selection_timestamp;
    ClipboardOwnerLocked(fe.owner, fe.subtype != XFixesSetSelectionOwnerNotify, out);
    return true;
  }
#else
  (void)out;
#endif
  switch (ev.type) {
    case SelectionRequest:
      if (ev.xselectionrequest.owner != clipWin_) return false;
      ServeLocked(ev.xselectionrequest);
      return true;
    case SelectionClear:
      if (ev.xselectionclear.window != clipWin_) return false;
      // Asked, not taken from the event: it may be older than a take since.
      if (ev.xselectionclear.selection == a_.clipboard)
        clipOwned_ = XGetSelectionOwner(dpy_, a_.clipboard) == clipWin_;
      return true;
    case SelectionNotify:
      if (ev.xselection.requestor != clipWin_) return false;
      ReadAnswerLocked(ev.xselection);
      return true;
    case PropertyNotify: {
      if (ev.xproperty.window == clipWin_) {
        if (read_.active && read_.incr && ev.xproperty.atom == read_.property &&
            ev.xproperty.state == PropertyNewValue)
          ReadPieceLocked();
        return true;
      }
      if (ev.xproperty.state != PropertyDelete) {
        for (const Outgoing& o : outgoing_)
          if (o.requestor == ev.xproperty.window) return true;
        return false;
      }
      for (size_t i = 0; i < outgoing_.size(); ++i) {
        if (outgoing_[i].requestor == ev.xproperty.window && outgoing_[i].property == ev.xproperty.atom) {
          SendChunkLocked(i);
          return true;
        }
      }
      for (const Outgoing& o : outgoing_)
        if (o.requestor == ev.xproperty.window) return true;
      return false;
    }
    default:
      return false;
  }
}

void X11Backend::ServeLocked(const XSelectionRequestEvent& rq) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = dpy_;
  reply.xselection.requestor = rq.requestor;
  reply.xselection.selection = rq.selection;
  reply.xselection.target = rq.target;
  reply.xselection.time = rq.time;
  reply.xselection.property = None;
  if (rq.selection == a_.clipboard && clipOwned_) {
    if (rq.target == a_.multiple) {
      // Pairs of a target and a property, each answered in turn; one that
      // cannot be has its property replaced by None. (A clipboard manager
      // asks this way for what it keeps.)
      Atom type = None;
      int format = 0;
      std::string pairs;
      if (rq.property != None &&
          ReadPropertyLocked(rq.requestor, rq.property, 64 * 1024, &type, &format, &pairs) == PropertyRead::kRead &&
          format == 32) {
        long* p = reinterpret_cast<long*>(pairs.data());
        const size_t n = pairs.size() / sizeof(long);
        for (size_t i = 0; i + 1 < n; i += 2) {
          const Atom target = static_cast<Atom>(p[i]), into = static_cast<Atom>(p[i + 1]);
          if (into == None || target == a_.multiple || !AnswerLocked(rq.requestor, target, into)) p[i + 1] = None;
        }
        XChangeProperty(dpy_, rq.requestor, rq.property, type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(p), static_cast<int>(n));
        reply.xselection.property = rq.property;
      }
    } else {
      // Clients of old name the target as the property.
      const Atom property = rq.property != None ? rq.property : rq.target;
      if (AnswerLocked(rq.requestor, rq.target, property)) reply.xselection.property = property;
    }
  }
  XSendEvent(dpy_, rq.requestor, False, NoEventMask, &reply);
  XFlush(dpy_);
}

// Puts the selection as `target` into `property` of the requestor; false
// for a target it does not have.
bool X11Backend::AnswerLocked(XWindow requestor, Atom target, Atom property) {
  if (target == a_.targets) {
    std::vector<long> list{static_cast<long>(a_.targets), static_cast<long>(a_.timestamp),
                           static_cast<long>(a_.multiple)};
    if (clipHasText_)
      for (Atom t : {a_.utf8, a_.textPlainUtf8, a_.text, static_cast<Atom>(XA_STRING)})
        list.push_back(static_cast<long>(t));
    XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
    return true;
  }
  if (target == a_.timestamp) {
    long t = static_cast<long>(clipTime_);
    XChangeProperty(dpy_, requestor, property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&t),
                    1);
    return true;
  }
  if (!clipHasText_ ||
      !(target == a_.utf8 || target == a_.textPlainUtf8 || target == a_.text || target == XA_STRING))
    return false;
  const bool latin1 = target == XA_STRING;
  Atom type = latin1 ? XA_STRING : target == a_.textPlainUtf8 ? a_.textPlainUtf8 : a_.utf8;
  std::string data = latin1 ? ToLatin1(clipText_) : clipText_;
  if (data.size() <= chunk_) {
    XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  } else {
    // Too large for one request: the requestor takes it in pieces.
    if (outgoing_.size() >= 16) outgoing_.erase(outgoing_.begin());
    XSelectInput(dpy_, requestor, PropertyChangeMask);
    long size = static_cast<long>(std::min<size_t>(data.size(), LONG_MAX));
    XChangeProperty(dpy_, requestor, property, a_.incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                    1);
    outgoing_.push_back(Outgoing{requestor, property, type, std::move(data), 0, false});
  }
  return true;
}

// The requestor took the last piece of outgoing_[index]: the next one, or
// the empty piece that ends it, or the end of the transfer.
void X11Backend::SendChunkLocked(size_t index) {
  Outgoing& o = outgoing_[index];
  if (o.done) {
    const XWindow requestor = o.requestor;
    outgoing_.erase(outgoing_.begin() + static_cast<long>(index));
    bool more = false;
    for (const Outgoing& other : outgoing_) more = more || other.requestor == requestor;
    if (!more) XSelectInput(dpy_, requestor, NoEventMask);
    return;
  }
  const size_t n = std::min(chunk_, o.data.size() - o.offset);
  XChangeProperty(dpy_, o.requestor, o.property, o.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(o.data.data() + o.offset), static_cast<int>(n));
  o.offset += n;
  if (n == 0) o.done = true;
  XFlush(dpy_);
}

void X11Backend::PublishClipboard(const char* utf8) {
  XLock lock(this);
  if (!clipWin_) return;
  clipHasText_ = utf8 != nullptr;
  clipText_ = utf8 ? WithoutCr(utf8) : std::string();
  XSetSelectionOwner(dpy_, a_.clipboard, clipWin_, CurrentTime);
  clipOwned_ = XGetSelectionOwner(dpy_, a_.clipboard) == clipWin_;
  clipTime_ = 0;
  if (clipOwned_) {
    ClipboardOwnerLocked(clipWin_, false, nullptr);
    awaitingOwn_ = fixes_;
    // For the others of the session, should this process end before they
    // hear of it.
    const std::string file = OwnerFile();
    if (FILE* f = file.empty() ? nullptr : fopen(file.c_str(), "w")) {
      fprintf(f, "%s %lu\n", scope_.c_str(), static_cast<unsigned long>(clipWin_));
      fclose(f);
    }
  }
  foreignNewer_ = false;
}

// What a program outside the suite put on CLIPBOARD after the suite. Its
// text is read once per change of owner; the first question after a change
// waits for the answer, within the read's deadline, unless that owner let a
// read run out before: then the read goes on in the background and the
// answer counts once it has come.
ForeignClipboard X11Backend::ForeignClipboardText(std::string* utf8, unsigned long long* serial) {
  unsigned long change;
  {
    XLock lock(this);
    if (!clipWin_) return ForeignClipboard::kNone;
    // Without owner notifications the owner is asked every time.
    if (!fixes_) {
      const XWindow owner = XGetSelectionOwner(dpy_, a_.clipboard);
      if (owner != clipOwner_) ClipboardOwnerLocked(owner, owner == None, nullptr);
    } else {
      ReadClipboardEventsLocked();
    }
    CheckReadTimeLocked();
    if (!foreignNewer_) return ForeignClipboard::kNone;
    if (serial) *serial = ownerChange_;
    if (!clipOwner_) return ForeignClipboard::kOther;
    if (cachedChange_ == ownerChange_) return CachedForeignLocked(utf8);
    if (!read_.active || read_.change != ownerChange_) StartReadLocked();
    if (clipOwner_ == silentOwner_) return ForeignClipboard::kOther;
    change = ownerChange_;
  }
  // Reads the clipboard's own events meanwhile; the others stay queued for
  // the message waits.
  for (;;) {
    {
      XLock lock(this);
      XEvent ev;
      std::vector<Action> later;
      while (read_.active && read_.change == change &&
             XCheckIfEvent(dpy_, &ev, &IsClipboardEvent, reinterpret_cast<XPointer>(this)))
        ClipboardEventLocked(ev, &later);
      CheckReadTimeLocked();
      if (!read_.active || read_.change != change) {
        if (cachedChange_ == change && change == ownerChange_) return CachedForeignLocked(utf8);
        // It ran out, or the owner changed meanwhile: something newer that
        // is no text yet.
        if (serial) *serial = ownerChange_;
        return ForeignClipboard::kOther;
      }
    }
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&p, 1, 5);
  }
}

ForeignClipboard X11Backend::CachedForeignLocked(std::string* utf8) {
  if (utf8 && cachedKind_ == ForeignClipboard::kText) *utf8 = cachedText_;
  return cachedKind_;
}

// Asks the owner of CLIPBOARD for its text, first as UTF8_STRING. Each read
// has its own property (of a few in turn), so that an answer to an earlier
// one that comes late is not taken for this one's.
void X11Backend::StartReadLocked() {
  if (read_.active) EndReadLocked(ReadEnd::kDropped);
  read_ = Read{};
  read_.active = true;
  read_.change = ownerChange_;
  read_.owner = clipOwner_;
  read_.target = a_.utf8;
  const Atom properties[] = {a_.clipData, a_.clipData1, a_.clipData2, a_.clipData3};
  read_.property = properties[nextProperty_++ % std::size(properties)];
  read_.deadline = GetTickCount64() + kReadLimitMs;
  XDeleteProperty(dpy_, clipWin_, read_.property);
  AskOwnerLocked();
}

void X11Backend::AskOwnerLocked() {
  XConvertSelection(dpy_, a_.clipboard, read_.target, read_.property, clipWin_, CurrentTime);
  XFlush(dpy_);
}

void X11Backend::CheckReadTimeLocked() {
  if (read_.active && GetTickCount64() >= read_.deadline) EndReadLocked(ReadEnd::kSilent);
}

// The owner's answer to the read: the text, the start of a transfer in
// pieces, or a refusal (then STRING is asked for, once).
void X11Backend::ReadAnswerLocked(const XSelectionEvent& ev) {
  if (ev.selection != a_.clipboard || !read_.active || read_.incr || ev.target != read_.target) return;
  if (ev.property != None && ev.property != read_.property) return;  // an answer to an earlier read
  Atom type = None;
  int format = 0;
  std::string bytes;
  PropertyRead got = PropertyRead::kNone;
  if (ev.property != None) got = ReadPropertyLocked(clipWin_, read_.property, kMaxForeign, &type, &format, &bytes);
  if (got == PropertyRead::kTooLarge) {
    XDeleteProperty(dpy_, clipWin_, read_.property);
    EndReadLocked(ReadEnd::kRefused);
    return;
  }
  if (got == PropertyRead::kRead && type == a_.incr) {
    read_.incr = true;
    // Its value is the least the whole will measure.
    if (format == 32 && bytes.size() >= sizeof(long) &&
        static_cast<unsigned long>(*reinterpret_cast<const long*>(bytes.data())) > kMaxForeign) {
      EndReadLocked(ReadEnd::kRefused);
      return;
    }
    // Deleting it asks for the first piece.
    XDeleteProperty(dpy_, clipWin_, read_.property);
    return;
  }
  if (got != PropertyRead::kRead || format != 8) {
    // Refused, or no text of bytes.
    XDeleteProperty(dpy_, clipWin_, read_.property);
    if (read_.target == a_.utf8) {
      read_.target = XA_STRING;
      AskOwnerLocked();
    } else {
      EndReadLocked(ReadEnd::kRefused);
    }
    return;
  }
  read_.data = std::move(bytes);
  EndReadLocked(ReadEnd::kText);
}

// A new piece of a transfer in pieces; the empty one ends it.
void X11Backend::ReadPieceLocked() {
  Atom type = None;
  int format = 0;
  std::string piece;
  switch (ReadPropertyLocked(clipWin_, read_.property, kMaxForeign - read_.data.size(), &type, &format, &piece)) {
    case PropertyRead::kNone: return;  // the owner's INCR itself, already deleted
    case PropertyRead::kTooLarge: EndReadLocked(ReadEnd::kRefused); return;
    case PropertyRead::kRead: break;
  }
  if (piece.empty()) {
    EndReadLocked(ReadEnd::kText);
    return;
  }
  if (format != 8) {
    EndReadLocked(ReadEnd::kRefused);
    return;
  }
  read_.data += piece;
  XDeleteProperty(dpy_, clipWin_, read_.property);
}

// Ends the read: its text (or that there is none) is kept for its change of
// owner while that is the latest. A transfer in pieces that is given up is
// left as it stands (deleting its property would ask for the next piece).
void X11Backend::EndReadLocked(ReadEnd end) {
  if (!read_.incr || end == ReadEnd::kText) XDeleteProperty(dpy_, clipWin_, read_.property);
  if (end == ReadEnd::kSilent) {
    // Only while that program still holds the selection (it may have taken
    // it again meanwhile): once it has gone, its window's number may already
    // name another program's window.
    if (!read_.ownerLeft) silentOwner_ = read_.owner;
  } else if (end != ReadEnd::kDropped && silentOwner_ == read_.owner) {
    silentOwner_ = 0;  // it answers again
  }
  if ((end == ReadEnd::kText || end == ReadEnd::kRefused) && read_.change == ownerChange_) {
    cachedChange_ = read_.change;
    cachedKind_ = end == ReadEnd::kText ? ForeignClipboard::kText : ForeignClipboard::kOther;
    cachedText_.clear();
    if (end == ReadEnd::kText) {
      std::string text = read_.target == XA_STRING ? FromLatin1(read_.data) : std::move(read_.data);
      const size_t nul = text.find('\0');
      if (nul != std::string::npos) text.resize(nul);
      cachedText_ = WithCrLf(text);
    }
  }
  read_ = Read{};
  XFlush(dpy_);
}

// Whether the server is still there, asked without a request (one to a
// server that has gone would end the process).
bool X11Backend::ConnectionAliveLocked() {
  const int fd = ConnectionNumber(dpy_);
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return true;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
  char c;
  return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

// The process ends: when it offers the suite's text and the desktop runs a
// clipboard manager, the manager is asked to keep the text (SAVE_TARGETS),
// and this process goes on answering the manager's questions until it says
// it is done, or for kSaveLimitMs at most.
void X11Backend::HandOverAtExit() {
  // A child that forked from this process and never started a program of
  // its own shares the connection: not its business.
  if (getpid() != pid_) return;
  const ULONGLONG deadline = GetTickCount64() + kSaveLimitMs;
  std::unique_lock<std::mutex> lock(xm_, std::defer_lock);
  while (!lock.try_lock()) {
    if (GetTickCount64() >= deadline) return;
    poll(nullptr, 0, 5);
  }
  if (!clipWin_ || !clipOwned_ || !clipHasText_ || !ConnectionAliveLocked()) return;
  // A server that goes away meanwhile ends the hand-over, not the process
  // (Xlib's own handler of a lost connection would end it at once).
  g_handingOver = dpy_;
  g_otherIOError = XSetIOErrorHandler([](Display* d) {
    if (d == g_handingOver) return 0;
    return g_otherIOError ? g_otherIOError(d) : 0;
  });
  XSetIOErrorExitHandler(
      dpy_, [](Display*, void* self) { static_cast<X11Backend*>(self)->exitLost_ = true; }, this);
  if (XGetSelectionOwner(dpy_, a_.clipboard) != clipWin_ || exitLost_) return;
  if (XGetSelectionOwner(dpy_, a_.clipboardManager) == None || exitLost_) return;
  // The targets worth keeping; a manager that reads no list keeps them all.
  long keep[] = {static_cast<long>(a_.utf8), static_cast<long>(a_.textPlainUtf8), static_cast<long>(XA_STRING)};
  XChangeProperty(dpy_, clipWin_, a_.clipSave, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(keep),
                  static_cast<int>(std::size(keep)));
  XConvertSelection(dpy_, a_.clipboardManager, a_.saveTargets, a_.clipSave, clipWin_, CurrentTime);
  XFlush(dpy_);
  bool saved = false;
  while (!saved && !exitLost_ && GetTickCount64() < deadline) {
    XEvent ev;
    std::vector<Action> ignored;
    while (!exitLost_ && XCheckIfEvent(dpy_, &ev, &IsClipboardEvent, reinterpret_cast<XPointer>(this))) {
      if (ev.type == SelectionNotify && ev.xselection.selection == a_.clipboardManager)
        saved = true;
      else
        ClipboardEventLocked(ev, &ignored);
    }
    if (saved || exitLost_) break;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&p, 1, 5);
  }
}

// ------------------------------------------------------------------ surfaces

unsigned long long X11Surface::NativeWindow() {
  X11Backend::XLock lock(owner);
  return win;
}

X11Surface::X11Surface(X11Backend* o, const SurfaceInfo& info) : owner(o), hwnd(info.hwnd), rect(info.rect) {
  dib = MakeDib(Width(rect), Height(rect), 0xFFFFFF);
  if (!dib.bitmap) return;
  X11Backend::XLock lock(owner);
  owner->CreateWindowLocked(this, info);
}

X11Surface::~X11Surface() {
  {
    X11Backend::XLock lock(owner);
    owner->DestroyWindowLocked(this);
  }
  if (dib.bitmap) DeleteObject(dib.bitmap);
}

void X11Surface::AnswerInputCheck(unsigned long token) {
  // The answer says that the screen shows what the program painted. Where
  // the program's own requests uncovered one of its windows (another of its
  // windows moved off it), the server sends exposures, and the display's
  // dispatch (run by the next message wait of a thread of the program) shows
  // those parts again from the window's pixels. The answer therefore goes
  // from that dispatch as well, behind every exposure the server has sent by
  // now.
  X11Backend::XLock lock(owner);
  if (!win) return;
  XSync(owner->dpy_, False);
  owner->answers_.emplace_back(win, token);
  owner->Nudge();
}

HBITMAP X11Surface::Bitmap() {
  X11Backend::XLock lock(owner);
  return dib.bitmap;
}

void X11Surface::Configure(const RECT& screenRect) {
  HBITMAP old = nullptr;
  {
    X11Backend::XLock lock(owner);
    if (!win) return;
    const int w = std::max(Width(screenRect), 1), h = std::max(Height(screenRect), 1);
    if (w != dib.w || h != dib.h) {
      Dib d = Resized(dib, w, h);
      if (d.bitmap != dib.bitmap) {
        old = dib.bitmap;
        dib = d;
      }
    }
    const bool moved = screenRect.left != rect.left || screenRect.top != rect.top;
    const bool sized = Width(screenRect) != Width(rect) || Height(screenRect) != Height(rect);
    rect = screenRect;
    if (!overrideRedirect) {
      requested.push_back(screenRect);
      if (requested.size() > 16) requested.pop_front();
    }
    Display* d = owner->dpy();
    const unsigned uw = static_cast<unsigned>(w), uh = static_cast<unsigned>(h);
    if (moved && sized) XMoveResizeWindow(d, win, rect.left, rect.top, uw, uh);
    else if (moved) XMoveWindow(d, win, rect.left, rect.top);
    else if (sized) XResizeWindow(d, win, uw, uh);
    XFlush(d);
  }
  if (old) DeleteObject(old);
}

void X11Surface::Show(bool visible) {
  X11Backend::XLock lock(owner);
  if (!win || wantVisible == visible) return;
  wantVisible = visible;
  Display* d = owner->dpy();
  if (visible) {
    XMapWindow(d, win);
  } else {
    // A managed window is withdrawn, so the desktop's window manager forgets it.
    if (overrideRedirect) XUnmapWindow(d, win);
    else XWithdrawWindow(d, win, owner->screen_);
    pendingFocus = false;
  }
  XFlush(d);
}

void X11Surface::PlaceBelow(Surface* aboveSurface) {
  auto* above = static_cast<X11Surface*>(aboveSurface);
  X11Backend::XLock lock(owner);
  if (!win) return;
  // The window manager restacks every surface in turn: repeat nothing.
  if (stackKnown && lastAbove == above) return;
  stackKnown = true;
  lastAbove = above;
  Display* d = owner->dpy();
  XWindowChanges ch{};
  unsigned mask = CWStackMode;
  if (above && above->win) {
    ch.sibling = above->win;
    ch.stack_mode = Below;
    mask |= CWSibling;
  } else {
    ch.stack_mode = Above;
  }
  if (overrideRedirect || !owner->wmPresent_ || (above && above->overrideRedirect)) {
    if (!(mask & CWSibling)) {
      XRaiseWindow(d, win);
    } else if (!above->overrideRedirect) {
      // A managed window sits in the frame the desktop's window manager
      // gave it: that frame is the sibling to go under.
      if (owner->wmPresent_) ch.sibling = owner->RootChildLocked(above->win);
      XConfigureWindow(d, win, mask, &ch);
    }
    // Below an override-redirect window: that one stays on top anyway.
  } else {
    XReconfigureWMWindow(d, win, owner->screen_, mask, &ch);
  }
  XFlush(d);
}

void X11Surface::Present(const RECT& dirty) {
  X11Backend::XLock lock(owner);
  if (!win) return;
  RECT r;
  RECT all{0, 0, dib.w, dib.h};
  if (!IntersectRect(&r, &dirty, &all)) return;
  if (layered & LWA_COLORKEY) owner->UpdateShapeLocked(this);
  owner->PresentLocked(this, r);
  XFlush(owner->dpy());
}

void X11Surface::SetTitle(const char* title) {
  X11Backend::XLock lock(owner);
  if (!win) return;
  owner->SetTitleLocked(this, title);
  XFlush(owner->dpy());
}

void X11Surface::SetShape(HRGN region) {
  std::vector<RECT> rects;
  if (region) {
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size) {
      std::vector<BYTE> buf(size);
      auto* data = reinterpret_cast<RGNDATA*>(buf.data());
      if (GetRegionData(region, size, data)) {
        const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
        rects.assign(r, r + data->rdh.nCount);
      }
    }
  }
  X11Backend::XLock lock(owner);
  if (!win) return;
  shaped = region != nullptr;
  shape = std::move(rects);
  owner->UpdateShapeLocked(this);
  XFlush(owner->dpy());
}

void X11Surface::SetLayered(COLORREF k, BYTE alpha, DWORD flags) {
  X11Backend::XLock lock(owner);
  if (!win) return;
  const bool wasKeyed = (layered & LWA_COLORKEY) != 0;
  key = k;
  layered = flags;
  owner->SetOpacityLocked(this, alpha, (flags & LWA_ALPHA) != 0);
  if (wasKeyed || (flags & LWA_COLORKEY)) owner->UpdateShapeLocked(this);
  XFlush(owner->dpy());
}

void X11Surface::Activate() {
  X11Backend::XLock lock(owner);
  if (!win) return;
  owner->FocusLocked(this);
}

void X11Surface::SetFloatingTool() {
  X11Backend::XLock lock(owner);
  if (!win) return;
  owner->MakeFloatingToolLocked(this);
  XFlush(owner->dpy());
}

const bool g_registered = RegisterBackend("x11", &X11Backend::Create);

}  // namespace

}  // namespace nv::display
