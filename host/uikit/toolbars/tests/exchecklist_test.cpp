// The extended check list: the enabled flags follow their items through
// every list box message, and locked check boxes refuse the user.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kitexchecklist.h"

// Drives a check list through its own calls and through simulated mouse and keyboard input, then
// compares enabled flags, check states, beeps and notifications. Each test calls Create first,
// which builds a popup parent with the list inside, adding styles for sorting or extended
// selection where needed. Simulated input is followed by RunUntilIdle, so that its messages are
// handled before the results are read. Beeps and notifications pile up in the recorder and in the
// parent, so the expected counts are running totals unless a test clears them.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT kListId = 77;

// Keeps the notifications its list sends.
class Parent : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // (id, code)
 protected:
  // For a control's notification the low word of wParam is the control's id and the high word its
  // code. The base class still gets the message, so recording does not replace the normal
  // handling.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// The list's flags as a string of 1s and 0s, one per item.
std::string Flags(const CKitExCheckList& list) {
  std::string flags;
  for (int i = 0; i < list.GetCount(); ++i) flags += list.IsCheckEnabled(i) ? '1' : '0';
  return flags;
}

class ExCheckListTest : public ::testing::Test {
 protected:
  void Create(DWORD extraStyle = 0) {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "check parent", WS_POPUP | WS_VISIBLE,
                                 CRect(100, 100, 400, 300), nullptr, 0));
    // LBS_NOTIFY makes the list report double-clicks to its parent, and LBS_HASSTRINGS keeps the
    // item texts readable although the list is owner-drawn.
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | extraStyle,
                             CRect(10, 10, 210, 190), &parent_, kListId));
    // With the automatic style a click on an open box toggles it without help from the parent.
    list_.SetCheckStyle(BS_AUTOCHECKBOX);
  }
  // A test that stopped before the parent existed has nothing to destroy; otherwise the list's
  // window goes with its parent's.
  void TearDown() override {
    if (parent_.GetSafeHwnd()) parent_.DestroyWindow();
  }
  // Screen point over item i: on its check box, or on its text.
  CPoint OnBox(int i) { return At(i, 6); }
  CPoint OnText(int i) { return At(i, 80); }
  // The offset x counts pixels from the item's left edge, with y at mid-row. The result is in
  // screen coordinates, which the mouse helpers take.
  CPoint At(int i, int x) {
    CRect r;
    list_.GetItemRect(i, r);
    CPoint p(r.left + x, r.CenterPoint().y);
    list_.ClientToScreen(&p);
    return p;
  }
  // Counts only plain beeps, those of type -1, since the fixture was made.
  size_t Beeps() {
    size_t n = 0;
    for (const auto& s : sounds_.Sounds())
      if (s.kind == NV_SOUND_MESSAGEBEEP && s.type == static_cast<UINT>(-1)) ++n;
    return n;
  }
  size_t Notified(UINT code) {
    size_t n = 0;
    for (const auto& c : parent_.commands)
      if (c.first == kListId && c.second == code) ++n;
    return n;
  }

  Parent parent_;
  CKitExCheckList list_;
  nv::test::SoundRecorder sounds_;
};

TEST_F(ExCheckListTest, FlagsMoveWithTheirItems) {
  Create();
  for (const char* s : {"a", "b", "c"}) ASSERT_GE(list_.AddString(s), 0);
  EXPECT_EQ(Flags(list_), "111");
  list_.EnableCheck(1, FALSE);
  list_.EnableCheck(2, FALSE);

  // The steps build on each other, so their order matters. An insertion answers with the new
  // index, a deletion with the number of items left.
  struct Step {
    const char* what;
    std::function<LRESULT()> act;
    LRESULT result;
    const char* flags;
  };
  // The list starts as "100". Inserting at 1 opens an enabled slot there and pushes both locked
  // items along, giving "1100"; deleting index 1 later takes that slot out again, so "11001"
  // becomes "1001". Calls that fail with LB_ERR must leave the flags as they are.
  const Step steps[] = {
      {"insert at 1", [&] { return (LRESULT)list_.InsertString(1, "x"); }, 1, "1100"},
      {"insert at the end (-1)", [&] { return (LRESULT)list_.InsertString(-1, "y"); }, 4, "11001"},
      {"insert past the end", [&] { return (LRESULT)list_.InsertString(9, "z"); }, LB_ERR, "11001"},
      {"delete a missing index", [&] { return (LRESULT)list_.DeleteString(9); }, LB_ERR, "11001"},
      {"delete index 1", [&] { return (LRESULT)list_.DeleteString(1); }, 4, "1001"},
      {"delete index 0", [&] { return (LRESULT)list_.DeleteString(0); }, 3, "001"},
      {"add at the end", [&] { return (LRESULT)list_.AddString("w"); }, 3, "0011"},
      {"reset", [&] { list_.ResetContent(); return (LRESULT)0; }, 0, ""},
      {"reset when empty", [&] { list_.ResetContent(); return (LRESULT)0; }, 0, ""},
      {"add after reset", [&] { return (LRESULT)list_.AddString("v"); }, 0, "1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.act(), s.result);
    EXPECT_EQ(Flags(list_), s.flags);
  }
}

// A sorted list picks the index itself, so the flag has to go in where AddString says the item
// landed. With "b" locked the flags are "01"; "c" lands at 1 and gives "011", then "a" lands at 0
// and gives "1011", with "b" still the locked one.
TEST_F(ExCheckListTest, SortedListOpensTheSlotWhereTheItemLands) {
  Create(LBS_SORT);
  for (const char* s : {"b", "d"}) list_.AddString(s);
  list_.EnableCheck(0, FALSE);  // "b"
  EXPECT_EQ(list_.AddString("c"), 1);
  EXPECT_EQ(Flags(list_), "011");
  EXPECT_EQ(list_.AddString("a"), 0);
  EXPECT_EQ(Flags(list_), "1011");
  CString text;
  list_.GetText(1, text);
  EXPECT_STREQ(text, "b");
}

// The lock holds against the user, while SetCheck from code sets the state beforehand.
TEST_F(ExCheckListTest, LockedBoxesBeepAndKeepTheirState) {
  Create();
  for (const char* s : {"open", "locked", "other"}) list_.AddString(s);
  list_.SetCheck(1, BST_CHECKED);
  list_.EnableCheck(1, FALSE);
  nv::test::RunUntilIdle();

  struct Case {
    const char* what;
    std::function<void()> act;
    int check0, check1;
    size_t beeps;
    int selected;
  };
  // The cases run in order on one list, and the beeps add up: one for the click, one for Space,
  // two for the double-click, so 4 in the end. A click on a locked box does not select its item,
  // hence -1 at first, but a click on its text does.
  const Case cases[] = {
      {"click the locked box", [&] { CPoint p = OnBox(1); nv::test::Click(p.x, p.y); }, 0, 1, 1, -1},
      {"click the locked item's text selects it",
       [&] { CPoint p = OnText(1); nv::test::Click(p.x, p.y); }, 0, 1, 1, 1},
      {"Space on the locked caret item", [&] { nv::test::Key(VK_SPACE); }, 0, 1, 2, 1},
      {"double-click the locked box", [&] { CPoint p = OnBox(1); nv::test::DoubleClick(p.x, p.y); }, 0, 1, 4, 1},
      {"click an open box toggles it", [&] { CPoint p = OnBox(0); nv::test::Click(p.x, p.y); }, 1, 1, 4, 0},
      {"Space on an open caret item", [&] { nv::test::Key(VK_SPACE); }, 0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    nv::test::RunUntilIdle();
    EXPECT_EQ(list_.GetCheck(0), c.check0);
    EXPECT_EQ(list_.GetCheck(1), c.check1);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(list_.GetCurSel(), c.selected);
  }
  // The user's clicks took the focus.
  EXPECT_EQ(::GetFocus(), list_.GetSafeHwnd());
}

// Both items are selected, but the caret is on the open one, so Space checks that item without a
// beep. The locked item, though selected, neither blocks the key nor changes.
TEST_F(ExCheckListTest, SpaceAsksOnlyTheCaretItem) {
  Create(LBS_EXTENDEDSEL);
  for (const char* s : {"locked", "open"}) list_.AddString(s);
  list_.EnableCheck(0, FALSE);
  list_.SetSel(0, TRUE);
  list_.SetSel(1, TRUE);
  list_.SetCaretIndex(1);
  list_.SetFocus();
  nv::test::Key(VK_SPACE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_EQ(list_.GetCheck(1), BST_CHECKED);
  EXPECT_EQ(list_.GetCheck(0), BST_UNCHECKED);
}

TEST_F(ExCheckListTest, DoubleClickTellsTheParentOfACheckChange) {
  Create();
  for (const char* s : {"a", "b"}) list_.AddString(s);
  nv::test::RunUntilIdle();
  CPoint p = OnText(1);
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  // The parent hears of a check change although the double-click hit the text and the box stays
  // unchecked.
  EXPECT_EQ(Notified(CLBN_CHKCHANGE), 1u);
  EXPECT_EQ(Notified(LBN_DBLCLK), 1u);
  EXPECT_EQ(list_.GetCheck(1), BST_UNCHECKED);  // the text is no box

  // A locked item's box: only the beep, no notification.
  parent_.commands.clear();
  // The record was emptied just before, so the zero below speaks for the locked item alone.
  list_.EnableCheck(0, FALSE);
  p = OnBox(0);
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Notified(CLBN_CHKCHANGE), 0u);
  EXPECT_GE(Beeps(), 1u);
}

}  // namespace
