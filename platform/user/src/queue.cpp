// Thread message queues: posting, sending across threads, retrieval in the
// original order (sent, posted, quit, input, paint, timers), the wait that
// serves incoming work, dispatch.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <win/assert.h>
#include <win/session.h>
#include <win/clock.h>

#include "user_internal.h"
#include "xproc.h"

namespace nv::user {

namespace {

// Wake bit of a cross-thread SendMessage waiting for its answer (never in a
// caller's mask: QS_ bits end at 0x0400).
constexpr DWORD kWakeDone = 0x00800000;
// Wake bit of a serving wait for the incoming-work sources alone: such a wait
// must not end for posted messages it was not asked about.
constexpr DWORD kWakeIncoming = 0x01000000;
constexpr DWORD kIncomingBits = QS_SENDMESSAGE | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | kWakeIncoming;

struct Source {
  int cookie;  // the core hook's cookie
  IncomingWork work;
  IncomingWork* heap;  // the hook's context
};

// What the window manager keeps for the calling thread.
struct ThreadState {
  ThreadQueue* queue = nullptr;
  DWORD tid = 0;
  int hookCookie = 0;
  int timerCookie = 0;
  std::vector<Source> sources;
  const std::function<bool()>* done = nullptr;  // innermost WaitServing's predicate
  bool sentBlocked = false;  // the innermost WaitServing serves no sent messages
  bool sourcesAsked = false;  // the current wait looks for incoming work
  bool watchDeclared = false;  // the source's spin watch was declared to by the current look
  // The next timer deadline as the queue's hook found it in this round of
  // the wait (the poll that follows needs no lock for it).
  ULONGLONG nextDue = 0;
  bool nextDueFresh = false;
  MessageContext* context = nullptr;
  ~ThreadState();
};

thread_local ThreadState t_state;

DWORD SelfTid() {
  if (!t_state.tid) t_state.tid = GetCurrentThreadId();
  return t_state.tid;
}

bool MatchRange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  if (first > last) return msg >= first || msg <= last;
  return msg >= first && msg <= last;
}

void FinishSent(const SentPtr& sm, LRESULT result) {
  if (sm->kind == SentMessage::kSend || sm->kind == SentMessage::kCallback) {
    if (sm->kind == SentMessage::kCallback && sm->callback) {
      // The answer goes back to the sender, who runs the callback in its own loop.
      auto back = std::make_shared<SentMessage>();
      back->kind = SentMessage::kReply;
      back->hwnd = sm->hwnd;
      back->msg = sm->msg;
      back->result = result;
      back->callback = sm->callback;
      back->callbackData = sm->callbackData;
      back->senderTid = 0;
      Guard g(Lock());
      ThreadQueue* q = QueueOfLocked(sm->senderTid, false);
      if (q && !q->exiting) {
        q->sent.push_back(back);
        WakeQueueLocked(q, QS_SENDMESSAGE);
      }
      return;
    }
    sm->result = result;
    sm->done.store(true, std::memory_order_release);
    SignalThreadWake(sm->senderTid);
  }
}

bool HookReady(void* ctx, DWORD mask, DWORD flags);
int HookFd(void*) {
  // The display connection (when the backend has one): reading it may queue input.
  return display::Current().ConnectionFd();
}

}  // namespace

std::mutex& Lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

Globals& G() {
  static Globals* g = new Globals;  // never destroyed: threads may outlive static destruction
  return *g;
}

MessageContext*& CurrentContext() { return t_state.context; }

void ThreadQueue::Release() {
  if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

ThreadQueue* QueueOfLocked(DWORD tid, bool create) {
  auto it = G().queues.find(tid);
  if (it != G().queues.end()) return it->second;
  if (!create) return nullptr;
  // A thread the platform knows may be posted to before it first looks at its queue.
  if (!SignalThreadWake(tid)) return nullptr;
  auto* q = new ThreadQueue;  // the table's reference
  q->tid = tid;
  q->lastLook = Now();
  G().queues[tid] = q;
  return q;
}

ThreadQueue* CurrentQueue() {
  if (t_state.queue) return t_state.queue;
  DWORD tid = SelfTid();
  {
    Guard g(Lock());
    ThreadQueue* q = QueueOfLocked(tid, false);
    if (!q) {
      q = new ThreadQueue;
      q->tid = tid;
      q->lastLook = Now();
      G().queues[tid] = q;
    }
    q->AddRef();  // the thread's own reference
    t_state.queue = q;
  }
  WakeHook hook;
  hook.ready = &HookReady;
  hook.pollFd = &HookFd;
  hook.ctx = nullptr;
  t_state.hookCookie = AddThreadWakeHook(hook);
  // A second descriptor: the timer of the next WM_TIMER, for waits that have
  // no deadline of their own.
  WakeHook timers;
  timers.ready = [](void*, DWORD, DWORD) { return false; };
  timers.pollFd = [](void*) {
    if (!t_state.queue) return -1;
    const bool fresh = std::exchange(t_state.nextDueFresh, false);
    return TimerWakeFd(t_state.queue, fresh ? &t_state.nextDue : nullptr);
  };
  t_state.timerCookie = AddThreadWakeHook(timers);
  StartTimerWake();
  InstallEventSink();
  return t_state.queue;
}

ThreadState::~ThreadState() {
  ThreadQueue* q = queue;
  for (auto& s : sources) {
    if (s.work.spinWatch.look) SetSpinWatch({});
    RemoveThreadWakeHook(s.cookie);
    delete s.heap;
  }
  sources.clear();
  if (!q) return;
  // The main thread ends with the process: its windows stay as they are.
  if (tid == static_cast<DWORD>(getpid())) return;
  std::deque<SentPtr> pending;
  {
    Guard g(Lock());
    q->exiting = true;
    pending.swap(q->sent);
  }
  for (auto& sm : pending) FinishSent(sm, 0);
  DestroyThreadWindows(q);
  {
    Guard g(Lock());
    pending.swap(q->sent);
    q->timers.clear();
    RemoveThreadHooksLocked(q);
    if (G().foreground == q) G().foreground = nullptr;
    if (G().keyboardGiven == q) G().keyboardGiven = nullptr;
    auto it = G().queues.find(q->tid);
    if (it != G().queues.end() && it->second == q) {
      G().queues.erase(it);
      q->Release();  // the table's
    }
  }
  for (auto& sm : pending) FinishSent(sm, 0);
  if (hookCookie) RemoveThreadWakeHook(hookCookie);
  if (timerCookie) RemoveThreadWakeHook(timerCookie);
  queue = nullptr;
  q->Release();  // the thread's
}

void WakeQueueLocked(ThreadQueue* q, DWORD bits) {
  // Both sequentially consistent, as the thread's look at them (see
  // HookReady): either it sees them or this wake sees it armed.
  q->changed |= bits;
  if (bits & QS_SENDMESSAGE) q->inbox.store(true);
  SignalThreadWake(q->tid);
}

DWORD CurrentBitsLocked(ThreadQueue* q, ULONGLONG now) {
  DWORD bits = 0;
  if (!q->posted.empty() || q->quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
  for (const InputEvent& e : q->input) {
    if (e.kind == InputEvent::kKey) bits |= QS_KEY;
    else if (e.kind == InputEvent::kMouseMove) bits |= QS_MOUSEMOVE;
    else bits |= QS_MOUSEBUTTON;
  }
  if (q->paintCount > 0) bits |= QS_PAINT;
  for (const Timer& t : q->timers)
    if (t.due <= now) bits |= QS_TIMER;
  if (q->hoverDue && q->hoverDue <= now) bits |= QS_TIMER;
  return bits;
}

namespace {

bool HookReady(void*, DWORD mask, DWORD flags) {
  ThreadQueue* q = t_state.queue;
  t_state.nextDueFresh = false;
  if (!q) return false;
  // Input the display connection delivered goes into the queues first.
  display::Backend& be = display::Current();
  if (be.ConnectionFd() >= 0)
    if (display::EventSink* sink = display::Sink()) be.Dispatch(*sink);
  if (!(flags & kWaitInputAvailable) && !((mask & QS_SENDMESSAGE) && q->inbox.load()) && !q->timed.load() &&
      !(q->changed.load() & mask & ~QS_SENDMESSAGE & QS_ALLINPUT)) {
    // No sent message or task, no timer to move on and nothing new the wait
    // asks for (a call's wait for its reply, a message loop between calls
    // served from other processes): what the lock would tell, without it.
    // Each of these is set before the thread is woken for it, and the wait
    // is armed before it looks: either it sees the change or the change's
    // wake sees it armed.
    t_state.nextDue = 0;
    t_state.nextDueFresh = true;
  } else {
    Guard g(Lock());
    if ((mask & QS_SENDMESSAGE) && (!q->sent.empty() || !q->tasks.empty())) return true;
    if (q->timers.empty() && !q->hoverDue) q->timed.store(false, std::memory_order_relaxed);
    // The clock is read only for what falls due (most waits have no timer).
    const ULONGLONG now = q->timers.empty() && !q->hoverDue ? 0 : Now();
    for (Timer& t : q->timers) {
      if (!t.fired && t.due <= now) {
        t.fired = true;
        q->changed |= QS_TIMER;
      }
    }
    if (q->hoverDue && q->hoverDue <= now) q->changed |= QS_TIMER;
    DWORD bits = (flags & kWaitInputAvailable) ? CurrentBitsLocked(q, now) : q->changed.load();
    if (bits & mask & ~QS_SENDMESSAGE & QS_ALLINPUT) return true;
    t_state.nextDue = NextDueLocked(q);
    t_state.nextDueFresh = true;
  }
  if ((mask & kWakeDone) && t_state.done && (*t_state.done)()) return true;
  return false;
}

bool SourceReady(void* ctx, DWORD mask, DWORD) {
  // The wait asks the hooks before every poll, so this tells SourceFd about
  // the poll that follows.
  t_state.sourcesAsked = (mask & kIncomingBits) != 0;
  if (!t_state.sourcesAsked) return false;
  auto* work = static_cast<IncomingWork*>(ctx);
  return work->pending && work->pending(work->ctx);
}

// A wait of this file's own that serves the thread's source, while it lasts
// (the hooks' waits say so in SourceReady).
struct ServingSources {
  ServingSources() { t_state.sourcesAsked = true; }
  ~ServingSources() { t_state.sourcesAsked = false; }
};

// The thread's spin watch passes to its source's only in a wait that serves
// incoming work: a peer that sees the declaration sends the thread no wake.
void WatchDeclare(void* ctx) {
  auto* work = static_cast<IncomingWork*>(ctx);
  t_state.watchDeclared = t_state.sourcesAsked;
  if (t_state.watchDeclared) work->spinWatch.declare(work->spinWatch.ctx);
}

bool WatchLook(void* ctx) {
  auto* work = static_cast<IncomingWork*>(ctx);
  return t_state.watchDeclared && work->spinWatch.look(work->spinWatch.ctx);
}

bool WatchUndeclare(void* ctx) {
  auto* work = static_cast<IncomingWork*>(ctx);
  return std::exchange(t_state.watchDeclared, false) && work->spinWatch.undeclare(work->spinWatch.ctx);
}

int SourceFd(void* ctx) {
  // A wait that does not serve incoming work must not wake for it either: its
  // descriptor would stay readable and the wait would spin.
  if (!t_state.sourcesAsked) return -1;
  auto* work = static_cast<IncomingWork*>(ctx);
  return work->pollFd ? work->pollFd(work->ctx) : -1;
}

}  // namespace

// ------------------------------------------------------------------ serving

bool ServeSent() {
  ThreadQueue* q = t_state.queue;
  if (!q || !q->inbox.load(std::memory_order_acquire)) return false;
  bool any = false;
  for (;;) {
    SentPtr sm;
    WNDPROC proc = nullptr;
    {
      Guard g(Lock());
      if (q->sent.empty()) {
        if (q->tasks.empty()) q->inbox.store(false, std::memory_order_relaxed);
        break;
      }
      NV_ASSERT(q->tid == SelfTid(), "a thread serves only the messages sent to its own queue");
      sm = q->sent.front();
      q->sent.pop_front();
      if (sm->kind != SentMessage::kReply) {
        Window* w = FindLocked(sm->hwnd);
        if (w && w->tid == q->tid && !(w->flags & kDestroyed)) proc = w->proc;
      }
    }
    any = true;
    if (sm->kind == SentMessage::kReply) {
      if (sm->callback) sm->callback(sm->hwnd, sm->msg, sm->callbackData, sm->result);
      continue;
    }
    LRESULT r = 0;
    if (proc) {
      MessageContext ctx;
      ctx.incoming = sm.get();
      ctx.prev = t_state.context;
      t_state.context = &ctx;
      r = CallProc(proc, sm->hwnd, sm->msg, sm->wParam, sm->lParam);
      t_state.context = ctx.prev;
    }
    if (!sm->replied) FinishSent(sm, r);
  }
  return any;
}

bool SentBlocked() { return t_state.sentBlocked; }

}  // namespace nv::user

namespace nv {

using namespace nv::user;

int AddIncomingWork(const IncomingWork& work) {
  CurrentQueue();
  // The core hook keeps a pointer to its context: a copy that lives as long as the registration.
  auto* copy = new IncomingWork(work);
  WakeHook hook;
  hook.ready = &SourceReady;
  hook.pollFd = &SourceFd;
  hook.ctx = copy;
  int cookie = AddThreadWakeHook(hook);
  t_state.sources.push_back({cookie, work, copy});
  if (work.spinWatch.look) {
    NV_ASSERT(std::count_if(t_state.sources.begin(), t_state.sources.end(),
                            [](const Source& s) { return s.work.spinWatch.look != nullptr; }) == 1,
              "one source of a thread has a spin watch");
    NV_ASSERT(work.spinWatch.declare && work.spinWatch.undeclare, "a spin watch has all three calls");
    SetSpinWatch({&WatchDeclare, &WatchLook, &WatchUndeclare, copy});
  }
  return cookie;
}

void RemoveIncomingWork(int cookie) {
  RemoveThreadWakeHook(cookie);
  auto& s = t_state.sources;
  for (auto it = s.begin(); it != s.end(); ++it) {
    if (it->cookie == cookie) {
      if (it->work.spinWatch.look) SetSpinWatch({});
      delete it->heap;
      s.erase(it);
      break;
    }
  }
}

namespace {

// Serves the registered sources that have work. They are copied first
// (serving may add or remove sources); a few fit on the stack, as this runs
// in every round of every serving wait. `peeking`: for PeekMessage, which
// asks first whether a source may have work at all where it can say so.
bool ServeSources(bool peeking = false) {
  constexpr size_t kInline = 4;
  const std::vector<Source>& live = t_state.sources;
  Source inlineCopy[kInline];
  std::vector<Source> heapCopy;
  const Source* sources = inlineCopy;
  size_t n = live.size();
  if (n <= kInline) {
    std::copy(live.begin(), live.end(), inlineCopy);
  } else {
    heapCopy = live;
    sources = heapCopy.data();
  }
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    const Source& s = sources[i];
    if (peeking && s.work.mayBePending && !s.work.mayBePending(s.work.ctx)) continue;
    if (s.work.pending && s.work.serve && s.work.pending(s.work.ctx)) {
      s.work.serve(s.work.ctx);
      any = true;
    }
  }
  return any;
}

bool ServeIncoming(bool peeking) {
  bool any = ServeSent();
  if (t_state.queue && RunTasks(t_state.queue)) any = true;
  if (ServeSources(peeking)) any = true;
  return any;
}

}  // namespace

bool ServeIncoming() {
  return ServeIncoming(false);
}

namespace {
// The wait ended on an incoming-work source that comes after the queue's own
// hook: that hook looked at the queue in the same round and found nothing
// (what came after wakes the next round).
bool QueueLookedBefore(int readyHook) {
  if (readyHook <= t_state.hookCookie) return false;
  for (const Source& s : t_state.sources)
    if (s.cookie == readyHook) return true;
  return false;
}

// Serves the one source whose hook ended the wait (it had work then).
void ServeSource(int cookie) {
  for (const Source& s : t_state.sources) {
    if (s.cookie != cookie) continue;
    const IncomingWork work = s.work;  // serving may add or remove sources
    if (work.serve) work.serve(work.ctx);
    return;
  }
}

// Keys of the descriptors the queue adds to a lean sleep: the display
// connection lasts as long as the process, the timer descriptor as the thread.
constexpr uint64_t kDisplayKey = ~uint64_t(0);
constexpr uint64_t kTimerKey = ~uint64_t(1);

// What a lean sleep looks at after the thread is armed for wakes: whatever
// the full wait's hooks would answer for. Each of these is flagged before
// the thread is woken for it.
struct LeanLook {
  ThreadQueue* q;
  DWORD mask;
  const std::function<bool()>* done;
  const IncomingWork* work;
  bool timerWatched;
  bool sourceHas;
};

bool LeanIdle(void* p) {
  auto* l = static_cast<LeanLook*>(p);
  ThreadQueue* q = l->q;
  if (q->inbox.load() || (q->changed.load() & l->mask & ~QS_SENDMESSAGE & QS_ALLINPUT)) return false;
  if (q->timed.load() && !l->timerWatched) return false;
  if (l->done && (*l->done)()) return false;
  l->sourceHas = l->work->pending && l->work->pending(l->work->ctx);
  return !l->sourceHas;
}

// The sleep of a serving wait's round when the thread's one source of
// incoming work keeps a keyed descriptor (a connection's socket): on that
// descriptor, the display connection, the descriptor of the next timer (when
// the queue has timers) and the thread's wake, in the thread's set kept
// between sleeps, with no hook run. The cookie of the source when it alone
// has work (serve just it); 0 when anything else may (a wake, input, a timer
// due, a sent message, the wait's own end) or the sleep does not fit: the
// full wait then looks at everything.
int LeanWait(ThreadQueue* q, DWORD mask, const std::function<bool()>* done, DWORD leftMs) {
  if (t_state.sources.size() != 1) return 0;
  const Source source = t_state.sources.front();  // a look may change the list
  if (!source.work.keyedFd) return 0;
  int fds[3];
  uint64_t keys[3];
  fds[0] = source.work.keyedFd(source.work.ctx, &keys[0]);
  if (fds[0] < 0) return 0;
  size_t n = 1;
  if (const int display = display::Current().ConnectionFd(); display >= 0) {
    fds[n] = display;
    keys[n++] = kDisplayKey;
  }
  // The timer descriptor holds the next deadline: a timer falls due on time
  // (and one already due makes it readable at once).
  bool timerWatched = false;
  if (q->timed.load()) {
    if (const int tfd = TimerWakeFd(q); tfd >= 0) {
      fds[n] = tfd;
      keys[n++] = kTimerKey;
      timerWatched = true;
    }
  }
  LeanLook look{q, mask, done, &source.work, timerWatched, false};
  const ServingSources serving;
  if (n == 1 && leftMs == INFINITE && source.work.sleep) {
    const int slept = source.work.sleep(source.work.ctx, &LeanIdle, &look);
    if (slept >= 0) return slept == 1 || look.sourceHas ? source.cookie : 0;
  }
  const int timeout = leftMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(leftMs, 0x7FFFFFFF));
  const int ready = WaitReadableOrWake(fds, keys, n, &LeanIdle, &look, timeout);
  return ready == 0 || look.sourceHas ? source.cookie : 0;
}
}  // namespace

DWORD WaitServing(DWORD count, const HANDLE* handles, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                  const std::function<bool()>& done, bool serveSent) {
  ThreadQueue* q = CurrentQueue();
  // A wait without a timeout never asks the clock for its own sake.
  const ULONGLONG start = timeoutMs == INFINITE ? 0 : Now();
  const std::function<bool()>* outer = t_state.done;
  q->waiting.fetch_add(1, std::memory_order_relaxed);
  struct Looked {
    ThreadQueue* q;
    ~Looked() {
      q->lastLook.store(Now(), std::memory_order_relaxed);
      q->waiting.fetch_sub(1, std::memory_order_relaxed);
    }
  } looked{q};
  struct Blocked {
    bool outer;
    ~Blocked() { t_state.sentBlocked = outer; }
  } blocked{t_state.sentBlocked};
  t_state.sentBlocked = !serveSent;
  DWORD mask = (wakeMask & QS_ALLINPUT) | kWakeDone | kWakeIncoming;
  if (serveSent) mask |= QS_SENDMESSAGE;
  DWORD result;
  // A wait that may sleep does not serve before its first wait: the wait's
  // hooks look for the same work before it sleeps and return at once when
  // there is some (the next round serves it). Looking twice would cost every
  // cross-process call a system call more.
  bool first = timeoutMs != 0 && !(done && done());
  // What the thread painted shows while it waits: a command that waits for
  // another process (a dialog of a server) keeps the menu it came from
  // drawn as it was left.
  if (timeoutMs != 0) FlushSurfaces();
  // A source that alone ended the last wait, after the queue's hook found
  // nothing: the next round serves just that source (the usual end of a
  // wait between calls: one came in). Anything else that came meanwhile
  // woke the thread and is seen by the next wait.
  int sourceOnly = 0;
  for (;;) {
    if (first) {
      first = false;
    } else if (sourceOnly) {
      ServeSource(std::exchange(sourceOnly, 0));
    } else if (serveSent) {
      ServeIncoming();
    } else {
      ServeSources();
    }
    if (done && done()) return WAIT_OBJECT_0 + count;
    // What the round just served painted shows before the thread sleeps
    // again: a message sent by another thread or a change the display
    // reported (the keyboard gone to another program, which redraws the
    // caption) paints with nothing posted, so no return to the message
    // loop would show it.
    if (timeoutMs != 0) FlushSurfaces();
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG now = Now();
      ULONGLONG end = start + timeoutMs;
      left = now >= end ? 0 : static_cast<DWORD>(end - now);
    }
    t_state.done = done ? &done : nullptr;
    // With nothing but incoming work to wait for, the lean sleep first (a
    // deadline on the manual clock needs the full wait's).
    if (count == 0 && !(flags & kWaitInputAvailable) && left != 0 && (left == INFINITE || !NvClockIsManual())) {
      sourceOnly = LeanWait(q, mask, t_state.done, left);
      if (sourceOnly) {
        t_state.done = outer;
        continue;
      }
      if (timeoutMs != INFINITE) {
        // The lean sleep may have used up the time.
        const ULONGLONG now = Now(), end = start + timeoutMs;
        left = now >= end ? 0 : static_cast<DWORD>(end - now);
      }
    }
    int which = 0;
    result = nv::Wait(count, handles, flags, left, mask, &which);
    t_state.done = outer;
    if (result != WAIT_OBJECT_0 + count) break;
    if (done && done()) break;
    const bool queueLooked = QueueLookedBefore(which);
    if ((wakeMask & QS_ALLINPUT & ~QS_SENDMESSAGE) && !queueLooked) {
      Guard g(Lock());
      if (q->changed & wakeMask & ~QS_SENDMESSAGE) break;
    }
    if (queueLooked) sourceOnly = which;
    if (left == 0) {
      result = WAIT_TIMEOUT;
      break;
    }
  }
  return result;
}

bool WaitServingForAnswer(int fd, uint64_t key, bool (*idle)(void* ctx), void* ctx,
                          int (*sleep)(void* sleepCtx, bool (*idle)(void* ctx), void* ctx), void* sleepCtx) {
  ThreadQueue* q = t_state.queue;
  // Another source of incoming work (windows of other processes) has its own
  // descriptor and looks: the full wait serves it.
  if (!q || t_state.sources.size() != 1) return false;
  FlushSurfaces();
  struct Look {
    ThreadQueue* q;
    bool (*idle)(void*);
    void* ctx;
  } look{q, idle, ctx};
  auto quiet = [](void* p) {
    auto* l = static_cast<Look*>(p);
    // Sent messages and tasks are flagged before the thread is woken.
    return !l->q->inbox.load() && (!l->idle || l->idle(l->ctx));
  };
  // Input from the display goes into the queues in the full wait.
  const int display = display::Current().ConnectionFd();
  const int fds[2] = {fd, display};
  const uint64_t keys[2] = {key, kDisplayKey};
  q->waiting.fetch_add(1, std::memory_order_relaxed);
  int ready = -1;
  const ServingSources serving;
  const int slept = sleep && display < 0 ? sleep(sleepCtx, quiet, &look) : -1;
  if (slept >= 0) ready = slept == 1 ? 0 : -1;
  else ready = WaitReadableOrWake(fds, keys, display >= 0 ? 2 : 1, quiet, &look);
  q->lastLook.store(Now(), std::memory_order_relaxed);
  q->waiting.fetch_sub(1, std::memory_order_relaxed);
  return ready == 0;
}

void SetForeignWindows(const ForeignWindows& handlers);

}  // namespace nv

namespace nv::user {

namespace {

ForeignWindows g_foreign;

bool MatchHwndLocked(HWND filter, HWND msgHwnd) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1) || filter == reinterpret_cast<HWND>(1)) return msgHwnd == nullptr;
  if (filter == msgHwnd) return true;
  Window* f = FindLocked(filter);
  Window* m = FindLocked(msgHwnd);
  return f && m && IsDescendantLocked(f, m);
}

void NoteRetrievedLocked(ThreadQueue* q, const MSG& m, LPARAM extra) {
  q->lastTime = m.time;
  q->lastPos = m.pt;
  q->lastExtra = extra;
}

// The body of PeekMessage: one pass in the original order.
bool PeekOnce(ThreadQueue* q, MSG* out, HWND hwnd, UINT first, UINT last, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  q->lastLook.store(Now(), std::memory_order_relaxed);
  DWORD types = flags >> 16;
  if (!types) types = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
  ServeIncoming(true);
  {
    Guard g(Lock());
    q->changed = 0;
    if (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!MatchRange(it->msg.message, first, last) || !MatchHwndLocked(hwnd, it->msg.hwnd)) continue;
        *out = it->msg;
        NoteRetrievedLocked(q, it->msg, it->extra);
        if (remove) q->posted.erase(it);
        return true;
      }
      if (q->quit) {
        out->hwnd = nullptr;
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q->quitCode);
        out->lParam = 0;
        out->time = GetTickCount();
        out->pt = G().cursor;
        if (remove) q->quit = false;
        return true;
      }
    }
  }
  if ((types & QS_INPUT) && TakeInput(q, hwnd, first, last, remove, out)) return true;
  Guard g(Lock());
  if ((types & QS_PAINT) && MatchRange(WM_PAINT, first, last)) {
    NV_ASSERT(q->tid == SelfTid(), "WM_PAINT is made only for the windows of the retrieving thread");
    if (Window* w = FindPaintWindowLocked(q, hwnd)) {
      out->hwnd = w->handle;
      out->message = WM_PAINT;
      out->wParam = 0;
      out->lParam = 0;
      out->time = GetTickCount();
      out->pt = G().cursor;
      NoteRetrievedLocked(q, *out, 0);
      return true;
    }
  }
  if ((types & QS_TIMER) && MatchRange(WM_TIMER, first, last)) {
    if (TakeTimerLocked(q, hwnd, remove, out, Now())) {
      NoteRetrievedLocked(q, *out, 0);
      return true;
    }
  }
  return false;
}

// The thread found nothing at all to do: an input check waiting for that is
// answered, after the pixels painted so far are shown.
void AnswerInputCheck(ThreadQueue* q) {
  Guard g(Lock());
  if (!q->inputCheck.exchange(false)) return;
  Window* w = FindLocked(std::exchange(q->inputCheckHwnd, nullptr));
  if (w && w->surface) w->surface->AnswerInputCheck(q->inputCheckToken);
}

bool Peek(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags) {
  ThreadQueue* q = CurrentQueue();
  MSG m{};
  if (!PeekOnce(q, &m, hwnd, first, last, flags)) {
    FlushSurfaces();
    if (q->inputCheck.load(std::memory_order_relaxed) && !hwnd && !first && !last && !(flags >> 16))
      AnswerInputCheck(q);
    return false;
  }
  bool called = AnyHooks(WH_GETMESSAGE);
  if (called) CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(&m), &called);
  *out = m;
  return true;
}

// Milliseconds until the queue's next timer falls due (INFINITE when none).
// Timers already due were offered by the retrieval that came before: one that
// the caller's filter left out must not make the wait spin.
DWORD TimerWait(ThreadQueue* q) {
  Guard g(Lock());
  ULONGLONG now = Now();
  ULONGLONG next = 0;
  for (const Timer& t : q->timers)
    if (t.due > now && (!next || t.due < next)) next = t.due;
  if (q->hoverDue > now && (!next || q->hoverDue < next)) next = q->hoverDue;
  if (!next) return INFINITE;
  return static_cast<DWORD>(std::min<ULONGLONG>(next - now, 0x7FFFFFFF));
}

}  // namespace

void PostLocked(ThreadQueue* q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  PostedMessage p;
  p.msg.hwnd = hwnd;
  p.msg.message = msg;
  p.msg.wParam = wp;
  p.msg.lParam = lp;
  p.msg.time = GetTickCount();
  p.msg.pt = G().cursor;
  p.extra = 0;
  q->posted.push_back(p);
  WakeQueueLocked(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  if (!AnyHooks(WH_CALLWNDPROC) && !AnyHooks(WH_CALLWNDPROCRET)) return proc(hwnd, msg, wp, lp);
  CWPSTRUCT cwp{lp, wp, msg, hwnd};
  bool called = false;
  CallHooks(WH_CALLWNDPROC, HC_ACTION, t_state.context && t_state.context->incoming, reinterpret_cast<LPARAM>(&cwp),
            &called);
  LRESULT r = proc(cwp.hwnd, cwp.message, cwp.wParam, cwp.lParam);
  CWPRETSTRUCT ret{r, cwp.lParam, cwp.wParam, cwp.message, cwp.hwnd};
  CallHooks(WH_CALLWNDPROCRET, HC_ACTION, t_state.context && t_state.context->incoming,
            reinterpret_cast<LPARAM>(&ret), &called);
  return r;
}

namespace {

enum class SendMode { kWait, kNotify, kCallback };

// Not waiting in its queue and not having looked at it for five seconds.
constexpr ULONGLONG kHungAfterMs = 5000;
bool IsHungLocked(ThreadQueue* q) {
  if (q->waiting.load(std::memory_order_relaxed) > 0) return false;
  ULONGLONG last = q->lastLook.load(std::memory_order_relaxed);
  ULONGLONG now = Now();
  return now > last && now - last > kHungAfterMs;
}

// Sends to one window. Returns false (last error set) when the message could
// not be delivered or timed out.
bool SendTo(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, SendMode mode, UINT smto, UINT timeout, LRESULT* result,
            SENDASYNCPROC cb = nullptr, ULONG_PTR cbData = 0) {
  *result = 0;
  WNDPROC proc = nullptr;
  SentPtr sm;
  DWORD self = SelfTid();
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || (w->flags & kDestroyed)) {
      g.unlock();
      if (hwnd && !w && mode != SendMode::kCallback) {
        bool known = false;
        bool ok = mode == SendMode::kNotify ? xproc::Post(hwnd, msg, wp, lp, true, &known)
                                            : xproc::Send(hwnd, msg, wp, lp, smto, timeout, result, &known);
        if (known) return ok;
      }
      if (hwnd && g_foreign.send && mode != SendMode::kCallback) {
        if (mode == SendMode::kNotify && g_foreign.post) return g_foreign.post(hwnd, msg, wp, lp);
        if (g_foreign.send(hwnd, msg, wp, lp, timeout, result)) return true;
      }
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (w->tid == self) {
      proc = w->proc;
    } else {
      ThreadQueue* q = w->queue;
      if (q->exiting) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
      }
      if ((smto & SMTO_ABORTIFHUNG) && mode == SendMode::kWait && IsHungLocked(q)) {
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      sm = std::make_shared<SentMessage>();
      sm->kind = mode == SendMode::kWait     ? SentMessage::kSend
                 : mode == SendMode::kNotify ? SentMessage::kNotify
                                             : SentMessage::kCallback;
      sm->hwnd = hwnd;
      sm->msg = msg;
      sm->wParam = wp;
      sm->lParam = lp;
      sm->senderTid = self;
      sm->callback = cb;
      sm->callbackData = cbData;
      q->sent.push_back(sm);
      WakeQueueLocked(q, QS_SENDMESSAGE);
    }
  }
  if (!sm) {
    CurrentQueue();
    *result = CallProc(proc, hwnd, msg, wp, lp);
    if (mode == SendMode::kCallback && cb) {
      // Same thread: the callback still runs from the sender's next message retrieval.
      auto back = std::make_shared<SentMessage>();
      back->kind = SentMessage::kReply;
      back->hwnd = hwnd;
      back->msg = msg;
      back->result = *result;
      back->callback = cb;
      back->callbackData = cbData;
      Guard g(Lock());
      ThreadQueue* q = t_state.queue;
      q->sent.push_back(back);
      WakeQueueLocked(q, QS_SENDMESSAGE);
    }
    return true;
  }
  if (mode != SendMode::kWait) return true;
  CurrentQueue();
  std::function<bool()> done = [&] { return sm->done.load(std::memory_order_acquire); };
  DWORD r = WaitServing(0, nullptr, 0, timeout, 0, done, !(smto & SMTO_BLOCK));
  if (sm->done.load(std::memory_order_acquire)) {
    *result = sm->result;
    return true;
  }
  (void)r;
  SetLastError(ERROR_TIMEOUT);
  return false;
}

// Top-level windows for HWND_BROADCAST, in z-order.
std::vector<HWND> BroadcastTargets() {
  std::vector<HWND> out;
  Guard g(Lock());
  for (Window* w : DesktopLocked()->children) out.push_back(w->handle);
  return out;
}

// Registered message names, shared by the session through a file.
struct Registered {
  std::mutex m;
  std::unordered_map<std::string, UINT> byName;  // folded name
};

Registered& Reg() {
  static Registered* r = new Registered;
  return *r;
}

std::string Fold(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

UINT RegisterName(const std::string& folded, const char* original) {
  std::string dir = SessionSubdirectory("user");
  UINT id = 0;
  if (!dir.empty()) {
    int fd = open((dir + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX) == 0) {
        std::string all;
        char buf[4096];
        ssize_t n;
        off_t off = 0;
        while ((n = pread(fd, buf, sizeof buf, off)) > 0) {
          all.append(buf, static_cast<size_t>(n));
          off += n;
        }
        UINT index = 0;
        size_t pos = 0;
        bool found = false;
        while (pos < all.size()) {
          size_t nl = all.find('\n', pos);
          if (nl == std::string::npos) break;  // a torn last line is ignored and rewritten
          if (Fold(all.substr(pos, nl - pos).c_str()) == folded) {
            found = true;
            break;
          }
          ++index;
          pos = nl + 1;
        }
        if (!found && index < 0x3FFF) {
          std::string line = std::string(original) + "\n";
          if (pwrite(fd, line.data(), line.size(), static_cast<off_t>(pos)) == static_cast<ssize_t>(line.size())) {
            if (ftruncate(fd, static_cast<off_t>(pos + line.size())) == 0) found = true;
          }
        }
        if (found) id = 0xC000 + index;
        flock(fd, LOCK_UN);
      }
      close(fd);
    }
  }
  if (!id) {
    // No session directory: numbers of this process only.
    static UINT next = 0xC000;
    id = next < 0xFFFF ? next++ : 0;
  }
  return id;
}

}  // namespace

LRESULT SendInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  SendTo(hwnd, msg, wp, lp, SendMode::kWait, 0, INFINITE, &r);
  return r;
}

}  // namespace nv::user

void nv::SetForeignWindows(const ForeignWindows& handlers) { nv::user::g_foreign = handlers; }

namespace nv::user {
bool IsForeignWindow(HWND h) {
  if (!h) return false;
  xproc::Entry e;
  if (xproc::Lookup(h, &e)) return true;
  return g_foreign.isWindow && g_foreign.isWindow(h);
}

unsigned long long ForeignNativeWindow(HWND h) {
  xproc::Entry e;
  if (!h || !xproc::Lookup(h, &e) || !e.native || e.scope.empty()) return 0;
  return e.scope == display::Current().NativeScope() ? e.native : 0;
}

bool ForeignWindowRect(HWND h, RECT* out) {
  const unsigned long long native = ForeignNativeWindow(h);
  return native && display::Current().NativeWindowRect(native, out);
}
}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

BOOL WINAPI PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) {
      Guard g(Lock());
      if (Window* w = FindLocked(h)) PostLocked(w->queue, h, Msg, wParam, lParam);
    }
    return TRUE;
  }
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (w && !(w->flags & kDestroyed) && !w->queue->exiting) {
      PostLocked(w->queue, hWnd, Msg, wParam, lParam);
      return TRUE;
    }
  }
  bool known = false;
  bool posted = xproc::Post(hWnd, Msg, wParam, lParam, false, &known);
  if (known) return posted ? TRUE : FALSE;
  if (g_foreign.post && g_foreign.post(hWnd, Msg, wParam, lParam)) return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL WINAPI PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Guard g(Lock());
  ThreadQueue* q = QueueOfLocked(idThread, true);
  if (!q || q->exiting) {
    SetLastError(1444);  // ERROR_INVALID_THREAD_ID
    return FALSE;
  }
  PostLocked(q, nullptr, Msg, wParam, lParam);
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  q->quit = true;
  q->quitCode = nExitCode;
  WakeQueueLocked(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

BOOL WINAPI PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  MSG m{};
  if (!Peek(&m, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg)) return FALSE;
  if (lpMsg) *lpMsg = m;
  return TRUE;
}

BOOL WINAPI GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  ThreadQueue* q = CurrentQueue();
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1)) {
    Guard g(Lock());
    if (!FindLocked(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
  }
  MSG m{};
  for (;;) {
    if (Peek(&m, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) break;
    WaitServing(0, nullptr, 0, TimerWait(q), QS_ALLINPUT);
  }
  if (lpMsg) *lpMsg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI WaitMessage() {
  ThreadQueue* q = CurrentQueue();
  {
    Guard g(Lock());
    if (q->changed & QS_ALLINPUT & ~QS_SENDMESSAGE) return TRUE;
  }
  FlushSurfaces();
  WaitServing(0, nullptr, 0, TimerWait(q), QS_ALLINPUT);
  return TRUE;
}

LRESULT WINAPI SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) SendInternal(h, Msg, wParam, lParam);
    return 0;
  }
  // Same thread, the common case: straight to the procedure.
  WNDPROC proc = nullptr;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (w && w->tid == SelfTid() && !(w->flags & kDestroyed)) proc = w->proc;
  }
  if (proc) return CallProc(proc, hWnd, Msg, wParam, lParam);
  return SendInternal(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                  PDWORD_PTR lpdwResult) {
  if (hWnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) {
      LRESULT r;
      SendTo(h, Msg, wParam, lParam, SendMode::kWait, fuFlags, uTimeout, &r);
    }
    if (lpdwResult) *lpdwResult = 0;
    return TRUE;
  }
  LRESULT r = 0;
  if (!SendTo(hWnd, Msg, wParam, lParam, SendMode::kWait, fuFlags, uTimeout, &r)) return 0;
  if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
  return TRUE;
}

BOOL WINAPI SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r;
  if (hWnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) SendTo(h, Msg, wParam, lParam, SendMode::kNotify, 0, INFINITE, &r);
    return TRUE;
  }
  return SendTo(hWnd, Msg, wParam, lParam, SendMode::kNotify, 0, INFINITE, &r) ? TRUE : FALSE;
}

BOOL WINAPI SendMessageCallback(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                                ULONG_PTR dwData) {
  LRESULT r;
  return SendTo(hWnd, Msg, wParam, lParam, SendMode::kCallback, 0, INFINITE, &r, lpResultCallBack, dwData) ? TRUE
                                                                                                            : FALSE;
}

BOOL WINAPI ReplyMessage(LRESULT lResult) {
  MessageContext* ctx = t_state.context;
  if (!ctx || !ctx->incoming || ctx->incoming->replied || ctx->incoming->kind != SentMessage::kSend) return FALSE;
  SentMessage* sm = ctx->incoming;
  sm->replied = true;
  sm->result = lResult;
  sm->done.store(true, std::memory_order_release);
  SignalThreadWake(sm->senderTid);
  return TRUE;
}

BOOL WINAPI InSendMessage() {
  MessageContext* ctx = t_state.context;
  return ctx && ctx->incoming && ctx->incoming->kind == SentMessage::kSend && !ctx->incoming->replied;
}

DWORD WINAPI InSendMessageEx(LPVOID) {
  MessageContext* ctx = t_state.context;
  if (!ctx || !ctx->incoming) return ISMEX_NOSEND;
  DWORD r = ctx->incoming->kind == SentMessage::kNotify ? ISMEX_NOTIFY
            : ctx->incoming->kind == SentMessage::kCallback ? ISMEX_CALLBACK
                                                            : ISMEX_SEND;
  if (ctx->incoming->replied) r |= ISMEX_REPLIED;
  return r;
}

LRESULT WINAPI DispatchMessage(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if ((lpMsg->message == WM_TIMER || lpMsg->message == 0x0118 /* WM_SYSTIMER */) && lpMsg->lParam) {
    // The procedure must still be the one of a live timer of this thread.
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    bool valid = false;
    if (ThreadQueue* q = t_state.queue) {
      Guard g(Lock());
      for (const Timer& t : q->timers)
        if (t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc) valid = true;
    }
    if (!valid) return 0;
    proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    Guard g(Lock());
    Window* w = GetLocked(lpMsg->hwnd);
    if (!w || (w->flags & kDestroyed)) return 0;
    if (w->tid != SelfTid()) {
      SetLastError(1471);  // ERROR_MESSAGE_SYNC_ONLY
      return 0;
    }
    proc = w->proc;
  }
  return CallProc(proc, lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD WINAPI GetMessagePos() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return static_cast<DWORD>(MAKELONG(q->lastPos.x, q->lastPos.y));
}

LONG WINAPI GetMessageTime() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return static_cast<LONG>(q->lastTime);
}

LPARAM WINAPI GetMessageExtraInfo() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return q->lastExtra;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  DWORD now = CurrentBitsLocked(q, Now()) & flags;
  DWORD changed = q->changed.load() & flags;
  q->changed &= ~flags;
  return MAKELONG(changed, now);
}

BOOL WINAPI GetInputState() {
  ThreadQueue* q = CurrentQueue();
  Guard g(Lock());
  return (CurrentBitsLocked(q, Now()) & (QS_KEY | QS_MOUSEBUTTON)) ? TRUE : FALSE;
}

BOOL WINAPI CallMsgFilter(LPMSG lpMsg, int nCode) {
  bool called = false;
  LRESULT r = CallHooks(WH_MSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg), &called);
  return called && r ? TRUE : FALSE;
}

UINT WINAPI RegisterWindowMessage(LPCSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registered& r = Reg();
  std::string folded = Fold(lpString);
  std::lock_guard<std::mutex> lock(r.m);
  auto it = r.byName.find(folded);
  if (it != r.byName.end()) return it->second;
  UINT id = RegisterName(folded, lpString);
  if (id) r.byName[folded] = id;
  return id;
}

}  // extern "C"
