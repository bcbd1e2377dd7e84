// Planner: run-time classes.
#include "kitplanner.h"

IMPLEMENT_DYNCREATE(CKitPlannerManagerCtrl, CWnd)
IMPLEMENT_DYNAMIC(CKitPlannerView, CObject)
