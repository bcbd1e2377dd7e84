// Threads: creation, exit codes, ids, the CREATE_SUSPENDED gate.
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kernel_internal.h"

using namespace nv;

namespace {

// What a new thread runs: exactly one of the two routine pointers is set. Create puts a copy on
// the heap; Trampoline frees it, or Create does when no thread could be started.
struct Start {
  LPTHREAD_START_ROUTINE win = nullptr;
  unsigned(WINAPI* crt)(void*) = nullptr;
  void* arg = nullptr;
  ThreadObject* object = nullptr;  // a reference for the new thread's record
};

void* Trampoline(void* p) {
  Start s = *static_cast<Start*>(p);
  // Freed before the routine runs, because a routine that calls ExitThread never returns here.
  delete static_cast<Start*>(p);
  NvThread* self = detail::Self();
  ThreadObject* o = s.object;
  {
    KernelLock lock(KernelMutex());
    // The record and the object are linked before started is set, since Create reads the id as
    // soon as it sees that flag.
    o->rec = self;
    o->tid = self->tid;
    self->object = o;  // takes over the reference
  }
  {
    std::unique_lock<std::mutex> gate(o->gateMu);
    // Reported before waiting at the gate, so that creating a suspended thread returns while the
    // thread is still held. The wait gives up gateMu, which lets ResumeThread lower the count.
    o->started = true;
    o->gateCv.notify_all();
    o->gateCv.wait(gate, [&] { return o->suspendCount == 0; });
  }
  DWORD code = s.win ? s.win(s.arg) : static_cast<DWORD>(s.crt(s.arg));
  // Kept in the record, from which OnThreadExit passes it to the thread object.
  self->exitCode = code;
  // The record's end (abandoned mutexes, the handle signalled) runs when the
  // thread's keys are destroyed, also for ExitThread.
  return nullptr;
}

// Starts a detached thread and returns only after it has reported its id. The object begins with
// Create's own reference; a second one is for the thread's record.
HANDLE Create(SIZE_T stackSize, const Start& start, DWORD flags, DWORD* tid) {
  auto* o = new ThreadObject;
  o->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  auto* s = new Start(start);
  s->object = o;
  o->AddRef();  // for the thread

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
    // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 5 pages, or 20480.
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t pt;
  int rc = pthread_create(&pt, &attr, Trampoline, s);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete s;
    // No thread exists to take over its reference, so both are dropped here.
    o->Release();
    o->Release();
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : detail::ErrorFromErrno(rc));
    return nullptr;
  }
  {
    // The id is the new thread's own; wait for it to report in.
    std::unique_lock<std::mutex> gate(o->gateMu);
    // The predicate covers a thread that reported in before this wait began.
    o->gateCv.wait(gate, [&] { return o->started; });
  }
  DWORD id;
  {
    KernelLock lock(KernelMutex());
    id = o->tid;
  }
  if (tid) *tid = id;
  HANDLE h = InsertHandle(o);
  // Drops only Create's reference. The thread may have ended by now, yet the handle still leads to
  // its object and exit code.
  o->Release();
  return h;
}

}  // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Start s;
  s.win = lpStartAddress;
  s.arg = lpParameter;
  return Create(dwStackSize, s, dwCreationFlags, lpThreadId);
}

extern "C" uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(WINAPI* start_address)(void*),
                                    void* arglist, unsigned initflag, unsigned* thrdaddr) {
  if (!start_address) {
    errno = EINVAL;
    return 0;
  }
  Start s;
  s.crt = start_address;
  s.arg = arglist;
  DWORD id = 0;
  HANDLE h = Create(stack_size, s, initflag, &id);
  // The id is 0 when creation failed.
  if (thrdaddr) *thrdaddr = id;
  return reinterpret_cast<uintptr_t>(h);
}

extern "C" void _endthreadex(unsigned retval) { ExitThread(retval); }

extern "C" void WINAPI ExitThread(DWORD dwExitCode) {
  // Stored first, because pthread_exit runs the key destructor that reads it. ExitThread thus
  // shares the cleanup of a normal return, abandoned mutexes included.
  detail::Self()->exitCode = dwExitCode;
  pthread_exit(nullptr);
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return FALSE;
  if (!lpExitCode) return detail::Fail(ERROR_INVALID_PARAMETER);
  // Under this lock the ended flag and the exit code are read as a pair, and OnThreadExit marks
  // the end under the same lock.
  KernelLock lock(KernelMutex());
  *lpExitCode = t->ended ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

extern "C" HANDLE WINAPI GetCurrentThread() { return NV_CURRENT_THREAD_HANDLE; }

extern "C" DWORD WINAPI GetCurrentThreadId() { return detail::Self()->tid; }

extern "C" DWORD WINAPI GetThreadId(HANDLE hThread) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return 0;
  KernelLock lock(KernelMutex());
  return t->tid;
}

extern "C" DWORD WINAPI ResumeThread(HANDLE hThread) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> gate(t->gateMu);
  DWORD previous = t->suspendCount;
  // The check for 0 keeps the unsigned count from wrapping, and only the step from 1 to 0 opens
  // the gate. For a thread created suspended, the first call returns 1 and a repeated one 0.
  if (t->suspendCount > 0 && --t->suspendCount == 0) t->gateCv.notify_all();
  return previous;
}

extern "C" DWORD WINAPI SuspendThread(HANDLE hThread) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return static_cast<DWORD>(-1);
  // A running thread cannot be stopped safely at an arbitrary point here.
  SetLastError(ERROR_NOT_SUPPORTED);
  return static_cast<DWORD>(-1);
}

extern "C" BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return FALSE;
  KernelLock lock(KernelMutex());
  // The value is only recorded for GetThreadPriority to return; the system scheduler is not told.
  t->priority = nPriority;
  return TRUE;
}

extern "C" int WINAPI GetThreadPriority(HANDLE hThread) {
  RefPtr<ThreadObject> t = LookupHandleAs<ThreadObject>(hThread);
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  KernelLock lock(KernelMutex());
  return t->priority;
}

extern "C" HANDLE WINAPI OpenThread(DWORD, BOOL, DWORD dwThreadId) {
  RefPtr<ThreadObject> o;
  {
    // Only threads that are running and known to the platform.
    NvThread* self = detail::Self();
    KernelLock lock(KernelMutex());
    // ObjectOf makes an object on demand for a thread that was not started by Create, so the
    // caller can open itself by id. It changes the record, hence the lock.
    if (self->tid == dwThreadId) o = RefPtr<ThreadObject>::Retain(detail::ObjectOf(self));
  }
  if (!o) {
    // Called after the block above has released the kernel lock, because FindThreadObject takes it
    // itself.
    o = detail::FindThreadObject(dwThreadId);
    if (!o) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return InsertHandle(o.Get());
}
