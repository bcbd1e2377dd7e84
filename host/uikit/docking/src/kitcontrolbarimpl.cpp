// Borders, background and gripper of docked toolbar-like bars.
#include "kitcontrolbarimpl.h"

#include <algorithm>

#include "kitdocking.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitvisualmanager.h"

namespace {

// The gripper shows on a bar that asks for one and does not float.
bool ShowsGripper(DWORD barStyle) { return (barStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER; }

}  // namespace

// CalcInsideRect starts from an all-zero rectangle, so what it leaves there is read as a signed
// offset for each edge; right and bottom must be negative to shrink rect. Offsets (2, 8, -2, -2)
// turn (0, 0, 100, 50) into (2, 8, 98, 48).
void CKitControlBarImpl::CalcNcSize(RECT& rect) const {
  CRect inside(0, 0, 0, 0);
  m_pBar->CalcInsideRect(inside, m_pBar->IsHorizontal());
  rect.left += inside.left;
  rect.top += inside.top;
  rect.right += inside.right;
  rect.bottom += inside.bottom;
}

// The gripper is the strip between the window's edge and its client area: above the client on a
// vertical bar, beside it on a horizontal one. With a window from 100 to 400 and a client starting
// at 110, a left-to-right horizontal bar gets 100 to 109. The result stays empty for a bar without
// a dock bar or a window.
void CKitControlBarImpl::CalcGripperRect(CRect& rectGripper, BOOL bClientCoords) const {
  rectGripper.SetRectEmpty();
  if (m_pBar->GetParentDockBar() == nullptr || !m_pBar->GetSafeHwnd()) return;
  CRect window, client;
  m_pBar->GetWindowRect(window);
  m_pBar->GetClientRect(client);
  m_pBar->ClientToScreen(client);
  rectGripper = window;
  if (!m_pBar->IsHorizontal())
    rectGripper.bottom = std::min(rectGripper.bottom, client.top - 1);
  else if (m_pBar->GetExStyle() & WS_EX_LAYOUTRTL)
    rectGripper.left = client.right - 1;
  else
    rectGripper.right = std::min(rectGripper.right, client.left - 1);
  if (bClientCoords)
    m_pBar->ScreenToClient(rectGripper);
  else
    rectGripper.OffsetRect(-rectGripper.left, -rectGripper.top);
}

void CKitControlBarImpl::DrawNcArea() {
  CWindowDC dc(m_pBar);
  CRect window, client;
  m_pBar->GetWindowRect(window);
  m_pBar->GetClientRect(client);
  m_pBar->ClientToScreen(client);
  client.OffsetRect(-window.left, -window.top);
  dc.ExcludeClipRect(client);

  // In WM_NCPAINT a wParam of 1 stands for the whole window; a larger value is an update region in
  // screen coordinates.
  const MSG* msg = m_pBar->GetCurrentMessage();
  if (msg != nullptr && msg->hwnd == m_pBar->GetSafeHwnd() && msg->message == WM_NCPAINT && msg->wParam > 1) {
    const HRGN update = reinterpret_cast<HRGN>(msg->wParam);
    if ((m_pBar->GetExStyle() & WS_EX_LAYOUTRTL) == 0) {
      // The region belongs to the system, so a copy is shifted to window coordinates.
      CRgn region;
      region.CreateRectRgn(0, 0, 0, 0);
      if (region.CombineRgn(CRgn::FromHandle(update), nullptr, RGN_COPY) != ERROR) {
        region.OffsetRgn(-window.left, -window.top);
        // RGN_AND keeps the client area, excluded above, out of the clip.
        dc.SelectClipRgn(&region, RGN_AND);
      }
    } else {
      // A mirrored window: the region's box is mirrored about the right edge.
      CRect box;
      ::GetRgnBox(update, box);
      CRgn region;
      // With window.right at 400, a box from 350 to 400 becomes 0 to 50.
      region.CreateRectRgn(window.right - box.right, box.top - window.top, window.right - box.left,
                           box.bottom - window.top);
      dc.SelectClipRgn(&region, RGN_AND);
    }
  }

  CRect rect(0, 0, window.Width(), window.Height());
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  look->OnDrawBarBorder(&dc, m_pBar, rect);
  // The border comes first; the background is then held to rect as it stands after that call.
  dc.IntersectClipRect(rect);
  look->OnFillBarBackground(&dc, m_pBar, rect, CRect(0, 0, 0, 0), TRUE);
  if (ShowsGripper(m_pBar->GetBarStyle())) {
    CRect gripper;
    CalcGripperRect(gripper, FALSE);
    look->OnDrawBarGripper(&dc, gripper, (m_pBar->GetBarStyle() & CBRS_ORIENT_HORZ) != 0, m_pBar);
  }
  dc.SelectClipRgn(nullptr);
}

void CKitControlBarImpl::DrawParentBackground(CDC* pDC) { globalData.DrawParentBackground(m_pBar, pDC, nullptr); }
