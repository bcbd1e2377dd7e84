// The frames hooks' own bodies, and how the frames code finds the current look.
#include "kitframeslook.h"

#include "kitglobals.h"

CKitFramesLook* CKitFramesLook::GetInstance() { return KitGetAreaLook<CKitFramesLook>(); }

void CKitFramesLook::OnDrawStatusBarPaneBorder(CDC*, CKitStatusBar*, CRect, UINT, UINT) {}
void CKitFramesLook::OnDrawStatusBarProgress(CDC*, CKitStatusBar*, CRect, int, int, COLORREF, COLORREF, COLORREF,
                                             BOOL) {}
void CKitFramesLook::OnDrawStatusBarSizeBox(CDC*, CKitStatusBar*, CRect) {}
void CKitFramesLook::OnDrawAppBarBorder(CDC*, CKitAppBarWnd*, CRect, CRect) {}
void CKitFramesLook::OnDrawAppBarCaption(CDC*, CKitAppBarWnd*, CRect, CString) {}
