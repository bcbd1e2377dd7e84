// The controls hooks' own bodies, and how the controls code finds the current look.
#include "kitcontrolslook.h"

#include "kitglobals.h"

// The hooks here draw nothing: the Boolean ones return FALSE and the others leave their arguments
// as they are. GetInstance asks KitGetAreaLook on every call and keeps no pointer, so a caller
// gets whatever that returns at the time.
CKitControlsLook* CKitControlsLook::GetInstance() { return KitGetAreaLook<CKitControlsLook>(); }

void CKitControlsLook::GetCalendarColors(const CKitCalendar*, CKitCalendarColors&) {}
BOOL CKitControlsLook::OnDrawCalculatorButton(CDC*, CRect, CKitToolbarButton*, CKitVisualManager::ButtonState, int,
                                              CKitCalculator*) {
  return FALSE;
}
BOOL CKitControlsLook::OnDrawCalculatorDisplay(CDC*, CRect, const CString&, BOOL, CKitCalculator*) { return FALSE; }
BOOL CKitControlsLook::OnDrawBrowseButton(CDC*, CRect, CKitEdit*, CKitVisualManager::ButtonState, COLORREF&) {
  return FALSE;
}

void CKitControlsLook::OnDrawEditBorder(CDC*, CRect, BOOL, BOOL, CKitToolbarEditBoxButton*) {}
