// The month view: whole weeks in a grid of day cells with a weekday header.
// It has no time scale: each cell lists its appointments one per row, long
// ones as bars across the days of a row.
#pragma once

#include "kitplannerview.h"

class CKitPlannerViewMonth : public CKitPlannerView {
  DECLARE_DYNCREATE(CKitPlannerViewMonth)
 public:
  CKitPlannerViewMonth();

  COleDateTime CalcRangeStart(const COleDateTime& date) override;
  void SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw = TRUE) override;
  void SetDate(const COleDateTime& date) override;
  void SetDateInterval(const COleDateTime& date1, const COleDateTime& date2) override;
  void SetWeekendInOneCell(BOOL bSet) override;
  BOOL IsWeekendInOneCell() const override { return m_bWeekendInOneCell; }
  void SetFinishTimeShown(BOOL bShow) override;
  BOOL IsFinishTimeShown() const override { return m_bFinishTimeShown; }
  void SetTimeIconsShown(BOOL bShow) override;
  BOOL AreTimeIconsShown() const override { return m_bTimeIconsShown; }
  void GetCaptionFormats(CStringArray& sa) override;
  void AdjustScrollSizes(CDC* pDC, const CRect& rect) override;
  void AdjustRects() override;
  void AdjustAppointments() override;
  void UpdateScrollBar() override;
  void OnPaint(CDC* pDC, const CRect& rectClient) override;
  void OnDrawClient(CDC* pDC, const CRect& rect) override;
  BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;
  BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL ScrollForDrag(UINT, UINT, BOOL) override { return FALSE; }
  void OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) override;
  BOOL IsResizeEdge(int nHit) const override { return nHit == HT_APPOINTMENT_LEFT || nHit == HT_APPOINTMENT_RIGHT; }
  void AddUpDownRect(BYTE nType, const CRect& rect) override;

  virtual void OnDrawWeekdayHeader(CDC* pDC, const CRect& rect);

  // The first day of the week that holds a date (1-based first day), on a
  // Monday instead of a Sunday while the weekend shares a cell.
  COleDateTime GetFirstWeekDay(const COleDateTime& date, int nFirstDay) const;
  int GetShownDays() const { return m_nDays; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }

 public:
  int m_nHeaderHeight = 0;
  int m_nDays = 35;
  BOOL m_bFinishTimeShown = TRUE;
  BOOL m_bTimeIconsShown = FALSE;
  BOOL m_bWeekendInOneCell = TRUE;

 protected:
  void Rebase(const COleDateTime& firstDay);
};
