// Kernel objects, the handle table and the single wait: the seams other
// platform modules build on (C++ only, not part of the system's API).
//
// Objects. Everything a HANDLE names is a KernelObject, reference counted;
// the handle table holds one reference per handle. A module adds its own
// handle type by deriving from KernelObject (or Waitable when threads may
// wait on it) and calling InsertHandle.
//
// The single wait. Every blocking wait of the platform ends in nv::Wait (or
// nv::WaitObjects): WaitFor*, MsgWaitFor*, Sleep, GetOverlappedResult,
// synchronous device I/O. All waitable state is guarded by one kernel lock,
// so a wait for all of several objects takes them atomically, and an object
// that becomes signalled is handed to its waiting threads in the order they
// started waiting.
//
// A Waitable subclass:
//   - implements TryAcquire (and Undo if TryAcquire changes state) - both run
//     with the kernel lock held and must not block;
//   - after making itself signalled, calls Signaled() with the lock held:
//       { nv::KernelLock lock(nv::KernelMutex()); ready_ = true; Signaled(); }
//   - returns true from Polled() when its state can change without the
//     process noticing (another process): its waiters then look again on a
//     bounded polling step (1 ms growing to 16 ms).
//
// Wake hooks (the message queue, incoming COM calls). Each thread has a wake
// signal. A module that queues work for a thread registers, on that thread, a
// WakeHook whose `ready` says whether such work is there for a given wake
// mask; when it queues work it calls SignalThreadWake(thread id). A wait
// called with a non-zero wake mask (MsgWaitForMultipleObjectsEx, the COM
// call wait) runs the thread's hooks before it sleeps and after every wake,
// and returns WAIT_OBJECT_0 + count when one says ready; *readyHook (if
// asked) tells which hook it was, so the caller knows what woke it. Hooks run
// outside every platform lock. A hook may also give a file descriptor (a
// display connection) that the wait polls along with the wake signal.
#pragma once
#include <win/types.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

// A thread as the wait knows it (opaque).
struct NvThread;

extern "C" NVAPI void WINAPI SetLastError(DWORD dwErrCode);

namespace nv {

class NVAPI KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject();

  void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept;
  // Adds a reference unless the object is already being destroyed (for
  // lookup tables that do not own their objects).
  bool TryAddRef() noexcept {
    long n = refs_.load(std::memory_order_relaxed);
    while (n > 0)
      if (refs_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    return false;
  }

  // Called (outside the kernel lock) when the last handle naming the object is
  // closed; references the platform itself holds may keep it alive longer.
  virtual void OnLastHandleClosed() {}
  virtual const char* TypeName() const = 0;

 private:
  friend struct HandleTableAccess;
  std::atomic<long> refs_{1};
  std::atomic<long> handles_{0};
};

// An owning pointer to a reference-counted kernel object.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes over a reference the caller owns (a new object starts with one).
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static RefPtr Retain(T* p) {
    if (p) p->AddRef();
    return Adopt(p);
  }
  RefPtr(const RefPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  RefPtr(RefPtr<U>&& o) noexcept : p_(o.Detach()) {}
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~RefPtr() {
    if (p_) p_->Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* Detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// Puts the object in the handle table (the table takes a reference of its
// own). Returns NULL with ERROR_NOT_ENOUGH_MEMORY when the table is full.
NVAPI HANDLE InsertHandle(KernelObject* object);
// The object a handle names, or null (last error ERROR_INVALID_HANDLE).
// GetCurrentThread()'s pseudo-handle names the calling thread's object.
NVAPI RefPtr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
RefPtr<T> LookupHandleAs(HANDLE handle);

// The kernel lock: guards the state of every waitable object.
NVAPI std::mutex& KernelMutex();
using KernelLock = std::lock_guard<std::mutex>;

class NVAPI Waitable : public KernelObject {
 public:
  ~Waitable() override;
  // Kernel lock held. Takes the object for thread `t` when it is signalled
  // (consuming it where the type says so) and returns true; sets *abandoned
  // for an abandoned mutex.
  virtual bool TryAcquire(NvThread* t, bool* abandoned) = 0;
  // Kernel lock held. Gives back what a successful TryAcquire took, when a
  // wait for all objects could not take the others.
  virtual void Undo(NvThread* t, bool abandoned);
  // True when other processes can change the state (the waiters poll).
  virtual bool Polled() const { return false; }

 protected:
  // Kernel lock held: hands the object to the threads waiting for it.
  void Signaled();

 private:
  friend struct WaitAccess;
  std::vector<NvThread*> waiters_;
};

// Wait flags.
enum : DWORD {
  kWaitAll = 0x0001,             // all objects (else any)
  kWaitInputAvailable = 0x0004,  // passed on to the hooks (MWMO_INPUTAVAILABLE)
};

// The single wait on handles. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_OBJECT_0 + count (a hook reported input), WAIT_TIMEOUT or WAIT_FAILED
// (with the last error set). wakeMask 0 consults no hook.
NVAPI DWORD Wait(DWORD count, const HANDLE* handles, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                 int* readyHook = nullptr);
// The same on objects the caller already holds.
NVAPI DWORD WaitObjects(DWORD count, Waitable* const* objects, DWORD flags, DWORD timeoutMs, DWORD wakeMask,
                        int* readyHook = nullptr);
// One object until the platform clock reads `deadline` (0: no deadline).
// The deadline is absolute: a clock that moves between the caller's reading
// and the wait does not push it back, which a relative timeout would do on
// the tests' manual clock.
NVAPI DWORD WaitUntil(HANDLE handle, ULONGLONG deadline);

struct WakeHook {
  // True when work of a kind in wakeMask waits for this thread. Called on the
  // thread that registered the hook, outside every platform lock.
  bool (*ready)(void* ctx, DWORD wakeMask, DWORD flags) = nullptr;
  // Optional: a file descriptor whose readability should wake the thread.
  int (*pollFd)(void* ctx) = nullptr;
  void* ctx = nullptr;
};
// Registers a hook for the calling thread; returns its cookie (> 0).
NVAPI int AddThreadWakeHook(const WakeHook& hook);
// Removes a hook of the calling thread.
NVAPI void RemoveThreadWakeHook(int cookie);
// Wakes the thread if it waits with hooks, so that it runs them again.
// FALSE when no such thread is known to the platform.
NVAPI BOOL SignalThreadWake(DWORD threadId);
// Tells the calling thread that an answer is due shortly (it has just sent a
// request or a reply): for the next budgetUs microseconds its waits look at
// what they would sleep on before they sleep, yielding the cpu between
// looks, since waking a sleeping thread costs more than a short answer
// takes. A wait that finds something leaves the rest of that time to the
// waits after it; one that looks until the time is over ends the hint, and
// so does a budget of 0.
NVAPI void SpinBeforeNextWait(unsigned budgetUs);
// Tells the platform that the calling thread waits for the next request it
// starts with GetOverlappedResult (bWait TRUE), doing nothing else in
// between. When that request is an overlapped read or comm-event wait with no
// time limit that cannot finish at once, it stays unwatched until that wait,
// which watches its descriptor itself, rather than being handed to the I/O
// thread and taken back, two system calls per request (other requests go to
// the I/O thread as before).
// The request is handed over after all when the thread first does one of
// these: waits through the platform (kernel objects, messages, a Sleep that
// waits, the answer and bell waits), starts another request, calls
// GetOverlappedResult without waiting or for another OVERLAPPED, or ends.
// Until then the thread must not block otherwise (on a critical section, a
// C++ lock, a system call): whoever it waits for may be waiting for the
// request. The next request the thread starts ends the promise, kept or not;
// when the call after the promise fails before it starts one (a bad handle,
// say), the promise stays until the thread's next request, platform wait or
// GetOverlappedResult.
NVAPI void WillWaitForNextIo();
// Work of the calling thread that its waits can look at without a system
// call (messages in memory another process writes). While a wait with hooks,
// or the short wait below, looks before it sleeps (see SpinBeforeNextWait),
// it calls `declare` once, asks `look` before and after each of its polls,
// and calls `undeclare` before it sleeps or returns. While declared, the
// source's producers may leave out the wake they would send through a
// descriptor, since the thread looks anyway: `undeclare` therefore says
// whether work may have come (true: the wait does not sleep; a wait with
// hooks runs them, the short wait returns as woken unless a descriptor is
// readable). `look` true ends the looking the same way, possibly before any
// poll. A watch whose work only some waits serve declares nothing in the
// others. One watch per thread; a watch without functions takes it away.
struct SpinWatch {
  void (*declare)(void* ctx) = nullptr;
  bool (*look)(void* ctx) = nullptr;
  bool (*undeclare)(void* ctx) = nullptr;
  void* ctx = nullptr;
};
NVAPI void SetSpinWatch(const SpinWatch& watch);
// The short wait of a thread that expects one answer on a descriptor (the
// reply to a call it has just sent): sleeps until one of the n descriptors
// (at most 3) is readable or the thread is woken, running no hook. The thread
// is armed for wakes before `idle(ctx)` is asked, so whatever is flagged before
// that look is seen by it and whatever comes after it wakes the sleep. Gives
// the index of a readable descriptor, or -1 when the thread was woken, or
// `idle` or the thread's spin watch found work (the caller then looks at
// everything in its full wait).
// Uses the SpinBeforeNextWait hint as a full wait would.
// The descriptors stay in a set of the thread's between these waits (no
// system call to set up each sleep): keys[i] names what fds[i] is open for,
// unique in the process while the descriptor stays open (a connection's id,
// say), so that a number reused for another file is never taken for the old.
// timeoutMs (real milliseconds, -1: none) ends the sleep as a wake would.
NVAPI int WaitReadableOrWake(const int* fds, const uint64_t* keys, size_t n, bool (*idle)(void* ctx), void* ctx,
                             int timeoutMs = -1);
// The same short wait on a futex word instead of descriptors: sleeps while
// *word still holds `seen`, until the thread is woken or timeoutMs (real
// milliseconds, -1: none) pass. The word may live in memory shared with
// another process (the futex is the shared kind). While the thread sleeps
// here, its wake bumps the word and wakes it there. 0: the word moved from
// `seen`; 1: the time ran out; -1: the thread was woken or `idle` found work.
// Uses the SpinBeforeNextWait hint as the other waits do.
NVAPI int WaitBellOrWake(std::atomic<uint32_t>* word, uint32_t seen, bool (*idle)(void* ctx), void* ctx,
                         int timeoutMs = -1);
// Wakes the threads sleeping on a futex word (of any process that maps it).
// Inside a WakeBatch of the calling thread the wake is gathered instead.
NVAPI void WakeBell(std::atomic<uint32_t>* word);
// While one lives, the WakeBell calls of the thread that made it are gathered
// and made together when the outermost batch ends, two words a system call.
// For a thread that hands one message to several peers: on a busy machine
// the peer woken first is often put on this thread's cpu and runs there at
// once, holding back the wakes of the others for as long as it runs. The
// platform's waits (for kernel objects and messages, the bell and answer
// waits) make the gathered wakes first, and so does a batch that is full;
// locks do not, so a batch spans no wait for a lock whose holder may need
// one of its wakes. The platform's wakes of its own threads are never held.
class NVAPI WakeBatch {
 public:
  WakeBatch();
  ~WakeBatch();
  WakeBatch(const WakeBatch&) = delete;
  WakeBatch& operator=(const WakeBatch&) = delete;
};

NVAPI NvThread* CurrentThread();
NVAPI DWORD ThreadIdOf(const NvThread* t);

// Ids of the platform's process-wide facilities that want to hear when the
// manual clock moves (for deadlines kept outside nv::Wait).
NVAPI int AddClockListener(void (*moved)(void* ctx), void* ctx);
NVAPI void RemoveClockListener(int cookie);
// The platform clock in milliseconds (manual in tests).
NVAPI ULONGLONG Now();

template <class T>
RefPtr<T> LookupHandleAs(HANDLE handle) {
  RefPtr<KernelObject> o = LookupHandle(handle);
  if (!o) return nullptr;
  T* t = dynamic_cast<T*>(o.Get());
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  o.Detach();
  return RefPtr<T>::Adopt(t);
}

}  // namespace nv
