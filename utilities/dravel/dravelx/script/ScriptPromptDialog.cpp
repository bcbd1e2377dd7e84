#include "script/ScriptPromptDialog.h"

#include "script/ScriptPrompt.h"

namespace dravelx {

std::string CDataEntryModel::LabelText() const { return FormatPromptLabel(m_strLabel); }

int CDataEntryModel::ContinueWithDefault() {
  m_settings.m_bAnswerWithDefaults = 1;
  return IDOK;
}

CDataEntryDlg::CDataEntryDlg(CScriptSettings& settings, CWnd* pParent)
    : CDialog(IDD_SCRIPT_PROMPT, pParent), m_model(settings) {}

BEGIN_MESSAGE_MAP(CDataEntryDlg, CDialog)
  ON_BN_CLICKED(IDC_PROMPT_USE_DEFAULTS, OnContinueWithDefault)
END_MESSAGE_MAP()

BOOL CDataEntryDlg::OnInitDialog() {
  m_strEdit = m_model.m_strValue.c_str();
  CDialog::OnInitDialog();
  std::string label = m_model.LabelText();
  if (!label.empty()) SetDlgItemText(IDC_PROMPT_LABEL, label.c_str());
  if (!m_model.IsDefaultButtonEnabled()) {
    if (CWnd* button = GetDlgItem(IDC_PROMPT_USE_DEFAULTS)) button->EnableWindow(FALSE);
  }
  return TRUE;
}

void CDataEntryDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PROMPT_VALUE, m_strEdit);
  if (pDX->m_bSaveAndValidate) m_model.m_strValue = static_cast<LPCSTR>(m_strEdit);
}

void CDataEntryDlg::OnContinueWithDefault() {
  // The edit box is not read back: the answer is the default it opened with.
  EndDialog(m_model.ContinueWithDefault());
}

int CScriptDialogUi::Prompt(ScriptPromptRequest& request, CScriptSettings& settings) {
  CDataEntryDlg dlg(settings);
  if (m_hResources) dlg.SetTemplateModule(m_hResources);
  dlg.m_model.m_strLabel = request.strLabel;
  dlg.m_model.m_strValue = request.strValue;
  INT_PTR r = dlg.DoModal();
  if (r != IDOK) return IDCANCEL;
  request.strValue = dlg.m_model.m_strValue;
  return IDOK;
}

int CScriptDialogUi::MessageBox(const std::string& strText, const std::string& strCaption) {
  HWND owner = m_hOwner && ::IsWindow(m_hOwner) ? m_hOwner : nullptr;
  int r = ::MessageBox(owner, strText.c_str(), strCaption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION);
  return r == IDCANCEL ? IDCANCEL : IDOK;
}

}  // namespace dravelx
