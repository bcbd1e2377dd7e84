// One strip across a dock bar holding fixed-size bars side by side: where
// each bar lies along the strip, how bars push, jump and return while one is
// dragged, and how they shrink from the end and grow back when the strip's
// length changes. Everything across the strip belongs to the dock bar.
#pragma once

#include <mfc.h>

class CKitBaseControlBar;
class CKitControlBar;
class CKitDockBar;

class CKitDockBarRow : public CObject {
 public:
  CKitDockBarRow(CKitDockBar* pParentDockBar, int nOffset, int nHeight);
  ~CKitDockBarRow() override = default;

  virtual BOOL Create() { return TRUE; }
  virtual void GetFreeRect(CRect& rect) const;
  virtual int GetBarCount() const;
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  virtual BOOL AddControlBar(CKitControlBar* pBar, int nDockMethod, LPCRECT lpRect = nullptr, BOOL bAddLast = FALSE);
  virtual BOOL AddDraggedBar(CKitControlBar* pBar, int nDockMethod);
  virtual void RemoveControlBar(CKitControlBar* pBar);
  virtual void PlaceBarsInSequence(int nStart, int nSpacing);
  virtual BOOL QueryControlBar(CKitControlBar* /*pBar*/) { return FALSE; }
  virtual int Resize(int nDelta);
  virtual void Move(int nDelta);
  virtual void FitBars(CKitControlBar* pAnchor);
  virtual void RefitToLength(CRect rectNew, int nEdge, BOOL bGrow, int nAmount);
  virtual BOOL IsEmpty() const { return m_lstControlBars.IsEmpty(); }
  virtual void RefreshVisibility(BOOL bDelay);
  virtual void SetRowVisible(BOOL bShow, BOOL bDelay);
  virtual BOOL ReplaceControlBar(CKitControlBar* pBarOld, CKitControlBar* pBarNew);
  virtual BOOL ShowControlBar(CKitControlBar* pBar, BOOL bShow, BOOL bDelay);
  virtual void OnResizeControlBar(CKitBaseControlBar* /*pBar*/) {}
  virtual BOOL IsVisible() const { return m_bVisible; }
  virtual int GetFreeLength(BOOL bUseLayout) const;
  virtual BOOL IsSoleBarRow() const;
  virtual void InsertBarInOrder(CKitControlBar* pBar);

  BOOL IsHorizontal() const { return (m_dwRowAlignment & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  int GetRowHeight() const { return m_nRowHeight; }
  int GetRowOffset() const { return m_nRowOffset; }
  CKitDockBar* GetDockBar() const { return m_pParentDockBar; }
  const CObList& GetControlBarList() const { return m_lstControlBars; }
  void SetExtraThickness(int nExtra, BOOL bBefore) {
    m_nExtraSpace = nExtra;
    m_bExtraBefore = bBefore;
  }
  void GetWindowRect(CRect& rect) const;
  void ScreenToRowClient(CRect& rect) const;
  void ScreenToClient(CRect& rect) const;
  BOOL Contains(const CKitControlBar* pBar) const;

  void MoveControlBar(CKitControlBar* pBar, int nOffset, HDWP& hdwp);
  void SetControlBarSpan(CKitControlBar* pBar, int nStart, int nEnd, HDWP& hdwp);
  void OffsetControlBar(CKitControlBar* pBar, int nAmount, BOOL bForward, HDWP& hdwp);
  void ShiftBars(CKitControlBar* pBar, int nAmount, BOOL bForward);
  void PushNeighbours(CKitControlBar* pBar, BOOL bForward, HDWP& hdwp);
  BOOL GetAvailableMove(CKitControlBar* pBar, BOOL bForward, int& nRoom) const;
  void MoveControlBarBy(CKitControlBar* pBar, int dx, int dy, BOOL bSwapAllowed, HDWP& hdwp);
  void GrowShrunkBars();
  void GrowShrunkBarsBuffered();
  void UpdateBarsLayout(BOOL bRestore, CKitControlBar* pExcept);
  void GetGroupBars(CKitControlBar* pBar, CObList& lst) const;
  int GetMaxBarThickness(BOOL bCountedOnly) const;
  CKitControlBar* GetFirstVisibleBar(BOOL bFirst) const;
  int GetOverhang(CKitControlBar* pBar, BOOL bAtStart) const;
  int GetLastBarEnd() const;
  void RedrawControlBars();
  // The offset that moves a rectangle by its own length along the row:
  // forward by its length, backward by minus it.
  void GetOffsetAlongRow(const CRect& rect, CSize& sizeOffset, BOOL bForward) const;

  // While set, hidden bars take part in every pass as if they were visible.
  BOOL m_bCountHidden = FALSE;

 protected:
  BOOL IsCounted(const CKitControlBar* pBar) const;
  int Start(const CRect& r) const { return IsHorizontal() ? r.left : r.top; }
  int End(const CRect& r) const { return IsHorizontal() ? r.right : r.bottom; }
  int Extent(const CRect& r) const { return End(r) - Start(r); }
  int Thickness(const CRect& r) const { return IsHorizontal() ? r.Height() : r.Width(); }
  void OffsetAlong(CRect& r, int d) const { IsHorizontal() ? r.OffsetRect(d, 0) : r.OffsetRect(0, d); }
  // Places a bar at a screen rectangle, queued in the batch when one is given.
  void PlaceBar(CKitControlBar* pBar, CRect rectScreen, HDWP& hdwp, UINT nExtraFlags = 0);
  void FitRects(CKitControlBar* pAnchor, BOOL bBuffered);
  BOOL ResolveOverlap(CRect& rectNew, CKitControlBar* pBar, BOOL bForward, int nStep, BOOL bSwapAllowed, HDWP& hdwp);
  void PullTrailingBars(CKitControlBar* pBar, int nStep, BOOL bForward, HDWP& hdwp);

  BOOL m_bVisible = TRUE;
  int m_nRowHeight;
  int m_nRowOffset;
  CObList m_lstControlBars{10};
  DWORD m_dwRowAlignment;
  CKitDockBar* m_pParentDockBar;
  int m_nExtraSpace = 0;
  BOOL m_bExtraBefore = FALSE;
  // The length the passes fit against while the dock bar is being resized
  // (-1: the dock bar's own).
  int m_nLengthOverride = -1;
};
