// Dialog 145 on the headless display: what it shows for a prompt, what each
// button answers, and the dialog opened by a running script on its thread.
#include <gtest/gtest.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "script/ScriptPromptDialog.h"
#include "script_test_support.h"

namespace {

using namespace dravelx;
using script_test::ScriptHarness;
using script_test::ToHex;

std::string TextOf(HWND dlg, int id) {
  char buf[512] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

void Click(HWND dlg, int id) { SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

class PromptDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NvRegisterControlClasses();
    ASSERT_TRUE(nv::test::UseHeadless());
  }
};

struct Seen {
  std::string caption, label, value;
  bool defaultEnabled = false;
};

TEST_F(PromptDialogTest, ShowsThePromptAndAnswersByItsButtons) {
  enum Action { typeAndContinue, stop, closeBox, useDefault };
  struct Case {
    const char* what;
    std::string label, value;
    LONG answerWithDefaults;
    Action action;
    // Expected:
    std::string shownLabel, shownValue;
    bool defaultEnabled;
    int result;
    std::string answer;
    LONG flagAfter;
  };
  const Case cases[] = {
      {"no label keeps the template's", "", "", 0, typeAndContinue, "&Enter Data:", "", true, IDOK, "$0102", 0},
      {"label gets a key and a colon", "Speed", "7", 0, typeAndContinue, "&Speed:", "7", true, IDOK, "$0102", 0},
      {"a single & is kept", "Sp&eed:", "", 0, typeAndContinue, "Sp&eed:", "", true, IDOK, "$0102", 0},
      {"&& is no key", "a&&b", "", 0, typeAndContinue, "&a&&b:", "", true, IDOK, "$0102", 0},
      {"key before the first letter or digit", "  -2nd", "", 0, typeAndContinue, "  -&2nd:", "", true, IDOK,
       "$0102", 0},
      {"Stop refuses", "Count", "5", 0, stop, "&Count:", "5", true, IDCANCEL, "5", 0},
      {"closing refuses", "Count", "5", 0, closeBox, "&Count:", "5", true, IDCANCEL, "5", 0},
      {"with defaults answers the default, not the typing", "Count", "5", 0, useDefault, "&Count:", "5", true, IDOK,
       "5", 1},
      {"defaults already on: the button is off", "", "", 1, typeAndContinue, "&Enter Data:", "", false, IDOK,
       "$0102", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScriptSettings settings;
    settings.m_bAnswerWithDefaults = c.answerWithDefaults;
    Seen seen;
    nv::test::DialogScript script(
        [&](HWND dlg) {
          char caption[64] = {};
          GetWindowText(dlg, caption, sizeof caption);
          seen = {caption, TextOf(dlg, IDC_PROMPT_LABEL), TextOf(dlg, IDC_PROMPT_VALUE),
                  IsWindowEnabled(GetDlgItem(dlg, IDC_PROMPT_USE_DEFAULTS)) != FALSE};
          SetDlgItemText(dlg, IDC_PROMPT_VALUE, "$0102");
          switch (c.action) {
            case typeAndContinue: Click(dlg, IDOK); break;
            case stop: Click(dlg, IDCANCEL); break;
            case closeBox: SendMessage(dlg, WM_CLOSE, 0, 0); break;
            case useDefault: Click(dlg, IDC_PROMPT_USE_DEFAULTS); break;
          }
        },
        nv::test::DialogMatch::Template(IDD_SCRIPT_PROMPT));
    CScriptDialogUi ui;
    ScriptPromptRequest request{c.label, c.value, TRUE};
    EXPECT_EQ(ui.Prompt(request, settings), c.result);
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(seen.caption, "Data");
    EXPECT_EQ(seen.label, c.shownLabel);
    EXPECT_EQ(seen.value, c.shownValue);
    EXPECT_EQ(seen.defaultEnabled, c.defaultEnabled);
    if (c.result == IDOK) {
      EXPECT_EQ(request.strValue, c.answer);
    }
    EXPECT_EQ(settings.m_bAnswerWithDefaults, c.flagAfter);
  }
}

// A long default and a long answer pass whole (no fixed capture buffer).
TEST_F(PromptDialogTest, LongValuesPassWhole) {
  const std::string longDefault = "\"" + std::string(400, 'd') + "\"";
  const std::string longAnswer = "$" + std::string(600, 'A');
  std::string shown;
  nv::test::DialogScript script([&](HWND dlg) {
    shown = TextOf(dlg, IDC_PROMPT_VALUE);
    SetDlgItemText(dlg, IDC_PROMPT_VALUE, longAnswer.c_str());
    Click(dlg, IDOK);
  });
  CScriptSettings settings;
  CScriptDialogUi ui;
  ScriptPromptRequest request{"", longDefault, TRUE};
  ASSERT_EQ(ui.Prompt(request, settings), IDOK);
  EXPECT_EQ(shown, longDefault);
  EXPECT_EQ(request.strValue, longAnswer);
}

class ScriptWindowsTest : public PromptDialogTest {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

// The script thread opens the dialog; the answer is typed as keys into it
// and read again as script source.
TEST_F(ScriptWindowsTest, PromptOnTheScriptThreadTakesTypedSource) {
  ScriptHarness h;
  CScriptDialogUi ui;
  h.engine->SetUserInterface(&ui);
  DWORD dialogThread = 0;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        dialogThread = GetCurrentThreadId();
        SetFocus(GetDlgItem(dlg, IDC_PROMPT_VALUE));
        nv::test::Type("$0102");
        EXPECT_EQ(TextOf(dlg, IDC_PROMPT_VALUE), "");  // the keys wait in the queue
        // Enter reaches the dialog manager through the dialog's own loop
        // once this returns, and answers with the default button.
        nv::test::Key(VK_RETURN);
      },
      nv::test::DialogMatch::Template(IDD_SCRIPT_PROMPT));
  h.Start("Set(x, ?)");
  ASSERT_TRUE(h.WaitCleared());
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_NE(dialogThread, 0u);
  EXPECT_NE(dialogThread, GetCurrentThreadId());
  dravelx::CDataBuffer v(256);
  ASSERT_TRUE(h.engine->GetVariableValue("x", &v));
  EXPECT_EQ(ToHex(v), "02 01");  // a 16-bit literal: least significant byte first
}

// "Stop" ends the script without "Failed"; MsgBox's Cancel stops it too,
// and its box shows the text and caption.
TEST_F(ScriptWindowsTest, StopAndMessageBoxCancelEndTheScript) {
  {
    ScriptHarness h;
    CScriptDialogUi ui;
    h.engine->SetUserInterface(&ui);
    nv::test::DialogScript script([](HWND dlg) { Click(dlg, IDCANCEL); },
                                  nv::test::DialogMatch::Template(IDD_SCRIPT_PROMPT));
    h.Start("Set(a, 1) Set(x, ?) Set(b, 2)");
    ASSERT_TRUE(h.WaitCleared());
    EXPECT_TRUE(h.engine->VariableExists("a"));
    EXPECT_FALSE(h.engine->VariableExists("b"));
    EXPECT_FALSE(h.engine->VariableExists("Failed"));
  }
  {
    nv::test::ScriptedMessageBoxes boxes({IDOK, IDCANCEL});
    ScriptHarness h;
    CScriptDialogUi ui;
    h.engine->SetUserInterface(&ui);
    h.Start("MsgBox(\"first\", \"Title\") Set(a, 1) MsgBox(\"second\") Set(b, 2)");
    ASSERT_TRUE(h.WaitCleared());
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[0].caption, "Title");
    EXPECT_EQ(shown[0].type & (MB_OKCANCEL | MB_ICONINFORMATION), static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_TRUE(h.engine->VariableExists("a"));
    EXPECT_FALSE(h.engine->VariableExists("b"));
  }
}

// A stop from the host ends an open prompt or message box as its Stop or
// Cancel button would: StopScript never waits for a user. Nothing after the
// window runs and the run has not failed.
TEST_F(ScriptWindowsTest, HostStopEndsAnOpenWindow) {
  const char* scripts[] = {"Set(a, 1) Set(x, ?) Set(b, 2)", "Set(a, 1) MsgBox(\"Waiting\", \"Stopped\") Set(b, 2)"};
  for (const char* text : scripts) {
    SCOPED_TRACE(text);
    ScriptHarness h;
    CScriptDialogUi ui;
    h.engine->SetUserInterface(&ui);
    std::atomic<HWND> open{nullptr};
    nv::test::DialogScript script([&](HWND dlg) { open = dlg; });  // left open
    h.Start(text);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!open.load()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never opened";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto stopped = std::async(std::launch::async, [&] { h.engine->StopEngine(TRUE); });
    if (stopped.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      PostMessage(open.load(), WM_COMMAND, IDCANCEL, 0);  // let the test end
      stopped.wait();
      FAIL() << "the stop waited for the window";
    }
    EXPECT_FALSE(IsWindow(open.load()));
    EXPECT_TRUE(h.engine->VariableExists("a"));
    EXPECT_FALSE(h.engine->VariableExists("b"));
    EXPECT_FALSE(h.engine->VariableExists("Failed"));
  }
}

std::atomic<bool>* g_raiseOnCreate = nullptr;

LRESULT CALLBACK RaiseOnCreate(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) g_raiseOnCreate->store(true);
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A window that opens when the stop was raised already (just after the
// stopping thread looked for windows) ends as soon as it opens.
TEST_F(PromptDialogTest, AWindowOpeningAfterTheStopEndsAtOnce) {
  for (bool prompt : {false, true}) {
    SCOPED_TRACE(prompt ? "prompt" : "message box");
    std::atomic<bool> stop{false};
    g_raiseOnCreate = &stop;
    auto shown = std::async(std::launch::async, [&] {
      // Raised after the window's own look at entry, as it is created.
      HHOOK hook = SetWindowsHookEx(WH_CBT, &RaiseOnCreate, nullptr, GetCurrentThreadId());
      CScriptDialogUi ui;
      CScriptSettings settings;
      ScriptPromptRequest request{"", "5", TRUE, &stop};
      int r = prompt ? ui.Prompt(request, settings) : ui.MessageBox("text", "caption", &stop);
      UnhookWindowsHookEx(hook);
      return r;
    });
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the window stayed open";
    EXPECT_EQ(shown.get(), IDCANCEL);
    // Raised before it opens: no window at all.
    CScriptDialogUi ui;
    nv::test::DialogScript never([](HWND dlg) { EndDialog(dlg, IDOK); });
    EXPECT_EQ(ui.MessageBox("text", "caption", &stop), IDCANCEL);
    EXPECT_EQ(never.Runs(), 0);
  }
}

}  // namespace
