// Waits: posted messages a wait did not ask for, wakes at every point of the
// waiter's round, narrow waits, and the timer following the nearest deadline.
#include "user_test_support.h"

#include <win/kobject.h>

#include <sys/eventfd.h>

#include <atomic>
#include <thread>

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

// A posted message the caller did not ask about must neither end a serving
// wait nor make it spin until the message is retrieved.
TEST(ServingWait, PostedMessageNeitherEndsNorSpinsAWaitThatDidNotAskForIt) {
  NvClockSetManual(TRUE);
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 7, 1, 2));
  std::thread clock([] {
    NvClockWaitForTimedWaiters(1, 5000);
    NvClockAdvance(100);
  });
  int looks = 0;
  DWORD r = nv::WaitServing(0, nullptr, 0, 50, 0, [&] { return ++looks > 1000; });
  clock.join();
  EXPECT_EQ(r, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_LT(looks, 20);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  // Asked for, a posted message ends the wait at once.
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 8, 0, 0);
  EXPECT_EQ(nv::WaitServing(0, nullptr, 0, INFINITE, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  NvClockSetManual(FALSE);
}

// Wakes come at every point of the waiter's round (before it waits, while its
// hooks look, while it sleeps); none may be lost.
TEST(ThreadWake, NoWakeIsLostWhereverItFalls) {
  struct Shared {
    std::atomic<long> posted{0};
    std::atomic<long> seen{0};
    std::atomic<DWORD> tid{0};
    std::atomic<bool> stop{false};
  } sh;
  HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread waiter([&] {
    nv::WakeHook hook;
    hook.ready = [](void* ctx, DWORD, DWORD) {
      auto* s = static_cast<Shared*>(ctx);
      return s->posted.load() != s->seen.load() || s->stop.load();
    };
    hook.ctx = &sh;
    int cookie = nv::AddThreadWakeHook(hook);
    sh.tid = GetCurrentThreadId();
    SetEvent(started);
    while (!sh.stop.load()) {
      nv::Wait(0, nullptr, 0, INFINITE, QS_POSTMESSAGE);
      sh.seen.store(sh.posted.load());
    }
    nv::RemoveThreadWakeHook(cookie);
  });
  WaitForSingleObject(started, INFINITE);
  const long kRounds = 20000;
  bool lost = false;
  for (long i = 1; i <= kRounds && !lost; ++i) {
    sh.posted.store(i);
    nv::SignalThreadWake(sh.tid);
    // Wait (bounded) until the waiter has seen it; a lost wake shows as a stall.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sh.seen.load() < i) {
      if (std::chrono::steady_clock::now() > end) {
        lost = true;
        break;
      }
      if ((i & 7) == 0) std::this_thread::yield();
    }
  }
  EXPECT_FALSE(lost);
  sh.stop = true;
  nv::SignalThreadWake(sh.tid);
  waiter.join();
  CloseHandle(started);
}

// The timer descriptor follows the nearest deadline: a nearer timer set after
// a far one wakes the wait in time, a killed one no longer counts, and a
// repeating timer wakes every round.
TEST(RealClockTimerWake, TheWaitFollowsTheNearestDeadline) {
  ASSERT_FALSE(NvClockIsManual());
  UINT_PTR far = SetTimer(nullptr, 0, 60000, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
  UINT_PTR near = SetTimer(nullptr, 0, 30, nullptr);
  for (int round = 0; round < 3; ++round) {
    DWORD start = GetTickCount();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_TIMER), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_LT(GetTickCount() - start, 10000u);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, near);
  }
  KillTimer(nullptr, near);
  // Only the far timer is left: the wait runs to its own deadline.
  DWORD start = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(GetTickCount() - start, 45u);
  KillTimer(nullptr, far);
}

// A wait that does not ask for incoming work must not wake (and spin) for a
// source whose descriptor stays readable.
TEST(ServingWait, AWaitThatDoesNotServeSourcesDoesNotPollThem) {
  NvClockSetManual(TRUE);
  struct Src {
    int fd;
    std::atomic<int> polls{0};
  } src;
  src.fd = eventfd(1, EFD_CLOEXEC);  // readable from the start
  nv::IncomingWork work;
  work.pending = [](void*) { return false; };
  work.serve = [](void*) {};
  work.pollFd = [](void* ctx) {
    auto* s = static_cast<Src*>(ctx);
    ++s->polls;
    return s->fd;
  };
  work.ctx = &src;
  int cookie = nv::AddIncomingWork(work);
  std::thread clock([] {
    NvClockWaitForTimedWaiters(1, 5000);
    NvClockAdvance(100);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
  clock.join();
  EXPECT_LT(src.polls.load(), 10);
  nv::RemoveIncomingWork(cookie);
  close(src.fd);
  NvClockSetManual(FALSE);
}

// A source's spin watch is declared to only by the waits that serve incoming
// work: a peer that sees the declaration leaves the thread's wake out, which
// a wait for other input (a timer, here) would then sleep past.
TEST(ServingWait, OnlyAWaitThatServesSourcesLooksAtTheirWork) {
  struct Src {
    std::atomic<int> declares{0};
  } src;
  nv::IncomingWork work;
  work.pending = [](void*) { return false; };
  work.serve = [](void*) {};
  work.spinWatch.declare = [](void* ctx) { ++static_cast<Src*>(ctx)->declares; };
  work.spinWatch.look = [](void*) { return false; };
  work.spinWatch.undeclare = [](void*) { return false; };
  work.spinWatch.ctx = &src;
  work.ctx = &src;
  const int cookie = nv::AddIncomingWork(work);
  nv::SpinBeforeNextWait(100);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  const int serving = src.declares.exchange(0);
  nv::SpinBeforeNextWait(100);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(src.declares.load(), 0) << "a wait for timers alone looked at the source's work";
  nv::RemoveIncomingWork(cookie);
  // Without an idle cpu no wait looks, the serving one neither.
  if (serving == 0) GTEST_SKIP() << "no wait looked before it slept (no idle cpu)";
}
