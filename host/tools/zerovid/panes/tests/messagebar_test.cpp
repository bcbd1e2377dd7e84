// The information pane: its tree read back line by line, the category and
// item rules, the number texts, handles forgotten with their lines, the
// toolbar's layout and command route, and the colours a person sees.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kitdockkit.h"
#include "pane_dump.h"
#include "panes/MessageBar.h"

namespace {

using panes_test::Dump;
using Lines = std::vector<std::string>;

// Each test starts with pane_ already created inside a 640 by 480 host frame and without a
// toolbar, since SetUp calls Make with its default toolbar id of 0.
class MessageBarTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return on failure.
  // The toolbar id is set before CreateEx, so the pane knows it while its child windows are being
  // made.
  void Make(CMessageBar& pane, UINT toolBarId = 0) {
    pane.SetToolBarId(toolBarId);
    ASSERT_TRUE(pane.CreateEx(0, "System Information", host_.get(), CRect(0, 0, 300, 320), TRUE, 0xE820,
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
  }
  void SetUp() override { Make(pane_); }

  // Declared before pane_, so it is destroyed after it: the parent window outlives the pane.
  kit::KitFrameHost host_{CSize(640, 480)};
  CMessageBar pane_;
};

// Checks what CreateEx alone produces, before a category is added: the tree window, its styles, no
// toolbar and no lines.
TEST_F(MessageBarTest, CreationLeavesAnEmptyTreeFillingThePane) {
  CTreeCtrl& tree = pane_.GetTreeCtrl();
  ASSERT_NE(tree.GetSafeHwnd(), nullptr);
  EXPECT_EQ(tree.GetDlgCtrlID(), 2);
  const DWORD style = tree.GetStyle();
  for (DWORD bit : {DWORD{TVS_HASBUTTONS}, DWORD{TVS_HASLINES}, DWORD{TVS_LINESATROOT}, DWORD{TVS_DISABLEDRAGDROP},
                    DWORD{TVS_NOTOOLTIPS}})
    EXPECT_NE(style & bit, 0u) << bit;
  // Without TVS_SHOWSELALWAYS the tree shows its selection while it has the focus, which the
  // colour test has to allow for.
  EXPECT_EQ(style & (TVS_EDITLABELS | TVS_SHOWSELALWAYS), 0u);
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(pane_.GetToolBar(), nullptr);
  // GetWindowRect gives screen coordinates, so the rectangle is moved into the pane's client space
  // before the two are compared. Equality means no strip is kept free for a toolbar.
  CRect client, placed;
  pane_.GetClientRect(client);
  tree.GetWindowRect(placed);
  pane_.ScreenToClient(placed);
  EXPECT_EQ(placed, client);
}

// Table-driven: every case builds its own tree with a captureless lambda, which converts to the
// plain function pointer, and lists the lines Dump must return. Expectations inside a lambda cover
// what the dump can't show, such as handles and counts.
TEST_F(MessageBarTest, CategoryAndItemRules) {
  struct Case {
    const char* what;
    void (*build)(CMessageBar&);
    Lines lines;
  } cases[] = {
      {"a category number already used keeps its first name and line",
       [](CMessageBar& p) {
         p.AddCategory(0, "First");
         p.AddCategory(0, "Second");
       },
       {"0 blue First"}},
      {"a later category creates the ones before it without lines",
       [](CMessageBar& p) {
         p.AddCategory(3, "Three");
         // Numbers 0 to 3 now count as categories, but 0, 1 and 2 have no line. Item index -1 asks
         // for the category's own line, hence the null for category 1, and the item added under it
         // next leaves no trace in the dump.
         EXPECT_EQ(p.GetCategoryCount(), 4);
         EXPECT_EQ(p.GetItem(1, -1), nullptr);
         p.AddItem(1, 0, "lost", "");
       },
       {"0 blue Three"}},
      {"an item added again reuses its line with the new name and unit",
       [](CMessageBar& p) {
         p.AddCategory(0, "C");
         p.AddItem(0, 0, "Old", " V");
         p.SetItemText(0, 0, "5");
         p.AddItem(0, 0, "New", " A");
         // A second item follows so that the dump also proves the position: "New" must still stand
         // above "Other", not be appended after it.
         p.AddItem(0, 1, "Other", "");
         p.SetItemText(0, 0, "7");
       },
       {"0 blue C", "1 New = 7 A", "1 Other = "}},
      {"gaps in item numbers hold nothing",
       [](CMessageBar& p) {
         p.AddCategory(0, "C");
         for (int i = 0; i < 3; ++i) p.AddItem(0, i, ("i" + std::to_string(i)).c_str(), "");
         p.AddItem(0, 5, "five", "");
         // Numbers 3 and 4 lie in the gap between items 2 and 5, and 6 lies past the last one.
         // Writing to them must neither fail nor create a line, and reading 4 or 9 gives null.
         p.SetItemText(0, 3, "x");
         p.SetItemText(0, 4, "x");
         p.SetItemText(0, 6, "x");
         EXPECT_EQ(p.GetItem(0, 4), nullptr);
         EXPECT_EQ(p.GetItem(0, 9), nullptr);
       },
       {"0 blue C", "1 i0 = ", "1 i1 = ", "1 i2 = ", "1 five = "}},
      {"an empty value shows no unit",
       [](CMessageBar& p) {
         p.AddCategory(0, "C");
         p.AddItem(0, 0, "Rate", " bps");
         p.SetItemText(0, 0, "12");
         // The same unit as the line above, so the two differ just in the value: "12" is followed
         // by " bps", while the empty text leaves "Idle = " bare.
         p.AddItem(0, 1, "Idle", " bps");
         p.SetItemText(0, 1, "");
       },
       {"0 blue C", "1 Rate = 12 bps", "1 Idle = "}},
      {"numbers",
       [](CMessageBar& p) {
         p.AddCategory(0, "C");
         for (int i = 0; i < 6; ++i) p.AddItem(0, i, "v", "");
         // The expected texts fix the number format: seven significant digits, trailing zeros
         // dropped but the decimal point kept, and a three-digit exponent. So 1600 reads "1600.",
         // 0.0123456789 is rounded to "0.01234568" and 1e10 becomes "1.e+010".
         p.SetItemInt(0, 0, -5);
         p.SetItemDouble(0, 1, 1600);
         p.SetItemDouble(0, 2, 0.0123456789);
         p.SetItemDouble(0, 3, 1e10);
         p.SetItemDouble(0, 4, -2.5);
         p.SetItemDouble(0, 5, 123456789);
         // The category line serves as parent for the inserted children, so they appear at depth 1
         // beside the numbered items, in the order of insertion.
         HTREEITEM root = p.GetItem(0, -1);
         p.InsertChildHex(root, "h", 255);
         // A negative value is shown as its 32-bit pattern, so -1 reads 0xffffffff.
         p.InsertChildHex(root, "h", -1);
         p.InsertChildHex(root, "h", 0);
         p.InsertChildInt(root, "d", -12);
         p.InsertChildDouble(root, "r", 0.5);
         p.InsertChildDoubleUnit(root, "u", 2, " dB");
         // A null value and an empty one give the same result: the bare name, without the " = "
         // that numbered items keep even when empty.
         p.InsertChild(root, "name only", nullptr);
         p.InsertChild(root, "name only", "");
       },
       {"0 blue C", "1 v = -5", "1 v = 1600.", "1 v = 0.01234568", "1 v = 1.e+010", "1 v = -2.5",
        "1 v = 1.234568e+008", "1 h = 0xff", "1 h = 0xffffffff", "1 h = 0x0", "1 d = -12", "1 r = 0.5",
        "1 u = 2. dB", "1 name only", "1 name only"}},
      {"after a reset nothing is addressed",
       [](CMessageBar& p) {
         p.AddCategory(0, "C");
         p.AddItem(0, 0, "a", "");
         p.ResetTree();
         // The reset also drops category 0 itself, so neither the write nor the new item finds a
         // place, and the expected dump is empty.
         p.SetItemText(0, 0, "x");
         p.AddItem(0, 0, "b", "");
         EXPECT_EQ(p.GetItem(0, -1), nullptr);
       },
       {}},
      {"free lines under lines, found and deleted by handle",
       [](CMessageBar& p) {
         p.AddCategory(0, "Table");
         p.AddItem(0, 0, "Count", "");
         HTREEITEM root = p.GetItem(0, -1);
         HTREEITEM row = p.InsertChild(root, "Row[0]", nullptr);
         p.InsertChildInt(row, "Field", 3);
         HTREEITEM gone = p.InsertChild(root, "Row[1]", nullptr);
         // A free line is placed after the registered items of its parent, so the sibling after
         // item 0 is the first row, whether reached by handle or by the pair of numbers.
         EXPECT_EQ(p.GetNextSibling(p.GetItem(0, 0)), row);
         EXPECT_EQ(p.GetNextItem(0, 0), row);
         EXPECT_TRUE(p.DeleteItem(gone));
         // Null handles are accepted: deleting one reports FALSE, and inserting under one returns
         // null and adds nothing.
         EXPECT_FALSE(p.DeleteItem(nullptr));
         EXPECT_EQ(p.InsertChild(nullptr, "nowhere", nullptr), nullptr);
         EXPECT_TRUE(p.SetTreeItemText(row, "Row", "first"));
         EXPECT_TRUE(p.SetTreeItemInt(p.GetTreeCtrl().GetChildItem(row), "Field", 4));
         // Writing by number after free lines were added, renamed and deleted shows that item 0
         // still leads to its own line.
         p.SetItemInt(0, 0, 1);
       },
       {"0 blue Table", "1 Count = 1", "1 Row = first", "2 Field = 4"}},
  };
  // All cases share one pane, so it is reset before each build; otherwise lines of the previous
  // case would show up in the next dump.
  for (const Case& c : cases) {
    pane_.ResetTree();
    c.build(pane_);
    EXPECT_EQ(Dump(pane_), c.lines) << c.what;
  }
}

// Each category gets a chain of row, deeper and deepest, so three of its lines have children.
// Opening just the categories, or just their direct children, would leave AllExpanded false.
TEST_F(MessageBarTest, ExpandAllOpensEveryLineOfEveryCategory) {
  for (int c = 0; c < 3; ++c) {
    pane_.AddCategory(c, "C");
    pane_.AddItem(c, 0, "i", "");
    HTREEITEM row = pane_.InsertChild(pane_.GetItem(c, -1), "row", nullptr);
    pane_.InsertChild(pane_.InsertChild(row, "deeper", nullptr), "deepest", nullptr);
  }
  // Guards the test itself: if the lines were open from the start, the check after ExpandAll would
  // prove nothing.
  EXPECT_FALSE(panes_test::AllExpanded(pane_));
  pane_.ExpandAll();
  EXPECT_TRUE(panes_test::AllExpanded(pane_));
}

TEST_F(MessageBarTest, DeletedLinesAreForgottenAndAddedAgainFresh) {
  // The System Information writer: the G3 lines are dropped for another
  // device (the rows after item 0, then item 0) and registered again later.
  pane_.AddCategory(7, "G3 configuration");
  const char* names[] = {"G3 Address Type", "G3 Long Address", "G3 Pan ID", "G3 Short Address"};
  for (int i = 0; i < 4; ++i) pane_.AddItem(7, i, names[i], "");
  HTREEITEM first = pane_.GetItem(7, 0);
  // The next row is asked from first each time, because the handle in h is gone once its line is
  // deleted. Rows 1, 2 and 3 go in turn, until first has no sibling left.
  for (HTREEITEM h = pane_.GetNextSibling(first); h != nullptr; h = pane_.GetNextSibling(first)) pane_.DeleteItem(h);
  pane_.DeleteItem(first);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pane_.GetItem(7, i), nullptr) << i;
  pane_.SetItemText(7, 2, "lost");  // nothing left to write to
  EXPECT_EQ(Dump(pane_), Lines{"0 blue G3 configuration"});

  for (int i = 0; i < 4; ++i) pane_.AddItem(7, i, names[i], "");
  pane_.SetItemText(7, 2, "0x781d");
  EXPECT_EQ(Dump(pane_), (Lines{"0 blue G3 configuration", "1 G3 Address Type = ", "1 G3 Long Address = ",
                                "1 G3 Pan ID = 0x781d", "1 G3 Short Address = "}));

  // A deleted category line takes its items along; the category can come back.
  pane_.DeleteItem(pane_.GetItem(7, -1));
  // The items went with the category line, so their stored handles must be forgotten as well,
  // although they were never deleted one by one.
  EXPECT_EQ(pane_.GetItem(7, 1), nullptr);
  pane_.AddCategory(7, "G3 configuration");
  // Item 1 is added without item 0, and the dump shows a single line: nothing of the deleted set
  // returns with the category.
  pane_.AddItem(7, 1, names[1], "");
  EXPECT_EQ(Dump(pane_), (Lines{"0 blue G3 configuration", "1 G3 Long Address = "}));
}

TEST_F(MessageBarTest, CategoryLinesAreBlueUnlessSelected) {
  pane_.AddCategory(0, "Category");
  pane_.AddItem(0, 0, "Item", "");
  HTREEITEM root = pane_.GetItem(0, -1);
  HTREEITEM item = pane_.GetItem(0, 0);
  // These three ask the pane's custom draw handler directly through a made-up notification, so
  // they need no painting. Blue requires level 0 and an unselected line.
  EXPECT_TRUE(panes_test::DrawnBlue(pane_, root, 0));
  EXPECT_FALSE(panes_test::DrawnBlue(pane_, root, 0, true));
  EXPECT_FALSE(panes_test::DrawnBlue(pane_, item, 1));

  // As painted: blue text on the category's row, black on the item's, and
  // the selection colours once the category is selected.
  pane_.ExpandAll();
  nv::test::RunUntilIdle();
  CTreeCtrl& tree = pane_.GetTreeCtrl();
  // Scans the text rectangle of a line (TRUE leaves out the rest of the row) for one pixel of
  // exactly the given colour. One match is enough, since smoothed glyph edges may have blended
  // colours.
  auto rowHas = [&](HTREEITEM h, COLORREF colour) {
    CRect r;
    tree.GetItemRect(h, r, TRUE);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (nv::test::WindowPixel(tree.GetSafeHwnd(), x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(rowHas(root, RGB(0, 0, 255)));
  EXPECT_FALSE(rowHas(item, RGB(0, 0, 255)));
  EXPECT_TRUE(rowHas(item, ::GetSysColor(COLOR_WINDOWTEXT)));
  // Focus comes first: the tree lacks TVS_SHOWSELALWAYS, so without it the selected line would not
  // be painted in the highlight colour.
  tree.SetFocus();
  tree.SelectItem(root);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(rowHas(root, RGB(0, 0, 255)));
  EXPECT_TRUE(rowHas(root, ::GetSysColor(COLOR_HIGHLIGHT)));
}

// ----------------------------------------------------------- toolbar

class CommandFrame : public CFrameWnd {
 public:
  // Ids in order of arrival. Comparing the whole vector also catches a command delivered twice.
  std::vector<UINT> commands;
  // Read by OnUpdateClear at every update of button 32889, so a test changes the button by setting
  // this and sending another update.
  BOOL enableClear = FALSE;

 protected:
  afx_msg void OnCommand(UINT id) { commands.push_back(id); }
  afx_msg void OnUpdateClear(CCmdUI* pCmdUI) { pCmdUI->Enable(enableClear); }
  afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  DECLARE_MESSAGE_MAP()
};

// The range spans the commands of both toolbars, from 32878 to 32890, while just two ids get an
// update handler.
BEGIN_MESSAGE_MAP(CommandFrame, CFrameWnd)
  ON_COMMAND_RANGE(32878, 32890, OnCommand)
  ON_UPDATE_COMMAND_UI(32889, OnUpdateClear)
  ON_UPDATE_COMMAND_UI(32885, OnUpdateEnabled)
END_MESSAGE_MAP()

// The main window (a frame that handles the pane toolbars' commands) and
// panes made in it or in another frame.
class PaneToolBarTest : public MessageBarTest {
 protected:
  // Doesn't call the base SetUp, so the inherited pane_ stays without a window here. Tests create
  // their own panes with MakeIn.
  void SetUp() override {
    NvClockSetManual(TRUE);
    main_ = new CommandFrame;
    ASSERT_TRUE(main_->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    // Makes this frame the main window of the thread, which is where the panes are expected to
    // send commands and updates.
    thread_.m_pMainWnd = main_;
  }
  void TearDown() override {
    // Cleared before the window is destroyed, because the frame deletes itself then and the thread
    // would be left with a dangling pointer. Panes are locals of the test bodies and are already
    // gone by now.
    thread_.m_pMainWnd = nullptr;
    main_->DestroyWindow();
    NvClockSetManual(FALSE);
  }
  void MakeIn(CWnd* parent, CMessageBar& pane, UINT toolBarId) {
    pane.SetToolBarId(toolBarId);
    ASSERT_TRUE(pane.CreateEx(0, "PIB", parent, CRect(0, 0, 300, 320), TRUE, 0xE820,
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
  }
  // Reads every position of the bar in order, so comparing the result checks the ids, their order
  // and their number together.
  static std::vector<UINT> Buttons(CKitToolBar& bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetItemID(i));
    return ids;
  }

  CWinThread thread_;
  CommandFrame* main_ = nullptr;  // deletes itself with its window
};

TEST_F(PaneToolBarTest, PibPanesCarryTheirToolbarsAboveTheTree) {
  CMessageBar phy, mac, without;
  MakeIn(main_, phy, 177);
  MakeIn(main_, mac, 176);
  MakeIn(main_, without, 0);
  EXPECT_EQ(without.GetToolBar(), nullptr);
  ASSERT_NE(phy.GetToolBar(), nullptr);
  ASSERT_NE(mac.GetToolBar(), nullptr);
  EXPECT_EQ(Buttons(*phy.GetToolBar()), (std::vector<UINT>{32885, 32889}));
  EXPECT_EQ(Buttons(*mac.GetToolBar()), (std::vector<UINT>{32878, 32880, 32890}));

  CMessageToolBar& bar = *phy.GetToolBar();
  EXPECT_EQ(bar.GetDlgCtrlID(), 1);
  // The pane owns the bar, which puts it on the route between a button and the main frame.
  EXPECT_EQ(bar.GetOwner(), &phy);
  EXPECT_TRUE(bar.IsLocked());
  EXPECT_FALSE(bar.AllowShowOnList());  // not on the customize dialog's Toolbars page
  const DWORD style = bar.GetBarStyle();
  EXPECT_EQ(style & (CBRS_TOOLTIPS | CBRS_FLYBY), static_cast<DWORD>(CBRS_TOOLTIPS | CBRS_FLYBY));
  EXPECT_EQ(style & (CBRS_GRIPPER | CBRS_BORDER_ANY | CBRS_SIZE_DYNAMIC), 0u);

  // The height is asked from the bar instead of being written as a number, so the layout checks
  // hold whatever size the buttons have.
  const int height = bar.CalcFixedLayout(FALSE, TRUE).cy;
  EXPECT_GT(height, 0);
  // Shrinks and then grows the pane, so the layout must follow each resize and not just the first
  // placement. At every size the bar spans the full width at the top and the tree starts exactly
  // where it ends.
  for (CSize size : {CSize(300, 320), CSize(180, 90), CSize(420, 200)}) {
    phy.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    CRect client, placedBar, tree;
    phy.GetClientRect(client);
    bar.GetWindowRect(placedBar);
    phy.GetTreeCtrl().GetWindowRect(tree);
    phy.ScreenToClient(placedBar);
    phy.ScreenToClient(tree);
    EXPECT_EQ(placedBar, CRect(0, 0, client.Width(), height)) << size.cx;
    EXPECT_EQ(tree, CRect(0, height, client.Width(), client.Height())) << size.cx;
  }
  CRect client, tree;
  without.GetClientRect(client);
  without.GetTreeCtrl().GetWindowRect(tree);
  without.ScreenToClient(tree);
  EXPECT_EQ(tree, client);
}

TEST_F(PaneToolBarTest, AButtonsCommandReachesTheMainFrame) {
  CMessageBar phy;
  MakeIn(main_, phy, 177);
  nv::test::RunUntilIdle();
  CMessageToolBar& bar = *phy.GetToolBar();
  CRect button;
  // Button 0 of toolbar 177 is 32885. Its rectangle is in the bar's client coordinates and is
  // converted to screen coordinates for the click.
  bar.GetItemRect(0, button);
  bar.ClientToScreen(button);
  nv::test::Click(button.CenterPoint().x, button.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(main_->commands, std::vector<UINT>{32885});
}

TEST_F(PaneToolBarTest, ButtonStatesComeFromTheMainFrameThroughThePane) {
  // The pane sits in another frame (as when it floats): its buttons still
  // ask the main window, through the pane.
  CMessageBar phy;
  // The parent is the host frame, not main_, so a search that merely climbed the parent windows
  // would never reach the handlers.
  MakeIn(host_.get(), phy, 177);
  CMessageToolBar& bar = *phy.GetToolBar();
  // The third step turns the button on again, which a state that could only be switched off would
  // fail.
  for (BOOL enable : {TRUE, FALSE, TRUE}) {
    main_->enableClear = enable;
    // TRUE asks for buttons without a handler to be disabled. If the route to the main frame
    // broke, button 0 would turn grey too and the last check would fail.
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ((bar.GetButtonStyle(1) & TBBS_DISABLED) == 0, enable == TRUE);
    EXPECT_EQ(bar.GetButtonStyle(0) & TBBS_DISABLED, 0u);
  }
}

}  // namespace
