// Image strips: one bitmap holding a row of equally sized images, drawn one
// at a time with a transparent colour, optionally scaled. Also the dithered
// light fill the looks use on screens of 8 bits per pixel or less.
//
// The strip is kept as a 32-bit top-down image whatever it was loaded from,
// so colour replacement, mirroring and copies work on plain pixels.
//
//   CKitToolBarImages images;
//   images.SetImageSize(CSize(9, 9));
//   images.Load(IDB_GLYPHS);
//   images.SetTransparentColor(RGB(255, 0, 255));
//   CKitImageDrawState ds;
//   if (images.PrepareDrawImage(ds)) {
//     images.Draw(pDC, x, y, 3);
//     images.EndDrawImage(ds);
//   }
#pragma once

#include <mfc.h>

#include <cstdint>

// One drawing pass: the DC that holds the strip while images are drawn.
struct CKitImageDrawState {
  HDC hdcStrip = nullptr;
  HGDIOBJ hbmOld = nullptr;
};

class CKitToolBarImages : public CObject {
  DECLARE_DYNCREATE(CKitToolBarImages)
 public:
  CKitToolBarImages() = default;
  ~CKitToolBarImages() override;
  CKitToolBarImages(const CKitToolBarImages&) = delete;
  CKitToolBarImages& operator=(const CKitToolBarImages&) = delete;

  BOOL IsValid() const { return m_hbmImageWell != nullptr; }
  int GetCount() const { return m_nCount; }
  void SetImageSize(CSize sizeImage) {
    m_sizeImage = sizeImage;
    UpdateCount();
  }
  // The destination size of the pass under way with bDest, else the image size.
  CSize GetImageSize(BOOL bDest = FALSE) const { return bDest ? m_sizeDraw : m_sizeImage; }
  int GetBitsPerPixel() const { return m_nBitDepth; }

  // Loads a bitmap resource (null module: the current resource module);
  // bAdd appends its images to the strip instead of replacing it. FALSE,
  // with the strip unchanged, when the bitmap cannot be loaded.
  BOOL Load(UINT uiResID, HINSTANCE hinstRes = nullptr, BOOL bAdd = FALSE);
  // The previous transparent colour; -1 means none.
  COLORREF SetTransparentColor(COLORREF clrTransparent);
  COLORREF GetTransparentColor() const { return m_clrTransparent; }
  // Replaces one colour by another; with both -1, maps the standard
  // three-dimensional colours to the current system colours.
  BOOL ReplaceColor(COLORREF clrFrom = (COLORREF)-1, COLORREF clrTo = (COLORREF)-1);
  // Reverses every image left to right.
  BOOL Mirror();
  // Makes the other strip an independent copy of this one.
  BOOL CopyTo(CKitToolBarImages& imageList) const;
  void Clear();
  // The colour at (x, y) of the strip, CLR_INVALID outside it.
  COLORREF GetPixel(int x, int y) const;

  BOOL PrepareDrawImage(CKitImageDrawState& ds, CSize sizeImageDest = CSize(0, 0));
  BOOL Draw(CDC* pDC, int x, int y, int iImage);
  void EndDrawImage(CKitImageDrawState& ds);

  // Appends the images of a bitmap (its width in image cells) to the right
  // of the strip; the bitmap stays the caller's. The index of the first new
  // image, -1 when the bitmap cannot be read.
  int AddImage(HBITMAP hbmp);
  // Appends one image drawn from an icon, over the transparent colour (the
  // button face when none is set); bAlphaBlend keeps the icon's alpha
  // instead. The new image's index, or -1.
  int AddIcon(HICON hIcon, BOOL bAlphaBlend = FALSE);
  HBITMAP GetImageWell() const { return m_hbmImageWell; }
  // A new icon of one image; the transparent colour becomes its mask.
  HICON ExtractIcon(int iImage) const;
  // The strip's disabled rendering of one image: an embossed shape in the
  // highlight and shadow colours, the transparent colour left out.
  BOOL DrawDisabled(CDC* pDC, int x, int y, int iImage);

  // The standard colours black, dark grey, light grey and white against the
  // button text, shadow, face and highlight colours.
  static COLORREF MapToSysColor(COLORREF color, BOOL bUseRGBQUAD = FALSE);
  static COLORREF MapFromSysColor(COLORREF color, BOOL bUseRGBQUAD = FALSE);
  // Class-wide: strips are mirrored for right-to-left frames.
  static void EnableMirroring(BOOL bEnable = TRUE) { m_bIsRTL = bEnable; }
  static BOOL IsRTL() { return m_bIsRTL; }
  // Fills the rectangle with the global light pattern brush.
  static void FillDitheredRect(CDC* pDC, const CRect& rect);

  BOOL m_bMapToSysColors = TRUE;

 private:
  void UpdateCount();
  void Adopt(HBITMAP hbm, uint32_t* bits, int cx, int cy);
  // Appends the bitmap's pixels; FALSE leaves the strip as it was.
  BOOL Append(HBITMAP hbm, BOOL bMapColors);

  CSize m_sizeImage{16, 15};
  CSize m_sizeDraw{0, 0};
  HBITMAP m_hbmImageWell = nullptr;
  uint32_t* m_pBits = nullptr;
  int m_cxStrip = 0, m_cyStrip = 0;
  int m_nCount = 0;
  int m_nBitDepth = 0;
  COLORREF m_clrTransparent = (COLORREF)-1;
  CKitImageDrawState* m_pPass = nullptr;
  static BOOL m_bIsRTL;
};
