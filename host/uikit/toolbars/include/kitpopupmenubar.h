// The toolbar inside a popup menu that holds, lays out and runs its items.
#pragma once

#include <mfc.h>

#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"

class CKitPopupMenu;

// The bar inside a popup menu that holds its items.
class CKitPopupMenuBar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitPopupMenuBar)
 public:
  CKitPopupMenuBar();
  ~CKitPopupMenuBar() override;

  // The image size of the items: a locked source toolbar's own, else the
  // shared menu image size.
  virtual CSize GetCurrentMenuImageSize() const;

  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  void AdjustLayout() override;
  CSize CalcSize(BOOL bVertDock) override;
  BOOL IsRegularToolBar() const override { return FALSE; }
  void SetButtonStyle(int nIndex, UINT nStyle) override;
  BOOL ProcessMnemonic(UINT /*nChar*/) override { return FALSE; }
  BOOL SetDefaultButtonText(CKitToolbarButton* pButton) override;
  void OnFillBackground(CDC* pDC) override;
  BOOL GetFrameToolTipText(CKitToolbarButton* /*pButton*/, CString& /*strTTText*/) const override { return FALSE; }
  void OpenMenuButton(int iButton) override;
  CWnd* GetCommandTarget() const override;
  void PositionButtons() override;
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  BOOL AllowHighlightDisabled() const override { return m_bHighlightDisabled; }
  BOOL AllowShowOnList() const override { return FALSE; }
  // A popup's items are never offered in the frame's menu of bars.
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  void DrawSeparator(CDC* pDC, const CRect& rect, BOOL bHorz) override;
  BOOL OnKey(UINT nChar) override;
  BOOL AllowsAltCustomization() const override { return FALSE; }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

  // Customize mode: the items take dropped buttons as menu items, one
  // under another; the mark lies between two rows.
  int FindDropIndex(CPoint point, CRect& rectDrag) const override;
  void DrawDropMark(CDC* pDC) override;
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  CKitToolbarButton* OnSetButtonAppearance(COleDataObject* pDataObject) override;
  BOOL PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup) override;
  void CalcSeparatorRect(CKitToolbarButton* pButton, CRect& rectSeparator, BOOL bHorz) override;
  void OnAfterButtonDelete() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Fills the bar from a Windows menu; with show-all FALSE rarely used
  // commands stay out (their mnemonics still work). FALSE for no menu.
  BOOL ImportFromMenu(HMENU hMenu, BOOL bShowAllCommands = FALSE);
  // A new Windows popup menu of the items (the caller owns it).
  HMENU ExportToMenu() const;
  BOOL BuildOrigItems(UINT uiMenuResID);
  // Runs the command (0: only closes) and closes the chain; the result of
  // the popup's DestroyWindow.
  BOOL InvokeMenuCommand(UINT uiCmdId, const CKitToolbarMenuButton* pMenuItem);
  void SetInCommand(BOOL bInCommand = TRUE);
  // Opens the button's sub-menu after factor times the menu delay.
  void StartPopupMenuTimer(CKitToolbarMenuButton* pMenuButton, int nDelayFactor = 1);
  // Stops the delayed close of a sub-menu and closes it now.
  void CloseDelayedSubMenu();
  // Keeps open the sub-menu that was waiting to close.
  void CancelDelayedClose();
  // The bar of the open popup chain (this bar's popup and the popups that
  // opened it) whose window lies under the screen point, else the bar that
  // holds the outermost popup's button when the point lies on it; null when
  // none.
  CKitPopupMenuBar* FindDestPopupBar(CPoint ptScreen);
  CKitToolBar* FindDestBar(CPoint ptScreen);
  int GetScrollRow() const { return m_nScrollRow; }
  void SetScrollRow(int nRow) { m_nScrollRow = nRow; }
  UINT GetDefaultCommand() const { return m_uiDefaultCommand; }
  BOOL RestoreFromMenuCache(HMENU hMenu);
  // Takes the item out and deletes it, leaving the separators around it as
  // they are (RemoveButton tidies them).
  void DeleteItem(int iIndex);
  BOOL IsAllCommandsShown() const { return m_bAllCommandsShown; }
  void SetMaxWidth(int nMaxWidth) { m_nMaxWidth = nMaxWidth; }
  CKitPopupMenu* GetPopupMenu() const;
  static int GetLastCommandIndex() { return m_nLastCommandIndex; }
  // The system's menu delay in milliseconds (read once).
  static UINT GetMenuShowDelay();
  // Forgets the delay read, so that the next bar reads it again (tests).
  static void ResetMenuShowDelay() { m_nMenuShowDelay = (UINT)-1; }
  BOOL IsTrackMode() const { return m_bInTrackingLoop; }

  BOOL m_bGridLook = FALSE;
  CKitToolBar* m_pImageSourceBar = nullptr;
  UINT m_uiDefaultCommand = 0;
  CKitToolbarMenuButton* m_pDelayedOpenButton = nullptr;
  CKitToolbarMenuButton* m_pDelayedCloseButton = nullptr;
  BOOL m_bNoPressYet = TRUE;
  BOOL m_bIgnoreFirstMove = TRUE;
  int m_nScrollRow = 0;
  int m_nSeparatorLeftInset = 0;
  int m_nSeparatorRightInset = 0;
  BOOL m_bAllCommandsShown = TRUE;
  int m_nMaxWidth = -1;
  CUIntArray m_arColumnRight;
  CMap<UINT, UINT, UINT, UINT> m_mapHiddenMnemonics{10};
  BOOL m_bInCommand = FALSE;
  BOOL m_bInTrackingLoop = FALSE;
  BOOL m_bReleaseAllowed = TRUE;
  BOOL m_bGridMode = FALSE;
  int m_nGridRows = 1;
  // No image column: the looks draw none and separators start at 0.
  BOOL m_bNoImageColumn = FALSE;
  // The popup this bar lives in (null for a bar outside a popup).
  CKitPopupMenu* m_pPopup = nullptr;

  static UINT m_nMenuShowDelay;
  static int m_nLastCommandIndex;
  static BOOL m_bHighlightDisabled;

  static constexpr UINT kTimerOpen = 1;
  static constexpr UINT kTimerClose = 2;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcPaint() {}
  afx_msg void OnNcCalcSize(BOOL /*bCalcValidRects*/, NCCALCSIZE_PARAMS* /*lpncsp*/) {}
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  // Moves the hot item to the target and repaints both.
  void MoveHot(int iTarget);
  // Passes a mouse message to the bar of the chain under the point.
  BOOL ForwardMouse(UINT message, UINT nFlags, CPoint point);
};
