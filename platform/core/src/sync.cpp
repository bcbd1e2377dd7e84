// Events, mutexes, semaphores and critical sections.
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>


#include "kernel_internal.h"

namespace nv {

// ---- events

EventObject::EventObject(bool manualReset, bool initialState) : manual_(manualReset), state_(initialState) {}

// Set and hand-off happen under one hold of the kernel lock. Signaled() walks the waiters in the
// order they came; with an auto-reset event the first wait that can be satisfied uses up the
// state, so the waiters after it stay asleep, while a manual-reset event lets them all through.
void EventObject::Set() {
  KernelLock lock(KernelMutex());
  StoreState(true);
  Signaled();
}

void EventObject::Reset() {
  KernelLock lock(KernelMutex());
  StoreState(false);
}

// The state is true only while Signaled() runs. Waiters already registered are handed the event
// inside that call, so they wake with their answer even though the state is false again by then.
// With nobody waiting, the pulse leaves nothing behind.
void EventObject::Pulse() {
  KernelLock lock(KernelMutex());
  StoreState(true);
  Signaled();
  StoreState(false);
}

bool EventObject::IsSet() {
  KernelLock lock(KernelMutex());
  return LoadState();
}

// Called with the kernel lock held. A manual-reset event is only read, so it stays set for the
// next waiter; an auto-reset event is consumed by the thread that takes it. The abandoned flag is
// left alone, as the wait code presets it to false.
bool EventObject::TryAcquire(NvThread*, bool*) {
  if (manual_) return LoadState();
  return TakeState();
}

// A wait for all objects takes them one by one and undoes the earlier ones when a later one is not
// ready. Only the auto-reset event changed when it was taken, so only it is set again. The lock is
// held from the take to the undo.
void EventObject::Undo(NvThread*, bool) {
  if (!manual_) StoreState(true);
}

// ---- mutexes

bool MutexObject::TryAcquire(NvThread* t, bool* abandoned) {
  // The owner enters again by counting alone: no new reference, no second entry in its owned list
  // and no new outside claim. At LONG_MAX levels the attempt fails instead of letting the count
  // wrap.
  if (owner_ == t) {
    if (recursion_ == static_cast<DWORD>(LONG_MAX)) return false;
    ++recursion_;
    *abandoned = false;
    return true;
  }
  if (owner_) return false;
  bool outside = false;
  // The outside claim comes only after the mutex is known to be free in this process, and before
  // any field changes, so a refusal leaves nothing to roll back.
  if (!ClaimOutside(&outside)) return false;
  owner_ = t;
  recursion_ = 1;
  *abandoned = abandoned_ || outside;
  // Abandonment is reported once: the taker that clears the flag gets the abandoned result, and
  // the next one gets a normal acquisition.
  abandoned_ = false;
  AddRef();  // the owner's reference: the mutex outlives its handles while owned
  // OnThreadExit walks this list to abandon what the thread still holds, so a path that clears the
  // owner must also take the mutex off the list.
  t->owned.push_back(this);
  return true;
}

// Takes back exactly one TryAcquire. If the thread already held the mutex, say at level 2, the
// wait raised it to 3 and this returns it to 2 with ownership untouched. Only a drop to 0 gives up
// the owner, the list entry, the outside claim and the reference.
void MutexObject::Undo(NvThread* t, bool abandoned) {
  if (--recursion_ > 0) return;
  owner_ = nullptr;
  auto& o = t->owned;
  o.erase(std::find(o.begin(), o.end(), this));
  // TryAcquire cleared the flag when it reported it; it goes back so that the thread that really
  // gets the mutex still learns of the abandonment.
  abandoned_ = abandoned;
  ReleaseOutside(abandoned);
  Release();  // the waiter's own reference keeps the object alive here
}

// One attempt without waiting, used by CreateMutex for a mutex it has just made.
bool MutexObject::AcquireForCaller() {
  // Fetched before the lock is taken: on a thread's first call Self() locks the same kernel mutex
  // to register the record, and would deadlock inside it.
  NvThread* self = detail::Self();
  KernelLock lock(KernelMutex());
  bool abandoned;
  return TryAcquire(self, &abandoned);
}

BOOL MutexObject::ReleaseByOwner() {
  NvThread* self = detail::Self();
  {
    KernelLock lock(KernelMutex());
    if (owner_ != self) return detail::Fail(ERROR_NOT_OWNER);
    // Three acquisitions need three releases; the first two end here and no waiter is told.
    if (--recursion_ > 0) return TRUE;
    owner_ = nullptr;
    auto& o = self->owned;
    // There is one entry however deep the recursion went, because TryAcquire adds it only on the
    // first level.
    o.erase(std::find(o.begin(), o.end(), this));
    // Threads of this process that wait get it first, without the
    // cross-process part changing hands.
    Signaled();
    // Signaled() may already have made a waiter the new owner through TryAcquire. The outside part
    // is given up only when nobody here took the mutex.
    if (!owner_) ReleaseOutside(false);
  }
  KernelObject::Release();  // the owner's reference, outside the lock
  return TRUE;
}

// Runs under the kernel lock for each mutex an ending thread still owns, dropping all recursion
// levels at once. OnThreadExit has already emptied the owned list and drops the owner's reference
// after unlocking, so neither is done here.
void MutexObject::Abandon() {
  owner_ = nullptr;
  recursion_ = 0;
  // Must be set before Signaled(), so that the waiter that receives the mutex gets
  // WAIT_ABANDONED_0 plus its index rather than a plain success.
  abandoned_ = true;
  Signaled();
  if (!owner_) ReleaseOutside(true);
}

// ---- semaphores

BOOL SemaphoreObject::ReleaseCount(LONG count, LPLONG previous) {
  if (count <= 0) return detail::Fail(ERROR_INVALID_PARAMETER);
  KernelLock lock(KernelMutex());
  // Written as a subtraction so that the sum cannot overflow. With a maximum of 5 and a count of
  // 3, releasing 3 fails because only 2 fit, and the count stays at 3: a release is applied whole
  // or not at all.
  if (count > max_ - count_) return detail::Fail(ERROR_TOO_MANY_POSTS);
  // Reported before the addition and before woken waiters take their share.
  if (previous) *previous = count_;
  count_ += count;
  // Each satisfied waiter takes one. Releasing 2 from a count of 0 with three threads waiting on
  // this semaphore alone wakes the first two and leaves the count at 0.
  Signaled();
  return TRUE;
}

bool SemaphoreObject::TryAcquire(NvThread*, bool*) {
  if (count_ <= 0) return false;
  --count_;
  return true;
}

// Needs no check against the maximum: it returns the one unit that TryAcquire took under the same
// lock.
void SemaphoreObject::Undo(NvThread*, bool) { ++count_; }

}  // namespace nv

using namespace nv;

namespace {

HANDLE HandleFor(KernelObject* o) {
  HANDLE h = InsertHandle(o);
  return h;
}

// Object names: "Global\" and "Local\" prefixes name the same session-wide
// namespace here.
const char* StripNamespace(const char* name) {
  // "Global\Job", "Local\Job" and "Job" all become "Job". The comparison is case-sensitive and
  // strips one prefix only.
  if (strncmp(name, "Global\\", 7) == 0) return name + 7;
  if (strncmp(name, "Local\\", 6) == 0) return name + 6;
  return name;
}

}  // namespace

extern "C" HANDLE WINAPI CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  if (lpName && *lpName) {
    bool existed = false;
    DWORD err = 0;
    RefPtr<EventObject> e =
        detail::NamedEvent(StripNamespace(lpName), true, bManualReset != FALSE, bInitialState != FALSE, &existed, &err);
    if (!e) {
      SetLastError(err);
      return nullptr;
    }
    HANDLE h = HandleFor(e.Get());
    // On success the last error tells a new event from one that was opened. Without a handle it is
    // not overwritten here, so the reason for the failure survives.
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  }
  auto e = RefPtr<EventObject>::Adopt(new EventObject(bManualReset != FALSE, bInitialState != FALSE));
  HANDLE h = HandleFor(e.Get());
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

extern "C" HANDLE WINAPI CreateEventEx(LPSECURITY_ATTRIBUTES sa, LPCSTR lpName, DWORD dwFlags, DWORD) {
  return CreateEvent(sa, (dwFlags & CREATE_EVENT_MANUAL_RESET) != 0, (dwFlags & CREATE_EVENT_INITIAL_SET) != 0,
                     lpName);
}

extern "C" HANDLE WINAPI OpenEvent(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  DWORD err = 0;
  RefPtr<EventObject> e = detail::NamedEvent(StripNamespace(lpName), false, false, false, &existed, &err);
  if (!e) {
    SetLastError(err);
    return nullptr;
  }
  return HandleFor(e.Get());
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) {
  // The RefPtr keeps the event alive for the call even if another thread closes the handle
  // meanwhile.
  RefPtr<EventObject> e = LookupHandleAs<EventObject>(hEvent);
  if (!e) return FALSE;
  e->Set();
  return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) {
  RefPtr<EventObject> e = LookupHandleAs<EventObject>(hEvent);
  if (!e) return FALSE;
  e->Reset();
  return TRUE;
}

extern "C" BOOL WINAPI PulseEvent(HANDLE hEvent) {
  RefPtr<EventObject> e = LookupHandleAs<EventObject>(hEvent);
  if (!e) return FALSE;
  e->Pulse();
  return TRUE;
}

// An empty name counts as no name. Initial ownership is taken before the handle is made, so no
// other thread can use an unnamed mutex's handle before the creator owns it.
extern "C" HANDLE WINAPI CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  RefPtr<MutexObject> m;
  bool existed = false;
  if (lpName && *lpName) {
    DWORD err = 0;
    m = detail::NamedMutex(StripNamespace(lpName), true, &existed, &err);
    if (!m) {
      SetLastError(err);
      return nullptr;
    }
  } else {
    m = RefPtr<MutexObject>::Adopt(new MutexObject);
  }
  // As on the original, an existing named mutex is opened, not taken.
  if (bInitialOwner && !existed) m->AcquireForCaller();
  HANDLE h = HandleFor(m.Get());
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

extern "C" HANDLE WINAPI CreateMutexEx(LPSECURITY_ATTRIBUTES sa, LPCSTR lpName, DWORD dwFlags, DWORD) {
  return CreateMutex(sa, (dwFlags & CREATE_MUTEX_INITIAL_OWNER) != 0, lpName);
}

extern "C" HANDLE WINAPI OpenMutex(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  DWORD err = 0;
  RefPtr<MutexObject> m = detail::NamedMutex(StripNamespace(lpName), false, &existed, &err);
  if (!m) {
    SetLastError(err);
    return nullptr;
  }
  return HandleFor(m.Get());
}

extern "C" BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  RefPtr<MutexObject> m = LookupHandleAs<MutexObject>(hMutex);
  if (!m) return FALSE;
  return m->ReleaseByOwner();
}

extern "C" HANDLE WINAPI CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount,
                                         LPCSTR lpName) {
  // A name is refused outright, so a caller never gets a private semaphore where it expects a
  // shared one.
  if (lpName && *lpName) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = RefPtr<SemaphoreObject>::Adopt(new SemaphoreObject(lInitialCount, lMaximumCount));
  return HandleFor(s.Get());
}

extern "C" BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  RefPtr<SemaphoreObject> s = LookupHandleAs<SemaphoreObject>(hSemaphore);
  if (!s) return FALSE;
  return s->ReleaseCount(lReleaseCount, lpPreviousCount);
}

// ---- critical sections: a recursive pthread mutex kept inside the structure.

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque), "CRITICAL_SECTION too small");
static_assert(alignof(pthread_mutex_t) <= 8, "CRITICAL_SECTION alignment");

namespace {
// Valid only between initialization, which constructs the mutex in these bytes, and
// DeleteCriticalSection.
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Opaque); }
}  // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  InitializeCriticalSectionAndSpinCount(cs, 0);
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  if (!cs) return detail::Fail(ERROR_INVALID_PARAMETER);
  // Must come before the mutex is constructed, as it would wipe it otherwise. It also gives the
  // owner and recursion count their empty values, on which LeaveCriticalSection relies.
  memset(cs, 0, sizeof *cs);
  cs->SpinCount = dwSpinCount;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The recursive type lets the owner enter again; a default mutex could block the thread on
  // itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (cs->Opaque) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
  return TRUE;
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(MutexOf(cs));
  // Written only once the mutex is held, so the holder alone changes the owner and the count.
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  ++cs->RecursionCount;
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  // A thread that already holds the section succeeds here too and goes one level deeper.
  if (pthread_mutex_trylock(MutexOf(cs)) != 0) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  ++cs->RecursionCount;
  return TRUE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Leaving a section the caller does not hold is a programming error; the
  // recursive mutex refuses it, and the fields stay as they are.
  if (cs->OwningThread != reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()))) return;
  // The fields change before the unlock, because afterwards another thread may be writing its own.
  // After two enters the first leave goes from 2 to 1 and keeps the owner; the second reaches 0
  // and clears it.
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  pthread_mutex_unlock(MutexOf(cs));
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  pthread_mutex_destroy(MutexOf(cs));
  memset(cs, 0, sizeof *cs);
}
