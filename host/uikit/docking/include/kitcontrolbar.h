// The bar that may be dragged, floated in a mini frame and docked on the
// frame's dock bars, and that remembers where it was docked.
#pragma once

#include <mfc.h>

#include "kitbasecontrolbar.h"
#include "kitdragframe.h"
#include "kitrecentdockinfo.h"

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
  // Brings the recent place up to date before it is saved: a floating bar
  // takes its mini frame's window rectangle as its recent floating
  // rectangle; a docked one its recent docked rectangle and, on a dock bar,
  // that bar's side and its row there.
  void RefreshRecentPlace();
  CKitRecentDockInfo& GetRecentDockInfo() { return m_recentDockInfo; }
  // Makes the dock bar the bar's parent and takes its side.
  virtual void AttachToDockBar(CKitDockBar* pDockBar, int nDockMethod);
  // The bar leaves its mini frame (a frame dragged by the mouse is kept,
  // hidden, until its drag ends) and the parent it had, and becomes a child
  // of the new parent.
  virtual void MoveToParent(CWnd* pNewParent, int nDockMethod);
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
  // A bar destroyed while it floats leaves the floating bars and its frame,
  // which goes once it holds nothing.
  afx_msg void OnNcDestroy();
  // A docked horizontal bar follows a change of right-to-left layout.
  afx_msg void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
  DECLARE_MESSAGE_MAP()

 protected:
  void EndDrag(BOOL bDestroyLeftFrame);
  BOOL CheckFloatingDockPosition(int nSensitivity, CKitDockBar*& pDockBar);
};
