// Font realisation: the face table, fontconfig matching, FreeType metrics and glyphs.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace nv::gdi {

namespace {

// Only ASCII letters are folded, by adding 32 ('A' 65 becomes 'a' 97); other bytes pass unchanged,
// and a null pointer gives an empty string.
std::string lower(const char* s) {
  std::string r;
  for (; s && *s; ++s) r += static_cast<char>(*s >= 'A' && *s <= 'Z' ? *s + 32 : *s);
  return r;
}

// Face names the system asks for, mapped to the families installed with the platform.
const char* familyFor(const LOGFONT& lf) {
  std::string f = lower(lf.lfFaceName);
  static const std::pair<const char*, const char*> table[] = {
      {"ms sans serif", "DejaVu Sans"},     {"microsoft sans serif", "DejaVu Sans"}, {"ms shell dlg", "DejaVu Sans"},
      {"ms shell dlg 2", "DejaVu Sans"},    {"tahoma", "DejaVu Sans"},                {"arial", "DejaVu Sans"},
      {"segoe ui", "DejaVu Sans"},          {"verdana", "DejaVu Sans"},               {"system", "DejaVu Sans"},
      {"helvetica", "DejaVu Sans"},         {"courier new", "DejaVu Sans Mono"},      {"courier", "DejaVu Sans Mono"},
      {"lucida console", "DejaVu Sans Mono"}, {"consolas", "DejaVu Sans Mono"},       {"fixedsys", "DejaVu Sans Mono"},
      {"terminal", "DejaVu Sans Mono"},     {"times new roman", "DejaVu Serif"},      {"times", "DejaVu Serif"},
  };
  for (const auto& [name, fam] : table)
    if (f == name) return fam;
  if (f.empty()) {
    // The low two bits hold the pitch and the high four the family; they decide only when no face
    // name was given.
    int pitch = lf.lfPitchAndFamily & 3, family = lf.lfPitchAndFamily & 0xF0;
    if (pitch == FIXED_PITCH || family == FF_MODERN) return "DejaVu Sans Mono";
    if (family == FF_ROMAN) return "DejaVu Serif";
    return "DejaVu Sans";
  }
  return nullptr;  // ask fontconfig for the name itself
}

struct Match {
  std::string file;
  int index = 0;
  bool bold = false;    // the matched face is bold
  bool italic = false;  // the matched face is slanted
};

// realizeFont takes this lock before its own cacheMutex; keep that order in new code, or two
// threads can block each other.
std::mutex g_fcMutex;  // fontconfig and the FreeType library are used under this lock

FT_Library ftLib() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// fontconfig keeps its configuration until FcFini; release it at exit so that leak checkers see
// a clean process.
void initFontconfig() {
  static bool done = [] {
    FcInit();
    std::atexit([] {
      std::lock_guard<std::mutex> g(g_fcMutex);
      FcFini();
    });
    return true;
  }();
  (void)done;
}

// The caller must hold g_fcMutex: the static cache has no lock of its own. Results are kept per
// family and style, so bold italic Tahoma is stored under "DejaVu Sans|bi". A match without a file
// is kept too, and realizeFont answers it with null.
Match matchFace(const std::string& family, bool bold, bool italic) {
  static std::map<std::string, Match> cache;
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Match m;
  initFontconfig();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A second family value ranks behind the first, so an unknown name falls back to this one.
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  if (found) {
    FcChar8* file = nullptr;
    // The string belongs to the pattern, so it is copied before FcPatternDestroy.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
      m.file = reinterpret_cast<const char*>(file);
    int idx = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_INDEX, 0, &idx);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    m.index = idx;
    // What was found may differ from what was asked. realizeFont compares the two and synthesises
    // the missing style; a demibold face already counts as bold, and an oblique one as italic.
    m.bold = weight >= FC_WEIGHT_DEMIBOLD;
    m.italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pat);
  cache[key] = m;
  return m;
}

// Identity of a realised font in the cache. A field added here must also go into both std::tie
// lists, or fonts that differ only in it compare as equal and share one entry.
struct Key {
  std::string file;
  int index, em, cell;
  bool bold, italic, mono, symbol;
  bool operator<(const Key& o) const {
    return std::tie(file, index, em, cell, bold, italic, mono, symbol) <
           std::tie(o.file, o.index, o.em, o.cell, o.bold, o.italic, o.mono, o.symbol);
  }
};

// Scales font units to pixels, adding half a unit of upem to round: 1901 units at upem 2048 and em
// 16 give (30416 + 1024) / 2048 = 15.
long roundDiv(long v, long upem, long em) { return (v * em + upem / 2) / upem; }

}  // namespace

int escapementQuadrant(const LOGFONT& lf) {
  // Tenths of a degree are brought into 0..3599, then rounded to the nearest quarter turn: -900
  // becomes 2700 and gives 3, while 3200 gives 3650 / 900 = 4, which wraps to 0.
  long e = lf.lfEscapement % 3600;
  if (e < 0) e += 3600;
  return static_cast<int>(((e + 450) / 900) % 4);
}

RealFont::~RealFont() {
  if (ftFace) {
    // Closing a face changes the shared FreeType library, hence the lock. It is not recursive, so
    // the last reference to a RealFont must not be dropped by a thread that already holds
    // g_fcMutex.
    std::lock_guard<std::mutex> g(g_fcMutex);
    FT_Done_Face(static_cast<FT_Face>(ftFace));
  }
}

const Glyph& RealFont::glyphSlow(uint32_t cp) {
  // Also guards the face itself, because load works in the face's single glyph slot.
  std::lock_guard<std::mutex> g(m);
  if (cp < 128) {
    // Checked again under the lock: another thread may have loaded the glyph since glyph() found
    // no pointer.
    if (!ascii[cp]) {
      ascii[cp] = std::make_unique<Glyph>(load(cp));
      // The release store pairs with the acquire load in glyph(), so a reader that sees the
      // pointer also sees the finished Glyph.
      fast[cp].store(ascii[cp].get(), std::memory_order_release);
    }
    return *ascii[cp];
  }
  // The map holds pointers, so a rehash moves those and not the Glyph; references handed out
  // earlier stay valid.
  auto& slot = others[cp];
  if (!slot) slot = std::make_unique<Glyph>(load(cp));
  return *slot;
}

// Called with m held. On failure it returns what has been filled in so far, and glyphSlow caches
// that like any other result.
Glyph RealFont::load(uint32_t cp) {
  Glyph g;
  if (symbol) {
    drawSymbolGlyph(cp, em, g);
    return g;
  }
  if (cp < 32 && cp != '\t') return g;  // control characters take no room
  auto face = static_cast<FT_Face>(ftFace);
  if (!face) return g;
  // A tab is loaded as a space and so gets the width of one.
  if (cp == '\t') cp = ' ';
  FT_Int32 flags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
  if (FT_Load_Char(face, cp, flags) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  // The outline must be changed before the advance is read and the bitmap rendered, as emboldening
  // alters both.
  if (synthBold) FT_GlyphSlot_Embolden(slot);
  if (synthItalic) FT_GlyphSlot_Oblique(slot);
  // Advances are in 1/64 pixel, and adding 32 rounds to the nearest: 480 (7.5 pixels) gives 512 >>
  // 6 = 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // If rendering fails, the glyph keeps its advance but has no bitmap, so text still spaces
  // correctly.
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_LIGHT) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.cov.assign(static_cast<size_t>(g.w) * static_cast<size_t>(g.h), 0);
  for (int y = 0; y < g.h; ++y) {
    // pitch is the signed byte distance between rows and may differ from the width, so rows are
    // not assumed to be packed.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.w; ++x) {
      // Mono bitmaps hold eight pixels a byte, highest bit first: x = 10 reads bit 5 of byte 1.
      // Set bits become 255, so both modes give the same kind of coverage.
      uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
      g.cov[static_cast<size_t>(y) * g.w + x] = v;
    }
  }
  return g;
}

std::shared_ptr<RealFont> realizeFont(const LOGFONT& lf) {
  static std::mutex cacheMutex;
  // Weak pointers let a font die with its last user; an expired entry is replaced at the next
  // request. The map is never deleted, so it outlives static destruction.
  static auto* cache = new std::map<Key, std::weak_ptr<RealFont>>;

  bool symbol = lower(lf.lfFaceName) == "marlett";
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  long reqHeight = lf.lfHeight == 0 ? -12 : lf.lfHeight;

  if (symbol) {
    // The sign of the height makes no difference here: -16 and 16 both give a 16 pixel cell.
    int cell = static_cast<int>(std::min<long>(std::labs(reqHeight), 2000));
    if (cell < 1) cell = 1;
    Key key{"", 0, cell, cell, false, false, true, true};
    std::lock_guard<std::mutex> g(cacheMutex);
    if (auto sp = (*cache)[key].lock()) return sp;
    auto f = std::make_shared<RealFont>();
    f->symbol = true;
    f->em = cell;
    f->face = "Marlett";
    TEXTMETRIC& tm = f->tm;
    tm.tmHeight = cell;
    tm.tmAscent = cell;
    tm.tmDescent = 0;
    tm.tmAveCharWidth = cell;
    tm.tmMaxCharWidth = cell;
    tm.tmWeight = FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 32;
    tm.tmLastChar = 126;
    tm.tmDefaultChar = 32;
    tm.tmBreakChar = 32;
    tm.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_DECORATIVE;
    tm.tmCharSet = SYMBOL_CHARSET;
    (*cache)[key] = f;
    return f;
  }

  const char* fam = familyFor(lf);
  std::string family = fam ? fam : std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  // Held until return, so no other thread can add the same outline font between the lookup and the
  // store below.
  std::lock_guard<std::mutex> g(g_fcMutex);
  Match m = matchFace(family, bold, italic);
  if (m.file.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(ftLib(), m.file.c_str(), m.index, &face) != 0 || !face) return nullptr;
  long upem = face->units_per_EM ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long winAsc = os2 ? os2->usWinAscent : face->ascender;
  // FreeType gives the descender as a negative number below the baseline, while usWinDescent is
  // positive.
  long winDesc = os2 ? os2->usWinDescent : -face->descender;
  if (winAsc + winDesc <= 0) {
    winAsc = upem * 4 / 5;
    winDesc = upem / 5;
  }
  // A negative height asks for the em size, a positive one for the cell (ascent + descent).
  long em = reqHeight < 0 ? -reqHeight : std::max<long>(1, (reqHeight * upem + (winAsc + winDesc) / 2) / (winAsc + winDesc));
  em = std::min<long>(em, 2000);
  // The cell height is part of the key because several can round to one em. With ascent 1901,
  // descent 483 and upem 2048, heights 17 and 18 both give em 15 but need different metrics.
  Key key{m.file, m.index, static_cast<int>(em), static_cast<int>(reqHeight > 0 ? reqHeight : 0), bold && !m.bold,
          italic && !m.italic, mono, false};
  {
    std::lock_guard<std::mutex> cg(cacheMutex);
    auto it = cache->find(key);
    if (it != cache->end()) {
      if (auto sp = it->second.lock()) {
        // The face was opened only to work out the key. It is closed directly, as g_fcMutex is
        // already held.
        FT_Done_Face(face);
        return sp;
      }
    }
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
  auto f = std::make_shared<RealFont>();
  // From here the RealFont owns the face and its destructor closes it.
  f->ftFace = face;
  f->em = static_cast<int>(em);
  f->face = lf.lfFaceName[0] ? std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)) : family;
  f->synthBold = bold && !m.bold;
  f->synthItalic = italic && !m.italic;
  f->mono = mono;
  TEXTMETRIC& tm = f->tm;
  long asc = roundDiv(winAsc, upem, em), desc = roundDiv(winDesc, upem, em);
  // Rounding each part can miss the total. In the example of height 17 and em 15, ascent 14 and
  // descent 4 make 18, so diff is -1 and the ascent becomes 13.
  if (reqHeight > 0) {
    // The cell asked for is what the font gets: keep ascent + descent equal to it.
    long diff = reqHeight - (asc + desc);
    asc += diff;
  }
  tm.tmAscent = static_cast<LONG>(asc);
  tm.tmDescent = static_cast<LONG>(desc);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(em));
  long lineGap = face->height - (face->ascender - face->descender);
  tm.tmExternalLeading = static_cast<LONG>(std::max<long>(0, roundDiv(lineGap, upem, em)));
  long avg = os2 && os2->xAvgCharWidth > 0 ? roundDiv(os2->xAvgCharWidth, upem, em) : em / 2;
  tm.tmAveCharWidth = static_cast<LONG>(std::max<long>(1, avg));
  tm.tmMaxCharWidth = static_cast<LONG>(std::max<long>(1, roundDiv(face->bbox.xMax - face->bbox.xMin, upem, em)));
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 126;
  tm.tmDefaultChar = 31;
  tm.tmBreakChar = 32;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  bool fixed = FT_IS_FIXED_WIDTH(face);
  int familyBits = fixed ? FF_MODERN : (family.find("Serif") != std::string::npos ? FF_ROMAN : FF_SWISS);
  // Despite its name, a set TMPF_FIXED_PITCH bit means variable pitch in the Windows API, hence
  // the inverted test.
  tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | familyBits);
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  long ulPos = -roundDiv(face->underline_position, upem, em);
  // The inner max keeps the upper bound at 1 or more when the descent is 0; std::clamp requires
  // the bounds in order.
  f->underlinePos = static_cast<int>(std::clamp<long>(ulPos, 1, std::max<LONG>(1, tm.tmDescent)));
  f->underlineThick = static_cast<int>(std::max<long>(1, roundDiv(face->underline_thickness, upem, em)));
  long strike = os2 && os2->yStrikeoutPosition > 0 ? roundDiv(os2->yStrikeoutPosition, upem, em) : tm.tmAscent / 3;
  f->strikePos = static_cast<int>(std::max<long>(1, strike));
  f->strikeThick = f->underlineThick;
  std::lock_guard<std::mutex> cg(cacheMutex);
  (*cache)[key] = f;
  return f;
}

RealFont* FontObj::realize() {
  // Matching is put off until first use and done once, so later changes to lf have no effect and a
  // null result stays. real keeps the font alive, as the cache does not.
  std::call_once(once, [this] { real = realizeFont(lf); });
  return real.get();
}

// Builds a description without spaces: "Times New Roman" at height -16 and weight 700 gives
// "Times_New_Roman:-16:bold".
std::string fontDesc(const FontObj* f) {
  if (!f) return "none";
  std::string s = std::string(f->lf.lfFaceName, strnlen(f->lf.lfFaceName, LF_FACESIZE)) + ":" +
                  std::to_string(f->lf.lfHeight);
  if (f->lf.lfWeight >= FW_BOLD) s += ":bold";
  if (f->lf.lfItalic) s += ":italic";
  if (f->lf.lfUnderline) s += ":underline";
  if (f->lf.lfEscapement) s += ":esc" + std::to_string(f->lf.lfEscapement);
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirect(const LOGFONT* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->lf = *lplf;
  // lower() reads the name up to its terminator, so one is forced here whatever the caller passed.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(addObject(f));
}

HFONT WINAPI CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                        DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                        DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONT lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic != 0);
  lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // Without a name the zeroed field stays empty, and familyFor picks by pitch and family.
  if (pszFaceName) {
    std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  }
  return CreateFontIndirect(&lf);
}

int WINAPI AddFontResourceEx(LPCSTR name, DWORD /*fl*/, PVOID /*res*/) {
  if (!name) return 0;
  std::lock_guard<std::mutex> g(g_fcMutex);
  initFontconfig();
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(name)) ? 1 : 0;
}

}  // extern "C"

