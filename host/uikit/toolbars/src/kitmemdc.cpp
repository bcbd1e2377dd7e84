// The off-screen DC.
#include "kitmemdc.h"

// Gives drawing code a bitmap the size of a window's client area; the destructor copies it to the
// target DC in one step, or does nothing when the set-up stopped before m_bMemDC was set.
CKitMemDC::CKitMemDC(CDC& dc, CWnd* pWnd) : m_dc(dc) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  pWnd->GetClientRect(m_rect);
  if (m_rect.IsRectEmpty()) return;
  if (!m_dcMem.CreateCompatibleDC(&m_dc)) return;
  if (!m_bmp.CreateCompatibleBitmap(&m_dc, m_rect.Width(), m_rect.Height())) {
    m_dcMem.DeleteDC();
    return;
  }
  m_pOldBmp = m_dcMem.SelectObject(&m_bmp);
  m_bMemDC = TRUE;
}

CKitMemDC::~CKitMemDC() {
  if (!m_bMemDC) return;
  m_dc.BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), &m_dcMem, m_rect.left, m_rect.top, SRCCOPY);
  m_dcMem.SelectObject(m_pOldBmp);
}
