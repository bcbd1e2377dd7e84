// Every Zerovid dialog opened and closed on a real X server, over the
// program's frame connected to fake modems (a G3 one for the G3 dialogs, a PRIME
// one for the MAC settings of the other device types). While each shows,
// the picture check asks every text of it to show whole, and the X server
// shows the dialog as the program painted it.
#include <win/display.h>
#include <win/testsandbox.h>
#include <win/usertest.h>
#include <win/xservertest.h>

#include <cstdint>

#include "app/AboutDlg.h"
#include "dialogs_stack_test_support.h"
#include "kitpicture.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

NV_TEST_SANDBOX();

namespace {

using namespace dialogs_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<nv::test::PrivateXServer>();
    if (!server->Ok()) return;
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    NvRegisterControlClasses();
    RegisterServers();
  }
  void TearDown() override {
    if (server->Ok()) CoUninitialize();
    server.reset();
  }
  static inline std::unique_ptr<nv::test::PrivateXServer> server;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// How many pixels of a top-level window the X server shows otherwise than
// the window's surface holds them (-1: either could not be read).
long PixelsOffScreen(HWND top) {
  NvUserFlushSurfaces();
  nv::display::Current().Sync();
  HBITMAP bm = nullptr;
  DIBSECTION ds{};
  if (!NvUserGetWindowSurface(top, &bm, nullptr, nullptr) || !bm || GetObject(bm, sizeof ds, &ds) != sizeof ds ||
      !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
    return -1;
  RECT r;
  GetWindowRect(top, &r);
  const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  if (r.right - r.left != w || r.bottom - r.top != h) return -1;
  Display* dpy = XOpenDisplay(Environment::server->Display().c_str());
  if (!dpy) return -1;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  long differ = image ? 0 : -1;
  const auto* bits = static_cast<const uint32_t*>(ds.dsBm.bmBits);
  for (int y = 0; image && y < h; ++y) {
    const int row = ds.dsBmih.biHeight > 0 ? h - 1 - y : y;
    for (int x = 0; x < w; ++x)
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != (bits[static_cast<size_t>(row) * w + x] & 0xFFFFFF)) ++differ;
  }
  if (image) XDestroyImage(image);
  XCloseDisplay(dpy);
  return differ;
}

class DialogGuiTest : public StackTest {
 protected:
  void SetUp() override {
    if (!Environment::server->Ok()) GTEST_SKIP() << Environment::server->Why();
    StackTest::SetUp();
  }
  // Runs the command; the dialog it opens is seen on the screen and closed.
  void OpenAndClose(UINT command, UINT idd, const char* caption) {
    SCOPED_TRACE(caption);
    std::string shown;
    bool visible = false;
    kit::Faults faults;
    long offScreen = -1;
    nv::test::DialogScript script(
        [&](HWND dlg) {
          char buf[128] = {};
          GetWindowText(dlg, buf, sizeof buf);
          shown = buf;
          visible = IsWindowVisible(dlg) != FALSE;
          // Let the server show it, look at it, then close it as the user would.
          frame->PumpMessagesUntil(50);
          faults = kit::CheckPicture(dlg);
          offScreen = PixelsOffScreen(dlg);
          Click(dlg, GetDlgItem(dlg, IDCANCEL) ? IDCANCEL : IDOK);  // the About box has OK alone
        },
        nv::test::DialogMatch::Template(idd));
    frame->SendMessage(WM_COMMAND, command);
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(shown, caption);
    EXPECT_TRUE(visible);
    EXPECT_EQ(faults, kit::Faults{});
    EXPECT_EQ(offScreen, 0) << "pixels the X server shows otherwise";
  }
  void ShowAndClose(UINT command, CModelessDialog& dlg, const char* caption) {
    SCOPED_TRACE(caption);
    frame->SendMessage(WM_COMMAND, command);
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());
    char buf[128] = {};
    dlg.GetWindowText(buf, sizeof buf);
    EXPECT_STREQ(buf, caption);
    frame->PumpMessagesUntil(50);
    EXPECT_EQ(kit::CheckPicture(dlg.m_hWnd), kit::Faults{});
    EXPECT_EQ(PixelsOffScreen(dlg.m_hWnd), 0) << "pixels the X server shows otherwise";
    Click(dlg.m_hWnd, IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());
  }
};

TEST_F(DialogGuiTest, EveryDialogOpensAndClosesOverTheConnectedFrame) {
  frame->ShowWindow(SW_SHOW);
  nv::test::ScriptedMessageBoxes boxes;
  {
    Modem modem(21, {"--pty", "--type", "3"});
    Connect(modem, DeviceTypeG3);
    OpenAndClose(ID_SET_MAC_PIBS, 1173, "G3 MAC Settings");
    OpenAndClose(ID_SET_ADP_NIBS, 1174, "G3 ADP Settings");
    // Filled from the modem: the hardware revision ("Rev. D.1") and the
    // disabled mask boxes of the G3 PHY dialog (edits of combo boxes that
    // lie in a group box) show their texts whole.
    OpenAndClose(ID_SET_SYSTEM_CONFIG, 1172, "System Configuration");
    OpenAndClose(ID_PHY_PARAMETERS, 11, "G3 PHY Parameters");
    OpenAndClose(ID_FLASH_FIRMWARE, 186, "Firmware Flash");
    OpenAndClose(ID_MAC_COMMAND, 16, "MAC Command");
    OpenAndClose(ID_APP_ABOUT, CAboutDlg::IDD, "About");
    ShowAndClose(ID_SEND_MESSAGE, frame->m_dlgSendMessage, "Transfer Messages");
    ShowAndClose(ID_SEND_FILE, frame->m_dlgSendFile, "Send file");
  }
  {
    Modem modem(22, {"--pty", "--type", "1"});
    Connect(modem, DeviceTypePrimeIec432);
    OpenAndClose(ID_SET_MAC_PIBS, 187, "MAC Settings");
  }
  // Nothing went wrong on the way (the replies that came while a dialog was
  // open asked nothing).
  EXPECT_EQ(boxes.Count(), 0u) << boxes.Boxes().front().text;
}

}  // namespace
