#include "script/ScriptPromptDialog.h"

#include "script/ScriptPrompt.h"

namespace dravelx {

namespace {

// The stop flag of the run whose window is opening on this thread, and the
// hook that watches it.
thread_local const std::atomic<bool>* t_pStop = nullptr;
thread_local HHOOK t_hHook = nullptr;

// Ends a top-level window of the script as it opens when the run is already
// being stopped: the stopping thread posted its cancel to the windows that
// existed then, and this one may have come just after. Looked at on creation
// and again on activation, when the window is surely among the thread's.
LRESULT CALLBACK StopAsItOpens(int code, WPARAM wParam, LPARAM lParam) {
  if ((code == HCBT_CREATEWND || code == HCBT_ACTIVATE) && t_pStop && t_pStop->load()) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    bool topLevel = code == HCBT_ACTIVATE;
    if (code == HCBT_CREATEWND) {
      auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lParam);
      topLevel = cbt && cbt->lpcs && (cbt->lpcs->style & WS_CHILD) == 0;
    }
    if (topLevel) ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  }
  return ::CallNextHookEx(t_hHook, code, wParam, lParam);
}

// Watches the windows the calling thread opens while it lives.
class CStopWatch {
 public:
  explicit CStopWatch(const std::atomic<bool>* pStop) : m_pOuter(t_pStop), m_hOuter(t_hHook) {
    t_pStop = pStop;
    if (pStop) t_hHook = ::SetWindowsHookEx(WH_CBT, &StopAsItOpens, nullptr, ::GetCurrentThreadId());
  }
  ~CStopWatch() {
    if (t_pStop && t_hHook) ::UnhookWindowsHookEx(t_hHook);
    t_pStop = m_pOuter;
    t_hHook = m_hOuter;
  }
  CStopWatch(const CStopWatch&) = delete;
  CStopWatch& operator=(const CStopWatch&) = delete;

 private:
  const std::atomic<bool>* m_pOuter;
  HHOOK m_hOuter;
};

}  // namespace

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
  if (request.pStop && request.pStop->load()) return IDCANCEL;
  CStopWatch watch(request.pStop);
  CDataEntryDlg dlg(settings);
  if (m_hResources) dlg.SetTemplateModule(m_hResources);
  dlg.m_model.m_strLabel = request.strLabel;
  dlg.m_model.m_strValue = request.strValue;
  INT_PTR r = dlg.DoModal();
  if (r != IDOK) return IDCANCEL;
  request.strValue = dlg.m_model.m_strValue;
  return IDOK;
}

int CScriptDialogUi::MessageBox(const std::string& strText, const std::string& strCaption,
                                const std::atomic<bool>* pStop) {
  if (pStop && pStop->load()) return IDCANCEL;
  CStopWatch watch(pStop);
  HWND owner = m_hOwner && ::IsWindow(m_hOwner) ? m_hOwner : nullptr;
  int r = ::MessageBox(owner, strText.c_str(), strCaption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION);
  return r == IDCANCEL ? IDCANCEL : IDOK;
}

}  // namespace dravelx
