// Toolbars, menus and their buttons: what the looks read of them. Each class
// carries the fields and queries the looks ask about with the values of a
// freshly built object; the toolbar and menu work fills in the behaviour and
// keeps these names.
#pragma once

#include <mfc.h>

#include "kitdocking.h"

class CKitPopupMenu;
class CKitToolbarButton;
class CKitToolbarMenuButton;

class CKitBaseToolBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitBaseToolBar)
};

class CKitToolBar : public CKitBaseToolBar {
  DECLARE_DYNCREATE(CKitToolBar)
 public:
  ~CKitToolBar() override;

  int GetCount() const { return static_cast<int>(m_Buttons.GetCount()); }
  // Null outside 0 .. GetCount() - 1.
  CKitToolbarButton* GetButton(int nIndex) const;
  // Takes ownership of the button.
  void AddButton(CKitToolbarButton* pButton);
  BOOL IsButtonHighlighted(int nIndex) const { return nIndex >= 0 && nIndex == m_iHighlighted; }
  virtual BOOL IsLocked() const { return m_bLocked; }
  CSize GetButtonSize() const { return m_bLocked ? m_sizeCurButtonLocked : m_sizeCurButton; }
  CSize GetImageSize() const { return m_bLocked ? m_sizeCurImageLocked : m_sizeCurImage; }
  virtual int GetRowHeight() const { return GetButtonSize().cy; }
  virtual int GetColumnWidth() const { return GetButtonSize().cx; }
  BOOL IsAltCustomizing() const { return m_bAltCustomizing; }
  virtual void OnGlobalFontsChanged() {}

  // Class-wide state of every toolbar.
  static BOOL GetCustomizeModeFlag() { return m_bCustomizeMode; }
  static void SetCustomizeMode(BOOL bMode) { m_bCustomizeMode = bMode; }
  // The configured button text colour, or the button text colour when unset.
  static COLORREF GetButtonTextColor();
  static void SetButtonTextColor(COLORREF clr) { m_clrTextHot = clr; }
  static BOOL IsLargeIcons() { return m_bLargeIcons; }
  static CSize GetMenuImageSize() { return m_sizeMenuImage; }
  // Every toolbar window; toolbars join when created and leave when destroyed.
  static CObList& GetAllToolbars();
  static void CleanUpImages() {}
  // The command-usage statistics: one more use of a command, and the count.
  static void AddCommandUsage(UINT nCmdId);
  static UINT GetCommandUsage(UINT nCmdId);

  CObList m_Buttons;
  int m_iHighlighted = -1;
  BOOL m_bLocked = FALSE;
  BOOL m_bAltCustomizing = FALSE;
  CSize m_sizeCurButton{23, 22};
  CSize m_sizeCurImage{16, 15};
  CSize m_sizeCurButtonLocked{23, 22};
  CSize m_sizeCurImageLocked{16, 15};

  static BOOL m_bCustomizeMode;
  static COLORREF m_clrTextHot;
  static BOOL m_bLargeIcons;
  static CSize m_sizeMenuImage;
};

class CKitMenuBar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitMenuBar)
};

// The bar inside a popup menu that holds its items.
class CKitPopupMenuBar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitPopupMenuBar)
 public:
  CKitPopupMenuBar() { m_bVerifyUniqueId = FALSE; }
  // Stops the delayed close of a sub-menu and closes it now.
  void CloseDelayedSubMenu() {}
  // The bar of the open popup chain (this bar's popup and the popups that
  // opened it) whose window lies under the screen point; null when none.
  CKitPopupMenuBar* FindDestPopupBar(CPoint ptScreen);
  // No image column: the looks draw none and separators start at 0.
  BOOL m_bNoImageColumn = FALSE;
  // Set while the bar invokes a command.
  BOOL m_bInCommand = FALSE;
};

class CKitPopupMenu : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CKitPopupMenu)
 public:
  enum DropDirection { DROP_DIRECTION_NONE, DROP_DIRECTION_BOTTOM, DROP_DIRECTION_TOP, DROP_DIRECTION_RIGHT,
                       DROP_DIRECTION_LEFT };

  static CKitPopupMenu* GetActiveMenu() { return m_pActivePopupMenu; }
  DropDirection GetDropDirection() const { return m_DropDirection; }
  CKitPopupMenu* GetParentPopupMenu() const { return m_pParentPopupMenu; }
  CKitToolbarMenuButton* GetParentButton() const { return m_pParentBtn; }
  virtual CKitPopupMenuBar* GetMenuBar() { return &m_wndMenuBar; }
  // Where a screen point lies: 4 outside the window, 1 and 2 in the right
  // and bottom shadow strips, 0 on the menu.
  enum MenuHit { MENU_HIT_MENU = 0, MENU_HIT_SHADOW_RIGHT = 1, MENU_HIT_SHADOW_BOTTOM = 2, MENU_HIT_LOGO = 3,
                 MENU_HIT_OUTSIDE = 4, MENU_HIT_TEAROFF = 5 };
  int HitTestPoint(CPoint ptScreen) const;
  // The popup's bar is invoking a command at this moment.
  virtual BOOL IsInCommand() { return GetMenuBar() && GetMenuBar()->m_bInCommand; }
  BOOL WasShown() const { return m_bShown; }
  BOOL IsAnimationSuspended() const { return m_bAnimationSuspended; }
  // Set while a toolbar-options menu shows its items without the rarely-used fold.
  BOOL IsRecentlyUsedMenusSuspended() const { return m_bRecentlyUsedSuspended; }
  BOOL AreMenuShadowsOn() const { return m_bShadowsOn; }
  BOOL IsNoShadow() const { return m_bNoShadow; }
  int GetSideBarMode() const { return m_nSideBarMode; }
  void SetSideBarMode(int nMode) { m_nSideBarMode = nMode; }
  BOOL IsBuildingToolbarMenu() const { return m_nSideBarMode == 0; }
  void SetAutoDestroy(BOOL bAutoDestroy) { m_bAutoDestroy = bAutoDestroy; }

  CKitPopupMenuBar m_wndMenuBar;
  DropDirection m_DropDirection = DROP_DIRECTION_NONE;
  CKitPopupMenu* m_pParentPopupMenu = nullptr;
  CKitToolbarMenuButton* m_pParentBtn = nullptr;
  BOOL m_bShown = FALSE;
  BOOL m_bAnimationSuspended = FALSE;
  BOOL m_bRecentlyUsedSuspended = FALSE;
  BOOL m_bShadowsOn = TRUE;
  BOOL m_bNoShadow = FALSE;
  int m_nSideBarMode = 2;
  BOOL m_bAutoDestroy = TRUE;
  static CKitPopupMenu* m_pActivePopupMenu;
};

class CKitToolbarButton : public CObject {
  DECLARE_DYNCREATE(CKitToolbarButton)
 public:
  CKitToolbarButton() = default;
  CKitToolbarButton(UINT uiID, int iImage, LPCTSTR lpszText = nullptr)
      : m_nID(uiID), m_iImage(iImage), m_strText(lpszText ? lpszText : "") {}

  const CRect& Rect() const { return m_rect; }
  void SetRect(const CRect& rect) { m_rect = rect; }
  CWnd* GetParentWnd() const { return m_pWndParent; }
  BOOL IsHorizontal() const { return m_bHorz; }
  BOOL IsLocked() const { return m_bLocked; }
  virtual BOOL IsDroppedDown() const { return FALSE; }
  virtual BOOL IsEditable() const { return TRUE; }
  virtual void OnGlobalFontsChanged() {}

  UINT m_nID = 0;
  UINT m_nStyle = 0;
  int m_iImage = -1;
  CString m_strText;
  BOOL m_bText = FALSE;
  BOOL m_bImage = TRUE;
  BOOL m_bUserButton = FALSE;
  CRect m_rect{0, 0, 0, 0};
  CWnd* m_pWndParent = nullptr;
  BOOL m_bHorz = TRUE;
  BOOL m_bLocked = FALSE;
};

class CKitToolbarMenuButton : public CKitToolbarButton {
  DECLARE_DYNCREATE(CKitToolbarMenuButton)
 public:
  CKitToolbarMenuButton() = default;
  CKitToolbarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCTSTR lpszText = nullptr)
      : CKitToolbarButton(uiID, iImage, lpszText), m_hMenu(hMenu) {}

  CKitPopupMenu* GetPopupMenu() const { return m_pPopupMenu; }
  BOOL IsDroppedDown() const override { return m_pPopupMenu != nullptr; }
  BOOL IsToolBarOptions() const { return m_bToolBarOptions; }

  HMENU m_hMenu = nullptr;
  CKitPopupMenu* m_pPopupMenu = nullptr;
  BOOL m_bToolBarOptions = FALSE;
  BOOL m_bMenuButton = FALSE;
};

// The "show all items" row at the end of a shortened menu.
class CKitShowAllButton : public CKitToolbarMenuButton {
  DECLARE_DYNCREATE(CKitShowAllButton)
};

class CKitToolbarComboBoxButton : public CKitToolbarButton {
  DECLARE_DYNCREATE(CKitToolbarComboBoxButton)
 public:
  BOOL IsFlatMode() const { return m_bFlat; }
  BOOL m_bFlat = FALSE;
};

class CKitToolbarEditBoxButton : public CKitToolbarButton {
  DECLARE_DYNCREATE(CKitToolbarEditBoxButton)
 public:
  // Class-wide: flat edit boxes ask for a border only while highlighted or focused.
  static BOOL IsFlatMode() { return m_bFlat; }
  static void SetFlatMode(BOOL bFlat) { m_bFlat = bFlat; }
  static BOOL m_bFlat;
};

// The chevron at the end of a toolbar.
class CCustomizeButton : public CKitToolbarMenuButton {
  DECLARE_DYNCREATE(CCustomizeButton)
 public:
  CCustomizeButton() = default;
  explicit CCustomizeButton(int uiCustomizeCmdId) : m_iCustomizeCmdId(uiCustomizeCmdId) {}
  int GetCustomizeCmdId() const { return m_iCustomizeCmdId; }
  const CObList& GetInvisibleButtons() const { return m_lstInvisibleButtons; }
  CSize GetExtraSize() const { return m_bIsExtraSize ? m_sizeExtra : CSize(0, 0); }
  void SetExtraSize(int cx, int cy) { m_sizeExtra = CSize(cx, cy); }

  // While set the chevron reaches to its toolbar's edge by the extra size.
  BOOL IsExtraSize() const { return m_bIsExtraSize; }
  // Cleared by a look that drew the whole chevron, glyphs included.
  void SetDefaultDraw(BOOL bDefaultDraw) { m_bDefaultDraw = bDefaultDraw; }
  BOOL IsDefaultDraw() const { return m_bDefaultDraw; }

  int m_iCustomizeCmdId = 0;
  CObList m_lstInvisibleButtons;
  CSize m_sizeExtra{0, 0};
  BOOL m_bIsExtraSize = TRUE;
  BOOL m_bDefaultDraw = TRUE;
};
