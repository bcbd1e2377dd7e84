// Input: routing of mouse and keyboard events to thread queues, their
// translation when a thread retrieves them (hit testing, double clicks,
// activation, hooks), capture, mouse tracking, cursors, focus and activation.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <win/assert.h>
#include <win/clock.h>

#include "user_internal.h"

namespace nv::user {

namespace {

std::atomic<int> g_hookCounts[WH_MAX + 2];
uintptr_t g_nextHook = 0x100;

int HookSlot(int id) { return id + 1; }

bool HookMatches(const Hook* h, int id, DWORD tid) { return !h->removed && h->id == id && (h->tid == 0 || h->tid == tid); }

WPARAM KeyFlags(const BYTE* keys) {
  WPARAM k = 0;
  if (keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

bool IsButtonDown(UINT raw) {
  return raw == WM_LBUTTONDOWN || raw == WM_RBUTTONDOWN || raw == WM_MBUTTONDOWN;
}

int ButtonVk(UINT raw) {
  switch (raw) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
  }
  return 0;
}

// Sets a key's state in a 256-byte table (bit 0x80 down, 0x01 toggled on each press).
void SetKey(BYTE* keys, int vk, bool down) {
  if (down) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= ~0x80;
  }
}

void SetKeyWithGeneric(BYTE* keys, int vk, bool down) {
  SetKey(keys, vk, down);
  auto generic = [&](int left, int right, int both) {
    bool d = (keys[left] & 0x80) || (keys[right] & 0x80);
    if (vk == both) return;
    SetKey(keys, both, d);
  };
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL); break;
    case VK_LMENU:
    case VK_RMENU: generic(VK_LMENU, VK_RMENU, VK_MENU); break;
  }
}

// The queue that gets a mouse event at `pt`: the capturing thread's, else the
// thread of the window under the point. Locked.
ThreadQueue* MouseTargetLocked(POINT pt) {
  for (auto& [tid, q] : G().queues)
    if (q->capture && !q->exiting) return q;
  Window* w = WindowFromPointLocked(DesktopLocked(), pt, false);
  return w && w->queue && !w->queue->exiting ? w->queue : nullptr;
}

void AppendInputLocked(ThreadQueue* q, InputEvent e) {
  e.seq = ++G().inputSeq;
  if (e.kind == InputEvent::kMouseMove && !q->input.empty() && q->input.back().kind == InputEvent::kMouseMove) {
    // Moves coalesce: only the latest position matters.
    q->input.back().pt = e.pt;
    q->input.back().time = e.time;
    q->input.back().wParam = e.wParam;
    WakeQueueLocked(q, QS_MOUSEMOVE);
    return;
  }
  q->input.push_back(e);
  WakeQueueLocked(q, e.kind == InputEvent::kKey ? QS_KEY : e.kind == InputEvent::kMouseMove ? QS_MOUSEMOVE
                                                                                           : QS_MOUSEBUTTON);
}

// Leaving a tracked window is noticed where the pointer goes: the window under
// it is no longer the tracked one. Locked.
void CheckLeaveOnMoveLocked(POINT pt) {
  Window* under = WindowFromPointLocked(DesktopLocked(), pt, false);
  for (auto& [tid, q] : G().queues) {
    if (!q->trackHwnd || !(q->trackFlags & TME_LEAVE)) continue;
    if (under && under->handle == q->trackHwnd) continue;
    if (q->capture == q->trackHwnd) continue;
    bool nc = (q->trackFlags & TME_NONCLIENT) != 0;
    PostLocked(q, q->trackHwnd, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    q->trackFlags = 0;
    q->trackHwnd = nullptr;
    q->hoverDue = 0;
  }
}

POINT ClampCursorLocked(POINT p) {
  RECT bounds{0, 0, Metric(SM_CXVIRTUALSCREEN), Metric(SM_CYVIRTUALSCREEN)};
  if (G().clipping) bounds = G().clipCursor;
  p.x = std::max(bounds.left, std::min(p.x, bounds.right - 1));
  p.y = std::max(bounds.top, std::min(p.y, bounds.bottom - 1));
  return p;
}

class Sink : public display::EventSink {
 public:
  void MouseMove(POINT screen) override {
    Guard g(Lock());
    screen = ClampCursorLocked(screen);
    G().cursor = screen;
    CheckLeaveOnMoveLocked(screen);
    ThreadQueue* q = MouseTargetLocked(screen);
    if (!q) return;
    InputEvent e{InputEvent::kMouseMove};
    e.message = WM_MOUSEMOVE;
    e.pt = screen;
    e.time = GetTickCount();
    e.wParam = KeyFlags(G().asyncKeys);
    AppendInputLocked(q, e);
  }
  void MouseButton(int button, bool down, POINT screen, DWORD time) override {
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    Guard g(Lock());
    screen = ClampCursorLocked(screen);
    G().cursor = screen;
    SetKey(G().asyncKeys, vks[button], down);
    if (down) G().asyncKeys[vks[button]] |= 0x01;
    ThreadQueue* q = MouseTargetLocked(screen);
    if (!q) return;
    InputEvent e{InputEvent::kButton};
    e.message = down ? downs[button] : downs[button] + 1;
    e.pt = screen;
    e.time = time;
    e.wParam = KeyFlags(G().asyncKeys);
    AppendInputLocked(q, e);
  }
  void MouseWheel(int delta, POINT screen, bool horizontal) override {
    Guard g(Lock());
    screen = ClampCursorLocked(screen);
    G().cursor = screen;
    // The wheel goes to the focus, which is the foreground thread's.
    ThreadQueue* q = G().keyboardGiven ? G().keyboardGiven : G().foreground;
    if (!q) q = MouseTargetLocked(screen);
    if (!q) return;
    InputEvent e{InputEvent::kWheel};
    e.message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    e.pt = screen;
    e.time = GetTickCount();
    e.wParam = MAKEWPARAM(KeyFlags(G().asyncKeys), static_cast<WORD>(static_cast<SHORT>(delta)));
    AppendInputLocked(q, e);
  }
  void Key(UINT vk, UINT scan, bool down, bool extended) override {
    if (vk == 0 || vk > 0xFE) return;
    Guard g(Lock());
    BYTE* keys = G().asyncKeys;
    bool wasDown = (keys[vk] & 0x80) != 0;
    SetKeyWithGeneric(keys, static_cast<int>(vk), down);
    if (down) keys[vk] |= 0x01;
    ThreadQueue* q = G().keyboardGiven ? G().keyboardGiven : G().foreground;
    if (!q) {
      // No foreground window: a thread that holds the capture or has an active window.
      for (auto& [tid, x] : G().queues)
        if (x->capture && !x->exiting) q = x;
      if (!q)
        for (auto& [tid, x] : G().queues)
          if (x->active && !x->exiting) q = x;
    }
    if (!q || q->exiting) return;
    if (!scan) scan = MapVirtualKey(vk, MAPVK_VK_TO_VSC);
    InputEvent e{InputEvent::kKey};
    e.message = down ? WM_KEYDOWN : WM_KEYUP;
    e.time = GetTickCount();
    e.pt = G().cursor;
    e.wParam = vk;
    LPARAM lp = 1 | ((scan & 0xFF) << 16);
    if (extended) lp |= 1 << 24;
    if (wasDown) lp |= 1 << 30;
    if (!down) lp |= (1u << 30) | (1u << 31);
    e.lParam = static_cast<LPARAM>(static_cast<DWORD>(lp));
    AppendInputLocked(q, e);
  }
  void Expose(HWND hwnd, const RECT& rect) override {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (w && w->surface) w->surface->Present(rect);
  }
  void Configured(HWND hwnd, const RECT& screenRect) override {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || !w->queue) return;
    w->surfaceRect = screenRect;  // already there: no need to configure it back
    RECT r = screenRect;
    w->queue->tasks.push_back([hwnd, r] {
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    });
    WakeQueueLocked(w->queue, QS_SENDMESSAGE);
  }
  void CloseRequested(HWND hwnd) override {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (w && w->queue) PostLocked(w->queue, hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void InputCheck(HWND hwnd, unsigned long token) override {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || !w->queue) return;
    ThreadQueue* q = w->queue;
    q->inputCheckHwnd = hwnd;
    q->inputCheckToken = token;
    q->inputCheck.store(true);
    // Wakes a thread asleep in its message wait, so that it looks again and
    // finds its queue empty (the answer), or handles what is there first.
    WakeQueueLocked(q, QS_POSTMESSAGE);
  }
  void FocusChanged(HWND hwnd, bool focused) override {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || !w->queue) return;
    // Keys that follow the focus change go to this window's thread at once;
    // the activation itself runs there, before it reads them.
    if (focused) G().keyboardGiven = w->queue;
    else if (G().keyboardGiven == w->queue) G().keyboardGiven = nullptr;
    w->queue->tasks.push_back([hwnd, focused] {
      if (focused) SetForegroundWindow(hwnd);
      else if (GetForegroundWindow() == hwnd) SetActiveInternal(nullptr, false, true);
    });
    WakeQueueLocked(w->queue, QS_SENDMESSAGE);
  }
};

void SendParentNotifyButton(HWND hwnd, UINT raw, POINT screen) {
  for (;;) {
    HWND parent;
    {
      Guard g(Lock());
      Window* w = FindLocked(hwnd);
      if (!w || !IsChildStyle(w) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
      if (!w->parent || w->parent == G().desktop) return;
      parent = w->parent->handle;
    }
    POINT p = screen;
    ScreenToClient(parent, &p);
    SendMessage(parent, WM_PARENTNOTIFY, raw, MAKELPARAM(p.x, p.y));
    hwnd = parent;
  }
}

bool MatchFilterLocked(HWND filter, HWND h, UINT msg, UINT first, UINT last) {
  if (!(first == 0 && last == 0)) {
    if (first <= last ? (msg < first || msg > last) : (msg < first && msg > last)) return false;
  }
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return false;
  if (filter == h) return true;
  Window* f = FindLocked(filter);
  Window* w = FindLocked(h);
  return f && w && IsDescendantLocked(f, w);
}

// Removes the event with sequence `seq` from the queue (it may have moved). Locked.
void PopEventLocked(ThreadQueue* q, uint64_t seq) {
  for (auto it = q->input.begin(); it != q->input.end(); ++it) {
    if (it->seq == seq) {
      q->input.erase(it);
      return;
    }
  }
}

// The popup a disabled top-level window hands activation to (a modal dialog
// disables its owner): the enabled, visible window it owns that was active
// last, else the topmost such. Null when it owns none. Locked.
Window* EnabledPopupLocked(Window* owner) {
  auto ownedBy = [owner](Window* p) {
    for (Window* o = p->owner; o; o = o->owner)
      if (o == owner) return true;
    return false;
  };
  auto usable = [&](Window* p) {
    return p && p != owner && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED) && ownedBy(p);
  };
  Window* root = owner;
  while (root->owner) root = root->owner;
  for (Window* x : {root, owner}) {
    if (!x->lastActivePopup) continue;
    Window* p = FindLocked(x->lastActivePopup);
    if (usable(p)) return p;
  }
  for (Window* c : DesktopLocked()->children)
    if (usable(c)) return c;
  return nullptr;
}

bool FocusMouseActivate(HWND top) {
  bool noActivate;
  {
    Guard g(Lock());
    Window* w = FindLocked(top);
    if (!w) return false;
    noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
  }
  if (noActivate) return true;
  return SetActiveInternal(top, true, true);
}

}  // namespace

bool AnyHooks(int id) {
  if (id < WH_MIN || id > WH_MAX) return false;
  return g_hookCounts[HookSlot(id)].load(std::memory_order_relaxed) > 0;
}

bool HasHooksLocked(ThreadQueue* q, int id) {
  if (!AnyHooks(id)) return false;
  for (Hook* h : G().allHooks)
    if (HookMatches(h, id, q->tid)) return true;
  return false;
}

void RemoveThreadHooksLocked(ThreadQueue* q) {
  for (Hook* h : G().allHooks) {
    if (h->tid == q->tid && !h->removed) {
      h->removed = true;
      g_hookCounts[HookSlot(h->id)].fetch_sub(1);
    }
  }
}

LRESULT CallHooks(int id, int code, WPARAM wp, LPARAM lp, bool* called) {
  *called = false;
  if (!AnyHooks(id)) return 0;
  HOOKPROC proc = nullptr;
  HHOOK handle = nullptr;
  {
    Guard g(Lock());
    DWORD tid = GetCurrentThreadId();
    // Newest first.
    for (auto it = G().allHooks.rbegin(); it != G().allHooks.rend(); ++it) {
      if (HookMatches(*it, id, tid)) {
        proc = (*it)->proc;
        handle = (*it)->handle;
        break;
      }
    }
  }
  if (!proc) return 0;
  *called = true;
  (void)handle;
  return proc(code, wp, lp);
}

bool RunTasks(ThreadQueue* q) {
  if (!q->inbox.load(std::memory_order_acquire)) return false;
  bool any = false;
  for (;;) {
    std::function<void()> task;
    {
      Guard g(Lock());
      if (q->tasks.empty()) {
        if (q->sent.empty()) q->inbox.store(false, std::memory_order_relaxed);
        break;
      }
      task = std::move(q->tasks.front());
      q->tasks.pop_front();
    }
    task();
    any = true;
  }
  return any;
}

void InstallEventSink() {
  static Sink* sink = [] {
    auto* s = new Sink;
    display::SetEventSink(s);
    return s;
  }();
  (void)sink;
}

void InputWindowDestroyedLocked(Window* w) {
  for (auto& [tid, q] : G().queues) {
    if (q->focus == w->handle) q->focus = nullptr;
    if (q->active == w->handle) q->active = nullptr;
    if (q->capture == w->handle) q->capture = nullptr;
    if (q->dblHwnd == w->handle) q->dblHwnd = nullptr;
    if (q->moveSize == w->handle) q->moveSize = nullptr;
  }
}

void ResetKeyStateLocked(ThreadQueue* q) { std::fill(std::begin(q->keyState), std::end(q->keyState), 0); }

namespace {

// Which input messages the retrieving call asks for, and whether it takes them.
struct InputFilter {
  HWND hwnd;
  UINT first, last;
  bool remove;
};

// The thread's keyboard and mouse owners when an event is looked at.
struct InputOwners {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

// What became of the event looked at.
enum class Taken {
  kDelivered,  // it is the message retrieved
  kPassed,     // the filter passes over it: the next event is looked at
  kGone,       // it left the queue (or was handed on): the event now at its place is looked at
};

// The event at `index`, after the tasks that came before it. False when the
// queue holds no more input.
bool PeekInputEvent(ThreadQueue* q, size_t index, InputEvent* e, InputOwners* o) {
  bool tasks;
  {
    Guard g(Lock());
    if (index >= q->input.size()) return false;
    tasks = !q->tasks.empty();
  }
  // What the display said before this input (a focus change, a move) is
  // done first: keys typed right after the desktop gave this thread the
  // focus find the window it activates.
  if (tasks) RunTasks(q);
  Guard g(Lock());
  if (index >= q->input.size()) return false;
  *e = q->input[index];
  o->focus = q->focus;
  o->active = q->active;
  o->capture = q->capture;
  return true;
}

bool MatchesFilter(const InputFilter& f, HWND hwnd, UINT msg) {
  Guard g(Lock());
  return MatchFilterLocked(f.hwnd, hwnd, msg, f.first, f.last);
}

void PopEvent(ThreadQueue* q, const InputEvent& e) {
  Guard g(Lock());
  PopEventLocked(q, e.seq);
}

// A mouse event leaves the queue; a button it pressed or released is down or
// up all the same.
void DropMouseEventLocked(ThreadQueue* q, const InputEvent& e) {
  PopEventLocked(q, e.seq);
  if (int vk = ButtonVk(e.message)) SetKey(q->keyState, vk, IsButtonDown(e.message));
}

void FillInputMessage(MSG* out, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, const InputEvent& e) {
  out->hwnd = hwnd;
  out->message = msg;
  out->wParam = wp;
  out->lParam = lp;
  out->time = e.time;
  out->pt = e.pt;
}

// A key goes to the focus, or to the active window as a system key.
Taken TakeKey(ThreadQueue* q, const InputEvent& e, const InputOwners& o, const InputFilter& f, MSG* out) {
  HWND target = o.focus ? o.focus : o.active;
  const int vk = static_cast<int>(e.wParam);
  const bool down = e.message == WM_KEYDOWN;
  if (!target) {
    // Nobody to tell, but the key did go down or up.
    Guard g(Lock());
    PopEventLocked(q, e.seq);
    SetKeyWithGeneric(q->keyState, vk, down);
    return Taken::kGone;
  }
  bool alt, ctrl;
  {
    Guard g(Lock());
    alt = (q->keyState[VK_MENU] & 0x80) != 0;
    ctrl = (q->keyState[VK_CONTROL] & 0x80) != 0;
  }
  // The Alt key's own release reports Alt as up (context bit clear),
  // while it stays a system key.
  bool altKey = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
  if (altKey) alt = down;
  bool sys = (alt && !ctrl) || (altKey && !ctrl) || vk == VK_F10 || !o.focus;
  UINT msg = e.message;
  LPARAM lp = e.lParam;
  if (alt) lp |= 1 << 29;
  if (sys) msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  if (!MatchesFilter(f, target, msg)) return Taken::kPassed;
  bool called = false;
  if (CallHooks(WH_KEYBOARD, f.remove ? HC_ACTION : HC_NOREMOVE, e.wParam, lp, &called)) {
    PopEvent(q, e);
    return Taken::kGone;
  }
  if (f.remove) {
    {
      Guard g(Lock());
      PopEventLocked(q, e.seq);
      SetKeyWithGeneric(q->keyState, vk, down);
      q->lastTime = e.time;
      q->lastPos = e.pt;
    }
    if (down) MenuKeyWentDown(vk);
  }
  FillInputMessage(out, target, msg, e.wParam, lp, e);
  return Taken::kDelivered;
}

// The window under the point takes a mouse event unless it answers
// HTTRANSPARENT; then the windows beneath it there are asked in turn (its
// lower siblings, then its parent). Only this thread's windows are asked.
// False when the event left this thread's queue.
bool HitTestUnderPoint(ThreadQueue* q, const InputEvent& e, HWND* hwnd, int* hit) {
  std::vector<HWND> seeThrough;
  for (;;) {
    bool disabledTop = false;
    {
      Guard g(Lock());
      Window* w = WindowFromPointSkippingLocked(DesktopLocked(), e.pt, seeThrough);
      if (seeThrough.empty() && !w) {
        DropMouseEventLocked(q, e);
        return false;
      }
      if (seeThrough.empty() && w->queue != q) {
        // Another thread's window is under the pointer now: the event is theirs.
        PopEventLocked(q, e.seq);
        if (w->queue && !w->queue->exiting) AppendInputLocked(w->queue, e);
        return false;
      }
      if (!w || w->queue != q) {
        // Nothing of ours beneath: the last one looked through keeps it,
        // as a click nowhere (never handed on, so never handed back).
        NV_ASSERT(!seeThrough.empty(), "a window of ours answered HTTRANSPARENT before");
        *hwnd = seeThrough.back();
        *hit = HTNOWHERE;
        return true;
      }
      *hwnd = w->handle;
      disabledTop = (RootLocked(w)->style & WS_DISABLED) != 0;
    }
    if (disabledTop) {
      *hit = HTERROR;
      return true;
    }
    *hit = static_cast<int>(SendMessage(*hwnd, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y)));
    if (*hit != HTTRANSPARENT) return true;
    seeThrough.push_back(*hwnd);
  }
}

// The window a mouse event goes to: the wheel to the keyboard's window, the
// rest to the capture or the window under the point. False when the event
// left this thread's queue.
bool FindMouseTarget(ThreadQueue* q, const InputEvent& e, const InputOwners& o, HWND* hwnd, int* hit) {
  *hit = HTCLIENT;
  if (e.kind == InputEvent::kWheel) {
    *hwnd = o.focus ? o.focus : o.active;
    if (!*hwnd) PopEvent(q, e);
    return *hwnd != nullptr;
  }
  if (o.capture) {
    *hwnd = o.capture;
    return true;
  }
  return HitTestUnderPoint(q, e, hwnd, hit);
}

// Double clicks: the second press of the same button on the same window, soon
// and near. Returns the message the press becomes.
UINT MarkDoubleClick(ThreadQueue* q, const InputEvent& e, HWND hwnd, int hit, bool remove, UINT msg) {
  const UINT raw = e.message;
  bool dblStyle = hit != HTCLIENT;
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (w && (w->cls->style & CS_DBLCLKS)) dblStyle = true;
  UINT limit = DoubleClickTimeValue();
  int cx = Metric(SM_CXDOUBLECLK) / 2, cy = Metric(SM_CYDOUBLECLK) / 2;
  bool dbl = dblStyle && q->dblMsg == raw && q->dblHwnd == hwnd && e.time - q->dblTime < limit &&
             std::abs(e.pt.x - q->dblPt.x) <= cx && std::abs(e.pt.y - q->dblPt.y) <= cy;
  if (dbl) {
    msg += 2;
    if (remove) q->dblMsg = 0;
  } else if (remove) {
    q->dblMsg = raw;
    q->dblHwnd = hwnd;
    q->dblTime = e.time;
    q->dblPt = e.pt;
  }
  return msg;
}

// Tracking: leaving the tracked window or its client/frame part, and hover.
void TrackMouseLocked(ThreadQueue* q, const InputEvent& e, HWND hwnd, int hit) {
  if (!q->trackHwnd) return;
  bool nc = (q->trackFlags & TME_NONCLIENT) != 0;
  bool inTracked = hwnd == q->trackHwnd && (nc ? hit != HTCLIENT : hit == HTCLIENT);
  if (!inTracked && (q->trackFlags & TME_LEAVE) && e.kind != InputEvent::kWheel) {
    PostLocked(q, q->trackHwnd, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    q->trackFlags = 0;
    q->trackHwnd = nullptr;
    q->hoverDue = 0;
  } else if (inTracked && (q->trackFlags & TME_HOVER) && e.message == WM_MOUSEMOVE) {
    SIZE hs = HoverSizeValue();
    if (std::abs(e.pt.x - q->hoverPt.x) > hs.cx / 2 || std::abs(e.pt.y - q->hoverPt.y) > hs.cy / 2) {
      q->hoverPt = e.pt;
      q->hoverDue = Now() + q->hoverTime;
      q->timed.store(true);
    }
    q->trackHit = hit;
  }
}

// A press on a window that is not active asks it whether to activate its
// top-level window. True when the press is eaten.
bool ActivateOnPress(HWND hwnd, int hit, UINT raw, POINT pt) {
  SendParentNotifyButton(hwnd, raw, pt);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (hwnd == GetActiveWindow() || !top || top == GetDesktopWindow()) return false;
  LRESULT r = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, raw));
  switch (r) {
    case MA_NOACTIVATEANDEAT: return true;
    case MA_NOACTIVATE: return false;
    case MA_ACTIVATEANDEAT: FocusMouseActivate(top); return true;
    default: return !FocusMouseActivate(top);
  }
}

Taken TakeMouse(ThreadQueue* q, const InputEvent& e, const InputOwners& o, const InputFilter& f, MSG* out) {
  const UINT raw = e.message;
  HWND hwnd = nullptr;
  int hit = HTCLIENT;
  if (!FindMouseTarget(q, e, o, &hwnd, &hit)) return Taken::kGone;
  NV_ASSERT(hwnd, "an event that stays in the queue has a window to go to");
  // A frame part hit makes a frame message; the wheel keeps screen coordinates.
  UINT msg = raw;
  WPARAM wp = e.wParam;
  LPARAM lp;
  if (e.kind == InputEvent::kWheel) {
    lp = MAKELPARAM(e.pt.x, e.pt.y);
  } else if (hit != HTCLIENT) {
    msg = raw - WM_MOUSEFIRST + WM_NCMOUSEMOVE;
    wp = static_cast<WPARAM>(hit);
    lp = MAKELPARAM(e.pt.x, e.pt.y);
  } else {
    POINT client = e.pt;
    ScreenToClient(hwnd, &client);
    lp = MAKELPARAM(client.x, client.y);
  }
  if (IsButtonDown(raw)) msg = MarkDoubleClick(q, e, hwnd, hit, f.remove, msg);
  if (!MatchesFilter(f, hwnd, msg)) return Taken::kPassed;
  MOUSEHOOKSTRUCTEX mhs{};
  mhs.base.pt = e.pt;
  mhs.base.hwnd = hwnd;
  mhs.base.wHitTestCode = static_cast<UINT>(hit);
  mhs.base.dwExtraInfo = static_cast<ULONG_PTR>(e.extra);
  mhs.mouseData = e.kind == InputEvent::kWheel ? HIWORD(e.wParam) << 16 : 0;
  bool called = false;
  if (CallHooks(WH_MOUSE, f.remove ? HC_ACTION : HC_NOREMOVE, msg, reinterpret_cast<LPARAM>(&mhs), &called)) {
    PopEvent(q, e);
    return Taken::kGone;
  }
  if (hit == HTERROR || hit == HTNOWHERE) {
    SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, raw));
    Guard g(Lock());
    DropMouseEventLocked(q, e);
    return Taken::kGone;
  }
  if (f.remove) {
    Guard g(Lock());
    DropMouseEventLocked(q, e);
    q->lastTime = e.time;
    q->lastPos = e.pt;
    q->lastExtra = e.extra;
    TrackMouseLocked(q, e, hwnd, hit);
  }
  FillInputMessage(out, hwnd, msg, wp, lp, e);
  if (!f.remove || o.capture) return Taken::kDelivered;
  const bool eat = IsButtonDown(raw) && ActivateOnPress(hwnd, hit, raw, e.pt);
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, raw));
  if (eat || !IsWindow(hwnd)) return Taken::kGone;
  return Taken::kDelivered;
}

}  // namespace

bool TakeInput(ThreadQueue* q, HWND filter, UINT first, UINT last, bool remove, MSG* out) {
  NV_ASSERT(q && out, "the retrieving thread's queue and the message to fill");
  NV_ASSERT(q->tid == GetCurrentThreadId(), "input is translated on the thread whose queue holds it");
  const InputFilter f{filter, first, last, remove};
  size_t index = 0;
  for (;;) {
    InputEvent e;
    InputOwners o;
    if (!PeekInputEvent(q, index, &e, &o)) return false;
    const Taken t = e.kind == InputEvent::kKey ? TakeKey(q, e, o, f, out) : TakeMouse(q, e, o, f, out);
    if (t == Taken::kDelivered) return true;
    if (t == Taken::kPassed) ++index;
  }
}

void SetFocusInternal(HWND hwnd) { SetFocus(hwnd); }

namespace {

// An activation: the window that takes it (its top-level window, or the
// enabled popup of a disabled one), its thread's queue, the window that had
// it there and the thread that had the foreground.
struct Activation {
  HWND hwnd;
  ThreadQueue* qn = nullptr;
  ThreadQueue* fq = nullptr;
  HWND prev = nullptr;
};

// False when the window is gone or has no thread to take the activation.
bool ResolveActivation(Activation& a) {
  Guard g(Lock());
  if (a.hwnd) {
    Window* w = FindLocked(a.hwnd);
    if (!w || !w->queue) return false;
    w = RootLocked(w);
    // Activating a disabled window activates its enabled popup instead, so
    // a modal dialog keeps the keyboard whoever asks for its owner (the
    // desktop handing focus back to the owner's frame, a click on it).
    if (w->style & WS_DISABLED) {
      Window* p = EnabledPopupLocked(w);
      // A window that went still beside its disabled owner (a modeless sheet
      // while a modal dialog of the frame runs) hands it to the owner's popup.
      Window* root = w;
      while (root->owner) root = root->owner;
      if (!p && root != w && (root->style & WS_DISABLED)) p = EnabledPopupLocked(root);
      if (p && p->queue) w = p;
    }
    a.hwnd = w->handle;
    a.qn = w->queue;
  } else {
    a.qn = CurrentQueue();
  }
  NV_ASSERT(a.qn, "a window that takes the activation has a thread, and so has the caller");
  a.prev = a.qn->active;
  a.fq = G().foreground;
  return true;
}

void TakeForegroundLocked(ThreadQueue* q) {
  G().foreground = q;
  G().keyboardGiven = nullptr;
}

// The window that had the activation loses it. False when it refuses to lose
// its active look: the activation stays where it was.
bool DeactivatePrevious(const Activation& a) {
  const HWND prev = a.prev;
  if (!prev || !IsWindow(prev)) return true;
  if (!SendMessage(prev, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(a.hwnd)) && IsWindow(prev) && a.hwnd)
    return false;
  SendMessage(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(prev)), reinterpret_cast<LPARAM>(a.hwnd));
  return true;
}

// The thread's active window, its owner's last active popup and the foreground.
void RecordActivation(const Activation& a, bool foreground) {
  Guard g(Lock());
  a.qn->active = a.hwnd;
  if (a.hwnd) {
    Window* w = FindLocked(a.hwnd);
    if (w) {
      Window* o = w;
      while (o->owner) o = o->owner;
      if (o != w) o->lastActivePopup = a.hwnd;
    }
  }
  if (foreground && a.hwnd) TakeForegroundLocked(a.qn);
}

// The application switch: the old foreground thread loses its activation and
// focus, and the top-level windows of both threads hear WM_ACTIVATEAPP.
void SwitchApplication(const Activation& a) {
  std::vector<HWND> oldTops, newTops;
  HWND oldActive = nullptr, oldFocus = nullptr;
  DWORD oldTid = 0;
  {
    Guard g(Lock());
    for (Window* c : DesktopLocked()->children) {
      if (a.fq && c->queue == a.fq) oldTops.push_back(c->handle);
      if (c->queue == a.qn) newTops.push_back(c->handle);
    }
    if (a.fq) {
      oldActive = a.fq->active;
      oldFocus = a.fq->focus;
      oldTid = a.fq->tid;
      a.fq->active = nullptr;
      a.fq->focus = nullptr;
    }
  }
  if (oldActive) {
    SendMessage(oldActive, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(a.hwnd));
    SendMessage(oldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(a.hwnd));
  }
  if (oldFocus) SendMessage(oldFocus, WM_KILLFOCUS, 0, 0);
  for (HWND h : oldTops) SendMessage(h, WM_ACTIVATEAPP, FALSE, a.qn->tid);
  for (HWND h : newTops) SendMessage(h, WM_ACTIVATEAPP, TRUE, oldTid);
}

// The new active window hears it; on its own thread it takes the focus
// unless the focus is inside it already; its surface is raised on the display.
void ActivateNew(const Activation& a, bool mouse) {
  const HWND hwnd = a.hwnd;
  SendMessage(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(a.prev));
  SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd)),
              reinterpret_cast<LPARAM>(a.prev));
  HWND focus;
  bool stillActive;
  {
    Guard g(Lock());
    stillActive = a.qn->active == hwnd;
    focus = a.qn->focus;
  }
  if (stillActive && a.qn->tid == GetCurrentThreadId()) {
    bool inside = false;
    if (focus) {
      Guard g(Lock());
      Window* f = FindLocked(focus);
      inside = f && RootLocked(f)->handle == hwnd;
    }
    if (!inside) SetFocus(hwnd);
  }
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (w && w->surface) w->surface->Activate();
}

// The thread's windows no longer have the keyboard (another program took
// it): each top-level window hears that its application went inactive.
void LoseKeyboard(ThreadQueue* qn, bool foreground) {
  HWND focus;
  std::vector<HWND> tops;
  {
    Guard g(Lock());
    focus = qn->focus;
    qn->focus = nullptr;
    if (G().foreground == qn && foreground) {
      G().foreground = nullptr;
      for (Window* c : DesktopLocked()->children)
        if (c->queue == qn) tops.push_back(c->handle);
    }
  }
  if (focus) SendMessage(focus, WM_KILLFOCUS, 0, 0);
  for (HWND h : tops) SendMessage(h, WM_ACTIVATEAPP, FALSE, 0);
}

}  // namespace

bool SetActiveInternal(HWND hwnd, bool mouse, bool foreground) {
  Activation a{hwnd};
  if (!ResolveActivation(a)) return false;
  hwnd = a.hwnd;
  if (a.prev == hwnd) {
    if (foreground && hwnd) {
      Guard g(Lock());
      TakeForegroundLocked(a.qn);
      // The desktop may have given the keyboard to another of our windows
      // meanwhile (a disabled one that was clicked): ask for it again.
      Window* w = FindLocked(hwnd);
      if (w && w->surface) w->surface->Activate();
    }
    return true;
  }
  bool called = false;
  if (hwnd && a.qn->tid == GetCurrentThreadId() &&
      CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0, &called))
    return false;
  if (!DeactivatePrevious(a)) return false;
  RecordActivation(a, foreground);
  // Activation brings the window to the top.
  if (hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (foreground && hwnd && a.fq != a.qn) SwitchApplication(a);
  if (hwnd && IsWindow(hwnd)) ActivateNew(a, mouse);
  else if (!hwnd) LoseKeyboard(a.qn, foreground);
  return true;
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

HWND WINAPI SetCapture(HWND hWnd) {
  ThreadQueue* q = CurrentQueue();
  HWND old;
  {
    Guard g(Lock());
    if (hWnd && !GetLocked(hWnd)) return nullptr;
    old = q->capture;
    q->capture = hWnd;
    q->captureKind = 0;
  }
  if (old && old != hWnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  ThreadQueue* q = CurrentQueue();
  HWND old;
  POINT pt;
  {
    Guard g(Lock());
    old = q->capture;
    q->capture = nullptr;
    q->captureKind = 0;
    pt = G().cursor;
  }
  if (old) {
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    // The window under the pointer hears about it, as after any capture.
    if (display::EventSink* s = display::Sink()) s->MouseMove(pt);
  }
  return TRUE;
}

HWND WINAPI GetCapture() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return q->capture;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadQueue* q = CurrentQueue();
  if (tme->dwFlags & TME_QUERY) {
    Guard g(Lock());
    tme->dwFlags = q->trackHwnd ? q->trackFlags : 0;
    tme->hwndTrack = q->trackHwnd;
    tme->dwHoverTime = q->hoverTime;
    return TRUE;
  }
  bool leaveNow = false;
  {
    Guard g(Lock());
    Window* w = GetLocked(tme->hwndTrack);
    if (!w) return FALSE;
    if (tme->dwFlags & TME_CANCEL) {
      if (q->trackHwnd == tme->hwndTrack) {
        q->trackFlags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
        if (!(q->trackFlags & TME_HOVER)) q->hoverDue = 0;
        if (!(q->trackFlags & (TME_HOVER | TME_LEAVE))) q->trackHwnd = nullptr;
      }
      return TRUE;
    }
    // Asking to track a window the pointer is not over gives the leave at once.
    Window* under = WindowFromPointLocked(DesktopLocked(), G().cursor, false);
    bool over = under == w;
    if (over) {
      RECT cr = ScreenClientRectLocked(w);
      bool inClient = PtInRect(&cr, G().cursor) != 0;
      over = (tme->dwFlags & TME_NONCLIENT) ? !inClient : inClient;
    }
    if (!over && (tme->dwFlags & TME_LEAVE)) {
      leaveNow = true;
    }
    if (q->trackHwnd && q->trackHwnd != tme->hwndTrack) {
      // One tracked window per thread: the old one is dropped silently.
      q->hoverDue = 0;
    }
    if (!leaveNow || (tme->dwFlags & TME_HOVER)) {
      q->trackHwnd = tme->hwndTrack;
      q->trackFlags = tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
      if (leaveNow) q->trackFlags &= ~TME_LEAVE;
      if (tme->dwFlags & TME_HOVER) {
        q->hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? HoverTimeValue() : tme->dwHoverTime;
        q->hoverDue = Now() + q->hoverTime;
        q->timed.store(true);
        q->hoverPt = G().cursor;
        q->trackHit = HTCLIENT;
      }
    }
    if (leaveNow) PostLocked(q, tme->hwndTrack, (tme->dwFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
  }
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR old;
  {
    Guard g(Lock());
    old = G().cursorShape;
    if (old == hCursor) return old;
    G().cursorShape = hCursor;
  }
  display::Current().SetCursor(hCursor);
  return old;
}

HCURSOR WINAPI GetCursor() {
  Guard g(Lock());
  return G().cursorShape;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  Guard g(Lock());
  *lpPoint = G().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  POINT p;
  {
    Guard g(Lock());
    p = ClampCursorLocked(POINT{X, Y});
  }
  display::Current().WarpPointer(p);
  // The move reaches the windows like any other.
  InstallEventSink();
  if (display::EventSink* s = display::Sink()) s->MouseMove(p);
  return TRUE;
}

int WINAPI ShowCursor(BOOL bShow) {
  Guard g(Lock());
  G().cursorCount += bShow ? 1 : -1;
  return G().cursorCount;
}

BOOL WINAPI ClipCursor(const RECT* lpRect) {
  Guard g(Lock());
  if (lpRect) {
    G().clipCursor = *lpRect;
    G().clipping = true;
    G().cursor = ClampCursorLocked(G().cursor);
  } else {
    G().clipping = false;
  }
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT lpRect) {
  if (!lpRect) return FALSE;
  Guard g(Lock());
  *lpRect = G().clipping ? G().clipCursor : RECT{0, 0, Metric(SM_CXVIRTUALSCREEN), Metric(SM_CYVIRTUALSCREEN)};
  return TRUE;
}

BOOL WINAPI GetCursorInfo(PCURSORINFO pci) {
  if (!pci) return FALSE;
  Guard g(Lock());
  pci->flags = G().cursorCount >= 0 ? CURSOR_SHOWING : 0;
  pci->hCursor = G().cursorShape;
  pci->ptScreenPos = G().cursor;
  return TRUE;
}

BOOL WINAPI DragDetect(HWND hwnd, POINT pt) {
  ClientToScreen(hwnd, &pt);
  int cx = Metric(SM_CXDRAG), cy = Metric(SM_CYDRAG);
  RECT r{pt.x - cx, pt.y - cy, pt.x + cx, pt.y + cy};
  SetCapture(hwnd);
  BOOL result = FALSE;
  for (;;) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE) {
      if (!PtInRect(&r, msg.pt)) {
        result = TRUE;
        break;
      }
      continue;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (GetCapture() != hwnd) break;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return result;
}

UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
  if (!pInputs || cbSize != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  InstallEventSink();
  display::EventSink* s = display::Sink();
  if (!s) return 0;
  for (UINT i = 0; i < cInputs; ++i) {
    const INPUT& in = pInputs[i];
    if (in.type == INPUT_KEYBOARD) {
      s->Key(in.ki.wVk, in.ki.wScan, !(in.ki.dwFlags & KEYEVENTF_KEYUP), (in.ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0);
      continue;
    }
    POINT p;
    GetCursorPos(&p);
    if (in.mi.dwFlags & MOUSEEVENTF_MOVE) {
      if (in.mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
        p.x = static_cast<LONG>((static_cast<long long>(in.mi.dx) * Metric(SM_CXSCREEN)) / 65536);
        p.y = static_cast<LONG>((static_cast<long long>(in.mi.dy) * Metric(SM_CYSCREEN)) / 65536);
      } else {
        p.x += in.mi.dx;
        p.y += in.mi.dy;
      }
      s->MouseMove(p);
      GetCursorPos(&p);
    }
    DWORD f = in.mi.dwFlags;
    const DWORD t = in.mi.time != 0 ? in.mi.time : GetTickCount();
    if (f & MOUSEEVENTF_LEFTDOWN) s->MouseButton(0, true, p, t);
    if (f & MOUSEEVENTF_LEFTUP) s->MouseButton(0, false, p, t);
    if (f & MOUSEEVENTF_RIGHTDOWN) s->MouseButton(1, true, p, t);
    if (f & MOUSEEVENTF_RIGHTUP) s->MouseButton(1, false, p, t);
    if (f & MOUSEEVENTF_MIDDLEDOWN) s->MouseButton(2, true, p, t);
    if (f & MOUSEEVENTF_MIDDLEUP) s->MouseButton(2, false, p, t);
    if (f & MOUSEEVENTF_WHEEL) s->MouseWheel(static_cast<int>(static_cast<int32_t>(in.mi.mouseData)), p, false);
  }
  return cInputs;
}

void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>(dx);
  in.mi.dy = static_cast<LONG>(dy);
  in.mi.mouseData = dwData;
  in.mi.dwFlags = dwFlags;
  in.mi.dwExtraInfo = dwExtraInfo;
  SendInput(1, &in, sizeof in);
}

void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = bVk;
  in.ki.wScan = bScan;
  in.ki.dwFlags = dwFlags;
  in.ki.dwExtraInfo = dwExtraInfo;
  SendInput(1, &in, sizeof in);
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  BYTE b = q->keyState[nVirtKey];
  return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  Guard g(Lock());
  BYTE& b = G().asyncKeys[vKey];
  SHORT r = static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0));
  b &= 0x80;
  return r;
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
  if (!lpKeyState) return FALSE;
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  std::copy(std::begin(q->keyState), std::end(q->keyState), lpKeyState);
  return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState) {
  if (!lpKeyState) return FALSE;
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  std::copy(lpKeyState, lpKeyState + 256, q->keyState);
  return TRUE;
}

HWND WINAPI SetFocus(HWND hWnd) {
  ThreadQueue* q = CurrentQueue();
  HWND prev;
  {
    Guard g(Lock());
    prev = q->focus;
  }
  if (hWnd) {
    HWND top;
    {
      Guard g(Lock());
      Window* w = GetLocked(hWnd);
      if (!w) return nullptr;
      if (w->tid != q->tid) return nullptr;
      // Not into a minimized or disabled window.
      for (Window* x = w; x && x != G().desktop; x = x->parent) {
        if (x->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
        if (!IsChildStyle(x)) break;
      }
      top = RootLocked(w)->handle;
    }
    if (hWnd == prev) return prev;
    bool called = false;
    if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(prev), &called))
      return nullptr;
    if (GetActiveWindow() != top) {
      if (!SetActiveInternal(top, false, true)) return nullptr;
      if (!IsWindow(hWnd)) return nullptr;
      Guard g(Lock());
      prev = q->focus;
      if (prev == hWnd) return prev;
    }
  } else {
    if (!prev) return nullptr;
    bool called = false;
    if (CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(prev), &called)) return nullptr;
  }
  {
    Guard g(Lock());
    prev = q->focus;
    q->focus = hWnd;
  }
  if (prev && IsWindow(prev)) SendMessage(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  {
    Guard g(Lock());
    if (q->focus != hWnd) return prev;  // changed by the message
  }
  if (hWnd) SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

HWND WINAPI GetFocus() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return q->focus;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  ThreadQueue* q = CurrentQueue();
  HWND prev;
  bool fg;
  {
    Guard g(Lock());
    prev = q->active;
    if (hWnd) {
      Window* w = GetLocked(hWnd);
      if (!w) return nullptr;
      if (w->tid != q->tid) return nullptr;
      if (IsChildStyle(w)) return nullptr;
    }
    fg = G().foreground == q || !G().foreground;
  }
  if (!SetActiveInternal(hWnd, false, fg)) return nullptr;
  return prev;
}

HWND WINAPI GetActiveWindow() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return q->active;
}

HWND WINAPI GetForegroundWindow() {
  Guard g(Lock());
  return G().foreground ? G().foreground->active : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  return SetActiveInternal(hWnd, false, true) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  DWORD style;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return FALSE;
    style = w->style;
  }
  BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
  if (bEnable && wasDisabled) {
    {
      Guard g(Lock());
      if (Window* w = FindLocked(hWnd)) w->style &= ~WS_DISABLED;
    }
    SendMessage(hWnd, WM_ENABLE, TRUE, 0);
  } else if (!bEnable && !wasDisabled) {
    SendMessage(hWnd, WM_CANCELMODE, 0, 0);
    {
      Guard g(Lock());
      if (Window* w = FindLocked(hWnd)) w->style |= WS_DISABLED;
    }
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    SendMessage(hWnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

HHOOK WINAPI SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (idHook < WH_MIN || idHook > WH_MAX || !lpfn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new Hook;
  h->id = idHook;
  h->proc = lpfn;
  h->tid = dwThreadId;
  Guard g(Lock());
  h->handle = reinterpret_cast<HHOOK>(g_nextHook++);
  G().allHooks.push_back(h);
  g_hookCounts[HookSlot(idHook)].fetch_add(1);
  return h->handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  Guard g(Lock());
  auto& v = G().allHooks;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if ((*it)->handle == hhk) {
      if (!(*it)->removed) g_hookCounts[HookSlot((*it)->id)].fetch_sub(1);
      delete *it;
      v.erase(it);
      return TRUE;
    }
  }
  SetLastError(1404);  // ERROR_INVALID_HOOK_HANDLE
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  HOOKPROC next = nullptr;
  {
    Guard g(Lock());
    auto& v = G().allHooks;
    DWORD tid = GetCurrentThreadId();
    int id = -100;
    auto it = v.rbegin();
    for (; it != v.rend(); ++it) {
      if ((*it)->handle == hhk) {
        id = (*it)->id;
        ++it;
        break;
      }
    }
    for (; id != -100 && it != v.rend(); ++it) {
      if (HookMatches(*it, id, tid)) {
        next = (*it)->proc;
        break;
      }
    }
  }
  return next ? next(nCode, wParam, lParam) : 0;
}

BOOL WINAPI GetGUIThreadInfo(DWORD idThread, PGUITHREADINFO pgui) {
  if (!pgui || pgui->cbSize != sizeof(GUITHREADINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(Lock());
  ThreadQueue* q = idThread ? QueueOfLocked(idThread, false) : G().foreground;
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pgui->flags = q->moveSize ? GUI_INMOVESIZE : 0;
  pgui->hwndActive = q->active;
  pgui->hwndFocus = q->focus;
  pgui->hwndCapture = q->capture;
  pgui->hwndMenuOwner = nullptr;
  pgui->hwndMoveSize = q->moveSize;
  pgui->hwndCaret = nullptr;
  pgui->rcCaret = RECT{};
  return TRUE;
}

}  // extern "C"
