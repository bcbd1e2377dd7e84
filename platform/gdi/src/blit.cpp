// Blits: BitBlt and StretchBlt with every raster operation, MaskBlt, TransparentBlt,
// AlphaBlend, GradientFill, and the DIB-to-device calls.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <win/assert.h>

#include "raster.h"

namespace nv::gdi {
namespace {

// What a blit reads: the source DC's surface and the state that converts its pixels.
struct SourceView {
  // Shared ownership of the DC and its bitmap lasts as long as this view, which is what keeps s
  // below valid: it points into bmp.
  DCPtr dc;
  BitmapPtr bmp;
  Surface* s = nullptr;
  int dx = 0, dy = 0;  // logical -> surface
  COLORREF bk = 0, text = 0;
  bool mono = false;

  // Holds the source DC's lock just while its state is copied into this view, so later changes to
  // its colours or origin do not reach a blit already under way. A null or non-DC handle and a DC
  // without a bitmap both give false, and the last error is left to the caller.
  bool acquire(HDC h) {
    dc = get<DCObj>(h);
    if (!dc) return false;
    // The display's hook runs before the DC is locked, the same order DrawScope keeps for the
    // destination.
    if (dc->type == DCObj::Screen) desktopUse();
    std::lock_guard<std::recursive_mutex> g(dc->m);
    if (dc->type == DCObj::Memory) bmp = dc->st.bitmap.obj;
    else if (dc->type == DCObj::Screen) bmp = desktopSurface();
    else bmp = dc->surface;
    if (!bmp) return false;
    if (bmp->hasPacked()) bmp->unpack();
    s = &bmp->s;
    POINT o = dc->devOrigin();
    // Two offsets in one: logical to device, then device to surface. With dc->dx() at -5 and a
    // device origin of 100, logical x 10 is surface column 105. Destination rectangles add
    // dc->dx() alone.
    dx = dc->dx() + o.x;
    dy = dc->dy() + o.y;
    bk = dc->st.bk;
    text = dc->st.text;
    mono = s->mono;
    return true;
  }
};

// Converts source pixels into the destination's kind: monochrome to colour through the
// destination's text (0) and background (1) colours, colour to monochrome through the source's
// background colour (pixels of that colour become white).
struct Converter {
  int mode = 0;  // 0 none, 1 mono->colour, 2 colour->mono
  uint32_t fg = 0, bg = 0, key = 0;
  // The colours are fixed here, so one converter serves one blit. Equal kinds keep mode 0, and
  // passing dstMono as false rules out mode 2, which AlphaBlend uses to keep colour pixels until
  // it has blended them.
  Converter(const SourceView& src, DCObj* dst, bool dstMono) {
    if (src.mono && !dstMono) {
      mode = 1;
      fg = toPixel(dst->st.text);
      bg = toPixel(dst->st.bk);
    } else if (!src.mono && dstMono) {
      mode = 2;
      key = toPixel(src.bk);
    }
  }
  // Any nonzero monochrome pixel counts as background. In mode 2 the top byte is masked off first,
  // so a source pixel's alpha cannot spoil a match with the key.
  uint32_t operator()(uint32_t s) const {
    switch (mode) {
      case 1: return s ? bg : fg;
      case 2: return (s & 0x00FFFFFF) == key ? kMonoWhite : 0;
      default: return s;
    }
  }
};

// Keeps the low 24 bits as six upper-case digits: SRCCOPY, 0x00CC0020, becomes CC0020, and
// whatever sits in the top byte is left out.
std::string ropHex(DWORD rop) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(rop & 0xFFFFFF));
  return buf;
}

// Copies the source rectangle when it lives on the destination's surface, so overlapping
// blits read the pixels as they were before the call.
struct SourceCopy {
  std::vector<uint32_t> buf;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  const Surface* s = nullptr;
  // The rectangle must be non-empty and lie inside src, because nothing is clipped here;
  // stretchBlit cuts it to the surface first. Pixels are copied as they are, four bytes each,
  // without conversion.
  void take(const Surface* src, int x, int y, int cw, int ch) {
    s = src;
    x0 = x;
    y0 = y;
    w = cw;
    h = ch;
    buf.resize(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    for (int j = 0; j < ch; ++j) std::memcpy(&buf[static_cast<size_t>(j) * cw], src->row(y + j) + x, static_cast<size_t>(cw) * 4);
  }
  // The pointer is shifted back by x0 so that callers index it with surface columns. With x0 = 10,
  // y0 = 5 and w = 20, row(7)[12] is buf[2 * 20 + 2], element 42. Only rows and columns inside the
  // copied rectangle may be read.
  const uint32_t* row(int y) const { return &buf[static_cast<size_t>(y - y0) * static_cast<size_t>(w)] - x0; }
};

// A negative extent runs from its origin leftwards (or upwards): the extent
// made positive, its origin moved to the other end and the mirroring noted.
void unmirror(int& origin, int& extent, bool& flip) {
  if (extent >= 0) return;
  // The origin itself belongs to the run, hence the + 1: origin 10 with extent -4 covers 10, 9, 8
  // and 7, so it becomes origin 7 with extent 4.
  origin += extent + 1;
  extent = -extent;
  // Toggled rather than set, because the destination and the source share one flag per axis: when
  // both extents are negative the two mirrorings cancel.
  flip = !flip;
}

// A blit from a source surface with its rectangles settled: extents
// positive, mirroring noted, both origins in surface coordinates.
struct SourceBlit {
  // The references and pointers lead to locals of stretchBlit, so a SourceBlit must not outlive
  // that call.
  const Target& t;
  DCObj* dc;
  uint8_t code;  // the raster operation
  const BrushSrc& brush;
  const Converter& conv;
  const Surface* ss;       // the source surface
  const SourceCopy* copy;  // its pixels as they were, when it is the destination's surface
  int sx0, sy0;            // the source rectangle's origin
  RECT dr;                 // the destination rectangle
  // blitPlain takes its size from dr and ignores these and the flips, so it may be called only
  // when the source extent equals the destination's and neither axis is mirrored.
  int ws, hs;              // the source's extent
  bool flipX, flipY;
  // Both branches take a surface row and give a pointer indexed by surface column, so the drawing
  // loops need not know whether they read the copy or the surface.
  const uint32_t* srcRow(int y) const { return copy ? copy->row(y) : ss->row(y); }
};

// Records a blit in the DC's record.
void recordBlit(DrawScope& s, const char* op, std::vector<long> args, bool useSrc, std::initializer_list<long> from,
                DWORD rop) {
  DCObj* dc = s.dc();
  NvGdiCall c;
  c.op = op;
  c.args = std::move(args);
  // The source numbers are left out when the operation reads no source: a BitBlt records four
  // numbers without one and six with one, a StretchBlt four or eight.
  if (useSrc) c.args.insert(c.args.end(), from);
  c.state = "rop=" + ropHex(rop);
  if (ropUsesPattern(static_cast<uint8_t>((rop >> 16) & 0xFF)))
    c.state += " brush=" + brushDesc(dc, dc->st.brush.obj.get());
  s.add(std::move(c));
}

// The same size and no mirroring: rows of the source (the part inside its
// surface) combined with the destination's.
void blitPlain(const SourceBlit& b) {
  const Target& t = b.t;
  const Converter& conv = b.conv;
  const BrushSrc& brush = b.brush;
  const uint8_t code = b.code;
  const Surface* ss = b.ss;
  const int sx0 = b.sx0, sy0 = b.sy0, wd = b.dr.right - b.dr.left, hd = b.dr.bottom - b.dr.top;
  const RECT dr = b.dr;
  // Only the part of the source inside its surface is copied.
  int offX0 = std::max(0, -sx0), offY0 = std::max(0, -sy0);
  // The offsets count from the destination rectangle's corner. With sx0 = -3, wd = 10 and a source
  // 5 wide, offX0 is 3 and offX1 is min(10, 8) = 8, so destination columns 3 to 7 take source
  // columns 0 to 4.
  int offX1 = std::min(wd, ss->w - sx0), offY1 = std::min(hd, ss->h - sy0);
  // Destination pixels whose source lies outside the surface keep their value. The copy made by
  // stretchBlit is cut by the same bounds, so the rows read below stay inside it.
  if (offX0 >= offX1 || offY0 >= offY1) return;
  RECT vr{dr.left + offX0, dr.top + offY0, dr.left + offX1, dr.top + offY1};
  // Rows whose source needs converting go through one row of scratch first, so every
  // operation with a solid (or no) pattern runs as whole-row loops.
  std::vector<uint32_t> scratch(conv.mode != 0 ? static_cast<size_t>(offX1 - offX0) : 0);
  // A large plain copy into a window's surface (a paint's off-screen image
  // going to its window) streams: the surface is read only when the screen
  // image is composed (see streamPixels). A memory bitmap is usually read
  // again soon, so its copies stay in the caches.
  const bool stream = code == 0xCC && conv.mode == 0 && !t.mono && b.dc->type == DCObj::OnSurface &&
                      static_cast<int64_t>(offX1 - offX0) * (offY1 - offY0) >= kStreamedCopyPixels;
  // Streaming stores source pixels unchanged, so it needs a plain copy (0xCC) between colour
  // surfaces with no conversion. Any other case takes the general path below.
  if (stream) {
    clipRect(t, vr, [&](uint32_t* d, int x, int y, int n) {
      streamPixels(d, b.srcRow(sy0 + (y - dr.top)) + sx0 + (x - dr.left), n);
    });
    // One call closes the streaming for all the runs together, so it stands after clipRect and not
    // inside the callback.
    endStreamedPixels();
    return;
  }
  clipRect(t, vr, [&](uint32_t* d, int x, int y, int n) {
    // Offsets are measured from dr, not vr, because sx0 pairs with dr.left. With sx0 = 20 and
    // dr.left = 100, a run clipped to start at x = 103 reads from source column 23.
    const uint32_t* sp = b.srcRow(sy0 + (y - dr.top)) + sx0 + (x - dr.left);
    // rop3Row takes a single pattern colour for the whole run. A pattern brush changes from pixel
    // to pixel and needs the loop further down.
    if (brush.kind != BrushSrc::Pattern) {
      NV_ASSERT(conv.mode == 0 || static_cast<size_t>(n) <= scratch.size(), "a clipped run fits the scratch row");
      if (conv.mode == 1) {
        for (int i = 0; i < n; ++i) scratch[static_cast<size_t>(i)] = sp[i] ? conv.bg : conv.fg;
        sp = scratch.data();
      } else if (conv.mode == 2) {
        for (int i = 0; i < n; ++i) scratch[static_cast<size_t>(i)] = (sp[i] & 0x00FFFFFF) == conv.key ? kMonoWhite : 0;
        sp = scratch.data();
      }
      rop3Row(code, d, sp, brush.color, n);
      // Operations that invert can set bits beyond kMonoWhite, so a monochrome result is masked
      // back to its two values. A straight copy without conversion comes from a monochrome source
      // and already holds them.
      if (t.mono && !(code == 0xCC && conv.mode == 0))
        for (int i = 0; i < n; ++i) d[i] &= kMonoWhite;
      return;
    }
    for (int i = 0; i < n; ++i) {
      uint32_t p = brush.kind == BrushSrc::Pattern ? brush.at(x + i, y) : brush.color;
      d[i] = rop3(code, d[i], conv(sp[i]), p);
    }
    if (t.mono)
      for (int i = 0; i < n; ++i) d[i] &= kMonoWhite;
  });
}

// Stretched or mirrored: each destination pixel takes the source pixel under its centre.
void blitStretched(const SourceBlit& b) {
  const Target& t = b.t;
  const Converter& conv = b.conv;
  const BrushSrc& brush = b.brush;
  const uint8_t code = b.code;
  const Surface* ss = b.ss;
  const RECT dr = b.dr;
  const int sx0 = b.sx0, sy0 = b.sy0, ws = b.ws, hs = b.hs, wd = dr.right - dr.left, hd = dr.bottom - dr.top;
  const bool flipX = b.flipX, flipY = b.flipY;
  NV_ASSERT(wd > 0 && hd > 0 && ws > 0 && hs > 0, "the extents were made positive and none is empty");
  // The column mapping is the same in every row, so it is worked out once; the row mapping is
  // worked out per run.
  std::vector<int> mapX(static_cast<size_t>(wd));
  for (int i = 0; i < wd; ++i) {
    // Mirroring picks the source from the opposite end: with wd = 4, destination column 0 uses k =
    // 3.
    int k = flipX ? wd - 1 - i : i;
    // The centre of pixel k is (2k + 1) / (2 * wd) of the way across, kept in whole numbers.
    // Shrinking 4 to 2 gives 4 / 4 = 1 and 12 / 4 = 3, so columns 1 and 3 are taken. The quotient
    // stays below ws, and the 64-bit product keeps large extents from overflowing.
    mapX[static_cast<size_t>(i)] = sx0 + static_cast<int>((static_cast<int64_t>(2 * k + 1) * ws) / (2 * static_cast<int64_t>(wd)));
  }
  clipRect(t, dr, [&](uint32_t* d, int x, int y, int n) {
    int j = y - dr.top;
    int k = flipY ? hd - 1 - j : j;
    int sy = sy0 + static_cast<int>((static_cast<int64_t>(2 * k + 1) * hs) / (2 * static_cast<int64_t>(hd)));
    // Leaves this run untouched and goes on with the next. Together with the column test below it
    // also keeps reads inside the copy, which covers all of the source rectangle that lies on the
    // surface.
    if (sy < 0 || sy >= ss->h) return;
    const uint32_t* sr = b.srcRow(sy);
    for (int i = 0; i < n; ++i) {
      int sx = mapX[static_cast<size_t>(x + i - dr.left)];
      if (sx < 0 || sx >= ss->w) continue;
      uint32_t p = brush.kind == BrushSrc::Pattern ? brush.at(x + i, y) : brush.color;
      uint32_t v = rop3(code, d[i], conv(sr[sx]), p);
      d[i] = t.mono ? (v & kMonoWhite) : v;
    }
  });
}

// Coordinates and extents this far out (a corrupt or hostile size) would
// overflow the sums worked out from them: a blit refuses them whole.
constexpr int64_t kCoordinateLimit = int64_t{1} << 28;
// Both limits are themselves refused. Two values that pass add up to less than 2^29 in size, so an
// edge such as the device origin plus the extent fits an int.
bool withinCoordinateLimit(std::initializer_list<int64_t> values) {
  for (int64_t v : values)
    if (v <= -kCoordinateLimit || v >= kCoordinateLimit) return false;
  return true;
}

// The common body of BitBlt and StretchBlt. A bad handle or an out-of-range number fails with
// FALSE before anything is recorded or drawn; an empty rectangle, or a source wholly off its
// surface, counts as success and draws nothing.
BOOL stretchBlit(const char* op, HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                 DWORD rop, bool stretch) {
  // The operation's truth table is the third byte of the code: 0x00CC0020 gives 0xCC.
  auto code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  bool useSrc = ropUsesSource(code);
  DrawScope s(hdcDest);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  SourceView src;
  // The source handle is looked at only if the operation reads a source, so a pattern fill may
  // pass null for it.
  if (useSrc && !src.acquire(hdcSrc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The sums are widened to 64 bits before adding, so the check cannot overflow on the values it
  // is there to refuse. Source numbers are ignored when no source is read.
  if (!withinCoordinateLimit({xd, yd, wd, hd, int64_t{xd} + dc->dx(), int64_t{yd} + dc->dy()}) ||
      (useSrc && !withinCoordinateLimit({xs, ys, ws, hs, int64_t{xs} + src.dx, int64_t{ys} + src.dy}))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Recorded before the target is tested and before unmirror changes the numbers, so the record
  // shows the caller's own arguments even if nothing gets drawn.
  if (s.recording()) {
    if (stretch) recordBlit(s, op, {xd, yd, wd, hd}, useSrc, {xs, ys, ws, hs}, rop);
    else recordBlit(s, op, {xd, yd, wd, hd}, useSrc, {xs, ys}, rop);
  }
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  BrushSrc brush;
  if (ropUsesPattern(code)) brush = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, false);

  if (!useSrc) {
    RECT r{xd + dc->dx(), yd + dc->dy(), xd + wd + dc->dx(), yd + hd + dc->dy()};
    // Negative extents leave the edges in reverse order here; without a source there is no
    // mirroring to keep track of.
    normalizeRect(r);
    clipRect(t, r, [&](uint32_t* d, int x, int y, int n) { paintRun(d, x, y, n, code, brush, t.mono); });
    return TRUE;
  }
  if (!stretch) {
    // BitBlt's source has the destination's extent. A negative extent is therefore turned round on
    // both sides, the flag toggles twice, and the blit still goes to blitPlain.
    ws = wd;
    hs = hd;
  }
  bool flipX = false, flipY = false;
  unmirror(xd, wd, flipX);
  unmirror(yd, hd, flipY);
  unmirror(xs, ws, flipX);
  unmirror(ys, hs, flipY);
  // Comes after unmirror, so what passes is strictly positive; blitStretched divides by these
  // extents.
  if (wd == 0 || hd == 0 || ws == 0 || hs == 0) return TRUE;
  int sx0 = xs + src.dx, sy0 = ys + src.dy;  // source surface coordinates
  RECT dr{xd + dc->dx(), yd + dc->dy(), xd + dc->dx() + wd, yd + dc->dy() + hd};
  Converter conv(src, dc, t.mono);
  const Surface* ss = src.s;
  SourceCopy copy;
  // Surfaces are compared rather than DCs, since two different DCs can draw on one surface.
  bool same = ss == t.s;
  if (same) {
    // Only the part on the surface is copied, because SourceCopy::take does no clipping of its
    // own.
    int cx0 = std::max(0, sx0), cy0 = std::max(0, sy0);
    int cx1 = std::min(ss->w, sx0 + ws), cy1 = std::min(ss->h, sy0 + hs);
    if (cx0 >= cx1 || cy0 >= cy1) return TRUE;
    copy.take(ss, cx0, cy0, cx1 - cx0, cy1 - cy0);
  }
  const SourceBlit b{t, dc, code, brush, conv, ss, same ? &copy : nullptr, sx0, sy0, dr, ws, hs, flipX, flipY};
  if (!stretch && !flipX && !flipY) blitPlain(b);
  else blitStretched(b);
  return TRUE;
}

}  // namespace
}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return stretchBlit("BitBlt", hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return stretchBlit("StretchBlt", hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
}

BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  // Without a mask there is no second operation, so the top byte that would hold it is stripped.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0xFFFFFF);
  BitmapPtr mask = get<BitmapObj>(hbmMask);
  if (!mask || !mask->s.mono) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The third byte applies where the mask is set and the top byte elsewhere. For 0xAACC0020 set
  // mask pixels copy the source (0xCC) and the others keep the destination (0xAA).
  auto fore = static_cast<uint8_t>((rop >> 16) & 0xFF), back = static_cast<uint8_t>((rop >> 24) & 0xFF);
  bool useSrc = ropUsesSource(fore) || ropUsesSource(back);
  DrawScope s(hdcDest);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  SourceView src;
  if (useSrc && !src.acquire(hdcSrc)) return FALSE;
  if (s.recording())
    s.record("MaskBlt", {xDest, yDest, width, height, xSrc, ySrc, xMask, yMask}, std::string(),
             "rop=" + std::to_string(rop));
  Target t = targetOf(s);
  // Empty and negative sizes succeed without drawing. The test must come before the buffer below,
  // whose size is their product.
  if (!t.ok() || width <= 0 || height <= 0) return TRUE;
  BrushSrc brush = resolveBrush(dc, dc->st.brush.obj.get(), t.mono, false);
  std::unique_ptr<Converter> conv;
  if (useSrc) conv = std::make_unique<Converter>(src, dc, t.mono);
  RECT dr{xDest + dc->dx(), yDest + dc->dy(), xDest + dc->dx() + width, yDest + dc->dy() + height};
  // Read the source through a copy: it may be the destination itself.
  std::vector<uint32_t> sbuf;
  if (useSrc) {
    // The buffer holds converted pixels. Places outside the source surface stay 0 and still go
    // through the raster operation, unlike in blitPlain, where such destination pixels are left
    // alone.
    sbuf.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        int sx = xSrc + src.dx + i, sy = ySrc + src.dy + j;
        if (sx >= 0 && sy >= 0 && sx < src.s->w && sy < src.s->h)
          sbuf[static_cast<size_t>(j) * width + i] = (*conv)(src.s->at(sx, sy));
      }
  }
  clipRect(t, dr, [&](uint32_t* d, int x, int y, int n) {
    int j = y - dr.top;
    for (int k = 0; k < n; ++k) {
      int i = x + k - dr.left;
      int mx = xMask + i, my = yMask + j;
      // A position outside the mask bitmap counts as clear and so gets the background operation.
      bool m = mx >= 0 && my >= 0 && mx < mask->s.w && my < mask->s.h && mask->s.at(mx, my) != 0;
      uint32_t sv = useSrc ? sbuf[static_cast<size_t>(j) * width + i] : 0;
      uint32_t p = brush.kind == BrushSrc::Pattern ? brush.at(x + k, y) : brush.color;
      uint32_t v = rop3(m ? fore : back, d[k], sv, p);
      d[k] = t.mono ? (v & kMonoWhite) : v;
    }
  });
  return TRUE;
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                           UINT crTransparent) {
  if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope s(hdcDest);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  SourceView src;
  if (!src.acquire(hdcSrc)) return FALSE;
  if (s.recording())
    s.record("TransparentBlt", {xd, yd, wd, hd, xs, ys, ws, hs}, std::string(),
             "transparent=" + hexColor(crTransparent));
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  Converter conv(src, dc, t.mono);
  uint32_t key = toPixel(crTransparent);
  int sx0 = xs + src.dx, sy0 = ys + src.dy;
  // Checked before the copy below, which takes whole rows with memcpy and does no clipping.
  if (sx0 < 0 || sy0 < 0 || sx0 + ws > src.s->w || sy0 + hs > src.s->h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read through a copy of the source area: it may overlap the destination.
  std::vector<uint32_t> sbuf(static_cast<size_t>(ws) * static_cast<size_t>(hs));
  for (int j = 0; j < hs; ++j) std::memcpy(&sbuf[static_cast<size_t>(j) * ws], src.s->row(sy0 + j) + sx0, static_cast<size_t>(ws) * 4);
  RECT dr{xd + dc->dx(), yd + dc->dy(), xd + dc->dx() + wd, yd + dc->dy() + hd};
  clipRect(t, dr, [&](uint32_t* d, int x, int y, int n) {
    // The same centre rule as blitStretched, with the row fixed for the run: three source rows
    // shown in two give 3 / 4 = 0 and 9 / 4 = 2.
    int j = static_cast<int>((static_cast<int64_t>(2 * (y - dr.top) + 1) * hs) / (2 * static_cast<int64_t>(hd)));
    for (int k = 0; k < n; ++k) {
      int i = static_cast<int>((static_cast<int64_t>(2 * (x + k - dr.left) + 1) * ws) / (2 * static_cast<int64_t>(wd)));
      uint32_t v = sbuf[static_cast<size_t>(j) * ws + i];
      // The key is compared in the source's own colours (a monochrome source: black or white).
      uint32_t cmp = src.mono ? (v ? kMonoWhite : 0) : (v & 0x00FFFFFF);
      if (cmp == (src.mono ? monoPixel(crTransparent) : key)) continue;
      // Conversion waits until the key test has passed, which is why the buffer holds the source's
      // raw pixels.
      d[k] = conv(v);
    }
  });
  return TRUE;
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                       BLENDFUNCTION ftn) {
  if (wd < 0 || hd < 0 || ws < 0 || hs < 0 || ftn.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope s(hdcDest);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  SourceView src;
  if (!src.acquire(hdcSrc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
  int sx0 = xs + src.dx, sy0 = ys + src.dy;
  // The source rectangle must lie inside the source surface.
  if (sx0 < 0 || sy0 < 0 || sx0 + ws > src.s->w || sy0 + hs > src.s->h || (perPixel && src.mono)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s.recording())
    s.record("AlphaBlend", {xd, yd, wd, hd, xs, ys, ws, hs}, std::string(),
             "alpha=" + std::to_string(ftn.SourceConstantAlpha) + (perPixel ? " perpixel" : ""));
  Target t = targetOf(s);
  if (!t.ok() || wd == 0 || hd == 0 || ws == 0 || hs == 0) return TRUE;
  // The target is passed as colour even if it is monochrome: blending works on colour channels,
  // and the result is reduced to one bit at the very end.
  Converter conv(src, dc, false);
  std::vector<uint32_t> sbuf(static_cast<size_t>(ws) * static_cast<size_t>(hs));
  for (int j = 0; j < hs; ++j)
    for (int i = 0; i < ws; ++i) sbuf[static_cast<size_t>(j) * ws + i] = conv(src.s->at(sx0 + i, sy0 + j));
  uint32_t sca = ftn.SourceConstantAlpha;
  RECT dr{xd + dc->dx(), yd + dc->dy(), xd + dc->dx() + wd, yd + dc->dy() + hd};
  // Division by 255 rounded to the nearest whole number: 127 gives 0 and 128 gives 1.
  auto div255 = [](uint32_t v) { return (v + 127) / 255; };
  clipRect(t, dr, [&](uint32_t* d, int x, int y, int n) {
    int j = static_cast<int>((static_cast<int64_t>(2 * (y - dr.top) + 1) * hs) / (2 * static_cast<int64_t>(hd)));
    for (int k = 0; k < n; ++k) {
      int i = static_cast<int>((static_cast<int64_t>(2 * (x + k - dr.left) + 1) * ws) / (2 * static_cast<int64_t>(wd)));
      uint32_t sp = sbuf[static_cast<size_t>(j) * ws + i];
      // A monochrome destination is widened to full black or white, so the channel arithmetic is
      // the same for both kinds.
      uint32_t dp = t.mono ? (d[k] ? 0xFFFFFFu : 0u) : d[k];
      uint32_t out = 0;
      if (perPixel) {
        // Pre-multiplied source: dst = src * sca + dst * (1 - srcAlpha * sca).
        uint32_t sa = div255((sp >> 24) * sca);
        for (int sh = 0; sh < 32; sh += 8) {
          // With sca = 128, a source channel of 200, a source alpha of 255 and a destination
          // channel of 100: sa is 128, sc is 100, the destination adds div255(100 * 127) = 50, and
          // the result is 150.
          uint32_t sc = div255(((sp >> sh) & 0xFF) * sca);
          uint32_t dcv = (dp >> sh) & 0xFF;
          uint32_t v = sc + div255(dcv * (255 - sa));
          // A source colour larger than its alpha is not truly pre-multiplied and can push the sum
          // past 255; without the limit it would spill into the next channel.
          out |= std::min<uint32_t>(v, 255) << sh;
        }
      } else {
        for (int sh = 0; sh < 32; sh += 8) {
          uint32_t sc = (sp >> sh) & 0xFF, dcv = (dp >> sh) & 0xFF;
          // The two weights add up to 255, so no limit is needed: 200 over 100 with sca = 64 gives
          // div255(12800 + 19100) = 125.
          out |= div255(sc * sca + dcv * (255 - sca)) << sh;
        }
      }
      d[k] = t.mono ? monoPixel(toColor(out)) : out;
    }
  });
  return TRUE;
}

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode) {
  if (!pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  // No test of recording() is needed, since record returns at once when there is no recorder;
  // elsewhere the test saves building the strings.
  s.record("GradientFill", {static_cast<long>(nVertex), static_cast<long>(nMesh), static_cast<long>(ulMode)});
  Target t = targetOf(s);
  if (!t.ok()) return TRUE;
  auto pix = [&](double r, double g, double b, double a) {
    // Vertex colours have 16 bits per channel and the high byte is kept, so 0xFF00 becomes 255.
    // Clamping comes first because interpolation can step slightly outside the range, and a
    // negative double must not be cast to unsigned.
    auto c8 = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 65535.0)) >> 8; };
    uint32_t p = (c8(a) << 24) | (c8(r) << 16) | (c8(g) << 8) | c8(b);
    return t.mono ? monoPixel(toColor(p)) : p;
  };
  if (ulMode != GRADIENT_FILL_TRIANGLE) {
    auto* rects = static_cast<GRADIENT_RECT*>(pMesh);
    for (ULONG m = 0; m < nMesh; ++m) {
      // A bad index ends the call with FALSE; rectangles filled before it stay drawn.
      if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex) return FALSE;
      const TRIVERTEX& a = pVertex[rects[m].UpperLeft];
      const TRIVERTEX& b = pVertex[rects[m].LowerRight];
      RECT r{a.x + dc->dx(), a.y + dc->dy(), b.x + dc->dx(), b.y + dc->dy()};
      bool horz = ulMode == GRADIENT_FILL_RECT_H;
      // Along the gradient the first vertex's colour is at its edge, the second's at the far one.
      const TRIVERTEX& c0 = horz ? (a.x <= b.x ? a : b) : (a.y <= b.y ? a : b);
      // Compared by address, so c1 is the other vertex even when both have equal coordinates. The
      // choice is made from the vertices, before r is put in order.
      const TRIVERTEX& c1 = &c0 == &a ? b : a;
      normalizeRect(r);
      int len = horz ? r.right - r.left : r.bottom - r.top;
      if (len <= 0) continue;
      clipRect(t, r, [&](uint32_t* d, int x, int y, int n) {
        for (int i = 0; i < n; ++i) {
          // Runs from 0 up to (len - 1) / len: a length of 4 gives 0, 0.25, 0.5 and 0.75, so the
          // far colour is approached but not reached.
          double f = horz ? double(x + i - r.left) / len : double(y - r.top) / len;
          d[i] = pix(c0.Red + (c1.Red - c0.Red) * f, c0.Green + (c1.Green - c0.Green) * f,
                     c0.Blue + (c1.Blue - c0.Blue) * f, c0.Alpha + (c1.Alpha - c0.Alpha) * f);
        }
      });
    }
    return TRUE;
  }
  auto* tris = static_cast<GRADIENT_TRIANGLE*>(pMesh);
  for (ULONG m = 0; m < nMesh; ++m) {
    if (tris[m].Vertex1 >= nVertex || tris[m].Vertex2 >= nVertex || tris[m].Vertex3 >= nVertex) return FALSE;
    const TRIVERTEX* v[3] = {&pVertex[tris[m].Vertex1], &pVertex[tris[m].Vertex2], &pVertex[tris[m].Vertex3]};
    POINT pts[3];
    for (int i = 0; i < 3; ++i) pts[i] = POINT{v[i]->x + dc->dx(), v[i]->y + dc->dy()};
    // Twice the triangle's signed area, the divisor of the weights below. Zero means the three
    // points lie on one line, and the triangle is skipped.
    double den = double(pts[1].y - pts[2].y) * (pts[0].x - pts[2].x) + double(pts[2].x - pts[1].x) * (pts[0].y - pts[2].y);
    if (den == 0) continue;
    std::vector<RECT> spans;
    int three = 3;
    polygonSpans(pts, &three, 1, ALTERNATE, spans);
    for (const RECT& sp : spans) {
      clipSpan(t, sp.top, sp.left, sp.right, [&](uint32_t* d, int x, int y, int n) {
        for (int i = 0; i < n; ++i) {
          // Weights are taken at the pixel's centre. For corners (0,0), (4,0), (0,4) and pixel
          // (1,1), den is 16 and the weights are 0.25, 0.375 and 0.375; they add up to 1.
          double px = x + i + 0.5, py = y + 0.5;
          double l0 = ((pts[1].y - pts[2].y) * (px - pts[2].x) + (pts[2].x - pts[1].x) * (py - pts[2].y)) / den;
          double l1 = ((pts[2].y - pts[0].y) * (px - pts[2].x) + (pts[0].x - pts[2].x) * (py - pts[2].y)) / den;
          double l2 = 1 - l0 - l1;
          d[i] = pix(l0 * v[0]->Red + l1 * v[1]->Red + l2 * v[2]->Red,
                     l0 * v[0]->Green + l1 * v[1]->Green + l2 * v[2]->Green,
                     l0 * v[0]->Blue + l1 * v[1]->Blue + l2 * v[2]->Blue,
                     l0 * v[0]->Alpha + l1 * v[1]->Alpha + l2 * v[2]->Alpha);
        }
      });
    }
  }
  return TRUE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  if (!lpBits || !lpbmi) return 0;
  void* bits = nullptr;
  // The bits go into a temporary DIB section with the caller's own header, so StretchBlt can do
  // the scaling, the raster operation and the conversion.
  HBITMAP hbm = CreateDIBSection(nullptr, lpbmi, iUsage, &bits, nullptr, 0);
  if (!hbm) return 0;
  int h = std::abs(lpbmi->bmiHeader.biHeight);
  SetDIBits(nullptr, hbm, 0, static_cast<UINT>(h), lpBits, lpbmi, iUsage);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, hbm);
  // For a bottom-up DIB the source y counts from the bottom row.
  int sy = lpbmi->bmiHeader.biHeight > 0 ? h - ySrc - SrcHeight : ySrc;
  // Surface rows count from the top, so a bottom-up source is turned round: of 100 rows, 20 rows
  // from ySrc = 10 start at row 70.
  BOOL ok = StretchBlt(hdc, xDest, yDest, DestWidth, DestHeight, mem, xSrc, sy, SrcWidth, SrcHeight, rop);
  // The old bitmap goes back first, so hbm is no longer selected in any DC when it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hbm);
  return ok ? SrcHeight : 0;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  // The whole image has to come in one call: a start scan other than 0, or fewer lines than the
  // header's height, returns 0 without drawing.
  if (!lpvBits || !lpbmi || StartScan != 0) return 0;
  int total = std::abs(lpbmi->bmiHeader.biHeight);
  if (static_cast<int>(cLines) < total) return 0;
  return StretchDIBits(hdc, xDest, yDest, static_cast<int>(w), static_cast<int>(h), xSrc, ySrc, static_cast<int>(w),
                       static_cast<int>(h), lpvBits, lpbmi, ColorUse, SRCCOPY)
             ? static_cast<int>(cLines)
             : 0;
}

}  // extern "C"
