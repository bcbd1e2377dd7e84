// The I/O machinery: requests, the process's I/O thread, overlapped
// completion, and the handle-level entry points (ReadFile, WriteFile,
// GetOverlappedResult, CancelIo).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <unordered_set>

#include <win/kio.h>
#include <win/mutex.h>

#include "kernel_internal.h"


namespace nv {

namespace {

// OVERLAPPED.Internal: 0 on success, STATUS_PENDING while running, this flag
// with the Win32 error otherwise.
constexpr ULONG_PTR kErrorFlag = 0xE0000000u;

// A write to a pipe whose reader is gone must fail, not kill the process.
ssize_t WriteNoSigpipe(int fd, const void* buf, size_t n) {
  ssize_t r = send(fd, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (r >= 0 || errno != ENOTSOCK) return r;
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  r = write(fd, buf, n);
  int err = errno;
  if (r < 0 && err == EPIPE && !sigismember(&old, SIGPIPE)) {
    timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);  // take the signal this write raised
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return r;
}

class StreamRead : public IoRequest {
 public:
  StreamRead(int f, void* b, DWORD n) : buf_(b), count_(n) { fd = f; }
  bool Attempt(bool) override {
    if (count_ == 0) return true;
    for (;;) {
      ssize_t n = read(fd, buf_, count_);
      if (n > 0) {
        bytes = static_cast<DWORD>(n);
        return true;
      }
      if (n == 0) {
        status = ERROR_BROKEN_PIPE;
        return true;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        events = POLLIN;
        return false;
      }
      status = detail::ErrorFromErrno(errno);
      return true;
    }
  }

 private:
  void* buf_;
  DWORD count_;
};

class StreamWrite : public IoRequest {
 public:
  StreamWrite(int f, const void* b, DWORD n) : buf_(static_cast<const char*>(b)), count_(n) { fd = f; }
  bool Attempt(bool) override {
    while (bytes < count_) {
      ssize_t n = WriteNoSigpipe(fd, buf_ + bytes, count_ - bytes);
      if (n > 0) {
        bytes += static_cast<DWORD>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        events = POLLOUT;
        return false;
      }
      status = n < 0 && errno == EPIPE ? ERROR_NO_DATA : detail::ErrorFromErrno(n < 0 ? errno : EIO);
      return true;
    }
    return true;
  }

 private:
  const char* buf_;
  DWORD count_;
};

}  // namespace

void StartOverlapped(LPOVERLAPPED ov) {
  if (!ov) return;
  ov->InternalHigh = 0;
  __atomic_store_n(&ov->Internal, static_cast<ULONG_PTR>(STATUS_PENDING), __ATOMIC_RELEASE);
  HANDLE ev = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(ov->hEvent) & ~uintptr_t(1));
  if (ev) {
    if (RefPtr<EventObject> e = LookupHandleAs<EventObject>(ev)) e->Reset();
  }
}

void CompleteOverlapped(LPOVERLAPPED ov, DWORD status, DWORD bytes) {
  if (!ov) return;
  ov->InternalHigh = bytes;
  __atomic_store_n(&ov->Internal, status ? (kErrorFlag | status) : 0, __ATOMIC_RELEASE);
  HANDLE ev = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(ov->hEvent) & ~uintptr_t(1));
  if (ev) {
    if (RefPtr<EventObject> e = LookupHandleAs<EventObject>(ev)) e->Set();
  }
}

IoRequest::~IoRequest() = default;

namespace {

// WillWaitForNextIo's promise, for the thread's next request.
thread_local bool t_willWait = false;

// The request the thread kept for its own wait, by its owner and OVERLAPPED
// (found again in the pending list under the I/O lock: it may have finished,
// been cancelled or gone with its handle meanwhile). Plain values, so that
// the look every wait makes costs nothing.
struct KeptIo {
  IoObject* owner = nullptr;
  LPOVERLAPPED ov = nullptr;
};
thread_local KeptIo t_kept;

// Hands the kept request over when the thread ends without waiting for it.
struct KeptIoAtExit {
  ~KeptIoAtExit();
};

// Made in the threads that keep a request, before the I/O lock is taken: the
// C library registers its destructor under a lock of its own, which module
// loading holds while constructors that may do I/O run.
void ArmKeptIoAtExit() { thread_local KeptIoAtExit atExit; }

}  // namespace

struct IoEngine {
  Mutex mu;
  std::vector<IoRequest*> pending NV_GUARDED_BY(mu);
  int wakefd = -1;
  // Descriptors of requests that wait for input, put here by the thread that
  // submits them (one shot each): the I/O thread, which polls this set among
  // its descriptors, learns of such a request without being woken for it.
  // A thread that then waits for the request itself (GetOverlappedResult)
  // takes the descriptor out again, and nobody woke the I/O thread at all.
  int announcefd = -1;
  bool running NV_GUARDED_BY(mu) = false;

  static IoEngine& Get() {
    static IoEngine* e = new IoEngine;  // never destroyed: the I/O thread runs until exit
    return *e;
  }

  void Poke() {
    uint64_t one = 1;
    ssize_t n = write(wakefd, &one, sizeof one);
    (void)n;
  }

  // Makes sure the I/O thread runs.
  bool EnsureRunning() NV_REQUIRES(mu) {
    if (running) return true;
    wakefd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakefd < 0) return false;
    announcefd = epoll_create1(EPOLL_CLOEXEC);  // without it every request is poked in
    AddClockListener([](void* self) { static_cast<IoEngine*>(self)->Poke(); }, this);
    std::thread([this] { Loop(); }).detach();
    running = true;
    return true;
  }

  // A request that only waits for its descriptor to be readable: it can be
  // announced, kept by its submitter, or watched by the thread waiting for it.
  static bool Announceable(const IoRequest* r) { return r->fd >= 0 && r->events == POLLIN && !r->deadline; }

  // Watches a new request's descriptor without waking the I/O thread; false
  // when it cannot (the I/O thread must then be poked).
  bool Announce(IoRequest* r) NV_REQUIRES(mu) {
    if (announcefd < 0 || !Announceable(r)) return false;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.fd = r->fd;
    if (epoll_ctl(announcefd, EPOLL_CTL_MOD, r->fd, &ev) != 0 &&
        (errno != ENOENT || epoll_ctl(announcefd, EPOLL_CTL_ADD, r->fd, &ev) != 0))
      return false;
    r->announced_ = true;
    r->announcedFd_ = r->fd;
    return true;
  }

  // r stops being watched through the epoll set: so do the other requests
  // announced on its descriptor, which go to the I/O thread's poll instead
  // (true when there are any: the I/O thread must then look again).
  bool Unannounce(IoRequest* r) NV_REQUIRES(mu) {
    if (!r->announced_) return false;
    const int fd = r->announcedFd_;
    r->announced_ = false;
    bool others = false;
    for (IoRequest* p : pending)
      if (p != r && p->announced_ && p->announcedFd_ == fd) {
        p->announced_ = false;
        others = true;
      }
    // Disarmed (the descriptor may be gone). A hang-up or an error is
    // reported whatever the entry asks for: one-shot, it is reported once
    // rather than on every poll while the descriptor stays hung up.
    epoll_event ev{};
    ev.events = EPOLLONESHOT;
    epoll_ctl(announcefd, EPOLL_CTL_MOD, fd, &ev);
    return others;
  }

  // Delivers a finished request: OVERLAPPED, event, the handle's own state
  // (called with mu held).
  static void Deliver(IoRequest* r) {
    if (r->ov_) {
      r->ov_->InternalHigh = r->bytes;
      __atomic_store_n(&r->ov_->Internal, r->status ? (kErrorFlag | r->status) : 0, __ATOMIC_RELEASE);
    }
    if (r->event_) r->event_->Set();
    {
      KernelLock lock(KernelMutex());
      r->owner_->completed_ = true;
      r->owner_->Signaled();
    }
    if (r->syncDone_) r->syncDone_->Set();
  }

  // Removes a pending request and delivers it.
  void Finish(IoRequest* r) NV_REQUIRES(mu) {
    if (Unannounce(r)) Poke();
    pending.erase(std::find(pending.begin(), pending.end(), r));
    bool owned = r->engineOwned_;
    Deliver(r);
    if (owned) delete r;
  }

  static bool WaitHere(IoObject* o, LPOVERLAPPED ov, Waitable* done);

  // Hands the request the calling thread kept (if it is still pending) to
  // the I/O thread.
  static void HandOverKept() {
    if (!t_kept.owner) return;
    const KeptIo kept = t_kept;
    t_kept.owner = nullptr;
    t_kept.ov = nullptr;
    IoEngine& e = Get();
    MutexLock lock(e.mu);
    for (IoRequest* r : e.pending)
      if (r->owner_ == kept.owner && r->ov_ == kept.ov && r->kept_) {
        e.ToIoThread(r);
        return;
      }
  }

  // A kept request goes to the I/O thread after all.
  void ToIoThread(IoRequest* r) NV_REQUIRES(mu) {
    r->kept_ = false;
    r->waiterPolls_ = false;
    if (!Announce(r)) Poke();
  }

  void Loop() {
    std::vector<pollfd> fds;
    std::vector<IoRequest*> polled;
    std::unordered_set<IoRequest*> ready;
    for (;;) {
      int timeout = -1;
      {
        MutexLock lock(mu);
        fds.assign(1, pollfd{wakefd, POLLIN, 0});
        polled.assign(1, nullptr);
        if (announcefd >= 0) {
          fds.push_back({announcefd, POLLIN, 0});
          polled.push_back(nullptr);
        }
        ULONGLONG now = Now();
        bool manual = NvClockIsManual();
        for (IoRequest* r : pending) {
          // A request that changed what it waits for (a kick) is polled here.
          if (r->announced_ && (!Announceable(r) || r->fd != r->announcedFd_) && Unannounce(r)) Poke();
          r->ioPolls_ = r->fd >= 0 && r->events && !r->waiterPolls_ && !r->announced_;
          if (r->ioPolls_) {
            fds.push_back({r->fd, r->events, 0});
            polled.push_back(r);
          }
          if (r->deadline && !manual) {
            ULONGLONG left = r->deadline > now ? r->deadline - now : 0;
            int ms = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
            if (timeout < 0 || ms < timeout) timeout = ms;
          }
          if (r->deadline && manual && r->deadline <= now) timeout = 0;
        }
      }
      int n = poll(fds.data(), fds.size(), timeout);
      MutexLock lock(mu);
      if (n > 0 && (fds[0].revents & POLLIN)) {
        uint64_t v;
        ssize_t r = read(wakefd, &v, sizeof v);
        (void)r;
      }
      ready.clear();
      for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents && polled[i]) ready.insert(polled[i]);
      if (announcefd >= 0 && (fds[1].revents & POLLIN)) {
        epoll_event evs[16];
        int k = epoll_wait(announcefd, evs, 16, 0);
        // Each fired once: its requests are polled here from now on.
        for (int i = 0; i < k; ++i)
          for (IoRequest* r : pending)
            if (r->announced_ && r->announcedFd_ == evs[i].data.fd) {
              r->announced_ = false;
              ready.insert(r);
            }
      }
      ULONGLONG now = Now();
      std::vector<IoRequest*> snapshot = pending;
      for (IoRequest* r : snapshot) {
        // A request may have been cancelled (and a new one put at the same
        // address) meanwhile; an extra attempt costs nothing.
        if (std::find(pending.begin(), pending.end(), r) == pending.end()) continue;
        bool timedOut = r->deadline && now >= r->deadline;
        // A waiter that took the descriptor over while this thread polled it
        // runs the request itself: leave it the lock.
        if (!timedOut && (!ready.count(r) || r->waiterPolls_)) continue;
        if (r->Attempt(timedOut)) Finish(r);
      }
    }
  }
};

// Wake bit of a thread that watches its own request's descriptor (distinct
// from the bits of the message wait and of COM's reply wait).
constexpr DWORD kOwnIoWake = 0x20000000;

// GetOverlappedResult with bWait: the waiting thread watches the request's
// descriptor itself and runs the request when it becomes readable, so that
// the data wakes it directly rather than the I/O thread, which would then
// wake it through the event: one thread switch less on every read of a
// serial line or pipe. Completions from elsewhere (cancel, close, a kick)
// still come through the event. False when the request is not one it can
// watch (gone, writing, or timed); the caller then waits as usual.
bool IoEngine::WaitHere(IoObject* o, LPOVERLAPPED ov, Waitable* done) {
  IoEngine& e = Get();
  auto find = [&]() -> IoRequest* {
    for (IoRequest* p : e.pending)
      if (p->owner_ == o && p->ov_ == ov) return p;
    return nullptr;
  };
  struct Watch {
    int fd;
    bool polled;
  } watch{-1, false};
  // The request this thread kept is the one it now waits for: nobody else
  // watches it, and nothing has to be taken back from the I/O thread.
  if (t_kept.owner == o && t_kept.ov == ov) t_kept.owner = nullptr, t_kept.ov = nullptr;
  {
    MutexLock lock(e.mu);
    IoRequest* r = find();
    if (!r) return false;
    const bool kept = std::exchange(r->kept_, false);
    if (!Announceable(r)) {
      // Changed by a kick since: the I/O thread takes it.
      if (kept) e.ToIoThread(r);
      return false;
    }
    r->waiterPolls_ = true;
    watch.fd = r->fd;
    // The I/O thread polls the descriptor too (it came to the request before
    // this thread did): it looks again now, without it, rather than waking
    // with this thread when the data comes.
    if (e.Unannounce(r) || r->ioPolls_) e.Poke();
  }
  WakeHook hook;
  hook.ready = [](void* ctx, DWORD mask, DWORD) {
    auto* w = static_cast<Watch*>(ctx);
    // Any wake after the descriptor was polled is worth an attempt: the
    // attempt does not block.
    bool readable = (mask & kOwnIoWake) && w->polled;
    w->polled = false;
    return readable;
  };
  hook.pollFd = [](void* ctx) {
    auto* w = static_cast<Watch*>(ctx);
    w->polled = true;
    return w->fd;
  };
  hook.ctx = &watch;
  const int cookie = AddThreadWakeHook(hook);
  bool finishedHere = false;
  for (;;) {
    int which = 0;
    DWORD res = WaitObjects(1, &done, 0, INFINITE, kOwnIoWake, &which);
    if (res != WAIT_OBJECT_0 + 1) break;  // completed elsewhere (or the wait failed)
    if (which != cookie) continue;
    MutexLock lock(e.mu);
    IoRequest* r = find();
    if (!r) break;
    if (r->Attempt(false)) {
      e.Finish(r);
      finishedHere = true;
      break;
    }
    if (!Announceable(r)) break;
    watch.fd = r->fd;
  }
  RemoveThreadWakeHook(cookie);
  if (!finishedHere) {
    MutexLock lock(e.mu);
    if (IoRequest* r = find()) {
      // Still pending: back to the I/O thread.
      r->waiterPolls_ = false;
      e.Poke();
    }
  }
  // The completion signalled the event as the I/O thread would have; the
  // waiter takes that signal as it would have (an auto-reset event ends reset).
  if (finishedHere) WaitObjects(1, &done, 0, 0, 0);
  return true;
}

IoObject::IoObject(int fd, DWORD access, DWORD flags, bool ownsFd)
    : fd_(fd), access_(access), flags_(flags), ownsFd_(ownsFd) {}

IoObject::~IoObject() {
  CompletePending([](IoRequest&) { return true; }, ERROR_OPERATION_ABORTED);
  if (ownsFd_ && fd_ >= 0) close(fd_);
}

bool IoObject::IsOverlapped() const { return (flags_ & FILE_FLAG_OVERLAPPED) != 0; }

bool IoObject::TryAcquire(NvThread*, bool*) { return completed_; }

void IoObject::OnLastHandleClosed() {
  CompletePending([](IoRequest&) { return true; }, ERROR_OPERATION_ABORTED);
}

BOOL IoObject::Submit(std::unique_ptr<IoRequest> req, LPOVERLAPPED ov, LPDWORD done) {
  const bool overlapped = IsOverlapped();
  const bool willWait = std::exchange(t_willWait, false);
  IoEngine::HandOverKept();
  if (willWait) ArmKeptIoAtExit();
  if (done) *done = 0;
  if (overlapped && !ov) return detail::Fail(ERROR_INVALID_PARAMETER);
  req->owner_ = this;
  req->ov_ = ov;
  if (ov) {
    HANDLE ev = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(ov->hEvent) & ~uintptr_t(1));
    if (ev) {
      req->event_ = LookupHandleAs<EventObject>(ev);
      if (!req->event_) return FALSE;
      req->event_->Reset();
    }
    ov->InternalHigh = 0;
    __atomic_store_n(&ov->Internal, static_cast<ULONG_PTR>(STATUS_PENDING), __ATOMIC_RELEASE);
  }
  {
    KernelLock lock(KernelMutex());
    completed_ = false;
  }
  IoEngine& engine = IoEngine::Get();
  RefPtr<EventObject> syncDone;
  IoRequest* raw = req.get();
  {
    MutexLock lock(engine.mu);
    if (raw->Attempt(false)) {
      IoEngine::Deliver(raw);
    } else {
      if (!engine.EnsureRunning()) {
        raw->status = ERROR_NO_SYSTEM_RESOURCES;
        IoEngine::Deliver(raw);
      } else if (overlapped) {
        raw->engineOwned_ = true;
        engine.pending.push_back(req.release());
        if (willWait && IoEngine::Announceable(raw)) {
          // Watched by this thread's wait, which comes next.
          raw->kept_ = true;
          raw->waiterPolls_ = true;
          t_kept.owner = this;
          t_kept.ov = ov;
        } else if (!engine.Announce(raw)) {
          engine.Poke();
        }
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
      } else {
        syncDone = RefPtr<EventObject>::Adopt(new EventObject(true, false));
        raw->syncDone_ = syncDone;
        engine.pending.push_back(raw);
        engine.Poke();
      }
    }
  }
  if (syncDone) {
    Waitable* w = syncDone.Get();
    WaitObjects(1, &w, 0, INFINITE, 0);
  }
  if (done) *done = raw->bytes;
  if (raw->status) return detail::Fail(raw->status);
  return TRUE;
}

void IoObject::CompletePending(const std::function<bool(IoRequest&)>& select, DWORD status) {
  IoEngine& engine = IoEngine::Get();
  MutexLock lock(engine.mu);
  std::vector<IoRequest*> snapshot = engine.pending;
  for (IoRequest* r : snapshot) {
    if (r->owner_ != this || !select(*r)) continue;
    r->status = status;
    engine.Finish(r);
  }
}

void IoObject::Kick() {
  IoEngine& engine = IoEngine::Get();
  MutexLock lock(engine.mu);
  std::vector<IoRequest*> snapshot = engine.pending;
  for (IoRequest* r : snapshot) {
    if (r->owner_ != this) continue;
    if (std::find(engine.pending.begin(), engine.pending.end(), r) == engine.pending.end()) continue;
    if (r->Attempt(r->deadline && Now() >= r->deadline)) engine.Finish(r);
  }
  engine.Poke();  // deadlines or descriptors may have changed
}

bool IoObject::HasPending() {
  IoEngine& engine = IoEngine::Get();
  MutexLock lock(engine.mu);
  for (IoRequest* r : engine.pending)
    if (r->owner_ == this) return true;
  return false;
}

BOOL IoObject::Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (!(access_ & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))) return detail::Fail(ERROR_ACCESS_DENIED);
  return Submit(std::make_unique<StreamRead>(fd_, buffer, count), ov, done);
}

BOOL IoObject::Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (!(access_ & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)))
    return detail::Fail(ERROR_ACCESS_DENIED);
  return Submit(std::make_unique<StreamWrite>(fd_, buffer, count), ov, done);
}

DWORD IoObject::FileType() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

BOOL IoObject::Flush() {
  if (!(access_ & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)))
    return detail::Fail(ERROR_ACCESS_DENIED);
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return detail::FailErrno();
  return TRUE;
}

KeptIoAtExit::~KeptIoAtExit() { IoEngine::HandOverKept(); }

void detail::ReleaseKeptIo() {
  t_willWait = false;  // a promise the thread could not keep (its request never started) ends too
  IoEngine::HandOverKept();
}

void WillWaitForNextIo() { t_willWait = true; }

}  // namespace nv

using namespace nv;

extern "C" HANDLE WINAPI NvCreateFileHandleFromFd(int fd, DWORD dwDesiredAccess, DWORD dwFlags) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto o = RefPtr<IoObject>::Adopt(new IoObject(fd, dwDesiredAccess, dwFlags));
  HANDLE h = InsertHandle(o.Get());
  return h ? h : INVALID_HANDLE_VALUE;
}

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  if (!lpBuffer && nNumberOfBytesToRead) return detail::Fail(ERROR_INVALID_PARAMETER);
  return o->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  if (!lpBuffer && nNumberOfBytesToWrite) return detail::Fail(ERROR_INVALID_PARAMETER);
  return o->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

extern "C" BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                           LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  // Any other question of this thread hands the request it kept over.
  t_willWait = false;
  if (!bWait || t_kept.ov != lpOverlapped) IoEngine::HandOverKept();
  if (!lpOverlapped || !lpNumberOfBytesTransferred) return detail::Fail(ERROR_INVALID_PARAMETER);
  while (__atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE) == static_cast<ULONG_PTR>(STATUS_PENDING)) {
    if (!bWait) return detail::Fail(ERROR_IO_INCOMPLETE);
    HANDLE ev = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(lpOverlapped->hEvent) & ~uintptr_t(1));
    {
      const DWORD error = GetLastError();  // a handle of another kind is not an error here
      RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
      RefPtr<Waitable> w = o ? LookupHandleAs<Waitable>(ev ? ev : hFile) : RefPtr<Waitable>();
      SetLastError(error);
      if (w && IoEngine::WaitHere(o.Get(), lpOverlapped, w.Get())) continue;
    }
    DWORD r = WaitForSingleObject(ev ? ev : hFile, INFINITE);
    if (r == WAIT_FAILED) return FALSE;
  }
  *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
  ULONG_PTR status = __atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE);
  if (status == 0) return TRUE;
  return detail::Fail(static_cast<DWORD>(status & ~kErrorFlag));
}

extern "C" BOOL WINAPI CancelIo(HANDLE hFile) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  o->CompletePending([](IoRequest&) { return true; }, ERROR_OPERATION_ABORTED);
  return TRUE;
}

extern "C" BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  bool found = false;
  o->CompletePending(
      [&](IoRequest& r) {
        bool pick = !lpOverlapped || r.Overlapped() == lpOverlapped;
        found = found || pick;
        return pick;
      },
      ERROR_OPERATION_ABORTED);
  if (!found) return detail::Fail(ERROR_NOT_FOUND);
  return TRUE;
}

extern "C" DWORD WINAPI GetFileType(HANDLE hFile) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FILE_TYPE_UNKNOWN;
  SetLastError(NO_ERROR);
  return o->FileType();
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  return o->Flush();
}
