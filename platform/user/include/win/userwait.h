// The thread's message wait as other platform modules use it (C++ only).
//
// Every blocking point of a thread with a message queue serves two kinds of
// synchronous incoming work while it blocks: messages other threads send to
// its windows, and work other modules queue for the thread (incoming COM
// calls). GetMessage, WaitMessage, a cross-thread SendMessage waiting for its
// answer, modal loops and nv::WaitServing all do; MsgWaitForMultipleObjects
// returns (WAIT_OBJECT_0 + n) when such work arrives and the caller's next
// PeekMessage or GetMessage serves it.
//
// A module that queues work for a thread registers a source ON THAT THREAD:
//
//   int cookie = nv::AddIncomingWork({&HasCalls, &ServeCalls, nullptr, this});
//   ... when a call is queued for the thread: nv::SignalThreadWake(tid);
//
// `pending` is asked on the thread, outside every platform lock, whenever the
// thread's wait runs its wake hooks; `serve` runs the queued work and is only
// ever called outside nv::Wait, so it may run window procedures, send
// messages and wait again (nested loops are fine).
#pragma once
#include <win/kobject.h>
#include <win/types.h>

#include <functional>

namespace nv {

struct IncomingWork {
  // True when work waits for the calling thread.
  bool (*pending)(void* ctx) = nullptr;
  // Serves the work waiting now.
  void (*serve)(void* ctx) = nullptr;
  // Optional: a descriptor whose readability means work may have arrived.
  int (*pollFd)(void* ctx) = nullptr;
  void* ctx = nullptr;
  // Optional: pollFd's descriptor with a key naming what it is open for,
  // unique in the process while it stays open (see WaitReadableOrWake). When
  // the thread's one source gives it, a serving wait with nothing else to do
  // sleeps on it without setting the sleep up again each time and serves the
  // source straight away when it alone woke the thread.
  int (*keyedFd)(void* ctx, uint64_t* key) = nullptr;
  // Optional: the source's own sleep, for such a serving wait when it has no
  // display connection, no timer and no deadline to watch (a connection
  // whose messages come through shared memory sleeps on a futex word there).
  // Called after keyedFd. 1: the source may have work; 0: the thread was
  // woken or idle(idleCtx) found work; -1: not now (the wait sleeps on
  // keyedFd's descriptor).
  int (*sleep)(void* ctx, bool (*idle)(void* idleCtx), void* idleCtx) = nullptr;
  // Optional: a look for work that makes no system call, for PeekMessage
  // (which a message loop makes several times for every message it takes).
  // False only when `pending` would find nothing but what came on a
  // descriptor, which the thread's waits find; true: `pending` decides.
  bool (*mayBePending)(void* ctx) = nullptr;
  // Optional: the source's work looked at while the thread spins before it
  // sleeps (see nv::SpinWatch), in the waits that serve incoming work only.
  // One source of the thread may have one.
  SpinWatch spinWatch{};
};

// Registers a source of incoming work for the calling thread; returns a cookie (> 0).
NVAPI int AddIncomingWork(const IncomingWork& work);
NVAPI void RemoveIncomingWork(int cookie);

// Serves what waits for the calling thread now: messages sent by other threads
// and every registered source. True when anything ran.
NVAPI bool ServeIncoming();

// The wait of a blocking point that keeps serving incoming work: waits for the
// handles like nv::Wait (flags kWaitAll), serving sent messages and incoming
// work meanwhile, until an object is signalled, the timeout passes on the
// platform clock, `done` (when given) answers true, or - when wakeMask names
// queue input (QS_POSTMESSAGE, QS_INPUT, QS_PAINT, QS_TIMER ...) - such input
// is in the queue. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_OBJECT_0 + count (input of wakeMask, or `done`), WAIT_TIMEOUT or
// WAIT_FAILED. QS_SENDMESSAGE in wakeMask is implied and not reported.
// `serveSent` false skips sent messages (SMTO_BLOCK), never other work.
NVAPI DWORD WaitServing(DWORD count, const HANDLE* handles, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                        const std::function<bool()>& done = {}, bool serveSent = true);

// The serving wait of a thread that expects one answer on `fd` (the reply to
// a call it has just sent), while nothing else is there to serve: sleeps until
// fd is readable or the thread is woken, without the rounds of a full serving
// wait. `idle(ctx)` is asked after the thread is armed for wakes and before it
// sleeps; it answers whether the caller's own source has nothing waiting.
// True: fd is readable and nothing else asked for the thread. False: the
// caller runs WaitServing, which looks at everything (a sent message or task,
// another source of incoming work, input from the display, a wake). `key`
// names what fd is open for (see WaitReadableOrWake).
// `sleep` (optional, as IncomingWork::sleep, with sleepCtx) is tried first
// when the thread has no display connection to watch.
NVAPI bool WaitServingForAnswer(int fd, uint64_t key, bool (*idle)(void* ctx), void* ctx,
                                int (*sleep)(void* sleepCtx, bool (*idle)(void* ctx), void* ctx) = nullptr,
                                void* sleepCtx = nullptr);

// A window handle that no window of this process carries may name a window of
// another process of the session. The module that reaches such windows
// installs a handler; SendMessage, PostMessage and IsWindow consult it.
struct ForeignWindows {
  // TRUE when the handle names a live window elsewhere.
  BOOL (*isWindow)(HWND) = nullptr;
  // Delivers a message; returns FALSE when the window is unknown.
  BOOL (*send)(HWND, UINT, WPARAM, LPARAM, UINT timeoutMs, LRESULT* result) = nullptr;
  BOOL (*post)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};
NVAPI void SetForeignWindows(const ForeignWindows& handlers);

}  // namespace nv
