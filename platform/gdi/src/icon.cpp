// Icons and cursors: pictures with a mask, drawn with DrawIconEx; CopyImage.
#include "raster.h"

namespace nv::gdi {

// Copies everything it needs out of the two bitmaps, so the caller may delete them afterwards. The
// mask is required; a null colour handle selects the monochrome layout, while a colour handle that
// does not resolve to a bitmap fails. Failure returns nullptr without setting the last error,
// which is left to the caller.
IconPtr iconFromBitmaps(HBITMAP color, HBITMAP mask, BOOL fIcon, DWORD xh, DWORD yh) {
  BitmapPtr m = get<BitmapObj>(mask);
  if (!m) return nullptr;
  if (m->hasPacked()) m->unpack();
  auto ic = std::make_shared<IconObj>();
  ic->fIcon = fIcon;
  ic->xHot = xh;
  ic->yHot = yh;
  BitmapPtr c = color ? get<BitmapObj>(color) : nullptr;
  if (color && !c) return nullptr;
  if (c) {
    if (c->hasPacked()) c->unpack();
    ic->w = c->s.w;
    ic->h = c->s.h;
    ic->color.resize(static_cast<size_t>(ic->w) * ic->h);
    // Only 32-bit sources can carry alpha. For other depths the top byte is cleared below, so
    // stray bits there cannot turn on hasAlpha.
    bool alpha32 = c->bpp == 32 && !c->s.mono;
    for (int y = 0; y < ic->h; ++y)
      for (int x = 0; x < ic->w; ++x) {
        uint32_t p = c->s.at(x, y);
        if (c->s.mono) p = p ? 0x00FFFFFF : 0;
        if (!alpha32) p &= 0x00FFFFFF;
        ic->color[static_cast<size_t>(y) * ic->w + x] = p;
        // One pixel with a nonzero top byte marks the whole picture as alpha. DrawIconEx then
        // blends and no longer consults the mask.
        if (alpha32 && (p >> 24)) ic->hasAlpha = true;
      }
    // Starts fully opaque. A mask smaller than the colour bitmap covers just the overlap, and a
    // larger one is cut to the colour size.
    ic->mask.assign(ic->color.size(), 0);
    for (int y = 0; y < ic->h && y < m->s.h; ++y)
      for (int x = 0; x < ic->w && x < m->s.w; ++x)
        ic->mask[static_cast<size_t>(y) * ic->w + x] = (m->s.at(x, y) & 0xFFFFFF) ? 1 : 0;
  } else {
    // A monochrome icon: the mask bitmap holds the AND half above the XOR half.
    ic->w = m->s.w;
    // A 32 x 64 mask gives a 32 x 32 icon: rows 0 to 31 are the AND half, rows 32 to 63 the XOR
    // half. A mask one row high gives 0 and is refused.
    ic->h = m->s.h / 2;
    if (ic->h <= 0) return nullptr;
    ic->mask.resize(static_cast<size_t>(ic->w) * ic->h);
    ic->monoXor.resize(ic->mask.size());
    for (int y = 0; y < ic->h; ++y)
      for (int x = 0; x < ic->w; ++x) {
        ic->mask[static_cast<size_t>(y) * ic->w + x] = (m->s.at(x, y) & 0xFFFFFF) ? 1 : 0;
        ic->monoXor[static_cast<size_t>(y) * ic->w + x] = (m->s.at(x, y + ic->h) & 0xFFFFFF) ? 1 : 0;
      }
  }
  return ic;
}

}  // namespace nv::gdi

using namespace nv::gdi;

namespace {
// With an empty px nothing is copied and the caller fills the pixels, as CopyImage does. Otherwise
// px must hold w * h pixels, top row first.
HBITMAP newColorBitmap(int w, int h, const std::vector<uint32_t>& px) {
  uint32_t* bits = nullptr;
  HBITMAP hb = NvGdiCreateDib32(w, h, &bits);
  if (hb && !px.empty()) std::memcpy(bits, px.data(), px.size() * 4);
  return hb;
}
// The reverse of what iconFromBitmaps reads: with `bottom` the bitmap is twice as high and holds
// the XOR half below the AND half.
HBITMAP newMaskBitmap(int w, int h, const std::vector<uint8_t>& top, const std::vector<uint8_t>* bottom) {
  int rowsTotal = bottom ? 2 * h : h;
  HBITMAP hb = CreateBitmap(w, rowsTotal, 1, 1, nullptr);
  BitmapPtr b = get<BitmapObj>(hb);
  if (!b) return hb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      b->s.at(x, y) = top[static_cast<size_t>(y) * w + x] ? kMonoWhite : 0;
      if (bottom) b->s.at(x, y + h) = (*bottom)[static_cast<size_t>(y) * w + x] ? kMonoWhite : 0;
    }
  return hb;
}
}  // namespace

extern "C" {

// The caller keeps ownership of both bitmaps, since the icon holds its own copy of their pixels.
HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconPtr ic = iconFromBitmaps(piconinfo->hbmColor, piconinfo->hbmMask, piconinfo->fIcon, piconinfo->xHotspot,
                               piconinfo->yHotspot);
  if (!ic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HICON>(addObject(ic));
}

HICON WINAPI CreateIcon(HINSTANCE, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel, const BYTE* lpbANDbits,
                        const BYTE* lpbXORbits) {
  if (nWidth <= 0 || nHeight <= 0 || !lpbANDbits || !lpbXORbits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.xHotspot = static_cast<DWORD>(nWidth / 2);
  ii.yHotspot = static_cast<DWORD>(nHeight / 2);
  if (cPlanes * cBitsPixel == 1) {
    // Monochrome: the AND and XOR halves in one bitmap.
    int wb = ((nWidth + 15) / 16) * 2;
    // Rows are padded to 16 bits. For a 20 x 20 icon wb is 4, so each half takes 80 bytes, the
    // buffer 160, and the XOR half starts at byte 80.
    std::vector<BYTE> both(static_cast<size_t>(wb) * nHeight * 2);
    std::memcpy(both.data(), lpbANDbits, static_cast<size_t>(wb) * nHeight);
    std::memcpy(both.data() + static_cast<size_t>(wb) * nHeight, lpbXORbits, static_cast<size_t>(wb) * nHeight);
    ii.hbmMask = CreateBitmap(nWidth, nHeight * 2, 1, 1, both.data());
  } else {
    ii.hbmMask = CreateBitmap(nWidth, nHeight, 1, 1, lpbANDbits);
    ii.hbmColor = CreateBitmap(nWidth, nHeight, cPlanes, cBitsPixel, lpbXORbits);
  }
  HICON h = CreateIconIndirect(&ii);
  // The temporaries go whether or not the icon was made, because it does not refer to them.
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return h;
}

// Builds new bitmaps on each call, which the caller has to delete. An icon without colour pixels
// comes back as a null hbmColor and a mask of double height, the form CreateIconIndirect accepts.
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  IconPtr ic = get<IconObj>(hIcon);
  if (!ic || !piconinfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  piconinfo->fIcon = ic->fIcon;
  piconinfo->xHotspot = ic->xHot;
  piconinfo->yHotspot = ic->yHot;
  if (ic->color.empty()) {
    piconinfo->hbmColor = nullptr;
    piconinfo->hbmMask = newMaskBitmap(ic->w, ic->h, ic->mask, &ic->monoXor);
  } else {
    piconinfo->hbmColor = newColorBitmap(ic->w, ic->h, ic->color);
    piconinfo->hbmMask = newMaskBitmap(ic->w, ic->h, ic->mask, nullptr);
  }
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  // The type is checked first so that the handle of a pen or bitmap is not removed through this
  // call.
  if (!get<IconObj>(hIcon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return removeObject(hIcon) ? TRUE : FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

HICON WINAPI CopyIcon(HICON hIcon) {
  IconPtr ic = get<IconObj>(hIcon);
  if (!ic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Fields are copied one by one, leaving out handle and stock, so the copy is registered as a
  // fresh object.
  auto copy = std::make_shared<IconObj>();
  copy->fIcon = ic->fIcon;
  copy->xHot = ic->xHot;
  copy->yHot = ic->yHot;
  copy->w = ic->w;
  copy->h = ic->h;
  copy->color = ic->color;
  copy->mask = ic->mask;
  copy->monoXor = ic->monoXor;
  copy->hasAlpha = ic->hasAlpha;
  return static_cast<HICON>(addObject(copy));
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT /*istep*/,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  IconPtr ic = get<IconObj>(hIcon);
  if (!ic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Each zero dimension is replaced separately. DrawIcon passes zeros without DI_DEFAULTSIZE and
  // so gets the icon's own size.
  if (cxWidth == 0) cxWidth = (diFlags & DI_DEFAULTSIZE) ? 32 : ic->w;
  if (cyWidth == 0) cyWidth = (diFlags & DI_DEFAULTSIZE) ? 32 : ic->h;
  if (cxWidth <= 0 || cyWidth <= 0 || !(diFlags & DI_NORMAL)) return FALSE;
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  s.record("DrawIconEx", {xLeft, yTop, cxWidth, cyWidth, static_cast<long>(diFlags)});
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  if (hbrFlickerFreeDraw) {
    // FillRect takes the DC, so this rectangle stays in logical coordinates; dr below has the
    // origin offset added because clipRect works on the target's pixels.
    RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
    FillRect(hdc, &r, hbrFlickerFreeDraw);
  }
  RECT dr{xLeft + dc->dx(), yTop + dc->dy(), xLeft + dc->dx() + cxWidth, yTop + dc->dy() + cyWidth};
  bool useMask = (diFlags & DI_MASK) != 0, useImage = (diFlags & DI_IMAGE) != 0;
  clipRect(t, dr, [&](uint32_t* d, int x, int y, int n) {
    // Samples at the centre of each destination pixel. For 32 rows drawn into 16, row 0 reads
    // source row 1 and row 15 reads row 31, so the index stays below the icon's height. The 64-bit
    // products keep large sizes from overflowing.
    int sy = static_cast<int>((static_cast<int64_t>(2 * (y - dr.top) + 1) * ic->h) / (2 * static_cast<int64_t>(cyWidth)));
    for (int k = 0; k < n; ++k) {
      int sx = static_cast<int>((static_cast<int64_t>(2 * (x + k - dr.left) + 1) * ic->w) / (2 * static_cast<int64_t>(cxWidth)));
      size_t i = static_cast<size_t>(sy) * ic->w + sx;
      uint32_t dst = d[k];
      uint32_t andv = ic->mask[i] ? 0xFFFFFFFFu : 0u;
      uint32_t img = ic->color.empty() ? (ic->monoXor[i] ? 0x00FFFFFFu : 0u) : ic->color[i];
      uint32_t out;
      if (useMask && useImage && ic->hasAlpha) {
        // Straight alpha: the colour covers the destination by its alpha.
        uint32_t a = img >> 24;
        out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t sc = (img >> sh) & 0xFF, dcv = (dst >> sh) & 0xFF;
          // Adding 127 rounds to nearest: source 200 over 100 at alpha 128 is (25600 + 12700 +
          // 127) / 255 = 150.
          out |= ((sc * a + dcv * (255 - a) + 127) / 255) << sh;
        }
      } else if (useMask && useImage) {
        // Mask 0 gives the image colour. Mask 1 keeps the destination where the image is black and
        // inverts it where the image is white.
        out = (dst & andv) ^ (img & 0x00FFFFFFu);
      } else if (useImage) {
        out = img & 0x00FFFFFFu;
      } else {
        out = ic->mask[i] ? 0x00FFFFFFu : 0u;
      }
      d[k] = t.mono ? monoPixel(toColor(out)) : (out & 0x00FFFFFFu);
    }
  });
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    IconPtr ic = get<IconObj>(h);
    if (!ic) return nullptr;
    // Zero means the icon's own size. The original is deleted only once the copy exists, so a
    // failed copy leaves the caller's handle valid.
    if ((cx == 0 || cx == ic->w) && (cy == 0 || cy == ic->h)) {
      HICON c = CopyIcon(static_cast<HICON>(h));
      if (c && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(h));
      return c;
    }
    // Scaled copy: nearest pixels of colour and mask.
    auto n = std::make_shared<IconObj>(*ic);
    // The copy constructor also took over the source's handle value, which belongs to the old
    // object.
    n->handle = nullptr;
    n->w = cx;
    n->h = cy;
    auto scale = [&](auto& dst, const auto& src) {
      if (src.empty()) return;
      // Empty arrays were skipped above, so a monochrome icon still has no colour pixels after
      // scaling. From 16 to 32 pixels wide, x = 31 reads source column 31 * 16 / 32 = 15.
      std::remove_reference_t<decltype(dst)> out(static_cast<size_t>(cx) * cy);
      for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) out[static_cast<size_t>(y) * cx + x] = src[static_cast<size_t>(y * ic->h / cy) * ic->w + x * ic->w / cx];
      dst = std::move(out);
    };
    scale(n->color, ic->color);
    scale(n->mask, ic->mask);
    scale(n->monoXor, ic->monoXor);
    HICON r = static_cast<HICON>(addObject(n));
    if (r && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(h));
    return r;
  }
  if (type != IMAGE_BITMAP) return nullptr;
  BitmapPtr b = get<BitmapObj>(h);
  if (!b) return nullptr;
  if (b->hasPacked()) b->unpack();
  int w = cx ? cx : b->s.w, ht = cy ? cy : b->s.h;
  HBITMAP out;
  // Monochrome wins over the other choices; after that a DIB section stays one even without
  // LR_CREATEDIBSECTION.
  if (b->s.mono || (flags & LR_MONOCHROME)) {
    out = CreateBitmap(w, ht, 1, 1, nullptr);
  } else if (b->dib || (flags & LR_CREATEDIBSECTION)) {
    out = newColorBitmap(w, ht, {});
  } else {
    out = CreateBitmap(w, ht, 1, 32, nullptr);
  }
  if (!out) return nullptr;
  // Pixels are copied directly (nearest pixels when scaling): the source may be selected into
  // a DC, which a blit through a second DC would not allow.
  BitmapPtr o = get<BitmapObj>(out);
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = b->s.at(static_cast<int>(static_cast<int64_t>(x) * b->s.w / w),
                           static_cast<int>(static_cast<int64_t>(y) * b->s.h / ht));
      // A monochrome source already holds 0 or kMonoWhite, so only coloured pixels need reducing.
      if (o->s.mono && !b->s.mono) p = monoPixel(toColor(p));
      o->s.at(x, y) = p;
    }
  if (o->hasPacked()) o->pack();
  if (flags & LR_COPYDELETEORG) DeleteObject(h);
  return out;
}

}  // extern "C"
