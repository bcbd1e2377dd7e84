// The masked edit: typing, deleting, moving, pasting and cutting as a table
// of (mask, text, selection, input) -> (text, selection, beeps); texts set
// from outside; both GetWindowText forms; bytes outside ASCII; and the
// address field of the information-setup dialog bound by data exchange.
#include <gtest/gtest.h>
#include <win/clipboard.h>
#include <win/testsandbox.h>

#include <cstring>
#include <string>

#include "controls_test_ids.h"
#include "kitmaskedit.h"

// Each test gets a fresh dialog, sets a mask and a text on one of its two fields, sends real keys,
// messages or clipboard data, and then compares the window's text, the selection and the number of
// sounds. The shown text is read past the control's own GetWindowText, because that one leaves out
// the literals unless told otherwise. Order matters throughout: the mask goes on before the text,
// and the focus is taken before the selection is set, since gaining focus selects a group itself.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// Codes and template run in parallel, one character per position. An underscore in the template
// marks an input position; anything else, here the colon, is a literal, and the blank in the codes
// only keeps the two strings aligned.
const char* const kAddressMask = "AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA";
const char* const kAddressTemplate = "__:__:__:__:__:__:__:__:__:__:__:__:__:__:__:__";

// The information-setup dialog's way with its address field, and a second
// masked field for the cases under test.
class SetupDialog : public CDialog {
 public:
  SetupDialog() : CDialog(IDD_ADDRESS) {}
  CKitMaskEdit address;
  CKitMaskEdit masked;
  CString addressText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // The controls are attached before any text is exchanged. DDX_Text works on the window and not
    // through the control's GetWindowText, so addressText carries the colons too.
    DDX_Control(pDX, IDC_ADDRESS, address);
    DDX_Control(pDX, IDC_MASKED, masked);
    DDX_Text(pDX, IDC_ADDRESS, addressText);
  }
  BOOL OnInitDialog() override {
    // The base call runs the first data exchange, which attaches the two members to their windows;
    // EnableMask and SetWindowText need that done.
    CDialog::OnInitDialog();
    address.EnableMask(kAddressMask, kAddressTemplate, '_', "abcdefABCDEF0123456789");
    // Set again now that the mask is on: an empty addressText leaves the bare template on show.
    address.SetWindowText(addressText);
    return TRUE;
  }
};

void PutOnClipboard(HWND owner, const char* text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // CF_TEXT data ends with a null character, so the terminator is copied as well.
  const size_t n = strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  // Once the clipboard accepts the block the system owns it, which is why it is unlocked first and
  // not freed here.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

// A mod of 0 means a plain key. The modifier is held around the key and released before the queue
// is drained, so it cannot leak into the next input.
void KeyWith(UINT mod, UINT vk) {
  if (mod) nv::test::KeyDown(mod);
  nv::test::Key(vk);
  if (mod) nv::test::KeyUp(mod);
  nv::test::RunUntilIdle();
}

class MaskEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A modeless create returns at once, leaving the test to drive the messages itself.
    ASSERT_TRUE(dlg_.Create(IDD_ADDRESS));
    nv::test::RunUntilIdle();
  }
  void TearDown() override { dlg_.DestroyWindow(); }

  // The qualified call goes past CKitMaskEdit::GetWindowText to the window's real text, literals
  // and fill included.
  static std::string Shown(CWnd& w) {
    CString s;
    w.CWnd::GetWindowText(s);
    return static_cast<LPCSTR>(s);
  }
  static std::pair<int, int> Sel(CEdit& e) {
    int s, t;
    e.GetSel(s, t);
    return {s, t};
  }

  SetupDialog dlg_;
};

// The Part's example mask: digits, a hyphen, digits; fill is a space.
#define DIGITS_HYPHEN "DD*DD", "__-__", ' ', nullptr
// Each macro expands to codes, template, fill and valid set, in the order of both EnableMask's
// parameters and the matching four fields of Case. The underscore as fill makes vacated positions
// visible in the results.
#define THREE_DIGITS "DDD", "___", '_', nullptr

// One control serves all rows, so each row sets up everything it depends on. Two rows show the
// shifting: in "123" with 0 to 2 selected, typing 9 removes two digits, pulls the 3 left and gives
// "93_"; with only the 2 selected, the 9 replaces it in place and gives "193". Pasting "4567" at 0
// is refused whole, as its 6 would land on the hyphen.
TEST_F(MaskEditTest, InputTable) {
  struct Case {
    const char* what;
    const char* codes;
    const char* tmpl;
    char fill;
    const char* valid;
    DWORD style;
    const char* initial;
    // Selection before the input; equal ends mean a bare caret.
    int s, e;
    // One input: typed text, or a key with a modifier, or a paste.
    const char* typed;
    UINT mod, vk;
    const char* paste;
    // What comes of it.
    const char* text;
    int rs, re;
    size_t beeps;
  } cases[] = {
      {"typing at a group's end skips the literal", DIGITS_HYPHEN, 0, "  -  ", 2, 2, "1", 0, 0, nullptr, "  -1 ", 4, 4, 0},
      {"a group's last character moves on", DIGITS_HYPHEN, 0, "  -  ", 0, 0, "1234", 0, 0, nullptr, "12-34", 5, 5, 0},
      {"a letter in a digit position", DIGITS_HYPHEN, 0, "  -  ", 0, 0, "x", 0, 0, nullptr, "  -  ", 0, 0, 1},
      {"a letter the valid set lacks", "CC", "__", '_', "ab", 0, "__", 0, 0, "c", 0, 0, nullptr, "__", 0, 0, 1},
      {"upper case before any test", "CC", "__", '_', "AB", ES_UPPERCASE, "__", 0, 0, "ab", 0, 0, nullptr, "AB", 2, 2,
       0},
      {"two of a run selected", THREE_DIGITS, 0, "123", 0, 2, "9", 0, 0, nullptr, "93_", 1, 1, 0},
      {"one selected is overwritten", THREE_DIGITS, 0, "123", 1, 2, "9", 0, 0, nullptr, "193", 2, 2, 0},
      {"a selection longer than its run", "DDC", "___", '_', nullptr, 0, "12a", 0, 3, "9", 0, 0, nullptr, "12a", 0, 2, 1},
      {"a selection outside the group", DIGITS_HYPHEN, 0, "12-34", 1, 4, "5", 0, 0, nullptr, "12-34", 0, 2, 1},
      {"backspace pulls the run left", THREE_DIGITS, 0, "123", 2, 2, nullptr, 0, VK_BACK, nullptr, "13_", 1, 1, 0},
      {"backspace over a selection", THREE_DIGITS, 0, "123", 0, 2, nullptr, 0, VK_BACK, nullptr, "3__", 0, 0, 0},
      {"backspace at a group's start goes back", DIGITS_HYPHEN, 0, "12-34", 3, 3, nullptr, 0, VK_BACK, nullptr, "12-34",
       2, 2, 0},
      {"backspace at the first group's start", DIGITS_HYPHEN, 0, "12-34", 0, 0, nullptr, 0, VK_BACK, nullptr, "12-34", 0,
       0, 1},
      {"delete pulls the run left", THREE_DIGITS, 0, "123", 0, 0, nullptr, 0, VK_DELETE, nullptr, "23_", 0, 0, 0},
      {"delete at a group's end", DIGITS_HYPHEN, 0, "12-34", 2, 2, nullptr, 0, VK_DELETE, nullptr, "12-34", 2, 2, 1},
      {"a cut at the end leaves fill", DIGITS_HYPHEN, 0, "12-34", 3, 5, nullptr, VK_SHIFT, VK_DELETE, nullptr, "12-  ", 0,
       2, 0},
      {"a cut that shifts a literal", DIGITS_HYPHEN, 0, "12-34", 0, 1, nullptr, VK_SHIFT, VK_DELETE, nullptr, "12-34", 0,
       0, 1},
      {"paste meeting the hyphen", DIGITS_HYPHEN, 0, "  -  ", 0, 0, nullptr, 0, 0, "4567", "  -  ", 0, 0, 1},
      {"paste with the literal", DIGITS_HYPHEN, 0, "  -  ", 0, 0, nullptr, 0, 0, "45-67", "45-67", 0, 0, 0},
      {"paste overwrites its length", DIGITS_HYPHEN, 0, "12-34", 3, 3, nullptr, 0, 0, "9", "12-94", 3, 3, 0},
      {"left from a group's start", DIGITS_HYPHEN, 0, "12-34", 3, 3, nullptr, 0, VK_LEFT, nullptr, "12-34", 2, 2, 0},
      {"right from a group's end", DIGITS_HYPHEN, 0, "12-34", 2, 2, nullptr, 0, VK_RIGHT, nullptr, "12-34", 3, 3, 0},
      {"right at the text's end", DIGITS_HYPHEN, 0, "12-34", 5, 5, nullptr, 0, VK_RIGHT, nullptr, "12-34", 5, 5, 1},
      {"home goes to the group's start", DIGITS_HYPHEN, 0, "12-34", 4, 4, nullptr, 0, VK_HOME, nullptr, "12-34", 3, 3, 0},
      {"end goes to the group's end", DIGITS_HYPHEN, 0, "12-34", 0, 0, nullptr, 0, VK_END, nullptr, "12-34", 2, 2, 0},
      {"ctrl+right selects the next group", DIGITS_HYPHEN, 0, "12-34", 0, 2, nullptr, VK_CONTROL, VK_RIGHT, nullptr,
       "12-34", 3, 5, 0},
      {"ctrl+left selects the group", DIGITS_HYPHEN, 0, "12-34", 4, 4, nullptr, VK_CONTROL, VK_LEFT, nullptr, "12-34", 3,
       5, 0},
      {"shift+right stays in the group", DIGITS_HYPHEN, 0, "12-34", 1, 2, nullptr, VK_SHIFT, VK_RIGHT, nullptr, "12-34",
       1, 2, 0},
      {"shift+left widens the selection", DIGITS_HYPHEN, 0, "12-34", 4, 5, nullptr, VK_SHIFT, VK_LEFT, nullptr, "12-34",
       3, 5, 0},
      {"insert cannot switch overwriting off", DIGITS_HYPHEN, 0, "12-34", 1, 1, nullptr, 0, VK_INSERT, nullptr, "12-34",
       1, 1, 0},
      {"no input position: keys beep", "**", "ab", '_', nullptr, 0, "ab", 0, 0, nullptr, 0, VK_RIGHT, nullptr, "ab", 0, 0,
       1},
      {"no mask: the valid set filters", "", "", '_', "0123456789", 0, "12", 2, 2, "3x", 0, 0, nullptr, "123", 3, 3, 1},
  };
  CKitMaskEdit& edit = dlg_.masked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ES_UPPERCASE is removed before the row's style is added, so the upper case row does not
    // affect those after it.
    edit.ModifyStyle(ES_UPPERCASE, c.style);
    if (*c.tmpl) edit.EnableMask(c.codes, c.tmpl, c.fill, c.valid);
    else {
      // An empty template stands for no mask. The previous row's mask has to go, and the valid set
      // is then given on its own.
      edit.ClearMask();
      edit.SetValidCharSet(c.valid);
    }
    edit.SetWindowText(c.initial);
    // Guards the row itself: an initial text the mask altered or refused would make the later
    // results meaningless.
    ASSERT_EQ(Shown(edit), c.initial);
    edit.SetFocus();
    nv::test::RunUntilIdle();
    // Comes after the focus and its pending messages, which would otherwise replace this
    // selection.
    edit.SetSel(c.s, c.e);
    if (c.paste) PutOnClipboard(dlg_.GetSafeHwnd(), c.paste);

    // Starts only now, so sounds made while setting up are not counted.
    nv::test::SoundRecorder beeps;
    if (c.typed) {
      // Characters are judged singly: "3x" without a mask adds the 3 and beeps once for the x.
      nv::test::Type(c.typed);
      nv::test::RunUntilIdle();
    } else if (c.paste) {
      KeyWith(VK_CONTROL, 'V');
    } else {
      KeyWith(c.mod, c.vk);
    }
    EXPECT_EQ(Shown(edit), c.text);
    EXPECT_EQ(static_cast<LPCSTR>(edit.GetFullText()), std::string(c.text));
    EXPECT_EQ(Sel(edit), std::make_pair(c.rs, c.re));
    EXPECT_EQ(beeps.Sounds().size(), c.beeps);
  }
}

// The steps build on each other: a refused text is recognised by the previous value still being
// shown.
TEST_F(MaskEditTest, TextsSetFromOutside) {
  CKitMaskEdit& edit = dlg_.masked;
  edit.EnableMask(DIGITS_HYPHEN);
  nv::test::SoundRecorder beeps;
  // The missing input position takes the fill character.
  edit.SetWindowText("12-3");
  EXPECT_EQ(Shown(edit), "12-3 ");
  CString input;
  edit.GetWindowText(input);
  // The hyphen is left out but the fill stays, so the result has one character per input position;
  // GetInputText(FALSE) drops the fill as well.
  EXPECT_EQ(input, "123 ");
  EXPECT_EQ(edit.GetInputText(FALSE), "123");
  // A literal mismatch and a text longer than the template are dropped
  // without a beep; the value is shown again.
  for (const char* bad : {"12/34", "12-345"}) {
    edit.SetWindowText(bad);
    EXPECT_EQ(Shown(edit), "12-3 ") << bad;
  }
  EXPECT_TRUE(beeps.Sounds().empty());
  // Input-only texts go to the input positions in order.
  edit.m_bSetInputOnly = TRUE;
  // Four characters for positions 0, 1, 3 and 4; the hyphen at 2 is stepped over.
  edit.SetWindowText("5678");
  EXPECT_EQ(Shown(edit), "56-78");
  edit.m_bSetInputOnly = FALSE;
  // The whole value instead of the input characters.
  edit.m_bGetInputOnly = FALSE;
  edit.GetWindowText(input);
  EXPECT_EQ(input, "56-78");
  edit.m_bGetInputOnly = TRUE;
  // Text reaching the window around the control is checked on its way in.
  ::SetWindowText(edit.GetSafeHwnd(), "1x-00");
  // The x fails the digit position and the old value returns, this time with a beep, unlike a
  // refusal by the control's own SetWindowText.
  EXPECT_EQ(Shown(edit), "56-78");
  EXPECT_EQ(beeps.Sounds().size(), 1u);
  ::SetWindowText(edit.GetSafeHwnd(), "9");
  EXPECT_EQ(Shown(edit), "9 -  ");
  // An accepted text from this side also leaves the first group selected.
  EXPECT_EQ(Sel(edit), std::make_pair(0, 2));
}

// The size counts the terminator and the result does not: size 5 leaves room for four characters,
// "12-3".
TEST_F(MaskEditTest, BufferReadAlwaysEndsWithATerminator) {
  CKitMaskEdit& edit = dlg_.masked;
  edit.EnableMask(DIGITS_HYPHEN);
  edit.SetWindowText("12-34");
  struct Case {
    int size;
    int copied;
    const char* text;
  } cases[] = {{6, 5, "12-34"}, {5, 4, "12-3"}, {9, 5, "12-34"}, {1, 0, ""}};
  for (const Case& c : cases) {
    // Larger than the biggest size tried, so the marker at buf[c.size] is still inside the array.
    char buf[12];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(edit.GetWindowText(buf, c.size), c.copied) << c.size;
    EXPECT_STREQ(buf, c.text) << c.size;
    EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer of " << c.size;
  }
  char untouched = '#';
  // With no room even for a terminator, nothing is written.
  EXPECT_EQ(edit.GetWindowText(&untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST_F(MaskEditTest, BytesOutsideAsciiFitNoClass) {
  CKitMaskEdit& edit = dlg_.masked;
  for (char code : {'D', 'd', 'C', 'c', 'A', 'a', '+', '*'}) {
    // Where char is signed these bytes are negative, and a class test must not take them for
    // letters, spaces or printable characters.
    for (unsigned byte : {0x80u, 0xA0u, 0xE9u, 0xFFu}) {
      EXPECT_FALSE(edit.MatchesMaskCode(static_cast<char>(byte), code)) << code << " " << byte;
    }
  }
  // The classes themselves, on their edges.
  EXPECT_TRUE(edit.MatchesMaskCode(' ', 'd'));
  // A lower case d admits a blank where D does not.
  EXPECT_FALSE(edit.MatchesMaskCode(' ', 'D'));
  EXPECT_TRUE(edit.MatchesMaskCode('-', '+'));
  EXPECT_TRUE(edit.MatchesMaskCode('~', '*'));
  // '~' is the last printable ASCII character; 0x7F right after it is a control character.
  EXPECT_FALSE(edit.MatchesMaskCode('\x7F', '*'));
  EXPECT_FALSE(edit.MatchesMaskCode('1', 'x'));

  edit.EnableMask("**", "__", '_', nullptr);
  edit.SetWindowText("ab");
  EXPECT_FALSE(edit.ApplyText("a\xE9"));
  edit.SetFocus();
  edit.SetSel(0, 0);
  nv::test::SoundRecorder beeps;
  // Sent directly, so the handler has finished by the next line and no queue needs draining.
  edit.SendMessage(WM_CHAR, 0xE9, 0);
  EXPECT_EQ(Shown(edit), "ab");
  EXPECT_EQ(beeps.Sounds().size(), 1u);
  // Without a mask such a character passes unless a valid set applies.
  edit.ClearMask();
  edit.SetWindowText("");
  edit.SendMessage(WM_CHAR, 0xE9, 0);
  // The one typed character is stored as two bytes, its UTF-8 form.
  EXPECT_EQ(Shown(edit), "\xC3\xA9");
  edit.SetValidCharSet("ab");
  edit.SendMessage(WM_CHAR, 0xE9, 0);
  EXPECT_EQ(Shown(edit), "\xC3\xA9");
  // One beep under the mask and one from the valid set; the accepted character in between was
  // silent.
  EXPECT_EQ(beeps.Sounds().size(), 2u);
}

TEST_F(MaskEditTest, AddressFieldOfTheSetupDialog) {
  CKitMaskEdit& address = dlg_.address;
  EXPECT_EQ(Shown(address), kAddressTemplate);
  address.SetFocus();
  nv::test::RunUntilIdle();
  // The focus selects the first group; typing runs across the colons.
  EXPECT_EQ(Sel(address), std::make_pair(0, 2));
  nv::test::SoundRecorder beeps;
  nv::test::Type("0aF");
  nv::test::RunUntilIdle();
  // 0 and a fill the first group, and F passes over the colon to position 3.
  EXPECT_EQ(Shown(address).substr(0, 6), "0a:F_:");
  EXPECT_TRUE(beeps.Sounds().empty());
  // Not a hexadecimal digit, so the valid set refuses it. The caret must stay at 4 for the A that
  // follows to complete the group.
  nv::test::Type("g");
  nv::test::RunUntilIdle();
  EXPECT_EQ(Shown(address).substr(0, 6), "0a:F_:");
  EXPECT_EQ(beeps.Sounds().size(), 1u);
  nv::test::Type("A");
  nv::test::RunUntilIdle();
  EXPECT_EQ(Shown(address).substr(0, 6), "0a:FA:");

  // A whole address pasted over the field.
  const char* full = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff";
  PutOnClipboard(dlg_.GetSafeHwnd(), full);
  // The pasted text is as long as the template, so from position 0 each colon meets a colon.
  address.SetSel(0, 0);
  KeyWith(VK_CONTROL, 'V');
  EXPECT_EQ(Shown(address), full);
  CString input;
  address.GetWindowText(input);
  EXPECT_EQ(input, "00112233445566778899aabbccddeeff");

  // The dialog reads the field as shown, colons included.
  ASSERT_TRUE(dlg_.UpdateData(TRUE));
  EXPECT_EQ(dlg_.addressText, full);
}

}  // namespace
