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
class CKitDockManager;
class CKitBarContainer;
class CKitBarContainerManager;
class CKitSlider;
class CKitBaseTabWnd;
class CKitBaseTabbedBar;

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
enum DockMethod {
  DOCK_BY_NONE = 0,
  DOCK_BY_MOUSE = 1,
  DOCK_BY_DOUBLE_CLICK = 2,
  DOCK_ON_LOAD = 3,
  DOCK_TO_RECT = 4,
  DOCK_BY_OUTLINE = 5,
};

// The tooltip window of a caption strip: one tool per caption button, ids 1
// to n over the buttons' rectangles (the owner's client coordinates), the
// text asked back from the owner (TTN_NEEDTEXT with the tool id).
class CKitCaptionTips {
 public:
  BOOL Create(CWnd* pOwner);
  void Destroy();
  BOOL Exists() const { return m_wnd.GetSafeHwnd() != nullptr; }
  BOOL IsVisible() const { return Exists() && m_wnd.IsWindowVisible(); }
  // One tool per rectangle when the count changed; then the rectangles.
  void Sync(const CArray<CRect, CRect>& rects);
  int GetToolCount() const { return Exists() ? m_wnd.GetToolCount() : 0; }
  // The rectangle of tool n (1-based); empty without one.
  CRect GetToolRect(UINT nTool) const;
  void Relay(MSG* pMsg);
  // Answers a WM_NOTIFY from the tips with the text the owner gives (FALSE
  // when it is not theirs or there is no text); the text lives here.
  BOOL OnNeedText(LPARAM lParam, BOOL (*pfnText)(const void* pOwner, UINT nTool, CString& strText),
                  const void* pOwner);

  CToolTipCtrl m_wnd;
  CWnd* m_pOwner = nullptr;
  CString m_strText;
};

class CKitBaseControlBar : public CWnd {
  DECLARE_DYNCREATE(CKitBaseControlBar)
 public:
  CKitBaseControlBar() = default;
  // A bar deleted with its window destroys the window first: it leaves its
  // dock bar and the dock manager while it is still a bar.
  ~CKitBaseControlBar() override;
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
  virtual CFrameWnd* GetDockSiteFrameWnd() const;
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
  // The icon the window carries (WM_GETICON), big or small.
  virtual HICON GetBarIcon(BOOL bBig);
  // The mini frame that held the bar has let it go.
  virtual void OnRemoveFromMiniFrame(CKitMiniFrameWnd* /*pMiniFrame*/) {}
  // The bar has a new parent window.
  virtual void OnAfterChangeParent(CWnd* /*pOldParent*/) {}
  // The tab window the bar is a tab of (through the wrapper a tab window
  // puts around a bar, or the tabbed bar it sits in), and in hWndTab the
  // window that stands in the tab; null when the bar is no tab.
  CKitBaseTabWnd* GetParentTabWnd(HWND& hWndTab) const;
  // The tabbed bar whose tab the bar is; null when it is none.
  CKitBaseTabbedBar* GetParentTabbedBar() const;
  // The mini frame that holds the bar lays it out again, else the dock
  // site's dock manager lays out the frame.
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  // rect in screen coordinates. Bars that cannot float answer FALSE.
  virtual BOOL FloatControlBar(CRect /*rect*/, int /*nDockMethod*/ = DOCK_BY_NONE, BOOL /*bShow*/ = TRUE) {
    return FALSE;
  }

  // The bar's record in a saved layout: its side and whether it shows.
  void Serialize(CArchive& ar) override;

  // Calls forwarded to the frame that docks the bar. A bar without a dock
  // site (one in a dialog or an application bar) does nothing: the queries
  // answer FALSE or null, InsertControlBar and AdjustDockingLayoutRect TRUE.
  BOOL AddControlBar(CKitBaseControlBar* pBar);
  BOOL InsertControlBar(CKitBaseControlBar* pBar, CKitBaseControlBar* pTarget, BOOL bAfter = TRUE);
  void RemoveControlBarFromDockManager(CKitBaseControlBar* pBar, BOOL bDestroy = TRUE, BOOL bAdjustLayout = FALSE,
                                       BOOL bAutoHide = FALSE);
  // Docks this bar on the frame: the dock site, or the frame above the bar
  // when bUseDockSite is FALSE.
  BOOL DockToParentFrame(BOOL bUseDockSite = TRUE);
  CKitBaseControlBar* ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar = FALSE,
                                          CRuntimeClass* pRTCBarType = nullptr);
  // Caps a rectangle docking at the side at the share of the client area
  // docked bars may take; TRUE when it was cut.
  BOOL AdjustDockingLayoutRect(CRect& rect, DWORD dwAlignment);
  // The dock manager of the bar's dock site; null without one (and then the
  // bar no longer expects one when it sits in a dialog or application bar).
  CKitDockManager* GetDockSiteManager() const;
  static BOOL IsDockSiteOptional() { return s_bDockSiteOptional; }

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

 protected:
  // A bar whose window goes leaves its dock bar's row and every list of the
  // dock manager (after the classes' own destruction handlers ran).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  static BOOL s_bDockSiteOptional;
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
  virtual void OnBeforeChangeParent(CWnd* /*pNewParent*/, BOOL /*bDelay*/) {}
  // The layout rectangle follows the window; a bar that left its dock bar
  // for another parent forgets the dock bar and the row.
  void OnAfterChangeParent(CWnd* pOldParent) override;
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
  // A bar that docked while the mouse still drags it follows on from where
  // it was taken.
  void ResumeDrag() { EnterDragMode(FALSE); }
  // A double click ends a drag its first click began; the bar's place is
  // remembered first.
  void CancelDragOnDoubleClick();
  // The drop of an outline drag: the bar docks on the dock bar under the
  // cursor (the bar when it docked). Over its own dock bar it answers
  // itself, which neither docks nor floats it; null where it may float.
  virtual CKitControlBar* DockAtCursor(BOOL& bDocked);
  virtual void StoreRecentDockInfo();
  CKitMiniFrameWnd* CreateDefaultMiniframe(CRect rectInitial) override;
  BOOL FloatControlBar(CRect rect, int nDockMethod = DOCK_BY_NONE, BOOL bShow = TRUE) override;
  virtual BOOL OnBeforeFloat(CRect& /*rect*/, int /*nDockMethod*/) { return TRUE; }
  virtual void OnAfterFloat();
  virtual BOOL CanBeDocked(CKitDockBar* pDockBar) const;
  virtual BOOL OnBeforeDock(CKitBaseControlBar*& pDockBar, LPCRECT lpRect, int nDockMethod);
  virtual void OnAfterDock(CKitBaseControlBar* /*pBar*/, LPCRECT /*lpRect*/, int /*nDockMethod*/) {}
  // OnBeforeDock, DockControlBar, OnAfterDock.
  virtual BOOL Dock(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod);
  virtual BOOL DockByMouse(CKitBaseControlBar* pDockBar);
  // DOCK_BY_DOUBLE_CLICK goes to the recent dock bar. FALSE, changing
  // nothing, when the bar may not dock there.
  virtual BOOL DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod);
  // Leaves the dock bar that holds the bar; the frame lays itself out again
  // unless bDelay.
  virtual void UndockControlBar(BOOL bDelay = FALSE);
  // Puts a bar that a loaded layout names back where it was: floating
  // where it floats, else docked in its recent row of its recent side.
  virtual void RestoreDockState(CKitDockManager* pDockManager);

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

 protected:
  void EndDrag(BOOL bDestroyLeftFrame);
  BOOL CheckFloatingDockPosition(int nSensitivity, CKitDockBar*& pDockBar);
};

// A resizable bar with a caption and caption buttons.
class CKitDockingControlBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitDockingControlBar)
 public:
  // Takes the dock manager's class-wide raise-on-slide choice.
  CKitDockingControlBar();
  ~CKitDockingControlBar() override;

  // Hit codes of the caption buttons, created in the order close, pin, menu.
  static constexpr UINT HIT_CLOSE = 19;
  static constexpr UINT HIT_PIN = 9;
  static constexpr UINT HIT_MENU = 8;

  // WS_CAPTION in dwStyle, or bHasGripper, gives the bar a caption of its
  // own (never a system one). The creation rectangle is the place the pane
  // first floats at.
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper,
                        UINT nID, DWORD dwStyle, DWORD dwTabbedStyle = 0, DWORD dwZIDStyle = BAR_STYLE_ALL,
                        CCreateContext* pContext = nullptr);
  using CWnd::CreateEx;

  BOOL CanShrinkToFit() const override { return TRUE; }
  BOOL CanBeAttached() const override { return TRUE; }
  BOOL IsAutoHideMode() const override { return m_bAutoHideMode; }
  // Alone in a mini frame it floats; beside other panes it counts as docked.
  BOOL IsDocked() const override;
  // A docking pane's size is its window's.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
  // Docked panes show or hide through their side's default slider.
  void ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate) override;
  BOOL IsInMultiMiniFrame() const;
  // Both empty: a plain pane has no tab strip.
  virtual void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
    rectTabAreaTop.SetRectEmpty();
    rectTabAreaBottom.SetRectEmpty();
  }
  virtual BOOL IsTabAreaAtBottom() const { return TRUE; }
  // Whether the bar of a mini frame dragged over this pane may dock onto it.
  virtual BOOL CanAcceptMiniFrame(CKitMiniFrameWnd* pMiniFrame) const;
  BOOL IsPrepareToFloat() const { return m_bPrepareToFloat; }
  // The pane came into a side's layout from a floating frame.
  virtual void OnAfterDockFromMiniFrame() { OnAfterDock(this, nullptr, DOCK_BY_NONE); }
  // The outline of an outline drag: a one-pixel frame on the screen, the
  // old one erased.
  virtual void DrawDragOutline(LPCRECT lpRectNew, LPCRECT lpRectOld);

  // The resizable layout. A docked pane belongs to the layout of its side's
  // default slider.
  static CKitSlider* CreateDefaultSlider(DWORD dwAlignment, CWnd* pParentWnd, CRuntimeClass* pSliderRTC = nullptr);
  CKitSlider* GetDefaultSlider() const;
  // A new slider takes the pane out of the old slider's layout first.
  void SetDefaultSlider(HWND hSlider);
  // Docks the pane at a side of the frame with a new default slider.
  virtual BOOL DockToFrameWindow(DWORD dwAlignment, LPCRECT lpRect = nullptr, DWORD dwDockFlags = 0,
                                 CKitBaseControlBar* pTargetBar = nullptr, int nMRUWidth = -1, BOOL bOuterEdge = FALSE);
  // Docks the pane beside another docked pane, at its side or into a rectangle.
  virtual BOOL DockToWindow(CKitDockingControlBar* pTargetWindow, DWORD dwAlignment, LPCRECT lpRect = nullptr);
  // Docks the visible part of a floating layout beside this pane.
  virtual BOOL DockContainer(CKitBarContainerManager& manager, DWORD dwAlignment, int nDockMethod);
  // Docks a dock bar's bar (no pane goes there) or a pane beside a target
  // pane; the double click and a loaded layout return it to its recent place.
  BOOL DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) override;
  void UndockControlBar(BOOL bDelay = FALSE) override;
  void StoreRecentDockInfo() override;
  // The new pane takes this pane's place in its mini frame or in its side's
  // layout; from a layout this pane leaves the dock manager and, with
  // bRegisterWithFrame, the new one joins it.
  virtual BOOL ReplaceControlBar(CKitDockingControlBar* pBarToReplaceWith, int nDockMethod,
                                 BOOL bRegisterWithFrame = FALSE);
  // Tabbed docking: the pane becomes a tab of the target's tabbed bar, and
  // when the target has none a new tabbed bar of the target's tabbed-bar
  // class takes the target's place with the target as its first tab. The
  // pane when it was added; the tabbed bar when the pane was itself a tabbed
  // bar that handed its tabs over; null when refused.
  virtual CKitDockingControlBar* AttachToTabWnd(CKitDockingControlBar* pTarget, int nDockMethod, BOOL bSetActive = TRUE,
                                                CKitDockingControlBar** ppTabbedBar = nullptr);
  CKitDockingControlBar* AttachToTabbedBar(CKitDockingControlBar* pTarget, int nDockMethod, BOOL bSetActive = TRUE,
                                           CKitDockingControlBar** ppTabbedBar = nullptr) {
    return AttachToTabWnd(pTarget, nDockMethod, bSetActive, ppTabbedBar);
  }
  // A tabbed bar of this pane's tabbed-bar class over the pane's rectangle;
  // null when its window cannot be made.
  virtual CKitDockingControlBar* CreateTabbedControlBar();
  CRuntimeClass* GetTabbedBarRTC() const { return m_pTabbedBarClass; }
  void SetTabbedBarRTC(CRuntimeClass* pClass) { m_pTabbedBarClass = pClass; }
  // The bar's state, its saved rectangle, size share and auto-hide-all flag.
  virtual void CopyDockingBarState(CKitDockingControlBar* pOrgBar);
  // 0 nothing, 2 dock beside the pane, 3 dock as a tab.
  virtual int GetDockingStatus(CPoint pt, int nSensitivity);
  virtual void FitIntoSliderArea(CKitSlider* pSlider);
  void OnAfterDock(CKitBaseControlBar* pBar, LPCRECT lpRect, int nDockMethod) override;
  // The docking status at the cursor and the pane or side it would dock to
  // (null for a frame side).
  using CKitControlBar::CheckDockingPosition;
  virtual int CheckDockingPosition(int nSensitivity, CKitBaseControlBar*& pTargetBar);
  // The drop of an outline drag: docks beside the pane or at the side under
  // the cursor; the pane itself when it docked, else null.
  CKitControlBar* DockAtCursor(BOOL& bDocked) override;
  void EnterDragMode(BOOL bChangeHotPoint) override;
  BOOL OnBeforeFloat(CRect& rect, int nDockMethod) override;
  // A pane about to move into a mini frame leaves its side's layout.
  void OnBeforeChangeParent(CWnd* pNewParent, BOOL bDelay) override;
  // A pane now in a mini frame is found among the floating bars by its id.
  void OnAfterChangeParent(CWnd* pOldParent) override;
  // Auto-hide mode: the pane leaves its layout for a button on its side's
  // auto-hide strip and slides out over the frame when shown.
  virtual CKitAutoHideToolBar* SetAutoHideMode(BOOL bMode, DWORD dwAlignment,
                                               CKitAutoHideToolBar* pCurrAutoHideToolBar = nullptr,
                                               BOOL bUseTimer = TRUE);
  virtual BOOL RestoreFromAutoHide(CKitDockingControlBar* pFirstBarInGroup = nullptr);
  void ToggleAutoHide() override;
  // Starts a slide out or in; without the timer the pane is hidden at once.
  virtual void Slide(BOOL bSlideOut, BOOL bUseTimer = TRUE);
  void SetAutoHideParents(CKitAutoHideToolBar* pToolBar, CKitAutoHideButton* pButton) {
    m_pAutoHideToolBar = pToolBar;
    m_pAutoHideButton = pButton;
  }
  CKitAutoHideToolBar* GetAutoHideToolBar() const { return m_pAutoHideToolBar; }
  CKitAutoHideButton* GetAutoHideButton() const { return m_pAutoHideButton; }
  BOOL IsNotHiding() const { return !(m_bSliding && m_bSlidingIn); }
  BOOL IsSliding() const { return m_bSliding; }
  virtual BOOL CheckAutoHideCondition();
  virtual BOOL CheckStopSlideCondition(BOOL bSlideOut);
  virtual BOOL OnSlide(BOOL bSlideOut);
  void OffsetRectForSlide(CRect& rect, BOOL bSlideOut, BOOL bRTL) const;
  CPoint CalcSlideCorrection(const CRect& rect, BOOL bRTL) const;
  BOOL IsVisible() const override;
  BOOL CanAutoHide() const override;
  static constexpr UINT_PTR TIMER_SLIDE_IN = 1;
  static constexpr UINT_PTR TIMER_SLIDE_OUT = 2;
  static constexpr UINT_PTR TIMER_AUTOHIDE_CHECK = 3;
  static int m_nSlideSteps;
  static int m_nSlideDelay;
  static int m_nAutoHideCheckDelay;

  int GetLastPercent() const { return m_nSizeShare; }
  void SetLastPercent(int nPercent) { m_nSizeShare = nPercent; }
  // Set while a slider of the pane's layout is dragged.
  void SetResizing(BOOL bResizing) { m_bResizing = bResizing; }
  BOOL IsResizing() const { return m_bResizing; }
  virtual void EnableGripper(BOOL bEnable);
  virtual UINT HitTest(CPoint point, BOOL bDetectCaption = FALSE);
  virtual void SetCaptionButtons();
  virtual void OnCaptionButtonPressed(UINT /*nHit*/) {}
  virtual BOOL CanAutoHideAll() const { return m_bAutoHideAllAllowed && CanAutoHide(); }
  // Asks the frame (registered message KITM_ON_PRESS_CLOSE_BUTTON) and
  // hides the bar unless it answered.
  void OnPressCloseButton() override;
  // The pin: toggles auto-hide; with Ctrl the whole side's group.
  virtual void OnPressPinButton();
  // Height of the tab strip a tabbed docking bar shows at its bottom.
  virtual int GetTabAreaHeight() const { return 0; }
  // The tooltip of tool n (1 close, 2 pin, 3 menu); FALSE for no text.
  BOOL GetButtonTooltip(UINT nTool, CString& strText) const;
  CKitCaptionButton* FindButtonByHit(UINT nHit) const;
  // The shown button under the screen point; null when there is none.
  CKitCaptionButton* FindButtonByPoint(CPoint ptScreen) const;
  void EnableCaptionButton(UINT nHit, BOOL bEnable);
  // FALSE when the pane has no such button.
  BOOL IsCaptionButtonEnabled(UINT nHit) const;
  // Paints that one button again (the next non-client paint is clipped to it).
  void RedrawCaptionButton(CKitCaptionButton* pBtn);
  // The caption strip (window coordinates): the look fills it and gives
  // the text colour, the title goes between the buttons on either end.
  virtual void DrawCaption(CDC* pDC, CRect rectCaption);
  // Where the title goes in the caption: past the last shown left-aligned
  // button and short of the last shown right-aligned one.
  CRect CalcCaptionTextRect(const CRect& rectCaption) const;
  void StopCaptionButtonsTracking();
  // The caption tips follow the buttons.
  void UpdateTooltipRects();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Class-wide: whether docking bars show the caption menu button. Every
  // new (non-temporary) look clears it.
  static BOOL IsMenuButtonShown() { return m_bShowMenuButton; }
  static void SetMenuButtonShown(BOOL bShow) { m_bShowMenuButton = bShow; }
  // Class-wide: the pin of a bar that cannot auto-hide and the close button
  // of one that cannot close are hidden.
  static void SetHideUnusableButtons(BOOL bHide) { m_bHideUnusableButtons = bHide; }
  // A floating pane's caption is its mini frame's.
  int GetCaptionHeight() const { return IsFloating() ? 0 : m_nCaptionHeight; }
  BOOL IsActive() const { return m_bActive; }

  bool m_bPrepareToFloat = false;
  bool m_bReadyToFloat = false;
  // The class of tabbed bar made when a pane is docked onto this one.
  CRuntimeClass* m_pTabbedBarClass = nullptr;
  HWND m_hDefaultSlider = nullptr;
  CRect m_rectSaved{0, 0, 0, 0};
  BOOL m_bResizing = FALSE;
  UINT_PTR m_nAutoHideCheckTimer = 0;
  UINT_PTR m_nSlideTimer = 0;
  int m_nSlideStep = 1;
  BOOL m_bSliding = FALSE;
  BOOL m_bSlidingIn = FALSE;
  CKitAutoHideButton* m_pAutoHideButton = nullptr;
  CKitAutoHideToolBar* m_pAutoHideToolBar = nullptr;
  int m_nCaptionHeight = 0;
  BOOL m_bHasCaption = FALSE;
  BOOL m_bActive = FALSE;
  int m_nSizeShare = 100;
  BOOL m_bAutoHideAllAllowed = TRUE;
  BOOL m_bAutoHideMode = FALSE;
  // A slide of this bar out of (or back into) its strip raises the frame's
  // dock bars with it, so that a sliding pane never covers the bars laid
  // out beyond its strip.
  BOOL m_bRaiseBarsOnSlide = TRUE;
  CObArray m_arrCaptionButtons;
  CKitCaptionTips m_wndCaptionTips;
  UINT m_nHotButton = 0;
  UINT m_nPressedButton = 0;
  BOOL m_bButtonsCaptured = FALSE;
  // While not empty, the one button (window coordinates) that the next
  // non-client paint is limited to.
  CRect m_rectRedrawButton{0, 0, 0, 0};
  static BOOL m_bShowMenuButton;
  static BOOL m_bHideUnusableButtons;
  static int m_nCaptionButtonMargin;
  static int m_nCaptionTextMargin;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTrackCaptionButtons(CPoint ptScreen);
  // One mouse step of a caption drag in the immediate mode: past the drag
  // distance the pane floats and its mini frame carries on. TRUE when the
  // step was the drag's.
  BOOL OnCaptionDrag(CPoint ptScreen);
  void LayOutCaption(RECT& rectClient);
  void PaintCaption();
};

// The splitter between docking panes. A default slider lies along the inner
// edge of one side's panes and owns the layout of that side; an inner slider
// sits between the two parts of a container and only carries the drag.
class CKitSlider : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitSlider)
 public:
  CKitSlider() = default;
  explicit CKitSlider(BOOL bDefaultSlider, CWnd* pParentForLoad = nullptr)
      : m_bDefaultSlider(bDefaultSlider), m_pParentForLoad(pParentForLoad) {}
  ~CKitSlider() override;
  using CWnd::Create;
  using CWnd::CreateEx;

  static constexpr DWORD SS_HORZ = 0x1;
  static constexpr DWORD SS_VERT = 0x2;

  BOOL IsHorizontal() const override { return (m_dwSliderStyle & SS_HORZ) != 0; }
  // The slider's record in a saved layout. Reading keeps what it read; the
  // window is made by CreateLoadedWindow when the layout is applied.
  void Serialize(CArchive& ar) override;
  BOOL CreateLoadedWindow();
  BOOL AllowsInsertBefore() const override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                      CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwStyleEx, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
  // Sets up a slider made from a runtime class.
  void Init(BOOL bDefaultSlider, CWnd* pParentForLoad = nullptr) {
    m_bDefaultSlider = bDefaultSlider;
    m_pParentForLoad = pParentForLoad;
  }

  // The layout of a default slider (each answers FALSE or null without one).
  virtual void AddControlBar(CKitDockingControlBar* pBar);
  virtual CKitDockingControlBar* AddRecentControlBar(CKitDockingControlBar* pBar);
  virtual BOOL InsertControlBar(CKitDockingControlBar* pBar, CKitDockingControlBar* pTarget, DWORD dwAlignment,
                                LPCRECT lpRect = nullptr);
  virtual BOOL ReplaceControlBar(CKitDockingControlBar* pBarOld, CKitDockingControlBar* pBarNew);
  virtual void RemoveControlBar(CKitDockingControlBar* pBar);
  virtual BOOL AddManagerNextToBar(CKitDockingControlBar* pTarget, CKitBarContainerManager& manager,
                                   DWORD dwAlignment);
  virtual BOOL AddManager(CKitBarContainerManager& manager, BOOL bOuterEdge);
  // Shows the slider while its layout shows a pane; the answer.
  virtual BOOL CheckVisibility();
  virtual void OnShowControlBar(CKitDockingControlBar* pBar, BOOL bShow);
  virtual BOOL CanAnyBarFloat() const;
  // The layout emptied: a slider whose layout holds no pane and no
  // remembered place destroys itself (TRUE). Otherwise the references left.
  virtual int OnLayoutEmptied();
  // The slider takes its thickness at the inner edge of the area (screen)
  // and lays its panes out in the rest.
  virtual void RepositionInArea(CRect rectArea, HDWP& hdwp);
  // Moves the slider by the offset across its length and resizes the
  // panes on both sides.
  virtual void Move(CPoint ptOffset, BOOL bAdjustLayout = TRUE);
  virtual void StopTracking(BOOL bMoveSlider);

  CKitDockingControlBar* GetFirstControlBar() const;
  void GetControlBars(CObList& lstBars) const;
  void GetSliders(CObList& lstSliders) const;
  CKitBarContainer* FindContainer(CKitDockingControlBar* pBar, BOOL& bLeft) const;
  CKitDockingControlBar* FindTabbedBar(UINT nID);
  void StoreRecentDockInfo(CKitDockingControlBar* pBar);
  void ReleaseEmptyContainers();
  CRect GetRootContainerRect() const;

  BOOL IsDefault() const { return m_bDefaultSlider; }
  BOOL IsAutoHideMode() const { return m_bAutoHideMode; }
  void SetAutoHideMode(BOOL bMode) { m_bAutoHideMode = bMode; }
  DWORD GetSliderStyle() const { return m_dwSliderStyle; }
  int GetThickness() const { return m_nWidth; }
  int GetSliderID() const { return m_nSliderID; }
  BOOL IsTracking() const { return m_bTracking; }
  CRect GetTrackingRect() const { return m_rectTracking; }
  CKitBarContainerManager* GetContainerManager() const { return m_pContainerManager; }
  void SetContainerManager(CKitBarContainerManager* pManager) { m_pContainerManager = pManager; }

  static int m_nDefaultWidth;
  static CRuntimeClass* m_pSliderRTC;
  static CRuntimeClass* m_pContainerManagerRTC;

  int m_nSliderID = -1;
  DWORD m_dwSliderStyle = 0;
  int m_nWidth = 0;
  bool m_bTracking = false;
  BOOL m_bDefaultSlider = FALSE;
  BOOL m_bAutoHideMode = FALSE;
  int m_nMinOffset = 0;
  int m_nMaxOffset = 0;
  int m_nStep = -1;
  CRect m_rectTracking{0, 0, 0, 0};
  CRect m_rectDragBounds{0, 0, 0, 0};
  CKitBarContainerManager* m_pContainerManager = nullptr;
  CWnd* m_pParentForLoad = nullptr;
  // Read from a saved layout, for the window made later.
  CRect m_rectLoaded{0, 0, 0, 0};
  BOOL m_bLoadedVisible = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void DrawTracker(const CRect& rectNew, const CRect& rectOld);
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
  // Lays a dock bar rectangle (screen; an empty one is taken from the
  // window) along the inside of a rectangle's edge on the dock bar's side,
  // keeping its thickness; with bMove the window follows when it changed.
  void AlignToRect(const CRect& rect, CRect& rectDockBar, BOOL bMove);
  // HTLEFT, HTRIGHT, HTTOP or HTBOTTOM: the rectangle's edge nearest to the
  // point.
  UINT GetNearestEdge(const CRect& rect, CPoint pt) const;

  UINT m_nDockBarID = 0;
  CObList m_lstControlBars{10};
  CObList m_lstDockBarRows{10};

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // Its bars go with it (they are its children): they forget it and its rows
  // first, so that none of them lays out a dock bar that is going.
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override;
};

// The strip along one frame edge that holds the auto-hide toolbars of the
// panes auto-hidden on that side.
class CKitAutoHideDockBar : public CKitDockBar {
  DECLARE_DYNCREATE(CKitAutoHideDockBar)
 public:
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
  BOOL DockControlBar(CKitControlBar* pBar, int nDockMethod, LPCRECT lpRect = nullptr) override;
  // Lays the strip's row out again: buttons from the start offset on.
  void RefitRows(CRect rectNewClientArea) override;
  // The window rectangle less the two end offsets.
  void GetAlignRect(CRect& rect) const;
  // Brings the panes of a group back (the group that starts with the
  // toolbar), or of every group.
  void UnSetAutoHideMode(CKitAutoHideToolBar* pFirstToolBarInGroup);
  void SetOffsets(int nStart, int nEnd) {
    m_nOffsetStart = nStart;
    m_nOffsetEnd = nEnd;
  }

  int m_nOffsetStart = 0;
  int m_nOffsetEnd = 0;
  // Added to a row's thickness and given to each new row.
  static int m_nExtraSpace;

 protected:
  // The strip paints its own background, off screen.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The strip of auto-hide buttons of one group of auto-hidden panes.
class CKitAutoHideToolBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitAutoHideToolBar)
 public:
  CKitAutoHideToolBar() { m_bGroupActive = FALSE; }
  ~CKitAutoHideToolBar() override;

  CKitAutoHideButton* AddBarButton(CKitDockingControlBar* pBar, DWORD dwAlignment);
  BOOL RemoveBarButton(CKitDockingControlBar* pBar);
  BOOL ShowBarButton(CKitDockingControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
  void UpdateVisibleState();
  int GetVisibleButtonCount() const;
  CKitAutoHideButton* ButtonByBar(const CKitDockingControlBar* pBar) const;
  // Client coordinates; active buttons first.
  CKitAutoHideButton* ButtonFromPoint(CPoint pt) const;
  CKitDockingControlBar* GetFirstBar() const;
  // Every pane of the toolbar leaves auto-hide mode, as a tab of the given
  // pane when there is one.
  void UnSetAutoHideMode(CKitDockingControlBar* pFirstBarInGroup);
  void CleanUpButtons();
  const CObList& GetButtons() const { return m_lstAutoHideButtons; }

  CSize CalcLayoutForLength(int nLength, DWORD dwMode) override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  BOOL CanFloat() const override { return FALSE; }
  void SetActiveInGroup(BOOL bActive) override;
  BOOL OnShowPositionMenu(CPoint /*point*/) override { return FALSE; }

  CObList m_lstAutoHideButtons{10};
  CKitAutoHideButton* m_pHighlightedButton = nullptr;
  BOOL m_bReadyToDisplayAHWnd = FALSE;
  UINT_PTR m_nDisplayAHWndTimerID = 0;
  static CRuntimeClass* m_pAutoHideButtonRTC;
  static int m_nShowAHWndDelay;
  static constexpr UINT_PTR TIMER_DISPLAY = 1;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL m_bAutoDelete = FALSE;
  friend class CKitDockManager;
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
  // The glyph, the margins on both sides and what the look adds.
  static CSize GetSize();
  void SetMiniFrameButton(BOOL bSet = TRUE) { m_bIsMiniFrameButton = bSet; }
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
  // The button sits on a mini frame's caption.
  BOOL m_bIsMiniFrameButton = FALSE;
  static const int m_nButtonMarginX;
  static const int m_nButtonMarginY;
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

// The button that stands for one auto-hidden docking pane on its toolbar.
// It is no window: its toolbar draws it and hit-tests it.
class CKitAutoHideButton : public CObject {
  DECLARE_DYNCREATE(CKitAutoHideButton)
 public:
  CKitAutoHideButton() = default;

  virtual BOOL Create(CKitAutoHideToolBar* pParentBar, CKitDockingControlBar* pAutoHideWnd, DWORD dwAlignment);
  virtual void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  virtual BOOL IsVisible() const { return m_bVisible; }
  virtual void OnDraw(CDC* pDC);
  virtual void FillBackground(CDC* pDC, CRect rect);
  virtual void DrawBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize);
  // Leaves auto-hide mode, as a tab of the given pane when there is one.
  virtual void RestoreDocked(CKitDockingControlBar* pFirstBarInGroup);
  virtual CSize MeasureText() const;
  CSize CalcSize() const;
  // Slides the pane out (or back in) and makes the toolbar active in its
  // group (or not).
  void SlideBar(BOOL bShow);
  void AttachBar(CKitDockingControlBar* pBar);

  CRect GetRect() const { return m_rect; }
  void GetRect(CRect& rect) const { rect = m_rect; }
  CSize GetSize() const { return m_rect.Size(); }
  BOOL IsHorizontal() const { return (m_dwAlignment & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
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
  // Class-wide: only the buttons of the active toolbar of a row show their
  // text. Every new (non-temporary) look sets it.
  static BOOL m_bTextOnActiveOnly;
  static int m_nEdge;
  static int m_nInset;
  static int m_nIconGap;
  static int m_nNoIconExtra;
};

