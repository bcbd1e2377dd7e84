// The GDI wrappers: drawing objects (CGdiObject and its kinds), device
// contexts (CDC and the window DCs) and image lists.
//
// An object either owns its handle (made by Create..., or Attach) or is a
// temporary one that FromHandle gives for a handle nobody wrapped; temporaries
// belong to the calling thread and are deleted at its next idle pass, so a
// caller keeps the pointer no longer than the message it handles. FromHandle
// of a handle that no longer exists gives null, and a wrapper whose handle
// was deleted behind its back answers FALSE instead of crashing.
#pragma once

#include <mfc/geometry.h>
#include <mfc/object.h>
#include <mfc/cstring.h>
#include <win/gdi.h>
#include <win/gdiprint.h>
#include <win/kernel.h>
#include <win/user.h>

// Wraps GDI handles, device contexts and image lists in C++ classes that pass for the raw handle
// through conversion operators. CGdiObject keeps one untyped handle; the pen, brush, font, bitmap,
// palette and region classes add creators and typed casts but no state of their own. A CDC draws
// with them: create an object, select it, draw, then select the old one back before the new one is
// destroyed. A CDC holds two handles, one for output and one for queries, so drawing and measuring
// can go to different devices.
class CWnd;
class CDC;

class NVAPI CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  // Null until a Create call or Attach supplies a handle. The field is public, so a direct write
  // bypasses Attach and Detach.
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  // Reads the member without testing this: an empty wrapper gives null, but a null wrapper pointer
  // must not be used here.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // The object of a handle: the permanent wrapper of this thread, else a
  // temporary of the handle's kind; null for a handle that does not exist.
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  // Pointers that FromHandle gave for unwrapped handles dangle after this call, so it belongs
  // where no caller further up the stack still holds one.
  static void PASCAL DeleteTempMap();

  BOOL Attach(HGDIOBJ hObject);
  // Gives the handle up without deleting it; the caller must then delete it or attach it to
  // another wrapper.
  HGDIOBJ Detach();
  // Select the object out of any DC first, since GDI does not properly delete a pen, brush or
  // bitmap that is still selected.
  BOOL DeleteObject();

  // nCount is the buffer size in bytes. The typed getters of the derived classes, such as
  // GetLogPen and GetBitmap, come through here with the sizeof of their structure.
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
  // For a palette, makes the next RealizePalette map the entries afresh, as if it had not been
  // realized before.
  BOOL UnrealizeObject();
  // Compares handles, not contents: two pens created with the same style and colour differ, while
  // two empty wrappers are equal because both hold null.
  bool operator==(const CGdiObject& obj) const { return m_hObject == obj.m_hObject; }
  bool operator!=(const CGdiObject& obj) const { return m_hObject != obj.m_hObject; }
};

class NVAPI CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  // The result of CreatePen is dropped here, so a caller who must know whether it worked tests the
  // handle for null.
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  static CPen* PASCAL FromHandle(HPEN hPen);
  // The cast checks nothing at run time. Attach accepts any HGDIOBJ, so it is up to the caller
  // that a CPen really holds a pen.
  operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  // lpStyle lists dash and gap lengths in turn and nStyleCount is its number of entries; both are
  // meant for PS_USERSTYLE and keep their defaults for other styles.
  BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
                 const DWORD* lpStyle = nullptr);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBitmap;

class NVAPI CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // COLORREF is a plain DWORD, so without explicit an integer passed where a brush is expected
  // would quietly create a solid brush.
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  // The hatch style comes first and the colour second. Both are integers, so swapped arguments
  // still compile.
  CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
  explicit CBrush(CBitmap* pBitmap);
  static CBrush* PASCAL FromHandle(HBRUSH hBrush);
  operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  BOOL CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage);
  // nIndex is a COLOR_ constant, not a colour. COLOR_BTNFACE is 15, and CBrush(15) would instead
  // give a solid brush of RGB(15, 0, 0), nearly black.
  BOOL CreateSysColorBrush(int nIndex);
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class NVAPI CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* PASCAL FromHandle(HFONT hFont);
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  // Height in tenths of a point, converted for the DC (the screen's when null).
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = nullptr);
  // lfHeight counts tenths of a point here, not logical units as in CreateFontIndirect. A value of
  // 120 is 12 points, which at 96 dpi comes to 120 * 96 / 720 = 16 pixels.
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
  int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class NVAPI CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);
  operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  // MAKEINTRESOURCE carries the id in the low word of a string pointer, which selects the LPCSTR
  // overload; the id therefore has to fit in 16 bits.
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadOEMBitmap(UINT nIDBitmap);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  // Pass the window's or screen's DC for a colour bitmap. A new memory DC holds a monochrome
  // bitmap, so a bitmap made compatible with it is monochrome too.
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  // dwCount is in bytes, and rows are padded to 16 bits: a 24-bit row 5 pixels wide has 15 bytes
  // of colour but takes 16.
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
  // Gives the dimensions assigned to the bitmap in tenths of a millimetre, not its pixel size;
  // GetBitmap returns the pixels.
  CSize GetBitmapDimension() const;
};

class NVAPI CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* PASCAL FromHandle(HPALETTE hPalette);
  operator HPALETTE() const { return static_cast<HPALETTE>(GetSafeHandle()); }
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  UINT GetNearestPaletteIndex(COLORREF crColor) const;
  int GetEntryCount();
};

class NVAPI CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* PASCAL FromHandle(HRGN hRgn);
  operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }
  // The right and bottom edges lie outside the region: (0, 0, 10, 10) covers pixels 0 to 9 each
  // way.
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
  BOOL CreateEllipticRgnIndirect(LPCRECT lpRect);
  BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode);
  // nCount is the number of polygons, not of points. With lpPolyCounts {3, 4} it is 2, and
  // lpPoints must hold 7 points.
  BOOL CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode);
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL CreateFromData(const void* lpXForm, int nCount, const RGNDATA* pRgnData);
  // Reshapes the region this object already holds, so a Create call or Attach has to come first.
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT lpRect);
  // The result replaces the region held by this object, which must already exist, even if only as
  // an empty rectangle region. The return value tells the kind of result: empty, simple, complex
  // or ERROR.
  int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
  int CopyRgn(const CRgn* pRgnSrc);
  BOOL EqualRgn(const CRgn* pRgn) const;
  int OffsetRgn(int x, int y);
  int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
  int GetRgnBox(LPRECT lpRect) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
  BOOL RectInRegion(LPCRECT lpRect) const;
  int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

// ------------------------------------------------------------------- the DC
class NVAPI CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;        // output
  HDC m_hAttribDC = nullptr;  // queries (the same DC except in preview)
  BOOL m_bPrinting = FALSE;

  // Hands out the output handle, so a raw Win32 query made through this conversion does not go to
  // m_hAttribDC.
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();
  // This setter and the three members after it just change a stored handle: nothing is created or
  // freed, so whoever supplied the HDC still has to release it. Changing one handle leaves the
  // other as it was.
  virtual void SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
  virtual void SetOutputDC(HDC hDC) { m_hDC = hDC; }
  virtual void ReleaseAttribDC() { m_hAttribDC = nullptr; }
  virtual void ReleaseOutputDC() { m_hDC = nullptr; }
  BOOL IsPrinting() const { return m_bPrinting; }

  BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
  BOOL CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
  // The new memory DC holds a 1 by 1 monochrome bitmap. Select a bitmap of the wanted size before
  // drawing, and select the old one back before deleting either.
  BOOL CreateCompatibleDC(CDC* pDC);
  // Meant for DCs that were created. One borrowed from a window goes back through ReleaseDC or
  // EndPaint instead.
  BOOL DeleteDC();
  virtual int SaveDC();
  // Takes the number SaveDC returned, or -1 for the latest state. Going back to an earlier level
  // also discards the states saved after it.
  virtual BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;
  CWnd* GetWindow() const;

  // Selection; the previous object comes back as the matching wrapper.
  CPen* SelectObject(CPen* pPen);
  // Keep the result to select it back later, but only while handling the current message, as it
  // may be a temporary wrapper.
  CBrush* SelectObject(CBrush* pBrush);
  virtual CFont* SelectObject(CFont* pFont);
  // Works on memory DCs, and a bitmap can be selected into just one DC at a time.
  CBitmap* SelectObject(CBitmap* pBitmap);
  // Returns the kind of clip region, not a previous object. GDI copies the region, so nothing
  // needs selecting back and the CRgn can be deleted at once.
  int SelectObject(CRgn* pRgn);
  CGdiObject* SelectObject(CGdiObject* pObject);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  virtual CGdiObject* SelectStockObject(int nIndex);
  // Selecting alone does not map the colours to the device; RealizePalette has to follow.
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette();
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  CPalette* GetCurrentPalette() const;

  // Attributes.
  COLORREF GetNearestColor(COLORREF crColor) const;
  virtual COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  // Like the other setters here, returns the old value, so a caller can restore it after drawing.
  int SetBkMode(int nBkMode);
  int GetBkMode() const;
  virtual COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  int SetROP2(int nDrawMode);
  int GetROP2() const;
  int SetPolyFillMode(int nPolyFillMode);
  int GetPolyFillMode() const;
  int SetStretchBltMode(int nStretchMode);
  int GetStretchBltMode() const;
  // With TA_UPDATECP, text output starts at the current position and moves it, ignoring the x and
  // y passed to TextOut.
  UINT SetTextAlign(UINT nFlags);
  UINT GetTextAlign() const;
  int SetTextCharacterExtra(int nCharExtra);
  int GetTextCharacterExtra() const;
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
  CPoint GetBrushOrg() const;
  // Has an effect only while the stock DC_BRUSH is selected; other brushes keep their own colour.
  COLORREF SetDCBrushColor(COLORREF crColor);
  COLORREF GetDCBrushColor() const;
  COLORREF SetDCPenColor(COLORREF crColor);
  COLORREF GetDCPenColor() const;

  // Coordinates.
  virtual int SetMapMode(int nMapMode);
  int GetMapMode() const;
  virtual CPoint SetViewportOrg(int x, int y);
  // Goes through the virtual form, so an override sees both kinds of call. A derived class that
  // overrides that form hides this overload by name unless it adds a using declaration.
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CPoint GetViewportOrg() const;
  // Window origins are logical units and viewport origins device units, with opposite effect. In
  // MM_TEXT, viewport origin (100, 50) puts logical (10, 10) at device (110, 60); window origin
  // (100, 50) puts logical (110, 60) at device (10, 10).
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint OffsetWindowOrg(int nWidth, int nHeight);
  CPoint GetWindowOrg() const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  // Treats the rectangle as an array of two points, which works because RECT is four LONGs in the
  // order left, top, right, bottom. Where the mapping mode has y pointing up, top can come out
  // greater than bottom; normalize before testing it.
  void DPtoLP(LPRECT lpRect) const { DPtoLP(reinterpret_cast<LPPOINT>(lpRect), 2); }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const { LPtoDP(reinterpret_cast<LPPOINT>(lpRect), 2); }
  CPoint GetDCOrg() const;
  CPoint GetCurrentPosition() const;

  // Clipping.
  virtual int GetClipBox(LPRECT lpRect) const;
  BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
  virtual BOOL RectVisible(LPCRECT lpRect) const;
  // The region is read in device units, not logical ones, and copied, so the CRgn may go away
  // afterwards.
  int SelectClipRgn(CRgn* pRgn);
  int SelectClipRgn(CRgn* pRgn, int nMode);
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  int ExcludeUpdateRgn(CWnd* pWnd);
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  int OffsetClipRgn(int x, int y);
  int OffsetClipRgn(SIZE size) { return OffsetClipRgn(size.cx, size.cy); }
  // pRgn must already hold a region to receive the copy. The result is 1 when there is a clip
  // region, 0 when there is none and -1 on error.
  int GetClipRgn(CRgn* pRgn) const;

  // Lines and shapes.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  // The end point itself is not drawn: from (0, 0), LineTo(10, 0) sets pixels 0 to 9. The current
  // position still moves to the end point.
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  // The last two points only give directions from the centre of the ellipse, so they need not lie
  // on the arc.
  BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Polyline(const POINT* lpPoints, int nCount);
  // Starts at the current position and moves it to the last point, whereas Polyline neither uses
  // nor changes it.
  BOOL PolylineTo(const POINT* lpPoints, int nCount);
  BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount);
  BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL RoundRect(LPCRECT lpRect, POINT point);
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
  BOOL DrawIconEx(int x, int y, HICON hIcon, int cx, int cy, UINT istep, HBRUSH hbr, UINT flags);
  // Drawn by XOR, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT lpRect);
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);
  BOOL DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, HBRUSH hBrush = nullptr);
  BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush = nullptr);
  BOOL DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText = TRUE,
                 int nTextLen = 0, HBRUSH hBrush = nullptr);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
  BOOL InvertRgn(CRgn* pRgn);
  BOOL PaintRgn(CRgn* pRgn);

  // Pixels and blits.
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  // The mask is monochrome, and dwRop combines two raster operations, one for mask bits of 1 and
  // one for bits of 0; MAKEROP4 builds it.
  BOOL MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap,
               int xMask, int yMask, DWORD dwRop);
  BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT clrTransparent);
  // With AC_SRC_ALPHA the source colours must be premultiplied: red 200 at alpha 128 is stored as
  // 200 * 128 / 255, about 100.
  BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
  // pMesh is untyped because dwMode decides whether it points to GRADIENT_RECT or
  // GRADIENT_TRIANGLE entries. nMeshElements counts those entries, not bytes.
  BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
  BOOL SetPixelV(int x, int y, COLORREF crColor);
  BOOL FloodFill(int x, int y, COLORREF crColor);
  // nFillType decides what crColor means: the border at which filling stops, or the surface colour
  // to be replaced.
  BOOL ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType);

  // Text.
  virtual BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
  // Passes the stored length, so the string is not measured again, and ends in the virtual form
  // that a derived DC can override.
  BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount,
                          LPINT lpDxWidths);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str, str.GetLength(), lpDxWidths);
  }
  virtual CSize TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions,
                              LPINT lpnTabStopPositions, int nTabOrigin);
  // With DT_CALCRECT nothing is drawn; lpRect is changed to the size the text needs.
  virtual int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(str, str.GetLength(), lpRect, nFormat);
  }
  // The string is not const because DT_MODIFYSTRING lets the call write the shortened text back,
  // with up to four characters more than were passed.
  virtual int DrawTextEx(LPSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams);
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
  // Measures on the output DC, where GetTextExtent uses the attribute DC; the two can differ when
  // the handles do.
  CSize GetOutputTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetOutputTextExtent(const CString& str) const { return GetOutputTextExtent(str, str.GetLength()); }
  CSize GetTabbedTextExtent(LPCSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const;
  BOOL GetTextExtentExPoint(LPCSTR lpszString, int nCount, int nMaxExtent, LPINT lpnFit, LPINT alpDx,
                            LPSIZE lpSize) const;
  virtual BOOL GrayString(CBrush* pBrush, GRAYSTRINGPROC lpfnOutput, LPARAM lpData,
                          int nCount, int x, int y, int nWidth, int nHeight);
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;
  int GetTextFace(int nCount, LPSTR lpszFacename) const;
  int GetTextFace(CString& rString) const;
  // lpBuffer needs nLastChar - nFirstChar + 1 entries: 26 for 'A' to 'Z'.
  BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
  BOOL GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const;

  // Convenience drawing the window code relies on.
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  // Takes a width and height, unlike Rectangle, which takes a second corner: (10, 10, 5, 5) fills
  // up to but not including 15.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  // Top and left edges in the first colour, bottom and right in the second;
  // the top-right and bottom-left corner pixels belong to the second.
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  // Drag outline drawn by inversion: the frame of lpRect `size` thick, after
  // erasing the frame drawn last (lpRectLast, sizeLast). Drawn twice, a frame
  // leaves the screen as it was.
  void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush = nullptr,
                    CBrush* pBrushLast = nullptr);
  static CBrush* PASCAL GetHalftoneBrush();

  // Printing, on a printer DC (others fail with SP_ERROR).
  int StartDoc(LPCSTR lpszDocName);
  // Each page lies between StartPage and EndPage, and all pages between StartDoc and EndDoc.
  // AbortDoc ends the job in place of EndDoc. A result of zero or less means failure.
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  int Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData);

 protected:
  CWnd* m_pWndForRelease = nullptr;
};

// The DC of a WM_PAINT (BeginPaint/EndPaint).
class NVAPI CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  // Construct it in the WM_PAINT handler even if nothing is drawn: BeginPaint validates the update
  // region, and without that WM_PAINT keeps arriving.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  // Has no initializer, unlike the fields of CDC, so the constructor must set it.
  HWND m_hWnd;
};

// Holds a DC of the client area for the lifetime of the object, for drawing outside WM_PAINT; best
// kept as a short-lived local.
class NVAPI CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// Covers the whole window with caption and borders, so (0, 0) is the corner of the window and not
// of its client area.
class NVAPI CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

// ------------------------------------------------------------- image lists
class NVAPI CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;
  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
  static void PASCAL DeleteTempMap();

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // Cuts the bitmap resource into images `cx` wide; pixels of crMask are
  // transparent. nGrow is how many images the list grows by.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(CImageList* pImageList);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const;
  // Slots added by raising the count hold no valid image until Replace fills them.
  BOOL SetImageCount(UINT uNewCount);
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
  // Returns the index of the first new image, or -1 on failure. A wide bitmap adds several: 64
  // pixels in a list of 16-pixel images adds four.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  // Changes the bitmap passed in: pixels matching crMask are turned black.
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int Add(HICON hIcon);
  // Later images move down by one, so indexes kept elsewhere go stale; -1 removes them all.
  BOOL Remove(int nImage);
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  int Replace(int nImage, HICON hIcon);
  // Creates a new icon that the caller owns and must free with DestroyIcon.
  HICON ExtractIcon(int nImage);
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  BOOL DrawIndirect(IMAGELISTDRAWPARAMS* pimldp);
  // nOverlay is a one-based overlay number, not an image index.
  BOOL SetOverlayImage(int nImage, int nOverlay);
  BOOL Copy(int iDst, int iSrc, UINT uFlags = 0);
  BOOL Copy(int iDst, CImageList* pSrc, int iSrc, UINT uFlags = 0);
};
