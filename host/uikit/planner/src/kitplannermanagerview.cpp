// The planner in a document view.
#include <win/assert.h>

#include "kitplannermanagerview.h"

#include "kitplanner.h"
#include "kitstartup.h"

// Hosts a planner control as a child window that fills an MFC view. Window events, edit commands
// and printing calls that reach the view are passed on to m_wndPlanner, mostly after a check that
// its window exists. In the other direction, the planner's notification messages arrive in
// WindowProc, which unpacks them and calls one handler each. The setters at the end hand settings
// to the control, most of them only when the value differs.
IMPLEMENT_DYNCREATE(CKitPlannerManagerView, CView)

BEGIN_MESSAGE_MAP(CKitPlannerManagerView, CView)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_TIMECHANGE()
  ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
  ON_COMMAND(ID_EDIT_CUT, OnEditCut)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
  ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

int CKitPlannerManagerView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  // The child starts with an empty rectangle and gets its real size in OnSize. Returning -1 makes
  // Windows abandon the creation of the view.
  if (!m_wndPlanner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0)) return -1;
  return 0;
}

// Returning TRUE reports the background as erased, so the view paints nothing beneath the child
// that covers it, which would show as flicker.
BOOL CKitPlannerManagerView::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitPlannerManagerView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A size message may come before the child exists, hence the handle check. SWP_NOZORDER makes
  // the null insert-after argument irrelevant.
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER);
}

void CKitPlannerManagerView::OnSetFocus(CWnd* pOldWnd) {
  CView::OnSetFocus(pOldWnd);
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.SetFocus();
}

void CKitPlannerManagerView::OnTimeChange() {
  // Windows sends WM_TIMECHANGE to top-level windows, so a child learns of a clock change only if
  // its parents pass it down.
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.SendMessage(WM_TIMECHANGE);
}

void CKitPlannerManagerView::OnEditCopy() {
  if (m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanCopy()) m_wndPlanner.Copy();
}
void CKitPlannerManagerView::OnUpdateEditCopy(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanCopy());
}
void CKitPlannerManagerView::OnEditCut() {
  if (m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanCut()) m_wndPlanner.Cut();
}
void CKitPlannerManagerView::OnUpdateEditCut(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanCut());
}
void CKitPlannerManagerView::OnEditPaste() {
  if (m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanPaste()) m_wndPlanner.Paste(COleDateTime());
}
void CKitPlannerManagerView::OnUpdateEditPaste(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndPlanner.GetSafeHwnd() != nullptr && m_wndPlanner.CanPaste());
}

LRESULT CKitPlannerManagerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The cast is made before the message is known. pApp may be used only in the three branches
  // whose lParam carries an appointment.
  auto* pApp = reinterpret_cast<CKitAppointment*>(lParam);
  if (message == KIT_PLANNER_ADD_APPOINTMENT) {
    OnAppointmentAdded(pApp);
    return 0;
  }
  if (message == KIT_PLANNER_UPDATE_APPOINTMENT) {
    OnAppointmentUpdated(pApp);
    return 0;
  }
  // Unlike adding and updating, removal returns the handler's own result to the sender.
  if (message == KIT_PLANNER_REMOVE_APPOINTMENT) return OnAppointmentRemoved(pApp);
  if (message == KIT_PLANNER_REMOVE_ALL_APPOINTMENTS) {
    OnAllAppointmentsRemoved();
    return 0;
  }
  if (message == KIT_PLANNER_TYPE_CHANGED) {
    OnTypeChanged(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }
  if (message == KIT_PLANNER_DATE_CHANGED) {
    OnDateChanged();
    return 0;
  }
  if (message == KIT_PLANNER_LBUTTONDBLCLK) {
    // The halves of lParam are cast to short so that negative coordinates survive: 0xFFFB becomes
    // -5, not 65531.
    OnDblClk(static_cast<UINT>(wParam), CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    return 0;
  }
  if (message == KIT_PLANNER_KEYDOWN) {
    OnKeyDownNotify(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  if (message == KIT_PLANNER_ICONUPDOWN_CLICK)
    return OnUpDownIconClick(wParam == static_cast<WPARAM>(CKitPlannerView::HT_UPICON)) ? 1 : 0;
  // Everything else goes to the base class, which also dispatches the message map above.
  return CView::WindowProc(message, wParam, lParam);
}

BOOL CKitPlannerManagerView::OnPreparePrinting(CPrintInfo* pInfo) {
  // The planner goes first, so that what it puts in pInfo is already there when DoPreparePrinting
  // shows the print dialog.
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.OnPreparePrinting(pInfo, nullptr);
  return DoPreparePrinting(pInfo);
}

void CKitPlannerManagerView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.OnBeginPrinting(pDC, pInfo, nullptr);
}

void CKitPlannerManagerView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.OnPrint(pDC, pInfo);
}

void CKitPlannerManagerView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) {
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.OnEndPrinting(pDC, pInfo);
}

void CKitPlannerManagerView::SetType(int nType) {
  if (m_wndPlanner.GetType() != nType) m_wndPlanner.SetType(nType, TRUE);
}
void CKitPlannerManagerView::SetTimeStepIndex(int nIndex) {
  if (m_wndPlanner.GetTimeStepIndex() != nIndex) m_wndPlanner.SetTimeStepIndex(nIndex, TRUE);
}
void CKitPlannerManagerView::SetToday() {
  if (m_wndPlanner.GetSafeHwnd() != nullptr) m_wndPlanner.SetToday(TRUE);
}
void CKitPlannerManagerView::SetWeekendInOneCell(BOOL bSet) {
  if (m_wndPlanner.IsWeekendInOneCell() != bSet) m_wndPlanner.SetWeekendInOneCell(bSet);
}
void CKitPlannerManagerView::SetFinishTimeShown(BOOL bSet) {
  if (m_wndPlanner.IsFinishTimeShown() != bSet) m_wndPlanner.SetFinishTimeShown(bSet);
}
void CKitPlannerManagerView::SetTimeIconsShown(BOOL bSet) {
  if (m_wndPlanner.AreTimeIconsShown() != bSet) m_wndPlanner.SetTimeIconsShown(bSet);
}
void CKitPlannerManagerView::SetFirstDayOfWeek(int nDay) {
  // The first day of the week is read from the class, not from this control, so it is a setting
  // that all planners share.
  if (CKitPlannerManagerCtrl::GetFirstDayOfWeek() != nDay) m_wndPlanner.SetFirstDayOfWeek(nDay);
}
void CKitPlannerManagerView::SetWorkingHours(int nFirstHour, int nLastHour) {
  m_wndPlanner.SetWorkingHours(nFirstHour, nLastHour, TRUE);
}
void CKitPlannerManagerView::SetReadOnly(BOOL bReadOnly) {
  if (m_wndPlanner.IsReadOnly() != bReadOnly) m_wndPlanner.SetReadOnly(bReadOnly);
}
BOOL CKitPlannerManagerView::GetDateFromPoint(COleDateTime& date, const CPoint& point) const {
  // The conversion needs the child's window, so callers must wait until OnCreate has succeeded.
  NV_ASSERT(m_wndPlanner.GetSafeHwnd() != nullptr, "dates come from the planner's window");
  return m_wndPlanner.GetDateFromPoint(date, point);
}
