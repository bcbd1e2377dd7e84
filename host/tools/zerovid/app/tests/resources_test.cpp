// The program's resources as the frame and the application load them, and
// the About box over the program's own version block.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include "app/AboutDlg.h"
#include "app/FrameCommands.h"
#include "app/SetupDialogs.h"
#include "app/VersionInfo.h"
#include "doubles/RecordingFrame.h"

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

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
  EXPECT_EQ(::GetMenuState(::GetSubMenu(main, 2), ID_SEND_DATA, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(Items(::GetSubMenu(main, 3)).size(), 14u);
  EXPECT_EQ(Items(::GetSubMenu(main, 4)), (std::vector<UINT>{57664, ID_HELP_TOPICS}));
  ::DestroyMenu(main);

  HMENU view = ::LoadMenu(::GetModuleHandle(nullptr), MAKEINTRESOURCE(131));
  ASSERT_NE(view, nullptr);
  const std::vector<UINT> items = Items(::GetSubMenu(view, 0));
  EXPECT_EQ(items.size(), 17u);
  EXPECT_EQ(items.front(), ID_VIEW_PER);
  EXPECT_EQ(items.back(), ID_VIEW_CUSTOMIZE);
  ::DestroyMenu(view);
}

TEST(Resources, KeysTextsAndDialogsAreThere) {
  HACCEL keys = ::LoadAccelerators(::GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(::CopyAcceleratorTable(keys, nullptr, 0), 13);
  ::DestroyAcceleratorTable(keys);
  EXPECT_EQ(String(128), "Zerovid\n\nZerovid\nZerovid Files (*.dlq)\n.dlq\nZerovid.Document\nZerovid Document");
  EXPECT_EQ(String(57344), "Zerovid");
  EXPECT_EQ(String(9), "Zerovid cannot start: OLE initialization failed.");
  EXPECT_EQ(String(32893), "Set ADP NIBS\nSet ADP NIBs");
  for (int id : {8, 159, 160, 164, 165, 167, 168, 173}) {
    EXPECT_NE(::FindResource(::GetModuleHandle(nullptr), MAKEINTRESOURCE(id), RT_DIALOG), nullptr) << id;
  }
}

TEST(Resources, TheVersionBlockNamesTheProgram) {
  const CVersionInfo info;
  EXPECT_STREQ(info.GetProductName(), "Zerovid");
  EXPECT_STREQ(info.GetCompanyName(), "Norvale");
  const std::string version = info.GetProductVersion();
  EXPECT_EQ(std::count(version.begin(), version.end(), ','), 3) << version;
  EXPECT_EQ(FormatFrameTitle(info), "Zerovid v" + DottedVersion(version));
}

TEST(Resources, TheAboutBoxShowsFourLines) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  CString text;
  about.GetDlgItemText(CAboutDlg::IDC_VERSION_TEXT, text);
  const CVersionInfo info;
  EXPECT_EQ(std::string(text), FormatAboutText(info));
  EXPECT_EQ(std::string(text).rfind("\r\n"), std::string(text).size() - 2);
  about.DestroyWindow();
}

TEST(Resources, ControlSetupWindowSendsOnlyWhatReadsOnOk) {
  CRecordingFrame frame;
  CControlSetup dlg(frame);
  ASSERT_TRUE(dlg.Create(CControlSetup::IDD, nullptr));
  EXPECT_EQ(dlg.GetDlgItemInt(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, nullptr, FALSE), 3u);
  dlg.SetDlgItemText(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, "soon");
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(frame.Writes().empty());
  EXPECT_EQ(frame.m_boxes.size(), 1u);
  dlg.SetDlgItemText(CControlSetupLogic::IDC_REPORT_OUTPUT_PERIOD, "5");
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(frame.Writes(), (std::vector<std::vector<BYTE>>{{0x80, 0x80, 6, 0, 3, 0, 0, 0, 5, 0}}));
  if (dlg.m_hWnd) dlg.DestroyWindow();
}

TEST(Resources, ChannelSetupWindowNamesTheLevelAsItIsTyped) {
  CRecordingFrame frame;
  CChannelInfoDlg dlg(frame);
  ASSERT_TRUE(dlg.Create(CChannelInfoDlg::IDD, nullptr));
  CString text;
  dlg.GetDlgItemText(CChannelInfoLogic::IDC_LEVEL_DESCRIPTION, text);
  EXPECT_EQ(std::string(text), "Platform");
  dlg.SetDlgItemText(CChannelInfoLogic::IDC_LEVEL, "4");
  dlg.GetDlgItemText(CChannelInfoLogic::IDC_LEVEL_DESCRIPTION, text);
  EXPECT_EQ(std::string(text), "Network");
  EXPECT_FALSE(dlg.GetDlgItem(CPaneSetupLogic::IDC_UPDATE_PERIOD)->IsWindowEnabled());
  dlg.CheckDlgButton(CPaneSetupLogic::IDC_AUTO_UPDATE, BST_CHECKED);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPaneSetupLogic::IDC_AUTO_UPDATE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(dlg.GetDlgItem(CPaneSetupLogic::IDC_AUTO_UPDATE)->m_hWnd));
  EXPECT_TRUE(dlg.GetDlgItem(CPaneSetupLogic::IDC_UPDATE_PERIOD)->IsWindowEnabled());
  dlg.DestroyWindow();
}
