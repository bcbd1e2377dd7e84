// The global user-interface record and the library's exit clean-up.
#include "kitglobals.h"

#include "kitfoundationneeds.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

#include <win/fontenum.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>

#ifndef VER_PLATFORM_WIN32_WINDOWS
#define VER_PLATFORM_WIN32_WINDOWS 1  // the 9x family; the platform never reports it
#endif

// Keeps the system colours, brushes, pens, fonts, text heights and platform facts that drawing
// code shares in one record built on first use. The constructor fills it through the same update
// methods that can be run again later when the scheme, the fonts or the monitors change. Optional
// platform services come from a separate table: the record copies some entries when it is built
// and the accessibility entries when that support is switched on, so an entry must be installed
// before that moment to take effect. Colour and font updates end by calling hooks from the
// foundation's needs, and library clean-up empties the record before it runs the other areas'
// hooks.
KitOptionalServices& KitGetOptionalServices() {
  // Layered windows are the platform's own; accessibility and themes are absent
  // until something installs them.
  static KitOptionalServices* table = [] {
    auto* t = new KitOptionalServices;
    t->pfnSetLayeredWindowAttributes = &::SetLayeredWindowAttributes;
    return t;
  }();
  return *table;
}

KitGlobalData& KitGetGlobalData() {
  // Built on first use and never destroyed by the run time's exit list: the
  // objects of other modules that read it while they are torn down would
  // otherwise meet a destroyed record. KitLibraryCleanUp frees its contents.
  static KitGlobalData* data = new KitGlobalData;
  return *data;
}

// Scales a menu font height to about two thirds and keeps its sign, because a negative LOGFONT
// height means character height and a positive one means cell height. For -11 the steps are 11 + 1
// = 12, times 2 = 24, divided by 3 = 8, so the answer is -8. The division comes last so that the
// rounding loss stays below one unit.
int KitSmallFontHeight(int nMenuHeight) {
  int h = (std::abs(nMenuHeight) + 1) * 2 / 3;
  return nMenuHeight < 0 ? -h : h;
}

// The colours come first, so the brushes and pens are made from fresh values. The hooks at the end
// of UpdateSysColors and UpdateFonts are also reached from here if they are already filled, at a
// time when the version flags below are not set yet.
KitGlobalData::KitGlobalData() {
  UpdateSysColors();
  UpdateFonts();
  UpdateScreenRect();
  sizeSmallIcon = CSize(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));

  OSVERSIONINFO ver{};
  // GetVersionEx checks this size to know which form of the structure it was given, so it must be
  // set before the call.
  ver.dwOSVersionInfoSize = sizeof(ver);
  ::GetVersionEx(&ver);
  bIsWindowsNT4 = ver.dwPlatformId == VER_PLATFORM_WIN32_NT && ver.dwMajorVersion < 5;
  bIsWindows9x = ver.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  // Passes from version 4.1 upwards, but not for NT 4. Version 4.0 fails on the minor number, 4.10
  // passes, and 5.0 passes on the major number alone.
  bIsAlphaSupported = (ver.dwMajorVersion > 4 || (ver.dwMajorVersion == 4 && ver.dwMinorVersion != 0)) && !bIsWindowsNT4;
  bIsRemoteSession = ver.dwPlatformId == VER_PLATFORM_WIN32_NT && ver.dwMajorVersion > 4
                         ? ::GetSystemMetrics(SM_REMOTESESSION) != 0
                         : FALSE;

  const KitOptionalServices& services = KitGetOptionalServices();
  // This is a copy made once: a theme function put into the table after the record is built does
  // not reach DrawParentBackground.
  pfnDrawThemeParentBackground = services.pfnDrawThemeParentBackground;
  pfnSetLayeredWindowAttributes = bIsAlphaSupported ? services.pfnSetLayeredWindowAttributes : nullptr;
}

KitGlobalData::~KitGlobalData() { CleanUp(); }

// Rereads the whole scheme and rebuilds what is derived from it. The bar colours are set equal to
// the button colours here, so a value of its own given to a bar colour is lost at each call.
void KitGlobalData::UpdateSysColors() {
  clrBtnFace = clrBarFace = ::GetSysColor(COLOR_BTNFACE);
  clrBtnShadow = clrBarShadow = ::GetSysColor(COLOR_BTNSHADOW);
  clrBtnDkShadow = clrBarDkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
  clrBtnLight = clrBarLight = ::GetSysColor(COLOR_3DLIGHT);
  clrBtnHilite = clrBarHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  clrBtnText = clrBarText = ::GetSysColor(COLOR_BTNTEXT);
  clrGrayedText = ::GetSysColor(COLOR_GRAYTEXT);
  clrWindowFrame = ::GetSysColor(COLOR_WINDOWFRAME);
  clrHilite = ::GetSysColor(COLOR_HIGHLIGHT);
  clrTextHilite = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  clrWindow = clrBarWindow = ::GetSysColor(COLOR_WINDOW);
  clrWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
  clrCaptionText = ::GetSysColor(COLOR_CAPTIONTEXT);
  clrMenuText = ::GetSysColor(COLOR_MENUTEXT);
  clrActiveCaption = ::GetSysColor(COLOR_ACTIVECAPTION);
  clrInactiveCaption = ::GetSysColor(COLOR_INACTIVECAPTION);
  clrActiveBorder = ::GetSysColor(COLOR_ACTIVEBORDER);
  clrInactiveBorder = ::GetSysColor(COLOR_INACTIVEBORDER);
  clrInactiveCaptionText = ::GetSysColor(COLOR_INACTIVECAPTIONTEXT);
  // The platform is a version 5 or later system, so the hot-tracking colour exists.
  clrHotText = ::GetSysColor(COLOR_HOTLIGHT);

  // These three brushes belong to the system and are only borrowed; they must not be deleted,
  // unlike the brushes built below.
  hbrBtnShadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
  hbrBtnHilite = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  hbrWindow = ::GetSysColorBrush(COLOR_WINDOW);

  // The old object goes first, because the wrapper has to be empty before it takes a new handle.
  // This is what lets the update run repeatedly without leaking GDI objects.
  auto solid = [](CBrush& br, COLORREF clr) {
    br.DeleteObject();
    br.CreateSolidBrush(clr);
  };
  auto pen = [](CPen& p, COLORREF clr) {
    p.DeleteObject();
    p.CreatePen(PS_SOLID, 1, clr);
  };
  solid(brBtnFace, clrBtnFace);
  solid(brBarFace, clrBarFace);
  solid(brActiveCaption, clrActiveCaption);
  solid(brInactiveCaption, clrInactiveCaption);
  solid(brHilite, clrHilite);
  solid(brBtnDkShadow, clrBtnDkShadow);
  solid(brWindow, clrWindow);
  pen(penHilite, clrHilite);
  pen(penBarFace, clrBarFace);
  pen(penBarShadow, clrBarShadow);

  HDC screen = ::GetDC(nullptr);
  nBitsPerPixel = ::GetDeviceCaps(screen, BITSPIXEL);

  brLight.DeleteObject();
  if (nBitsPerPixel > 8) {
    // The halfway point between two channel values, rounded towards the face colour: face 240 and
    // highlight 255 give 240 + 15 / 2 = 247. The difference is taken as int, so a highlight darker
    // than the face works too.
    auto mid = [](int face, int hilite) { return static_cast<BYTE>(face + (hilite - face) / 2); };
    brLight.CreateSolidBrush(RGB(mid(GetRValue(clrBtnFace), GetRValue(clrBtnHilite)),
                                 mid(GetGValue(clrBtnFace), GetGValue(clrBtnHilite)),
                                 mid(GetBValue(clrBtnFace), GetBValue(clrBtnHilite))));
  } else {
    // A checkerboard of face and highlight: the light area of a low-colour display.
    struct {
      BITMAPINFOHEADER header;
      // Two entries suffice for one bit per pixel: a 0 bit takes the face colour and a 1 bit the
      // highlight.
      RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 8;
    info.header.biHeight = 8;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    COLORREF hilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // RGBQUAD is ordered blue, green, red, the reverse of the red-first COLORREF, so the channels
    // are placed one by one.
    info.colors[0] = {GetBValue(clrBtnFace), GetGValue(clrBtnFace), GetRValue(clrBtnFace), 0};
    info.colors[1] = {GetBValue(hilite), GetGValue(hilite), GetRValue(hilite), 0};
    DWORD rows[8];
    // Each bitmap row is padded to four bytes, hence one DWORD per row, with the eight pixels in
    // its first byte in memory. 0xAA is 10101010 and 0x55 is 01010101, so neighbouring rows are
    // shifted by one pixel and form the checkerboard.
    for (int i = 0; i < 8; ++i) rows[i] = (i % 2 == 0) ? 0xAA : 0x55;
    HBITMAP bmp = ::CreateDIBitmap(screen, &info.header, CBM_INIT, rows, reinterpret_cast<BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS);
    if (bmp) {
      // The wrapper deletes the bitmap at the end of this block. That does not harm the brush,
      // since GDI keeps its own copy of the pattern.
      CBitmap bitmap;
      bitmap.Attach(bmp);
      brLight.CreatePatternBrush(&bitmap);
    }
  }
  ::ReleaseDC(nullptr, screen);

  // Recognised by its colours alone: a pure white light edge on a pure black button face.
  bIsBlackHighContrast = ::GetSysColor(COLOR_3DLIGHT) == RGB(255, 255, 255) && ::GetSysColor(COLOR_BTNFACE) == 0;
  // What was drawn in the old scheme is made again: the menu glyphs on next
  // use, and what the areas above keep.
  CMenuImages::CleanUp();
  if (auto changed = KitGetFoundationNeeds().sysColorsChanged) changed();
}

namespace {

int CALLBACK findFace(const LOGFONT* lf, const TEXTMETRIC*, DWORD, LPARAM lParam) {
  // Stop at the first family whose name is the one asked for.
  return ::strcasecmp(lf->lfFaceName, reinterpret_cast<const char*>(lParam)) == 0 ? 0 : 1;
}

// Clearing the whole field and copying at most LF_FACESIZE - 1 characters keeps the name
// terminated, and no remains of a longer earlier name stay behind it.
void setFace(LOGFONT& lf, const char* face) {
  std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
}

void remake(CFont& font, const LOGFONT& lf) {
  font.DeleteObject();
  font.CreateFontIndirect(&lf);
}

}  // namespace

// Rebuilds the whole font set from the system's menu and status font settings. One LOGFONT is
// carried through the steps and changed for each font, so the order matters: a field altered for
// one font has to be put back before the next one is made.
void KitGlobalData::UpdateFonts() {
  for (CFont* f : {&fontRegular, &fontStatus, &fontBold, &fontUnderline, &fontVert, &fontSmall, &fontMarlett})
    f->DeleteObject();

  NONCLIENTMETRICS info{};
  info.cbSize = sizeof(info);
  ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(info), &info, 0);

  LOGFONT lf{};
  HDC screen = ::GetDC(nullptr);
  // The character set comes from the screen DC rather than from the menu font; the menu font's own
  // set only decides below whether its face is replaced.
  lf.lfCharSet = static_cast<BYTE>(::GetTextCharsetInfo(screen, nullptr, 0));
  ::ReleaseDC(nullptr, screen);
  lf.lfHeight = info.lfMenuFont.lfHeight;
  lf.lfWeight = info.lfMenuFont.lfWeight;
  lf.lfItalic = info.lfMenuFont.lfItalic;
  std::memcpy(lf.lfFaceName, info.lfMenuFont.lfFaceName, sizeof(lf.lfFaceName));

  BYTE menuSet = info.lfMenuFont.lfCharSet;
  // For these general character sets the menu's face gives way to Tahoma, or to MS Sans Serif
  // where Tahoma is not installed. With another character set the user's menu face stays, as the
  // fixed faces may lack its glyphs.
  if (menuSet == ANSI_CHARSET || menuSet == DEFAULT_CHARSET || menuSet == SYMBOL_CHARSET) {
    HDC dc = ::GetDC(nullptr);
    // The walk stops (answers 0) only when it met the face.
    BOOL found = ::EnumFontFamilies(dc, nullptr, findFace, reinterpret_cast<LPARAM>("Tahoma")) == 0;
    ::ReleaseDC(nullptr, dc);
    setFace(lf, found ? "Tahoma" : "MS Sans Serif");
  }

  remake(fontRegular, lf);

  LONG height = lf.lfHeight;
  lf.lfHeight = KitSmallFontHeight(height);
  remake(fontSmall, lf);
  // The full height goes back in, since the status, underlined and bold fonts below are of normal
  // size.
  lf.lfHeight = height;

  ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(info), &info, 0);
  // The status font takes only weight and slant from the system's status setting; face and height
  // remain those of the menu font.
  lf.lfWeight = info.lfStatusFont.lfWeight;
  lf.lfItalic = info.lfStatusFont.lfItalic;
  remake(fontStatus, lf);

  lf.lfWeight = info.lfMenuFont.lfWeight;
  lf.lfItalic = info.lfMenuFont.lfItalic;
  lf.lfUnderline = TRUE;
  remake(fontUnderline, lf);
  // Cleared before the bold font is made, which would otherwise be underlined too, as would the
  // Marlett copy.
  lf.lfUnderline = FALSE;
  lf.lfWeight = FW_BOLD;
  remake(fontBold, lf);

  {
    // A copy, so the symbol settings do not leak into the shared LOGFONT. It starts from the bold
    // state, which is why the weight is reset to 0, the default. The height follows the menu check
    // mark: a check height of 15 gives 14.
    LOGFONT marlett = lf;
    marlett.lfCharSet = SYMBOL_CHARSET;
    marlett.lfWeight = 0;
    marlett.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK) - 1;
    setFace(marlett, "Marlett");
    remake(fontMarlett, marlett);
  }

  CFont gui;
  LOGFONT vert{};
  // The stock font only supplies the starting fields for the vertical font. If it cannot be read,
  // fontVert stays empty and UpdateTextMetrics copes with that.
  if (gui.CreateStockObject(DEFAULT_GUI_FONT) && gui.GetLogFont(&vert) != 0) {
    vert.lfOrientation = 900;
    vert.lfEscapement = 2700;
    vert.lfHeight = info.lfMenuFont.lfHeight;
    vert.lfWeight = info.lfMenuFont.lfWeight;
    vert.lfItalic = info.lfMenuFont.lfItalic;
    setFace(vert, "Arial");
    remake(fontVert, vert);
  }
  gui.Detach();  // stock objects are never deleted

  // Must follow the creation of the fonts, because the text heights are measured from them, and
  // must precede the hook, so that listeners find the new heights.
  UpdateTextMetrics();
  // The controls of the toolbars' buttons still hold the fonts just deleted.
  if (void (*toolbars)() = KitGetFoundationNeeds().fontsChanged) toolbars();
}

// Measures both text heights as font height plus 2; a font 13 high gives 15. Without a regular
// font the stock GUI font is measured, and without a vertical font the horizontal one stays
// selected and serves for both.
void KitGlobalData::UpdateTextMetrics() {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, fontRegular.GetSafeHandle() ? fontRegular.GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  nTextHeightHorz = tm.tmHeight + 2;
  if (fontVert.GetSafeHandle()) ::SelectObject(dc, fontVert.GetSafeHandle());
  ::GetTextMetrics(dc, &tm);
  nTextHeightVert = tm.tmHeight + 2;
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
}

// Replaces the horizontal set (regular, underlined, bold) or the vertical font alone. The caller's
// LOGFONT is used as working space for the variants: its weight is put back, and its underline
// flag ends up cleared. A null pointer changes nothing. Each failure answers FALSE before the text
// heights are measured again.
BOOL KitGlobalData::SetMenuFont(LOGFONT* lpLogFont, BOOL bHorz) {
  if (!lpLogFont) return FALSE;
  if (bHorz) {
    fontRegular.DeleteObject();
    if (!fontRegular.CreateFontIndirect(lpLogFont)) return FALSE;
    LONG weight = lpLogFont->lfWeight;
    fontUnderline.DeleteObject();
    lpLogFont->lfUnderline = TRUE;
    fontUnderline.CreateFontIndirect(lpLogFont);
    lpLogFont->lfUnderline = FALSE;
    fontBold.DeleteObject();
    lpLogFont->lfWeight = FW_BOLD;
    BOOL bold = fontBold.CreateFontIndirect(lpLogFont);
    lpLogFont->lfWeight = weight;
    if (!bold) return FALSE;
  } else {
    fontVert.DeleteObject();
    if (!fontVert.CreateFontIndirect(lpLogFont)) return FALSE;
  }
  UpdateTextMetrics();
  return TRUE;
}

namespace {
BOOL CALLBACK growByMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM lParam) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (::GetMonitorInfo(monitor, &mi)) {
    // Widens the running rectangle to take in this monitor's work area. With work areas
    // (0,0,1920,1040) and (-1280,0,0,1024) the result is (-1280,0,1920,1040). A monitor that
    // cannot be queried is passed over, and the walk goes on.
    CRect* r = reinterpret_cast<CRect*>(lParam);
    r->left = std::min(r->left, mi.rcWork.left);
    r->top = std::min(r->top, mi.rcWork.top);
    r->right = std::max(r->right, mi.rcWork.right);
    r->bottom = std::max(r->bottom, mi.rcWork.bottom);
  }
  return TRUE;
}
}  // namespace

BOOL KitGlobalData::UpdateScreenRect() {
  // The union starts from the empty rectangle at the origin, so a repeated call forgets monitors
  // that have since been removed.
  rectVirtual.SetRectEmpty();
  if (!::EnumDisplayMonitors(nullptr, nullptr, growByMonitor, reinterpret_cast<LPARAM>(&rectVirtual)))
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rectVirtual, 0);
  return TRUE;
}

// Answers from the record for the indexes it keeps and asks the system for the rest. Cached
// answers are as old as the last UpdateSysColors call.
COLORREF KitGlobalData::GetCachedSysColor(int nIndex) const {
  switch (nIndex) {
    case COLOR_ACTIVECAPTION: return clrActiveCaption;
    case COLOR_INACTIVECAPTION: return clrInactiveCaption;
    case COLOR_WINDOW: return clrWindow;
    case COLOR_WINDOWFRAME: return clrWindowFrame;
    case COLOR_MENUTEXT: return clrMenuText;
    case COLOR_WINDOWTEXT: return clrWindowText;
    case COLOR_CAPTIONTEXT: return clrCaptionText;
    case COLOR_ACTIVEBORDER: return clrActiveBorder;
    case COLOR_INACTIVEBORDER: return clrInactiveBorder;
    case COLOR_HIGHLIGHT: return clrHilite;
    case COLOR_HIGHLIGHTTEXT: return clrTextHilite;
    case COLOR_BTNFACE: return clrBtnFace;
    case COLOR_BTNSHADOW: return clrBtnShadow;
    case COLOR_GRAYTEXT: return clrGrayedText;
    case COLOR_BTNTEXT: return clrBtnText;
    case COLOR_INACTIVECAPTIONTEXT: return clrInactiveCaptionText;
    case COLOR_BTNHIGHLIGHT: return clrBtnHilite;
    case COLOR_3DDKSHADOW: return clrBtnDkShadow;
    case COLOR_3DLIGHT: return clrBtnLight;
    default: return ::GetSysColor(nIndex);
  }
}

// Lets the parent paint what lies behind a child window, first through the theme function and, if
// that is absent or fails, by sending the parent an erase message. The answer is TRUE only if one
// of the two reports that it painted.
BOOL KitGlobalData::DrawParentBackground(CWnd* pWnd, CDC* pDC, LPRECT lpRect) {
  if (!pWnd || !pDC || !pWnd->GetSafeHwnd()) return FALSE;
  CRgn clip;
  if (lpRect) {
    clip.CreateRectRgnIndirect(lpRect);
    pDC->SelectClipRgn(&clip);
  }
  BOOL painted = FALSE;
  if (pfnDrawThemeParentBackground)
    painted = pfnDrawThemeParentBackground(pWnd->GetSafeHwnd(), pDC->GetSafeHdc(), lpRect) == S_OK;
  if (!painted) {
    HWND parent = ::GetParent(pWnd->GetSafeHwnd());
    if (parent) {
      POINT pt{0, 0};
      ::MapWindowPoints(pWnd->GetSafeHwnd(), parent, &pt, 1);
      // The parent draws in its own client coordinates, so the origin is moved by the child's
      // position. For a child at (10,20) the parent's point (10,20) then lands on the child's
      // (0,0). The old origin is put back after the message.
      CPoint old = pDC->OffsetWindowOrg(pt.x, pt.y);
      painted = ::SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), 0) != 0;
      pDC->SetWindowOrg(old);
    }
  }
  // This removes the clip region altogether instead of bringing back an earlier one, so a caller
  // that had its own must select it again.
  if (lpRect) pDC->SelectClipRgn(nullptr);
  return painted;
}

BOOL KitGlobalData::SetLayeredAttrib(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  return pfnSetLayeredWindowAttributes ? pfnSetLayeredWindowAttributes(hwnd, crKey, bAlpha, dwFlags) : FALSE;
}

// Reads the service table at the time of the call, so services installed after the record was
// built are found. The event function is taken only when the object function is present.
void KitGlobalData::EnableAccessibilitySupport(BOOL bEnable) {
  const KitOptionalServices& services = KitGetOptionalServices();
  if (!bEnable) {
    pfnGetAccObjectLresult = nullptr;
    return;
  }
  pfnGetAccObjectLresult = services.pfnGetAccObjectLresult;
  if (!pfnGetAccObjectLresult) return;
  pfnNotifyWinEvent = services.pfnNotifyWinEvent;
}

// Answers 0, meaning no object, while accessibility support is off.
LRESULT KitGlobalData::GetAccObjectResult(void* pRequest, LPARAM value) {
  return pfnGetAccObjectLresult ? pfnGetAccObjectLresult(pRequest, value) : 0;
}

LRESULT KitGlobalData::NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild) {
  if (!pfnNotifyWinEvent) return 0;
  pfnNotifyWinEvent(event, hwnd, idObject, idChild);
  return 0;
}


// Walks up from the window to the nearest frame above it; the window itself is not tested. At each
// step the floating-frame hook may name an owner in place of the real parent. The answer is null
// when the chain ends without a frame.
CFrameWnd* KitGetParentFrame(CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return nullptr;
  for (CWnd* wnd = pWnd;;) {
    // A floating frame is a top-level window: its bar belongs to the frame
    // that owns it.
    CFrameWnd* owner = nullptr;
    const KitFloatingFrameOwner floating = KitGetFoundationNeeds().floatingFrameOwner;
    CWnd* next = floating && floating(wnd, &owner) ? owner : wnd->GetParent();
    if (!next) return nullptr;
    if (next->IsFrameWnd()) return static_cast<CFrameWnd*>(next);
    wnd = next;
  }
}

CString KitGlobalData::RegisterWindowClass(LPCTSTR lpszClassNamePrefix) {
  HINSTANCE instance = AfxGetInstanceHandle();
  HCURSOR cursor = ::LoadCursor(nullptr, IDC_ARROW);
  HBRUSH background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  CString name;
  // The class settings are part of the name, so equal requests give the same name and find the
  // class already registered. CS_DBLCLKS prints as 8 and the background, COLOR_BTNFACE + 1 = 16,
  // as 10 in hex.
  name.Format("%s:%x:%x:%x:%x", lpszClassNamePrefix ? lpszClassNamePrefix : "",
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(instance)), static_cast<unsigned>(CS_DBLCLKS),
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(cursor)),
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(background)));
  WNDCLASS wc{};
  if (::GetClassInfo(instance, name, &wc)) return name;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  // Failure is thrown as a resource exception, so a name that is returned belongs to a registered
  // class.
  if (!::RegisterClass(&wc)) AfxThrowResourceException();
  return name;
}

// Also clears the service pointers, so later calls to the wrappers above fall back to their plain
// answers instead of calling out. A second run finds empty wrappers and null pointers and does
// nothing more.
void KitGlobalData::CleanUp() {
  brLight.DeleteObject();
  for (CFont* f : {&fontRegular, &fontBold, &fontUnderline, &fontVert, &fontStatus}) f->DeleteObject();
  hinstUxTheme = hinstUser32 = hinstAccessibility = nullptr;
  pfnSetLayeredWindowAttributes = nullptr;
  pfnGetAccObjectLresult = nullptr;
  pfnNotifyWinEvent = nullptr;
  pfnDrawThemeParentBackground = nullptr;
}

void KitLibraryCleanUp() {
  // The shared record is emptied first, so the area hooks below run without its fonts and
  // services.
  globalData.CleanUp();
  const KitFoundationNeeds& needs = KitGetFoundationNeeds();
  // A program of a few areas alone has no hook of the areas it lacks.
  for (void (*area)() : {needs.cleanUpToolbars, needs.cleanUpFrames, needs.cleanUpDocking})
    if (area != nullptr) area();
  CMenuImages::CleanUp();
  CKitVisualManager::DestroyInstance(TRUE);
}
