// The gradient look's tab windows, outlook window, caption bar, status bar,
// tasks pane, toolbox, auto-hide buttons, smart docking, calendar,
// calculator, edit box, control and planner hooks.
#include <algorithm>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kittabs.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"
#include "menuimages.h"

namespace {

using DM = CKitDrawManager;
// Shorthand for the percentage scaling that supplies the second colour of several gradients below.
COLORREF S(COLORREF c, int p) { return DM::ScaleColorByPercent(c, p); }
// The colours reach FillGradient in the order given, so a caller mirrors a gradient by swapping c1
// and c2, as OnEraseTabsArea does between top and bottom tabs.
void FG(CDC* pDC, const CRect& rect, COLORREF c1, COLORREF c2, BOOL horz) {
  DM dm(*pDC);
  dm.FillGradient(rect, c1, c2, horz, 0, 0);
}
void Frame(CDC* pDC, const CRect& rect, COLORREF color) { pDC->Draw3dRect(rect, color, color); }
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Marks a colour as unset. Its high byte is set, which RGB() never produces, so it cannot collide
// with a real colour; test for it before deriving another colour from the value.
constexpr COLORREF kNone = (COLORREF)-1;

// Callers treat each location other than LOCATION_TOP as bottom tabs and mirror their colours and
// geometry for it.
bool TopTabs(const CKitBaseTabWnd* pTabWnd) { return pTabWnd->GetLocation() == CKitBaseTabWnd::LOCATION_TOP; }
bool Style5to7(const CKitBaseTabWnd* pTabWnd) { return pTabWnd->IsStyle5Tab() || pTabWnd->IsStyle67Tab(); }

}  // namespace

// ---------------------------------------------------------------- tabs

void CKitVisualManager2003::OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) {
  if (!pDC) return;
  // The dialog test comes before the flat test, so even a flat tab control in a dialog gets the
  // plain button face.
  if (pTabWnd && pTabWnd->IsDialogControl()) {
    pDC->FillRect(rect, &globalData.brBtnFace);
    return;
  }
  // A null tab window also lands here. The flat look accepts it and fills with its own tab
  // background.
  if (!pTabWnd || pTabWnd->IsFlatTab() || IsLowColor())
    return CKitVisualManagerXP::OnEraseTabsArea(pDC, rect, pTabWnd);
  // The pair is swapped for bottom tabs, so the gradient is mirrored along with the tabs.
  // OnFillTabButton repaints buttons through this method and depends on getting the same strip.
  if (TopTabs(pTabWnd))
    FG(pDC, rect, m_clrToolBarB, m_clrToolBarA, TRUE);
  else
    FG(pDC, rect, m_clrToolBarA, m_clrToolBarB, TRUE);
}

// Fills the inside of one tab. The brush passed in matters only to the flat look's version; here
// the colour comes from the tab itself or from the frame colour.
void CKitVisualManager2003::OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                                      const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd) return;
  if (pTabWnd->IsFlatTab() || IsLowColor() || pTabWnd->IsDialogControl())
    return CKitVisualManagerXP::OnFillTab(pDC, rectFill, pbrFill, iTab, bIsActive, pTabWnd);
  const COLORREF own = pTabWnd->GetTabBkColor(iTab);
  const COLORREF c = own != kNone ? own : S(m_clrFrameA, 105);
  // A tab with its own colour gets a gradient whether active or not. Without one, fill-all mode
  // and styles 5 to 7 give the active tab the window brush and the others a gradient; in the
  // remaining styles only the active tab gets a gradient and the others are left unpainted.
  if (own == kNone) {
    if (m_bFillAllTabs || Style5to7(pTabWnd)) {
      if (bIsActive) {
        pDC->FillRect(rectFill, &globalData.brWindow);
        return;
      }
    } else if (!bIsActive) {
      return;
    }
  }
  // The second colour is derived from the first, so a tab's own colour sets the tone of the whole
  // gradient. The order flips for bottom tabs, as it does for the strip.
  const COLORREF c2 = S(c, 120);
  if (TopTabs(pTabWnd))
    FG(pDC, rectFill, c, c2, TRUE);
  else
    FG(pDC, rectFill, c2, c, TRUE);
}

// Shows pressed or hot feedback for styles 4 and 5 and otherwise paints the piece of tab strip
// that lies behind the button. Windows that Is2003Tab turns down go to the flat look.
void CKitVisualManager2003::OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab) {
  if (!pDC) return;
  if (!Is2003Tab(pWndTab)) return CKitVisualManagerXP::OnFillTabButton(pDC, rect, pButton, pWndTab);
  const bool style45 = pWndTab->IsStyle4Tab() || pWndTab->IsStyle5Tab();
  // Pressed is tested before highlighted, because a button can be both at once and the pressed
  // colours have to win.
  if (style45 && pButton && pButton->IsPressed()) return FG(pDC, rect, m_clrPressedB, m_clrPressedA, TRUE);
  if (style45 && pButton && pButton->IsHighlighted()) return FG(pDC, rect, m_clrHotB, m_clrHotA, TRUE);
  // The strip's own background shows through, as if the button were not there.
  CRect strip;
  // The client area gives the strip its full width; a tab window without a handle has none, so its
  // tabs rectangle stands in.
  if (pWndTab->GetSafeHwnd()) pWndTab->GetClientRect(strip);
  else pWndTab->GetTabsRect(strip);
  CRect tabs;
  pWndTab->GetTabsRect(tabs);
  // The strip runs from the outer edge of the window to the inner edge of the tabs: down to
  // tabs.bottom for top tabs, up to tabs.top for bottom ones.
  if (TopTabs(pWndTab))
    strip.bottom = tabs.bottom;
  else
    strip.top = tabs.top;
  // A button with its own window draws in its own coordinates. Mapping the strip into them makes
  // the gradient continue without a step between strip and button.
  if (pButton && pButton->GetSafeHwnd() && pWndTab->GetSafeHwnd()) pWndTab->MapWindowPoints(pButton, strip);
  const int saved = pDC->SaveDC();
  // The whole strip is redrawn but clipped to the button. Filling just the button's rectangle
  // would squeeze the full gradient into it. RestoreDC then removes the clip.
  pDC->IntersectClipRect(rect);
  OnEraseTabsArea(pDC, strip, pWndTab);
  pDC->RestoreDC(saved);
}

// True just for the windows whose strip OnEraseTabsArea paints as a gradient, restricted to
// CKitTabWnd and classes derived from it. A null window gives false.
BOOL CKitVisualManager2003::Is2003Tab(const CKitBaseTabWnd* pWndTab) const {
  return pWndTab && pWndTab->IsKindOf(RUNTIME_CLASS(CKitTabWnd)) && !pWndTab->IsFlatTab() && !IsLowColor() &&
         !pWndTab->IsDialogControl();
}

// The flat look fills every output first, so an early return still leaves a complete set; the
// standard scheme then replaces some of them. The returned brushes are borrowed, and the caller
// must not delete them.
void CKitVisualManager2003::GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                                              COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                              COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack) {
  CKitVisualManagerXP::GetTabFrameColors(pTabWnd, clrDark, clrBlack, clrHighlight, clrFace, clrDarkShadow, clrLight,
                                         pbrFace, pbrBlack);
  if (!pTabWnd || pTabWnd->IsStyle4Tab() || IsLowColor() || pTabWnd->IsDialogControl() || !m_bStandardScheme)
    return;
  // The face changes only when the active tab has no colour of its own; otherwise the values from
  // the flat look stay.
  if (pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab()) == kNone) {
    clrFace = kWhite;
    pbrFace = &globalData.brWindow;
  }
  clrDark = globalData.clrBarShadow;
  clrBlack = globalData.clrBarDkShadow;
  clrHighlight = globalData.clrBarLight;
  clrDarkShadow = globalData.clrBarShadow;
  clrLight = globalData.clrBarFace;
}

// Paints the frame around the pages as a 45 degree gradient that starts from the active tab's
// colour, so that page frame and tab match.
BOOL CKitVisualManager2003::OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd || pTabWnd->IsFlatTab() || IsLowColor() || pTabWnd->IsDialogControl())
    return CKitDefaultLook::OnEraseTabsFrame(pDC, rect, pTabWnd);
  COLORREF c1 = pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab());
  if (c1 == kNone && (pTabWnd->IsStyle4Tab() || pTabWnd->IsStyle5Tab())) c1 = kWhite;
  if (c1 == kNone) c1 = m_clrFrameA;
  // The second colour is computed before the swap, so bottom tabs use the same two colours in
  // reverse.
  COLORREF c2 = S(c1, 130);
  if (!TopTabs(pTabWnd)) std::swap(c1, c2);
  DM dm(*pDC);
  dm.FillGradientByAngle(rect, c1, c2, 45);
  return TRUE;
}

// Draws the slanted style 4 tab by hand: cull, build the outline, fill it, draw the edges, join
// the active tab to its page, then draw the content. Other styles, 8-bit displays and black high
// contrast go to the flat look.
void CKitVisualManager2003::OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive,
                                      const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd) return;
  if (!pTabWnd->IsStyle4Tab() || pTabWnd->IsStyle67Tab() || globalData.nBitsPerPixel <= 8 ||
      globalData.bIsBlackHighContrast)
    return CKitVisualManagerXP::OnDrawTab(pDC, rectTab, iTab, bIsActive, pTabWnd);

  CRect strip;
  pTabWnd->GetTabsRect(strip);
  // The slanted left part of an inactive tab other than the first lies under its neighbour, so it
  // does not count as visible. With left 180, height 20 and strip.right 205, such a tab is skipped
  // because 205 < 180 + 20 + 10, while an active tab there is drawn because 205 is not below 190.
  const int extra = (iTab == 0 || bIsActive) ? 0 : rectTab.Height();
  if (strip.right < rectTab.left + extra + 10 || strip.left >= rectTab.right - 10) return;

  const bool top = TopTabs(pTabWnd);
  const bool hot = pTabWnd->GetHighlightedTab() == iTab;
  COLORREF clrTab = pTabWnd->GetTabBkColor(iTab);
  // From here on an active tab has a real colour, which the join to the page further down relies
  // on.
  if (bIsActive && clrTab == kNone) clrTab = kWhite;

  // Moves rectTab itself, so the outline, the join row and the text of a bottom tab all shift
  // together.
  if (!top) rectTab.OffsetRect(0, -1);
  CRect R = rectTab;
  const int h = R.Height();
  // Outline of a top tab, from the bottom left up the slope and down the right side. For a tab
  // from (0,0) to (100,20) it runs (0,20), (2,19), (4,18), (20,2), (24,0), (98,0), (100,2),
  // (100,20).
  POINT pts[8] = {{R.left, R.bottom},        {R.left + 2, R.bottom - 1}, {R.left + 4, R.bottom - 2},
                  {R.left + h, R.top + 2},   {R.left + h + 4, R.top},    {R.right - 2, R.top},
                  {R.right, R.top + 2},      {R.right, R.bottom}};
  bool clipped = false;
  // Points beyond the strip are pulled back to its right edge. For bottom tabs y is mirrored
  // within the tab: with top 0 and bottom 20, a y of 18 becomes 2.
  for (POINT& p : pts) {
    if (p.x > strip.right) {
      p.x = strip.right;
      clipped = true;
    }
    if (!top) p.y = R.top + R.bottom - p.y;
  }

  const int saved = pDC->SaveDC();
  CRgn outline;
  outline.CreatePolygonRgn(pts, 8, WINDING);
  // The gradient fills a rectangle, so the clip region is what gives it the slanted shape.
  pDC->SelectClipRgn(&outline);
  // Keeps a tab that starts left of the strip from painting over whatever lies beside it.
  pDC->ExcludeClipRect(CRect(-32000, strip.top - 1000, strip.left - 1, strip.bottom + 1000));

  // The hot colour replaces even a tab's own colour. If the result is still unset, the toolbar
  // pair is used; c2 has no value until one of the two branches assigns it.
  COLORREF c1 = hot ? m_clrThemedHighlight : clrTab, c2;
  if (c1 == kNone) {
    c1 = m_clrToolBarA;
    c2 = m_clrToolBarB;
  } else {
    c2 = S(c1, 150);
  }
  CRect fill = R;
  if (!top) {
    std::swap(c1, c2);
    fill.OffsetRect(0, 1);
  }
  FG(pDC, fill, c1, c2, TRUE);
  pDC->SelectClipRgn(nullptr);
  // Clearing the region also dropped the exclusion on the left, so it is set again before the
  // outline is drawn.
  pDC->ExcludeClipRect(CRect(-32000, strip.top - 1000, strip.left - 1, strip.bottom + 1000));

  // Protects the tab on the left from this tab's slope. With R.left 100 and a height of 20,
  // everything in the strip before x = 110 is excluded, so the outline appears only from there on.
  if (iTab != 0 && !bIsActive && iTab != pTabWnd->GetFirstVisibleTabNum()) {
    CRect keep = strip;
    keep.right = R.left + h - 10;
    if (top) keep.bottom++;
    else keep.top -= 2;
    pDC->ExcludeClipRect(keep);
  }

  CPen dark(PS_SOLID, 1, globalData.clrBarDkShadow);
  CPen* oldPen = pDC->SelectObject(&dark);
  // Polyline does not close the figure, which leaves the side facing the page open.
  pDC->Polyline(pts, 8);
  // A tab cut off by the strip has lost its real right side, so a straight line at the strip's
  // edge ends it.
  if (clipped) {
    pDC->MoveTo(strip.right, rectTab.top);
    pDC->LineTo(strip.right, rectTab.bottom);
  }
  pDC->ExcludeClipRect(CRect(R.right, strip.top, strip.right + 1000, strip.bottom));

  CPen light(PS_SOLID, 1, hot ? globalData.clrBarDkShadow : globalData.clrBarHilite);
  CPen shadow(PS_SOLID, 1, globalData.clrBarShadow);
  if (top) {
    // Each offset is added to an outline point, which keeps the inner lines in step with the
    // shape. LineTo leaves out its end point, so a call whose ends differ by one pixel draws a
    // single dot.
    auto line = [&](POINT a, CPoint da, POINT b, CPoint db) {
      pDC->MoveTo(a.x + da.x, a.y + da.y);
      pDC->LineTo(b.x + db.x, b.y + db.y);
    };
    pDC->SelectObject(&light);
    line(pts[2], CPoint(0, 1), pts[3], CPoint(1, 0));
    line(pts[3], CPoint(1, 1), pts[3], CPoint(2, 1));
    line(pts[3], CPoint(2, 0), pts[3], CPoint(4, 0));
    line(pts[4], CPoint(0, 1), pts[5], CPoint(1, 1));
    // The shadow pen stays selected after this dot, so the inner right edge below is drawn in
    // shadow for a whole inactive tab and in the light pen otherwise.
    if (!bIsActive && !clipped) {
      pDC->SelectObject(&shadow);
      line(pts[6], CPoint(-2, -1), pts[6], CPoint(-1, -1));
    }
    line(pts[6], CPoint(-1, 0), pts[7], CPoint(-1, 0));
  }
  // The old pen goes back before the three local pens are destroyed, since GDI cannot delete a pen
  // that is still selected.
  pDC->SelectObject(oldPen);

  // A row one pixel high in the tab's colour covers the border line between the active tab and its
  // page. It is cut at strip.right and skipped when nothing remains.
  if (bIsActive) {
    CRect join(rectTab.left + 2, top ? rectTab.bottom : rectTab.top - 1, rectTab.left + 2 + rectTab.Width() - 1,
               (top ? rectTab.bottom : rectTab.top - 1) + 1);
    if (!top) join.OffsetRect(-1, 1);
    join.right = std::min(join.right, static_cast<LONG>(strip.right));
    if (join.right > join.left) pDC->FillSolidRect(join, clrTab);
  }

  // The text starts one tab height in, past the slope, and ends at least two pixels before the
  // strip's edge.
  CRect text = rectTab;
  if (top) {
    text.left += rectTab.Height();
    text.right -= CKitBaseTabWnd::TAB_IMAGE_MARGIN;
  } else {
    text.left += rectTab.Height() + CKitBaseTabWnd::TAB_IMAGE_MARGIN;
  }
  const COLORREF oldText = pDC->GetTextColor();
  if (!bIsActive && pTabWnd->GetTabTextColor(iTab) != kNone) pDC->SetTextColor(pTabWnd->GetTabTextColor(iTab));
  text.right = std::min(text.right, static_cast<LONG>(strip.right - 2));
  OnDrawTabContent(pDC, text, iTab, bIsActive, pTabWnd, kNone);
  pDC->SetTextColor(oldText);
  // Brings back the caller's clip region along with the rest of the DC state saved before the
  // outline was clipped.
  pDC->RestoreDC(saved);
}

// ---------------------------------------------------------------- outlook and caption bar

void CKitVisualManager2003::OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL bIsHighlighted,
                                                      BOOL bIsPressed, COLORREF& clrText) {
  if (IsLowColor())
    return CKitDefaultLook::OnFillOutlookScrollButton(pDC, rect, bIsHighlighted, bIsPressed, clrText);
  if (!pDC) return;
  // Pressed wins over highlighted. Without a DC the method has already returned and clrText keeps
  // the caller's value.
  if (bIsPressed)
    FG(pDC, rect, m_clrPressedB, m_clrPressedA, TRUE);
  else if (bIsHighlighted)
    FG(pDC, rect, m_clrHotB, m_clrHotA, TRUE);
  else
    FG(pDC, rect, m_clrFrameA, m_clrFrameB, TRUE);
  clrText = globalData.clrBtnText;
}

void CKitVisualManager2003::OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted,
                                                            BOOL bIsPressed) {
  if (IsLowColor()) return CKitDefaultLook::OnDrawOutlookScrollButtonBorder(pDC, rect, bIsHighlighted, bIsPressed);
  if (pDC) pDC->Draw3dRect(rect, globalData.clrBtnHilite, m_clrGripperDark);
}

void CKitVisualManager2003::OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText) {
  if (IsLowColor()) return CKitDefaultLook::OnFillOutlookBarCaption(pDC, rectCaption, clrText);
  if (!pDC) return;
  FG(pDC, rectCaption, m_clrCaptionStripB, m_clrCaptionStripA, TRUE);
  clrText = globalData.clrBarHilite;
}

// Fills the full rectangle, with the bar face when no border colour is set, so it must run before
// the caption's content is painted. A flat border omits the two-colour edge.
void CKitVisualManager2003::OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar*, CRect rect, COLORREF clrBarBorder,
                                                   BOOL bFlatBorder) {
  if (!pDC) return;
  pDC->FillSolidRect(rect, clrBarBorder == kNone ? globalData.clrBarFace : clrBarBorder);
  if (!bFlatBorder) pDC->Draw3dRect(rect, m_clrFrameB, m_clrToolBarEdge);
}

// ---------------------------------------------------------------- status bar

void CKitVisualManager2003::OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID,
                                                      UINT nStyle) {
  if (!m_bThemedStatusBar || !m_htStatus)
    CKitVisualManagerXP::OnDrawStatusBarPaneBorder(pDC, pBar, rectPane, uiID, nStyle);
  // The SBPS_NOBORDERS style suppresses the themed border; the flat look's version tests the same
  // bit for its own.
  if (m_htStatus && !(nStyle & SBPS_NOBORDERS)) DrawPart(m_htStatus, pDC, 1, 0, rectPane);
}

void CKitVisualManager2003::OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar* pBar, CRect rectSizeBox) {
  if (!m_htScrollBar) return CKitDefaultLook::OnDrawStatusBarSizeBox(pDC, pBar, rectSizeBox);
  DrawPart(m_htScrollBar, pDC, 10, 1, rectSizeBox);
}

// ---------------------------------------------------------------- tasks pane and toolbox

void CKitVisualManager2003::OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea) {
  if (IsLowColor()) return CKitDefaultLook::OnFillTasksPaneBackground(pDC, rectWorkArea);
  if (pDC) FG(pDC, rectWorkArea, m_clrTasksPaneA, m_clrTasksPaneB, TRUE);
}

// Special groups use the colours of the special caption; ordinary groups use their own pair, from
// B to A.
void CKitVisualManager2003::OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial) {
  if (IsLowColor()) return CKitVisualManagerXP::OnFillTasksGroupInterior(pDC, rect, bSpecial);
  if (!pDC) return;
  if (bSpecial)
    FG(pDC, rect, m_clrSpecialCaptionA, m_clrSpecialCaptionB, TRUE);
  else
    FG(pDC, rect, m_clrGroupAreaB, m_clrGroupAreaA, TRUE);
}

// Paints the caption background, then the text, then the collapse button. Groups in a toolbox have
// a flat strip with an expand box on the left; groups in a tasks pane have a rounded gradient with
// an arrow on the right.
void CKitVisualManager2003::OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted,
                                                    BOOL bIsSelected, BOOL bCanCollapse) {
  if (IsLowColor())
    return CKitVisualManagerXP::OnDrawTasksGroupCaption(pDC, pGroup, bIsHighlighted, bIsSelected, bCanCollapse);
  if (!pDC || !pGroup) return;
  // A copy, so trimming it for the expand box leaves the group's stored rectangle alone.
  CRect caption = pGroup->m_rectCaption;
  const CKitTasksPane* pane = pGroup->m_pPane;
  const bool toolbox = pane && pane->IsKindOf(RUNTIME_CLASS(CKitToolBoxEx));
  if (toolbox) {
    CRect r = caption;
    r.DeflateRect(1, 1, 1, 2);
    FG(pDC, r, S(m_clrToolBarA, 105), S(m_clrToolBarA, 120), TRUE);
    pDC->FillSolidRect(caption.left + 1, caption.bottom - 1, caption.Width() - 2, 1, S(m_clrToolBarA, 120));
    if (bCanCollapse) {
      // The box is 9 by 9 pixels. For a caption from (0,0) to (200,24), r is (1,1)-(199,22), its
      // centre is at y = 11, the box is (7,7)-(16,16) and the text starts at x = 22.
      const int top = r.CenterPoint().y - 4;
      CRect box(r.left + 6, top, r.left + 15, top + 9);
      OnDrawExpandingBox(pDC, box, !pGroup->m_bCollapsed, globalData.clrBarText);
      caption.left = box.right + 6;
      // The box already shows the state, so the text step is told that the group cannot collapse.
      bCanCollapse = FALSE;
    }
  } else {
    // The caption's top-left corner is rounded.
    POINT pts[7] = {{caption.left, caption.bottom},    {caption.left, caption.top + 4},
                    {caption.left + 1, caption.top + 2}, {caption.left + 2, caption.top + 1},
                    {caption.left + 4, caption.top},    {caption.right, caption.top},
                    {caption.right, caption.bottom}};
    CRgn outline;
    outline.CreatePolygonRgn(pts, 7, WINDING);
    const int saved = pDC->SaveDC();
    // RGN_AND narrows the clip already in force instead of replacing it, so a partial repaint
    // stays within its update area.
    pDC->SelectClipRgn(&outline, RGN_AND);
    if (pGroup->m_bSpecial)
      FG(pDC, caption, m_clrSpecialCaptionA, m_clrSpecialCaptionB, FALSE);
    else
      FG(pDC, caption, m_clrGroupCaptionB, m_clrGroupCaptionA, FALSE);
    pDC->RestoreDC(saved);
  }

  TasksCaptionText text;
  text.clrText = globalData.clrBarText;
  if (!toolbox) {
    // The hot colour applies only to a group that can collapse. An unset colour falls back to the
    // group border colour for special groups and to the highlight colour for the rest.
    text.clrText = (bCanCollapse && bIsHighlighted) ? pGroup->m_clrTextHot : pGroup->m_clrText;
    if (text.clrText == kNone) text.clrText = pGroup->m_bSpecial ? m_clrGroupBorder : globalData.clrHilite;
  }
  text.nFormat = DT_END_ELLIPSIS;
  text.bNarrowHidesName = TRUE;
  // A false result from the text step ends the caption without a collapse button.
  if (!DrawTasksGroupCaptionText(pDC, pGroup, caption, bCanCollapse, text)) return;
  // The collapse button is centred in the last caption-high square on the
  // right, rounded towards its right and bottom.
  const CSize glyph = CMenuImages::Size();
  const int h = caption.Height();
  // Example: for a caption ending at x = 200, 24 high, with a glyph 9 wide, the left edge is 200 -
  // 12 - 5 = 183. The max calls stop the cell from starting before the caption, and the next test
  // drops the button if it then overruns the far side.
  CRect cell(CPoint(std::max(static_cast<int>(caption.left), static_cast<int>(caption.right) - (h + 1) / 2 - (glyph.cx + 1) / 2),
                    std::max(static_cast<int>(caption.top), static_cast<int>(caption.bottom) - (h + 1) / 2 - (glyph.cy + 1) / 2)),
             glyph);
  if (cell.right > caption.right || cell.bottom > caption.bottom) return;
  if (bIsHighlighted) {
    CBrush* oldBrush = pDC->SelectObject(&globalData.brBarFace);
    pDC->Draw3dRect(cell, globalData.clrWindow, globalData.clrBarShadow);
    pDC->SelectObject(oldBrush);
  }
  DrawTasksGroupCollapseArrow(pDC, pGroup, cell.TopLeft());
}

// Draws separators itself and hands other tasks to the flat look, which reads
// globalData.clrHotText for a highlighted task without a hot colour of its own.
void CKitVisualManager2003::OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted,
                                       BOOL bIsSelected) {
  if (!pDC || !pTask) return;
  if (pTask->m_bSeparator) {
    const int y = pTask->m_rect.CenterPoint().y;
    CPen* old = pDC->SelectObject(&m_penSeparator);
    pDC->MoveTo(pTask->m_rect.left, y);
    pDC->LineTo(pTask->m_rect.right, y);
    pDC->SelectObject(old);
    return;
  }
  // Hot tasks take the highlight colour of this look for the one call.
  const COLORREF saved = globalData.clrHotText;
  // This value is shared by all drawing code, so it must be put back on every path out; a return
  // added between these lines would leave the colour changed for everyone.
  globalData.clrHotText = globalData.clrHilite;
  CKitVisualManagerXP::OnDrawTask(pDC, pTask, pIcons, bIsHighlighted, bIsSelected);
  globalData.clrHotText = saved;
}

void CKitVisualManager2003::OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL, BOOL) {
  if (!pDC) return;
  CPen* old = pDC->SelectObject(&m_penGroupBorder);
  pDC->MoveTo(rect.left, rect.top);
  // Right and bottom are exclusive, hence the -1. Each LineTo omits its last pixel, which the next
  // segment then draws as its first.
  pDC->LineTo(rect.right - 1, rect.top);
  pDC->LineTo(rect.right - 1, rect.bottom - 1);
  pDC->LineTo(rect.left, rect.bottom - 1);
  pDC->LineTo(rect.left, rect.top);
  pDC->SelectObject(old);
}

void CKitVisualManager2003::OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage,
                                                BOOL bHilited) {
  if (!pDC) return;
  CRect area = rect;
  // The background reaches nBorderSize pixels above the button, while the fill and frame keep to
  // the button itself.
  area.top -= nBorderSize;
  pDC->FillRect(area, &globalData.brBarFace);
  if (bHilited) {
    // The themed highlight is preferred when it is set; low colour uses the plain window colour.
    const COLORREF fill = IsLowColor()                        ? globalData.clrWindow
                          : m_clrThemedHighlight != kNone ? m_clrThemedHighlight
                                                              : m_clrHighlight;
    pDC->FillSolidRect(rect, fill);
    Frame(pDC, rect, m_clrMenuItemBorder);
  } else {
    Frame(pDC, rect, globalData.clrBarShadow);
  }
  const CSize glyph = CMenuImages::Size();
  CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(iImage),
                    CPoint(rect.left + (rect.Width() - glyph.cx) / 2, rect.top + (rect.Height() - glyph.cy) / 2));
}

void CKitVisualManager2003::OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) {
  if (!m_htTreeView) return CKitDefaultLook::OnDrawExpandingBox(pDC, rect, bIsOpened, colorBox);
  // State 2 is drawn for an opened box and 1 for a closed one. The box colour is used only when
  // there is no theme handle.
  DrawPart(m_htTreeView, pDC, 2, bIsOpened ? 2 : 1, rect);
}

BOOL CKitVisualManager2003::OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton) {
  // Checked decides the brush even when the button is highlighted too. TRUE is returned also when
  // nothing was painted.
  if (pDC && pButton && (pButton->IsHighlighted() || pButton->IsChecked()))
    OnFillHighlightedArea(pDC, rect, pButton->IsChecked() ? &m_brHighlightChecked : &m_brHighlight, nullptr);
  return TRUE;
}

BOOL CKitVisualManager2003::OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT) {
  if (pDC && pButton && (pButton->IsHighlighted() || pButton->IsChecked())) Frame(pDC, rect, m_clrMenuItemBorder);
  return TRUE;
}

// ---------------------------------------------------------------- auto-hide, smart docking, calendar

void CKitVisualManager2003::OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton* pButton) {
  if (IsLowColor() || !pButton) return CKitDefaultLook::OnFillAutoHideButtonBackground(pDC, rect, pButton);
  if (!pDC) return;
  // The active button uses the hot pair. The button's orientation is passed on so that the
  // gradient turns with it.
  if (pButton->IsActiveInGroup())
    FG(pDC, rect, m_clrHotA, m_clrHotB, pButton->IsHorizontal());
  else
    FG(pDC, rect, m_clrFrameB, m_clrFrameA, pButton->IsHorizontal());
}

void CKitVisualManager2003::GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground,
                                                           COLORREF& clrBaseGroupBorder) {
  if (IsLowColor()) {
    clrBaseGroupBackground = globalData.clrBarFace;
    clrBaseGroupBorder = globalData.clrBarShadow;
    return;
  }
  // Fixed greys, so outside low colour the docking guides do not follow the system colours.
  clrBaseGroupBackground = RGB(0xE4, 0xE4, 0xE4);
  clrBaseGroupBorder = RGB(0xB5, 0xB5, 0xB5);
}

COLORREF CKitVisualManager2003::GetSmartDockingMarkerColor() {
  if (!IsLowColor()) {
    // Asked of the style itself, so demoting the look's scheme leaves the markers alone.
    switch (GetThemeColorScheme()) {
      case 1: return RGB(61, 123, 241);
      case 2: return RGB(190, 146, 109);
      case 3: return RGB(134, 130, 169);
      default: break;
    }
  }
  return CKitVisualManager::GetSmartDockingMarkerColor();
}

void CKitVisualManager2003::GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors) {
  if (IsLowColor()) return CKitVisualManagerXP::GetCalendarColors(pCalendar, colors);
  // The flat look is not called on this path, so each field that is not assigned here keeps the
  // value the caller put in.
  colors.clrCaption = m_clrFrameA;
  colors.clrCaptionText = globalData.clrBarText;
  colors.clrSelected = m_bStandardScheme                 ? RGB(251, 230, 148)
                       : m_clrThemedHighlight != kNone ? m_clrThemedHighlight
                                                         : m_clrHighlight;
  colors.clrSelectedText = globalData.clrBarText;
  colors.clrTodayBorder = RGB(187, 85, 3);
}

// ---------------------------------------------------------------- calculator, edit box, controls

BOOL CKitVisualManager2003::OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton*, ButtonState state, int,
                                                   CKitCalculator* pCalculator) {
  if (!pDC) return TRUE;
  // Pressed and highlighted come before the dialog test, so a calculator in a dialog shows the
  // same feedback as one on a bar; only its resting buttons differ.
  if (state == ButtonPressed) {
    OnFillHighlightedArea(pDC, rect, &m_brHighlightDn, nullptr);
  } else if (state == ButtonHighlighted) {
    OnFillHighlightedArea(pDC, rect, &m_brHighlight, nullptr);
  } else if (pCalculator && pCalculator->IsDialogControl()) {
    FG(pDC, rect, globalData.clrBtnFace, globalData.clrBtnHilite, TRUE);
    Frame(pDC, rect, globalData.clrBtnShadow);
    return TRUE;
  } else {
    FG(pDC, rect, m_clrToolBarA, m_clrToolBarB, TRUE);
  }
  Frame(pDC, rect, m_clrToolBarA);
  return TRUE;
}

BOOL CKitVisualManager2003::OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString&, BOOL, CKitCalculator*) {
  if (!pDC) return TRUE;
  // Paints just the background and frame; the display text is passed in but not drawn.
  pDC->FillRect(rect, &globalData.brWindow);
  Frame(pDC, rect, m_clrToolBarA);
  return TRUE;
}

BOOL CKitVisualManager2003::OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit*, ButtonState state, COLORREF&) {
  if (!pDC) return TRUE;
  // The hot frame lies one pixel outside the button at the top, right and bottom, while its left
  // side stays on the button's own edge. The fill keeps to rect.
  CRect r = rect;
  r.top--;
  r.right++;
  r.bottom++;
  if (state == ButtonPressed || state == ButtonHighlighted) {
    OnFillHighlightedArea(pDC, rect, state == ButtonPressed ? &m_brHighlightDn : &m_brHighlight, nullptr);
    Frame(pDC, r, m_clrToolBarA);
  } else {
    FG(pDC, rect, globalData.clrBtnFace, globalData.clrBtnHilite, TRUE);
    Frame(pDC, rect, globalData.clrBarHilite);
  }
  return TRUE;
}

// Background shared with OnEraseControlBackground, which passes the parent's whole client area to
// it.
void CKitVisualManager2003::OnFillBarArea(CDC* pDC, CRect rect) {
  if (pDC) FG(pDC, rect, m_clrFrameA, m_clrFrameB, TRUE);
}

void CKitVisualManager2003::OnDrawControlClientEdge(CDC* pDC, CRect rect) {
  if (pDC) Frame(pDC, rect, m_clrMenuItemBorder);
}

COLORREF CKitVisualManager2003::OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive) {
  if (IsLowColor()) return CKitVisualManagerXP::OnFillControlCaption(pDC, rect, bActive);
  // Nothing calls this hook here, and no caller passes a control with a
  // gripper: the gripper flag counts as clear.
  if (pDC) FG(pDC, rect, m_clrCaptionStripB, m_clrCaptionStripA, TRUE);
  return globalData.clrBarHilite;
}

void CKitVisualManager2003::OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) {
  if (!pDC) return;
  // The cast yields null for a null control or another class, and such controls take the
  // background branch.
  auto* button = DYNAMIC_DOWNCAST(CKitButton, pCtrl);
  if (button && button->IsPressed()) {
    pDC->FillSolidRect(rect, m_clrPressedA != kNone ? m_clrPressedA : m_clrHighlightDn);
  } else if (button && (button->IsHighlighted() || button->IsPushed())) {
    pDC->FillSolidRect(rect, m_clrThemedHighlight != kNone ? m_clrThemedHighlight : m_clrHighlight);
  } else {
    CRect area = rect;
    CWnd* parent = pCtrl && pCtrl->GetSafeHwnd() ? pCtrl->GetParent() : nullptr;
    // The parent's client area is expressed in the control's coordinates, so the gradient lines up
    // with the parent's. For a control at (10,40) in a 200 by 100 parent the area is
    // (-10,-40)-(190,60).
    if (parent && parent->GetSafeHwnd()) {
      parent->GetClientRect(area);
      parent->MapWindowPoints(pCtrl, area);
    }
    OnFillBarArea(pDC, area);
  }
}

void CKitVisualManager2003::OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) {
  auto* button = DYNAMIC_DOWNCAST(CKitButton, pButtonCtrl);
  if (pDC && button && (button->IsHighlighted() || button->IsPushed() || button->IsChecked()))
    Frame(pDC, rect, m_clrMenuItemBorder);
}

void CKitVisualManager2003::OnDrawHeaderCtrlBorder(CWnd* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed,
                                                   BOOL bIsHighlighted) {
  if (!m_htHeader) return CKitDefaultLook::OnDrawHeaderCtrlBorder(pCtrl, pDC, rect, bIsPressed, bIsHighlighted);
  // Pressed outranks highlighted: state 3, then 2, then 1 at rest.
  DrawPart(m_htHeader, pDC, 1, bIsPressed ? 3 : bIsHighlighted ? 2 : 1, rect);
}

// ---------------------------------------------------------------- planner

COLORREF CKitVisualManager2003::OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday,
                                                     BOOL bIsSelected, BOOL bNoBorder) {
  if (IsLowColor() || !bIsToday)
    return CKitVisualManagerXP::OnFillPlannerCaption(pDC, pView, rect, bIsToday, bIsSelected, bNoBorder);
  if (!pDC) return globalData.clrBtnText;
  // After deflating, rect.bottom is the last row of the original rectangle, so the line drawn
  // there sits directly under the gradient and still inside the caption.
  rect.DeflateRect(1, 1);
  FG(pDC, rect, m_clrPlannerCaption, globalData.clrBtnFace, TRUE);
  CPen* old = pDC->SelectObject(&m_penPlannerCaptionLine);
  pDC->MoveTo(rect.left, rect.bottom);
  pDC->LineTo(rect.right, rect.bottom);
  pDC->SelectObject(old);
  return globalData.clrBtnText;
}

void CKitVisualManager2003::OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect) {
  if (IsLowColor()) return CKitVisualManagerXP::OnDrawPlannerTimeLine(pDC, pView, rect);
  if (!pDC) return;
  FG(pDC, rect, m_clrPlannerCaption, globalData.clrBtnFace, TRUE);
  CPen* old = pDC->SelectObject(&m_penPlannerCaptionLine);
  pDC->MoveTo(rect.left, rect.bottom);
  pDC->LineTo(rect.right, rect.bottom);
  pDC->SelectObject(old);
}

// Base colour for both the planner's cells and their lines: the planner's own background if one is
// set, else the look's. Time outside working hours passes through GetPlannerWorkColor.
COLORREF CKitVisualManager2003::PlannerColor(CKitPlannerView* pView, BOOL bWorkingHours) {
  COLORREF colour = m_clrPlannerWork;
  if (pView && pView->GetPlanner() && pView->GetPlanner()->GetBackgroundColor() != CLR_DEFAULT)
    colour = pView->GetPlanner()->GetBackgroundColor();
  return bWorkingHours ? colour : GetPlannerWorkColor(colour);
}

void CKitVisualManager2003::OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours) {
  if (IsLowColor()) return CKitDefaultLook::OnFillPlanner(pDC, pView, rect, bWorkingHours);
  if (pDC) pDC->FillSolidRect(rect, PlannerColor(pView, bWorkingHours));
}

COLORREF CKitVisualManager2003::GetPlannerLineColor(CKitPlannerView* pView, BOOL bWorkingHours, BOOL bHourLine) {
  if (IsLowColor()) return CKitPlannerLook::GetPlannerLineColor(pView, bWorkingHours, bHourLine);
  // Lines are scaled from the colour of the cells they cross, so they follow a custom background;
  // hour lines use 85 percent and the others 95.
  return S(PlannerColor(pView, bWorkingHours), bHourLine ? 85 : 95);
}

// ---------------------------------------------------------------- remaining control parts

void CKitVisualManager2003::OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter) {
  if (IsLowColor()) return CKitDefaultLook::OnDrawOutlookBarSplitter(pDC, rectSplitter);
  if (!pDC) return;
  FG(pDC, rectSplitter, m_clrCaptionStripB, m_clrCaptionStripA, TRUE);
  // Ten dots are spaced by size and centred. A splitter 7 high gives size 4 and dots of 2 pixels,
  // starting 20 pixels left of the centre. A height of 3 or less shows only the gradient.
  const int size = rectSplitter.Height() - 3;
  if (size <= 0) return;
  const int dot = size / 2;
  int x = rectSplitter.CenterPoint().x - size * 10 / 2;
  const int y = rectSplitter.top + 2;
  for (int i = 0; i < 10; ++i, x += size) {
    // The light dot goes first, one pixel down and right, so the dark one drawn over it leaves a
    // light rim.
    pDC->FillSolidRect(x + 1, y + 1, dot, dot, globalData.clrBtnHilite);
    pDC->FillSolidRect(x, y, dot, dot, m_clrGripperDark);
  }
}

void CKitVisualManager2003::OnDrawControlExpandBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) {
  if (IsLowColor()) return CKitVisualManager::OnDrawControlExpandBox(pDC, rect, bIsOpened, colorBox);
  if (!pDC) return;
  // An even box keeps the plus sign centred.
  if (rect.Width() % 2) rect.right++;
  if (rect.Height() % 2) rect.bottom++;
  DM dm(*pDC);
  dm.FillGradientByAngle(rect, kWhite, m_clrToolBarA, 45);
  // The light pen draws the left and top edges. The dark pen carries on from the point reached, so
  // the order of these calls must stay.
  CPen* old = pDC->SelectObject(&m_penExpandBoxLight);
  pDC->MoveTo(rect.left, rect.bottom - 1);
  pDC->LineTo(rect.left, rect.top);
  pDC->LineTo(rect.right - 1, rect.top);
  pDC->SelectObject(&m_penExpandBoxDark);
  pDC->LineTo(rect.right - 1, rect.bottom - 1);
  pDC->LineTo(rect.left, rect.bottom - 1);
  const CPoint c = rect.CenterPoint();
  // A 9 by 9 box grows to 10 by 10, which gives half = 2 and a stroke over x = 3 to 7 around the
  // centre at 5. The extra 1 makes up for the end point LineTo leaves out.
  const int half = rect.Width() / 2 - 3;
  pDC->MoveTo(c.x - half, c.y);
  pDC->LineTo(c.x + half + 1, c.y);
  // The vertical stroke makes a plus for a closed box; an opened one keeps just the minus.
  if (!bIsOpened) {
    const int halfV = rect.Height() / 2 - 3;
    pDC->MoveTo(c.x, c.y - halfV);
    pDC->LineTo(c.x, c.y + halfV + 1);
  }
  pDC->SelectObject(old);
}

void CKitVisualManager2003::OnFillControlFace(CWnd* pCtrl, CDC* pDC, CRect rect) {
  // The header theme handle decides for face and border alike, so both come from the default look
  // or both from here.
  if (IsLowColor() || !m_htHeader) return CKitDefaultLook::OnFillControlFace(pCtrl, pDC, rect);
  if (pDC) pDC->FillRect(rect, &globalData.brBtnFace);
}

void CKitVisualManager2003::OnDrawControlFaceBorder(CWnd* pCtrl, CDC* pDC, CRect& rect) {
  if (IsLowColor() || !m_htHeader) return CKitDefaultLook::OnDrawControlFaceBorder(pCtrl, pDC, rect);
  DrawPart(m_htHeader, pDC, 1, 1, rect);
}
