// The headless display: memory surfaces composed into a screen image.
//
// The screen image is composed on demand: presents, moves, restacking and
// the like only note the screen areas they change, and those areas are
// composed when something looks at the screen (a screen DC reading or drawing
// it, the test driver reading its pixels). A program that repaints all the
// time and never looks at its own screen pays nothing for it, and what a
// reader sees is what an eager composition would have shown.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <win/gdi.h>
#include <win/gdisurface.h>
#include <win/user.h>

#include "dib.h"
#include "headless.h"

namespace nv::display {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 1024;
// Areas waiting to be composed; past this many they are composed at once, so
// that a program presenting many small areas and never reading the screen
// keeps a short list.
constexpr size_t kMaxPending = 64;

// COLORREF (0x00BBGGRR) as a surface pixel (0x00RRGGBB).
uint32_t Pixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

class HeadlessBackend;

class HeadlessSurface : public Surface {
 public:
  HeadlessSurface(HeadlessBackend* owner, const SurfaceInfo& info);
  ~HeadlessSurface() override;
  HBITMAP Bitmap() override;
  void Configure(const RECT& screenRect) override;
  void Show(bool visible) override;
  void PlaceBelow(Surface* above) override;
  void Present(const RECT& dirty) override;
  void SetTitle(const char*) override {}
  void SetShape(HRGN region) override;
  void SetLayered(COLORREF key, BYTE alpha, DWORD flags) override;
  void Activate() override {}

  HeadlessBackend* owner;
  Dib dib;
  RECT rect;
  const bool window;  // a window of its own (not a menu, tooltip or drag image)
  bool visible = false;
  bool shaped = false;
  std::vector<RECT> shape;  // surface coordinates
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD layered = 0;
  // Its place in the backend's stack (guarded by the backend's lock).
  HeadlessSurface* above = nullptr;
  bool stacked = false;
};

class HeadlessBackend : public HeadlessDisplay {
 public:
  HeadlessBackend() {
    screen_ = MakeDib(kDefaultWidth, kDefaultHeight, Pixel(GetSysColor(COLOR_BACKGROUND)));
    NvGdiSetDesktopSurface(screen_.bitmap);
    NvGdiSetDesktopUseHook(&HeadlessBackend::ScreenUsed, this);
  }
  ~HeadlessBackend() override {
    NvGdiSetDesktopUseHook(nullptr, nullptr);
    NvGdiSetDesktopSurface(nullptr);
    if (screen_.bitmap) DeleteObject(screen_.bitmap);
  }
  const char* Name() const override { return "headless"; }
  std::unique_ptr<Surface> CreateSurface(const SurfaceInfo& info) override {
    auto s = std::make_unique<HeadlessSurface>(this, info);
    if (!s->dib.bitmap) return nullptr;
    std::lock_guard<std::mutex> lock(m_);
    stack_.insert(stack_.begin(), s.get());
    RelinkLocked();
    return s;
  }
  SIZE ScreenSize() override {
    std::lock_guard<std::mutex> lock(m_);
    return SIZE{screen_.w, screen_.h};
  }
  HBITMAP DesktopSurface() override { return ScreenBitmap(); }
  void DesktopDrawn(const RECT&) override {}
  void SetCursor(HCURSOR cursor) override {
    std::lock_guard<std::mutex> lock(m_);
    cursor_ = cursor;
  }
  void WarpPointer(POINT screen) override {
    std::lock_guard<std::mutex> lock(m_);
    pointer_ = screen;
  }
  int ConnectionFd() override { return -1; }
  void Dispatch(EventSink&) override {}
  void Sync() override {}
  // The screen image holds the desktop's colour too.
  void SystemColorsChanged() override { Recompose(); }

  HBITMAP ScreenBitmap() override {
    std::lock_guard<std::mutex> lock(m_);
    ComposePendingLocked();
    return screen_.bitmap;
  }
  void SetScreenSize(SIZE size) override {
    std::lock_guard<std::mutex> lock(m_);
    Dib d = MakeDib(size.cx, size.cy, Pixel(GetSysColor(COLOR_BACKGROUND)));
    if (!d.bitmap) return;
    NvGdiSetDesktopSurface(d.bitmap);
    if (screen_.bitmap) DeleteObject(screen_.bitmap);
    screen_ = d;
    pending_.clear();
    ComposeLocked(RECT{0, 0, screen_.w, screen_.h});
  }
  HCURSOR CurrentCursor() override {
    std::lock_guard<std::mutex> lock(m_);
    return cursor_;
  }
  POINT PointerPosition() override {
    std::lock_guard<std::mutex> lock(m_);
    return pointer_;
  }
  long PresentCount() override {
    std::lock_guard<std::mutex> lock(m_);
    return presents_;
  }
  RECT PresentedArea() override {
    std::lock_guard<std::mutex> lock(m_);
    return presented_;
  }
  void ResetPresentStats() override {
    std::lock_guard<std::mutex> lock(m_);
    presents_ = 0;
    presented_ = RECT{};
  }
  void Recompose() override {
    std::lock_guard<std::mutex> lock(m_);
    pending_.clear();
    ComposeLocked(RECT{0, 0, screen_.w, screen_.h});
  }

  // Called by surfaces.
  void Remove(HeadlessSurface* s) {
    std::lock_guard<std::mutex> lock(m_);
    stack_.erase(std::remove(stack_.begin(), stack_.end(), s), stack_.end());
    s->stacked = false;
    RelinkLocked();
    if (s->visible) PendLocked(s->rect);
  }
  void Changed(HeadlessSurface* s, const RECT& before) {
    std::lock_guard<std::mutex> lock(m_);
    if (before.right > before.left) PendLocked(before);
    if (s->visible) PendLocked(s->rect);
  }
  void Restack(HeadlessSurface* s, HeadlessSurface* above) {
    std::lock_guard<std::mutex> lock(m_);
    // Already in place (the usual case: a restack walks every top-level
    // surface and moves one at most): nothing on the screen changes.
    if (s->stacked && s->above == above) return;
    stack_.erase(std::remove(stack_.begin(), stack_.end(), s), stack_.end());
    auto it = above ? std::find(stack_.begin(), stack_.end(), above) : stack_.end();
    if (it == stack_.end()) stack_.insert(stack_.begin(), s);
    else stack_.insert(it + 1, s);
    RelinkLocked();
    if (s->visible) PendLocked(s->rect);
  }
  // Each surface learns which one lies directly above it.
  void RelinkLocked() {
    HeadlessSurface* above = nullptr;
    for (HeadlessSurface* s : stack_) {
      s->above = above;
      s->stacked = true;
      above = s;
    }
  }
  void Presented(HeadlessSurface* s, const RECT& dirty) {
    std::lock_guard<std::mutex> lock(m_);
    RECT r = dirty;
    OffsetRect(&r, s->rect.left, s->rect.top);
    ++presents_;
    if (presented_.right <= presented_.left) presented_ = r;
    else UnionRect(&presented_, &presented_, &r);
    if (s->visible) PendLocked(r);
  }
  void Lock() { m_.lock(); }
  void Unlock() { m_.unlock(); }

 private:
  // A screen DC is about to read or draw the screen image.
  static void ScreenUsed(void* self) {
    auto* backend = static_cast<HeadlessBackend*>(self);
    std::lock_guard<std::mutex> lock(backend->m_);
    backend->ComposePendingLocked();
  }
  // Notes that `area` (screen coordinates) no longer shows what the surfaces
  // hold. Only the areas themselves are composed later, never a bounding box
  // of them: what a screen DC drew elsewhere stays as it is.
  void PendLocked(RECT area) {
    RECT screen{0, 0, screen_.w, screen_.h};
    if (!IntersectRect(&area, &area, &screen)) return;
    for (const RECT& p : pending_) {
      RECT both;
      if (IntersectRect(&both, &p, &area) && EqualRect(&both, &area)) return;  // already noted
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const RECT& p) {
                                    RECT both;
                                    return IntersectRect(&both, &p, &area) && EqualRect(&both, &p);
                                  }),
                   pending_.end());
    pending_.push_back(area);
    if (pending_.size() > kMaxPending) ComposePendingLocked();
  }
  void ComposePendingLocked() {
    for (const RECT& p : pending_) ComposeLocked(p);
    pending_.clear();
  }
  // Paints `area` (screen coordinates) of the screen image: the background,
  // then every shown surface from the bottom up.
  void ComposeLocked(RECT area) {
    RECT screen{0, 0, screen_.w, screen_.h};
    if (!IntersectRect(&area, &area, &screen)) return;
    // An opaque surface that covers the whole area hides everything below
    // it: the composition starts there, without the background.
    auto from = stack_.rend();
    for (auto it = stack_.begin(); it != stack_.end(); ++it) {
      HeadlessSurface* s = *it;
      RECT part;
      if (!s->visible || !IntersectRect(&part, &area, &s->rect)) continue;
      const bool whole = s->dib.w >= s->rect.right - s->rect.left && s->dib.h >= s->rect.bottom - s->rect.top;
      if (!s->shaped && s->layered == 0 && whole && EqualRect(&part, &area)) from = std::make_reverse_iterator(it + 1);
      break;
    }
    if (from == stack_.rend()) {
      uint32_t bg = Pixel(GetSysColor(COLOR_BACKGROUND));
      for (LONG y = area.top; y < area.bottom; ++y)
        std::fill_n(screen_.bits + static_cast<size_t>(y) * screen_.w + area.left, area.right - area.left, bg);
      from = stack_.rbegin();
    }
    for (auto it = from; it != stack_.rend(); ++it) {
      HeadlessSurface* s = *it;
      if (!s->visible) continue;
      RECT part;
      if (!IntersectRect(&part, &area, &s->rect)) continue;
      if (s->shaped) {
        for (RECT sr : s->shape) {
          OffsetRect(&sr, s->rect.left, s->rect.top);
          RECT p2;
          if (IntersectRect(&p2, &part, &sr)) Blend(s, p2);
        }
      } else {
        Blend(s, part);
      }
    }
  }
  void Blend(HeadlessSurface* s, const RECT& r) {
    const bool keyed = (s->layered & 1 /* LWA_COLORKEY */) != 0;
    const bool alpha = (s->layered & 2 /* LWA_ALPHA */) != 0 && s->alpha != 255;
    const uint32_t key = Pixel(s->key) & 0xFFFFFF;
    const uint32_t a = s->alpha;
    for (LONG y = r.top; y < r.bottom; ++y) {
      LONG sy = y - s->rect.top;
      if (sy < 0 || sy >= s->dib.h) continue;
      uint32_t* dst = screen_.bits + static_cast<size_t>(y) * screen_.w;
      const uint32_t* src = s->dib.bits + static_cast<size_t>(sy) * s->dib.w;
      if (!keyed && !alpha) {
        // A plain surface: its row is copied as it is (colour bits only).
        const LONG left = s->rect.left;
        const LONG x0 = std::max(r.left, left), x1 = std::min(r.right, left + s->dib.w);
        const uint32_t* __restrict from = src + (x0 - left);
        uint32_t* __restrict to = dst + x0;
        for (LONG i = 0, n = x1 - x0; i < n; ++i) to[i] = from[i] & 0xFFFFFF;
        continue;
      }
      for (LONG x = r.left; x < r.right; ++x) {
        LONG sx = x - s->rect.left;
        if (sx < 0 || sx >= s->dib.w) continue;
        uint32_t p = src[sx] & 0xFFFFFF;
        if (keyed && p == key) continue;
        if (alpha) {
          uint32_t d = dst[x];
          uint32_t out = 0;
          for (int sh = 0; sh < 24; sh += 8) {
            uint32_t c = (((p >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255;
            out |= c << sh;
          }
          dst[x] = out;
        } else {
          dst[x] = p;
        }
      }
    }
  }

  std::mutex m_;
  Dib screen_;
  std::vector<HeadlessSurface*> stack_;  // top first
  std::vector<RECT> pending_;            // screen areas not composed yet
  HCURSOR cursor_ = nullptr;
  POINT pointer_{};
  long presents_ = 0;
  RECT presented_{};
};

HeadlessSurface::HeadlessSurface(HeadlessBackend* o, const SurfaceInfo& info)
    : owner(o), rect(info.rect), window(!info.popup || (info.style & WS_CAPTION) == WS_CAPTION) {
  dib = MakeDib(rect.right - rect.left, rect.bottom - rect.top, 0xFFFFFF);
}

HeadlessSurface::~HeadlessSurface() {
  owner->Remove(this);
  if (dib.bitmap) DeleteObject(dib.bitmap);
}

HBITMAP HeadlessSurface::Bitmap() { return dib.bitmap; }

void HeadlessSurface::Configure(const RECT& screenRect) {
  RECT before = visible ? rect : RECT{};
  int w = screenRect.right - screenRect.left, h = screenRect.bottom - screenRect.top;
  owner->Lock();
  if (std::max(w, 1) != dib.w || std::max(h, 1) != dib.h) {
    Dib d = MakeDib(w, h, 0xFFFFFF);
    if (d.bitmap) {
      int cw = std::min(d.w, dib.w), ch = std::min(d.h, dib.h);
      for (int y = 0; y < ch; ++y)
        memcpy(d.bits + static_cast<size_t>(y) * d.w, dib.bits + static_cast<size_t>(y) * dib.w,
               static_cast<size_t>(cw) * 4);
      DeleteObject(dib.bitmap);
      dib = d;
    }
  }
  rect = screenRect;
  owner->Unlock();
  owner->Changed(this, before);
}

void HeadlessSurface::Show(bool v) {
  owner->Lock();
  bool was = visible;
  RECT before = was ? rect : RECT{};
  visible = v;
  owner->Unlock();
  if (was != v) owner->Changed(this, before);
  if (v && window) HeadlessWindowShown();
}

void HeadlessSurface::PlaceBelow(Surface* above) { owner->Restack(this, static_cast<HeadlessSurface*>(above)); }

void HeadlessSurface::Present(const RECT& dirty) { owner->Presented(this, dirty); }

void HeadlessSurface::SetShape(HRGN region) {
  std::vector<RECT> rects;
  if (region) {
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size) {
      std::vector<BYTE> buf(size);
      auto* data = reinterpret_cast<RGNDATA*>(buf.data());
      if (GetRegionData(region, size, data)) {
        const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
        rects.assign(r, r + data->rdh.nCount);
      }
    }
  }
  owner->Lock();
  shaped = region != nullptr;
  shape = std::move(rects);
  owner->Unlock();
  owner->Changed(this, RECT{});
}

void HeadlessSurface::SetLayered(COLORREF k, BYTE a, DWORD flags) {
  owner->Lock();
  key = k;
  alpha = a;
  layered = flags;
  owner->Unlock();
  owner->Changed(this, RECT{});
}

}  // namespace

HeadlessDisplay* AsHeadless(Backend& backend) { return dynamic_cast<HeadlessDisplay*>(&backend); }

std::unique_ptr<Backend> CreateHeadless() { return std::make_unique<HeadlessBackend>(); }

namespace {
// The fallback of every process without a display (display.h).
const bool g_registered = RegisterBackend("headless", &CreateHeadless);
}  // namespace

}  // namespace nv::display
