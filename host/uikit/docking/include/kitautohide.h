// Auto-hide: the strips along the frame's edges, their toolbars, and the
// buttons that stand for the auto-hidden panes.
#pragma once

#include <mfc.h>

#include "kitcontrolbar.h"
#include "kitdockbar.h"

class CKitDockingControlBar;
class CKitAutoHideToolBar;
class CKitAutoHideButton;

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
  CKitAutoHideToolBar() = default;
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
