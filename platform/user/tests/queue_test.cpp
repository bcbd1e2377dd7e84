// Thread queues: retrieval order, filters, thread messages, cross-thread
// SendMessage served in loops and waits, re-entrant chains, timeouts, the
// incoming-work seam.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "user_test_support.h"

// These tests drive the message queue of the test thread and of worker threads, checking which
// message comes out next, which calls serve sends from other threads, and what ends a wait. A
// worker typically creates its window or queue, signals an event, then pumps or blocks on purpose;
// the main thread waits for that event before it sends or posts anything. Workers use locals of
// the test by reference, so they are joined before those locals and the event handles go away.
// Some tests switch to the manual clock and advance it themselves, while the others run in real
// time with bounded waits.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

class Queue : public UserTest {};

// Pumps until the predicate holds (real time, bounded).
bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 10000) {
  DWORD start = GetTickCount();
  while (!pred()) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (pred()) break;
    if (GetTickCount() - start > ms) return false;
    // The 10 ms limit lets the loop notice a predicate that another thread made true without
    // sending any message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

}  // namespace

TEST_F(Queue, RetrievalOrderIsSentPostedInputPaintTimer) {
  // On the manual clock the 50 ms timer becomes due exactly when the test advances by 60, however
  // slowly the setup runs.
  NvClockSetManual(TRUE);
  HWND w = Top(100, 100, 200, 150);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();

  // The five sources are raised in the reverse of the expected order, so arrival order cannot
  // explain a pass.
  SetTimer(w, 7, 50, nullptr);
  NvClockAdvance(60);                                 // the timer is due
  InvalidateRect(w, nullptr, TRUE);                   // paint is due
  nv::test::MouseMove(150, 150);                      // input
  PostMessage(w, WM_USER + 1, 0, 0);                  // posted
  // SendNotifyMessage does not wait for the receiver. A plain SendMessage would block this thread
  // until the main thread serves it, and the join below would never return.
  std::thread sender([&] { SendNotifyMessage(w, WM_USER + 2, 0, 0); });  // sent from another thread
  sender.join();

  std::vector<UINT> order;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    DispatchMessage(&m);
    // The timer is the last kind expected, so the loop is finished once it appears.
    if (m.message == WM_TIMER) break;
  }
  // The sent message is served inside PeekMessage, before anything is returned.
  auto log = Recorder::Get().Messages(w, {WM_USER + 2, WM_USER + 1, WM_MOUSEMOVE, WM_PAINT, WM_TIMER});
  std::vector<UINT> want{WM_USER + 2, WM_USER + 1, WM_MOUSEMOVE, WM_PAINT, WM_TIMER};
  EXPECT_EQ(log, want);
  // One fewer than in the log: the sent message reaches the window procedure but is not returned
  // by PeekMessage.
  std::vector<UINT> returned{WM_USER + 1, WM_MOUSEMOVE, WM_PAINT, WM_TIMER};
  EXPECT_EQ(order, returned);
  KillTimer(w, 7);
}

TEST_F(Queue, QuitComesAfterPostedMessagesAndBeforeInput) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  // Input is queued first, then the quit, then the post; they must come out the other way round.
  nv::test::MouseMove(150, 150);
  PostQuitMessage(3);
  PostMessage(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  // GetMessage returns FALSE for WM_QUIT but still fills in the message, whose wParam is the exit
  // code given to PostQuitMessage.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // The quit is taken once; the input is still there.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(Queue, PeekFiltersByRangeWindowAndType) {
  HWND a = Top(10, 10, 100, 100);
  HWND child = Child(a, 0, 0, 10, 10);
  HWND b = Top(300, 10, 100, 100);
  nv::test::RunUntilIdle();
  PostMessage(a, WM_USER + 5, 0, 0);
  PostMessage(b, WM_USER + 1, 0, 0);
  PostMessage(child, WM_USER + 3, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 9, 0, 0);

  MSG m;
  // A range of 0 to 0 means no range filter. PM_NOREMOVE in each row leaves the queue as it was,
  // so the rows do not depend on each other.
  struct Case {
    HWND filter;
    UINT lo, hi, flags;
    UINT expect;  // 0: nothing
  } cases[] = {
      {nullptr, WM_USER + 2, WM_USER + 4, PM_NOREMOVE, WM_USER + 3},   // range
      {b, 0, 0, PM_NOREMOVE, WM_USER + 1},                             // one window
      {a, WM_USER + 2, WM_USER + 4, PM_NOREMOVE, WM_USER + 3},         // a window and its children
      {reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE, WM_USER + 9},    // thread messages only
      {nullptr, WM_USER + 6, WM_USER + 8, PM_NOREMOVE, 0},             // nothing in range
      {nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT, 0},                   // no paint pending, posted excluded
  };
  for (const Case& c : cases) {
    BOOL got = PeekMessage(&m, c.filter, c.lo, c.hi, c.flags);
    if (!c.expect) {
      EXPECT_FALSE(got) << "filter " << c.lo << ".." << c.hi << " got " << m.message;
    } else {
      // In the third row the message went to the child while the filter names its parent; the
      // parent's own message, WM_USER + 5, is out of range. The -1 filter matches only messages
      // posted to the thread, with no window.
      ASSERT_TRUE(got);
      EXPECT_EQ(m.message, c.expect);
    }
  }
  // PM_NOREMOVE left everything: four messages come out in posting order.
  std::vector<UINT> all;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) all.push_back(m.message);
  std::vector<UINT> want{WM_USER + 5, WM_USER + 1, WM_USER + 3, WM_USER + 9};
  EXPECT_EQ(all, want);
}

TEST_F(Queue, PostedMessagesCarryTimeAndCursorPosition) {
  NvClockSetManual(TRUE);
  nv::test::MouseMove(321, 123);
  // Drains the mouse message; the cursor stays at 321,123, which is the position the post must
  // pick up.
  nv::test::RunUntilIdle();
  NvClockAdvance(5);
  // The clock moves another 100 between the post and its retrieval, so a stamp taken at retrieval
  // would differ from this value.
  DWORD t = GetTickCount();
  PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  NvClockAdvance(100);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.time, t);
  EXPECT_EQ(GetMessageTime(), static_cast<LONG>(t));
  // The position is packed with x in the low word and y in the high word.
  EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(321, 123)));
}

TEST_F(Queue, ThreadMessagesReachAWorkerLoopUntilQuit) {
  std::atomic<int> sum{0};
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The loop ends when GetMessage returns 0 for WM_QUIT, and that message's wParam, 77, becomes
  // the thread's exit code.
  auto body = [&]() -> DWORD {
    MSG m;
    // A thread gets its queue with its first message call. Signalling `ready` before this could
    // let a post arrive while there is no queue to take it.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists from here
    SetEvent(ready);
    while (GetMessage(&m, nullptr, 0, 0) > 0) sum += static_cast<int>(m.wParam);
    return static_cast<DWORD>(m.wParam);
  };
  DWORD tid = 0;
  // The thread receives the address of `body`, so `body` must stay in scope until Join returns.
  HANDLE th = Spawn(&body, &tid);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(PostThreadMessage(tid, WM_APP, static_cast<WPARAM>(i), 0));
  // Posted after the hundred others, so the quit is taken last and the sum is complete:
  // 1+2+...+100 = 5050.
  ASSERT_TRUE(PostThreadMessage(tid, WM_QUIT, 77, 0));
  EXPECT_EQ(Join(th), 77u);
  EXPECT_EQ(sum.load(), 5050);
  CloseHandle(ready);
  // A thread id nobody has.
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_APP, 0, 0));
}

TEST_F(Queue, CrossThreadSendIsServedInsideModalLoopAndWaits) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  DWORD mainTid = GetCurrentThreadId();
  std::atomic<DWORD> servedOn{0};
  // Answers just the one message, doubling 21 to 42, and notes which thread ran it. It must be the
  // window's own thread whichever wait it was blocked in.
  Recorder::Get().handlers[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
    if (msg != WM_USER + 10) return false;
    servedOn = GetCurrentThreadId();
    *r = static_cast<LRESULT>(wp * 2);
    return true;
  };
  // Each row blocks the main thread in a different way, and the worker's send has to be answered
  // from inside that wait.
  struct Case {
    const char* where;
    std::function<void(HANDLE done)> wait;
  } cases[] = {
      {"modal GetMessage loop",
       [&](HANDLE done) {
         // A modal loop: it only ends when the worker says so with a posted message.
         MSG m;
         // The send is served inside GetMessage without being returned, so the loop sees only the
         // post that follows it.
         while (GetMessage(&m, nullptr, 0, 0)) {
           if (m.message == WM_USER + 11) break;
           DispatchMessage(&m);
         }
         (void)done;
       }},
      {"MsgWaitForMultipleObjects",
       [&](HANDLE done) {
         for (;;) {
           // Index 0 is the event; the index after it means messages have arrived. The PeekMessage
           // loop then serves the send, which lets the worker go on to set the event.
           DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, 10000, QS_ALLINPUT);
           if (r == WAIT_OBJECT_0) break;
           ASSERT_EQ(r, WAIT_OBJECT_0 + 1);
           MSG m;
           while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
         }
       }},
      {"WaitServing on an event",
       [&](HANDLE done) { EXPECT_EQ(nv::WaitServing(1, &done, 0, 10000, 0), WAIT_OBJECT_0); }},
  };
  for (auto& c : cases) {
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> got{0};
    servedOn = 0;
    // The post and the event come only after SendMessage has returned, so no wait can finish
    // before the send has been answered.
    std::thread worker([&] {
      got = SendMessage(w, WM_USER + 10, 21, 0);
      PostMessage(w, WM_USER + 11, 0, 0);
      SetEvent(done);
    });
    c.wait(done);
    worker.join();
    EXPECT_EQ(got.load(), 42) << c.where;
    EXPECT_EQ(servedOn.load(), mainTid) << c.where;
    CloseHandle(done);
    // The waits that end on the event may leave the WM_USER + 11 post in the queue, where it would
    // end a later modal loop too early.
    nv::test::RunUntilIdle();
  }
}

TEST_F(Queue, ReentrantSendChainsAcrossThreads) {
  // main -> worker window -> main window -> worker window: each send is served
  // by a thread that is itself blocked in a send.
  HWND mine = Top();
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // Below depth 5 the handler sends back to the main window and adds 100; at 5 it answers with
    // the depth itself, which ends the chain.
    Recorder::Get().handlers[h] = [&](HWND self, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
      if (msg != WM_USER) return false;
      // Odd depths bounce back to the main thread's window.
      *r = wp >= 5 ? static_cast<LRESULT>(wp) : SendMessage(mine, WM_USER, wp + 1, 0) + 100;
      (void)self;
      return true;
    };
    theirs = h;
    SetEvent(ready);
    MSG m;
    while (!stop && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  Recorder::Get().handlers[mine] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
    if (msg != WM_USER) return false;
    // True because the chain enters this window only through a send from the worker thread.
    EXPECT_TRUE(InSendMessage());
    *r = SendMessage(theirs, WM_USER, wp + 1, 0) + 10;
    return true;
  };
  // depth 1 (worker) -> 2 (main) -> 3 (worker) -> 4 (main) -> 5 (worker answers 5)
  LRESULT r = SendMessage(theirs, WM_USER, 1, 0);
  // Unwinding from depth 5: 5, then main adds 10 for 15, the worker 100 for 115, main 10 for 125,
  // and the worker 100 for 225.
  EXPECT_EQ(r, 5 + 10 + 100 + 10 + 100);
  stop = true;
  // Setting `stop` alone would not wake a loop blocked in GetMessage. The flag is set first, so it
  // is already true when this message wakes the loop.
  PostMessage(theirs, WM_NULL, 0, 0);
  worker.join();
  CloseHandle(ready);
}

TEST_F(Queue, SendMessageTimeoutGivesUpAndBlockSkipsIncomingSends) {
  HWND mine = Top();
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> theirs{nullptr};
  std::thread worker([&] {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    theirs = h;
    SetEvent(ready);
    // Not pumping: a plain wait serves nothing.
    WaitForSingleObject(release, 20000);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    DestroyWindow(h);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  DWORD_PTR result = 123;
  SetLastError(0);
  // The worker is in a plain wait, so nobody serves the send and it gives up after 50 ms,
  // returning 0 with ERROR_TIMEOUT.
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // With SMTO_BLOCK a send to us is not served while we wait.
  std::atomic<bool> served{false};
  Recorder::Get().handlers[mine] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_USER + 1) served = true;
    return false;
  };
  // This thread stays blocked in SendMessage until the main thread serves it, so it can be joined
  // only after the pumping below.
  std::thread third([&] { SendMessage(mine, WM_USER + 1, 0, 0); });
  // Gives the third thread time to have its send pending before the blocking send starts.
  Sleep(20);
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_BLOCK, 50, &result), 0);
  EXPECT_FALSE(served.load());
  // The send that was held back is not lost; ordinary pumping serves it.
  EXPECT_TRUE(PumpUntil([&] { return served.load(); }));
  third.join();
  SetEvent(release);
  worker.join();
  CloseHandle(release);
  CloseHandle(ready);
}

// SMTO_ABORTIFHUNG gives up at once on a thread that has neither looked at
// its queue nor waited in it for five seconds, and only then.
TEST_F(Queue, AbortIfHungGivesUpOnlyOnAThreadThatStoppedLooking) {
  // The five seconds are counted on the manual clock, so the test takes next to no real time and
  // hits each side of the limit exactly.
  NvClockSetManual(TRUE);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE back = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> theirs{nullptr};
  std::thread worker([&] {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    theirs = h;
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);  // busy: a plain wait looks at no queue
    // A look that takes nothing is enough; `back` is set only after it, so the main thread knows
    // the thread counts as answering again.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(back);
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  DWORD_PTR result = 0;
  NvClockAdvance(4000);  // not hung yet: the send waits its timeout out
  // The main thread is about to block in a timed send and cannot move the clock itself. This
  // helper waits until one timed waiter exists, then advances the 100 ms that end it; advancing
  // sooner could miss the waiter.
  std::thread clock([] {
    NvClockWaitForTimedWaiters(1, 10000);
    NvClockAdvance(100);
  });
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
  clock.join();
  // The worker last looked 4000+100+1000 = 5100 ms ago, which is past the limit.
  NvClockAdvance(1000);  // now it is
  SetLastError(0);
  // With an infinite timeout and a clock that stands still, only the hung check can make this
  // return.
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, INFINITE, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Once it has looked at its queue again, the thread counts as answering.
  SetEvent(release);
  ASSERT_EQ(WaitForSingleObject(back, 10000), WAIT_OBJECT_0);
  // The worker has gone on to its GetMessage loop, so this send is served and returns 1.
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_ABORTIFHUNG, INFINITE, &result), 1);
  PostMessage(theirs, WM_QUIT, 0, 0);
  worker.join();
  CloseHandle(back);
  CloseHandle(release);
  CloseHandle(ready);
}

TEST_F(Queue, ReplyMessageAnswersEarlyAndInSendMessageKnowsTheSender) {
  HWND mine = Top();
  std::atomic<bool> afterReply{false};
  HANDLE replied = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Recorder::Get().handlers[mine] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_USER) return false;
    EXPECT_TRUE(InSendMessage());
    EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_SEND));
    // Releases the sender at once with 42. The sender sets `replied` only after its SendMessage
    // returns, so the wait further down this handler would time out if the reply did not let it
    // go.
    EXPECT_TRUE(ReplyMessage(42));
    // After the reply InSendMessage turns false, while InSendMessageEx still reports the send and
    // adds that it was answered.
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_SEND | ISMEX_REPLIED));
    // The sender runs on while this handler still works.
    EXPECT_EQ(WaitForSingleObject(replied, 10000), WAIT_OBJECT_0);
    afterReply = true;
    *r = 7;
    return true;
  };
  std::atomic<LRESULT> got{0};
  std::thread sender([&] {
    got = SendMessage(mine, WM_USER, 0, 0);
    SetEvent(replied);
  });
  EXPECT_TRUE(PumpUntil([&] { return afterReply.load(); }));
  sender.join();
  // The early reply wins; the 7 the handler stored afterwards is not what the sender gets.
  EXPECT_EQ(got.load(), 42);
  // Same-thread sends are not "in send".
  Recorder::Get().handlers[mine] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_USER + 1) {
      EXPECT_FALSE(InSendMessage());
    }
    return false;
  };
  // A send on the same thread calls the window procedure directly, with no other thread waiting
  // for an answer.
  SendMessage(mine, WM_USER + 1, 0, 0);
  CloseHandle(replied);
}

TEST_F(Queue, SendToAThreadThatEndsWithoutPumpingReturns) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> theirs{nullptr};
  std::thread worker([&] {
    theirs = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    SetEvent(ready);
    WaitForSingleObject(go, 20000);
    // Ends with the window alive and a send pending.
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  // The main thread will be blocked in SendMessage, so another thread has to let the worker end.
  // The pause makes it likely that the send is already pending by then.
  std::thread stopper([&] {
    Sleep(50);
    SetEvent(go);
  });
  // The end of the target thread releases the sender with 0, although there is no timeout.
  EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 0);
  worker.join();
  stopper.join();
  // Windows go away with the thread that created them.
  EXPECT_FALSE(IsWindow(theirs));
  CloseHandle(ready);
  CloseHandle(go);
}

TEST_F(Queue, SendNotifyAndCallbackDoNotWaitForTheTarget) {
  HWND mine = Top();
  std::atomic<HWND> theirs{nullptr};
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> got{0};
  std::thread worker([&] {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // Adds up wParam, so 1 from the notify and 2 from the callback send make 3, and answers 99 for
    // the callback to see.
    Recorder::Get().handlers[h] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
      if (msg != WM_USER) return false;
      got += static_cast<int>(wp);
      *r = 99;
      return true;
    };
    theirs = h;
    SetEvent(ready);
    WaitForSingleObject(release, 20000);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    DestroyWindow(h);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(SendNotifyMessage(theirs, WM_USER, 1, 0));
  // Static because the callback is a lambda without captures, converted to a plain function
  // pointer, and so cannot reach locals.
  static std::atomic<LRESULT> callbackResult{0};
  static std::atomic<DWORD> callbackThread{0};
  EXPECT_TRUE(SendMessageCallback(
      theirs, WM_USER, 2, 0,
      [](HWND, UINT, ULONG_PTR data, LRESULT r) {
        callbackResult = r + static_cast<LRESULT>(data);
        callbackThread = GetCurrentThreadId();
      },
      1000));
  // The worker is still in its plain wait, so nothing can have been handled yet; both calls
  // returned with their messages pending.
  EXPECT_EQ(got.load(), 0);  // neither call waited
  SetEvent(release);
  // The worker empties its queue before it destroys its window, so both sends have been handled
  // once it is joined.
  worker.join();
  EXPECT_EQ(got.load(), 3);
  // The callback runs on the sender's thread, from its message retrieval.
  EXPECT_TRUE(PumpUntil([&] { return callbackResult.load() != 0; }));
  // The handler's 99 plus the 1000 passed as the callback's data.
  EXPECT_EQ(callbackResult.load(), 1099);
  EXPECT_EQ(callbackThread.load(), GetCurrentThreadId());
  (void)mine;
  CloseHandle(ready);
  CloseHandle(release);
}

TEST_F(Queue, IncomingWorkIsServedByGetMessageAndWakesMessageWaits) {
  // Work is pending while `queued` is ahead of `served`; the mutex guards both, since one thread
  // adds and another serves.
  struct Work {
    std::mutex m;
    int queued = 0;
    int served = 0;
    DWORD servedOn = 0;
  } work;
  nv::IncomingWork source;
  source.ctx = &work;
  source.pending = [](void* c) {
    auto* w = static_cast<Work*>(c);
    std::lock_guard<std::mutex> l(w->m);
    return w->queued > w->served;
  };
  // Takes everything queued in one go and notes the thread, which must be the one that added the
  // source.
  source.serve = [](void* c) {
    auto* w = static_cast<Work*>(c);
    std::lock_guard<std::mutex> l(w->m);
    w->served = w->queued;
    w->servedOn = GetCurrentThreadId();
  };
  // The source points at the local `work`, so it has to be removed before this test returns.
  int cookie = nv::AddIncomingWork(source);
  DWORD me = GetCurrentThreadId();
  // The count goes up before the wake. The other way round, the loop could wake, find nothing
  // pending and go back to sleep.
  auto queue = [&] {
    {
      std::lock_guard<std::mutex> l(work.m);
      ++work.queued;
    }
    nv::SignalThreadWake(me);
  };
  // GetMessage blocked with nothing in the queue serves the work.
  std::thread t1([&] {
    Sleep(20);
    queue();
    // Serving work does not make GetMessage return. The post sent after this pause is what ends
    // the call, so the work must have been served while it was still blocked.
    Sleep(20);
    PostThreadMessage(me, WM_USER, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  t1.join();
  EXPECT_EQ(work.served, 1);
  EXPECT_EQ(work.servedOn, me);
  // MsgWaitForMultipleObjects wakes for it; the next PeekMessage serves it.
  std::thread t2([&] {
    Sleep(20);
    queue();
  });
  // With no handles, WAIT_OBJECT_0 means that something arrived for the queue. The wait only
  // reports it; the PeekMessage below serves it, yet returns FALSE because there is no message to
  // hand out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  t2.join();
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(work.served, 2);
  nv::RemoveIncomingWork(cookie);
}

// Each wake lands while the loop goes back to sleep after the previous one:
// a posted message, or incoming work signalled from another thread. A wake
// lost in that window would leave the acknowledgement unset.
TEST_F(Queue, WakesThatRaceALoopGoingToSleepAreNeverLost) {
  // `ack` resets itself when a wait is released, so each acknowledgement accounts for one round;
  // `ready` stays set.
  struct Shared {
    std::atomic<int> queued{0};
    std::atomic<int> served{0};
    HANDLE ack = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  } sh;
  auto body = [&]() -> DWORD {
    nv::IncomingWork source;
    source.ctx = &sh;
    source.pending = [](void* c) {
      auto* s = static_cast<Shared*>(c);
      return s->queued.load() > s->served.load();
    };
    source.serve = [](void* c) {
      // Signals once for each item. The main thread waits for each acknowledgement before the next
      // wake, so two do not pile up in `ack`.
      auto* s = static_cast<Shared*>(c);
      while (s->served.load() < s->queued.load()) {
        ++s->served;
        SetEvent(s->ack);
      }
    };
    int cookie = nv::AddIncomingWork(source);
    SetEvent(sh.ready);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_APP) SetEvent(sh.ack);
    nv::RemoveIncomingWork(cookie);
    return 0;
  };
  DWORD tid = 0;
  HANDLE th = Spawn(&body, &tid);
  ASSERT_EQ(WaitForSingleObject(sh.ready, 10000), WAIT_OBJECT_0);
  // Odd rounds post and even rounds signal work, 1500 of each. The next wake goes out as soon as
  // the last one is acknowledged, just when the worker is heading back to sleep.
  for (int i = 0; i < 3000; ++i) {
    if (i % 2) {
      ASSERT_TRUE(PostThreadMessage(tid, WM_APP, 0, 0));
    } else {
      // Counted before the signal, so the worker finds work pending as soon as it wakes.
      ++sh.queued;
      ASSERT_TRUE(nv::SignalThreadWake(tid));
    }
    ASSERT_EQ(WaitForSingleObject(sh.ack, 10000), WAIT_OBJECT_0) << "wake " << i << " was lost";
  }
  EXPECT_EQ(sh.served.load(), 1500);
  ASSERT_TRUE(PostThreadMessage(tid, WM_QUIT, 0, 0));
  EXPECT_EQ(Join(th), 0u);
  CloseHandle(sh.ack);
  CloseHandle(sh.ready);
}

// A source that names its descriptor with a key lets the loop sleep on that
// descriptor between rounds and serve it straight away. Everything else that
// comes meanwhile still ends that sleep: data on the descriptor alone (no
// wake), work flagged with a wake, a posted and a sent message, and a timer
// set while serving (the wait then has no deadline of its own), which must
// fire on the real clock.
TEST_F(Queue, ALoopSleepingOnAKeyedSourceMissesNothingElse) {
  int sv[2];
  // Non-blocking, so a recv on an empty socket fails at once instead of stalling `pending` or
  // `serve`.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv), 0);
  struct Shared {
    int fd = -1;
    std::atomic<int> flagged{0}, served{0}, timers{0};
    HANDLE ack = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Not atomic: the worker writes it before setting `ready`, and the main thread reads it only
    // after waiting for that event.
    HWND hwnd = nullptr;
  } sh;
  sh.fd = sv[1];
  auto body = [&]() -> DWORD {
    nv::IncomingWork source;
    source.ctx = &sh;
    // Pending if flagged work is waiting or a byte can be read. MSG_PEEK leaves the byte in place
    // for `serve`.
    source.pending = [](void* c) {
      auto* s = static_cast<Shared*>(c);
      char b;
      return s->flagged.load() > s->served.load() || recv(s->fd, &b, 1, MSG_PEEK) == 1;
    };
    source.serve = [](void* c) {
      auto* s = static_cast<Shared*>(c);
      char b;
      while (recv(s->fd, &b, 1, 0) == 1) {
        // A 'T' is not acknowledged here. The timer's own message sets `ack` in the loop below, so
        // a timer that fails to end the sleep makes the round time out.
        if (b == 'T') SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
        else SetEvent(s->ack);
      }
      while (s->served.load() < s->flagged.load()) {
        ++s->served;
        SetEvent(s->ack);
      }
    };
    source.pollFd = [](void* c) { return static_cast<Shared*>(c)->fd; };
    source.keyedFd = [](void* c, uint64_t* key) {
      *key = 1;
      return static_cast<Shared*>(c)->fd;
    };
    int cookie = nv::AddIncomingWork(source);
    // A message-only window owned by the worker gives the sent messages of case 3 a target on that
    // thread.
    sh.hwnd = MakeWindow(WS_OVERLAPPED, 0, 0, 50, 50, HWND_MESSAGE);
    SetEvent(sh.ready);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
      if (m.message == WM_APP) SetEvent(sh.ack);
      if (m.message == WM_TIMER) {
        // A timer set without a window is known only by the id in wParam. It is killed at its
        // first firing, so each 'T' counts once.
        KillTimer(nullptr, m.wParam);
        ++sh.timers;
        SetEvent(sh.ack);
      }
      DispatchMessage(&m);
    }
    DestroyWindow(sh.hwnd);
    nv::RemoveIncomingWork(cookie);
    return 0;
  };
  DWORD tid = 0;
  HANDLE th = Spawn(&body, &tid);
  ASSERT_EQ(WaitForSingleObject(sh.ready, 10000), WAIT_OBJECT_0);
  constexpr int kRounds = 1000;
  int timers = 0;
  for (int i = 0; i < kRounds; ++i) {
    // Rounds 4, 54, 104 and so on send a 'T', 20 of the 1000. They all fall in case 4, which
    // writes to the socket.
    const char data = i % 50 == 4 ? 'T' : 'x';
    switch (i % 5) {
      case 0:
        ASSERT_TRUE(PostThreadMessage(tid, WM_APP, 0, 0));
        break;
      case 1:
      case 4:
        timers += data == 'T';
        ASSERT_EQ(send(sv[0], &data, 1, 0), 1);
        break;
      case 2:
        ++sh.flagged;
        ASSERT_TRUE(nv::SignalThreadWake(tid));
        break;
      case 3: {
        DWORD_PTR r = 0;
        ASSERT_TRUE(SendMessageTimeout(sh.hwnd, WM_APP + 1, 0, 0, SMTO_NORMAL, 10000, &r)) << "round " << i;
        // The send returning is already the proof that it was served, and nothing sets `ack` for
        // it, so the wait below is skipped.
        continue;
      }
    }
    ASSERT_EQ(WaitForSingleObject(sh.ack, 10000), WAIT_OBJECT_0) << "round " << i << " was missed";
  }
  // Only case 2 raises `flagged`, one round in five, which makes 200.
  EXPECT_EQ(sh.served.load(), kRounds / 5);
  EXPECT_EQ(sh.timers.load(), timers);
  ASSERT_TRUE(PostThreadMessage(tid, WM_QUIT, 0, 0));
  // The worker's source reads from the socket until it is removed, so the thread must have ended
  // before the descriptors are closed.
  EXPECT_EQ(Join(th), 0u);
  close(sv[0]);
  close(sv[1]);
  CloseHandle(sh.ack);
  CloseHandle(sh.ready);
}

TEST_F(Queue, MessageWaitsReportNewInputOnly) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  PostMessage(w, WM_USER, 0, 0);
  // The high word tells which kinds are in the queue now. Asking also marks them as seen, which
  // the next wait depends on.
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_POSTMESSAGE)), QS_POSTMESSAGE);  // there
  // The message was seen: only new ones wake a wait, unless input-available is asked.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  PostMessage(w, WM_USER + 1, 0, 0);
  // The first message is still queued, but it is the new one that makes the wait return.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0);
  nv::test::RunUntilIdle();
}

TEST_F(Queue, RegisteredMessagesAreSharedByNameWithoutCase) {
  UINT a = RegisterWindowMessage("NvTest-Registered-A");
  UINT b = RegisterWindowMessage("NvTest-Registered-B");
  // Registered messages get numbers from 0xC000 to 0xFFFF, apart from the WM_USER and WM_APP
  // ranges.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("nvtest-registered-a"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(Queue, DispatchCallsTimerProcAndIgnoresForgedOnes) {
  static int calls = 0;
  // The counter is static because the timer procedure cannot capture, so it is set back for a
  // repeated run in the same process.
  calls = 0;
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  // The message names a real procedure, but no SetTimer call stands behind it, so DispatchMessage
  // must not call it.
  MSG forged{nullptr, WM_TIMER, 5, reinterpret_cast<LPARAM>(proc), 0, {0, 0}};
  DispatchMessage(&forged);
  EXPECT_EQ(calls, 0);
  NvClockSetManual(TRUE);
  UINT_PTR id = SetTimer(nullptr, 0, 10, proc);
  ASSERT_NE(id, 0u);
  // Ten milliseconds on the manual clock is exactly one period, hence one call.
  nv::test::RunFor(10);
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
}

TEST_F(Queue, FilteredGetMessageWaitsQuietlyPastOtherDueTimers) {
  HWND a = Top(10, 10, 50, 50);
  HWND b = Top(100, 10, 50, 50);
  nv::test::RunUntilIdle();
  SetTimer(b, 1, 10, nullptr);
  Sleep(20);  // b's timer is due; only a's messages are asked for
  // Posts after 150 ms; until then the main thread should sleep although the other window's timer
  // is already due.
  std::thread poster([&] {
    Sleep(150);
    PostMessage(a, WM_USER, 0, 0);
  });
  timespec before, after;
  // This clock counts only processor time used by the calling thread, so sleeping adds almost
  // nothing. A wait that kept waking for the due timer would burn close to the full 150 ms, well
  // over the limit of 60.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, a, 0, 0));
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  poster.join();
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(cpuMs, 60.0) << "the wait spun";
  KillTimer(b, 1);
}
