// The catalogue of commands: categories built from a frame's menus, toolbar
// resources and the API, checked as whole listings.
#include <gtest/gtest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcustomizepage.h"
#include "kitmdiframewnd.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarmenubutton.h"
#include "kitusertools.h"

// Builds customize sheets over a frame that has a menu but no window, then compares the resulting
// catalogue with expected text. Commands come in from the frame's menu, toolbar and menu
// resources, a menu made at run time, and direct AddButton calls. Each goes into a named category
// and also into "All Commands", which holds a command once and is where GetCommandName finds its
// text. Listing and Order flatten a category and the category order into strings, so one
// comparison covers content, order and duplicates together.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

enum : UINT {
  // These values have to match the ids used in the menu, toolbar and string resources that the
  // tests load.
  ID_OPEN = 500, ID_SAVEAS = 501, ID_RECENT1 = 502, ID_CUT = 510, ID_COPY = 511, ID_UNDO = 512,
  ID_TB_ONLY = 520, ID_NO_TOOLTIP = 521, ID_NO_TEXT = 522,
};

// "id text" per button, with "|qualified name" when there is one.
std::string Listing(const CObList* buttons) {
  // Keeps a category that does not exist apart from an empty one, which gives an empty string.
  if (buttons == nullptr) return "<none>";
  std::string out;
  for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
    auto* b = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
    if (!out.empty()) out += "; ";
    // The cast to int makes a popup button's id, static_cast<UINT>(-1), read as -1 in the expected
    // texts.
    out += std::to_string(static_cast<int>(b->m_nID)) + " " + static_cast<LPCTSTR>(b->m_strText);
    if (!b->m_strListText.IsEmpty()) out += std::string("|") + static_cast<LPCTSTR>(b->m_strListText);
  }
  return out;
}

// "All Commands" never shows up in these results: the sheet keeps it outside the category order.
std::string Order(const CKitToolbarCustomize& sheet) {
  std::string out;
  for (POSITION pos = sheet.GetCategoryOrder().GetHeadPosition(); pos != nullptr;) {
    if (!out.empty()) out += ", ";
    out += static_cast<LPCTSTR>(sheet.GetCategoryOrder().GetNext(pos));
  }
  return out;
}

// The sheet with its Commands page and its menu reader in reach.
class Sheet : public CKitToolbarCustomize {
 public:
  using CKitToolbarCustomize::CKitToolbarCustomize;
  using CKitToolbarCustomize::AddMenuItems;
  CKitCustomizePage* CommandsPage() const { return m_pCommandsPage; }
};

// Sheets are locals of the test bodies, so they are gone before TearDown destroys the menu they
// were built from.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_.m_hMenuDefault = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(400)); }
  void TearDown() override { ::DestroyMenu(frame_.m_hMenuDefault); }
  CFrameWnd frame_;  // no window: the catalogue reads only its menu
};

TEST_F(CatalogueTest, FrameMenusToolbarsAndCallsMakeTheCategories) {
  Sheet sheet(&frame_, TRUE, 0x1F);
  EXPECT_TRUE(sheet.AddToolBar("Standard", 410));
  // "Edit" already exists from the frame's menu, so the toolbar's commands join it. That is where
  // its last entry, Undo without a qualified name, comes from.
  EXPECT_TRUE(sheet.AddToolBar("Edit", 411));
  // A missing, a truncated and an unknown toolbar resource: nothing is added.
  ASSERT_NE(::FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(412), RT_TOOLBAR), nullptr);
  // The assertion above shows that 412 can be found, so its refusal comes from its content and not
  // from a failed lookup as with 999.
  for (UINT broken : {999u, 412u, 413u}) EXPECT_FALSE(sheet.AddToolBar("Missing", broken)) << broken;
  EXPECT_TRUE(sheet.AddMenu(401));
  EXPECT_FALSE(sheet.AddMenu(998));

  EXPECT_EQ(Order(sheet), "File, Edit, New Menu, Standard, Tools");
  struct Row {
    const char* category;
    const char* listing;
  };
  // In "All Commands" the first arrival of an id wins. Open keeps FileOpen... although Edit and
  // Standard list it too, and Undo has no qualified name because the "Edit" toolbar was added
  // before menu 401 brought ToolsUndo.
  const Row rows[] = {
      // Items of a nested popup land in the top-level popup's category with their full path.
      {"File", "500 Open...|FileOpen...; 501 Save as...|FileSaveAs...; 502 1 first one|FileRecentFiles1FirstOne"},
      {"Edit", "510 Cut|EditCut; 511 Copy|EditCopy; 500 Open...|EditOpen...; 512 Undo"},
      {"New Menu", "0 New Menu"},
      // From the resource strings' tooltip parts; a prompt without one and a
      // command without a string are not listed anywhere.
      {"Standard", "500 Open; 520 Toolbar Only"},
      {"Tools", "512 Undo|ToolsUndo"},
      {"All Commands",
       "500 Open...|FileOpen...; 501 Save as...|FileSaveAs...; 502 1 first one|FileRecentFiles1FirstOne; "
       "510 Cut|EditCut; 511 Copy|EditCopy; 0 New Menu; 520 Toolbar Only; 512 Undo"},
      {"Missing", "<none>"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.category);
    EXPECT_EQ(Listing(sheet.GetCategoryButtons(r.category)), r.listing);
  }

  struct Name {
    UINT id;
    const char* name;  // null: none
  };
  // Open is named "Open...", the menu's text, and not "Open" as in Standard, because the name
  // comes from the entry in "All Commands".
  const Name names[] = {{ID_OPEN, "Open..."}, {ID_TB_ONLY, "Toolbar Only"}, {ID_NO_TOOLTIP, nullptr},
                        {ID_NO_TEXT, nullptr},  {0, "New Menu"},             {12345, nullptr}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.id);
    LPCTSTR got = sheet.GetCommandName(n.id);
    if (n.name == nullptr) EXPECT_EQ(got, nullptr);
    else EXPECT_STREQ(got, n.name);
  }
  // Removed from "All Commands" only: the name is gone though Edit still has it.
  EXPECT_EQ(sheet.RemoveButton("All Commands", ID_CUT), 3);
  EXPECT_EQ(sheet.GetCommandName(ID_CUT), nullptr);
  // rfind with position 0 matches only at the start, so this checks that Cut is still the first
  // entry of Edit.
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Edit")).rfind("510 Cut", 0), 0u);
}

TEST_F(CatalogueTest, AmpersandsAreKeptInTextsOnlyWhenAsked) {
  CKitToolbarCustomize keep(&frame_, TRUE, 0x100);
  EXPECT_EQ(Order(keep), "File, Edit, New Menu");
  // The path keeps them too: a word that starts with one is not capitalised.
  EXPECT_EQ(Listing(keep.GetCategoryButtons("File")),
            "500 &Open...|&File&Open...; 501 Save &as...|&FileSave&as...; 502 &1 first one|&FileRecent&files&1FirstOne");
  // The frame still has its menu, but FALSE keeps it out; "New Menu" is there regardless.
  CKitToolbarCustomize noMenus(&frame_, FALSE, 0);
  EXPECT_EQ(Order(noMenus), "New Menu");
  EXPECT_EQ(Listing(noMenus.GetCategoryButtons("All Commands")), "0 New Menu");
}

TEST_F(CatalogueTest, DuplicatesRemovalsReplacementsAndRenames) {
  Sheet sheet(&frame_, FALSE, 0);
  // The same command twice; popup entries are told apart by their texts.
  sheet.AddButton("Cat", CKitToolbarButton(ID_CUT, -1, "Cut"));
  // Dropped, because the id is already in the category: the first text, "Cut", stays.
  sheet.AddButton("Cat", CKitToolbarButton(ID_CUT, 4, "Cut again"));
  sheet.AddButton("Cat", CKitToolbarMenuButton(static_cast<UINT>(-1), nullptr, -1, "Popup"));
  sheet.AddButton("Cat", CKitToolbarMenuButton(static_cast<UINT>(-1), nullptr, -1, "Popup"));
  sheet.AddButton("Cat", CKitToolbarMenuButton(static_cast<UINT>(-1), nullptr, -1, "Other popup"));
  // Inserted after position 0; a position that does not exist appends.
  sheet.AddButton("Cat", CKitToolbarButton(ID_COPY, -1, "  Co&py\tCtrl+C "), 0);
  // At this point the category is Cut, Copy, Popup, Other popup, so appending puts Undo at index
  // 4, the value its removal returns below.
  sheet.AddButton("Cat", CKitToolbarButton(ID_UNDO, -1, "Undo"), 42);
  // Straight into "All Commands": nowhere else.
  sheet.AddButton("All Commands", CKitToolbarButton(ID_SAVEAS, -1, "Save"));
  // Copy was given as "  Co&py\tCtrl+C ": the outer blanks, the ampersand and everything from the
  // tab on are gone.
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Cat")), "510 Cut; 511 Copy; -1 Popup; -1 Other popup; 512 Undo");
  EXPECT_EQ(Order(sheet), "New Menu, Cat");
  // The copies are of the given class.
  const CObList* cat = sheet.GetCategoryButtons("Cat");
  EXPECT_TRUE(cat->GetAt(cat->FindIndex(2))->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton)));
  EXPECT_EQ(CKitToolbarCustomize::CountSameName("Popup", *cat), 1);
  EXPECT_EQ(CKitToolbarCustomize::CountSameName("Nothing", *cat), 0);

  // Replacing: every category, the text kept when the new button has none.
  sheet.ReplaceButton(ID_COPY, CKitToolbarButton(ID_COPY, 7, nullptr));
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Cat")), "510 Cut; 511 Copy; -1 Popup; -1 Other popup; 512 Undo");
  EXPECT_EQ(static_cast<CKitToolbarButton*>(cat->GetAt(cat->FindIndex(1)))->GetImageIndex(), 7);

  struct Remove {
    const char* category;
    UINT id;
    int result;
  };
  // The result is the index the button had in its category, or -1 when the button or the category
  // is not found. The second removal of Undo fails because the first one took it out.
  const Remove removals[] = {{"Cat", ID_UNDO, 4}, {"Cat", ID_UNDO, -1}, {"Nowhere", ID_CUT, -1}};
  for (const Remove& r : removals) EXPECT_EQ(sheet.RemoveButton(r.category, r.id), r.result);
  // With -1 in place of a category, the command leaves every category at once: the checks below
  // find it neither in "All Commands" nor in "Cat".
  EXPECT_EQ(sheet.RemoveButton(static_cast<UINT>(-1), ID_CUT), 0);
  EXPECT_EQ(sheet.GetCommandName(ID_CUT), nullptr);
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Cat")), "511 Copy; -1 Popup; -1 Other popup");

  struct Rename {
    const char* from;
    const char* to;
    BOOL ok;
  };
  // Refused are a target name already in use, "All Commands" on either side, and an unknown
  // source. The last row depends on the one before it: once "Cat" has become "Kitten", the old
  // name is unknown.
  const Rename renames[] = {{"Cat", "New Menu", FALSE},      {"Cat", "All Commands", FALSE},
                            {"All Commands", "Every", FALSE}, {"Nope", "Other", FALSE},
                            {"Cat", "Kitten", TRUE},          {"Cat", "Again", FALSE}};
  for (const Rename& r : renames) {
    SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
    EXPECT_EQ(sheet.RenameCategory(r.from, r.to), r.ok);
  }
  EXPECT_EQ(Order(sheet), "New Menu, Kitten");
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Kitten")), "511 Copy; -1 Popup; -1 Other popup");
  EXPECT_TRUE(sheet.SetUserCategory("Kitten"));
  EXPECT_STREQ(sheet.CommandsPage()->GetUserCategory(), "Kitten") << "the Commands page keeps it";
  // The old name is no longer a category, so the call fails and the page keeps the value set
  // before.
  EXPECT_FALSE(sheet.SetUserCategory("Cat"));
  EXPECT_STREQ(sheet.CommandsPage()->GetUserCategory(), "Kitten");
}

// A menu whose popups become categories with their popup buttons: its window
// commands bring the MDI frame's Windows dialog along when the frame shows
// that item always.
TEST_F(CatalogueTest, WindowCommandsBringTheWindowsDialogOfAnMdiFrame) {
  constexpr UINT kWindows = 0x7300;
  HMENU menu = ::CreateMenu();
  // Appending it with MF_POPUP makes it part of the outer menu, so the one DestroyMenu at the end
  // frees both.
  HMENU window = ::CreatePopupMenu();
  ::AppendMenu(window, MF_STRING, ID_WINDOW_NEW, "&New Window");
  ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  // The popup's own button comes first, then its items; the id is cast just as Listing does it.
  const std::string popup = std::to_string(static_cast<int>(static_cast<UINT>(-1))) + " Window; " +
                            std::to_string(ID_WINDOW_NEW) + " New Window|WindowNewWindow";
  struct Case {
    const char* what;
    bool mdi;
    BOOL always;
    std::string listing;
  } cases[] = {
      {"MDI frame showing the item always", true, TRUE, popup + "; " + std::to_string(kWindows) + " Windows..."},
      {"MDI frame showing it for many windows only", true, FALSE, popup},
      {"SDI frame", false, TRUE, popup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the sheet that may point to it, so it is destroyed after it. Being new in
    // each round, it carries no setting over from the previous case.
    CKitMDIFrameWnd mdi;
    mdi.EnableWindowsDialog(kWindows, "&Windows...", c.always);
    Sheet sheet(c.mdi ? static_cast<CFrameWnd*>(&mdi) : &frame_, TRUE, 0);
    // Called directly because this menu is built at run time, whereas AddMenu takes a resource id.
    sheet.AddMenuItems(CMenu::FromHandle(menu), TRUE, nullptr, nullptr);
    EXPECT_EQ(Listing(sheet.GetCategoryButtons("Window")), c.listing);
  }
  ::DestroyMenu(menu);
}

TEST_F(CatalogueTest, UserToolsTakeTheToolsNames) {
  // The sheet is never handed this manager, yet it finds the tool by command id, so the manager
  // has to exist before the buttons are added.
  CKitUserToolsManager tools(600, 601, 605);
  CKitUserTool* tool = tools.CreateNewTool();
  ASSERT_NE(tool, nullptr);
  tool->m_strLabel = "Notepad";
  CKitToolbarCustomize sheet(&frame_, FALSE, 0);
  sheet.AddButton("Tools", CKitToolbarButton(tool->GetCommandId(), 5, "ignored"));
  sheet.AddButton("Tools", CKitToolbarButton(tool->GetCommandId() + 1, 5, "no tool"));
  // The tool's label replaces the text passed in, and the button with the next id, which no tool
  // has, is not added at all.
  EXPECT_EQ(Listing(sheet.GetCategoryButtons("Tools")), std::to_string(tool->GetCommandId()) + " Notepad");
  const CObList* list = sheet.GetCategoryButtons("Tools");
  // The image index 5 passed in is not kept for a tool's button either.
  EXPECT_EQ(static_cast<CKitToolbarButton*>(list->GetHead())->GetImageIndex(), 0);
}

TEST_F(CatalogueTest, FillFunctionsListCategoriesAndCommands) {
  CKitToolbarCustomize sheet(&frame_, TRUE, 0);
  sheet.AddButton("Popups only", CKitToolbarMenuButton(static_cast<UINT>(-1), nullptr, -1, "Sub"));
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0));
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | LBS_HASSTRINGS, CRect(0, 0, 100, 100), &parent, 1));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, CRect(0, 0, 100, 100), &parent, 2));

  // Takes the reading function as a parameter because a list box gives its text through GetText
  // and a combo box through GetLBText.
  auto listed = [](auto& box, int count, auto text) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (!out.empty()) out += ", ";
      out += text(box, i);
    }
    return out;
  };
  auto listText = [](CListBox& b, int i) { CString s; b.GetText(i, s); return std::string(s); };
  auto comboText = [](CComboBox& b, int i) { CString s; b.GetLBText(i, s); return std::string(s); };

  // FALSE leaves out "New Menu" and "Popups only", and TRUE brings them in. "All Commands" comes
  // last both times, although it is not part of the category order.
  sheet.FillCategoryList(list, FALSE);
  EXPECT_EQ(listed(list, list.GetCount(), listText), "File, Edit, All Commands");
  // Each entry carries a pointer to the category's own button list, so a selection leads to the
  // commands without a lookup by name.
  EXPECT_EQ(list.GetItemDataPtr(0), sheet.GetCategoryButtons("File"));
  list.ResetContent();
  sheet.FillCategoryList(list, TRUE);
  EXPECT_EQ(listed(list, list.GetCount(), listText), "File, Edit, New Menu, Popups only, All Commands");
  sheet.FillCategoryCombo(combo, FALSE);
  EXPECT_EQ(listed(combo, combo.GetCount(), comboText), "File, Edit, All Commands");
  EXPECT_EQ(combo.GetItemDataPtr(2), sheet.GetCategoryButtons("All Commands"));

  // There is no ResetContent before this call, and the category names from the last fill are gone
  // afterwards, so FillCommandList empties the box itself. Commands appear in the order of "All
  // Commands", by qualified name where there is one and by plain text otherwise.
  sheet.FillCommandList(list);
  EXPECT_EQ(listed(list, list.GetCount(), listText),
            "FileOpen..., FileSaveAs..., FileRecentFiles1FirstOne, EditCut, EditCopy, New Menu, Sub");
  // Here the item data is the command id, not a pointer as in the category lists.
  EXPECT_EQ(list.GetItemData(1), ID_SAVEAS);
  // Takes the two child windows down with it while their C++ objects still exist.
  parent.DestroyWindow();
}

}  // namespace
