// The colour picker: an owner-drawn button showing one of five colour
// surfaces, on which the user picks with the mouse or the arrow keys.
//
//   type 0  preview: the new colour above the current one
//   type 1  luminance bar
//   type 2  hue/saturation plane
//   type 3  honeycomb of 127 hexagonal cells
//   type 4  row of 17 grey cells
//
// Every change by mouse or key reaches the parent as BN_CLICKED; a double
// click on types 2 to 4 as BN_DOUBLECLICKED. Without a palette the control
// draws in true colour.
#pragma once

#include <mfc.h>

// One hexagonal cell of the honeycomb and the grey row.
// What a palette display shows for a colour: the nearest entry of the palette
// (the colour itself without a palette).
COLORREF KitNearestPaletteColor(CPalette* pPalette, COLORREF color);

class CCellObj : public CObject {
 public:
  // Each component is snapped to 0, 128, 192 or 255 when closer to it than
  // the tolerance (0 keeps it).
  CCellObj(CPalette* pPalette, COLORREF color, int x, int y, int nSize, int nTolerance);

  void Draw(CDC* pDC) const;
  BOOL HitTest(CPoint point) const;
  // The frames of the chosen cell.
  void Select(CDC* pDC) const;
  static COLORREF Snap(COLORREF color, int nTolerance);
  static void Corners(int x, int y, int nSize, POINT* pts);

  POINT m_pts[6];
  COLORREF m_color;
  COLORREF m_colorDraw;
  int m_x, m_y;
  int m_nSize;
};

class CKitColorPickerCtrl : public CButton {
  DECLARE_DYNAMIC(CKitColorPickerCtrl)
 public:
  enum COLORTYPE { CURRENT = 0, LUMINANCE = 1, PICKER = 2, HEX = 3, HEX_GREYSCALE = 4 };

  CKitColorPickerCtrl();
  ~CKitColorPickerCtrl() override;

  void SetType(int nType) { m_Type = nType; }
  int GetType() const { return m_Type; }
  void SetPalette(CPalette* pPalette);
  void SetColor(COLORREF color);
  void SetRGB(BYTE red, BYTE green, BYTE blue);
  void SetCurrentColor(COLORREF color) { m_colorCurrent = color; }
  // -1 keeps a value.
  void SetHLS(double hue, double luminance, double saturation, BOOL bRedraw = TRUE);
  void GetHLS(double* hue, double* luminance, double* saturation) const;
  COLORREF GetColor() const { return m_colorNew; }
  double GetHue() const { return m_dblHue; }
  double GetLuminance() const { return m_dblLum; }
  double GetSaturation() const { return m_dblSat; }
  void SetHue(double hue) { m_dblHue = hue; }
  void SetLuminance(double luminance) { m_dblLum = luminance; }
  void SetSaturation(double saturation) { m_dblSat = saturation; }
  void SetLuminanceBarWidth(int w);

  // Geometry the painting and the mouse share.
  CRect GetCursorRect() const;
  // The lightness of a y on the luminance bar, and back.
  double LuminanceFromPoint(int y) const;
  int PointFromLuminance(double luminance) const;
  // The cells of types 3 and 4, built on first paint (or now).
  const CArray<CCellObj*, CCellObj*>& GetCells();

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  virtual void DrawCursor(CDC* pDC, const CRect& rect);

  int m_Type = PICKER;
  double m_dblLum = 0.5;
  double m_dblSat = 0;
  double m_dblHue = 0;
  COLORREF m_colorNew = 0;
  COLORREF m_colorCurrent = 0;
  int m_nLumBarWidth = 20;
  CPalette* m_pPalette = nullptr;
  CBitmap m_bmpPicker;
  CArray<CCellObj*, CCellObj*> m_arCells;

 protected:
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void NotifyParent(WORD wCode);
  void DrawLuminanceBar(CDC* pDC);
  void DrawPicker(CDC* pDC);
  void DrawCells(CDC* pDC);
  void BuildHexCells();
  void BuildGreyCells();
  void DeleteCells();
  CPoint CursorPoint() const;
};
