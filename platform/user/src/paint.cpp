// Painting: update regions, WM_PAINT generation, BeginPaint, window and
// client DCs clipped by children and siblings, scrolling, window regions,
// layered attributes, LockWindowUpdate, and the surfaces of top-level windows.
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include <win/gdisurface.h>

#include "user_control.h"
#include "user_internal.h"

namespace nv::user {

namespace {

// What ReleaseDC and WindowFromDC need to know about a DC that is out: the window it was asked for
// and the window whose surface it draws on. Handles are kept, not pointers, so a window destroyed
// meanwhile is simply not found by a later lookup.
struct DcRecord {
  HWND hwnd;
  // Also null for a DC that has no surface, and cleared by FreePaintStateLocked when the surface's
  // window goes; ReleaseDC then marks nothing dirty.
  HWND surfaceHwnd;  // null for the screen
  bool screen;
};

// Open DCs by handle: MakeDCLocked adds them and ReleaseDC takes them out, both under the lock.
// The map is never deleted, so no static destructor can take it away while a thread still holds a
// DC.
std::unordered_map<HDC, DcRecord>& Dcs() {
  static auto* m = new std::unordered_map<HDC, DcRecord>;
  return *m;
}

// Windows whose surfaces have painted pixels not yet presented. These are raw pointers, so a
// window must be erased from the set before it is freed or loses its surface.
std::unordered_set<Window*>& DirtySurfaces() {
  static auto* s = new std::unordered_set<Window*>;
  return *s;
}

// Whether DirtySurfaces() may hold a surface: set with it, under the lock,
// and read without it, so that the many waits of a thread that painted
// nothing (every cross-process call) skip the lock. A thread always sees
// its own marks.
std::atomic<bool> g_anyDirty{false};

// The client rectangle is kept in the parent's client coordinates; this moves it to the origin, so
// (10,30,210,130) becomes (0,0,200,100).
RECT ClientBox(Window* w) { return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// When the window and client rectangles are equal there is no border or caption to paint, so such
// a window is never marked kNcDirty.
bool HasFrame(Window* w) { return !EqualRect(&w->wnd, &w->client); }

// Right and bottom edges are exclusive: a rectangle ending at x = 10 and one starting at x = 10 do
// not intersect.
bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Takes the screen rectangles of w's visible siblings above it (their shapes
// when they have one) out of rgn; box is what rgn can reach.
void SubtractSiblingsAbove(Window* w, HRGN rgn, const RECT& box) {
  if (!w->parent) return;
  std::vector<RECT> taken;  // unshaped siblings already taken away
  // Tests against single rectangles, not their union. A sibling hidden only by two others together
  // is missed, which costs one needless subtraction but leaves the result the same.
  const auto within = [&](const RECT& r) {
    return std::any_of(taken.begin(), taken.end(), [&](const RECT& t) {
      return t.left <= r.left && t.top <= r.top && t.right >= r.right && t.bottom >= r.bottom;
    });
  };
  for (Window* s : w->parent->children) {
    // Children are kept topmost first, so everything before w lies above it and everything after
    // it cannot clip it.
    if (s == w) break;
    if (!(s->style & WS_VISIBLE)) continue;
    RECT r = ScreenWindowRectLocked(s);
    // A sibling over a part already taken away (documents stacked on one
    // page) changes nothing.
    if (!Intersects(r, box) || within(r) || !RectInRegion(rgn, &r)) continue;
    // A shaped sibling removes less than its rectangle, so it must not stand for the whole
    // rectangle in later tests.
    if (!s->windowRgn) taken.push_back(r);
    HRGN sr = CreateRectRgnIndirect(&r);
    if (s->windowRgn) {
      HRGN shape = CreateRectRgn(0, 0, 0, 0);
      // The window region is relative to the window's top left corner. A copy is moved to the
      // screen position, because moving the original would shift the window's own shape.
      CombineRgn(shape, s->windowRgn, nullptr, RGN_COPY);
      OffsetRgn(shape, r.left, r.top);
      CombineRgn(sr, sr, shape, RGN_AND);
      DeleteObject(shape);
    }
    CombineRgn(rgn, rgn, sr, RGN_DIFF);
    DeleteObject(sr);
  }
}

// Takes w's visible children (their shapes when they have one) out of rgn
// (screen coordinates); box is what rgn can reach.
void SubtractChildren(Window* w, HRGN rgn, const RECT& box) {
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    RECT r = ScreenWindowRectLocked(c);
    if (!Intersects(r, box)) continue;
    HRGN cr = CreateRectRgnIndirect(&r);
    if (c->windowRgn) {
      HRGN shape = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(shape, c->windowRgn, nullptr, RGN_COPY);
      OffsetRgn(shape, r.left, r.top);
      CombineRgn(cr, cr, shape, RGN_AND);
      DeleteObject(shape);
    }
    CombineRgn(rgn, rgn, cr, RGN_DIFF);
    DeleteObject(cr);
  }
}

bool LockedByUpdateLock(Window* w) {
  HWND locked = G().lockedWindow;
  if (!locked) return false;
  // The walk goes through the parents, so locking a window also stops drawing in its descendants.
  for (Window* x = w; x; x = x->parent)
    if (x->handle == locked) return true;
  return false;
}

}  // namespace

// Child windows draw on the surface of their root. Null means that the root has none, and callers
// must handle that.
Window* SurfaceWindowLocked(Window* w) {
  Window* r = RootLocked(w);
  return r && r->surface ? r : nullptr;
}

// The visible region of a window's client area (or whole window) in screen
// coordinates, as the DC flags ask for. The caller deletes it.
HRGN VisibleRegionLocked(Window* w, bool window, DWORD flags) {
  // A window that is hidden or under the update lock gets this empty region, not null: its DC
  // works but draws nothing, and the caller has a region to delete in every case.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (!ReallyVisibleLocked(w)) return rgn;
  if (LockedByUpdateLock(w) && !(flags & DCX_LOCKWINDOWUPDATE)) return rgn;
  RECT box = window ? ScreenWindowRectLocked(w) : ScreenClientRectLocked(w);
  if ((flags & DCX_PARENTCLIP) && !window && w->parent && w->parent != G().desktop) {
    // CS_PARENTDC: the parent's visible client area, as the parent's own DC
    // has it, less what the window's own clipping styles keep out. A control
    // that clips its siblings (the tab control under a property page) must
    // not draw over the ones above it just because it may draw outside
    // itself; the edit of a combo box that lies under a group box draws
    // where the combo box does.
    DeleteObject(rgn);
    // DCX_PARENTCLIP is not passed on, so the widening stops at the direct parent. The inner call
    // still clips against the parent's own ancestors.
    rgn = VisibleRegionLocked(w->parent, false, (w->parent->style & WS_CLIPSIBLINGS) ? DCX_CLIPSIBLINGS : 0);
    // The region now reaches over the whole client area of the parent, so the siblings are tested
    // against that and not against the window's own box.
    if (flags & DCX_CLIPSIBLINGS) SubtractSiblingsAbove(w, rgn, ScreenClientRectLocked(w->parent));
    if (flags & DCX_CLIPCHILDREN) SubtractChildren(w, rgn, box);
    return rgn;
  }
  SetRectRgn(rgn, box.left, box.top, box.right, box.bottom);
  if (w->windowRgn) {
    // The shape counts from the window's corner even when the client area is asked for, so it is
    // moved by the window rectangle and not by box.
    RECT wr = ScreenWindowRectLocked(w);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, w->windowRgn, nullptr, RGN_COPY);
    OffsetRgn(shape, wr.left, wr.top);
    CombineRgn(rgn, rgn, shape, RGN_AND);
    DeleteObject(shape);
  }
  if (flags & DCX_CLIPCHILDREN) SubtractChildren(w, rgn, box);
  Window* d = G().desktop;
  // Siblings of the window (when asked) and of its ancestors (by their style);
  // top-level windows have surfaces of their own and do not clip each other.
  Window* x = w;
  bool clipSiblings = (flags & DCX_CLIPSIBLINGS) != 0;
  // Each round takes out the siblings above x, cuts the region to the parent's client area and
  // shape, and moves up one level. A child spanning x 0 to 300 in a parent whose client area spans
  // 50 to 250 keeps 50 to 250.
  while (x->parent && x->parent != d) {
    if (clipSiblings) SubtractSiblingsAbove(x, rgn, box);
    Window* p = x->parent;
    RECT pc = ScreenClientRectLocked(p);
    HRGN pr = CreateRectRgnIndirect(&pc);
    if (p->windowRgn) {
      RECT pw = ScreenWindowRectLocked(p);
      HRGN shape = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(shape, p->windowRgn, nullptr, RGN_COPY);
      OffsetRgn(shape, pw.left, pw.top);
      CombineRgn(pr, pr, shape, RGN_AND);
      DeleteObject(shape);
    }
    CombineRgn(rgn, rgn, pr, RGN_AND);
    DeleteObject(pr);
    x = p;
    // The caller's flags speak only for the window itself; from here on each ancestor's style
    // decides.
    clipSiblings = (x->style & WS_CLIPSIBLINGS) != 0;
  }
  return rgn;
}

bool NeedsPaintLocked(Window* w) {
  if (w->flags & kMessageOnly) return false;
  if (w->flags & (kNcDirty | kInternalPaint)) return true;
  return w->update != nullptr;
}

// Puts w into its queue's paintCount or takes it out, with kPaintCounted remembering which, so
// repeated calls do not count twice. Call it after changing update, kNcDirty or kInternalPaint:
// with a count of zero, FindPaintWindowLocked does not look at the windows at all.
void UpdatePaintStateLocked(Window* w) {
  bool needs = NeedsPaintLocked(w);
  bool counted = (w->flags & kPaintCounted) != 0;
  if (needs == counted || !w->queue) return;
  if (needs) {
    w->flags |= kPaintCounted;
    w->queue->paintCount++;
    // The queue is woken only when the window starts to need painting; further invalidations
    // before the paint add no wake.
    WakeQueueLocked(w->queue, QS_PAINT);
  } else {
    w->flags &= ~kPaintCounted;
    w->queue->paintCount--;
  }
}

// Must run while w->queue is still set: without a queue UpdatePaintStateLocked returns early and
// the window would stay in the paint count.
void FreePaintStateLocked(Window* w) {
  if (w->update) {
    DeleteObject(w->update);
    w->update = nullptr;
  }
  w->flags &= ~(kNcDirty | kInternalPaint | kEraseNeeded);
  UpdatePaintStateLocked(w);
  DirtySurfaces().erase(w);
  // DCs still out keep their records, so that ReleaseDC can delete them, but they no longer name a
  // surface to mark.
  for (auto it = Dcs().begin(); it != Dcs().end(); ++it) {
    if (it->second.surfaceHwnd == w->handle) it->second.surfaceHwnd = nullptr;
  }
}

namespace {

// Adds rgn (client coordinates, null = all) to the update region, and to the
// children's as the flags ask. Locked.
void InvalidateTreeLocked(Window* w, HRGN rgn, UINT flags, bool top) {
  // Only the window the call started with is handled while hidden; a hidden descendant ends the
  // walk for its whole subtree.
  if (!(w->style & WS_VISIBLE) && !top) return;
  RECT box = ClientBox(w);
  // The whole client area invalidated again before a paint (a window told of
  // many changes in a row) adds nothing to an update region that is already
  // one rectangle covering it.
  RECT u;
  // The region must be a single rectangle, since the bounds of a complex region can cover the
  // client area while the region has holes. For a 200 by 100 client, an update region of exactly
  // (0,0,200,100) or larger counts as covered.
  const bool covered = (flags & RDW_INVALIDATE) && !rgn && w->update && GetRgnBox(w->update, &u) == SIMPLEREGION &&
                       u.left <= box.left && u.top <= box.top && u.right >= box.right && u.bottom >= box.bottom;
  HRGN add = covered ? nullptr : CreateRectRgnIndirect(&box);
  if (add && rgn) CombineRgn(add, add, rgn, RGN_AND);
  RECT b;
  // When covered there is no region to measure, so the client box decides. The erase request below
  // is then still recorded although the region does not change.
  int kind = add ? GetRgnBox(add, &b) : IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
  if (flags & RDW_INTERNALPAINT) w->flags |= kInternalPaint;
  if (flags & RDW_NOINTERNALPAINT) w->flags &= ~kInternalPaint;
  if (flags & RDW_INVALIDATE) {
    if (kind != NULLREGION) {
      if (covered) {
        // Already there.
      } else if (!w->update) {
        // The window takes over the region; add is cleared so that the clean-up below does not
        // delete it.
        w->update = add;
        add = nullptr;
      } else {
        CombineRgn(w->update, w->update, add, RGN_OR);
      }
      if (flags & RDW_ERASE) w->flags |= kEraseNeeded;
    }
    // Outside the test for an empty share, because a window whose client area is empty can still
    // have a frame to paint.
    if ((flags & RDW_FRAME) && HasFrame(w)) w->flags |= kNcDirty;
  } else if (flags & RDW_VALIDATE) {
    if (w->update) {
      if (!rgn) {
        DeleteObject(w->update);
        w->update = nullptr;
      } else {
        // add cannot be null here: covered needs RDW_INVALIDATE, and this branch runs only without
        // it.
        CombineRgn(w->update, w->update, add, RGN_DIFF);
        RECT u;
        // NeedsPaintLocked goes by the pointer alone, so an empty region left here would keep
        // asking for WM_PAINT with nothing to paint.
        if (GetRgnBox(w->update, &u) == NULLREGION) {
          DeleteObject(w->update);
          w->update = nullptr;
        }
      }
    }
    if (flags & RDW_NOFRAME) w->flags &= ~kNcDirty;
    else if ((flags & RDW_FRAME) && !rgn) w->flags &= ~kNcDirty;
    if (flags & RDW_NOERASE) w->flags &= ~kEraseNeeded;
    // Without an update region there is nothing left to erase, so the request must not survive
    // until the next invalidation.
    if (!w->update) w->flags &= ~kEraseNeeded;
  }
  if (add) DeleteObject(add);
  UpdatePaintStateLocked(w);
  // A parent without WS_CLIPCHILDREN paints across its children, so they have to paint again after
  // it. One that clips them leaves them alone unless RDW_ALLCHILDREN is given.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  // A child that clips its siblings draws nothing where one above it lies:
  // its share there needs no painting (documents stacked on one page). What
  // a sibling uncovers later, by moving, hiding or going below, is
  // invalidated then.
  const bool plainInvalidate =
      (flags & RDW_INVALIDATE) && !(flags & (RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT));
  std::vector<RECT> cover;  // visible unshaped children met so far, none inside another
  const auto underCover = [&](const RECT& r) {
    return std::any_of(cover.begin(), cover.end(), [&](const RECT& c) {
      return c.left <= r.left && c.top <= r.top && c.right >= r.right && c.bottom >= r.bottom;
    });
  };
  // Shaped children are left out because they may show what lies below them. Under validation or
  // internal paint requests nothing is collected, so every visible child is looked at.
  const auto covers = [&](Window* c) {
    if (!plainInvalidate || c->windowRgn || IsRectEmpty(&c->wnd) || underCover(c->wnd)) return;
    cover.push_back(c->wnd);
  };
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    RECT cw = c->wnd;  // parent client coordinates
    const bool clipped = plainInvalidate && (c->style & WS_CLIPSIBLINGS);
    if (clipped && underCover(cw)) continue;
    HRGN part = CreateRectRgnIndirect(&cw);
    if (rgn) CombineRgn(part, part, rgn, RGN_AND);
    else CombineRgn(part, part, part, RGN_COPY);
    RECT pb;
    // The bounds of the share are tested as well, as a child only partly covered may have its
    // whole share hidden. With (0,0,100,100) above, a child at (0,0,200,100) and a request for
    // (10,10,50,50), the lower child is skipped.
    if (GetRgnBox(part, &pb) != NULLREGION && !(clipped && underCover(pb))) {
      // The child's share, in its client coordinates; the frame when the share reaches it.
      RECT inner = c->client;
      // A share that reaches outside the client rectangle touches the frame: with a client of
      // (4,24,196,96), a share of (0,0,50,50) does so and adds RDW_FRAME.
      bool frameHit = !(pb.left >= inner.left && pb.top >= inner.top && pb.right <= inner.right &&
                        pb.bottom <= inner.bottom);
      OffsetRgn(part, -c->client.left, -c->client.top);
      UINT cf = flags;
      if (frameHit && (flags & RDW_INVALIDATE)) cf |= RDW_FRAME;
      // Null is passed on when everything was asked for, which lets the child take the covered
      // shortcut too; that shortcut never applies to a given region.
      InvalidateTreeLocked(c, rgn ? part : nullptr, cf, false);
    }
    DeleteObject(part);
    // Comes after the child's own turn so that it does not cover itself, and counts only for the
    // children after it, which lie lower.
    covers(c);
  }
}

// Sends WM_ERASEBKGND outside BeginPaint, with a DC clipped to the pending update region so that
// valid pixels stay. The region is not used up: WM_PAINT still follows for it.
void SendErase(HWND hwnd) {
  HDC hdc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_USESTYLE_INTERNAL | DCX_INTERSECTUPDATE);
  if (hdc) {
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    ReleaseDC(hwnd, hdc);
  }
}

// RDW_UPDATENOW / RDW_ERASENOW for a window and (when asked) its children.
void PaintNow(HWND hwnd, bool paint, bool children) {
  // The state is read under the lock and the messages are sent after it is released, as a window
  // procedure can run arbitrary code. Hence the fresh lookup of the handle before each further
  // step.
  bool nc = false, erase = false, needs = false;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || !ReallyVisibleLocked(w)) return;
    nc = (w->flags & kNcDirty) != 0;
    erase = (w->flags & kEraseNeeded) && w->update;
    needs = NeedsPaintLocked(w);
  }
  if (paint) {
    if (needs) SendMessage(hwnd, WM_PAINT, 0, 0);
  } else {
    if (nc) {
      {
        Guard g(Lock());
        Window* w = FindLocked(hwnd);
        if (!w) return;
        // Cleared before the message is sent, so that a frame invalidation made by the handler
        // stays pending and is not wiped afterwards.
        w->flags &= ~kNcDirty;
        UpdatePaintStateLocked(w);
      }
      SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    if (erase) {
      {
        Guard g(Lock());
        Window* w = FindLocked(hwnd);
        if (!w) return;
        w->flags &= ~kEraseNeeded;
      }
      SendErase(hwnd);
    }
  }
  if (!children) return;
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    // The handles are copied first because handlers may create, destroy or reorder children during
    // the walk. A child that is gone by its turn is dropped by the lookup at the top of PaintNow.
    for (Window* c : w->children) kids.push_back(c->handle);
  }
  for (HWND c : kids) PaintNow(c, paint, true);
}

}  // namespace

void InvalidateLocked(Window* w, HRGN rgn, UINT flags) { InvalidateTreeLocked(w, rgn, flags, true); }

// Finds the next window of q that needs WM_PAINT. Nothing is cleared here, so the same window
// comes back until its paint state is cleared. A filter of -1 is treated like none.
Window* FindPaintWindowLocked(ThreadQueue* q, HWND filter) {
  if (q->paintCount <= 0) return nullptr;
  Window* root = DesktopLocked();
  if (filter && filter != reinterpret_cast<HWND>(-1)) {
    root = FindLocked(filter);
    if (!root) return nullptr;
    // The filter window needs the full visibility test because its ancestors have not been walked.
    if (root->queue == q && NeedsPaintLocked(root) && ReallyVisibleLocked(root)) return root;
  }
  // Parents before their children, top of the z-order first.
  std::vector<Window*> stack(root->children.rbegin(), root->children.rend());
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    // A hidden window takes its whole subtree out of the search.
    if (!(w->style & WS_VISIBLE)) continue;
    if (w->queue == q && NeedsPaintLocked(w)) return w;
    // Pushed in reverse so that the topmost comes off first: children A, B, C go on as C, B, A.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// Adds r, in surface coordinates, to what the next flush presents. Only one bounding rectangle is
// kept: (0,0,10,10) and (90,90,100,100) together give (0,0,100,100).
void MarkDirtyLocked(Window* s, const RECT& r) {
  if (!s || !s->surface || IsRectEmpty(&r)) return;
  if (IsRectEmpty(&s->dirty)) s->dirty = r;
  else UnionRect(&s->dirty, &s->dirty, &r);
  DirtySurfaces().insert(s);
  g_anyDirty.store(true, std::memory_order_release);
}

void FlushSurfaces() {
  if (!g_anyDirty.load(std::memory_order_acquire)) return;
  Guard g(Lock());
  auto& set = DirtySurfaces();
  // Cleared under the lock, before the set is emptied; a thread marking a surface later has to
  // wait for the lock and sets it again. The set itself is protected by the lock, so relaxed order
  // is enough.
  g_anyDirty.store(false, std::memory_order_relaxed);
  if (set.empty()) return;
  for (Window* s : set) {
    if (s->surface && !IsRectEmpty(&s->dirty)) s->surface->Present(s->dirty);
    // Reset so that the next mark starts a new rectangle instead of growing the one already
    // presented.
    s->dirty = RECT{};
  }
  set.clear();
}

// Gives a surface to a direct child of the desktop that is not message-only and has none yet. The
// backend may return null, so callers test w->surface afterwards.
void CreateSurfaceLocked(Window* w) {
  if (w->surface || w->parent != G().desktop || (w->flags & kMessageOnly)) return;
  display::SurfaceInfo info;
  info.hwnd = w->handle;
  info.rect = ScreenWindowRectLocked(w);
  info.style = w->style;
  info.exStyle = w->exStyle;
  info.popup = (w->style & WS_POPUP) != 0;
  info.floatingTool = (w->flags & kFloatingTool) != 0;
  info.owner = w->owner ? w->owner->handle : nullptr;
  if (!w->owner) info.foreignOwner = w->foreignNative;
  info.title = w->text;
  w->surface = display::Current().CreateSurface(info);
  w->surfaceRect = info.rect;
  // A new surface counts as not shown; SyncSurfaceLocked then sees the difference for a visible
  // window and calls Show.
  w->flags &= ~kMapped;
  if (w->surface) {
    if (w->windowRgn) w->surface->SetShape(w->windowRgn);
    // The other surfaces keep their order: the new one goes under the
    // nearest window above it that has a surface.
    display::Surface* above = nullptr;
    // The last surface met before w is the nearest above it. It stays null when no window above
    // has one.
    for (Window* c : DesktopLocked()->children) {
      if (c == w) break;
      if (c->surface) above = c->surface.get();
    }
    w->surface->PlaceBelow(above);
  }
}

// Brings the surface in line with the window's parent, rectangle and visibility. It compares with
// what was last passed on and acts only on differences, so calling it again without a change does
// nothing.
void SyncSurfaceLocked(Window* w) {
  bool wants = w->parent == G().desktop && !(w->flags & kMessageOnly);
  if (!wants) {
    if (w->surface) {
      // The window is taken out of the dirty set before its surface goes, for example when it has
      // been given another parent.
      DirtySurfaces().erase(w);
      w->surface.reset();
      w->flags &= ~kMapped;
    }
    return;
  }
  if (!w->surface) CreateSurfaceLocked(w);
  if (!w->surface) return;
  RECT r = ScreenWindowRectLocked(w);
  if (!EqualRect(&r, &w->surfaceRect)) {
    w->surface->Configure(r);
    w->surfaceRect = r;
  }
  // With redraw turned off a window stays shown even when WS_VISIBLE is missing from its style.
  bool show = (w->style & WS_VISIBLE) || (w->flags & kRedrawOff);
  if (show != ((w->flags & kMapped) != 0)) {
    if (show) {
      // What was painted so far goes up with the window.
      if (!IsRectEmpty(&w->dirty)) {
        w->surface->Present(w->dirty);
        w->dirty = RECT{};
        DirtySurfaces().erase(w);
      }
      w->flags |= kMapped;
    } else {
      w->flags &= ~kMapped;
    }
    w->surface->Show(show);
  }
}

// Goes from the topmost window down and puts each surface below the previous one; the first gets
// null as its neighbour above.
void RestackSurfacesLocked() {
  display::Surface* above = nullptr;
  for (Window* c : DesktopLocked()->children) {
    if (!c->surface) continue;
    c->surface->PlaceBelow(above);
    above = c->surface.get();
  }
}

void DestroySurface(Window* w) { w->surface.reset(); }

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

namespace {

// Makes a DC for hwnd. Locked.
HDC MakeDCLocked(Window* w, DWORD flags, HRGN clip /* client or window coords */) {
  // Three coordinate systems meet here: regions passed in count from the client or window corner,
  // the clipping is worked out on the screen, and the DC needs positions within the surface
  // bitmap.
  const bool window = (flags & DCX_WINDOW) != 0;
  Window* s = SurfaceWindowLocked(w);
  if (w == G().desktop) {
    HDC hdc = NvGdiCreateScreenDC();
    if (hdc) Dcs()[hdc] = DcRecord{w->handle, nullptr, true};
    return hdc;
  }
  if (!s) {
    // No surface (message-only windows): a DC that draws nowhere.
    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc) Dcs()[hdc] = DcRecord{w->handle, nullptr, false};
    return hdc;
  }
  HDC hdc = NvGdiCreateSurfaceDC(s->surface->Bitmap());
  if (!hdc) return nullptr;
  RECT sr = ScreenWindowRectLocked(s);
  POINT o = window ? WindowOriginLocked(w) : ClientOriginLocked(w);
  // The DC's origin is an offset into the surface: for a top-level window at (100,50) and a child
  // client area at (130,90) it is (30,40).
  NvGdiSetSurfaceDCOrigin(hdc, o.x - sr.left, o.y - sr.top);
  HRGN vis = VisibleRegionLocked(w, window, flags);
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    HRGN c = CreateRectRgn(0, 0, 0, 0);
    // Works on a copy, so the caller's region is neither moved nor used up.
    CombineRgn(c, clip, nullptr, RGN_COPY);
    OffsetRgn(c, o.x, o.y);
    CombineRgn(vis, vis, c, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
    DeleteObject(c);
  }
  if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
    HRGN u = CreateRectRgn(0, 0, 0, 0);
    if (w->update) CombineRgn(u, w->update, nullptr, RGN_COPY);
    // The update region is always in client coordinates, so even a window DC needs the client
    // origin here rather than o.
    POINT co = ClientOriginLocked(w);
    OffsetRgn(u, co.x, co.y);
    CombineRgn(vis, vis, u, (flags & DCX_INTERSECTUPDATE) ? RGN_AND : RGN_DIFF);
    DeleteObject(u);
  }
  OffsetRgn(vis, -sr.left, -sr.top);
  NvGdiSetSurfaceDCVisRgn(hdc, vis);
  DeleteObject(vis);
  Dcs()[hdc] = DcRecord{w->handle, s->handle, false};
  w->dcCount++;
  return hdc;
}

// Makes a DC for a window, or for the desktop when hwnd is null. With DCX_USESTYLE_INTERNAL the
// clipping flags are added from the class and window styles; otherwise the caller's flags are used
// as they are.
HDC GetDCInternal(HWND hwnd, HRGN clip, DWORD flags) {
  Guard g(Lock());
  Window* w = hwnd ? GetLocked(hwnd) : DesktopLocked();
  if (!w) return nullptr;
  if (flags & DCX_USESTYLE_INTERNAL) {
    // A window DC gets no parent or child clipping from the styles, only sibling clipping.
    if (!(flags & DCX_WINDOW)) {
      if (w->cls->style & CS_PARENTDC) flags |= DCX_PARENTCLIP;
      if ((w->style & WS_CLIPCHILDREN) && !(w->style & WS_MINIMIZE)) flags |= DCX_CLIPCHILDREN;
    }
    if (w->style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
  }
  return MakeDCLocked(w, flags, clip);
}

}  // namespace

extern "C" {

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hWnd) hWnd = GetDesktopWindow();
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)) {
      if (w == G().desktop) {
        // The desktop itself has no update region; its windows get theirs.
        if (flags & RDW_ALLCHILDREN) {
          for (Window* c : w->children) {
            HRGN part = nullptr;
            if (hrgnUpdate || lprcUpdate) {
              part = CreateRectRgn(0, 0, 0, 0);
              if (hrgnUpdate) CombineRgn(part, hrgnUpdate, nullptr, RGN_COPY);
              else SetRectRgn(part, lprcUpdate->left, lprcUpdate->top, lprcUpdate->right, lprcUpdate->bottom);
              // The request is in screen coordinates here, so each top-level window gets its own
              // copy, moved into its client coordinates. A region takes precedence over a
              // rectangle.
              OffsetRgn(part, -c->client.left, -c->client.top);
            }
            InvalidateLocked(c, part, flags);
            if (part) DeleteObject(part);
          }
        }
      } else if (ReallyVisibleLocked(w) || (flags & RDW_VALIDATE)) {
        HRGN rgn = nullptr;
        if (hrgnUpdate) {
          rgn = CreateRectRgn(0, 0, 0, 0);
          CombineRgn(rgn, hrgnUpdate, nullptr, RGN_COPY);
        } else if (lprcUpdate) {
          rgn = CreateRectRgnIndirect(lprcUpdate);
        }
        InvalidateLocked(w, rgn, flags);
        if (rgn) DeleteObject(rgn);
      }
    }
  }
  // Worked out again for the immediate paint, under a new lock; if the window has gone, children
  // stays false and PaintNow returns at once.
  bool children = (flags & RDW_ALLCHILDREN) != 0;
  if (!(flags & RDW_NOCHILDREN) && !children) {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    children = w && !(w->style & WS_CLIPCHILDREN);
  }
  if (flags & RDW_UPDATENOW) {
    // WM_PAINT straight away; its BeginPaint sends the frame and erase messages.
    PaintNow(hWnd, true, children);
  } else if (flags & RDW_ERASENOW) {
    PaintNow(hWnd, false, children);
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  // Children keep their own update regions. Validating the whole window also cancels a pending
  // internal paint, which a partial validation leaves alone.
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | (lpRect ? 0 : RDW_NOINTERNALPAINT));
}

BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  bool any, erase = false;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return FALSE;
    RECT r{};
    // The bounding box of the region; it stays all zero when nothing is pending.
    if (w->update) GetRgnBox(w->update, &r);
    any = w->update != nullptr;
    if (lpRect) *lpRect = r;
    if (bErase && any && (w->flags & kEraseNeeded)) {
      // Cleared under the lock so that two callers do not both erase; the message goes out after
      // the lock is released.
      w->flags &= ~kEraseNeeded;
      erase = true;
    }
  }
  if (erase) SendErase(hWnd);
  return any ? TRUE : FALSE;
}

int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  int kind;
  bool erase = false;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    // A bad window or a null region gives ERROR; otherwise the result is the kind of region,
    // NULLREGION when nothing is pending.
    if (!w || !hRgn) return ERROR;
    if (w->update) {
      CombineRgn(hRgn, w->update, nullptr, RGN_COPY);
    } else {
      SetRectRgn(hRgn, 0, 0, 0, 0);
    }
    RECT b;
    kind = GetRgnBox(hRgn, &b);
    if (bErase && w->update && (w->flags & kEraseNeeded)) {
      w->flags &= ~kEraseNeeded;
      erase = true;
    }
  }
  if (erase) SendErase(hWnd);
  return kind;
}

int WINAPI ExcludeUpdateRgn(HDC hDC, HWND hWnd) {
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) {
      DeleteObject(u);
      return ERROR;
    }
    if (w->update) CombineRgn(u, w->update, nullptr, RGN_COPY);
  }
  // With nothing pending u is empty and the clipping stays as it was. Otherwise drawing through
  // hDC keeps off the area the coming WM_PAINT will cover.
  int r = ExtSelectClipRgn(hDC, u, RGN_DIFF);
  DeleteObject(u);
  return r;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Works in two locked steps with WM_NCPAINT between them. The update region is taken only in the
// second, so what the frame handler invalidates is part of this paint. Null comes back if that
// handler destroyed the window.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) return nullptr;
  bool nc;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return nullptr;
    nc = (w->flags & kNcDirty) != 0;
    w->flags &= ~kNcDirty;
    UpdatePaintStateLocked(w);
  }
  if (nc) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  HideCaret(hWnd);  // FALSE (and no effect) when the caret is elsewhere
  HRGN update = nullptr;
  bool erase;
  HDC hdc;
  RECT paint{};
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return nullptr;
    // The region moves from the window to this function. With it gone from the window, whatever is
    // invalidated from here on starts a new region and leads to another WM_PAINT.
    update = w->update;
    w->update = nullptr;
    erase = (w->flags & kEraseNeeded) != 0;
    w->flags &= ~(kEraseNeeded | kInternalPaint);
    w->flags |= kInPaint;
    UpdatePaintStateLocked(w);
    // Called with nothing pending, BeginPaint still gives a DC, but one clipped to nothing.
    if (!update) update = CreateRectRgn(0, 0, 0, 0);
    RECT box = ClientBox(w);
    GetRgnBox(update, &paint);
    // The client area may have shrunk since the invalidation, so the rectangle is cut to its
    // present size.
    IntersectRect(&paint, &paint, &box);
    DWORD flags = DCX_INTERSECTRGN;
    if (w->cls->style & CS_PARENTDC) flags |= DCX_PARENTCLIP;
    if (w->style & WS_CLIPCHILDREN) flags |= DCX_CLIPCHILDREN;
    if (w->style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
    // The region goes in as a clip, since w->update is already null and DCX_INTERSECTUPDATE would
    // leave nothing to draw on.
    hdc = MakeDCLocked(w, flags, update);
  }
  DeleteObject(update);
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = paint;
  lpPaint->fRestore = FALSE;
  lpPaint->fIncUpdate = FALSE;
  lpPaint->fErase = TRUE;
  // A handler that returns nonzero has erased the background; zero leaves fErase TRUE, which tells
  // the painter to do it.
  if (erase && hdc) lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  else lpPaint->fErase = FALSE;
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  {
    Guard g(Lock());
    // The window may have been destroyed while painting; the DC is still released below.
    if (Window* w = FindLocked(hWnd)) w->flags &= ~kInPaint;
  }
  if (lpPaint->hdc) ReleaseDC(hWnd, lpPaint->hdc);
  // Pairs with the HideCaret in BeginPaint, after the DC is released.
  ShowCaret(hWnd);
  return TRUE;
}

HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  HDC hdc = GetDCInternal(hWnd, hrgnClip, flags);
  // The clip region belongs to the system once given.
  if (hrgnClip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) DeleteObject(hrgnClip);
  return hdc;
}

HDC WINAPI GetDC(HWND hWnd) {
  if (!hWnd) return GetDCInternal(nullptr, nullptr, 0);
  return GetDCInternal(hWnd, nullptr, DCX_USESTYLE_INTERNAL | DCX_CACHE);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  if (!hWnd) return GetDCInternal(nullptr, nullptr, 0);
  return GetDCInternal(hWnd, nullptr, DCX_USESTYLE_INTERNAL | DCX_WINDOW | DCX_CACHE);
}

// The window argument is ignored; the DC's own record counts. A DC that is not recorded, or
// already released, gives 0.
int WINAPI ReleaseDC(HWND, HDC hDC) {
  DcRecord rec;
  bool screen = false;
  RECT drawn{};
  {
    Guard g(Lock());
    auto it = Dcs().find(hDC);
    if (it == Dcs().end()) return 0;
    rec = it->second;
    Dcs().erase(it);
    screen = rec.screen;
    if (Window* w = FindLocked(rec.hwnd)) w->dcCount--;
    if (!screen && rec.surfaceHwnd) {
      // What the DC could reach is what may have changed.
      Window* s = FindLocked(rec.surfaceHwnd);
      RECT box;
      POINT org{0, 0};
      // Origin and clip box are read from the DC itself, so this has to come before DeleteDC.
      NvGdiGetSurfaceDCOrigin(hDC, &org);
      if (GetClipBox(hDC, &box) != ERROR) {
        // The clip box is logical; the origin gives the surface position.
        POINT vo{0, 0}, wo{0, 0};
        GetViewportOrgEx(hDC, &vo);
        GetWindowOrgEx(hDC, &wo);
        // With a surface origin of (30,40), no viewport offset and a window origin of (0,10), the
        // clip box (0,10,50,60) moves by (30,30) to (30,40,80,90) on the surface.
        OffsetRect(&box, org.x + vo.x - wo.x, org.y + vo.y - wo.y);
        // Mapping modes other than MM_TEXT: take the whole surface.
        if (GetMapMode(hDC) != MM_TEXT && s) box = RECT{0, 0, s->wnd.right - s->wnd.left, s->wnd.bottom - s->wnd.top};
        drawn = box;
      }
      if (s) MarkDirtyLocked(s, drawn);
    }
  }
  // What a screen DC has touched is not tracked, so the whole screen is reported.
  if (screen) {
    SIZE sz = display::Current().ScreenSize();
    display::Current().DesktopDrawn(RECT{0, 0, sz.cx, sz.cy});
  }
  DeleteDC(hDC);
  return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  Guard g(Lock());
  auto it = Dcs().find(hDC);
  return it == Dcs().end() ? nullptr : it->second.hwnd;
}

// Moves the pixels, carries the pending update region and child windows along, and reports what is
// left without valid pixels. For a client area 100 high, fully visible, and dy = -10, the moved
// area is rows 0 to 90 and rows 90 to 100 become invalid.
int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                          LPRECT prcUpdate, UINT flags) {
  RECT client, scroll, clip;
  std::vector<std::pair<HWND, RECT>> kids;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return ERROR;
    client = ClientBox(w);
    scroll = client;
    if (prcScroll) IntersectRect(&scroll, prcScroll, &client);
    clip = client;
    if (prcClip) IntersectRect(&clip, prcClip, &client);
    if (flags & SW_SCROLLCHILDREN) {
      for (Window* c : w->children) {
        RECT cr = c->wnd;
        RECT x;
        // Without a scroll rectangle every child moves; with one, only those that touch it.
        if (!prcScroll || IntersectRect(&x, &cr, &scroll)) kids.push_back({c->handle, cr});
      }
    }
  }
  // Pixels move within what is visible of the window (client coordinates).
  HRGN vis;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return ERROR;
    DWORD f = DCX_CLIPSIBLINGS;
    if (w->style & WS_CLIPCHILDREN) f |= DCX_CLIPCHILDREN;
    vis = VisibleRegionLocked(w, false, f);
    POINT o = ClientOriginLocked(w);
    OffsetRgn(vis, -o.x, -o.y);
  }
  HDC hdc = GetDCEx(hWnd, nullptr, DCX_CACHE | DCX_USESTYLE_INTERNAL);
  RECT src;
  IntersectRect(&src, &scroll, &clip);
  HRGN moved = CreateRectRgnIndirect(&src);
  // Cut to the visible part before the shift, because only visible pixels can be copied, and again
  // after it, because only visible places can receive them. A spot whose source was covered
  // therefore ends up invalid.
  CombineRgn(moved, moved, vis, RGN_AND);
  OffsetRgn(moved, dx, dy);
  HRGN dstArea = CreateRectRgnIndirect(&clip);
  CombineRgn(moved, moved, dstArea, RGN_AND);
  CombineRgn(moved, moved, vis, RGN_AND);
  if (hdc) {
    SaveDC(hdc);
    ExtSelectClipRgn(hdc, moved, RGN_AND);
    BitBlt(hdc, src.left + dx, src.top + dy, src.right - src.left, src.bottom - src.top, hdc, src.left, src.top,
           SRCCOPY);
    RestoreDC(hdc, -1);
    ReleaseDC(hWnd, hdc);
  }
  // Everything in the scrolled area that did not get valid pixels.
  HRGN invalid = CreateRectRgnIndirect(&src);
  HRGN scrolledTo = CreateRectRgnIndirect(&scroll);
  OffsetRgn(scrolledTo, 0, 0);
  CombineRgn(invalid, invalid, scrolledTo, RGN_OR);
  CombineRgn(invalid, invalid, dstArea, RGN_AND);
  CombineRgn(invalid, invalid, moved, RGN_DIFF);
  // The pending update region travels with the pixels.
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    // The part of the pending region inside the source is taken out, shifted and put back within
    // the clip. With dy = -10, rows 40 to 50 waiting for paint become rows 30 to 40; otherwise the
    // stale pixels copied there would pass for valid.
    if (w && w->update) {
      HRGN inside = CreateRectRgnIndirect(&src);
      CombineRgn(inside, inside, w->update, RGN_AND);
      CombineRgn(w->update, w->update, inside, RGN_DIFF);
      OffsetRgn(inside, dx, dy);
      CombineRgn(inside, inside, dstArea, RGN_AND);
      CombineRgn(w->update, w->update, inside, RGN_OR);
      DeleteObject(inside);
    }
  }
  int kind = NULLREGION;
  RECT box{};
  kind = GetRgnBox(invalid, &box);
  if (hrgnUpdate) CombineRgn(hrgnUpdate, invalid, nullptr, RGN_COPY);
  if (prcUpdate) *prcUpdate = box;
  // The children move after the copy, to positions worked out from the rectangles saved at the
  // start.
  for (auto& [child, r] : kids)
    SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  if (flags & (SW_INVALIDATE | SW_ERASE)) {
    RedrawWindow(hWnd, nullptr, invalid,
                 RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                     ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
  }
  DeleteObject(vis);
  DeleteObject(moved);
  DeleteObject(dstArea);
  DeleteObject(invalid);
  DeleteObject(scrolledTo);
  return kind;
}

BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  // Without lpRect the child windows scroll along; with one, only the pixels move.
  return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
                     LPRECT lprcUpdate) {
  RECT clipBox;
  if (GetClipBox(hDC, &clipBox) == ERROR) return FALSE;
  RECT scroll = lprcScroll ? *lprcScroll : clipBox;
  RECT clip = lprcClip ? *lprcClip : clipBox;
  RECT src;
  IntersectRect(&src, &scroll, &clip);
  SaveDC(hDC);
  IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
  BitBlt(hDC, src.left + dx, src.top + dy, src.right - src.left, src.bottom - src.top, hDC, src.left, src.top,
         SRCCOPY);
  RestoreDC(hDC, -1);
  HRGN invalid = CreateRectRgnIndirect(&src);
  RECT dst = src;
  OffsetRect(&dst, dx, dy);
  HRGN d = CreateRectRgnIndirect(&dst);
  HRGN c = CreateRectRgnIndirect(&clip);
  // The source minus where it went, within the clip: with both rectangles 100 wide and dx = 10,
  // the pixels land at 10 to 110 and columns 0 to 10 are reported. Unlike ScrollWindowEx, this
  // goes by rectangles and does not look for covered source pixels.
  CombineRgn(invalid, invalid, d, RGN_DIFF);
  CombineRgn(invalid, invalid, c, RGN_AND);
  if (hrgnUpdate) CombineRgn(hrgnUpdate, invalid, nullptr, RGN_COPY);
  if (lprcUpdate) GetRgnBox(invalid, lprcUpdate);
  DeleteObject(invalid);
  DeleteObject(d);
  DeleteObject(c);
  return TRUE;
}

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  bool topLevel;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return 0;
    // The window owns its region, so the old one is deleted before the new one is stored. A null
    // hRgn removes the shape.
    if (w->windowRgn) DeleteObject(w->windowRgn);
    w->windowRgn = hRgn;  // the window owns it now
    topLevel = w->surface != nullptr;
    if (w->surface) w->surface->SetShape(hRgn);
  }
  if (bRedraw) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
    // A child shares its root's surface, so the parent has to paint what the new shape uncovers.
    // The rectangle used is already in the parent's client coordinates.
    if (!topLevel) {
      HWND parent = GetAncestor(hWnd, GA_PARENT);
      RECT r;
      {
        Guard g(Lock());
        Window* w = FindLocked(hWnd);
        r = w ? w->wnd : RECT{};
      }
      RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
  return 1;
}

int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  // A window without a shape gives ERROR, not an empty region.
  if (!w || !hRgn || !w->windowRgn) return ERROR;
  return CombineRgn(hRgn, w->windowRgn, nullptr, RGN_COPY);
}

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  Guard g(Lock());
  Window* w = GetLocked(hwnd);
  if (!w) return FALSE;
  if (!(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Kept in the window so that GetLayeredWindowAttributes can return them; the surface is told
  // only if there is one.
  w->layeredKey = crKey;
  w->layeredAlpha = bAlpha;
  w->layeredFlags = dwFlags & (LWA_COLORKEY | LWA_ALPHA);
  if (w->surface) w->surface->SetLayered(crKey, bAlpha, w->layeredFlags);
  return TRUE;
}

BOOL WINAPI NvSetFloatingToolWindow(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return FALSE;
  // Only a popup with an owner qualifies.
  if (!(w->style & WS_POPUP) || !w->owner) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (w->flags & kFloatingTool) return TRUE;
  // Remembered in the window, so that a surface created later gets it from CreateSurfaceLocked;
  // one that already exists is told directly.
  w->flags |= kFloatingTool;
  if (w->surface) w->surface->SetFloatingTool();
  return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
  Guard g(Lock());
  Window* w = GetLocked(hwnd);
  // Fails as well for a layered window with no color key or alpha in effect, since layeredFlags is
  // then zero.
  if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layeredFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcrKey) *pcrKey = w->layeredKey;
  if (pbAlpha) *pbAlpha = w->layeredAlpha;
  if (pdwFlags) *pdwFlags = w->layeredFlags;
  return TRUE;
}

BOOL WINAPI LockWindowUpdate(HWND hWndLock) {
  HWND unlocked = nullptr;
  {
    Guard g(Lock());
    if (hWndLock) {
      if (!GetLocked(hWndLock)) return FALSE;
      // One window at a time: a second lock fails until a call with null releases the first.
      if (G().lockedWindow) return FALSE;
      G().lockedWindow = hWndLock;
      return TRUE;
    }
    unlocked = G().lockedWindow;
    G().lockedWindow = nullptr;
  }
  // What was drawn meanwhile went nowhere: the window paints again.
  if (unlocked)
    RedrawWindow(unlocked, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

void WINAPI NvUserFlushSurfaces() { FlushSurfaces(); }

BOOL WINAPI FlashWindow(HWND hWnd, BOOL) { return hWnd == GetActiveWindow(); }

BOOL WINAPI DrawAnimatedRects(HWND, int, const RECT*, const RECT*) { return TRUE; }

}  // extern "C"

namespace nv::user::control {

// Gives the bitmap a window draws on and where its client area and frame start in it. For a
// top-level window at (100,50) with its client area at (104,74), the origins are (4,24) and (0,0).
// Each output may be null.
BOOL GetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin) {
  Guard g(Lock());
  Window* w = GetLocked(hwnd);
  if (!w) return FALSE;
  Window* s = SurfaceWindowLocked(w);
  if (!s) return FALSE;
  RECT sr = ScreenWindowRectLocked(s);
  if (bitmap) *bitmap = s->surface->Bitmap();
  POINT c = ClientOriginLocked(w), o = WindowOriginLocked(w);
  if (clientOrigin) *clientOrigin = POINT{c.x - sr.left, c.y - sr.top};
  if (windowOrigin) *windowOrigin = POINT{o.x - sr.left, o.y - sr.top};
  return TRUE;
}

}  // namespace nv::user::control
