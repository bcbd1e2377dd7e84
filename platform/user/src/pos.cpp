// Window geometry: rectangles, SetWindowPos and deferred positioning,
// ShowWindow and the minimized/maximized states, z-order, coordinate mapping,
// windows from points.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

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

BOOL SetWindowPosInternal(const PosRequest& req) {
  WINDOWPOS wp{req.hwnd, req.after, req.x, req.y, req.cx, req.cy, req.flags};
  if (wp.flags & SWP_SHOWWINDOW) CascadeFromOthers(&wp);
  {
    Guard g(Lock());
    Window* w = GetLocked(wp.hwnd);
    if (!w) return FALSE;
    if (w == G().desktop || w == G().messageRoot) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!w->parent) return FALSE;
    // Flags the way the original settles them before anyone sees them.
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
    if (!(wp.flags & SWP_NOZORDER)) {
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
          return FALSE;
        }
      }
      wp.hwndInsertAfter = a;
      if (!(wp.flags & SWP_NOZORDER) && a != HWND_TOPMOST && a != HWND_NOTOPMOST && SameZOrderLocked(w, a))
        wp.flags |= SWP_NOZORDER;
    }
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) {
    SendMessage(wp.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
  }
  RECT oldWnd, oldClient, newWnd, newClient;
  DWORD style;
  bool topLevel, sized, moved, frame;
  {
    Guard g(Lock());
    Window* w = FindLocked(wp.hwnd);
    if (!w || !w->parent) return FALSE;
    oldWnd = w->wnd;
    oldClient = w->client;
    newWnd = oldWnd;
    if (!(wp.flags & SWP_NOMOVE)) newWnd = Offset(newWnd, wp.x - oldWnd.left, wp.y - oldWnd.top);
    if (!(wp.flags & SWP_NOSIZE)) {
      newWnd.right = newWnd.left + wp.cx;
      newWnd.bottom = newWnd.top + wp.cy;
    }
    sized = (newWnd.right - newWnd.left) != (oldWnd.right - oldWnd.left) ||
            (newWnd.bottom - newWnd.top) != (oldWnd.bottom - oldWnd.top);
    moved = newWnd.left != oldWnd.left || newWnd.top != oldWnd.top;
    frame = (wp.flags & SWP_FRAMECHANGED) != 0;
    topLevel = w->parent == G().desktop;
    style = w->style;
  }
  // The client area follows the frame.
  if (sized || frame) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = newWnd;
    p.rgrc[1] = oldWnd;
    p.rgrc[2] = oldClient;
    WINDOWPOS copy = wp;
    p.lppos = &copy;
    SendMessage(wp.hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  } else {
    newClient = Offset(oldClient, newWnd.left - oldWnd.left, newWnd.top - oldWnd.top);
  }
  bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                     (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
  bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
  bool wasVisible = false, nowVisible = false;
  HWND parentHwnd = nullptr;
  std::vector<HWND> uncovered;
  RECT oldScreen{};
  UINT classStyle = 0;
  {
    Guard g(Lock());
    Window* w = FindLocked(wp.hwnd);
    if (!w || !w->parent) return FALSE;
    wasVisible = ReallyVisibleLocked(w);
    oldScreen = ScreenWindowRectLocked(w);
    w->wnd = newWnd;
    w->client = newClient;
    classStyle = w->cls->style;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = newWnd;
    if (!(wp.flags & SWP_NOZORDER)) {
      Window* parent = w->parent;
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
          uncovered.push_back(s->handle);
      }
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    nowVisible = ReallyVisibleLocked(w);
    // A window whose drawing is held back draws nothing now: its frame (scroll
    // bars shown or hidden, a new size) is drawn again when drawing resumes.
    if ((w->flags & kRedrawOff) && (frame || sized)) w->flags |= kFrameStale;
    parentHwnd = w->parent->handle;
    SyncSurfaceLocked(w);
    // Only top-level windows have surfaces: a child's place among its
    // siblings changes nothing on the screen's stack.
    if (w->surface && (!(wp.flags & SWP_NOZORDER) || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))))
      RestackSurfacesLocked();
  }
  // What must be painted again.
  if (!(wp.flags & SWP_NOREDRAW)) {
    if (nowVisible && !wasVisible) {
      RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
    } else if (nowVisible) {
      // A child that changed places with its siblings may show parts they covered.
      bool restacked = !topLevel && !(wp.flags & SWP_NOZORDER);
      bool full = frame || (!topLevel && moved) || restacked ||
                  (clientSized && (classStyle & (CS_HREDRAW | CS_VREDRAW))) || (wp.flags & SWP_NOCOPYBITS);
      if (full) {
        RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
      } else if (sized || clientSized || clientMoved) {
        // The newly exposed part of the client area, and the frame.
        RECT nc = Offset(newClient, -newClient.left, -newClient.top);
        RECT oc = Offset(oldClient, -oldClient.left, -oldClient.top);
        HRGN exposed = CreateRectRgnIndirect(&nc);
        HRGN kept = CreateRectRgnIndirect(&oc);
        if (!clientMoved || topLevel) CombineRgn(exposed, exposed, kept, RGN_DIFF);
        RedrawWindow(wp.hwnd, nullptr, exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        DeleteObject(exposed);
        DeleteObject(kept);
        if (sized) RedrawWindow(wp.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      }
    }
    // What the window uncovered in its parent (top-level windows uncover other surfaces).
    if (!topLevel && wasVisible && (moved || sized || !nowVisible)) {
      HWND parent = parentHwnd;
      RECT pr = oldWnd;
      HRGN rgn = CreateRectRgnIndirect(&pr);
      if (nowVisible) {
        HRGN now = CreateRectRgnIndirect(&newWnd);
        CombineRgn(rgn, rgn, now, RGN_DIFF);
        DeleteObject(now);
      }
      // Parent client coordinates of the old rectangle are the update coordinates.
      RedrawWindow(parent, nullptr, rgn, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      DeleteObject(rgn);
    }
    // Siblings it went below: where it lies now, in each one's client
    // coordinates (a hidden window covered nothing).
    if (!wasVisible) uncovered.clear();
    for (HWND s : uncovered) {
      RECT part, inner;
      {
        Guard g(Lock());
        Window* sw = FindLocked(s);
        if (!sw || !IntersectRect(&part, &sw->wnd, &newWnd)) continue;
        inner = sw->client;
      }
      OffsetRect(&part, -inner.left, -inner.top);
      HRGN rgn = CreateRectRgnIndirect(&part);
      RedrawWindow(s, nullptr, rgn, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      DeleteObject(rgn);
    }
  }
  (void)oldScreen;
  (void)style;
  WINDOWPOS changed = wp;
  changed.x = newWnd.left;
  changed.y = newWnd.top;
  changed.cx = newWnd.right - newWnd.left;
  changed.cy = newWnd.bottom - newWnd.top;
  if (!clientSized) changed.flags |= SWP_NOCLIENTSIZE;
  if (!clientMoved) changed.flags |= SWP_NOCLIENTMOVE;
  SendMessage(wp.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  if ((wp.flags & SWP_HIDEWINDOW) && wasVisible) {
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
  DWORD style;
  bool child;
  HWND parent;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w || w == G().desktop) return FALSE;
    style = w->style;
    child = IsChildStyle(w);
    parent = w->parent ? w->parent->handle : nullptr;
    if (nCmdShow == SW_SHOWDEFAULT) nCmdShow = SW_SHOWNORMAL;
    w->flags |= kShownOnce;
  }
  const bool wasVisible = (style & WS_VISIBLE) != 0;
  bool show = true;
  UINT swp = 0;
  RECT newPos{0, 0, 0, 0};
  switch (nCmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      swp |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (hWnd != GetActiveWindow()) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      [[fallthrough]];
    case SW_SHOWMINIMIZED:
      swp |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      swp |= MinMaximize(hWnd, nCmdShow, &newPos);
      if ((style & WS_MINIMIZE) && wasVisible) return TRUE;
      break;
    case SW_SHOWMAXIMIZED:
      if (!wasVisible) swp |= SWP_SHOWWINDOW;
      swp |= SWP_FRAMECHANGED;
      swp |= MinMaximize(hWnd, SW_MAXIMIZE, &newPos);
      if ((style & WS_MAXIMIZE) && !(style & WS_MINIMIZE) && wasVisible) return TRUE;
      break;
    case SW_SHOWNA:
      swp |= SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (child) swp |= SWP_NOZORDER;
      break;
    case SW_SHOW:
      if (wasVisible) return TRUE;
      swp |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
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
        swp |= MinMaximize(hWnd, SW_RESTORE, &newPos);
      } else {
        if (wasVisible) return TRUE;
        swp |= SWP_NOSIZE | SWP_NOMOVE;
      }
      if (child && !(swp & SWP_STATECHANGED)) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
      break;
  }
  if (show != wasVisible || nCmdShow == SW_SHOWNA) {
    SendMessage(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!IsWindow(hWnd)) return wasVisible;
  }
  bool parentVisible = true;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return wasVisible;
    Window* p = w->parent;
    parentVisible = !p || p == G().desktop || ReallyVisibleLocked(p);
  }
  UINT stateChanged = swp & SWP_STATECHANGED;
  if (!parentVisible) {
    // Under a hidden parent only the style bit changes (geometry still applies).
    if (!(swp & (SWP_NOSIZE | SWP_NOMOVE)) || stateChanged)
      SetWindowPos(hWnd, HWND_TOP, newPos.left, newPos.top, newPos.right - newPos.left, newPos.bottom - newPos.top,
                   (swp & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW)) | SWP_NOACTIVATE | SWP_NOZORDER);
    Guard g(Lock());
    if (Window* w = FindLocked(hWnd)) {
      if (show) w->style |= WS_VISIBLE;
      else w->style &= ~WS_VISIBLE;
      SyncSurfaceLocked(w);
    }
  } else {
    SetWindowPos(hWnd, HWND_TOP, newPos.left, newPos.top, newPos.right - newPos.left, newPos.bottom - newPos.top,
                 swp);
  }
  if (!show) {
    if (hWnd == GetActiveWindow()) ActivateOtherWindow(hWnd);
    // The focus leaves a hidden window.
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(child ? parent : nullptr);
  }
  if (!IsWindow(hWnd)) return wasVisible;
  bool needSize = false;
  RECT client{};
  DWORD nowStyle = 0;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (w && !(w->flags & kSizeSent)) {
      needSize = true;
      w->flags |= kSizeSent;
      client = w->client;
      nowStyle = w->style;
    }
  }
  if (needSize) {
    SendMessage(hWnd, WM_SIZE, SizeType(nowStyle), MAKELPARAM(client.right - client.left, client.bottom - client.top));
    SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  }
  if (stateChanged && (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_FORCEMINIMIZE)) {
    if (hWnd == GetActiveWindow()) ActivateOtherWindow(hWnd);
  }
  if (stateChanged && !child) {
    // The windows a top-level window owns go with it when it is minimised
    // and come back when it is restored (each hears WM_SHOWWINDOW with the
    // reason; the default handling hides or shows it).
    const bool minimized = (GetWindowLong(hWnd, GWL_STYLE) & WS_MINIMIZE) != 0;
    if (minimized != ((style & WS_MINIMIZE) != 0)) ShowOwnedPopupsInternal(hWnd, minimized ? FALSE : TRUE);
  }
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
