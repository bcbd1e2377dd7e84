// Property sheets: what a modal sheet answers for each way of closing it,
// what the pages hear on the way, and page changes a page refuses.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/dialogscript.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <vector>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT IDD_GENERAL = 500, IDD_COLOURS = 501, IDC_VALUE = 1001;

using Log = std::vector<std::string>;

// A page that logs what the sheet tells it and refuses on request.
class CRecordingPage : public CPropertyPage {
 public:
  CRecordingPage(UINT id, const char* name, Log* log) : CPropertyPage(id), name(name), log(log) {}
  std::string name;
  Log* log;
  int value = 0;
  BOOL allowLeave = TRUE, allowApply = TRUE, allowCancel = TRUE;

  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_VALUE, value); }
  BOOL OnSetActive() override {
    log->push_back(name + ":active");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    log->push_back(name + ":leave");
    return allowLeave && CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    log->push_back(name + ":apply");
    return allowApply && CPropertyPage::OnApply();
  }
  void OnReset() override { log->push_back(name + ":reset"); }
  BOOL OnQueryCancel() override {
    log->push_back(name + ":querycancel");
    return allowCancel;
  }
};

class PropSheetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    if (owner.m_hWnd) owner.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  static HWND Button(HWND sheet, int id) { return ::GetDlgItem(sheet, id); }
  static void Press(HWND sheet, int id) {
    ::SendMessage(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Button(sheet, id)));
  }
  CWnd owner;
};

// The modal answer is the button that closed the sheet, whatever was
// applied before; a refused OK or Cancel leaves it up.
TEST_F(PropSheetTest, ModalSheetAnswersTheButtonThatClosedIt) {
  struct Row {
    const char* name;
    std::function<void(CPropertySheet&, CRecordingPage&, HWND)> drive;
    INT_PTR result;
    Log log;      // after the first page became active
    int value;    // the first page's value afterwards (it started at 7)
  };
  const Row rows[] = {
      {"OK reads the edited value and applies",
       [](CPropertySheet& sheet, CRecordingPage&, HWND page) {
         ::SetDlgItemText(page, IDC_VALUE, "42");
         sheet.PressButton(PSBTN_OK);  // posted: the sheet's loop takes it
       },
       IDOK, {"general:leave", "general:apply"}, 42},
      {"Cancel resets",
       [](CPropertySheet&, CRecordingPage&, HWND page) {
         ::SetDlgItemText(page, IDC_VALUE, "42");
         Press(::GetParent(page), IDCANCEL);
       },
       IDCANCEL, {"general:querycancel", "general:reset"}, 7},
      {"Apply then Cancel is still Cancel",
       [](CPropertySheet&, CRecordingPage& general, HWND page) {
         general.SetModified();
         HWND sheet = ::GetParent(page);
         EXPECT_TRUE(::IsWindowEnabled(Button(sheet, ID_APPLY_NOW)));
         Press(sheet, ID_APPLY_NOW);
         EXPECT_FALSE(::IsWindowEnabled(Button(sheet, ID_APPLY_NOW)));
         EXPECT_FALSE(general.IsModified());
         Press(sheet, IDCANCEL);
       },
       IDCANCEL, {"general:leave", "general:apply", "general:querycancel", "general:reset"}, 7},
      {"refused apply keeps the sheet, then Cancel",
       [](CPropertySheet&, CRecordingPage& general, HWND page) {
         general.allowApply = FALSE;
         HWND sheet = ::GetParent(page);
         Press(sheet, IDOK);
         EXPECT_TRUE(::IsWindow(sheet));
         EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
         Press(sheet, IDCANCEL);
       },
       IDCANCEL, {"general:leave", "general:apply", "general:querycancel", "general:reset"}, 7},
      {"refused Cancel keeps the sheet, then OK",
       [](CPropertySheet&, CRecordingPage& general, HWND page) {
         general.allowCancel = FALSE;
         HWND sheet = ::GetParent(page);
         Press(sheet, IDCANCEL);
         EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
         Press(sheet, IDOK);
       },
       IDOK, {"general:querycancel", "general:leave", "general:apply"}, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Log log;
    CRecordingPage general(IDD_GENERAL, "general", &log), colours(IDD_COLOURS, "colours", &log);
    general.value = 7;
    CPropertySheet sheet("Options", &owner);
    sheet.AddPage(&general);
    sheet.AddPage(&colours);
    int runs = 0;
    nv::test::DialogScript script([&](HWND h) {
      ++runs;
      // The sheet and its first page are the objects' own windows by now.
      EXPECT_EQ(CWnd::FromHandlePermanent(h), &sheet);
      ASSERT_NE(general.m_hWnd, nullptr);
      EXPECT_EQ(::GetParent(general.m_hWnd), h);
      EXPECT_EQ(colours.m_hWnd, nullptr);  // never shown, never made
      char text[16] = {};
      ::GetDlgItemText(general.m_hWnd, IDC_VALUE, text, sizeof text);
      EXPECT_STREQ(text, "7");
      log.clear();
      r.drive(sheet, general, general.m_hWnd);
    });
    EXPECT_EQ(sheet.DoModal(), r.result);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log, r.log);
    EXPECT_EQ(general.value, r.value);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(general.m_hWnd, nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());
  }
}

// A modal sheet of a window the owner owns (a floating bar) stills the
// owner as well, and gives it back.
TEST_F(PropSheetTest, AModalSheetOfAnOwnedWindowStillsItsTopLevelWindow) {
  CWnd floating;
  ASSERT_TRUE(floating.CreateEx(0, nullptr, "floating", WS_POPUP | WS_VISIBLE, CRect(20, 20, 120, 100), &owner, 0));
  Log log;
  CRecordingPage general(IDD_GENERAL, "general", &log);
  CPropertySheet sheet("Options", &floating);
  sheet.AddPage(&general);
  bool ownerEnabled = true, floatingEnabled = true;
  nv::test::DialogScript script([&](HWND h) {
    ownerEnabled = owner.IsWindowEnabled();
    floatingEnabled = floating.IsWindowEnabled();
    Press(h, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_FALSE(floatingEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_TRUE(floating.IsWindowEnabled());
  floating.DestroyWindow();
}

// A page that will not be left keeps the sheet where it is and
// SetActivePage says so; the tab control is the sheet's, stacked or not.
TEST_F(PropSheetTest, ModelessAndChildSheetsSwitchPagesOnlyWhenTheCurrentOneLets) {
  struct Row {
    const char* name;
    DWORD style;  // for Create: -1 for the default popup
    BOOL stacked;
  };
  const Row rows[] = {
      {"modeless popup, stacked tabs", static_cast<DWORD>(-1), TRUE},
      {"child of the owner, one row of tabs", WS_CHILD | WS_VISIBLE, FALSE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Log log;
    CRecordingPage general(IDD_GENERAL, "general", &log), colours(IDD_COLOURS, "colours", &log);
    CPropertySheet sheet("Options");
    sheet.AddPage(&general);
    sheet.AddPage(&colours);
    sheet.EnableStackedTabs(r.stacked);
    ASSERT_TRUE(sheet.Create(&owner, r.style));
    EXPECT_EQ((sheet.GetStyle() & WS_CHILD) != 0, (r.style & WS_CHILD) && r.style != static_cast<DWORD>(-1));
    if (sheet.GetStyle() & WS_CHILD) {
      EXPECT_EQ(::GetParent(sheet.m_hWnd), owner.m_hWnd);
    }

    CTabCtrl* tab = sheet.GetTabControl();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetItemCount(), 2);
    EXPECT_EQ((tab->GetStyle() & TCS_MULTILINE) != 0, r.stacked != FALSE);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.GetActivePage(), &general);

    general.allowLeave = FALSE;
    log.clear();
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActivePage(), &general);
    EXPECT_EQ(colours.m_hWnd, nullptr);

    general.allowLeave = TRUE;
    EXPECT_TRUE(sheet.SetActivePage(&colours));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    ASSERT_NE(colours.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(colours.m_hWnd), &colours);
    EXPECT_EQ(log, (Log{"general:leave", "general:leave", "colours:active"}));
    EXPECT_FALSE(sheet.SetActivePage(5));

    // A page taken out goes with its window; the sheet stays on a page.
    sheet.RemovePage(&colours);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(colours.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetActivePage(), &general);

    sheet.DestroyWindow();
    EXPECT_EQ(general.m_hWnd, nullptr);
  }
}

// A page whose template is nowhere fails the sheet in every form, and
// is not taken into a live one: the sheet's pages stay numbered as ours.
TEST_F(PropSheetTest, APageWithoutATemplateIsRefused) {
  Log log;
  CRecordingPage general(IDD_GENERAL, "general", &log), colours(IDD_COLOURS, "colours", &log),
      missing(599, "missing", &log);
  {
    CPropertySheet sheet("Options", &owner);
    sheet.AddPage(&general);
    sheet.AddPage(&missing);
    EXPECT_EQ(sheet.DoModal(), -1);
    EXPECT_FALSE(sheet.Create(&owner));
    EXPECT_EQ(sheet.m_hWnd, nullptr);
  }
  CPropertySheet sheet("Options");
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(&owner));
  sheet.AddPage(&missing);
  sheet.AddPage(&colours);
  EXPECT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
  EXPECT_TRUE(sheet.SetActivePage(&colours));
  EXPECT_EQ(sheet.GetActivePage(), &colours);
  EXPECT_NE(colours.m_hWnd, nullptr);
  EXPECT_EQ(missing.m_hWnd, nullptr);
  sheet.DestroyWindow();
}

}  // namespace

// A derived sheet may move the tab control once the window is made; the
// pages follow it: the current one when asked for again, the next one
// when it is shown.
TEST_F(PropSheetTest, PagesTakeTheirPlaceUnderTheTabControlWhereverItIsMoved) {
  Log log;
  CRecordingPage general(IDD_GENERAL, "general", &log), colours(IDD_COLOURS, "colours", &log);
  CPropertySheet sheet("Options");
  sheet.AddPage(&general);
  sheet.AddPage(&colours);
  ASSERT_TRUE(sheet.Create(&owner, static_cast<DWORD>(-1)));

  CTabCtrl* tab = sheet.GetTabControl();
  auto expectUnderTab = [&](CWnd* page) {
    CRect r;
    tab->GetWindowRect(r);
    sheet.ScreenToClient(r);
    tab->AdjustRect(FALSE, r);
    CRect p;
    page->GetWindowRect(p);
    sheet.ScreenToClient(p);
    EXPECT_EQ(p, r);
  };
  expectUnderTab(&general);
  tab->SetWindowPos(nullptr, 60, -10, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  log.clear();
  EXPECT_TRUE(sheet.SetActivePage(&general));
  EXPECT_TRUE(log.empty());  // no page heard anything
  expectUnderTab(&general);
  EXPECT_TRUE(sheet.SetActivePage(&colours));
  expectUnderTab(&colours);
  sheet.DestroyWindow();
}
