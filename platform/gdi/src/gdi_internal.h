// Internal model of the drawing engine: the object table, surfaces, the objects, regions and DCs.
#pragma once
#include <win/gdi.h>
#include <win/gdiprint.h>
#include <win/gdisurface.h>
#include <win/kernel.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nv::gdi {

// ------------------------------------------------------------------ pixels
// Surfaces hold 32-bit pixels in memory order blue, green, red, reserved: as a 32-bit value
// 0xAARRGGBB. COLORREF is 0x00BBGGRR, so the two swap red and blue.
inline uint32_t toPixel(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF toColor(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}
// A colour drawn on a monochrome surface: the nearer of black and white.
inline uint32_t monoPixel(COLORREF c) {
  unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (r * 299 + g * 587 + b * 114) >= 128000 ? 0x00FFFFFFu : 0u;
}
constexpr uint32_t kMonoWhite = 0x00FFFFFFu;

struct Surface {
  int w = 0;
  int h = 0;
  uint32_t* row0 = nullptr;  // top row
  ptrdiff_t stride = 0;      // pixels from one row to the next one down; negative bottom-up
  bool mono = false;         // 1 bit per pixel bitmap: pixels are 0 or kMonoWhite
  uint32_t* row(int y) const { return row0 + y * stride; }
  uint32_t& at(int x, int y) const { return row0[y * stride + x]; }
};

// ------------------------------------------------------------------ objects
enum ObjKind : int {
  kPen = OBJ_PEN,
  kBrush = OBJ_BRUSH,
  kDC = OBJ_DC,
  kFont = OBJ_FONT,
  kBitmap = OBJ_BITMAP,
  kRegion = OBJ_REGION,
  kMemDC = OBJ_MEMDC,
  kExtPen = OBJ_EXTPEN,
  kPalette = OBJ_PAL,
  kIcon = 16,
  kImageList = 17,
};

struct GdiObject {
  explicit GdiObject(int k) : kind(k) {}
  virtual ~GdiObject() = default;
  int kind;
  HGDIOBJ handle = nullptr;
  bool stock = false;
};
using ObjPtr = std::shared_ptr<GdiObject>;

HGDIOBJ addObject(ObjPtr obj);
ObjPtr getObject(HGDIOBJ h);
bool removeObject(HGDIOBJ h);
DWORD objectCount();

template <class T>
std::shared_ptr<T> get(HGDIOBJ h) {
  ObjPtr o = getObject(h);
  if (!o) return nullptr;
  return std::dynamic_pointer_cast<T>(o);
}

// ------------------------------------------------------------------ bitmaps
struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};

struct BitmapObj : GdiObject {
  BitmapObj() : GdiObject(kBitmap) {}
  Surface s;
  std::unique_ptr<uint32_t[], AlignedFree> pixels;  // the 32-bit store
  int bpp = 32;         // depth reported by GetObject
  bool dib = false;     // a DIB section
  bool topDown = false;
  BITMAPINFOHEADER bmih{};
  std::vector<RGBQUAD> colors;  // colour table of a palettised DIB section
  DWORD masks[3] = {0, 0, 0};   // BI_BITFIELDS masks of 16 and 32-bit DIB sections
  // Palettised, 16 and 24-bit DIB sections keep their bits in the caller's format here and the
  // 32-bit store is a working copy that every drawing call refreshes before and writes back after.
  std::unique_ptr<uint8_t[], AlignedFree> packed;
  size_t packedStride = 0;
  std::vector<uint8_t> packedShadow;   // packed bytes as of the last exchange
  std::vector<uint32_t> pixelShadow;   // working pixels as of the last exchange
  SIZE dimension{0, 0};
  std::atomic<void*> selectedIn{nullptr};  // the memory DC holding it

  bool hasPacked() const { return packed != nullptr; }
  void unpack();  // packed -> 32-bit
  void pack();    // 32-bit -> packed
  uint8_t* userBits() const { return packed ? packed.get() : reinterpret_cast<uint8_t*>(pixels.get()); }
  LONG widthBytes() const;
};
using BitmapPtr = std::shared_ptr<BitmapObj>;

// Allocates a w x h bitmap (zero filled). mono: 1 bit per pixel. Fails (nullptr) on bad sizes.
BitmapPtr newBitmap(int w, int h, bool mono, int bpp, bool topDown = true);
BitmapPtr newDIBSection(const BITMAPINFO* bmi, UINT usage, bool zero);
BitmapPtr stockBitmap();  // the 1 x 1 monochrome bitmap of new memory DCs
uint32_t paletteLookup(const std::vector<RGBQUAD>& pal, uint32_t pixel);

// ------------------------------------------------------------------ pens and brushes
struct PenObj : GdiObject {
  PenObj() : GdiObject(kPen) {}
  UINT style = PS_SOLID;  // PS_STYLE_MASK part
  UINT flags = 0;         // end cap, join, type
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;  // the DC_PEN stock object: colour from the DC
  std::vector<DWORD> user;
};
using PenPtr = std::shared_ptr<PenObj>;

struct BrushObj : GdiObject {
  BrushObj() : GdiObject(kBrush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  int sysIndex = -1;     // a system colour brush: paints the current colour of that index
  bool dcBrush = false;  // the DC_BRUSH stock object
  // Pattern brushes: pixels of the pattern (row major, top row first). monoPattern patterns hold
  // 0 or kMonoWhite and take the DC's text (0) and background (white) colours when drawn.
  int pw = 0, ph = 0;
  bool monoPattern = false;
  std::vector<uint32_t> pattern;
  HBITMAP patternBitmap = nullptr;  // for GetObject
  COLORREF solidColor() const;
};
using BrushPtr = std::shared_ptr<BrushObj>;

struct PaletteObj : GdiObject {
  PaletteObj() : GdiObject(kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

// ------------------------------------------------------------------ fonts
struct RealFont;  // font.cpp
struct FontObj : GdiObject {
  FontObj() : GdiObject(kFont) {}
  LOGFONT lf{};
  std::once_flag once;
  std::shared_ptr<RealFont> real;
  RealFont* realize();
};
using FontPtr = std::shared_ptr<FontObj>;

// ------------------------------------------------------------------ regions
// A set of pixels kept as y-x banded rectangles: rectangles of one band share top and bottom and
// are sorted by left without touching; bands are sorted by top without overlap, and two adjacent
// bands never hold the same spans (they are merged).
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);
  static Region fromSpans(std::vector<RECT>& rowSpans);  // one-pixel-high spans in any order

  bool empty() const { return rects_.empty(); }
  const std::vector<RECT>& rects() const { return rects_; }
  RECT box() const;
  int kind() const { return rects_.empty() ? NULLREGION : rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
  bool contains(int x, int y) const;
  bool intersects(const RECT& r) const;
  void offset(int dx, int dy);
  bool operator==(const Region& o) const;

  // Makes this region the rectangle (empty when it is), keeping the storage.
  void setRect(const RECT& r) {
    rects_.clear();
    if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
  }

  static Region combine(const Region& a, const Region& b, int mode);
  Region intersect(const RECT& r) const;

  // Rectangles of the band (or bands) covering row y: [first, last) indexes into rects().
  std::pair<size_t, size_t> rowRange(int y) const;

 private:
  std::vector<RECT> rects_;
};

struct RegionObj : GdiObject {
  RegionObj() : GdiObject(kRegion) {}
  std::mutex m;
  Region rgn;
};
using RegionPtr = std::shared_ptr<RegionObj>;

// Scan conversion shared by regions and shapes (device pixels, half-open rectangles).
void polygonSpans(const POINT* pts, const int* counts, int nPolys, int fillMode, std::vector<RECT>& out);
void ellipseSpans(int l, int t, int r, int b, std::vector<RECT>& out);
void roundRectSpans(int l, int t, int r, int b, int ew, int eh, std::vector<RECT>& out);

// ------------------------------------------------------------------ icons and image lists
struct IconObj : GdiObject {
  IconObj() : GdiObject(kIcon) {}
  BOOL fIcon = TRUE;
  DWORD xHot = 0, yHot = 0;
  int w = 0, h = 0;
  std::vector<uint32_t> color;  // w*h 32-bit pixels (empty for a monochrome icon)
  std::vector<uint8_t> mask;    // w*h: 1 where the mask is set (transparent / XOR)
  std::vector<uint8_t> monoXor; // monochrome icons: the XOR half of the mask bitmap
  bool hasAlpha = false;        // colour pixels carry straight alpha
};
using IconPtr = std::shared_ptr<IconObj>;
IconPtr iconFromBitmaps(HBITMAP color, HBITMAP mask, BOOL fIcon, DWORD xh, DWORD yh);

// ------------------------------------------------------------------ device contexts
template <class T>
struct Sel {
  HGDIOBJ h = nullptr;
  std::shared_ptr<T> obj;
};

struct DCState {
  Sel<PenObj> pen;
  Sel<BrushObj> brush;
  Sel<FontObj> font;
  Sel<BitmapObj> bitmap;  // memory DCs
  HPALETTE palette = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretch = BLACKONWHITE;
  int mapMode = MM_TEXT;
  int charExtra = 0;
  UINT align = TA_LEFT | TA_TOP;
  POINT brushOrg{0, 0};
  POINT winOrg{0, 0};
  POINT vpOrg{0, 0};
  POINT cur{0, 0};
  COLORREF dcBrush = 0xFFFFFF;
  COLORREF dcPen = 0;
  std::shared_ptr<Region> clip;  // device coordinates; null = none
};

struct DCObj : GdiObject {
  enum Type { Memory, OnSurface, Screen };
  explicit DCObj(Type t) : GdiObject(t == Memory ? kMemDC : kDC), type(t) {}
  std::recursive_mutex m;
  Type type;
  DCState st;
  std::vector<DCState> saved;
  BitmapPtr surface;  // OnSurface DCs
  POINT origin{0, 0};
  std::optional<Region> vis;  // surface coordinates
  NvGdiRecorder* recorder = nullptr;
  bool ownsBitmap = false;  // recording DCs free their bitmap with the DC
  std::shared_ptr<struct PrintJob> printer;  // printer DCs: the page and its job (print.cpp)

  // The effective clip in device coordinates, rebuilt when clipGen changes.
  Region effClip;
  bool clipValid = false;
  const void* clipSurface = nullptr;
  int clipW = -1, clipH = -1;

  BitmapObj* target();  // the bitmap drawn on
  POINT devOrigin() const { return type == Memory ? POINT{0, 0} : origin; }
  const Region& clipRegion();
  void invalidateClip() { clipValid = false; }
  int dx() const { return st.vpOrg.x - st.winOrg.x; }
  int dy() const { return st.vpOrg.y - st.winOrg.y; }
  COLORREF penColor() const;
};
using DCPtr = std::shared_ptr<DCObj>;

// Every drawing call looks its DC up: only DCs carry the DC kinds, so the kind
// answers without a dynamic cast.
template <>
inline std::shared_ptr<DCObj> get<DCObj>(HGDIOBJ h) {
  ObjPtr o = getObject(h);
  if (!o || (o->kind != kDC && o->kind != kMemDC)) return nullptr;
  return std::static_pointer_cast<DCObj>(std::move(o));
}

void resetState(DCState& st);
BitmapPtr desktopSurface();
// The desktop surface's pixels are about to be read or drawn: runs the display's hook. Called
// before the screen DC itself is locked.
void desktopUse();
int printerCaps(const PrintJob& job, int index);
HDC createPrinterDC(LPCSTR device, LPCSTR port, const DEVMODE* pdm);
int screenBpp();

// ------------------------------------------------------------------ drawing scope
// Every drawing entry point holds one: it finds and locks the DC, refreshes the working copy of
// a packed DIB section and writes it back at the end, and knows whether this call is to be
// recorded (only outermost calls are).
class DrawScope {
 public:
  explicit DrawScope(HDC hdc, bool writes = true);
  ~DrawScope();
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

  bool ok() const { return dc_ != nullptr; }
  DCObj* dc() const { return dc_.get(); }
  BitmapObj* bmp() const { return bmp_; }
  Surface* surface() const { return bmp_ ? &bmp_->s : nullptr; }
  bool recording() const { return rec_ != nullptr; }
  void record(const char* op, std::initializer_list<long> args, const std::string& text = std::string(),
              const std::string& state = std::string());
  void add(NvGdiCall call) {
    if (rec_) rec_->add(std::move(call));
  }

 private:
  DCPtr dc_;
  std::unique_lock<std::recursive_mutex> lock_;
  BitmapObj* bmp_ = nullptr;
  bool writes_;
  int* depth_;  // this thread's nesting of drawing calls
  NvGdiRecorder* rec_ = nullptr;
};

// Descriptions used by the recorder.
std::string hexColor(COLORREF c);
std::string brushDesc(DCObj* dc, const BrushObj* b);
std::string penDesc(DCObj* dc, const PenObj* p);
std::string fontDesc(const FontObj* f);

// Shared helpers.
BrushPtr sysColorBrushObj(int index);
COLORREF sysColor(int index);
void normalizeRect(RECT& r);

// LoadImage of a picture in a module's resources (resimage.cpp).
HANDLE LoadResourceImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);

// Sets n pixels to p. Solid fills are most of what windows draw, and a plain loop
// (or std::fill_n) of 32-bit stores is left unvectorised at -O2, so the wide
// stores are written out: four pixels per store, aligned after a short head.
inline void fillPixels(uint32_t* dst, int n, uint32_t p) {
#if defined(__SSE2__)
  while (n > 0 && (reinterpret_cast<uintptr_t>(dst) & 15) != 0) {
    *dst++ = p;
    --n;
  }
  const __m128i v = _mm_set1_epi32(static_cast<int>(p));
  for (; n >= 16; n -= 16, dst += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(dst), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + 4), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + 8), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + 12), v);
  }
  for (; n >= 4; n -= 4, dst += 4) _mm_store_si128(reinterpret_cast<__m128i*>(dst), v);
#endif
  for (; n > 0; --n) *dst++ = p;
}

// Pieces of a streamed copy shorter than this (four cache lines) are copied
// with ordinary stores.
constexpr int kStreamedRunPixels = 64;

// Copies n pixels with stores that go around the caches: for large copies
// whose destination is not read again soon (a window surface taking a paint's
// off-screen image), so that no line of it is fetched only to be overwritten
// and the caches keep what the drawing uses. The caller ends a batch with
// endStreamedPixels() before anything reads the destination.
inline void streamPixels(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
  // A short piece (a frame's edge, a clipped sliver) would stream partial
  // lines and copy pixel by pixel around them: it goes the ordinary way.
  if (n < kStreamedRunPixels) {
    std::memcpy(dst, src, static_cast<size_t>(n > 0 ? n : 0) * sizeof(uint32_t));
    return;
  }
#if defined(__SSE2__)
  while (n > 0 && (reinterpret_cast<uintptr_t>(dst) & 15) != 0) {
    *dst++ = *src++;
    --n;
  }
  for (; n >= 16; n -= 16, dst += 16, src += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 4), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 8), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 12), d);
  }
  for (; n >= 4; n -= 4, dst += 4, src += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
#endif
  for (; n > 0; --n) *dst++ = *src++;
}

inline void endStreamedPixels() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Copies into a window surface of at least this many pixels (64 KiB) stream:
// a chart or list pane's paint is rarely smaller, and a window surface is
// read again only when the screen image is composed.
constexpr int64_t kStreamedCopyPixels = 16 * 1024;

}  // namespace nv::gdi
