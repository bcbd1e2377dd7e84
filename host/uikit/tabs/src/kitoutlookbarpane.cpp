// The outlook bar's page: a column of large-image buttons with labels, its
// background, its two scroll arrows and the button class.
#include "kitoutlookbarpane.h"

#include <win/assert.h>

#include <algorithm>

#include "kitdrawmanager.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitminiframewnd.h"
#include "kitoutlookbar.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

IMPLEMENT_SERIAL(CKitOutlookButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitOutlookBarPane, CKitToolBar, VERSIONABLE_SCHEMA | 1)

CKitToolBarImages CKitOutlookBarPane::s_imgButtons;
// The strip and its image size are static: the panes of the process share them, and a button holds
// just an index into the strip. The size is 0 by 0 until a first image sets it.
CSize CKitOutlookBarPane::s_sizeImage(0, 0);

namespace {

// With a 32 pixel high image the label starts 5 + 32 + 2 = 39 pixels below the button's top.
constexpr int kImageTop = 5;     // space above the image
constexpr int kLabelGap = 2;     // between the image and the label
constexpr int kScrollInset = 5;  // arrows from the page's corners

HBITMAP LoadBitmapResource(UINT uiResID, UINT fuLoad) {
  return static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(uiResID), IMAGE_BITMAP, 0, 0, fuLoad));
}

CSize BitmapSize(HBITMAP hBitmap) {
  BITMAP bmp{};
  if (!hBitmap || !::GetObject(hBitmap, sizeof(bmp), &bmp)) return CSize(0, 0);
  return CSize(bmp.bmWidth, bmp.bmHeight);
}

}  // namespace

// ---------------------------------------------------------------- button

BOOL CKitOutlookButton::CanBeDropped(CKitToolBar* pToolbar) {
  return pToolbar != nullptr && pToolbar->IsKindOf(RUNTIME_CLASS(CKitOutlookBarPane));
}

void CKitOutlookButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  // Null when the new parent is no outlook pane, which is why OnDraw tests m_pPane before using
  // it.
  m_pPane = DYNAMIC_DOWNCAST(CKitOutlookBarPane, pWndParent);
}

SIZE CKitOutlookButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL /*bHorz*/) {
  // The label wraps within the default width less three blanks. For a default of 98 by 32, blanks
  // of 9 and a label that wraps to 26 pixels high, the text is measured in 89 pixels and the
  // button becomes 32 + 10 + 26 = 68 high.
  const int blanks = pDC->GetTextExtent("   ").cx;
  CRect rectText(0, 0, sizeDefault.cx - blanks, 1);
  int textHeight = 0;
  if (m_bShowText && !m_strText.IsEmpty())
    textHeight = pDC->DrawText(m_strText, rectText, DT_CALCRECT | DT_WORDBREAK);
  CSize size(std::min<int>(sizeDefault.cx, rectText.Width()), sizeDefault.cy + 10 + textHeight);
  // The 4 leaves room for the frame that OnDraw puts 2 pixels outside the image on either side.
  size.cx = std::max<int>(size.cx, m_sizePaneImage.cx + 4);
  // Word wrap cannot split a long word, so DrawText widens the rectangle instead; wider than the
  // default means OnDraw has to cut the label with an ellipsis.
  m_bWholeTextFits = rectText.Width() <= sizeDefault.cx;
  return size;
}

void CKitOutlookButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                               BOOL bCustomizeMode, BOOL bHighlight, BOOL /*bDrawBorder*/,
                               BOOL /*bGrayDisabledButtons*/) {
  if (!pDC) return;
  m_bHorz = bHorz;
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  const BOOL lighten = m_pPane != nullptr && m_pPane->IsLightenHighlight();
  // A button that is both pressed and highlighted moves its image and label by one pixel; the
  // border stays where it is.
  const CPoint offset = (!bCustomizeMode && bHighlight && (m_nStyle & TBBS_PRESSED)) ? CPoint(1, 1) : CPoint(0, 0);

  CRect rectText = rect;
  CRect rectBorder = rect;
  const int image = GetImageIndex();
  if (pImages != nullptr && image >= 0) {
    const CSize sizeImage = pImages->GetImageSize();
    const int left = rect.left + (rect.Width() - sizeImage.cx) / 2;
    const int top = rect.top + kImageTop;
    rectText.top += kImageTop + sizeImage.cy + kLabelGap;
    CRect frame(CPoint(left, top), sizeImage);
    frame.InflateRect(2, 2);
    rectBorder = frame;
    // Without the lightened highlight the interior is filled whether the button is hot or not.
    // With it, only a highlighted button is tinted, so that the background picture shows behind
    // the others.
    if (!lighten) {
      FillInterior(pDC, frame, bHighlight);
    } else if (bHighlight && !bCustomizeMode) {
      CKitDrawManager dm(*pDC);
      dm.HighlightRect(frame, 85);
    }
    pImages->DrawImage(pDC, left + offset.x, top + offset.y, image, FALSE, (m_nStyle & TBBS_DISABLED) != 0);
  } else {
    rectText.top += kImageTop;
    if (bHighlight && lighten && !bCustomizeMode) {
      CKitDrawManager dm(*pDC);
      dm.HighlightRect(rect, 85);
    }
  }

  if (!bCustomizeMode && (bHighlight || (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)))) {
    // A checked button looks pressed at any time, one held down only while it is highlighted;
    // otherwise it gets the highlighted border.
    const BOOL pressed = (m_nStyle & TBBS_CHECKED) || (bHighlight && (m_nStyle & TBBS_PRESSED));
    look->OnDrawButtonBorder(pDC, this, rectBorder,
                             pressed ? CKitVisualManager::ButtonPressed : CKitVisualManager::ButtonHighlighted);
  }

  if (!m_bShowText || m_strText.IsEmpty()) return;
  const CKitVisualManager::ButtonState state =
      bHighlight ? CKitVisualManager::ButtonHighlighted
                 : ((m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) ? CKitVisualManager::ButtonPressed
                                                               : CKitVisualManager::ButtonRegular);
  const BOOL picture = m_pPane != nullptr && m_pPane->HasBackgroundImage();
  // -1 stands for no colour yet. An enabled button takes the pane's text colour, a disabled one
  // over a picture the grayed colour; what is still -1 falls back to the window text colour over a
  // picture, or else to the look's own colour.
  COLORREF color = (COLORREF)-1;
  if (!(m_nStyle & TBBS_DISABLED))
    color = m_pPane != nullptr ? m_pPane->GetTextColor() : (COLORREF)-1;
  else if (picture)
    color = globalData.clrGrayedText;
  if (color == (COLORREF)-1)
    color = picture ? globalData.clrWindowText : look->GetToolbarButtonTextColor(this, state);
  const COLORREF old = pDC->SetTextColor(color);
  CRect rectLabel = rectText;
  rectLabel.OffsetRect(offset);
  pDC->DrawText(m_strText, rectLabel,
                m_bWholeTextFits ? (DT_CENTER | DT_WORDBREAK) : (DT_WORDBREAK | DT_END_ELLIPSIS));
  pDC->SetTextColor(old);
}

// ---------------------------------------------------------------- pane

BEGIN_MESSAGE_MAP(CKitOutlookBarPane, CKitToolBar)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_TIMER()
  ON_WM_LBUTTONUP()
  ON_WM_NCCALCSIZE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CKitOutlookBarPane::CKitOutlookBarPane() : m_clrBackground(globalData.clrBtnShadow) {
  // The strip is shared, so creating a pane sets the transparent colour for the images of the
  // others too.
  s_imgButtons.SetTransparentColor(m_clrTransparent);
}

CKitOutlookBarPane::~CKitOutlookBarPane() {
  // The arrows and the picture go before the toolbar they sit on.
  if (m_btnScrollUp.GetSafeHwnd()) m_btnScrollUp.DestroyWindow();
  if (m_btnScrollDown.GetSafeHwnd()) m_btnScrollDown.DestroyWindow();
  m_imgBackground.Clear();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CKitOutlookBarPane::Create(CWnd* pParentWnd, DWORD dwStyle, UINT uiID, DWORD dwControlBarStyle) {
  if (!CKitToolBar::Create(pParentWnd, dwStyle, uiID)) return FALSE;
  SetControlBarStyle(dwControlBarStyle);
  return TRUE;
}

int CKitOutlookBarPane::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitToolBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Custom pages are created with a gripper and borders in their style; both go here, so that the
  // buttons get the full area of the page.
  SetBarStyle(GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
  SetWindowPos(&wndBottom, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  CRect rect(CPoint(0, 0), CMenuImages::Size());
  // 3 pixels on each side make the arrow the glyph plus 6, the size PositionButtons reckons with.
  // It moves the arrows with SWP_NOSIZE, so the two must agree.
  rect.InflateRect(3, 3);
  for (CKitButton* button : {&m_btnScrollUp, &m_btnScrollDown}) {
    button->Create("", WS_CHILD, rect, this, static_cast<UINT>(-1));
    button->m_nBorderStyle = 0;
    button->m_bShowFocus = FALSE;
  }
  m_btnScrollUp.SetStdImage(CMenuImages::GlyphArrowUpLarge);
  m_btnScrollDown.SetStdImage(CMenuImages::GlyphArrowDownLarge);
  return 0;
}

// DoPaint fills the whole client area through a memory DC, so nothing is erased here.
BOOL CKitOutlookBarPane::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitOutlookBarPane::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp) {
  CRect inset(0, 0, 0, 0);
  CalcInsideRect(inset, FALSE);
  lpncsp->rgrc[0].left += inset.left;
  lpncsp->rgrc[0].top += inset.top;
  lpncsp->rgrc[0].right += inset.right;
  lpncsp->rgrc[0].bottom += inset.bottom;
}

void CKitOutlookBarPane::OnSetFocus(CWnd* pOldWnd) { CWnd::OnSetFocus(pOldWnd); }

CSize CKitOutlookBarPane::CalcFixedLayout(BOOL, BOOL) {
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd()) GetClientRect(client);
  return client.Size();
}

// Lays out the column from the scroll state: sets each button's rectangle, shows or hides the
// arrows and works out m_bMoreBelow, which ScrollDown relies on. Whatever changes the buttons, the
// scroll state or the page size must lead back here.
void CKitOutlookBarPane::PositionButtons() {
  if (!GetSafeHwnd()) return;
  CSize sizeScroll = CMenuImages::Size() + CSize(6, 6);
  CClientDC dc(this);
  CFont* oldFont = dc.SelectObject(&globalData.fontRegular);
  CRect client;
  GetClientRect(client);
  const CSize sizeDefault =
      CSize(client.Width() - 2, s_sizeImage.cy) + CKitVisualManager::GetInstance()->GetButtonExtraBorder();
  const BOOL scrollFits = sizeScroll.cx <= client.Width() - kScrollInset && sizeScroll.cy <= client.Height() - kScrollInset;

  // Scrolling just starts the column higher: with 120 pixels scrolled and a gap of 6, the first
  // button begins at -114.
  int y = client.top - m_nScrollPixels + m_nButtonGap;
  if (m_btnScrollUp.GetSafeHwnd()) {
    if (m_nFirstShownButton >= 1 && scrollFits) {
      m_btnScrollUp.SetWindowPos(nullptr, client.right - sizeScroll.cx - kScrollInset, client.top + kScrollInset, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      m_btnScrollUp.ShowWindow(SW_SHOWNOACTIVATE);
    } else {
      m_btnScrollUp.ShowWindow(SW_HIDE);
    }
  }
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    button->m_bShowText = m_bTextLabels;
    if (auto* outlook = DYNAMIC_DOWNCAST(CKitOutlookButton, button)) outlook->m_sizePaneImage = s_sizeImage;
    const CSize size = button->CalculateSize(&dc, sizeDefault, FALSE);
    const int width = std::min<int>(size.cx, client.Width() - 1);
    const CRect rect(CPoint(client.left + (client.Width() - 1 - width) / 2, y), CSize(width, size.cy));
    button->SetRect(rect);
    y = rect.bottom + m_nButtonGap;
  }
  // y now lies one gap below the last button, so that gap must fit as well before the page counts
  // as fully shown.
  m_bMoreBelow = y > client.bottom;
  if (m_btnScrollDown.GetSafeHwnd()) {
    if (m_bMoreBelow && scrollFits) {
      m_btnScrollDown.SetWindowPos(&wndTop, client.right - sizeScroll.cx - kScrollInset,
                                   client.bottom - sizeScroll.cy - kScrollInset, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      m_btnScrollDown.ShowWindow(SW_SHOWNOACTIVATE);
    } else {
      m_btnScrollDown.ShowWindow(SW_HIDE);
    }
  }
  dc.SelectObject(oldFont);
  for (CKitButton* button : {&m_btnScrollUp, &m_btnScrollDown})
    if (button->GetSafeHwnd()) button->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // The buttons may have moved from under the pointer, so the hot state is dropped and the
  // tooltips are brought up to date.
  OnMouseLeave(0, 0);
  UpdateTooltips();
}

void CKitOutlookBarPane::DoPaint(CDC* pDCPaint) {
  CRect client;
  GetClientRect(client);
  CKitMemDC memDC(*pDCPaint, this);
  CDC* pDC = &memDC.GetDC();
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  look->OnFillBarBackground(pDC, this, client, client, FALSE);
  if (m_Buttons.IsEmpty()) {
    if (m_iDropIndex >= 0) DrawDropMark(pDC);
    return;
  }

  pDC->SetTextColor(globalData.clrBtnText);
  pDC->SetBkMode(TRANSPARENT);
  CKitImageDrawState ds;
  if (!s_imgButtons.BeginDraw(ds)) return;
  CFont* oldFont = pDC->SelectObject(&globalData.fontRegular);
  const BOOL customizing = GetCustomizeModeFlag() && !m_bLocked;
  int index = 0;
  CRect clip;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    BOOL highlight = FALSE;
    // While a button is held down only that one lights up: with 2 pressed and 4 hot, 4 stays
    // plain. Customizing switches the highlight off.
    if (!customizing)
      highlight = (index == m_iHotButton || index == m_iPressedButton) &&
                  (m_iPressedButton == -1 || index == m_iPressedButton);
    // Buttons scrolled out of the client area are not drawn, but the loop still counts them, so
    // index keeps matching the list.
    if (clip.IntersectRect(button->Rect(), client))
      button->OnDraw(pDC, button->Rect(), &s_imgButtons, FALSE, customizing, highlight, TRUE, TRUE);
  }
  if (m_iSelectedButton >= GetCount()) m_iSelectedButton = -1;
  if (customizing) {
    if (CKitToolbarButton* selected = GetButton(m_iSelectedButton); selected && selected->CanBeStored()) {
      CRect rect = selected->Rect();
      if (selected->GetHwnd()) rect.InflateRect(0, 1);
      pDC->DrawDragRect(rect, CSize(2, 2), nullptr, CSize(2, 2));
    }
  }
  // A page button dragged over the page shows where it will land.
  if (m_iDropIndex >= 0) DrawDropMark(pDC);
  pDC->SelectClipRgn(nullptr);
  pDC->SelectObject(oldFont);
  s_imgButtons.EndDraw(ds);
}

void CKitOutlookBarPane::FillBackground(CDC* pDC, const CRect& rect) {
  if (!pDC) return;
  if (m_imgBackground.GetCount() == 0) {
    CBrush brush(m_clrBackground);
    pDC->FillRect(rect, &brush);
    return;
  }
  NV_ASSERT(m_imgBackground.GetCount() == 1, "a background is one picture");
  const CSize size = m_imgBackground.GetImageSize();
  // A zero width or height would keep the tiling loops below from ever advancing.
  if (size.cx <= 0 || size.cy <= 0) return;
  CKitImageDrawState ds;
  if (!m_imgBackground.BeginDraw(ds)) return;
  // Tiles run from the corner of rect: 250 pixels across with a 100 pixel picture draws at 0, 100
  // and 200. A rect with another corner shifts the pattern.
  for (int x = rect.left; x < rect.right; x += size.cx)
    for (int y = rect.top; y < rect.bottom; y += size.cy) m_imgBackground.DrawImage(pDC, x, y, 0);
  m_imgBackground.EndDraw(ds);
}

// ---------------------------------------------------------------- buttons

int CKitOutlookBarPane::AddImageToStrip(HBITMAP hBitmap) {
  // Returns the image's index, or -1 when its size is refused. The bitmap stays the caller's: the
  // overloads that load one delete it afterwards, the HBITMAP overload leaves it to its own
  // caller.
  const CSize size = BitmapSize(hBitmap);
  if (s_imgButtons.GetCount() > 0) {
    // Every image of the strip has the size of the first: another size is
    // refused rather than cut or stretched.
    if (size != s_sizeImage) return -1;
  } else {
    s_sizeImage = size;
    s_imgButtons.SetImageSize(size);
  }
  return s_imgButtons.AddImage(hBitmap);
}

// Common end of the AddButton overloads and AddIconButton. An iImage of -1, which the resource
// overload passes for image id 0, makes a button without an image, and a null label becomes an
// empty one.
BOOL CKitOutlookBarPane::InsertPaneButton(int iImage, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt) {
  auto* button = new CKitOutlookButton;
  button->m_nID = iIdCommand;
  button->m_strText = lpszLabel != nullptr ? lpszLabel : "";
  button->SetImage(iImage);
  button->m_bShowText = m_bTextLabels;
  if (InsertButton(button, iInsertAt) < 0) {
    // Refused (a forbidden command or a position past the end): the
    // button was never the toolbar's.
    delete button;
    return FALSE;
  }
  AdjustLayout();
  return TRUE;
}

BOOL CKitOutlookBarPane::AddButton(LPCTSTR lpszBmpFileName, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt) {
  auto hBitmap = static_cast<HBITMAP>(
      ::LoadImage(nullptr, lpszBmpFileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  if (!hBitmap) {
    TRACE("Can't load bitmap resource: %s", lpszBmpFileName != nullptr ? lpszBmpFileName : "");
    return FALSE;
  }
  const int image = AddImageToStrip(hBitmap);
  ::DeleteObject(hBitmap);
  if (image < 0) return FALSE;
  return InsertPaneButton(image, lpszLabel, iIdCommand, iInsertAt);
}

BOOL CKitOutlookBarPane::AddButton(UINT uiImage, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt) {
  int image = -1;
  if (uiImage != 0) {
    HBITMAP hBitmap = LoadBitmapResource(uiImage, 0);
    if (!hBitmap) {
      TRACE("Can't load bitmap resource: %d", uiImage);
      return FALSE;
    }
    image = AddImageToStrip(hBitmap);
    ::DeleteObject(hBitmap);
    if (image < 0) return FALSE;
  }
  return InsertPaneButton(image, lpszLabel, iIdCommand, iInsertAt);
}

BOOL CKitOutlookBarPane::AddButton(UINT uiImage, UINT uiLabel, UINT iIdCommand, int iInsertAt) {
  CString label;
  label.LoadString(uiLabel);
  return AddButton(uiImage, static_cast<LPCTSTR>(label), iIdCommand, iInsertAt);
}

BOOL CKitOutlookBarPane::AddButton(HBITMAP hBmp, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt) {
  NV_ASSERT(hBmp != nullptr, "a bitmap to add");
  if (!hBmp) return FALSE;
  const int image = AddImageToStrip(hBmp);
  if (image < 0) return FALSE;
  return InsertPaneButton(image, lpszLabel, iIdCommand, iInsertAt);
}

BOOL CKitOutlookBarPane::AddIconButton(HICON hIcon, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt,
                                       BOOL bAlphaBlend) {
  NV_ASSERT(hIcon != nullptr, "an icon to add");
  if (!hIcon) return FALSE;
  ICONINFO info{};
  if (!::GetIconInfo(hIcon, &info)) return FALSE;
  const CSize size = BitmapSize(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask);
  // GetIconInfo makes both bitmaps for the caller, so they are deleted as soon as the size is
  // known.
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  int image = -1;
  if (bAlphaBlend) {
    if (s_imgButtons.GetCount() == 0) {
      s_sizeImage = size;
      s_imgButtons.SetImageSize(size);
    }
    image = s_imgButtons.AddIcon(hIcon, TRUE);
  } else {
    CWindowDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, size.cx, size.cy);
    CBitmap* old = dc.SelectObject(&bitmap);
    // The icon is drawn over the transparent colour, so its see-through parts drop out when the
    // strip is drawn.
    if (m_clrTransparent != (COLORREF)-1) dc.FillSolidRect(0, 0, size.cx, size.cy, m_clrTransparent);
    ::DrawIconEx(dc.GetSafeHdc(), 0, 0, hIcon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    // The bitmap must leave this DC before the strip uses it, since a bitmap can be selected into
    // one DC at a time.
    dc.SelectObject(old);
    image = AddImageToStrip(static_cast<HBITMAP>(bitmap.GetSafeHandle()));
  }
  if (image < 0) return FALSE;
  return InsertPaneButton(image, lpszLabel, iIdCommand, iInsertAt);
}

BOOL CKitOutlookBarPane::RemoveButtonByCommand(UINT uiCmd) {
  const int index = CommandToIndex(uiCmd);
  if (index < 0) return FALSE;
  delete TakeButton(index);
  // Indexes behind the removed button move down by one: with 2 removed, a tracked 5 becomes 4, 1
  // stays and 2 itself becomes -1.
  for (int* tracked : {&m_iSelectedButton, &m_iPressedButton, &m_iHotButton}) {
    if (*tracked == index)
      *tracked = -1;
    else if (*tracked > index)
      --*tracked;
  }
  if (GetSafeHwnd()) {
    PositionButtons();
    UpdateWindow();
    Invalidate();
  }
  return TRUE;
}

void CKitOutlookBarPane::RemoveAllButtons() {
  CKitToolBar::RemoveAllButtons();
  m_nFirstShownButton = 0;
  m_nScrollPixels = 0;
  PositionButtons();
  if (GetSafeHwnd()) {
    UpdateWindow();
    Invalidate();
  }
}

// Makes a new button for each source button, owned by lstTo, whose old buttons are deleted first;
// the two lists must therefore not be the same one. A class that cannot be created at run time is
// left out.
void CKitOutlookBarPane::CopyButtons(const CObList& lstFrom, CObList& lstTo) {
  while (!lstTo.IsEmpty()) delete static_cast<CKitToolbarButton*>(lstTo.RemoveHead());
  for (POSITION pos = lstFrom.GetHeadPosition(); pos;) {
    auto* source = static_cast<CKitToolbarButton*>(lstFrom.GetNext(pos));
    auto* copy = static_cast<CKitToolbarButton*>(source->GetRuntimeClass()->CreateObject());
    if (!copy) continue;
    copy->CopyFrom(*source);
    copy->OnParentChanged(this);
    lstTo.AddTail(copy);
  }
}

void CKitOutlookBarPane::SaveOriginalButtons() { CopyButtons(m_Buttons, m_lstOriginalItems); }

BOOL CKitOutlookBarPane::RestoreOriginalState() {
  if (m_lstOriginalItems.IsEmpty()) return FALSE;
  // The indexes are dropped first, since CopyButtons deletes the buttons they point at.
  m_iPressedButton = m_iHotButton = m_iSelectedButton = -1;
  CopyButtons(m_lstOriginalItems, m_Buttons);
  AdjustLayout();
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CKitOutlookBarPane::ApplyOriginalItems(const CObList& lstOrigButtons) {
  if (lstOrigButtons.IsEmpty()) return FALSE;
  BOOL differs = lstOrigButtons.GetCount() != m_lstOriginalItems.GetCount();
  for (POSITION a = lstOrigButtons.GetHeadPosition(), b = m_lstOriginalItems.GetHeadPosition(); !differs && a && b;) {
    auto* left = static_cast<CKitToolbarButton*>(lstOrigButtons.GetNext(a));
    auto* right = static_cast<CKitToolbarButton*>(m_lstOriginalItems.GetNext(b));
    differs = !left->CompareWith(*right);
  }
  if (!differs) return FALSE;
  RestoreOriginalState();
  return TRUE;
}

// ---------------------------------------------------------------- scrolling

void CKitOutlookBarPane::ScrollUp() {
  // At the top already: both halves of the scroll state are cleared together and the repeat timer
  // ends.
  if (m_nScrollPixels <= 0 || m_nFirstShownButton <= 0) {
    m_nScrollPixels = m_nFirstShownButton = 0;
    if (GetSafeHwnd()) KillTimer(kTimerScrollUp);
    return;
  }
  CKitToolbarButton* first = GetButton(m_nFirstShownButton);
  if (first == nullptr) {
    if (GetSafeHwnd()) KillTimer(kTimerScrollUp);
    return;
  }
  --m_nFirstShownButton;
  // Index and pixels move together: with buttons 60 high, 2 and 120 go to 1 and 60, then to 0 and
  // 0. The next line snaps both to 0 as soon as either reaches the top.
  m_nScrollPixels -= first->Rect().Height();
  if (m_nFirstShownButton == 0 || m_nScrollPixels < 0) m_nScrollPixels = m_nFirstShownButton = 0;
  PositionButtons();
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::ScrollDown() {
  CKitToolbarButton* first = GetButton(m_nFirstShownButton);
  // Stops when nothing lies below or the last button is already the first shown, and ends the
  // timer so that it does not keep firing.
  if (!m_bMoreBelow || m_nFirstShownButton + 1 >= GetCount() || first == nullptr) {
    if (GetSafeHwnd()) KillTimer(kTimerScrollDown);
    return;
  }
  ++m_nFirstShownButton;
  m_nScrollPixels += first->Rect().Height();
  PositionButtons();
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::ScrollPageUp() {
  CKitToolbarButton* first = GetButton(m_nFirstShownButton);
  if (m_nScrollPixels <= 0 || m_nFirstShownButton <= 0 || first == nullptr) {
    ScrollUp();
    return;
  }
  CRect client;
  GetClientRect(client);
  const int step = first->Rect().Height() + m_nButtonGap;
  // Steps by whole buttons: 400 pixels with a step of 70 gives 5. A step of 0 is kept out of the
  // division, and ScrollUp checks its own bounds, so reaching the top early does no harm.
  for (int n = step > 0 ? client.Height() / step : 1; n > 0; --n) ScrollUp();
}

void CKitOutlookBarPane::ScrollPageDown() {
  CKitToolbarButton* first = GetButton(m_nFirstShownButton);
  if (!m_bMoreBelow || m_nFirstShownButton + 1 >= GetCount() || first == nullptr) {
    ScrollDown();
    return;
  }
  CRect client;
  GetClientRect(client);
  const int step = first->Rect().Height() + m_nButtonGap;
  // The same count as in ScrollPageUp; ScrollDown turns the surplus steps into nothing once the
  // end is in view.
  for (int n = step > 0 ? client.Height() / step : 1; n > 0; --n) ScrollDown();
}

BOOL CKitOutlookBarPane::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      if (pMsg->message == WM_LBUTTONUP) {
        // Both timers end on release, even when the pointer has left the arrow that started one.
        KillTimer(kTimerScrollUp);
        KillTimer(kTimerScrollDown);
      }
      CPoint point(pMsg->pt);
      ScreenToClient(&point);
      struct Arrow {
        CKitButton* button;
        UINT_PTR timer;
        BOOL down;
      };
      for (const Arrow& arrow : {Arrow{&m_btnScrollDown, kTimerScrollDown, TRUE}, Arrow{&m_btnScrollUp, kTimerScrollUp, FALSE}}) {
        if (!arrow.button->GetSafeHwnd() || !arrow.button->IsWindowVisible()) continue;
        CRect rect;
        arrow.button->GetWindowRect(rect);
        ScreenToClient(rect);
        if (!rect.PtInRect(point)) continue;
        arrow.button->SendMessage(pMsg->message, pMsg->wParam, pMsg->wParam);
        if (pMsg->message == WM_LBUTTONDOWN) {
          // The timer is set before the first step, because a step with nothing left to scroll
          // kills it again. The other way round it would go on running.
          SetTimer(arrow.timer, kScrollDelay, nullptr);
          if (arrow.down)
            m_bScrollByPage ? ScrollPageDown() : ScrollDown();
          else
            m_bScrollByPage ? ScrollPageUp() : ScrollUp();
        }
        break;
      }
      break;
    }
    default:
      break;
  }
  return CKitToolBar::PreTranslateMessage(pMsg);
}

void CKitOutlookBarPane::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerScrollUp:
      // The timer repeats the step while the arrow is down; ticks pass idle when IsPressed is
      // false, until WM_LBUTTONUP kills the timer.
      if (m_btnScrollUp.IsPressed()) m_bScrollByPage ? ScrollPageUp() : ScrollUp();
      return;
    case kTimerScrollDown:
      if (m_btnScrollDown.IsPressed()) m_bScrollByPage ? ScrollPageDown() : ScrollDown();
      return;
    default:
      CKitToolBar::OnTimer(nIDEvent);
  }
}

void CKitOutlookBarPane::OnLButtonUp(UINT nFlags, CPoint point) {
  // A command run by the base class may destroy this window, so the handle is kept in a local and
  // tested before the object is used again.
  HWND hwnd = GetSafeHwnd();
  CKitToolBar::OnLButtonUp(nFlags, point);
  if (::IsWindow(hwnd)) OnMouseLeave(0, 0);
}

void CKitOutlookBarPane::OnSize(UINT nType, int cx, int cy) {
  CKitToolBar::OnSize(nType, cx, cy);
  if (m_bDirectLayout)
    PositionButtons();
  else
    AdjustLayout();
  if (m_Buttons.IsEmpty()) return;
  // A grown page closes the gap under its last button by scrolling back;
  // a step that moves nothing (the first shown button went) ends it.
  auto* last = static_cast<CKitToolbarButton*>(m_Buttons.GetTail());
  // With buttons 60 high, 120 pixels scrolled and the last bottom at 360, growing to 420 takes one
  // step: 60 pixels stay scrolled, the bottom reaches 420 and the loop ends.
  while (m_nScrollPixels > 0 && last->Rect().bottom < cy) {
    const int before = m_nScrollPixels;
    const int firstBefore = m_nFirstShownButton;
    ScrollUp();
    if (m_nScrollPixels == before && m_nFirstShownButton == firstBefore) break;
  }
}

void CKitOutlookBarPane::OnSysColorChange() {
  CKitToolBar::OnSysColorChange();
  m_clrBackground = globalData.clrBtnShadow;
  if (m_uiBackgroundId != 0) {
    const UINT id = m_uiBackgroundId;
    // SetBackgroundImage returns at once for the id it already holds. The false id forces a
    // reload, which maps the bitmap's 3D colours to the new system colours.
    m_uiBackgroundId = static_cast<UINT>(-1);
    SetBackgroundImage(id);
  } else {
    Invalidate();
  }
}

// ---------------------------------------------------------------- looks

void CKitOutlookBarPane::SetBackgroundImage(UINT uiImageID) {
  if (uiImageID == m_uiBackgroundId) return;
  m_bLightenHighlight = FALSE;
  m_imgBackground.Clear();
  // The id is recorded only once the bitmap has loaded; after a failure it stays 0 and
  // FillBackground uses the plain colour.
  m_uiBackgroundId = 0;
  if (uiImageID != 0) {
    if (HBITMAP hBitmap = LoadBitmapResource(uiImageID, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS)) {
      m_imgBackground.SetImageSize(BitmapSize(hBitmap));
      m_imgBackground.AddImage(hBitmap);
      ::DeleteObject(hBitmap);
      m_uiBackgroundId = uiImageID;
    }
    m_bLightenHighlight = globalData.nBitsPerPixel > 8;
  }
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::SetBackgroundColor(COLORREF color) {
  m_clrBackground = color;
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::SetTextColor(COLORREF clrRegText) {
  // -1 gives the choice back to OnDraw, which then takes the colour of the look or the window
  // text.
  m_clrText = clrRegText;
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::SetTransparentColor(COLORREF color) {
  m_clrTransparent = color;
  if (GetSafeHwnd()) {
    s_imgButtons.SetTransparentColor(color);
    Invalidate();
    UpdateWindow();
  }
}

void CKitOutlookBarPane::ClearSharedImages() {
  // This clears the images of each page in the process. Buttons keep their old index, and the next
  // image added sets a new size.
  s_imgButtons.Clear();
  s_sizeImage = CSize(0, 0);
}

// ---------------------------------------------------------------- customizing

DROPEFFECT CKitOutlookBarPane::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // A throwaway copy tells what is being dragged; it is deleted at once, and anything but an
  // outlook button is refused.
  CKitToolbarButton* button = CKitToolbarButton::CreateFromOleData(pDataObject);
  const BOOL pageButton = button != nullptr && button->IsKindOf(RUNTIME_CLASS(CKitOutlookButton));
  delete button;
  if (!pageButton) return DROPEFFECT_NONE;
  // Dragging over a visible arrow scrolls one button per call and offers no drop there, so a place
  // further along can be reached.
  for (CKitButton* arrow : {&m_btnScrollUp, &m_btnScrollDown}) {
    if (!arrow->GetSafeHwnd() || !arrow->IsWindowVisible()) continue;
    CRect rect;
    arrow->GetWindowRect(rect);
    ScreenToClient(rect);
    if (!rect.PtInRect(point)) continue;
    if (arrow == &m_btnScrollUp)
      ScrollUp();
    else
      ScrollDown();
    return DROPEFFECT_NONE;
  }
  return CKitToolBar::OnDragOver(pDataObject, dwKeyState, point);
}

BOOL CKitOutlookBarPane::PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup) {
  if (GetCustomizeModeFlag()) {
    // Image, Text, Image and Text, Button Appearance..., Start Group, Reset
    // to Default and Copy Button Image.
    for (UINT id : {16914u, 16915u, 16916u, 16913u, 16917u, 16910u, 16911u})
      pPopup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  }
  CKitToolBar::PrepareCustomizeMenu(pButton, pPopup);
  return TRUE;
}

// ---------------------------------------------------------------- tearing off

BOOL CKitOutlookBarPane::OnBeforeFloat(CRect& /*rect*/, int nDockMethod) {
  // Only a mouse drag can be refused here or remembers its bar; other ways of floating go straight
  // through.
  if (nDockMethod != DOCK_BY_MOUSE) return TRUE;
  CWnd* parent = GetParent();
  if (parent == nullptr) return TRUE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect area;
  parent->GetWindowRect(area);
  if (area.PtInRect(cursor)) return FALSE;
  // The parent is taken to be the bar itself or a window directly inside it. The handle is stored,
  // not a pointer, so DockControlBar finds nothing if the bar has gone by then.
  CWnd* bar = parent->IsKindOf(RUNTIME_CLASS(CKitOutlookBar)) ? parent : parent->GetParent();
  m_hLastOutlookBar = bar != nullptr ? bar->GetSafeHwnd() : nullptr;
  return TRUE;
}

BOOL CKitOutlookBarPane::DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT /*lpRect*/, int nDockMethod) {
  CKitOutlookBar* target = nullptr;
  // A double click returns the page to the bar it was last dragged from; a mouse drag takes the
  // bar passed in. The downcast gives null for other kinds of bar, which ends the docking below.
  if (nDockMethod == DOCK_BY_DOUBLE_CLICK && m_hLastOutlookBar != nullptr)
    target = DYNAMIC_DOWNCAST(CKitOutlookBar, CWnd::FromHandlePermanent(m_hLastOutlookBar));
  else if (nDockMethod == DOCK_BY_MOUSE)
    target = DYNAMIC_DOWNCAST(CKitOutlookBar, pDockBar);
  if (target == nullptr || target->GetUnderlyingTabWnd() == nullptr) return FALSE;
  CString label;
  // Read before the page changes windows, and put on its new tab below.
  GetWindowText(label);
  if (auto* frame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE))) frame->RemoveControlBar(this, FALSE, FALSE);
  target->AddTab(this, TRUE, TRUE, TRUE);
  CKitBaseTabWnd* tabs = target->GetUnderlyingTabWnd();
  const int last = tabs->GetTabsNum() - 1;
  tabs->SetTabLabel(last, label);
  tabs->SetActiveTab(last);
  return TRUE;
}
