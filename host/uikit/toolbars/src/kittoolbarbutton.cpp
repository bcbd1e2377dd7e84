// Toolbar buttons: image publishing, measuring, drawing, the archive form
// and the drag format.
#include "kittoolbarbutton.h"

#include <win/assert.h>

#include <algorithm>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kitmenulinks.h"
#include "kittoolbar.h"
#include "kittoolbarimages.h"
#include "kittoolbarlinks.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"
#include "menuhash.h"

// Holds one toolbar button's command, style, image and text, and measures, draws, archives and
// drags it. SetImage is the hub: construction, copying, default loading and reading from an
// archive pass through it, and it keeps the button's index in step with the command manager. It
// acts on the style, id, lock and image kind, so those are set before it is called. CalculateSize
// leaves the text size in m_sizeText, which OnDraw needs for text under the image, so measuring
// comes before drawing. PrepareDrag and CreateFromOleData wrap Serialize in an archive that also
// names the class, so a derived button arrives as its own type.
IMPLEMENT_SERIAL(CKitToolbarButton, CObject, VERSIONABLE_SCHEMA | 1)

BOOL CKitToolbarButton::m_bWrapText = TRUE;
BOOL CKitToolbarButton::m_bPublishImages = TRUE;
UINT CKitToolbarButton::m_cFormat = 0;

// Built on first use: the name and the protected list may be set by start-up
// code of the application before anything else of the framework runs.
CString CKitToolbarButton::m_strClipboardFormatName;
CList<UINT, UINT> CKitToolbarButton::m_lstProtectedCommands;

namespace {

constexpr int kDataVersionVisibility = 0x6040F;

// Whether the optional visibility field is in the archive: the same test on
// writing and on reading.
bool ArchivesVisibility() {
  // Nothing in the archive marks the field, so writer and reader must get the same answer here;
  // otherwise the values after it are read from the wrong bytes. Without an active menu hash,
  // version 0x6040F leaves the field out and 0x60410 has it.
  if (g_menuHash.IsActive()) return true;
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  return workspace != nullptr && workspace->GetDataVersion() > kDataVersionVisibility;
}

}  // namespace

CKitToolbarButton::CKitToolbarButton() { Initialize(); }

CKitToolbarButton::CKitToolbarButton(UINT uiID, int iImage, LPCTSTR lpszText, BOOL bUserButton, BOOL bLocked) {
  Initialize();
  m_bLocked = bLocked;
  m_nID = uiID;
  m_bUserImage = bUserButton;
  SetImage(iImage);
  m_strText = lpszText ? lpszText : "";
  if (m_nID != 0 && !m_bLocked) {
    CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
    // SetImage may have switched the image kind, so the index is chosen only now. A user button
    // made with image -1, whose command has just the standard image 12, ends with m_iImage 12 and
    // m_bUserImage FALSE.
    int& own = m_bUserImage ? m_iUserImage : m_iImage;
    if (own == -1)
      own = manager->GetCmdImageOf(m_nID, m_bUserImage);
    else
      manager->SetCmdImage(m_nID, own, m_bUserImage);
  }
}

CKitToolbarButton::~CKitToolbarButton() = default;

void CKitToolbarButton::Initialize() {
  m_bUserImage = FALSE;
  m_nID = 0;
  m_nStyle = 0;
  m_strText.Empty();
  m_bShowText = FALSE;
  m_bShowImage = TRUE;
  m_bRowBreak = FALSE;
  m_bTextFits = TRUE;
  m_bTextUnderImage = FALSE;
  m_strListText.Empty();
  m_bFromCommandList = FALSE;
  m_rect.SetRectEmpty();
  m_iImage = -1;
  m_iUserImage = -1;
  m_bLocked = FALSE;
  m_bHiddenByLayout = FALSE;
  m_sizeText = CSize(0, 0);
  m_bNoFill = FALSE;
  m_bOnRegularToolBar = FALSE;
  m_bHorz = TRUE;
  m_bVisible = TRUE;
  m_pParentBar = nullptr;
}

void CKitToolbarButton::CopyFrom(const CKitToolbarButton& src) {
  m_nID = src.m_nID;
  m_bLocked = src.m_bLocked;
  m_bUserImage = src.m_bUserImage;
  m_nStyle = src.m_nStyle;
  // Only the index in use is passed on. If it is -1 on an unlocked command button, both kinds are
  // looked up again.
  SetImage(src.m_bUserImage ? src.m_iUserImage : src.m_iImage);
  m_strText = src.m_strText;
  // Copied after SetImage, which may switch the button to text only; the source's flags win.
  m_bShowText = src.m_bShowText;
  m_bShowImage = src.m_bShowImage;
  m_bRowBreak = src.m_bRowBreak;
  m_strListText = src.m_strListText;
  m_bVisible = src.m_bVisible;
  m_bFromCommandList = FALSE;
}

void CKitToolbarButton::SetImage(int iImage) {
  if (m_nStyle & TBBS_SEPARATOR) {
    m_iImage = iImage;  // a separator's width
    return;
  }
  (m_bUserImage ? m_iUserImage : m_iImage) = iImage;
  // A locked button, or one without a command, keeps its index to itself. Others share it through
  // the command manager, except that m_bPublishImages can hold back a standard image.
  if (!m_bLocked && m_nID != 0) {
    CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
    if (iImage != -1) {
      if (m_bUserImage || m_bPublishImages) manager->SetCmdImage(m_nID, iImage, m_bUserImage);
    } else {
      // With no image given, both kinds are looked up, and the flag then goes to the kind that
      // exists.
      m_iImage = manager->GetCmdImageOf(m_nID, FALSE);
      m_iUserImage = manager->GetCmdImageOf(m_nID, TRUE);
      // With no image of either kind the flag stays: flipping it would make
      // every load of a saved state write a different one.
      const BOOL anyImage = m_iImage != -1 || m_iUserImage != -1;
      if (anyImage && m_iImage == -1 && !m_bUserImage)
        m_bUserImage = TRUE;
      else if (anyImage && m_iUserImage == -1 && m_bUserImage)
        m_bUserImage = FALSE;
    }
  }
  // A button without an image falls back to its text. A valid index does not undo this: it leaves
  // both flags as they were.
  if (GetImageIndex() < 0) {
    m_bShowImage = FALSE;
    m_bShowText = TRUE;
  }
}

void CKitToolbarButton::OnParentChanged(CWnd* pWndParent) {
  m_pParentBar = pWndParent;
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pWndParent);
  m_bOnRegularToolBar = toolbar != nullptr && toolbar->IsRegularToolBar();
}

void CKitToolbarButton::SetRect(const CRect& rect) {
  if (rect == m_rect) return;
  m_rect = rect;
  OnMove();
}

void CKitToolbarButton::Show(BOOL bShow) {
  const BOOL hidden = !bShow;
  // Hiding by the layout is kept apart from m_bVisible, which is the state that CopyFrom and
  // Serialize carry. OnShow runs only on a change.
  if (hidden == m_bHiddenByLayout) return;
  m_bHiddenByLayout = hidden;
  OnShow(bShow);
}

BOOL CKitToolbarButton::IsEditable() const {
  return !CKitToolBar::IsSystemCommand(m_nID) && m_lstProtectedCommands.Find(m_nID) == nullptr;
}

CString CKitToolbarButton::GetDisplayText() const {
  CString shown;
  for (int i = 0; i < m_strText.GetLength(); ++i) {
    const char c = m_strText[i];
    // A single ampersand marks the mnemonic and is dropped, a double one stands for one: "&Save &&
    // Exit" becomes "Save & Exit".
    if (c == '&') {
      if (i + 1 < m_strText.GetLength() && m_strText[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += c;
  }
  return shown;
}

SIZE CKitToolbarButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  if (!m_bVisible) return CSize(0, 0);
  CSize size = sizeDefault;
  if (m_nStyle & TBBS_SEPARATOR) {
    if (bHorz)
      size.cx = m_iImage > 0 ? m_iImage : 8;
    else
      size.cy = 8;
    return size;
  }
  // Without an image the length along the bar starts from the extra border alone, so no room for a
  // picture is kept.
  if (!HasVisibleImage()) {
    const CSize extra = m_bOnRegularToolBar ? CKitVisualManager::GetInstance()->GetButtonExtraBorder() : CSize(0, 0);
    (bHorz ? size.cx : size.cy) = bHorz ? extra.cx : extra.cy;
  }
  m_sizeText = CSize(0, 0);
  if (!m_strText.IsEmpty() && pDC) {
    // Text below the image may wrap within three default widths. Text of 40 by 13 with an image
    // and a default of 23 by 22 gives m_sizeText 46 by 13 and a button of 58 by 36.
    if (m_bTextUnderImage && bHorz) {
      CRect rectText(0, 0, sizeDefault.cx * 3, sizeDefault.cy);
      UINT format = DT_CENTER | DT_CALCRECT;
      if (m_bWrapText) format |= DT_WORDBREAK;
      pDC->DrawText(m_strText, rectText, format);
      m_sizeText = rectText.Size();
      m_sizeText.cx += 6;
      size.cx = std::max<int>(size.cx, m_sizeText.cx) + 12;
      size.cy += m_sizeText.cy + 1;
    } else if (ShowsText()) {
      // Text beside the image adds its length along the bar: 50 pixels of text on a default of 23
      // give 79. On a vertical bar the text runs downwards, so the same sum goes to the height.
      const int extent = pDC->GetTextExtent(GetDisplayText()).cx + (HasVisibleImage() ? 6 : 9);
      (bHorz ? size.cx : size.cy) += extent;
    }
  }
  return size;
}

void CKitToolbarButton::FillInterior(CDC* pDC, const CRect& rect, BOOL bHighlight) {
  if (m_bNoFill || !pDC) return;
  CKitVisualManager::ButtonState state = CKitVisualManager::ButtonRegular;
  // In customize mode an unlocked button is filled as regular, so highlight and pressed states do
  // not show in its fill unless IsAltCustomizing holds.
  if (!CKitToolBar::GetCustomizeModeFlag() || m_bLocked || CKitToolBar::IsAltCustomizing()) {
    if (bHighlight)
      state = CKitVisualManager::ButtonHighlighted;
    else if (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED))
      state = CKitVisualManager::ButtonPressed;
  }
  CKitToolbarsLook::GetInstance()->OnFillButtonInterior(pDC, this, rect, state);
}

void CKitToolbarButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                               BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons) {
  if (!pDC) return;
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  m_bHorz = bHorz;
  FillInterior(pDC, rect, bHighlight);

  const CSize sizeImage = pImages ? pImages->GetImageSize(TRUE) : CSize(0, 0);
  CRect inner = rect;
  const CSize extra = m_bOnRegularToolBar ? look->GetButtonExtraBorder() : CSize(0, 0);
  inner.DeflateRect(extra.cx / 2, extra.cy / 2);

  const BOOL underImage = m_bTextUnderImage && bHorz;
  const BOOL textBeside = ShowsText() && !underImage;
  int textLength = 0;
  if (textBeside) textLength = pDC->GetTextExtent(GetDisplayText()).cx + (HasVisibleImage() ? 0 : 3);

  // The area is what the text leaves for the image, which is centred in it. In a horizontal button
  // 79 wide with 50 of text and no extra border, 29 remain; a 16 pixel image gets offset 6, then 3
  // after the shift below.
  CSize area;
  if (underImage)
    area = CSize(inner.Width(), sizeImage.cy + 6);
  else if (bHorz)
    area = CSize(inner.Width() - textLength, inner.Height());
  else
    area = CSize(inner.Width(), inner.Height() - textLength);

  CPoint offsetImage((area.cx - sizeImage.cx) / 2, (area.cy - sizeImage.cy) / 2);
  CPoint offsetText(3, 3);
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  if (textBeside) {
    if (bHorz) {
      offsetImage.x -= 3;
      offsetText.y = (area.cy - tm.tmHeight - 1) / 2;
    } else {
      offsetImage.y -= 3;
      offsetText.x = (area.cx - tm.tmHeight + 1) / 2;
    }
  }
  const BOOL pressed = (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
  const BOOL disabled = (m_nStyle & TBBS_DISABLED) != 0;
  const BOOL shadow = bHighlight && !bCustomizeMode && !IsDroppedDown() && look->IsShadowHighlightedImage() &&
                      !pressed && !disabled;
  if (pressed && !bCustomizeMode && !look->IsShadowHighlightedImage() && look->IsOffsetPressedButton()) {
    offsetImage.Offset(1, 1);
    offsetText.y += 1;
    // Vertical text is placed back from the right edge, so a smaller x offset is what moves it
    // right along with the pressed image.
    offsetText.x += bHorz ? 1 : -1;
  }
  const BOOL faded = !bHighlight && look->IsFadeInactiveImage();

  // A user tool's button shows its program's icon in the image's place.
  CKitUserToolsLink* tools = m_bUserImage ? nullptr : CKitUserToolsLink::Get();
  if (HasVisibleImage() && pImages) {
    const CPoint at = inner.TopLeft() + offsetImage;
    const BOOL drawDisabled = !(m_nStyle & TBBS_PRESSED) && disabled && !bCustomizeMode && bGrayDisabledButtons;
    if (tools != nullptr && tools->DrawToolIcon(m_nID, pDC, CRect(at, sizeImage))) {
      // drawn
    } else if (shadow) {
      pImages->DrawImage(pDC, at.x, at.y, GetImageIndex(), FALSE, FALSE, FALSE, TRUE);
      pImages->DrawImage(pDC, at.x - 1, at.y - 1, GetImageIndex(), FALSE, drawDisabled, FALSE, FALSE, faded);
    } else {
      pImages->DrawImage(pDC, at.x, at.y, GetImageIndex(), FALSE, drawDisabled, FALSE, FALSE, faded);
    }
  }

  if (textBeside || (underImage && !m_strText.IsEmpty())) {
    const CKitVisualManager::ButtonState state = bHighlight ? CKitVisualManager::ButtonHighlighted
                                                 : pressed  ? CKitVisualManager::ButtonPressed
                                                            : CKitVisualManager::ButtonRegular;
    const COLORREF oldColor = pDC->SetTextColor(buttonLook->GetToolbarButtonTextColor(this, state));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rectText = rect;
    UINT format;
    if (underImage) {
      offsetText.y += 3 + sizeImage.cy;
      format = DT_CENTER | (m_bWrapText ? DT_WORDBREAK : 0);
      // The centring relies on m_sizeText, so CalculateSize has to run with the same text and a DC
      // before the button is drawn.
      rectText.left = (rect.left + rect.right - m_sizeText.cx) / 2 + offsetText.x;
      rectText.right = (rect.left + rect.right + m_sizeText.cx) / 2;
    } else {
      if (bHorz)
        rectText.left = HasVisibleImage() ? inner.left + 3 + offsetText.x + sizeImage.cx : inner.left + 4;
      else if (HasVisibleImage())
        offsetText.y += sizeImage.cy;
      format = DT_SINGLELINE;
    }
    if (bHorz) {
      rectText.top += offsetText.y;
      if (underImage && m_bOnRegularToolBar) rectText.top += extra.cy / 2;
      pDC->DrawText(m_strText, rectText, format);
    } else {
      // Vertical text runs downwards; the mnemonic underline is drawn by hand.
      rectText.left = rectText.right - offsetText.x;
      rectText.top = rect.top + 3 + offsetText.y;
      const CString shown = GetDisplayText();
      // The font that turns the text must already be selected in the DC, as nothing here selects
      // one. The rectangle is not shaped for turned text, hence DT_NOCLIP.
      pDC->DrawText(shown, rectText, format | DT_NOCLIP);
      const int amp = m_strText.Find('&');
      // Only the first ampersand is looked at. For "S&ave" the line runs from the width of "S" to
      // the width of "Sa", down the left side of the button.
      if (amp >= 0 && amp + 1 < m_strText.GetLength() && m_strText[amp + 1] != '&') {
        CString before = m_strText.Left(amp);
        before.Replace("&&", "&");
        CRect r1(0, 0, 0, 0), r2(0, 0, 0, 0);
        pDC->DrawText(before, r1, DT_SINGLELINE | DT_CALCRECT);
        pDC->DrawText(before + m_strText[amp + 1], r2, DT_SINGLELINE | DT_CALCRECT);
        CPen pen(PS_SOLID, 1, pDC->GetTextColor());
        CPen* oldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(rect.left + 3, rectText.top + r1.Width());
        pDC->LineTo(rect.left + 3, rectText.top + r2.Width());
        // The pen must leave the DC before it is destroyed at the end of the block.
        pDC->SelectObject(oldPen);
      }
    }
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
  }

  if (!bCustomizeMode && HasHotBorder() && bDrawBorder) {
    if (pressed)
      buttonLook->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonPressed);
    else if (bHighlight && !disabled && !(m_nStyle & (TBBS_CHECKED | TBBS_INDETERMINATE)))
      buttonLook->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonHighlighted);
  }
}

int CKitToolbarButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  if (!pDC) return 0;
  const BOOL showText = m_bShowText;
  // With the text switched off, OnDraw paints only the picture; the label is drawn separately and
  // the flag is restored before returning.
  m_bShowText = FALSE;
  CKitToolBarImages* strip = nullptr;
  // The menu strip is used only when it has as many images as the toolbar strip, because the same
  // index is used for either.
  if (m_bUserImage)
    strip = CKitToolBar::GetUserImages();
  else if (CKitToolBar::GetMenuImages()->IsValid() &&
           CKitToolBar::GetMenuImages()->GetCount() == CKitToolBar::GetImages()->GetCount())
    strip = CKitToolBar::GetMenuImages();
  else
    strip = CKitToolBar::GetImages();
  const CSize menuImage = CKitToolBar::GetMenuImageSize();
  CRect cell(rect.TopLeft(), CSize(menuImage.cx + 6, menuImage.cy + 6));
  CRect row = rect;
  if (bSelected && GetImageIndex() >= 0) row.left = cell.right;
  const COLORREF text = CKitVisualManager::GetInstance()->OnFillCommandsListBackground(pDC, row, bSelected);
  CKitUserToolsLink* tools = m_bUserImage ? nullptr : CKitUserToolsLink::Get();
  if (GetImageIndex() >= 0 && strip && strip->IsValid() && tools != nullptr && tools->DrawToolIcon(m_nID, pDC, cell)) {
    // a user tool shows its program's icon
  } else if (GetImageIndex() >= 0 && strip && strip->IsValid()) {
    CKitImageDrawState ds;
    if (strip->BeginDraw(ds, CSize(0, 0), CKitVisualManager::GetInstance()->IsFadeInactiveImage())) {
      OnDraw(pDC, cell, strip, TRUE, TRUE, bSelected, TRUE, TRUE);
      strip->EndDraw(ds);
    }
  }
  CRect rectText = rect;
  rectText.left += menuImage.cx + 10;
  const COLORREF oldColor = pDC->SetTextColor(text);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const CString& label = m_strListText.IsEmpty() ? m_strText : m_strListText;
  pDC->DrawText(label, rectText, DT_VCENTER | DT_SINGLELINE);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldColor);
  m_bShowText = showText;
  return cell.Width() + std::min<int>(rectText.Width(), pDC->GetTextExtent(label).cx);
}

void CKitToolbarButton::LoadDefaultText() {
  if (m_bUserImage || static_cast<int>(m_nID) < 1) return;
  // A user tool keeps its own text and icon.
  if (CKitUserToolsLink* tools = CKitUserToolsLink::Get(); tools != nullptr && tools->IsUserToolCmd(m_nID)) return;
  const int image = CKitToolBar::GetDefaultImage(m_nID);
  if (image >= 0) {
    SetImage(image);
    return;
  }
  if (!m_bShowImage) return;
  m_bShowImage = FALSE;
  m_bShowText = TRUE;
  // A command's string resource can hold a prompt and a short name parted by a newline: from "Open
  // a file\nOpen" the text becomes "Open". Without a newline the text stays empty.
  if (m_strText.IsEmpty()) {
    CString prompt;
    if (prompt.LoadString(m_nID)) {
      const int newline = prompt.Find('\n');
      if (newline >= 0) m_strText = prompt.Mid(newline + 1);
    }
  }
}

BOOL CKitToolbarButton::ExportToMenuButton(CKitToolbarMenuButton& menuButton) const {
  if (m_strText.IsEmpty() && m_nID != 0) {
    CString prompt;
    if (prompt.LoadString(m_nID)) {
      const int newline = prompt.Find('\n');
      if (newline >= 0) menuButton.m_strText = prompt.Mid(newline + 1);
    }
  }
  return TRUE;
}

INT_PTR CKitToolbarButton::OnToolHitTest(const CWnd* pWnd, NV_TOOLHIT* pTI) {
  // The framework's frames answer through their tooltip hook; other windows
  // supply nothing.
  CWnd* frame = pWnd ? pWnd->GetTopLevelFrame() : nullptr;
  if (!frame) frame = AfxGetMainWnd();
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame);
  return hooks ? hooks->OnButtonToolHitTest(this, pTI) : 0;
}

void CKitToolbarButton::EnableControl(BOOL bEnable) {
  if (HWND hwnd = GetHwnd()) ::EnableWindow(hwnd, bEnable);
}

BOOL CKitToolbarButton::IsControlVisible() {
  HWND hwnd = GetHwnd();
  return hwnd && (::GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

BOOL CKitToolbarButton::IsOwnerOf(HWND hwnd) {
  HWND own = GetHwnd();
  // Descendants count too, such as the edit field inside a combo box.
  return own && hwnd && (own == hwnd || ::IsChild(own, hwnd));
}

BOOL CKitToolbarButton::HasFocus() const {
  HWND own = const_cast<CKitToolbarButton*>(this)->GetHwnd();
  HWND focus = ::GetFocus();
  return own && focus && (focus == own || ::IsChild(own, focus));
}

void CKitToolbarButton::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The fixed-width casts and this order are the stored form, and the reading below has to
    // mirror both. Only the image index in use is written, and the lock is not.
    ar << static_cast<DWORD>(m_nID) << static_cast<DWORD>(m_nStyle) << static_cast<LONG>(GetImageIndex());
    ar << m_strText;
    ar << static_cast<LONG>(m_bUserImage) << static_cast<LONG>(m_bFromCommandList) << static_cast<LONG>(m_bShowText)
       << static_cast<LONG>(m_bShowImage);
    if (ArchivesVisibility()) ar << static_cast<LONG>(m_bVisible);
    return;
  }
  DWORD id = 0, style = 0;
  // The values are read into locals first, so an exception part-way leaves the button's fields as
  // they were.
  LONG image = -1, userImage = 0, fromList = 0, showText = 0, showImage = 0;
  CString text;
  ar >> id >> style >> image >> text >> userImage >> fromList >> showText >> showImage;
  LONG visible = TRUE;
  if (ArchivesVisibility()) ar >> visible;
  // A separator keeps its width where a button keeps its image: one no
  // screen could hold is damage.
  if ((style & TBBS_SEPARATOR) && !NvIsSaneSavedCoord(image))
    AfxThrowArchiveException(CArchiveException::genericException);
  m_nID = id;
  m_nStyle = style;
  m_strText = text;
  m_bUserImage = userImage;
  m_bFromCommandList = fromList;
  m_bShowText = showText;
  m_bShowImage = showImage;
  m_bVisible = visible;
  // Comes last: it needs the style to tell a separator's width from an image, and it may replace
  // the loaded text and image flags when no image is found.
  SetImage(image);
}

UINT CKitToolbarButton::GetClipboardFormat() {
  // Registered once and then kept. The default name contains the process id, so other processes do
  // not share the format by default: id 0x1a2c gives "ZIDToolbarButton1a2c". Programs that set the
  // same name get the same format.
  if (m_cFormat == 0) {
    if (m_strClipboardFormatName.IsEmpty())
      m_strClipboardFormatName.Format("ZIDToolbarButton%lx", static_cast<unsigned long>(::GetCurrentProcessId()));
    m_cFormat = ::RegisterClipboardFormat(m_strClipboardFormatName);
    NV_ASSERT(m_cFormat != 0, "the button drag format registers");
  }
  return m_cFormat;
}

void CKitToolbarButton::SetClipboardFormatName(LPCTSTR lpszName) {
  NV_ASSERT(lpszName != nullptr && m_cFormat == 0, "the drag format is named before its first use");
  if (lpszName && m_cFormat == 0) m_strClipboardFormatName = lpszName;
}

void CKitToolbarButton::SetProtectedCommands(const CList<UINT, UINT>& lstCmds) {
  m_lstProtectedCommands.RemoveAll();
  for (POSITION pos = lstCmds.GetHeadPosition(); pos;) m_lstProtectedCommands.AddTail(lstCmds.GetNext(pos));
}

BOOL CKitToolbarButton::PrepareDrag(COleDataSource& srcItem) {
  if (!CanBeStored()) return TRUE;
  try {
    CSharedFile file;
    {
      CArchive ar(&file, CArchive::store, 4096);
      // The class is written ahead of the data so that CreateFromOleData can make an object of the
      // same derived class.
      ar.WriteClass(GetRuntimeClass());
      Serialize(ar);
      ar.Close();
    }
    // Detach comes after the archive is closed, when its buffer has been written to the file. The
    // memory then belongs to the data source.
    srcItem.CacheGlobalData(static_cast<CLIPFORMAT>(GetClipboardFormat()), file.Detach());
  } catch (CArchiveException* e) {
    TRACE("%s", "CKitToolbarButton::PrepareDrag. Archive exception\r\n");
    e->Delete();
    return FALSE;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

CKitToolbarButton* CKitToolbarButton::CreateFromOleData(COleDataObject* pDataObject) {
  // The caller owns the returned button; null means that the data is absent or could not be read.
  if (!pDataObject || !pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(GetClipboardFormat()))) return nullptr;
  CFile* file = pDataObject->GetFileData(static_cast<CLIPFORMAT>(GetClipboardFormat()));
  if (!file) return nullptr;
  CKitToolbarButton* button = nullptr;
  try {
    CArchive ar(file, CArchive::load, 4096);
    CRuntimeClass* rtc = ar.ReadClass(RUNTIME_CLASS(CKitToolbarButton));
    CObject* made = rtc ? rtc->CreateObject() : nullptr;
    button = DYNAMIC_DOWNCAST(CKitToolbarButton, made);
    if (!button) {
      delete made;
      AfxThrowArchiveException(CArchiveException::badClass);
    }
    button->Serialize(ar);
    ar.Close();
  } catch (CArchiveException* e) {
    TRACE("%s", "CKitToolbarButton::CreateFromOleData. Archive exception\r\n");
    e->Delete();
    delete button;
    button = nullptr;
  } catch (CException* e) {
    TRACE("%s", "CKitToolbarButton::CreateFromOleData. Exception\r\n");
    e->Delete();
    delete button;
    button = nullptr;
  }
  // The archive lives inside the try block and is gone by now; it must not outlive its file.
  delete file;
  return button;
}
