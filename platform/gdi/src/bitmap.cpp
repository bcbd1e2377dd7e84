// Bitmaps: device bitmaps, DIB sections, pixel format conversion and the DIB transfer calls.
#include <sys/mman.h>

#include <algorithm>

#include "gdi_internal.h"
#include "pixfmt.h"

namespace nv::gdi {

namespace {
// Creates bitmaps and moves pixels between the 32-bit working copy that the drawing surface uses
// and the packed layouts of 1 to 32 bits that callers see. decodeRow and encodeRow convert one row
// each way, guided by a PixelFormat that carries depth, colour table and channel masks. DIB
// sections below 32 bits hold both forms: a transfer call runs unpack before it touches the
// working copy and pack after it has changed it, or one side misses the other's writes. The C
// entry points look up a handle, validate the headers and work through these helpers. The limit
// below bounds width times height for each new bitmap.
constexpr int64_t kMaxPixels = int64_t(1) << 28;  // 1 GiB of 32-bit pixels

// Returns null when memory runs out. The size is rounded up because aligned_alloc wants a multiple
// of the alignment, and a count of zero still gets 64 bytes, so null can only mean failure.
template <class T>
std::unique_ptr<T[], AlignedFree> allocAligned(size_t count, bool zero) {
  size_t bytes = count * sizeof(T);
  bytes = (bytes + 63) & ~size_t(63);
  if (bytes == 0) bytes = 64;
  // Window surfaces and the screen image are several megabytes, and a window
  // repainting here and there touches a row of them every few kilobytes: in
  // huge pages (where the system lets a program ask for them) those rows need
  // a few page-table entries instead of one each.
  constexpr size_t kHugePage = size_t(2) << 20;
  void* p;
  if (bytes >= kHugePage) {
    // Rounds up to whole huge pages: a 1024 x 768 surface of 32-bit pixels is 3 MiB and takes 4
    // MiB. The madvise result is ignored because the memory is usable either way.
    const size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    p = std::aligned_alloc(kHugePage, whole);
    if (p) madvise(p, whole, MADV_HUGEPAGE);
  } else {
    p = std::aligned_alloc(64, bytes);
  }
  if (!p) return nullptr;
  // Clears the requested bytes only, not the tail added to fill the last huge page.
  if (zero) std::memset(p, 0, bytes);
  return std::unique_ptr<T[], AlignedFree>(static_cast<T*>(p));
}

bool validDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }
}  // namespace

// ------------------------------------------------------------------ pixel formats
const RGBQUAD* defaultPalette(int bpp) {
  // The tables are shared by all callers for the life of the process, so treat them as read-only.
  // Entries are in RGBQUAD order, blue first: {0, 0, 128, 0} is dark red.
  static RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  static RGBQUAD vga[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
                            {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
                            {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
                            {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0}};
  static RGBQUAD p256[256] = {};
  // The static initialiser runs once, even with several threads calling. It lays out 16 VGA
  // colours, a 6 x 6 x 6 cube and 24 greys, which makes exactly 256. Cube colour r, g, b (0 to 5
  // each) sits at 16 + 36r + 6g + b, so pure red (5, 0, 0) is entry 196.
  static bool init = [] {
    for (int i = 0; i < 16; ++i) p256[i] = vga[i];
    int n = 16;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p256[n++] = RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0};
    // The greys run from 8 to 238 in steps of 10; black and white are already among the first 16.
    for (int i = 0; n < 256; ++i, ++n) p256[n] = RGBQUAD{BYTE(8 + i * 10), BYTE(8 + i * 10), BYTE(8 + i * 10), 0};
    return true;
  }();
  (void)init;
  // Depths above 8 also get the 256-entry table, so callers must set the colour count themselves,
  // as formatOf does.
  return bpp == 1 ? mono : bpp == 4 ? vga : p256;
}

uint32_t paletteLookup(const std::vector<RGBQUAD>& pal, uint32_t pixel) {
  return nearestIndex(pal.data(), static_cast<int>(pal.size()), pixel);
}

// Linear search by squared RGB distance. Ties go to the lowest index, because only a strictly
// smaller distance replaces the best one. An empty table yields 0, so the result is not proof that
// such an entry exists.
uint32_t nearestIndex(const RGBQUAD* pal, int n, uint32_t pixel) {
  int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  int best = 0;
  // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first entry is
  // always taken.
  int bestD = 1 << 30;
  for (int i = 0; i < n; ++i) {
    int dr = r - pal[i].rgbRed, dg = g - pal[i].rgbGreen, db = b - pal[i].rgbBlue;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<uint32_t>(best);
}

namespace {
// Position of the lowest set bit: 0x07E0 gives 5. The test for m keeps a zero mask from looping
// forever and gives 0.
int maskShift(DWORD m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}
// Length of the run of ones that starts at the lowest set bit: 0x07E0 gives 6, a zero mask gives
// 0.
int maskBits(DWORD m) {
  m >>= maskShift(m);
  int n = 0;
  while (m & 1) {
    m >>= 1;
    ++n;
  }
  return n;
}
// Scales a channel value of the given width to 8 bits. Repeating the high bits in the gap below
// lets five bits reach full range: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. Wider
// channels lose their low bits.
uint32_t expand(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t r = v << (8 - bits);
  return r | (r >> bits);
}
}  // namespace

// Turns one packed row into w working pixels with red in bits 16 to 23, green in 8 to 15 and blue
// in 0 to 7. Reads no row padding. A palette index at or past ncolors becomes 0, which matters
// because a section may have a table shorter than its depth allows.
void decodeRow(const uint8_t* src, const PixelFormat& f, int w, uint32_t* dst) {
  switch (f.bpp) {
    case 1:
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        int idx = (src[x >> 3] >> (7 - (x & 7))) & 1;
        dst[x] = idx < f.ncolors ? quadToPixel(f.colors[idx]) : 0;
      }
      break;
    case 4:
      for (int x = 0; x < w; ++x) {
        // Even columns use the high half of the byte, odd columns the low half.
        int idx = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        dst[x] = idx < f.ncolors ? quadToPixel(f.colors[idx]) : 0;
      }
      break;
    case 8:
      for (int x = 0; x < w; ++x) {
        int idx = src[x];
        dst[x] = idx < f.ncolors ? quadToPixel(f.colors[idx]) : 0;
      }
      break;
    case 16: {
      // masks[0] decides for all three: when it is zero the 5-5-5 layout applies and the other two
      // masks are not looked at.
      DWORD rm = f.masks[0] ? f.masks[0] : 0x7C00, gm = f.masks[0] ? f.masks[1] : 0x03E0,
            bm = f.masks[0] ? f.masks[2] : 0x001F;
      int rs = maskShift(rm), gs = maskShift(gm), bs = maskShift(bm);
      int rb = maskBits(rm), gb = maskBits(gm), bb = maskBits(bm);
      for (int x = 0; x < w; ++x) {
        uint32_t v = static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
        dst[x] = (expand((v & rm) >> rs, rb) << 16) | (expand((v & gm) >> gs, gb) << 8) | expand((v & bm) >> bs, bb);
      }
      break;
    }
    case 24:
      for (int x = 0; x < w; ++x)
        dst[x] = static_cast<uint32_t>(src[3 * x]) | (static_cast<uint32_t>(src[3 * x + 1]) << 8) |
                 (static_cast<uint32_t>(src[3 * x + 2]) << 16);
      break;
    case 32:
      // Only an unusual channel order needs the per-pixel path, and there the top byte comes out
      // zero. The plain layout is copied whole, which keeps the alpha byte.
      if (f.masks[0] && (f.masks[0] != 0xFF0000 || f.masks[1] != 0xFF00 || f.masks[2] != 0xFF)) {
        int rs = maskShift(f.masks[0]), gs = maskShift(f.masks[1]), bs = maskShift(f.masks[2]);
        int rb = maskBits(f.masks[0]), gb = maskBits(f.masks[1]), bb = maskBits(f.masks[2]);
        for (int x = 0; x < w; ++x) {
          uint32_t v;
          std::memcpy(&v, src + 4 * x, 4);
          dst[x] = (expand((v & f.masks[0]) >> rs, rb) << 16) | (expand((v & f.masks[1]) >> gs, gb) << 8) |
                   expand((v & f.masks[2]) >> bs, bb);
        }
      } else {
        std::memcpy(dst, src, static_cast<size_t>(w) * 4);
      }
      break;
  }
}

// The counterpart of decodeRow. Palettised depths pick the nearest table entry and 16 bits drops
// low channel bits, so a round trip can change colours; pack reads its rows back for that reason.
void encodeRow(const uint32_t* src, const PixelFormat& f, int w, uint8_t* dst) {
  switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
      // Remembers the last colour so that runs of equal pixels search the table once. The start
      // value cannot match, since pixels are masked to 24 bits before the comparison.
      uint32_t lastPix = 0xFFFFFFFF, lastIdx = 0;
      int per = 8 / f.bpp;
      // The loop ORs indices into shared bytes, so they must start at zero. Padding up to the
      // row's stride is left as it was.
      std::memset(dst, 0, static_cast<size_t>((w * f.bpp + 7) / 8));
      for (int x = 0; x < w; ++x) {
        uint32_t p = src[x] & 0x00FFFFFF;
        if (p != lastPix) {
          lastIdx = nearestIndex(f.colors, f.ncolors, p);
          lastPix = p;
        }
        // Places the leftmost pixel in the highest bits. At 4 bits per = 2, so x = 3 goes to byte
        // 1 with shift 0, the low half.
        int shift = (per - 1 - (x % per)) * f.bpp;
        dst[x / per] = static_cast<uint8_t>(dst[x / per] | (lastIdx << shift));
      }
      break;
    }
    case 16: {
      DWORD rm = f.masks[0] ? f.masks[0] : 0x7C00, gm = f.masks[0] ? f.masks[1] : 0x03E0,
            bm = f.masks[0] ? f.masks[2] : 0x001F;
      int rs = maskShift(rm), gs = maskShift(gm), bs = maskShift(bm);
      int rb = maskBits(rm), gb = maskBits(gm), bb = maskBits(bm);
      for (int x = 0; x < w; ++x) {
        uint32_t p = src[x];
        // Keeps the top bits of each channel. In 5-5-5, 0xFF8000 gives 31 << 10 | 16 << 5 =
        // 0x7E00, stored low byte first.
        uint32_t v = ((((p >> 16) & 0xFF) >> (8 - rb)) << rs) | ((((p >> 8) & 0xFF) >> (8 - gb)) << gs) |
                     (((p & 0xFF) >> (8 - bb)) << bs);
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    }
    case 24:
      for (int x = 0; x < w; ++x) {
        dst[3 * x] = static_cast<uint8_t>(src[x]);
        dst[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
        dst[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
      }
      break;
    case 32: std::memcpy(dst, src, static_cast<size_t>(w) * 4); break;
  }
}

// DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, so (240 + 31) / 32 * 4 = 32
// bytes. The product is taken in 64 bits so that wide rows do not overflow.
size_t dibStride(int w, int bpp) { return static_cast<size_t>(((static_cast<int64_t>(w) * bpp + 31) / 32) * 4); }

// ------------------------------------------------------------------ BitmapObj
LONG BitmapObj::widthBytes() const {
  // DIB sections use 4-byte rows, device bitmaps 2-byte rows: 10 monochrome pixels take 4 bytes in
  // the first case and 2 in the second. GetBitmapBits and SetBitmapBits step through the caller's
  // buffer by this value.
  if (dib) return static_cast<LONG>(dibStride(s.w, bpp));
  return static_cast<LONG>(((static_cast<int64_t>(s.w) * bpp + 15) / 16) * 2);
}

// The result borrows the bitmap's colour table, so it must not outlive the bitmap or a resize of
// colors. Without a table of its own, a bitmap of 8 bits or less gets the default one at full
// size; deeper ones get a count of 0.
PixelFormat formatOf(const BitmapObj& b) {
  PixelFormat f;
  f.bpp = b.bpp;
  f.colors = b.colors.empty() ? defaultPalette(b.bpp) : b.colors.data();
  f.ncolors = b.colors.empty() ? (b.bpp <= 8 ? 1 << b.bpp : 0) : static_cast<int>(b.colors.size());
  std::memcpy(f.masks, b.masks, sizeof f.masks);
  return f;
}

// The packed bits and the 32-bit working copy are kept in step row by row: only rows whose
// bytes changed since the last exchange are converted, so pixel-by-pixel work on a palettised
// section (GetPixel/SetPixel loops) does not convert the whole bitmap on every call.
void BitmapObj::unpack() {
  if (!packed) return;
  PixelFormat f = formatOf(*this);
  size_t rowPx = static_cast<size_t>(s.w);
  // Empty shadows mean nothing has been decoded yet, or that SetDIBColorTable dropped them. Every
  // row must then be converted, even one whose bytes happen to equal the zeroed shadow.
  bool first = packedShadow.empty();
  if (first) {
    packedShadow.assign(packedStride * static_cast<size_t>(s.h), 0);
    pixelShadow.assign(rowPx * static_cast<size_t>(s.h), 0);
  }
  for (int y = 0; y < s.h; ++y) {
    // The working copy is addressed from the top while packed rows follow the section's own order:
    // with 4 rows bottom-up, row 0 is packed row 3.
    int py = topDown ? y : s.h - 1 - y;
    const uint8_t* src = packed.get() + static_cast<size_t>(py) * packedStride;
    uint8_t* shadow = packedShadow.data() + static_cast<size_t>(py) * packedStride;
    // A row with unchanged bytes keeps its working pixels, including drawing not yet packed. If
    // both sides changed, the packed bytes win here.
    if (!first && std::memcmp(src, shadow, packedStride) == 0) continue;
    decodeRow(src, f, s.w, s.row(y));
    std::memcpy(shadow, src, packedStride);
    std::memcpy(pixelShadow.data() + static_cast<size_t>(y) * rowPx, s.row(y), rowPx * 4);
  }
}

// Writes drawn rows back to the packed bits. Rows equal to their pixel shadow are skipped, so
// bytes the program stored there directly are not overwritten by rows nobody drew on.
void BitmapObj::pack() {
  if (!packed) return;
  // The comparison below reads pixelShadow, which unpack allocates.
  if (packedShadow.empty()) unpack();
  PixelFormat f = formatOf(*this);
  size_t rowPx = static_cast<size_t>(s.w);
  for (int y = 0; y < s.h; ++y) {
    uint32_t* shadow = pixelShadow.data() + static_cast<size_t>(y) * rowPx;
    if (std::memcmp(s.row(y), shadow, rowPx * 4) == 0) continue;
    int py = topDown ? y : s.h - 1 - y;
    uint8_t* dst = packed.get() + static_cast<size_t>(py) * packedStride;
    encodeRow(s.row(y), f, s.w, dst);
    // Read the row back so the working copy holds the colours the format can store.
    decodeRow(dst, f, s.w, s.row(y));
    // Both shadows take the new row, otherwise the next unpack or pack would see this exchange as
    // a fresh change and convert it again.
    std::memcpy(packedShadow.data() + static_cast<size_t>(py) * packedStride, dst, packedStride);
    std::memcpy(shadow, s.row(y), rowPx * 4);
  }
}

// Returns zeroed pixels, or null for a size that is not positive, is over the limit or cannot be
// allocated. A mono bitmap has depth 1 whatever bpp says, yet its working copy still uses 32 bits
// per pixel.
BitmapPtr newBitmap(int w, int h, bool mono, int bpp, bool topDown) {
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  b->pixels = allocAligned<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), true);
  if (!b->pixels) return nullptr;
  b->s.w = w;
  b->s.h = h;
  b->s.mono = mono;
  b->bpp = mono ? 1 : bpp;
  b->topDown = topDown;
  if (topDown) {
    b->s.row0 = b->pixels.get();
    b->s.stride = w;
  } else {
    // For bottom-up storage the top row lies last in memory and the stride is negative, so row 0
    // is still the top for all drawing code.
    b->s.row0 = b->pixels.get() + static_cast<size_t>(h - 1) * static_cast<size_t>(w);
    b->s.stride = -static_cast<ptrdiff_t>(w);
  }
  return b;
}

BitmapPtr newDIBSection(const BITMAPINFO* bmi, UINT usage, bool zero) {
  (void)zero;
  if (!bmi) return nullptr;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // INT32_MIN is refused because its absolute value does not fit an int. A plane count of 0 is
  // accepted and stored as 1.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
      !validDepth(h.biBitCount) || (h.biPlanes != 1 && h.biPlanes != 0))
    return nullptr;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return nullptr;
  int w = h.biWidth, ht = std::abs(h.biHeight);
  bool topDown = h.biHeight < 0;
  int bpp = h.biBitCount;
  // At 32 bits the working pixels are the section's own bits, so they must follow its row order.
  // Other depths have a separate packed buffer and keep the working copy top-down.
  BitmapPtr b = newBitmap(w, ht, false, bpp, bpp == 32 ? topDown : true);
  if (!b) return nullptr;
  b->dib = true;
  // Puts back the caller's row order, which unpack and pack need; newBitmap may have been told
  // otherwise just above.
  b->topDown = topDown;
  b->bmih = h;
  b->bmih.biSize = sizeof(BITMAPINFOHEADER);
  b->bmih.biPlanes = 1;
  b->bmih.biSizeImage = static_cast<DWORD>(dibStride(w, bpp) * static_cast<size_t>(ht));
  // The table starts after the header's stated size, which may exceed the basic header. The stored
  // copy gets the basic size because only that part is kept.
  const auto* table = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    std::memcpy(b->masks, table, sizeof b->masks);
  }
  if (bpp <= 8) {
    // A zero count means a full table, and larger counts are clamped: 300 at 8 bits becomes 256. A
    // smaller one leaves a short table, whose missing indices decode to 0.
    int n = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << bpp)) : 1 << bpp;
    b->colors.resize(static_cast<size_t>(1) << bpp);
    const RGBQUAD* def = defaultPalette(bpp);
    for (int i = 0; i < (1 << bpp); ++i) b->colors[static_cast<size_t>(i)] = def[i];
    for (int i = 0; i < n; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // With DIB_PAL_COLORS the table holds 16-bit indices, not colours; they are looked up in
        // the default 256-colour table by their low byte.
        WORD idx;
        std::memcpy(&idx, table + 2 * i, 2);
        b->colors[static_cast<size_t>(i)] = defaultPalette(8)[idx & 0xFF];
      } else {
        std::memcpy(&b->colors[static_cast<size_t>(i)], table + 4 * i, 4);
        b->colors[static_cast<size_t>(i)].rgbReserved = 0;
      }
    }
    b->colors.resize(static_cast<size_t>(n));
    b->bmih.biClrUsed = static_cast<DWORD>(n);
  }
  if (bpp != 32) {
    b->packedStride = dibStride(w, bpp);
    b->packed = allocAligned<uint8_t>(b->packedStride * static_cast<size_t>(ht), true);
    if (!b->packed) return nullptr;
    // Zeroed packed bits mean colour 0 of the table, which need not be black, so the working copy
    // has to be decoded before first use.
    b->unpack();
  }
  return b;
}

}  // namespace nv::gdi

using namespace nv::gdi;

namespace {
// True only for a memory DC with a mono bitmap selected. A null or unknown handle counts as
// colour.
bool dcWantsMono(HDC hdc) {
  if (!hdc) return false;
  DCPtr dc = get<DCObj>(hdc);
  if (!dc || dc->type != DCObj::Memory) return false;
  std::lock_guard<std::recursive_mutex> g(dc->m);
  return dc->st.bitmap.obj && dc->st.bitmap.obj->s.mono;
}

// Fills bmi's colour table for a bitmap read out at `bpp` bits.
void fillColorTable(const BitmapObj& b, int bpp, RGBQUAD* table) {
  // The caller's table must hold 1 << bpp entries. The bitmap's own colours are used only at its
  // own depth, with black filling a short table; any other depth gets the default colours.
  int n = 1 << bpp;
  if (b.dib && b.bpp == bpp && !b.colors.empty()) {
    for (int i = 0; i < n; ++i)
      table[i] = i < static_cast<int>(b.colors.size()) ? b.colors[static_cast<size_t>(i)] : RGBQUAD{0, 0, 0, 0};
    return;
  }
  const RGBQUAD* def = defaultPalette(bpp);
  for (int i = 0; i < n; ++i) table[i] = def[i];
}
}  // namespace

extern "C" {

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth < 0 || nHeight < 0 || nPlanes != 1 || nBitCount == 0 || nBitCount > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size gives a 1 x 1 monochrome bitmap instead of an error.
  if (nWidth == 0 || nHeight == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  int bpp = static_cast<int>(nBitCount);
  // Odd depths are raised to a supported one: 2 becomes 8, 15 becomes 32.
  if (!validDepth(bpp)) bpp = bpp < 8 ? 8 : 32;
  BitmapPtr b = newBitmap(nWidth, nHeight, bpp == 1, bpp);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HBITMAP h = static_cast<HBITMAP>(addObject(b));
  if (h && lpBits) SetBitmapBits(h, static_cast<DWORD>(b->widthBytes() * nHeight), lpBits);
  return h;
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // bmWidthBytes is not consulted: rows in bmBits are read at the spacing widthBytes computes.
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (cx == 0 || cy == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  // The DC matters only for this choice; without a mono memory DC the result is 32-bit.
  bool mono = dcWantsMono(hdc);
  BitmapPtr b = newBitmap(cx, cy, mono, mono ? 1 : 32);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(addObject(b));
}

HBITMAP WINAPI CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD /*offset*/) {
  // Cleared first so that every failure path leaves the caller a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  if (hSection) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  BitmapPtr b = newDIBSection(pbmi, usage, true);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = static_cast<HBITMAP>(addObject(b));
  // The pointer refers to the bitmap's own memory and must not be used once the bitmap is gone.
  if (h && ppvBits) *ppvBits = b->userBits();
  return h;
}

HBITMAP WINAPI NvGdiCreateDib32(int cx, int cy, uint32_t** ppBits) {
  if (ppBits) *ppBits = nullptr;
  // The sign has to be checked here because the header negates cy: -5 would otherwise become a
  // valid bottom-up section of 5 rows.
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFO bi = NvGdiDib32Info(cx, cy);
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (h && !bits) {
    DeleteObject(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (ppBits) *ppBits = static_cast<uint32_t*>(bits);
  return h;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih || pbmih->biWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h;
  // Without a DC the bitmap is monochrome. The height's sign only describes the row order of the
  // source bits, hence the absolute value.
  if (!hdc) h = CreateBitmap(pbmih->biWidth, std::abs(pbmih->biHeight), 1, 1, nullptr);
  else h = CreateCompatibleBitmap(hdc, pbmih->biWidth, std::abs(pbmih->biHeight));
  if (h && (flInit & CBM_INIT) && pjBits && pbmi)
    SetDIBits(hdc, h, 0, static_cast<UINT>(std::abs(pbmih->biHeight)), pjBits, pbmi, iUsage);
  return h;
}

int WINAPI GetDIBits(HDC /*hdc*/, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                     UINT usage) {
  BitmapPtr b = get<BitmapObj>(hbm);
  if (!b || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The program may have written to the section's bits since the last call, so changed rows are
  // decoded before reading.
  if (b->hasPacked()) b->unpack();
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the format of the bitmap is asked for.
    h.biWidth = b->s.w;
    h.biHeight = b->s.h;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dibStride(b->s.w, b->bpp) * static_cast<size_t>(b->s.h));
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // With a buffer the call goes on and reads the bits out in the bitmap's own depth, just filled
    // in.
    if (!lpvBits) return 1;
  }
  int bpp = h.biBitCount;
  if (!validDepth(bpp) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) ||
      (h.biCompression == BI_BITFIELDS && bpp != 16 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A zero height or a width that is not positive is taken from the bitmap, so the sizes below are
  // usable.
  if (h.biWidth <= 0) h.biWidth = b->s.w;
  if (h.biHeight == 0) h.biHeight = b->s.h;
  h.biSizeImage = static_cast<DWORD>(dibStride(h.biWidth, bpp) * static_cast<size_t>(std::abs(h.biHeight)));
  auto* table = reinterpret_cast<uint8_t*>(lpbmi) + h.biSize;
  PixelFormat f;
  f.bpp = bpp;
  std::vector<RGBQUAD> pal;
  // The palette reported to the caller is also the one encodeRow matches against, so indices and
  // table agree. The header must have room for all 1 << bpp entries; with DIB_PAL_COLORS no table
  // is written.
  if (bpp <= 8) {
    pal.resize(static_cast<size_t>(1) << bpp);
    if (b->s.mono && bpp == 1) {
      pal[0] = RGBQUAD{0, 0, 0, 0};
      pal[1] = RGBQUAD{255, 255, 255, 0};
    } else {
      fillColorTable(*b, bpp, pal.data());
    }
    if (usage != DIB_PAL_COLORS) std::memcpy(table, pal.data(), pal.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
    f.colors = pal.data();
    f.ncolors = static_cast<int>(pal.size());
  } else if (h.biCompression == BI_BITFIELDS) {
    // Bit-field output at 16 bits is 5-6-5. The masks are written after the header and used for
    // encoding too.
    DWORD m[3];
    if (bpp == 16) {
      m[0] = 0xF800; m[1] = 0x07E0; m[2] = 0x001F;
    } else {
      m[0] = 0xFF0000; m[1] = 0xFF00; m[2] = 0xFF;
    }
    std::memcpy(table, m, sizeof m);
    std::memcpy(f.masks, m, sizeof m);
  }
  if (!lpvBits) return b->s.h;
  int w = std::min<LONG>(h.biWidth, b->s.w);
  int lines = std::abs(h.biHeight);
  bool topDown = h.biHeight < 0;
  size_t stride = dibStride(h.biWidth, bpp);
  auto* out = static_cast<uint8_t*>(lpvBits);
  int copied = 0;
  // One output row wide, which may exceed the bitmap; columns past its right edge stay 0.
  std::vector<uint32_t> tmp(static_cast<size_t>(h.biWidth), 0);
  for (UINT i = 0; i < cLines; ++i) {
    // Bottom-up output counts scan lines from the bottom of the bitmap; top-down from the top.
    int scan = static_cast<int>(start + i);
    if (scan >= lines || scan >= b->s.h) break;
    // For a bitmap 10 rows high and start = 2, the first bottom-up line is row 7 and the first
    // top-down line is row 2.
    int srcY = topDown ? scan : b->s.h - 1 - scan;
    std::fill(tmp.begin(), tmp.end(), 0);
    const uint32_t* src = b->s.row(srcY);
    if (b->s.mono) {
      for (int x = 0; x < w; ++x) tmp[static_cast<size_t>(x)] = src[x] ? 0x00FFFFFFu : 0u;
    } else {
      for (int x = 0; x < w; ++x) tmp[static_cast<size_t>(x)] = src[x];
    }
    // Output rows are placed by i, not by scan, so the buffer begins with line start.
    encodeRow(tmp.data(), f, h.biWidth, out + static_cast<size_t>(i) * stride);
    ++copied;
  }
  return copied;
}

int WINAPI SetDIBits(HDC /*hdc*/, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  BitmapPtr b = get<BitmapObj>(hbm);
  if (!b || !lpbmi || !lpBits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || !validDepth(h.biBitCount) ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (b->hasPacked()) b->unpack();
  PixelFormat f;
  f.bpp = h.biBitCount;
  std::vector<RGBQUAD> pal;
  const auto* table = reinterpret_cast<const uint8_t*>(lpbmi) + h.biSize;
  if (f.bpp <= 8) {
    // Reads only as many entries as the header declares, capped by the depth, so a short table is
    // not overrun.
    int n = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << f.bpp)) : 1 << f.bpp;
    pal.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (ColorUse == DIB_PAL_COLORS) {
        WORD idx;
        std::memcpy(&idx, table + 2 * i, 2);
        pal[static_cast<size_t>(i)] = defaultPalette(8)[idx & 0xFF];
      } else {
        std::memcpy(&pal[static_cast<size_t>(i)], table + 4 * i, 4);
      }
    }
    f.colors = pal.data();
    f.ncolors = n;
  } else if (h.biCompression == BI_BITFIELDS) {
    std::memcpy(f.masks, table, sizeof f.masks);
  }
  int lines = std::abs(h.biHeight);
  bool topDown = h.biHeight < 0;
  size_t stride = dibStride(h.biWidth, f.bpp);
  const auto* in = static_cast<const uint8_t*>(lpBits);
  // Holds a full source row, since decodeRow converts all of it; only the columns the bitmap has
  // are copied on.
  std::vector<uint32_t> tmp(static_cast<size_t>(h.biWidth));
  int w = std::min<LONG>(h.biWidth, b->s.w);
  int done = 0;
  for (UINT i = 0; i < cLines; ++i) {
    int scan = static_cast<int>(start + i);  // from the bottom
    if (scan >= lines) break;
    int dstY = b->s.h - 1 - scan;
    if (topDown) dstY = scan;
    if (dstY < 0 || dstY >= b->s.h) continue;
    size_t srcRow = topDown ? static_cast<size_t>(scan) : i;
    decodeRow(in + srcRow * stride, f, h.biWidth, tmp.data());
    uint32_t* d = b->s.row(dstY);
    if (b->s.mono) {
      for (int x = 0; x < w; ++x) d[x] = monoPixel(toColor(tmp[static_cast<size_t>(x)]));
    } else {
      // Only a 32-bit source supplies a meaningful top byte; for the others it is cleared.
      for (int x = 0; x < w; ++x) d[x] = tmp[static_cast<size_t>(x)] & (f.bpp == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu);
    }
    ++done;
  }
  // Brings the packed bits up to date, which also rounds the working pixels to colours the format
  // can store.
  if (b->hasPacked()) b->pack();
  return done;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  BitmapPtr b = get<BitmapObj>(hbit);
  if (!b || cb < 0) return 0;
  if (b->hasPacked()) b->unpack();
  LONG wb = b->widthBytes();
  LONG total = wb * b->s.h;
  // Without a buffer the call reports the size needed for the whole bitmap.
  if (!lpvBits) return total;
  int bpp = b->bpp;
  PixelFormat f;
  f.bpp = bpp;
  // A mono bitmap is encoded with black and white; others use their own table or the default for
  // their depth.
  f.colors = b->s.mono ? defaultPalette(1) : (b->colors.empty() ? defaultPalette(bpp) : b->colors.data());
  f.ncolors = bpp <= 8 ? (b->colors.empty() || b->s.mono ? (1 << bpp) : static_cast<int>(b->colors.size())) : 0;
  std::vector<uint8_t> row(static_cast<size_t>(wb) + 4);
  LONG copied = 0;
  auto* out = static_cast<uint8_t*>(lpvBits);
  for (int y = 0; y < b->s.h && copied < cb; ++y) {
    std::fill(row.begin(), row.end(), 0);
    encodeRow(b->s.row(y), f, b->s.w, row.data());
    // The last row may be cut: with 4-byte rows and cb = 10, the copies are 4, 4 and 2 bytes. Rows
    // go from the top down.
    LONG n = std::min(wb, cb - copied);
    std::memcpy(out + copied, row.data(), static_cast<size_t>(n));
    copied += n;
  }
  return copied;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  BitmapPtr b = get<BitmapObj>(hbm);
  if (!b || !pvBits) return 0;
  if (b->hasPacked()) b->unpack();
  LONG wb = b->widthBytes();
  int bpp = b->bpp;
  PixelFormat f;
  f.bpp = bpp;
  f.colors = b->s.mono ? defaultPalette(1) : (b->colors.empty() ? defaultPalette(bpp) : b->colors.data());
  f.ncolors = bpp <= 8 ? (b->colors.empty() || b->s.mono ? (1 << bpp) : static_cast<int>(b->colors.size())) : 0;
  const auto* in = static_cast<const uint8_t*>(pvBits);
  LONG used = 0;
  std::vector<uint8_t> row(static_cast<size_t>(wb) + 4);
  // Takes whole rows only, unlike GetBitmapBits: with 4-byte rows and cb = 10, two rows are read
  // and 8 is returned.
  for (int y = 0; y < b->s.h && used + wb <= static_cast<LONG>(cb); ++y) {
    std::memcpy(row.data(), in + used, static_cast<size_t>(wb));
    decodeRow(row.data(), f, b->s.w, b->s.row(y));
    if (b->s.mono)
      for (int x = 0; x < b->s.w; ++x) b->s.row(y)[x] &= kMonoWhite;
    used += wb;
  }
  if (b->hasPacked()) b->pack();
  return used;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  BitmapPtr b = get<BitmapObj>(hbit);
  if (!b || !lpsize) return FALSE;
  *lpsize = b->dimension;
  return TRUE;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc || !prgbq) return 0;
  std::lock_guard<std::recursive_mutex> g(dc->m);
  BitmapObj* b = dc->st.bitmap.obj.get();
  // Only a DIB section with a table of its own qualifies. A start past the end copies nothing and
  // returns 0.
  if (!b || !b->dib || b->colors.empty()) return 0;
  UINT n = 0;
  for (UINT i = iStart; i < b->colors.size() && n < cEntries; ++i, ++n) prgbq[n] = b->colors[i];
  return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc || !prgbq) return 0;
  // The lock on the DC is held until the rows are decoded again, covering both the table and the
  // working copy.
  std::lock_guard<std::recursive_mutex> g(dc->m);
  BitmapObj* b = dc->st.bitmap.obj.get();
  if (!b || !b->dib || b->colors.empty()) return 0;
  UINT n = 0;
  for (UINT i = iStart; i < b->colors.size() && n < cEntries; ++i, ++n) {
    b->colors[i] = prgbq[n];
    b->colors[i].rgbReserved = 0;
  }
  // The packed indices stay the same but their colours change. Emptying the shadow makes unpack
  // rebuild every working row from the packed bytes, so drawing that was not packed before this
  // point would be lost.
  b->packedShadow.clear();  // every row reads differently now
  b->unpack();
  return n;
}

}  // extern "C"
