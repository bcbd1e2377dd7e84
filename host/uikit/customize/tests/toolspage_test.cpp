// The Tools page on an open sheet, against the user tools manager: the
// macro buttons, the fields following the selection and every keystroke,
// New (the maximum included), Delete, Up and Down keeping the manager's
// order, the file browser, macro texts typed into the fields, and the
// sheet's validation holding the user on the page.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/shelltest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <memory>
#include <string>
#include <vector>

#include "kitbutton.h"
#include "kitmenubutton.h"
#include "kittoolbarcustomize.h"
#include "kittoolspage.h"
#include "kitusertools.h"

// The program's sandbox comes from its other test files: one per program,
// since each would nest its folder inside the one before.

namespace {

// The last two ids are the macro buttons beside the arguments and folder fields; the others are
// the fields themselves and the browse button.
enum : int { kCommand = 16922, kBrowse = 16923, kArguments = 16924, kInitialDir = 16925, kArgumentsMenu = 16989,
             kInitialDirMenu = 16997 };
// Menu ids handed to the manager; 0 in place of one means that its field has no macro button.
constexpr UINT kArgumentMacros = 440, kFolderMacros = 441;

// A sheet whose tool validation the test decides.
class Sheet : public CKitToolbarCustomize {
 public:
  explicit Sheet(CFrameWnd* frame) : CKitToolbarCustomize(frame, FALSE, 0x1F) {}
  // The count shows that the sheet asked at all, so a test can tell a refusal from a check that
  // never ran.
  BOOL ValidateTools(const CObList&) override {
    ++validations;
    return valid;
  }
  // A null tool is recorded in changes but not in held, so the two lists can differ in length.
  // Find compares pointers only, so the tool itself is not read here.
  void OnBeforeToolChange(CKitUserTool* tool) override {
    changes.push_back(tool);
    // Whether the tool it hears of is still one of the manager's.
    if (tool != nullptr)
      held.push_back(KitGetFramesManagers().pUserToolsManager->GetUserTools().Find(tool) != nullptr);
  }
  BOOL valid = TRUE;
  std::vector<bool> held;
  int validations = 0;
  std::vector<CKitUserTool*> changes;
};

std::string Text(CWnd* page, int id) {
  CString text;
  page->GetDlgItem(id)->GetWindowText(text);
  return std::string(text);
}

// The page edits the tools of the manager that Open creates, so tests act on the page's controls
// and then read the manager, or the other way round. tools_ must outlive the sheet, which is why
// TearDown closes the sheet before it resets the manager.
class ToolsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
  }
  void TearDown() override {
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    nv::test::RunUntilIdle();
    frame_->DestroyWindow();
    tools_.reset();
  }
  // The manager with the named tools (ids 901 to 903), then the sheet on its Tools page.
  void Open(std::vector<const char*> labels, UINT argumentsMenu = kArgumentMacros, UINT folderMenu = kFolderMacros) {
    // Without this the assignment below would build the new manager while the old one still
    // existed, and the program-wide pointer to the manager would see two at once.
    tools_.reset();
    tools_ = std::make_unique<CKitUserToolsManager>(900, 901, 903, RUNTIME_CLASS(CKitUserTool), argumentsMenu,
                                                    folderMenu);
    for (const char* label : labels) {
      CKitUserTool* tool = tools_->CreateNewTool();
      tool->m_strLabel = label;
      // Each tool gets its own text, such as "args of Editor", so a field that shows the wrong
      // tool is noticed.
      tool->m_strArguments = std::string("args of ") .append(label).c_str();
    }
    sheet_ = new Sheet(frame_);
    ASSERT_TRUE(sheet_->Create());
    // The Commands and Toolbars pages come first.
    for (int i = 0; i < sheet_->GetPageCount(); ++i)
      if (dynamic_cast<CKitToolsPage*>(sheet_->GetPage(i)) != nullptr) sheet_->SetActivePage(i);
    nv::test::RunUntilIdle();
    page_ = dynamic_cast<CKitToolsPage*>(sheet_->GetActivePage());
    ASSERT_NE(page_, nullptr);
  }
  CToolsList& List() { return page_->GetToolsList(); }
  // Reads the manager's order, not the rows on screen; the two are compared where it matters.
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    const CObList& tools = tools_->GetUserTools();
    for (POSITION pos = tools.GetHeadPosition(); pos != nullptr;)
      out.push_back(std::string(static_cast<CKitUserTool*>(tools.GetNext(pos))->m_strLabel));
    return out;
  }
  void Press(UINT bit) {
    // The style bit is turned into a button index and then into the button, whose click goes to
    // the list, as the parent of its caption buttons.
    CKitButton* button = List().GetCaptionButton(List().GetStandardButtonIndex(bit));
    ASSERT_NE(button, nullptr);
    List().SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    nv::test::RunUntilIdle();
  }
  void NewTool(const char* label, UINT key = VK_RETURN) {
    Press(CKitEditListBase::BGS_NEW);
    // New opens the list's in-place label editor, which the list view hands out only while a label
    // is being edited. The key then ends the edit: Return keeps the label and Escape drops it.
    HWND editor = reinterpret_cast<HWND>(::SendMessage(List().GetListWindow(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, nullptr);
    ::SetWindowText(editor, label);
    nv::test::Key(key);
    nv::test::RunUntilIdle();
  }
  // -1 selects nothing.
  void Select(int item) {
    if (item < 0) {
      // Item -1 addresses all rows, and a state of 0 under the LVIS_SELECTED mask clears the
      // selection from each.
      List().GetListCtrl()->SetItemState(-1, 0, LVIS_SELECTED);
    } else {
      List().SetSelectedItem(item);
    }
    nv::test::RunUntilIdle();
  }
  void Type(int id, const char* text) {
    // Sends one character at a time, as a keyboard would, so the field changes once per letter and
    // the page must keep up with each change.
    for (const char* c = text; *c != 0; ++c) page_->GetDlgItem(id)->SendMessage(WM_CHAR, *c, 1);
  }
  CKitUserTool* Tool(int index) {
    // The index must be below the number of tools, since GetAt needs a valid position.
    return static_cast<CKitUserTool*>(tools_->GetUserTools().GetAt(tools_->GetUserTools().FindIndex(index)));
  }

  CFrameWnd* frame_ = nullptr;
  std::unique_ptr<CKitUserToolsManager> tools_;
  Sheet* sheet_ = nullptr;
  CKitToolsPage* page_ = nullptr;
};

TEST_F(ToolsPageTest, MacroButtonsShowForTheMenusTheManagerNames) {
  // The four cases cover each menu alone, both and neither, so one button cannot depend on the
  // other's menu.
  const struct {
    UINT arguments, folders;
  } cases[] = {{0, 0}, {kArgumentMacros, 0}, {0, kFolderMacros}, {kArgumentMacros, kFolderMacros}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.arguments) + " " + std::to_string(c.folders));
    Open({"Editor"}, c.arguments, c.folders);
    EXPECT_EQ(page_->GetDlgItem(kArgumentsMenu)->IsWindowVisible() != FALSE, c.arguments != 0);
    EXPECT_EQ(page_->GetDlgItem(kInitialDirMenu)->IsWindowVisible() != FALSE, c.folders != 0);
    // The sheet has to be gone before the next round, because Open starts by destroying the
    // manager whose tools it shows.
    sheet_->DestroyWindow();
    nv::test::RunUntilIdle();
  }
}

TEST_F(ToolsPageTest, FieldsFollowTheSelectionAndEveryKeystroke) {
  Open({"Editor", "Viewer"});
  EXPECT_EQ(List().GetItemCount(), 2);
  Select(-1);
  EXPECT_EQ(page_->GetSelectedTool(), nullptr);
  for (int id : {kCommand, kArguments, kInitialDir, kBrowse, kArgumentsMenu, kInitialDirMenu}) {
    EXPECT_FALSE(page_->GetDlgItem(id)->IsWindowEnabled()) << id;
  }
  EXPECT_EQ(Text(page_, kArguments), "");
  Select(0);
  EXPECT_EQ(page_->GetSelectedTool(), Tool(0));
  EXPECT_TRUE(page_->GetDlgItem(kCommand)->IsWindowEnabled());
  EXPECT_EQ(Text(page_, kArguments), "args of Editor");
  Type(kCommand, "ed");
  EXPECT_EQ(std::string(Tool(0)->GetCommand()), "ed") << "each keystroke reaches the tool";
  Type(kInitialDir, "/tmp");
  EXPECT_EQ(std::string(Tool(0)->m_strInitialDirectory), "/tmp");

  // Showing another tool leaves both tools as they were.
  sheet_->changes.clear();
  // Filling the fields for the new tool changes their text, just as typing does. The checks below
  // make sure that this is not written back into either tool.
  Select(1);
  EXPECT_EQ(Text(page_, kArguments), "args of Viewer");
  EXPECT_EQ(Text(page_, kCommand), "");
  EXPECT_EQ(std::string(Tool(1)->m_strArguments), "args of Viewer");
  EXPECT_EQ(std::string(Tool(1)->m_strInitialDirectory), "");
  EXPECT_EQ(std::string(Tool(0)->GetCommand()), "ed");
  ASSERT_FALSE(sheet_->changes.empty());
  // The record was emptied just before the selection changed, so its first entry belongs to this
  // change.
  EXPECT_EQ(sheet_->changes.front(), Tool(0)) << "the sheet hears the tool shown before";
}

TEST_F(ToolsPageTest, NewDeleteAndMovesKeepTheManagersList) {
  Open({"Editor", "Viewer"});
  NewTool("", VK_RETURN);
  NewTool("cancelled", VK_ESCAPE);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Editor", "Viewer"})) << "no label, no tool";

  NewTool("Shell");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Editor", "Viewer", "Shell"}));
  EXPECT_EQ(page_->GetSelectedTool(), Tool(2));
  // Each row carries its tool's command id, which ties the row to the tool even when rows move.
  EXPECT_EQ(List().GetItemData(2), Tool(2)->GetCommandId());

  // The manager holds three: a fourth is refused with the maximum.
  nv::test::ScriptedMessageBoxes boxes;
  // The label editor still opens for a fourth tool. The ids 901 to 903 allow three, so the list
  // and the manager must both stay at three.
  NewTool("Fourth");
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "You may define up to 3 tools.");
  EXPECT_EQ(List().GetItemCount(), 3);
  EXPECT_EQ(tools_->GetUserTools().GetCount(), 3);

  Select(0);
  Press(CKitEditListBase::BGS_UP);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Editor", "Viewer", "Shell"})) << "the first cannot go up";
  // Editor is still selected in row 0 and changes places with Viewer. Shell then goes up from row
  // 2 to row 1, which leaves Viewer, Shell, Editor.
  Press(CKitEditListBase::BGS_DOWN);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Viewer", "Editor", "Shell"}));
  Select(2);
  Press(CKitEditListBase::BGS_UP);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Viewer", "Shell", "Editor"}));
  // The rows on screen must match the manager's order after the moves, or a later click would act
  // on the wrong tool.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(List().GetItemText(i)), Labels()[static_cast<size_t>(i)]);
  }

  Select(1);
  // Row 1 is Shell by now, the third tool made, so its id 903 must no longer find a tool.
  Press(CKitEditListBase::BGS_DELETE);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Viewer", "Editor"}));
  EXPECT_EQ(tools_->FindTool(903), nullptr);

  // The sheet hears of a deleted tool while it still exists; with the last
  // one gone, nothing is selected and the fields are off.
  for (int left = 2; left > 0; --left) {
    Select(0);
    // Emptied after Select, which can report a change of its own. One true entry then means one
    // report for the delete, made while the manager still held the tool.
    sheet_->held.clear();
    Press(CKitEditListBase::BGS_DELETE);
    EXPECT_EQ(sheet_->held, std::vector<bool>{true}) << left;
  }
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_TRUE(Labels().empty());
  EXPECT_EQ(page_->GetSelectedTool(), nullptr);
  for (int id : {kCommand, kArguments, kInitialDir, kBrowse, kArgumentsMenu, kInitialDirMenu}) {
    EXPECT_FALSE(page_->GetDlgItem(id)->IsWindowEnabled()) << id;
  }
}

TEST_F(ToolsPageTest, BrowseAndMacrosWriteIntoTheFields) {
  Open({"Editor"});
  Select(0);
  // The answer is set up before the click because the file dialog runs inside SendMessage. The
  // chosen path must reach both the field and the tool.
  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Typed("/usr/bin/vi")});
  page_->SendMessage(WM_COMMAND, MAKEWPARAM(kBrowse, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page_->GetDlgItem(kBrowse)->GetSafeHwnd()));
  EXPECT_EQ(std::string(Tool(0)->GetCommand()), "/usr/bin/vi");
  EXPECT_EQ(Text(page_, kCommand), "/usr/bin/vi");

  const struct {
    int button, edit;
    UINT chosen;
    const char* text;
  } macros[] = {{kArgumentsMenu, kArguments, 431, "$(Line)"}, {kInitialDirMenu, kInitialDir, 432, "$(FileDir)"}};
  for (const auto& m : macros) {
    SCOPED_TRACE(m.text);
    // Starts from an empty field, so the text afterwards can only be the macro.
    page_->GetDlgItem(m.edit)->SetWindowText("");
    // Looks up the page's own button object; a temporary wrapper, which GetDlgItem may return,
    // could not be cast to CKitMenuButton.
    auto* button = static_cast<CKitMenuButton*>(CWnd::FromHandlePermanent(page_->GetDlgItem(m.button)->m_hWnd));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->m_hMenu, nullptr);
    EXPECT_TRUE(button->m_bMenuAtRight);
    // Stores the result that a choice from the menu would leave, so the click is handled without a
    // menu popping up.
    button->m_nMenuResult = static_cast<int>(m.chosen);
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(m.button, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    EXPECT_EQ(Text(page_, m.edit), m.text);
  }
  EXPECT_EQ(std::string(Tool(0)->m_strArguments), "$(Line)");
  EXPECT_EQ(std::string(Tool(0)->m_strInitialDirectory), "$(FileDir)");
}

TEST_F(ToolsPageTest, ValidationHoldsTheUserOnThePage) {
  Open({"Editor"});
  sheet_->valid = FALSE;
  // Page 1 is one of the two that come before Tools, so this is a real attempt to leave.
  sheet_->SetActivePage(1);
  nv::test::RunUntilIdle();
  EXPECT_EQ(sheet_->GetActivePage(), page_) << "the page could not be left";
  sheet_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), sheet_) << "Close keeps the sheet";
  // At least one check for the page change and one for the close; the sheet may ask more often.
  EXPECT_GE(sheet_->validations, 2);
  sheet_->valid = TRUE;
  sheet_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  // With the tools valid again the same Cancel closes the sheet. TearDown asks GetOpenSheet, not
  // sheet_, so it does not touch the closed one.
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
}

}  // namespace
