// zerovid-demo on a private X server, for the tests that see the program
// from outside as a user or a desktop does: the server and the test's own
// connection to it, the demo's lines, keys typed, files read back, and the
// program closed as its own close would at the end of a test that stopped
// half way. Include it after the headers the X macros would rename.
#pragma once

#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/waittest.h>
#include <win/xservertest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <win/xinputtest.h>
#include <win/xwindowtest.h>

namespace program_test {

// The title of Zerovid's frame.
constexpr const char* kFrameTitle = "Zerovid v1.0.0.0";

// How long a step waits at most for what the program shows: a last guard.
constexpr int kLimitMs = 90000;

// Looks at done() until it holds; false once the limit of real time passed.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = kLimitMs) {
  return nv::test::WaitUntil(done, limitMs);
}

// Saves the whole screen of the display as a PNG file, for a look at what a
// test saw; false when the screen or the file cannot be had.
inline bool SaveScreenPng(Display* dpy, const std::string& path) {
  const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool saved = false;
  uint32_t* bits = nullptr;
  if (HBITMAP dib = NvGdiCreateDib32(w, h, &bits)) {
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        bits[static_cast<size_t>(py) * w + px] = (static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF) | 0xFF000000u;
    saved = NvGdiSaveBitmapFile(dib, path.c_str()) != FALSE;
    ::DeleteObject(dib);
  }
  XDestroyImage(image);
  return saved;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The window manager's own configuration less its Alt bindings of the mouse
// (moving and resizing windows by Alt-drags, where Zerovid's toolbars take an
// Alt-drag), as a person who rearranges toolbars sets a desktop up: written
// into `dir`, a folder of the test's own, as the tests run side by side, and
// its path given; empty when there is no folder, the system has no
// configuration, or it could not be written.
inline std::string AltFreeOpenboxConfig(const std::string& dir) {
  std::string rc = ReadText("/etc/xdg/openbox/rc.xml");
  if (rc.empty() || dir.empty()) return {};
  const std::string close = "</mousebind>";
  for (size_t at = rc.find("<mousebind button=\"A-"); at != std::string::npos;
       at = rc.find("<mousebind button=\"A-", at)) {
    const size_t end = rc.find(close, at);
    if (end == std::string::npos) break;
    rc.erase(at, end + close.size() - at);
  }
  const std::string path = dir + "/openbox-rc.xml";
  std::ofstream out(path);
  out << rc;
  out.close();
  return out ? path : std::string();
}

// Text as the modem's log writes a message's bytes: two hex digits each.
inline std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

class ProgramOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_server.Ok()) GTEST_SKIP() << m_server.Why();
    m_dpy = XOpenDisplay(m_server.Display().c_str());
    ASSERT_NE(m_dpy, nullptr);
    // The program's windows come and go while this looks at them: a window
    // gone between two requests is no error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    if (!XTestQueryExtension(m_dpy, &event, &error, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
    // The demo and everything it starts (and this program's own windows)
    // go to the private server.
    setenv("DISPLAY", m_server.Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
  }
  void TearDown() override {
    nv::test::XInputTarget() = 0;
    // A test that stopped half way still lets the program save and go.
    if (m_demo && m_demo->Pid() > 0) {
      if (HWND main = MainWindow()) ::PostMessage(main, WM_CLOSE, 0, 0);
      WaitFor([&] { return MainWindow() == nullptr; }, 10000);
    }
    m_demo.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
  }

  // Zerovid's main window in the session; null when there is none.
  static HWND MainWindow() { return ::FindWindowEx(nullptr, nullptr, nullptr, kFrameTitle); }

  // One key, with a modifier held when asked, handled by the program before
  // the next input (the program's window is the input target once it shows).
  void Key(KeySym sym, KeySym modifier = 0) { nv::test::XKey(m_dpy, sym, modifier); }
  void Type(const std::string& text) {
    for (char c : text) {
      const bool upper = c >= 'A' && c <= 'Z';
      KeySym sym = c == ' '   ? XK_space
                   : c == '/' ? XK_slash
                   : c == '.' ? XK_period
                   : c == '-' || c == '_' ? XK_minus
                              : XStringToKeysym(std::string(1, c).c_str());
      if (upper) sym = XStringToKeysym(std::string(1, static_cast<char>(c - 'A' + 'a')).c_str());
      Key(sym, upper || c == '_' ? XK_Shift_L : 0);
    }
  }

  // The text after "prefix" on the demo's next line that has it, however
  // many lines come before it; empty when the demo's output ends or stalls
  // first.
  std::string After(const std::string& prefix) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (std::chrono::steady_clock::now() < limit) {
      const std::string line = m_demo->Line();
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
      if (line.find("<eof>") != std::string::npos || line.find("<no answer>") != std::string::npos) break;
    }
    return {};
  }

  nv::test::PrivateXServer m_server{1280, 1024};
  Display* m_dpy = nullptr;
  ::Window m_frame = 0;
  std::unique_ptr<nv::test::ChildProcess> m_demo;
};

}  // namespace program_test
