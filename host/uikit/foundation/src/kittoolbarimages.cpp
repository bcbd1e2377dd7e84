// Image strips.
#include "kittoolbarimages.h"

#include <win/assert.h>
#include <win/gdisurface.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitvisualmanager.h"

// Keeps toolbar glyphs side by side in one 32-bit top-down strip and draws, recolours, edits and
// saves them by index. Loading turns a bitmap into 32-bit pixels, appends it at the right end and
// swaps in the wider strip, whose width divided by the image width gives the count. Drawing runs
// as a pass: BeginDraw selects the strip into a DC shared by all strips, DrawImage may follow
// repeatedly, and EndDraw releases it, so one pass is open at a time. A strip can also borrow
// another's pixels, and its editing methods then refuse to work.
IMPLEMENT_DYNCREATE(CKitToolBarImages, CObject)

BOOL CKitToolBarImages::m_bIsRTL = FALSE;
// Counts passes that really started, including those resumed by CKitImagePassPause. A BeginDraw
// that cannot get its GDI objects leaves it unchanged.
long CKitToolBarImages::m_nPassesBegun = 0;

namespace {

// Strip pixels are 0xAARRGGBB; COLORREF is 0x00BBGGRR.
uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
// Alpha is dropped here and ToPixel leaves it zero, so code that writes a pixel back has to put
// the old alpha in again. Pixel 0xFF112233 gives RGB(0x11, 0x22, 0x33), which ToPixel turns into
// 0x00112233.
COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
// The swap is its own inverse, so the same call converts a colour from RGBQUAD byte order and back
// to it.
COLORREF SwapRB(COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); }
// Stands for "no colour given". Its top byte is set, which RGB() cannot produce, so it does not
// collide with a real colour.
constexpr COLORREF kNone = (COLORREF)-1;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Raster operations of the mask path: the brush where the mask is black
// (PSDPxax), and where it is white (DSPDxax).
constexpr DWORD kBrushWhereBlack = 0xB8074A;
constexpr DWORD kBrushWhereWhite = 0xE20746;
// Constant alpha for disabled glyphs of an alpha strip: 127 of 255, about half strength.
constexpr BYTE kDisabledAlpha = 127;
constexpr BYTE kFadedAlpha = 150;

struct StandardColour {
  COLORREF standard;
  int sysIndex;
};
// The order counts when MapFromSysColor searches backwards: if two system colours are equal, the
// earlier row wins.
constexpr StandardColour kStandard[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
                                        {RGB(128, 128, 128), COLOR_BTNSHADOW},
                                        {RGB(192, 192, 192), COLOR_BTNFACE},
                                        {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};

// The two DCs every pass shares: the strip being drawn and the image mask.
HDC g_hdcGlyphs = nullptr;
HDC g_hdcMono = nullptr;
// Null between passes. DrawImage and EndDraw compare it with this, so calls on a strip that does
// not own the open pass do nothing.
const CKitToolBarImages* g_pPassOwner = nullptr;
// The open pass as it was begun, for a pause around a glyph of another strip.
CKitImageDrawState* g_pPassState = nullptr;
// The destination size exactly as the caller passed it, possibly zero, so that a resumed pass
// makes the same choice between natural and stretched size.
CSize g_sizePassDest{0, 0};
BOOL g_bPassFade = FALSE;

// The DCs are created on first use and then kept. Throwing here means that code after this call
// can use both without testing them.
void EnsureSharedDCs() {
  if (!g_hdcGlyphs) g_hdcGlyphs = ::CreateCompatibleDC(nullptr);
  if (!g_hdcMono) g_hdcMono = ::CreateCompatibleDC(nullptr);
  if (!g_hdcGlyphs || !g_hdcMono) AfxThrowResourceException();
}

// A loaded bitmap's pixels as a 32-bit top-down copy. Pictures of fewer than
// 32 bits come out opaque so they can join an alpha strip; 32-bit ones keep
// their alpha byte.
struct Pixels {
  // Whoever receives a filled Pixels owns this bitmap and has to delete it or hand it on, as
  // MirrorBitmap does.
  HBITMAP hbm = nullptr;
  // Points into the memory of hbm and dies with it. Rows are cx pixels apart with no padding.
  uint32_t* bits = nullptr;
  int cx = 0, cy = 0, depth = 0;
};

bool ReadPixels(HBITMAP src, Pixels& out) {
  // A null handle, a failed query or an empty bitmap returns false with out untouched, so callers
  // have nothing to release on failure.
  BITMAP info{};
  if (!src || !::GetObject(src, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  uint32_t* bits = nullptr;
  HBITMAP dib = NvGdiCreateDib32(info.bmWidth, info.bmHeight, &bits);
  if (!dib) return false;
  BITMAPINFO bi = NvGdiDib32Info(info.bmWidth, info.bmHeight);
  HDC screen = ::GetDC(nullptr);
  const int lines = ::GetDIBits(screen, src, 0, info.bmHeight, bits, &bi, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  // A partial copy counts as a failure: the new bitmap is deleted here because out has not taken
  // it over yet.
  if (lines != info.bmHeight) {
    ::DeleteObject(dib);
    return false;
  }
  // GetDIBits delivers no useful alpha for these depths. Without the forced 0xFF the pixels would
  // count as fully transparent once they sit beside real alpha images.
  if (info.bmBitsPixel < 32)
    for (int i = 0; i < info.bmWidth * info.bmHeight; ++i) bits[i] |= 0xFF000000u;
  out = Pixels{dib, bits, info.bmWidth, info.bmHeight, info.bmBitsPixel};
  return true;
}

void MirrorCells(uint32_t* bits, int cx, int cy, int cxImage) {
  // Guards the loop below, which would not advance with a step of 0. Each cell is reversed in
  // place and keeps its position; columns left over after the last whole cell are not touched.
  if (cxImage <= 0) return;
  for (int y = 0; y < cy; ++y)
    for (int cell = 0; cell + cxImage <= cx; cell += cxImage)
      std::reverse(bits + y * cx + cell, bits + y * cx + cell + cxImage);
}

// The DIB section behind a bitmap when it is a 32-bit one, else null.
uint32_t* Dib32Bits(HBITMAP hbm, int* cx = nullptr, int* cy = nullptr) {
  // GetObject fills the whole DIBSECTION only for a DIB section. For a device-dependent bitmap it
  // returns a smaller size, so the size test tells the two apart.
  DIBSECTION ds{};
  if (!hbm || ::GetObject(hbm, sizeof ds, &ds) != sizeof ds || ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits)
    return nullptr;
  if (cx) *cx = ds.dsBm.bmWidth;
  if (cy) *cy = ds.dsBm.bmHeight;
  return static_cast<uint32_t*>(ds.dsBm.bmBits);
}

CString ProgramFolder() {
  char path[MAX_PATH] = {};
  // On failure n is 0, the string is empty, no slash is found and the result is an empty folder.
  // Otherwise the trailing slash is kept, so a file name can be appended directly.
  const DWORD n = ::GetModuleFileName(nullptr, path, MAX_PATH);
  CString s(path, static_cast<int>(n));
  const int slash = std::max(s.ReverseFind('/'), s.ReverseFind('\\'));
  return slash >= 0 ? s.Left(slash + 1) : CString();
}

// Low byte first, as the BMP format wants it: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

CKitToolBarImages::CKitToolBarImages() {
  EnsureSharedDCs();
  // An empty strip has nothing to reload; the global data may itself be
  // under construction (it empties the menu glyph strips).
  m_clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
}

CKitToolBarImages::~CKitToolBarImages() {
  // The strip's bitmap would still be selected into the shared glyph DC, and the pass globals
  // would point to a dead object.
  NV_ASSERT(g_pPassOwner != this, "a strip is destroyed inside its own drawing pass");
  // A borrowed strip belongs to the object it was shared from, so deleting it here would free it
  // twice.
  if (!m_bShared) {
    if (m_hbmStrip) ::DeleteObject(m_hbmStrip);
    DropFaded();
  }
}

// To be called with no pass open. The null handles let EnsureSharedDCs create new DCs if a strip
// is constructed or drawn later.
void CKitToolBarImages::ReleaseSharedResources() {
  if (g_hdcGlyphs) ::DeleteDC(g_hdcGlyphs);
  if (g_hdcMono) ::DeleteDC(g_hdcMono);
  g_hdcGlyphs = g_hdcMono = nullptr;
}

BOOL CKitToolBarImages::IsAlphaBlendSupported() { return globalData.bIsAlphaSupported; }

void CKitToolBarImages::Clear() {
  // A borrower keeps its view of the pixels. ShareImages has to reset m_bShared first to get past
  // this test.
  if (m_bShared) return;
  if (m_hbmStrip) ::DeleteObject(m_hbmStrip);
  m_hbmStrip = nullptr;
  m_pBits = nullptr;
  m_cxStrip = m_cyStrip = 0;
  DropFaded();
  m_lstResIds.RemoveAll();
  m_lstResModules.RemoveAll();
  m_mapResFirstImage.RemoveAll();
  m_strUDLPath.Empty();
  m_bUserImagesList = FALSE;
  m_nCount = 0;
  m_bModified = FALSE;
  m_bGrayed = FALSE;
  m_nGrayPercent = 0;
  m_nBitDepth = 0;
}

void CKitToolBarImages::DropFaded() {
  if (m_hbmFaded) ::DeleteObject(m_hbmFaded);
  m_hbmFaded = nullptr;
  m_pFadedBits = nullptr;
}

void CKitToolBarImages::UpdateCount() {
  // Only whole images count: a strip 50 wide with images 16 wide holds 3, and the last 2 columns
  // are ignored. An image width of 0 gives a count of 0.
  m_nCount = (m_hbmStrip && m_sizeImage.cx > 0) ? m_cxStrip / m_sizeImage.cx : 0;
}

// Takes ownership of hbm and deletes the current strip first. The caller must have copied the
// pixels it needs, or have set m_hbmStrip to null to save the old strip. The faded copy is left to
// the caller.
void CKitToolBarImages::Adopt(HBITMAP hbm, uint32_t* bits, int cx, int cy) {
  if (m_hbmStrip) ::DeleteObject(m_hbmStrip);
  m_hbmStrip = hbm;
  m_pBits = bits;
  m_cxStrip = cx;
  m_cyStrip = cy;
  UpdateCount();
}

int CKitToolBarImages::GetFirstImageOfResource(UINT uiResID) const {
  int first = -1;
  // A resource that was not loaded gives -1, since 0 is a valid first index.
  return m_mapResFirstImage.Lookup(uiResID, first) ? first : -1;
}

COLORREF CKitToolBarImages::GetPixel(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_cxStrip || y >= m_cyStrip) return CLR_INVALID;
  // For a strip with alpha this is the pre-multiplied colour as stored, not the colour of the
  // source picture.
  return FromPixel(m_pBits[y * m_cxStrip + x]);
}

BYTE CKitToolBarImages::GetAlpha(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_cxStrip || y >= m_cyStrip) return 0;
  return static_cast<BYTE>(m_pBits[y * m_cxStrip + x] >> 24);
}

// ---------------------------------------------------------------- loading

int CKitToolBarImages::AppendBitmap(HBITMAP hbmp) {
  // Builds a new strip with the picture at its right end. hbmp stays with the caller, because
  // ReadPixels works on a copy.
  Pixels add;
  if (!ReadPixels(hbmp, add)) return -1;
  // Mirroring the addition before it is joined leaves the images already in the strip as they are;
  // they were turned when they came in.
  if (m_bIsRTL) MirrorCells(add.bits, add.cx, add.cy, m_sizeImage.cx);
  const int oldWidth = m_hbmStrip ? m_cxStrip : 0;
  const int cx = oldWidth + add.cx;
  // The first bitmap fixes the strip's height. In later ones, rows beyond that height are cut off.
  const int cy = oldWidth ? m_cyStrip : add.cy;
  uint32_t* bits = nullptr;
  HBITMAP strip = NvGdiCreateDib32(cx, cy, &bits);
  if (!strip) {
    ::DeleteObject(add.hbm);
    return -1;
  }
  for (int y = 0; y < cy; ++y) {
    if (oldWidth) std::memcpy(bits + y * cx, m_pBits + y * m_cxStrip, sizeof(uint32_t) * oldWidth);
    if (y < add.cy) std::memcpy(bits + y * cx + oldWidth, add.bits + y * add.cx, sizeof(uint32_t) * add.cx);
  }
  ::DeleteObject(add.hbm);
  Adopt(strip, bits, cx, cy);
  // The index of the last image added. Appending 32 columns to a strip 48 wide with images 16 wide
  // gives 80 columns, 5 images and the result 4. The image size has to be set beforehand: if less
  // than one image fits, the count is 0 and the -1 reads as a failure.
  return m_nCount - 1;
}

BOOL CKitToolBarImages::Load(UINT uiResID, HINSTANCE hinstRes, BOOL bAdd) {
  if (m_bShared) return FALSE;
  // A resource already in the strip is not appended again, so repeated calls keep the image
  // indexes stable.
  if (bAdd && m_lstResIds.Find(uiResID)) return TRUE;
  if (!hinstRes) hinstRes = AfxGetResourceHandle();
  const BOOL highContrast = globalData.bIsBlackHighContrast;
  UINT flags = LR_CREATEDIBSECTION;
  // In black high contrast the loader's own mapping is left out, and MapBmpToSysColors below
  // handles the colours for every depth under 32.
  if (m_bMapToSysColors && !highContrast) flags |= LR_LOADMAP3DCOLORS;
  auto loaded = static_cast<HBITMAP>(::LoadImage(hinstRes, MAKEINTRESOURCE(uiResID), IMAGE_BITMAP, 0, 0, flags));
  if (!loaded) {
    TRACE("Can't load bitmap: %x. GetLastError() = %x\n", uiResID, static_cast<unsigned>(::GetLastError()));
    return FALSE;
  }
  BITMAP info{};
  ::GetObject(loaded, sizeof info, &info);
  // Read before any mapping, because MapBmpToSysColors may replace the bitmap with one of another
  // depth. m_nBitDepth is meant to describe the resource.
  const int depth = info.bmBitsPixel;
  // DrawImage blends with AC_SRC_ALPHA, which expects colours already multiplied by alpha. Such
  // pictures skip the colour mapping.
  if (depth >= 32)
    PreMultiplyAlpha(loaded);
  else if ((depth > 8 && m_bMapToSysColors) || highContrast)
    MapBmpToSysColors(loaded, FALSE, kNone, kNone);

  if (bAdd) {
    // The count before appending is the index of the first new image; AppendBitmap returns the
    // last one, which differs when a resource holds several.
    const int first = m_nCount;
    const BOOL modified = m_bModified;
    if (AppendBitmap(loaded) < 0) {
      ::DeleteObject(loaded);
      return FALSE;
    }
    m_bModified = modified;  // resource images are not the user's edits
    m_mapResFirstImage.SetAt(uiResID, first);
    m_lstResIds.AddTail(uiResID);
    m_lstResModules.AddTail(hinstRes);
    // The deepest resource decides for the whole strip, since drawing, fading and saving choose
    // their path from this one value.
    m_nBitDepth = std::max(m_nBitDepth, depth);
  } else {
    // The old strip goes only once the new one is in place.
    HBITMAP old = m_hbmStrip;
    uint32_t* oldBits = m_pBits;
    const int oldCx = m_cxStrip, oldCy = m_cyStrip;
    // With the handle null, AppendBitmap starts a strip of its own and Adopt does not delete the
    // old one, which is needed if loading fails.
    m_hbmStrip = nullptr;
    m_pBits = nullptr;
    if (AppendBitmap(loaded) < 0) {
      m_hbmStrip = old;
      m_pBits = oldBits;
      m_cxStrip = oldCx;
      m_cyStrip = oldCy;
      UpdateCount();
      ::DeleteObject(loaded);
      return FALSE;
    }
    if (old) ::DeleteObject(old);
    m_lstResIds.RemoveAll();
    m_lstResModules.RemoveAll();
    m_mapResFirstImage.RemoveAll();
    m_lstResIds.AddTail(uiResID);
    m_lstResModules.AddTail(hinstRes);
    m_mapResFirstImage.SetAt(uiResID, 0);
    m_bUserImagesList = FALSE;
    m_strUDLPath.Empty();
    m_nBitDepth = depth;
  }
  ::DeleteObject(loaded);
  UpdateCount();
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::LoadFromFile(LPCTSTR lpszBmpFileName) {
  if (m_bShared || !lpszBmpFileName || !*lpszBmpFileName) return FALSE;
  CString path(lpszBmpFileName);
  // A bare name is looked for beside the program rather than in the current directory. A name with
  // a slash or a drive colon is used as it stands.
  if (path.FindOneOf("\\/:") < 0) path = ProgramFolder() + path;
  UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
  if (m_bMapToSysColors) flags |= LR_LOADMAP3DCOLORS;
  auto loaded = static_cast<HBITMAP>(::LoadImage(nullptr, path, IMAGE_BITMAP, 0, 0, flags));
  if (!loaded) {
    TRACE("Can't load bitmap: %s. GetLastError() = %x\r\n", static_cast<LPCTSTR>(path),
          static_cast<unsigned>(::GetLastError()));
    return FALSE;
  }
  BITMAP info{};
  ::GetObject(loaded, sizeof info, &info);
  const int depth = info.bmBitsPixel;
  if (depth > 31)
    PreMultiplyAlpha(loaded);
  else if (depth > 8 && m_bMapToSysColors)
    MapBmpToSysColors(loaded, FALSE, kNone, kNone);

  // A damaged file loads nothing and the strip stays as it was.
  HBITMAP old = m_hbmStrip;
  uint32_t* oldBits = m_pBits;
  const int oldCx = m_cxStrip, oldCy = m_cyStrip;
  // Hides the old strip from AppendBitmap, so the file replaces it instead of being joined to it,
  // and it can be put back below.
  m_hbmStrip = nullptr;
  m_pBits = nullptr;
  const int added = AppendBitmap(loaded);
  ::DeleteObject(loaded);
  if (added < 0) {
    m_hbmStrip = old;
    m_pBits = oldBits;
    m_cxStrip = oldCx;
    m_cyStrip = oldCy;
    UpdateCount();
    return FALSE;
  }
  if (old) ::DeleteObject(old);
  // The strip no longer comes from resources. Entries left here would make Load with bAdd report
  // them as present and would give wrong first indexes.
  m_lstResIds.RemoveAll();
  m_lstResModules.RemoveAll();
  m_mapResFirstImage.RemoveAll();
  m_bUserImagesList = TRUE;
  m_strUDLPath = path;
  const DWORD attributes = ::GetFileAttributes(path);
  // If the attributes cannot be read, the file counts as writable and Save finds out when it opens
  // it.
  m_bFileReadOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  m_nBitDepth = depth;
  m_bModified = FALSE;
  UpdateCount();
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::LoadResources() {
  // Every resource is loaded again and appended in its original order;
  // the strip changes only when all of them came back.
  HBITMAP old = m_hbmStrip;
  uint32_t* oldBits = m_pBits;
  const int oldCx = m_cxStrip, oldCy = m_cyStrip;
  m_hbmStrip = nullptr;
  m_pBits = nullptr;
  BOOL ok = TRUE;
  // The module list runs in step with the id list: entry n names the module that resource n came
  // from.
  POSITION posModule = m_lstResModules.GetHeadPosition();
  for (POSITION pos = m_lstResIds.GetHeadPosition(); pos && ok;) {
    const UINT id = m_lstResIds.GetNext(pos);
    HINSTANCE module = posModule ? m_lstResModules.GetNext(posModule) : AfxGetResourceHandle();
    auto loaded = static_cast<HBITMAP>(
        ::LoadImage(module, MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
    if (!loaded) {
      ok = FALSE;
      break;
    }
    BITMAP info{};
    ::GetObject(loaded, sizeof info, &info);
    if (info.bmBitsPixel >= 32)
      PreMultiplyAlpha(loaded);
    else if (info.bmBitsPixel > 8 && m_bMapToSysColors)
      MapBmpToSysColors(loaded, FALSE, kNone, kNone);
    // The first round starts a new strip and later rounds extend it, so images keep the indexes
    // recorded in m_mapResFirstImage.
    ok = AppendBitmap(loaded) >= 0;
    ::DeleteObject(loaded);
  }
  if (!ok) {
    // Removes what the earlier rounds built before the saved strip goes back in.
    if (m_hbmStrip) ::DeleteObject(m_hbmStrip);
    m_hbmStrip = old;
    m_pBits = oldBits;
    m_cxStrip = oldCx;
    m_cyStrip = oldCy;
    UpdateCount();
    return FALSE;
  }
  if (old) ::DeleteObject(old);
  return TRUE;
}

void CKitToolBarImages::OnSysColorChange() {
  if (m_bShared) return;
  if (m_hbmStrip) {
    if (m_bUserImagesList) {
      // A file strip that cannot be read again keeps its current pixels.
      const CString path = m_strUDLPath;
      const BOOL readOnly = m_bFileReadOnly, modified = m_bModified;
      // Reading the file again would throw away unsaved edits, so a modified strip keeps its
      // pixels.
      if (!modified) {
        LoadFromFile(path);
        // LoadFromFile sets this flag from the file's attributes; the value held before the colour
        // change is put back.
        m_bFileReadOnly = readOnly;
      }
    } else {
      // A strip put together from added bitmaps or icons has no source to reload from.
      if (m_lstResIds.IsEmpty()) return;
      LoadResources();
    }
  }
  UpdateCount();
  DropFaded();
  // The reloaded pixels are in colour again, so greying is repeated with the percentage remembered
  // from the first time.
  if (m_bGrayed) ConvertToGray(m_nGrayPercent);
  m_clrShadow = globalData.GetCachedSysColor(COLOR_BTNSHADOW);
}

// ---------------------------------------------------------------- colours

COLORREF CKitToolBarImages::SetTransparentColor(COLORREF clrTransparent) {
  const COLORREF old = m_clrTransparent;
  m_clrTransparent = clrTransparent;
  // The faded copy was made with the old transparent colour. If none exists yet, BeginDraw makes
  // it when it is needed.
  if (old != clrTransparent && m_hbmFaded) UpdateFadedImage();
  return old;
}

COLORREF CKitToolBarImages::MapToSysColor(COLORREF color, BOOL bUseRGBQUAD) {
  // The table holds COLORREF values, so a colour in RGBQUAD order is swapped for the comparison
  // and the answer is swapped back. Only exact matches change: RGB(192, 192, 192) becomes the
  // button face, while RGB(191, 192, 192) is returned as it came.
  const COLORREF plain = bUseRGBQUAD ? SwapRB(color) : color;
  for (const auto& s : kStandard)
    if (plain == s.standard) {
      const COLORREF sys = globalData.GetCachedSysColor(s.sysIndex);
      return bUseRGBQUAD ? SwapRB(sys) : sys;
    }
  return color;
}

// The reverse of MapToSysColor, used by Save so that a file does not depend on the current colour
// scheme. If the button face and the highlight are both white, white comes back as RGB(192, 192,
// 192), because that row stands first.
COLORREF CKitToolBarImages::MapFromSysColor(COLORREF color, BOOL bUseRGBQUAD) {
  const COLORREF plain = bUseRGBQUAD ? SwapRB(color) : color;
  for (const auto& s : kStandard)
    if (plain == globalData.GetCachedSysColor(s.sysIndex)) return bUseRGBQUAD ? SwapRB(s.standard) : s.standard;
  return color;
}

BOOL CKitToolBarImages::MapBmpToSysColors(HBITMAP& hBitmap, BOOL bUseRGBQUAD, COLORREF clrFrom, COLORREF clrTo) {
  if (!hBitmap) return FALSE;
  // clrFrom without clrTo is refused. With clrFrom set to kNone the standard colours are mapped
  // instead.
  if (clrFrom != kNone && clrTo == kNone) return FALSE;
  // The copy is made with the depth of the original, so the caller still
  // sees what it loaded.
  BITMAP info{};
  if (!::GetObject(hBitmap, sizeof info, &info)) return FALSE;
  Pixels px;
  if (!ReadPixels(hBitmap, px)) return FALSE;
  const uint32_t from = ToPixel(bUseRGBQUAD ? SwapRB(clrFrom) : clrFrom);
  const uint32_t to = ToPixel(bUseRGBQUAD ? SwapRB(clrTo) : clrTo);
  for (int i = 0; i < px.cx * px.cy; ++i) {
    uint32_t& p = px.bits[i];
    // The alpha byte takes no part in the comparison and is carried over unchanged.
    const uint32_t alpha = p & 0xFF000000u;
    if (clrFrom == kNone)
      p = alpha | ToPixel(MapToSysColor(FromPixel(p), FALSE));
    else if ((p & 0xFFFFFF) == from)
      p = alpha | to;
  }
  BITMAPINFO bi = NvGdiDib32Info(px.cx, px.cy);
  void* bits = nullptr;
  BITMAPINFO want{};
  want.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  want.bmiHeader.biWidth = info.bmWidth;
  want.bmiHeader.biHeight = info.bmHeight;
  want.bmiHeader.biPlanes = 1;
  want.bmiHeader.biBitCount = info.bmBitsPixel;
  want.bmiHeader.biCompression = BI_RGB;
  HBITMAP copy = nullptr;
  // Depths above 8 are kept. Paletted bitmaps get a 32-bit copy instead, which needs no colour
  // table; their pixels are opaque, so the later read gives the same result.
  if (info.bmBitsPixel > 8) copy = ::CreateDIBSection(nullptr, &want, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!copy) copy = NvGdiCreateDib32(px.cx, px.cy, nullptr);
  // hBitmap is deleted and replaced only after the copy is complete. On failure the caller still
  // holds its original handle.
  if (!copy || ::SetDIBits(nullptr, copy, 0, px.cy, px.bits, &bi, DIB_RGB_COLORS) != px.cy) {
    if (copy) ::DeleteObject(copy);
    ::DeleteObject(px.hbm);
    return FALSE;
  }
  ::DeleteObject(px.hbm);
  ::DeleteObject(hBitmap);
  hBitmap = copy;
  return TRUE;
}

BOOL CKitToolBarImages::ReplaceColor(BOOL bUseRGBQUAD, COLORREF clrFrom, COLORREF clrTo) {
  if (!m_hbmStrip || m_bShared) return FALSE;
  if (clrFrom != kNone && clrTo == kNone) return FALSE;  // a source needs a target
  const uint32_t from = ToPixel(bUseRGBQUAD ? SwapRB(clrFrom) : clrFrom);
  const uint32_t to = ToPixel(bUseRGBQUAD ? SwapRB(clrTo) : clrTo);
  for (int i = 0; i < m_cxStrip * m_cyStrip; ++i) {
    uint32_t& p = m_pBits[i];
    const uint32_t alpha = p & 0xFF000000u;
    if (clrFrom == kNone)
      p = alpha | ToPixel(MapToSysColor(FromPixel(p), FALSE));
    else if ((p & 0xFFFFFF) == from)
      p = alpha | to;
  }
  // The faded copy still shows the old colours. BeginDraw makes a new one when a fading pass asks
  // for it.
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::PreMultiplyAlpha(HBITMAP hbmp) {
  int cx = 0, cy = 0;
  uint32_t* bits = Dib32Bits(hbmp, &cx, &cy);
  // Anything but a 32-bit DIB section is left alone, and the result is FALSE.
  if (!bits) return FALSE;
  for (int i = 0; i < cx * std::abs(cy); ++i) {
    const uint32_t p = bits[i], a = p >> 24;
    // With alpha 128 a channel of 200 becomes 200 * 128 / 255 = 100. The step must run once per
    // picture: a second run would give 50 and darken it.
    const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    bits[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return TRUE;
}

BOOL CKitToolBarImages::UpdateFadedImage() {
  // Fading is meant for strips of at most 4 bits unless m_bAlwaysFade is set. A depth of 0 means
  // that nothing has been loaded.
  if (m_nBitDepth == 0 || (m_nBitDepth > 4 && !m_bAlwaysFade)) return FALSE;
  if (m_bShared) return FALSE;
  DropFaded();
  if (!m_hbmStrip) return TRUE;
  // On these displays there is no faded copy, which still counts as success. BeginDraw sees the
  // null handle and turns fading off.
  if (globalData.nBitsPerPixel <= 8 || globalData.bIsWindows9x) return TRUE;
  uint32_t* bits = nullptr;
  HBITMAP faded = NvGdiCreateDib32(m_cxStrip, m_cyStrip, &bits);
  if (!faded) return FALSE;
  std::memcpy(bits, m_pBits, sizeof(uint32_t) * m_cxStrip * m_cyStrip);
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) {
    ::DeleteObject(faded);
    return FALSE;
  }
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), faded);
  // Without a transparent colour of its own the strip is taken to have the button face as its
  // background.
  const COLORREF transparent = m_clrTransparent == kNone ? globalData.clrBtnFace : m_clrTransparent;
  CKitDrawManager dm(dc);
  dm.HighlightRect(CRect(0, 0, m_cxStrip, m_cyStrip), m_nFadePercent, transparent, 0, kNone);
  ::SelectObject(dc.GetSafeHdc(), old);
  m_hbmFaded = faded;
  m_pFadedBits = bits;
  return TRUE;
}

BOOL CKitToolBarImages::ConvertToGray(int nPercentage) {
  if (m_bShared) return FALSE;
  // Remembered even when nothing is converted below, so that OnSysColorChange can grey the strip
  // after a reload.
  m_bGrayed = TRUE;
  m_nGrayPercent = nPercentage;
  if (!m_hbmStrip || globalData.nBitsPerPixel <= 8 || globalData.bIsWindows9x) return TRUE;
  // Zero or a negative percentage selects 130, which is a factor of 1.3 on each channel in the
  // alpha path.
  const int percent = nPercentage > 0 ? nPercentage : 130;
  if (IsAlpha()) {
    const double factor = percent / 100.0;
    for (int i = 0; i < m_cxStrip * m_cyStrip; ++i) {
      const uint32_t p = m_pBits[i], a = p >> 24;
      double h = 0, s = 0, l = 0;
      CKitDrawManager::RGBToHLS(FromPixel(p), &h, &s, &l);
      const COLORREF grey =
          CKitDrawManager::ScaleColorChannels(CKitDrawManager::HLSToRGB(h, l, 0), factor, factor, factor);
      const uint32_t r = GetRValue(grey) * a / 255, g = GetGValue(grey) * a / 255, b = GetBValue(grey) * a / 255;
      m_pBits[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  } else {
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return FALSE;
    // A bitmap can be selected into one DC at a time, so this must not run while the strip's own
    // pass holds it in the glyph DC.
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), m_hbmStrip);
    CKitDrawManager dm(dc);
    const COLORREF transparent = m_clrTransparent == kNone ? globalData.clrBtnFace : m_clrTransparent;
    dm.GrayRect(CRect(0, 0, m_cxStrip, m_cyStrip), percent, transparent, kNone);
    ::SelectObject(dc.GetSafeHdc(), old);
  }
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::ShiftImageColors(COLORREF clrFrom, COLORREF clrTo) {
  if (!m_hbmStrip || m_bShared) return FALSE;
  double hFrom = 0, sFrom = 0, lFrom = 0, hTo = 0, sTo = 0, lTo = 0;
  CKitDrawManager::RGBToHLS(clrFrom, &hFrom, &sFrom, &lFrom);
  CKitDrawManager::RGBToHLS(clrTo, &hTo, &sTo, &lTo);
  const double dh = hTo - hFrom, ds = sTo - sFrom, dl = lTo - lFrom;
  const bool alpha = IsAlpha();
  const COLORREF transparent = m_clrTransparent == kNone ? globalData.clrBtnFace : m_clrTransparent;
  auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
  for (int i = 0; i < m_cxStrip * m_cyStrip; ++i) {
    uint32_t& p = m_pBits[i];
    // Background is skipped so that it stays recognisable: in an alpha strip that means alpha 0,
    // otherwise the exact transparent colour.
    if (alpha ? (p >> 24) == 0 : FromPixel(p) == transparent) continue;
    double h = 0, s = 0, l = 0;
    CKitDrawManager::RGBToHLS(FromPixel(p), &h, &s, &l);
    const double lightness = hTo > 0.5 ? l : clamp(l + dl);
    p = (p & 0xFF000000u) | ToPixel(CKitDrawManager::HLSToRGB(clamp(h + dh), lightness, clamp(s + ds)));
  }
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::MirrorBitmap(HBITMAP& hbmp, int cxImage) {
  if (!hbmp || cxImage <= 0) return FALSE;
  int cx = 0, cy = 0;
  // A 32-bit DIB section is mirrored in place and keeps its handle. Other bitmaps are replaced by
  // a 32-bit copy, so the caller must use the handle in hbmp after the call.
  if (uint32_t* bits = Dib32Bits(hbmp, &cx, &cy)) {
    MirrorCells(bits, cx, std::abs(cy), cxImage);
    return TRUE;
  }
  Pixels px;
  if (!ReadPixels(hbmp, px)) return FALSE;
  MirrorCells(px.bits, px.cx, px.cy, cxImage);
  ::DeleteObject(hbmp);
  hbmp = px.hbm;
  return TRUE;
}

BOOL CKitToolBarImages::Mirror() {
  if (!m_hbmStrip || m_bShared || m_sizeImage.cx <= 0) return FALSE;
  MirrorCells(m_pBits, m_cxStrip, m_cyStrip, m_sizeImage.cx);
  // The faded copy has the same layout, so it is turned along with the strip instead of being
  // rebuilt.
  if (m_pFadedBits) MirrorCells(m_pFadedBits, m_cxStrip, m_cyStrip, m_sizeImage.cx);
  return TRUE;
}

// ---------------------------------------------------------------- editing

int CKitToolBarImages::AddImage(HBITMAP hbmp, BOOL bSetBitPerPixel) {
  if (m_bShared || !hbmp) return -1;
  BITMAP info{};
  if (!::GetObject(hbmp, sizeof info, &info)) return -1;
  const int index = AppendBitmap(hbmp);
  if (index < 0) return -1;
  // AddIcon passes FALSE here because the bitmap it draws into has the depth of the screen, not
  // that of the icon.
  if (bSetBitPerPixel) m_nBitDepth = info.bmBitsPixel;
  m_bModified = TRUE;
  DropFaded();
  return index;
}

int CKitToolBarImages::AddIcon(HICON hIcon, BOOL bAlphaBlend) {
  if (m_bShared || !hIcon || m_sizeImage.cx <= 0 || m_sizeImage.cy <= 0) return -1;
  const bool alpha = bAlphaBlend != FALSE;
  HBITMAP image = nullptr;
  if (alpha) {
    image = NvGdiCreateDib32(m_sizeImage.cx, m_sizeImage.cy, nullptr);
  } else {
    HDC screen = ::GetDC(nullptr);
    image = ::CreateCompatibleBitmap(screen, m_sizeImage.cx, m_sizeImage.cy);
    ::ReleaseDC(nullptr, screen);
  }
  if (!image) return -1;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, image);
  if (!alpha) {
    // The non-alpha bitmap has no transparency, so the icon is drawn over the button face, which
    // the drawing code takes as background when no transparent colour is set.
    RECT all{0, 0, m_sizeImage.cx, m_sizeImage.cy};
    ::FillRect(dc, &all, static_cast<HBRUSH>(globalData.brBtnFace.GetSafeHandle()));
  }
  ::DrawIconEx(dc, 0, 0, hIcon, m_sizeImage.cx, m_sizeImage.cy, 0, nullptr, DI_NORMAL);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  if (alpha) {
    // Marks the whole strip as 32-bit even though AddImage below is told not to change the depth.
    m_nBitDepth = 32;
    PreMultiplyAlpha(image);
  }
  const int index = AddImage(image, FALSE);
  ::DeleteObject(image);
  return index;
}

BOOL CKitToolBarImages::UpdateImage(int iImage, HBITMAP hbmp) {
  if (m_bShared || !m_bUserImagesList || !m_hbmStrip || iImage < 0 || iImage >= m_nCount) return FALSE;
  Pixels px;
  if (!ReadPixels(hbmp, px)) return FALSE;
  // The copy covers the common part of the cell, the new picture and the strip. A smaller picture
  // leaves the rest of the old image standing, and a larger one is cut.
  const int w = std::min<int>(m_sizeImage.cx, px.cx), h = std::min<int>(std::min<int>(m_sizeImage.cy, px.cy), m_cyStrip);
  for (int y = 0; y < h; ++y)
    std::memcpy(m_pBits + y * m_cxStrip + iImage * m_sizeImage.cx, px.bits + y * px.cx, sizeof(uint32_t) * w);
  ::DeleteObject(px.hbm);
  m_bModified = TRUE;
  DropFaded();
  return TRUE;
}

BOOL CKitToolBarImages::DeleteImage(int iImage) {
  if (m_bShared || !m_bUserImagesList || !m_hbmStrip || iImage < 0 || iImage >= m_nCount) return FALSE;
  const int cxImage = m_sizeImage.cx;
  const int cx = m_cxStrip - cxImage;
  // The last image is gone. A bitmap cannot be 0 wide, so the strip becomes empty, and the next
  // AppendBitmap takes its height from the new picture.
  if (cx <= 0) {
    if (m_hbmStrip) ::DeleteObject(m_hbmStrip);
    m_hbmStrip = nullptr;
    m_pBits = nullptr;
    m_cxStrip = 0;
  } else {
    uint32_t* bits = nullptr;
    HBITMAP strip = NvGdiCreateDib32(cx, m_cyStrip, &bits);
    if (!strip) return FALSE;
    // Each row is joined from the part before the image and the part after it. Deleting image 1 of
    // three 16 wide copies columns 0 to 15, then 32 to 47 to position 16.
    const int left = iImage * cxImage;
    for (int y = 0; y < m_cyStrip; ++y) {
      std::memcpy(bits + y * cx, m_pBits + y * m_cxStrip, sizeof(uint32_t) * left);
      std::memcpy(bits + y * cx + left, m_pBits + y * m_cxStrip + left + cxImage,
                  sizeof(uint32_t) * (cx - left));
    }
    Adopt(strip, bits, cx, m_cyStrip);
  }
  m_bModified = TRUE;
  UpdateCount();
  UpdateFadedImage();
  return TRUE;
}

BOOL CKitToolBarImages::LoadFromImageList(HIMAGELIST hImageList) {
  if (m_bShared || !hImageList) return FALSE;
  // Clear drops the old images before the size changes, since a strip holds images of one size. An
  // empty list therefore leaves an empty strip and returns TRUE.
  Clear();
  if (ImageList_GetImageCount(hImageList) == 0) return TRUE;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(hImageList, &cx, &cy);
  SetImageSize(CSize(cx, cy));
  for (int i = 0; i < ImageList_GetImageCount(hImageList); ++i) {
    HICON icon = ImageList_GetIcon(hImageList, i, 0);
    // Images added before a failure stay in the strip, so FALSE does not mean that it is empty.
    if (!icon) return FALSE;
    const int added = AddIcon(icon, FALSE);
    ::DestroyIcon(icon);
    if (added < 0) return FALSE;
  }
  return TRUE;
}

BOOL CKitToolBarImages::SetSingleImage() {
  if (!m_hbmStrip || m_bShared) return FALSE;
  // The whole strip becomes image 0, which makes the count 1.
  m_sizeImage = CSize(m_cxStrip, m_cyStrip);
  UpdateCount();
  DropFaded();
  UpdateFadedImage();
  return TRUE;
}

// ---------------------------------------------------------------- drawing

BOOL CKitToolBarImages::BeginDraw(CKitImageDrawState& ds, CSize sizeImageDest, BOOL bFadeInactive) {
  if (!m_hbmStrip) return FALSE;
  // A glyph of another strip that is needed during a pass has to be drawn inside a
  // CKitImagePassPause.
  NV_ASSERT(g_pPassOwner == nullptr, "image drawing passes never nest: the strips share one glyph DC");
  EnsureSharedDCs();
  // The faded copy is made before anything is selected, so it exists when the bitmap for the glyph
  // DC is chosen.
  if (bFadeInactive && m_nBitDepth < 32 && !m_hbmFaded) UpdateFadedImage();
  m_bStretchPass = FALSE;
  // The same depth rule as in UpdateFadedImage. It is tested again because a faded copy can be
  // left from before the settings changed.
  if (!m_hbmFaded || m_nBitDepth == 0 || (m_nBitDepth > 4 && !m_bAlwaysFade)) bFadeInactive = FALSE;
  m_bFadePass = bFadeInactive;

  ds = CKitImageDrawState{};
  ds.hbmOldGlyphs = ::SelectObject(g_hdcGlyphs, (m_bFadePass && m_nBitDepth < 32) ? m_hbmFaded : m_hbmStrip);
  // One bit per pixel, with 2 spare columns and rows: CreateMask writes a copy shifted by one
  // pixel, and the embossed drawing reads past the cell.
  ds.hbmMono = ::CreateBitmap(m_sizeImage.cx + 2, m_sizeImage.cy + 2, 1, 1, nullptr);
  ds.hbmMonoOld = ds.hbmMono ? ::SelectObject(g_hdcMono, ds.hbmMono) : nullptr;
  if (!ds.hbmOldGlyphs || !ds.hbmMono || !ds.hbmMonoOld) {
    TRACE("%s", "Error: can't draw toolbar.\r\n");
    // Undoes whatever succeeded. The globals are still unset here, so a failed start leaves no
    // open pass and needs no EndDraw.
    if (ds.hbmOldGlyphs) ::SelectObject(g_hdcGlyphs, ds.hbmOldGlyphs);
    if (ds.hbmMonoOld) ::SelectObject(g_hdcMono, ds.hbmMonoOld);
    if (ds.hbmMono) ::DeleteObject(ds.hbmMono);
    ds = CKitImageDrawState{};
    m_bFadePass = FALSE;
    return FALSE;
  }
  g_pPassOwner = this;
  // ds is kept by address, so the caller's object must live until EndDraw.
  g_pPassState = &ds;
  g_sizePassDest = sizeImageDest;
  g_bPassFade = bFadeInactive;
  ++m_nPassesBegun;
  m_sizeDraw = (sizeImageDest.cx > 0 && sizeImageDest.cy > 0) ? sizeImageDest : m_sizeImage;
  // Without scaling and without a colour to leave out, images go straight to the target, and the
  // scratch bitmap is not needed.
  if (m_sizeDraw == m_sizeImage && EffectiveTransparent() == kNone) return TRUE;
  m_bStretchPass = m_sizeDraw != m_sizeImage;
  m_dcMem = ::CreateCompatibleDC(nullptr);
  m_bmpMem = NvGdiCreateDib32(m_sizeImage.cx + 2, m_sizeImage.cy + 2, nullptr);
  if (m_dcMem && m_bmpMem) m_pOldMemBitmap = ::SelectObject(m_dcMem, m_bmpMem);
  return TRUE;
}

void CKitToolBarImages::EndDraw(CKitImageDrawState& ds) {
  // Ending a pass twice, or through a strip that does not own it, has no effect.
  if (g_pPassOwner != this) return;
  if (ds.hbmMonoOld) ::SelectObject(g_hdcMono, ds.hbmMonoOld);
  if (ds.hbmMono) ::DeleteObject(ds.hbmMono);
  // The strip leaves the shared DC here. Until then it cannot be selected elsewhere or deleted
  // properly.
  if (ds.hbmOldGlyphs) ::SelectObject(g_hdcGlyphs, ds.hbmOldGlyphs);
  ds = CKitImageDrawState{};
  m_sizeDraw = CSize(0, 0);
  if (m_dcMem) {
    if (m_pOldMemBitmap) ::SelectObject(m_dcMem, m_pOldMemBitmap);
    ::DeleteDC(m_dcMem);
  }
  if (m_bmpMem) ::DeleteObject(m_bmpMem);
  m_dcMem = nullptr;
  m_bmpMem = nullptr;
  m_pOldMemBitmap = nullptr;
  m_bFadePass = FALSE;
  m_bStretchPass = FALSE;
  g_pPassOwner = nullptr;
  g_pPassState = nullptr;
}

CKitImagePassPause::CKitImagePassPause() {
  // With no pass open m_pOwner is not set here, and the destructor relies on it being null in that
  // case.
  if (g_pPassOwner == nullptr || g_pPassState == nullptr) return;
  m_pOwner = const_cast<CKitToolBarImages*>(g_pPassOwner);
  m_pState = g_pPassState;
  m_sizeDest = g_sizePassDest;
  m_bFade = g_bPassFade;
  // EndDraw clears the pass globals, so the size and the fade flag are saved above first.
  m_pOwner->EndDraw(*m_pState);
}

CKitImagePassPause::~CKitImagePassPause() {
  // The pass is begun again in the same state object, which therefore has to outlive the pause.
  if (m_pOwner != nullptr) m_pOwner->BeginDraw(*m_pState, m_sizeDest, m_bFade);
}

void CKitToolBarImages::CreateMask(int iImage, BOOL bHilight, BOOL bHilightShadow) {
  const int cx = m_sizeImage.cx, cy = m_sizeImage.cy;
  ::PatBlt(g_hdcMono, 0, 0, cx + 2, cy + 2, WHITENESS);
  // When a colour bitmap is copied to a monochrome one, pixels equal to the source DC's background
  // colour become white and all others black. The first copy below thus marks the background white
  // and the glyph black.
  const COLORREF transparent = EffectiveTransparent() == kNone ? globalData.clrBtnFace : m_clrTransparent;
  ::SetBkColor(g_hdcGlyphs, transparent);
  ::BitBlt(g_hdcMono, 0, 0, cx, cy, g_hdcGlyphs, iImage * cx, 0, SRCCOPY);
  // SRCPAINT adds white where the image has the highlight colour, so those pixels are left out of
  // the glyph as well.
  if (bHilight) {
    ::SetBkColor(g_hdcGlyphs, globalData.GetCachedSysColor(COLOR_BTNHIGHLIGHT));
    ::BitBlt(g_hdcMono, 0, 0, cx, cy, g_hdcGlyphs, iImage * cx, 0, SRCPAINT);
  }
  // The mask is combined with itself one pixel right and down. SRCAND keeps black from either
  // copy, so the glyph's shadow counts as glyph too.
  if (bHilightShadow) ::BitBlt(g_hdcMono, 1, 1, cx + 1, cy + 1, g_hdcMono, 0, 0, SRCAND);
}

BOOL CKitToolBarImages::DrawImage(CDC* pDC, int x, int y, int iImage, BOOL bHilite, BOOL bDisabled,
                                  BOOL bIndeterminate, BOOL bShadow, BOOL bInactive) {
  // No open pass on this strip means that its bitmap is not in the glyph DC, so there is nothing
  // to draw from.
  if (!pDC || g_pPassOwner != this || iImage < 0 || iImage >= m_nCount) return FALSE;
  if (bShadow && globalData.nBitsPerPixel <= 8) return TRUE;
  // A stretched pass draws neither the highlight nor the indeterminate pattern.
  if (m_bStretchPass) bHilite = bIndeterminate = FALSE;

  const int cx = m_sizeImage.cx, cy = m_sizeImage.cy;
  const bool alpha = IsAlpha() != FALSE;
  // Active images of a faded pass come from the strip itself.
  const bool unfade = !bInactive && m_bFadePass && m_nBitDepth < 32;
  // The glyph DC gets the normal strip for this one image; the faded one goes back at the end for
  // the images that follow.
  if (unfade) ::SelectObject(g_hdcGlyphs, m_hbmStrip);
  const BOOL stretchPass = m_bStretchPass;
  // Clearing the flag keeps the scratch bitmap and the final scaling out of play. The member is
  // restored before returning because the next image needs it.
  if (alpha && m_bStretchPass) m_bStretchPass = FALSE;  // the blend scales by itself

  const COLORREF transparent = EffectiveTransparent();
  // The image is composed at natural size in the scratch DC and then copied without its background
  // colour.
  const bool intoMem = (m_bStretchPass || transparent != kNone) && m_dcMem;
  HDC target = intoMem ? m_dcMem : pDC->GetSafeHdc();
  const int tx = intoMem ? 0 : x, ty = intoMem ? 0 : y;
  COLORREF grayTransparent = transparent == kNone ? globalData.clrBtnFace : transparent;
  if (intoMem) {
    RECT cell{0, 0, cx, cy};
    CBrush own;
    HBRUSH fill = static_cast<HBRUSH>(globalData.brBtnFace.GetSafeHandle());
    // The cell is filled with the colour that the final copy leaves out, so places the glyph does
    // not cover stay transparent.
    if (transparent != kNone && transparent != globalData.clrBtnFace && own.CreateSolidBrush(transparent))
      fill = static_cast<HBRUSH>(own.GetSafeHandle());
    ::FillRect(target, &cell, fill);
    // At 16 bits the fill colour may be rounded. Reading it back gives the value that GrayRect
    // will find in the pixels.
    if (bDisabled && globalData.nBitsPerPixel == 16) grayTransparent = ::GetPixel(target, 0, 0);
  }

  bool grayAfter = false;
  // Images of 24 bits and more are drawn normally and greyed or weakened afterwards, instead of
  // being reduced to a mask.
  if (bDisabled && m_nBitDepth >= 24) {
    bDisabled = FALSE;
    grayAfter = true;
  }
  if (bShadow && alpha) bShadow = FALSE;

  if (!bHilite && !bDisabled && !bShadow) {
    BOOL blended = FALSE;
    if (alpha) {
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      if (grayAfter)
        bf.SourceConstantAlpha = kDisabledAlpha;
      else if (bInactive && m_bFadePass)
        bf.SourceConstantAlpha = kFadedAlpha;
      // The stretched size applies when the local copy still says stretch and the member was
      // cleared above: AlphaBlend then does the scaling.
      const CSize dest = (stretchPass && !m_bStretchPass) ? m_sizeDraw : m_sizeImage;
      blended = ::AlphaBlend(target, tx, ty, dest.cx, dest.cy, g_hdcGlyphs, iImage * cx, 0, cx, cy, bf);
    }
    // Reached for strips without alpha and also when AlphaBlend fails, in which case the image is
    // copied opaque.
    if (!blended) {
      ::BitBlt(target, tx, ty, cx, cy, g_hdcGlyphs, iImage * cx, 0, SRCCOPY);
      if (grayAfter) {
        CKitDrawManager dm(*CDC::FromHandle(target));
        dm.GrayRect(CRect(tx, ty, tx + cx + 2, ty + cy + 2), -1, grayTransparent,
                    CKitVisualManager::GetInstance()->GetToolbarDisabledColor());
      }
    }
  } else {
    if (bDisabled || bIndeterminate || bShadow) {
      CreateMask(iImage, TRUE, FALSE);
      // The mask's black pixels take the brush exactly: a shadow is painted
      // with a brush of the shadow colour rather than through the text
      // colour, which would mix it with whatever lies under the image.
      ::SetTextColor(target, RGB(0, 0, 0));
      ::SetBkColor(target, kWhite);
      // The light copy is drawn first, one pixel right and down. The shadow brush then covers the
      // glyph itself and leaves a light edge.
      if (bDisabled && CKitVisualManager::GetInstance()->IsEmbossDisabledImage()) {
        HGDIOBJ old = ::SelectObject(target, globalData.hbrBtnHilite);
        ::BitBlt(target, tx + 1, ty + 1, cx + 2, cy + 2, g_hdcMono, 0, 0, kBrushWhereBlack);
        ::SelectObject(target, old);
      }
      CBrush shadowBrush;
      HBRUSH brush = globalData.hbrBtnShadow;
      if (bShadow && shadowBrush.CreateSolidBrush(m_clrShadow)) brush = static_cast<HBRUSH>(shadowBrush.GetSafeHandle());
      HGDIOBJ old = ::SelectObject(target, brush);
      ::BitBlt(target, tx, ty, cx + 2, cy + 2, g_hdcMono, 0, 0, kBrushWhereBlack);
      ::SelectObject(target, old);
    }
    if (bHilite || bIndeterminate) {
      HGDIOBJ old = ::SelectObject(target, globalData.brLight.GetSafeHandle());
      // The mask is built again because this step needs other parts: the highlight colour is left
      // out only when not indeterminate, and a disabled image includes its shadow. The light brush
      // goes where the mask is white, around the glyph.
      CreateMask(iImage, !bIndeterminate, bDisabled);
      ::SetTextColor(target, RGB(0, 0, 0));
      ::SetBkColor(target, kWhite);
      ::BitBlt(target, tx, ty, cx, cy, g_hdcMono, 0, 0, kBrushWhereWhite);
      ::SelectObject(target, old);
    }
  }

  if (intoMem) {
    const COLORREF drop = transparent == kNone ? globalData.clrBtnFace : transparent;
    CDC* mem = CDC::FromHandle(m_dcMem);
    if (m_bStretchPass)
      TransparentBlt(pDC->GetSafeHdc(), x, y, cx, cy, mem, 0, 0, drop, m_sizeDraw.cx, m_sizeDraw.cy);
    else
      TransparentBlt(pDC->GetSafeHdc(), x, y, cx, cy, mem, 0, 0, drop);
  }
  m_bStretchPass = stretchPass;
  // Puts back the selection that BeginDraw made, so the next inactive image is drawn faded.
  if (unfade) ::SelectObject(g_hdcGlyphs, m_hbmFaded);
  return TRUE;
}

BOOL CKitToolBarImages::TransparentBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, CDC* pDcSrc,
                                       int nXSrc, int nYSrc, COLORREF colorTransparent, int nWidthDest,
                                       int nHeightDest) {
  if (!hdcDest || !pDcSrc) return FALSE;
  // A size of -1 means no scaling in that direction.
  const int cx = nWidthDest == -1 ? nWidth : nWidthDest;
  const int cy = nHeightDest == -1 ? nHeight : nHeightDest;
  return ::TransparentBlt(hdcDest, nXDest, nYDest, cx, cy, pDcSrc->GetSafeHdc(), nXSrc, nYSrc, nWidth, nHeight,
                          colorTransparent);
}

void CKitToolBarImages::FillDitheredRect(CDC* pDC, const CRect& rect) {
  if (!pDC) return;
  pDC->FillRect(rect, &globalData.brLight);
}

// ---------------------------------------------------------------- output

BOOL CKitToolBarImages::Save(LPCTSTR lpszBmpFileName) {
  if (!m_bUserImagesList || !m_hbmStrip || m_bFileReadOnly) return FALSE;
  const CString target = (lpszBmpFileName && *lpszBmpFileName) ? CString(lpszBmpFileName) : m_strUDLPath;
  // An unchanged strip needs no writing to its own file. A different target is written even
  // without edits.
  if (!m_bModified && target == m_strUDLPath) return TRUE;

  // The file takes the strip's own depth. Paletted strips get a table of
  // their colours with the system colours mapped back to the standard ones;
  // a strip with more colours than its depth holds is written as 24 bits.
  const int w = m_cxStrip, h = m_cyStrip;
  // The depth is brought to one the writer supports: 16 becomes 24, 4 stays 4 and an unknown depth
  // of 0 becomes 24.
  int bits = m_nBitDepth >= 32 ? 32 : m_nBitDepth > 8 ? 24 : (m_nBitDepth > 0 ? m_nBitDepth : 24);
  std::vector<COLORREF> table;
  std::map<uint32_t, int> index;
  if (bits <= 8) {
    for (int i = 0; i < w * h && bits <= 8; ++i) {
      const uint32_t p = m_pBits[i] & 0xFFFFFF;
      if (index.count(p)) continue;
      // A new colour arrives with the table full, for instance the 17th at 4 bits. The loop ends
      // and the table is cleared below.
      if (static_cast<int>(table.size()) == (1 << bits)) {
        bits = 24;
        break;
      }
      index[p] = static_cast<int>(table.size());
      // The index is keyed by the colour in the strip, while the table stores the standard colour,
      // so the pixel loop can look up pixels unmapped.
      table.push_back(MapFromSysColor(FromPixel(p), FALSE));
    }
    // Padded with black to the full size, so 5 colours at 4 bits still write 16 entries, matching
    // the count in the header.
    if (bits <= 8) table.resize(static_cast<size_t>(1) << bits, RGB(0, 0, 0));
  }
  if (bits > 8) table.clear();
  // BMP rows end on a multiple of 4 bytes. At 4 bits and a width of 10 this is (40 + 31) / 32 = 2,
  // so 8 bytes.
  const int stride = ((bits * w + 31) / 32) * 4;
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, w);
  Put32(dib, h);
  Put16(dib, 1);
  Put16(dib, bits);
  Put32(dib, BI_RGB);
  Put32(dib, stride * h);
  Put32(dib, 0);
  Put32(dib, 0);
  Put32(dib, static_cast<uint32_t>(table.size()));
  Put32(dib, 0);
  for (COLORREF c : table) {
    dib.push_back(GetBValue(c));
    dib.push_back(GetGValue(c));
    dib.push_back(GetRValue(c));
    dib.push_back(0);
  }
  // The height in the header is positive, which means that the bottom row comes first, while the
  // strip is stored top-down.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      uint32_t p = m_pBits[y * w + x];
      if (bits <= 8) {
        const int i = index[p & 0xFFFFFF];
        // The leftmost pixel takes the highest bits of its byte. At 4 bits x = 0 is shifted by 4
        // and x = 1 by 0.
        const int shift = 8 - bits - (x * bits) % 8;
        row[x * bits / 8] |= static_cast<uint8_t>(i << shift);
        continue;
      }
      const uint32_t a = p >> 24;
      // Alpha 0 is left out because it would divide by zero, and 255 because nothing changes. With
      // alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128, and loading turns that back
      // into 64.
      if (bits == 32 && a > 0 && a < 255) {
        // The file holds straight alpha: loading pre-multiplies it again.
        auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        p = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
      }
      const int bpp = bits / 8;
      row[x * bpp] = p & 0xFF;
      row[x * bpp + 1] = (p >> 8) & 0xFF;
      row[x * bpp + 2] = (p >> 16) & 0xFF;
      if (bpp == 4) row[x * bpp + 3] = static_cast<uint8_t>(a);
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<uint32_t>(14 + dib.size()));
  Put32(file, 0);
  // Offset of the pixels: file header, info header and table. With 16 colours this is 14 + 40 + 64
  // = 118.
  Put32(file, static_cast<uint32_t>(14 + 40 + 4 * table.size()));
  file.insert(file.end(), dib.begin(), dib.end());

  CFile out;
  if (!out.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) return FALSE;
  try {
    out.Write(file.data(), static_cast<UINT>(file.size()));
    out.Close();
  } catch (CException* e) {
    e->Delete();
    out.Abort();
    return FALSE;
  }
  // Reached after a complete write, so a failed save leaves the strip marked as modified.
  m_bModified = FALSE;
  return TRUE;
}

BOOL CKitToolBarImages::CopyImageToClipboard(int iImage) {
  CKitLocalResource localRes;
  try {
    HDC screen = ::GetDC(nullptr);
    HBITMAP image = ::CreateCompatibleBitmap(screen, m_sizeImage.cx, m_sizeImage.cy);
    ::ReleaseDC(nullptr, screen);
    CWnd* pMain = AfxGetMainWnd();
    HWND owner = pMain ? pMain->GetSafeHwnd() : nullptr;
    // The index is tested before the clipboard is opened, because the conditions are evaluated in
    // order. No failure here leaves it open.
    if (!image || iImage < 0 || iImage >= m_nCount || !::OpenClipboard(owner)) {
      if (image) ::DeleteObject(image);
      AfxMessageBox("Can't copy bitmap image into the clipboard!", MB_OK);
      return FALSE;
    }
    if (!::EmptyClipboard()) {
      ::CloseClipboard();
      ::DeleteObject(image);
      AfxMessageBox("Can't copy bitmap image into the clipboard!", MB_OK);
      return FALSE;
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), image);
    RECT cell{0, 0, m_sizeImage.cx, m_sizeImage.cy};
    ::FillRect(dc.GetSafeHdc(), &cell, static_cast<HBRUSH>(globalData.brBtnFace.GetSafeHandle()));
    CKitImageDrawState ds;
    // Needs its own pass, so this must not be called while another is open. If it cannot start,
    // the bitmap keeps the button face background.
    if (BeginDraw(ds)) {
      DrawImage(&dc, 0, 0, iImage);
      EndDraw(ds);
    }
    ::SelectObject(dc.GetSafeHdc(), old);
    const HANDLE placed = SetClipboardBitmap(image);
    ::CloseClipboard();
    // The platform's clipboard keeps its own copy of the pixels.
    ::DeleteObject(image);
    if (!placed) {
      TRACE("CDIRIrarEvi::OnKitbarresCopyImage error. Error code = %x\n", static_cast<unsigned>(::GetLastError()));
      AfxMessageBox("Can't copy bitmap image into the clipboard!", MB_OK);
      return FALSE;
    }
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    AfxMessageBox("ZID Toolbar internal error. Please contact your application vendor.", MB_OK);
    return FALSE;
  }
}

HICON CKitToolBarImages::ExtractIcon(int nIndex) {
  if (!m_hbmStrip || nIndex < 0 || nIndex >= m_nCount) return nullptr;
  // A 32-bit list carries transparency in its alpha channel; the other depths need a separate
  // mask.
  UINT flags = m_nBitDepth == 32 ? ILC_COLOR32 : ILC_MASK;
  switch (m_nBitDepth) {
    case 8: flags |= ILC_COLOR8; break;
    case 16: flags |= ILC_COLOR16; break;
    case 24: flags |= ILC_COLOR24; break;
    case 32: break;
    default: flags |= ILC_COLOR4; break;
  }
  HIMAGELIST list = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, flags, 0, 0);
  if (!list) return nullptr;
  uint32_t* bits = nullptr;
  HBITMAP copy = NvGdiCreateDib32(m_cxStrip, m_cyStrip, &bits);
  HICON icon = nullptr;
  if (copy) {
    // The image list works from a copy, which keeps the strip's bitmap out of the call that
    // derives the mask.
    std::memcpy(bits, m_pBits, sizeof(uint32_t) * m_cxStrip * m_cyStrip);
    const COLORREF mask = m_clrTransparent == kNone ? globalData.clrBtnFace : m_clrTransparent;
    ImageList_AddMasked(list, copy, mask);
    icon = ImageList_GetIcon(list, nIndex, 0);
    ::DeleteObject(copy);
  }
  ImageList_Destroy(list);
  return icon;
}

HBITMAP CKitToolBarImages::GetMask(int iImage) {
  if (iImage < 0 || iImage >= m_nCount) return nullptr;
  CKitImageDrawState ds;
  // CreateMask reads the strip from the glyph DC, so a pass is opened for this one call.
  if (!BeginDraw(ds)) return nullptr;
  CreateMask(iImage, FALSE, FALSE);
  // Copied out of the shared mask, which is 2 pixels larger each way and is deleted by EndDraw.
  // The caller owns the result.
  HBITMAP mask = ::CreateBitmap(m_sizeImage.cx, m_sizeImage.cy, 1, 1, nullptr);
  if (mask) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, mask);
    ::BitBlt(dc, 0, 0, m_sizeImage.cx, m_sizeImage.cy, g_hdcMono, 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  EndDraw(ds);
  return mask;
}

HRGN CKitToolBarImages::CreateRegionFromImage(HBITMAP bmp, COLORREF clrTransparent) {
  Pixels px;
  if (!ReadPixels(bmp, px)) return nullptr;
  // The bitmap's rectangle less every pixel of the colour: one rectangle per
  // run of kept pixels on a row.
  std::vector<RECT> runs;
  const uint32_t drop = ToPixel(clrTransparent);
  for (int y = 0; y < px.cy; ++y)
    for (int x = 0; x < px.cx;) {
      if ((px.bits[y * px.cx + x] & 0xFFFFFF) == drop) {
        ++x;
        continue;
      }
      // The right edge is exclusive. A row with pixels drop, keep, keep, drop gives the rectangle
      // from 1 to 3.
      const int start = x;
      while (x < px.cx && (px.bits[y * px.cx + x] & 0xFFFFFF) != drop) ++x;
      runs.push_back(RECT{start, y, x, y + 1});
    }
  ::DeleteObject(px.hbm);
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* rd = reinterpret_cast<RGNDATA*>(data.data());
  rd->rdh.dwSize = sizeof(RGNDATAHEADER);
  rd->rdh.iType = RDH_RECTANGLES;
  rd->rdh.nCount = static_cast<DWORD>(runs.size());
  rd->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  // The full bitmap is given as bounds even when the kept pixels cover less. With no runs the data
  // is just the header, with a count of 0.
  rd->rdh.rcBound = RECT{0, 0, px.cx, px.cy};
  if (!runs.empty()) std::memcpy(rd->Buffer, runs.data(), runs.size() * sizeof(RECT));
  return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
}

// ---------------------------------------------------------------- copies

BOOL CKitToolBarImages::CopyTo(CKitToolBarImages& imageList) {
  if (&imageList == this) return TRUE;
  // A borrowed target is refused: its pixels belong to another strip, and Clear would not empty
  // it.
  if (imageList.m_bShared) return FALSE;
  if (imageList.m_hbmStrip) imageList.Clear();
  // The image size is set before Adopt, which computes the count from it.
  imageList.m_sizeImage = m_sizeImage;
  imageList.m_sizeDraw = m_sizeDraw;
  imageList.m_bUserImagesList = m_bUserImagesList;
  imageList.m_strUDLPath = m_strUDLPath;
  imageList.m_bModified = m_bModified;
  imageList.m_clrTransparent = m_clrTransparent;
  imageList.m_bFileReadOnly = m_bFileReadOnly;
  imageList.m_clrShadow = m_clrShadow;
  imageList.m_bFadePass = m_bFadePass;
  imageList.m_nBitDepth = m_nBitDepth;
  imageList.m_bMapToSysColors = m_bMapToSysColors;
  if (m_hbmStrip) {
    uint32_t* bits = nullptr;
    HBITMAP copy = NvGdiCreateDib32(m_cxStrip, m_cyStrip, &bits);
    if (!copy) return FALSE;
    // The target gets its own pixels. m_bShared is not copied, so a copy made from a borrowed
    // strip is a full owner.
    std::memcpy(bits, m_pBits, sizeof(uint32_t) * m_cxStrip * m_cyStrip);
    imageList.Adopt(copy, bits, m_cxStrip, m_cyStrip);
    if (m_hbmFaded) {
      uint32_t* faded = nullptr;
      imageList.m_hbmFaded = NvGdiCreateDib32(m_cxStrip, m_cyStrip, &faded);
      // A missing faded copy is not an error, since it can be made again from the strip.
      if (imageList.m_hbmFaded) {
        std::memcpy(faded, m_pFadedBits, sizeof(uint32_t) * m_cxStrip * m_cyStrip);
        imageList.m_pFadedBits = faded;
      }
    }
  }
  imageList.m_nCount = m_nCount;
  imageList.m_lstResIds.RemoveAll();
  imageList.m_lstResModules.RemoveAll();
  imageList.m_mapResFirstImage.RemoveAll();
  for (POSITION pos = m_lstResIds.GetHeadPosition(); pos;) {
    const UINT id = m_lstResIds.GetNext(pos);
    imageList.m_lstResIds.AddTail(id);
    imageList.m_mapResFirstImage.SetAt(id, GetFirstImageOfResource(id));
  }
  for (POSITION pos = m_lstResModules.GetHeadPosition(); pos;) imageList.m_lstResModules.AddTail(m_lstResModules.GetNext(pos));
  return TRUE;
}

void CKitToolBarImages::ShareImages(CKitToolBarImages& imageList) {
  if (&imageList == this) return;
  // The borrowed pointers are forgotten first. Clear then runs because the flag is off and finds
  // no strip to delete.
  if (imageList.m_bShared) {
    imageList.m_hbmStrip = nullptr;
    imageList.m_pBits = nullptr;
    imageList.m_bShared = FALSE;
  }
  imageList.Clear();
  imageList.m_bShared = TRUE;
  imageList.m_bFileReadOnly = TRUE;
  imageList.m_sizeImage = m_sizeImage;
  imageList.m_sizeDraw = m_sizeDraw;
  // Only the handle and the pointer are passed on. The source has to outlive the borrower, and
  // after anything that replaces its strip, such as an added image, the images must be shared
  // again.
  imageList.m_hbmStrip = m_hbmStrip;
  imageList.m_pBits = m_pBits;
  imageList.m_cxStrip = m_cxStrip;
  imageList.m_cyStrip = m_cyStrip;
  imageList.m_bUserImagesList = m_bUserImagesList;
  imageList.m_nCount = m_nCount;
  imageList.m_nBitDepth = m_nBitDepth;
}
