// The tab control of the framework: eight tab styles, the strip at the top
// or bottom, its scroll, close and drop-down buttons, the page in which the
// active tab's window is shown, tabs that scroll or shrink when they do not
// fit, an optional shared horizontal scroll bar and resize edge.
#pragma once

#include <mfc.h>

#include "kitbasetabwnd.h"
#include "kitbutton.h"

class CKitTabWnd;

// The scroll, close and drop-down buttons of a tab window; the look draws
// their faces.
class CKitTabButton : public CKitButton {
  DECLARE_DYNCREATE(CKitTabButton)
 public:
  // The parent tab window, null for a button elsewhere.
  CKitBaseTabWnd* GetTabWnd() const;
  void SetPressed(BOOL bPressed);
  void OnFillBackground(CDC* pDC, const CRect& rectClient) override;
  void OnDrawBorder(CDC* pDC, CRect& rectClient, UINT uiState) override;
};

class CKitTabWnd : public CKitBaseTabWnd {
  DECLARE_DYNCREATE(CKitTabWnd)
 public:
  // Resize modes: which edge of the window the user can drag.
  enum ResizeMode { RESIZE_NO = 0, RESIZE_VERT = 1, RESIZE_HORIZ = 2 };
  // Standard glyphs of the buttons.
  static constexpr int kGlyphClose = 5, kGlyphDown = 13, kGlyphRightSmall = 14, kGlyphLeftSmall = 17,
                       kGlyphFirst = 18, kGlyphLast = 19, kGlyphRight = 20, kGlyphLeft = 21, kGlyphRightOff = 22,
                       kGlyphLeftOff = 23, kGlyphBarDown = 33;
  static constexpr int kScrollStep = 20;
  static constexpr UINT kAutoRepeatDelay = 50;

  CKitTabWnd();
  ~CKitTabWnd() override;

  BOOL Create(Style style, const RECT& rect, CWnd* pParentWnd, UINT nID, Location location = LOCATION_BOTTOM,
              BOOL bCloseBtn = FALSE);
  using CWnd::Create;

  BOOL ModifyTabStyle(Style style);
  // The code the tab window was last given (what its flags were set from).
  Style GetTabStyle() const { return m_style; }
  void HideNoTabs(BOOL bHide = TRUE);
  void HideSingleTab(BOOL bHide = TRUE) override;
  // A tab window kept out of sight for good (a retired group of MDI tabs)
  // lets its tooltip windows go: its own and its buttons'.
  void DestroyToolTips();
  void SetActiveTabBoldFont(BOOL bIsBold = TRUE);
  BOOL IsActiveTabBoldFont() const { return m_bIsActiveTabBold; }
  void SetResizeMode(int nResizeMode);
  int GetResizeMode() const { return m_nResizeMode; }
  void SetTabMaxWidth(int nTabMaxWidth);
  int GetTabMaxWidth() const { return m_nTabMaxWidth; }
  void SetFlatFrame(BOOL bFlat = TRUE, BOOL bRepaint = TRUE);
  void AutoSizeWindow(BOOL bAutoSize = TRUE) { m_bAutoSizeWindow = bAutoSize; }
  void SetDrawFrame(BOOL bDraw = TRUE) { m_bDrawFrame = bDraw; }
  void EnableActiveFilesMenu(BOOL bEnable = TRUE);
  BOOL IsActiveFilesMenu() const { return m_bActiveFilesMenu; }
  void SetActiveTabGroup(BOOL bActive = TRUE) { m_bActiveTabGroup = bActive; }
  BOOL IsActiveTabGroup() const { return m_bActiveTabGroup; }
  BOOL SetImageList(UINT uiID, int cx = 15, COLORREF clrTransp = RGB(255, 0, 255)) override;
  BOOL AttachImageList(HIMAGELIST hImageList) override;
  void EnableInPlaceEdit(BOOL bEnable) override;
  // The page: where the tabs' windows are placed.
  CRect GetWindowArea() const override { return m_rectPage; }
  int GetScrollOffset() const { return m_nScrollOffset; }
  int GetScrollOffsetMax() const { return m_nScrollOffsetMax; }
  int GetTabsTotalWidth() const { return m_nTabsTotalWidth; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL IsPtInTabArea(CPoint point) const override { return m_rectTabStrip.PtInRect(point); }
  void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const override;
  void UpdateTabsHeight() override;
  int GetTabsHeight() const override;
  void GetTabsRect(CRect& rect) const override { rect = m_rectTabStrip; }
  void RecalcLayout() override;
  void AdjustRenameEditRect(CRect& rectEdit) override;
  BOOL SetActiveTab(int iTab) override;
  int GetTabFromPoint(CPoint& pt) const override;
  CWnd* FindTargetWnd(const CPoint& pt) override;
  BOOL EnsureVisible(int iTab) override;
  void SwapTabs(int nFisrtTabID, int nSecondTabID) override;
  void MoveTab(int nSource, int nDest) override;
  BOOL IsFlatTab() const override { return m_bFlat; }
  BOOL IsStyle4Tab() const override { return m_bStyle4; }
  BOOL IsStyle5Tab() const override { return m_bStyle5; }
  BOOL IsStyle6Tab() const override { return m_bStyle6; }
  BOOL IsTabDrawOption() const override { return m_bFlatFrame; }
  // In a tabbed toolbar, a toolbar button dragged over a tab brings that
  // tab's toolbar to the front.
  DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  int GetFirstShownTab() const override { return m_nFirstShownTab; }

  virtual void AdjustTabs();
  virtual void AdjustTabsScroll();
  virtual void AdjustHorzScroll();
  virtual BOOL QueryDefaultTrue() { return TRUE; }
  virtual BOOL IsMDITab() const;
  virtual void DrawRaisedTab(CDC* pDC, CKitTabInfo* pTab, BOOL bActive);
  virtual void DrawFlatTab(CDC* pDC, CKitTabInfo* pTab, BOOL bActive);

  // The open-tabs menu at a screen point: the visible tabs sorted by label;
  // the chosen one becomes active.
  virtual void ShowActiveFilesMenu(int x, int y);
  // The icon of an open-tabs menu item while the menu is open, else null.
  static HICON GetTabsMenuIcon(UINT uiCmdId);
  // Command id of the open-tabs menu item for a tab.
  static UINT TabsMenuCommand(int iTab) { return static_cast<UINT>(-100 - iTab); }
  // The shared scroll bar takes the active window's horizontal scroll
  // state, or the one given.
  BOOL SynchronizeScrollBar(SCROLLINFO* pScrollInfo = nullptr);
  void HideActiveWindowHorzScrollBar();

  // An MDI tab group: activates the tab's MDI child through the client area
  // (-1: the active tab).
  void ActivateMDITab(int nTab = -1);
  // The resize edge's drag rectangle on the screen, from the old place to
  // the new (either may be empty).
  virtual void DrawResizeDragRect(CRect rectNew, CRect rectOld);
  void StopResize(BOOL bCancel);

  void RepositionButtons(int left, int top, int width, int height, BOOL bHide, int spacing);
  void UpdateScrollButtonsState();
  void ResetButtonImages();
  // Everything the window shows, painted on a DC (the window's paint does
  // this on its off-screen copy).
  void PaintOn(CDC* pDC, const CRect& rectClip);

  // A newly activated tab's window that is not a view takes the focus.
  static BOOL m_bFocusOnActivate;

  Style m_style = STYLE_RAISED;
  BOOL m_bFlat = FALSE;
  BOOL m_bStyle4 = FALSE;
  BOOL m_bStyle5 = FALSE;
  BOOL m_bStyle6 = FALSE;
  BOOL m_bSharedScroll = FALSE;
  BOOL m_bScrollButtons = FALSE;
  BOOL m_bCloseButton = FALSE;
  int m_nHorzScrollRight = 0;
  CRect m_rectTabStrip{0, 0, 0, 0};
  CRect m_rectPage{0, 0, 0, 0};
  CScrollBar m_wndHorzScroll;
  CKitTabButton m_btnLeft, m_btnRight, m_btnFirst, m_btnLast, m_btnClose;
  CList<HWND, HWND> m_lstButtonWnds;
  int m_nScrollOffset = 0;
  int m_nScrollOffsetMax = 0;
  int m_nTabsTotalWidth = 0;
  int m_nFirstShownTab = 0;
  int m_nHorzScrollWidth = 0;
  CRect m_rectSplitter{0, 0, 0, 0};
  BOOL m_bTrackingSplitter = FALSE;
  BOOL m_bFlatFrame = TRUE;
  BOOL m_bAutoSizeWindow = TRUE;
  BOOL m_bTransparent = FALSE;
  BOOL m_bTopEdge = FALSE;
  BOOL m_bDrawFrame = TRUE;
  BOOL m_bHideNoTabs = FALSE;
  BOOL m_bIsActiveTabBold = FALSE;
  CRect m_rectPaintClip{0, 0, 0, 0};
  BOOL m_bActiveFilesMenu = FALSE;
  BOOL m_bTabsCut = FALSE;
  int m_nTabMaxWidth = 0;
  int m_nResizeMode = RESIZE_NO;
  CRect m_rectResizeEdge{0, 0, 0, 0};
  CRect m_rectResizeDrag{0, 0, 0, 0};
  CRect m_rectResizeBounds{0, 0, 0, 0};
  BOOL m_bResizing = FALSE;
  BOOL m_bActiveTabGroup = FALSE;

 protected:
  // The strip is hidden: one tab with hide-single-tab, none with hide-no-tabs.
  BOOL IsStripHidden() const;
  void SetStyleFlags(Style style);
  // Scrolls by a button's click; TRUE when the offset moved.
  void ScrollBy(HWND hButton);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  // The flat strip follows the system: its height and fonts after a
  // settings change, the active tab's brush after a colour change.
  afx_msg void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
  afx_msg void OnSysColorChange();
  // Whether the point of a mouse message (client coordinates) lies past the
  // drag threshold from the press (a move of exactly the threshold counts).
  // The message's point, not the cursor's: moves and the release queue up
  // behind a slow handler, and the cursor is then already at the end.
  BOOL PastDragThreshold(CPoint point, BOOL bBoth) const;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The layout's steps: the resize edge, then the strip with its buttons,
  // then the page (B is the border's width).
  void ReserveResizeEdge(CRect& rectClient);
  void PlaceStripAndButtons(const CRect& rectClient, int B);
  void PlacePage(const CRect& rectClient, int B);
  // The painting's steps: the frame round the page, the tabs, then the
  // splitter, the scrolled strip's edge and the resize edge.
  struct FramePaint;
  void PaintFrame(const FramePaint& p);
  void PaintFlatFrame(const FramePaint& p, CRect frame);
  void FillFrameBands(const FramePaint& p, const CRect& frame, int width);
  void DrawFlatStripLine(const FramePaint& p, const CRect& frame);
  void PaintTabs(const FramePaint& p, CPen& penBlack);
  void PaintActiveTab(const FramePaint& p, CPen& penBlack, CKitTabInfo* active);
  void PaintSplitterAndEdges(const FramePaint& p, CPen& penDark);
};
