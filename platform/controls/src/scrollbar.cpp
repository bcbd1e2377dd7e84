// Scroll bars: the geometry, drawing and mouse loop shared by the
// "ScrollBar" class and the scroll bars of ordinary windows; the scroll-bar
// functions (SetScrollInfo ...), and the "ScrollBar" class itself.
#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <win/userhooks.h>

#include "controls_internal.h"
#include "message_map.h"

#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif

namespace nv::controls {

// ------------------------------------------------------------------ the core

int ScrollMaxPos(const ScrollData& d) {
  // The last page counts as one position, so range 0..99 with page 10 ends at 90. The sum runs in
  // 64 bits because page is unsigned and the ends may lie anywhere in int.
  long long m = d.page ? static_cast<long long>(d.max) - static_cast<long long>(d.page) + 1 : d.max;
  // A page as long as the range, or longer, leaves just one position, min.
  return static_cast<int>(std::max<long long>(m, d.min));
}

// One disabled arrow still leaves the bar usable; only both together, or a range with a single
// position, switch it off.
bool ScrollUsable(const ScrollData& d) {
  return ScrollMaxPos(d) > d.min && (d.disabled & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH;
}

// Range, page and position are taken in that order because each limit depends on the one before.
// With page 10 and position 90, cutting 0..99 to 0..49 leaves a last position of 40, so the
// position drops to 40. The result tells whether a stored value moved, which callers use to decide
// on a redraw.
bool ApplyScrollInfo(ScrollData& d, const SCROLLINFO& si) {
  ScrollData before = d;
  if (si.fMask & SIF_RANGE) {
    d.min = si.nMin;
    // A reversed range collapses to the single value nMin, so max is never below min after this.
    d.max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) d.page = si.nPage;
  long long span = static_cast<long long>(d.max) - d.min + 1;
  if (static_cast<long long>(d.page) > span) d.page = static_cast<UINT>(span);
  if (si.fMask & SIF_POS) d.pos = si.nPos;
  // This runs even without SIF_POS, since a new range or page can leave the old position outside
  // the limits.
  d.pos = std::clamp(d.pos, d.min, ScrollMaxPos(d));
  // During a drag trackPos belongs to the mouse loop, so an owner that sets the position meanwhile
  // doesn't pull the thumb from under the pointer.
  if (!d.tracking) d.trackPos = d.pos;
  return before.min != d.min || before.max != d.max || before.page != d.page || before.pos != d.pos;
}

// Fields whose bit is missing from fMask are left as the caller had them.
void FillScrollInfo(const ScrollData& d, SCROLLINFO* si) {
  if (si->fMask & SIF_RANGE) {
    si->nMin = d.min;
    si->nMax = d.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = d.page;
  if (si->fMask & SIF_POS) si->nPos = d.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = d.tracking ? d.trackPos : d.pos;
}

// Turns the range into pixels. Lengths and starts are measured along the bar from its first end,
// so the same numbers serve both directions and any coordinate system of the rectangle. A
// thumbStart of -1 means there is no thumb.
ScrollGeometry ScrollLayout(const ScrollData& d, const RECT& bar, bool vert) {
  ScrollGeometry g;
  g.bar = bar;
  g.vert = vert;
  int len = vert ? bar.bottom - bar.top : bar.right - bar.left;
  int breadth = vert ? bar.right - bar.left : bar.bottom - bar.top;
  // A short bar shares its length between the arrows: with a 17 pixel arrow and a length of 20,
  // each gets 10 and no shaft is left.
  g.arrow = std::min(vert ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), std::max(len, 0) / 2);
  (void)breadth;
  g.shaft = std::max(0, len - 2 * g.arrow);
  g.thumbStart = -1;
  if (!ScrollUsable(d)) return g;
  long long span = static_cast<long long>(d.max) - d.min + 1;
  // The thumb's share of the shaft is the page's share of the range: shaft 200, range 0..99 and
  // page 10 give 20 pixels. Without a page it has the system's fixed size.
  int thumb = d.page ? static_cast<int>(g.shaft * static_cast<long long>(d.page) / span)
                     : (vert ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB));
  // A tiny page in a huge range would otherwise give a thumb too small to see or grab.
  thumb = std::max(thumb, 8);
  // A shaft shorter than the thumb goes without one, and thumbStart stays -1.
  if (thumb > g.shaft) return g;
  g.thumbLen = thumb;
  int maxPos = ScrollMaxPos(d);
  // While dragged, the thumb follows the pointer even if the owner hasn't set the position yet.
  int pos = d.tracking ? d.trackPos : d.pos;
  long long room = g.shaft - thumb;
  // Position min puts the thumb against the first arrow, the last position against the other one.
  // With arrow 17, shaft 200, thumb 20 and position 45 of 0..90, the start is 17 + 180 * 45 / 90 =
  // 107.
  g.thumbStart = g.arrow + static_cast<int>(room * (pos - d.min) / std::max(1, maxPos - d.min));
  return g;
}

// The point must be in the same coordinates as the rectangle the layout was made from. The tests
// go from the first end to the last, so each one can rely on those before it.
int ScrollHitTest(const ScrollGeometry& g, POINT pt) {
  if (!PtInRect(&g.bar, pt)) return kHitNone;
  int off = g.vert ? pt.y - g.bar.top : pt.x - g.bar.left;
  int len = g.vert ? g.bar.bottom - g.bar.top : g.bar.right - g.bar.left;
  if (off < g.arrow) return kHitArrowFirst;
  if (off >= len - g.arrow) return kHitArrowLast;
  // With no thumb to divide the shaft, its middle does.
  if (g.thumbStart < 0) return off < len / 2 ? kHitPageFirst : kHitPageLast;
  if (off < g.thumbStart) return kHitPageFirst;
  if (off < g.thumbStart + g.thumbLen) return kHitThumb;
  return kHitPageLast;
}

// The inverse of the thumb placement in ScrollLayout; offset is where the thumb would start,
// measured from the bar's first end. For the bar with arrow 17, shaft 200 and thumb 20, offset 107
// gives 90 pixels of 180 and so position 45 of 0..90.
int ScrollPosFromThumb(const ScrollData& d, const ScrollGeometry& g, int offset) {
  int room = g.shaft - g.thumbLen;
  // A thumb that fills the shaft can't move; returning here also keeps the division below from
  // dividing by zero.
  if (room <= 0) return d.min;
  // Dragging past either end holds the thumb at that end.
  int px = std::clamp(offset - g.arrow, 0, room);
  long long range = static_cast<long long>(ScrollMaxPos(d)) - d.min;
  // Adding half of room rounds to the nearest position instead of down.
  return d.min + static_cast<int>((px * range + room / 2) / room);
}

namespace {

// Cuts the piece between two offsets out of the bar, over its full breadth; the offsets are those
// of ScrollGeometry.
RECT Part(const ScrollGeometry& g, int from, int to) {
  RECT r = g.bar;
  if (g.vert) {
    r.top = g.bar.top + from;
    r.bottom = g.bar.top + to;
  } else {
    r.left = g.bar.left + from;
    r.right = g.bar.left + to;
  }
  return r;
}

}  // namespace

// Paints from the state alone, in whatever coordinates bar is given in. A bar that is disabled or
// has nothing to scroll shows grey arrows and a bare shaft without a thumb.
void DrawScrollBar(HDC hdc, const ScrollData& d, const RECT& bar, bool vert, HBRUSH shaft, bool enabled) {
  if (IsRectEmpty(&bar)) return;
  ScrollGeometry g = ScrollLayout(d, bar, vert);
  int len = vert ? bar.bottom - bar.top : bar.right - bar.left;
  bool usable = enabled && ScrollUsable(d);
  // The pressed look needs the pointer still over the pressed part; sliding off it while holding
  // the button releases the look.
  bool pressedHot = d.pressed && d.hotPressed;
  // Arrows.
  RECT first = Part(g, 0, g.arrow);
  RECT last = Part(g, len - g.arrow, len);
  UINT f1 = vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
  UINT f2 = vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  if (!usable || (d.disabled & ESB_DISABLE_LTUP)) f1 |= DFCS_INACTIVE;
  if (!usable || (d.disabled & ESB_DISABLE_RTDN)) f2 |= DFCS_INACTIVE;
  if (pressedHot && d.pressed == kHitArrowFirst) f1 |= DFCS_PUSHED | DFCS_FLAT;
  if (pressedHot && d.pressed == kHitArrowLast) f2 |= DFCS_PUSHED | DFCS_FLAT;
  if (g.arrow > 0) {
    DrawFrameControl(hdc, &first, DFC_SCROLL, f1);
    DrawFrameControl(hdc, &last, DFC_SCROLL, f2);
  }
  // The shaft, the pressed page, the thumb.
  RECT track = Part(g, g.arrow, len - g.arrow);
  // The arrows may have used up the whole length.
  if (IsRectEmpty(&track)) return;
  FillRect(hdc, &track, shaft ? shaft : GetSysColorBrush(COLOR_SCROLLBAR));
  if (!usable || g.thumbStart < 0) return;
  if (pressedHot && (d.pressed == kHitPageFirst || d.pressed == kHitPageLast)) {
    // Only the stretch between the arrow and the thumb on the pressed side is darkened.
    RECT page = d.pressed == kHitPageFirst ? Part(g, g.arrow, g.thumbStart)
                                           : Part(g, g.thumbStart + g.thumbLen, len - g.arrow);
    FillRect(hdc, &page, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  RECT thumb = Part(g, g.thumbStart, g.thumbStart + g.thumbLen);
  FillRect(hdc, &thumb, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
}

// Runs its own message loop from the press until the button goes up, and returns only then. The
// owner's handlers run inside it and may destroy the window, so the state pointer is fetched again
// through t.data instead of being kept across messages. The point and t.barRect are both in screen
// coordinates.
void TrackScrollBar(const ScrollTrackTarget& t, POINT pt) {
  ScrollData* d = t.data(t.ctx);
  if (!d || !ScrollUsable(*d)) return;
  RECT bar = t.barRect(t.ctx);
  ScrollGeometry g = ScrollLayout(*d, bar, t.vert);
  const int hit = ScrollHitTest(g, pt);
  if (hit == kHitNone) return;
  if ((hit == kHitArrowFirst && (d->disabled & ESB_DISABLE_LTUP)) ||
      (hit == kHitArrowLast && (d->disabled & ESB_DISABLE_RTDN)))
    return;
  // Where inside the thumb it was taken hold of. Keeping this distance stops the thumb from
  // jumping its start to the pointer on the first move.
  const int grab = hit == kHitThumb ? (t.vert ? pt.y - bar.top : pt.x - bar.left) - g.thumbStart : 0;
  d->pressed = hit;
  d->hotPressed = true;
  if (hit == kHitThumb) {
    d->tracking = true;
    d->trackPos = d->pos;
  }
  t.redraw(t.ctx);
  // The vertical codes serve horizontal bars too, because SB_LINELEFT, SB_PAGELEFT and their
  // partners have the same values.
  auto step = [&] {
    switch (hit) {
      case kHitArrowFirst: t.send(t.ctx, SB_LINEUP, 0); break;
      case kHitArrowLast: t.send(t.ctx, SB_LINEDOWN, 0); break;
      case kHitPageFirst: t.send(t.ctx, SB_PAGEUP, 0); break;
      case kHitPageLast: t.send(t.ctx, SB_PAGEDOWN, 0); break;
    }
  };
  SetCapture(t.capture);
  // The press itself already counts as one step, ahead of the timer.
  if (hit != kHitThumb) step();
  // Held arrows and pages repeat: a first pause, then a steady beat.
  SetTimer(t.capture, kTimerId, 400, nullptr);
  bool firstBeat = true;
  POINT last = pt;
  for (;;) {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // GetMessage has taken WM_QUIT out of the queue. Posting it again with its exit code lets
      // the outer message loop end as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Both kinds are needed: a window's own bar lies outside the client area, a control's bar
    // inside it.
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) break;
    if (msg.message == WM_TIMER && msg.hwnd == t.capture && msg.wParam == kTimerId) {
      if (firstBeat) {
        // Setting the same timer id again replaces the long first interval with the short one.
        SetTimer(t.capture, kTimerId, 50, nullptr);
        firstBeat = false;
      }
      d = t.data(t.ctx);
      if (!d) break;
      if (hit != kHitThumb && d->hotPressed) {
        // A page repeats only until the thumb reaches the pointer.
        g = ScrollLayout(*d, t.barRect(t.ctx), t.vert);
        // The layout is fresh, so the owner's last change of position counts. An arrow goes on for
        // as long as the pointer is on it.
        if (ScrollHitTest(g, last) == hit) step();
      }
      continue;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      // msg.pt is in screen coordinates for client and non-client messages alike, which matches
      // the bar's rectangle.
      last = msg.pt;
      d = t.data(t.ctx);
      if (!d) break;
      bar = t.barRect(t.ctx);
      g = ScrollLayout(*d, bar, t.vert);
      if (hit == kHitThumb) {
        int offset = (t.vert ? last.y - bar.top : last.x - bar.left) - grab;
        int pos = ScrollPosFromThumb(*d, g, offset);
        // Moves that stay within the same position send nothing. trackPos is stored before the
        // message goes out, so a handler asking for SIF_TRACKPOS gets the new value in full, not
        // the 16 bits the message carries.
        if (pos != d->trackPos) {
          d->trackPos = pos;
          t.redraw(t.ctx);
          t.send(t.ctx, SB_THUMBTRACK, pos);
        }
      } else {
        // Leaving the pressed part pauses the repeat through hotPressed, and coming back resumes
        // it; the button stays captured throughout.
        bool hot = ScrollHitTest(g, last) == hit;
        if (hot != d->hotPressed) {
          d->hotPressed = hot;
          t.redraw(t.ctx);
        }
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    // A dispatched message may have destroyed the window or moved the capture elsewhere; either
    // ends the tracking.
    if (GetCapture() != t.capture || !t.data(t.ctx)) break;
  }
  if (IsWindow(t.capture)) KillTimer(t.capture, kTimerId);
  if (GetCapture() == t.capture) ReleaseCapture();
  d = t.data(t.ctx);
  if (!d) return;
  // Copied before the state is reset, because the messages below still need them and their
  // handlers may change or remove the state.
  bool thumb = d->tracking;
  int trackPos = d->trackPos;
  d->pressed = 0;
  d->hotPressed = false;
  // From here the layout uses pos again, so the thumb falls back to the old place unless the owner
  // sets the new position on SB_THUMBPOSITION.
  d->tracking = false;
  if (thumb) t.send(t.ctx, SB_THUMBPOSITION, trackPos);
  if ((d = t.data(t.ctx)) != nullptr) {
    d->trackPos = trackPos;
    t.redraw(t.ctx);
  }
  t.send(t.ctx, SB_ENDSCROLL, 0);
}

// ------------------------------------------------------------------ window scroll bars

namespace {

struct WindowBars {
  ScrollData bars[2];  // SB_HORZ, SB_VERT
  // Set while a bar is grey because SetScrollInfo found nothing to scroll. It lets SetScrollInfo
  // undo its own greying without touching what EnableScrollBar asked for.
  bool disabledByInfo[2] = {false, false};
};

struct BarTable {
  std::mutex m;
  // The pointers BarData gives out stay good while the map grows, until ForgetWindow erases the
  // entry.
  std::unordered_map<HWND, std::unique_ptr<WindowBars>> windows;
};

BarTable& Table() {
  // Never deleted, so calls made late in the process's exit still find the table.
  static BarTable* t = new BarTable;
  return *t;
}

// The state of a window's bar, made on first use. The state is the window
// thread's; the table lock only guards the map itself.
ScrollData* BarData(HWND hwnd, int bar, bool create, WindowBars** owner = nullptr) {
  BarTable& t = Table();
  std::lock_guard<std::mutex> lock(t.m);
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) {
    // Readers pass create as false and use a default ScrollData on null, so merely painting or
    // querying a window adds no entry.
    if (!create) return nullptr;
    it = t.windows.emplace(hwnd, std::make_unique<WindowBars>()).first;
  }
  if (owner) *owner = it->second.get();
  return &it->second->bars[bar];
}

// Ends the life of any pointer BarData returned for this window; TrackScrollBar sees it as null
// from its data callback.
void ForgetWindow(HWND hwnd) {
  BarTable& t = Table();
  std::lock_guard<std::mutex> lock(t.m);
  t.windows.erase(hwnd);
}

DWORD BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// The bar's rectangle in screen coordinates (empty when the window has none).
RECT WindowBarRect(HWND hwnd, int bar) {
  RECT none{};
  DWORD style = StyleOf(hwnd);
  if (!(style & BarStyle(bar))) return none;
  RECT c;
  if (!GetClientRect(hwnd, &c)) return none;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&c), 2);
  if (bar == SB_VERT) {
    // The bar lies just outside the client area: with the client's right edge at 300 and a width
    // of 17 it covers 300 to 317, or the same width to the left of the client under
    // WS_EX_LEFTSCROLLBAR.
    int w = GetSystemMetrics(SM_CXVSCROLL);
    if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) return RECT{c.left - w, c.top, c.left, c.bottom};
    return RECT{c.right, c.top, c.right + w, c.bottom};
  }
  return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void PaintBar(HWND hwnd, HDC hdc, int bar) {
  RECT r = WindowBarRect(hwnd, bar);
  if (IsRectEmpty(&r)) return;
  RECT w;
  GetWindowRect(hwnd, &w);
  // A window DC has its origin at the window's top left corner, not the screen's.
  OffsetRect(&r, -w.left, -w.top);
  ScrollData def;
  ScrollData* d = BarData(hwnd, bar, false);
  DrawScrollBar(hdc, d ? *d : def, r, bar == SB_VERT, GetSysColorBrush(COLOR_SCROLLBAR), IsWindowEnabled(hwnd) != 0);
}

void PaintHook(HWND hwnd, HDC hdc) {
  PaintBar(hwnd, hdc, SB_HORZ);
  PaintBar(hwnd, hdc, SB_VERT);
}

void RedrawBar(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd) || !(StyleOf(hwnd) & BarStyle(bar))) return;
  // The bars are outside the client area, which a client DC wouldn't reach.
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  PaintBar(hwnd, hdc, bar);
  ReleaseDC(hwnd, hdc);
}

struct WindowTrack {
  HWND hwnd;
  int bar;
};

// Ties the shared mouse loop to a window's own bar. The context may live on the stack because
// TrackScrollBar doesn't return before the loop has ended.
void TrackHook(HWND hwnd, int bar, POINT pt) {
  WindowTrack wt{hwnd, bar};
  // Makes the state beforehand: the data callback never creates one, so that a destroyed window
  // doesn't get a new entry, and without state the tracking would stop at once.
  BarData(hwnd, bar, true);
  ScrollTrackTarget t;
  t.capture = hwnd;
  t.vert = bar == SB_VERT;
  t.ctx = &wt;
  t.barRect = [](void* c) {
    auto* w = static_cast<WindowTrack*>(c);
    return WindowBarRect(w->hwnd, w->bar);
  };
  t.data = [](void* c) {
    auto* w = static_cast<WindowTrack*>(c);
    return IsWindow(w->hwnd) ? BarData(w->hwnd, w->bar, false) : nullptr;
  };
  t.redraw = [](void* c) {
    auto* w = static_cast<WindowTrack*>(c);
    RedrawBar(w->hwnd, w->bar);
  };
  t.send = [](void* c, int code, int pos) {
    auto* w = static_cast<WindowTrack*>(c);
    // Only the low 16 bits of the position fit: 70000 arrives as 4464. Handlers get the full value
    // from GetScrollInfo with SIF_TRACKPOS. The zero lParam tells a window's own bar from a
    // control.
    SendMessage(w->hwnd, w->bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  };
  TrackScrollBar(t, pt);
}

bool IsScrollBarControl(HWND hwnd) {
  // Longer class names are cut to fit, but still can't match the nine letters of "ScrollBar".
  char name[16];
  return GetClassName(hwnd, name, sizeof name) > 0 && CompareNoCase(name, WC_SCROLLBAR) == 0;
}

// Shows or hides a window's own bars; true when the style changed.
bool ShowWindowBars(HWND hwnd, DWORD bits, bool show) {
  DWORD style = StyleOf(hwnd);
  DWORD now = show ? (style | bits) : (style & ~bits);
  if (now == style) return false;
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(now));
  // SWP_FRAMECHANGED makes the window work out its client area again; the style bit alone wouldn't
  // make room for the bar or take it away.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

}  // namespace

// Connects the window bars to painting, mouse presses and window destruction. The destroyed hook
// is what removes a window's entry from the table.
void InstallWindowScrollBars() {
  ScrollBarHooks hooks;
  hooks.paint = PaintHook;
  hooks.track = TrackHook;
  hooks.destroyed = ForgetWindow;
  SetScrollBarHooks(hooks);
}

// ------------------------------------------------------------------ the "ScrollBar" class

namespace {

struct ScrollBarState {
  ScrollData d;
  // A new control gets max 0 here, while window bars keep ScrollData's own default.
  ScrollBarState() { d.max = 0; }
};

bool IsVert(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// The control's counterpart of TrackHook: the bar is the whole client area, the context is the
// window handle itself, and the messages go to the notify target with the control in lParam.
void TrackControl(HWND hwnd, POINT screen) {
  ScrollTrackTarget t;
  t.capture = hwnd;
  t.vert = IsVert(hwnd);
  t.ctx = hwnd;
  t.barRect = [](void* c) {
    HWND h = static_cast<HWND>(c);
    RECT r;
    GetClientRect(h, &r);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  t.data = [](void* c) -> ScrollData* {
    HWND h = static_cast<HWND>(c);
    // Checked on each call, since a handler may have destroyed the control during the loop.
    if (!IsWindow(h)) return nullptr;
    auto* s = StateOf<ScrollBarState>(h);
    return s ? &s->d : nullptr;
  };
  t.redraw = [](void* c) {
    HWND h = static_cast<HWND>(c);
    InvalidateRect(h, nullptr, FALSE);
    // Paints at once, so the pressed look or moved thumb shows before the owner handles the
    // message.
    UpdateWindow(h);
  };
  t.send = [](void* c, int code, int pos) {
    HWND h = static_cast<HWND>(c);
    HWND parent = NotifyTarget(h);
    if (parent)
      SendMessage(parent, IsVert(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(h));
  };
  TrackScrollBar(t, screen);
}

// Sends what TrackControl's callback sends, for steps that come from the keyboard.
void SendCode(HWND hwnd, int code, int pos = 0) {
  HWND parent = NotifyTarget(hwnd);
  if (parent)
    SendMessage(parent, IsVert(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(hwnd));
}

// A size box or size grip: the bar's place taken by a handle that sizes the
// window.
bool IsSizeBox(HWND hwnd) { return (StyleOf(hwnd) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

// ------------------------------------------------------------------ messages

LRESULT OnPaint(HWND hwnd, ScrollBarState* s, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  if (IsSizeBox(hwnd)) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (StyleOf(hwnd) & SBS_SIZEGRIP) DrawFrameControl(hdc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  } else {
    HBRUSH shaft = ControlBrush(hwnd, hdc, WM_CTLCOLORSCROLLBAR);
    DrawScrollBar(hdc, s->d, r, IsVert(hwnd), shaft, IsWindowEnabled(hwnd) != 0);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// OnPaint covers the whole client area, so erasing first would only flicker.
LRESULT OnEraseBkgnd(HWND, ScrollBarState*, UINT, WPARAM, LPARAM) { return 1; }

// The grip sizes the top-level window it sits in.
LRESULT OnNcHitTest(HWND hwnd, ScrollBarState*, UINT msg, WPARAM wp, LPARAM lp) {
  // Posing as a window corner turns presses on the grip into WM_NCLBUTTONDOWN, which
  // OnNcLButtonDown handles.
  if (IsSizeBox(hwnd)) return (StyleOf(hwnd) & SBS_SIZEBOXTOPLEFTALIGN) ? HTTOPLEFT : HTBOTTOMRIGHT;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnNcLButtonDown(HWND hwnd, ScrollBarState*, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsSizeBox(hwnd)) return DefWindowProc(hwnd, msg, wp, lp);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  // The low bits of SC_SIZE name the corner to drag: 0xF000 + WMSZ_BOTTOMRIGHT is 0xF008. Sent to
  // the root window, it starts sizing that window instead of the control.
  if (top) SendMessage(top, WM_SYSCOMMAND, SC_SIZE + (wp == HTTOPLEFT ? WMSZ_TOPLEFT : WMSZ_BOTTOMRIGHT), lp);
  return 0;
}

// Double clicks come here too, so every press of a fast series scrolls.
LRESULT OnLButtonDown(HWND hwnd, ScrollBarState*, UINT, WPARAM, LPARAM lp) {
  if (IsSizeBox(hwnd)) return 0;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(hwnd, &pt);
  if (StyleOf(hwnd) & WS_TABSTOP) SetFocus(hwnd);
  TrackControl(hwnd, pt);
  return 0;
}

// Keys only report a wish to the owner, which has to set the new position itself. As with the
// mouse, SB_ENDSCROLL closes each step.
LRESULT OnKeyDown(HWND hwnd, ScrollBarState* s, UINT, WPARAM wp, LPARAM) {
  if (IsSizeBox(hwnd) || !ScrollUsable(s->d)) return 0;
  // Zero can't stand for no key, because it is SB_LINEUP.
  int code = -1;
  switch (wp) {
    case VK_UP:
    case VK_LEFT: code = SB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
  }
  if (code >= 0) {
    SendCode(hwnd, code);
    SendCode(hwnd, SB_ENDSCROLL);
  }
  return 0;
}

// Keeps the arrow keys for the bar in a dialog, where they would otherwise move the focus.
LRESULT OnGetDlgCode(HWND, ScrollBarState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

LRESULT OnEnable(HWND hwnd, ScrollBarState*, UINT, WPARAM, LPARAM) {
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// wParam is the redraw flag. The result is the position after clamping, which may differ from the
// one asked for.
LRESULT OnSetScrollInfo(HWND hwnd, ScrollBarState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
  if (!si) return 0;
  if (ApplyScrollInfo(s->d, *si) && wp) InvalidateRect(hwnd, nullptr, FALSE);
  return s->d.pos;
}

LRESULT OnGetScrollInfo(HWND, ScrollBarState* s, UINT, WPARAM, LPARAM lp) {
  auto* si = reinterpret_cast<SCROLLINFO*>(lp);
  if (!si) return FALSE;
  FillScrollInfo(s->d, si);
  return TRUE;
}

// Returns the position from before the change, unlike SBM_SETSCROLLINFO.
LRESULT OnSetPos(HWND hwnd, ScrollBarState* s, UINT, WPARAM wp, LPARAM lp) {
  int old = s->d.pos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wp), 0};
  if (ApplyScrollInfo(s->d, si) && lp) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT OnGetPos(HWND, ScrollBarState* s, UINT, WPARAM, LPARAM) { return s->d.pos; }

// SBM_SETRANGE and SBM_SETRANGEREDRAW: the same range, with or without a redraw.
LRESULT OnSetRange(HWND hwnd, ScrollBarState* s, UINT msg, WPARAM wp, LPARAM lp) {
  int old = s->d.pos;
  SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
  if (ApplyScrollInfo(s->d, si) && msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT OnGetRange(HWND, ScrollBarState* s, UINT, WPARAM wp, LPARAM lp) {
  if (wp) *reinterpret_cast<LPINT>(wp) = s->d.min;
  if (lp) *reinterpret_cast<LPINT>(lp) = s->d.max;
  return 0;
}

// Both arrow bits are replaced together, so zero enables both again. FALSE means nothing changed.
LRESULT OnEnableArrows(HWND hwnd, ScrollBarState* s, UINT, WPARAM wp, LPARAM) {
  UINT flags = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
  if (flags == s->d.disabled) return FALSE;
  s->d.disabled = flags;
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

LRESULT OnGetScrollBarInfo(HWND hwnd, ScrollBarState* s, UINT, WPARAM, LPARAM lp) {
  auto* info = reinterpret_cast<SCROLLBARINFO*>(lp);
  if (!info) return FALSE;
  RECT r;
  GetClientRect(hwnd, &r);
  // Client coordinates are fine here, since only offsets along the bar are taken from the layout.
  ScrollGeometry g = ScrollLayout(s->d, r, IsVert(hwnd));
  GetWindowRect(hwnd, &info->rcScrollBar);
  info->dxyLineButton = g.arrow;
  info->xyThumbTop = g.thumbStart < 0 ? 0 : g.thumbStart;
  info->xyThumbBottom = g.thumbStart < 0 ? 0 : g.thumbStart + g.thumbLen;
  for (DWORD& st : info->rgstate) st = 0;
  if (!IsWindowEnabled(hwnd) || !ScrollUsable(s->d)) info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return TRUE;
}

constexpr auto kScrollBarMap = MakeMessageMap<ScrollBarState>({
    {WM_PAINT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_NCLBUTTONDOWN, OnNcLButtonDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_ENABLE, OnEnable},
    {SBM_SETSCROLLINFO, OnSetScrollInfo},
    {SBM_GETSCROLLINFO, OnGetScrollInfo},
    {SBM_SETPOS, OnSetPos},
    {SBM_GETPOS, OnGetPos},
    {SBM_SETRANGE, OnSetRange},
    {SBM_SETRANGEREDRAW, OnSetRange},
    {SBM_GETRANGE, OnGetRange},
    {SBM_ENABLE_ARROWS, OnEnableArrows},
    {SBM_GETSCROLLBARINFO, OnGetScrollBarInfo},
});

}  // namespace

// Messages that arrive while the window has no state get the default handling.
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ScrollBarState* s = Lifecycle<ScrollBarState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kScrollBarMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

// ------------------------------------------------------------------ the functions

using namespace nv::controls;

extern "C" {

// For a window's own bar this also decides whether the bar is shown, hidden or greyed, but only
// when the range or page is part of the call. Returns the position after clamping, or 0 for a bad
// handle, bar or pointer.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (!lpsi || !IsWindow(hwnd)) return 0;
  if (nBar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  if (nBar != SB_HORZ && nBar != SB_VERT) return 0;
  WindowBars* owner = nullptr;
  ScrollData* d = BarData(hwnd, nBar, true, &owner);
  bool changed = ApplyScrollInfo(*d, *lpsi);
  // Kept now, because changing the style below sends messages, and their handlers may remove the
  // state.
  int pos = d->pos;
  bool shown = (StyleOf(hwnd) & BarStyle(nBar)) != 0;
  if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
    // Asks about the range alone. ScrollUsable would also count the disabled bits, and a bar
    // greyed here could then never come back.
    bool usable = ScrollMaxPos(*d) > d->min;
    if (lpsi->fMask & SIF_DISABLENOSCROLL) {
      // The bar stays, greyed while there is nothing to scroll.
      if (!usable && !(d->disabled & ESB_DISABLE_BOTH)) {
        d->disabled = ESB_DISABLE_BOTH;
        owner->disabledByInfo[nBar] = true;
        changed = true;
      } else if (usable && owner->disabledByInfo[nBar]) {
        d->disabled = 0;
        owner->disabledByInfo[nBar] = false;
        changed = true;
      }
      // A style change has the frame drawn anew, so no separate redraw follows.
      if (!shown && ShowWindowBars(hwnd, BarStyle(nBar), true)) return pos;
    } else {
      // Without SIF_DISABLENOSCROLL the bar is hidden rather than greyed, so greying left by an
      // earlier call is lifted first.
      if (owner->disabledByInfo[nBar]) {
        d->disabled = 0;
        owner->disabledByInfo[nBar] = false;
      }
      // Range 0..9 with page 10 has only position 0, so the bar goes away; page 5 brings it back.
      if (usable != shown && ShowWindowBars(hwnd, BarStyle(nBar), usable)) return pos;
    }
  }
  if (changed && redraw) RedrawBar(hwnd, nBar);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!lpsi || !IsWindow(hwnd)) return FALSE;
  if (nBar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  if (nBar != SB_HORZ && nBar != SB_VERT) return FALSE;
  ScrollData* d = BarData(hwnd, nBar, false);
  if (!d) {
    // With neither state nor style the window has no such bar. One that has the style but was
    // never set up answers with the defaults.
    if (!(StyleOf(hwnd) & BarStyle(nBar))) {
      SetLastError(ERROR_NO_SCROLLBARS);
      return FALSE;
    }
    ScrollData def;
    FillScrollInfo(def, lpsi);
    return TRUE;
  }
  FillScrollInfo(*d, lpsi);
  return TRUE;
}

// Reads the old position first, to return it. If that fails, as for a window without a bar, the
// old position counts as 0 and the new one is still stored.
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &si) && nBar != SB_CTL) {
    if (nBar != SB_HORZ && nBar != SB_VERT) return 0;
  }
  int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = nPos;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return old;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (!IsWindow(hWnd)) return FALSE;
  if (nBar == SB_CTL) {
    // A negative minimum survives the trip through WPARAM, because OnSetRange casts it back to
    // int.
    SendMessage(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
    return TRUE;
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  BOOL ok = GetScrollInfo(hWnd, nBar, &si);
  // The outputs are zeroed on failure, so callers don't read leftovers; either pointer may be
  // null.
  if (lpMinPos) *lpMinPos = ok ? si.nMin : 0;
  if (lpMaxPos) *lpMaxPos = ok ? si.nMax : 0;
  return ok;
}

// SB_CTL shows or hides the control window itself, the other values change style bits. TRUE also
// comes back when the bar was already as asked.
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (!IsWindow(hWnd)) return FALSE;
  if (wBar == SB_CTL) {
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = wBar == SB_HORZ ? WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) return FALSE;
  ShowWindowBars(hWnd, bits, bShow != 0);
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (!IsWindow(hWnd)) return FALSE;
  if (wSBflags == SB_CTL) {
    BOOL r = static_cast<BOOL>(SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    // A ScrollBar control with both arrows off is disabled as a window too, and enabled again once
    // either arrow is on. Windows of other classes only get the message.
    if (IsScrollBarControl(hWnd)) EnableWindow(hWnd, (wArrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH);
    return r;
  }
  BOOL changed = FALSE;
  // SB_HORZ and SB_VERT are 0 and 1, so the loop variable also indexes the window's bars.
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    if (wSBflags != SB_BOTH && static_cast<int>(wSBflags) != bar) continue;
    WindowBars* owner = nullptr;
    ScrollData* d = BarData(hWnd, bar, true, &owner);
    UINT flags = wArrows & ESB_DISABLE_BOTH;
    // An explicit call takes over the greying, so a later SetScrollInfo won't undo it on its own.
    owner->disabledByInfo[bar] = false;
    if (d->disabled == flags) continue;
    d->disabled = flags;
    changed = TRUE;
    RedrawBar(hWnd, bar);
  }
  return changed;
}

BOOL WINAPI GetScrollBarInfo(HWND hwnd, LONG idObject, PSCROLLBARINFO psbi) {
  if (!psbi || !IsWindow(hwnd)) return FALSE;
  if (idObject == OBJID_CLIENT) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(psbi)));
  int bar = idObject == OBJID_VSCROLL ? SB_VERT : idObject == OBJID_HSCROLL ? SB_HORZ : -1;
  if (bar < 0) return FALSE;
  // A window without this bar gives an empty rectangle, and the layout then has no arrows or
  // thumb; the call still succeeds and marks the bar invisible.
  RECT r = WindowBarRect(hwnd, bar);
  ScrollData def;
  ScrollData* d = BarData(hwnd, bar, false);
  ScrollGeometry g = ScrollLayout(d ? *d : def, r, bar == SB_VERT);
  psbi->rcScrollBar = r;
  psbi->dxyLineButton = g.arrow;
  // A missing thumb is reported as 0 to 0, not as the internal -1.
  psbi->xyThumbTop = g.thumbStart < 0 ? 0 : g.thumbStart;
  psbi->xyThumbBottom = g.thumbStart < 0 ? 0 : g.thumbStart + g.thumbLen;
  for (DWORD& st : psbi->rgstate) st = 0;
  if (IsRectEmpty(&r)) psbi->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (!IsWindowEnabled(hwnd) || !ScrollUsable(d ? *d : def)) psbi->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return TRUE;
}

}  // extern "C"
