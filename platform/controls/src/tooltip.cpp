// The tooltip control: a list of tools (rectangles of windows, or whole
// windows) and one popup that shows the text of the tool under a resting
// mouse. The popup is topmost and never takes the activation.
//
// Mouse messages reach the tooltip by TTM_RELAYEVENT, or by a subclass the
// tooltip puts on a tool's window (TTF_SUBCLASS). What happens next is the
// schedule's business (TipSchedule): the initial delay, the automatic pop,
// the short reshow delay when the mouse moves on from a shown tip to
// another tool. Its timers are window timers, so tests step them with the
// manual clock. Notifications go to the tool's window, which is why a
// tooltip needs no parent of its own.
//
// Relayed messages stop when the mouse goes to another window or the tool's
// window hides, so a tip on display also watches its tool: it goes as soon
// as the tool's window is hidden or destroyed, or the mouse has moved off
// the tool without the tool's window hearing of it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <win/commctrl_tooltip.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
// The tip sits this far below the mouse point, clear of the arrow.
constexpr int kBelowCursor = 20;
// While a tip shows, this timer checks that its tool is still there to point at.
constexpr UINT_PTR kWatchTimerId = kTimerId + 1;
constexpr UINT kWatchPeriod = 100;

enum TextMode { kText, kCallback, kResource };

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  TextMode mode = kText;
  std::string text;
  UINT resId = 0;
  LPARAM param = 0;
  bool subclassed = false;
};

// When to show and hide, apart from any window: the tooltip feeds it the
// tool under the mouse and the firing of its timer, and does what it says.
class TipSchedule {
 public:
  enum Phase { kIdle, kWaiting, kShown, kSpent };
  struct Delays {
    UINT initial, autopop, reshow;
  };
  enum Action { kNothing, kArm, kDisarm, kShow, kPopAndArm, kPop };

  // The mouse is over `tool` (-1: none). `delay` receives the timer to arm.
  Action Over(int tool, const Delays& d, UINT* delay) {
    if (tool == current_) return kNothing;
    bool wasShown = phase_ == kShown;
    current_ = tool;
    if (tool < 0) {
      phase_ = kIdle;
      return wasShown ? kPop : kDisarm;
    }
    phase_ = kWaiting;
    *delay = wasShown ? d.reshow : d.initial;
    return wasShown ? kPopAndArm : kArm;
  }
  // The timer fired.
  Action Fired(const Delays& d, UINT* delay) {
    if (phase_ == kWaiting) {
      phase_ = kShown;
      *delay = d.autopop;
      return kShow;
    }
    if (phase_ == kShown) {
      phase_ = kSpent;  // stays hidden until the mouse leaves the tool
      return kPop;
    }
    return kDisarm;
  }
  // A click or TTM_POP: hide, and wait for the mouse to leave the tool.
  Action Dismiss() {
    bool wasShown = phase_ == kShown;
    phase_ = current_ >= 0 ? kSpent : kIdle;
    return wasShown ? kPop : kDisarm;
  }
  void Forget() {
    current_ = -1;
    phase_ = kIdle;
  }
  // The tools before `tool` lost one.
  void Removed(int tool) {
    if (current_ == tool) Forget();
    else if (current_ > tool) --current_;
  }
  int current() const { return current_; }
  Phase phase() const { return phase_; }

 private:
  int current_ = -1;
  Phase phase_ = kIdle;
};

struct TipState {
  std::vector<Tool> tools;
  TipSchedule schedule;
  int initial = -1, autopop = -1, reshow = -1;  // -1: derived from the double-click time
  int maxWidth = -1;
  HFONT font = nullptr;
  bool active = true;
  POINT mouse{};      // last relayed point, screen
  POINT cursor{};     // where the cursor was when that point was relayed
  std::string shown;  // text on display
};

TipSchedule::Delays DelaysOf(const TipState* s) {
  UINT base = GetDoubleClickTime();
  return {s->initial >= 0 ? static_cast<UINT>(s->initial) : base,
          s->autopop >= 0 ? static_cast<UINT>(s->autopop) : base * 10,
          s->reshow >= 0 ? static_cast<UINT>(s->reshow) : base / 5};
}

HWND AreaWindow(const Tool& t) { return t.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

bool Contains(const Tool& t, POINT screen) {
  HWND w = AreaWindow(t);
  if (!w || !IsWindow(w) || !IsWindowVisible(w)) return false;
  POINT p = screen;
  ScreenToClient(w, &p);
  if (t.flags & TTF_IDISHWND) {
    RECT r{};
    GetClientRect(w, &r);
    return PtInRect(&r, p);
  }
  return PtInRect(&t.rect, p);
}

int ToolAt(const TipState* s, POINT screen) {
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (Contains(s->tools[i], screen)) return static_cast<int>(i);
  return -1;
}

// Whether the tool can still be pointed at: its window is there and shown,
// and the cursor, when it has moved since the last relayed message, is
// still over the tool. (Relays may carry points of their own: while the
// cursor stays put, those are what counts.)
bool StillPointedAt(const TipState* s, int tool) {
  if (tool < 0 || tool >= static_cast<int>(s->tools.size())) return false;
  const Tool& t = s->tools[tool];
  HWND w = AreaWindow(t);
  if (!w || !IsWindow(w) || !IsWindowVisible(w)) return false;
  POINT cursor{};
  if (!GetCursorPos(&cursor) || (cursor.x == s->cursor.x && cursor.y == s->cursor.y)) return true;
  return Contains(t, cursor);
}

int FindTool(const TipState* s, const TTTOOLINFOA* ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (s->tools[i].hwnd == ti->hwnd && s->tools[i].id == ti->uId) return static_cast<int>(i);
  return -1;
}

void SetText(Tool& t, HINSTANCE hinst, LPSTR text) {
  t.hinst = hinst;
  t.text.clear();
  t.resId = 0;
  if (text == LPSTR_TEXTCALLBACKA) {
    t.mode = kCallback;
  } else if (text && IS_INTRESOURCE(text)) {
    t.mode = kResource;
    t.resId = static_cast<UINT>(reinterpret_cast<uintptr_t>(text));
  } else {
    t.mode = kText;
    t.text = text ? text : "";
  }
}

void FillInfo(const Tool& t, TTTOOLINFOA* ti) {
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.hinst;
  ti->lParam = t.param;
  if (t.mode == kCallback) ti->lpszText = LPSTR_TEXTCALLBACKA;
  else if (t.mode == kResource) ti->lpszText = MAKEINTRESOURCE(t.resId);
  else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACKA)
    CopyOut(t.text, ti->lpszText, 80);  // the traditional size of the caller's buffer
}

NMHDR Header(HWND tip, const Tool& t, UINT code) {
  return NMHDR{tip, t.id, code};
}

std::string ResourceText(HINSTANCE hinst, UINT id) {
  std::string out;
  if (!NvLoadString(hinst, id, out)) out.clear();
  return out;
}

// The text of a tool now: its own, a string resource, or what the tool's
// window answers to TTN_NEEDTEXT.
std::string TextOf(HWND tip, const Tool& t) {
  if (t.mode == kText) return t.text;
  if (t.mode == kResource) return ResourceText(t.hinst, t.resId);
  NMTTDISPINFOA di{};
  di.hdr = Header(tip, t, TTN_NEEDTEXTA);
  di.uFlags = t.flags;
  di.lParam = t.param;
  di.hinst = nullptr;
  di.lpszText = di.szText;
  if (t.hwnd) SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  if (!di.lpszText) return {};
  if (IS_INTRESOURCE(di.lpszText)) return ResourceText(di.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(di.lpszText)));
  if (di.lpszText == LPSTR_TEXTCALLBACKA) return {};
  if (di.lpszText == di.szText) return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
  return di.lpszText;
}

UINT TextFormat(HWND hwnd, const TipState* s) {
  UINT f = DT_LEFT | DT_TOP | DT_EXPANDTABS;
  if (s->maxWidth > 0) f |= DT_WORDBREAK;
  if (StyleOf(hwnd) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  return f;
}

// The window size for a text: lines break at '\n' always, and at words
// past the maximum width when one is set.
SIZE TipSize(HWND hwnd, const TipState* s, const std::string& text) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  RECT r{0, 0, s->maxWidth > 0 ? s->maxWidth : 0, 0};
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(hwnd, s) | DT_CALCRECT);
  SelectObject(hdc, old);
  DeleteDC(hdc);
  return SIZE{r.right - r.left + 2 * kMarginX + 2, r.bottom - r.top + 2 * kMarginY + 2};
}

void Hide(HWND hwnd, TipState* s, int tool) {
  KillTimer(hwnd, kWatchTimerId);
  if (!IsWindowVisible(hwnd)) return;
  ShowWindow(hwnd, SW_HIDE);
  s->shown.clear();
  if (tool >= 0 && tool < static_cast<int>(s->tools.size())) {
    const Tool& t = s->tools[tool];
    NMHDR nm = Header(hwnd, t, TTN_POP);
    if (t.hwnd) SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
  }
}

void Show(HWND hwnd, TipState* s, int tool) {
  const Tool t = s->tools[tool];  // a copy: the notifications may change the list
  std::string text = TextOf(hwnd, t);
  if (text.empty()) return;  // no text, no tip
  s->shown = text;
  SIZE sz = TipSize(hwnd, s, text);
  POINT at{s->mouse.x, s->mouse.y + kBelowCursor};
  if (t.flags & TTF_CENTERTIP) {
    RECT r = t.rect;
    HWND area = AreaWindow(t);
    if (t.flags & TTF_IDISHWND) GetClientRect(area, &r);
    MapWindowPoints(area, nullptr, reinterpret_cast<POINT*>(&r), 2);
    at = POINT{(r.left + r.right - sz.cx) / 2, r.bottom + 2};
  }
  RECT screen{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
  if (at.x + sz.cx > screen.right) at.x = screen.right - sz.cx;
  if (at.y + sz.cy > screen.bottom) at.y = s->mouse.y - sz.cy - 2;  // no room below: above the mouse
  at.x = std::max<int>(at.x, screen.left);
  at.y = std::max<int>(at.y, screen.top);
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, sz.cx, sz.cy, SWP_NOACTIVATE);
  // A nonzero answer means the tool's window has placed the tip itself.
  NMHDR nm = Header(hwnd, t, TTN_SHOW);
  bool placed = t.hwnd && SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
  if (!IsWindow(hwnd)) return;
  UINT keep = placed ? SWP_NOMOVE | SWP_NOSIZE : 0;
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, sz.cx, sz.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW | keep);
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kWatchTimerId, kWatchPeriod, nullptr);
}

// Whether tips may show now: for a tool that can still be pointed at,
// always with TTS_ALWAYSTIP, else only while the tool's top-level window is
// the active one.
bool MayShow(HWND hwnd, const TipState* s, int tool) {
  if (!s->active || !StillPointedAt(s, tool)) return false;
  if (StyleOf(hwnd) & TTS_ALWAYSTIP) return true;
  HWND w = AreaWindow(s->tools[tool]);
  HWND root = w ? GetAncestor(w, GA_ROOT) : nullptr;
  return root && root == GetActiveWindow();
}

void Perform(HWND hwnd, TipState* s, TipSchedule::Action a, UINT delay, int previous) {
  switch (a) {
    case TipSchedule::kNothing: break;
    case TipSchedule::kArm: SetTimer(hwnd, kTimerId, delay, nullptr); break;
    case TipSchedule::kDisarm: KillTimer(hwnd, kTimerId); break;
    case TipSchedule::kShow:
      if (MayShow(hwnd, s, s->schedule.current())) {
        Show(hwnd, s, s->schedule.current());
        SetTimer(hwnd, kTimerId, delay, nullptr);
      } else {
        KillTimer(hwnd, kTimerId);
        // A tool that went away while the tip waited starts afresh.
        if (!StillPointedAt(s, s->schedule.current())) s->schedule.Forget();
      }
      break;
    case TipSchedule::kPopAndArm:
      Hide(hwnd, s, previous);
      SetTimer(hwnd, kTimerId, delay, nullptr);
      break;
    case TipSchedule::kPop:
      KillTimer(hwnd, kTimerId);
      Hide(hwnd, s, previous);
      break;
  }
}

void MouseAt(HWND hwnd, TipState* s, POINT screen) {
  s->mouse = screen;
  GetCursorPos(&s->cursor);
  int previous = s->schedule.current();
  UINT delay = 0;
  TipSchedule::Action a = s->schedule.Over(ToolAt(s, screen), DelaysOf(s), &delay);
  Perform(hwnd, s, a, delay, previous);
}

void Dismiss(HWND hwnd, TipState* s) {
  int previous = s->schedule.current();
  Perform(hwnd, s, s->schedule.Dismiss(), 0, previous);
}

void Relay(HWND hwnd, TipState* s, const MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      if (m.hwnd) ClientToScreen(m.hwnd, &p);
      MouseAt(hwnd, s, p);
      break;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
      if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP) break;
      Dismiss(hwnd, s);
      break;
    case WM_MOUSELEAVE:
      MouseAt(hwnd, s, POINT{-32000, -32000});
      break;
  }
}

// The subclass on a TTF_SUBCLASS tool's window: relays its mouse messages.
LRESULT CALLBACK ToolWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, void* object) {
  HWND tip = static_cast<HWND>(object);
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE) {
    if (IsWindow(tip)) {
      MSG m{};
      m.hwnd = w;
      m.message = msg;
      m.wParam = wp;
      m.lParam = lp;
      SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
  }
  return CallNextSubclass(w, msg, wp, lp);
}

void Unsubclass(HWND hwnd, Tool& t) {
  if (!t.subclassed) return;
  HWND w = AreaWindow(t);
  // Another tool on the same window may still need the subclass.
  if (w && IsWindow(w)) RemoveSubclass(w, ToolWindowProc, hwnd);
  t.subclassed = false;
}

void Subclass(HWND hwnd, TipState* s, Tool& t) {
  if (!(t.flags & TTF_SUBCLASS)) return;
  HWND w = AreaWindow(t);
  if (!w || !IsWindow(w)) return;
  for (const Tool& o : s->tools)
    if (o.subclassed && AreaWindow(o) == w) return;
  t.subclassed = PushSubclass(w, ToolWindowProc, hwnd) != 0;
}

void Paint(HWND hwnd, TipState* s, HDC hdc) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HBRUSH back = GetSysColorBrush(COLOR_INFOBK);
  FillRect(hdc, &r, back);
  FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
  RECT t{r.left + 1 + kMarginX, r.top + 1 + kMarginY, r.right - 1 - kMarginX, r.bottom - 1 - kMarginY};
  DrawText(hdc, s->shown.c_str(), static_cast<int>(s->shown.size()), &t, TextFormat(hwnd, s));
  SelectObject(hdc, old);
}

LRESULT OnCreate(HWND hwnd, TipState*, UINT, WPARAM, LPARAM) {
  // Whatever the creator asked for, a tip is a topmost popup that never
  // takes the activation.
  LONG style = GetWindowLong(hwnd, GWL_STYLE);
  SetWindowLong(hwnd, GWL_STYLE, (style & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE)) | WS_POPUP);
  LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE, ex | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 0;
}
LRESULT OnDestroy(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM) {
  for (Tool& t : s->tools) Unsubclass(hwnd, t);
  return 0;
}
LRESULT OnPaint(HWND hwnd, TipState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}
LRESULT OnEraseBkgnd(HWND, TipState*, UINT, WPARAM, LPARAM) { return 1; }
LRESULT OnMouseActivate(HWND, TipState*, UINT, WPARAM, LPARAM) { return MA_NOACTIVATE; }
LRESULT OnNcHitTest(HWND hwnd, TipState* s, UINT msg, WPARAM wp, LPARAM lp) {
  int cur = s->schedule.current();
  if (cur >= 0 && (s->tools[cur].flags & TTF_TRANSPARENT)) return HTTRANSPARENT;
  return DefWindowProc(hwnd, msg, wp, lp);
}
LRESULT OnMouse(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM) {
  // The mouse on the tip itself: it goes away, as it covers what the user
  // points at.
  Dismiss(hwnd, s);
  return 0;
}
// The tool on display went away under the tip: the tip goes with it, and
// the next relayed move over a tool starts afresh.
void Watch(HWND hwnd, TipState* s) {
  int shown = s->schedule.current();
  if (s->schedule.phase() == TipSchedule::kShown && StillPointedAt(s, shown)) return;
  KillTimer(hwnd, kTimerId);
  Hide(hwnd, s, shown);
  if (s->schedule.phase() == TipSchedule::kShown) s->schedule.Forget();
}

LRESULT OnTimer(HWND hwnd, TipState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp == kWatchTimerId) {
    Watch(hwnd, s);
    return 0;
  }
  if (wp != kTimerId) return DefWindowProc(hwnd, msg, wp, lp);
  int previous = s->schedule.current();
  UINT delay = 0;
  TipSchedule::Action a = s->schedule.Fired(DelaysOf(s), &delay);
  Perform(hwnd, s, a, delay, previous);
  return 0;
}
LRESULT OnSetFont(HWND hwnd, TipState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  if (lp) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}
LRESULT OnGetFont(HWND, TipState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnActivate(HWND hwnd, TipState* s, UINT, WPARAM wp, LPARAM) {
  s->active = wp != 0;
  if (!s->active) {
    Dismiss(hwnd, s);
    s->schedule.Forget();
  }
  return 0;
}
LRESULT OnSetDelayTime(HWND, TipState* s, UINT, WPARAM wp, LPARAM lp) {
  int v = static_cast<SHORT>(LOWORD(lp));  // -1 restores the default
  switch (wp) {
    case TTDT_INITIAL: s->initial = v; break;
    case TTDT_AUTOPOP: s->autopop = v; break;
    case TTDT_RESHOW: s->reshow = v; break;
    case TTDT_AUTOMATIC:
      if (v < 0) s->initial = s->autopop = s->reshow = -1;
      else s->initial = v, s->autopop = v * 10, s->reshow = v / 5;
      break;
  }
  return 0;
}
LRESULT OnGetDelayTime(HWND, TipState* s, UINT, WPARAM wp, LPARAM) {
  TipSchedule::Delays d = DelaysOf(s);
  switch (wp) {
    case TTDT_INITIAL: case TTDT_AUTOMATIC: return d.initial;
    case TTDT_AUTOPOP: return d.autopop;
    case TTDT_RESHOW: return d.reshow;
  }
  return 0;
}
LRESULT OnAddTool(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
  if (!ti || FindTool(s, ti) >= 0) return FALSE;
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.param = ti->lParam;
  SetText(t, ti->hinst, ti->lpszText);
  Subclass(hwnd, s, t);
  s->tools.push_back(t);
  return TRUE;
}
LRESULT OnDelTool(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  int i = FindTool(s, reinterpret_cast<const TTTOOLINFOA*>(lp));
  if (i < 0) return 0;
  if (s->schedule.current() == i) {
    Dismiss(hwnd, s);
    KillTimer(hwnd, kTimerId);
  }
  bool hadSubclass = s->tools[i].subclassed;
  HWND area = AreaWindow(s->tools[i]);
  Unsubclass(hwnd, s->tools[i]);
  s->tools.erase(s->tools.begin() + i);
  s->schedule.Removed(i);
  // Hand the subclass on to another tool of the same window.
  if (hadSubclass)
    for (Tool& o : s->tools)
      if (AreaWindow(o) == area && (o.flags & TTF_SUBCLASS)) {
        Subclass(hwnd, s, o);
        break;
      }
  return 0;
}
LRESULT OnNewToolRect(HWND, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
  int i = FindTool(s, ti);
  if (i >= 0) s->tools[i].rect = ti->rect;
  return 0;
}
LRESULT OnRelayEvent(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  if (auto* m = reinterpret_cast<const MSG*>(lp)) Relay(hwnd, s, *m);
  return 0;
}
LRESULT OnGetToolInfo(HWND, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
  int i = FindTool(s, ti);
  if (i < 0) return FALSE;
  FillInfo(s->tools[i], ti);
  return TRUE;
}
LRESULT OnSetToolInfo(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
  int i = FindTool(s, ti);
  if (i < 0) return 0;
  Tool& t = s->tools[i];
  Unsubclass(hwnd, t);
  t.flags = ti->uFlags;
  t.rect = ti->rect;
  t.param = ti->lParam;
  SetText(t, ti->hinst, ti->lpszText);
  Subclass(hwnd, s, t);
  return 0;
}
LRESULT OnHitTest(HWND, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* h = reinterpret_cast<TTHITTESTINFOA*>(lp);
  if (!h || !h->hwnd) return FALSE;
  POINT p = h->pt;
  ClientToScreen(h->hwnd, &p);
  for (const Tool& t : s->tools) {
    if (AreaWindow(t) != h->hwnd && t.hwnd != h->hwnd) continue;
    if (Contains(t, p)) {
      FillInfo(t, &h->ti);
      return TRUE;
    }
  }
  return FALSE;
}
LRESULT OnGetText(HWND hwnd, TipState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
  int i = FindTool(s, ti);
  if (i < 0 || !ti->lpszText) return 0;
  std::string text = TextOf(hwnd, s->tools[i]);
  return CopyOut(text, ti->lpszText, wp ? static_cast<size_t>(wp) : 80);
}
LRESULT OnUpdateTipText(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
  int i = FindTool(s, ti);
  if (i < 0) return 0;
  SetText(s->tools[i], ti->hinst, ti->lpszText);
  // A tip on display shows the new text at once, resized.
  if (IsWindowVisible(hwnd) && s->schedule.current() == i) {
    s->shown = TextOf(hwnd, s->tools[i]);
    SIZE sz = TipSize(hwnd, s, s->shown);
    SetWindowPos(hwnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 0;
}
LRESULT OnGetToolCount(HWND, TipState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->tools.size()); }
LRESULT OnEnumTools(HWND, TipState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
  if (!ti || wp >= s->tools.size()) return FALSE;
  FillInfo(s->tools[wp], ti);
  return TRUE;
}
LRESULT OnGetCurrentTool(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM lp) {
  int cur = s->schedule.current();
  if (cur < 0 || !IsWindowVisible(hwnd)) return FALSE;
  if (auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp)) FillInfo(s->tools[cur], ti);
  return TRUE;
}
LRESULT OnSetMaxTipWidth(HWND, TipState* s, UINT, WPARAM, LPARAM lp) {
  int old = s->maxWidth;
  s->maxWidth = static_cast<int>(lp);
  return old;
}
LRESULT OnGetMaxTipWidth(HWND, TipState* s, UINT, WPARAM, LPARAM) { return s->maxWidth; }
LRESULT OnPop(HWND hwnd, TipState* s, UINT, WPARAM, LPARAM) {
  Dismiss(hwnd, s);
  return 0;
}
LRESULT OnWindowFromPoint(HWND, TipState*, UINT, WPARAM, LPARAM lp) {
  auto* p = reinterpret_cast<const POINT*>(lp);
  return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
}

constexpr auto kToolTipMap = MakeMessageMap<TipState>({
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_MOUSEACTIVATE, OnMouseActivate},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_LBUTTONDOWN, OnMouse},
    {WM_RBUTTONDOWN, OnMouse},
    {WM_MOUSEMOVE, OnMouse},
    {WM_TIMER, OnTimer},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {TTM_ACTIVATE, OnActivate},
    {TTM_SETDELAYTIME, OnSetDelayTime},
    {TTM_GETDELAYTIME, OnGetDelayTime},
    {TTM_ADDTOOLA, OnAddTool},
    {TTM_DELTOOLA, OnDelTool},
    {TTM_NEWTOOLRECTA, OnNewToolRect},
    {TTM_RELAYEVENT, OnRelayEvent},
    {TTM_GETTOOLINFOA, OnGetToolInfo},
    {TTM_SETTOOLINFOA, OnSetToolInfo},
    {TTM_HITTESTA, OnHitTest},
    {TTM_GETTEXTA, OnGetText},
    {TTM_UPDATETIPTEXTA, OnUpdateTipText},
    {TTM_GETTOOLCOUNT, OnGetToolCount},
    {TTM_ENUMTOOLSA, OnEnumTools},
    {TTM_GETCURRENTTOOLA, OnGetCurrentTool},
    {TTM_WINDOWFROMPOINT, OnWindowFromPoint},
    {TTM_SETMAXTIPWIDTH, OnSetMaxTipWidth},
    {TTM_GETMAXTIPWIDTH, OnGetMaxTipWidth},
    {TTM_POP, OnPop},
});

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TipState* s = Lifecycle<TipState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kToolTipMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls
