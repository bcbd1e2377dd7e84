// The default look of tab windows: the strip, each tab's outline by style,
// its fill, edges and content, the tab window's buttons and frame colours.
#include "kitdefaultlook.h"

#include <algorithm>
#include <vector>

#include "kitcontrols.h"
#include "kitglobals.h"
#include "kittabs.h"

namespace {

constexpr int kMargin = CKitBaseTabWnd::TAB_IMAGE_MARGIN;

bool IsSlanted(const CKitBaseTabWnd* w) { return w->IsStyle4Tab() || w->IsStyle5Tab(); }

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
  const int saved = pDC->SaveDC();
  pDC->SelectClipRgn(&region, RGN_AND);
  fill();
  pDC->RestoreDC(saved);
}

}  // namespace

void CKitDefaultLook::OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd*) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

BOOL CKitDefaultLook::OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) {
  if (!pTabWnd) return FALSE;
  const COLORREF color = pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab());
  if (color == (COLORREF)-1) return FALSE;
  if (pDC) pDC->FillSolidRect(rect, color);
  return TRUE;
}

void CKitDefaultLook::GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                                          COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                          COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack) {
  const bool dialog = pTabWnd != nullptr && pTabWnd->IsDialogControl();
  const COLORREF active =
      pTabWnd != nullptr && pTabWnd->IsStyle4Tab() ? pTabWnd->GetTabBkColor(pTabWnd->GetActiveTab()) : (COLORREF)-1;
  clrFace = active != (COLORREF)-1 ? active : dialog ? globalData.clrBtnFace : globalData.clrBarFace;
  clrDark = dialog ? globalData.clrBtnShadow : globalData.clrBarShadow;
  clrBlack = dialog ? globalData.clrBtnText : globalData.clrBarText;
  clrHighlight = dialog ? globalData.clrBtnHilite : globalData.clrBarHilite;
  clrDarkShadow = dialog ? globalData.clrBtnDkShadow : globalData.clrBarDkShadow;
  clrLight = dialog ? globalData.clrBtnLight : globalData.clrBarLight;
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
  if (pTabWnd->IsFlatTab()) {
    pDC->DrawText(label, rectTab, DT_SINGLELINE | DT_CENTER | DT_VCENTER | noPrefix);
    return;
  }

  const int icon = pTabWnd->GetTabIcon(iTab);
  const HICON hicon = pTabWnd->GetTabHicon(iTab);
  const CSize imageSize = pTabWnd->GetImageSize();
  const int imageWidth = icon == -1 && hicon == nullptr ? 0 : imageSize.cx;
  if (rectTab.Width() < imageWidth + kMargin) return;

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
  const bool top = pTabWnd->GetLocation() == CKitBaseTabWnd::LOCATION_TOP;
  const COLORREF clrTab = pTabWnd->GetTabBkColor(iTab);
  CRect strip;
  pTabWnd->GetTabsRect(strip);
  CRect content = rectTab;

  if (pTabWnd->IsFlatTab()) {
    // A trapezoid whose slanted sides take half the strip's height.
    const int h = pTabWnd->GetTabsHeight() / 2;
    std::vector<POINT> pts;
    if (top) {
      rectTab.top++;
      const CRect& r = rectTab;
      pts = {{r.left + h, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right - h, r.top}};
      content = rectTab;
      content.left += 2;
    } else {
      rectTab.bottom--;
      const CRect& r = rectTab;
      pts = {{r.left, r.top}, {r.left + h, r.bottom}, {r.right - h, r.bottom}, {r.right, r.top}};
      content = rectTab;
    }
    CBrush own;
    CBrush* oldBrush = nullptr;
    if (!bIsActive && clrTab != (COLORREF)-1) {
      own.CreateSolidBrush(clrTab);
      oldBrush = pDC->SelectObject(&own);
    }
    pDC->Polygon(pts.data(), static_cast<int>(pts.size()));
    if (oldBrush) pDC->SelectObject(oldBrush);
  } else if (pTabWnd->IsStyle67Tab()) {
    // Sloped sides: two lines per pixel step, then one, rounded at the foot.
    const int L = rectTab.left, T = rectTab.top, R = rectTab.right, B = rectTab.bottom;
    std::vector<POINT> left = {{L, T}, {L, T + 2}}, right = {{R, T}, {R, T + 2}};
    int xl = L + 1, xr = R - 1, y = T + 2;
    while (y < B - 4) {
      left.insert(left.end(), {{xl, y}, {xl, y + 2}});
      right.insert(right.end(), {{xr, y}, {xr, y + 2}});
      ++xl, --xr, y += 2;
    }
    if (top) --xl, ++xr;
    content.left = xl - 1;
    content.right = xr + 1;
    while (y < B - 1) {
      left.insert(left.end(), {{xl, y}, {xl + 1, y + 1}});
      right.insert(right.end(), {{xr, y}, {xr - 1, y + 1}});
      if (y + 2 == B) {
        left.insert(left.end(), {{xl + 1, y + 1}, {xl + 3, y + 1}});
        right.insert(right.end(), {{xr, y + 1}, {xr - 2, y + 1}});
      }
      ++xl, --xr, ++y;
    }
    left.push_back({xl + 2, B});
    right.push_back({xr - 2, B});
    std::vector<POINT> pts = left;
    pts.insert(pts.end(), right.rbegin(), right.rend());
    if (top)
      for (POINT& p : pts) p.y = T + B - p.y;

    CBrush fill(clrTab == (COLORREF)-1 ? globalData.clrBtnFace : clrTab);
    WithPolygonClip(pDC, pts, [&] { OnFillTab(pDC, rectTab, &fill, iTab, bIsActive, pTabWnd); });

    CPen pen(PS_SOLID, 1, globalData.clrBarShadow);
    const int centre = rectTab.CenterPoint().x;
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
      POINT a = pts[i], b = pts[i + 1];
      if (a.x > centre && b.x > centre) --a.x, --b.x;
      if (a.y > b.y) std::swap(a, b);
      PenLine(pDC, pen, a, b);
    }
  } else {
    const bool slanted = IsSlanted(pTabWnd);
    const int L = rectTab.left, T = rectTab.top, R = rectTab.right, B = rectTab.bottom;
    const int h = rectTab.Height();
    const int extra = pTabWnd->IsStyle4Tab() && iTab != 0 && !bIsActive ? h : 0;
    // A tab that would show only a sliver at either end of the strip is left out.
    if (strip.right < L + extra + 10 || strip.left >= R - 10) return;

    bool clipped = false;
    std::vector<POINT> pts;
    if (slanted) {
      pts = {{L, B}, {L + 2, B - 1}, {L + 4, B - 2}, {L + h, T + 2}, {L + h + 4, T}, {R - 2, T}, {R, T + 2}, {R, B}};
      for (POINT& p : pts) {
        if (p.x > strip.right) {
          p.x = strip.right;
          clipped = true;
        }
        if (!top) p.y = B + T - p.y - 1;
      }
    }

    if (clrTab != (COLORREF)-1 || slanted || m_bFillAllTabs) {
      CBrush fill(clrTab == (COLORREF)-1 ? globalData.clrBtnFace : clrTab);
      if (slanted) {
        WithPolygonClip(pDC, pts, [&] { OnFillTab(pDC, rectTab, &fill, iTab, bIsActive, pTabWnd); });
      } else {
        CRect rectFill = rectTab;
        rectFill.DeflateRect(1, 0);
        if (top)
          rectFill.top++;
        else
          rectFill.bottom--;
        rectFill.right = std::min(rectFill.right, strip.right);
        OnFillTab(pDC, rectFill, &fill, iTab, bIsActive, pTabWnd);
      }
    }

    if (slanted) {
      // Each slanted tab passes under its left neighbour: the clip built here
      // stays for the tabs drawn after it.
      if (pTabWnd->GetSafeHwnd()) {
        CRect client;
        pTabWnd->GetClientRect(client);
        pDC->ExcludeClipRect(client.left, client.top, strip.left - 1, client.bottom);
      }
      if (!bIsActive && iTab > 0 && iTab != pTabWnd->GetFirstVisibleTabNum()) {
        CRect under(strip.left, strip.top, L + h - 10, strip.bottom);
        if (top)
          under.bottom++;
        else
          under.top--;
        pDC->ExcludeClipRect(under);
      }
      pDC->Polyline(pts.data(), static_cast<int>(pts.size()));
      if (clipped) {
        pDC->MoveTo(strip.right, T);
        pDC->LineTo(strip.right, B);
      }
      pDC->ExcludeClipRect(R, strip.top, strip.right, strip.bottom);
    }

    CPen light(PS_SOLID, 1, globalData.clrBarHilite), shadow(PS_SOLID, 1, globalData.clrBarShadow),
        dark(PS_SOLID, 1, globalData.clrBarDkShadow);
    CPen* oldPen = pDC->SelectObject(&light);
    const int saved = pDC->SaveDC();
    if (slanted) {
      if (top) {
        const POINT *p = pts.data();
        auto line = [&](int x1, int y1, int x2, int y2) {
          pDC->MoveTo(x1, y1);
          pDC->LineTo(x2, y2);
        };
        line(p[2].x, p[2].y + 1, p[3].x + 1, p[3].y);
        line(p[3].x + 1, p[3].y + 1, p[3].x + 2, p[3].y + 1);
        line(p[3].x + 2, p[3].y, p[3].x + 4, p[3].y);
        line(p[4].x, p[4].y + 1, p[5].x + 1, p[5].y + 1);
        if (!bIsActive && !clipped && m_b3DTabsDoubleEdge) {
          pDC->SelectObject(&shadow);
          line(p[6].x - 2, p[6].y - 1, p[6].x - 1, p[6].y - 1);
        }
        line(p[6].x - 1, p[6].y, p[7].x - 1, p[7].y);
      } else if (!clipped) {
        pDC->MoveTo(pts[6].x - 1, pts[6].y);
        pDC->LineTo(pts[7].x - 1, pts[7].y + (bIsActive ? 1 : 0));
      }
    } else {
      if (R > strip.right) pDC->IntersectClipRect(strip);
      const bool twoEdges = m_b3DTabsDoubleEdge != FALSE;
      if (top) {
        const int foot = bIsActive ? B : B - 1;
        pDC->SelectObject(twoEdges ? &dark : &shadow);
        pDC->MoveTo(R, foot);
        pDC->LineTo(R, T + 2);
        pDC->LineTo(R - 2, T);
        pDC->SelectObject(twoEdges ? &light : &shadow);
        pDC->LineTo(L + 2, T);
        pDC->LineTo(L, T + 2);
        pDC->LineTo(L, B);
        if (twoEdges) {
          pDC->SelectObject(&shadow);
          pDC->MoveTo(R - 1, foot);
          pDC->LineTo(R - 1, T + 1);
        }
      } else {
        pDC->SelectObject(twoEdges ? &light : &shadow);
        pDC->MoveTo(L, T);
        pDC->LineTo(L, B - 2);
        pDC->SelectObject(twoEdges ? &dark : &shadow);
        pDC->LineTo(L + 2, B);
        pDC->LineTo(R - 2, B);
        pDC->LineTo(R, B - 2);
        pDC->LineTo(R, T - 1);
        if (twoEdges) {
          pDC->SelectObject(&shadow);
          const POINT inner[] = {{L + 3, B - 1}, {R - 2, B - 1}, {R - 1, B - 2}, {R - 1, T - 1}};
          pDC->Polyline(inner, 4);
        }
      }
    }
    pDC->RestoreDC(saved);
    pDC->SelectObject(oldPen);

    if (bIsActive) {
      // The active tab runs into the window area without an edge between.
      CRect join(L, top ? B : T - 2, R, top ? B + 2 : T);
      COLORREF color = clrTab;
      if (slanted) {
        join.OffsetRect(1, 0);
        join.left++;
        if (color == (COLORREF)-1) color = RGB(255, 255, 255);
      }
      if (color == (COLORREF)-1)
        pDC->FillRect(join, &globalData.brBarFace);
      else
        pDC->FillSolidRect(join, color);
    }

    if (slanted) {
      const bool active5 = bIsActive && pTabWnd->IsStyle5Tab();
      content.left += active5 ? h * 3 / 4 : h;
      content.right -= active5 ? kMargin * 3 / 4 : kMargin;
      if (active5 && pTabWnd->HasImage(iTab)) content.left += kMargin;
    }
  }

  const COLORREF textColor = pTabWnd->GetTabTextColor(iTab);
  const COLORREF oldText = pDC->GetTextColor();
  if (textColor != (COLORREF)-1 && !bIsActive) pDC->SetTextColor(textColor);
  if (IsSlanted(pTabWnd)) content.right = std::min(content.right, strip.right - 2);
  OnDrawTabContent(pDC, content, iTab, bIsActive, pTabWnd, (COLORREF)-1);
  pDC->SetTextColor(oldText);
}
