// The Menu page of the customization sheet.
#pragma once

#include <mfc.h>

#include "kitmenulinks.h"

class CKitMenuBar;

// "Menu": which menu the user edits. A frame menu is edited in place on the
// frame's menu bar, which is in customize mode; a context menu in a popup
// the page opens beside the sheet. The buttons of the menu edited so far go
// into the menu cache whenever another one is chosen and when the page
// closes. The animation and shadow settings apply when the page closes.
class CKitMenuPage : public CPropertyPage, public CKitMenuPageLink {
  DECLARE_DYNAMIC(CKitMenuPage)
 public:
  enum { IDD = 16134 };
  CKitMenuPage(CFrameWnd* pParentFrame = nullptr, BOOL bAutoSet = FALSE);
  ~CKitMenuPage() override;

  // The context popup opened by this page is going.
  void CloseContextMenu(CKitPopupMenu* pMenu) override;
  // Shows the menu of the template (null: the default menu) again, after
  // the menu bar went back to its resources.
  BOOL SelectMenu(CDocTemplate* pTemplate, BOOL bStorePrevious) override;

  CKitPopupMenu* GetContextMenu() const { return m_pContextMenu; }
  HMENU GetSelectedMenu() const { return m_hMenuSelected; }
  // Where context menus open for editing: where the last one was left.
  static CPoint m_ptContextMenuPos;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeMenuSelector();
  afx_msg void OnSelchangeContextMenu();
  afx_msg void OnResetFrameMenu();
  afx_msg void OnResetMenu();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  // The context popup's place and its buttons go into the cache.
  void SaveMenu();
  // Lets the frame pick the menu it shows after a frame menu was reset.
  void RelayoutAfterReset(UINT uiMenuResId);

  CStatic m_wndMenuAnimationsLabel;
  CComboBox m_wndMenuAnimations;
  CButton m_wndMenuShadows;
  CButton m_wndContextFrame;
  CStatic m_wndContextHint;
  CButton m_wndResetMenuButton;
  CStatic m_wndContextMenuCaption;
  CComboBox m_wndContextMenus;
  CStatic m_wndIcon;
  CComboBox m_wndMenuesList;
  CString m_strMenuDescription;
  CString m_strContextMenuName;
  CString m_strFrameMenuName;
  int m_iMenuAnimation;
  BOOL m_bMenuShadows;
  CKitMenuBar* m_pMenuBar = nullptr;
  HMENU m_hMenuCurrent = nullptr;
  HMENU m_hMenuSelected = nullptr;
  CKitPopupMenu* m_pContextMenu = nullptr;
  UINT m_uiContextMenuId = 0;
  BOOL m_bDefaultMenuShown = FALSE;
  BOOL m_bTemplateMenus;
  CFrameWnd* m_pFrame;
};
