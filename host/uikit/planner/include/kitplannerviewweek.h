// The week view: seven days in six cells, Saturday and Sunday sharing one.
// It has no time scale: each cell lists its appointments one per row, long
// ones as bars across the days of a row.
#pragma once

#include "kitplannerview.h"

class CKitPlannerViewWeek : public CKitPlannerView {
  DECLARE_DYNCREATE(CKitPlannerViewWeek)
 public:
  CKitPlannerViewWeek();

  COleDateTime CalcRangeStart(const COleDateTime& date) override;
  void SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw = TRUE) override;
  void SetDate(const COleDateTime& date) override;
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

  // The week's first day: the planner's, but Monday for a Sunday setting.
  static COleDateTime GetWeekStart(const COleDateTime& date, int nFirstDay);

 public:
  BOOL m_bFinishTimeShown = TRUE;
  BOOL m_bTimeIconsShown = FALSE;
};
