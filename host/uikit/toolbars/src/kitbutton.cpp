// The owner-drawn button: style reading, painting steps, mouse and keyboard,
// radio groups, images, tooltip and auto-repeat.
#include "kitbutton.h"

#include <win/assert.h>

#include <algorithm>

#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitpopupmenu.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

namespace {

// Started by OnLButtonDown when a repeat delay is set; OnTimer turns each tick into a click, and
// OnLButtonUp and OnCancelMode stop it.
constexpr UINT_PTR kRepeatTimer = 1;
// The tooltip's single tool is added, updated and read back under this id, so every call has to
// pass the same one.
constexpr UINT_PTR kTipTool = 1;
constexpr UINT kHandCursor = 16919;
// Upper limit of steps for the group walks in MoveInRadioGroup and ClearOtherRadios; controls
// further along than this are not reached.
constexpr int kMaxGroupWalk = 1024;

// The button's bitmaps with their three-dimensional colours mapped, from
// the current resource module.
HBITMAP LoadBitmapResource(UINT uiResID) {
  if (uiResID == 0) return nullptr;
  // The caller owns the returned handle. Id 0 or a failed load gives null, which
  // LoadImagesFromBitmaps takes as the end of its list.
  return static_cast<HBITMAP>(::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(uiResID), IMAGE_BITMAP, 0, 0,
                                          LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
}

// Looks only among the permanently mapped windows, so a sibling control without a CWnd object of
// its own, or of another class, gives null. Callers test the result before they read any button
// state.
CKitButton* KitButtonOf(CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return nullptr;
  return DYNAMIC_DOWNCAST(CKitButton, CWnd::FromHandlePermanent(pWnd->GetSafeHwnd()));
}

}  // namespace

IMPLEMENT_DYNCREATE(CKitButton, CButton)

BOOL CKitButton::s_bUseVisualManager = FALSE;
// Set once the first button of the program has read its style; from then on ParseButtonStyle
// leaves the shared theme flag alone.
BOOL CKitButton::s_bStyleSeen = FALSE;
// A second name for the same variable: writing either one changes both, for all buttons at once.
BOOL& CKitButton::m_bThemedButtons = CKitButton::s_bUseVisualManager;

BEGIN_MESSAGE_MAP(CKitButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_CANCELMODE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SETCURSOR()
  ON_WM_ENABLE()
  ON_WM_SIZE()
  ON_WM_KILLFOCUS()
  ON_WM_TIMER()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
  ON_MESSAGE(BM_GETCHECK, OnGetCheck)
  ON_MESSAGE(BM_SETCHECK, OnSetCheck)
  ON_MESSAGE(BM_SETIMAGE, OnSetImage)
  ON_MESSAGE(BM_GETIMAGE, OnGetImage)
END_MESSAGE_MAP()

CKitButton::CKitButton() = default;

CKitButton::~CKitButton() {
  CleanUp();
  if (m_wndTip.GetSafeHwnd()) m_wndTip.DestroyWindow();
}

// ------------------------------------------------------------------ style

void CKitButton::ParseButtonStyle(DWORD dwStyle) {
  // The flags are set here but not cleared. Once a button is owner-drawn its type no longer tells
  // a check box from a push button: BS_AUTOCHECKBOX is 3, BS_OWNERDRAW is 11, and 3 | 11 is 11. A
  // second pass over such a style falls to the default case and keeps what the first pass found.
  switch (dwStyle & 0x0F) {
    case BS_CHECKBOX: m_bIsCheckBox = TRUE; break;
    case BS_AUTOCHECKBOX: m_bIsCheckBox = m_bAutoToggle = TRUE; break;
    case BS_RADIOBUTTON: m_bIsRadio = TRUE; break;
    case BS_AUTORADIOBUTTON: m_bIsRadio = m_bAutoToggle = TRUE; break;
    default: break;
  }
  // BS_CENTER is both alignment bits together, so it serves as the mask. Push buttons skip this
  // and keep the alignment in m_nTextAlign, as does a check box or radio button with neither bit
  // set.
  if (m_bIsCheckBox || m_bIsRadio) {
    switch (dwStyle & BS_CENTER) {
      case BS_LEFT: m_nTextAlign = ALIGN_LEFT; break;
      case BS_RIGHT: m_nTextAlign = ALIGN_RIGHT; break;
      case BS_CENTER: m_nTextAlign = ALIGN_CENTER; break;
      default: break;
    }
  }
  // The first button parsed turns theming on for all buttons when a resource module is set. A
  // program that wants it off has to clear the flag after that first button, since a FALSE set
  // earlier is overwritten here.
  if (!s_bStyleSeen) {
    if (!s_bUseVisualManager && AfxGetResourceHandle()) s_bUseVisualManager = TRUE;
    s_bStyleSeen = TRUE;
  }
}

BOOL CKitButton::PreCreateWindow(CREATESTRUCT& cs) {
  // Has to come before the style is changed, because the owner-draw type overwrites the bits that
  // say check box or radio button.
  ParseButtonStyle(cs.style);
  // The default-button bit goes before the owner-draw type goes in, so the
  // type ends as owner-drawn: this window is not subclassed after creation.
  cs.style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
  cs.style |= BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

void CKitButton::PreSubclassWindow() {
  // The same order as in PreCreateWindow: read the type first, then replace it. This way in serves
  // a control that already exists, such as one from a dialog template.
  ParseButtonStyle(GetStyle());
  ModifyStyle(BS_DEFPUSHBUTTON, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

// ------------------------------------------------------------------ images

void CKitButton::CleanUp() {
  // -1 means no standard glyph, and a width of 0 in m_sizeButtonImage is what OnDraw takes as "no
  // image".
  m_nStdGlyph = m_nStdGlyphDisabled = -1;
  m_sizeButtonImage = CSize(0, 0);
  for (CKitToolBarImages* strip :
       {&m_imgNormal, &m_imgHot, &m_imgDisabled, &m_imgCheckedNormal, &m_imgCheckedHot, &m_imgCheckedDisabled})
    strip->Clear();
}

// Empties one of the two image sets. The standard glyph and m_sizeButtonImage are shared by both
// sets, so they are reset either way, and the set loaded last decides the image size that OnDraw
// and SizeToContent use.
void CKitButton::ClearImageSet(BOOL bChecked) {
  m_nStdGlyph = m_nStdGlyphDisabled = -1;
  m_sizeButtonImage = CSize(0, 0);
  if (bChecked) {
    m_imgCheckedNormal.Clear();
    m_imgCheckedHot.Clear();
    m_imgCheckedDisabled.Clear();
  } else {
    m_imgNormal.Clear();
    m_imgHot.Clear();
    m_imgDisabled.Clear();
  }
}

// Fills the normal, hot and disabled strips of one set. The strips hold copies of the pixels, so
// the bitmaps stay the caller's unless bAutoDestroy hands them over.
void CKitButton::LoadImagesFromBitmaps(BOOL bChecked, HBITMAP hbmpNormal, HBITMAP hbmpHot, HBITMAP hbmpDisabled,
                                       BOOL bAutoDestroy, BOOL bMap3dColors) {
  ClearImageSet(bChecked);
  const HBITMAP bitmaps[3] = {hbmpNormal, hbmpHot, hbmpDisabled};
  CKitToolBarImages* strips[3] = {bChecked ? &m_imgCheckedNormal : &m_imgNormal,
                                  bChecked ? &m_imgCheckedHot : &m_imgHot,
                                  bChecked ? &m_imgCheckedDisabled : &m_imgDisabled};
  // Stops at the first null handle, unlike the icon version, which skips a gap: a disabled bitmap
  // passed without a hot one is not loaded.
  for (int i = 0; i < 3 && bitmaps[i]; ++i) {
    BITMAP bm{};
    if (!::GetObject(bitmaps[i], sizeof bm, &bm)) break;
    // The normal bitmap sets the cell size for all three strips. OnDraw draws image 0 of a strip,
    // so a hot or disabled bitmap should have the same size.
    if (i == 0) m_sizeButtonImage = CSize(bm.bmWidth, bm.bmHeight);
    strips[i]->SetImageSize(m_sizeButtonImage);
    // With 16 or 24 bits per pixel, light grey is the transparent colour even when no mapping was
    // asked for. With 8 bits or fewer, or with 32, it is the button face unless bMap3dColors is
    // set.
    const bool map = bMap3dColors || (bm.bmBitsPixel > 8 && bm.bmBitsPixel < 32);
    strips[i]->SetTransparentColor(map ? RGB(192, 192, 192) : globalData.clrBtnFace);
    strips[i]->AddImage(bitmaps[i]);
  }
  // Covers the handles the loop did not reach as well, so with bAutoDestroy ownership passes to
  // the button whether or not an image could be read.
  if (bAutoDestroy)
    for (HBITMAP bmp : bitmaps)
      if (bmp) ::DeleteObject(bmp);
}

void CKitButton::LoadImagesFromIcons(BOOL bChecked, HICON hIconNormal, HICON hIconHot, HICON hIconDisabled,
                                     BOOL bAutoDestroy, BOOL bAlphaBlend) {
  ClearImageSet(bChecked);
  const HICON icons[3] = {hIconNormal, hIconHot, hIconDisabled};
  CKitToolBarImages* strips[3] = {bChecked ? &m_imgCheckedNormal : &m_imgNormal,
                                  bChecked ? &m_imgCheckedHot : &m_imgHot,
                                  bChecked ? &m_imgCheckedDisabled : &m_imgDisabled};
  // Without a normal icon nothing is loaded at all, while a missing hot or disabled icon merely
  // leaves its strip empty and OnDraw falls back to another one.
  for (int i = 0; i < 3 && hIconNormal; ++i) {
    if (!icons[i]) continue;
    ICONINFO info{};
    if (!::GetIconInfo(icons[i], &info)) continue;
    BITMAP bm{};
    // GetIconInfo hands out new bitmaps that have to be deleted here. The size is read first, and
    // both are deleted before the loop can go on to the next icon. A monochrome icon has no colour
    // bitmap and is skipped.
    const BOOL sized = info.hbmColor && ::GetObject(info.hbmColor, sizeof bm, &bm);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (!sized) continue;
    const CSize size(bm.bmWidth, bm.bmHeight);
    if (i == 0) m_sizeButtonImage = size;
    strips[i]->SetImageSize(size);
    // Set before AddIcon, which paints the icon over the transparent colour. With alpha blending
    // the icon's own alpha is kept, so no such colour is set.
    if (!bAlphaBlend) strips[i]->SetTransparentColor(globalData.clrBtnFace);
    strips[i]->AddIcon(icons[i], bAlphaBlend);
  }
  if (bAutoDestroy)
    for (HICON icon : icons)
      if (icon) ::DestroyIcon(icon);
}

void CKitButton::LoadImagesFromResources(BOOL bChecked, UINT uiNormal, UINT uiHot, UINT uiDisabled) {
  // The bitmaps loaded here have no other owner, hence TRUE for bAutoDestroy.
  LoadImagesFromBitmaps(bChecked, LoadBitmapResource(uiNormal), LoadBitmapResource(uiHot),
                        LoadBitmapResource(uiDisabled), TRUE, FALSE);
}

void CKitButton::SetImage(UINT uiBmpResId, UINT uiBmpHotResId, UINT uiBmpDsblResID) {
  LoadImagesFromResources(FALSE, uiBmpResId, uiBmpHotResId, uiBmpDsblResID);
}

void CKitButton::SetImage(HBITMAP hbmpNormal, BOOL bAutoDestroy, HBITMAP hbmpHot, BOOL bMap3dColors,
                          HBITMAP hbmpDisabled) {
  LoadImagesFromBitmaps(FALSE, hbmpNormal, hbmpHot, hbmpDisabled, bAutoDestroy, bMap3dColors);
}

void CKitButton::SetImage(HICON hIconNormal, BOOL bAutoDestroy, HICON hIconHot, HICON hIconDisabled,
                          BOOL bAlphaBlend) {
  LoadImagesFromIcons(FALSE, hIconNormal, hIconHot, hIconDisabled, bAutoDestroy, bAlphaBlend);
}

void CKitButton::SetCheckedStateImage(UINT uiBmpResId, UINT uiBmpHotResId, UINT uiBmpDsblResID) {
  LoadImagesFromResources(TRUE, uiBmpResId, uiBmpHotResId, uiBmpDsblResID);
}

void CKitButton::SetCheckedStateImage(HBITMAP hbmpNormal, BOOL bAutoDestroy, HBITMAP hbmpHot, BOOL bMap3dColors,
                                      HBITMAP hbmpDisabled) {
  LoadImagesFromBitmaps(TRUE, hbmpNormal, hbmpHot, hbmpDisabled, bAutoDestroy, bMap3dColors);
}

void CKitButton::SetCheckedStateImage(HICON hIconNormal, BOOL bAutoDestroy, HICON hIconHot, HICON hIconDisabled,
                                      BOOL bAlphaBlend) {
  LoadImagesFromIcons(TRUE, hIconNormal, hIconHot, hIconDisabled, bAutoDestroy, bAlphaBlend);
}

void CKitButton::SetStdImage(int nGlyph, int nState, int nGlyphDisabled) {
  // Must come first: CleanUp also resets the glyph fields and the size that the next lines set. It
  // drops both image sets, because OnDraw prefers a standard glyph to any strip.
  CleanUp();
  m_sizeButtonImage = CMenuImages::Size();
  m_nStdGlyph = nGlyph;
  m_nStdGlyphState = nState;
  m_nStdGlyphDisabled = nGlyphDisabled;
}

// ------------------------------------------------------------------ settings

void CKitButton::SetTooltip(LPCTSTR lpszToolTipText) {
  if (!GetSafeHwnd()) return;
  // Null text switches the tip off but keeps its window and tool, so that a later text can reuse
  // them.
  if (!lpszToolTipText) {
    if (m_wndTip.GetSafeHwnd()) m_wndTip.Activate(FALSE);
    return;
  }
  if (m_wndTip.GetSafeHwnd()) {
    m_wndTip.UpdateTipText(lpszToolTipText, this, kTipTool);
  } else {
    // The tip is created on first use and has no parent window, so the destructor destroys it. It
    // sees the mouse through PreTranslateMessage, which relays the events.
    if (!m_wndTip.Create(nullptr, TTS_ALWAYSTIP)) return;
    if (globalData.nMaxToolTipWidth != -1) m_wndTip.SetMaxTipWidth(globalData.nMaxToolTipWidth);
    CRect rect;
    GetClientRect(rect);
    m_wndTip.AddTool(this, lpszToolTipText, rect, kTipTool);
  }
  m_wndTip.Activate(TRUE);
}

void CKitButton::SetAutoRepeatDelay(int nDelay) {
  // Zero is allowed and means no repeat, since OnLButtonDown starts the timer for values above 0.
  NV_ASSERT(nDelay >= 0, "a repeat interval cannot be negative");
  m_nRepeatDelay = nDelay;
}

void CKitButton::SetHoverCursorHand() {
  // The cursor is loaded once and shared through globalData. If loading fails the handle stays
  // null, OnSetCursor goes on to the default cursor, and the next call here tries again.
  if (!globalData.hcurHand) {
    CKitLocalResource scope;
    globalData.hcurHand = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursor));
  }
  m_hCursorOver = globalData.hcurHand;
}

void CKitButton::SetFillColor(COLORREF clr, BOOL bRedraw) {
  m_clrFaceOwn = clr;
  if (bRedraw && GetSafeHwnd()) RedrawNow();
}

void CKitButton::UseRegularUIFont(BOOL bOn, BOOL bRedraw) {
  // The handle is borrowed from globalData, not copied. Switching off does not bring back a font
  // set earlier with WM_SETFONT; SelectFont then uses the stock GUI font.
  m_hFontOwn = bOn ? static_cast<HFONT>(globalData.fontRegular.GetSafeHandle()) : nullptr;
  if (bRedraw && GetSafeHwnd()) RedrawNow();
}

void CKitButton::RedrawNow() {
  // RDW_UPDATENOW paints before the call returns, so a new state is on screen before a click
  // handler that runs afterwards can take its time.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Reports BN_CLICKED to the parent the way a system button does. The send is synchronous, so the
// parent's handler may destroy the button before this returns; code that goes on afterwards has to
// allow for that, as OnLButtonUp does with its window checks.
void CKitButton::NotifyClick() {
  CWnd* parent = GetParent();
  if (!parent) return;
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

// Gives the capture back only if this button still holds it; a window that has taken it over in
// the meantime keeps it. The flag is cleared in both cases.
void CKitButton::ReleaseMouse() {
  if (!m_bMouseCaptured) return;
  m_bMouseCaptured = FALSE;
  if (GetCapture() == this) ::ReleaseCapture();
}

// ------------------------------------------------------------------ painting

void CKitButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  // Paints in layers into the memory DC: background, border, content, focus rectangle. Each layer
  // draws over the one before, so the order matters.
  if (!lpDIS || lpDIS->CtlType != ODT_BUTTON) return;
  CDC* pPaint = CDC::FromHandle(lpDIS->hDC);
  CKitMemDC mem(*pPaint, this);
  CDC* pDC = &mem.GetDC();
  CRect rect(lpDIS->rcItem);
  OnFillBackground(pDC, rect);
  // Takes the rectangle by reference and shrinks it to the inside of the border; the content and
  // the focus rectangle below depend on that.
  OnDrawBorder(pDC, rect, lpDIS->itemState);
  OnDraw(pDC, rect, lpDIS->itemState);
  if ((lpDIS->itemState & ODS_FOCUS) && m_bShowFocus) OnDrawFocusRect(pDC, rect);
}

void CKitButton::OnFillBackground(CDC* pDC, const CRect& rectClient) {
  // The parent's background goes before the button's own colour, and that before the system button
  // face.
  if (m_bParentBackground) globalData.DrawParentBackground(this, pDC);
  else if (m_clrFaceOwn == (COLORREF)-1) pDC->FillRect(rectClient, &globalData.brBtnFace);
  else pDC->FillSolidRect(rectClient, m_clrFaceOwn);
  // A checked button loses its tint while it is held down with the mouse over it, so that the
  // press remains visible.
  if (m_bIsChecked && m_bTintChecked && !(m_bDown && m_bHot)) {
    CKitDrawManager dm(*pDC);
    dm.HighlightRect(rectClient);
  }
}

void CKitButton::OnDrawBorder(CDC* pDC, CRect& rectClient, UINT uiState) { DrawStateBorder(pDC, rectClient, uiState); }

// Whatever the style, the rectangle leaves two pixels smaller on each side, so the content does
// not jump between states: 100 by 30 becomes 96 by 26. The one exception is the unthemed sunken
// state, which also moves the left and top edges by m_sizeDownShift.
void CKitButton::DrawStateBorder(CDC* pDC, CRect& rect, UINT uiState) {
  if (m_nBorderStyle == BUTTONSTYLE_NOBORDERS) {
    rect.DeflateRect(2, 2);
    return;
  }
  const BOOL themed = IsThemed();
  // The look is asked only when theming is on; if it answers FALSE, the classic edges below are
  // drawn instead.
  const BOOL drawn = themed && CKitToolbarsLook::GetInstance()->OnDrawPushButton(pDC, rect, this, uiState);
  const BOOL sunken = (m_bDown && m_bHot) || (uiState & ODS_SELECTED) || m_bIsChecked;
  if (sunken) {
    if (drawn) {
      rect.DeflateRect(2, 2);
    } else {
      // Dark above and light below makes the edge look sunken. A flat button gets this outer ring
      // but not the inner one.
      pDC->Draw3dRect(rect, globalData.clrBtnDkShadow, globalData.clrBtnHilite);
      rect.DeflateRect(1, 1);
      if (m_nBorderStyle != BUTTONSTYLE_FLAT) pDC->Draw3dRect(rect, globalData.clrBtnShadow, globalData.clrBtnLight);
      rect.DeflateRect(1, 1);
    }
    if (!themed) {
      rect.left += m_sizeDownShift.cx;
      rect.top += m_sizeDownShift.cy;
    }
    return;
  }
  // A flat button has a raised edge only while hot, and then a single ring. A semi-flat one has
  // the outer ring at all times and adds the inner one while hot; a 3D button has both.
  if (!drawn && (m_nBorderStyle != BUTTONSTYLE_FLAT || m_bHot)) {
    pDC->Draw3dRect(rect, globalData.clrBtnHilite, globalData.clrBtnDkShadow);
    rect.DeflateRect(1, 1);
    if (m_nBorderStyle == BUTTONSTYLE_3D || (m_nBorderStyle == BUTTONSTYLE_SEMIFLAT && m_bHot))
      pDC->Draw3dRect(rect, globalData.clrBtnLight, globalData.clrBtnShadow);
    rect.DeflateRect(1, 1);
  } else {
    rect.DeflateRect(2, 2);
  }
}

void CKitButton::OnDrawFocusRect(CDC* pDC, const CRect& rectClient) {
  CRect rect = rectClient;
  rect.DeflateRect(1, 1);
  const COLORREF face = m_clrFaceOwn == (COLORREF)-1 ? globalData.clrBtnFace : m_clrFaceOwn;
  // DrawFocusRect inverts what lies under it, so the unthemed button first lays a ring in its face
  // colour, one pixel further in, to give the dots an even ground.
  if (!IsThemed()) {
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, face, face);
  }
  pDC->DrawFocusRect(rect);
}

// Returns the font that was selected before; the caller has to select it back before the DC goes
// away. The button does not own the font it selects.
CFont* CKitButton::SelectFont(CDC* pDC) {
  HFONT font = m_hFontOwn ? m_hFontOwn : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return pDC->SelectObject(CFont::FromHandle(font));
}

void CKitButton::OnDrawText(CDC* pDC, const CRect& rect, const CString& strText, UINT dtFlags, UINT /*itemState*/) {
  CRect r = rect;
  pDC->DrawText(strText, r, dtFlags);
}

// Divides the inner rectangle into a text and an image part, then draws the text and, after it,
// the image. The disabled state comes from uiState, the hot and checked states from the button's
// own fields.
void CKitButton::OnDraw(CDC* pDC, const CRect& rect, UINT uiState) {
  const int H = GetHorzSpacing(), V = GetVertSpacing();
  CString text;
  GetWindowText(text);
  CRect rectText = rect, rectImage = rect;
  if (m_sizeButtonImage.cx == 0) {
    rectImage.SetRectEmpty();
  } else {
    // Without text the image keeps the whole rectangle and is centred in it.
    if (!text.IsEmpty()) {
      if (m_bImageTop) {
        rectImage.bottom = rect.top + m_sizeButtonImage.cy + V;
        rectText.top = rectImage.bottom;
        rectText.bottom -= V;
      } else if (m_bImageRight) {
        // Example with a 16-pixel image, H = 10 and a right edge at 98: the text ends at 98 - 21 =
        // 77, and the image cell runs from 77 to 93, exactly 16 wide.
        rectText.right -= m_sizeButtonImage.cx + H / 2;
        rectImage.left = rectText.right;
        rectImage.right -= H / 2;
      } else {
        // The mirror case: with the left edge at 2, the image cell runs from 7 to 23 and the text
        // starts at 23.
        rectText.left += m_sizeButtonImage.cx + H / 2;
        rectImage.left += H / 2;
        rectImage.right = rectText.left;
      }
    }
    // Centred in its cell; a taller image keeps to the top, a wider one
    // overhangs both sides alike.
    const int dx = (rectImage.Width() - m_sizeButtonImage.cx) / 2;
    const int dy = std::max(0, (rectImage.Height() - m_sizeButtonImage.cy) / 2);
    rectImage.DeflateRect(dx, dy);
  }

  CFont* pOldFont = SelectFont(pDC);
  pDC->SetBkMode(TRANSPARENT);
  COLORREF clrText = m_clrTextNormal == (COLORREF)-1 ? globalData.clrBtnText : m_clrTextNormal;
  if (m_bHot && m_clrTextHot != (COLORREF)-1) clrText = m_clrTextHot;

  UINT flags = DT_END_ELLIPSIS;
  // DT_VCENTER works only together with DT_SINGLELINE, so text with a line break starts near the
  // top instead, half the vertical spacing down.
  const bool multiLine = text.Find('\n') >= 0;
  if (!multiLine) flags |= DT_SINGLELINE | DT_VCENTER;
  else rectText.DeflateRect(0, V / 2);
  switch (m_nTextAlign) {
    case ALIGN_LEFT:
      rectText.left += H / 2;
      flags |= DT_LEFT;
      break;
    case ALIGN_RIGHT:
      flags |= DT_RIGHT;
      rectText.right -= H / 2;
      break;
    default: flags |= DT_CENTER; break;
  }
  if (GetExStyle() & WS_EX_LAYOUTRTL) flags |= DT_RTLREADING;

  const BOOL disabledLook = (uiState & ODS_DISABLED) && m_bDisabledLook;
  // With m_bDisabledLook off, a disabled button is painted like an enabled one.
  if (disabledLook) {
    // Embossed text: a highlight copy one pixel right and down goes first, and the grey text drawn
    // later covers all but its edge. Grey also replaces a hot or custom text colour.
    pDC->SetTextColor(globalData.clrBtnHilite);
    CRect embossed = rectText;
    embossed.OffsetRect(1, 1);
    OnDrawText(pDC, embossed, text, flags, uiState);
    clrText = globalData.clrGrayedText;
  }
  pDC->SetTextColor(clrText);
  // The clipping test waits for painting because it needs the selected font and the final text
  // rectangle. Single-line text 120 wide in a 96-wide rectangle gets itself as tooltip; text that
  // fits switches the tip off. The flag is cleared so the test runs once after each resize.
  if (m_bTipCheckPending) {
    const CSize extent = pDC->GetTextExtent(text);
    SetTooltip(extent.cx > rectText.Width() && !multiLine ? static_cast<LPCTSTR>(text) : nullptr);
    m_bTipCheckPending = FALSE;
  }
  OnDrawText(pDC, rectText, text, flags, uiState);

  if (!rectImage.IsRectEmpty()) {
    // A standard glyph takes precedence over the image strips.
    if (m_nStdGlyph != -1) {
      const int glyph = (disabledLook && m_nStdGlyphDisabled > 0) ? m_nStdGlyphDisabled : m_nStdGlyph;
      CMenuImages::Draw(pDC, static_cast<CMenuImages::GlyphId>(glyph), rectImage.TopLeft(),
                        static_cast<CMenuImages::GlyphState>(m_nStdGlyphState));
    } else {
      struct Choice {
        CKitToolBarImages* strip;
        bool ownDisabled;
      };
      // Prefers the disabled image, then the hot one, then the normal one, passing over empty
      // strips. If a disabled button has no disabled image, ownDisabled makes DrawImage render the
      // normal one as disabled.
      auto choose = [&](CKitToolBarImages& normal, CKitToolBarImages& hot, CKitToolBarImages& disabled) {
        if (disabledLook && disabled.GetCount() > 0) return Choice{&disabled, false};
        if (m_bHot && hot.GetCount() > 0) return Choice{&hot, false};
        return Choice{&normal, disabledLook && disabled.GetCount() == 0};
      };
      Choice pick = choose(m_imgCheckedNormal, m_imgCheckedHot, m_imgCheckedDisabled);
      // The checked set counts only while the button is checked and its chosen strip has an image;
      // otherwise the unchecked set serves both states.
      if (!m_bIsChecked || pick.strip->GetCount() == 0) pick = choose(m_imgNormal, m_imgHot, m_imgDisabled);
      CKitImageDrawState ds;
      if (pick.strip->GetCount() > 0 && pick.strip->BeginDraw(ds)) {
        pick.strip->DrawImage(pDC, rectImage.left, rectImage.top, 0, FALSE, pick.ownDisabled);
        pick.strip->EndDraw(ds);
      }
    }
  }
  pDC->SelectObject(pOldFont);
}

// Measures text and image with the button's font, so the window must exist. With text 40 by 13, an
// image of 16 by 16, H = 10 and V = 5, an image beside the text gives 76 by 26 and one above it 60
// by 44.
CSize CKitButton::SizeToContent(BOOL bCalcOnly) {
  const int H = GetHorzSpacing(), V = GetVertSpacing();
  CString text;
  GetWindowText(text);
  CSize sizeText(0, 0);
  {
    CClientDC dc(this);
    CFont* pOld = SelectFont(&dc);
    if (text.IsEmpty()) {
      sizeText = CSize(0, 0);
    } else if (text.Find('\n') < 0) {
      sizeText = dc.GetTextExtent(text);
    } else {
      // DT_CALCRECT draws nothing and resizes the rectangle to fit the lines of text.
      CRect rect;
      GetClientRect(rect);
      dc.DrawText(text, rect, DT_CALCRECT);
      sizeText = rect.Size();
    }
    dc.SelectObject(pOld);
  }
  CSize size;
  const CSize image = m_sizeButtonImage;
  if (m_bImageTop) {
    size.cx = std::max(sizeText.cx, image.cx) + H + (sizeText.cx > 0 ? H : 0);
    size.cy = sizeText.cy + image.cy + 2 * V + (sizeText.cy > 0 ? V : 0);
  } else {
    size.cx = sizeText.cx + image.cx + H + (sizeText.cx > 0 ? H : 0);
    size.cy = std::max(sizeText.cy, image.cy) + 2 * V;
  }
  // SWP_NOMOVE makes the -1 coordinates meaningless: the button changes size and stays in place.
  if (!bCalcOnly) SetWindowPos(nullptr, -1, -1, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  return size;
}

// ------------------------------------------------------------------ messages

BOOL CKitButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitButton::OnCancelMode() {
  Default();
  if (m_bMouseCaptured) {
    ReleaseMouse();
    m_bDown = m_bPressStarted = m_bHot = FALSE;
    RedrawNow();
  }
  // Outside the test above, so the repeat stops even if the capture was already gone.
  KillTimer(kRepeatTimer);
}

void CKitButton::OnMouseMove(UINT nFlags, CPoint point) {
  const BOOL leftDown = (nFlags & MK_LBUTTON) != 0;
  // An unthemed 3D button looks the same hot or not, so plain movement over it needs no tracking
  // or capture; movement with the left button held does.
  if (m_nBorderStyle != BUTTONSTYLE_3D || IsThemed() || leftDown) {
    const BOOL wasHot = m_bHot, wasDown = m_bDown;
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(point)) {
      m_bHot = TRUE;
      // Dragging back in presses the button again only if the press began on it; a button pressed
      // elsewhere and dragged over it has no such effect.
      if (leftDown && m_bPressStarted) m_bDown = TRUE;
      // Without the capture, no mouse message would arrive once the pointer has left, and the
      // button would stay hot.
      if (!m_bMouseCaptured) {
        SetCapture();
        m_bMouseCaptured = TRUE;
      }
    } else {
      // Dragged off while held, the button comes up but keeps its hot state and the capture, so
      // coming back can press it again.
      if (leftDown) m_bDown = FALSE;
      else m_bHot = FALSE;
      const UINT anyButtonOrKey = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;
      if (m_bMouseCaptured && !(nFlags & anyButtonOrKey)) ReleaseMouse();
    }
    if (wasHot != m_bHot || wasDown != m_bDown) RedrawNow();
  }
  Default();
}

void CKitButton::OnLButtonDown(UINT, CPoint) {
  if (m_bClickOnPress) {
    // The press is the click; the system button must not report the release
    // as a second one, so it does not see this press.
    NotifyClick();
    return;
  }
  // The pressed state is painted before the system button sees the message in Default.
  m_bDown = m_bPressStarted = m_bHot = TRUE;
  SetCapture();
  m_bMouseCaptured = TRUE;
  RedrawNow();
  if (m_nRepeatDelay > 0) SetTimer(kRepeatTimer, static_cast<UINT>(m_nRepeatDelay), nullptr);
  Default();
}

void CKitButton::OnLButtonDblClk(UINT, CPoint) {
  m_bDown = m_bPressStarted = m_bHot = TRUE;
  RedrawNow();
  Default();
  // The system button reports the second press of a double-click as a double-click, not as a
  // click. The flag makes OnLButtonUp send the click itself, so fast clicking does not lose every
  // other one.
  m_bDblClkPending = TRUE;
}

void CKitButton::OnLButtonUp(UINT, CPoint) {
  // Must be worked out before the next line clears the flags. It is false when the pointer was
  // dragged off or the press was cancelled.
  const BOOL clicked = m_bDown && m_bPressStarted && m_bHot;
  m_bDown = m_bPressStarted = m_bHot = FALSE;
  // The check state changes before the parent is notified, so its handler reads the new value.
  // Clicking a radio button that is already checked leaves it checked.
  if (clicked && m_bAutoToggle) {
    if (m_bIsCheckBox) {
      m_bIsChecked = !m_bIsChecked;
    } else if (m_bIsRadio && !m_bIsChecked) {
      m_bIsChecked = TRUE;
      ClearOtherRadios();
    }
  }
  // The handle is kept in a local because the notifications below can destroy the window; the
  // checks after them leave before the button is used again.
  const HWND self = m_hWnd;
  if (m_bDblClkPending) {
    m_bDblClkPending = FALSE;
    NotifyClick();
  }
  if (!::IsWindow(self)) return;
  RedrawNow();
  // The system button sends its own BN_CLICKED from here for an ordinary click.
  Default();
  if (!::IsWindow(self)) return;
  ReleaseMouse();
  if (m_nRepeatDelay > 0) KillTimer(kRepeatTimer);
  if (m_wndTip.GetSafeHwnd()) {
    m_wndTip.Pop();
    CString tip;
    m_wndTip.GetText(tip, this, kTipTool);
    m_wndTip.UpdateTipText(tip, this, kTipTool);
  }
}

BOOL CKitButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_hCursorOver) {
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(point)) {
      ::SetCursor(m_hCursorOver);
      return TRUE;
    }
  }
  (void)pWnd;
  (void)nHitTest;
  (void)message;
  return static_cast<BOOL>(Default());
}

void CKitButton::OnEnable(BOOL bEnable) {
  if (!bEnable) {
    // Drops a press in progress, so a release that arrives after disabling does not count as a
    // click.
    m_bDown = m_bPressStarted = m_bHot = FALSE;
    ReleaseMouse();
  }
  RedrawNow();
  Default();
}

void CKitButton::OnSize(UINT, int, int) {
  // Measuring is left to the next OnDraw, where the font and text rectangle are known.
  m_bTipCheckPending = m_bTipWhenClipped;
  Default();
}

void CKitButton::OnKillFocus(CWnd*) {
  Default();
  ReleaseMouse();
  // A press ends with the focus: the release that follows finds the flags cleared and toggles
  // nothing.
  m_bDown = m_bPressStarted = m_bHot = FALSE;
  RedrawNow();
}

void CKitButton::OnTimer(UINT_PTR nIDEvent) {
  // Dragging off a held button pauses the repeat and dragging back resumes it, as the timer itself
  // keeps running.
  if (nIDEvent == kRepeatTimer && m_bDown && m_bHot) NotifyClick();
  Default();
}

LRESULT CKitButton::OnSetFont(WPARAM wParam, LPARAM lParam) {
  // Only the handle is stored: the font remains the sender's and has to outlive its use here. Null
  // brings back the stock GUI font.
  m_hFontOwn = reinterpret_cast<HFONT>(wParam);
  if (LOWORD(lParam)) RedrawNow();
  return 0;
}

LRESULT CKitButton::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFontOwn); }

// An owner-drawn system button keeps no check state, so this class holds it and answers the check
// messages itself.
LRESULT CKitButton::OnGetCheck(WPARAM, LPARAM) { return (m_bIsCheckBox || m_bIsRadio) && m_bIsChecked ? 1 : 0; }

LRESULT CKitButton::OnSetCheck(WPARAM wParam, LPARAM) {
  // Any value other than 0 counts as checked, including BST_INDETERMINATE; there is no third
  // state.
  const BOOL check = wParam != 0;
  if ((m_bIsCheckBox || m_bIsRadio) && check != m_bIsChecked) {
    m_bIsChecked = check;
    if (m_bIsRadio) ClearOtherRadios();
    RedrawNow();
  }
  return 0;
}

LRESULT CKitButton::OnSetImage(WPARAM wParam, LPARAM lParam) {
  // The bitmap or icon remains the sender's, as FALSE is passed for bAutoDestroy. The answer is 0,
  // not the previous image.
  if (wParam == IMAGE_BITMAP) SetImage(reinterpret_cast<HBITMAP>(lParam), FALSE, nullptr, TRUE, nullptr);
  else if (wParam == IMAGE_ICON) SetImage(reinterpret_cast<HICON>(lParam), FALSE, nullptr, nullptr, FALSE);
  return 0;
}

LRESULT CKitButton::OnGetImage(WPARAM wParam, LPARAM) {
  if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(m_imgNormal.GetBitmapHandle());
  // Each request makes a new icon, which the caller has to destroy; the bitmap above is the
  // strip's own and must not be deleted.
  if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(m_imgNormal.ExtractIcon(0));
  return 0;
}

// ------------------------------------------------------------------ keyboard and groups

BOOL CKitButton::PreTranslateMessage(MSG* pMsg) {
  const UINT msg = pMsg->message;
  if (m_wndTip.GetSafeHwnd() && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE))
    m_wndTip.RelayEvent(pMsg);
  if (msg == WM_KEYDOWN) {
    // Enter clicks the focused button directly, but while a popup menu is open the key is left
    // alone.
    if (pMsg->wParam == VK_RETURN && !CKitPopupMenu::GetActiveMenu()) {
      NotifyClick();
      return TRUE;
    }
    if (m_bAutoToggle && (m_bIsCheckBox || m_bIsRadio) && GetParent()) {
      switch (pMsg->wParam) {
        case VK_SPACE:
          if (m_bIsCheckBox) {
            // New state, repaint, then notification, as with the mouse. Returning TRUE keeps the
            // key from the system button.
            m_bIsChecked = !m_bIsChecked;
            RedrawNow();
            NotifyClick();
            return TRUE;
          }
          break;
        case VK_LEFT:
        case VK_UP:
          // When the group has nowhere to move, the key goes on to the base class.
          if (m_bIsRadio && MoveInRadioGroup(FALSE)) return TRUE;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          if (m_bIsRadio && MoveInRadioGroup(TRUE)) return TRUE;
          break;
        default: break;
      }
    }
  }
  return CButton::PreTranslateMessage(pMsg);
}

// Moves the selection to the next usable radio button of the dialog group and answers whether it
// did. Other controls and hidden or disabled buttons are stepped over.
BOOL CKitButton::MoveInRadioGroup(BOOL bForward) {
  CWnd* parent = GetParent();
  if (!m_bIsRadio || !parent) return FALSE;
  CKitButton* found = nullptr;
  // The walk ends when it comes back; the cap keeps a group that never
  // leads back here (this button hidden or disabled) from turning forever.
  int steps = 0;
  for (CWnd* w = parent->GetNextDlgGroupItem(this, !bForward); w && w->GetSafeHwnd() != m_hWnd && steps < kMaxGroupWalk;
       w = parent->GetNextDlgGroupItem(w, !bForward), ++steps) {
    CKitButton* b = KitButtonOf(w);
    if (b && b->m_bIsRadio && b->IsWindowVisible() && b->IsWindowEnabled()) {
      found = b;
      break;
    }
  }
  if (!found || found->m_bIsChecked) return FALSE;
  // Checking the neighbour goes through its OnSetCheck, which clears this button by way of
  // ClearOtherRadios. The parent is told last, when checks and focus are already final.
  found->SendMessage(BM_SETCHECK, BST_CHECKED);
  found->SetFocus();
  found->NotifyClick();
  return TRUE;
}

void CKitButton::ClearOtherRadios() {
  if (!GetParent()) return;
  // Every member of the dialog group, also the disabled and hidden ones
  // (which the dialog's group walk passes by): the group starts at the
  // nearest control before or at this one with WS_GROUP and ends before the
  // next one with it.
  HWND start = m_hWnd;
  int steps = 0;
  // With controls A, B, C and D, where A and D have WS_GROUP, a start at C goes back to A; the
  // loop below then visits A, B and C and stops at D.
  while (!(::GetWindowLong(start, GWL_STYLE) & WS_GROUP) && steps++ < kMaxGroupWalk) {
    HWND before = ::GetWindow(start, GW_HWNDPREV);
    if (!before) break;
    start = before;
  }
  steps = 0;
  for (HWND w = start; w && steps < kMaxGroupWalk; w = ::GetWindow(w, GW_HWNDNEXT), ++steps) {
    // The first control usually has WS_GROUP itself, so it is exempt from the test that ends the
    // group.
    if (w != start && (::GetWindowLong(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == m_hWnd) continue;
    CKitButton* b = KitButtonOf(CWnd::FromHandlePermanent(w));
    if (b && b->m_bIsRadio && b->m_bIsChecked) {
      // Written directly and not sent as BM_SETCHECK: OnSetCheck of a radio button calls this
      // method again, which would clear the button that has just been checked.
      b->m_bIsChecked = FALSE;
      b->RedrawNow();
    }
  }
}
