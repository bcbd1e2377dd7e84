// The Commands page on the headless display: the catalogue's categories and
// their commands as the list shows them, the selected command's
// description, and a command dragged from the list onto a toolbar in
// customize mode.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kitcustomizepage.h"
#include "kittoolbar.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarkit.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

enum : UINT { ID_OPEN = 500, ID_SAVEAS = 501, ID_CUT = 510, ID_COPY = 511, ID_TB_ONLY = 520, ID_NO_TOOLTIP = 521,
              ID_OTHER_OPEN = 530 };
enum : int { kCategories = 16601, kCommands = 16602, kDescription = 16603 };

// Runs one step each time the drag loop asks whether to go on.
class ScriptedSource : public CKitToolbarDropSource {
 public:
  SCODE QueryContinueDrag(BOOL esc, DWORD keys) override {
    ++asked;
    if (next < steps.size()) steps[next++]();
    return CKitToolbarDropSource::QueryContinueDrag(esc, keys);
  }
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  int asked = 0;
};

class CommandsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CKitCommandManager::CleanUpGlobal();
    CKitToolBar::SetDropSource(&source_);
    frame_ = new kit::HookFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
    frame_->m_hMenuDefault = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(400));
    bar_ = new CKitToolBar;
    ASSERT_TRUE(bar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    bar_->SetOwner(frame_);
    bar_->AddButton(new CKitToolbarButton(ID_CUT, -1, "Cut"));
    bar_->SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    bar_->PositionButtons();

    sheet_ = new CKitToolbarCustomize(frame_, TRUE, 0x1F);
    sheet_->AddToolBar("Bar", 410);
    // A second "Open..." in the File category: the two are told apart by
    // their qualified names.
    CKitToolbarButton other(ID_OTHER_OPEN, -1, "Open...");
    other.m_strListText = "ToolsOpen...";
    sheet_->AddButton("File", other);
    // A category whose only command is taken out again.
    sheet_->AddButton("Empty", CKitToolbarButton(ID_COPY, -1, "Copy"));
    sheet_->RemoveButton("Empty", ID_COPY);
    ASSERT_TRUE(sheet_->Create());
    // Off the frame, so that the toolbar is not under it.
    sheet_->SetWindowPos(nullptr, 0, 320, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
    page_ = dynamic_cast<CKitCustomizePage*>(sheet_->GetActivePage());
    ASSERT_NE(page_, nullptr);
    categories_ = static_cast<CListBox*>(page_->GetDlgItem(kCategories));
    commands_ = static_cast<CListBox*>(page_->GetDlgItem(kCommands));
  }
  void TearDown() override {
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    nv::test::RunUntilIdle();
    bar_->DestroyWindow();
    delete bar_;
    ::DestroyMenu(frame_->m_hMenuDefault);
    frame_->m_hMenuDefault = nullptr;
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    CKitToolBar::SetDropSource(nullptr);
    ::OleUninitialize();
    NvClockSetManual(FALSE);
  }
  static std::string Texts(CListBox* list) {
    std::string out;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      out += std::string(text) + ";";
    }
    return out;
  }
  void Notify(int id, UINT code) {
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
  }
  void SelectCategory(const char* name) {
    categories_->SetCurSel(categories_->FindStringExact(-1, name));
    Notify(kCategories, LBN_SELCHANGE);
  }
  std::string Description() {
    CString text;
    page_->GetDlgItemText(kDescription, text);
    return std::string(text);
  }
  void SelectCommand(const char* text) {
    commands_->SetCurSel(commands_->FindStringExact(-1, text));
    Notify(kCommands, LBN_SELCHANGE);
  }
  // A command entry's centre in screen coordinates.
  CPoint OnCommand(int index) {
    CRect r;
    commands_->GetItemRect(index, r);
    CPoint p = r.CenterPoint();
    commands_->ClientToScreen(&p);
    return p;
  }
  // Presses on the list and lets the drag loop run the steps.
  void PressOn(CPoint from, std::vector<std::function<void()>> steps) {
    source_.steps = std::move(steps);
    source_.next = 0;
    source_.asked = 0;
    NvClockAdvance(1000);
    nv::test::MouseDown(from.x, from.y);
    nv::test::MouseMove(from.x, from.y - 40);
    nv::test::RunUntilIdle();
  }

  ScriptedSource source_;
  kit::HookFrame* frame_ = nullptr;
  CKitToolBar* bar_ = nullptr;
  CKitToolbarCustomize* sheet_ = nullptr;
  CKitCustomizePage* page_ = nullptr;
  CListBox* categories_ = nullptr;
  CListBox* commands_ = nullptr;
};

TEST_F(CommandsPageTest, CategoriesShowTheirCommands) {
  EXPECT_EQ(Texts(categories_), "File;Edit;New Menu;Bar;Empty;All Commands;");
  // The first category is shown from the start.
  EXPECT_EQ(categories_->GetCurSel(), 0);
  struct Case {
    const char* category;
    const char* commands;
  };
  const Case cases[] = {
      // Two commands share a text: those two show their qualified names.
      {"File", "FileOpen...;Save as...;1 first one;ToolsOpen...;"},
      // Plain texts where every text is unique.
      {"Edit", "Cut;Copy;Open...;"},
      {"Bar", "Open;Toolbar Only;"},
      {"Empty", ""},
      // Every command once, by its qualified name where it has one, in
      // byte order.
      {"All Commands",
       "EditCopy;EditCut;FileOpen...;FileRecentFiles1FirstOne;FileSaveAs...;New Menu;Toolbar Only;ToolsOpen...;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    SelectCategory(c.category);
    EXPECT_EQ(Texts(commands_), c.commands);
    EXPECT_EQ(commands_->GetCurSel(), -1);
    EXPECT_EQ(Description(), "");
  }
}

TEST_F(CommandsPageTest, TheSelectedCommandIsDescribed) {
  struct Case {
    const char* category;
    const char* command;
    const char* description;
    UINT id;
  };
  const Case cases[] = {
      {"Edit", "Open...", "Opens a file", ID_OPEN},
      {"Bar", "Toolbar Only", "Does one thing", ID_TB_ONLY},
      {"Edit", "Copy", "", ID_COPY},  // the frame has no prompt for it
      {"New Menu", "New Menu", "New Menu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SelectCategory(c.category);
    SelectCommand(c.command);
    EXPECT_EQ(Description(), c.description);
    ASSERT_NE(page_->GetSelectedButton(), nullptr);
    EXPECT_EQ(page_->GetSelectedButton()->m_nID, c.id);
  }
  // A new category forgets the selection.
  SelectCategory("Edit");
  EXPECT_EQ(page_->GetSelectedButton(), nullptr);
  EXPECT_EQ(Description(), "");
}

TEST_F(CommandsPageTest, EntriesAreAtLeastAMenuImageHigh) {
  SelectCategory("Edit");
  ASSERT_GT(commands_->GetCount(), 0);
  EXPECT_GE(commands_->GetItemHeight(0), CKitToolBar::GetMenuImageSize().cy + 6);
}

// A category with more commands than the list holds shows the list's scroll
// bar: drawn where the bar lies (not left blank); the wheel scrolls the list
// and the bar follows.
TEST_F(CommandsPageTest, AFullListShowsItsScrollBar) {
  for (UINT i = 0; i < 20; ++i) {
    const std::string text = "Command " + std::to_string(i);
    sheet_->AddButton("Many", CKitToolbarButton(600 + i, -1, text.c_str()));
  }
  SelectCategory("Edit");  // few: no bar
  nv::test::RunUntilIdle();
  ASSERT_FALSE(commands_->GetStyle() & WS_VSCROLL);
  SelectCategory("All Commands");
  nv::test::RunUntilIdle();
  ASSERT_TRUE(commands_->GetStyle() & WS_VSCROLL);
  CRect client, window;
  commands_->GetClientRect(client);
  commands_->ClientToScreen(client);
  commands_->GetWindowRect(window);
  client.OffsetRect(-window.left, -window.top);
  const COLORREF face = ::GetSysColor(COLOR_3DFACE);
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL), cy = ::GetSystemMetrics(SM_CYVSCROLL);
  int faces = 0, glyph = 0;
  for (int y = client.top; y < client.top + cy; ++y)
    for (int x = client.right; x < client.right + cx; ++x) {
      const COLORREF seen = nv::test::WindowPixel(commands_->m_hWnd, x, y, false);
      faces += seen == face;
      glyph += seen == ::GetSysColor(COLOR_BTNTEXT);
    }
  // The up arrow: a button face with its glyph.
  EXPECT_GT(faces, cx * cy / 4);
  EXPECT_GT(glyph, 0);

  CPoint centre = client.CenterPoint();
  centre.Offset(window.left, window.top);
  commands_->SetFocus();  // the wheel goes to the focus
  nv::test::Wheel(centre.x, centre.y, -WHEEL_DELTA);
  nv::test::RunUntilIdle();
  EXPECT_GT(commands_->GetTopIndex(), 0);
  EXPECT_EQ(commands_->GetScrollPos(SB_VERT), commands_->GetTopIndex());
}

TEST_F(CommandsPageTest, ACommandDraggedOntoAToolbarBecomesAButtonThere) {
  ASSERT_TRUE(CKitToolBar::GetCustomizeModeFlag());
  SelectCategory("Bar");
  const int index = commands_->FindStringExact(-1, "Toolbar Only");
  ASSERT_GE(index, 0);
  // After the toolbar's one button.
  CPoint drop = bar_->GetButton(0)->Rect().CenterPoint();
  drop.x += 40;
  bar_->ClientToScreen(&drop);
  PressOn(OnCommand(index), {[drop] { nv::test::MouseMove(drop.x, drop.y); },
                             [drop] { nv::test::MouseMove(drop.x + 1, drop.y); },
                             [drop] { nv::test::MouseUp(drop.x + 1, drop.y); }});
  ASSERT_EQ(bar_->GetCount(), 2);
  EXPECT_EQ(bar_->GetButton(0)->m_nID, static_cast<UINT>(ID_CUT));
  CKitToolbarButton* added = bar_->GetButton(1);
  EXPECT_EQ(added->m_nID, static_cast<UINT>(ID_TB_ONLY));
  EXPECT_FALSE(added->m_bFromCommandList);
  // The catalogue keeps its own button, and the list its entry.
  EXPECT_EQ(Texts(commands_), "Open;Toolbar Only;");
  EXPECT_EQ(sheet_->GetCommandName(ID_TB_ONLY), CString("Toolbar Only"));
}

TEST_F(CommandsPageTest, APressBelowTheLastCommandStartsNoDrag) {
  SelectCategory("Edit");
  CRect last;
  commands_->GetItemRect(commands_->GetCount() - 1, last);
  CPoint below(last.CenterPoint().x, last.bottom + 4);
  commands_->ClientToScreen(&below);
  PressOn(below, {});
  nv::test::MouseUp(below.x, below.y - 40);
  nv::test::RunUntilIdle();
  EXPECT_EQ(source_.asked, 0);
  EXPECT_EQ(bar_->GetCount(), 1);
}

}  // namespace
