// The Options page of the customization sheet.
#pragma once

#include <mfc.h>

// "Options": the framework-wide toolbar and menu switches. Each check box
// acts when it is clicked.
class CKitOptionsPage : public CPropertyPage {
  DECLARE_DYNCREATE(CKitOptionsPage)
 public:
  enum { IDD = 16137 };
  explicit CKitOptionsPage(BOOL bIsMenuBarExist = FALSE);
  ~CKitOptionsPage() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnShowTooltipsWithKeys();
  afx_msg void OnShowTooltips();
  afx_msg void OnResetUsageData();
  afx_msg void OnMenusShowRecentlyUsedCommands();
  afx_msg void OnMenusShowFullMenusAfterDelay();
  afx_msg void OnLargeIcons();
  afx_msg void OnLook2000();
  afx_msg void OnVisualizations();
  DECLARE_MESSAGE_MAP()

 protected:
  // Hides and disables a control the page does not offer.
  void Withdraw(int nID);

  CButton m_btnVisualizations;
  CButton m_wndLook2000;
  CButton m_wndLargeIcons;
  CButton m_wndRecentMenus;
  CButton m_btnResetUsage;
  CStatic m_wndPersonalizedLabel;
  CStatic m_wndPersonalizedLine;
  CButton m_wndFullMenusDelay;
  CButton m_wndShortcutKeys;
  BOOL m_bTooltips;
  BOOL m_bShortcutKeys;
  BOOL m_bRecentMenus;
  BOOL m_bFullMenusDelay;
  BOOL m_bLargeIconsOn;
  BOOL m_bLook2000On;
  BOOL m_bHasMenuBar;
};
