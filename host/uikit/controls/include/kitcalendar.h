// The month calendar: months side by side in rows and columns, each with a
// caption, weekday initials, a 6 x 7 grid of days and optional week
// numbers; caption arrows that scroll with auto-repeat; a "Today" button;
// single or multiple selection by click, Ctrl+click and drags over days or
// week rows; marked (bold) days and days of their own colour.
//
//   CKitCalendar cal;
//   cal.EnableMultipleSelection(TRUE);
//   cal.Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_CALENDAR);
//   // the owner hears KITM_CALENDAR_ON_SELCHANGED and reads GetDate / GetSelectedDates
//
// A calendar made with WS_POPUP by a date-time control drops down under it
// and reports back only through the control's CloseCalendarPopup.
#pragma once

#include <mfc.h>

#include <map>

#include "kitcontrolslook.h"

class CKitCalendar;
class CKitDateTimeCtrl;

// What a calendar asks of the planner attached to it. The planner registers
// itself with SetPlanner; the calendar then takes drags of the planner's
// appointments onto its days and passes on the keys it does not use.
class CKitCalendarDropHandler {
 public:
  // Unlinks the calendar this handler is set on, so that it never reaches a
  // handler that went first.
  virtual ~CKitCalendarDropHandler();
  // Whether the dragged data carries appointments the handler reads.
  virtual BOOL IsDropData(COleDataObject* pDataObject) = 0;
  // Whether the handler takes drops now (a read-only planner does not).
  virtual BOOL TakesDrops() = 0;
  // The dragged appointments land on the day.
  virtual BOOL OnDropOnDate(COleDataObject* pDataObject, DROPEFFECT dropEffect, const COleDateTime& date) = 0;
  // The window the calendar's keys go on to; null while there is none.
  virtual CWnd* GetKeyTarget() = 0;
  // The calendar linked with SetPlanner goes, or lets go of this handler:
  // the handler forgets it.
  virtual void OnCalendarGone(CKitCalendar* /*pCalendar*/) {}

 protected:
  // The calendar this handler is set on now (one at a time).
  CKitCalendar* GetLinkedCalendar() const { return m_pLinkedCalendar; }

 private:
  friend class CKitCalendar;
  CKitCalendar* m_pLinkedCalendar = nullptr;
};

// The calendar's drop target: drags of the attached planner's appointments.
class CKitCalendarDropTarget : public COleDropTarget {
 public:
  CKitCalendarDropTarget() = default;
  BOOL Register(CKitCalendar* pCalendar);

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;

  CKitCalendar* m_pCalendar = nullptr;
};

// The user's language for month and weekday names. The platform formats
// dates from its locale table, so the scope only notes the user's language
// and country and changes nothing.
class CKitUserLocaleScope {
 public:
  CKitUserLocaleScope();
  ~CKitUserLocaleScope() = default;
  CKitUserLocaleScope(const CKitUserLocaleScope&) = delete;
  CKitUserLocaleScope& operator=(const CKitUserLocaleScope&) = delete;
  CString m_strLocale;  // "language_country"
};

class CKitCalendar : public CWnd {
  DECLARE_DYNCREATE(CKitCalendar)
 public:
  enum { ID_TODAY_BUTTON = 101, TIMER_REPEAT = 1 };

  CKitCalendar();
  ~CKitCalendar() override;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Options; all but the gradient lay the calendar out again.
  void EnableMultipleSelection(BOOL bEnable = TRUE);
  void SetFirstDayOfWeek(int nDay);
  int GetFirstDayOfWeek() const { return m_nFirstDayOfWeek; }
  void EnableTodayButton(BOOL bEnable = TRUE);
  void EnableWeekNumbers(BOOL bEnable = TRUE);
  void EnableSingleMonthMode(BOOL bEnable = TRUE);
  void SetVertMargin(int nMargin);
  void SetHorzMargin(int nMargin);
  void EnableGradientFillCaption(BOOL bEnable = TRUE);

  // Selection.
  void SetDate(const COleDateTime& date) { SelectDate(date, FALSE, TRUE, TRUE); }
  // The first selected day, or the null date.
  COleDateTime GetDate() const;
  void SelectDate(const COleDateTime& date, BOOL bAdd = FALSE, BOOL bNotify = TRUE, BOOL bRedraw = TRUE);
  void UnselectDate(const COleDateTime& date, BOOL bNotify = TRUE, BOOL bRedraw = TRUE);
  void ClearSelection(BOOL bNotify = TRUE, BOOL bRedraw = TRUE);
  BOOL IsDateSelected(const COleDateTime& date) const;
  BOOL IsDateSelected(int nYear, int nMonth, int nDay) const;
  void SetSelectedDates(const CList<DATE, DATE&>& lstDates, BOOL bNotify = TRUE, BOOL bRedraw = TRUE);
  void GetSelectedDates(CList<DATE, DATE&>& lstDates) const;
  void ShiftSelection(const COleDateTimeSpan& span);

  // Marks and colours.
  void MarkDates(const CArray<DATE, DATE&>& arDates, BOOL bRedraw = TRUE);
  BOOL IsDateMarked(const COleDateTime& date) const;
  BOOL IsDateMarked(int nYear, int nMonth, int nDay) const;
  void SetDateColor(const COleDateTime& date, COLORREF color, BOOL bRedraw = TRUE);
  COLORREF GetDateColor(const COleDateTime& date) const;

  // Attaches a planner; the calendar then takes the planner's appointments
  // dropped on its days.
  BOOL SetPlanner(CKitCalendarDropHandler* pPlanner);
  CKitCalendarDropHandler* GetPlanner() const { return m_pPlanner; }
  // The handler is let go of: the calendar forgets it (when it is the one
  // linked).
  void ForgetPlanner(CKitCalendarDropHandler* pPlanner);
  DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  void OnDragLeave();
  BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

  // Days of a month (1..12) with the Gregorian leap rule.
  static int GetDaysInMonth(int nMonth, int nYear);
  static int GetDaysInMonth(const COleDateTime& date) { return GetDaysInMonth(date.GetMonth(), date.GetYear()); }
  static COleDateTime TruncateToDay(const COleDateTime& date);

  // Geometry and hit tests.
  void RecalcLayout(BOOL bRedraw = TRUE);
  BOOL GetMonthRect(int nIndex, CRect& rect) const;
  int FindMonthIndex(int nYear, int nMonth) const;
  int GetMonthRectByDate(int nYear, int nMonth, CRect& rect) const;
  COleDateTime GetMonthDate(int nIndex) const;
  void ComputeDayCells(int nIndex, CRect* cells, int& nFirstOffset, int& nPrevMonthDays) const;
  BOOL GetDayRect(int nYear, int nMonth, int nDay, CRect& rect) const;
  BOOL GetDayRect(const COleDateTime& date, CRect& rect) const;
  // where: -1 a day of the previous month, 0 of the month hit, 1 of the next.
  COleDateTime HitTestDay(CPoint pt, int& where, CRect* pCell = nullptr) const;
  COleDateTime HitTestDay(CPoint pt) const {
    int where;
    return HitTestDay(pt, where);
  }
  COleDateTime HitTestDayInMonth(CPoint pt) const;
  COleDateTime HitTestWeek(CPoint pt, BOOL bColumnOnly) const;
  int HitTestCaption(CPoint pt, CRect& rectCaption) const;
  void PrevMonth();
  void NextMonth();
  void RedrawDate(const COleDateTime& date);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  virtual void OnDrawMonth(CDC* pDC, CRect rect, int nMonthIndex);
  virtual void OnSelectionChanged();

  std::map<DATE, BOOL> m_mapSelected;
  std::map<DATE, BOOL> m_mapMarked;
  std::map<DATE, COLORREF> m_mapDateColors;
  BOOL m_bSingleMonth = FALSE;
  BOOL m_bWeekNumbers = FALSE;
  BOOL m_bGradientCaption = FALSE;
  CSize m_sizeMonth{0, 0};
  int m_nMonths = 0;
  int m_nColumns = 0;
  CSize m_sizeCell{0, 0};
  int m_nMonth = 1;
  int m_nYear = 2000;
  int m_nFirstDayOfWeek = 0;
  CStringArray m_arWeekdayNames;
  CRect m_rectPrev{0, 0, 0, 0};
  CRect m_rectNext{0, 0, 0, 0};
  BOOL m_bRepeatStart = FALSE;
  int m_nRepeatTicks = 0;
  BOOL m_bRepeatForward = FALSE;
  CRect m_rectRepeat{0, 0, 0, 0};
  BOOL m_bTodayButton = FALSE;
  CButton m_wndTodayButton;
  COleDateTime m_dateFirst;
  COleDateTime m_dateLast;
  BOOL m_bMultipleSelection = FALSE;
  CKitCalendarDropHandler* m_pPlanner = nullptr;
  CKitCalendarDropTarget m_dropTarget;
  CRect m_rectDropFeedback{0, 0, 0, 0};
  CKitCalendarColors m_colors;
  COleDateTime m_dateDragCurrent;
  COleDateTime m_dateDragAnchor;
  BOOL m_bWeekDrag = FALSE;
  BOOL m_bSelChangedByMouse = FALSE;
  int m_nVertMargin = 2;
  int m_nHorzMargin = 2;
  int m_nWeekColumnWidth = 0;
  int m_nRightMargin = 0;
  CArray<int, int> m_arWeekNumbers;
  CKitDateTimeCtrl* m_pOwnerDateTime = nullptr;
  CRect m_rectMonths{0, 0, 0, 0};
  BOOL m_bMonthPickerOpen = FALSE;
  BOOL m_bKeepSelectionVisible = FALSE;
  BOOL m_bAutoDelete = FALSE;

 protected:
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnCancelMode();
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnToday();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL IsPopup() const { return GetSafeHwnd() && (GetStyle() & WS_POPUP); }
  void CloseOwnerPopup(const COleDateTime& date);
  void RedrawMonths();
  // The moving end of a mouse selection follows the point.
  void DragTo(CPoint point);
  int FindMonthOfPoint(CPoint pt) const;
  static BOOL IsNull(const COleDateTime& date) { return date.m_dt == 0.0; }
};
