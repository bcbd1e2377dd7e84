// The Toolbars page of the customization sheet and its name dialog.
#pragma once

#include <mfc.h>

#include "kitexchecklist.h"

class CKitToolBar;

// The frame's toolbars, checked while shown: show and hide, reset one or
// all, text labels, and new, renamed and deleted user-defined toolbars.
class CKitToolbarsPage : public CPropertyPage {
  DECLARE_DYNAMIC(CKitToolbarsPage)
 public:
  enum { IDD = 16105 };
  explicit CKitToolbarsPage(CFrameWnd* pParentFrame = nullptr);
  ~CKitToolbarsPage() override;
  void ShowToolBar(CKitToolBar* pToolBar, BOOL bShow);
  void EnableUserDefinedToolbars(BOOL bEnable) { m_bUserToolbars = bEnable; }
  void OnReset() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSelchangeToolbarList();
  afx_msg void OnDblclkToolbarList();
  afx_msg void OnResetToolbar();
  afx_msg void OnResetAllToolbars();
  afx_msg void OnDeleteToolbar();
  afx_msg void OnNewToolbar();
  afx_msg void OnRenameToolbar();
  afx_msg void OnTextLabels();
  DECLARE_MESSAGE_MAP()

  // Adds an entry for the toolbar (the list sorts it); its index.
  int AddToolBarEntry(const CString& strName, CKitToolBar* pToolBar, BOOL bChecked);
  void SelectEntry(int nIndex);
  // The user may hide the toolbar.
  static BOOL IsHideable(const CKitToolBar* pToolBar);

  CButton m_btnTextLabels;
  CButton m_btnRename;
  CButton m_btnNew;
  CButton m_btnDelete;
  CButton m_btnReset;
  CKitExCheckList m_wndToolbarList;
  BOOL m_bTextLabels = FALSE;
  CKitToolBar* m_pSelToolbar = nullptr;
  BOOL m_bUserToolbars = FALSE;
  CFrameWnd* m_pParentFrame;
};

// Asks for a toolbar's name; OK is enabled while the name is not empty.
class CToolbarNameDlg : public CDialog {
 public:
  enum { IDD = 16130 };
  explicit CToolbarNameDlg(CWnd* pParent = nullptr);
  ~CToolbarNameDlg() override;

  CString m_strToolbarName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnUpdateToolbarName();
  DECLARE_MESSAGE_MAP()

  CButton m_btnOk;
};
