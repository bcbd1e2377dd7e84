// The customization sheet's window and its Mouse page: the pages the
// options and managers give, customize mode and the open sheet while the
// window lives, the Help button and help requests, the image editor it
// runs, and the page editing the mouse manager's double-click commands.
#include <gtest/gtest.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kitcmdusagecount.h"
#include "kitdockingcontrolbar.h"
#include "kitkeyboardmanager.h"
#include "kitmdiframewnd.h"
#include "kitmousemanager.h"
#include "kitoleframes.h"
#include "kitstartup.h"
#include "kittoolbar.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarcustomizepages.h"
#include "kittoolbarkit.h"

// Opens the customization sheet on a live frame and checks its pages through the messages a user's
// actions would send. SheetTest owns the shared setting: a mouse manager with three views, a
// recording frame and a child pane. The page fixtures build on it, bring one page to the front and
// send it WM_COMMAND notifications, then read the effect from the managers, the frame's
// accelerator table or the static toolbar settings, where changes land at once. Managers and
// tables must exist before the sheet is constructed, since they decide its pages, and the sheet
// must be gone before they are.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

enum : UINT { ID_OPEN = 500, ID_CUT = 510, ID_COPY = 511 };
// Records the registered messages the sheet sends it.
class RecordingFrame : public CFrameWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> help;
  std::vector<WPARAM> customize;

 protected:
  // Registered message numbers are known only at run time, so they can't be case labels. Both are
  // noted and then still passed to the base class, which keeps the frame's normal behaviour.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == DIRIRAREVI_CUSTOMIZEHELP) help.emplace_back(wParam, lParam);
    if (message == DIRIRAREVI_CUSTOMIZE) customize.push_back(wParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// A page the application adds to the sheet.
class ExtraPage : public CPropertyPage {
  // Lets the sheet create the page from its CRuntimeClass alone, which needs the default
  // constructor below and the matching IMPLEMENT_DYNCREATE at the end.
  DECLARE_DYNCREATE(ExtraPage)
 public:
  ExtraPage() : CPropertyPage(16137) {}
};

enum : int { kViews = 16631, kNoDblClick = 16632, kUseDblClick = 16633, kCommands = 16634, kDescription = 16514 };

// Common ground for the sheet and page tests. The sheet, the frame and the managers refer to each
// other, so TearDown takes them apart in a fixed order.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse_ = new CKitMouseManager;
    // Constructing the manager is enough to register it; the sheet finds it through this global
    // record and not through a parameter.
    ASSERT_EQ(KitGetFramesManagers().pMouseManager, mouse_);
    // The names mix upper and lower case so that a test can tell a case-sensitive sort from one
    // that ignores case.
    mouse_->AddView(1, "Zeta");
    mouse_->AddView(2, "alpha");
    mouse_->AddView(3, "Beta");
    mouse_->SetCommandForDblClick(3, ID_CUT);
    // A CFrameWnd deletes itself when its window is destroyed, so it lives on the heap and
    // TearDown calls DestroyWindow without a delete.
    frame_ = new RecordingFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    // The menu is loaded by hand and not given to Create, so the frame shows no menu bar and
    // TearDown has to destroy the handle.
    frame_->m_hMenuDefault = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(400));
    ASSERT_TRUE(pane_.Create("pane", WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), frame_, 42));
  }
  void TearDown() override {
    // The sheet goes first, because it still refers to the frame and the managers removed below.
    // Tests may therefore end with it open.
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    ::DestroyMenu(frame_->m_hMenuDefault);
    frame_->m_hMenuDefault = nullptr;
    frame_->DestroyWindow();
    // Null after a test that deleted the manager itself, which delete accepts.
    delete mouse_;
  }
  // The caller gets no ownership: tests close the sheet with IDCANCEL or leave its window to
  // TearDown.
  CKitToolbarCustomize* Open() {
    auto* sheet = new CKitToolbarCustomize(frame_, TRUE, 0x1F);
    EXPECT_TRUE(sheet->Create());
    nv::test::RunUntilIdle();
    return sheet;
  }
  // Brings the sheet's page of the class to the front; null without one.
  static CPropertyPage* ShowPage(CKitToolbarCustomize* sheet, CRuntimeClass* pageClass) {
    // Pages are found by class because their positions shift with the managers and options. A
    // property page gets its window when it is first activated, so the controls can be reached
    // only after this call.
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      if (!sheet->GetPage(i)->IsKindOf(pageClass)) continue;
      sheet->SetActivePage(i);
      nv::test::RunUntilIdle();
      return sheet->GetActivePage();
    }
    return nullptr;
  }

  CKitMouseManager* mouse_ = nullptr;
  RecordingFrame* frame_ = nullptr;
  CStatic pane_;
};

TEST_F(SheetTest, CustomizeModeLastsWhileTheWindowLives) {
  {
    // Only a catalogue: no window, no mode, no open sheet.
    CKitToolbarCustomize catalogue(frame_, TRUE, 0x100);
    EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
  }
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag());

  CKitToolbarCustomize* sheet = Open();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), sheet);
  EXPECT_TRUE(CKitToolBar::GetCustomizeModeFlag());
  // The frame's child pane is disabled while customizing, so that it takes no input of its own.
  EXPECT_FALSE(pane_.IsWindowEnabled());
  CString close;
  sheet->GetDlgItem(IDCANCEL)->GetWindowText(close);
  EXPECT_STREQ(close, "Close");
  EXPECT_FALSE(sheet->GetDlgItem(IDOK)->IsWindowVisible());

  // Exactly one notice so far, with TRUE; closing the sheet must add a single FALSE after it.
  EXPECT_EQ(frame_->customize, std::vector<WPARAM>{TRUE});

  // The same command the Close button sends. The sheet pointer is not used again after this.
  sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
  EXPECT_EQ(frame_->customize, (std::vector<WPARAM>{TRUE, FALSE}));
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag());
  EXPECT_TRUE(pane_.IsWindowEnabled());
}

// Customizing from a server's in-place frame: its floating panes wait
// disabled while the sheet is open, as a main frame's do.
TEST_F(SheetTest, AnInPlaceFramesFloatingPanesWaitWhileCustomizing) {
  auto* inPlace = new CKitOleIPFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(inPlace->Create(nullptr, "server", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
  ASSERT_TRUE(inPlace->EnableDocking(CBRS_ALIGN_ANY));
  CKitDockingControlBar pane;
  ASSERT_TRUE(pane.CreateEx(0, "Pane", inPlace, CRect(0, 0, 200, 150), TRUE, 0x7501,
                            WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(pane.FloatControlBar(CRect(100, 100, 300, 300), DOCK_BY_DOUBLE_CLICK, TRUE));
  nv::test::RunUntilIdle();
  CWnd* mini = pane.GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  // Checked first, so that finding it disabled later really shows the sheet's effect.
  ASSERT_TRUE(mini->IsWindowEnabled());

  auto* sheet = new CKitToolbarCustomize(inPlace, TRUE, 0x1F);
  ASSERT_TRUE(sheet->Create());
  nv::test::RunUntilIdle();
  EXPECT_FALSE(mini->IsWindowEnabled());
  sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(mini->IsWindowEnabled());
  // The pane is a local object, so its window is destroyed before the frame and before the object
  // goes out of scope.
  pane.DestroyWindow();
  inPlace->DestroyWindow();
  nv::test::RunUntilIdle();
}

// The pages shown: Commands, Toolbars, Keyboard with a keyboard manager
// and the frame's accelerators, Mouse with a mouse manager, the
// application's own pages, Options last.
TEST_F(SheetTest, ManagersAndOptionsChooseThePages) {
  // The fixture's manager would add a Mouse page to every case. The pointer is cleared so that
  // TearDown doesn't delete it twice.
  delete mouse_;
  mouse_ = nullptr;
  struct Case {
    bool keyboard, accelerators, mouse, extra;
    const char* pages;
  };
  // A keyboard manager or an accelerator table alone gives no Keyboard page; the fourth row shows
  // that both are needed. The last row fixes the full order, with the extra page just before
  // Options.
  const Case cases[] = {
      {false, false, false, false, "CKitCustomizePage CKitToolbarsPage CKitOptionsPage"},
      {true, false, false, false, "CKitCustomizePage CKitToolbarsPage CKitOptionsPage"},
      {false, true, false, false, "CKitCustomizePage CKitToolbarsPage CKitOptionsPage"},
      {true, true, false, false, "CKitCustomizePage CKitToolbarsPage CKitKeyboardPage CKitOptionsPage"},
      {false, false, true, false, "CKitCustomizePage CKitToolbarsPage CKitMousePage CKitOptionsPage"},
      {true, true, true, true,
       "CKitCustomizePage CKitToolbarsPage CKitKeyboardPage CKitMousePage ExtraPage CKitOptionsPage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    CKitKeyboardManager* keyboard = c.keyboard ? new CKitKeyboardManager : nullptr;
    CKitMouseManager* mouse = c.mouse ? new CKitMouseManager : nullptr;
    ACCEL key{FVIRTKEY | FCONTROL, 'O', ID_OPEN};
    frame_->m_hAccelTable = c.accelerators ? ::CreateAcceleratorTable(&key, 1) : nullptr;
    CList<CRuntimeClass*, CRuntimeClass*> extra;
    extra.AddTail(RUNTIME_CLASS(ExtraPage));
    {
      // Never created as a window: the constructor already settles the pages. The enclosing block
      // ends the sheet before the table and the managers it was built from are destroyed.
      CKitToolbarCustomize sheet(frame_, FALSE, 0x1F, c.extra ? &extra : nullptr);
      std::string pages;
      for (int i = 0; i < sheet.GetPageCount(); ++i)
        pages += std::string(pages.empty() ? "" : " ") + sheet.GetPage(i)->GetRuntimeClass()->m_lpszClassName;
      EXPECT_EQ(pages, c.pages);
    }
    if (frame_->m_hAccelTable != nullptr) ::DestroyAcceleratorTable(frame_->m_hAccelTable);
    // The handle is dead by now, and the next case or the frame's own destruction must not find
    // it.
    frame_->m_hAccelTable = nullptr;
    delete mouse;
    delete keyboard;
  }
}

TEST_F(SheetTest, TheHelpButtonAndHelpRequestsGoToTheFrame) {
  struct Case {
    UINT flags;
    bool helpShown;
    bool contextHelp;
  };
  // The first two rows differ only by 0x10, and with it set the button is hidden. In the third,
  // 0x20 adds the context help style and the button stays.
  const Case cases[] = {{0x1F, false, false}, {0x0F, true, false}, {0x2F, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    frame_->help.clear();
    auto* sheet = new CKitToolbarCustomize(frame_, FALSE, c.flags);
    ASSERT_TRUE(sheet->Create());
    nv::test::RunUntilIdle();
    CWnd* help = sheet->GetDlgItem(IDHELP);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->IsWindowVisible() != FALSE, c.helpShown);
    EXPECT_EQ(help->IsWindowEnabled() != FALSE, c.helpShown);
    EXPECT_EQ((sheet->GetExStyle() & WS_EX_CONTEXTHELP) != 0, c.contextHelp);
    if (c.helpShown) {
      // A picture at the left instead of a text; Close stays at the right.
      CString text;
      help->GetWindowText(text);
      EXPECT_STREQ(text, "");
      EXPECT_NE(help->SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
      CRect helpRect, closeRect, client;
      help->GetWindowRect(helpRect);
      sheet->ScreenToClient(helpRect);
      sheet->GetDlgItem(IDCANCEL)->GetWindowRect(closeRect);
      sheet->ScreenToClient(closeRect);
      sheet->GetClientRect(client);
      EXPECT_EQ(helpRect.left, 8);
      EXPECT_EQ(closeRect.right, client.right - 8);
      sheet->SendMessage(WM_COMMAND, IDHELP, 0);
    }
    // A help request for a control: context help pops up help of its own,
    // otherwise the frame is told as by the Help button.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 16601, nullptr, 0, {0, 0}};
    EXPECT_TRUE(sheet->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
    // With context help the sheet writes 0x41000 + 16601 = 282841 into the caller's structure;
    // otherwise the field keeps its 0.
    EXPECT_EQ(info.dwContextId, c.contextHelp ? 0x41000u + 16601 : 0u);
    // One notice for the Help button if it was clicked, one for the request if context help didn't
    // answer it: 0 + 1 = 1, 1 + 1 = 2 and 1 + 0 = 1 for the three rows.
    const size_t told = (c.helpShown ? 1u : 0u) + (c.contextHelp ? 0u : 1u);
    ASSERT_EQ(frame_->help.size(), told);
    for (const auto& [page, from] : frame_->help) {
      EXPECT_EQ(page, 0u);
      EXPECT_EQ(from, reinterpret_cast<LPARAM>(sheet));
    }
    // Closes this sheet so that the next case opens its own with none left over.
    sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    nv::test::RunUntilIdle();
  }
}

TEST_F(SheetTest, EditButtonImageRunsTheImageEditor) {
  CKitToolbarCustomize sheet(frame_, FALSE, 0x1F);
  CBitmap bitmap;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -15, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  bitmap.Attach(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    // The editor is modal and returns only once it is dismissed, so the script has to be in place
    // before the call. It answers the dialog made from this template with OK or Cancel.
    nv::test::DialogScript script([answer](HWND dlg) { ::SendMessage(dlg, WM_COMMAND, answer, 0); },
                                  nv::test::DialogMatch::Template(16133));
    EXPECT_EQ(sheet.EditButtonImage(frame_, bitmap, 32), answer == IDOK);
    EXPECT_EQ(script.Runs(), 1);
  }
}

// Opens the sheet on its Mouse page. The control pointers are good as long as the sheet is open,
// which is until TearDown.
class MousePageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    sheet_ = Open();
    page_ = ShowPage(sheet_, RUNTIME_CLASS(CKitMousePage));
    ASSERT_NE(page_, nullptr);
    views_ = reinterpret_cast<CListCtrl*>(page_->GetDlgItem(kViews));
    commands_ = reinterpret_cast<CListBox*>(page_->GetDlgItem(kCommands));
  }
  // One string covers the number of rows, their texts and their order in a single comparison.
  std::string Views() {
    std::string out;
    for (int i = 0; i < views_->GetItemCount(); ++i) out += std::string(views_->GetItemText(i, 0)) + ";";
    return out;
  }
  void SelectView(int item) {
    views_->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    nv::test::RunUntilIdle();
  }
  // Sends just the notification and sets no check state, so the page has to act on the control's
  // id.
  void Click(int id) {
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
  }
  // LB_SETCURSEL, which SetCurSel sends, gives the parent no LBN_SELCHANGE, so the notification
  // follows by hand. A command that isn't in the list leaves the selection as it was.
  void ChooseCommand(UINT cmd) {
    for (int i = 0; i < commands_->GetCount(); ++i)
      if (commands_->GetItemData(i) == cmd) commands_->SetCurSel(i);
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(kCommands, LBN_SELCHANGE), reinterpret_cast<LPARAM>(commands_->m_hWnd));
  }
  // Returns 0 without a selection, which matches the manager's value for a view with no command.
  UINT SelectedCommand() {
    const int sel = commands_->GetCurSel();
    return sel < 0 ? 0 : static_cast<UINT>(commands_->GetItemData(sel));
  }

  CKitToolbarCustomize* sheet_ = nullptr;
  CPropertyPage* page_ = nullptr;
  CListCtrl* views_ = nullptr;
  CListBox* commands_ = nullptr;
};

TEST_F(MousePageTest, ViewsSortedAndTheirCommandsShown) {
  // Sorted by character code: 'B' is 66, 'Z' 90 and 'a' 97, so alpha comes last.
  EXPECT_EQ(Views(), "Beta;Zeta;alpha;");  // case by case
  // Beta, selected first, runs Cut.
  EXPECT_EQ(page_->IsDlgButtonChecked(kUseDblClick), BST_CHECKED);
  EXPECT_EQ(SelectedCommand(), ID_CUT);
  EXPECT_TRUE(commands_->IsWindowEnabled());

  SelectView(1);  // Zeta: nothing
  EXPECT_EQ(page_->IsDlgButtonChecked(kNoDblClick), BST_CHECKED);
  EXPECT_FALSE(commands_->IsWindowEnabled());
  EXPECT_EQ(commands_->GetCurSel(), -1);

  Click(kUseDblClick);
  ChooseCommand(ID_COPY);
  // The choice reaches the manager at once, with no OK or Apply.
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), ID_COPY);
  Click(kNoDblClick);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), 0u);

  // "Associate" on a view that had a command clears it until one is chosen.
  SelectView(0);
  Click(kUseDblClick);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), 0u);
  ChooseCommand(ID_OPEN);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), ID_OPEN);
}

// A selection change that leaves nothing selected names no view: the page
// keeps the one it had.
TEST_F(MousePageTest, NothingSelectedKeepsTheCurrentView) {
  SelectView(1);  // Zeta, view 1
  // Item -1 addresses all rows, and a state of 0 under the selected mask clears the selection.
  views_->SetItemState(-1, 0, LVIS_SELECTED);
  nv::test::RunUntilIdle();
  ASSERT_EQ(views_->GetNextItem(-1, LVNI_SELECTED), -1);
  EXPECT_EQ(page_->IsDlgButtonChecked(kNoDblClick), BST_CHECKED);
  Click(kUseDblClick);
  ChooseCommand(ID_CUT);
  // The command went to view 1, the one shown before the selection was cleared.
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), ID_CUT);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), ID_CUT);  // untouched
}

}  // namespace

namespace {

constexpr int kCategory = 16601, kKeyCommands = 16641, kCurrentKeys = 16643, kNewKey = 16644, kAssign = 16645,
              kRemove = 16646, kAssignedTo = 16527;
constexpr UINT ID_NOWHERE = 9999;  // a command no category holds

// Adds what the Keyboard page needs: a keyboard manager, a three-record accelerator table and an
// application whose main window is the frame. Opening the page is left to OpenPage, so that a test
// can replace the table first.
class KeyboardPageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    keyboard_ = new CKitKeyboardManager;
    // Two keys belong to commands the page can name. F9 runs a command without a button, so its
    // owner has no name to show.
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'O', ID_OPEN}, {FVIRTKEY | FCONTROL, 'X', ID_CUT}, {FVIRTKEY, VK_F9, ID_NOWHERE}};
    frame_->m_hAccelTable = ::CreateAcceleratorTable(table, 3);
    app_.m_pMainWnd = frame_;  // the table without a template is the main frame's
  }
  void TearDown() override {
    // The frame deletes itself in the base TearDown, so the application must let go of it first.
    // The keyboard manager is deleted last, after the sheet that uses it is closed.
    app_.m_pMainWnd = nullptr;
    SheetTest::TearDown();
    delete keyboard_;
  }
  void OpenPage() {
    sheet_ = Open();
    page_ = ShowPage(sheet_, RUNTIME_CLASS(CKitKeyboardPage));
    ASSERT_NE(page_, nullptr);
    // The cast succeeds only if the page has attached its own CKeyAssign object to the control; a
    // plain wrapper would give null.
    edit_ = dynamic_cast<CKeyAssign*>(page_->GetDlgItem(kNewKey));
    ASSERT_NE(edit_, nullptr);
  }
  // One key message as the message loop hands it to the edit first.
  BOOL Feed(UINT message, UINT vk, bool wasDown = false) {
    // Bit 30 of a key message's lParam holds the previous key state, set when the key was already
    // down. A TRUE result means the edit swallowed the message.
    MSG msg{edit_->m_hWnd, message, vk, static_cast<LPARAM>(wasDown ? (1 << 30) : 0), 0, {0, 0}};
    return edit_->PreTranslateMessage(&msg);
  }
  CString EditText() {
    CString text;
    edit_->GetWindowText(text);
    return text;
  }
  void Notify(int id, UINT code) {
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
  }
  void SelectCommand(UINT cmd) {
    auto* category = static_cast<CComboBox*>(page_->GetDlgItem(kCategory));
    // The notification makes the page refill the command list, so it has to come before the search
    // below.
    category->SetCurSel(category->GetCount() - 1);  // All Commands
    Notify(kCategory, CBN_SELCHANGE);
    auto* list = static_cast<CListBox*>(page_->GetDlgItem(kKeyCommands));
    // Each entry carries a pointer to its toolbar button, and the command is compared through that
    // button's id.
    for (int i = 0; i < list->GetCount(); ++i)
      if (static_cast<CKitToolbarButton*>(list->GetItemDataPtr(i))->m_nID == cmd) list->SetCurSel(i);
    Notify(kKeyCommands, LBN_SELCHANGE);
  }
  std::string CurrentKeys() {
    auto* list = static_cast<CListBox*>(page_->GetDlgItem(kCurrentKeys));
    std::string out;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      out += std::string(text) + ";";
    }
    return out;
  }
  // Plays a whole combination in the order a keyboard gives it: modifiers down, key down and up,
  // modifiers up. The EN_UPDATE at the end tells the page to look at the edit again and update the
  // owner and the Assign button.
  void Press(std::initializer_list<UINT> modifiers, UINT key) {
    Feed(WM_LBUTTONDOWN, 0);  // a click makes the edit ready
    for (UINT m : modifiers) Feed(WM_KEYDOWN, m);
    Feed(WM_KEYDOWN, key);
    Feed(WM_KEYUP, key);
    for (UINT m : modifiers) Feed(WM_KEYUP, m);
    Notify(kNewKey, EN_UPDATE);
  }
  std::string AssignedTo() {
    CString text;
    page_->GetDlgItemText(kAssignedTo, text);
    return std::string(text);
  }
  std::vector<std::pair<UINT, UINT>> Table() {  // (key, command)
    // Called with no buffer, CopyAcceleratorTable returns the number of records, which sizes the
    // vector for the second call. The handle is read from the frame each time, because the page
    // installs a new table when keys change.
    std::vector<ACCEL> records(static_cast<size_t>(::CopyAcceleratorTable(frame_->m_hAccelTable, nullptr, 0)));
    ::CopyAcceleratorTable(frame_->m_hAccelTable, records.data(), static_cast<int>(records.size()));
    std::vector<std::pair<UINT, UINT>> out;
    for (const ACCEL& a : records) out.emplace_back(a.key, a.cmd);
    return out;
  }

  CWinApp app_{"KeyboardPageTest"};
  // Every message box is answered (and counted), none waits for a user.
  nv::test::ScriptedMessageBoxes boxes_;
  CKitKeyboardManager* keyboard_ = nullptr;
  CKitToolbarCustomize* sheet_ = nullptr;
  CPropertyPage* page_ = nullptr;
  CKeyAssign* edit_ = nullptr;
};

TEST_F(KeyboardPageTest, TheShortcutEditShowsCombinations) {
  OpenPage();
  edit_->SetFocus();
  struct Step {
    const char* what;
    UINT message, vk;
    BOOL swallowed;
    const char* text;
    BOOL defined;
  };
  // The rows form one sequence, and each starts from the state the previous one left. Releasing
  // keys keeps a finished combination on show, while the next key pressed replaces it: after
  // Ctrl+K, L alone shows just "L".
  const Step steps[] = {
      {"the key that brought the focus", WM_KEYUP, VK_TAB, TRUE, "", FALSE},
      {"Ctrl", WM_KEYDOWN, VK_CONTROL, TRUE, "Ctrl+", FALSE},
      {"K", WM_KEYDOWN, 'K', TRUE, "Ctrl+K", TRUE},
      {"K up", WM_KEYUP, 'K', TRUE, "Ctrl+K", TRUE},
      {"Ctrl up", WM_KEYUP, VK_CONTROL, TRUE, "Ctrl+K", TRUE},
      {"a new key starts again", WM_KEYDOWN, 'L', TRUE, "L", TRUE},
      {"L up", WM_KEYUP, 'L', TRUE, "L", TRUE},
      {"Escape alone clears and stays", WM_KEYDOWN, VK_ESCAPE, TRUE, "", FALSE},
      {"Tab alone clears and moves on", WM_KEYDOWN, VK_TAB, FALSE, "", FALSE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Feed(s.message, s.vk), s.swallowed);
    EXPECT_STREQ(EditText(), s.text);
    EXPECT_EQ(edit_->IsKeyDefined(), s.defined);
  }
}

TEST_F(KeyboardPageTest, ConflictsAssignAndRemove) {
  OpenPage();
  SelectCommand(ID_OPEN);
  EXPECT_EQ(CurrentKeys(), "Ctrl+O;");

  struct Conflict {
    std::initializer_list<UINT> modifiers;
    UINT key;
    const char* owner;
    BOOL assignable;
  };
  // The free combination must stay last: Ctrl+K remains in the edit after the loop, and the
  // assignment below uses it.
  const Conflict conflicts[] = {
      {{VK_CONTROL}, 'X', "Cut", FALSE},
      {{}, VK_F9, "????", FALSE},
      {{VK_CONTROL}, 'K', "[Unassigned]", TRUE},
  };
  for (const Conflict& c : conflicts) {
    SCOPED_TRACE(c.owner);
    Press(c.modifiers, c.key);
    EXPECT_EQ(AssignedTo(), c.owner);
    EXPECT_EQ(page_->GetDlgItem(kAssign)->IsWindowEnabled(), c.assignable);
  }
  // A current key selected before the assignment is no longer selected after
  // it, and Remove goes grey with it.
  auto* keys = static_cast<CListBox*>(page_->GetDlgItem(kCurrentKeys));
  keys->SetCurSel(0);
  Notify(kCurrentKeys, LBN_SELCHANGE);
  EXPECT_TRUE(page_->GetDlgItem(kRemove)->IsWindowEnabled());
  Notify(kAssign, BN_CLICKED);
  EXPECT_EQ(boxes_.Count(), 0u);
  // The new key is listed before Ctrl+O, so Ctrl+O moves from row 0 to row 1.
  EXPECT_EQ(CurrentKeys(), "Ctrl+K;Ctrl+O;");
  EXPECT_EQ(keys->GetCurSel(), -1);
  EXPECT_FALSE(page_->GetDlgItem(kRemove)->IsWindowEnabled());
  // In the table itself the new record is added at the end, unlike in the list on the page.
  EXPECT_EQ(Table().back(), std::make_pair(static_cast<UINT>('K'), static_cast<UINT>(ID_OPEN)));

  keys->SetCurSel(1);  // Ctrl+O
  Notify(kCurrentKeys, LBN_SELCHANGE);
  Notify(kRemove, BN_CLICKED);
  EXPECT_EQ(CurrentKeys(), "Ctrl+K;");
  // The removed key must be gone from the frame's table too, not just from the list.
  for (auto [key, cmd] : Table()) EXPECT_NE(key, static_cast<UINT>('O'));
}

// Taking the last key out of a table leaves no table to make: the page
// keeps the key it shows working and says so.
TEST_F(KeyboardPageTest, AFailedTableKeepsThePreviousKeys) {
  ::DestroyAcceleratorTable(frame_->m_hAccelTable);
  // Replaces the fixture's three records with a single one before the page opens, so that removing
  // it would leave an empty table, which Windows can't create.
  ACCEL only{FVIRTKEY | FCONTROL, 'O', ID_OPEN};
  frame_->m_hAccelTable = ::CreateAcceleratorTable(&only, 1);
  const HACCEL before = frame_->m_hAccelTable;
  OpenPage();
  SelectCommand(ID_OPEN);
  auto* keys = static_cast<CListBox*>(page_->GetDlgItem(kCurrentKeys));
  keys->SetCurSel(0);
  Notify(kCurrentKeys, LBN_SELCHANGE);
  Notify(kRemove, BN_CLICKED);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Can't create accelerator table!");
  EXPECT_EQ(CurrentKeys(), "Ctrl+O;");
  // The same handle, and so the same table, must still be in use after the failure.
  EXPECT_EQ(frame_->m_hAccelTable, before);
  // The page still knows the key: pressing it names its owner.
  Press({VK_CONTROL}, 'O');
  EXPECT_EQ(AssignedTo(), "Open...");
}

}  // namespace

namespace {

constexpr int kTips = 16651, kTipKeys = 16652, kLarge = 16653, kLook = 16654, kRecent = 16655, kResetUsage = 16657;

// Works on the Options page. Its tests change static toolbar settings, which outlive the sheet and
// the fixture, so each test puts back what it touched.
class OptionsPageTest : public SheetTest {
 protected:
  CPropertyPage* OpenOptions(UINT flags) {
    auto* sheet = new CKitToolbarCustomize(frame_, FALSE, flags);
    EXPECT_TRUE(sheet->Create());
    // Options is the last page whatever managers and extra pages exist, so its index is one less
    // than the count.
    sheet->SetActivePage(sheet->GetPageCount() - 1);
    nv::test::RunUntilIdle();
    CPropertyPage* page = sheet->GetActivePage();
    EXPECT_TRUE(page->IsKindOf(RUNTIME_CLASS(CKitOptionsPage)));
    return page;
  }
  // CheckDlgButton changes the box without notifying the page, so the state is set first and the
  // click is sent after it, as with a real automatic check box.
  void Click(CPropertyPage* page, int id, BOOL check) {
    page->CheckDlgButton(id, check ? BST_CHECKED : BST_UNCHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page->GetDlgItem(id)->m_hWnd));
  }
  bool Shown(CPropertyPage* page, int id) { return page->GetDlgItem(id)->IsWindowVisible() != FALSE; }
};

TEST_F(OptionsPageTest, SwitchesActAtOnceAndOnlyOfferedOnesShow) {
  // Saved here and restored at the end, because later tests in the process share these statics.
  const BOOL tips = CKitToolBar::m_bShowTooltips, keys = CKitToolBar::m_bShowShortcutKeys;
  CKitToolBar::m_bShowTooltips = TRUE;
  CKitToolBar::m_bShowShortcutKeys = TRUE;
  CPropertyPage* page = OpenOptions(0x1F);
  // No menu bar on this frame: no personalized group; Look 2000 asked for.
  EXPECT_FALSE(Shown(page, kRecent));
  EXPECT_FALSE(Shown(page, kResetUsage));
  EXPECT_TRUE(Shown(page, kLook));
  EXPECT_TRUE(Shown(page, kLarge));

  Click(page, kTips, FALSE);
  EXPECT_FALSE(CKitToolBar::m_bShowTooltips);
  // The shortcut keys are shown inside tooltips, so their switch can't be used while tooltips are
  // off.
  EXPECT_FALSE(page->GetDlgItem(kTipKeys)->IsWindowEnabled());
  EXPECT_EQ(page->IsDlgButtonChecked(kTipKeys), BST_CHECKED);  // disabled, not cleared
  Click(page, kTips, TRUE);
  EXPECT_TRUE(page->GetDlgItem(kTipKeys)->IsWindowEnabled());
  Click(page, kTipKeys, FALSE);
  EXPECT_FALSE(CKitToolBar::m_bShowShortcutKeys);
  CKitToolBar::m_bShowTooltips = tips;
  CKitToolBar::m_bShowShortcutKeys = keys;
}

// An MDI frame always has its menu bar: with basic commands set, the page
// offers the personalized menus there.
TEST_F(OptionsPageTest, AnMdiFrameHasTheMenusGroup) {
  // The list is static; it is emptied at the end so that other tests don't see personalized menus.
  CKitToolBar::m_lstBasicCommands.AddTail(ID_OPEN);
  auto* mdi = new CKitMDIFrameWnd;
  ASSERT_TRUE(mdi->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
  auto* sheet = new CKitToolbarCustomize(mdi, FALSE, 0x1F);
  ASSERT_TRUE(sheet->Create());
  sheet->SetActivePage(sheet->GetPageCount() - 1);
  nv::test::RunUntilIdle();
  CPropertyPage* page = sheet->GetActivePage();
  ASSERT_TRUE(page->IsKindOf(RUNTIME_CLASS(CKitOptionsPage)));
  EXPECT_TRUE(Shown(page, kRecent));
  EXPECT_TRUE(Shown(page, kResetUsage));
  // The sheet belongs to the MDI frame here and not to the fixture's frame, so it is closed before
  // that frame and not left to TearDown.
  sheet->DestroyWindow();
  nv::test::RunUntilIdle();
  mdi->DestroyWindow();
  CKitToolBar::m_lstBasicCommands.RemoveAll();
}

TEST_F(OptionsPageTest, WithoutLargeIconsOrLook2000) {
  CPropertyPage* page = OpenOptions(0x200);
  EXPECT_FALSE(Shown(page, kLarge));
  EXPECT_FALSE(Shown(page, kLook));
  // Pushes the page's values into its controls once more; the hidden switch must still come out
  // unchecked.
  page->UpdateData(FALSE);
  EXPECT_EQ(page->IsDlgButtonChecked(kLarge), BST_UNCHECKED);
}

TEST_F(OptionsPageTest, ResettingUsageAsksFirst) {
  kit::ProgramUsage usage;
  usage->AddCmd(ID_OPEN);
  CPropertyPage* page = OpenOptions(0x1F);
  // The answers are given in order: the first click gets No and keeps the count at 1, the second
  // gets Yes and clears it. The object must exist before the clicks, or the box would wait for a
  // user.
  nv::test::ScriptedMessageBoxes boxes({IDNO, IDYES});
  Click(page, kResetUsage, FALSE);
  EXPECT_EQ(usage->GetCount(ID_OPEN), 1u);
  Click(page, kResetUsage, FALSE);
  EXPECT_EQ(usage->GetCount(ID_OPEN), 0u);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Boxes()[0].text.find("delete the record of commands"), std::string::npos);
}

}  // namespace

// Stands at global scope because the macro defines ExtraPage's members outside the class, which an
// enclosing namespace allows even though the class is in an unnamed one.
IMPLEMENT_DYNCREATE(ExtraPage, CPropertyPage)
