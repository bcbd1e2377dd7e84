// The default look: flat classic drawing in the system's three-dimensional
// colours for bars, toolbar buttons, captions and menus. The other looks
// fall back on these bodies, so their exact pixels are part of what it
// promises.
#include "kitdefaultlook.h"

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kittabs.h"
#include "kittoolbarimages.h"
#include "kittoolbars.h"
#include "menuimages.h"

namespace {

// Bars made with a dialog parent are painted in the dialog's colours.
bool InDialog(const CKitBaseControlBar* pBar) { return pBar != nullptr && pBar->IsDialogControl(); }
// A null bar does not count as a dialog bar, so it gets the bar colours.
COLORREF Hilite(const CKitBaseControlBar* pBar) {
  return InDialog(pBar) ? globalData.clrBtnHilite : globalData.clrBarHilite;
}
// Must choose between the two colour sets by the same test as Hilite, since callers pair the two
// results to form one raised or sunken edge.
COLORREF Shadow(const CKitBaseControlBar* pBar) {
  return InDialog(pBar) ? globalData.clrBtnShadow : globalData.clrBarShadow;
}

// Null gives false, and classes derived from cls match too, so callers can pass an unchecked
// pointer.
bool Is(const CObject* object, CRuntimeClass* cls) { return object != nullptr && object->IsKindOf(cls); }

// A one-pixel line drawn as a 3-D rectangle whose opposite sides coincide.
void Line(CDC* pDC, const CRect& rect, COLORREF color) { pDC->Draw3dRect(rect, color, color); }

}  // namespace

// The second name must be the real base class: IsKindOf and DYNAMIC_DOWNCAST walk this chain, and
// the type tests below depend on it.
IMPLEMENT_DYNCREATE(CKitDefaultLook, CKitVisualManager)

CKitDefaultLook::CKitDefaultLook(BOOL bIsTemporary) : CKitVisualManager(bIsTemporary) {}

CKitDefaultLook::~CKitDefaultLook() = default;

// ---------------------------------------------------------------- bars

void CKitDefaultLook::OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                                            BOOL /*bNCArea*/) {
  // The order is special panes first, then the general fill. DYNAMIC_DOWNCAST yields null for a
  // null bar as well as for another class, so a missing bar falls through to the plain bar face.
  if (!pDC) return;
  if (auto* pane = DYNAMIC_DOWNCAST(CKitOutlookBarPane, pBar)) {
    // The pane receives the full client rectangle and not the clip, and nothing is painted over
    // its result.
    pane->FillBackground(pDC, rectClient);
    return;
  }
  if (auto* caption = DYNAMIC_DOWNCAST(CKitCaptionBar, pBar)) {
    // (COLORREF)-1 marks a caption bar without a colour of its own, which then takes the bar
    // shadow colour.
    COLORREF color = caption->m_clrBarBackground == (COLORREF)-1 ? globalData.clrBarShadow
                                                                  : caption->m_clrBarBackground;
    pDC->FillSolidRect(rectClip, color);
    return;
  }
  // An empty clip is read as no restriction, so the whole client area is filled.
  CRect rect = rectClip.IsRectEmpty() ? rectClient : rectClip;
  pDC->FillRect(rect, InDialog(pBar) ? &globalData.brBtnFace : &globalData.brBarFace);
}

// Draws one-pixel strips along the sides named in the bar's style and then shrinks rect by the
// same sides. When the bar is null, floating or without border styles, nothing is drawn and rect
// keeps its size.
void CKitDefaultLook::OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) {
  if (!pDC || !pBar || pBar->IsFloating()) return;
  const DWORD style = pBar->GetBarStyle();
  if (!(style & CBRS_BORDER_ANY)) return;

  const COLORREF hilite = Hilite(pBar), shadow = Shadow(pBar);
  // FillSolidRect changes the device context's background colour, so the old one is saved here and
  // put back after the last strip.
  const COLORREF oldBack = pDC->GetBkColor();
  // The strips are placed from 0,0, so rect is expected to start at the origin. For a 100 by 20
  // bar the left strip covers rows 0 to 18 and the top strip columns 0 to 98, leaving the top
  // right corner to the right strip and the bottom left one to the bottom strip, both in the
  // shadow colour.
  if (style & CBRS_BORDER_LEFT) pDC->FillSolidRect(0, 0, 1, rect.Height() - 1, hilite);
  if (style & CBRS_BORDER_TOP) pDC->FillSolidRect(0, 0, rect.Width() - 1, 1, hilite);
  // The right and bottom strips lie just inside the rectangle's far edges.
  if (style & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right - 1, 0, 1, rect.Height(), shadow);
  if (style & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(0, rect.bottom - 1, rect.Width() - 1, 1, shadow);
  // Runs after the side strips because its two full-width rows, shadow at 0 and highlight at 1,
  // have to cover the top strip and the upper ends of the side strips.
  if (!pBar->CanFloat()) {
    // A bar that stays docked gets an etched top edge.
    pDC->FillSolidRect(0, 0, rect.Width(), 1, shadow);
    pDC->FillSolidRect(0, 1, rect.Width(), 1, hilite);
  }
  pDC->SetBkColor(oldBack);

  // With all four styles set, a rectangle of 0,0,100,20 goes back to the caller as 1,1,99,19.
  if (style & CBRS_BORDER_LEFT) ++rect.left;
  if (style & CBRS_BORDER_TOP) ++rect.top;
  if (style & CBRS_BORDER_RIGHT) --rect.right;
  if (style & CBRS_BORDER_BOTTOM) --rect.bottom;
}

// Draws two raised grip lines in the classic form and one when m_bLook2000 is set. Each is three
// pixels thick and they stand four apart, which leaves one pixel between them. bHorz is the bar's
// direction, so the lines are upright for a horizontal bar.
void CKitDefaultLook::OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) {
  if (!pDC) return;
  const COLORREF hilite = Hilite(pBar), shadow = Shadow(pBar);
  const bool look2000 = m_bLook2000 != FALSE;
  const int n = look2000 ? 1 : 2;  // grip lines
  const int f = look2000 ? 0 : 1;  // the classic grip sits one pixel further in
  CRect rect = rectGripper;
  if (bHorz) {
    rect.DeflateRect(0, look2000 ? 3 : 2);
    const CPoint centre = rect.CenterPoint();
    // In the classic form the offset is (3 * 2 + 1 * 1) / 2 = 3, so a gripper 10 wide starting at
    // 0 has its centre at 5 and its lines in columns 3 to 5 and 7 to 9. The single line of the
    // other form takes columns 4 to 6.
    rect.left = f + centre.x - (3 * n + (n - 1) * f) / 2;
    rect.right = rect.left + 3;
    for (int i = 0; i < n; ++i) {
      pDC->Draw3dRect(rect, hilite, shadow);
      // Draw3dRect gives the bottom left corner to the shadow side; this turns it back to the
      // highlight so the light edge runs the full height.
      if (!look2000) pDC->SetPixel(rect.left, rect.bottom - 1, hilite);
      rect.OffsetRect(4, 0);
    }
  } else {
    // The top moves before the centre is taken, so it shifts the result too. For a classic gripper
    // from 0 to 20 the centre is (1 + 20) / 2 = 10, the first line starts at 1 + 10 - 3 = 8, and
    // the lines cover rows 8 to 10 and 12 to 14.
    rect.top += f;
    rect.DeflateRect(look2000 ? 3 : 2, 0);
    const CPoint centre = rect.CenterPoint();
    rect.top = f + centre.y - (4 * n - 1) / 2;
    rect.bottom = rect.top + 3;
    for (int i = 0; i < n; ++i) {
      pDC->Draw3dRect(rect, hilite, shadow);
      // The lying line needs the opposite corner: Draw3dRect paints the top right pixel in the
      // shadow colour, which would cut the light top edge short.
      if (!look2000) pDC->SetPixel(rect.right - 1, rect.top, hilite);
      rect.OffsetRect(0, 4);
    }
  }
}

// Centres a two-pixel groove in rect, with shadow on the left or top and highlight on the other
// side. For a horizontal bar and a rectangle 8 wide starting at 0, left becomes 8 / 2 - 1 = 3 and
// the groove covers columns 3 and 4.
void CKitDefaultLook::OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) {
  if (!pDC) return;
  CRect line = rect;
  if (bIsHoriz) {
    line.left += line.Width() / 2 - 1;
    line.right = line.left + 2;
  } else {
    line.top += line.Height() / 2 - 1;
    line.bottom = line.top + 2;
  }
  pDC->Draw3dRect(line, Shadow(pBar), Hilite(pBar));
}

void CKitDefaultLook::OnDrawSlider(CDC* pDC, CKitSlider* pSlider, CRect rect, BOOL bAutoHideMode) {
  if (!pDC) return;
  // The fill reaches the virtual screen's left edge so a brush pattern lines
  // up with the bars next to the slider.
  CRect client = rect;
  CRect screen = globalData.rectVirtual;
  // rectVirtual is in screen coordinates and has to be converted before its left edge can be
  // compared with the client rectangle; without a window there is nothing to convert against.
  if (pSlider && pSlider->GetSafeHwnd()) pSlider->ScreenToClient(&screen);
  if (screen.left < client.left) client.left = screen.left;
  // The widened rectangle only sets where a pattern begins. The original rect goes along as the
  // clip, so the base fill stays within the slider even when client.left is, say, -300. The call
  // is virtual, so a derived look's own bar fill is used here.
  OnFillBarBackground(pDC, pSlider, client, rect, FALSE);
  if (!bAutoHideMode || !pSlider) return;

  // In auto-hide mode the edge facing the frame's centre gets a line.
  CRect line = rect;
  switch (pSlider->GetCurrentAlignment()) {
    case CBRS_ALIGN_LEFT:
      // Narrows the rectangle to its last column. Left and top sliders get the dark colour on
      // their far edge, right and bottom ones the highlight on their near edge.
      line.left = line.right - 1;
      Line(pDC, line, globalData.clrBarDkShadow);
      break;
    case CBRS_ALIGN_RIGHT:
      line.right = line.left + 1;
      Line(pDC, line, globalData.clrBarHilite);
      break;
    case CBRS_ALIGN_TOP:
      line.top = line.bottom - 1;
      Line(pDC, line, globalData.clrBarDkShadow);
      break;
    case CBRS_ALIGN_BOTTOM:
      line.bottom = line.top + 1;
      Line(pDC, line, globalData.clrBarHilite);
      break;
    default:
      break;
  }
}

void CKitDefaultLook::OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder,
                                              CRect rectBorderSize) {
  if (!pDC) return;
  // While the frame is dragged onto a docking target its border says which kind.
  COLORREF outer = globalData.clrBarFace, inner = globalData.clrBarShadow;
  // A null frame counts as kind 0 and keeps the normal colours.
  switch (pFrameWnd ? pFrameWnd->GetDockKind() : 0) {
    case 1:
      outer = inner = RGB(0x7F, 0, 0);
      break;
    case 2:
      outer = inner = RGB(0, 0, 0x7F);
      break;
    default:
      break;
  }
  CRect rect = rectBorder;
  pDC->Draw3dRect(rect, outer, globalData.clrBarDkShadow);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarHilite, inner);
  // rectBorderSize holds thicknesses. With 4 on each side, the two rings above take pixels 0 and
  // 1, this step goes 2 further in to pixel 3, and the InflateRect below comes back to pixel 2, so
  // the border is filled without a gap. The right value serves for both left and right, and the
  // top value for both top and bottom.
  rect.DeflateRect(rectBorderSize.right - 2, rectBorderSize.top - 2);
  pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarFace);
  rect.InflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarFace);
}

// Draws three rings of one pixel each, whatever thickness the caller passes.
void CKitDefaultLook::OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar* /*pToolBar*/, CRect rectBorder,
                                                    CRect /*rectBorderSize*/) {
  if (!pDC) return;
  CRect rect = rectBorder;
  pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarDkShadow);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarFace);
}

// ---------------------------------------------------------------- captions

COLORREF CKitDefaultLook::OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* /*pBar*/, BOOL bActive,
                                                    CRect rectCaption, CRect /*rectButtons*/) {
  // Only the fill depends on the device context; the matching text colour is returned even for a
  // null one.
  if (pDC) pDC->FillSolidRect(rectCaption, bActive ? globalData.clrActiveCaption : globalData.clrInactiveCaption);
  return bActive ? globalData.clrCaptionText : globalData.clrInactiveCaptionText;
}

// The toolbar test changes bActive before both the fill and the return value, so caption and text
// colour stay a matching pair. Toolbar classes derived from CKitBaseToolBar are included.
COLORREF CKitDefaultLook::OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd,
                                                   BOOL bActive) {
  // A floating toolbar's caption always looks active.
  if (pFrameWnd && Is(pFrameWnd->GetControlBar(), RUNTIME_CLASS(CKitBaseToolBar))) bActive = TRUE;
  if (pDC) pDC->FillSolidRect(rectCaption, bActive ? globalData.clrActiveCaption : globalData.clrInactiveCaption);
  return bActive ? globalData.clrCaptionText : globalData.clrInactiveCaptionText;
}

// Draws the glyph first and the frame after it, so the frame stays whole if the glyph reaches the
// edge. A disabled button gets a grey glyph and no frame.
void CKitDefaultLook::OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz,
                                            BOOL bMaximized, BOOL bDisabled, int nImageID) {
  if (!pDC || !pButton) return;
  CRect rect = pButton->GetRect();
  const int glyph = nImageID != -1 ? nImageID : pButton->GetIconID(bHorz, bMaximized);
  // Being pushed is not enough: the button must also be focused or have its menu dropped. A button
  // pressed and then left without focus is therefore drawn raised.
  const BOOL down = pButton->m_bPushed && (pButton->m_bFocused || pButton->m_bDroppedDown);

  const CSize size = CMenuImages::Size();
  CPoint pt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
  // The one-pixel shift goes with the sunken frame below, so both depend on the same flag.
  if (down) pt.Offset(1, 1);
  CMenuImages::GlyphState state = CMenuImages::GlyphGray;
  if (!bDisabled) {
    // (COLORREF)-1 means the button has no colour of its own, and then an active caption gets
    // white and an inactive one black. The comparison is strict: 200,200,200 gives a white glyph,
    // while 200,200,192 gives a black one.
    const COLORREF fore = pButton->m_clrForeground;
    bool white;
    if (fore == (COLORREF)-1)
      white = bActive != FALSE;
    else  // white only on a light foreground
      white = GetRValue(fore) > 192 && GetGValue(fore) > 192 && GetBValue(fore) > 192;
    state = white ? CMenuImages::GlyphWhite : CMenuImages::GlyphBlack;
  }
  // A negative icon number means there is no glyph, but the frame below is still drawn.
  if (glyph >= 0) CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(glyph), pt, state);
  if (bDisabled) return;

  if (down) {
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarLight);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarHilite);
  } else if (!m_bLook2000) {
    // The classic form shows a raised double frame even at rest.
    pDC->Draw3dRect(rect, globalData.clrBarLight, globalData.clrBarDkShadow);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  } else if (pButton->m_bPushed || pButton->m_bFocused || pButton->m_bDroppedDown) {
    // In the other form a button has no frame until it is pushed, focused or dropped, and then a
    // single raised ring.
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  }
}

// Goes with the shadow-coloured fill that OnFillBarBackground gives a caption bar by default; a
// background set on the bar itself does not alter this answer.
COLORREF CKitDefaultLook::GetCaptionBarTextColor(CKitCaptionBar*) { return globalData.clrWindow; }

// Fills the entire rectangle and not just its edge, so it has to run before the bar's contents are
// drawn. A colour of (COLORREF)-1 selects the bar face.
void CKitDefaultLook::OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar* /*pBar*/, CRect rect, COLORREF clrBarBorder,
                                               BOOL bFlatBorder) {
  if (!pDC) return;
  if (clrBarBorder == (COLORREF)-1)
    pDC->FillRect(rect, &globalData.brBarFace);
  else
    pDC->FillSolidRect(rect, clrBarBorder);
  if (!bFlatBorder) pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
}

// ---------------------------------------------------------------- toolbar buttons

void CKitDefaultLook::OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) {
  // Leaves most buttons unfilled: only a checked or indeterminate button gets the dither, and only
  // while it is neither highlighted nor being customized.
  if (!pDC || !pButton) return;
  if (Is(pButton, RUNTIME_CLASS(CKitShowAllButton))) {
    // The show-all button has no checked state, so it is handled apart and fills only under the
    // highlight.
    if (state == ButtonHighlighted) CKitDrawManager(*pDC).HighlightRect(rect);
    return;
  }
  if (!m_bFillCheckedButtons) {
    // Without the checked fill only menu items keep it.
    if (!Is(pButton, RUNTIME_CLASS(CKitToolbarMenuButton)) ||
        !Is(pButton->GetParentWnd(), RUNTIME_CLASS(CKitPopupMenuBar)))
      return;
  }
  if (Is(pButton, RUNTIME_CLASS(CKitOutlookButton)) || CKitToolBar::GetCustomizeModeFlag() ||
      state == ButtonHighlighted)
    return;
  if (!(pButton->m_nStyle & (TBBS_CHECKED | TBBS_INDETERMINATE))) return;

  CRect inside = rect;
  // Keeps two border widths free on every side for the frame from OnDrawButtonBorder. With
  // one-pixel borders a button of 23 by 22 gets a dithered area of 19 by 18.
  inside.DeflateRect(2 * ::GetSystemMetrics(SM_CXBORDER), 2 * ::GetSystemMetrics(SM_CYBORDER));
  CKitToolBarImages::FillDitheredRect(pDC, inside);
}

// A pressed button looks sunken and a highlighted one raised; in the regular state nothing is
// drawn. The button is only tested for its class, so null is accepted and takes the normal shadow.
void CKitDefaultLook::OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) {
  if (!pDC) return;
  const COLORREF dark =
      Is(pButton, RUNTIME_CLASS(CKitOutlookButton)) ? globalData.clrBarDkShadow : globalData.clrBarShadow;
  if (state == ButtonPressed)
    pDC->Draw3dRect(rect, dark, globalData.clrBarHilite);
  else if (state == ButtonHighlighted)
    pDC->Draw3dRect(rect, globalData.clrBarHilite, dark);
}

void CKitDefaultLook::OnDrawButtonSeparator(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state,
                                              BOOL /*bHorz*/) {
  // In the flat menu look a button with its menu open has no separator, since the menu and the
  // button are shown as one piece.
  if (m_bMenuFlatLook && pButton && pButton->IsDroppedDown()) return;
  OnDrawButtonBorder(pDC, pButton, rect, state);
}

// Outlook buttons are answered before the general disabled test because they have their own
// disabled colour. A null button counts as enabled.
COLORREF CKitDefaultLook::GetToolbarButtonTextColor(CKitToolbarButton* pButton, ButtonState state) {
  BOOL disabled = FALSE;
  if (pButton) {
    // While toolbars are being customized, the disabled style is ignored and a button that cannot
    // be edited is greyed instead.
    disabled = CKitToolBar::GetCustomizeModeFlag() ? !pButton->IsEditable()
                                                    : (pButton->m_nStyle & TBBS_DISABLED) != 0;
  }
  if (Is(pButton, RUNTIME_CLASS(CKitOutlookButton))) return disabled ? globalData.clrBarFace : globalData.clrWindow;
  if (disabled) return globalData.clrGrayedText;
  return state == ButtonHighlighted ? CKitToolBar::GetButtonTextColor() : globalData.clrBarText;
}

// ---------------------------------------------------------------- menus

void CKitDefaultLook::OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* /*pMenu*/, CRect rect) {
  if (!pDC) return;
  // The border is two pixels thick, with the second ring drawn one pixel further in.
  pDC->Draw3dRect(rect, globalData.clrBarLight, globalData.clrBarDkShadow);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
}

void CKitDefaultLook::OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& /*rectExclude*/,
                                         int nDepth, int iMinBrightness, int iMaxBrightness,
                                         CBitmap* pBmpSaveBottom, CBitmap* pBmpSaveRight, BOOL bRTL) {
  if (!pDC) return;
  // (COLORREF)-1 passes no particular shadow colour, and the last argument is the reverse of bRTL,
  // so the flag must be negated once and only here. rectExclude has no effect in this look.
  CKitDrawManager(*pDC).DrawShadow(rectClient, nDepth, iMinBrightness, iMaxBrightness, pBmpSaveBottom,
                                   pBmpSaveRight, (COLORREF)-1, !bRTL);
}

void CKitDefaultLook::OnDrawMenuButtonSplit(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rectSplit,
                                              BOOL bPressed, BOOL /*bHorz*/) {
  // With flat menu buttons the dividing frame disappears while the menu is open; otherwise the
  // split part is framed at all times, sunken when pressed and raised when not.
  if (m_bFlatMenuButtons && pButton && pButton->IsDroppedDown()) return;
  OnDrawButtonBorder(pDC, pButton, rectSplit, bPressed ? ButtonPressed : ButtonHighlighted);
}

void CKitDefaultLook::OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) {
  if (!pDC) return;
  pDC->FillRect(rect, &globalData.brBarFace);
  // The face fill above covers the whole rectangle, so this inset leaves a margin around the
  // coloured strip: a caption 8 pixels high gets a strip of 6.
  rect.DeflateRect(2, 1);
  pDC->FillSolidRect(rect, bIsActive ? globalData.clrActiveCaption : globalData.clrInactiveCaption);
}

void CKitDefaultLook::OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton*, CRect rect, COLORREF& /*clrText*/) {
  // Only the background is painted. clrText stays as passed in, because the readable colour for a
  // highlighted item comes from GetMenuItemTextColor.
  if (pDC) pDC->FillRect(rect, &globalData.brHilite);
}

COLORREF CKitDefaultLook::GetMenuItemTextColor(CKitToolbarMenuButton*, BOOL bHighlighted, BOOL bDisabled) {
  // Grey text would vanish on the highlight: a disabled highlighted item
  // takes the face colour instead.
  if (bHighlighted) return bDisabled ? globalData.clrBtnFace : globalData.clrTextHilite;
  return bDisabled ? globalData.clrGrayedText : globalData.clrBtnText;
}

void CKitDefaultLook::OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rect) {
  if (!pDC) return;
  CKitDrawManager(*pDC).HighlightRect(rect);
  // The sunken frame comes after HighlightRect so that its two colours are not covered or changed
  // by it.
  pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
}

// Maps the three system commands to the caption buttons Windows draws itself. Any other command
// draws nothing, and the highlight flag is ignored.
void CKitDefaultLook::OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle,
                                               BOOL /*bHighlight*/) {
  if (!pDC) return;
  UINT state = 0;
  switch (uiSystemCommand) {
    case SC_MINIMIZE:
      state = DFCS_CAPTIONMIN;
      break;
    case SC_CLOSE:
      state = DFCS_CAPTIONCLOSE;
      break;
    case SC_RESTORE:
      state = DFCS_CAPTIONRESTORE;
      break;
    default:
      return;
  }
  // Both flags are added to the button kind with OR, so a button can be drawn greyed and pushed at
  // once.
  if (nStyle & TBBS_DISABLED) state |= DFCS_INACTIVE;
  if (nStyle & TBBS_PRESSED) state |= DFCS_PUSHED;
  pDC->DrawFrameControl(rect, DFC_CAPTION, state);
}

COLORREF CKitDefaultLook::OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected) {
  // The caller still gets the colour for its text when there is nothing to paint on.
  if (!pDC) return bIsSelected ? globalData.clrTextHilite : globalData.clrBarText;
  if (!bIsSelected) {
    pDC->FillRect(rect, &globalData.brBarFace);
    return globalData.clrBarText;
  }
  pDC->FillRect(rect, &globalData.brHilite);
  // A focus-like frame just inside the item, each pixel inverted once.
  CRect frame = rect;
  frame.DeflateRect(1, 1);
  frame.right--;
  frame.bottom--;
  const int w = frame.Width(), h = frame.Height();
  // PATINVERT combines the selected brush with the pixels by XOR, so a pixel hit twice would
  // return to its old colour. Each strip therefore leaves one corner to its neighbour. For an item
  // of 0,0,20,10 the frame is 1,1,18,8: left column rows 2 to 7, top row columns 1 to 16, right
  // column rows 1 to 6, bottom row columns 2 to 17.
  pDC->PatBlt(frame.left, frame.top + 1, 1, h - 1, PATINVERT);
  pDC->PatBlt(frame.left, frame.top, w - 1, 1, PATINVERT);
  pDC->PatBlt(frame.right - 1, frame.top, 1, h - 1, PATINVERT);
  pDC->PatBlt(frame.left + 1, frame.bottom - 1, w - 1, 1, PATINVERT);
  return globalData.clrTextHilite;
}

void CKitDefaultLook::OnDrawMenuCheck(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, BOOL bHighlight,
                                        BOOL bIsRadio) {
  if (!pDC) return;
  rect.DeflateRect(0, 1);
  const UINT style = pButton ? pButton->m_nStyle : 0;
  // The highlight wins over the check. In this look a checked item under the cursor therefore
  // loses its dithered fill, because OnFillButtonInterior skips highlighted buttons.
  const ButtonState state = bHighlight                                    ? ButtonHighlighted
                            : (style & (TBBS_CHECKED | TBBS_PRESSED)) != 0 ? ButtonPressed
                                                                           : ButtonRegular;
  CRect fill = rect;
  fill.right--;
  OnFillButtonInterior(pDC, pButton, fill, state);

  const CSize size = CMenuImages::Size();
  const CPoint pt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
  CMenuImages::Draw(pDC, bIsRadio ? CMenuImages::GlyphRadio : CMenuImages::GlyphCheck, pt,
                    (style & TBBS_DISABLED) ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack);
  // The frame is sunken whatever state was used for the fill, and it comes last so that fill and
  // glyph cannot cover it.
  OnDrawButtonBorder(pDC, pButton, rect, ButtonPressed);
}

// The extra 6 pixels become 3 above and 3 below the glyph when OnDrawShowAllMenuItems centres it.
int CKitDefaultLook::GetShowAllMenuItemsHeight(CDC*, const CSize&) { return CMenuImages::Size().cy + 6; }

void CKitDefaultLook::OnDrawShowAllMenuItems(CDC* pDC, CRect rect, ButtonState) {
  if (!pDC) return;
  const CSize size = CMenuImages::Size();
  CMenuImages::Draw(pDC, CMenuImages::GlyphShowAll,
                    CPoint(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2));
}

void CKitDefaultLook::OnDrawMenuArrowOnCustomizeList(CDC* pDC, CRect rectCommand, BOOL bSelected) {
  if (!pDC) return;
  const CSize size = CMenuImages::Size();
  // The arrow sits flush with the right edge, and the separator is measured back from it. With the
  // edge at 100 and a glyph 9 wide, the arrow starts at 91, the separator takes columns 88 and 89,
  // and column 90 stays free.
  const CPoint pt(rectCommand.right - size.cx, rectCommand.top + (rectCommand.Height() - size.cy) / 2);
  CMenuImages::Draw(pDC, CMenuImages::GlyphArrowRightLarge, pt,
                    bSelected ? CMenuImages::GlyphWhite : CMenuImages::GlyphBlack);
  CRect separator(pt.x - 3, rectCommand.top, pt.x - 1, rectCommand.bottom);
  separator.DeflateRect(0, 2);
  pDC->Draw3dRect(separator, globalData.clrBtnShadow, globalData.clrBtnHilite);
}
