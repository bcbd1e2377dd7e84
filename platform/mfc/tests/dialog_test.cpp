// Dialogs and data exchange: conversions and ranges of every type with
// their messages, the focus after a failure, OK that does not end, the
// choice controls, DDX_Control, the modal loop's idle messages and a modal
// dialog on a worker thread.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/dialogscript.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Exercises dialog data exchange, the modal loop and the colour chooser with nobody at the screen.
// A test puts its DDX and DDV calls into a dialog's exchange function, which UpdateData reaches
// through DoDataExchange: TRUE reads controls into variables, FALSE writes them out. Modeless
// tests create the dialog and call UpdateData themselves, while modal tests build a DialogScript
// before DoModal, because DoModal blocks until something ends the dialog. Message boxes and common
// dialogs are answered and recorded by scripted objects, which have to exist before the call that
// raises one.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT IDD_EXCHANGE = 400, IDD_CHOICES = 401;
constexpr int IDC_FIRST = 1001, IDC_VALUE = 1002;
constexpr int IDC_RADIO = 1010, IDC_CHECK = 1020, IDC_COMBO = 1030, IDC_LIST = 1040;

// A dialog whose exchange is the test's.
class CScriptedDialog : public CDialog {
 public:
  explicit CScriptedDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}
  // Runs on each UpdateData, including the one OnInitDialog makes. The tests' lambdas capture
  // locals by reference, so those locals have to be alive whenever an exchange can happen.
  std::function<void(CDataExchange*)> exchange;
  // The lParam of each idle kick in arrival order, which lets a test check the loop's own idle
  // count.
  std::vector<LPARAM> kicks;
  // Negative means the idle handler asks for no further idle time and leaves the dialog open. A
  // positive n ends the dialog with IDOK at the nth recorded kick.
  int endAfterKicks = -1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // Calling an empty std::function throws, and some tests create or run a dialog without setting
    // an exchange, so an unset one has to count as nothing to exchange.
    if (exchange) exchange(pDX);
  }
  afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam) {
    EXPECT_EQ(wParam, static_cast<WPARAM>(MSGF_DIALOGBOX));
    kicks.push_back(lParam);
    // FALSE tells the modal loop that idle work is done, so it goes back to waiting for messages.
    if (endAfterKicks < 0) return FALSE;
    // The size is compared after the push: with endAfterKicks at 3, the kicks carrying 0, 1 and 2
    // are recorded and the third one ends the dialog.
    if (static_cast<int>(kicks.size()) >= endAfterKicks) EndDialog(IDOK);
    return TRUE;  // more idle work wanted: the loop kicks again at once
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CScriptedDialog, CDialog)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so that the control classes are registered
  // before a dialog template is instantiated.
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
};

// ------------------------------------------------------------ DDX/DDV table
// Each row reads one text into one type (optionally with a range) and gives
// the value as text; a failing row names the message it must show.
template <class T>
std::string Show(T v) {
  // The branch is picked at compile time by type, which keeps one expected-text column usable for
  // integers and reals alike.
  if constexpr (std::is_floating_point_v<T>) {
    char buf[64];
    // Nine significant digits are enough to tell two different floats apart, and %g drops trailing
    // zeros: 2.5 shows as "2.5" and 1e3 as "1000".
    snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
  } else if constexpr (std::is_signed_v<T>) {
    return std::to_string(static_cast<long long>(v));
  } else {
    // Unsigned types need their own widening: the largest ULONGLONG cast to long long would print
    // as -1. Widening also makes a BYTE of 255 print as a number and not as a character.
    return std::to_string(static_cast<unsigned long long>(v));
  }
}

using Reader = std::function<std::string(CDataExchange*)>;

// Builds a reader that converts the text of IDC_VALUE to T. A failed conversion leaves DDX_Text by
// an exception, so Show is reached just for a value that converted.
template <class T>
Reader Read() {
  return [](CDataExchange* pDX) {
    T v{};
    DDX_Text(pDX, IDC_VALUE, v);
    return Show(v);
  };
}

// T is named by the caller and Fn is deduced, so the literal bounds of a row convert to the type
// the DDV function expects. The DDV call comes straight after the DDX call because a validation
// failure is reported against the control exchanged last. The text "0" with the range 1 to 10
// converts without trouble and fails in ddv.
template <class T, class Fn>
Reader ReadIn(Fn ddv, T lo, T hi) {
  return [ddv, lo, hi](CDataExchange* pDX) {
    T v{};
    DDX_Text(pDX, IDC_VALUE, v);
    ddv(pDX, v, lo, hi);
    return Show(v);
  };
}

// An empty message marks a row that has to succeed. A row with a message has to fail, and its
// value column is not looked at.
struct ExchangeRow {
  const char* what;
  const char* text;
  Reader read;
  std::string value;    // expected value when the read succeeds
  std::string message;  // expected message when it fails
};

TEST_F(DialogTest, TextExchangeConvertsEachTypeAndReportsFailuresWithTheStandardMessages) {
  // Signedness decides between the integer and the positive integer text. BYTE is the exception
  // and names its bounds even without a DDV call, whereas a short of 32768 gets the general
  // integer text.
  const std::string kInt = "Enter an integer.", kUInt = "Enter a positive integer.", kReal = "Enter a number.",
                    kByte = "Enter an integer between 0 and 255.";
  // Limits are probed at the edge and one step past it: 255 and 256 for BYTE, -32768 and 32768 for
  // short, 18446744073709551615 and one more for ULONGLONG. Surrounding blanks are accepted, but
  // blanks alone count as no number. For reals, 1e39 is beyond what a float holds, and "nan" is
  // refused although the C library's own parser would take it.
  const std::vector<ExchangeRow> rows = {
      {"byte", "255", Read<BYTE>(), "255", ""},
      {"byte over", "256", Read<BYTE>(), "", kByte},
      {"byte negative", "-1", Read<BYTE>(), "", kByte},
      {"short min", "-32768", Read<short>(), "-32768", ""},
      {"short over", "32768", Read<short>(), "", kInt},
      {"ushort", "65535", Read<unsigned short>(), "65535", ""},
      {"ushort negative", "-3", Read<unsigned short>(), "", kUInt},
      {"int with blanks", "  -42 ", Read<int>(), "-42", ""},
      {"int plus sign", "+7", Read<int>(), "7", ""},
      {"int empty", "", Read<int>(), "", kInt},
      {"int blanks only", "   ", Read<int>(), "", kInt},
      {"int trailing junk", "12a", Read<int>(), "", kInt},
      {"int decimal point", "1.5", Read<int>(), "", kInt},
      {"int over", "2147483648", Read<int>(), "", kInt},
      {"uint max", "4294967295", Read<UINT>(), "4294967295", ""},
      {"uint negative", "-1", Read<UINT>(), "", kUInt},
      {"uint empty", "", Read<UINT>(), "", kUInt},
      {"long", "-2147483648", Read<long>(), "-2147483648", ""},
      {"dword over", "4294967296", Read<DWORD>(), "", kUInt},
      {"longlong", "-9223372036854775808", Read<LONGLONG>(), "-9223372036854775808", ""},
      {"longlong over", "9223372036854775808", Read<LONGLONG>(), "", kInt},
      {"ulonglong max", "18446744073709551615", Read<ULONGLONG>(), "18446744073709551615", ""},
      {"ulonglong over", "18446744073709551616", Read<ULONGLONG>(), "", kUInt},
      {"ulonglong negative", "-5", Read<ULONGLONG>(), "", kUInt},
      {"float", "2.5", Read<float>(), "2.5", ""},
      {"float exponent", " 1e3 ", Read<float>(), "1000", ""},
      {"float over", "1e39", Read<float>(), "", kReal},
      {"float junk", "2.5x", Read<float>(), "", kReal},
      {"double", "-0.125", Read<double>(), "-0.125", ""},
      {"double empty", "", Read<double>(), "", kReal},
      {"double not a number", "nan", Read<double>(), "", kReal},
      {"int in range", "10", ReadIn<int>(DDV_MinMaxInt, 1, 10), "10", ""},
      {"int below range", "0", ReadIn<int>(DDV_MinMaxInt, 1, 10), "", "Enter an integer between 1 and 10."},
      {"negative range", "5", ReadIn<int>(DDV_MinMaxInt, -3, 3), "", "Enter an integer between -3 and 3."},
      {"byte range", "9", ReadIn<BYTE>(DDV_MinMaxByte, 10, 20), "", "Enter an integer between 10 and 20."},
      {"short range", "-9", ReadIn<short>(DDV_MinMaxShort, -8, 8), "", "Enter an integer between -8 and 8."},
      {"uint range", "4000000000", ReadIn<UINT>(DDV_MinMaxUInt, 0, 3000000000u), "",
       "Enter an integer between 0 and 3000000000."},
      {"long range", "7", ReadIn<long>(DDV_MinMaxLong, 7, 9), "7", ""},
      {"dword range", "10", ReadIn<DWORD>(DDV_MinMaxDWord, 1, 9), "", "Enter an integer between 1 and 9."},
      {"longlong range", "-1", ReadIn<LONGLONG>(DDV_MinMaxLongLong, 0, 5000000000LL), "",
       "Enter an integer between 0 and 5000000000."},
      {"ulonglong range", "6", ReadIn<ULONGLONG>(DDV_MinMaxULongLong, 1, 5), "", "Enter an integer between 1 and 5."},
      {"float range", "1.5", ReadIn<float>(DDV_MinMaxFloat, 0.f, 1.f), "", "Enter a number between 0 and 1."},
      {"double range", "-0.5", ReadIn<double>(DDV_MinMaxDouble, -0.25, 0.75), "",
       "Enter a number between -0.25 and 0.75."},
      {"double in range", "0.75", ReadIn<double>(DDV_MinMaxDouble, -0.25, 0.75), "0.75", ""},
  };

  // One modeless dialog serves all rows, so each row has to set the text, the focus and the
  // exchange again and not rely on what the row before left.
  CScriptedDialog dlg(IDD_EXCHANGE);
  ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));
  for (const ExchangeRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Built anew for each row, so the count covers that row's messages alone.
    nv::test::ScriptedMessageBoxes boxes;
    // After the text is set, the focus is parked on the other control. Finding it on IDC_VALUE
    // later then proves that the failure moved it there.
    dlg.SetDlgItemText(IDC_VALUE, row.text);
    ::SetFocus(dlg.GetDlgItem(IDC_FIRST)->m_hWnd);
    std::string got;
    bool readAfter = false;
    CString first;
    // The flag and the second field come after the row's read. A failure has to unwind past both,
    // which shows that validation stops at the first bad control.
    dlg.exchange = [&](CDataExchange* pDX) {
      got = row.read(pDX);
      readAfter = true;
      DDX_Text(pDX, IDC_FIRST, first);
    };
    // UpdateData catches the failure's exception itself and turns it into FALSE, so nothing
    // reaches the loop here.
    BOOL ok = dlg.UpdateData(TRUE);
    if (row.message.empty()) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(got, row.value);
      EXPECT_EQ(boxes.Count(), 0u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(readAfter) << "the exchange goes on after a failure";
      auto shown = boxes.Boxes();
      // This one is fatal because the next line indexes the first box.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, row.message);
      EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_VALUE)->m_hWnd) << "focus stays on the failing control";
    }
  }
  dlg.DestroyWindow();
}

TEST_F(DialogTest, WritingFormatsValuesAndMaxCharsLimitsAndValidates) {
  CScriptedDialog dlg(IDD_EXCHANGE);
  ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));
  struct Row {
    std::function<void(CDataExchange*)> write;
    const char* text;
  };
  // Each lambda holds its value in a named local since DDX_Text takes a reference in both
  // directions. Reals are written with the digits their type can vouch for: 0.1f gives "0.1" and
  // not 0.100000001, and a third as a double gives fifteen digits.
  const std::vector<Row> rows = {
      {[](CDataExchange* p) { BYTE v = 200; DDX_Text(p, IDC_VALUE, v); }, "200"},
      {[](CDataExchange* p) { int v = -17; DDX_Text(p, IDC_VALUE, v); }, "-17"},
      {[](CDataExchange* p) { ULONGLONG v = 18446744073709551615ull; DDX_Text(p, IDC_VALUE, v); },
       "18446744073709551615"},
      {[](CDataExchange* p) { float v = 0.1f; DDX_Text(p, IDC_VALUE, v); }, "0.1"},
      {[](CDataExchange* p) { double v = 1.0 / 3; DDX_Text(p, IDC_VALUE, v); }, "0.333333333333333"},
      {[](CDataExchange* p) { CString v = "text"; DDX_Text(p, IDC_VALUE, v); }, "text"},
  };
  for (const Row& row : rows) {
    dlg.exchange = row.write;
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    CString text;
    dlg.GetDlgItemText(IDC_VALUE, text);
    EXPECT_STREQ(text, row.text);
  }

  CString value = "abcdef";
  // DDV_MaxChars does two jobs. On writing it gives the edit control a typing limit, and on
  // reading it checks the length of the string that came back.
  dlg.exchange = [&](CDataExchange* p) {
    DDX_Text(p, IDC_VALUE, value);
    DDV_MaxChars(p, value, 4);
  };
  // The six characters of "abcdef" exceed the limit of 4, yet the write succeeds, because length
  // is validated on reading and not on writing.
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_VALUE, EM_GETLIMITTEXT), 4);
  dlg.SetDlgItemText(IDC_VALUE, "abcde");  // set by the program, past the user's limit
  nv::test::ScriptedMessageBoxes boxes;
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Enter no more than 4 characters.");
  dlg.DestroyWindow();
}

TEST_F(DialogTest, ChoiceControlsRoundTrip) {
  CScriptedDialog dlg(IDD_CHOICES);
  ASSERT_TRUE(dlg.Create(IDD_CHOICES));
  // The strings are added in alphabetical order, so index 0 is "alpha" and 2 is "gamma" whether or
  // not a control sorts its items.
  for (const char* s : {"alpha", "beta", "gamma"}) {
    dlg.SendDlgItemMessage(IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    dlg.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  struct State {
    int radio, check, cbIndex, lbIndex;
    CString cb, lb;
  };
  // The returned function keeps a reference to the State it was given, so that State has to
  // outlive the UpdateData call using it.
  auto exchange = [](State& s) {
    return [&s](CDataExchange* p) {
      DDX_Radio(p, IDC_RADIO, s.radio);
      DDX_Check(p, IDC_CHECK, s.check);
      DDX_CBIndex(p, IDC_COMBO, s.cbIndex);
      DDX_LBIndex(p, IDC_LIST, s.lbIndex);
    };
  };
  // Strings get an exchange of their own because they drive the same selections as the indexes. In
  // one exchange, the later write would override the earlier.
  auto strings = [](State& s) {
    return [&s](CDataExchange* p) {
      DDX_CBString(p, IDC_COMBO, s.cb);
      DDX_LBString(p, IDC_LIST, s.lb);
    };
  };
  struct Row {
    State in;
    State out;  // what reading gives back
  };
  // The first row picks the third radio button, sets the check, and selects "beta" in the combo
  // and "alpha" in the list. For radio and index fields, -1 stands for no choice.
  const std::vector<Row> rows = {
      {{2, 1, 1, 0, "", ""}, {2, 1, 1, 0, "", ""}},
      {{0, 0, 2, 2, "", ""}, {0, 0, 2, 2, "", ""}},
      {{-1, 0, -1, -1, "", ""}, {-1, 0, -1, -1, "", ""}},  // nothing chosen
      {{7, 0, 0, 0, "", ""}, {-1, 0, 0, 0, "", ""}},       // no such button: none checked
  };
  for (const Row& row : rows) {
    // Reading goes into a separate, zeroed State, so a -1 found in it must have come from the
    // controls and not from the value written.
    State in = row.in, out{};
    dlg.exchange = exchange(in);
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    dlg.exchange = exchange(out);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(out.radio, row.out.radio);
    EXPECT_EQ(out.check, row.out.check);
    EXPECT_EQ(out.cbIndex, row.out.cbIndex);
    EXPECT_EQ(out.lbIndex, row.out.lbIndex);
  }
  // A drop list keeps its selection for a text it does not have (it has no
  // edit to take it); the list box drops its selection.
  const std::vector<std::tuple<const char*, const char*, const char*>> texts = {
      {"beta", "beta", "beta"}, {"gam", "gamma", "gamma"}, {"", "", nullptr}, {"zeta", "", nullptr}};
  // Strings are matched by prefix, as "gam" selects "gamma" in both controls. A string without a
  // match leaves the list box with no selection, which reads back as empty.
  for (const auto& [write, read, readCombo] : texts) {
    SCOPED_TRACE(write);
    State in{}, out{};
    in.cb = in.lb = write;
    dlg.exchange = strings(in);
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    dlg.exchange = strings(out);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_STREQ(out.lb, read);
    // A null readCombo skips the combo check: its kept selection depends on the row before, not on
    // the text just written.
    if (readCombo) {
      EXPECT_STREQ(out.cb, readCombo);
    }
  }
  dlg.DestroyWindow();
}

TEST_F(DialogTest, DdxControlAttachesOnceAndLetsGoWithTheDialog) {
  // Declared before the dialog, so it is destroyed after it and is still valid when the dialog's
  // window lets go of it.
  CWnd edit;
  CScriptedDialog dlg(IDD_EXCHANGE);
  dlg.exchange = [&](CDataExchange* p) { DDX_Control(p, IDC_VALUE, edit); };
  ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));  // OnInitDialog exchanges once
  HWND h = ::GetDlgItem(dlg.m_hWnd, IDC_VALUE);
  EXPECT_EQ(edit.m_hWnd, h);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), &edit);
  EXPECT_TRUE(dlg.UpdateData(TRUE));  // already attached: left alone
  EXPECT_EQ(CWnd::FromHandlePermanent(h), &edit);

  // A control another object holds cannot be taken.
  CWnd other;
  dlg.exchange = [&](CDataExchange* p) { DDX_Control(p, IDC_VALUE, other); };
  // The handle already maps to edit. Attaching a second object would give one window two owners,
  // so the exchange fails and other stays without a handle.
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_EQ(other.m_hWnd, nullptr);
  dlg.DestroyWindow();
  // Destroying the dialog destroys its child controls, and the attached object clears its handle
  // as its window goes. Without that, edit would keep a stale handle.
  EXPECT_EQ(edit.m_hWnd, nullptr);
}

// ---------------------------------------------------------------- modal
TEST_F(DialogTest, ModalOkWithABadValueStaysOpenUntilTheValueIsGood) {
  // Lies inside the range 1 to 9 used below, so the text written at the start is one that OK would
  // accept.
  int value = 5;
  CScriptedDialog dlg(IDD_EXCHANGE);
  dlg.exchange = [&](CDataExchange* p) {
    DDX_Text(p, IDC_VALUE, value);
    DDV_MinMaxInt(p, value, 1, 9);
  };
  nv::test::ScriptedMessageBoxes boxes;
  std::vector<std::string> seen;
  nv::test::DialogScript script(
      [&](HWND h) {
        char text[32] = {};
        ::GetDlgItemText(h, IDC_VALUE, text, sizeof text);
        seen.push_back(text);  // written by OnInitDialog
        ::SetDlgItemText(h, IDC_VALUE, "12");
        ::SendMessage(h, WM_COMMAND, IDOK, 0);
        // SendMessage returns after the OK handler has finished, so the outcome can be read at
        // once. The 12 converts but fails the range 1 to 9, which has to leave the dialog open
        // with the focus on the field. The 8 sent afterwards passes and closes it.
        seen.push_back(::IsWindowVisible(h) ? "open" : "closed");
        seen.push_back(::GetFocus() == ::GetDlgItem(h, IDC_VALUE) ? "focus" : "elsewhere");
        ::SetDlgItemText(h, IDC_VALUE, "8");
        ::SendMessage(h, WM_COMMAND, IDOK, 0);
      },
      nv::test::DialogMatch::Template(IDD_EXCHANGE));
  // The script runs from within this call, so what it recorded is complete once DoModal returns.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "open", "focus"}));
  EXPECT_EQ(value, 8);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Enter an integer between 1 and 9.");
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, ModalCancelKeepsValuesAndAMissingTemplateFails) {
  int value = 3;
  CScriptedDialog dlg(IDD_EXCHANGE);
  // Without an exchange on cancel, the 77 typed by the script is dropped and value keeps its 3.
  dlg.exchange = [&](CDataExchange* p) { DDX_Text(p, IDC_VALUE, value); };
  nv::test::DialogScript script([](HWND h) {
    ::SetDlgItemText(h, IDC_VALUE, "77");
    ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(value, 3);

  // No template has this id, so no window is created and DoModal returns -1, a value that cannot
  // be mistaken for IDOK or IDCANCEL.
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
}

// An owner that records what the modal loop tells it.
class COwner : public CWnd {
 public:
  int enterIdle = 0;
  // The window named in the latest idle message, kept as a handle so that it can still be compared
  // after the dialog is gone.
  HWND idleDialog = nullptr;

 protected:
  afx_msg void OnEnterIdle(UINT why, CWnd* who) {
    // WM_ENTERIDLE is sent for menus as well as for dialogs, so the reason is checked before
    // counting.
    if (why == MSGF_DIALOGBOX) ++enterIdle;
    idleDialog = who ? who->m_hWnd : nullptr;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

TEST_F(DialogTest, ModalLoopKicksTheDialogAndTellsTheOwnerWhileIdle) {
  COwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CScriptedDialog dlg(IDD_EXCHANGE, &owner);
  bool ownerDisabled = false;
  HWND dialog = nullptr;
  nv::test::DialogScript script([&](HWND h) {
    dialog = h;
    ownerDisabled = !::IsWindowEnabled(owner.m_hWnd);
    // Until this is set the handler answers FALSE and does not end the dialog. Setting it here
    // lets the loop's own kicks finish the run, with no command sent.
    dlg.endAfterKicks = 3;  // ends from its own idle handler
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ownerDisabled);
  // The owner has to be usable again by the time DoModal returns, not at some later message.
  EXPECT_TRUE(owner.IsWindowEnabled());
  // The count grows while the dialog asks for more idle time.
  EXPECT_EQ(dlg.kicks, (std::vector<LPARAM>{0, 1, 2}));
  // Just a lower bound: how often the loop goes idle depends on the messages that happen to
  // arrive.
  EXPECT_GE(owner.enterIdle, 1);
  EXPECT_EQ(owner.idleDialog, dialog);
  owner.DestroyWindow();
}

// A modal dialog over a frame is modal to all of it: a modeless window the
// frame owns goes still while the dialog runs, and comes back after it; a
// window that was disabled before stays so.
TEST_F(DialogTest, AModalDialogOverAFrameStillsTheFramesOtherWindows) {
  auto* frame = new CFrameWnd;  // deletes itself
  ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  CWnd sheet, stillDisabled;
  ASSERT_TRUE(sheet.CreateEx(0, nullptr, "sheet", WS_POPUP | WS_VISIBLE, 20, 20, 100, 80, frame->m_hWnd, nullptr));
  ASSERT_TRUE(
      stillDisabled.CreateEx(0, nullptr, "off", WS_POPUP | WS_VISIBLE, 40, 40, 100, 80, frame->m_hWnd, nullptr));
  // Disabled before the dialog starts. The modal loop has to remember which windows it disabled
  // itself, or it would wrongly enable this one at the end.
  stillDisabled.EnableWindow(FALSE);
  CScriptedDialog dlg(IDD_EXCHANGE, frame);
  // Each flag starts at the opposite of what is expected, so a script that did not run would fail
  // the checks.
  bool frameEnabled = true, sheetEnabled = true, dialogEnabled = false;
  nv::test::DialogScript script([&](HWND h) {
    frameEnabled = ::IsWindowEnabled(frame->m_hWnd);
    sheetEnabled = ::IsWindowEnabled(sheet.m_hWnd);
    dialogEnabled = ::IsWindowEnabled(h);
    ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(frameEnabled);
  EXPECT_FALSE(sheetEnabled);
  EXPECT_TRUE(dialogEnabled);
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_TRUE(sheet.IsWindowEnabled());
  EXPECT_FALSE(stillDisabled.IsWindowEnabled());

  // A dialog of a window the frame owns (a floating bar) is modal to the
  // whole frame as well.
  CWnd floating;
  ASSERT_TRUE(
      floating.CreateEx(0, nullptr, "floating", WS_POPUP | WS_VISIBLE, 60, 60, 100, 80, frame->m_hWnd, nullptr));
  CScriptedDialog fromFloating(IDD_EXCHANGE, &floating);
  bool floatingEnabled = true;
  HWND owner = nullptr;
  nv::test::DialogScript second([&](HWND h) {
    frameEnabled = ::IsWindowEnabled(frame->m_hWnd);
    sheetEnabled = ::IsWindowEnabled(sheet.m_hWnd);
    floatingEnabled = ::IsWindowEnabled(floating.m_hWnd);
    // The dialog stays owned by the floating window even though the whole frame is disabled, so
    // the reach of modality does not come from changing the owner.
    owner = ::GetWindow(h, GW_OWNER);
    ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(fromFloating.DoModal(), IDCANCEL);
  EXPECT_EQ(owner, floating.m_hWnd);
  EXPECT_FALSE(frameEnabled);
  EXPECT_FALSE(sheetEnabled);
  EXPECT_FALSE(floatingEnabled);
  for (CWnd* w : {static_cast<CWnd*>(frame), &sheet, &floating}) EXPECT_TRUE(w->IsWindowEnabled());
  EXPECT_FALSE(stillDisabled.IsWindowEnabled());
  // The windows held by local objects go before the frame that owns them. The frame comes last
  // because destroying it also deletes the object, after which the pointer is no longer usable.
  floating.DestroyWindow();
  sheet.DestroyWindow();
  stillDisabled.DestroyWindow();
  frame->DestroyWindow();
}

// A program that stills its frame around a question asked over a modeless
// window of the frame: once the frame takes input again, the modeless window
// has the keyboard back.
TEST_F(DialogTest, AQuestionOverAModelessWindowOfAStilledFrameGivesItTheKeyboardBack) {
  auto* frame = new CFrameWnd;  // deletes itself
  ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  CWnd modeless;
  ASSERT_TRUE(modeless.CreateEx(0, nullptr, "modeless", WS_POPUP | WS_VISIBLE | WS_CAPTION, 20, 20, 200, 150,
                                frame->m_hWnd, nullptr));
  ::SetForegroundWindow(modeless.m_hWnd);
  ASSERT_EQ(::GetActiveWindow(), modeless.m_hWnd);
  bool asked = false;
  nv::test::DialogScript script([&](HWND h) {
    asked = true;
    ::EndDialog(h, IDOK);
  });
  // The order matters: the frame is disabled before the question and enabled after it, so the
  // frame cannot take the activation while the box closes.
  frame->EnableWindow(FALSE);
  // The system message box is a dialog too, so the script answers it, and its EndDialog value
  // becomes the return value here.
  EXPECT_EQ(::MessageBox(modeless.m_hWnd, "question", "q", MB_OKCANCEL), IDOK);
  frame->EnableWindow(TRUE);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(modeless.IsWindowEnabled());
  EXPECT_EQ(::GetActiveWindow(), modeless.m_hWnd);
  modeless.DestroyWindow();
  frame->DestroyWindow();
}

// Ended from a button while its owner is still disabled, the dialog has no
// window to give the activation to as it hides: the owner takes it back once
// it is enabled, whichever way the dialog ends.
TEST_F(DialogTest, TheOwnerIsActiveAgainAfterAModalDialog) {
  struct Case {
    const char* name;
    UINT command;
  } cases[] = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
  // Owner and dialog are made anew for each way of ending, so activation left by one case cannot
  // help the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    ::SetActiveWindow(owner.m_hWnd);
    ASSERT_EQ(::GetActiveWindow(), owner.m_hWnd);
    CScriptedDialog dlg(IDD_EXCHANGE, &owner);
    HWND active = nullptr;
    nv::test::DialogScript script([&](HWND h) {
      // Stays null unless the dialog itself is the active window, which makes the later check mean
      // more than that some window was active.
      active = ::GetActiveWindow() == h ? h : nullptr;
      ::SendMessage(h, WM_COMMAND, c.command, 0);
    });
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(c.command));
    EXPECT_NE(active, nullptr) << "the dialog was active while it ran";
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
    owner.DestroyWindow();
  }
}

// A dialog that its own initialisation leaves where the template put it opens
// centred over a visible owner, or on the work area without one; a dialog
// that places itself stays where it went.
class CPlacedDialog : public CScriptedDialog {
 public:
  using CScriptedDialog::CScriptedDialog;
  // A negative x means the dialog does not place itself.
  POINT placeAt{-1, -1};

 protected:
  BOOL OnInitDialog() override {
    // Moves the window during initialisation, before the loop decides about centring. SWP_NOSIZE
    // makes the two zero sizes ignored, so the template's size is kept.
    if (placeAt.x >= 0) SetWindowPos(nullptr, placeAt.x, placeAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return CScriptedDialog::OnInitDialog();
  }
};

TEST_F(DialogTest, AModalDialogOpensCentredUnlessItPlacesItself) {
  struct Case {
    const char* name;
    bool owner, ownerVisible;
    POINT placeAt;
  } cases[] = {{"over its owner", true, true, {-1, -1}},
               {"hidden owner: on the work area", true, false, {-1, -1}},
               {"no owner: on the work area", false, false, {-1, -1}},
               {"placed by itself", true, true, {30, 40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | (c.ownerVisible ? WS_VISIBLE : 0), 300,
                               200, 400, 300, nullptr, nullptr));
    CPlacedDialog dlg(IDD_EXCHANGE, c.owner ? &owner : nullptr);
    dlg.placeAt = c.placeAt;
    RECT r{};
    nv::test::DialogScript script([&](HWND h) {
      ::GetWindowRect(h, &r);
      ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The owner's rectangle from its creation values: left 300 plus width 400 is 700, and top 200
    // plus height 300 is 500. The dialog's centre is then expected near 500, 350.
    RECT area{300, 200, 700, 500};
    // A hidden owner and no owner are both expected on the work area, so both cases carry
    // ownerVisible as false and take this path.
    if (!c.ownerVisible) ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    if (c.placeAt.x >= 0) {
      EXPECT_EQ(r.left, c.placeAt.x);
      EXPECT_EQ(r.top, c.placeAt.y);
    } else {
      // Halving in integers loses a pixel when a width or height is odd, hence the tolerance of 1.
      EXPECT_NEAR((r.left + r.right) / 2, (area.left + area.right) / 2, 1);
      EXPECT_NEAR((r.top + r.bottom) / 2, (area.top + area.bottom) / 2, 1);
    }
    owner.DestroyWindow();
  }
}

TEST_F(DialogTest, ModalDialogRunsOnAWorkerThread) {
  INT_PTR result = 0;
  int value = 0;
  DWORD scriptThread = 0, dialogThread = 0;
  // Set up on the test's thread before the worker starts, yet it has to run on the thread that
  // owns the dialog. The two recorded thread ids check this.
  nv::test::DialogScript script([&](HWND h) {
    scriptThread = ::GetCurrentThreadId();
    ::SetDlgItemText(h, IDC_VALUE, "41");
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
  });
  std::thread worker([&] {
    dialogThread = ::GetCurrentThreadId();
    CScriptedDialog dlg(IDD_EXCHANGE);
    dlg.exchange = [&](CDataExchange* p) { DDX_Text(p, IDC_VALUE, value); };
    result = dlg.DoModal();
  });
  // The plain variables written by the worker are read after the join, which orders those accesses
  // and needs no lock.
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(value, 41);
  EXPECT_EQ(scriptThread, dialogThread);
  EXPECT_NE(dialogThread, ::GetCurrentThreadId());
}

TEST_F(DialogTest, QuitUnderAModalDialogEndsItAndIsPassedOn) {
  CScriptedDialog dlg(IDD_EXCHANGE);
  // The quit is posted from inside the modal loop. The loop has to end with -1 and post the quit
  // again, so that the outer message loop also learns of it and its exit code of 5 is kept.
  nv::test::DialogScript script([](HWND) { ::PostQuitMessage(5); });
  EXPECT_EQ(dlg.DoModal(), -1);
  MSG msg;
  // Removing the message proves it was passed on and also clears the queue, so a later modal loop
  // on this thread does not end at once.
  ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

// ------------------------------------------------------------ colour chooser
TEST_F(DialogTest, ColorDialogStartsFromItsColourUnderItsOwnerAndKeepsTheCustomColours) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "STATIC", "owner", WS_POPUP, 0, 0, 50, 50, nullptr, 0));
  // The answers are used in order: the first chooser returns a colour, and the default answer
  // cancels the second.
  nv::test::ScriptedCommonDialogs dialogs(
      {nv::test::CommonDialogAnswer::Colour(RGB(1, 2, 3)), nv::test::CommonDialogAnswer{}});

  CColorDialog chosen(RGB(9, 8, 7), CC_FULLOPEN | CC_ANYCOLOR, &owner);
  EXPECT_EQ(chosen.GetColor(), RGB(9, 8, 7)) << "before it runs";
  EXPECT_EQ(chosen.DoModal(), IDOK);
  EXPECT_EQ(chosen.GetColor(), RGB(1, 2, 3));

  CColorDialog cancelled(RGB(4, 5, 6));
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetColor(), RGB(4, 5, 6)) << "a cancel leaves the initial colour";

  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, nv::test::CommonDialogRequest::kColor);
  EXPECT_EQ(requests[0].color, RGB(9, 8, 7));
  EXPECT_EQ(requests[0].owner, owner.GetSafeHwnd());
  // CC_RGBINIT was not passed by the caller. The class adds it to the caller's flags, because
  // without it the system chooser ignores the initial colour.
  EXPECT_EQ(requests[0].flags & (CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT), DWORD{CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT});
  EXPECT_EQ(requests[1].color, RGB(4, 5, 6));

  // One set of custom colours for every chooser of the process.
  EXPECT_EQ(chosen.m_cc.lpCustColors, cancelled.m_cc.lpCustColors);
  // The pointers are compared and not the contents: sharing one array is what lets a custom colour
  // defined in one chooser appear in the next.
  EXPECT_EQ(chosen.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
  owner.DestroyWindow();
}

}  // namespace
