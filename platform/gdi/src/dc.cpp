// Device contexts: creation, state, selection, coordinates, clipping, capabilities, and the
// surface seam that window and screen DCs are built on.
#include <algorithm>
#include <utility>

#include "gdi_control.h"
#include "gdi_internal.h"

namespace nv::gdi {

// ------------------------------------------------------------------ screen
namespace {
// The process-wide screen, guarded by m. An installed surface takes precedence over the default
// one, which is made on first use.
struct Desktop {
  std::mutex m;
  BitmapPtr installed;
  BitmapPtr deflt;
  NVDESKTOPUSE useHook = nullptr;
  void* useContext = nullptr;
};
Desktop& desktop() {
  // Allocated once and not freed, so it can still be used by code that runs while static objects
  // are being destroyed.
  static Desktop* d = new Desktop;
  return *d;
}
// Nesting of drawing calls on this thread (the recorder lists outer ones).
// Every drawing call counts, so the address is looked up once per call,
// behind a call the compiler cannot fold back into each use.
__attribute__((noinline)) int* threadDepth() {
  // One counter per thread: drawing on one thread does not make another thread's calls look
  // nested.
  thread_local int depth = 0;
  return &depth;
}
}  // namespace

// The caller gets shared ownership, so a surface it holds survives a replacement by
// NvGdiSetDesktopSurface or NvGdiSetDesktopSize. The mutex is not recursive, so this must not be
// called with Desktop::m held.
BitmapPtr desktopSurface() {
  Desktop& d = desktop();
  std::lock_guard<std::mutex> g(d.m);
  if (d.installed) return d.installed;
  if (!d.deflt) {
    d.deflt = newBitmap(1024, 768, false, 32);
    uint32_t bg = toPixel(sysColor(COLOR_BACKGROUND));
    for (int y = 0; y < d.deflt->s.h; ++y) fillPixels(d.deflt->s.row(y), d.deflt->s.w, bg);
  }
  return d.deflt;
}

// The hook and its context are read together under the lock but called after it is released, so
// the hook may itself call functions that take the lock, such as desktopSurface.
void desktopUse() {
  Desktop& d = desktop();
  NVDESKTOPUSE hook;
  void* context;
  {
    std::lock_guard<std::mutex> g(d.m);
    hook = d.useHook;
    context = d.useContext;
  }
  if (hook) hook(context);
}

int screenBpp() {
  const NvGdiHooks* hooks = NvGdiHooksSlot.load(std::memory_order_acquire);
  const int bpp = hooks ? hooks->screenBitsPixel() : 0;
  // Without hooks, or when they report zero or less, the screen counts as 32 bits deep.
  return bpp > 0 ? bpp : 32;
}

// ------------------------------------------------------------------ DCObj
BitmapObj* DCObj::target() {
  switch (type) {
    case Memory: return st.bitmap.obj.get();
    default: return surface.get();
  }
}

// The area drawing may touch, in device coordinates: the surface, cut by the visible region and by
// the clip. The result is cached, so whoever changes the clip, the origin or the visible region
// must call invalidateClip. The reference leads to the cached member and may change with the next
// call, so it is to be used under the DC's lock.
const Region& DCObj::clipRegion() {
  BitmapObj* t = target();
  if (!t) {
    effClip = Region();
    clipValid = false;
    return effClip;
  }
  // The surface and its size are part of the cache's key, so another target or a resized one
  // forces a rebuild even without invalidateClip.
  if (clipValid && clipSurface == t && clipW == t->s.w && clipH == t->s.h) return effClip;
  POINT o = devOrigin();
  // Device coordinates start at the DC's origin on the surface: an 800 by 600 surface with origin
  // (100, 50) spans -100 to 700 and -50 to 550.
  RECT dev{-o.x, -o.y, t->s.w - o.x, t->s.h - o.y};
  // A window's visible part and the clip are mostly single rectangles (a cell
  // clipped on each paint): intersect them in place, without building regions.
  const Region* visible = type != Memory && vis ? &*vis : nullptr;
  if ((!visible || visible->rects().size() <= 1) && (!st.clip || st.clip->rects().size() <= 1)) {
    auto cut = [&dev](const RECT& q) {
      dev = RECT{std::max(dev.left, q.left), std::max(dev.top, q.top), std::min(dev.right, q.right),
                 std::min(dev.bottom, q.bottom)};
    };
    if (visible) {
      // An empty region has no first rectangle to read, so it is tested before rects()[0].
      if (visible->empty()) dev = RECT{0, 0, 0, 0};
      else cut(RECT{visible->rects()[0].left - o.x, visible->rects()[0].top - o.y, visible->rects()[0].right - o.x,
                    visible->rects()[0].bottom - o.y});
    }
    if (st.clip) {
      if (st.clip->empty()) dev = RECT{0, 0, 0, 0};
      else cut(st.clip->rects()[0]);
    }
    effClip.setRect(dev);
    clipValid = true;
    clipSurface = t;
    clipW = t->s.w;
    clipH = t->s.h;
    return effClip;
  }
  Region r(dev);
  if (type != Memory && vis) {
    // Copied because offset works in place. The visible region is kept in surface coordinates and
    // has to be moved to device coordinates, while the clip is already in them.
    Region v = *vis;
    v.offset(-o.x, -o.y);
    r = Region::combine(r, v, RGN_AND);
  }
  if (st.clip) r = Region::combine(r, *st.clip, RGN_AND);
  effClip = std::move(r);
  clipValid = true;
  clipSurface = t;
  clipW = t->s.w;
  clipH = t->s.h;
  return effClip;
}

COLORREF DCObj::penColor() const {
  const PenObj* p = st.pen.obj.get();
  if (!p) return 0;
  // A DC pen has no colour of its own; it follows the colour set with SetDCPenColor in the DC that
  // uses it.
  return p->dcPen ? st.dcPen : p->color;
}

void resetState(DCState& st) {
  // The bitmap survives the reset, since it is what a memory DC draws on. The shared pointer taken
  // here keeps it alive while st is overwritten. The cached clip is not touched, so a DC already
  // in use needs invalidateClip afterwards.
  BitmapPtr keep = st.bitmap.obj;
  HGDIOBJ keepH = st.bitmap.h;
  st = DCState();
  st.bitmap.obj = keep;
  st.bitmap.h = keepH;
  st.pen.h = GetStockObject(BLACK_PEN);
  st.pen.obj = get<PenObj>(st.pen.h);
  st.brush.h = GetStockObject(WHITE_BRUSH);
  st.brush.obj = get<BrushObj>(st.brush.h);
  st.font.h = GetStockObject(SYSTEM_FONT);
  st.font.obj = get<FontObj>(st.font.h);
}

// ------------------------------------------------------------------ DrawScope
DrawScope::DrawScope(HDC hdc, bool writes) : writes_(writes), depth_(threadDepth()) {
  // Counted before the handle is checked, because the destructor takes one off in every case,
  // including after the early return below.
  ++*depth_;
  dc_ = get<DCObj>(hdc);
  if (!dc_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  // A DC's kind never changes, so the display's hook runs before the DC is locked.
  if (dc_->type == DCObj::Screen) desktopUse();
  // Held in a member, so the DC stays locked until the scope ends. The mutex is recursive, which
  // lets a drawing call use others on the same DC.
  lock_ = std::unique_lock<std::recursive_mutex>(dc_->m);
  // The desktop surface can be replaced between calls, so a screen DC picks up the current one at
  // each use and drops the clip worked out for the old one.
  if (dc_->type == DCObj::Screen) {
    BitmapPtr d = desktopSurface();
    if (d != dc_->surface) {
      dc_->surface = d;
      dc_->invalidateClip();
    }
  }
  bmp_ = dc_->target();
  if (bmp_ && bmp_->hasPacked()) bmp_->unpack();
  // Only the outermost call on a thread records: a drawing call made inside another finds a depth
  // of 2 and leaves rec_ unset.
  if (*depth_ == 1 && dc_->recorder) rec_ = dc_->recorder;
}

DrawScope::~DrawScope() {
  // The counterpart of the constructor's unpack, done while the DC is still locked. A scope opened
  // with writes set to false, as GetClipBox does, skips it because no pixel has changed.
  if (bmp_ && writes_ && bmp_->hasPacked()) bmp_->pack();
  --*depth_;
}

void DrawScope::record(const char* op, std::initializer_list<long> args, const std::string& text,
                       const std::string& state) {
  if (!rec_) return;
  NvGdiCall c;
  c.op = op;
  c.args.assign(args.begin(), args.end());
  c.text = text;
  c.state = state;
  rec_->add(std::move(c));
}

}  // namespace nv::gdi

using namespace nv::gdi;

namespace {
// A memory DC starts with the stock bitmap selected. The other kinds come back without a surface,
// which the caller has to set, and no kind has a handle until addObject gives it one.
DCPtr newDC(DCObj::Type t) {
  auto dc = std::make_shared<DCObj>(t);
  resetState(dc->st);
  if (t == DCObj::Memory) {
    BitmapPtr b = stockBitmap();
    dc->st.bitmap.obj = b;
    dc->st.bitmap.h = b ? b->handle : nullptr;
  }
  return dc;
}

// Runs f on the locked DC; returns fail when the handle is not a DC.
template <class F, class R>
R withDC(HDC hdc, R fail, F f) {
  // The local pointer keeps the DC alive while f runs, even if its handle is removed meanwhile.
  // Unlike DrawScope this neither runs the display's hook nor records, so it suits calls that
  // change state but draw nothing.
  DCPtr dc = get<DCObj>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fail;
  }
  std::lock_guard<std::recursive_mutex> g(dc->m);
  return f(*dc);
}

void setBitmapOwner(BitmapObj* b, void* dc) {
  // A stock bitmap may sit in many DCs at once, so its owner is not tracked. For others this mark
  // is what lets SelectObject refuse a bitmap held by another DC.
  if (b && !b->stock) b->selectedIn.store(dc);
}

// The region a DC's clip combines with when it has none: the whole device area.
Region deviceArea(DCObj& dc) {
  BitmapObj* t = dc.target();
  if (dc.type == DCObj::Screen && !t) t = desktopSurface().get();
  if (!t) return Region();
  POINT o = dc.devOrigin();
  return Region(RECT{-o.x, -o.y, t->s.w - o.x, t->s.h - o.y});
}

// Puts a new Region in place and does not edit the old one, because states stored by SaveDC share
// the pointer and must keep their clip. No value means no clip. The result describes the effective
// region, after cutting by the surface and the visible part.
int setClip(DCObj& dc, std::optional<Region> r) {
  if (r) dc.st.clip = std::make_shared<Region>(std::move(*r));
  else dc.st.clip.reset();
  dc.invalidateClip();
  if (dc.type == DCObj::Screen) dc.surface = desktopSurface();
  return dc.clipRegion().kind();
}

// Takes logical corners in either order and gives an ordered device rectangle.
RECT toDevice(DCObj& dc, int l, int t, int r, int b) {
  RECT q{l + dc.dx(), t + dc.dy(), r + dc.dx(), b + dc.dy()};
  normalizeRect(q);
  return q;
}
}  // namespace

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked for validity; the memory DC made is the same whichever one it
  // was, and null is accepted.
  if (hdc && !get<DCObj>(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HDC>(addObject(newDC(DCObj::Memory)));
}

HDC WINAPI NvGdiCreateScreenDC() {
  DCPtr dc = newDC(DCObj::Screen);
  dc->surface = desktopSurface();
  return static_cast<HDC>(addObject(dc));
}

HDC WINAPI NvGetScreenDC() { return NvGdiCreateScreenDC(); }

HDC WINAPI CreateDC(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm) {
  // Folds the letters of s alone to upper case, so what has to be written in upper case. Both
  // strings must end together: DISPLAY1 does not match DISPLAY.
  auto is = [](LPCSTR s, const char* what) {
    if (!s) return false;
    for (; *s && *what; ++s, ++what) {
      char c = *s;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != *what) return false;
    }
    return *s == 0 && *what == 0;
  };
  // Names that do not mean the display are passed on as printer names.
  if (is(pwszDriver, "DISPLAY") || (!pwszDriver && is(pwszDevice, "DISPLAY")) || is(pwszDevice, "\\\\.\\DISPLAY1"))
    return NvGdiCreateScreenDC();
  return createPrinterDC(pwszDevice, pszPort, static_cast<const DEVMODE*>(pdm));
}

BOOL WINAPI DeleteDC(HDC hdc) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HGDIOBJ owned = nullptr;
  std::shared_ptr<PrintJob> printer;
  {
    std::lock_guard<std::recursive_mutex> g(dc->m);
    // The bitmaps of the current and the saved states are released, or they would keep pointing at
    // this DC and no other DC could select them.
    if (dc->st.bitmap.obj) setBitmapOwner(dc->st.bitmap.obj.get(), nullptr);
    for (auto& s : dc->saved)
      if (s.bitmap.obj) setBitmapOwner(s.bitmap.obj.get(), nullptr);
    // Read before the state is cleared below. Only a DC that owns its bitmap, such as one from
    // CreateRecordingDC, deletes it along with itself.
    if (dc->ownsBitmap) owned = dc->st.bitmap.h;
    dc->saved.clear();
    dc->st = DCState();
    dc->recorder = nullptr;
    printer = std::move(dc->printer);  // released below, outside the DC's lock
  }
  removeObject(hdc);
  // Comes last, when neither the DC's state nor its handle refers to the bitmap any more.
  if (owned) DeleteObject(owned);
  return TRUE;
}

// Drops the saved states and restores the default attributes. The bitmap, the surface origin, the
// visible region and the recorder stay as they are.
BOOL WINAPI NvGdiResetDC(HDC hdc) {
  return withDC(hdc, FALSE, [](DCObj& dc) {
    dc.saved.clear();
    resetState(dc.st);
    dc.invalidateClip();
    return TRUE;
  });
}

int WINAPI SaveDC(HDC hdc) {
  return withDC(hdc, 0, [](DCObj& dc) {
    dc.saved.push_back(dc.st);
    // The depth after the push is the level RestoreDC expects, so the first save returns 1.
    return static_cast<int>(dc.saved.size());
  });
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  return withDC(hdc, FALSE, [nSavedDC](DCObj& dc) {
    int n = static_cast<int>(dc.saved.size());
    // Negative numbers count back from the newest: with three saved states, -1 is level 3 and -3
    // is level 1. Zero and anything outside 1 to n fail.
    int level = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
    if (level < 1 || level > n) return FALSE;
    BitmapObj* before = dc.st.bitmap.obj.get();
    dc.st = dc.saved[static_cast<size_t>(level - 1)];
    // The restored level goes too, along with those above it: restoring level 2 of 3 leaves one
    // saved state.
    dc.saved.resize(static_cast<size_t>(level - 1));
    // The owner marks follow the bitmap that is now selected, so the one given up can be selected
    // in another DC.
    if (before != dc.st.bitmap.obj.get()) {
      setBitmapOwner(before, nullptr);
      setBitmapOwner(dc.st.bitmap.obj.get(), &dc);
    }
    dc.invalidateClip();
    return TRUE;
  });
}

// Returns the handle that was selected before, which the caller needs to put it back. The state
// also shares ownership of the object, so it stays alive while selected.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DCPtr dc = get<DCObj>(hdc);
  ObjPtr o = getObject(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(dc->m);
  DCState& st = dc->st;
  switch (o->kind) {
    case kPen: {
      HGDIOBJ old = st.pen.h;
      st.pen = {h, std::static_pointer_cast<PenObj>(o)};
      return old;
    }
    case kBrush: {
      HGDIOBJ old = st.brush.h;
      st.brush = {h, std::static_pointer_cast<BrushObj>(o)};
      return old;
    }
    case kFont: {
      HGDIOBJ old = st.font.h;
      st.font = {h, std::static_pointer_cast<FontObj>(o)};
      return old;
    }
    case kBitmap: {
      // Screen, surface and printer DCs draw on a fixed surface, so a bitmap can be selected into
      // memory DCs alone.
      if (dc->type != DCObj::Memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto b = std::static_pointer_cast<BitmapObj>(o);
      if (b.get() == st.bitmap.obj.get()) return h;
      // A bitmap belongs to one DC at a time; one still marked by another DC is refused and the
      // selection stays as it was.
      void* owner = b->selectedIn.load();
      if (owner && owner != dc.get()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = st.bitmap.h;
      setBitmapOwner(st.bitmap.obj.get(), nullptr);
      st.bitmap = {h, b};
      setBitmapOwner(b.get(), dc.get());
      dc->invalidateClip();
      return old;
    }
    case kRegion: {
      // A region is copied into the clip and not kept selected, so the result is the clip's kind
      // cast to a handle, not an old object. The DC's lock is taken a second time inside, which
      // the recursive mutex allows.
      int kind = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  return withDC(hdc, static_cast<HGDIOBJ>(nullptr), [type](DCObj& dc) -> HGDIOBJ {
    switch (type) {
      case OBJ_PEN: return dc.st.pen.h;
      case OBJ_EXTPEN: return dc.st.pen.h;
      case OBJ_BRUSH: return dc.st.brush.h;
      case OBJ_FONT: return dc.st.font.h;
      // A DC that is not a memory DC reports the bitmap it draws on, or null when it has none.
      case OBJ_BITMAP: return dc.type == DCObj::Memory ? dc.st.bitmap.h : (dc.surface ? dc.surface->handle : nullptr);
      default: return nullptr;
    }
  });
}

// Defines a setter that returns the previous value and the matching getter. Values are stored
// unchecked; the fail value, cast to the attribute's type, reports a bad handle.
#define NV_DC_ATTR(Setter, Getter, Type, field, fail)                                                   \
  Type WINAPI Setter(HDC hdc, Type v) {                                                                 \
    return withDC(hdc, static_cast<Type>(fail), [v](DCObj& dc) { return std::exchange(dc.st.field, v); }); \
  }                                                                                                     \
  Type WINAPI Getter(HDC hdc) {                                                                         \
    return withDC(hdc, static_cast<Type>(fail), [](DCObj& dc) { return dc.st.field; });                 \
  }

NV_DC_ATTR(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
NV_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
NV_DC_ATTR(SetTextAlign, GetTextAlign, UINT, align, GDI_ERROR)
NV_DC_ATTR(SetDCBrushColor, GetDCBrushColor, COLORREF, dcBrush, CLR_INVALID)
NV_DC_ATTR(SetDCPenColor, GetDCPenColor, COLORREF, dcPen, CLR_INVALID)
NV_DC_ATTR(SetTextCharacterExtra, GetTextCharacterExtra, int, charExtra, 0x80000000)
#undef NV_DC_ATTR

int WINAPI SetBkMode(HDC hdc, int mode) {
  // An unknown mode is refused before the handle is looked at. The setters for ROP2, fill mode and
  // stretch mode below follow the same pattern, and 0 stands for failure in all of them.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return withDC(hdc, 0, [mode](DCObj& dc) { return std::exchange(dc.st.bkMode, mode); });
}
int WINAPI GetBkMode(HDC hdc) { return withDC(hdc, 0, [](DCObj& dc) { return dc.st.bkMode; }); }

int WINAPI SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return withDC(hdc, 0, [rop2](DCObj& dc) { return std::exchange(dc.st.rop2, rop2); });
}
int WINAPI GetROP2(HDC hdc) { return withDC(hdc, 0, [](DCObj& dc) { return dc.st.rop2; }); }

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return withDC(hdc, 0, [mode](DCObj& dc) { return std::exchange(dc.st.polyFill, mode); });
}
int WINAPI GetPolyFillMode(HDC hdc) { return withDC(hdc, 0, [](DCObj& dc) { return dc.st.polyFill; }); }

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return withDC(hdc, 0, [mode](DCObj& dc) { return std::exchange(dc.st.stretch, mode); });
}
int WINAPI GetStretchBltMode(HDC hdc) { return withDC(hdc, 0, [](DCObj& dc) { return dc.st.stretch; }); }

int WINAPI SetMapMode(HDC hdc, int iMode) {
  // Only MM_TEXT exists here: logical units are device pixels.
  if (iMode != MM_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return withDC(hdc, 0, [](DCObj& dc) { return std::exchange(dc.st.mapMode, MM_TEXT); });
}
int WINAPI GetMapMode(HDC hdc) { return withDC(hdc, 0, [](DCObj& dc) { return dc.st.mapMode; }); }

static BOOL setPoint(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT old, bool offset) {
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    POINT& p = dc.st.*field;
    // Copied out before the change, so the caller gets the previous point. The getters rely on
    // this: they pass an offset of (0, 0), which reads the point and leaves it as it was.
    if (old) *old = p;
    if (offset) {
      p.x += x;
      p.y += y;
    } else {
      p = POINT{x, y};
    }
    return TRUE;
  });
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DCState::brushOrg, x, y, lppt, false);
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return setPoint(hdc, &DCState::brushOrg, 0, 0, lppt, true);
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DCState::winOrg, x, y, lppt, false);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return setPoint(hdc, &DCState::winOrg, 0, 0, lppt, true);
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DCState::winOrg, x, y, lppt, true);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DCState::vpOrg, x, y, lppt, false);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return setPoint(hdc, &DCState::vpOrg, 0, 0, lppt, true);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DCState::vpOrg, x, y, lppt, true);
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return setPoint(hdc, &DCState::cur, 0, 0, lppt, true);
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    // A null array or a count of zero or less changes nothing and still succeeds.
    for (int i = 0; lppt && i < c; ++i) {
      lppt[i].x += dc.dx();
      lppt[i].y += dc.dy();
    }
    return TRUE;
  });
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    for (int i = 0; lppt && i < c; ++i) {
      lppt[i].x -= dc.dx();
      lppt[i].y -= dc.dy();
    }
    return TRUE;
  });
}

BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    *lppt = dc.devOrigin();
    return TRUE;
  });
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A printer answers for itself. All other DCs, memory DCs included, report the desktop's
  // figures.
  if (dc->printer) return printerCaps(*dc->printer, index);
  BitmapPtr screen = desktopSurface();
  int w = screen->s.w, h = screen->s.h;
  int bpp = screenBpp();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch: w / 96 * 25.4 in whole numbers, so a width of 1024 gives
    // 270.
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case HORZRES:
    case DESKTOPHORZRES:
    case PHYSICALWIDTH: return w;
    case VERTRES:
    case DESKTOPVERTRES:
    case PHYSICALHEIGHT: return h;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return bpp <= 8 ? 20 : -1;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel: the square root of 2592 is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    // At 8 bits or fewer the screen counts as a palette device, so 8 bits give 256 entries; deeper
    // screens report none.
    case SIZEPALETTE: return bpp <= 8 ? 1 << bpp : 0;
    case NUMRESERVED: return bpp <= 8 ? 20 : 0;
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV | (bpp <= 8 ? RC_PALETTE : 0);
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

// ------------------------------------------------------------------ clipping
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  Region src;
  if (hrgn) {
    RegionPtr r = get<RegionObj>(hrgn);
    if (!r) {
      SetLastError(ERROR_INVALID_HANDLE);
      return ERROR;
    }
    // The region is copied under its own lock, which is released before the DC is locked, so the
    // two locks are not held together here.
    std::lock_guard<std::mutex> g(r->m);
    src = r->rgn;
  } else if (mode != RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  std::lock_guard<std::recursive_mutex> g(dc->m);
  // A null region gets this far only with RGN_COPY and removes the clip altogether.
  if (!hrgn) return setClip(*dc, std::nullopt);
  if (mode == RGN_COPY) return setClip(*dc, std::move(src));
  // A DC without a clip stands for its whole device area, so combining has something to start
  // from. Regions are taken in device coordinates and not converted.
  Region cur = dc->st.clip ? *dc->st.clip : deviceArea(*dc);
  return setClip(*dc, Region::combine(cur, src, mode));
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return withDC(hdc, static_cast<int>(ERROR), [&](DCObj& dc) {
    Region rect(toDevice(dc, left, top, right, bottom));
    // Every cell of a list is clipped this way: combine with the current clip in
    // place instead of copying it first.
    if (dc.st.clip) return setClip(dc, Region::combine(*dc.st.clip, rect, RGN_AND));
    return setClip(dc, Region::combine(deviceArea(dc), rect, RGN_AND));
  });
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return withDC(hdc, static_cast<int>(ERROR), [&](DCObj& dc) {
    Region rect(toDevice(dc, left, top, right, bottom));
    Region cur = dc.st.clip ? *dc.st.clip : deviceArea(dc);
    return setClip(dc, Region::combine(cur, rect, RGN_DIFF));
  });
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  return withDC(hdc, static_cast<int>(ERROR), [&](DCObj& dc) {
    // With no clip there is nothing to move, and the call just reports the current kind. Otherwise
    // a copy is moved, because saved states may share the original.
    if (dc.st.clip) {
      Region r = *dc.st.clip;
      r.offset(x, y);
      return setClip(dc, std::move(r));
    }
    return dc.clipRegion().kind();
  });
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  // A DrawScope rather than withDC, so that a screen DC first adopts the current desktop surface
  // and the box matches it.
  DrawScope s(hdc, false);
  if (!s.ok() || !lprect) return ERROR;
  const Region& r = s.dc()->clipRegion();
  RECT b = r.box();
  if (r.empty()) b = RECT{0, 0, 0, 0};
  else OffsetRect(&b, -s.dc()->dx(), -s.dc()->dy());
  *lprect = b;
  return r.kind();
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  DCPtr dc = get<DCObj>(hdc);
  RegionPtr r = get<RegionObj>(hrgn);
  if (!dc || !r) return -1;
  std::lock_guard<std::recursive_mutex> g(dc->m);
  // Reports the clip alone, without the visible region or the surface's bounds: 0 when none is
  // set, 1 when it was copied and -1 for a bad handle.
  if (!dc->st.clip) return 0;
  std::lock_guard<std::mutex> g2(r->m);
  r->rgn = *dc->st.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  DrawScope s(hdc, false);
  if (!s.ok()) return FALSE;
  return s.dc()->clipRegion().contains(x + s.dc()->dx(), y + s.dc()->dy()) ? TRUE : FALSE;
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
  DrawScope s(hdc, false);
  if (!s.ok() || !lprect) return FALSE;
  RECT r = toDevice(*s.dc(), lprect->left, lprect->top, lprect->right, lprect->bottom);
  return s.dc()->clipRegion().intersects(r) ? TRUE : FALSE;
}

// ------------------------------------------------------------------ the surface seam
HDC WINAPI NvGdiCreateSurfaceDC(HBITMAP hbmSurface) {
  BitmapPtr b = get<BitmapObj>(hbmSurface);
  if (!b || b->s.mono) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DCPtr dc = newDC(DCObj::OnSurface);
  // The DC shares ownership of the bitmap, so the surface outlives its handle for as long as the
  // DC exists.
  dc->surface = b;
  return static_cast<HDC>(addObject(dc));
}

BOOL WINAPI NvGdiSetSurfaceDCOrigin(HDC hdc, int x, int y) {
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    // Memory DCs are refused here and in NvGdiSetSurfaceDCVisRgn; the origin and the visible
    // region belong to DCs that draw on a surface.
    if (dc.type == DCObj::Memory) return FALSE;
    dc.origin = POINT{x, y};
    dc.invalidateClip();
    return TRUE;
  });
}

BOOL WINAPI NvGdiGetSurfaceDCOrigin(HDC hdc, LPPOINT ppt) {
  if (!ppt) return FALSE;
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    *ppt = dc.devOrigin();
    return TRUE;
  });
}

BOOL WINAPI NvGdiSetSurfaceDCVisRgn(HDC hdc, HRGN hrgnVis) {
  // Stays without a value for a null handle, which lifts the restriction. Otherwise it takes a
  // copy, so the caller may change or delete its region afterwards.
  std::optional<Region> vis;
  if (hrgnVis) {
    RegionPtr r = get<RegionObj>(hrgnVis);
    if (!r) return FALSE;
    std::lock_guard<std::mutex> g(r->m);
    vis = r->rgn;
  }
  return withDC(hdc, FALSE, [&](DCObj& dc) {
    if (dc.type == DCObj::Memory) return FALSE;
    dc.vis = std::move(vis);
    dc.invalidateClip();
    return TRUE;
  });
}

HBITMAP WINAPI NvGdiGetDesktopSurface() {
  desktopUse();
  return static_cast<HBITMAP>(desktopSurface()->handle);
}

void WINAPI NvGdiSetDesktopUseHook(NVDESKTOPUSE hook, void* context) {
  Desktop& d = desktop();
  std::lock_guard<std::mutex> g(d.m);
  d.useHook = hook;
  d.useContext = context;
}

BOOL WINAPI NvGdiSetDesktopSurface(HBITMAP hbm) {
  BitmapPtr b;
  if (hbm) {
    b = get<BitmapObj>(hbm);
    if (!b || b->s.mono) return FALSE;
  }
  Desktop& d = desktop();
  std::lock_guard<std::mutex> g(d.m);
  // Null uninstalls the surface and brings the default one back. Existing screen DCs notice the
  // change when they next open a DrawScope.
  d.installed = b;
  return TRUE;
}

BOOL WINAPI NvGdiSetDesktopSize(int cx, int cy) {
  BitmapPtr b = newBitmap(cx, cy, false, 32);
  if (!b) return FALSE;
  uint32_t bg = toPixel(sysColor(COLOR_BACKGROUND));
  // The new bitmap is filled before it is published under the lock, so no other thread sees it
  // half painted.
  for (int y = 0; y < b->s.h; ++y) fillPixels(b->s.row(y), b->s.w, bg);
  HGDIOBJ h = addObject(b);
  b->stock = true;
  Desktop& d = desktop();
  HGDIOBJ old = nullptr;
  {
    std::lock_guard<std::mutex> g(d.m);
    if (d.deflt) old = d.deflt->handle;
    d.deflt = b;
  }
  (void)h;
  // Done after the desktop's lock is released. A screen DC that still holds the old bitmap keeps
  // it alive through its own pointer until it switches over.
  if (old) removeObject(old);
  return TRUE;
}

// ------------------------------------------------------------------ recorder
}  // extern "C"

// ------------------------------------------------------------------ NvGdiRecorder
NvGdiRecorder::NvGdiRecorder() = default;
NvGdiRecorder::~NvGdiRecorder() = default;

std::vector<NvGdiCall> NvGdiRecorder::calls() const {
  // Returns a copy, so the caller can go through the calls while other threads go on adding to the
  // record.
  std::lock_guard<std::mutex> g(m_);
  return calls_;
}

std::vector<NvGdiCall> NvGdiRecorder::find(const std::string& op) const {
  std::lock_guard<std::mutex> g(m_);
  std::vector<NvGdiCall> r;
  for (const auto& c : calls_)
    if (c.op == op) r.push_back(c);
  return r;
}

std::vector<std::string> NvGdiRecorder::lines() const {
  std::lock_guard<std::mutex> g(m_);
  std::vector<std::string> r;
  r.reserve(calls_.size());
  for (const auto& c : calls_) r.push_back(c.str());
  return r;
}

size_t NvGdiRecorder::size() const {
  std::lock_guard<std::mutex> g(m_);
  return calls_.size();
}

void NvGdiRecorder::clear() {
  std::lock_guard<std::mutex> g(m_);
  calls_.clear();
}

void NvGdiRecorder::add(NvGdiCall call) {
  std::lock_guard<std::mutex> g(m_);
  calls_.push_back(std::move(call));
}

// The form is name, arguments, then state, as in BitBlt(0,0,10,10,0,0) rop=CC0020.
std::string NvGdiCall::str() const {
  std::string s = op + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ",";
    s += std::to_string(args[i]);
  }
  // A call with Text in its name shows its string even when empty, so that drawing an empty string
  // can be told from having none.
  if (!text.empty() || op.find("Text") != std::string::npos) {
    if (!args.empty()) s += ",";
    s += "\"" + text + "\"";
  }
  s += ")";
  if (!state.empty()) s += " " + state;
  return s;
}

// Looks up key=value among the space-separated words of the state. In "alpha=128 perpixel", alpha
// gives 128, while perpixel, having no equals sign, gives an empty string just as a missing key
// does.
std::string NvGdiCall::get(const std::string& key) const {
  size_t pos = 0;
  while (pos < state.size()) {
    size_t end = state.find(' ', pos);
    if (end == std::string::npos) end = state.size();
    std::string word = state.substr(pos, end - pos);
    // The word has to be longer than the key, which also makes the index on its right valid.
    if (word.size() > key.size() && word.compare(0, key.size(), key) == 0 && word[key.size()] == '=')
      return word.substr(key.size() + 1);
    pos = end + 1;
  }
  return std::string();
}

namespace nv::gdi::control {


BOOL AttachRecorder(HDC hdc, NvGdiRecorder* recorder) {
  return withDC(hdc, FALSE, [recorder](DCObj& dc) {
    // A plain pointer without ownership: the recorder must stay alive until it is replaced,
    // detached with null, or the DC is deleted.
    dc.recorder = recorder;
    return TRUE;
  });
}

HDC CreateRecordingDC(int cx, int cy, NvGdiRecorder* recorder) {
  uint32_t* bits = nullptr;
  HBITMAP hbm = NvGdiCreateDib32(cx, cy, &bits);
  if (!hbm) return nullptr;
  // Every byte becomes 0xFF, so the picture starts out white.
  std::memset(bits, 0xFF, static_cast<size_t>(cx) * static_cast<size_t>(cy) * 4);
  HDC hdc = CreateCompatibleDC(nullptr);
  SelectObject(hdc, hbm);
  withDC(hdc, FALSE, [&](DCObj& dc) {
    // Makes DeleteDC delete the bitmap too, since the caller is given no handle to it.
    dc.ownsBitmap = true;
    dc.recorder = recorder;
    return TRUE;
  });
  return hdc;
}

}  // namespace nv::gdi::control
