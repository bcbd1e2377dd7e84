// The colour menu button and its popup.
#include <win/assert.h>

#include <algorithm>

#include "kitcolorbar.h"
#include "kitcolormenubutton.h"
#include "kitcommandmanager.h"
#include "kitcommandshare.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kittearoffmanager.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

// Gives a toolbar or menu button a colour of its own, shown as a strip below its image and changed
// through a drop-down colour bar. The button keeps the palette, labels and layout, and
// CreatePopupMenu hands them to a popup, whose bar can also be torn off as a toolbar. The colour
// belongs to the command: SetColor records it in a map shared by the process and, when asked to
// notify, passes it to the command's other buttons and bars. The value -1 means that no colour is
// chosen, and the strip then shows the automatic one.
IMPLEMENT_SERIAL(CKitColorMenuButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNAMIC(CColorPopup, CKitPopupMenu)

// One of each for the process: every button, bar and cell reads them.
CMap<UINT, UINT, COLORREF, COLORREF> CKitColorMenuButton::s_mapColorsByCmd(10);
// Names are found by the exact colour value. The 10 is the step in which the map grows, not a
// limit.
CMap<COLORREF, COLORREF, CString, LPCTSTR> CKitColorMenuButton::s_mapColorNames(10);

// ---------------------------------------------------------------- the popup

BEGIN_MESSAGE_MAP(CColorPopup, CKitPopupMenu)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CColorPopup::CColorPopup(const CArray<COLORREF, COLORREF>& colors, COLORREF color, LPCTSTR lpszAutoColor,
                         LPCTSTR lpszOtherColor, LPCTSTR lpszDocColors, CList<COLORREF, COLORREF>& lstDocColors,
                         int nColumns, int nRowsDockHorz, int nColDockVert, COLORREF colorAutomatic,
                         UINT uiCommandID, BOOL bStdColorDlg)
    : m_wndColorBar(colors, color, lpszAutoColor, lpszOtherColor, lpszDocColors, lstDocColors, nColumns,
                    nRowsDockHorz, nColDockVert, colorAutomatic, uiCommandID) {
  // The bar's constructor takes neither value, so both are set here, before OnCreate makes the
  // bar's window.
  m_wndColorBar.m_pPopup = this;
  m_wndColorBar.m_bStdColorDlg = bStdColorDlg;
}

CColorPopup::~CColorPopup() = default;

int CColorPopup::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Returning -1 makes the creation of the window fail, so in customize mode the popup opens only
  // if it was enabled for that.
  if (CKitToolBar::GetCustomizeModeFlag() && !m_bEnabledInCustomizeMode) return -1;
  return CreateWithOwnBar(lpCreateStruct, [this](DWORD style) { return m_wndColorBar.Create(this, style, 1); });
}

CKitToolBar* CColorPopup::BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) {
  // The torn-off bar needs the command of the button that opened this popup; without a colour
  // button as parent there is none, and nothing is torn off.
  auto* button = DYNAMIC_DOWNCAST(CKitColorMenuButton, GetParentButton());
  if (!button) return nullptr;
  auto* bar = new kit_controls::TornOffBar<CKitColorBar>(m_wndColorBar, button->m_nID);
  if (!bar->Create(pWndMain, WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
                                 CBRS_HIDE_INPLACE,
                   uiID, nullptr, bar->m_nColumns, bar->m_nRowsDockHorz, bar->m_nColumnsDockVert)) {
    // A bar whose window could not be made is deleted here. On success the caller receives the
    // pointer.
    delete bar;
    return nullptr;
  }
  bar->m_bWindowMade = TRUE;
  bar->SetWindowText(lpszName);
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  return bar;
}

// ---------------------------------------------------------------- the button

CKitColorMenuButton::CKitColorMenuButton() = default;

CKitColorMenuButton::CKitColorMenuButton(UINT uiCmdID, LPCTSTR lpszText, CPalette* pPalette)
    : CKitToolbarMenuButton(uiCmdID, nullptr, CKitCommandManager::GetCmdImage(uiCmdID, FALSE), lpszText) {
  // The menu handle given to the base is null, because the popup is built on demand in
  // CreatePopupMenu. The colour comes from the command's entry in the shared map, or is -1.
  CKitColorBar::InitColors(pPalette, m_colors);
  m_Color = GetColorByCmdID(uiCmdID);
}

CKitColorMenuButton::~CKitColorMenuButton() = default;

UINT CKitColorMenuButton::GetDocumentColorsMessage() {
  // Registered on the first call only. The system gives the same number for the same string, so a
  // frame can handle the message by calling this method.
  static const UINT message = ::RegisterWindowMessage("DIRIRAREVI__GETDOCUMENTCOLORS");
  return message;
}

void CKitColorMenuButton::SetColorByCmdID(UINT uiCmdID, COLORREF color) { s_mapColorsByCmd.SetAt(uiCmdID, color); }

COLORREF CKitColorMenuButton::GetColorByCmdID(UINT uiCmdID) {
  // Lookup leaves the value alone when the command is unknown, so -1 comes back for "none".
  COLORREF color = (COLORREF)-1;
  s_mapColorsByCmd.Lookup(uiCmdID, color);
  return color;
}

void CKitColorMenuButton::SetColorName(COLORREF color, const CString& strName) {
  s_mapColorNames.SetAt(color, strName);
}

BOOL CKitColorMenuButton::LookupColorName(COLORREF color, CString& strName) {
  return s_mapColorNames.Lookup(color, strName);
}

// Clears both maps for the whole process. Buttons that already exist keep their own m_Color.
void CKitColorMenuButton::ResetColorMaps() {
  s_mapColorsByCmd.RemoveAll();
  s_mapColorNames.RemoveAll();
}

void CKitColorMenuButton::EnableAutomaticButton(LPCTSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable) {
  m_bAutomaticButton = bEnable;
  // Switching the entry off leaves the label and colour stored, and CreatePopupMenu then passes a
  // null label.
  if (!bEnable) return;
  NV_ASSERT(lpszLabel != nullptr, "an automatic entry has a label");
  m_strAutomaticLabel = lpszLabel ? lpszLabel : "";
  m_colorAutomatic = colorAutomatic;
}

void CKitColorMenuButton::EnableOtherButton(LPCTSTR lpszLabel, BOOL bAltColorDlg, BOOL bEnable) {
  m_bOtherButton = bEnable;
  if (!bEnable) return;
  NV_ASSERT(lpszLabel != nullptr, "an other-colours button has a label");
  m_strOtherLabel = lpszLabel ? lpszLabel : "";
  // The sense is reversed: asking for the alternative dialog turns the standard one off.
  m_bStdColorDlg = !bAltColorDlg;
}

void CKitColorMenuButton::EnableDocumentColors(LPCTSTR lpszLabel, BOOL bEnable) {
  m_bDocumentColors = bEnable;
  if (bEnable) m_strDocColorsLabel = lpszLabel ? lpszLabel : "";
}

void CKitColorMenuButton::EnableTearOff(UINT uiID, int nVertDockColumns, int nHorzDockRows) {
  // An id the tear-off manager already knows is replaced by 0, while the docking columns and rows
  // are stored in either case.
  if (KitGetFramesManagers().pTearOffManager && KitGetFramesManagers().pTearOffManager->IsTearOffId(uiID)) uiID = 0;
  SetTearOffId(uiID);
  m_nColumnsDockVert = nVertDockColumns;
  m_nRowsDockHorz = nHorzDockRows;
}

// Sets this button and the command's map entry, then repaints only the button's own rectangle.
// With bNotify the command's other buttons and its colour bars follow.
void CKitColorMenuButton::SetColor(COLORREF clr, BOOL bNotify) {
  m_Color = clr;
  SetColorByCmdID(m_nID, clr);
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) m_pParentBar->InvalidateRect(m_rect, TRUE);
  if (!bNotify) return;
  // The others are called with FALSE; notifying in turn, they would call each other without end.
  kit_controls::ForEachCommandButton<CKitColorMenuButton>(
      m_nID, this, [clr](CKitColorMenuButton& other) { other.SetColor(clr, FALSE); });
  kit_controls::ForEachCommandBar<CKitColorBar>(m_nID, [clr](CKitColorBar& bar) { bar.SetColor(clr); });
}

BOOL CKitColorMenuButton::OpenColorDialog(const COLORREF colorDefault, COLORREF& colorRes) {
  return KitRunColorDialog(m_bStdColorDlg, colorDefault, colorRes);
}

CKitPopupMenu* CKitColorMenuButton::CreatePopupMenu() {
  // SendMessage returns only after the frame has handled the message, so the address of this local
  // list stays valid while the frame fills it.
  CList<COLORREF, COLORREF> docColors;
  if (m_bDocumentColors && m_pParentBar) {
    // Without a frame nobody can answer: the popup opens without the section.
    if (CFrameWnd* frame = KitGetTopLevelFrame(m_pParentBar))
      frame->SendMessage(GetDocumentColorsMessage(), m_nID, reinterpret_cast<LPARAM>(&docColors));
  }
  // A null label tells the bar that the section is switched off, whatever text the button still
  // holds.
  return new CColorPopup(m_colors, m_Color, m_bAutomaticButton ? static_cast<LPCTSTR>(m_strAutomaticLabel) : nullptr,
                         m_bOtherButton ? static_cast<LPCTSTR>(m_strOtherLabel) : nullptr,
                         m_bDocumentColors ? static_cast<LPCTSTR>(m_strDocColorsLabel) : nullptr, docColors,
                         m_nColumns, m_nRowsDockHorz, m_nColumnsDockVert, m_colorAutomatic, m_nID, m_bStdColorDlg);
}

void CKitColorMenuButton::OnParentChanged(CWnd* pWndParent) {
  kit_controls::DropDownParentChanged(*this, pWndParent);
}

int CKitColorMenuButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  const UINT id = m_nID;
  // The base draws with the id at 0. It has to be put back before returning, since m_nID is the
  // key to the command's colour.
  m_nID = 0;
  const int result = CKitToolbarMenuButton::DrawOnCustomizeList(pDC, rect, bSelected);
  m_nID = id;
  return result;
}

void CKitColorMenuButton::CopyFrom(const CKitToolbarButton& s) {
  CKitToolbarMenuButton::CopyFrom(s);
  // The cast is there because DYNAMIC_DOWNCAST takes a non-const pointer; the source is only read.
  // If it is another kind of button, just the base part is copied.
  const auto* src = DYNAMIC_DOWNCAST(CKitColorMenuButton, const_cast<CKitToolbarButton*>(&s));
  if (!src) return;
  m_Color = src->m_Color;
  // Copying also changes the command's shared colour, so buttons made later for that command start
  // with it.
  SetColorByCmdID(m_nID, m_Color);
  m_colors.Copy(src->m_colors);
  m_bAutomaticButton = src->m_bAutomaticButton;
  m_bOtherButton = src->m_bOtherButton;
  m_bDocumentColors = src->m_bDocumentColors;
  m_colorAutomatic = src->m_colorAutomatic;
  m_strAutomaticLabel = src->m_strAutomaticLabel;
  m_strOtherLabel = src->m_strOtherLabel;
  m_strDocColorsLabel = src->m_strDocColorsLabel;
  m_nColumns = src->m_nColumns;
  m_nColumnsDockVert = src->m_nColumnsDockVert;
  m_nRowsDockHorz = src->m_nRowsDockHorz;
  m_bStdColorDlg = src->m_bStdColorDlg;
}

// Stores and loads the fields in one fixed order, so a field added or moved on one side must be
// changed on the other too. The whole numbers travel as LONG or DWORD.
void CKitColorMenuButton::Serialize(CArchive& ar) {
  CKitToolbarMenuButton::Serialize(ar);
  if (ar.IsStoring()) {
    CKitColorBar::WriteColors(ar, m_colors);
    ar << static_cast<LONG>(m_nColumns) << static_cast<LONG>(m_nColumnsDockVert) << static_cast<LONG>(m_nRowsDockHorz)
       << static_cast<LONG>(m_bAutomaticButton) << static_cast<LONG>(m_bOtherButton)
       << static_cast<LONG>(m_bDocumentColors) << m_strAutomaticLabel << m_strOtherLabel << m_strDocColorsLabel
       << static_cast<DWORD>(m_colorAutomatic) << static_cast<LONG>(m_bStdColorDlg);
    return;
  }
  // Everything is read into locals first. A short archive throws on the way, and this class's own
  // fields then keep their old values.
  CArray<COLORREF, COLORREF> colors;
  CKitColorBar::ReadColors(ar, colors);
  LONG columns = 0, columnsDockVert = 0, rowsDockHorz = 0, automatic = 0, other = 0, document = 0, stdDialog = 0;
  DWORD colorAutomatic = 0;
  CString automaticLabel, otherLabel, docLabel;
  ar >> columns >> columnsDockVert >> rowsDockHorz >> automatic >> other >> document >> automaticLabel >>
      otherLabel >> docLabel >> colorAutomatic >> stdDialog;
  m_colors.Copy(colors);
  m_nColumns = columns;
  m_nColumnsDockVert = columnsDockVert;
  m_nRowsDockHorz = rowsDockHorz;
  m_bAutomaticButton = automatic;
  m_bOtherButton = other;
  m_bDocumentColors = document;
  m_strAutomaticLabel = automaticLabel;
  m_strOtherLabel = otherLabel;
  m_strDocColorsLabel = docLabel;
  m_colorAutomatic = colorAutomatic;
  m_bStdColorDlg = stdDialog;
  // The palette was built from the old colours. OnDraw builds a new one when it next needs it.
  m_palette.DeleteObject();
  // The colour is not stored: the command's other buttons give it.
  kit_controls::ForEachCommandButton<CKitColorMenuButton>(m_nID, this, [this](CKitColorMenuButton& other) {
    // Buttons without a colour are passed over. If several have one, the last visited decides; if
    // none has, m_Color stays as it is.
    if (other.m_Color != (COLORREF)-1) m_Color = other.m_Color;
  });
}

void CKitColorMenuButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                 BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons) {
  // The base paints first, so the strip lies on top of the button and its image.
  CKitToolbarMenuButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                                bGrayDisabledButtons);
  if (!HasVisibleImage() || pImages == nullptr) return;

  CPalette* oldPalette = nullptr;
  // Only a display of 8 bits per pixel needs a palette. It is built at the first drawing there and
  // dropped at the next drawing in another depth.
  if (globalData.nBitsPerPixel == 8) {
    if (!m_palette.GetSafeHandle()) CKitColorBar::BuildPalette(m_colors, m_palette);
    if (m_palette.GetSafeHandle()) {
      oldPalette = pDC->SelectPalette(&m_palette, FALSE);
      pDC->RealizePalette();
    }
  } else if (m_palette.GetSafeHandle()) {
    m_palette.DeleteObject();
  }

  CKitVisualManager* look = CKitVisualManager::GetInstance();
  // The size the pass under way draws at; outside a pass the strip's own.
  CSize image = pImages->GetImageSize(TRUE);
  if (image.cx <= 0 || image.cy <= 0) image = pImages->GetImageSize(FALSE);
  CRect button = rect;
  const CSize extra = look->GetButtonExtraBorder();
  // Takes off half the extra border plus one pixel on each side: an extra of 4 gives 3.
  if (m_bOnRegularToolBar && extra != CSize(0, 0)) button.DeflateRect(extra.cx / 2 + 1, extra.cy / 2 + 1);
  const BOOL large = CKitToolBar::IsLargeIcons();
  const int height = (large && !m_bInPopupMenu) ? 10 : 5;
  CRect strip;
  if (m_bInPopupMenu) {
    // In a menu the strip lines up with the image column and ends 2 pixels above the item's lower
    // edge.
    strip.left = button.left + look->GetMenuImageMargin() + 1;
    strip.right = strip.left + image.cx;
    strip.bottom = button.bottom - 2;
    strip.top = strip.bottom - height;
  } else {
    strip.left = button.left;
    strip.right = button.right;
    // Keeps the strip clear of the drop-down arrow, which counts double with large icons.
    if (m_bShowArrow && bHorz) strip.right -= (large ? 2 : 1) * CMenuImages::Size().cx + 4;
    // The strip begins on the last row of the image: with the button's top at 0 and an image 16
    // high it covers 15 up to 20, or up to 25 with large icons.
    strip.top = button.top + image.cy - 1;
    strip.bottom = strip.top + height;
    strip.DeflateRect(4, 0);
    if (!bHorz) strip.OffsetRect(-1, 3);
    const BOOL pressed = (m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) || m_pOpenPopup != nullptr;
    // Moves along with a pressed button by one pixel. A click on the arrow part, or a flat look,
    // leaves the strip in place.
    if (pressed && !m_bArrowPartClicked && !look->IsMenuFlatLook()) strip.OffsetRect(1, 1);
  }
  const BOOL disabled = (m_nStyle & TBBS_DISABLED) != 0;
  if (bHighlight && !bCustomizeMode && look->IsShadowHighlightedImage() &&
      !(m_nStyle & (TBBS_PRESSED | TBBS_CHECKED | TBBS_DISABLED))) {
    // The shadow is filled first and the strip then moved up and left, so the colour drawn next
    // leaves one pixel of shadow at the right and bottom.
    pDC->FillSolidRect(strip, globalData.clrBarShadow);
    strip.OffsetRect(-1, -1);
  }
  const COLORREF color =
      disabled ? globalData.clrBarShadow : (m_Color == (COLORREF)-1 ? m_colorAutomatic : m_Color);
  pDC->FillSolidRect(strip, color);
  if (look->IsMenuFlatLook()) {
    // In the flat look a strip in the bar's own face colour could not be seen, so only that one
    // gets an outline.
    if (color == globalData.clrBarFace) pDC->Draw3dRect(strip, globalData.clrBarDkShadow, globalData.clrBarDkShadow);
  } else {
    pDC->Draw3dRect(strip, globalData.clrBarShadow, globalData.clrBarLight);
  }
  // Puts the former palette back, since m_palette may be deleted later and must not still be
  // selected then.
  if (oldPalette) pDC->SelectPalette(oldPalette, FALSE);
}
