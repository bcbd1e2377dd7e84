// Image strips: one bitmap holding a row of equally sized images, image i in
// the columns i * width .. (i + 1) * width - 1. Toolbars, menus, buttons and
// the customization dialogs keep their pictures here and draw them through
// one pass at a time:
//
//   CKitToolBarImages images;
//   images.SetImageSize(CSize(16, 15));
//   images.Load(IDR_MAINFRAME);                 // or LoadFromFile("user.bmp")
//   CKitImageDrawState ds;
//   if (images.BeginDraw(ds)) {
//     images.DrawImage(pDC, x, y, 3, FALSE, bDisabled);
//     images.EndDraw(ds);
//   }
//
// The strip is kept as a 32-bit top-down image whatever it was loaded from,
// so colour mapping, mirroring, greying and copies work on plain pixels; the
// depth it came with is remembered (GetBitsPerPixel) and decides how it is
// drawn and saved. 32-bit strips hold pre-multiplied alpha.
//
// All strips share one glyph DC and one mask DC: passes never nest.
#pragma once

#include <mfc.h>

#include <cstdint>

// One drawing pass, owned by the caller: the mask bitmap and what the shared
// DCs held before the pass.
struct CKitImageDrawState {
  HBITMAP hbmMono = nullptr;
  HGDIOBJ hbmMonoOld = nullptr;
  HGDIOBJ hbmOldGlyphs = nullptr;
};

class CKitToolBarImages : public CObject {
  DECLARE_DYNCREATE(CKitToolBarImages)
 public:
  CKitToolBarImages();
  ~CKitToolBarImages() override;
  CKitToolBarImages(const CKitToolBarImages&) = delete;
  CKitToolBarImages& operator=(const CKitToolBarImages&) = delete;

  // Loading. Every path maps colours, pre-multiplies alpha and mirrors each
  // image exactly once (when mirroring is on); a failure keeps the strip.
  // A resource of a null module comes from the current resource module; bAdd
  // appends it (TRUE at once when that resource is already in the strip).
  BOOL Load(UINT uiResID, HINSTANCE hinstRes = nullptr, BOOL bAdd = FALSE);
  // A .bmp (or .png) file as a user strip; a bare name is looked up in the
  // program's folder.
  BOOL LoadFromFile(LPCTSTR lpszBmpFileName);
  // Reloads the strip for the current system colours.
  void OnSysColorChange();

  BOOL IsValid() const { return m_hbmStrip != nullptr; }
  int GetCount() const { return m_nCount; }
  void SetImageSize(CSize sizeImage) {
    m_sizeImage = sizeImage;
    UpdateCount();
  }
  // The destination size of the pass under way with bDest, else the image size.
  CSize GetImageSize(BOOL bDest = FALSE) const { return bDest ? m_sizeDraw : m_sizeImage; }
  int GetBitsPerPixel() const { return m_nBitDepth; }
  HBITMAP GetBitmapHandle() const { return m_hbmStrip; }
  // The faded copy UpdateFadedImage made, null when there is none.
  HBITMAP GetFadedBitmapHandle() const { return m_hbmFaded; }
  BOOL IsReadOnly() const { return m_bFileReadOnly; }
  BOOL IsUserImagesList() const { return m_bUserImagesList; }
  BOOL IsShared() const { return m_bShared; }
  BOOL IsModified() const { return m_bModified; }
  BOOL IsGrayed() const { return m_bGrayed; }
  const CString& GetPath() const { return m_strUDLPath; }
  // The first image a resource contributed to the strip, -1 when none.
  int GetFirstImageOfResource(UINT uiResID) const;
  // The previous transparent colour; -1 means none.
  COLORREF SetTransparentColor(COLORREF clrTransparent);
  COLORREF GetTransparentColor() const { return m_clrTransparent; }
  // The colour at (x, y) of the strip as it is stored (pre-multiplied for
  // 32-bit strips), CLR_INVALID outside it.
  COLORREF GetPixel(int x, int y) const;
  // The alpha at (x, y), 0 outside the strip.
  BYTE GetAlpha(int x, int y) const;

  // Drawing: one BeginDraw, any number of DrawImage, one EndDraw.
  BOOL BeginDraw(CKitImageDrawState& ds, CSize sizeImageDest = CSize(0, 0), BOOL bFadeInactive = FALSE);
  BOOL DrawImage(CDC* pDC, int x, int y, int iImage, BOOL bHilite = FALSE, BOOL bDisabled = FALSE,
                 BOOL bIndeterminate = FALSE, BOOL bShadow = FALSE, BOOL bInactive = FALSE);
  void EndDraw(CKitImageDrawState& ds);

  // Editing. AddImage answers the new image's index, -1 on failure.
  int AddImage(HBITMAP hbmp, BOOL bSetBitPerPixel = FALSE);
  int AddIcon(HICON hIcon, BOOL bAlphaBlend = FALSE);
  BOOL UpdateImage(int iImage, HBITMAP hbmp);
  BOOL DeleteImage(int iImage);
  BOOL LoadFromImageList(HIMAGELIST hImageList);
  BOOL SetSingleImage();

  // Colours. The standard black, dark grey, light grey and white against the
  // button text, shadow, face and highlight colours.
  static COLORREF MapToSysColor(COLORREF color, BOOL bUseRGBQUAD = FALSE);
  static COLORREF MapFromSysColor(COLORREF color, BOOL bUseRGBQUAD = FALSE);
  // Replaces hbmp by a copy whose standard colours are mapped (from and to
  // -1) or whose from-coloured pixels become to.
  static BOOL MapBmpToSysColors(HBITMAP& hBitmap, BOOL bUseRGBQUAD = FALSE, COLORREF clrFrom = (COLORREF)-1,
                                COLORREF clrTo = (COLORREF)-1);
  // The same on the strip; a source colour needs a target.
  BOOL ReplaceColor(BOOL bUseRGBQUAD = FALSE, COLORREF clrFrom = (COLORREF)-1, COLORREF clrTo = (COLORREF)-1);
  // Channels times alpha / 255; only for 32-bit DIB sections.
  static BOOL PreMultiplyAlpha(HBITMAP hbmp);
  BOOL UpdateFadedImage();
  BOOL ConvertToGray(int nPercentage = -1);
  BOOL ShiftImageColors(COLORREF clrFrom, COLORREF clrTo);
  // Reverses every image left to right.
  BOOL Mirror();
  static BOOL MirrorBitmap(HBITMAP& hbmp, int cxImage);
  // Class-wide: images are mirrored for right-to-left frames.
  static void EnableMirroring(BOOL bEnable = TRUE) { m_bIsRTL = bEnable; }
  static BOOL IsRTL() { return m_bIsRTL; }

  // Output.
  BOOL Save(LPCTSTR lpszBmpFileName = nullptr);
  BOOL CopyImageToClipboard(int iImage);
  HICON ExtractIcon(int nIndex);
  // One image's mask, owned by the caller (transparent pixels white).
  HBITMAP GetMask(int iImage);
  static HRGN CreateRegionFromImage(HBITMAP bmp, COLORREF clrTransparent);

  BOOL CopyTo(CKitToolBarImages& imageList);
  // Makes the other strip a read-only view of this one's bitmap.
  void ShareImages(CKitToolBarImages& imageList);
  void Clear();

  static BOOL TransparentBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, CDC* pDcSrc, int nXSrc,
                             int nYSrc, COLORREF colorTransparent, int nWidthDest = -1, int nHeightDest = -1);
  static BOOL IsAlphaBlendSupported();
  // Fills the rectangle with the global light pattern brush.
  static void FillDitheredRect(CDC* pDC, const CRect& rect);
  static void ReleaseSharedResources();
  // How many drawing passes the program has opened so far; painting code
  // is measured by it (one pass per run of buttons on one strip).
  static long GetPassesBegun() { return m_nPassesBegun; }

  BOOL m_bMapToSysColors = TRUE;
  BOOL m_bAlwaysFade = FALSE;
  int m_nFadePercent = 130;

 protected:
  // Puts the bitmap on the open clipboard; the clipboard copy sends it here.
  virtual HANDLE SetClipboardBitmap(HBITMAP hbmp) { return ::SetClipboardData(CF_BITMAP, hbmp); }

 private:
  void UpdateCount();
  void DropFaded();
  // Takes over a 32-bit strip bitmap made by this class.
  void Adopt(HBITMAP hbm, uint32_t* bits, int cx, int cy);
  // Appends a loaded bitmap's pixels (mirrored when mirroring is on);
  // -1 and nothing changed on failure.
  int AppendBitmap(HBITMAP hbmp);
  BOOL LoadResources();
  BOOL IsAlpha() const { return m_nBitDepth == 32 && IsAlphaBlendSupported(); }
  COLORREF EffectiveTransparent() const { return IsAlpha() ? (COLORREF)-1 : m_clrTransparent; }
  void CreateMask(int iImage, BOOL bHilight, BOOL bHilightShadow);

  CSize m_sizeImage{16, 15};
  CSize m_sizeDraw{0, 0};
  HBITMAP m_hbmStrip = nullptr;
  uint32_t* m_pBits = nullptr;
  int m_cxStrip = 0, m_cyStrip = 0;
  HBITMAP m_hbmFaded = nullptr;
  uint32_t* m_pFadedBits = nullptr;
  BOOL m_bUserImagesList = FALSE;
  CString m_strUDLPath;
  BOOL m_bModified = FALSE;
  int m_nCount = 0;
  CList<UINT, UINT> m_lstResIds;
  CList<HINSTANCE, HINSTANCE> m_lstResModules;
  CMap<UINT, UINT, int, int> m_mapResFirstImage;
  BOOL m_bStretchPass = FALSE;
  HDC m_dcMem = nullptr;
  HBITMAP m_bmpMem = nullptr;
  HGDIOBJ m_pOldMemBitmap = nullptr;
  COLORREF m_clrTransparent = (COLORREF)-1;
  BOOL m_bFileReadOnly = FALSE;
  BOOL m_bShared = FALSE;
  COLORREF m_clrShadow = 0;
  BOOL m_bFadePass = FALSE;
  int m_nBitDepth = 0;
  BOOL m_bGrayed = FALSE;
  int m_nGrayPercent = 0;
  BOOL m_bInPass = FALSE;

  static BOOL m_bIsRTL;
  static long m_nPassesBegun;
};

// Ends the drawing pass another strip has open for as long as the object
// lives and opens it again afterwards: a glyph drawn from a strip of its own
// inside a button's drawing (a menu arrow, the chevron's marks) would
// otherwise need a second pass on the shared glyph DC.
class CKitImagePassPause {
 public:
  CKitImagePassPause();
  ~CKitImagePassPause();
  CKitImagePassPause(const CKitImagePassPause&) = delete;
  CKitImagePassPause& operator=(const CKitImagePassPause&) = delete;

 private:
  CKitToolBarImages* m_pOwner = nullptr;
  CKitImageDrawState* m_pState = nullptr;
  CSize m_sizeDest{0, 0};
  BOOL m_bFade = FALSE;
};
