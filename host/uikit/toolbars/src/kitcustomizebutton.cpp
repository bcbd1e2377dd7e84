// The chevron's Toolbar Options popup: the toolbar's hidden buttons as menu
// items, the Add or Remove Buttons sub-menu and the Customize entry, and
// running the command of the hidden button an item stands for.
#include <win/assert.h>

#include "kitcommandmanager.h"
#include "kitdockbarrow.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kittoolbarslook.h"
#include "menuimages.h"
#include "kitlocalres.h"
#include "kitmenulinks.h"
#include "kitpopupmenu.h"
#include "kittoolbars.h"
#include "kitvisualmanager.h"

// The run-time class is what the DYNAMIC_DOWNCAST calls in CopyFrom and OnClickMenuItem rely on to
// recognise these items.
IMPLEMENT_DYNCREATE(CKitCustomizeMenuButton, CKitToolbarMenuButton)

CKitToolBar* CKitCustomizeMenuButton::m_pTargetToolBar = nullptr;
CMap<UINT, UINT, UINT, UINT> CKitCustomizeMenuButton::m_mapPresentCommands;

namespace {

// The command of the Toolbar Options item that moves the toolbar and its
// partner between one row and two.
constexpr UINT kRowsToggleCmd = static_cast<UINT>(-20);

CString FrameworkString(UINT id, const char* fallback) {
  CKitLocalResource framework;
  CString text;
  // A string missing from the resources gives the English fallback, so the menu item still gets a
  // caption.
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// The tooltip part of a command's string: after the first line break, up
// to the next one. Empty when the string has no line break.
CString TooltipPart(UINT id) {
  CString prompt;
  if (id == 0 || !prompt.LoadString(id)) return CString();
  // "Saves the file\nSave" gives "Save", and a further "\nmore" at the end would be cut off below.
  const int first = prompt.Find('\n');
  if (first < 0) return CString();
  CString tip = prompt.Mid(first + 1);
  const int second = tip.Find('\n');
  if (second >= 0) tip = tip.Left(second);
  return tip;
}

}  // namespace

void CCustomizeButton::OnCancelMode() {
  CKitToolbarMenuButton::OnCancelMode();
  // With the pairs gone, InvokeHiddenButtonCommand returns FALSE for every item until
  // CreatePopupMenu fills the map again.
  m_mapItemButtons.RemoveAll();
  if (GetExtraSize() != CSize(0, 0) && m_pParentToolBar)
    m_pParentToolBar->InvalidateButton(m_pParentToolBar->ButtonToIndex(this));
}

CKitPopupMenu* CCustomizeButton::CreatePopupMenu() {
  // While toolbars are being customized the chevron opens nothing, so callers must expect a null
  // popup.
  if (CKitToolBar::GetCustomizeModeFlag() || (m_pParentToolBar && m_pParentToolBar->IsAltCustomizing())) return nullptr;
  CKitPopupMenu* popup = CKitToolbarMenuButton::CreatePopupMenu();
  if (!popup) return nullptr;
  // The keys are addresses of items in an earlier popup, so they must go before the new items are
  // entered.
  m_mapItemButtons.RemoveAll();
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  if (m_pParentToolBar && m_pParentToolBar->IsLocked()) bar->m_pImageSourceBar = m_pParentToolBar;
  const BOOL rtl = m_pParentToolBar && m_pParentToolBar->GetSafeHwnd() &&
                   (m_pParentToolBar->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  // A right-to-left toolbar window overrides the request for right alignment.
  popup->SetRightAligned(m_bAlignPopupRight && !rtl);
  // Plain buttons of a locked toolbar get image -1 below, as that toolbar has just been named as
  // the popup's image source; otherwise they carry their own index.
  const BOOL ownImage = m_pParentToolBar && !m_pParentToolBar->IsLocked();

  BOOL anyAdded = FALSE;
  for (POSITION pos = m_lstHiddenButtons.GetHeadPosition(); pos;) {
    auto* hidden = static_cast<CKitToolbarButton*>(m_lstHiddenButtons.GetNext(pos));
    int index = -1;
    if (hidden->m_nStyle & TBBS_SEPARATOR) {
      // GetNext has already moved pos on, so a null pos means this is the last hidden button.
      // Separators at the start and at the end are left out: separator, A, separator, B, separator
      // becomes A, separator, B.
      if (!anyAdded || !pos) continue;
      index = popup->InsertSeparator();
    } else if (auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, hidden)) {
      index = popup->InsertItem(*menuButton);
    } else if (hidden->m_nID != 0) {
      CKitToolbarMenuButton item(hidden->m_nID, nullptr, ownImage ? hidden->GetImageIndex() : -1, hidden->m_strText,
                                 hidden->m_bUserImage);
      index = popup->InsertItem(item);
    } else {
      // A button with id 0 that is not a menu button has no command to offer, so only a separator
      // takes its place.
      index = popup->InsertSeparator();
    }
    CKitToolbarButton* item = bar->GetButton(index);
    // An item that was not inserted must not count as added, or a separator could end up first in
    // the popup.
    if (!item) continue;
    anyAdded = TRUE;
    m_mapItemButtons.SetAt(item, hidden);
    // Combo boxes prefer the tooltip even when they have a text; other buttons use it only when
    // their text is empty. Without a tooltip the existing text stays.
    if ((item->m_strText.IsEmpty() || hidden->IsKindOf(RUNTIME_CLASS(CKitToolbarComboBoxButton))) && item->m_nID != 0) {
      const CString tip = TooltipPart(item->m_nID);
      if (!tip.IsEmpty()) item->m_strText = tip;
    }
    item->m_bShowText = TRUE;
  }

  if (m_nCustomizeCmdId > 0) {
    // The separator divides the hidden buttons from the entries below, so it is not needed when
    // nothing is hidden.
    if (!m_lstHiddenButtons.IsEmpty()) popup->InsertSeparator();
    if (m_pParentToolBar && m_pParentToolBar->IsAddRemoveButtonsEnabled()) {
      CObList offered;
      CKitDockBarRow* row = m_pParentToolBar->GetDockBarRow();
      if (row) {
        for (POSITION pos = row->GetControlBarList().GetHeadPosition(); pos;) {
          auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, row->GetControlBarList().GetNext(pos));
          if (toolbar && toolbar->IsWindowVisible() && toolbar->HasCustomizeButton()) offered.AddTail(toolbar);
        }
      }
      // A toolbar outside a dock row, or in a row where no toolbar qualifies, still offers its own
      // buttons.
      if (offered.IsEmpty()) offered.AddTail(m_pParentToolBar);
      // This button is never shown; it only gathers the sub-items from which CreateMenu builds the
      // sub-menu.
      CKitToolbarMenuButton collecting(0, nullptr, -1);
      for (POSITION pos = offered.GetHeadPosition(); pos;) {
        auto* toolbar = static_cast<CKitToolBar*>(offered.GetNext(pos));
        CString name;
        if (toolbar->GetSafeHwnd()) toolbar->GetWindowText(name);
        name.Trim();
        if (name.IsEmpty()) name = FrameworkString(16104, "<Untitled>");
        // The placeholder names the toolbar by its control id; the frame
        // fills the sub-menu with the toolbar's check items when it opens.
        HMENU placeholder = ::CreatePopupMenu();
        CString id;
        id.Format("%d", toolbar->GetDlgCtrlID());
        ::AppendMenu(placeholder, MF_STRING, 1, id);
        // The entry is built while the placeholder handle is still valid, as the handle is
        // destroyed straight afterwards. The add-or-remove item below follows the same order.
        auto* entry = new CKitToolbarMenuButton((UINT)-1, placeholder, -1, name);
        ::DestroyMenu(placeholder);
        collecting.m_lstSubItems.AddTail(entry);
      }
      collecting.m_lstSubItems.AddTail(new CKitToolbarMenuButton(m_nCustomizeCmdId, nullptr, -1, m_strCustomizeText));
      HMENU addRemove = collecting.CreateMenu();
      CKitToolbarMenuButton addRemoveItem((UINT)-1, addRemove, -1,
                                          FrameworkString(17018, "&Add or Remove Buttons"));
      if (addRemove) ::DestroyMenu(addRemove);
      addRemoveItem.m_bArrowDownInMenu = TRUE;
      addRemoveItem.m_bToolBarOptions = TRUE;
      if (m_pParentToolBar->CanArrangePartners()) {
        // The caption names what a click will do, not the present state: partners on one row get
        // the two-row text.
        const BOOL oneRow = m_pParentToolBar->ArePartnersOnOneRow();
        CKitCustomizeMenuButton toggle(kRowsToggleCmd, nullptr, -1,
                                       oneRow ? FrameworkString(17028, "S&how Buttons on Two Rows")
                                              : FrameworkString(17027, "S&how Buttons on One Row"));
        toggle.SetRowsToggle();
        // The target is shared by all items of this class, and OnClickMenuItem acts on it, so it
        // has to be set before the toggle can be clicked.
        CKitCustomizeMenuButton::SetTargetToolBar(m_pParentToolBar);
        popup->InsertItem(toggle);
      }
      popup->InsertItem(addRemoveItem);
      popup->SuspendRecentlyUsedMenus();
      popup->SetMenuKind(1);
    } else {
      CKitToolbarMenuButton customize(m_nCustomizeCmdId, nullptr, -1, m_strCustomizeText);
      popup->InsertItem(customize);
    }
  }
  // This is the same owner window to which InvokeHiddenButtonCommand posts its commands.
  if (m_pParentToolBar) popup->SetCommandWnd(m_pParentToolBar->GetOwner());
  return popup;
}

// FALSE means the item does not stand for a button that is still hidden, and nothing was done.
// TRUE means the click is dealt with, even when the button had no command to send.
BOOL CCustomizeButton::InvokeHiddenButtonCommand(CKitPopupMenuBar* pMenuBar, const CKitToolbarMenuButton* pItem) {
  if (!m_pParentToolBar || !pMenuBar || !pItem) return FALSE;
  // The item was mapped to its hidden button while the popup was filled.
  CKitToolbarButton* hidden = nullptr;
  if (!m_mapItemButtons.Lookup(pItem, hidden) || !hidden) return FALSE;
  // The pointer is compared with the current hidden buttons before it is used, because the list
  // may have changed since the popup was filled.
  if (!m_lstHiddenButtons.Find(hidden)) return FALSE;
  // The toolbar gets the first say, even for buttons without a command; ids 0 and (UINT)-1 then
  // end here and are not counted as usage.
  if (m_pParentToolBar->InterceptButtonCommand(hidden) || hidden->m_nID == 0 || hidden->m_nID == (UINT)-1) return TRUE;
  CKitToolBar::AddCommandUsage(hidden->m_nID);
  // The button's own click handling comes first, then a user tool with this id, and only if both
  // decline is the command sent to the owner.
  if (hidden->OnClickUp()) return TRUE;
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  if (tools && tools->InvokeTool(hidden->m_nID)) return TRUE;
  // Posting lets this call return before the command runs.
  if (CWnd* owner = m_pParentToolBar->GetOwner()) owner->PostMessage(WM_COMMAND, hidden->m_nID);
  return TRUE;
}

// ---------------------------------------------------------------- Add or Remove Buttons items

void CKitCustomizeMenuButton::CopyFrom(const CKitToolbarButton& s) {
  CKitToolbarButton::CopyFrom(s);
  const auto* src = DYNAMIC_DOWNCAST(CKitCustomizeMenuButton, const_cast<CKitToolbarButton*>(&s));
  // A source of another class has only the common button data, so the fields below keep their
  // present values.
  if (!src) return;
  m_nButtonIndex = src->m_nButtonIndex;
  m_bChecked = src->m_bChecked;
  m_bSeparator = src->m_bSeparator;
  m_bBoundToButton = src->m_bBoundToButton;
  m_bSeparatorAfter = src->m_bSeparatorAfter;
  m_bItemEnabled = src->m_bItemEnabled;
  m_bRowsToggle = src->m_bRowsToggle;
}

// The target toolbar and m_bSeparator must be set before this call, as both decide the check mark.
// A bound index is a position in the target toolbar; an unbound one is a position in its list of
// original buttons.
void CKitCustomizeMenuButton::SetItemIndex(int iIndex, BOOL bBound, BOOL bSeparatorAfter) {
  m_nButtonIndex = iIndex;
  m_bBoundToButton = bBound;
  m_bSeparatorAfter = bSeparatorAfter;
  if (iIndex == kResetToolbar || m_bSeparator || !bBound) {
    m_bChecked = FALSE;
    // A user-defined toolbar cannot be reset from here, so its reset item is disabled. Nothing in
    // this method enables the item again.
    if (iIndex == kResetToolbar && m_pTargetToolBar && m_pTargetToolBar->IsUserDefined()) m_bItemEnabled = FALSE;
    return;
  }
  // Without a target, or with an index that yields no button, the item is simply unchecked.
  CKitToolbarButton* button = m_pTargetToolBar ? m_pTargetToolBar->GetButton(iIndex) : nullptr;
  m_bChecked = button && button->m_bVisible;
}

BOOL CKitCustomizeMenuButton::IsCommandPresent(UINT uiCmd) {
  UINT present = 0;
  // Only the presence of the key counts; the stored value is ignored.
  return m_mapPresentCommands.Lookup(uiCmd, present);
}

CString CKitCustomizeMenuButton::FindMenuText(HMENU hMenu, UINT uiCmd) {
  CString text;
  CKitMenuBar::FindMenuItemText(hMenu, uiCmd, text);
  return text;
}

SIZE CKitCustomizeMenuButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  // Zero width keeps a separator from widening the menu.
  if (m_bSeparator) return CSize(0, 4);
  if (m_bRowsToggle) return CKitToolbarMenuButton::CalculateSize(pDC, sizeDefault, bHorz);
  CString text = m_strText;
  if (text.IsEmpty()) {
    CString prompt;
    if (m_nID != 0 && prompt.LoadString(m_nID) && prompt.Find('\n') >= 0) text = prompt.Mid(prompt.Find('\n') + 1);
  } else if (text.Find('\t') >= 0) {
    // The shortcut part is cut off before AppendShortcut runs, or it would count twice.
    text = text.Left(text.Find('\t'));
  }
  // In a menu the shortcut counts in the width, as it is drawn after a tab.
  if (m_bInPopupMenu) AppendShortcut(text, m_nID, m_pParentBar);
  // Zeroed metrics make the text add no width when there is no device context.
  TEXTMETRIC tm{};
  if (pDC) pDC->GetTextMetrics(&tm);
  const int margin = CKitVisualManager::GetInstance()->GetMenuImageMargin();
  // The width is an estimate from the average character width. Ten characters of 6 pixels, menu
  // buttons 24 wide and a margin of 2 give 60 + 48 + 6 + 50 = 164.
  const int width = text.GetLength() * tm.tmAveCharWidth + 2 * CKitToolBar::GetMenuButtonSize().cx + 3 * margin + 50;
  int height = CKitToolbarMenuButton::CalculateSize(pDC, sizeDefault, bHorz).cy;
  if (!m_bInPopupMenu) height += margin;
  return CSize(width, height);
}

void CKitCustomizeMenuButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                     BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                     BOOL bGrayDisabledButtons) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitDockingLook* barLook = CKitDockingLook::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  const int margin = look->GetMenuImageMargin();
  const CSize image = CKitToolBar::GetMenuImageSize();
  if (m_bSeparator) {
    CRect separator = rect;
    separator.left = margin + 2 * image.cx;
    barLook->OnDrawSeparator(pDC, DYNAMIC_DOWNCAST(CKitBaseControlBar, m_pParentBar), separator, FALSE);
    return;
  }
  if (m_bRowsToggle) {
    // The null image list makes the toggle draw without a picture, as a plain menu button.
    CKitToolbarMenuButton::OnDraw(pDC, rect, nullptr, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                                  bGrayDisabledButtons);
    return;
  }
  CRect rectCheck(rect.left + 2, rect.top, rect.left + 2 + margin + image.cx, rect.bottom - 2);
  if (!m_bItemEnabled) {
    // A disabled item is never drawn highlighted, whatever the caller asked for, and its image is
    // greyed.
    SetStyle(TBBS_DISABLED);
    bHighlight = FALSE;
    bGrayDisabledButtons = TRUE;
  } else {
    // The lasting state is m_bChecked. The checked style is set only while a highlighted item is
    // drawn, since the drawing calls below read it from m_nStyle.
    SetStyle(m_bChecked && bHighlight ? TBBS_CHECKED : 0);
  }
  if (bHighlight && m_bItemEnabled) {
    CRect rcHighlight = rect;
    rcHighlight.left += 2;
    rcHighlight.bottom -= 2;
    const COLORREF text = globalData.clrBtnText;
    // White is chosen unless all three parts of the button text colour exceed 128: black text
    // gives white, RGB(200, 200, 200) gives black. DrawItemContent picks its own colour.
    COLORREF clrText = (GetRValue(text) <= 128 || GetGValue(text) <= 128 || GetBValue(text) <= 128) ? RGB(255, 255, 255)
                                                                                                  : RGB(0, 0, 0);
    // On a checked item the highlight starts beyond the check box. With a margin of 2 and 16-pixel
    // images it moves 22 further right, to 24 from the item's left edge.
    if (!look->IsLightMenuHighlight() && (m_nStyle & TBBS_CHECKED))
      rcHighlight.left += 3 * margin + image.cx;
    buttonLook->OnHighlightMenuItem(pDC, this, rcHighlight, clrText);
  }
  DrawCheckBox(pDC, rectCheck, bHighlight);
  // The temporary checked style is removed before the content is drawn, so the image is not
  // shifted as if pressed.
  if (bHighlight && !(m_nStyle & TBBS_DISABLED)) SetStyle(0);
  CRect rectDefault = rect;
  rectDefault.left = rect.left + rectCheck.right;
  rectDefault.bottom -= 2;
  DrawItemContent(pDC, rectDefault, pImages, bCustomizeMode, bHighlight, bGrayDisabledButtons);
}

void CKitCustomizeMenuButton::DrawCheckBox(CDC* pDC, const CRect& rcFrame, BOOL bHighlight) {
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  const BOOL disabled = (m_nStyle & TBBS_DISABLED) != 0;
  if (m_bChecked && !disabled) {
    CRect rectCheck = rcFrame;
    rectCheck.DeflateRect(1, 1);
    const UINT style = m_nStyle;
    // The style is raised only for this fill and put back at once, so the fill looks checked even
    // when the item is not highlighted.
    m_nStyle |= TBBS_CHECKED;
    FillInterior(pDC, rectCheck, bHighlight);
    m_nStyle = style;
    // The glyph starts 5 pixels left of and above the centre: in a frame 18 wide its left edge is
    // at 9 - 5 = 4.
    CMenuImages::Draw(pDC, CMenuImages::GlyphCheck,
                      CPoint(rcFrame.left + rcFrame.Width() / 2 - 5, rcFrame.top + rcFrame.Height() / 2 - 5));
    look->OnDrawButtonBorder(pDC, this, rcFrame, CKitVisualManager::ButtonPressed);
  } else if (m_bChecked) {
    CRect rectCheck = rcFrame;
    rectCheck.DeflateRect(0, 1);
    // OnDraw clears the highlight for disabled items, so the fill asks for it explicitly here.
    FillInterior(pDC, rectCheck, TRUE);
    CMenuImages::Draw(pDC, CMenuImages::GlyphCheck,
                      CPoint(rectCheck.left + rectCheck.Width() / 4, rectCheck.top + rectCheck.Height() / 4),
                      CMenuImages::GlyphGray);
    look->OnDrawButtonBorder(pDC, this, rcFrame, CKitVisualManager::ButtonPressed);
  } else if (m_nStyle & TBBS_CHECKED) {
    look->OnDrawButtonBorder(pDC, this, rcFrame, CKitVisualManager::ButtonPressed);
  }
}

void CKitCustomizeMenuButton::DrawItemContent(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages,
                                              BOOL bCustomizeMode, BOOL bHighlight, BOOL bGrayDisabledButtons) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  const BOOL disabled = (m_nStyle & TBBS_DISABLED) != 0;
  COLORREF clrText;
  // Disabled matters only without a highlight; a highlighted item takes its colour from the kind
  // of highlight the visual manager draws.
  if (!bHighlight)
    clrText = disabled ? globalData.clrGrayedText : globalData.clrBtnText;
  else
    clrText = look->IsLightMenuHighlight() ? globalData.clrBtnText : globalData.clrTextHilite;
  const int margin = look->GetMenuImageMargin();
  const CSize image = CKitToolBar::GetMenuImageSize();
  CRect rectImage = rect;
  rectImage.left += margin;
  rectImage.right = rectImage.left + image.cx + margin;
  CRect rectFrameBtn = rectImage;
  rectFrameBtn.InflateRect(1, -1);
  // Commands whose image was switched off through EnableMenuItemImage show none here either, and
  // the reset item has none at all.
  const BOOL noImage = CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(m_nID) ||
                       m_nButtonIndex == kResetToolbar;
  if (!noImage && m_iImage != -1) FillInterior(pDC, rectFrameBtn, bHighlight);
  if (!noImage && HasVisibleImage() && pImages) {
    // The image is centred in its cell. The cell is one margin wider than the image, so a margin
    // of 2 puts it 1 pixel in; in a cell 22 high a 16-pixel image starts 3 down.
    CPoint at = rectImage.TopLeft() + CPoint((rectImage.Width() - image.cx) / 2, (rectImage.Height() - image.cy) / 2);
    if ((m_nStyle & TBBS_CHECKED) && !bCustomizeMode && !look->IsShadowHighlightedImage()) at.Offset(1, 1);
    pImages->DrawImage(pDC, at.x, at.y, GetImageIndex(), FALSE, disabled && bGrayDisabledButtons);
  }
  CRect rectText = rect;
  // The text starts at the same place with or without an image, so captions line up. A margin of 2
  // and 16-pixel images put it 28 from the left of the rectangle.
  rectText.left = rectFrameBtn.right + margin + 2 + 3;
  CString text = m_strText, accel;
  const int tab = text.Find('\t');
  if (tab >= 0) {
    accel = text.Mid(tab + 1);
    text = text.Left(tab);
  }
  const COLORREF oldColor = pDC->GetTextColor();
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  // Disabled text is drawn twice, first in the light colour one pixel down and right and then in
  // grey on top, which gives the embossed look.
  auto draw = [&](const CString& s, CRect r, UINT format) {
    if (disabled && !bHighlight) {
      pDC->SetTextColor(globalData.clrBtnHilite);
      CRect shifted = r;
      shifted.OffsetRect(1, 1);
      pDC->DrawText(s, shifted, format);
    }
    pDC->SetTextColor(clrText);
    pDC->DrawText(s, r, format);
  };
  draw(text, rectText, DT_SINGLELINE | DT_VCENTER);
  if (!accel.IsEmpty()) {
    CRect rectAccel = rectText;
    // The shortcut stops short of the right edge, leaving the width of a menu glyph plus 3 pixels
    // for the arrow.
    rectAccel.right -= CMenuImages::Size().cx + 3;
    draw(accel, rectAccel, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  // In the Marlett font "6" is a triangle pointing down and "4" one pointing right, so the font
  // must be selected before the text is drawn.
  if (m_nID == (UINT)-1 || m_bShowArrow || m_bAlwaysDropDown) {
    CFont* old = pDC->SelectObject(&globalData.fontMarlett);
    CRect triangle = rect;
    pDC->SetTextColor(clrText);
    pDC->DrawText(m_bArrowDownInMenu ? "6" : "4", triangle, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    pDC->SelectObject(old);
  }
  // The caller's text colour and background mode are put back, as the device context is shared
  // with the other items.
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldColor);
}

void CKitCustomizeMenuButton::RedrawChevron() {
  CCustomizeButton* chevron = m_pTargetToolBar ? m_pTargetToolBar->GetCustomizeButton() : nullptr;
  // A chevron with no extra size has nothing outside its normal area to refresh, so nothing is
  // redrawn here.
  if (!chevron || chevron->GetExtraSize() == CSize(0, 0) || !m_pTargetToolBar->GetSafeHwnd()) return;
  CRect rect = chevron->GetInvalidateRect();
  // The first rectangle covers the button with 10 pixels around it; the second grows by the extra
  // size and includes the window frame, where the chevron may reach.
  rect.InflateRect(10, 10);
  m_pTargetToolBar->InvalidateRect(rect);
  rect.InflateRect(chevron->GetExtraSize());
  m_pTargetToolBar->RedrawWindow(rect, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// FALSE is returned only for the rows toggle and the reset item; separators, disabled items and
// the check items give TRUE, whether or not anything changed.
BOOL CKitCustomizeMenuButton::OnClickMenuItem() {
  if (m_bSeparator || !m_bItemEnabled) return TRUE;
  auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar);
  // The clicked item becomes the hot one even if the mouse or keyboard had not made it so. Without
  // a popup bar the click still works on the toolbar.
  if (bar) {
    const int index = bar->ButtonToIndex(this);
    if (index != bar->m_iHotButton) {
      bar->m_iHotButton = index;
      bar->InvalidateButton(index);
    }
  }
  CKitToolBar* target = m_pTargetToolBar;
  if (m_bRowsToggle) {
    if (target) {
      if (target->ArePartnersOnOneRow())
        target->PutPartnersOnTwoRows();
      else
        target->PutPartnersOnOneRow();
    }
    return FALSE;
  }
  if (m_nButtonIndex == kResetToolbar) {
    // The reset is posted rather than carried out here, so the click is finished before the
    // toolbar starts on it.
    if (target && target->GetSafeHwnd())
      target->PostMessage(::RegisterWindowMessage("DIRIRAREVI_RESETRPROMPT"), 0, 0);
    return FALSE;
  }
  if (!target) return TRUE;
  // The check items may sit several sub-menus deep, so the walk goes up to the first popup, which
  // is the one hidden during a new layout.
  CKitPopupMenu* outer = bar ? bar->GetPopupMenu() : nullptr;
  while (outer && outer->GetParentPopupMenu()) outer = outer->GetParentPopupMenu();
  // The toolbar takes its new layout; a shown or hidden button's menu goes
  // out of the way meanwhile and comes back, a button added back leaves it shown.
  auto relayout = [&](bool hideMenu) {
    // Without an outer popup window there is nothing to hide, and the later steps must then not
    // try to show it.
    hideMenu = hideMenu && outer && outer->GetSafeHwnd();
    if (hideMenu) outer->ShowWindow(SW_HIDE);
    target->AdjustLayout();
    target->AdjustSize();
    RedrawChevron();
    if (bar && bar->GetSafeHwnd()) bar->Invalidate();
    if (hideMenu) {
      // The menu comes back without being activated, so the activation stays where it was; the
      // shadows are then updated for its screen rectangle.
      outer->ShowWindow(SW_SHOWNOACTIVATE);
      CRect window;
      outer->GetWindowRect(window);
      CKitPopupMenu::UpdateAllShadows(window);
    }
  };
  // A bound item flips the visibility of a button the toolbar already has; the button itself is
  // neither inserted nor deleted.
  if (m_bBoundToButton) {
    CKitToolbarButton* button = target->GetButton(m_nButtonIndex);
    if (!button) return TRUE;
    button->m_bVisible = !button->m_bVisible;
    m_bChecked = button->m_bVisible;
    CKitToolbarButton* after = target->GetButton(m_nButtonIndex + 1);
    // A separator right after the button follows it: hiding button 3 also hides a separator at 4,
    // so no stray line is left.
    if (after && (after->m_nStyle & TBBS_SEPARATOR)) after->m_bVisible = button->m_bVisible;
    relayout(true);
    return TRUE;
  }
  // For an unbound item the button is missing from the toolbar, so its index selects the original
  // from which a copy is made.
  const CObList& reset = target->GetOrigResetButtons();
  POSITION pos = reset.FindIndex(m_nButtonIndex);
  auto* original = pos ? static_cast<CKitToolbarButton*>(reset.GetAt(pos)) : nullptr;
  if (!original) return TRUE;
  // The original's position is tried first; if the toolbar refuses it, the copy is inserted
  // without a position.
  int added = target->InsertButtonCopy(*original, m_nButtonIndex);
  if (added >= 0) {
    // The bound items from the new place on move up by one.
    if (bar) {
      // After an insertion at 3, items bound to 3 and 5 become 4 and 6 while 2 stays, or they
      // would act on the wrong buttons. Unbound items are skipped because their index refers to
      // the original list.
      for (int i = 0; i < bar->GetCount(); ++i) {
        auto* item = DYNAMIC_DOWNCAST(CKitCustomizeMenuButton, bar->GetButton(i));
        if (item && item != this && item->m_bBoundToButton && item->m_nButtonIndex != kResetToolbar &&
            item->m_nButtonIndex >= added)
          ++item->m_nButtonIndex;
      }
    }
  } else {
    added = target->InsertButtonCopy(*original);
  }
  if (added < 0) return TRUE;
  // The index changes its meaning here, from the original list to the toolbar, and
  // m_bBoundToButton has to follow before the next click.
  m_nButtonIndex = added;
  if (m_bSeparatorAfter) {
    CKitToolbarButton* after = target->GetButton(added + 1);
    if (!after || !(after->m_nStyle & TBBS_SEPARATOR)) target->InsertSeparator(added + 1);
  }
  relayout(false);
  // From now on a click takes the bound branch and hides or shows this copy instead of inserting
  // another.
  m_bBoundToButton = TRUE;
  m_bChecked = TRUE;
  return TRUE;
}
