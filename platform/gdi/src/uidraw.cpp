// The 3-D look: DrawEdge, DrawFrameControl, DrawFocusRect and DrawState.
#include <cstring>

#include <win/assert.h>

#include "raster.h"

namespace nv::gdi {
namespace {

// Paints the classic 3-D look out of solid fills, rings one pixel wide and glyphs of a symbol
// font. Edges are drawn ring by ring on a rectangle that shrinks as it goes, and button frames and
// check boxes build on those edges, then put their glyph inside. The focus rectangle instead
// inverts pixels on the surface directly. State drawing measures its content, then either renders
// it as it is or turns it into a monochrome mask through which brushes are blitted. Helpers that
// change a caller's DC put its old settings back before they return.
void fillColor(HDC hdc, int l, int t, int r, int b, COLORREF c) {
  if (l >= r || t >= b) return;
  HBRUSH br = CreateSolidBrush(c);
  RECT rc{l, t, r, b};
  FillRect(hdc, &rc, br);
  DeleteObject(br);
}

// Draws one one-pixel ring of an edge: top-left colour along the top and left, bottom-right
// colour along the bottom and right; the bottom-right lines own both off corners.
void ring(HDC hdc, RECT& r, COLORREF tl, COLORREF br, UINT flags) {
  // The top and left lines stop one pixel short, which leaves the off corners to the lines below.
  // In a rectangle one pixel wide the top line is therefore empty and fillColor skips it.
  if (flags & BF_TOP) fillColor(hdc, r.left, r.top, r.right - 1, r.top + 1, tl);
  if (flags & BF_LEFT) fillColor(hdc, r.left, r.top, r.left + 1, r.bottom - 1, tl);
  if (flags & BF_BOTTOM) fillColor(hdc, r.left, r.bottom - 1, r.right, r.bottom, br);
  if (flags & BF_RIGHT) fillColor(hdc, r.right - 1, r.top, r.right, r.bottom, br);
  // Shrinking r by the sides just drawn makes the next call land directly inside this ring; a side
  // without its flag does not move.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// A glyph of the platform's symbol font, centred in a rectangle.
void symbol(HDC hdc, const RECT& r, char ch, COLORREF color, int dx = 0, int dy = 0) {
  // The glyph cell is a square as large as the shorter side. In a rectangle of 18 x 16 the size is
  // 16 and x starts (18 - 16) / 2 = 1 pixel in.
  int size = std::min(r.right - r.left, r.bottom - r.top);
  if (size <= 0) return;
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading, so the glyph fills
  // the square.
  lf.lfHeight = -size;
  lf.lfCharSet = SYMBOL_CHARSET;
  std::strcpy(lf.lfFaceName, "Marlett");
  HFONT f = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(hdc, f);
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(hdc, color);
  // x and y are the top-left corner of the cell, so an alignment left in the DC by the caller,
  // such as centred, would shift the glyph.
  UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  int x = r.left + (r.right - r.left - size) / 2 + dx, y = r.top + (r.bottom - r.top - size) / 2 + dy;
  TextOut(hdc, x, y, &ch, 1);
  SetTextAlign(hdc, oldAlign);
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  // The font must leave the DC before it is deleted, as GDI does not delete a selected object
  // properly.
  SelectObject(hdc, old);
  DeleteObject(f);
}

// Inactive glyphs are embossed: a highlight copy one pixel down-right under a shadow copy.
void symbolState(HDC hdc, const RECT& r, char ch, UINT state, int push) {
  if (state & DFCS_INACTIVE) {
    // The order matters: where the two copies overlap, the shadow drawn second has to win.
    symbol(hdc, r, ch, GetSysColor(COLOR_BTNHIGHLIGHT), push + 1, push + 1);
    symbol(hdc, r, ch, GetSysColor(COLOR_BTNSHADOW), push, push);
  } else {
    symbol(hdc, r, ch, GetSysColor(COLOR_BTNTEXT), push, push);
  }
}

BOOL buttonFrame(HDC hdc, LPRECT rc, UINT state) {
  RECT r = *rc;
  // A checked button looks pressed too, but the glyph shift in DrawFrameControl follows
  // DFCS_PUSHED alone.
  bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
  // Flat is tested first, so a flat button keeps its plain frame even when pushed. That frame is
  // one pixel wide, hence the inset of 1; the two edge cases rely on BF_ADJUST to shrink r
  // instead.
  if (state & DFCS_FLAT) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
  } else if (pushed) {
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

}  // namespace
}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  s.record("DrawEdge", {qrc->left, qrc->top, qrc->right, qrc->bottom, static_cast<long>(edge), static_cast<long>(grfFlags)});
  // The rings work on a copy, so the caller's rectangle changes only through BF_ADJUST at the end.
  RECT r = *qrc;
  COLORREF light = GetSysColor(COLOR_3DLIGHT), hilite = GetSysColor(COLOR_BTNHIGHLIGHT),
           shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW),
           face = GetSysColor(COLOR_BTNFACE);
  if (grfFlags & BF_MONO) {
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // Each ring is drawn only if its half of the edge is asked for. With an inner ring alone, r
    // has not shrunk yet and that ring lies on the outermost pixels.
    if (edge & BDR_OUTER) ring(hdc, r, frame, frame, grfFlags);
    if (edge & BDR_INNER) ring(hdc, r, frame, frame, grfFlags);
  } else if (grfFlags & BF_FLAT) {
    if (edge & BDR_OUTER) ring(hdc, r, shadow, shadow, grfFlags);
    if (edge & BDR_INNER) ring(hdc, r, face, face, grfFlags);
  } else {
    bool soft = (grfFlags & BF_SOFT) != 0;
    // Raised wins if both raised and sunken bits are set. For EDGE_RAISED on {0,0,6,6} the outer
    // ring leaves {1,1,5,5} and the inner one {2,2,4,4}. BF_SOFT swaps the two light colours with
    // each other and the two dark ones likewise.
    if (edge & BDR_RAISEDOUTER) ring(hdc, r, soft ? hilite : light, dark, grfFlags);
    else if (edge & BDR_SUNKENOUTER) ring(hdc, r, soft ? dark : shadow, hilite, grfFlags);
    if (edge & BDR_RAISEDINNER) ring(hdc, r, soft ? light : hilite, shadow, grfFlags);
    else if (edge & BDR_SUNKENINNER) ring(hdc, r, soft ? shadow : dark, light, grfFlags);
  }
  // By now r is what the rings left over, so the fill cannot cover them.
  if (grfFlags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
  if (!lprc) return FALSE;
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  s.record("DrawFrameControl",
           {lprc->left, lprc->top, lprc->right, lprc->bottom, static_cast<long>(uType), static_cast<long>(uState)});
  if ((uState & DFCS_ADJUSTRECT) && (uType == DFC_CAPTION || uType == DFC_SCROLL ||
                                     (uType == DFC_BUTTON && (uState & 0xFF) == DFCS_BUTTONPUSH))) {
    // This path only reports the inner area: {0,0,20,20} becomes {2,2,18,18} in the caller's
    // rectangle, and nothing is drawn.
    InflateRect(lprc, -2, -2);
    return TRUE;
  }
  RECT r = *lprc;
  int push = (uState & DFCS_PUSHED) ? 1 : 0;
  switch (uType) {
    case DFC_CAPTION: {
      // Indexed by the low byte of the state, DFCS_CAPTIONCLOSE (0) to DFCS_CAPTIONHELP (4); the
      // range check has to come before the lookup.
      static const char glyphs[] = {'r', '0', '1', '2', 's'};
      UINT kind = uState & 0xFF;
      if (kind > DFCS_CAPTIONHELP) return FALSE;
      buttonFrame(hdc, &r, uState);
      RECT g = r;
      // buttonFrame leaves r as it was, so the glyph is inset here. {5,5,23,21} gives {6,6,22,20},
      // and symbol then uses a size of 14.
      InflateRect(&g, -1, -1);
      symbolState(hdc, g, glyphs[kind], uState, push);
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT kind = uState & 0xFF;
      // The size grip has no button frame; it is two glyphs laid over each other in highlight and
      // shadow colours.
      if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        if (!(uState & DFCS_TRANSPARENT)) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        symbol(hdc, r, 'p', GetSysColor(COLOR_BTNHIGHLIGHT));
        symbol(hdc, r, 'o', GetSysColor(COLOR_BTNSHADOW));
        return TRUE;
      }
      // The scroll kinds skip the value 4, so that slot holds 0 and is refused along with anything
      // above DFCS_SCROLLCOMBOBOX. The combo box button shares the down arrow.
      static const char arrows[] = {'5', '6', '3', '4', 0, '6'};
      if (kind > DFCS_SCROLLCOMBOBOX || !arrows[kind]) return FALSE;
      buttonFrame(hdc, &r, uState);
      symbolState(hdc, r, arrows[kind], uState, push);
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // Menu glyphs are drawn black on white, ready to be used as masks.
      FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      UINT kind = uState & 0xFF;
      char ch = kind == DFCS_MENUCHECK ? 'a' : kind == DFCS_MENUBULLET ? 'h' : '8';
      symbol(hdc, r, ch, RGB(0, 0, 0));
      return TRUE;
    }
    case DFC_BUTTON: {
      UINT kind = uState & 0xFF;
      if (kind == DFCS_BUTTONPUSH) return buttonFrame(hdc, &r, uState);
      int size = std::min(r.right - r.left, r.bottom - r.top);
      // The box is a square at the left edge, centred vertically. {0,0,13,21} gives a size of 13
      // and {0,4,13,17}.
      RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
      bool checked = (uState & DFCS_CHECKED) != 0;
      COLORREF bg = (uState & (DFCS_INACTIVE | DFCS_PUSHED)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        // Painted from the back forward: the inside in bg, then the shadow glyph, then the mark if
        // checked. All use the same box so that they line up.
        symbol(hdc, box, 'n', bg);
        symbol(hdc, box, 'l', GetSysColor(COLOR_BTNSHADOW));
        if (checked) symbol(hdc, box, 'h', GetSysColor((uState & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        return TRUE;
      }
      RECT b = box;
      if (uState & DFCS_FLAT) {
        FrameRect(hdc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&b, -1, -1);
      } else {
        DrawEdge(hdc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      }
      HBRUSH br = CreateSolidBrush(bg);
      FillRect(hdc, &b, br);
      DeleteObject(br);
      // The mark is sized by what the border left: a box of 16 leaves 12 inside a sunken edge and
      // 14 inside a flat frame.
      if (checked) symbol(hdc, b, 'a', GetSysColor((uState & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  DrawScope s(hDC);
  if (!s.ok()) return FALSE;
  DCObj* dc = s.dc();
  s.record("DrawFocusRect", {lprc->left, lprc->top, lprc->right, lprc->bottom});
  Target t = targetOf(s);
  // From here on coordinates are those of the surface, since the pixels are written directly and
  // not through a GDI call.
  RECT r{lprc->left + dc->dx(), lprc->top + dc->dy(), lprc->right + dc->dx(), lprc->bottom + dc->dy()};
  if (!t.ok() || r.left >= r.right || r.top >= r.bottom) return TRUE;
  // Every other pixel of the outline is inverted, so drawing it twice removes it.
  Region frame = Region::combine(Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}), RGN_DIFF);
  // Clipping the outline first means that each pixel visited below may be written.
  Region vis = Region::combine(frame, *t.clip, RGN_AND);
  for (const RECT& q : vis.rects())
    for (LONG y = q.top; y < q.bottom; ++y)
      for (LONG x = q.left; x < q.right; ++x)
        if (((x + y) & 1) == 0) {
          // Which pixels are chosen depends on x + y on the surface, not on the rectangle's
          // corner, so a second call with the same rectangle hits the same ones. The colour XOR
          // leaves the top byte alone.
          uint32_t* d = t.px(x, y);
          *d = t.mono ? (*d ^ kMonoWhite) : (*d ^ 0x00FFFFFFu);
        }
  return TRUE;
}

}  // extern "C"

namespace {

// What DrawState draws: its kind (DST_*), its data and its size.
struct StateContent {
  UINT type;
  UINT flags;  // DSS_*
  DRAWSTATEPROC callback;
  LPARAM lData;
  WPARAM wData;
  const char* text;  // of DST_TEXT and DST_PREFIXTEXT
  // Taken from wData; DrawState replaces a 0 by the string's length.
  int len;
  // 0 means not given until measureContent has run; the mask code needs both above 0.
  int cx, cy;
};

// Sizes the caller left at 0 come from the content: the text's extent, the
// bitmap's or the icon's size.
void measureContent(HDC hdc, StateContent& c) {
  // Each size is filled in separately: with cx = 50 and cy = 0 the width stays 50 and only the
  // height is measured. DST_COMPLEX content is not measured, so its zeros remain.
  if (c.cx != 0 && c.cy != 0) return;
  if (c.type == DST_TEXT || c.type == DST_PREFIXTEXT) {
    RECT m{0, 0, 0, 0};
    DrawText(hdc, c.text, c.len, &m, DT_CALCRECT | DT_SINGLELINE | (c.type == DST_TEXT ? DT_NOPREFIX : 0));
    if (c.cx == 0) c.cx = m.right;
    if (c.cy == 0) c.cy = m.bottom;
  } else if (c.type == DST_BITMAP) {
    BITMAP bm{};
    if (GetObject(reinterpret_cast<HGDIOBJ>(c.lData), sizeof bm, &bm)) {
      if (c.cx == 0) c.cx = bm.bmWidth;
      if (c.cy == 0) c.cy = bm.bmHeight;
    }
  } else if (c.type == DST_ICON) {
    ICONINFO ii{};
    if (GetIconInfo(reinterpret_cast<HICON>(c.lData), &ii)) {
      BITMAP bm{};
      GetObject(ii.hbmMask, sizeof bm, &bm);
      if (c.cx == 0) c.cx = bm.bmWidth;
      // An icon without a colour bitmap stacks two masks in one bitmap, so a 32 x 64 mask means a
      // 32 x 32 icon.
      if (c.cy == 0) c.cy = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      // GetIconInfo hands out copies of the bitmaps, which belong to this function.
      DeleteObject(ii.hbmMask);
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
    }
  }
}

// Renders the content at (ox, oy) of a DC in its natural colours.
BOOL renderContent(const StateContent& c, HDC target, int ox, int oy) {
  switch (c.type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      RECT r{ox, oy, ox + c.cx, oy + c.cy};
      int mode = SetBkMode(target, TRANSPARENT);
      DrawText(target, c.text, c.len, &r, DT_SINGLELINE | DT_NOCLIP | (c.type == DST_TEXT ? DT_NOPREFIX : 0) |
                                              ((c.flags & DSS_HIDEPREFIX) ? DT_HIDEPREFIX : 0) |
                                              ((c.flags & DSS_PREFIXONLY) ? DT_PREFIXONLY : 0));
      SetBkMode(target, mode);
      return TRUE;
    }
    case DST_ICON:
      return DrawIconEx(target, ox, oy, reinterpret_cast<HICON>(c.lData), c.cx, c.cy, 0, nullptr, DI_NORMAL);
    case DST_BITMAP: {
      HDC mem = CreateCompatibleDC(target);
      HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(c.lData));
      BOOL ok = BitBlt(target, ox, oy, c.cx, c.cy, mem, 0, 0, SRCCOPY);
      // The bitmap belongs to the caller and is taken out of the DC before that is deleted, which
      // keeps it free for another DC.
      SelectObject(mem, old);
      DeleteDC(mem);
      return ok;
    }
    case DST_COMPLEX: {
      if (!c.callback) return FALSE;
      POINT org;
      // The callback draws as if its content began at (0, 0); the old origin is kept in org and
      // put back afterwards.
      OffsetViewportOrgEx(target, ox, oy, &org);
      BOOL ok = c.callback(target, c.lData, c.wData, c.cx, c.cy);
      SetViewportOrgEx(target, org.x, org.y, nullptr);
      return ok;
    }
    default: return FALSE;
  }
}

// Renders the content black on the white monochrome mask selected in `mem`.
void renderMask(HDC hdc, HDC mem, const StateContent& c) {
  NV_ASSERT(c.cx > 0 && c.cy > 0, "the content has a size");
  PatBlt(mem, 0, 0, c.cx, c.cy, WHITENESS);
  if (c.type == DST_BITMAP || c.type == DST_ICON || c.type == DST_COMPLEX) {
    // Colour content: draw it on a colour bitmap, then turn its non-background pixels black.
    HDC cdc = CreateCompatibleDC(hdc);
    HBITMAP cbm = CreateBitmap(c.cx, c.cy, 1, 32, nullptr);
    HGDIOBJ oc = SelectObject(cdc, cbm);
    COLORREF bg = GetSysColor(COLOR_BTNFACE);
    HBRUSH fb = CreateSolidBrush(bg);
    RECT all{0, 0, c.cx, c.cy};
    FillRect(cdc, &all, fb);
    DeleteObject(fb);
    renderContent(c, cdc, 0, 0);
    // A blit from colour to monochrome turns pixels of the source DC's background colour white and
    // all others black. A bitmap's top-left pixel names its background; icons and callbacks were
    // drawn over the face colour, so that is theirs. Content pixels of exactly this colour count
    // as background too.
    SetBkColor(cdc, c.type == DST_BITMAP ? GetPixel(cdc, 0, 0) : bg);
    BitBlt(mem, 0, 0, c.cx, c.cy, cdc, 0, 0, SRCCOPY);
    SelectObject(cdc, oc);
    DeleteObject(cbm);
    DeleteDC(cdc);
  } else {
    SetTextColor(mem, RGB(0, 0, 0));
    // A new memory DC has its own default font, while the size was measured with the one in hdc.
    HGDIOBJ of = SelectObject(mem, GetCurrentObject(hdc, OBJ_FONT));
    renderContent(c, mem, 0, 0);
    SelectObject(mem, of);
  }
}

// Paints every other pixel of the mask's black in the brush's colour (the
// highlight's without one), at (x, y) of hdc, whose text colour is black.
void paintDithered(HDC hdc, HDC mem, HBRUSH hbrFore, int x, int y, int cx, int cy) {
  // Each WORD is one row of the monochrome pattern, and the alternating values shift the dots by
  // one pixel from row to row.
  const WORD pat[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pb = CreateBitmap(8, 8, 1, 1, pat);
  HBRUSH dither = CreatePatternBrush(pb);
  DeleteObject(pb);
  // Where the mask is black, every other pixel takes the brush colour.
  COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
  if (hbrFore) {
    LOGBRUSH lb{};
    if (GetObject(hbrFore, sizeof lb, &lb)) c = lb.lbColor;
  }
  SetTextColor(hdc, c);
  HDC mem2 = CreateCompatibleDC(hdc);
  HBITMAP m2 = CreateBitmap(cx, cy, 1, 1, nullptr);
  HGDIOBJ o2 = SelectObject(mem2, m2);
  HGDIOBJ od = SelectObject(mem2, dither);
  BitBlt(mem2, 0, 0, cx, cy, mem, 0, 0, 0x00FC008A);  // S | P: black where mask and pattern are
  SelectObject(mem2, od);
  HBRUSH fill = CreateSolidBrush(c);
  // The blit below expands monochrome bits using this DC's colours: black bits must become 0 and
  // white ones all ones for the raster operation to work.
  SetTextColor(hdc, RGB(0, 0, 0));
  HGDIOBJ ob = SelectObject(hdc, fill);
  BitBlt(hdc, x, y, cx, cy, mem2, 0, 0, 0x00B8074A);
  SelectObject(hdc, ob);
  DeleteObject(fill);
  SelectObject(mem2, o2);
  DeleteObject(m2);
  DeleteDC(mem2);
  DeleteObject(dither);
}

}  // namespace

extern "C" {

BOOL WINAPI DrawState(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x, int y,
                      int cx, int cy, UINT uFlags) {
  UINT type = uFlags & 0x0F;
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  if (s.recording())
    s.record("DrawState", {x, y, cx, cy, static_cast<long>(uFlags)},
             (type == DST_TEXT || type == DST_PREFIXTEXT) && lData ? std::string(reinterpret_cast<const char*>(lData)) : "");
  StateContent c{type, uFlags, qfnCallBack, lData, wData, reinterpret_cast<const char*>(lData), static_cast<int>(wData),
                 cx, cy};
  // A length of 0 means a string that ends in a null character.
  if ((type == DST_TEXT || type == DST_PREFIXTEXT) && c.text && c.len == 0)
    c.len = static_cast<int>(std::strlen(c.text));
  measureContent(hdc, c);
  // Empty content is a success, and the return keeps zero sizes away from CreateBitmap and the
  // assertion in renderMask.
  if (c.cx <= 0 || c.cy <= 0) return TRUE;
  UINT effect = uFlags & (DSS_DISABLED | DSS_MONO | DSS_UNION);
  if (!effect) return renderContent(c, hdc, x, y);

  // Effects paint a brush through the content's shape: render the content black on white into
  // a monochrome mask, then blit the brush where the mask is black (PSDPxax).
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP mask = CreateBitmap(c.cx, c.cy, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(mem, mask);
  renderMask(hdc, mem, c);
  // The mask's bits take the text and background colours of hdc when blitted, so they are set to
  // pure black and white here and put back at the end.
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  auto through = [&](HBRUSH br, int ox, int oy) {
    HGDIOBJ ob = SelectObject(hdc, br);
    // The operation computes ((D ^ P) & S) ^ P: where the mask S is black (0) this gives the brush
    // P, where it is white (all ones) the destination D stays.
    BitBlt(hdc, ox, oy, c.cx, c.cy, mem, 0, 0, 0x00B8074A);
    SelectObject(hdc, ob);
  };
  if (effect & DSS_DISABLED) {
    // The highlight goes first, one pixel down-right, so that the shadow copy covers it where they
    // overlap.
    through(GetSysColorBrush(COLOR_BTNHIGHLIGHT), x + 1, y + 1);
    through(GetSysColorBrush(COLOR_BTNSHADOW), x, y);
  } else if (effect & DSS_UNION) {
    paintDithered(hdc, mem, hbrFore, x, y, c.cx, c.cy);
  } else {
    through(hbrFore ? hbrFore : GetSysColorBrush(COLOR_WINDOWTEXT), x, y);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  SelectObject(mem, oldMask);
  DeleteObject(mask);
  DeleteDC(mem);
  return TRUE;
}

}  // extern "C"
