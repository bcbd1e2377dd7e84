// The spin button drawn by the visual manager.
#include "kitspinbuttonctrl.h"

#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitvisualmanager.h"

// Tracks which half of the spin button is hot or pressed and hands that state to the visual
// manager for drawing. The mouse handlers set four flags from the halves of the client area, and
// OnPaint turns them into state bits. Default() still passes the mouse messages to the native
// control, which keeps its own behaviour.
BEGIN_MESSAGE_MAP(CKitSpinButtonCtrl, CSpinButtonCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CANCELMODE()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

void CKitSpinButtonCtrl::GetHalves(CRect& rectUp, CRect& rectDown) const {
  CRect client;
  GetClientRect(client);
  // PtInRect leaves out the bottom edge, so the middle row belongs to the lower half alone. With a
  // height of 21, middle is 10: rows 0 to 9 are up, 10 to 20 down.
  const int middle = client.CenterPoint().y;
  rectUp = client;
  rectUp.bottom = middle;
  rectDown = client;
  rectDown.top = middle;
}

int CKitSpinButtonCtrl::GetDrawState() const {
  int state = 0;
  if (m_bUpPressed) state |= StateUpPressed;
  if (m_bDownPressed) state |= StateDownPressed;
  if (m_bUpHot) state |= StateUpHot;
  if (m_bDownHot) state |= StateDownHot;
  // The window test comes first because IsWindowEnabled needs a real window.
  if (GetSafeHwnd() && !IsWindowEnabled()) state |= StateDisabled;
  return state;
}

void CKitSpinButtonCtrl::OnPaint() {
  CPaintDC paint(this);
  CKitMemDC mem(paint, this);
  CDC& dc = mem.GetDC();
  CRect client;
  GetClientRect(client);
  dc.FillRect(client, &globalData.brWindow);
  CKitVisualManager::GetInstance()->OnDrawSpinButtons(&dc, client, GetDrawState(), FALSE, this);
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CKitSpinButtonCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitSpinButtonCtrl::OnLButtonDown(UINT, CPoint point) {
  CRect up, down;
  GetHalves(up, down);
  // Set before Default(), so that any painting during the native handling already sees the pressed
  // half.
  m_bUpPressed = up.PtInRect(point);
  m_bDownPressed = down.PtInRect(point);
  Default();
}

void CKitSpinButtonCtrl::OnLButtonUp(UINT, CPoint) {
  m_bUpPressed = m_bDownPressed = m_bUpHot = m_bDownHot = FALSE;
  Default();
}

void CKitSpinButtonCtrl::OnCancelMode() {
  Default();
  m_bUpPressed = m_bDownPressed = m_bUpHot = m_bDownHot = FALSE;
}

void CKitSpinButtonCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  const BOOL wasUpHot = m_bUpHot, wasDownHot = m_bDownHot;
  CRect up, down;
  GetHalves(up, down);
  m_bUpHot = up.PtInRect(point);
  m_bDownHot = down.PtInRect(point);
  if (nFlags & MK_LBUTTON) {
    // The pressed look follows the held mouse from one half to the other.
    m_bUpPressed = m_bUpHot;
    m_bDownPressed = m_bDownHot;
  }
  Default();
  // Repaints only when the hot half changes, not on each mouse move.
  if (wasUpHot != m_bUpHot || wasDownHot != m_bDownHot) RedrawNow();
  // A leave request is used up by one WM_MOUSELEAVE, so the flag limits it to one at a time and
  // OnMouseLeave clears it to allow the next.
  if (!m_bMouseTracked) {
    m_bMouseTracked = TRUE;
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = GetSafeHwnd();
    tme.dwHoverTime = HOVER_DEFAULT;
    ::TrackMouseEvent(&tme);
  }
}

LRESULT CKitSpinButtonCtrl::OnMouseLeave(WPARAM, LPARAM) {
  m_bMouseTracked = FALSE;
  if (m_bUpPressed || m_bDownPressed || m_bUpHot || m_bDownHot) {
    m_bUpHot = m_bDownHot = FALSE;
    RedrawNow();
  }
  return 0;
}
