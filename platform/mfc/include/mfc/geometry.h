// CPoint, CSize and CRect: the POINT, SIZE and RECT structures with the
// arithmetic the window code does on them. They derive from the plain
// structures, so a CRect* goes wherever a RECT* is asked for.
#pragma once

#include <win/gdi.h>
#include <win/types.h>

#include <utility>

// Provides point, size and rectangle values that share the memory layout of the Win32 structures
// and add arithmetic. Rectangles are half-open: right and bottom lie just outside, so a width is
// simply right minus left. The classes return one another by value, so two are declared ahead here
// and the operators that need them are defined once they are complete. The arithmetic has no
// overflow check, which is why coordinates from saved state should pass the range checks at the
// end before being used.
class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int X, int Y) : tagPOINT{X, Y} {}
  CPoint(POINT pt) : tagPOINT(pt) {}
  CPoint(SIZE sz) : tagPOINT{sz.cx, sz.cy} {}
  // A point packed in an LPARAM (mouse messages): signed words.
  explicit CPoint(LPARAM dw) : tagPOINT{static_cast<short>(LOWORD(dw)), static_cast<short>(HIWORD(dw))} {}

  void Offset(int dx, int dy) { x += dx, y += dy; }
  void Offset(POINT pt) { Offset(pt.x, pt.y); }
  void Offset(SIZE sz) { Offset(sz.cx, sz.cy); }
  void SetPoint(int X, int Y) { x = X, y = Y; }
  bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(POINT pt) const { return !(*this == pt); }
  // The comma runs Offset, which returns nothing, and then yields *this, so the operator can be
  // chained.
  CPoint& operator+=(SIZE sz) { return Offset(sz), *this; }
  CPoint& operator-=(SIZE sz) { return Offset(-sz.cx, -sz.cy), *this; }
  CPoint& operator+=(POINT pt) { return Offset(pt), *this; }
  CPoint& operator-=(POINT pt) { return Offset(-pt.x, -pt.y), *this; }
  CPoint operator+(SIZE sz) const { return CPoint(x + sz.cx, y + sz.cy); }
  CPoint operator-(SIZE sz) const { return CPoint(x - sz.cx, y - sz.cy); }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  // The difference of two points is a size: (30, 20) - (10, 5) gives (20, 15). Subtracting a SIZE
  // instead gives a point.
  inline CSize operator-(POINT pt) const;
  CPoint operator-() const { return CPoint(-x, -y); }
  inline CRect operator+(const RECT* lpRect) const;
  inline CRect operator-(const RECT* lpRect) const;
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int CX, int CY) : tagSIZE{CX, CY} {}
  CSize(SIZE sz) : tagSIZE(sz) {}
  CSize(POINT pt) : tagSIZE{pt.x, pt.y} {}
  // Each word is read as signed: 0xFFFF0010 gives cx 16 and cy -1. explicit keeps plain integers
  // from turning into sizes.
  explicit CSize(DWORD dw) : tagSIZE{static_cast<short>(LOWORD(dw)), static_cast<short>(HIWORD(dw))} {}

  void SetSize(int CX, int CY) { cx = CX, cy = CY; }
  bool operator==(SIZE sz) const { return cx == sz.cx && cy == sz.cy; }
  bool operator!=(SIZE sz) const { return !(*this == sz); }
  CSize& operator+=(SIZE sz) { return cx += sz.cx, cy += sz.cy, *this; }
  CSize& operator-=(SIZE sz) { return cx -= sz.cx, cy -= sz.cy, *this; }
  CSize operator+(SIZE sz) const { return CSize(cx + sz.cx, cy + sz.cy); }
  CSize operator-(SIZE sz) const { return CSize(cx - sz.cx, cy - sz.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT pt) const { return CPoint(cx + pt.x, cy + pt.y); }
  CPoint operator-(POINT pt) const { return CPoint(cx - pt.x, cy - pt.y); }
};

inline CSize CPoint::operator-(POINT pt) const { return CSize(x - pt.x, y - pt.y); }

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& rc) : tagRECT(rc) {}
  // A null pointer gives the all-zero rectangle. CopyRect, EqualRect and the pointer forms of
  // InflateRect and DeflateRect make no such test and need a valid pointer.
  CRect(const RECT* lprc) : tagRECT(lprc ? *lprc : RECT{0, 0, 0, 0}) {}
  // The second argument is an extent, not a corner: (10, 20) with size (30, 40) gives right 40 and
  // bottom 60.
  CRect(POINT pt, SIZE sz) : tagRECT{pt.x, pt.y, pt.x + sz.cx, pt.y + sz.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative while left is greater than right; call NormalizeRect first if the corners may be
  // swapped.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views left and top in place as a CPoint, so writing through the reference moves that corner.
  // This relies on CPoint adding no field or virtual function to its two LONGs.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2. The edges are
  // summed first, so their sum must fit in an int.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Swapped edges count as empty too. (5, 5, 5, 5) is empty but not null, as IsRectNull asks for
  // four zeros.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Points on the right and bottom edges are outside, so adjoining rectangles do not share a
  // point. A rectangle with swapped edges contains none.
  BOOL PtInRect(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRect(POINT tl, POINT br) { SetRect(tl.x, tl.y, br.x, br.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT* lprc) { *static_cast<RECT*>(this) = *lprc; }
  BOOL EqualRect(const RECT* lprc) const {
    return left == lprc->left && top == lprc->top && right == lprc->right && bottom == lprc->bottom;
  }
  // Each side moves, so the width grows by twice x: left 10, right 20 and x 2 give 8 and 22, width
  // 14.
  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE sz) { InflateRect(sz.cx, sz.cy); }
  // The fields of lprc serve as four separate margins, not as a position.
  void InflateRect(const RECT* lprc) {
    left -= lprc->left, top -= lprc->top, right += lprc->right, bottom += lprc->bottom;
  }
  void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE sz) { InflateRect(-sz.cx, -sz.cy); }
  void DeflateRect(const RECT* lprc) {
    left += lprc->left, top += lprc->top, right -= lprc->right, bottom -= lprc->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
  void OffsetRect(int x, int y) { left += x, right += x, top += y, bottom += y; }
  void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  void OffsetRect(SIZE sz) { OffsetRect(sz.cx, sz.cy); }
  // right must be updated first, as it needs the old left: moving left 10, right 30 to 50 gives
  // right 30 + 40 = 70. In the other order the shift would be zero.
  void MoveToX(int x) { right += x - left, left = x; }
  void MoveToY(int y) { bottom += y - top, top = y; }
  void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
  void MoveToXY(POINT pt) { MoveToXY(pt.x, pt.y); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // The :: reaches the Win32 function instead of this member. With no overlap it returns FALSE and
  // leaves an all-zero rectangle.
  BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  // Cuts b from a only where the rest is still a rectangle, that is, where b spans a fully in one
  // direction; otherwise the result is a.
  BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

  CRect& operator=(const RECT& rc) { return CopyRect(&rc), *this; }
  bool operator==(const RECT& rc) const { return EqualRect(&rc); }
  bool operator!=(const RECT& rc) const { return !EqualRect(&rc); }
  CRect& operator+=(POINT pt) { return OffsetRect(pt), *this; }
  CRect& operator+=(SIZE sz) { return OffsetRect(sz), *this; }
  // A rectangle operand grows the sides, while a POINT or SIZE operand moves the whole rectangle.
  CRect& operator+=(const RECT* lprc) { return InflateRect(lprc), *this; }
  CRect& operator-=(POINT pt) { return OffsetRect(-pt.x, -pt.y), *this; }
  CRect& operator-=(SIZE sz) { return OffsetRect(-sz.cx, -sz.cy), *this; }
  CRect& operator-=(const RECT* lprc) { return DeflateRect(lprc), *this; }
  CRect& operator&=(const RECT& rc) { return ::IntersectRect(this, this, &rc), *this; }
  CRect& operator|=(const RECT& rc) { return ::UnionRect(this, this, &rc), *this; }
  CRect operator+(POINT pt) const { CRect r(*this); return r.OffsetRect(pt), r; }
  CRect operator-(POINT pt) const { CRect r(*this); return r.OffsetRect(-pt.x, -pt.y), r; }
  CRect operator+(SIZE sz) const { CRect r(*this); return r.OffsetRect(sz), r; }
  CRect operator-(SIZE sz) const { CRect r(*this); return r.OffsetRect(-sz.cx, -sz.cy), r; }
  CRect operator+(const RECT* lprc) const { CRect r(*this); return r.InflateRect(lprc), r; }
  CRect operator-(const RECT* lprc) const { CRect r(*this); return r.DeflateRect(lprc), r; }
  CRect operator&(const RECT& rc) const { CRect r; ::IntersectRect(&r, this, &rc); return r; }
  CRect operator|(const RECT& rc) const { CRect r; ::UnionRect(&r, this, &rc); return r; }
};

inline CRect CPoint::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
// Moves the rectangle back by this point: (10, 10) - {30, 30, 50, 50} gives {20, 20, 40, 40}.
inline CRect CPoint::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }

// Window geometry read back from saved state (an archive, the registry) is
// whatever a damaged file or a hand edit left there. Window messages carry
// positions and sizes as 16-bit words, so no window lies beyond this bound,
// and it keeps far enough inside the int range that the sums window code
// makes of such values (a width, a rectangle moved by another, an origin
// plus a size, a row of buttons) cannot overflow. Readers refuse anything
// else as damage before they use it.
inline constexpr LONG NV_SAVED_COORD_LIMIT = 0xFFFF;

// A coordinate, or a size, margin or offset that window code adds to one.
inline bool NvIsSaneSavedCoord(LONG v) { return v >= -NV_SAVED_COORD_LIMIT && v <= NV_SAVED_COORD_LIMIT; }

inline bool NvIsSaneSavedPoint(POINT pt) { return NvIsSaneSavedCoord(pt.x) && NvIsSaneSavedCoord(pt.y); }

// Tests each edge by itself. Swapped edges pass, and a width can reach 2 * 65535 = 131070, so a
// caller needing an ordered or non-empty rectangle must check that as well.
inline bool NvIsSaneSavedRect(const RECT& rc) {
  return NvIsSaneSavedPoint(POINT{rc.left, rc.top}) && NvIsSaneSavedPoint(POINT{rc.right, rc.bottom});
}
