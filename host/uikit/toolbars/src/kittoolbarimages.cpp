// Image strips.
#include "kittoolbarimages.h"

#include "kitglobals.h"

IMPLEMENT_DYNCREATE(CKitToolBarImages, CObject)

void CKitToolBarImages::FillDitheredRect(CDC* pDC, const CRect& rect) {
  if (!pDC) return;
  pDC->FillRect(rect, &globalData.brLight);
}
