// The up-down control: two arrows that step a position inside a range (or
// round it with UDS_WRAP), optionally shown as text in a buddy window.
//
// Holding an arrow repeats on a window timer, not in a mouse loop of its
// own, so that a subclass that paints the face and follows the mouse keeps
// seeing every message while the control repeats.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <win/commctrl_updown.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Holding an arrow: first repeat after this long, then one step per interval.
constexpr UINT kRepeatDelay = 400;
// Kept shorter than the first delay. OnTimer sets the same timer id again with this value, which
// replaces kRepeatDelay. A held arrow therefore steps at 0, 400, 500, 600 ms and so on.
constexpr UINT kRepeatInterval = 100;

enum Part { kNone = 0, kUp = 1, kDown = 2 };

// lower may be greater than upper, and the pair is stored as given because Step takes its
// direction from that order. With the initial 100..0 range, an up step from 0 is clamped back to
// 0, while a down step gives 1.
struct UpDownState {
  int lower = 100;  // the control's traditional empty range runs downwards
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and step size, in ascending order of seconds, which AccelInc relies on.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  // Anything but kNone means a press is in progress; EndPress puts it back to kNone.
  Part pressed = kNone;
  DWORD pressTick = 0;
  bool over = false;  // the mouse is over the pressed arrow
};

bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

// The two halves meet at mid without a gap or overlap, so together they cover the client area.
// PtInRect leaves out the right and bottom edges, so the pixel at mid belongs to the right or
// lower half: in a control 40 high, y = 20 is the down arrow.
RECT PartRect(HWND hwnd, Part p) {
  RECT r{};
  GetClientRect(hwnd, &r);
  if (Horizontal(hwnd)) {
    int mid = (r.left + r.right) / 2;
    // Left is "down", right is "up".
    if (p == kUp) r.left = mid; else r.right = mid;
  } else {
    int mid = (r.top + r.bottom) / 2;
    if (p == kUp) r.bottom = mid; else r.top = mid;
  }
  return r;
}

Part PartAt(HWND hwnd, POINT pt) {
  for (Part p : {kUp, kDown}) {
    RECT r = PartRect(hwnd, p);
    if (PtInRect(&r, pt)) return p;
  }
  return kNone;
}

std::string Format(HWND hwnd, const UpDownState* s, int v) {
  char buf[32];
  // Hex goes out unsigned and ungrouped, so 255 becomes 0xFF.
  if (s->base == 16) {
    snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
  }
  snprintf(buf, sizeof buf, "%d", v);
  std::string digits = buf;
  if (StyleOf(hwnd) & UDS_NOTHOUSANDS) return digits;
  std::string out;
  size_t start = digits[0] == '-' ? 1 : 0;
  size_t n = digits.size() - start;
  out = digits.substr(0, start);
  // A comma goes in wherever a multiple of three digits is left. For 1234567, n is 7 and commas
  // fall before i = 1 and i = 4, giving 1,234,567. The sign is copied beforehand and not counted,
  // so -100 does not turn into -,100.
  for (size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out += ',';
    out += digits[start + i];
  }
  return out;
}

// Reads the buddy's text as a number; false when it is not one.
bool ParseBuddy(const UpDownState* s, int* v) {
  std::string t = WindowText(s->buddy), clean;
  // Commas and spaces are dropped wherever they stand, so the grouping that Format adds reads back
  // as the same number.
  for (char c : t)
    if (c != ',' && c != ' ') clean += c;
  if (clean.empty()) return false;
  char* end = nullptr;
  long n = strtol(clean.c_str(), &end, s->base == 16 ? 16 : 10);
  // strtol stops at the first character it can't use. Anything left over, as in "12a" in base 10,
  // makes the whole text no number.
  if (*end) return false;
  *v = static_cast<int>(n);
  return true;
}

// Decides whether the buddy's text counts. When this is false, s->pos alone holds the position and
// the text is neither read nor written.
bool BuddyInt(HWND hwnd, const UpDownState* s) { return s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT); }

// Lo and Hi put the ends in order for comparing and clamping, since std::clamp needs its low bound
// first. Direction must come from lower and upper themselves.
int Lo(const UpDownState* s) { return std::min(s->lower, s->upper); }
int Hi(const UpDownState* s) { return std::max(s->lower, s->upper); }

// Takes the buddy's number as the position when it holds one in range.
void SyncFromBuddy(HWND hwnd, UpDownState* s) {
  int v = 0;
  if (BuddyInt(hwnd, s) && ParseBuddy(s, &v) && v >= Lo(s) && v <= Hi(s)) s->pos = v;
}

void ShowPos(HWND hwnd, UpDownState* s) {
  if (BuddyInt(hwnd, s)) SetWindowText(s->buddy, Format(hwnd, s, s->pos).c_str());
}

void Scroll(HWND hwnd, const UpDownState* s, int code) {
  HWND target = NotifyTarget(hwnd);
  if (!target) return;
  // The position shares wParam with the code and keeps only its low 16 bits: 70000 arrives as
  // 4464. A parent with a larger range has to ask with UDM_GETPOS32.
  SendMessage(target, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
              MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step towards `toward` (kUp: towards the upper end), by `inc`.
void Step(HWND hwnd, UpDownState* s, Part toward, int inc) {
  // Must come first, so that a number typed into the buddy is where the step starts and what the
  // parent sees in iPos.
  SyncFromBuddy(hwnd, s);
  // The last factor turns the sign round for an upside-down range. With lower 10 and upper 0, an
  // up step of 1 from 5 gives delta -1 and position 4.
  int delta = inc * (toward == kUp ? 1 : -1) * (s->upper >= s->lower ? 1 : -1);
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (HWND target = NotifyTarget(hwnd))
    if (SendMessage(target, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
  // The parent may have rewritten iDelta, so it is read back from nm. The sum is made in 64 bits
  // because position and delta together can exceed an int.
  long long next = static_cast<long long>(s->pos) + nm.iDelta;
  // Wrapping lands on the opposite end and drops the excess: in 0..3, a step of 5 from 2 gives 0,
  // not 3.
  if (next > Hi(s) || next < Lo(s)) {
    if (StyleOf(hwnd) & UDS_WRAP)
      next = next > Hi(s) ? Lo(s) : Hi(s);
    else
      next = std::clamp<long long>(next, Lo(s), Hi(s));
  }
  // A step that ends where it began, such as one clamped at the end of the range, neither rewrites
  // the buddy nor sends a scroll message.
  if (next == s->pos) return;
  // The position and the buddy's text are both updated before the parent hears of the step, so a
  // handler that reads either gets the new value.
  s->pos = static_cast<int>(next);
  ShowPos(hwnd, s);
  Scroll(hwnd, s, SB_THUMBPOSITION);
}

int AccelInc(const UpDownState* s) {
  // Unsigned subtraction keeps the held time right when the tick count rolls over to zero during a
  // press.
  DWORD secs = (GetTickCount() - s->pressTick) / 1000;
  int inc = 1;
  // The last entry whose time has been reached wins, which is why the order matters. With the
  // default table, 1900 ms counts as 1 second and steps by 1, 2000 ms steps by 5, and from 5000 ms
  // on by 20.
  for (const UDACCEL& a : s->accel)
    if (a.nSec <= secs) inc = static_cast<int>(a.nInc);
  return inc;
}

void EndPress(HWND hwnd, UpDownState* s) {
  // Button release and loss of capture both end up here. Clearing pressed at once makes a second
  // call do nothing, so the parent gets one SB_ENDSCROLL per press.
  if (s->pressed == kNone) return;
  s->pressed = kNone;
  KillTimer(hwnd, kTimerId);
  InvalidateRect(hwnd, nullptr, TRUE);
  Scroll(hwnd, s, SB_ENDSCROLL);
}

LRESULT CALLBACK BuddyProc(HWND buddy, UINT msg, WPARAM wp, LPARAM lp, void* object) {
  HWND updown = static_cast<HWND>(object);
  // Adds to the buddy's own answer, so that a dialog leaves the arrow keys to the buddy instead of
  // moving the focus with them.
  if (msg == WM_GETDLGCODE) return CallNextSubclass(buddy, msg, wp, lp) | DLGC_WANTARROWS;
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN)) {
    if (auto* s = StateOf<UpDownState>(updown)) Step(updown, s, wp == VK_UP ? kUp : kDown, 1);
    // The key stops here and the buddy's own handling of up and down does not run.
    return 0;
  }
  return CallNextSubclass(buddy, msg, wp, lp);
}

// Keeps the control's width and takes the buddy's height. A buddy spanning 10..110 with arrows 16
// wide and UDS_ALIGNRIGHT ends up at 10..94, with the arrows at 94..110.
void Place(HWND hwnd, UpDownState* s) {
  DWORD style = StyleOf(hwnd);
  if (!s->buddy || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
  RECT b{}, me{};
  GetWindowRect(s->buddy, &b);
  GetWindowRect(hwnd, &me);
  HWND parent = GetParent(hwnd);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  int w = me.right - me.left;
  // The arrows take their width out of the buddy, on the side asked for.
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(s->buddy, nullptr, b.left, b.top, b.right - b.left - w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, b.right - w, b.top, w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(s->buddy, nullptr, b.left + w, b.top, b.right - b.left - w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, b.left, b.top, w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy) {
  HWND old = s->buddy;
  // The old buddy may have been destroyed in the meantime, hence the IsWindow test. The subclass
  // is removed with the same hwnd it was pushed with.
  if (old && IsWindow(old)) RemoveSubclass(old, BuddyProc, hwnd);
  s->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (s->buddy) {
    if (StyleOf(hwnd) & UDS_ARROWKEYS) PushSubclass(s->buddy, BuddyProc, hwnd);
    Place(hwnd, s);
    ShowPos(hwnd, s);
  }
  return old;
}

void Paint(HWND hwnd, UpDownState* s, HDC hdc) {
  bool horz = Horizontal(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  for (Part p : {kUp, kDown}) {
    RECT r = PartRect(hwnd, p);
    UINT kind = horz ? (p == kUp ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT) : (p == kUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    if (s->pressed == p && s->over) kind |= DFCS_PUSHED;
    if (!enabled) kind |= DFCS_INACTIVE;
    DrawFrameControl(hdc, &r, DFC_SCROLL, kind);
  }
}

LRESULT OnCreate(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM) {
  // Takes the window just before this one in the Z order, so the intended buddy has to be created
  // first.
  if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
  return 0;
}
LRESULT OnDestroy(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM) {
  if (s->buddy && IsWindow(s->buddy)) RemoveSubclass(s->buddy, BuddyProc, hwnd);
  s->buddy = nullptr;
  return 0;
}
LRESULT OnPaint(HWND hwnd, UpDownState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}
// Claims the erase as done, because Paint covers the whole client area with the two arrows.
LRESULT OnEraseBkgnd(HWND, UpDownState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnLButtonDown(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) {
  Part p = PartAt(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  if (p == kNone || !IsWindowEnabled(hwnd)) return 0;
  if (s->buddy && (StyleOf(s->buddy) & WS_TABSTOP)) SetFocus(s->buddy);
  SetCapture(hwnd);
  s->pressed = p;
  s->over = true;
  s->pressTick = GetTickCount();
  InvalidateRect(hwnd, nullptr, TRUE);
  // The press itself steps once, before the timer starts, so a short click moves by exactly one
  // unless the parent changes the step.
  Step(hwnd, s, p, 1);
  SetTimer(hwnd, kTimerId, kRepeatDelay, nullptr);
  return 0;
}
LRESULT OnMouseMove(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) {
  if (s->pressed == kNone) return 0;
  bool over = PartAt(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == s->pressed;
  if (over != s->over) {
    s->over = over;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 0;
}
LRESULT OnLButtonUp(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM) {
  // Remembered first because EndPress clears pressed. Releasing the capture sends
  // WM_CAPTURECHANGED, whose EndPress call then finds nothing left to end.
  bool had = s->pressed != kNone;
  EndPress(hwnd, s);
  if (had && GetCapture() == hwnd) ReleaseCapture();
  return 0;
}
LRESULT OnCaptureChanged(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM) {
  EndPress(hwnd, s);
  return 0;
}
LRESULT OnTimer(HWND hwnd, UpDownState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp != kTimerId) return DefWindowProc(hwnd, msg, wp, lp);
  if (s->pressed == kNone) {
    KillTimer(hwnd, kTimerId);
    return 0;
  }
  // The arrow repeats only while the mouse stays on it; the timer keeps
  // running so that coming back resumes at once.
  if (s->over) Step(hwnd, s, s->pressed, AccelInc(s));
  // pressTick is not reset while the mouse is away, so a return to the arrow resumes at the speed
  // for the whole time held.
  SetTimer(hwnd, kTimerId, kRepeatInterval, nullptr);
  return 0;
}
LRESULT OnKeyDown(HWND hwnd, UpDownState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!(StyleOf(hwnd) & UDS_ARROWKEYS)) return DefWindowProc(hwnd, msg, wp, lp);
  bool horz = Horizontal(hwnd);
  if (wp == (horz ? VK_RIGHT : VK_UP)) Step(hwnd, s, kUp, 1);
  else if (wp == (horz ? VK_LEFT : VK_DOWN)) Step(hwnd, s, kDown, 1);
  else return DefWindowProc(hwnd, msg, wp, lp);
  return 0;
}
LRESULT OnGetDlgCode(HWND, UpDownState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }
LRESULT OnEnable(HWND hwnd, UpDownState*, UINT, WPARAM, LPARAM) {
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT SetRange(HWND hwnd, UpDownState* s, int lower, int upper) {
  s->lower = lower;
  s->upper = upper;
  // Pulls the position in without rewriting the buddy's text or telling the parent.
  s->pos = std::clamp(s->pos, Lo(s), Hi(s));
  (void)hwnd;
  return 0;
}
LRESULT OnSetRange(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) {
  // The upper end travels in the low word and the lower end in the high word. The SHORT casts
  // restore the sign: 0xFFFB becomes -5.
  return SetRange(hwnd, s, static_cast<SHORT>(HIWORD(lp)), static_cast<SHORT>(LOWORD(lp)));
}
LRESULT OnGetRange(HWND, UpDownState* s, UINT, WPARAM, LPARAM) {
  return MAKELONG(static_cast<WORD>(s->upper), static_cast<WORD>(s->lower));
}
LRESULT OnSetRange32(HWND hwnd, UpDownState* s, UINT, WPARAM wp, LPARAM lp) {
  return SetRange(hwnd, s, static_cast<int>(wp), static_cast<int>(lp));
}
LRESULT OnGetRange32(HWND, UpDownState* s, UINT, WPARAM wp, LPARAM lp) {
  if (auto* lo = reinterpret_cast<int*>(wp)) *lo = s->lower;
  if (auto* hi = reinterpret_cast<int*>(lp)) *hi = s->upper;
  return 0;
}
LRESULT SetPos(HWND hwnd, UpDownState* s, int v) {
  // Makes the returned old position the one the user last typed, if it was valid.
  SyncFromBuddy(hwnd, s);
  int old = s->pos;
  s->pos = std::clamp(v, Lo(s), Hi(s));
  ShowPos(hwnd, s);
  return old;
}
LRESULT OnSetPos(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) {
  return static_cast<WORD>(SetPos(hwnd, s, static_cast<SHORT>(LOWORD(lp))));
}
LRESULT OnSetPos32(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) { return SetPos(hwnd, s, static_cast<int>(lp)); }
// With a numeric buddy the position is what the buddy shows; text that is
// no number (or out of range) is reported as an error with the last good
// position.
bool ReadPos(HWND hwnd, UpDownState* s, int* pos) {
  if (BuddyInt(hwnd, s)) {
    int v = 0;
    if (!ParseBuddy(s, &v) || v < Lo(s) || v > Hi(s)) {
      *pos = s->pos;
      return false;
    }
    // Storing the good value is what lets a later failure fall back on it: after "42", the text
    // "abc" reports 42 with an error.
    s->pos = v;
  }
  *pos = s->pos;
  return true;
}
LRESULT OnGetPos(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM) {
  int pos = 0;
  bool ok = ReadPos(hwnd, s, &pos);
  // The high word is the error flag, so only the low 16 bits of the position fit.
  return MAKELONG(static_cast<WORD>(pos), ok ? 0 : 1);
}
LRESULT OnGetPos32(HWND hwnd, UpDownState* s, UINT, WPARAM, LPARAM lp) {
  int pos = 0;
  bool ok = ReadPos(hwnd, s, &pos);
  if (auto* err = reinterpret_cast<BOOL*>(lp)) *err = !ok;
  return pos;
}
LRESULT OnSetBuddy(HWND hwnd, UpDownState* s, UINT, WPARAM wp, LPARAM) {
  return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wp)));
}
LRESULT OnGetBuddy(HWND, UpDownState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->buddy); }
LRESULT OnSetAccel(HWND, UpDownState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* a = reinterpret_cast<const UDACCEL*>(lp);
  if (!a || wp == 0) return FALSE;
  s->accel.assign(a, a + wp);
  // AccelInc needs ascending times. The stable sort keeps entries with equal times in the caller's
  // order, so the later one takes effect.
  std::stable_sort(s->accel.begin(), s->accel.end(), [](const UDACCEL& x, const UDACCEL& y) { return x.nSec < y.nSec; });
  return TRUE;
}
LRESULT OnGetAccel(HWND, UpDownState* s, UINT, WPARAM wp, LPARAM lp) {
  if (auto* a = reinterpret_cast<UDACCEL*>(lp))
    std::copy_n(s->accel.begin(), std::min<size_t>(wp, s->accel.size()), a);
  // Returns the full count even if fewer entries were copied, so a caller can pass a null buffer
  // to learn the size needed.
  return static_cast<LRESULT>(s->accel.size());
}
LRESULT OnSetBase(HWND hwnd, UpDownState* s, UINT, WPARAM wp, LPARAM) {
  if (wp != 10 && wp != 16) return 0;
  int old = s->base;
  s->base = static_cast<int>(wp);
  // The text must follow the base at once, because ParseBuddy reads it in the new one: a "10" left
  // over from decimal would read as 16.
  ShowPos(hwnd, s);
  return old;
}
LRESULT OnGetBase(HWND, UpDownState* s, UINT, WPARAM, LPARAM) { return s->base; }

// Double clicks share the button-down handler, so the second of two quick clicks steps as well.
constexpr auto kUpDownMap = MakeMessageMap<UpDownState>({
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_ENABLE, OnEnable},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_TIMER, OnTimer},
    {WM_KEYDOWN, OnKeyDown},
    {WM_GETDLGCODE, OnGetDlgCode},
    {UDM_SETRANGE, OnSetRange},
    {UDM_GETRANGE, OnGetRange},
    {UDM_SETRANGE32, OnSetRange32},
    {UDM_GETRANGE32, OnGetRange32},
    {UDM_SETPOS, OnSetPos},
    {UDM_GETPOS, OnGetPos},
    {UDM_SETPOS32, OnSetPos32},
    {UDM_GETPOS32, OnGetPos32},
    {UDM_SETBUDDY, OnSetBuddy},
    {UDM_GETBUDDY, OnGetBuddy},
    {UDM_SETACCEL, OnSetAccel},
    {UDM_GETACCEL, OnGetAccel},
    {UDM_SETBASE, OnSetBase},
    {UDM_GETBASE, OnGetBase},
});

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  UpDownState* s = Lifecycle<UpDownState>(hwnd, msg);
  // Without state there is nothing for the handlers to work on, so the message gets default
  // handling.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kUpDownMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls
