// Image strips: one bitmap holding a row of equally sized images, drawn one
// at a time with transparency. Also the dithered light fill the looks use on
// screens of 8 bits per pixel or less.
#pragma once

#include <mfc.h>

class CKitToolBarImages : public CObject {
  DECLARE_DYNCREATE(CKitToolBarImages)
 public:
  // Fills the rectangle with the global light pattern brush.
  static void FillDitheredRect(CDC* pDC, const CRect& rect);
};
