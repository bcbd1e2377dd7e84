// How a menu button measures and paints itself: as a toolbar or menu-bar
// button with an optional arrow part and split line, and as a popup menu
// item with its image column, check mark, text, shortcut and triangle.
#include <win/assert.h>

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

// Turns one button's state into pixels by two routes, which m_bInPopupMenu picks between. On a
// bar, OnDraw changes m_nStyle for a while, lets the base class paint the button part, adds the
// arrow itself and puts the style back. In a popup, DrawMenuItem gathers the common values in a
// MenuItemPaint and has helpers paint the image column first and the text last; whether an image
// was drawn decides what the later steps do. CalculateSize writes the shortcut into m_strText
// behind a tab, and DrawItemText splits it off there again. The ids 0 and (UINT)-1 count as no
// command.
bool IsCommand(UINT id) { return id != 0 && id != (UINT)-1; }

// The frame whose accelerators name the shortcut of a menu item.
CFrameWnd* AcceleratorFrame(CWnd* pParentBar) {
  if (pParentBar) return pParentBar->GetTopLevelFrame();
  return DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
}

}  // namespace

void CKitToolbarMenuButton::AppendShortcut(CString& strText, UINT uiCmd, CWnd* pParentBar) {
  CKitKeyboardLink* keyboard = CKitKeyboardLink::Get();
  // Ids from 0xF000 to 0xF1EF keep their text untouched. SC_CLOSE, 0xF060, lies in this range, so
  // a shortcut already in the text of a window menu's item stays.
  if (!keyboard || (uiCmd >= 0xF000 && uiCmd <= 0xF1EF)) return;
  const int tab = strText.Find('\t');
  // What stands behind a tab is dropped before the lookup, so repeated measuring does not pile up
  // shortcuts: "Save\tCtrl+S" becomes "Save" and then gets its present keys. An item whose
  // accelerator is gone loses the old text too.
  if (tab >= 0) strText = strText.Left(tab);
  CFrameWnd* frame = AcceleratorFrame(pParentBar);
  CString keys;
  BOOL found = keyboard->FindDefaultAccelerator(uiCmd, keys, frame, TRUE);
  // Only when the first frame knows no key is its active frame asked, which in an MDI window can
  // be the child.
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
    // With a glyph 9 pixels wide, a horizontal button adds 9 - 2 = 7 pixels, or 18 - 2 = 16 with
    // large icons.
    arrow = (CKitToolBar::IsLargeIcons() ? 2 : 1) * (bHorz ? glyph.cx : glyph.cy) - 2;
  }
  if (m_bInPopupMenu) AppendShortcut(m_strText, m_nID, m_pParentBar);
  CSize size = CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  (bHorz ? size.cx : size.cy) += arrow;
  if (m_bInPopupMenu) size.cx += sizeDefault.cx + 6;
  if (auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar)) size.cy = bar->GetRowHeight();
  // Makes room for the margin that OnDraw takes off both ends of part.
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
      // Without an extra border, a button from 0 to 40 with margin 2 and a glyph 9 wide has part
      // from 2 to 38; this cuts it to 29, and the arrow takes 30 to 40.
      part.right -= glyph.cx;
      arrow.left = part.right + 1;
      arrow.OffsetRect(-extra.cx / 2, -extra.cy / 2);
    } else {
      part.bottom -= glyph.cy + 1;
      arrow.top = part.bottom;
    }
  }
  const BOOL flat = look->m_bFlatMenuButtons;
  // TRUE when the arrow of a button with a command of its own was clicked; then only the arrow is
  // to look pressed, not the command part.
  const BOOL split = m_bArrowPartClicked && IsCommand(m_nID) && !m_bAlwaysDropDown;
  const UINT saved = m_nStyle;
  // The look is forced on the base class through m_nStyle: a flat button shows neither state, a
  // split one hides the press, and another one with its popup open shows a press even if its style
  // has none.
  if (flat)
    m_nStyle &= ~(TBBS_CHECKED | TBBS_PRESSED);
  else if (split)
    m_nStyle &= ~TBBS_PRESSED;
  else if (m_pOpenPopup)
    m_nStyle |= TBBS_PRESSED;

  const BOOL noFill = m_bNoFill;
  // The interior is filled already, so the base class is kept from filling part over it; the flag
  // is put back right after.
  m_bNoFill = TRUE;
  CKitToolbarButton::OnDraw(pDC, part, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder, bGrayDisabledButtons);
  m_bNoFill = noFill;

  if (m_bShowArrow) {
    const BOOL checkedOrPressed = (m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) != 0;
    // A pressed arrow moves by one pixel just once: here for a checked or pressed style, or
    // further down for an open popup whose press was cleared because of the split.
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
  // From here the borders are chosen by the real state again, except that a grid button's check
  // stays off until the last line puts styleModel back.
  m_nStyle = saved;

  if (!bCustomizeMode) {
    if ((m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) || m_pOpenPopup) {
      if (!flat && split) {
        buttonLook->OnDrawButtonBorder(pDC, this, part, CKitVisualManager::ButtonHighlighted);
        CRect rectArrow = arrow;
        // Where the arrow was shifted by a pixel above, this brings its right and bottom edges
        // back to where they were.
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

namespace {

// What the steps that paint one popup menu item share.
struct MenuItemPaint {
  // The button and the item's rectangle are references, so this struct must not outlive the
  // DrawMenuItem call that fills it. That call sets the fields up to clrText by position, so a
  // change in their order has to be made there as well.
  CKitToolbarMenuButton& button;
  CDC* pDC;
  const CRect& rect;  // the whole item
  CKitVisualManager* look;
  CKitToolbarsLook* buttonLook;
  CSize sizeImage;  // of the menu images
  int margin;
  BOOL bCustomizeMode;
  BOOL bHighlight;
  BOOL bDisabled;
  COLORREF clrText;
  BOOL bDrawFrame = TRUE;  // FALSE when the look highlights the whole item
  CRect rectImage{};       // the image column
  CRect rectFrameBtn{};    // the frame around the image
};

// A locked toolbar's hidden buttons draw with the bar's own menu images,
// scaled to the menu's image size. Returns those images once their drawing
// has begun (EndDraw ends it), else null.
CKitToolBarImages* BeginLockedImages(CKitPopupMenuBar* popupBar, const CSize& sizeMenuImage, CKitImageDrawState& ds) {
  CKitToolBarImages* own = popupBar && popupBar->m_pImageSourceBar && popupBar->m_pImageSourceBar->IsLocked()
                               ? popupBar->m_pImageSourceBar->GetLockedMenuImages()
                               : nullptr;
  if (own == nullptr) return nullptr;
  const CSize dest = popupBar->GetCurrentMenuImageSize() != sizeMenuImage ? sizeMenuImage : CSize(0, 0);
  return own->BeginDraw(ds, dest, FALSE) ? own : nullptr;
}

// A text-only button that has an image shows it in menus, for good.
void ShowImageInMenu(CKitToolbarMenuButton& b) {
  const BOOL oldShow = b.m_bShowImage, oldUser = b.m_bUserImage;
  // Whether there is an image is found by trial: both flags are set, the image index is asked for,
  // and a negative answer puts the old flags back.
  b.m_bShowImage = TRUE;
  b.m_bUserImage = TRUE;
  if (b.m_iUserImage < 0) b.m_bUserImage = FALSE;
  if (b.GetImageIndex() < 0) {
    b.m_bShowImage = oldShow;
    b.m_bUserImage = oldUser;
  }
}

// The item's image centred in its column and clipped to it: a tab's icon, a
// user tool's program icon, or its image in strip (the user images for a
// user image, unless a locked bar's own images draw it).
void DrawItemImage(const MenuItemPaint& m, CKitToolBarImages* strip, HICON tabIcon, CKitUserToolsLink* tools,
                   BOOL bGrayDisabledButtons, BOOL bLockedImages) {
  CKitToolbarMenuButton& b = m.button;
  const BOOL checked = (b.m_nStyle & TBBS_CHECKED) != 0;
  const BOOL shadow =
      m.bHighlight && !m.bCustomizeMode && m.look->IsShadowHighlightedImage() && !checked && !m.bDisabled;
  CRgn clip;
  clip.CreateRectRgnIndirect(m.rectImage);
  m.pDC->SelectClipRgn(&clip);
  // The column is one margin wider than the image, so with an image 16 wide and a margin of 4 the
  // column is 20 wide and the image starts 2 pixels in.
  CPoint offset((m.rectImage.Width() - m.sizeImage.cx) / 2, (m.rectImage.Height() - m.sizeImage.cy) / 2);
  if (checked && !m.bCustomizeMode && !m.look->IsShadowHighlightedImage() && m.look->IsOffsetPressedButton())
    offset.Offset(1, 1);
  CPoint at = m.rectImage.TopLeft() + offset;
  const CRect rectIcon(at, m.sizeImage);
  if (tabIcon != nullptr) {
    b.DrawTabIcon(m.pDC, rectIcon, tabIcon);
  } else if (tools == nullptr || !tools->DrawToolIcon(b.m_nID, m.pDC, rectIcon)) {
    if (b.m_bUserImage && CKitToolBar::GetUserImages() && !bLockedImages) strip = CKitToolBar::GetUserImages();
    NV_ASSERT(strip != nullptr, "an item without a tab icon draws its image only from a strip it has");
    // The shadow is drawn first at the normal place and the image then one pixel up and to the
    // left, so the image covers it and seems raised.
    if (shadow) {
      strip->DrawImage(m.pDC, at.x, at.y, b.GetImageIndex(), FALSE, FALSE, FALSE, TRUE);
      at.Offset(-1, -1);
    }
    strip->DrawImage(m.pDC, at.x, at.y, b.GetImageIndex(), FALSE, m.bDisabled && bGrayDisabledButtons, FALSE, FALSE,
                     !m.bHighlight && m.look->IsFadeInactiveImage());
  }
  m.pDC->SelectClipRgn(nullptr);
}

// A checked item without an image shows a check mark (or radio dot); an
// item with an image has its frame drawn highlighted, or pressed when
// checked.
void DrawCheckOrImageFrame(const MenuItemPaint& m, BOOL imageDrawn) {
  CKitToolbarMenuButton& b = m.button;
  if ((b.m_nStyle & TBBS_CHECKED) && !imageDrawn) {
    m.buttonLook->OnDrawMenuCheck(m.pDC, &b, m.rectImage, m.bHighlight, b.m_bRadioItem);
  } else if (imageDrawn && m.bDrawFrame) {
    if (m.bHighlight && !(b.m_nStyle & TBBS_CHECKED))
      m.buttonLook->OnDrawButtonBorder(m.pDC, &b, m.rectFrameBtn, CKitVisualManager::ButtonHighlighted);
    else if (b.m_nStyle & TBBS_CHECKED)
      m.buttonLook->OnDrawButtonBorder(m.pDC, &b, m.rectFrameBtn, CKitVisualManager::ButtonPressed);
  }
}

// The window menu's close, minimize, maximize and restore items show their
// glyph in the image column. Returns whether the item is one of them.
BOOL DrawSystemGlyph(const MenuItemPaint& m) {
  CKitToolbarMenuButton& b = m.button;
  int glyph = -1;
  switch (b.m_nID) {
    case SC_CLOSE: glyph = CMenuImages::GlyphClose; break;
    case SC_MINIMIZE: glyph = CMenuImages::GlyphMinimize; break;
    case SC_MAXIMIZE: glyph = CMenuImages::GlyphMaximize; break;
    case SC_RESTORE: glyph = CMenuImages::GlyphRestore; break;
    default: return FALSE;
  }
  CRect rectSys = m.rectImage;
  rectSys.DeflateRect(m.margin, m.margin);
  const CSize g = CMenuImages::Size();
  const CPoint at(rectSys.left + (rectSys.Width() - g.cx) / 2, rectSys.top + (rectSys.Height() - g.cy) / 2);
  b.FillInterior(m.pDC, m.rectFrameBtn, m.bHighlight);
  CMenuImages::Draw(m.pDC, static_cast<CMenuImages::GlyphId>(glyph), at,
                    m.bDisabled ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack);
  if (m.bHighlight) m.buttonLook->OnDrawButtonBorder(m.pDC, &b, m.rectFrameBtn, CKitVisualManager::ButtonHighlighted);
  return TRUE;
}

// The item's text in rectText (cut with dots when it does not fit), its
// shortcut at the right, and the triangle of an item that opens a submenu.
// A disabled item's text is embossed where the look asks for it.
void DrawItemText(const MenuItemPaint& m, CRect rectText) {
  CKitToolbarMenuButton& b = m.button;
  CDC* pDC = m.pDC;
  CString strText = b.m_strText, strAccel;
  const int tab = strText.Find('\t');
  if (tab >= 0) {
    strAccel = strText.Mid(tab + 1);
    strText = strText.Left(tab);
  }
  // The text is cut one character at a time until it fits with its dots, and can shrink to the
  // dots alone. The shortcut has been split off by now and does not count towards the width.
  if (!b.m_bTextFits) {
    const CString dots = "...";
    while (!strText.IsEmpty() && pDC->GetTextExtent(strText + dots).cx > rectText.Width())
      strText = strText.Left(strText.GetLength() - 1);
    strText += dots;
  }
  const BOOL emboss = m.bDisabled && !m.bHighlight && m.look->IsEmbossDisabledImage();
  auto drawText = [&](const CString& text, CRect r, UINT format) {
    if (emboss) {
      pDC->SetTextColor(globalData.clrBtnHilite);
      CRect shifted = r;
      shifted.OffsetRect(1, 1);
      pDC->DrawText(text, shifted, format);
    }
    pDC->SetTextColor(m.clrText);
    pDC->DrawText(text, r, format);
  };
  drawText(strText, rectText, DT_SINGLELINE | DT_VCENTER);
  if (!strAccel.IsEmpty()) {
    CRect rectAccel = rectText;
    // Space for the triangle is kept free on items without one too, so the shortcuts of a menu
    // line up at the right.
    rectAccel.right -= CMenuImages::Size().cx + 3;
    drawText(strAccel, rectAccel, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  if (b.m_nID == (UINT)-1 || b.m_bShowArrow || b.m_bAlwaysDropDown) {
    CFont* before = pDC->SelectObject(&globalData.fontMarlett);
    // In the Marlett font "4" is a triangle to the right, "3" one to the left for a mirrored bar,
    // and "6" one pointing down. The last test wins, so the downward one also replaces the
    // mirrored one.
    const char* triangle = "4";
    if (b.m_pParentBar && (b.m_pParentBar->GetExStyle() & WS_EX_LAYOUTRTL)) triangle = "3";
    if (b.m_bArrowDownInMenu) triangle = "6";
    CRect rectTriangle = m.rect;
    pDC->SetTextColor(m.clrText);
    pDC->DrawText(triangle, rectTriangle, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    pDC->SelectObject(before);
  }
}

}  // namespace

void CKitToolbarMenuButton::DrawMenuItem(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages,
                                         BOOL bCustomizeMode, BOOL bHighlight, BOOL bGrayDisabledButtons) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  CSize sizeMenuImage = CKitToolBar::GetMenuImageSize();
  auto* popupBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar);
  CKitImageDrawState lockedDs;
  CKitToolBarImages* lockedImages = BeginLockedImages(popupBar, sizeMenuImage, lockedDs);
  if (lockedImages != nullptr) pImages = lockedImages;

  const BOOL noImage = CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(m_nID) || m_nID == 17020 ||
                       m_nID == 17021;
  // A user tool shows its program's icon, an item of a tab window's tab list
  // the icon of its tab.
  CKitUserToolsLink* tools = m_bUserImage ? nullptr : CKitUserToolsLink::Get();
  HICON (*tabsMenuIcon)(UINT) = KitGetToolbarsNeeds().tabsMenuIcon;
  const HICON tabIcon = tabsMenuIcon != nullptr ? tabsMenuIcon(m_nID) : nullptr;
  const BOOL disabled = bCustomizeMode ? !IsEditable() : (m_nStyle & TBBS_DISABLED) != 0;
  // An item stays highlighted while its submenu is open, unless that is about to close. This has
  // to be settled before m is built, as the text colour there depends on it.
  if (m_pOpenPopup && !m_bClosePending) bHighlight = TRUE;
  MenuItemPaint m{*this, pDC, rect, look, buttonLook, sizeMenuImage, look->GetMenuImageMargin(), bCustomizeMode,
                  bHighlight, disabled, buttonLook->GetMenuItemTextColor(this, bHighlight, disabled)};
  // Painted before everything else so that image and text end up on top; clearing bDrawFrame keeps
  // the later image fill and frame from covering it.
  if (bHighlight && look->IsHighlightWholeMenuItem()) {
    buttonLook->OnHighlightMenuItem(pDC, this, rect, m.clrText);
    m.bDrawFrame = FALSE;
  }
  // The bold font is selected before DrawItemText runs, so a text that has to be cut is measured
  // in the font it is drawn in.
  CFont* oldFont = nullptr;
  if (IsCommand(m_nID) && !m_bAlwaysDropDown && popupBar && popupBar->GetDefaultCommand() == m_nID)
    oldFont = pDC->SelectObject(&globalData.fontBold);

  // For an item starting at 0 with margin 2 and images 16 wide, the image column runs from 2 to 20
  // and the frame from 1 to 21. The text then starts at 21 + 2 + 2 = 25, and at 28 after the last
  // 3 pixels are added below.
  m.rectImage = rect;
  m.rectImage.left += m.margin;
  m.rectImage.right = m.rectImage.left + sizeMenuImage.cx + m.margin;
  m.rectFrameBtn = m.rectImage;
  m.rectFrameBtn.InflateRect(1, -1);
  if (!HasVisibleImage() && tabIcon == nullptr) ShowImageInMenu(*this);

  if (m.bDrawFrame) FillInterior(pDC, m.rectFrameBtn, bHighlight);
  BOOL imageDrawn = FALSE;
  if ((!noImage && HasVisibleImage() && pImages) || tabIcon != nullptr) {
    DrawItemImage(m, pImages, tabIcon, tools, bGrayDisabledButtons, lockedImages != nullptr);
    imageDrawn = TRUE;
  }
  if (!imageDrawn) {
    // The frame's hooks get their turn only when nothing was drawn; if they report an image, it
    // counts like any other and replaces the check mark and the window glyph.
    CWnd* frame = m_pParentBar ? m_pParentBar->GetTopLevelFrame() : AfxGetMainWnd();
    if (CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame))
      imageDrawn = hooks->OnDrawMenuImage(pDC, this, m.rectImage);
  }
  // Widened only now, after the image was centred and clipped in the narrower column; the check
  // mark and the window glyph use the wider one.
  m.rectImage.InflateRect(1, 0);
  DrawCheckOrImageFrame(m, imageDrawn);
  const BOOL sysGlyph = !imageDrawn && DrawSystemGlyph(m);

  CRect rectText = rect;
  rectText.left = m.rectFrameBtn.right + m.margin + 2;
  if (bHighlight && !look->IsHighlightWholeMenuItem()) {
    CRect fill(m.rectFrameBtn.left, m.rectFrameBtn.top, rect.right - 1, m.rectFrameBtn.bottom);
    // Whatever is already in the image column must not be painted over, so the highlight then
    // starts just before the text, at 24 with the numbers above, instead of at the frame's left
    // edge.
    if ((m_nStyle & TBBS_CHECKED) || imageDrawn || sysGlyph) fill.left = rectText.left - 1;
    buttonLook->OnHighlightMenuItem(pDC, this, fill, m.clrText);
  }
  const COLORREF oldColor = pDC->GetTextColor();
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  rectText.left += 3;
  DrawItemText(m, rectText);
  if (oldFont) pDC->SelectObject(oldFont);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldColor);
  // Ends the drawing that BeginLockedImages began, and only if it did begin.
  if (lockedImages) lockedImages->EndDraw(lockedDs);
}

int CKitToolbarMenuButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  CKitToolbarButton::DrawOnCustomizeList(pDC, rect, bSelected);
  // Besides a button with sub-items, one with id 0 gets the arrow even when its list of sub-items
  // is empty.
  if (m_nID == 0 || !m_lstSubItems.IsEmpty())
    CKitVisualManager::GetInstance()->OnDrawMenuArrowOnCustomizeList(pDC, rect, bSelected);
  return rect.Width();
}

void CKitToolbarMenuButton::DrawTabIcon(CDC* pDC, const CRect& rect, HICON hIcon) {
  if (!pDC || !hIcon) return;
  CSize icon = globalData.sizeSmallIcon;
  // A cell too small in either direction gets the icon scaled to the whole cell: a 16 by 16 icon
  // is drawn 12 by 12 in a 12 by 12 cell, while in one of 24 by 24 it keeps its size and starts 4
  // pixels in.
  if (rect.Width() < icon.cx || rect.Height() < icon.cy) icon = rect.Size();
  ::DrawIconEx(pDC->GetSafeHdc(), rect.left + std::max(0, (rect.Width() - icon.cx) / 2),
               rect.top + std::max(0, (rect.Height() - icon.cy) / 2), hIcon, icon.cx, icon.cy, 0, nullptr,
               DI_NORMAL);
}
