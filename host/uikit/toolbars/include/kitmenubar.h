// The menu bar: the toolbar that stands in for a frame's Windows menu. Its
// buttons are built from the top level of a menu: popups become menu
// buttons, commands text buttons, separators stay. Every menu's customized
// buttons are kept in the menu cache, keyed by the menu handle, so that
// switching documents keeps them. While an MDI child is maximized the bar
// also carries the child's system-menu icon and its window buttons.
//
//   bar.CreateFromMenu(hmenuDocument, FALSE, FALSE);
#pragma once

#include <mfc.h>

#include "kitmenulinks.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"

class CKitToolbarSystemMenuButton;
class CHelpComboBoxButton;

#ifndef AFX_IDW_MENUBAR
#define AFX_IDW_MENUBAR 0xE81A
#endif

class CKitMenuBar : public CKitToolBar {
  DECLARE_SERIAL(CKitMenuBar)
 public:
  CKitMenuBar();
  ~CKitMenuBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
              UINT nID = AFX_IDW_MENUBAR) override;
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                CRect rcBorders = CRect(1, 1, 1, 1), UINT nID = AFX_IDW_MENUBAR) override;

  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL IsMenuBar() const override { return TRUE; }
  // Not offered in the frame's menu of bars: the menu bar is always shown.
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  BOOL CanBeClosed() const override { return FALSE; }
  // The bar shows texts only: no text labels under images.
  BOOL CanShowTextLabels() const override { return FALSE; }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  int GetAvailableExpandSize() const override;
  int GetRowHeight() const override;
  int GetColumnWidth() const override;
  BOOL IsRegularToolBar() const override { return FALSE; }
  BOOL SetDefaultButtonText(CKitToolbarButton* pButton) override;
  void OpenMenuButton(int iButton) override;
  CSize CalcLayout(DWORD dwMode, int nLength = -1) override;
  void PositionButtons() override;
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  // A menu title is edited as a menu item; a command put on the bar as a button.
  BOOL IsMenuMode(const CKitToolbarButton* pButton = nullptr) const override;
  int CalcMaxButtonHeight() override;

  // Rebuilds the bar from the menu (or restores its cached buttons); the
  // default flag makes it the frame's default menu, the force flag rebuilds
  // even the menu shown now.
  virtual void CreateFromMenu(HMENU hMenu, BOOL bDefaultMenu = FALSE, BOOL bForceUpdate = FALSE);
  virtual void OnDefaultMenuLoaded(HMENU /*hMenu*/) {}

  // Every menu's buttons as a toolbar state under "<profile>ZIDMenuBar\",
  // the menu's resource id as the extra id (0: the default menu). A menu
  // whose stored state cannot be read or whose resource changed is built
  // again from its Windows menu, and the owner gets "DIRIRAREVI_RESETMENU".
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL CanBeRestored() const override { return TRUE; }
  // Every menu loaded afresh from the resources.
  BOOL RestoreOriginalState() override;
  // The original items from the menu resource (only while the workspace
  // tracks resource changes).
  BOOL BuildOriginalItems(UINT uiMenuResID);

  // Adds or removes the maximized child's system-menu and window buttons.
  void SetMaximizedChild(BOOL bMaximized, CWnd* pWnd = nullptr, BOOL bRecalcLayout = TRUE);
  void RestoreMaximizeMode(BOOL bRecalcFrame);
  HMENU GetCurrentMenu() const { return m_hCurrentMenu; }
  HMENU GetDefaultMenu() const { return m_hDefaultMenu; }
  void SetDefaultMenuResId(UINT uiResId) { m_nDefaultMenuId = uiResId; }
  UINT GetDefaultMenuResId() const { return m_nDefaultMenuId; }
  void SetMenuButtonClass(CRuntimeClass* pMenuButtonClass);
  // Where the popup of a button of a floating bar of several rows opens:
  // 3 beside it towards the row's end, 4 towards its start, 1 below, 2
  // above; -1 when the bar has one row.
  int GetFloatPopupDirection(CKitToolbarMenuButton* pButton);
  // The menu item at the index, the system-menu button left out.
  CKitToolbarButton* GetMenuItem(int iItem) const;
  // A window button of the maximized child by its position among them or by
  // its system command; null unless a child is maximized.
  CKitToolbarButton* GetChildButton(UINT uiCmdOrIndex, BOOL bByCommand) const;
  // The frame passes its keyboard messages here first: keys of an open
  // popup chain go to its deepest popup, Alt with a mnemonic opens that
  // title. TRUE when the message was used.
  BOOL TranslateFrameKeys(MSG* pMsg);
  // The deepest popup of the chain opened from this bar, null when none.
  CKitPopupMenu* GetOpenPopupChainEnd() const;
  BOOL IsForceDownArrows() const { return m_bForceDownArrows; }
  // The help combo box the bar carries from its next build on (0: none),
  // with its prompt and width (0: the combo box default).
  void SetHelpComboBox(UINT uiID, LPCTSTR lpszPrompt = nullptr, int nWidth = 0);
  // The bar's help combo box, null when it has none.
  CHelpComboBoxButton* FindHelpComboBox() const;
  // The toolbar's drop index, kept off the child's buttons and never after
  // the help combo box.
  int FindDropIndex(CPoint point, CRect& rectDrag) const override;
  BOOL IsChildMaximized() const { return m_bChildMaximized; }
  int GetChildButtonCount() const { return m_nChildButtons; }

  static BOOL FindMenuItemText(HMENU hMenu, UINT nItemID, CString& strOut);
  // The menu font of the orientation, for every menu and toolbar: each
  // toolbar that still has its window lays itself out again. FALSE when
  // the font cannot be made.
  static BOOL SetMenuFont(LPLOGFONT lpLogFont, BOOL bHorz = TRUE);
  static CFont& GetMenuFont(BOOL bHorz = TRUE);
  // The resource id of a document type (its shared menu's key).
  static UINT GetDocTemplateMenuResId(const CDocTemplate* pTemplate);
  // Every MDI child of the document type's documents shows its shared menu.
  static void UpdateMDIChildrenMenus(CMultiDocTemplate* pTemplate);
  static BOOL IsShowAllCommands();
  static void SetShowAllCommands(BOOL bShowAllCommands = TRUE) { m_bShowAllCommands = bShowAllCommands; }
  static BOOL IsRecentlyUsedMenus() { return m_bRecentlyUsedMenus; }
  static void SetRecentlyUsedMenus(BOOL bOn = TRUE) { m_bRecentlyUsedMenus = bOn; }
  static BOOL IsShowAllMenusAfterDelay() { return m_bShowAllMenusAfterDelay; }
  // The customization sheet's Menu page while it is open (the page sets it
  // and clears it), null otherwise.
  void SetMenuPage(CKitMenuPageLink* pPage) { m_pMenuPage = pPage; }
  CKitMenuPageLink* GetMenuPage() const { return m_pMenuPage; }
  static void SetShowAllMenusAfterDelay(BOOL bOn = TRUE) { m_bShowAllMenusAfterDelay = bOn; }
  // The size of one child window button (SM_CXMENUSIZE adjusted as a caption button).
  void CalcChildButtonSize();

  BOOL m_bSaveTemplateMenus = TRUE;
  CWnd* m_pFrameWnd = nullptr;
  BOOL m_bChildMaximized = FALSE;
  HMENU m_hCurrentMenu = nullptr;
  HMENU m_hDefaultMenu = nullptr;
  HMENU m_hChildSysMenu = nullptr;
  HICON m_hChildSysIcon = nullptr;
  UINT m_nDefaultMenuId = 0;
  int m_nChildButtons = 0;
  int m_nChildButtonsSaved = 0;
  BOOL m_bHasImageItems = FALSE;
  CSize m_sizeChildButton{0, 0};
  BOOL m_bForceDownArrows = FALSE;
  UINT m_nHelpComboId = 0;
  int m_nHelpComboWidth = 0;
  CString m_strHelpComboPrompt;
  CRuntimeClass* m_pMenuButtonClass = nullptr;
  void* m_pAccObject = nullptr;

  static BOOL m_bShowAllCommands;
  static BOOL m_bRecentlyUsedMenus;
  static BOOL m_bShowAllMenusAfterDelay;

  static constexpr UINT kTimerShowAll = 1;

 private:
  CKitMenuPageLink* m_pMenuPage = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
  afx_msg LRESULT OnAccHitTest(WPARAM wParam, LPARAM lParam);
  // The accessible object of the bar, for accessibility clients.
  afx_msg LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  // Appends the window buttons of the child and inserts its system-menu
  // button; the number of window buttons appended.
  int AddChildButtons(CWnd* pChild, HMENU hSysMenu);
  BOOL IsSystemMenuButton(int iIndex) const;
  // Places the maximized child's window buttons at the bar's end; the left
  // edge of the first of them.
  int PositionChildButtons(const CRect& client, BOOL horz);
  // After a state operation: the current menu's buttons back from the cache
  // and the child's window buttons back on the bar.
  void ShowCurrentMenuAgain(BOOL bChildWasMaximized);
  // One menu's stored state into the cache, or the menu built again.
  void ReloadMenuState(LPCTSTR lpszPath, int nIndex, UINT uiStoredId, HMENU hMenu, UINT uiResetId, BOOL bDefault);
};

// A window button of a maximized MDI child on the menu bar: minimize,
// restore or close.
class CKitToolbarMenuButtonsButton : public CKitToolbarButton {
  DECLARE_DYNCREATE(CKitToolbarMenuButtonsButton)
 public:
  CKitToolbarMenuButtonsButton() = default;
  explicit CKitToolbarMenuButtonsButton(UINT uiCmdId);
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  BOOL CanBeStored() const override { return FALSE; }
  BOOL HasHotBorder() const override { return FALSE; }

  UINT m_nSystemCommand = 0;
};

// The maximized child's icon at the start of the menu bar: opens the
// child's system menu and closes the child on a double click.
class CKitToolbarSystemMenuButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CKitToolbarSystemMenuButton)
 public:
  CKitToolbarSystemMenuButton() = default;
  CKitToolbarSystemMenuButton(HMENU hSystemMenu, HICON hSystemIcon);
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  void OnDblClk(CWnd* pWnd) override;
  BOOL CanBeStored() const override { return FALSE; }
  BOOL HasHotBorder() const override { return FALSE; }
  void OnCancelMode() override;
  int CreateFromMenu(HMENU hMenu) override;
  HMENU CreateMenu() const override;
  BOOL IsPopupJoinedToButton() const override { return FALSE; }

  HICON m_hChildIcon = nullptr;
  HMENU m_hChildMenu = nullptr;
};
