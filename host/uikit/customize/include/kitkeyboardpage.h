// The Keyboard page of the customization sheet and its shortcut edit.
#pragma once

#include <mfc.h>

class CKitToolbarButton;

class CMultiDocTemplate;

// The new-shortcut edit of the Keyboard page: it shows the combination the
// user presses (modifiers, then one key) instead of typing text. A plain
// Tab leaves it and a plain Escape clears it.
class CKeyAssign : public CEdit {
 public:
  CKeyAssign();
  ~CKeyAssign() override;
  BOOL IsKeyDefined() const { return m_bKeyDefined; }
  ACCEL* GetAccel() { return &m_Accel; }
  void ResetKey();
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL m_bKeyDefined = FALSE;
  ACCEL m_Accel{};
  BOOL m_bReady = FALSE;
};

// "Keyboard": the commands' shortcuts in the frame's and the document
// types' accelerator tables; every change rebuilds the table at once.
class CKitKeyboardPage : public CPropertyPage {
  DECLARE_DYNAMIC(CKitKeyboardPage)
 public:
  enum { IDD = 16136 };
  CKitKeyboardPage(CFrameWnd* pParentFrame = nullptr, BOOL bAutoSet = FALSE);
  ~CKitKeyboardPage() override;
  void SetAllCommandsCategory(LPCTSTR lpszCategory) { m_strAllCommandsCategory = lpszCategory; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnAssign();
  afx_msg void OnRemove();
  afx_msg void OnResetAll();
  afx_msg void OnSelchangeCategory();
  afx_msg void OnSelchangeMenuList();
  afx_msg void OnSelchangeCommandsList();
  afx_msg void OnSelchangeCurrentKeysList();
  afx_msg void OnUpdateNewShortcutKey();
  DECLARE_MESSAGE_MAP()

 protected:
  void AddKeyEntry(ACCEL* pEntry);
  // Installs the records as the table; on failure the page keeps its
  // previous records and tells the user.
  BOOL UpdateTable(ACCEL* lpAccel, int nSize);
  class CKitToolbarCustomize* GetSheet() const;

  CStatic m_wndAssignedToTitle;
  CKeyAssign m_wndNewKey;
  CComboBox m_wndViewTypeList;
  CStatic m_wndViewIcon;
  CButton m_wndRemoveButton;
  CListBox m_wndCurrentKeysList;
  CListBox m_wndCommandsList;
  CComboBox m_wndCategoryList;
  CButton m_wndAssignButton;
  CString m_strDescription;
  CString m_strAssignedTo;

  HACCEL m_hAccel = nullptr;
  ACCEL* m_lpAccel = nullptr;
  int m_nAccelSize = 0;
  CMultiDocTemplate* m_pSelTemplate = nullptr;
  CKitToolbarButton* m_pSelButton = nullptr;
  ACCEL* m_pSelEntry = nullptr;
  CFrameWnd* m_pParentFrame;
  BOOL m_bAutoSet;
  CString m_strAllCommandsCategory;
};
