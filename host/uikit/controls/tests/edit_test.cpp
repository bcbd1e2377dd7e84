// The edit with a browse button: the strip its modes and pictures take,
// the non-client hit test and the mouse tracking of the button, the keys,
// the calculator popup it opens and closes (and closes when it goes
// itself), and the file and folder modes through the scripted dialogs.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/shelltest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kitcontrols.h"
#include "kitshellmanager.h"

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

// The window an edit reports to: records the notification codes.
class EditOwner : public CWnd {
 public:
  std::vector<UINT> codes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && lParam != 0) {
      codes.push_back(HIWORD(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CountingEdit : public CKitEdit {
 public:
  int actions = 0;
  void OnBrowseAction() override {
    ++actions;
    CKitEdit::OnBrowseAction();
  }
};

class BrowseEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock stands still but for the pauses between clicks, which are
    // never double clicks.
    NvClockSetManual(TRUE);
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP | WS_VISIBLE, CRect(50, 50, 450, 350),
                                nullptr, 0));
    ASSERT_TRUE(Make(edit_));
  }
  void TearDown() override {
    if (owner_.GetSafeHwnd()) owner_.DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  static void Pause() { NvClockAdvance(2000); }
  // The codes posted to the owner by what ran: the edit control's own
  // notifications, sent at once as its text changes, are over by then.
  std::vector<UINT> Posted() {
    owner_.codes.clear();
    nv::test::RunUntilIdle();
    return owner_.codes;
  }
  // A 100-pixel-wide edit without a border, so its client area is its window.
  BOOL Make(CKitEdit& edit, UINT id = 55) {
    return edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 110, 34), &owner_, id);
  }
  int ClientWidth(CKitEdit& edit) {
    CRect client;
    edit.GetClientRect(client);
    return client.Width();
  }
  // The middle of the browse strip on the screen.
  CPoint ButtonOnScreen(CKitEdit& edit) {
    CPoint point = edit.m_rectBrowseButton.CenterPoint();
    edit.ClientToScreen(&point);
    return point;
  }
  CString Text(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text;
  }

  EditOwner owner_;
  CountingEdit edit_;
};

TEST_F(BrowseEditTest, ModesTakeTheirStrip) {
  EXPECT_EQ(edit_.GetMode(), CKitEdit::BrowseNone);
  EXPECT_EQ(ClientWidth(edit_), 100);

  edit_.EnableCustomBrowse(TRUE, "...");
  nv::test::RunUntilIdle();
  EXPECT_EQ(ClientWidth(edit_), 80);
  EXPECT_EQ(edit_.m_rectBrowseButton, CRect(80, 0, 100, 24));
  EXPECT_EQ(edit_.m_BrowseImages.GetSafeHandle(), nullptr);

  edit_.EnableCustomBrowse(FALSE, "...");
  EXPECT_EQ(ClientWidth(edit_), 100);
  EXPECT_TRUE(edit_.m_rectBrowseButton.IsRectEmpty());

  CKitShellManager shell;
  struct Case {
    std::function<void(CKitEdit&)> enable;
    CKitEdit::BrowseMode mode;
  } cases[] = {
      {[](CKitEdit& e) { e.EnableFileBrowse("txt", "Text files|*.txt||"); }, CKitEdit::BrowseFile},
      {[](CKitEdit& e) { e.EnableFolderBrowse(); }, CKitEdit::BrowseFolder},
      {[](CKitEdit& e) { e.EnableCalculator(); }, CKitEdit::BrowseCalculator},
  };
  for (const Case& c : cases) {
    c.enable(edit_);
    nv::test::RunUntilIdle();
    EXPECT_EQ(edit_.GetMode(), c.mode);
    EXPECT_EQ(edit_.m_nBrowseWidth, 24);
    EXPECT_EQ(ClientWidth(edit_), 76);
    EXPECT_TRUE(edit_.m_bDefaultBrowseImage);
    EXPECT_EQ(edit_.m_BrowseImages.GetImageCount(), 3);
    EXPECT_EQ(edit_.m_rectBrowseButton, CRect(76, 0, 100, 24));
  }
}

TEST_F(BrowseEditTest, AnOwnPictureWidensTheStripAtTheNextLayout) {
  edit_.EnableCustomBrowse(TRUE, "...");
  CClientDC screen(&owner_);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen.GetSafeHdc(), 32, 16);
  ASSERT_NE(bitmap, nullptr);
  edit_.SetBrowseImage(bitmap, TRUE);
  EXPECT_EQ(edit_.m_sizeBrowseImage, CSize(32, 16));
  EXPECT_FALSE(edit_.m_bDefaultBrowseImage);
  EXPECT_EQ(edit_.m_BrowseImages.GetImageCount(), 1);
  EXPECT_EQ(edit_.m_nBrowseWidth, 20);
  edit_.RecalcBrowseLayout();
  EXPECT_EQ(edit_.m_nBrowseWidth, 40);
  EXPECT_EQ(ClientWidth(edit_), 60);

  HICON icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  edit_.SetBrowseImage(icon, FALSE);
  EXPECT_GT(edit_.m_sizeBrowseImage.cx, 0);
  EXPECT_EQ(edit_.m_BrowseImages.GetImageCount(), 1);

  edit_.SetBrowseImage(static_cast<HBITMAP>(nullptr), FALSE);
  EXPECT_EQ(edit_.m_sizeBrowseImage, CSize(0, 0));
  EXPECT_EQ(edit_.m_BrowseImages.GetSafeHandle(), nullptr);
  edit_.RecalcBrowseLayout();
  EXPECT_EQ(edit_.m_nBrowseWidth, 20);
}

TEST_F(BrowseEditTest, TheButtonIsHitAndTrackedOutsideTheClientArea) {
  edit_.EnableCustomBrowse(TRUE, "...");
  nv::test::RunUntilIdle();
  const CPoint button = ButtonOnScreen(edit_);
  CPoint text(20, 12);
  edit_.ClientToScreen(&text);
  EXPECT_EQ(edit_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(button.x, button.y)), HTCAPTION);
  EXPECT_NE(edit_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(text.x, text.y)), HTCAPTION);

  // Hovering makes it hot and takes the capture; leaving gives both up.
  nv::test::MouseMove(button.x, button.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(edit_.m_bBrowseHot);
  EXPECT_EQ(::GetCapture(), edit_.GetSafeHwnd());
  nv::test::MouseMove(text.x, text.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(edit_.m_bBrowseHot);
  EXPECT_NE(::GetCapture(), edit_.GetSafeHwnd());

  // Pressed, dragged off, back on and off again, released off: no action.
  nv::test::MouseMove(button.x, button.y);
  nv::test::MouseDown(button.x, button.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(edit_.m_bBrowsePressed);
  EXPECT_TRUE(edit_.m_bBrowseCaptured);
  EXPECT_EQ(::GetFocus(), edit_.GetSafeHwnd());
  nv::test::MouseMove(text.x, text.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(edit_.m_bBrowsePressed);
  EXPECT_TRUE(edit_.m_bBrowseCaptured);
  nv::test::MouseMove(button.x, button.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(edit_.m_bBrowsePressed);
  nv::test::MouseMove(text.x, text.y);
  nv::test::MouseUp(text.x, text.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(edit_.actions, 0);
  EXPECT_FALSE(edit_.m_bBrowseCaptured || edit_.m_bBrowsePressed || edit_.m_bBrowseHot);
  EXPECT_NE(::GetCapture(), edit_.GetSafeHwnd());

  // A click on it is an action; so are Alt+Down and Alt+Right.
  Pause();
  nv::test::MouseMove(button.x, button.y);
  nv::test::Click(button.x, button.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(edit_.actions, 1);
  for (UINT vk : {VK_DOWN, VK_RIGHT}) {
    MSG msg{edit_.GetSafeHwnd(), WM_SYSKEYDOWN, vk, 0, 0, {}};
    EXPECT_TRUE(edit_.PreTranslateMessage(&msg));
  }
  EXPECT_EQ(edit_.actions, 3);

  // WM_CANCELMODE drops a press without an action.
  Pause();
  nv::test::MouseMove(button.x, button.y);
  nv::test::MouseDown(button.x, button.y);
  nv::test::RunUntilIdle();
  edit_.SendMessage(WM_CANCELMODE);
  EXPECT_FALSE(edit_.m_bBrowseCaptured || edit_.m_bBrowsePressed || edit_.m_bBrowseHot);
  nv::test::MouseUp(button.x, button.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(edit_.actions, 3);

  // Without a button Alt+Down is the edit's own key, and a click is text editing.
  edit_.EnableCustomBrowse(FALSE, "...");
  MSG msg{edit_.GetSafeHwnd(), WM_SYSKEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_FALSE(edit_.PreTranslateMessage(&msg));
  EXPECT_EQ(edit_.actions, 3);
}

TEST_F(BrowseEditTest, CalculatorModeTakesOnlyNumberCharacters) {
  edit_.EnableCalculator();
  struct Case {
    const char* text;
    int selStart;
    UINT ch;
    BOOL accepted;
  } cases[] = {
      {"", 0, '7', TRUE},      {"1.5", 3, '.', FALSE}, {"1.5", 3, ',', FALSE}, {"1,5", 3, '.', FALSE},
      {"15", 2, ',', TRUE},    {"15", 2, '.', TRUE},   {"15", 0, '-', TRUE},   {"15", 1, '-', FALSE},
      {"-15", 0, '-', FALSE},  {"15", 2, 'a', FALSE},  {"15", 2, ' ', FALSE},  {"15", 2, '+', FALSE},
      {"15", 2, VK_BACK, TRUE}, {"15", 2, 0x03, TRUE},
  };
  for (const Case& c : cases) {
    edit_.SetWindowText(c.text);
    edit_.SetSel(c.selStart, c.selStart);
    EXPECT_EQ(edit_.IsCalculatorChar(c.ch), c.accepted) << c.text << " '" << static_cast<char>(c.ch) << "'";
    MSG msg{edit_.GetSafeHwnd(), WM_CHAR, c.ch, 0, 0, {}};
    EXPECT_EQ(edit_.PreTranslateMessage(&msg), !c.accepted) << c.text;
  }
  // Outside calculator mode every character goes to the edit.
  edit_.EnableCustomBrowse(TRUE, "...");
  MSG letter{edit_.GetSafeHwnd(), WM_CHAR, 'a', 0, 0, {}};
  EXPECT_FALSE(edit_.PreTranslateMessage(&letter));
}

class CalculatorEditTest : public BrowseEditTest {
 protected:
  CKitCalculator* Open(const char* text) {
    edit_.EnableCalculator();
    edit_.SetWindowText(text);
    edit_.OnBrowseAction();
    nv::test::RunUntilIdle();
    return edit_.m_pCalculatorPopup ? edit_.m_pCalculatorPopup->GetCalculator() : nullptr;
  }
  static void Press(CKitCalculator& calc, const char* label) {
    for (int i = 0; i < calc.GetCount(); ++i) {
      auto* key = DYNAMIC_DOWNCAST(CCalculatorButton, calc.GetButton(i));
      if (key && key->m_strText == label) {
        calc.InterceptButtonCommand(key);
        return;
      }
    }
    ADD_FAILURE() << "no key " << label;
  }
};

TEST_F(CalculatorEditTest, OpensWithTheEditsNumberAndWritesTheResultBack) {
  for (auto [text, shown] : {std::pair{"3,25", "3.25"}, {"", "0"}, {"12.5", "12.5"}, {"abc", "0"}}) {
    CKitCalculator* calc = Open(text);
    ASSERT_NE(calc, nullptr) << text;
    EXPECT_STREQ(calc->GetDisplay(), shown) << text;
    EXPECT_EQ(::GetFocus(), calc->GetSafeHwnd());
    // Popup under the edit's lower left corner.
    CRect editRect, popupRect;
    edit_.GetWindowRect(editRect);
    edit_.m_pCalculatorPopup->GetWindowRect(popupRect);
    EXPECT_EQ(popupRect.TopLeft(), CPoint(editRect.left, editRect.bottom)) << text;
    // A second activation closes it and leaves the focus where it is.
    HWND popup = edit_.m_pCalculatorPopup->GetSafeHwnd();
    edit_.OnBrowseAction();
    nv::test::RunUntilIdle();
    EXPECT_EQ(edit_.m_pCalculatorPopup, nullptr);
    EXPECT_FALSE(::IsWindow(popup));
  }

  CKitCalculator* calc = Open("2");
  ASSERT_NE(calc, nullptr);
  Press(*calc, "+");
  Press(*calc, "3");
  Press(*calc, "=");
  EXPECT_EQ(Posted(), (std::vector<UINT>{EN_CHANGE, EN_UPDATE}));
  EXPECT_STREQ(Text(edit_), "5");
  EXPECT_EQ(edit_.m_pCalculatorPopup, nullptr);
  EXPECT_EQ(::GetFocus(), edit_.GetSafeHwnd());
}

TEST_F(CalculatorEditTest, ExtraKeysReachTheEdit) {
  class ExtraEdit : public CKitEdit {
   public:
    std::vector<UINT> extra;
    void OnCalculatorExtraCommand(CKitCalculator*, UINT uiCmd) override { extra.push_back(uiCmd); }
  } edit;
  ASSERT_TRUE(Make(edit, 56));
  CStringList keys;
  keys.AddTail("Tax");
  keys.AddTail("Rate");
  edit.EnableCalculator(&keys);
  EXPECT_EQ(edit.m_lstCalcExtraCommands.GetCount(), 2);
  edit.OnBrowseAction();
  nv::test::RunUntilIdle();
  ASSERT_NE(edit.m_pCalculatorPopup, nullptr);
  Press(*edit.m_pCalculatorPopup->GetCalculator(), "Rate");
  EXPECT_EQ(edit.extra, (std::vector<UINT>{CKitCalculator::idFirstExtra + 1}));
  edit.DestroyWindow();
}

// The edit goes while its calculator is open: the popup goes with it and
// never reaches the freed edit (AddressSanitizer watches).
TEST_F(CalculatorEditTest, ThePopupGoesWithItsEdit) {
  auto* edit = new CKitEdit;
  ASSERT_TRUE(Make(*edit, 57));
  edit->EnableCalculator();
  edit->OnBrowseAction();
  nv::test::RunUntilIdle();
  ASSERT_NE(edit->m_pCalculatorPopup, nullptr);
  HWND popup = edit->m_pCalculatorPopup->GetSafeHwnd();
  edit->DestroyWindow();
  EXPECT_EQ(edit->m_pCalculatorPopup, nullptr);
  EXPECT_FALSE(::IsWindow(popup));
  delete edit;
  nv::test::RunUntilIdle();

  // The object deleted with its window still up.
  edit = new CKitEdit;
  ASSERT_TRUE(Make(*edit, 58));
  edit->EnableCalculator();
  edit->OnBrowseAction();
  nv::test::RunUntilIdle();
  ASSERT_NE(edit->m_pCalculatorPopup, nullptr);
  popup = edit->m_pCalculatorPopup->GetSafeHwnd();
  delete edit;
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(popup));

  // The dialog closes with the calculator open.
  edit = new CKitEdit;
  ASSERT_TRUE(Make(*edit, 59));
  edit->EnableCalculator();
  edit->OnBrowseAction();
  nv::test::RunUntilIdle();
  popup = edit->m_pCalculatorPopup->GetSafeHwnd();
  owner_.DestroyWindow();
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(popup));
  delete edit;
}

TEST_F(BrowseEditTest, FileAndFolderModesGoThroughTheirDialogs) {
  nv::test::TempDir dir("browse-edit");
  const std::string folder = dir.path().string();
  const std::string file = folder + "/modem.cfg";

  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Typed(file), {}});
  edit_.EnableFileBrowse("cfg", "Settings (*.cfg)|*.cfg|All files (*.*)|*.*||");
  edit_.SetWindowText("start.cfg");
  edit_.OnBrowseAction();
  EXPECT_EQ(Posted(), (std::vector<UINT>{EN_CHANGE, EN_UPDATE}));
  EXPECT_STREQ(Text(edit_), file.c_str());
  EXPECT_EQ(::GetFocus(), edit_.GetSafeHwnd());
  // Cancelled: nothing changes, nothing is told.
  edit_.OnBrowseAction();
  EXPECT_TRUE(Posted().empty());
  EXPECT_STREQ(Text(edit_), file.c_str());
  auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, nv::test::CommonDialogRequest::kOpen);
  EXPECT_EQ(requests[0].file, "start.cfg");
  EXPECT_EQ(requests[0].filters, (std::vector<std::string>{"Settings (*.cfg)", "All files (*.*)"}));

  CKitShellManager shell;
  nv::test::ScriptedCommonDialogs browser({nv::test::CommonDialogAnswer::Typed(folder), {}});
  edit_.EnableFolderBrowse();
  edit_.SetWindowText(folder.c_str());
  edit_.OnBrowseAction();
  EXPECT_EQ(Posted(), (std::vector<UINT>{EN_CHANGE, EN_UPDATE}));
  EXPECT_STREQ(Text(edit_), folder.c_str());
  edit_.SetWindowText("elsewhere");
  edit_.OnBrowseAction();
  EXPECT_TRUE(Posted().empty());
  EXPECT_STREQ(Text(edit_), "elsewhere");
  requests = browser.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, nv::test::CommonDialogRequest::kFolder);
  EXPECT_EQ(requests[0].folder, folder);
}

}  // namespace

// Several files of this program declare the sandbox: their folders sit side
// by side in the temporary folder, so a path made in the one in use stays
// short enough for the shell's dialogs (each used to sit inside the last).
TEST(TestSandbox, ItsFolderIsNotInsideAnotherSandbox) {
  const std::filesystem::path root = nv::test::Sandbox::Root();
  ASSERT_FALSE(root.empty());
  EXPECT_NE(root.parent_path().filename().string().rfind("nvsandbox-", 0), 0u) << root;
}
