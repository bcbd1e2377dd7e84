// The single wait: thread records, waiter lists, hand-off of signalled
// objects, timeouts on the platform clock, wake hooks.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <atomic>
#include <cstdio>
#include <type_traits>
#include <unordered_map>

#include <win/assert.h>

#include "core_hooks.h"
#include "kernel_internal.h"

namespace nv {

namespace {

struct Globals {
  std::mutex kernel;
  std::unordered_map<DWORD, NvThread*> threads;  // (K)
  std::vector<NvThread*> timed;                  // (K) threads in a wait with a deadline
  pthread_key_t key;
  std::atomic<int> nextHook{1};  // a cookie per hook; calls between processes add one per call
};

void OnThreadExit(void* p);

// (K) Tells the test library's hooks, when there are any, how many threads
// wait with a timeout now.
void TimedWaitersChangedLocked(Globals& g) {
  if (const NvCoreHooks* hooks = NvCoreHooksSlot.load(std::memory_order_acquire))
    hooks->timedWaitersChanged(g.timed.size());
}

Globals& G() {
  static Globals* g = [] {
    auto* g = new Globals;  // never destroyed: threads end during exit
    pthread_key_create(&g->key, OnThreadExit);
    return g;
  }();
  return *g;
}

thread_local NvThread* t_self = nullptr;

// A thread about to wait makes the wakes it gathered first (see WakeBatch).
void MakeWakesBeforeWaiting();
// A futex wake made at once, gathered by no batch.
void WakeWord(std::atomic<uint32_t>* word);

// SpinBeforeNextWait's hint: until when (monotonic ns; 0: no hint) the
// thread's waits look before they sleep.
thread_local uint64_t t_spinUntil = 0;
// Hints the thread ignores before it looks again, and how many the next
// contended look makes it ignore.
thread_local unsigned t_spinSkip = 0, t_spinBackoff = 1;
constexpr unsigned kSpinBackoffMax = 4096;
// A yield that kept the thread off its cpu for longer than this let another
// thread run its slice there: the cpu is contended. (A peer that answers, or
// a short-lived task, gives the cpu back much sooner.)
constexpr uint64_t kContendedYieldNs = 100'000;
// How many cpus the thread may run on (0: not asked yet).
thread_local int t_allowedCpus = 0;

int AllowedCpus() {
  if (!t_allowedCpus) {
    cpu_set_t set;
    t_allowedCpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  }
  return t_allowedCpus;
}

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Whether some cpu this thread may use is likely idle: fewer tasks are ready
// to run in the whole system than cpus are allowed to the thread. Looking
// only pays when the peer wakes on an idle cpu, which is slow; beside busy
// neighbours each look costs them. Asked of the system at most every 10 ms.
bool IdleCpuLikely(uint64_t now) {
  thread_local uint64_t askedAt = 0;
  thread_local bool idle = false;
  if (askedAt && now - askedAt < 10'000'000u) return idle;
  askedAt = now;
  idle = false;
  // "/proc/loadavg": three averages, then "running/total", then the last pid.
  int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return idle;
  char buf[128];
  const ssize_t got = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (got <= 0) return idle;
  buf[got] = 0;
  unsigned running = 0;
  if (std::sscanf(buf, "%*f %*f %*f %u/", &running) == 1) idle = static_cast<int>(running) < AllowedCpus();
  return idle;
}

// poll() straight to the kernel: the C library's adds cancellation
// bookkeeping around every call, and no platform thread is ever cancelled.
int PollFds(pollfd* fds, size_t n, int timeoutMs) {
  timespec ts{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  return static_cast<int>(syscall(SYS_ppoll, fds, n, timeoutMs < 0 ? nullptr : &ts, nullptr, 0));
}

// Before a wait sleeps: while the hint's time lasts, asks `look` without
// sleeping until it finds something (non-zero, which is returned) or the time
// is over. 0 when nothing was found or no hint applied. A wait that found
// something leaves the rest of the time to the thread's next waits: the
// answer a thread expects often comes just behind something else that woke
// it (a message posted to it, the wake of a lock).
template <class Look>
int SpinLook(Look look) {
  if (!t_spinUntil) return 0;
  uint64_t now = MonotonicNs();
  const uint64_t until = t_spinUntil;
  // On one cpu the answer cannot come while this thread runs: it sleeps.
  if (now >= until || AllowedCpus() == 1 || !IdleCpuLikely(now)) {
    t_spinUntil = 0;
    return 0;
  }
  do {
    int k = look();
    if (k != 0) {
      if (t_spinBackoff > 1) --t_spinBackoff;
      return k;
    }
    // A peer that shares this cpu gets to answer. When the yield lets
    // others run for long, the cpu is contended and each yield costs a
    // neighbour's whole slice: the thread sleeps now and ignores the next
    // hints, twice as many each time that happens again.
    sched_yield();
    const uint64_t before = now;
    now = MonotonicNs();
    if (now - before > kContendedYieldNs) {
      t_spinUntil = 0;
      t_spinSkip = t_spinBackoff;
      if (t_spinBackoff < kSpinBackoffMax) t_spinBackoff *= 2;
      return 0;
    }
  } while (now < until);
  t_spinUntil = 0;
  if (t_spinBackoff > 1) --t_spinBackoff;
  return 0;
}

// The same for a wait that sleeps on fds: the result of the last look (its
// revents filled).
int SpinPoll(pollfd* fds, size_t n) {
  return SpinLook([&] { return PollFds(fds, n, 0); });
}

// The thread's watch (see SetSpinWatch).
thread_local SpinWatch t_watch;

// SpinPoll that looks at the thread's watch between the polls too. *found:
// the watch has work, and the wait must not sleep before it is looked at;
// the result is then the last poll's (0 when it found nothing).
int SpinPollWatched(pollfd* fds, size_t n, bool* found) {
  *found = false;
  if (!t_watch.look) return SpinPoll(fds, n);
  const SpinWatch watch = t_watch;  // read once: the three calls go to the same watch
  bool declared = false;
  int k = SpinLook([&] {
    if (!declared) {
      // Only a wait that does look declares itself: the first look.
      declared = true;
      watch.declare(watch.ctx);
    }
    // The watch is looked at on both sides of the poll: a look reads shared
    // memory, the poll is a system call, and the answer most looked for is
    // the watch's.
    if ((*found = watch.look(watch.ctx))) return 1;
    const int r = PollFds(fds, n, 0);
    if (r != 0) return r;
    *found = watch.look(watch.ctx);
    return *found ? 1 : 0;
  });
  // A look that found work ended the looking before any poll, or right
  // after one that found nothing (no revents set).
  if (*found) k = 0;
  // What came after the last look, while the declaration still stood, came
  // without a wake.
  if (declared && watch.undeclare(watch.ctx)) *found = true;
  return *found && k < 0 ? 0 : k;
}

// epoll_wait straight to the kernel, as PollFds.
int EpollWait(int ep, epoll_event* evs, int max, int timeoutMs) {
  return static_cast<int>(syscall(SYS_epoll_pwait, ep, evs, max, timeoutMs, nullptr, 0));
}

// The descriptors of WaitReadableOrWake, kept in an epoll set of the thread's
// between its waits, with the thread's wake.
struct AnswerSet {
  static constexpr size_t kMax = 3;
  int ep = -1;
  int wakefd = -1;  // in the set
  struct Entry {
    int fd;
    uint64_t key;
  };
  Entry in[kMax];  // in the set
  size_t count = 0;
  ~AnswerSet() {
    if (ep >= 0) close(ep);
  }
  bool Add(int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) == 0 || errno == EEXIST;
  }
  // The set holds the wake and exactly the given descriptors.
  bool Sync(int wfd, const int* fds, const uint64_t* keys, size_t n) {
    if (ep < 0) {
      ep = epoll_create1(EPOLL_CLOEXEC);
      if (ep < 0) return false;
    }
    if (wakefd != wfd) {
      if (!Add(wfd)) return false;
      wakefd = wfd;
    }
    bool same = count == n;
    for (size_t i = 0; i < n && same; ++i) same = in[i].fd == fds[i] && in[i].key == keys[i];
    if (same) return true;
    // Out first: a number that now names another file (its old one closed and
    // so left the set) must not take the new file out after it went in.
    for (size_t i = 0; i < count; ++i) {
      bool kept = false;
      for (size_t j = 0; j < n; ++j) kept = kept || (in[i].fd == fds[j] && in[i].key == keys[j]);
      if (!kept) epoll_ctl(ep, EPOLL_CTL_DEL, in[i].fd, nullptr);
    }
    Entry now[kMax];
    for (size_t j = 0; j < n; ++j) {
      bool had = false;
      for (size_t i = 0; i < count; ++i) had = had || (in[i].fd == fds[j] && in[i].key == keys[j]);
      if (!had && !Add(fds[j])) {
        // Left out of the set: nothing stale stays behind.
        for (size_t k = 0; k < j; ++k) epoll_ctl(ep, EPOLL_CTL_DEL, now[k].fd, nullptr);
        count = 0;
        return false;
      }
      now[j] = {fds[j], keys[j]};
    }
    std::copy(now, now + n, in);
    count = n;
    return true;
  }
};
thread_local AnswerSet t_answer;

// A thread that is not in a wait, or already has a wake waiting for it,
// needs no write: the write and the read that follows it are two system calls
// on every hand-over of a call or message.
void WakeLocked(NvThread* t) {
  const int fd = t->wakefd.load(std::memory_order_relaxed);
  if (fd >= 0 && t->armed.load() && !t->wakePending.exchange(true)) {
    // A thread asleep on a futex word is woken there (see WaitBellOrWake).
    if (std::atomic<uint32_t>* bell = t->bell.load()) {
      bell->fetch_add(1);
      // At once, under K: the word may go once its thread's wait returns
      // (see WaitBellOrWake), so no batch may keep it for later.
      WakeWord(bell);
      return;
    }
    uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;  // the counter cannot overflow in practice; a full counter still wakes
  }
}

// The hooks of a wait are copied before they run (a hook may add or remove
// hooks) and their descriptors gathered for poll(): a few fit on the stack,
// so a wait allocates nothing in the common case. Contiguous either way.
template <class T, size_t N>
class SmallVec {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  SmallVec() {}
  void clear() {
    n_ = 0;
    more_.clear();
  }
  void push_back(const T& v) {
    if (more_.empty() && n_ < N) {
      fixed_[n_++] = v;
      return;
    }
    if (more_.empty()) {
      more_.assign(fixed_, fixed_ + n_);
      n_ = 0;
    }
    more_.push_back(v);
  }
  size_t size() const { return more_.empty() ? n_ : more_.size(); }
  T* data() { return more_.empty() ? fixed_ : more_.data(); }
  T& operator[](size_t i) { return data()[i]; }

 private:
  union {
    T fixed_[N];  // left uninitialised: only the first n_ are ever read
  };
  size_t n_ = 0;
  std::vector<T> more_;
};

void EnsureWakeFdLocked(NvThread* t) {
  if (t->wakefd.load(std::memory_order_relaxed) < 0)
    t->wakefd.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), std::memory_order_release);
}

// The calling thread's wake descriptor, made on first use; -1 when none can be.
int OwnWakeFd(NvThread* self) {
  int fd = self->wakefd.load(std::memory_order_acquire);
  if (fd < 0) {
    KernelLock lock(G().kernel);
    EnsureWakeFdLocked(self);
    fd = self->wakefd.load(std::memory_order_relaxed);
  }
  return fd;
}

void OnThreadExit(void* p) {
  auto* t = static_cast<NvThread*>(p);
  std::vector<MutexObject*> owned;
  ThreadObject* object = nullptr;
  {
    KernelLock lock(G().kernel);
    owned.swap(t->owned);
    for (MutexObject* m : owned) m->Abandon();
    object = t->object;
    t->object = nullptr;
    if (object) {
      object->MarkEnded(t->exitCode);
    }
    auto it = G().threads.find(t->tid);
    if (it != G().threads.end() && it->second == t) G().threads.erase(it);
  }
  for (MutexObject* m : owned) m->Release();
  if (object) object->Release();
  if (t->wakefd >= 0) close(t->wakefd);
  if (t_self == t) t_self = nullptr;
  delete t;
}

}  // namespace

std::mutex& KernelMutex() { return G().kernel; }

struct WaitAccess {
  // (K) Takes the objects of t's wait for t when the wait can be satisfied.
  static bool TrySatisfy(NvThread* t, Waitable* const* objs, DWORD count, bool all, DWORD* result) {
    if (count == 0) return false;
    if (!all) {
      for (DWORD i = 0; i < count; ++i) {
        bool abandoned = false;
        if (objs[i]->TryAcquire(t, &abandoned)) {
          *result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
          return true;
        }
      }
      return false;
    }
    bool abandoned[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
      abandoned[i] = false;
      if (!objs[i]->TryAcquire(t, &abandoned[i])) {
        while (i-- > 0) objs[i]->Undo(t, abandoned[i]);
        return false;
      }
    }
    *result = WAIT_OBJECT_0;
    for (DWORD i = 0; i < count; ++i) {
      if (abandoned[i]) {
        *result = WAIT_ABANDONED_0 + i;
        break;
      }
    }
    return true;
  }

  static void Register(NvThread* t) {
    for (DWORD i = 0; i < t->count; ++i) t->objs[i]->waiters_.push_back(t);
  }

  static void Unregister(NvThread* t) {
    for (DWORD i = 0; i < t->count; ++i) {
      auto& w = t->objs[i]->waiters_;
      auto it = std::find(w.begin(), w.end(), t);
      if (it != w.end()) w.erase(it);
    }
  }

  static void HandOff(Waitable* o) {
    if (o->waiters_.empty()) return;
    std::vector<NvThread*> waiters = o->waiters_;  // in the order they came
    for (NvThread* w : waiters) {
      if (w->done || !w->waiting) continue;
      DWORD r;
      if (TrySatisfy(w, w->objs, w->count, w->all, &r)) {
        w->done = true;
        w->result = r;
        Unregister(w);
        WakeLocked(w);
      }
    }
  }
};

Waitable::~Waitable() = default;

void Waitable::Undo(NvThread*, bool) {}

void Waitable::Signaled() { WaitAccess::HandOff(this); }

namespace detail {

NvThread* Self() {
  if (t_self) return t_self;
  auto* t = new NvThread;
  t->tid = static_cast<DWORD>(gettid());
  Globals& g = G();
  {
    KernelLock lock(g.kernel);
    g.threads[t->tid] = t;
  }
  pthread_setspecific(g.key, t);
  t_self = t;
  return t;
}

ThreadObject* ObjectOf(NvThread* t) {
  if (!t->object) {
    auto* o = new ThreadObject;  // the record's reference
    o->rec = t;
    o->tid = t->tid;
    {
      std::lock_guard<std::mutex> gate(o->gateMu);
      o->started = true;
    }
    t->object = o;
  }
  return t->object;
}

RefPtr<ThreadObject> FindThreadObject(DWORD tid) {
  KernelLock lock(G().kernel);
  auto it = G().threads.find(tid);
  if (it == G().threads.end()) return nullptr;
  return RefPtr<ThreadObject>::Retain(ObjectOf(it->second));
}

void WakeTimedWaiters() {
  Globals& g = G();
  KernelLock lock(g.kernel);
  for (NvThread* t : g.timed) WakeLocked(t);
}

}  // namespace detail

NvThread* CurrentThread() { return detail::Self(); }

DWORD ThreadIdOf(const NvThread* t) { return t ? t->tid : 0; }

namespace {

// One wait's arguments, with what its steps share.
struct WaitCall {
  DWORD count;
  Waitable* const* objs;
  DWORD flags;
  DWORD timeoutMs;
  DWORD wakeMask;
  int* readyHook;
  bool all;       // every object at once
  NvThread* self;
  bool hooks;     // the thread's wake hooks take part
  struct HookEntry {
    int cookie;
    WakeHook hook;
  };
  SmallVec<HookEntry, 8> hooksNow;  // RunHooks' copy of a list a hook changed

  // Whether the hook has work; the one that has is the wait's answer.
  bool Ask(int cookie, const WakeHook& hook) {
    if (!hook.ready || !hook.ready(hook.ctx, wakeMask, flags)) return false;
    if (readyHook) *readyHook = cookie;
    return true;
  }

  // Whether some hook has work, asked in the order of the thread's list.
  bool RunHooks() {
    // Straight from the list while no hook changes it (the usual case); a
    // hook that adds or removes hooks makes them all run again from a copy.
    const unsigned changes = self->hooksChanged;
    for (size_t i = 0; i < self->hooks.size(); ++i) {
      const auto [cookie, hook] = self->hooks[i];  // a copy: the hook may change the list
      if (Ask(cookie, hook)) return true;
      if (self->hooksChanged == changes) continue;
      hooksNow.clear();
      for (auto& [c, h] : self->hooks) hooksNow.push_back({c, h});
      for (size_t k = 0; k < hooksNow.size(); ++k)
        if (Ask(hooksNow[k].cookie, hooksNow[k].hook)) return true;
      return false;
    }
    return false;
  }
};

// Whether the arguments make a wait: no more objects than a wait takes, the
// objects given, and none twice in a wait for all of them. Sets the error
// when they do not.
bool WaitArgumentsValid(DWORD count, Waitable* const* objs, bool all) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !objs)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (all) {
    for (DWORD i = 0; i < count; ++i)
      for (DWORD j = i + 1; j < count; ++j)
        if (objs[i] == objs[j]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return false;
        }
  }
  return true;
}

using PollFdList = SmallVec<pollfd, 8>;
// How many of a poll's descriptors remember the hook they came from.
constexpr size_t kOwners = 16;

// The descriptors a sleeping wait polls: the thread's wake first, then,
// when the hooks take part, those of the hooks that have one (the hooks as
// they are now: one that ran may have removed another). With `owner`,
// owner[k] is the index in the thread's list of the hook of fds[k], for the
// first kOwners.
void GatherPollFds(NvThread* self, int wakefd, bool hooks, PollFdList& fds, uint8_t* owner) {
  fds.clear();
  fds.push_back({wakefd, POLLIN, 0});
  if (!hooks) return;
  for (size_t i = 0; i < self->hooks.size(); ++i) {
    const WakeHook& hook = self->hooks[i].second;
    const int fd = hook.pollFd ? hook.pollFd(hook.ctx) : -1;
    if (fd < 0) continue;
    if (owner && fds.size() < kOwners) owner[fds.size()] = static_cast<uint8_t>(i);
    fds.push_back({fd, POLLIN, 0});
  }
}

// Polls the descriptors for up to pollMs (-1: without limit), looking
// without sleeping first when a hint says the answer is near, and takes the
// wake when it came. poll's result; with `hooks` (the wait runs them after),
// the thread's watch is looked at too, and 1 with no revents set means it
// has work.
int PollAndTakeWake(PollFdList& fds, int pollMs, bool hooks) {
  NV_ASSERT(fds.size() > 0, "the thread's wake is the first descriptor of every poll");
  bool found = false;
  int n = pollMs == 0 ? 0 : hooks ? SpinPollWatched(fds.data(), fds.size(), &found) : SpinPoll(fds.data(), fds.size());
  if (found && n <= 0) {
    for (size_t i = 0; i < fds.size(); ++i) fds[i].revents = 0;
    return 1;
  }
  if (n == 0) n = PollFds(fds.data(), fds.size(), pollMs);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    uint64_t v;
    ssize_t r = read(fds[0].fd, &v, sizeof v);
    (void)r;
  }
  return n;
}

// After a poll in which only descriptors became readable and no wake came:
// whatever else the hooks look at is as they last found it (a change to it
// wakes the armed thread). Asks the hooks of the readable descriptors, the
// usual end of a wait (a reply, a request, input); true when one has work.
// False without asking when the list changed since `changes` or is too long
// for the owners kept: then every hook is asked.
bool AskReadableHooks(WaitCall& w, PollFdList& fds, const uint8_t* owner, unsigned changes) {
  NvThread* self = w.self;
  if (self->hooksChanged != changes || fds.size() > kOwners || self->hooks.size() > 0xFF) return false;
  bool ready = false;
  for (size_t k = 1; k < fds.size() && !ready; ++k) {
    if (!fds[k].revents) continue;
    NV_ASSERT(owner[k] < self->hooks.size(), "the list is the one the descriptors were gathered from");
    const auto [cookie, hook] = self->hooks[owner[k]];
    ready = w.Ask(cookie, hook);
    if (self->hooksChanged != changes) break;
  }
  return ready;
}

// A wait with nothing to be handed over and no deadline (a message loop, a
// call's wait for its reply): the hooks and the wake alone, without the
// kernel lock. A wake sees `armed` set before the hooks look (or writes
// after they looked); `wakePending` is cleared after the read and before
// they look again, so a wake in between writes once more at worst.
DWORD WaitForHooksAlone(WaitCall& w) {
  NV_ASSERT(w.hooks && w.count == 0, "only the hooks can end this wait");
  NvThread* self = w.self;
  const int fd = OwnWakeFd(self);
  if (fd < 0) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return WAIT_FAILED;
  }
  self->armed.store(true);
  PollFdList fds;
  uint8_t owner[kOwners];
  bool ready = w.RunHooks();
  while (!ready) {
    const unsigned changes = self->hooksChanged;
    GatherPollFds(self, fd, true, fds, owner);
    const int n = PollAndTakeWake(fds, -1, true);
    const bool woken = n <= 0 || fds[0].revents != 0;
    self->wakePending.store(false);
    // The hooks of the readable descriptors first; the others only when
    // none of those has work.
    if (!woken && AskReadableHooks(w, fds, owner, changes)) break;
    ready = w.RunHooks();
  }
  self->armed.store(false);
  return WAIT_OBJECT_0;
}

// (K, held on entry and on return) The wait's look before it first sleeps:
// the objects taken when they can be, then the hooks asked once (a wait
// whose input is already there never sleeps). True with *result when the
// wait ends here; *looked tells whether the hooks looked.
bool EndsBeforeSleep(WaitCall& w, std::unique_lock<std::mutex>& lock, bool* looked, DWORD* result) {
  NV_ASSERT(lock.owns_lock(), "objects are taken under the kernel lock");
  NvThread* self = w.self;
  if (WaitAccess::TrySatisfy(self, w.objs, w.count, w.all, result)) return true;
  if (!w.hooks) return false;
  if (w.timeoutMs != 0) {
    // Armed before the hooks look: work queued from here on writes wakefd
    // and the first poll returns at once.
    EnsureWakeFdLocked(self);
    self->armed = true;
  }
  lock.unlock();
  const bool ready = w.RunHooks();
  lock.lock();
  *looked = true;
  if (WaitAccess::TrySatisfy(self, w.objs, w.count, w.all, result)) {
    self->armed = false;
    return true;
  }
  if (ready) {
    self->armed = false;
    *result = WAIT_OBJECT_0 + w.count;
    return true;
  }
  return false;
}

// Whether some object of the wait changes without telling its waiters (its
// state kept by other processes): the sleep then looks at it now and then.
bool AnyPolled(Waitable* const* objs, DWORD count) {
  bool polled = false;
  for (DWORD i = 0; i < count; ++i) polled = polled || objs[i]->Polled();
  return polled;
}

// (K) Makes the thread a waiter of its objects, which hand themselves over
// to it from now on, and one of the timed waiters when there is a deadline.
// False, with the error set, when the thread can have no wake descriptor.
bool EnterSleep(WaitCall& w, Globals& g, ULONGLONG deadline) {
  NvThread* self = w.self;
  EnsureWakeFdLocked(self);
  if (self->wakefd < 0) {
    self->armed = false;
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return false;
  }
  NV_ASSERT(w.count <= MAXIMUM_WAIT_OBJECTS && (w.count == 0 || w.objs), "the wait's arguments were checked");
  self->objs = w.objs;
  self->count = w.count;
  self->all = w.all;
  self->done = false;
  self->waiting = true;
  self->armed = true;
  WaitAccess::Register(self);
  if (deadline) {
    g.timed.push_back(self);
    TimedWaitersChangedLocked(g);
  }
  return true;
}

// (K) The thread is no longer in a wait.
void LeaveSleep(NvThread* self, Globals& g, ULONGLONG deadline) {
  self->waiting = false;
  self->armed = false;
  self->objs = nullptr;
  self->count = 0;
  if (deadline) {
    auto it = std::find(g.timed.begin(), g.timed.end(), self);
    if (it != g.timed.end()) g.timed.erase(it);
    TimedWaitersChangedLocked(g);
  }
}

// How long a sleeping wait's next poll may last, in ms (-1: no limit): no
// later than the deadline on the real clock (the manual clock's moves wake
// the timed waiters), and no longer than `step` while an object is polled.
int PollTimeout(ULONGLONG deadline, ULONGLONG now, bool polled, int step) {
  int pollMs = -1;
  if (deadline && !NvClockIsManual()) {
    ULONGLONG left = deadline - now;
    pollMs = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
  }
  if (polled && (pollMs < 0 || pollMs > step)) pollMs = step;
  return pollMs;
}

// (K, held on entry and on return) Sleeps until the wait has its answer: an
// object handed over or taken, the deadline passed, or a hook with work
// (unless `looked`, the hooks look before each sleep). The thread entered
// the sleep; it leaves its objects' waiters before this returns.
DWORD SleepUntilAnswered(WaitCall& w, std::unique_lock<std::mutex>& lock, ULONGLONG deadline, bool polled,
                         bool looked) {
  NvThread* self = w.self;
  int step = 1;  // polling step for objects other processes change, ms
  PollFdList fds;
  for (;;) {
    NV_ASSERT(lock.owns_lock() && self->waiting, "the thread sleeps in its wait under the kernel lock");
    if (self->done) return self->result;
    DWORD result;
    if (polled && WaitAccess::TrySatisfy(self, w.objs, w.count, w.all, &result)) {
      WaitAccess::Unregister(self);
      return result;
    }
    // Only a wait with a deadline asks the clock.
    const ULONGLONG now = deadline ? Now() : 0;
    if (deadline && now >= deadline) {
      WaitAccess::Unregister(self);
      return WAIT_TIMEOUT;
    }
    const int pollMs = PollTimeout(deadline, now, polled, step);
    lock.unlock();

    // Armed before the hooks look: work queued from here on writes wakefd
    // and the poll below returns at once.
    if (w.hooks && !looked && w.RunHooks()) {
      lock.lock();
      // An object handed over meanwhile is reported; the input stays queued.
      if (self->done) return self->result;
      WaitAccess::Unregister(self);
      return WAIT_OBJECT_0 + w.count;
    }
    looked = false;
    GatherPollFds(self, self->wakefd, w.hooks, fds, nullptr);
    PollAndTakeWake(fds, pollMs, w.hooks);
    if (step < 16) step *= 2;
    lock.lock();
    // Cleared after the read and before everything is looked at again: a
    // wake that comes in between writes again (at worst one spare wake-up),
    // none is lost.
    self->wakePending = false;
  }
}

// The wait itself; a non-zero `until` is the deadline on the platform clock,
// and timeoutMs then only says that there is one.
DWORD WaitObjectsTill(DWORD count, Waitable* const* objs, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                      int* readyHook, ULONGLONG until) {
  const bool all = (flags & kWaitAll) != 0;
  if (!WaitArgumentsValid(count, objs, all)) return WAIT_FAILED;
  MakeWakesBeforeWaiting();
  NvThread* self = detail::Self();
  WaitCall w{count, objs, flags, timeoutMs, wakeMask, readyHook, all, self, wakeMask != 0 && !self->hooks.empty(), {}};
  if (w.hooks && count == 0 && timeoutMs == INFINITE) return WaitForHooksAlone(w);

  Globals& g = G();
  DWORD result;
  std::unique_lock<std::mutex> lock(g.kernel);
  bool looked = false;
  if (EndsBeforeSleep(w, lock, &looked, &result)) return result;
  if (timeoutMs == 0) return WAIT_TIMEOUT;

  const ULONGLONG deadline = until ? until : timeoutMs == INFINITE ? 0 : Now() + timeoutMs;
  const bool polled = AnyPolled(objs, count);
  if (!EnterSleep(w, g, deadline)) return WAIT_FAILED;
  result = SleepUntilAnswered(w, lock, deadline, polled, looked);
  LeaveSleep(self, g, deadline);
  return result;
}

}  // namespace

DWORD WaitObjects(DWORD count, Waitable* const* objs, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                  int* readyHook) {
  return WaitObjectsTill(count, objs, flags, timeoutMs, wakeMask, readyHook, 0);
}

DWORD WaitUntil(HANDLE handle, ULONGLONG deadline) {
  RefPtr<Waitable> w = LookupHandleAs<Waitable>(handle);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  Waitable* objs[1] = {w.Get()};
  if (!deadline) return WaitObjectsTill(1, objs, 0, INFINITE, 0, nullptr, 0);
  // Past deadlines still take what is signalled, as a zero timeout would.
  if (deadline <= Now()) return WaitObjectsTill(1, objs, 0, 0, 0, nullptr, 0);
  return WaitObjectsTill(1, objs, 0, 1, 0, nullptr, deadline);
}

DWORD Wait(DWORD count, const HANDLE* handles, DWORD flags, DWORD timeoutMs, DWORD wakeMask, int* readyHook) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // A reference on each object for the time of the wait (only as many as
  // there are handles: this runs for every wait of a message loop).
  Waitable* objs[MAXIMUM_WAIT_OBJECTS];
  auto releaseFirst = [&](DWORD n) {
    for (DWORD i = 0; i < n; ++i) objs[i]->Release();
  };
  for (DWORD i = 0; i < count; ++i) {
    RefPtr<Waitable> w = LookupHandleAs<Waitable>(handles[i]);
    if (!w) {
      releaseFirst(i);
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objs[i] = w.Detach();
  }
  DWORD result = WaitObjects(count, count ? objs : nullptr, flags, timeoutMs, wakeMask, readyHook);
  releaseFirst(count);
  return result;
}

int AddThreadWakeHook(const WakeHook& hook) {
  NvThread* self = detail::Self();
  const int cookie = G().nextHook.fetch_add(1, std::memory_order_relaxed);
  self->hooks.emplace_back(cookie, hook);
  ++self->hooksChanged;
  return cookie;
}

void RemoveThreadWakeHook(int cookie) {
  NvThread* self = detail::Self();
  auto& h = self->hooks;
  h.erase(std::remove_if(h.begin(), h.end(), [&](auto& e) { return e.first == cookie; }), h.end());
  ++self->hooksChanged;
}

void SetSpinWatch(const SpinWatch& watch) {
  NV_ASSERT(!watch.look == !watch.declare && !watch.look == !watch.undeclare, "a watch has all three or none");
  t_watch = watch;
}

void SpinBeforeNextWait(unsigned budgetUs) {
  // A thread kept to one cpu never looks (see SpinPoll): no hint, and no
  // clock read for it on every call.
  if (t_allowedCpus == 1) return;
  if (budgetUs == 0) {
    t_spinUntil = 0;
    return;
  }
  if (t_spinSkip) {
    --t_spinSkip;
    return;
  }
  const uint64_t until = MonotonicNs() + static_cast<uint64_t>(budgetUs) * 1000u;
  // A hint that ends sooner does not cut short one that runs.
  if (until > t_spinUntil) t_spinUntil = until;
}

int WaitReadableOrWake(const int* fds, const uint64_t* keys, size_t n, bool (*idle)(void* ctx), void* ctx,
                       int timeoutMs) {
  MakeWakesBeforeWaiting();
  if (n > AnswerSet::kMax) return -1;
  NvThread* self = detail::Self();
  const int wfd = OwnWakeFd(self);
  if (wfd < 0) return -1;
  AnswerSet& set = t_answer;
  if (!set.Sync(wfd, fds, keys, n)) return -1;
  // The same discipline as a wait for hooks alone: armed before the look, the
  // pending wake cleared after the read.
  self->armed.store(true);
  int result = -1;
  if (!idle || idle(ctx)) {
    epoll_event evs[AnswerSet::kMax + 1];
    pollfd spin{set.ep, POLLIN, 0};
    bool found = false;
    const int spun = timeoutMs != 0 ? SpinPollWatched(&spin, 1, &found) : 0;
    int k = spun > 0 ? EpollWait(set.ep, evs, AnswerSet::kMax + 1, 0) : 0;
    // The thread's watch has work: no sleep, and the caller looks at everything.
    if (!found && k == 0) k = EpollWait(set.ep, evs, AnswerSet::kMax + 1, timeoutMs);
    bool woken = k <= 0;
    for (int e = 0; e < k; ++e) {
      if (evs[e].data.fd == wfd) {
        woken = true;
        uint64_t v;
        ssize_t r = read(wfd, &v, sizeof v);
        (void)r;
      }
    }
    for (int e = 0; e < k && !woken && result < 0; ++e)
      for (size_t i = 0; i < n; ++i)
        if (evs[e].data.fd == fds[i]) result = static_cast<int>(i);
    self->wakePending.store(false);
  }
  self->armed.store(false);
  return result;
}

namespace {

void WakeWord(std::atomic<uint32_t>* word) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Wakes the sleepers of two words in one system call: the kernel adds 0 to
// the second word and wakes its sleepers too when its old value, taken as a
// signed number, is not below 0. A counter that has come near or past 2^31
// has its own call (it moves by little between the look and the call).
void WakeTwoWords(std::atomic<uint32_t>* a, std::atomic<uint32_t>* b) {
  static std::atomic<bool> unsupported{false};
  const auto second = static_cast<int32_t>(b->load(std::memory_order_relaxed));
  if (second >= 0 && second < INT32_MAX - (1 << 24) && !unsupported.load(std::memory_order_relaxed)) {
    const long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(a), FUTEX_WAKE_OP, INT32_MAX,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(INT32_MAX)), reinterpret_cast<uint32_t*>(b),
                           FUTEX_OP(FUTEX_OP_ADD, 0, FUTEX_OP_CMP_GE, 0));
    if (r >= 0) return;
    if (errno == ENOSYS || errno == EINVAL) unsupported.store(true, std::memory_order_relaxed);
  }
  WakeWord(a);
  WakeWord(b);
}

// The thread's gathered wakes (see WakeBatch).
struct GatheredWakes {
  static constexpr int kMax = 16;
  int depth = 0;
  int n = 0;
  std::atomic<uint32_t>* words[kMax];
};
thread_local GatheredWakes t_gathered;

// Makes the thread's gathered wakes, in the order they came.
void MakeGatheredWakes() {
  GatheredWakes& g = t_gathered;
  const int n = g.n;
  g.n = 0;
  int i = 0;
  for (; i + 1 < n; i += 2) WakeTwoWords(g.words[i], g.words[i + 1]);
  if (i < n) WakeWord(g.words[i]);
}

void MakeWakesBeforeWaiting() {
  if (t_gathered.n != 0) MakeGatheredWakes();
  detail::ReleaseKeptIo();
}

}  // namespace

void WakeBell(std::atomic<uint32_t>* word) {
  GatheredWakes& g = t_gathered;
  if (g.depth == 0) {
    WakeWord(word);
    return;
  }
  for (int i = 0; i < g.n; ++i)
    if (g.words[i] == word) return;
  if (g.n == GatheredWakes::kMax) MakeGatheredWakes();
  g.words[g.n++] = word;
}

WakeBatch::WakeBatch() { ++t_gathered.depth; }

WakeBatch::~WakeBatch() {
  if (--t_gathered.depth == 0) MakeGatheredWakes();
}

int WaitBellOrWake(std::atomic<uint32_t>* word, uint32_t seen, bool (*idle)(void* ctx), void* ctx, int timeoutMs) {
  MakeWakesBeforeWaiting();
  NvThread* self = detail::Self();
  if (OwnWakeFd(self) < 0) return -1;
  // The discipline of the other waits: the word is in place before the
  // thread is armed, and the look comes after both.
  self->bell.store(word);
  self->armed.store(true);
  int result = -1;
  if (self->wakePending.load()) {
    // A wake that wrote wakefd before this wait began (after the last look of
    // the thread's previous wait): taken as a wake now.
    uint64_t v;
    ssize_t r = read(self->wakefd.load(std::memory_order_relaxed), &v, sizeof v);
    (void)r;
  } else if (!idle || idle(ctx)) {
    // The hint: look at the word a short while before sleeping.
    const bool moved = timeoutMs != 0 && SpinLook([&] { return word->load() != seen ? 1 : 0; }) != 0;
    if (!moved) {
      timespec ts{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
      long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen,
                       timeoutMs < 0 ? nullptr : &ts, nullptr, 0);
      if (r < 0 && errno == ETIMEDOUT && word->load() == seen && !self->wakePending.load()) result = 1;
    }
    if (result < 0 && !self->wakePending.load() && word->load() != seen) result = 0;
  }
  self->armed.store(false);
  self->bell.store(nullptr);
  // A wake that found the thread armed may still be about to bump the word:
  // it does so under K, and the word's memory may go once this returns.
  if (self->wakePending.load()) {
    KernelLock lock(G().kernel);
  }
  // Cleared after the sleep and before the caller looks again; a wake that
  // found the thread armed bumped the word (or wrote wakefd) and is seen.
  self->wakePending.store(false);
  return result;
}

BOOL SignalThreadWake(DWORD threadId) {
  Globals& g = G();
  KernelLock lock(g.kernel);
  auto it = g.threads.find(threadId);
  if (it == g.threads.end()) return FALSE;
  EnsureWakeFdLocked(it->second);
  WakeLocked(it->second);
  return TRUE;
}

}  // namespace nv

using namespace nv;

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return Wait(1, &hHandle, 0, dwMilliseconds, 0);
}

extern "C" DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL) {
  return Wait(1, &hHandle, 0, dwMilliseconds, 0);
}

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
  if (nCount == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return Wait(nCount, lpHandles, bWaitAll ? DWORD(kWaitAll) : DWORD(0), dwMilliseconds, 0);
}

extern "C" DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                 DWORD dwMilliseconds, BOOL) {
  return WaitForMultipleObjects(nCount, lpHandles, bWaitAll, dwMilliseconds);
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                                    DWORD dwWakeMask, DWORD dwFlags) {
  if (nCount >= MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  DWORD flags = 0;
  if (dwFlags & MWMO_WAITALL) flags |= kWaitAll;
  if (dwFlags & MWMO_INPUTAVAILABLE) flags |= kWaitInputAvailable;
  return Wait(nCount, pHandles, flags, dwMilliseconds, dwWakeMask);
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                  DWORD dwMilliseconds, DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  Wait(0, nullptr, 0, dwMilliseconds, 0);
}

extern "C" DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
  Sleep(dwMilliseconds);
  return 0;
}

extern "C" BOOL WINAPI SwitchToThread() { return sched_yield() == 0; }
