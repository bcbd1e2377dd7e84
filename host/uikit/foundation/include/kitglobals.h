// The framework's process-wide user-interface record: cached system colours
// with the brushes and pens made from them, the bar and menu fonts, metrics,
// operating-system flags and the optional services every bar, menu and look
// reads. One instance, built on first use behind the name `globalData`, so
// no other start-up object has to be constructed before it.
#pragma once

#include <mfc.h>

// Optional services. Nothing is loaded by name: the entry points come from
// one process-wide table that the platform fills (layered windows), that a
// theme provider fills when one is installed, and that tests swap.
typedef void* HTHEME;
struct KitOptionalServices {
  BOOL(WINAPI* pfnSetLayeredWindowAttributes)(HWND, COLORREF, BYTE, DWORD) = nullptr;
  void(WINAPI* pfnNotifyWinEvent)(DWORD, HWND, LONG, LONG) = nullptr;
  LRESULT (*pfnGetAccObjectLresult)(void*, LPARAM) = nullptr;
  HRESULT(WINAPI* pfnDrawThemeParentBackground)(HWND, HDC, const RECT*) = nullptr;
  HTHEME(WINAPI* pfnOpenThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* pfnCloseThemeData)(HTHEME) = nullptr;
  HRESULT(WINAPI* pfnDrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* pfnGetThemeColor)(HTHEME, int, int, int, COLORREF*) = nullptr;
  COLORREF(WINAPI* pfnGetThemeSysColor)(HTHEME, int) = nullptr;
  HRESULT(WINAPI* pfnGetCurrentThemeName)(LPWSTR, int, LPWSTR, int, LPWSTR, int) = nullptr;
  HTHEME(WINAPI* pfnGetWindowTheme)(HWND) = nullptr;
};
// The process's table; its defaults are what this platform offers.
KitOptionalServices& KitGetOptionalServices();

struct KitGlobalData {
  KitGlobalData();
  ~KitGlobalData();
  KitGlobalData(const KitGlobalData&) = delete;
  KitGlobalData& operator=(const KitGlobalData&) = delete;

  // Brushes owned by the system (never deleted).
  HBRUSH hbrBtnHilite = nullptr;
  HBRUSH hbrBtnShadow = nullptr;
  HBRUSH hbrWindow = nullptr;

  COLORREF clrBtnFace = 0, clrBtnShadow = 0, clrBtnHilite = 0, clrBtnText = 0, clrWindowFrame = 0,
           clrBtnDkShadow = 0, clrBtnLight = 0, clrGrayedText = 0, clrHilite = 0, clrTextHilite = 0,
           clrHotText = 0;
  COLORREF clrBarWindow = 0, clrBarFace = 0, clrBarShadow = 0, clrBarHilite = 0, clrBarDkShadow = 0,
           clrBarLight = 0, clrBarText = 0;
  COLORREF clrWindow = 0, clrWindowText = 0, clrCaptionText = 0, clrMenuText = 0, clrActiveCaption = 0,
           clrInactiveCaption = 0, clrInactiveCaptionText = 0, clrActiveBorder = 0, clrInactiveBorder = 0;

  CBrush brBtnFace, brHilite, brLight, brBtnDkShadow, brActiveCaption, brInactiveCaption, brWindow, brBarFace;
  CPen penHilite, penBarFace, penBarShadow;

  // Shared cursors and icon: loaded by the first part that needs each.
  HCURSOR hcurSizeHorz = nullptr, hcurSizeVert = nullptr, hcurHand = nullptr, hcurSizeAll = nullptr,
          hcurMoveTab = nullptr, hcurNoMoveTab = nullptr, hcurCalendarSelect = nullptr;
  HICON hiconToolDefault = nullptr;

  CSize sizeSmallIcon;
  CFont fontRegular, fontStatus, fontBold, fontUnderline, fontVert, fontSmall, fontMarlett;

  BOOL bIsWindowsNT4 = FALSE;
  BOOL bIsWindows9x = FALSE;
  int nBitsPerPixel = 0;
  BOOL bIsRemoteSession = FALSE;
  BOOL bIsAlphaSupported = FALSE;
  int nDragFrameThicknessFloat = 4;
  int nDragFrameThicknessDock = 3;
  int nAutoHideButtonSpacing = 14;
  int nAutoHideButtonMargin = 4;
  int nMaxDockedAreaPercent = 50;
  int nMaxToolTipWidth = -1;
  BOOL bIsBlackHighContrast = FALSE;
  BOOL bUseHighColorImages = TRUE;
  CRect rectVirtual;
  int nTextHeightHorz = 0, nTextHeightVert = 0;

  // No module is ever loaded by name here, so these stay NULL; the entry
  // points below come from the optional-services table instead.
  HINSTANCE hinstUxTheme = nullptr, hinstUser32 = nullptr, hinstAccessibility = nullptr;
  BOOL(WINAPI* pfnSetLayeredWindowAttributes)(HWND, COLORREF, BYTE, DWORD) = nullptr;
  LRESULT (*pfnGetAccObjectLresult)(void*, LPARAM) = nullptr;
  void(WINAPI* pfnNotifyWinEvent)(DWORD, HWND, LONG, LONG) = nullptr;
  HRESULT(WINAPI* pfnDrawThemeParentBackground)(HWND, HDC, const RECT*) = nullptr;

  void UpdateSysColors();
  void UpdateFonts();
  BOOL UpdateScreenRect();
  void UpdateTextMetrics();
  BOOL SetMenuFont(LOGFONT* lpLogFont, BOOL bHorz);
  int GetTextHeight(BOOL bHorz = TRUE) const { return bHorz ? nTextHeightHorz : nTextHeightVert; }
  COLORREF GetCachedSysColor(int nIndex) const;
  BOOL DrawParentBackground(CWnd* pWnd, CDC* pDC, LPRECT lpRect = nullptr);
  BOOL SetLayeredAttrib(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
  BOOL IsWindowsLayerSupportAvailable() const { return pfnSetLayeredWindowAttributes != nullptr; }
  void EnableAccessibilitySupport(BOOL bEnable = TRUE);
  BOOL IsAccessibilitySupport() const { return pfnGetAccObjectLresult != nullptr; }
  LRESULT GetAccObjectResult(void* pRequest, LPARAM value);
  LRESULT NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild);
  BOOL CanUseHighColorImages() const { return bUseHighColorImages && nBitsPerPixel >= 16 && !bIsBlackHighContrast; }
  CString RegisterWindowClass(LPCTSTR lpszClassNamePrefix);
  void CleanUp();
};

// The one record, made the first time anyone asks.
KitGlobalData& KitGetGlobalData();
#define globalData (KitGetGlobalData())

// The library's exit clean-up: globalData's fonts and entries, then each
// area's own part (KitFoundationNeeds: the toolbars', the frames', the
// docking code's), then the menu glyphs and the look the framework made.
void KitLibraryCleanUp();

// Tells whether a window is a floating frame and, when it is, the frame it
// belongs to. The docking code fills it at the install (one of the
// foundation's needs, KitFoundationNeeds::floatingFrameOwner).
using KitFloatingFrameOwner = BOOL (*)(CWnd* pWnd, CFrameWnd** ppOwner);

// The frame that owns a window, seeing through floating mini frames to the
// frame their bar belongs to; null for a window without a frame or without
// a window at all.
CFrameWnd* KitGetParentFrame(CWnd* pWnd);

// The small font's height for a menu font height: two thirds of |h| + 1, with h's sign.
int KitSmallFontHeight(int nMenuHeight);
