// Image strips.
#include "kittoolbarimages.h"

#include <win/gdisurface.h>

#include <algorithm>
#include <cstring>

#include "kitglobals.h"

// Keeps equally wide toolbar images side by side in one 32-bit strip, and adds, recolours and
// draws them. Image i starts at column i * m_sizeImage.cx. Load, AddImage and AddIcon all go
// through Append, which builds a wider strip and hands it to Adopt, where handle, pixel pointer,
// size and count change together. Draw needs a pass opened by PrepareDrawImage and closed by
// EndDrawImage, because it reads the strip through that pass's DC. DrawDisabled and ExtractIcon
// read the pixels directly and need no pass.
IMPLEMENT_DYNCREATE(CKitToolBarImages, CObject)

BOOL CKitToolBarImages::m_bIsRTL = FALSE;

namespace {

// Strip pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
// Drops the top byte, so a pixel sent through here and back through ToPixel loses any alpha:
// 0xFF102030 comes back as 0x00102030.
COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
COLORREF SwapRB(COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); }

struct StandardColour {
  COLORREF standard;
  int sysIndex;
};
// Matches are exact, so RGB(191, 191, 191) is left alone. The order counts in MapFromSysColor,
// where the first entry wins if two system colours are equal.
constexpr StandardColour kStandard[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
                                        {RGB(128, 128, 128), COLOR_BTNSHADOW},
                                        {RGB(192, 192, 192), COLOR_BTNFACE},
                                        {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};

}  // namespace

CKitToolBarImages::~CKitToolBarImages() { Clear(); }

// The pixels belong to the bitmap, so m_pBits dies with it. Image size, transparent colour and
// mapping flag stay as they are for the next strip.
void CKitToolBarImages::Clear() {
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = nullptr;
  m_pBits = nullptr;
  m_cxStrip = m_cyStrip = 0;
  m_nCount = 0;
  m_nBitDepth = 0;
}

// Whole images only: a strip 70 wide with images 16 wide counts 4, and the last 6 columns have no
// index.
void CKitToolBarImages::UpdateCount() {
  m_nCount = (m_hbmImageWell && m_sizeImage.cx > 0) ? m_cxStrip / m_sizeImage.cx : 0;
}

// Takes ownership of hbm and deletes the strip it replaces; bits must be the pixels of hbm.
// m_nBitDepth is not touched, so callers set it themselves.
void CKitToolBarImages::Adopt(HBITMAP hbm, uint32_t* bits, int cx, int cy) {
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = hbm;
  m_pBits = bits;
  m_cxStrip = cx;
  m_cyStrip = cy;
  UpdateCount();
}

BOOL CKitToolBarImages::Load(UINT uiResID, HINSTANCE hinstRes, BOOL bAdd) {
  if (!hinstRes) hinstRes = AfxGetResourceHandle();
  const BOOL highContrast = globalData.bIsBlackHighContrast;
  UINT flags = LR_CREATEDIBSECTION;
  // LoadImage does this mapping through the colour table, which suits bitmaps of up to 8 bits;
  // Append maps the deeper ones pixel by pixel.
  if (m_bMapToSysColors && !highContrast) flags |= LR_LOADMAP3DCOLORS;
  auto loaded = static_cast<HBITMAP>(::LoadImage(hinstRes, MAKEINTRESOURCE(uiResID), IMAGE_BITMAP, 0, 0, flags));
  if (!loaded) {
    TRACE("Can't load bitmap: %x. GetLastError() = %x\n", uiResID, static_cast<unsigned>(::GetLastError()));
    return FALSE;
  }
  // A replacing load keeps the old strip aside until the new one stands.
  HBITMAP oldWell = nullptr;
  uint32_t* oldBits = m_pBits;
  const int oldCx = m_cxStrip, oldCy = m_cyStrip, oldDepth = m_nBitDepth;
  if (!bAdd) {
    oldWell = m_hbmImageWell;
    // With the handle null, Append starts at column 0 and Adopt has no old strip to delete.
    m_hbmImageWell = nullptr;
    m_pBits = nullptr;
    m_cxStrip = m_cyStrip = 0;
  }
  const BOOL ok = Append(loaded, m_bMapToSysColors || highContrast);
  ::DeleteObject(loaded);
  if (oldWell && !ok) {
    // Append can fail only before it adopts anything, so the handle is still null and this just
    // puts the old strip back and recounts.
    Adopt(oldWell, oldBits, oldCx, oldCy);
    m_nBitDepth = oldDepth;
  } else if (oldWell) {
    ::DeleteObject(oldWell);
  }
  return ok;
}

// Copies hbm, which stays with the caller. A 32x15 bitmap added to a 64x16 strip gives a 96x16
// strip with the new images from column 64. On failure the current strip is unchanged.
BOOL CKitToolBarImages::Append(HBITMAP hbm, BOOL bMapColors) {
  BITMAP info{};
  if (!hbm || !::GetObject(hbm, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return FALSE;

  // Everything works on a 32-bit copy; the new images go to the right of
  // the old ones.
  const int oldWidth = m_hbmImageWell ? m_cxStrip : 0;
  const int cx = oldWidth + info.bmWidth;
  const int cy = std::max<int>(info.bmHeight, oldWidth ? m_cyStrip : 0);
  uint32_t* bits = nullptr;
  HBITMAP strip = NvGdiCreateDib32(cx, cy, &bits);
  if (!strip) return FALSE;
  // Images lower than the strip don't reach its bottom rows; those stay 0.
  std::memset(bits, 0, sizeof(uint32_t) * cx * cy);
  // Copied row by row because the rows of the two strips differ in length. This has to happen
  // before Adopt deletes the old pixels.
  for (int y = 0; y < m_cyStrip && oldWidth; ++y)
    std::memcpy(bits + y * cx, m_pBits + y * m_cxStrip, sizeof(uint32_t) * std::min(oldWidth, m_cxStrip));
  HDC src = ::CreateCompatibleDC(nullptr);
  HDC dst = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = ::SelectObject(src, hbm);
  HGDIOBJ oldDst = ::SelectObject(dst, strip);
  ::BitBlt(dst, oldWidth, 0, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
  ::SelectObject(src, oldSrc);
  ::SelectObject(dst, oldDst);
  ::DeleteDC(src);
  ::DeleteDC(dst);

  // The depth of the source, not of the 32-bit copy: it decides below whether colours still need
  // mapping.
  const int depth = info.bmBitsPixel;
  const int keptDepth = std::max(oldWidth ? m_nBitDepth : 0, depth);
  Adopt(strip, bits, cx, cy);
  m_nBitDepth = keptDepth;
  const BOOL highContrast = globalData.bIsBlackHighContrast;
  // Up to 8 bits, LoadImage has already mapped the colours, except in high contrast, where Load
  // leaves the flag out and the work falls to this loop. 32-bit images are passed over, as mapping
  // would clear their top byte.
  if (bMapColors && depth < 32 && ((depth > 8 && m_bMapToSysColors) || highContrast)) {
    // Only the new images are mapped: earlier ones were mapped when added.
    for (int y = 0; y < cy; ++y)
      for (int x = oldWidth; x < cx; ++x) {
        uint32_t& p = m_pBits[y * cx + x];
        p = ToPixel(MapToSysColor(FromPixel(p)));
      }
  }
  return TRUE;
}

// Only records the colour, with -1 for none; the strip's pixels don't change. Later drawing and
// icon extraction use the new value.
COLORREF CKitToolBarImages::SetTransparentColor(COLORREF clrTransparent) {
  COLORREF old = m_clrTransparent;
  m_clrTransparent = clrTransparent;
  return old;
}

// With bUseRGBQUAD, red and blue are swapped on the way in and again on the way out. If the face
// colour is RGB(212, 208, 200), light grey 0xC0C0C0 gives 0x00C8D0D4 plain and 0x00D4D0C8 swapped.
// Other colours come back unchanged.
COLORREF CKitToolBarImages::MapToSysColor(COLORREF color, BOOL bUseRGBQUAD) {
  const COLORREF plain = bUseRGBQUAD ? SwapRB(color) : color;
  for (const auto& s : kStandard)
    if (plain == s.standard) {
      COLORREF sys = globalData.GetCachedSysColor(s.sysIndex);
      return bUseRGBQUAD ? SwapRB(sys) : sys;
    }
  return color;
}

COLORREF CKitToolBarImages::MapFromSysColor(COLORREF color, BOOL bUseRGBQUAD) {
  const COLORREF plain = bUseRGBQUAD ? SwapRB(color) : color;
  for (const auto& s : kStandard)
    if (plain == globalData.GetCachedSysColor(s.sysIndex)) return bUseRGBQUAD ? SwapRB(s.standard) : s.standard;
  return color;
}

// A clrFrom of -1 maps the standard colours to system colours and ignores clrTo. Otherwise the
// comparison skips the top byte, and replaced pixels get 0 there.
BOOL CKitToolBarImages::ReplaceColor(COLORREF clrFrom, COLORREF clrTo) {
  if (!m_hbmImageWell) return FALSE;
  if (clrFrom != (COLORREF)-1 && clrTo == (COLORREF)-1) return FALSE;  // a source needs a target
  const uint32_t from = ToPixel(clrFrom), to = ToPixel(clrTo);
  for (int i = 0; i < m_cxStrip * m_cyStrip; ++i) {
    uint32_t& p = m_pBits[i];
    if (clrFrom == (COLORREF)-1)
      p = ToPixel(MapToSysColor(FromPixel(p)));
    else if ((p & 0xFFFFFF) == from)
      p = to;
  }
  return TRUE;
}

// Flips each image in its own place, so indexes stay valid: with images 4 wide, a row 1234 5678
// becomes 4321 8765.
BOOL CKitToolBarImages::Mirror() {
  if (!m_hbmImageWell || m_sizeImage.cx <= 0) return FALSE;
  const int w = m_sizeImage.cx;
  for (int y = 0; y < m_cyStrip; ++y)
    for (int cell = 0; cell + w <= m_cxStrip; cell += w)
      std::reverse(m_pBits + y * m_cxStrip + cell, m_pBits + y * m_cxStrip + cell + w);
  return TRUE;
}

BOOL CKitToolBarImages::CopyTo(CKitToolBarImages& imageList) const {
  if (&imageList == this) return TRUE;
  imageList.Clear();
  // The size must be set before Adopt, which divides by it to count the images.
  imageList.m_sizeImage = m_sizeImage;
  imageList.m_sizeDraw = m_sizeDraw;
  imageList.m_clrTransparent = m_clrTransparent;
  imageList.m_bMapToSysColors = m_bMapToSysColors;
  if (!m_hbmImageWell) return TRUE;
  uint32_t* bits = nullptr;
  HBITMAP copy = NvGdiCreateDib32(m_cxStrip, m_cyStrip, &bits);
  if (!copy) return FALSE;
  std::memcpy(bits, m_pBits, sizeof(uint32_t) * m_cxStrip * m_cyStrip);
  imageList.Adopt(copy, bits, m_cxStrip, m_cyStrip);
  imageList.m_nBitDepth = m_nBitDepth;
  return TRUE;
}

// Takes strip coordinates: column 2 of image 3 is x = 50 when images are 16 wide.
COLORREF CKitToolBarImages::GetPixel(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_cxStrip || y >= m_cyStrip) return CLR_INVALID;
  return FromPixel(m_pBits[y * m_cxStrip + x]);
}

// ds must outlive the pass, since m_pPass points to it until EndDrawImage. A destination size that
// isn't positive both ways means the original size.
BOOL CKitToolBarImages::PrepareDrawImage(CKitImageDrawState& ds, CSize sizeImageDest) {
  if (!m_hbmImageWell) return FALSE;
  ds.hdcStrip = ::CreateCompatibleDC(nullptr);
  if (!ds.hdcStrip) {
    TRACE("%s", "Error: can't draw toolbar.\r\n");
    return FALSE;
  }
  ds.hbmOld = ::SelectObject(ds.hdcStrip, m_hbmImageWell);
  m_sizeDraw = (sizeImageDest.cx > 0 && sizeImageDest.cy > 0) ? sizeImageDest : m_sizeImage;
  m_pPass = &ds;
  return TRUE;
}

BOOL CKitToolBarImages::Draw(CDC* pDC, int x, int y, int iImage) {
  if (!pDC || !m_pPass || iImage < 0 || iImage >= m_nCount) return FALSE;
  const int sx = iImage * m_sizeImage.cx;
  HDC dc = pDC->GetSafeHdc();
  // BitBlt can neither stretch nor leave out a colour, so it serves only opaque images at their
  // own size.
  if (m_clrTransparent != (COLORREF)-1 || m_sizeDraw != m_sizeImage) {
    // The transparent colour is dropped; without one the face colour is.
    const COLORREF drop = m_clrTransparent != (COLORREF)-1 ? m_clrTransparent : globalData.clrBtnFace;
    return ::TransparentBlt(dc, x, y, m_sizeDraw.cx, m_sizeDraw.cy, m_pPass->hdcStrip, sx, 0, m_sizeImage.cx,
                            m_sizeImage.cy, drop);
  }
  return ::BitBlt(dc, x, y, m_sizeImage.cx, m_sizeImage.cy, m_pPass->hdcStrip, sx, 0, SRCCOPY);
}

void CKitToolBarImages::EndDrawImage(CKitImageDrawState& ds) {
  if (ds.hdcStrip) {
    ::SelectObject(ds.hdcStrip, ds.hbmOld);
    ::DeleteDC(ds.hdcStrip);
  }
  // Reset in place, so the address still matches m_pPass below.
  ds = CKitImageDrawState{};
  m_sizeDraw = CSize(0, 0);
  if (m_pPass == &ds) m_pPass = nullptr;
}

void CKitToolBarImages::FillDitheredRect(CDC* pDC, const CRect& rect) {
  if (!pDC) return;
  pDC->FillRect(rect, &globalData.brLight);
}

// Returns the index of the first new image, even when the bitmap holds several, or -1 if no whole
// image was gained. Colours are not mapped.
int CKitToolBarImages::AddImage(HBITMAP hbmp) {
  const int first = m_nCount;
  if (!Append(hbmp, FALSE)) return -1;
  return m_nCount > first ? first : -1;
}

int CKitToolBarImages::AddIcon(HICON hIcon, BOOL bAlphaBlend) {
  if (!hIcon || m_sizeImage.cx <= 0 || m_sizeImage.cy <= 0) return -1;
  uint32_t* bits = nullptr;
  HBITMAP cell = NvGdiCreateDib32(m_sizeImage.cx, m_sizeImage.cy, &bits);
  if (!cell) return -1;
  const COLORREF under = m_clrTransparent != (COLORREF)-1 ? m_clrTransparent : globalData.clrBtnFace;
  // The icon's clear parts show this fill, so using the transparent colour lets Draw drop them
  // later. For alpha blending the cell starts at 0 instead.
  std::fill(bits, bits + m_sizeImage.cx * m_sizeImage.cy, bAlphaBlend ? 0u : ToPixel(under));
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, cell);
  ::DrawIconEx(dc, 0, 0, hIcon, m_sizeImage.cx, m_sizeImage.cy, 0, nullptr, DI_NORMAL);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  const int index = AddImage(cell);
  ::DeleteObject(cell);
  return index;
}

// The caller owns the icon and must destroy it.
HICON CKitToolBarImages::ExtractIcon(int iImage) const {
  if (!m_pBits || iImage < 0 || iImage >= m_nCount) return nullptr;
  const int cx = m_sizeImage.cx, cy = std::min<int>(m_sizeImage.cy, m_cyStrip);
  uint32_t* colour = nullptr;
  HBITMAP hbmColor = NvGdiCreateDib32(cx, cy, &colour);
  HBITMAP hbmMask = ::CreateBitmap(cx, cy, 1, 1, nullptr);
  if (!hbmColor || !hbmMask) {
    if (hbmColor) ::DeleteObject(hbmColor);
    if (hbmMask) ::DeleteObject(hbmMask);
    return nullptr;
  }
  HDC mask = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(mask, hbmMask);
  const uint32_t drop = ToPixel(m_clrTransparent);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      const uint32_t p = m_pBits[y * m_cxStrip + iImage * cx + x] & 0xFFFFFF;
      // Without a transparent colour, drop works out as white, so the -1 test keeps white pixels
      // from turning clear.
      const bool clear = m_clrTransparent != (COLORREF)-1 && p == drop;
      // Clear pixels need black here and white in the mask; the screen then shows through
      // unchanged.
      colour[y * cx + x] = clear ? 0 : p;
      ::SetPixel(mask, x, y, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  ::SelectObject(mask, old);
  ::DeleteDC(mask);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = hbmColor;
  info.hbmMask = hbmMask;
  // The icon gets its own copies of both bitmaps, so they are deleted afterwards.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(hbmColor);
  ::DeleteObject(hbmMask);
  return icon;
}

BOOL CKitToolBarImages::DrawDisabled(CDC* pDC, int x, int y, int iImage) {
  if (!pDC || !m_pBits || iImage < 0 || iImage >= m_nCount) return FALSE;
  const uint32_t drop = ToPixel(m_clrTransparent != (COLORREF)-1 ? m_clrTransparent : globalData.clrBtnFace);
  const int cx = m_sizeImage.cx, cy = std::min<int>(m_sizeImage.cy, m_cyStrip);
  // The dark parts of the image make the shape; light parts fall away.
  auto dark = [&](int px, int py) {
    const uint32_t p = m_pBits[py * m_cxStrip + iImage * cx + px] & 0xFFFFFF;
    if (p == drop) return false;
    // Weighted brightness from 0 to 255. RGB(128, 128, 128) gives 128 and counts as dark; RGB(192,
    // 192, 192) gives 192 and is already light.
    const int level = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    return level < 192;
  };
  // The highlight, one pixel right and down, goes first so that the shadow drawn next covers it
  // where they overlap, leaving an engraved edge.
  for (int py = 0; py < cy; ++py)
    for (int px = 0; px < cx; ++px)
      if (dark(px, py)) pDC->SetPixel(x + px + 1, y + py + 1, globalData.clrBtnHilite);
  for (int py = 0; py < cy; ++py)
    for (int px = 0; px < cx; ++px)
      if (dark(px, py)) pDC->SetPixel(x + px, y + py, globalData.clrBtnShadow);
  return TRUE;
}
