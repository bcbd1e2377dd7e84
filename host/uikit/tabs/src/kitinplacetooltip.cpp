/*
 * Shows one line of text in a popup placed at a rectangle the owner gives. Create must succeed
 * first, since Track does nothing without a window. Track measures the text in the current font,
 * fits the popup to the monitor's work area and paints it at once; a repeat of the last rectangle
 * and text is ignored. Hide keeps that pair, while Deactivate clears it so that the same call
 * shows the tip again. Mouse input over the popup goes on to the owner.
 */
#include "kitinplacetooltip.h"

#include <win/assert.h>

IMPLEMENT_DYNAMIC(CKitInplaceToolTipCtrl, CWnd)

namespace {

const char* TipClass() {
  static CString name;
  if (name.IsEmpty())
    name = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  return name;
}

}  // namespace

CKitInplaceToolTipCtrl::~CKitInplaceToolTipCtrl() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

BOOL CKitInplaceToolTipCtrl::Create(CWnd* pWndParent) {
  NV_ASSERT(pWndParent != nullptr && pWndParent->GetSafeHwnd() != nullptr, "a tip needs its owner");
  if (pWndParent == nullptr || pWndParent->GetSafeHwnd() == nullptr) return FALSE;
  m_pWndParent = pWndParent;
  return CreateEx(0, TipClass(), "", WS_POPUP, CRect(0, 0, 0, 0), pWndParent, 0);
}

void CKitInplaceToolTipCtrl::Track(CRect rect, const CString& strText) {
  if (GetSafeHwnd() == nullptr) return;
  if (rect == m_rectLast && strText == m_strText) return;
  m_rectLast = rect;
  m_strText = strText;

  CClientDC dc(this);
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
  const int width = dc.GetTextExtent(m_strText).cx + 2 * m_nTextMargin;
  ::SelectObject(dc.GetSafeHdc(), old);
  const BOOL rtl = m_pWndParent != nullptr && m_pWndParent->GetSafeHwnd() != nullptr &&
                   (m_pWndParent->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  // In a right-to-left owner the right edge stays put and the tip grows to the left: right 300 and
  // width 120 give left 180.
  if (rtl)
    rect.left = rect.right - width;
  else
    rect.right = rect.left + width;

  CRect work;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (::GetMonitorInfo(::MonitorFromPoint(rect.TopLeft(), MONITOR_DEFAULTTONEAREST), &mi))
    work = mi.rcWork;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  if (rect.Width() > work.Width()) {
    rect.left = work.left;
    rect.right = work.right;
  } else if (rect.right > work.right) {
    // Too far right, the tip slides back whole: with a work area ending at 1920, 1850 to 1950
    // becomes 1820 to 1920.
    rect.OffsetRect(work.right - rect.right, 0);
  } else if (rect.left < work.left) {
    rect.OffsetRect(work.left - rect.left, 0);
  }
  SetWindowPos(&wndTopMost, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);
  Invalidate();
  UpdateWindow();
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CKitInplaceToolTipCtrl::Hide() {
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
}

void CKitInplaceToolTipCtrl::Deactivate() {
  m_strText.Empty();
  m_rectLast.SetRectEmpty();
  Hide();
}

BOOL CKitInplaceToolTipCtrl::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_MOUSEMOVE || pMsg->message > 0x20D) return CWnd::PreTranslateMessage(pMsg);
  // The owner works on as if the tip were not there.
  if (pMsg->message != WM_MOUSEMOVE) Hide();
  if (m_pWndParent != nullptr && m_pWndParent->GetSafeHwnd() != nullptr) {
    // The casts to short keep negative coordinates, and the point is then moved from the tip's
    // client area to the owner's.
    CPoint point(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
    MapWindowPoints(m_pWndParent, &point, 1);
    m_pWndParent->SendMessage(pMsg->message, pMsg->wParam, MAKELPARAM(point.x, point.y));
  }
  // TRUE ends the handling here, so the tip's own window procedure does not see the message.
  return TRUE;
}

void CKitInplaceToolTipCtrl::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  dc.FillSolidRect(client, ::GetSysColor(COLOR_INFOBK));
  CBrush frame(::GetSysColor(COLOR_INFOTEXT));
  dc.FrameRect(client, &frame);
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
  CRect text = client;
  text.DeflateRect(m_nTextMargin, 0);
  dc.DrawText(m_strText, text, DT_SINGLELINE | DT_VCENTER);
  ::SelectObject(dc.GetSafeHdc(), old);
}

LRESULT CKitInplaceToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only flicker.
      return TRUE;
    case WM_SETFONT:
      // The font is borrowed: it must outlive its use here, and a null one falls back to the stock
      // GUI font.
      m_hFont = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam) != 0) {
        Invalidate();
        UpdateWindow();
      }
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
