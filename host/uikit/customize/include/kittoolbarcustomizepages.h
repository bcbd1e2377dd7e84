// The pages of the customization sheet.
#pragma once

#include <mfc.h>

#include "kitmenulinks.h"
#include "kitexchecklist.h"

class CKitToolbarButton;
class CKitToolBar;
class CKitToolbarCustomize;

// The command list of the Commands page: every command drawn with its
// button image and its text. A press on a command starts dragging it; a
// toolbar in customize mode that takes the drop inserts its own copy.
class CButtonsTextList : public CListBox {
 public:
  CButtonsTextList() = default;
  ~CButtonsTextList() override = default;

 protected:
  void PreSubclassWindow() override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  // Items are never shorter than this.
  CSize m_sizeButton{0, 0};
};

// "Commands": the sheet's categories, the commands of the selected one and
// the selected command's description.
class CKitCustomizePage : public CPropertyPage {
  DECLARE_DYNCREATE(CKitCustomizePage)
 public:
  enum { IDD = 16104 };
  CKitCustomizePage();
  ~CKitCustomizePage() override;
  void SetUserCategory(LPCTSTR lpszCategory);
  void SetAllCommandsCategory(LPCTSTR lpszCategory);
  CKitToolbarButton* GetSelectedButton() const { return m_pSelButton; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeCategory();
  afx_msg void OnSelchangeCommands();
  DECLARE_MESSAGE_MAP()

  void SelectButton(CKitToolbarButton* pButton);

  CListBox m_wndCategories;
  CButtonsTextList m_wndCommands;
  CString m_strDescription;
  CKitToolbarButton* m_pSelButton = nullptr;
  CString m_strUserCategory;
  CString m_strAllCommandsCategory;
};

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
