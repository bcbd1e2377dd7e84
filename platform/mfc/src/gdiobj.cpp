// GDI wrappers over the drawing functions, and their per-thread handle maps.
#include <mfc/gdiobj.h>
#include <win/user.h>

#include <algorithm>

#include "handlemaps.h"

namespace {

// Wraps GDI objects, device contexts and image lists in C++ objects and forwards their methods to
// the matching system calls. The three maps here, one set per thread, lead from a raw handle back
// to its wrapper: Attach enters an owning wrapper as permanent, while FromHandle makes a temporary
// one for a handle that belongs to somebody else. An owner's destructor deletes its handle, so a
// temporary must lose its handle before it is destroyed, which the destructor below and the
// DeleteTempMap methods see to. Creation methods pass a new handle straight to Attach. A CDC can
// carry two handles, one that receives output and one that answers questions about attributes, and
// its methods choose between them.
struct GdiMaps {
  nv::mfc::HandleMap<HGDIOBJ, CGdiObject> objects;
  nv::mfc::HandleMap<HDC, CDC> dcs;
  nv::mfc::HandleMap<HIMAGELIST, CImageList> imageLists;
  ~GdiMaps() {
    // Detach empties each temporary first, because the wrapper's own destructor would otherwise
    // delete a handle it merely borrowed. Temporaries are not entered in the permanent map, so
    // Detach leaves that map's entries for other wrappers alone.
    objects.DeleteTemporaries([](CGdiObject* p) { p->Detach(); });
    dcs.DeleteTemporaries([](CDC* p) { p->Detach(); });
    imageLists.DeleteTemporaries([](CImageList* p) { p->Detach(); });
  }
};
// The maps are built on a thread's first call. A wrapper attached on one thread is therefore
// unknown to FromHandle on another, which would make a temporary for the same handle.
GdiMaps& Maps() {
  static thread_local GdiMaps maps;
  return maps;
}

// GetObjectType returns 0 for a handle that GDI no longer knows, so this tells a live handle from
// a deleted one. It works for DCs too, but not for image lists, which are not GDI objects.
bool GdiHandleAlive(HGDIOBJ h) { return h && ::GetObjectType(h) != 0; }

}  // namespace

// ------------------------------------------------------------------ objects
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

// Looks for an owning wrapper first and falls back to a temporary. A null or dead handle gives
// nullptr. Callers must not store a temporary, since DeleteTempMap takes its handle away.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) {
  GdiMaps& maps = Maps();
  if (!GdiHandleAlive(h)) {
    // A handle deleted behind a temporary's back leaves the map with it.
    if (h) {
      auto it = maps.objects.temporary.find(h);
      if (it != maps.objects.temporary.end()) {
        // Detach touches the permanent map only, so the iterator into the temporary map is still
        // valid for the erase that follows. Dropping the entry also matters because GDI can reuse
        // a handle value for an object of another type.
        it->second->Detach();
        maps.objects.temporary.erase(it);
      }
    }
    return nullptr;
  }
  // The permanent map goes first so that the caller gets the very object that owns the handle,
  // with its real class, and not a second wrapper.
  if (CGdiObject* p = maps.objects.LookupPermanent(h)) return p;
  // The wrapper's class follows the handle's actual type, which is what lets the dynamic_cast in
  // TypedFromHandle succeed. Both plain and extended pens become CPen; a type with no class of its
  // own, such as a DC, becomes a bare CGdiObject.
  return maps.objects.Temporary(h, [h]() -> CGdiObject* {
    CGdiObject* p;
    switch (::GetObjectType(h)) {
      case OBJ_PEN: case OBJ_EXTPEN: p = new CPen; break;
      case OBJ_BRUSH: p = new CBrush; break;
      case OBJ_FONT: p = new CFont; break;
      case OBJ_BITMAP: p = new CBitmap; break;
      case OBJ_REGION: p = new CRgn; break;
      case OBJ_PAL: p = new CPalette; break;
      default: p = new CGdiObject; break;
    }
    // The handle is stored directly and not through Attach, which would enter this borrowed handle
    // in the permanent map as if the wrapper owned it.
    p->m_hObject = h;
    return p;
  });
}

// Clearing m_hObject makes the DeleteObject call in each destructor return early, so the borrowed
// GDI objects outlive their wrappers. Pointers obtained earlier from FromHandle must not be used
// after this if they were temporaries.
void PASCAL CGdiObject::DeleteTempMap() {
  Maps().objects.DeleteTemporaries([](CGdiObject* p) { p->m_hObject = nullptr; });
}

// Takes ownership of h. It fails for a null handle, which is how a failed system call in the
// Create methods turns into FALSE, and for an object that already holds one; call Detach or
// DeleteObject before reusing such an object.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h || m_hObject) return FALSE;
  m_hObject = h;
  // A later Attach of the same handle to another object overwrites this entry, so the map names
  // the newest wrapper. This can happen with stock objects, whose handles are shared.
  Maps().objects.permanent[h] = this;
  return TRUE;
}

// Gives the handle back to the caller, who then has to delete it. The result is nullptr if there
// was none.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    auto& perm = Maps().objects.permanent;
    auto it = perm.find(h);
    // The entry is removed only if it still names this object. If A and then B attach the same
    // stock handle, the entry names B, and detaching A must not make B unknown to FromHandle.
    if (it != perm.end() && it->second == this) perm.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

// Detach runs first, so the map entry is gone before the handle dies and m_hObject is already
// null. A second call, or the destructor afterwards, then returns FALSE without touching GDI.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// Narrows the wrapper to the class asked for. A handle of the wrong kind, say a brush handle cast
// to HPEN, yields nullptr because FromHandle built or found a CBrush.
template <class T, class H>
static T* TypedFromHandle(H h) {
  return dynamic_cast<T*>(CGdiObject::FromHandle(h));
}

CPen* PASCAL CPen::FromHandle(HPEN h) { return TypedFromHandle<CPen>(h); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle) {
  return Attach(::ExtCreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }

// A constructor cannot report failure, so after a null or unusable bitmap the brush simply has no
// handle; check m_hObject if that matters.
CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH h) { return TypedFromHandle<CBrush>(h); }
BOOL CBrush::CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF c) { return Attach(::CreateHatchBrush(nIndex, c)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  // The null test comes first because the next operand reads pBitmap's handle.
  return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}
BOOL CBrush::CreateDIBPatternBrush(const void* dib, UINT nUsage) {
  return Attach(::CreateDIBPatternBrushPt(dib, nUsage));
}
BOOL CBrush::CreateSysColorBrush(int nIndex) {
  // A system colour brush belongs to the system; ours is a copy we may delete.
  return Attach(::CreateSolidBrush(::GetSysColor(nIndex)));
}

CFont* PASCAL CFont::FromHandle(HFONT h) { return TypedFromHandle<CFont>(h); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                             nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}
// nPointSize is in tenths of a point, so 120 asks for 12 points. It travels in lfHeight unchanged,
// and CreatePointFontIndirect does the conversion to pixels.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  // The zeroed structure would otherwise mean ANSI_CHARSET, whose value is 0, and restrict the
  // font match to that character set.
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  if (lpszFaceName) {
    size_t n = 0;
    // The bound leaves the last element of lfFaceName untouched, and the zeroed structure makes it
    // the terminator. With 32 elements, a longer name is cut to 31 characters.
    for (; lpszFaceName[n] && n + 1 < sizeof(lf.lfFaceName); ++n) lf.lfFaceName[n] = lpszFaceName[n];
  }
  return CreatePointFontIndirect(&lf, pDC);
}
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  // Works on a copy because the caller's structure is const; only the height differs, being read
  // from the original in tenths of a point.
  LOGFONT lf = *lpLogFont;
  // There are 720 tenths of a point in an inch, and adding 360 rounds to the nearest pixel. At 96
  // dpi, 100 tenths give (9600 + 360) / 720 = 13, stored as -13. The product is computed as long
  // long so that a large height cannot overflow.
  int dpi = 96;
  // The attribute DC supplies the resolution, since in preview it stands for the device being
  // measured. Without a DC the height is computed for 96 dpi.
  if (pDC && pDC->m_hAttribDC) dpi = ::GetDeviceCaps(pDC->m_hAttribDC, LOGPIXELSY);
  // Tenths of a point to pixels, rounded; negative: character height.
  lf.lfHeight = -static_cast<LONG>((static_cast<long long>(lpLogFont->lfHeight) * dpi + 360) / 720);
  return CreateFontIndirect(&lf);
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP h) { return TypedFromHandle<CBitmap>(h); }
// The name is looked up in the module of the running executable, not in a DLL that happens to
// contain the calling code.
BOOL CBitmap::LoadBitmap(LPCSTR name) { return Attach(::LoadBitmap(::GetModuleHandle(nullptr), name)); }
// A null module makes LoadBitmap search the system's predefined bitmaps instead of the program's
// resources.
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(nIDBitmap))); }
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* lpBits) {
  return Attach(::CreateBitmap(w, h, planes, bits, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP bm) { return Attach(::CreateBitmapIndirect(bm)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int w, int h) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, w, h));
}
DWORD CBitmap::SetBitmapBits(DWORD n, const void* bits) {
  return ::SetBitmapBits(static_cast<HBITMAP>(m_hObject), n, bits);
}
DWORD CBitmap::GetBitmapBits(DWORD n, LPVOID bits) const {
  return ::GetBitmapBits(static_cast<HBITMAP>(m_hObject), n, bits);
}
CSize CBitmap::GetBitmapDimension() const {
  // The zeros are what the caller gets if the call fails, for instance because no bitmap is
  // attached.
  SIZE s{0, 0};
  ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
  return s;
}

CPalette* PASCAL CPalette::FromHandle(HPALETTE h) { return TypedFromHandle<CPalette>(h); }
BOOL CPalette::CreatePalette(LPLOGPALETTE lp) { return Attach(::CreatePalette(lp)); }
UINT CPalette::GetNearestPaletteIndex(COLORREF color) const {
  return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), color);
}

UINT CPalette::GetPaletteEntries(UINT start, UINT n, LPPALETTEENTRY out) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, n, out);
}
// For a palette, GetObject writes just the number of entries, as a 16-bit value, hence the WORD
// buffer. If it fails, the result is 0.
int CPalette::GetEntryCount() {
  WORD n = 0;
  return GetObject(sizeof(n), &n) ? n : 0;
}

CRgn* PASCAL CRgn::FromHandle(HRGN h) { return TypedFromHandle<CRgn>(h); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
BOOL CRgn::CreatePolygonRgn(LPPOINT pts, int n, int mode) { return Attach(::CreatePolygonRgn(pts, n, mode)); }
BOOL CRgn::CreatePolyPolygonRgn(LPPOINT pts, LPINT counts, int n, int mode) {
  return Attach(::CreatePolyPolygonRgn(pts, counts, n, mode));
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
  return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreateFromData(const void* xf, int n, const RGNDATA* data) {
  return Attach(::ExtCreateRegion(xf, static_cast<DWORD>(n), data));
}
// Reshapes the region already held and creates nothing, so one of the Create methods must have
// succeeded earlier. The same holds for CombineRgn and CopyRgn, which write into this region.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom); }
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  // A null operand is passed on as a null handle. That suits RGN_COPY, which reads the first
  // source alone; the other modes need both.
  return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
}
// ERROR is also what CombineRgn returns on failure, so callers have one value to test.
int CRgn::CopyRgn(const CRgn* src) { return src ? ::CombineRgn(*this, *src, nullptr, RGN_COPY) : ERROR; }
BOOL CRgn::EqualRgn(const CRgn* other) const { return other && ::EqualRgn(*this, *other); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox(*this, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion(*this, r); }
// The arguments are in the opposite order to the system call. With null data, GDI returns the
// number of bytes needed, so callers can ask for the size, allocate and call again.
int CRgn::GetRegionData(LPRGNDATA data, int n) const {
  return static_cast<int>(::GetRegionData(*this, static_cast<DWORD>(n), data));
}

// ---------------------------------------------------------------------- DC
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CDC::~CDC() {
  // A wrapper whose handle was taken away by Detach or DeleteTempMap has nothing to delete, so a
  // borrowed DC survives it.
  if (m_hDC) DeleteDC();
}

// Works like CGdiObject::FromHandle but on the DC map, including the removal of a temporary whose
// DC has died in the meantime.
CDC* PASCAL CDC::FromHandle(HDC h) {
  GdiMaps& maps = Maps();
  if (!GdiHandleAlive(h)) {
    if (h) {
      auto it = maps.dcs.temporary.find(h);
      if (it != maps.dcs.temporary.end()) {
        it->second->Detach();
        maps.dcs.temporary.erase(it);
      }
    }
    return nullptr;
  }
  if (CDC* p = maps.dcs.LookupPermanent(h)) return p;
  return maps.dcs.Temporary(h, [h]() {
    auto* p = new CDC;
    // Both handles start out equal, meaning that output and attribute queries go to the same DC.
    // They are set directly to keep the borrowed DC out of the permanent map.
    p->m_hDC = p->m_hAttribDC = h;
    return p;
  });
}

void PASCAL CDC::DeleteTempMap() {
  Maps().dcs.DeleteTemporaries([](CDC* p) { p->m_hDC = p->m_hAttribDC = nullptr; });
}

// Refuses a null handle or a second one, and points both handles at h. Code that wants a separate
// attribute DC has to change m_hAttribDC after this call, or it is overwritten.
BOOL CDC::Attach(HDC h) {
  if (!h || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = h;
  Maps().dcs.permanent[h] = this;
  return TRUE;
}

// Returns the output DC only. The attribute handle is forgotten too, so if it was a different DC,
// whoever created it must still have its handle to delete it.
HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) {
    auto& perm = Maps().dcs.permanent;
    auto it = perm.find(h);
    if (it != perm.end() && it->second == this) perm.erase(it);
  }
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateDC(LPCSTR drv, LPCSTR dev, LPCSTR out, const void* init) {
  return Attach(::CreateDC(drv, dev, out, init));
}
// The information context is an ordinary DC made by CreateDC.
BOOL CDC::CreateIC(LPCSTR drv, LPCSTR dev, LPCSTR out, const void* init) { return CreateDC(drv, dev, out, init); }
// With a null pDC, GDI makes a memory DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
int CDC::GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hAttribDC, i); }

// The typed overloads go through the HGDIOBJ overload and wrap the handle that was selected
// before, so it can be passed back to restore the DC. A null p selects nothing and returns
// nullptr. The result may be a temporary, so use it before DeleteTempMap runs.
CPen* CDC::SelectObject(CPen* p) { return CPen::FromHandle(static_cast<HPEN>(SelectObject(p ? p->m_hObject : nullptr))); }
CBrush* CDC::SelectObject(CBrush* p) {
  return CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(p ? p->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* p) { return CFont::FromHandle(static_cast<HFONT>(SelectObject(p ? p->m_hObject : nullptr))); }
CBitmap* CDC::SelectObject(CBitmap* p) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(p ? p->m_hObject : nullptr)));
}
// A region is not swapped like the other objects: it becomes the clip region, and the result is
// GDI's code for its shape, not the earlier region. A null p removes the clipping.
int CDC::SelectObject(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? static_cast<HRGN>(*p) : nullptr); }
CGdiObject* CDC::SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(SelectObject(p ? p->m_hObject : nullptr)); }
// Selects into both DCs when they differ and returns the object the attribute DC held, or the
// output DC's if there is no attribute DC.
HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
  if (!h) return nullptr;
  HGDIOBJ old = nullptr;
  // Skipped when the handles are equal. Selecting h twice into one DC would return h itself as the
  // old object, and the caller could no longer restore the real one.
  if (m_hDC != m_hAttribDC && m_hDC) old = ::SelectObject(m_hDC, h);
  if (m_hAttribDC) old = ::SelectObject(m_hAttribDC, h);
  return old;
}
CGdiObject* CDC::SelectStockObject(int i) { return CGdiObject::FromHandle(SelectObject(::GetStockObject(i))); }
CPalette* CDC::SelectPalette(CPalette* p, BOOL bForce) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, p ? static_cast<HPALETTE>(*p) : nullptr, bForce));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
// The GetCurrent methods ask the attribute DC, the same one whose old object SelectObject returns,
// so the two agree.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hAttribDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hAttribDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hAttribDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hAttribDC, OBJ_BITMAP)));
}
CPalette* CDC::GetCurrentPalette() const {
  return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hAttribDC, OBJ_PAL)));
}

// Setters change both DCs (they differ in preview); getters ask the attribute DC.
#define NV_BOTH(call)                                                  \
  do {                                                                 \
    if (m_hDC && m_hDC != m_hAttribDC) { HDC hdc = m_hDC; (void)(call); } \
  } while (0)

COLORREF CDC::GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hAttribDC, c); }
COLORREF CDC::SetBkColor(COLORREF c) {
  // The name hdc is a local of the NV_BOTH macro and exists only inside its argument. The macro
  // does nothing when both handles are the same DC; otherwise it updates the output DC, and its
  // old value is dropped. The setters below follow this pattern.
  NV_BOTH(::SetBkColor(hdc, c));
  // This call makes the change on the attribute DC and supplies the old value, matching what
  // GetBkColor would have reported.
  return ::SetBkColor(m_hAttribDC ? m_hAttribDC : m_hDC, c);
}
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int m) {
  NV_BOTH(::SetBkMode(hdc, m));
  return ::SetBkMode(m_hAttribDC ? m_hAttribDC : m_hDC, m);
}
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
COLORREF CDC::SetTextColor(COLORREF c) {
  NV_BOTH(::SetTextColor(hdc, c));
  return ::SetTextColor(m_hAttribDC ? m_hAttribDC : m_hDC, c);
}
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
int CDC::SetROP2(int m) {
  NV_BOTH(::SetROP2(hdc, m));
  return ::SetROP2(m_hAttribDC ? m_hAttribDC : m_hDC, m);
}
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetPolyFillMode(int m) {
  NV_BOTH(::SetPolyFillMode(hdc, m));
  return ::SetPolyFillMode(m_hAttribDC ? m_hAttribDC : m_hDC, m);
}
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
int CDC::SetStretchBltMode(int m) {
  NV_BOTH(::SetStretchBltMode(hdc, m));
  return ::SetStretchBltMode(m_hAttribDC ? m_hAttribDC : m_hDC, m);
}
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
UINT CDC::SetTextAlign(UINT f) {
  NV_BOTH(::SetTextAlign(hdc, f));
  return ::SetTextAlign(m_hAttribDC ? m_hAttribDC : m_hDC, f);
}
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
int CDC::SetTextCharacterExtra(int n) {
  NV_BOTH(::SetTextCharacterExtra(hdc, n));
  return ::SetTextCharacterExtra(m_hAttribDC ? m_hAttribDC : m_hDC, n);
}
int CDC::GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hAttribDC); }
// Affects the output DC alone, because the brush origin only shifts how patterns line up in what
// is drawn. GetBrushOrg reads the same DC.
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT p{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::GetBrushOrg() const {
  POINT p{0, 0};
  ::GetBrushOrgEx(m_hDC, &p);
  return p;
}
// GDI uses this colour only while the stock DC_BRUSH is selected; SetDCPenColor is tied to DC_PEN
// in the same way.
COLORREF CDC::SetDCBrushColor(COLORREF c) { return ::SetDCBrushColor(m_hDC, c); }
COLORREF CDC::GetDCBrushColor() const { return ::GetDCBrushColor(m_hDC); }
COLORREF CDC::SetDCPenColor(COLORREF c) { return ::SetDCPenColor(m_hDC, c); }
COLORREF CDC::GetDCPenColor() const { return ::GetDCPenColor(m_hDC); }

int CDC::SetMapMode(int m) {
  NV_BOTH(::SetMapMode(hdc, m));
  return ::SetMapMode(m_hAttribDC ? m_hAttribDC : m_hDC, m);
}
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT p{0, 0};
  // The output DC's old origin is not wanted, hence the nullptr; the value returned is the
  // attribute DC's, filled in by the next call.
  NV_BOTH(::SetViewportOrgEx(hdc, x, y, nullptr));
  ::SetViewportOrgEx(m_hAttribDC ? m_hAttribDC : m_hDC, x, y, &p);
  return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT p{0, 0};
  // Offsets add up, so it matters that the macro skips a shared DC: with dx = 10, two calls on one
  // DC would move the origin by 20.
  NV_BOTH(::OffsetViewportOrgEx(hdc, dx, dy, nullptr));
  ::OffsetViewportOrgEx(m_hAttribDC ? m_hAttribDC : m_hDC, dx, dy, &p);
  return p;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hAttribDC, &p);
  return p;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT p{0, 0};
  NV_BOTH(::SetWindowOrgEx(hdc, x, y, nullptr));
  ::SetWindowOrgEx(m_hAttribDC ? m_hAttribDC : m_hDC, x, y, &p);
  return p;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  POINT p{0, 0};
  NV_BOTH(::OffsetWindowOrgEx(hdc, dx, dy, nullptr));
  ::OffsetWindowOrgEx(m_hAttribDC ? m_hAttribDC : m_hDC, dx, dy, &p);
  return p;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hAttribDC, &p);
  return p;
}
// Converts the n points in place using the attribute DC's mapping mode and origins, which the
// setters above keep in step with the output DC.
void CDC::DPtoLP(LPPOINT pts, int n) const { ::DPtoLP(m_hAttribDC, pts, n); }
void CDC::LPtoDP(LPPOINT pts, int n) const { ::LPtoDP(m_hAttribDC, pts, n); }
CPoint CDC::GetDCOrg() const {
  POINT p{0, 0};
  ::GetDCOrgEx(m_hAttribDC, &p);
  return p;
}
CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hAttribDC, &p);
  return p;
}

// Clipping is a matter of output, so this group of methods works on m_hDC and leaves a separate
// attribute DC's clip region as it is.
int CDC::GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }
int CDC::SelectClipRgn(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? static_cast<HRGN>(*p) : nullptr); }
// GDI accepts a null region only with RGN_COPY, where it resets the clipping.
int CDC::SelectClipRgn(CRgn* p, int mode) { return ::ExtSelectClipRgn(m_hDC, p ? static_cast<HRGN>(*p) : nullptr, mode); }
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
// The region in p must already exist, since GDI overwrites it. The -1 for a null p equals GDI's
// own error result; 0 means the DC has no clip region and 1 that it was copied.
int CDC::GetClipRgn(CRgn* p) const { return p ? ::GetClipRgn(m_hDC, *p) : -1; }

CPoint CDC::MoveTo(int x, int y) {
  POINT p{0, 0};
  NV_BOTH(::MoveToEx(hdc, x, y, nullptr));
  ::MoveToEx(m_hAttribDC ? m_hAttribDC : m_hDC, x, y, &p);
  return p;
}
BOOL CDC::LineTo(int x, int y) {
  // The line is drawn on the output DC only, but its end becomes the current position. A separate
  // attribute DC is moved there without drawing, so that GetCurrentPosition gives the right
  // answer.
  if (m_hAttribDC && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
  return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Arc(LPCRECT r, POINT a, POINT b) { return ::Arc(m_hDC, r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y); }
BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::PolylineTo(const POINT* p, int n) { return ::PolylineTo(m_hDC, p, static_cast<DWORD>(n)); }
BOOL CDC::PolyPolyline(const POINT* p, const DWORD* c, int n) { return ::PolyPolyline(m_hDC, p, c, static_cast<DWORD>(n)); }
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(LPCRECT r, POINT a, POINT b) {
  return ::Chord(m_hDC, r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y);
}
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(LPCRECT r, POINT a, POINT b) { return ::Pie(m_hDC, r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::PolyPolygon(const POINT* p, const INT* c, int n) { return ::PolyPolygon(m_hDC, p, c, n); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
BOOL CDC::RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
void CDC::FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, b ? static_cast<HBRUSH>(*b) : nullptr); }
void CDC::FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, b ? static_cast<HBRUSH>(*b) : nullptr); }
void CDC::InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
BOOL CDC::DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }
BOOL CDC::DrawIconEx(int x, int y, HICON h, int cx, int cy, UINT step, HBRUSH hbr, UINT flags) {
  return ::DrawIconEx(m_hDC, x, y, h, cx, cy, step, hbr, flags);
}
void CDC::DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
BOOL CDC::DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
BOOL CDC::DrawFrameControl(LPRECT r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }
// The bitmap handle travels in the data parameter, and no drawing callback is given. The method
// adds the image type itself, so flags should carry only state and option bits; another type bit
// would combine into a different type.
BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP h, UINT flags, HBRUSH hbr) {
  return ::DrawState(m_hDC, hbr, nullptr, reinterpret_cast<LPARAM>(h), 0, pt.x, pt.y, size.cx, size.cy,
                     flags | DST_BITMAP);
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON h, UINT flags, HBRUSH hbr) {
  return ::DrawState(m_hDC, hbr, nullptr, reinterpret_cast<LPARAM>(h), 0, pt.x, pt.y, size.cx, size.cy,
                     flags | DST_ICON);
}
// An nLen of 0 tells the system to measure the text itself, which then has to be null-terminated.
// With bPrefix set, an ampersand underlines the next character instead of being drawn.
BOOL CDC::DrawState(CPoint pt, CSize size, LPCSTR text, UINT flags, BOOL bPrefix, int nLen, HBRUSH hbr) {
  return ::DrawState(m_hDC, hbr, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(nLen), pt.x, pt.y,
                     size.cx, size.cy, flags | (bPrefix ? DST_PREFIXTEXT : DST_TEXT));
}
// Null arguments give FALSE before either pointer is dereferenced.
BOOL CDC::FillRgn(CRgn* r, CBrush* b) { return r && b && ::FillRgn(m_hDC, *r, *b); }
BOOL CDC::FrameRgn(CRgn* r, CBrush* b, int w, int h) { return r && b && ::FrameRgn(m_hDC, *r, *b, w, h); }
BOOL CDC::InvertRgn(CRgn* r) { return r && ::InvertRgn(m_hDC, *r); }
BOOL CDC::PaintRgn(CRgn* r) { return r && ::PaintRgn(m_hDC, *r); }

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
// A null src becomes a null source DC, which suits raster operations that read no source, such as
// BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
}
BOOL CDC::MaskBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, CBitmap& mask, int xm, int ym, DWORD rop) {
  return ::MaskBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, mask, xm, ym, rop);
}
BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, UINT clr) {
  return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, clr);
}
BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, BLENDFUNCTION blend) {
  return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, blend);
}
BOOL CDC::GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, DWORD mode) {
  return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
}
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
BOOL CDC::FloodFill(int x, int y, COLORREF c) { return ::FloodFill(m_hDC, x, y, c); }
BOOL CDC::ExtFloodFill(int x, int y, COLORREF c, UINT t) { return ::ExtFloodFill(m_hDC, x, y, c, t); }

BOOL CDC::TextOut(int x, int y, LPCSTR s, int n) { return ::TextOut(m_hDC, x, y, s, n); }
BOOL CDC::ExtTextOut(int x, int y, UINT o, LPCRECT r, LPCSTR s, UINT n, LPINT dx) {
  return ::ExtTextOut(m_hDC, x, y, o, r, s, n, dx);
}
CSize CDC::TabbedTextOut(int x, int y, LPCSTR s, int n, int nTabs, LPINT tabs, int origin) {
  LONG r = ::TabbedTextOut(m_hDC, x, y, s, n, nTabs, tabs, origin);
  // The system packs the width into the low word and the height into the high word: 0x00100064
  // becomes a size of 100 by 16. Neither can exceed 65535.
  return CSize(LOWORD(r), HIWORD(r));
}
int CDC::DrawText(LPCSTR s, int n, LPRECT r, UINT f) { return ::DrawText(m_hDC, s, n, r, f); }
int CDC::DrawTextEx(LPSTR s, int n, LPRECT r, UINT f, LPDRAWTEXTPARAMS p) { return ::DrawTextEx(m_hDC, s, n, r, f, p); }
// Measures with the attribute DC's font and mapping, whereas GetOutputTextExtent asks the DC that
// is drawn on. The results can differ only when the two handles do. GetTextMetrics and
// GetOutputTextMetrics are paired likewise.
CSize CDC::GetTextExtent(LPCSTR s, int n) const {
  SIZE sz{0, 0};
  ::GetTextExtentPoint32(m_hAttribDC, s, n, &sz);
  return sz;
}
CSize CDC::GetOutputTextExtent(LPCSTR s, int n) const {
  SIZE sz{0, 0};
  ::GetTextExtentPoint32(m_hDC, s, n, &sz);
  return sz;
}
CSize CDC::GetTabbedTextExtent(LPCSTR s, int n, int nTabs, LPINT tabs) const {
  DWORD r = ::GetTabbedTextExtent(m_hAttribDC, s, n, nTabs, tabs);
  return CSize(LOWORD(r), HIWORD(r));
}
BOOL CDC::GetTextExtentExPoint(LPCSTR s, int n, int max, LPINT fit, LPINT dx, LPSIZE sz) const {
  return ::GetTextExtentExPoint(m_hAttribDC, s, n, max, fit, dx, sz);
}
BOOL CDC::GrayString(CBrush* b, GRAYSTRINGPROC fn, LPARAM data, int n, int x, int y, int w, int h) {
  return ::GrayString(m_hDC, b ? static_cast<HBRUSH>(*b) : nullptr, fn, data, n, x, y, w, h);
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hAttribDC, tm); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }
int CDC::GetTextFace(int n, LPSTR face) const { return ::GetTextFace(m_hAttribDC, n, face); }
int CDC::GetTextFace(CString& s) const {
  // The buffer is zeroed, so if GDI writes nothing, s becomes an empty string instead of receiving
  // stray bytes.
  char buf[LF_FACESIZE + 1] = {};
  int n = ::GetTextFace(m_hAttribDC, sizeof(buf), buf);
  s = buf;
  return n;
}
BOOL CDC::GetCharWidth(UINT a, UINT b, LPINT out) const { return ::GetCharWidth32(m_hAttribDC, a, b, out); }
BOOL CDC::GetCharABCWidths(UINT a, UINT b, LPABC out) const { return ::GetCharABCWidths(m_hAttribDC, a, b, out); }

// Fills by printing no characters with an opaque background, which needs no brush to be created or
// selected. It goes to the output DC directly and puts the old background colour back, so neither
// DC's colour changes for the caller.
void CDC::FillSolidRect(LPCRECT r, COLORREF clr) {
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // The right and bottom edges are exclusive: x = 10 and cx = 5 give a right edge of 15 and fill
  // columns 10 to 14.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}
// Draws a one-pixel border and leaves the inside alone. For a 10 by 6 box at the origin, the top
// line covers columns 0 to 8 and the left line rows 0 to 4, while the right and bottom lines run
// the full length. The top right and bottom left corners thus take the br colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
  FillSolidRect(x, y, cx - 1, 1, tl);
  FillSolidRect(x, y, 1, cy - 1, tl);
  FillSolidRect(x + cx - 1, y, 1, cy, br);
  FillSolidRect(x, y + cy - 1, cx, 1, br);
}

// The brush is shared by its users on this thread and stays owned here, so callers must not delete
// it. If creation fails, the pointer is still valid but the brush has no handle, and the next call
// tries again.
CBrush* PASCAL CDC::GetHalftoneBrush() {
  // One per thread: a checkerboard that inverts every other pixel.
  static thread_local CBrush brush;
  if (!brush.m_hObject) {
    WORD bits[8];
    // Each row of the monochrome bitmap fills one 16-bit word. Even rows get 0x5555 and odd rows
    // 0xAAAA, the same bits moved by one, so set pixels in neighbouring rows are staggered.
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<WORD>(0x5555u << (i & 1));
    HBITMAP bm = ::CreateBitmap(8, 8, 1, 1, bits);
    if (bm) {
      // The brush keeps its own copy of the pattern, so the bitmap can be deleted at once.
      brush.Attach(::CreatePatternBrush(bm));
      ::DeleteObject(bm);
    }
  }
  return &brush;
}

// The frame of `r`, size.cx wide at the sides and size.cy at top and bottom,
// inverted with the brush: every pixel of it once. An empty rectangle has no
// frame; one too small for its borders is inverted whole.
static void InvertFrame(HDC hdc, const RECT& r, SIZE size, HBRUSH brush) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HGDIOBJ old = ::SelectObject(hdc, brush);
  // Negative border widths count as 0, which would otherwise give strips of negative size.
  const int cx = std::max(0, static_cast<int>(size.cx)), cy = std::max(0, static_cast<int>(size.cy));
  // PATINVERT is an exclusive or, so a pixel covered twice would return to its old colour. Borders
  // that meet are therefore handled as one block: w = 10 with cx = 5 takes this branch. With w = h
  // = 10, cx = 4 and cy = 1, the strips are two of 10 by 1 and two of 4 by 8, the side ones
  // leaving out the corners.
  if (2 * cx >= w || 2 * cy >= h) {
    ::PatBlt(hdc, r.left, r.top, w, h, PATINVERT);
  } else {
    ::PatBlt(hdc, r.left, r.top, w, cy, PATINVERT);
    ::PatBlt(hdc, r.left, r.bottom - cy, w, cy, PATINVERT);
    ::PatBlt(hdc, r.left, r.top + cy, cx, h - 2 * cy, PATINVERT);
    ::PatBlt(hdc, r.right - cx, r.top + cy, cx, h - 2 * cy, PATINVERT);
  }
  ::SelectObject(hdc, old);
}

// Moves a drag frame by inverting the last one again, which erases it, and then inverting the new
// one. This works only if lpRectLast, sizeLast and the last brush are those used to draw it. Pass
// a null lpRectLast on the first call and a null lpRect to erase the frame at the end.
void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast) {
  CBrush* halftone = GetHalftoneBrush();
  if (!pBrush) pBrush = halftone;
  // This comes after the default for pBrush, so leaving out both brushes gives the halftone brush
  // for both frames.
  if (!pBrushLast) pBrushLast = pBrush;
  if (lpRectLast) InvertFrame(m_hDC, *lpRectLast, sizeLast, *pBrushLast);
  if (lpRect) InvertFrame(m_hDC, *lpRect, size, *pBrush);
}

// Opens a print job; with no output file named, it goes to the DC's own device. Pages are then
// bracketed by StartPage and EndPage, and the job is closed by EndDoc or dropped by AbortDoc.
int CDC::StartDoc(LPCSTR lpszDocName) {
  DOCINFO di{sizeof(DOCINFO), lpszDocName, nullptr, nullptr, 0};
  return ::StartDoc(m_hDC, &di);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
// Ignores its arguments and returns 0, which is the answer GDI gives for an escape that is not
// implemented.
int CDC::Escape(int, int, LPCSTR, LPVOID) { return 0; }

// ------------------------------------------------------------- image lists
IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

// Only null is rejected, because GetObjectType cannot judge an image list handle. The caller must
// pass a handle that is still alive.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h) {
  GdiMaps& maps = Maps();
  if (!h) return nullptr;
  if (CImageList* p = maps.imageLists.LookupPermanent(h)) return p;
  return maps.imageLists.Temporary(h, [h]() {
    auto* p = new CImageList;
    p->m_hImageList = h;
    return p;
  });
}
// The handles are cleared so that the destructors do not destroy image lists that belong to
// others.
void PASCAL CImageList::DeleteTempMap() {
  Maps().imageLists.DeleteTemporaries([](CImageList* p) { p->m_hImageList = nullptr; });
}
// Follows the rules of CGdiObject::Attach: the handle must not be null, the object must be empty,
// and from then on its destructor destroys the list.
BOOL CImageList::Attach(HIMAGELIST h) {
  if (!h || m_hImageList) return FALSE;
  m_hImageList = h;
  Maps().imageLists.permanent[h] = this;
  return TRUE;
}
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  if (h) {
    auto& perm = Maps().imageLists.permanent;
    auto it = perm.find(h);
    // As with GDI objects, an entry that now names another wrapper of the same list is left in
    // place.
    if (it != perm.end() && it->second == this) perm.erase(it);
  }
  m_hImageList = nullptr;
  return h;
}
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  return ::ImageList_Destroy(Detach());
}
BOOL CImageList::Create(int cx, int cy, UINT flags, int nInitial, int nGrow) {
  return Attach(::ImageList_Create(cx, cy, flags, nInitial, nGrow));
}
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}
// Cuts a bitmap resource into images cx pixels wide and as high as the bitmap. Pixels of colour
// crMask become transparent.
BOOL CImageList::Create(LPCSTR id, int cx, int nGrow, COLORREF crMask) {
  // Checks for an existing list before anything is loaded, since Attach would refuse the new one
  // at the end. Rejecting cx <= 0 also protects the division below.
  if (m_hImageList || cx <= 0) return FALSE;
  HBITMAP bm = ::LoadBitmap(::GetModuleHandle(nullptr), id);
  if (!bm) return FALSE;
  BITMAP info{};
  ::GetObject(bm, sizeof(info), &info);
  // The division drops an incomplete last image: a bitmap 70 pixels wide with cx = 16 gives 4.
  int count = info.bmWidth / cx;
  HIMAGELIST h = ::ImageList_Create(cx, info.bmHeight, ILC_COLOR32 | ILC_MASK, count, nGrow);
  // ImageList_AddMasked returns the index of the first new image, or -1 on failure, so 0 is a
  // success. The list holds copies of the pixels, which is why the bitmap is deleted next whatever
  // the outcome.
  BOOL ok = h && ::ImageList_AddMasked(h, bm, crMask) >= 0;
  ::DeleteObject(bm);
  if (!ok) {
    // The list is not attached yet, so no destructor would release it.
    if (h) ::ImageList_Destroy(h);
    return FALSE;
  }
  return Attach(h);
}
// Duplicates the list, so the two objects own separate handles and can be destroyed in either
// order.
BOOL CImageList::Create(CImageList* p) { return p && Attach(::ImageList_Duplicate(p->m_hImageList)); }
int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT n) { return ::ImageList_SetImageCount(m_hImageList, n); }
COLORREF CImageList::SetBkColor(COLORREF c) { return ::ImageList_SetBkColor(m_hImageList, c); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::GetImageInfo(int i, IMAGEINFO* info) const { return ::ImageList_GetImageInfo(m_hImageList, i, info); }
// A null mask is passed on as such, for lists that have none. The result is the index of the first
// image added, or -1.
int CImageList::Add(CBitmap* img, CBitmap* mask) {
  return ::ImageList_Add(m_hImageList, img ? static_cast<HBITMAP>(*img) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}
int CImageList::Add(CBitmap* img, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, img ? static_cast<HBITMAP>(*img) : nullptr, crMask);
}
int CImageList::Add(HICON h) { return ::ImageList_AddIcon(m_hImageList, h); }
BOOL CImageList::Remove(int i) { return ::ImageList_Remove(m_hImageList, i); }
BOOL CImageList::Replace(int i, CBitmap* img, CBitmap* mask) {
  return ::ImageList_Replace(m_hImageList, i, img ? static_cast<HBITMAP>(*img) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
}
// An index of -1 makes the system append the icon instead of replacing one; the result is the
// index used.
int CImageList::Replace(int i, HICON h) { return ::ImageList_ReplaceIcon(m_hImageList, i, h); }
// Each call creates a new icon, which the caller has to release with DestroyIcon.
HICON CImageList::ExtractIcon(int i) { return ::ImageList_GetIcon(m_hImageList, i, 0); }
BOOL CImageList::Draw(CDC* pDC, int i, POINT pt, UINT style) {
  return pDC && ::ImageList_Draw(m_hImageList, i, pDC->m_hDC, pt.x, pt.y, style);
}
// The list to draw is the one named inside the structure; this object's own handle is not used.
BOOL CImageList::DrawIndirect(IMAGELISTDRAWPARAMS* p) { return ::ImageList_DrawIndirect(p); }
BOOL CImageList::SetOverlayImage(int i, int o) { return ::ImageList_SetOverlayImage(m_hImageList, i, o); }
// Source and destination are both in this list. The flags decide whether image s is moved to d or
// the two are swapped.
BOOL CImageList::Copy(int d, int s, UINT f) { return ::ImageList_Copy(m_hImageList, d, m_hImageList, s, f); }
BOOL CImageList::Copy(int d, CImageList* src, int s, UINT f) {
  return src && ::ImageList_Copy(m_hImageList, d, src->m_hImageList, s, f);
}
