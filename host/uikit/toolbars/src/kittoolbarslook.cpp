// The toolbars hooks' own bodies, and how the toolbars code finds the current look.
#include "kittoolbarslook.h"

#include "kitglobals.h"

// Gives the toolbars' look its plain fallback behaviour. The drawing hooks have empty bodies and
// so paint nothing, while the two text colour hooks answer from globalData. Callers reach the look
// in use through GetInstance, which leaves the search to KitGetAreaLook.
CKitToolbarsLook* CKitToolbarsLook::GetInstance() { return KitGetAreaLook<CKitToolbarsLook>(); }

void CKitToolbarsLook::OnDrawMenuBorder(CDC*, CKitPopupMenu*, CRect) {}
void CKitToolbarsLook::OnDrawComboDropButton(CDC*, CRect, BOOL, BOOL, BOOL, CKitToolbarComboBoxButton*) {}
void CKitToolbarsLook::OnDrawComboBorder(CDC*, CRect, BOOL, BOOL, BOOL, CKitToolbarComboBoxButton*) {}
void CKitToolbarsLook::OnFillButtonInterior(CDC*, CKitToolbarButton*, CRect, CKitVisualManager::ButtonState) {}
void CKitToolbarsLook::OnDrawButtonBorder(CDC*, CKitToolbarButton*, CRect, CKitVisualManager::ButtonState) {}
void CKitToolbarsLook::OnDrawButtonSeparator(CDC*, CKitToolbarButton*, CRect, CKitVisualManager::ButtonState, BOOL) {}
// The colour reference is left untouched, so the caller's own text colour stands.
void CKitToolbarsLook::OnHighlightMenuItem(CDC*, CKitToolbarMenuButton*, CRect, COLORREF&) {}
void CKitToolbarsLook::OnDrawMenuButtonSplit(CDC*, CKitToolbarMenuButton*, CRect, BOOL, BOOL) {}
// Only bDisabled decides the colour; the unnamed flag before it has no effect here.
COLORREF CKitToolbarsLook::GetMenuItemTextColor(CKitToolbarMenuButton*, BOOL, BOOL bDisabled) {
  return bDisabled ? globalData.clrGrayedText : globalData.clrBarText;
}
void CKitToolbarsLook::OnDrawMenuCheck(CDC*, CKitToolbarMenuButton*, CRect, BOOL, BOOL) {}
COLORREF CKitToolbarsLook::GetToolbarButtonTextColor(CKitToolbarButton*, CKitVisualManager::ButtonState) {
  return globalData.clrBarText;
}
void CKitToolbarsLook::OnDrawFloatingToolbarBorder(CDC*, CKitToolBar*, CRect, CRect) {}
