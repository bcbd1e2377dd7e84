// The non-client area: frame metrics, hit testing, default frame and caption
// drawing, caption buttons, and the size and move loop.
#include <algorithm>
#include <atomic>
#include <vector>

#include <win/assert.h>
#include <win/userhooks.h>

#include "user_internal.h"

namespace nv {

namespace {
// Each hook starts null, which means nothing is installed. Callers load a hook once into a local,
// then test and call that copy, so a change on another thread cannot slip between the test and the
// call.
std::atomic<void (*)()> g_classLoader{nullptr};
std::atomic<void (*)(HWND, HDC)> g_scrollPaint{nullptr};
std::atomic<void (*)(HWND, int, POINT)> g_scrollTrack{nullptr};
std::atomic<void (*)(HWND)> g_scrollDestroyed{nullptr};
}  // namespace

void SetClassLoader(void (*loader)()) { g_classLoader = loader; }

// A null member switches that hook off. The three stores are separate, so another thread can
// briefly see a new paint hook beside an old track hook.
void SetScrollBarHooks(const ScrollBarHooks& hooks) {
  g_scrollPaint = hooks.paint;
  g_scrollTrack = hooks.track;
  g_scrollDestroyed = hooks.destroyed;
}

namespace user {

void RunClassLoader() {
  if (auto f = g_classLoader.load()) f();
}

void ScrollStateDestroyed(HWND hwnd) {
  if (auto f = g_scrollDestroyed.load()) f(hwnd);
}

}  // namespace user

}  // namespace nv

namespace nv::user {

namespace {

// A copy of what drawing and hit testing need, taken in one go by GetNc so that the code using it
// can send messages without holding the lock. Both rectangles are in screen coordinates; subtract
// the corner of wnd to get window coordinates.
struct NcInfo {
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT wnd{};     // screen
  RECT client{};  // screen
  bool menu = false;
  bool active = false;
  bool hasIcon = false;
  std::string text;
};

// Copies the window's state under the lock and releases it on return, so the copy can go out of
// date as soon as messages run. An unknown handle gives false and leaves nc as it was.
bool GetNc(HWND hwnd, NcInfo* nc) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  nc->style = w->style;
  nc->exStyle = w->exStyle;
  nc->wnd = ScreenWindowRectLocked(w);
  nc->client = ScreenClientRectLocked(w);
  // A child window has no menu bar, so its menu field is not counted as one.
  nc->menu = w->menu && !IsChildStyle(w);
  nc->active = (w->flags & kNcActive) != 0;
  nc->hasIcon = w->iconSmall || w->iconBig || w->cls->iconSm || w->cls->icon;
  nc->text = w->text;
  return true;
}

bool HasThickFrame(DWORD style) { return (style & WS_THICKFRAME) != 0; }
bool HasDlgFrame(DWORD style, DWORD ex) {
  // WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window without a sizing border counts
  // as having a dialog frame.
  return (ex & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
}
// A window that is neither child nor popup is an overlapped one and has a border even when
// WS_BORDER is not set.
bool HasThinFrame(DWORD style) { return (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP)); }
// WS_CAPTION is two bits, so both must be compared; a plain nonzero test would take a window with
// only WS_BORDER for a captioned one.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The caption rectangle in window coordinates (empty without a caption).
RECT CaptionRect(const NcInfo& nc) {
  RECT r{0, 0, nc.wnd.right - nc.wnd.left, nc.wnd.bottom - nc.wnd.top};
  if (!HasCaption(nc.style)) return RECT{};
  RECT adj{0, 0, 0, 0};
  // Growing an empty rectangle by the frame leaves its left edge at minus the frame width. The
  // client edge is masked out because it lies below the caption, not around it; counting it would
  // push the caption and its buttons inwards. The left side is used because the top would include
  // the caption height.
  AdjustWindowRectEx(&adj, nc.style, FALSE, nc.exStyle & ~WS_EX_CLIENTEDGE);
  int frame = -adj.left;
  int h = (nc.exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
  r.left += frame;
  r.right -= frame;
  r.top += frame;
  // The caption metric includes the one-pixel line below the bar, which DefNcPaint draws on its
  // own, so the bar is one pixel shorter.
  r.bottom = r.top + h - 1;
  return r;
}

// Caption button rectangles in window coordinates: close, maximize, minimize.
void ButtonRects(const NcInfo& nc, RECT* close, RECT* max, RECT* min) {
  // All three rectangles are emptied before the early return, so callers can test them with
  // IsRectEmpty or PtInRect without looking at the styles again.
  RECT cap = CaptionRect(nc);
  *close = *max = *min = RECT{};
  if (IsRectEmpty(&cap) || !(nc.style & WS_SYSMENU)) return;
  bool tool = (nc.exStyle & WS_EX_TOOLWINDOW) != 0;
  int bw = (tool ? Metric(SM_CXSMSIZE) : Metric(SM_CXSIZE)) - 2;
  int bh = (tool ? Metric(SM_CYSMSIZE) : Metric(SM_CYSIZE)) - 4;
  // Centres the button in the bar: with the caption from 4 to 22 and a button height of 14, top is
  // 4 + (18 - 14) / 2 = 6.
  int top = cap.top + ((cap.bottom - cap.top) - bh) / 2;
  // Buttons are laid out from the right. With the caption ending at 300 and a button width of 16,
  // close takes 282 to 298, maximize 264 to 280 and minimize 248 to 264: a gap of 2 after close
  // and none between the other two.
  int right = cap.right - 2;
  *close = RECT{right - bw, top, right, top + bh};
  right = close->left - 2;
  // Either box style yields both rectangles, so max and min are empty or filled together;
  // DrawCaptionBar relies on this when it tests only max. A tool window has just the close button.
  if ((nc.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) && !tool) {
    *max = RECT{right - bw, top, right, top + bh};
    right = max->left;
    *min = RECT{right - bw, top, right, top + bh};
  }
}

HICON WindowIcon(HWND hwnd) {
  // The window's own answer comes first, then the class's small icon, then its big one; null means
  // there is nothing to draw. This runs the window's procedure, so the caller should not be
  // holding the lock.
  HICON icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_SMALL2, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtr(hwnd, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtr(hwnd, GCLP_HICON));
  return icon;
}

// Fills the bar, then narrows the text rectangle from the left by the icon and from the right by
// the buttons, and draws the title in what remains. DefNcPaint calls it with buttons, DrawCaption
// without.
void DrawCaptionBar(HWND hwnd, HDC hdc, RECT cap, const NcInfo& nc, bool active, bool buttons) {
  BOOL gradient = TRUE;
  SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  if (gradient && c1 != c2) {
    // One row of the gradient, drawn down the caption's height in one go.
    const int w = cap.right - cap.left;
    if (w > 0 && cap.bottom > cap.top) {
      // Dividing by w - 1 makes the last pixel exactly the second colour; the minimum of 1 avoids
      // dividing by zero when the bar is one pixel wide.
      const int span = std::max(w - 1, 1);
      std::vector<uint32_t> row(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) {
        // The arithmetic is signed, so a channel may fall as well as rise: from 200 to 100 over 5
        // pixels, the pixel at x = 1 gets 200 - 100 / 4 = 175.
        const uint32_t red = static_cast<uint32_t>(GetRValue(c1) + (GetRValue(c2) - GetRValue(c1)) * x / span);
        const uint32_t green = static_cast<uint32_t>(GetGValue(c1) + (GetGValue(c2) - GetGValue(c1)) * x / span);
        const uint32_t blue = static_cast<uint32_t>(GetBValue(c1) + (GetBValue(c2) - GetBValue(c1)) * x / span);
        // A COLORREF keeps red in its lowest byte, while a 32-bit DIB pixel keeps blue there, so
        // the channels are put together in the opposite order.
        row[static_cast<size_t>(x)] = (red << 16) | (green << 8) | blue;
      }
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
      bmi.bmiHeader.biWidth = w;
      bmi.bmiHeader.biHeight = -1;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      StretchDIBits(hdc, cap.left, cap.top, w, cap.bottom - cap.top, 0, 0, w, 1, row.data(), &bmi, DIB_RGB_COLORS,
                    SRCCOPY);
    }
  } else {
    HBRUSH br = CreateSolidBrush(c1);
    FillRect(hdc, &cap, br);
    DeleteObject(br);
  }
  RECT text = cap;
  // The title starts here and moves further right only if an icon is really drawn.
  text.left += 2;
  bool tool = (nc.exStyle & WS_EX_TOOLWINDOW) != 0;
  if ((nc.style & WS_SYSMENU) && !tool) {
    if (HICON icon = WindowIcon(hwnd)) {
      int s = Metric(SM_CXSMICON);
      DrawIconEx(hdc, text.left, cap.top + ((cap.bottom - cap.top) - s) / 2, icon, s, s, 0, nullptr, 0x0003);
      text.left += s + 2;
    }
  }
  if (buttons) {
    RECT close, max, min;
    // These rectangles come from the window's own size, not from cap, so buttons may be asked for
    // only when cap is the window's own caption and hdc uses window coordinates.
    ButtonRects(nc, &close, &max, &min);
    if (!IsRectEmpty(&close)) {
      // Window coordinates to the caption's.
      DrawFrameControl(hdc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      text.right = close.left - 2;
    }
    if (!IsRectEmpty(&max)) {
      DrawFrameControl(hdc, &max, DFC_CAPTION, (nc.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
      DrawFrameControl(hdc, &min, DFC_CAPTION, (nc.style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN);
      // Minimize is the leftmost button, so its left edge is what bounds the title.
      text.right = min.left - 2;
    }
  }
  if (!nc.text.empty()) {
    HFONT font = CaptionFont(tool);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX shows an ampersand in the title as it is, and a title too long for the space
    // left ends in an ellipsis.
    DrawText(hdc, nc.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(hdc, old);
  }
}

// Paints a band inside r and shrinks r by it, so that the next layer nests within: {0, 0, 100, 50}
// with width 3 becomes {3, 3, 97, 47}. A width of zero or less paints nothing and leaves r alone.
// The system colour brush is shared and must not be deleted.
void FrameRing(HDC hdc, RECT* r, int width, int color) {
  if (width <= 0) return;
  HBRUSH br = GetSysColorBrush(color);
  RECT t{r->left, r->top, r->right, r->top + width};
  RECT b{r->left, r->bottom - width, r->right, r->bottom};
  RECT l{r->left, r->top, r->left + width, r->bottom};
  RECT rr{r->right - width, r->top, r->right, r->bottom};
  FillRect(hdc, &t, br);
  FillRect(hdc, &b, br);
  FillRect(hdc, &l, br);
  FillRect(hdc, &rr, br);
  InflateRect(r, -width, -width);
}

}  // namespace

bool IsActiveFrame(HWND hwnd) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  return w && (w->flags & kNcActive);
}

LRESULT DefNcCalcSize(HWND hwnd, WPARAM wp, LPARAM lp) {
  NcInfo nc;
  if (!GetNc(hwnd, &nc) || !lp) return 0;
  // With a nonzero wp, lp points to an NCCALCSIZE_PARAMS whose first rectangle is the proposed
  // window; otherwise it points to a bare RECT. Either way that rectangle is changed in place from
  // window to client area.
  RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
  if (nc.style & WS_MINIMIZE) return 0;
  DefaultNcCalc(nc.style, nc.exStyle, nc.menu, r);
  return 0;
}

// Works in screen coordinates from the outside in, shrinking rect past each layer, so the order of
// the tests matters. The frame widths here must agree with what DefNcPaint draws, or clicks land
// on a part other than the one seen.
LRESULT DefNcHitTest(HWND hwnd, POINT pt) {
  NcInfo nc;
  if (!GetNc(hwnd, &nc)) return HTNOWHERE;
  RECT rect = nc.wnd;
  if (!PtInRect(&rect, pt)) return HTNOWHERE;
  // The whole of a minimized window acts as its caption, so it can be dragged by any point.
  if (nc.style & WS_MINIMIZE) return HTCAPTION;
  if (PtInRect(&nc.client, pt)) return HTCLIENT;
  if (HasThickFrame(nc.style)) {
    InflateRect(&rect, -Metric(SM_CXFRAME), -Metric(SM_CYFRAME));
    if (!PtInRect(&rect, pt)) {
      // A corner reaches along the edge by a caption button's size, well past the frame's
      // thickness. With a frame of 4, a window at x = 100 and cx = 18, points on the top frame
      // with x below 122 are HTTOPLEFT. The side edges do the same with cy, which makes each
      // corner L-shaped.
      int cx = Metric(SM_CXSIZE), cy = Metric(SM_CYSIZE);
      if (pt.y < rect.top) {
        if (pt.x < rect.left + cx) return HTTOPLEFT;
        if (pt.x >= rect.right - cx) return HTTOPRIGHT;
        return HTTOP;
      }
      if (pt.y >= rect.bottom) {
        if (pt.x < rect.left + cx) return HTBOTTOMLEFT;
        if (pt.x >= rect.right - cx) return HTBOTTOMRIGHT;
        return HTBOTTOM;
      }
      if (pt.x < rect.left) {
        if (pt.y < rect.top + cy) return HTTOPLEFT;
        if (pt.y >= rect.bottom - cy) return HTBOTTOMLEFT;
        return HTLEFT;
      }
      if (pt.x >= rect.right) {
        if (pt.y < rect.top + cy) return HTTOPRIGHT;
        if (pt.y >= rect.bottom - cy) return HTBOTTOMRIGHT;
        return HTRIGHT;
      }
    }
  } else {
    if (HasDlgFrame(nc.style, nc.exStyle)) InflateRect(&rect, -Metric(SM_CXDLGFRAME), -Metric(SM_CYDLGFRAME));
    else if (HasThinFrame(nc.style)) InflateRect(&rect, -Metric(SM_CXBORDER), -Metric(SM_CYBORDER));
    // Without a sizing border the frame cannot be dragged, so it has one code and no edges or
    // corners.
    if (!PtInRect(&rect, pt)) return HTBORDER;
  }
  if (HasCaption(nc.style)) {
    bool tool = (nc.exStyle & WS_EX_TOOLWINDOW) != 0;
    RECT cap = rect;
    cap.bottom = cap.top + (tool ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION)) - 1;
    if (PtInRect(&cap, pt)) {
      RECT close, max, min;
      ButtonRects(nc, &close, &max, &min);
      // ButtonRects answers in window coordinates, while pt is on the screen. A button the window
      // lacks has an empty rectangle, which contains no point.
      POINT wp{pt.x - nc.wnd.left, pt.y - nc.wnd.top};
      if (PtInRect(&close, wp)) return HTCLOSE;
      if (PtInRect(&max, wp)) return HTMAXBUTTON;
      if (PtInRect(&min, wp)) return HTMINBUTTON;
      // The icon's zone is as wide as the caption is high, larger than the icon itself. Without an
      // icon the same spot is ordinary caption and drags the window.
      if ((nc.style & WS_SYSMENU) && !tool && nc.hasIcon && pt.x < cap.left + Metric(SM_CYCAPTION) - 1)
        return HTSYSMENU;
      return HTCAPTION;
    }
    rect.top = cap.bottom;
  }
  // The menu is found by elimination: frame and caption are already ruled out, so what lies above
  // the client area and within its width is the menu bar.
  if (nc.menu && pt.y < nc.client.top && pt.x >= nc.client.left && pt.x < nc.client.right) return HTMENU;
  // The scroll bars lie inside the client edge, right against the client area.
  RECT inner = nc.client;
  if (nc.style & WS_VSCROLL) {
    RECT v = inner;
    if (nc.exStyle & WS_EX_LEFTSCROLLBAR) {
      v.right = v.left;
      v.left -= Metric(SM_CXVSCROLL);
    } else {
      v.left = v.right;
      v.right += Metric(SM_CXVSCROLL);
    }
    if (PtInRect(&v, pt)) return HTVSCROLL;
  }
  if (nc.style & WS_HSCROLL) {
    RECT h = inner;
    h.top = h.bottom;
    h.bottom += Metric(SM_CYHSCROLL);
    if (PtInRect(&h, pt)) return HTHSCROLL;
    // Only the row is compared here, since the bar itself was ruled out just above; this finds the
    // corner whether the vertical bar is on the left or the right.
    if ((nc.style & WS_VSCROLL) && pt.y >= h.top && pt.y < h.bottom) return HTSIZE;
  }
  return HTNOWHERE;
}

// Draws the whole non-client area each time; clip does not narrow it. r is what is left inside the
// layers drawn so far, and each step shrinks it, so the steps cannot be reordered without shifting
// everything after them.
void DefNcPaint(HWND hwnd, HRGN clip, bool active) {
  NcInfo nc;
  if (!GetNc(hwnd, &nc)) return;
  (void)clip;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  // Nothing of the window shows (covered, or its drawing is off).
  RECT shown;
  if (GetClipBox(hdc, &shown) == NULLREGION) {
    ReleaseDC(hwnd, hdc);
    return;
  }
  RECT r{0, 0, nc.wnd.right - nc.wnd.left, nc.wnd.bottom - nc.wnd.top};
  RECT client = nc.client;
  OffsetRect(&client, -nc.wnd.left, -nc.wnd.top);
  // With the client area cut out of the clip, neither the fills below nor the scroll bar hook can
  // paint over the window's content.
  ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);
  // The frame, outside in.
  if ((nc.exStyle & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE) {
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  } else if ((nc.exStyle & WS_EX_DLGMODALFRAME) || (nc.style & (WS_THICKFRAME | WS_DLGFRAME))) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  // A raised edge takes two pixels, this ring the difference between the two metrics, and the ring
  // below one more. With a sizing frame of 4 and a dialog frame of 3, that is 2 + 1 + 1 = 4, the
  // full SM_CXFRAME.
  if (nc.style & WS_THICKFRAME)
    FrameRing(hdc, &r, Metric(SM_CXFRAME) - Metric(SM_CXDLGFRAME), active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
  if ((nc.style & (WS_BORDER | WS_DLGFRAME)) || (nc.exStyle & WS_EX_DLGMODALFRAME)) {
    bool dlg = (nc.style & WS_DLGFRAME) || (nc.exStyle & WS_EX_DLGMODALFRAME);
    FrameRing(hdc, &r, 1, dlg ? COLOR_3DFACE : COLOR_WINDOWFRAME);
  }
  if (HasCaption(nc.style)) {
    bool tool = (nc.exStyle & WS_EX_TOOLWINDOW) != 0;
    RECT cap = r;
    cap.bottom = cap.top + (tool ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION)) - 1;
    DrawCaptionBar(hwnd, hdc, cap, nc, active, true);
    // This line is the pixel that was taken off the caption's height above.
    RECT line{r.left, cap.bottom, r.right, cap.bottom + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
    r.top = cap.bottom + 1;
  }
  if (nc.menu) {
    RECT m{r.left, r.top, r.right, r.top + Metric(SM_CYMENU)};
    DrawMenuBarInternal(hwnd, hdc, m);
    r.top = m.bottom;
  }
  // Drawn after the caption and menu because it surrounds only the client area and its scroll
  // bars.
  if (nc.exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // Scroll bars: the track and the corner (the bars themselves are drawn by their owner).
  if (nc.style & (WS_VSCROLL | WS_HSCROLL)) {
    HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
    if (nc.style & WS_VSCROLL) {
      RECT v{client.right, client.top, client.right + Metric(SM_CXVSCROLL), client.bottom};
      if (nc.exStyle & WS_EX_LEFTSCROLLBAR) v = RECT{client.left - Metric(SM_CXVSCROLL), client.top, client.left, client.bottom};
      FillRect(hdc, &v, track);
    }
    if (nc.style & WS_HSCROLL) {
      RECT h{client.left, client.bottom, client.right, client.bottom + Metric(SM_CYHSCROLL)};
      FillRect(hdc, &h, track);
      if (nc.style & WS_VSCROLL) {
        RECT corner{client.right, client.bottom, client.right + Metric(SM_CXVSCROLL),
                    client.bottom + Metric(SM_CYHSCROLL)};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_3DFACE));
      }
    }
    // Called after the tracks are filled, so the bars it draws end up on top. hdc is in window
    // coordinates and is released right after the call, so the hook must not keep it.
    if (auto paint = g_scrollPaint.load()) paint(hwnd, hdc);
  }
  ReleaseDC(hwnd, hdc);
}

namespace {

// Follows the mouse on a caption button until it is released; true when
// released over the button.
bool TrackButton(HWND hwnd, int hit) {
  NcInfo nc;
  if (!GetNc(hwnd, &nc)) return false;
  RECT close, max, min;
  ButtonRects(nc, &close, &max, &min);
  RECT btn = hit == HTCLOSE ? close : hit == HTMAXBUTTON ? max : min;
  // The button's place on the screen is worked out once and does not follow the window if it moves
  // during the loop.
  OffsetRect(&btn, nc.wnd.left, nc.wnd.top);
  // Capture brings the release here even when the pointer has left the button or the window.
  SetCapture(hwnd);
  bool inside = true;
  for (;;) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      if (GetCapture() != hwnd) break;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was taken off the queue by this inner loop, so it is posted again for the
      // outer loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      inside = false;
      break;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      inside = PtInRect(&btn, msg.pt) != 0;
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      inside = PtInRect(&btn, msg.pt) != 0;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    // A dispatched message may have run code that took the capture away; the press then counts as
    // abandoned.
    if (GetCapture() != hwnd) {
      inside = false;
      break;
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return inside;
}

}  // namespace

// Turns a press on a frame part into a WM_SYSCOMMAND sent to the window itself, so that its
// procedure can act on the command or refuse it before DefSysCommand carries it out.
LRESULT DefNcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lp) {
  switch (static_cast<int>(hit)) {
    case HTCAPTION: {
      HWND top = hwnd;
      // A caption can belong to a child window, but activation applies to its top-level window, so
      // this climbs until it meets a window that is not a child or whose parent is the desktop.
      for (;;) {
        if ((GetWindowLong(top, GWL_STYLE) & (WS_POPUP | WS_CHILD)) != WS_CHILD) break;
        HWND parent = GetAncestor(top, GA_PARENT);
        if (!parent || parent == GetDesktopWindow()) break;
        top = parent;
      }
      bool noActivate = (GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
      // The move starts if no activation is wanted, if activation succeeds, or if the window is
      // active already. Adding HTCAPTION puts a nonzero hit code in the low four bits, which
      // BeginDrag needs to tell a mouse move from a keyboard one.
      if (noActivate || SetActiveInternal(top, true, true) || GetActiveWindow() == top)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
      break;
    }
    case HTSYSMENU:
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp);
      break;
    case HTMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lp); break;
    case HTHSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lp); break;
    case HTVSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lp); break;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE: {
      // Read before tracking, because TrackButton dispatches messages that could change the style;
      // the command then matches the state at the time of the press.
      DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      if (!TrackButton(hwnd, static_cast<int>(hit))) break;
      if (hit == HTCLOSE) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      else if (hit == HTMINBUTTON) SendMessage(hwnd, WM_SYSCOMMAND, (style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, lp);
      else SendMessage(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      break;
    }
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // Shifts the hit code into the low four bits as a WMSZ value: HTBOTTOMRIGHT is 17, less 9
      // gives 8, WMSZ_BOTTOMRIGHT. BeginDrag adds the 9 back.
      SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + hit - (HTLEFT - WMSZ_LEFT), lp);
      break;
  }
  return 0;
}

LRESULT DefNcLButtonDblClk(HWND hwnd, WPARAM hit, LPARAM lp) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  switch (static_cast<int>(hit)) {
    case HTCAPTION:
      if (style & WS_MAXIMIZEBOX) SendMessage(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      break;
    case HTSYSMENU:
      // A double click on the icon closes the window unless its class forbids closing.
      if (!(GetClassLong(hwnd, GCL_STYLE) & CS_NOCLOSE)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      break;
    case HTHSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lp); break;
    case HTVSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lp); break;
  }
  return 0;
}

namespace {

// Inverts the screen under the outline, so drawing the same rectangle a second time erases it.
// Every call that draws must be paired with one using the same r and thick.
void DrawDragFrame(const RECT& r, bool thick) {
  HDC hdc = GetDCEx(nullptr, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!hdc) return;
  int w = thick ? Metric(SM_CXFRAME) : 2;
  int h = thick ? Metric(SM_CYFRAME) : 2;
  // The four bars meet without overlapping, since a pixel inverted twice would vanish. For {0, 0,
  // 100, 50} and a width of 2, the top bar covers x 0 to 98, the right one y 0 to 48, the bottom
  // one x 2 to 100 and the left one y 2 to 50.
  PatBlt(hdc, r.left, r.top, r.right - r.left - w, h, DSTINVERT);
  PatBlt(hdc, r.right - w, r.top, w, r.bottom - r.top - h, DSTINVERT);
  PatBlt(hdc, r.left + w, r.bottom - h, r.right - r.left - w, h, DSTINVERT);
  PatBlt(hdc, r.left, r.top + h, w, r.bottom - r.top - h, DSTINVERT);
  ReleaseDC(nullptr, hdc);
}

// A move or size drag: the edges it moves, the pointer's range and the
// rectangles it tracks, in screen coordinates.
struct Drag {
  HWND hwnd;
  UINT command;  // SC_MOVE or SC_SIZE
  int hit;       // the frame part dragged
  bool left = false, right = false, top = false, bottom = false;
  POINT capture{};        // where the pointer was at the last step
  HWND parent = nullptr;  // a child window's parent
  // Right and bottom are exclusive: DragTo keeps the pointer at most at right - 1 and bottom - 1.
  RECT mouseRect{};       // where the pointer may go
  RECT sizing{};          // the rectangle the window took at the last step
  // Set once by BeginDrag; a cancelled drag returns here.
  RECT original{};
  RECT tracked{};         // the rectangle the pointer asks for
  bool full = true;       // the window follows the drag (else a frame is drawn)
  bool thick = false;     // the frame is drawn as thick as a sizing border
};

// A child window is positioned relative to its parent, so rectangles are converted just before
// they are handed out. The RECT is mapped as two points.
RECT ToParent(const Drag& d, RECT r) {
  if (d.parent) MapWindowPoints(nullptr, d.parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void PlaceDragged(const Drag& d, const RECT& screen) {
  RECT r = ToParent(d, screen);
  SetWindowPos(d.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (d.command == SC_MOVE ? SWP_NOSIZE : 0));
}

// The pointer's range: the screen, or a child window's parent's client area,
// narrowed so that the size stays within the tracking limits.
void LimitPointer(Drag& d, const MINMAXINFO& mmi) {
  // The pointer need not sit exactly on the edge it drags, so each bound carries the offset
  // between them. A move sets no edge flags and keeps the full range.
  RECT& m = d.mouseRect;
  const RECT& s = d.sizing;
  const POINT& c = d.capture;
  if (d.left) {
    m.left = std::max(m.left, s.right - mmi.ptMaxTrackSize.x + c.x - s.left);
    m.right = std::min(m.right, s.right - mmi.ptMinTrackSize.x + c.x - s.left);
  } else if (d.right) {
    // With the window from 100 to 400, the pointer at 398 and a minimum width of 120, the left
    // bound is 100 + 120 + 398 - 400 = 218. There the edge is at 220 and the width is exactly 120.
    m.left = std::max(m.left, s.left + mmi.ptMinTrackSize.x + c.x - s.right);
    m.right = std::min(m.right, s.left + mmi.ptMaxTrackSize.x + c.x - s.right);
  }
  if (d.top) {
    m.top = std::max(m.top, s.bottom - mmi.ptMaxTrackSize.y + c.y - s.top);
    m.bottom = std::min(m.bottom, s.bottom - mmi.ptMinTrackSize.y + c.y - s.top);
  } else if (d.bottom) {
    m.top = std::max(m.top, s.top + mmi.ptMinTrackSize.y + c.y - s.bottom);
    m.bottom = std::min(m.bottom, s.top + mmi.ptMaxTrackSize.y + c.y - s.bottom);
  }
}

// The drag a WM_SYSCOMMAND asks for. False when there is none: the window is
// maximized or hidden, or the move was asked for from the keyboard.
bool BeginDrag(HWND hwnd, WPARAM wp, LPARAM lp, Drag* d) {
  d->hwnd = hwnd;
  // The low four bits of wp carry the part dragged and the rest the command, so the two are split
  // before either is compared.
  d->command = static_cast<UINT>(wp & 0xFFF0);
  d->hit = static_cast<int>(wp & 0x0F);
  if (IsZoomed(hwnd) || !IsWindowVisible(hwnd)) return false;
  if (!d->hit) return false;  // keyboard-driven moves need the system menu, which this platform leaves to the menus
  if (d->command == SC_SIZE) d->hit += HTLEFT - WMSZ_LEFT;
  else d->hit = HTCAPTION;
  // The coordinates are read as signed, since a monitor left of or above the primary one has
  // negative positions.
  d->capture = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  MINMAXINFO mmi;
  GetMinMaxInfo(hwnd, &mmi);
  GetWindowRect(hwnd, &d->sizing);
  d->original = d->sizing;
  d->mouseRect = RECT{Metric(SM_XVIRTUALSCREEN), Metric(SM_YVIRTUALSCREEN),
                      Metric(SM_XVIRTUALSCREEN) + Metric(SM_CXVIRTUALSCREEN),
                      Metric(SM_YVIRTUALSCREEN) + Metric(SM_CYVIRTUALSCREEN)};
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if ((style & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
    d->parent = GetAncestor(hwnd, GA_PARENT);
    GetClientRect(d->parent, &d->mouseRect);
    // GetClientRect answers relative to the parent, while the drag is tracked in screen
    // coordinates.
    MapWindowPoints(d->parent, nullptr, reinterpret_cast<POINT*>(&d->mouseRect), 2);
  }
  const int hit = d->hit;
  d->left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  d->right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  d->top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  d->bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  // Must come after the edge flags, the pointer position, the window rectangle and the basic range
  // are set, as it reads all of them.
  LimitPointer(*d, mmi);
  BOOL full = TRUE;
  SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  d->full = full != FALSE;
  d->thick = (style & WS_THICKFRAME) != 0;
  return true;
}

// One step of the drag with the pointer at `pt`. The edges follow the
// pointer: a window that changes the size it is offered (snapping to the
// sizes it can take) is offered the pointer's size again at the next move,
// so that a drag in small steps reaches the next size it takes. False when
// the window is gone. A step by an arrow key moves the pointer along.
bool DragTo(Drag& d, POINT pt, bool byKey) {
  NV_ASSERT(d.command == SC_MOVE || d.command == SC_SIZE, "only a move or a size starts a drag");
  pt.x = std::max(pt.x, d.mouseRect.left);
  pt.x = std::min(pt.x, d.mouseRect.right - 1);
  pt.y = std::max(pt.y, d.mouseRect.top);
  pt.y = std::min(pt.y, d.mouseRect.bottom - 1);
  int dx = pt.x - d.capture.x, dy = pt.y - d.capture.y;
  // A pointer held against its limit gives no change after clamping, so the window gets no message
  // and the outline does not flicker.
  if (!dx && !dy) return true;
  // Erases the outline while sizing still holds the rectangle it was drawn with; the new one is
  // drawn at the end of the step.
  if (!d.full) DrawDragFrame(d.sizing, d.thick);
  d.capture = pt;
  if (byKey) SetCursorPos(pt.x, pt.y);
  if (d.command == SC_MOVE) {
    OffsetRect(&d.sizing, dx, dy);
    // A move continues from the rectangle the window accepted last time, so its changes carry
    // over. A size instead adds the pointer's steps to tracked.
    d.tracked = d.sizing;
  } else {
    // If a window rounds its width down to multiples of 20, steps of 5 from 100 offer 105, 110,
    // 115 and then 120, which it takes. Starting from the accepted size would offer 105 for ever.
    if (d.left) d.tracked.left += dx;
    else if (d.right) d.tracked.right += dx;
    if (d.top) d.tracked.top += dy;
    else if (d.bottom) d.tracked.bottom += dy;
  }
  // The window may change the rectangle it is given.
  RECT sent = ToParent(d, d.tracked);
  if (d.command == SC_SIZE) {
    // Converts the hit code back to its WMSZ value: HTTOPRIGHT is 14, which gives 1 + (14 - 10) =
    // 5, WMSZ_TOPRIGHT.
    SendMessage(d.hwnd, WM_SIZING, static_cast<WPARAM>(WMSZ_LEFT + (d.hit - HTLEFT)), reinterpret_cast<LPARAM>(&sent));
  } else {
    SendMessage(d.hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&sent));
  }
  // The window answered in its parent's coordinates; sizing is kept in screen coordinates.
  if (d.parent) MapWindowPoints(d.parent, nullptr, reinterpret_cast<POINT*>(&sent), 2);
  d.sizing = sent;
  if (d.command == SC_SIZE) {
    // The edges not being dragged are where the window put them: a window
    // that changed its other side (wrapping its content to a new height)
    // keeps that side when the next offer is a size it already has.
    if (!d.left) d.tracked.left = d.sizing.left;
    if (!d.right) d.tracked.right = d.sizing.right;
    if (!d.top) d.tracked.top = d.sizing.top;
    if (!d.bottom) d.tracked.bottom = d.sizing.bottom;
  }
  // The handler for the message just sent may have destroyed the window.
  if (!IsWindow(d.hwnd)) return false;
  if (d.full) PlaceDragged(d, d.sizing);
  else DrawDragFrame(d.sizing, d.thick);
  return true;
}

// The drag's own message loop: the pointer and the arrow keys move it, a
// button release or Enter ends it, Escape cancels it. Other messages are
// dispatched; losing the capture ends it. Returns whether it was cancelled.
bool TrackDrag(Drag& d) {
  for (;;) {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The loop has consumed the quit message, so it is posted again for the outer loop. The drag
      // then ends as finished, not cancelled.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // A message filter hook may claim the message, in which case the drag does not see it.
    if (CallMsgFilter(&msg, 0x0002 /* MSGF_SIZE */)) continue;
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP ||
        (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)))
      return msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
    if (msg.message != WM_KEYDOWN && msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      // The dispatched message may have destroyed the window or moved the capture elsewhere; both
      // end the drag without cancelling it.
      if (GetCapture() != d.hwnd || !IsWindow(d.hwnd)) return false;
      continue;
    }
    // An arrow key steps from where the last step left the edge (the pointer
    // is moved there after it), not from where the pointer was.
    const bool byKey = msg.message == WM_KEYDOWN;
    POINT pt = byKey ? d.capture : msg.pt;
    if (byKey) {
      switch (msg.wParam) {
        case VK_UP: pt.y -= 8; break;
        case VK_DOWN: pt.y += 8; break;
        case VK_LEFT: pt.x -= 8; break;
        case VK_RIGHT: pt.x += 8; break;
        // Other keys are dropped while the drag lasts and do not reach the window.
        default: continue;
      }
    }
    if (!DragTo(d, pt, byKey)) return false;
  }
}

// The drag is over: the window hears it and takes its last rectangle (or,
// cancelled, goes back where it was).
void EndDrag(const Drag& d, bool escaped) {
  // Erases the last outline, which is still on the screen.
  if (!d.full) DrawDragFrame(d.sizing, d.thick);
  {
    Guard g(Lock());
    ThreadQueue* q = CurrentQueue();
    // Messages dispatched during the drag may have changed this field, so it is cleared only if it
    // still names this window.
    if (q->moveSize == d.hwnd) q->moveSize = nullptr;
  }
  if (GetCapture() == d.hwnd) ReleaseCapture();
  if (!IsWindow(d.hwnd)) return;
  SendMessage(d.hwnd, WM_EXITSIZEMOVE, 0, 0);
  // A window that followed the drag is already at its last rectangle and needs placing only when
  // cancelled. One shown as an outline never moved, so it needs placing only when not cancelled.
  if (escaped ? d.full : !d.full) PlaceDragged(d, escaped ? d.original : d.sizing);
}

}  // namespace

// Does not return until the drag is over. WM_ENTERSIZEMOVE goes out only once BeginDrag has
// agreed, so a refused drag sends neither the enter nor the exit message.
void SizeMoveLoop(HWND hwnd, WPARAM wp, LPARAM lp) {
  Drag d{};
  if (!BeginDrag(hwnd, wp, lp, &d)) return;
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  {
    Guard g(Lock());
    ThreadQueue* q = CurrentQueue();
    q->moveSize = hwnd;
    q->captureKind = 1;
  }
  if (!d.full) DrawDragFrame(d.sizing, d.thick);
  // The pointer's rectangle starts equal to the window's; DragTo then adds each step to it.
  d.tracked = d.sizing;
  const bool escaped = TrackDrag(d);
  EndDrag(d, escaped);
}

LRESULT DefSysCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  // The low four bits may hold a hit code, so they are masked off before comparing.
  switch (wp & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
      SizeMoveLoop(hwnd, wp, lp);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case SC_CLOSE:
      // Only asks the window to close; its WM_CLOSE handling decides whether it does.
      return SendMessage(hwnd, WM_CLOSE, 0, 0);
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      MenuSysCommand(hwnd, wp, lp);
      break;
    case SC_HSCROLL:
    case SC_VSCROLL:
      if (auto track = g_scrollTrack.load())
        track(hwnd, (wp & 0xFFF0) == SC_VSCROLL ? 1 : 0, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" BOOL WINAPI DrawCaption(HWND hwnd, HDC hdc, const RECT* lprect, UINT flags) {
  NcInfo nc;
  if (!GetNc(hwnd, &nc) || !hdc || !lprect) return FALSE;
  // The flags are applied by editing the local copy of the state; the window itself does not
  // change. The tool style selects the small caption font and also leaves out the icon, even when
  // DC_ICON is given.
  if (flags & DC_SMALLCAP) nc.exStyle |= WS_EX_TOOLWINDOW;
  // DrawCaptionBar draws an icon only with WS_SYSMENU set, so clearing the bit in the copy
  // suppresses it.
  if (!(flags & DC_ICON)) nc.style &= ~WS_SYSMENU;
  if (!(flags & DC_TEXT)) nc.text.clear();
  DrawCaptionBar(hwnd, hdc, *lprect, nc, (flags & DC_ACTIVE) != 0, false);
  return TRUE;
}
