// Realised fonts: a LOGFONT matched to an installed face (FreeType, fontconfig) or to the
// platform's own symbol glyphs, with metrics and a glyph cache.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"

namespace nv::gdi {

struct Glyph {
  int left = 0;     // bitmap column 0 lies `left` pixels after the pen position
  int top = 0;      // bitmap row 0 lies `top` pixels above the baseline
  int w = 0, h = 0;
  int advance = 0;  // pixels
  std::vector<uint8_t> cov;  // w * h coverage, 0..255
};

struct RealFont {
  ~RealFont();
  TEXTMETRIC tm{};
  std::string face;        // the face name reported by GetTextFace (the one asked for)
  int em = 0;              // pixels per em
  int underlinePos = 1;    // pixels below the baseline (top of the line)
  int underlineThick = 1;
  int strikePos = 3;       // pixels above the baseline (top of the line)
  int strikeThick = 1;
  bool symbol = false;     // the platform's own symbol glyphs ("Marlett")
  bool mono = false;       // glyphs without anti-aliasing

  // Glyph of a code point; the reference stays valid for the font's life.
  // Text asks for a glyph per character several times over (measuring,
  // ellipses, drawing): a loaded ASCII glyph is answered here, inline.
  const Glyph& glyph(uint32_t cp) {
    if (cp < 128) {
      if (const Glyph* p = fast[cp].load(std::memory_order_acquire)) return *p;
    }
    return glyphSlow(cp);
  }
  const Glyph& glyphSlow(uint32_t cp);
  int advance(uint32_t cp) { return glyph(cp).advance; }

  // Internals.
  void* ftFace = nullptr;  // FT_Face
  bool synthBold = false, synthItalic = false;
  std::mutex m;
  std::unique_ptr<Glyph> ascii[128];
  std::atomic<const Glyph*> fast[128] = {};  // published ASCII glyphs, read without the lock
  std::unordered_map<uint32_t, std::unique_ptr<Glyph>> others;
  Glyph load(uint32_t cp);
};

std::shared_ptr<RealFont> realizeFont(const LOGFONT& lf);
void drawSymbolGlyph(uint32_t cp, int size, Glyph& g);  // marlett.cpp

// Quadrant of a font's escapement: 0 = left to right, 1 = upwards (900), 2 = upside down,
// 3 = downwards (2700).
int escapementQuadrant(const LOGFONT& lf);

}  // namespace nv::gdi
