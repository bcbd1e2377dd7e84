// The tabs hooks' own bodies, and how the tabs code finds the current look.
#include "kittabslook.h"

#include "kitglobals.h"

// Supplies the default look of the tabs area: colours and brushes come from globalData, the
// drawing hooks paint nothing, and the hooks with a BOOL result answer FALSE. GetInstance asks
// KitGetAreaLook for the look at each call and keeps no pointer of its own here.
CKitTabsLook* CKitTabsLook::GetInstance() { return KitGetAreaLook<CKitTabsLook>(); }

COLORREF CKitTabsLook::GetCaptionBarTextColor(CKitCaptionBar*) { return globalData.clrBarText; }
void CKitTabsLook::OnDrawCaptionBarBorder(CDC*, CKitCaptionBar*, CRect, COLORREF, BOOL) {}
void CKitTabsLook::OnEraseTabsArea(CDC*, CRect, const CKitBaseTabWnd*) {}
void CKitTabsLook::OnDrawTab(CDC*, CRect, int, BOOL, const CKitBaseTabWnd*) {}
void CKitTabsLook::OnFillTab(CDC*, CRect, CBrush*, int, BOOL, const CKitBaseTabWnd*) {}
void CKitTabsLook::OnDrawTabContent(CDC*, CRect, int, BOOL, const CKitBaseTabWnd*, COLORREF) {}
void CKitTabsLook::OnFillTabButton(CDC*, CRect, CKitTabButton*, CKitBaseTabWnd*) {}
void CKitTabsLook::OnDrawTabButtonBorder(CDC*, CRect&, CKitTabButton*, UINT, CKitBaseTabWnd*) {}
// Sets all eight outputs. The brushes are pointers to globalData's own objects, so a caller must
// not delete them. The black colour is the bar text colour while the black brush is the dark
// shadow one, so the two need not match.
void CKitTabsLook::GetTabFrameColors(const CKitBaseTabWnd*, COLORREF& clrDark, COLORREF& clrBlack,
                                     COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                     COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack) {
  clrFace = globalData.clrBarFace;
  clrDark = globalData.clrBarShadow;
  clrBlack = globalData.clrBarText;
  clrHighlight = globalData.clrBarHilite;
  clrDarkShadow = globalData.clrBarDkShadow;
  clrLight = globalData.clrBarLight;
  pbrFace = &globalData.brBarFace;
  pbrBlack = &globalData.brBtnDkShadow;
}
// FALSE goes with an empty body: nothing has been painted.
BOOL CKitTabsLook::OnEraseTabsFrame(CDC*, CRect, const CKitBaseTabWnd*) { return FALSE; }
void CKitTabsLook::OnDrawTasksGroupCaption(CDC*, CKitTasksGroup*, BOOL, BOOL, BOOL) {}
void CKitTabsLook::OnDrawTask(CDC*, CKitTask*, CImageList*, BOOL, BOOL) {}
BOOL CKitTabsLook::OnFillToolBoxButton(CDC*, CRect, CKitToolBoxButton*) { return FALSE; }
BOOL CKitTabsLook::OnDrawToolBoxButtonBorder(CDC*, CRect&, CKitToolBoxButton*, UINT) { return FALSE; }
