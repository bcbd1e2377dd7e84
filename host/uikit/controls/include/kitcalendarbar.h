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

#include "kittoolbars.h"
#include "kitvisualmanager.h"

class CKitCalendar;
class CKitDateTimeCtrl;

// What a calendar asks of the planner attached to it. The planner registers
// itself with SetPlanner; the calendar then takes drags of the planner's
// appointments onto its days and passes on the keys it does not use.
class CKitCalendarDropHandler {
 public:
  virtual ~CKitCalendarDropHandler() = default;
  // Whether the dragged data carries appointments the handler reads.
  virtual BOOL IsDropData(COleDataObject* pDataObject) = 0;
  // Whether the handler takes drops now (a read-only planner does not).
  virtual BOOL TakesDrops() = 0;
  // The dragged appointments land on the day.
  virtual BOOL OnDropOnDate(COleDataObject* pDataObject, DROPEFFECT dropEffect, const COleDateTime& date) = 0;
  // The window the calendar's keys go on to; null while there is none.
  virtual CWnd* GetKeyTarget() = 0;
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

// A calendar in a popup menu bar: it drops down from a calendar menu button,
// floats or docks as a torn-off toolbar, or sits in a dialog as a child
// control. A clicked day becomes the command of the bar (or of the button
// that opened it); the bar remembers the date per command.
class CKitCalendarBar : public CKitPopupMenuBar {
  DECLARE_SERIAL(CKitCalendarBar)
 public:
  // Style bits of the calendar.
  enum { CBR_WEEKNUMBER = 0x02, CBR_MULTISELECTION = 0x04 };

  CKitCalendarBar();
  // The bar of a calendar popup: the date's month, no notifications.
  CKitCalendarBar(const COleDateTime& date, UINT nCommandID);
  // A torn-off copy of another bar's date.
  CKitCalendarBar(const CKitCalendarBar& src, UINT nCommandID, BOOL bMultipleSelection);
  ~CKitCalendarBar() override;

  // The toolbar's form, then the notification flag and the command.
  void Serialize(CArchive& ar) override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, BOOL bMultipleSelection);
  virtual BOOL CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID, BOOL bMultipleSelection = FALSE,
                             DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  virtual void OnCalendarSelChanged();
  virtual BOOL OnDateClicked(COleDateTime date);

  void SetCalendarStyle(DWORD dwFlags, DWORD dwMask = 0xFFFFFFFF);
  DWORD GetCalendarStyle() const { return m_dwCalendarStyle; }
  void SetVertMargin(int nMargin) { m_wndCalendar.SetVertMargin(nMargin); }
  void SetHorzMargin(int nMargin) { m_wndCalendar.SetHorzMargin(nMargin); }
  void SetCommandID(UINT nCommandID) { m_nCommandID = nCommandID; }
  UINT GetCommandID() const { return m_nCommandID; }
  void SetDate(const COleDateTime& date) { m_wndCalendar.SetDate(date); }
  COleDateTime GetDate() const { return m_wndCalendar.GetDate(); }
  CKitCalendar& GetCalendar() { return m_wndCalendar; }
  // The day numbers of the selected dates (one list for the process).
  CList<int, int>& GetSelectedDays();
  // Selects (or marks) days of the first displayed month by number.
  void SelectDays(const CList<int, int>& lstDays, BOOL bRedraw = TRUE);
  void MarkDays(const CList<int, int>& lstDays, BOOL bRedraw = TRUE);

  CSize CalcSize(BOOL bVertDock) override;
  void ShowCommandMessageString(UINT uiCmdId) override;
  BOOL IsLocked() const override { return TRUE; }

  CKitCalendar m_wndCalendar;
  UINT m_nCommandID = 0;
  BOOL m_bNotifyOwner = TRUE;
  DWORD m_dwCalendarStyle = 0x1B;
  BOOL m_bIsControl = FALSE;

 protected:
  void CommonInit();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};

// The drop-down list of months that opens while the mouse is held on a
// month caption: seven rows around the clicked month, scrolled by holding
// the mouse above or below; the release picks the month for the caption.
class CKitMonthPickerWnd : public CMiniFrameWnd {
 public:
  CKitMonthPickerWnd(CKitCalendar* pCalendar, int nMonthIndex);
  ~CKitMonthPickerWnd() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Centred on the screen point.
  virtual BOOL Create(int x, int y);
  void ScrollUp();
  void ScrollDown();

  CKitCalendar* m_pCalendar;
  int m_nTopMonth = 1;
  int m_nTopYear = 2000;
  int m_nRowHeight = 0;
  int m_nHighlighted = 3;
  int m_nMonthIndex;
  CString m_strMonthNames[12];
  int m_nScrollDelay = 200;
  int m_nTimerID = 1;

 protected:
  // Stops scrolling and lets the mouse go.
  void StopTracking();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

  void PostNcDestroy() override;

  // The calendar's window, to know whether it is still there.
  HWND m_hwndCalendar = nullptr;
  // Set while Create runs: a window that fails to be made leaves the object
  // to Create, which deletes it.
  BOOL m_bCreating = FALSE;
};

// A toolbar or menu button that carries a date and drops down a calendar.
class CKitCalendarMenuButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CKitCalendarMenuButton)
 public:
  CKitCalendarMenuButton();
  CKitCalendarMenuButton(UINT uiCmdID, LPCTSTR lpszText);
  ~CKitCalendarMenuButton() override;

  // The menu button's form and the four stored values; the date comes
  // from the command's other buttons.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  CKitPopupMenu* CreatePopupMenu() override;
  BOOL IsEmptyMenuAllowed() const override { return TRUE; }

  virtual void SetDate(const COleDateTime& date, BOOL bNotify = TRUE);
  const COleDateTime& GetDate() const { return m_dateCalendar; }
  void EnableTearOff(UINT uiID, int nValue2 = -1, int nValue3 = -1);

  // The date last chosen for the command, or the null date.
  static COleDateTime GetCommandDate(UINT uiCmdID);
  static void SetCommandDate(UINT uiCmdID, const COleDateTime& date);
  // Forgets every command's date (tests start clean).
  static void ResetCommandDates();

  COleDateTime m_dateCalendar;
  int m_nValue1 = -1;
  int m_nValue2 = -1;
  int m_nValue3 = -1;
  int m_nValue4 = 0;
};

// The popup of a calendar menu button.
class CCalendarPopup : public CKitPopupMenu {
  DECLARE_DYNAMIC(CCalendarPopup)
 public:
  CCalendarPopup(const COleDateTime& date, UINT uiCommandID);
  ~CCalendarPopup() override;

  CKitPopupMenuBar* GetMenuBar() override { return &m_wndCalendarBar; }
  // Locked, whatever the caller asks.
  BOOL Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL bLocked = FALSE, BOOL bOwnMessage = FALSE) override;
  CKitToolBar* BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) override;

  CKitCalendarBar m_wndCalendarBar;
  BOOL m_bEnabledInCustomizeMode = FALSE;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};
