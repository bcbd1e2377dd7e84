// The colour picker: its five surfaces, cells, cursors, mouse and keys.
#include "kitpowercolorpicker.h"

#include <win/gdisurface.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kitdrawmanager.h"
#include "kitglobals.h"

namespace {

constexpr double kHexRatio = 0.57735026;  // tan(30 degrees): a hexagon's half height over its half width
constexpr double kPi = 3.14159265358979;
// Hue, luminance and saturation run from 0 to 1, so twenty presses cross the range.
constexpr double kKeyStep = 0.05;

bool PaletteDisplay() { return globalData.nBitsPerPixel <= 8; }

}  // namespace

// ------------------------------------------------------------------ cells

CCellObj::CCellObj(CPalette* pPalette, COLORREF color, int x, int y, int nSize, int nTolerance)
    : m_color(Snap(color, nTolerance)), m_x(x), m_y(y), m_nSize(nSize) {
  // A palette display draws the entry it would show; without a palette the
  // display is true colour.
  m_colorDraw = (pPalette && PaletteDisplay()) ? KitNearestPaletteColor(pPalette, m_color) : m_color;
  Corners(x, y, nSize, m_pts);
}

// Pulls components that are nearly 0, 128, 192 or 255 onto those values. With t = 16, 10 becomes
// 0, 120 becomes 128, 200 becomes 192 and 245 becomes 255, while 16 stays as it is. A tolerance of
// 0 leaves the colour alone.
COLORREF CCellObj::Snap(COLORREF color, int t) {
  auto snap = [t](int c) {
    if (t == 0) return c;
    if (c < t) return 0;
    if (c > 255 - t) return 255;
    if (std::abs(c - 128) < t) return 128;
    if (std::abs(c - 192) < t) return 192;
    return c;
  };
  return RGB(snap(GetRValue(color)), snap(GetGValue(color)), snap(GetBValue(color)));
}

// The corners run from the upper left over the top point and round to the lower left, giving
// upright left and right sides. For nSize 20, d is 10 and h is 5, because 11.547 is cut to 11
// before the halving.
void CCellObj::Corners(int x, int y, int nSize, POINT* pts) {
  const int d = nSize / 2;
  const int h = static_cast<int>(nSize * kHexRatio) / 2;
  pts[0] = {x - d, y - h};
  pts[1] = {x, y - d};
  pts[2] = {x + d, y - h};
  pts[3] = {x + d, y + h};
  pts[4] = {x, y + d};
  pts[5] = {x - d, y + h};
}

void CCellObj::Draw(CDC* pDC) const {
  CBrush brush(m_colorDraw);
  // The pen has the fill's colour; the device context's default pen would outline the cell in
  // black.
  CPen pen(PS_SOLID, 1, m_colorDraw);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->Polygon(m_pts, 6);
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
}

BOOL CCellObj::HitTest(CPoint point) const {
  CRgn rgn;
  POINT pts[6];
  std::copy(m_pts, m_pts + 6, pts);
  if (!rgn.CreatePolygonRgn(pts, 6, ALTERNATE)) return FALSE;
  return rgn.PtInRegion(point);
}

// The order counts: the white frame goes first, one pixel higher and two pixels thick, and the
// black frames outside and inside are then drawn over it.
void CCellObj::Select(CDC* pDC) const {
  auto frame = [pDC](int x, int y, int size, int stock, int w) {
    POINT pts[6];
    Corners(x, y, size, pts);
    CRgn rgn;
    if (!rgn.CreatePolygonRgn(pts, 6, ALTERNATE)) return;
    pDC->FrameRgn(&rgn, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(stock))), w, w);
  };
  frame(m_x, m_y - 1, m_nSize + 2, WHITE_BRUSH, 2);
  frame(m_x, m_y, m_nSize + 2, BLACK_BRUSH, 1);
  frame(m_x, m_y, m_nSize - 1, BLACK_BRUSH, 1);
}

// ------------------------------------------------------------------ the control

IMPLEMENT_DYNAMIC(CKitColorPickerCtrl, CButton)

BEGIN_MESSAGE_MAP(CKitColorPickerCtrl, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_GETDLGCODE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SIZE()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CKitColorPickerCtrl::CKitColorPickerCtrl() {
  double lum = 0;
  CKitDrawManager::RGBToHLS(RGB(0, 0, 0), &m_dblHue, &m_dblSat, &lum);
  // The luminance of black is thrown away. At luminance 0 every hue and saturation gives black, so
  // a choice on the PICKER surface, which keeps the luminance, would stay black.
  m_dblLum = 0.5;
}

CKitColorPickerCtrl::~CKitColorPickerCtrl() { DeleteCells(); }

// The array holds owning pointers, so the cells must be deleted before it is emptied. GetCells
// builds them again when it finds the array empty.
void CKitColorPickerCtrl::DeleteCells() {
  for (INT_PTR i = 0; i < m_arCells.GetSize(); ++i) delete m_arCells[i];
  m_arCells.RemoveAll();
}

// An existing window that is subclassed does not pass through PreCreateWindow, so the owner-draw
// style is set here as well. Without it DrawItem would not be called.
void CKitColorPickerCtrl::PreSubclassWindow() {
  ModifyStyle(BS_DEFPUSHBUTTON, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

BOOL CKitColorPickerCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
  cs.style |= BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

void CKitColorPickerCtrl::SetPalette(CPalette* pPalette) {
  // The pointer is kept, not a copy, so the palette must live as long as the control uses it. The
  // picker bitmap was matched to the former palette and has to be rendered again.
  m_pPalette = pPalette;
  m_bmpPicker.DeleteObject();
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitColorPickerCtrl::SetColor(COLORREF color) {
  m_colorNew = color;
  CKitDrawManager::RGBToHLS(color, &m_dblHue, &m_dblSat, &m_dblLum);
  if (GetSafeHwnd()) Invalidate();
}

// Unlike SetColor, which leaves the painting to the next WM_PAINT, this repaints before it
// returns.
void CKitColorPickerCtrl::SetRGB(BYTE red, BYTE green, BYTE blue) {
  m_colorNew = RGB(red, green, blue);
  CKitDrawManager::RGBToHLS(m_colorNew, &m_dblHue, &m_dblSat, &m_dblLum);
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The value -1 keeps a component: SetHLS(-1, 0.25, -1, TRUE) changes just the luminance. The
// colour is then worked out from the three stored values. Note the order, with luminance before
// saturation.
void CKitColorPickerCtrl::SetHLS(double hue, double luminance, double saturation, BOOL bRedraw) {
  if (hue != -1) m_dblHue = hue;
  if (luminance != -1) m_dblLum = luminance;
  if (saturation != -1) m_dblSat = saturation;
  m_colorNew = CKitDrawManager::HLSToRGB(m_dblHue, m_dblLum, m_dblSat);
  if (bRedraw && GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitColorPickerCtrl::GetHLS(double* hue, double* luminance, double* saturation) const {
  *hue = m_dblHue;
  *luminance = m_dblLum;
  *saturation = m_dblSat;
}

void CKitColorPickerCtrl::SetLuminanceBarWidth(int w) {
  CRect client;
  if (GetSafeHwnd()) GetClientRect(client);
  // The cap leaves at least a quarter of the width beside the bar for the cursor: in a client area
  // 100 wide the bar gets at most 75.
  m_nLumBarWidth = std::min(w, client.Width() * 3 / 4);
  if (GetSafeHwnd()) Invalidate();
}

// ------------------------------------------------------------------ geometry

double CKitColorPickerCtrl::LuminanceFromPoint(int y) const {
  CRect rect;
  GetClientRect(rect);
  rect.DeflateRect(0, 5);
  if (rect.Height() <= 0) return m_dblLum;
  const int yy = std::clamp(y, static_cast<int>(rect.top), static_cast<int>(rect.bottom));
  return static_cast<double>(rect.bottom - yy) / rect.Height();
}

// The inverse of LuminanceFromPoint: at client height 110, luminance 0.75 gives 5 + 25 = 30.
int CKitColorPickerCtrl::PointFromLuminance(double luminance) const {
  CRect rect;
  GetClientRect(rect);
  rect.DeflateRect(0, 5);
  return rect.top + static_cast<int>(rect.Height() * (1 - luminance));
}

// On the PICKER surface hue runs from left to right and saturation from bottom to top: in a 200 by
// 100 client area, hue 0.25 and saturation 0.75 give the point (50, 25).
CPoint CKitColorPickerCtrl::CursorPoint() const {
  CRect client;
  GetClientRect(client);
  if (m_Type == LUMINANCE) return CPoint(client.left + m_nLumBarWidth + 6, PointFromLuminance(m_dblLum));
  return CPoint(static_cast<int>(client.Width() * m_dblHue), static_cast<int>(client.Height() * (1 - m_dblSat)));
}

CRect CKitColorPickerCtrl::GetCursorRect() const {
  const CPoint pt = CursorPoint();
  // Odd sizes give the cursor a true middle pixel, with 4 or 9 pixels on either side of the point.
  const int size = m_Type == LUMINANCE ? 9 : 19;
  return CRect(CPoint(pt.x - size / 2, pt.y - size / 2), CSize(size, size));
}

// ------------------------------------------------------------------ painting

void CKitColorPickerCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pItemDC = CDC::FromHandle(lpDIS->hDC);
  CPalette* oldItemPalette = nullptr;
  if (m_pPalette) {
    oldItemPalette = pItemDC->SelectPalette(m_pPalette, FALSE);
    pItemDC->RealizePalette();
  }
  CRect client(lpDIS->rcItem);
  CDC memDC;
  CBitmap bitmap;
  CDC* pDC = pItemDC;
  CBitmap* oldBitmap = nullptr;
  CPalette* oldMemPalette = nullptr;
  // The bitmap is made compatible with the item's device context because a new memory context
  // holds a monochrome bitmap and would yield another one. If either object cannot be created,
  // drawing goes straight to the item.
  if (memDC.CreateCompatibleDC(pItemDC) && bitmap.CreateCompatibleBitmap(pItemDC, client.Width(), client.Height())) {
    oldBitmap = memDC.SelectObject(&bitmap);
    if (m_pPalette) {
      oldMemPalette = memDC.SelectPalette(m_pPalette, FALSE);
      memDC.RealizePalette();
    }
    pDC = &memDC;
    globalData.DrawParentBackground(this, pDC);
  }

  switch (m_Type) {
    case CURRENT: {
      // The new colour is above and the current one below. An odd height leaves one row over,
      // which the bottom edge of the frame covers: at height 41 the halves fill rows 0 to 39.
      const int half = client.Height() / 2;
      pDC->FillSolidRect(CRect(client.left, client.top, client.right, client.top + half), m_colorNew);
      pDC->FillSolidRect(CRect(client.left, client.top + half, client.right, client.top + 2 * half), m_colorCurrent);
      pDC->Draw3dRect(client, globalData.clrBtnDkShadow, globalData.clrBtnDkShadow);
      break;
    }
    case LUMINANCE: {
      DrawLuminanceBar(pDC);
      CRect gap(m_nLumBarWidth, client.top, client.Width() - m_nLumBarWidth, client.bottom);
      globalData.DrawParentBackground(this, pDC, gap);
      DrawCursor(pDC, GetCursorRect());
      break;
    }
    case PICKER:
      DrawPicker(pDC);
      DrawCursor(pDC, GetCursorRect());
      pDC->Draw3dRect(client, globalData.clrBtnDkShadow, globalData.clrBtnHilite);
      break;
    case HEX:
    case HEX_GREYSCALE:
      DrawCells(pDC);
      break;
    default: break;
  }

  if (pDC == &memDC) {
    CRect clip;
    pItemDC->GetClipBox(clip);
    pItemDC->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &memDC, clip.left, clip.top, SRCCOPY);
    if (oldMemPalette) memDC.SelectPalette(oldMemPalette, FALSE);
    // The bitmap must be out of the context before it is destroyed, since GDI does not delete a
    // bitmap that is still selected.
    memDC.SelectObject(oldBitmap);
  }
  if (oldItemPalette) pItemDC->SelectPalette(oldItemPalette, FALSE);
}

void CKitColorPickerCtrl::DrawLuminanceBar(CDC* pDC) {
  CRect rect;
  GetClientRect(rect);
  rect.DeflateRect(0, 5);
  // The colours come from LuminanceFromPoint, so a row shows what a click on it picks. The bottom
  // row is included because it stands for luminance 0.
  for (int y = rect.top; y <= rect.bottom; ++y) {
    const COLORREF c = CKitDrawManager::HLSToRGB(m_dblHue, LuminanceFromPoint(y), m_dblSat);
    pDC->FillSolidRect(CRect(0, y, m_nLumBarWidth, y + 1), c);
  }
}

void CKitColorPickerCtrl::DrawPicker(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  const int w = client.Width(), h = client.Height();
  if (w <= 0 || h <= 0) return;
  if (!m_bmpPicker.GetSafeHandle()) {
    // Rendered once and kept until a resize or another palette.
    uint32_t* bits = nullptr;
    HBITMAP dib = NvGdiCreateDib32(w, h, &bits);
    // Nothing is cached on failure, so the next paint tries again.
    if (!dib) return;
    m_bmpPicker.Attach(dib);
    std::fill(bits, bits + w * h, 0u);
    // On a palette display one colour lookup serves a block of 4 by 4 pixels.
    const int step = PaletteDisplay() ? 4 : 1;
    for (int y = 0; y < h; y += step) {
      for (int x = 0; x < w; x += step) {
        // The luminance is fixed at 0.5, so the cached bitmap stays valid when the current
        // luminance changes.
        COLORREF c = CKitDrawManager::HLSToRGB(static_cast<double>(x) / w, 0.5, static_cast<double>(y) / h);
        if (m_pPalette && PaletteDisplay()) c = KitNearestPaletteColor(m_pPalette, c);
        // The bitmap's pixels have red in the high byte and blue in the low one, the reverse of a
        // COLORREF.
        const uint32_t px = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int dy = 0; dy < step; ++dy) {
          // Saturation 0 goes to the last rows of the array. With h = 100 and step 4, y = 0 fills
          // rows 96 to 99 and y = 96 fills rows 0 to 3. If h is no multiple of the step, the last
          // block starts below row 0 and the test skips that part.
          const int row = h - y - step + dy;
          if (row < 0 || row >= h) continue;
          for (int dx = 0; dx < step && x + dx < w; ++dx) bits[row * w + x + dx] = px;
        }
      }
    }
  }
  CDC bmpDC;
  if (!bmpDC.CreateCompatibleDC(pDC)) return;
  CBitmap* old = bmpDC.SelectObject(&m_bmpPicker);
  pDC->BitBlt(0, 0, w, h, &bmpDC, 0, 0, SRCCOPY);
  bmpDC.SelectObject(old);
}

void CKitColorPickerCtrl::DrawCursor(CDC* pDC, const CRect& rect) {
  const BOOL focused = GetSafeHwnd() && CWnd::GetFocus() == this;
  if (m_Type == LUMINANCE) {
    // The tip lies halfway down the left edge, pointing at the bar.
    const POINT pts[3] = {{rect.left, rect.top + rect.Width() / 2}, {rect.right - 1, rect.top},
                          {rect.right - 1, rect.bottom - 1}};
    CPen pen(PS_SOLID, 1, globalData.clrBtnText);
    CBrush brush(focused ? globalData.clrBtnText : globalData.clrBtnShadow);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    pDC->Polygon(pts, 3);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
    return;
  }
  const COLORREF c = focused ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const int w = rect.Width();
  // Four bars, 3 by 5 pixels, leave the middle open so the chosen colour shows. In the 19-pixel
  // square the upper bar takes rows 0 to 4 and the lower one rows 14 to 18.
  pDC->FillSolidRect(rect.left + w / 2 - 1, rect.top, 3, 5, c);
  pDC->FillSolidRect(rect.left + w / 2 - 1, rect.bottom - 5, 3, 5, c);
  pDC->FillSolidRect(rect.left, rect.top + w / 2 - 1, 5, 3, c);
  pDC->FillSolidRect(rect.right - 5, rect.top + w / 2 - 1, 5, 3, c);
}

// The cells are laid out from the client rectangle, so building waits until they are first needed.
// For the other surface types the array stays empty.
const CArray<CCellObj*, CCellObj*>& CKitColorPickerCtrl::GetCells() {
  if (m_arCells.GetSize() == 0) {
    if (m_Type == HEX) BuildHexCells();
    else if (m_Type == HEX_GREYSCALE) BuildGreyCells();
  }
  return m_arCells;
}

// One white cell in the centre is ringed by six hexagonal rings. Ring r has six sides of r cells,
// so there are 1 + 6 * 21 = 127 cells.
void CKitColorPickerCtrl::BuildHexCells() {
  CRect rect;
  GetClientRect(rect);
  if (rect.Width() > rect.Height()) rect.DeflateRect((rect.Width() - rect.Height()) / 2, 0);
  else rect.DeflateRect(0, (rect.Height() - rect.Width()) / 2);
  // Thirteen cells span the square: the centre and six on either side. A height of 260 gives a
  // cell size of 21.
  const int s = rect.Height() / 13 + 1;
  const CPoint centre = rect.CenterPoint();
  m_arCells.Add(new CCellObj(m_pPalette, RGB(255, 255, 255), centre.x, centre.y, s, 0));
  static const double kDx[6] = {-0.5, -1.0, -0.5, 0.5, 1.0, 0.5};
  static const double kDy[6] = {0.8660254, 0.0, -0.8660254, -0.8660254, 0.0, 0.8660254};
  for (int ring = 1; ring <= 6; ++ring) {
    // A ring starts at its rightmost cell and goes clockwise on the screen, since y grows
    // downwards.
    int x = centre.x + s * ring, y = centre.y;
    // Rings darken outwards, from about 0.96 in the first to about 0.24 in the sixth.
    const double lum = (7.0 - ring) / 7.0 + 0.1;
    for (int dir = 0; dir < 6; ++dir) {
      // Truncation towards zero treats opposite directions alike: for s = 21 the steps across are
      // -10, -21, -10, 10, 21 and 10, which add up to 0, so the ring closes.
      const int dx = static_cast<int>(s * kDx[dir]), dy = static_cast<int>(s * kDy[dir]);
      for (int k = 0; k < ring; ++k) {
        // The hue follows the direction from the centre. Cells above it get negative angles, which
        // are handed on unwrapped.
        const int angle = static_cast<int>(std::atan2(y - centre.y, x - centre.x) * 180 / kPi);
        const COLORREF c = CKitDrawManager::HLSToRGBDegrees(angle, lum, 1.0);
        m_arCells.Add(new CCellObj(m_pPalette, c, x, y, s, 16));
        x += dx;
        y += dy;
      }
    }
  }
}

void CKitColorPickerCtrl::BuildGreyCells() {
  CRect r;
  GetClientRect(r);
  // The row is 13 * s wide: 2s for each of the two large cells, and 9s for the zigzag of small
  // cells with its margins. Rounding s up to an even number makes the half steps exact.
  int s = std::min(static_cast<int>(r.Height() / 2 - 2), static_cast<int>(r.Width() / 13));
  if (s % 2) ++s;
  const int large = 2 * s;
  const int yc = (r.top + r.bottom) / 2;
  const int hh = static_cast<int>(s * kHexRatio * 1.5);
  const int y1 = yc - hh / 2, y2 = y1 + hh;
  // Laid out twice: once to measure, once centred.
  auto layout = [&](int x0, bool create) {
    if (create) m_arCells.Add(new CCellObj(m_pPalette, RGB(255, 255, 255), x0 + s, yc, large, 0));
    int x = x0 + large + s, y = y1;
    for (int g = 240; g >= 30; g -= 15) {
      // With tolerance 7 just one of the fifteen greys moves: 195 becomes 192.
      if (create) m_arCells.Add(new CCellObj(m_pPalette, RGB(g, g, g), x, y, s, 7));
      x += s / 2;
      y = y == y1 ? y2 : y1;
    }
    if (create) m_arCells.Add(new CCellObj(m_pPalette, RGB(0, 0, 0), x + s + s / 2 - 1, yc, large, 0));
    return x + s / 2 + large;
  };
  const int end = layout(r.left, false);
  // The first pass starts at 0 in client coordinates, so its end is the width of the row. With a
  // client width of 270 and s = 20, the row is 260 wide and starts at 5.
  layout((r.right - end) / 2, true);
}

void CKitColorPickerCtrl::DrawCells(CDC* pDC) {
  globalData.DrawParentBackground(this, pDC);
  // The selected cell is framed after the loop because its frame reaches over the neighbours,
  // which would paint over it. The match uses m_color, not the colour drawn on a palette display;
  // if several cells match, the last one is framed.
  const CCellObj* selected = nullptr;
  const auto& cells = GetCells();
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    cells[i]->Draw(pDC);
    if (cells[i]->m_color == m_colorNew) selected = cells[i];
  }
  if (selected) selected->Select(pDC);
}

// ------------------------------------------------------------------ input

void CKitColorPickerCtrl::NotifyParent(WORD wCode) {
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), wCode), reinterpret_cast<LPARAM>(m_hWnd));
}

// DrawItem paints the background itself; erasing it first would make the control flicker.
BOOL CKitColorPickerCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Without this a dialog would use the arrow keys to move between its controls, and OnKeyDown would
// not see them.
UINT CKitColorPickerCtrl::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CKitColorPickerCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // The capture must come first: OnMouseMove ignores moves without it. The press is then handled
  // as a move to the same point.
  SetCapture();
  SetFocus();
  OnMouseMove(nFlags, point);
}

void CKitColorPickerCtrl::OnLButtonUp(UINT, CPoint) {
  if (GetCapture() == this) ::ReleaseCapture();
}

void CKitColorPickerCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_Type == PICKER || m_Type == HEX || m_Type == HEX_GREYSCALE) {
    // The first press of the pair has chosen the colour already, so the parent just hears of the
    // double click.
    NotifyParent(BN_DOUBLECLICKED);
    return;
  }
  // The preview and the bar take the second press as a press: the system
  // button would report an owner-drawn double click, and these have none.
  OnLButtonDown(nFlags, point);
}

void CKitColorPickerCtrl::OnMouseMove(UINT, CPoint point) {
  if (GetCapture() != this) return;
  CRect client;
  GetClientRect(client);
  // With the mouse captured, points can lie outside the client area. Clamping lets a drag past the
  // edge hold the outermost value.
  point.x = std::clamp(point.x, client.left, client.right - 1);
  point.y = std::clamp(point.y, client.top, client.bottom - 1);
  switch (m_Type) {
    case LUMINANCE: {
      // The old rectangle must be taken before the value changes, because GetCursorRect works from
      // the current values.
      CRect old = GetCursorRect();
      old.InflateRect(1, 1);
      InvalidateRect(old);
      m_dblLum = LuminanceFromPoint(point.y);
      m_colorNew = CKitDrawManager::HLSToRGB(m_dblHue, m_dblLum, m_dblSat);
      InvalidateRect(GetCursorRect());
      break;
    }
    case PICKER: {
      CRect old = GetCursorRect();
      old.InflateRect(1, 1);
      InvalidateRect(old);
      // Ctrl keeps the hue and Shift the saturation where the cursor is.
      const CPoint cursor = CursorPoint();
      if (::GetKeyState(VK_CONTROL) < 0) point.x = cursor.x;
      if (::GetKeyState(VK_SHIFT) < 0) point.y = cursor.y;
      // The inverse of CursorPoint. As x stops one pixel short of the width, a 200-pixel surface
      // gives a hue of at most 0.995, while the top row gives saturation 1.
      m_dblHue = static_cast<double>(point.x) / client.Width();
      m_dblSat = 1 - static_cast<double>(point.y) / client.Height();
      m_colorNew = CKitDrawManager::HLSToRGB(m_dblHue, m_dblLum, m_dblSat);
      InvalidateRect(GetCursorRect());
      break;
    }
    case HEX:
    case HEX_GREYSCALE: {
      const CCellObj* hit = nullptr;
      const auto& cells = GetCells();
      for (INT_PTR i = 0; i < cells.GetSize() && !hit; ++i)
        if (cells[i]->HitTest(point)) hit = cells[i];
      // A point between or outside the cells keeps the last colour and tells the parent nothing.
      if (!hit) return;
      m_colorNew = hit->m_color;
      CKitDrawManager::RGBToHLS(m_colorNew, &m_dblHue, &m_dblSat, &m_dblLum);
      Invalidate();
      break;
    }
    default: break;
  }
  // The parent hears of changes throughout a drag, not just at its end, and UpdateWindow paints
  // them without waiting for the queue.
  NotifyParent(BN_CLICKED);
  UpdateWindow();
}

void CKitColorPickerCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  const double hue = m_dblHue, lum = m_dblLum, sat = m_dblSat;
  auto step = [](double v, double by) { return std::clamp(v + by, 0.0, 1.0); };
  if (m_Type == LUMINANCE) {
    if (nChar == VK_UP) m_dblLum = step(m_dblLum, kKeyStep);
    else if (nChar == VK_DOWN) m_dblLum = step(m_dblLum, -kKeyStep);
  } else if (m_Type == PICKER) {
    if (nChar == VK_LEFT) m_dblHue = step(m_dblHue, -kKeyStep);
    else if (nChar == VK_RIGHT) m_dblHue = step(m_dblHue, kKeyStep);
    else if (nChar == VK_UP) m_dblSat = step(m_dblSat, kKeyStep);
    else if (nChar == VK_DOWN) m_dblSat = step(m_dblSat, -kKeyStep);
  }
  // At the end of a range the clamp returns the same value, so a further press neither repaints
  // nor notifies. The hexagon surfaces have no keys of their own and pass straight on to Default.
  if (hue != m_dblHue || lum != m_dblLum || sat != m_dblSat) {
    // The old cursor, from the values before the key.
    const double nh = m_dblHue, nl = m_dblLum, ns = m_dblSat;
    m_dblHue = hue;
    m_dblLum = lum;
    m_dblSat = sat;
    CRect old = GetCursorRect();
    old.InflateRect(1, 1);
    m_dblHue = nh;
    m_dblLum = nl;
    m_dblSat = ns;
    m_colorNew = CKitDrawManager::HLSToRGB(m_dblHue, m_dblLum, m_dblSat);
    InvalidateRect(old);
    InvalidateRect(GetCursorRect());
    NotifyParent(BN_CLICKED);
  }
  Default();
}

void CKitColorPickerCtrl::OnSetFocus(CWnd*) {
  Default();
  // The cursor's colour depends on the focus, so gaining or losing it needs a repaint.
  Invalidate();
}

void CKitColorPickerCtrl::OnKillFocus(CWnd*) {
  Default();
  Invalidate();
}

void CKitColorPickerCtrl::OnSize(UINT, int, int) {
  Default();
  // The bitmap has the old client size; DrawPicker makes a new one when it finds none.
  m_bmpPicker.DeleteObject();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CKitColorPickerCtrl::OnQueryNewPalette() {
  Invalidate();
  return static_cast<BOOL>(Default());
}

void CKitColorPickerCtrl::OnPaletteChanged(CWnd* pFocusWnd) {
  // If this window caused the change itself, repainting would realize the palette again and could
  // set off another change.
  if (pFocusWnd != this) Invalidate();
  Default();
}

// Returns the colour of the nearest palette entry, or the colour unchanged when there is no usable
// palette or a lookup fails.
COLORREF KitNearestPaletteColor(CPalette* pPalette, COLORREF color) {
  if (!pPalette || !pPalette->GetSafeHandle()) return color;
  PALETTEENTRY entry;
  const UINT index = pPalette->GetNearestPaletteIndex(color);
  if (index == CLR_INVALID || pPalette->GetPaletteEntries(index, 1, &entry) != 1) return color;
  return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}
