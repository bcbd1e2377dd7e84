// The default look of tab windows: the strip, each tab's outline by style,
// its fill, edges and content, the tab window's buttons and frame colours.
#include "kitdefaultlook.h"

#include <algorithm>
#include <vector>

#include <win/assert.h>

#include "kitcontrols.h"
#include "kitglobals.h"
#include "kittabs.h"

namespace {

// The room a tab needs beside its image before anything is drawn in it, and the inset slanted tabs
// take off the right of their content.
constexpr int kMargin = CKitBaseTabWnd::TAB_IMAGE_MARGIN;

bool IsSlanted(const CKitBaseTabWnd* w) { return w->IsStyle4Tab() || w->IsStyle5Tab(); }

// The earlier pen goes back before returning, so the caller may destroy its pen afterwards. LineTo
// leaves out the end point, so a line from x 0 to x 5 paints pixels 0 to 4.
void PenLine(CDC* pDC, CPen& pen, CPoint from, CPoint to) {
  CPen* old = pDC->SelectObject(&pen);
  pDC->MoveTo(from);
  pDC->LineTo(to);
  pDC->SelectObject(old);
}

// Runs a fill with the DC clipped to a polygon and gives the earlier clip back.
template <typename Fill>
void WithPolygonClip(CDC* pDC, std::vector<POINT>& pts, Fill fill) {
  CRgn region;
  region.CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), WINDING);
  // The state is saved before the clip changes, because RestoreDC is what brings the earlier clip
  // back. RGN_AND only narrows the present clip, so a fill can't escape a limit the caller has
  // already set.
  const int saved = pDC->SaveDC();
  pDC->SelectClipRgn(&region, RGN_AND);
  fill();
  pDC->RestoreDC(saved);
}

// What drawing one tab needs from its caller.
struct TabPaint {
  CKitDefaultLook& look;
  CDC* pDC;
  // A working copy: DrawFlatTab moves its edge by a pixel, which OnDrawTab's own rectangle doesn't
  // see.
  CRect rectTab;
  int iTab;
  BOOL bIsActive;
  const CKitBaseTabWnd* pTabWnd;
  // True when the strip lies above the window area. The shapes are mirrored vertically for the
  // other location.
  bool top;
  // The tab's own colour, or -1 when it has none and the look chooses.
  COLORREF clrTab;
  CRect strip;  // the tab strip, which no tab is drawn past
};

// A flat tab: a trapezoid whose slanted sides take half the strip's height.
// Answers where its content goes.
CRect DrawFlatTab(TabPaint& t) {
  // With a strip 20 high, h is 10: a top tab from x 0 to 80 has its foot at 0 and 80 and its upper
  // corners at 10 and 70.
  const int h = t.pTabWnd->GetTabsHeight() / 2;
  std::vector<POINT> pts;
  CRect content;
  if (t.top) {
    t.rectTab.top++;
    const CRect& r = t.rectTab;
    pts = {{r.left + h, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right - h, r.top}};
    content = t.rectTab;
    content.left += 2;
  } else {
    t.rectTab.bottom--;
    const CRect& r = t.rectTab;
    pts = {{r.left, r.top}, {r.left + h, r.bottom}, {r.right - h, r.bottom}, {r.right, r.top}};
    content = t.rectTab;
  }
  CBrush own;
  CBrush* oldBrush = nullptr;
  // An active tab, or one without a colour of its own, is filled with whatever brush the caller
  // has selected. The outline is drawn in the caller's pen in every case.
  if (!t.bIsActive && t.clrTab != (COLORREF)-1) {
    own.CreateSolidBrush(t.clrTab);
    oldBrush = t.pDC->SelectObject(&own);
  }
  t.pDC->Polygon(pts.data(), static_cast<int>(pts.size()));
  // The brush must leave the DC before own is destroyed at the end of the function, since GDI
  // doesn't delete an object that is still selected.
  if (oldBrush) t.pDC->SelectObject(oldBrush);
  return content;
}

// The outline of a tab with sloped sides: two lines per pixel step, then
// one, rounded at the foot, as pairs of points from the left foot round to
// the right one. Narrows content to the space between the slopes.
std::vector<POINT> Style67Outline(const TabPaint& t, CRect& content) {
  const int L = t.rectTab.left, T = t.rectTab.top, R = t.rectTab.right, B = t.rectTab.bottom;
  // The shape is built for a bottom tab, wide at T and narrow at B, and mirrored at the end for a
  // top one. Both sides are kept as pairs of points, one pair for each line to draw.
  std::vector<POINT> left = {{L, T}, {L, T + 2}}, right = {{R, T}, {R, T + 2}};
  int xl = L + 1, xr = R - 1, y = T + 2;
  // The steep part moves inward one pixel for every two rows. For a tab from 0 to 100 and 20 high
  // it runs seven times, from y 2 to 16, and leaves xl at 8 and xr at 92.
  while (y < B - 4) {
    left.insert(left.end(), {{xl, y}, {xl, y + 2}});
    right.insert(right.end(), {{xr, y}, {xr, y + 2}});
    ++xl, --xr, y += 2;
  }
  // A top tab starts its last slope one pixel further out on both sides. In the example xl becomes
  // 7 and xr 93, so the content spans 6 to 94, against 7 to 93 in a bottom tab.
  if (t.top) --xl, ++xr;
  content.left = xl - 1;
  content.right = xr + 1;
  while (y < B - 1) {
    left.insert(left.end(), {{xl, y}, {xl + 1, y + 1}});
    right.insert(right.end(), {{xr, y}, {xr - 1, y + 1}});
    // True only in the last step of this loop, at y = B - 2, where a short level line leads from
    // the slope into the closing edge.
    if (y + 2 == B) {
      left.insert(left.end(), {{xl + 1, y + 1}, {xl + 3, y + 1}});
      right.insert(right.end(), {{xr, y + 1}, {xr - 2, y + 1}});
    }
    ++xl, --xr, ++y;
  }
  // Each side ends in a single point. Once the right side is appended in reverse, these two become
  // neighbours and form the pair for the closing edge, (12, 20) to (88, 20) in the example. That
  // keeps the number of points even.
  left.push_back({xl + 2, B});
  right.push_back({xr - 2, B});
  std::vector<POINT> pts = left;
  pts.insert(pts.end(), right.rbegin(), right.rend());
  if (t.top)
    for (POINT& p : pts) p.y = T + B - p.y;
  return pts;
}

// A tab with sloped sides: filled inside its outline, then the outline's
// line pairs. Answers where its content goes.
CRect DrawStyle67Tab(TabPaint& t) {
  CRect content = t.rectTab;
  std::vector<POINT> pts = Style67Outline(t, content);
  NV_ASSERT(pts.size() % 2 == 0, "the outline is made of line pairs");
  CBrush fill(t.clrTab == (COLORREF)-1 ? globalData.clrBtnFace : t.clrTab);
  // The same points serve twice: in sequence as the polygon to fill, then two by two as the lines
  // drawn over that fill.
  WithPolygonClip(t.pDC, pts,
                  [&] { t.look.OnFillTab(t.pDC, t.rectTab, &fill, t.iTab, t.bIsActive, t.pTabWnd); });

  CPen pen(PS_SOLID, 1, globalData.clrBarShadow);
  const int centre = t.rectTab.CenterPoint().x;
  for (size_t i = 0; i + 1 < pts.size(); i += 2) {
    POINT a = pts[i], b = pts[i + 1];
    // A rectangle's right coordinate lies just outside it, so lines in the right half move one
    // pixel left to stay inside the tab. The closing edge crosses the centre and isn't moved.
    if (a.x > centre && b.x > centre) --a.x, --b.x;
    // Sloped and upright lines are drawn downward whichever way their pair runs, so the pixel
    // LineTo leaves out is at the lower end on both sides.
    if (a.y > b.y) std::swap(a, b);
    PenLine(t.pDC, pen, a, b);
  }
  return content;
}

// The outline of a slanted tab (styles 4 and 5), cut at the strip's right
// end; clipped tells whether it was.
struct SlantedOutline {
  std::vector<POINT> pts;
  bool clipped = false;
};

SlantedOutline MakeSlantedOutline(const TabPaint& t) {
  const int L = t.rectTab.left, T = t.rectTab.top, R = t.rectTab.right, B = t.rectTab.bottom;
  const int h = t.rectTab.Height();
  SlantedOutline o;
  // For a top tab from x 100 to 200 and y 0 to 20, the foot is (100, 20), the slope climbs at 45
  // degrees from (104, 18) to (120, 2), and the upper edge runs from (124, 0) to (198, 0).
  // DrawSlantedTabEdges picks corners by index, so their order and number must stay.
  o.pts = {{L, B}, {L + 2, B - 1}, {L + 4, B - 2}, {L + h, T + 2}, {L + h + 4, T}, {R - 2, T}, {R, T + 2}, {R, B}};
  for (POINT& p : o.pts) {
    // Corners past the strip collapse onto its right end. With a strip ending at 150, the corners
    // at 198 and 200 all move to 150 and the shape closes there upright.
    if (p.x > t.strip.right) {
      p.x = t.strip.right;
      o.clipped = true;
    }
    if (!t.top) p.y = B + T - p.y - 1;
  }
  return o;
}

// The fill of a 3D tab: inside the slanted outline, else inside its edges.
void Fill3DTab(TabPaint& t, const bool slanted, std::vector<POINT>& pts) {
  // The brush carries the tab's colour or the button face. OnFillTab may still pass over it and
  // paint an active tab white.
  CBrush fill(t.clrTab == (COLORREF)-1 ? globalData.clrBtnFace : t.clrTab);
  if (slanted) {
    WithPolygonClip(t.pDC, pts,
                    [&] { t.look.OnFillTab(t.pDC, t.rectTab, &fill, t.iTab, t.bIsActive, t.pTabWnd); });
    return;
  }
  // The outer columns and the row at the tab's outer end are left for the edges, which are drawn
  // later.
  CRect rectFill = t.rectTab;
  rectFill.DeflateRect(1, 0);
  if (t.top)
    rectFill.top++;
  else
    rectFill.bottom--;
  rectFill.right = std::min(rectFill.right, t.strip.right);
  t.look.OnFillTab(t.pDC, rectFill, &fill, t.iTab, t.bIsActive, t.pTabWnd);
}

// Each slanted tab passes under its left neighbour: the clip built here
// stays for the tabs drawn after it. Draws the tab's outline in the
// current pen.
void ClipAndOutlineSlantedTab(TabPaint& t, const SlantedOutline& o) {
  CDC* pDC = t.pDC;
  const int T = t.rectTab.top, R = t.rectTab.right, B = t.rectTab.bottom;
  // Nothing may be painted left of the strip, where a partly scrolled tab would otherwise run out.
  // Without a window there is no client area to measure.
  if (t.pTabWnd->GetSafeHwnd()) {
    CRect client;
    t.pTabWnd->GetClientRect(client);
    pDC->ExcludeClipRect(client.left, client.top, t.strip.left - 1, client.bottom);
  }
  if (!t.bIsActive && t.iTab > 0 && t.iTab != t.pTabWnd->GetFirstVisibleTabNum()) {
    // With a tab at x 100 and 20 high, everything left of x 110 is cut away, so the lower part of
    // its slope disappears beneath the left neighbour. The active tab and the first visible one
    // keep their whole slope.
    CRect under(t.strip.left, t.strip.top, t.rectTab.left + t.rectTab.Height() - 10, t.strip.bottom);
    if (t.top)
      under.bottom++;
    else
      under.top--;
    pDC->ExcludeClipRect(under);
  }
  pDC->Polyline(o.pts.data(), static_cast<int>(o.pts.size()));
  // A cut outline gets an upright line at the strip's end to close it.
  if (o.clipped) {
    pDC->MoveTo(t.strip.right, T);
    pDC->LineTo(t.strip.right, B);
  }
  pDC->ExcludeClipRect(R, t.strip.top, t.strip.right, t.strip.bottom);
}

// The lit and shaded edges that make a tab look raised.
struct TabPens {
  CPen light{PS_SOLID, 1, globalData.clrBarHilite};
  CPen shadow{PS_SOLID, 1, globalData.clrBarShadow};
  CPen dark{PS_SOLID, 1, globalData.clrBarDkShadow};
};

void DrawSlantedTabEdges(TabPaint& t, const SlantedOutline& o, TabPens& pens, BOOL bDoubleEdge) {
  CDC* pDC = t.pDC;
  NV_ASSERT(o.pts.size() == 8, "a slanted outline has eight corners");
  // A bottom tab gets just its right edge, one pixel inside the outline, and not even that when
  // the strip has cut it off. For an active tab the line stops a pixel sooner, next to the window
  // area.
  if (!t.top) {
    if (o.clipped) return;
    pDC->MoveTo(o.pts[6].x - 1, o.pts[6].y);
    pDC->LineTo(o.pts[7].x - 1, o.pts[7].y + (t.bIsActive ? 1 : 0));
    return;
  }
  const POINT* p = o.pts.data();
  auto line = [&](int x1, int y1, int x2, int y2) {
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
  };
  line(p[2].x, p[2].y + 1, p[3].x + 1, p[3].y);
  line(p[3].x + 1, p[3].y + 1, p[3].x + 2, p[3].y + 1);
  line(p[3].x + 2, p[3].y, p[3].x + 4, p[3].y);
  line(p[4].x, p[4].y + 1, p[5].x + 1, p[5].y + 1);
  if (!t.bIsActive && !o.clipped && bDoubleEdge) {
    // The shadow pen stays selected, so the right edge below is drawn in it too. In the other
    // cases that edge keeps the light pen Draw3DTab selected.
    pDC->SelectObject(&pens.shadow);
    line(p[6].x - 2, p[6].y - 1, p[6].x - 1, p[6].y - 1);
  }
  line(p[6].x - 1, p[6].y, p[7].x - 1, p[7].y);
}

void DrawSquareTabEdges(TabPaint& t, TabPens& pens, BOOL bDoubleEdge) {
  CDC* pDC = t.pDC;
  const int L = t.rectTab.left, T = t.rectTab.top, R = t.rectTab.right, B = t.rectTab.bottom;
  // The narrower clip lasts until the RestoreDC in Draw3DTab.
  if (R > t.strip.right) pDC->IntersectClipRect(t.strip);
  const bool twoEdges = bDoubleEdge != FALSE;
  if (t.top) {
    const int foot = t.bIsActive ? B : B - 1;
    // One continuous path goes up the right side, over the cut corners and down the left. Changing
    // the pen doesn't move the current position, so the lit half starts exactly where the dark
    // half ended.
    pDC->SelectObject(twoEdges ? &pens.dark : &pens.shadow);
    pDC->MoveTo(R, foot);
    pDC->LineTo(R, T + 2);
    pDC->LineTo(R - 2, T);
    pDC->SelectObject(twoEdges ? &pens.light : &pens.shadow);
    pDC->LineTo(L + 2, T);
    pDC->LineTo(L, T + 2);
    pDC->LineTo(L, B);
    if (twoEdges) {
      pDC->SelectObject(&pens.shadow);
      pDC->MoveTo(R - 1, foot);
      pDC->LineTo(R - 1, T + 1);
    }
    return;
  }
  pDC->SelectObject(twoEdges ? &pens.light : &pens.shadow);
  pDC->MoveTo(L, T);
  pDC->LineTo(L, B - 2);
  pDC->SelectObject(twoEdges ? &pens.dark : &pens.shadow);
  pDC->LineTo(L + 2, B);
  pDC->LineTo(R - 2, B);
  pDC->LineTo(R, B - 2);
  pDC->LineTo(R, T - 1);
  if (twoEdges) {
    pDC->SelectObject(&pens.shadow);
    const POINT inner[] = {{L + 3, B - 1}, {R - 2, B - 1}, {R - 1, B - 2}, {R - 1, T - 1}};
    pDC->Polyline(inner, 4);
  }
}

// The active tab runs into the window area without an edge between.
void JoinActiveTab(TabPaint& t, bool slanted) {
  const int L = t.rectTab.left, T = t.rectTab.top, R = t.rectTab.right, B = t.rectTab.bottom;
  // Two rows just outside the tab, on the window's side: a top tab ending at y 20 paints rows 20
  // and 21, a bottom tab starting there paints 18 and 19.
  CRect join(L, t.top ? B : T - 2, R, t.top ? B + 2 : T);
  COLORREF color = t.clrTab;
  if (slanted) {
    join.OffsetRect(1, 0);
    join.left++;
    if (color == (COLORREF)-1) color = RGB(255, 255, 255);
  }
  if (color == (COLORREF)-1)
    t.pDC->FillRect(join, &globalData.brBarFace);
  else
    t.pDC->FillSolidRect(join, color);
}

// A raised tab, square or slanted. Answers FALSE for a tab that would show
// only a sliver at either end of the strip, which is left out.
bool Draw3DTab(TabPaint& t, CRect& content) {
  const bool slanted = IsSlanted(t.pTabWnd);
  const int h = t.rectTab.Height();
  // An inactive style 4 tab other than the first needs its height as extra room, as its slope is
  // mostly covered. With a strip ending at 300 and tabs 20 high, such a tab is left out when it
  // starts beyond 270, an active one when it starts beyond 290.
  const int extra = t.pTabWnd->IsStyle4Tab() && t.iTab != 0 && !t.bIsActive ? h : 0;
  if (t.strip.right < t.rectTab.left + extra + 10 || t.strip.left >= t.rectTab.right - 10) return false;

  SlantedOutline outline;
  if (slanted) outline = MakeSlantedOutline(t);
  // A square tab without its own colour is not filled, unless the look asks for all tabs to be;
  // what was painted behind it shows through.
  if (t.clrTab != (COLORREF)-1 || slanted || t.look.m_bFillAllTabs) Fill3DTab(t, slanted, outline.pts);
  if (slanted) ClipAndOutlineSlantedTab(t, outline);

  TabPens pens;
  CPen* oldPen = t.pDC->SelectObject(&pens.light);
  // Saved after the slanted clip was set, so restoring takes back the pens and a square tab's clip
  // but leaves the slanted clip in force for the content.
  const int saved = t.pDC->SaveDC();
  if (slanted)
    DrawSlantedTabEdges(t, outline, pens, t.look.m_b3DTabsDoubleEdge);
  else
    DrawSquareTabEdges(t, pens, t.look.m_b3DTabsDoubleEdge);
  t.pDC->RestoreDC(saved);
  t.pDC->SelectObject(oldPen);

  if (t.bIsActive) JoinActiveTab(t, slanted);
  if (slanted) {
    // The content starts past the slope. At a height of 24 that is 24 pixels in, but 18 for an
    // active style 5 tab, which adds the margin again when it has an image.
    const bool active5 = t.bIsActive && t.pTabWnd->IsStyle5Tab();
    content.left += active5 ? h * 3 / 4 : h;
    content.right -= active5 ? kMargin * 3 / 4 : kMargin;
    if (active5 && t.pTabWnd->HasImage(t.iTab)) content.left += kMargin;
  }
  return true;
}

}  // namespace

void CKitDefaultLook::OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd*) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

BOOL CKitDefaultLook::OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) {
  if (!pTabWnd) return FALSE;
  // The answer depends on the active tab's colour alone, so a call without a DC still tells
  // whether the frame would be painted. FALSE means nothing was painted.
  const COLORREF color = pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab());
  if (color == (COLORREF)-1) return FALSE;
  if (pDC) pDC->FillSolidRect(rect, color);
  return TRUE;
}

void CKitDefaultLook::GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                                          COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                          COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack) {
  const bool dialog = pTabWnd != nullptr && pTabWnd->IsDialogControl();
  // Only style 4 lets the active tab's colour become the face colour. A null window counts as
  // neither a dialog control nor style 4 and gets the bar colours.
  const COLORREF active =
      pTabWnd != nullptr && pTabWnd->IsStyle4Tab() ? pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab()) : (COLORREF)-1;
  clrFace = active != (COLORREF)-1 ? active : dialog ? globalData.clrBtnFace : globalData.clrBarFace;
  clrDark = dialog ? globalData.clrBtnShadow : globalData.clrBarShadow;
  clrBlack = dialog ? globalData.clrBtnText : globalData.clrBarText;
  clrHighlight = dialog ? globalData.clrBtnHilite : globalData.clrBarHilite;
  clrDarkShadow = dialog ? globalData.clrBtnDkShadow : globalData.clrBarDkShadow;
  clrLight = dialog ? globalData.clrBtnLight : globalData.clrBarLight;
  // The brushes handed out belong to globalData; the caller must not delete them.
  pbrFace = dialog ? &globalData.brBtnFace : &globalData.brBarFace;
  pbrBlack = &globalData.brBtnDkShadow;
}

void CKitDefaultLook::OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                                  const CKitBaseTabWnd* pTabWnd) {
  if (!pDC) return;
  // The active tab of the light styles stands out white, except where white
  // is the text colour.
  if (bIsActive && pTabWnd &&
      (IsSlanted(pTabWnd) || pTabWnd->IsStyle67Tab()) && pTabWnd->GetTabBkColor(iTab) == (COLORREF)-1 &&
      !globalData.bIsBlackHighContrast) {
    pDC->FillSolidRect(rectFill, RGB(255, 255, 255));
    return;
  }
  if (pbrFill) pDC->FillRect(rectFill, pbrFill);
}

void CKitDefaultLook::OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton*, CKitBaseTabWnd*) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

void CKitDefaultLook::OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT uiState,
                                              CKitBaseTabWnd*) {
  if (!pDC) return;
  // The caller gets the inner rectangle back through rect. A 16 by 16 button gives (2, 2, 14, 14),
  // and (4, 4, 14, 14) when pressed, which moves a centred glyph down and to the right.
  if ((pButton && pButton->IsPressed()) || (uiState & ODS_SELECTED)) {
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarHilite);
    rect.left += 2;
    rect.top += 2;
  } else {
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarDkShadow);
  }
  rect.DeflateRect(2, 2);
}

void CKitDefaultLook::OnDrawTabContent(CDC* pDC, CRect rectTab, int iTab, BOOL /*bIsActive*/,
                                         const CKitBaseTabWnd* pTabWnd, COLORREF clrText) {
  if (!pDC || !pTabWnd) return;
  CString label;
  pTabWnd->GetTabLabel(iTab, label);
  const UINT noPrefix = pTabWnd->IsLabelNoPrefix() ? DT_NOPREFIX : 0;
  // A flat tab shows its label alone, in the DC's present text colour; clrText and any icon are
  // passed over.
  if (pTabWnd->IsFlatTab()) {
    pDC->DrawText(label, rectTab, DT_SINGLELINE | DT_CENTER | DT_VCENTER | noPrefix);
    return;
  }

  const int icon = pTabWnd->GetTabIcon(iTab);
  const HICON hicon = pTabWnd->GetTabHicon(iTab);
  const CSize imageSize = pTabWnd->GetImageSize();
  // Without an icon the image takes no width, so the label moves to the left. A tab narrower than
  // image plus margin shows neither image nor label.
  const int imageWidth = icon == -1 && hicon == nullptr ? 0 : imageSize.cx;
  if (rectTab.Width() < imageWidth + kMargin) return;

  // An image 16 wide covers 4 to 20 from the tab's left and the label starts at 22, two pixels
  // after it. An icon handle takes precedence over the image list.
  const CPoint pt(rectTab.left + 4, rectTab.top + (rectTab.Height() - imageSize.cy) / 2);
  if (hicon)
    pDC->DrawState(pt, imageSize, hicon, DSS_NORMAL);
  else if (CImageList* images = pTabWnd->GetImageList(); images && icon >= 0)
    images->Draw(pDC, icon, pt, ILD_TRANSPARENT);

  CRect text = rectTab;
  text.left += imageWidth + 6;
  if (clrText != (COLORREF)-1) pDC->SetTextColor(clrText);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | noPrefix;
  if (IsSlanted(pTabWnd)) format |= DT_CENTER;
  pDC->DrawText(label, text, format);
}

void CKitDefaultLook::OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive,
                                  const CKitBaseTabWnd* pTabWnd) {
  if (!pDC || !pTabWnd) return;
  TabPaint t{*this,   pDC, rectTab, iTab, bIsActive, pTabWnd, pTabWnd->GetLocation() == CKitBaseTabWnd::LOCATION_TOP,
             pTabWnd->GetTabBkColor(iTab), CRect()};
  pTabWnd->GetTabsRect(t.strip);
  CRect content = rectTab;
  if (pTabWnd->IsFlatTab())
    content = DrawFlatTab(t);
  else if (pTabWnd->IsStyle67Tab())
    content = DrawStyle67Tab(t);
  else if (!Draw3DTab(t, content))
    return;

  const COLORREF textColor = pTabWnd->GetTabTextColor(iTab);
  // Kept before either this function or OnDrawTabContent, which can be overridden, changes the
  // colour, and put back at the end.
  const COLORREF oldText = pDC->GetTextColor();
  // The tab's own text colour applies only while it is inactive. The -1 passed to OnDrawTabContent
  // then tells it to leave the DC's colour as it is.
  if (textColor != (COLORREF)-1 && !bIsActive) pDC->SetTextColor(textColor);
  if (IsSlanted(pTabWnd)) content.right = std::min(content.right, t.strip.right - 2);
  OnDrawTabContent(pDC, content, iTab, bIsActive, pTabWnd, (COLORREF)-1);
  pDC->SetTextColor(oldText);
}
