// The progress bar: a range, a position and a step, drawn as a filled bar
// (blocks unless PBS_SMOOTH).
#include <algorithm>

#include <win/commctrl_progress.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Keeps a progress bar's range, position and step for each window and paints them as a filled
// strip. ProgressProc fetches the window's state and passes the message through kProgressMap to a
// handler, which reads or changes the state. Position messages go through MoveTo and range
// messages through SetRange, so pos stays between the two limits. Setters that affect the picture
// only invalidate the window; Paint draws later from the state alone.
struct ProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
};

// The limits may arrive in reverse, and std::clamp needs its lower bound first, so they are
// ordered here: a range of 100 to 0 clamps like 0 to 100.
int Clamp(const ProgressState* s, int v) {
  return std::clamp(v, std::min(s->low, s->high), std::max(s->low, s->high));
}

// Moves to a new position; answers the old one, as every position message does.
LRESULT MoveTo(HWND hwnd, ProgressState* s, int v) {
  int old = s->pos;
  s->pos = Clamp(s, v);
  if (s->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

void Paint(HWND hwnd, ProgressState* s, HDC hdc) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HBRUSH back = s->back == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(s->back);
  FillRect(hdc, &r, back);
  if (s->back != CLR_DEFAULT) DeleteObject(back);
  DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&r, -1, -1);
  int span = s->high - s->low;
  // An empty range would divide by zero below, so it and a reversed one show only the background
  // and edge.
  if (span <= 0) return;
  bool vert = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
  int len = vert ? r.bottom - r.top : r.right - r.left;
  // Widened to 64 bits because the product can exceed an int. Position 30 of 0 to 100 in a bar 200
  // pixels long fills 60.
  int filled = static_cast<int>(static_cast<long long>(s->pos - s->low) * len / span);
  RECT f = r;
  if (vert)
    f.top = f.bottom - filled;
  else
    f.right = f.left + filled;
  HBRUSH bar = s->bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s->bar);
  if (StyleOf(hwnd) & PBS_SMOOTH || vert) {
    FillRect(hdc, &f, bar);
  } else {
    // Blocks two thirds of the bar's height wide, with a gap between them.
    int block = std::max(2, (r.bottom - r.top) * 2 / 3);
    // An inner height of 15 gives blocks 10 wide, one every 12 pixels; the last is cut off at the
    // filled end.
    for (int x = f.left; x < f.right; x += block + 2) {
      RECT b{x, f.top + 1, std::min<int>(x + block, f.right), f.bottom - 1};
      FillRect(hdc, &b, bar);
    }
  }
  if (s->bar != CLR_DEFAULT) DeleteObject(bar);
}

LRESULT OnPaint(HWND hwnd, ProgressState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}
// Paint fills the whole client area itself, so erasing beforehand would only add flicker.
LRESULT OnEraseBkgnd(HWND, ProgressState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT SetRange(HWND hwnd, ProgressState* s, int low, int high) {
  // The answer has 16 bits for each limit, so an old high of 100000 comes back as 34464;
  // PBM_GETRANGE gives full values.
  LRESULT old = MAKELPARAM(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
  s->low = low;
  s->high = high;
  s->pos = Clamp(s, s->pos);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}
LRESULT OnSetRange(HWND hwnd, ProgressState* s, UINT, WPARAM, LPARAM lp) {
  return SetRange(hwnd, s, static_cast<WORD>(LOWORD(lp)), static_cast<WORD>(HIWORD(lp)));
}
LRESULT OnSetRange32(HWND hwnd, ProgressState* s, UINT, WPARAM wp, LPARAM lp) {
  return SetRange(hwnd, s, static_cast<int>(wp), static_cast<int>(lp));
}
LRESULT OnGetRange(HWND, ProgressState* s, UINT, WPARAM wp, LPARAM lp) {
  if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = PBRANGE{s->low, s->high};
  return wp ? s->low : s->high;
}
LRESULT OnSetPos(HWND hwnd, ProgressState* s, UINT, WPARAM wp, LPARAM) {
  return MoveTo(hwnd, s, static_cast<int>(wp));
}
LRESULT OnGetPos(HWND, ProgressState* s, UINT, WPARAM, LPARAM) { return s->pos; }
LRESULT OnDeltaPos(HWND hwnd, ProgressState* s, UINT, WPARAM wp, LPARAM) {
  // The cast back to int lets a negative delta through: from 30, a delta of -10 moves to 20.
  return MoveTo(hwnd, s, s->pos + static_cast<int>(wp));
}
LRESULT OnSetStep(HWND, ProgressState* s, UINT, WPARAM wp, LPARAM) {
  int old = s->step;
  s->step = static_cast<int>(wp);
  return old;
}
// Stepping past the end starts again at the bottom, as a bar that shows
// work with no known end keeps moving.
LRESULT OnStepIt(HWND hwnd, ProgressState* s, UINT, WPARAM, LPARAM) {
  int next = s->pos + s->step;
  int lo = std::min(s->low, s->high), hi = std::max(s->low, s->high);
  // With 0 to 100, position 95 and step 10 make 105, which wraps to 5; position 5 and step -10
  // make -5, which wraps to 95. The max keeps an empty range from dividing by zero.
  if (next > hi) next = lo + (next - hi) % std::max(1, hi - lo);
  if (next < lo) next = hi - (lo - next) % std::max(1, hi - lo);
  return MoveTo(hwnd, s, next);
}
LRESULT OnSetBarColor(HWND hwnd, ProgressState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->bar;
  s->bar = static_cast<COLORREF>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}
LRESULT OnSetBkColor(HWND hwnd, ProgressState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->back;
  s->back = static_cast<COLORREF>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

constexpr auto kProgressMap = MakeMessageMap<ProgressState>({
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {PBM_SETRANGE, OnSetRange},
    {PBM_SETRANGE32, OnSetRange32},
    {PBM_GETRANGE, OnGetRange},
    {PBM_SETPOS, OnSetPos},
    {PBM_GETPOS, OnGetPos},
    {PBM_DELTAPOS, OnDeltaPos},
    {PBM_SETSTEP, OnSetStep},
    {PBM_STEPIT, OnStepIt},
    {PBM_SETBARCOLOR, OnSetBarColor},
    {PBM_SETBKCOLOR, OnSetBkColor},
});

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ProgressState* s = Lifecycle<ProgressState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kProgressMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls
