// Image lists: same-size images with masks, drawn normal, transparent, blended or greyed.
#include <cstring>
#include <utility>

#include "raster.h"

namespace nv::gdi {
namespace {

// Holds a list's images as three parallel arrays of pixels, masks and alpha flags, which must
// always have the same length because one index addresses all of them. The exported functions turn
// a handle into a shared pointer with lookup, and those that change or draw images work while m is
// held. Bitmaps enter through addCells, icons through ImageList_ReplaceIcon, and drawing ends in
// drawImage. Image changes call changed(), which makes ImageList_GetImageInfo rebuild its strip
// bitmaps on the next request.
struct ImageListObj : GdiObject {
  ImageListObj() : GdiObject(kImageList) {}
  // Not recursive. addCells and drawImage expect the caller to hold it already, so code running
  // under it must not call an exported function that locks the same list.
  std::mutex m;
  int cx = 16, cy = 16;
  UINT flags = 0;
  int grow = 4;
  std::vector<std::vector<uint32_t>> images;  // cx * cy pixels each
  std::vector<std::vector<uint8_t>> masks;    // 1 = transparent
  std::vector<bool> alpha;                    // the image carries straight per-pixel alpha
  COLORREF bk = CLR_NONE;
  // Image index per overlay slot, with -1 for an empty slot. There is no initializer, so whoever
  // creates a list must fill the array before the first draw.
  int overlays[15];
  HBITMAP stripImage = nullptr, stripMask = nullptr;  // GetImageInfo's bitmaps, rebuilt on change
  bool stripDirty = true;

  ~ImageListObj() override { dropStrips(); }
  bool hasMask() const { return (flags & ILC_MASK) != 0; }
  // 0xFE drops the mask bit and keeps the colour depth bits, so a 32-bit list gives the same
  // answer with or without ILC_MASK.
  bool color32() const { return (flags & 0xFE) == ILC_COLOR32; }
  void dropStrips() {
    if (stripImage) DeleteObject(stripImage);
    if (stripMask) DeleteObject(stripMask);
    stripImage = stripMask = nullptr;
    stripDirty = true;
  }
  // Only marks the strips as outdated. The old bitmaps stay alive until the next
  // ImageList_GetImageInfo call or the list's destruction.
  void changed() { stripDirty = true; }
};
using ImageListPtr = std::shared_ptr<ImageListObj>;

ImageListPtr lookup(HIMAGELIST h) { return get<ImageListObj>(reinterpret_cast<HGDIOBJ>(h)); }

// Reads one cx x cy cell of a bitmap at column offset x0.
std::vector<uint32_t> readCell(BitmapObj& b, int x0, int cx, int cy) {
  // Starts zeroed, so the part of a cell that lies beyond the bitmap's right or bottom edge stays
  // 0.
  std::vector<uint32_t> px(static_cast<size_t>(cx) * cy, 0);
  for (int y = 0; y < cy && y < b.s.h; ++y)
    for (int x = 0; x < cx && x0 + x < b.s.w; ++x) {
      uint32_t p = b.s.at(x0 + x, y);
      // Monochrome pixels become plain white or black, so later code deals with one pixel format.
      if (b.s.mono) p = p ? 0x00FFFFFF : 0;
      px[static_cast<size_t>(y) * cx + x] = p;
    }
  return px;
}

bool anyAlpha(const std::vector<uint32_t>& px) {
  for (uint32_t p : px)
    if (p >> 24) return true;
  return false;
}

// Cuts a bitmap into cells and appends them, or overwrites the one image at replaceAt.
// Transparency comes from the colour key if useKey is set, otherwise from the mask bitmap, but an
// image with real alpha ignores both. Returns the index of the first cell stored, or -1 if the
// image bitmap can't be found. The caller holds the lock and has checked replaceAt.
int addCells(ImageListObj& il, HBITMAP hbmImage, HBITMAP hbmMask, bool useKey, COLORREF key, int replaceAt = -1) {
  BitmapPtr b = get<BitmapObj>(hbmImage);
  if (!b) return -1;
  if (b->hasPacked()) b->unpack();
  BitmapPtr mb = hbmMask ? get<BitmapObj>(hbmMask) : nullptr;
  if (mb && mb->hasPacked()) mb->unpack();
  // Only whole cells count: a 50 pixel wide bitmap with cx 16 gives 3 images and the last 2
  // columns are dropped. A bitmap narrower than one cell still gives one image.
  int n = std::max(1, b->s.w / il.cx);
  if (replaceAt >= 0) n = 1;
  int first = -1;
  for (int k = 0; k < n; ++k) {
    std::vector<uint32_t> px = readCell(*b, k * il.cx, il.cx, il.cy);
    std::vector<uint8_t> mask(px.size(), 0);
    // A 32-bit bitmap whose top bytes are all 0 is treated as having no alpha; otherwise it would
    // be drawn fully invisible.
    bool a = il.color32() && b->bpp == 32 && anyAlpha(px);
    if (!il.color32() || !a) {
      for (uint32_t& p : px) p &= 0x00FFFFFF;
      a = false;
    }
    if (il.hasMask() && !a) {
      // With CLR_DEFAULT the key is the top-left pixel of this cell, so cells of one strip can
      // have different keys.
      uint32_t kp = useKey ? toPixel(key == CLR_DEFAULT ? toColor(px[0]) : key) : 0;
      for (size_t i = 0; i < px.size(); ++i) {
        bool transparent = false;
        if (useKey) {
          transparent = (px[i] & 0x00FFFFFF) == kp;
        } else if (mb) {
          // The mask strip is laid out like the image strip. With cx 16, pixel 20 of cell 2 is
          // read at x = 4 + 32 = 36, y = 1.
          int x = static_cast<int>(i % il.cx) + k * il.cx, y = static_cast<int>(i / il.cx);
          // Pixels that the mask bitmap doesn't cover count as opaque.
          transparent = x < mb->s.w && y < mb->s.h && (mb->s.at(x, y) & 0xFFFFFF) != 0;
        }
        if (transparent) {
          mask[i] = 1;
          px[i] = 0;  // masked pixels are black so that AND-then-XOR drawing leaves the background
        }
      }
    } else if (a) {
      // For alpha images the mask follows from the alpha: only fully transparent pixels are
      // marked, partly transparent ones are not.
      for (size_t i = 0; i < px.size(); ++i) mask[i] = (px[i] >> 24) == 0;
    }
    int idx;
    if (replaceAt >= 0) {
      idx = replaceAt;
      il.images[static_cast<size_t>(idx)] = std::move(px);
      il.masks[static_cast<size_t>(idx)] = std::move(mask);
      il.alpha[static_cast<size_t>(idx)] = a;
    } else {
      idx = static_cast<int>(il.images.size());
      il.images.push_back(std::move(px));
      il.masks.push_back(std::move(mask));
      il.alpha.push_back(a);
    }
    if (first < 0) first = idx;
  }
  il.changed();
  return first;
}

// Draws image i of the list on a DC.
BOOL drawImage(ImageListObj& il, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
               UINT style, DWORD state, DWORD alphaConst) {
  if (i < 0 || i >= static_cast<int>(il.images.size())) return FALSE;
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  s.record("ImageList_Draw", {i, x, y, static_cast<long>(style)});
  Target t = targetOf(s);
  // The call has been recorded by now, so a DC without a usable target still counts as success.
  if (!t.ok()) return TRUE;
  // Zero or negative sizes mean the full cell. Larger ones are cut to the cell size, which keeps
  // idx below inside the image.
  int w = dx > 0 ? std::min(dx, il.cx) : il.cx, h = dy > 0 ? std::min(dy, il.cy) : il.cy;
  const auto& px = il.images[static_cast<size_t>(i)];
  const auto& mk = il.masks[static_cast<size_t>(i)];
  bool alpha = il.alpha[static_cast<size_t>(i)];
  COLORREF bk = rgbBk == CLR_DEFAULT ? il.bk : rgbBk;
  bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE || !il.hasMask();
  // Without a mask there is nothing to leave out, so ILD_TRANSPARENT has no effect on such a list.
  if (!il.hasMask()) transparent = false;
  int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  COLORREF fg = rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  uint32_t fgp = toPixel(fg), bkp = toPixel(bk);
  bool grey = (state & ILS_SATURATE) != 0;
  uint32_t ca = (state & ILS_ALPHA) ? std::min<DWORD>(alphaConst, 255) : 255;
  RECT dr{x + dc->dx(), y + dc->dy(), x + dc->dx() + w, y + dc->dy() + h};
  clipRect(t, dr, [&](uint32_t* d, int xx, int yy, int n) {
    int row = yy - dr.top;
    for (int k = 0; k < n; ++k) {
      // Taken from the unclipped rectangle, so clipping doesn't shift the picture: with dr.left 10
      // and a run starting at 13, reading starts at source column 3.
      int col = xx + k - dr.left;
      // The row stride is the full cell width, even when w is smaller.
      size_t idx = static_cast<size_t>(row) * il.cx + col;
      uint32_t dst = t.mono ? (d[k] ? 0xFFFFFFu : 0u) : d[k];
      uint32_t src = px[idx];
      uint32_t a = alpha ? (src >> 24) : 255;
      // Paints the mask itself, white where transparent and black elsewhere, and skips colours,
      // blending and alpha.
      if (style & ILD_MASK) {
        uint32_t out = mk[idx] ? 0x00FFFFFFu : 0u;
        d[k] = t.mono ? (out ? kMonoWhite : 0) : out;
        continue;
      }
      if (!alpha && il.hasMask() && mk[idx]) {
        if (transparent) continue;
        // Masked pixels take the background colour and still pass through the greying and blending
        // below.
        src = bkp;
      } else if (alpha && a == 0) {
        if (transparent || !il.hasMask()) continue;
      }
      if (grey) {
        uint32_t r = (src >> 16) & 0xFF, g = (src >> 8) & 0xFF, b = src & 0xFF;
        // The weights add up to 100, so white stays 255. Pure red gives 255 * 30 / 100 = 76.
        uint32_t l = (r * 30 + g * 59 + b * 11) / 100;
        src = (src & 0xFF000000u) | (l << 16) | (l << 8) | l;
      }
      if (blend) {
        uint32_t out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t sc = (src >> sh) & 0xFF, fc = (fgp >> sh) & 0xFF;
          // With 25 percent, a source of 200 and a foreground of 100 give (200 * 75 + 100 * 25) /
          // 100 = 175. As this follows the greying, the foreground tint keeps its colour.
          out |= ((sc * (100 - blend) + fc * blend) / 100) << sh;
        }
        src = (src & 0xFF000000u) | out;
      }
      // Combines the pixel's own alpha with the constant one: 128 and 128 give 64. A constant of
      // 255 changes nothing.
      a = a * ca / 255;
      uint32_t out;
      if (a >= 255) {
        out = src & 0x00FFFFFF;
      } else {
        out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t sc = (src >> sh) & 0xFF, dcv = (dst >> sh) & 0xFF;
          // The stored colour is not premultiplied, so it is weighted by a here. Adding 127 rounds
          // the division: 200 over 100 with a = 64 gives 32027 / 255 = 125.
          out |= ((sc * a + dcv * (255 - a) + 127) / 255) << sh;
        }
      }
      d[k] = t.mono ? monoPixel(toColor(out)) : out;
    }
  });
  // An overlay image is drawn transparently on top.
  int ov = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  // Overlay numbers start at 1 and slots at 0. The nested call goes straight to drawImage because
  // the lock is already held, and its style has no overlay bits, so it goes no deeper than one
  // level.
  if (ov > 0 && ov <= 15 && il.overlays[ov - 1] >= 0)
    drawImage(il, il.overlays[ov - 1], hdc, x, y, dx, dy, CLR_NONE, CLR_NONE, ILD_TRANSPARENT, 0, 255);
  return TRUE;
}

}  // namespace
}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

// The list starts empty: cInitial only reserves room and adds no images.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || cInitial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto il = std::make_shared<ImageListObj>();
  il->cx = cx;
  il->cy = cy;
  il->flags = flags;
  il->grow = cGrow > 0 ? cGrow : 4;
  // Zero would be a valid image index, so empty slots need -1.
  for (int& o : il->overlays) o = -1;
  il->images.reserve(static_cast<size_t>(cInitial));
  return reinterpret_cast<HIMAGELIST>(addObject(il));
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  // Makes sure that removeObject is reached only for a handle that resolves to an image list. A
  // call still holding the shared pointer keeps the object alive until it returns.
  if (!lookup(himl)) return FALSE;
  return removeObject(reinterpret_cast<HGDIOBJ>(himl)) ? TRUE : FALSE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  ImageListPtr il = lookup(himl);
  if (!il) return 0;
  std::lock_guard<std::mutex> g(il->m);
  return static_cast<int>(il->images.size());
}

// Shrinking drops images from the end. Growing adds opaque black ones, with all pixels and mask
// entries 0, for the caller to replace later.
BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
  ImageListPtr il = lookup(himl);
  if (!il || uNewCount > 1000000) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  size_t n = uNewCount, px = static_cast<size_t>(il->cx) * il->cy;
  il->images.resize(n, std::vector<uint32_t>(px, 0));
  il->masks.resize(n, std::vector<uint8_t>(px, 0));
  il->alpha.resize(n, false);
  il->changed();
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  ImageListPtr il = lookup(himl);
  if (!il) return -1;
  std::lock_guard<std::mutex> g(il->m);
  return addCells(*il, hbmImage, hbmMask, false, 0);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  ImageListPtr il = lookup(himl);
  if (!il) return -1;
  std::lock_guard<std::mutex> g(il->m);
  // A list without masks can't store the key's result, so the bitmap is added as it is.
  if (!il->hasMask()) return addCells(*il, hbmImage, nullptr, false, 0);
  return addCells(*il, hbmImage, nullptr, true, crMask);
}

// Overwrites one image in place and leaves the other indices alone. Only the first cell of the
// bitmap is used.
BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
  ImageListPtr il = lookup(himl);
  if (!il) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  if (i < 0 || i >= static_cast<int>(il->images.size())) return FALSE;
  return addCells(*il, hbmImage, hbmMask, false, 0, i) >= 0;
}

// Scales the icon to the list's size and stores it at i, or appends it when i is -1. Returns the
// index used, or -1 on failure.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  ImageListPtr il = lookup(himl);
  IconPtr ic = get<IconObj>(hicon);
  if (!il || !ic) return -1;
  std::lock_guard<std::mutex> g(il->m);
  if (i >= static_cast<int>(il->images.size()) || i < -1) return -1;
  size_t n = static_cast<size_t>(il->cx) * il->cy;
  std::vector<uint32_t> px(n, 0);
  std::vector<uint8_t> mask(n, 0);
  bool a = il->color32() && ic->hasAlpha;
  for (int y = 0; y < il->cy; ++y)
    for (int x = 0; x < il->cx; ++x) {
      // Picks the nearest source pixel by integer division: for a 32 pixel wide icon in a 16 pixel
      // list, x = 5 reads column 10.
      size_t si = static_cast<size_t>(y * ic->h / il->cy) * ic->w + static_cast<size_t>(x * ic->w / il->cx);
      size_t di = static_cast<size_t>(y) * il->cx + x;
      // An empty colour array means a monochrome icon, whose picture is in monoXor.
      uint32_t c = ic->color.empty() ? (ic->monoXor[si] ? 0x00FFFFFF : 0) : ic->color[si];
      bool m = ic->mask[si] != 0;
      if (a) {
        px[di] = c;
        mask[di] = (c >> 24) == 0;
      } else {
        // Masked pixels are stored black and the top byte is cleared, the same form that addCells
        // produces.
        px[di] = m ? 0 : (c & 0x00FFFFFF);
        mask[di] = m ? 1 : 0;
      }
    }
  if (i == -1) {
    il->images.push_back(std::move(px));
    il->masks.push_back(std::move(mask));
    il->alpha.push_back(a);
    i = static_cast<int>(il->images.size()) - 1;
  } else {
    il->images[static_cast<size_t>(i)] = std::move(px);
    il->masks[static_cast<size_t>(i)] = std::move(mask);
    il->alpha[static_cast<size_t>(i)] = a;
  }
  il->changed();
  return i;
}

int WINAPI ImageList_AddIcon(HIMAGELIST himl, HICON hicon) { return ImageList_ReplaceIcon(himl, -1, hicon); }

// -1 removes all images. Removing a single one moves every later image down by one index.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  ImageListPtr il = lookup(himl);
  if (!il) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  if (i == -1) {
    il->images.clear();
    il->masks.clear();
    il->alpha.clear();
  } else {
    if (i < 0 || i >= static_cast<int>(il->images.size())) return FALSE;
    il->images.erase(il->images.begin() + i);
    il->masks.erase(il->masks.begin() + i);
    il->alpha.erase(il->alpha.begin() + i);
  }
  il->changed();
  return TRUE;
}

// Returns the previous colour. The new one applies to draws that pass CLR_DEFAULT as background;
// CLR_NONE makes masked pixels transparent.
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  ImageListPtr il = lookup(himl);
  if (!il) return CLR_NONE;
  std::lock_guard<std::mutex> g(il->m);
  return std::exchange(il->bk, clrBk);
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  ImageListPtr il = lookup(himl);
  if (!il) return CLR_NONE;
  std::lock_guard<std::mutex> g(il->m);
  return il->bk;
}

BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay) {
  ImageListPtr il = lookup(himl);
  if (!il || iOverlay < 1 || iOverlay > 15) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  // The image index isn't checked here. drawImage checks it when drawing, and an index out of
  // range then simply draws no overlay.
  il->overlays[iOverlay - 1] = iImage;
  return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                             COLORREF rgbFg, UINT fStyle) {
  ImageListPtr il = lookup(himl);
  if (!il) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  return drawImage(*il, i, hdcDst, x, y, dx, dy, rgbBk, rgbFg, fStyle, 0, 255);
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  // Takes no lock itself, since ImageList_DrawEx does. Size 0 means the full cell, and CLR_DEFAULT
  // selects the list's background and the system highlight colour.
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL WINAPI ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p) {
  if (!p) return FALSE;
  ImageListPtr il = lookup(p->himl);
  if (!il) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  // Frame carries the constant alpha, which drawImage reads only when fState contains ILS_ALPHA.
  return drawImage(*il, p->i, p->hdcDst, p->x, p->y, p->cx, p->cy, p->rgbBk, p->rgbFg, p->fStyle, p->fState, p->Frame);
}

// Builds a new icon object from the image's pixels, mask and alpha flag, with the hotspot in the
// middle, and registers it under its own handle.
HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT /*flags*/) {
  ImageListPtr il = lookup(himl);
  if (!il) return nullptr;
  std::lock_guard<std::mutex> g(il->m);
  if (i < 0 || i >= static_cast<int>(il->images.size())) return nullptr;
  auto ic = std::make_shared<IconObj>();
  ic->w = il->cx;
  ic->h = il->cy;
  ic->color = il->images[static_cast<size_t>(i)];
  ic->mask = il->masks[static_cast<size_t>(i)];
  ic->hasAlpha = il->alpha[static_cast<size_t>(i)];
  ic->xHot = static_cast<DWORD>(il->cx / 2);
  ic->yHot = static_cast<DWORD>(il->cy / 2);
  return static_cast<HICON>(addObject(ic));
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  ImageListPtr il = lookup(himl);
  if (!il || !cx || !cy) return FALSE;
  *cx = il->cx;
  *cy = il->cy;
  return TRUE;
}

// Discards all images, because their arrays were laid out for the old cell size and would be
// indexed wrongly with the new one.
BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  ImageListPtr il = lookup(himl);
  if (!il || cx <= 0 || cy <= 0) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  il->cx = cx;
  il->cy = cy;
  il->images.clear();
  il->masks.clear();
  il->alpha.clear();
  il->changed();
  return TRUE;
}

// Returns handles to strip bitmaps shared by all images, plus the rectangle of image i within
// them. The list keeps ownership, so callers must not delete them, and handles from an earlier
// call die when a changed list is queried again.
BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
  ImageListPtr il = lookup(himl);
  if (!il || !pImageInfo) return FALSE;
  std::lock_guard<std::mutex> g(il->m);
  int n = static_cast<int>(il->images.size());
  if (i < 0 || i >= n) return FALSE;
  if (il->stripDirty) {
    // The list's bitmaps, owned by the list: images side by side in one strip.
    if (il->stripImage) DeleteObject(il->stripImage);
    if (il->stripMask) DeleteObject(il->stripMask);
    // One row of n cells, so image k starts at column k * cx.
    il->stripImage = CreateBitmap(il->cx * n, il->cy, 1, 32, nullptr);
    il->stripMask = il->hasMask() ? CreateBitmap(il->cx * n, il->cy, 1, 1, nullptr) : nullptr;
    BitmapPtr bi = get<BitmapObj>(il->stripImage), bm = get<BitmapObj>(il->stripMask);
    for (int k = 0; k < n && bi; ++k)
      for (int y = 0; y < il->cy; ++y)
        for (int x = 0; x < il->cx; ++x) {
          size_t idx = static_cast<size_t>(y) * il->cx + x;
          bi->s.at(k * il->cx + x, y) = il->images[static_cast<size_t>(k)][idx];
          if (bm) bm->s.at(k * il->cx + x, y) = il->masks[static_cast<size_t>(k)][idx] ? kMonoWhite : 0;
        }
    il->stripDirty = false;
  }
  pImageInfo->hbmImage = il->stripImage;
  pImageInfo->hbmMask = il->stripMask;
  pImageInfo->Unused1 = pImageInfo->Unused2 = 0;
  // With cx and cy 16, image 2 occupies {32, 0, 48, 16}.
  pImageInfo->rcImage = RECT{i * il->cx, 0, (i + 1) * il->cx, il->cy};
  return TRUE;
}

// Copies images and settings but not the strip bitmaps. The copy starts with null strips marked
// dirty and builds its own, so no bitmap is ever deleted by two lists.
HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST himl) {
  ImageListPtr il = lookup(himl);
  if (!il) return nullptr;
  auto c = std::make_shared<ImageListObj>();
  {
    // Only the source needs locking, as the copy has no handle yet and no other thread can reach
    // it.
    std::lock_guard<std::mutex> g(il->m);
    c->cx = il->cx;
    c->cy = il->cy;
    c->flags = il->flags;
    c->grow = il->grow;
    c->images = il->images;
    c->masks = il->masks;
    c->alpha = il->alpha;
    c->bk = il->bk;
    std::memcpy(c->overlays, il->overlays, sizeof c->overlays);
  }
  return reinterpret_cast<HIMAGELIST>(addObject(c));
}

BOOL WINAPI ImageList_Copy(HIMAGELIST himlDst, int iDst, HIMAGELIST himlSrc, int iSrc, UINT uFlags) {
  ImageListPtr d = lookup(himlDst), s = lookup(himlSrc);
  if (!d || !s || d != s) return FALSE;  // only within one list
  // Both handles name the same list at this point, so one lock covers source and destination.
  std::lock_guard<std::mutex> g(d->m);
  int n = static_cast<int>(d->images.size());
  if (iDst < 0 || iSrc < 0 || iDst >= n || iSrc >= n) return FALSE;
  if (uFlags & ILCF_SWAP) {
    std::swap(d->images[static_cast<size_t>(iDst)], d->images[static_cast<size_t>(iSrc)]);
    std::swap(d->masks[static_cast<size_t>(iDst)], d->masks[static_cast<size_t>(iSrc)]);
    // Elements of vector<bool> are proxy objects rather than real bool references, so the vector's
    // own static swap is used.
    std::vector<bool>::swap(d->alpha[static_cast<size_t>(iDst)], d->alpha[static_cast<size_t>(iSrc)]);
  } else {
    d->images[static_cast<size_t>(iDst)] = d->images[static_cast<size_t>(iSrc)];
    d->masks[static_cast<size_t>(iDst)] = d->masks[static_cast<size_t>(iSrc)];
    d->alpha[static_cast<size_t>(iDst)] = d->alpha[static_cast<size_t>(iSrc)];
  }
  d->changed();
  return TRUE;
}

UINT WINAPI NvImageList_GetFlags(HIMAGELIST himl) {
  ImageListPtr il = lookup(himl);
  // Read without the lock, because flags are set before a list gets its handle and don't change
  // afterwards. An unknown handle gives 0, which a list created with flags 0 returns too.
  return il ? il->flags : 0;
}

}  // extern "C"
