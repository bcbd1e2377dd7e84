// Drawing: device contexts, pens, brushes, fonts, bitmaps, regions, raster
// operations, text, icons and image lists.
//
// Every DC draws into a 32-bit surface (memory bitmaps here; window and screen
// DCs are set up by the window manager through <win/gdisurface.h>, which also has
// the image files and the call recorder). Text is
// 8-bit UTF-8. Coordinates are logical units of MM_TEXT mapping: device =
// logical - window origin + viewport origin.
#pragma once
#include <win/types.h>

// Declares a Win32-style drawing interface: the structures that cross it, the numeric constants it
// takes, and functions with C linkage that work on opaque handles. A caller gets a DC, creates
// pens, brushes, fonts or bitmaps, puts them in the DC with SelectObject, draws, selects the
// previous objects back and then deletes its own. Colours, modes, origins and the clip are state
// held by the DC, so a drawing call depends on the setters that ran before it. Image lists are a
// separate handle type that draws into a DC passed with the call. Several structures mirror file
// or packed-memory layouts, so field order and width are part of the interface.
typedef void* HGDIOBJ;
struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;
typedef HANDLE HENHMETAFILE;

// ---------------------------------------------------------------- structures

typedef struct tagRGBQUAD {
  // Blue comes first in memory, while a COLORREF keeps red in its low byte, so the two cannot be
  // copied bit for bit. Pure red is COLORREF 0x000000FF but the bytes 00 00 FF 00 here, which read
  // as 0x00FF0000 on a little-endian machine.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

// Three bytes with no padding, as in 24-bit pixel rows and the colour tables that follow a
// BITMAPCOREHEADER. Rows of a DIB still end on a 4-byte boundary: three pixels take 9 bytes and
// the row takes 12.
typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

#pragma pack(push, 2)
// The 2-byte packing makes this match the file: 2 + 4 + 2 + 2 + 4 = 14 bytes. With natural
// alignment bfSize would move to offset 4 and the structure would grow to 16, so a direct read
// would misplace the fields after bfType.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Distance from the start of the file, not from the end of the headers. For an 8-bit image with
  // a 40-byte info header and 256 table entries it is 14 + 40 + 1024 = 1078.
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
  // Holds the size of the header in bytes and so tells a reader which header follows: 40 for this
  // one, 12 for BITMAPCOREHEADER. The value 40 depends on LONG and DWORD both being 32 bits wide.
  DWORD biSize;
  LONG biWidth;
  // The sign carries the row order: positive means the bottom row is first in memory, negative
  // means the top row is first. Use the absolute value for sizes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from the dimensions. A row takes ((width * bits +
  // 31) / 32) * 4 bytes: 5 pixels of 24 bits give 151 / 32 = 4, hence 16 bytes.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // For images of 8 bits or fewer, 0 stands for a full table of 2 to the power of biBitCount
  // entries, not for an empty one. Work this out before locating pixels that follow the table.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

// The older 12-byte header. Width and height are unsigned 16-bit values, so it cannot express a
// top-down image, and its colour table consists of RGBTRIPLE entries rather than RGBQUAD ones.
typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // First element of a table whose real length depends on the header, so sizeof(BITMAPINFO) covers
  // one entry only. A 16-colour image needs 40 + 16 * 4 = 104 bytes. With BI_BITFIELDS this space
  // starts with three DWORD channel masks instead.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, including padding. Step through bmBits with this value rather
  // than with width times pixel size.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  // Comes first so that the start of a DIBSECTION can be read as a plain BITMAP. Keep it at offset
  // 0.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // Only x is the pen width; y plays no part. The POINT type is kept for the layout.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Pointer-sized because its meaning depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap
  // handle for BS_PATTERN, a packed DIB for the DIB pattern styles. Narrowing it to 32 bits would
  // cut off handles and pointers.
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // Start of elpNumEntries dash and gap lengths. A buffer for more than one entry must be larger
  // than sizeof(EXTLOGPEN).
  DWORD elpStyleEntry[1];
} EXTLOGPEN;

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

typedef struct tagLOGFONT {
  // A negative height asks for the character height, a positive one for the cell height, which
  // includes internal leading, and 0 for a default. Point sizes normally use the negative form: 12
  // points at 96 dots per inch is -(12 * 96 / 72) = -16.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, counter-clockwise from the x axis, so vertical text reading upwards
  // uses 900.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 bytes include the terminating zero, leaving 31 for the name. Names are UTF-8, so a name
  // with non-ASCII letters holds fewer than 31 characters.
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *LPLOGFONT;
typedef LOGFONT LOGFONTA;

typedef struct tagTEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  // Already contained in tmHeight, which is ascent plus descent; external leading is not. A cell
  // of 16 with internal leading 3 has a character height of 13, the number to negate for lfHeight.
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  CHAR tmFirstChar;
  CHAR tmLastChar;
  CHAR tmDefaultChar;
  CHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  // The low bits are TMPF_ flags, not the pitch values of LOGFONT, and bit 0 has the opposite
  // sense: it is set for variable pitch here, while FIXED_PITCH is also 1 in lfPitchAndFamily. Do
  // not copy the low bits from one field to the other.
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRIC, *PTEXTMETRIC, *LPTEXTMETRIC;

// The advance of a character is abcA + abcB + abcC. The outer two are signed because a glyph may
// overhang its cell: -1, 7 and -1 advance by 5. abcB is unsigned, so cast it to int before
// comparing the sum with signed values.
typedef struct tagABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *LPABC;

// Two bit sets, 128 bits for Unicode ranges and 64 for code pages. Bit n is in element n / 32 at
// position n % 32, so range bit 70 is bit 6 of fsUsb[2].
typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  // With AC_SRC_ALPHA the source pixels must have their colours already multiplied by their alpha:
  // half-transparent red is red 128 with alpha 128, not red 255. SourceConstantAlpha then scales
  // the whole source, with 255 leaving it unchanged.
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// Gradient channels are 16 bits wide, with the familiar 8-bit value in the high byte: 0x80 becomes
// 0x8000. An unshifted 8-bit value gives almost black.
typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;

// Both members are indexes into the TRIVERTEX array given to GradientFill, not coordinates.
// Position and colour come from the vertices, and meshes can share them.
typedef struct _GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

typedef struct _GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;

// Describes the rectangles that follow it: nCount of them, nRgnSize bytes in total. With 16-byte
// RECTs, three rectangles need 32 bytes of header plus 48 of data, 80 in all.
typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  // Start of the rectangle array. Compute sizes from sizeof(RGNDATAHEADER), since sizeof(RGNDATA)
  // also counts this byte and the padding after it.
  char Buffer[1];
} RGNDATA, *LPRGNDATA;

// Red comes first here, the reverse of RGBQUAD, so copying between a palette and a DIB colour
// table must go field by field.
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // First of palNumEntries entries. The structure already holds one, so 256 entries take 8 + 255 *
  // 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

// fIcon TRUE means an icon and FALSE a cursor; the hotspot matters for a cursor. Without hbmColor
// the mask is twice the image height, the AND half above the XOR half. The bitmaps filled in by
// GetIconInfo belong to the caller, who deletes them.
typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

typedef struct tagDRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  // The one output field: the number of characters processed by DrawTextEx. The fields above it
  // are input, and cbSize must be set before the call.
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

// The bitmap handles stay the property of the image list and must not be deleted by the caller.
// rcImage locates the one picture inside the bitmap that the list's images share.
typedef struct _IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

typedef struct _IMAGELISTDRAWPARAMS {
  DWORD cbSize;
  HIMAGELIST himl;
  int i;
  HDC hdcDst;
  int x;
  int y;
  int cx;
  int cy;
  int xBitmap;
  int yBitmap;
  COLORREF rgbBk;
  COLORREF rgbFg;
  UINT fStyle;
  DWORD dwRop;
  DWORD fState;
  DWORD Frame;
  COLORREF crEffect;
} IMAGELISTDRAWPARAMS;

// ---------------------------------------------------------------- constants

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// Widened through intptr_t so that the whole pointer is set to ones. Where pointers have 64 bits
// this differs from GDI_ERROR cast to a pointer, which would fill only the low 32 bits.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects.
#define WHITE_BRUSH 0
// Number 9 is not assigned, so a table indexed by these values needs a slot for the gap.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// Takes its colour from the DC it is used in, set with SetDCBrushColor, which saves creating a
// solid brush per colour. DC_PEN works likewise with SetDCPenColor.
#define DC_BRUSH 18
#define DC_PEN 19

// Binary raster operations (SetROP2).
#define R2_BLACK 1
// The code minus 1 is a truth table of four bits, indexed by pen * 2 + destination. R2_COPYPEN
// gives 12, binary 1100: the result is 1 exactly where the pen is 1. R2_XORPEN gives 6, binary
// 0110.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations.
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the truth table of the operation. Take pattern as 0xF0, source as 0xCC and
// destination as 0xAA and apply the operation to them: source OR destination is 0xEE, as here, and
// source AND destination is 0x88, as in SRCAND.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// This and CAPTUREBLT are flags added to an operation, so mask them off before comparing with a
// code such as SRCCOPY. They lie in the top byte, which MAKEROP4 uses for the background
// operation.
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u
// Packs two operations for MaskBlt: fore applies where the mask is 1, back where it is 0. Only the
// truth-table byte of back is kept, moved to the top: MAKEROP4(SRCCOPY, DSTINVERT) is 0x55000000 |
// 0x00CC0020 = 0x55CC0020.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// Background modes, fill modes, stretch modes, mapping modes.
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
#define MM_TEXT 1

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Horizontal alignment is a two-bit field, not a set of flags: 6 contains the bit of TA_RIGHT,
// just as TA_BASELINE (24) contains TA_BOTTOM (8). Mask with TA_CENTER or TA_BASELINE first, then
// compare for equality.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style is four fields in one number: line style, end cap, join and type. Extract each with
// its mask, because the zero values (solid, round, cosmetic) cannot be found with a bit test.
// 0x00011201 reads as geometric, bevel join, flat cap, dashed.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles and hatches.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the DC's palette instead of RGBQUADs, so 256
// entries take 512 bytes rather than 1024 and the pixels start earlier in a packed DIB.
#define DIB_PAL_COLORS 1

// Bitmap compression and creation.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_PNG 5L
// Passed in flInit of CreateDIBitmap to have the new bitmap filled from pjBits; without it the
// bits are not used.
#define CBM_INIT 0x04L

// Region kinds and combine modes.
#define ERROR 0
// An empty region is a success with a nonzero result, so a truth test tells failure from success
// but not whether anything is left to draw. Compare with NULLREGION for that.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// Not symmetric: the first source without the second. RGN_COPY takes the first source alone.
#define RGN_DIFF 4
#define RGN_COPY 5
#define RGN_MIN RGN_AND
#define RGN_MAX RGN_COPY
#define RDH_RECTANGLES 1

// Flood fill.
#define FLOODFILLBORDER 0
// Decides what the colour given to ExtFloodFill means: here the colour of the area to fill, with
// FLOODFILLBORDER the colour at which filling stops. FloodFill has no such argument and uses the
// border meaning.
#define FLOODFILLSURFACE 1

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define RASTERCAPS 38
#define SHADEBLENDCAPS 45
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_PALETTE 0x0100
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002

// Alpha blending and gradients.
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002

// Fonts.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
// Not 0, so a zeroed LOGFONT asks for ANSI_CHARSET. Set lfCharSet explicitly where any character
// set will do.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define BALTIC_CHARSET 186
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
// The family sits in the high four bits and the pitch in the low ones, so both fit in one byte:
// FIXED_PITCH | FF_MODERN is 0x31.
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
#define TMPF_FIXED_PITCH 0x01  // set for VARIABLE pitch fonts (historical naming)
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// With DrawText, bits 8 to 15 of the format then carry the tab width and so cannot also serve as
// the flags from DT_NOCLIP to DT_END_ELLIPSIS. DrawTextEx takes the width from iTabLength instead.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures instead of drawing and writes the result into the caller's rectangle, so pass a copy if
// the old one is still needed.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// DrawEdge.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is one outer and one inner bit. Etched is sunken outside and raised inside, 0x2 | 0x4 =
// 6; bump is the opposite, 0x1 | 0x8 = 9.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the caller's rectangle to the area inside the edge, which is why its
// rectangle is not const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// DrawFrameControl.
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFC_POPUPMENU 5
// The low bits have meaning only together with the DFC_ type: 0x0001 is a minimise button, a check
// mark, a down arrow or a radio image. The values from 0x0100 up are modifiers shared by the
// types. Caption and scroll codes are numbers, so compare them after masking: DFCS_SCROLLRIGHT (3)
// is not down plus left.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_MENUARROWRIGHT 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_SCROLLSIZEGRIPRIGHT 0x0010
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

// DrawState.
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000

// DrawIconEx.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

// LoadImage / CopyImage.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
// Makes a cx or cy of 0 mean the system's icon or cursor size; without it 0 means the size of the
// picture itself.
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// Image lists.
#define CLR_NONE 0xFFFFFFFFL
// Has the same 32 bits as CLR_INVALID. As an image list's background it is a valid setting,
// meaning that images are drawn without a background fill, so it is not an error there.
#define CLR_DEFAULT 0xFF000000L
#define CLR_HILIGHT CLR_DEFAULT
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// Covers the depth bits and so can extract them: ILC_COLOR32 | ILC_MASK is 0x21, and 0x21 & 0xFE
// is 0x20, or 32. The numbered ILC_COLOR values equal their bit depth.
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800
#define ILC_MIRROR 0x00002000
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_PRESERVEALPHA 0x00001000
#define ILD_SCALE 0x00002000
#define ILD_DPISCALE 0x00004000
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
#define ILS_NORMAL 0x00000000
#define ILS_GLOW 0x00000001
#define ILS_SHADOW 0x00000002
#define ILS_SATURATE 0x00000004
#define ILS_ALPHA 0x00000008
// Moves an overlay number into the ILD_OVERLAYMASK bits of a draw style: 1 becomes 0x100. The
// field has four bits, so 16 would spill into 0x1000, which is ILD_PRESERVEALPHA. Zero means no
// overlay, hence overlay numbers start at 1.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
// The highest index plus one, which is the size for a table indexed by colour. It is not the
// number of names, since 25 is unassigned and several names are aliases. Raise it when adding a
// higher index.
#define NV_SYSCOLOR_COUNT 31

typedef int(CALLBACK* GRAYSTRINGPROC)(HDC, LPARAM, int);
typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);

// ---------------------------------------------------------------- functions

extern "C" {

// Objects.
NVAPI HGDIOBJ WINAPI GetStockObject(int i);
// Select the object out of its DC before deleting it, normally by selecting back the one that
// SelectObject returned.
NVAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
NVAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
// The structure written to pv depends on the kind of object: BITMAP or DIBSECTION, LOGPEN or
// EXTLOGPEN, LOGBRUSH, LOGFONT, and for a palette just a 16-bit entry count. c is the size of the
// buffer in bytes.
NVAPI int WINAPI GetObject(HGDIOBJ h, int c, LPVOID pv);
// Returns the previous object of the same kind, which the caller keeps in order to restore it. For
// a region the result is a region kind such as SIMPLEREGION, not a handle, and failure is
// HGDI_ERROR.
NVAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
NVAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
NVAPI BOOL WINAPI UnrealizeObject(HGDIOBJ h);
NVAPI BOOL WINAPI GdiFlush();

// Palettes. Surfaces are 32-bit, so a palette only records its entries: selecting and realising
// one changes no colours.
NVAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
NVAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
NVAPI UINT WINAPI RealizePalette(HDC hdc);
NVAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
NVAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
// The entry of the palette closest to the colour (the smallest sum of squared
// differences; the first of equals), CLR_INVALID for a bad or empty palette.
NVAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF color);

// System colours (the user module will own them later; kept here meanwhile).
NVAPI DWORD WINAPI GetSysColor(int nIndex);
NVAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);
NVAPI BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);

// Pens and brushes.
NVAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
NVAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
// cStyle and pstyle belong to PS_USERSTYLE and list alternating dash and gap lengths; other styles
// pass none.
NVAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                               const DWORD* pstyle);
NVAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
NVAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
NVAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
NVAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
NVAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
NVAPI COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
NVAPI COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
NVAPI COLORREF WINAPI GetDCBrushColor(HDC hdc);
NVAPI COLORREF WINAPI GetDCPenColor(HDC hdc);

// Bitmaps.
NVAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
NVAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm);
NVAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Gives the caller direct access to the pixels through ppvBits. Without hSection that memory
// belongs to the bitmap and goes with it in DeleteObject. Call GdiFlush before touching the pixels
// after drawing.
NVAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                      DWORD offset);
NVAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                    const BITMAPINFO* pbmi, UINT iUsage);
// lpbmi is both input and output: its header names the wanted format, and the colour table is
// written behind it. For formats of 8 bits or fewer the buffer must have room for that table.
NVAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                           UINT usage);
NVAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                           UINT ColorUse);
NVAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                   UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                   UINT ColorUse);
NVAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                               int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                               UINT iUsage, DWORD rop);
NVAPI LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
NVAPI LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
NVAPI BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
// Works on the DIB section currently selected into the DC, so select the bitmap first.
NVAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
NVAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);

// Device contexts.
NVAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
NVAPI HDC WINAPI CreateDC(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
NVAPI BOOL WINAPI DeleteDC(HDC hdc);
NVAPI int WINAPI SaveDC(HDC hdc);
// A positive number names a level returned by SaveDC, a negative one counts back from the latest.
// After three saves numbered 1 to 3, -2 restores the state of save 2 and drops 2 and 3, leaving 1.
NVAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
NVAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
NVAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
NVAPI COLORREF WINAPI GetTextColor(HDC hdc);
NVAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
NVAPI COLORREF WINAPI GetBkColor(HDC hdc);
NVAPI int WINAPI SetBkMode(HDC hdc, int mode);
NVAPI int WINAPI GetBkMode(HDC hdc);
NVAPI int WINAPI SetROP2(HDC hdc, int rop2);
NVAPI int WINAPI GetROP2(HDC hdc);
NVAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
NVAPI UINT WINAPI GetTextAlign(HDC hdc);
NVAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
NVAPI int WINAPI GetPolyFillMode(HDC hdc);
NVAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
NVAPI int WINAPI GetStretchBltMode(HDC hdc);
NVAPI int WINAPI SetMapMode(HDC hdc, int iMode);
NVAPI int WINAPI GetMapMode(HDC hdc);
NVAPI int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
NVAPI int WINAPI GetTextCharacterExtra(HDC hdc);
// Patterns are aligned to this origin, not to the shape being filled. With x = 3 an 8-pixel
// pattern starts at 3, 11, 19, so adjacent areas match only if they use the same origin.
NVAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
NVAPI BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
// With window origin 20 and viewport origin 5, logical x 50 lands on device x 50 - 20 + 5 = 35.
// Raising the window origin therefore moves the drawing to the left.
NVAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
NVAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
NVAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
NVAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
NVAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
NVAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
NVAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
NVAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
NVAPI BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt);
NVAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
NVAPI HDC WINAPI NvGetScreenDC();  // the screen DC of GetDC(NULL) until the window manager provides it

// Clipping.
NVAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
// The region is in device units and is copied, so the caller still owns it. IntersectClipRect and
// ExcludeClipRect take logical units instead; the two differ as soon as an origin is moved.
NVAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
NVAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
NVAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
NVAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
NVAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// Fills an existing region and returns 1 for a clip, 0 for none and -1 for an error, not the
// region kinds that its neighbours return.
NVAPI int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
NVAPI BOOL WINAPI PtVisible(HDC hdc, int x, int y);
NVAPI BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect);

// Regions.
NVAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
NVAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
NVAPI HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
NVAPI HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect);
NVAPI HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
NVAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
NVAPI HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
NVAPI HRGN WINAPI ExtCreateRegion(const void* lpx, DWORD nCount, const RGNDATA* lpData);
NVAPI DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
// hrgnDst must be an existing region, whose contents are replaced. It may be one of the sources,
// which allows a region to be built up in place.
NVAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
NVAPI BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
NVAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
NVAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
NVAPI BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
NVAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
NVAPI BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
NVAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
NVAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
NVAPI BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);
NVAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);

// Lines and shapes.
NVAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Draws up to but not including the end point, then makes it the current position. A line from
// (0,0) to (3,0) covers x 0, 1 and 2, so connected segments do not paint a joint twice.
NVAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
NVAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
NVAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
// The points of the separate lines lie back to back in apt, and asz gives the count for each:
// counts 3 and 4 consume seven points. PolyPolygon is laid out the same way, with signed counts.
NVAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
NVAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
NVAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
NVAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
NVAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
NVAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
NVAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
NVAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
NVAPI BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
NVAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
NVAPI BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
NVAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
NVAPI BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
NVAPI BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color);

// Rectangles with brushes, and blits.
NVAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
NVAPI int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
NVAPI BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
NVAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
NVAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
NVAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                             int ySrc, int wSrc, int hSrc, DWORD rop);
NVAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                          HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
NVAPI BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                 int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
NVAPI BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                             int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
// ulMode also decides the type behind pMesh: GRADIENT_RECT for the two rectangle modes,
// GRADIENT_TRIANGLE for the third. nMesh counts those elements, not bytes.
NVAPI BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode);

// 3-D edges, frame controls, focus rectangles, state drawing.
NVAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
NVAPI BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);
// Drawn by XOR, so a second call with the same rectangle removes it. Calls must be paired, and the
// rectangle must not change between them.
NVAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
NVAPI BOOL WINAPI DrawState(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x,
                            int y, int cx, int cy, UINT uFlags);

// Fonts and text.
NVAPI HFONT WINAPI CreateFontIndirect(const LOGFONT* lplf);
// The arguments are the LOGFONT fields in the same order, spread out.
NVAPI HFONT WINAPI CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                              DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                              DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
NVAPI BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm);
NVAPI int WINAPI GetTextFace(HDC hdc, int c, LPSTR lpName);
NVAPI int WINAPI GetTextCharset(HDC hdc);
NVAPI int WINAPI GetTextCharsetInfo(HDC hdc, LPFONTSIGNATURE lpSig, DWORD dwFlags);
NVAPI BOOL WINAPI GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
NVAPI BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
// lpnDx receives running totals, unlike the lpDx of ExtTextOut, which holds one advance per
// element. Advances of 6, 5 and 7 are reported as 6, 11 and 18.
NVAPI BOOL WINAPI GetTextExtentExPoint(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                       LPINT lpnDx, LPSIZE lpSize);
// iLast is included, so the buffer needs iLast - iFirst + 1 entries: 95 for 32 to 126.
NVAPI BOOL WINAPI GetCharWidth32(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
NVAPI BOOL WINAPI GetCharWidth(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
NVAPI BOOL WINAPI GetCharABCWidths(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
NVAPI BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c);
NVAPI BOOL WINAPI ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                             const INT* lpDx);
NVAPI int WINAPI DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
// The text is not const, unlike in DrawText, because DT_MODIFYSTRING writes the shortened string
// back. The buffer then needs room for four extra characters.
NVAPI int WINAPI DrawTextEx(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format,
                            LPDRAWTEXTPARAMS lpdtp);
NVAPI LONG WINAPI TabbedTextOut(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                                const INT* lpnTabStopPositions, int nTabOrigin);
NVAPI DWORD WINAPI GetTabbedTextExtent(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                       const INT* lpnTabStopPositions);
NVAPI BOOL WINAPI GrayString(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount, int X,
                             int Y, int nWidth, int nHeight);
NVAPI int WINAPI AddFontResourceEx(LPCSTR name, DWORD fl, PVOID res);

// Icons and cursors.
NVAPI HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
NVAPI HICON WINAPI CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                              const BYTE* lpbANDbits, const BYTE* lpbXORbits);
NVAPI BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
NVAPI BOOL WINAPI DestroyIcon(HICON hIcon);
NVAPI BOOL WINAPI DestroyCursor(HCURSOR hCursor);
NVAPI HICON WINAPI CopyIcon(HICON hIcon);
NVAPI BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
NVAPI BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                             HBRUSH hbrFlickerFreeDraw, UINT diFlags);
NVAPI HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
// Loads a .bmp or .png file (IMAGE_BITMAP) or an .ico/.cur file (IMAGE_ICON, IMAGE_CURSOR) with
// LR_LOADFROMFILE, else a picture of a module's resources (LR_SHARED: one handle per module,
// picture and size, destroyed when the module unloads).
NVAPI HANDLE WINAPI LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);

// Image lists.
NVAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
NVAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
NVAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
NVAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
// A wide bitmap is cut into several images: 64 pixels with a list width of 16 add four. The result
// is the index of the first, and the caller still owns both bitmaps.
NVAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
NVAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
NVAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
NVAPI int WINAPI ImageList_AddIcon(HIMAGELIST himl, HICON hicon);
NVAPI BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// Later images move down by one, so remove several from the highest index to the lowest. An index
// of -1 empties the list, which ImageList_RemoveAll relies on.
NVAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
NVAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
NVAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
NVAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
NVAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
NVAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                   COLORREF rgbFg, UINT fStyle);
NVAPI BOOL WINAPI ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* pimldp);
NVAPI HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
NVAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
NVAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
NVAPI BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
NVAPI HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST himl);
NVAPI BOOL WINAPI ImageList_Copy(HIMAGELIST himlDst, int iDst, HIMAGELIST himlSrc, int iSrc, UINT uFlags);
NVAPI UINT WINAPI NvImageList_GetFlags(HIMAGELIST himl);

}  // extern "C"

// The first argument is dropped by the macro, so an expression passed there is not evaluated.
#define ImageList_ExtractIcon(hi, himl, i) ImageList_GetIcon(himl, i, 0)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
#define ILCF_MOVE 0x00000000
#define ILCF_SWAP 0x00000001

// Rectangle helpers that drawing code uses everywhere (USER's in the original platform; kept
// here until the window manager takes them).
extern "C" {
NVAPI BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
NVAPI BOOL WINAPI SetRectEmpty(LPRECT lprc);
NVAPI BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// Moves all four sides, so the size changes by twice the amount: (10,10,20,20) by 2 becomes
// (8,8,22,22). Negative values shrink.
NVAPI BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
NVAPI BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
NVAPI BOOL WINAPI IsRectEmpty(const RECT* lprc);
NVAPI BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
// Right and bottom lie outside a rectangle, so two that only touch, such as x 0 to 10 and 10 to
// 20, have no intersection.
NVAPI BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
NVAPI BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The result must be a rectangle, so something is removed only if the second covers the first
// across its full width or height. (0,0,10,10) without (5,0,10,10) is (0,0,5,10); without
// (5,5,10,10) it stays whole.
NVAPI BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
NVAPI BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
}
