// CSettingsDlg (dialog 144, "Logger Settings"): the editor link, the
// installed add-in ports, the twenty criteria of a copy of the current view
// scheme, the saved view schemes, and their export to and import from an
// ini file. The copy becomes current only through Apply or OK.
#pragma once

#include <mfc.h>

#include <string>

#include "logger/ColorComboBox.h"
#include "logger/Criterion.h"

class CLoggerAppCore;
class CLoggerProfile;
class CLogIntakeWnd;
class CViewSchemeList;

struct SettingsContext {
  CLoggerAppCore* app = nullptr;
  CViewSchemeList* schemes = nullptr;
  CLogIntakeWnd* intake = nullptr;
  CLoggerProfile* profile = nullptr;
};

class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg(const SettingsContext& context, CWnd* parent = nullptr);

  CViewScheme m_scheme;    // the copy being edited
  int m_editorChoice = 0;  // 0 this computer, 1 a remote one
  CString m_computer;

  // Kept for the program's lifetime: the row and the control that last had
  // the focus (-1 and 0 for none).
  static int s_lastRow;
  static int s_lastFocus;

  // Takes the rule edits (and a highlight's colours, a tool's command) into
  // a row's criterion; -1 for the focused row.
  void CommitCriterion(int row = -1);
  void FillSchemeCombo();
  // Export and import of the criteria and the saved schemes.
  bool ExportTo(const std::string& path);
  bool ImportFrom(const std::string& path);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnApply();
  afx_msg void OnEditorChoice();
  afx_msg void OnPortSelect();
  afx_msg void OnPortCheck();
  afx_msg void OnPortSetup();
  afx_msg void OnPortDuplicate();
  afx_msg void OnPortDelete();
  afx_msg LRESULT OnPortActivated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCriteriaChanged(NMHDR* pNMHDR, LRESULT* pResult);
  // A highlight's row in its font, its name cell in its colours.
  afx_msg void OnCriteriaDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSchemeSelect();
  afx_msg void OnSchemeSaveAs();
  afx_msg void OnSchemeDelete();
  afx_msg void OnDefault();
  afx_msg void OnBoldItalics();
  afx_msg void OnForeground() { PickColor(true); }
  afx_msg void OnBackground() { PickColor(false); }
  afx_msg void OnExport();
  afx_msg void OnImport();
  afx_msg void OnCriteriaFocus(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRuleFocus(UINT nID);
  DECLARE_MESSAGE_MAP()

 private:
  void FillPorts();
  void FillCriteriaList();
  void RewriteRow(int row);
  void ShowType(LONG type);
  void ShowCriterion(int row);
  void UpdatePortButtons();
  void PickColor(bool foreground);
  int FocusedRow() const;
  HFONT RowFont(bool bold, bool italic);

  SettingsContext m_context;
  CCheckListBox m_ports;
  CListCtrl m_criteria;
  CColorComboBox m_colors;
  CComboBox m_schemeCombo;
  CFont m_rowFonts[4];  // normal, bold, italic, bold italic
};
