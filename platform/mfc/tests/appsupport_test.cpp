// The application's start-up data: command lines, the recent file list in
// the profile and on the menu, binary profile entries and registry trees.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/registry.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

// Runs start-up data through the application classes and compares the outcome with fixed
// expectations. Command lines go in as argument tables and come out as fields of one info object.
// Recent files go into a list that is then read back directly, through profile entries or as menu
// items, so slot order, entry names and item order must agree. The profile tests share one
// registry key, which the fixture sets before a test and deletes after it.
NV_TEST_SANDBOX();

namespace {

// One command line and what parsing it must yield. The args leave out the program name, which the
// loop puts in front.
struct CommandLineRow {
  std::vector<const char*> args;
  int command;
  const char* file;
  BOOL embedded, automated, splash;
};

TEST(CommandLineTest, ArgumentsBecomeShellCommandsFlagsAndFiles) {
  using C = CCommandLineInfo;
  // Either prefix works and case is ignored, as the two embedding rows show. A path that starts
  // with a slash still counts as a file when it matches no switch, an unknown switch is skipped,
  // and the first of two files wins.
  const std::vector<CommandLineRow> rows = {
      {{}, C::FileNew, "", FALSE, FALSE, TRUE},
      {{"/home/u/run.plc"}, C::FileOpen, "/home/u/run.plc", FALSE, FALSE, TRUE},
      {{"run.plc"}, C::FileOpen, "run.plc", FALSE, FALSE, TRUE},
      {{"/Embedding"}, C::FileNew, "", TRUE, FALSE, FALSE},
      {{"-embedding"}, C::FileNew, "", TRUE, FALSE, FALSE},
      {{"/Automation"}, C::FileNew, "", FALSE, TRUE, FALSE},
      {{"/Automation", "/tmp/a.plc"}, C::FileOpen, "/tmp/a.plc", FALSE, TRUE, FALSE},
      {{"/p", "a.plc"}, C::FilePrint, "a.plc", FALSE, FALSE, TRUE},
      {{"/dde"}, C::FileDDE, "", FALSE, FALSE, TRUE},
      {{"/Regserver"}, C::AppRegister, "", FALSE, FALSE, TRUE},
      {{"-Unregister"}, C::AppUnregister, "", FALSE, FALSE, TRUE},
      {{"/unknown", "b.plc"}, C::FileOpen, "b.plc", FALSE, FALSE, TRUE},
      {{"first.plc", "second.plc"}, C::FileOpen, "first.plc", FALSE, FALSE, TRUE},
  };
  for (const CommandLineRow& row : rows) {
    std::vector<const char*> argv{"program"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    // The first row has no arguments, so argv[1] exists only when the vector holds more than the
    // program name.
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
    CCommandLineInfo info;
    AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(info.m_nShellCommand, row.command);
    EXPECT_STREQ(info.m_strFileName, row.file);
    EXPECT_EQ(info.m_bRunEmbedded, row.embedded);
    EXPECT_EQ(info.m_bRunAutomated, row.automated);
    EXPECT_EQ(info.m_bShowSplash, row.splash);
  }

  CCommandLineInfo printTo;
  // After /pt the four plain arguments are taken by position: file, printer, driver, port. The
  // count of 6 passed below includes the program name.
  const char* argv[] = {"program", "/pt", "f.plc", "printer", "driver", "port"};
  AfxParseCommandLine(printTo, 6, argv);
  EXPECT_EQ(printTo.m_nShellCommand, CCommandLineInfo::FilePrintTo);
  EXPECT_STREQ(printTo.m_strPrinterName, "printer");
  EXPECT_STREQ(printTo.m_strDriverName, "driver");
  EXPECT_STREQ(printTo.m_strPortName, "port");
}

// Copies every slot, used or not, so a list of three with two files gives a trailing empty string.
std::vector<std::string> Names(CRecentFileList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(static_cast<LPCSTR>(list[i]));
  return out;
}

TEST(RecentFileListTest, NewestFirstOnceEachAndTheOldestFallsOff) {
  CRecentFileList list(0, "Recent File List", "File%d", 3);
  list.Add("/d/a");
  list.Add("/d/b");
  list.Add("/d/c");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/c", "/d/b", "/d/a"}));
  list.Add("/d/a");  // again: moves up, nothing lost
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/a", "/d/c", "/d/b"}));
  list.Add("/d/e");  // a fourth: the oldest goes
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/e", "/d/a", "/d/c"}));
  // Slot 1 holds /d/a. Taking it out moves /d/c up and leaves the last slot empty, so the used
  // slots stay together at the front.
  list.Remove(1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/e", "/d/c", ""}));
  list.Add("");  // nothing to remember
  EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/e", "/d/c", ""}));
}

TEST(RecentFileListTest, DisplayNamesDropTheCurrentFolderAndShortenLongPaths) {
  struct Row {
    const char* path;
    const char* curDir;
    int maxLen;
    BOOL atLeastName;
    const char* shown;
  };
  // Shortening drops whole folders from the left. With a limit of 20, "/.../here/run.plc" fits at
  // 17 characters, while keeping "names/" as well would make 23. When not even the bare name fits,
  // atLeastName decides between showing it anyway and showing nothing.
  const std::vector<Row> rows = {
      {"/work/run.plc", "/work", 30, TRUE, "run.plc"},
      {"/work/sub/run.plc", "/work", 30, TRUE, "/work/sub/run.plc"},  // below it: whole
      {"/other/run.plc", "/work", 30, TRUE, "/other/run.plc"},
      {"/very/long/folder/names/here/run.plc", "/x", 20, TRUE, "/.../here/run.plc"},
      {"/very/long/folder/names/here/run.plc", "/x", 13, TRUE, "/.../run.plc"},
      {"/very/long/folder/names/here/run.plc", "/x", 8, TRUE, "run.plc"},
      {"/very/long/folder/names/here/run.plc", "/x", 8, FALSE, ""},
      {"/a/averyveryverylongname.plc", "/x", 10, TRUE, "averyveryverylongname.plc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " / " + std::to_string(row.maxLen));
    CRecentFileList list(0, "s", "File%d", 2, row.maxLen);
    // Writes the slot directly, so the path under test does not pass through Add.
    list[0] = row.path;
    CString shown;
    // The call succeeds even in the row whose shown text is empty; failure is kept for slots
    // without a file.
    EXPECT_TRUE(list.GetDisplayName(shown, 0, row.curDir, static_cast<int>(strlen(row.curDir)), row.atLeastName));
    EXPECT_STREQ(shown, row.shown);
  }
  CRecentFileList list(0, "s", "File%d", 2);
  CString shown;
  // Slot 1 exists but is empty, and slot 5 is past the end of a list of two. Both are refused.
  EXPECT_FALSE(list.GetDisplayName(shown, 1, "/", 1));
  EXPECT_FALSE(list.GetDisplayName(shown, 5, "/", 1));
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { app.SetRegistryKey("Norvale Tests"); }
  void TearDown() override {
    HKEY software = nullptr;
    // Deleting a tree needs its parent key open. If this fails, the assertion leaves TearDown
    // before the null handle is used.
    ASSERT_EQ(::RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    app.DelRegTree(software, "Norvale Tests");
    ::RegCloseKey(software);
  }
  // Each test gets a new application object, but the registry outlives it, which is why TearDown
  // has to clear the key.
  CWinApp app{"ProfileTest"};
};

TEST_F(ProfileTest, RecentFilesRoundTripThroughTheProfileAndShrinkCleanly) {
  app.LoadStdProfileSettings(4);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  for (const char* p : {"/d/1.plc", "/d/2.plc", "/d/3.plc"}) app.AddToRecentFileList(p);
  app.SaveStdProfileSettings();
  EXPECT_STREQ(app.GetProfileString("Recent File List", "File1"), "/d/3.plc");
  EXPECT_STREQ(app.GetProfileString("Recent File List", "File3"), "/d/1.plc");

  // Loading again rebuilds the list from the saved entries. Three files in four slots leave the
  // last one empty.
  app.LoadStdProfileSettings(4);
  EXPECT_EQ(Names(*app.m_pRecentFileList), (std::vector<std::string>{"/d/3.plc", "/d/2.plc", "/d/1.plc", ""}));
  // A shorter list written later leaves no stale entry behind.
  app.m_pRecentFileList->Remove(0);
  app.m_pRecentFileList->Remove(0);
  app.SaveStdProfileSettings();
  EXPECT_STREQ(app.GetProfileString("Recent File List", "File1", "none"), "/d/1.plc");
  // The default comes back only if the entry is gone; an entry blanked to an empty string would
  // give that instead.
  EXPECT_STREQ(app.GetProfileString("Recent File List", "File2", "none"), "none");
}

TEST_F(ProfileTest, RecentFileMenuListsFilesOrShowsTheDisabledPlaceholder) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 0xE100, "&New");
  menu.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
  menu.AppendMenu(MF_STRING, 0xE141, "E&xit");
  CRecentFileList list(0, "Recent File List", "File%d", 4);
  CCmdUI ui;
  // The test fills in by hand what a menu update would supply: the menu, the placeholder's ID and
  // its position.
  ui.m_pMenu = &menu;
  ui.m_nID = ID_FILE_MRU_FILE1;
  ui.m_nIndex = 1;

  list.UpdateMenu(&ui);
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  EXPECT_EQ(menu.GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

  list.Add("/d/R&D.plc");
  list.Add("/d/b.plc");
  list.UpdateMenu(&ui);
  std::vector<std::string> texts;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    texts.push_back(static_cast<LPCSTR>(text));
  }
  // An ampersand in a file name is doubled so that the menu shows it instead of taking the next
  // letter as the access key. The single one before the number is the access key.
  EXPECT_EQ(texts, (std::vector<std::string>{"&New", "&1 /d/b.plc", "&2 /d/R&&D.plc", "E&xit"}));
  EXPECT_EQ(menu.GetMenuItemID(2), ID_FILE_MRU_FILE1 + 1);
  // The test never sets this field. The update writes the new item count, since one placeholder
  // became two files.
  EXPECT_EQ(ui.m_nIndexMax, 4u);

  // Emptied again: back to the placeholder, and only it.
  list.Remove(0);
  // Slot 0 again, because the first removal moved the remaining file up.
  list.Remove(0);
  list.UpdateMenu(&ui);
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  CString text;
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Recent File");
}

// The application answers the File menu's recent-file items: a menu update
// lists the files, choosing one opens it, and one that no longer opens
// leaves the list.
class RecordingApp : public CWinApp {
 public:
  RecordingApp() : CWinApp("RecentFilesTest") {}
  // Records the name before deciding the result, so failed attempts are seen too. It does not
  // touch the recent file list, so opening a file here leaves the order alone.
  CDocument* OpenDocumentFile(LPCSTR lpszFileName) override {
    opened.emplace_back(lpszFileName);
    return opens ? &document : nullptr;
  }
  std::vector<std::string> opened;
  bool opens = true;
  CDocument document;
};

TEST(RecentFileCommandsTest, TheMenuListsTheFilesAndChoosingOneOpensIt) {
  RecordingApp app;
  app.LoadStdProfileSettings(4);
  app.AddToRecentFileList("/d/old.plc");
  app.AddToRecentFileList("/d/new.plc");

  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 0xE100, "&New");
  // Starts grayed, so the later check shows that the update enabled the item.
  menu.AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
  CCmdUI ui;
  ui.m_pMenu = &menu;
  ui.m_nIndex = 1;
  ui.m_nIndexMax = menu.GetMenuItemCount();
  ui.m_nID = ID_FILE_MRU_FILE1;
  ui.DoUpdate(&app, TRUE);
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  CString text;
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&1 /d/new.plc");
  EXPECT_EQ(menu.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED, 0u);
  // The offset from the first ID is the slot: 1 is the older file, as the newest is in slot 0.
  EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1 + 1, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(app.opened, (std::vector<std::string>{"/d/old.plc"}));

  app.opens = false;
  // The command still counts as handled when the file fails to open. Slot 0, /d/new.plc, is
  // dropped and the older file moves up.
  EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
  EXPECT_STREQ((*app.m_pRecentFileList)[0], "/d/old.plc");
  EXPECT_STREQ((*app.m_pRecentFileList)[1], "");
  // An empty entry opens nothing.
  app.opened.clear();
  EXPECT_FALSE(app.OnCmdMsg(ID_FILE_MRU_FILE1 + 3, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(app.opened.empty());
}

TEST_F(ProfileTest, BinaryEntriesRoundTripAndTreesGoWhole) {
  // The zero in front and the bytes above 0x7F would be lost or changed if the entry were handled
  // as text.
  BYTE data[] = {0, 1, 2, 0xFF, 0x80};
  ASSERT_TRUE(app.WriteProfileBinary("State", "Blob", data, sizeof data));
  LPBYTE back = nullptr;
  UINT n = 0;
  ASSERT_TRUE(app.GetProfileBinary("State", "Blob", &back, &n));
  EXPECT_EQ(std::vector<BYTE>(back, back + n), std::vector<BYTE>(data, data + sizeof data));
  // The buffer belongs to the caller and was allocated as an array.
  delete[] back;
  // A string is not a binary entry; a missing one gives nothing.
  app.WriteProfileString("State", "Text", "abc");
  EXPECT_FALSE(app.GetProfileBinary("State", "Text", &back, &n));
  // The pointer still held the deleted buffer before the call, so the failed read must have reset
  // it.
  EXPECT_EQ(back, nullptr);
  EXPECT_FALSE(app.GetProfileBinary("State", "Missing", &back, &n));
  EXPECT_EQ(n, 0u);

  HKEY section = app.GetSectionKey("State\\Deep\\Deeper");
  ASSERT_NE(section, nullptr);
  ::RegCloseKey(section);
  HKEY root = app.GetAppRegistryKey();
  ASSERT_NE(root, nullptr);
  // State now holds values and a two-level subtree, so the deletion has to work through the
  // subkeys as well.
  EXPECT_EQ(app.DelRegTree(root, "State"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_NE(::RegOpenKeyEx(root, "State", 0, KEY_READ, &gone), ERROR_SUCCESS);
  ::RegCloseKey(root);
}

}  // namespace
