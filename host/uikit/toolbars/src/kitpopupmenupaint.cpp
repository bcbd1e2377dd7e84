// The visible side of a popup menu: its frame, border, logo band, tear-off
// strip and scroll buttons around the item bar; the opening animations; the
// scroll buttons of a menu taller than the work area; the drop shadow.
#include <algorithm>

#include "kitglobals.h"
#include "kittoolbarslook.h"
#include "kittoplevelframe.h"
#include "kitpopupmenu.h"
#include "kittoolbarlinks.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

namespace {

// Timer period in milliseconds. ScrollStep moves one row per tick, so holding the mouse on a
// button scrolls at most about 12 rows a second.
constexpr UINT kScrollInterval = 80;

// A 32-bit top-down section of the size; null on failure.
HBITMAP MakeSection(HDC hdc, CSize size, uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = size.cx * size.cy;
  void* pixels = nullptr;
  // The pixel memory belongs to the section: the pointer dies with the bitmap, and the caller has
  // to delete or attach the handle.
  HBITMAP bitmap = ::CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap ? static_cast<uint32_t*>(pixels) : nullptr;
  return bitmap;
}

}  // namespace

// Peels the client area from the outside in: shadow, border, logo band, tear-off strip. A 200x300
// client with shadow 4, border 2, a logo of 20 on side 0 and no strip leaves left 22, top 2, right
// 194, bottom 294.
CRect CKitPopupMenu::ItemsArea() const {
  CRect rect;
  GetClientRect(rect);
  // In customize mode DrawMenuFrame draws no shadow, so its room goes to the items.
  if (!CKitToolBar::GetCustomizeModeFlag()) {
    rect.right -= m_nShadowDepth;
    rect.bottom -= m_nShadowDepth;
  }
  const int border = CKitVisualManager::GetInstance()->GetPopupMenuBorderSize();
  rect.DeflateRect(border, border);
  if (m_nLogoSize > 0) {
    switch (m_nLogoSide) {
      case 0: rect.left += m_nLogoSize; break;
      case 1: rect.right -= m_nLogoSize; break;
      case 2: rect.top += m_nLogoSize; break;
      default: rect.bottom -= m_nLogoSize; break;
    }
  }
  rect.top += m_rectTearOffStrip.Height();
  return rect;
}

BOOL CKitPopupMenu::CanScrollUp() const { return Bar()->GetScrollRow() > 0; }

// Depends on m_nBarHeight and on the item rectangles at the current scroll offset, so PlaceMenuBar
// refreshes both before it asks.
BOOL CKitPopupMenu::CanScrollDown() const {
  const int count = Bar()->GetCount();
  if (count == 0) return FALSE;
  CRect last;
  Bar()->GetItemRect(count - 1, last);
  // Whether the last item is still cut off by the room the items get once the
  // lower button is gone.
  return last.bottom > m_nBarHeight;
}

// Lays out the scroll buttons and gives the bar what remains; returns whether either button
// appeared, vanished or moved. With an area from 2 to 202, border 2 and button height 12, the
// upper button takes 4 to 16 and the items start at 16. That leaves 186: a last item ending at 190
// brings in the lower button and cuts the bar to 172, one ending at 180 does not.
BOOL CKitPopupMenu::PlaceMenuBar(BOOL bForceResize) {
  if (!Bar()->GetSafeHwnd()) return FALSE;
  // The items where the current offset puts them: a scroll step or a key
  // has just moved it, and the buttons are measured against them.
  Bar()->PositionButtons();
  CRect rect = ItemsArea();
  const int border = CKitVisualManager::GetInstance()->GetPopupMenuBorderSize();
  // The old places are kept to detect a change and to repaint the spots the buttons leave.
  const CRect oldUp = m_rectScrollUpButton, oldDown = m_rectScrollDownButton;
  m_rectScrollUpButton.SetRectEmpty();
  m_rectScrollDownButton.SetRectEmpty();
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (m_bHasScrollButtons && CanScrollUp()) {
    m_rectScrollUpButton = rect;
    m_rectScrollUpButton.top += border;
    m_rectScrollUpButton.bottom = m_rectScrollUpButton.top + m_nScrollButtonHeight;
    rect.top += m_nScrollButtonHeight + border;
  }
  // The items' room without the lower button: the button stays, and the
  // scroll goes on, while the last item does not fit in it.
  m_nBarHeight = rect.Height();
  if (m_bHasScrollButtons) {
    if (CanScrollDown()) {
      m_rectScrollDownButton = rect;
      m_rectScrollDownButton.top = m_rectScrollDownButton.bottom - m_nScrollButtonHeight;
      rect.bottom -= m_nScrollButtonHeight + border;
    }
  } else if (!m_bAnimationDone) {
    // During the opening animation the bar appears as part of the animation picture, so it is
    // moved without a redraw of its own. With no scroll buttons, a running scroll has nothing left
    // to act on and is stopped.
    flags |= SWP_NOREDRAW;
    KillTimer(kTimerScroll);
    m_nScrollDirection = 0;
  }
  const BOOL changed = oldUp != m_rectScrollUpButton || oldDown != m_rectScrollDownButton;
  // When the buttons stay put the bar keeps its rectangle, and a new layout inside it is enough to
  // show the new offset.
  if (bForceResize || changed) {
    Bar()->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), flags);
  } else {
    Bar()->AdjustLayout();
  }
  if (changed) {
    // Old and new rectangles are both invalidated, so a vanished button is painted over and a new
    // one is drawn.
    for (const CRect& r : {oldUp, m_rectScrollUpButton, oldDown, m_rectScrollDownButton})
      if (!r.IsRectEmpty()) InvalidateRect(r);
    UpdateWindow();
  }
  return changed;
}

// ---------------------------------------------------------------- painting

void CKitPopupMenu::OnPaint() {
  CPaintDC dc(this);
  // Until the animation ends, painting comes from a prepared picture; customize mode goes straight
  // to the finished frame.
  if (m_bAnimationDone || CKitToolBar::GetCustomizeModeFlag())
    DrawMenuFrame(&dc);
  else
    PaintAnimationFrame(&dc);
}

// Draws everything except the items, working inwards from the shadow. It serves both OnPaint, on
// the window, and PaintAnimationFrame, on a memory bitmap, so it has to draw through pDC alone.
void CKitPopupMenu::DrawMenuFrame(CDC* pDC) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  CRect rect;
  GetClientRect(rect);
  const BOOL rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  const BOOL shadow = m_nShadowDepth > 0 && !CKitToolBar::GetCustomizeModeFlag();
  if (shadow) {
    if (rtl)
      rect.left += m_nShadowDepth;
    else
      rect.right -= m_nShadowDepth;
    rect.bottom -= m_nShadowDepth;
  }
  // The parent button's rectangle in this menu's coordinates, handed to the shadow drawing. It
  // stays empty for a menu without a parent button, and for a submenu outside the flat-look case
  // below.
  CRect exclude;
  CKitToolBar* parentBar = GetParentButtonBar();
  if (m_pParentButton && parentBar && parentBar->GetSafeHwnd()) {
    if (!GetParentPopupMenu()) {
      exclude = m_pParentButton->Rect();
      exclude.right--;
      exclude.bottom--;
      parentBar->MapWindowPoints(this, exclude);
    } else if (look->IsMenuFlatLook() && m_pParentButton->m_bArrowDownInMenu &&
               GetParentPopupMenu()->m_bRecentlyUsedSuspended && !m_bRecentlyUsedSuspended &&
               m_nDropDirection == DROP_DIRECTION_LEFT) {
      exclude = m_pParentButton->Rect();
      exclude.bottom += 2;
      parentBar->MapWindowPoints(this, exclude);
    }
  }
  if (shadow) {
    // The two saved strips persist between paints; UpdateShadow deletes them when the background
    // beneath has changed.
    look->OnDrawMenuShadow(pDC, rect, exclude, m_nShadowDepth, 100, 65, &m_bmpSavedBottomStrip, &m_bmpSavedRightStrip,
                           rtl);
  }
  buttonLook->OnDrawMenuBorder(pDC, this, rect);
  const int border = look->GetPopupMenuBorderSize();
  rect.DeflateRect(border, border);
  if (m_nLogoSize > 0) {
    CRect logo = rect;
    // The band is one border thickness wider than the room ItemsArea sets aside, so it reaches
    // under the edge of the bar. With border 2 and logo 20 on side 0 it spans 2 to 24, while the
    // items start at 22.
    switch (m_nLogoSide) {
      case 0: logo.right = logo.left + border + m_nLogoSize; break;
      case 1: logo.left = logo.right - border - m_nLogoSize; break;
      case 2: logo.bottom = logo.top + border + m_nLogoSize; break;
      default: logo.top = logo.bottom - border - m_nLogoSize; break;
    }
    if (CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(KitGetTopLevelFrame(this)))
      hooks->OnDrawPopupLogo(pDC, this, logo);
  }
  if (!m_rectTearOffStrip.IsRectEmpty()) look->OnDrawTearOffCaption(pDC, m_rectTearOffStrip, m_bTearOffStripHot);
  // CanScrollUp can be true while no button is laid out; the rectangle is then empty and
  // DrawScrollButton returns at once.
  if (CanScrollUp()) DrawScrollButton(pDC, m_rectScrollUpButton, CMenuImages::GlyphArrowUp, m_nScrollDirection < 0);
  if (CanScrollDown())
    DrawScrollButton(pDC, m_rectScrollDownButton, CMenuImages::GlyphArrowDown, m_nScrollDirection > 0);
  m_bFramePainted = TRUE;
}

void CKitPopupMenu::DrawScrollButton(CDC* pDC, const CRect& rect, int nGlyph, BOOL bHighlighted) {
  if (rect.IsRectEmpty()) return;
  CRect fill = rect;
  // The background starts two pixels above the button, while the glyph and highlight keep to the
  // button itself.
  fill.top -= 2;
  pDC->FillRect(fill, &globalData.brBtnFace);
  const CSize glyph = CMenuImages::Size();
  CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(nGlyph),
                    CPoint(rect.left + (rect.Width() - glyph.cx) / 2, rect.top + (rect.Height() - glyph.cy) / 2));
  if (bHighlighted) pDC->Draw3dRect(rect, globalData.clrBtnHilite, globalData.clrBtnShadow);
}

// The first call renders the whole menu, items included, into m_bmpMenuImage; later calls reuse it
// and merely blend or shift it. The bar must already have its final place, since its window
// rectangle decides where the items land.
void CKitPopupMenu::PaintAnimationFrame(CDC* pDC) {
  const CSize full = m_sizeFinal + CSize(m_nShadowDepth, m_nShadowDepth);
  if (full.cx <= 0 || full.cy <= 0) return;
  CDC mem;
  if (!mem.CreateCompatibleDC(pDC)) return;
  const BOOL sections = m_nAnimationType == AnimationFade || globalData.nBitsPerPixel > 8;
  if (!m_bmpMenuImage.GetSafeHandle()) {
    if (sections) {
      HBITMAP background = MakeSection(pDC->GetSafeHdc(), full, &m_pFadeBackgroundBits);
      HBITMAP image = MakeSection(pDC->GetSafeHdc(), full, &m_pMenuImageBits);
      HBITMAP result = MakeSection(pDC->GetSafeHdc(), full, &m_pFadeResultBits);
      // The three sections are needed together. If one fails, the others are freed and the
      // pointers cleared, and since m_bmpMenuImage has no handle the next frame tries again.
      if (!background || !image || !result) {
        for (HBITMAP b : {background, image, result})
          if (b) ::DeleteObject(b);
        m_pFadeBackgroundBits = m_pMenuImageBits = m_pFadeResultBits = nullptr;
        return;
      }
      // From here the CBitmap members own the sections, and the raw pixel pointers are valid as
      // long as those bitmaps exist.
      m_bmpFadeBackground.Attach(background);
      m_bmpMenuImage.Attach(image);
      m_bmpFadeResult.Attach(result);
      // What lies under the menu, captured once; pixels the menu leaves
      // unpainted keep it.
      CBitmap* old = mem.SelectObject(&m_bmpFadeBackground);
      CWindowDC screen(nullptr);
      CPoint origin(0, 0);
      ClientToScreen(&origin);
      mem.BitBlt(0, 0, full.cx, full.cy, &screen, origin.x, origin.y, SRCCOPY);
      mem.SelectObject(old);
      // Rows of 32-bit pixels have no padding, so width times height elements cover the whole
      // section.
      std::copy(m_pFadeBackgroundBits, m_pFadeBackgroundBits + full.cx * full.cy, m_pMenuImageBits);
    } else if (!m_bmpMenuImage.CreateCompatibleBitmap(pDC, full.cx, full.cy)) {
      return;
    }
    CBitmap* old = mem.SelectObject(&m_bmpMenuImage);
    DrawMenuFrame(&mem);
    CRect bar;
    Bar()->GetWindowRect(bar);
    ScreenToClient(bar);
    // The bar paints in its own coordinates, so the origin is moved to its place in the menu for
    // the call and then put back.
    const CPoint before = mem.SetViewportOrg(bar.TopLeft());
    Bar()->DoPaint(&mem);
    mem.SetViewportOrg(before);
    mem.SelectObject(old);
  }
  CRect client;
  GetClientRect(client);
  if (m_nAnimationType == AnimationFade && m_pFadeResultBits) {
    // AnimationStep can take the percentage past 100; without the cap, the unsigned weight of the
    // background would wrap around.
    const int percent = std::min(m_nFadePercent, 100);
    for (int i = 0; i < full.cx * full.cy; ++i) {
      const uint32_t b = m_pFadeBackgroundBits[i], m = m_pMenuImageBits[i];
      uint32_t out = 0;
      // Mixes the three colour bytes separately and leaves the top byte zero. At 30 percent, a
      // background of 200 and a menu value of 100 give (200 * 70 + 100 * 30) / 100 = 170.
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t cb = (b >> shift) & 0xFF, cm = (m >> shift) & 0xFF;
        out |= ((cb * (100 - percent) + cm * percent) / 100) << shift;
      }
      m_pFadeResultBits[i] = out;
    }
    CBitmap* old = mem.SelectObject(&m_bmpFadeResult);
    pDC->BitBlt(client.left, client.top, full.cx, full.cy, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
    return;
  }
  CBitmap* old = mem.SelectObject(&m_bmpMenuImage);
  // The source starts at the picture's top left corner whatever the direction; the destination is
  // pinned to the edge the menu grows from. With a client width of 200 and 60 columns open from
  // the right, columns 0 to 59 appear at 140 to 199, so the menu seems to slide in.
  const int x = m_bAnimateFromLeft ? client.left : client.right - m_sizeAnimated.cx;
  const int y = m_bAnimateFromTop ? client.top : client.bottom - m_sizeAnimated.cy;
  pDC->BitBlt(x, y, m_sizeAnimated.cx, m_sizeAnimated.cy, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
}

// ---------------------------------------------------------------- timers

void CKitPopupMenu::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerAnimation) {
    AnimationStep();
    return;
  }
  if (nIDEvent == kTimerScroll) {
    ScrollStep();
    return;
  }
  CMiniFrameWnd::OnTimer(nIDEvent);
}

void CKitPopupMenu::AnimationStep() {
  if (m_bAnimationDone) return;
  const DWORD now = ::GetTickCount();
  // Growth follows elapsed time, rounded to whole intervals, so late ticks catch up: at an
  // interval of 30, 70 ms make 2 steps and 80 ms make 3. The unsigned subtraction survives a wrap
  // of the tick count.
  const int steps = static_cast<int>(static_cast<double>(now - m_dwLastAnimationTick) / m_nAnimationInterval + 0.5);
  if (m_nAnimationType == AnimationUnfold) m_sizeAnimated.cx += Bar()->GetColumnWidth() * steps;
  if (m_nAnimationType == AnimationUnfold || m_nAnimationType == AnimationSlide)
    m_sizeAnimated.cy += Bar()->GetRowHeight() * steps;
  // Fading ignores elapsed time and adds a fixed 10 per tick.
  if (m_nAnimationType == AnimationFade) m_nFadePercent += 10;
  // An unfolding menu is finished as soon as either dimension reaches its final size. A fade still
  // shows its frame at 100 and ends on the tick after.
  const BOOL done = (m_nAnimationType != AnimationFade && m_sizeAnimated.cy - m_nShadowDepth >= m_sizeFinal.cy) ||
                    (m_nAnimationType == AnimationUnfold && m_sizeAnimated.cx - m_nShadowDepth >= m_sizeFinal.cx) ||
                    (m_nAnimationType == AnimationFade && m_nFadePercent > 100);
  if (done) {
    m_sizeAnimated = m_sizeFinal + CSize(m_nShadowDepth, m_nShadowDepth);
    KillTimer(kTimerAnimation);
    // Shows the bar without redrawing or moving it, then validates it, so that showing it leaves
    // no paint pending.
    Bar()->SetWindowPos(nullptr, 0, 0, 0, 0,
                               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                                   SWP_SHOWWINDOW);
    Bar()->ValidateRect(nullptr);
    // Must be set before UpdateWindow below, because OnPaint uses it to switch to the real frame.
    m_bAnimationDone = TRUE;
  }
  Invalidate();
  UpdateWindow();
  // This is the time taken on entry, so time spent painting counts towards the next step.
  m_dwLastAnimationTick = now;
}

// Moves one row per tick while the cursor stays on the button that started the scroll and rows
// remain that way; otherwise it stops the timer. The position is read afresh because the mouse may
// have left without a move message reaching this window.
void CKitPopupMenu::ScrollStep() {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // An open submenu is closed first, since its parent item is about to move.
  if (CKitToolbarMenuButton* hot = GetHotMenuItem(); hot && hot->IsDroppedDown()) hot->OnCancelMode();
  if (m_nScrollDirection < 0 && m_rectScrollUpButton.PtInRect(cursor) && CanScrollUp()) {
    Bar()->SetScrollRow(Bar()->GetScrollRow() - 1);
    // PlaceMenuBar repositions the items at the new offset and may remove the button when the end
    // is reached, which makes the next tick stop.
    PlaceMenuBar(FALSE);
    return;
  }
  if (m_nScrollDirection > 0 && m_rectScrollDownButton.PtInRect(cursor) && CanScrollDown()) {
    Bar()->SetScrollRow(Bar()->GetScrollRow() + 1);
    PlaceMenuBar(FALSE);
    return;
  }
  KillTimer(kTimerScroll);
  m_nScrollDirection = 0;
  // With the direction back at zero, this repaint removes the highlight.
  InvalidateRect(m_rectScrollUpButton);
  InvalidateRect(m_rectScrollDownButton);
}

// ---------------------------------------------------------------- mouse: tear-off strip and scroll buttons

void CKitPopupMenu::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bTearOffCaptured) {
    // While the strip holds the capture, moves inside it do nothing; the first one outside turns
    // the menu into a toolbar. The flag is cleared before that call, so moves arriving during it
    // are not taken for another tear-off.
    if (!m_rectTearOffStrip.PtInRect(point)) {
      ::ReleaseCapture();
      m_bTearOffCaptured = FALSE;
      TearOffIntoToolBar(point);
    }
    return;
  }
  CMiniFrameWnd::OnMouseMove(nFlags, point);
  // A scroll already under way is left to ScrollStep, which also decides when it ends.
  if (!m_bHasScrollButtons || m_nScrollDirection != 0) return;
  if (m_rectScrollUpButton.PtInRect(point) && CanScrollUp()) {
    m_nScrollDirection = -1;
    InvalidateRect(m_rectScrollUpButton);
  } else if (m_rectScrollDownButton.PtInRect(point) && CanScrollDown()) {
    m_nScrollDirection = 1;
    InvalidateRect(m_rectScrollDownButton);
  }
  // The first row moves one interval after the cursor arrives, not at once.
  if (m_nScrollDirection != 0) SetTimer(kTimerScroll, kScrollInterval, nullptr);
}

void CKitPopupMenu::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rectTearOffStrip.PtInRect(point) && !CKitToolBar::GetCustomizeModeFlag()) {
    // Pressing just arms the tear-off. The capture brings later moves here even outside the
    // window, and OnMouseMove acts on them.
    m_bTearOffStripHot = TRUE;
    m_bTearOffCaptured = TRUE;
    InvalidateRect(m_rectTearOffStrip);
    SetCapture();
    return;
  }
  CMiniFrameWnd::OnLButtonDown(nFlags, point);
}

void CKitPopupMenu::OnLButtonUp(UINT nFlags, CPoint point) {
  // Releasing the button while still on the strip cancels the tear-off and leaves the menu open as
  // it was.
  if (m_bTearOffCaptured) {
    m_bTearOffCaptured = FALSE;
    m_bTearOffStripHot = FALSE;
    ::ReleaseCapture();
    InvalidateRect(m_rectTearOffStrip);
    return;
  }
  CMiniFrameWnd::OnLButtonUp(nFlags, point);
}

// ---------------------------------------------------------------- shadow

void CKitPopupMenu::UpdateShadow(LPRECT lprectScreen) {
  // Refreshes the background under the shadow: shrinks the menu by the shadow depth, has the
  // window behind repaint what is uncovered, then restores the size and redraws the shadow.
  // lprectScreen is the changed area in screen coordinates; null stands for the whole client area.
  if (m_nShadowDepth == 0) return;
  CWnd* top = GetTopLevelParent() ? GetTopLevelParent()->GetOwner() : nullptr;
  if (!top) top = GetOwner();
  if (!top || !top->GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  CRect right = client, bottom = client;
  if (lprectScreen) {
    // A copy, because the conversion to client coordinates would otherwise alter the caller's
    // rectangle, which UpdateAllShadows passes on to each menu.
    CRect area = *lprectScreen;
    ScreenToClient(area);
    // Each strip is one pixel wider than the shadow: a 200x300 client with depth 4 gives columns
    // 195 to 199 and rows 295 to 299. A change touching neither strip needs no work.
    right.left = client.right - m_nShadowDepth - 1;
    bottom.top = client.bottom - m_nShadowDepth - 1;
    if (!right.IntersectRect(right, area)) right.SetRectEmpty();
    if (!bottom.IntersectRect(bottom, area)) bottom.SetRectEmpty();
    if (right.IsRectEmpty() && bottom.IsRectEmpty()) return;
  }
  CRect window, topWindow;
  GetWindowRect(window);
  top->GetWindowRect(topWindow);
  CRect meet;
  meet.IntersectRect(window, topWindow);
  // Goes on only if the menu lies entirely inside the window behind, as that is the one window
  // asked to repaint.
  if (meet != window) return;
  const int depth = m_nShadowDepth;
  // Zero while the menu is shrunk, so a layout or paint in between reserves no shadow. The saved
  // strips hold the old background and go as well.
  m_nShadowDepth = 0;
  m_bmpSavedRightStrip.DeleteObject();
  m_bmpSavedBottomStrip.DeleteObject();
  const UINT flags = SWP_NOSENDCHANGING | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOMOVE;
  SetWindowPos(nullptr, 0, 0, window.Width() - depth, window.Height() - depth, flags);
  for (const CRect& strip : {right, bottom}) {
    if (strip.IsRectEmpty() || (&strip == &bottom && bottom == right)) continue;
    CRect there = strip;
    MapWindowPoints(top, there);
    // RDW_UPDATENOW makes the window behind paint before the menu grows back over the area; a
    // merely queued paint would come too late.
    top->RedrawWindow(there, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  top->UpdateWindow();
  // The depth returns before the size does, so the repaint below draws the shadow again.
  m_nShadowDepth = depth;
  SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), flags);
  if (!right.IsRectEmpty()) InvalidateRect(right);
  if (!bottom.IsRectEmpty()) InvalidateRect(bottom);
  UpdateWindow();
}

void CKitPopupMenu::UpdateAllShadows(LPRECT lprectScreen) {
  // Walks from the innermost open menu up through its parents.
  for (CKitPopupMenu* popup = m_pActiveMenu; popup; popup = popup->GetParentPopupMenu()) {
    // Skips a menu whose window handle no longer maps to this very object, such as one already
    // destroyed.
    if (CWnd::FromHandlePermanent(popup->GetSafeHwnd()) == popup) popup->UpdateShadow(lprectScreen);
  }
}
