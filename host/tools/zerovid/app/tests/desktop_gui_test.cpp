// zerovid-demo on a private X server seen as a desktop sees it: the frame
// opens centred, a dialog opens centred on the frame (also the serial
// server's, from another process) and gives the keyboard back when it
// closes, menu titles come up again when their menus close (also while the
// command they chose waits for another process), a second
// Zerovid cascades from the first, the frame's caption goes dark while a
// window of another program has the keyboard, and text goes between an edit
// of the program and the desktop's clipboard both ways. Every step waits for the
// program to have handled the input it was given (XInputHandled) or for
// what it shows; nothing rests for a time.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <win/xclipboardtest.h>

#include "program_x_test_support.h"

NV_TEST_SANDBOX();

namespace {

using program_test::Hex;
using program_test::kFrameTitle;
using program_test::ReadText;
using program_test::WaitFor;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int CentreX() const { return x + w / 2; }
  int CentreY() const { return y + h / 2; }
};

class DesktopOnX : public program_test::ProgramOnX {
 protected:
  // The demo started, its frame shown and the target of the input checks.
  void StartDemo() {
    m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{});
    const std::string where = After("zerovid-demo: the fake modem is on ");
    const size_t logAt = where.find("its log is ");
    ASSERT_NE(logAt, std::string::npos) << where;
    m_log = where.substr(logAt + 11);
    ASSERT_TRUE(WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, kFrameTitle, true)) != 0; }));
    nv::test::XInputTarget() = m_frame;
    // Started: the last thing the program asks the modem as it starts is
    // for the estimation periods (after the system information and the
    // control set-up).
    ASSERT_TRUE(WaitFor([&] { return ReadText(m_log).find("REQUEST 85") != std::string::npos; }));
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  }

  // Where a window is on the screen.
  Box Place(::Window w) {
    XWindowAttributes at{};
    Box b;
    if (!XGetWindowAttributes(m_dpy, w, &at)) return b;
    ::Window child;
    XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), 0, 0, &b.x, &b.y, &child);
    b.w = at.width;
    b.h = at.height;
    return b;
  }
  // The shown top-level windows with this title.
  std::vector<::Window> Shown(const char* title) {
    std::vector<::Window> found;
    ::Window root = DefaultRootWindow(m_dpy), parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(m_dpy, root, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        char* name = nullptr;
        XWindowAttributes at{};
        if (XFetchName(m_dpy, kids[i], &name) && name && std::string(name) == title &&
            XGetWindowAttributes(m_dpy, kids[i], &at) && at.map_state == IsViewable)
          found.push_back(kids[i]);
        if (name) XFree(name);
      }
      if (kids) XFree(kids);
    }
    return found;
  }
  // The shown menu (a window the desktop's manager leaves alone) that
  // hangs below the screen point.
  bool PopupBelow(int x, int y, Box* out) {
    ::Window root = DefaultRootWindow(m_dpy), parent, *kids = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(m_dpy, root, &root, &parent, &kids, &n)) {
      for (unsigned i = n; i-- > 0 && !found;) {  // the top of the stack first
        XWindowAttributes at{};
        if (!XGetWindowAttributes(m_dpy, kids[i], &at) || at.map_state != IsViewable || !at.override_redirect) continue;
        const Box b = Place(kids[i]);
        if (x >= b.x && x < b.x + b.w && b.y > y && b.y < y + 40) {
          *out = b;
          found = true;
        }
      }
      if (kids) XFree(kids);
    }
    return found;
  }
  ::Window Focus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    return focus;
  }
  // The pixels of the frame's top rows: its caption, menu bar and tool bar.
  std::vector<unsigned long> TopBand(int rows = 64) {
    const Box f = Place(m_frame);
    std::vector<unsigned long> pixels;
    XImage* image =
        XGetImage(m_dpy, m_frame, 0, 0, static_cast<unsigned>(f.w), static_cast<unsigned>(rows), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < f.w; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  // Where the title of a dropped menu is: its pressed look begins at the
  // first row of the band that changed (the menu itself hangs below it, the
  // menu keys' underlines lie lower), as wide as the title.
  static bool TitleAt(const std::vector<unsigned long>& before, const std::vector<unsigned long>& dropped, int width,
                      int* x, int* y) {
    if (width <= 0 || before.size() != dropped.size()) return false;
    const int rows = static_cast<int>(before.size() / static_cast<size_t>(width));
    for (int py = 0; py < rows; ++py) {
      int left = -1, right = -1;
      for (int px = 0; px < width; ++px) {
        const size_t i = static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px);
        if (before[i] == dropped[i]) continue;
        if (left < 0) left = px;
        right = px;
      }
      if (right - left < 8) continue;  // not a title's width
      *x = (left + right) / 2;
      *y = py + 5;
      return true;
    }
    return false;
  }

  std::string m_log;
};

TEST_F(DesktopOnX, AnInterruptEndsTheDemoAndTakesItsFolderAlong) {
  StartDemo();
  const std::string folder = m_log.substr(0, m_log.rfind('/'));
  ASSERT_TRUE(std::filesystem::exists(folder));
  // Ctrl+C: the demo closes as by its close box, the modem ends with it.
  ASSERT_EQ(kill(m_demo->Pid(), SIGINT), 0);
  EXPECT_EQ(m_demo->Wait(), 0);
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(folder); }, 20000)) << folder << " is left behind";
}

TEST_F(DesktopOnX, WindowsOpenInTheirPlaceGiveTheKeyboardBackAndDrawTheirMenuTitlesUp) {
  StartDemo();
  // Without a place of its own (a first start), the frame opens centred on
  // the screen, which is all work area here.
  const Box frame = Place(m_frame);
  EXPECT_NEAR(frame.CentreX(), 640, 2);
  EXPECT_NEAR(frame.CentreY(), 512, 2);

  // A menu dropped and closed again, from the keyboard and with the mouse:
  // the caption and the menu bar look as before.
  nv::test::XPointerTo(m_dpy, frame.CentreX(), frame.y + frame.h - 60);
  const std::vector<unsigned long> top = TopBand();
  Key(XK_o, XK_Alt_L);
  int titleX = 0, titleY = 0;
  ASSERT_TRUE(TitleAt(top, TopBand(), frame.w, &titleX, &titleY)) << "Alt+O showed nothing on the menu bar";
  // Down to the bottom of the titles (the first row that changed is their
  // top). The caption lies above that row: it goes dark whenever a window of
  // another program has the keyboard, the titles below it do not.
  const int rows = titleY + 12;
  ASSERT_LE(rows, 64);
  const std::vector<unsigned long> before(top.begin(), top.begin() + static_cast<long>(rows) * frame.w);
  const long titlesTop = static_cast<long>(titleY - 5) * frame.w;
  auto captionOf = [&](const std::vector<unsigned long>& band) {
    return std::vector<unsigned long>(band.begin(), band.begin() + std::min<long>(titlesTop, std::ssize(band)));
  };
  auto titlesOf = [&](const std::vector<unsigned long>& band) {
    return std::vector<unsigned long>(band.begin() + std::min<long>(titlesTop, std::ssize(band)), band.end());
  };
  Key(XK_Escape);
  Key(XK_Escape);
  EXPECT_TRUE(TopBand(rows) == before) << "a title stays drawn after its menu closed from the keyboard";
  nv::test::XClick(m_dpy, frame.x + titleX, frame.y + titleY);
  EXPECT_FALSE(TopBand(rows) == before) << "a click on the title showed nothing";
  nv::test::XClick(m_dpy, frame.CentreX(), frame.y + frame.h - 60);
  nv::test::XPointerTo(m_dpy, frame.CentreX(), frame.y + frame.h - 60);
  EXPECT_TRUE(TopBand(rows) == before) << "a title stays drawn after its menu closed with the mouse";

  // Options > Port Setup, chosen with the mouse: the serial server's
  // dialog, a window of another process, opens centred on the frame. Escape
  // closes it and the frame has the keyboard again: Alt+H drops Help, whose
  // About box opens centred too.
  nv::test::XClick(m_dpy, frame.x + titleX, frame.y + titleY);
  Box menu;
  ASSERT_TRUE(PopupBelow(frame.x + titleX, frame.y + titleY, &menu)) << "no menu under the title";
  // The frame's thread waits in the call that shows the dialog: nobody asks it.
  nv::test::XInputTarget() = 0;
  nv::test::XClick(m_dpy, menu.x + menu.w / 2, menu.y + 10);
  ::Window settings = 0;
  ASSERT_TRUE(WaitFor([&] {
    return (settings = nv::test::XTopLevelNamed(m_dpy, "Dravel - Serial Port Settings", true)) != 0;
  }));
  const Box dialog = Place(settings);
  EXPECT_NEAR(dialog.CentreX(), frame.CentreX(), 2);
  EXPECT_NEAR(dialog.CentreY(), frame.CentreY(), 2);
  ASSERT_TRUE(WaitFor([&] { return Focus() == settings; })) << "the dialog never took the keyboard";
  // The frame waits for the server meanwhile; the menu it came from is
  // drawn closed all the same, and the caption dark, as the dialog has the
  // keyboard.
  EXPECT_TRUE(WaitFor([&] { return titlesOf(TopBand(rows)) == titlesOf(before); }))
      << "the menu title stays drawn pressed while the server's dialog shows";
  EXPECT_TRUE(WaitFor([&] { return captionOf(TopBand(rows)) != captionOf(before); }))
      << "the frame's caption stays lit while the server's dialog has the keyboard";
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, settings));
  nv::test::XInputTarget() = settings;
  nv::test::XKey(m_dpy, XK_Escape);
  nv::test::XInputTarget() = m_frame;
  ASSERT_TRUE(WaitFor([&] { return nv::test::XTopLevelNamed(m_dpy, "Dravel - Serial Port Settings", true) == 0; }));
  EXPECT_TRUE(WaitFor([&] { return Focus() == m_frame; })) << "the frame did not get the keyboard back";
  Key(XK_h, XK_Alt_L);
  Key(XK_Return);
  ::Window about = 0;
  ASSERT_TRUE(WaitFor([&] { return (about = nv::test::XTopLevelNamed(m_dpy, "About", true)) != 0; }))
      << "Alt+H did not reach the frame";
  const Box box = Place(about);
  EXPECT_NEAR(box.CentreX(), frame.CentreX(), 2);
  EXPECT_NEAR(box.CentreY(), frame.CentreY(), 2);
  Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return nv::test::XTopLevelNamed(m_dpy, "About", true) == 0; }));
  EXPECT_TRUE(WaitFor([&] { return Focus() == m_frame; }));
  EXPECT_TRUE(WaitFor([&] { return TopBand(rows) == before; }))
      << "the caption or the menu bar looks otherwise after the dialogs";

  // A second Zerovid opens one step down and right of the first.
  nv::test::ChildProcess second(ZEROVID_PROGRAM, {"COM40"});
  std::vector<::Window> frames;
  ASSERT_TRUE(WaitFor([&] { return (frames = Shown(kFrameTitle)).size() == 2; }));
  const ::Window other = frames[0] == m_frame ? frames[1] : frames[0];
  const Box next = Place(other);
  EXPECT_GT(next.x - frame.x, 0);
  EXPECT_LT(next.x - frame.x, 100);
  EXPECT_EQ(next.x - frame.x, next.y - frame.y);
  EXPECT_EQ(next.w, frame.w);
  EXPECT_EQ(next.h, frame.h);
  kill(second.Pid(), SIGTERM);
  second.Wait();
}

TEST_F(DesktopOnX, TheCaptionGoesDarkWhileAnotherProgramHasTheKeyboard) {
  StartDemo();
  ASSERT_TRUE(WaitFor([&] { return Focus() == m_frame; })) << "the frame never took the keyboard";
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  const Box frame = Place(m_frame);
  // A point of the caption between the title and the buttons, as the
  // screen shows it.
  const int rows = 12;
  auto caption = [&] {
    const std::vector<unsigned long> band = TopBand(rows);
    const size_t at = static_cast<size_t>(rows - 2) * static_cast<size_t>(frame.w) + static_cast<size_t>(frame.w / 2);
    return at < band.size() ? band[at] : 0ul;
  };
  const unsigned long lit = caption();

  // Another program's window (this test's own) takes the keyboard. The frame
  // hears of it only from the display: nothing is posted to it, its thread
  // repaints the caption and goes back to sleep.
  ::Window other = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 10, 10, 120, 80, 0, 0, 0xFFFFFF);
  XStoreName(m_dpy, other, "another program");
  XMapRaised(m_dpy, other);
  XSync(m_dpy, False);
  ASSERT_TRUE(WaitFor([&] {
    XWindowAttributes at{};
    return XGetWindowAttributes(m_dpy, other, &at) && at.map_state == IsViewable;
  }));
  XSetInputFocus(m_dpy, other, RevertToParent, CurrentTime);
  XSync(m_dpy, False);
  EXPECT_TRUE(WaitFor([&] { return caption() != lit; }, 20000))
      << "the caption still looks active while another program has the keyboard: " << std::hex << lit;

  // The keyboard back: the caption lights up again.
  XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
  XSync(m_dpy, False);
  EXPECT_TRUE(WaitFor([&] { return caption() == lit; }, 20000)) << "the caption stays dark: " << std::hex << caption();
  // Once more, now that it went both ways.
  XSetInputFocus(m_dpy, other, RevertToParent, CurrentTime);
  XSync(m_dpy, False);
  EXPECT_TRUE(WaitFor([&] { return caption() != lit; }, 20000)) << "the caption went dark only once";
  XDestroyWindow(m_dpy, other);
  XSync(m_dpy, False);
}

TEST_F(DesktopOnX, TextGoesBetweenAnEditAndTheDesktopsClipboard) {
  StartDemo();
  // Functions > Send Message: its edit has the keyboard.
  Key(XK_u, XK_Alt_L);
  Key(XK_Return);
  ::Window dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = nv::test::XTopLevelNamed(m_dpy, "Transfer Messages", true)) != 0; }));
  ASSERT_TRUE(WaitFor([&] { return Focus() == dialog; }));

  // Copied in the edit, pasted by a desktop program.
  const std::string eui = "EUI 00-80-E1-FF";
  Type(eui);
  Key(XK_Home, XK_Shift_L);
  Key(XK_c, XK_Control_L);
  // The clipboard is served apart from the keys: read once they are handled.
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, dialog));
  std::string pasted;
  EXPECT_TRUE(nv::test::XClipboardRead(m_dpy, "UTF8_STRING", &pasted));
  EXPECT_EQ(pasted, eui);

  // Copied by a desktop program, pasted over the edit's text and sent.
  const std::string text = "pasted from the desktop";
  nv::test::XClipboardOwner desktop(m_server.Display(), text);
  ASSERT_TRUE(desktop.Owns());
  Key(XK_End);
  Key(XK_Home, XK_Shift_L);
  Key(XK_v, XK_Control_L);
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return ReadText(m_log).find(Hex(text)) != std::string::npos; }))
      << "the pasted text never went on the air";
  EXPECT_GE(desktop.Served(), 1);
  Key(XK_Escape);
}

}  // namespace
