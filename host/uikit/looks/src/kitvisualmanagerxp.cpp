// The flat look's palette and hooks. Colours are derived once per system
// colour change; the hooks only pick brushes, so a paint costs no colour
// arithmetic.
#include "kitvisualmanagerxp.h"

#include <algorithm>
#include <cstring>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kittabs.h"
#include "kittoolbareditboxbutton.h"
#include "kittoolbars.h"
#include "menuimages.h"

// Creation through the runtime class calls the constructor without arguments, so bIsTemporary has
// to keep a default value.
IMPLEMENT_DYNCREATE(CKitVisualManagerXP, CKitDefaultLook)

namespace {

// Accepts null, so hooks can test a bar, button or parent window without checking the pointer
// first.
bool Is(const CObject* object, CRuntimeClass* cls) { return object != nullptr && object->IsKindOf(cls); }
// A null bar counts as not being in a dialog and gets the look's own colours.
bool InDialog(const CKitBaseControlBar* pBar) { return pBar != nullptr && pBar->IsDialogControl(); }

void Frame(CDC* pDC, const CRect& rect, COLORREF color) { pDC->Draw3dRect(rect, color, color); }

// Centres a menu glyph with integer division, then applies the shift. The callers pass state 1 for
// disabled items.
void DrawGlyphCentred(CDC* pDC, const CRect& rect, int id, int state, CPoint shift = CPoint(0, 0)) {
  const CSize size = CMenuImages::Size();
  CPoint pt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
  pt.Offset(shift);
  CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(id), pt, static_cast<CMenuImages::GlyphState>(state));
}

// LineTo leaves out the end point, so a line to rect.right ends on the last column inside the
// rectangle. The old pen is put back before returning.
void PenLine(CDC* pDC, CPen* pen, CPoint from, CPoint to) {
  CPen* old = pDC->SelectObject(pen);
  pDC->MoveTo(from);
  pDC->LineTo(to);
  pDC->SelectObject(old);
}

// Each channel below the bound (strictly).
bool AnyChannelBelow(COLORREF color, int bound) {
  // One low channel is enough: pure yellow, RGB(255, 255, 0), counts as below 129 because of its
  // blue.
  return GetRValue(color) < bound || GetGValue(color) < bound || GetBValue(color) < bound;
}
// The stricter test: pure yellow fails it, since red and green are at 255.
bool AllChannelsBelow(COLORREF color, int bound) {
  return GetRValue(color) < bound && GetGValue(color) < bound && GetBValue(color) < bound;
}

// Weighted average with one part highlight to lightWeight parts light, truncated per channel.
// Channels 0 and 240 give 160 at weight 2 and 200 at weight 5.
COLORREF Mix(COLORREF hilite, COLORREF light, int lightWeight) {
  const int d = lightWeight + 1;
  return RGB((GetRValue(hilite) + lightWeight * GetRValue(light)) / d,
             (GetGValue(hilite) + lightWeight * GetGValue(light)) / d,
             (GetBValue(hilite) + lightWeight * GetBValue(light)) / d);
}

// The old handle must go before a new one is created, because a CBrush owns a single handle. The
// object keeps its address, so pointers to these brushes survive a palette change.
void ResetBrush(CBrush& brush, COLORREF color) {
  brush.DeleteObject();
  brush.CreateSolidBrush(color);
}

// The task pane's mini frame belongs to the frames work; it is known here by
// its class name so the look needs no link to its declaration.
bool IsTaskPaneFrame(const CObject* object) {
  if (!object) return false;
  // Walks up the base classes, so a class derived from the task pane's frame matches as well.
  for (CRuntimeClass* cls = object->GetRuntimeClass(); cls; cls = cls->m_pBaseClass)
    if (strcmp(cls->m_lpszClassName, "CKitTaskPaneMiniFrameWnd") == 0) return true;
  return false;
}

// No control carries the bar-look flag yet: every control counts as a
// dialog control, in the button colours.
bool BarLook(const CWnd*) { return false; }

// True only for a menu button that sits on a popup menu bar. The first test also screens out null,
// so the parent is never asked of a missing button.
bool InPopupMenu(const CKitToolbarButton* pButton) {
  return Is(pButton, RUNTIME_CLASS(CKitToolbarMenuButton)) &&
         Is(pButton->GetParentWnd(), RUNTIME_CLASS(CKitPopupMenuBar));
}

}  // namespace

// Sets the flat look's metrics, then refreshes the system colours and derives the palette, so the
// brushes exist before the first hook runs.
CKitVisualManagerXP::CKitVisualManagerXP(BOOL bIsTemporary) : CKitDefaultLook(bIsTemporary) {
  m_bLook2000 = TRUE;
  m_nMenuShadowDepth = 4;
  m_bMenuFlatLook = TRUE;
  m_bShadowHighlightedImage = TRUE;
  m_bEmbossDisabledImage = FALSE;
  m_bFadeInactiveImage = TRUE;
  m_nVertMargin = m_nHorzMargin = m_nGroupVertOffset = 4;
  m_nGroupCaptionHeight = m_nGroupCaptionHorzOffset = m_nGroupCaptionVertOffset = 0;
  m_nTasksHorzOffset = 12;
  m_nTasksIconHorzOffset = 5;
  m_nTasksIconVertOffset = 4;
  m_bMenuJoinedToButton = TRUE;
  m_nPopupMenuBorderSize = 1;
  // Has to come first, since the palette derived next is computed from the values in globalData.
  globalData.UpdateSysColors();
  // The 2003 part of a 2003 look is not built yet: this is this look's refresh.
  CKitVisualManagerXP::OnUpdateSystemColors();
}

CKitVisualManagerXP::~CKitVisualManagerXP() = default;

COLORREF CKitVisualManagerXP::GetWindowColor() const { return globalData.clrWindow; }

// Runs again whenever the system colours change. Deriving the palette comes last, so it sees what
// the base class has updated.
void CKitVisualManagerXP::OnUpdateSystemColors() {
  CKitVisualManager::OnUpdateSystemColors();
  DerivePalette();
}

void CKitVisualManagerXP::DerivePalette() {
  // With 8 bits per pixel or less, or in black high contrast, system colours are used unblended,
  // since scaled shades might not be displayable or distinct.
  if (globalData.nBitsPerPixel <= 8 || globalData.bIsBlackHighContrast) {
    m_clrMenuLight = globalData.clrWindow;
    m_clrBarBkgnd = globalData.clrBtnFace;
    if (globalData.bIsBlackHighContrast) {
      // In high contrast the hot, pressed and checked fills are the same colour, so a fill alone
      // does not tell these states apart.
      m_clrHighlight = m_clrHighlightDn = m_clrHighlightChecked = globalData.clrHilite;
      m_clrMenuRarelyUsed = globalData.clrBtnFace;
    } else {
      m_clrHighlight = m_clrHighlightDn = globalData.clrBtnFace;
      m_clrHighlightChecked = globalData.clrWindow;
      m_clrMenuRarelyUsed = globalData.clrBarLight;
    }
    m_clrTabBack = globalData.clrBtnFace;
    m_clrInactiveTabText = globalData.clrBtnDkShadow;
    m_clrSeparator = globalData.clrBtnShadow;
    m_clrGripper = globalData.clrBtnShadow;
    m_clrPaneBorder = globalData.clrBtnShadow;
    m_clrMenuBorder = globalData.clrBtnDkShadow;
    m_clrFloatToolbarBorder = globalData.clrBtnShadow;
  } else {
    // Must be set before the highlight colours below, which are mixed from it.
    m_clrMenuLight = CKitDrawManager::ScaleColorChannels(GetWindowColor(), 0.976, 0.973, 0.969);
    double H = 0, S = 0, L = 0;
    CKitDrawManager::RGBToHLS(globalData.clrBarFace, &H, &S, &L);
    double L2, S2;
    // Both branches move the lightness halfway to white, so 0.8 becomes 0.9. Saturation gains 0.1
    // when it is below 0.1 and doubles otherwise: 0.05 becomes 0.15 and 0.3 becomes 0.6. Exactly 0
    // stays 0, or a neutral grey would pick up a tint.
    if (S < 0.1) {
      L2 = std::min(L + (1.0 - L) * 0.5, 1.0);
      S2 = S == 0 ? 0 : std::min(S + 0.1, 1.0);
    } else {
      L2 = std::min(0.5 * L + 0.5, 1.0);
      S2 = std::min(2 * S, 1.0);
    }
    m_clrTabBack = CKitDrawManager::HLSToRGB(H, L2, S2);
    // Above a lightness of 0.9 the bar face is used unchanged; otherwise the factor 1.03 gives at
    // most 0.927, so the result never passes white.
    m_clrBarBkgnd = L > 0.9 ? globalData.clrBarFace : CKitDrawManager::HLSToRGB(H, L * 1.03, S);
    // Taken from the bar background, so it must follow the line above.
    m_clrMenuRarelyUsed = CKitDrawManager::ScaleColorByPercent(m_clrBarBkgnd, 94);
    m_clrInactiveTabText = CKitDrawManager::HLSToRGB(H, L * 0.4, S);
    // One part system highlight to two parts menu background. The pressed shade is derived from
    // this result, so the two lines cannot trade places.
    m_clrHighlight = CKitDrawManager::ScaleColorByPercent(Mix(globalData.clrHilite, m_clrMenuLight, 2), 105);
    m_clrHighlightDn = CKitDrawManager::ScaleColorChannels(m_clrHighlight, 0.87, 0.87, 0.87);
    // With five parts of menu background the checked fill keeps less of the highlight colour than
    // the hot one, which uses two.
    m_clrHighlightChecked = CKitDrawManager::ScaleColorByPercent(Mix(globalData.clrHilite, m_clrMenuLight, 5), 100);
    m_clrSeparator = CKitDrawManager::ScaleColorChannels(globalData.clrBarFace, 0.86, 0.86, 0.86);
    m_clrPaneBorder = globalData.clrBarShadow;
    m_clrMenuBorder = CKitDrawManager::ScaleColorByPercent(globalData.clrBarFace, 55);
    m_clrFloatToolbarBorder = CKitDrawManager::ScaleColorChannels(globalData.clrBarShadow, 0.85, 0.85, 0.85);
    m_clrGripper = CKitDrawManager::ScaleColorByPercent(globalData.clrBarShadow, 110);
  }
  // Brushes are rebuilt after both branches, once every colour is final. A new palette colour that
  // is painted with a brush needs its own line here, or the hooks go on using the old brush.
  ResetBrush(m_brBarBkgnd, m_clrBarBkgnd);
  ResetBrush(m_brMenuRarelyUsed, m_clrMenuRarelyUsed);
  ResetBrush(m_brMenuLight, m_clrMenuLight);
  ResetBrush(m_brHighlight, m_clrHighlight);
  ResetBrush(m_brHighlightDn, m_clrHighlightDn);
  ResetBrush(m_brHighlightChecked, m_clrHighlightChecked);
  ResetBrush(m_brTabBack, m_clrTabBack);
  ResetBrush(m_brFloatToolbarBorder, m_clrFloatToolbarBorder);
  // The pen is deleted before it is created again for the same reason as the brushes: the object
  // holds one handle.
  m_penSeparator.DeleteObject();
  m_penSeparator.CreatePen(PS_SOLID, 1, m_clrSeparator);
  m_clrMenuItemBorder = globalData.bIsBlackHighContrast ? globalData.clrBtnDkShadow : globalData.clrHilite;
  // Goes back to the unset value on every refresh; the shadow calls pass it on as it is.
  m_clrMenuShadowBase = (COLORREF)-1;
}

// White text as soon as one channel of the highlight is below 129: RGB(200, 200, 120) gets white,
// RGB(182, 189, 210) gets black.
COLORREF CKitVisualManagerXP::GetHighlightTextColor() const {
  return AnyChannelBelow(m_clrHighlight, 129) ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// Gives the strip at the left of a menu that holds the images. Menus without an image column get a
// rectangle of zero width at the left edge, which callers can detect as empty.
CRect CKitVisualManagerXP::GetImageColumn(const CKitPopupMenuBar* pBar, const CRect& rectBar) const {
  if (!pBar || pBar->m_bNoImageColumn) return CRect(rectBar.left, rectBar.top, rectBar.left, rectBar.bottom);
  const int image = CKitToolBar::GetMenuImageSize().cx, margin = GetMenuImageMargin();
  // With 16 pixel images and a margin of 3 the column is 16 + 6 + 1 = 23 wide. Side bar mode 0
  // makes room for two images: 32 + 12 + 4 = 48.
  int width = image + 2 * margin + 1;
  auto* menu = DYNAMIC_DOWNCAST(CKitPopupMenu, pBar->GetParent());
  if (menu && menu->GetSideBarMode() == 0) width = 2 * image + 4 * margin + 4;
  return CRect(rectBar.left, rectBar.top, rectBar.left + width, rectBar.bottom);
}

// Common exit for most highlight fills, in this look and in the gradient look's hooks, so a change
// here reaches buttons, menus, captions and spin buttons at once. A null brush paints nothing.
void CKitVisualManagerXP::OnFillHighlightedArea(CDC* pDC, CRect rect, CBrush* pBrush, CKitToolbarButton*) {
  if (pDC && pBrush) pDC->FillRect(rect, pBrush);
}

// ---------------------------------------------------------------- bars

void CKitVisualManagerXP::OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                                              BOOL bNCArea) {
  if (!pDC) return;
  // An empty clip rectangle means the whole client area. This is settled before the lambda is
  // used, so the default look receives the corrected rectangle as well.
  if (rectClip.IsRectEmpty()) rectClip = rectClient;
  auto base = [&] { CKitDefaultLook::OnFillBarBackground(pDC, pBar, rectClient, rectClip, bNCArea); };
  // The first matching class wins. Colour bars, calculators and calendar bars are tested before
  // popup menu bars because OnDrawSeparator shows they can also match that class; moved down, they
  // would get an image column.
  if (Is(pBar, RUNTIME_CLASS(CKitMenuBar))) return base();
  // A pane with its own background image is left to the default look, as a flat fill here would
  // hide the picture.
  if (auto* pane = DYNAMIC_DOWNCAST(CKitOutlookBarPane, pBar); pane && pane->HasBackgroundImage()) return base();
  if (auto* colorBar = DYNAMIC_DOWNCAST(CKitColorBar, pBar)) {
    if (InDialog(pBar)) return base();
    // An internal colour bar takes the toolbar background, the others the menu background.
    pDC->FillRect(rectClip, colorBar->IsInternal() ? &m_brBarBkgnd : &m_brMenuLight);
    return;
  }
  if (Is(pBar, RUNTIME_CLASS(CKitCalculator))) {
    if (InDialog(pBar)) return base();
    pDC->FillRect(rectClip, &m_brMenuLight);
    return;
  }
  if (Is(pBar, RUNTIME_CLASS(CKitCalendarBar))) {
    pDC->FillRect(rectClip, &m_brMenuLight);
    return;
  }
  if (auto* menuBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, pBar)) {
    pDC->FillRect(rectClip, &m_brMenuLight);
    if (!menuBar->m_bNoImageColumn) {
      // The column is computed from the full client area and only then cut to the clip, so a
      // partial repaint puts the edge of the column in the same place as a full one.
      CRect column = GetImageColumn(menuBar, rectClient);
      column.IntersectRect(column, rectClip);
      if (!column.IsRectEmpty()) pDC->FillRect(column, &m_brBarBkgnd);
    }
    return;
  }
  if (Is(pBar, RUNTIME_CLASS(CKitToolBar))) {
    if (InDialog(pBar)) return base();
    pDC->FillRect(rectClip, &m_brBarBkgnd);
    return;
  }
  if (Is(pBar, RUNTIME_CLASS(CKitAutoHideDockBar))) {
    pDC->FillRect(rectClip, &m_brTabBack);
    return;
  }
  // Bars of no listed class, and a null bar, are painted by the default look.
  base();
}

// Draws a one-pixel edge on each side named in the bar's style and shrinks the caller's rectangle
// by those sides, so that what follows stays inside the border.
void CKitVisualManagerXP::OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) {
  if (!pDC || !pBar) return;
  if (InDialog(pBar)) return CKitDefaultLook::OnDrawBarBorder(pDC, pBar, rect);
  const DWORD style = pBar->GetBarStyle();
  if (!(style & CBRS_BORDER_ANY)) return;
  const COLORREF face = globalData.clrBarFace;
  // FillSolidRect changes the background colour of the DC, so the caller's is kept and put back.
  const COLORREF oldBack = pDC->GetBkColor();
  if (style & CBRS_BORDER_LEFT) pDC->FillSolidRect(0, 0, 1, rect.Height() - 1, face);
  if (style & CBRS_BORDER_TOP) pDC->FillSolidRect(0, 0, rect.Width() - 1, 1, face);
  if (style & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right - 1, 0, 1, rect.Height(), face);
  if (style & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(0, rect.bottom - 1, rect.Width() - 1, 1, face);
  pDC->SetBkColor(oldBack);
  // The rectangle shrinks only after all the fills, which need its original size. With four
  // borders, (0,0)-(100,20) becomes (1,1)-(99,19).
  if (style & CBRS_BORDER_LEFT) ++rect.left;
  if (style & CBRS_BORDER_TOP) ++rect.top;
  if (style & CBRS_BORDER_RIGHT) --rect.right;
  if (style & CBRS_BORDER_BOTTOM) --rect.bottom;
}

// Builds the two line patterns for grips. A one-bit pattern brush takes its colours from the DC,
// clear bits from the text colour and set bits from the background, so these brushes need no
// rebuild when the palette changes.
void CKitVisualManagerXP::CreateGripperBrushes() {
  // Rows of an 8 x 8 one-bit bitmap are word-aligned: two bytes a row.
  WORD horz[8], vert[8];
  for (int i = 0; i < 8; ++i) {
    // Alternating full and empty rows give horizontal lines; the same alternating bits in each row
    // of vert give vertical ones.
    horz[i] = (i % 2 == 0) ? 0xFF : 0x00;
    vert[i] = 0xAA;
  }
  CBitmap bmp;
  // The brush keeps its own copy of the pattern, so the bitmap may go out of scope. If creation
  // fails the brush stays empty and a later paint tries again.
  if (bmp.CreateBitmap(8, 8, 1, 1, horz)) m_brGripperHorz.CreatePatternBrush(&bmp);
  CBitmap bmpVert;
  if (bmpVert.CreateBitmap(8, 8, 1, 1, vert)) m_brGripperVert.CreatePatternBrush(&bmpVert);
}

// Draws the grip of a toolbar as a narrow strip of lines and that of a docking bar as a wide band
// with the window title in it.
void CKitVisualManagerXP::OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) {
  if (!pDC) return;
  if (InDialog(pBar)) return CKitDefaultLook::OnDrawBarGripper(pDC, rectGripper, bHorz, pBar);
  // The brushes are made on first use, and both together, so testing one handle covers the pair.
  if (m_brGripperHorz.GetSafeHandle() == nullptr) CreateGripperBrushes();

  auto* docking = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBar);
  CRect rect = rectGripper;
  // A docking bar uses nearly the whole grip area, and its lines run the other way, so the flag is
  // flipped for everything below, including the title's font.
  if (docking) {
    rect.DeflateRect(4, 0);
    bHorz = !bHorz;
  } else if (bHorz) {
    // Leaves a strip three pixels wide around the centre: for a grip from x = 0 to 10 the centre
    // is 5 and the strip covers 4 to 6. Five pixels stay free at each end.
    const int cx = rect.CenterPoint().x;
    rect.left = cx - 1;
    rect.right = cx + 2;
    rect.DeflateRect(0, 5);
  } else {
    const int cy = rect.CenterPoint().y;
    rect.top = cy - 1;
    rect.bottom = cy + 2;
    rect.DeflateRect(5, 0);
  }

  // The gaps between the lines show this colour, so it has to equal the background the bar was
  // filled with.
  const COLORREF back = (docking || Is(pBar, RUNTIME_CLASS(CKitMenuBar))) ? globalData.clrBarFace : m_clrBarBkgnd;
  const COLORREF oldText = pDC->SetTextColor(m_clrGripper);
  const COLORREF oldBack = pDC->SetBkColor(back);
  pDC->FillRect(rect, bHorz ? &m_brGripperHorz : &m_brGripperVert);

  if (docking) {
    CString title;
    docking->GetWindowText(title);
    // The title is drawn opaque, so it wipes out the lines behind it, and the added spaces keep
    // them from touching the first and last letters.
    title = " " + title + " ";
    const int oldMode = pDC->SetBkMode(OPAQUE);
    pDC->SetTextColor(globalData.clrBarText);
    CFont* oldFont = pDC->SelectObject(bHorz ? &globalData.fontRegular : &globalData.fontVert);
    const int textHeight = globalData.GetTextHeight(bHorz);
    CRect text = rect;
    if (bHorz) {
      // Centres the text line: a height of 20 and a text height of 13 move it down by 3.
      text.top += (rect.Height() - textHeight - 1) / 2;
      pDC->DrawText(title, text, DT_SINGLELINE);
    } else {
      // The vertical font is placed from the right edge: width 20 and text height 13 put it 4
      // pixels in. The glyphs then reach beyond the narrow rectangle, hence DT_NOCLIP.
      text.left = text.right - (rect.Width() - textHeight + 1) / 2;
      pDC->DrawText(title, text, DT_SINGLELINE | DT_NOCLIP);
    }
    pDC->SelectObject(oldFont);
    pDC->SetBkMode(oldMode);
  }
  // Both colours go back last, as the pattern fill and the title each depend on the DC's colours.
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBack);
}

void CKitVisualManagerXP::OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) {
  if (!pDC) return;
  if (InDialog(pBar)) return CKitDefaultLook::OnDrawSeparator(pDC, pBar, rect, bIsHoriz);
  // The flag describes the bar, not the line: a horizontal bar has vertical separators.
  if (bIsHoriz) {
    const int x = (rect.left + rect.right) / 2;
    PenLine(pDC, &m_penSeparator, CPoint(x, rect.top), CPoint(x, rect.bottom - 1));
    return;
  }
  int left = rect.left;
  int right = rect.right;
  auto* menuBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, pBar);
  // On a real menu the line starts after the image column. Colour bars, calculators and calendar
  // bars are excluded, so their separators run the full width.
  if (menuBar && !Is(pBar, RUNTIME_CLASS(CKitColorBar)) && !Is(pBar, RUNTIME_CLASS(CKitCalculator)) &&
      !Is(pBar, RUNTIME_CLASS(CKitCalendarBar))) {
    const int image = CKitToolBar::GetMenuImageSize().cx, margin = GetMenuImageMargin();
    // With 16 pixel images and a margin of 3 the line starts 20 pixels in, or 43 for side bar mode
    // 0, where the column holds two images.
    left = menuBar->m_bNoImageColumn ? 0 : rect.left + image + margin + 1;
    auto* menu = DYNAMIC_DOWNCAST(CKitPopupMenu, menuBar->GetParent());
    if (menu && menu->GetSideBarMode() == 0) left = rect.left + 2 * image + 3 * margin + 2;
    if (menuBar->GetSafeHwnd()) {
      CRect client;
      menuBar->GetClientRect(client);
      // A separator that ends within 50 pixels of the window's right edge is drawn up to it: with
      // a client width of 200, 195 becomes 200 while 140 stays.
      if (client.right - right < 50) right = client.right;
    }
  }
  const int y = (rect.top + rect.bottom) / 2;
  PenLine(pDC, &m_penSeparator, CPoint(left, y), CPoint(right, y));
}

// Fills and outlines the caption in one RoundRect call and returns the colour in which the caller
// should draw the title.
COLORREF CKitVisualManagerXP::OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar*, BOOL bActive,
                                                      CRect rectCaption, CRect) {
  if (!pDC) return globalData.clrBarText;
  CPen pen(PS_SOLID, 1, bActive ? globalData.clrBarLight : globalData.clrBarShadow);
  CPen* oldPen = pDC->SelectObject(&pen);
  CBrush* oldBrush = pDC->SelectObject(bActive ? &globalData.brActiveCaption : &globalData.brBarFace);
  // The active caption is one pixel larger on each side. The rectangle is a copy, so the caller's
  // layout is not affected.
  if (bActive) rectCaption.InflateRect(1, 1);
  pDC->RoundRect(rectCaption, CPoint(2, 2));
  // Pen and brush are deselected before the local pen is destroyed at the end of the method.
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
  return bActive ? globalData.clrCaptionText : globalData.clrBarText;
}

// ---------------------------------------------------------------- menus

void CKitVisualManagerXP::ExtendMenuButton(CKitToolbarMenuButton* pMenuButton, CRect& rect) {
  // Stretches a dropped-down button towards its popup. Fill and border both go through here, so
  // the two stay the same size.
  if (!pMenuButton) return;
  CKitPopupMenu* popup = pMenuButton->GetPopupMenu();
  if (!popup || !popup->GetSafeHwnd()) return;
  CRect popupRect;
  popup->GetWindowRect(popupRect);
  // Just the size of the popup is used, so its screen coordinates need no conversion. A 30 pixel
  // button above a popup 120 wide grows by 4; if the popup is narrower than the button it grows by
  // 1.
  const bool narrower = popupRect.Width() < rect.Width();
  const bool lower = popupRect.Height() < rect.Height();
  // Only the side that faces the popup moves.
  switch (popup->GetDropDirection()) {
    case CKitPopupMenu::DROP_DIRECTION_BOTTOM: rect.bottom += narrower ? 1 : 4; break;
    case CKitPopupMenu::DROP_DIRECTION_TOP: rect.top -= narrower ? 1 : 4; break;
    case CKitPopupMenu::DROP_DIRECTION_RIGHT: rect.right += lower ? 1 : 4; break;
    case CKitPopupMenu::DROP_DIRECTION_LEFT: rect.left -= lower ? 1 : 4; break;
    default: break;
  }
}

void CKitVisualManagerXP::OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect) {
  if (!pDC) return;
  // Keeps the full rectangle, since rect shrinks with each ring and the strips below are measured
  // from the outer edge.
  const CRect R = rect;
  Frame(pDC, rect, m_clrMenuBorder);
  rect.DeflateRect(1, 1);
  Frame(pDC, rect, m_clrMenuLight);
  // The image column's first pixel inside the light ring, from the menu's own origin.
  pDC->FillRect(CRect(R.left + 1, R.top + 1, R.left + 2, R.bottom - 2), &m_brBarBkgnd);
  // The rings need no menu; all that follows does.
  if (!pMenu) return;

  CKitToolbarMenuButton* parentBtn = pMenu->GetParentButton();
  CKitPopupMenu* parentMenu = pMenu->GetParentPopupMenu();

  // A sub-menu of a toolbar-options menu hides the columns that face its parent.
  if (parentMenu && parentBtn && parentBtn->IsToolBarOptions() && parentMenu->IsRecentlyUsedMenusSuspended() &&
      pMenu->GetSafeHwnd() && parentMenu->GetSafeHwnd()) {
    CRect mine, parent;
    pMenu->GetWindowRect(mine);
    parentMenu->GetWindowRect(parent);
    CRect item(0, 0, 0, 0);
    // The first item's rectangle sets the height of the strip. It starts out empty in case the
    // menu has no item.
    if (CKitToolbarButton* first = pMenu->GetMenuBar()->GetButton(0)) item = first->Rect();
    CRect strip;
    // The strip lies on the side towards the parent: the right edge if this menu is further left,
    // otherwise the left edge. The vertical test in the same way picks the bottom or the top end.
    if (mine.left < parent.left) {
      strip.left = R.right - 2;
      strip.right = R.right;
    } else {
      strip.left = R.left;
      strip.right = R.left + 2;
    }
    if (mine.top < parent.top) {
      strip.top = R.bottom - 1 - item.Height();
      strip.bottom = R.bottom - 5;
    } else {
      strip.top = R.top + 1;
      strip.bottom = item.bottom - 4;
    }
    pDC->FillRect(strip, &m_brBarBkgnd);
  }

  // The button says whether its popup may join it (a maximized child's
  // system-menu icon on the menu bar does not).
  if (CKitToolBar::GetCustomizeModeFlag() || !m_bConnectMenuToParent || !parentBtn || parentMenu ||
      !parentBtn->IsPopupJoinedToButton())
    return;
  // The rest erases the border where the popup meets its button, so the two look like one shape.
  CWnd* toolbar = parentBtn->GetParentWnd();
  CRect button = parentBtn->Rect();
  if (toolbar && toolbar->GetSafeHwnd() && pMenu->GetSafeHwnd()) {
    // The button is known in toolbar coordinates and the popup paints in its own, so the rectangle
    // goes through the screen. This needs both windows to exist.
    toolbar->ClientToScreen(button);
    pMenu->ScreenToClient(button);
  }
  CRect strip;
  // The strip is one pixel thick and lies on the edge that faces the button. It starts one pixel
  // inside the button and ends two before its far side, which keeps the button's side lines
  // intact.
  switch (pMenu->GetDropDirection()) {
    case CKitPopupMenu::DROP_DIRECTION_BOTTOM: strip.SetRect(button.left + 1, R.top, button.right - 2, R.top + 1); break;
    case CKitPopupMenu::DROP_DIRECTION_TOP:
      strip.SetRect(button.left + 1, R.bottom - 1, button.right - 2, R.bottom);
      break;
    case CKitPopupMenu::DROP_DIRECTION_RIGHT: strip.SetRect(R.left, button.top + 1, R.left + 1, button.bottom - 2); break;
    case CKitPopupMenu::DROP_DIRECTION_LEFT:
      strip.SetRect(R.right - 1, button.top + 1, R.right, button.bottom - 2);
      break;
    default: return;
  }
  const bool vertical = strip.Width() == 1 && (pMenu->GetDropDirection() == CKitPopupMenu::DROP_DIRECTION_RIGHT ||
                                               pMenu->GetDropDirection() == CKitPopupMenu::DROP_DIRECTION_LEFT);
  // A button longer than the popup's edge would erase the whole border line, so no gap is made
  // then.
  if (vertical ? strip.Height() > R.Height() : strip.Width() > R.Width()) return;
  // Limits the gap to the popup and to the button grown by one pixel. If the popup does not touch
  // the button the intersection is empty and the border stays closed.
  CRect limit = button;
  limit.InflateRect(1, 1);
  strip.IntersectRect(strip, R);
  strip.IntersectRect(strip, limit);
  if (!strip.IsRectEmpty()) pDC->FillRect(strip, &m_brBarBkgnd);
}

void CKitVisualManagerXP::OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& rectExclude, int nDepth,
                                           int iMinBrightness, int iMaxBrightness, CBitmap* pBmpSaveBottom,
                                           CBitmap* pBmpSaveRight, BOOL bRTL) {
  if (!pDC) return;
  // With nothing to exclude, the shadow goes straight to the target.
  if (rectExclude.IsRectNull()) {
    CKitDrawManager dm(*pDC);
    dm.DrawShadow(rectClient, nDepth, iMinBrightness, iMaxBrightness, pBmpSaveBottom, pBmpSaveRight,
                  m_clrMenuShadowBase, !bRTL);
    return;
  }
  // The shadow is drawn off screen and the joined button's area copied back
  // over it, so it never darkens the button the menu hangs from.
  const CRect& R = rectClient;
  CDC mem;
  // If the DC or the bitmap cannot be created the menu merely has no shadow.
  if (!mem.CreateCompatibleDC(pDC)) return;
  CBitmap bmp;
  if (!bmp.CreateCompatibleBitmap(pDC, R.Width() + nDepth, R.Height() + nDepth)) return;
  CBitmap* old = mem.SelectObject(&bmp);
  // The current picture is copied in first, because the shadow is drawn over what is already on
  // the screen. The bitmap is nDepth larger both ways to hold it.
  mem.BitBlt(0, 0, R.Width() + nDepth, R.Height() + nDepth, pDC, R.left, R.top, SRCCOPY);
  {
    CKitDrawManager dm(mem);
    // The bitmap begins at the menu's top left corner, so here the menu is at (0, 0) instead of at
    // R's position.
    dm.DrawShadow(CRect(0, 0, R.Width(), R.Height()), nDepth, iMinBrightness, iMaxBrightness, pBmpSaveBottom,
                  pBmpSaveRight, m_clrMenuShadowBase, !bRTL);
  }
  // The target has not been touched yet, so the excluded area can still be read from it unshaded.
  // This must happen before the final copy.
  mem.BitBlt(rectExclude.left - R.left, rectExclude.top - R.top, rectExclude.Width(), rectExclude.Height(), pDC,
             rectExclude.left, rectExclude.top, SRCCOPY);
  pDC->BitBlt(R.left, R.top, R.Width() + nDepth, R.Height() + nDepth, &mem, 0, 0, SRCCOPY);
  // The bitmap is deselected so that it can be deleted when it goes out of scope.
  mem.SelectObject(old);
}

void CKitVisualManagerXP::OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle,
                                                 BOOL bHighlight) {
  if (!pDC) return;
  int glyph;
  switch (uiSystemCommand) {
    case SC_MINIMIZE: glyph = CMenuImages::GlyphMinimize; break;
    case SC_CLOSE: glyph = CMenuImages::GlyphClose; break;
    case SC_RESTORE: glyph = CMenuImages::GlyphRestore; break;
    // Other system commands have no glyph and draw nothing, not even a highlight.
    default: return;
  }
  const bool disabled = (nStyle & 0x40000) != 0;
  // A disabled button never looks hot, even under the pointer, and is drawn with the disabled
  // glyph.
  const bool highlighted = bHighlight && !disabled;
  if (highlighted) {
    OnFillHighlightedArea(pDC, rect, (nStyle & 0x20000) ? &m_brHighlightDn : &m_brHighlight, nullptr);
    Frame(pDC, rect, m_clrMenuItemBorder);
  }
  DrawGlyphCentred(pDC, rect, glyph, disabled ? 1 : highlighted ? 3 : 0);
}

void CKitVisualManagerXP::OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) {
  if (!pDC) return;
  // The tear-off grip shares the pattern brush with the bar grips, and either one may be painted
  // first.
  if (m_brGripperHorz.GetSafeHandle() == nullptr) CreateGripperBrushes();
  pDC->FillRect(rect, &m_brMenuLight);
  rect.DeflateRect(1, 1);
  OnFillHighlightedArea(pDC, rect, bIsActive ? &m_brHighlight : &m_brBarBkgnd, nullptr);

  // Twice the image width but at least 20: 16 pixel images give 32, 8 pixel images give 20.
  const int width = std::max(2 * CKitToolBar::GetMenuImageSize().cx, 20);
  CRect grip = rect;
  grip.left = rect.CenterPoint().x - width / 2;
  grip.right = grip.left + width;
  grip.DeflateRect(0, bIsActive ? 2 : 1);
  const COLORREF oldText = pDC->SetTextColor(bIsActive ? globalData.clrBarDkShadow : globalData.clrBarShadow);
  // Has to match the fill chosen above, because the gaps between the grip lines are painted in
  // this colour.
  const COLORREF oldBack = pDC->SetBkColor(bIsActive ? m_clrHighlight : m_clrBarBkgnd);
  pDC->FillRect(grip, &m_brGripperHorz);
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBack);
  if (bIsActive) Frame(pDC, rect, globalData.clrBarDkShadow);
}

void CKitVisualManagerXP::OnDrawOpenedMenuItem(CDC* pDC, CKitToolbarMenuButton*, CRect rect) {
  if (!pDC) return;
  // Same background as the popup's image column and same border colour as the popup, so an open
  // item and its menu look connected.
  pDC->FillRect(rect, &m_brBarBkgnd);
  Frame(pDC, rect, m_clrMenuBorder);
}

// Paints the highlight behind a menu item and returns the matching text colour. Three extra steps
// may follow: the opened look for a toolbar-options item and, on popup menus, a strip that extends
// the highlight into the image column.
void CKitVisualManagerXP::OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect,
                                              COLORREF& clrText) {
  if (!pDC) return;
  const bool disabled = pButton && (pButton->m_nStyle & 0x40000);
  // A disabled item is filled with the plain menu background, so just its frame shows that it is
  // selected.
  CBrush* brush = disabled ? &m_brMenuLight : &m_brHighlight;
  OnFillHighlightedArea(pDC, rect, brush, pButton);
  Frame(pDC, rect, m_clrMenuItemBorder);

  if (pButton && pButton->IsToolBarOptions() && pButton->GetPopupMenu() &&
      pButton->GetPopupMenu()->GetSafeHwnd()) {
    CRect opened = rect;
    CWnd* bar = pButton->GetParentWnd();
    CFrameWnd* frame = bar ? bar->GetTopLevelFrame() : nullptr;
    if (frame && frame->GetSafeHwnd()) {
      CRect frameRect, popupRect;
      frame->GetWindowRect(frameRect);
      pButton->GetPopupMenu()->GetWindowRect(popupRect);
      if (frameRect.left - popupRect.left < 200) opened.right += 10;
      if (frameRect.right - popupRect.right < 200) opened.left -= 10;
    }
    // Drawn after the normal highlight and over it, since an item with an open popup should look
    // opened rather than hot.
    OnDrawOpenedMenuItem(pDC, pButton, opened);
  }

  if (pButton && Is(pButton->GetParentWnd(), RUNTIME_CLASS(CKitPopupMenuBar))) {
    const int image = CKitToolBar::GetMenuImageSize().cx, margin = GetMenuImageMargin();
    // Applies when the item starts beside the image column. With 16 pixel images and a margin of
    // 3, rect.left must lie between 3 and 39.
    if (margin - 1 < rect.left && rect.left <= 2 * image + 2 * margin + 1) {
      // In the same example the strip starts at 21, or at 22 for a checked item, and overlaps the
      // item by one pixel so that no seam remains.
      CRect strip(image + 2 * margin - 1 + ((pButton->m_nStyle & 0x10000) ? 1 : 0), rect.top, rect.left + 1,
                  rect.bottom);
      Frame(pDC, strip, m_clrMenuItemBorder);
      // Deflating only top and bottom keeps the horizontal lines of the frame while the fill
      // covers its vertical sides, so the strip runs into the item.
      strip.DeflateRect(0, 1);
      OnFillHighlightedArea(pDC, strip, brush, pButton);
    }
  }
  clrText = disabled ? globalData.clrGrayedText : GetHighlightTextColor();
}

void CKitVisualManagerXP::OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed) {
  if (!pDC) return;
  // Moves one pixel to the left; the width is then counted from the new edge. With 16 pixel images
  // and a margin of 3 the band is 24 wide.
  rectRarelyUsed.left -= 1;
  rectRarelyUsed.right = rectRarelyUsed.left + CKitToolBar::GetMenuImageSize().cx + 2 * GetMenuImageMargin() + 2;
  pDC->FillRect(rectRarelyUsed, &m_brMenuRarelyUsed);
}

COLORREF CKitVisualManagerXP::OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected) {
  if (!pDC) return globalData.clrBarText;
  if (bIsSelected) {
    // When checked buttons are filled, the selection starts at the left edge of the list and
    // covers the image column too.
    if (m_bFillCheckedButtons) rect.left = 0;
    OnFillHighlightedArea(pDC, rect, &m_brHighlight, nullptr);
    Frame(pDC, rect, m_clrMenuItemBorder);
    return GetHighlightTextColor();
  }
  pDC->FillRect(rect, &m_brMenuLight);
  // The image column is painted over the row just filled: 16 + 3 + 2 = 21 pixels for 16 pixel
  // images and a margin of 3.
  CRect column = rect;
  column.right = rect.left + CKitToolBar::GetMenuImageSize().cx + GetMenuImageMargin() + 2;
  pDC->FillRect(column, &m_brBarBkgnd);
  return globalData.clrBarText;
}

void CKitVisualManagerXP::OnDrawMenuArrowOnCustomizeList(CDC* pDC, CRect rectCommand, BOOL) {
  if (!pDC) return;
  const CSize glyph = CMenuImages::Size();
  CRect part = rectCommand;
  part.left = part.right - glyph.cx;
  // Arrow and divider change together: light on a highlight with a channel below 128, dark
  // otherwise.
  const bool dark = AnyChannelBelow(m_clrHighlight, 128);
  DrawGlyphCentred(pDC, part, CMenuImages::GlyphArrowRightLarge, dark ? 3 : 0);
  pDC->FillSolidRect(part.left - 1, rectCommand.top + 2, 1, rectCommand.Height() - 4,
                     dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

// ---------------------------------------------------------------- buttons

void CKitVisualManagerXP::OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) {
  if (!pDC || !pButton || (state != ButtonPressed && state != ButtonHighlighted)) return;
  // Many of the choices below depend on whether the button is a menu item or sits on a bar, so
  // this is worked out once.
  const bool inMenu = InPopupMenu(pButton);
  // Gives up the last column and row, except for a highlighted menu item. OnDrawButtonBorder
  // shrinks in the same way, which keeps the frame on the edge of the fill.
  if (!inMenu || state != ButtonHighlighted) {
    rect.right--;
    rect.bottom--;
  }
  // While toolbars are being customized buttons show no feedback, apart from locked ones and those
  // on a bar in Alt customizing.
  if (CKitToolBar::GetCustomizeModeFlag() && !pButton->IsLocked()) {
    auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, pButton->GetParentWnd());
    if (!bar || !bar->IsAltCustomizing()) return;
  }
  if (!inMenu && !m_bFillCheckedButtons) return;

  // Later tests override earlier ones: first the style bit for the stronger brush, then an open
  // menu, then checked, and last a disabled menu item. Changing their order changes which state
  // wins.
  CBrush* brush = (!inMenu && (pButton->m_nStyle & 0x20000)) ? &m_brHighlightDn : &m_brHighlight;
  auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, pButton);
  if (menuButton && !inMenu && menuButton->IsDroppedDown()) {
    // An open menu button takes the bar background and grows towards its popup, so that the two
    // appear joined.
    ExtendMenuButton(menuButton, rect);
    brush = &m_brBarBkgnd;
  }
  const bool checked = (pButton->m_nStyle & 0x10000) != 0;
  if (checked) brush = state == ButtonHighlighted ? &m_brHighlightDn : &m_brHighlightChecked;
  if (inMenu && (pButton->m_nStyle & 0x40000)) brush = &m_brMenuLight;
  // The fill of an unchecked button stays one pixel inside, clear of the frame; a checked one is
  // filled to its full size.
  if (!checked) rect.DeflateRect(1, 1);
  OnFillHighlightedArea(pDC, rect, brush, pButton);
}

// Frames the button after OnFillButtonInterior has filled it, using the same size rules. With an
// open menu it takes the menu's border colour and may cast a shadow like the menu.
void CKitVisualManagerXP::OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) {
  if (!pDC || !pButton || (state != ButtonPressed && state != ButtonHighlighted)) return;
  const bool inMenu = InPopupMenu(pButton);
  if (!inMenu || state != ButtonHighlighted) {
    rect.right--;
    rect.bottom--;
  }
  COLORREF color = m_clrMenuItemBorder;
  auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, pButton);
  CKitPopupMenu* popup = menuButton ? menuButton->GetPopupMenu() : nullptr;
  // The button joins its popup only once the popup has been shown or is visible; until then it
  // keeps the ordinary hot frame.
  if (menuButton && !inMenu && menuButton->IsDroppedDown() && popup &&
      (popup->WasShown() || (popup->GetSafeHwnd() && popup->IsWindowVisible()))) {
    color = m_clrMenuBorder;
    ExtendMenuButton(menuButton, rect);
    const bool rtl = popup->GetSafeHwnd() && (popup->GetExStyle() & WS_EX_LAYOUTRTL);
    // The button's shadow needs both its own flag and a popup that shows one, and it is left out
    // for right-to-left popups, while customizing, in low colour and in high contrast.
    if (m_bMenuButtonShadow && !rtl && popup->AreMenuShadowsOn() && !CKitToolBar::GetCustomizeModeFlag() &&
        globalData.nBitsPerPixel > 8 && !globalData.bIsBlackHighContrast && !popup->IsNoShadow()) {
      CKitDrawManager dm(*pDC);
      // Drawn before the frame and around the extended rectangle, so the shadow follows the joined
      // shape.
      dm.DrawShadow(rect, m_nMenuShadowDepth, 100, 75, nullptr, nullptr, m_clrMenuShadowBase, TRUE);
    }
  }
  if (inMenu && (pButton->m_nStyle & 0x10000)) rect.bottom++;
  Frame(pDC, rect, color);
}

COLORREF CKitVisualManagerXP::GetToolbarButtonTextColor(CKitToolbarButton* pButton, ButtonState state) {
  if (Is(pButton, RUNTIME_CLASS(CKitOutlookButton))) {
    // While customizing, whether the button can be edited decides if it looks grey; otherwise its
    // disabled style bit does.
    const bool disabled =
        CKitToolBar::GetCustomizeModeFlag() ? !pButton->IsEditable() : (pButton->m_nStyle & 0x40000) != 0;
    return disabled ? globalData.clrGrayedText : globalData.clrBarText;
  }
  // On a checked or pressed button a highlight gives a stronger fill, which needs the highlighted
  // text colour. Other cases, including a null button, go to the default look.
  if (pButton && state == ButtonHighlighted && (pButton->m_nStyle & (0x10000 | 0x20000)))
    return globalData.clrTextHilite;
  return CKitDefaultLook::GetToolbarButtonTextColor(pButton, state);
}

void CKitVisualManagerXP::OnDrawCaptionButtonIcon(CDC* pDC, CKitCaptionButton* pButton, int nImageID, BOOL bActive,
                                                  BOOL bDisabled, CPoint ptImage) {
  if (!pDC || !pButton) return;
  int state;
  // Picks the glyph variant. Disabled comes first, then the fill under a pushed or hot button,
  // then the button's own foreground colour, and last whether the caption is active.
  if (bDisabled) {
    state = 1;
  } else if (pButton->m_bPushed || pButton->m_bFocused) {
    const COLORREF fill = pButton->m_bPushed ? m_clrHighlightDn : m_clrHighlight;
    // The light glyph needs all three channels of the fill below 193. RGB(182, 189, 210) keeps the
    // dark glyph because of its blue.
    state = AllChannelsBelow(fill, 193) ? 3 : 0;
  } else if (pButton->m_clrForeground == (COLORREF)-1) {
    state = bActive ? 3 : 0;
  } else {
    // Here the glyph follows the text colour instead of the fill: a foreground with any channel
    // below 193 is dark and takes the dark glyph.
    state = AnyChannelBelow(pButton->m_clrForeground, 193) ? 0 : 3;
  }
  CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(nImageID), ptImage,
                    static_cast<CMenuImages::GlyphState>(state));
}

// Draws fill, glyph and frame in that order; the glyph would vanish under a fill drawn later.
// Position and state come from the button itself.
void CKitVisualManagerXP::OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz,
                                              BOOL bMaximized, BOOL bDisabled, int nImageID) {
  if (!pDC || !pButton) return;
  const CRect rect = pButton->GetRect();
  const bool pushed = pButton->m_bPushed, hot = pButton->m_bFocused, dropped = pButton->m_bDroppedDown;
  BOOL glyphActive = bActive;
  // Pushed counts fully only while the pointer is over the button or its menu is open. A button
  // pushed with the pointer elsewhere gets the lighter hot fill from the next branch.
  if (pushed && (hot || dropped) && !bDisabled) {
    OnFillHighlightedArea(pDC, rect, &m_brHighlightDn, nullptr);
    glyphActive = TRUE;
  } else if (pushed || hot || dropped) {
    if (!bDisabled) OnFillHighlightedArea(pDC, rect, &m_brHighlight, nullptr);
    glyphActive = FALSE;
  }
  // An image ID of -1 asks the button for its own icon; if the result is still negative, no glyph
  // is drawn.
  const int id = nImageID == -1 ? pButton->GetIconID(bHorz, bMaximized) : nImageID;
  if (id >= 0) {
    const CSize size = CMenuImages::Size();
    const CPoint pt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
    OnDrawCaptionButtonIcon(pDC, pButton, id, glyphActive, bDisabled, pt);
  }
  if ((pushed || hot || dropped) && !bDisabled) Frame(pDC, rect, globalData.clrBarDkShadow);
}

// ---------------------------------------------------------------- controls on bars

void CKitVisualManagerXP::OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar*, CRect rectPane, UINT, UINT nStyle) {
  // Style bit 0x100 suppresses the border and the highlight alike.
  if (!pDC || (nStyle & 0x100)) return;
  if (nStyle & 0x200) {
    CKitDrawManager dm(*pDC);
    dm.HighlightRect(rectPane);
  }
  Frame(pDC, rectPane, m_clrPaneBorder);
}

void CKitVisualManagerXP::OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                                BOOL bIsHighlighted, CKitToolbarComboBoxButton*) {
  if (!pDC) return;
  // The glyph and fill calls may alter the text colour of the DC, so it is saved for the caller.
  const COLORREF oldText = pDC->GetTextColor();
  if (!bIsDropped && !bIsHighlighted) {
    pDC->FillRect(rect, &globalData.brBarFace);
    Frame(pDC, rect, globalData.clrBarWindow);
  } else {
    OnFillHighlightedArea(pDC, rect, bIsDropped ? &m_brHighlightDn : &m_brHighlight, nullptr);
    // A hot button gets just a line on its left, which separates it from the edit part; the frame
    // around the whole combo comes from OnDrawComboBorder.
    pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), m_clrMenuItemBorder);
  }
  DrawGlyphCentred(pDC, rect, CMenuImages::GlyphArrowDown, bDisabled ? 1 : (bIsDropped && bIsHighlighted) ? 3 : 0,
                   CPoint(1, 1));
  pDC->SetTextColor(oldText);
}

void CKitVisualManagerXP::OnDrawComboBorder(CDC* pDC, CRect rect, BOOL, BOOL bIsDropped, BOOL bIsHighlighted,
                                            CKitToolbarComboBoxButton*) {
  // At rest the combo has no border at all.
  if (!pDC || !(bIsDropped || bIsHighlighted)) return;
  rect.DeflateRect(1, 1);
  Frame(pDC, rect, m_clrMenuItemBorder);
}

void CKitVisualManagerXP::OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                                           CKitToolbarEditBoxButton* pButton) {
  if (!pDC) return;
  // The default look draws the border unless edit boxes are in flat mode, where only a highlighted
  // box gets a frame.
  if (!CKitToolbarEditBoxButton::IsFlatMode())
    return CKitDefaultLook::OnDrawEditBorder(pDC, rect, bDisabled, bIsHighlighted, pButton);
  if (bIsHighlighted) Frame(pDC, rect, m_clrMenuItemBorder);
}

void CKitVisualManagerXP::OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage,
                                              BOOL bHilited) {
  if (!pDC) return;
  CRect area = rect;
  // Clears nBorderSize extra pixels above the button, which the highlight does not cover.
  area.top -= nBorderSize;
  pDC->FillRect(area, &globalData.brWindow);
  if (bHilited) {
    pDC->FillRect(rect, &m_brHighlight);
    Frame(pDC, rect, m_clrMenuItemBorder);
  }
  DrawGlyphCentred(pDC, rect, iImage, 0);
}

void CKitVisualManagerXP::OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd*) {
  if (!pDC) return;
  // Both halves start as the full rectangle and then share one edge, so no gap can open between
  // them. A width of 15 is split into 7 and 8.
  CRect halves[2] = {rectSpin, rectSpin};
  if (bOrientation) {
    halves[0].right = halves[1].left = rectSpin.left + rectSpin.Width() / 2;
  } else {
    halves[0].bottom = halves[1].top = rectSpin.top + rectSpin.Height() / 2;
  }
  const int glyphs[2] = {bOrientation ? CMenuImages::GlyphArrowLeft : CMenuImages::GlyphArrowUp,
                         bOrientation ? CMenuImages::GlyphArrowRight : CMenuImages::GlyphArrowDown};
  // State bits 1 and 2 mean that the first or second half is pressed, 4 and 8 that it is hot, and
  // 0x10 that the control is disabled. Shifting by i picks the bit for each half.
  const bool disabled = (nState & 0x10) != 0;
  for (int i = 0; i < 2; ++i) {
    const bool pressed = (nState & (1 << i)) != 0, hot = (nState & (4 << i)) != 0;
    if (pressed || hot) {
      OnFillHighlightedArea(pDC, halves[i], pressed ? &m_brHighlightDn : &m_brHighlight, nullptr);
    } else {
      pDC->FillRect(halves[i], &globalData.brBarFace);
      Frame(pDC, halves[i], globalData.clrBarHilite);
    }
    DrawGlyphCentred(pDC, halves[i], glyphs[i], disabled ? 1 : 0);
  }
  // The hot frames are drawn in a second pass, so painting the second half cannot cover the frame
  // of the first.
  for (int i = 0; i < 2; ++i)
    if (nState & (4 << i)) Frame(pDC, halves[i], m_clrMenuItemBorder);
}

// ---------------------------------------------------------------- tabs

void CKitVisualManagerXP::OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) {
  if (!pDC) return;
  if (pTabWnd && pTabWnd->IsFlatTab()) return CKitDefaultLook::OnEraseTabsArea(pDC, rect, pTabWnd);
  // A null tab window is valid and gets the look's tab background; the gradient look counts on
  // this.
  pDC->FillRect(rect, (pTabWnd && pTabWnd->IsDialogControl()) ? &globalData.brBtnFace : &m_brTabBack);
}

// Draws separators between inactive tabs and a raised shape for the active one, then the content.
// Flat and overlapping tabs are left to the default look.
void CKitVisualManagerXP::OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive,
                                    const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd) return;
  bool ownColour = false;
  // One tab with its own colour sends every tab of the window to the default look, so that all
  // tabs in a row are drawn in the same way.
  for (int i = 0; i < pTabWnd->GetTabsNum(); ++i)
    if (pTabWnd->GetTabBkColor(i) != (COLORREF)-1) ownColour = true;
  if (pTabWnd->IsFlatTab() || pTabWnd->IsOverlappingTab() || ownColour)
    return CKitDefaultLook::OnDrawTab(pDC, rectTab, iTab, bIsActive, pTabWnd);

  COLORREF dark, black, hilite, face, dkShadow, light;
  CBrush *brFace = nullptr, *brBlack = nullptr;
  // The local colours have no values until this call fills them, so an override must set every
  // output.
  GetTabFrameColors(pTabWnd, dark, black, hilite, face, dkShadow, light, brFace, brBlack);
  CPen penDark(PS_SOLID, 1, dark), penBlack(PS_SOLID, 1, black), penHilite(PS_SOLID, 1, hilite);
  CPen* oldPen = pDC->SelectObject(&penDark);

  const bool last = iTab == pTabWnd->GetTabsNum() - 1;
  // The separator belongs to the tab on its left. It is left out in front of the active tab, whose
  // own edge stands there, and after the last tab unless the flag asks for it.
  if (iTab + 1 != pTabWnd->GetActiveTab() && (!last || m_bDrawLastTabSeparator)) {
    pDC->MoveTo(rectTab.right, rectTab.top + 3);
    pDC->LineTo(rectTab.right, rectTab.bottom - 3);
  }
  if (bIsActive) {
    if (pTabWnd->GetLocation() == CKitBaseTabWnd::LOCATION_BOTTOM) {
      // The fill reaches one pixel past the tab towards the page, over the border line, so the
      // active tab and its page look joined.
      OnFillTab(pDC, CRect(rectTab.left, rectTab.top - 1, rectTab.right, rectTab.bottom), brFace, iTab, TRUE,
                pTabWnd);
      pDC->SelectObject(&penBlack);
      // One continuous path around the three outer sides, with the pen changed on the way. The
      // side facing the page stays open. For top tabs the path runs the other way round.
      pDC->MoveTo(rectTab.right, rectTab.top);
      pDC->LineTo(rectTab.right, rectTab.bottom);
      pDC->LineTo(rectTab.left, rectTab.bottom);
      pDC->SelectObject(&penHilite);
      pDC->LineTo(rectTab.left, rectTab.top);
    } else {
      OnFillTab(pDC, CRect(rectTab.left + 1, rectTab.top, rectTab.right, rectTab.bottom + 1), brFace, iTab, TRUE,
                pTabWnd);
      pDC->SelectObject(&penBlack);
      pDC->MoveTo(rectTab.right, rectTab.bottom);
      pDC->LineTo(rectTab.right, rectTab.top);
      pDC->SelectObject(&penHilite);
      pDC->LineTo(rectTab.left, rectTab.top);
      pDC->LineTo(rectTab.left, rectTab.bottom);
    }
  }
  pDC->SelectObject(oldPen);
  const COLORREF text = pTabWnd->IsDialogControl() ? globalData.clrBtnText
                        : bIsActive               ? globalData.clrBarText
                                                  : m_clrInactiveTabText;
  OnDrawTabContent(pDC, rectTab, iTab, bIsActive, pTabWnd, text);
}

void CKitVisualManagerXP::OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                                    const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd) return;
  const COLORREF own = pTabWnd->GetTabBkColor(iTab);
  // An inactive tab with its own colour is filled with it; other inactive tabs keep the strip's
  // background.
  if (own != (COLORREF)-1 && !bIsActive) {
    CBrush brush(own);
    pDC->FillRect(rectFill, &brush);
    return;
  }
  if (pTabWnd->IsOverlappingTab())
    return CKitDefaultLook::OnFillTab(pDC, rectFill, pbrFill, iTab, bIsActive, pTabWnd);
  if (bIsActive && pbrFill) pDC->FillRect(rectFill, pbrFill);
}

void CKitVisualManagerXP::OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab) {
  if (!pDC) return;
  // On ordinary tab windows the fill does not react to the button's state, leaving the border from
  // OnDrawTabButtonBorder to show it.
  if (!pWndTab || !pWndTab->IsFlatTab()) {
    pDC->FillRect(rect, &m_brTabBack);
    return;
  }
  CBrush* brush = &globalData.brBarFace;
  if (pButton && pButton->IsPressed()) brush = &m_brHighlightDn;
  else if (pButton && pButton->IsHighlighted()) brush = &m_brHighlight;
  pDC->FillRect(rect, brush);
  OnFillHighlightedArea(pDC, rect, brush, nullptr);
}

void CKitVisualManagerXP::OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT,
                                                CKitBaseTabWnd* pWndTab) {
  if (!pDC || !pButton || !(pButton->IsHighlighted() || pButton->IsPushed())) return;
  if (pWndTab && pWndTab->IsFlatTab()) {
    Frame(pDC, rect, globalData.clrBarDkShadow);
  } else if (pButton->IsPressed()) {
    // Pressed swaps the two colours of the raised border, which makes the button look sunken.
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, m_clrGripper);
  } else {
    pDC->Draw3dRect(rect, m_clrGripper, globalData.clrBarDkShadow);
  }
}

// ---------------------------------------------------------------- frames

void CKitVisualManagerXP::DrawTwoRingBorder(CDC* pDC, CRect R, CRect B, CBrush* pOuter, CBrush* pInner) {
  // B holds the border width of each side, not a position. The outer brush first covers the full
  // width, then the inner one covers all but the outer two pixels. With widths of 4 that leaves
  // two rings of 2 pixels; each width must be at least 2.
  CBrush* old = pDC->SelectObject(pOuter);
  pDC->PatBlt(R.left, R.top, B.left, R.Height(), PATCOPY);
  pDC->PatBlt(R.left, R.top, R.Width(), B.top, PATCOPY);
  pDC->PatBlt(R.right - B.right, R.top, B.right, R.Height(), PATCOPY);
  pDC->PatBlt(R.left, R.bottom - B.bottom, R.Width(), B.bottom, PATCOPY);
  R.DeflateRect(2, 2);
  B.left += 2;
  B.top += 2;
  B.right -= 2;
  B.bottom -= 2;
  pDC->SelectObject(pInner);
  // The side strips stop one pixel short at the top and bottom, and the others one pixel short at
  // the left and right, so the four corner pixels of the inner ring keep the outer colour and look
  // rounded.
  pDC->PatBlt(R.left, R.top + 1, B.left, R.Height() - 2, PATCOPY);
  pDC->PatBlt(R.left + 1, R.top, R.Width() - 2, B.top, PATCOPY);
  pDC->PatBlt(R.right - B.right, R.top + 1, B.right, R.Height() - 2, PATCOPY);
  pDC->PatBlt(R.left + 1, R.bottom - B.bottom, R.Width() - 2, B.bottom, PATCOPY);
  pDC->SelectObject(old);
}

// Fills the caption according to what the frame holds and returns the colour for its text. The
// toolbar and task pane tests come first and ignore the active flag.
COLORREF CKitVisualManagerXP::OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd,
                                                     BOOL bActive) {
  if (!pDC) return globalData.clrCaptionText;
  CWnd* bar = pFrameWnd ? pFrameWnd->GetControlBar() : nullptr;
  if (Is(bar, RUNTIME_CLASS(CKitBaseToolBar))) {
    // A floating toolbar's caption never looks active.
    pDC->FillRect(rectCaption, &m_brFloatToolbarBorder);
    return globalData.clrCaptionText;
  }
  if (IsTaskPaneFrame(pFrameWnd)) {
    pDC->FillRect(rectCaption, &globalData.brBarFace);
    return globalData.clrBarText;
  }
  pDC->FillRect(rectCaption, bActive ? &globalData.brActiveCaption : &globalData.brInactiveCaption);
  return globalData.clrCaptionText;
}

void CKitVisualManagerXP::OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder,
                                                CRect rectBorderSize) {
  if (!pDC) return;
  // Only the task pane's frame gets the two-ring border; other mini frames, and a null one, go to
  // the default look.
  if (!IsTaskPaneFrame(pFrameWnd))
    return CKitDefaultLook::OnDrawMiniFrameBorder(pDC, pFrameWnd, rectBorder, rectBorderSize);
  DrawTwoRingBorder(pDC, rectBorder, rectBorderSize, &m_brFloatToolbarBorder, &globalData.brLight);
}

void CKitVisualManagerXP::OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar*, CRect rectBorder,
                                                      CRect rectBorderSize) {
  if (pDC) DrawTwoRingBorder(pDC, rectBorder, rectBorderSize, &m_brFloatToolbarBorder, &globalData.brBarFace);
}

void CKitVisualManagerXP::OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd*, CRect rectBorder, CRect rectBorderSize) {
  if (pDC) DrawTwoRingBorder(pDC, rectBorder, rectBorderSize, &m_brFloatToolbarBorder, &globalData.brLight);
}

// ---------------------------------------------------------------- panes and controls

void CKitVisualManagerXP::OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL) {
  if (!pDC) return;
  // The interior is not filled; a single line under the caption is all this look adds.
  PenLine(pDC, &globalData.penBarShadow, CPoint(rect.left, rect.top), CPoint(rect.right, rect.top));
}

// Empty, so groups have no border around their area in this look.
void CKitVisualManagerXP::OnDrawTasksGroupAreaBorder(CDC*, CRect, BOOL, BOOL) {}

// Paints the caption, its text and the collapse button. Only toolbox groups get a filled caption
// here; a tasks pane group has its text drawn on the existing background.
void CKitVisualManagerXP::OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted, BOOL,
                                                  BOOL bCanCollapse) {
  if (!pDC || !pGroup) return;
  CRect caption = pGroup->m_rectCaption;
  const CKitTasksPane* pane = pGroup->m_pPane;
  const bool toolbox = pane && pane->IsKindOf(RUNTIME_CLASS(CKitToolBoxEx));
  if (toolbox) {
    CRect r = caption;
    r.DeflateRect(1, 0, 1, 1);
    pDC->FillSolidRect(r, globalData.bIsBlackHighContrast ? globalData.clrWindow : globalData.clrBarShadow);
    if (bCanCollapse) {
      const int centre = r.CenterPoint().y;
      // The box is 9 by 9. For a caption from (0,0) to (200,24) the centre is at y = 11, the box
      // is (7,7)-(16,16) and the text begins at x = 22.
      CRect box(r.left + 6, centre - 4, r.left + 15, centre + 5);
      pDC->FillRect(box, &globalData.brBarFace);
      OnDrawExpandingBox(pDC, box, !pGroup->m_bCollapsed, globalData.clrBarText);
      caption.left = box.right + 6;
      // The expand box takes the place of the collapse button, so the group is treated as fixed
      // for the text and colour choices below.
      bCanCollapse = FALSE;
    }
  }

  TasksCaptionText text;
  // Toolbox captions are dark and need the window colour for text, except in high contrast, where
  // they are filled with the window colour themselves and use the group's text colours.
  if (toolbox && !globalData.bIsBlackHighContrast) {
    text.clrText = globalData.clrWindow;
  } else {
    text.clrText = (bCanCollapse && bIsHighlighted) ? pGroup->m_clrTextHot : pGroup->m_clrText;
    if (text.clrText == (COLORREF)-1) text.clrText = globalData.clrWindowText;
  }
  if (!DrawTasksGroupCaptionText(pDC, pGroup, caption, bCanCollapse, text)) return;
  // The collapse button sits in the caption's bottom right corner.
  const CSize glyph = CMenuImages::Size();
  // A caption smaller than the glyph gets no button.
  if (caption.Width() < glyph.cx || caption.Height() < glyph.cy) return;
  const CRect button(caption.right - glyph.cx, caption.bottom - glyph.cy, caption.right, caption.bottom);
  if (bIsHighlighted) {
    // Rectangle draws its outline with the selected pen and fills with the selected brush, so both
    // are needed.
    CPen* oldPen = pDC->SelectObject(&globalData.penHilite);
    CBrush* oldBrush = pDC->SelectObject(&m_brHighlight);
    pDC->Rectangle(button);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
  }
  DrawTasksGroupCollapseArrow(pDC, pGroup, button.TopLeft());
}

// Draws a separator, or an icon followed by text. The gradient look calls this method with a
// different hot colour in globalData.
void CKitVisualManagerXP::OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted, BOOL) {
  if (!pDC || !pTask) return;
  CRect rect = pTask->m_rect;
  if (pTask->m_bSeparator) {
    const int y = rect.CenterPoint().y;
    PenLine(pDC, &globalData.penBarShadow, CPoint(rect.left, y), CPoint(rect.right, y));
    return;
  }
  int iconWidth = 0;
  if (pIcons && pIcons->GetSafeHandle()) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(pIcons->GetSafeHandle(), &cx, &cy);
    // The icon width is reserved even for a task without an icon, so all texts in the pane start
    // at the same x.
    iconWidth = cx;
    if (pTask->m_nIcon >= 0 && cx > 0) pIcons->Draw(pDC, pTask->m_nIcon, rect.TopLeft(), ILD_TRANSPARENT);
  }
  const CKitTasksPane* pane = pTask->m_pGroup ? pTask->m_pGroup->m_pPane : nullptr;
  // A gap of -1 in the pane means the look's own value. With that default of 5 and 16 pixel icons
  // the text starts 21 pixels in.
  const int offset = pane && pane->GetIconTextGap() != -1 ? pane->GetIconTextGap()
                                                                   : m_nTasksIconHorzOffset;
  rect.left += iconWidth + offset;

  CFont* font = &globalData.fontRegular;
  COLORREF text;
  // A task with command 0 is a label: it can be bold, and it never appears disabled or hot.
  const bool label = pTask->m_uiCommandID == 0;
  if (label) {
    if (pTask->m_bBold) font = &globalData.fontBold;
    text = pTask->m_clrText == (COLORREF)-1 ? globalData.clrWindowText : pTask->m_clrText;
  } else if (!pTask->m_bEnabled) {
    text = globalData.clrGrayedText;
  } else if (bIsHighlighted) {
    // Hot tasks default to the system's hot-tracking colour.
    font = &globalData.fontUnderline;
    text = pTask->m_clrTextHot == (COLORREF)-1 ? globalData.clrHotText : pTask->m_clrTextHot;
  } else {
    text = pTask->m_clrText == (COLORREF)-1 ? globalData.clrWindowText : pTask->m_clrText;
  }
  CFont* oldFont = pDC->SelectObject(font);
  const COLORREF oldText = pDC->SetTextColor(text);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const bool wrap = pane != nullptr && (label ? pane->IsWrapLabels() : pane->IsWrapTasks());
  // DT_VCENTER works only with DT_SINGLELINE, so wrapped text starts at the top of the task, while
  // single lines are centred and cut with an ellipsis.
  pDC->DrawText(pTask->m_strName, rect, wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldText);
  pDC->SelectObject(oldFont);
}

COLORREF CKitVisualManagerXP::GetControlGroupColor(CWnd* pCtrl) {
  // Scaling a system colour is of no use with a small palette, so the default look supplies the
  // colour there.
  if (globalData.nBitsPerPixel <= 8) return CKitDefaultLook::GetControlGroupColor(pCtrl);
  return CKitDrawManager::ScaleColorByPercent(BarLook(pCtrl) ? globalData.clrBarFace : globalData.clrBtnFace, 94);
}

COLORREF CKitVisualManagerXP::GetControlGroupLineColor(CWnd* pCtrl) {
  return BarLook(pCtrl) ? globalData.clrBarShadow : globalData.clrBtnShadow;
}

void CKitVisualManagerXP::OnDrawControlFrame(CDC* pDC, CWnd*, CRect rect) {
  if (!pDC) return;
  Frame(pDC, rect, globalData.clrBarShadow);
  // The rectangle was passed by value, so the second ring lies inside the first without changing
  // the caller's copy.
  rect.DeflateRect(1, 1);
  Frame(pDC, rect, globalData.clrBarFace);
}

void CKitVisualManagerXP::OnDrawControlFlatFrame(CDC* pDC, CWnd*, CRect& rect) {
  if (pDC) Frame(pDC, rect, globalData.clrBarFace);
}

void CKitVisualManagerXP::GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors) {
  // The default look fills the whole set first; only the selection colour differs here.
  CKitDefaultLook::GetCalendarColors(pCalendar, colors);
  colors.clrSelected = m_clrHighlight;
}

COLORREF CKitVisualManagerXP::GetAutoHideButtonTextColor(CKitAutoHideButton*) { return globalData.clrBtnDkShadow; }

BOOL CKitVisualManagerXP::OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton*, ButtonState state, int,
                                                 CKitCalculator*) {
  if (!pDC) return TRUE;
  if (state == ButtonPressed) {
    pDC->FillRect(rect, &m_brHighlightDn);
    // The text colour stays set on the DC after the return. It is changed only for a pressed
    // button.
    pDC->SetTextColor(globalData.clrWindow);
  } else if (state == ButtonHighlighted) {
    pDC->FillRect(rect, &m_brHighlight);
  }
  Frame(pDC, rect, m_clrMenuItemBorder);
  return TRUE;
}

BOOL CKitVisualManagerXP::OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString&, BOOL, CKitCalculator*) {
  if (!pDC) return TRUE;
  pDC->FillRect(rect, &globalData.brWindow);
  Frame(pDC, rect, m_clrMenuItemBorder);
  return TRUE;
}

BOOL CKitVisualManagerXP::OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit*, ButtonState state, COLORREF& clrText) {
  if (!pDC) return TRUE;
  if (state == ButtonPressed) {
    pDC->FillRect(rect, &m_brHighlightDn);
    // clrText is written just for a pressed button; in the other states the caller's colour
    // stands.
    clrText = globalData.clrWindow;
  } else if (state == ButtonHighlighted) {
    pDC->FillRect(rect, &m_brHighlight);
  } else {
    pDC->FillRect(rect, &globalData.brBtnFace);
  }
  if (state == ButtonPressed || state == ButtonHighlighted) {
    // The hot frame is one pixel larger at the top, right and bottom, while the left side stays on
    // the button's edge.
    CRect frame = rect;
    frame.top--;
    frame.right++;
    frame.bottom++;
    Frame(pDC, frame, m_clrMenuItemBorder);
  } else {
    Frame(pDC, rect, globalData.clrBarHilite);
  }
  return TRUE;
}

void CKitVisualManagerXP::GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground,
                                                         COLORREF& clrBaseGroupBorder) {
  clrBaseGroupBackground = m_clrBarBkgnd;
  clrBaseGroupBorder = m_clrMenuBorder;
}

void CKitVisualManagerXP::OnFillBarArea(CDC* pDC, CRect rect) {
  // Background for bars and for controls on them; OnEraseControlBackground passes it an area that
  // may be larger than the control.
  if (pDC) pDC->FillRect(rect, &m_brMenuLight);
}

void CKitVisualManagerXP::OnDrawControlClientEdge(CDC* pDC, CRect rect) {
  if (!pDC) return;
  Frame(pDC, rect, m_clrMenuBorder);
  rect.DeflateRect(1, 1);
  // The inner ring has the menu background colour, which leaves a clear line between the border
  // and the content.
  Frame(pDC, rect, m_clrMenuLight);
}

COLORREF CKitVisualManagerXP::OnFillControlCaption(CDC* pDC, CRect rect, BOOL) {
  if (pDC) pDC->FillRect(rect, &m_brHighlight);
  // The text colour is returned even without a DC, so a caller can ask for it without painting.
  return globalData.clrBarText;
}

void CKitVisualManagerXP::OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) {
  if (!pDC) return;
  auto* button = DYNAMIC_DOWNCAST(CKitButton, pCtrl);
  if (button && button->IsPressed()) {
    pDC->FillSolidRect(rect, m_clrHighlightDn);
  } else if (button && (button->IsHighlighted() || button->IsPushed())) {
    // A button that is pushed but not pressed shares the hot colour.
    pDC->FillSolidRect(rect, m_clrHighlight);
  } else {
    CRect area = rect;
    CWnd* parent = pCtrl ? pCtrl->GetParent() : nullptr;
    // The background is laid out over the parent's client area in the control's coordinates, so a
    // fill that varies across the area would continue unbroken from the parent. Without a parent
    // window just the control's own rectangle is filled.
    if (parent && parent->GetSafeHwnd()) {
      parent->GetClientRect(area);
      parent->MapWindowPoints(pCtrl, area);
    }
    OnFillBarArea(pDC, area);
  }
}

void CKitVisualManagerXP::OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) {
  auto* button = DYNAMIC_DOWNCAST(CKitButton, pButtonCtrl);
  // A checked button keeps its frame even when the pointer is elsewhere.
  if (pDC && button && (button->IsHighlighted() || button->IsPushed() || button->IsChecked()))
    Frame(pDC, rect, m_clrMenuItemBorder);
}

COLORREF CKitVisualManagerXP::OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday,
                                                   BOOL bIsSelected, BOOL bNoBorder) {
  // Only today's caption has a special look; all other days are drawn by the default look.
  if (!bIsToday) return CKitDefaultLook::OnFillPlannerCaption(pDC, pView, rect, bIsToday, bIsSelected, bNoBorder);
  if (!pDC) return globalData.clrBtnText;
  rect.DeflateRect(1, 1);
  pDC->FillRect(rect, &m_brHighlight);
  // The line takes the last row of the deflated rectangle, over the fill, so it must be drawn
  // after it.
  pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, m_clrMenuItemBorder);
  return globalData.clrBtnText;
}

void CKitVisualManagerXP::OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView*, CRect rect) {
  if (!pDC) return;
  pDC->FillRect(rect, &m_brHighlight);
  // Marks the lower edge on the last row inside the rectangle, after the fill that would otherwise
  // cover it.
  PenLine(pDC, &m_penSeparator, CPoint(rect.left, rect.bottom - 1), CPoint(rect.right, rect.bottom - 1));
}
