/*
 * Runs the logger's small modal dialogs and the two helpers at the end that edit the save and
 * clear settings and test for a library. A caller fills a dialog's public members, runs DoModal
 * and reads the members back after IDOK; DoDataExchange moves the values between members and
 * controls in both directions. Handlers that react while the user types read the controls
 * directly, so the members keep their old values until an exchange takes place. Controls are
 * enabled after the base OnInitDialog, whose exchange has filled the fields by then.
 */
#include "logger/ListDialogs.h"

#include "logger/FolderBrowser.h"
#include "logger/LoggerIds.h"
#include "logger/SaveAndClear.h"

// ------------------------------------------------------------ Set Comment
BEGIN_MESSAGE_MAP(CSetCommentDlg, CDialog)
  ON_BN_CLICKED(IDC_COMMENT_CLEAR, OnClear)
END_MESSAGE_MAP()

CSetCommentDlg::CSetCommentDlg(CWnd* parent) : CDialog(IDD_SET_COMMENT, parent) {}

void CSetCommentDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_COMMENT, m_text);
}

void CSetCommentDlg::OnClear() {
  // Clearing empties the field but leaves the dialog open, so the stored comment does not change
  // until the user confirms with OK.
  UpdateData(TRUE);
  m_text.Empty();
  UpdateData(FALSE);
}

// ------------------------------------------------------------------- Find
BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
  ON_EN_CHANGE(IDC_FIND_SEQ, OnEditChange)
  ON_EN_CHANGE(IDC_FIND_LVL, OnEditChange)
  ON_EN_CHANGE(IDC_FIND_TXT, OnEditChange)
  ON_BN_CLICKED(IDC_FIND_NEXT, OnFindNext)
  ON_BN_CLICKED(IDC_FIND_MARK_ALL, OnMarkAll)
  ON_BN_CLICKED(IDC_FIND_SELECT_ALL, OnSelectAll)
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CWnd* parent) : CDialog(IDD_FIND, parent) {}

void CFindDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FIND_SEQ, m_seq);
  DDX_Text(pDX, IDC_FIND_LVL, m_lvl);
  DDX_Text(pDX, IDC_FIND_TXT, m_txt);
  // The exchange counts the radio buttons from the first of the group, so up is 0 and down is 1,
  // as ShowFindDialog expects.
  DDX_Radio(pDX, IDC_FIND_UP, m_direction);
}

BOOL CFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateButtons();
  // The text is what one searches for most: it has the focus, all selected.
  if (CWnd* text = GetDlgItem(IDC_FIND_TXT)) {
    GotoDlgCtrl(text);
    text->SendMessage(EM_SETSEL, 0, -1);
  }
  // FALSE tells Windows that the focus has been set here; with TRUE it would move to the first
  // control.
  return FALSE;
}

void CFindDlg::UpdateButtons() {
  // The texts are read straight from the controls, because the members still hold the values from
  // before the typing.
  CString seq, lvl, txt;
  GetDlgItemText(IDC_FIND_SEQ, seq);
  GetDlgItemText(IDC_FIND_LVL, lvl);
  GetDlgItemText(IDC_FIND_TXT, txt);
  const BOOL actions = ActionsEnabled(seq, lvl, txt), direction = DirectionEnabled(seq, lvl, txt);
  for (int id : {IDC_FIND_NEXT, IDC_FIND_MARK_ALL, IDC_FIND_SELECT_ALL})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(actions);
  for (int id : {IDC_FIND_UP, IDC_FIND_DOWN})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(direction);
}

void CFindDlg::OnEditChange() { UpdateButtons(); }

void CFindDlg::Finish(int action) {
  // The action is stored before OnOK, which copies the fields to the members and closes with IDOK.
  // ShowFindDialog then chooses what to do by this value.
  m_action = action;
  CDialog::OnOK();
}

// ------------------------------------------------------------ Select Port
CSelectPortDlg::CSelectPortDlg(std::vector<std::string> ports, CWnd* parent)
    : CDialog(IDD_SELECT_PORT, parent), m_ports(std::move(ports)) {}

BOOL CSelectPortDlg::OnInitDialog() {
  // The names must be in the list before the base call, or there would be no entry to select.
  // LB_ADDSTRING keeps this order only in an unsorted list box, and the caller uses the index on
  // its own list of ports.
  if (CWnd* list = GetDlgItem(IDC_PORT_LIST))
    for (const std::string& p : m_ports) list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  return CDialog::OnInitDialog();  // the exchange selects the stored index
}

void CSelectPortDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // With no entry selected the index becomes -1, which OnAttachToPort refuses.
  DDX_LBIndex(pDX, IDC_PORT_LIST, m_index);
}

// ------------------------------------------------------------------ About
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString format, text;
  // The text comes from the resources and serves as a format string, so its placeholder must fit
  // the type of the build number.
  format.LoadString(IDS_BUILD);
  text.Format(format, LOGGER_BUILD_NUMBER);
  SetDlgItemText(IDC_ABOUT_BUILD, text);
  return TRUE;
}

// ------------------------------------------------------------ Select View
BEGIN_MESSAGE_MAP(CSelectViewDlg, CDialog)
  ON_EN_CHANGE(IDC_VIEW_NAME, OnNameChange)
END_MESSAGE_MAP()

CSelectViewDlg::CSelectViewDlg(CWnd* parent) : CDialog(IDD_SELECT_VIEW, parent) {}

void CSelectViewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_VIEW_NAME, m_name);
}

BOOL CSelectViewDlg::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  // Sets the OK button for the name the dialog starts with, before the user has typed anything.
  OnNameChange();
  return result;
}

// Only the empty name is refused; blanks are a name.
void CSelectViewDlg::OnNameChange() {
  CString name;
  GetDlgItemText(IDC_VIEW_NAME, name);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!name.IsEmpty());
}

// --------------------------------------------------------- Save And Clear
BEGIN_MESSAGE_MAP(CSaveAndClearDlg, CDialog)
  ON_BN_CLICKED(IDC_SAC_ACTIVE, OnActivate)
  ON_BN_CLICKED(IDC_SAC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CSaveAndClearDlg::CSaveAndClearDlg(CWnd* parent) : CDialog(IDD_SAVE_AND_CLEAR, parent) {}

void CSaveAndClearDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // DDX_Check works on an int, so the flag passes through a local. The assignment back is needed
  // when saving and harmless when the dialog is being filled.
  int active = m_active ? 1 : 0;
  DDX_Check(pDX, IDC_SAC_ACTIVE, active);
  m_active = active != 0;
  DDX_Text(pDX, IDC_SAC_COUNT, m_count);
  DDX_Text(pDX, IDC_SAC_FOLDER, m_folder);
  DDX_Text(pDX, IDC_SAC_PREFIX, m_prefix);
}

BOOL CSaveAndClearDlg::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  EnableFields(m_active != FALSE);
  return result;
}

void CSaveAndClearDlg::EnableFields(bool on) {
  for (int id : {IDC_SAC_COUNT_LABEL, IDC_SAC_FOLDER_LABEL, IDC_SAC_PREFIX_LABEL, IDC_SAC_COUNT, IDC_SAC_FOLDER,
                 IDC_SAC_PREFIX, IDC_SAC_BROWSE})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CSaveAndClearDlg::OnActivate() {
  // The check box is read directly; m_active follows at the next exchange.
  EnableFields(IsDlgButtonChecked(IDC_SAC_ACTIVE) == BST_CHECKED);
}

void CSaveAndClearDlg::OnBrowse() {
  // Takes in what the user has typed so far; otherwise UpdateData(FALSE) below would overwrite the
  // other fields with old values. If a field fails validation, such as a count that is not a
  // number, the browser does not open.
  if (!UpdateData(TRUE)) return;
  CFolderBrowser browser;
  std::string folder = std::string(m_folder);
  // The temporary string with the starting folder lives until the call returns, so its pointer
  // stays valid while the browser is open. It is separate from folder, which receives the result.
  if (browser.PickFolder(folder, GetSafeHwnd(), std::string(m_folder).c_str(), nullptr, BIF_RETURNONLYFSDIRS)) {
    m_folder = folder.c_str();
    UpdateData(FALSE);
  }
}

bool EditSaveAndClear(CSaveAndClear& settings, CWnd* parent) {
  CSaveAndClearDlg dlg(parent);
  // The dialog works on copies, so cancelling leaves the settings untouched. After OK all four
  // values go to Configure in one call.
  dlg.m_active = settings.m_active.load();
  dlg.m_count = settings.m_count.load();
  dlg.m_folder = settings.m_folder.c_str();
  dlg.m_prefix = settings.m_prefix.c_str();
  if (dlg.DoModal() != IDOK) return false;
  settings.Configure(dlg.m_active != FALSE, dlg.m_count, std::string(dlg.m_folder), std::string(dlg.m_prefix));
  return true;
}

bool CheckClientLibrary(const char* name) {
  // Loading is the test itself: it uses the normal search for libraries and also fails if one that
  // this library depends on is absent. The handle is released at once, as only the answer is
  // needed.
  if (HMODULE client = ::LoadLibrary(name)) {
    ::FreeLibrary(client);
    return true;
  }
  CString text;
  text.Format("Warning: The DLL <%s> doesn't exists.\nIt should be installed into \\System folder.", name);
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return false;
}
