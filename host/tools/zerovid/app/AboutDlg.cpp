/*
 * Fills the dialog's version text once, as it opens: OnInitDialog formats the version details into
 * m_strVersionText, and UpdateData(FALSE) carries them through DoDataExchange to the control.
 */
#include "app/AboutDlg.h"

#include "app/VersionInfo.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  ON_CONTROL(STN_DBLCLK, IDC_PROGRAM_ICON, OnIconDoubleClicked)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD) {}
CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_VERSION_TEXT, m_strVersionText);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CVersionInfo info;
  m_strVersionText = FormatAboutText(info).c_str();
  UpdateData(FALSE);
  return TRUE;
}
