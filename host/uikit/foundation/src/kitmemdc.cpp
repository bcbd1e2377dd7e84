// The memory DC: one paint of a window drawn off screen and copied to the
// target when the scope ends.
#include "kitmemdc.h"

#include <algorithm>

BOOL CKitMemDC::m_bUseMemoryDC = TRUE;

namespace {

// The off-screen bitmap of the thread's paints, kept from one paint to the
// next: a window that paints often (a tab strip on every activation) then
// neither allocates nor clears a client-sized bitmap each time. A paint
// that starts while another holds it gets a bitmap of its own.
struct ScratchBitmap {
  CBitmap bitmap;
  CSize size{0, 0};
  BOOL busy = FALSE;
};
thread_local ScratchBitmap t_scratch;

// A target drawing into a monochrome bitmap wants a monochrome copy.
bool IsMonochrome(CDC& target) {
  HGDIOBJ current = ::GetCurrentObject(target.GetSafeHdc(), OBJ_BITMAP);
  BITMAP bm{};
  return current != nullptr && ::GetObject(current, sizeof bm, &bm) != 0 && bm.bmBitsPixel == 1;
}

// The kept bitmap, grown to at least `size`, for a colour target; null when
// it is in use or cannot be made.
CBitmap* TakeScratch(CDC& target, CSize size) {
  if (t_scratch.busy || size.cx <= 0 || size.cy <= 0 || IsMonochrome(target)) return nullptr;
  if (t_scratch.bitmap.GetSafeHandle() == nullptr || size.cx > t_scratch.size.cx || size.cy > t_scratch.size.cy) {
    const CSize grown(std::max(size.cx, t_scratch.size.cx), std::max(size.cy, t_scratch.size.cy));
    t_scratch.bitmap.DeleteObject();
    t_scratch.size = CSize(0, 0);
    if (!t_scratch.bitmap.CreateCompatibleBitmap(&target, grown.cx, grown.cy)) return nullptr;
    t_scratch.size = grown;
  }
  t_scratch.busy = TRUE;
  return &t_scratch.bitmap;
}

}  // namespace

CKitMemDC::CKitMemDC(CDC& dc, CWnd* pWnd) : m_dc(dc) {
  pWnd->GetClientRect(m_rect);
  m_rect.right += pWnd->GetScrollPos(SB_HORZ);
  m_rect.bottom += pWnd->GetScrollPos(SB_VERT);
  if (!m_bUseMemoryDC || !m_dcMem.CreateCompatibleDC(&m_dc)) return;
  CBitmap* bitmap = TakeScratch(m_dc, m_rect.Size());
  if (bitmap == nullptr) {
    if (!m_bmp.CreateCompatibleBitmap(&m_dc, m_rect.Width(), m_rect.Height())) return;
    bitmap = &m_bmp;
  }
  m_bMemDC = TRUE;
  m_pOldBmp = m_dcMem.SelectObject(bitmap);
  if (bitmap != &m_bmp) ClearCopiedArea();
  // Only what lies in the target's clip box is ever copied (a repaint of one
  // tab or button): drawing elsewhere in the bitmap would be thrown away.
  CRect box;
  const int kind = m_dc.GetClipBox(box);
  if (kind == NULLREGION) box.SetRectEmpty();
  if (kind == NULLREGION || kind == SIMPLEREGION || kind == COMPLEXREGION) m_dcMem.IntersectClipRect(box);
}

// A kept bitmap holds the last paint's pixels: what this paint can copy to
// the target starts black, as in a new bitmap.
void CKitMemDC::ClearCopiedArea() {
  CRect box;
  const int kind = m_dc.GetClipBox(box);
  if (kind == NULLREGION) return;
  if (kind != SIMPLEREGION && kind != COMPLEXREGION) box = m_rect;
  CBrush* black = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (kind == COMPLEXREGION && m_dc.GetMapMode() == MM_TEXT) {
    // Only the clip region reaches the target, and the program's own clip
    // region holds it: clear that within the clip box, moved from the
    // target's device to its logical coordinates.
    CRgn clip, within;
    if (clip.CreateRectRgn(0, 0, 0, 0) && ::GetClipRgn(m_dc.GetSafeHdc(), clip) == 1 &&
        within.CreateRectRgnIndirect(box)) {
      const CPoint viewport = m_dc.GetViewportOrg(), window = m_dc.GetWindowOrg();
      clip.OffsetRgn(window.x - viewport.x, window.y - viewport.y);
      clip.CombineRgn(&clip, &within, RGN_AND);
      m_dcMem.FillRgn(&clip, black);
      return;
    }
  }
  CBrush* old = m_dcMem.SelectObject(black);
  m_dcMem.PatBlt(box.left, box.top, box.Width(), box.Height(), PATCOPY);
  m_dcMem.SelectObject(old);
}

CKitMemDC::~CKitMemDC() {
  if (!m_bMemDC) return;
  CRect clip;
  const int kind = m_dc.GetClipBox(clip);
  if (kind != NULLREGION) {
    const CRect copy = kind == SIMPLEREGION ? clip : m_rect;
    m_dc.BitBlt(copy.left, copy.top, copy.Width(), copy.Height(), &m_dcMem, copy.left, copy.top, SRCCOPY);
  }
  m_dcMem.SelectObject(m_pOldBmp);
  if (m_bmp.GetSafeHandle() == nullptr) t_scratch.busy = FALSE;
}
