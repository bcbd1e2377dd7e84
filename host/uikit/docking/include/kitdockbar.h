// The dock bars along the frame's edges, which hold bars in rows.
#pragma once

#include <mfc.h>

#include "kitbasecontrolbar.h"

class CKitControlBar;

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
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override;
};
