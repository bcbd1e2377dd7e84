// The caption bar: layout of its image, text and button, their drawing,
// and the button's mouse tracking and command.
#include "kitcaptionbar.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitdocksite.h"
#include "kitdockinglook.h"
#include "kitglobalutils.h"
#include "kitmemdc.h"
#include "kittabslook.h"
#include "kittoolbar.h"
#include "kitvisualmanager.h"

IMPLEMENT_DYNCREATE(CKitCaptionBar, CKitControlBar)

namespace {

// Room for the drop arrow of a button with a command.
constexpr int kArrowWidth = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CKitCaptionBar, CKitControlBar)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONUP()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

CKitCaptionBar::CKitCaptionBar() = default;

CKitCaptionBar::~CKitCaptionBar() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

BOOL CKitCaptionBar::Create(DWORD dwStyle, CWnd* pParentWnd, UINT uID, int nHeight) {
  SetBarStyle(CBRS_ALIGN_TOP);
  m_nDefaultHeight = nHeight;
  if (!CKitControlBar::Create(nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, uID, 0, nullptr)) return FALSE;
  // A framework frame lays the bar out; the stand-in for a container's
  // frame carries only the server's toolbars.
  auto* site = dynamic_cast<CKitDockSite*>(pParentWnd);
  if (site != nullptr && site->TakesLayoutBars()) {
    site->AddLayoutBar(this);
  } else if (pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CDialog))) {
    SetDialogControl(TRUE);
  } else {
    NV_ASSERT(FALSE, "a caption bar lives in a framework frame or a dialog");
  }
  return TRUE;
}

int CKitCaptionBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitControlBar::OnCreate(lpCreateStruct) == -1) return -1;
  SetWindowText("Caption Bar");
  return 0;
}

// ---------------------------------------------------------------- content

void CKitCaptionBar::SetButton(LPCTSTR lpszLabel, UINT uiCmdID, int nAlignment) {
  NV_ASSERT(lpszLabel != nullptr, "a button has a label");
  if (lpszLabel == nullptr) return;
  m_strBtnText = lpszLabel;
  m_uiBtnID = uiCmdID;
  m_nBtnAlignment = nAlignment;
  AdjustLayout();
}

void CKitCaptionBar::EnableButton(BOOL bEnable) {
  m_bBtnEnabled = bEnable;
  if (GetSafeHwnd() == nullptr) return;
  const CRect old = m_rectButton;
  RecalcLayout();
  InvalidateRect(old, TRUE);
  InvalidateRect(m_rectButton, TRUE);
  UpdateWindow();
}

void CKitCaptionBar::SetButtonPressed(BOOL bPressed) {
  m_bBtnForcePressed = bPressed;
  InvalidateButton();
}

void CKitCaptionBar::RemoveButton() {
  m_strBtnText.Empty();
  AdjustLayout();
}

void CKitCaptionBar::SetIcon(HICON hIcon, int nAlignment) {
  m_Bitmap.Clear();
  m_hIcon = hIcon;
  m_nImageAlignment = nAlignment;
  AdjustLayout();
}

void CKitCaptionBar::RemoveIcon() {
  m_hIcon = nullptr;
  AdjustLayout();
}

void CKitCaptionBar::SetBitmap(HBITMAP hBitmap, COLORREF clrTransparent, BOOL bStretch, int nAlignment) {
  NV_ASSERT(hBitmap != nullptr, "a bitmap to show");
  if (hBitmap == nullptr) return;
  m_hIcon = nullptr;
  m_Bitmap.Clear();
  BITMAP bmp{};
  ::GetObject(hBitmap, sizeof(bmp), &bmp);
  m_Bitmap.SetImageSize(CSize(bmp.bmWidth, bmp.bmHeight));
  m_clrTransparent = clrTransparent;
  m_Bitmap.SetTransparentColor(clrTransparent);
  m_Bitmap.AddImage(hBitmap);
  m_bStretchImage = bStretch;
  m_nImageAlignment = nAlignment;
  AdjustLayout();
}

void CKitCaptionBar::RemoveBitmap() {
  m_Bitmap.Clear();
  AdjustLayout();
}

void CKitCaptionBar::SetText(LPCTSTR lpszText, int nAlignment) {
  const BOOL wasEmpty = m_strText.IsEmpty();
  m_strText = lpszText != nullptr ? lpszText : "";
  m_nTextAlignment = nAlignment;
  if (m_nCurrentHeight == 0 || m_strText.IsEmpty() || wasEmpty) {
    AdjustLayout();
    return;
  }
  // Another line in the same place: the bar keeps its height.
  RecalcLayout();
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitCaptionBar::RemoveText() {
  m_strText.Empty();
  AdjustLayout();
}

int CKitCaptionBar::GetAlignment(int nElement) const {
  switch (nElement) {
    case ElementButton: return m_nBtnAlignment;
    case ElementText: return m_nTextAlignment;
    case ElementImage: return m_nImageAlignment;
    default:
      NV_ASSERT(FALSE, "an element of the bar");
      return 0;
  }
}

LRESULT CKitCaptionBar::OnSetFont(WPARAM wParam, LPARAM) {
  m_hFont = reinterpret_cast<HFONT>(wParam);
  AdjustLayout();
  return 0;
}

LRESULT CKitCaptionBar::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFont); }

// ---------------------------------------------------------------- layout

void CKitCaptionBar::AdjustLayout() {
  if (GetSafeHwnd() == nullptr) return;
  if (CFrameWnd* frame = KitGetParentFrame(this); frame != nullptr && frame->GetSafeHwnd() != nullptr)
    frame->RecalcLayout(TRUE);
  RecalcLayout();
}

CSize CKitCaptionBar::CalcFixedLayout(BOOL, BOOL) {
  RecalcLayout();
  return CSize(32767, m_nCurrentHeight);
}

void CKitCaptionBar::OnSize(UINT nType, int cx, int cy) {
  CKitControlBar::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate();
}

CFont* CKitCaptionBar::SelectFont(CDC* pDC) const {
  return pDC->SelectObject(m_hFont != nullptr ? CFont::FromHandle(m_hFont) : &globalData.fontRegular);
}

CSize CKitCaptionBar::GetImageSize() const {
  if (m_Bitmap.GetCount() > 0) {
    NV_ASSERT(m_hIcon == nullptr, "an icon or a bitmap, not both");
    return m_Bitmap.GetImageSize();
  }
  if (m_hIcon == nullptr) return CSize(0, 0);
  ICONINFO info{};
  if (!::GetIconInfo(m_hIcon, &info)) return CSize(0, 0);
  BITMAP bmp{};
  ::GetObject(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bmp), &bmp);
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return CSize(bmp.bmWidth, bmp.bmHeight);
}

void CKitCaptionBar::ClampRect(CRect& rect, const CRect& rectBounds, int nMargin, BOOL bKeepWidth) const {
  const int width = rect.Width();
  BOOL leftMoved = FALSE, rightMoved = FALSE;
  if (rect.left < rectBounds.left + nMargin) {
    rect.left = rectBounds.left + nMargin;
    leftMoved = TRUE;
  }
  if (rect.right > rectBounds.right - nMargin) {
    rect.right = rectBounds.right - nMargin;
    rightMoved = TRUE;
  }
  if (!bKeepWidth) return;
  if (leftMoved)
    rect.right = rect.left + width;
  else if (rightMoved)
    rect.left = rect.right - width;
}

void CKitCaptionBar::ClipRect(CRect& rect, const CRect& rectNeighbour, BOOL bNeighbourOnRight) const {
  if (rect.IsRectEmpty() || rectNeighbour.IsRectEmpty()) return;
  CRect grown = rectNeighbour;
  grown.InflateRect(m_nElementGap, m_nElementGap);
  if (grown.left <= rect.left && rect.left <= grown.right) rect.left = grown.right;
  if (grown.left <= rect.right && rect.right <= grown.right) rect.right = grown.left;
  if (rect.left >= grown.left && rect.right <= grown.right) rect.right = rect.left;
  if (rect.left <= grown.left && grown.right <= rect.right) {
    if (bNeighbourOnRight)
      rect.right = grown.left;
    else
      rect.left = grown.right;
  }
  if (bNeighbourOnRight ? rect.left >= grown.right : rect.right <= grown.left) rect.left = rect.right;
}

// What placing the image, the button and the text shares: the client area,
// the space left between the left and right groups, the start of the
// centred group, and on which side of each other the elements ended up.
struct CKitCaptionBar::CaptionLayout {
  CDC& dc;
  CRect client;
  CSize image;
  int left = 0, right = 0, centre = 0;
  int buttonWidth = 0, textWidth = 0;
  BOOL imageRightOfButton = FALSE, imageRightOfText = FALSE, buttonRightOfText = FALSE;
  BOOL centreImage = FALSE, centreButton = FALSE, centreText = FALSE;
};

void CKitCaptionBar::RecalcLayout() {
  CWindowDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CFont* oldFont = SelectFont(&dc);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const int line = tm.tmHeight + 2;
  const CSize image = GetImageSize();
  m_nCurrentHeight = m_nDefaultHeight != -1 ? m_nDefaultHeight
                                             : std::max<int>(image.cy, line) + 2 * m_nMargin + m_nBorderSize;

  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd() != nullptr) GetClientRect(client);
  if (client.IsRectEmpty()) {
    dc.SelectObject(oldFont);
    return;
  }
  CaptionLayout l{dc, client, image, client.left + m_nMargin, client.right - m_nMargin, client.Width() / 2};
  const BOOL hasImage = HasImage(), hasButton = !m_strBtnText.IsEmpty(), hasText = !m_strText.IsEmpty();
  if (!hasImage) m_rectImage.SetRectEmpty();
  if (!hasButton) m_rectButton.SetRectEmpty();
  if (hasImage) PlaceCaptionImage(l);
  if ((!hasButton || PlaceCaptionButton(l)) && (!hasText || PlaceCaptionText(l))) {
    PlaceCentredGroup(l);
    ClipCaptionElements(l, hasImage, hasButton, hasText);
  }
  dc.SelectObject(oldFont);
}

void CKitCaptionBar::PlaceCaptionImage(CaptionLayout& l) {
  const int H = l.client.Height();
  m_rectImage.top = l.image.cy < H ? H / 2 - l.image.cy / 2 : l.client.top + m_nMargin;
  m_rectImage.bottom = m_bStretchImage ? l.client.bottom - m_nMargin : m_rectImage.top + l.image.cy;
  switch (m_nImageAlignment) {
    case AlignLeft:
      m_rectImage.left = l.left;
      m_rectImage.right = l.left + l.image.cx;
      l.left = m_rectImage.right + m_nElementGap;
      break;
    case AlignRight:
      m_rectImage.left = l.right - l.image.cx;
      m_rectImage.right = m_rectImage.left + l.image.cx;
      l.right = m_rectImage.left - m_nElementGap;
      l.imageRightOfButton = l.imageRightOfText = TRUE;
      break;
    case AlignCenter:
      l.centreImage = TRUE;
      l.centre -= l.image.cx / 2;
      l.imageRightOfButton = m_nBtnAlignment == AlignLeft;
      l.imageRightOfText = m_nTextAlignment == AlignLeft;
      break;
    default:
      NV_ASSERT(FALSE, "an image alignment");
  }
}

// FALSE, with the layout left where it stands, for an alignment the bar
// does not know.
BOOL CKitCaptionBar::PlaceCaptionButton(CaptionLayout& l) {
  const CRect& client = l.client;
  l.buttonWidth = l.dc.GetTextExtent(m_strBtnText).cx + 2 * m_nElementGap + (HasArrow() ? kArrowWidth : 0);
  m_rectButton.top = client.top;
  m_rectButton.bottom = client.bottom;
  switch (m_nBtnAlignment) {
    case AlignLeft:
      m_rectButton.left = l.left == client.left + m_nMargin ? client.left : l.left;
      m_rectButton.right = m_rectButton.left + l.buttonWidth;
      l.left = m_rectButton.right + m_nElementGap;
      return TRUE;
    case AlignRight:
      m_rectButton.left =
          l.right == client.right - m_nMargin ? client.right - l.buttonWidth : l.right - l.buttonWidth;
      m_rectButton.right = m_rectButton.left + l.buttonWidth;
      l.right = m_rectButton.left - m_nElementGap;
      l.buttonRightOfText = TRUE;
      return TRUE;
    case AlignCenter:
      l.centreButton = TRUE;
      l.centre -= l.buttonWidth / 2;
      l.buttonRightOfText = m_nTextAlignment == AlignLeft;
      return TRUE;
    default:
      NV_ASSERT(FALSE, "a button alignment");
      return FALSE;
  }
}

// FALSE, with the layout left where it stands, for an alignment the bar
// does not know.
BOOL CKitCaptionBar::PlaceCaptionText(CaptionLayout& l) {
  CRect measure = l.client;
  l.dc.DrawText(m_strText, measure, DT_CALCRECT | DT_VCENTER);
  l.textWidth = measure.Width();
  const int textHeight = measure.Height();
  m_rectText.top = l.client.Height() / 2 - textHeight / 2;
  m_rectText.bottom = m_rectText.top + textHeight;
  switch (m_nTextAlignment) {
    case AlignLeft: m_rectText.left = l.left; break;
    case AlignRight: m_rectText.left = l.right - l.textWidth; break;
    case AlignCenter:
      l.centreText = TRUE;
      l.centre -= l.textWidth / 2;
      break;
    default:
      NV_ASSERT(FALSE, "a text alignment");
      return FALSE;
  }
  m_rectText.right = m_rectText.left + l.textWidth;
  ClampRect(m_rectText, l.client, m_nMargin, FALSE);
  m_rectDrawText = m_rectText;
  return TRUE;
}

// The centred group, left to right: image, button, text.
void CKitCaptionBar::PlaceCentredGroup(CaptionLayout& l) {
  int centre = l.centre;
  if (l.centreImage) {
    m_rectImage.left = centre;
    m_rectImage.right = centre + l.image.cx;
    centre = m_rectImage.right + m_nElementGap;
  }
  if (l.centreButton) {
    m_rectButton.left = centre;
    m_rectButton.right = centre + l.buttonWidth;
    centre = m_rectButton.right + m_nElementGap;
  }
  if (l.centreText) {
    m_rectText.left = centre;
    m_rectText.right = centre + l.textWidth;
    ClampRect(m_rectText, l.client, m_nMargin, FALSE);
    m_rectDrawText = m_rectText;
  }
}

// Each element stays inside the bar and clear of its neighbours; the
// button's clipped place only narrows the text.
void CKitCaptionBar::ClipCaptionElements(const CaptionLayout& l, BOOL hasImage, BOOL hasButton, BOOL hasText) {
  if (hasImage) ClampRect(m_rectImage, l.client, m_nMargin, !m_bStretchImage);
  CRect button = m_rectButton;
  if (hasButton) {
    if (hasImage) ClipRect(button, m_rectImage, l.imageRightOfButton);
    ClampRect(button, l.client, m_nMargin, FALSE);
  }
  if (hasText) {
    if (hasImage) ClipRect(m_rectDrawText, m_rectImage, l.imageRightOfText);
    if (hasButton) ClipRect(m_rectDrawText, button, l.buttonRightOfText);
  }
}

// ---------------------------------------------------------------- painting

BOOL CKitCaptionBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitCaptionBar::OnSysColorChange() {}

void CKitCaptionBar::OnPaint() {
  CPaintDC paint(this);
  CKitMemDC memDC(paint, this);
  CDC* pDC = &memDC.GetDC();
  CRect client;
  GetClientRect(client);
  OnDrawBackground(pDC, client);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF text =
      m_clrBarText != (COLORREF)-1 ? m_clrBarText : CKitTabsLook::GetInstance()->GetCaptionBarTextColor(this);
  const COLORREF oldText = pDC->SetTextColor(text);
  CFont* oldFont = SelectFont(pDC);
  OnDrawButton(pDC, m_rectButton, m_strBtnText, m_bBtnEnabled);
  OnDrawText(pDC, m_rectDrawText, m_strText);
  OnDrawImage(pDC, m_rectImage);
  pDC->SelectObject(oldFont);
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
}

void CKitCaptionBar::OnDrawBackground(CDC* pDC, CRect rect) {
  CKitDockingLook::GetInstance()->OnFillBarBackground(pDC, this, rect, rect, FALSE);
}

void CKitCaptionBar::OnDrawBorder(CDC* pDC, CRect rect) {
  rect.InflateRect(2, 0);
  CKitTabsLook::GetInstance()->OnDrawCaptionBarBorder(pDC, this, rect, m_clrBarBorder, m_bFlatBorder);
}

void CKitCaptionBar::OnDrawText(CDC* pDC, CRect rect, const CString& strText) {
  if (rect.IsRectEmpty() || strText.IsEmpty()) return;
  pDC->DrawText(strText, rect, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
}

void CKitCaptionBar::OnDrawImage(CDC* pDC, CRect rect) {
  if (rect.IsRectEmpty()) return;
  if (m_hIcon != nullptr) {
    ::DrawIconEx(pDC->GetSafeHdc(), rect.left, rect.top, m_hIcon, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
    return;
  }
  if (m_Bitmap.GetCount() == 0) return;
  CKitImageDrawState ds;
  if (!m_Bitmap.BeginDraw(ds, rect.Size())) return;
  m_Bitmap.DrawImage(pDC, rect.left, rect.top, 0);
  m_Bitmap.EndDraw(ds);
}

void CKitCaptionBar::OnDrawButton(CDC* pDC, CRect rect, const CString& strButton, BOOL bEnabled) {
  if (rect.IsRectEmpty()) return;
  const BOOL arrow = m_uiBtnID != 0 && bEnabled;
  CRect label = rect;
  label.DeflateRect(m_nElementGap, 0);
  if (arrow) label.right -= kArrowWidth;
  pDC->DrawText(strButton, label, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  if (!arrow) return;

  CRect box(label.right, rect.bottom - m_nMargin - 10, rect.right, rect.bottom - m_nMargin);
  const int cx = box.left + box.Width() / 2;
  box.DeflateRect(0, box.Height() / 3);
  const int third = box.Height() / 3;
  box.DeflateRect(third, third);
  const int k = box.Height();
  const POINT triangle[3] = {{cx - k - 1, box.top}, {cx + k + 1, box.top}, {cx, box.bottom + 1}};
  CBrush brush(pDC->GetTextColor());
  CBrush* oldBrush = pDC->SelectObject(&brush);
  CGdiObject* oldPen = pDC->SelectStockObject(NULL_PEN);
  const int oldFill = pDC->SetPolyFillMode(WINDING);
  pDC->Polygon(triangle, 3);
  pDC->SetPolyFillMode(oldFill);
  pDC->SelectObject(oldPen);
  pDC->SelectObject(oldBrush);

  if (m_bBtnPressed || m_bBtnForcePressed)
    pDC->Draw3dRect(rect, globalData.clrBarDkShadow, globalData.clrBarHilite);
  else if (m_bBtnHot)
    pDC->Draw3dRect(rect, globalData.clrBarHilite, globalData.clrBarDkShadow);
}

void CKitCaptionBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp) {
  lpncsp->rgrc[0].top += m_nBorderSize;
  lpncsp->rgrc[0].bottom -= m_nBorderSize;
}

void CKitCaptionBar::OnNcPaint() {
  CWindowDC dc(this);
  CRect window, client;
  GetWindowRect(window);
  ScreenToClient(window);
  GetClientRect(client);
  client.OffsetRect(-window.left, -window.top);
  dc.ExcludeClipRect(client);
  window.OffsetRect(-window.left, -window.top);
  OnDrawBorder(&dc, CRect(window.left, window.bottom - m_nBorderSize, window.right, window.bottom));
  OnDrawBorder(&dc, CRect(window.left, window.top, window.right, window.top + m_nBorderSize));
  dc.SelectClipRgn(nullptr);
}

// ---------------------------------------------------------------- mouse

void CKitCaptionBar::InvalidateButton() {
  if (GetSafeHwnd() == nullptr) return;
  InvalidateRect(m_rectButton, TRUE);
  UpdateWindow();
}

void CKitCaptionBar::OnMouseMove(UINT nFlags, CPoint point) {
  CKitControlBar::OnMouseMove(nFlags, point);
  if (!HasArrow()) return;
  const BOOL hot = m_rectButton.PtInRect(point);
  if (hot != m_bBtnHot) {
    m_bBtnHot = hot;
    m_bBtnPressed = hot && (nFlags & MK_LBUTTON) != 0;
    InvalidateButton();
  }
  if (!m_bMouseTracked) {
    m_bMouseTracked = TRUE;
    TRACKMOUSEEVENT track{};
    track.cbSize = 16;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    track.dwHoverTime = HOVER_DEFAULT;
    CKitToolBar::TrackMouse(&track);
  }
}

LRESULT CKitCaptionBar::OnMouseLeave(WPARAM, LPARAM) {
  m_bMouseTracked = FALSE;
  if (m_bBtnPressed || m_bBtnHot) {
    m_bBtnPressed = m_bBtnHot = FALSE;
    InvalidateButton();
  }
  return 0;
}

void CKitCaptionBar::OnLButtonDown(UINT nFlags, CPoint point) {
  CKitControlBar::OnLButtonDown(nFlags, point);
  if (!HasArrow() || !m_bBtnHot) return;
  m_bBtnPressed = TRUE;
  InvalidateButton();
  CWnd* owner = GetOwner();
  NV_ASSERT(owner != nullptr, "the button's command goes to the owner");
  if (owner != nullptr) owner->SendMessage(WM_COMMAND, m_uiBtnID, 0);
}

void CKitCaptionBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bBtnPressed) {
    m_bBtnPressed = FALSE;
    InvalidateButton();
  }
  CKitControlBar::OnLButtonUp(nFlags, point);
}

void CKitCaptionBar::OnRButtonUp(UINT nFlags, CPoint point) {
  if (CKitToolBar::GetCustomizeModeFlag()) {
    Default();
    return;
  }
  (void)nFlags;
  ClientToScreen(&point);
  OnShowControlBarMenu(point);
}
