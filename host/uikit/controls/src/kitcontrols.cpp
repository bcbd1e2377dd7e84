// Standalone controls: run-time classes.
#include "kitcontrols.h"

IMPLEMENT_DYNCREATE(CKitEdit, CEdit)
IMPLEMENT_DYNCREATE(CKitCalculator, CKitPopupMenuBar)
