// The image editor's paint area.
#include "kitimagepaintarea.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kittoolbarimages.h"

BEGIN_MESSAGE_MAP(CImagePaintArea, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CANCELMODE()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CImagePaintArea::CImagePaintArea(CKitImagePaintHost* pParentDlg) : m_pParentDlg(pParentDlg) {
  NV_ASSERT(pParentDlg != nullptr, "the paint area belongs to an image editor");
  // One memory context serves all tools for the life of the control. The bitmap is selected into
  // it just for the length of an operation, because the dialog's OnPaint needs to select the same
  // bitmap.
  m_memDC.CreateCompatibleDC(nullptr);
  // This pen draws into the bitmap, so it carries the mapped colour. Creating it here makes the
  // shape tools usable before the first SetColor.
  m_penDraw.CreatePen(PS_SOLID, 1, ToStored(m_rgbColor));
}

CImagePaintArea::~CImagePaintArea() {
  for (HCURSOR cursor : {m_hcurPencil, m_hcurFill, m_hcurLine, m_hcurRect, m_hcurEllipse, m_hcurColor})
    if (cursor != nullptr) ::DestroyCursor(cursor);
}

// Runs when the dialog attaches this object to its control, so the cursors are there before the
// first WM_SETCURSOR. One that fails to load stays null, and OnSetCursor then falls back to the
// default.
void CImagePaintArea::PreSubclassWindow() {
  {
    CKitLocalResource scope;
    HINSTANCE instance = AfxGetResourceHandle();
    m_hcurPencil = ::LoadCursor(instance, MAKEINTRESOURCE(16144));
    m_hcurFill = ::LoadCursor(instance, MAKEINTRESOURCE(16142));
    m_hcurLine = ::LoadCursor(instance, MAKEINTRESOURCE(16143));
    m_hcurRect = ::LoadCursor(instance, MAKEINTRESOURCE(16140));
    m_hcurEllipse = ::LoadCursor(instance, MAKEINTRESOURCE(16141));
    m_hcurColor = ::LoadCursor(instance, MAKEINTRESOURCE(16145));
  }
  CButton::PreSubclassWindow();
}

// Every tool writes through the same mapping and every read goes back
// through its reverse, in the COLORREF byte order that SetPixel, pens and
// brushes take.
COLORREF CImagePaintArea::ToStored(COLORREF color) { return CKitToolBarImages::MapToSysColor(color, FALSE); }
COLORREF CImagePaintArea::FromStored(COLORREF stored) { return CKitToolBarImages::MapFromSysColor(stored, FALSE); }

// Derives the layout of the grid from the control's present client size, so the window must exist
// by now. Without one the rectangle deflates to a width of -2, which is raised to 0 and gives
// cells of size 0.
void CImagePaintArea::SetBitmap(CBitmap* pBitmap) {
  m_pBitmap = pBitmap;
  m_rectDraw.SetRectEmpty();
  if (pBitmap == nullptr) {
    m_sizeImage = m_sizeCell = CSize(0, 0);
    return;
  }
  BITMAP info{};
  pBitmap->GetBitmap(&info);
  m_sizeImage = CSize(info.bmWidth, info.bmHeight);
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd() != nullptr) GetClientRect(client);
  client.DeflateRect(1, 1);
  // A client width of 165 leaves 163 after the border. For an image 16 wide that gives cells of
  // 163 / 16 = 10, and the 3 pixels left over stay unused at the right.
  m_sizeCell = CSize(m_sizeImage.cx > 0 ? std::max(0, client.Width()) / m_sizeImage.cx : 0,
                     m_sizeImage.cy > 0 ? std::max(0, client.Height()) / m_sizeImage.cy : 0);
  if (m_penStretch.GetSafeHandle() != nullptr) m_penStretch.DeleteObject();
  // The rubber band is about as thick as one enlarged pixel, so that it previews the stroke it
  // will leave. Width 1 is the floor for very small cells.
  m_penStretch.CreatePen(PS_SOLID, std::max<int>(1, std::min(m_sizeCell.cx, m_sizeCell.cy)), globalData.clrBtnText);
}

// m_rgbColor keeps the colour as chosen, for drawing on the screen. The mapping is applied where
// something is written to the bitmap, as in this pen.
void CImagePaintArea::SetColor(COLORREF color) {
  m_rgbColor = color;
  if (m_penDraw.GetSafeHandle() != nullptr) m_penDraw.DeleteObject();
  m_penDraw.CreatePen(PS_SOLID, 1, ToStored(color));
}

// Takes client coordinates. With cells of 10 in a 16-pixel image, x = 27 gives (27 - 1) / 10 = 2,
// and x = 165 gives 16, which is held to 15. Points off the grid thus land on the nearest edge
// pixel, and (-1, -1) means there is no grid.
CPoint CImagePaintArea::ScreenToBitmap(CPoint point) const {
  if (!HasCells()) return CPoint(-1, -1);
  return CPoint(std::clamp(static_cast<int>((point.x - 1) / m_sizeCell.cx), 0, static_cast<int>(m_sizeImage.cx) - 1),
                std::clamp(static_cast<int>((point.y - 1) / m_sizeCell.cy), 0, static_cast<int>(m_sizeImage.cy) - 1));
}

// Maps pixel positions to the middle of their cells, so the band runs through cell centres: with
// cells of 10, column 3 becomes 31 + 5 = 36.
void CImagePaintArea::BitmapToClient(CRect& rect) const {
  rect.left = rect.left * m_sizeCell.cx + 1;
  rect.right = rect.right * m_sizeCell.cx + 1;
  rect.top = rect.top * m_sizeCell.cy + 1;
  rect.bottom = rect.bottom * m_sizeCell.cy + 1;
  rect.OffsetRect(m_sizeCell.cx / 2, m_sizeCell.cy / 2);
}

CRect CImagePaintArea::CellRect(int x, int y) const {
  return CRect(CPoint(1 + x * m_sizeCell.cx, 1 + y * m_sizeCell.cy), m_sizeCell);
}

// Stops short of the grid's outer edge. For 16 cells of 10 the rectangle is 1 to 159, and since
// PtInRect leaves out the right side, x = 158 is the last hit.
CRect CImagePaintArea::ClickArea() const {
  return CRect(1, 1, m_sizeCell.cx * m_sizeImage.cx - 1, m_sizeCell.cy * m_sizeImage.cy - 1);
}

// DrawItem fills the whole control itself. Reporting the background as erased avoids a flicker
// before that.
BOOL CImagePaintArea::OnEraseBkgnd(CDC*) { return TRUE; }

void CImagePaintArea::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  pDC->FillRect(&lpDIS->rcItem, &globalData.brBtnFace);
  if (!HasCells()) return;

  const CRect grid(CPoint(1, 1), CSize(m_sizeCell.cx * m_sizeImage.cx, m_sizeCell.cy * m_sizeImage.cy));
  pDC->Draw3dRect(grid, globalData.clrBtnDkShadow, globalData.clrBtnHilite);
  CPen gridPen(PS_SOLID, 1, globalData.clrBtnShadow);
  CPen* oldPen = pDC->SelectObject(&gridPen);
  // Draws the inner lines alone: with 16 cells of 10 they run from x = 11 to 151, which makes 15.
  // The outer edge is the 3D frame above.
  for (int x = grid.left + m_sizeCell.cx; x <= grid.right - m_sizeCell.cx; x += m_sizeCell.cx) {
    pDC->MoveTo(x, grid.top + 1);
    pDC->LineTo(x, grid.bottom - 1);
  }
  for (int y = grid.top + m_sizeCell.cy; y <= grid.bottom - m_sizeCell.cy; y += m_sizeCell.cy) {
    pDC->MoveTo(grid.left + 1, y);
    pDC->LineTo(grid.right - 1, y);
  }
  pDC->SelectObject(oldPen);

  CBitmap* old = m_memDC.SelectObject(m_pBitmap);
  for (int x = 0; x < m_sizeImage.cx; ++x) {
    for (int y = 0; y < m_sizeImage.cy; ++y) {
      const COLORREF stored = m_memDC.GetPixel(x, y);
      if (stored == CLR_INVALID) continue;
      CRect cell = CellRect(x, y);
      // Shrinking the cell by one on all sides keeps the grid lines visible; a cell of 10 shows a
      // block of 8 x 8.
      cell.DeflateRect(1, 1);
      pDC->FillSolidRect(cell, FromStored(stored));
    }
  }
  m_memDC.SelectObject(old);
}

void CImagePaintArea::InvalidatePreview() {
  CWnd* parent = GetParent();
  // The rectangle is in the parent's coordinates. While it is empty, no preview has been set and
  // there is nothing to refresh.
  if (parent != nullptr && !m_rectParentPreview.IsRectEmpty()) parent->InvalidateRect(m_rectParentPreview);
}

void CImagePaintArea::Repaint() {
  Invalidate();
  UpdateWindow();
  InvalidatePreview();
}

// Paints the one cell directly instead of repainting the grid, which keeps pencil drags quick. The
// screen gets the chosen colour and the bitmap the mapped one, which DrawItem later maps back.
void CImagePaintArea::DrawPixel(CPoint point) {
  if (!HasCells()) return;
  const CPoint pixel = ScreenToBitmap(point);
  {
    CClientDC dc(this);
    CRect cell = CellRect(pixel.x, pixel.y);
    cell.DeflateRect(1, 1);
    dc.FillSolidRect(cell, m_rgbColor);
  }
  CBitmap* old = m_memDC.SelectObject(m_pBitmap);
  m_memDC.SetPixel(pixel.x, pixel.y, ToStored(m_rgbColor));
  m_memDC.SelectObject(old);
  InvalidatePreview();
}

void CImagePaintArea::FloodFill(CPoint point) {
  if (!HasCells()) return;
  const CPoint seed = ScreenToBitmap(point);
  CBitmap* old = m_memDC.SelectObject(m_pBitmap);
  CBrush brush(ToStored(m_rgbColor));
  CBrush* oldBrush = m_memDC.SelectObject(&brush);
  // Replaces the connected area that has the seed's colour and stops at any other. The seed's
  // colour is read from the bitmap, so it is already in stored form.
  m_memDC.ExtFloodFill(seed.x, seed.y, m_memDC.GetPixel(seed.x, seed.y), FLOODFILLSURFACE);
  m_memDC.SelectObject(oldBrush);
  m_memDC.SelectObject(old);
  Repaint();
}

// A press off the grid takes no capture, so the move and release that follow it are ignored as
// well.
void CImagePaintArea::OnLButtonDown(UINT, CPoint point) {
  if (!HasCells() || !ClickArea().PtInRect(point)) return;
  switch (m_nMode) {
    case PaintPencil: DrawPixel(point); break;
    case PaintLine:
    case PaintRect:
    case PaintEllipse: {
      const CPoint pixel = ScreenToBitmap(point);
      // Start and end are the same pixel, and this zero size means that no band is on the screen
      // yet.
      m_rectDraw = CRect(pixel, pixel);
      break;
    }
    // Fill and the colour picker act on release, at the point where the button comes up.
    default: break;
  }
  SetCapture();
}

// The rubber band of the line, rectangle and ellipse tools; drawn with
// R2_NOT, so drawing it a second time takes it away.
void CImagePaintArea::DrawBand(CDC* pDC) {
  // Works on a copy, because BitmapToClient changes its argument and m_rectDraw has to stay in
  // image pixels.
  CRect band = m_rectDraw;
  BitmapToClient(band);
  switch (m_nMode) {
    case PaintLine:
      pDC->MoveTo(band.left, band.top);
      pDC->LineTo(band.right, band.bottom);
      break;
    case PaintRect: pDC->Rectangle(band); break;
    case PaintEllipse: pDC->Ellipse(band); break;
    default: break;
  }
}

void CImagePaintArea::OnMouseMove(UINT nFlags, CPoint point) {
  // Only a drag that began on the grid draws: a button pressed elsewhere and
  // moved over the control changes nothing.
  if (!(nFlags & MK_LBUTTON) || !HasCells() || GetCapture() != this) return;
  CRect client;
  GetClientRect(client);
  point.x = std::clamp(point.x, client.left, client.right);
  point.y = std::clamp(point.y, client.top, client.bottom);
  switch (m_nMode) {
    case PaintPencil: DrawPixel(point); break;
    case PaintLine:
    case PaintRect:
    case PaintEllipse: {
      CClientDC dc(this);
      const CRect area = ClickArea();
      const int saved = dc.SaveDC();
      // The thick pen reaches beyond the cell centres it runs through; the clip keeps it inside
      // the grid.
      dc.IntersectClipRect(area);
      dc.SelectObject(&m_penStretch);
      // Without the null brush, R2_NOT would invert the inside of rectangles and ellipses too.
      dc.SelectStockObject(NULL_BRUSH);
      dc.SetROP2(R2_NOT);
      // The old band is taken away before m_rectDraw changes, since it vanishes only if redrawn in
      // the same place. Both drawings share the zero-size test, so a band that was not drawn is
      // not erased either. Comparing with 0 also covers drags to the left or upwards, whose sizes
      // are negative.
      if (m_rectDraw.Width() != 0 || m_rectDraw.Height() != 0) DrawBand(&dc);
      const CPoint pixel = ScreenToBitmap(point);
      m_rectDraw.right = pixel.x;
      m_rectDraw.bottom = pixel.y;
      if (m_rectDraw.Width() != 0 || m_rectDraw.Height() != 0) DrawBand(&dc);
      dc.RestoreDC(saved);
      break;
    }
    default: break;
  }
}

void CImagePaintArea::OnLButtonUp(UINT, CPoint point) {
  // Only a drag that began on the grid ends in a change.
  const BOOL dragging = GetCapture() == this;
  if (dragging) ::ReleaseCapture();
  if (!dragging || !HasCells()) {
    m_rectDraw.SetRectEmpty();
    return;
  }
  if (m_nMode == PaintRect || m_nMode == PaintEllipse) {
    // GDI leaves out the right and bottom edges of rectangles and ellipses, so the larger
    // coordinate grows by one. A drag from (7, 5) to (3, 2) makes left 8 and top 6, and the shape
    // then covers columns 3 to 7 and rows 2 to 5.
    if (m_rectDraw.Height() != 0) (m_rectDraw.bottom > m_rectDraw.top ? m_rectDraw.bottom : m_rectDraw.top) += 1;
    if (m_rectDraw.Width() != 0) (m_rectDraw.right > m_rectDraw.left ? m_rectDraw.right : m_rectDraw.left) += 1;
  }
  const BOOL hasBand = m_rectDraw.Width() != 0 || m_rectDraw.Height() != 0;
  switch (m_nMode) {
    case PaintPencil: DrawPixel(point); break;
    case PaintFill: FloodFill(point); break;
    case PaintLine:
    case PaintRect:
    case PaintEllipse:
      // A click without a drag sets a single pixel with any of the three shape tools.
      if (!hasBand) {
        DrawPixel(point);
        break;
      }
      {
        CBitmap* old = m_memDC.SelectObject(m_pBitmap);
        CPen* oldPen = m_memDC.SelectObject(&m_penDraw);
        CGdiObject* oldBrush = m_memDC.SelectStockObject(NULL_BRUSH);
        if (m_nMode == PaintLine) {
          m_memDC.MoveTo(m_rectDraw.left, m_rectDraw.top);
          m_memDC.LineTo(m_rectDraw.right, m_rectDraw.bottom);
        } else if (m_nMode == PaintRect) {
          m_memDC.Rectangle(m_rectDraw);
        } else {
          m_memDC.Ellipse(m_rectDraw);
        }
        m_memDC.SelectObject(oldBrush);
        // The pen must not stay selected, because SetColor deletes and recreates it.
        m_memDC.SelectObject(oldPen);
        m_memDC.SelectObject(old);
      }
      // The line's end pixel, which the line itself leaves out.
      if (m_nMode == PaintLine) DrawPixel(point);
      // Redrawing the whole grid shows the new shape and also removes the band that is still on
      // the screen.
      Repaint();
      break;
    case PaintColorPicker: {
      const CPoint pixel = ScreenToBitmap(point);
      CBitmap* old = m_memDC.SelectObject(m_pBitmap);
      const COLORREF stored = m_memDC.GetPixel(pixel.x, pixel.y);
      m_memDC.SelectObject(old);
      if (stored != CLR_INVALID && m_pParentDlg != nullptr) m_pParentDlg->OnPickColor(FromStored(stored));
      break;
    }
  }
  m_rectDraw.SetRectEmpty();
}

void CImagePaintArea::OnCancelMode() {
  // Giving up the capture ends the drag: a later release sees that it is gone, discards the
  // rectangle and leaves the bitmap alone.
  if (GetCapture() == this) ::ReleaseCapture();
}

BOOL CImagePaintArea::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  const CRect cursorArea(0, 0, m_sizeCell.cx * m_sizeImage.cx, m_sizeCell.cy * m_sizeImage.cy);
  if (cursorArea.PtInRect(point)) {
    // The order has to match the values of the mode enumeration, as m_nMode is the index.
    HCURSOR cursors[] = {m_hcurPencil, m_hcurFill, m_hcurLine, m_hcurRect, m_hcurEllipse, m_hcurColor};
    HCURSOR cursor = cursors[m_nMode];
    if (cursor != nullptr) {
      ::SetCursor(cursor);
      return TRUE;
    }
  }
  return CButton::OnSetCursor(pWnd, nHitTest, message);
}
