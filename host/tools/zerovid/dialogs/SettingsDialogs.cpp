#include "dialogs/SettingsDialogs.h"

#include <win32.h>

BOOL CSettingsDialog::OnControl(int nID, int nCode) {
  if (nID == IDOK || nID == IDCANCEL) return FALSE;
  if (nCode == BN_CLICKED && nID == m_pSettings->GetApplyId()) {
    m_pSettings->OnApply();
    return TRUE;
  }
  if (nCode == BN_CLICKED && nID == m_nRefreshId) {
    m_pSettings->OnRefresh();
    return TRUE;
  }
  return OnFormControl(nID, nCode);
}

BOOL CSettingsDialog::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // A modal dialog's window goes without being hidden first.
  if (message == WM_SHOWWINDOW || message == WM_DESTROY) {
    if (m_pSettings) m_pSettings->SetVisible(message == WM_SHOWWINDOW && wParam != 0);
    return FALSE;
  }
  if (message == ReplyMessage()) {
    result = OnReply(wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- 187
CMACSettings::CMACSettings(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CMACSettingsLogic::IDC_REFRESH), m_logic(frame, *this) {
  BindSettings(&m_logic);
}

BOOL CMACSettings::OnFormControl(int nID, int nCode) {
  using L = CMACSettingsLogic;
  for (const L::Field& f : L::GetFields()) {
    if (f.controlId != nID) continue;
    if ((f.checkBox && nCode == BN_CLICKED) || (!f.checkBox && nCode == EN_CHANGE)) {
      m_logic.UpdateApplyState();
      return TRUE;
    }
  }
  return FALSE;
}

// --------------------------------------------------------------- 1172
CSystemConfig::CSystemConfig(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CSystemConfigLogic::IDC_REFRESH), m_logic(frame, *this) {
  BindSettings(&m_logic);
}

BOOL CSystemConfig::OnFormControl(int nID, int nCode) {
  using L = CSystemConfigLogic;
  if ((nID == L::IDC_IPV6 && nCode == BN_CLICKED) || (nID == L::IDC_DEVICE_MODE && nCode == CBN_SELCHANGE)) {
    m_logic.OnIpv6OrModeChanged();
    return TRUE;
  }
  if (nID == L::IDC_SERIAL && nCode == EN_KILLFOCUS) {
    m_logic.OnSerialKillFocus();
    return TRUE;
  }
  if ((nID == L::IDC_SRC_LSAP || nID == L::IDC_DEST_LSAP) && nCode == EN_CHANGE) {
    m_logic.OnLsapChanged();
    return TRUE;
  }
  if (nCode == EN_CHANGE || nCode == BN_CLICKED || nCode == CBN_SELCHANGE) {
    m_logic.UpdateApplyState();
    return TRUE;
  }
  return FALSE;
}

// ----------------------------------------------------------------- 11
CPhyParamsDlg::CPhyParamsDlg(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CPhyParamsLogic::IDC_REFRESH), m_logic(frame, *this) {
  BindSettings(&m_logic);
}

void CPhyParamsDlg::OnInitLogic() {
  m_logic.SetFcc(m_frame.GetFirstCommandLineArgument().rfind("FCC", 0) == 0);
  m_logic.OnInitDialog();
  SetWindowText(m_logic.GetCaption().c_str());
}

BOOL CPhyParamsDlg::OnFormControl(int nID, int nCode) {
  using L = CPhyParamsLogic;
  if ((nID == L::IDC_TX_MASK || nID == L::IDC_RX_MASK) && nCode == CBN_SELCHANGE) {
    m_logic.OnMaskSelected(nID);
    return TRUE;
  }
  if (nCode == EN_CHANGE || nCode == BN_CLICKED || nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE) {
    m_logic.OnControlChanged(nID);
    return TRUE;
  }
  return FALSE;
}
