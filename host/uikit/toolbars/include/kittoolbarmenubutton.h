// The menu button: a toolbar button with a list of sub-items that it opens
// in a popup menu. Every menu of the framework is a tree of them: the menu
// bar's titles, the items of every popup, the chevron's lists. A sub-item
// with command 0 is a separator, one with command -1 holds a sub-menu; the
// button converts itself from and to a Windows menu handle and archives its
// sub-items. A button with a command and sub-items is a split button: its
// arrow part opens the popup, the rest runs the command.
//
//   CKitToolbarMenuButton file(0, hmenuFile, -1, "&File");
//   HMENU copy = file.CreateMenu();           // the caller owns the handle
#pragma once

#include <mfc.h>

#include "kittoolbarbutton.h"

class CKitPopupMenu;
class CKitToolBarImages;

class CKitToolbarMenuButton : public CKitToolbarButton {
  DECLARE_SERIAL(CKitToolbarMenuButton)
 public:
  CKitToolbarMenuButton();
  CKitToolbarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCTSTR lpszText = nullptr, BOOL bUserButton = FALSE);
  // Keeps what a Windows menu carries of the sub-items (ids, texts, default
  // item, grey and column-break states, tear-off ids), not their images.
  CKitToolbarMenuButton(const CKitToolbarMenuButton& src);
  CKitToolbarMenuButton& operator=(const CKitToolbarMenuButton&) = delete;
  ~CKitToolbarMenuButton() override;

  // The button form, the tear-off id, the grid fields (only under the data
  // version gate or while the menu cache works) and the sub-items.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  BOOL HasHotBorder() const override { return FALSE; }
  void OnCancelMode() override;
  BOOL OnContextHelp(CWnd* pWnd) override { return OnClick(pWnd, FALSE); }
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  BOOL IsDroppedDown() const override { return m_pOpenPopup != nullptr; }
  BOOL OnBeforeDrag() const override;
  void OnAltDragDone() override;
  void LoadDefaultText() override;
  BOOL CompareWith(const CKitToolbarButton& other) const override;
  void SetRadio() override;

  // Creates and shows the popup (window null: the bar the button is on).
  virtual BOOL OpenPopupMenu(CWnd* pWnd = nullptr);
  // Replaces the sub-items by the items of the menu; the number read.
  virtual int CreateFromMenu(HMENU hMenu);
  // A new Windows popup menu of the sub-items (the caller owns it); null on
  // failure or when a plain command has nothing to show.
  virtual HMENU CreateMenu() const;
  // A new popup that is not created yet; derived buttons make their own.
  virtual CKitPopupMenu* CreatePopupMenu();
  virtual BOOL IsEmptyMenuAllowed() const { return FALSE; }
  virtual BOOL IsPopupJoinedToButton() const { return TRUE; }
  // TRUE when the item handled a click in a popup itself (no command then).
  virtual BOOL OnClickMenuItem() { return FALSE; }
  virtual BOOL IsExclusive() const { return FALSE; }
  virtual BOOL IsTearOffMenu() const { return m_uiTearOffBarID != 0; }
  virtual void SetTearOffId(UINT uiBarID);

  void GetImageRect(CRect& rectImage) const;
  void SetSubItemsGrid(BOOL bGrid = TRUE, int nRows = 1);
  // Half the menu image width + 3, and the menu glyph width.
  static void GetTextOffsets(int& nLeft, int& nRight);
  void DrawMenuItem(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bCustomizeMode = FALSE,
                    BOOL bHighlight = FALSE, BOOL bGrayDisabledButtons = TRUE);
  void DrawTabIcon(CDC* pDC, const CRect& rect, HICON hIcon);

  CKitPopupMenu* GetPopupMenu() const { return m_pOpenPopup; }
  BOOL IsMenuClicked() const { return m_bArrowPartClicked; }
  void SetMessageWnd(CWnd* pWnd) { m_pCommandWnd = pWnd; }
  CWnd* GetMessageWnd() const { return m_pCommandWnd; }
  const CObList& GetCommands() const { return m_lstSubItems; }
  BOOL IsMenuPaletteMode() const { return m_bSubItemsGrid; }
  int GetPaletteRows() const { return m_nGridRows; }
  UINT GetTearOffBarID() const { return m_uiTearOffBarID; }
  BOOL IsDefaultItem() const { return m_bDefaultItem; }
  BOOL IsToolBarOptions() const { return m_bToolBarOptions; }
  BOOL IsClosePending() const { return m_bClosePending; }
  BOOL IsRadio() const { return m_bRadioItem; }

  CObList m_lstSubItems{10};
  BOOL m_bShowArrow = FALSE;
  BOOL m_bInPopupMenu = FALSE;
  CKitPopupMenu* m_pOpenPopup = nullptr;
  BOOL m_bDefaultItem = FALSE;
  BOOL m_bArrowPartClicked = FALSE;
  BOOL m_bHorzLayout = TRUE;
  BOOL m_bClosePending = FALSE;
  BOOL m_bAlwaysDropDown = FALSE;
  UINT m_uiTearOffBarID = 0;
  BOOL m_bRadioItem = FALSE;
  CWnd* m_pCommandWnd = nullptr;
  BOOL m_bSubItemsGrid = FALSE;
  int m_nGridRows = 1;
  BOOL m_bArrowDownInMenu = FALSE;
  BOOL m_bOpenAtRight = FALSE;
  // An item of a toolbar options menu: the looks draw it joined to the chevron.
  BOOL m_bToolBarOptions = FALSE;

 protected:
  // Closes the open popup, or opens it (after the menu delay inside a menu
  // when asked to delay); a menu bar learns what is dropped down. FALSE when
  // the popup could not be opened.
  BOOL TogglePopup(CWnd* pWnd, BOOL bDelay);
  void InitFields();
  void DeleteSubItems();
  // The item's text cut at its tab, with the command's first shortcut after
  // a tab as the keyboard manager names it (the frame of the bar, or the
  // main window); without a keyboard manager, or for a system command, the
  // text stays as it is.
  static void AppendShortcut(CString& strText, UINT uiCmd, CWnd* pParentBar);
  // Whether the archive holds the grid fields, on writing and on reading
  // (state of the framework's version 7.0.0 never holds them).
  static bool ArchivesGrid();
};

// The "show all items" row at the end of a shortened menu.
class CKitShowAllButton : public CKitToolbarMenuButton {
  DECLARE_DYNCREATE(CKitShowAllButton)
 public:
  CKitShowAllButton() = default;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  INT_PTR OnToolHitTest(const CWnd* pWnd, NV_TOOLHIT* pTI) override;
  BOOL OpenPopupMenu(CWnd* pWnd = nullptr) override { return OnClick(pWnd, FALSE); }
};
