// List boxes: items and their errors, sorting and finding, the selection
// models, owner drawing with item data, mouse and keyboard, scrolling and
// the check list.
#include "controls_test_support.h"

// Drives list box windows on a headless display and compares their answers, their notifications
// and their drawing with fixed expectations. Program changes go through SendMessage and are read
// back at once, while raw mouse input is followed by RunUntilIdle before its result is read. The
// shared Log() holds what the parent received and, through its measure callback, supplies item
// heights, so a test sets the callback before creating the list and clears the log just before the
// step it judges. Steps within a test build on one another: indices and selections expected late
// follow from the insertions, deletions and clicks before them.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

class ListBoxTest : public ControlsTest {
 protected:
  // The list covers x from 10 to 160 of the parent. Tests that need a second list beside it create
  // that one directly at x 200, so that clicks on one cannot land on the other.
  HWND List(DWORD style = LBS_NOTIFY, int cy = 100, int id = 31) {
    return Make(WC_LISTBOX, style | WS_BORDER, 10, 10, 150, cy, id, "", 0);
  }
  // Items go in through LB_ADDSTRING, so a list with LBS_SORT places each by its text, and
  // argument order equals index order only in an unsorted list.
  static void Add(HWND lb, std::initializer_list<const char*> items) {
    for (const char* s : items) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // LB_GETTEXT is given no buffer size, so texts read here must stay within 255 characters and the
  // terminator.
  static std::string Item(HWND lb, int i) {
    char buf[256] = {};
    SendMessage(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static std::vector<std::string> Items(HWND lb) {
    std::vector<std::string> out;
    for (int i = 0; i < SendMessage(lb, LB_GETCOUNT, 0, 0); ++i) out.push_back(Item(lb, i));
    return out;
  }
  // Gives a point for nv::test::Click on item i, 20 pixels right of the middle. The item must
  // exist, because the answer to LB_GETITEMRECT is not checked, and it must be scrolled into view
  // for the click to reach it.
  static POINT ItemCentre(HWND lb, int i) {
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return At(lb, (r.left + r.right) / 2 + 20, (r.top + r.bottom) / 2);
  }
};

TEST_F(ListBoxTest, ItemsAndTheirErrors) {
  HWND lb = List();
  EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
  EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("three")), 1);
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("two")), 1);
  // Index -1 appends whatever the count is: three items are there, so the new one gets index 3.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("four")), 3);
  // An index beyond the count is refused and not clamped to the end. The item list compared next
  // shows that "x" left no trace.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 2, 0), 5);
  EXPECT_EQ(SendMessage(lb, LB_SETITEMDATA, 2, 0x1234), LB_OKAY);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 0x1234);
  // The list holds four items, so 4 is the first index that does not exist. The table tries that
  // boundary, indices further out, and -1, which LB_INSERTSTRING accepts but LB_GETTEXTLEN must
  // not.
  struct Bad {
    UINT msg;
    WPARAM wp;
  } bad[] = {{LB_GETTEXTLEN, 4}, {LB_GETITEMDATA, 9}, {LB_SETITEMDATA, 4}, {LB_DELETESTRING, 4},
             {LB_GETSEL, 7},     {LB_SETCURSEL, 4},   {LB_SETCARETINDEX, 5}, {LB_GETTEXTLEN, static_cast<WPARAM>(-1)}};
  for (const Bad& b : bad) EXPECT_EQ(SendMessage(lb, b.msg, b.wp, 0), LB_ERR) << std::hex << b.msg;
  // Deleting item 0 moves "three" from index 2 to index 1, which is where its data is looked for
  // below.
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 0, 0), 3);  // the count left
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"two", "three", "four"}));
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 0x1234);  // data moved with its item
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
  // An emptied list has no selection, and LB_GETCURSEL says so with LB_ERR, not with 0, which
  // would name the first item.
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SortingAndFinding) {
  HWND lb = List(LBS_NOTIFY | LBS_SORT);
  Add(lb, {"delta", "Alpha", "charlie", "bravo", "alpha2"});
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"Alpha", "alpha2", "bravo", "charlie", "delta"}));
  // Inserting by index does not sort.
  SendMessage(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zulu"));
  // From here on the indices are zulu 0, Alpha 1, alpha2 2, bravo 3, charlie 4, delta 5; the
  // search table relies on them.
  EXPECT_EQ(Item(lb, 0), "zulu");
  // A search begins with the item after start and visits start itself last. From 2, "alpha" is
  // tried against items 3, 4, 5 and 0 before item 1 matches; from -1 the first item tried is item
  // 0.
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT found;
  } cases[] = {
      {LB_FINDSTRING, -1, "ALPHA", 1},       // prefix, any case
      {LB_FINDSTRING, 1, "alpha", 2},        // starts after the given item
      {LB_FINDSTRING, 2, "alpha", 1},        // and wraps around
      {LB_FINDSTRINGEXACT, -1, "alpha", 1},  // whole text, any case
      {LB_FINDSTRINGEXACT, -1, "alph", LB_ERR},
      {LB_FINDSTRING, -1, "x", LB_ERR},
      {LB_FINDSTRING, 99, "zu", 0},          // an out-of-range start searches everything
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(lb, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
        << c.text << " from " << c.start;
  // LB_SELECTSTRING finds by prefix as LB_FINDSTRING does and also moves the selection, here to
  // "charlie".
  EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ch")), 4);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 4);
}

TEST_F(ListBoxTest, SingleSelectionFollowsItemsAsTheyMove) {
  HWND lb = List();
  Add(lb, {"a", "b", "c", "d"});
  // "c" is selected at index 2. The selection belongs to the item and not to the number: an
  // insertion in front makes it 3, a deletion in front makes it 2 again, and deleting "c" itself
  // leaves nothing selected, without passing the selection to a neighbour.
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessage(lb, LB_GETSEL, 1, 0), 0);
  EXPECT_EQ(SendMessage(lb, LB_SETSEL, TRUE, 1), LB_ERR);  // multiple-selection messages refuse
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), LB_ERR);
  SendMessage(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
  SendMessage(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
  SendMessage(lb, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);  // clears, answers LB_ERR
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Log().Codes(lb).empty());  // programs' changes are not notified
}

TEST_F(ListBoxTest, MultipleAndExtendedSelection) {
  // LB_SETSEL takes the new state in wParam and the index in lParam, the reverse of what the
  // index-first messages here might suggest.
  HWND multi = List(LBS_NOTIFY | LBS_MULTIPLESEL);
  Add(multi, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(SendMessage(multi, LB_SETSEL, TRUE, 1), 0);
  EXPECT_EQ(SendMessage(multi, LB_SETSEL, TRUE, 3), 0);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 2);
  int sel[8] = {};
  // The 8 is the room in the array, counted in ints. The answer is how many indices were written,
  // in ascending order.
  EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(sel)), 2);
  EXPECT_EQ(sel[0], 1);
  EXPECT_EQ(sel[1], 3);
  // The single-selection message is refused here, just as LB_SETSEL is refused by a
  // single-selection list.
  EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  // An index of -1 applies the state to the whole list, so this clears both selected items.
  SendMessage(multi, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
  // The range includes both ends: 1 to 3 selects three items. The reversed range 2 to 1 below
  // takes two of them away again and leaves only item 3, the one that is clicked next.
  SendMessage(multi, LB_SELITEMRANGEEX, 1, 3);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 3);
  SendMessage(multi, LB_SELITEMRANGEEX, 2, 1);  // reversed: deselects
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 1);
  // Clicks toggle in a multiple-selection list.
  Log().Clear();
  POINT p = ItemCentre(multi, 3);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(multi, LB_GETSEL, 3, 0), 0);
  // The first click into the list also gives it the focus, so LBN_SETFOCUS comes before
  // LBN_SELCHANGE.
  EXPECT_EQ(Log().Codes(multi), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));

  // In the extended list the plain click on item 1 sets the anchor. Shift+click on 3 then selects
  // 1 to 3 and moves the caret to 3, while the anchor stays at 1 so that a further Shift+click
  // would start from the same item.
  HWND ext = Make(WC_LISTBOX, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER, 200, 10, 150, 120, 32);
  Add(ext, {"a", "b", "c", "d", "e"});
  p = ItemCentre(ext, 1);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  p = ItemCentre(ext, 3);
  nv::test::KeyDown(VK_SHIFT);
  nv::test::Click(p.x, p.y);
  nv::test::KeyUp(VK_SHIFT);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(ext, LB_GETANCHORINDEX, 0, 0), 1);
  EXPECT_EQ(SendMessage(ext, LB_GETCARETINDEX, 0, 0), 3);
  // Ctrl+click toggles one item and keeps the others: from 1, 2 and 3 it removes 2, which leaves
  // two.
  p = ItemCentre(ext, 2);
  nv::test::KeyDown(VK_CONTROL);
  nv::test::Click(p.x, p.y);
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(ext, LB_GETSEL, 2, 0), 0);
  // A plain click selects that item alone.
  p = ItemCentre(ext, 4);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(ext, LB_GETSEL, 4, 0), 1);
}

TEST_F(ListBoxTest, MouseAndKeyboardNotifyTheParent) {
  HWND lb = List();
  Add(lb, {"apple", "banana", "blueberry", "cherry"});
  POINT p = ItemCentre(lb, 1);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Log().Codes(lb), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  ClickAt(parent_, 590, 490);  // so that the next click does not pair with the last
  Log().Clear();
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  // Only the last code is pinned down, because the clicks that make up the double click may bring
  // other notifications first.
  auto codes = Log().Codes(lb);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), LBN_DBLCLK);
  Log().Clear();
  // The double click left item 1 selected, so Down leads to 2 and End to 3, the last of four.
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Log().Codes(lb), std::vector<int>{LBN_SELCHANGE});
  Key(VK_END);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
  // The search starts after "cherry" at 3 and wraps around, so it meets "banana" at 1 before
  // "blueberry" at 2.
  Type("b");  // the next item that starts with the letter
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  // These flags tell a dialog to leave arrow keys and characters to the list. Without them the
  // dialog's own keyboard handling would take them, and neither stepping nor typing a letter would
  // work there.
  EXPECT_EQ(SendMessage(lb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  // Without LBS_NOTIFY the parent hears only the focus changes.
  HWND quiet = Make(WC_LISTBOX, WS_BORDER, 200, 10, 150, 100, 33);
  Add(quiet, {"x", "y"});
  Log().Clear();
  p = ItemCentre(quiet, 1);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(quiet), std::vector<int>{LBN_SETFOCUS});
  // The selection did change, so the missing LBN_SELCHANGE above comes from the style and not from
  // a lost click.
  EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, OwnerDrawFixedMeasuresOnceAndDrawsWithItemData) {
  // The callback must be in place before List is called, since a fixed-height list asks for its
  // one item height while it is being created.
  Log().measure = [](const MEASUREITEMSTRUCT&) { return 24u; };
  HWND lb = List(LBS_NOTIFY | LBS_OWNERDRAWFIXED, 100, 40);
  auto measures = Log().Of(WM_MEASUREITEM);
  ASSERT_EQ(measures.size(), 1u);
  EXPECT_EQ(measures[0].measure.CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(measures[0].measure.CtlID, 40u);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 24);
  // Without LBS_HASSTRINGS the "string" is the item data.
  SendMessage(lb, LB_ADDSTRING, 0, 0xA0);
  SendMessage(lb, LB_ADDSTRING, 0, 0xB0);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 0xB0);
  // With no strings stored, a search compares lParam with the item data itself and does not treat
  // it as a pointer to text.
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 0xB0), 1);
  // LB_GETTEXT writes the data value into the buffer and answers its size in bytes, so the buffer
  // must have room for a ULONG_PTR.
  ULONG_PTR data = 0;
  EXPECT_EQ(SendMessage(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
  EXPECT_EQ(data, 0xB0u);
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  Log().Clear();
  InvalidateRect(lb, nullptr, TRUE);
  nv::test::RunUntilIdle();
  // One draw request comes per item, in index order. With a height of 24, item 1 spans 1 * 24 = 24
  // to 48.
  auto draws = Log().Of(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1].draw.itemID, 1u);
  EXPECT_EQ(draws[1].draw.itemData, 0xB0u);
  EXPECT_TRUE(draws[1].draw.itemState & ODS_SELECTED);
  EXPECT_FALSE(draws[0].draw.itemState & ODS_SELECTED);
  EXPECT_EQ(draws[1].draw.rcItem.top, 24);
  EXPECT_EQ(draws[1].draw.rcItem.bottom, 48);
  // Deleting items reports each one with its data.
  Log().Clear();
  SendMessage(lb, LB_DELETESTRING, 0, 0);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  // Item 0 is reported by LB_DELETESTRING and the one left over by LB_RESETCONTENT, so an owner
  // that frees its data on WM_DELETEITEM sees both items once.
  auto dels = Log().Of(WM_DELETEITEM);
  ASSERT_EQ(dels.size(), 2u);
  EXPECT_EQ(dels[0].del.itemData, 0xA0u);
  EXPECT_EQ(dels[1].del.itemData, 0xB0u);
  EXPECT_EQ(dels[1].del.hwndItem, lb);
}

TEST_F(ListBoxTest, OwnerDrawVariableAndSortedByTheOwner) {
  // Each height depends on the item's own data: 10, 20 and 30 become heights 20, 30 and 40.
  Log().measure = [](const MEASUREITEMSTRUCT& m) { return static_cast<UINT>(10 + m.itemData); };
  HWND lb = List(LBS_OWNERDRAWVARIABLE | LBS_SORT, 200, 41);
  SendMessage(lb, LB_ADDSTRING, 0, 30);
  SendMessage(lb, LB_ADDSTRING, 0, 10);
  SendMessage(lb, LB_ADDSTRING, 0, 20);
  // There are no strings to sort by, so the parent decides the order. The first item needs no
  // comparison, and each of the next two needs at least one.
  EXPECT_GE(Log().Count(WM_COMPAREITEM), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 30);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 20);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 2, 0), 40);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // The items above are 20 and 30 high, so item 2 starts at 50 and ends at 90.
  EXPECT_EQ(r.top, 20 + 30);
  EXPECT_EQ(r.bottom, 20 + 30 + 40);
  auto measures = Log().Of(WM_MEASUREITEM);
  ASSERT_EQ(measures.size(), 3u);
  // Measuring follows the order of adding and not the sorted order, so 30 comes first.
  EXPECT_EQ(measures[0].measure.itemData, 30u);
  // The low word is the item and the high word says whether the point is off the items. y 55 lies
  // within 50 to 90, so item 2 is hit, while 150 is still inside the 200-pixel list but below the
  // last item's end at 90.
  EXPECT_EQ(HIWORD(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 55))), 0);
  EXPECT_EQ(LOWORD(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 55))), 2);
  EXPECT_EQ(HIWORD(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 150))), 1);  // below the items
}

TEST_F(ListBoxTest, VerticalScrollBarComesAndGoesWithTheItems) {
  HWND lb = List(LBS_NOTIFY | WS_VSCROLL, 100);
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);  // nothing to scroll yet
  for (int i = 0; i < 30; ++i) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  EXPECT_TRUE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  // The bar counts in items: its range ends at the last index, 29, and its page is the number of
  // rows that fit.
  EXPECT_EQ(si.nMax, 29);
  int page = static_cast<int>(si.nPage);
  EXPECT_GT(page, 0);
  EXPECT_EQ(SendMessage(lb, LB_SETTOPINDEX, 10, 0), 0);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 10);
  EXPECT_EQ(GetScrollPos(lb, SB_VERT), 10);
  SendMessage(lb, LB_SETCURSEL, 2, 0);  // selecting scrolls the item into view
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 2);
  SendMessage(lb, WM_VSCROLL, SB_BOTTOM, 0);
  // At the bottom the last page is full, so the top index is 30 - page and not 29.
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 30 - page);
  // A click on the bar's down arrow scrolls by one line.
  RECT w;
  GetWindowRect(lb, &w);
  // Back to the top first, so that a single line down must give exactly 1.
  SendMessage(lb, WM_VSCROLL, SB_TOP, 0);
  // The point is in screen coordinates: one pixel in for the border, then half an arrow, which is
  // the middle of the down arrow in the lower right corner.
  nv::test::Click(w.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, w.bottom - 1 - GetSystemMetrics(SM_CYVSCROLL) / 2);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 1);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);
  // LBS_DISABLENOSCROLL keeps the bar, greyed.
  HWND keep = Make(WC_LISTBOX, LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER, 200, 10, 150, 100, 34);
  EXPECT_TRUE(GetWindowLong(keep, GWL_STYLE) & WS_VSCROLL);
}

// The bar that appears as the list fills is drawn, also when the list was
// filled with its drawing held back (WM_SETREDRAW FALSE, then TRUE and the
// client area invalidated, as a page that refills a list does).
TEST_F(ListBoxTest, TheScrollBarThatComesWithTheItemsIsDrawn) {
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  // If the button face and the window background had the same colour, a bar that was never drawn
  // could not be told from one that was.
  ASSERT_NE(face, GetSysColor(COLOR_WINDOW));
  for (bool held : {false, true}) {
    HWND lb = List(LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 100);
    nv::test::RunUntilIdle();  // drawn empty: white where the bar will be
    if (held) SendMessage(lb, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 30; ++i) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    if (held) {
      SendMessage(lb, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(lb, nullptr, TRUE);
    }
    nv::test::RunUntilIdle();
    ASSERT_TRUE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) << held;
    // The bar's strip in window coordinates: right of the client area.
    RECT c, w;
    GetClientRect(lb, &c);
    MapWindowPoints(lb, nullptr, reinterpret_cast<POINT*>(&c), 2);
    GetWindowRect(lb, &w);
    // The client rectangle was mapped to the screen; taking off the window's origin makes it
    // relative to the window, so c.right is the first column after the client area, where the bar
    // begins.
    OffsetRect(&c, -w.left, -w.top);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    // Counting pixels instead of comparing an image leaves the arrow's exact shape open. More than
    // a quarter of the cell must be face colour, so a 16 by 16 arrow needs over 64 such pixels,
    // and at least one must be glyph colour.
    int faces = 0, glyph = 0;
    for (int y = c.top; y < c.top + GetSystemMetrics(SM_CYVSCROLL); ++y)
      for (int x = c.right; x < c.right + cx; ++x) {
        const COLORREF seen = nv::test::WindowPixel(lb, x, y, false);
        faces += seen == face;
        glyph += seen == GetSysColor(COLOR_BTNTEXT);
      }
    // The up arrow: a button face with its glyph.
    EXPECT_GT(faces, cx * GetSystemMetrics(SM_CYVSCROLL) / 4) << (held ? "filled held back" : "filled");
    EXPECT_GT(glyph, 0) << (held ? "filled held back" : "filled");
    // The next round creates its list in the same place and must begin with one that is empty and
    // has no bar.
    DestroyWindow(lb);
    nv::test::RunUntilIdle();
  }
}

TEST_F(ListBoxTest, HorizontalExtentScrollsSideways) {
  HWND lb = List(LBS_NOTIFY | WS_HSCROLL, 100);
  SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("wide"));
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_HSCROLL);
  // The bar depends on the extent the program sets: adding the text alone brought none, and 600 is
  // wider than the list.
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 600, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT, 0, 0), 600);
  EXPECT_TRUE(GetWindowLong(lb, GWL_STYLE) & WS_HSCROLL);
  SendMessage(lb, WM_HSCROLL, SB_RIGHT, 0);
  RECT c;
  GetClientRect(lb, &c);
  // The furthest position is the extent less the visible width, so a client area 148 wide would
  // stop at 452.
  EXPECT_EQ(GetScrollPos(lb, SB_HORZ), 600 - c.right);
}

TEST_F(ListBoxTest, CheckListTogglesByBoxAndSpace) {
  HWND lb = List(LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  // The check style turns this owner-drawn list with strings into a check list. A button style
  // that is no check box is refused, and the accepted one stays in force for the rest of the test.
  EXPECT_TRUE(SendMessage(lb, LB_NV_SETCHECKSTYLE, BS_AUTOCHECKBOX, 0));
  EXPECT_FALSE(SendMessage(lb, LB_NV_SETCHECKSTYLE, BS_GROUPBOX, 0));
  Add(lb, {"one", "two", "three"});
  EXPECT_EQ(SendMessage(lb, LB_NV_SETCHECK, 1, BST_CHECKED), 0);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 1, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 5, 0), LB_ERR);
  // Item data stays the caller's.
  SendMessage(lb, LB_SETITEMDATA, 0, 77);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 77);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  int y = (r.top + r.bottom) / 2;
  // The low word names the item and the high word is 1 only over the check box. x 4 lies in the
  // box and x 60 in the text, the same two positions that are clicked below.
  LRESULT hit = SendMessage(lb, LB_NV_CHECKFROMPOINT, 0, MAKELPARAM(4, y));
  EXPECT_EQ(LOWORD(hit), 0);
  EXPECT_EQ(HIWORD(hit), 1);
  EXPECT_EQ(HIWORD(SendMessage(lb, LB_NV_CHECKFROMPOINT, 0, MAKELPARAM(60, y))), 0);
  Log().Clear();
  ClickAt(lb, 4, y);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 0);
  auto codes = Log().Codes(lb);
  // The click selects the item as well, so the check notification is searched for among the others
  // and no order is required.
  EXPECT_NE(std::find(codes.begin(), codes.end(), CLBN_CHKCHANGE), codes.end());
  // A click on the text selects without toggling.
  SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  ClickAt(lb, 60, (r.top + r.bottom) / 2);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 2, 0), BST_UNCHECKED);
  // Space acts on the item selected by the click on its text, item 2.
  Key(VK_SPACE);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 2, 0), BST_CHECKED);
  // A disabled check keeps its state against the user.
  SendMessage(lb, LB_NV_ENABLECHECK, 2, FALSE);
  EXPECT_EQ(SendMessage(lb, LB_NV_ISCHECKENABLED, 2, 0), 0);
  Log().Clear();
  Key(VK_SPACE);
  EXPECT_EQ(SendMessage(lb, LB_NV_GETCHECK, 2, 0), BST_CHECKED);
  EXPECT_TRUE(Log().Codes(lb).empty());
  // The owner draws the text beside the box.
  Log().Clear();
  InvalidateRect(lb, nullptr, TRUE);
  nv::test::RunUntilIdle();
  auto draws = Log().Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  // The rectangle handed to the owner already leaves out the box at the left, so its drawing
  // cannot cover the check.
  EXPECT_GE(draws[0].draw.rcItem.left, 13);
}

}  // namespace
