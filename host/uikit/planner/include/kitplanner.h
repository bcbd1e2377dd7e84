// The planner control and its views: what the looks read of them. Fields
// and queries carry the values of a fresh control; the planner work fills
// in the behaviour and keeps these names.
#pragma once

#include <mfc.h>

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
};
