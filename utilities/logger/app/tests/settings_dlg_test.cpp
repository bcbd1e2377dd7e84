// The settings dialog, driven by script: the ports list with activation
// requests answered by the intake window, Duplicate and Delete; the criteria
// list's commit rules and the scheme combo's selection; Save As and Delete
// of schemes (the combo following a delete, Save As naming the edited
// scheme); the focus remembered; the ini export and import; and OK with a
// remote editor and no computer.
#include <gtest/gtest.h>

#include <win/dialogscript.h>
#include <win/dialogtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logger/AddInPort.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/SettingsDlg.h"
#include "logger/ViewSchemes.h"
#include "logger_net_test_support.h"
#include "logger_test_support.h"

namespace {

void Click(HWND dialog, int id) {
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

void FocusRow(HWND dialog, int row) {
  CListCtrl* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_CRITERIA)));
  list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

class SettingsDlgTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    NvRegisterControlClasses();
    CSettingsDlg::s_lastRow = -1;
    CSettingsDlg::s_lastFocus = 0;
  }
  SettingsContext Context() { return {&app, &schemes, nullptr, &profile}; }
  CLoggerAppCore app;
};

TEST_F(SettingsDlgTest, SchemeComboAndTheCommitRules) {
  auto saved = std::make_unique<CViewScheme>();
  saved->m_critical.SetRules(nullptr, "1", "fatal");
  schemes.AddScheme("Radio", std::move(saved));
  CSettingsDlg dlg(Context());
  dlg.m_scheme.m_critical.SetRules(nullptr, "1", "fatal");  // equal in content, no name
  int afterCase = -2, afterChange = -2, rows = 0;
  std::string name;
  nv::test::DialogScript script([&](HWND h) {
    rows = static_cast<int>(::SendDlgItemMessage(h, IDC_CRITERIA, LVM_GETITEMCOUNT, 0, 0));
    FocusRow(h, 2);  // Critical
    ::SetDlgItemText(h, IDC_RULE_TXT, "FATAL");
    FocusRow(h, 3);  // the case alone does not make it another scheme
    afterCase = static_cast<int>(::SendDlgItemMessage(h, IDC_SCHEMES, CB_GETCURSEL, 0, 0));
    FocusRow(h, 2);
    ::SetDlgItemText(h, IDC_RULE_TXT, "panic");
    FocusRow(h, 0);
    afterChange = static_cast<int>(::SendDlgItemMessage(h, IDC_SCHEMES, CB_GETCURSEL, 0, 0));
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  EXPECT_EQ(rows, CViewScheme::kMembers);
  EXPECT_EQ(dlg.m_scheme.m_name, "Radio");  // it took the saved scheme's name
  EXPECT_EQ(afterCase, 0);
  EXPECT_EQ(afterChange, -1);
  std::string seq, lvl, txt;
  dlg.m_scheme.m_critical.GetRules(seq, lvl, txt);
  EXPECT_EQ(txt, "panic");
  EXPECT_EQ(CSettingsDlg::s_lastRow, 0);  // remembered for the next opening
}

TEST_F(SettingsDlgTest, SaveAsAndDeleteOfSchemes) {
  schemes.AddScheme("Radio", std::make_unique<CViewScheme>());
  CSettingsDlg dlg(Context());
  dlg.m_scheme.m_viewFilter.SetRules(nullptr, "2", nullptr);
  nv::test::DialogScript name([](HWND h) {
    ::SetDlgItemText(h, IDC_VIEW_NAME, "RADIO");  // another case: replaces the saved one
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SELECT_VIEW));
  int selected = -2;
  std::string shown;
  nv::test::DialogScript script([&](HWND h) {
    Click(h, IDC_SCHEME_SAVE_AS);
    selected = static_cast<int>(::SendDlgItemMessage(h, IDC_SCHEMES, CB_GETCURSEL, 0, 0));
    char text[32] = {};
    ::GetDlgItemText(h, IDC_SCHEMES, text, sizeof text);
    shown = text;
    Click(h, IDC_SCHEME_DELETE);
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(shown, "RADIO");  // the replaced scheme's entry takes the new case
  EXPECT_EQ(schemes.GetSchemeCount(), 0);
}

void ChooseScheme(HWND dialog, const char* name) {
  HWND combo = ::GetDlgItem(dialog, IDC_SCHEMES);
  const LRESULT at = ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
  ASSERT_GE(at, 0) << name;
  ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_SCHEMES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::string LevelRule(const CViewScheme& scheme) {
  std::string seq, lvl, txt;
  scheme.m_viewFilter.GetRules(seq, lvl, txt);
  return lvl;
}

// With schemes A, B and C saved, deleting A leaves B and C where the combo
// says they are: choosing B loads B, and deleting B deletes B, not C.
TEST_F(SettingsDlgTest, DeletingASchemeKeepsTheOthersWhereTheComboSays) {
  for (const char* name : {"A", "B", "C"}) {
    auto saved = std::make_unique<CViewScheme>();
    saved->m_viewFilter.SetRules(nullptr, name, nullptr);
    schemes.AddScheme(name, std::move(saved));
  }
  CSettingsDlg dlg(Context());
  std::string chosen;
  nv::test::DialogScript script([&](HWND h) {
    ChooseScheme(h, "A");
    Click(h, IDC_SCHEME_DELETE);
    ChooseScheme(h, "B");
    chosen = dlg.m_scheme.m_name + "/" + LevelRule(dlg.m_scheme);
    ChooseScheme(h, "B");
    Click(h, IDC_SCHEME_DELETE);
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  EXPECT_EQ(chosen, "B/B");
  ASSERT_EQ(schemes.GetSchemeCount(), 1);
  EXPECT_EQ(schemes.GetScheme(0)->m_name, "C");
}

// Save As under a new name: the edited scheme takes that name and the combo
// selects it, even when its content equals another saved scheme's.
TEST_F(SettingsDlgTest, SaveAsGivesTheEditedSchemeTheNewName) {
  schemes.AddScheme("A", std::make_unique<CViewScheme>());
  CSettingsDlg dlg(Context());  // equal to A in content: it opens as A
  nv::test::DialogScript name([](HWND h) {
    ::SetDlgItemText(h, IDC_VIEW_NAME, "B");
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SELECT_VIEW));
  std::string before, shown;
  nv::test::DialogScript script([&](HWND h) {
    before = dlg.m_scheme.m_name;
    Click(h, IDC_SCHEME_SAVE_AS);
    char text[32] = {};
    ::GetDlgItemText(h, IDC_SCHEMES, text, sizeof text);
    shown = text;
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  EXPECT_EQ(before, "A");
  EXPECT_EQ(dlg.m_scheme.m_name, "B");
  EXPECT_EQ(shown, "B");
  ASSERT_EQ(schemes.GetSchemeCount(), 2);
  EXPECT_EQ(schemes.GetScheme(1)->m_name, "B");
}

// The list or rule edit that last had the focus gets it back at the next
// opening, also when the focus went to a button on the way out.
TEST_F(SettingsDlgTest, TheLastFocusedRuleEditIsRememberedPastTheButtons) {
  // Opens the dialog, gives `control` the focus, then `button`, and cancels;
  // answers which control had the focus as the dialog opened.
  auto open = [&](int control, int button) {
    CSettingsDlg dlg(Context());
    int focused = 0;
    nv::test::DialogScript script([&](HWND h) {
      focused = ::GetDlgCtrlID(::GetFocus());
      if (control) ::SetFocus(::GetDlgItem(h, control));
      if (button) ::SetFocus(::GetDlgItem(h, button));
      Click(h, IDCANCEL);
    }, nv::test::DialogMatch::Template(IDD_SETTINGS));
    dlg.DoModal();
    return focused;
  };
  open(IDC_RULE_TXT, IDCANCEL);
  EXPECT_EQ(CSettingsDlg::s_lastFocus, IDC_RULE_TXT);
  EXPECT_EQ(open(0, 0), IDC_RULE_TXT);
  // The same for the criteria list.
  open(IDC_CRITERIA, IDOK);
  EXPECT_EQ(CSettingsDlg::s_lastFocus, IDC_CRITERIA);
}

TEST_F(SettingsDlgTest, OkNeedsTheRemoteComputersNameAndApplies) {
  CSettingsDlg dlg(Context());
  dlg.m_editorChoice = 1;
  dlg.m_scheme.m_viewFilter.SetRules(nullptr, "3", nullptr);
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  nv::test::DialogScript script([](HWND h) {
    Click(h, IDOK);  // no name: the dialog stays
    ::SetDlgItemText(h, IDC_EDITOR_COMPUTER, "BETA");
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Must specify a computer name");
  EXPECT_EQ(std::string(dlg.m_computer), "BETA");
  std::string seq, lvl, txt;
  schemes.m_current.m_viewFilter.GetRules(seq, lvl, txt);
  EXPECT_EQ(lvl, "3");  // Apply made the edited scheme current
}

TEST_F(SettingsDlgTest, PortsWithActivationRequestsDuplicateAndDelete) {
  app.m_activatePort = [](CAddInPort& p) {
    p.m_active = true;
    return true;
  };
  app.m_deactivatePort = [](CAddInPort& p) { p.m_active = false; };
  auto* port = new CAddInPort;
  port->m_classText = "Bus";
  port->m_displayName = "Bus";
  app.AppendPort(port);
  CMyThread intake(store, app);
  ASSERT_TRUE(intake.Start());
  CSettingsDlg dlg({&app, &schemes, &intake.m_wndIntake, &profile});
  std::vector<BOOL> deleteEnabled;
  int checkAfterAnswer = -1, count = 0;
  nv::test::DialogScript script([&](HWND h) {
    HWND ports = ::GetDlgItem(h, IDC_PORTS);
    ::SendMessage(ports, LB_SETCURSEL, 0, 0);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_PORTS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(ports));
    deleteEnabled.push_back(::IsWindowEnabled(::GetDlgItem(h, IDC_PORT_DELETE)));  // its add-in's only port
    auto* list = static_cast<CCheckListBox*>(CWnd::FromHandle(ports));
    list->SetCheck(0, BST_CHECKED);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_PORTS, CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(ports));
    lognet::PumpUntil([&] { return static_cast<CAddInPort*>(app.GetPort(0).get())->IsActive(); });
    lognet::PumpFor(50);  // the intake's answer comes as a posted message
    checkAfterAnswer = list->GetCheck(0);
    Click(h, IDC_PORT_DUPLICATE);
    deleteEnabled.push_back(::IsWindowEnabled(::GetDlgItem(h, IDC_PORT_DELETE)));
    count = static_cast<int>(::SendMessage(ports, LB_GETCOUNT, 0, 0));
    Click(h, IDC_PORT_DELETE);
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  intake.Stop();
  EXPECT_EQ(checkAfterAnswer, BST_CHECKED);
  EXPECT_EQ(deleteEnabled, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(app.GetPortCount(), 1);
  app.m_activatePort = nullptr;
  app.m_deactivatePort = nullptr;
}

TEST_F(SettingsDlgTest, ExportWritesTheCriteriaAndTheSchemes) {
  schemes.AddScheme("Radio", std::make_unique<CViewScheme>());
  CSettingsDlg dlg(Context());
  dlg.m_scheme.m_critical.SetRules(nullptr, "1", "fatal");
  TempFolder tmp;
  const std::string path = tmp / "LoggerCriteria.ini";
  nv::test::DialogScript script([&](HWND h) {
    EXPECT_TRUE(dlg.ExportTo(path));
    Click(h, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Criteria]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("fatal"), std::string::npos);
  EXPECT_NE(text.str().find("Radio"), std::string::npos);
}

// With no row focused, and with the View Filter's row focused (its rules in
// the edits): the edits go to the scheme that was edited, not to the one
// imported.
TEST_F(SettingsDlgTest, ImportWithoutCriteriaEmptiesTheRulesAndKeepsColoursAndTools) {
  for (const bool rowFocused : {false, true}) {
    SCOPED_TRACE(rowFocused ? "a row focused" : "no row focused");
    CSettingsDlg::s_lastRow = -1;
    CSettingsDlg dlg(Context());
    dlg.m_scheme.m_viewFilter.SetRules("1-", "2", "x");
    dlg.m_scheme.m_highlights[0].m_fore = 0x123456;
    dlg.m_scheme.m_tool1.m_cmd = "editor";
    TempFolder tmp;
    const std::string path = tmp / "other.ini";
    WriteAll(path, {'[', 'O', 't', 'h', 'e', 'r', ']', '\n'});
    int focused = -1;
    nv::test::DialogScript script([&](HWND h) {
      if (rowFocused) FocusRow(h, 0);
      EXPECT_TRUE(dlg.ImportFrom(path));
      focused = static_cast<int>(::SendDlgItemMessage(h, IDC_CRITERIA, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      Click(h, IDCANCEL);
    }, nv::test::DialogMatch::Template(IDD_SETTINGS));
    dlg.DoModal();
    std::string seq, lvl, txt;
    dlg.m_scheme.m_viewFilter.GetRules(seq, lvl, txt);
    EXPECT_EQ(seq + lvl + txt, "");
    EXPECT_EQ(dlg.m_scheme.m_highlights[0].m_fore, 0x123456u);
    EXPECT_EQ(dlg.m_scheme.m_tool1.m_cmd, "editor");
    EXPECT_EQ(focused, 0);
  }
}

// What the criteria list is told when it asks how to draw a cell.
struct CellLook {
  LRESULT result = 0;
  COLORREF text = 0, back = 0;
  LONG weight = 0;
  BYTE italic = 0;
};

CellLook AskCell(HWND dialog, int row, int subItem) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdr.hwndFrom = ::GetDlgItem(dialog, IDC_CRITERIA);
  cd.nmcd.hdr.idFrom = IDC_CRITERIA;
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  cd.nmcd.hdc = dc;
  cd.iSubItem = subItem;
  cd.clrText = 0x0A0A0A;
  cd.clrTextBk = 0x0B0B0B;
  CellLook look;
  look.result = ::SendMessage(dialog, WM_NOTIFY, IDC_CRITERIA, reinterpret_cast<LPARAM>(&cd));
  look.text = cd.clrText;
  look.back = cd.clrTextBk;
  LOGFONT lf{};
  ::GetObject(::GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
  look.weight = lf.lfWeight;
  look.italic = lf.lfItalic;
  ::DeleteDC(dc);
  return look;
}

TEST_F(SettingsDlgTest, AHighlightsRowIsDrawnInItsFontAndItsNameInItsColours) {
  CSettingsDlg dlg(Context());
  CHighlight& h = dlg.m_scheme.m_highlights[0];  // Highlight Color 1, row 5
  h.m_fore = 0x112233;
  h.m_back = 0x445566;
  h.m_bold = 1;
  h.m_italics = 1;
  LRESULT prepaint = 0, itemPrepaint = 0;
  CellLook name, rule, plain;
  nv::test::DialogScript script([&](HWND d) {
    NMCUSTOMDRAW stage{};
    stage.hdr.hwndFrom = ::GetDlgItem(d, IDC_CRITERIA);
    stage.hdr.idFrom = IDC_CRITERIA;
    stage.hdr.code = NM_CUSTOMDRAW;
    stage.dwDrawStage = CDDS_PREPAINT;
    prepaint = ::SendMessage(d, WM_NOTIFY, IDC_CRITERIA, reinterpret_cast<LPARAM>(&stage));
    stage.dwDrawStage = CDDS_ITEMPREPAINT;
    itemPrepaint = ::SendMessage(d, WM_NOTIFY, IDC_CRITERIA, reinterpret_cast<LPARAM>(&stage));
    name = AskCell(d, 5, 0);
    rule = AskCell(d, 5, 3);
    plain = AskCell(d, 2, 0);  // Critical: not a highlight
    Click(d, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  EXPECT_EQ(prepaint, CDRF_NOTIFYITEMDRAW);
  EXPECT_EQ(itemPrepaint, CDRF_NOTIFYSUBITEMDRAW);
  EXPECT_EQ(name.result, CDRF_NEWFONT);
  EXPECT_EQ(name.text, 0x112233u);
  EXPECT_EQ(name.back, 0x445566u);
  EXPECT_EQ(name.weight, FW_BOLD);
  EXPECT_TRUE(name.italic);
  EXPECT_EQ(rule.text, ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(rule.back, ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(rule.weight, FW_BOLD);
  EXPECT_TRUE(rule.italic);
  EXPECT_EQ(plain.text, 0x0A0A0Au);  // the list's own colours
  EXPECT_EQ(plain.back, 0x0B0B0Bu);
  EXPECT_EQ(plain.weight, FW_NORMAL);
  EXPECT_FALSE(plain.italic);
}

TEST_F(SettingsDlgTest, DefaultEmptiesTheRulesAndGivesAHighlightItsOwnPair) {
  CSettingsDlg dlg(Context());
  CHighlight& h = dlg.m_scheme.m_highlights[2];  // Highlight Color 3, row 7
  h.SetRules(nullptr, nullptr, "boot");
  h.m_fore = 0x111111;
  h.m_back = 0x222222;
  h.m_bold = 1;
  nv::test::DialogScript script([&](HWND h2) {
    FocusRow(h2, 7);
    Click(h2, IDC_DEFAULT);
    Click(h2, IDCANCEL);
  }, nv::test::DialogMatch::Template(IDD_SETTINGS));
  dlg.DoModal();
  COLORREF fore = 0, back = 0;
  GetDefaultHighlightColors(2, fore, back);
  std::string seq, lvl, txt;
  h.GetRules(seq, lvl, txt);
  EXPECT_EQ(txt, "");
  EXPECT_EQ(h.m_fore, fore);
  EXPECT_EQ(h.m_back, back);
  EXPECT_EQ(h.m_bold, 0);
}

}  // namespace
