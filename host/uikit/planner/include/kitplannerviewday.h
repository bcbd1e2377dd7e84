// The day view (one day, or a run of consecutive days, in columns over a
// time scale, with an all-day area above the grid) and the work-week view,
// which shows Monday to Friday the same way.
#pragma once

#include "kitplannerview.h"

// Adapts the common planner view to a time grid. The overrides answer which date a point lies on,
// what it hits, and how the area is laid out, painted and scrolled, while new virtual methods
// split the painting into captions, all-day area, time line, time scale and duration bars. These
// methods share the public geometry members and the current time with its timer id. Step lengths
// are derived from one step index, so a change of step reaches all the step counts. The derived
// work-week class replaces the range rules and the activation, and inherits the drawing and input.
class CKitPlannerViewDay : public CKitPlannerView {
  DECLARE_DYNCREATE(CKitPlannerViewDay)
 public:
  CKitPlannerViewDay();
  ~CKitPlannerViewDay() override;

  COleDateTime CalcRangeStart(const COleDateTime& date) override;
  BOOL IsDateInSelection(const COleDateTime& date) const override;
  void SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw = TRUE) override;
  COleDateTime GetDateFromPoint(const CPoint& point) const override;
  void SetDate(const COleDateTime& date) override;
  void SetDateInterval(const COleDateTime& date1, const COleDateTime& date2) override;
  BOOL HasAppointmentShadow() const override { return TRUE; }
  void GetCaptionFormats(CStringArray& sa) override;
  void AdjustScrollSizes(CDC* pDC, const CRect& rect) override;
  void AdjustRects() override;
  void AdjustAppointments() override;
  void UpdateScrollBar() override;
  int HitTest(const CPoint& point) const override;
  int HitTestArea(const CPoint& point) const override;
  DROPEFFECT GetDropEffect(DWORD dwKeyState, const CPoint& point) const override;
  void CheckVisibleAppointments(const COleDateTime& date, const CRect& rectClip, BOOL bFullVisible) override;
  void OnPaint(CDC* pDC, const CRect& rectClient) override;
  void OnDrawClient(CDC* pDC, const CRect& rect) override;
  BYTE OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date) override;
  void DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStructEx* pDS) override;
  BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;
  BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL OnTimer(UINT_PTR nIDEvent) override;
  CRect GetDragScrollRect() const override;
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) override;
  void OnDeactivate(CKitPlannerManagerCtrl* pPlanner) override;
  COleDateTimeSpan GetTimeStep() const override;
  void EditAppointment(CKitAppointment* pApp) override;
  void AddUpDownRect(BYTE nType, const CRect& rect) override;

  virtual void OnDrawCaptions(CDC* pDC, const CRect& rect);
  virtual void OnDrawAllDayArea(CDC* pDC, const CRect& rect);
  virtual void OnDrawTimeLine(CDC* pDC, const CRect& rect);
  virtual void OnDrawTimeScale(CDC* pDC, const CRect& rect, BOOL bDrawTimeLine);
  virtual void OnDrawDurationBars(CDC* pDC);
  // Both range steps are virtual because the work week moves by a rule of its own; code that pages
  // through dates should go through them.
  virtual COleDateTime GetNextRangeStart() const;
  virtual COleDateTime GetPrevRangeStart() const;

  BOOL IsNowInRange() const;
  void StartNowTimer(BOOL bTick);
  void StopNowTimer(BOOL bTick);
  int GetTimeStepIndex() const;
  int GetFirstWorkingHour() const;
  int GetLastWorkingHour() const;
  // The two methods below divide by this value, so it must not be zero. The division is in whole
  // numbers: 30 minutes gives 48 steps a day and 2 an hour, while a step longer than 60 minutes
  // would give 0 an hour.
  int GetStepMinutes() const { return GetTimeStepMinutes(GetTimeStepIndex()); }
  int GetStepsPerDay() const { return 1440 / GetStepMinutes(); }
  int GetStepsPerHour() const { return 60 / GetStepMinutes(); }
  const CRect& GetTimeScaleRect() const { return m_rcTimeScale; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  int GetAllDayHeight() const { return m_nAllDayHeight; }
  UINT GetNowTimer() const { return m_nNowTimer; }
  // Hands out a reference to the member, so a caller that needs a fixed moment has to take a copy.
  const COleDateTime& GetNow() const { return m_dtNow; }

 public:
  CRect m_rcTimeScale{0, 0, 0, 0};
  int m_nCaptionHeight = 0;
  int m_nAllDayHeight = 0;
  COleDateTime m_dtNow;
  UINT m_nNowTimer = 0;

 protected:
  // The selection of a freshly shown range: the first working step.
  void SelectFirstWorkingStep(COleDateTime& start, COleDateTime& end) const;
};

class CKitPlannerViewWorkWeek : public CKitPlannerViewDay {
  DECLARE_DYNCREATE(CKitPlannerViewWorkWeek)
 public:
  CKitPlannerViewWorkWeek();

  COleDateTime CalcRangeStart(const COleDateTime& date) override;
  void SetDate(const COleDateTime& date) override;
  // Deliberately does nothing: an interval from outside cannot stretch or shorten the range, which
  // stays the one set through the date.
  void SetDateInterval(const COleDateTime&, const COleDateTime&) override {}
  void OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView) override;
  COleDateTime GetNextRangeStart() const override;
  COleDateTime GetPrevRangeStart() const override;
};
