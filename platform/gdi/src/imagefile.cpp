// Image files: .bmp (1, 4, 8, 16, 24, 32 bits), .png (libpng), .ico/.cur; LoadImage.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pixfmt.h"
#include "raster.h"

namespace nv::gdi {
namespace {

// Turns backslashes into forward slashes for fopen. A null path becomes an empty string.
std::string nativePath(LPCSTR path) {
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Appends to `out` without clearing it, so callers pass an empty vector. The size limit is tested
// after each 64 KiB block and overshoots by at most one block.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out.insert(out.end(), buf, buf + n);
    if (out.size() > (size_t(1) << 30)) {  // no image of ours is that large
      std::fclose(f);
      return false;
    }
  }
  std::fclose(f);
  return true;
}

template <class T>
bool readAt(const uint8_t* data, size_t size, size_t off, T& v) {
  // Testing off first keeps the subtraction from wrapping. On failure v is left untouched, so a
  // caller may preset a default.
  if (off > size || size - off < sizeof(T)) return false;
  std::memcpy(&v, data + off, sizeof(T));
  return true;
}

HBITMAP fail(DWORD err) {
  SetLastError(err);
  return nullptr;
}

// Replaces the standard greys of a palettised bitmap's colour table with the 3-D colours, and
// the first pixel's colour with the window colour (LR_LOADTRANSPARENT).
void mapColorTable(std::vector<RGBQUAD>& pal, UINT fuLoad, int firstIndex) {
  // RGBQUAD stores blue first, the reverse of COLORREF, hence the swapped order.
  auto quad = [](COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
  if (fuLoad & LR_LOADTRANSPARENT && firstIndex >= 0 && firstIndex < static_cast<int>(pal.size()))
    pal[static_cast<size_t>(firstIndex)] = quad(GetSysColor(COLOR_WINDOW));
  if (fuLoad & LR_LOADMAP3DCOLORS) {
    for (RGBQUAD& q : pal) {
      // Each entry is compared by the colour it had before this step, so a grey that was just
      // replaced is not mapped a second time.
      COLORREF c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      if (c == RGB(128, 128, 128)) q = quad(GetSysColor(COLOR_3DSHADOW));
      else if (c == RGB(192, 192, 192)) q = quad(GetSysColor(COLOR_3DFACE));
      else if (c == RGB(223, 223, 223)) q = quad(GetSysColor(COLOR_3DLIGHT));
    }
  }
}

// Turns a loaded DIB section into what fuLoad asks for.
HBITMAP finish(HBITMAP dib, UINT fuLoad) {
  // Takes ownership of dib: it is either returned as is or deleted after its pixels have been
  // copied.
  if (!dib) return nullptr;
  if (fuLoad & LR_MONOCHROME) {
    HBITMAP m = static_cast<HBITMAP>(CopyImage(dib, IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
    DeleteObject(dib);
    return m;
  }
  if (fuLoad & LR_CREATEDIBSECTION) return dib;
  // A device bitmap of the screen's format.
  BitmapPtr src = get<BitmapObj>(dib);
  HBITMAP ddb = src ? CreateBitmap(src->s.w, src->s.h, 1, 32, nullptr) : nullptr;
  BitmapPtr b = get<BitmapObj>(ddb);
  if (b) {
    if (src->hasPacked()) src->unpack();
    // Goes row by row through row(), because a bottom-up section has a negative stride while the
    // new bitmap may not.
    for (int y = 0; y < src->s.h; ++y) std::memcpy(b->s.row(y), src->s.row(y), static_cast<size_t>(src->s.w) * 4);
  }
  DeleteObject(dib);
  return ddb;
}

// A packed DIB: header, colour table, bits. `bitsOffset` is where the bits start when the
// file says so (0: right after the colour table).
HBITMAP loadPackedDIB(const uint8_t* data, size_t size, size_t bitsOffset, UINT fuLoad) {
  DWORD hsize;
  if (!readAt(data, size, 0, hsize)) return fail(ERROR_INVALID_DATA);
  BITMAPINFOHEADER h{};
  // The old 12-byte header has 16-bit sizes and 3-byte colour entries. Its fields are moved into
  // the newer header so the code below handles a single form.
  if (hsize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER c;
    if (!readAt(data, size, 0, c)) return fail(ERROR_INVALID_DATA);
    h.biSize = sizeof h;
    h.biWidth = c.bcWidth;
    h.biHeight = c.bcHeight;
    h.biPlanes = c.bcPlanes;
    h.biBitCount = c.bcBitCount;
  } else if (hsize >= sizeof(BITMAPINFOHEADER) && hsize <= 1024) {
    // Of a larger header only the first 40 bytes are kept; the rest is skipped because tableOff
    // starts at the declared size.
    if (!readAt(data, size, 0, h)) return fail(ERROR_INVALID_DATA);
  } else {
    return fail(ERROR_INVALID_DATA);
  }
  int bpp = h.biBitCount;
  // A negative height means the top row comes first and is allowed. INT32_MIN is rejected before
  // std::abs sees it, as its absolute value does not fit in an int.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > 65536 || std::abs(h.biHeight) > 65536 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
    return fail(ERROR_INVALID_DATA);
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return fail(ERROR_INVALID_DATA);  // compressed bitmaps are not used by the system
  bool core = hsize == sizeof(BITMAPCOREHEADER);
  size_t entrySize = core ? 3 : 4;
  // A zero biClrUsed means the full table, and a count too large for the depth is cut: 300 at 4
  // bits becomes 16. Depths above 8 read no table.
  size_t ncolors = bpp <= 8 ? (h.biClrUsed && !core ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : (1u << bpp)) : 0;
  size_t tableOff = hsize;
  DWORD masks[3] = {0, 0, 0};
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow the 40-byte header (or are part of a larger header).
    size_t mo = hsize >= 52 ? 40 : hsize;
    for (int i = 0; i < 3; ++i)
      if (!readAt(data, size, mo + 4 * static_cast<size_t>(i), masks[i])) return fail(ERROR_INVALID_DATA);
    // After a 40-byte header the three masks push the end of the header area from 40 to 52.
    if (hsize < 52) tableOff += 12;
  }
  std::vector<RGBQUAD> pal(ncolors);
  for (size_t i = 0; i < ncolors; ++i) {
    size_t o = tableOff + i * entrySize;
    if (o + 3 > size) return fail(ERROR_INVALID_DATA);
    pal[i] = RGBQUAD{data[o], data[o + 1], data[o + 2], 0};
  }
  // Without a given offset, a 40-byte header with 256 colours puts the bits at 40 + 1024 = 1064.
  size_t off = bitsOffset ? bitsOffset : tableOff + ncolors * entrySize;
  int w = h.biWidth, ht = std::abs(h.biHeight);
  size_t stride = dibStride(w, bpp);
  // Dividing the remaining bytes by the stride avoids a product that could overflow. Every row
  // must be present in full.
  if (off > size || (size - off) / stride < static_cast<size_t>(ht)) return fail(ERROR_INVALID_DATA);

  // Which palette entry the top-left pixel uses (for LR_LOADTRANSPARENT).
  int firstIndex = -1;
  if (bpp <= 8) {
    // A bottom-up picture stores its top row last.
    size_t topRow = h.biHeight < 0 ? 0 : static_cast<size_t>(ht - 1);
    uint8_t b0 = data[off + topRow * stride];
    // The leftmost pixel sits in the high bits: a first byte of 0xA3 gives index 10 at 4 bits and
    // 1 at 1 bit.
    firstIndex = bpp == 8 ? b0 : bpp == 4 ? (b0 >> 4) : (b0 >> 7);
    mapColorTable(pal, fuLoad, firstIndex);
  }
  // Room for the header and the largest table, 256 entries, plus three masks. The vector also
  // outlives the CreateDIBSection call that reads it.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12, 0);
  BITMAPINFOHEADER nh = h;
  // Just the 40-byte part is passed on, so the size must say so, and biClrUsed must match the
  // table as cut above.
  nh.biSize = sizeof nh;
  nh.biClrUsed = static_cast<DWORD>(ncolors);
  std::memcpy(info.data(), &nh, sizeof nh);
  if (bpp <= 8) std::memcpy(info.data() + sizeof nh, pal.data(), ncolors * 4);
  // Masks and palette share this position but do not collide: BI_BITFIELDS was accepted only for
  // 16 and 32 bits, which have no palette here.
  if (h.biCompression == BI_BITFIELDS) std::memcpy(info.data() + sizeof nh, masks, sizeof masks);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return fail(ERROR_NOT_ENOUGH_MEMORY);
  // The section has the depth, row order and stride of the source, so the rows go over in one
  // block.
  std::memcpy(bits, data + off, stride * static_cast<size_t>(ht));
  BitmapPtr b = get<BitmapObj>(dib);
  // The bits were written behind the bitmap's back, so the 32-bit working copy has to be refreshed
  // before finish reads it.
  if (b && b->hasPacked()) b->unpack();
  return finish(dib, fuLoad);
}

uint32_t bigEndian32(const uint8_t* p) {
  // Widening each byte first keeps the shift by 24 out of the sign bit of an int.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Whether the compressed pixel data of a .png (its IDAT chunks) can hold the
// rows its header declares. Deflate expands by at most 1032 to 1, so a small
// file that claims a huge picture is refused before the picture's memory is
// taken, not after a gigabyte has been allocated for data that is not there.
bool pngDataCanHold(const uint8_t* data, size_t size) {
  // The header chunk comes first (the reader has checked that): width,
  // height, bit depth and colour type follow its length and type.
  if (size < 8 + 8 + 13) return false;
  // Skips the 8-byte signature, then the chunk's 4-byte length and 4-byte type.
  const uint8_t* ihdr = data + 16;
  uint64_t width = bigEndian32(ihdr), height = bigEndian32(ihdr + 4);
  unsigned depth = ihdr[8];
  unsigned channels;
  switch (ihdr[9]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return false;
  }
  uint64_t compressed = 0;
  for (size_t pos = 8; pos + 8 <= size;) {
    uint64_t len = bigEndian32(data + pos);
    // The declared length is capped at the bytes really present, so a false length cannot raise
    // the total.
    if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) compressed += std::min<uint64_t>(len, size - pos - 8);
    // A chunk is length, type, data and a 4-byte checksum, so 12 bytes more than its data.
    pos += 12 + len;
  }
  // Each row is a filter byte and its packed samples; interlacing only adds.
  uint64_t rowBytes = 1 + (width * channels * depth + 7) / 8;
  // A 100 x 50 RGB picture of 8 bits has 301 bytes a row, 15050 in all, so at least 14 compressed
  // bytes are needed to pass. The extra 1032 in the test leaves slack for tiny pictures.
  uint64_t raw = rowBytes * height;
  return raw <= compressed * 1032 + 1032;
}

HBITMAP loadPng(const uint8_t* data, size_t size, UINT fuLoad) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return fail(ERROR_INVALID_DATA);
  if (img.width == 0 || img.height == 0 || img.width > 65536 || img.height > 65536) {
    // Starting the read allocates state inside img, so each early return from here on must free
    // it. png_image_finish_read releases it by itself.
    png_image_free(&img);
    return fail(ERROR_INVALID_DATA);
  }
  if (!pngDataCanHold(data, size)) {
    png_image_free(&img);
    return fail(ERROR_INVALID_DATA);
  }
  // Blue, green, red, alpha in memory is the layout of a Surface pixel, so libpng can decode
  // straight into the bitmap.
  img.format = PNG_FORMAT_BGRA;
  uint32_t* bits = nullptr;
  HBITMAP dib = NvGdiCreateDib32(static_cast<int>(img.width), static_cast<int>(img.height), &bits);
  if (!dib) {
    png_image_free(&img);
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!png_image_finish_read(&img, nullptr, bits, 0, nullptr)) {
    DeleteObject(dib);
    return fail(ERROR_INVALID_DATA);
  }
  return finish(dib, fuLoad);
}

// Writes `px` (w x h, top-down, 32-bit) as a .png; alpha is kept only when the picture has any.
bool savePng(const std::string& path, const uint32_t* px, int w, int h) {
  bool alpha = false;
  // Stops at the first pixel with a nonzero top byte. If there is none, the alpha is dropped,
  // since the file would otherwise be wholly transparent.
  for (size_t i = 0; i < static_cast<size_t>(w) * h && !alpha; ++i) alpha = (px[i] >> 24) != 0;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * (alpha ? 4 : 3));
  size_t o = 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    uint32_t p = px[i];
    // Written byte by byte in the order PNG wants: 0xFF112233 becomes 11 22 33 FF.
    rows[o++] = static_cast<uint8_t>(p >> 16);
    rows[o++] = static_cast<uint8_t>(p >> 8);
    rows[o++] = static_cast<uint8_t>(p);
    if (alpha) rows[o++] = static_cast<uint8_t>(p >> 24);
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return png_image_write_to_file(&img, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}

bool saveBmp(const std::string& path, BitmapObj& b) {
  int w = b.s.w, h = b.s.h;
  // Monochrome saves as 1 bit and a palettised section keeps its depth. 32 bits stay 32, and what
  // is left, such as 16 bits, is written as 24.
  int bpp = b.s.mono ? 1 : (b.dib && b.bpp <= 8) ? b.bpp : b.bpp == 32 ? 32 : 24;
  std::vector<RGBQUAD> pal;
  if (bpp == 1 && b.s.mono) pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  else if (bpp <= 8) pal = b.colors;
  PixelFormat f;
  f.bpp = bpp;
  // f only points into pal, so pal must not change or go away until the last row is encoded.
  f.colors = pal.data();
  f.ncolors = static_cast<int>(pal.size());
  size_t stride = dibStride(w, bpp);
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(bpp);
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(h));
  ih.biClrUsed = static_cast<DWORD>(pal.size());
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // With 256 colours the bits start at 14 + 40 + 1024 = 1078.
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof ih + pal.size() * 4);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(&fh, sizeof fh, 1, out) == 1 && std::fwrite(&ih, sizeof ih, 1, out) == 1 &&
            (pal.empty() || std::fwrite(pal.data(), 4, pal.size(), out) == pal.size());
  std::vector<uint8_t> row(stride);
  std::vector<uint32_t> src(static_cast<size_t>(w));
  // The positive biHeight written above means bottom-up, so the last row goes out first.
  for (int y = h - 1; y >= 0 && ok; --y) {
    std::fill(row.begin(), row.end(), 0);
    const uint32_t* r = b.s.row(y);
    for (int x = 0; x < w; ++x) src[static_cast<size_t>(x)] = b.s.mono ? (r[x] ? 0x00FFFFFF : 0) : r[x];
    encodeRow(src.data(), f, w, row.data());
    ok = std::fwrite(row.data(), 1, stride, out) == stride;
  }
  // fclose may fail while flushing, so its result counts. It stands on the left so that the file
  // is closed even when ok is already false.
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

bool endsWithPng(const std::string& p) {
  if (p.size() < 4) return false;
  std::string e = p.substr(p.size() - 4);
  // Folds ASCII letters only, so .PNG and .Png match whatever the locale.
  for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return e == ".png";
}

}  // namespace
}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

// Chooses the decoder by the leading bytes, not by a file name. Eight bytes are the least needed
// to compare the .png signature.
HBITMAP WINAPI NvGdiLoadBitmapMemory(const void* data, size_t size, UINT fuLoad) {
  if (!data || size < 8) return fail(ERROR_INVALID_DATA);
  const auto* d = static_cast<const uint8_t*>(data);
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(d, pngSig, 8) == 0) return loadPng(d, size, fuLoad);
  if (d[0] == 'B' && d[1] == 'M') {
    BITMAPFILEHEADER fh;
    if (!readAt(d, size, 0, fh) || fh.bfOffBits < sizeof fh || fh.bfOffBits > size) return fail(ERROR_INVALID_DATA);
    // The offset in the file counts from the file header, but the packed DIB starts after it: 1078
    // becomes 1064.
    return loadPackedDIB(d + sizeof fh, size - sizeof fh, fh.bfOffBits - sizeof fh, fuLoad);
  }
  return fail(ERROR_INVALID_DATA);
}

HBITMAP WINAPI NvGdiLoadPackedDIB(const void* data, size_t size, UINT fuLoad) {
  if (!data) return fail(ERROR_INVALID_DATA);
  // Data without a file header carries no offset, so 0 places the bits right after the colour
  // table.
  return loadPackedDIB(static_cast<const uint8_t*>(data), size, 0, fuLoad);
}

HBITMAP WINAPI NvGdiLoadBitmapFile(LPCSTR path, UINT fuLoad) {
  std::vector<uint8_t> bytes;
  if (!path || !readFile(nativePath(path), bytes)) return fail(ERROR_FILE_NOT_FOUND);
  return NvGdiLoadBitmapMemory(bytes.data(), bytes.size(), fuLoad);
}

HICON WINAPI NvGdiLoadIconMemory(const void* data, size_t size, int cx, int cy, BOOL fIcon) {
  const auto* d = static_cast<const uint8_t*>(data);
  WORD reserved, type, count;
  if (!d || !readAt(d, size, 0, reserved) || !readAt(d, size, 2, type) || !readAt(d, size, 4, count) || reserved != 0 ||
      (type != 1 && type != 2) || count == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The entry closest in size to the request (the first one when no size is asked).
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + static_cast<size_t>(i) * 16;
    // The count may claim more entries than the data holds; those found so far are still used.
    if (e + 16 > size) break;
    // A size byte of 0 stands for 256, which does not fit in a byte.
    int w = d[e] ? d[e] : 256, h = d[e + 1] ? d[e + 1] : 256;
    WORD bits = 0;
    readAt(d, size, e + 6, bits);
    // The lowest score wins. For a 32 x 32 request, a 32 x 32 entry of 32 bits scores -32, one of
    // 8 bits -8, and a 48 x 48 one of 32 bits 31968, so size decides first and depth breaks ties.
    long score = (cx || cy) ? std::labs(w - (cx ? cx : w)) * 1000 + std::labs(h - (cy ? cy : h)) * 1000 - bits : -i;
    if (best < 0 || (cx || cy ? score < bestScore : false)) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t e = 6 + static_cast<size_t>(best) * 16;
  WORD hx = 0, hy = 0;
  DWORD len = 0, off = 0;
  // In a cursor file these two words are the hotspot; in an icon file they are planes and bit
  // count, so they are used as a hotspot only for type 2.
  readAt(d, size, e + 4, hx);
  readAt(d, size, e + 6, hy);
  if (!readAt(d, size, e + 8, len) || !readAt(d, size, e + 12, off) || off > size || len > size - off) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const uint8_t* img = d + off;
  HBITMAP color = nullptr, mask = nullptr;
  static const uint8_t pngSig[4] = {0x89, 'P', 'N', 'G'};
  if (len >= 8 && std::memcmp(img, pngSig, 4) == 0) {
    // Asking for a DIB section makes finish return the decoded pixels directly, with the alpha
    // that the mask is built from.
    color = loadPng(img, len, LR_CREATEDIBSECTION);
    if (!color) return nullptr;
    BITMAP bm{};
    GetObject(color, sizeof bm, &bm);
    mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    BitmapPtr cb = get<BitmapObj>(color), mb = get<BitmapObj>(mask);
    // There is no AND mask in a .png entry, so one is derived: fully transparent pixels are set,
    // all others clear.
    for (int y = 0; y < bm.bmHeight; ++y)
      for (int x = 0; x < bm.bmWidth; ++x) mb->s.at(x, y) = (cb->s.at(x, y) >> 24) ? 0 : kMonoWhite;
  } else {
    BITMAPINFOHEADER h;
    // The height counts the XOR picture and the AND mask together, so it must be at least 2 and
    // may reach twice the width limit.
    if (!readAt(img, len, 0, h) || h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight <= 1 || h.biWidth > 1024 ||
        h.biHeight > 2048) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    int w = h.biWidth, ht = h.biHeight / 2;
    // The XOR picture: a packed DIB whose height is that of the picture.
    std::vector<uint8_t> xorDib(img, img + len);
    // The header is edited in a copy because the input is const. The stored image size is cleared
    // since it may count both halves.
    auto* xh = reinterpret_cast<BITMAPINFOHEADER*>(xorDib.data());
    xh->biHeight = ht;
    xh->biSizeImage = 0;
    color = loadPackedDIB(xorDib.data(), xorDib.size(), 0, LR_CREATEDIBSECTION);
    if (!color) return nullptr;
    // The AND mask follows the XOR bits: 1 bit per pixel, bottom-up.
    size_t ncolors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    size_t xorOff = h.biSize + ncolors * 4;
    // For 32 x 32 at 4 bits the colours end at 40 + 64 = 104, the XOR rows take 16 * 32 = 512, and
    // the mask starts at 616.
    size_t maskOff = xorOff + dibStride(w, h.biBitCount) * static_cast<size_t>(ht);
    size_t mstride = dibStride(w, 1);
    mask = CreateBitmap(w, ht, 1, 1, nullptr);
    BitmapPtr mb = get<BitmapObj>(mask);
    // If the data ends before the full mask, no mask bit is read and the icon starts out opaque.
    bool haveMask = maskOff + mstride * static_cast<size_t>(ht) <= len;
    for (int y = 0; y < ht; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows are flipped because the mask is bottom-up, and bit 7 is the leftmost pixel: x = 10
        // is bit 5 of byte 1.
        bool bit = haveMask && ((img[maskOff + static_cast<size_t>(ht - 1 - y) * mstride + (x >> 3)] >> (7 - (x & 7))) & 1);
        mb->s.at(x, y) = bit ? kMonoWhite : 0;
      }
    // 32-bit pictures with alpha ignore the mask; make it agree with the alpha.
    BitmapPtr cb = get<BitmapObj>(color);
    // Many 32-bit icons leave the top byte at zero throughout. For those the mask from the file is
    // kept, as it alone tells what is transparent.
    if (h.biBitCount == 32) {
      bool anyAlpha = false;
      for (int y = 0; y < ht && !anyAlpha; ++y)
        for (int x = 0; x < w; ++x) anyAlpha = anyAlpha || (cb->s.at(x, y) >> 24);
      if (anyAlpha)
        for (int y = 0; y < ht; ++y)
          for (int x = 0; x < w; ++x) mb->s.at(x, y) = (cb->s.at(x, y) >> 24) ? 0 : kMonoWhite;
    }
  }
  ICONINFO ii{};
  ii.fIcon = fIcon;
  ii.xHotspot = type == 2 ? hx : 0;
  ii.yHotspot = type == 2 ? hy : 0;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);
  DeleteObject(mask);
  // GetIconInfo is used to learn the real size, and the bitmaps it creates are deleted at once.
  // The mask has the picture's height here because the icon has colour.
  if (icon && (cx || cy)) {
    ICONINFO chk{};
    GetIconInfo(icon, &chk);
    BITMAP bm{};
    GetObject(chk.hbmMask, sizeof bm, &bm);
    DeleteObject(chk.hbmMask);
    if (chk.hbmColor) DeleteObject(chk.hbmColor);
    if ((cx && bm.bmWidth != cx) || (cy && bm.bmHeight != cy)) {
      // A dimension the caller left at 0 keeps its actual size. The unscaled icon is destroyed
      // next in either case, so only the scaled one remains.
      HICON scaled = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, cx ? cx : bm.bmWidth, cy ? cy : bm.bmHeight, 0));
      DestroyIcon(icon);
      icon = scaled;
    }
  }
  return icon;
}

BOOL WINAPI NvGdiSaveBitmapFile(HBITMAP hbm, LPCSTR path) {
  BitmapPtr b = get<BitmapObj>(hbm);
  if (!b || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller may have written to the section's bits directly, so the working pixels are
  // refreshed before saving.
  if (b->hasPacked()) b->unpack();
  std::string p = nativePath(path);
  bool ok;
  if (endsWithPng(p)) {
    // savePng expects contiguous rows with the top one first, while the surface may be bottom-up
    // or have a wider stride.
    std::vector<uint32_t> px(static_cast<size_t>(b->s.w) * b->s.h);
    for (int y = 0; y < b->s.h; ++y)
      for (int x = 0; x < b->s.w; ++x) {
        uint32_t v = b->s.at(x, y);
        px[static_cast<size_t>(y) * b->s.w + x] = b->s.mono ? (v ? 0x00FFFFFF : 0) : v;
      }
    ok = savePng(p, px.data(), b->s.w, b->s.h);
  } else {
    ok = saveBmp(p, *b);
  }
  if (!ok) SetLastError(ERROR_CANTWRITE);
  return ok ? TRUE : FALSE;
}

BOOL WINAPI NvGdiSaveDCFile(HDC hdc, const RECT* prc, LPCSTR path) {
  if (!prc || prc->right <= prc->left || prc->bottom <= prc->top) return FALSE;
  int w = prc->right - prc->left, h = prc->bottom - prc->top;
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  BOOL ok = BitBlt(mem, 0, 0, w, h, hdc, prc->left, prc->top, SRCCOPY);
  // The bitmap is taken out of the DC before the DC goes, so that it can be saved and deleted
  // below.
  SelectObject(mem, old);
  DeleteDC(mem);
  // Screen pictures are opaque: clear the reserved byte so the file has no alpha channel.
  BitmapPtr b = get<BitmapObj>(bm);
  for (int y = 0; ok && y < h; ++y)
    for (int x = 0; x < w; ++x) b->s.at(x, y) &= 0x00FFFFFF;
  if (ok) ok = NvGdiSaveBitmapFile(bm, path);
  DeleteObject(bm);
  return ok;
}

HANDLE WINAPI LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (!(fuLoad & LR_LOADFROMFILE)) {
    return LoadResourceImage(hInst, name, type, cx, cy, fuLoad);
  }
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(nativePath(name), bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    HBITMAP b = NvGdiLoadBitmapMemory(bytes.data(), bytes.size(), fuLoad);
    if (b && (cx || cy)) {
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      if ((cx && cx != bm.bmWidth) || (cy && cy != bm.bmHeight)) {
        // CopyImage deletes the original after a successful copy, so only the scaled bitmap is
        // returned. LR_CREATEDIBSECTION is passed on to keep the requested kind.
        HANDLE s = CopyImage(b, IMAGE_BITMAP, cx ? cx : bm.bmWidth, cy ? cy : bm.bmHeight,
                             (fuLoad & LR_CREATEDIBSECTION) | LR_COPYDELETEORG);
        return s;
      }
    }
    return b;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    // The default size fills in only the dimensions left at 0, and applies to icons and cursors
    // but not to bitmaps.
    if (fuLoad & LR_DEFAULTSIZE) {
      if (!cx) cx = 32;
      if (!cy) cy = 32;
    }
    return NvGdiLoadIconMemory(bytes.data(), bytes.size(), cx, cy, type == IMAGE_ICON);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // extern "C"
