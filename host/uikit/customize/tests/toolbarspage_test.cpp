// The Toolbars page on the headless display, on a framework frame with a
// menu bar and toolbars: the listed toolbars and their check marks, showing
// and hiding, the buttons that follow the selection, resetting one and all
// through the message-box answerer, and new, renamed and deleted user
// toolbars through the scripted name dialog and the frame. While the sheet
// is open a floating pane is disabled and a floating toolbar is not.
#include <gtest/gtest.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>

#include "kitcommandmanager.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitstartup.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarspage.h"

// Each test builds a live frame and sheet, sends the page the messages a user's clicks and keys
// would cause, and compares the list, the buttons and the toolbars afterwards. SetUp makes the
// frames and bars but not the sheet, so a test can still change the frame before it calls Open.
// Open then fills sheet_, page_ and list_, on which the other helpers depend. Entries turns the
// whole list into one string, so a single comparison covers order, marks and locked boxes. Work
// left in the message queue is run by RunUntilIdle before results are read.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// kName is looked up inside the name dialog, whose template is kNameDialog; the other control ids
// belong to the page itself.
enum : int { kList = 16611, kTextLabels = 16612, kReset = 16613, kResetAll = 16614, kNew = 16615, kRename = 16616,
             kDelete = 16617, kName = 16516, kNameDialog = 16130 };

// A toolbar that counts its restores instead of reloading a resource.
class RestorableBar : public CKitToolBar {
 public:
  // This answer is what enables Reset for Standard; Hidden, a plain toolbar, has it disabled.
  BOOL CanBeRestored() const override { return TRUE; }
  BOOL RestoreOriginalState() override {
    ++restores;
    return TRUE;
  }
  int restores = 0;
};

// A bar the customization lists leave out, like a popup menu's bar.
class UnlistedBar : public CKitToolBar {
 public:
  // The bar is otherwise made just as Standard is, so its absence from the list can only come from
  // this answer.
  BOOL AllowShowOnList() const override { return FALSE; }
};

class ToolbarsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    // Command images are kept globally, not per frame, so an image set by one test would otherwise
    // still be there in the next.
    CKitCommandManager::CleanUpGlobal();
    frame_ = new CKitFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    // Both ends of the id range count: 100 to 103 leaves room for four user toolbars, while the
    // refusal test narrows it to 100 to 100, which holds exactly one.
    frame_->GetFrameImpl()->InitUserToolbars("Software\\KitToolbarsPageTest\\", 100, 103);
    menuBar_ = new CKitMenuBar;
    ASSERT_TRUE(menuBar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE806));
    frame_->GetFrameImpl()->SetMenuBar(menuBar_);
    menuBar_->SetWindowText("Menu Bar");
    Make(standard_, "Standard", 300, TRUE);
    Make(hidden_, "Hidden", 301, FALSE);
    Make(untitled_, "", 302, TRUE);
    Make(unlisted_, "Unlisted", 303, TRUE);
    // A second frame with its own toolbar shows that the list goes by frame and does not take in
    // every toolbar of the process.
    other_ = new CKitFrameWnd;
    ASSERT_TRUE(other_->Create(nullptr, "Other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200)));
    ASSERT_TRUE(elsewhere_.Create(other_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 304));
    elsewhere_.SetWindowText("Elsewhere");
    nv::test::RunUntilIdle();
  }
  // The sheet goes first and the queue is drained, so the page is gone before the bars it lists.
  // The frames are not deleted here because an MFC frame deletes itself with its window.
  void TearDown() override {
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    nv::test::RunUntilIdle();
    // SetUp may have stopped at a failed ASSERT, so some bars may have no window yet. The casts
    // give the braced list one element type, which the loop needs.
    for (CKitToolBar* bar : {static_cast<CKitToolBar*>(&standard_), &hidden_, &untitled_,
                             static_cast<CKitToolBar*>(&unlisted_), &elsewhere_})
      if (bar->GetSafeHwnd() != nullptr) bar->DestroyWindow();
    frame_->DestroyWindow();
    other_->DestroyWindow();
    // Its window went with frame_, being a child of it, but the object was made with new and is
    // still the fixture's to free.
    delete menuBar_;
    nv::test::RunUntilIdle();
    // Customize mode is a static setting shared by all toolbars, so it must not carry over into
    // the next test.
    CKitToolBar::SetCustomizeMode(FALSE);
    NvClockSetManual(FALSE);
  }
  void Make(CKitToolBar& bar, const char* name, UINT id, BOOL visible) {
    ASSERT_TRUE(bar.Create(frame_, WS_CHILD | (visible ? WS_VISIBLE : 0) | CBRS_TOP, id));
    bar.SetOwner(frame_);
    // The command id follows from the bar's id: Standard, with 300, gets 32800 + 300 = 33100, the
    // command whose image ResetsAskFirst changes.
    bar.AddButton(new CKitToolbarButton(32800 + id, -1, "Go"));
    bar.SetWindowText(name);
  }
  void Open(UINT flags = 0x1F, BOOL userToolbars = TRUE) {
    sheet_ = new CKitToolbarCustomize(frame_, FALSE, flags);
    // This comes before Create because the pages build their controls for the setting as the sheet
    // is created.
    sheet_->AllowUserToolbars(userToolbars);
    ASSERT_TRUE(sheet_->Create());
    // Moves the sheet to y = 320, just below the main frame, which ends at 300, so the two do not
    // overlap.
    sheet_->SetWindowPos(nullptr, 0, 320, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The page is found by its type, so the tests do not depend on its position among the sheet's
    // pages.
    for (int i = 0; i < sheet_->GetPageCount(); ++i)
      if (dynamic_cast<CKitToolbarsPage*>(sheet_->GetPage(i)) != nullptr) sheet_->SetActivePage(i);
    nv::test::RunUntilIdle();
    page_ = dynamic_cast<CKitToolbarsPage*>(sheet_->GetActivePage());
    ASSERT_NE(page_, nullptr);
    list_ = static_cast<CKitExCheckList*>(page_->GetDlgItem(kList));
  }
  // "name" per entry, with "+" when checked and "!" when its box is locked.
  std::string Entries() {
    // Entries come in list order, so the string checks the sorting too. For example, "Menu Bar+!;"
    // is a checked entry whose box the user cannot change, and "Hidden;" is an unchecked one with
    // a free box.
    std::string out;
    for (int i = 0; i < list_->GetCount(); ++i) {
      CString text;
      list_->GetText(i, text);
      out += std::string(text) + (list_->GetCheck(i) == BST_CHECKED ? "+" : "") +
             (list_->IsCheckEnabled(i) ? "" : "!") + ";";
    }
    return out;
  }
  void Select(const char* name) {
    // Setting the selection from code sends no LBN_SELCHANGE, so the notification is sent by hand;
    // without it the buttons would keep the state of the previous entry. A name not in the list
    // gives -1, which clears the selection.
    list_->SetCurSel(list_->FindStringExact(-1, name));
    Notify(kList, LBN_SELCHANGE);
  }
  void Notify(int id, UINT code) {
    // The message is sent, not posted, so the page's handler, with any modal dialog it runs, has
    // finished when Notify returns.
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
  }
  bool Enabled(int id) { return page_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // A window counts as visible only if its parents are too, so this is meaningful only while the
  // Toolbars page is the active one.
  bool Shown(int id) { return page_->GetDlgItem(id)->IsWindowVisible() != FALSE; }
  // Counts from the start of the test, so a test that expects one more beep first takes the
  // current number as its base.
  size_t Beeps() {
    size_t n = 0;
    for (const auto& s : sounds_.Sounds())
      if (s.kind == NV_SOUND_MESSAGEBEEP) ++n;
    return n;
  }
  // The name dialog, answered by typing the name (null: Cancel); what OK
  // looked like before typing and after.
  struct NameAnswer {
    explicit NameAnswer(const char* typed = nullptr) : name(typed) {}
    const char* name;
    std::string preset;
    bool okBefore = false;
    bool okAfter = false;
  };
  void RunNameDialog(int button, NameAnswer& answer) {
    // The script must exist before the click: the name dialog is modal and runs inside Notify,
    // where the script finds it by its template and answers it.
    nv::test::DialogScript script(
        [&answer](HWND dlg) {
          char preset[64] = {};
          ::GetDlgItemText(dlg, kName, preset, sizeof preset);
          answer.preset = preset;
          answer.okBefore = ::IsWindowEnabled(::GetDlgItem(dlg, IDOK)) != FALSE;
          if (answer.name == nullptr) {
            ::SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
            return;
          }
          ::SetDlgItemText(dlg, kName, answer.name);
          // Read straight after the text is set, with no idle run between, so OK has to follow the
          // text at once. After a Cancel it keeps its initial false.
          answer.okAfter = ::IsWindowEnabled(::GetDlgItem(dlg, IDOK)) != FALSE;
          ::SendMessage(dlg, WM_COMMAND, IDOK, 0);
        },
        nv::test::DialogMatch::Template(kNameDialog));
    Notify(button, BN_CLICKED);
    // Exactly one run proves that the button really opened the dialog; otherwise the answer's
    // fields would hold only their defaults.
    EXPECT_EQ(script.Runs(), 1);
  }

  nv::test::SoundRecorder sounds_;
  CKitFrameWnd* frame_ = nullptr;
  CKitFrameWnd* other_ = nullptr;
  CKitMenuBar* menuBar_ = nullptr;
  // The bars are members, so the objects outlive TearDown, which destroys only their windows.
  RestorableBar standard_;
  CKitToolBar hidden_;
  CKitToolBar untitled_;
  UnlistedBar unlisted_;
  CKitToolBar elsewhere_;
  CKitToolbarCustomize* sheet_ = nullptr;
  CKitToolbarsPage* page_ = nullptr;
  CKitExCheckList* list_ = nullptr;
};

TEST_F(ToolbarsPageTest, TheFramesToolbarsAreListedWithTheirState) {
  Open();
  // Sorted; another frame's toolbar and an unlisted bar are left out; the
  // menu bar may not be hidden.
  EXPECT_EQ(Entries(), "<Untitled>+;Hidden;Menu Bar+!;Standard+;");
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_TRUE(Shown(kTextLabels));

  struct Case {
    const char* name;
    bool reset, rename, textLabels;
  };
  // Neither Standard nor Hidden nor the menu bar is user-defined, so rename is false throughout,
  // and Delete is expected to match it.
  const Case cases[] = {
      {"Standard", true, false, true},
      {"Hidden", false, false, true},
      {"Menu Bar", true, false, false},  // its menus come back; no text labels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.name);
    EXPECT_EQ(Enabled(kReset), c.reset);
    EXPECT_EQ(Enabled(kRename), c.rename);
    EXPECT_EQ(Enabled(kDelete), c.rename);
    EXPECT_EQ(Enabled(kTextLabels), c.textLabels);
  }
  // With no entry selected there is no toolbar to act on, so all four controls must be off.
  list_->SetCurSel(-1);
  Notify(kList, LBN_SELCHANGE);
  for (int id : {kReset, kRename, kDelete, kTextLabels}) EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(ToolbarsPageTest, WithoutUserToolbarsOrTextLabelsTheirControlsAreGone) {
  // 0x1D is the default 0x1F without the bit 0x02, which stands for the text labels here; FALSE
  // turns off user toolbars.
  Open(0x1D, FALSE);
  for (int id : {kNew, kRename, kDelete, kTextLabels}) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(Shown(kResetAll));
}

TEST_F(ToolbarsPageTest, ChecksShowAndHideToolbars) {
  Open();
  // Space on the selected entry's box hides its toolbar at once.
  Select("Standard");
  list_->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(standard_.IsWindowVisible());
  EXPECT_EQ(Entries(), "<Untitled>+;Hidden;Menu Bar+!;Standard;");
  list_->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(standard_.IsWindowVisible());

  // A toolbar shown or hidden elsewhere while the sheet is open moves its mark.
  hidden_.ShowControlBar(TRUE, FALSE, FALSE);
  // The two bars change in opposite directions, so a mark has to appear and another to vanish
  // without any click on the page.
  untitled_.ShowControlBar(FALSE, FALSE, FALSE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Entries(), "<Untitled>;Hidden+;Menu Bar+!;Standard+;");

  // The menu bar's mark comes back with a beep; the bar stays.
  Select("Menu Bar");
  const size_t beeps = Beeps();
  // Setting the mark from code gets past the locked box and sends no notification. The
  // CLBN_CHKCHANGE after it makes the page see an unchecked menu bar, which it must then undo.
  list_->SetCheck(list_->GetCurSel(), BST_UNCHECKED);
  Notify(kList, CLBN_CHKCHANGE);
  EXPECT_EQ(list_->GetCheck(list_->GetCurSel()), BST_CHECKED);
  EXPECT_TRUE(menuBar_->IsWindowVisible());
  EXPECT_EQ(Beeps(), beeps + 1);

  // A double click only moves a mark, and beeps on the menu bar.
  Notify(kList, LBN_DBLCLK);
  EXPECT_EQ(Beeps(), beeps + 2);
  Select("Standard");
  Notify(kList, LBN_DBLCLK);
  EXPECT_EQ(Entries(), "<Untitled>;Hidden+;Menu Bar+!;Standard;");
  EXPECT_TRUE(standard_.IsWindowVisible());
}

TEST_F(ToolbarsPageTest, ResetsAskFirst) {
  Open();
  Select("Standard");
  {
    // The answers are used in order: No leaves the count at 0, Yes raises it to 1. The block ends
    // this script before the next one starts.
    nv::test::ScriptedMessageBoxes boxes({IDNO, IDYES});
    Notify(kReset, BN_CLICKED);
    EXPECT_EQ(standard_.restores, 0);
    Notify(kReset, BN_CLICKED);
    EXPECT_EQ(standard_.restores, 1);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "All your changes will be lost! Do you really want to reset the toolbar 'Standard'?");
  }
  // Reset All also gives the commands their default images back: a user
  // image the command had goes.
  CKitCommandManager::GetCommandManager()->SetCmdImage(33100, 2, TRUE);
  {
    nv::test::ScriptedMessageBoxes boxes({IDNO, IDYES});
    Notify(kResetAll, BN_CLICKED);
    EXPECT_EQ(standard_.restores, 1);
    EXPECT_EQ(CKitCommandManager::GetCmdImage(33100, TRUE), 2);
    Notify(kResetAll, BN_CLICKED);
    EXPECT_EQ(standard_.restores, 2);
    // The lookup asks for user images only, so -1 means that the command no longer has one.
    EXPECT_EQ(CKitCommandManager::GetCmdImage(33100, TRUE), -1);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              "All your changes will be lost! Do you really want to reset all toolbars and menus?");
  }
}

TEST_F(ToolbarsPageTest, TextLabelsFollowTheCheckBox) {
  Open();
  Select("Standard");
  EXPECT_EQ(page_->IsDlgButtonChecked(kTextLabels), BST_UNCHECKED);
  // Checking the box from code sends no BN_CLICKED, so the page learns of it only from the Notify
  // that follows.
  page_->CheckDlgButton(kTextLabels, BST_CHECKED);
  Notify(kTextLabels, BN_CLICKED);
  EXPECT_TRUE(standard_.m_bTextLabels);
  // Going to another toolbar and back shows that the box is filled from the selected toolbar and
  // does not just keep its last state.
  Select("Hidden");
  EXPECT_EQ(page_->IsDlgButtonChecked(kTextLabels), BST_UNCHECKED);
  Select("Standard");
  EXPECT_EQ(page_->IsDlgButtonChecked(kTextLabels), BST_CHECKED);
}

TEST_F(ToolbarsPageTest, UserToolbarsAreMadeRenamedAndDeletedThroughTheFrame) {
  Open();
  NameAnswer cancel;
  RunNameDialog(kNew, cancel);
  EXPECT_FALSE(cancel.okBefore);  // nothing typed yet
  EXPECT_EQ(Entries(), "<Untitled>+;Hidden;Menu Bar+!;Standard+;");

  // A name of blanks is a name.
  NameAnswer made("  Mine");
  RunNameDialog(kNew, made);
  EXPECT_TRUE(made.okAfter);
  // A space sorts before "<", so the new toolbar is entry 0, and it is selected as soon as it is
  // made.
  EXPECT_EQ(Entries(), "  Mine+;<Untitled>+;Hidden;Menu Bar+!;Standard+;");
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_TRUE(Enabled(kRename));
  EXPECT_TRUE(Enabled(kDelete));
  // This index counts the frame's user toolbars, not the rows of the list. The pointer is kept to
  // show that renaming changes this same toolbar and does not make another.
  CKitToolBar* mine = frame_->GetFrameImpl()->GetUserToolbarByIndex(0);
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->IsUserDefined());

  NameAnswer renamed("Yours");
  RunNameDialog(kRename, renamed);
  EXPECT_EQ(renamed.preset, "  Mine");
  EXPECT_TRUE(renamed.okBefore);
  CString text;
  mine->GetWindowText(text);
  EXPECT_STREQ(text, "Yours");
  // A floating toolbar has its title on the mini frame as well, so both must change; a docked one
  // has no mini frame to check.
  if (CWnd* miniFrame = mine->GetParentMiniFrame(TRUE)) {
    miniFrame->GetWindowText(text);
    EXPECT_STREQ(text, "Yours");
  }
  EXPECT_EQ(Entries(), "<Untitled>+;Hidden;Menu Bar+!;Standard+;Yours+;");
  // The renamed entry has moved from the top to the end, and the selection has followed it there.
  EXPECT_EQ(list_->GetCurSel(), 4);

  nv::test::ScriptedMessageBoxes boxes({IDNO, IDYES});
  Notify(kDelete, BN_CLICKED);
  // The No has kept all five entries; the Yes that follows removes one, and the selection falls
  // back to the first.
  EXPECT_EQ(list_->GetCount(), 5);
  Notify(kDelete, BN_CLICKED);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Do you really want to delete the toolbar 'Yours'?");
  EXPECT_EQ(Entries(), "<Untitled>+;Hidden;Menu Bar+!;Standard+;");
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_EQ(frame_->GetFrameImpl()->GetUserToolbarByIndex(0), nullptr);
}

// The frame answers a refused toolbar with 0: nothing is listed, no beep.
TEST_F(ToolbarsPageTest, AToolbarTheFrameRefusesIsNotListed) {
  // Narrows the range set in SetUp to a single id, which the toolbar "First" then uses up.
  frame_->GetFrameImpl()->InitUserToolbars("Software\\KitToolbarsPageTest\\", 100, 100);
  ASSERT_NE(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("First")), 0);
  Open();
  const std::string before = Entries();
  EXPECT_EQ(before, "<Untitled>+;First+;Hidden;Menu Bar+!;Standard+;");
  nv::test::ScriptedMessageBoxes boxes;
  NameAnswer answer("Mine");
  // The dialog still opens and takes the name, since it is the frame that refuses, after OK.
  RunNameDialog(kNew, answer);
  EXPECT_EQ(boxes.Count(), 1u);  // the frame's own word on its limit
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(ToolbarsPageTest, FloatingPanesRestWhileTheSheetIsOpen) {
  frame_->GetDockManager()->EnableDocking(CBRS_ALIGN_ANY);
  // The pane is a local, so its window is destroyed at the end of the test, before the object goes
  // and while the frame still exists.
  CKitDockingControlBar pane;
  ASSERT_TRUE(pane.CreateEx(0, "Pane", frame_, CRect(0, 0, 200, 150), TRUE, 1001,
                            WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(pane.FloatControlBar(CRect(600, 100, 800, 250)));
  // The frame answers with the new toolbar's pointer as the message result. The toolbar starts out
  // floating, so it has a mini frame to compare with the pane's.
  auto* toolbar = reinterpret_cast<CKitToolBar*>(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("Mine")));
  ASSERT_NE(toolbar, nullptr);
  nv::test::RunUntilIdle();
  CWnd* paneFrame = pane.GetParentMiniFrame(TRUE);
  CWnd* toolbarFrame = toolbar->GetParentMiniFrame(TRUE);
  ASSERT_NE(paneFrame, nullptr);
  ASSERT_NE(toolbarFrame, nullptr);

  Open();
  EXPECT_FALSE(paneFrame->IsWindowEnabled());
  EXPECT_TRUE(toolbarFrame->IsWindowEnabled());
  // Closing through Cancel must enable the pane again; the sheet may not leave it disabled.
  sheet_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(paneFrame->IsWindowEnabled());
  pane.DestroyWindow();
}

}  // namespace
