// The enlarged image of the image editor: one grid cell per pixel of the
// edited bitmap, and six tools that change its pixels at once (pencil,
// flood fill, line, rectangle, ellipse and colour picker). Colours are
// written into the bitmap mapped to the system colours the toolbars show
// them in, and read back through the matching reverse mapping, so a colour
// scheme never changes what the user drew.
#pragma once

#include <mfc.h>

// What the paint area asks of the dialog it sits in.
class CKitImagePaintHost {
 public:
  virtual ~CKitImagePaintHost() = default;
  // The colour picker took a colour: it becomes the current one and the
  // tool goes back to the pencil.
  virtual void OnPickColor(COLORREF color) = 0;
};

class CImagePaintArea : public CButton {
 public:
  enum PaintMode { PaintPencil, PaintFill, PaintLine, PaintRect, PaintEllipse, PaintColorPicker };

  explicit CImagePaintArea(CKitImagePaintHost* pParentDlg);
  ~CImagePaintArea() override;

  // Not owned; null clears the image. Call once the window exists: the cell
  // size follows from the client size.
  void SetBitmap(CBitmap* pBitmap);
  void SetColor(COLORREF color);
  void SetMode(PaintMode mode) { m_nMode = mode; }
  PaintMode GetMode() const { return m_nMode; }
  CSize GetCellSize() const { return m_sizeCell; }

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

  // The dialog's preview, invalidated after every change.
  CRect m_rectParentPreview;

 protected:
  void PreSubclassWindow() override;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 protected:
  // Whether there is an image with cells of at least one pixel: a control
  // smaller than the image has none and neither draws a grid nor hits.
  BOOL HasCells() const { return m_pBitmap != nullptr && m_sizeCell.cx > 0 && m_sizeCell.cy > 0; }
  CPoint ScreenToBitmap(CPoint point) const;
  void BitmapToClient(CRect& rect) const;
  CRect CellRect(int x, int y) const;
  CRect ClickArea() const;
  void DrawPixel(CPoint point);
  void FloodFill(CPoint point);
  void DrawBand(CDC* pDC);
  void Repaint();
  void InvalidatePreview();
  // The colour as the bitmap stores it, and back.
  static COLORREF ToStored(COLORREF color);
  static COLORREF FromStored(COLORREF stored);

  COLORREF m_rgbColor = RGB(0, 0, 0);
  CDC m_memDC;
  CSize m_sizeImage{0, 0};
  CBitmap* m_pBitmap = nullptr;
  PaintMode m_nMode = PaintPencil;
  HCURSOR m_hcurPencil = nullptr;
  HCURSOR m_hcurFill = nullptr;
  HCURSOR m_hcurLine = nullptr;
  HCURSOR m_hcurRect = nullptr;
  HCURSOR m_hcurEllipse = nullptr;
  HCURSOR m_hcurColor = nullptr;
  CSize m_sizeCell{0, 0};
  CKitImagePaintHost* m_pParentDlg;
  CPen m_penDraw;
  CPen m_penStretch;
  CRect m_rectDraw{0, 0, 0, 0};
};
