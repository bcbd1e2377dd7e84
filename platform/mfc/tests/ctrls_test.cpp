// Control wrappers: the checked conversions from plain window objects, the
// check list box's checks and items, list items and the selection walk, and tree
// walks and item fields.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/displaytest.h>
#include <win/testsandbox.h>

#include <map>
#include <string>
#include <vector>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT ID_LIST = 10, ID_EDIT = 11, ID_CHECKS = 12, ID_TREE = 13;

// The controls' parent; the long text is longer than a first read buffer.
class CHostWnd : public CWnd {
 public:
  std::string longText = std::string(600, 'x') + "end";
};

class CtrlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  CHostWnd host;
};

TEST_F(CtrlsTest, FromGivesTheRightClassOrNothing) {
  HWND edit = ::CreateWindowEx(0, "EDIT", "text", WS_CHILD, 0, 0, 80, 20, host.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_EDIT)), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | LBS_NOTIFY, CRect(0, 30, 100, 130), &host, ID_LIST));

  // A control without an object: a temporary of the asked class, kept
  // until the idle pass, apart from the plain temporary of GetDlgItem.
  CWnd* plain = host.GetDlgItem(ID_EDIT);
  CEdit* e = CEdit::From(plain);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(static_cast<CWnd*>(e), plain);
  EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CEdit)));
  EXPECT_EQ(e, CEdit::FromHandle(edit));
  e->SetSel(1, 3);
  int a = -1, b = -1;
  e->GetSel(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);

  // A control with an object of its own: that object, or null for another class.
  EXPECT_EQ(CListBox::From(host.GetDlgItem(ID_LIST)), &list);
  EXPECT_EQ(CEdit::From(&list), nullptr);
  EXPECT_EQ(CCheckListBox::From(&list), nullptr);

  // Gone windows and null give null.
  ::DestroyWindow(edit);
  EXPECT_EQ(CEdit::FromHandle(edit), nullptr);
  EXPECT_EQ(CEdit::From(nullptr), nullptr);
}

TEST_F(CtrlsTest, CheckListBoxKeepsChecksAndRefusesBadValues) {
  CCheckListBox checks;
  ASSERT_TRUE(checks.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED,
                            CRect(0, 0, 150, 120), &host, ID_CHECKS));
  for (const char* s : {"alpha", "beta", "gamma"}) ASSERT_GE(checks.AddString(s), 0);

  struct Row {
    UINT style;
    int item, check;
    BOOL accepted;
    int after;
  };
  const Row rows[] = {
      {BS_AUTOCHECKBOX, 0, BST_CHECKED, TRUE, BST_CHECKED},
      {BS_AUTOCHECKBOX, 1, BST_INDETERMINATE, FALSE, BST_UNCHECKED},  // two-state: no third state
      {BS_AUTOCHECKBOX, 2, 7, FALSE, BST_UNCHECKED},
      {BS_AUTOCHECKBOX, 9, BST_CHECKED, FALSE, BST_UNCHECKED},        // no such item
      {BS_AUTO3STATE, 1, BST_INDETERMINATE, TRUE, BST_INDETERMINATE},
      {BS_3STATE, 2, BST_CHECKED, TRUE, BST_CHECKED},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "style " << r.style << " item " << r.item << " check " << r.check);
    ASSERT_TRUE(checks.SetCheckStyle(r.style));
    EXPECT_EQ(checks.GetCheckStyle(), r.style);
    EXPECT_EQ(checks.SetCheck(r.item, r.check), r.accepted);
    EXPECT_EQ(checks.GetCheck(r.item), r.after);
  }
  EXPECT_FALSE(checks.SetCheckStyle(BS_PUSHBUTTON));
  EXPECT_EQ(checks.GetCheckStyle(), static_cast<UINT>(BS_3STATE));
  // Earlier checks survive style changes and item texts are untouched.
  EXPECT_EQ(checks.GetCheck(0), BST_CHECKED);
  CString text;
  checks.GetText(1, text);
  EXPECT_STREQ(text, "beta");

  checks.Enable(1, FALSE);
  EXPECT_FALSE(checks.IsEnabled(1));
  EXPECT_TRUE(checks.IsEnabled(0));

  CRect r;
  ASSERT_NE(checks.GetItemRect(2, &r), LB_ERR);
  BOOL inCheck = FALSE;
  EXPECT_EQ(checks.CheckFromPoint(CPoint(r.left + 2, r.CenterPoint().y), inCheck), 2);
  EXPECT_TRUE(inCheck);
  EXPECT_EQ(checks.CheckFromPoint(CPoint(r.right - 2, r.CenterPoint().y), inCheck), 2);
  EXPECT_FALSE(inCheck);
}

// Each item of a check list shows its box, then its label: in the list's
// text colour, white on the selection colour when selected, grey when its
// check is disabled; the caret item of a focused list has its focus
// rectangle; the items are tall enough for the box.
TEST_F(CtrlsTest, CheckListBoxDrawsItsItems) {
  host.ShowWindow(SW_SHOW);
  CCheckListBox checks;
  ASSERT_TRUE(checks.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED,
                            CRect(0, 0, 200, 120), &host, ID_CHECKS));
  checks.SetCheckStyle(BS_AUTOCHECKBOX);
  for (const char* s : {"Standard", "Formatting", "Drawing"}) checks.AddString(s);
  checks.SetCheck(0, BST_CHECKED);
  checks.Enable(2, FALSE);
  checks.SetCurSel(1);
  checks.SetFocus();
  nv::test::RunUntilIdle();
  EXPECT_GE(checks.GetItemHeight(0), 15);

  // The colours found right of an item's box, and how many pixels of each.
  auto colours = [&](int item) {
    CRect r;
    checks.GetItemRect(item, &r);
    std::map<COLORREF, int> found;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      for (int x = r.left + 18; x < r.right - 1; ++x) ++found[nv::test::WindowPixel(checks.m_hWnd, x, y)];
    return found;
  };
  const COLORREF window = ::GetSysColor(COLOR_WINDOW), text = ::GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT), highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF grey = ::GetSysColor(COLOR_GRAYTEXT);
  struct Row {
    int item;
    COLORREF ground, letters;
  } rows[] = {{0, window, text}, {1, highlight, highlightText}, {2, window, grey}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    std::map<COLORREF, int> found = colours(row.item);
    EXPECT_GT(found[row.ground], 100) << "the item's ground";
    EXPECT_GT(found[row.letters], 10) << "the label's letters";
  }
  // The box before the label, and the focus rectangle's dots along the
  // caret item's top edge.
  CRect r;
  checks.GetItemRect(1, &r);
  int boxPixels = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.left + 16; ++x) boxPixels += nv::test::WindowPixel(checks.m_hWnd, x, y) != window;
  EXPECT_GT(boxPixels, 20);
  int dots = 0;
  for (int x = r.left + 18; x < r.right - 1; ++x) dots += nv::test::WindowPixel(checks.m_hWnd, x, r.top) != highlight;
  EXPECT_GT(dots, 20);
}

TEST_F(CtrlsTest, ListItemsReadBackWholeAndTheSelectionWalksInOrder) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, ID_LIST));
  EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_RIGHT, 120), 1);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(list.InsertItem(i, ("row " + std::to_string(i)).c_str()), i);
    ASSERT_TRUE(list.SetItemData(i, static_cast<DWORD_PTR>(1000 + i)));
  }
  ASSERT_TRUE(list.SetItemText(3, 1, host.longText.c_str()));
  EXPECT_STREQ(list.GetItemText(7, 0), "row 7");
  // Longer than the first buffer: read whole, not cut.
  EXPECT_STREQ(list.GetItemText(3, 1), host.longText.c_str());
  char small[5];
  list.GetItemText(42, 0, small, sizeof small);
  EXPECT_STREQ(small, "row ");
  EXPECT_EQ(list.GetItemData(49), static_cast<DWORD_PTR>(1049));

  for (int i : {2, 5, 40}) ASSERT_TRUE(list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), 3u);
  std::vector<int> walked;
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) walked.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(walked, (std::vector<int>{2, 5, 40}));
  ASSERT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);

  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetItemCount(), 2);
}

TEST_F(CtrlsTest, TreeItemsCarryTextDataAndShape) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 200, 200), &host,
                          ID_TREE));
  HTREEITEM modems = tree.InsertItem("Modems");
  HTREEITEM a = tree.InsertItem("A", modems);
  HTREEITEM b = tree.InsertItem("B", 3, 4, modems);
  HTREEITEM logs = tree.InsertItem("Logs");
  ASSERT_TRUE(modems && a && b && logs);
  ASSERT_TRUE(tree.SetItemData(b, 0xBEEF));

  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_EQ(tree.GetRootItem(), modems);
  EXPECT_EQ(tree.GetNextSiblingItem(modems), logs);
  EXPECT_EQ(tree.GetChildItem(modems), a);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_EQ(tree.GetParentItem(b), modems);
  EXPECT_TRUE(tree.ItemHasChildren(modems));
  EXPECT_FALSE(tree.ItemHasChildren(logs));
  EXPECT_EQ(tree.GetItemData(b), static_cast<DWORD_PTR>(0xBEEF));
  int image = -1, selected = -1;
  ASSERT_TRUE(tree.GetItemImage(b, image, selected));
  EXPECT_EQ(image, 3);
  EXPECT_EQ(selected, 4);

  std::string name(300, 'n');
  ASSERT_TRUE(tree.SetItemText(a, name.c_str()));
  EXPECT_STREQ(tree.GetItemText(a), name.c_str());

  EXPECT_EQ(tree.GetItemState(modems, TVIS_EXPANDED), 0u);
  tree.Expand(modems, TVE_EXPAND);
  EXPECT_EQ(tree.GetItemState(modems, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  ASSERT_TRUE(tree.SelectItem(b));
  EXPECT_EQ(tree.GetSelectedItem(), b);

  ASSERT_TRUE(tree.DeleteItem(modems));
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetRootItem(), logs);
  ASSERT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

// An owner-data list asks its parent for every cell. The codes of list
// notifications are negative: the parent's map must still find them, after
// the list's own object has had its reflected turn.
class COwnerDataHost : public CWnd {
 public:
  int asked = 0;
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
    ++asked;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    if (info->item.mask & LVIF_TEXT) {
      std::string text = "row" + std::to_string(info->item.iItem) + "." + std::to_string(info->item.iSubItem);
      lstrcpyn(info->item.pszText, text.c_str(), info->item.cchTextMax);
    }
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerDataHost, CWnd)
  ON_NOTIFY(LVN_GETDISPINFO, ID_LIST, OnGetDispInfo)
END_MESSAGE_MAP()

// A list whose reflected handler either answers itself or lets the parent do it.
class CAnsweringList : public CListCtrl {
 public:
  BOOL answer = FALSE;
  int reflected = 0;
  BOOL OnReflectedDispInfo(NMHDR* pNMHDR, LRESULT*) {
    ++reflected;
    if (!answer) return FALSE;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    if (info->item.mask & LVIF_TEXT) lstrcpyn(info->item.pszText, "self", info->item.cchTextMax);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAnsweringList, CListCtrl)
  ON_NOTIFY_REFLECT_EX(LVN_GETDISPINFO, OnReflectedDispInfo)
END_MESSAGE_MAP()

TEST(OwnerDataList, CellsComeFromTheReflectedHandlerOrTheParentMap) {
  NvRegisterControlClasses();
  struct Row {
    const char* name;
    bool subclassed;  // the list's own class with a reflected handler
    BOOL answer;      // whether that handler answers
    const char* cell; // what row 3, column 1 shows
    int parentAsks, reflectedAsks;
  };
  const Row rows[] = {
      {"plain list, parent answers", false, FALSE, "row3.1", 1, 0},
      {"reflected handler declines, parent answers", true, FALSE, "row3.1", 1, 1},
      {"reflected handler answers, parent not asked", true, TRUE, "self", 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    COwnerDataHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    CListCtrl plain;
    CAnsweringList answering;
    answering.answer = r.answer;
    CListCtrl& list = r.subclassed ? answering : plain;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 300, 200), &host, ID_LIST));
    list.InsertColumn(0, "name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "value", LVCFMT_LEFT, 100);
    list.SetItemCountEx(1000);
    EXPECT_EQ(list.GetItemCount(), 1000);

    host.asked = 0;
    EXPECT_STREQ(list.GetItemText(3, 1), r.cell);
    EXPECT_EQ(host.asked, r.parentAsks);
    EXPECT_EQ(answering.reflected, r.reflectedAsks);
    host.DestroyWindow();
    CWnd::DeleteTempMap();
  }
}

}  // namespace

namespace {

// A list view is its own list control: the control's methods reach the view's
// window, and the view goes with its window as any view does.
TEST(ListView, ItsListControlIsTheViewsWindow) {
  NvRegisterControlClasses();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  auto* view = new CListView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host,
                           AFX_IDW_PANE_FIRST, nullptr));
  CListCtrl& list = view->GetListCtrl();
  EXPECT_EQ(list.GetSafeHwnd(), view->GetSafeHwnd());
  EXPECT_EQ(list.InsertColumn(0, "name", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(list.InsertItem(0, "first"), 0);
  EXPECT_EQ(view->GetListCtrl().GetItemCount(), 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(view->GetSafeHwnd()), view);
  view->DestroyWindow();  // deletes the view
  host.DestroyWindow();
  CWnd::DeleteTempMap();
}

}  // namespace

namespace {

// A control of id 0 (as a list view's header is) draws its owner-drawn
// items through its parent like any other control: the parent reflects
// WM_DRAWITEM to it; only menus stay with the parent.
class CDrawnButton : public CButton {
 public:
  int drawn = 0;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_DRAWITEM) {
      ++drawn;
      if (pResult) *pResult = TRUE;
      return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
  }
};

TEST(OwnerDraw, AControlOfIdZeroGetsItsDrawItem) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CDrawnButton button;
  ASSERT_TRUE(button.Create("drawn", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 100, 40), &host, 0));
  button.Invalidate();
  button.UpdateWindow();
  EXPECT_GE(button.drawn, 1);
  host.DestroyWindow();
  CWnd::DeleteTempMap();
}

}  // namespace

namespace {

// An owner-drawn combo box gets its items' measuring and drawing back from
// its parent, as an owner-drawn list box does.
class CDrawnCombo : public CComboBox {
 public:
  std::vector<UINT> drawnItems;
  int measured = 0;
  void DrawItem(LPDRAWITEMSTRUCT item) override { drawnItems.push_back(item->itemID); }
  void MeasureItem(LPMEASUREITEMSTRUCT item) override {
    ++measured;
    item->itemHeight = 18;
  }
};

TEST(OwnerDraw, AComboBoxDrawsAndMeasuresItsOwnItems) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CDrawnCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(10, 10, 150, 150), &host, 7));
  combo.AddString("one");
  combo.SetCurSel(0);
  combo.Invalidate();
  combo.UpdateWindow();
  EXPECT_GE(combo.measured, 1);
  ASSERT_FALSE(combo.drawnItems.empty()) << "the selection field is drawn by the combo box's own object";
  EXPECT_EQ(combo.drawnItems.back(), 0u);
  host.DestroyWindow();
  CWnd::DeleteTempMap();
}

}  // namespace
