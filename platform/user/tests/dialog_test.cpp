// The dialog manager: templates in dialog units, WM_INITDIALOG focus rules,
// keyboard navigation, the default button, control helpers, modal loops on the
// main and on worker threads, and message boxes.
#include <atomic>
#include <map>

#include "dialog_test_ids.h"
#include "dialog_test_support.h"

#include <win/controls.h>

// Builds dialogs from templates held in memory or in resources, drives them with injected keys and
// messages, and checks focus, commands, return values and, for message boxes, the pixels drawn.
// Most dialogs run on ScriptProc, which finds the current test's DlgScript through g_script, so a
// test fills in its script before it creates the dialog and reads the record afterwards. Modeless
// tests queue input and then pump it. Modal calls block, so their input is queued beforehand,
// posted from WM_INITDIALOG or another thread, or injected when the owner receives WM_ENTERIDLE.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

// What the dialog procedure of a test saw and does.
struct DlgScript {
  // Kept in order of arrival with the whole wParam, so a WM_COMMAND entry still carries its
  // notification code in the high word. A message that `other` consumes is not recorded.
  std::vector<std::pair<UINT, WPARAM>> seen;  // WM_INITDIALOG, WM_COMMAND ...
  LPARAM initParam = 0;
  HWND initFocus = nullptr;
  // TRUE lets the dialog manager set the default focus; FALSE leaves the focus where onInit put
  // it.
  INT_PTR initResult = TRUE;
  // With this false the dialog stays up after a button press, so a test can press several keys and
  // compare the whole list of commands.
  bool endOnCommand = true;  // IDOK, IDCANCEL and other button ids end a modal dialog
  // Runs inside WM_INITDIALOG, before initResult is returned, so it can move the focus, post
  // messages or end the dialog before it is shown.
  std::function<void(HWND)> onInit;
  // Asked first for each message. Returning true ends the handling with the result stored through
  // the last argument; returning false lets the usual handling go on, so a pure observer returns
  // false.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR*)> other;
};

// A dialog procedure is a plain function and cannot capture the fixture, so it reaches the script
// through this pointer. It is set only between SetUp and TearDown.
DlgScript* g_script = nullptr;

// Scales a by b/c and rounds to the nearest integer for non-negative input, with a 64-bit product
// so it cannot overflow. For example 5 * 7 / 4 is 8.75: (35 + 2) / 4 gives 9.
int MulDivTest(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// Returning FALSE leaves a message to the default dialog handling, which also happens whenever no
// script is set.
INT_PTR CALLBACK ScriptProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  DlgScript* s = g_script;
  if (!s) return FALSE;
  if (s->other) {
    INT_PTR r = 0;
    if (s->other(hDlg, msg, wp, lp, &r)) return r;
  }
  switch (msg) {
    case WM_INITDIALOG:
      s->seen.push_back({msg, wp});
      s->initParam = lp;
      // For WM_INITDIALOG, wParam is the control about to get the default focus; it is kept so a
      // test can compare it with the first tab stop.
      s->initFocus = reinterpret_cast<HWND>(wp);
      if (s->onInit) s->onInit(hDlg);
      return s->initResult;
    case WM_COMMAND:
      s->seen.push_back({msg, wp});
      // A button click has notification code 0, so a non-zero code in the high word does not end
      // the dialog even if the id matches. The id itself becomes the modal result.
      if (s->endOnCommand && HIWORD(wp) == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL))
        EndDialog(hDlg, LOWORD(wp));
      return TRUE;
  }
  return FALSE;
}

// Reduces the record to command ids in order of arrival. The notification code is dropped, so a
// control that notifies about more than clicks adds entries of its own.
std::vector<WORD> Commands(const DlgScript& s) {
  std::vector<WORD> out;
  for (auto& [m, wp] : s.seen)
    if (m == WM_COMMAND) out.push_back(LOWORD(wp));
  return out;
}

class Dialogs : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    TestCtlClass();
    g_script = &script_;
  }
  void TearDown() override {
    // Cleared before the base class cleans up: the test body has returned by now, so lambdas in
    // the script may refer to locals that no longer exist. A late message then gets FALSE instead
    // of calling them.
    g_script = nullptr;
    UserTest::TearDown();
  }
  // The usual test dialog: a label and an edit, a radio group, a check box, OK and Cancel.
  LPCDLGTEMPLATE Standard(DWORD visible = WS_VISIBLE) {
    // The builder is kept in the fixture so that it outlives this call while the template is in
    // use. Another call replaces it, so a pointer from an earlier call must not be used after
    // that. Passing 0 for `visible` gives a dialog that is created hidden, as the modal tests
    // want.
    builder_ = std::make_unique<DialogTemplateBuilder>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | visible, 10,
                                                       10, 200, 100, "Test");
    // WS_GROUP marks where a group starts: One opens the radio group and the check box ends it by
    // opening the next. In the group only One is given a tab stop, and Three is disabled, so
    // navigation has something to skip. The label has no tab stop, which makes the edit the first
    // one.
    builder_->Item(kLabel, 5, 5, 40, 10, IDC_LABEL, "&Name:")
        .Item(kEdit | WS_TABSTOP, 50, 5, 100, 12, IDC_NAME, "")
        .Item(kRadio | WS_GROUP | WS_TABSTOP, 5, 25, 40, 10, IDC_RADIO1, "One")
        .Item(kRadio, 5, 37, 40, 10, IDC_RADIO2, "Two")
        .Item(kRadio | WS_DISABLED, 5, 49, 40, 10, IDC_RADIO3, "Three")
        .Item(kCheck | WS_GROUP | WS_TABSTOP, 60, 25, 60, 10, IDC_CHECK, "&Check")
        .Item(kDefPush | WS_GROUP | WS_TABSTOP, 90, 80, 50, 14, IDOK, "OK")
        .Item(kPush | WS_TABSTOP, 145, 80, 50, 14, IDCANCEL, "Cancel");
    return builder_->Get();
  }
  HWND Modeless(LPCDLGTEMPLATE t, HWND owner = nullptr, LPARAM param = 0) {
    // WM_INITDIALOG is sent during this call, so script_ must be complete before it. A failed
    // creation returns null and is not passed to Keep.
    HWND h = CreateDialogIndirectParam(nullptr, t, owner, ScriptProc, param);
    if (h) Keep(h);
    return h;
  }
  DlgScript script_;
  std::unique_ptr<DialogTemplateBuilder> builder_;
};

TEST_F(Dialogs, CreationUsesDialogUnitsOfTheDialogFont) {
  HWND h = Modeless(Standard(), nullptr, 1234);
  ASSERT_TRUE(h);
  nv::test::RunUntilIdle();
  char cls[32];
  GetClassName(h, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  HFONT font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  EXPECT_EQ(SendDlgItemMessage(h, IDC_NAME, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // The base units come from the font: a quarter of the average width, an eighth of the height.
  RECT du{0, 0, 4, 8};
  // Horizontal units are quarters of the base width and vertical units eighths of the base height,
  // so a 4 by 8 rectangle maps to exactly one base unit each way. The width is used again below to
  // predict the size of the edit.
  ASSERT_TRUE(MapDialogRect(h, &du));
  EXPECT_GT(du.right, 2);
  EXPECT_GT(du.bottom, 8);
  RECT client;
  GetClientRect(h, &client);
  RECT want{0, 0, 200, 100};
  MapDialogRect(h, &want);
  // The template's size is that of the client area; caption and frame are added around it.
  EXPECT_EQ(client.right, want.right);
  EXPECT_EQ(client.bottom, want.bottom);
  // A control lies where its dialog units say.
  RECT edit;
  GetWindowRect(GetDlgItem(h, IDC_NAME), &edit);
  // Both corners of the rectangle are converted from screen to client coordinates of the dialog,
  // hence the count of 2.
  MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&edit), 2);
  // The edit's template entry as edges: 50 + 100 = 150 and 5 + 12 = 17.
  RECT e{50, 5, 150, 17};
  MapDialogRect(h, &e);
  EXPECT_EQ(edit.left, e.left);
  EXPECT_EQ(edit.top, e.top);
  // With a base width of 7, for instance, 100 units give (700 + 2) / 4 = 175 pixels.
  EXPECT_EQ(edit.right - edit.left, MulDivTest(100, du.right, 4));
  // WM_INITDIALOG: the init parameter and the first tab stop.
  EXPECT_EQ(script_.initParam, 1234);
  EXPECT_EQ(script_.initFocus, GetDlgItem(h, IDC_NAME));
  // These units belong to the system font and not to this dialog's font, so they are only required
  // to be positive and are not compared with du.
  LONG base = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(base), 0);
  EXPECT_GT(HIWORD(base), 0);
}

TEST_F(Dialogs, DefaultFocusGoesToTheFirstTabStopWithItsTextSelected) {
  HWND h = Modeless(Standard());
  ASSERT_TRUE(h);
  nv::test::RunUntilIdle();
  HWND edit = GetDlgItem(h, IDC_NAME);
  EXPECT_EQ(GetFocus(), edit);
  // The low word is the selection start, 0, and the high word is the end, -1 cut to 16 bits, which
  // together make 0xFFFF0000.
  EXPECT_EQ(GetWindowLongPtr(edit, 8), static_cast<LONG_PTR>(0xFFFF0000));  // EM_SETSEL 0, -1
}

TEST_F(Dialogs, InitDialogReturningFalseKeepsTheFocusItChose) {
  // Both script fields are set before creation because WM_INITDIALOG has come and gone by the time
  // Modeless returns.
  script_.initResult = FALSE;
  script_.onInit = [](HWND h) { SetFocus(GetDlgItem(h, IDC_CHECK)); };
  HWND h = Modeless(Standard());
  ASSERT_TRUE(h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_CHECK));
}

TEST_F(Dialogs, HiddenModelessDialogTakesNeitherFocusNorActivation) {
  HWND main = Top();
  nv::test::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), main);
  // Without WS_VISIBLE the dialog must not take activation from its owner, which was checked to be
  // active just before.
  HWND h = Modeless(Standard(0), main);
  ASSERT_TRUE(h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_FALSE(IsWindowVisible(h));
  // Shown later, it gets the focus it would have had.
  ShowWindow(h, SW_SHOW);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_NAME));
}

TEST_F(Dialogs, TabAndShiftTabFollowTheTabStops) {
  HWND h = Modeless(Standard());
  nv::test::RunUntilIdle();
  ASSERT_EQ(GetFocus(), GetDlgItem(h, IDC_NAME));
  // Name -> One (the radio group) -> Check -> OK -> Cancel -> Name.
  const int order[] = {IDC_RADIO1, IDC_CHECK, IDOK, IDCANCEL, IDC_NAME};
  for (int id : order) {
    nv::test::Key(VK_TAB);
    PumpDialog(h);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  // Shift is already released when PumpDialog runs, so going backwards depends on the key state
  // that belongs to the queued Tab, not on the state at the end of the input.
  nv::test::KeyDown(VK_SHIFT);
  nv::test::Key(VK_TAB);
  nv::test::KeyUp(VK_SHIFT);
  PumpDialog(h);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  // Disabled and hidden controls are passed over.
  EnableWindow(GetDlgItem(h, IDC_NAME), FALSE);
  ShowWindow(GetDlgItem(h, IDC_RADIO1), SW_HIDE);
  // Going forward from Cancel wraps to the start: Name is disabled, One is hidden, Two was given
  // no tab stop and Three is disabled, so the check box is next.
  EXPECT_EQ(GetNextDlgTabItem(h, GetDlgItem(h, IDCANCEL), FALSE), GetDlgItem(h, IDC_CHECK));
  // A null start means searching from the ends: forward finds the first usable tab stop, backward
  // the last.
  EXPECT_EQ(GetNextDlgTabItem(h, nullptr, FALSE), GetDlgItem(h, IDC_CHECK));
  EXPECT_EQ(GetNextDlgTabItem(h, nullptr, TRUE), GetDlgItem(h, IDCANCEL));
}

TEST_F(Dialogs, ArrowsMoveInsideARadioGroupOnly) {
  HWND h = Modeless(Standard());
  nv::test::RunUntilIdle();
  HWND one = GetDlgItem(h, IDC_RADIO1), two = GetDlgItem(h, IDC_RADIO2);
  SetFocus(one);
  nv::test::Key(VK_DOWN);
  PumpDialog(h);
  // The automatic radio button takes the choice with the focus.
  EXPECT_EQ(GetFocus(), two);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO2), 1u);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO1), 0u);
  // Three is disabled: down wraps to One, never to the check box of the next group.
  nv::test::Key(VK_DOWN);
  PumpDialog(h);
  EXPECT_EQ(GetFocus(), one);
  // Up from One wraps backwards inside the group and skips the disabled Three, so it lands on Two.
  nv::test::Key(VK_UP);
  PumpDialog(h);
  EXPECT_EQ(GetFocus(), two);
  // The group functions themselves.
  EXPECT_EQ(GetNextDlgGroupItem(h, two, FALSE), one);
  EXPECT_EQ(GetNextDlgGroupItem(h, one, TRUE), two);
  HWND check = GetDlgItem(h, IDC_CHECK);
  EXPECT_EQ(GetNextDlgGroupItem(h, check, FALSE), check);  // a group of one
}

TEST_F(Dialogs, TabIntoARadioGroupLandsOnItsCheckedButton) {
  HWND h = Modeless(Standard());
  nv::test::RunUntilIdle();
  // Checks Two and clears the others in the id range. One carries the tab stop in the template,
  // yet Tab has to prefer the checked button.
  CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  SetFocus(GetDlgItem(h, IDC_NAME));
  nv::test::Key(VK_TAB);
  PumpDialog(h);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_RADIO2);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
  script_.endOnCommand = false;
  HWND h = Modeless(Standard());
  nv::test::RunUntilIdle();
  // The answer packs the default id in the low word and DC_HASDEFID in the high word, so a plain 0
  // can mean that there is no default.
  EXPECT_EQ(SendMessage(h, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // The focus is in the edit, so Enter goes to the default button and not to the focused control.
  // Escape sends IDCANCEL whatever the default is.
  nv::test::Key(VK_RETURN);
  nv::test::Key(VK_ESCAPE);
  PumpDialog(h);
  EXPECT_EQ(Commands(script_), (std::vector<WORD>{IDOK, IDCANCEL}));
  // Another default; a focused push button is pressed by Enter itself.
  script_.seen.clear();
  // Moving the default must also redraw both buttons; the flags read from the controls below show
  // that the old one gave up its default look.
  SendMessage(h, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessage(h, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(h, IDCANCEL), 4), 1);  // drawn as the default
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(h, IDOK), 4), 0);
  nv::test::Key(VK_RETURN);
  PumpDialog(h);
  // The default id is still Cancel here, so the IDOK that follows can only come from the focused
  // button taking Enter for itself.
  SetFocus(GetDlgItem(h, IDOK));
  nv::test::Key(VK_RETURN);
  PumpDialog(h);
  EXPECT_EQ(Commands(script_), (std::vector<WORD>{IDCANCEL, IDOK}));
}

TEST_F(Dialogs, EnterWithoutADefaultButtonSendsIdok) {
  script_.endOnCommand = false;
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 50, "No default");
  b.Item(kEdit | WS_TABSTOP, 5, 5, 50, 12, IDC_NAME, "");
  HWND h = Modeless(b.Get());
  nv::test::RunUntilIdle();
  // No DC_HASDEFID and no id. Enter still produces IDOK below, although the template has no
  // control with that id.
  EXPECT_EQ(SendMessage(h, DM_GETDEFID, 0, 0), 0);
  nv::test::Key(VK_RETURN);
  PumpDialog(h);
  EXPECT_EQ(Commands(script_), (std::vector<WORD>{IDOK}));
}

TEST_F(Dialogs, MnemonicsPressButtonsAndLabelsMoveToTheirControl) {
  script_.endOnCommand = false;
  HWND h = Modeless(Standard());
  nv::test::RunUntilIdle();
  SetFocus(GetDlgItem(h, IDOK));
  // Alt+C: the check box is clicked (and focused).
  nv::test::KeyDown(VK_MENU);
  nv::test::Key('C');
  nv::test::KeyUp(VK_MENU);
  PumpDialog(h);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_CHECK), 1u);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_CHECK));
  // A plain N while a button has the focus: the label's mnemonic moves to the edit.
  nv::test::Key('N');
  PumpDialog(h);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_NAME));
  // The edit wants characters: C goes to it and clicks nothing.
  nv::test::Key('C');
  PumpDialog(h);
  // Still 1: a second click would have toggled the box back to 0.
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_CHECK), 1u);
}

TEST_F(Dialogs, ItemHelpersSetAndGetControlValues) {
  HWND h = Modeless(Standard());
  ASSERT_TRUE(SetDlgItemText(h, IDC_NAME, "hello"));
  char buf[8];
  EXPECT_EQ(GetDlgItemText(h, IDC_NAME, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "hello");
  // The size counts the terminating zero, so a buffer of 3 holds "he" and the returned length is
  // 2.
  EXPECT_EQ(GetDlgItemText(h, IDC_NAME, buf, 3), 2u);
  EXPECT_STREQ(buf, "he");
  // For an id with no control the buffer is emptied, so the "he" from the call before cannot pass
  // for a result.
  EXPECT_EQ(GetDlgItemText(h, 9999, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(SetDlgItemText(h, 9999, "x"));

  ASSERT_TRUE(SetDlgItemInt(h, IDC_NAME, static_cast<UINT>(-42), TRUE));
  GetDlgItemText(h, IDC_NAME, buf, sizeof buf);
  EXPECT_STREQ(buf, "-42");
  // The rules under test: leading blanks are skipped, parsing stops at the first character that is
  // not a digit, no digits at all is a failure, a minus sign needs isSigned, and a value outside
  // the 32-bit range fails with 0. So 4294967295 fits unsigned but 4294967296 does not, and signed
  // input runs from -2147483648 up to, but not including, 2147483648.
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {" 42", TRUE, TRUE, 42},
      {"-7", TRUE, TRUE, static_cast<UINT>(-7)},
      {"-7", FALSE, FALSE, 0},
      {"12abc", TRUE, TRUE, 12},
      {"abc", TRUE, FALSE, 0},
      {"", FALSE, FALSE, 0},
      {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967296", FALSE, FALSE, 0},
      {"2147483648", TRUE, FALSE, 0},
      {"-2147483648", TRUE, TRUE, 0x80000000u},
  };
  for (const Case& c : cases) {
    SetDlgItemText(h, IDC_NAME, c.text);
    // 99 is neither TRUE nor FALSE, so a call that left the flag unwritten would fail the
    // comparison.
    BOOL ok = 99;
    UINT v = GetDlgItemInt(h, IDC_NAME, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }

  EXPECT_TRUE(CheckDlgButton(h, IDC_CHECK, 1));
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_CHECK), 1u);
  // Checking by id works even though Three is disabled; that state only stops the user.
  EXPECT_TRUE(CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, IDC_RADIO3));
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO1), 0u);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO3), 1u);
  EXPECT_EQ(SendDlgItemMessage(h, 9999, kTestBmGetCheck, 0, 0), 0);
}

TEST_F(Dialogs, ResourceDialogWithItsControlsAndBadClassFails) {
  HWND h = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_TEST), nullptr, ScriptProc, 7);
  ASSERT_TRUE(h);
  Keep(h);
  char text[64];
  GetWindowText(h, text, sizeof text);
  EXPECT_STREQ(text, "Resource Dialog");
  GetDlgItemText(h, IDC_CHECK, text, sizeof text);
  EXPECT_STREQ(text, "&Check");
  EXPECT_EQ(SendMessage(h, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(script_.initParam, 7);
  // Both failures must give null and not a partly built dialog: first a template whose class
  // cannot be used, then an id for which no dialog is found.
  EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_BROKEN_CLASS), nullptr, ScriptProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(4242), nullptr, ScriptProc, 0), nullptr);
}

TEST_F(Dialogs, ModalDialogRunsUntilEndDialogWithTheOwnerDisabled) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  bool ownerDisabledInInit = false;
  // Read during WM_INITDIALOG, which proves that the owner is disabled before the dialog procedure
  // first runs and not only once the loop starts.
  script_.onInit = [&](HWND) { ownerDisabledInInit = !IsWindowEnabled(owner); };
  int idle = 0;
  Recorder::Get().handlers[owner] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // The modal loop sends WM_ENTERIDLE to the owner when its queue runs empty. That can happen
    // repeatedly, so the counter lets the keys be injected on the first time only.
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX && ++idle == 1) {
      // The dialog is up and idle: the user types.
      nv::test::Type("x");
      nv::test::Key(VK_TAB);
      nv::test::Key(VK_RETURN);
    }
    return false;
  };
  INT_PTR r = DialogBoxIndirectParam(nullptr, Standard(0), owner, ScriptProc, 0);
  // The "x" goes to the edit, Tab moves to the radio button One, and Enter there falls to the
  // default button, so the result is IDOK.
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(ownerDisabledInInit);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_GE(idle, 1);
  EXPECT_EQ(Commands(script_), (std::vector<WORD>{IDOK}));
}

TEST_F(Dialogs, EndDialogInInitDialogNeverShowsTheDialog) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  bool shown = false;
  script_.onInit = [](HWND h) { EndDialog(h, 55); };
  // Returns false for everything, so it only watches and onInit still runs. A non-zero wParam in
  // WM_SHOWWINDOW means the window is being shown.
  script_.other = [&](HWND, UINT m, WPARAM wp, LPARAM, INT_PTR*) {
    if (m == WM_SHOWWINDOW && wp) shown = true;
    return false;
  };
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, Standard(0), owner, ScriptProc, 0), 55);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialogs, ModalLoopServesThreadMessagesAndSendsFromOtherThreads) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  // Thread messages reach the filter hook while the dialog runs.
  static std::vector<UINT> filtered;
  filtered.clear();
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(lp);
        // Thread messages have no window handle, so DispatchMessage would not deliver them
        // anywhere; the filter hook is where they can be seen. Returning TRUE marks the message as
        // handled.
        if (code == MSGF_DIALOGBOX && !m->hwnd && m->message >= WM_APP) {
          filtered.push_back(m->message);
          return TRUE;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  // Written by the dialog's thread and read by the worker, hence atomic. The worker reads it only
  // after the event is set.
  std::atomic<HWND> dialog{nullptr};
  HANDLE up = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  script_.onInit = [&](HWND h) {
    dialog = h;
    SetEvent(up);
  };
  Recorder::Get().handlers[owner] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_APP + 5) {
      *r = 42;
      return true;
    }
    return false;
  };
  DWORD self = GetCurrentThreadId();
  LRESULT sent = 0;
  // The order matters: the cancel command is posted last, so both thread messages are queued
  // before the one that ends the loop. The wait has a time limit, so a dialog that never
  // initialises cannot block the worker forever.
  auto body = [&]() -> DWORD {
    WaitForSingleObject(up, 20000);
    PostThreadMessage(self, WM_APP + 1, 0, 0);
    // Answered by the dialog's thread while it sits in the modal loop.
    sent = SendMessage(owner, WM_APP + 5, 0, 0);
    PostThreadMessage(self, WM_APP + 2, 0, 0);
    PostMessage(dialog.load(), WM_COMMAND, IDCANCEL, 0);
    return 0;
  };
  HANDLE t = Spawn(&body);
  INT_PTR r = DialogBoxIndirectParam(nullptr, Standard(0), owner, ScriptProc, 0);
  // `sent` is an ordinary variable written by the worker, so it is read only after this join.
  Join(t);
  CloseHandle(up);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(sent, 42);
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
}

TEST_F(Dialogs, ModalDialogOnAWorkerThread) {
  std::atomic<HWND> dialog{nullptr};
  HANDLE up = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The dialog procedure below captures nothing, so it reaches this test's locals through static
  // pointers. The locals stay alive until the worker has been joined.
  static DialogTemplateBuilder* tmpl;
  DialogTemplateBuilder b(DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 80, 40, "Worker");
  b.Item(kDefPush | WS_TABSTOP, 5, 5, 40, 14, IDOK, "OK");
  tmpl = &b;
  static std::atomic<HWND>* dlg;
  static HANDLE* upEvent;
  dlg = &dialog;
  upEvent = &up;
  INT_PTR result = 0;
  auto body = [&]() -> DWORD {
    result = DialogBoxIndirectParam(
        nullptr, tmpl->Get(), nullptr,
        [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
          if (m == WM_INITDIALOG) {
            dlg->store(h);
            SetEvent(*upEvent);
            return TRUE;
          }
          if (m == WM_APP + 3) {
            // A dialog procedure's return value only says whether the message was handled; the
            // real answer goes into DWLP_MSGRESULT, and TRUE makes it count.
            SetWindowLongPtr(h, DWLP_MSGRESULT, 77);
            return TRUE;
          }
          if (m == WM_COMMAND) {
            // The result is a fixed 9 and not the id, so it shows that EndDialog's value comes
            // back through the call on the worker.
            EndDialog(h, 9);
            return TRUE;
          }
          return FALSE;
        },
        0);
    return 0;
  };
  HANDLE t = Spawn(&body);
  ASSERT_EQ(WaitForSingleObject(up, 20000), WAIT_OBJECT_0);
  // DefDlgProc answers with DWLP_MSGRESULT across threads.
  EXPECT_EQ(SendMessage(dialog.load(), WM_APP + 3, 0, 0), 77);
  PostMessage(dialog.load(), WM_COMMAND, IDOK, 0);
  Join(t);
  CloseHandle(up);
  EXPECT_EQ(result, 9);
  EXPECT_FALSE(IsWindow(dialog.load()));
}

TEST_F(Dialogs, QuitDuringAModalLoopEndsItAndStaysQueued) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  // The quit message is already queued when the modal loop starts. The loop has to end with result
  // 0, enable the owner again and put the message back with its exit code, so that an outer loop
  // can see it too.
  PostQuitMessage(3);
  INT_PTR r = DialogBoxIndirectParam(nullptr, Standard(0), owner, ScriptProc, 0);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Dialogs, CloseCommandIsCancel) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  // Posted and not sent, so it is handled by the modal loop after initialisation. WM_CLOSE turns
  // into an IDCANCEL command, on which ScriptProc ends the dialog.
  script_.onInit = [](HWND h) { PostMessage(h, WM_CLOSE, 0, 0); };
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, Standard(0), owner, ScriptProc, 0), IDCANCEL);
}

TEST_F(Dialogs, WorksWithThePlatformControls) {
  WNDCLASS wc;
  // Skips the test when the real control classes are not registered; the other dialog tests use
  // their own test controls.
  if (!GetClassInfo(nullptr, "Button", &wc) || !GetClassInfo(nullptr, "Edit", &wc)) GTEST_SKIP() << "no controls";
  script_.endOnCommand = false;
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, "Controls");
  b.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 100, 12, IDC_NAME, "abc", "Edit")
      .Item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 25, 40, 10, IDC_RADIO1, "&One", "Button")
      .Item(BS_AUTORADIOBUTTON, 5, 37, 40, 10, IDC_RADIO2, "&Two", "Button")
      .Item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 60, 25, 60, 10, IDC_CHECK, "&Check", "Button")
      .Item(BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 90, 80, 50, 14, IDOK, "OK", "Button")
      .Item(BS_PUSHBUTTON | WS_TABSTOP, 145, 80, 50, 14, IDCANCEL, "Cancel", "Button");
  HWND h = Modeless(b.Get());
  ASSERT_TRUE(h);
  PumpDialog(h);
  HWND edit = GetDlgItem(h, IDC_NAME);
  EXPECT_EQ(GetFocus(), edit);
  // Starting from 99 shows that both values were really written. All of "abc" selected means 0 to
  // 3.
  DWORD start = 99, end = 99;
  SendMessage(edit, 0x00B0 /* EM_GETSEL */, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  nv::test::Key(VK_TAB);
  // Both keys are queued before pumping: Tab reaches the radio group at One, then Down moves to
  // Two and checks it.
  nv::test::Key(VK_DOWN);
  PumpDialog(h);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_RADIO2));
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO2), 1u);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_RADIO1), 0u);
  nv::test::KeyDown(VK_MENU);
  nv::test::Key('C');
  nv::test::KeyUp(VK_MENU);
  nv::test::Key(VK_RETURN);
  PumpDialog(h);
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_CHECK), 1u);
  std::vector<WORD> cmds = Commands(script_);
  ASSERT_FALSE(cmds.empty());
  // Only the last command is compared, because real controls may send further notifications that
  // also arrive as WM_COMMAND.
  EXPECT_EQ(cmds.back(), IDOK);
  SetDlgItemInt(h, IDC_NAME, 1234, FALSE);
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(h, IDC_NAME, &ok, FALSE), 1234u);
  EXPECT_TRUE(ok);
}

// ------------------------------------------------------------------ message boxes

TEST_F(Dialogs, ScriptedMessageBoxesRecordAndAnswer) {
  // The scripted answers are used in order. The third box finds none left and gets IDOK, the only
  // answer MB_OK allows.
  nv::test::ScriptedMessageBoxes boxes({IDNO, IDRETRY});
  HWND owner = Top();
  EXPECT_EQ(MessageBox(owner, "Port Connection Failed", "Zerovid", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "again?", nullptr, MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBox(nullptr, "fallback", "t", MB_OK), IDOK);
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].text, "Port Connection Failed");
  EXPECT_EQ(shown[0].caption, "Zerovid");
  EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(shown[1].caption, "");
}

TEST_F(Dialogs, RealMessageBoxIsADialogWithItsButtons) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  nv::test::SoundRecorder sounds;
  HWND box = nullptr;
  std::vector<std::string> buttons;
  std::string caption;
  RECT placed{};
  Recorder::Get().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    // `box` doubles as a flag: only the first idle message is used, so Enter is queued once. For
    // WM_ENTERIDLE, lParam is the handle of the dialog.
    if (m == WM_ENTERIDLE && !box) {
      box = reinterpret_cast<HWND>(lp);
      GetWindowRect(box, &placed);
      char t[64];
      GetWindowText(box, t, sizeof t);
      caption = t;
      // Collects the text of every child window. The expected list holds just the three buttons,
      // so the message and the icon must not be child windows.
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        GetWindowText(c, t, sizeof t);
        buttons.push_back(t);
      }
      // The second button is the default: Enter answers No.
      nv::test::Key(VK_RETURN);
    }
    return false;
  };
  EXPECT_EQ(MessageBox(owner, "Save changes?", "Logger", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(caption, "Logger");
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
  // Centred over its owner.
  RECT o;
  GetWindowRect(owner, &o);
  // Compares sums of opposite edges, which are twice the centres and avoid halving. A tolerance of
  // 1 allows half a pixel: edges 100 and 201 against an owner centred on 150 give 301 against 300.
  EXPECT_NEAR(placed.left + placed.right, o.left + o.right, 1);
  EXPECT_NEAR(placed.top + placed.bottom, o.top + o.bottom, 1);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(IsWindowEnabled(owner));
  auto s = sounds.Sounds();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, static_cast<UINT>(NV_SOUND_MESSAGEBEEP));
  // The sound gets the icon bits alone, without the button and default-button bits of the type.
  EXPECT_EQ(s[0].type, static_cast<UINT>(MB_ICONQUESTION));
}

// A short text under a long caption: the box is wide enough for the whole
// caption, so its title is read in full and not cut to "Message...".
TEST_F(Dialogs, AMessageBoxIsWideEnoughForItsCaption) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  const char* caption = "Messages that arrived while the log was closed";
  RECT placed{};
  Recorder::Get().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    // A right edge of 0 stands for "not measured yet", so only the first idle message measures the
    // box and presses Enter.
    if (m == WM_ENTERIDLE && placed.right == 0) {
      GetWindowRect(reinterpret_cast<HWND>(lp), &placed);
      nv::test::Key(VK_RETURN);
    }
    return false;
  };
  EXPECT_EQ(MessageBox(owner, "Done.", caption, MB_OK), IDOK);
  HDC dc = GetDC(owner);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent{};
  GetTextExtentPoint32(dc, caption, static_cast<int>(strlen(caption)), &extent);
  SelectObject(dc, old);
  ReleaseDC(owner, dc);
  // The text width alone would not do, because the caption bar also holds its button; one caption
  // height is added as the least room for it.
  EXPECT_GT(placed.right - placed.left, extent.cx + GetSystemMetrics(SM_CYCAPTION)) << "the caption is " << extent.cx << " pixels wide";
}

// What a message box shows of its icon (the 32 x 32 pixels at its top left):
// the colour of the icon's face, and for the middle column the runs of marks
// (pixels neither face nor background) between the face's first and last
// pixel: the parts of the glyph that the column crosses, top first.
struct IconSeen {
  COLORREF face = CLR_INVALID;
  std::vector<std::pair<int, int>> middleRuns;  // first row, length
  // Takes x before y, while the array is indexed by row first. Both must lie in 0 to 31.
  bool Mark(int x, int y) const { return kind[y][x] == 2; }
  int kind[32][32] = {};  // 0 background, 1 face, 2 mark
};

// Sorts the pixels into background, face and mark without knowing the colours beforehand: the
// corner gives the background, the most frequent other colour is the face, and whatever remains is
// a mark.
IconSeen SeeIcon(HWND box) {
  IconSeen seen;
  COLORREF px[32][32];
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) px[y][x] = nv::test::WindowPixel(box, 12 + x, 12 + y);
  const COLORREF background = px[0][0];  // the icon's corners are clear
  std::map<COLORREF, int> counts;
  for (auto& row : px)
    for (COLORREF c : row)
      if (c != background) ++counts[c];
  // The first test short-circuits while no face is chosen, so the lookup only meets keys already
  // in the map and adds nothing during the loop. On a tie the colour that comes first in map order
  // stays.
  for (auto& [c, n] : counts)
    if (seen.face == CLR_INVALID || n > counts[seen.face]) seen.face = c;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) seen.kind[y][x] = px[y][x] == background ? 0 : px[y][x] == seen.face ? 1 : 2;
  // Finds the first and last face pixel of column 15. Marks outside them, such as an outline
  // around the face, are left out of the runs.
  int first = -1, last = -1;
  for (int y = 0; y < 32; ++y) {
    if (seen.kind[y][15] != 1) continue;
    if (first < 0) first = y;
    last = y;
  }
  for (int y = first; first >= 0 && y <= last; ++y) {
    if (!seen.Mark(15, y)) continue;
    // A run ends just before first row + length. A run {10, 3} covers rows 10 to 12, so a mark at
    // row 13 makes it {10, 4}, while one at row 15 starts a new run.
    if (!seen.middleRuns.empty() && seen.middleRuns.back().first + seen.middleRuns.back().second == y)
      ++seen.middleRuns.back().second;
    else
      seen.middleRuns.push_back({y, 1});
  }
  return seen;
}

// Each kind of message box shows its own glyph on its icon, so that an error,
// a question, a warning and a notice can be told apart at a glance.
TEST_F(Dialogs, MessageBoxIconsShowTheirGlyphs) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  HWND box = nullptr;
  IconSeen seen;
  Recorder::Get().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_ENTERIDLE && !box) {
      box = reinterpret_cast<HWND>(lp);
      // Forces the box to paint now, so that the pixels read next are those of the finished icon.
      UpdateWindow(box);
      seen = SeeIcon(box);
      nv::test::Key(VK_RETURN);
    }
    return false;
  };
  auto show = [&](UINT icon) {
    // The handler acts only while `box` is null, so this reset makes it look at the new box.
    // `seen` is returned by value and the next call cannot change an earlier result.
    box = nullptr;
    EXPECT_EQ(MessageBox(owner, "A message", "Logger", MB_OK | icon), IDOK);
    EXPECT_NE(box, nullptr);
    return seen;
  };
  auto length = [](const std::pair<int, int>& run) { return run.second; };

  // An error: a cross on red. The middle column crosses it once, where the
  // strokes meet; the strokes run along the diagonals, not along the axes.
  IconSeen error = show(MB_ICONERROR);
  EXPECT_GT(GetRValue(error.face), 2 * GetBValue(error.face));
  ASSERT_EQ(error.middleRuns.size(), 1u);
  EXPECT_NEAR(error.middleRuns[0].first + error.middleRuns[0].second / 2, 15, 1);
  // Offsets of 5 test the points (10, 10), (10, 20), (20, 10) and (20, 20) on the diagonals, which
  // must be marked, and the four points straight left, right, above and below the centre, which
  // must not be.
  for (int d : {-5, 5}) {
    EXPECT_TRUE(error.Mark(15 + d, 15 + d) && error.Mark(15 + d, 15 - d)) << d;
    EXPECT_FALSE(error.Mark(15 + d, 15) || error.Mark(15, 15 + d)) << d;
  }

  // A question: a question mark on blue; the column crosses its hook, its
  // stem and, apart from them, its dot. The hook reaches left of the stem.
  IconSeen question = show(MB_ICONQUESTION);
  EXPECT_GT(GetBValue(question.face), 2 * GetRValue(question.face));
  ASSERT_EQ(question.middleRuns.size(), 3u);
  EXPECT_LT(length(question.middleRuns[2]), length(question.middleRuns[1]) + length(question.middleRuns[0]));
  bool hookLeft = false;
  // Covers the rows from the top of the hook to where the second run begins, in columns 8 to 12,
  // left of the middle column. A single marked pixel is enough.
  for (int y = question.middleRuns[0].first; y < question.middleRuns[1].first; ++y)
    for (int x = 8; x < 13; ++x) hookLeft = hookLeft || question.Mark(x, y);
  EXPECT_TRUE(hookLeft);

  // A warning: an exclamation mark on yellow: a long bar above a short dot.
  IconSeen warning = show(MB_ICONWARNING);
  EXPECT_GT(GetGValue(warning.face), 2 * GetBValue(warning.face));
  EXPECT_GT(GetRValue(warning.face), 2 * GetBValue(warning.face));
  ASSERT_EQ(warning.middleRuns.size(), 2u);
  EXPECT_GT(length(warning.middleRuns[0]), 2 * length(warning.middleRuns[1]));

  // A notice: an "i" on blue: a short dot above a long stem.
  IconSeen notice = show(MB_ICONINFORMATION);
  EXPECT_GT(GetBValue(notice.face), 2 * GetRValue(notice.face));
  ASSERT_EQ(notice.middleRuns.size(), 2u);
  // The proportions of the warning turned upside down, which keeps the two glyphs with two runs
  // apart.
  EXPECT_GT(length(notice.middleRuns[1]), 2 * length(notice.middleRuns[0]));
}

TEST_F(Dialogs, MessageBoxEscapeAndMnemonics) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  // Escape in a box with OK alone answers OK.
  nv::test::Key(VK_ESCAPE);
  EXPECT_EQ(MessageBox(owner, "Done", "t", MB_OK), IDOK);
  // Yes/No has no Cancel: Escape does nothing, the Y mnemonic answers.
  nv::test::Key(VK_ESCAPE);
  // Both keys are queued before the box exists and its own loop reads them in turn. IDYES
  // therefore also shows that Escape did not close the box first.
  nv::test::Key('Y');
  EXPECT_EQ(MessageBox(owner, "Sure?", "t", MB_YESNO), IDYES);
  nv::test::Key(VK_ESCAPE);
  EXPECT_EQ(MessageBox(owner, "Sure?", "t", MB_OKCANCEL), IDCANCEL);
  // A bad owner: no box.
  EXPECT_EQ(MessageBox(reinterpret_cast<HWND>(0x7FFFFFF0), "x", "y", MB_OK), 0);
}

TEST_F(Dialogs, MessageBoxLoopTellsTheFiltersItIsAMessageBox) {
  HWND owner = Top();
  nv::test::RunUntilIdle();
  static std::vector<int> codes;
  codes.clear();
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(lp);
        // Records the code the loop passes to the hook for one marked thread message, so the
        // single expected entry tells a message box loop from a dialog loop.
        if (!m->hwnd && m->message == WM_APP + 9) {
          codes.push_back(code);
          return TRUE;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  // Posted ahead of Enter, so that the message is waiting when the loop starts and passes the
  // filter before the box is answered.
  PostThreadMessage(GetCurrentThreadId(), WM_APP + 9, 0, 0);
  nv::test::Key(VK_RETURN);
  EXPECT_EQ(MessageBox(owner, "x", "y", MB_OK), IDOK);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(codes, (std::vector<int>{MSGF_MESSAGEBOX}));
}

TEST_F(Dialogs, MessageBeepGoesToTheSoundSink) {
  nv::test::SoundRecorder sounds;
  // The type is passed on as given: 0xFFFFFFFF asks for the simple beep and must not be changed
  // into an icon sound.
  MessageBeep(0xFFFFFFFF);
  MessageBeep(MB_ICONHAND);
  auto s = sounds.Sounds();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].type, 0xFFFFFFFFu);
  EXPECT_EQ(s[1].type, static_cast<UINT>(MB_ICONHAND));
}

}  // namespace
