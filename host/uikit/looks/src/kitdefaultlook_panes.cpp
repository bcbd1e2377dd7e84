// The default look of the panes, the status bar and the stand-alone
// controls: the tasks pane and toolbox, the outlook window, auto-hide
// buttons, the application bar, the planner and the small controls that live
// on toolbars and in popups. Classic 3-D edges in the bar colours throughout.
#include "kitdefaultlook.h"

#include <cstdio>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kittabs.h"
#include "kittoolbarimages.h"
#include "kittoolbars.h"
#include "menuimages.h"

namespace {

// Centres the glyph with integer division, so an odd spare pixel lands on the right or bottom: a
// 20-wide rect with a 9-wide glyph gives an offset of 5. A rect smaller than the glyph gives a
// negative offset, and the glyph then starts outside the rect. The shift is added after centring.
void DrawGlyphCentred(CDC* pDC, const CRect& rect, CMenuImages::GlyphId id, CMenuImages::GlyphState state,
                      CPoint shift = CPoint(0, 0)) {
  const CSize size = CMenuImages::Size();
  CPoint pt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2);
  pt.Offset(shift);
  CMenuImages::Draw(pDC, id, pt, state);
}

// A one-pixel line from one point to another with a pen of its own; the DC's
// pen comes back afterwards.
void PenLine(CDC* pDC, COLORREF color, CPoint from, CPoint to) {
  CPen pen(PS_SOLID, 1, color);
  CPen* old = pDC->SelectObject(&pen);
  pDC->MoveTo(from);
  pDC->LineTo(to);
  pDC->SelectObject(old);
}

// A pane value of -1 means the pane has no setting of its own, so the look's default applies. Zero
// is a real setting and is kept.
int PaneMetric(int paneValue, int lookValue) { return paneValue != -1 ? paneValue : lookValue; }

}  // namespace

// ---------------------------------------------------------------- tasks pane

void CKitDefaultLook::OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea) {
  if (pDC) pDC->FillRect(rectWorkArea, &globalData.brWindow);
}

// Draws two kinds of caption. Groups in a toolbox get a dark bar with an expanding box on the
// left, others get a plain or special bar with a collapse arrow on the right. Icon and name go
// through DrawTasksGroupCaptionText for both, and its result decides whether the arrow part runs.
void CKitDefaultLook::OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted,
                                                BOOL /*bIsSelected*/, BOOL bCanCollapse) {
  if (!pDC || !pGroup) return;
  CRect rect = pGroup->m_rectCaption;
  const bool toolbox = pGroup->m_pPane != nullptr && pGroup->m_pPane->IsKindOf(RUNTIME_CLASS(CKitToolBoxEx));
  if (toolbox) {
    CRect fill = rect;
    // Leaves one pixel free at the left, right and bottom, so the background shows between
    // neighbouring captions.
    fill.DeflateRect(1, 0, 1, 1);
    pDC->FillSolidRect(fill, globalData.clrBarShadow);
    if (bCanCollapse) {
      // A 9-pixel box starting 4 above the centre has its middle row exactly on it: a caption from
      // 0 to 20 has its centre at 10 and the box covers rows 6 to 14.
      const int top = rect.CenterPoint().y - 4;
      CRect box(rect.left + 6, top, rect.left + 6 + 9, top + 9);
      pDC->FillRect(box, &globalData.brBarFace);
      OnDrawExpandingBox(pDC, box, !pGroup->m_bCollapsed, globalData.clrBarText);
      // The name now starts past the box: 6 before it, 9 for the box and 6 after it, 21 pixels in,
      // plus the usual indent.
      rect.left = box.right + 6;
      // The box has taken the place of the arrow. Clearing the flag stops the text helper from
      // reserving a square on the right and makes it return FALSE, so the method ends before the
      // arrow is drawn.
      bCanCollapse = FALSE;
    }
  } else {
    pDC->FillSolidRect(rect, pGroup->m_bSpecial ? globalData.clrHilite : globalData.clrBarFace);
  }

  TasksCaptionText text;
  text.nIconLeft = 1;
  if (toolbox) {
    text.clrText = globalData.clrWindow;
  } else {
    // The hot colour applies only where a click would do something, so a group that cannot
    // collapse keeps its normal colour under the mouse. Either colour may be -1, meaning not set,
    // and the fallback below then picks one that reads on the bar.
    text.clrText = bIsHighlighted && bCanCollapse ? pGroup->m_clrTextHot : pGroup->m_clrText;
    if (text.clrText == (COLORREF)-1)
      text.clrText = pGroup->m_bSpecial ? globalData.clrWindow : globalData.clrWindowText;
  }
  // FALSE comes back for a group that cannot collapse and for one with an empty name; neither gets
  // an arrow.
  if (!DrawTasksGroupCaptionText(pDC, pGroup, rect, bCanCollapse, text)) return;
  // The collapse button sits in the last caption-high square on the right.
  const CSize glyph = CMenuImages::Size();
  // With a caption 22 high that ends at 200, the square runs from 178 to 200. A caption narrower
  // than it is high has the square cut at its left edge, and the size test below drops the arrow
  // if the glyph no longer fits.
  CRect square(rect.right - rect.Height(), rect.top, rect.right, rect.bottom);
  if (square.left < rect.left) square.left = rect.left;
  if (square.Width() < glyph.cx || square.Height() < glyph.cy) return;
  CRect button(CPoint(square.left + (square.Width() - glyph.cx) / 2, square.top + (square.Height() - glyph.cy) / 2),
               glyph);
  if (bIsHighlighted) {
    CRect frame = button;
    frame.InflateRect(1, 1);
    // The frame is one pixel larger than the glyph on every side, so it is cut back to the caption
    // where the glyph nearly fills the height.
    frame.IntersectRect(frame, rect);
    pDC->Draw3dRect(frame, globalData.clrWindow, globalData.clrBarShadow);
  }
  DrawTasksGroupCollapseArrow(pDC, pGroup, button.TopLeft());
}

// Draws the icon and the name and restores the DC's font, text colour and background mode. The
// return value tells the caller whether a collapse arrow belongs on this caption.
BOOL CKitDefaultLook::DrawTasksGroupCaptionText(CDC* pDC, CKitTasksGroup* pGroup, const CRect& rectCaption,
                                                BOOL bCanCollapse, const TasksCaptionText& text) {
  const CSize icon = pGroup->m_sizeIcon;
  // The icon must leave room for the caption-high square on the right: in a caption 150 by 22 it
  // may be at most 127 wide. A wider icon is dropped and the name is laid out as if there were
  // none.
  const bool hasIcon = pGroup->m_hIcon != nullptr && icon.cx < rectCaption.Width() - rectCaption.Height();
  // The icon stands on the caption's bottom edge, so one taller than the caption rises above its
  // top.
  if (hasIcon)
    pDC->DrawState(CPoint(rectCaption.left + 1, rectCaption.bottom - icon.cy), icon, pGroup->m_hIcon, DSS_NORMAL);

  CFont* oldFont = pDC->SelectObject(&globalData.fontBold);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(text.clrText);
  const CKitTasksPane* pane = pGroup->m_pPane;
  const int indent = PaneMetric(pane ? pane->GetCaptionTextIndent() : -1, m_nGroupCaptionHorzOffset);
  CRect textRect = rectCaption;
  // With a 16-pixel icon and nIconLeft at 1 the name starts 1 + 16 + 5 = 22 pixels in. Without an
  // icon the indent alone counts.
  textRect.left += hasIcon ? text.nIconLeft + icon.cx + 5 : indent;
  textRect.top += PaneMetric(pane ? pane->GetCaptionTextTop() : -1, m_nGroupCaptionVertOffset);
  // The right side keeps a square for the arrow, or the same indent as the left when there is no
  // arrow.
  const int rightGap = bCanCollapse ? rectCaption.Height() : indent;
  // The gap is taken off only if some width remains. Otherwise the name keeps the full width and
  // may run under the arrow, unless bNarrowHidesName asks for a zero-width rect.
  if (textRect.right - rightGap > textRect.left)
    textRect.right -= rightGap;
  else if (text.bNarrowHidesName)
    textRect.right = textRect.left;
  pDC->DrawText(pGroup->m_strName, textRect, DT_SINGLELINE | DT_VCENTER | text.nFormat);
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
  return bCanCollapse && !pGroup->m_strName.IsEmpty();
}

// The arrow points the way the group will move on a click: down to open a collapsed group, up to
// close an open one.
void CKitDefaultLook::DrawTasksGroupCollapseArrow(CDC* pDC, const CKitTasksGroup* pGroup, CPoint ptGlyph) {
  CMenuImages::Draw(pDC, pGroup->m_bCollapsed ? CMenuImages::GlyphArrowDown : CMenuImages::GlyphArrowUp, ptGlyph);
}

// Draws the left, bottom and right sides in one path. The top is drawn only for a group without a
// title, since otherwise the caption closes the area there.
void CKitDefaultLook::OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial, BOOL bNoTitle) {
  if (!pDC) return;
  CPen* old = pDC->SelectObject(bSpecial ? &globalData.penHilite : &globalData.penBarFace);
  pDC->MoveTo(rect.left, rect.top);
  pDC->LineTo(rect.left, rect.bottom - 1);
  pDC->LineTo(rect.right - 1, rect.bottom - 1);
  pDC->LineTo(rect.right - 1, rect.top);
  // LineTo leaves out its end point, so the top right pixel is still missing here. The long line
  // starts with it and closes the top; the one-pixel line in the other branch paints just that
  // pixel.
  if (bNoTitle)
    pDC->LineTo(rect.left, rect.top);
  else
    pDC->LineTo(rect.right - 1, rect.top - 1);
  pDC->SelectObject(old);
}

// Draws a separator, a label or a clickable task. The icon comes first and moves the left edge of
// the text, then the state picks font and colour.
void CKitDefaultLook::OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted,
                                   BOOL /*bIsSelected*/) {
  if (!pDC || !pTask) return;
  CRect rect = pTask->m_rect;
  // A separator is one line across the middle and uses neither icon nor text.
  if (pTask->m_bSeparator) {
    CPen* old = pDC->SelectObject(&globalData.penBarFace);
    const int y = rect.CenterPoint().y;
    pDC->MoveTo(rect.left, y);
    pDC->LineTo(rect.right, y);
    pDC->SelectObject(old);
    return;
  }

  int iconWidth = 0;
  if (pIcons && pIcons->GetSafeHandle()) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(pIcons->GetSafeHandle(), &cx, &cy);
    // The width is reserved even for a task whose icon index is negative, so names line up with
    // those of tasks that have an icon.
    iconWidth = cx;
    if (pTask->m_nIcon >= 0 && cx > 0) pIcons->Draw(pDC, pTask->m_nIcon, rect.TopLeft(), ILD_TRANSPARENT);
  }
  const CKitTasksPane* pane = pTask->m_pGroup ? pTask->m_pGroup->m_pPane : nullptr;
  // A task without a group or pane falls back to the look's own gap.
  rect.left += iconWidth + PaneMetric(pane ? pane->GetIconTextGap() : -1, m_nTasksIconHorzOffset);

  CFont* font = &globalData.fontRegular;
  COLORREF text = pTask->m_clrText;
  // Command ID 0 marks a label, which ignores the disabled and highlighted states and is the one
  // kind that can be bold. For real tasks disabled is tested before highlighted, so a disabled
  // task does not turn hot under the mouse.
  const bool label = pTask->m_uiCommandID == 0;
  if (label) {
    if (pTask->m_bBold) font = &globalData.fontBold;
  } else if (!pTask->m_bEnabled) {
    text = globalData.clrGrayedText;
  } else if (bIsHighlighted) {
    font = &globalData.fontUnderline;
    text = pTask->m_clrTextHot;
  }
  // Catches -1 from the normal and the hot colour alike, so it has to come after the state has
  // been chosen.
  if (text == (COLORREF)-1) text = globalData.clrWindowText;

  CFont* oldFont = pDC->SelectObject(font);
  const COLORREF oldText = pDC->SetTextColor(text);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  // Labels and tasks have separate wrap settings on the pane. Without a pane the text stays on one
  // line and ends in an ellipsis if it is too long.
  const bool wrap = pane != nullptr && (label ? pane->IsWrapLabels() : pane->IsWrapTasks());
  pDC->DrawText(pTask->m_strName, rect, wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldText);
  pDC->SelectObject(oldFont);
}

// iImage is cast straight to a glyph id, so the caller must pass a valid CMenuImages value.
void CKitDefaultLook::OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage,
                                            BOOL bHilited) {
  if (!pDC) return;
  CRect fill = rect;
  // The fill reaches nBorderSize pixels above the button to cover the border there, while the
  // highlight and frame below keep to the button itself.
  fill.top -= nBorderSize;
  pDC->FillRect(fill, &globalData.brBarFace);
  if (bHilited) {
    CKitDrawManager(*pDC).HighlightRect(rect);
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarDkShadow);
  }
  DrawGlyphCentred(pDC, rect, static_cast<CMenuImages::GlyphId>(iImage), CMenuImages::GlyphBlack);
}

// Draws a minus sign for an open box and adds the upright stroke of a plus for a closed one.
// colorBox colours the frame only; the sign uses the bar text colour.
void CKitDefaultLook::OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) {
  if (!pDC) return;
  pDC->Draw3dRect(rect, colorBox, colorBox);
  // In a 9-pixel box from 0 to 9 this leaves 2 to 7 with the centre at 4. The lines then cover
  // pixels 2 to 6, evenly around the centre.
  rect.DeflateRect(2, 2);
  const CPoint centre = rect.CenterPoint();
  PenLine(pDC, globalData.clrBarText, CPoint(rect.left, centre.y), CPoint(rect.right, centre.y));
  if (!bIsOpened) PenLine(pDC, globalData.clrBarText, CPoint(centre.x, rect.top), CPoint(centre.x, rect.bottom));
}

// ---------------------------------------------------------------- outlook, toolbox, auto-hide, app bar

void CKitDefaultLook::OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL, BOOL, COLORREF& clrText) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
  // Set even without a DC, so the caller gets a usable text colour either way.
  clrText = globalData.clrBarText;
}

// The rect comes back as the area inside the border: two pixels smaller per side when highlighted
// or pressed, one when idle. Both flags together give the sunken look, and either one alone gives
// the raised look.
void CKitDefaultLook::OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted,
                                                        BOOL bIsPressed) {
  if (!pDC) return;
  if (bIsHighlighted && bIsPressed) {
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarFace);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  } else if (bIsHighlighted || bIsPressed) {
    pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarDkShadow);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  } else {
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  }
  rect.DeflateRect(1, 1);
}

void CKitDefaultLook::OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter) {
  if (!pDC) return;
  pDC->FillRect(rectSplitter, &globalData.brBarFace);
  pDC->Draw3dRect(rectSplitter, globalData.clrBarHilite, globalData.clrBarShadow);
}

void CKitDefaultLook::OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText) {
  if (pDC) pDC->FillSolidRect(rectCaption, globalData.clrBarShadow);
  clrText = globalData.clrBarHilite;
}

// Only a checked button gets a fill, a dither one pixel inside the border; for others the
// background already there stays.
BOOL CKitDefaultLook::OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton) {
  if (pDC && pButton && pButton->IsChecked()) {
    rect.DeflateRect(1, 1);
    CKitToolBarImages::FillDitheredRect(pDC, rect);
  }
  return TRUE;
}

// Checked is tested first, so a checked button under the mouse stays sunken.
BOOL CKitDefaultLook::OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT) {
  if (!pDC || !pButton) return TRUE;
  if (pButton->IsChecked())
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  else if (pButton->IsHighlighted())
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  return TRUE;
}

void CKitDefaultLook::OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton*) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

// rectBorderSize is not a position: its four members are the thickness of the border on each side,
// and a side of zero or less is skipped.
void CKitDefaultLook::OnDrawAutoHideButtonBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize,
                                                   CKitAutoHideButton*) {
  if (!pDC) return;
  // FillSolidRect goes through the background colour; the caller's text and
  // background colours are what it draws the label with.
  const COLORREF oldText = pDC->GetTextColor();
  const COLORREF oldBack = pDC->GetBkColor();
  const COLORREF c = globalData.clrBarShadow;
  const CRect& b = rectBounds;
  if (rectBorderSize.left > 0) pDC->FillSolidRect(b.left, b.top, rectBorderSize.left, b.Height(), c);
  if (rectBorderSize.top > 0) pDC->FillSolidRect(b.left, b.top, b.Width(), rectBorderSize.top, c);
  if (rectBorderSize.right > 0)
    pDC->FillSolidRect(b.right - rectBorderSize.right, b.top, rectBorderSize.right, b.Height(), c);
  if (rectBorderSize.bottom > 0)
    pDC->FillSolidRect(b.left, b.bottom - rectBorderSize.bottom, b.Width(), rectBorderSize.bottom, c);
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBack);
}

void CKitDefaultLook::OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd*, CRect rectBorder, CRect rectBorderSize) {
  if (!pDC) return;
  // This is a reference, not a copy, so deflating rectBorder further down also moves the strips of
  // the second pass two pixels inwards.
  const CRect& r = rectBorder;
  CBrush* old = pDC->SelectObject(&globalData.brBtnFace);
  pDC->PatBlt(r.left, r.top, rectBorderSize.left, r.Height(), PATCOPY);
  pDC->PatBlt(r.left, r.top, r.Width(), rectBorderSize.top, PATCOPY);
  pDC->PatBlt(r.right - rectBorderSize.right, r.top, rectBorderSize.right, r.Height(), PATCOPY);
  pDC->PatBlt(r.left, r.bottom - rectBorderSize.bottom, r.Width(), rectBorderSize.bottom, PATCOPY);
  rectBorderSize.DeflateRect(2, 2);
  rectBorder.DeflateRect(2, 2);
  pDC->SelectObject(&globalData.brLight);
  // The strips of this pass stop one pixel short at their ends, so the four corner pixels keep the
  // face colour and the light border looks slightly rounded.
  pDC->PatBlt(r.left, r.top + 1, rectBorderSize.left, r.Height() - 2, PATCOPY);
  pDC->PatBlt(r.left + 1, r.top, r.Width() - 2, rectBorderSize.top, PATCOPY);
  pDC->PatBlt(r.right - rectBorderSize.right, r.top + 1, rectBorderSize.right, r.Height() - 2, PATCOPY);
  pDC->PatBlt(r.left + 1, r.bottom - rectBorderSize.bottom, r.Width() - 2, rectBorderSize.bottom, PATCOPY);
  // Only the first SelectObject result was kept, because that one is the caller's brush; the
  // second select would have returned brBtnFace.
  pDC->SelectObject(old);
}

void CKitDefaultLook::OnDrawAppBarCaption(CDC* pDC, CKitAppBarWnd*, CRect rectCaption, CString strCaption) {
  if (!pDC) return;
  pDC->FillRect(rectCaption, &globalData.brBarFace);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(globalData.clrBarText);
  CFont* oldFont = pDC->SelectObject(&globalData.fontBold);
  // Keeps the text two pixels away from the left and right edges after the full width has been
  // filled.
  rectCaption.DeflateRect(2, 0);
  pDC->DrawText(strCaption, rectCaption, DT_SINGLELINE | DT_VCENTER);
  pDC->SelectObject(oldFont);
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
}

// ---------------------------------------------------------------- status bar

void CKitDefaultLook::OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar*, CRect rectPane, UINT, UINT nStyle) {
  // SBPS_NOBORDERS wins over SBPS_POPOUT when both are set.
  if (!pDC || (nStyle & SBPS_NOBORDERS)) return;
  if (nStyle & SBPS_POPOUT)
    pDC->Draw3dRect(rectPane, globalData.clrBarHilite, globalData.clrBarShadow);
  else
    pDC->Draw3dRect(rectPane, globalData.clrBarShadow, globalData.clrBarHilite);
}

// Fills the done part of the bar and, if asked, writes the percentage across the whole bar in two
// colours. A total of zero returns before the divisions. The bar stays inside rectProgress as long
// as nProgressCurr lies between 0 and nProgressTotal.
void CKitDefaultLook::OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar*, CRect rectProgress, int nProgressTotal,
                                                int nProgressCurr, COLORREF clrBar, COLORREF clrProgressBarDest,
                                                COLORREF clrProgressText, BOOL bProgressText) {
  if (!pDC || nProgressTotal == 0) return;
  CRect done = rectProgress;
  // With a width of 300, a total of 200 and a current value of 50 the bar is 300 * 50 / 200 = 75
  // pixels wide and the text reads 25%. The product is taken in 64 bits because width times
  // position can exceed an int.
  done.right = done.left +
               static_cast<int>(static_cast<long long>(rectProgress.Width()) * nProgressCurr / nProgressTotal);
  // A destination colour of -1 means no gradient.
  if (clrProgressBarDest == (COLORREF)-1)
    pDC->FillSolidRect(done, clrBar);
  else
    CKitDrawManager(*pDC).FillGradient(done, clrBar, clrProgressBarDest, FALSE, 0, 0);
  if (!bProgressText) return;

  char text[32];
  std::snprintf(text, sizeof text, "%d%%",
                static_cast<int>(static_cast<long long>(nProgressCurr) * 100 / nProgressTotal));
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(globalData.clrBarText);
  pDC->DrawText(text, -1, rectProgress, format);
  // The same text again over the done part only, in the colour that reads
  // on the bar.
  CRgn clip;
  clip.CreateRectRgnIndirect(done);
  // SaveDC keeps the caller's clip region, and RGN_AND narrows that region instead of replacing
  // it. RestoreDC also brings back the bar text colour set above, so the caller's own colour still
  // has to be restored afterwards.
  const int saved = pDC->SaveDC();
  pDC->SelectClipRgn(&clip, RGN_AND);
  pDC->SetTextColor(clrProgressText == (COLORREF)-1 ? globalData.clrTextHilite : clrProgressText);
  // Uses the same full rect as the first call. Centring in the done part would shift the digits
  // and the two colours would no longer meet inside one character.
  pDC->DrawText(text, -1, rectProgress, format);
  pDC->RestoreDC(saved);
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
}

// The grip is a character of the Marlett symbol font, where a lower-case o is the size grip.
void CKitDefaultLook::OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar*, CRect rectSizeBox) {
  if (!pDC) return;
  CFont* oldFont = pDC->SelectObject(&globalData.fontMarlett);
  const COLORREF oldText = pDC->SetTextColor(globalData.clrBarShadow);
  // The text point is the bottom right of the character, so the grip sits in the corner whatever
  // the size of the box; ETO_CLIPPED cuts off what does not fit.
  const UINT oldAlign = pDC->SetTextAlign(TA_RIGHT | TA_BOTTOM);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  pDC->ExtTextOut(rectSizeBox.right, rectSizeBox.bottom, ETO_CLIPPED, rectSizeBox, CString("o"), nullptr);
  pDC->SetBkMode(oldMode);
  pDC->SetTextAlign(oldAlign);
  pDC->SetTextColor(oldText);
  pDC->SelectObject(oldFont);
}

// ---------------------------------------------------------------- small controls

void CKitDefaultLook::OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                              BOOL bIsHighlighted, CKitToolbarComboBoxButton*) {
  if (!pDC) return;
  const COLORREF oldText = pDC->GetTextColor();
  pDC->FillRect(rect, &globalData.brBarFace);
  pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarHilite);
  // The arrow sits one pixel right and down of the centre, one more when dropped.
  const CRect glyphArea = rect;
  CPoint shift(1, 1);
  // Only the frame moves with rect. The glyph area was copied before that, so a dropped arrow ends
  // up 2 pixels from the centre; centring it in the moved rect would make it 3.
  if (bIsDropped) {
    rect.OffsetRect(1, 1);
    shift.Offset(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  } else if (bIsHighlighted) {
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  }
  DrawGlyphCentred(pDC, glyphArea, CMenuImages::GlyphArrowDown,
                   bDisabled ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack, shift);
  pDC->SetTextColor(oldText);
}

void CKitDefaultLook::OnDrawComboBorder(CDC* pDC, CRect rect, BOOL, BOOL bIsDropped, BOOL bIsHighlighted,
                                          CKitToolbarComboBoxButton*) {
  // An idle combo box gets no border at all.
  if (!pDC || !(bIsDropped || bIsHighlighted)) return;
  // The flat look draws a single dark line one pixel inside the edge, the other a sunken edge on
  // the outline itself.
  if (m_bMenuFlatLook) {
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarDkShadow);
  } else {
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  }
}

void CKitDefaultLook::OnDrawEditBorder(CDC* pDC, CRect rect, BOOL, BOOL bIsHighlighted,
                                         CKitToolbarEditBoxButton*) {
  if (pDC && bIsHighlighted) pDC->DrawEdge(rect, EDGE_SUNKEN, BF_RECT);
}

void CKitDefaultLook::OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked,
                                               BOOL bEnabled) {
  if (!pDC) return;
  // Drawn on the outer rect before it shrinks, so the box painted below lies inside the focus
  // frame and does not cover it.
  if (bFocused) pDC->DrawFocusRect(rect);
  rect.DeflateRect(1, 1);
  pDC->FillSolidRect(rect, bEnabled ? globalData.clrWindow : globalData.clrBarFace);
  pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarHilite);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarLight);
  if (bChecked) DrawGlyphCentred(pDC, rect, CMenuImages::GlyphCheck, CMenuImages::GlyphBlack);
}

// Paints two rings on the window itself, the outer one an edge and the inner one in the window
// colour. It uses a window DC because the border lies outside the client area.
void CKitDefaultLook::OnDrawControlBorder(CWnd* pWndCtrl) {
  if (!pWndCtrl || !pWndCtrl->GetSafeHwnd()) return;
  CWindowDC dc(pWndCtrl);
  CRect rect;
  pWndCtrl->GetWindowRect(rect);
  // A window DC has its origin at the window's top left corner, while GetWindowRect answers in
  // screen coordinates: (300, 200, 500, 260) becomes (0, 0, 200, 60).
  rect.OffsetRect(-rect.left, -rect.top);
  // Popups get a flat one-colour frame, other windows a sunken edge.
  if (pWndCtrl->GetStyle() & WS_POPUP)
    dc.Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarShadow);
  else
    dc.Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarHilite);
  rect.DeflateRect(1, 1);
  dc.Draw3dRect(rect, globalData.clrWindow, globalData.clrWindow);
}

// Sets only the colours assigned here; other fields keep what the caller put in them.
void CKitDefaultLook::GetCalendarColors(const CKitCalendar*, CKitCalendarColors& colors) {
  colors.clrCaption = globalData.clrBtnFace;
  colors.clrCaptionText = globalData.clrBtnText;
  colors.clrSelected = globalData.clrBtnFace;
  colors.clrSelectedText = globalData.clrBtnText;
  // A fixed colour that does not follow the system colours, unlike the ones above.
  colors.clrTodayBorder = RGB(0xBB, 0x55, 0x03);
}

BOOL CKitDefaultLook::OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton*, ButtonState state, int,
                                               CKitCalculator*) {
  if (!pDC) return TRUE;
  // The default state has no fill, so an idle button shows the background already there inside its
  // raised edge.
  switch (state) {
    case ButtonPressed:
      pDC->FillRect(rect, &globalData.brLight);
      pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
      break;
    case ButtonHighlighted:
      pDC->FillRect(rect, &globalData.brLight);
      pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
      break;
    default:
      pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
      break;
  }
  return TRUE;
}

// Paints just the background and the sunken edge; the text parameter is not used here.
BOOL CKitDefaultLook::OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString&, BOOL, CKitCalculator*) {
  if (!pDC) return TRUE;
  pDC->FillRect(rect, &globalData.brWindow);
  pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  return TRUE;
}

BOOL CKitDefaultLook::OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit*, ButtonState state, COLORREF&) {
  if (!pDC) return TRUE;
  pDC->FillRect(rect, &globalData.brBtnFace);
  CRect frame = rect;
  // Grows the top, right and bottom by one but not the left, so the dark frame lies partly outside
  // the rect passed in: (100, 2, 116, 18) gives (100, 1, 117, 19).
  frame.InflateRect(0, 1, 1, 1);
  pDC->Draw3dRect(frame, globalData.clrBtnDkShadow, globalData.clrBtnDkShadow);
  rect.DeflateRect(1, 1);
  pDC->DrawEdge(rect, state == ButtonPressed ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
  return TRUE;
}

// Splits the control into two buttons, side by side when bOrientation is set and one above the
// other otherwise. The shared background goes first and the button edges are drawn over it.
void CKitDefaultLook::OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd*) {
  if (!pDC) return;
  rectSpin.DeflateRect(1, 1);
  CRect halves[2] = {rectSpin, rectSpin};
  if (bOrientation) {
    halves[0].right = rectSpin.left + rectSpin.Width() - rectSpin.Width() / 2;
    halves[1].left = halves[0].right + 1;
  } else {
    // The first half gets the odd pixel and one row stays free between the two: with a height of
    // 21 from 0, the first covers 0 to 11 and the second 12 to 21.
    halves[0].bottom = rectSpin.top + rectSpin.Height() - rectSpin.Height() / 2;
    halves[1].top = halves[0].bottom + 1;
  }
  pDC->FillRect(rectSpin, &globalData.brBarFace);
  pDC->Draw3dRect(rectSpin, globalData.clrBarHilite, globalData.clrBarHilite);

  // The low two bits give the pressed button: 1 becomes index 0, 2 becomes index 1. A value of 0
  // becomes -1 and 3 becomes 2, which match neither half, so both stay raised.
  const int pressed = (nState & 3) - 1;
  // Bit 0x10 greys both arrows but leaves the edges as they are.
  const bool disabled = (nState & 0x10) != 0;
  const CMenuImages::GlyphId glyphs[2] = {
      bOrientation ? CMenuImages::GlyphArrowLeft : CMenuImages::GlyphArrowUp,
      bOrientation ? CMenuImages::GlyphArrowRight : CMenuImages::GlyphArrowDown};
  for (int i = 0; i < 2; ++i) {
    if (i == pressed)
      pDC->Draw3dRect(halves[i], globalData.clrBarShadow, globalData.clrBarHilite);
    else
      pDC->Draw3dRect(halves[i], globalData.clrBarHilite, globalData.clrBarShadow);
    DrawGlyphCentred(pDC, halves[i], glyphs[i], disabled ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack);
  }
}

// ---------------------------------------------------------------- planner

COLORREF CKitDefaultLook::OnFillPlannerCaption(CDC* pDC, CKitPlannerView*, CRect rect, BOOL bIsToday,
                                                 BOOL bIsSelected, BOOL bNoBorder) {
  COLORREF text = globalData.clrBtnText;
  // Without a DC the answer is the same text colour that the drawing path would return.
  if (!pDC) return bIsSelected && !bIsToday ? globalData.clrTextHilite : text;
  rect.DeflateRect(1, 1);
  // Today is tested before selected, so a selected today keeps the dither and the normal text
  // colour.
  if (bIsToday) {
    pDC->FillRect(rect, &globalData.brBtnFace);
    CKitToolBarImages::FillDitheredRect(pDC, rect);
  } else if (bIsSelected) {
    pDC->FillRect(rect, &globalData.brHilite);
    text = globalData.clrTextHilite;
  } else {
    pDC->FillRect(rect, &globalData.brBtnFace);
  }
  // Today gets its bottom line even when bNoBorder is set.
  if (bIsToday || !bNoBorder)
    PenLine(pDC, bIsToday ? globalData.clrBarShadow : globalData.clrBtnShadow, CPoint(rect.left, rect.bottom - 1),
            CPoint(rect.right, rect.bottom - 1));
  return text;
}

void CKitDefaultLook::OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours) {
  if (!pDC) return;
  // The brush is built on first use and kept in the look for later calls. If creation fails the
  // handle stays empty and the next call tries again.
  if (!m_brPlannerPattern.GetSafeHandle()) {
    // Every other pixel, alternating per row.
    static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    CBitmap pattern;
    // Rows of a monochrome bitmap are padded to 16 bits, which is why the 8-pixel rows are stored
    // as WORDs.
    pattern.CreateBitmap(8, 8, 1, 1, rows);
    m_brPlannerPattern.CreatePatternBrush(&pattern);
  }
  CKitPlannerManagerCtrl* planner = pView ? pView->GetPlanner() : nullptr;
  // In black high contrast the planner's own colour is ignored, as is the case when there is no
  // planner.
  COLORREF color = globalData.bIsBlackHighContrast ? CLR_DEFAULT
                   : planner                        ? planner->GetBackgroundColor()
                                                    : CLR_DEFAULT;
  // Remembered before the colour is replaced, because the last branches still need to know whether
  // the planner chose one.
  const bool isDefault = color == CLR_DEFAULT;
  if (isDefault) color = m_clrPlannerWork;

  // Without a planner the type counts as 0, which gives the patterned fill.
  const int type = planner ? static_cast<int>(planner->GetType()) : 0;
  if (type == 0 || type == 1) {
    const COLORREF oldText = pDC->SetTextColor(color);
    // A monochrome pattern brush paints its 0 bits in the text colour and its 1 bits in the
    // background colour. Working hours therefore mix the planner colour with white, and other
    // hours mix it with mid grey.
    const COLORREF oldBack = pDC->SetBkColor(bWorkingHours ? RGB(255, 255, 255) : RGB(128, 128, 128));
    pDC->FillRect(rect, &m_brPlannerPattern);
    pDC->SetBkColor(oldBack);
    pDC->SetTextColor(oldText);
  } else if (isDefault || !bWorkingHours) {
    // Here the planner's colour shows only in working hours; other hours use the button face
    // whatever colour was chosen.
    pDC->FillRect(rect, bWorkingHours ? &globalData.brWindow : &globalData.brBtnFace);
  } else {
    pDC->FillSolidRect(rect, color);
  }
}

void CKitDefaultLook::OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView*, CRect rect) {
  if (!pDC) return;
  pDC->FillRect(rect, &globalData.brActiveCaption);
  CPen* old = pDC->SelectObject(&globalData.penBarShadow);
  pDC->MoveTo(rect.left, rect.bottom - 1);
  pDC->LineTo(rect.right, rect.bottom - 1);
  pDC->SelectObject(old);
}

// ---------------------------------------------------------------- hooks no class here calls
//
// The stand-alone header and "control" hooks keep their classic bodies for
// controls an application may build on the looks. No control of this
// framework carries the dialog, bar-look or face flags they test, so the
// unflagged answers apply.

void CKitDefaultLook::OnFillHeaderCtrlBackground(CWnd*, CDC* pDC, CRect rect) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

void CKitDefaultLook::OnDrawHeaderCtrlBorder(CWnd*, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL) {
  if (!pDC) return;
  // A pressed header gets a flat frame, and rect comes back with its left and top moved by one, so
  // content the caller lays out in it shifts right and down.
  if (bIsPressed) {
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarShadow);
    rect.left++;
    rect.top++;
  } else {
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  }
}

// Draws a triangle outline whose tip is at the top or bottom middle of rectArrow, with light and
// dark sides for a 3-D effect.
void CKitDefaultLook::OnDrawHeaderCtrlSortArrow(CWnd*, CDC* pDC, CRect& rectArrow, BOOL bIsUp) {
  if (!pDC) return;
  CPen light(PS_DOT, 1, globalData.clrBarHilite), dark(PS_DOT, 1, globalData.clrBarDkShadow);
  CPen* old = pDC->SelectObject(&light);
  const CRect& r = rectArrow;
  const int cx = r.CenterPoint().x;
  if (bIsUp) {
    pDC->MoveTo(r.left, r.bottom);
    pDC->LineTo(r.right, r.bottom);
    pDC->LineTo(cx, r.top);
    // Changing the pen keeps the DC's current position, so the dark side goes on from the tip
    // where the light one ended.
    pDC->SelectObject(&dark);
    pDC->LineTo(r.left, r.bottom);
  } else {
    pDC->MoveTo(r.right, r.top);
    pDC->LineTo(cx, r.bottom);
    pDC->SelectObject(&dark);
    pDC->LineTo(r.left, r.top);
    pDC->LineTo(r.right, r.top);
  }
  // The caller's pen must be back before the two local pens are destroyed at the end of the
  // method.
  pDC->SelectObject(old);
}

COLORREF CKitDefaultLook::GetControlGroupColor(CWnd*) { return globalData.clrBtnFace; }
COLORREF CKitDefaultLook::GetControlGroupLineColor(CWnd*) { return globalData.clrBtnDkShadow; }

void CKitDefaultLook::OnDrawControlFrame(CDC* pDC, CWnd*, CRect rect) {
  if (!pDC) return;
  pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  // Inflating by -1 shrinks the rect, so the second ring in the face colour lies just inside the
  // sunken edge.
  rect.InflateRect(-1, -1);
  pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarFace);
}

void CKitDefaultLook::OnDrawControlFlatFrame(CDC* pDC, CWnd*, CRect& rect) {
  // The rect is passed by reference but is left unchanged.
  if (pDC) pDC->Draw3dRect(rect, globalData.clrBarFace, globalData.clrBarShadow);
}

void CKitDefaultLook::OnFillControlBackground(CDC* pDC, CWnd*, CRect rect) {
  if (pDC) pDC->FillSolidRect(rect, globalData.clrBarFace);
}

COLORREF CKitDefaultLook::OnFillInactiveCaption(CDC* pDC, CRect rect) {
  if (pDC) {
    pDC->FillSolidRect(rect, globalData.clrInactiveCaption);
    pDC->Draw3dRect(rect, globalData.clrInactiveBorder, globalData.clrInactiveBorder);
  }
  // Returned even without a DC, so a caller can ask for the text colour without painting.
  return globalData.clrInactiveCaptionText;
}

void CKitDefaultLook::OnFillBarArea(CDC* pDC, CRect rect) {
  if (pDC) pDC->FillRect(rect, &globalData.brBarFace);
}

void CKitDefaultLook::OnDrawControlClientEdge(CDC* pDC, CRect rect) {
  if (!pDC) return;
  pDC->Draw3dRect(rect, globalData.clrBarLight, globalData.clrBarDkShadow);
  rect.DeflateRect(1, 1);
  pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
}

COLORREF CKitDefaultLook::OnFillControlCaption(CDC* pDC, CRect rect, BOOL /*bActive*/) {
  // Control captions always look active in the classic look.
  if (pDC) pDC->FillSolidRect(rect, globalData.clrActiveCaption);
  return globalData.clrCaptionText;
}

void CKitDefaultLook::OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) {
  if (!pDC) return;
  // A null control, or one without a window, has no parent to ask, and the rect passed in is then
  // filled as it stands.
  CWnd* parent = pCtrl && pCtrl->GetSafeHwnd() ? pCtrl->GetParent() : nullptr;
  if (parent) {
    // The parent's area in the control's coordinates, so a pattern lines up.
    parent->GetClientRect(rect);
    // For a control at (30, 40) in a parent with a 400 by 300 client area the rect becomes (-30,
    // -40, 370, 260). It replaces the rect passed in and reaches beyond the control, where the
    // DC's clipping normally cuts it off.
    parent->MapWindowPoints(pCtrl, rect);
  }
  OnFillBarArea(pDC, rect);
}

void CKitDefaultLook::OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) {
  if (!pDC) return;
  // The cast gives null for a null pointer and for a window that is not a CKitButton; both are
  // drawn raised.
  const auto* button = DYNAMIC_DOWNCAST(CKitButton, pButtonCtrl);
  if (button && button->IsPressed()) {
    // A pressed button swaps light and dark in both rings, which turns the raised edge into a
    // sunken one.
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarLight);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarShadow, globalData.clrBarHilite);
  } else {
    pDC->Draw3dRect(rect, globalData.clrBarLight, globalData.clrBarDkShadow);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarShadow);
  }
}

void CKitDefaultLook::OnFillControlFace(CWnd*, CDC* pDC, CRect rect) {
  if (pDC) pDC->FillRect(rect, &globalData.brBtnFace);
}

void CKitDefaultLook::OnDrawControlFaceBorder(CWnd*, CDC* pDC, CRect& rect) {
  if (pDC) pDC->Draw3dRect(rect, globalData.clrBtnHilite, globalData.clrBtnDkShadow);
}

COLORREF CKitDefaultLook::GetControlLightColor() { return globalData.clrBtnLight; }
