// The colour bar and its cells.
#include "kitcolorbar.h"
#include "kitcolormenubutton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kitcolordialog.h"
#include "kitcommandshare.h"
#include "kitglobals.h"
#include "kittoplevelframe.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"

// Draws and runs a grid of colour cells that serves as a drop-down menu, a toolbar or a plain
// dialog control. The bar holds its colours, labels and selection as data; Rebuild turns them into
// cell buttons, and PositionButtons gives those cells rectangles, or an empty one to hide them.
// Both do nothing until the window exists, so data may be set before creation. A click or Enter
// ends in InterceptButtonCommand, which passes the colour to the menu button that opened the bar,
// or else stores it and sends a command to the owner. A selected colour of -1 stands for the
// automatic colour.
IMPLEMENT_SERIAL(CColorButton, CKitToolbarButton, 1)
IMPLEMENT_SERIAL(CKitColorBar, CKitPopupMenuBar, 1)

namespace {

bool IsSeparatorButton(const CKitToolbarButton* button) { return (button->m_nStyle & TBBS_SEPARATOR) != 0; }

// With 8 bits per pixel colours go through a logical palette; at other depths the palette code
// below steps aside.
bool PaletteDisplay() { return globalData.nBitsPerPixel == 8; }

// The etched frame of a disabled cell: highlight and shadow, then the same
// one pixel down and right with the colours swapped.
void DrawEtchedFrame(CDC* pDC, CRect rect) {
  pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  rect.OffsetRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
}

// Ceiling of a / b for positive b (0 for b <= 0).
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// ---------------------------------------------------------------- the cell

CColorButton::CColorButton() {
  m_bLocked = TRUE;
}

CColorButton::CColorButton(COLORREF color, BOOL bIsAutomatic, BOOL bIsOther, LPCTSTR lpszColorName,
                           BOOL bHighlight, BOOL bIsDocument, BOOL bIsOtherColor)
    : CKitToolbarButton(0, -1, lpszColorName, FALSE, TRUE) {
  m_Color = color;
  m_bSelected = bHighlight;
  m_bIsAutomatic = bIsAutomatic;
  m_bIsOther = bIsOther;
  m_bIsDocument = bIsDocument;
  m_bIsCurrentColor = bIsOtherColor;
}

// The parent pointer becomes null when the new parent is not a colour bar, and OnDraw then paints
// without a palette.
void CColorButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  m_pParentBar = DYNAMIC_DOWNCAST(CKitColorBar, pWndParent);
}

// Returns 1 with a tooltip, or 0 when tips are off, the cell is disabled or there is nowhere to
// put the text. A colour cell shows its registered name, or its components in hex when it has
// none: RGB(255, 128, 0) reads Hex={FF,80,00}.
INT_PTR CColorButton::OnToolHitTest(const CWnd* /*pWnd*/, NV_TOOLHIT* pTI) {
  if (!CKitToolBar::m_bShowTooltips || (m_nStyle & TBBS_DISABLED) || pTI == nullptr) return 0;
  CString text = m_strText;
  if (IsColorCell()) {
    if (!CKitColorMenuButton::LookupColorName(m_Color, text))
      text.Format("Hex={%02X,%02X,%02X}", GetRValue(m_Color), GetGValue(m_Color), GetBValue(m_Color));
  }
  // The text goes out in a malloc block that nothing here keeps, so whoever receives it must
  // release it with free. The extra byte holds the terminating zero.
  pTI->lpszText = static_cast<LPSTR>(malloc(text.GetLength() + 1));
  std::memcpy(pTI->lpszText, static_cast<LPCSTR>(text), text.GetLength() + 1);
  return 1;
}

// Paints in layers: interior, hot or pressed border, colour or text, and last the thin frame,
// which would be covered if it were drawn before the fill.
void CColorButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL bHorz,
                          BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder, BOOL /*bGrayDisabledButtons*/) {
  CPalette* oldPalette = m_pParentBar ? m_pParentBar->SelectPalette(pDC) : nullptr;
  const UINT savedStyle = m_nStyle;
  // Selection is shown by lending the style the checked bit while painting. The saved style is put
  // back at the end, so the bit does not stay on the button.
  if (m_bSelected) m_nStyle |= TBBS_CHECKED;
  const BOOL disabled = (m_nStyle & TBBS_DISABLED) != 0;
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();

  FillInterior(pDC, rect, bHighlight && !m_bIsDocument);
  if (!disabled && !m_bIsLabel && HasHotBorder() && bDrawBorder && !bCustomizeMode) {
    if (m_nStyle & (TBBS_CHECKED | TBBS_PRESSED))
      look->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonPressed);
    else if (bHighlight && !(m_nStyle & (TBBS_CHECKED | TBBS_INDETERMINATE)))
      look->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonHighlighted);
  }

  const int cxBorder = ::GetSystemMetrics(SM_CXBORDER), cyBorder = ::GetSystemMetrics(SM_CYBORDER);
  CRect colorArea = rect;
  colorArea.DeflateRect(2 * cxBorder, 2 * cyBorder);

  if (!IsColorCell()) {
    CRect textArea = rect;
    // The automatic button gets a square swatch at its left, unless its colour is -1. With
    // one-pixel system borders and a 100 by 22 button at the origin, the swatch runs from 3 to 19
    // in both directions and the text starts at 21.
    if (m_bIsAutomatic && m_Color != (COLORREF)-1) {
      CRect swatch = colorArea;
      swatch.DeflateRect(1, 1);
      swatch.right = swatch.left + swatch.Height();
      if (!disabled) {
        CBrush brush(m_Color);
        CPen pen(PS_SOLID, 1, globalData.clrBarShadow);
        CBrush* oldBrush = pDC->SelectObject(&brush);
        CPen* oldPen = pDC->SelectObject(&pen);
        pDC->Rectangle(swatch);
        // The old pen and brush go back before the local ones are destroyed, because GDI cannot
        // properly delete an object that is still selected into a device context.
        pDC->SelectObject(oldPen);
        pDC->SelectObject(oldBrush);
      } else {
        DrawEtchedFrame(pDC, swatch);
      }
      textArea.left = swatch.right + 2 * cxBorder;
    }
    // A caption keeps the normal text colour even when the bar is disabled, since it is not
    // something to choose.
    pDC->SetTextColor(disabled && !m_bIsLabel ? globalData.clrGrayedText : globalData.clrBarText);
    pDC->SetBkMode(TRANSPARENT);
    // On a vertical bar the regular font is selected for the text; a horizontal bar uses the font
    // already in the device context.
    CFont* oldFont = bHorz ? nullptr : pDC->SelectObject(&globalData.fontRegular);
    CString text = m_strText;
    pDC->DrawText(text, textArea,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (m_bIsLabel ? DT_LEFT : DT_CENTER));
    if (oldFont) pDC->SelectObject(oldFont);
  } else if (!disabled) {
    pDC->FillSolidRect(colorArea, m_Color);
  }

  // A disabled colour cell skipped its fill above, so this etched frame is all that marks it.
  // Captions and the Other button have no frame.
  if (!m_bIsOther && !m_bIsLabel) {
    if (!disabled)
      pDC->Draw3dRect(colorArea, globalData.clrBarShadow, globalData.clrBarShadow);
    else
      DrawEtchedFrame(pDC, colorArea);
  }
  m_nStyle = savedStyle;
  if (oldPalette) pDC->SelectPalette(oldPalette, FALSE);
}

// ---------------------------------------------------------------- the bar

BEGIN_MESSAGE_MAP(CKitColorBar, CKitPopupMenuBar)
  ON_WM_CREATE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CKitColorBar::CKitColorBar() {
  m_bLocked = TRUE;
  m_bEnabled = TRUE;
}

// Sets up a bar for a menu. The colours and document colours are copied, so the caller's
// containers may go away afterwards. Null labels become empty strings, which is how an optional
// button is left out.
CKitColorBar::CKitColorBar(const CArray<COLORREF, COLORREF>& colors, COLORREF color, LPCTSTR lpszAutoColor,
                           LPCTSTR lpszOtherColor, LPCTSTR lpszDocColors, CList<COLORREF, COLORREF>& lstDocColors,
                           int nColumns, int nRowsDockHorz, int nColDockVert, COLORREF colorAutomatic,
                           UINT nCommandID)
    : m_nColumns(nColumns),
      m_nRowsDockHorz(nRowsDockHorz),
      m_nColumnsDockVert(nColDockVert),
      m_colorSelected(color),
      m_colorAutomatic(colorAutomatic),
      m_strAutomaticLabel(lpszAutoColor ? lpszAutoColor : ""),
      m_strOtherLabel(lpszOtherColor ? lpszOtherColor : ""),
      m_strDocColorsLabel(lpszDocColors ? lpszDocColors : ""),
      m_nCommandID(nCommandID),
      m_bToolbarMode(FALSE),
      m_bShowDocColorsWhenDocked(TRUE) {
  m_bLocked = TRUE;
  m_colors.Copy(colors);
  m_lstDocColors.AddTail(&lstDocColors);
}

// Makes a toolbar version of an existing bar under its own command ID. Colours, labels and
// selection are copied but not the buttons, which the new bar builds in OnCreate.
CKitColorBar::CKitColorBar(CKitColorBar& src, UINT uiCommandID)
    : m_nColumns(src.m_nColumns),
      m_nRowsDockHorz(src.m_nRowsDockHorz),
      m_nColumnsDockVert(src.m_nColumnsDockVert),
      m_colorSelected(src.m_colorSelected),
      m_colorAutomatic(src.m_colorAutomatic),
      m_strAutomaticLabel(src.m_strAutomaticLabel),
      m_strOtherLabel(src.m_strOtherLabel),
      m_strDocColorsLabel(src.m_strDocColorsLabel),
      m_nCommandID(uiCommandID),
      m_bStdColorDlg(src.m_bStdColorDlg),
      m_bToolbarMode(TRUE),
      m_bShowDocColorsWhenDocked(FALSE) {
  m_bLocked = TRUE;
  m_colors.Copy(src.m_colors);
  m_lstDocColors.AddTail(&src.m_lstDocColors);
}

CKitColorBar::~CKitColorBar() = default;

// Fills the array from a palette and returns the number of colours. A null palette, or one without
// a handle, is replaced by the stock default palette. The array is emptied even when the result is
// 0.
int CKitColorBar::InitColors(CPalette* pPalette, CArray<COLORREF, COLORREF>& arColors) {
  CPalette* palette = pPalette;
  if (!palette || !palette->GetSafeHandle())
    palette = CPalette::FromHandle(static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)));
  const int count = palette ? palette->GetEntryCount() : 0;
  arColors.RemoveAll();
  if (count <= 0) return 0;
  CArray<PALETTEENTRY, PALETTEENTRY&> entries;
  entries.SetSize(count);
  palette->GetPaletteEntries(0, static_cast<UINT>(count), entries.GetData());
  arColors.SetSize(count);
  for (int i = 0; i < count; ++i) arColors[i] = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
  return count;
}

// Returns FALSE with the palette left empty when the display needs none or there are no colours.
// The old object is deleted first so that the new handle has a free CPalette to attach to. At most
// the first 100 colours are used.
BOOL CKitColorBar::BuildPalette(const CArray<COLORREF, COLORREF>& arColors, CPalette& palette) {
  palette.DeleteObject();
  if (!PaletteDisplay() || arColors.GetSize() == 0) return FALSE;
  const int count = std::min<int>(static_cast<int>(arColors.GetSize()), 100);
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    log->palPalEntry[i] = PALETTEENTRY{GetRValue(arColors[i]), GetGValue(arColors[i]), GetBValue(arColors[i]), 0};
  }
  return palette.CreatePalette(log);
}

// Creates the palette on first use and keeps it for later paints. The return value is the palette
// that was selected before, which the caller must select back; null means there is nothing to
// restore. The cached palette is dropped once the display stops using palettes.
CPalette* CKitColorBar::SelectPalette(CDC* pDC) {
  if (!PaletteDisplay()) {
    if (m_palette.GetSafeHandle()) m_palette.DeleteObject();
    return nullptr;
  }
  if (!m_palette.GetSafeHandle() && !BuildPalette(m_colors, m_palette)) return nullptr;
  CPalette* old = pDC->SelectPalette(&m_palette, FALSE);
  pDC->RealizePalette();
  return old;
}

// The palette and the column and row counts apply only to a bar that has no colours yet. One
// filled by a constructor keeps its own.
BOOL CKitColorBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, CPalette* pPalette, int nColumns,
                          int nRowsDockHorz, int nColDockVert) {
  if (m_colors.GetSize() == 0) {
    m_nColumns = nColumns;
    m_nRowsDockHorz = nRowsDockHorz;
    m_nColumnsDockVert = nColDockVert;
    InitColors(pPalette, m_colors);
  }
  return CKitToolBar::Create(pParentWnd, dwStyle, nID);
}

// Turns the bar into a child control filling the given rectangle. The control ID doubles as the
// command ID, and the parent, as owner, receives the WM_COMMAND when a colour is chosen.
BOOL CKitColorBar::CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID, int nColumns, CPalette* pPalette) {
  EnableLargeIcons(FALSE);
  if (nColumns < 1) {
    const int n = (pPalette && pPalette->GetSafeHandle()) ? pPalette->GetEntryCount() : 20;
    nColumns = -1;
    // Tries fewer and fewer columns, so the cells widen until the rows overflow the height, then
    // steps back one. For 20 colours in 100 by 50 inside the margins, 6 columns give 3 * 16 = 48,
    // but 5 give 4 * 20 = 80, so 6 is taken. If nothing overflows, -1 stays and GetColumnsAndRows
    // picks a count.
    for (int c = n; c >= 1; --c) {
      const int side = (rect.Width() - 2 * m_nVertMargin) / c;
      if (side == 0) continue;
      if ((n / c) * side > rect.Height() - 2 * m_nHorzMargin) {
        nColumns = c + 1;
        break;
      }
    }
  }
  if (!Create(pParentWnd, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, nID, pPalette, nColumns, 0, 0)) return FALSE;
  SetBarStyle(GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  // The window must have its final size before FitToClientRect, which measures the client area to
  // work out the cell size.
  MoveWindow(rect);
  FitToClientRect(TRUE, TRUE);
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetOwner(pParentWnd);
  SetCommandID(nID);
  SetRouteCommandsViaFrame(FALSE);
  return TRUE;
}

int CKitColorBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitPopupMenuBar::OnCreate(lpCreateStruct) == -1) return -1;
  // A cell is one pixel larger each way than a menu image, and a text row is one and a half cells
  // high: a 16 pixel image gives a 17 pixel cell and a 25 pixel row.
  m_sizeCell = CKitToolBar::GetMenuImageSize() + CSize(1, 1);
  m_nTextRowHeight = m_sizeCell.cy * 3 / 2;
  m_bFocusTracking = FALSE;
  // Earlier calls to Rebuild returned at once for want of a window, so this is where the buttons
  // are first made.
  Rebuild();
  return 0;
}

// Keeps text rows in proportion to the cells. Setting the cell height directly would leave the
// text rows at their old size.
void CKitColorBar::SetCellHeight(int cy) {
  m_sizeCell.cy = cy;
  m_nTextRowHeight = cy * 3 / 2;
}

// ---------------------------------------------------------------- the cells

void CKitColorBar::Rebuild() {
  // The insertion order matters to PositionButtons: automatic button, colours, document colours,
  // then the Other button and the current-colour cell. The last must follow the rest, because
  // whether it is shown depends on the cells before it.
  if (!GetSafeHwnd()) return;
  RemoveAllButtons();
  // Becomes TRUE when the automatic button or a colour of the main grid is the selection. Document
  // cells and the current-colour cell are marked selected only if it is still FALSE.
  BOOL found = FALSE;
  if (!m_strAutomaticLabel.IsEmpty()) {
    const BOOL selected = m_colorSelected == (COLORREF)-1;
    InsertButton(new CColorButton(m_colorAutomatic, TRUE, FALSE, m_strAutomaticLabel, selected));
    found = selected;
  }
  for (int i = 0; i < m_colors.GetSize(); ++i) {
    const BOOL selected = m_colors[i] == m_colorSelected;
    InsertButton(new CColorButton(m_colors[i], FALSE, FALSE, nullptr, selected));
    found = found || selected;
  }
  if (!m_strDocColorsLabel.IsEmpty() && !m_lstDocColors.IsEmpty()) {
    InsertSeparator();
    // The caption carries the document flag as well, so it disappears together with the document
    // colours.
    auto* caption = new CColorButton((COLORREF)-1, FALSE, FALSE, m_strDocColorsLabel, FALSE, TRUE);
    caption->m_bIsLabel = TRUE;
    InsertButton(caption);
    for (POSITION pos = m_lstDocColors.GetHeadPosition(); pos;) {
      const COLORREF color = m_lstDocColors.GetNext(pos);
      InsertButton(new CColorButton(color, FALSE, FALSE, nullptr, !found && color == m_colorSelected, TRUE));
    }
  }
  if (!m_strOtherLabel.IsEmpty()) {
    InsertSeparator();
    InsertButton(new CColorButton((COLORREF)-1, FALSE, TRUE, m_strOtherLabel));
    InsertButton(new CColorButton(m_colorSelected, FALSE, FALSE, nullptr, !found, FALSE, TRUE));
  }
}

// Moves the selection without rebuilding the cells. Before the window exists it just records the
// colour, and Rebuild marks the right cell later.
void CKitColorBar::SetColor(COLORREF color) {
  if (color == m_colorSelected) return;
  m_colorSelected = color;
  if (!GetSafeHwnd()) return;
  // Starts out TRUE unless the automatic choice is selected and has a real colour behind it. A
  // matching colour cell found in the loop clears it.
  BOOL absent = !(m_colorAutomatic != (COLORREF)-1 && color == (COLORREF)-1);
  BOOL currentShown = FALSE;
  m_iHotButton = -1;
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    // Separators fail the cast and are skipped, but the index still advances, so it stays in step
    // with the button list.
    auto* cell = DYNAMIC_DOWNCAST(CColorButton, static_cast<CObject*>(m_Buttons.GetNext(pos)));
    if (!cell || cell->m_bIsOther || cell->m_bIsLabel) continue;
    if (cell->m_bSelected) {
      cell->m_bSelected = FALSE;
      InvalidateButton(index);
    }
    if (cell->m_bIsCurrentColor) {
      cell->m_Color = color;
      cell->m_bSelected = TRUE;
      InvalidateButton(index);
      if (!cell->Rect().IsRectEmpty()) currentShown = TRUE;
    } else if (cell->m_bIsAutomatic ? color == (COLORREF)-1 : cell->m_Color == color) {
      cell->m_bSelected = TRUE;
      m_iHotButton = index;
      InvalidateButton(index);
      if (!cell->m_bIsAutomatic) absent = FALSE;
    }
  }
  // The current-colour cell should be visible exactly when no other cell stands for the selection.
  // Going from a grid colour to one outside the grid gives FALSE against TRUE and forces a new
  // layout; going between two grid colours gives FALSE twice, and repainting the changed cells is
  // enough.
  if (currentShown != absent) {
    PositionButtons();
    Invalidate();
  }
  UpdateWindow();
}

// An empty label is what switches the automatic button off, so a null label has the same effect as
// passing FALSE. The cells are remade before the layout is adjusted to them.
void CKitColorBar::EnableAutomaticButton(LPCTSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable) {
  m_colorAutomatic = colorAutomatic;
  m_strAutomaticLabel = (bEnable && lpszLabel) ? lpszLabel : "";
  Rebuild();
  CKitPopupMenuBar::AdjustLayout();
}

// Works like EnableAutomaticButton for the Other button, and also picks the dialog behind it: the
// alternative one when bAltColorDlg is set, otherwise the Windows common dialog.
void CKitColorBar::EnableOtherButton(LPCTSTR lpszLabel, BOOL bAltColorDlg, BOOL bEnable) {
  m_bStdColorDlg = !bAltColorDlg;
  m_strOtherLabel = (bEnable && lpszLabel) ? lpszLabel : "";
  Rebuild();
  CKitPopupMenuBar::AdjustLayout();
}

void CKitColorBar::SetDocumentColors(LPCTSTR lpszCaption, CList<COLORREF, COLORREF>& lstColors,
                                     BOOL bShowWhenDocked) {
  m_strDocColorsLabel = lpszCaption ? lpszCaption : "";
  if (lstColors.GetCount() == m_lstDocColors.GetCount()) {
    BOOL same = TRUE;
    for (POSITION a = lstColors.GetHeadPosition(), b = m_lstDocColors.GetHeadPosition(); a && b && same;)
      same = lstColors.GetNext(a) == m_lstDocColors.GetNext(b);
    if (same) return;
  }
  m_lstDocColors.RemoveAll();
  m_lstDocColors.AddTail(&lstColors);
  m_bShowDocColorsWhenDocked = bShowWhenDocked;
  Rebuild();
  CKitPopupMenuBar::AdjustLayout();
}

void CKitColorBar::SetHorzMargin(int nHorzMargin) {
  m_nHorzMargin = nHorzMargin;
  CKitPopupMenuBar::AdjustLayout();
}

void CKitColorBar::SetVertMargin(int nVertMargin) {
  m_nVertMargin = nVertMargin;
  CKitPopupMenuBar::AdjustLayout();
}

// ---------------------------------------------------------------- layout

void CKitColorBar::GetColumnsAndRows(BOOL bVertDock, int& nColumns, int& nRows) {
  // A bar docked horizontally fixes its rows and derives the columns: 40 colours in 3 rows need
  // 14. Otherwise the columns are fixed and the rows follow. Without a column count it takes the
  // whole part of the square root plus one, so 20 colours make 5 columns and 4 rows.
  const int n = static_cast<int>(m_colors.GetSize());
  const BOOL docked = m_bToolbarMode && !IsFloating();
  if (docked && !bVertDock && m_nRowsDockHorz > 0) {
    nRows = m_nRowsDockHorz;
    nColumns = CeilDiv(n, nRows);
    return;
  }
  nColumns = (docked && m_nColumnsDockVert > 0) ? m_nColumnsDockVert : m_nColumns;
  if (nColumns <= 0) nColumns = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  nRows = CeilDiv(n, nColumns);
}

// Adds up the height of everything outside the main colour grid. It has to follow the spacing used
// in PositionButtons, or the bar is sized wrongly for its contents.
int CKitColorBar::GetExtraHeight(int nNumColumns) const {
  int extra = 0;
  if (!m_strAutomaticLabel.IsEmpty())
    extra += m_nTextRowHeight;
  else if (!m_strOtherLabel.IsEmpty())
    extra += m_nHorzMargin;
  if (!m_strOtherLabel.IsEmpty()) extra += m_nTextRowHeight;
  if (!m_strDocColorsLabel.IsEmpty() && !m_lstDocColors.IsEmpty() && ShowsDocColors()) {
    // At least one column is assumed, because CeilDiv returns 0 for a zero divisor and the
    // document rows would vanish from the sum. With 17 pixel cells, 25 pixel text rows and a
    // margin of 4, ten colours in 8 columns add 2 * 17 + 25 + 4 + 4 = 67.
    const int rows = CeilDiv(static_cast<int>(m_lstDocColors.GetCount()), std::max(nNumColumns, 1));
    extra += rows * m_sizeCell.cy + m_nTextRowHeight + m_nHorzMargin + 4;
  }
  return extra;
}

CSize CKitColorBar::CalcSize(BOOL bVertDock) {
  int columns = 0, rows = 0;
  GetColumnsAndRows(bVertDock, columns, rows);
  // m_nVertMargin is the space at the left and right, m_nHorzMargin the space above and below.
  // Five columns and four rows of 17 pixel cells with margins of 4 come to 93 by 76, plus the
  // extra height.
  return CSize(columns * m_sizeCell.cx + 2 * m_nVertMargin,
               rows * m_sizeCell.cy + GetExtraHeight(columns) + 2 * m_nHorzMargin);
}

// Walks the buttons in order with a running x and y, filling rows from left to right. A button
// given an empty rectangle takes no space.
void CKitColorBar::PositionButtons() {
  if (!GetSafeHwnd()) return;
  CRect area;
  GetClientRect(area);
  area.DeflateRect(m_nVertMargin + m_ptOffset.x, m_nHorzMargin + m_ptOffset.y);
  const int width = area.Width();
  int x = area.left, y = area.top;
  // Tells whether the current-colour cell is needed. It starts FALSE when the automatic button
  // already shows the selection, and turns FALSE when a visible cell of the selected colour is
  // passed.
  BOOL showCurrent = !(!m_strAutomaticLabel.IsEmpty() && m_colorSelected == (COLORREF)-1);
  BOOL afterSeparator = FALSE;
  const BOOL docShown = ShowsDocColors();
  auto newRow = [&]() {
    // Does nothing at the start of a row, so a section that begins there gets no blank row above
    // it.
    if (x > area.left) {
      x = area.left;
      y += m_sizeCell.cy + m_nHorzMargin;
    }
  };
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    CRect rect(0, 0, 0, 0);
    if (IsSeparatorButton(button)) {
      // Separators with nothing visible between them collapse into one. This happens when the
      // document colours are hidden: their cells leave afterSeparator set, and the next separator
      // gets an empty rectangle.
      if (!afterSeparator) {
        newRow();
        rect.SetRect(x, y, x + width, y + 2);
        y += 4;
        x = area.left;
      }
      afterSeparator = TRUE;
      button->SetRect(rect);
      continue;
    }
    auto* cell = DYNAMIC_DOWNCAST(CColorButton, button);
    if (!cell) continue;
    if (cell->m_bIsDocument && !docShown) {
      cell->SetRect(rect);
      continue;
    }
    if (!cell->IsColorCell()) {
      newRow();
      const int height = m_nTextRowHeight - m_nHorzMargin / 2;
      // The Other button gives up one cell's width at its right for the current-colour cell, and y
      // moves down to centre that cell: a 23 pixel button and a 17 pixel cell give 3 pixels.
      if (cell->m_bIsOther && showCurrent) {
        rect.SetRect(x, y, x + width - m_sizeCell.cx, y + height);
        x = rect.right;
        y += (height - m_sizeCell.cy) / 2;
      } else {
        rect.SetRect(area.left, y, area.left + width, y + height);
        y += height;
        x = area.left;
      }
      // The button shrinks after x was taken from its full width, so the cell beside it still ends
      // at the right edge of the area.
      if (cell->m_bIsOther) rect.DeflateRect(m_nVertMargin / 2, m_nHorzMargin / 2);
      afterSeparator = FALSE;
    } else {
      // A cell that ends exactly at the edge still fits. In a width of 85, five 17 pixel cells
      // share a row and the sixth wraps.
      if (x + m_sizeCell.cx > area.right) {
        x = area.left;
        y += m_sizeCell.cy;
      }
      if (!cell->m_bIsCurrentColor || showCurrent) {
        rect = CRect(CPoint(x, y), m_sizeCell);
        x += m_sizeCell.cx;
        afterSeparator = FALSE;
      }
      if (!cell->m_bIsCurrentColor && cell->m_Color == m_colorSelected) showCurrent = FALSE;
    }
    cell->SetRect(rect);
  }
  UpdateTooltips();
}

// Chooses the cell size from the client area instead of the other way round. Height is fitted
// first, then width, and the cells are placed at the end.
void CKitColorBar::FitToClientRect(BOOL bSquareCells, BOOL bCenter) {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  // One dimension of the cell grows or shrinks by a pixel until the bar
  // meets the target. Cells stay at least a pixel, and a bar whose size does
  // not follow the cell (no colours, say) stops at once instead of looping.
  auto fit = [&](auto cellOf, auto setCell, auto sizeOf, int target) {
    // The direction is settled once, so the search cannot swing back and forth. For four rows
    // without margins or extras and a target of 70, growing from 16 overshoots at 18 (72) and
    // steps back to 17, while shrinking from 20 stops at 17 (68).
    const int direction = sizeOf(CalcSize(TRUE)) < target ? 1 : -1;
    for (;;) {
      const int size = sizeOf(CalcSize(TRUE));
      if (size == target) break;
      if (direction < 0 && size < target) break;
      if (direction > 0 && size > target) {
        setCell(std::max(1, cellOf() - 1));
        break;
      }
      const int next = cellOf() + direction;
      if (next < 1) break;
      setCell(next);
      if (sizeOf(CalcSize(TRUE)) == size) {
        setCell(next - direction);
        break;
      }
    }
  };
  fit([&] { return static_cast<int>(m_sizeCell.cy); }, [&](int cy) { SetCellHeight(cy); },
      [](CSize s) { return static_cast<int>(s.cy); }, client.Height());
  fit([&] { return static_cast<int>(m_sizeCell.cx); }, [&](int cx) { m_sizeCell.cx = cx; },
      [](CSize s) { return static_cast<int>(s.cx); }, client.Width());
  m_sizeCell.cx = std::max<LONG>(1, m_sizeCell.cx - 1);
  m_sizeCell.cy = std::max<LONG>(1, m_sizeCell.cy - 1);
  if (bSquareCells) {
    // The smaller side wins, so square cells do not outgrow the fitted size in either direction.
    // The text row is recomputed from it.
    const int side = std::min(m_sizeCell.cx, m_sizeCell.cy);
    m_sizeCell = CSize(side, side);
    m_nTextRowHeight = side * 3 / 2;
  }
  if (bCenter) {
    const CSize size = CalcSize(TRUE);
    // Half of the unused space becomes an offset, which PositionButtons adds to the margins on
    // both sides.
    m_ptOffset = CPoint((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2);
  } else {
    m_ptOffset = CPoint(0, 0);
  }
  PositionButtons();
}

// ---------------------------------------------------------------- choosing

CKitColorMenuButton* CKitColorBar::GetParentMenuButton() const {
  // The result is null when the bar is not inside a popup menu, or when that popup was not opened
  // by a colour menu button. Callers take this as the sign that the bar works on its own.
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, GetParent());
  return popup ? DYNAMIC_DOWNCAST(CKitColorMenuButton, popup->GetParentButton()) : nullptr;
}

BOOL CKitColorBar::InterceptButtonCommand(CKitToolbarButton* pButton) {
  // A greyed cell (its command disabled) chooses nothing.
  if (pButton != nullptr && (pButton->m_nStyle & TBBS_DISABLED)) return TRUE;
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, GetParent());
  CKitColorMenuButton* parentButton = GetParentMenuButton();
  // Stays at -1 for the automatic button, which is how that choice is reported.
  COLORREF color = (COLORREF)-1;
  if (auto* cell = DYNAMIC_DOWNCAST(CColorButton, pButton)) {
    // A caption is not a choice, so the click is reported as not handled.
    if (cell->m_bIsLabel) return FALSE;
    if (cell->m_bIsOther) {
      // The dialog may outlive the bar (its popup closed meanwhile): after it
      // only the handle is trusted.
      const HWND hwnd = GetSafeHwnd();
      SetInCommand(TRUE);
      if (popup) {
        // The popup is hidden, not closed, while the dialog runs, because this bar and the parent
        // button are still needed for the result.
        popup->ShowWindow(SW_HIDE);
        CKitPopupMenu::ActivateThroughFrame(KitGetTopLevelFrame(this), nullptr);
      }
      InvalidateButton(ButtonToIndex(cell));
      UpdateWindow();
      // The dialog needs a real colour to start from, so the automatic choice is replaced by the
      // automatic colour.
      COLORREF chosen = m_colorSelected == (COLORREF)-1 ? m_colorAutomatic : m_colorSelected;
      const BOOL ok = OpenColorDialog(chosen, chosen);
      // Windows may reuse a handle, so a live window is not proof enough: the handle must also
      // still map to this object. The test compares pointers without touching members, and a bar
      // that is gone leaves at once.
      if (!::IsWindow(hwnd) || CWnd::FromHandlePermanent(hwnd) != this) return TRUE;
      SetInCommand(FALSE);
      if (!ok) {
        if (parentButton) {
          InvokeMenuCommand(0, parentButton);
        } else if (CFrameWnd* frame = KitGetTopLevelFrame(this)) {
          frame->SetFocus();
        }
        return TRUE;
      }
      color = chosen;
    } else if (!cell->m_bIsAutomatic) {
      color = cell->m_Color;
    }
  }
  if (parentButton) {
    // In a menu, the button that opened it takes the colour before its command is issued, so a
    // handler that asks the button finds the new value.
    parentButton->SetColor(color, TRUE);
    InvokeMenuCommand(parentButton->m_nID, parentButton);
    return TRUE;
  }
  // On its own, the bar updates itself, the colour menu buttons with the same command and the
  // colour recorded for that ID. All this comes before the WM_COMMAND, since SendMessage runs the
  // handler before it returns.
  SetColor(color);
  kit_controls::ForEachCommandButton<CKitColorMenuButton>(
      m_nCommandID, nullptr, [color](CKitColorMenuButton& button) { button.SetColor(color, FALSE); });
  CKitColorMenuButton::SetColorByCmdID(m_nCommandID, color);
  const HWND hwnd = GetSafeHwnd();
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_COMMAND, m_nCommandID);
  // The handler may have destroyed the bar, so the handle saved before the call is checked before
  // any member is used again.
  if (!::IsWindow(hwnd)) return TRUE;
  if (CFrameWnd* frame = KitGetTopLevelFrame(this)) frame->SetFocus();
  return TRUE;
}

// A bar opened from a menu button leaves the choice of dialog to that button; otherwise its own
// setting decides.
BOOL CKitColorBar::OpenColorDialog(const COLORREF colorDefault, COLORREF& colorRes) {
  if (CKitColorMenuButton* button = GetParentMenuButton()) return button->OpenColorDialog(colorDefault, colorRes);
  return KitRunColorDialog(m_bStdColorDlg, colorDefault, colorRes);
}

// Returns TRUE only after OK. On cancel colorRes is left untouched, so a caller may pass the same
// variable as default and result.
BOOL KitRunColorDialog(BOOL bStdColorDlg, COLORREF colorDefault, COLORREF& colorRes) {
  if (bStdColorDlg) {
    CColorDialog dlg(colorDefault, CC_FULLOPEN | CC_ANYCOLOR);
    if (dlg.DoModal() != IDOK) return FALSE;
    colorRes = dlg.GetColor();
    return TRUE;
  }
  CKitColorDialog dlg(colorDefault, 0, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return FALSE;
  colorRes = dlg.GetColor();
  return TRUE;
}

BOOL CKitColorBar::OnKey(UINT nChar) {
  // Enter chooses the hot cell just as a click does. The owner's status text goes back to idle
  // first, because the command may close the bar.
  if (nChar == VK_RETURN && GetButton(m_iHotButton)) {
    if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    InterceptButtonCommand(GetButton(m_iHotButton));
    return TRUE;
  }
  return CKitPopupMenuBar::OnKey(nChar);
}

void CKitColorBar::ShowCommandMessageString(UINT /*uiCmdId*/) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(WM_SETMESSAGESTRING, m_nCommandID == (UINT)-1 ? AFX_IDS_IDLEMESSAGE : m_nCommandID);
}

// ---------------------------------------------------------------- mouse

void CKitColorBar::OnMouseMove(UINT nFlags, CPoint point) {
  if (IgnoresMouse()) return;
  CKitPopupMenuBar::OnMouseMove(nFlags, point);
}

void CKitColorBar::OnLButtonDown(UINT nFlags, CPoint point) {
  // Pressing on a cell does nothing yet; the choice is made on release. Presses outside the cells
  // go to the base class.
  if (IgnoresMouse() || HitTest(point) >= 0) return;
  CKitPopupMenuBar::OnLButtonDown(nFlags, point);
}

void CKitColorBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (IgnoresMouse()) return;
  const int hit = HitTest(point);
  if (hit < 0) {
    CKitPopupMenuBar::OnLButtonUp(nFlags, point);
    return;
  }
  // The press was not recorded by OnLButtonDown, so the cell under the pointer is entered as the
  // pressed one here. The toolbar's release handling then treats the release as a full click, even
  // if the button went down somewhere else.
  m_iPressedButton = hit;
  CKitToolBar::OnLButtonUp(nFlags, point);
}

void CKitColorBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (IgnoresMouse()) return;
  CKitPopupMenuBar::OnLButtonDblClk(nFlags, point);
}

// ---------------------------------------------------------------- painting and state

void CKitColorBar::DoPaint(CDC* pDC) {
  // The palette stays selected while the base class paints, and the previous one returns
  // afterwards.
  CPalette* old = SelectPalette(pDC);
  CKitPopupMenuBar::DoPaint(pDC);
  if (old) pDC->SelectPalette(old, FALSE);
}

void CKitColorBar::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // Outside toolbar mode the proposed rectangle is left as it is, so the client area fills the
  // whole window and there is no border for OnNcPaint to draw.
  if (m_bToolbarMode) CKitToolBar::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CKitColorBar::OnNcPaint() {
  if (m_bToolbarMode) CKitToolBar::OnNcPaint();
}

// Repainting selects and realizes the palette again, which is how the bar claims its colours when
// it gains the focus.
BOOL CKitColorBar::OnQueryNewPalette() {
  Invalidate();
  UpdateWindow();
  return static_cast<BOOL>(Default());
}

void CKitColorBar::OnPaletteChanged(CWnd* pFocusWnd) {
  // The window that caused the change is skipped; answering its own message by realizing again
  // could go on without end.
  if (pFocusWnd != this) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitColorBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  // IDs 0 and -1 mean that no command is attached, and the cells then keep their state.
  if (m_nCommandID != 0 && m_nCommandID != (UINT)-1) {
    CWnd* target = pTarget ? static_cast<CWnd*>(pTarget) : GetCommandTarget();
    BOOL enabled = FALSE;
    if (target) {
      CKitColorCCmdUI state;
      state.m_pOther = this;
      state.m_nIndexMax = 1;
      state.m_nID = m_nCommandID;
      // An update handler has the first say. Without one, the command counts as enabled if a
      // handler for it exists; passing the info structure makes OnCmdMsg look that handler up
      // without running it.
      if (target->OnCmdMsg(m_nCommandID, CN_UPDATE_COMMAND_UI, &state, nullptr)) {
        enabled = state.m_bEnabled;
      } else if (bDisableIfNoHndler && !state.m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{};
        enabled = target->OnCmdMsg(m_nCommandID, CN_COMMAND, nullptr, &info);
      }
    }
    // The cells are touched and redrawn only when the state changes, since updates of this kind
    // arrive repeatedly while the program is idle.
    if (enabled != m_bEnabled) {
      m_bEnabled = enabled;
      for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
        if (auto* cell = DYNAMIC_DOWNCAST(CColorButton, static_cast<CObject*>(m_Buttons.GetNext(pos)))) {
          cell->m_nStyle &= ~TBBS_DISABLED;
          if (!enabled) cell->m_nStyle |= TBBS_DISABLED;
        }
      }
      if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
  }
  CKitPopupMenuBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

// ---------------------------------------------------------------- archive

void CKitColorBar::WriteColors(CArchive& ar, const CArray<COLORREF, COLORREF>& arColors) {
  // The format is a 4 byte count followed by 4 bytes for each colour. ReadColors relies on that
  // size when it checks the count.
  ar << static_cast<LONG>(arColors.GetSize());
  for (INT_PTR i = 0; i < arColors.GetSize(); ++i) ar << static_cast<DWORD>(arColors[i]);
}

void CKitColorBar::ReadColors(CArchive& ar, CArray<COLORREF, COLORREF>& arColors) {
  LONG count = 0;
  ar >> count;
  // The count is checked against what the archive still holds before
  // anything is reserved for it.
  ULONGLONG left = 0;
  // A count of 1000 needs 4000 more bytes. If the archive cannot tell how much is left, just the
  // test for a negative count applies.
  if (count < 0 || (ar.GetBytesLeft(&left) && static_cast<ULONGLONG>(count) * 4 > left))
    AfxThrowArchiveException(CArchiveException::badIndex);
  arColors.SetSize(count);
  for (LONG i = 0; i < count; ++i) {
    DWORD color = 0;
    ar >> color;
    arColors[i] = color;
  }
}

// Saves the layout, labels, command and colours, but not the selected colour or the document
// colours. Reading must follow the order of writing exactly, because the archive holds no field
// names.
void CKitColorBar::Serialize(CArchive& ar) {
  CKitPopupMenuBar::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nColumns) << static_cast<LONG>(m_nRowsDockHorz) << static_cast<LONG>(m_nColumnsDockVert)
       << static_cast<DWORD>(m_colorAutomatic) << m_strAutomaticLabel << m_strOtherLabel << m_strDocColorsLabel
       << static_cast<LONG>(m_bToolbarMode) << static_cast<DWORD>(m_nCommandID) << static_cast<LONG>(m_bStdColorDlg);
    WriteColors(ar, m_colors);
    return;
  }
  // Everything is read aside and taken only when the whole form was there.
  LONG columns = 0, rowsDockHorz = 0, columnsDockVert = 0, toolbarMode = 0, stdDialog = 0;
  DWORD automatic = 0, command = 0;
  CString automaticLabel, otherLabel, docLabel;
  ar >> columns >> rowsDockHorz >> columnsDockVert >> automatic >> automaticLabel >> otherLabel >> docLabel >>
      toolbarMode >> command >> stdDialog;
  CArray<COLORREF, COLORREF> colors;
  ReadColors(ar, colors);
  m_nColumns = columns;
  m_nRowsDockHorz = rowsDockHorz;
  m_nColumnsDockVert = columnsDockVert;
  m_colorAutomatic = automatic;
  m_strAutomaticLabel = automaticLabel;
  m_strOtherLabel = otherLabel;
  m_strDocColorsLabel = docLabel;
  m_bToolbarMode = toolbarMode;
  m_nCommandID = command;
  m_bStdColorDlg = stdDialog;
  m_colors.Copy(colors);
  // The cached palette belongs to the old colours; once it is deleted, SelectPalette builds a new
  // one at the next paint that needs it.
  m_palette.DeleteObject();
  Rebuild();
  PositionButtons();
}
