// The GDI object table, stock objects, system colours, pens and brushes, and GetObject.
#include "gdi_control.h"
#include "gdi_internal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace nv::gdi {

// ------------------------------------------------------------------ handle table
// A handle is (generation << 25) | (slot << 5) | kind: it fits 32 bits, names its kind, and a
// stale handle of a reused slot does not match the new object's generation.
namespace {
// One table entry. It is occupied while obj is set, and gen moves on each time the entry is
// emptied, so a reused entry gives out a different handle value.
struct Slot {
  ObjPtr obj;
  uint32_t gen = 1;
};
struct Table {
  // Guards slots, freeList and live together. It is not recursive, so nothing that calls back into
  // the table may run while it is held.
  std::mutex m;
  std::vector<Slot> slots{1};  // slot 0 is never used
  std::vector<uint32_t> freeList;
  DWORD live = 0;
};
Table& table() {
  static Table* t = new Table;  // never destroyed: objects may be released during exit
  return *t;
}
// Slot numbers take 20 bits of the handle: 5 bits of kind below and 7 bits of generation above
// fill 32. Raising this limit would run the slot into the generation bits at position 25.
constexpr uint32_t kMaxSlots = 1u << 20;

// Splits a handle into its fields by arithmetic alone, without looking at the table. The callers
// still have to check under the lock that the slot exists and that generation and kind agree.
// Null, values wider than 32 bits and slot 0 are refused here.
bool decode(HGDIOBJ h, uint32_t& slot, uint32_t& gen, int& kind) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || v > 0xFFFFFFFFu) return false;
  kind = static_cast<int>(v & 31);
  slot = static_cast<uint32_t>((v >> 5) & (kMaxSlots - 1));
  gen = static_cast<uint32_t>(v >> 25);
  return slot != 0;
}
}  // namespace

// Publishes an object and gives it its handle. For the first object, slot 1 at generation 1, a
// kind of 2 would give (1 << 25) | (1 << 5) | 2 = 0x02000022; after a removal the same slot and
// kind give 0x04000022. When the table is full, null is returned and the last error is set, so
// creators can pass the result straight on.
HGDIOBJ addObject(ObjPtr obj) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.m);
  uint32_t slot;
  // Freed slots are used up before the table grows, the latest freed first.
  if (!t.freeList.empty()) {
    slot = t.freeList.back();
    t.freeList.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  // The reference is taken only after a possible emplace_back, because growing the vector moves
  // the slots.
  Slot& s = t.slots[slot];
  uintptr_t v = (static_cast<uintptr_t>(s.gen & 0x7F) << 25) | (static_cast<uintptr_t>(slot) << 5) |
                static_cast<uintptr_t>(obj->kind & 31);
  // The handle is written into the object, and its kind read, before the pointer is moved into the
  // slot; after the move obj is empty.
  obj->handle = reinterpret_cast<HGDIOBJ>(v);
  s.obj = std::move(obj);
  ++t.live;
  return reinterpret_cast<HGDIOBJ>(v);
}

// Turns a handle into a shared reference. The caller's reference keeps the object alive after the
// lock is released, even if another thread removes the handle meanwhile. Null means an unknown,
// stale or wrong-kind handle; the last error is left to the caller.
ObjPtr getObject(HGDIOBJ h) {
  uint32_t slot, gen;
  int kind;
  if (!decode(h, slot, gen, kind)) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.m);
  if (slot >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot];
  // gen is a full counter while a handle carries only its low 7 bits, so it has to be masked for
  // the comparison just as in addObject.
  if (!s.obj || (s.gen & 0x7F) != gen || (s.obj->kind & 31) != kind) return nullptr;
  return s.obj;
}

// Takes the object out of the table, which ends the handle but not necessarily the object: anyone
// still holding an ObjPtr keeps it alive. A second call with the same handle returns false.
bool removeObject(HGDIOBJ h) {
  uint32_t slot, gen;
  int kind;
  if (!decode(h, slot, gen, kind)) return false;
  ObjPtr dying;  // released outside the lock: destructors may touch the table
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.m);
    if (slot >= t.slots.size()) return false;
    Slot& s = t.slots[slot];
    if (!s.obj || (s.gen & 0x7F) != gen || (s.obj->kind & 31) != kind) return false;
    dying = std::move(s.obj);
    s.obj.reset();
    // Advancing the generation before the slot goes on the free list is what makes old copies of
    // the handle fail once the slot is used again.
    ++s.gen;
    t.freeList.push_back(slot);
    --t.live;
  }
  return true;
}

// Stock objects and system colour brushes are counted too, as they go through addObject. They are
// created on first use, so the count can rise without the caller having created anything.
DWORD objectCount() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.m);
  return t.live;
}

// ------------------------------------------------------------------ system colours
namespace {
// Current system colours and one cached brush handle per colour, both under m. A brush entry stays
// null until GetSysColorBrush is first asked for it.
struct SysColors {
  std::mutex m;
  COLORREF c[NV_SYSCOLOR_COUNT];
  HBRUSH brushes[NV_SYSCOLOR_COUNT] = {};
};
SysColors& sysColors() {
  static SysColors* s = [] {
    auto* p = new SysColors;
    // The position in this list is the COLOR_ index, so entries can't be reordered, and the
    // placeholder at 25 keeps the later ones in place.
    static const COLORREF defaults[NV_SYSCOLOR_COUNT] = {
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25 (unused)
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(49, 106, 197),   // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    std::copy(std::begin(defaults), std::end(defaults), p->c);
    return p;
  }();
  return *s;
}
}  // namespace

// An index outside the table gives 0, which is also the value of black, so a caller can't tell the
// two apart.
COLORREF sysColor(int index) {
  if (index < 0 || index >= NV_SYSCOLOR_COUNT) return 0;
  SysColors& s = sysColors();
  std::lock_guard<std::mutex> g(s.m);
  return s.c[index];
}

// The range check comes first so that a bad index gives null without a handle lookup.
BrushPtr sysColorBrushObj(int index) {
  if (index < 0 || index >= NV_SYSCOLOR_COUNT) return nullptr;
  HBRUSH h = GetSysColorBrush(index);
  return get<BrushObj>(h);
}

// A brush with a sysIndex of zero or more looks its colour up at each call. That is why
// SetSysColors can leave the cached brushes alone: they show the new colour the next time they are
// used.
COLORREF BrushObj::solidColor() const { return sysIndex >= 0 ? sysColor(sysIndex) : color; }

// ------------------------------------------------------------------ stock objects
namespace {
// Handles indexed directly by the GetStockObject constants, the highest being DC_PEN at 19.
// Entries that stock() does not fill stay null.
struct Stock {
  HGDIOBJ h[20] = {};  // DEFAULT_PALETTE included
  HBITMAP bitmap = nullptr;
};

// The stock flag makes DeleteObject report success without removing the object, so these handles
// last as long as the process. stockBrush and stockFont rely on the same flag.
HGDIOBJ stockPen(UINT style, COLORREF c, bool dcPen = false) {
  auto p = std::make_shared<PenObj>();
  p->style = style;
  p->color = c;
  p->dcPen = dcPen;
  p->stock = true;
  return addObject(p);
}
HGDIOBJ stockBrush(UINT style, COLORREF c, bool dcBrush = false) {
  auto b = std::make_shared<BrushObj>();
  b->style = style;
  b->color = c;
  b->dcBrush = dcBrush;
  b->stock = true;
  return addObject(b);
}
// A positive height asks for a cell height and a negative one for a character height, as in
// LOGFONT, so 16 and -11 are different measures. snprintf cuts a long face name to fit and always
// terminates it.
HGDIOBJ stockFont(const char* face, LONG height, LONG weight, BYTE pitch) {
  auto f = std::make_shared<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfCharSet = ANSI_CHARSET;
  f->lf.lfPitchAndFamily = pitch;
  std::snprintf(f->lf.lfFaceName, LF_FACESIZE, "%s", face);
  f->stock = true;
  return addObject(f);
}

// Builds the whole set on the first call; the static initialiser runs once even when several
// threads arrive together. Code run inside it must not call stock() or GetStockObject, which would
// re-enter the initialisation.
Stock& stock() {
  static Stock* s = [] {
    auto* p = new Stock;
    p->h[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
    p->h[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
    p->h[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
    p->h[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
    p->h[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
    p->h[NULL_BRUSH] = stockBrush(BS_NULL, 0);
    p->h[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
    p->h[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
    p->h[NULL_PEN] = stockPen(PS_NULL, 0);
    p->h[OEM_FIXED_FONT] = stockFont("Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    p->h[ANSI_FIXED_FONT] = stockFont("Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    p->h[ANSI_VAR_FONT] = stockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    p->h[SYSTEM_FONT] = stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    p->h[DEVICE_DEFAULT_FONT] = stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    p->h[SYSTEM_FIXED_FONT] = stockFont("Courier New", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    p->h[DEFAULT_GUI_FONT] = stockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    p->h[DC_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255), true);
    p->h[DC_PEN] = stockPen(PS_SOLID, 0, true);
    {
      // The default palette: the 20 static colours.
      auto pal = std::make_shared<PaletteObj>();
      static const BYTE c[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (const auto& e : c) pal->entries.push_back(PALETTEENTRY{e[0], e[1], e[2], 0});
      pal->stock = true;
      p->h[DEFAULT_PALETTE] = addObject(pal);
    }
    // The stock bitmap is kept outside h, so GetStockObject can't return it; stockBitmap() is the
    // way to reach it.
    BitmapPtr b = newBitmap(1, 1, true, 1);
    b->stock = true;
    p->bitmap = static_cast<HBITMAP>(addObject(b));
    return p;
  }();
  return *s;
}
}  // namespace

BitmapPtr stockBitmap() { return get<BitmapObj>(stock().bitmap); }

// Puts the edges in ascending order: {10, 0, 4, 5} becomes {4, 0, 10, 5}. Equal edges are left as
// they are, so an empty rectangle stays empty.
void normalizeRect(RECT& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// Writes red first, although a COLORREF holds red in its lowest byte: RGB(255, 0, 16) is
// 0x001000FF as a number and gives "FF0010".
std::string hexColor(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", static_cast<unsigned>(GetRValue(c)),
                static_cast<unsigned>(GetGValue(c)), static_cast<unsigned>(GetBValue(c)));
  return buf;
}

}  // namespace nv::gdi

using namespace nv::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) {
  // Index 9 is a gap in the numbering between NULL_PEN and OEM_FIXED_FONT.
  if (i < 0 || i > DC_PEN || i == 9) return nullptr;
  return stock().h[i];
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  ObjPtr o = getObject(h);
  // Kinds up to OBJ_ENHMETAFILE are returned unchanged as the public OBJ_ values. Higher ones are
  // internal, so their handles are reported as invalid even though they exist in the table.
  if (!o || o->kind > OBJ_ENHMETAFILE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(o->kind);
}

// Drops the table's reference to a pen, brush, font, bitmap or similar object. DCs, icons and
// image lists are refused as invalid handles here.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  ObjPtr o = getObject(ho);
  if (!o || o->kind == kDC || o->kind == kMemDC || o->kind == kIcon || o->kind == kImageList) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Programs often delete stock objects and system colour brushes. They get TRUE, and the shared
  // handle goes on working for everyone else.
  if (o->stock) return TRUE;
  if (o->kind == kBitmap && static_cast<BitmapObj*>(o.get())->selectedIn.load() != nullptr) {
    // A bitmap selected into a DC stays alive and valid until it is deselected.
    return FALSE;
  }
  if (o->kind == kBrush) {
    // A pattern brush keeps its own copy of the pattern; nothing else to release.
  }
  return removeObject(ho) ? TRUE : FALSE;
}

// Describes an object in the structure for its kind. With a null pv it returns the size needed;
// otherwise it copies at most c bytes and returns the number copied, which is 0 when c is zero or
// negative.
int WINAPI GetObject(HGDIOBJ h, int c, LPVOID pv) {
  ObjPtr o = getObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copyOut = [&](const void* src, int size) -> int {
    if (!pv) return size;
    int n = std::min(c, size);
    if (n <= 0) return 0;
    std::memcpy(pv, src, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case kPen: {
      auto* p = static_cast<PenObj*>(o.get());
      // LOGPEN has no room for type flags or for the extended styles, so such pens are described
      // by an EXTLOGPEN. A one-pixel cosmetic solid pen from ExtCreatePen has no flags and still
      // comes back as a LOGPEN, so callers should ask for the size first.
      if (p->flags != 0 || !p->user.empty() || p->style == PS_ALTERNATE || p->style == PS_USERSTYLE) {
        EXTLOGPEN e{};
        e.elpPenStyle = p->style | p->flags;
        e.elpWidth = static_cast<DWORD>(p->width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p->color;
        e.elpNumEntries = 0;
        return copyOut(&e, sizeof e);
      }
      LOGPEN lp{};
      lp.lopnStyle = p->style;
      lp.lopnWidth.x = p->width;
      lp.lopnColor = p->color;
      return copyOut(&lp, sizeof lp);
    }
    case kBrush: {
      auto* b = static_cast<BrushObj*>(o.get());
      LOGBRUSH lb{};
      lb.lbStyle = b->style;
      // For a system colour brush solidColor() gives the colour in force now, not the one at
      // creation.
      lb.lbColor = b->style == BS_SOLID || b->style == BS_HATCHED ? b->solidColor() : 0;
      lb.lbHatch = b->style == BS_HATCHED ? static_cast<ULONG_PTR>(b->hatch)
                                          : reinterpret_cast<ULONG_PTR>(b->patternBitmap);
      return copyOut(&lb, sizeof lb);
    }
    case kFont: {
      auto* f = static_cast<FontObj*>(o.get());
      return copyOut(&f->lf, sizeof f->lf);
    }
    case kBitmap: {
      auto* b = static_cast<BitmapObj*>(o.get());
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->s.w;
      bm.bmHeight = b->s.h;
      bm.bmWidthBytes = b->widthBytes();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bpp);
      bm.bmBits = b->dib ? b->userBits() : nullptr;
      // The buffer size decides the form: a DIB section fills a DIBSECTION only when the whole
      // structure fits, and a smaller buffer gets just the leading BITMAP.
      if (b->dib && pv && c >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b->bmih;
        std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
        return copyOut(&ds, sizeof ds);
      }
      if (!pv) return b->dib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
      return copyOut(&bm, sizeof bm);
    }
    case kPalette: {
      // A palette is described only by its entry count as a WORD; the colours come from
      // GetPaletteEntries.
      auto* pal = static_cast<PaletteObj*>(o.get());
      WORD n = static_cast<WORD>(pal->entries.size());
      return copyOut(&n, sizeof n);
    }
    case kRegion:
    case kDC:
    case kMemDC:
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

// Only checks that the handle is live; there is no realized state to reset.
BOOL WINAPI UnrealizeObject(HGDIOBJ h) { return getObject(h) ? TRUE : FALSE; }
BOOL WINAPI GdiFlush() { return TRUE; }

// ------------------------------------------------------------------ system colours
DWORD WINAPI GetSysColor(int nIndex) { return sysColor(nIndex); }

// Returns the one shared brush for a system colour, creating it on first request. If addObject
// fails, the entry stays null and the next call tries again.
HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= NV_SYSCOLOR_COUNT) return nullptr;
  SysColors& s = sysColors();
  // addObject takes the table lock while this one is held, so the order is system colours first,
  // then table. Taking them the other way round could deadlock.
  std::lock_guard<std::mutex> g(s.m);
  if (!s.brushes[nIndex]) {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_SOLID;
    b->sysIndex = nIndex;
    b->stock = true;
    s.brushes[nIndex] = static_cast<HBRUSH>(addObject(b));
  }
  return s.brushes[nIndex];
}

namespace {
std::atomic<NVSYSCOLORSCHANGED> g_sysColorsChanged{nullptr};
}

// A null hook switches the notification off.
void WINAPI NvGdiSetSysColorsChangedHook(NVSYSCOLORSCHANGED hook) { g_sysColorsChanged = hook; }

// Changes several system colours in one step, so a reader sees each colour either before or after
// its change. Indices out of range are skipped while the rest still apply.
BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    SysColors& s = sysColors();
    std::lock_guard<std::mutex> g(s.m);
    for (int i = 0; i < cElements; ++i) {
      int idx = lpaElements[i];
      if (idx >= 0 && idx < NV_SYSCOLOR_COUNT) s.c[idx] = lpaRgbValues[i] & 0xFFFFFF;
    }
  }
  // The hook runs after the lock is released, so it may call GetSysColor or GetSysColorBrush
  // without deadlocking on the mutex. It is loaded once, so that it can't become null between the
  // test and the call. It runs once per successful call, even for zero elements.
  if (NVSYSCOLORSCHANGED hook = g_sysColorsChanged.load()) hook();
  return TRUE;
}

// ------------------------------------------------------------------ pens
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = static_cast<UINT>(iStyle);
  // Zero and negative widths become one pixel, so the style test below treats them as thin pens:
  // width 0 with PS_DOT stays dotted, width 3 with PS_DOT turns solid.
  p->width = cWidth < 1 ? 1 : cWidth;
  // Styled lines only exist for cosmetic one-pixel pens; wider ones draw solid.
  if (p->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color & 0xFFFFFF;
  return static_cast<HPEN>(addObject(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UINT style = iPenStyle & PS_STYLE_MASK;
  // A user style needs between 1 and 16 lengths and an array to read them from; this check is what
  // permits the copy from pstyle further down.
  if (style > PS_ALTERNATE || (style == PS_USERSTYLE && (cStyle == 0 || cStyle > 16 || !pstyle))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = style;
  p->flags = iPenStyle & ~static_cast<DWORD>(PS_STYLE_MASK);
  bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Only geometric pens keep the requested width; cosmetic ones are one pixel whatever cWidth
  // says. A value too large for int turns negative in the cast and ends up as 1 as well.
  p->width = geometric ? std::max<int>(1, static_cast<int>(cWidth)) : 1;
  p->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor & 0xFFFFFF;
  // A null brush makes a pen that draws nothing, whatever line style was asked for.
  if (plbrush->lbStyle == BS_NULL) p->style = PS_NULL;
  if (style == PS_USERSTYLE) p->user.assign(pstyle, pstyle + cStyle);
  return static_cast<HPEN>(addObject(p));
}

// ------------------------------------------------------------------ brushes
HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->style = BS_SOLID;
  // The mask keeps the 24 colour bits and drops the top byte, which can carry palette flags in a
  // COLORREF.
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(addObject(b));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = iHatch;
  b->color = color & 0xFFFFFF;
  // The 8 x 8 hatch pattern: kMonoWhite where the hatch line is.
  b->pw = b->ph = 8;
  b->pattern.assign(64, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      // Each case tests whether a cell of the 8 x 8 tile lies on a line. For HS_DIAGCROSS, row 2
      // is set at x = 2 and x = 5. A straight hatch uses only row or column 7, so repeated tiles
      // give one line every 8 pixels.
      switch (iHatch) {
        case HS_HORIZONTAL: on = y == 7; break;
        case HS_VERTICAL: on = x == 7; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 7 || y == 7; break;
        case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
      }
      b->pattern[static_cast<size_t>(y * 8 + x)] = on ? kMonoWhite : 0;
    }
  }
  return static_cast<HBRUSH>(addObject(b));
}

// Copies the bitmap's pixels into the brush, so later drawing on the bitmap, or deleting it, does
// not change the pattern. The handle itself is kept just to be reported by GetObject.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  BitmapPtr bmp = get<BitmapObj>(hbm);
  if (!bmp) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->patternBitmap = hbm;
  // Pixels may be held in packed form; they have to be unpacked before at() is used below.
  if (bmp->hasPacked()) bmp->unpack();
  b->pw = bmp->s.w;
  b->ph = bmp->s.h;
  b->monoPattern = bmp->s.mono;
  b->pattern.resize(static_cast<size_t>(b->pw) * static_cast<size_t>(b->ph));
  for (int y = 0; y < b->ph; ++y)
    for (int x = 0; x < b->pw; ++x) b->pattern[static_cast<size_t>(y * b->pw + x)] = bmp->s.at(x, y) & 0x00FFFFFFu;
  return static_cast<HBRUSH>(addObject(b));
}

// Loads the packed DIB into a temporary bitmap, lets CreatePatternBrush copy the pixels, then
// adjusts the brush and deletes the bitmap.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  if (!lpPackedDIB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* bmi = static_cast<const BITMAPINFO*>(lpPackedDIB);
  void* bits = nullptr;
  HBITMAP hbm = CreateDIBSection(nullptr, bmi, iUsage, &bits, nullptr, 0);
  if (!hbm) return nullptr;
  BitmapPtr bmp = get<BitmapObj>(hbm);
  const auto& h = bmi->bmiHeader;
  // A colour count of zero means a full table for 8 bits or fewer: 16 entries at 4 bits, 256 at 8
  // bits. Deeper formats have no table to skip.
  size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  if (h.biCompression == BI_BITFIELDS) colors = 3;
  // The pixels start after the header and the table, whose entries are 2-byte indices for
  // DIB_PAL_COLORS and 4-byte colours otherwise. With a 40-byte header and 256 colours that is
  // offset 552 or 1064.
  const uint8_t* src = reinterpret_cast<const uint8_t*>(bmi) + h.biSize + colors * (iUsage == DIB_PAL_COLORS ? 2 : 4);
  // A negative height marks a top-down DIB; the number of rows is its absolute value.
  int lines = std::abs(h.biHeight);
  SetDIBits(nullptr, hbm, 0, static_cast<UINT>(lines), src, bmi, iUsage);
  HBRUSH br = CreatePatternBrush(hbm);
  if (br) {
    auto b = get<BrushObj>(br);
    b->style = BS_DIBPATTERN;
    b->monoPattern = false;  // a DIB pattern keeps the colours of its colour table
    b->patternBitmap = nullptr;
  }
  // The brush already has its own pixels, and its patternBitmap was cleared above so that it does
  // not name this deleted handle.
  DeleteObject(hbm);
  return br;
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    // This is the shared stock brush, not a new object; a later DeleteObject on it succeeds and
    // changes nothing.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
      // For this style lbHatch holds the pointer to the packed DIB, and the low word of lbColor
      // holds the colour usage instead of a colour.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor & 0xFFFF);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// ------------------------------------------------------------------ palettes
HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pal = std::make_shared<PaletteObj>();
  pal->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(addObject(pal));
}

// Both handles are checked before the DC is touched, so a failed call leaves the old palette
// selected.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc || !get<PaletteObj>(hPal)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(dc->m);
  // A DC with no palette of its own reports the default one, so the caller always gets a handle it
  // can select again later.
  HPALETTE old = dc->st.palette ? dc->st.palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  dc->st.palette = hPal;
  return old;
}

// No entries are ever remapped, so the count for a valid DC is 0.
UINT WINAPI RealizePalette(HDC hdc) { return get<DCObj>(hdc) ? 0 : GDI_ERROR; }

// Copies what exists from iStart on and returns that number: 5 entries asked for from 18 in a
// palette of 20 give 2. A start past the end gives 0, and a null buffer gives the palette's total
// size.
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto pal = get<PaletteObj>(hpal);
  if (!pal) return 0;
  if (!pPalEntries) return static_cast<UINT>(pal->entries.size());
  UINT n = 0;
  for (UINT i = iStart; i < pal->entries.size() && n < cEntries; ++i, ++n) pPalEntries[n] = pal->entries[i];
  return n;
}

// Compares squared RGB distances, which orders colours just as the real distance would, without a
// square root.
UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
  auto pal = get<PaletteObj>(hpal);
  if (!pal || pal->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  long bestDistance = -1;
  for (UINT i = 0; i < pal->entries.size(); ++i) {
    const PALETTEENTRY& e = pal->entries[i];
    const long dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color), db = e.peBlue - GetBValue(color);
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison gives ties to the lower index. In the default palette RGB(64, 0, 0) is
    // 4096 away from both black at 0 and dark red at 1, so 0 is returned. The initial -1 makes the
    // first entry count as best.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  DCPtr dc = get<DCObj>(hdc);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> g(dc->m);
  BitmapObj* b = dc->target();
  // A monochrome target can hold just two colours, so the answer is what monoPixel would make of
  // the colour.
  if (b && b->s.mono) return monoPixel(color) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return color & 0xFFFFFF;
}

// ------------------------------------------------------------------ rectangles
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT lprc) {
  if (!lprc) return FALSE;
  *lprc = RECT{0, 0, 0, 0};
  return TRUE;
}
BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}
// Negative amounts shrink. Shrinking too far crosses the edges, which IsRectEmpty then reports as
// empty: {0, 0, 10, 10} by -6 becomes {6, 6, 4, 4}.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}
// Right and bottom edges are exclusive, so equal edges enclose nothing. A null pointer counts as
// empty, too.
BOOL WINAPI IsRectEmpty(const RECT* lprc) {
  return !lprc || lprc->left >= lprc->right || lprc->top >= lprc->bottom;
}
// Compares coordinates, not areas, so two empty rectangles at different places are unequal.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Rectangles that only share an edge do not overlap: {0, 0, 10, 10} and {10, 0, 20, 10} give an
  // empty result. The inputs are read in full before d is written, so d may be the same rectangle
  // as a or b.
  if (IsRectEmpty(a) || IsRectEmpty(b) || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
      b->top >= a->bottom) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom)};
  return TRUE;
}
// Gives the smallest rectangle around both. An empty input is ignored; otherwise an all-zero one
// would stretch the result to the origin.
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(d);
    return FALSE;
  }
  if (ea) {
    *d = *b;
    return TRUE;
  }
  if (eb) {
    *d = *a;
    return TRUE;
  }
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL WINAPI SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Working on a copy allows d to be the same rectangle as a or b.
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Only a full-width or full-height bite leaves a rectangle.
    if (i.left == r.left && i.right == r.right) {
      // The bite must also touch an edge; one through the middle would leave two pieces, so r
      // stays whole.
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    } else if (i.top == r.top && i.bottom == r.bottom) {
      // Same for a full-height bite: {0, 0, 10, 10} minus {5, 0, 20, 10} meets the right edge and
      // leaves {0, 0, 5, 10}.
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    }
  }
  *d = r;
  // FALSE means nothing is left, either because b covered a completely or because a was empty to
  // begin with.
  return !IsRectEmpty(&r);
}
// Left and top edges are inside, right and bottom edges outside, so a point on the border between
// two adjoining rectangles belongs to just one of them.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
  return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

}  // extern "C"

namespace nv::gdi::control {

DWORD ObjectCount() { return objectCount(); }

}  // namespace nv::gdi::control
