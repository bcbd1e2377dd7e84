// The desktop application bar.
#include "kitappbarwnd.h"

#include "kitglobals.h"
#include "kitframeslook.h"
#include "kitglobalutils.h"
#include "kitregistry.h"
#include "kitstartup.h"
#include "kitvisualmanager.h"

// Keeps a popup window docked to a screen edge, floating, or sliding out of sight, using the
// shell's application bar messages. A docking request cuts a strip from the screen, lets the shell
// shift it, reserves it and moves the window there. Notices from the shell and moves of the window
// lead back into the same path. The current side, the registration flag and the auto-hide flag are
// shared by nearly all steps. The shell must know the window before it docks or hides, and
// auto-hide has to be given up on the edge that holds it before the side changes.
IMPLEMENT_SERIAL(CKitAppBarWnd, CWnd, VERSIONABLE_SCHEMA | 2)

BEGIN_MESSAGE_MAP(CKitAppBarWnd, CWnd)
  ON_WM_DESTROY()
  ON_WM_ACTIVATE()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_NCHITTEST()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_MOVE()
  ON_WM_SIZE()
  ON_WM_CANCELMODE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_TIMER()
  ON_WM_ENTERSIZEMOVE()
  ON_WM_EXITSIZEMOVE()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

// SWP_FRAMECHANGED forces a new WM_NCCALCSIZE even when the size stays the same. The borders
// depend on the side, so without it a bar that changes sides could keep its old frame.
constexpr UINT kPosFlags = SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER;
constexpr LPCTSTR kRegSection = "KitAppBars";

// The ABE_ values run from 0 to 3, so this test is also the bounds check for indexing m_DimsDock.
bool IsEdge(int side) { return side >= ABE_LEFT && side <= ABE_BOTTOM; }
bool IsVertical(int side) { return side == ABE_LEFT || side == ABE_RIGHT; }

}  // namespace

CKitAppBarWnd::CKitAppBarWnd() {
  m_nCaptionHeight = globalData.GetTextHeight(TRUE) + 4;
  m_nSideDragStart = m_nSide;
}

CKitAppBarWnd::~CKitAppBarWnd() {
  // OnDestroy normally unregisters first. This covers an object deleted while its window still
  // exists: once the base destructor runs, the OnDestroy of this class is no longer reached.
  if (m_bRegistered && GetSafeHwnd() != nullptr) Unregister();
}

BOOL CKitAppBarWnd::Create(LPCTSTR lpszTitle, RECT rect, CWnd* pParentWnd) {
  const CString className = globalData.RegisterWindowClass("KitAppBar");
  if (!CreateEx(WS_EX_TOOLWINDOW, className, lpszTitle != nullptr ? lpszTitle : "AppBar", WS_POPUP | WS_CLIPCHILDREN,
                rect, pParentWnd, 0))
    return FALSE;
  // Registration passes the window handle to the shell, so it has to follow CreateEx.
  if (!Register()) {
    TRACE0("Can't register application bar.\n");
    return FALSE;
  }
  return TRUE;
}

// ---- the shell's messages ------------------------------------------------------------

void CKitAppBarWnd::FillData(APPBARDATA& data) const {
  data = APPBARDATA{};
  data.cbSize = APPBARDATA_V1_SIZE;
  data.hWnd = m_hWnd;
}

// Call this only while unregistered: the shell answers ABM_NEW with zero for a window it already
// knows, and that answer would clear m_bRegistered.
BOOL CKitAppBarWnd::Register() {
  APPBARDATA data;
  FillData(data);
  // The shell sends its notices as this message, with the ABN_ code in wParam; WindowProc picks
  // them out.
  data.uCallbackMessage = KITM_APPBAR_CALLBACK;
  m_bRegistered = ::SHAppBarMessage(ABM_NEW, &data) != 0;
  return m_bRegistered;
}

BOOL CKitAppBarWnd::Unregister() {
  if (GetSafeHwnd() == nullptr) return FALSE;
  APPBARDATA data;
  FillData(data);
  const BOOL removed = ::SHAppBarMessage(ABM_REMOVE, &data) != 0;
  if (removed) m_bRegistered = FALSE;
  return removed;
}

// The shell moves the proposed rectangle clear of the taskbar and other bars but reserves nothing
// yet. The edge comes from m_nSide, which must already be the new one.
void CKitAppBarWnd::QueryPos(RECT& rect) {
  APPBARDATA data;
  FillData(data);
  data.uEdge = static_cast<UINT>(m_nSide);
  data.rc = rect;
  ::SHAppBarMessage(ABM_QUERYPOS, &data);
  rect = data.rc;
}

// This reserves the space. The shell may change the rectangle once more, so the window has to be
// moved to what comes back, not to what was passed in.
void CKitAppBarWnd::SetPos(RECT& rect) {
  APPBARDATA data;
  FillData(data);
  data.uEdge = static_cast<UINT>(m_nSide);
  data.rc = rect;
  ::SHAppBarMessage(ABM_SETPOS, &data);
  rect = data.rc;
}

UINT CKitAppBarWnd::GetState() {
  APPBARDATA data;
  FillData(data);
  return static_cast<UINT>(::SHAppBarMessage(ABM_GETSTATE, &data));
}

HWND CKitAppBarWnd::GetAutoHideBar(int nEdge) {
  APPBARDATA data;
  FillData(data);
  data.uEdge = static_cast<UINT>(nEdge);
  return reinterpret_cast<HWND>(::SHAppBarMessage(ABM_GETAUTOHIDEBAR, &data));
}

// The shell accepts one auto-hide bar for an edge, so claiming an edge that another bar holds
// fails and returns FALSE.
BOOL CKitAppBarWnd::SetAutoHideBar(int nEdge, BOOL bAutoHide) {
  APPBARDATA data;
  FillData(data);
  data.uEdge = static_cast<UINT>(nEdge);
  data.lParam = bAutoHide;
  return ::SHAppBarMessage(ABM_SETAUTOHIDEBAR, &data) != 0;
}

void CKitAppBarWnd::GetTaskbarPos(RECT& rect) {
  APPBARDATA data;
  FillData(data);
  ::SHAppBarMessage(ABM_GETTASKBARPOS, &data);
  rect = data.rc;
}

// ---- placing ------------------------------------------------------------------------------

CRect CKitAppBarWnd::CutAtSide(const CRect& rect, int nSide, int nThickness) {
  // The edge named by nSide stays put and the opposite one moves. Cutting 100 from the right of
  // (0, 0, 1920, 1080) gives (1820, 0, 1920, 1080). A side that is no edge returns the rectangle
  // unchanged.
  CRect out = rect;
  switch (nSide) {
    case ABE_LEFT: out.right = out.left + nThickness; break;
    case ABE_TOP: out.bottom = out.top + nThickness; break;
    case ABE_RIGHT: out.left = out.right - nThickness; break;
    case ABE_BOTTOM: out.top = out.bottom - nThickness; break;
    default: break;
  }
  return out;
}

// These metrics describe the primary monitor, whose origin is 0, 0, so docking positions are
// computed against that screen.
void CKitAppBarWnd::GetScreenRect(RECT& rect) {
  ::SetRect(&rect, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

BOOL CKitAppBarWnd::SideAllowed(int nSide) const {
  if (IsVertical(nSide)) return (m_dwFlags & ABF_ALLOWLEFTRIGHT) != 0;
  if (IsEdge(nSide)) return (m_dwFlags & ABF_ALLOWTOPBOTTOM) != 0;
  if (nSide == kSideFloat) return (m_dwFlags & ABF_ALLOWFLOAT) != 0;
  return FALSE;
}

void CKitAppBarWnd::AdjustToShell(CRect& rect) {
  CRect screen;
  GetScreenRect(screen);
  // The thickness is taken before the query, because the shell may shift the docked edge without
  // the opposite one.
  const int width = rect.Width(), height = rect.Height();
  if (IsVertical(m_nSide)) {
    rect.top = 0;
    rect.bottom = screen.Height();
  } else {
    rect.left = 0;
    rect.right = screen.Width();
  }
  QueryPos(rect);
  // Cutting again restores the thickness. A bar 40 high at the bottom of a 1080 screen asks for
  // 1040 to 1080; if the shell lifts the bottom to 1032, the top becomes 992.
  rect = CutAtSide(rect, m_nSide, IsVertical(m_nSide) ? width : height);
}

void CKitAppBarWnd::ApplyPos(int nSide, CRect rect, BOOL bMove, BOOL bSkipSetPos) {
  // The side is set first because AdjustToShell and SetPos both read m_nSide.
  m_nSide = nSide;
  AdjustToShell(rect);
  if (!bSkipSetPos) SetPos(rect);
  if (bMove) SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), kPosFlags);
  // With auto-hide active the rectangle is normally the thin hidden strip, and recording it would
  // lose the full size that Show returns to. UpdatePosition is the exception: it passes the full
  // window and sets m_bUpdating to have it recorded.
  if ((!m_bAutoHideActive || m_bUpdating) && IsEdge(nSide)) {
    m_rectDock = rect;
    m_DimsDock[nSide] = IsVertical(nSide) ? rect.Width() : rect.Height();
  }
}

BOOL CKitAppBarWnd::Dock(int nSide, BOOL bMove, BOOL bSkipSetPos) {
  // Floating is refused here, which also keeps the index into m_DimsDock in range.
  if (!IsEdge(nSide)) return FALSE;
  CRect screen;
  GetScreenRect(screen);
  ApplyPos(nSide, CutAtSide(screen, nSide, m_DimsDock[nSide]), bMove, bSkipSetPos);
  m_bDocked = TRUE;
  return TRUE;
}

BOOL CKitAppBarWnd::SetSide(int nSide) {
  if (!SideAllowed(nSide)) return FALSE;
  if (nSide == kSideFloat) return Float();
  if (!m_bRegistered && !Register()) return FALSE;
  const BOOL wasAutoHide = m_bAutoHideActive;
  const BOOL wantAutoHide = !wasAutoHide && m_bAutoHide;
  // Auto-hide is released while m_nSide still names the old edge, since SetAutoHideMode works on
  // that edge.
  if (wasAutoHide) SetAutoHideMode(FALSE, FALSE, TRUE);
  // A bar about to hide must not reserve its full thickness, so SetPos is skipped; SetAutoHideMode
  // then reserves just the strip. Docking first also records the full rectangle in m_rectDock
  // while auto-hide is still off.
  Dock(nSide, TRUE, wasAutoHide || wantAutoHide);
  // If the shell or the flags refuse auto-hide, the window is already in place but has no reserved
  // space. The second Dock makes the reservation without moving it.
  if ((wasAutoHide || wantAutoHide) && !SetAutoHideMode(TRUE, FALSE, FALSE)) Dock(nSide, FALSE, FALSE);
  return TRUE;
}

BOOL CKitAppBarWnd::Float() { return Float(m_rectFloat); }

BOOL CKitAppBarWnd::Float(RECT rect) {
  if ((m_dwFlags & ABF_ALLOWFLOAT) == 0) return FALSE;
  // The rectangle is remembered even without a window.
  m_rectFloat = rect;
  if (m_bRegistered) {
    // Auto-hide goes before Unregister and before the side becomes floating, because
    // SetAutoHideMode refuses an unregistered bar or a side that is no edge.
    if (m_bAutoHideActive) SetAutoHideMode(FALSE, FALSE, TRUE);
    Unregister();
    m_bDocked = FALSE;
    m_bHidden = FALSE;
  }
  m_nSide = kSideFloat;
  if (GetSafeHwnd() != nullptr)
    SetWindowPos(nullptr, m_rectFloat.left, m_rectFloat.top, m_rectFloat.Width(), m_rectFloat.Height(), kPosFlags);
  return TRUE;
}

BOOL CKitAppBarWnd::SetAutoHideMode(BOOL bOn, BOOL bMove, BOOL bSkipSetPos) {
  if (!m_bRegistered || !IsEdge(m_nSide)) return FALSE;
  if (!bOn) {
    // The edge is released only if the shell names this very window as its holder and the bar
    // believes so too.
    if (GetAutoHideBar(m_nSide) != m_hWnd || !m_bAutoHideActive) {
      TRACE0("Cannot set to autohide. The appbar is not hidden currently.\r\n");
      return FALSE;
    }
    if (!SetAutoHideBar(m_nSide, FALSE)) {
      TRACE0("Cannot set to autohide. Error trying to set autohidebar.\r\n");
      return FALSE;
    }
    // Clearing the flag before Dock lets ApplyPos record the full rectangle again.
    m_bAutoHideActive = FALSE;
    m_bHidden = FALSE;
    KillTimer(kAutoHideTimer);
    Dock(m_nSide, bMove, bSkipSetPos);
    return TRUE;
  }
  if (m_bAutoHide && (m_dwFlags & ABF_ALLOWAUTOHIDE) == 0) {
    TRACE0("Cannot set to autohide. Autohide state is not allowed.\r\n");
    return FALSE;
  }
  // The holder may be this bar itself, so turning auto-hide on twice also returns FALSE.
  if (GetAutoHideBar(m_nSide) != nullptr) {
    TRACE0("Cannot set to autohide. Another appbar is already hiding on this edge.\r\n");
    return FALSE;
  }
  if (!SetAutoHideBar(m_nSide, TRUE)) {
    TRACE0("Cannot set to autohide. Error trying to set autohidebar.\r\n");
    return FALSE;
  }
  // Set before ApplyPos, so that the strip passed there does not replace m_rectDock.
  m_bAutoHideActive = TRUE;
  CRect screen;
  GetScreenRect(screen);
  ApplyPos(m_nSide, CutAtSide(screen, m_nSide, kHiddenThickness), bMove, bSkipSetPos);
  // With bMove FALSE the bar stays at full size for now; it slides away once a timer tick finds
  // the cursor outside it.
  SetTimer(kAutoHideTimer, kAutoHideDelay, nullptr);
  return TRUE;
}

BOOL CKitAppBarWnd::SetAutoHide(BOOL bAutoHide) {
  if ((m_dwFlags & ABF_ALLOWAUTOHIDE) == 0) return FALSE;
  // The wish is stored even while unregistered, though the call then returns FALSE; SetSide acts
  // on it when the bar next docks.
  m_bAutoHide = bAutoHide;
  if (!m_bRegistered) return FALSE;
  // Turning auto-hide off moves the bar to its full place at once. Turning it on leaves the window
  // alone, as the timer does the hiding.
  return SetAutoHideMode(bAutoHide, !bAutoHide, FALSE);
}

void CKitAppBarWnd::SetAlwaysOnTop(BOOL bOnTop) {
  if ((m_dwFlags & ABF_ALLOWALWAYSONTOP) == 0) return;
  m_bAlwaysOnTop = bOnTop;
  if (GetSafeHwnd() != nullptr)
    SetWindowPos(bOnTop ? &CWnd::wndTopMost : &CWnd::wndNoTopMost, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

// Docks the bar again on its current edge, taking the thickness from the window as it stands. A
// hidden bar is left out because its window is just the strip, which would be taken for the wanted
// thickness.
void CKitAppBarWnd::UpdatePosition() {
  // A re-dock in progress moves the window itself: no second one from it.
  if (!m_bRegistered || (m_bAutoHideActive && m_bHidden) || m_bUpdating || !IsEdge(m_nSide)) return;
  CRect window, screen;
  GetWindowRect(window);
  GetScreenRect(screen);
  const CRect result = CutAtSide(screen, m_nSide, IsVertical(m_nSide) ? window.Width() : window.Height());
  // An unchanged place ends here, so a move that has already been recorded does not start another
  // round of docking.
  if (result == m_rectDock) return;
  m_bUpdating = TRUE;
  // While auto-hide is active the reservation is left alone, so the full thickness is not taken
  // from the work area.
  ApplyPos(m_nSide, result, TRUE, m_bAutoHideActive);
  m_bUpdating = FALSE;
}

// ---- auto-hide ----------------------------------------------------------------------------

void CKitAppBarWnd::Hide() {
  if (!m_bRegistered || !m_bAutoHideActive) return;
  // Set before sliding: each step of the slide raises OnMove, and UpdatePosition ignores those
  // moves while the bar counts as hidden.
  m_bHidden = TRUE;
  Slide(CutAtSide(m_rectDock, m_nSide, kHiddenThickness));
}

void CKitAppBarWnd::Show() {
  if (!m_bAutoHideActive) {
    TRACE0("The appbar is not hidden currently.\r\n");
    return;
  }
  Slide(m_rectDock);
  // Cleared after the slide for the same reason: until then UpdatePosition must not dock a window
  // that is part of the way in.
  m_bHidden = FALSE;
  // OnTimer stopped the timer when it hid the bar, so the watch on the cursor starts anew.
  SetTimer(kAutoHideTimer, kAutoHideDelay, nullptr);
}

void CKitAppBarWnd::Slide(const CRect& rectTarget) {
  if (!m_bRegistered) return;
  BOOL fullDrag = TRUE;
  ::SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
  // The slide is skipped when the system is set not to show window contents while dragging; the
  // bar then jumps straight to its target.
  if (!m_bNoAnimation && fullDrag) {
    CRect current;
    GetWindowRect(current);
    // Twice the distance between the centres: the far edge of a sliding
    // window goes from the one rectangle's far edge to the other's.
    const CSize d((rectTarget.left + rectTarget.right) - (current.left + current.right),
                  (rectTarget.top + rectTarget.bottom) - (current.top + current.bottom));
    const BOOL growing = rectTarget.Width() > current.Width() || rectTarget.Height() > current.Height();
    CPoint start = current.TopLeft();
    if (growing) {
      // The window takes its full size first, pushed out past the edge. With a left bar of 0 to
      // 100 and a strip of 0 to 4, d.cx is 96 and the start is -96, so the right edge begins at 4
      // and ends at 100.
      start = CPoint(rectTarget.left - d.cx, rectTarget.top - d.cy);
      SetWindowPos(nullptr, start.x, start.y, rectTarget.Width(), rectTarget.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
    const DWORD begin = ::GetTickCount();
    // Position follows elapsed time, so a slow machine draws fewer steps, not a longer slide. The
    // unsigned subtraction stays right when the tick count wraps.
    for (DWORD elapsed = 0; (elapsed = ::GetTickCount() - begin) < kSlideTime;) {
      // Both factors are widened to signed 64 bits, since a DWORD times a negative distance would
      // become a large unsigned number. A quarter of the way through a distance of -96, the offset
      // is -24.
      const int x = start.x + static_cast<int>(static_cast<long long>(elapsed) * d.cx / static_cast<long long>(kSlideTime));
      const int y = start.y + static_cast<int>(static_cast<long long>(elapsed) * d.cy / static_cast<long long>(kSlideTime));
      SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
      if (growing)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
      else
        ::RedrawWindow(::GetDesktopWindow(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  // The loop stops without landing exactly on the target, and a hiding window still has its full
  // size. This sets the final place, size and frame.
  SetWindowPos(nullptr, rectTarget.left, rectTarget.top, rectTarget.Width(), rectTarget.Height(), kPosFlags);
}

void CKitAppBarWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kAutoHideTimer) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  // The timer keeps running during a drag and simply does nothing.
  if (m_bDragging) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect window;
  GetWindowRect(window);
  // While the cursor stays over the bar the timer goes on ticking, so leaving it is noticed on a
  // later tick.
  if (!window.PtInRect(cursor)) {
    Hide();
    KillTimer(kAutoHideTimer);
  }
}

// ---- dragging by the caption -------------------------------------------------------------

LRESULT CKitAppBarWnd::OnNcHitTest(CPoint point) {
  UINT hit = HitTest(point.x, point.y, TRUE);
  // GetAsyncKeyState reports physical buttons, so the swapped setting has to be looked up to find
  // the primary one.
  const int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // Reporting the pressed caption as client area makes the click arrive as WM_LBUTTONDOWN, which
  // starts the drag handled here instead of the system's own move loop.
  if (hit == HTCAPTION && (::GetAsyncKeyState(button) & 0x8000) != 0) hit = HTCLIENT;
  if (!IsFloating()) {
    // A docked bar is sized only by the border that faces the screen.
    UINT inner = HTNOWHERE;
    switch (m_nSide) {
      case ABE_TOP: inner = HTBOTTOM; break;
      case ABE_BOTTOM: inner = HTTOP; break;
      case ABE_LEFT: inner = HTRIGHT; break;
      case ABE_RIGHT: inner = HTLEFT; break;
      default: break;
    }
    if (hit != inner) hit = HTCLIENT;
  }
  return hit;
}

void CKitAppBarWnd::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
  // A click released without moving then applies the rectangle the bar already has.
  GetWindowRect(m_rectDrag);
  m_bDragging = TRUE;
  m_ptDragStart = point;
  // DragTo changes m_nSide as the cursor moves, but the shell still ties auto-hide to the edge
  // where the drag began.
  if (m_bRegistered) m_nSideDragStart = m_nSide;
  if (m_bAutoHideActive) KillTimer(kAutoHideTimer);
  SetCapture();
  ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
}

void CKitAppBarWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bDragging) {
    DragTo(point);
    return;
  }
  if (!m_bInSizeMove && m_bHidden && m_bAutoHide) Show();
  CWnd::OnMouseMove(nFlags, point);
}

void CKitAppBarWnd::OnNcMouseMove(UINT nHitTest, CPoint point) {
  if (m_bHidden && m_bAutoHide) Show();
  CWnd::OnNcMouseMove(nHitTest, point);
}

void CKitAppBarWnd::DragTo(CPoint point) {
  CPoint screenPoint = point;
  ClientToScreen(&screenPoint);
  CRect work;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = ::MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST);
  if (monitor != nullptr && ::GetMonitorInfo(monitor, &info))
    work = info.rcWork;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // The margin is a scroll bar's width: with 17 pixels, a cursor closer than that to the side of
  // the work area asks for docking.
  CRect inner = work;
  inner.DeflateRect(::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL));

  int side = kSideFloat;
  const BOOL canFloat = (m_dwFlags & ABF_ALLOWFLOAT) != 0;
  const BOOL noDocking = (m_dwFlags & (ABF_ALLOWLEFTRIGHT | ABF_ALLOWTOPBOTTOM)) == 0;
  // A bar that may float does so away from the edges, when no docking is allowed, or while Ctrl is
  // held.
  if (!(canFloat && (inner.PtInRect(screenPoint) || noDocking || (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0))) {
    CRect screen;
    GetScreenRect(screen);
    const long long w = screen.Width(), h = screen.Height();
    const BOOL nearLeft = screenPoint.x < w / 2, nearTop = screenPoint.y < h / 2;
    const long long dx = nearLeft ? screenPoint.x : w - screenPoint.x;
    const long long dy = nearTop ? screenPoint.y : h - screenPoint.y;
    // This compares dx / w with dy / h without dividing, so the screen's shape does not favour one
    // axis. On 1920 by 1080 with the cursor at 100, 200 it is 108000 against 384000, so left wins.
    // A tie goes to top or bottom.
    if (h * dx < w * dy && (m_dwFlags & ABF_ALLOWLEFTRIGHT) != 0)
      side = nearLeft ? ABE_LEFT : ABE_RIGHT;
    else if ((m_dwFlags & ABF_ALLOWTOPBOTTOM) != 0)
      side = nearTop ? ABE_TOP : ABE_BOTTOM;
    else if (!canFloat && (m_dwFlags & ABF_ALLOWLEFTRIGHT) != 0)
      // A bar that may not float and only docks left or right takes the
      // nearer of those two, wherever the cursor is: floating there would
      // dock it with the empty floating rectangle's width on release.
      side = nearLeft ? ABE_LEFT : ABE_RIGHT;
  }

  if (side == kSideFloat) {
    CRect rect = m_rectFloat;
    // The point is relative to a window that follows the cursor, so the difference is one step,
    // not the whole drag. Grabbed at 10, a cursor 3 pixels further right reads 13; the window
    // moves 3 and the next reading starts from 10 again.
    rect.OffsetRect(point - m_ptDragStart);
    // On leaving an edge the remembered floating rectangle may lie elsewhere; it is brought under
    // the cursor, one caption height in from its top left.
    if (!rect.PtInRect(screenPoint))
      rect.OffsetRect(screenPoint.x - rect.left - m_nCaptionHeight, screenPoint.y - rect.top - m_nCaptionHeight);
    m_rectFloat = rect;
    m_rectDrag = rect;
    MoveWindow(rect);
    m_bDocked = FALSE;
    m_bHidden = FALSE;
    return;
  }
  // A floating bar is unknown to the shell, and the query in AdjustToShell needs it registered.
  if (!m_bRegistered) Register();
  if (!m_bDocked) m_ptDragStart = point;
  m_bDocked = TRUE;
  m_nSide = side;
  CRect screen;
  GetScreenRect(screen);
  CRect rect = CutAtSide(screen, side, m_DimsDock[side]);
  // During the drag the shell is merely asked for a position. Space is reserved on release, so
  // other windows are not rearranged at every mouse move.
  AdjustToShell(rect);
  m_rectDrag = rect;
  MoveWindow(rect);
}

void CKitAppBarWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_bDragging) {
    CWnd::OnLButtonUp(nFlags, point);
    return;
  }
  m_bDragging = FALSE;
  ::ReleaseCapture();
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  // Float unregisters the bar, so when it succeeds the next line ends the release.
  if (!m_bDocked) Float();
  if (!m_bRegistered || !IsEdge(m_nSide)) return;
  const BOOL wasAutoHide = m_bAutoHideActive;
  const BOOL wantAutoHide = !wasAutoHide && m_bAutoHide;
  if (wasAutoHide) {
    // Auto-hide is given up on the edge the drag started from.
    const int side = m_nSide;
    m_nSide = m_nSideDragStart;
    SetAutoHideMode(FALSE, FALSE, TRUE);
    m_nSide = side;
  }
  ApplyPos(m_nSide, m_rectDrag, TRUE, wasAutoHide || wantAutoHide);
  m_bDocked = TRUE;
  // When auto-hide is refused, the space skipped above is reserved now, without moving the window
  // again.
  if ((wasAutoHide || wantAutoHide) && !SetAutoHideMode(TRUE, FALSE, FALSE)) ApplyPos(m_nSide, m_rectDrag, FALSE, FALSE);
}

void CKitAppBarWnd::OnCancelMode() {
  CWnd::OnCancelMode();
  if (!m_bDragging) return;
  if (m_bRegistered) {
    m_nSide = m_nSideDragStart;
    // DragTo writes its docking proposals to m_rectDrag, so m_rectDock is untouched by the drag.
    SetWindowPos(nullptr, m_rectDock.left, m_rectDock.top, m_rectDock.Width(), m_rectDock.Height(), kPosFlags);
  } else {
    SetWindowPos(nullptr, m_rectFloat.left, m_rectFloat.top, m_rectFloat.Width(), m_rectFloat.Height(), kPosFlags);
  }
  if (m_bAutoHideActive) SetTimer(kAutoHideTimer, kAutoHideDelay, nullptr);
  // Cleared after the window is put back, so that OnMove and OnSize do not treat that move as a
  // reason to dock again.
  m_bDragging = FALSE;
  ::ReleaseCapture();
}

// ---- sizing by the system ---------------------------------------------------------------

void CKitAppBarWnd::OnEnterSizeMove() {
  if (m_bRegistered && !m_bDragging) {
    // The rectangle at the start is what OnExitSizeMove compares with to see whether anything
    // changed.
    GetWindowRect(m_rectDock);
    // While this is set, OnMove, OnSize and the shell's position notices do not dock the bar again
    // under the user's hand.
    m_bInSizeMove = TRUE;
  }
  CWnd::OnEnterSizeMove();
}

void CKitAppBarWnd::OnExitSizeMove() {
  CWnd::OnExitSizeMove();
  CRect window;
  GetWindowRect(window);
  if (m_bRegistered) {
    m_bInSizeMove = FALSE;
    if (window != m_rectDock) UpdatePosition();
  } else if (!m_bDocked) {
    m_rectFloat = window;
  }
}

void CKitAppBarWnd::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  if (m_bRegistered && !m_bInSizeMove && !m_bDragging) UpdatePosition();
}

void CKitAppBarWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_bRegistered && !m_bInSizeMove && !m_bDragging) UpdatePosition();
}

// ---- geometry and drawing -------------------------------------------------------------

void CKitAppBarWnd::CalcBorders(RECT& rectBorders) {
  // The result holds four thicknesses, not coordinates. A docked bar has a border just on the side
  // facing the screen: at ABE_LEFT only right is nonzero.
  const int cx = ::GetSystemMetrics(SM_CXFRAME), cy = ::GetSystemMetrics(SM_CYFRAME);
  ::SetRectEmpty(&rectBorders);
  if (IsFloating()) {
    ::SetRect(&rectBorders, cx, cy, cx, cy);
    return;
  }
  switch (m_nSide) {
    case ABE_LEFT: rectBorders.right = cx; break;
    case ABE_TOP: rectBorders.bottom = cy; break;
    case ABE_RIGHT: rectBorders.left = cx; break;
    case ABE_BOTTOM: rectBorders.top = cy; break;
    default: break;
  }
}

// The rectangle is relative to the window's top left, as painting needs it; HitTest shifts it to
// screen coordinates.
void CKitAppBarWnd::GetCaptionRect(RECT& rect) {
  CRect borders, window;
  CalcBorders(borders);
  GetWindowRect(window);
  ::SetRect(&rect, borders.left, borders.top, window.Width() - borders.right, borders.top + m_nCaptionHeight);
}

CString CKitAppBarWnd::GetCaptionText() {
  if (m_hwndCaption == nullptr) return "SideBar";
  CString text;
  // The lookup finds windows that have a permanent CWnd in this thread; for others the caption
  // text is empty.
  if (CWnd* wnd = CWnd::FromHandlePermanent(m_hwndCaption)) wnd->GetWindowText(text);
  return text;
}

void CKitAppBarWnd::OnDrawBorders(CDC* pDC) {
  CRect window, borders;
  GetWindowRect(window);
  window.OffsetRect(-window.left, -window.top);
  CalcBorders(borders);
  CKitFramesLook::GetInstance()->OnDrawAppBarBorder(pDC, this, window, borders);
}

void CKitAppBarWnd::OnDrawCaption(CDC* pDC) {
  CRect caption;
  GetCaptionRect(caption);
  CKitFramesLook::GetInstance()->OnDrawAppBarCaption(pDC, this, caption, GetCaptionText());
}

UINT CKitAppBarWnd::HitTest(int x, int y, BOOL bDetectCaption) {
  const CPoint point(x, y);
  CRect window, client, caption;
  GetWindowRect(window);
  if (!window.PtInRect(point)) return HTNOWHERE;
  GetClientRect(client);
  ClientToScreen(client);
  if (client.PtInRect(point)) return HTCLIENT;
  GetCaptionRect(caption);
  caption.OffsetRect(window.TopLeft());
  if (caption.PtInRect(point)) return bDetectCaption ? HTCAPTION : HTCLIENT;

  CRect b;
  CalcBorders(b);
  const BOOL floating = IsFloating();
  // Corner zones reach half a cursor along the borders of a floating bar, 16 pixels for a cursor
  // of 32. Docked they are zero, so no corner is ever reported.
  const int cx = floating ? ::GetSystemMetrics(SM_CXCURSOR) / 2 : 0;
  const int cy = floating ? ::GetSystemMetrics(SM_CYCURSOR) / 2 : 0;
  const int px = x - window.left, py = y - window.top, w = window.Width(), h = window.Height();
  const bool inTop = py < b.top, inBottom = py >= h - b.bottom, inLeft = px < b.left, inRight = px >= w - b.right;
  const bool nearLeft = px < cx, nearRight = px >= w - cx, nearTop = py < cy, nearBottom = py >= h - cy;
  // Corners come before edges, because a point in a corner also passes the plain edge tests.
  if ((inTop && nearLeft) || (inLeft && nearTop)) return HTTOPLEFT;
  if ((inTop && nearRight) || (inRight && nearTop)) return HTTOPRIGHT;
  if ((inBottom && nearRight) || (inRight && nearBottom)) return HTBOTTOMRIGHT;
  if ((inBottom && nearLeft) || (inLeft && nearBottom)) return HTBOTTOMLEFT;
  if (inTop) return HTTOP;
  if (inRight) return HTRIGHT;
  if (inBottom) return HTBOTTOM;
  if (inLeft) return HTLEFT;
  return static_cast<UINT>(DefWindowProc(WM_NCHITTEST, 0, MAKELPARAM(x, y)));
}

void CKitAppBarWnd::OnNcCalcSize(BOOL /*bCalcValidRects*/, NCCALCSIZE_PARAMS* lpncsp) {
  CRect borders;
  CalcBorders(borders);
  RECT& rect = lpncsp->rgrc[0];
  // The rectangle comes in as the window and goes out as the client area; the caption is taken off
  // the top whether docked or floating.
  rect.top += m_nCaptionHeight + borders.top;
  rect.left += borders.left;
  rect.right -= borders.right;
  rect.bottom -= borders.bottom;
  // A hidden strip can be thinner than the caption: 4 pixels less a caption of 20 would put the
  // bottom above the top, so the client area becomes empty instead.
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  if (rect.right < rect.left) rect.right = rect.left;
}

void CKitAppBarWnd::OnNcPaint() {
  CWindowDC dc(this);
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // The client area is shifted before the window rectangle, which loses its screen origin on the
  // next line.
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
  dc.ExcludeClipRect(client);

  CDC mem;
  CBitmap bitmap;
  // If the memory bitmap cannot be made, the frame is drawn straight to the window.
  const BOOL memory = mem.CreateCompatibleDC(&dc) && bitmap.CreateCompatibleBitmap(&dc, window.Width(), window.Height());
  CDC* target = &dc;
  CBitmap* old = nullptr;
  if (memory) {
    old = mem.SelectObject(&bitmap);
    mem.ExcludeClipRect(client);
    target = &mem;
  }
  OnDrawBorders(target);
  OnDrawCaption(target);
  if (!memory) return;
  CRect clip;
  // With the client area cut out, the clip is often not a single rectangle; the whole window is
  // then copied, and the exclusion set on dc still protects the client area.
  if (dc.GetClipBox(clip) != SIMPLEREGION) clip = window;
  dc.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &mem, clip.left, clip.top, SRCCOPY);
  // The bitmap is destroyed before the memory DC, being declared after it, and GDI does not delete
  // a bitmap that is still selected.
  mem.SelectObject(old);
}

// ---- what the shell and the system tell it ----------------------------------------------

void CKitAppBarWnd::OnAppBarPosChanged() {
  if (!m_bInSizeMove && !m_bDragging) UpdatePosition();
}

void CKitAppBarWnd::OnAppBarFullScreenApp(BOOL bOpening) {
  const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
  if (bOpening) {
    // The window just above this one is remembered, so that the bar can be put back beneath it
    // when the full-screen application closes.
    m_hwndPrevZ = ::GetWindow(m_hWnd, GW_HWNDPREV);
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, flags);
    return;
  }
  HWND after = m_bAlwaysOnTop ? HWND_TOPMOST : (m_hwndPrevZ != nullptr ? m_hwndPrevZ : HWND_TOP);
  ::SetWindowPos(m_hWnd, after, 0, 0, 0, 0, flags);
  m_hwndPrevZ = nullptr;
}

void CKitAppBarWnd::OnAppBarStateChange(BOOL bAutoHide, BOOL bAlwaysOnTop) {
  if (bAutoHide != m_bAutoHide) SetAutoHide(bAutoHide);
  if (bAlwaysOnTop != m_bAlwaysOnTop) SetAlwaysOnTop(bAlwaysOnTop);
}

void CKitAppBarWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CWnd::OnActivate(nState, pWndOther, bMinimized);
  if (!m_bRegistered) return;
  APPBARDATA data;
  FillData(data);
  ::SHAppBarMessage(ABM_ACTIVATE, &data);
  // Losing activation starts the watch on the cursor again, so the bar can hide.
  if (nState == WA_INACTIVE && m_bAutoHideActive) SetTimer(kAutoHideTimer, kAutoHideDelay, nullptr);
}

void CKitAppBarWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CWnd::OnWindowPosChanged(lpwndpos);
  if (!m_bRegistered) return;
  APPBARDATA data;
  FillData(data);
  ::SHAppBarMessage(ABM_WINDOWPOSCHANGED, &data);
}

void CKitAppBarWnd::OnDestroy() {
  // This runs while the handle is still valid, so the shell can free the reserved edge.
  if (m_bRegistered) Unregister();
  CWnd::OnDestroy();
}

LRESULT CKitAppBarWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  return 0;
}

LRESULT CKitAppBarWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != KITM_APPBAR_CALLBACK) return CWnd::WindowProc(message, wParam, lParam);
  switch (wParam) {
    case ABN_STATECHANGE: {
      // The notice does not carry the new state, so it is asked for. It is the taskbar's own
      // setting, which the bar then follows.
      const UINT state = GetState();
      OnAppBarStateChange((state & ABS_AUTOHIDE) != 0, (state & ABS_ALWAYSONTOP) != 0);
      break;
    }
    case ABN_POSCHANGED: OnAppBarPosChanged(); break;
    case ABN_FULLSCREENAPP: OnAppBarFullScreenApp(static_cast<BOOL>(lParam)); break;
    case ABN_WINDOWARRANGE: OnAppBarWindowArrange(static_cast<BOOL>(lParam)); break;
    default: break;
  }
  return 0;
}

// ---- state between runs -----------------------------------------------------------------

BOOL CKitAppBarWnd::LoadState(LPCTSTR lpszProfilePath, int nIndex) {
  CString key;
  key.Format("%sKitAppBar-%d", static_cast<LPCTSTR>(MakeRegistryPath(kRegSection, lpszProfilePath)), nIndex);
  const BOOL opened = KitLoadRegistryState(key, [this](CKitRegistry& reg) {
    int value = 0;
    if (reg.Read("IsAutoHide", value)) m_bAutoHide = value != 0;
    if (reg.Read("IsAlwaysOnTop", value)) m_bAlwaysOnTop = value != 0;
    // A side or size that no bar can have is left as it was: every later
    // step indexes the sizes by the side.
    if (reg.Read("Side", value) && (IsEdge(value) || value == kSideFloat)) m_nSide = value;
    CRect rect;
    if (reg.Read("RectFloat", rect)) m_rectFloat = rect;
    for (int i = 0; i < 4; ++i) {
      CString name;
      name.Format("DimsDock%d", i);
      if (reg.Read(name, value) && value >= 0) m_DimsDock[i] = value;
    }
    return TRUE;
  });
  if (!opened) return FALSE;
  // Without a window the values are just kept; with one they are applied at once through the usual
  // docking or floating path.
  if (GetSafeHwnd() != nullptr) {
    if (m_nSide == kSideFloat)
      Float();
    else
      SetSide(m_nSide);
  }
  return TRUE;
}

BOOL CKitAppBarWnd::SaveState(LPCTSTR lpszProfilePath, int nIndex) {
  CString key;
  key.Format("%sKitAppBar-%d", static_cast<LPCTSTR>(MakeRegistryPath(kRegSection, lpszProfilePath)), nIndex);
  return KitSaveRegistryState(key, [this](CKitRegistry& reg) {
    BOOL ok = reg.Write("IsAutoHide", static_cast<DWORD>(m_bAutoHide != 0));
    // The write stands before "&& ok", so a failed value does not stop the later ones from being
    // written, yet still makes the result FALSE.
    ok = reg.Write("IsAlwaysOnTop", static_cast<DWORD>(m_bAlwaysOnTop != 0)) && ok;
    ok = reg.Write("Side", static_cast<DWORD>(m_nSide)) && ok;
    ok = reg.Write("RectFloat", static_cast<const RECT&>(m_rectFloat)) && ok;
    for (int i = 0; i < 4; ++i) {
      CString name;
      name.Format("DimsDock%d", i);
      ok = reg.Write(name, static_cast<DWORD>(m_DimsDock[i])) && ok;
    }
    return ok;
  });
}
