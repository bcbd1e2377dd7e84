// The controls demo on a private X server, driven as a user drives it:
// typing into the address field, picking a day from the date-time
// control's drop-down calendar, and a screenshot of the result.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>
#include <win/xinputtest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cstdio>
#include <string>

NV_TEST_SANDBOX();

namespace {

class User {
 public:
  explicit User(Display* dpy) : dpy_(dpy) {}
  void Click(int x, int y) { nv::test::XClick(dpy_, x, y); }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
      const KeyCode code = XKeysymToKeycode(dpy_, static_cast<KeySym>(*c));
      XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
      XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    }
    XSync(dpy_, False);
  }
  // Top-level windows the server shows now.
  int Shown() {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    int shown = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, kids[i], &a) && a.map_state == IsViewable) ++shown;
      }
      if (kids) XFree(kids);
    }
    return shown;
  }
  // Waits until the server shows `count` windows; false after ms
  // milliseconds (a last guard).
  bool WaitForShown(int count, int ms = 10000) {
    return nv::test::WaitUntil([&] { return Shown() == count; }, ms);
  }
  unsigned long Pixel(int x, int y) {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  // Waits until the screen at (x, y) no longer shows `was`; false after ms
  // milliseconds (a last guard).
  bool WaitForChange(int x, int y, unsigned long was, int ms = 5000) {
    return nv::test::WaitUntil([&] { return Pixel(x, y) != was; }, ms);
  }
  // The screen as the server shows it, as a PNG file.
  bool Shoot(const char* path) {
    const Window root = DefaultRootWindow(dpy_);
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, root, &a);
    XImage* img = XGetImage(dpy_, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (!img) return false;
    uint32_t* bits = nullptr;
    HBITMAP bmp = NvGdiCreateDib32(a.width, a.height, &bits);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) bits[y * a.width + x] = static_cast<uint32_t>(XGetPixel(img, x, y)) | 0xFF000000u;
    XDestroyImage(img);
    const bool ok = NvGdiSaveBitmapFile(bmp, path);
    DeleteObject(bmp);
    return ok;
  }

 private:
  Display* dpy_;
};

// The next line of the demo that starts with `prefix` (earlier ones skipped).
std::string Next(nv::test::ChildProcess& demo, const std::string& prefix) {
  for (;;) {
    std::string line = demo.Line();
    if (line.rfind(prefix, 0) == 0 || line.find("<") != std::string::npos) return line;
  }
}

bool Point(const std::string& line, int* x, int* y) {
  const size_t space = line.find(' ');
  return space != std::string::npos && std::sscanf(line.c_str() + space, "%d %d", x, y) == 2;
}

TEST(ControlsDemoOnX, TypesAnAddressAndPicksADay) {
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(dpy, nullptr);
  int event, error, major, minor;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(dpy);
    GTEST_SKIP() << "the X server has no XTEST";
  }
  User user(dpy);
  nv::test::ChildProcess demo(UIKIT_CONTROLS_DEMO, {"--events"},
                              {"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"});
  int ax, ay, dx, dy;
  ASSERT_TRUE(Point(Next(demo, "address-at"), &ax, &ay));
  ASSERT_TRUE(Point(Next(demo, "drop-at"), &dx, &dy));
  ASSERT_EQ(Next(demo, "ready"), "ready");
  ASSERT_TRUE(nv::test::WaitUntil([&] { return nv::test::XTopLevelNamed(dpy, "Norvale controls demo", true) != 0; }))
      << "the dialog comes up";

  // Typing once the click has put the focus into the field.
  user.Click(ax, ay);
  ASSERT_EQ(Next(demo, "address-focus"), "address-focus");
  user.Type("ab12");
  std::string shown = "address ab:12";
  for (int group = 2; group < 16; ++group) shown += ":__";
  EXPECT_EQ(Next(demo, "address ab:12"), shown);

  const int windows = user.Shown();
  user.Click(dx, dy);
  int px, py;
  ASSERT_TRUE(Point(Next(demo, "day20-at"), &px, &py));
  ASSERT_TRUE(user.WaitForShown(windows + 1)) << "the drop-down calendar comes up";
  // Day 20's number, at its cell's centre, goes when the dialog repaints the place.
  const unsigned long dayPixel = user.Pixel(px, py - 2);
  user.Click(px, py);
  EXPECT_EQ(Next(demo, "date"), "date 2024-03-20");
  EXPECT_TRUE(user.WaitForShown(windows)) << "the drop-down calendar goes";
  user.WaitForChange(px, py - 2, dayPixel);

  EXPECT_TRUE(user.Shoot(UIKIT_CONTROLS_DEMO_SHOT));
  XCloseDisplay(dpy);
}

}  // namespace
