// The About box: dialog 8, the program's name, version, company and
// copyright from its own version block.
#pragma once

#include <mfc.h>

class CAboutDlg : public CDialog {
 public:
  enum { IDD = 8, IDC_PROGRAM_ICON = 1111, IDC_VERSION_TEXT = 1156 };
  CAboutDlg();
  ~CAboutDlg() override;

  CString m_strVersionText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // A double click on the icon: nothing.
  afx_msg void OnIconDoubleClicked() {}
  DECLARE_MESSAGE_MAP()
};
