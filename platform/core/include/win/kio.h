// The I/O machinery behind file handles (C++, for platform modules).
//
// An IoObject is a handle on a file descriptor. ReadFile and WriteFile call
// its Read and Write. Operations that may have to wait (pipes, terminals,
// serial lines, a device's own requests such as a comm-event wait) are
// IoRequests: Submit tries one at once and, when it cannot finish, leaves it
// with the process's I/O thread, which polls the descriptors and tries again
// when one is ready, when a deadline on the platform clock passes, or when
// the owner calls Kick(). On an overlapped handle Submit returns FALSE with
// ERROR_IO_PENDING and the request completes later into the OVERLAPPED (its
// event, or the handle itself when it has none, is signalled); on other
// handles Submit waits for the request in the single wait.
//
// A device module derives from IoObject, overrides Read/Write (and adds its
// own requests), and puts the object in the handle table with InsertHandle.
#pragma once
#include <win/kobject.h>
#include <win/ksync.h>

#include <functional>
#include <memory>

namespace nv {

class IoObject;

class NVAPI IoRequest {
 public:
  IoRequest() = default;
  IoRequest(const IoRequest&) = delete;
  IoRequest& operator=(const IoRequest&) = delete;
  virtual ~IoRequest();

  // With the I/O lock held; must not block. Called when the request is
  // submitted, then whenever `fd` reports one of `events`, `deadline` (platform
  // clock, 0 for none) has passed (timedOut), or the owner kicks it. Returns
  // true when finished, with `status` (0 or a Win32 error) and `bytes` set; it
  // may change fd, events and deadline for the next round.
  virtual bool Attempt(bool timedOut) = 0;

  int fd = -1;
  short events = 0;
  ULONGLONG deadline = 0;
  DWORD status = 0;
  DWORD bytes = 0;

  IoObject* Owner() const { return owner_; }
  LPOVERLAPPED Overlapped() const { return ov_; }

 private:
  friend class IoObject;
  friend struct IoEngine;
  IoObject* owner_ = nullptr;
  LPOVERLAPPED ov_ = nullptr;
  RefPtr<EventObject> event_;
  RefPtr<EventObject> syncDone_;
  bool engineOwned_ = false;
  bool waiterPolls_ = false;  // the thread waiting for it watches fd (the I/O thread does not)
  bool ioPolls_ = false;      // in the I/O thread's poll now
  bool announced_ = false;    // watched through the I/O thread's epoll (announcedFd_), not its poll
  bool kept_ = false;         // its submitter will wait for it (WillWaitForNextIo): nobody watches fd yet
  int announcedFd_ = -1;
};

class NVAPI IoObject : public Waitable {
 public:
  // The object closes fd when destroyed unless ownsFd is false.
  IoObject(int fd, DWORD access, DWORD flags, bool ownsFd = true);
  ~IoObject() override;

  int Fd() const { return fd_; }
  DWORD Access() const { return access_; }
  DWORD Flags() const { return flags_; }
  bool IsOverlapped() const;

  // ReadFile and WriteFile on this handle. The defaults treat the descriptor
  // as a stream (pipe, socket, terminal): a read finishes with whatever is
  // there (ERROR_BROKEN_PIPE at the end), a write when everything is written.
  virtual BOOL Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov);
  virtual BOOL Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov);
  virtual DWORD FileType();
  virtual BOOL Flush();

  // Runs a request with ReadFile's contract for this handle (see above);
  // *done (when given) receives the bytes of a request that finished at once.
  BOOL Submit(std::unique_ptr<IoRequest> request, LPOVERLAPPED ov, LPDWORD done);
  // Completes at once, with `status`, every pending request of this object
  // that `select` picks (CancelIo: all of them, ERROR_OPERATION_ABORTED).
  void CompletePending(const std::function<bool(IoRequest&)>& select, DWORD status);
  // Tries every pending request of this object again now.
  void Kick();
  bool HasPending();

  // The handle itself is signalled when an operation completes and reset
  // when one starts (for OVERLAPPED structures without an event).
  bool TryAcquire(NvThread* t, bool* abandoned) override;
  void OnLastHandleClosed() override;
  const char* TypeName() const override { return "File"; }

 protected:
  int fd_;
  DWORD access_;
  DWORD flags_;
  bool ownsFd_;

 private:
  friend struct IoEngine;
  bool completed_ = true;
};

// Completes an OVERLAPPED that a device finished by itself: sets Internal and
// InternalHigh and signals its event.
NVAPI void CompleteOverlapped(LPOVERLAPPED ov, DWORD status, DWORD bytes);
// Marks an OVERLAPPED as started (STATUS_PENDING) and resets its event.
NVAPI void StartOverlapped(LPOVERLAPPED ov);

// A device namespace for CreateFile (serial ports and the like). Each opener
// is asked, in registration order, about every name CreateFile gets (with any
// "\\.\" prefix removed); one that recognises the name sets *handled and
// returns the handle (or INVALID_HANDLE_VALUE with the last error set).
typedef HANDLE (*DeviceOpener)(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                               bool* handled);
NVAPI void RegisterDeviceOpener(DeviceOpener opener);

}  // namespace nv

extern "C" {
// Wraps a descriptor the caller owns into a file handle (tests, devices); the
// handle owns it from then on. Non-seekable descriptors are made
// non-blocking. FILE_FLAG_OVERLAPPED in dwFlags makes it an overlapped handle.
NVAPI HANDLE WINAPI NvCreateFileHandleFromFd(int fd, DWORD dwDesiredAccess, DWORD dwFlags);
}
