// The global managers: key texts and shortcut tables, tear-off ids in menu
// trees, double-click commands and user tools with their saved forms.
#include <gtest/gtest.h>

#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <fstream>
#include <sys/stat.h>

#include "kitframewnd.h"
#include "kitkeyboardmanager.h"
#include "kitmdiframewnd.h"
#include "kitmousemanager.h"
#include "kitoleframes.h"
#include "kitregistrykit.h"
#include "kitregistry.h"
#include "kitframekit.h"
#include "kittaskspane.h"
#include "kittearoffmanager.h"
#include "kittoolbar.h"
#include "kitusertools.h"

// Each test drives one of the global managers against a scratch key under HKEY_CURRENT_USER and
// checks both the answers it gives and the bytes it stores. The saving tests follow one path: fill
// a manager, save it, compare the raw registry value, often overwrite that value with edited or
// damaged bytes, then load it and check what changed. The keyboard, mouse and user tools managers
// enter themselves in the record KitGetFramesManagers returns, which is shared by the whole
// process, so the order in which managers are built and destroyed matters. ManagersTest clears the
// key and the static keyboard settings around every test, and the later fixtures build on it.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// The trailing backslash is needed: the tests form sub-keys by plain appending, so kProfile plus
// ZIDKeyboard-128 becomes a key below KitManagersTest.
const char* const kProfile = "Software\\KitManagersTest\\";

// Base fixture of the file. It removes the scratch key before and after each test, so that no test
// can load what another one saved.
class ManagersTest : public ::testing::Test {
 protected:
  // Deleting here as well as in TearDown clears what an aborted earlier run may have left behind.
  void SetUp() override { SHDeleteKey(HKEY_CURRENT_USER, "Software\\KitManagersTest"); }
  void TearDown() override {
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\KitManagersTest");
    // The setting is static and would outlast the test that turned it on; later tests expect only
    // the first key of a command.
    CKitKeyboardManager::ShowAllAccelerators(FALSE);
    CKitKeyboardManager::CleanUp();
  }
};

// ---- keyboard ------------------------------------------------------------------

TEST_F(ManagersTest, AcceleratorsFormatAsKeyTexts) {
  // The flags are those of ACCEL: with FVIRTKEY the key is a virtual-key code and gets a name or
  // its letter, without it the key is a character shown as it is, so 'a' stays a small letter. The
  // modifiers are expected as Ctrl, Shift, Alt in that order.
  struct Case {
    BYTE flags;
    WORD key;
    const char* text;
  } cases[] = {
      {FVIRTKEY | FCONTROL | FSHIFT, VK_F1, "Ctrl+Shift+F1"},
      {FALT, 'a', "Alt+a"},
      {FVIRTKEY | FCONTROL, 'O', "Ctrl+O"},
      {FVIRTKEY | FSHIFT | FALT | FCONTROL, VK_DELETE, "Ctrl+Shift+Alt+Delete"},
      {FVIRTKEY, VK_NEXT, "Page down"},
      {FVIRTKEY | FCONTROL, VK_HOME, "Ctrl+Home"},
      {FVIRTKEY, VK_PAUSE, "Pause"},
      {0, 27, ""},  // Escape as a character shows nothing
      {FCONTROL, 'x', "Ctrl+x"},
  };
  for (const Case& c : cases) {
    // The command 100 is there only to fill the structure; no expected text depends on it.
    ACCEL accel{c.flags, c.key, 100};
    // The old content proves that Format replaces the string. The Escape row, which expects an
    // empty text, would otherwise pass without Format doing anything.
    CString text("stale");
    CKitKeyHelper(&accel).Format(text);
    EXPECT_STREQ(text, c.text) << int(c.flags) << " " << c.key;
  }
  // A helper built without an accelerator must also clear the string, not leave it alone.
  CString none("stale");
  CKitKeyHelper().Format(none);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(ManagersTest, DefaultAcceleratorsGiveTheFirstKeyOrAll) {
  CFrameWnd frame;
  // Two entries share command 57634, and their order counts: Ctrl+C stands first and so is the key
  // shown when only one is wanted.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
                   {FVIRTKEY, VK_F5, 32771}};
  // The test owns this handle. It destroys the table itself at the end and sets the member to null
  // so that the frame is not left with a dead handle.
  frame.m_hAccelTable = CreateAcceleratorTable(table, 3);
  CString text;
  EXPECT_TRUE(CKitKeyboardManager::FindDefaultAccelerator(57634, text, &frame, TRUE));
  EXPECT_STREQ(text, "Ctrl+C");
  // Without a second argument the keys are joined by a semicolon and a space.
  CKitKeyboardManager::ShowAllAccelerators(TRUE);
  EXPECT_TRUE(CKitKeyboardManager::FindDefaultAccelerator(57634, text, &frame, TRUE));
  EXPECT_STREQ(text, "Ctrl+C; Ctrl+Insert");
  CKitKeyboardManager::ShowAllAccelerators(TRUE, " or ");
  // The last argument is FALSE here, and the frame's own table still gives the answer.
  EXPECT_TRUE(CKitKeyboardManager::FindDefaultAccelerator(57634, text, &frame, FALSE));
  EXPECT_STREQ(text, "Ctrl+C or Ctrl+Insert");
  // An unknown command must both return FALSE and empty the text, which still holds the keys of
  // the call before.
  EXPECT_FALSE(CKitKeyboardManager::FindDefaultAccelerator(40000, text, &frame, TRUE));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(CKitKeyboardManager::FindDefaultAccelerator(57634, text, nullptr, TRUE));

  // The modifiers have to match exactly: F5 alone is in the table, so Shift+F5 does not count as
  // handled, and without a frame there is no table to look in.
  EXPECT_TRUE(CKitKeyboardManager::IsKeyHandled(VK_F5, FVIRTKEY, &frame, TRUE));
  EXPECT_FALSE(CKitKeyboardManager::IsKeyHandled(VK_F5, FVIRTKEY | FSHIFT, &frame, TRUE));
  EXPECT_FALSE(CKitKeyboardManager::IsKeyHandled(VK_F5, FVIRTKEY, nullptr, TRUE));

  // A table replaced under the cache is copied again.
  ACCEL other[] = {{FVIRTKEY, VK_F6, 57634}};
  DestroyAcceleratorTable(frame.m_hAccelTable);
  frame.m_hAccelTable = CreateAcceleratorTable(other, 1);
  // Command 57634 is now on F6 alone, so an answer taken from the earlier copy of the table would
  // still show Ctrl+C.
  EXPECT_TRUE(CKitKeyboardManager::FindDefaultAccelerator(57634, text, &frame, TRUE));
  EXPECT_STREQ(text, "F6");
  DestroyAcceleratorTable(frame.m_hAccelTable);
  frame.m_hAccelTable = nullptr;
}

// Keypad digits give their digit (with Num Lock on, as a layout has it).
TEST_F(ManagersTest, CharactersAndPrintableKeys) {
  BYTE state[256];
  GetKeyboardState(state);
  // The Num Lock byte is kept so that the end of the test can put it back; the key state is shared
  // with the tests that follow on this thread.
  const BYTE numLock = state[VK_NUMLOCK];
  // The low bit of a key's state byte is its toggle, so setting it turns Num Lock on whatever it
  // was before.
  state[VK_NUMLOCK] |= 0x01;
  SetKeyboardState(state);
  struct Case {
    UINT vk;
    // Letters and digits give themselves, keypad keys their digit, and 0xBA is expected back
    // unchanged.
    UINT upper;
  } cases[] = {{'A', 'A'}, {'Z', 'Z'}, {VK_NUMPAD5, '5'}, {VK_NUMPAD0, '0'}, {'1', '1'}, {0xBA, 0xBA}};
  for (const Case& c : cases) EXPECT_EQ(CKitKeyboardManager::TranslateCharToUpper(c.vk), c.upper) << c.vk;
  EXPECT_TRUE(CKitKeyboardManager::IsKeyPrintable('A'));
  EXPECT_TRUE(CKitKeyboardManager::IsKeyPrintable(VK_SPACE));
  EXPECT_FALSE(CKitKeyboardManager::IsKeyPrintable(VK_F1));
  EXPECT_FALSE(CKitKeyboardManager::IsKeyPrintable(VK_SHIFT));
  // No keyboard manager exists in this test, so the link is null, while the static functions above
  // work without one.
  EXPECT_EQ(CKitKeyboardLink::Get(), nullptr);
  state[VK_NUMLOCK] = numLock;
  SetKeyboardState(state);
}

// Tables of templates and the main frame go to ZIDKeyboard-<id> and come
// back into fresh tables; forbidden commands lose their command, a cut
// record is dropped.
TEST_F(ManagersTest, KeyboardTablesRoundTripPerTemplateAndFrame) {
  // SaveState and LoadState are handed only the frame; the templates are reached through this
  // application object and its document manager.
  CWinApp app("KitManagers");
  app.m_pDocManager = new CDocManager;
  auto* tmpl = new CMultiDocTemplate(128, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView));
  app.m_pDocManager->AddDocTemplate(tmpl);
  ACCEL docKeys[] = {{FVIRTKEY | FCONTROL, 'S', 57603}, {FVIRTKEY, VK_F7, 32800}};
  tmpl->m_hAccelTable = CreateAcceleratorTable(docKeys, 2);
  // This template has no accelerator table, so the save must write nothing under its id.
  auto* noTable = new CMultiDocTemplate(129, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView));
  app.m_pDocManager->AddDocTemplate(noTable);
  CFrameWnd frame;
  ACCEL frameKeys[] = {{FVIRTKEY | FCONTROL, 'N', 57600}};
  // The main frame's table is stored under id 0, beside the tables named after the template ids.
  frame.m_hAccelTable = CreateAcceleratorTable(frameKeys, 1);

  CKitKeyboardManager manager;
  ASSERT_TRUE(manager.SaveState(kProfile, &frame));
  const std::vector<BYTE> docBytes = kit::ReadValue(CString(kProfile) + "ZIDKeyboard-128", "Accelerators");
  ASSERT_EQ(docBytes.size(), 12u);
  // A record takes 6 bytes: flags, key and command as 16-bit values, low byte first. 57603 is
  // 0xE103 and is stored as 03 E1, and 32800 is 0x8020 and is stored as 20 80. Two records make
  // the 12 bytes checked above.
  EXPECT_EQ(docBytes, (std::vector<BYTE>{FVIRTKEY | FCONTROL, 0, 'S', 0, 0x03, 0xE1, FVIRTKEY, 0, VK_F7, 0, 0x20, 0x80}));
  EXPECT_EQ(kit::ReadValue(CString(kProfile) + "ZIDKeyboard-0", "Accelerators").size(), 6u);
  EXPECT_TRUE(kit::ReadValue(CString(kProfile) + "ZIDKeyboard-129", "Accelerators").empty());

  // The user's table: F7 forbidden this run, one record cut short.
  std::vector<BYTE> edited = docBytes;
  // Three more bytes are half a record: the value is now 15 bytes long, which holds two whole
  // records and a rest that must be ignored.
  edited.insert(edited.end(), {FVIRTKEY, 0, VK_F9});
  ASSERT_TRUE(kit::WriteValue(CString(kProfile) + "ZIDKeyboard-128", "Accelerators", edited));
  // The list of forbidden commands is static and shared by all toolbars, so it is emptied again
  // right after the load.
  CKitToolBar::m_lstForbiddenCommands.AddTail(32800);
  HACCEL before = tmpl->m_hAccelTable;
  ASSERT_TRUE(manager.LoadState(kProfile, &frame));
  CKitToolBar::m_lstForbiddenCommands.RemoveAll();
  // A different handle shows that the load installed a newly built table.
  ASSERT_NE(tmpl->m_hAccelTable, before);
  // Room for four entries lets the count reveal a cut record that was kept by mistake: the copy
  // would then return 3, not 2.
  ACCEL back[4] = {};
  ASSERT_EQ(CopyAcceleratorTable(tmpl->m_hAccelTable, back, 4), 2);
  EXPECT_EQ(back[0].cmd, 57603);
  EXPECT_EQ(back[1].key, VK_F7);
  // The forbidden entry keeps its place and its key and only its command becomes 0, which is why
  // the count above is still 2.
  EXPECT_EQ(back[1].cmd, 0);
  ASSERT_EQ(CopyAcceleratorTable(frame.m_hAccelTable, back, 4), 1);
  EXPECT_EQ(back[0].key, 'N');

  // A missing key leaves the resource tables alone.
  HACCEL kept = frame.m_hAccelTable;
  // A key that does not exist is not an error: the load reports success and the frame keeps the
  // very same handle.
  EXPECT_TRUE(manager.LoadState("Software\\KitManagersTest\\Nothing\\", &frame));
  EXPECT_EQ(frame.m_hAccelTable, kept);
  // No frame to install into: the new table is refused and destroyed.
  ACCEL one[] = {{FVIRTKEY, VK_F2, 1}};
  EXPECT_FALSE(manager.UpdateAccelTable(nullptr, one, 1, nullptr));
  // With a frame and no template the table goes into the frame, taking the place of Ctrl+N.
  EXPECT_TRUE(manager.UpdateAccelTable(nullptr, one, 1, &frame));
  ASSERT_EQ(CopyAcceleratorTable(frame.m_hAccelTable, back, 4), 1);
  EXPECT_EQ(back[0].key, VK_F2);
  DestroyAcceleratorTable(frame.m_hAccelTable);
  frame.m_hAccelTable = nullptr;
}

// A shortcut table that does not reach the registry fails the save; the
// other tables are still written.
TEST_F(ManagersTest, RefusedKeyboardTableFailsTheSave) {
  CFrameWnd frame;
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'N', 57600}};
  frame.m_hAccelTable = CreateAcceleratorTable(keys, 1);
  CKitKeyboardManager manager;
  {
    // The object makes writes of the named value fail for as long as it lives. The inner block
    // ends it, so that the second save below can succeed.
    kit::RefusedValues refused({"Accelerators"});
    EXPECT_FALSE(manager.SaveState(kProfile, &frame));
    // There is no application and so no template here: the frame's table is the only one to write,
    // which gives exactly one refusal.
    EXPECT_EQ(kit::RefusedValues::Refusals(), 1);
  }
  EXPECT_TRUE(kit::ReadValue(CString(kProfile) + "ZIDKeyboard-0", "Accelerators").empty());
  // The same manager saves correctly once writes go through again, so a failed save leaves nothing
  // behind that blocks the next one.
  EXPECT_TRUE(manager.SaveState(kProfile, &frame));
  EXPECT_EQ(kit::ReadValue(CString(kProfile) + "ZIDKeyboard-0", "Accelerators").size(), 6u);
  DestroyAcceleratorTable(frame.m_hAccelTable);
  frame.m_hAccelTable = nullptr;
}

// Reset puts the main frame's table of its resources back, whichever of
// the framework's frames the main window is.
TEST_F(ManagersTest, ResetAllPutsBackTheMainFramesResourceKeys) {
  constexpr UINT kResourceKeys = 0x7302;  // Ctrl+K for 0x7310
  CWinApp app("KitManagers");
  CKitMDIFrameWnd mdi;
  CKitFrameWnd sdi;
  CKitOleIPFrameWnd inPlace;
  // Each row pairs a frame with its impl, because the three classes give theirs through their own
  // GetFrameImpl and the loop knows them only as CFrameWnd.
  struct Case {
    const char* what;
    CFrameWnd* frame;
    CKitFrameImpl* impl;
  } cases[] = {{"MDI frame", &mdi, mdi.GetFrameImpl()},
               {"SDI frame", &sdi, sdi.GetFrameImpl()},
               {"in-place frame", &inPlace, inPlace.GetFrameImpl()}};
  CKitKeyboardManager manager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This id names the resource from which the reset reloads the accelerator table.
    c.impl->m_nIDDefaultResource = kResourceKeys;
    // The user's key and the resource's key run the same command, so only the letter, J or K,
    // tells which table is installed.
    ACCEL mine[] = {{FVIRTKEY | FCONTROL, 'J', 0x7310}};
    c.frame->m_hAccelTable = CreateAcceleratorTable(mine, 1);
    // ResetAll takes no argument and finds the frame as the application's main window, so this has
    // to be set before the call.
    app.m_pMainWnd = c.frame;
    manager.ResetAll();
    ACCEL back[2] = {};
    ASSERT_EQ(CopyAcceleratorTable(c.frame->m_hAccelTable, back, 2), 1);
    EXPECT_EQ(back[0].key, 'K');
    EXPECT_EQ(back[0].cmd, 0x7310);
    DestroyAcceleratorTable(c.frame->m_hAccelTable);
    c.frame->m_hAccelTable = nullptr;
  }
  // Cleared while the three frames still exist, since the application object is destroyed after
  // them.
  app.m_pMainWnd = nullptr;
}

// A keyboard manager registers itself when built and takes itself out when destroyed. The toolbar
// code reaches it through CKitKeyboardLink, which is null outside that span, so callers have to
// check it.
TEST_F(ManagersTest, KeyboardManagerAnswersTheToolbarsSeam) {
  EXPECT_EQ(KitGetFramesManagers().pKeyboardManager, nullptr);
  {
    CKitKeyboardManager manager;
    EXPECT_EQ(KitGetFramesManagers().pKeyboardManager, &manager);
    ASSERT_NE(CKitKeyboardLink::Get(), nullptr);
    CFrameWnd frame;
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'P', 57607}};
    frame.m_hAccelTable = CreateAcceleratorTable(keys, 1);
    CString text;
    // The call goes through the link object, not the static function, and must give the same kind
    // of answer.
    EXPECT_TRUE(CKitKeyboardLink::Get()->FindDefaultAccelerator(57607, text, &frame, TRUE));
    EXPECT_STREQ(text, "Ctrl+P");
    EXPECT_EQ(CKitKeyboardLink::Get()->TranslateCharToUpper('Q'), static_cast<UINT>('Q'));
    DestroyAcceleratorTable(frame.m_hAccelTable);
    frame.m_hAccelTable = nullptr;
  }
  EXPECT_EQ(KitGetFramesManagers().pKeyboardManager, nullptr);
  EXPECT_EQ(CKitKeyboardLink::Get(), nullptr);
}

// ---- tear-off ids -----------------------------------------------------------------

class TearOffTest : public ManagersTest {
 protected:
  void SetUp() override {
    ManagersTest::SetUp();
    // The tear-off manager does not register itself in the way the other managers do here, so the
    // fixture enters it by hand.
    KitGetFramesManagers().pTearOffManager = &manager;
  }
  // A member, so each test starts with a manager that has no id range and no use counts.
  CKitTearOffManager manager;
};

TEST_F(TearOffTest, IdsAreHandedOutCountedAndFreed) {
  // 0 is the answer for no id, whether the range is not set yet or, as below, used up.
  EXPECT_EQ(manager.AllocateId(), 0u) << "not initialised";
  EXPECT_FALSE(manager.IsTearOffId(40000));
  // Both ends belong to the range: 40000 to 40001 gives two ids, and the third request gets 0.
  ASSERT_TRUE(manager.Initialize(kProfile, 40000, 40001));
  EXPECT_STREQ(manager.GetRegPath(), kProfile);
  EXPECT_EQ(manager.AllocateId(), 40000u);
  EXPECT_EQ(manager.AllocateId(), 40001u);
  EXPECT_EQ(manager.AllocateId(), 0u);
  // Handing out an id counts as one use, so a single release makes it free, and the next request
  // takes it again.
  manager.SetInUse(40000, FALSE);
  EXPECT_EQ(manager.AllocateId(), 40000u);
  // Two users need two releases; releasing a free id keeps it at 0.
  manager.SetInUse(40001, TRUE);
  // The count of 40001 runs 1 from the allocation, 2 after the extra use, 1 after this release,
  // then 0, and stays 0 on a release too many.
  manager.SetInUse(40001, FALSE);
  EXPECT_EQ(manager.GetUseCount(40001), 1);
  manager.SetInUse(40001, FALSE);
  manager.SetInUse(40001, FALSE);
  EXPECT_EQ(manager.GetUseCount(40001), 0);
  manager.SetInUse(39999, TRUE);  // outside: ignored
  EXPECT_EQ(manager.GetUseCount(39999), 0);
  // Reset without a menu clears the whole range, including 40000, which was in use again.
  manager.Reset(nullptr);
  EXPECT_EQ(manager.GetUseCount(40000), 0);
}

TEST_F(TearOffTest, CaptionsCarryTheId) {
  CString caption("&Edit");
  // The id is put in front of the text between two characters of code 1, so a caption can carry it
  // through a plain menu string.
  manager.BuildTearOffCaption(12, caption);
  // The literal is split on purpose: written in one piece, the digits 12 would be read as part of
  // the hexadecimal escape.
  EXPECT_EQ(caption, CString("\x01" "12" "\x01" "&Edit"));
  // Parsing returns the id and also cuts the prefix off the string passed in, which leaves the
  // text to be shown.
  EXPECT_EQ(manager.ParseTearOffCaption(caption), 12u);
  EXPECT_STREQ(caption, "&Edit");
  CString plain("&View");
  // A caption without the prefix gives 0 and is left untouched.
  EXPECT_EQ(manager.ParseTearOffCaption(plain), 0u);
  EXPECT_STREQ(plain, "&View");
  CString empty;
  EXPECT_EQ(manager.ParseTearOffCaption(empty), 0u);
}

TEST_F(TearOffTest, MenuTreesGetIdsOnlyForMarkedSubMenus) {
  ASSERT_TRUE(manager.Initialize(nullptr, 500, 502));
  // File (marked) > Recent (marked) ; Edit (plain) > Deep (marked, already an id)
  HMENU top = CreateMenu();
  HMENU file = CreatePopupMenu(), recent = CreatePopupMenu(), edit = CreatePopupMenu(), deep = CreatePopupMenu(),
        deeper = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 1, "One");
  // MF_MENUBARBREAK is the mark that asks for a tear-off id; it counts only on an item that has a
  // sub-menu.
  AppendMenu(file, MF_STRING | MF_POPUP | MF_MENUBARBREAK, reinterpret_cast<UINT_PTR>(recent), "Recent");
  AppendMenu(file, MF_STRING | MF_MENUBARBREAK, 2, "Marked command");  // no sub-menu: left alone
  AppendMenu(deeper, MF_STRING, 3, "Three");
  AppendMenu(deep, MF_STRING | MF_POPUP | MF_MENUBARBREAK, reinterpret_cast<UINT_PTR>(deeper), "Deeper");
  AppendMenu(edit, MF_STRING | MF_POPUP | MF_MENUBARBREAK, reinterpret_cast<UINT_PTR>(deep), "\x01" "502" "\x01" "Deep");
  AppendMenu(top, MF_STRING | MF_POPUP | MF_MENUBARBREAK, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(top, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  // Id 502 already stands in the caption of Deep, so it is counted as used before the walk. File
  // then gets 500 and Recent 501, and nothing is left for Deeper.
  manager.SetInUse(502, TRUE);

  manager.SetupTearOffMenus(top);
  // Items are read by position, because an item with a sub-menu has no command id to look it up
  // by.
  auto text = [](HMENU m, int i) {
    char buffer[64] = {0};
    GetMenuString(m, i, buffer, 63, MF_BYPOSITION);
    return std::string(buffer);
  };
  EXPECT_EQ(text(top, 0), "\x01" "500" "\x01" "&File");
  EXPECT_EQ(GetSubMenu(top, 0), file) << "the item keeps its sub-menu";
  EXPECT_EQ(text(file, 0), "\x01" "501" "\x01" "Recent");
  EXPECT_EQ(text(file, 1), "Marked command");
  EXPECT_EQ(text(top, 1), "&Edit");
  EXPECT_EQ(text(edit, 0), "\x01" "502" "\x01" "Deep") << "an id already carried stays";
  // The range is used up: the marked sub-menu inside stays ordinary.
  EXPECT_EQ(text(deep, 0), "Deeper");
  EXPECT_EQ(manager.AllocateId(), 0u);

  // Reset with a menu frees the ids found in the captions inside that menu: 501 on Recent goes,
  // while 500 stands on the item in the bar above.
  manager.Reset(file);
  EXPECT_EQ(manager.GetUseCount(500), 1) << "the menu's own item is above the tree";
  EXPECT_EQ(manager.GetUseCount(501), 0);
  manager.Reset(top);
  EXPECT_EQ(manager.GetUseCount(500), 0);
  // 502 lies below Edit, which has no mark of its own, so the reset goes down through plain
  // sub-menus too.
  EXPECT_EQ(manager.GetUseCount(502), 0);
  // Destroying the bar destroys every sub-menu attached to it.
  DestroyMenu(top);
}

// ---- mouse -------------------------------------------------------------------------

TEST_F(ManagersTest, MouseAssignmentsRoundTripAndDamageKeepsThem) {
  CKitMouseManager mouse;
  EXPECT_EQ(KitGetFramesManagers().pMouseManager, &mouse);
  EXPECT_TRUE(mouse.AddView(1, "Chart", 300));
  EXPECT_TRUE(mouse.AddView(2, "Info"));
  // A name may be used once only, even with a new view id, because views are also looked up by
  // name.
  EXPECT_FALSE(mouse.AddView(3, "Chart"));
  EXPECT_EQ(mouse.GetViewIdByName("Chart"), 1);
  EXPECT_EQ(mouse.GetViewIdByName("None"), -1);
  EXPECT_EQ(mouse.GetViewIconId(1), 300u);
  EXPECT_EQ(mouse.GetViewIconId(2), 0u);
  CStringList names;
  // A leftover entry checks that GetViewNames empties the list first: otherwise the count would be
  // 3.
  names.AddTail("stale");
  mouse.GetViewNames(names);
  EXPECT_EQ(names.GetCount(), 2);

  // A profile path stands for itself: the value lives right in it.
  const CString key = kProfile;
  ASSERT_TRUE(mouse.SaveState(kProfile));
  // With no assignment the value is still written, as a 4-byte count of 0.
  EXPECT_EQ(kit::ReadValue(key, "Mouse"), (std::vector<BYTE>{0, 0, 0, 0}));
  mouse.SetCommandForDblClick(2, 32771);
  ASSERT_TRUE(mouse.SaveState(kProfile));
  // The count is followed by pairs of view id and command, 4 bytes each, low byte first. 32771 is
  // 0x8003, hence 03 80 00 00, and one pair makes 12 bytes in all.
  EXPECT_EQ(kit::ReadValue(key, "Mouse"), (std::vector<BYTE>{1, 0, 0, 0, 2, 0, 0, 0, 0x03, 0x80, 0, 0}));

  // Command 0 takes the assignment away, so the value found after the load can only come from the
  // registry.
  mouse.SetCommandForDblClick(2, 0);
  EXPECT_EQ(mouse.GetViewDblClickCommand(2), 0u);
  ASSERT_TRUE(mouse.LoadState(kProfile));
  EXPECT_EQ(mouse.GetViewDblClickCommand(2), 32771u);

  // Short, damaged or missing values fail and change nothing.
  struct Case {
    const char* what;
    // A count of 3 needs 4 + 3 * 8 = 28 bytes but 12 are given, a count of 1 needs 12 but 6 are
    // given, the negative count is -1, and two bytes do not even hold the count.
    std::vector<BYTE> bytes;
  } cases[] = {
      {"count beyond the data", {3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}},
      {"cut inside a pair", {1, 0, 0, 0, 1, 0}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"two bytes", {1, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(kit::WriteValue(key, "Mouse", c.bytes));
    EXPECT_FALSE(mouse.LoadState(kProfile)) << c.what;
    EXPECT_EQ(mouse.GetViewDblClickCommand(2), 32771u) << c.what;
    // The first row holds one complete pair, view 1 with command 5, before its data ends. View 1
    // must still have no command, so a load may not apply pairs until the whole value has proved
    // good.
    EXPECT_EQ(mouse.GetViewDblClickCommand(1), 0u) << c.what;
  }
  EXPECT_FALSE(mouse.LoadState("Software\\KitManagersTest\\Missing\\"));
  EXPECT_EQ(mouse.GetViewDblClickCommand(2), 32771u);
  // An empty map stored empties the map.
  ASSERT_TRUE(kit::WriteValue(key, "Mouse", {0, 0, 0, 0}));
  // A count of 0 is a valid value, unlike the damaged ones, and so replaces the current
  // assignments with none.
  EXPECT_TRUE(mouse.LoadState(kProfile));
  EXPECT_EQ(mouse.GetViewDblClickCommand(2), 0u);
}

// ---- user tools ----------------------------------------------------------------------

class UserToolsTest : public ManagersTest {
 protected:
  void SetUp() override {
    ManagersTest::SetUp();
    // While recording is on, the tests read program starts back from the recorder.
    nv::test::RecordShellLaunches(true);
    // Taking the launches also empties the record, so a test counts only its own.
    nv::test::TakeShellLaunches();
  }
  void TearDown() override {
    nv::test::RecordShellLaunches(false);
    ManagersTest::TearDown();
  }
};

TEST_F(UserToolsTest, IdsComeFromTheRangeAndToolsReorder) {
  // The range 100 to 102 includes both ends and so allows three tools; 99 lies outside it and
  // finds no tool further down.
  CKitUserToolsManager tools(99, 100, 102);
  EXPECT_EQ(KitGetFramesManagers().pUserToolsManager, &tools);
  EXPECT_EQ(tools.GetMaxTools(), 3);
  EXPECT_TRUE(tools.IsUserToolCmd(100));
  EXPECT_TRUE(tools.IsUserToolCmd(102));
  EXPECT_FALSE(tools.IsUserToolCmd(103));
  EXPECT_STREQ(tools.GetDefExt(), "*.exe");
  // The filter has to end with the entry for all files, and that entry is 21 characters long.
  EXPECT_EQ(tools.GetFilter().Find("All Files (*.*)|*.*||"), tools.GetFilter().GetLength() - 21);
  CKitUserTool* a = tools.CreateNewTool();
  CKitUserTool* b = tools.CreateNewTool();
  CKitUserTool* c = tools.CreateNewTool();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetCommandId(), 100u);
  EXPECT_EQ(b->GetCommandId(), 101u);
  EXPECT_EQ(c->GetCommandId(), 102u);
  EXPECT_EQ(tools.CreateNewTool(), nullptr);
  EXPECT_TRUE(tools.RemoveTool(b));
  CKitUserTool* d = tools.CreateNewTool();
  ASSERT_NE(d, nullptr);
  // The new tool takes the lowest free id, 101, but goes to the end of the list: list order and id
  // order are independent.
  EXPECT_EQ(d->GetCommandId(), 101u);
  EXPECT_EQ(tools.GetUserTools().GetTail(), d);

  EXPECT_FALSE(tools.MoveToolUp(a));
  EXPECT_FALSE(tools.MoveToolDown(d));
  // From 100, 102, 101 this step gives 100, 101, 102, and moving the first tool down then gives
  // 101, 100, 102.
  EXPECT_TRUE(tools.MoveToolUp(d));
  EXPECT_TRUE(tools.MoveToolDown(a));
  std::vector<UINT> order;
  for (POSITION pos = tools.GetUserTools().GetHeadPosition(); pos;)
    order.push_back(static_cast<CKitUserTool*>(tools.GetUserTools().GetNext(pos))->GetCommandId());
  EXPECT_EQ(order, (std::vector<UINT>{101, 100, 102}));
  EXPECT_EQ(tools.FindTool(101), d);
  EXPECT_EQ(tools.FindTool(99), nullptr);
  EXPECT_EQ(tools.FindTool(103), nullptr);
}

// A task bound to a user tool has no update handler, yet stays enabled at
// idle time, and so does every task after it; a task before it that no
// one handles is disabled.
TEST_F(UserToolsTest, ATaskOfAToolIsEnabledByTheToolsRule) {
  kit::SdiFrame frame({});
  ASSERT_TRUE(frame.ok());
  CKitUserToolsManager tools(99, 100, 109);
  CKitUserTool* tool = tools.CreateNewTool();
  ASSERT_NE(tool, nullptr);
  CKitTasksPane pane;
  ASSERT_TRUE(pane.CreateEx(0, "Tasks", frame.get(), CRect(0, 0, 200, 300), TRUE, 0x7E10,
                            WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  const int group = pane.AddGroup(0, "Tools");
  pane.AddTask(group, "Before", -1, 0x7F01);
  pane.AddTask(group, "The tool", -1, tool->GetCommandId());
  pane.AddTask(group, "After", -1, 0x7F02);
  // The first TRUE tells the panes to disable commands without a handler, as the frame's idle
  // update does. The message is sent directly, so the test needs no idle loop.
  frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_FALSE(pane.GetTask(group, 0)->m_bEnabled) << "no handler";
  EXPECT_TRUE(pane.GetTask(group, 1)->m_bEnabled) << "the tool's task";
  // Command 0x7F02 has no handler either; only its place after the tool's task keeps it enabled.
  EXPECT_TRUE(pane.GetTask(group, 2)->m_bEnabled) << "from the tool's task on";
  pane.DestroyWindow();
}

// The control of a window task is updated at idle time as a docking pane's
// controls are: one that no one handles is disabled.
TEST_F(UserToolsTest, TheControlOfAWindowTaskIsUpdatedAtIdleTime) {
  kit::SdiFrame frame({});
  ASSERT_TRUE(frame.ok());
  CKitTasksPane pane;
  ASSERT_TRUE(pane.CreateEx(0, "Tasks", frame.get(), CRect(0, 0, 200, 300), TRUE, 0x7E11,
                            WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  CButton button;
  ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 80, 20), &pane, 0x7F03));
  const int group = pane.AddGroup(0, "Controls");
  pane.AddTaskWindow(group, button.GetSafeHwnd(), 20);
  // Checked first, so that the disabled state below is known to come from the idle update.
  ASSERT_TRUE(button.IsWindowEnabled());
  frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_FALSE(button.IsWindowEnabled()) << "no handler for the control's command";
  pane.DestroyWindow();
}

TEST_F(UserToolsTest, ToolsStartThroughTheShellAndFindTheirIcons) {
  nv::test::TempDir dir;
  const std::string program = dir / "viewer";
  std::ofstream(program) << "#!/bin/sh\n";
  // The execute bits make the script a program that the search path can offer.
  chmod(program.c_str(), 0755);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  // Put in front, the folder is searched first, so viewer is found here. The old path is put back
  // at the end, since the environment belongs to the whole process.
  setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);

  CKitUserToolsManager tools(99, 100, 109);
  CKitUserTool* empty = tools.CreateNewTool();
  // A tool without a command is refused, and nothing reaches the shell.
  EXPECT_FALSE(tools.InvokeTool(empty->GetCommandId()));
  EXPECT_TRUE(nv::test::TakeShellLaunches().empty());

  CKitUserTool* bare = tools.CreateNewTool();
  bare->SetCommand("viewer");  // found on the search path: the program's icon
  ASSERT_NE(bare->GetIcon(), nullptr);
  EXPECT_NE(bare->GetIcon(), bare->GetDefaultIcon());
  HICON icon = bare->GetIcon();
  bare->SetCommand("viewer");
  EXPECT_EQ(bare->GetIcon(), icon) << "the same command keeps its icon";
  CKitUserTool* missing = tools.CreateNewTool();
  missing->SetCommand("no-such-program");
  // A program that cannot be found still gets an icon, the default one.
  EXPECT_EQ(missing->GetIcon(), missing->GetDefaultIcon());
  ASSERT_NE(missing->GetDefaultIcon(), nullptr);
  CKitUserTool* folder = tools.CreateNewTool();
  folder->SetCommand("sub/viewer");  // a folder in it: taken as it stands, and not there
  EXPECT_EQ(folder->GetIcon(), folder->GetDefaultIcon());

  bare->m_strArguments = "-x file";
  bare->m_strInitialDirectory = dir.path().string().c_str();
  EXPECT_TRUE(tools.InvokeTool(bare->GetCommandId()));
  std::vector<nv::test::ShellLaunch> launches = nv::test::TakeShellLaunches();
  ASSERT_EQ(launches.size(), 1u);
  // The command is replaced by the full path found, and the arguments are split at the space into
  // two entries.
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{program, "-x", "file"}));
  EXPECT_EQ(launches[0].directory, dir.path().string());
  // 108 lies in the range of ids, but the four tools made here have 100 to 103.
  EXPECT_FALSE(tools.InvokeTool(108)) << "no tool has the id";
  setenv("PATH", path.c_str(), 1);
}

TEST_F(UserToolsTest, ToolsRoundTripAndADamagedValueKeepsThem) {
  CKitUserToolsManager tools(99, 100, 109);
  CKitUserTool* a = tools.CreateNewTool();
  a->m_strLabel = "&Notes";
  a->SetCommand("/usr/bin/notes");
  a->m_strArguments = "$(File)";
  a->m_strInitialDirectory = "/tmp";
  CKitUserTool* b = tools.CreateNewTool();
  b->m_strLabel = "Second";
  ASSERT_TRUE(tools.SaveState(kProfile));

  // The record has one place for a user tools manager. It is emptied before the second manager is
  // built, and the first is put back after the second is gone.
  CKitUserToolsManager* saved = KitGetFramesManagers().pUserToolsManager;
  KitGetFramesManagers().pUserToolsManager = nullptr;
  {
    CKitUserToolsManager fresh(99, 100, 109);
    ASSERT_TRUE(fresh.LoadState(kProfile));
    ASSERT_EQ(fresh.GetUserTools().GetCount(), 2);
    auto* first = static_cast<CKitUserTool*>(fresh.GetUserTools().GetHead());
    auto* second = static_cast<CKitUserTool*>(fresh.GetUserTools().GetTail());
    EXPECT_STREQ(first->m_strLabel, "&Notes");
    EXPECT_STREQ(first->GetCommand(), "/usr/bin/notes");
    EXPECT_STREQ(first->m_strArguments, "$(File)");
    EXPECT_STREQ(first->m_strInitialDirectory, "/tmp");
    EXPECT_EQ(first->GetCommandId(), 100u);
    EXPECT_NE(first->GetIcon(), nullptr);
    EXPECT_STREQ(second->m_strLabel, "Second");
    EXPECT_EQ(second->GetCommandId(), 101u);

    // Damaged, short or missing: the tools stay.
    const CString key = kProfile;
    std::vector<BYTE> whole = kit::ReadValue(key, "Tools");
    ASSERT_GT(whole.size(), 10u);
    // The three cuts lack the last byte, lack half the value, and leave a single byte.
    for (size_t cut : {whole.size() - 1, whole.size() / 2, size_t{1}}) {
      ASSERT_TRUE(kit::WriteValue(key, "Tools", std::vector<BYTE>(whole.begin(), whole.begin() + cut)));
      EXPECT_FALSE(fresh.LoadState(kProfile)) << cut;
      // Still two tools: a failed load neither empties the list nor adds the tools it had read so
      // far.
      EXPECT_EQ(fresh.GetUserTools().GetCount(), 2) << cut;
    }
    std::vector<BYTE> damaged = whole;
    damaged[8] ^= 0x5A;  // the tool class's name: no such class
    ASSERT_TRUE(kit::WriteValue(key, "Tools", damaged));
    EXPECT_FALSE(fresh.LoadState(kProfile));
    EXPECT_EQ(fresh.GetUserTools().GetCount(), 2);
    EXPECT_FALSE(fresh.LoadState("Software\\KitManagersTest\\Missing\\"));
    EXPECT_EQ(fresh.GetUserTools().GetCount(), 2);
  }
  KitGetFramesManagers().pUserToolsManager = saved;
}

// Removing a tool takes its buttons off every toolbar.
TEST_F(UserToolsTest, RemovingAToolRemovesItsButtons) {
  CKitUserToolsManager tools(99, 100, 109);
  CKitUserTool* tool = tools.CreateNewTool();
  CKitToolBar one, two;
  one.AddButton(new CKitToolbarButton(100, -1, "tool"));
  one.AddButton(new CKitToolbarButton(7, -1, "other"));
  one.AddButton(new CKitToolbarButton(100, -1, "tool again"));
  two.AddButton(new CKitToolbarButton(100, -1, "tool"));
  // These toolbars have no windows, so the test adds them to the global list itself, which is
  // where RemoveTool finds them.
  CKitToolBar::GetAllToolbars().AddTail(&one);
  CKitToolBar::GetAllToolbars().AddTail(&two);
  EXPECT_TRUE(tools.RemoveTool(tool));
  // Both have to leave the global list before the local objects end, or it would keep pointers to
  // dead toolbars.
  CKitToolBar::GetAllToolbars().RemoveAt(CKitToolBar::GetAllToolbars().Find(&one));
  CKitToolBar::GetAllToolbars().RemoveAt(CKitToolBar::GetAllToolbars().Find(&two));
  // Both buttons with id 100 are gone and the one with id 7 is left, so the removal does not stop
  // at the first match.
  EXPECT_EQ(one.GetCount(), 1);
  EXPECT_EQ(one.GetItemID(0), 7u);
  EXPECT_EQ(two.GetCount(), 0);
  // A tool the manager does not hold cannot be moved and must be refused.
  CKitUserTool stranger;
  EXPECT_FALSE(tools.MoveToolUp(&stranger));
}

}  // namespace
