/*
 * Runs the settings dialog, which manages the add-in ports and edits a view scheme. Edits go into
 * the dialog's own m_scheme: a row that gains the focus is shown in the controls, and one that
 * loses it is committed back. Apply and OK commit the focused row and hand the scheme to the
 * scheme list. Port activation is requested through the intake object, and a message brings the
 * rows up to date afterwards. Setup, duplication and deletion of ports, and saving or deleting
 * schemes, act at once, so Cancel does not undo them.
 */
#include "logger/SettingsDlg.h"

#include <win/commdlg.h>

#include <cstdio>
#include <memory>

#include "logger/AddInPort.h"
#include "logger/ListDialogs.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/LoggerProfile.h"
#include "logger/LoggerText.h"
#include "logger/ViewSchemes.h"

namespace {

// ShowType shows one of these three groups at a time, according to the type of the criterion.
const int kRuleHelp[] = {IDC_RULES_HELP};
const int kColorControls[] = {IDC_COLOR_LABEL, IDC_COLOR_COMBO, IDC_COLOR_BG, IDC_COLOR_FG, IDC_BOLD, IDC_ITALICS};
const int kToolControls[] = {IDC_TOOL_CMD_LABEL, IDC_TOOL_CMD, IDC_TOOL_ARGS_LABEL, IDC_TOOL_ARGS, IDC_TOOL_DIR_LABEL,
                             IDC_TOOL_DIR};

// Returns an empty string when the user cancels or the file dialog fails, and both callers then do
// nothing.
std::string AskIniFile(HWND owner, bool save) {
  char file[MAX_PATH] = "LoggerCriteria.ini";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The filter is a list of label and pattern pairs that ends with two null characters; the
  // literal's own terminator supplies the second.
  ofn.lpstrFilter = "Ini Files (*.ini)\0*.ini\0All Files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "ini";
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  return ok ? std::string(file) : std::string();
}

}  // namespace

// Static, so that the next opening of the dialog returns to the same row and control. A row of -1
// and a focus of 0 mean that nothing is remembered yet.
int CSettingsDlg::s_lastRow = -1;
int CSettingsDlg::s_lastFocus = 0;

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
  ON_BN_CLICKED(IDC_EDITOR_LOCAL, OnEditorChoice)
  ON_BN_CLICKED(IDC_EDITOR_REMOTE, OnEditorChoice)
  ON_LBN_SELCHANGE(IDC_PORTS, OnPortSelect)
  ON_LBN_DBLCLK(IDC_PORTS, OnPortSetup)
  ON_CONTROL(CLBN_CHKCHANGE, IDC_PORTS, OnPortCheck)
  ON_BN_CLICKED(IDC_PORT_SETUP, OnPortSetup)
  ON_BN_CLICKED(IDC_PORT_DUPLICATE, OnPortDuplicate)
  ON_BN_CLICKED(IDC_PORT_DELETE, OnPortDelete)
  ON_MESSAGE(WM_LOGGER_PORT_ACTIVATED, OnPortActivated)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_CRITERIA, OnCriteriaChanged)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_CRITERIA, OnCriteriaDraw)
  ON_CBN_SELCHANGE(IDC_SCHEMES, OnSchemeSelect)
  ON_BN_CLICKED(IDC_SCHEME_SAVE_AS, OnSchemeSaveAs)
  ON_BN_CLICKED(IDC_SCHEME_DELETE, OnSchemeDelete)
  ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
  ON_BN_CLICKED(IDC_BOLD, OnBoldItalics)
  ON_BN_CLICKED(IDC_ITALICS, OnBoldItalics)
  ON_BN_CLICKED(IDC_COLOR_FG, OnForeground)
  ON_BN_CLICKED(IDC_COLOR_BG, OnBackground)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_BN_CLICKED(IDC_IMPORT, OnImport)
  ON_NOTIFY(NM_SETFOCUS, IDC_CRITERIA, OnCriteriaFocus)
  ON_CONTROL_RANGE(EN_SETFOCUS, IDC_RULE_SEQ, IDC_RULE_TXT, OnRuleFocus)
END_MESSAGE_MAP()

CSettingsDlg::CSettingsDlg(const SettingsContext& context, CWnd* parent)
    : CDialog(IDD_SETTINGS, parent), m_context(context) {}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PORTS, m_ports);
  DDX_Control(pDX, IDC_CRITERIA, m_criteria);
  DDX_Control(pDX, IDC_COLOR_COMBO, m_colors);
  DDX_Control(pDX, IDC_SCHEMES, m_schemeCombo);
  // The choice is the position within the radio group: 0 for the local editor, 1 for the remote
  // one, which is the value OnOK tests.
  DDX_Radio(pDX, IDC_EDITOR_LOCAL, m_editorChoice);
  DDX_Text(pDX, IDC_EDITOR_COMPUTER, m_computer);
}

BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_ports.SetCheckStyle(BS_CHECKBOX);
  FillPorts();
  m_criteria.SetExtendedStyle(m_criteria.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const struct {
    const char* name;
    int width;
  } columns[] = {{"Type", 108}, {"Log #", 79}, {"Level", 79}, {"Text", 200}};
  for (int i = 0; i < 4; ++i) m_criteria.InsertColumn(i, columns[i].name, LVCFMT_LEFT, columns[i].width);
  // The default colours go in first; FillCriteriaList then makes sure that the scheme's own pairs
  // are present as well.
  m_colors.FillDefaults();
  FillCriteriaList();
  UpdatePortButtons();
  if (s_lastRow >= 0 && s_lastRow < m_criteria.GetItemCount()) {
    // Giving the row the focus raises OnCriteriaChanged, which calls ShowCriterion, so the edits
    // need no separate filling here.
    m_criteria.SetItemState(s_lastRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_criteria.EnsureVisible(s_lastRow, FALSE);
  } else {
    // No row is shown, and -1 keeps all three groups of type controls hidden.
    ShowType(-1);
  }
  OnEditorChoice();
  FillSchemeCombo();
  if (s_lastFocus) {
    if (CWnd* focus = GetDlgItem(s_lastFocus)) {
      GotoDlgCtrl(focus);
      // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
      // first control.
      return FALSE;
    }
  }
  return TRUE;
}

// The list and the rule edits note themselves as they take the focus: the
// next opening gives it back to the last of them, also after the focus went
// to OK or Cancel on the way out.
void CSettingsDlg::OnCriteriaFocus(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  s_lastFocus = IDC_CRITERIA;
}

// The message map covers the range from IDC_RULE_SEQ to IDC_RULE_TXT, so the IDs of the rule edits
// must lie within it.
void CSettingsDlg::OnRuleFocus(UINT nID) { s_lastFocus = static_cast<int>(nID); }

// ------------------------------------------------------------------ ports
void CSettingsDlg::FillPorts() {
  // Row i stands for port i, and the other port handlers rely on it: they pass the selected row
  // straight to GetPort. The list must therefore keep the order of insertion.
  m_ports.ResetContent();
  if (!m_context.app) return;
  for (const CPortRef& ref : m_context.app->GetPorts()) {
    auto* port = static_cast<CAddInPort*>(ref.get());
    int i = m_ports.AddString(m_context.app->GetPortDisplayText(*port, true).c_str());
    m_ports.SetCheck(i, port->IsActive() ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CSettingsDlg::UpdatePortButtons() {
  const int sel = m_ports.GetCurSel();
  CPortRef port = m_context.app && sel >= 0 ? m_context.app->GetPort(sel) : CPortRef();
  GetDlgItem(IDC_PORT_DUPLICATE)->EnableWindow(port.get() != nullptr);
  // Delete is offered only while the add-in has more than one port, so its last port stays.
  GetDlgItem(IDC_PORT_DELETE)
      ->EnableWindow(port && m_context.app->CountPortsOfAddIn(*static_cast<CAddInPort*>(port.get())) > 1);
}

void CSettingsDlg::OnPortSelect() { UpdatePortButtons(); }

void CSettingsDlg::OnPortCheck() {
  const int sel = m_ports.GetCurSel();
  CPortRef port = m_context.app && sel >= 0 ? m_context.app->GetPort(sel) : CPortRef();
  if (!port || !m_context.intake) return;
  const bool wanted = m_ports.GetCheck(sel) == BST_CHECKED;
  // Only a real difference is requested, and the port is not switched here: the intake object does
  // that. The check mark is set from the port's actual state in OnPortActivated.
  if (wanted != static_cast<CAddInPort*>(port.get())->IsActive())
    m_context.intake->RequestPortActivation(sel, wanted, GetSafeHwnd());
}

// Compares every row with its port and ignores the message parameters, which is why OnPortSetup
// can call it with zeros.
LRESULT CSettingsDlg::OnPortActivated(WPARAM, LPARAM) {
  const int sel = m_ports.GetCurSel();
  std::vector<CPortRef> ports = m_context.app ? m_context.app->GetPorts() : std::vector<CPortRef>();
  for (size_t i = 0; i < ports.size() && static_cast<int>(i) < m_ports.GetCount(); ++i) {
    auto* port = static_cast<CAddInPort*>(ports[i].get());
    const int index = static_cast<int>(i);
    std::string text = m_context.app->GetPortDisplayText(*port, true);
    CString shown;
    m_ports.GetText(index, shown);
    if (std::string(shown) != text) {
      // A list box cannot change the text of a row, so the row is replaced, and only when its text
      // differs. The new row has lost its check mark, which is set again below.
      m_ports.DeleteString(static_cast<UINT>(index));
      m_ports.InsertString(index, text.c_str());
    }
    m_ports.SetCheck(index, port->IsActive() ? BST_CHECKED : BST_UNCHECKED);
  }
  // Replacing the selected row drops the selection, so it is put back at the end.
  m_ports.SetCurSel(sel);
  return 0;
}

void CSettingsDlg::OnPortSetup() {
  const int sel = m_ports.GetCurSel();
  CPortRef port = m_context.app && sel >= 0 ? m_context.app->GetPort(sel) : CPortRef();
  if (!port || !m_context.app->SetupPort(*static_cast<CAddInPort*>(port.get()))) return;
  OnPortActivated(0, 0);
}

void CSettingsDlg::OnPortDuplicate() {
  const int sel = m_ports.GetCurSel();
  CPortRef port = m_context.app && sel >= 0 ? m_context.app->GetPort(sel) : CPortRef();
  if (!port) return;
  // AddPort returns the new port's index, or a negative number on failure. The row goes in at that
  // same index, which keeps rows and ports aligned.
  const int at = m_context.app->AddPort(*static_cast<CAddInPort*>(port.get()));
  if (at < 0) return;
  CPortRef added = m_context.app->GetPort(at);
  auto* p = static_cast<CAddInPort*>(added.get());
  m_ports.InsertString(at, m_context.app->GetPortDisplayText(*p, true).c_str());
  m_ports.SetCheck(at, p->IsActive() ? BST_CHECKED : BST_UNCHECKED);
  m_ports.SetCurSel(at);
  UpdatePortButtons();
}

void CSettingsDlg::OnPortDelete() {
  const int sel = m_ports.GetCurSel();
  CPortRef port = m_context.app && sel >= 0 ? m_context.app->GetPort(sel) : CPortRef();
  if (!port || !m_context.app->RemovePort(static_cast<CAddInPort*>(port.get()))) return;
  // The row goes only after RemovePort has succeeded. Its removal also clears the selection, so
  // the update below disables both buttons.
  m_ports.DeleteString(static_cast<UINT>(sel));
  UpdatePortButtons();
}

// --------------------------------------------------------------- criteria
void CSettingsDlg::RewriteRow(int row) {
  const CCriterion& c = m_scheme.Member(row);
  std::string seq, lvl, txt;
  c.GetRules(seq, lvl, txt);
  m_criteria.SetItemText(row, 0, c.GetName().c_str());
  m_criteria.SetItemText(row, 1, seq.c_str());
  m_criteria.SetItemText(row, 2, lvl.c_str());
  m_criteria.SetItemText(row, 3, txt.c_str());
}

void CSettingsDlg::FillCriteriaList() {
  // The rows are created once; later calls rewrite only their text, which leaves selection and
  // focus alone.
  if (m_criteria.GetItemCount() != CViewScheme::kMembers) {
    m_criteria.DeleteAllItems();
    for (int i = 0; i < CViewScheme::kMembers; ++i) m_criteria.InsertItem(i, "");
  }
  for (int i = 0; i < CViewScheme::kMembers; ++i) {
    RewriteRow(i);
    if (m_scheme.Member(i).GetType() == CCriterion::TYPE_HIGHLIGHT) {
      const auto& h = static_cast<const CHighlight&>(m_scheme.Member(i));
      // A scheme may hold a colour pair that is not among the defaults. It gets an entry here, so
      // ShowCriterion can select it.
      m_colors.EnsurePair(h.m_fore, h.m_back);
    }
  }
}

HFONT CSettingsDlg::RowFont(bool bold, bool italic) {
  // Four fonts are kept, with bold counting 1 and italic 2: plain is 0, bold italic is 3. Each is
  // created at its first use and stays owned by the dialog, so callers must not delete the handle.
  CFont& font = m_rowFonts[(bold ? 1 : 0) + (italic ? 2 : 0)];
  if (!font.GetSafeHandle()) {
    LOGFONT lf{};
    CFont* base = m_criteria.GetSafeHwnd() ? m_criteria.GetFont() : nullptr;
    // Without a list font the stock GUI font supplies the face and size.
    if (!base || !base->GetLogFont(&lf))
      ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    font.CreateFontIndirect(&lf);
  }
  return static_cast<HFONT>(font.GetSafeHandle());
}

void CSettingsDlg::OnCriteriaDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // The control has to be asked stage by stage: the answer here requests a call for each row, the
  // next one a call for each cell. Only the cell stage sets colours and font.
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
    return;
  }
  if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    *pResult = CDRF_NOTIFYSUBITEMDRAW;
    return;
  }
  if (cd->nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return;
  const int row = static_cast<int>(cd->nmcd.dwItemSpec);
  bool bold = false, italic = false;
  if (row >= 0 && row < CViewScheme::kMembers && m_scheme.Member(row).GetType() == CCriterion::TYPE_HIGHLIGHT) {
    const auto& h = static_cast<const CHighlight&>(m_scheme.Member(row));
    bold = h.m_bold != 0;
    italic = h.m_italics != 0;
    if (cd->iSubItem == 0) {
      cd->clrText = h.m_fore;
      cd->clrTextBk = h.m_back;
    } else {
      // Only the first column shows the highlight's colours. The others are set back explicitly,
      // because colours given for one cell would otherwise carry on to the next cells of the row.
      cd->clrText = ::GetSysColor(COLOR_WINDOWTEXT);
      cd->clrTextBk = ::GetSysColor(COLOR_WINDOW);
    }
  }
  ::SelectObject(cd->nmcd.hdc, RowFont(bold, italic));
  *pResult = CDRF_NEWFONT;
}

int CSettingsDlg::FocusedRow() const { return m_criteria.GetNextItem(-1, LVNI_FOCUSED); }

void CSettingsDlg::ShowType(LONG type) {
  for (int id : kRuleHelp) GetDlgItem(id)->ShowWindow(type == CCriterion::TYPE_CRITERION ? SW_SHOW : SW_HIDE);
  for (int id : kColorControls) GetDlgItem(id)->ShowWindow(type == CCriterion::TYPE_HIGHLIGHT ? SW_SHOW : SW_HIDE);
  for (int id : kToolControls) GetDlgItem(id)->ShowWindow(type == CCriterion::TYPE_TOOL ? SW_SHOW : SW_HIDE);
}

void CSettingsDlg::ShowCriterion(int row) {
  // Remembered for the next opening of the dialog.
  s_lastRow = row;
  const CCriterion& c = m_scheme.Member(row);
  std::string seq, lvl, txt;
  c.GetRules(seq, lvl, txt);
  SetDlgItemText(IDC_RULE_SEQ, seq.c_str());
  SetDlgItemText(IDC_RULE_LVL, lvl.c_str());
  SetDlgItemText(IDC_RULE_TXT, txt.c_str());
  ShowType(c.GetType());
  if (c.GetType() == CCriterion::TYPE_HIGHLIGHT) {
    const auto& h = static_cast<const CHighlight&>(c);
    m_colors.SelectPair(h.m_fore, h.m_back);
    CheckDlgButton(IDC_BOLD, h.m_bold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ITALICS, h.m_italics ? BST_CHECKED : BST_UNCHECKED);
  } else if (c.GetType() == CCriterion::TYPE_TOOL) {
    const auto& t = static_cast<const CTool&>(c);
    SetDlgItemText(IDC_TOOL_CMD, t.m_cmd.c_str());
    SetDlgItemText(IDC_TOOL_ARGS, t.m_args.c_str());
    SetDlgItemText(IDC_TOOL_DIR, t.m_folder.c_str());
  }
}

void CSettingsDlg::OnCriteriaChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  *pResult = 0;
  // Changes that do not concern an item's state, or name no single item, are ignored.
  if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return;
  const bool had = (change->uOldState & LVIS_FOCUSED) != 0, has = (change->uNewState & LVIS_FOCUSED) != 0;
  // Moving the focus from row 2 to row 5 brings two notifications. Row 2 loses it first and is
  // committed while the edits still hold its text; then row 5 is shown. In the other order, the
  // text of row 5 would be written into row 2.
  if (had && !has) CommitCriterion(change->iItem);
  if (!had && has) ShowCriterion(change->iItem);
}

void CSettingsDlg::CommitCriterion(int row) {
  // A negative row means the focused one. Apply, Export and Save As use this, because that row's
  // edits are otherwise taken over only when it loses the focus.
  if (row < 0) row = FocusedRow();
  if (row < 0 || row >= CViewScheme::kMembers) return;
  CCriterion& c = m_scheme.Member(row);
  CString seq, lvl, txt;
  GetDlgItemText(IDC_RULE_SEQ, seq);
  GetDlgItemText(IDC_RULE_LVL, lvl);
  GetDlgItemText(IDC_RULE_TXT, txt);
  std::string oldSeq, oldLvl, oldTxt;
  // The old rules are read before SetRules replaces them. Rules that differ only in case do not
  // count as a change, while the tool's texts below are compared exactly.
  c.GetRules(oldSeq, oldLvl, oldTxt);
  bool changed = !logger::EqualNoCase(oldSeq, std::string(seq)) || !logger::EqualNoCase(oldLvl, std::string(lvl)) ||
                 !logger::EqualNoCase(oldTxt, std::string(txt));
  c.SetRules(seq, lvl, txt);
  if (c.GetType() == CCriterion::TYPE_HIGHLIGHT) {
    auto& h = static_cast<CHighlight&>(c);
    COLORREF fore = h.m_fore, back = h.m_back;
    m_colors.GetPair(fore, back);
    const LONG bold = IsDlgButtonChecked(IDC_BOLD) == BST_CHECKED, italics = IsDlgButtonChecked(IDC_ITALICS) == BST_CHECKED;
    changed = changed || fore != h.m_fore || back != h.m_back || bold != h.m_bold || italics != h.m_italics;
    h.m_fore = fore;
    h.m_back = back;
    h.m_bold = bold;
    h.m_italics = italics;
  } else if (c.GetType() == CCriterion::TYPE_TOOL) {
    auto& t = static_cast<CTool&>(c);
    CString cmd, args, dir;
    GetDlgItemText(IDC_TOOL_CMD, cmd);
    GetDlgItemText(IDC_TOOL_ARGS, args);
    GetDlgItemText(IDC_TOOL_DIR, dir);
    changed = changed || t.m_cmd != std::string(cmd) || t.m_args != std::string(args) || t.m_folder != std::string(dir);
    t.m_cmd = std::string(cmd);
    t.m_args = std::string(args);
    t.m_folder = std::string(dir);
  }
  RewriteRow(row);
  // An edited scheme is no longer the one the combo names, so the selection is cleared. m_scheme
  // keeps its name, which Save As then offers.
  if (changed) m_schemeCombo.SetCurSel(-1);
}

void CSettingsDlg::OnBoldItalics() {
  const int row = FocusedRow();
  if (row < 0 || m_scheme.Member(row).GetType() != CCriterion::TYPE_HIGHLIGHT) return;
  auto& h = static_cast<CHighlight&>(m_scheme.Member(row));
  // Written to the scheme at once, not at the commit, because OnCriteriaDraw takes the row's font
  // from there.
  h.m_bold = IsDlgButtonChecked(IDC_BOLD) == BST_CHECKED;
  h.m_italics = IsDlgButtonChecked(IDC_ITALICS) == BST_CHECKED;
  m_criteria.RedrawItems(row, row);
}

void CSettingsDlg::PickColor(bool foreground) {
  COLORREF fore = 0, back = 0;
  if (!m_colors.GetPair(fore, back)) return;
  // The combo works with pairs, so both colours are read and only the chosen one is replaced. For
  // a new foreground, fore changes through this reference and back is passed on as it was. If the
  // colour dialog is cancelled, nothing is stored.
  COLORREF& color = foreground ? fore : back;
  if (!ChooseColorFor(this, color)) return;
  if (m_colors.IsCustom(-1))
    m_colors.SetPair(-1, fore, back);
  else
    m_colors.SelectPair(fore, back);
}

void CSettingsDlg::OnDefault() {
  // Goes through every selected row; each search starts after the row just handled, and -1 ends
  // the loop.
  for (int row = m_criteria.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_criteria.GetNextItem(row, LVNI_SELECTED)) {
    CCriterion& c = m_scheme.Member(row);
    c.SetRules("", "", "");
    if (c.GetType() == CCriterion::TYPE_HIGHLIGHT) {
      auto& h = static_cast<CHighlight&>(c);
      h.m_bold = h.m_italics = 0;
      // Row 7, for example, gives 2, the third highlight colour counted from 0.
      const int own = row - 5;  // Highlight Color 1 is member 5
      m_colors.ResetToDefault(own);
      m_colors.GetPair(h.m_fore, h.m_back);
      CheckDlgButton(IDC_BOLD, BST_UNCHECKED);
      CheckDlgButton(IDC_ITALICS, BST_UNCHECKED);
    } else if (c.GetType() == CCriterion::TYPE_TOOL) {
      auto& t = static_cast<CTool&>(c);
      t.m_cmd.clear();
      t.m_args.clear();
      t.m_folder.clear();
      SetDlgItemText(IDC_TOOL_CMD, "");
      SetDlgItemText(IDC_TOOL_ARGS, "");
      SetDlgItemText(IDC_TOOL_DIR, "");
    }
    RewriteRow(row);
  }
  // The edits must be emptied together with the members, or the next commit would write the old
  // rules back into the focused row.
  SetDlgItemText(IDC_RULE_SEQ, "");
  SetDlgItemText(IDC_RULE_LVL, "");
  SetDlgItemText(IDC_RULE_TXT, "");
}

// ---------------------------------------------------------------- schemes
void CSettingsDlg::FillSchemeCombo() {
  m_schemeCombo.ResetContent();
  CViewSchemeList* list = m_context.schemes;
  if (!list) return;
  int match = -1;
  for (int i = 0; i < list->GetSchemeCount(); ++i) {
    CViewScheme* saved = list->GetScheme(i);
    if (!saved || saved->m_name.empty()) continue;
    const int at = m_schemeCombo.AddString(saved->m_name.c_str());
    // The entry carries the scheme's index in the list, because unnamed schemes are left out and
    // positions alone would not match.
    m_schemeCombo.SetItemData(at, static_cast<DWORD_PTR>(i));
    if (match >= 0) continue;
    const std::string own = m_scheme.m_name;
    // The edited scheme borrows the saved one's name for the comparison, so a difference in name
    // alone does not prevent a match. If the contents differ, it gets its own name back. After the
    // first match no further scheme is compared.
    m_scheme.m_name = saved->m_name;
    if (CViewScheme::IsEqual(m_scheme, *saved))
      match = at;
    else
      m_scheme.m_name = own;
  }
  if (match >= 0) {
    m_scheme = *list->GetScheme(static_cast<int>(m_schemeCombo.GetItemData(match)));
    FillCriteriaList();
  }
  // Without a match this is -1, which leaves the combo with no selection.
  m_schemeCombo.SetCurSel(match);
}

void CSettingsDlg::OnSchemeSelect() {
  const int sel = m_schemeCombo.GetCurSel();
  if (sel < 0 || !m_context.schemes) return;
  if (CViewScheme* saved = m_context.schemes->GetScheme(static_cast<int>(m_schemeCombo.GetItemData(sel)))) {
    // This is a copy, so editing does not alter the saved scheme until it is stored again with
    // Save As.
    m_scheme = *saved;
    FillCriteriaList();
    // The focused row keeps the focus, so no notification refreshes the edits. Left with the old
    // text, they would overwrite the new scheme at the next commit.
    if (FocusedRow() >= 0) ShowCriterion(FocusedRow());
  }
}

void CSettingsDlg::OnSchemeSaveAs() {
  if (!m_context.schemes) return;
  // The focused row's edits are still only in the controls, and the scheme is about to be copied.
  CommitCriterion();
  CSelectViewDlg name(this);
  name.m_name = m_scheme.m_name.c_str();
  if (name.DoModal() != IDOK || name.m_name.IsEmpty()) return;
  m_scheme.m_name = std::string(name.m_name);
  // The list receives its own copy, so further edits in the dialog do not reach it. The index
  // returned is what the combo entry stores.
  const int index = m_context.schemes->AddScheme(m_scheme.m_name.c_str(), std::make_unique<CViewScheme>(m_scheme));
  // The entry of that scheme takes the name (a replaced scheme may have had
  // it in another case), or a new entry is added; either is selected. The
  // edited scheme stays as it is: it is the one just saved.
  int entry = -1;
  for (int i = 0; i < m_schemeCombo.GetCount() && entry < 0; ++i)
    if (static_cast<int>(m_schemeCombo.GetItemData(i)) == index) entry = i;
  if (entry >= 0) {
    // A combo entry cannot be renamed in place, so it is deleted and inserted at the same
    // position. Its stored index goes with it and is set again below.
    m_schemeCombo.DeleteString(static_cast<UINT>(entry));
    entry = m_schemeCombo.InsertString(entry, m_scheme.m_name.c_str());
  } else {
    entry = m_schemeCombo.AddString(m_scheme.m_name.c_str());
  }
  if (entry >= 0) m_schemeCombo.SetItemData(entry, static_cast<DWORD_PTR>(index));
  m_schemeCombo.SetCurSel(entry);
}

void CSettingsDlg::OnSchemeDelete() {
  const int sel = m_schemeCombo.GetCurSel();
  if (sel < 0 || !m_context.schemes) return;
  const int index = static_cast<int>(m_schemeCombo.GetItemData(sel));
  m_context.schemes->DeleteScheme(index);
  m_schemeCombo.DeleteString(static_cast<UINT>(sel));
  // The schemes after it moved down one place: so do the entries' indexes.
  for (int i = 0; i < m_schemeCombo.GetCount(); ++i) {
    const int at = static_cast<int>(m_schemeCombo.GetItemData(i));
    // If index 1 is deleted, entries holding 2 and 3 now hold 1 and 2, while an entry holding 0
    // stays. Without this, later choices would load the wrong scheme.
    if (at > index) m_schemeCombo.SetItemData(i, static_cast<DWORD_PTR>(at - 1));
  }
  m_schemeCombo.SetCurSel(-1);
}

// ------------------------------------------------------- export and import
bool CSettingsDlg::ExportTo(const std::string& path) {
  // The old file is deleted before writing, so no entries of an earlier export remain. The edited
  // scheme and the list of saved ones then go into the same file.
  if (!m_context.profile || !m_context.schemes) return false;
  ::DeleteFile(path.c_str());
  m_scheme.Save(*m_context.profile, nullptr, path.c_str());
  m_context.schemes->SaveSchemeList(path.c_str());
  m_context.profile->CloseIniFile();
  return true;
}

bool CSettingsDlg::ImportFrom(const std::string& path) {
  if (!m_context.profile || !m_context.schemes) return false;
  m_context.profile->CloseIniFile();
  // The row being edited leaves the focus first: its edits belong to the
  // scheme that was edited, not to the one that comes in.
  m_criteria.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_scheme.Load(*m_context.profile, nullptr, path.c_str());
  // The loaded scheme starts without a name; FillSchemeCombo gives it one if a saved scheme has
  // the same contents.
  m_scheme.m_name.clear();
  m_context.schemes->LoadSchemeList(path.c_str());
  m_context.profile->CloseIniFile();
  FillCriteriaList();
  FillSchemeCombo();
  m_criteria.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // No row has the focus at this point, so giving it to row 0 counts as a gain, and
  // OnCriteriaChanged fills the edits from the imported scheme.
  m_criteria.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_criteria.EnsureVisible(0, FALSE);
  // Colours and fonts are drawn from the scheme, so rows whose text stayed the same must be
  // repainted too.
  m_criteria.RedrawItems(0, CViewScheme::kMembers - 1);
  return true;
}

void CSettingsDlg::OnExport() {
  // Brings the focused row's edits into the scheme before it is written.
  CommitCriterion();
  std::string path = AskIniFile(GetSafeHwnd(), true);
  if (!path.empty()) ExportTo(path);
}

void CSettingsDlg::OnImport() {
  std::string path = AskIniFile(GetSafeHwnd(), false);
  if (!path.empty()) ImportFrom(path);
}

// ------------------------------------------------------ editor, Apply, OK
void CSettingsDlg::OnEditorChoice() {
  GetDlgItem(IDC_EDITOR_COMPUTER)->EnableWindow(IsDlgButtonChecked(IDC_EDITOR_REMOTE) == BST_CHECKED);
}

void CSettingsDlg::OnApply() {
  if (m_context.app) {
    std::vector<CPortRef> ports = m_context.app->GetPorts();
    for (size_t i = 0; i < ports.size() && static_cast<int>(i) < m_ports.GetCount(); ++i)
      if (m_context.intake)
        m_context.intake->RequestPortActivation(static_cast<int>(i), m_ports.GetCheck(static_cast<int>(i)) == BST_CHECKED,
                                                nullptr);
  }
  // The scheme must be complete before SelectScheme receives it below.
  CommitCriterion();
  if (m_context.app) m_context.app->SaveAddIns();
  if (m_context.schemes) m_context.schemes->SelectScheme(m_scheme);
}

void CSettingsDlg::OnOK() {
  // This reads the editor choice and the computer name from the controls, so the test below sees
  // what the user entered. A remote editor without a name keeps the dialog open, and nothing is
  // applied.
  if (!UpdateData(TRUE)) return;
  if (m_editorChoice == 1 && m_computer.IsEmpty()) {
    AfxMessageBox("Must specify a computer name", MB_OK);
    return;
  }
  OnApply();
  EndDialog(IDOK);
}
