// The small dialogs of the log list: Set Comment (148), Find (149) and
// Select Port (160); and the program's About box (100).
#pragma once

#include <mfc.h>

#include <string>
#include <vector>

class CSetCommentDlg : public CDialog {
 public:
  explicit CSetCommentDlg(CWnd* parent = nullptr);
  CString m_text;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnClear();
  DECLARE_MESSAGE_MAP()
};

class CFindDlg : public CDialog {
 public:
  enum Action { kFindNext = 0, kMarkAll = 1, kSelectAll = 2 };

  explicit CFindDlg(CWnd* parent = nullptr);
  CString m_seq, m_lvl, m_txt;
  int m_direction = 1;  // 0 up, 1 down
  int m_action = kFindNext;

  // The enable rules: any rule opens the three actions; the direction only
  // matters without a log number.
  static bool ActionsEnabled(const CString& seq, const CString& lvl, const CString& txt) {
    return !seq.IsEmpty() || !lvl.IsEmpty() || !txt.IsEmpty();
  }
  static bool DirectionEnabled(const CString& seq, const CString& lvl, const CString& txt) {
    return ActionsEnabled(seq, lvl, txt) && seq.IsEmpty();
  }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnEditChange();
  afx_msg void OnFindNext() { Finish(kFindNext); }
  afx_msg void OnMarkAll() { Finish(kMarkAll); }
  afx_msg void OnSelectAll() { Finish(kSelectAll); }
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateButtons();
  void Finish(int action);
};

class CSelectPortDlg : public CDialog {
 public:
  explicit CSelectPortDlg(std::vector<std::string> ports, CWnd* parent = nullptr);
  int m_index = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  std::vector<std::string> m_ports;
};

// The About box: the build number under the program's name.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  BOOL OnInitDialog() override;
};

// Select View (158): a scheme's name; OK only while the name is not empty.
class CSelectViewDlg : public CDialog {
 public:
  explicit CSelectViewDlg(CWnd* parent = nullptr);
  CString m_name;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnNameChange();
  DECLARE_MESSAGE_MAP()
};

// Save And Clear (162): the four settings of automatic saving.
class CSaveAndClearDlg : public CDialog {
 public:
  explicit CSaveAndClearDlg(CWnd* parent = nullptr);
  BOOL m_active = FALSE;
  UINT m_count = 100000;
  CString m_folder;
  CString m_prefix;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnActivate();
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableFields(bool on);
};

class CSaveAndClear;
// The Auto Save and Clear command: the dialog over the four settings, which
// take its values on OK. True on OK.
bool EditSaveAndClear(CSaveAndClear& settings, CWnd* parent);

// The start-up check for the client library other programs log with: false,
// after the warning box, when it cannot be loaded.
bool CheckClientLibrary(const char* name = "Logger.DLL");
