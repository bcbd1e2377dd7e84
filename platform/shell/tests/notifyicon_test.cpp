// Notification-area icons in headless mode: what the desktop records, and
// the callback messages it sends for clicks and balloons.
#include <win/gdisurface.h>
#include <win/gditest.h>

#include <cstring>

#include "shell_test_support.h"

// Drives Shell_NotifyIcon and checks the outcome from two sides: the record the headless desktop
// keeps, read through FindTrayIcon and TrayIcons, and the callback messages that reach a recording
// window. ClickTrayIcon and CloseTrayBalloon play the user; Received then runs the message loop
// until idle and picks one window's messages out of the shared Log. Log keeps growing until it is
// cleared, so a test clears it before comparing a new sequence. The tray is shared by the tests as
// well, so the fixture resets it before and after each one.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

// Must not be below WM_USER, because RecordingProc hands lower messages, other than
// WM_SETTINGCHANGE, to DefWindowProc without logging them.
constexpr UINT kCallback = WM_USER + 1;  // 1025, as tray owners use

class NotifyIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    nv::test::ResetTray();
    Log().clear();
    wnd_ = RecordingWindow();
    // A fatal failure in SetUp keeps the test body from running with a null window.
    ASSERT_TRUE(wnd_);
    // A stock icon loaded with a null instance is shared, so TearDown does not destroy it.
    icon_ = LoadIcon(nullptr, IDI_APPLICATION);
  }
  void TearDown() override {
    nv::test::ResetTray();
    DestroyWindow(wnd_);
  }
  // Fills the window, id, callback, icon and tip whatever the flags say, so tests can show that
  // fields without their flag are ignored. A smaller size makes the record pass for one of the
  // older, shorter forms.
  NOTIFYICONDATA Data(UINT flags, const char* tip = "", DWORD size = sizeof(NOTIFYICONDATA)) {
    NOTIFYICONDATA d;
    memset(&d, 0, sizeof d);
    d.cbSize = size;
    d.hWnd = wnd_;
    d.uID = 1;
    d.uFlags = flags;
    d.uCallbackMessage = kCallback;
    d.hIcon = icon_;
    // Copies at most one byte less than the field; the memset above supplies the terminator.
    strncpy(d.szTip, tip, sizeof d.szTip - 1);
    return d;
  }
  // A missing icon is noted as a failure, but the test goes on with the record as it was declared.
  nv::test::TrayIcon Icon(UINT id = 1) {
    nv::test::TrayIcon i;
    EXPECT_TRUE(nv::test::FindTrayIcon(wnd_, id, &i));
    return i;
  }
  // The mouse messages (the low word of lParam for version 4) of the callbacks.
  std::vector<UINT> Callbacks(bool v4 = false) {
    std::vector<UINT> out;
    // Version 4 packs the icon id into the high word, so the whole lParam would not equal the bare
    // message number.
    for (const Got& g : Received(wnd_, kCallback)) out.push_back(v4 ? LOWORD(g.lp) : static_cast<UINT>(g.lp));
    return out;
  }

  HWND wnd_ = nullptr;
  HICON icon_ = nullptr;
};

TEST_F(NotifyIcon, AddModifyDeleteKeepTipIconAndVisibility) {
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, "Generic Tray Icon");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  nv::test::TrayIcon i = Icon();
  EXPECT_EQ(i.tip, "Generic Tray Icon");
  EXPECT_EQ(i.icon, icon_);
  EXPECT_EQ(i.callbackMessage, kCallback);
  EXPECT_TRUE(i.visible());
  EXPECT_FALSE(i.docked);  // headless: no real tray

  // Only the fields the flags name change.
  d = Data(NIF_TIP, "3 Dravels Running");
  // Deliberately wrong values: with NIF_TIP alone, neither the null icon nor the zero callback may
  // reach the stored record.
  d.hIcon = nullptr;
  d.uCallbackMessage = 0;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  i = Icon();
  EXPECT_EQ(i.tip, "3 Dravels Running");
  EXPECT_EQ(i.icon, icon_);
  EXPECT_EQ(i.callbackMessage, kCallback);

  d = Data(NIF_STATE);
  // The mask picks the state bits to change and dwState gives their new values. Clearing dwState
  // below while the mask stays set therefore shows the icon again.
  d.dwState = NIS_HIDDEN;
  d.dwStateMask = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_FALSE(Icon().visible());
  EXPECT_FALSE(nv::test::ClickTrayIcon(wnd_, 1, 0));  // nothing to click on
  d.dwState = 0;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_TRUE(Icon().visible());

  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
  EXPECT_FALSE(nv::test::FindTrayIcon(wnd_, 1));
  EXPECT_TRUE(nv::test::TrayIcons().empty());
}

TEST_F(NotifyIcon, BadRequestsFailWithTheirErrorAndChangeNothing) {
  NOTIFYICONDATA d = Data(NIF_TIP, "kept");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  struct Case {
    const char* what;
    DWORD message;
    NOTIFYICONDATA data;
    bool nullData;
    DWORD error;
  };
  // Same window and id 1 as the icon added above, which makes a second add a duplicate.
  NOTIFYICONDATA twice = Data(NIF_TIP, "twice");
  NOTIFYICONDATA missing = Data(NIF_TIP, "missing");
  missing.uID = 7;
  // One byte short of the smallest record form used here.
  NOTIFYICONDATA small = Data(NIF_TIP, "small", NOTIFYICONDATA_V1_SIZE_32 - 1);
  NOTIFYICONDATA noWindow = Data(NIF_TIP, "no window");
  // A handle that was real and is now destroyed, rather than a made-up number.
  noWindow.hWnd = RecordingWindow();
  DestroyWindow(noWindow.hWnd);
  noWindow.uID = 2;
  NOTIFYICONDATA badVersion = Data(0);
  badVersion.uVersion = 2;
  const Case cases[] = {
      {"add twice", NIM_ADD, twice, false, ERROR_ALREADY_EXISTS},
      {"modify missing", NIM_MODIFY, missing, false, ERROR_NOT_FOUND},
      {"delete missing", NIM_DELETE, missing, false, ERROR_NOT_FOUND},
      {"record too small", NIM_MODIFY, small, false, ERROR_INVALID_PARAMETER},
      {"no record", NIM_ADD, d, true, ERROR_INVALID_PARAMETER},
      {"unknown message", 9, d, false, ERROR_INVALID_PARAMETER},
      {"no such window", NIM_ADD, noWindow, false, ERROR_INVALID_WINDOW_HANDLE},
      {"unknown version", NIM_SETVERSION, badVersion, false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call takes a pointer to a non-const record, so it gets a copy of the const case.
    NOTIFYICONDATA data = c.data;
    // Cleared so that an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(Shell_NotifyIcon(c.message, c.nullData ? nullptr : &data));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // One icon with its old tip and version shows that the failed calls neither added, removed nor
  // changed anything.
  ASSERT_EQ(nv::test::TrayIcons().size(), 1u);
  EXPECT_EQ(Icon().tip, "kept");
  EXPECT_EQ(Icon().version, 0u);
}

TEST_F(NotifyIcon, TipIsCutToItsFieldWithoutSplittingACharacter) {
  // The first form of the record has a 64-byte tip; the tip must be cut
  // even when the program filled the field to the end without a terminator.
  struct Case {
    DWORD size;
    std::string tip;
    std::string want;
  };
  std::string a200(200, 'a');
  // A 64-byte field leaves 63 bytes for text. The euro sign takes bytes 62 to 64, so a plain cut
  // at 63 would keep one byte of it; the whole character is dropped and 62 bytes remain.
  std::string euro = std::string(62, 'x') + "\xE2\x82\xAC";  // 65 bytes: the euro sign straddles byte 63
  const Case cases[] = {
      {NOTIFYICONDATA_V1_SIZE_32, "short", "short"},
      {NOTIFYICONDATA_V1_SIZE_32, a200, std::string(63, 'a')},
      {NOTIFYICONDATA_V1_SIZE, a200, std::string(63, 'a')},
      {NOTIFYICONDATA_V1_SIZE, euro, std::string(62, 'x')},
      {sizeof(NOTIFYICONDATA), a200, std::string(127, 'a')},
      {NOTIFYICONDATA_V2_SIZE, euro, euro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip.size());
    NOTIFYICONDATA d = Data(NIF_TIP, "", c.size);
    // For the 200-byte tip this fills all 128 bytes of the field. Shorter tips end at the zeros
    // Data left there.
    memcpy(d.szTip, c.tip.data(), std::min(c.tip.size(), sizeof d.szTip));  // no terminator when full
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_EQ(Icon().tip, c.want);
    // The next case adds the same window and id again, which would fail with ERROR_ALREADY_EXISTS
    // if this icon stayed.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
  }
}

TEST_F(NotifyIcon, TheShellKeepsItsOwnCopyOfTheIcon) {
  // Taken before CopyIcon, so that the program's copy and the shell's copy are both measured
  // against it.
  DWORD before = NvGdiObjectCount();
  HICON mine = CopyIcon(icon_);
  NOTIFYICONDATA d = Data(NIF_ICON);
  d.hIcon = mine;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  DestroyIcon(mine);  // allowed at once: the desktop copied it
  // Compares handle values only: the desktop reports the handle the program passed, although that
  // icon is destroyed by now.
  EXPECT_EQ(Icon().icon, mine);
  // The program's copy is gone again, so the one object above the start is the shell's.
  EXPECT_EQ(NvGdiObjectCount(), before + 1);
  // Replacing and deleting give the copies back.
  d.hIcon = icon_;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  // The new copy came in and the old one was released; a leak would show as before + 2.
  EXPECT_EQ(NvGdiObjectCount(), before + 1);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
  EXPECT_EQ(NvGdiObjectCount(), before);
}

TEST_F(NotifyIcon, ClicksArriveAsTheVersionAsksWithTheCursorOnTheIcon) {
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_ICON);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  nv::test::TrayIcon i = Icon();
  // Clicks are expected at the centre of the icon's rectangle; the cursor and version 4 checks
  // below compare with this point.
  POINT middle{(i.rect.left + i.rect.right) / 2, (i.rect.top + i.rect.bottom) / 2};
  EXPECT_GT(i.rect.right, i.rect.left);

  // Version 0: wParam the icon id, lParam the mouse message.
  ASSERT_TRUE(nv::test::ClickTrayIcon(wnd_, 1, 1));
  std::vector<Got> got = Received(wnd_, kCallback);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wp, 1u);
  EXPECT_EQ(got[0].lp, WM_RBUTTONDOWN);
  EXPECT_EQ(got[1].lp, WM_RBUTTONUP);
  // The owner asks GetCursorPos where to put its menu.
  EXPECT_EQ(got[0].cursor.x, middle.x);
  EXPECT_EQ(got[0].cursor.y, middle.y);

  Log().clear();
  // With the last argument true the click is a double one: the second press arrives as
  // WM_LBUTTONDBLCLK instead of another button-down.
  ASSERT_TRUE(nv::test::ClickTrayIcon(wnd_, 1, 0, true));
  EXPECT_EQ(Callbacks(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

  // Version 3 adds what the click means.
  d.uVersion = NOTIFYICON_VERSION;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_SETVERSION, &d));
  Log().clear();
  nv::test::ClickTrayIcon(wnd_, 1, 0);
  nv::test::ClickTrayIcon(wnd_, 1, 1);
  // NIN_SELECT follows the left button-up and WM_CONTEXTMENU the right one; the plain mouse
  // messages still come first.
  EXPECT_EQ(Callbacks(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                            WM_CONTEXTMENU}));

  // Version 4: the id in the high word of lParam, the place in wParam.
  d.uVersion = NOTIFYICON_VERSION_4;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_SETVERSION, &d));
  Log().clear();
  nv::test::ClickTrayIcon(wnd_, 1, 2);
  got = Received(wnd_, kCallback);
  // The middle button has no extra meaning message, so only down and up arrive.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(LOWORD(got[0].lp), WM_MBUTTONDOWN);
  EXPECT_EQ(HIWORD(got[0].lp), 1u);
  // The point is packed as in a mouse lParam, x in the low word and y in the high word, so the
  // lParam macros serve for wParam here.
  EXPECT_EQ(GET_X_LPARAM(got[0].wp), middle.x);
  EXPECT_EQ(GET_Y_LPARAM(got[0].wp), middle.y);
}

TEST_F(NotifyIcon, NoCallbackMessageMeansNoMessages) {
  // Data still fills in uCallbackMessage; it is the absent NIF_MESSAGE flag that keeps the icon
  // silent.
  NOTIFYICONDATA d = Data(NIF_ICON);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  EXPECT_TRUE(nv::test::ClickTrayIcon(wnd_, 1, 0, true));
  // Delivers whatever may be waiting, since an empty log would prove nothing before that.
  nv::test::RunUntilIdle();
  EXPECT_TRUE(Log().empty());
}

TEST_F(NotifyIcon, BalloonsShowHideAndReportTheUsersAnswer) {
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_ICON);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  d.uVersion = NOTIFYICON_VERSION;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_SETVERSION, &d));

  // A fresh record with NIF_INFO alone; the icon, callback and version set above stay in force.
  d = Data(NIF_INFO);
  strcpy(d.szInfoTitle, "Port COM3");
  strcpy(d.szInfo, "The device went to sleep");
  d.dwInfoFlags = NIIF_WARNING;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  nv::test::TrayIcon i = Icon();
  EXPECT_TRUE(i.balloon);
  EXPECT_EQ(i.infoTitle, "Port COM3");
  EXPECT_EQ(i.info, "The device went to sleep");
  EXPECT_EQ(i.infoFlags, static_cast<DWORD>(NIIF_WARNING));
  // The last argument true means the user clicked the balloon, which the owner hears as
  // NIN_BALLOONUSERCLICK.
  EXPECT_TRUE(nv::test::CloseTrayBalloon(wnd_, 1, true));
  EXPECT_FALSE(Icon().balloon);
  EXPECT_FALSE(nv::test::CloseTrayBalloon(wnd_, 1, true));  // gone already

  // The same record sent again puts up a second balloon.
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  d.szInfo[0] = '\0';  // an empty text takes the balloon down
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));
  EXPECT_FALSE(Icon().balloon);
  // The log was not cleared, so this covers both balloons: shown and clicked, then shown and
  // hidden by the program. The refused second close added no message.
  EXPECT_EQ(Callbacks(), (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONUSERCLICK, NIN_BALLOONSHOW, NIN_BALLOONHIDE}));
}

TEST_F(NotifyIcon, IconsOfADestroyedWindowGoAway) {
  HWND other = RecordingWindow();
  NOTIFYICONDATA d = Data(NIF_TIP, "first");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  // Still id 1: ids count per window, so this is a new icon and not a duplicate.
  d.hWnd = other;
  strcpy(d.szTip, "second");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  d.uID = 2;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  std::vector<nv::test::TrayIcon> all = nv::test::TrayIcons();
  ASSERT_EQ(all.size(), 3u);
  // Side by side in the notification area, in the order they came.
  EXPECT_EQ(all[1].rect.right, all[0].rect.left);
  EXPECT_EQ(all[2].rect.right, all[1].rect.left);

  // No NIM_DELETE is sent; losing the window alone must remove both of its icons.
  DestroyWindow(other);
  all = nv::test::TrayIcons();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].tip, "first");
  // The remaining icon sits against the right edge of the screen.
  EXPECT_EQ(all[0].rect.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(NotifyIcon, AGuidNamesTheIconWhenGiven) {
  const GUID g = {0x1f0d2c3a, 0x5b6e, 0x4f70, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8}};
  NOTIFYICONDATA d = Data(NIF_GUID | NIF_TIP, "by guid");
  d.guidItem = g;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  // Modified through the guid, whatever the id says.
  NOTIFYICONDATA m = Data(NIF_GUID | NIF_TIP, "changed");
  m.uID = 99;
  m.guidItem = g;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &m));
  // Found under id 1, so the change made with id 99 went to the same icon and left its id alone.
  nv::test::TrayIcon i = Icon(1);
  EXPECT_TRUE(i.hasGuid);
  EXPECT_EQ(i.tip, "changed");
  // Flipping the lowest bit gives a guid that no icon has, and the delete must fail.
  m.guidItem.Data1 ^= 1;
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &m));
  m.guidItem = g;
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &m));
}

}  // namespace
