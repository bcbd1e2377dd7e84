// Internals shared by the core module's sources.
#pragma once
#include <win/kernel.h>
#include <win/kobject.h>
#include <win/ksync.h>
#include <win/clock.h>
#include <win/kprovider.h>

#include <condition_variable>
#include <string>
#include <utility>
#include <vector>

namespace nv {
class ThreadObject;
}

// A thread known to the platform. Fields marked (K) are guarded by the kernel lock.
struct NvThread {
  DWORD tid = 0;
  std::atomic<int> wakefd{-1};      // eventfd, made (under K) on the first wait
  // The thread is in a wait that may sleep: only then does a wake write
  // wakefd, and only once until the thread has looked again (wakePending).
  // Outside a wait nothing needs writing: every wait looks at all its
  // conditions before it first sleeps. Wakes change both under K; the
  // thread itself may change them without it in a wait for its hooks alone
  // (the one wait that no object is handed to).
  std::atomic<bool> armed{false};
  std::atomic<bool> wakePending{false};  // wakefd written since the thread last looked
  // While the thread sleeps in WaitBellOrWake: the word it sleeps on. A wake
  // bumps that word and wakes its futex instead of writing wakefd. Set
  // before `armed` and cleared after it, so a wake that finds the thread
  // armed finds the word too.
  std::atomic<std::atomic<uint32_t>*> bell{nullptr};
  nv::Waitable* const* objs = nullptr;  // (K) the current wait
  DWORD count = 0;                  // (K)
  bool all = false;                 // (K)
  bool waiting = false;             // (K)
  bool done = false;                // (K) another thread completed the wait
  DWORD result = 0;                 // (K)
  std::vector<nv::MutexObject*> owned;  // (K) each holds a reference
  nv::ThreadObject* object = nullptr;   // (K) with a reference, once someone asked for it
  DWORD exitCode = 0;               // own thread only
  std::vector<std::pair<int, nv::WakeHook>> hooks;  // own thread only
  unsigned hooksChanged = 0;        // own thread only: counts changes of `hooks`
};

namespace nv {

class NVAPI ThreadObject : public Waitable {
 public:
  bool TryAcquire(NvThread*, bool*) override { return ended; }
  const char* TypeName() const override { return "Thread"; }
  // (K) The thread has ended: wake its waiters.
  void MarkEnded(DWORD code) {
    ended = true;
    exitCode = code;
    rec = nullptr;
    Signaled();
  }

  // (K)
  NvThread* rec = nullptr;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD tid = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  // Start handshake and CREATE_SUSPENDED gate.
  std::mutex gateMu;
  std::condition_variable gateCv;
  bool started = false;
  DWORD suspendCount = 0;
};

namespace detail {
NvThread* Self();
// (K) The thread object of a thread, made when first needed.
ThreadObject* ObjectOf(NvThread* t);
// The object of a running thread known to the platform, by id.
RefPtr<ThreadObject> FindThreadObject(DWORD tid);
// Wakes every thread in a timed wait (the manual clock moved).
void WakeTimedWaiters();
// Win32 error for an errno value.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno and returns FALSE.
BOOL FailErrno();
BOOL Fail(DWORD error);
// Wall clock in 100 ns units since 1601 (manual in tests).
ULONGLONG WallNow100ns();
// Unix time (seconds, nanoseconds) <-> FILETIME.
FILETIME FileTimeFromUnix(int64_t sec, long nsec);
void UnixFromFileTime(const FILETIME& ft, int64_t* sec, long* nsec);
// Copies text into a caller's buffer with the usual rule: the length written
// without the terminator, or the size needed with it when it does not fit.
DWORD CopyOut(const std::string& s, LPSTR buf, DWORD size);
// The session's services as installed by their module (kprovider.h), or the
// kernel's own answer when none is.
std::unique_ptr<ShareClaim> ClaimShare(uint64_t dev, uint64_t ino, DWORD access, DWORD share, DWORD* error);
bool DeleteDenied(uint64_t dev, uint64_t ino);
RefPtr<EventObject> NamedEvent(const char* name, bool create, bool manualReset, bool initialState, bool* existed,
                               DWORD* error);
RefPtr<MutexObject> NamedMutex(const char* name, bool create, bool* existed, DWORD* error);
// The drive table's folder for a letter, or "".
std::string TableDrive(char letter);
// A request the calling thread kept for its own wait (WillWaitForNextIo)
// goes to the I/O thread: the thread is about to wait for something else.
void ReleaseKeptIo();

}  // namespace detail
}  // namespace nv
