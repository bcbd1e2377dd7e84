// The planner window: owns the appointment storage, the views (day, work
// week, week, month; one is current), the queried appointments of the shown
// range and the selection. It hands painting, layout and input to the
// current view, keeps an attached calendar in step with the shown dates and
// tells its parent of every change through the registered KIT_PLANNER_...
// messages (SendMessage; the answer to a removal can veto it).
//
//   CKitPlannerManagerCtrl planner;
//   planner.Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_PLANNER);
//   planner.AddAppointment(new CKitAppointment(start, finish, "Review"));
//   planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_WORK_WEEK);
#pragma once

#include <mfc.h>

#include "kitcalendarbar.h"
#include "kitplannerdroptarget.h"
#include "kitplannerview.h"

class CKitAppointment;
class CKitAppointmentBaseStorage;
class CKitPlannerClockIcons;
class CKitPlannerPrint;
class CKitCalendar;
class CKitRecurrenceBaseRule;

class CKitPlannerManagerCtrl : public CWnd, public CKitCalendarDropHandler {
  DECLARE_DYNCREATE(CKitPlannerManagerCtrl)
 public:
  enum PlannerType { PLANNER_TYPE_DAY, PLANNER_TYPE_WORK_WEEK, PLANNER_TYPE_WEEK, PLANNER_TYPE_MONTH };
  enum { NOW_TIMER_ID = 1974, EDIT_TIMER_ID = 2005, EDIT_ID = 2, SCROLLBAR_ID = 1 };
  using AppArray = CArray<CKitAppointment*, CKitAppointment*>;
  using AppList = CList<CKitAppointment*, CKitAppointment*>;

  explicit CKitPlannerManagerCtrl(CRuntimeClass* pStorageClass = nullptr, CRuntimeClass* pClockIconsClass = nullptr);
  ~CKitPlannerManagerCtrl() override;

  virtual BOOL CanCut() const;
  virtual BOOL CanCopy() const;
  virtual BOOL CanPaste() const;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  virtual void AdjustLayout(BOOL bRedraw = TRUE);
  virtual void QueryAppointments(AppArray& ar, const COleDateTime& date1, const COleDateTime& date2);
  virtual void QueryAppointments();
  virtual void ClearQuery();
  virtual int HitTest(const CPoint& point) const;
  virtual int HitTestArea(const CPoint& point) const;
  virtual int HitTestAppointment(const CPoint& point) const;
  virtual void OnSelectTimeRange(const COleDateTime& start, const COleDateTime& finish);
  virtual void OnDateChanged();
  virtual void OnDraw(CDC* pDC);
  virtual void UpdateToolTips();
  virtual void AddToolTipForAppointment(CKitAppointment* pApp);
  virtual void ClearToolTips();

  // ----------------------------------------------------------- creation
  void CreateStorage(CRuntimeClass* pStorageClass);
  void CreateClockIcons(CRuntimeClass* pClockIconsClass);
  CKitAppointmentBaseStorage* GetStorage() const { return m_pAppsStorage; }
  CKitPlannerClockIcons* GetClockIcons() const { return m_pClockIcons; }

  // ------------------------------------------------------ views and dates
  CKitPlannerView* GetView(int nType) const { return (nType >= 0 && nType < 4) ? m_pViews[nType] : nullptr; }
  PlannerType GetType() const { return m_Type; }
  CKitPlannerView* GetCurrentView() const { return m_pCurrentView; }
  void SetType(int nType, BOOL bRedraw = TRUE);
  COleDateTime GetDate() const;
  COleDateTime GetDateStart() const;
  COleDateTime GetDateEnd() const;
  COleDateTime GetSelectionStart() const;
  COleDateTime GetSelectionEnd() const;
  void SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw = TRUE);
  void SetDate(const COleDateTime& date, BOOL bRedraw = TRUE);
  void SetToday(BOOL bRedraw = TRUE);
  void SetDateInterval(const COleDateTime& date1, const COleDateTime& date2, BOOL bRedraw = TRUE);
  BOOL GetDateFromPoint(COleDateTime& date, const CPoint& point) const;
  void SetFirstDayOfWeek(int nDay);
  // 0 Sunday .. 6 Saturday.
  static int GetFirstDayOfWeek() { return s_nFirstDayOfWeek - 1; }
  void SetWorkingHours(int nFirstHour, int nLastHour, BOOL bRedraw = TRUE);
  int GetFirstWorkingHour() const { return m_nFirstWorkingHour; }
  int GetLastWorkingHour() const { return m_nLastWorkingHour; }
  void SetTimeStepIndex(int nIndex, BOOL bRedraw = TRUE);
  int GetTimeStepIndex() const { return m_nTimeStepIndex; }
  void SetBackgroundColor(COLORREF clr, BOOL bRedraw = TRUE);
  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  void SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL IsReadOnly() const { return m_bReadOnly; }
  void EnableNotifications(BOOL bEnable = TRUE) { m_bNotifyParent = bEnable; }
  BOOL IsNotificationsEnabled() const { return m_bNotifyParent; }

  // View options, answered by the current view.
  void SetWeekendInOneCell(BOOL bSet = TRUE);
  BOOL IsWeekendInOneCell() const;
  void SetFinishTimeShown(BOOL bSet = TRUE);
  BOOL IsFinishTimeShown() const;
  void SetTimeIconsShown(BOOL bSet = TRUE);
  BOOL AreTimeIconsShown() const;

  // ---------------------------------------------------- shared pictures
  static void SetImages(UINT nResID, int cxImage = 16);
  static void SetImages(LPCTSTR lpszResourceName, int cxImage = 16);
  static void InitImages();
  static void DrawImageIcon(CDC* pDC, const CPoint& pt, int nIndex);
  static CSize GetImageSize();
  HICON GetUpDownIcon(int nIndex);
  CSize GetUpDownIconSize() const { return m_szUpDown; }
  CSize GetClockIconSize() const;
  void DrawClockIcon(CDC* pDC, const CPoint& point, const COleDateTime& time) const;

  // Rule classes, passed to the process's rule registrator.
  static DWORD RegisterRule(CRuntimeClass* pRuleClass);
  static CKitRecurrenceBaseRule* CreateRule(DWORD dwRuleID);
  static void GetRuleIDs(CArray<DWORD, DWORD>& arIDs);
  // 0 Monday .. 6 Sunday.
  static CString GetLocaleDayName(int nDay);
  CFont* SelectWindowFont(CDC* pDC);

  // --------------------------------------------------------- appointments
  BOOL AddAppointment(CKitAppointment* pApp, BOOL bQuery = TRUE, BOOL bRedraw = TRUE);
  BOOL UpdateAppointment(CKitAppointment* pApp, const COleDateTime& dtOld, BOOL bQuery = TRUE, BOOL bRedraw = TRUE);
  BOOL RemoveAppointment(CKitAppointment* pApp, BOOL bQuery = TRUE, BOOL bRedraw = TRUE);
  void RemoveSelectedAppointments(BOOL bQuery = TRUE, BOOL bRedraw = TRUE);
  void RemoveSelectedAppointmentsQuietly(BOOL bQuery = TRUE, BOOL bRedraw = TRUE);
  BOOL RemoveAllAppointments(BOOL bRedraw = TRUE);
  const AppArray& GetQueriedAppointments() const { return m_arQueryApps; }
  const AppList& GetSelectedAppointments() const { return m_lsSelectedApps; }
  void ClearAppointmentSelection(BOOL bRedraw = FALSE);
  void SelectAppointment(CKitAppointment* pApp, BOOL bSelect = TRUE, BOOL bRedraw = FALSE);
  void RestoreAppointmentSelection(const AppList& lst, BOOL bRedraw = TRUE);
  BOOL IsAppointmentSelected(CKitAppointment* pApp) const { return m_lsSelectedApps.Find(pApp) != nullptr; }
  int GetSelectedAppointmentsCount() const { return static_cast<int>(m_lsSelectedApps.GetCount()); }
  POSITION GetFirstSelectedAppointment() const { return m_lsSelectedApps.GetHeadPosition(); }
  POSITION GetLastSelectedAppointment() const { return m_lsSelectedApps.GetTailPosition(); }
  const CKitAppointment* GetNextSelectedAppointment(POSITION& pos) const { return m_lsSelectedApps.GetNext(pos); }
  const CKitAppointment* GetPrevSelectedAppointment(POSITION& pos) const { return m_lsSelectedApps.GetPrev(pos); }
  CKitAppointment* GetAppointmentFromPoint(const CPoint& point) const;
  CKitAppointment* FindRecurrence(DWORD dwID) const;
  void SerializeAppointments(CArchive& ar);

  // ------------------------------------------- clipboard, drag and drop
  // The planner data: a 32-bit count, then the appointments as archived
  // objects. Readers re-base the appointments on a date by the rule of a
  // view type (the zero date keeps them where they are); the caller owns
  // what it receives.
  static UINT GetClipboardFormat() { return s_nClipboardFormat; }
  static BOOL SerializeTo(CFile& file, AppArray& ar);
  static BOOL SerializeTo(CArchive& archive, AppArray& ar);
  static BOOL SerializeFrom(CFile& file, AppArray& ar, int nType, const COleDateTime& date);
  static BOOL SerializeFrom(CArchive& archive, AppArray& ar, int nType, const COleDateTime& date);
  static void MoveAppointments(AppArray& ar, const COleDateTimeSpan& span, BOOL bForward);
  static BOOL HasAppointmentData(COleDataObject* pDataObject);
  BOOL SerializeSelectionTo(CFile& file);
  BOOL Copy();
  BOOL Cut();
  BOOL Paste(const COleDateTime& date = COleDateTime());
  BOOL PasteFromFile(CFile& file, const COleDateTime& date);
  void StartDragDrop();
  void StopDragDrop();
  BOOL OnDropOnDate(COleDataObject* pDataObject, DROPEFFECT dropEffect, const COleDateTime& date) override;
  // An attached calendar's questions: appointments dragged onto its days
  // while the planner is not read-only, and the keys it passes on.
  BOOL IsDropData(COleDataObject* pDataObject) override { return HasAppointmentData(pDataObject); }
  BOOL TakesDrops() override { return !IsReadOnly(); }
  CWnd* GetKeyTarget() override { return this; }
  void OnCalendarGone(CKitCalendar* pCalendar) override {
    if (m_pCalendar == pCalendar) m_pCalendar = nullptr;
  }
  virtual void GetDragScrollRect(CRect& rect);
  virtual BOOL ScrollForDrag(WORD nScrollCode, UINT nPos, BOOL bDoScroll);
  virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave();
  virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragScroll(DWORD dwKeyState, CPoint point);
  CKitPlannerDropTarget& GetDropTarget() { return m_DropTarget; }
  CKitPlannerDropSource& GetDropSource() { return m_DropSource; }

  // --------------------------------------------------------------- printing
  // One page mirroring the current view; a print class derived from
  // CKitPlannerPrint replaces the one the view type picks.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo, CRuntimeClass* pPrintClass = nullptr);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CRuntimeClass* pPrintClass = nullptr);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  // Prints through the print dialog, without a document view.
  void Print();
  CKitPlannerPrint* GetPrinter() const { return m_pPrinter; }

  // ------------------------------------------------------ calendar link
  void SetCalendar(CKitCalendar* pCalendar);
  CKitCalendar* GetCalendar() const { return m_pCalendar; }
  void UpdateCalendarSelection(CKitCalendar* pCalendar = nullptr);
  void UpdateCalendarMarks(CKitCalendar* pCalendar = nullptr);

  // ------------------------------------------------------ input, capture
  BOOL IsCaptured() const { return m_bCaptured; }
  void StartCapture();
  void StopCapture();
  BOOL CanStartDragDrop() const;
  BOOL IsDragDrop() const { return m_bDragDrop; }
  DROPEFFECT GetDragEffect() const { return m_dragEffect; }
  void EnableAppointmentToolTips(BOOL bEnable = TRUE);
  BOOL IsAppointmentToolTipsEnabled() const { return m_bToolTips; }
  int GetToolTipCount() const { return m_nToolTipCount; }
  CToolTipCtrl& GetToolTipCtrl() { return m_ToolTip; }
  CScrollBar& GetScrollBar() { return m_wndScrollBar; }

  CScrollBar* GetScrollBarCtrl(int nBar) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The first day of the week, 1 Sunday .. 7 Saturday as the date type's
  // GetDayOfWeek counts.
  static int s_nFirstDayOfWeek;

 public:
  BOOL m_bReadOnly = FALSE;
  CScrollBar m_wndScrollBar;
  COLORREF m_clrBackground = CLR_DEFAULT;
  int m_nFirstWorkingHour = 9;
  int m_nLastWorkingHour = 18;
  PlannerType m_Type = PLANNER_TYPE_DAY;
  AppArray m_arQueryApps;
  AppList m_lsSelectedApps{10};
  int m_nTimeStepIndex = 0;
  CImageList m_ilUpDown;
  CSize m_szUpDown{0, 0};
  CKitPlannerView* m_pViews[4] = {nullptr, nullptr, nullptr, nullptr};
  CKitPlannerView* m_pCurrentView = nullptr;
  BOOL m_bCaptured = FALSE;
  HWND m_hWndCapturePrev = nullptr;
  CPoint m_ptCaptureStart{0, 0};
  CPoint m_ptCaptureCurrent{0, 0};
  BOOL m_bDragDrop = FALSE;
  DROPEFFECT m_dragEffect = DROPEFFECT_NONE;
  BOOL m_bNotifyParent = TRUE;
  COleDateTime m_dateFirstCalendar;
  COleDateTime m_dateLastCalendar;
  CKitAppointmentBaseStorage* m_pAppsStorage = nullptr;
  CKitPlannerClockIcons* m_pClockIcons = nullptr;
  CKitPlannerPrint* m_pPrinter = nullptr;
  CKitCalendar* m_pCalendar = nullptr;
  CToolTipCtrl m_ToolTip;
  int m_nToolTipCount = 0;
  BOOL m_bToolTips = TRUE;
  CKitPlannerDropTarget m_DropTarget;
  CKitPlannerDropSource m_DropSource;
  // Set while appointments dropped by a move within this control are added
  // back: they are reported as updated, not added. The owner's notification
  // flag is never touched for it.
  BOOL m_bOwnMoveDrop = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // SendMessage to the parent while notifications are on and the window
  // exists; 0 otherwise.
  LRESULT NotifyParent(UINT nMessage, WPARAM wParam, LPARAM lParam);
  // Whether a change to this appointment needs the whole view laid out
  // again (the day views' all-day area may change height).
  BOOL NeedsFullLayout(const CKitAppointment* pApp) const;
  void RelayoutAndRedraw(BOOL bFull);
  // Takes an entry out of the queried array: the array never holds null.
  void DropQueried(CKitAppointment* pApp, BOOL bDelete);
  void CarrySelection(const COleDateTime& dtDay, const COleDateTime& s1, const COleDateTime& s2);
  void RedrawNow();
  void CancelCapture();
  void PaintTo(CDC* pDC);
  // The drops' common middle: selection, own-move removal and adding.
  void AddDropped(AppArray& ar, DROPEFFECT dropEffect, int nArea, const COleDateTime& dtAt, COleDateTime* pLastStart,
                  COleDateTime* pLastFinish);
  void ClipboardFailed();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnTimeChange();
  afx_msg void OnCancelMode();
  afx_msg BOOL OnNeedToolTipText(UINT id, NMHDR* pNMH, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

  static UINT s_nClipboardFormat;
  static CImageList s_ImageList;
  static CSize s_ImageSize;
  static CString s_strToolTip;
};
