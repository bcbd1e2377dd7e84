// Threads, waits, events, mutexes, semaphores, critical sections and the
// wake hook of the single wait. Timeouts run on the manual clock.
#include <win/kernel.h>
#include <win/kobject.h>
#include <win/leanmutex.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

NV_TEST_SANDBOX();

namespace {

// Runs fn on a platform thread; the handle is waitable.
template <class F>
HANDLE Spawn(F* fn) {
  return CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, fn, 0, nullptr);
}

DWORD Join(HANDLE h) {
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  CloseHandle(h);
  return code;
}

// Waits until `work` is set, in one of the kinds of wait that look before
// they sleep, by round: the message loop's wait for hooks alone, one with a
// deadline, or the short wait on descriptor `fd` (key `key`), which asks
// whether the work is still missing once it is armed. A wake meant for an
// earlier round ends a wait early: it waits again.
void WaitOfEachKindUntil(int round, int fd, uint64_t key, std::atomic<bool>& work) {
  auto idle = [](void* ctx) { return !static_cast<std::atomic<bool>*>(ctx)->load(); };
  int which = -1;
  while (!work.load()) {
    if (round % 3 == 0) nv::Wait(0, nullptr, 0, INFINITE, QS_ALLINPUT, &which);
    else if (round % 3 == 1) nv::Wait(0, nullptr, 0, 60000, QS_ALLINPUT, &which);
    else nv::WaitReadableOrWake(&fd, &key, 1, idle, &work);
  }
}

class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

}  // namespace

TEST(Wait, AnyReturnsLowestSignalledIndexAndAllIsAtomic) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE c = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE hs[3] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(c);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);  // b, consumed
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 2);  // c stays set
  // Wait-all with a unset: nothing may be consumed.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "wait-all consumed an object it did not return";
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
  for (HANDLE h : hs) CloseHandle(h);
}

TEST(Wait, BadArgumentsFail) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {e, e};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  HANDLE bogus = reinterpret_cast<HANDLE>(0x7FFF0);
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(e));
}

TEST(Wait, WaitAllTakesObjectsTogetherWhenTheLastArrives) {
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);  // owned by this thread
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  struct Ctx {
    HANDLE hs[2];
    DWORD result;
  } ctx{{m, e}, 0};
  auto body = [&]() -> DWORD {
    ctx.result = WaitForMultipleObjects(2, ctx.hs, TRUE, INFINITE);
    ReleaseMutex(ctx.hs[0]);
    return 0;
  };
  HANDLE t = Spawn(&body);
  SetEvent(e);  // the mutex is still ours: the waiter must not take the event alone
  Sleep(0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  ReleaseMutex(m);
  Join(t);
  EXPECT_EQ(ctx.result, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(m);
  CloseHandle(e);
}

TEST_F(ManualClock, TimeoutsAndSleepFollowTheManualClock) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  auto waiter = [&]() -> DWORD {
    result = WaitForSingleObject(e, 100);
    return 0;
  };
  HANDLE t = Spawn(&waiter);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  NvClockAdvance(99);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT) << "released before its deadline";
  NvClockAdvance(1);
  Join(t);
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);

  std::atomic<ULONGLONG> woke{0};
  ULONGLONG start = GetTickCount64();
  auto sleeper = [&]() -> DWORD {
    Sleep(5000);
    woke = GetTickCount64();
    return 0;
  };
  t = Spawn(&sleeper);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  NvClockAdvance(5000);
  Join(t);
  EXPECT_EQ(woke.load(), start + 5000);
  CloseHandle(e);
}

TEST_F(ManualClock, SignalBeforeTheDeadlineWins) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  auto waiter = [&]() -> DWORD {
    result = WaitForSingleObject(e, 1000);
    return 0;
  };
  HANDLE t = Spawn(&waiter);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  SetEvent(e);
  Join(t);
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(e);
}

// A deadline on the clock holds however late the waiter comes to its wait.
TEST_F(ManualClock, WaitUntilEndsAtItsDeadlineNotItsTimeoutFromWhenItBegan) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const ULONGLONG deadline = GetTickCount64() + 100;
  NvClockAdvance(60);  // the waiter looked at the clock, then lost the cpu
  std::atomic<DWORD> result{0xDEAD};
  auto waiter = [&]() -> DWORD {
    result = nv::WaitUntil(e, deadline);
    return 0;
  };
  HANDLE t = Spawn(&waiter);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  NvClockAdvance(39);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT) << "released before its deadline";
  NvClockAdvance(1);
  Join(t);
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);

  // A deadline already past looks once; none waits for the object alone.
  EXPECT_EQ(nv::WaitUntil(e, deadline), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(nv::WaitUntil(e, deadline), WAIT_OBJECT_0);
  EXPECT_EQ(nv::WaitUntil(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(nv::WaitUntil(nullptr, 0), WAIT_FAILED);
  CloseHandle(e);
}

TEST(Mutex, RecursiveOwnershipAndNotOwner) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::atomic<DWORD> other{0};
  std::atomic<DWORD> releaseError{0};
  auto body = [&]() -> DWORD {
    other = WaitForSingleObject(m, 0);
    if (!ReleaseMutex(m)) releaseError = GetLastError();
    return 0;
  };
  HANDLE t = Spawn(&body);
  Join(t);
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  EXPECT_EQ(releaseError.load(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutex, OwnerThreadEndingAbandonsIt) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  auto body = [&]() -> DWORD { return WaitForSingleObject(m, 0); };
  HANDLE t = Spawn(&body);
  EXPECT_EQ(Join(t), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  // Abandonment is reported once; the mutex is then ours as usual.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread waiting when the owner ends gets it abandoned, by index.
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE owned = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto owner = [&]() -> DWORD {
    WaitForSingleObject(m, INFINITE);
    SetEvent(owned);
    WaitForSingleObject(e, INFINITE);
    return 0;  // ends holding m
  };
  t = Spawn(&owner);
  WaitForSingleObject(owned, INFINITE);
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE hs[2] = {never, m};
  std::atomic<DWORD> r{0};
  auto waiter = [&]() -> DWORD {
    r = WaitForMultipleObjects(2, hs, FALSE, INFINITE);
    ReleaseMutex(m);
    return 0;
  };
  HANDLE w = Spawn(&waiter);
  SetEvent(e);
  Join(t);
  Join(w);
  EXPECT_EQ(r.load(), WAIT_ABANDONED_0 + 1);
  CloseHandle(never);
  CloseHandle(e);
  CloseHandle(owned);
  CloseHandle(m);
}

TEST_F(ManualClock, AutoResetEventReleasesOneWaiterInArrivalOrder) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::mutex mu;
  std::vector<int> order;
  struct W {
    int id;
    HANDLE e;
    std::mutex* mu;
    std::vector<int>* order;
    DWORD operator()() {
      // A long timeout makes the waiter visible to NvClockWaitForTimedWaiters.
      DWORD r = WaitForSingleObject(e, 1000000);
      std::lock_guard<std::mutex> lock(*mu);
      order->push_back(id);
      return r;
    }
  };
  std::vector<W> ws;
  for (int i = 0; i < 3; ++i) ws.push_back(W{i, e, &mu, &order});
  HANDLE ts[3];
  for (int i = 0; i < 3; ++i) {
    ts[i] = Spawn(&ws[i]);
    ASSERT_TRUE(NvClockWaitForTimedWaiters(i + 1, 10000));
  }
  for (int i = 0; i < 3; ++i) {
    SetEvent(e);
    EXPECT_EQ(Join(ts[i]), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "one set released more than one waiter";
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  CloseHandle(e);
}

TEST_F(ManualClock, PulseReleasesCurrentWaitersAndLeavesTheEventUnset) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto waiter = [&]() -> DWORD { return WaitForSingleObject(e, 1000000); };
  HANDLE a = Spawn(&waiter), b = Spawn(&waiter);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(2, 10000));
  EXPECT_TRUE(PulseEvent(e));
  EXPECT_EQ(Join(a), WAIT_OBJECT_0);
  EXPECT_EQ(Join(b), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Semaphore, CountsAndRefusesTooManyPosts) {
  HANDLE s = CreateSemaphore(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
  CloseHandle(s);
}

TEST(Thread, ExitCodesIdsAndSuspendedStart) {
  std::atomic<bool> ran{false};
  auto body = [&]() -> DWORD {
    ran = true;
    ExitThread(42);
  };
  DWORD id = 0;
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<decltype(body)*>(p))(); }, &body, CREATE_SUSPENDED,
      &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(t), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(Join(t), 42u);
  EXPECT_TRUE(ran.load());

  unsigned crtId = 0;
  uintptr_t h = _beginthreadex(
      nullptr, 0, [](void*) -> unsigned { return GetCurrentThreadId() != 0 ? 7u : 0u; }, nullptr, 0, &crtId);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Join(reinterpret_cast<HANDLE>(h)), 7u);

  // A real handle to the caller's own thread from its pseudo-handle.
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_ABOVE_NORMAL);
  CloseHandle(self);
}

TEST(CriticalSection, NestsAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  std::atomic<BOOL> other{TRUE};
  auto body = [&]() -> DWORD {
    other = TryEnterCriticalSection(&cs);
    return 0;
  };
  Join(Spawn(&body));
  EXPECT_FALSE(other.load());
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  auto enterLeave = [&]() -> DWORD {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
    return 0;
  };
  Join(Spawn(&enterLeave));
  EXPECT_TRUE(other.load());
  DeleteCriticalSection(&cs);
}

TEST(LeanMutex, ExcludesAndWakesEveryThreadThatWaited) {
  nv::LeanMutex mu;
  // Held: another thread's try fails; free: it succeeds.
  mu.lock();
  bool got = true;
  std::thread([&] { got = mu.try_lock(); }).join();
  EXPECT_FALSE(got);
  // Threads that come while it is held wait (and sleep); leaving it lets
  // each in, one at a time.
  constexpr int kThreads = 4, kRounds = 20000;
  std::atomic<int> arrived{0}, inside{0}, most{0};
  long counter = 0;  // guarded by mu alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      ++arrived;
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<nv::LeanMutex> g(mu);
        const int now = ++inside;
        if (now > most) most = now;
        ++counter;
        --inside;
      }
    });
  while (arrived < kThreads) std::this_thread::yield();
  mu.unlock();
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, long(kThreads) * kRounds);
  EXPECT_EQ(most.load(), 1);
  EXPECT_TRUE(mu.try_lock());
  mu.unlock();
}

TEST(Interlocked, ReturnValues) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 1);
  EXPECT_EQ(v, 4);
}

TEST(WakeHook, InputReportedByAHookEndsAMessageWait) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> input{false};
  std::atomic<DWORD> tid{0};
  std::atomic<int> cookie{0}, ready{0};
  std::atomic<DWORD> result{0xDEAD}, plain{0xDEAD};
  HANDLE registered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The hook may already see the input when the wait starts; the thread then
  // stays alive until the wake was signalled, so the signal finds it.
  HANDLE signalled = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto body = [&]() -> DWORD {
    nv::WakeHook hook;
    hook.ready = [](void* ctx, DWORD mask, DWORD) {
      return (mask & QS_POSTMESSAGE) && static_cast<std::atomic<bool>*>(ctx)->load();
    };
    hook.ctx = &input;
    cookie = nv::AddThreadWakeHook(hook);
    tid = GetCurrentThreadId();
    SetEvent(registered);
    int which = 0;
    result = nv::Wait(1, &e, 0, INFINITE, QS_ALLINPUT, &which);
    ready = which;
    // Without a wake mask the hook is not asked.
    plain = WaitForSingleObject(e, 0);
    nv::RemoveThreadWakeHook(cookie);
    WaitForSingleObject(signalled, INFINITE);
    return 0;
  };
  HANDLE t = Spawn(&body);
  WaitForSingleObject(registered, INFINITE);
  input = true;
  EXPECT_TRUE(nv::SignalThreadWake(tid));
  SetEvent(signalled);
  Join(t);
  EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ready.load(), cookie.load());
  EXPECT_EQ(plain.load(), WAIT_TIMEOUT);
  // A signalled handle wins over input.
  SetEvent(e);
  nv::WakeHook always;
  always.ready = [](void*, DWORD, DWORD) { return true; };
  int c = nv::AddThreadWakeHook(always);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  nv::RemoveThreadWakeHook(c);
  CloseHandle(e);
  CloseHandle(registered);
  CloseHandle(signalled);
}

// A thread told that an answer is due looks before it sleeps; whether the
// answer comes during the look or after it, the wait ends on it, and a wake
// of a hooks-only wait is not lost either.
TEST(WakeHook, AWaitThatLooksBeforeSleepingStillEndsOnWhatItWaitsFor) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE started = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> tid{0};
  std::atomic<int> ended{0};
  std::atomic<bool> input{false};
  constexpr int kRounds = 200;
  auto body = [&]() -> DWORD {
    nv::WakeHook hook;
    hook.ready = [](void* ctx, DWORD, DWORD) { return static_cast<std::atomic<bool>*>(ctx)->load(); };
    hook.ctx = &input;
    const int cookie = nv::AddThreadWakeHook(hook);
    tid = GetCurrentThreadId();
    for (int i = 0; i < kRounds; ++i) {
      // Budgets around the signaller's delay: some answers come while the thread looks.
      nv::SpinBeforeNextWait(static_cast<unsigned>(i % 4) * 50);
      SetEvent(started);
      if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) ++ended;
      nv::SpinBeforeNextWait(static_cast<unsigned>(i % 4) * 50);
      SetEvent(started);
      int which = -1;
      if (nv::Wait(0, nullptr, 0, 10000, QS_ALLINPUT, &which) != WAIT_TIMEOUT) ++ended;
      input = false;
    }
    nv::RemoveThreadWakeHook(cookie);
    return 0;
  };
  HANDLE t = Spawn(&body);
  for (int i = 0; i < kRounds; ++i) {
    WaitForSingleObject(started, INFINITE);
    if (i % 2) SwitchToThread();
    SetEvent(e);
    WaitForSingleObject(started, INFINITE);
    if (i % 2) SwitchToThread();
    input = true;
    while (!nv::SignalThreadWake(tid)) SwitchToThread();
  }
  Join(t);
  EXPECT_EQ(ended.load(), 2 * kRounds);
  CloseHandle(e);
  CloseHandle(started);
}

// Work announced without any wake to a thread whose waits declared that
// they look at it (the thread's spin watch), as a peer that sees the
// declaration sends no doorbell: the wait ends on it whether it comes while
// the thread looks, just as the looking ends, or after it (when the peer
// wakes the thread, seeing no declaration). Every kind of wait that looks
// before it sleeps: the message loop's wait for hooks alone, one with a
// deadline, and the short wait on descriptors. A round the thread does not
// end within two seconds lost its work (the test then wakes it).
TEST(WakeHook, WorkAnnouncedOnlyToAThreadThatLooksIsNeverLost) {
  struct Source {
    std::atomic<bool> work{false};
    std::atomic<bool> declared{false};
  } src;
  HANDLE started = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE ended = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> tid{0};
  constexpr int kRounds = 300;
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  auto body = [&]() -> DWORD {
    nv::WakeHook hook;
    hook.ready = [](void* ctx, DWORD, DWORD) { return static_cast<Source*>(ctx)->work.load(); };
    hook.ctx = &src;
    const int cookie = nv::AddThreadWakeHook(hook);
    nv::SpinWatch watch;
    watch.declare = [](void* ctx) { static_cast<Source*>(ctx)->declared = true; };
    watch.look = [](void* ctx) { return static_cast<Source*>(ctx)->work.load(); };
    watch.undeclare = [](void* ctx) {
      auto* s = static_cast<Source*>(ctx);
      s->declared = false;
      return s->work.load();
    };
    watch.ctx = &src;
    nv::SetSpinWatch(watch);
    tid = GetCurrentThreadId();
    const uint64_t key = 0x5A00;  // a key of its own, as the descriptor closes after the test
    for (int i = 0; i < kRounds; ++i) {
      nv::SpinBeforeNextWait(200);
      SetEvent(started);
      WaitOfEachKindUntil(i, pipefd[0], key, src.work);
      src.work = false;
      SetEvent(ended);
    }
    nv::SetSpinWatch({});
    nv::RemoveThreadWakeHook(cookie);
    return 0;
  };
  HANDLE t = Spawn(&body);
  int lost = 0, unannounced = 0;
  for (int i = 0; i < kRounds; ++i) {
    WaitForSingleObject(started, INFINITE);
    // From at once to after the look has ended.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds((i % 11) * 25);
    while (std::chrono::steady_clock::now() < until) {
    }
    src.work = true;
    if (src.declared.load()) ++unannounced;
    else
      while (!nv::SignalThreadWake(tid)) SwitchToThread();
    if (WaitForSingleObject(ended, 2000) != WAIT_OBJECT_0) {
      ++lost;
      nv::SignalThreadWake(tid);
      ASSERT_EQ(WaitForSingleObject(ended, 10000), WAIT_OBJECT_0) << "a wake did not end the wait either";
    }
  }
  Join(t);
  EXPECT_EQ(lost, 0);
  close(pipefd[0]);
  close(pipefd[1]);
  CloseHandle(started);
  CloseHandle(ended);
  // Without an idle cpu no wait looks, and every round was a plain wake.
  if (unannounced == 0) GTEST_SKIP() << "no wait looked before it slept (no idle cpu)";
}

// Work that comes just as the looking ends, found only by taking the
// declaration back, ends each kind of wait at once: nothing else wakes it.
TEST(WakeHook, WorkFoundAsTheLookingEndsEndsTheWait) {
  struct Source {
    std::atomic<bool> work{false};
    std::atomic<int> declares{0};
    std::atomic<int> rounds{0};
  } src;
  nv::WakeHook hook;
  hook.ready = [](void* ctx, DWORD, DWORD) { return static_cast<Source*>(ctx)->work.load(); };
  hook.ctx = &src;
  const int cookie = nv::AddThreadWakeHook(hook);
  nv::SpinWatch watch;
  watch.declare = [](void* ctx) { ++static_cast<Source*>(ctx)->declares; };
  watch.look = [](void*) { return false; };
  watch.undeclare = [](void* ctx) {
    static_cast<Source*>(ctx)->work = true;
    return true;
  };
  watch.ctx = &src;
  nv::SetSpinWatch(watch);
  struct Cleanup {
    int cookie;
    ~Cleanup() {
      nv::SetSpinWatch({});
      nv::RemoveThreadWakeHook(cookie);
    }
  } cleanup{cookie};
  // Without an idle cpu no wait looks: nothing to test.
  nv::SpinBeforeNextWait(500);
  int probe = -1;
  nv::Wait(0, nullptr, 0, 20, QS_ALLINPUT, &probe);
  if (src.declares == 0) GTEST_SKIP() << "no wait looked before it slept (no idle cpu)";
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  // The thread keeps the descriptor in its set after the test: a key no
  // other wait of the process gives a file.
  const uint64_t key = 0x5A01;
  // A round whose wait did not look (the load, or the thread's backing off
  // after a contended look) sleeps until it is woken here; one that looked
  // and still sleeps after a second lost its work.
  const DWORD self = GetCurrentThreadId();
  std::atomic<bool> over{false};
  std::atomic<int> lost{0};
  std::thread rescuer([&] {
    int seen = -1, still = 0;
    while (!over) {
      Sleep(10);
      const int now = src.rounds.load();
      still = now == seen ? still + 1 : 0;
      seen = now;
      const bool looked = src.declares.load() > 0;
      if ((!looked && still >= 5) || still >= 100) {
        if (looked) ++lost;
        src.work = true;
        nv::SignalThreadWake(self);
        still = 0;
      }
    }
  });
  for (int i = 0; i < 60; ++i) {
    src.work = false;
    src.declares = 0;
    nv::SpinBeforeNextWait(500);
    WaitOfEachKindUntil(i, pipefd[0], key, src.work);
    ++src.rounds;
  }
  over = true;
  rescuer.join();
  EXPECT_EQ(lost.load(), 0);
  close(pipefd[0]);
  close(pipefd[1]);
}

// A wait woken by a hook's descriptor alone asks that hook first; when it
// has no work, the other hooks are asked too (a timer's descriptor, say,
// whose work another hook reports).
TEST(WakeHook, AReadableDescriptorEndsTheWaitOnWhicheverHookHasWork) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  struct Flags {
    std::atomic<bool> a{false}, b{false};
    int fd = -1;
  } flags;
  flags.fd = pipefd[0];
  HANDLE started = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE next = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> cookieA{0}, cookieB{0};
  std::vector<int> ended;  // the hook each wait ended on
  auto body = [&]() -> DWORD {
    nv::WakeHook a;  // no descriptor of its own
    a.ready = [](void* ctx, DWORD, DWORD) { return static_cast<Flags*>(ctx)->a.load(); };
    a.ctx = &flags;
    nv::WakeHook b;
    b.ready = [](void* ctx, DWORD, DWORD) { return static_cast<Flags*>(ctx)->b.load(); };
    b.pollFd = [](void* ctx) { return static_cast<Flags*>(ctx)->fd; };
    b.ctx = &flags;
    cookieA = nv::AddThreadWakeHook(a);
    cookieB = nv::AddThreadWakeHook(b);
    for (int round = 0; round < 2; ++round) {
      SetEvent(started);
      int which = 0;
      nv::Wait(0, nullptr, 0, INFINITE, QS_ALLINPUT, &which);
      ended.push_back(which);
      char byte;
      while (read(flags.fd, &byte, 1) != 1) {
      }
      flags.b = false;
      WaitForSingleObject(next, INFINITE);
    }
    nv::RemoveThreadWakeHook(cookieA);
    nv::RemoveThreadWakeHook(cookieB);
    return 0;
  };
  HANDLE t = Spawn(&body);
  char byte = 1;
  // Round 1: the descriptor's own hook has the work.
  WaitForSingleObject(started, INFINITE);
  flags.b = true;
  ASSERT_EQ(write(pipefd[1], &byte, 1), 1);
  // Round 2: the descriptor's hook has none; the other hook has, with no wake.
  SetEvent(next);
  WaitForSingleObject(started, INFINITE);
  flags.a = true;
  ASSERT_EQ(write(pipefd[1], &byte, 1), 1);
  SetEvent(next);
  Join(t);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0], cookieB.load());
  EXPECT_EQ(ended[1], cookieA.load());
  close(pipefd[0]);
  close(pipefd[1]);
  CloseHandle(started);
  CloseHandle(next);
}

namespace {

// What the answer waits' tests flag for the waiting thread.
struct AnswerWaitShared {
  std::atomic<bool> work{false};
  std::atomic<DWORD> tid{0};
};
bool AnswerWaitIdle(void* ctx) { return !static_cast<AnswerWaitShared*>(ctx)->work.load(); }

// Work flagged for a thread from another and the thread then woken, 200
// times: each round ends one of the thread's waits (`wait` waits once and
// says whether a wake ended it), whenever the wake comes.
void EveryWakeEndsAWait(AnswerWaitShared& shared, const std::function<bool()>& wait) {
  HANDLE waiting = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE seen = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  constexpr int kRounds = 200;
  std::atomic<int> ends{0};
  auto body = [&]() -> DWORD {
    shared.tid = GetCurrentThreadId();
    for (int i = 0; i < kRounds; ++i) {
      SetEvent(waiting);
      while (!wait() || !shared.work) {
      }
      shared.work = false;
      ++ends;
      SetEvent(seen);
    }
    return 0;
  };
  HANDLE t = Spawn(&body);
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(WaitForSingleObject(waiting, 10000), WAIT_OBJECT_0);
    shared.work = true;
    nv::SignalThreadWake(shared.tid);
    ASSERT_EQ(WaitForSingleObject(seen, 10000), WAIT_OBJECT_0);
  }
  Join(t);
  EXPECT_EQ(ends.load(), kRounds);
  CloseHandle(waiting);
  CloseHandle(seen);
}

}  // namespace

namespace {

// Words in memory shared between processes, as the connections' bells are.
struct SharedWords {
  static constexpr size_t kCount = 20;
  void* mem = nullptr;
  std::atomic<uint32_t>* word[kCount] = {};
  SharedWords() {
    mem = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    for (size_t i = 0; i < kCount; ++i) word[i] = new (static_cast<char*>(mem) + 64 * i) std::atomic<uint32_t>(0);
  }
  ~SharedWords() {
    if (mem != MAP_FAILED) munmap(mem, 4096);
  }
};

}  // namespace

// The same wait on a futex word (in memory shared between processes here):
// it ends when the word moves, on the thread's wake (which then bumps the word
// instead of writing the thread's descriptor; never lost, before the sleep
// or during it), at once when the caller's look finds work, and on its
// timeout. A word that moved before the wait ends it at once.
TEST(AnswerWait, BellWaitEndsOnItsWordOnAWakeAndOnWorkFoundBeforeSleeping) {
  SharedWords words;
  ASSERT_NE(words.mem, MAP_FAILED);
  std::atomic<uint32_t>* word = words.word[0];
  AnswerWaitShared shared;
  auto idle = &AnswerWaitIdle;

  shared.work = true;
  EXPECT_EQ(nv::WaitBellOrWake(word, 0, idle, &shared, -1), -1);
  shared.work = false;
  EXPECT_EQ(nv::WaitBellOrWake(word, 7, idle, &shared, -1), 0);  // moved already
  EXPECT_EQ(nv::WaitBellOrWake(word, 0, idle, &shared, 0), 1);
  EXPECT_EQ(nv::WaitBellOrWake(word, 0, idle, &shared, 5), 1);

  // Another process bumps the word and wakes it: the sleep ends on the word.
  const pid_t child = fork();
  if (child == 0) {
    usleep(20'000);
    word->fetch_add(1);
    nv::WakeBell(word);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(nv::WaitBellOrWake(word, 0, idle, &shared, 10000), 0);
  EXPECT_EQ(word->load(), 1u);
  int status = 0;
  waitpid(child, &status, 0);

  // Wakes from another thread, flagged and then signalled: each ends a wait,
  // whenever it comes.
  EveryWakeEndsAWait(shared, [&] { return nv::WaitBellOrWake(word, word->load(), idle, &shared, -1) == -1; });
}

// The short wait for an answer: it ends on the descriptor that became
// readable, on a wake (never lost, whether it comes before the thread sleeps
// or after), at once when the caller's look finds work, on its timeout, and a descriptor
// number that now names another file is still watched.
TEST(AnswerWait, EndsOnItsDescriptorsOnAWakeAndOnWorkFoundBeforeSleeping) {
  int p[2], q[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(pipe(q), 0);
  AnswerWaitShared shared;
  auto idle = &AnswerWaitIdle;
  char byte = 1;

  // Work found before sleeping: no sleep.
  int fds[2] = {p[0], q[0]};
  const uint64_t keys[2] = {1, 2};
  shared.work = true;
  EXPECT_EQ(nv::WaitReadableOrWake(fds, keys, 2, idle, &shared), -1);
  shared.work = false;
  // The second descriptor readable: its index.
  ASSERT_EQ(write(q[1], &byte, 1), 1);
  EXPECT_EQ(nv::WaitReadableOrWake(fds, keys, 2, idle, &shared), 1);
  ASSERT_EQ(read(q[0], &byte, 1), 1);
  // Nothing comes: a timeout ends the wait as a wake would.
  EXPECT_EQ(nv::WaitReadableOrWake(fds, keys, 2, idle, &shared, 0), -1);
  EXPECT_EQ(nv::WaitReadableOrWake(fds, keys, 2, idle, &shared, 5), -1);

  // Wakes from another thread, flagged and then signalled: each ends a wait,
  // whenever it comes.
  EveryWakeEndsAWait(shared, [&] { return nv::WaitReadableOrWake(fds, keys, 2, idle, &shared) == -1; });

  // The first pipe closed and its number given to a new one: with the new
  // one's key the wait watches the new file. (A wake after a generous limit
  // ends the wait if it did not.)
  const int number = p[0];
  const uint64_t oldKey[1] = {1};
  ASSERT_EQ(write(p[1], &byte, 1), 1);
  EXPECT_EQ(nv::WaitReadableOrWake(&number, oldKey, 1, idle, &shared), 0);
  ASSERT_EQ(read(p[0], &byte, 1), 1);
  close(p[0]);
  close(p[1]);
  int r[2];
  ASSERT_EQ(pipe(r), 0);
  if (r[1] == number) {
    // The write end took the number (a lower one was free): move it away
    // first, or dup2 would close it.
    const int moved = dup(r[1]);
    ASSERT_GE(moved, 0);
    close(r[1]);
    r[1] = moved;
  }
  if (r[0] != number) {
    ASSERT_EQ(dup2(r[0], number), number);
    close(r[0]);
  }
  const int again[1] = {number};
  const uint64_t newKey[1] = {3};
  std::atomic<bool> answered{false};
  const DWORD self = GetCurrentThreadId();
  std::thread writer([&] {
    ASSERT_EQ(write(r[1], &byte, 1), 1);
    for (int i = 0; i < 1000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!answered) nv::SignalThreadWake(self);
  });
  EXPECT_EQ(nv::WaitReadableOrWake(again, newKey, 1, nullptr, nullptr), 0);
  answered = true;
  writer.join();
  close(number);
  close(r[1]);
  close(q[0]);
  close(q[1]);
}

namespace {

// Whether the kernel reports the thread asleep in a futex wait: its state S,
// and the futex call the system call it is in.
bool AsleepOnAFutex(pid_t tid) {
  auto read = [&](const char* what, char* line, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", static_cast<int>(tid), what);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    const bool got = std::fgets(line, static_cast<int>(size), f) != nullptr;
    std::fclose(f);
    return got;
  };
  char stat[512] = {}, call[256] = {};
  if (!read("stat", stat, sizeof stat) || !read("syscall", call, sizeof call)) return false;
  // "tid (name) S ...": the state follows the name's closing parenthesis.
  const char* close = std::strrchr(stat, ')');
  return close && close[1] == ' ' && close[2] == 'S' && std::atol(call) == SYS_futex;
}

// Until the thread sleeps on a futex, or `ended` says it will not (true:
// asleep). The time limit is a last guard only.
bool UntilAsleep(const std::atomic<pid_t>& tid, const std::function<bool()>& ended) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    if (ended()) return false;
    if (tid.load() != 0 && AsleepOnAFutex(tid.load())) return true;
    std::this_thread::yield();
  }
  return false;
}

// The calling thread's id, once a first wait has set up what every wait
// needs (the platform's record of the thread, made under a lock of its own):
// a wait on a word that has moved, which returns at once. A thread that then
// shows asleep on a futex sleeps in the wait that comes next.
pid_t SetUpForSleeping(std::atomic<uint32_t>* word) {
  nv::WaitBellOrWake(word, word->load() + 1, nullptr, nullptr, 0);
  return static_cast<pid_t>(gettid());
}

// A thread that sleeps on a word: the wait's result once it has ended (-2
// while it lasts). The word stays as it is, so only a wake ends the sleep
// before its time (-1; 1 when the time ran out).
struct BellSleeper {
  std::atomic<uint32_t>* word;
  std::atomic<pid_t> tid{0};
  std::atomic<int> result{-2};
  std::thread thread;
  explicit BellSleeper(std::atomic<uint32_t>* w) : word(w) {
    thread = std::thread([this] {
      const uint32_t seen = word->load();
      tid = SetUpForSleeping(word);
      result = nv::WaitBellOrWake(word, seen, nullptr, nullptr, 10000);
    });
  }
  bool Asleep() { return UntilAsleep(tid, [&] { return result.load() != -2; }); }
  int Result() {
    thread.join();
    return result.load();
  }
};

}  // namespace

// A batch's wakes wait for the outermost batch to end, and are made then, two
// words a system call: every sleeper wakes, whether its word is first or
// second of a pair, left over at the end, gathered twice, a counter past
// 2^31 (which the paired call cannot compare and wakes on its own), or more
// than a batch holds.
TEST(WakeBatch, EverySleeperOfTheGatheredWordsWakesWhenTheOutermostBatchEnds) {
  struct Case {
    const char* what;
    size_t words;
    uint32_t start;  // each word's value
    bool twice;      // each word gathered twice
  };
  const Case cases[] = {
      {"one word", 1, 0, false},
      {"a pair", 2, 0, false},
      {"a pair and one over", 3, 0, false},
      {"five words, each twice", 5, 7, true},
      {"counters past 2^31", 4, 0x80000005u, false},
      {"more words than a batch holds", 17, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedWords shared;
    ASSERT_NE(shared.mem, MAP_FAILED);
    ASSERT_LE(c.words, SharedWords::kCount);
    std::vector<std::unique_ptr<BellSleeper>> sleepers;
    for (size_t i = 0; i < c.words; ++i) {
      shared.word[i]->store(c.start);
      sleepers.push_back(std::make_unique<BellSleeper>(shared.word[i]));
    }
    for (auto& s : sleepers) ASSERT_TRUE(s->Asleep()) << "a sleeper never slept";
    {
      nv::WakeBatch outer;
      {
        nv::WakeBatch inner;
        for (size_t i = 0; i < c.words; ++i)
          for (int k = 0; k < (c.twice ? 2 : 1); ++k) nv::WakeBell(shared.word[i]);
      }
      // Held until the outer batch ends (a full batch makes its wakes early).
      if (c.words <= 16) {
        for (auto& s : sleepers) EXPECT_EQ(s->result.load(), -2) << "woken before the batches ended";
      }
    }
    for (auto& s : sleepers) EXPECT_EQ(s->Result(), -1) << "not woken (1: its time ran out)";
  }
}

// A thread that waits while it holds gathered wakes makes them first: the
// peer it woke answers, whatever the wait.
TEST(WakeBatch, AWaitInsideABatchMakesTheGatheredWakesFirst) {
  SharedWords shared;
  ASSERT_NE(shared.mem, MAP_FAILED);
  HANDLE answered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // A key of this pipe's own: the thread's answer set keeps what it watches
  // between waits, and another run's pipe may come with the same numbers.
  static uint64_t s_pipes = 0;
  const uint64_t key = 0x5A5A0000u + ++s_pipes;
  struct Wait {
    const char* what;
    std::function<bool()> wait;
  };
  const Wait waits[] = {
      {"bell wait", [&] { return nv::WaitBellOrWake(shared.word[1], 0, nullptr, nullptr, 10000) == 0; }},
      {"kernel object", [&] { return WaitForSingleObject(answered, 10000) == WAIT_OBJECT_0; }},
      {"answer wait", [&] { return nv::WaitReadableOrWake(&pipeFds[0], &key, 1, nullptr, nullptr, 10000) == 0; }},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.what);
    shared.word[0]->store(0);
    shared.word[1]->store(0);
    ResetEvent(answered);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> ended{false};
    std::thread peer([&] {
      tid = SetUpForSleeping(shared.word[0]);
      // Woken (-1), not timed out (1): the word stays as it is.
      if (nv::WaitBellOrWake(shared.word[0], 0, nullptr, nullptr, 5000) == -1) {
        shared.word[1]->fetch_add(1);
        nv::WakeBell(shared.word[1]);
        SetEvent(answered);
        const char byte = 1;
        (void)!write(pipeFds[1], &byte, 1);
      }
      ended = true;
    });
    ASSERT_TRUE(UntilAsleep(tid, [&] { return ended.load(); })) << "the peer never slept";
    bool answer = false;
    {
      nv::WakeBatch batch;
      nv::WakeBell(shared.word[0]);
      answer = w.wait();
    }
    peer.join();
    EXPECT_TRUE(answer) << "the wait slept on the wake it held";
    char byte;
    (void)!read(pipeFds[0], &byte, 1);
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  CloseHandle(answered);
}
