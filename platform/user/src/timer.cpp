// Window timers (WM_TIMER, generated when the queue is otherwise idle) and
// multimedia timers (callbacks on a thread of their own). Both run on the
// platform clock, so the manual clock steps them in tests.
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>

#include <win/clock.h>

#include "user_internal.h"

namespace nv::user {

namespace {

bool MatchTimerHwndLocked(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
  if (filter == h) return true;
  Window* f = FindLocked(filter);
  Window* w = FindLocked(h);
  return f && w && IsDescendantLocked(f, w);
}

// Wakes threads whose timers fell due when the manual clock moves (their
// waits may have no deadline of their own: MsgWaitForMultipleObjects).
void ClockMoved(void*) {
  std::vector<DWORD> wake;
  {
    Guard g(Lock());
    ULONGLONG now = Now();
    for (auto& [tid, q] : G().queues) {
      bool due = q->hoverDue && q->hoverDue <= now;
      for (const Timer& t : q->timers)
        if (!t.fired && t.due <= now) due = true;
      if (due) wake.push_back(tid);
    }
  }
  for (DWORD tid : wake) SignalThreadWake(tid);
}

}  // namespace

void StartTimerWake() {
  static bool started = [] {
    AddClockListener(&ClockMoved, nullptr);
    return true;
  }();
  (void)started;
}

// A timer descriptor per thread, set to the next timer before each poll, so
// a wait on the real clock wakes when a timer falls due. It holds an
// absolute time and is only set again when the next deadline changes: most
// waits (every cross-process call) have no timer at all, and setting it is a
// system call. A timer that fell due is marked fired by the queue's wake hook
// before the descriptor is looked at again, which moves the deadline on (and
// so clears the expiry).
ULONGLONG NextDueLocked(const ThreadQueue* q) {
  ULONGLONG next = 0;
  for (const Timer& t : q->timers)
    if (!t.fired && (!next || t.due < next)) next = t.due;
  if (q->hoverDue && (!next || q->hoverDue < next)) next = q->hoverDue;
  return next;
}

int TimerWakeFd(ThreadQueue* q, const ULONGLONG* known) {
  thread_local int fd = -1;
  thread_local ULONGLONG armedFor = 0;  // the deadline the descriptor holds; 0: none
  if (fd < 0) fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) return -1;
  ULONGLONG next;
  if (known) {
    next = *known;
  } else {
    Guard g(Lock());
    next = NextDueLocked(q);
  }
  // The manual clock wakes waiters itself when it is stepped.
  if (NvClockIsManual()) next = 0;
  if (next != armedFor) {
    // The real platform clock is CLOCK_MONOTONIC in whole milliseconds, so
    // the descriptor expires exactly when Now() reaches the deadline.
    itimerspec its{};
    its.it_value.tv_sec = static_cast<time_t>(next / 1000);
    its.it_value.tv_nsec = static_cast<long>((next % 1000) * 1000000);
    if (next && its.it_value.tv_sec == 0 && its.it_value.tv_nsec == 0) its.it_value.tv_nsec = 1;
    if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &its, nullptr) == 0) armedFor = next;
  }
  // A descriptor with no timer set has nothing to say to the poll.
  return armedFor ? fd : -1;
}

bool TakeTimerLocked(ThreadQueue* q, HWND filter, bool remove, MSG* msg, ULONGLONG now) {
  Timer* best = nullptr;
  for (Timer& t : q->timers) {
    if (t.due > now) continue;
    if (!MatchTimerHwndLocked(filter, t.hwnd)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  // Hover reports come with the timers.
  if (q->hoverDue && q->hoverDue <= now && (!best || q->hoverDue < best->due) &&
      MatchTimerHwndLocked(filter, q->trackHwnd)) {
    Window* w = FindLocked(q->trackHwnd);
    if (w) {
      POINT c = ClientOriginLocked(w);
      bool nc = (q->trackFlags & TME_NONCLIENT) != 0;
      msg->hwnd = q->trackHwnd;
      msg->message = nc ? WM_NCMOUSEHOVER : WM_MOUSEHOVER;
      WPARAM keys = 0;
      if (q->keyState[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
      if (q->keyState[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
      if (q->keyState[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
      if (q->keyState[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
      if (q->keyState[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
      msg->wParam = nc ? static_cast<WPARAM>(q->trackHit) : keys;
      POINT pt = G().cursor;
      msg->lParam = nc ? MAKELPARAM(pt.x, pt.y) : MAKELPARAM(pt.x - c.x, pt.y - c.y);
      msg->time = static_cast<DWORD>(now);
      msg->pt = pt;
    }
    if (remove || !w) {
      q->hoverDue = 0;
      q->trackFlags &= ~TME_HOVER;
      if (!(q->trackFlags & TME_LEAVE)) q->trackHwnd = nullptr;
    }
    if (w) return true;
  }
  if (!best) return false;
  msg->hwnd = best->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = best->id;
  msg->lParam = reinterpret_cast<LPARAM>(best->proc);
  msg->time = static_cast<DWORD>(now);
  msg->pt = G().cursor;
  if (remove) {
    best->due = now + best->elapse;
    best->fired = false;
  }
  return true;
}

void KillWindowTimersLocked(ThreadQueue* q, HWND hwnd) {
  auto& v = q->timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

// ------------------------------------------------------------------ multimedia timers
namespace {

struct MmEvent {
  UINT id;
  UINT delay;
  LPTIMECALLBACK proc;
  DWORD_PTR user;
  UINT flags;
  ULONGLONG due;
};

struct MmTimers {
  std::mutex m;
  std::condition_variable idle;  // a callback finished
  std::map<UINT, MmEvent> events;
  UINT nextId = 1;
  UINT running = 0;  // id whose callback runs now
  DWORD threadId = 0;
  HANDLE wake = nullptr;  // auto-reset event: the set of timers changed
  bool started = false;
};

MmTimers& Mm() {
  static MmTimers* t = new MmTimers;
  return *t;
}

DWORD WINAPI MmThread(LPVOID) {
  MmTimers& t = Mm();
  {
    std::lock_guard<std::mutex> lock(t.m);
    t.threadId = GetCurrentThreadId();
  }
  for (;;) {
    ULONGLONG until = 0;  // no event: until woken
    MmEvent fire{};
    bool have = false;
    {
      std::lock_guard<std::mutex> lock(t.m);
      ULONGLONG now = Now();
      // The earliest due event first, so events fire in the order of their times.
      MmEvent* first = nullptr;
      for (auto& [id, e] : t.events)
        if (!first || e.due < first->due) first = &e;
      if (first && first->due <= now) {
        fire = *first;
        have = true;
        if (first->flags & TIME_PERIODIC) {
          // Keep the cadence; after a long stall start again from now.
          first->due += first->delay ? first->delay : 1;
          if (first->due + 1000 < now) first->due = now + first->delay;
        }
      }
      ULONGLONG next = first ? first->due : 0;
      if (have) {
        if (!(fire.flags & TIME_PERIODIC)) t.events.erase(fire.id);
        t.running = fire.id;
      } else {
        until = next;
      }
    }
    if (have) {
      if (fire.flags & TIME_CALLBACK_EVENT_SET) {
        SetEvent(reinterpret_cast<HANDLE>(fire.proc));
      } else if (fire.flags & TIME_CALLBACK_EVENT_PULSE) {
        PulseEvent(reinterpret_cast<HANDLE>(fire.proc));
      } else if (fire.proc) {
        fire.proc(fire.id, 0, fire.user, 0, 0);
      }
      {
        std::lock_guard<std::mutex> lock(t.m);
        t.running = 0;
      }
      t.idle.notify_all();
      continue;
    }
    // To the due time itself: a clock that moves between the look above and
    // the wait must not push the event back.
    nv::WaitUntil(t.wake, until);
  }
  return 0;
}

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

namespace {

// SetTimer; with dueNow, the first WM_TIMER is due at once instead of after uElapse.
UINT_PTR SetTimerFirstDue(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc, bool dueNow) {
  ThreadQueue* q = CurrentQueue();
  StartTimerWake();
  if (uElapse < USER_TIMER_MINIMUM) uElapse = USER_TIMER_MINIMUM;
  if (uElapse > USER_TIMER_MAXIMUM) uElapse = USER_TIMER_MAXIMUM;
  Guard g(Lock());
  if (hWnd) {
    Window* w = GetLocked(hWnd);
    if (!w) return 0;
    if (w->tid != q->tid) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  } else {
    // Thread timers get an id of their own unless an existing one is named.
    bool exists = false;
    for (const Timer& t : q->timers)
      if (!t.hwnd && t.id == nIDEvent && nIDEvent) exists = true;
    if (!exists) {
      static UINT_PTR next = 0x7FFF;
      bool clash;
      do {
        next = next >= 0xFFFF ? 0x8000 : next + 1;
        clash = false;
        for (const Timer& t : q->timers)
          if (!t.hwnd && t.id == next) clash = true;
      } while (clash);
      nIDEvent = next;
    }
  }
  ULONGLONG due = Now() + (dueNow ? 0 : uElapse);
  for (Timer& t : q->timers) {
    if (t.hwnd == hWnd && t.id == nIDEvent) {
      t.elapse = uElapse;
      t.proc = lpTimerFunc;
      t.due = due;
      t.fired = false;
      return nIDEvent ? nIDEvent : 1;
    }
  }
  Timer t;
  t.hwnd = hWnd;
  t.id = nIDEvent;
  t.elapse = uElapse;
  t.proc = lpTimerFunc;
  t.due = due;
  q->timers.push_back(t);
  q->timed.store(true);
  return nIDEvent ? nIDEvent : 1;
}

}  // namespace

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  return SetTimerFirstDue(hWnd, nIDEvent, uElapse, lpTimerFunc, false);
}

UINT_PTR WINAPI NvSetTimerDueNow(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  return SetTimerFirstDue(hWnd, nIDEvent, uElapse, lpTimerFunc, true);
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  auto& v = q->timers;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->hwnd == hWnd && it->id == uIDEvent) {
      v.erase(it);
      return TRUE;
    }
  }
  SetLastError(1402);  // ERROR_INVALID_TIMER_HANDLE... the original reports a missing timer so
  return FALSE;
}

UINT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent) {
  (void)uResolution;
  if (!fptc || uDelay == 0 || uDelay > 1000000) return 0;
  MmTimers& t = Mm();
  bool start = false;
  UINT id;
  {
    std::lock_guard<std::mutex> lock(t.m);
    if (!t.started) {
      t.wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
      if (!t.wake) return 0;
      t.started = start = true;
    }
    id = t.nextId++;
    if (t.nextId == 0) t.nextId = 1;
    t.events[id] = MmEvent{id, uDelay, fptc, dwUser, fuEvent, Now() + uDelay};
  }
  if (start) {
    HANDLE th = CreateThread(nullptr, 0, MmThread, nullptr, 0, nullptr);
    if (!th) return 0;
    CloseHandle(th);
  }
  SetEvent(t.wake);
  return id;
}

UINT WINAPI timeKillEvent(UINT uTimerID) {
  MmTimers& t = Mm();
  std::unique_lock<std::mutex> lock(t.m);
  bool found = t.events.erase(uTimerID) > 0;
  // After the kill returns the callback is not running and will not run
  // again, unless the kill comes from the callback itself.
  if (t.running == uTimerID && t.threadId != GetCurrentThreadId()) {
    found = true;
    t.idle.wait(lock, [&] { return t.running != uTimerID; });
  }
  return found ? TIMERR_NOERROR : 96;  // MMSYSERR_INVALPARAM
}

UINT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
  if (!ptc || cbtc < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  ptc->wPeriodMin = 1;
  ptc->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

}  // extern "C"
