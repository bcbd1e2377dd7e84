// Edits: typing and its notifications, limits and filters, selection and
// keys, undo, multi-line lines, dialog codes, clipboard commands, scrolling.
#include <win/clipboard.h>

#include "controls_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

class EditTest : public ControlsTest {
 protected:
  // Creates the edit at a fixed place with id 21, gives it the focus so that Type and Key reach
  // it, then empties the log. Notifications from creation and focusing are thus gone before a test
  // counts codes. A later call moves the focus to the new edit, so a test that returns to an
  // earlier one must set the focus itself.
  HWND Edit(DWORD style = ES_AUTOHSCROLL, const char* text = "", int cx = 200, int cy = 22) {
    HWND e = Make(WC_EDIT, style, 10, 10, cx, cy, 21, text, WS_EX_CLIENTEDGE);
    SetFocus(e);
    nv::test::RunUntilIdle();
    Log().Clear();
    return e;
  }
  // Reads both ends through the pointers rather than the return value, which packs them into 16
  // bits each.
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
};

TEST_F(EditTest, TypingInsertsAndNotifiesUpdateThenChange) {
  HWND e = Edit();
  Type("abc");
  EXPECT_EQ(Text(e), "abc");
  EXPECT_EQ(GetWindowTextLength(e), 3);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
  std::vector<int> expect;
  // Each character gives its own pair, so three characters make six codes in strict order.
  for (int i = 0; i < 3; ++i) {
    expect.push_back(EN_UPDATE);
    expect.push_back(EN_CHANGE);
  }
  EXPECT_EQ(Log().Codes(e), expect);
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  // Setting the text notifies too, and clears the modified flag.
  Log().Clear();
  SetWindowText(e, "xyz");
  EXPECT_EQ(Log().Codes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
}

TEST_F(EditTest, LimitAndCharacterFilters) {
  // One row per style. A limit of 0 means the row leaves the edit's default limit alone, and
  // maxText says whether EN_MAXTEXT must turn up.
  struct Case {
    DWORD style;
    int limit;
    const char* typed;
    const char* result;
    bool maxText;
  } cases[] = {
      {ES_AUTOHSCROLL, 3, "abcd", "abc", true},
      {ES_AUTOHSCROLL | ES_NUMBER, 0, "1a2b3", "123", false},
      {ES_AUTOHSCROLL | ES_UPPERCASE, 0, "MiXed", "MIXED", false},
      {ES_AUTOHSCROLL | ES_LOWERCASE, 0, "MiXed", "mixed", false},
      {ES_AUTOHSCROLL | ES_READONLY, 0, "abc", "", false},
  };
  for (const Case& c : cases) {
    HWND e = Edit(c.style);
    if (c.limit) SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    Type(c.typed);
    EXPECT_EQ(Text(e), c.result) << c.typed;
    auto codes = Log().Codes(e);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT) > 0, c.maxText) << c.typed;
    // Every row's edit has the same place and id, so the old one goes before the next is made.
    DestroyWindow(e);
  }
  // The limit holds for EM_REPLACESEL but not for WM_SETTEXT.
  HWND e = Edit();
  SendMessage(e, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 4);
  SetWindowText(e, "123456");
  EXPECT_EQ(Text(e), "123456");
  SetWindowText(e, "");
  // The edit is empty and the limit is 4, so the first four of the six characters go in and the
  // rest are dropped.
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123456"));
  EXPECT_EQ(Text(e), "1234");
  // A read-only edit still takes text from the program.
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);
  SetWindowText(e, "prog");
  EXPECT_EQ(Text(e), "prog");
}

TEST_F(EditTest, SelectionMessagesAndEditingKeys) {
  HWND e = Edit(ES_AUTOHSCROLL, "hello world");
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 11}));
  SendMessage(e, EM_SETSEL, 8, 2);  // reversed: the lower bound starts the selection
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 8}));
  // With null pointers the bounds still come back in the return value, start in the low word and
  // end in the high word.
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(2, 8));
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // -1 drops the selection
  // Checks that the selection is empty, and leaves open where the caret ends up.
  auto [a, b] = Sel(e);
  EXPECT_EQ(a, b);
  SendMessage(e, EM_SETSEL, 100, 200);  // beyond the end: clamped
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{11, 11}));

  Key(VK_HOME);
  KeyWith(VK_SHIFT, VK_END);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 11}));
  Key(VK_RIGHT);  // collapses to the end
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{11, 11}));
  // From 11 the caret jumps to the start of "world" at 6. Backspace then removes the space at
  // index 5 and leaves the caret there, so Delete takes the "w".
  KeyWith(VK_CONTROL, VK_LEFT);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 6}));
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "helloworld");
  Key(VK_DELETE);
  EXPECT_EQ(Text(e), "helloorld");
}

TEST_F(EditTest, UndoRevertsARunOfTypingAndRedoesWhenRepeated) {
  HWND e = Edit(ES_AUTOHSCROLL, "base");
  SendMessage(e, EM_SETSEL, 4, 4);
  // Text given at creation is not an edit that can be undone.
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  Type("xyz");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  // One undo takes back all three typed characters, not just the "z".
  EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "base");
  EXPECT_TRUE(SendMessage(e, WM_UNDO, 0, 0));  // undoing the undo
  EXPECT_EQ(Text(e), "basexyz");
  // Undo has a single level that swaps back and forth: the first removed "xyz", the second
  // restored it, and this third one removes it again.
  KeyWith(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(e), "base");
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
  // EM_REPLACESEL can be undone only when asked to.
  SendMessage(e, EM_SETSEL, 0, 4);
  SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(Text(e), "new");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_SETSEL, 0, 3);
  // Here wParam is TRUE, so the undo below restores the "new" that was selected and replaced.
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("old"));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "new");
}

TEST_F(EditTest, MultiLineLines) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, "a\r\nbb\r\nccc", 200, 80);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 0, 0), 0);
  // Line starts count the CR LF pairs: "a" and its break take 0 to 2, "bb" and its break take 3 to
  // 6, so "ccc" starts at 7. An index past the last line gives -1.
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 7);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), -1);
  // The argument is a character index, not a line number: character 3 lies in "bb", whose length
  // of 2 leaves out the line break.
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 3, 0), 2);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 8, 0), 2);
  char buf[16] = {};
  *reinterpret_cast<WORD*>(buf) = sizeof buf;
  // The first WORD of the buffer tells the edit how much it may write, and the text then
  // overwrites it. The edit adds no terminator; EXPECT_STREQ works because the rest of buf was
  // zeroed.
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "ccc");
  *reinterpret_cast<WORD*>(buf) = 2;  // a short buffer gets what fits, unterminated
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 2);
  // Enter breaks the line with CR LF; lone LFs set by the program become CR LF.
  SendMessage(e, EM_SETSEL, 1, 1);
  Key(VK_RETURN);
  EXPECT_EQ(Text(e), "a\r\n\r\nbb\r\nccc");
  SetWindowText(e, "x\ny");
  EXPECT_EQ(Text(e), "x\r\ny");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
  // Down moves to the next line.
  SendMessage(e, EM_SETSEL, 0, 0);
  Key(VK_DOWN);
  // An index of -1 asks for the line that holds the caret.
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
}

TEST_F(EditTest, WordWrapWithoutHorizontalScrolling) {
  // Leaving out ES_AUTOHSCROLL is what makes a multi-line edit wrap at its width.
  HWND e = Edit(ES_MULTILINE, "", 80, 100);
  SetWindowText(e, "one two three four five six seven");
  LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  // Every wrapped line fits the width and no text is lost.
  std::string joined;
  for (int i = 0; i < lines; ++i) {
    char buf[64] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf - 1;
    // The copied count n sets how much to append, since the text comes without a terminator.
    LRESULT n = SendMessage(e, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    joined.append(buf, static_cast<size_t>(n));
  }
  // The pieces are joined with nothing between them, so the spaces at the wrap points must still
  // belong to the lines.
  EXPECT_EQ(joined, "one two three four five six seven");
}

TEST_F(EditTest, DialogCodes) {
  HWND single = Edit();
  HWND multi = Edit(ES_MULTILINE);
  HWND want = Edit(ES_MULTILINE | ES_WANTRETURN);
  // A dialog passes the pending message in lParam, and the edit's answer depends on that key:
  // Enter is claimed with ES_WANTRETURN alone, while Tab is left to the dialog even then.
  MSG enter{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  MSG tab{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(SendMessage(single, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_TRUE(SendMessage(multi, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessage(multi, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(SendMessage(want, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessage(want, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
}

TEST_F(EditTest, PasswordShowsStarsAndKeepsTheText) {
  HWND e = Edit(ES_AUTOHSCROLL | ES_PASSWORD);
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  Type("secret");
  EXPECT_EQ(Text(e), "secret");
  SendMessage(e, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '#');
  // A zero character turns masking off, which also takes the style bit away.
  SendMessage(e, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLong(e, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, FocusNotifications) {
  HWND a = Make(WC_EDIT, ES_AUTOHSCROLL, 10, 10, 100, 22, 1);
  HWND b = Make(WC_EDIT, ES_AUTOHSCROLL, 10, 40, 100, 22, 2);
  SetFocus(a);
  nv::test::RunUntilIdle();
  // Drops the EN_SETFOCUS that the first edit sent, so the log holds just the change of focus from
  // a to b.
  Log().Clear();
  SetFocus(b);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Log().Codes(a), std::vector<int>{EN_KILLFOCUS});
  EXPECT_EQ(Log().Codes(b), std::vector<int>{EN_SETFOCUS});
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_GE(caret.x, 0);
}

TEST_F(EditTest, ClipboardCommands) {
  HWND a = Edit(ES_AUTOHSCROLL, "copy me");
  SendMessage(a, EM_SETSEL, 0, 4);
  SendMessage(a, WM_COPY, 0, 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  HWND b = Edit(ES_AUTOHSCROLL, "<>");
  SendMessage(b, EM_SETSEL, 1, 1);
  SendMessage(b, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(b), "<copy>");
  // Selects "copy " with its space, so the clipboard now holds five characters and the caret stays
  // at 0, where Ctrl+V later puts them back.
  SendMessage(a, EM_SETSEL, 0, 5);
  SendMessage(a, WM_CUT, 0, 0);
  EXPECT_EQ(Text(a), "me");
  SendMessage(a, WM_CLEAR, 0, 0);  // nothing selected: nothing cleared
  EXPECT_EQ(Text(a), "me");
  // Creating b moved the focus there, and the key press goes to the focused window.
  SetFocus(a);
  KeyWith(VK_CONTROL, 'V');
  EXPECT_EQ(Text(a), "copy me");
  // A password edit never hands out its text.
  HWND p = Edit(ES_AUTOHSCROLL | ES_PASSWORD, "hidden");
  SendMessage(p, EM_SETSEL, 0, -1);
  SendMessage(p, WM_COPY, 0, 0);
  SendMessage(b, EM_SETSEL, 0, -1);
  SendMessage(b, WM_PASTE, 0, 0);
  // All of b was selected, so the paste replaced it with what the earlier cut had stored. That
  // shows the copy from the password edit left the clipboard as it was.
  EXPECT_EQ(Text(b), "copy ");
}

// The clipboard keys and undo reach the edit as its own messages, so a
// subclass that checks pasted or cut text catches every way in.
WNDPROC g_editProc = nullptr;
// Global because a window procedure has no parameter for test state; the test clears it before
// use.
std::vector<UINT> g_editHeard;
// Records the four messages and hands everything on to the edit's own procedure, so the commands
// still take effect.
LRESULT CALLBACK ListeningEdit(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CUT || msg == WM_COPY || msg == WM_PASTE || msg == WM_UNDO) g_editHeard.push_back(msg);
  return CallWindowProc(g_editProc, h, msg, wp, lp);
}

TEST_F(EditTest, ClipboardKeysSendTheEditItsMessages) {
  HWND e = Edit(ES_AUTOHSCROLL, "abc");
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListeningEdit)));
  g_editHeard.clear();
  SendMessage(e, EM_SETSEL, 0, 1);
  KeyWith(VK_CONTROL, 'C');
  KeyWith(VK_CONTROL, 'X');
  KeyWith(VK_CONTROL, 'V');
  KeyWith(VK_CONTROL, 'Z');
  // The undo left "bc", so this selects the "b" for the second set of keys.
  SendMessage(e, EM_SETSEL, 0, 1);
  KeyWith(VK_CONTROL, VK_INSERT);
  KeyWith(VK_SHIFT, VK_DELETE);
  KeyWith(VK_SHIFT, VK_INSERT);
  EXPECT_EQ(g_editHeard, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_UNDO, WM_COPY, WM_CUT, WM_PASTE}));
  // Each still does its work: "a" cut, pasted back and the paste undone,
  // then "b" cut and pasted back.
  EXPECT_EQ(Text(e), "bc");
  SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
}

TEST_F(EditTest, ScrollingKeepsTheCaretInView) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "", 150, 60);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetWindowText(e, text.c_str());
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  // Each of the 30 lines ends in a break, which adds an empty last line: 31 lines, numbered 0 to
  // 30.
  EXPECT_EQ(si.nMax, 30);
  EXPECT_GT(si.nPage, 0u);
  KeyWith(VK_CONTROL, VK_END);
  LRESULT first = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 20);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), first);
  EXPECT_TRUE(SendMessage(e, EM_LINESCROLL, 0, -5));
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first - 5);
  // Scrolling moves the view and leaves the caret at the end of the text, so EM_SCROLLCARET has to
  // bring the view back down.
  SendMessage(e, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
  EXPECT_TRUE(Log().Codes(e).size() > 0);  // EN_VSCROLL
}

TEST_F(EditTest, PositionsAndCharactersMapBothWays) {
  HWND e = Edit(ES_AUTOHSCROLL, "abcdef");
  LRESULT p3 = SendMessage(e, EM_POSFROMCHAR, 3, 0);
  LRESULT p0 = SendMessage(e, EM_POSFROMCHAR, 0, 0);
  EXPECT_GT(LOWORD(p3), LOWORD(p0));
  // One pixel right of the left edge of character 3 is still nearest to that edge. The low word of
  // the answer is the character index.
  EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(p3) + 1, HIWORD(p3) + 2))), 3);
  EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 99, 0), -1);
  // A click puts the caret between the characters it falls between.
  ClickAt(e, LOWORD(p3) + 1, HIWORD(p3) + 2);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
}

}  // namespace

namespace {

// Stands in for ParentProc and counts wheel messages. The counter's address arrives in a WM_NULL
// marked by its wParam and is kept in a static, so a second such message with 0 switches counting
// off.
LRESULT CALLBACK CountWheels(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  static int* wheels = nullptr;
  if (msg == WM_NULL && wp == 0x5EED) wheels = reinterpret_cast<int*>(lp);
  if (msg == WM_MOUSEWHEEL && wheels) ++*wheels;
  return ParentProc(hwnd, msg, wp, lp);
}

// The wheel scrolls a multi-line edit; a single-line edit leaves it to its parent.
TEST_F(EditTest, WheelScrollsMultiLineAndPassesOnSingleLine) {
  int wheels = 0;
  SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountWheels));
  SendMessage(parent_, WM_NULL, 0x5EED, reinterpret_cast<LPARAM>(&wheels));

  HWND single = Edit(ES_AUTOHSCROLL, "one line");
  // A negative delta turns the wheel towards the user, which scrolls down. SendMessage returns
  // after the edit has handled it, so the count can be checked at once.
  SendMessage(single, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(wheels, 1);

  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  HWND multi = Make(WC_EDIT, ES_MULTILINE | WS_VSCROLL, 10, 60, 200, 80, 22, text.c_str());
  SendMessage(multi, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_GT(SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Still 1: the multi-line edit used the wheel itself and passed nothing to the parent.
  EXPECT_EQ(wheels, 1);
  // The counter is a local of this test, but the static pointer and the parent window outlive the
  // body, so the pointer is cleared before it dangles.
  SendMessage(parent_, WM_NULL, 0x5EED, 0);
}

}  // namespace
