// The soft-gradient look: scheme detection, its palette and the global bar
// colours it sets, and the bar, toolbar, menu and button hooks.
#include "kitvisualmanager2003.h"

#include <algorithm>
#include <cstring>

#include <win/assert.h>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kittabs.h"
#include "kittoolbars.h"
#include "menuimages.h"
#include "kitstatusbar.h"

// Lets the look be created from its runtime class alone, which needs the constructor without
// arguments.
IMPLEMENT_DYNCREATE(CKitVisualManager2003, CKitVisualManagerXP)

BOOL CKitVisualManager2003::m_bAlwaysUseSystemTheme = TRUE;
// Read while painting, in OnFillBarBackground, and effective only when the status class is open.
BOOL CKitVisualManager2003::m_bThemedStatusBar = TRUE;
// When FALSE, a detected scheme counts as 0, so the look uses system colours instead of the
// scheme's.
BOOL CKitVisualManager2003::m_bSchemeColors = TRUE;

namespace {

using DM = CKitDrawManager;
COLORREF S(COLORREF c, int p) { return DM::ScaleColorByPercent(c, p); }
COLORREF B(COLORREF c1, COLORREF c2, double r, int k1, int k2) { return DM::BlendColorsHSV(c1, c2, r, k1, k2); }
void FG(CDC* pDC, const CRect& rect, COLORREF c1, COLORREF c2, BOOL horz, int p1 = 0, int p2 = 0) {
  DM dm(*pDC);
  dm.FillGradient(rect, c1, c2, horz, p1, p2);
}

bool Is(const CObject* object, CRuntimeClass* cls) { return object != nullptr && object->IsKindOf(cls); }
// Classes the other areas have not declared yet are known by name, so the
// look needs no link to their declarations.
bool IsNamed(const CObject* object, const char* name) {
  // Walks up the base classes, so an object of a derived class matches too. A null object matches
  // nothing.
  if (!object) return false;
  for (CRuntimeClass* cls = object->GetRuntimeClass(); cls; cls = cls->m_pBaseClass)
    if (std::strcmp(cls->m_lpszClassName, name) == 0) return true;
  return false;
}

void Frame(CDC* pDC, const CRect& rect, COLORREF color) { pDC->Draw3dRect(rect, color, color); }

void ResetPen(CPen& pen, COLORREF color) {
  // The old pen must be deleted first, since a CPen that still holds a handle can't take a new
  // one. Neither the pen nor the brush below may be selected in a DC at this moment.
  pen.DeleteObject();
  pen.CreatePen(PS_SOLID, 1, color);
}
void ResetBrush(CBrush& brush, COLORREF color) {
  brush.DeleteObject();
  brush.CreateSolidBrush(color);
}

void PenLine(CDC* pDC, CPen* pen, CPoint from, CPoint to) {
  CPen* old = pDC->SelectObject(pen);
  pDC->MoveTo(from);
  pDC->LineTo(to);
  pDC->SelectObject(old);
}

void DrawGlyph(CDC* pDC, int id, CPoint pt, int state) {
  CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(id), pt, static_cast<CMenuImages::GlyphState>(state));
}

// Only the direct parent is looked at; a bar nested deeper in a rebar doesn't count.
bool IsRebarOrInRebar(CKitBaseControlBar* pBar) {
  if (IsNamed(pBar, "CKitReBar")) return true;
  return pBar && pBar->GetSafeHwnd() && IsNamed(pBar->GetParent(), "CKitReBar");
}

// Scheme numbers.
constexpr int kBlue = 1, kOlive = 2, kSilver = 3;

}  // namespace

CKitVisualManager2003::CKitVisualManager2003() : CKitVisualManagerXP(FALSE), CKitWinXPThemeManager() {
  m_bShadowHighlightedImage = FALSE;
  m_bFadeInactiveImage = FALSE;
  m_nMenuShadowDepth = 3;
  m_nVertMargin = 8;
  m_nHorzMargin = 8;
  m_nGroupVertOffset = 8;
  m_nGroupCaptionHeight = 18;
  m_nGroupCaptionHorzOffset = 3;
  m_nGroupCaptionVertOffset = 3;
  m_nTasksHorzOffset = 8;
  m_nTasksIconHorzOffset = 5;
  m_nTasksIconVertOffset = 4;
  // Comes last because it opens the themes again and works out every colour from them. The class
  // name is spelled out since no derived class exists yet while this constructor runs.
  CKitVisualManager2003::OnUpdateSystemColors();
}

CKitVisualManager2003::~CKitVisualManager2003() = default;

void CKitVisualManager2003::SetAlwaysUseSystemTheme(BOOL bUse) {
  m_bAlwaysUseSystemTheme = bUse;
  // The setting is static while the colours live in the current look, so that look works them out
  // again before everything is redrawn.
  if (CKitVisualManager::m_pVisManager) CKitVisualManager::m_pVisManager->OnUpdateSystemColors();
  CKitVisualManager::RedrawAll();
}

void CKitVisualManager2003::SetThemedStatusBar(BOOL bThemed) {
  // The flag is read at paint time and no colour depends on it, so a redraw is enough.
  m_bThemedStatusBar = bThemed;
  CKitVisualManager::RedrawAll();
}

void CKitVisualManager2003::SetSchemeColors(BOOL bSchemeColors) {
  m_bSchemeColors = bSchemeColors;
  if (CKitVisualManager::m_pVisManager) CKitVisualManager::m_pVisManager->OnUpdateSystemColors();
  CKitVisualManager::RedrawAll();
}

COLORREF CKitVisualManager2003::GetThemedSysColor(HTHEME hTheme, int nIndex) const {
  // The system colour stands in when the class isn't open or the provider lacks the function, so
  // the palette can be computed without any style.
  if (hTheme && m_fnGetThemeSysColor) return m_fnGetThemeSysColor(hTheme, nIndex);
  return ::GetSysColor(nIndex);
}

COLORREF CKitVisualManager2003::GetBaseThemeColor() {
  // Outside the standard schemes this is the global bar face, so UpdateGlobalBarColors must have
  // run before the palette is computed from it.
  return (m_bStandardScheme && m_htWindow) ? GetThemedSysColor(m_htWindow, COLOR_MENUHILIGHT) : globalData.clrBarFace;
}

COLORREF CKitVisualManager2003::GetPlannerWorkColor(COLORREF clr) {
  if (clr == RGB(255, 255, 255)) return globalData.clrBtnFace;
  double H, S, L;
  DM::RGBToHLS(clr, &H, &S, &L);
  // A fully saturated colour is darkened slightly and its hue shifted; others only lose lightness,
  // so 0.5 becomes 0.42. RGBToHLS hands back H, S, L here while HLSToRGB takes H, L, S, so the two
  // argument lists must not be copied from each other.
  if (S == 1.0) {
    L *= 0.95;
    H *= 0.84;
  } else {
    L *= 0.84;
  }
  return DM::HLSToRGB(H, L, S);
}

void CKitVisualManager2003::UpdateGlobalBarColors() {
  KitGlobalData& g = globalData;
  // With few colours or no standard scheme the bars take the system's colours as they are.
  // Otherwise one face colour is mixed for the scheme and the other four are scaled from it.
  if (IsLowColor() || !m_bStandardScheme) {
    g.clrBarFace = GetThemedSysColor(m_htButton, COLOR_BTNFACE);
    g.clrBarShadow = GetThemedSysColor(m_htButton, COLOR_BTNSHADOW);
    g.clrBarHilite = GetThemedSysColor(m_htButton, COLOR_BTNHIGHLIGHT);
    g.clrBarDkShadow = GetThemedSysColor(m_htButton, COLOR_3DDKSHADOW);
    g.clrBarLight = GetThemedSysColor(m_htButton, COLOR_3DLIGHT);
  } else {
    const COLORREF base = GetBaseThemeColor();
    COLORREF face;
    switch (m_nScheme) {
      case kOlive: face = B(S(base, 120), B(base, GetThemedSysColor(m_htWindow, COLOR_WINDOW), 1.0, 2, 1), 1.0, 2, 1); break;
      case kSilver:
        face = S(B(B(base, GetThemedSysColor(m_htWindow, COLOR_BTNFACE), 0.75, 2, 1),
                   B(base, GetThemedSysColor(m_htWindow, COLOR_WINDOW), 1.03, 1, 1), 1.0, 1, 1),
                 95);
        break;
      default:
        face = B(GetThemedSysColor(m_htWindow, COLOR_MENUHILIGHT), GetThemedSysColor(m_htWindow, COLOR_WINDOW), 1.0,
                 1, 1);
        break;
    }
    g.clrBarFace = face;
    // All four shades are percentages of the face, so a change to the face moves them together.
    // ApplyStyleAccents later replaces the dark shadow, and the shadow too except in the silver
    // scheme.
    g.clrBarShadow = S(face, 70);
    g.clrBarHilite = S(face, 130);
    g.clrBarDkShadow = S(face, 50);
    g.clrBarLight = S(face, 110);
  }
  // The brush is made again in either case, because the fills paint with brBarFace and not with
  // the colour.
  ResetBrush(g.brBarFace, g.clrBarFace);
}

void CKitVisualManager2003::OnUpdateSystemColors() {
  // The themes are opened first, since GetThemeColorScheme reads the button class.
  OpenThemes();
  // Unless the system theme is forced, the main window must have a theme of its own. A provider
  // that can't tell leaves themed false, and the scheme becomes -1.
  bool themed = m_bAlwaysUseSystemTheme != FALSE;
  if (!themed && m_fnGetWindowTheme) {
    CWnd* main = AfxGetMainWnd();
    themed = m_fnGetWindowTheme(main ? main->GetSafeHwnd() : nullptr) != nullptr;
  }
  m_nScheme = themed ? GetThemeColorScheme() : -1;
  // Turning scheme colours off changes a detected scheme to 0 but leaves -1 alone, so "no style"
  // stays distinct from "style without a known scheme".
  if (!m_bSchemeColors && m_nScheme != -1) m_nScheme = 0;
  m_bStandardScheme = m_nScheme >= kBlue && m_nScheme <= kSilver;

  // Must come before ComputePalette, which starts from the bar colours whenever the scheme isn't a
  // standard one.
  UpdateGlobalBarColors();
  CKitVisualManagerXP::OnUpdateSystemColors();

  if (IsLowColor()) {
    // The full palette is computed once, so the fields not set below hold usable values too. The
    // lines that follow then replace the gradients with plain system colours on every update.
    if (!m_bPaletteComputed) ComputePalette();
    const KitGlobalData& g = globalData;
    m_clrTasksPaneA = m_clrTasksPaneB = m_clrGroupAreaA = m_clrGroupAreaB = g.clrWindow;
    m_clrGroupCaptionA = m_clrGroupCaptionB = m_clrSpecialCaptionA = m_clrSpecialCaptionB = g.clrBarFace;
    m_clrGroupBorder = g.clrBtnShadow;
    m_clrToolBarB = m_clrFrameB = g.clrBarLight;
    ResetPen(m_penGroupBorder, m_clrGroupBorder);
    ResetPen(m_penExpandBoxLight, g.clrBtnLight);
    ResetPen(m_penExpandBoxDark, g.clrBtnShadow);
    m_clrToolBarDisabled = g.clrBtnHilite;
    // Leaves here so that ComputePalette doesn't overwrite the plain colours just set.
    return;
  }
  ComputePalette();
}

void CKitVisualManager2003::ComputePalette() {
  m_bPaletteComputed = true;
  KitGlobalData& g = globalData;
  const COLORREF base = GetBaseThemeColor();
  // The gradient ends come first: the accents, the corners, the gripper and the tasks pane are all
  // derived from them.
  ComputeGradientEnds(base);
  // A vertical bar runs the gradient the other way round, with its second end scaled to 98
  // percent.
  m_clrToolBarVertA = m_clrToolBarB;
  m_clrToolBarVertB = S(m_clrToolBarA, 98);

  // The standard schemes take their accents from the style; a read that
  // fails (or a provider that cannot read colours) drops to the plain ones.
  COLORREF accents[5] = {};
  // The tests run from left to right, so ReadStyleAccents is reached only when there is a function
  // to read with, as its assertion demands. If it fails, the partly filled accents are never used.
  const bool standard = m_bStandardScheme && !IsLowColor() && m_fnGetThemeColor != nullptr && ReadStyleAccents(accents);
  // Left without a value here because both branches below set the two of them.
  COLORREF separator, plannerLine;
  if (standard)
    ApplyStyleAccents(accents, base, separator, plannerLine);
  else
    ApplyPlainAccents(separator, plannerLine);

  // What follows from the accents.
  m_clrPressedB = m_clrHotB;
  // The pressed, checked and hot fills share an end colour, which ties them together. These lines
  // need the accents, so they can't move above the branch.
  m_clrCheckedA = m_clrPressedB;
  m_clrCheckedB = S(m_clrPressedA, 120);
  ResetBrush(m_brTabBack, m_clrToolBarB);
  ResetPen(m_penSeparatorHilite, g.clrBarHilite);
  ResetBrush(m_brBarFace, g.clrBarFace);
  ResetPen(m_penSeparator, separator);
  // Keeps the plain colour beside the pen made from it, so that both stay in step.
  m_clrSeparator2003 = separator;
  m_clrMenuShadowBase = g.clrBarFace;
  m_clrToolBarDisabled = B(m_clrToolBarA, m_clrToolBarB, 0.92, 1, 1);

  // The flag also vouches for m_fnGetThemeColor, which ComputeTasksPaneColors calls without
  // testing it.
  ComputeTasksPaneColors(standard);
  ResetPen(m_penGroupBorder, m_clrGroupBorder);
  ResetPen(m_penExpandBoxLight, S(m_clrToolBarEdge, 210));
  ResetPen(m_penExpandBoxDark, S(m_clrToolBarEdge, 75));
  m_clrPlannerWork = RGB(255, 255, 213);
  ResetPen(m_penPlannerCaptionLine, plannerLine);
  m_clrPlannerLine2003 = plannerLine;
}

// The four gradient ends by scheme.
void CKitVisualManager2003::ComputeGradientEnds(COLORREF base) {
  // Without an open window class this falls back to the system colours, so the default branch also
  // works when no style is present.
  auto W = [this](int i) { return GetThemedSysColor(m_htWindow, i); };
  switch (m_nScheme) {
    case kOlive:
      m_clrToolBarA = S(base, 120);
      m_clrFrameA = B(base, W(COLOR_BTNFACE), 0.87, 1, 3);
      m_clrToolBarB = B(base, W(COLOR_WINDOW), 1.0, 2, 1);
      m_clrFrameB = B(base, W(COLOR_WINDOW), 1.03, 1, 1);
      break;
    case kSilver:
      m_clrToolBarA = B(base, W(COLOR_BTNFACE), 0.75, 2, 1);
      m_clrFrameA = S(base, 120);
      m_clrToolBarB = B(base, W(COLOR_BTNHIGHLIGHT), 0.98, 1, 1);
      m_clrFrameB = B(base, W(COLOR_WINDOW), 1.03, 1, 1);
      break;
    // Serves the blue scheme and every case without a standard scheme. Here the second frame
    // colour is copied from the toolbar's, so the toolbar's must be set first.
    default:
      m_clrToolBarA = B(base, W(COLOR_BTNFACE), 0.93, 2, 1);
      m_clrFrameA = B(base, W(COLOR_3DLIGHT), 0.99, 2, 1);
      m_clrToolBarB = B(base, W(COLOR_WINDOW), 1.03, 1, 1);
      m_clrFrameB = m_clrToolBarB;
      break;
  }
}

// The style's five accent colours; FALSE as soon as one cannot be read.
bool CKitVisualManager2003::ReadStyleAccents(COLORREF (&accents)[5]) {
  NV_ASSERT(m_fnGetThemeColor != nullptr, "only a provider that reads colours is asked for them");
  // The order of the rows is the order of the accents: ApplyStyleAccents uses them by index, so a
  // row can't be moved without changing it as well.
  const struct {
    HTHEME h;
    int part, state, prop;
  } reads[5] = {{m_htButton, 1, 0, 3823}, {m_htButton, 2, 0, 3823}, {m_htWindow, 18, 0, 3821},
                {m_htButton, 2, 0, 3822}, {m_htButton, 1, 5, 3823}};
  // Stops at the first class that isn't open or colour that can't be read. The entries before it
  // are then already written, so the array is meaningful only after TRUE.
  for (int i = 0; i < 5; ++i)
    if (!reads[i].h ||
        !SUCCEEDED(m_fnGetThemeColor(reads[i].h, reads[i].part, reads[i].state, reads[i].prop, &accents[i])))
      return false;
  return true;
}

void CKitVisualManager2003::ApplyStyleAccents(const COLORREF (&c)[5], COLORREF base, COLORREF& separator,
                                              COLORREF& plannerLine) {
  KitGlobalData& g = globalData;
  // Keeps a value other than -1 here, which tells OnFillCommandsListBackground and
  // OnFillHighlightedArea to use it for selected items.
  m_clrThemedHighlight = B(c[0], c[1], 1.3, 1, 1);
  m_clrHotA = B(c[0], c[2], 1.55, 2, 1);
  m_clrHotB = B(c[0], c[1], 1.03, 2, 1);
  m_clrPressedA = B(c[0], c[2], 1.03, 1, 2);
  ResetBrush(m_brFloatToolbarBorder, B(c[3], base, 0.84, 1, 4));
  m_clrCustomizeA = B(c[3], base, 0.63, 1, 3);
  // Replaces the dark shadow UpdateGlobalBarColors set, so bar edges match the chevron's darker
  // end.
  g.clrBarDkShadow = m_clrCustomizeA;
  m_clrCustomizeB = B(c[4], base, 1.2, 1, 3);
  // The silver scheme keeps the shadow scaled from its face, at 70 percent.
  if (m_nScheme != kSilver) g.clrBarShadow = B(c[4], base, 1.4, 1, 3);
  // The outline of a docked toolbar: 80 percent of its first gradient colour in the silver scheme,
  // 50 percent in the others.
  m_clrToolBarEdge = S(m_clrToolBarA, m_nScheme == kSilver ? 80 : 50);
  m_clrCornerTop = S(m_clrToolBarB, 92);
  m_clrCornerBottom = S(m_clrToolBarA, 97);
  // Scaled from the vertical gradient's second end, which ComputePalette has set by now. The menu
  // item border below takes the same colour.
  m_clrGripperDark = S(m_clrToolBarVertB, 40);
  separator = S(m_clrToolBarVertB, 81);
  m_clrMenuItemBorder = m_clrGripperDark;
  m_clrMenuBorder = S(base, 80);
  m_clrCaptionStripA = m_clrCustomizeB;
  m_clrCaptionStripB = m_clrCustomizeA;
  m_clrPlannerCaption = RGB(249, 203, 95);
  plannerLine = RGB(187, 85, 3);
}

// Without the style's accents: the highlight and the bar colours.
void CKitVisualManager2003::ApplyPlainAccents(COLORREF& separator, COLORREF& plannerLine) {
  const KitGlobalData& g = globalData;
  // -1 marks that there is no themed highlight; the code that fills selected items tests for it
  // and falls back to other colours.
  m_clrThemedHighlight = (COLORREF)-1;
  m_clrHotA = m_clrHighlight;
  m_clrHotB = m_clrHighlightDn;
  // Scaled from the hot colour just assigned, so the order of these lines matters.
  m_clrPressedA = S(m_clrHotA, 120);
  m_clrCustomizeA = g.clrBarShadow;
  m_clrCustomizeB = S(g.clrBarShadow, 125);
  m_clrToolBarEdge = S(m_clrToolBarA, 70);
  m_clrCornerTop = g.clrBarLight;
  m_clrCornerBottom = m_clrToolBarA;
  m_clrGripperDark = separator = g.clrBarShadow;
  m_clrCaptionStripA = g.clrBarShadow;
  m_clrCaptionStripB = g.clrBarDkShadow;
  m_clrPlannerCaption = m_clrHighlight;
  // Passes on the menu item border as it stands, because this branch doesn't set one.
  plannerLine = m_clrMenuItemBorder;
}

// Tasks pane colours from the style's explorer bar when it has them all,
// else from the bars' gradients.
void CKitVisualManager2003::ComputeTasksPaneColors(bool bStyleAccents) {
  COLORREF e[6] = {};
  // All or nothing: one colour that can't be read sends the whole pane to the bar gradients, so
  // the two sources never mix.
  bool explorer = bStyleAccents && m_htExplorerBar;
  if (explorer) {
    const struct {
      int part, prop;
    } reads[6] = {{0, 3810}, {0, 3811}, {5, 3802}, {12, 3802}, {5, 3801}, {5, 3802}};
    // The condition also tests explorer, so the first failure ends the loop.
    for (int i = 0; i < 6 && explorer; ++i)
      explorer = SUCCEEDED(m_fnGetThemeColor(m_htExplorerBar, reads[i].part, 0, reads[i].prop, &e[i]));
  }
  if (explorer) {
    m_clrTasksPaneB = e[0];
    m_clrTasksPaneA = e[1];
    m_clrGroupCaptionA = e[2];
    m_clrSpecialCaptionA = e[3];
    // Taken from the caption colour set two lines up. The third and sixth rows read the same
    // property, so the group area gets this colour as well.
    m_clrSpecialCaptionB = m_clrGroupCaptionA;
    m_clrGroupAreaA = m_clrGroupAreaB = e[5];
    m_clrGroupBorder = m_clrGroupCaptionB = e[4];
  } else {
    // Frame and toolbar colours stand in here, which is why the gradient ends and the customize
    // colours must be known before this method runs.
    m_clrTasksPaneA = m_clrGroupCaptionA = m_clrFrameA;
    m_clrTasksPaneB = m_clrGroupCaptionB = m_clrToolBarB;
    m_clrSpecialCaptionA = B(m_clrCustomizeA, m_clrCustomizeB, 1.0, 1, 1);
    m_clrSpecialCaptionB = m_clrCustomizeB;
    m_clrGroupAreaA = m_clrGroupAreaB = m_clrGroupBorder = m_clrToolBarB;
  }
}

// ---------------------------------------------------------------- simple answers

int CKitVisualManager2003::GetShowAllMenuItemsHeight(CDC* pDC, const CSize& sizeDefault) {
  // Asks the default look directly, past the XP look in between, and makes the row four pixels
  // taller: 16 becomes 20.
  return CKitDefaultLook::GetShowAllMenuItemsHeight(pDC, sizeDefault) + 4;
}

BOOL CKitVisualManager2003::OnDrawPushButton(CDC* pDC, CRect rect, CKitButton* pButton, UINT uiState) {
  // The answer of the themed drawing is passed on unchanged, here and in the two combo box methods
  // below; FALSE means nothing was painted.
  return DrawThemedPushButton(pDC, rect, pButton, uiState);
}

BOOL CKitVisualManager2003::OnDrawComboDropButtonWinXP(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                                       BOOL bIsHighlighted) {
  return DrawThemedComboDropButton(pDC, rect, bDisabled, bIsDropped, bIsHighlighted);
}

BOOL CKitVisualManager2003::OnDrawComboBorderWinXP(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                                   BOOL bIsHighlighted) {
  return DrawThemedComboBorder(pDC, rect, bDisabled, bIsDropped, bIsHighlighted);
}

// The calendar's and date-time control's border takes the themed combo box's
// border colour when the theme gives one; otherwise the classic sunken border.
void CKitVisualManager2003::OnDrawControlBorder(CWnd* pWndCtrl) {
  COLORREF border = 0;
  // The tests stop at the first that fails, so the colour is asked for only with a live window, an
  // open combo box class and a function to read it.
  if (!pWndCtrl || !pWndCtrl->GetSafeHwnd() || !m_htComboBox || !m_fnGetThemeColor ||
      FAILED(m_fnGetThemeColor(m_htComboBox, 5, 0, 3801, &border))) {
    CKitVisualManagerXP::OnDrawControlBorder(pWndCtrl);
    return;
  }
  // The border lies outside the client area, so a DC for the whole window is needed. Its origin is
  // the window's corner, hence the shift: (300, 200, 500, 230) becomes (0, 0, 200, 30).
  CWindowDC dc(pWndCtrl);
  CRect rect;
  pWndCtrl->GetWindowRect(rect);
  rect.OffsetRect(-rect.left, -rect.top);
  dc.Draw3dRect(rect, border, border);
  // A second ring in the window colour covers the pixel between the themed border and the content,
  // where a two-pixel border would otherwise still show.
  rect.DeflateRect(1, 1);
  dc.Draw3dRect(rect, globalData.clrWindow, globalData.clrWindow);
}

void CKitVisualManager2003::OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress,
                                                    int nProgressTotal, int nProgressCurr, COLORREF clrBar,
                                                    COLORREF clrProgressBarDest, COLORREF clrProgressText,
                                                    BOOL bProgressText) {
  if (!DrawThemedStatusProgress(pDC, pBar, rectProgress, nProgressTotal, nProgressCurr, clrBar, clrProgressBarDest,
                                clrProgressText, bProgressText))
    CKitDefaultLook::OnDrawStatusBarProgress(pDC, pBar, rectProgress, nProgressTotal, nProgressCurr, clrBar,
                                               clrProgressBarDest, clrProgressText, bProgressText);
}

void CKitVisualManager2003::OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked,
                                                   BOOL bEnabled) {
  // The focus goes in as the highlight, so a focused, checked box is drawn in state 6. When the
  // button class isn't open, the default look draws the box.
  if (!DrawThemedCheckBox(pDC, rect, bFocused, bChecked, bEnabled))
    CKitDefaultLook::OnDrawDateTimeCheckBox(pDC, rect, bFocused, bChecked, bEnabled);
}

void CKitVisualManager2003::OnFillHeaderCtrlBackground(CWnd* pCtrl, CDC* pDC, CRect rect) {
  // This method and the two after it go straight to the default look and skip the XP look between
  // them.
  CKitDefaultLook::OnFillHeaderCtrlBackground(pCtrl, pDC, rect);
}
COLORREF CKitVisualManager2003::GetControlGroupColor(CWnd* pCtrl) {
  return CKitDefaultLook::GetControlGroupColor(pCtrl);
}
COLORREF CKitVisualManager2003::GetControlGroupLineColor(CWnd* pCtrl) {
  return CKitDefaultLook::GetControlGroupLineColor(pCtrl);
}

// ---------------------------------------------------------------- bars

void CKitVisualManager2003::DrawCustomizeFromToolbar(CDC* pDC, CKitToolBar* pToolBar, CCustomizeButton* pButton,
                                                     CRect rectClient, BOOL bHighlighted) {
  CRect button = pButton->Rect(), window;
  // Both rectangles must be in screen coordinates before their distances are taken.
  pToolBar->ClientToScreen(button);
  pToolBar->GetWindowRect(window);
  CRect rect = rectClient;
  if (pToolBar->IsHorizontal()) {
    if (pToolBar->GetExStyle() & WS_EX_LAYOUTRTL)
      rect.left = rect.right - (button.Width() + button.left - window.left);
    else
      rect.left = rect.right - (button.Width() + window.right - button.right);
    // Records how far the toolbar's border extends past the button. OnFillButtonInterior reads
    // this back to cover the same area when only the button is repainted.
    pButton->SetExtraSize(0, window.bottom - button.bottom);
  } else {
    rect.top = rect.bottom - (button.Height() + window.bottom - button.bottom);
    pButton->SetExtraSize(window.right - button.right, 0);
  }
  OnDrawCustomizeButton(pDC, rect, pToolBar->IsHorizontal(), bHighlighted, pButton->GetCustomizeCmdId() > 0,
                        !pButton->GetInvisibleButtons().IsEmpty());
}

void CKitVisualManager2003::OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient,
                                                CRect rectClip, BOOL bNCArea) {
  if (!pDC) return;
  if (IsRebarOrInRebar(pBar)) {
    // An empty clip rectangle stands for the whole client area.
    pDC->FillRect(rectClip.IsRectEmpty() ? rectClient : rectClip, &globalData.brBtnFace);
    return;
  }
  if (IsLowColor() || (pBar && pBar->IsDialogControl()) || Is(pBar, RUNTIME_CLASS(CKitColorBar)) ||
      Is(pBar, RUNTIME_CLASS(CKitCalculator)) || Is(pBar, RUNTIME_CLASS(CKitCalendarBar))) {
    CKitVisualManagerXP::OnFillBarBackground(pDC, pBar, rectClient, rectClip, FALSE);
    return;
  }
  // When the themed status bar is turned off or its class isn't open, a status bar goes on to the
  // gradient below like any other bar.
  if (Is(pBar, RUNTIME_CLASS(CKitStatusBar)) && m_bThemedStatusBar && m_htStatus) {
    DrawPart(m_htStatus, pDC, 0, 0, rectClient);
    return;
  }
  // From here on rectClip names a real area, so the code below needn't test it again.
  if (rectClip.IsRectEmpty()) rectClip = rectClient;
  if (Is(pBar, RUNTIME_CLASS(CKitCaptionBar))) {
    FG(pDC, rectClient, m_clrCaptionStripB, m_clrCaptionStripA, TRUE);
    return;
  }
  if (auto* menuBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, pBar)) {
    // The whole menu gets the light brush first; the image column is then painted over its left
    // side.
    pDC->FillRect(rectClip, &m_brMenuLight);
    if (!menuBar->m_bNoImageColumn) {
      CRect r = rectClient;
      r.DeflateRect(0, 1);
      const int image = CKitToolBar::GetMenuImageSize().cx, margin = GetMenuImageMargin();
      auto* menu = menuBar->GetSafeHwnd() ? DYNAMIC_DOWNCAST(CKitPopupMenu, menuBar->GetParent()) : nullptr;
      // With images 16 wide and a margin of 2 the column is 16 + 4 + 1 = 21 pixels wide, or 32 + 8
      // + 4 = 44 when the parent menu's side bar mode is 0.
      r.right = (menu && menu->GetSideBarMode() == 0) ? r.left + 2 * image + 4 * margin + 4
                                                      : r.left + image + 2 * margin + 1;
      FG(pDC, r, m_clrToolBarB, m_clrToolBarA, FALSE, 35, 0);
    }
    return;
  }

  BOOL horz = pBar && (pBar->GetBarStyle() & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
  // A menu bar is kept out, so it gets the frame gradient and not the toolbar's.
  const bool isToolBar = Is(pBar, RUNTIME_CLASS(CKitToolBar)) && !Is(pBar, RUNTIME_CLASS(CKitMenuBar));
  const bool isToolBox = Is(pBar, RUNTIME_CLASS(CKitToolBoxPage)) || Is(pBar, RUNTIME_CLASS(CKitToolBox)) ||
                         Is(pBar, RUNTIME_CLASS(CKitToolBoxEx));
  // Toolbars keep these ends. Tool boxes and the remaining bars replace them below and always pass
  // FALSE for the direction.
  COLORREF c1 = horz ? m_clrToolBarA : m_clrToolBarVertA, c2 = horz ? m_clrToolBarB : m_clrToolBarVertB;
  if (isToolBox) {
    c1 = m_clrFrameB;
    c2 = m_clrFrameA;
    horz = FALSE;
  } else if (!isToolBar) {
    c1 = m_clrFrameA;
    c2 = m_clrFrameB;
    horz = FALSE;
    // One gradient across the whole desktop, so bars side by side continue it.
    rectClient.right = rectClient.left + globalData.rectVirtual.Width() + 10;
  }
  const int endFlat = isToolBar ? 25 : 0;
  // Such a bar is painted as if only its client area had been asked for, so it gets no cut corners
  // and no edge.
  if (IsNamed(pBar, "CKitDropDownToolBar")) bNCArea = FALSE;

  // True only while the border of a docked toolbar is being painted. The casts to toolbar classes
  // further down rely on the isToolBar part of this test.
  const bool docked = bNCArea && isToolBar && pBar->IsDocked();
  if (docked) {
    // The parent bar shows through the cut corners.
    if (auto* parent = pBar->GetSafeHwnd() ? DYNAMIC_DOWNCAST(CKitBaseControlBar, pBar->GetParent()) : nullptr) {
      CRect parentClient, mine;
      parent->GetClientRect(parentClient);
      pBar->GetWindowRect(mine);
      parent->ScreenToClient(mine);
      // Shifts the origin so that the parent's coordinates fit the toolbar's DC: for a toolbar at
      // (40, 2) in its parent, the parent's point (40, 2) lands on the toolbar's corner. The
      // nested call passes FALSE for the border, so it can't come back to this branch.
      const CPoint old = pDC->OffsetWindowOrg(mine.left, mine.top);
      OnFillBarBackground(pDC, parent, parentClient, parentClient, FALSE);
      // Must be undone before the toolbar's own gradient, which is given in its own coordinates.
      pDC->SetWindowOrg(old);
    }
    // The middle takes the full height, while the outermost columns start one row lower. That
    // leaves the two upper corner pixels showing the parent.
    CRect inner = rectClient;
    inner.DeflateRect(1, 0);
    FG(pDC, inner, c1, c2, horz, endFlat, 0);
    FG(pDC, CRect(rectClient.left, rectClient.top + 1, rectClient.left + 1, rectClient.bottom), c1, c2, horz);
    FG(pDC, CRect(rectClient.right - 1, rectClient.top + 1, rectClient.right, rectClient.bottom), c1, c2, horz);
  } else {
    // A docked toolbar's client gradient spans its borders too, so it runs on
    // from the edges and the gripper the non-client paint drew.
    CRect r = rectClient;
    if (isToolBar && pBar->IsDocked()) {
      // Safe to cast because isToolBar was tested on the line before. The enlarged rectangle only
      // stretches the gradient; the clip below still limits what is painted.
      const CRect borders = static_cast<CKitControlBar*>(pBar)->GetBorders();
      r.InflateRect(borders.left, borders.top, borders.right, borders.bottom);
    }
    // The gradient may reach far beyond the bar; only the asked-for part is painted.
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(rectClip);
    FG(pDC, r, c1, c2, horz, endFlat, 0);
    pDC->RestoreDC(saved);
  }
  // The edge, corners and chevron that follow belong to the border of a docked toolbar; other
  // calls are finished here.
  if (!bNCArea || !docked) return;

  const CRect& r = rectClient;
  CPen pen(PS_SOLID, 1, m_clrToolBarEdge);
  CRect edge;
  if (horz) {
    // The long edge is a solid line at the bottom of a horizontal bar or the right of a vertical
    // one. The short edge beside it then fades from the edge colour into the toolbar's.
    PenLine(pDC, &pen, CPoint(r.left + 2, r.bottom - 1), CPoint(r.right - 1, r.bottom - 1));
    edge.SetRect(r.right - 1, r.top + 1, r.right, r.bottom - 1);
  } else {
    PenLine(pDC, &pen, CPoint(r.right - 1, r.top + 2), CPoint(r.right - 1, r.bottom - 1));
    edge.SetRect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom);
  }
  FG(pDC, edge, m_clrToolBarEdge, m_clrToolBarA, horz);
  // Two pixels beside each upper corner are softened, so the cut corner looks round. They go on
  // after the gradient, which would cover them.
  for (CPoint p : {CPoint(r.left + 1, r.top), CPoint(r.left, r.top + 1), CPoint(r.right - 2, r.top),
                   CPoint(r.right - 1, r.top + 1)})
    pDC->SetPixel(p, m_clrCornerTop);
  pDC->SetPixel(r.left + 1, r.bottom - 2, m_clrCornerBottom);
  pDC->SetPixel(r.right - 2, r.bottom - 2, m_clrCornerBottom);

  auto* toolbar = static_cast<CKitToolBar*>(pBar);
  const int count = toolbar->GetCount();
  // Only the last button can be the chevron; an empty toolbar gives null. It is drawn here too
  // because it reaches into the border, which the toolbar's client painting doesn't touch.
  auto* chevron = count > 0 ? DYNAMIC_DOWNCAST(CCustomizeButton, toolbar->GetButton(count - 1)) : nullptr;
  if (chevron && !chevron->Rect().IsRectEmpty() && chevron->IsExtraSize() && toolbar->GetSafeHwnd()) {
    const BOOL hot = toolbar->IsButtonHighlighted(count - 1) || chevron->IsDroppedDown() ||
                     (chevron->m_nStyle & 0x30000) != 0;
    DrawCustomizeFromToolbar(pDC, toolbar, chevron, rectClient, hot);
  }
}

void CKitVisualManager2003::OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) {
  // In the other cases no border is drawn here, as OnFillBarBackground has already given a docked
  // toolbar its edge.
  if (!IsLowColor() && !(pBar && pBar->IsDialogControl())) return;
  CKitVisualManagerXP::OnDrawBarBorder(pDC, pBar, rect);
}

void CKitVisualManager2003::OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect) {
  const BOOL saved = m_bConnectMenuToParent;
  // A menu opened from the chevron is drawn unconnected to its button. The flag belongs to the
  // whole look, so it is put back right after the call.
  if (pMenu && Is(pMenu->GetParentButton(), RUNTIME_CLASS(CCustomizeButton))) m_bConnectMenuToParent = FALSE;
  CKitVisualManagerXP::OnDrawMenuBorder(pDC, pMenu, rect);
  m_bConnectMenuToParent = saved;
}

void CKitVisualManager2003::OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) {
  if (!pDC) return;
  if (globalData.nBitsPerPixel <= 8 || (pBar && pBar->IsDialogControl()))
    return CKitVisualManagerXP::OnDrawBarGripper(pDC, rectGripper, bHorz, pBar);

  // The dots use only the last four pixels of the gripper: the right side on a horizontal bar, the
  // bottom on a vertical one.
  CRect strip = rectGripper;
  if (bHorz)
    strip.left = strip.right - 4;
  else
    strip.top = strip.bottom - 4;
  if (auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pBar)) {
    const CSize button = CKitToolBar::IsLargeIcons() ? CSize(toolbar->GetColumnWidth(), toolbar->GetRowHeight())
                                                     : toolbar->GetButtonSize();
    const CSize image = toolbar->GetImageSize();
    // The row of dots is shortened to the height of the images: with buttons 22 high and images
    // 16, three pixels go at each end. The lower limit of 0 keeps an image larger than its button
    // from stretching the strip.
    if (bHorz) strip.DeflateRect(0, std::max(0, (button.cy - image.cy) / 2));
    else strip.DeflateRect(std::max(0, (button.cx - image.cx) / 2), 0);
  }
  const int length = bHorz ? strip.Height() : strip.Width();
  // One dot for every four pixels, with the rest shared between the ends. A length of 22 gives n =
  // 4 and start = 3, so the dots sit at 3, 7, 11 and 15. Below 8 pixels there are none.
  const int n = (length - 4) / 4;
  if (n <= 0) return;
  const int start = (length - 4 * n) / 2;
  for (int i = 0; i < n; ++i) {
    const CPoint p = bHorz ? CPoint(strip.left, strip.top + start + 4 * i) : CPoint(strip.left + start + 4 * i, strip.top);
    // The light square goes first, one pixel down and to the right, so the dark one covers all but
    // its lower right rim.
    pDC->FillSolidRect(p.x + 1, p.y + 1, 2, 2, globalData.clrBtnHilite);
    pDC->FillSolidRect(p.x, p.y, 2, 2, m_clrGripperDark);
  }
}

void CKitVisualManager2003::OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) {
  if (!pDC) return;
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pBar);
  // Popup menus pass the toolbar cast as well, so they are named here to get the XP look's
  // separator.
  if (IsLowColor() || !toolbar || toolbar->IsDialogControl() || Is(pBar, RUNTIME_CLASS(CKitPopupMenuBar)))
    return CKitVisualManagerXP::OnDrawSeparator(pDC, pBar, rect, bIsHoriz);
  const CSize button = toolbar->GetButtonSize(), image = toolbar->GetImageSize();
  if (bIsHoriz) {
    rect.DeflateRect(0, std::max(0, (button.cy - image.cy) / 2));
    // Two lines side by side near the middle: a separator 6 wide at x 100 has its dark line at 102
    // and the light one at 103, a pixel lower.
    const int x = rect.left + rect.Width() / 2 - 1;
    PenLine(pDC, &m_penSeparator, CPoint(x, rect.top), CPoint(x, rect.bottom - 1));
    PenLine(pDC, &m_penSeparatorHilite, CPoint(x + 1, rect.top + 1), CPoint(x + 1, rect.bottom));
  } else {
    // The same drawing turned by 90 degrees for a vertical bar, shortened by the images' width
    // instead of their height.
    rect.DeflateRect(std::max(0, (button.cx - image.cx) / 2), 0);
    const int y = rect.top + rect.Height() / 2 - 1;
    PenLine(pDC, &m_penSeparator, CPoint(rect.left, y), CPoint(rect.right - 1, y));
    PenLine(pDC, &m_penSeparatorHilite, CPoint(rect.left + 1, y + 1), CPoint(rect.right, y + 1));
  }
}

COLORREF CKitVisualManager2003::OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive,
                                                        CRect rectCaption, CRect rectButtons) {
  if (IsLowColor()) return CKitVisualManagerXP::OnDrawDockingBarCaption(pDC, pBar, bActive, rectCaption, rectButtons);
  // Without a DC the caller still learns the caption's text colour.
  if (!pDC) return globalData.clrBarText;
  if (bActive)
    FG(pDC, rectCaption, m_clrHotB, m_clrHotA, TRUE);
  else
    FG(pDC, rectCaption, m_clrToolBarA, m_clrToolBarB, TRUE);
  return globalData.clrBarText;
}

void CKitVisualManager2003::OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                                  BOOL bIsHighlighted, CKitToolbarComboBoxButton* pButton) {
  if (IsLowColor())
    return CKitVisualManagerXP::OnDrawComboDropButton(pDC, rect, bDisabled, bIsDropped, bIsHighlighted, pButton);
  if (!pDC) return;
  const CSize glyph = CMenuImages::Size();
  const CPoint pt(rect.left + (rect.Width() - glyph.cx) / 2 + 1, rect.top + (rect.Height() - glyph.cy) / 2 + 1);
  if (bIsDropped || bIsHighlighted) {
    // The brush is passed by address because OnFillHighlightedArea recognises which state is meant
    // by comparing pointers. With no button given, it runs the gradient as for a horizontal one.
    OnFillHighlightedArea(pDC, rect, bIsDropped ? &m_brHighlightDn : &m_brHighlight, nullptr);
    pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), m_clrMenuItemBorder);
  } else if (!bDisabled) {
    FG(pDC, rect, m_clrToolBarA, m_clrToolBarB, TRUE);
    Frame(pDC, rect, globalData.clrWindow);
  }
  // The glyph changes to state 3 only when the button is both dropped and highlighted; disabled
  // comes before that.
  DrawGlyph(pDC, CMenuImages::GlyphArrowDown, pt, bDisabled ? 1 : (bIsDropped && bIsHighlighted) ? 3 : 0);
}

void CKitVisualManager2003::OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                              BOOL bIsHighlighted, CKitToolbarComboBoxButton* pButton) {
  if (IsLowColor())
    return CKitVisualManagerXP::OnDrawComboBorder(pDC, rect, bDisabled, bIsDropped, bIsHighlighted, pButton);
  // At rest no border is drawn. Disabled decides the colour even when the box is also highlighted.
  if (!pDC || !(bDisabled || bIsDropped || bIsHighlighted)) return;
  rect.DeflateRect(1, 1);
  Frame(pDC, rect, bDisabled ? globalData.clrBtnShadow : m_clrMenuItemBorder);
}

void CKitVisualManager2003::OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) {
  if (IsLowColor()) return CKitVisualManagerXP::OnDrawTearOffCaption(pDC, rect, bIsActive);
  if (!pDC) return;
  pDC->FillRect(rect, &m_brMenuLight);
  rect.DeflateRect(1, 1);
  if (bIsActive)
    OnFillHighlightedArea(pDC, rect, &m_brHighlight, nullptr);
  else
    pDC->FillRect(rect, &m_brBarFace);
  // Drawn over the fill, with no bar given, so the dots run across the full width in the bottom
  // four rows. The active frame comes last, so the dots can't cover it.
  OnDrawBarGripper(pDC, rect, FALSE, nullptr);
  if (bIsActive) Frame(pDC, rect, m_clrMenuBorder);
}

// ---------------------------------------------------------------- buttons and menus

void CKitVisualManager2003::OnDrawCustomizeButton(CDC* pDC, CRect rect, BOOL bHorz, BOOL bHighlighted,
                                                  BOOL bHasMenu, BOOL bHasHiddenButtons) {
  if (!pDC) return;
  const COLORREF dark = bHighlighted ? m_clrHotB : m_clrCustomizeA;
  const COLORREF light = bHighlighted ? m_clrHotA : m_clrCustomizeB;
  const COLORREF mid = S(light, 90);
  // Each pass draws one row further in and one pixel further along, which gives the button its
  // curved end. For x 100 to 112 and y 0 to 20, the light rows cover 100 to 109 at y 0 and 101 to
  // 110 at y 1, with dark rows at y 19 and 18.
  for (int i = 0; i < 2; ++i) {
    if (bHorz) {
      const int x0 = rect.left + i, x1 = rect.right + i - 2;
      pDC->FillSolidRect(x0, rect.top + i, x1 - x0, 1, light);
      pDC->SetPixel(x0, rect.top + i, mid);
      pDC->SetPixel(x1 - 1, rect.top + i, mid);
      pDC->FillSolidRect(x0, rect.bottom - i - 1, x1 - x0, 1, dark);
      pDC->SetPixel(rect.right + i - 2, rect.bottom - i - 1, light);
      pDC->SetPixel(rect.right + i - 1, rect.bottom - i - 1, light);
    } else {
      const int y0 = rect.top + i, y1 = rect.bottom + i - 2;
      pDC->FillSolidRect(rect.left + i, y0, 1, y1 - y0, dark);
      pDC->SetPixel(rect.left + i, y0, light);
      pDC->SetPixel(rect.left + i, y1 - 1, light);
      pDC->FillSolidRect(rect.right - i - 1, y0, 1, y1 - y0, light);
      pDC->SetPixel(rect.right - i - 1, y0, mid);
    }
  }
  // Takes off the two rows or columns drawn on either side, and the two pixels at the near end, so
  // the gradient doesn't paint over them.
  if (bHorz) {
    rect.DeflateRect(0, 2);
    rect.left += 2;
  } else {
    rect.DeflateRect(2, 0);
    rect.top += 2;
  }
  FG(pDC, rect, dark, light, bHorz);

  const int margin = GetToolBarCustomizeButtonMargin();
  const CSize glyph = CMenuImages::Size();
  auto drawCell = [&](const CRect& cell, int id) {
    const CPoint pt(cell.left + (cell.Width() - glyph.cx) / 2, cell.top + (cell.Height() - glyph.cy) / 2);
    // A copy in state 3 lies one pixel down and to the right; the glyph itself must follow, so
    // that it stays on top.
    DrawGlyph(pDC, id, pt + CPoint(1, 1), 3);
    DrawGlyph(pDC, id, pt, 0);
  };
  // The menu arrow takes the far end of the button and the sign for hidden buttons the near end,
  // so both can show at once. Each cell is as long as the glyph plus a margin on both sides.
  if (bHasMenu) {
    CRect cell = rect;
    if (bHorz) cell.top = cell.bottom - (glyph.cy + 2 * margin);
    else cell.left = cell.right - (glyph.cx + 2 * margin);
    drawCell(cell, bHorz ? CMenuImages::GlyphCustomizeArrowDown : CMenuImages::GlyphCustomizeArrowRight);
  }
  if (bHasHiddenButtons) {
    CRect cell = rect;
    if (bHorz) cell.bottom = cell.top + glyph.cy + 2 * margin;
    else cell.right = cell.left + glyph.cx + 2 * margin;
    drawCell(cell, bHorz ? CMenuImages::GlyphCustomizeMoreHorz : CMenuImages::GlyphCustomizeMoreVert);
  }
}

void CKitVisualManager2003::OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect,
                                                 ButtonState state) {
  auto* chevron = DYNAMIC_DOWNCAST(CCustomizeButton, pButton);
  // Ordinary buttons, and a chevron that doesn't reach into the border, are left to the XP look.
  if (!chevron || !chevron->IsExtraSize() || IsLowColor())
    return CKitVisualManagerXP::OnFillButtonInterior(pDC, pButton, rect, state);
  // Without its toolbar window the chevron cannot be placed: nothing is drawn.
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, chevron->GetParentWnd());
  if (!pDC || !toolbar || !toolbar->GetSafeHwnd()) return;
  CRect client;
  toolbar->GetClientRect(client);
  // The button is stretched to the end of the client area and then by the extra size
  // DrawCustomizeFromToolbar stored, so both ways of painting cover the same place.
  if (toolbar->IsHorizontal())
    rect.right = client.right;
  else
    rect.bottom = client.bottom;
  const CSize extra = chevron->GetExtraSize();
  rect.right += extra.cx;
  rect.bottom += extra.cy;
  OnDrawCustomizeButton(pDC, rect, toolbar->IsHorizontal(), state != ButtonRegular, chevron->GetCustomizeCmdId() > 0,
                        !chevron->GetInvisibleButtons().IsEmpty());
  // OnDrawCustomizeButton has painted the glyphs along with the face, so the button's default
  // drawing is switched off.
  chevron->SetDefaultDraw(FALSE);
}

void CKitVisualManager2003::OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) {
  auto* chevron = DYNAMIC_DOWNCAST(CCustomizeButton, pButton);
  // OnDrawCustomizeButton has already given this button its edges; another border would cover
  // them.
  if (chevron && chevron->IsExtraSize() && !IsLowColor()) return;
  CKitVisualManagerXP::OnDrawButtonBorder(pDC, pButton, rect, state);
}

void CKitVisualManager2003::OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed) {
  if (IsLowColor()) return CKitVisualManagerXP::OnHighlightRarelyUsedMenuItems(pDC, rectRarelyUsed);
  if (!pDC) return;
  // Only the image column is marked. At left 0, with images 16 wide and a margin of 2, it runs
  // from -1 to 21 and so ends where a menu's single image column does.
  CRect column(rectRarelyUsed.left - 1, rectRarelyUsed.top,
               rectRarelyUsed.left + CKitToolBar::GetMenuImageSize().cx + 2 * GetMenuImageMargin() + 1,
               rectRarelyUsed.bottom);
  FG(pDC, column, m_clrMenuRarelyUsed, m_clrToolBarA, FALSE);
}

COLORREF CKitVisualManager2003::OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected) {
  if (IsLowColor()) return CKitVisualManagerXP::OnFillCommandsListBackground(pDC, rect, bIsSelected);
  if (!pDC) return globalData.clrBarText;
  if (bIsSelected) {
    // The selection reaches the left edge of the list, whatever indent the caller passed.
    rect.left = 0;
    const COLORREF fill = m_clrThemedHighlight == (COLORREF)-1 ? m_clrHighlight : m_clrThemedHighlight;
    pDC->FillSolidRect(rect, fill);
    Frame(pDC, rect, m_clrMenuItemBorder);
    // Black text needs all three channels above 128; a fill of RGB(200, 200, 120) still gets white
    // because its blue is too low.
    return (GetRValue(fill) > 128 && GetGValue(fill) > 128 && GetBValue(fill) > 128) ? RGB(0, 0, 0)
                                                                                   : RGB(255, 255, 255);
  }
  pDC->FillRect(rect, &m_brMenuLight);
  CRect column(rect.left, rect.top, rect.left + CKitToolBar::GetMenuImageSize().cx + GetMenuImageMargin() + 2,
               rect.bottom);
  FG(pDC, column, m_clrToolBarB, m_clrToolBarA, FALSE);
  return globalData.clrBarText;
}

void CKitVisualManager2003::OnDrawShowAllMenuItems(CDC* pDC, CRect rect, ButtonState state) {
  if (pDC && !IsLowColor()) {
    const CPoint c = rect.CenterPoint();
    DM dm(*pDC);
    // A 16 by 16 ring around the middle: for a centre at (50, 50) it spans 43 to 59. The default
    // look draws after it, so its drawing ends up on top.
    dm.FillRingGradient(CRect(c.x - 7, c.y - 7, c.x + 9, c.y + 9), m_clrToolBarA, m_clrMenuLight, (COLORREF)-1, 45,
                        8, (COLORREF)-1);
  }
  CKitDefaultLook::OnDrawShowAllMenuItems(pDC, rect, state);
}

void CKitVisualManager2003::OnDrawOpenedMenuItem(CDC* pDC, CKitToolbarMenuButton*, CRect rect) {
  if (!pDC) return;
  if (globalData.bIsBlackHighContrast)
    pDC->FillRect(rect, &m_brBarBkgnd);
  else
    pDC->FillSolidRect(rect, m_clrToolBarB);
  Frame(pDC, rect, m_clrMenuBorder);
}

void CKitVisualManager2003::OnFillHighlightedArea(CDC* pDC, CRect rect, CBrush* pBrush, CKitToolbarButton* pButton) {
  if (!m_bStandardScheme || IsLowColor()) return CKitVisualManagerXP::OnFillHighlightedArea(pDC, rect, pBrush, pButton);
  if (!pDC) return;
  // Without a button the gradient is drawn as for a horizontal one.
  const BOOL horz = pButton ? pButton->IsHorizontal() : TRUE;
  // Tells an entry of a popup menu from a menu button on a bar. A null button fails the first
  // test, so the second never follows the pointer.
  const bool popupItem = Is(pButton, RUNTIME_CLASS(CKitToolbarMenuButton)) &&
                         Is(pButton->GetParentWnd(), RUNTIME_CLASS(CKitPopupMenuBar));
  // The brush is compared by its address: it names the state to paint and isn't used for its
  // colour in this look's own fills.
  if (popupItem && pBrush == &m_brHighlight && m_clrThemedHighlight != (COLORREF)-1) {
    pDC->FillSolidRect(rect, m_clrThemedHighlight);
    return;
  }
  // -1 means no fill has been chosen yet. A button whose menu is open gets the toolbar's gradient,
  // unless one of the known brushes below says otherwise.
  COLORREF first = (COLORREF)-1, second = (COLORREF)-1;
  if (!popupItem && pButton && pButton->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton)) && pButton->IsDroppedDown()) {
    first = m_clrToolBarA;
    second = m_clrToolBarB;
  }
  if (pBrush == &m_brHighlight) {
    first = m_clrHotB;
    // A popup entry gets the same colour at both ends and so a flat fill; buttons on a bar get a
    // gradient. The pressed and checked cases below follow the same rule.
    second = popupItem ? m_clrHotB : m_clrHotA;
  } else if (pBrush == &m_brHighlightDn) {
    first = popupItem ? m_clrPressedA : m_clrPressedB;
    second = m_clrPressedA;
  } else if (pBrush == &m_brHighlightChecked) {
    first = popupItem ? m_clrCheckedA : m_clrCheckedB;
    second = m_clrCheckedA;
  }
  // A brush that is none of the three, on a button without an open menu, is left to the XP look.
  if (first == (COLORREF)-1) return CKitVisualManagerXP::OnFillHighlightedArea(pDC, rect, pBrush, pButton);
  FG(pDC, rect, first, second, horz);
}
