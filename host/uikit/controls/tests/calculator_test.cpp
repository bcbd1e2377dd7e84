// The calculator: key sequences and what the display shows after them, the
// key map with Ctrl and the alternates, extra keys reaching an edit or the
// calculator itself, the layout of a child control, and the popup over an
// edit that writes the result, notifies and closes (and the other ways it
// closes, and the error that keeps it open).
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kitcontrols.h"
#include "kittesting.h"

namespace {

// The window an edit reports to: records the notification codes.
class EditOwner : public CFrameWnd {
 public:
  std::vector<std::pair<UINT, UINT>> notes;  // (control id, code)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && lParam != 0) {
      notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// An edit that offers extra keys and records them.
class TestEdit : public CKitEdit {
 public:
  void OnCalculatorExtraCommand(CKitCalculator* pCalculator, UINT uiCmd) override {
    extra.emplace_back(uiCmd, pCalculator->GetValue());
  }
  std::vector<std::pair<UINT, double>> extra;
};

// A calculator without an edit that handles its extra keys.
class OwnKeysCalculator : public CKitCalculator {
 public:
  void OnExtraCommand(UINT uiCmd) override { extra.push_back(uiCmd); }
  std::vector<UINT> extra;
};

CCalculatorButton* Key(CKitCalculator& calc, const char* label) {
  for (int i = 0; i < calc.GetCount(); ++i) {
    auto* key = DYNAMIC_DOWNCAST(CCalculatorButton, calc.GetButton(i));
    if (key && key->m_strText == label) return key;
  }
  return nullptr;
}

// Presses the keys of a space-separated sequence.
void Press(CKitCalculator& calc, const std::string& keys) {
  std::istringstream in(keys);
  std::string label;
  while (in >> label) {
    CCalculatorButton* key = Key(calc, label.c_str());
    ASSERT_NE(key, nullptr) << label;
    calc.InterceptButtonCommand(key);
  }
}

class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = new EditOwner;
    ASSERT_TRUE(owner_->Create(nullptr, "Calculator", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    owner_->DestroyWindow();
    nv::test::RunUntilIdle();
  }
  void Make(CKitCalculator& calc, CRect rect = CRect(0, 0, 200, 220)) {
    ASSERT_TRUE(calc.CreateControl(owner_, rect, 77));
    calc.PositionButtons();
  }
  // An edit on the owner with a calculator popup open under it.
  CKitCalculatorPopup* OpenPopup(TestEdit& edit, double value) {
    if (!edit.GetSafeHwnd() &&
        !edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), owner_, 55))
      return nullptr;
    auto* popup = new CKitCalculatorPopup(value, 0, &edit);
    edit.m_pCalculatorPopup = popup;
    CRect rect;
    edit.GetWindowRect(rect);
    if (!popup->Create(&edit, rect.left, rect.bottom, nullptr)) {
      edit.m_pCalculatorPopup = nullptr;
      return nullptr;
    }
    nv::test::RunUntilIdle();
    return popup;
  }

  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
  EditOwner* owner_ = nullptr;
};

TEST_F(CalculatorTest, KeySequencesShowTheirResults) {
  struct Case {
    const char* keys;
    const char* display;
  } cases[] = {
      {"2 + 3 =", "5"},
      {"2 + 3 = =", "8"},
      {"1 0 - 3 =", "7"},
      {"1 0 - 3 = =", "4"},
      {"8 / 2 =", "4"},
      {"8 / 2 = =", "2"},
      {"2 + * 3 =", "6"},
      {"5 0 + 1 0 %", "5"},
      {"5 0 + 1 0 % =", "55"},
      {"0 5", "5"},
      {". 5", "0.5"},
      {". 5 <-", "0."},
      {"7 <-", "0"},
      {"1 2 3 <- <-", "1"},
      {"1 / 3 =", "0.3333333333333333"},
      {"1 0 0", "100"},
      {"2 . 5 0", "2.50"},
      {"2 . 5 0 +", "2.5"},
      {"4 Sqrt", "2"},
      {"4 1/x", "0.25"},
      {"5 +/-", "-5"},
      {"0 +/-", "0"},
      {"5 M+ C MR", "5"},
      {"5 M+ 3 M+ C MR", "8"},
      {"5 M+ MC MR", "0"},
      {"2 + 3 M+ C MR", "5"},
      // M+ finishes the operation: "=" after it keeps the result.
      {"2 + 3 M+ =", "5"},
      {"1 0 - 3 M+ =", "7"},
      // M+ after "=" adds what is shown, without running the operation again.
      {"4 * 2 = M+ C MR", "8"},
      {"4 MR", "0"},
      {"9 CE", "0"},
      {"9 + 1 C 2 =", "2"},
      // The error state and the ways out of it.
      {"5 / 0 =", "Error"},
      {"0 1/x", "Error"},
      {"9 +/- Sqrt", "Error"},
      {"5 / 0 = 7 + 1 =", "Error"},
      {"5 / 0 = CE", "0"},
      {"5 / 0 = C 3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CKitCalculator calc;
    Make(calc);
    Press(calc, c.keys);
    EXPECT_EQ(std::string(calc.GetDisplay()), c.display);
    auto* display = DYNAMIC_DOWNCAST(CCalculatorDisplay, calc.GetButton(0));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(std::string(display->m_strText), c.display) << "the display button shows it";
    calc.DestroyWindow();
  }
}

TEST_F(CalculatorTest, NumbersFormatWithSixteenDecimalsUpToTenToTheTwentySecond) {
  struct Case {
    double value;
    const char* display;
  } cases[] = {
      {0, "0"},
      {100, "100"},
      {-0.5, "-0.5"},
      {1e22, "10000000000000000000000"},
      {1e23, "1.000000e+023"},
      {-2e30, "-2.000000e+030"},
  };
  for (const Case& c : cases) {
    CKitCalculator calc(c.value, 0, nullptr);
    EXPECT_EQ(std::string(calc.GetDisplay()), c.display);
  }
  CKitCalculator calc;
  Make(calc);
  calc.SetValue(1e308);
  Press(calc, "* 1 0 =");
  EXPECT_TRUE(calc.IsError()) << "overflow to infinity";
  EXPECT_EQ(std::string(calc.GetDisplay()), "Error");
}

TEST_F(CalculatorTest, TheKeyMapWithCtrlAndTheAlternates) {
  CKitCalculator calc;
  Make(calc);
  EXPECT_TRUE(calc.ProcessKey('4', FALSE));
  EXPECT_TRUE(calc.ProcessKey(',', FALSE)) << "a comma is the point";
  EXPECT_TRUE(calc.ProcessKey('5', FALSE));
  EXPECT_EQ(std::string(calc.GetDisplay()), "4.5");
  EXPECT_TRUE(calc.ProcessKey(VK_BACK, TRUE));
  EXPECT_TRUE(calc.ProcessKey('*', FALSE));
  EXPECT_TRUE(calc.ProcessKey('2', FALSE));
  EXPECT_TRUE(calc.ProcessKey(VK_RETURN, TRUE));
  EXPECT_EQ(std::string(calc.GetDisplay()), "8");
  EXPECT_FALSE(calc.ProcessKey('7', TRUE)) << "digits are characters, not keys";
  EXPECT_FALSE(calc.ProcessKey('x', FALSE));

  // P with Ctrl adds to memory; R alone is 1/x, with Ctrl it recalls.
  EXPECT_FALSE(calc.ProcessKey('P', TRUE)) << "M+ needs Ctrl";
  nv::test::KeyDown(VK_CONTROL);
  EXPECT_TRUE(calc.ProcessKey('P', TRUE));
  nv::test::KeyUp(VK_CONTROL);
  EXPECT_TRUE(calc.ProcessKey('r', FALSE));
  EXPECT_EQ(std::string(calc.GetDisplay()), "0.125");
  nv::test::KeyDown(VK_CONTROL);
  EXPECT_TRUE(calc.ProcessKey('R', TRUE));
  nv::test::KeyUp(VK_CONTROL);
  EXPECT_EQ(std::string(calc.GetDisplay()), "8");
  EXPECT_TRUE(calc.ProcessKey(VK_F9, TRUE));
  EXPECT_EQ(std::string(calc.GetDisplay()), "-8");
  EXPECT_TRUE(calc.ProcessKey(VK_ESCAPE, TRUE)) << "C on a calculator without an edit";
  EXPECT_EQ(std::string(calc.GetDisplay()), "0");

  // WM_CHAR and WM_KEYDOWN reach the keys through the message filter.
  MSG msg{calc.GetSafeHwnd(), WM_CHAR, '9', 0, 0, {0, 0}};
  EXPECT_TRUE(calc.PreTranslateMessage(&msg));
  EXPECT_EQ(std::string(calc.GetDisplay()), "9");

  // And a click presses the key under the mouse.
  const CPoint seven = Key(calc, "7")->Rect().CenterPoint();
  calc.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(seven.x, seven.y));
  calc.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(seven.x, seven.y));
  EXPECT_EQ(std::string(calc.GetDisplay()), "97");
}

TEST_F(CalculatorTest, ExtraKeysAddRowsAndReachTheirHandler) {
  OwnKeysCalculator calc;
  Make(calc);
  EXPECT_EQ(calc.GetCount(), 27);
  CStringList labels;
  labels.AddTail("&Rate");
  labels.AddTail("&Total");
  labels.AddTail("Tax&");
  calc.SetAdditionalCommands(labels);
  EXPECT_EQ(calc.GetCount(), 30);
  EXPECT_EQ(calc.m_nRows, 6);
  auto* rate = static_cast<CCalculatorButton*>(calc.GetButton(27));
  auto* total = static_cast<CCalculatorButton*>(calc.GetButton(28));
  auto* tax = static_cast<CCalculatorButton*>(calc.GetButton(29));
  EXPECT_EQ(rate->m_nKeyCommand, 100u);
  EXPECT_EQ(rate->m_nKey, static_cast<UINT>('R'));
  EXPECT_EQ(total->m_nKey, static_cast<UINT>('T'));
  EXPECT_EQ(tax->m_nKey, 0u) << "an ampersand at the end gives no key";
  EXPECT_TRUE(tax->m_bExtra);

  Press(calc, "3 + 4");
  EXPECT_TRUE(calc.ProcessKey('T', FALSE));
  EXPECT_EQ(calc.extra, std::vector<UINT>{101});
  EXPECT_EQ(std::string(calc.GetDisplay()), "7") << "the pending operation ran first";
  Press(calc, "=");
  EXPECT_EQ(std::string(calc.GetDisplay()), "7") << "and is done with: \"=\" does not run it again";
  EXPECT_TRUE(calc.ProcessKey('R', FALSE)) << "1/x comes before the extra key";
  EXPECT_EQ(calc.extra.size(), 1u);
  EXPECT_EQ(std::string(calc.GetDisplay()), "0.1428571428571428");

  calc.ClearAdditionalCommands();
  EXPECT_EQ(calc.GetCount(), 27);
  EXPECT_EQ(calc.m_nRows, 5);
}

TEST_F(CalculatorTest, AChildControlLaysOutItsGrid) {
  CKitCalculator empty;
  EXPECT_EQ(empty.CalcSize(FALSE), CSize(0, 0));

  for (CRect rect : {CRect(0, 0, 200, 220), CRect(0, 0, 140, 200)}) {
    SCOPED_TRACE(rect.Width());
    CKitCalculator calc;
    Make(calc, rect);
    EXPECT_EQ(calc.GetOwner(), owner_);
    EXPECT_EQ(calc.GetCommandID(), 77u);
    EXPECT_FALSE(calc.GetBarStyle() & (CBRS_GRIPPER | CBRS_BORDER_ANY));
    const int m = rect.Width() < 150 ? 1 : 3;
    EXPECT_EQ(calc.m_nHorzMargin, m);
    CRect client;
    calc.GetClientRect(client);
    const CRect display = calc.GetDisplayRect();
    const CRect back = calc.GetButton(1)->Rect();
    EXPECT_EQ(calc.GetButton(0)->Rect(), display);
    EXPECT_EQ(back.top, display.top);
    EXPECT_EQ(display.right, back.left - 2 * m);
    std::vector<CRect> keys;
    for (int i = 2; i < calc.GetCount(); ++i) {
      const CRect r = calc.GetButton(i)->Rect();
      EXPECT_GE(r.top, display.bottom + m);
      for (const CRect& other : keys) {
        CRect meet;
        EXPECT_FALSE(meet.IntersectRect(r, other));
      }
      keys.push_back(r);
    }
    // Five keys a row; the backspace key ends with the rows.
    EXPECT_EQ(keys[0].top, keys[4].top);
    EXPECT_LT(keys[4].top, keys[5].top);
    EXPECT_EQ(back.right, keys[4].right);
    calc.DestroyWindow();
  }

  // Extra keys that leave the last row short: the backspace key and the
  // display still end with the full rows.
  for (int extra : {1, 3}) {
    SCOPED_TRACE(extra);
    CKitCalculator calc;
    Make(calc, CRect(0, 0, 200, 260));
    CStringList labels;
    for (int i = 0; i < extra; ++i) labels.AddTail("&X");
    calc.SetAdditionalCommands(labels);
    calc.AdjustLayout();
    const CRect display = calc.GetDisplayRect();
    const CRect back = calc.GetButton(1)->Rect();
    EXPECT_EQ(back.right, calc.GetButton(6)->Rect().right);
    EXPECT_EQ(display.right, back.left - 2 * 3);
    EXPECT_GT(display.Width(), 2 * back.Width());
    calc.DestroyWindow();
  }
}

TEST_F(CalculatorTest, ThePopupWritesTheResultIntoTheEditAndCloses) {
  TestEdit edit;
  CKitCalculatorPopup* popup = OpenPopup(edit, 12);
  ASSERT_NE(popup, nullptr);
  CKitCalculator* calc = popup->GetCalculator();
  EXPECT_EQ(popup->GetMenuBar(), calc);
  EXPECT_EQ(calc->GetOwner(), &edit);
  EXPECT_EQ(std::string(calc->GetDisplay()), "12");
  const HWND popupHwnd = popup->GetSafeHwnd();
  owner_->notes.clear();
  Press(*calc, "+ 3 =");  // the popup and its calculator are gone now
  EXPECT_FALSE(::IsWindow(popupHwnd));
  EXPECT_EQ(edit.m_pCalculatorPopup, nullptr);
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "15");
  nv::test::RunUntilIdle();
  // The edit's own notes of the new text come first; the calculator's
  // posted pair last.
  ASSERT_GE(owner_->notes.size(), 2u);
  const std::vector<std::pair<UINT, UINT>> last(owner_->notes.end() - 2, owner_->notes.end());
  const std::vector<std::pair<UINT, UINT>> want{{55, EN_CHANGE}, {55, EN_UPDATE}};
  EXPECT_EQ(last, want);
  EXPECT_EQ(::GetFocus(), edit.GetSafeHwnd()) << "the edit has the focus back";

  // An error keeps it open.
  popup = OpenPopup(edit, 1);
  ASSERT_NE(popup, nullptr);
  Press(*popup->GetCalculator(), "/ 0 =");
  EXPECT_TRUE(::IsWindow(popup->GetSafeHwnd()));
  EXPECT_EQ(std::string(popup->GetCalculator()->GetDisplay()), "Error");

  // Escape closes it without a result.
  EXPECT_TRUE(popup->GetCalculator()->ProcessKey(VK_ESCAPE, TRUE));
  EXPECT_EQ(edit.m_pCalculatorPopup, nullptr);
  edit.GetWindowText(text);
  EXPECT_EQ(text, "15");
}

TEST_F(CalculatorTest, OutsideClicksAndSystemKeysCloseThePopupAndExtraKeysReachTheEdit) {
  TestEdit edit;
  CKitCalculatorPopup* popup = OpenPopup(edit, 2);
  ASSERT_NE(popup, nullptr);
  CKitCalculator* calc = popup->GetCalculator();
  EXPECT_EQ(::GetCapture(), calc->GetSafeHwnd()) << "the popup takes the mouse";
  CRect window;
  calc->GetWindowRect(window);
  MSG inside{calc->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, window.CenterPoint()};
  calc->PreTranslateMessage(&inside);
  ASSERT_NE(edit.m_pCalculatorPopup, nullptr) << "a press inside stays";
  MSG outside{calc->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, CPoint(window.right + 20, window.top)};
  EXPECT_TRUE(calc->PreTranslateMessage(&outside));
  EXPECT_EQ(edit.m_pCalculatorPopup, nullptr);

  popup = OpenPopup(edit, 2);
  ASSERT_NE(popup, nullptr);
  MSG sysKey{popup->GetCalculator()->GetSafeHwnd(), WM_SYSKEYDOWN, VK_MENU, 0, 0, {0, 0}};
  EXPECT_TRUE(popup->GetCalculator()->PreTranslateMessage(&sysKey));
  EXPECT_EQ(edit.m_pCalculatorPopup, nullptr);

  popup = OpenPopup(edit, 6);
  ASSERT_NE(popup, nullptr);
  CStringList labels;
  labels.AddTail("&Half");
  popup->GetCalculator()->SetAdditionalCommands(labels);
  Press(*popup->GetCalculator(), "* 7 &Half");
  ASSERT_EQ(edit.extra.size(), 1u);
  EXPECT_EQ(edit.extra[0].first, 100u);
  EXPECT_EQ(edit.extra[0].second, 42.0);
  popup->GetCalculator()->ProcessKey(VK_ESCAPE, TRUE);
}

// A command target that disables the calculator's command while asked to.
class CalcCommands : public CCmdTarget {
 public:
  BOOL allow = TRUE;

 protected:
  afx_msg void OnUpdateCalc(CCmdUI* pCmdUI) { pCmdUI->Enable(allow); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CalcCommands, CCmdTarget)
  ON_UPDATE_COMMAND_UI(0x7C10, OnUpdateCalc)
END_MESSAGE_MAP()

// The calculator's command state: what the update handler gave, and
// whether any handler gave one; without a handler it stays enabled and
// unset.
TEST(CalculatorCmdUITest, KeepsTheStateTheUpdateHandlerGives) {
  CalcCommands target;
  for (BOOL allow : {FALSE, TRUE}) {
    SCOPED_TRACE(allow);
    target.allow = allow;
    CKitCalculatorCmdUI state;
    state.m_nID = 0x7C10;
    state.m_nIndexMax = 1;
    EXPECT_TRUE(state.DoUpdate(&target, FALSE));
    EXPECT_EQ(state.m_bEnabled, allow);
    EXPECT_TRUE(state.m_bEnableChanged);
  }
  CKitCalculatorCmdUI other;
  other.m_nID = 0x7C11;
  other.m_nIndexMax = 1;
  EXPECT_FALSE(other.DoUpdate(&target, FALSE));
  EXPECT_TRUE(other.m_bEnabled);
  EXPECT_FALSE(other.m_bEnableChanged);
}

}  // namespace
