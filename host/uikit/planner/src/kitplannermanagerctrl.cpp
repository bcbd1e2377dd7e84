// The planner control: creation, views and dates, options, the calendar
// link, painting, the appointment operations and the input routing.
#include <win/assert.h>

#include <algorithm>
#include <set>

#include "kitappointment.h"
#include "kitappointmentstorage.h"
#include "kitcalendarbar.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitplanner.h"
#include "kitplannermanagerview.h"
#include "kitrecurrence.h"
#include "kitstartup.h"

// Runs the planner window around one current view out of four: painting, hit tests and input go to
// that view, while the control keeps what the views share, such as the queried appointments, the
// selection, the mouse capture and the linked calendar. Adding or updating an appointment goes
// through the storage, then a new query and layout, then a message to the parent and new calendar
// marks. The queried array mixes appointments the storage owns with series occurrences this
// control must delete. The selection points into that array, so it has to be cleared before the
// array is refilled.
IMPLEMENT_DYNCREATE(CKitPlannerManagerCtrl, CWnd)

using kitplanner::IsZeroDate;

// Kept as 1 to 7, one more than the 0 to 6 that SetFirstDayOfWeek takes, so Monday is 2. Being
// static, the value is shared by every planner control of the process.
int CKitPlannerManagerCtrl::s_nFirstDayOfWeek = 1;
// Zero until a control has registered the format; CanCopy refuses selected appointments while it
// is zero.
UINT CKitPlannerManagerCtrl::s_nClipboardFormat = 0;
CImageList CKitPlannerManagerCtrl::s_ImageList;
// Zero by zero means that no pictures are loaded. InitImages goes by this size, not by the list's
// handle.
CSize CKitPlannerManagerCtrl::s_ImageSize{0, 0};
// Keeps the text that OnNeedToolTipText hands out by pointer; a local string would be gone by the
// time the tooltip reads it.
CString CKitPlannerManagerCtrl::s_strToolTip;

namespace {
// The clipboard format's name, shared by every process of the suite.
const char kClipboardFormatName[] = "KitPlannerManagerClpFmt";
enum { IDB_PLANNER_UPDOWN = 17059, IDB_PLANNER_IMAGES = 17062 };


// Keeps the day and replaces the whole time of day: 14:35 with nHour 8 gives 08:00:00. nHour has
// to be 0 to 23 for a valid date.
COleDateTime AtHour(const COleDateTime& day, int nHour) {
  return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), nHour, 0, 0);
}

// Registers a rule class once per process, so that the ids of the rules
// stay 1 to 4 however many controls are made.
DWORD RegisterOnce(CRuntimeClass* pClass) {
  CKitRecurrenceRuleRegistrator& reg = CKitRecurrenceRuleRegistrator::Get();
  CArray<DWORD, DWORD> ids;
  reg.GetRuleIDs(ids);
  for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
    // The class is read from a trial object, made for each known id and deleted straight after the
    // comparison.
    CKitRecurrenceBaseRule* pRule = reg.CreateRule(ids[i]);
    // The classes must match exactly: a rule derived from a registered one does not count as the
    // same and gets an id of its own.
    const bool bSame = pRule != nullptr && pRule->GetRuntimeClass() == pClass;
    delete pRule;
    if (bSame) return ids[i];
  }
  return reg.Register(pClass);
}
}  // namespace

// The tooltip entry covers the whole id range because AddToolTipForAppointment numbers its tools
// from 1 upwards, as many as the visible appointments need.
BEGIN_MESSAGE_MAP(CKitPlannerManagerCtrl, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEWHEEL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_WM_TIMECHANGE()
  ON_WM_CANCELMODE()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnNeedToolTipText)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- creation

CKitPlannerManagerCtrl::CKitPlannerManagerCtrl(CRuntimeClass* pStorageClass, CRuntimeClass* pClockIconsClass) {
  // RegisterClipboardFormat returns zero on failure, so the next control constructed tries again.
  if (s_nClipboardFormat == 0) s_nClipboardFormat = ::RegisterClipboardFormat(kClipboardFormatName);
  // The storage has to exist before a view is activated or given a date, since QueryAppointments
  // uses m_pAppsStorage without a test.
  CreateStorage(pStorageClass);
  CreateClockIcons(pClockIconsClass);
  // The order of these calls decides which id each rule class gets when it is first registered;
  // later controls find the same ids again.
  RegisterRule(RUNTIME_CLASS(CKitRecurrenceRuleDaily));
  RegisterRule(RUNTIME_CLASS(CKitRecurrenceRuleWeekly));
  RegisterRule(RUNTIME_CLASS(CKitRecurrenceRuleMonthly));
  RegisterRule(RUNTIME_CLASS(CKitRecurrenceRuleYearly));
  // The array is indexed by the planner type: SetType uses its number directly, and the
  // constructor takes entry 0 as the day view.
  m_pViews[PLANNER_TYPE_DAY] = new CKitPlannerViewDay;
  m_pViews[PLANNER_TYPE_WORK_WEEK] = new CKitPlannerViewWorkWeek;
  m_pViews[PLANNER_TYPE_WEEK] = new CKitPlannerViewWeek;
  m_pViews[PLANNER_TYPE_MONTH] = new CKitPlannerViewMonth;
  {
    CKitLocalResource scope;
    CBitmap bmp;
    if (bmp.LoadBitmap(IDB_PLANNER_UPDOWN)) {
      BITMAP bm = {};
      bmp.GetBitmap(&bm);
      // The bitmap holds two pictures side by side, so one icon is half its width: a 20 by 10
      // bitmap gives two icons of 10 by 10.
      m_szUpDown = CSize(bm.bmWidth / 2, bm.bmHeight);
      m_ilUpDown.Create(m_szUpDown.cx, m_szUpDown.cy, ILC_COLOR24 | ILC_MASK, 2, 0);
      // Pure magenta pixels become the mask and are drawn transparent.
      m_ilUpDown.Add(&bmp, RGB(255, 0, 255));
    }
  }
  char buf[10] = {};
  ::GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_ITIME, buf, 10);
  s_nFirstDayOfWeek = (buf[0] - '0') + 1;
  if (s_nFirstDayOfWeek < 1 || s_nFirstDayOfWeek > 7) s_nFirstDayOfWeek = 1;

  m_pCurrentView = m_pViews[0];
  NV_ASSERT(m_pCurrentView != nullptr, "the day view is always built");
  m_pCurrentView->OnActivate(this, nullptr);
  m_pCurrentView->SetDate(COleDateTime::GetCurrentTime());
  // Start and end are the same moment, so the first selection is an empty range at the first
  // working hour of today.
  const COleDateTime sel = AtHour(m_pCurrentView->GetDate(), m_nFirstWorkingHour);
  m_pCurrentView->SetSelection(sel, sel, TRUE);
}

CKitPlannerManagerCtrl::~CKitPlannerManagerCtrl() {
  // A control destroyed without its window going first still owns its views.
  ClearQuery();
  // Occurrences are freed above, and the view is deactivated while the storage and the icons still
  // exist. The storage goes after the views because the stored appointments belong to it.
  if (m_pCurrentView != nullptr) m_pCurrentView->OnDeactivate(this);
  for (CKitPlannerView*& p : m_pViews) {
    delete p;
    p = nullptr;
  }
  m_pCurrentView = nullptr;
  delete m_pAppsStorage;
  delete m_pClockIcons;
  delete m_pPrinter;
}

// A null class, a class of the wrong base and a failed CreateObject all end in the standard
// storage, so m_pAppsStorage is set on return. The old storage is deleted first, so no queried or
// selected appointment may still point into it; the constructor calls this before any query.
void CKitPlannerManagerCtrl::CreateStorage(CRuntimeClass* pStorageClass) {
  delete m_pAppsStorage;
  m_pAppsStorage = nullptr;
  if (pStorageClass != nullptr && pStorageClass->IsDerivedFrom(RUNTIME_CLASS(CKitAppointmentBaseStorage)))
    m_pAppsStorage = static_cast<CKitAppointmentBaseStorage*>(pStorageClass->CreateObject());
  if (m_pAppsStorage == nullptr) m_pAppsStorage = new CKitAppointmentStorage;
}

// Falls back to the standard icons in the same way as CreateStorage falls back to the standard
// storage.
void CKitPlannerManagerCtrl::CreateClockIcons(CRuntimeClass* pClockIconsClass) {
  delete m_pClockIcons;
  m_pClockIcons = nullptr;
  if (pClockIconsClass != nullptr && pClockIconsClass->IsDerivedFrom(RUNTIME_CLASS(CKitPlannerClockIcons)))
    m_pClockIcons = static_cast<CKitPlannerClockIcons*>(pClockIconsClass->CreateObject());
  if (m_pClockIcons == nullptr) m_pClockIcons = new CKitPlannerClockIcons;
}

BOOL CKitPlannerManagerCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  CString strClass = globalData.RegisterWindowClass("KitPlannerManagerCtrl");
  return CWnd::Create(strClass, "", dwStyle, rect, pParentWnd, nID);
}

int CKitPlannerManagerCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Created with an empty rectangle; its place comes from a later layout.
  m_wndScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this, SCROLLBAR_ID);
  m_DropTarget.Register(this);
  // A tooltip that cannot be created does not fail the window: the tooltip methods test its handle
  // and do nothing without one.
  if (m_ToolTip.Create(this, 0)) {
    m_ToolTip.Activate(TRUE);
    // Setting a maximum width also lets the tooltip break its text into several lines.
    m_ToolTip.SetMaxTipWidth(150);
    m_ToolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  AdjustLayout(FALSE);
  return 0;
}

// All of this runs before CWnd::OnDestroy, while the window handle still exists: the drop target
// is revoked from that handle, and NotifyParent needs it to tell the parent that the appointments
// were removed.
void CKitPlannerManagerCtrl::OnDestroy() {
  m_DropTarget.Revoke();
  RemoveAllAppointments(FALSE);
  if (m_pCurrentView != nullptr) {
    m_pCurrentView->StopEditTimer();
    m_pCurrentView->OnDeactivate(this);
  }
  CWnd::OnDestroy();
}

// ------------------------------------------------------------------ views

void CKitPlannerManagerCtrl::AdjustLayout(BOOL bRedraw) {
  if (m_pCurrentView != nullptr) m_pCurrentView->AdjustLayout(bRedraw);
}

void CKitPlannerManagerCtrl::SetType(int nType, BOOL bRedraw) {
  // An unknown type and the type already shown are ignored without a message to the parent.
  if (nType < 0 || nType > 3 || nType == m_Type) return;
  const int nOldType = m_Type;
  const BOOL bWnd = GetSafeHwnd() != nullptr;
  // Drawing stays off while the view, the range and the selection change one after the other, so
  // that no half-changed state is painted.
  if (bWnd) SetRedraw(FALSE);
  // Occurrences are made anew by the new view's query: only stored
  // appointments can be selected again (a freed occurrence's address may
  // come back as a new one).
  AppList lstSelected;
  for (POSITION pos = m_lsSelectedApps.GetHeadPosition(); pos != nullptr;) {
    CKitAppointment* p = m_lsSelectedApps.GetNext(pos);
    if (!p->IsRecurrenceClone()) lstSelected.AddTail(p);
  }
  CKitPlannerView* pOld = m_pCurrentView;
  // Taken as copies before the old view is deactivated, because the new view may need them below.
  const COleDateTime s1 = pOld->GetSelectionStart(), s2 = pOld->GetSelectionEnd();
  pOld->OnDeactivate(this);
  m_Type = static_cast<PlannerType>(nType);
  m_pCurrentView = m_pViews[nType];
  m_pCurrentView->OnActivate(this, pOld);
  if (nType == PLANNER_TYPE_DAY || nType == PLANNER_TYPE_WORK_WEEK) {
    // The day views start on their first working step: the selection the
    // old view had comes back when it fits in the new range, else the
    // first working hour of its first day.
    const COleDateTime& f = m_pCurrentView->GetDateStart();
    const COleDateTime& l = m_pCurrentView->GetDateEnd();
    COleDateTime start = s1, end = s2;
    // Coming from the week or month view, the first working hour is taken even when the old dates
    // would fit. The comparison relies on those two types being numbered above both day views.
    if (nOldType >= PLANNER_TYPE_WEEK || s1 < f || s1 > l || s2 < f || s2 > l)
      start = end = f + COleDateTimeSpan(0, m_nFirstWorkingHour, 0, 0);
    m_pCurrentView->SetSelection(start, end, FALSE);
  }
  // Looks in the array queried for the new range, so a selected appointment outside that range is
  // left unselected.
  RestoreAppointmentSelection(lstSelected, FALSE);
  if (bWnd) {
    SetRedraw(TRUE);
    if (bRedraw) RedrawNow();
  }
  UpdateCalendarSelection(nullptr);
  UpdateCalendarMarks(nullptr);
  // Sent last, so a parent that calls back from its handler meets the finished new view. The old
  // type is passed first, the new one second.
  NotifyParent(KIT_PLANNER_TYPE_CHANGED, nOldType, nType);
}

COleDateTime CKitPlannerManagerCtrl::GetDate() const { return m_pCurrentView->GetDate(); }
COleDateTime CKitPlannerManagerCtrl::GetDateStart() const { return m_pCurrentView->GetDateStart(); }
COleDateTime CKitPlannerManagerCtrl::GetDateEnd() const { return m_pCurrentView->GetDateEnd(); }
COleDateTime CKitPlannerManagerCtrl::GetSelectionStart() const { return m_pCurrentView->GetSelectionStart(); }
COleDateTime CKitPlannerManagerCtrl::GetSelectionEnd() const { return m_pCurrentView->GetSelectionEnd(); }

void CKitPlannerManagerCtrl::SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw) {
  m_pCurrentView->SetSelection(sel1, sel2, bRedraw);
}

// A zero date from the view means there is no day under the point. It is still written to date, so
// callers must go by the result.
BOOL CKitPlannerManagerCtrl::GetDateFromPoint(COleDateTime& date, const CPoint& point) const {
  date = m_pCurrentView->GetDateFromPoint(point);
  return !IsZeroDate(date);
}

// RDW_UPDATENOW paints before the call returns, so layout and array must be in order beforehand.
// Without a window nothing happens.
void CKitPlannerManagerCtrl::RedrawNow() {
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The selection follows a new date with its time of day and its length;
// ends outside the new range fall back to the first working hour.
void CKitPlannerManagerCtrl::CarrySelection(const COleDateTime& dtDay, const COleDateTime& s1,
                                            const COleDateTime& s2) {
  COleDateTime start(dtDay.GetYear(), dtDay.GetMonth(), dtDay.GetDay(), s1.GetHour(), s1.GetMinute(),
                     s1.GetSecond());
  COleDateTime finish = start;
  // A selection made backwards comes out forwards: from 11:00 to 10:00 start and finish are both
  // 11:00 on the new day, then start moves back by the hour, giving 10:00 to 11:00.
  if (s1 < s2)
    finish = start + (s2 - s1);
  else
    start -= (s1 - s2);
  CKitPlannerView* v = m_pCurrentView;
  if (start < v->GetDateStart() || start > v->GetDateEnd() || finish < v->GetDateStart() ||
      finish > v->GetDateEnd()) {
    start = finish = AtHour(start, m_nFirstWorkingHour);
  }
  v->SetSelection(start, finish, FALSE);
}

void CKitPlannerManagerCtrl::SetDate(const COleDateTime& date, BOOL bRedraw) {
  CKitPlannerView* v = m_pCurrentView;
  // The time of day is dropped first, so another hour of the current day counts as no change and
  // returns at once.
  const COleDateTime d = CKitPlannerView::DayOf(date);
  if (d == v->GetDate()) return;
  const COleDateTime f = v->GetDateStart(), l = v->GetDateEnd();
  const BOOL bWnd = GetSafeHwnd() != nullptr;
  if (m_Type == PLANNER_TYPE_WEEK || m_Type == PLANNER_TYPE_MONTH) {
    // When the day is already shown and its page would start on the same date, moving the date and
    // the selection is enough and no new range is needed. A shown day whose page starts elsewhere
    // takes the full way through SetDate of the view.
    if (f <= d && d <= l && v->CalcRangeStart(d) == f) {
      ClearAppointmentSelection(FALSE);
      v->m_Date = d;
      v->SetSelection(d, d, TRUE);
    } else {
      v->SetDate(d);
    }
  } else {
    if (bWnd) SetRedraw(FALSE);
    const COleDateTime s1 = v->GetSelectionStart(), s2 = v->GetSelectionEnd();
    // When several days are shown side by side, a visible day becomes the current one without
    // moving the range. With one column the range has to move.
    if (v->GetDayCount() > 1 && f <= d && d <= l) {
      v->m_Date = d;
    } else if (m_Type == PLANNER_TYPE_WORK_WEEK && f <= d && d <= f + COleDateTimeSpan(6, 23, 59, 59)) {
      // A day after the shown work week but within seven days of its start, such as the Saturday
      // after a Monday start, changes neither date nor range. Drawing has to be turned on again
      // before this early return, and OnDateChanged then puts the calendar's selection back to the
      // shown days.
      if (bWnd) SetRedraw(TRUE);
      OnDateChanged();
      return;
    } else {
      v->SetDate(d);
      // A weekend date picked in another week lies past the new work week's end: for Saturday the
      // 18th with a range of Monday the 13th to Friday the 17th, the date becomes the 13th.
      if (m_Type == PLANNER_TYPE_WORK_WEEK && d > v->GetDateEnd()) v->m_Date = v->GetDateStart();
    }
    CarrySelection(d, s1, s2);
    if (bWnd) {
      SetRedraw(TRUE);
      if (bRedraw) RedrawNow();
    }
  }
  OnDateChanged();
}

void CKitPlannerManagerCtrl::SetToday(BOOL bRedraw) { SetDate(COleDateTime::GetCurrentTime(), bRedraw); }

void CKitPlannerManagerCtrl::SetDateInterval(const COleDateTime& date1, const COleDateTime& date2, BOOL bRedraw) {
  const BOOL bWnd = GetSafeHwnd() != nullptr;
  if (bWnd) SetRedraw(FALSE);
  CKitCalendar* pCalendar = m_pCalendar;
  // Unlinked for the duration, so that SetType does not push its intermediate range into the
  // calendar. OnDateChanged at the end brings the calendar up to date once.
  m_pCalendar = nullptr;
  const LONG n = kitplanner::WholeDays(date2 - date1);
  // The span counts the days between both ends, so 6 is a full week. From the 1st to the 7th gives
  // the week view if the 1st is the first day of a week, otherwise a day view of seven columns;
  // from the 1st to the 14th (13) gives the month view.
  if (n == 6 && date1 == CKitPlannerView::GetFirstWeekDay(date1, s_nFirstDayOfWeek)) {
    SetType(PLANNER_TYPE_WEEK, FALSE);
    // The week view's range begins on a Monday, so the start moves forward to the next one: with
    // weeks starting on Sunday, Sunday the 5th gives a range from Monday the 6th to the end of
    // Sunday the 12th.
    COleDateTime w = CKitPlannerView::DayOf(date1);
    while (w.GetDayOfWeek() != 2) w += COleDateTimeSpan(1, 0, 0, 0);
    m_pCurrentView->m_DateStart = w;
    m_pCurrentView->m_DateEnd = w + COleDateTimeSpan(6, 23, 59, 59);
    m_pCurrentView->SetDate(w);
  } else if (n > 6) {
    SetType(PLANNER_TYPE_MONTH, FALSE);
    m_pCurrentView->SetDateInterval(date1, date2);
  } else {
    // The old type and selection must be read before SetType changes both. A selection from the
    // week or month view is not carried over, and the one SetType set stays.
    const BOOL bWasDay = m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK;
    const COleDateTime s1 = GetSelectionStart(), s2 = GetSelectionEnd();
    SetType(PLANNER_TYPE_DAY, FALSE);
    m_pCurrentView->SetDateInterval(date1, date2);
    if (bWasDay) CarrySelection(m_pCurrentView->GetDate(), s1, s2);
  }
  if (bWnd) {
    SetRedraw(TRUE);
    if (bRedraw) RedrawNow();
  }
  // Put back only while still linked: the owner may have destroyed or
  // replaced the calendar when it heard of the type change.
  if (m_pCalendar == nullptr && pCalendar != nullptr && pCalendar == GetLinkedCalendar()) m_pCalendar = pCalendar;
  // Called after the calendar is linked again, otherwise it would miss this change.
  OnDateChanged();
}

// The setting is shared by all planner controls, while range, query and layout are redone here for
// this control.
void CKitPlannerManagerCtrl::SetFirstDayOfWeek(int nDay) {
  NV_ASSERT(nDay >= 0 && nDay <= 6, "the first day of the week is 0 to 6");
  if (s_nFirstDayOfWeek == nDay + 1) return;
  s_nFirstDayOfWeek = nDay + 1;
  CKitPlannerView* v = m_pCurrentView;
  // The length is kept, so the range moves as a whole and shows as many days as before.
  const COleDateTimeSpan length = v->GetDateEnd() - v->GetDateStart();
  v->m_DateStart = v->CalcRangeStart(v->GetDate());
  v->m_DateEnd = v->m_DateStart + length;
  // Must come before the layout, which arranges the queried appointments.
  QueryAppointments();
  AdjustLayout(TRUE);
}

void CKitPlannerManagerCtrl::SetWorkingHours(int nFirstHour, int nLastHour, BOOL bRedraw) {
  NV_ASSERT(0 <= nFirstHour && nLastHour <= 23 && nFirstHour < nLastHour, "working hours within the day");
  if (nFirstHour == m_nFirstWorkingHour && nLastHour == m_nLastWorkingHour) return;
  m_nFirstWorkingHour = nFirstHour;
  m_nLastWorkingHour = nLastHour;
  AdjustLayout(bRedraw);
}

void CKitPlannerManagerCtrl::SetTimeStepIndex(int nIndex, BOOL bRedraw) {
  NV_ASSERT(nIndex >= 0 && nIndex <= 6, "time step index 0 to 6");
  if (nIndex == m_nTimeStepIndex) return;
  m_nTimeStepIndex = nIndex;
  AdjustLayout(bRedraw);
}

void CKitPlannerManagerCtrl::SetBackgroundColor(COLORREF clr, BOOL bRedraw) {
  if (clr == m_clrBackground) return;
  m_clrBackground = clr;
  if (bRedraw) RedrawNow();
}

void CKitPlannerManagerCtrl::SetReadOnly(BOOL bReadOnly) {
  if (bReadOnly == m_bReadOnly) return;
  m_bReadOnly = bReadOnly;
  // Closes an edit box left open from before the switch.
  if (GetSafeHwnd() != nullptr) m_pCurrentView->EndEditing();
}

void CKitPlannerManagerCtrl::SetWeekendInOneCell(BOOL bSet) {
  m_pCurrentView->SetWeekendInOneCell(bSet);
  if (s_nFirstDayOfWeek != 2) OnDateChanged();
}
BOOL CKitPlannerManagerCtrl::IsWeekendInOneCell() const { return m_pCurrentView->IsWeekendInOneCell(); }
void CKitPlannerManagerCtrl::SetFinishTimeShown(BOOL bSet) { m_pCurrentView->SetFinishTimeShown(bSet); }
BOOL CKitPlannerManagerCtrl::IsFinishTimeShown() const { return m_pCurrentView->IsFinishTimeShown(); }
void CKitPlannerManagerCtrl::SetTimeIconsShown(BOOL bSet) { m_pCurrentView->SetTimeIconsShown(bSet); }
BOOL CKitPlannerManagerCtrl::AreTimeIconsShown() const { return m_pCurrentView->AreTimeIconsShown(); }

// -------------------------------------------------------- shared pictures

void CKitPlannerManagerCtrl::SetImages(UINT nResID, int cxImage) {
  // An id of 0 turns into a null name, which empties the shared list.
  SetImages(nResID != 0 ? MAKEINTRESOURCE(nResID) : nullptr, cxImage);
}

void CKitPlannerManagerCtrl::SetImages(LPCTSTR lpszResourceName, int cxImage) {
  if (s_ImageList.GetSafeHandle() != nullptr) s_ImageList.DeleteImageList();
  // Reset before any early return: after a failed load or a null name the size stays zero, and the
  // next InitImages loads the built-in pictures.
  s_ImageSize = CSize(0, 0);
  if (lpszResourceName == nullptr || cxImage <= 0) return;
  CBitmap bmp;
  if (!bmp.LoadBitmap(lpszResourceName)) return;
  BITMAP bm = {};
  bmp.GetBitmap(&bm);
  UINT nFlags = ILC_MASK;
  // The list takes the bitmap's own colour depth. Other depths, such as a monochrome bitmap, leave
  // the mask flag alone and so get the default depth.
  switch (bm.bmBitsPixel) {
    case 4:
      nFlags |= ILC_COLOR4;
      break;
    case 8:
      nFlags |= ILC_COLOR8;
      break;
    case 16:
      nFlags |= ILC_COLOR16;
      break;
    case 24:
      nFlags |= ILC_COLOR24;
      break;
    case 32:
      nFlags |= ILC_COLOR32;
      break;
    default:
      break;
  }
  // The bitmap is a strip of pictures: 160 pixels wide with cxImage 16 gives 10. A remainder of
  // the division is not counted.
  if (!s_ImageList.Create(cxImage, bm.bmHeight, nFlags, bm.bmWidth / cxImage, 0)) return;
  s_ImageList.Add(&bmp, RGB(255, 0, 255));
  s_ImageSize = CSize(cxImage, bm.bmHeight);
}

void CKitPlannerManagerCtrl::InitImages() {
  // Pictures set earlier through SetImages are kept; the built-in ones are loaded at the first use
  // without any.
  if (s_ImageSize != CSize(0, 0)) return;
  CKitLocalResource scope;
  SetImages(IDB_PLANNER_IMAGES, 16);
}

void CKitPlannerManagerCtrl::DrawImageIcon(CDC* pDC, const CPoint& pt, int nIndex) {
  InitImages();
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || s_ImageList.GetSafeHandle() == nullptr) return;
  // An index outside the list draws nothing.
  if (nIndex < 0 || nIndex >= s_ImageList.GetImageCount()) return;
  s_ImageList.Draw(pDC, nIndex, pt, ILD_NORMAL);
}

CSize CKitPlannerManagerCtrl::GetImageSize() {
  InitImages();
  return s_ImageSize;
}

// Index 0 or 1, anything else gives null. ExtractIcon makes a new icon at every call, which the
// caller has to destroy.
HICON CKitPlannerManagerCtrl::GetUpDownIcon(int nIndex) {
  if (m_ilUpDown.GetSafeHandle() == nullptr || nIndex < 0 || nIndex > 1) return nullptr;
  return m_ilUpDown.ExtractIcon(nIndex);
}

CSize CKitPlannerManagerCtrl::GetClockIconSize() const {
  return m_pClockIcons != nullptr ? m_pClockIcons->GetIconSize() : CSize(0, 0);
}

void CKitPlannerManagerCtrl::DrawClockIcon(CDC* pDC, const CPoint& point, const COleDateTime& time) const {
  if (m_pClockIcons != nullptr) m_pClockIcons->DrawIcon(pDC, point, time);
}

DWORD CKitPlannerManagerCtrl::RegisterRule(CRuntimeClass* pRuleClass) { return RegisterOnce(pRuleClass); }
CKitRecurrenceBaseRule* CKitPlannerManagerCtrl::CreateRule(DWORD dwRuleID) {
  return CKitRecurrenceRuleRegistrator::Get().CreateRule(dwRuleID);
}
void CKitPlannerManagerCtrl::GetRuleIDs(CArray<DWORD, DWORD>& arIDs) {
  CKitRecurrenceRuleRegistrator::Get().GetRuleIDs(arIDs);
}

// Windows numbers its day names from Monday, so nDay 0 is Monday and 6 is Sunday, unlike the
// Sunday-based numbers of SetFirstDayOfWeek. If the lookup fails, the zeroed buffer gives an empty
// string.
CString CKitPlannerManagerCtrl::GetLocaleDayName(int nDay) {
  char buf[100] = {};
  ::GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + nDay, buf, 100);
  return CString(buf);
}

// The message comes back to OnGetFont and so gives the current view's font. The result is the font
// that was selected before, which the caller must select again when done; null means nothing has
// to be put back.
CFont* CKitPlannerManagerCtrl::SelectWindowFont(CDC* pDC) {
  if (pDC == nullptr || GetSafeHwnd() == nullptr) return nullptr;
  HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (hFont == nullptr) return nullptr;
  return pDC->SelectObject(CFont::FromHandle(hFont));
}

// ---------------------------------------------------------- notifications

LRESULT CKitPlannerManagerCtrl::NotifyParent(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  // SendMessage runs the parent's handler before returning, so the handler may call back into this
  // control. With messages off or no parent the answer is 0, which the remove methods take as
  // consent to remove just the appointment asked about.
  if (!m_bNotifyParent || GetSafeHwnd() == nullptr) return 0;
  CWnd* pParent = GetParent();
  return pParent != nullptr ? pParent->SendMessage(nMessage, wParam, lParam) : 0;
}

void CKitPlannerManagerCtrl::OnDateChanged() {
  if (m_pCalendar != nullptr && m_pCalendar->GetSafeHwnd() != nullptr) {
    // Comes first because selecting other dates can make the calendar show other months. The marks
    // are then renewed only if its visible range differs from the one remembered at the last
    // check.
    UpdateCalendarSelection(nullptr);
    if (m_pCalendar->m_dateFirst != m_dateFirstCalendar || m_pCalendar->m_dateLast != m_dateLastCalendar) {
      m_dateFirstCalendar = m_pCalendar->m_dateFirst;
      m_dateLastCalendar = m_pCalendar->m_dateLast;
      UpdateCalendarMarks(nullptr);
    }
  } else {
    UpdateCalendarMarks(nullptr);
  }
  NotifyParent(KIT_PLANNER_DATE_CHANGED, 0, 0);
}

// ----------------------------------------------------------- calendar link

void CKitPlannerManagerCtrl::SetCalendar(CKitCalendar* pCalendar) {
  // A calendar let go of no longer passes drops and keys to this control.
  if (m_pCalendar != nullptr && m_pCalendar != pCalendar) m_pCalendar->ForgetPlanner(this);
  m_pCalendar = pCalendar;
  // Forgetting the remembered range makes the next OnDateChanged see a difference and mark the new
  // calendar.
  m_dateFirstCalendar = m_dateLastCalendar = COleDateTime();
  if (pCalendar != nullptr) pCalendar->SetPlanner(this);
}

void CKitPlannerManagerCtrl::UpdateCalendarSelection(CKitCalendar* pCalendar) {
  // Null stands for the linked calendar; without one, or before its window exists, nothing is
  // done.
  if (pCalendar == nullptr) pCalendar = m_pCalendar;
  if (pCalendar == nullptr || pCalendar->GetSafeHwnd() == nullptr) return;
  CList<DATE, DATE&> lst;
  pCalendar->GetSelectedDates(lst);
  DATE lo = 0, hi = 0;
  // Stays TRUE for an empty selection, so that the zeros in lo and hi are not taken for dates.
  BOOL bFirst = TRUE;
  for (POSITION pos = lst.GetHeadPosition(); pos != nullptr;) {
    DATE d = lst.GetNext(pos);
    if (bFirst || d < lo) lo = d;
    if (bFirst || d > hi) hi = d;
    bFirst = FALSE;
  }
  COleDateTime start = m_pCurrentView->GetDateStart();
  const int nCount = m_pCurrentView->GetDayCount();
  // The week view's range starts on Monday, the calendar's row on the chosen first day. With weeks
  // starting on Sunday, a range from Monday the 6th selects Sunday the 5th to Saturday the 11th.
  if (m_Type == PLANNER_TYPE_WEEK && s_nFirstDayOfWeek != 2)
    start = CKitPlannerView::GetFirstWeekDay(start, s_nFirstDayOfWeek);
  start = CKitPlannerView::DayOf(start);
  const COleDateTime last = start + COleDateTimeSpan(nCount - 1, 0, 0, 0);
  // An unchanged selection is not set again. The test compares both ends and does not look for
  // gaps between them.
  if (!bFirst && COleDateTime(lo) == start && COleDateTime(hi) == last) return;
  CList<DATE, DATE&> dates;
  for (int i = 0; i < nCount; ++i) {
    // A named variable is needed because the list takes its elements by non-const reference.
    DATE d = (start + COleDateTimeSpan(i, 0, 0, 0)).m_dt;
    dates.AddTail(d);
  }
  pCalendar->SetSelectedDates(dates, FALSE, TRUE);
}

void CKitPlannerManagerCtrl::UpdateCalendarMarks(CKitCalendar* pCalendar) {
  if (pCalendar == nullptr) pCalendar = m_pCalendar;
  if (pCalendar == nullptr || pCalendar->GetSafeHwnd() == nullptr) return;
  const COleDateTime first = CKitPlannerView::DayOf(pCalendar->m_dateFirst);
  // Runs to the last second of the last visible day, so appointments late on that day are found
  // too.
  const COleDateTime last = CKitPlannerView::DayOf(pCalendar->m_dateLast) + COleDateTimeSpan(0, 23, 59, 59);
  AppArray ar;
  // Uses an array of its own and leaves the view's query alone. The occurrences made for it belong
  // to this method and are deleted in the loop below, while stored appointments stay with the
  // storage.
  QueryAppointments(ar, first, last);
  // The set keeps a day with several appointments once, and in date order.
  std::set<DATE> dates;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    CKitAppointment* pApp = ar[i];
    // All-day appointments put no mark in the calendar.
    if (!pApp->IsAllDay()) {
      COleDateTime s = pApp->GetStart();
      dates.insert(CKitPlannerView::DayOf(s).m_dt);
      COleDateTime f = pApp->GetFinish();
      if (!CKitPlannerView::IsSameDay(s, f)) {
        s = CKitPlannerView::DayOf(s);
        // A finish at exactly midnight does not occupy the day it names: from the 10th at 22:00 to
        // the 12th at 00:00 marks the 10th and 11th, and to the 11th at 00:00 marks just the 10th.
        if (f.GetHour() == 0 && f.GetMinute() == 0 && f.GetSecond() == 0) f -= COleDateTimeSpan(1, 0, 0, 0);
        f = CKitPlannerView::DayOf(f);
        for (COleDateTime d = s + COleDateTimeSpan(1, 0, 0, 0); d <= f; d += COleDateTimeSpan(1, 0, 0, 0))
          dates.insert(d.m_dt);
      }
    }
    if (pApp->IsRecurrenceClone()) delete pApp;
  }
  CArray<DATE, DATE&> marks;
  // An appointment found by the query may begin before or end after the calendar's visible days;
  // those days are left out here.
  for (DATE d : dates)
    if (first.m_dt <= d && d <= last.m_dt) marks.Add(d);
  pCalendar->MarkDates(marks, TRUE);
}

// -------------------------------------------------------------- painting

BOOL CKitPlannerManagerCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitPlannerManagerCtrl::PaintTo(CDC* pDC) {
  pDC->SetBkMode(TRANSPARENT);
  CFont* pOldFont = m_pCurrentView->SelectFont(pDC);
  OnDraw(pDC);
  // The old font goes back before the device context is released or reused.
  if (pOldFont != nullptr) pDC->SelectObject(pOldFont);
}

void CKitPlannerManagerCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rectClient;
  GetClientRect(rectClient);
  CDC memDC;
  CBitmap bmp;
  // The view is drawn into a bitmap and copied in one step, which avoids flicker. If the bitmap
  // cannot be made, the same drawing goes straight to the window.
  if (memDC.CreateCompatibleDC(&dc) && bmp.CreateCompatibleBitmap(&dc, rectClient.Width(), rectClient.Height())) {
    CBitmap* pOldBmp = memDC.SelectObject(&bmp);
    PaintTo(&memDC);
    dc.BitBlt(rectClient.left, rectClient.top, rectClient.Width(), rectClient.Height(), &memDC, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before it is destroyed, and bmp is destroyed
    // before memDC.
    memDC.SelectObject(pOldBmp);
  } else {
    PaintTo(&dc);
  }
}

void CKitPlannerManagerCtrl::OnDraw(CDC* pDC) {
  CRect rect;
  GetClientRect(rect);
  // Drawing ends at the view's right edge and leaves out the strip beyond it.
  rect.right = m_pCurrentView->GetViewRect().right;
  m_pCurrentView->OnPaint(pDC, rect);
}

void CKitPlannerManagerCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  AdjustLayout(TRUE);
}

LRESULT CKitPlannerManagerCtrl::OnSetFont(WPARAM wParam, LPARAM) {
  m_pCurrentView->SetFont(reinterpret_cast<HFONT>(wParam));
  // Laid out and redrawn whatever the message's redraw flag says, since sizes can depend on the
  // font.
  AdjustLayout(TRUE);
  return 0;
}

LRESULT CKitPlannerManagerCtrl::OnGetFont(WPARAM, LPARAM) {
  CFont* pFont = m_pCurrentView->GetFont();
  return reinterpret_cast<LRESULT>(pFont != nullptr ? pFont->GetSafeHandle() : nullptr);
}

// CWnd's scroll functions ask this method for the bar to work on, so vertical scrolling acts on
// the child control instead of a window scroll bar.
CScrollBar* CKitPlannerManagerCtrl::GetScrollBarCtrl(int nBar) const {
  if (nBar == SB_HORZ || m_wndScrollBar.GetSafeHwnd() == nullptr) return nullptr;
  return const_cast<CScrollBar*>(&m_wndScrollBar);
}

// ---------------------------------------------------------- appointments

BOOL CKitPlannerManagerCtrl::CanCopy() const {
  CKitPlannerView* v = m_pCurrentView;
  // While the edit box is open its text can be copied, even with no appointment selected.
  if (GetSafeHwnd() != nullptr && ::GetDlgItem(GetSafeHwnd(), EDIT_ID) != nullptr && v != nullptr) return TRUE;
  return s_nClipboardFormat != 0 && m_lsSelectedApps.GetCount() > 0;
}
BOOL CKitPlannerManagerCtrl::CanCut() const { return CanCopy() && !m_bReadOnly; }

// In the day views, all-day and multi-day appointments sit in a band above the hours, and a change
// in its rows moves the grid. Those need AdjustLayout; for others RelayoutAndRedraw places the
// appointments alone.
BOOL CKitPlannerManagerCtrl::NeedsFullLayout(const CKitAppointment* pApp) const {
  return pApp != nullptr && (pApp->IsAllDay() || pApp->IsMultiDay()) &&
         (m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK);
}

void CKitPlannerManagerCtrl::RelayoutAndRedraw(BOOL bFull) {
  if (GetSafeHwnd() == nullptr) return;
  if (bFull)
    m_pCurrentView->AdjustLayout(FALSE);
  else
    m_pCurrentView->AdjustAppointments();
  RedrawNow();
}

void CKitPlannerManagerCtrl::QueryAppointments(AppArray& ar, const COleDateTime& date1, const COleDateTime& date2) {
  m_pAppsStorage->Query(ar, date1, date2);
}

void CKitPlannerManagerCtrl::QueryAppointments() {
  const COleDateTime first = m_pCurrentView->GetDateStart(), last = m_pCurrentView->GetDateEnd();
  NV_ASSERT(!(last < first), "a view's range runs forwards");
  // The selection must go first: clearing it calls SetSelected on each entry, and ClearQuery is
  // about to delete the occurrences among them.
  ClearAppointmentSelection(FALSE);
  ClearQuery();
  QueryAppointments(m_arQueryApps, first, last);
}

// Deletes the occurrences and merely forgets the stored appointments. A selection that still holds
// occurrences would dangle, so callers clear it first.
void CKitPlannerManagerCtrl::ClearQuery() {
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i)
    if (m_arQueryApps[i] != nullptr && m_arQueryApps[i]->IsRecurrenceClone()) delete m_arQueryApps[i];
  m_arQueryApps.RemoveAll();
}

// Removing an entry compacts the array, so that sorting, drawing and hit
// tests never meet a hole between two queries.
void CKitPlannerManagerCtrl::DropQueried(CKitAppointment* pApp, BOOL bDelete) {
  // bDelete is TRUE for occurrences, which this control frees, and FALSE for appointments that are
  // then handed to the storage's Remove.
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    if (m_arQueryApps[i] == pApp) {
      m_arQueryApps.RemoveAt(i);
      break;
    }
  }
  POSITION pos = m_lsSelectedApps.Find(pApp);
  if (pos != nullptr) m_lsSelectedApps.RemoveAt(pos);
  if (bDelete) delete pApp;
}

BOOL CKitPlannerManagerCtrl::AddAppointment(CKitAppointment* pApp, BOOL bQuery, BOOL bRedraw) {
  if (pApp == nullptr) return FALSE;
  // An occurrence is taken in as an exception of its series and freed by
  // the storage: what the layout and the owner need is read first, and the
  // owner hears of the series.
  const BOOL bFull = NeedsFullLayout(pApp);
  const BOOL bClone = pApp->IsRecurrenceClone();
  const DWORD dwID = pApp->GetRecurrenceID();
  if (!m_pAppsStorage->Add(pApp)) return FALSE;
  CKitAppointment* pNotify = pApp;
  if (bClone) {
    pNotify = FindRecurrence(dwID);
    // A clone whose series is not stored was kept as a plain appointment.
    if (pNotify == nullptr) pNotify = pApp;
  }
  // A caller adding many appointments can pass FALSE and query once at the end; the calendar marks
  // are then left for later too.
  if (bQuery) QueryAppointments();
  if (bRedraw) RelayoutAndRedraw(bFull);
  // Appointments moved within the control come back as updates.
  NotifyParent(m_bOwnMoveDrop ? KIT_PLANNER_UPDATE_APPOINTMENT : KIT_PLANNER_ADD_APPOINTMENT, 0,
               reinterpret_cast<LPARAM>(pNotify));
  if (bQuery) UpdateCalendarMarks(nullptr);
  return TRUE;
}

BOOL CKitPlannerManagerCtrl::UpdateAppointment(CKitAppointment* pApp, const COleDateTime& dtOld, BOOL bQuery,
                                               BOOL bRedraw) {
  if (pApp == nullptr) return FALSE;
  // An updated occurrence becomes an exception of its series; the object
  // stays the control's, in the queried array, until a query frees it: then
  // the owner hears of the series, read before.
  const BOOL bClone = pApp->IsRecurrenceClone();
  const DWORD dwID = pApp->GetRecurrenceID();
  if (!m_pAppsStorage->Update(pApp, dtOld, FALSE)) return FALSE;
  CKitAppointment* pNotify = pApp;
  if (bQuery && bClone)
    if (CKitAppointment* series = FindRecurrence(dwID)) pNotify = series;
  if (bQuery) {
    QueryAppointments();
  } else {
    // Without a new query the array keeps its objects, but a changed time can put them out of
    // order, so they are sorted before being placed.
    if (m_arQueryApps.GetSize() > 0)
      CKitPlannerView::SortAppointments(m_arQueryApps, static_cast<int>(m_arQueryApps.GetSize()));
    m_pCurrentView->AdjustAppointments();
  }
  if (bRedraw && GetSafeHwnd() != nullptr) {
    m_pCurrentView->AdjustAppointments();
    RedrawNow();
  }
  NotifyParent(KIT_PLANNER_UPDATE_APPOINTMENT, 0, reinterpret_cast<LPARAM>(pNotify));
  if (bQuery) UpdateCalendarMarks(nullptr);
  return TRUE;
}

BOOL CKitPlannerManagerCtrl::RemoveAppointment(CKitAppointment* pApp, BOOL bQuery, BOOL bRedraw) {
  if (pApp == nullptr) return FALSE;
  // The parent is asked before anything is removed. An answer of -1 refuses; 1 for an occurrence
  // removes its whole series; any other answer removes the given appointment.
  const LRESULT nAnswer = NotifyParent(KIT_PLANNER_REMOVE_APPOINTMENT, 0, reinterpret_cast<LPARAM>(pApp));
  if (nAnswer == -1) return FALSE;
  BOOL bFull = NeedsFullLayout(pApp);
  // Zero means that no other occurrences have to be dropped from the array.
  DWORD dwID = 0;
  if (pApp->IsRecurrenceClone() && nAnswer == 1) {
    dwID = pApp->GetRecurrenceID();
    CKitAppointment* pMaster = FindRecurrence(dwID);
    if (pMaster == nullptr) return FALSE;
    // The clone that was asked about goes with the other occurrences.
    pApp = pMaster;
    if (!bFull) bFull = NeedsFullLayout(pApp);
  } else if (pApp->IsRecurrence()) {
    dwID = pApp->GetRecurrenceID();
  }
  if (dwID != 0) {
    // Walked from the end because DropQueried closes the gap: going forwards, the entry that moves
    // into the freed place would be skipped.
    for (INT_PTR i = m_arQueryApps.GetSize() - 1; i >= 0; --i) {
      CKitAppointment* p = m_arQueryApps[i];
      if (p != pApp && p->IsRecurrenceClone() && p->GetRecurrenceID() == dwID) DropQueried(p, TRUE);
    }
  }
  // Taken out of the array and the selection before the storage lets go of it, so that a later
  // ClearQuery or SetSelected does not touch a freed object.
  DropQueried(pApp, FALSE);
  m_pAppsStorage->Remove(pApp);
  if (bQuery) QueryAppointments();
  if (bRedraw) RelayoutAndRedraw(bFull);
  if (bQuery) UpdateCalendarMarks(nullptr);
  return TRUE;
}

void CKitPlannerManagerCtrl::RemoveSelectedAppointments(BOOL bQuery, BOOL bRedraw) {
  std::set<DWORD> removedSeries;
  // Objects freed during the walk: occurrences of a series removed as a
  // whole may still stand later in the selection.
  std::set<const CKitAppointment*> gone;
  BOOL bFull = FALSE;
  AppList lst;
  // The walk goes over a copy, since DropQueried removes entries from the real selection on the
  // way.
  lst.AddTail(&m_lsSelectedApps);
  for (POSITION pos = lst.GetHeadPosition(); pos != nullptr;) {
    CKitAppointment* pApp = lst.GetNext(pos);
    if (pApp == nullptr || gone.count(pApp) != 0) continue;
    if (!bFull) bFull = NeedsFullLayout(pApp);
    const LRESULT nAnswer = NotifyParent(KIT_PLANNER_REMOVE_APPOINTMENT, 0, reinterpret_cast<LPARAM>(pApp));
    if (nAnswer == -1) continue;
    if (pApp->IsRecurrenceClone() && nAnswer == 1) {
      const DWORD dwID = pApp->GetRecurrenceID();
      CKitAppointment* pMaster = FindRecurrence(dwID);
      if (pMaster == nullptr) continue;
      removedSeries.insert(dwID);
      if (!bFull) bFull = NeedsFullLayout(pMaster);
      // The series' occurrences in the array go with it and are not asked
      // about again.
      for (INT_PTR i = m_arQueryApps.GetSize() - 1; i >= 0; --i) {
        CKitAppointment* p = m_arQueryApps[i];
        if (p->IsRecurrenceClone() && p->GetRecurrenceID() == dwID) {
          // Read before the occurrence is deleted. One appointment that needs the full layout is
          // enough for the whole call.
          if (!bFull) bFull = NeedsFullLayout(p);
          gone.insert(p);
          DropQueried(p, TRUE);
        }
      }
      gone.insert(pMaster);
      DropQueried(pMaster, FALSE);
      m_pAppsStorage->Remove(pMaster);
      continue;
    }
    gone.insert(pApp);
    DropQueried(pApp, FALSE);
    m_pAppsStorage->Remove(pApp);
  }
  // Appointments the parent refused to remove are still selected here and lose their selection
  // too.
  ClearAppointmentSelection(FALSE);
  // One query and one layout serve the whole walk.
  if (bQuery) QueryAppointments();
  if (bRedraw) RelayoutAndRedraw(bFull);
  if (bQuery) UpdateCalendarMarks(nullptr);
}

void CKitPlannerManagerCtrl::RemoveSelectedAppointmentsQuietly(BOOL bQuery, BOOL bRedraw) {
  // The former value is put back rather than TRUE, so a call made while messages are already off
  // leaves them off. With messages off nobody can refuse or choose the whole series, so selected
  // occurrences are removed one by one.
  const BOOL bNotify = m_bNotifyParent;
  m_bNotifyParent = FALSE;
  RemoveSelectedAppointments(bQuery, bRedraw);
  m_bNotifyParent = bNotify;
}

BOOL CKitPlannerManagerCtrl::RemoveAllAppointments(BOOL bRedraw) {
  // Read before the removal, so that the parent is not told when there was nothing to remove.
  const BOOL bWasEmpty = m_pAppsStorage->IsEmpty();
  // The selection goes with the query it points into, also when the storage
  // then refuses to let go of its appointments.
  ClearAppointmentSelection(FALSE);
  ClearQuery();
  if (!m_pAppsStorage->RemoveAll()) return FALSE;
  // Laid out again before the redraw: the up and down icons of days that were
  // full go with their appointments, and an all-day band with its rows.
  if (bRedraw && GetSafeHwnd() != nullptr) AdjustLayout(FALSE);
  if (bRedraw) RedrawNow();
  if (!bWasEmpty) NotifyParent(KIT_PLANNER_REMOVE_ALL_APPOINTMENTS, 0, 0);
  UpdateCalendarMarks(nullptr);
  return TRUE;
}

void CKitPlannerManagerCtrl::ClearAppointmentSelection(BOOL bRedraw) {
  for (POSITION pos = m_lsSelectedApps.GetHeadPosition(); pos != nullptr;) m_lsSelectedApps.GetNext(pos)->SetSelected(FALSE);
  m_lsSelectedApps.RemoveAll();
  if (bRedraw) RedrawNow();
}

void CKitPlannerManagerCtrl::SelectAppointment(CKitAppointment* pApp, BOOL bSelect, BOOL bRedraw) {
  if (pApp == nullptr) return;
  // The appointment's own flag and the list change together. Find keeps an appointment selected
  // twice from standing in the list twice.
  pApp->SetSelected(bSelect);
  POSITION pos = m_lsSelectedApps.Find(pApp);
  if (bSelect && pos == nullptr) m_lsSelectedApps.AddTail(pApp);
  if (!bSelect && pos != nullptr) m_lsSelectedApps.RemoveAt(pos);
  if (bRedraw) RedrawNow();
}

void CKitPlannerManagerCtrl::RestoreAppointmentSelection(const AppList& lst, BOOL bRedraw) {
  ClearAppointmentSelection(FALSE);
  if (lst.IsEmpty()) return;
  BOOL bAny = FALSE;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    // The pointers in lst are compared, not followed, so entries that are no longer in the queried
    // array simply drop out.
    if (lst.Find(m_arQueryApps[i]) != nullptr) {
      SelectAppointment(m_arQueryApps[i], TRUE, FALSE);
      bAny = TRUE;
    }
  }
  if (bAny && bRedraw) RedrawNow();
}

CKitAppointment* CKitPlannerManagerCtrl::GetAppointmentFromPoint(const CPoint& point) const {
  return m_pCurrentView != nullptr ? m_pCurrentView->GetAppointmentAtPoint(point) : nullptr;
}

CKitAppointment* CKitPlannerManagerCtrl::FindRecurrence(DWORD dwID) const {
  return m_pAppsStorage->FindRecurrence(dwID);
}

void CKitPlannerManagerCtrl::SerializeAppointments(CArchive& ar) {
  if (ar.IsStoring()) {
    AppArray all;
    m_pAppsStorage->QueryAll(all);
    // The list just carries the pointers to the archive; its destructor does not delete the
    // objects, which stay with the storage.
    CObList lst;
    for (INT_PTR i = 0; i < all.GetSize(); ++i) lst.AddTail(all[i]);
    lst.Serialize(ar);
    return;
  }
  RemoveAllAppointments(FALSE);
  // The storage owns each appointment once; a failed read frees what it
  // read and leaves the storage empty.
  CObList lst;
  lst.SerializeOwned(ar);
  for (POSITION pos = lst.GetHeadPosition(); pos != nullptr;) {
    CObject* pObj = lst.GetNext(pos);
    // Objects of another class are not taken in and are freed here, since nothing else would own
    // them.
    if (pObj != nullptr && pObj->IsKindOf(RUNTIME_CLASS(CKitAppointment)))
      m_pAppsStorage->Add(static_cast<CKitAppointment*>(pObj));
    else
      delete pObj;
  }
  // Adding to the storage does not fill the array, so it is queried once after the last
  // appointment.
  QueryAppointments();
  AdjustLayout(TRUE);
  UpdateCalendarMarks(nullptr);
}

// -------------------------------------------------------------- hit tests

int CKitPlannerManagerCtrl::HitTest(const CPoint& point) const { return m_pCurrentView->HitTest(point); }
int CKitPlannerManagerCtrl::HitTestArea(const CPoint& point) const { return m_pCurrentView->HitTestArea(point); }
int CKitPlannerManagerCtrl::HitTestAppointment(const CPoint& point) const {
  return m_pCurrentView->HitTestAppointment(point);
}

// --------------------------------------------------------------- printing

BOOL CKitPlannerManagerCtrl::OnPreparePrinting(CPrintInfo* pInfo, CRuntimeClass* pPrintClass) {
  // A class that is not a planner print class is ignored, and the page is chosen by the current
  // view.
  if (pPrintClass != nullptr && !pPrintClass->IsDerivedFrom(RUNTIME_CLASS(CKitPlannerPrint))) pPrintClass = nullptr;
  if (pPrintClass == nullptr) {
    switch (m_Type) {
      case PLANNER_TYPE_DAY:
        // A day view with several columns prints on the dual page, one with a single day on the
        // day page.
        pPrintClass = m_pCurrentView->GetDayCount() > 1 ? RUNTIME_CLASS(CKitPlannerPrintDual)
                                                         : RUNTIME_CLASS(CKitPlannerPrintDay);
        break;
      case PLANNER_TYPE_MONTH:
        pPrintClass = RUNTIME_CLASS(CKitPlannerPrintMonth);
        break;
      // The work week and the week share the week page.
      default:
        pPrintClass = RUNTIME_CLASS(CKitPlannerPrintWeek);
        break;
    }
  }
  // A printer left from an earlier preparation is replaced, so preparing twice does not leak.
  delete m_pPrinter;
  m_pPrinter = static_cast<CKitPlannerPrint*>(pPrintClass->CreateObject());
  if (m_pPrinter == nullptr) return FALSE;
  m_pPrinter->OnPreparePrinting(pInfo);
  return TRUE;
}

void CKitPlannerManagerCtrl::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CRuntimeClass* pPrintClass) {
  // Callers that skipped the preparation get it here.
  if (m_pPrinter == nullptr) OnPreparePrinting(pInfo, pPrintClass);
  if (m_pPrinter != nullptr) m_pPrinter->OnBeginPrinting(pDC, pInfo, this);
}

void CKitPlannerManagerCtrl::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (m_pPrinter != nullptr) m_pPrinter->OnPrint(pDC, pInfo);
}

void CKitPlannerManagerCtrl::OnEndPrinting(CDC*, CPrintInfo*) {
  delete m_pPrinter;
  m_pPrinter = nullptr;
  AdjustLayout(TRUE);
}

void CKitPlannerManagerCtrl::Print() {
  CPrintInfo info;
  OnPreparePrinting(&info, nullptr);
  CPrintDialog* pDialog = info.m_pPD;
  pDialog->m_pd.nFromPage = static_cast<WORD>(info.GetMinPage());
  pDialog->m_pd.nToPage = static_cast<WORD>(info.GetMaxPage());
  pDialog->m_pd.nCopies = 1;
  if (pDialog->DoModal() != IDOK) {
    // A cancelled dialog or a missing printer still has to go through OnEndPrinting, which deletes
    // the printer object made above.
    OnEndPrinting(nullptr, nullptr);
    return;
  }
  HDC hDC = pDialog->GetPrinterDC();
  // The dialog may not have made a device context itself, so one is created from its chosen
  // printer.
  if (hDC == nullptr) hDC = pDialog->CreatePrinterDC();
  if (hDC == nullptr) {
    OnEndPrinting(nullptr, nullptr);
    return;
  }
  CDC dc;
  dc.Attach(hDC);
  dc.m_bPrinting = TRUE;
  CString strTitle;
  strTitle.LoadString(0xE000);
  dc.StartDoc(strTitle);
  // The drawing area is the page's printable size in device pixels and has to be set before
  // OnBeginPrinting gets the info.
  info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  OnBeginPrinting(&dc, &info, nullptr);
  // One page is printed, whatever range and number of copies the dialog returned.
  dc.StartPage();
  OnPrint(&dc, &info);
  // Kept until after OnEndPrinting, because it decides whether the document is finished or
  // aborted: EndPage returns zero or less on failure.
  const int nEnd = dc.EndPage();
  OnEndPrinting(&dc, &info);
  if (nEnd > 0)
    dc.EndDoc();
  else
    dc.AbortDoc();
  // Detached first, otherwise the CDC destructor would delete the handle a second time.
  dc.Detach();
  ::DeleteDC(hDC);
}

// ------------------------------------------------------------------ input

void CKitPlannerManagerCtrl::StartCapture() {
  if (m_bCaptured) return;
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  // Both points start out equal, so CanStartDragDrop sees no movement until the mouse moves.
  m_ptCaptureStart = m_ptCaptureCurrent = pt;
  m_pCurrentView->StartCapture();
  HWND hPrev = ::SetCapture(GetSafeHwnd());
  // Remembers another window that held the capture, so StopCapture can return it; null when there
  // was none or it was this window.
  m_hWndCapturePrev = hPrev != GetSafeHwnd() ? hPrev : nullptr;
  m_bCaptured = TRUE;
}

void CKitPlannerManagerCtrl::StopCapture() {
  if (!m_bCaptured) return;
  // Cleared first: the view's update of a resized appointment may redraw.
  m_bCaptured = FALSE;
  m_pCurrentView->StopCapture();
  m_ptCaptureStart = m_ptCaptureCurrent = CPoint(0, 0);
  // Released just when this window still has it, so a capture another window has since taken is
  // left alone.
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  if (m_hWndCapturePrev != nullptr) {
    // The former window may have been destroyed during the drag.
    if (::IsWindow(m_hWndCapturePrev)) ::SetCapture(m_hWndCapturePrev);
    m_hWndCapturePrev = nullptr;
  }
}

BOOL CKitPlannerManagerCtrl::CanStartDragDrop() const {
  if (m_bDragDrop || m_pCurrentView == nullptr || !m_pCurrentView->CanStartDragDrop() || m_lsSelectedApps.IsEmpty())
    return FALSE;
  const int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
  // A rectangle centred on the press point. With a drag width of 4 and a press at x 100 it covers
  // 98 to 101, since the right edge at 102 is outside; moving to 102 or to 97 starts a drag.
  CRect rect(m_ptCaptureStart.x - cx / 2, m_ptCaptureStart.y - cy / 2, 0, 0);
  rect.right = rect.left + cx;
  rect.bottom = rect.top + cy;
  return !rect.PtInRect(m_ptCaptureCurrent);
}

void CKitPlannerManagerCtrl::CancelCapture() {
  StopDragDrop();
  StopCapture();
}

LRESULT CKitPlannerManagerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_bCaptured) {
    // Escape and Ctrl+Break end a drag or a range selection.
    const bool bKey = message == WM_KEYDOWN && (wParam == VK_CANCEL || wParam == VK_ESCAPE);
    // Within the mouse messages, all but moving and the left button's down and up cancel the
    // capture: a right click, a double click or the wheel does.
    const bool bMouse = message >= WM_MOUSEMOVE && message <= 0x020D && message != WM_MOUSEMOVE &&
                        message != WM_LBUTTONDOWN && message != WM_LBUTTONUP;
    if (bKey || bMouse) {
      CancelCapture();
      CWnd::OnCancelMode();
    }
  }
  // The message that cancelled the capture is still handled in the normal way afterwards.
  return CWnd::WindowProc(message, wParam, lParam);
}

void CKitPlannerManagerCtrl::OnCancelMode() {
  CancelCapture();
  CWnd::OnCancelMode();
}

void CKitPlannerManagerCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  const int nHit = m_pCurrentView->HitTest(point);
  if (nHit == CKitPlannerView::HT_UPICON || nHit == CKitPlannerView::HT_DOWNICON) {
    // A nonzero answer means the parent has dealt with the click itself.
    if (NotifyParent(KIT_PLANNER_ICONUPDOWN_CLICK, nHit, 0) != 0) return;
    // In the week and month views the down icon opens its day in the day view. Clicks on other
    // icons go on to the view below.
    if (nHit == CKitPlannerView::HT_DOWNICON && (m_Type == PLANNER_TYPE_WEEK || m_Type == PLANNER_TYPE_MONTH)) {
      SetRedraw(FALSE);
      // Must be read before SetType, because the same point means another date in the day view.
      const COleDateTime date = m_pCurrentView->GetDateFromPoint(point);
      SetType(PLANNER_TYPE_DAY, FALSE);
      if (!IsZeroDate(date) && date != GetDate()) SetDate(date, TRUE);
      SetRedraw(TRUE);
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return;
    }
  }
  const COleDateTime dateBefore = GetDate();
  // TRUE from the view asks for the mouse capture, for a selection or drag that may follow.
  if (m_pCurrentView->OnLButtonDown(nFlags, point))
    StartCapture();
  else
    CWnd::OnLButtonDown(nFlags, point);
  // The view can change its date during the click without going through SetDate, so the calendar
  // and the parent are informed from here.
  if (GetDate() != dateBefore) OnDateChanged();
}

void CKitPlannerManagerCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  // Read before StopCapture, which clears the flag and ends the view's own capture.
  const BOOL bWasCaptured = m_bCaptured;
  const COleDateTime start = m_pCurrentView->m_CaptureStart, current = m_pCurrentView->m_CaptureCurrent;
  StopDragDrop();
  StopCapture();
  if (!m_pCurrentView->OnLButtonUp(nFlags, point)) CWnd::OnLButtonUp(nFlags, point);
  // Counts as choosing a time range when the mouse was dragged from one time to another and no
  // appointment is selected.
  if (bWasCaptured && start != current && m_lsSelectedApps.IsEmpty()) {
    // A drag upwards has its start after its current time, so the two are put in order.
    COleDateTime s = start < current ? start : current;
    COleDateTime f = start < current ? current : start;
    // In the day views the current time is the beginning of the last step covered. With steps of
    // 30 minutes a drag from 10:00 to 11:00 gives 10:00 to 11:30.
    if (m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK) f += m_pCurrentView->GetTimeStep();
    OnSelectTimeRange(s, f);
  }
}

void CKitPlannerManagerCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (!m_pCurrentView->OnLButtonDblClk(nFlags, point)) CWnd::OnLButtonDblClk(nFlags, point);
  NotifyParent(KIT_PLANNER_LBUTTONDBLCLK, nFlags, MAKELPARAM(point.x, point.y));
}

void CKitPlannerManagerCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  if (!m_pCurrentView->OnRButtonDown(nFlags, point)) CWnd::OnRButtonDown(nFlags, point);
}

void CKitPlannerManagerCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  // Stored first because CanStartDragDrop measures the distance to this point.
  if (m_bCaptured) m_ptCaptureCurrent = point;
  if (m_bCaptured && (nFlags & MK_LBUTTON) && CanStartDragDrop()) StartDragDrop();
  if (!m_pCurrentView->OnMouseMove(nFlags, point)) CWnd::OnMouseMove(nFlags, point);
}

BOOL CKitPlannerManagerCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_pCurrentView->OnSetCursor(pWnd, nHitTest, message)) return TRUE;
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CKitPlannerManagerCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  // Editing ends before the view scrolls, so the edit box is not left behind over other content.
  m_pCurrentView->EndEditing();
  const COleDateTime dateBefore = GetDate();
  const BOOL bResult = m_pCurrentView->OnMouseWheel(nFlags, zDelta, pt);
  // In the week and month views scrolling moves the date, and the calendar and parent must follow.
  // The same test stands in OnVScroll.
  if (bResult && (m_Type == PLANNER_TYPE_WEEK || m_Type == PLANNER_TYPE_MONTH) && GetDate() != dateBefore)
    OnDateChanged();
  return bResult;
}

void CKitPlannerManagerCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  const COleDateTime dateBefore = GetDate();
  if (!m_pCurrentView->OnVScroll(nSBCode, nPos, pScrollBar)) CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
  if ((m_Type == PLANNER_TYPE_WEEK || m_Type == PLANNER_TYPE_MONTH) && GetDate() != dateBefore) OnDateChanged();
}

void CKitPlannerManagerCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const COleDateTime dateBefore = GetDate();
  if (!m_pCurrentView->OnKeyDown(nChar, nRepCnt, nFlags)) CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  if (GetDate() != dateBefore) OnDateChanged();
  // Sent for every key, handled or not, after the view and any change of date.
  NotifyParent(KIT_PLANNER_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CKitPlannerManagerCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (!m_pCurrentView->OnTimer(nIDEvent)) CWnd::OnTimer(nIDEvent);
}

void CKitPlannerManagerCtrl::OnTimeChange() {
  // A changed system clock is treated like a tick of the day views' current-time timer, without
  // waiting for the next one.
  if (m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK) m_pCurrentView->OnTimer(NOW_TIMER_ID);
}

void CKitPlannerManagerCtrl::OnSelectTimeRange(const COleDateTime& start, const COleDateTime& finish) {
  // The planner manager view takes the range; other parents do not.
  if (auto* pView = dynamic_cast<CKitPlannerManagerView*>(GetParent())) pView->OnSelectTimeRange(start, finish);
}

// --------------------------------------------------------------- tooltips

BOOL CKitPlannerManagerCtrl::PreTranslateMessage(MSG* pMsg) {
  // The tooltip learns of mouse movement through the relayed messages, so without them it would
  // not appear.
  if (m_nToolTipCount > 0 && m_ToolTip.GetSafeHwnd() != nullptr) m_ToolTip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

void CKitPlannerManagerCtrl::EnableAppointmentToolTips(BOOL bEnable) {
  if (bEnable == m_bToolTips) return;
  m_bToolTips = bEnable;
  if (GetSafeHwnd() != nullptr) UpdateToolTips();
}

void CKitPlannerManagerCtrl::UpdateToolTips() {
  // Tools keep the rectangles they were added with, so they are all rebuilt from the queried
  // appointments; this has to be repeated when those move.
  ClearToolTips();
  if (!m_bToolTips) return;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i)
    if (m_arQueryApps[i] != nullptr) AddToolTipForAppointment(m_arQueryApps[i]);
}

void CKitPlannerManagerCtrl::ClearToolTips() {
  // Tool ids run from 1 to m_nToolTipCount without gaps, which lets this loop find them all.
  if (m_ToolTip.GetSafeHwnd() != nullptr)
    for (int i = 1; i <= m_nToolTipCount; ++i) m_ToolTip.DelTool(this, i);
  m_nToolTipCount = 0;
}

void CKitPlannerManagerCtrl::AddToolTipForAppointment(CKitAppointment* pApp) {
  if (pApp == nullptr || m_ToolTip.GetSafeHwnd() == nullptr) return;
  const BOOL bVertical = m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK;
  auto add = [&](CRect rect) {
    pApp->AdjustToolTipRect(rect, bVertical);
    // Counted before use, so the first tool gets id 1 as ClearToolTips expects.
    ++m_nToolTipCount;
    // With the callback text no string is stored: the tooltip asks through OnNeedToolTipText when
    // it is about to show.
    m_ToolTip.AddTool(this, LPSTR_TEXTCALLBACK, rect, m_nToolTipCount);
  };
  const CKitAppointmentDSExMap& parts = pApp->GetDrawParts();
  // An appointment drawn in several pieces gets a tool for each visible piece that needs one;
  // otherwise its single rectangle is used.
  if (!parts.IsEmpty()) {
    for (int i = 0; i < parts.GetCount(); ++i) {
      auto* p = static_cast<CKitAppointmentDrawStructEx*>(parts.GetByIndex(i));
      if (p->IsVisible() && p->IsToolTipNeeded()) add(p->GetRect());
    }
  } else if (pApp->IsVisibleDraw() && pApp->IsToolTipNeeded()) {
    add(pApp->GetRectDraw());
  }
}

BOOL CKitPlannerManagerCtrl::OnNeedToolTipText(UINT, NMHDR* pNMH, LRESULT*) {
  // Requests from other tooltip windows are left to their own handlers.
  if (!m_bToolTips || m_nToolTipCount == 0 || m_ToolTip.GetSafeHwnd() == nullptr ||
      pNMH->hwndFrom != m_ToolTip.GetSafeHwnd())
    return FALSE;
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  // The appointment is found from the cursor position, not from the tool's id, so no table from
  // ids to appointments is needed.
  CKitAppointment* pApp = GetAppointmentFromPoint(pt);
  if (pApp == nullptr) return FALSE;
  s_strToolTip = pApp->GetToolTipText();
  if (s_strToolTip.IsEmpty()) return FALSE;
  auto* pTTT = reinterpret_cast<NMTTDISPINFO*>(pNMH);
  pTTT->lpszText = const_cast<LPSTR>(s_strToolTip.GetString());
  m_ToolTip.SetFont(m_pCurrentView->GetFont(), FALSE);
  return TRUE;
}
