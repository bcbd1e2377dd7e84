// The base of the planner views. A view is not a window: the planner control
// owns one object per view kind, attaches the current one and hands it
// layout, painting, hit tests and input. The view keeps the shown date
// range, the selected time range, a rectangle per shown day and the state of
// a mouse capture, and lays the control's queried appointments out through
// their drawing parts.
#pragma once

#include <mfc.h>

class CKitAppointment;
class CKitAppointmentDrawStruct;
class CKitAppointmentDrawStructEx;
class CKitAppointmentStorage;
class CKitPlannerManagerCtrl;
class COleDataObject;

// What the control lays out again after a drag-over step.
#define KIT_PLANNER_ADJUST_ACTION_APPOINTMENTS 1
#define KIT_PLANNER_ADJUST_ACTION_LAYOUT 2

class CKitPlannerView : public CObject {
  DECLARE_DYNAMIC(CKitPlannerView)
 public:
  // Hit codes shared by the control and the views.
  enum {
    HT_NOWHERE = 0,
    HT_TIMESCALE = 1,
    HT_CAPTION = 2,
    HT_ALLDAY = 3,
    HT_CLIENT = 4,
    HT_UPICON = 5,
    HT_DOWNICON = 6,
    HT_APPOINTMENT = 7,
    HT_APPOINTMENT_MOVE = 8,
    HT_APPOINTMENT_TOP = 10,
    HT_APPOINTMENT_BOTTOM = 11,
    HT_APPOINTMENT_LEFT = 12,
    HT_APPOINTMENT_RIGHT = 13
  };
  enum { EDIT_TIMER_ID = 2005 };

  CKitPlannerView();
  // Only for code that needs a view that reads its control (the looks'
  // tests); the control attaches its own views itself.
  explicit CKitPlannerView(CKitPlannerManagerCtrl* pPlanner);
  ~CKitPlannerView() override;
  CKitPlannerView(const CKitPlannerView&) = delete;
  CKitPlannerView& operator=(const CKitPlannerView&) = delete;

  // ---------------------------------------------------------------- range
  virtual COleDateTime CalcRangeStart(const COleDateTime& date);
  virtual BOOL IsDateInSelection(const COleDateTime& date) const;
  virtual void SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw = TRUE);
  virtual COleDateTime GetDateFromPoint(const CPoint& point) const;
  virtual CKitAppointment* GetAppointmentAtPoint(const CPoint& point) const;
  virtual void SetDate(const COleDateTime& date);
  virtual void SetDateInterval(const COleDateTime&, const COleDateTime&) {}
  virtual void SetWeekendInOneCell(BOOL) {}
  virtual BOOL IsWeekendInOneCell() const { return FALSE; }
  virtual void SetFinishTimeShown(BOOL) {}
  virtual BOOL IsFinishTimeShown() const { return FALSE; }
  virtual void SetTimeIconsShown(BOOL) {}
  virtual BOOL AreTimeIconsShown() const { return FALSE; }
  virtual BOOL HasAppointmentShadow() const { return FALSE; }
  virtual void QueryAppointments();
  virtual void GetCaptionFormats(CStringArray&) {}

  // --------------------------------------------------------------- layout
  virtual void AdjustLayout(BOOL bRedraw = TRUE);
  virtual void AdjustScrollSizes(CDC*, const CRect&) {}
  virtual void AdjustRects() {}
  virtual void AdjustAppointments() {}
  virtual void AdjustCaptionFormat(CDC* pDC);
  virtual void UpdateScrollBar();

  // ------------------------------------------------------------ hit tests
  virtual int HitTest(const CPoint& point) const;
  virtual int HitTestArea(const CPoint& point) const;
  virtual int HitTestAppointment(const CPoint& point) const;
  virtual DROPEFFECT GetDropEffect(DWORD dwKeyState, const CPoint& point) const;

  // -------------------------------------------------------------- drawing
  virtual void CheckVisibleAppointments(const COleDateTime& date, const CRect& rectClip, BOOL bFullVisible);
  virtual void ClearUpDownRects();
  virtual void CheckVisibleUpDownIcons(BOOL bAllInvisible);
  virtual void OnPaint(CDC*, const CRect&) {}
  virtual void OnDrawClient(CDC*, const CRect&) {}
  virtual BYTE OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date);
  virtual void OnDrawUpDownIcons(CDC* pDC);
  virtual void OnDrawHeader(CDC* pDC, const CRect& rectHeader, int nColumnWidth);
  virtual void OnDrawCaption(CDC* pDC, CRect rect, const CString& strText, COLORREF clrText, int nAlign,
                             BOOL bHighlight);
  virtual void OnDrawDateCaption(CDC* pDC, CRect rect, const COleDateTime& date, COLORREF clrText, int nAlign,
                                 BOOL bHighlight);
  virtual void DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStructEx* pDS);

  // ---------------------------------------------------------------- input
  virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  virtual BOOL OnMouseMove(UINT nFlags, CPoint point);
  virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  virtual BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  virtual BOOL OnLButtonDown(UINT nFlags, CPoint point);
  virtual BOOL OnLButtonUp(UINT nFlags, CPoint point);
  virtual BOOL OnRButtonDown(UINT nFlags, CPoint point);
  virtual BOOL OnLButtonDblClk(UINT nFlags, CPoint point);
  virtual BOOL OnKeyDown(UINT, UINT, UINT) { return FALSE; }
  virtual BOOL OnTimer(UINT_PTR nIDEvent);

  // ------------------------------------------------------- drag and drop
  virtual CRect GetDragScrollRect() const { return m_rectView; }
  virtual BOOL ScrollForDrag(UINT nScrollCode, UINT nPos, BOOL bDoScroll);
  virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);

  virtual HFONT SetFont(HFONT hFont);
  virtual void OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView* pOldView);
  virtual void OnDeactivate(CKitPlannerManagerCtrl* pPlanner);
  virtual BOOL CanStartDragDrop() const;
  virtual BOOL IsResizeEdge(int nHit) const { return nHit >= HT_APPOINTMENT_TOP && nHit <= HT_APPOINTMENT_RIGHT; }
  virtual COleDateTimeSpan GetTimeStep() const { return COleDateTimeSpan(1, 0, 0, 0); }
  virtual void StartCapture();
  // The capture from a client point rather than the cursor's position.
  void StartCaptureAt(const CPoint& point);
  virtual void StopCapture();
  virtual BOOL IsCaptureUnchanged() const;
  virtual void EditAppointment(CKitAppointment* pApp);
  virtual int EndEditing();
  virtual COLORREF GetTimeBarColor(BOOL bWorkingHours, BOOL bHourLine);
  virtual void OnFillBackground(CDC* pDC, CRect rect, BOOL bWorkingHours);
  virtual COLORREF OnFillCaption(CDC* pDC, CRect rect, BOOL bIsToday, BOOL bIsSelected, BOOL bNoBorder);
  virtual void AddUpDownRect(BYTE, const CRect&) {}

  // ---------------------------------------------------------- plain reads
  const COleDateTime& GetDate() const { return m_Date; }
  const COleDateTime& GetDateStart() const { return m_DateStart; }
  const COleDateTime& GetDateEnd() const { return m_DateEnd; }
  const COleDateTime& GetSelectionStart() const { return m_SelStart; }
  const COleDateTime& GetSelectionEnd() const { return m_SelEnd; }
  BOOL IsActive() const { return m_bActive; }
  int GetDayCount() const;
  CFont* GetFont();
  CFont* SelectFont(CDC* pDC);
  const CArray<CKitAppointment*, CKitAppointment*>& GetDraggedAppointments() const { return m_DragAppointments; }
  void ClearDraggedAppointments();
  CKitPlannerManagerCtrl* GetPlanner() const { return m_pPlanner; }
  const CRect& GetViewRect() const { return m_rectView; }
  int GetRowHeight() const { return m_nRowHeight; }
  const CArray<CRect, CRect&>& GetViewRects() const { return m_ViewRects; }
  const CArray<CRect, CRect&>& GetUpRects() const { return m_UpRects; }
  const CArray<CRect, CRect&>& GetDownRects() const { return m_DownRects; }
  int GetScrollPos() const { return m_nScrollPos; }
  int GetScrollMax() const { return m_nScrollMax; }
  int GetScrollPage() const { return m_nScrollPage; }
  int GetAdjustAction() const { return m_AdjustAction; }
  const CString& GetCaptionFormat() const { return m_strCaptionFormat; }

  // ------------------------------------------------ the control, forwarded
  const CArray<CKitAppointment*, CKitAppointment*>& GetQueriedAppointments() const;
  const CList<CKitAppointment*, CKitAppointment*>& GetSelectedAppointments() const;
  void ClearAppointmentSelection();
  void SelectAppointment(CKitAppointment* pApp, BOOL bSelect);
  BOOL IsDragDrop() const;
  DROPEFFECT GetDragEffect() const;
  BOOL IsReadOnly() const;
  BOOL IsCaptured() const;
  CSize GetClockIconSize() const;
  void DrawClockIcon(CDC* pDC, const CPoint& point, const COleDateTime& time) const;
  void NotifyDateChanged();
  void ClearToolTips();
  void UpdateToolTips();
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void StartEditTimer();
  void StopEditTimer();

  // ---------------------------------------------- helpers of the planner
  static COleDateTime GetFirstWeekDay(const COleDateTime& date, int nFirstDay);
  static BOOL IsSameDay(const COleDateTime& d1, const COleDateTime& d2);
  static BOOL IsAppointmentInDate(const CKitAppointment* pApp, const COleDateTime& date);
  static int CompareAppointments(const CKitAppointment* pApp1, const CKitAppointment* pApp2);
  // Sorting fewer than two elements does nothing.
  static void SortAppointments(CKitAppointment** ppApps, int nCount);
  static void SortAppointments(CArray<CKitAppointment*, CKitAppointment*>& ar, int nCount) {
    SortAppointments(ar.GetData(), nCount);
  }
  static int GetTimeStepMinutes(int nStep);
  static BOOL Is24HourTime();
  static CString GetTimeDesignator(BOOL bAM);
  static int RoundToInt(double x);
  static CString FormatTime(const COleDateTime& time, DWORD dwFlags, BOOL bSystemFormat);
  // A date in the user locale's picture (system date formatting).
  static CString FormatDate(const COleDateTime& date, const CString& strFormat);
  // The date at 00:00.
  static COleDateTime DayOf(const COleDateTime& date);

  // The drawing of the appointments of a date shared by the views: whether
  // the drag feedback is shown, and whether a selected queried appointment
  // is hidden or drawn unselected while the control's own drag runs.
  BOOL IsDragFeedbackShown() const;

 public:
  CRect m_rectView{0, 0, 0, 0};
  int m_nRowHeight = 0;
  int m_nScrollPos = 0;
  int m_nScrollMax = 0;
  int m_nScrollPage = 0;
  COleDateTime m_Date;
  COleDateTime m_DateStart;
  COleDateTime m_DateEnd;
  COleDateTime m_SelStart;
  COleDateTime m_SelEnd;
  CArray<CRect, CRect&> m_ViewRects;
  CArray<CRect, CRect&> m_UpRects;
  CArray<CRect, CRect&> m_DownRects;
  COleDateTime m_CaptureStart;
  COleDateTime m_CaptureCurrent;
  int m_AdjustAction = 0;
  CKitPlannerManagerCtrl* m_pPlanner = nullptr;
  CString m_strCaptionFormat;
  CFont m_Font;
  BOOL m_bActive = FALSE;
  CKitAppointmentStorage* m_pDragStorage = nullptr;
  CArray<CKitAppointment*, CKitAppointment*> m_DragAppointments;
  UINT_PTR m_nEditTimer = 0;
  // The button release that ends a double click arms no edit timer.
  BOOL m_bDoubleClicked = FALSE;
  HCURSOR m_hCursorResizeWE = nullptr;
  HCURSOR m_hCursorResizeNS = nullptr;
  CKitAppointment* m_pCaptureAppointment = nullptr;
  int m_nCaptureHit = 0;
  COleDateTime m_CaptureAppointmentStart;
  BOOL m_bCaptureChanged = FALSE;
  int m_nCaptureArea = 0;
  int m_nCaptureAreaCurrent = 0;
  BOOL m_bUpdateToolTips = FALSE;

 protected:
  // A selected queried appointment during the control's own drag: whether
  // it is drawn at all, and whether it is drawn as unselected.
  BOOL IsHiddenByOwnDrag(const CKitAppointment* pApp) const;
  BOOL IsDrawnUnselected(const CKitAppointment* pApp) const;
  // Empties the drag feedback, making its storage on first use.
  void EmptyDragFeedback();
  // Reads the dragged data into the feedback: re-based on the date under
  // the pointer, or moved by the capture's distance during the control's
  // own drag. nAllDayArea 1 makes long ones timed, 2 timed ones all-day,
  // both at the date under the pointer. FALSE without planner data.
  BOOL LoadDragFeedback(COleDataObject* pDataObject, int nAllDayArea);
};
