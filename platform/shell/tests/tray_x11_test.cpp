// The notification-area icon in a real X11 system tray: a private X server,
// and this test acting as the tray owner of the freedesktop protocol.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "shell_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

constexpr UINT kCallback = WM_USER + 1;

// Waits for something another thread or the X server does; fails after 10 s.
bool WaitUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    nv::test::RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The tray owner: holds the selection, takes dock requests, embeds icons.
class FakeTray {
 public:
  explicit FakeTray(Display* d) : dpy_(d) {
    root_ = DefaultRootWindow(dpy_);
    selection_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_S0", False);
    opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
  }
  void Claim() {
    win_ = XCreateSimpleWindow(dpy_, root_, 100, 0, 200, 40, 0, 0, 0x336699);
    XMapWindow(dpy_, win_);
    XSetSelectionOwner(dpy_, selection_, win_, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root_;
    ev.xclient.message_type = XInternAtom(dpy_, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = static_cast<long>(selection_);
    ev.xclient.data.l[2] = static_cast<long>(win_);
    XSendEvent(dpy_, root_, False, StructureNotifyMask, &ev);
    XSync(dpy_, False);
  }
  void Leave() {
    XDestroyWindow(dpy_, win_);
    XSync(dpy_, False);
    win_ = 0;
  }
  // The window of the next dock request, or 0.
  Window NextDock() {
    Window got = 0;
    WaitUntil([&] {
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == opcode_ && ev.xclient.data.l[1] == 0)
          got = static_cast<Window>(ev.xclient.data.l[2]);
      }
      return got != 0;
    });
    return got;
  }
  void Embed(Window icon) {
    XReparentWindow(dpy_, icon, win_, 10, 8);
    XResizeWindow(dpy_, icon, 24, 24);
    XMapWindow(dpy_, icon);
    XSync(dpy_, False);
  }
  unsigned long Pixel(Window w, int x, int y) {
    XImage* img = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p & 0xFFFFFF;
  }
  std::string Name(Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(dpy_, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }
  void Press(Window w, unsigned button, bool down) {
    XEvent ev{};
    ev.xbutton.type = down ? ButtonPress : ButtonRelease;
    ev.xbutton.window = w;
    ev.xbutton.root = root_;
    ev.xbutton.x = 12;
    ev.xbutton.y = 12;
    ev.xbutton.x_root = 122;
    ev.xbutton.y_root = 20;
    ev.xbutton.button = button;
    ev.xbutton.time = ++time_;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy_, w, False, down ? ButtonPressMask : ButtonReleaseMask, &ev);
    XSync(dpy_, False);
  }
  Window window() const { return win_; }

 private:
  Display* dpy_;
  Window root_, win_ = 0;
  Atom selection_, opcode_;
  Time time_ = 1000;
};

class TrayX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&server_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      close(fds[0]);
      close(fds[1]);
      GTEST_SKIP() << "no Xvfb";
    }
    close(fds[1]);
    // The server writes its display number when it is ready.
    char buf[16] = {};
    pollfd p{fds[0], POLLIN, 0};
    ssize_t n = poll(&p, 1, 20000) == 1 ? read(fds[0], buf, sizeof buf - 1) : -1;
    close(fds[0]);
    ASSERT_GT(n, 0) << "Xvfb did not start";
    display_ = std::string(":") + std::to_string(atoi(buf));
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("NORVALE_TRAY", "x11", 1);
    dpy_ = XOpenDisplay(display_.c_str());
    ASSERT_TRUE(dpy_);
    tray_ = std::make_unique<FakeTray>(dpy_);
    wnd_ = RecordingWindow();
  }
  void TearDown() override {
    if (wnd_) DestroyWindow(wnd_);
    nv::test::ResetTray();
    tray_.reset();
    if (dpy_) XCloseDisplay(dpy_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  static HICON RedIcon() {
    static HICON icon = [] {
      std::vector<uint32_t> red(16 * 16, 0x00FF0000);
      ICONINFO ii{};
      ii.fIcon = TRUE;
      ii.hbmColor = CreateBitmap(16, 16, 1, 32, red.data());
      std::vector<uint8_t> mask(2 * 16, 0);  // all opaque
      ii.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
      HICON h = CreateIconIndirect(&ii);
      DeleteObject(ii.hbmColor);
      DeleteObject(ii.hbmMask);
      return h;
    }();
    return icon;
  }
  bool Docked() {
    nv::test::TrayIcon i;
    return nv::test::FindTrayIcon(wnd_, 1, &i) && i.docked;
  }

  pid_t server_ = 0;
  std::string display_;
  Display* dpy_ = nullptr;
  std::unique_ptr<FakeTray> tray_;
  HWND wnd_ = nullptr;
};

TEST_F(TrayX11, TheIconDocksShowsAndAnswersClicks) {
  NOTIFYICONDATA d{};
  d.cbSize = sizeof d;
  d.hWnd = wnd_;
  d.uID = 1;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kCallback;
  d.hIcon = RedIcon();
  strcpy(d.szTip, "1 Dravels Running");
  // No tray yet: the icon is kept and nothing fails.
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  EXPECT_FALSE(Docked());

  // A tray appears: the icon asks to be docked.
  tray_->Claim();
  Window icon = tray_->NextDock();
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(tray_->Name(icon), "1 Dravels Running");
  tray_->Embed(icon);
  ASSERT_TRUE(WaitUntil([&] { return Docked(); }));
  nv::test::TrayIcon i;
  ASSERT_TRUE(nv::test::FindTrayIcon(wnd_, 1, &i));
  EXPECT_EQ(i.rect.left, 110);
  EXPECT_EQ(i.rect.top, 8);
  EXPECT_EQ(i.rect.right, 134);

  // The picture fills the window; the tray shows through around nothing here.
  ASSERT_TRUE(WaitUntil([&] { return tray_->Pixel(icon, 12, 12) == 0xFF0000; }));
  EXPECT_EQ(tray_->Pixel(icon, 0, 0), 0xFF0000u);

  // A right click comes back as the callback, with the cursor where it was.
  tray_->Press(icon, Button3, true);
  tray_->Press(icon, Button3, false);
  std::vector<Got> got;
  ASSERT_TRUE(WaitUntil([&] {
    got = Received(wnd_, kCallback);
    return got.size() >= 2;
  }));
  EXPECT_EQ(got[0].lp, WM_RBUTTONDOWN);
  EXPECT_EQ(got[0].wp, 1u);
  EXPECT_EQ(got[0].cursor.x, 122);
  EXPECT_EQ(got[0].cursor.y, 20);
  EXPECT_EQ(got[1].lp, WM_RBUTTONUP);

  // Two quick left presses are a double click.
  Log().clear();
  for (int k = 0; k < 2; ++k) {
    tray_->Press(icon, Button1, true);
    tray_->Press(icon, Button1, false);
  }
  bool clicked = WaitUntil([&] { return Received(wnd_, kCallback).size() >= 4; });
  got = Received(wnd_, kCallback);
  std::string heard;
  for (const Got& g : got) heard += " " + std::to_string(g.lp);
  ASSERT_TRUE(clicked) << "callbacks heard:" << heard;
  EXPECT_EQ(got[2].lp, WM_LBUTTONDBLCLK);

  // The tip follows.
  strcpy(d.szTip, "2 Dravels Running");
  d.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_TRUE(WaitUntil([&] { return tray_->Name(icon) == "2 Dravels Running"; }));

  // Hidden: the window leaves the tray; shown again: a new dock request.
  d.uFlags = NIF_STATE;
  d.dwState = NIS_HIDDEN;
  d.dwStateMask = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_TRUE(WaitUntil([&] { return !Docked(); }));
  d.dwState = 0;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  Window again = tray_->NextDock();
  ASSERT_NE(again, 0u);
  tray_->Embed(again);
  ASSERT_TRUE(WaitUntil([&] { return Docked(); }));

  // The tray goes away: the icon is no longer shown, and nothing fails.
  tray_->Leave();
  EXPECT_TRUE(WaitUntil([&] { return !Docked(); }));
  d.uFlags = NIF_TIP;
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
}

}  // namespace
