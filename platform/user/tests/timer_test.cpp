// Window timers and multimedia timers on the manual clock.
#include <atomic>
#include <chrono>
#include <thread>

#include "user_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

class Timers : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    NvClockSetManual(TRUE);
  }
};

std::vector<std::pair<HWND, UINT_PTR>> g_fired;

void CALLBACK Record(HWND h, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  g_fired.push_back({h, id});
}

}  // namespace

TEST_F(Timers, FireOnTheClockAndReplaceById) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  ASSERT_EQ(SetTimer(w, 1, 100, nullptr), 1u);
  ASSERT_EQ(SetTimer(w, 2, 30, nullptr), 2u);
  ASSERT_EQ(SetTimer(w, 1, 50, nullptr), 1u);  // replaces the first: 50 ms from now
  nv::test::RunFor(29);
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 0u);
  nv::test::RunFor(1);
  auto t = Recorder::Get().Entries(WM_TIMER);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].wp, 2u);
  nv::test::RunFor(20);
  t = Recorder::Get().Entries(WM_TIMER);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].wp, 1u);
  // Period after period: 30-ms timer at 60, 90; 50-ms one at 100.
  Recorder::Get().Clear();
  nv::test::RunFor(50);
  std::vector<WPARAM> ids;
  for (auto& s : Recorder::Get().Entries(WM_TIMER)) ids.push_back(s.wp);
  std::vector<WPARAM> want{2, 2, 1};
  EXPECT_EQ(ids, want);
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_TRUE(KillTimer(w, 2));
  EXPECT_FALSE(KillTimer(w, 2));
}

TEST_F(Timers, DueTimersDoNotPileUpAndRescheduleFromRetrieval) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  SetTimer(w, 5, 100, nullptr);
  NvClockAdvance(1000);  // ten periods pass without a message loop
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 1u);
  NvClockAdvance(99);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 1u);
  NvClockAdvance(1);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 2u);
  KillTimer(w, 5);
}

// A timer due now comes at the next pass of the loop, after what already
// waits there (a posted message, a paint), without the clock moving; later
// ones keep its period. SetTimer with 0 still waits the minimum.
TEST_F(Timers, ATimerDueNowComesAfterWhatWaitsAndThenKeepsItsPeriod) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  SetTimer(w, 8, 0, nullptr);
  PostMessage(w, WM_USER + 1, 0, 0);
  InvalidateRect(w, nullptr, TRUE);
  ASSERT_EQ(NvSetTimerDueNow(w, 7, 50, nullptr), 7u);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Messages(w, {WM_USER + 1, WM_PAINT, WM_TIMER}),
            (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
  ASSERT_EQ(Recorder::Get().Entries(WM_TIMER).size(), 1u);
  EXPECT_EQ(Recorder::Get().Entries(WM_TIMER)[0].wp, 7u);
  nv::test::RunFor(USER_TIMER_MINIMUM);  // the zero-period SetTimer's minimum
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 2u);
  nv::test::RunFor(50 - USER_TIMER_MINIMUM - 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 2u + (50 - USER_TIMER_MINIMUM - 1) / USER_TIMER_MINIMUM);
  KillTimer(w, 8);
  Recorder::Get().Clear();
  nv::test::RunFor(1);
  EXPECT_EQ(Recorder::Get().Messages(w, {WM_TIMER}), (std::vector<UINT>{WM_TIMER}));
  EXPECT_EQ(Recorder::Get().Entries(WM_TIMER)[0].wp, 7u);
  KillTimer(w, 7);
}

TEST_F(Timers, CallbacksThreadTimersAndOneShotByKilling) {
  g_fired.clear();
  HWND w = Top();
  SetTimer(w, 9, 20, Record);
  // A one-shot: the callback kills its own timer.
  SetTimer(w, 10, 20, [](HWND h, UINT, UINT_PTR id, DWORD) {
    g_fired.push_back({h, id});
    KillTimer(h, id);
  });
  UINT_PTR t1 = SetTimer(nullptr, 0, 20, Record);
  UINT_PTR t2 = SetTimer(nullptr, 0, 20, Record);
  EXPECT_NE(t1, 0u);
  EXPECT_NE(t1, t2);
  nv::test::RunFor(60, 20);
  int nine = 0, ten = 0, thread1 = 0;
  for (auto& [h, id] : g_fired) {
    if (h == w && id == 9) ++nine;
    if (h == w && id == 10) ++ten;
    if (!h && id == t1) ++thread1;
  }
  EXPECT_EQ(nine, 3);
  EXPECT_EQ(ten, 1);
  EXPECT_EQ(thread1, 3);
  // Callbacks run instead of the window procedure.
  EXPECT_EQ(Recorder::Get().Count(w, WM_TIMER), 0u);
  // A destroyed window takes its timers along.
  DestroyWindow(w);
  g_fired.clear();
  nv::test::RunFor(40, 20);
  for (auto& [h, id] : g_fired) EXPECT_NE(h, w);
  KillTimer(nullptr, t1);
  KillTimer(nullptr, t2);
}

TEST_F(Timers, MessageWaitWakesWhenATimerFallsDue) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  SetTimer(w, 3, 100, nullptr);
  std::thread clock([] {
    // The main thread sits in a wait without a deadline of its own.
    for (int i = 0; i < 20; ++i) {
      NvClockAdvance(10);
      ::usleep(1000);
    }
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0);
  clock.join();
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  KillTimer(w, 3);
}

TEST(RealClockTimers, MessageWaitWakesForATimerOnTheRealClock) {
  ASSERT_FALSE(NvClockIsManual());
  UINT_PTR id = SetTimer(nullptr, 0, 30, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_TIMER), WAIT_OBJECT_0);
  EXPECT_LT(GetTickCount() - start, 4000u);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  KillTimer(nullptr, id);
}

TEST_F(Timers, MultimediaTimersRunOnTheirOwnThread) {
  struct Hits {
    std::atomic<int> periodic{0};
    std::atomic<int> once{0};
    std::atomic<DWORD> thread{0};
  };
  static Hits hits;
  hits.periodic = 0;
  hits.once = 0;
  HANDLE tick = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  UINT p = timeSetEvent(
      100, 1,
      [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
        hits.periodic++;
        hits.thread = GetCurrentThreadId();
        SetEvent(reinterpret_cast<HANDLE>(user));
      },
      reinterpret_cast<DWORD_PTR>(tick), TIME_PERIODIC);
  UINT o = timeSetEvent(
      150, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { hits.once++; }, 0, TIME_ONESHOT);
  ASSERT_NE(p, 0u);
  ASSERT_NE(o, 0u);
  // The clock moves once the timer thread waits; a thread that never comes
  // to wait fails the test here rather than leaving the waits below, which
  // count on the manual clock, waiting for ever.
  auto step = [&](DWORD ms) {
    if (!NvClockWaitForTimedWaiters(1, 60000)) return false;
    NvClockAdvance(ms);
    return true;
  };
  ASSERT_TRUE(step(100));
  ASSERT_EQ(WaitForSingleObject(tick, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(hits.periodic.load(), 1);
  EXPECT_NE(hits.thread.load(), GetCurrentThreadId());
  ASSERT_TRUE(step(100));  // 200: the one-shot (150) and the second period
  ASSERT_EQ(WaitForSingleObject(tick, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(hits.periodic.load(), 2);
  EXPECT_EQ(hits.once.load(), 1);
  EXPECT_EQ(timeKillEvent(o), 96u);  // already gone
  EXPECT_EQ(timeKillEvent(p), static_cast<UINT>(TIMERR_NOERROR));
  NvClockAdvance(500);
  Sleep(0);
  EXPECT_EQ(hits.periodic.load(), 2);
  CloseHandle(tick);
}

// The timer thread may be between its look at the clock and its wait when a
// test moves the clock: the event still fires at its own due time, not that
// much later. Repeated, since the thread is in that gap only now and then.
TEST_F(Timers, AMultimediaTimerFiresAtItsDueTimeWhenTheClockMovesBeforeItsThreadWaits) {
  HANDLE fired = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  for (int round = 0; round < 200; ++round) {
    ULONGLONG start = GetTickCount64();
    UINT id = timeSetEvent(
        100, 1, [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { SetEvent(reinterpret_cast<HANDLE>(user)); },
        reinterpret_cast<DWORD_PTR>(fired), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // In steps, so that some fall while the thread, woken by the new event,
    // looks at the clock.
    for (int ms = 0; ms < 100; ++ms) NvClockAdvance(1);
    // Waits on the real clock: the manual one stays where the event is due.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WaitForSingleObject(fired, 0) != WAIT_OBJECT_0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "round " << round << ": not fired at its due time";
    EXPECT_EQ(GetTickCount64(), start + 100);
  }
  CloseHandle(fired);
}

TEST_F(Timers, KillingAMultimediaTimerWaitsForItsRunningCallback) {
  static HANDLE entered, proceed;
  static std::atomic<bool> finished;
  entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  proceed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  finished = false;
  UINT id = timeSetEvent(
      10, 1,
      [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        SetEvent(entered);
        WaitForSingleObject(proceed, INFINITE);
        finished = true;
      },
      0, TIME_ONESHOT);
  ASSERT_TRUE(NvClockWaitForTimedWaiters(1, 10000));
  NvClockAdvance(10);
  ASSERT_EQ(WaitForSingleObject(entered, 10000), WAIT_OBJECT_0);
  std::thread release([] {
    ::usleep(20000);
    SetEvent(proceed);
  });
  timeKillEvent(id);
  EXPECT_TRUE(finished.load());  // the kill returned only after the callback did
  release.join();
  CloseHandle(entered);
  CloseHandle(proceed);
}
