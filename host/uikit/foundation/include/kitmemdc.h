// Off-screen painting for one paint of a window: drawing goes into a bitmap
// of the window's client size and is copied to the target when the scope
// ends, limited to the target's clip box.
//
//   CPaintDC dc(this);
//   CKitMemDC memDC(dc, this);
//   CDC* pDC = &memDC.GetDC();
//   ... draw on pDC ...
#pragma once

#include <mfc.h>

class CKitMemDC {
 public:
  CKitMemDC(CDC& dc, CWnd* pWnd);
  virtual ~CKitMemDC();
  CKitMemDC(const CKitMemDC&) = delete;
  CKitMemDC& operator=(const CKitMemDC&) = delete;

  CDC& GetDC() { return m_bMemDC ? m_dcMem : m_dc; }
  BOOL IsMemDC() const { return m_bMemDC; }

  static BOOL m_bUseMemoryDC;

 protected:
  void ClearCopiedArea();

  CDC& m_dc;
  BOOL m_bMemDC = FALSE;
  CDC m_dcMem;
  CBitmap m_bmp;
  CBitmap* m_pOldBmp = nullptr;
  CRect m_rect;
};
