// Text: metrics, TextOut and ExtTextOut (rotated text included), DrawText and its relatives.
#include <algorithm>
#include <cstring>

#include <win/assert.h>
#include <win/utf.h>

#include "font.h"
#include "raster.h"

namespace nv::gdi {

// A byte that is not valid UTF-8 stands for itself (Latin-1), so text from an
// 8-bit source still measures and draws every byte.
std::vector<uint32_t> decodeUtf8(const char* s, size_t n) {
  std::vector<uint32_t> out;
  out.reserve(n);
  nv::utf::ForEachUtf8(std::string_view(s, n), nv::utf::Invalid::kLatin1, [&out](char32_t cp) { out.push_back(cp); });
  return out;
}

std::string encodeUtf8(const uint32_t* cps, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) nv::utf::AppendUtf8(s, cps[i]);
  return s;
}

namespace {

RealFont* dcFont(DCObj* dc) {
  FontObj* f = dc->st.font.obj.get();
  RealFont* r = f ? f->realize() : nullptr;
  if (!r) {
    auto stock = get<FontObj>(GetStockObject(SYSTEM_FONT));
    r = stock ? stock->realize() : nullptr;
  }
  return r;
}

int quadOf(DCObj* dc) {
  FontObj* f = dc->st.font.obj.get();
  return f ? escapementQuadrant(f->lf) : 0;
}

struct Frame {
  int dx, dy;      // baseline direction
  int downx, downy;  // from the top of a glyph towards its bottom
};
Frame frameOf(int quad) {
  switch (quad) {
    case 1: return {0, -1, 1, 0};
    case 2: return {-1, 0, 0, -1};
    case 3: return {0, 1, -1, 0};
    default: return {1, 0, 0, 1};
  }
}

inline uint32_t blendPix(uint32_t d, uint32_t c, unsigned a) {
  if (a >= 255) return c;
  unsigned ia = 255 - a;
  uint32_t rb = (((c & 0xFF00FFu) * a + (d & 0xFF00FFu) * ia + 0x800080u) >> 8) & 0xFF00FFu;
  uint32_t g = (((c & 0x00FF00u) * a + (d & 0x00FF00u) * ia + 0x008000u) >> 8) & 0x00FF00u;
  return rb | g;
}

// Blends n pixels of one glyph row: d = blendPix(d, c, cov) where cov is not 0.
// Text is most of a list's paint, so four pixels go at once where SSE2 is there;
// the arithmetic is blendPix's, channel by channel, so the pixels are the same.
#if defined(__SSE2__)
// Four pixels of blendRow; a4 holds their four coverage bytes.
inline __m128i blend4(__m128i dv, uint32_t a4, uint32_t c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i col = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(c)), zero);  // two pixels, 16-bit channels
  // Coverage of each pixel repeated over its four channels.
  __m128i a = _mm_cvtsi32_si128(static_cast<int>(a4));
  a = _mm_unpacklo_epi8(a, a);
  a = _mm_unpacklo_epi16(a, a);
  __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
  __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
  __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(col, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo))), half), 8);
  __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(col, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi))), half), 8);
  __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
  // Full coverage takes the colour as it is, none keeps the pixel.
  __m128i isFull = _mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(0xFF)));
  __m128i isNone = _mm_cmpeq_epi8(a, zero);
  __m128i r = _mm_or_si128(_mm_and_si128(isFull, _mm_set1_epi32(static_cast<int>(c))), _mm_andnot_si128(isFull, blended));
  return _mm_or_si128(_mm_and_si128(isNone, dv), _mm_andnot_si128(isNone, r));
}
#endif

// Blends n pixels of one glyph row: d = blendPix(d, c, cov) where cov is not 0.
// Text is most of a list's paint, so four pixels go at once where SSE2 is there;
// the arithmetic is blendPix's, channel by channel, so the pixels are the same.
inline void blendRow(uint32_t* d, const uint8_t* cov, int n, uint32_t c) {
#if defined(__SSE2__)
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    uint32_t a4;
    std::memcpy(&a4, cov + k, 4);
    if (a4 == 0) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), blend4(dv, a4, c));
  }
  for (; k < n; ++k)
    if (cov[k]) d[k] = blendPix(d[k], c, cov[k]);
#else
  for (int k = 0; k < n; ++k)
    if (cov[k]) d[k] = blendPix(d[k], c, cov[k]);
#endif
}

// One run of text laid out on a baseline: what to draw and where (device pixels).
struct Run {
  const uint32_t* cps = nullptr;
  size_t n = 0;
  std::vector<int> pos;  // pen offset of each character along the baseline
  int width = 0;
  std::vector<std::pair<int, int>> lines;  // extra underline segments (prefix underlines)
};

int layoutRun(RealFont* f, Run& r, int extra, const INT* dx) {
  r.pos.resize(r.n);
  int x = 0;
  for (size_t i = 0; i < r.n; ++i) {
    r.pos[i] = x;
    x += dx ? dx[i] : f->advance(r.cps[i]) + extra;
  }
  r.width = x;
  return x;
}

// Fills the text-frame rectangle [u0, u1) x [v0, v1) around origin (ox, oy).
void fillFrameRect(const Target& t, const Frame& fr, int ox, int oy, int u0, int u1, int v0, int v1, uint32_t pix,
                   const RECT* clip) {
  if (u0 >= u1 || v0 >= v1) return;
  int xa = ox + u0 * fr.dx + v0 * fr.downx, ya = oy + u0 * fr.dy + v0 * fr.downy;
  int xb = ox + (u1 - 1) * fr.dx + (v1 - 1) * fr.downx, yb = oy + (u1 - 1) * fr.dy + (v1 - 1) * fr.downy;
  RECT r{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb) + 1, std::max(ya, yb) + 1};
  if (clip) {
    r.left = std::max(r.left, clip->left);
    r.top = std::max(r.top, clip->top);
    r.right = std::min(r.right, clip->right);
    r.bottom = std::min(r.bottom, clip->bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
  }
  clipRect(t, r, [&](uint32_t* d, int, int, int n) { fillPixels(d, n, pix); });
}

void drawGlyphsClipped(const Target& t, RealFont* f, int quad, const Frame& fr, int ox, int oy, const Run& r,
                       uint32_t pix, const RECT* clip);

// Draws a laid-out run with its baseline origin at device (ox, oy).
void drawRun(const Target& t, RealFont* f, int quad, int ox, int oy, const Run& r, COLORREF color, const RECT* clip,
             bool underline, bool strike) {
  Frame fr = frameOf(quad);
  uint32_t pix = t.mono ? monoPixel(color) : toPixel(color);
  if (quad == 0 && t.clip->rects().size() == 1) {
    // Upright text clipped to one rectangle (a cell, a control): each glyph is cut
    // to it once and its rows are blended straight, without a clip lookup per row.
    RECT b = t.clip->rects()[0];
    if (clip) {
      b.left = std::max(b.left, clip->left);
      b.top = std::max(b.top, clip->top);
      b.right = std::min(b.right, clip->right);
      b.bottom = std::min(b.bottom, clip->bottom);
    }
    for (size_t i = 0; i < r.n && b.left < b.right && b.top < b.bottom; ++i) {
      const Glyph& g = f->glyph(r.cps[i]);
      if (g.w == 0 || g.h == 0) continue;
      int gx = ox + r.pos[i] + g.left, gy = oy - g.top;
      int x0 = std::max<int>(gx, b.left), x1 = std::min<int>(gx + g.w, b.right);
      int y0 = std::max<int>(gy, b.top), y1 = std::min<int>(gy + g.h, b.bottom);
      if (x0 >= x1 || y0 >= y1) continue;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* c = &g.cov[static_cast<size_t>(y - gy) * g.w + (x0 - gx)];
        uint32_t* d = t.px(x0, y);
        int n = x1 - x0;
        if (t.mono) {
          for (int k = 0; k < n; ++k)
            if (c[k] >= 128) d[k] = pix;
        } else {
          blendRow(d, c, n, pix);
        }
      }
    }
  } else {
    drawGlyphsClipped(t, f, quad, fr, ox, oy, r, pix, clip);
  }
  if (underline) fillFrameRect(t, fr, ox, oy, 0, r.width, f->underlinePos, f->underlinePos + f->underlineThick, pix, clip);
  if (strike) fillFrameRect(t, fr, ox, oy, 0, r.width, -f->strikePos, -f->strikePos + f->strikeThick, pix, clip);
  for (const auto& [a, b] : r.lines) fillFrameRect(t, fr, ox, oy, a, b, f->underlinePos, f->underlinePos + 1, pix, clip);
}

// The glyphs of a run against any clip region and in any of the four directions.
void drawGlyphsClipped(const Target& t, RealFont* f, int quad, const Frame& fr, int ox, int oy, const Run& r,
                       uint32_t pix, const RECT* clip) {
  for (size_t i = 0; i < r.n; ++i) {
    const Glyph& g = f->glyph(r.cps[i]);
    if (g.w == 0 || g.h == 0) continue;
    int u0 = r.pos[i] + g.left;
    int v0 = -g.top;
    if (quad == 0) {
      int gx = ox + u0;
      for (int j = 0; j < g.h; ++j) {
        int y = oy + v0 + j;
        if (clip && (y < clip->top || y >= clip->bottom)) continue;
        int x0 = gx, x1 = gx + g.w;
        if (clip) {
          x0 = std::max<int>(x0, clip->left);
          x1 = std::min<int>(x1, clip->right);
        }
        const uint8_t* cov = &g.cov[static_cast<size_t>(j) * g.w];
        clipSpan(t, y, x0, x1, [&](uint32_t* d, int x, int, int n) {
          const uint8_t* c = cov + (x - gx);
          if (t.mono) {
            for (int k = 0; k < n; ++k)
              if (c[k] >= 128) d[k] = pix;
          } else {
            for (int k = 0; k < n; ++k)
              if (c[k]) d[k] = blendPix(d[k], pix, c[k]);
          }
        });
      }
      continue;
    }
    for (int j = 0; j < g.h; ++j) {
      for (int k = 0; k < g.w; ++k) {
        uint8_t c = g.cov[static_cast<size_t>(j) * g.w + k];
        if (!c) continue;
        int u = u0 + k, v = v0 + j;
        int x = ox + u * fr.dx + v * fr.downx, y = oy + u * fr.dy + v * fr.downy;
        if (clip && (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)) continue;
        if (!t.clip->contains(x, y)) continue;
        uint32_t* d = t.px(x, y);
        if (t.mono) {
          if (c >= 128) *d = pix;
        } else {
          *d = blendPix(*d, pix, c);
        }
      }
    }
  }
}

std::string textState(DCObj* dc) {
  return "font=" + fontDesc(dc->st.font.obj.get()) + " color=" + hexColor(dc->st.text) +
         (dc->st.bkMode == OPAQUE ? " bk=" + hexColor(dc->st.bk) : std::string());
}

// The text cell of a run relative to its reference point, by the DC's alignment.
void alignRun(UINT align, const RealFont* f, int width, int& u0, int& v0) {
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: u0 = -width; break;
    case TA_CENTER: u0 = -width / 2; break;
    default: u0 = 0; break;
  }
  switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BASELINE: v0 = 0; break;
    case TA_BOTTOM: v0 = -f->tm.tmDescent; break;
    default: v0 = f->tm.tmAscent; break;
  }
}

BOOL extTextOut(DrawScope& s, int x, int y, UINT options, const RECT* lprect, const uint32_t* cps, size_t n,
                const INT* lpDx) {
  DCObj* dc = s.dc();
  Target t = targetOf(s);
  RealFont* f = dcFont(dc);
  if (!t.ok()) return TRUE;
  int ddx = dc->dx(), ddy = dc->dy();
  RECT devRect{};
  if (lprect) {
    devRect = RECT{lprect->left + ddx, lprect->top + ddy, lprect->right + ddx, lprect->bottom + ddy};
    normalizeRect(devRect);
    if (options & ETO_OPAQUE) {
      uint32_t bk = t.mono ? monoPixel(dc->st.bk) : toPixel(dc->st.bk);
      clipRect(t, devRect, [&](uint32_t* d, int, int, int cnt) { fillPixels(d, cnt, bk); });
    }
  }
  if (n == 0 || !f) return TRUE;
  Run r;
  r.cps = cps;
  r.n = n;
  layoutRun(f, r, dc->st.charExtra, lpDx);
  int quad = quadOf(dc);
  Frame fr = frameOf(quad);
  bool updateCp = (dc->st.align & TA_UPDATECP) != 0;
  POINT ref = updateCp ? dc->st.cur : POINT{x, y};
  int u0, v0;
  alignRun(dc->st.align, f, r.width, u0, v0);
  // Baseline origin in device pixels.
  int ox = ref.x + ddx + u0 * fr.dx + v0 * fr.downx;
  int oy = ref.y + ddy + u0 * fr.dy + v0 * fr.downy;
  const RECT* clip = (lprect && (options & ETO_CLIPPED)) ? &devRect : nullptr;
  if (dc->st.bkMode == OPAQUE && !(lprect && (options & ETO_OPAQUE))) {
    uint32_t bk = t.mono ? monoPixel(dc->st.bk) : toPixel(dc->st.bk);
    fillFrameRect(t, fr, ox, oy, 0, r.width, -f->tm.tmAscent, f->tm.tmDescent, bk, clip);
  }
  FontObj* fo = dc->st.font.obj.get();
  drawRun(t, f, quad, ox, oy, r, dc->st.text, clip, fo && fo->lf.lfUnderline, fo && fo->lf.lfStrikeOut);
  if (updateCp) {
    dc->st.cur.x += r.width * fr.dx;
    dc->st.cur.y += r.width * fr.dy;
  }
  return TRUE;
}

// ------------------------------------------------------------------ DrawText
struct DTChar {
  uint32_t cp;
  bool ul;  // prefix-underlined
};

struct DTLine {
  std::vector<DTChar> chars;
  int width = 0;
};

struct DTLayout {
  RealFont* f;
  int extra;
  bool expandTabs;
  int tabWidth;
  std::vector<int>* prefix;  // working room for the ellipses' prefix widths
  int advance(uint32_t cp) const { return f->advance(cp) + extra; }
  // Pen positions of the characters of a line (tabs expanded); returns the line width.
  int positions(const std::vector<DTChar>& cs, std::vector<int>* pos) const {
    int x = 0;
    if (pos) pos->resize(cs.size());
    for (size_t i = 0; i < cs.size(); ++i) {
      if (pos) (*pos)[i] = x;
      if (cs[i].cp == '\t' && expandTabs && tabWidth > 0) x = (x / tabWidth + 1) * tabWidth;
      else x += advance(cs[i].cp);
    }
    return x;
  }
  int width(const std::vector<DTChar>& cs) const { return positions(cs, nullptr); }
};

std::vector<DTChar> toChars(const std::vector<uint32_t>& cps) {
  std::vector<DTChar> r;
  r.reserve(cps.size());
  for (uint32_t c : cps) r.push_back({c, false});
  return r;
}

// Cuts a line to the longest head that fits with "..." after it. Lines of list
// cells are cut on every paint, so the head is found on the line's prefix widths
// (one layout pass) rather than by laying out each shorter head again.
void endEllipsis(const DTLayout& L, std::vector<DTChar>& cs, int limit, bool wordCut) {
  std::vector<int>& prefix = *L.prefix;
  int full = L.positions(cs, &prefix);
  if (full <= limit) return;
  prefix.push_back(full);  // prefix[k]: width of the first k characters
  const int dot = L.advance('.');
  const int dotsW = 3 * dot;
  size_t keep = cs.size();
  while (keep > 0) {
    --keep;
    size_t head = keep;
    if (wordCut) {
      while (head > 0 && cs[head - 1].cp != ' ') --head;
    }
    while (head > 0 && cs[head - 1].cp == ' ') --head;
    if (prefix[head] + dotsW <= limit || keep == 0) {
      // Even the dots may not fit: keep as many as there is room for.
      size_t m = head + 3;
      auto widthOf = [&](size_t k) { return k <= head ? prefix[k] : prefix[head] + static_cast<int>(k - head) * dot; };
      while (m > 0 && widthOf(m) > limit) --m;
      cs.resize(std::min(m, head));
      for (size_t k = head; k < m; ++k) cs.push_back({'.', false});
      return;
    }
  }
}

void pathEllipsis(const DTLayout& L, std::vector<DTChar>& cs, int limit) {
  if (L.width(cs) <= limit) return;
  size_t sep = cs.size();
  for (size_t i = cs.size(); i-- > 0;)
    if (cs[i].cp == '\\' || cs[i].cp == '/') {
      sep = i;
      break;
    }
  if (sep == cs.size()) {
    endEllipsis(L, cs, limit, false);
    return;
  }
  const std::vector<DTChar> dots = toChars({'.', '.', '.'});
  std::vector<DTChar> tail(cs.begin() + static_cast<ptrdiff_t>(sep), cs.end());
  for (size_t keep = sep; ; --keep) {
    std::vector<DTChar> r(cs.begin(), cs.begin() + static_cast<ptrdiff_t>(keep));
    r.insert(r.end(), dots.begin(), dots.end());
    r.insert(r.end(), tail.begin(), tail.end());
    if (L.width(r) <= limit || keep == 0) {
      if (L.width(r) > limit) endEllipsis(L, r, limit, false);
      cs = std::move(r);
      return;
    }
  }
}

// The working lists of one DrawText call, kept per thread between calls.
struct DTScratch {
  std::vector<uint32_t> cps;
  std::vector<DTChar> chars;
  std::vector<DTLine> lines;
  std::vector<uint32_t> lineCps;
  std::vector<int> prefix;
  Run run;
};

// In a shared library a thread-local's address is looked up on each use, and
// the compiler folds a reference to it back into those uses: the address is
// taken once, behind a call it cannot see through.
__attribute__((noinline)) DTScratch& ThreadScratch() {
  thread_local DTScratch scratch;
  return scratch;
}

// The characters to lay out: "&x" underlines x (unless DT_HIDEPREFIX hides
// the line), "&&" is one "&"; with DT_NOPREFIX each stands for itself.
void resolvePrefixes(const std::vector<uint32_t>& cps, UINT fmt, std::vector<DTChar>& chars) {
  const bool prefix = !(fmt & DT_NOPREFIX);
  chars.clear();
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (prefix && c == '&') {
      if (i + 1 < cps.size() && cps[i + 1] == '&') {
        chars.push_back({'&', false});
        ++i;
      } else if (i + 1 < cps.size()) {
        chars.push_back({cps[i + 1], !(fmt & DT_HIDEPREFIX)});
        ++i;
      }
      continue;
    }
    chars.push_back({c, false});
  }
}

// Adds the lines of one paragraph, whose characters it takes: the whole
// paragraph, or with `wrap` lines broken at the last space before the limit
// (a word longer than a line kept whole), without the spaces at the breaks.
void addParagraph(const DTLayout& L, std::vector<DTChar>& para, int limit, bool wrap, std::vector<DTLine>& lines) {
  auto addLine = [&](std::vector<DTChar> cs) {
    DTLine l;
    l.chars = std::move(cs);
    lines.push_back(std::move(l));
  };
  if (!wrap) {
    addLine(std::move(para));
    para.clear();
    return;
  }
  size_t start = 0;
  while (true) {
    int x = 0;
    size_t i = start, lastBreak = std::string::npos;
    for (; i < para.size(); ++i) {
      if (para[i].cp == ' ') lastBreak = i;
      int w = (para[i].cp == '\t' && L.expandTabs && L.tabWidth > 0) ? (x / L.tabWidth + 1) * L.tabWidth - x
                                                                       : L.advance(para[i].cp);
      if (x + w > limit && para[i].cp != ' ' && i > start) {
        if (lastBreak != std::string::npos && lastBreak > start) {
          i = lastBreak;
        } else {
          // A word longer than the line is kept whole.
          while (i < para.size() && para[i].cp != ' ') ++i;
        }
        break;
      }
      x += w;
    }
    size_t end = i;
    NV_ASSERT(start <= end && end <= para.size(), "a line is a piece of its paragraph");
    std::vector<DTChar> line(para.begin() + static_cast<ptrdiff_t>(start), para.begin() + static_cast<ptrdiff_t>(end));
    while (!line.empty() && line.back().cp == ' ') line.pop_back();
    addLine(std::move(line));
    while (end < para.size() && para[end].cp == ' ') ++end;
    if (end >= para.size()) break;
    start = end;
  }
  para.clear();
}

// Lines: paragraphs split at line ends (a single line has none), then broken
// at word boundaries with DT_WORDBREAK.
void layoutLines(const DTLayout& L, const std::vector<DTChar>& chars, UINT fmt, int limit, std::vector<DTLine>& lines) {
  const bool single = (fmt & DT_SINGLELINE) != 0;
  const bool wrap = (fmt & DT_WORDBREAK) && !single;
  lines.clear();
  std::vector<DTChar> para;
  para.reserve(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    uint32_t c = chars[i].cp;
    if (c == '\r' || c == '\n') {
      if (single) continue;
      if (c == '\r' && i + 1 < chars.size() && chars[i + 1].cp == '\n') ++i;
      addParagraph(L, para, limit, wrap, lines);
      continue;
    }
    para.push_back(chars[i]);
  }
  if (!para.empty() || lines.empty() || (!chars.empty() && (chars.back().cp == '\n' || chars.back().cp == '\r') && !single))
    addParagraph(L, para, limit, wrap, lines);
}

// Ellipses shorten the lines that do not fit. With DT_MODIFYSTRING the
// caller's text of `len` bytes, which has room for four more, receives a
// single line as shortened.
void shortenLines(const DTLayout& L, std::vector<DTLine>& lines, UINT fmt, int limit, char* modify, int len) {
  if (!(fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) return;
  for (DTLine& l : lines) {
    if (fmt & DT_PATH_ELLIPSIS) pathEllipsis(L, l.chars, limit);
    else endEllipsis(L, l.chars, limit, (fmt & DT_WORD_ELLIPSIS) != 0);
  }
  if ((fmt & DT_MODIFYSTRING) && modify && lines.size() == 1) {
    std::vector<uint32_t> out;
    for (const DTChar& c : lines[0].chars) out.push_back(c.cp);
    std::string m = encodeUtf8(out.data(), out.size());
    size_t room = static_cast<size_t>(len) + 4;  // the caller's buffer holds four more characters
    if (m.size() + 1 > room) m.resize(room - 1);
    std::memcpy(modify, m.c_str(), m.size() + 1);
  }
}

// Draws the laid-out lines (their widths measured) one under the other from
// y, each placed in the box as fmt aligns it, clipped to the box unless
// DT_NOCLIP.
void drawLines(DrawScope& s, RealFont* f, const DTLayout& L, DTScratch& scratch, const RECT& box, int y, int lineH,
               UINT fmt) {
  DCObj* dc = s.dc();
  const std::vector<DTLine>& lines = scratch.lines;
  Target t = targetOf(s);
  if (!t.ok() || lines.empty()) return;
  int ddx = dc->dx(), ddy = dc->dy();
  RECT clipDev{box.left + ddx, box.top + ddy, box.right + ddx, box.bottom + ddy};
  const RECT* clip = (fmt & DT_NOCLIP) ? nullptr : &clipDev;
  int quad = quadOf(dc);
  Frame fr = frameOf(quad);
  FontObj* fo = dc->st.font.obj.get();
  uint32_t bk = t.mono ? monoPixel(dc->st.bk) : toPixel(dc->st.bk);
  std::vector<uint32_t>& lineCps = scratch.lineCps;
  Run& r = scratch.run;
  for (size_t li = 0; li < lines.size(); ++li) {
    const DTLine& l = lines[li];
    int x = box.left;
    if (fmt & DT_CENTER) x = box.left + (box.right - box.left - l.width) / 2;
    else if (fmt & DT_RIGHT) x = box.right - l.width;
    int ly = y + static_cast<int>(li) * lineH;
    lineCps.clear();
    for (const DTChar& c : l.chars) lineCps.push_back(c.cp == '\t' && L.expandTabs ? ' ' : c.cp);
    r.lines.clear();
    r.cps = lineCps.data();
    r.n = lineCps.size();
    L.positions(l.chars, &r.pos);
    NV_ASSERT(r.pos.size() == l.chars.size(), "a pen position for every character");
    r.width = l.width;
    for (size_t i = 0; i < l.chars.size(); ++i)
      if (l.chars[i].ul) r.lines.emplace_back(r.pos[i], r.pos[i] + L.advance(l.chars[i].cp) - dc->st.charExtra);
    // The line's top-left corner is its reference point; the baseline lies an ascent below.
    int ox = x + ddx + f->tm.tmAscent * fr.downx;
    int oy = ly + ddy + f->tm.tmAscent * fr.downy;
    if (dc->st.bkMode == OPAQUE) fillFrameRect(t, fr, ox, oy, 0, r.width, -f->tm.tmAscent, f->tm.tmDescent, bk, clip);
    if (fmt & DT_PREFIXONLY) {
      Run u = r;
      u.n = 0;
      drawRun(t, f, quad, ox, oy, u, dc->st.text, clip, false, false);
    } else {
      drawRun(t, f, quad, ox, oy, r, dc->st.text, clip, fo && fo->lf.lfUnderline, fo && fo->lf.lfStrikeOut);
    }
  }
}

int drawTextCore(HDC hdc, const char* text, int len, LPRECT rc, UINT fmt, LPDRAWTEXTPARAMS params, char* modify) {
  DrawScope s(hdc);
  if (!s.ok() || !rc) return 0;
  if (!text) len = 0;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  DCObj* dc = s.dc();
  if (s.recording())
    s.record("DrawText", {rc->left, rc->top, rc->right, rc->bottom, static_cast<long>(fmt)},
             std::string(text ? text : "", static_cast<size_t>(len)), textState(dc));
  RealFont* f = dcFont(dc);
  if (!f) return 0;
  // A list paints hundreds of cells a page: the working lists of a call are kept
  // per thread and reused, so a cell's text costs no allocation.
  DTScratch& scratch = ThreadScratch();
  std::vector<uint32_t>& cps = scratch.cps;
  cps.clear();
  nv::utf::ForEachUtf8(std::string_view(text ? text : "", static_cast<size_t>(len)), nv::utf::Invalid::kLatin1,
                       [&cps](char32_t cp) { cps.push_back(cp); });

  RECT box = *rc;
  if (params) {
    box.left += params->iLeftMargin;
    box.right -= params->iRightMargin;
  }
  int tabChars = 8;
  if (fmt & DT_TABSTOP) tabChars = static_cast<int>((fmt >> 8) & 0xFF);
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  DTLayout L{f, dc->st.charExtra, (fmt & DT_EXPANDTABS) != 0, tabChars * f->tm.tmAveCharWidth, &scratch.prefix};
  bool single = (fmt & DT_SINGLELINE) != 0;

  resolvePrefixes(cps, fmt, scratch.chars);
  std::vector<DTLine>& lines = scratch.lines;
  int limit = box.right - box.left;
  layoutLines(L, scratch.chars, fmt, limit, lines);
  if (cps.empty()) lines.clear();
  shortenLines(L, lines, fmt, limit, modify, len);

  int lineH = f->tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? f->tm.tmExternalLeading : 0);
  int maxW = 0;
  for (DTLine& l : lines) {
    l.width = L.width(l.chars);
    maxW = std::max(maxW, l.width);
  }
  int totalH = static_cast<int>(lines.size()) * lineH;
  if (params) params->uiLengthDrawn = static_cast<UINT>(len);

  if (fmt & DT_CALCRECT) {
    if (lines.empty()) {
      rc->right = rc->left;
      rc->bottom = rc->top;
      return 0;
    }
    rc->right = rc->left + maxW + (params ? params->iLeftMargin + params->iRightMargin : 0);
    rc->bottom = rc->top + totalH;
    return totalH;
  }

  int y = box.top;
  if (single && (fmt & DT_VCENTER)) y = box.top + (box.bottom - box.top - totalH) / 2;
  else if (single && (fmt & DT_BOTTOM)) y = box.bottom - totalH;
  drawLines(s, f, L, scratch, box, y, lineH, fmt);
  if (single && (fmt & (DT_VCENTER | DT_BOTTOM))) return y + totalH - rc->top;
  return totalH;
}

}  // namespace
}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm) {
  DrawScope s(hdc, false);
  if (!s.ok() || !lptm) return FALSE;
  RealFont* f = dcFont(s.dc());
  if (!f) return FALSE;
  *lptm = f->tm;
  FontObj* fo = s.dc()->st.font.obj.get();
  if (fo) {
    lptm->tmUnderlined = fo->lf.lfUnderline ? 1 : 0;
    lptm->tmStruckOut = fo->lf.lfStrikeOut ? 1 : 0;
    lptm->tmItalic = fo->lf.lfItalic ? 1 : 0;
  }
  return TRUE;
}

int WINAPI GetTextFace(HDC hdc, int c, LPSTR lpName) {
  DrawScope s(hdc, false);
  if (!s.ok()) return 0;
  RealFont* f = dcFont(s.dc());
  std::string face = f ? f->face : std::string();
  if (!lpName) return static_cast<int>(face.size() + 1);
  if (c <= 0) return 0;
  size_t n = std::min(face.size(), static_cast<size_t>(c - 1));
  std::memcpy(lpName, face.data(), n);
  lpName[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetTextCharset(HDC hdc) {
  DrawScope s(hdc, false);
  if (!s.ok()) return DEFAULT_CHARSET;
  RealFont* f = dcFont(s.dc());
  return f ? f->tm.tmCharSet : ANSI_CHARSET;
}

int WINAPI GetTextCharsetInfo(HDC hdc, LPFONTSIGNATURE lpSig, DWORD /*dwFlags*/) {
  if (lpSig) std::memset(lpSig, 0, sizeof *lpSig);
  return GetTextCharset(hdc);
}

BOOL WINAPI GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  DrawScope s(hdc, false);
  if (!s.ok() || !psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
  RealFont* f = dcFont(s.dc());
  if (!f) return FALSE;
  std::vector<uint32_t> cps = decodeUtf8(lpString ? lpString : "", static_cast<size_t>(c));
  int w = 0;
  for (uint32_t cp : cps) w += f->advance(cp) + s.dc()->st.charExtra;
  psizl->cx = w;
  psizl->cy = f->tm.tmHeight;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32(hdc, lpString, c, lpsz);
}

BOOL WINAPI GetTextExtentExPoint(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                 LPSIZE lpSize) {
  DrawScope s(hdc, false);
  if (!s.ok() || cchString < 0 || (cchString > 0 && !lpszString)) return FALSE;
  RealFont* f = dcFont(s.dc());
  if (!f) return FALSE;
  std::vector<uint32_t> cps = decodeUtf8(lpszString ? lpszString : "", static_cast<size_t>(cchString));
  int w = 0, fit = 0;
  bool fitting = true;
  for (size_t i = 0; i < cps.size(); ++i) {
    w += f->advance(cps[i]) + s.dc()->st.charExtra;
    if (lpnDx) lpnDx[i] = w;
    if (fitting && (nMaxExtent < 0 || w <= nMaxExtent)) fit = static_cast<int>(i + 1);
    else fitting = false;
  }
  if (lpnFit) *lpnFit = fit;
  if (lpSize) {
    lpSize->cx = w;
    lpSize->cy = f->tm.tmHeight;
  }
  return TRUE;
}

BOOL WINAPI GetCharWidth32(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  if (!lpBuffer || iLast < iFirst || iLast - iFirst > 0x10FFFF) return FALSE;
  DrawScope s(hdc, false);
  if (!s.ok()) return FALSE;
  RealFont* f = dcFont(s.dc());
  if (!f) return FALSE;
  for (UINT c = iFirst; c <= iLast; ++c) lpBuffer[c - iFirst] = f->advance(c);
  return TRUE;
}

BOOL WINAPI GetCharWidth(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32(hdc, iFirst, iLast, lpBuffer);
}

BOOL WINAPI GetCharABCWidths(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  if (!lpABC || wLast < wFirst || wLast - wFirst > 0x10FFFF) return FALSE;
  DrawScope s(hdc, false);
  if (!s.ok()) return FALSE;
  RealFont* f = dcFont(s.dc());
  if (!f) return FALSE;
  for (UINT c = wFirst; c <= wLast; ++c) {
    const Glyph& g = f->glyph(c);
    ABC& a = lpABC[c - wFirst];
    a.abcA = g.left;
    a.abcB = static_cast<UINT>(std::max(g.w, 0));
    a.abcC = g.advance - g.left - g.w;
  }
  return TRUE;
}

BOOL WINAPI ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                       const INT* lpDx) {
  DrawScope s(hdc);
  if (!s.ok()) return FALSE;
  if (c > 0 && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DCObj* dc = s.dc();
  std::string txt(lpString ? lpString : "", c);
  if (s.recording()) {
    NvGdiCall call;
    call.op = lpDx || options || lprect ? "ExtTextOut" : "TextOut";
    call.args = {x, y};
    if (call.op == "ExtTextOut") {
      call.args.push_back(static_cast<long>(options));
      if (lprect) call.args.insert(call.args.end(), {lprect->left, lprect->top, lprect->right, lprect->bottom});
    }
    call.text = txt;
    call.state = textState(dc) + ((options & ETO_OPAQUE) ? " opaque=" + hexColor(dc->st.bk) : std::string());
    if (dc->st.align != 0) call.state += " align=" + std::to_string(dc->st.align);
    s.add(std::move(call));
  }
  std::vector<uint32_t> cps = decodeUtf8(txt.data(), txt.size());
  return extTextOut(s, x, y, options, lprect, cps.data(), cps.size(), lpDx);
}

BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0) return FALSE;
  return ExtTextOut(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int WINAPI DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  char* modify = (format & DT_MODIFYSTRING) ? const_cast<char*>(lpchText) : nullptr;
  return drawTextCore(hdc, lpchText, cchText, lprc, format, nullptr, modify);
}

int WINAPI DrawTextEx(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp) {
  if (lpdtp && lpdtp->cbSize != sizeof(DRAWTEXTPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return drawTextCore(hdc, lpchText, cchText, lprc, format, lpdtp, (format & DT_MODIFYSTRING) ? lpchText : nullptr);
}

namespace {
// Widths of tab-separated pieces: stops at the given positions, else every 8 average widths.
LONG tabbed(HDC hdc, int x, int y, LPCSTR str, int count, int nTabs, const INT* tabs, int origin, bool draw) {
  if (!str || count < 0) return 0;
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  int pos = 0;
  int start = 0;
  int height = tm.tmHeight;
  auto nextStop = [&](int p) {
    if (nTabs > 0 && tabs) {
      for (int i = 0; i < nTabs; ++i)
        if (tabs[i] - (draw ? origin - x : 0) > p) return tabs[i] - (draw ? origin - x : 0);
      int step = nTabs == 1 ? tabs[0] : 8 * tm.tmAveCharWidth;
      if (step <= 0) step = 8 * tm.tmAveCharWidth;
      return (p / step + 1) * step;
    }
    int step = 8 * tm.tmAveCharWidth;
    return (p / step + 1) * step;
  };
  for (int i = 0; i <= count; ++i) {
    if (i == count || str[i] == '\t') {
      SIZE sz{};
      GetTextExtentPoint32(hdc, str + start, i - start, &sz);
      if (draw) TextOut(hdc, x + pos, y, str + start, i - start);
      pos += sz.cx;
      if (i < count) pos = nextStop(pos);
      start = i + 1;
    }
  }
  return MAKELONG(pos, height);
}
}  // namespace

LONG WINAPI TabbedTextOut(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                          const INT* lpnTabStopPositions, int nTabOrigin) {
  return tabbed(hdc, x, y, lpString, chCount, nTabPositions, lpnTabStopPositions, nTabOrigin, true);
}

DWORD WINAPI GetTabbedTextExtent(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                 const INT* lpnTabStopPositions) {
  return static_cast<DWORD>(tabbed(hdc, 0, 0, lpString, chCount, nTabPositions, lpnTabStopPositions, 0, false));
}

BOOL WINAPI GrayString(HDC hDC, HBRUSH /*hBrush*/, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount, int X, int Y,
                       int /*nWidth*/, int /*nHeight*/) {
  COLORREF old = SetTextColor(hDC, GetSysColor(COLOR_GRAYTEXT));
  BOOL ok;
  if (lpOutputFunc) {
    POINT org;
    OffsetViewportOrgEx(hDC, X, Y, &org);
    ok = lpOutputFunc(hDC, lpData, nCount);
    SetViewportOrgEx(hDC, org.x, org.y, nullptr);
  } else {
    auto* text = reinterpret_cast<LPCSTR>(lpData);
    ok = TextOut(hDC, X, Y, text, nCount > 0 ? nCount : static_cast<int>(text ? std::strlen(text) : 0));
  }
  SetTextColor(hDC, old);
  return ok;
}

}  // extern "C"
