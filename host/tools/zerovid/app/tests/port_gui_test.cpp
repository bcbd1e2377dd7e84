// Zerovid run as a person runs it, on a private X server under a window
// manager, with the real mouse and keys: the modem's adapter pulled while
// Zerovid runs and plugged in again, the port selector moved to another
// toolbar, a document kept in the recent files across a restart, the demo's
// firmware found by Flash Firmware's browse button, and a device that
// floods Zerovid with one error reply. Each fake modem serves a pseudo-
// terminal that a link names, as an adapter's device name stays the same
// when the adapter comes back. What Zerovid shows is its own answer (the
// frame's program-state message); every input is handled before the next.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/PortSelector.h"
#include "app/ProgramState.h"
#include "app/ShellUtils.h"
#include "model/PortConnection.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "program_x_test_support.h"

NV_TEST_SANDBOX();

namespace {

using program_test::ReadText;
using program_test::WaitFor;

// The caption of Zerovid's message boxes.
constexpr char kBoxCaption[] = "Zerovid";

class ZerovidOnDesktop : public program_test::ProgramOnX {
 protected:
  void SetUp() override {
    ProgramOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This program asks Zerovid across processes and shows nothing: it
    // keeps off the display. Zerovid and the window manager are told it.
    unsetenv("DISPLAY");
    unsetenv("NORVALE_DISPLAY");
    const std::string wm = nv::test::PrivateXServer::FindProgram("openbox");
    if (wm.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    // The desktop's settings, less the window manager's own use of Alt with
    // the mouse (it would move the window where Zerovid's toolbars take an
    // Alt-drag), as a person who rearranges toolbars sets a desktop up.
    std::vector<std::string> args{"--sm-disable"};
    const std::string mine = program_test::AltFreeOpenboxConfig(m_tmp.path().string());
    if (!mine.empty()) {
      args.insert(args.end(), {"--config-file", mine});
      m_bAltDragFree = true;
    }
    m_wm = std::make_unique<nv::test::ChildProcess>(wm.c_str(), args,
                                                    std::vector<std::string>{"DISPLAY=" + m_server.Display()});
    const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(WaitFor([&] { return RootHas(check); })) << "the window manager did not start";
    // The servers and modules in the test's registry, as the demo registers
    // them.
    for (const char* module : {SERIAL_SERVER, MANAGER_SERVER, QUIBX_MODULE, CHAIN_MODULE}) {
      nv::test::ChildProcess regsvr(REGSVR, {"/s", module});
      ASSERT_EQ(regsvr.Wait(), 0) << module;
    }
  }
  void TearDown() override {
    ProgramOnX::TearDown();
    m_modems.clear();
    m_wm.reset();
  }

  bool RootHas(Atom name) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), name, 0, 1, False, AnyPropertyType, &type,
                                        &format, &n, &after, &data) == Success &&
                     data != nullptr && n == 1;
    if (data) XFree(data);
    return has;
  }

  // What Zerovid runs with: this test's X server, and the leak check passing
  // over fontconfig's own one-time allocations, as every test does that runs
  // a program of the suite with the sanitizers (the project's list).
  std::vector<std::string> ProgramEnvironment(const std::string& more) const {
    return {"DISPLAY=" + m_server.Display(), "NORVALE_DISPLAY=x11",
            "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0", more};
  }

  // The link that names COMn's device, and the modem's log.
  std::string Link(int port) const { return m_tmp / ("com" + std::to_string(port)); }
  std::string Log(int port, int round = 0) const {
    return m_tmp / ("modem" + std::to_string(port) + "-" + std::to_string(round) + ".log");
  }
  // A fake G3 modem on a new pseudo-terminal, which COMn's link names from
  // now on.
  void PlugIn(int port, int round = 0, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--pty", "--type", "3", "--log", Log(port, round)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto modem = std::make_unique<nv::test::ChildProcess>(FAKEMODEM_PROGRAM, args);
    const std::string line = modem->Line();
    ASSERT_EQ(line.rfind("PTY ", 0), 0u) << line;
    ::unlink(Link(port).c_str());
    ASSERT_EQ(::symlink(line.substr(4).c_str(), Link(port).c_str()), 0);
    m_modems[port] = std::move(modem);
  }
  // The modem ends and its device name goes, as when an adapter is pulled.
  void Unplug(int port) {
    m_modems.erase(port);
    ::unlink(Link(port).c_str());
  }
  // The port map of every port plugged in once.
  std::string PortMap(std::initializer_list<int> ports) const {
    std::string map;
    for (int port : ports) map += (map.empty() ? "" : ";") + ("COM" + std::to_string(port) + "=" + Link(port));
    return map;
  }

  // Zerovid started on COMn with the port map; shown, and started up when
  // the modem there (its log of that round) says so.
  // With a box of Zerovid's up at once (a device that floods it with an
  // error), the frame is not asked whether it handled its input.
  void Start(int port, const std::string& portMap, int round = 0, bool frameAnswers = true) {
    m_portMap = portMap;
    m_demo = std::make_unique<nv::test::ChildProcess>(
        ZEROVID_PROGRAM, std::vector<std::string>{"COM" + std::to_string(port)}, ProgramEnvironment("NORVALE_COMPORTS=" + portMap));
    ASSERT_TRUE(WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, program_test::kFrameTitle, true)) != 0; }));
    // Started: the last thing the program asks the modem as it starts.
    ASSERT_TRUE(WaitFor([&] { return ReadText(Log(port, round)).find("REQUEST 85") != std::string::npos; }));
    if (!frameAnswers) return;
    nv::test::XInputTarget() = m_frame;
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  }
  // Closed as the window manager's close button closes it; the program ends.
  void Close() {
    nv::test::XInputTarget() = 0;
    nv::test::XAskToClose(m_dpy, m_frame);
    EXPECT_EQ(m_demo->Wait(), 0);
    m_demo.reset();
    m_frame = 0;
  }

  LRESULT Ask(ProgramField field) {
    static const UINT message = ::RegisterWindowMessage(kProgramStateMessage);
    HWND main = MainWindow();
    return main != nullptr ? ::SendMessage(main, message, static_cast<WPARAM>(field), 0) : -1;
  }
  std::string AskText(ProgramField field) {
    const ATOM atom = static_cast<ATOM>(Ask(field));
    if (atom == 0) return {};
    char text[256] = {};
    ::GlobalGetAtomName(atom, text, sizeof text);
    ::GlobalDeleteAtom(atom);
    return text;
  }
  PortState State() { return static_cast<PortState>(Ask(ProgramField::kPortState)); }

  // Zerovid's message box, shown; 0 while there is none.
  ::Window Box() { return nv::test::XTopLevelNamed(m_dpy, kBoxCaption, true); }
  // Return on the box that is up: it closes, and the frame has its input
  // checked again.
  void AnswerBox() {
    const ::Window box = Box();
    ASSERT_NE(box, 0u);
    nv::test::XInputTarget() = 0;
    XSetInputFocus(m_dpy, box, RevertToParent, CurrentTime);
    ASSERT_TRUE(nv::test::XInputHandled(m_dpy, box));
    Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return Box() != box; }));
    nv::test::XInputTarget() = m_frame;
    nv::test::XInputHandled(m_dpy, m_frame);
  }

  // Picks the port in the first port selector, wherever it stands: a click
  // drops its list down, the keys go to the port's item (the list holds
  // "<Port Not Connected>" and then the ports that exist, as this test's
  // port map makes them), and Return takes it, the same item as before too.
  void Pick(int port) {
    const std::vector<std::pair<std::string, int>> items = MakePortItems([this](int n) {
      const std::string name = "COM" + std::to_string(n) + "=";
      return m_portMap.find(name) != std::string::npos || ProbeComPort(n);
    });
    int index = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].second == port) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << "COM" << port << " is not in the list";
    const long l = Ask(ProgramField::kPortComboLeft), t = Ask(ProgramField::kPortComboTop);
    const long r = Ask(ProgramField::kPortComboRight), b = Ask(ProgramField::kPortComboBottom);
    ASSERT_LT(l, r) << "no port selector";
    XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
    nv::test::XClick(m_dpy, static_cast<int>((l + r) / 2), static_cast<int>((t + b) / 2));
    Key(XK_Home);
    for (int i = 0; i < index; ++i) Key(XK_Down);
    Key(XK_Return);
  }

  // The keyboard to the frame again, Escape for a menu bar left on a title,
  // then Alt alone puts the menu bar on its first title; Right moves to the
  // title numbered `title` and Return drops its menu down.
  void Menu(int title) {
    XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
    nv::test::XInputHandled(m_dpy, m_frame);
    Key(XK_Escape);
    Key(XK_Alt_L);
    for (int i = 0; i < title; ++i) Key(XK_Right);
    Key(XK_Return);
  }
  // Waits for the dialog with this caption to show and gives it the keyboard.
  ::Window Dialog(const char* caption) {
    ::Window dialog = 0;
    if (!WaitFor([&] { return (dialog = nv::test::XTopLevelNamed(m_dpy, caption, true)) != 0; })) {
      ADD_FAILURE() << "\"" << caption << "\" never showed";
      return 0;
    }
    XSetInputFocus(m_dpy, dialog, RevertToParent, CurrentTime);
    nv::test::XInputHandled(m_dpy, dialog);
    return dialog;
  }

  // The screen for a look, in the build tree's review folder.
  void Shot(const std::string& what) {
    ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
    const std::string path = std::string(ZEROVID_REVIEW_DIR) + "/port-" + what + ".png";
    program_test::SaveScreenPng(m_dpy, path);
  }

  std::unique_ptr<nv::test::ChildProcess> m_wm;
  std::map<int, std::unique_ptr<nv::test::ChildProcess>> m_modems;
  std::string m_portMap;
  nv::test::TempDir m_tmp;
  bool m_bAltDragFree = false;
};

// The modem's adapter is pulled while Zerovid runs: within seconds Zerovid
// shows the port as lost, by name and with the reason, in a box and in the
// status bar. Picked while the adapter is out, the port says it cannot be
// opened and why. With the adapter back on the same port, picking the port
// connects it again and the modem there is asked what it is.
TEST_F(ZerovidOnDesktop, APulledAdapterShowsAsALostPortThatConnectsAgainWhenPicked) {
  PlugIn(31);
  Start(31, PortMap({31}));
  ASSERT_TRUE(WaitFor([&] { return State() == PortState::Connected; }));
  EXPECT_EQ(Box(), 0u);

  Unplug(31);
  ASSERT_TRUE(WaitFor([&] { return Box() != 0; }, 20000)) << "no box within 20 s of the adapter going";
  EXPECT_EQ(State(), PortState::Lost);
  EXPECT_EQ(Ask(ProgramField::kConnected), 0);
  EXPECT_EQ(Ask(ProgramField::kPort), 31);
  EXPECT_EQ(AskText(ProgramField::kStatusText),
            "COM31 is lost: its device is gone. Pick it again once the device is back.");
  Shot("lost");
  AnswerBox();

  Pick(31);
  ASSERT_TRUE(WaitFor([&] { return Box() != 0; })) << "picking a port with nothing there says nothing";
  EXPECT_EQ(State(), PortState::Failed);
  EXPECT_NE(AskText(ProgramField::kStatusText).find("COM31: Port Connection Failed - there is no such port"),
            std::string::npos)
      << AskText(ProgramField::kStatusText);
  AnswerBox();

  PlugIn(31, 1);
  Pick(31);
  // Connected, and the connection's wait for the device over.
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kConnected) == 1 && Ask(ProgramField::kPort) == 31; }))
      << "port " << Ask(ProgramField::kPort);
  EXPECT_TRUE(WaitFor([&] { return ReadText(Log(31, 1)).find("REQUEST 01") != std::string::npos; }));
  EXPECT_TRUE(WaitFor([&] { return State() == PortState::Connected; }));
  EXPECT_EQ(AskText(ProgramField::kStatusText), "Ready");
  EXPECT_EQ(Box(), 0u);
  Shot("connected-again");
  Close();
}

// The port selector moved off the Standard toolbar onto the menu bar with an
// Alt-drag, as a person rearranges toolbars: the port picked there is the
// port connected, and the port saved at exit, never a port 0 read from a
// selector that was looked for on the Standard toolbar only.
TEST_F(ZerovidOnDesktop, ThePortSelectorMovedToTheMenuBarConnectsThePortPicked) {
  if (!m_bAltDragFree) GTEST_SKIP() << "no window manager settings to free Alt-drags from";
  PlugIn(32);
  PlugIn(33);
  Start(32, PortMap({32, 33}));
  ASSERT_EQ(Ask(ProgramField::kPortComboBar), 0xE800) << "the selector starts on the Standard toolbar";
  const long l = Ask(ProgramField::kPortComboLeft), t = Ask(ProgramField::kPortComboTop);
  const long b = Ask(ProgramField::kPortComboBottom);
  const long menuRight = Ask(ProgramField::kMenuBarRight), menuTop = Ask(ProgramField::kMenuBarTop);
  const long menuBottom = Ask(ProgramField::kMenuBarBottom);
  // Alt held, the selector taken by its edge (the list covers the rest),
  // dragged past the menu bar's last title and let go there.
  XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
  nv::test::XKeyState(m_dpy, XK_Alt_L, true);
  nv::test::XPointerTo(m_dpy, static_cast<int>(l), static_cast<int>((t + b) / 2));
  nv::test::XLeftButton(m_dpy, true);
  nv::test::XMoveInSteps(m_dpy, static_cast<int>(l), static_cast<int>((t + b) / 2), static_cast<int>(menuRight - 60),
                         static_cast<int>((menuTop + menuBottom) / 2), 8);
  nv::test::XLeftButton(m_dpy, false);
  nv::test::XKeyState(m_dpy, XK_Alt_L, false);
  Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kPortComboBar) == 0xE806; }))
      << "the selector is on bar " << Ask(ProgramField::kPortComboBar);
  nv::test::XInputHandled(m_dpy, m_frame);
  Shot("selector-on-the-menu-bar");

  Pick(33);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kPort) == 33 && Ask(ProgramField::kConnected) == 1; }))
      << "port " << Ask(ProgramField::kPort);
  EXPECT_TRUE(WaitFor([&] { return ReadText(Log(33)).find("REQUEST 01") != std::string::npos; }));
  Close();
  CWinApp settings("Zerovid");
  settings.SetRegistryKey("Norvale");
  EXPECT_EQ(settings.GetProfileInt("General", "Port", 0), 33u);
}

// A document saved under a name is among the File menu's recent files after
// Zerovid is closed and started again: its item there opens it.
TEST_F(ZerovidOnDesktop, ARecentFileIsStillListedAfterARestart) {
  PlugIn(34);
  Start(34, PortMap({34}));
  const std::string saved = m_tmp / "kept.dlq";
  // File > Save As: the path typed, Return saves.
  Menu(0);
  Key(XK_a);
  ASSERT_NE(Dialog("Save As"), 0u);
  Type(saved);
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(saved); }));
  nv::test::XInputHandled(m_dpy, m_frame);
  ASSERT_TRUE(WaitFor([&] { return AskText(ProgramField::kDocument) == saved; }));
  Close();

  Unplug(34);
  PlugIn(34, 1);
  Start(34, PortMap({34}), 1);
  EXPECT_EQ(AskText(ProgramField::kDocument), "");
  // File > the first recent file.
  Menu(0);
  Shot("recent-files");
  Key(XK_1);
  EXPECT_TRUE(WaitFor([&] { return AskText(ProgramField::kDocument) == saved; }))
      << "the recent file did not open: " << AskText(ProgramField::kDocument);
  Close();
}

// Flash Firmware's browse button, started in the demo's folder, lists the
// firmware file the demo writes (its type is the dialog's "Firmware
// (*.srec)"): the last item of the list is that file, and Return takes it.
TEST_F(ZerovidOnDesktop, FlashFirmwaresBrowseListsTheDemosFirmware) {
  m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{},
                                                     ProgramEnvironment("ZEROVID_DEMO_REGISTERED=1"));
  const std::string where = After("zerovid-demo: the fake modem is on ");
  const size_t logAt = where.find("its log is ");
  ASSERT_NE(logAt, std::string::npos) << where;
  const std::string log = where.substr(logAt + 11);
  const std::string firmware = After("zerovid-demo: firmware to flash: ");
  ASSERT_FALSE(firmware.empty());
  const std::string folder = firmware.substr(0, firmware.rfind('/'));
  ASSERT_TRUE(WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, program_test::kFrameTitle, true)) != 0; }));
  nv::test::XInputTarget() = m_frame;
  ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("REQUEST 85") != std::string::npos; }));
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  // The dialog starts in the demo's folder.
  CWinApp settings("Zerovid");
  settings.SetRegistryKey("Norvale");
  settings.WriteProfileString("General", "FirmwareFlashFile", folder.c_str());

  // Functions > Flash Firmware (second from the end: Up wraps to the last
  // item first); Tab to "...", Space presses it.
  Menu(2);
  Key(XK_Up);
  Key(XK_Up);
  Key(XK_Return);
  ASSERT_NE(Dialog("Firmware Flash"), 0u);
  Key(XK_Tab);
  Key(XK_space);
  const ::Window browse = Dialog("Firmware file to flash");
  ASSERT_NE(browse, 0u);
  // Shift+Tab from the name box to the list (last in the tab order), End
  // to its last item, Return to take it.
  Key(XK_Tab, XK_Shift_L);
  Key(XK_End);
  nv::test::XInputHandled(m_dpy, browse);
  Shot("browse");
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return nv::test::XTopLevelNamed(m_dpy, "Firmware file to flash", true) == 0; }))
      << "the browse dialog took nothing from its list";
  EXPECT_TRUE(WaitFor([&] {
    return std::string(static_cast<LPCSTR>(settings.GetProfileString("General", "FirmwareFlashFile"))) == firmware;
  })) << static_cast<LPCSTR>(settings.GetProfileString("General", "FirmwareFlashFile"));
  if (nv::test::XTopLevelNamed(m_dpy, "Firmware file to flash", true) != 0) Key(XK_Escape);
  Dialog("Firmware Flash");
  Key(XK_Escape);
  Close();
}

// A device floods Zerovid with one error reply (twenty SET_MAC_PIB errors a
// second) from its first request on. The start-up goes on to its end; one
// box stands for the error, and with the box up Zerovid goes on handling
// what the device sends; the status bar counts the repeats. Once the box is
// answered, no other box follows while the flood goes on.
TEST_F(ZerovidOnDesktop, AFloodOfOneErrorReplyIsOneBoxWhileZerovidGoesOn) {
  PlugIn(35, 0, {"--repeat", "0D000600000000000100:50:600"});
  // The start-up goes on to its end whatever the device sends meanwhile.
  Start(35, PortMap({35}), 0, false);
  ASSERT_TRUE(WaitFor([&] { return Box() != 0; }));
  EXPECT_EQ(Ask(ProgramField::kErrorBoxUp), 1);
  const LRESULT handled = Ask(ProgramField::kRepliesHandled);
  const LRESULT repeats = Ask(ProgramField::kErrorRepeats);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kRepliesHandled) >= handled + 20; }))
      << "nothing the device sends is handled while the box is up";
  EXPECT_GT(Ask(ProgramField::kErrorRepeats), repeats);
  EXPECT_NE(AskText(ProgramField::kStatusText).find("Error 0x0001 setting MAC PIB. (came again"), std::string::npos)
      << AskText(ProgramField::kStatusText);
  Shot("flood");
  AnswerBox();
  const LRESULT after = Ask(ProgramField::kErrorRepeats);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kErrorRepeats) >= after + 20; }));
  EXPECT_EQ(Box(), 0u) << "another box followed the one answered";
  EXPECT_EQ(Ask(ProgramField::kErrorBoxUp), 0);
  Close();
}

// With Send Message open (Functions > Send Message), a device answers it
// again and again with a send error: one box stands for it, Zerovid goes on
// handling what the device sends while it is up, and the status bar counts
// the repeats; once answered, no other box follows while the flood goes on.
TEST_F(ZerovidOnDesktop, AFloodOfSendErrorsWithSendMessageOpenIsOneBox) {
  PlugIn(36, 0, {"--repeat", "000008000000000000001000:50:1200"});
  Start(36, PortMap({36}), 0, true);
  // Functions > Send Message: the first item, chosen as the menu drops.
  Menu(2);
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return nv::test::XTopLevelNamed(m_dpy, "Transfer Messages", true) != 0; }));
  ASSERT_TRUE(WaitFor([&] { return Box() != 0; }));
  EXPECT_EQ(Ask(ProgramField::kErrorBoxUp), 1);
  const LRESULT handled = Ask(ProgramField::kRepliesHandled);
  const LRESULT repeats = Ask(ProgramField::kErrorRepeats);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kRepliesHandled) >= handled + 20; }))
      << "nothing the device sends is handled while the box is up";
  EXPECT_GT(Ask(ProgramField::kErrorRepeats), repeats);
  EXPECT_NE(AskText(ProgramField::kStatusText).find("Packet Send returned error 0x10. (came again"), std::string::npos)
      << AskText(ProgramField::kStatusText);
  Shot("send-message-flood");
  AnswerBox();
  const LRESULT after = Ask(ProgramField::kErrorRepeats);
  ASSERT_TRUE(WaitFor([&] { return Ask(ProgramField::kErrorRepeats) >= after + 20; }));
  EXPECT_EQ(Box(), 0u) << "another box followed the one answered";
  EXPECT_EQ(Ask(ProgramField::kErrorBoxUp), 0);
  Close();
}

}  // namespace
