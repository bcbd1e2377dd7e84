// Bars and docking: the window under every bar of the framework, the
// dockable and docking bars, sliders, dock bars and the small buttons that
// bar captions and auto-hide strips draw.
//
// The looks read these classes before the docking code behind them exists,
// so each class carries the fields and queries the looks ask about with the
// values a freshly constructed bar has; the behaviour arrives with the
// docking work and keeps these names.
#pragma once

#include <mfc.h>

#include "kitdragframe.h"
#include "kitrecentdockinfo.h"
#include "menuimages.h"

class CKitDockBar;
class CKitDockBarRow;
class CKitMiniFrameWnd;
class CKitCaptionButton;
class CKitAutoHideToolBar;
class CKitAutoHideButton;

// The framework's own bar style bits (the CBRS_* word is separate).
constexpr DWORD BAR_STYLE_FLOAT = 0x1;
constexpr DWORD BAR_STYLE_AUTOHIDE = 0x2;
constexpr DWORD BAR_STYLE_RESIZE = 0x4;
constexpr DWORD BAR_STYLE_CLOSE = 0x8;
constexpr DWORD BAR_STYLE_ROLLUP = 0x10;
constexpr DWORD BAR_STYLE_TABBED_DOCK = 0x40;
constexpr DWORD BAR_STYLE_ALL = BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_RESIZE | BAR_STYLE_CLOSE;

// How a bar follows the mouse while dragged (bit tests: mode & 1, & 2, & 0x80).
constexpr int DOCK_MODE_IMMEDIATE = 1;
constexpr int DOCK_MODE_OUTLINE = 2;
constexpr int DOCK_MODE_SMART = 0x80;

// How a dock or float was asked for.
enum KitDockMethod {
  DOCK_BY_NONE = 0,
  DOCK_BY_MOUSE = 1,
  DOCK_BY_DOUBLE_CLICK = 2,
  DOCK_ON_LOAD = 3,
  DOCK_TO_RECT = 4,
  DOCK_BY_OUTLINE = 5,
};

class CKitBaseControlBar : public CWnd {
  DECLARE_DYNCREATE(CKitBaseControlBar)
 public:
  CKitBaseControlBar() = default;
  using CWnd::MoveWindow;
  using CWnd::SetWindowPos;

  virtual BOOL IsHorizontal() const { return (m_dwBarStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  virtual BOOL IsDocked() const;
  virtual BOOL IsTabbed() const;
  virtual BOOL IsFloating() const { return !IsDocked(); }
  virtual BOOL CanFloat() const { return (m_dwControlBarStyle & BAR_STYLE_FLOAT) != 0; }
  virtual BOOL CanBeClosed() const { return (m_dwControlBarStyle & BAR_STYLE_CLOSE) != 0; }
  virtual BOOL CanBeResized() const { return (m_dwControlBarStyle & BAR_STYLE_RESIZE) != 0; }
  virtual BOOL CanAutoHide() const { return (m_dwControlBarStyle & BAR_STYLE_AUTOHIDE) != 0; }
  virtual DWORD GetCurrentAlignment() const { return m_dwBarStyle & CBRS_ALIGN_ANY; }
  virtual DWORD GetEnabledAlignment() const { return m_dwAllowedAlignment; }
  virtual DWORD GetBarStyle() const { return m_dwBarStyle; }
  virtual DWORD GetControlBarStyle() const { return m_dwControlBarStyle; }
  virtual void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  virtual void SetControlBarStyle(DWORD dwStyle) { m_dwControlBarStyle = dwStyle; }
  virtual void SetBarAlignment(DWORD dwAlignment) {
    m_dwBarStyle = (m_dwBarStyle & ~CBRS_ALIGN_ANY) | (dwAlignment & CBRS_ALIGN_ANY);
  }
  virtual void SetEnabledAlignment(DWORD dwAlignment) { m_dwAllowedAlignment = dwAlignment; }
  virtual CFrameWnd* GetDockSiteFrameWnd() const { return m_pDockSite; }
  virtual CKitDockBar* GetParentDockBar() const { return m_pParentDockBar; }
  virtual BOOL GetRecentVisibleState() const { return m_bRecentVisible; }
  virtual BOOL IsRestoredFromRegistry() const { return m_bRestoredFromRegistry; }
  virtual void SetRestoredFromRegistry(BOOL bFromRegistry) { m_bRestoredFromRegistry = bFromRegistry; }
  // The WS_VISIBLE bit (not the on-screen state); the remembered visibility
  // while a loaded layout is applied; a tabbed bar asks its tab.
  virtual BOOL IsVisible() const;
  virtual BOOL CanShrinkToFit() const { return TRUE; }
  virtual BOOL AllowsInsertBefore() const { return CanFloat(); }
  virtual BOOL CanAcceptBar(const CKitBaseControlBar* /*pBar*/) const { return FALSE; }
  virtual BOOL CanBeAttached() const { return FALSE; }
  virtual BOOL CanFocus() const { return TRUE; }
  // The bar's own mode, else the dock manager's.
  virtual int GetDockMode() const;
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // The fixed layout for a docked orientation.
  virtual CSize CalcSize(BOOL bVertDock) { return CalcFixedLayout(FALSE, !bVertDock); }
  virtual CSize CalcLayoutForLength(int /*nLength*/, DWORD /*dwMode*/) { return CSize(0, 0); }
  virtual void AdjustLayout() {}
  virtual void RecalcLayout() {}
  virtual void CopyState(CKitBaseControlBar* pOrgBar);
  // Registry state below "KitBaseControlBars": the remembered visibility.
  // nIndex -1 stands for the control id; uiID (UINT)-1 for none.
  virtual BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1);
  virtual BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1);
  // rect in the coordinates of the window that lays the bar out. Returns
  // hdwp untouched when the bar is already there.
  virtual HDWP MoveWindow(CRect& rect, BOOL bRepaint = TRUE, HDWP hdwp = nullptr);
  virtual HDWP SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags, HDWP hdwp);
  virtual CWnd* GetParentMiniFrame(BOOL bNoAssert = FALSE) const;
  // Creates the window: the style joins the bar style, the dock site is the
  // parent frame. A second bar with the same id is reported, never refused.
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwControlBarStyle = 0,
                        CCreateContext* pContext = nullptr);
  using CWnd::CreateEx;
  // Shows or hides the bar where it is: in its mini frame, its dock bar or
  // its parent window.
  virtual void ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate);
  // Asks the frame (registered message DIRIRAREVI_POPUPMENU) and then its
  // dock manager to show the control-bar menu at the screen point.
  virtual BOOL OnShowControlBarMenu(CPoint point);
  // Bars without a mini frame of their own answer null.
  virtual CKitMiniFrameWnd* CreateDefaultMiniframe(CRect /*rectInitial*/) { return nullptr; }
  // The mini frame that holds the bar lays it out again, else the dock
  // site's dock manager lays out the frame.
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  // rect in screen coordinates. Bars that cannot float answer FALSE.
  virtual BOOL FloatControlBar(CRect /*rect*/, int /*nDockMethod*/ = DOCK_BY_NONE, BOOL /*bShow*/ = TRUE) {
    return FALSE;
  }

  // Created with a dialog parent: the looks paint it in dialog colours.
  BOOL IsDialogControl() const { return m_bIsDialogControl; }
  void SetDialogControl(BOOL bDialog) { m_bIsDialogControl = bDialog; }
  CKitDockBarRow* GetDockBarRow() const { return m_pDockBarRow; }
  CRect& GetRowPlanRect() { return m_rectRowPlan; }

  // The key a bar's registry state lives under. The id, when there is one,
  // is set apart from the index, so that bar 1 with id 0x23 and bar 12 with
  // id 0x3 keep keys of their own.
  static CString FormatStateKey(LPCTSTR lpszPath, LPCTSTR lpszPrefix, int nIndex, UINT uiID);

  DWORD m_dwAllowedAlignment = 0;
  DWORD m_dwBarStyle = 0;
  DWORD m_dwControlBarStyle = 0;
  BOOL m_bRecentVisible = FALSE;
  BOOL m_bRestoredFromRegistry = FALSE;
  CKitDockBar* m_pParentDockBar = nullptr;
  CKitDockBarRow* m_pDockBarRow = nullptr;
  CFrameWnd* m_pDockSite = nullptr;
  int m_nBarDockMode = 0;
  BOOL m_bVerifyUniqueId = TRUE;
  CRect m_rectRowPlan{0, 0, 0, 0};
  BOOL m_bIsDialogControl = FALSE;
  LPCTSTR m_lpszDialogTemplate = nullptr;
  CSize m_sizeDialog{0, 0};
};

// A bar that may be dragged and docked on the frame's dock bars.
class CKitControlBar : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitControlBar)
 public:
  CKitControlBar();
  ~CKitControlBar() override;

  BOOL CanShrinkToFit() const override { return FALSE; }
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;

  virtual BOOL IsInDragMode() const { return m_bDragMode; }
  virtual void SetDragMode(BOOL bOnOff) { m_bDragMode = bOnOff; }
  virtual void GetMinSize(CSize& size) const { size = m_sizeMin; }
  virtual int GetAvailableExpandSize() const;
  virtual int GetAvailableStretchSize() const;
  virtual BOOL AllowsSiblingBars() const { return !m_bExclusiveRow; }
  virtual void CopyControlBarState(CKitControlBar* pOrgBar);
  virtual BOOL CanShowOnBarMenu() const { return TRUE; }
  virtual void GetBarName(CString& strName) const;
  virtual void SetActiveInGroup(BOOL bActive) { m_bGroupActive = bActive; }
  virtual void SetExclusiveRow(BOOL bExclusive = TRUE) { m_bExclusiveRow = bExclusive; }
  virtual BOOL IsExclusiveRow() const { return m_bExclusiveRow; }
  virtual CSize CalcMaxButtonSize(BOOL /*bLocked*/) { return CSize(0, 0); }
  // Answers the real change of the bar's size (new minus old); keeps the
  // minimum size unless bNoMinimum.
  virtual CSize ResizeToRect(CRect& rect, BOOL bNoMinimum = FALSE);
  virtual int StretchBar(int nStretchSize, HDWP& hdwp);
  virtual CSize CalcSizeDelta(CRect rect);
  virtual void ApplyFixedSize(BOOL bRecalc);
  virtual BOOL IsAutoHideMode() const { return FALSE; }
  virtual void ToggleAutoHide() {}
  // Hides the parent mini frame when it allows it.
  virtual void OnPressCloseButton();
  // The "Window Position" menu at the screen point; FALSE when none shows.
  virtual BOOL OnShowPositionMenu(CPoint point);
  virtual BOOL OnBeforeShowPositionMenu(CMenu& /*menu*/) { return TRUE; }
  // FALSE: the chosen command is not carried out.
  virtual BOOL OnPositionMenuCommand(UINT /*nID*/) { return TRUE; }
  virtual void OnBeforeStretch(int& /*nStretchSize*/) {}
  virtual void OnAfterStretch(int /*nStretchSize*/) {}

  void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
  void SetBorders(LPCRECT lpRect) { SetBorders(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  CRect GetBorders() const { return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder); }
  void CalcInsideRect(CRect& rect, BOOL bHorz) const;
  BOOL AllocElements(int nElements, int cbElement);
  void UpdateLayoutRect();
  void UpdateLayoutRectWithOffset(int dx, int dy);
  void OffsetLayoutRect(int dx, int dy);
  void GetLayoutRectScreen(CRect& rect) const;
  void SetLayoutRect(CRect rect, BOOL bMap);
  CRect GetLayoutRect() const { return m_rectLayout; }
  BOOL MoveByAlignment(DWORD dwAlignment, int nOffset);
  BOOL IsLeftOfLayout(CPoint pt, BOOL bScreen) const;
  BOOL IsAloneInEdgeRow() const;
  void StoreRecentDockedRect();
  CKitRecentDockInfo& GetRecentDockInfo() { return m_recentDockInfo; }
  // Makes the dock bar the bar's parent and takes its side.
  virtual void AttachToDockBar(CKitDockBar* pDockBar, int nDockMethod);
  // Whether the bar's docking state should change now: for a docked bar,
  // whether its layout has left its dock bar; for a floating one, whether
  // the cursor has come close enough to a dock bar (given back).
  virtual BOOL CheckDockingPosition(int nSensitivity, CKitDockBar*& pDockBar);

  // Window class "KitControlBar" unless one is given; the creation
  // rectangle seeds the recent floating and docked places.
  virtual BOOL Create(LPCTSTR lpszClassName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                      DWORD dwControlBarStyle = BAR_STYLE_FLOAT, CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, DWORD dwControlBarStyle = BAR_STYLE_FLOAT,
                CCreateContext* pContext = nullptr) override;
  // In a row the layout rectangle follows the window; in a mini frame the
  // frame lays the bar out again.
  void RecalcLayout() override;

  // Dragging, floating and docking.
  virtual void EnterDragMode(BOOL bChangeHotPoint);
  // The bar that docked at the cursor after an outline drag; a plain bar
  // answers itself, which neither docks nor floats it.
  virtual CKitControlBar* DockAtCursor(BOOL& bDocked) {
    bDocked = FALSE;
    return this;
  }
  virtual void StoreRecentDockInfo();
  CKitMiniFrameWnd* CreateDefaultMiniframe(CRect rectInitial) override;
  BOOL FloatControlBar(CRect rect, int nDockMethod = DOCK_BY_NONE, BOOL bShow = TRUE) override;
  virtual BOOL OnBeforeFloat(CRect& /*rect*/, int /*nDockMethod*/) { return TRUE; }
  virtual void OnAfterFloat();
  virtual BOOL CanBeDocked(CKitDockBar* pDockBar) const;
  virtual BOOL OnBeforeDock(CKitDockBar*& pDockBar, LPCRECT lpRect, int nDockMethod);
  virtual void OnAfterDock(CKitDockBar* /*pDockBar*/, LPCRECT /*lpRect*/, int /*nDockMethod*/) {}
  // OnBeforeDock, DockControlBar, OnAfterDock.
  virtual BOOL Dock(CKitDockBar* pDockBar, LPCRECT lpRect, int nDockMethod);
  virtual BOOL DockByMouse(CKitDockBar* pDockBar);
  // DOCK_BY_DOUBLE_CLICK goes to the recent dock bar. FALSE, changing
  // nothing, when the bar may not dock there.
  virtual BOOL DockControlBar(CKitDockBar* pDockBar, LPCRECT lpRect, int nDockMethod);

  // First and last bar of a group of buttons on an auto-hide row.
  BOOL m_bGroupStart = TRUE;
  BOOL m_bGroupEnd = TRUE;
  BOOL m_bGroupActive = TRUE;
  int m_nElementCount = 0;
  BYTE* m_pElements = nullptr;
  int m_cxLeftBorder = 6;
  int m_cxRightBorder = 6;
  int m_cyTopBorder = 2;
  int m_cyBottomBorder = 2;
  int m_cxDefaultGap = 2;
  int m_nMRUWidth = 32767;
  CRect m_rectLayout{0, 0, 0, 0};
  CRect m_rectDragStart{0, 0, 0, 0};
  bool m_bCaptured = false;
  UINT m_nID = 0;
  CPoint m_ptClientHotSpot{0, 0};
  bool m_bDblClickPending = false;
  BOOL m_bDragMode = FALSE;
  CRuntimeClass* m_pMiniFrameRTC = nullptr;
  HWND m_hwndMiniFrameToDestroy = nullptr;
  BOOL m_bExclusiveRow = FALSE;
  int m_bPinState = 0;
  CSize m_sizeMin{1, 1};
  CKitRecentDockInfo m_recentDockInfo{this};
  CRect m_rectSavedDocked{0, 0, 0, 0};
  BOOL m_bRecentFloatingState = FALSE;
  BOOL m_bPassedToMiniFrame = FALSE;
  // The cursor at the last step of an immediate drag.
  CPoint m_ptDragLast{0, 0};
  CKitDragFrameImpl m_dragFrame;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  DECLARE_MESSAGE_MAP()

  void EndDrag(BOOL bDestroyLeftFrame);
  BOOL CheckFloatingDockPosition(int nSensitivity, CKitDockBar*& pDockBar);
};

// A resizable bar with a caption and caption buttons.
class CKitDockingControlBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitDockingControlBar)
 public:
  CKitDockingControlBar() = default;
  ~CKitDockingControlBar() override;

  // Hit codes of the caption buttons, created in the order close, pin, menu.
  static constexpr UINT HIT_CLOSE = 19;
  static constexpr UINT HIT_PIN = 9;
  static constexpr UINT HIT_MENU = 8;

  // WS_CAPTION in dwStyle, or bHasGripper, gives the bar a caption of its
  // own (never a system one).
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper,
                        UINT nID, DWORD dwStyle, DWORD dwTabbedStyle = 0, DWORD dwKitStyle = BAR_STYLE_ALL);
  using CWnd::CreateEx;

  BOOL CanShrinkToFit() const override { return TRUE; }
  BOOL CanBeAttached() const override { return TRUE; }
  BOOL IsAutoHideMode() const override { return m_bAutoHideMode; }
  virtual void EnableGripper(BOOL bEnable);
  virtual UINT HitTest(CPoint point, BOOL bDetectCaption = FALSE);
  virtual void SetCaptionButtons();
  virtual void OnCaptionButtonPressed(UINT /*nHit*/) {}
  virtual BOOL CanAutoHideAll() const { return m_bAutoHideAllAllowed && CanAutoHide(); }
  // Asks the frame (registered message KITM_ON_PRESS_CLOSE_BUTTON) and
  // hides the bar unless it answered.
  void OnPressCloseButton() override;
  // Height of the tab strip a tabbed docking bar shows at its bottom.
  virtual int GetTabAreaHeight() const { return 0; }
  // The tooltip of tool n (1 close, 2 pin, 3 menu); FALSE for no text.
  BOOL GetButtonTooltip(UINT nTool, CString& strText) const;
  CKitCaptionButton* FindButtonByHit(UINT nHit) const;
  void StopCaptionButtonsTracking();

  // Class-wide: whether docking bars show the caption menu button. Every
  // new (non-temporary) look clears it.
  static BOOL IsMenuButtonShown() { return m_bShowMenuButton; }
  static void SetMenuButtonShown(BOOL bShow) { m_bShowMenuButton = bShow; }
  // Class-wide: the pin of a bar that cannot auto-hide and the close button
  // of one that cannot close are hidden.
  static void SetHideUnusableButtons(BOOL bHide) { m_bHideUnusableButtons = bHide; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  BOOL IsActive() const { return m_bActive; }

  int m_nCaptionHeight = 0;
  BOOL m_bHasCaption = FALSE;
  BOOL m_bActive = FALSE;
  int m_nSizeShare = 100;
  BOOL m_bAutoHideAllAllowed = TRUE;
  BOOL m_bAutoHideMode = FALSE;
  CObArray m_arrCaptionButtons;
  UINT m_nHotButton = 0;
  UINT m_nPressedButton = 0;
  BOOL m_bButtonsCaptured = FALSE;
  static BOOL m_bShowMenuButton;
  static BOOL m_bHideUnusableButtons;
  static int m_nCaptionButtonMargin;
  static int m_nCaptionTextMargin;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTrackCaptionButtons(CPoint ptScreen);
  void LayOutCaption(RECT& rectClient);
  void PaintCaption();
};

// The splitter between docked bars.
class CKitSlider : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitSlider)
 public:
  BOOL IsHorizontal() const override { return (m_dwSliderStyle & SS_HORZ) != 0; }
  BOOL IsDefault() const { return m_bDefaultSlider; }
  BOOL IsAutoHideMode() const { return m_bAutoHideMode; }

  static constexpr DWORD SS_HORZ = 0x1;
  static constexpr DWORD SS_VERT = 0x2;
  DWORD m_dwSliderStyle = 0;
  BOOL m_bDefaultSlider = FALSE;
  BOOL m_bAutoHideMode = FALSE;
};

// The bar along one edge of a frame that holds bars in rows. Its thickness
// is always the sum of its visible rows' heights.
class CKitDockBar : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitDockBar)
 public:
  CKitDockBar() = default;
  ~CKitDockBar() override;

  UINT GetDockBarID() const { return m_nDockBarID; }
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override { return pBar != nullptr; }
  BOOL CanShrinkToFit() const override { return FALSE; }
  BOOL AllowsInsertBefore() const override { return FALSE; }
  void AdjustLayout() override;
  // Refits the rows to their bars and answers the window size.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  const CObList& GetControlBarList() const { return m_lstControlBars; }
  const CObList& GetRows() const { return m_lstDockBarRows; }

  virtual BOOL IsAnyBarDragged() const;
  virtual CKitDockBarRow* CreateRow(CKitDockBar* pParentBar, int nOffset, int nRowHeight);
  // FALSE, leaving the bar where it was, when the bar cannot be given a row.
  virtual BOOL DockControlBar(CKitControlBar* pBar, int nDockMethod, LPCRECT lpRect = nullptr);
  virtual BOOL DockControlBarBefore(CKitControlBar* pBar, CKitControlBar* pBarBefore);
  virtual void RemoveControlBar(CKitBaseControlBar* pBar);
  // One drag step of a docked bar; TRUE when the bar was floated.
  virtual BOOL MoveControlBar(CKitControlBar* pBar, UINT nFlags, int dx, int dy);
  virtual void MoveRowsAfterInsert(POSITION posRow);
  virtual void MoveRowsAfterRemove(POSITION posRow, BOOL bForce);
  virtual int ResizeAndMoveRows(CKitDockBarRow* pRow, int nDelta);
  virtual void MoveRowsForVisibility(POSITION posRow, BOOL bShow);
  virtual void RefitRows(CRect rectNewClientArea);
  virtual void UpdateRowsLayout();
  // Every row places its bars again.
  virtual void ArrangeBarsInRows();
  virtual BOOL ShowControlBar(CKitBaseControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
  virtual CKitBaseControlBar* ControlBarFromPoint(CPoint pt);
  virtual void AdjustFrameLayout();
  virtual UINT GetSideId() const { return m_nDockBarID; }
  virtual BOOL SetWindowPosRect(const CWnd* pWndInsertAfter, CRect rect, UINT nFlags);
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, DWORD dwControlBarStyle = 0);
  virtual BOOL CreateEx(DWORD dwStyleEx, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        DWORD dwControlBarStyle = 0);

  CKitDockBarRow* AddRow(POSITION posRowBefore, int nRowHeight);
  void RemoveRow(CKitDockBarRow* pRow);
  int ResizeRow(CKitDockBarRow* pRow, int nNewHeight, BOOL bAdjustLayout = TRUE);
  void ShowRow(CKitDockBarRow* pRow, BOOL bShow, BOOL bAdjustLayout);
  void SwapRows(CKitDockBarRow* pFirstRow, CKitDockBarRow* pSecondRow);
  CKitDockBarRow* RowFromPoint(CPoint pt, BOOL& bOuterRow) const;
  CKitDockBarRow* RowFromRect(CRect rectClient) const;
  CKitDockBarRow* FindNextVisibleRow(POSITION& pos, BOOL bForward = TRUE) const;
  CKitDockBarRow* FindRowByBar(const CKitBaseControlBar* pBar) const;
  void ResizeDockBarBy(int nDelta, BOOL bAdjustLayout = TRUE);
  BOOL IsFirstOrLastRow(const CKitDockBarRow* pRow) const;
  // The position of a row among the dock bar's rows; 0 when absent.
  int GetRowIndex(const CKitDockBarRow* pRow) const;
  CKitControlBar* FindControlBarByID(UINT nID) const;
  BOOL ReplaceControlBar(CKitBaseControlBar* pOldBar, CKitBaseControlBar* pNewBar);

  UINT m_nDockBarID = 0;
  CObList m_lstControlBars{10};
  CObList m_lstDockBarRows{10};

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override;
};

class CKitAutoHideDockBar : public CKitDockBar {
  DECLARE_DYNCREATE(CKitAutoHideDockBar)
 public:
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
};

// The strip of auto-hide buttons of one group of auto-hidden bars.
class CKitAutoHideToolBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitAutoHideToolBar)
 public:
  BOOL m_bGroupActive = FALSE;
};

// One small button on a bar's caption (close, pin, maximize, menu).
class CKitCaptionButton : public CObject {
  DECLARE_DYNCREATE(CKitCaptionButton)
 public:
  CKitCaptionButton() = default;
  CKitCaptionButton(UINT nHit, BOOL bLeftAlign) : m_nHit(nHit), m_bLeftAlign(bLeftAlign) {}

  // Hidden buttons have no size.
  CRect GetRect() const { return CRect(m_ptOrg, m_bHidden ? CSize(0, 0) : GetSize()); }
  void Move(CPoint ptTo, BOOL bHide = FALSE) {
    m_ptOrg = ptTo;
    m_bHidden = bHide;
  }
  static CSize GetSize() { return CSize(m_nButtonWidth, m_nButtonHeight); }
  BOOL IsPushed() const { return m_bPushed; }
  BOOL IsFocused() const { return m_bFocused; }
  BOOL IsDroppedDown() const { return m_bDroppedDown; }
  UINT GetHit() const { return m_nHit; }
  // The button's own glyph for the bar's orientation and state; -1 none.
  virtual int GetIconID(BOOL bHorz, BOOL bMaximized = FALSE) const;
  // Through the look; a button that is not enabled draws disabled whatever
  // the caller says.
  virtual void OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz = TRUE, BOOL bMaximized = TRUE, BOOL bDisabled = FALSE);

  CPoint m_ptOrg{0, 0};
  UINT m_nHit = 0;
  BOOL m_bLeftAlign = FALSE;
  BOOL m_bPushed = FALSE;
  BOOL m_bFocused = FALSE;
  BOOL m_bDroppedDown = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bEnabled = TRUE;
  // -1: the glyph colour follows the caption.
  COLORREF m_clrForeground = (COLORREF)-1;
  static int m_nButtonWidth;
  static int m_nButtonHeight;
};

// The caption button that opens the bar's position menu.
class CKitCaptionMenuButton : public CKitCaptionButton {
  DECLARE_DYNCREATE(CKitCaptionMenuButton)
 public:
  using CKitCaptionButton::CKitCaptionButton;
  int GetIconID(BOOL, BOOL = FALSE) const override { return CMenuImages::GlyphArrowDown; }
  // Passes every flag on unchanged.
  void OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz = TRUE, BOOL bMaximized = TRUE, BOOL bDisabled = FALSE) override;
  // Drops the menu down below the button in the window whose caption holds
  // it, drawn pushed while the menu is open; the choice goes to
  // m_nLastCommand (0 when dismissed).
  void ShowMenu(HMENU hMenu, CWnd* pWnd);

  UINT m_nLastCommand = 0;
  // The system's popup menu tracks the menu; otherwise the application's
  // context menu manager does, when there is one.
  BOOL m_bSystemTracking = TRUE;
};

// The button that stands for one auto-hidden docking bar.
class CKitAutoHideButton : public CObject {
  DECLARE_DYNCREATE(CKitAutoHideButton)
 public:
  CRect GetRect() const { return m_rect; }
  void GetRect(CRect& rect) const { rect = m_rect; }
  CSize GetSize() const { return m_rect.Size(); }
  BOOL IsHorizontal() const { return (m_dwAlignment & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  BOOL IsVisible() const { return m_bVisible; }
  BOOL IsActive() const { return m_bActive; }
  DWORD GetAlignment() const { return m_dwAlignment; }
  CKitDockingControlBar* GetAutoHideWindow() const { return m_pAutoHideWindow; }
  CKitAutoHideToolBar* GetParentToolBar() const { return m_pParentBar; }
  BOOL IsActiveInGroup() const { return m_pParentBar != nullptr && m_pParentBar->m_bGroupActive; }

  CKitAutoHideToolBar* m_pParentBar = nullptr;
  CKitDockingControlBar* m_pAutoHideWindow = nullptr;
  DWORD m_dwAlignment = 0;
  CRect m_rect{0, 0, 0, 0};
  BOOL m_bVisible = FALSE;
  BOOL m_bActive = FALSE;
  // Class-wide: buttons draw and size themselves for the current look.
  // Every new (non-temporary) look sets it.
  static BOOL m_bDisplayEnabled;
};

