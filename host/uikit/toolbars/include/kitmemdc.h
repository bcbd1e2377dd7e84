// An off-screen DC for flicker-free painting: drawing goes into a bitmap of
// the window's client size, which is copied to the target DC when the
// object goes. When no bitmap can be made, GetDC answers the target itself.
//
//   CPaintDC paint(this);
//   CKitMemDC mem(paint, this);
//   CDC& dc = mem.GetDC();
//   ... draw into dc ...
#pragma once

#include <mfc.h>

class CKitMemDC {
 public:
  CKitMemDC(CDC& dc, CWnd* pWnd);
  ~CKitMemDC();
  CKitMemDC(const CKitMemDC&) = delete;
  CKitMemDC& operator=(const CKitMemDC&) = delete;

  CDC& GetDC() { return m_bMemDC ? m_dcMem : m_dc; }
  BOOL IsMemDC() const { return m_bMemDC; }

 private:
  CDC& m_dc;
  BOOL m_bMemDC = FALSE;
  CDC m_dcMem;
  CBitmap m_bmp;
  CBitmap* m_pOldBmp = nullptr;
  CRect m_rect;
};
