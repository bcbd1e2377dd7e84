// The docking hooks' own bodies, and how the docking code finds the current look.
#include "kitdockinglook.h"

#include "kitglobals.h"

// Gives the docking code a look that paints nothing: the background, border, gripper, separator,
// button and slider hooks have empty bodies, and the hooks that owe a colour answer with the bar
// text colour. Callers reach the current look through GetInstance, which asks KitGetAreaLook for
// it.
CKitDockingLook* CKitDockingLook::GetInstance() { return KitGetAreaLook<CKitDockingLook>(); }

void CKitDockingLook::OnFillBarBackground(CDC*, CKitBaseControlBar*, CRect, CRect, BOOL) {}
void CKitDockingLook::OnDrawBarBorder(CDC*, CKitBaseControlBar*, CRect&) {}
void CKitDockingLook::OnDrawBarGripper(CDC*, CRect, BOOL, CKitBaseControlBar*) {}
void CKitDockingLook::OnDrawSeparator(CDC*, CKitBaseControlBar*, CRect, BOOL) {}
// The caption is left unpainted, yet the caller still gets a usable text colour, read from
// globalData at call time.
COLORREF CKitDockingLook::OnDrawDockingBarCaption(CDC*, CKitDockingControlBar*, BOOL, CRect, CRect) {
  return globalData.clrBarText;
}
void CKitDockingLook::OnDrawCaptionButton(CDC*, CKitCaptionButton*, BOOL, BOOL, BOOL, BOOL, int) {}
COLORREF CKitDockingLook::OnFillMiniFrameCaption(CDC*, CRect, CKitMiniFrameWnd*, BOOL) { return globalData.clrBarText; }
void CKitDockingLook::OnDrawMiniFrameBorder(CDC*, CKitMiniFrameWnd*, CRect, CRect) {}
void CKitDockingLook::OnDrawSlider(CDC*, CKitSlider*, CRect, BOOL) {}
void CKitDockingLook::OnFillAutoHideButtonBackground(CDC*, CRect, CKitAutoHideButton*) {}
void CKitDockingLook::OnDrawAutoHideButtonBorder(CDC*, CRect, CRect, CKitAutoHideButton*) {}
COLORREF CKitDockingLook::GetAutoHideButtonTextColor(CKitAutoHideButton*) { return globalData.clrBarText; }
