// Combo boxes (drop-down list, editable, owner-drawn, hidden) and scroll bars
// (the control and the bars of ordinary windows).
#include "controls_test_support.h"

#include <functional>

// Exercises combo boxes and scroll bars through messages, simulated mouse and keyboard, and checks
// the stored state, the window geometry and the notifications the parent logged. ComboTest adds
// helpers that create a combo box, fill it and find its drop-down list, which is a separate window
// with its own coordinates. ScrollTest covers both kinds of bar, which share the scroll functions
// but differ in whom they name as sender. Notifications are compared as ordered lists, so
// Log().Clear() stands before the steps whose codes are to be judged alone.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

class ComboTest : public ControlsTest {
 protected:
  // The height cy covers the field together with the dropped list, not the closed window.
  // WS_VSCROLL goes to the list.
  HWND Combo(DWORD style = CBS_DROPDOWNLIST, int id = 51, int cy = 120) {
    return Make(WC_COMBOBOX, style | WS_VSCROLL, 20, 20, 150, cy, id);
  }
  // Strings are appended, and no combo box here uses CBS_SORT, so an item's index is its place in
  // the argument list.
  static void Add(HWND cb, std::initializer_list<const char*> items) {
    for (const char* s : items) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // Finds the drop-down list of a combo box. The size field must be filled in before the call,
  // because GetComboBoxInfo checks it. The handle stays the same whether the list is open or
  // closed.
  static HWND ListOf(HWND cb) {
    COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
    EXPECT_TRUE(GetComboBoxInfo(cb, &info));
    return info.hwndList;
  }
  // Gives the point 20 pixels into item i, at half its height, ready for the mouse functions. The
  // item rectangle is relative to the list, so call this after the list has dropped and taken its
  // place on the screen. The item must exist, since the rectangle is filled in by the message
  // alone.
  static POINT ListItem(HWND cb, int i) {
    HWND list = ListOf(cb);
    RECT r;
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return At(list, 20, (r.top + r.bottom) / 2);
  }
};

TEST_F(ComboTest, ItemsSelectionAndText) {
  HWND cb = Combo();
  Add(cb, {"COM1", "COM3", "COM7"});
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(cb, CB_SETITEMDATA, 1, 3), CB_OKAY);
  EXPECT_EQ(SendMessage(cb, CB_GETITEMDATA, 1, 0), 3);
  // Indexes past the end are refused with CB_ERR and do not fall back to a nearby item.
  EXPECT_EQ(SendMessage(cb, CB_GETITEMDATA, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(Text(cb), "COM7");
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 5, 0), CB_ERR);
  // Starting at -1 searches from the first item. Both searches ignore case: the exact one finds
  // "COM3" at 1, while the prefix "COM" fits all three items and answers the first.
  // CB_SELECTSTRING searches by prefix too, but also selects what it finds.
  EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("com3")), 1);
  EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("COM")), 0);
  EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("com3")), 1);
  EXPECT_EQ(Text(cb), "COM3");
  char buf[16] = {};
  // The answer is the length without the terminating zero, 4 for "COM1", so a caller's buffer
  // needs one more byte.
  EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "COM1");
  EXPECT_EQ(SendMessage(cb, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  // The text of a drop-down list picks an item, or fails.
  EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("COM1")), TRUE);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("COM9")), CB_ERR);
  // Deleting answers how many items remain, 3 - 1 = 2. Item 0 was the one picked by its text
  // above, so the selection goes with it and does not slide to the next item.
  EXPECT_EQ(SendMessage(cb, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(cb), "");
  EXPECT_EQ(SendMessage(cb, CB_LIMITTEXT, 5, 0), CB_ERR);  // no edit to limit
  EXPECT_TRUE(Log().Codes(cb).empty());  // nothing above came from the user
  // The window is as tall as its field; the height it was made with is the list's.
  RECT w;
  GetWindowRect(cb, &w);
  EXPECT_LT(w.bottom - w.top, 40);
  RECT drop;
  SendMessage(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
  // The dropped rectangle includes the field, so the part below the window is what remains of the
  // 120. With a field 24 pixels high, for instance, 96 would be left for the list.
  EXPECT_EQ(drop.bottom - w.bottom, 120 - (w.bottom - w.top));
}

// What the dialog around a combo box reads of it while it is destroyed.
struct ReadAtDestroy {
  // Stands in for the parent's window procedure. WM_DESTROY reaches a parent before its children
  // are destroyed, so the combo box must still answer with its items and selection. Everything is
  // then passed on to the previous procedure.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
      count = SendMessage(combo, CB_GETCOUNT, 0, 0);
      selection = SendMessage(combo, CB_GETCURSEL, 0, 0);
    }
    return CallWindowProc(previous, hwnd, msg, wp, lp);
  }
  // A window procedure takes no extra argument, so the test and Proc share these statics. The test
  // fills in combo and previous before it destroys the parent.
  static inline HWND combo = nullptr;
  static inline WNDPROC previous = nullptr;
  // The starting -1 differs from the expected 3 and 2, so the test fails if WM_DESTROY never
  // arrives.
  static inline LRESULT count = -1, selection = -1;
};

TEST_F(ComboTest, TheParentReadsTheSelectionWhileItIsDestroyed) {
  HWND cb = Combo();
  Add(cb, {"None", "Unfold", "Slide"});
  SendMessage(cb, CB_SETCURSEL, 2, 0);
  ReadAtDestroy::combo = cb;
  ReadAtDestroy::previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReadAtDestroy::Proc)));
  // The handle has to be fetched now, because a destroyed combo box can no longer be asked for it.
  HWND list = ListOf(cb);
  DestroyWindow(parent_);
  EXPECT_EQ(ReadAtDestroy::count, 3);
  EXPECT_EQ(ReadAtDestroy::selection, 2);
  EXPECT_FALSE(IsWindow(list)) << "the list goes with its combo box";
}

TEST_F(ComboTest, ChoosingFromTheListByMouse) {
  HWND cb = Combo();
  Add(cb, {"one", "two", "three"});
  SendMessage(cb, CB_SETCURSEL, 0, 0);
  // A drop-down list has no edit, so a click anywhere in its field opens the list.
  ClickAt(cb, 10, 5);
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = ListOf(cb);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT cr, lr;
  GetWindowRect(cb, &cr);
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, cr.bottom);
  EXPECT_EQ(lr.left, cr.left);
  // The click first brings the focus and then opens the list, and the parent hears of them in that
  // order.
  EXPECT_EQ(Log().Codes(cb), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  Log().Clear();
  POINT p = ListItem(cb, 2);
  // Moving first lets the open list follow the pointer to the item, as it would under a real hand,
  // before the button goes down.
  nv::test::MouseMove(p.x, p.y);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
  // The choice is announced first, then the closing, and the changed selection last. A parent that
  // acts on CBN_SELCHANGE therefore finds the list already closed.
  EXPECT_EQ(Log().Codes(cb), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(Text(cb), "three");
}

TEST_F(ComboTest, EscapeAndOutsideClicksCancel) {
  HWND cb = Combo();
  Add(cb, {"one", "two", "three"});
  SendMessage(cb, CB_SETCURSEL, 0, 0);
  SetFocus(cb);
  Key(VK_F4);
  ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  // The highlight moves from item 0 to item 1 in the open list. Without this step the check after
  // Escape could not tell a restored selection from one that had never moved.
  Key(VK_DOWN);  // moves within the open list
  Log().Clear();
  Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 0);
  auto codes = Log().Codes(cb);
  // Two codes are required and their order is fixed, but more may follow them. The assertion also
  // keeps the indexing below within bounds.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], CBN_SELENDCANCEL);
  EXPECT_EQ(codes[1], CBN_CLOSEUP);
  // Drop, then click far away: cancelled.
  ClickAt(cb, 10, 5);
  ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  Log().Clear();
  // The combo box with its open list ends at about x 170 and y 140 in the parent, so this point is
  // outside both.
  ClickAt(parent_, 500, 400);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Log().Codes(cb).front(), CBN_SELENDCANCEL);
  // Keys on the closed list move the selection and say so.
  Log().Clear();
  SetFocus(cb);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
  // The exact list also shows that the outside click left the focus on the combo box: had it gone,
  // SetFocus would have added a CBN_SETFOCUS.
  EXPECT_EQ(Log().Codes(cb), std::vector<int>{CBN_SELCHANGE});
}

TEST_F(ComboTest, HiddenComboDropsItsListUnderItsRectangle) {
  HWND cb = Combo();
  Add(cb, {"alpha", "beta"});
  ShowWindow(cb, SW_HIDE);
  nv::test::RunUntilIdle();
  SetFocus(cb);
  // A hidden combo box cannot be clicked, so the program opens it by message. The window keeps its
  // rectangle while hidden, and the list is placed by that.
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  nv::test::RunUntilIdle();
  HWND list = ListOf(cb);
  ASSERT_TRUE(IsWindowVisible(list));
  EXPECT_FALSE(IsWindowVisible(cb));
  RECT cr, lr;
  GetWindowRect(cb, &cr);
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, cr.bottom);
  Log().Clear();
  POINT p = ListItem(cb, 1);
  nv::test::MouseMove(p.x, p.y);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
  // The codes and their order match those of a visible combo box, so a parent needs no special
  // case for a hidden one.
  EXPECT_EQ(Log().Codes(cb), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboTest, EditableComboFollowsTyping) {
  HWND cb = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  Add(cb, {"9600", "19200", "115200"});
  COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
  GetComboBoxInfo(cb, &info);
  ASSERT_NE(info.hwndItem, cb);  // the edit
  SetFocus(cb);
  nv::test::RunUntilIdle();
  // The combo box does not keep the focus but hands it to its edit. The parent still hears a
  // single CBN_SETFOCUS, from the combo box itself.
  EXPECT_EQ(GetFocus(), info.hwndItem);
  EXPECT_EQ(Log().Codes(cb), std::vector<int>{CBN_SETFOCUS});
  Log().Clear();
  Type("19");
  EXPECT_EQ(Text(cb), "19");
  // Each typed character gives a pair, CBN_EDITUPDATE before the edit shows the change and
  // CBN_EDITCHANGE after it. Two characters make four codes.
  EXPECT_EQ(Log().Codes(cb), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);  // the first item that begins so
  // The text is now "19x", which begins no item, so the selection that "19" had found is dropped.
  Type("x");
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  // The program's changes are not edit notifications.
  Log().Clear();
  SendMessage(cb, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(Text(cb), "115200");
  SetWindowText(cb, "1200");
  EXPECT_EQ(Text(cb), "1200");
  EXPECT_TRUE(Log().Codes(cb).empty());
  EXPECT_EQ(SendMessage(cb, CB_LIMITTEXT, 4, 0), TRUE);
  // The range 0 to -1 selects the whole text, so typing replaces "1200". The limit of 4 then lets
  // "1234" in and refuses the 5 and the 6.
  SendMessage(cb, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  Type("123456");
  EXPECT_EQ(Text(cb), "1234");
  // The start is packed in the low word and the end in the high word, and the end is exclusive: 1
  // to 3 covers two characters.
  SendMessage(cb, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  EXPECT_EQ(SendMessage(cb, CB_GETEDITSEL, 0, 0), MAKELONG(1, 3));
  // Down in the edit moves the list's selection.
  SendMessage(cb, CB_SETCURSEL, 0, 0);
  Log().Clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(cb), "19200");
  // Moving the selection rewrites the edit's text, yet the parent hears CBN_SELCHANGE alone. Edit
  // notifications are kept for what the user types.
  EXPECT_EQ(Log().Codes(cb), std::vector<int>{CBN_SELCHANGE});
  // Focus leaving the edit leaves the combo box.
  HWND other = Make(WC_BUTTON, BS_PUSHBUTTON, 300, 20, 60, 24, 99, "x");
  Log().Clear();
  SetFocus(other);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(cb), std::vector<int>{CBN_KILLFOCUS});
}

// The edit of an editable combo box shows its text, enabled or not, also
// when the combo box lies in a group box (a sibling above it that it does
// not clip) and after the combo box alone painted again.
TEST_F(ComboTest, AnEditableCombosTextShowsInAGroupBoxWhateverPaintsAgain) {
  // Runs the same steps without and with the group box. The group box is made first because
  // creation order decides which sibling lies on top.
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group box" : "alone");
    HWND group = grouped ? Make(WC_BUTTON, BS_GROUPBOX, 5, 5, 300, 80, 40, "Transmit") : nullptr;
    HWND cb = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
    GetComboBoxInfo(cb, &info);
    ASSERT_NE(info.hwndItem, cb);
    SetWindowText(cb, "00.00.00.00");
    // Pixels of the edit that stand apart from its background.
    const auto ink = [&] {
      RECT r;
      GetClientRect(info.hwndItem, &r);
      // The background is sampled at the right end of the edit, which the short text does not
      // reach. It is read afresh on every call, since disabling may change the background colour.
      const COLORREF ground = nv::test::WindowPixel(info.hwndItem, r.right - 1, r.bottom / 2);
      int n = 0;
      for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) n += nv::test::WindowPixel(info.hwndItem, x, y) != ground;
      return n;
    };
    // The steps build on each other: the combo box stays disabled from the second step until the
    // last. The table uses std::function because each lambda has a type of its own.
    const struct {
      const char* what;
      std::function<void()> step;
    } steps[] = {
        {"shown", [] {}},
        {"disabled", [&] { EnableWindow(cb, FALSE); }},
        {"the text set while disabled", [&] { SetWindowText(cb, "11.11.11.11"); }},
        {"the combo box painted again", [&] { InvalidateRect(cb, nullptr, TRUE); }},
        {"enabled again", [&] { EnableWindow(cb, TRUE); }},
    };
    for (const auto& st : steps) {
      SCOPED_TRACE(st.what);
      st.step();
      // The steps merely ask for painting. It has to be carried out before the pixels are counted.
      nv::test::RunUntilIdle();
      // The threshold asks for far more than a stray pixel, so a mostly erased text fails as well
      // as a missing one.
      EXPECT_GT(ink(), 20);
    }
    // The next round puts its combo box at the same place, so this one and its group box must be
    // gone first.
    DestroyWindow(cb);
    if (group) DestroyWindow(group);
  }
}

TEST_F(ComboTest, OwnerDrawnComboAsksForTheFieldAndTheItems) {
  // The measuring function must be set before Combo, because the heights are asked for during
  // creation. Item -1 stands for the field, which gets 18 pixels against 16 for a list item.
  Log().measure = [](const MEASUREITEMSTRUCT& m) { return m.itemID == static_cast<UINT>(-1) ? 18u : 16u; };
  HWND cb = Combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 61);
  auto measures = Log().Of(WM_MEASUREITEM);
  // With CBS_OWNERDRAWFIXED one height serves all items, so there are two questions in total, one
  // for the field and one for the items, even while the list is empty.
  ASSERT_EQ(measures.size(), 2u);
  EXPECT_EQ(measures[0].measure.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(measures[0].measure.CtlID, 61u);
  EXPECT_EQ(measures[0].measure.itemID, static_cast<UINT>(-1));
  EXPECT_EQ(SendMessage(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
  EXPECT_EQ(SendMessage(cb, CB_GETITEMHEIGHT, 0, 0), 16);
  Add(cb, {"Color 1", "Color 2"});
  SendMessage(cb, CB_SETITEMDATA, 1, 0xC2);
  SendMessage(cb, CB_SETCURSEL, 1, 0);
  Log().Clear();
  InvalidateRect(cb, nullptr, TRUE);
  nv::test::RunUntilIdle();
  auto draws = Log().Of(WM_DRAWITEM);
  // The list is closed, so the field alone is drawn. It is described as the selected item, with
  // that item's index and data, and ODS_COMBOBOXEDIT lets the owner tell it from the same item in
  // the list.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].draw.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(draws[0].draw.hwndItem, cb);
  EXPECT_EQ(draws[0].draw.itemID, 1u);
  EXPECT_EQ(draws[0].draw.itemData, 0xC2u);
  EXPECT_TRUE(draws[0].draw.itemState & ODS_COMBOBOXEDIT);
  // The open list draws its items through the same owner, as the combo box.
  Log().Clear();
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  nv::test::RunUntilIdle();
  draws = Log().Of(WM_DRAWITEM);
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws.back().draw.CtlID, 61u);
  EXPECT_EQ(draws.back().draw.hwndItem, cb);
  SendMessage(cb, CB_SHOWDROPDOWN, FALSE, 0);
  Log().Clear();
  SendMessage(cb, CB_RESETCONTENT, 0, 0);
  auto dels = Log().Of(WM_DELETEITEM);
  // Emptying the combo box reports each item with its data, in index order, so the owner can free
  // what it attached. The 0xC2 set on item 1 therefore arrives second.
  ASSERT_EQ(dels.size(), 2u);
  EXPECT_EQ(dels[1].del.itemData, 0xC2u);
  EXPECT_EQ(dels[1].del.CtlType, static_cast<UINT>(ODT_COMBOBOX));
}

class ScrollTest : public ControlsTest {};

TEST_F(ScrollTest, ScrollInfoClampsAndAnswersTheOldPosition) {
  HWND sb = Make(WC_SCROLLBAR, SBS_VERT, 10, 10, 17, 200, 71);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &si));
  // A new scroll bar control starts with the empty range 0 to 0.
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);
  // The largest position is max - page + 1 when there is a page: 100 - 10 + 1 = 91, so 95 becomes
  // 91. Without a page it is max itself. A page of 50 on the range 0 to 9 is cut to its 10
  // positions, which leaves 0 as the one possible position.
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int expectPos;
    UINT expectPage;
  } cases[] = {
      {0, 100, 10, 50, 50, 10},  {0, 100, 10, 95, 91, 10},  // the thumb stops at max - page + 1
      {0, 100, 0, 150, 100, 0},  {10, 20, 0, 5, 10, 0},     {0, 9, 50, 3, 0, 10},  // page no larger than the range
      {-50, 50, 1, -70, -50, 1},
  };
  // All rows run on the same control, and the checks after the loop rely on the last one leaving
  // the position at -50. SetScrollInfo answers the new, clamped position, whereas SetScrollPos
  // below answers the one before the call.
  for (const Case& c : cases) {
    SCROLLINFO set{sizeof set, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &set, TRUE), c.expectPos) << c.pos;
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(sb, SB_CTL, &got);
    EXPECT_EQ(got.nPos, c.expectPos);
    EXPECT_EQ(got.nPage, c.expectPage);
  }
  SetScrollRange(sb, SB_CTL, 0, 40, TRUE);
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 30, TRUE), 0);  // -50 clamped into the new range
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 30);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(sb, SB_CTL, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 40);
  EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 30);
}

TEST_F(ScrollTest, ControlMouseSendsScrollCodesToItsParent) {
  HWND sb = Make(WC_SCROLLBAR, SBS_VERT, 10, 10, 17, 200, 71);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Half an arrow up from the bottom of the 200 pixel high bar is the middle of its down arrow.
  ClickAt(sb, 8, 200 - arrow / 2);  // the down arrow
  auto codes = Log().Codes(sb, WM_VSCROLL);
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  Log().Clear();
  // The thumb is still at the top: the parent heard SB_LINEDOWN but did not move it. A scroll bar
  // reports what the user wants and leaves the position to the program.
  ClickAt(sb, 8, 150);  // the shaft below the thumb
  EXPECT_EQ(Log().Codes(sb, WM_VSCROLL), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
  // Dragging the thumb tracks, then lands.
  Log().Clear();
  SCROLLBARINFO info{sizeof info, {}, 0, 0, 0, 0, {}};
  ASSERT_TRUE(GetScrollBarInfo(sb, OBJID_CLIENT, &info));
  // The thumb's edges are measured from the top of the bar, so their mean can go straight into At
  // as a client coordinate.
  int thumbMid = (info.xyThumbTop + info.xyThumbBottom) / 2;
  POINT from = At(sb, 8, thumbMid), to = At(sb, 8, thumbMid + 60);
  nv::test::Drag(from, to, 3);
  nv::test::RunUntilIdle();
  auto heard = Log().Of(WM_VSCROLL);
  // At least one SB_THUMBTRACK must come before the closing pair of SB_THUMBPOSITION and
  // SB_ENDSCROLL. How many tracks there are is left open, so the pair is counted from the end.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0].code, SB_THUMBTRACK);
  EXPECT_EQ(heard[heard.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(heard.back().code, SB_ENDSCROLL);
  int landed = heard[heard.size() - 2].pos;
  // The bounds are loose because the metrics decide the exact value. With 17 pixel arrows and a 16
  // pixel thumb, 60 of 150 free pixels would give about 36 of 91. The upper bound is the clamp 100
  // - 10 + 1.
  EXPECT_GT(landed, 20);
  EXPECT_LE(landed, 91);
  for (auto& h : heard) EXPECT_EQ(h.from, sb);
  SCROLLINFO track{sizeof track, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(sb, SB_CTL, &track);
  EXPECT_EQ(track.nTrackPos, 0);  // the program has not moved it: back at pos
  // Keys work a focused scroll bar.
  Log().Clear();
  SetFocus(sb);
  Key(VK_NEXT);
  EXPECT_EQ(Log().Codes(sb, WM_VSCROLL), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollTest, WindowBarsShowHideAndDisable) {
  HWND w = Make(ParentClass(), WS_BORDER, 10, 10, 200, 150, 81);
  RECT before;
  GetClientRect(w, &before);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  // The window was made without the style: giving it a range larger than the page is what adds the
  // bar, and the client area shrinks by the bar's width.
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(w, &after);
  EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
  // A range that fits the page hides the bar...
  si.nMax = 10;
  // The range 0 to 10 has 11 positions and the page still holds 20, so there is nothing to scroll.
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  // ...unless the bar is to stay, greyed.
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  SCROLLBARINFO info{sizeof info, {}, 0, 0, 0, 0, {}};
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, &info));
  EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  // Hidden bars keep their values; ShowScrollBar and EnableScrollBar work on them.
  EXPECT_TRUE(ShowScrollBar(w, SB_BOTH, FALSE));
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  SCROLLINFO got{sizeof got, SIF_RANGE, 0, 0, 0, 0, 0};
  EXPECT_TRUE(GetScrollInfo(w, SB_VERT, &got));
  // The range set last is still there, although the bar was taken away in between.
  EXPECT_EQ(got.nMax, 10);
  HWND plain = Make(ParentClass(), 0, 250, 10, 100, 100, 82);
  // This window was never given a bar, so there are no values to answer. GetScrollPos cannot
  // report a failure apart from its 0.
  EXPECT_FALSE(GetScrollInfo(plain, SB_HORZ, &got));
  EXPECT_EQ(GetScrollPos(plain, SB_HORZ), 0);
  ShowScrollBar(w, SB_HORZ, TRUE);
  EXPECT_TRUE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH));
  // The result tells whether anything changed, so the same call succeeds once and then answers
  // FALSE.
  EXPECT_FALSE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH));  // no change
}

TEST_F(ScrollTest, ClicksOnAWindowBarReachTheWindow) {
  HWND w = Make(ParentClass(), WS_VSCROLL | WS_HSCROLL, 10, 10, 200, 150, 83);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  nv::test::RunUntilIdle();
  RECT c;
  // The client area excludes the bars, so points just beyond its right and bottom edges fall on
  // them.
  GetClientRect(w, &c);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // The bar is drawn: its down arrow is not the plain track colour.
  POINT arrowPt = At(w, c.right + GetSystemMetrics(SM_CXVSCROLL) / 2, c.bottom - arrow / 2);
  // Three pixels in from the button's corner lies inside its edge and clear of the arrow drawn in
  // the middle, so it shows the plain face colour. The pixel is read from the screen because it is
  // outside the client area.
  POINT face = At(w, c.right + 3, c.bottom - arrow + 3);
  EXPECT_EQ(nv::test::ScreenPixel(face.x, face.y), GetSysColor(COLOR_3DFACE));
  Log().Clear();
  nv::test::Click(arrowPt.x, arrowPt.y);
  nv::test::RunUntilIdle();
  auto heard = Log().Of(WM_VSCROLL);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].code, SB_LINEDOWN);
  EXPECT_EQ(heard[0].from, nullptr);  // a window's own bar: no control handle
  EXPECT_EQ(heard[1].code, SB_ENDSCROLL);
  Log().Clear();
  // The x value falls inside the right arrow at the end of the horizontal bar, and 3 pixels below
  // the client area is enough to be on that bar.
  POINT right = At(w, c.right - 2 - GetSystemMetrics(SM_CXHSCROLL) / 2 + 1, c.bottom + 3);
  nv::test::Click(right.x, right.y);
  nv::test::RunUntilIdle();
  // The window's own bar has no handle to name as sender, so its codes are looked up under
  // nullptr.
  EXPECT_EQ(Log().Codes(nullptr, WM_HSCROLL).front(), SB_LINERIGHT);
}

}  // namespace

namespace {

// A size box answers the hit test as the corner it sizes; an ordinary bar
// leaves the hit test to the default (its client area), and a range set with
// a redraw answers the old position like one without.
TEST_F(ScrollTest, SizeBoxesHitTestAsTheirCornerAndRangesAnswerTheOldPosition) {
  // The same point, (5, 50), is tested in each control. It is in no corner of the 16 by 100
  // window, so the answer comes from the style and not from the position.
  struct Case {
    DWORD style;
    LRESULT hit;
  } cases[] = {{SBS_SIZEGRIP, HTBOTTOMRIGHT},
               {SBS_SIZEBOX | SBS_SIZEBOXTOPLEFTALIGN, HTTOPLEFT},
               {SBS_VERT, HTCLIENT}};
  for (const Case& c : cases) {
    HWND sb = Make(WC_SCROLLBAR, c.style, 10, 10, 16, 100);
    POINT p = At(sb, 5, 50);
    // WM_NCHITTEST takes screen coordinates, which is why the point goes through At first.
    EXPECT_EQ(SendMessage(sb, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), c.hit) << std::hex << c.style;
    DestroyWindow(sb);
  }
  HWND sb = Make(WC_SCROLLBAR, SBS_VERT, 10, 10, 16, 100);
  SendMessage(sb, SBM_SETRANGE, 0, 100);
  SendMessage(sb, SBM_SETPOS, 70, FALSE);
  // The answer is the position before the call, 70, although the new range 0 to 50 has already
  // forced it down to 50 by the time the call returns.
  EXPECT_EQ(SendMessage(sb, SBM_SETRANGEREDRAW, 0, 50), 70);
  EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 50);  // clamped into the new range
  int lo = -1, hi = -1;
  SendMessage(sb, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 50);
}

// The drop-down's width is never narrower than the combo box; the locale is
// the list's, passed through.
TEST_F(ComboTest, DroppedWidthAndLocale) {
  HWND cb = Combo();
  RECT w;
  GetWindowRect(cb, &w);
  int width = w.right - w.left;
  EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDWIDTH, 0, 0), width);
  // A width of 40 is below the combo box's own, so the answer is the width in effect and not the
  // one asked for. The larger request on the next line is taken as it is.
  EXPECT_EQ(SendMessage(cb, CB_SETDROPPEDWIDTH, 40, 0), width);
  EXPECT_EQ(SendMessage(cb, CB_SETDROPPEDWIDTH, width + 60, 0), width + 60);
  EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDWIDTH, 0, 0), width + 60);
  LRESULT before = SendMessage(cb, CB_GETLOCALE, 0, 0);
  EXPECT_EQ(SendMessage(cb, CB_SETLOCALE, 0x0409, 0), before);
  EXPECT_EQ(SendMessage(cb, CB_GETLOCALE, 0, 0), 0x0409);
  // Asking the list directly shows that the value was really handed on and not just remembered by
  // the combo box.
  EXPECT_EQ(SendMessage(ListOf(cb), LB_GETLOCALE, 0, 0), 0x0409);
}

}  // namespace
