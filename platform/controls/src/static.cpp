// The "Static" class: text with alignment and prefix, icons, bitmaps,
// rectangles and frames (etched, sunken), owner-drawn statics, SS_NOTIFY.
#include <cstdlib>

#include "controls_internal.h"

namespace nv::controls {

namespace {

// Keeps a font and an image for each static control and draws the control according to the kind
// held in its style bits. StaticProc fetches the state and answers messages; painting goes through
// Paint, which picks text, image, rectangle, frame, etched line or a request to the parent. Every
// change of image passes through SetImage, which also resizes the window and asks for a repaint.
// The text isn't held in the state but read back from the window at each paint.
struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_ICON;
};

// The kind is a number within the mask, not a set of flags, so it must be compared whole. SS_ICON
// is 3, which contains the bits of SS_CENTER (1) and SS_RIGHT (2).
UINT TypeOf(DWORD style) { return style & SS_TYPEMASK; }

// Yields 0 by 0 for a null image or a bitmap that can't be queried. Icons and cursors start from
// the system icon size and take their real size only from a colour bitmap, so a monochrome one
// keeps the system size.
void ImageSize(HANDLE image, UINT type, int* w, int* h) {
  *w = *h = 0;
  if (!image) return;
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    *w = GetSystemMetrics(SM_CXICON);
    *h = GetSystemMetrics(SM_CYICON);
    ICONINFO ii{};
    if (GetIconInfo(static_cast<HICON>(image), &ii)) {
      BITMAP bm{};
      if (ii.hbmColor && GetObject(ii.hbmColor, sizeof bm, &bm)) {
        *w = bm.bmWidth;
        *h = bm.bmHeight;
      }
      // GetIconInfo creates new bitmaps for the caller, so both must be deleted or each
      // measurement leaks GDI objects.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
    return;
  }
  BITMAP bm{};
  if (GetObject(image, sizeof bm, &bm)) {
    *w = bm.bmWidth;
    *h = bm.bmHeight;
  }
}

// An image static takes the size of its image unless told otherwise.
void FitToImage(HWND hwnd, StaticState* s) {
  DWORD style = StyleOf(hwnd);
  // With either style the window keeps the size it was given.
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  int w, h;
  ImageSize(s->image, s->imageType, &w, &h);
  // A cleared or unmeasurable image reports zero, and the window then keeps its present size
  // instead of collapsing.
  if (w > 0 && h > 0)
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The old handle goes back to the caller and is not destroyed here. Image and type are both stored
// before FitToImage, which measures from them.
HANDLE SetImage(HWND hwnd, StaticState* s, UINT type, HANDLE image) {
  HANDLE old = s->image;
  s->image = image;
  s->imageType = type;
  FitToImage(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

void PaintText(HWND hwnd, StaticState* s, HDC hdc, RECT r, DWORD style) {
  HBRUSH bg = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  if (bg) FillRect(hdc, &r, bg);
  std::string text = WindowText(hwnd);
  if (text.empty()) return;
  UINT f = DT_NOCLIP;
  // This switch sets the base layout; the style checks after it adjust that value, so their order
  // matters.
  switch (TypeOf(style)) {
    case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: f |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: f |= DT_LEFT | DT_EXPANDTABS; break;
    default: f |= DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
  }
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  // DrawText honours DT_VCENTER only for a single line, so word breaking is taken out. SS_CENTER
  // with SS_CENTERIMAGE begins as DT_CENTER and DT_WORDBREAK and ends as DT_CENTER, DT_SINGLELINE
  // and DT_VCENTER.
  if (style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // An ellipsis needs text confined to the rectangle, hence the removal of DT_NOCLIP set at the
  // start.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: f = (f & ~DT_NOCLIP) | DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: f = (f & ~DT_NOCLIP) | DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: f = (f & ~DT_NOCLIP) | DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
  }
  if (style & SS_EDITCONTROL) f |= DT_EDITCONTROL;
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  // Set after ControlBrush has been given the device context, so grey replaces any text colour
  // chosen there.
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(hdc, text.c_str(), -1, &r, f);
  SelectObject(hdc, old);
}

void PaintImage(HWND hwnd, StaticState* s, HDC hdc, RECT r, DWORD style) {
  HBRUSH bg = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  if (bg) FillRect(hdc, &r, bg);
  if (!s->image) return;
  int w, h;
  ImageSize(s->image, s->imageType, &w, &h);
  int x = r.left, y = r.top;
  if (style & SS_CENTERIMAGE) {
    // A 32 pixel image in a 100 pixel wide area starts at 34. In a 20 pixel area the offset is -6,
    // so an oversized image loses the same amount on both sides.
    x = r.left + ((r.right - r.left) - w) / 2;
    y = r.top + ((r.bottom - r.top) - h) / 2;
  }
  UINT state = IsWindowEnabled(hwnd) ? DSS_NORMAL : DSS_DISABLED;
  if (s->imageType == IMAGE_BITMAP) {
    DrawState(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(s->image), 0, x, y, w, h, DST_BITMAP | state);
  } else {
    DrawIconEx(hdc, x, y, static_cast<HICON>(s->image), w, h, 0, nullptr, 0x0003 /* DI_NORMAL */);
  }
}

void Paint(HWND hwnd, StaticState* s, HDC hdc) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = StyleOf(hwnd);
  if (style & SS_SUNKEN) {
    // BF_ADJUST shrinks r to the inside of the edge, so whatever is drawn next doesn't cover it.
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  switch (TypeOf(style)) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      PaintText(hwnd, s, hdc, r, style);
      break;
    case SS_ICON:
    case SS_BITMAP:
    case SS_ENHMETAFILE:
      PaintImage(hwnd, s, hdc, r, style);
      break;
    case SS_BLACKRECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYRECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ETCHEDHORZ: {
      // An etched edge is two pixels thick, so the line takes a two pixel strip at the top
      // whatever the height of the control.
      RECT line{r.left, r.top, r.right, r.top + 2};
      DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT line{r.left, r.top, r.left + 2, r.bottom};
      DrawEdge(hdc, &line, EDGE_ETCHED, BF_LEFT);
      break;
    }
    case SS_ETCHEDFRAME: DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT); break;
    case SS_OWNERDRAW: {
      // The returned brush goes unused because filling the area is left to the parent's drawing.
      ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = hdc;
      dis.rcItem = r;
      HWND parent = NotifyTarget(hwnd);
      // SendMessage returns only after the parent has handled the message, so passing the address
      // of a local structure is sound. Without a parent to notify nothing is drawn.
      if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      break;
    }
    default:  // SS_USERITEM and unknown kinds draw nothing of their own
      break;
  }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  StaticState* s = Lifecycle<StaticState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  // Style is read afresh for each message, so a style changed at run time counts from the next
  // message on.
  DWORD style = StyleOf(hwnd);
  UINT type = TypeOf(style);
  switch (msg) {
    case WM_CREATE: {
      // An icon or bitmap static names its image by its text: a resource of
      // the creating module.
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      if ((type == SS_ICON || type == SS_BITMAP) && cs && cs->lpszName) {
        LPCSTR name = cs->lpszName;
        // "#101" becomes resource number 101. The IS_INTRESOURCE test must come first, since a
        // numeric name is not a pointer and can't be read; the same holds for the empty-name test
        // below.
        if (!IS_INTRESOURCE(name) && name[0] == '#') name = MAKEINTRESOURCE(atoi(name + 1));
        if (IS_INTRESOURCE(name) || *name) {
          if (type == SS_ICON) {
            HICON icon = LoadIcon(cs->hInstance, name);
            // An image that fails to load leaves the control empty, and creation still succeeds.
            if (icon) SetImage(hwnd, s, IMAGE_ICON, icon);
          } else {
            HANDLE bmp = LoadImage(cs->hInstance, name, IMAGE_BITMAP, 0, 0, 0);
            if (bmp) SetImage(hwnd, s, IMAGE_BITMAP, bmp);
          }
        }
      }
      return 0;
    }
    case WM_NCHITTEST:
      // Without SS_NOTIFY a static lets clicks through to what lies below.
      if (!(style & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      // Both client and non-client presses count as clicks, and the press is consumed even when no
      // notification is sent.
      if (style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (style & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
    case WM_ERASEBKGND:
      // Reports the background as dealt with, so it isn't erased before painting; text and image
      // kinds fill it themselves in the paint step, which avoids flicker.
      return 1;
    case WM_ENABLE:
      if (style & SS_NOTIFY) Notify(hwnd, wp ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
      if (type == SS_ICON || type == SS_BITMAP) {
        // The text of an image static names a resource; plain text is kept too.
        return DefWindowProc(hwnd, msg, wp, lp);
      }
      // The default procedure must store the text before the repaint, because PaintText reads it
      // back from the window.
      LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetImage(hwnd, s, IMAGE_ICON, reinterpret_cast<HANDLE>(wp)));
    case STM_GETICON:
      // Only an image stored as an icon is returned; one set as a cursor or bitmap gives 0 here
      // and is reached through STM_GETIMAGE with its own type.
      return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE:
      // An unsupported type returns before SetImage, so the current image stays in place.
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON && wp != IMAGE_CURSOR) return 0;
      return reinterpret_cast<LRESULT>(SetImage(hwnd, s, static_cast<UINT>(wp), reinterpret_cast<HANDLE>(lp)));
    case STM_GETIMAGE:
      return s->imageType == wp ? reinterpret_cast<LRESULT>(s->image) : 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace nv::controls
