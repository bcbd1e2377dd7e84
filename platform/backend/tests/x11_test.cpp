// The X11 display on a private X server (Xvfb): windows of this process get
// X input as window messages, repaint what the server lost, follow moves made
// by others, and drag outlines appear on the root window; the clipboard meets
// the desktop's.
#include "x11_test_support.h"

namespace {

using namespace x11_test;

const auto* g_env = ::testing::AddGlobalTestEnvironment(new XServer);

// ------------------------------------------------------------ windows of this process

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
COLORREF g_fill = RGB(255, 0, 0);

// Paints the window's client area in one colour.
void PaintAll(HWND h, COLORREF c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(h, &ps);
}

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SIZE:
    case WM_MOVE:
    case WM_ACTIVATEAPP:
      g_seen.push_back(Seen{m, wp, lp});
      return 0;
    case WM_CLOSE:
      g_seen.push_back(Seen{m, wp, lp});
      return 0;  // the test destroys it
    case WM_PAINT:
      PaintAll(h, g_fill);
      return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

void RegisterRecorder() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "NvX11Recorder";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClass(&wc);
}

const Seen* Find(UINT msg, size_t from = 0) {
  for (size_t i = from; i < g_seen.size(); ++i)
    if (g_seen[i].msg == msg) return &g_seen[i];
  return nullptr;
}

// A shown, active top-level window of this process and its X window.
struct Shown {
  HWND hwnd = nullptr;
  ::Window x = 0;
  ~Shown() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
};

void Open(Shown* s, const char* title, DWORD style, int x, int y, int w, int h, HWND owner = nullptr,
          DWORD exStyle = 0) {
  RegisterRecorder();
  s->hwnd = CreateWindowEx(exStyle, "NvX11Recorder", title, style, x, y, w, h, owner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(s->hwnd);
  ShowWindow(s->hwnd, SW_SHOW);
  UpdateWindow(s->hwnd);
  PumpUntil([] { return false; }, 50);  // let the map and the first paint reach the server
  s->x = FindWindowNamed(title);
  ASSERT_TRUE(s->x);
  g_target = s->x;
}

POINT ClientPoint(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

TEST(X11Display, InputBecomesWindowMessages) {
  NEED_X();
  Shown w;
  Open(&w, "nv input", WS_OVERLAPPEDWINDOW, 300, 200, 240, 160);
  SetForegroundWindow(w.hwnd);
  // Keys go where the server's focus is: our window once it is mapped.
  ASSERT_TRUE(PumpUntil([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_dpy, &focus, &revert);
    return GetFocus() == w.hwnd && focus == w.x;
  }));
  g_seen.clear();

  POINT p = ClientPoint(w.hwnd, 20, 30);
  MovePointer(p.x, p.y);
  ASSERT_TRUE(PumpUntil([] { return Find(WM_MOUSEMOVE) != nullptr; }));
  EXPECT_EQ(Find(WM_MOUSEMOVE)->lp, MAKELPARAM(20, 30));

  struct ButtonCase {
    unsigned button;
    UINT message;
  } buttons[] = {{1, WM_LBUTTONDOWN}, {3, WM_RBUTTONDOWN}, {2, WM_MBUTTONDOWN}};
  for (const ButtonCase& b : buttons) {
    g_seen.clear();
    Button(b.button, true);
    Button(b.button, false);
    ASSERT_TRUE(PumpUntil([&] { return Find(b.message) != nullptr; })) << b.button;
    EXPECT_EQ(Find(b.message)->lp, MAKELPARAM(20, 30)) << b.button;
  }
  g_seen.clear();
  Button(4, true);
  Button(4, false);
  Button(5, true);
  Button(5, false);
  ASSERT_TRUE(PumpUntil([] {
    const Seen* first = Find(WM_MOUSEWHEEL);
    return first && Find(WM_MOUSEWHEEL, static_cast<size_t>(first - g_seen.data()) + 1);
  }));
  const Seen* up = Find(WM_MOUSEWHEEL);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(up->wp)), WHEEL_DELTA);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(Find(WM_MOUSEWHEEL, static_cast<size_t>(up - g_seen.data()) + 1)->wp)),
            -WHEEL_DELTA);

  // Keys: the virtual key of the English layout, its scan code, the extended
  // bit for the keys that have it, and the character it types.
  struct KeyCase {
    KeySym sym;
    UINT vk;
    bool extended;
    int ch;  // WM_CHAR expected (0: none)
  } keys[] = {
      {XK_a, 'A', false, 'a'},           {XK_7, '7', false, '7'},
      {XK_minus, VK_OEM_MINUS, false, '-'}, {XK_bracketleft, VK_OEM_4, false, '['},
      {XK_Return, VK_RETURN, false, 13}, {XK_KP_Enter, VK_RETURN, true, 13},
      {XK_Left, VK_LEFT, true, 0},       {XK_Delete, VK_DELETE, true, 0},
      {XK_KP_Home, VK_HOME, false, 0},   {XK_F5, VK_F5, false, 0},
      {XK_Control_R, VK_CONTROL, true, 0}, {XK_Shift_L, VK_SHIFT, false, 0},
  };
  for (const KeyCase& k : keys) {
    g_seen.clear();
    Tap(k.sym);
    ASSERT_TRUE(PumpUntil([] { return Find(WM_KEYUP) != nullptr; })) << XKeysymToString(k.sym);
    const Seen* down = Find(WM_KEYDOWN);
    ASSERT_TRUE(down) << XKeysymToString(k.sym);
    EXPECT_EQ(down->wp, k.vk) << XKeysymToString(k.sym);
    const UINT lp = static_cast<UINT>(down->lp);
    EXPECT_EQ((lp >> 24) & 1, k.extended ? 1u : 0u) << XKeysymToString(k.sym);
    EXPECT_EQ((lp >> 16) & 0xFF, MapVirtualKey(k.vk, MAPVK_VK_TO_VSC)) << XKeysymToString(k.sym);
    const Seen* ch = Find(WM_CHAR);
    if (k.ch) {
      ASSERT_TRUE(ch) << XKeysymToString(k.sym);
      EXPECT_EQ(ch->wp, static_cast<WPARAM>(k.ch)) << XKeysymToString(k.sym);
    } else {
      EXPECT_FALSE(ch) << XKeysymToString(k.sym);
    }
  }
}

#ifdef NV_HAVE_XTEST
// A shown popup window of its own class.
HWND OpenPopup(const char* cls, WNDPROC proc, const char* title, int x, int y, int w, int h, HWND owner = nullptr,
               UINT classStyle = 0) {
  WNDCLASS wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClass(&wc);
  return CreateWindowEx(0, cls, title, WS_POPUP | WS_VISIBLE, x, y, w, h, owner, nullptr, nullptr, nullptr);
}

// Runs `drive` on a thread with a connection of its own, as a test program
// driving another process has, while this thread (the program's) only pumps
// its messages. False when the driver could not connect.
bool DriveFromOutside(const std::function<void(Display*)>& drive) {
  std::atomic<bool> driving{true};
  bool connected = true;
  std::thread driver([&] {
    if (Display* dpy = XOpenDisplay(nullptr)) {
      drive(dpy);
      XCloseDisplay(dpy);
    } else {
      connected = false;
    }
    driving = false;
  });
  PumpUntil([&] { return !driving.load(); }, 120000);
  driver.join();
  return connected;
}

// What a slow program has handled of the input given to it, read by the
// test's other thread.
std::atomic<long> g_handledAt{-1};  // the last move's client point, x << 16 | y
std::atomic<int> g_handledDowns{0};

LRESULT CALLBACK SlowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MOUSEMOVE:
      poll(nullptr, 0, 3);  // a program that takes its time over each move
      g_handledAt = (static_cast<long>(GET_X_LPARAM(lp)) << 16) | GET_Y_LPARAM(lp);
      return 0;
    case WM_LBUTTONDOWN:
      poll(nullptr, 0, 3);
      ++g_handledDowns;
      return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// A driver asks whether the program has handled the input it sent: the
// answer comes only after the window's thread took and handled every event
// sent before the question, however slowly it works.
TEST(X11Display, InputCheckIsAnsweredOnceThatInputIsHandled) {
  NEED_X();
  HWND hwnd = OpenPopup("NvX11Slow", SlowProc, "nv slow", 200, 150, 300, 200);
  ASSERT_TRUE(hwnd);
  UpdateWindow(hwnd);
  PumpUntil([] { return false; }, 50);
  const ::Window xw = FindWindowNamed("nv slow");
  ASSERT_TRUE(xw);

  std::vector<std::string> wrong;
  bool answered = true;
  const bool connected = DriveFromOutside([&](Display* dpy) {
    for (int round = 0; round < 30 && answered; ++round) {
      // Several moves, the last of which the program must have handled.
      for (int i = 0; i < 8; ++i) XTestFakeMotionEvent(dpy, -1, 210 + (round * 7 + i * 13) % 280, 160 + i * 20, 0);
      const int x = 10 + (round * 37) % 280, y = 10 + (round * 23) % 180;
      XTestFakeMotionEvent(dpy, -1, 200 + x, 150 + y, 0);
      if (round % 3 == 0) {
        XTestFakeButtonEvent(dpy, 1, True, 0);
        XTestFakeButtonEvent(dpy, 1, False, 0);
      }
      if (!nv::test::XInputHandled(dpy, xw, 20000)) {
        answered = false;
        break;
      }
      const long at = g_handledAt.load();
      if (at != ((static_cast<long>(x) << 16) | y))
        wrong.push_back("round " + std::to_string(round) + ": handled (" + std::to_string(at >> 16) + ", " +
                        std::to_string(at & 0xFFFF) + ") when asked, sent (" + std::to_string(x) + ", " +
                        std::to_string(y) + ")");
      if (g_handledDowns.load() != round / 3 + 1)
        wrong.push_back("round " + std::to_string(round) + ": " + std::to_string(g_handledDowns.load()) + " clicks");
    }
  });
  if (!connected) answered = false;
  DestroyWindow(hwnd);
  EXPECT_TRUE(answered);
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

// A program whose clicks move one of its windows off another, or back: what
// the move uncovered comes back from the window's pixels in the display's dispatch.
HWND g_mover = nullptr;
int g_moves = 0;

LRESULT CALLBACK UnderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_LBUTTONDOWN:
      ++g_moves;
      SetWindowPos(g_mover, nullptr, g_moves % 2 ? 700 : 220, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_PAINT:
      PaintAll(h, h == g_mover ? RGB(0, 255, 0) : RGB(255, 0, 0));
      return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// The answer to an input check says that the screen shows what the program
// painted, also where a move the input made uncovered another of its
// windows: a driver that reads the screen right after the answer finds the
// uncovered part shown again.
TEST(X11Display, InputCheckIsAnsweredOnceWhatAMoveUncoveredIsShown) {
  NEED_X();
  HWND under = OpenPopup("NvX11Under", UnderProc, "nv under", 200, 150, 300, 200);
  ASSERT_TRUE(under);
  g_mover = OpenPopup("NvX11Under", UnderProc, "nv over", 220, 170, 100, 80, under);
  ASSERT_TRUE(g_mover);
  g_moves = 0;
  UpdateWindow(under);
  UpdateWindow(g_mover);
  PumpUntil([] { return false; }, 50);
  const ::Window xw = FindWindowNamed("nv under");
  ASSERT_TRUE(xw);

  std::vector<std::string> wrong;
  bool answered = true;
  const bool connected = DriveFromOutside([&](Display* dpy) {
    auto shown = [dpy](int x, int y) {
      XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
      if (!im) return ~0ul;
      const unsigned long p = XGetPixel(im, 0, 0) & 0xFFFFFF;
      XDestroyImage(im);
      return p;
    };
    for (int round = 0; round < 40 && answered; ++round) {
      // A click beside the other window, on this one.
      XTestFakeMotionEvent(dpy, -1, 450, 300, 0);
      XTestFakeButtonEvent(dpy, 1, True, 0);
      XTestFakeButtonEvent(dpy, 1, False, 0);
      if (!nv::test::XInputHandled(dpy, xw, 20000)) {
        answered = false;
        break;
      }
      // Odd rounds moved the other window away, even rounds back over.
      const unsigned long want = round % 2 == 0 ? 0xFF0000 : 0x00FF00;
      const unsigned long got = shown(250, 200);
      if (got != want) {
        char text[96];
        std::snprintf(text, sizeof text, "round %d: the screen showed %06lx where %06lx was painted", round, got, want);
        wrong.push_back(text);
      }
    }
  });
  if (!connected) answered = false;
  DestroyWindow(g_mover);
  DestroyWindow(under);
  g_mover = nullptr;
  EXPECT_TRUE(answered);
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

// The presses a double-clicking window got, and what it does at the first:
// a program that works on for a while after it.
std::vector<UINT> g_presses;
std::function<void()> g_atFirstPress;

LRESULT CALLBACK PressProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
    g_presses.push_back(m);
    if (g_presses.size() == 1 && g_atFirstPress) g_atFirstPress();
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// A double click is two presses as close together as the hand made them,
// not as the program came to read them: a program busy for longer than the
// double-click time after the first press still gets a double click, and two
// presses the hand made far apart stay two clicks.
TEST(X11Display, ADoubleClickIsTimedAsTheHandMadeIt) {
  NEED_X();
  HWND hwnd = OpenPopup("NvX11Presses", PressProc, "nv presses", 200, 150, 300, 200, nullptr, CS_DBLCLKS);
  ASSERT_TRUE(hwnd);
  UpdateWindow(hwnd);
  PumpUntil([] { return false; }, 50);
  ASSERT_TRUE(FindWindowNamed("nv presses"));
  MovePointer(300, 250);
  const DWORD limit = GetDoubleClickTime();

  struct Case {
    const char* what;
    unsigned long secondAfterMs;  // when the hand pressed again (server's delay)
    DWORD busyMs;                 // how long the program works after the first press
    std::vector<UINT> want;
  } cases[] = {
      {"quick presses, read late", 0, limit + 500, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"presses far apart", limit + 300, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_presses.clear();
    // The second click comes while the program handles the first press: it
    // reads it only once that work is done.
    g_atFirstPress = [&] {
      XTestFakeButtonEvent(g_dpy, 1, True, c.secondAfterMs);
      XTestFakeButtonEvent(g_dpy, 1, False, 0);
      XSync(g_dpy, False);
      if (c.busyMs > 0) poll(nullptr, 0, static_cast<int>(c.busyMs));  // the program's work
    };
    Button(1, true);
    Button(1, false);
    EXPECT_TRUE(PumpUntil([] { return g_presses.size() >= 2; }));
    EXPECT_EQ(g_presses, c.want);
  }
  g_atFirstPress = nullptr;
  DestroyWindow(hwnd);
}
#endif

TEST(X11Display, RepaintsLostPixelsAndFollowsTheDesktop) {
  NEED_X();
  Shown w;
  Open(&w, "nv paint", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 200, 150, 200, 140);
  RECT client;
  GetClientRect(w.hwnd, &client);
  POINT origin = ClientPoint(w.hwnd, 0, 0);
  RECT wr;
  GetWindowRect(w.hwnd, &wr);
  const int cx = origin.x - wr.left, cy = origin.y - wr.top;  // client within the X window
  ASSERT_TRUE(PumpUntil([&] { return ShownPixel(w.x, cx + 10, cy + 10) == RGB(255, 0, 0); }));

  // Another client covers part of the window, then goes: the server asks for
  // the pixels again and gets them from the surface.
  XSetWindowAttributes at{};
  at.override_redirect = True;
  at.background_pixel = WhitePixel(g_dpy, DefaultScreen(g_dpy));
  ::Window cover = XCreateWindow(g_dpy, DefaultRootWindow(g_dpy), origin.x, origin.y, 60, 60, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &at);
  XMapRaised(g_dpy, cover);
  XSync(g_dpy, False);
  EXPECT_EQ(ShownPixel(DefaultRootWindow(g_dpy), origin.x + 10, origin.y + 10), RGB(255, 255, 255));
  XDestroyWindow(g_dpy, cover);
  XSync(g_dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return ShownPixel(w.x, cx + 10, cy + 10) == RGB(255, 0, 0); }));

  // Someone else moves and sizes the window: the window manager of the
  // platform hears of it, and the new area is painted.
  g_seen.clear();
  XMoveResizeWindow(g_dpy, w.x, 500, 400, 300, 220);
  XSync(g_dpy, False);
  EXPECT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(w.hwnd, &r);
    return r.left == 500 && r.top == 400 && r.right == 800 && r.bottom == 620;
  }));
  EXPECT_TRUE(Find(WM_SIZE));
  EXPECT_TRUE(Find(WM_MOVE));
  GetClientRect(w.hwnd, &client);
  EXPECT_TRUE(
      PumpUntil([&] { return ShownPixel(w.x, cx + client.right - 3, cy + client.bottom - 3) == RGB(255, 0, 0); }));

  // The close box of the desktop asks; the window decides.
  g_seen.clear();
  AskToClose(w.x);
  EXPECT_TRUE(PumpUntil([] { return Find(WM_CLOSE) != nullptr; }));
  EXPECT_TRUE(IsWindow(w.hwnd));
}

TEST(X11Display, FocusGivenElsewhereDeactivates) {
  NEED_X();
  Shown w;
  Open(&w, "nv focus", WS_OVERLAPPEDWINDOW, 300, 500, 200, 120);
  SetForegroundWindow(w.hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_dpy, &focus, &revert);
    return focus == w.x;
  }));
  // Another client takes the keyboard: the window is no longer the active one.
  XSetWindowAttributes at{};
  at.override_redirect = True;
  ::Window other = XCreateWindow(g_dpy, DefaultRootWindow(g_dpy), 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &at);
  XMapWindow(g_dpy, other);
  XSync(g_dpy, False);
  g_seen.clear();
  XSetInputFocus(g_dpy, other, RevertToParent, CurrentTime);
  XSync(g_dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == nullptr && GetActiveWindow() == nullptr; }));
  // The application as a whole went inactive, and says so once.
  auto appChanges = [] {
    std::vector<WPARAM> changes;
    for (const Seen& s : g_seen)
      if (s.msg == WM_ACTIVATEAPP) changes.push_back(s.wp);
    return changes;
  };
  EXPECT_EQ(appChanges(), std::vector<WPARAM>{FALSE});
  // And gets it back when the keyboard comes back.
  XSetInputFocus(g_dpy, w.x, RevertToParent, CurrentTime);
  XSync(g_dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == w.hwnd; }));
  EXPECT_EQ(appChanges(), (std::vector<WPARAM>{FALSE, TRUE}));
  XDestroyWindow(g_dpy, other);
  XSync(g_dpy, False);
}

// A floating palette that is clicked (so active) and destroyed by its own
// command before this thread has read the server's report of the first
// change: the owner is active again and keeps the keyboard once the late
// reports come in.
TEST(X11Display, OwnerKeepsTheKeyboardWhenItsActivePopupGoesAtOnce) {
  NEED_X();
  Shown frame, palette;
  Open(&frame, "nv palette owner", WS_OVERLAPPEDWINDOW, 100, 300, 300, 200);
  Open(&palette, "nv palette", WS_POPUP | WS_CAPTION, 150, 350, 120, 60, frame.hwnd);
  auto focusOn = [](::Window w) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_dpy, &focus, &revert);
    return focus == w;
  };
  SetActiveWindow(frame.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame.hwnd && focusOn(frame.x); }));
  HandleWhatTheServerSaid();
  ASSERT_EQ(GetActiveWindow(), frame.hwnd);

  SetActiveWindow(palette.hwnd);
  // The server has moved the keyboard to the palette; its reports wait
  // unread while the palette goes.
  nv::display::Current().Sync();
  ASSERT_EQ(GetActiveWindow(), palette.hwnd);
  DestroyWindow(palette.hwnd);
  EXPECT_EQ(GetActiveWindow(), frame.hwnd);

  EXPECT_TRUE(PumpUntil([&] { return focusOn(frame.x); })) << "the keyboard is not given back to the owner";
  HandleWhatTheServerSaid();
  EXPECT_EQ(GetActiveWindow(), frame.hwnd);
  EXPECT_EQ(GetForegroundWindow(), frame.hwnd);
  EXPECT_TRUE(focusOn(frame.x));
}

TEST(X11Display, DragOutlinesAreXoredOntoTheScreen) {
  NEED_X();
  Shown w;
  Open(&w, "nv under", WS_POPUP | WS_BORDER, 600, 600, 100, 100);
  ::Window root = DefaultRootWindow(g_dpy);
  ASSERT_TRUE(PumpUntil([&] { return ShownPixel(root, 650, 650) == RGB(255, 0, 0); }));
  ASSERT_EQ(ShownPixel(root, 400, 650), RGB(0, 0, 0));  // the bare root (-br)

  // A 3-pixel outline from (380, 620) to (680, 700): over the bare root and over the window.
  auto outline = [] {
    HDC dc = GetDC(nullptr);
    const RECT r{380, 620, 680, 700};
    PatBlt(dc, r.left, r.top, r.right - r.left, 3, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - 3, r.right - r.left, 3, DSTINVERT);
    PatBlt(dc, r.left, r.top + 3, 3, r.bottom - r.top - 6, DSTINVERT);
    PatBlt(dc, r.right - 3, r.top + 3, 3, r.bottom - r.top - 6, DSTINVERT);
    ReleaseDC(nullptr, dc);
    // Our requests travel on another connection than the test's reads.
    nv::display::Current().Sync();
  };
  outline();
  EXPECT_EQ(ShownPixel(root, 400, 621), RGB(255, 255, 255));
  EXPECT_EQ(ShownPixel(root, 381, 650), RGB(255, 255, 255));
  EXPECT_EQ(ShownPixel(root, 650, 621), RGB(0, 255, 255));  // red inverted, on the window
  EXPECT_EQ(ShownPixel(root, 400, 650), RGB(0, 0, 0));      // inside the outline: untouched
  EXPECT_EQ(ShownPixel(root, 650, 650), RGB(255, 0, 0));
  outline();
  EXPECT_EQ(ShownPixel(root, 400, 621), RGB(0, 0, 0));
  EXPECT_EQ(ShownPixel(root, 381, 650), RGB(0, 0, 0));
  EXPECT_EQ(ShownPixel(root, 650, 621), RGB(255, 0, 0));
}

TEST(X11Display, PopupsStayOutOfTheDesktopManagersHands) {
  NEED_X();
  Shown frame, menu, dialog;
  Open(&frame, "nv owner", WS_OVERLAPPEDWINDOW, 100, 100, 200, 150);
  Open(&menu, "nv menu", WS_POPUP | WS_BORDER, 120, 130, 80, 60, frame.hwnd);
  Open(&dialog, "nv dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 150, 150, 160, 100, frame.hwnd);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(g_dpy, menu.x, &a));
  EXPECT_TRUE(a.override_redirect);
  ASSERT_TRUE(XGetWindowAttributes(g_dpy, dialog.x, &a));
  EXPECT_FALSE(a.override_redirect);
  ASSERT_TRUE(XGetWindowAttributes(g_dpy, frame.x, &a));
  EXPECT_FALSE(a.override_redirect);
  ::Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(g_dpy, dialog.x, &owner));
  EXPECT_EQ(owner, frame.x);
  // The frame asks for the close message; popups have no say.
  Atom* protocols = nullptr;
  int n = 0;
  ASSERT_TRUE(XGetWMProtocols(g_dpy, frame.x, &protocols, &n));
  bool deleteWindow = false;
  const Atom wanted = XInternAtom(g_dpy, "WM_DELETE_WINDOW", False);
  for (int i = 0; i < n; ++i) deleteWindow = deleteWindow || protocols[i] == wanted;
  if (protocols) XFree(protocols);
  EXPECT_TRUE(deleteWindow);
  // A destroyed window leaves the server.
  DestroyWindow(menu.hwnd);
  nv::display::Current().Sync();
  EXPECT_FALSE(FindWindowNamed("nv menu", 0));
}

#ifdef NV_HAVE_XSHAPE
TEST(X11Display, RegionsAndColourKeysShapeTheWindow) {
  NEED_X();
  Shown w;
  Open(&w, "nv shaped", WS_POPUP, 900, 100, 100, 100, nullptr, WS_EX_LAYERED);
  ::Window root = DefaultRootWindow(g_dpy);
  ASSERT_TRUE(PumpUntil([&] { return ShownPixel(root, 905, 105) == RGB(255, 0, 0); }));
  SetWindowRgn(w.hwnd, CreateRectRgn(20, 20, 80, 80), TRUE);
  // Cut away: the root shows.
  EXPECT_TRUE(PumpUntil([&] { return ShownPixel(root, 905, 105) == RGB(0, 0, 0); }));
  EXPECT_EQ(ShownPixel(root, 950, 150), RGB(255, 0, 0));
  // Red is the colour key: nothing of the window is left.
  SetLayeredWindowAttributes(w.hwnd, RGB(255, 0, 0), 0, LWA_COLORKEY);
  EXPECT_TRUE(PumpUntil([&] { return ShownPixel(root, 950, 150) == RGB(0, 0, 0); }));
  // Translucency is the desktop compositor's business: the window says how much.
  SetLayeredWindowAttributes(w.hwnd, 0, 128, LWA_ALPHA);
  EXPECT_TRUE(PumpUntil([&] { return ShownPixel(root, 950, 150) == RGB(255, 0, 0); }));
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(g_dpy, w.x, XInternAtom(g_dpy, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data),
            Success);
  ASSERT_TRUE(data && n == 1);
  // Format-32 items arrive as longs of which the low 32 bits count.
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL, 128UL * 0x01010101UL);
  XFree(data);
}
#endif

TEST(X11Display, WorkAreaComesFromTheDesktop) {
  NEED_X();
  Shown w;
  Open(&w, "nv work", WS_POPUP, 10, 10, 50, 50);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 1000);
  EXPECT_EQ(work.right, 1280);
  XServer::SetWorkArea(0, 30, 1280, 994);
  EXPECT_TRUE(PumpUntil([&] {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work.top == 30 && work.bottom == 1024;
  }));
}

#ifdef NV_HAVE_XFIXES
struct CursorImage {
  int w = 0, h = 0, hx = 0, hy = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorImage&) const = default;
};

CursorImage ShownCursor() {
  CursorImage c;
  if (XFixesCursorImage* img = XFixesGetCursorImage(g_dpy)) {
    c.w = img->width;
    c.h = img->height;
    c.hx = img->xhot;
    c.hy = img->yhot;
    c.pixels.assign(img->pixels, img->pixels + static_cast<size_t>(img->width) * img->height);
    XFree(img);
  }
  return c;
}

TEST(X11Display, CursorsShowTheirShapes) {
  NEED_X();
  Shown w;
  Open(&w, "nv cursor", WS_POPUP, 700, 300, 120, 120);
  MovePointer(760, 360);
  ASSERT_TRUE(PumpUntil([] {
    POINT p;
    GetCursorPos(&p);
    return p.x == 760 && p.y == 360;
  }));

  // A standard cursor is the cursor font's shape: the same picture the
  // server shows for that shape on a window of the test's own.
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  nv::display::Current().Sync();
  CursorImage ours = ShownCursor();
  XSetWindowAttributes at{};
  at.override_redirect = True;
  at.cursor = XCreateFontCursor(g_dpy, 108 /* XC_sb_h_double_arrow */);
  ::Window probe = XCreateWindow(g_dpy, DefaultRootWindow(g_dpy), 740, 340, 40, 40, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWOverrideRedirect | CWCursor, &at);
  XMapRaised(g_dpy, probe);
  XSync(g_dpy, False);
  CursorImage expected = ShownCursor();
  XDestroyWindow(g_dpy, probe);
  XFreeCursor(g_dpy, at.cursor);
  XSync(g_dpy, False);
  EXPECT_GT(ours.w, 0);
  EXPECT_TRUE(ours == expected);

  // A cursor of the program's own keeps its size, hot spot and opaque pixels.
  std::vector<BYTE> maskBits(16 * 2, 0);
  for (int row = 8; row < 16; ++row) maskBits[row * 2] = maskBits[row * 2 + 1] = 0xFF;  // lower half see-through
  std::vector<uint32_t> black(16 * 16, 0);
  ICONINFO ii{FALSE, 3, 5, CreateBitmap(16, 16, 1, 1, maskBits.data()), CreateBitmap(16, 16, 1, 32, black.data())};
  HCURSOR own = CreateIconIndirect(&ii);
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  ASSERT_TRUE(own);
  SetCursor(own);
  nv::display::Current().Sync();
  CursorImage mine = ShownCursor();
  EXPECT_EQ(mine.w, 16);
  EXPECT_EQ(mine.h, 16);
  EXPECT_EQ(mine.hx, 3);
  EXPECT_EQ(mine.hy, 5);
  ASSERT_EQ(mine.pixels.size(), 256u);
  EXPECT_EQ(mine.pixels[2 * 16 + 2] & 0xFFFFFFFF, 0xFF000000UL);  // opaque black
  EXPECT_EQ(mine.pixels[12 * 16 + 2] >> 24 & 0xFF, 0UL);          // transparent
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  DestroyCursor(own);
}
#endif


// ------------------------------------------------------------ the desktop's clipboard

// What a desktop program pastes from CLIPBOARD as `target`, read on a
// connection and a thread of its own while this thread (the suite's program
// that may own the selection) goes on serving.
bool DesktopPaste(const char* target, std::string* out) {
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread paste([&] {
    Display* dpy = XOpenDisplay(g_server->Display().c_str());
    if (dpy) {
      ok = nv::test::XClipboardRead(dpy, target, out, kWaitMs);
      XCloseDisplay(dpy);
    }
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 2 * kWaitMs);
  paste.join();
  return ok;
}

bool SuiteCopies(HWND owner, UINT format, const void* data, size_t size) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(g), data, size);
  GlobalUnlock(g);
  const bool ok = SetClipboardData(format, g) != nullptr;
  CloseClipboard();
  return ok;
}

// The suite's text as a format gives it, without its terminator; "<none>"
// when the format is not there.
std::string SuitePastes(HWND owner, UINT format) {
  if (!OpenClipboard(owner)) return "<not opened>";
  std::string text = "<none>";
  if (HANDLE h = GetClipboardData(format)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (format == CF_UNICODETEXT) {
      std::u16string wide;
      for (const char16_t* c = reinterpret_cast<const char16_t*>(p); *c; ++c) wide += *c;
      text.clear();
      for (char16_t c : wide) text += c < 0x80 ? static_cast<char>(c) : '?';
    } else {
      text = p;
    }
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// Text copied in the suite pastes in a desktop program (as UTF-8, Latin-1
// and under the other text names, lines ending in LF), and what a desktop
// program copies pastes in the suite (lines ending in CR LF), also when it
// is too large for one request and travels in pieces. A desktop copy that is
// no text hides the suite's older text; the suite's private formats are not
// offered to the desktop.
TEST(X11Display, ClipboardTextMeetsTheDesktop) {
  NEED_X();
  Shown w;
  Open(&w, "nv clipboard", WS_OVERLAPPEDWINDOW, 200, 200, 200, 100);

  const char16_t copied[] = u"Gr\u00fc\u00dfe aus der Suite\r\nzweite Zeile";
  ASSERT_TRUE(SuiteCopies(w.hwnd, CF_UNICODETEXT, copied, sizeof copied));
  struct PasteCase {
    const char* target;
    std::string expected;
  } pastes[] = {
      {"UTF8_STRING", "Gr\xc3\xbc\xc3\x9f" "e aus der Suite\nzweite Zeile"},
      {"text/plain;charset=utf-8", "Gr\xc3\xbc\xc3\x9f" "e aus der Suite\nzweite Zeile"},
      {"TEXT", "Gr\xc3\xbc\xc3\x9f" "e aus der Suite\nzweite Zeile"},
      {"STRING", "Gr\xfc\xdf" "e aus der Suite\nzweite Zeile"},
  };
  for (const PasteCase& c : pastes) {
    std::string got;
    EXPECT_TRUE(DesktopPaste(c.target, &got)) << c.target;
    EXPECT_EQ(got, c.expected) << c.target;
  }
  std::string targets;
  ASSERT_TRUE(DesktopPaste("TARGETS", &targets));
  EXPECT_NE(targets.find("UTF8_STRING\n"), std::string::npos) << targets;

  // Larger than a request carries: it goes in pieces.
  std::string large;
  for (int i = 0; large.size() < 700 * 1024; ++i) large += "line " + std::to_string(i) + " of a long log\r\n";
  ASSERT_TRUE(SuiteCopies(w.hwnd, CF_TEXT, large.c_str(), large.size() + 1));
  std::string got;
  ASSERT_TRUE(DesktopPaste("UTF8_STRING", &got));
  // Line ends as the desktop gets them (built in one pass: the text is large).
  std::string lf;
  lf.reserve(large.size());
  for (size_t i = 0; i < large.size(); ++i)
    if (large.compare(i, 2, "\r\n") != 0) lf += large[i];
  EXPECT_EQ(got.size(), lf.size());
  EXPECT_TRUE(got == lf) << "the long text came changed";

  // A desktop program copies: the suite pastes its text, whole or in pieces.
  {
    nv::test::XClipboardOwner desktop(g_server->Display(), "from the desktop\nline 2");
    ASSERT_TRUE(desktop.Owns());
    EXPECT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }));
    EXPECT_EQ(SuitePastes(w.hwnd, CF_TEXT), "from the desktop\r\nline 2");
    EXPECT_EQ(SuitePastes(w.hwnd, CF_UNICODETEXT), "from the desktop\r\nline 2");
  }
  {
    std::string big(300 * 1024, 'x');
    nv::test::XClipboardOwner desktop(g_server->Display(), big, {"UTF8_STRING"}, 64 * 1024);
    ASSERT_TRUE(desktop.Owns());
    EXPECT_TRUE(PumpUntil([&] { return SuitePastes(w.hwnd, CF_TEXT) == big; })) << "the long text did not come whole";
  }
  // A picture copied on the desktop: no text to paste, and not the suite's older one either.
  {
    nv::test::XClipboardOwner desktop(g_server->Display(), "\x89PNG", {"image/png"});
    ASSERT_TRUE(desktop.Owns());
    EXPECT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(CF_TEXT) == FALSE; }));
    EXPECT_EQ(SuitePastes(w.hwnd, CF_TEXT), "<none>");
  }

  // A format of the suite's own stays inside the suite.
  const UINT own = RegisterClipboardFormat("Norvale Test Items");
  const char items[] = "items";
  ASSERT_TRUE(SuiteCopies(w.hwnd, own, items, sizeof items));
  EXPECT_TRUE(IsClipboardFormatAvailable(own));
  ASSERT_TRUE(DesktopPaste("TARGETS", &targets));
  EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_FALSE(DesktopPaste("UTF8_STRING", &got));
}

// The program that copied ends: another program of the suite's session
// offers the text on the display from then on.
TEST(X11Display, ClipboardTextOutlivesTheProgramThatCopiedIt) {
  NEED_X();
  Shown w;
  Open(&w, "nv clipboard heir", WS_OVERLAPPEDWINDOW, 200, 400, 200, 100);
  const Atom clipboard = XInternAtom(g_dpy, "CLIPBOARD", False);
  ASSERT_EQ(system((std::string(NV_CLIP_HELPER) + " write 'left behind'").c_str()), 0);
  // This process takes the selection over once it hears that the helper's went.
  ASSERT_TRUE(PumpUntil([&] {
    const ::Window owner = XGetSelectionOwner(g_dpy, clipboard);
    return owner != None && nv::test::XWindowPid(g_dpy, owner) == static_cast<long>(getpid());
  })) << "nobody took the text over";
  std::string got;
  ASSERT_TRUE(DesktopPaste("UTF8_STRING", &got));
  EXPECT_EQ(got, "left behind");
}

}  // namespace
