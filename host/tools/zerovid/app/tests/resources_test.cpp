// The program's resources as the frame and the application load them, and
// the About box over the program's own version block.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/FrameCommands.h"
#include "app/SetupDialogs.h"
#include "app/VersionInfo.h"
#include "doubles/RecordingFrame.h"

// Checks the menus, accelerators, strings, dialogs, toolbars and icon built into the running
// executable against ids and texts spelled out here, then opens some of the dialogs. Lookups go
// through GetModuleHandle(nullptr), so the test binary itself must link the program's resources.
// Items and String turn a menu or a string id into plain values the tests compare whole. The setup
// windows work over a CRecordingFrame, which keeps the bytes and message boxes they would produce.
// No test leans on another's handles or windows.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

// Lists ids by position. A separator comes back as 0 and a submenu as UINT(-1); a null menu counts
// as -1 items, so the list is empty.
std::vector<UINT> Items(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) ids.push_back(::GetMenuItemID(menu, i));
  return ids;
}

std::string String(UINT id) {
  std::string s;
  NvLoadString(::GetModuleHandle(nullptr), id, s);
  return s;
}

}  // namespace

TEST(Resources, MenusHoldTheirCommandsInOrder) {
  HMENU main = ::LoadMenu(::GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(::GetMenuItemCount(main), 5);
  const UINT sep = 0;
  EXPECT_EQ(Items(::GetSubMenu(main, 0)), (std::vector<UINT>{57600, 57601, 57603, 57604, sep, 57616, sep, 57665}));
  EXPECT_EQ(Items(::GetSubMenu(main, 1)), std::vector<UINT>{ID_VIEW_PLACEHOLDER});
  EXPECT_EQ(Items(::GetSubMenu(main, 2)),
            (std::vector<UINT>{ID_SEND_MESSAGE, sep, ID_SEND_FILE, ID_ABORT_FILE_RECEIVE, sep, ID_SEND_DATA, sep,
                               ID_FLASH_FIRMWARE, ID_MAC_COMMAND}));
  // GetMenuState returns a set of flags, so the grey bit is masked out. The list check above is
  // what proves that the item exists.
  EXPECT_EQ(::GetMenuState(::GetSubMenu(main, 2), ID_SEND_DATA, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  // The count takes in separators too, as Items keeps them.
  EXPECT_EQ(Items(::GetSubMenu(main, 3)).size(), 14u);
  EXPECT_EQ(Items(::GetSubMenu(main, 4)), (std::vector<UINT>{57664, ID_HELP_TOPICS}));
  ::DestroyMenu(main);

  HMENU view = ::LoadMenu(::GetModuleHandle(nullptr), MAKEINTRESOURCE(131));
  ASSERT_NE(view, nullptr);
  // The popup is the first entry of a menu resource of its own, hence the step through GetSubMenu.
  const std::vector<UINT> items = Items(::GetSubMenu(view, 0));
  EXPECT_EQ(items.size(), 17u);
  EXPECT_EQ(items.front(), ID_VIEW_PER);
  EXPECT_EQ(items.back(), ID_VIEW_CUSTOMIZE);
  ::DestroyMenu(view);
}

TEST(Resources, KeysTextsAndDialogsAreThere) {
  HACCEL keys = ::LoadAccelerators(::GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
  ASSERT_NE(keys, nullptr);
  // With no buffer the call copies nothing and returns the number of entries.
  EXPECT_EQ(::CopyAcceleratorTable(keys, nullptr, 0), 13);
  ::DestroyAcceleratorTable(keys);
  // Seven fields split by \n, in the order an MFC document template reads them; the second is
  // empty, so the doubled \n must stay.
  EXPECT_EQ(String(128), "Zerovid\n\nZerovid\nZerovid Files (*.dlq)\n.dlq\nZerovid.Document\nZerovid Document");
  EXPECT_EQ(String(57344), "Zerovid");
  EXPECT_EQ(String(9), "Zerovid cannot start: OLE initialization failed.");
  // MFC shows the part before \n in the status bar and the part after it as the tooltip. The
  // comparison is exact, down to the differing case of the last letter.
  EXPECT_EQ(String(32893), "Set ADP NIBS\nSet ADP NIBs");
  // This proves only that each template is present, not that its dialog can be created.
  for (int id : {8, 159, 160, 164, 165, 167, 168, 173}) {
    EXPECT_NE(::FindResource(::GetModuleHandle(nullptr), MAKEINTRESOURCE(id), RT_DIALOG), nullptr) << id;
  }
}

TEST(Resources, TheVersionBlockNamesTheProgram) {
  const CVersionInfo info;
  EXPECT_STREQ(info.GetProductName(), "Zerovid");
  EXPECT_STREQ(info.GetCompanyName(), "Norvale");
  const std::string version = info.GetProductVersion();
  // Three commas mean four numbers, as in "1, 0, 0, 0".
  EXPECT_EQ(std::count(version.begin(), version.end(), ','), 3) << version;
  // Both sides come from the same block, so a new version number passes here; kFrameTitle in
  // program_x_test_support.h spells the title out and has to change with it.
  EXPECT_EQ(FormatFrameTitle(info), "Zerovid v" + DottedVersion(version));
}

TEST(Resources, TheAboutBoxShowsFourLines) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  CString text;
  about.GetDlgItemText(CAboutDlg::IDC_VERSION_TEXT, text);
  const CVersionInfo info;
  EXPECT_EQ(std::string(text), FormatAboutText(info));
  // The last line break must be the last two characters, so the text ends with one.
  EXPECT_EQ(std::string(text).rfind("\r\n"), std::string(text).size() - 2);
  about.DestroyWindow();
}

TEST(Resources, ControlSetupWindowSendsOnlyWhatReadsOnOk) {
  CRecordingFrame frame;
  CControlSetup dlg(frame);
  ASSERT_TRUE(dlg.Create(CControlSetup::IDD, nullptr));
  EXPECT_EQ(dlg.GetDlgItemInt(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, nullptr, FALSE), 3u);
  dlg.SetDlgItemText(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, "soon");
  // SendMessage returns only after the handler has run, so the checks can follow at once. The
  // refused OK must leave the window open, as the next step types into it.
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(frame.Writes().empty());
  EXPECT_EQ(frame.m_boxes.size(), 1u);
  dlg.SetDlgItemText(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, "5");
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  // Type 0x80, the fixed 0x80, length 6 low byte first, then the payload: flags 3 (link-quality
  // reports 2 plus synchronisation parameter 1) in four bytes and the period 5 in two.
  EXPECT_EQ(frame.Writes(), (std::vector<std::vector<BYTE>>{{0x80, 0x80, 6, 0, 3, 0, 0, 0, 5, 0}}));
  // OK may already have destroyed the window, so it is closed only if it still has a handle.
  if (dlg.m_hWnd) dlg.DestroyWindow();
}

TEST(Resources, ChannelSetupWindowNamesTheLevelAsItIsTyped) {
  CRecordingFrame frame;
  CChannelInfoDlg dlg(frame);
  ASSERT_TRUE(dlg.Create(CChannelInfoDlg::IDD, nullptr));
  CString text;
  dlg.GetDlgItemText(CChannelInfoLogic::IDC_LEVEL_DESCRIPTION, text);
  EXPECT_EQ(std::string(text), "Platform");
  // Setting an edit control's text notifies the dialog before the call returns, so the description
  // can be read straight away.
  dlg.SetDlgItemText(CChannelInfoLogic::IDC_LEVEL, "4");
  dlg.GetDlgItemText(CChannelInfoLogic::IDC_LEVEL_DESCRIPTION, text);
  EXPECT_EQ(std::string(text), "Network");
  EXPECT_FALSE(dlg.GetDlgItem(CPaneSetupLogic::IDC_UPDATE_PERIOD)->IsWindowEnabled());
  dlg.CheckDlgButton(CPaneSetupLogic::IDC_AUTO_UPDATE, BST_CHECKED);
  // CheckDlgButton changes the mark without sending BN_CLICKED, so the click is sent by hand to
  // make the dialog enable the period field.
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPaneSetupLogic::IDC_AUTO_UPDATE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(dlg.GetDlgItem(CPaneSetupLogic::IDC_AUTO_UPDATE)->m_hWnd));
  EXPECT_TRUE(dlg.GetDlgItem(CPaneSetupLogic::IDC_UPDATE_PERIOD)->IsWindowEnabled());
  dlg.DestroyWindow();
}

// Every toolbar of the program comes with a picture per button (16 x 15, the
// strip as wide as the buttons), each picture drawn rather than blank; the
// legacy panes' bars hold their commands in their order.
TEST(Resources, ToolbarsHaveAPicturePerButton) {
  struct Case {
    UINT id;
    // In strip order, with 0 for a separator.
    std::vector<WORD> commands;
  };
  const Case cases[] = {
      {128, {57600, 57601, 57603, 0, 32837, 32838, 0, 32833}},
      {161, {ID_SETUP_ELEMENTARY_STREAM, ID_REFRESH_SELECTED, ID_REFRESH_ALL}},
      {162, {ID_SETUP_NETWORK_INFO, ID_REFRESH_NETWORK_SELECTED, ID_REFRESH_NETWORK_ALL}},
      {163, {ID_SETUP_CHANNEL_INFO, ID_REFRESH_CHANNEL_SELECTED, ID_REFRESH_CHANNEL_ALL}},
      {166, {ID_SETUP_SIDB_INFO, ID_REFRESH_SIDB_SELECTED, ID_REFRESH_SIDB_ALL}},
      {169, {ID_REFRESH_TABLE_DUMP}},
      {171, {ID_SETUP_TABLE_DUMP, 32853}},
      {174, {ID_LL_RESET}},
      {176, {32878, 32880, 32890}},
      {177, {32885, 32889}},
  };
  const HINSTANCE module = ::GetModuleHandle(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HRSRC found = ::FindResource(module, MAKEINTRESOURCE(c.id), RT_TOOLBAR);
    ASSERT_NE(found, nullptr);
    const DWORD size = ::SizeofResource(module, found);
    ASSERT_GE(size, 8u);
    // The resource is a row of WORDs: version, picture width, picture height, entry count, then
    // one command per entry.
    const auto* words = static_cast<const WORD*>(::LockResource(::LoadResource(module, found)));
    EXPECT_EQ(words[1], 16);
    EXPECT_EQ(words[2], 15);
    // Keeps the read below inside the resource: toolbar 128 has 8 entries, so 8 + 2 * 8 = 24
    // bytes.
    ASSERT_EQ(size, 8u + 2u * words[3]);
    EXPECT_EQ(std::vector<WORD>(words + 4, words + 4 + words[3]), c.commands);

    HBITMAP strip = ::LoadBitmap(module, MAKEINTRESOURCE(c.id));
    ASSERT_NE(strip, nullptr);
    BITMAP bm{};
    ASSERT_NE(::GetObject(strip, sizeof bm, &bm), 0);
    // Separators have no picture: toolbar 128 has 8 entries, two of them 0, so 6 pictures and a
    // strip 96 pixels wide.
    const int buttons = static_cast<int>(std::count_if(c.commands.begin(), c.commands.end(), [](WORD w) { return w; }));
    EXPECT_EQ(bm.bmHeight, 15);
    EXPECT_EQ(bm.bmWidth, 16 * buttons);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, strip);
    for (int b = 0; b < buttons; ++b) {
      std::set<COLORREF> colours;
      // Button b owns columns 16 * b to 16 * b + 15, so button 2 covers 32 to 47. A single colour
      // over the whole cell counts as blank.
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x) colours.insert(::GetPixel(dc, 16 * b + x, y));
      EXPECT_GE(colours.size(), 2u) << "button " << b << " is blank";
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(strip);
  }
}

// Icon 128 is the frame's (its window class carries it) and the About box's.
TEST(Resources, TheIconShowsInTheAboutBox) {
  HICON icon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  BITMAP bm{};
  ASSERT_NE(::GetObject(info.hbmColor, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  // GetIconInfo hands out copies of both bitmaps, which the caller must delete; the icon from
  // LoadIcon is shared and is not destroyed.
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);

  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  // A nonzero answer shows that the control holds an icon, not which one.
  EXPECT_NE(about.SendDlgItemMessage(CAboutDlg::IDC_PROGRAM_ICON, STM_GETICON, 0, 0), 0);
  about.DestroyWindow();
}
