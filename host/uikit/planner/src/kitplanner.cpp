// Planner: run-time classes.
#include "kitplanner.h"

IMPLEMENT_DYNCREATE(CKitPlannerPrint, CObject)
