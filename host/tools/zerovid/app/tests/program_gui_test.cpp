// zerovid-demo on a private X server, driven as a user drives it with the
// keyboard: Zerovid connects to the fake modem, the reports keep the charts
// drawing, the View menu hides and shows the MAC PIB pane, Transfer Messages
// sends a message on the air, and Firmware Flash flashes the demo's firmware file
// while its progress bar moves. The screen's image is saved for review. The
// test sees the program from outside: the modem's log and image, the
// screen, and the layout the program leaves in the registry.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/FrameCommands.h"
#include "kitcmdusagecount.h"
#include "kitregistry.h"
#include "kittoolbar.h"
#include "program_run_test_support.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "program_x_test_support.h"

NV_TEST_SANDBOX();

namespace {

using program_test::Hex;
using program_test::kLimitMs;
using program_test::ReadText;
using program_test::WaitFor;

// The data bytes of an S-record file's S1/S2/S3 records, in file order.
std::vector<BYTE> SRecordData(const std::string& path) {
  std::vector<BYTE> data;
  std::istringstream lines(ReadText(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
    const size_t addressChars = 2 * static_cast<size_t>(line[1] - '0' + 1);
    const size_t count = std::stoul(line.substr(2, 2), nullptr, 16);
    const size_t dataBytes = count - addressChars / 2 - 1;
    for (size_t i = 0; i < dataBytes; ++i)
      data.push_back(static_cast<BYTE>(std::stoul(line.substr(4 + addressChars + 2 * i, 2), nullptr, 16)));
  }
  return data;
}

class DemoOnX : public program_test::ProgramOnX {
 protected:
  // The keyboard to the frame again (a dialog that closed took it along),
  // Escape for a menu bar left on a title, then Alt alone puts the menu bar
  // on its first title; Right moves to the title numbered `title` and
  // Return drops its menu down.
  void Menu(int title) {
    XSetInputFocus(m_dpy, m_frame, RevertToParent, CurrentTime);
    nv::test::XInputHandled(m_dpy, m_frame);
    Key(XK_Escape);
    Key(XK_Alt_L);
    for (int i = 0; i < title; ++i) Key(XK_Right);
    Key(XK_Return);
  }
  // Waits for the dialog with this caption to show and gives it the
  // keyboard (the private server has no window manager to do that).
  bool Dialog(const char* caption) {
    ::Window dialog = 0;
    if (!WaitFor([&] { return (dialog = nv::test::XTopLevelNamed(m_dpy, caption, true)) != 0; })) {
      // What shows instead, named and saved, says why the dialog never came.
      ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
      const std::string shot = std::string(ZEROVID_REVIEW_DIR) + "/no-dialog.png";
      ADD_FAILURE() << "\"" << caption << "\" never showed; shown instead: " << ShownTopLevels()
                    << (SaveScreen(shot) ? "; the screen is in " + shot : std::string());
      return false;
    }
    XSetInputFocus(m_dpy, dialog, RevertToParent, CurrentTime);
    return nv::test::XInputHandled(m_dpy, dialog);
  }
  // The titles of the top-level windows the server shows.
  std::string ShownTopLevels() {
    ::Window root = DefaultRootWindow(m_dpy), parent, *kids = nullptr;
    unsigned n = 0;
    std::string names;
    if (XQueryTree(m_dpy, root, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_dpy, kids[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        XFetchName(m_dpy, kids[i], &name);
        names += std::string(names.empty() ? "" : ", ") + "\"" + (name ? name : "") + "\"";
        if (name) XFree(name);
      }
      if (kids) XFree(kids);
    }
    return names.empty() ? "nothing" : names;
  }
  // The screen as 32-bit pixels, rows top down.
  std::vector<uint32_t> Screen() {
    const int w = DisplayWidth(m_dpy, DefaultScreen(m_dpy)), h = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
    XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), 0, 0, w, h, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    pixels.resize(static_cast<size_t>(w) * h);
    if (image->bits_per_pixel == 32) {
      for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * w], image->data + static_cast<size_t>(y) * image->bytes_per_line,
                    static_cast<size_t>(w) * 4);
      for (uint32_t& p : pixels) p &= 0xFFFFFF;
    } else {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
    XDestroyImage(image);
    return pixels;
  }
  bool SaveScreen(const std::string& path) {
    const int w = DisplayWidth(m_dpy, DefaultScreen(m_dpy)), h = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
    const std::vector<uint32_t> pixels = Screen();
    if (pixels.empty()) return false;
    uint32_t* bits = nullptr;
    HBITMAP dib = NvGdiCreateDib32(w, h, &bits);
    if (!dib) return false;
    for (size_t i = 0; i < pixels.size(); ++i) bits[i] = pixels[i] | 0xFF000000u;
    const bool saved = NvGdiSaveBitmapFile(dib, path.c_str()) != FALSE;
    ::DeleteObject(dib);
    return saved;
  }
  // Whether the screen changes within the limit (something keeps drawing).
  bool ScreenChanges(int limitMs) {
    const std::vector<uint32_t> before = Screen();
    return WaitFor([&] { return Screen() != before; }, limitMs);
  }

};

TEST_F(DemoOnX, AUserSeesTheModemSendsAMessageAndFlashesTheFirmware) {
  m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{});
  const std::string where = After("zerovid-demo: the fake modem is on ");
  const size_t logAt = where.find("its log is ");
  ASSERT_NE(logAt, std::string::npos) << where;
  const std::string log = where.substr(logAt + 11);
  const std::string image = After("zerovid-demo: the image a flash builds goes to ");
  const std::string firmware = After("zerovid-demo: firmware to flash: ");
  ASSERT_FALSE(image.empty());
  ASSERT_FALSE(firmware.empty());

  // The frame comes up, connects and asks for the system information.
  ASSERT_TRUE(
      WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, "Zerovid v1.0.0.0", true)) != 0; }));
  nv::test::XInputTarget() = m_frame;
  // The menus are driven once the start-up is over: the last thing the
  // program asks the modem as it starts has gone out.
  ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("REQUEST 85") != std::string::npos; }));
  ASSERT_TRUE(nv::test::XInputHandled(m_dpy, m_frame));
  // Options > Control Setup: link-quality reports (on in the form, as the
  // start-up told the device) every second; OK sends it. The reports then
  // keep the charts and panes drawing.
  Menu(3);
  Key(XK_c);
  ASSERT_TRUE(Dialog("Control Setup"));
  for (int i = 0; i < 3; ++i) Key(XK_Tab);
  Type("1");
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] {
    const std::string text = ReadText(log);
    const size_t first = text.find("REQUEST 80 ");
    return first != std::string::npos && text.find("REQUEST 80 ", first + 1) != std::string::npos;
  })) << "no second control set-up";
  EXPECT_TRUE(ScreenChanges(kLimitMs)) << "nothing draws while the reports come";

  // View > MAC PIB twice: the first takes the pane's tab off its group's
  // strip, the second brings it back in front (the layout left at the end
  // tells).
  Menu(1);
  Key(XK_m);
  Menu(1);
  Key(XK_m);

  // Functions > Send Message (its first item): the text typed, Return sends.
  const std::string text = "Hello from the screen";
  Menu(2);
  Key(XK_Return);
  ASSERT_TRUE(Dialog("Transfer Messages"));
  Type(text);
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return ReadText(log).find(Hex(text)) != std::string::npos; }))
      << "the message never went on the air";
  Key(XK_Escape);

  // Functions > Flash Firmware (second from the end: Up wraps to the last
  // item first). The dialog takes its file from the program's settings;
  // Return presses Flash, and the progress bar moves until the end.
  {
    CWinApp settings("Zerovid");
    settings.SetRegistryKey("Norvale");
    settings.WriteProfileString("General", "FirmwareFlashFile", firmware.c_str());
  }
  Menu(2);
  Key(XK_Up);
  Key(XK_Up);
  Key(XK_Return);
  ASSERT_TRUE(Dialog("Firmware Flash"));
  // The flash may be over by the time the key is handled: the picture
  // before it is the one to compare with.
  const std::vector<uint32_t> beforeFlash = Screen();
  Key(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return Screen() != beforeFlash; })) << "nothing moves while flashing";
  ASSERT_TRUE(WaitFor([&] { return !ReadText(image).empty(); })) << "the modem built no image";
  const std::string flashed = ReadText(image);
  EXPECT_EQ(std::vector<BYTE>(flashed.begin(), flashed.end()), SRecordData(firmware));
  nv::test::XInputHandled(m_dpy, m_frame);

  ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
  const std::string shot = std::string(ZEROVID_REVIEW_DIR) + "/zerovid-demo.png";
  EXPECT_TRUE(SaveScreen(shot)) << shot;

  // The dialog closes, then the program on a WM_CLOSE to its window.
  Key(XK_Escape);
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(::PostMessage(main, WM_CLOSE, 0, 0));
  ASSERT_TRUE(WaitFor([&] { return !::IsWindow(main); }));
  EXPECT_EQ(m_demo->Wait(), 0);
  // The folder the demo made for the image, the log and the firmware goes
  // once Zerovid and the modem have ended.
  const std::string folder = image.substr(0, image.rfind('/'));
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(folder); })) << folder << " is left behind";

  // The layout it left shows the MAC PIB pane on the next start (here, in
  // this program and without a port).
  {
    CWinApp settings("Zerovid");
    settings.SetRegistryKey("Norvale");
    settings.WriteProfileInt("General", "Port", 0);
  }
  program_test::ProgramRun again;
  ASSERT_TRUE(again.Started());
  EXPECT_TRUE(again.Frame().IsPaneVisible(ID_VIEW_MAC_PIB));
}

// The commands a user runs from the menus are counted, and the count is
// what the program saves with its toolbar parameters: the next start reads
// it back. (Before, the menus counted into nothing and a counter of the
// toolbars' own, never told of a command, was saved empty.)
TEST_F(DemoOnX, CommandsRunFromTheMenusAreCountedAndSaved) {
  m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, std::vector<std::string>{});
  ASSERT_TRUE(
      WaitFor([&] { return (m_frame = nv::test::XTopLevelNamed(m_dpy, "Zerovid v1.0.0.0", true)) != 0; }));
  nv::test::XInputTarget() = m_frame;
  // View > MAC PIB four times: the pane goes and comes back twice, and the
  // layout is left as it was found.
  for (int i = 0; i < 4; ++i) {
    Menu(1);
    Key(XK_m);
  }
  nv::test::XInputHandled(m_dpy, m_frame);
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(::PostMessage(main, WM_CLOSE, 0, 0));
  ASSERT_TRUE(WaitFor([&] { return !::IsWindow(main); }));
  EXPECT_EQ(m_demo->Wait(), 0);

  // What the next start loads, read as it reads it.
  CWinApp settings("Zerovid");
  settings.SetRegistryKey("Norvale");
  // Loading adds the stored counts to the toolbars' counter, which this
  // process has not counted into: emptied first, it holds what was saved.
  CCmdUsageCount& usage = CCmdUsageCount::Get();
  usage.Reset();
  const BOOL loaded = CKitToolBar::LoadParameters(MakeRegistryPath(kLayoutSection, nullptr));
  ASSERT_TRUE(loaded) << "no toolbar parameters saved";
  // The close may overtake the last choice's command: what counts is that
  // the choices reached the saved record at all.
  EXPECT_GT(usage.GetCount(ID_VIEW_MAC_PIB), 0u);
  EXPECT_GE(usage.GetTotal(), usage.GetCount(ID_VIEW_MAC_PIB));
}

// Options for the fake modem keep it the G3 device the demo stands for
// unless they name another type, and the demo says where the files Zerovid
// receives go: Files in the folder it was started in.
TEST_F(DemoOnX, ModemOptionsKeepTheG3DeviceAndReceivedFilesHaveTheirFolder) {
  struct Case {
    std::vector<std::string> options;
    const char* device;
  } cases[] = {
      {{"--echo"}, "DEVICE 3 "},
      {{"--no-rpy", "--type", "1"}, "DEVICE 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    m_demo = std::make_unique<nv::test::ChildProcess>(ZEROVID_DEMO, c.options);
    const std::string where = After("zerovid-demo: the fake modem is on ");
    const size_t logAt = where.find("its log is ");
    ASSERT_NE(logAt, std::string::npos) << where;
    const std::string log = where.substr(logAt + 11);
    EXPECT_EQ(After("zerovid-demo: files Zerovid receives go to "),
              (std::filesystem::current_path() / "Files").string());
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("REQUEST 01") != std::string::npos; }));
    EXPECT_EQ(ReadText(log).rfind(c.device, 0), 0u) << ReadText(log);
    ASSERT_TRUE(WaitFor([&] { return MainWindow() != nullptr; }));
    ASSERT_TRUE(::PostMessage(MainWindow(), WM_CLOSE, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return MainWindow() == nullptr; }));
    EXPECT_EQ(m_demo->Wait(), 0);
  }
}

}  // namespace
