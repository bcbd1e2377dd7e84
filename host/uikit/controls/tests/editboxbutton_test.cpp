// The toolbar edit-box button on live toolbars: text shared between copies
// and reported once, the archive under each data-version gate, the vertical
// layout, copies made while customizing, the edit's keys and its context
// menu.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcontextmenulink.h"
#include "kitfoundationneeds.h"
#include "kitpopupmenu.h"
#include "kittoolbareditboxbutton.h"
#include "kittoolbarkit.h"

// The program's sandbox comes from its other test files: one per program,
// since each would nest its folder inside the one before.

namespace {

// Buttons with the same command share their text, so a test gives two buttons kFind when they must
// share it and uses kOther for one that must stay apart.
constexpr UINT kFind = 33000, kOther = 33001;
constexpr UINT kMenu = 400;  // its first popup is "&File" with "&Open..."

// Counts the commands the toolbars report.
class Frame : public kit::HookFrame {
 public:
  std::vector<UINT> commands;

 protected:
  // Compares the low word only, so a report counts whatever notification code the high word holds.
  // Repeats are kept, which lets a test count reports.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kFind || LOWORD(wParam) == kOther) {
      commands.push_back(LOWORD(wParam));
      return TRUE;
    }
    return kit::HookFrame::OnCommand(wParam, lParam);
  }
};

std::string TextOf(CWnd* wnd) {
  CString text;
  wnd->GetWindowText(text);
  return std::string(text);
}

class EditBoxButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing in these tests advances the clock, so it stands still until TearDown hands it back.
    // Left manual, it would stay so for the tests that follow.
    NvClockSetManual(TRUE);
    frame_ = new Frame;  // deletes itself with its window
    ASSERT_TRUE(frame_->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    top_ = NewBar(300);
    bottom_ = NewBar(301);
  }
  // The bars are children of the frame and go first, while it still exists. They are deleted here,
  // but frame_ must not be used after its DestroyWindow.
  void TearDown() override {
    for (CKitToolBar* bar : {top_, bottom_}) {
      bar->DestroyWindow();
      delete bar;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  // The caller owns the bar. The frame is made its owner as well as its parent, so that the bar's
  // commands reach Frame::OnCommand. A function that returns a value can't use ASSERT_TRUE, hence
  // the EXPECT.
  CKitToolBar* NewBar(UINT id) {
    auto* bar = new CKitToolBar;
    EXPECT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
    bar->SetOwner(frame_);
    return bar;
  }
  CKitToolbarEditBoxButton* AddEdit(CKitToolBar* bar, UINT cmd, DWORD style = ES_AUTOHSCROLL, int width = 90) {
    auto* button = new CKitToolbarEditBoxButton(cmd, -1, style, width);
    EXPECT_GE(bar->InsertButton(button), 0);
    bar->AdjustLayout();
    nv::test::RunUntilIdle();
    return button;
  }
  // Sends each character straight to the edit's window, so neither the focus nor
  // PreTranslateMessage plays a part. The button must already have its edit.
  void Type(CKitToolbarEditBoxButton* button, const char* text) {
    for (const char* c = text; *c != 0; ++c) button->GetEditControl()->SendMessage(WM_CHAR, *c, 1);
    nv::test::RunUntilIdle();
  }
  Frame* frame_ = nullptr;
  CKitToolBar* top_ = nullptr;
  CKitToolBar* bottom_ = nullptr;
};

TEST_F(EditBoxButtonTest, TextIsSharedByTheCommandAndReportedOnce) {
  CKitToolbarEditBoxButton* typed = AddEdit(top_, kFind);
  CKitToolbarEditBoxButton* copy = AddEdit(bottom_, kFind);
  ASSERT_NE(typed->GetEditControl(), nullptr);
  ASSERT_NE(copy->GetEditControl(), nullptr);
  EXPECT_EQ(typed->GetEditControl()->GetParent(), top_);

  Type(typed, "ab");
  EXPECT_EQ(TextOf(copy->GetEditControl()), "ab");
  EXPECT_EQ(std::string(copy->GetEditText()), "ab");
  // Two characters give two entries. The copy's text changed twice as well, so if it reported too
  // there would be four.
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kFind, kFind})) << "one report a keystroke, by the typed one";

  // Another copy, new and empty, leaves the typed text where it is.
  AddEdit(bottom_, kFind);
  EXPECT_EQ(TextOf(typed->GetEditControl()), "ab");
  EXPECT_EQ(TextOf(copy->GetEditControl()), "ab");

  frame_->commands.clear();
  EXPECT_TRUE(CKitToolbarEditBoxButton::SetTextByCommand(kFind, "xyz"));
  nv::test::RunUntilIdle();
  EXPECT_EQ(TextOf(typed->GetEditControl()), "xyz");
  EXPECT_EQ(TextOf(copy->GetEditControl()), "xyz");
  EXPECT_EQ(std::string(CKitToolbarEditBoxButton::GetTextByCommand(kFind)), "xyz");
  // TRUE says that a button with this command was found, not that its text changed. No button here
  // has kOther, so the same call for it gives FALSE.
  EXPECT_TRUE(CKitToolbarEditBoxButton::SetTextByCommand(kFind, "xyz")) << "the same text again";
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty()) << "the program's own writes are not reported";

  EXPECT_FALSE(CKitToolbarEditBoxButton::SetTextByCommand(kOther, "none"));
  EXPECT_EQ(std::string(CKitToolbarEditBoxButton::GetTextByCommand(kOther)), "");
  // Three buttons carry kFind by now; the lookup gives the one inserted first.
  EXPECT_EQ(CKitToolbarEditBoxButton::FindByCommand(kFind), typed);
}

TEST_F(EditBoxButtonTest, TextOutlivesTheEditAndCopiesTakeTheFirstOnesShape) {
  CKitToolbarEditBoxButton* first = AddEdit(top_, kFind, ES_AUTOHSCROLL, 120);
  Type(first, "port");
  // A button moved between windows gets a new edit with the same text.
  CKitToolbarEditBoxButton moved(kOther, -1);
  // This button is a local that is never inserted in a bar, so no layout places it. The test sets
  // its rectangle and changes its parent by hand.
  moved.SetRect(CRect(0, 0, 90, 22));
  moved.OnParentChanged(top_);
  ASSERT_NE(moved.GetEditControl(), nullptr);
  moved.GetEditControl()->SendMessage(WM_CHAR, 'z', 1);
  // The bar doesn't hold this button, so the test passes on the edit's notification itself. It has
  // to come before the move, which replaces the edit that holds the "z".
  moved.NotifyCommand(EN_UPDATE);
  moved.OnParentChanged(bottom_);
  ASSERT_NE(moved.GetEditControl(), nullptr);
  EXPECT_EQ(moved.GetEditControl()->GetParent(), bottom_);
  EXPECT_EQ(TextOf(moved.GetEditControl()), "z");
  // With no parent the edit goes, but the button keeps its own copy of the text.
  moved.OnParentChanged(nullptr);
  EXPECT_EQ(moved.GetEditControl(), nullptr);
  EXPECT_EQ(std::string(moved.GetEditText()), "z");

  // A copy dropped while customizing.
  CKitToolbarEditBoxButton added(kFind, -1);
  // Built with the default width and no text, the button takes both from the one already on a bar
  // with its command: 120 and "port".
  added.OnCustomizeAdd();
  EXPECT_EQ(added.GetEditWidth(), 120);
  EXPECT_EQ(std::string(added.GetEditText()), "port");
  // Dragged from the catalogue, it travels as an archive: it has no edit yet,
  // and its text goes with it.
  CMemFile file;
  {
    // The inner block matters: the archive writes out its buffer when it is destroyed, and that
    // must happen before the file is rewound and read.
    CArchive ar(&file, CArchive::store);
    added.Serialize(ar);
  }
  file.SeekToBegin();
  CKitToolbarEditBoxButton dropped;
  {
    CArchive ar(&file, CArchive::load);
    dropped.Serialize(ar);
  }
  EXPECT_EQ(std::string(dropped.GetEditText()), "port");
}

TEST_F(EditBoxButtonTest, AVerticalToolbarShowsAnOrdinaryButton) {
  CKitToolbarEditBoxButton* button = AddEdit(top_, kFind, ES_AUTOHSCROLL, 100);
  CClientDC dc(top_);
  const CSize normal(23, 22);
  CKitToolbarButton plain(kFind, -1);
  const CSize plainSize = plain.CalculateSize(&dc, normal, FALSE);
  // The last argument is TRUE for a horizontal bar. CalculateSize also switches the button's
  // state: FALSE hides the edit and gives the plain button's size, TRUE shows it again and gives
  // its own width, 100, by the height of normal, 22.
  EXPECT_EQ(CSize(button->CalculateSize(&dc, normal, FALSE)), plainSize);
  EXPECT_FALSE(button->GetEditControl()->IsWindowVisible());
  EXPECT_TRUE(button->HasHotBorder());
  EXPECT_EQ(CSize(button->CalculateSize(&dc, normal, TRUE)), CSize(100, 22));
  EXPECT_TRUE(button->GetEditControl()->IsWindowVisible());
  EXPECT_FALSE(button->HasHotBorder());
  EXPECT_TRUE(button->OnClick(top_));
}

// The archive is written field by field here and read by the button's own Serialize, so a mistake
// made alike in storing and loading can't cancel out.
TEST(EditBoxButtonArchive, FieldsFollowTheDataVersion) {
  struct Case {
    const char* what;
    int version;  // 0: no workspace
    bool menu, calculator;
  };
  // The gates are not simply minimum versions: 0x60720 has both optional fields, yet the higher
  // 0x70000 has neither.
  const Case cases[] = {
      {"no workspace", 0, false, false},
      {"before the context menu", 0x60400, false, false},
      {"the context menu", 0x60410, true, false},
      {"both", 0x60720, true, true},
      {"the excluded version", 0x70000, false, false},
  };
  // Written after the last field to catch a wrong count. If the menu were read for 0x60400, it
  // would swallow this value; if it were skipped for 0x60410, the menu ID would turn up here
  // instead.
  constexpr DWORD kSentinel = 0x5EA1ED;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<kit::FakeWorkspace> workspace;
    if (c.version != 0) workspace = std::make_unique<kit::FakeWorkspace>(c.version);
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      CKitToolbarButton base(kFind, -1, "Find");
      base.Serialize(ar);
      // The order is part of the format: the base button, width, style, text, then the optional
      // fields. The casts matter because the archive writes as many bytes as the type has.
      ar << static_cast<LONG>(90) << static_cast<DWORD>(WS_CHILD | WS_VISIBLE | ES_NUMBER) << CString("abc");
      if (c.menu) ar << static_cast<DWORD>(kMenu);
      if (c.calculator) ar << static_cast<DWORD>(1);
      ar << kSentinel;
    }
    file.SeekToBegin();
    CKitToolbarEditBoxButton read;
    DWORD after = 0;
    {
      CArchive ar(&file, CArchive::load);
      read.Serialize(ar);
      ar >> after;
    }
    EXPECT_EQ(after, kSentinel) << "every field of this version read, no more";
    EXPECT_EQ(read.m_nID, kFind);
    EXPECT_EQ(read.GetEditWidth(), 90);
    // No layout has run, so loading itself must have given the rectangle its width.
    EXPECT_EQ(read.Rect().Width(), 90);
    EXPECT_EQ(std::string(read.GetEditText()), "abc");
    EXPECT_EQ(read.GetContextMenuId(), c.menu ? kMenu : 0u);
    CKitToolbarEditBoxButton copy;
    copy.CopyFrom(read);
    EXPECT_EQ(copy.GetContextMenuId(), read.GetContextMenuId());
    EXPECT_EQ(std::string(copy.GetEditText()), "abc");
  }
}

TEST_F(EditBoxButtonTest, StoresTheEditsTextAndEveryField) {
  // Under this version both optional fields are stored. The workspace has to live through storing
  // and loading, since the version decides the fields in both.
  kit::FakeWorkspace workspace(0x60720);
  CKitToolbarEditBoxButton* button = AddEdit(top_, kFind, ES_AUTOHSCROLL, 80);
  button->SetContextMenuId(kMenu);
  button->EnableCalculator();
  Type(button, "12");
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    button->Serialize(ar);
  }
  file.SeekToBegin();
  CKitToolbarEditBoxButton read;
  {
    CArchive ar(&file, CArchive::load);
    read.Serialize(ar);
  }
  EXPECT_EQ(std::string(read.GetEditText()), "12");
  EXPECT_EQ(read.GetEditWidth(), 80);
  EXPECT_EQ(read.GetContextMenuId(), kMenu);
  // The calculator flag came back: a new edit shows the calculator button.
  auto* placed = new CKitToolbarEditBoxButton;
  placed->CopyFrom(read);
  bottom_->InsertButton(placed);
  ASSERT_NE(placed->GetEditControl(), nullptr);
  EXPECT_EQ(placed->GetEditControl()->GetMode(), CKitEdit::BrowseCalculator);
  EXPECT_EQ(TextOf(placed->GetEditControl()), "12");
}

TEST_F(EditBoxButtonTest, TabMovesOnAndEscapeGoesBackToTheFrame) {
  // Both edits need WS_TABSTOP for Tab to go from one to the other. The keys are handed to
  // PreTranslateMessage directly, and TRUE means the edit used them up.
  CKitToolbarEditBoxButton* first = AddEdit(top_, kFind, ES_AUTOHSCROLL | WS_TABSTOP);
  CKitToolbarEditBoxButton* second = AddEdit(top_, kOther, ES_AUTOHSCROLL | WS_TABSTOP);
  first->GetEditControl()->SetFocus();
  EXPECT_TRUE(first->IsHot());
  MSG tab{first->GetEditControl()->GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(first->GetEditControl()->PreTranslateMessage(&tab));
  EXPECT_EQ(CWnd::GetFocus(), second->GetEditControl());
  EXPECT_FALSE(first->IsHot());
  MSG escape{second->GetEditControl()->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(second->GetEditControl()->PreTranslateMessage(&escape));
  EXPECT_EQ(CWnd::GetFocus(), frame_);
}

// The application's context menus while the object lives: records the menus
// it is asked to show.
class RecordingMenus : public CKitContextMenuLink {
 public:
  RecordingMenus() : installed_(this) {}
  // installed_ is built with this object's address, so a copy would still refer to the first
  // object.
  RecordingMenus(const RecordingMenus&) = delete;
  RecordingMenus& operator=(const RecordingMenus&) = delete;

  // Shows nothing. It keeps the first item's ID rather than the menu handle, which need not
  // outlive the call.
  CWnd* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL, BOOL, BOOL) override {
    firstItems.push_back(::GetMenuItemID(hmenuPopup, 0));
    at = CPoint(x, y);
    owner = pWndOwner;
    return nullptr;
  }
  UINT TrackPopupMenu(HMENU, int, int, CWnd*, BOOL) override { return 0; }
  void SetLastCommand(UINT) override {}
  std::vector<UINT> firstItems;
  CPoint at;
  CWnd* owner = nullptr;

 private:
  // Declared last, so it is built after the recording fields and destroyed before them.
  kit::FoundInsteadIn<KitFoundationNeeds, &KitGetFoundationNeeds, CKitContextMenuLink,
                      &KitFoundationNeeds::contextMenuManager>
      installed_;
};

TEST_F(EditBoxButtonTest, ContextMenuGoesThroughTheContextMenuManager) {
  RecordingMenus manager;
  CKitToolbarEditBoxButton* button = AddEdit(top_, kFind);
  button->SetContextMenuId(kMenu);
  button->GetEditControl()->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->GetHwnd()),
                                        MAKELPARAM(40, 50));
  // 500 is the ID of the first item inside the popup. Given the whole menu instead, GetMenuItemID
  // would return -1, as its first item opens a submenu.
  EXPECT_EQ(manager.firstItems, (std::vector<UINT>{500})) << "the first popup of the menu";
  EXPECT_EQ(manager.at, CPoint(40, 50));
  EXPECT_EQ(manager.owner, top_);
}

}  // namespace
