// The planner hooks' own bodies, and how the planner code finds the current look.
#include "kitplannerlook.h"

#include "kitglobals.h"

CKitPlannerLook* CKitPlannerLook::GetInstance() { return KitGetAreaLook<CKitPlannerLook>(); }

COLORREF CKitPlannerLook::OnFillPlannerCaption(CDC*, CKitPlannerView*, CRect, BOOL, BOOL, BOOL) {
  return globalData.clrBarText;
}
void CKitPlannerLook::OnFillPlanner(CDC*, CKitPlannerView*, CRect, BOOL) {}
COLORREF CKitPlannerLook::GetPlannerLineColor(CKitPlannerView*, BOOL, BOOL) {
  // The colour is refreshed with the manager's system colours: a look's own
  // field, or the current manager's when that one draws no planner and these
  // bodies answer for it.
  const auto* manager = dynamic_cast<const CKitVisualManager*>(this);
  return (manager ? manager : CKitVisualManager::GetInstance())->m_clrPlannerLine;
}
void CKitPlannerLook::OnDrawPlannerTimeLine(CDC*, CKitPlannerView*, CRect) {}
