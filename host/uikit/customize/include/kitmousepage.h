// The Mouse page of the customization sheet.
#pragma once

#include <mfc.h>

// "Mouse": which command a double click runs in each view the application
// registered with the mouse manager. Every choice acts at once on the
// manager's map.
class CKitMousePage : public CPropertyPage {
  DECLARE_DYNCREATE(CKitMousePage)
 public:
  enum { IDD = 16135 };
  CKitMousePage();
  ~CKitMousePage() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNoDblClick();
  afx_msg void OnUseDblClick();
  afx_msg void OnSelchangeCommands();
  afx_msg void OnItemChangedViews(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  void EnableCommandControls(BOOL bEnable);
  BOOL SelectCommand(UINT uiCmd);
  // The command's prompt from the frame; empty without one.
  CString Prompt(UINT uiCmd) const;

  int m_nCurrentView = -1;
  CImageList m_imgViewIcons;
  CListCtrl m_wndViewsList;
  CListBox m_wndCommandsList;
  CStatic m_wndDescription;
  CString m_strDescription;
};
