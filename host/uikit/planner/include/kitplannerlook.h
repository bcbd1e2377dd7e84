// The drawing hooks of the planner area's own classes: the planner views'
// captions, working hours, lines and the now marker.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// planner code reaches it through GetInstance, which sees the one global look
// through this class (KitGetAreaLook). Its own bodies draw nothing and answer
// neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitPlannerView;

class CKitPlannerLook {
 public:
  virtual ~CKitPlannerLook() = default;

  // The current look, seen as the planner hooks.
  static CKitPlannerLook* GetInstance();

  virtual COLORREF OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday, BOOL bIsSelected,
                                        BOOL bNoBorder = FALSE);
  virtual void OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours);
  // The manager's line colour (kept with its system colours).
  virtual COLORREF GetPlannerLineColor(CKitPlannerView* pView, BOOL bWorkingHours, BOOL bHourLine);
  virtual void OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect);
};
