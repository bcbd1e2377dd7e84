// The customize hooks' own bodies, and how the customize code finds the current look.
#include "kitcustomizelook.h"

#include "kitglobals.h"

CKitCustomizeLook* CKitCustomizeLook::GetInstance() { return KitGetAreaLook<CKitCustomizeLook>(); }

void CKitCustomizeLook::OnDrawEditBorder(CDC*, CRect, BOOL, BOOL, CKitToolbarEditBoxButton*) {}
