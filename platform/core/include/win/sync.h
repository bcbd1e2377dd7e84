// Handles, threads, critical sections, events, mutexes, semaphores, waits and
// interlocked operations.
//
// Every blocking wait of the platform (WaitFor*, MsgWaitFor*, Sleep,
// GetOverlappedResult with bWait, synchronous I/O on devices) goes through one
// wait; see <win/kobject.h> for how other modules join it (their own waitable
// handle types, the per-thread wake and the "has input" hooks).
#pragma once
#include <win/types.h>
#include <win/access.h>

// Pseudo-handles: always mean "the caller's own process / thread".
#define NV_CURRENT_PROCESS_HANDLE ((HANDLE)(intptr_t)-1)
#define NV_CURRENT_THREAD_HANDLE ((HANDLE)(intptr_t)-2)

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// Threads.
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_SET_INFORMATION 0x0020
#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002

// Synchronisation objects.
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define CREATE_EVENT_MANUAL_RESET 0x00000001
#define CREATE_EVENT_INITIAL_SET 0x00000002
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001

// MsgWaitForMultipleObjectsEx. The QS_ values are the message queue's; the
// queue status bits are the USER family's, kept here so a wait can name them.
#ifndef QS_KEY
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#endif
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// A recursive lock owned by one thread at a time. The layout is ours; only the
// functions below may touch it.
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;  // depth of the owner's nesting
  HANDLE OwningThread;  // owner's thread id, 0 when free
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
  alignas(8) unsigned char Opaque[48];  // the platform mutex
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION, RTL_CRITICAL_SECTION;

extern "C" {
// Handles.
NVAPI BOOL WINAPI CloseHandle(HANDLE hObject);
NVAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                  LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                  DWORD dwOptions);
NVAPI HANDLE WINAPI GetCurrentProcess();
NVAPI DWORD WINAPI GetCurrentProcessId();

// Threads. Thread handles are waitable: signalled when the thread has ended.
NVAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                 LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                                 LPDWORD lpThreadId);
// The C run time's thread start: the same thread as CreateThread, returned as
// an integer handle (0 on failure).
NVAPI uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(WINAPI* start_address)(void*),
                               void* arglist, unsigned initflag, unsigned* thrdaddr);
NVAPI void _endthreadex(unsigned retval);
[[noreturn]] NVAPI void WINAPI ExitThread(DWORD dwExitCode);
NVAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
NVAPI HANDLE WINAPI GetCurrentThread();
NVAPI DWORD WINAPI GetCurrentThreadId();
NVAPI DWORD WINAPI GetThreadId(HANDLE hThread);
// Only starts a thread created with CREATE_SUSPENDED; suspending a running
// thread is not offered (SuspendThread fails with ERROR_NOT_SUPPORTED).
NVAPI DWORD WINAPI ResumeThread(HANDLE hThread);
NVAPI DWORD WINAPI SuspendThread(HANDLE hThread);
// Priorities are remembered but change nothing in the scheduler.
NVAPI BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
NVAPI int WINAPI GetThreadPriority(HANDLE hThread);
NVAPI HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);

// Critical sections (recursive).
NVAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
NVAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
NVAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
NVAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
NVAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
NVAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Events, mutexes, semaphores. A name makes the object shared by the
// processes of the session (named mutexes and events; see <win/session.h>).
NVAPI HANDLE WINAPI CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                LPCSTR lpName);
NVAPI HANDLE WINAPI CreateEventEx(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCSTR lpName, DWORD dwFlags,
                                  DWORD dwDesiredAccess);
NVAPI HANDLE WINAPI OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
NVAPI BOOL WINAPI SetEvent(HANDLE hEvent);
NVAPI BOOL WINAPI ResetEvent(HANDLE hEvent);
// Releases the threads waiting at this moment (all of them for a manual-reset
// event, one for auto-reset) and leaves the event unsignalled. Threads of
// other processes waiting on a named event are not reached by a pulse.
NVAPI BOOL WINAPI PulseEvent(HANDLE hEvent);
NVAPI HANDLE WINAPI CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
NVAPI HANDLE WINAPI CreateMutexEx(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCSTR lpName, DWORD dwFlags,
                                  DWORD dwDesiredAccess);
NVAPI HANDLE WINAPI OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
NVAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);
// Semaphores live in one process (a name is refused with ERROR_NOT_SUPPORTED).
NVAPI HANDLE WINAPI CreateSemaphore(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                                    LONG lMaximumCount, LPCSTR lpName);
NVAPI BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// Waits. Timeouts are measured on the platform clock (the manual clock in
// tests, see <win/testing.h>).
NVAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
NVAPI DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
NVAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                          DWORD dwMilliseconds);
NVAPI DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                            DWORD dwMilliseconds, BOOL bAlertable);
// As WaitForMultipleObjects, and also returns WAIT_OBJECT_0 + nCount when a
// module that registered a wake hook for this thread (the message queue, COM)
// reports input of the kinds in dwWakeMask.
NVAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                             DWORD dwMilliseconds, DWORD dwWakeMask);
NVAPI DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                               DWORD dwWakeMask, DWORD dwFlags);
NVAPI void WINAPI Sleep(DWORD dwMilliseconds);
NVAPI DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
NVAPI BOOL WINAPI SwitchToThread();
}

// Interlocked operations: full barriers, on naturally aligned values.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAdd(LONG volatile* p, LONG v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONG InterlockedAnd(LONG volatile* p, LONG v) { return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedOr(LONG volatile* p, LONG v) { return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedXor(LONG volatile* p, LONG v) { return __atomic_fetch_xor(p, v, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedExchange64(LONGLONG volatile* p, LONGLONG v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* p, LONGLONG v) {
  return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* p, LONGLONG exchange, LONGLONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
