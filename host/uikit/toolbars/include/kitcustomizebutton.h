// The chevron at the end of a toolbar and the items of its Add or Remove
// Buttons menu.
#pragma once

#include <mfc.h>

#include "kittoolbarmenubutton.h"

class CKitPopupMenuBar;
class CKitToolBar;

// The chevron at the end of a toolbar: it keeps the buttons the layout
// could not fit (not owned: they stay in the toolbar's list) and offers the
// customize command. It is never saved or dragged.
class CCustomizeButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CCustomizeButton)
 public:
  CCustomizeButton() = default;
  explicit CCustomizeButton(int nCustomizeCmdId, const CString& strCustomizeText = CString())
      : m_nCustomizeCmdId(nCustomizeCmdId), m_strCustomizeText(strCustomizeText) {}

  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  void OnParentChanged(CWnd* pWndParent) override;
  BOOL CanBeStored() const override { return FALSE; }
  BOOL IsEditable() const override { return FALSE; }
  void OnCancelMode() override;
  CKitPopupMenu* CreatePopupMenu() override;
  BOOL IsEmptyMenuAllowed() const override { return TRUE; }
  // Runs the command of the hidden button an item of the Toolbar Options
  // popup stands for; FALSE when it stands for none.
  virtual BOOL InvokeHiddenButtonCommand(CKitPopupMenuBar* pMenuBar, const CKitToolbarMenuButton* pItem);

  int GetCustomizeCmdId() const { return m_nCustomizeCmdId; }
  const CObList& GetHiddenButtons() const { return m_lstHiddenButtons; }
  const CObList& GetInvisibleButtons() const { return m_lstHiddenButtons; }
  CSize GetExtraSize() const { return m_bExtraSize ? m_sizeExtra : CSize(0, 0); }
  void SetExtraSize(int cx, int cy) { m_sizeExtra = CSize(cx, cy); }
  // While set the chevron reaches to its toolbar's edge by the extra size.
  BOOL IsExtraSize() const { return m_bExtraSize; }
  // Cleared by a look that drew the whole chevron, glyphs included.
  void SetDefaultDraw(BOOL bDefaultDraw) { m_bDefaultDraw = bDefaultDraw; }
  BOOL IsDefaultDraw() const { return m_bDefaultDraw; }

  int m_nCustomizeCmdId = 0;
  CString m_strCustomizeText;
  CKitToolBar* m_pParentToolBar = nullptr;
  BOOL m_bZeroSize = FALSE;
  CSize m_sizeExtra{0, 0};
  BOOL m_bExtraSize = TRUE;
  BOOL m_bAlignPopupRight = TRUE;
  CObList m_lstHiddenButtons{10};
  BOOL m_bDefaultDraw = TRUE;
  // The hidden button each item of the open Toolbar Options popup stands
  // for, recorded while the popup is filled: an item that failed to insert
  // shifts nothing.
  CMap<const CKitToolbarButton*, const CKitToolbarButton*, CKitToolbarButton*, CKitToolbarButton*> m_mapItemButtons;
};

// A check item of a toolbar's Add or Remove Buttons menu: it shows whether
// a button of the target toolbar is visible and shows, hides or adds the
// button back while the menu stays open. The separator, Reset Toolbar and
// the rows toggle share the class.
class CKitCustomizeMenuButton : public CKitToolbarMenuButton {
  DECLARE_DYNCREATE(CKitCustomizeMenuButton)
 public:
  // The index that marks the Reset Toolbar item.
  static constexpr int kResetToolbar = 17016;

  CKitCustomizeMenuButton() = default;
  CKitCustomizeMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCTSTR lpszText = nullptr, BOOL bUserButton = FALSE)
      : CKitToolbarMenuButton(uiID, hMenu, iImage, lpszText, bUserButton) {}

  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  // TRUE keeps the menu open and sends no command.
  BOOL OnClickMenuItem() override;
  virtual void DrawItemContent(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bCustomizeMode,
                               BOOL bHighlight, BOOL bGrayDisabledButtons);
  virtual void DrawCheckBox(CDC* pDC, const CRect& rcFrame, BOOL bHighlight);

  // Binds the item to the target toolbar's button at the index (bound) or
  // to the reset list's entry (not bound).
  void SetItemIndex(int iIndex, BOOL bBound = TRUE, BOOL bSeparatorAfter = FALSE);
  void SetRowsToggle() { m_bRowsToggle = TRUE; }
  void SetSeparator() { m_bSeparator = TRUE; }
  void RedrawChevron();
  int GetItemIndex() const { return m_nButtonIndex; }
  BOOL IsChecked() const { return m_bChecked; }
  BOOL IsBound() const { return m_bBoundToButton; }
  BOOL IsItemEnabled() const { return m_bItemEnabled; }

  static void SetTargetToolBar(CKitToolBar* pToolBar) { m_pTargetToolBar = pToolBar; }
  static CKitToolBar* GetTargetToolBar() { return m_pTargetToolBar; }
  static BOOL IsCommandPresent(UINT uiCmd);
  static CString FindMenuText(HMENU hMenu, UINT uiCmd);

  int m_nButtonIndex = -1;
  BOOL m_bChecked = FALSE;
  BOOL m_bSeparator = FALSE;
  BOOL m_bBoundToButton = FALSE;
  BOOL m_bSeparatorAfter = FALSE;
  BOOL m_bItemEnabled = TRUE;
  BOOL m_bRowsToggle = FALSE;

  static CKitToolBar* m_pTargetToolBar;
  static CMap<UINT, UINT, UINT, UINT> m_mapPresentCommands;
};
