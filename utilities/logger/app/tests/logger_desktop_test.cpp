// The Logger program on a desktop: a private X server with a window manager,
// driven with the real keyboard as a person drives it. The test sees the
// program from outside: the rows it copies to the display's clipboard, its
// window as the server shows it, its message boxes, the files it writes and
// the settings it leaves in the registry.
//
// - Ctrl+2, Ctrl+Tab and a peer's commands switch the view scheme, and the
//   rows follow at once.
// - Holding Ctrl and Shift shows the raw values of an add-in's value names.
// - The Save And Clear dialog's settings are there at the next start.
// - A failed automatic save says so once, and the events stay.
// - Started on a damaged log, it says why, goes on with an empty log, and
//   keeps an event logged while its message was up.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestAddIn.h"
#include "logger/LoggerNetworkControl.h"
#include "logger/RegistryKey.h"
#include "logger_client.h"
#include "logger_program_test_support.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <win/xclipboardtest.h>
#include <win/xinputtest.h>
#include <win/xwindowtest.h>

NV_TEST_SANDBOX();

namespace {

constexpr const char* kFrameTitle = "Logger 4.0 - Untitled";
constexpr const char* kBoxTitle = "Logger";
constexpr const char* kLoggerKey = "Software\\Norvale\\Logger";

class LoggerOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    lognet::UseTestNetwork();
    if (!m_server.Ok()) GTEST_SKIP() << m_server.Why();
    // This program asks the Logger across processes and shows nothing itself.
    unsetenv("DISPLAY");
    setenv("NORVALE_DISPLAY", "headless", 1);
    m_dpy = XOpenDisplay(m_server.Display().c_str());
    ASSERT_NE(m_dpy, nullptr);
    // The program's windows come and go while this looks at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    if (!XTestQueryExtension(m_dpy, &event, &error, &major, &minor)) GTEST_SKIP() << "the X server has no XTEST";
    // A window manager, as on a person's desktop: it frames, places, focuses
    // and closes the windows.
    const std::string wm = nv::test::PrivateXServer::FindProgram("openbox");
    if (wm.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    m_wm = std::make_unique<nv::test::ChildProcess>(wm.c_str(), std::vector<std::string>{"--sm-disable"},
                                                    std::vector<std::string>{"DISPLAY=" + m_server.Display()});
    ASSERT_TRUE(nv::test::XWaitForWindowManager(m_dpy)) << "the window manager did not start";
    RegDeleteTree(HKEY_CURRENT_USER, kLoggerKey);
  }
  void TearDown() override {
    nv::test::XInputTarget() = 0;
    // A test that stopped half way still lets the program go.
    if (m_logger && m_frame) {
      nv::test::XAskToClose(m_dpy, m_frame);
      WaitFor([&] { return Shown(kFrameTitle) == 0; }, 10);
    }
    m_logger.reset();
    m_wm.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
  }

  // The Logger started (on a file when one is given) with drive L: in this
  // test's folder; its frame shown, and every input from now on handled
  // before the next is given.
  void Start(const std::vector<std::string>& args = {}) {
    m_logger = std::make_unique<nv::test::ChildProcess>(
        LOGGER_PROGRAM, args,
        std::vector<std::string>{"DISPLAY=" + m_server.Display(), "NORVALE_DISPLAY=x11",
                                 "NORVALE_DRIVE_L=" + m_tmp.path().string()});
    ASSERT_TRUE(WaitFor([&] { return (m_frame = Shown(kFrameTitle)) != 0; })) << "the frame never showed";
    nv::test::XInputTarget() = m_frame;
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
    m_port = 0;
    ASSERT_TRUE(WaitFor([&] { return (m_port = LoggerRegisterPort("Desktop test")) != 0; }));
  }
  // Closed as the window manager's close button closes it; the program ends.
  void Close() {
    nv::test::XInputTarget() = 0;
    nv::test::XAskToClose(m_dpy, m_frame);
    EXPECT_EQ(m_logger->Wait(), 0);
    m_logger.reset();
    m_frame = 0;
  }

  ::Window Shown(const char* title) { return nv::test::XTopLevelNamed(m_dpy, title, true); }
  // How many windows titled so the server shows (in the window manager's frames).
  size_t CountShown(const char* title) {
    size_t count = 0;
    ::Window root = DefaultRootWindow(m_dpy), parent, *frames = nullptr;
    unsigned n = 0;
    if (!XQueryTree(m_dpy, root, &root, &parent, &frames, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(m_dpy, frames[i], &a) || a.map_state != IsViewable) continue;
      ::Window r, p, *kids = nullptr;
      unsigned k = 0;
      if (!XQueryTree(m_dpy, frames[i], &r, &p, &kids, &k)) continue;
      for (unsigned j = 0; j < k; ++j) {
        char* name = nullptr;
        if (XFetchName(m_dpy, kids[j], &name) && name && std::string(name) == title) ++count;
        if (name) XFree(name);
      }
      if (kids) XFree(kids);
    }
    if (frames) XFree(frames);
    return count;
  }

  // The keyboard to the frame, as a click on it gives it: a box or dialog that
  // closed leaves the focus to the window manager, which gives it back in its
  // own time.
  void FocusFrame() {
    XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
    WaitFor([&] {
      ::Window focus = 0;
      int revert = 0;
      XGetInputFocus(m_dpy, &focus, &revert);
      return focus == m_frame;
    }, 10);
    nv::test::XInputHandled(m_dpy, m_frame);
  }

  void Key(KeySym sym, KeySym modifier = 0) { nv::test::XKey(m_dpy, sym, modifier); }
  void Type(const std::string& text) {
    for (char c : text) {
      if (c == ':') {
        Key(XK_semicolon, XK_Shift_L);
      } else if (c == '\\') {
        Key(XK_backslash);
      } else if (c >= 'A' && c <= 'Z') {
        Key(XStringToKeysym(std::string(1, static_cast<char>(c - 'A' + 'a')).c_str()), XK_Shift_L);
      } else {
        Key(XStringToKeysym(std::string(1, c).c_str()));
      }
    }
  }

  // The rows the list shows, as Edit > Copy puts them on the clipboard: every
  // row selected (Home, Shift+End), Ctrl+C, and the clipboard read as a
  // program of the desktop pastes it, once the Logger says it has handled
  // the keys (the clipboard is served apart from the keys: read before the
  // copy, it gives what was copied last). One line a row.
  std::string CopiedRows() {
    FocusFrame();
    Key(XK_Home);
    Key(XK_End, XK_Shift_L);
    Key(XK_c, XK_Control_L);
    if (!nv::test::XInputHandled(m_dpy, m_frame)) return "<the keys were never handled>";
    std::string text;
    if (!nv::test::XClipboardRead(m_dpy, "UTF8_STRING", &text)) return "<nothing copied>";
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }

  // The Save And Clear dialog, as the Edit menu opens it (Alt+E, U).
  void OpenSaveAndClear() {
    Key(XK_e, XK_Alt_L);
    Key(XK_u);
    ASSERT_TRUE(WaitFor([&] { return Shown("Save And Clear") != 0; })) << "the dialog never showed";
  }

  // The frame as the server shows it once the program says it handled every
  // input given so far and drew what that changed.
  std::vector<uint32_t> FrameImage() {
    if (!nv::test::XInputHandled(m_dpy, m_frame)) return {};
    return WindowPixels(m_frame);
  }
  std::vector<uint32_t> WindowPixels(::Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_dpy, w, &a)) return {};
    XImage* image = XGetImage(m_dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  bool Send(BYTE level, const std::string& text) {
    return LoggerSendEvent(m_port, level, text.c_str(), "desktop.c", 1) != FALSE;
  }

  nv::test::PrivateXServer m_server{1280, 1024};
  Display* m_dpy = nullptr;
  std::unique_ptr<nv::test::ChildProcess> m_wm;
  std::unique_ptr<nv::test::ChildProcess> m_logger;
  ::Window m_frame = 0;
  WORD m_port = 0;
  TempFolder m_tmp;
};

// Two saved view schemes, "Everything" and "Level Two" (level 2 only): Ctrl+2
// shows the second one's rows at once, Ctrl+Tab the first one's again, and a
// peer's SelectView and SetCriterion do the same. Nobody presses F5.
TEST_F(LoggerOnDesktop, SwitchingTheViewSchemeShowsItsRowsAtOnce) {
  const std::string names = std::string(kLoggerKey) + "\\ViewNames";
  SetValue(names.c_str(), "Count", DWORD{2});
  SetValue(names.c_str(), "Name0", "Everything");
  SetValue(names.c_str(), "Name1", "Level Two");
  SetValue((std::string(kLoggerKey) + "\\Criteria\\Level Two").c_str(), "Lvl View Filter", "2");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Send(1, "one"));
  ASSERT_TRUE(Send(2, "two"));
  ASSERT_TRUE(Send(1, "three"));
  const std::string all = "one\ntwo\nthree\n";
  ASSERT_TRUE(WaitFor([&] { return CopiedRows() == all; })) << CopiedRows();

  Key(XK_2, XK_Control_L);
  EXPECT_EQ(CopiedRows(), "two\n");
  Key(XK_Tab, XK_Control_L);
  EXPECT_EQ(CopiedRows(), all);

  CLoggerNetworkControl peer;
  ASSERT_TRUE(peer.OpenControl("Logger", 1));
  ASSERT_TRUE(peer.SendSelectView("level two", "ALPHA:1"));
  EXPECT_TRUE(WaitFor([&] { return CopiedRows() == "two\n"; })) << CopiedRows();
  ASSERT_TRUE(peer.SendSetCriterion(0, 0, "", "1", "", "ALPHA:1"));
  EXPECT_TRUE(WaitFor([&] { return CopiedRows() == "one\nthree\n"; })) << CopiedRows();
  peer.Close();
  Close();
}

// An add-in names the values of its trace events; while Ctrl and Shift are
// held the rows on the screen show the raw values instead, and when they are
// let go, the names again.
TEST_F(LoggerOnDesktop, HoldingCtrlAndShiftShowsTheRawValues) {
  HMODULE module = LoadLibrary(LOGGER_TESTADDIN);
  auto reg = reinterpret_cast<HRESULT (*)()>(module ? reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer"))
                                                    : nullptr);
  ASSERT_TRUE(reg && SUCCEEDED(reg()));
  CRegistryKey(HKEY_CURRENT_USER, "Norvale", "Logger", "AddIns").SetString(LOGGER_TEST_PROGID_INPROC, "DisplayName", "Test");
  CRegistryKey profile(HKEY_CURRENT_USER, "Norvale", "Logger");
  const std::string section = std::string("AddIns\\") + LOGGER_TEST_PROGID_INPROC;
  profile.SetInt(section.c_str(), "NumOfPorts", 1);
  const BYTE active[] = {1};
  profile.SetBinary(section.c_str(), "PortsActive", active, sizeof active);
  SetValue(LOGGER_TEST_CONTROL_KEY, "OnStart", "names");

  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor([&] { return CopiedRows() == LOGGER_TEST_NAMED_TEXT "\n"; })) << CopiedRows();
  const std::vector<uint32_t> named = FrameImage();
  nv::test::XKeyState(m_dpy, XK_Control_L, true);
  nv::test::XKeyState(m_dpy, XK_Shift_L, true);
  const std::vector<uint32_t> raw = FrameImage();
  nv::test::XKeyState(m_dpy, XK_Shift_L, false);
  nv::test::XKeyState(m_dpy, XK_Control_L, false);
  const std::vector<uint32_t> again = FrameImage();
  ASSERT_FALSE(named.empty());
  EXPECT_NE(raw, named) << "the rows look the same with Ctrl and Shift held";
  EXPECT_EQ(again, named) << "the names did not come back";
  EXPECT_EQ(CopiedRows(), LOGGER_TEST_NAMED_TEXT "\n");
  Close();
  SHDeleteKey(HKEY_CURRENT_USER, "Software\\NorvaleTest");
}

// The count, folder and prefix set in the Save And Clear dialog are the ones
// of the next start: switched on there, save-and-clear writes the first file
// of the series with them.
TEST_F(LoggerOnDesktop, TheSaveAndClearDialogsSettingsOutliveARestart) {
  std::filesystem::create_directory(m_tmp.path() / "series");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenSaveAndClear());
  Key(XK_space);  // Activate: the fields take input
  Key(XK_Tab);
  Key(XK_a, XK_Control_L);
  Type("3");
  Key(XK_Tab);
  Type("L:\\series");
  Key(XK_Tab);
  Key(XK_Tab);
  Key(XK_a, XK_Control_L);
  Type("Run");
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Shown("Save And Clear") == 0; }));
  Close();
  const std::string general = std::string(kLoggerKey) + "\\General";
  EXPECT_EQ(ReadValue(general.c_str(), "SaveAndClear_LogsCount"), "3");
  EXPECT_EQ(ReadValue(general.c_str(), "SaveAndClear_FolderPath"), "L:\\series");
  EXPECT_EQ(ReadValue(general.c_str(), "SaveAndClear_FilenamePrefix"), "Run");

  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenSaveAndClear());
  Key(XK_space);
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Shown("Save And Clear") == 0; }));
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(Send(2, "event " + std::to_string(i)));
  const std::string first = (m_tmp.path() / "series" / "Run Session 01 - #0001.lgr").string();
  EXPECT_TRUE(WaitFor([&] { return EventsIn(first) == 3; })) << EventsIn(first);
  Close();
}

// Save-and-clear into a folder that is not there: the first failed save says
// so in a message box; the automatic saves stop there, so more events bring
// no second box, and every event stays in the log.
TEST_F(LoggerOnDesktop, AFailedAutomaticSaveSaysSoOnceAndKeepsTheEvents) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenSaveAndClear());
  Key(XK_space);
  Key(XK_Tab);
  Key(XK_a, XK_Control_L);
  Type("2");
  Key(XK_Tab);
  Type("L:\\missing");
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Shown("Save And Clear") == 0; }));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Send(2, "before " + std::to_string(i)));
  ASSERT_TRUE(WaitFor([&] { return CountShown(kBoxTitle) == 1; })) << "no message came";
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return CountShown(kBoxTitle) == 0; }));
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(Send(2, "after " + std::to_string(i)));
  // The peer's save comes behind every automatic save those events asked for.
  CLoggerNetworkControl peer;
  ASSERT_TRUE(peer.OpenControl("Logger", 1));
  ASSERT_TRUE(peer.SendSaveLog("L:\\all.lgr", "ALPHA:1"));
  EXPECT_TRUE(WaitFor([&] { return EventsIn(m_tmp / "all.lgr") == 8; })) << EventsIn(m_tmp / "all.lgr");
  EXPECT_EQ(CountShown(kBoxTitle), 0u);
  peer.Close();
  Close();
}

// Started on a log cut short or on a file that is no log (as the desktop opens
// a file), the Logger names the file and what is wrong with it over its
// window, takes events meanwhile, and goes on with an empty log that holds
// them.
TEST_F(LoggerOnDesktop, StartedOnADamagedLogItSaysWhyAndKeepsWhatItTakesMeanwhile) {
  // A sound log of three events, cut short.
  std::vector<BYTE> sound;
  {
    LgrFixture f;
    for (int i = 0; i < 3; ++i) f.Add(2, "saved " + std::to_string(i), "saved.c", 3);
    ASSERT_EQ(f.doc.Save(m_tmp / "sound.lgr"), 3);
    sound = ReadAll(m_tmp / "sound.lgr");
  }
  std::vector<BYTE> garbage(1024);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<BYTE>(i);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {{"cut.lgr", std::vector<BYTE>(sound.begin(), sound.begin() + static_cast<long>(sound.size() * 2 / 3))},
               {"garbage.lgr", garbage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(m_tmp / c.name, c.bytes);
    ASSERT_NO_FATAL_FAILURE(Start({m_tmp / c.name}));
    ASSERT_TRUE(WaitFor([&] { return CountShown(kBoxTitle) == 1; })) << "no message came";
    ASSERT_TRUE(Send(2, "logged while the message is up"));
    Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return CountShown(kBoxTitle) == 0; }));
    EXPECT_EQ(CopiedRows(), "logged while the message is up\n");
    CLoggerNetworkControl peer;
    ASSERT_TRUE(peer.OpenControl("Logger", 1));
    const std::string kept = m_tmp / (std::string("kept-") + c.name);
    ASSERT_TRUE(peer.SendSaveLog(("L:\\kept-" + std::string(c.name)).c_str(), "ALPHA:1"));
    EXPECT_TRUE(WaitFor([&] { return EventsIn(kept) == 1; })) << EventsIn(kept);
    peer.Close();
    Close();
  }
}

}  // namespace
