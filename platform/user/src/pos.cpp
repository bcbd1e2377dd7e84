// Window geometry: rectangles, SetWindowPos and deferred positioning,
// ShowWindow and the minimized/maximized states, z-order, coordinate mapping,
// windows from points.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <win/assert.h>

#include "user_internal.h"
#include "xproc.h"

// Flags the platform reports in WM_WINDOWPOSCHANGED when the client area kept
// its size or position (DefWindowProc then skips WM_SIZE or WM_MOVE).
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

namespace nv::user {

namespace {

RECT Offset(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

bool PointInWindowLocked(Window* w, POINT screen) {
  RECT r = ScreenWindowRectLocked(w);
  if (!PtInRect(&r, screen)) return false;
  if (w->windowRgn && !PtInRegion(w->windowRgn, screen.x - r.left, screen.y - r.top)) return false;
  return true;
}

// Keeps owned top-level windows above their owners after `w` moved in the z-order.
void RaiseOwnedLocked(Window* w) {
  Window* d = G().desktop;
  if (w->parent != d) return;
  std::vector<Window*> owned;
  for (Window* c : d->children)
    if (c->owner == w) owned.push_back(c);
  // Lowest first, so that each lands directly above the owner in its old order.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Window* o = *it;
    auto& c = d->children;
    auto ow = std::find(c.begin(), c.end(), w);
    auto oo = std::find(c.begin(), c.end(), o);
    if (oo < ow) continue;  // already above
    UnlinkLocked(o);
    auto pos = std::find(c.begin(), c.end(), w);
    HWND after = pos == c.begin() ? HWND_TOP : (*(pos - 1))->handle;
    LinkLocked(o, d, after);
    RaiseOwnedLocked(o);
  }
}

bool SameZOrderLocked(Window* w, HWND after) {
  auto& c = w->parent->children;
  auto it = std::find(c.begin(), c.end(), w);
  if (it == c.end()) return false;
  if (after == HWND_TOP) return it == c.begin();
  if (after == HWND_BOTTOM) return it + 1 == c.end();
  if (it == c.begin()) return false;
  return (*(it - 1))->handle == after;
}

WPARAM SizeType(DWORD style) {
  if (style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

}  // namespace

void DefaultNcCalc(DWORD style, DWORD exStyle, bool menu, RECT* r) {
  // The frame, caption, menu bar and client edge, as AdjustWindowRectEx adds
  // them, taken away; then the scroll bars.
  RECT adj{0, 0, 0, 0};
  AdjustWindowRectEx(&adj, style, menu ? TRUE : FALSE, exStyle);
  r->left -= adj.left;
  r->top -= adj.top;
  r->right -= adj.right;
  r->bottom -= adj.bottom;
  if (style & WS_VSCROLL) {
    if (exStyle & WS_EX_LEFTSCROLLBAR) r->left += Metric(SM_CXVSCROLL);
    else r->right -= Metric(SM_CXVSCROLL);
  }
  if (style & WS_HSCROLL) r->bottom -= Metric(SM_CYHSCROLL);
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

Window* WindowFromPointSkippingLocked(Window* root, POINT screen, const std::vector<HWND>& skip) {
  // The deepest visible window under the point; disabled children pass the
  // point on to their parent, minimized windows have no children to look into.
  // Windows in `skip` (they answered HTTRANSPARENT) are passed over like
  // hidden ones: the point goes on to their siblings beneath, then their parent.
  Window* found = nullptr;
  Window* parent = root;
  for (;;) {
    Window* hit = nullptr;
    for (Window* c : parent->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      if (!skip.empty() && std::find(skip.begin(), skip.end(), c->handle) != skip.end()) continue;
      if ((c->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
      if (!PointInWindowLocked(c, screen)) continue;
      if ((c->style & WS_DISABLED) && IsChildStyle(c)) continue;
      hit = c;
      break;
    }
    if (!hit) return found;
    found = hit;
    if (hit->style & (WS_MINIMIZE | WS_DISABLED)) return found;
    RECT cr = ScreenClientRectLocked(hit);
    if (!PtInRect(&cr, screen)) return found;
    parent = hit;
  }
}

Window* WindowFromPointLocked(Window* root, POINT screen, bool /*skipTransparent*/) {
  static const std::vector<HWND> none;
  return WindowFromPointSkippingLocked(root, screen, none);
}

void GetMinMaxInfo(HWND hwnd, MINMAXINFO* mmi) {
  DWORD style, exStyle;
  bool menu;
  RECT parentClient;
  RECT wr;
  bool topLevel;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    style = w->style;
    exStyle = w->exStyle;
    menu = w->menu && !IsChildStyle(w);
    topLevel = w->parent == G().desktop || !w->parent;
    wr = ScreenWindowRectLocked(w);
    parentClient = w->parent ? RECT{0, 0, w->parent->client.right - w->parent->client.left,
                                    w->parent->client.bottom - w->parent->client.top}
                             : RECT{};
  }
  if (topLevel) {
    HMONITOR mon = MonitorFromRect(&wr, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    GetMonitorInfo(mon, &mi);
    parentClient = mi.rcWork;
  }
  DWORD adjusted = (style & WS_CAPTION) == WS_CAPTION ? style & ~WS_BORDER : style;
  RECT rc = parentClient;
  AdjustWindowRectEx(&rc, adjusted, menu && (style & WS_POPUP), exStyle);
  int xinc = parentClient.left - rc.left;
  int yinc = parentClient.top - rc.top;
  mmi->ptReserved = POINT{wr.left, wr.top};
  mmi->ptMaxSize = POINT{(parentClient.right - parentClient.left) + 2 * xinc,
                         (parentClient.bottom - parentClient.top) + 2 * yinc};
  mmi->ptMaxPosition = POINT{parentClient.left - xinc, parentClient.top - yinc};
  if (style & (WS_DLGFRAME | WS_BORDER)) {
    mmi->ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
  } else {
    mmi->ptMinTrackSize = POINT{2 * xinc, 2 * yinc};
  }
  mmi->ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
  mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMinTrackSize.x);
  mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMinTrackSize.y);
}

// A main window shown for the first time exactly where a window of another
// program of the session already is (a second instance of a program, which
// takes the same saved or default place) moves down and right by a caption
// until it is clear of them, as long as it stays on the work area.
void CascadeFromOthers(WINDOWPOS* wp) {
  RECT want;
  {
    Guard g(Lock());
    Window* w = FindLocked(wp->hwnd);
    if (!w || w->parent != G().desktop || (w->flags & kPlacedAmongOthers) || (w->style & WS_VISIBLE)) return;
    w->flags |= kPlacedAmongOthers;
    if (w->owner || w->foreignOwner || (w->style & WS_CAPTION) != WS_CAPTION ||
        (w->style & (WS_CHILD | WS_MINIMIZE | WS_MAXIMIZE)) || (w->exStyle & WS_EX_TOOLWINDOW))
      return;
    want = w->wnd;
    if (!(wp->flags & SWP_NOSIZE)) {
      want.right = want.left + wp->cx;
      want.bottom = want.top + wp->cy;
    }
    if (!(wp->flags & SWP_NOMOVE)) OffsetRect(&want, wp->x - want.left, wp->y - want.top);
  }
  const std::string scope = display::Current().NativeScope();
  if (scope.empty()) return;
  std::vector<POINT> taken;
  for (const xproc::Entry& e : xproc::List()) {
    RECT r;
    if (e.native && e.scope == scope && display::Current().NativeWindowRect(e.native, &r))
      taken.push_back(POINT{r.left, r.top});
  }
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
  RECT at = want;
  for (int tries = 0; tries < 32; ++tries) {
    const bool clash = std::any_of(taken.begin(), taken.end(), [&](const POINT& p) {
      return std::abs(p.x - at.left) <= 2 && std::abs(p.y - at.top) <= 2;
    });
    if (!clash) break;
    OffsetRect(&at, step, step);
    if (at.right > work.right || at.bottom > work.bottom) return;  // no room left: stay
  }
  if (at.left == want.left && at.top == want.top) return;
  wp->x = at.left;
  wp->y = at.top;
  wp->cx = want.right - want.left;
  wp->cy = want.bottom - want.top;
  wp->flags &= ~static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Where the window is asked to go in its siblings' z-order, settled. False,
// with the error set, when the window to go after is not a sibling.
bool SettleZOrderLocked(Window* w, WINDOWPOS& wp) {
  HWND a = wp.hwndInsertAfter;
  if (IsChildStyle(w) || w->parent != G().desktop) {
    if (a == HWND_TOPMOST || a == HWND_NOTOPMOST) a = HWND_TOP;
  }
  if (a == wp.hwnd) {
    wp.flags |= SWP_NOZORDER;
  } else if (a != HWND_TOP && a != HWND_BOTTOM && a != HWND_TOPMOST && a != HWND_NOTOPMOST) {
    Window* aw = FindLocked(a);
    if (!aw || aw->parent != w->parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  wp.hwndInsertAfter = a;
  if (!(wp.flags & SWP_NOZORDER) && a != HWND_TOPMOST && a != HWND_NOTOPMOST && SameZOrderLocked(w, a))
    wp.flags |= SWP_NOZORDER;
  return true;
}

// Flags the way the original settles them before anyone sees them. False,
// with the error set where there is one, for a window that cannot be placed.
bool SettleRequest(WINDOWPOS& wp) {
  Guard g(Lock());
  Window* w = GetLocked(wp.hwnd);
  if (!w) return false;
  if (w == G().desktop || w == G().messageRoot) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!w->parent) return false;
  if (w->style & WS_VISIBLE) wp.flags &= ~SWP_SHOWWINDOW;
  else {
    wp.flags &= ~SWP_HIDEWINDOW;
    if (!(wp.flags & SWP_SHOWWINDOW)) wp.flags |= SWP_NOREDRAW;
  }
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  if (!(wp.flags & SWP_NOSIZE) && w->wnd.right - w->wnd.left == wp.cx && w->wnd.bottom - w->wnd.top == wp.cy)
    wp.flags |= SWP_NOSIZE;
  if (!(wp.flags & SWP_NOMOVE) && w->wnd.left == wp.x && w->wnd.top == wp.y) wp.flags |= SWP_NOMOVE;
  ThreadQueue* q = w->queue;
  if (q && q->active == wp.hwnd) wp.flags |= SWP_NOACTIVATE;
  else if (!IsChildStyle(w)) {
    if (!(wp.flags & SWP_NOACTIVATE)) {
      wp.flags &= ~SWP_NOZORDER;
      wp.hwndInsertAfter = HWND_TOP;
    }
  } else {
    wp.flags |= SWP_NOACTIVATE;
  }
  if (!(wp.flags & SWP_NOZORDER)) return SettleZOrderLocked(w, wp);
  return true;
}

bool SizeDiffers(const RECT& a, const RECT& b) {
  return (a.right - a.left) != (b.right - b.left) || (a.bottom - a.top) != (b.bottom - b.top);
}

// A move of a window from where it is to where the request puts it: its
// rectangles before and after and what changed, as the steps settle them.
struct PosChange {
  RECT oldWnd, oldClient, newWnd, newClient;
  bool topLevel, sized, moved, frame;
  bool clientSized = false, clientMoved = false;
  bool wasVisible = false, nowVisible = false;
  HWND parent = nullptr;
  UINT classStyle = 0;
  // Visible siblings the window went below, which may show where it covered them.
  std::vector<HWND> uncovered;
};

// The window's new frame rectangle. False when the window is gone.
bool NewFrame(const WINDOWPOS& wp, PosChange& c) {
  Guard g(Lock());
  Window* w = FindLocked(wp.hwnd);
  if (!w || !w->parent) return false;
  c.oldWnd = w->wnd;
  c.oldClient = w->client;
  c.newWnd = c.oldWnd;
  if (!(wp.flags & SWP_NOMOVE)) c.newWnd = Offset(c.newWnd, wp.x - c.oldWnd.left, wp.y - c.oldWnd.top);
  if (!(wp.flags & SWP_NOSIZE)) {
    c.newWnd.right = c.newWnd.left + wp.cx;
    c.newWnd.bottom = c.newWnd.top + wp.cy;
  }
  c.sized = SizeDiffers(c.newWnd, c.oldWnd);
  c.moved = c.newWnd.left != c.oldWnd.left || c.newWnd.top != c.oldWnd.top;
  c.frame = (wp.flags & SWP_FRAMECHANGED) != 0;
  c.topLevel = w->parent == G().desktop;
  return true;
}

// The client area follows the frame: the window's WM_NCCALCSIZE settles it
// when the frame changed size or kind.
void NewClientArea(const WINDOWPOS& wp, PosChange& c) {
  if (c.sized || c.frame) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = c.newWnd;
    p.rgrc[1] = c.oldWnd;
    p.rgrc[2] = c.oldClient;
    WINDOWPOS copy = wp;
    p.lppos = &copy;
    SendMessage(wp.hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    c.newClient = p.rgrc[0];
    if (c.newClient.right < c.newClient.left) c.newClient.right = c.newClient.left;
    if (c.newClient.bottom < c.newClient.top) c.newClient.bottom = c.newClient.top;
  } else {
    c.newClient = Offset(c.oldClient, c.newWnd.left - c.oldWnd.left, c.newWnd.top - c.oldWnd.top);
  }
  c.clientSized = SizeDiffers(c.newClient, c.oldClient);
  c.clientMoved = c.newClient.left != c.oldClient.left || c.newClient.top != c.oldClient.top;
}

// Moves the window in its siblings' z-order (and in and out of the topmost
// band at the top level); lists the visible siblings it went below.
void RestackLocked(Window* w, const WINDOWPOS& wp, std::vector<HWND>* uncovered) {
  Window* parent = w->parent;
  NV_ASSERT(parent, "only a window in the tree is restacked");
  if (parent == G().desktop) {
    if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    else if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    else if (wp.hwndInsertAfter != HWND_TOP && wp.hwndInsertAfter != HWND_BOTTOM) {
      Window* a = FindLocked(wp.hwndInsertAfter);
      if (a && !(a->exStyle & WS_EX_TOPMOST)) w->exStyle &= ~WS_EX_TOPMOST;
    } else if (wp.hwndInsertAfter == HWND_BOTTOM) {
      w->exStyle &= ~WS_EX_TOPMOST;
    }
  }
  // Siblings that were under a child and are above it now show where it
  // covered them, which they may never have painted.
  std::vector<Window*> under;
  if (parent != G().desktop) {
    auto at = std::find(parent->children.begin(), parent->children.end(), w);
    if (at != parent->children.end()) under.assign(at + 1, parent->children.end());
  }
  UnlinkLocked(w);
  LinkLocked(w, parent, wp.hwndInsertAfter);
  if (!(wp.flags & SWP_NOOWNERZORDER)) RaiseOwnedLocked(w);
  for (Window* s : parent->children) {
    if (s == w) break;
    if ((s->style & WS_VISIBLE) && std::find(under.begin(), under.end(), s) != under.end())
      uncovered->push_back(s->handle);
  }
}

// Stores the new place, z-order and visibility, and brings the surfaces up to
// date. False when the window is gone.
bool StoreNewPlace(const WINDOWPOS& wp, PosChange& c) {
  Guard g(Lock());
  Window* w = FindLocked(wp.hwnd);
  if (!w || !w->parent) return false;
  c.wasVisible = ReallyVisibleLocked(w);
  w->wnd = c.newWnd;
  w->client = c.newClient;
  c.classStyle = w->cls->style;
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = c.newWnd;
  if (!(wp.flags & SWP_NOZORDER)) RestackLocked(w, wp, &c.uncovered);
  if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  c.nowVisible = ReallyVisibleLocked(w);
  // A window whose drawing is held back draws nothing now: its frame (scroll
  // bars shown or hidden, a new size) is drawn again when drawing resumes.
  if ((w->flags & kRedrawOff) && (c.frame || c.sized)) w->flags |= kFrameStale;
  c.parent = w->parent->handle;
  SyncSurfaceLocked(w);
  // Only top-level windows have surfaces: a child's place among its
  // siblings changes nothing on the screen's stack.
  if (w->surface && (!(wp.flags & SWP_NOZORDER) || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))))
    RestackSurfacesLocked();
  return true;
}

// What must be painted again of the window itself.
void RedrawMovedWindow(const WINDOWPOS& wp, const PosChange& c) {
  if (c.nowVisible && !c.wasVisible) {
    RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
    return;
  }
  if (!c.nowVisible) return;
  // A child that changed places with its siblings may show parts they covered.
  bool restacked = !c.topLevel && !(wp.flags & SWP_NOZORDER);
  bool full = c.frame || (!c.topLevel && c.moved) || restacked ||
              (c.clientSized && (c.classStyle & (CS_HREDRAW | CS_VREDRAW))) || (wp.flags & SWP_NOCOPYBITS);
  if (full) {
    RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
  } else if (c.sized || c.clientSized || c.clientMoved) {
    // The newly exposed part of the client area, and the frame.
    RECT nc = Offset(c.newClient, -c.newClient.left, -c.newClient.top);
    RECT oc = Offset(c.oldClient, -c.oldClient.left, -c.oldClient.top);
    HRGN exposed = CreateRectRgnIndirect(&nc);
    HRGN kept = CreateRectRgnIndirect(&oc);
    if (!c.clientMoved || c.topLevel) CombineRgn(exposed, exposed, kept, RGN_DIFF);
    RedrawWindow(wp.hwnd, nullptr, exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    DeleteObject(exposed);
    DeleteObject(kept);
    if (c.sized) RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
  }
}

// What the window uncovered: in its parent (top-level windows uncover other
// surfaces), and in the siblings it went below, where it lies now, in each
// one's client coordinates (a hidden window covered nothing).
void RedrawUncovered(const PosChange& c) {
  if (!c.topLevel && c.wasVisible && (c.moved || c.sized || !c.nowVisible)) {
    HRGN rgn = CreateRectRgnIndirect(&c.oldWnd);
    if (c.nowVisible) {
      HRGN now = CreateRectRgnIndirect(&c.newWnd);
      CombineRgn(rgn, rgn, now, RGN_DIFF);
      DeleteObject(now);
    }
    // Parent client coordinates of the old rectangle are the update coordinates.
    RedrawWindow(c.parent, nullptr, rgn, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    DeleteObject(rgn);
  }
  if (!c.wasVisible) return;
  for (HWND s : c.uncovered) {
    RECT part, inner;
    {
      Guard g(Lock());
      Window* sw = FindLocked(s);
      if (!sw || !IntersectRect(&part, &sw->wnd, &c.newWnd)) continue;
      inner = sw->client;
    }
    OffsetRect(&part, -inner.left, -inner.top);
    HRGN rgn = CreateRectRgnIndirect(&part);
    RedrawWindow(s, nullptr, rgn, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    DeleteObject(rgn);
  }
}

// WM_WINDOWPOSCHANGED with where the window went, then the activation the
// request asked for: a hidden active window hands it on, a shown one takes it.
void ReportNewPlace(const WINDOWPOS& wp, const PosChange& c) {
  WINDOWPOS changed = wp;
  changed.x = c.newWnd.left;
  changed.y = c.newWnd.top;
  changed.cx = c.newWnd.right - c.newWnd.left;
  changed.cy = c.newWnd.bottom - c.newWnd.top;
  if (!c.clientSized) changed.flags |= SWP_NOCLIENTSIZE;
  if (!c.clientMoved) changed.flags |= SWP_NOCLIENTMOVE;
  SendMessage(wp.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  if ((wp.flags & SWP_HIDEWINDOW) && c.wasVisible) {
    HWND active = GetActiveWindow();
    if (active == wp.hwnd) ActivateOtherWindow(wp.hwnd);
  }
  if (!(wp.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) {
    bool child;
    {
      Guard g(Lock());
      Window* w = FindLocked(wp.hwnd);
      child = w && IsChildStyle(w);
    }
    if (child) SendMessage(wp.hwnd, WM_CHILDACTIVATE, 0, 0);
    else SetForegroundWindow(wp.hwnd);
  }
}

}  // namespace

BOOL SetWindowPosInternal(const PosRequest& req) {
  WINDOWPOS wp{req.hwnd, req.after, req.x, req.y, req.cx, req.cy, req.flags};
  if (wp.flags & SWP_SHOWWINDOW) CascadeFromOthers(&wp);
  if (!SettleRequest(wp)) return FALSE;
  if (!(wp.flags & SWP_NOSENDCHANGING)) {
    SendMessage(wp.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
  }
  PosChange c{};
  if (!NewFrame(wp, c)) return FALSE;
  NewClientArea(wp, c);
  if (!StoreNewPlace(wp, c)) return FALSE;
  if (!(wp.flags & SWP_NOREDRAW)) {
    RedrawMovedWindow(wp, c);
    RedrawUncovered(c);
  }
  ReportNewPlace(wp, c);
  return TRUE;
}

namespace {

// Applies a minimize, maximize or restore to the window's state and returns
// the rectangle to move to with the SWP flags that go with it.
UINT MinMaximize(HWND hwnd, int cmd, RECT* rect) {
  bool called = false;
  if (CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd, &called)) return SWP_NOSIZE | SWP_NOMOVE;
  MINMAXINFO mmi{};
  if (cmd == SW_MAXIMIZE || cmd == SW_RESTORE || cmd == SW_SHOWNORMAL ||
      cmd == SW_SHOWDEFAULT || cmd == SW_SHOWNOACTIVATE)
    GetMinMaxInfo(hwnd, &mmi);
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return SWP_NOSIZE | SWP_NOMOVE;
  DWORD old = w->style;
  UINT flags = 0;
  switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (old & WS_MINIMIZE) return SWP_NOSIZE | SWP_NOMOVE;
      if (old & WS_MAXIMIZE) w->flags |= kRestoreToMax;
      else {
        w->flags &= ~kRestoreToMax;
        w->normal = w->wnd;
      }
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      int cx = Metric(SM_CXMINIMIZED), cy = Metric(SM_CYMINIMIZED);
      POINT p;
      if (w->minPos.x != -1 || w->minPos.y != -1) p = w->minPos;
      else if (w->parent == G().desktop) p = POINT{-32000, -32000};
      else p = POINT{0, (w->parent->client.bottom - w->parent->client.top) - cy};
      *rect = RECT{p.x, p.y, p.x + cx, p.y + cy};
      flags = SWP_NOCOPYBITS;
      break;
    }
    case SW_MAXIMIZE: {
      if ((old & WS_MAXIMIZE) && !(old & WS_MINIMIZE)) return SWP_NOSIZE | SWP_NOMOVE;
      if (!(old & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->wnd;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      w->flags |= kRestoreToMax;
      *rect = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                   mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      break;
    }
    default: {  // restore
      if (old & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        if (w->flags & kRestoreToMax) {
          w->style |= WS_MAXIMIZE;
          *rect = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                       mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
        } else {
          *rect = w->normal;
        }
      } else if (old & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        w->flags &= ~kRestoreToMax;
        *rect = w->normal;
      } else {
        return SWP_NOSIZE | SWP_NOMOVE;
      }
      break;
    }
  }
  if ((old & (WS_MINIMIZE | WS_MAXIMIZE)) != (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) flags |= SWP_STATECHANGED;
  return flags;
}

struct DeferInfo {
  std::vector<PosRequest> items;
};

std::set<DeferInfo*>& LiveDefers() {
  static std::set<DeferInfo*>* s = new std::set<DeferInfo*>;
  return *s;
}

}  // namespace

void ActivateOtherWindow(HWND hwnd) {
  // The owner when it can take it, else the topmost visible enabled top-level
  // window of the thread. An owner in another process of the session takes
  // the keyboard back through the display.
  HWND next = nullptr;
  HWND foreignOwner = nullptr;
  unsigned long long foreignNative = 0;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    Window* root = RootLocked(w);
    if (root->owner && (root->owner->style & WS_VISIBLE) && !(root->owner->style & WS_DISABLED) &&
        !(root->owner->flags & kDestroying))
      next = root->owner->handle;
    if (!next && root->foreignOwner) {
      foreignOwner = root->foreignOwner;
      foreignNative = root->foreignNative;
    }
    if (!next && !foreignOwner) {
      for (Window* c : DesktopLocked()->children) {
        if (c == root || c->tid != w->tid) continue;
        if (!(c->style & WS_VISIBLE) || (c->style & (WS_DISABLED | WS_MINIMIZE))) continue;
        if (c->flags & kDestroying) continue;
        if (c->exStyle & WS_EX_NOACTIVATE) continue;
        if (c->exStyle & WS_EX_TOOLWINDOW) continue;
        next = c->handle;
        break;
      }
    }
  }
  if (next) {
    SetActiveInternal(next, false, true);
    return;
  }
  SetActiveInternal(nullptr, false, true);
  if (foreignOwner) {
    if (!foreignNative) foreignNative = ForeignNativeWindow(foreignOwner);
    display::Current().ActivateNative(foreignNative);
  }
}

void ShowOwnedPopupsInternal(HWND owner, BOOL show) {
  std::vector<HWND> list;
  {
    Guard g(Lock());
    Window* o = FindLocked(owner);
    if (!o) return;
    for (Window* c : DesktopLocked()->children) {
      if (c->owner != o || !(c->style & WS_POPUP)) continue;
      if (show ? (c->flags & kHiddenByOwner) != 0 : (c->style & WS_VISIBLE) != 0) list.push_back(c->handle);
    }
  }
  for (HWND h : list) {
    if (show) {
      {
        Guard g(Lock());
        if (Window* w = FindLocked(h)) w->flags &= ~kHiddenByOwner;
      }
      SendMessage(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    } else {
      {
        Guard g(Lock());
        if (Window* w = FindLocked(h)) w->flags |= kHiddenByOwner;
      }
      SendMessage(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    }
  }
}

bool SendFirstSize(HWND hwnd, bool asRestored) {
  RECT client;
  DWORD style;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    if (w->flags & kSizeSent) return true;
    w->flags |= kSizeSent;
    client = w->client;
    style = w->style;
  }
  SendMessage(hwnd, WM_SIZE, asRestored ? SIZE_RESTORED : SizeType(style),
              MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  return true;
}

namespace {

// A ShowWindow call: the window's state before it, and what the command makes of it.
struct ShowRequest {
  HWND hwnd;
  int cmd;
  DWORD style = 0;  // before the command
  bool child = false;
  HWND parent = nullptr;
  bool wasVisible = false;
  bool show = true;
  UINT swp = 0;
  RECT newPos{0, 0, 0, 0};
};

// The window's state before the command; it counts as shown once from now
// on. False, with the error set, for a window that cannot be shown.
bool ReadShowState(ShowRequest& s) {
  Guard g(Lock());
  Window* w = GetLocked(s.hwnd);
  if (!w || w == G().desktop) return false;
  s.style = w->style;
  s.child = IsChildStyle(w);
  s.parent = w->parent ? w->parent->handle : nullptr;
  if (s.cmd == SW_SHOWDEFAULT) s.cmd = SW_SHOWNORMAL;
  w->flags |= kShownOnce;
  s.wasVisible = (s.style & WS_VISIBLE) != 0;
  return true;
}

// The SWP flags and the rectangle the command asks for; a minimize, maximize
// or restore is applied to the window's state here. Holds ShowWindow's
// answer when the command leaves nothing more to do.
std::optional<BOOL> SettleShowCommand(ShowRequest& s) {
  const DWORD style = s.style;
  const bool wasVisible = s.wasVisible;
  UINT& swp = s.swp;
  switch (s.cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      s.show = false;
      swp |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (s.hwnd != GetActiveWindow()) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      [[fallthrough]];
    case SW_SHOWMINIMIZED:
      swp |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      swp |= MinMaximize(s.hwnd, s.cmd, &s.newPos);
      if ((style & WS_MINIMIZE) && wasVisible) return TRUE;
      break;
    case SW_SHOWMAXIMIZED:
      if (!wasVisible) swp |= SWP_SHOWWINDOW;
      swp |= SWP_FRAMECHANGED;
      swp |= MinMaximize(s.hwnd, SW_MAXIMIZE, &s.newPos);
      if ((style & WS_MAXIMIZE) && !(style & WS_MINIMIZE) && wasVisible) return TRUE;
      break;
    case SW_SHOWNA:
      swp |= SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (s.child) swp |= SWP_NOZORDER;
      break;
    case SW_SHOW:
      if (wasVisible) return TRUE;
      swp |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (s.child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWNOACTIVATE:
      swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      [[fallthrough]];
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    default:
      swp |= SWP_SHOWWINDOW;
      if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        swp |= SWP_FRAMECHANGED;
        swp |= MinMaximize(s.hwnd, SW_RESTORE, &s.newPos);
      } else {
        if (wasVisible) return TRUE;
        swp |= SWP_NOSIZE | SWP_NOMOVE;
      }
      if (s.child && !(swp & SWP_STATECHANGED)) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
  }
  return std::nullopt;
}

// Moves and shows or hides the window as settled. False when the window is gone.
bool ApplyShow(const ShowRequest& s) {
  bool parentVisible = true;
  {
    Guard g(Lock());
    Window* w = FindLocked(s.hwnd);
    if (!w) return false;
    Window* p = w->parent;
    parentVisible = !p || p == G().desktop || ReallyVisibleLocked(p);
  }
  const RECT& r = s.newPos;
  if (parentVisible) {
    SetWindowPos(s.hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, s.swp);
    return true;
  }
  // Under a hidden parent only the style bit changes (geometry still applies).
  if (!(s.swp & (SWP_NOSIZE | SWP_NOMOVE)) || (s.swp & SWP_STATECHANGED))
    SetWindowPos(s.hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 (s.swp & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW)) | SWP_NOACTIVATE | SWP_NOZORDER);
  Guard g(Lock());
  if (Window* w = FindLocked(s.hwnd)) {
    if (s.show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    SyncSurfaceLocked(w);
  }
  return true;
}

// A minimize takes the activation elsewhere; the windows a top-level window
// owns go with it when it is minimised and come back when it is restored
// (each hears WM_SHOWWINDOW with the reason; the default handling hides or
// shows it).
void FollowStateChange(const ShowRequest& s) {
  if (!(s.swp & SWP_STATECHANGED)) return;
  if (s.cmd == SW_MINIMIZE || s.cmd == SW_SHOWMINNOACTIVE || s.cmd == SW_FORCEMINIMIZE) {
    if (s.hwnd == GetActiveWindow()) ActivateOtherWindow(s.hwnd);
  }
  if (s.child) return;
  const bool minimized = (GetWindowLong(s.hwnd, GWL_STYLE) & WS_MINIMIZE) != 0;
  if (minimized != ((s.style & WS_MINIMIZE) != 0)) ShowOwnedPopupsInternal(s.hwnd, minimized ? FALSE : TRUE);
}

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = w == G().desktop ? w->wnd : ScreenWindowRectLocked(w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  return SetWindowPosInternal(PosRequest{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags});
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!bRepaint) flags |= SWP_NOREDRAW;
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, flags);
}

HDWP WINAPI BeginDeferWindowPos(int nNumWindows) {
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* d = new DeferInfo;
  d->items.reserve(static_cast<size_t>(nNumWindows));
  Guard g(Lock());
  LiveDefers().insert(d);
  return reinterpret_cast<HDWP>(d);
}

HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                           UINT uFlags) {
  auto* d = reinterpret_cast<DeferInfo*>(hWinPosInfo);
  Guard g(Lock());
  if (!LiveDefers().count(d)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Window* w = GetLocked(hWnd);
  if (!w || w == G().desktop) {
    // The whole batch is abandoned, as on the original.
    LiveDefers().erase(d);
    delete d;
    return nullptr;
  }
  for (PosRequest& r : d->items) {
    if (r.hwnd != hWnd) continue;
    // A later request for the same window merges into the earlier one.
    if (!(uFlags & SWP_NOZORDER)) {
      r.after = hWndInsertAfter;
      r.flags &= ~SWP_NOZORDER;
    }
    if (!(uFlags & SWP_NOMOVE)) {
      r.x = x;
      r.y = y;
      r.flags &= ~SWP_NOMOVE;
    }
    if (!(uFlags & SWP_NOSIZE)) {
      r.cx = cx;
      r.cy = cy;
      r.flags &= ~SWP_NOSIZE;
    }
    r.flags &= uFlags | ~(SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    r.flags |= uFlags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
    return hWinPosInfo;
  }
  d->items.push_back(PosRequest{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo) {
  auto* d = reinterpret_cast<DeferInfo*>(hWinPosInfo);
  {
    Guard g(Lock());
    if (!LiveDefers().count(d)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    LiveDefers().erase(d);
  }
  BOOL ok = TRUE;
  for (const PosRequest& r : d->items)
    if (!SetWindowPosInternal(r)) ok = FALSE;
  delete d;
  return ok;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  ShowRequest s{hWnd, nCmdShow};
  if (!ReadShowState(s)) return FALSE;
  const bool wasVisible = s.wasVisible;
  if (std::optional<BOOL> done = SettleShowCommand(s)) return *done;
  NV_ASSERT(s.show || (s.swp & SWP_HIDEWINDOW), "only a hide command hides, and it hides with SetWindowPos");
  if (s.show != wasVisible || s.cmd == SW_SHOWNA) {
    SendMessage(hWnd, WM_SHOWWINDOW, s.show ? TRUE : FALSE, 0);
    if (!IsWindow(hWnd)) return wasVisible;
  }
  if (!ApplyShow(s)) return wasVisible;
  if (!s.show) {
    if (hWnd == GetActiveWindow()) ActivateOtherWindow(hWnd);
    // The focus leaves a hidden window.
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(s.child ? s.parent : nullptr);
  }
  if (!IsWindow(hWnd)) return wasVisible;
  SendFirstSize(hWnd, false);
  FollowStateChange(s);
  return wasVisible;
}

BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow) { return ShowWindow(hWnd, nCmdShow); }

BOOL WINAPI ShowOwnedPopups(HWND hWnd, BOOL fShow) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    Guard g(Lock());
    Window* o = FindLocked(hWnd);
    for (Window* c : DesktopLocked()->children) {
      if (c->owner != o || !(c->style & WS_POPUP)) continue;
      if (fShow ? (c->flags & kHiddenByOwner) != 0 : (c->style & WS_VISIBLE) != 0) list.push_back(c->handle);
    }
  }
  for (HWND h : list) {
    if (fShow) {
      {
        Guard g(Lock());
        if (Window* w = FindLocked(h)) w->flags &= ~kHiddenByOwner;
      }
      SendMessage(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
      SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      {
        Guard g(Lock());
        if (Window* w = FindLocked(h)) w->flags |= kHiddenByOwner;
      }
      SendMessage(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
      SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return TRUE;
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI CloseWindow(HWND hWnd) {
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return FALSE;
    if (IsChildStyle(w)) return FALSE;
  }
  ShowWindow(hWnd, SW_MINIMIZE);
  return TRUE;
}

BOOL WINAPI OpenIcon(HWND hWnd) {
  if (!IsIconic(hWnd)) return FALSE;
  ShowWindow(hWnd, SW_SHOWNORMAL);
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  if (!lpwndpl) return FALSE;
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return FALSE;
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  if (w->style & WS_MINIMIZE) lpwndpl->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE) lpwndpl->showCmd = SW_SHOWMAXIMIZED;
  else lpwndpl->showCmd = SW_SHOWNORMAL;
  lpwndpl->flags = (w->flags & kRestoreToMax) && (w->style & WS_MINIMIZE) ? WPF_RESTORETOMAXIMIZED : 0;
  lpwndpl->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->wnd;
  lpwndpl->ptMinPosition = w->minPos;
  lpwndpl->ptMaxPosition = w->maxPos;
  if (w->style & WS_MINIMIZE) lpwndpl->ptMinPosition = POINT{w->wnd.left, w->wnd.top};
  if (w->parent == G().desktop) {
    // Top-level placements are in workspace coordinates (relative to the work area).
    RECT work;
    g.unlock();
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    OffsetRect(&lpwndpl->rcNormalPosition, -work.left, -work.top);
  }
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  if (!lpwndpl) return FALSE;
  RECT normal = lpwndpl->rcNormalPosition;
  bool topLevel;
  DWORD style;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return FALSE;
    topLevel = w->parent == G().desktop;
    style = w->style;
  }
  if (topLevel) {
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    OffsetRect(&normal, work.left, work.top);
  }
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return FALSE;
    w->normal = normal;
    if (lpwndpl->flags & WPF_SETMINPOSITION) w->minPos = lpwndpl->ptMinPosition;
    w->maxPos = lpwndpl->ptMaxPosition;
    if (lpwndpl->flags & WPF_RESTORETOMAXIMIZED) w->flags |= kRestoreToMax;
  }
  if (!(style & (WS_MINIMIZE | WS_MAXIMIZE)))
    SetWindowPos(hWnd, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
  if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    if (!(GetWindowLong(hWnd, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE)))
      SetWindowPos(hWnd, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // The outer frame.
  int adjust = 0;
  if ((dwExStyle & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE) adjust = 1;
  else if ((dwExStyle & WS_EX_DLGMODALFRAME) || (dwStyle & (WS_THICKFRAME | WS_DLGFRAME))) adjust = 2;
  if (dwStyle & WS_THICKFRAME) adjust += Metric(SM_CXFRAME) - Metric(SM_CXDLGFRAME);
  if ((dwStyle & (WS_BORDER | WS_DLGFRAME)) || (dwExStyle & WS_EX_DLGMODALFRAME)) adjust++;
  InflateRect(lpRect, adjust, adjust);
  if ((dwStyle & WS_CAPTION) == WS_CAPTION) {
    lpRect->top -= (dwExStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
  }
  if (bMenu) lpRect->top -= Metric(SM_CYMENU);
  // The inner edge.
  if (dwExStyle & WS_EX_CLIENTEDGE) InflateRect(lpRect, Metric(SM_CXEDGE), Metric(SM_CYEDGE));
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOriginLocked(w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOriginLocked(w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  Guard g(Lock());
  POINT from{0, 0}, to{0, 0};
  if (hWndFrom) {
    Window* w = GetLocked(hWndFrom);
    if (!w) return 0;
    from = ClientOriginLocked(w);
  }
  if (hWndTo) {
    Window* w = GetLocked(hWndTo);
    if (!w) return 0;
    to = ClientOriginLocked(w);
  }
  int dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WINAPI WindowFromPoint(POINT Point) {
  // A window of the calling thread that answers HTTRANSPARENT is looked
  // through: the windows beneath it at the point (its lower siblings first,
  // then its parent) get the question. Windows of other threads are not asked
  // (a send to another thread could block).
  std::vector<HWND> seeThrough;
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    HWND h;
    {
      Guard g(Lock());
      Window* w = WindowFromPointSkippingLocked(DesktopLocked(), Point, seeThrough);
      if (!w) break;
      h = w->handle;
      if (w->tid != self) return h;
    }
    if (SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(Point.x, Point.y)) != HTTRANSPARENT) return h;
    seeThrough.push_back(h);
  }
  // Everything there looked through: the last one asked (a top-level window).
  return seeThrough.empty() ? nullptr : seeThrough.back();
}

HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  Guard g(Lock());
  Window* p = GetLocked(hwnd);
  if (!p) return nullptr;
  RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&client, pt)) return nullptr;
  for (Window* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!PtInRect(&c->wnd, pt)) continue;
    if (c->windowRgn && !PtInRegion(c->windowRgn, pt.x - c->wnd.left, pt.y - c->wnd.top)) continue;
    return c->handle;
  }
  return hwnd;
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

HWND WINAPI RealChildWindowFromPoint(HWND hwndParent, POINT ptParentClientCoords) {
  return ChildWindowFromPointEx(hwndParent, ptParentClientCoords, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

}  // extern "C"
