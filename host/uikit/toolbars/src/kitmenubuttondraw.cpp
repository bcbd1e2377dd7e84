// How a menu button measures and paints itself: as a toolbar or menu-bar
// button with an optional arrow part and split line, and as a popup menu
// item with its image column, check mark, text, shortcut and triangle.
#include <algorithm>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kitkeyboardlink.h"
#include "kitmenulinks.h"
#include "kitpopupmenu.h"
#include "kittoolbarlinks.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarslook.h"
#include "kittoolbarsneeds.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

namespace {

bool IsCommand(UINT id) { return id != 0 && id != (UINT)-1; }

// The frame whose accelerators name the shortcut of a menu item.
CFrameWnd* AcceleratorFrame(CWnd* pParentBar) {
  if (pParentBar) return pParentBar->GetTopLevelFrame();
  return DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
}

}  // namespace

void CKitToolbarMenuButton::AppendShortcut(CString& strText, UINT uiCmd, CWnd* pParentBar) {
  CKitKeyboardLink* keyboard = CKitKeyboardLink::Get();
  if (!keyboard || (uiCmd >= 0xF000 && uiCmd <= 0xF1EF)) return;
  const int tab = strText.Find('\t');
  if (tab >= 0) strText = strText.Left(tab);
  CFrameWnd* frame = AcceleratorFrame(pParentBar);
  CString keys;
  BOOL found = keyboard->FindDefaultAccelerator(uiCmd, keys, frame, TRUE);
  if (!found && frame) {
    CFrameWnd* active = frame->GetActiveFrame();
    found = active && keyboard->FindDefaultAccelerator(uiCmd, keys, active, FALSE);
  }
  if (found) strText += "\t" + keys;
}

SIZE CKitToolbarMenuButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  m_bHorzLayout = bHorz;
  if (!m_bVisible) return CSize(0, 0);
  int arrow = 0;
  if (m_bShowArrow || m_bInPopupMenu) {
    const CSize glyph = CMenuImages::Size();
    arrow = (CKitToolBar::IsLargeIcons() ? 2 : 1) * (bHorz ? glyph.cx : glyph.cy) - 2;
  }
  if (m_bInPopupMenu) AppendShortcut(m_strText, m_nID, m_pParentBar);
  CSize size = CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  (bHorz ? size.cx : size.cy) += arrow;
  if (m_bInPopupMenu) size.cx += sizeDefault.cx + 6;
  if (auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar)) size.cy = bar->GetRowHeight();
  if (!m_bInPopupMenu) (bHorz ? size.cx : size.cy) += 2 * CKitVisualManager::GetInstance()->GetMenuImageMargin();
  return size;
}

void CKitToolbarMenuButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                   BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                   BOOL bGrayDisabledButtons) {
  if (!pDC) return;
  if (m_bInPopupMenu) {
    DrawMenuItem(pDC, rect, pImages, bCustomizeMode, bHighlight, bGrayDisabledButtons);
    return;
  }
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  // Drawing never changes the model: a grid button is drawn unchecked but
  // keeps its checked state.
  const UINT styleModel = m_nStyle;
  if (m_bSubItemsGrid) m_nStyle &= ~TBBS_CHECKED;
  FillInterior(pDC, rect, bHighlight || IsDroppedDown());

  CSize glyph = CMenuImages::Size();
  if (CKitToolBar::IsLargeIcons()) glyph = CSize(glyph.cx * 2, glyph.cy * 2);
  CRect inner = rect;
  const CSize extra = look->GetButtonExtraBorder();
  if (m_bOnRegularToolBar && extra != CSize(0, 0)) inner.DeflateRect(extra.cx / 2 + 1, extra.cy / 2 + 1);
  const int margin = look->GetMenuImageMargin();
  CRect part = rect;
  if (bHorz)
    part.DeflateRect(margin, 0);
  else
    part.DeflateRect(0, margin);
  CRect arrow = inner;
  if (m_bShowArrow) {
    if (bHorz) {
      part.right -= glyph.cx;
      arrow.left = part.right + 1;
      arrow.OffsetRect(-extra.cx / 2, -extra.cy / 2);
    } else {
      part.bottom -= glyph.cy + 1;
      arrow.top = part.bottom;
    }
  }
  const BOOL flat = look->m_bFlatMenuButtons;
  const BOOL split = m_bArrowPartClicked && IsCommand(m_nID) && !m_bAlwaysDropDown;
  const UINT saved = m_nStyle;
  if (flat)
    m_nStyle &= ~(TBBS_CHECKED | TBBS_PRESSED);
  else if (split)
    m_nStyle &= ~TBBS_PRESSED;
  else if (m_pOpenPopup)
    m_nStyle |= TBBS_PRESSED;

  const BOOL noFill = m_bNoFill;
  m_bNoFill = TRUE;
  CKitToolbarButton::OnDraw(pDC, part, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder, bGrayDisabledButtons);
  m_bNoFill = noFill;

  if (m_bShowArrow) {
    const BOOL checkedOrPressed = (m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) != 0;
    if (checkedOrPressed && !flat) arrow.OffsetRect(1, 1);
    if ((bHighlight || (m_nStyle & TBBS_PRESSED) || m_pOpenPopup) && IsCommand(m_nID) && !m_bAlwaysDropDown) {
      CRect strip = arrow;
      if (bHorz)
        strip.right = strip.left + 2;
      else
        strip.bottom = strip.top + 2;
      buttonLook->OnDrawMenuButtonSplit(pDC, this, strip, bHighlight || checkedOrPressed, bHorz);
    }
    const CMenuImages::GlyphId id =
        (!bHorz || m_bAlwaysDropDown) ? CMenuImages::GlyphArrowRight : CMenuImages::GlyphArrowDown;
    if (m_pOpenPopup && !checkedOrPressed && !flat) arrow.OffsetRect(1, 1);
    const CPoint at(arrow.left + (arrow.Width() - glyph.cx - 1) / 2, arrow.top + (arrow.Height() - glyph.cy - 1) / 2);
    const BOOL disabled = bCustomizeMode ? !IsEditable() : (m_nStyle & TBBS_DISABLED) != 0;
    CMenuImages::Draw(pDC, id, at, disabled ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack, glyph);
  }
  m_nStyle = saved;

  if (!bCustomizeMode) {
    if ((m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) || m_pOpenPopup) {
      if (!flat && split) {
        buttonLook->OnDrawButtonBorder(pDC, this, part, CKitVisualManager::ButtonHighlighted);
        CRect rectArrow = arrow;
        rectArrow.right--;
        rectArrow.bottom--;
        buttonLook->OnDrawButtonBorder(pDC, this, rectArrow, CKitVisualManager::ButtonPressed);
      } else {
        buttonLook->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonPressed);
      }
    } else if (bHighlight && !(m_nStyle & (TBBS_DISABLED | TBBS_CHECKED | TBBS_INDETERMINATE))) {
      buttonLook->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonHighlighted);
    }
  }
  m_nStyle = styleModel;
}

void CKitToolbarMenuButton::DrawMenuItem(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages,
                                         BOOL bCustomizeMode, BOOL bHighlight, BOOL bGrayDisabledButtons) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  CSize sizeMenuImage = CKitToolBar::GetMenuImageSize();
  auto* popupBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar);

  // A locked toolbar's hidden buttons draw with its own menu images.
  CKitToolBarImages* lockedImages = nullptr;
  CKitImageDrawState lockedDs;
  CKitToolBarImages* own = popupBar && popupBar->m_pImageSourceBar && popupBar->m_pImageSourceBar->IsLocked()
                               ? popupBar->m_pImageSourceBar->GetLockedMenuImages()
                               : nullptr;
  if (own != nullptr) {
    const CSize dest = popupBar->GetCurrentMenuImageSize() != sizeMenuImage ? sizeMenuImage : CSize(0, 0);
    if (own->BeginDraw(lockedDs, dest, FALSE)) {
      lockedImages = own;
      pImages = own;
    }
  }

  const BOOL noImage = CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(m_nID) || m_nID == 17020 ||
                       m_nID == 17021;
  // A user tool shows its program's icon, an item of a tab window's tab list
  // the icon of its tab.
  CKitUserToolsLink* tools = m_bUserImage ? nullptr : CKitUserToolsLink::Get();
  HICON (*tabsMenuIcon)(UINT) = KitGetToolbarsNeeds().tabsMenuIcon;
  const HICON tabIcon = tabsMenuIcon != nullptr ? tabsMenuIcon(m_nID) : nullptr;
  const BOOL disabled = bCustomizeMode ? !IsEditable() : (m_nStyle & TBBS_DISABLED) != 0;
  if (m_pOpenPopup && !m_bClosePending) bHighlight = TRUE;
  COLORREF clrText = buttonLook->GetMenuItemTextColor(this, bHighlight, disabled);
  BOOL drawFrame = TRUE;
  if (bHighlight && look->IsHighlightWholeMenuItem()) {
    buttonLook->OnHighlightMenuItem(pDC, this, rect, clrText);
    drawFrame = FALSE;
  }
  CFont* oldFont = nullptr;
  if (IsCommand(m_nID) && !m_bAlwaysDropDown && popupBar && popupBar->GetDefaultCommand() == m_nID)
    oldFont = pDC->SelectObject(&globalData.fontBold);

  const int margin = look->GetMenuImageMargin();
  CRect rectImage = rect;
  rectImage.left += margin;
  rectImage.right = rectImage.left + sizeMenuImage.cx + margin;
  CRect rectFrameBtn = rectImage;
  rectFrameBtn.InflateRect(1, -1);

  // A text-only button that has an image shows it in menus, for good.
  if (!HasVisibleImage() && tabIcon == nullptr) {
    const BOOL oldShow = m_bShowImage, oldUser = m_bUserImage;
    m_bShowImage = TRUE;
    m_bUserImage = TRUE;
    if (m_iUserImage < 0) m_bUserImage = FALSE;
    if (GetImageIndex() < 0) {
      m_bShowImage = oldShow;
      m_bUserImage = oldUser;
    }
  }

  if (drawFrame) FillInterior(pDC, rectFrameBtn, bHighlight);
  BOOL imageDrawn = FALSE;
  if ((!noImage && HasVisibleImage() && pImages) || tabIcon != nullptr) {
    const BOOL shadow = bHighlight && !bCustomizeMode && look->IsShadowHighlightedImage() &&
                        !(m_nStyle & TBBS_CHECKED) && !disabled;
    CRgn clip;
    clip.CreateRectRgnIndirect(rectImage);
    pDC->SelectClipRgn(&clip);
    CPoint offset((rectImage.Width() - sizeMenuImage.cx) / 2, (rectImage.Height() - sizeMenuImage.cy) / 2);
    if ((m_nStyle & TBBS_CHECKED) && !bCustomizeMode && !look->IsShadowHighlightedImage() &&
        look->IsOffsetPressedButton())
      offset.Offset(1, 1);
    CPoint at = rectImage.TopLeft() + offset;
    const CRect rectIcon(at, sizeMenuImage);
    if (tabIcon != nullptr) {
      DrawTabIcon(pDC, rectIcon, tabIcon);
    } else if (tools != nullptr && tools->DrawToolIcon(m_nID, pDC, rectIcon)) {
      // the tool's icon
    } else {
      CKitToolBarImages* strip = pImages;
      if (m_bUserImage && CKitToolBar::GetUserImages() && !lockedImages) strip = CKitToolBar::GetUserImages();
      if (shadow) {
        strip->DrawImage(pDC, at.x, at.y, GetImageIndex(), FALSE, FALSE, FALSE, TRUE);
        at.Offset(-1, -1);
      }
      strip->DrawImage(pDC, at.x, at.y, GetImageIndex(), FALSE, disabled && bGrayDisabledButtons, FALSE, FALSE,
                       !bHighlight && look->IsFadeInactiveImage());
    }
    pDC->SelectClipRgn(nullptr);
    imageDrawn = TRUE;
  }
  if (!imageDrawn) {
    CWnd* frame = m_pParentBar ? m_pParentBar->GetTopLevelFrame() : AfxGetMainWnd();
    if (CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame))
      imageDrawn = hooks->OnDrawMenuImage(pDC, this, rectImage);
  }
  rectImage.InflateRect(1, 0);

  if ((m_nStyle & TBBS_CHECKED) && !imageDrawn) {
    buttonLook->OnDrawMenuCheck(pDC, this, rectImage, bHighlight, m_bRadioItem);
  } else if (imageDrawn && drawFrame) {
    if (bHighlight && !(m_nStyle & TBBS_CHECKED))
      buttonLook->OnDrawButtonBorder(pDC, this, rectFrameBtn, CKitVisualManager::ButtonHighlighted);
    else if (m_nStyle & TBBS_CHECKED)
      buttonLook->OnDrawButtonBorder(pDC, this, rectFrameBtn, CKitVisualManager::ButtonPressed);
  }

  BOOL sysGlyph = FALSE;
  if (!imageDrawn) {
    int glyph = -1;
    switch (m_nID) {
      case SC_CLOSE: glyph = CMenuImages::GlyphClose; break;
      case SC_MINIMIZE: glyph = CMenuImages::GlyphMinimize; break;
      case SC_MAXIMIZE: glyph = CMenuImages::GlyphMaximize; break;
      case SC_RESTORE: glyph = CMenuImages::GlyphRestore; break;
      default: break;
    }
    if (glyph >= 0) {
      CRect rectSys = rectImage;
      rectSys.DeflateRect(margin, margin);
      const CSize g = CMenuImages::Size();
      const CPoint at(rectSys.left + (rectSys.Width() - g.cx) / 2, rectSys.top + (rectSys.Height() - g.cy) / 2);
      FillInterior(pDC, rectFrameBtn, bHighlight);
      CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(glyph), at,
                        disabled ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack);
      if (bHighlight) buttonLook->OnDrawButtonBorder(pDC, this, rectFrameBtn, CKitVisualManager::ButtonHighlighted);
      sysGlyph = TRUE;
    }
  }

  CRect rectText = rect;
  rectText.left = rectFrameBtn.right + margin + 2;
  if (bHighlight && !look->IsHighlightWholeMenuItem()) {
    CRect fill(rectFrameBtn.left, rectFrameBtn.top, rect.right - 1, rectFrameBtn.bottom);
    if ((m_nStyle & TBBS_CHECKED) || imageDrawn || sysGlyph) fill.left = rectText.left - 1;
    buttonLook->OnHighlightMenuItem(pDC, this, fill, clrText);
  }

  CString strText = m_strText, strAccel;
  const int tab = strText.Find('\t');
  if (tab >= 0) {
    strAccel = strText.Mid(tab + 1);
    strText = strText.Left(tab);
  }
  const COLORREF oldColor = pDC->GetTextColor();
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  rectText.left += 3;
  if (!m_bTextFits) {
    const CString dots = "...";
    while (!strText.IsEmpty() && pDC->GetTextExtent(strText + dots).cx > rectText.Width())
      strText = strText.Left(strText.GetLength() - 1);
    strText += dots;
  }
  const BOOL emboss = disabled && !bHighlight && look->IsEmbossDisabledImage();
  auto drawText = [&](const CString& text, CRect r, UINT format) {
    if (emboss) {
      pDC->SetTextColor(globalData.clrBtnHilite);
      CRect shifted = r;
      shifted.OffsetRect(1, 1);
      pDC->DrawText(text, shifted, format);
    }
    pDC->SetTextColor(clrText);
    pDC->DrawText(text, r, format);
  };
  drawText(strText, rectText, DT_SINGLELINE | DT_VCENTER);
  if (!strAccel.IsEmpty()) {
    CRect rectAccel = rectText;
    rectAccel.right -= CMenuImages::Size().cx + 3;
    drawText(strAccel, rectAccel, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  if (m_nID == (UINT)-1 || m_bShowArrow || m_bAlwaysDropDown) {
    CFont* before = pDC->SelectObject(&globalData.fontMarlett);
    const char* triangle = "4";
    if (m_pParentBar && (m_pParentBar->GetExStyle() & WS_EX_LAYOUTRTL)) triangle = "3";
    if (m_bArrowDownInMenu) triangle = "6";
    CRect rectTriangle = rect;
    pDC->SetTextColor(clrText);
    pDC->DrawText(triangle, rectTriangle, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    pDC->SelectObject(before);
  }
  if (oldFont) pDC->SelectObject(oldFont);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldColor);
  if (lockedImages) lockedImages->EndDraw(lockedDs);
}

int CKitToolbarMenuButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  CKitToolbarButton::DrawOnCustomizeList(pDC, rect, bSelected);
  if (m_nID == 0 || !m_lstSubItems.IsEmpty())
    CKitVisualManager::GetInstance()->OnDrawMenuArrowOnCustomizeList(pDC, rect, bSelected);
  return rect.Width();
}

void CKitToolbarMenuButton::DrawTabIcon(CDC* pDC, const CRect& rect, HICON hIcon) {
  if (!pDC || !hIcon) return;
  CSize icon = globalData.sizeSmallIcon;
  if (rect.Width() < icon.cx || rect.Height() < icon.cy) icon = rect.Size();
  ::DrawIconEx(pDC->GetSafeHdc(), rect.left + std::max(0, (rect.Width() - icon.cx) / 2),
               rect.top + std::max(0, (rect.Height() - icon.cy) / 2), hIcon, icon.cx, icon.cy, 0, nullptr,
               DI_NORMAL);
}
