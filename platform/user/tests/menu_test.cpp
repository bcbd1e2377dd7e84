// Menus: building, querying and changing menu handles, menu resources, the
// system menu, TrackPopupMenu driven by keys and clicks, the menu bar of a
// top-level window, owner-drawn items; accelerator tables.
#include "dialog_test_ids.h"
#include "dialog_test_support.h"

// Checks menus and accelerators through the public Win32 calls, on a headless screen of 1280 by
// 1024 that the placement tests count on. The fixtures build on one another: the base one destroys
// tracked menus after a test, and the tracking one adds an owner window. A menu loop does not
// return until its menu closes, so a test arranges its input beforehand, mostly in an owner
// handler that answers WM_ENTERIDLE. Results are then read from the return value and from the
// messages kept by the shared Recorder, which has to be cleared between the phases of a test.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

// The flags decide how `item` is read: as a position by default, as a command id with
// MF_BYCOMMAND. Text longer than 127 characters comes back cut, since the buffer also holds the
// terminator.
std::string ItemText(HMENU m, UINT item, UINT flags = MF_BYPOSITION) {
  char buf[128];
  GetMenuString(m, item, buf, sizeof buf, flags);
  return buf;
}

class Menus : public UserTest {
 protected:
  // Menus go before the base fixture is torn down. The IsMenu test is needed because a test may
  // already have destroyed a tracked menu itself, as the delete test does with its File menu.
  void TearDown() override {
    for (HMENU m : menus_)
      if (IsMenu(m)) DestroyMenu(m);
    UserTest::TearDown();
  }
  // Gives the menu to the fixture for cleanup and hands it back, so the call can wrap a creation.
  // Leave out a menu that is attached to another menu or set on a window, because its owner
  // destroys it.
  HMENU Track(HMENU m) {
    menus_.push_back(m);
    return m;
  }
  // File: New, Open, separator, Exit (grayed), Recent > (One, Two); all command ids.
  HMENU FilePopup() {
    // Not tracked: once appended below, this popup belongs to the File menu and is destroyed with
    // it.
    HMENU recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, 501, "&One");
    AppendMenu(recent, MF_STRING, 502, "&Two");
    HMENU file = Track(CreatePopupMenu());
    AppendMenu(file, MF_STRING, ID_FILE_NEW, "&New\tCtrl+N");
    AppendMenu(file, MF_STRING, ID_FILE_OPEN, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, ID_FILE_EXIT, "E&xit");
    AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    return file;
  }
  std::vector<HMENU> menus_;
};

TEST_F(Menus, BuildQueryAndChangeItems) {
  HMENU file = FilePopup();
  // Positions count the separator: New 0, Open 1, separator 2, Exit 3, Recent 4.
  HMENU recent = GetSubMenu(file, 4);
  ASSERT_TRUE(IsMenu(recent));
  EXPECT_EQ(GetMenuItemCount(file), 5);
  EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(ID_FILE_NEW));
  EXPECT_EQ(GetMenuItemID(file, 4), 0xFFFFFFFFu);  // a popup
  // Past the end gives the same -1 as a popup, so the result alone does not tell the two cases
  // apart.
  EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFFFFFu);
  EXPECT_EQ(ItemText(file, 0), "&New\tCtrl+N");
  EXPECT_EQ(ItemText(file, 502, MF_BYCOMMAND), "&Two");  // commands are found in sub-menus
  char small[4];
  // Four bytes hold three characters and the terminator, and the result counts only the
  // characters: "&Ne" gives 3.
  EXPECT_EQ(GetMenuString(file, 0, small, sizeof small, MF_BYPOSITION), 3);
  EXPECT_STREQ(small, "&Ne");
  // Without a buffer the full length is returned, with the ampersand and the tab counted: 4 for
  // "&New", 1 for the tab and 6 for "Ctrl+N" make 11.
  EXPECT_EQ(GetMenuString(file, 0, nullptr, 0, MF_BYPOSITION), 11);
  // States, with the sub-menu's item count in the high byte of a popup's.
  EXPECT_EQ(GetMenuState(file, ID_FILE_EXIT, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // Recent has two items, so the value is 0x200 | 0x10 = 0x210.
  EXPECT_EQ(GetMenuState(file, 4, MF_BYPOSITION), static_cast<UINT>((2 << 8) | MF_POPUP));
  EXPECT_EQ(GetMenuState(file, 4242, MF_BYCOMMAND), 0xFFFFFFFFu);
  // Check and enable give back the previous state; missing items give -1.
  EXPECT_EQ(CheckMenuItem(file, ID_FILE_OPEN, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(file, ID_FILE_OPEN, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(file, 4242, MF_CHECKED), 0xFFFFFFFFu);
  EXPECT_EQ(EnableMenuItem(file, ID_FILE_EXIT, MF_ENABLED), MF_GRAYED);
  // Position 3 is Exit again. The line before enabled it, so the previous state is now MF_ENABLED,
  // and the item is left disabled for the check of its state below.
  EXPECT_EQ(EnableMenuItem(file, 3, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(file, 4242, MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(file, ID_FILE_EXIT, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
  // Insert before a command, modify, radio checks.
  ASSERT_TRUE(InsertMenu(file, ID_FILE_OPEN, MF_BYCOMMAND | MF_STRING, 600, "&Save"));
  // The new item takes position 1 and pushes Open to 2 and Recent to 5. The `recent` handle
  // fetched earlier stays good, while position 4 would now name another item.
  EXPECT_EQ(GetMenuItemID(file, 1), 600u);
  // ModifyMenu replaces id, text and state together, so the item has to be looked up as 601 from
  // here on.
  ASSERT_TRUE(ModifyMenu(file, 600, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 601, "Save &As"));
  EXPECT_EQ(GetMenuItemID(file, 1), 601u);
  EXPECT_EQ(ItemText(file, 1), "Save &As");
  EXPECT_EQ(GetMenuState(file, 601, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // The arguments are first, last and chosen: within 501 to 502, Two gets the check as a radio
  // bullet and One loses it.
  ASSERT_TRUE(CheckMenuRadioItem(recent, 501, 502, 502, MF_BYCOMMAND));
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfo(recent, 502, FALSE, &mii));
  EXPECT_TRUE(mii.fType & MFT_RADIOCHECK);
  EXPECT_TRUE(mii.fState & MFS_CHECKED);
  // The same group by position, now choosing One. Two must lose its check, since a radio group
  // keeps one checked item.
  ASSERT_TRUE(CheckMenuRadioItem(recent, 0, 1, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(recent, 502, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // Position 5 lies outside the group 0 to 1, so the call is refused.
  EXPECT_FALSE(CheckMenuRadioItem(recent, 0, 1, 5, MF_BYPOSITION));
  // Bad handles.
  EXPECT_FALSE(AppendMenu(reinterpret_cast<HMENU>(0x1234), MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  // With MF_POPUP the id argument is taken as a menu handle, and a value that is no menu makes the
  // append fail.
  EXPECT_FALSE(AppendMenu(file, MF_POPUP, 0x1234, "bad popup"));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);
}

TEST_F(Menus, ItemInfoRoundTripsEveryField) {
  HMENU m = Track(CreatePopupMenu());
  // Not tracked, because inserting it as a sub-menu makes it the property of `m`.
  HMENU sub = CreatePopupMenu();
  MENUITEMINFO in{};
  in.cbSize = sizeof in;
  in.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU | MIIM_FTYPE;
  in.fType = MFT_STRING | MFT_RADIOCHECK;
  in.fState = MFS_CHECKED | MFS_DEFAULT;
  in.wID = 77;
  in.dwItemData = 0xABCDEF;
  in.hSubMenu = sub;
  in.dwTypeData = const_cast<char*>("&Mode");
  ASSERT_TRUE(InsertMenuItem(m, 0, TRUE, &in));
  MENUITEMINFO out{};
  out.cbSize = sizeof out;
  out.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU | MIIM_FTYPE;
  out.dwTypeData = nullptr;
  // With a null text pointer the call still succeeds and reports the text length in cch, so a
  // caller can size its buffer first.
  ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &out));
  EXPECT_EQ(out.cch, 5u);  // the length when no buffer is given
  char buf[16];
  out.dwTypeData = buf;
  // cch is both input and output. The call before left 5 in it, so it must be set to the buffer
  // size again or the text would be cut.
  out.cch = sizeof buf;
  // FALSE looks the item up by its id 77, where TRUE above meant position 0. Both name the same
  // item.
  ASSERT_TRUE(GetMenuItemInfo(m, 77, FALSE, &out));
  EXPECT_STREQ(buf, "&Mode");
  EXPECT_EQ(out.wID, 77u);
  EXPECT_EQ(out.dwItemData, 0xABCDEFu);
  EXPECT_EQ(out.hSubMenu, sub);
  EXPECT_EQ(out.fType, static_cast<UINT>(MFT_STRING | MFT_RADIOCHECK));
  EXPECT_EQ(out.fState, static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
  // A wrong size is refused.
  out.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfo(m, 0, TRUE, &out));
  // SetMenuItemInfo changes only what the mask names.
  MENUITEMINFO set{};
  set.cbSize = sizeof set;
  // Only the text is named in the mask, so the zero id, state and data in `set` must not reach the
  // item.
  set.fMask = MIIM_STRING;
  set.dwTypeData = const_cast<char*>("Other");
  ASSERT_TRUE(SetMenuItemInfo(m, 0, TRUE, &set));
  EXPECT_EQ(ItemText(m, 0), "Other");
  EXPECT_EQ(GetMenuItemInfo(m, 77, FALSE, &in), TRUE);
  EXPECT_EQ(in.dwItemData, 0xABCDEFu);
}

TEST_F(Menus, DefaultItemsAndMenuInfo) {
  HMENU file = FilePopup();
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, 0), 0xFFFFFFFFu);
  // The last argument chooses between command id (FALSE) and position (TRUE).
  ASSERT_TRUE(SetMenuDefaultItem(file, ID_FILE_OPEN, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, 0), static_cast<UINT>(ID_FILE_OPEN));
  // Asked by position, the answer is the index: Open is item 1.
  EXPECT_EQ(GetMenuDefaultItem(file, TRUE, 0), 1u);
  ASSERT_TRUE(SetMenuDefaultItem(file, 0, TRUE));  // one default per menu
  EXPECT_EQ(GetMenuState(file, ID_FILE_OPEN, MF_BYCOMMAND) & MF_DEFAULT, 0u);
  // A disabled default only counts with GMDI_USEDISABLED.
  ASSERT_TRUE(SetMenuDefaultItem(file, ID_FILE_EXIT, FALSE));
  // FilePopup creates Exit grayed, so the plain query skips it and reports no default.
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, GMDI_USEDISABLED), static_cast<UINT>(ID_FILE_EXIT));
  // An item of -1 clears the default. The next query uses GMDI_USEDISABLED so that a leftover
  // disabled default would show up.
  ASSERT_TRUE(SetMenuDefaultItem(file, 0xFFFFFFFF, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, GMDI_USEDISABLED), 0xFFFFFFFFu);
  EXPECT_FALSE(SetMenuDefaultItem(file, 4242, FALSE));
  MENUINFO mi{};
  mi.cbSize = sizeof mi;
  // MIM_APPLYTOSUBMENUS carries the data and style down to the sub-menus, which is why the values
  // are read back from Recent and not from File.
  mi.fMask = MIM_MENUDATA | MIM_STYLE | MIM_APPLYTOSUBMENUS;
  mi.dwMenuData = 99;
  mi.dwStyle = MNS_NOTIFYBYPOS;
  ASSERT_TRUE(SetMenuInfo(file, &mi));
  MENUINFO got{};
  got.cbSize = sizeof got;
  got.fMask = MIM_MENUDATA | MIM_STYLE;
  ASSERT_TRUE(GetMenuInfo(GetSubMenu(file, 4), &got));
  EXPECT_EQ(got.dwMenuData, 99u);
  EXPECT_EQ(got.dwStyle, static_cast<DWORD>(MNS_NOTIFYBYPOS));
}

TEST_F(Menus, DeleteDestroysSubMenusRemoveKeepsThem) {
  HMENU file = FilePopup();
  HMENU recent = GetSubMenu(file, 4);
  // RemoveMenu only detaches the popup. Until it is appended again nothing owns it, and nothing
  // would destroy it.
  ASSERT_TRUE(RemoveMenu(file, 4, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(recent));
  EXPECT_EQ(GetMenuItemCount(file), 4);
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
  // Four items were left after the removal, so the popup appended again stands at position 4.
  // DeleteMenu, unlike RemoveMenu, destroys it.
  ASSERT_TRUE(DeleteMenu(file, 4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_FALSE(DeleteMenu(file, 4242, MF_BYCOMMAND));
  // Destroying a menu destroys its sub-menus.
  HMENU sub = CreatePopupMenu();
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
  ASSERT_TRUE(DestroyMenu(file));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(sub));
  // A destroyed handle is refused the second time. The fixture still lists this menu, and its
  // IsMenu test passes over it.
  EXPECT_FALSE(DestroyMenu(file));
}

TEST_F(Menus, LoadMenuReadsBothTemplateForms) {
  HMENU m = Track(LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU)));
  ASSERT_TRUE(m);
  ASSERT_EQ(GetMenuItemCount(m), 3);
  EXPECT_EQ(ItemText(m, 0), "&File");
  // The popup has four items where FilePopup builds five: the resource has no Recent entry.
  HMENU file = GetSubMenu(m, 0);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(ItemText(file, 0), "&New\tCtrl+N");
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // Looking up by command from the bar also searches the popups below it, so no sub-menu handle is
  // needed.
  EXPECT_EQ(GetMenuState(m, ID_FILE_EXIT, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(m, ID_EDIT_COPY, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(m, ID_HELP_ABOUT, MF_BYCOMMAND), static_cast<UINT>(MF_HELP));
  HMENU ex = Track(LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENUEX)));
  ASSERT_TRUE(ex);
  ASSERT_EQ(GetMenuItemCount(ex), 2);
  HMENU view = GetSubMenu(ex, 0);
  ASSERT_TRUE(view);
  // The help id is attached to the popup itself, something the extended template can carry and the
  // older form cannot.
  EXPECT_EQ(GetMenuContextHelpId(view), 99u);
  EXPECT_EQ(GetMenuItemCount(view), 3);
  EXPECT_EQ(GetMenuState(ex, ID_VIEW_BAR, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // Type bits are reported together with the state bits, so a radio item that is not checked still
  // gives a nonzero value.
  EXPECT_EQ(GetMenuState(ex, ID_VIEW_RADIO, MF_BYCOMMAND), static_cast<UINT>(MFT_RADIOCHECK));
  EXPECT_EQ(GetMenuState(ex, 302, MF_BYCOMMAND), static_cast<UINT>(MFS_GRAYED));
  // A resource id that does not exist gives a null menu.
  EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(999)), nullptr);
}

TEST_F(Menus, SystemMenuIsARealMenuOwnedByItsWindow) {
  HWND w = Top();
  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_TRUE(IsMenu(sys));
  // The window's own copy is made once: a second request returns the same handle, so changes made
  // to it last.
  EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
  EXPECT_EQ(GetMenuDefaultItem(sys, FALSE, 0), static_cast<UINT>(SC_CLOSE));
  EXPECT_NE(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
  // A dialog frame has Move and Close only.
  HWND popup = Top(10, 10, 100, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  HMENU psys = GetSystemMenu(popup, FALSE);
  EXPECT_EQ(GetMenuState(psys, SC_MAXIMIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_NE(GetMenuState(psys, SC_MOVE, MF_BYCOMMAND), 0xFFFFFFFFu);
  // Revert drops the copy; the window's destruction drops the new one.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  HMENU again = GetSystemMenu(w, FALSE);
  ASSERT_TRUE(IsMenu(again));
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(again));
  // The child hangs on `popup`, because `w` is already destroyed at this point.
  HWND child = Child(popup, 0, 0, 10, 10);
  EXPECT_EQ(GetSystemMenu(child, FALSE), nullptr);
}

TEST_F(Menus, WindowMenuBarTakesClientSpaceAndGoesWithTheWindow) {
  HWND w = Top();
  RECT before, after;
  GetClientRect(w, &before);
  // Not tracked, since a menu set on a window is destroyed along with that window. The last check
  // of this test relies on it.
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU));
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  GetClientRect(w, &after);
  // The bar takes its height from the client area, so with an unchanged window size the client
  // height shrinks by SM_CYMENU.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  // A refused handle leaves the present bar in place, and the rectangles below are still read from
  // it.
  EXPECT_FALSE(SetMenu(w, reinterpret_cast<HMENU>(0x4321)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  // Lets pending painting finish, since pixels are read from the screen further down.
  nv::test::RunUntilIdle();
  EXPECT_TRUE(DrawMenuBar(w));
  // The bar's items lie on the bar; the right-justified one at its right end.
  RECT file, help, client;
  ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &file));
  ASSERT_TRUE(GetMenuItemRect(w, bar, 2, &help));
  GetClientRect(w, &client);
  // Item rectangles are in screen coordinates, so the client rectangle is converted to match. The
  // count of 2 treats the RECT as its two corner points.
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // Rectangle bottoms are exclusive, so the difference of 1 means one row of pixels lies between
  // the items and the client area.
  EXPECT_EQ(file.bottom, client.top - 1);
  EXPECT_EQ(file.left, client.left);
  EXPECT_EQ(help.right, client.right);
  POINT mid{(file.left + file.right) / 2, (file.top + file.bottom) / 2};
  EXPECT_EQ(MenuItemFromPoint(w, bar, mid), 0);
  // The menu text is drawn on the bar.
  bool dark = false;
  // Scans the whole File item, since the position of the glyphs is not known. One pixel of exactly
  // the menu text colour is enough.
  for (int x = file.left; x < file.right; ++x)
    for (int y = file.top; y < file.bottom; ++y)
      if (nv::test::ScreenPixel(x, y) == GetSysColor(COLOR_MENUTEXT)) dark = true;
  EXPECT_TRUE(dark);
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(Menus, LoadBitmapGoesThroughTheModulesResources) {
  HBITMAP bm = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDB_TINY));
  ASSERT_TRUE(bm);
  BITMAP b{};
  ASSERT_TRUE(GetObject(bm, sizeof b, &b));
  EXPECT_EQ(b.bmWidth, 3);
  EXPECT_EQ(b.bmHeight, 2);
  // A bitmap's pixels are read through a memory DC. It has to be selected out again before
  // DeleteObject, because a bitmap still selected into a DC cannot be deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  EXPECT_EQ(LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(4321)), nullptr);
  // A null module means the system's predefined bitmaps instead of the program's resources. The
  // caller still deletes the result.
  HBITMAP check = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECK));
  ASSERT_TRUE(check);
  ASSERT_TRUE(GetObject(check, sizeof b, &b));
  EXPECT_EQ(b.bmWidth, GetSystemMetrics(SM_CXMENUCHECK));
  DeleteObject(check);
}

// ------------------------------------------------------------------ tracking

class Tracking : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    owner_ = Top();
    // Creating the window produces messages of its own. They are run and cleared here so that a
    // test's records start with its menu.
    nv::test::RunUntilIdle();
    Recorder::Get().Clear();
  }
  // Runs `onIdle` at the menu loop's first idle moment (the popup is up).
  void AtFirstIdle(std::function<void(HWND popup)> onIdle) { AtIdle({onIdle}); }
  // Runs the steps at the menu loop's idle moments, one each.
  void AtIdle(std::vector<std::function<void(HWND popup)>> steps) {
    // The counter is shared because the handler is stored and outlives this call, and copies of it
    // must advance the same index. Once the steps are used up, later idle messages do nothing, so
    // the last step has to lead to the menu closing or TrackPopupMenu never returns.
    auto next = std::make_shared<size_t>(0);
    // Takes the place of the owner's earlier handler, so each call starts a fresh list of steps.
    Recorder::Get().handlers[owner_] = [steps, next](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
      // For a menu, lParam is the popup's window, which is passed to the step. The index moves on
      // before the step runs, so an idle message that arrives during a step cannot start the same
      // step again.
      if (m == WM_ENTERIDLE && wp == MSGF_MENU && *next < steps.size()) steps[(*next)++](reinterpret_cast<HWND>(lp));
      return false;
    };
  }
  static void Keys(std::initializer_list<UINT> keys) {
    for (UINT k : keys) nv::test::Key(k);
  }
  HWND owner_ = nullptr;
};

TEST_F(Tracking, KeysChooseACommandAndTheNotificationsArrive) {
  HMENU file = FilePopup();
  // Nothing is selected when the popup opens: the first Down selects New, the second Open, and
  // Enter chooses it.
  AtFirstIdle([](HWND) { Keys({VK_DOWN, VK_DOWN, VK_RETURN}); });
  UINT cmd = TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr);
  EXPECT_EQ(cmd, static_cast<UINT>(ID_FILE_OPEN));
  auto seq = Recorder::Get().Messages(
      owner_, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
  // WM_COMMAND is in the filter but not in the expected list: with TPM_RETURNCMD the id comes back
  // as the result and no command is sent.
  EXPECT_EQ(seq,
            (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP}));
  auto select = Recorder::Get().Entries(WM_MENUSELECT);
  ASSERT_GE(select.size(), 3u);
  // One WM_MENUSELECT for each Down, in order: New, then Open.
  EXPECT_EQ(LOWORD(select[0].wp), static_cast<WORD>(ID_FILE_NEW));
  EXPECT_EQ(LOWORD(select[1].wp), static_cast<WORD>(ID_FILE_OPEN));
  EXPECT_TRUE(HIWORD(select[1].wp) & MF_HILITE);
  EXPECT_EQ(select[1].lp, reinterpret_cast<LPARAM>(file));
  // The last one says the menu closed.
  EXPECT_EQ(HIWORD(select.back().wp), 0xFFFF);
  EXPECT_EQ(select.back().lp, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), owner_);  // the popup never took the activation
  // The item lost its highlight with the menu.
  EXPECT_EQ(GetMenuState(file, ID_FILE_OPEN, MF_BYCOMMAND) & MF_HILITE, 0u);
}

TEST_F(Tracking, TheSelectedItemIsDrawnHighlighted) {
  HMENU file = FilePopup();
  COLORREF selected = 0, plain = 0;
  // Two steps are needed: the key goes in at the first idle moment, and the pixels are read at the
  // next one, when the new selection has been handled. The steps may refer to the test's locals
  // because they run before TrackPopupMenu returns.
  AtIdle({[](HWND) { nv::test::Key(VK_DOWN); },
          [&](HWND popup) {
            RECT r0, r1;
            // A null window is passed for a popup's items. The result is in screen coordinates, so
            // the popup's client origin is subtracted below before a window pixel is read.
            GetMenuItemRect(nullptr, file, 0, &r0);
            GetMenuItemRect(nullptr, file, 1, &r1);
            POINT o{0, 0};
            ClientToScreen(popup, &o);
            NvUserFlushSurfaces();
            // The sample lies 2 across and 1 down from the item's corner, where background is
            // expected and not text.
            selected = nv::test::WindowPixel(popup, r0.left - o.x + 2, r0.top - o.y + 1);
            plain = nv::test::WindowPixel(popup, r1.left - o.x + 2, r1.top - o.y + 1);
            // Closes the menu, without which the tracking call would not return.
            nv::test::Key(VK_ESCAPE);
          }});
  TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr);
  EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(plain, GetSysColor(COLOR_MENU));
}

TEST_F(Tracking, WithoutReturnCmdTheCommandIsPosted) {
  HMENU file = FilePopup();
  AtFirstIdle([](HWND) { Keys({VK_DOWN, VK_RETURN}); });
  // Without TPM_RETURNCMD the result only tells success. The command waits in the queue, so the
  // queue must run before the records are read.
  EXPECT_TRUE(TrackPopupMenu(file, 0, 200, 150, 0, owner_, nullptr));
  nv::test::RunUntilIdle();
  auto cmds = Recorder::Get().Entries(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wp, static_cast<WPARAM>(ID_FILE_NEW));
}

TEST_F(Tracking, EscapeSeparatorsDisabledItemsAndSubMenus) {
  HMENU file = FilePopup();
  // Up from nothing wraps to the last item; into Recent with Right, Two, Enter.
  AtFirstIdle([](HWND) { Keys({VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}); });
  // Up selects Recent, Right opens it with One selected, Down moves to Two, and Enter returns 502.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 502);
  // One for the File popup and one for Recent when it opens.
  EXPECT_GE(Recorder::Get().Count(owner_, WM_INITMENUPOPUP), 2u);
  // Down past the separator lands on the disabled Exit: Enter does nothing, Escape closes.
  Recorder::Get().Clear();
  AtFirstIdle([](HWND) { Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}); });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  auto select = Recorder::Get().Entries(WM_MENUSELECT);
  ASSERT_GE(select.size(), 4u);
  // The Downs give New, Open and Exit. The separator is passed over without a select message of
  // its own, so Exit is the third entry.
  EXPECT_EQ(LOWORD(select[2].wp), static_cast<WORD>(ID_FILE_EXIT));
  EXPECT_TRUE(HIWORD(select[2].wp) & MF_GRAYED);
  // In a sub-menu Escape goes back one level, Left too.
  AtFirstIdle([](HWND) { Keys({VK_UP, VK_RIGHT, VK_ESCAPE, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}); });
  // Up selects Recent, Right opens it and Escape returns to it; Right opens it again and Left
  // returns once more. The next Up goes to Exit, the one after skips the separator to Open, and
  // Enter chooses that.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), ID_FILE_OPEN);
}

TEST_F(Tracking, MnemonicsAndMenuChar) {
  HMENU file = FilePopup();
  AtFirstIdle([](HWND) { nv::test::Type("o"); });
  // The typed letter is lower case and the mnemonic upper case, so matching ignores case, and a
  // match runs the command without Enter.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), ID_FILE_OPEN);
  // R opens Recent (a popup), T chooses Two inside it.
  AtFirstIdle([](HWND) { nv::test::Type("rt"); });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 502);
  // A character no item has is asked of the owner, who picks item 1.
  Recorder::Get().Clear();
  // Replaces the handler that AtFirstIdle installed, since this one also has to answer WM_MENUCHAR
  // with a result.
  Recorder::Get().handlers[owner_] = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_ENTERIDLE) {
      static int n = 0;
      // Idle messages can come more than once, and the counter keeps the letter from being typed
      // again.
      if (++n == 1) nv::test::Type("z");
      return false;
    }
    if (m == WM_MENUCHAR) {
      EXPECT_EQ(LOWORD(wp), 'z');
      EXPECT_TRUE(HIWORD(wp) & MF_POPUP);
      *r = MAKELRESULT(1, MNC_EXECUTE);
      // True says that the message is answered and the result in `r` counts. Its low word is the
      // item position 1 and its high word MNC_EXECUTE, so Open is run as if chosen.
      return true;
    }
    return false;
  };
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), ID_FILE_OPEN);
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_MENUCHAR), 1u);
}

TEST_F(Tracking, ClicksChooseItemsAndAClickOutsideDismisses) {
  HMENU file = FilePopup();
  AtFirstIdle([file](HWND) {
    RECT r;
    // The rectangle is asked for inside the step, because the items have a place on the screen
    // only while the popup is up.
    ASSERT_TRUE(GetMenuItemRect(nullptr, file, 1, &r));
    nv::test::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    nv::test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), ID_FILE_OPEN);
  // Hovering Recent opens it; a click on its item chooses it.
  AtIdle({[file](HWND) {
            RECT r;
            ASSERT_TRUE(GetMenuItemRect(nullptr, file, 4, &r));
            nv::test::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          },
          [file](HWND) {
            RECT two;
            // By the second idle moment hovering has opened Recent, so its own items can be
            // located. Position 1 is Two.
            ASSERT_TRUE(GetMenuItemRect(nullptr, GetSubMenu(file, 4), 1, &two));
            nv::test::Click((two.left + two.right) / 2, (two.top + two.bottom) / 2);
          }});
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 502);
  // A click on a disabled item keeps the menu; one outside closes it.
  AtFirstIdle([file](HWND) {
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, file, 3, &r));
    nv::test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The popup was opened at 200, 150, so 5, 5 is well outside it. The result 0 shows that the
    // earlier click on Exit chose nothing.
    nv::test::Click(5, 5);
  });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  // The right button chooses only with TPM_RIGHTBUTTON.
  AtFirstIdle([file](HWND) {
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, file, 0, &r));
    nv::test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, 1);
    // The right click is ignored here, so Escape is needed to close the menu. In the next run the
    // same click chooses the item and no Escape follows.
    nv::test::Key(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  AtFirstIdle([file](HWND) {
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, file, 0, &r));
    nv::test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, 1);
  });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_RIGHTBUTTON, 200, 150, 0, owner_, nullptr), ID_FILE_NEW);
}

TEST_F(Tracking, AlignmentFlagsPlaceThePopup) {
  HMENU file = FilePopup();
  // `right` and `bottom` tell which edge of the popup must meet the given point. With
  // TPM_RIGHTALIGN at 400, 300 the right edge is at 400 and the top at 300.
  struct Case {
    UINT flags;
    bool right, bottom;
  } cases[] = {{TPM_LEFTALIGN | TPM_TOPALIGN, false, false},
               {TPM_RIGHTALIGN, true, false},
               {TPM_BOTTOMALIGN, false, true},
               {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, true, true}};
  for (const Case& c : cases) {
    RECT got{};
    AtFirstIdle([&got](HWND popup) {
      GetWindowRect(popup, &got);
      nv::test::Key(VK_ESCAPE);
    });
    TrackPopupMenu(file, c.flags | TPM_RETURNCMD, 400, 300, 0, owner_, nullptr);
    EXPECT_EQ(c.right ? got.right : got.left, 400) << c.flags;
    EXPECT_EQ(c.bottom ? got.bottom : got.top, 300) << c.flags;
  }
  // Near the screen's corner the popup turns back onto the screen.
  RECT got{};
  AtFirstIdle([&got](HWND popup) {
    GetWindowRect(popup, &got);
    nv::test::Key(VK_ESCAPE);
  });
  // The point is the last pixel of the 1280 by 1024 screen, so a popup that simply opened right
  // and down would lie almost wholly off it.
  TrackPopupMenu(file, TPM_RETURNCMD, 1279, 1023, 0, owner_, nullptr);
  EXPECT_LE(got.right, 1280);
  EXPECT_LE(got.bottom, 1024);
  // The upper bounds alone would also hold for the empty rectangle `got` starts with. A real width
  // shows that the step ran and the popup was not squeezed away.
  EXPECT_GT(got.right - got.left, 20);
}

TEST_F(Tracking, NoNotifySilencesTheOwner) {
  HMENU file = FilePopup();
  // With TPM_NONOTIFY no WM_ENTERIDLE arrives, so the steps of AtFirstIdle would never run. The
  // keys are queued beforehand and the menu loop finds them waiting.
  nv::test::Key(VK_DOWN);
  nv::test::Key(VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 200, 150, 0, owner_, nullptr), ID_FILE_NEW);
  EXPECT_TRUE(Recorder::Get()
                  .Messages(owner_, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE,
                                     WM_EXITMENULOOP})
                  .empty());
}

TEST_F(Tracking, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU m = Track(CreatePopupMenu());
  // For an owner-drawn item the last argument is not text but a value of the caller's, which comes
  // back as itemData when the item is measured and drawn.
  AppendMenu(m, MF_OWNERDRAW, 11, reinterpret_cast<LPCSTR>(0x1111));
  AppendMenu(m, MF_OWNERDRAW, 12, reinterpret_cast<LPCSTR>(0x2222));
  std::vector<std::pair<UINT, ULONG_PTR>> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  // Captures the test's locals by reference, which works because the messages arrive while
  // TrackPopupMenu is still running.
  Recorder::Get().handlers[owner_] = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* r) {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
      measured.push_back({mis->itemID, mis->itemData});
      // The owner decides the size by writing into the structure. The height of 30 is found again
      // in the drawing rectangle below.
      mis->itemWidth = 90;
      mis->itemHeight = 30;
      *r = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      // The structure is copied because the pointer is good only during the message. The device
      // context inside the copy must not be used afterwards.
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      *r = TRUE;
      return true;
    }
    if (msg == WM_ENTERIDLE) {
      static int n = 0;
      if (++n == 1) Keys({VK_DOWN, VK_DOWN, VK_RETURN});
    }
    return false;
  };
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 12);
  // Each item is measured exactly once, in item order, while drawing may be asked for more often.
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[1], (std::pair<UINT, ULONG_PTR>{12, 0x2222}));
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  // For menus this field carries the menu handle, although its type is a window.
  EXPECT_EQ(drawn[0].hwndItem, reinterpret_cast<HWND>(m));
  EXPECT_EQ(drawn[0].rcItem.bottom - drawn[0].rcItem.top, 30);
  bool selected = false;
  // Looks for the redraw that the selection itself causes, on item 12 with its own data, and not
  // just the first full drawing.
  for (auto& d : drawn)
    if (d.itemID == 12 && (d.itemState & ODS_SELECTED) && d.itemAction == ODA_SELECT && d.itemData == 0x2222)
      selected = true;
  EXPECT_TRUE(selected);
}

TEST_F(Tracking, EndMenuAndBadCalls) {
  HMENU file = FilePopup();
  AtFirstIdle([](HWND) { EndMenu(); });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  // The loop has ended by now, so there is no menu left to close and the call reports failure.
  EXPECT_FALSE(EndMenu());
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x999), 0, 0, 0, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(file, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(Tracking, MenuBarAltNavigationAndClicks) {
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU));
  SetMenu(owner_, bar);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  // One handler serves all three phases of this test, and storing a function here arms it for the
  // next menu loop.
  auto firstIdle = std::make_shared<std::function<void()>>();
  Recorder::Get().handlers[owner_] = [firstIdle](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_ENTERIDLE && wp == MSGF_MENU && *firstIdle) {
      // The function is copied out and the holder emptied before the call, so that a further idle
      // message does not run it again.
      auto f = *firstIdle;
      *firstIdle = nullptr;
      f();
    }
    return false;
  };
  // Alt alone selects the bar; Down opens File; Enter chooses New.
  *firstIdle = [] { Keys({VK_DOWN, VK_RETURN}); };
  // The key only queues input. The menu loop starts while the queue is run on the next line, and
  // the keys for the menu are sent from inside it.
  nv::test::Key(VK_MENU);
  nv::test::RunUntilIdle();
  auto cmds = Recorder::Get().Entries(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wp), static_cast<WORD>(ID_FILE_NEW));
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 1u);
  // FALSE means that the loop was started from a window's menu bar, not by TrackPopupMenu.
  EXPECT_EQ(Recorder::Get().Entries(WM_ENTERMENULOOP)[0].wp, static_cast<WPARAM>(FALSE));
  // Alt+E opens Edit; Right moves to About (a command on the bar), Enter runs it.
  Recorder::Get().Clear();
  *firstIdle = [] { Keys({VK_RIGHT, VK_RETURN}); };
  // Alt is held while E is pressed, so that the letter counts as a mnemonic of the bar.
  nv::test::KeyDown(VK_MENU);
  nv::test::Key('E');
  nv::test::KeyUp(VK_MENU);
  nv::test::RunUntilIdle();
  cmds = Recorder::Get().Entries(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wp), static_cast<WORD>(ID_HELP_ABOUT));
  // A click on File opens it; a click on Open chooses it.
  Recorder::Get().Clear();
  RECT fileItem;
  // Items on the bar are asked for with the window that owns the bar, while popup items below use
  // a null window.
  ASSERT_TRUE(GetMenuItemRect(owner_, bar, 0, &fileItem));
  *firstIdle = [bar] {
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, GetSubMenu(bar, 0), 1, &r));
    nv::test::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    nv::test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  nv::test::Click((fileItem.left + fileItem.right) / 2, (fileItem.top + fileItem.bottom) / 2);
  nv::test::RunUntilIdle();
  cmds = Recorder::Get().Entries(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wp), static_cast<WORD>(ID_FILE_OPEN));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Tracking, AltSpaceOpensTheSystemMenuWhoseCommandsAreSysCommands) {
  Recorder::Get().handlers[owner_] = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_ENTERIDLE && wp == MSGF_MENU) {
      static int n = 0;
      if (++n == 1) nv::test::Type("c");  // &Close
    }
    return false;
  };
  nv::test::KeyDown(VK_MENU);
  nv::test::Key(VK_SPACE);
  nv::test::KeyUp(VK_MENU);
  nv::test::RunUntilIdle();
  // Commands of the system menu arrive as WM_SYSCOMMAND, so WM_COMMAND would find nothing here.
  auto sys = Recorder::Get().Entries(WM_SYSCOMMAND);
  bool close = false;
  // Opening the menu from the keyboard is itself a WM_SYSCOMMAND, so the whole list is searched.
  // The low four bits are reserved for the system and must be masked off before comparing.
  for (auto& s : sys)
    if ((s.wp & 0xFFF0) == SC_CLOSE) close = true;
  EXPECT_TRUE(close);
  // The default handling of SC_CLOSE closes the window, and so the owner is gone before the
  // fixture is torn down.
  EXPECT_FALSE(IsWindow(owner_));
}

// Alt pressed with another key is no call for the menu bar, also when an
// accelerator takes that key (it never reaches DefWindowProc); and a disabled
// window's bar does not open from the keyboard: keys still queued while a
// modal dialog comes up reach its disabled owner.
TEST_F(Tracking, AltWithAnAcceleratorKeyOrOnADisabledWindowOpensNoMenu) {
  SetMenu(owner_, LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU)));
  nv::test::RunUntilIdle();
  // A menu loop that starts all the same ends at once, and is counted.
  Recorder::Get().handlers[owner_] = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_ENTERIDLE && wp == MSGF_MENU) EndMenu();
    return false;
  };
  ACCEL settings = {FVIRTKEY | FALT, VK_F7, ID_FILE_NEW};
  HACCEL accel = CreateAcceleratorTable(&settings, 1);
  // A loop of its own is needed so that the accelerator table sees each message first. A message
  // it takes is not dispatched, so the window procedure never learns that F7 was pressed while Alt
  // was down.
  auto pump = [&] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(owner_, accel, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };
  Recorder::Get().Clear();
  // Alt comes up before F7, as when both are let go at once.
  nv::test::KeyDown(VK_MENU);
  nv::test::KeyDown(VK_F7);
  nv::test::KeyUp(VK_MENU);
  nv::test::KeyUp(VK_F7);
  pump();
  auto commands = Recorder::Get().Entries(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The high word 1 marks a command that came from an accelerator; a menu gives 0.
  EXPECT_EQ(commands[0].wp, MAKEWPARAM(ID_FILE_NEW, 1));
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 0u);

  EnableWindow(owner_, FALSE);
  // Both keys that can select the bar are tried on the disabled window, each with its own run of
  // the queue.
  nv::test::Key(VK_MENU);
  pump();
  nv::test::Key(VK_F10);
  pump();
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 0u);
  // Enabled again, Alt alone selects the bar as before.
  EnableWindow(owner_, TRUE);
  nv::test::Key(VK_MENU);
  pump();
  // The records were not cleared since the first phase, so 1 means that only this last Alt opened
  // the bar. It also shows that the zeros above did not come from a bar that cannot open at all.
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 1u);
  DestroyAcceleratorTable(accel);
}

// Shift+F10 and the Application key ask the focused window for its context
// menu from the keyboard (the position -1, -1) and open no menu bar; F10
// alone still selects the bar.
TEST_F(Tracking, ShiftF10AndTheApplicationKeyAskForTheContextMenu) {
  SetMenu(owner_, LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU)));
  Recorder::Get().handlers[owner_] = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_ENTERIDLE && wp == MSGF_MENU) EndMenu();
    return false;
  };
  // Keyboard input goes to the focused window, which is the one asked for its context menu.
  SetFocus(owner_);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  nv::test::KeyDown(VK_SHIFT);
  nv::test::Key(VK_F10);
  nv::test::KeyUp(VK_SHIFT);
  nv::test::RunUntilIdle();
  auto asked = Recorder::Get().Entries(WM_CONTEXTMENU);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].hwnd, owner_);
  EXPECT_EQ(asked[0].wp, reinterpret_cast<WPARAM>(owner_));
  // A real click would carry a position. The packed pair -1, -1 makes the whole lParam -1.
  EXPECT_EQ(asked[0].lp, static_cast<LPARAM>(-1));
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 0u);

  Recorder::Get().Clear();
  nv::test::Key(VK_APPS);
  nv::test::RunUntilIdle();
  asked = Recorder::Get().Entries(WM_CONTEXTMENU);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].lp, static_cast<LPARAM>(-1));

  // With Ctrl or Alt as well it is no call for the context menu.
  for (const UINT modifier : {static_cast<UINT>(VK_CONTROL), static_cast<UINT>(VK_MENU)}) {
    Recorder::Get().Clear();
    nv::test::KeyDown(modifier);
    nv::test::KeyDown(VK_SHIFT);
    nv::test::Key(VK_F10);
    // Shift is released before the outer modifier, so F10 is pressed and released while both are
    // held.
    nv::test::KeyUp(VK_SHIFT);
    nv::test::KeyUp(modifier);
    nv::test::RunUntilIdle();
    EXPECT_TRUE(Recorder::Get().Entries(WM_CONTEXTMENU).empty()) << modifier;
  }

  Recorder::Get().Clear();
  nv::test::Key(VK_F10);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(Recorder::Get().Entries(WM_CONTEXTMENU).empty());
  EXPECT_EQ(Recorder::Get().Count(owner_, WM_ENTERMENULOOP), 1u);
}

// ------------------------------------------------------------------ accelerators

TEST(Accelerators, TablesAreCreatedCopiedAndDestroyed) {
  // With FVIRTKEY the key is a virtual key code. The third entry has no flags, so its 'a' is a
  // character and the case matters.
  ACCEL in[3] = {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                 {FVIRTKEY | FSHIFT | FCONTROL, VK_F1, ID_HELP_ABOUT},
                 {0, 'a', ID_EDIT_COPY}};
  HACCEL h = CreateAcceleratorTable(in, 3);
  ASSERT_TRUE(h);
  // A null buffer asks for the number of entries, so a caller can size its array.
  EXPECT_EQ(CopyAcceleratorTable(h, nullptr, 0), 3);
  ACCEL out[3] = {};
  EXPECT_EQ(CopyAcceleratorTable(h, out, 2), 2);
  EXPECT_EQ(out[1].key, VK_F1);
  EXPECT_EQ(out[1].fVirt, FVIRTKEY | FSHIFT | FCONTROL);
  EXPECT_EQ(out[1].cmd, ID_HELP_ABOUT);
  // Only two entries were asked for, so the third must still hold the zeros it was initialised
  // with.
  EXPECT_EQ(out[2].cmd, 0);
  EXPECT_TRUE(DestroyAcceleratorTable(h));
  EXPECT_FALSE(DestroyAcceleratorTable(h));
  // A destroyed table has no entries, so the count is 0, the same as for a failed call.
  EXPECT_EQ(CopyAcceleratorTable(h, nullptr, 0), 0);
  EXPECT_EQ(CreateAcceleratorTable(in, 0), nullptr);
  EXPECT_EQ(CreateAcceleratorTable(nullptr, 2), nullptr);
}

TEST(Accelerators, LoadReadsTheSixByteRecords) {
  HACCEL h = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_ACCEL));
  ASSERT_TRUE(h);
  // Loading the same resource again returns the same handle, so a table loaded this way is shared.
  // That is why these tests do not destroy it.
  EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_ACCEL)), h);
  ASSERT_EQ(CopyAcceleratorTable(h, nullptr, 0), 4);
  ACCEL a[4];
  CopyAcceleratorTable(h, a, 4);
  EXPECT_EQ(a[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(a[0].key, 'N');
  EXPECT_EQ(a[0].cmd, ID_FILE_NEW);
  EXPECT_EQ(a[2].fVirt, FVIRTKEY | FALT);
  // Entry 3 has no FVIRTKEY flag and so is a character accelerator, matched against WM_CHAR and
  // not against a key press.
  EXPECT_EQ(a[3].fVirt, 0);
  EXPECT_EQ(a[3].key, 'a');
  EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(9999)), nullptr);
}

// Takes the window helpers and the cleanup from the menu fixture, but makes its own window in each
// test instead of the tracking fixture's owner.
class Translate : public Menus {};

TEST_F(Translate, KeysWithExactModifiersBecomeCommands) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  HACCEL h = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_ACCEL));
  std::vector<WPARAM> commands;
  Recorder::Get().handlers[w] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_COMMAND) commands.push_back(wp);
    return false;
  };
  auto pump = [&] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message that became a command must go no further, or the same key would also be typed
      // into the window.
      if (TranslateAccelerator(w, h, &msg)) continue;
      // Needed for the character accelerators: it turns the key press into a WM_CHAR, which then
      // comes through this loop and can match 'a'.
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };
  struct Case {
    std::vector<UINT> held;
    UINT key;
    int command;  // 0: none
  } cases[] = {
      {{VK_CONTROL}, 'N', ID_FILE_NEW},
      {{}, 'N', 0},
      {{VK_CONTROL, VK_SHIFT}, 'N', 0},  // modifiers must match exactly
      {{VK_CONTROL, VK_SHIFT}, VK_F1, ID_HELP_ABOUT},
      {{VK_CONTROL}, VK_F1, 0},
      {{VK_MENU}, 'X', ID_FILE_EXIT},
      {{}, 'A', ID_EDIT_COPY},  // a character accelerator: the typed 'a'
      {{VK_SHIFT}, 'A', 0},     // 'A' is another character
  };
  for (const Case& c : cases) {
    commands.clear();
    // The held keys go down in order and come up in reverse, so the tested key lies inside all of
    // them. Nothing is left held for the next case.
    for (UINT k : c.held) nv::test::KeyDown(k);
    nv::test::Key(c.key);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) nv::test::KeyUp(*it);
    pump();
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u) << c.key;
      // Exactly one command for each press, although both the press and the release of the key
      // pass through the loop. The high word 1 marks an accelerator.
      EXPECT_EQ(commands[0], MAKEWPARAM(c.command, 1)) << c.key;
    } else {
      EXPECT_TRUE(commands.empty()) << c.key;
    }
  }
}

TEST_F(Translate, DisabledMenuCommandsAreSwallowed) {
  HWND w = Top();
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MENU));  // Exit is grayed
  SetMenu(w, bar);
  nv::test::RunUntilIdle();
  ACCEL a[2] = {{FVIRTKEY | FCONTROL, 'Q', ID_FILE_EXIT}, {FVIRTKEY | FCONTROL, 'W', ID_FILE_NEW}};
  HACCEL h = CreateAcceleratorTable(a, 2);
  // The message is made by hand and never queued, so no real key press sets the modifier state.
  // SetKeyboardState supplies it below, where the high bit 0x80 means that Ctrl is down.
  MSG msg{w, WM_KEYDOWN, 'Q', 0, 0, {}};
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  // The key counts as handled although Exit is grayed: the result is 1, so the caller does not
  // dispatch it, and no command is sent.
  EXPECT_EQ(TranslateAccelerator(w, h, &msg), 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_COMMAND), 0u);
  // The window is told through WM_INITMENU before the item's state counts, which gives a program
  // the chance to enable or gray its items first.
  EXPECT_EQ(Recorder::Get().Count(w, WM_INITMENU), 1u);
  msg.wParam = 'W';
  // Ctrl is still down in the keyboard state, so Ctrl+W matches the second entry. New is enabled,
  // and this time the command arrives.
  EXPECT_EQ(TranslateAccelerator(w, h, &msg), 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_COMMAND), 1u);
  // Ctrl is released again so that the changed keyboard state does not leak into later input.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  DestroyAcceleratorTable(h);
  // A destroyed table translates nothing, and the 0 tells the caller to treat the message as
  // usual.
  EXPECT_EQ(TranslateAccelerator(w, h, &msg), 0);
}

}  // namespace
