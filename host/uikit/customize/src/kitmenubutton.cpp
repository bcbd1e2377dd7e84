// The push button with a drop-down menu.
#include "kitmenubutton.h"

#include "kitcontextmenu.h"
#include "kitglobals.h"
#include "kitpopupmenu.h"
#include "menuimages.h"

// Opens a drop-down menu from a push button and reports the choice to the parent as an ordinary
// click. Mouse presses, Space, Down and Return lead to OnShowMenu, which blocks until the menu
// closes. m_bMenuOpen marks that time, and m_bMenuTriggered tells OnLButtonUp whether the press
// was a menu press or one for the base class. In split mode the part left of the arrow strip
// behaves as a plain button.
IMPLEMENT_DYNAMIC(CKitMenuButton, CKitButton)

BEGIN_MESSAGE_MAP(CKitMenuButton, CKitButton)
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_LBUTTONUP()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

int CKitMenuButton::ArrowStripWidth() { return CMenuImages::Size().cx + 10; }

// Does nothing without a menu or while one is already open, so a nested call cannot open a second
// one.
void CKitMenuButton::OnShowMenu() {
  if (m_hMenu == nullptr || m_bMenuOpen) return;
  CRect window;
  GetWindowRect(window);
  const int x = m_bMenuAtRight ? window.right : window.left;
  const int y = m_bMenuAtRight ? window.top : window.bottom;
  // A button that stays pressed must look pushed before the menu call blocks, hence the repaint is
  // asked for first.
  if (m_bStayPressed) m_bPushed = m_bHighlighted = TRUE;
  m_bMenuOpen = TRUE;
  Invalidate();

  if (m_bSystemMenu || KitGetFramesManagers().pContextMenuManager == nullptr) {
    // With TPM_RETURNCMD the call returns the chosen command, or 0 when the menu is dismissed.
    m_nMenuResult = static_cast<int>(
        ::TrackPopupMenu(m_hMenu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, GetSafeHwnd(), nullptr));
  } else {
    m_nMenuResult = static_cast<int>(KitGetFramesManagers().pContextMenuManager->TrackPopupMenu(m_hMenu, x, y, this, FALSE));
    SetFocus();
  }
  // The parent hears of the choice while the button still shows its menu.
  CWnd* parent = GetParent();
  // The message carries the button's own id, not the chosen command; that is left in
  // m_nMenuResult.
  if (m_nMenuResult != 0 && parent != nullptr)
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(GetSafeHwnd()));

  m_bPushed = m_bHighlighted = FALSE;
  m_bMenuOpen = FALSE;
  Invalidate();
  UpdateWindow();
  if (m_bCaptured) {
    ::ReleaseCapture();
    m_bCaptured = FALSE;
  }
}

void CKitMenuButton::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bMenuOpen) {
    Default();
    return;
  }
  // Set before the menu opens, so that the release of this same press is kept from the base class.
  m_bMenuTriggered = TRUE;
  if (IsOnPlainPart(point)) {
    m_bMenuTriggered = FALSE;
    // Clears an earlier menu choice, so 0 marks a click on the plain part.
    m_nMenuResult = 0;
    CKitButton::OnLButtonDown(nFlags, point);
    return;
  }
  SetFocus();
  OnShowMenu();
}

void CKitMenuButton::OnLButtonUp(UINT nFlags, CPoint point) {
  // Here the base class is bypassed, so m_bPushed stays set until OnShowMenu clears it.
  if (m_bStayPressed && m_bMenuOpen && m_bPushed) {
    m_bClickedInside = FALSE;
    Default();
    if (m_bCaptured) {
      ::ReleaseCapture();
      m_bCaptured = FALSE;
    }
  } else if (!m_bMenuTriggered) {
    CKitButton::OnLButtonUp(nFlags, point);
  }
}

void CKitMenuButton::OnKillFocus(CWnd* pNewWnd) {
  if (m_bStayPressed && m_bMenuOpen && m_bPushed) {
    Default();
    if (m_bCaptured) {
      ::ReleaseCapture();
      m_bCaptured = FALSE;
    }
    // Only the press and the hover go: the face stays pushed while the menu
    // holds the focus.
    m_bClickedInside = FALSE;
    m_bMouseInside = FALSE;
  } else {
    CKitButton::OnKillFocus(pNewWnd);
  }
}

void CKitMenuButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_bMenuOpen) return;
  // The second press of a double click is a press: where a press opens the
  // menu it does so again (with no menu, nothing shows and nothing is sent);
  // the left part of a split button is a plain button's.
  if (IsOnPlainPart(point)) {
    CKitButton::OnLButtonDblClk(nFlags, point);
    return;
  }
  OnLButtonDown(nFlags, point);
}

BOOL CKitMenuButton::IsOnPlainPart(CPoint point) const {
  if (!m_bSplitClick) return FALSE;
  CRect strip;
  GetClientRect(strip);
  // With a 16 pixel glyph the strip is 26 wide: in a client area 100 wide it starts at x = 74, so
  // 73 is plain and 74 opens the menu.
  strip.left = strip.right - ArrowStripWidth();
  return !strip.PtInRect(point);
}

void CKitMenuButton::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_SPACE || nChar == VK_DOWN) {
    m_bMenuTriggered = TRUE;
    OnShowMenu();
    return;
  }
  Default();
}

// Without this a dialog would use the arrow keys to move the focus, and Down would not reach
// OnKeyDown.
UINT CKitMenuButton::OnGetDlgCode() { return DLGC_WANTARROWS; }

BOOL CKitMenuButton::PreTranslateMessage(MSG* pMsg) {
  // Return is caught before dispatch, as a dialog would take it for its default button; with a
  // popup active it passes on.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && CKitPopupMenu::GetActiveMenu() == nullptr) {
    m_bMenuTriggered = TRUE;
    OnShowMenu();
    return TRUE;
  }
  return CKitButton::PreTranslateMessage(pMsg);
}

void CKitMenuButton::OnDraw(CDC* pDC, const CRect& rect, UINT uiState) {
  const CSize glyph = CMenuImages::Size();
  CRect left = rect;
  left.right -= ArrowStripWidth();
  CKitButton::OnDraw(pDC, left, uiState);

  CRect strip = rect;
  strip.left = left.right;
  const CPoint origin(strip.left + (strip.Width() - glyph.cx) / 2, strip.top + (strip.Height() - glyph.cy) / 2);
  CMenuImages::Draw(pDC, m_bMenuAtRight ? CMenuImages::GlyphArrowRightLarge : CMenuImages::GlyphArrowDownLarge,
                    origin, (uiState & ODS_DISABLED) ? CMenuImages::GlyphGray : CMenuImages::GlyphBlack);

  if (m_bSplitClick) {
    CRect separator(strip.left, strip.top + 2, strip.left + 2, strip.bottom - 2);
    if (!IsThemed()) separator.OffsetRect(m_sizePushOffset.cx, m_sizePushOffset.cy);
    pDC->Draw3dRect(separator, globalData.clrBtnDkShadow, globalData.clrBtnHilite);
  }
}

CSize CKitMenuButton::SizeToContent(BOOL bCalcOnly) {
  // Asks the base class only for the measure, so the window is resized once, with the glyph's
  // width included.
  CSize size = CKitButton::SizeToContent(TRUE);
  size.cx += CMenuImages::Size().cx;
  if (!bCalcOnly) SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return size;
}
