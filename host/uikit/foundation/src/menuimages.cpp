// The menu glyphs: one strip per colour, built from the black glyph bitmap.
#include "menuimages.h"

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kittoolbarimages.h"

namespace {

// Indexed by GlyphState; built on first use, never destroyed, so no start-up
// or exit order applies (CleanUp empties them).
CKitToolBarImages* strips() {
  static CKitToolBarImages* s = new CKitToolBarImages[5];
  return s;
}

UINT g_bitmapId = CMenuImages::kBitmapId;
// The strips hold glyphs: until then a clean-up (a change of colours, the
// exit) has nothing to drop and leaves the strips unmade.
bool g_built = false;

}  // namespace

void CMenuImages::SetBitmapId(UINT id) {
  CleanUp();
  g_bitmapId = id;
}

BOOL CMenuImages::Load() {
  CKitToolBarImages* s = strips();
  CKitToolBarImages& black = s[GlyphBlack];
  if (black.IsValid()) return TRUE;
  {
    CKitLocalResource scope;
    black.SetImageSize(CSize(kGlyphSize, kGlyphSize));
    // Loaded as drawn, pure black: the copies below look for black, and the
    // mapping to system colours comes last for all five strips alike.
    black.m_bMapToSysColors = FALSE;
    if (!black.Load(g_bitmapId)) return FALSE;
  }
  black.SetTransparentColor(kTransparent);

  const struct {
    GlyphState state;
    COLORREF color;
  } copies[] = {{GlyphGray, RGB(128, 128, 128)},
                {GlyphDkGray, RGB(72, 72, 72)},
                {GlyphLtGray, RGB(192, 192, 192)},
                {GlyphWhite, RGB(255, 255, 255)}};
  for (const auto& c : copies) {
    black.CopyTo(s[c.state]);
    s[c.state].ReplaceColor(FALSE, RGB(0, 0, 0), c.color);
  }
  for (GlyphState state : {GlyphBlack, GlyphGray, GlyphDkGray, GlyphLtGray, GlyphWhite}) s[state].ReplaceColor();
  g_built = true;
  return TRUE;
}

CSize CMenuImages::Size() {
  Load();
  return CSize(kGlyphSize, kGlyphSize);
}

BOOL CMenuImages::Draw(CDC* pDC, GlyphId id, const CPoint& ptImage, GlyphState state, const CSize& sizeImage) {
  if (!pDC || !Load()) return FALSE;
  switch (state) {
    case GlyphBlack:
    case GlyphGray:
    case GlyphLtGray:
    case GlyphDkGray:
      break;
    default:
      state = GlyphWhite;
  }
  CKitToolBarImages& strip = strips()[state];
  CKitImagePassPause pause;
  CKitImageDrawState ds;
  if (!strip.BeginDraw(ds, sizeImage)) return FALSE;
  BOOL drawn = strip.DrawImage(pDC, ptImage.x, ptImage.y, id);
  strip.EndDraw(ds);
  return drawn;
}

void CMenuImages::CleanUp() {
  if (!g_built) return;
  g_built = false;
  CKitToolBarImages* s = strips();
  if (!s[GlyphBlack].IsValid()) return;
  for (GlyphState state : {GlyphBlack, GlyphGray, GlyphDkGray, GlyphLtGray, GlyphWhite}) s[state].Clear();
}
