// The planner control and its views: what the looks read of them. Fields
// and queries carry the values of a fresh control; the planner work fills
// in the behaviour and keeps these names.
#pragma once

#include <mfc.h>

class CKitAppointment;
class CKitAppointmentDrawStruct;
class CKitAppointmentDrawStructEx;

class CKitPlannerManagerCtrl : public CWnd {
  DECLARE_DYNCREATE(CKitPlannerManagerCtrl)
 public:
  enum PlannerType { PLANNER_TYPE_DAY, PLANNER_TYPE_WORK_WEEK, PLANNER_TYPE_WEEK, PLANNER_TYPE_MONTH };
  // CLR_DEFAULT while the control has no colour of its own: the look's applies.
  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  void SetBackgroundColor(COLORREF clr) { m_clrBackground = clr; }
  PlannerType GetType() const { return m_Type; }
  void SetType(PlannerType type) { m_Type = type; }

  COLORREF m_clrBackground = CLR_DEFAULT;
  PlannerType m_Type = PLANNER_TYPE_DAY;
};

// The base of the planner views: not a window, owned by the control.
class CKitPlannerView : public CObject {
  DECLARE_DYNAMIC(CKitPlannerView)
 public:
  CKitPlannerView() = default;
  explicit CKitPlannerView(CKitPlannerManagerCtrl* pPlanner) : m_pPlanner(pPlanner) {}
  CKitPlannerManagerCtrl* GetPlanner() const { return m_pPlanner; }
  CKitPlannerManagerCtrl* m_pPlanner = nullptr;

  // Draws one on-screen piece of an appointment; the views fill it in.
  virtual void DrawAppointment(CDC*, CKitAppointment*, CKitAppointmentDrawStructEx*) {}

  // Date and text helpers shared by the control, the storage, the views and
  // printing. Days of the week count 1 Sunday to 7 Saturday.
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
};

// The base of the objects that print the planner. Appointments hand each
// printed piece back to it.
class CKitPlannerPrint : public CObject {
  DECLARE_DYNCREATE(CKitPlannerPrint)
 public:
  virtual void DrawAppointment(CDC*, CKitAppointment*, CKitAppointmentDrawStruct*) {}
};
